// What an action needs of the view it runs in: its size, the system cursor,
// focus and capture, the mouse cursor shape, the picture state of a ray-cast
// rendering, full-scene antialiasing, and the few system facts the click
// rules depend on (tick count, double-click time, screen width) and one pass
// of the message loop for modal waits. The 3D view control implements it
// through TGLControlActionView; tests use a fake over a real designer.
#pragma once

#include "kernel3d/Camera3D.h"

#include <Qt>

#include <cstdint>

class TDesigner3D;

class IActionView
{
public:
    virtual ~IActionView() = default;

    virtual TDesigner3D *DS() const = 0;
    // The view has a native window (client/screen conversions work).
    virtual bool HandleAllocated() const = 0;
    // Client size in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual TPoint ClientToScreen(TPoint P) const = 0;
    virtual TPoint ScreenToClient(TPoint P) const = 0;
    // The system cursor in screen pixels; false when it is not available.
    virtual bool GetCursorPos(TPoint &Screen) const = 0;
    // Moves the system cursor; 0 on success, else a system error number.
    virtual int SetCursorPos(TPoint Screen) = 0;

    virtual bool CanFocus() const = 0;
    virtual void SetFocus() = 0;
    virtual void SetCapture(bool Capture) = 0;
    virtual void SetCursor(Qt::CursorShape Shape) = 0;

    // The view shows a rendered picture instead of the model.
    virtual bool DrawFromBitmap() const = 0;
    // Leaves the picture: the model is drawn again.
    virtual void LeaveBitmap() = 0;
    // A ray-cast rendering runs.
    virtual bool Rendering() const = 0;
    virtual void AbortRendering() = 0;
    // The view draws with full-scene antialiasing.
    virtual bool FullSceneAntialiasing() const = 0;

    // Milliseconds of a monotonic clock.
    virtual uint32_t TickCount() const = 0;
    // The longest time between the presses of a double click, ms.
    virtual uint32_t DoubleClickTime() const = 0;
    // Width of the whole screen in pixels (sizes of the view gesture).
    virtual int ScreenWidth() const = 0;

    // Handles pending events, waiting for one when none is there (the body
    // of a modal wait).
    virtual void ProcessMessage() = 0;
    // The application is shutting down: modal waits end.
    virtual bool Terminating() const = 0;
};
