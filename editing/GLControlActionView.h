// The 3D view control as the view of its actions, and the router that turns
// the control's toolkit events into the actions' entry points.
//
// The router translates keys into virtual-key codes, forwards a double
// click as a plain press (the framework's own rule tells double clicks),
// adds wheel deltas up to whole steps of 120, and never lets an exception
// (a modal wait whose action went away among them) unwind through the
// toolkit's event dispatch: failures are shown to the user.
#pragma once

#include "editing/ActionView.h"
#include "editing/BaseAction.h"

#include <QObject>

class QEvent;
class TGLControl;

class TGLControlActionView : public IActionView
{
public:
    explicit TGLControlActionView(TGLControl *Control) : FControl(Control) {}

    TGLControl *GLControl() const noexcept { return FControl; }

    TDesigner3D *DS() const override;
    bool HandleAllocated() const override;
    int Width() const override;
    int Height() const override;
    TPoint ClientToScreen(TPoint P) const override;
    TPoint ScreenToClient(TPoint P) const override;
    bool GetCursorPos(TPoint &Screen) const override;
    int SetCursorPos(TPoint Screen) override;
    bool CanFocus() const override;
    void SetFocus() override;
    void SetCapture(bool Capture) override;
    void SetCursor(Qt::CursorShape Shape) override;
    bool DrawFromBitmap() const override;
    void LeaveBitmap() override;
    bool Rendering() const override;
    void AbortRendering() override;
    bool FullSceneAntialiasing() const override;
    uint32_t TickCount() const override;
    uint32_t DoubleClickTime() const override;
    int ScreenWidth() const override;
    void ProcessMessage() override;
    bool Terminating() const override;

private:
    TGLControl *FControl;
};

class TActionEventRouter : public QObject
{
public:
    // Filters Source's events for the action that Action points to (the
    // holder of the view's running top-level action; may be empty).
    TActionEventRouter(QObject *Source, TActionPtr *Action);
    ~TActionEventRouter() override;

    // The virtual-key code of a toolkit key (0 when it has none).
    static uint16_t KeyToVK(int Key, Qt::KeyboardModifiers Modifiers);
    static TShiftState ShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
    static TMouseButton Button(Qt::MouseButton B);
    // Adds Delta to the running sum and answers the whole steps of 120
    // it completes (signed), keeping the rest.
    static int WheelSteps(int &Sum, int Delta);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool Dispatch(QEvent *Event);

    QObject *FSource;
    TActionPtr *FAction;
    int FWheelSum = 0;
};
