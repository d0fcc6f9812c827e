// A rectangular part of the designer's window with its own camera and draw
// mode. Edges are fractions of the window measured from its bottom left.
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "geometry/Geometry2D.h"

#include <memory>

class TCamera3D;

enum TModelDrawMode : uint8_t { dmShade, dmLines, dmVisibleLine, dmVisibleAndHideLine, dmShadeAndLines };

// Margins in pixels.
struct TRect
{
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Pixels of the window in the window system's bottom-up coordinates: the
// columns Left to Left + Width - 1 and the rows Bottom to Bottom + Height - 1.
struct TPixelRect
{
    int Left = 0, Bottom = 0, Width = 0, Height = 0;
    bool Contains(int X, int Y) const noexcept
    {
        return X >= Left && X < Left + Width && Y >= Bottom && Y < Bottom + Height;
    }
};

class TViewport3D : public TObject
{
public:
    // Joins the designer's list and becomes active when none is.
    explicit TViewport3D(TDesigner3D *ADS);
    ~TViewport3D() override;
    TViewport3D(const TViewport3D &) = delete;
    TViewport3D &operator=(const TViewport3D &) = delete;

    TDesigner3D *DS() const noexcept { return FDS; }
    TCamera3D *Camera() const noexcept { return FCamera.get(); }

    double Left() const noexcept { return FMaximized ? 0 : FLeft; }
    double Top() const noexcept { return FMaximized ? 1 : FTop; }
    double Right() const noexcept { return FMaximized ? 1 : FRight; }
    double Bottom() const noexcept { return FMaximized ? 0 : FBottom; }
    void SetLeft(double V) noexcept { FLeft = V; }
    void SetTop(double V) noexcept { FTop = V; }
    void SetRight(double V) noexcept { FRight = V; }
    void SetBottom(double V) noexcept { FBottom = V; }
    double Width() const noexcept { return Right() - Left(); }
    double Height() const noexcept { return Top() - Bottom(); }

    int WLeft() const;
    int WRight() const;
    int WTop() const;
    int WBottom() const;
    int WWidth() const;
    int WHeight() const;
    double Aspect() const { return double(WWidth()) / WHeight(); }
    // The pixels the viewport is drawn in and picked from. Each edge is its
    // fraction of the window rounded on its own, so viewports that share an
    // edge share it to the pixel: a layout covers the window with neither gap
    // nor overlap (WLeft and WWidth, rounded from other products, need not).
    TPixelRect PixelRect() const;

    TModelDrawMode DrawMode() const noexcept { return FDrawMode; }
    void SetDrawMode(TModelDrawMode Value);
    bool Maximized() const noexcept { return FMaximized; }
    // Animated over the designer's AnimateTime.
    void SetMaximized(bool Value);
    bool Maximizing() const noexcept { return FMaximizing; }
    const TRect &ViewOffset() const noexcept { return FViewOffset; }
    void SetViewOffset(const TRect &Value) noexcept { FViewOffset = Value; }

    T2DPoint ModelToScreen(const TVector3d &Pos) const;
    // Fits Objects (or, with none, the visible model) into the viewport,
    // keeping Offset pixels free (the view offset when Offset <= 0).
    void ViewAll(int Offset, const TList3D *Objects);
    void ViewAll(int Offset, bool Selection);
    void ViewAll(TObject3D *Obj);

    void SaveTo(TXBSNode *Node) const;
    void LoadFrom(const TXBSNode *Node);

private:
    TDesigner3D *FDS;
    double FRight = 1, FBottom = 0, FTop = 1, FLeft = 0;
    std::unique_ptr<TCamera3D> FCamera;
    TModelDrawMode FDrawMode = dmShade;
    bool FMaximized = false;
    bool FMaximizing = false;
    TRect FViewOffset{10, 10, 10, 10};
};
