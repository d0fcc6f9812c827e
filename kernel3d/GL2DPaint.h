// The overlay canvas of a 3D view: snap markers, rubber bands, viewport
// frames and axes drawn in window pixels over the rendered model. It draws
// through its designer's GL target (no target: nothing is drawn) and sets
// no matrices: the view has set up one unit per pixel before it paints.
#pragma once

#include "kernel3d/GLUtils.h"
#include "platform/Events.h"

#include <memory>

class TGLGraphicsObject;
using TGLGraphicsObjectEvent = TMethod<TGLGraphicsObject *>;

class TGLGraphicsObject : public TObject
{
public:
    const TGLGraphicsObjectEvent &OnChange() const noexcept { return FOnChange; }
    void SetOnChange(const TGLGraphicsObjectEvent &E) noexcept { FOnChange = E; }
    virtual void Changed();

private:
    TGLGraphicsObjectEvent FOnChange;
};

// Colour and width are the GL state itself: reading asks GL, writing sets it.
class TGLPen : public TGLGraphicsObject
{
public:
    explicit TGLPen(IGLOverlay *const *ATarget) noexcept : FTarget(ATarget) {}
    uint32_t Color() const;
    void SetColor(uint32_t Value);
    double Width() const;
    void SetWidth(double Value);
    virtual void Assign(const TGLPen *Source);

private:
    IGLOverlay *const *FTarget;
};



class TGLCanvas : public TObject
{
public:
    TGLCanvas();
    ~TGLCanvas() override;
    TGLCanvas(const TGLCanvas &) = delete;
    TGLCanvas &operator=(const TGLCanvas &) = delete;

    IGLOverlay *Target() const noexcept { return FTarget; }
    void SetTarget(IGLOverlay *ATarget) noexcept { FTarget = ATarget; }
    TGLPen *Pen() const noexcept { return FPen.get(); }
    TVector2f CurPos() const noexcept { return FCurPos; }

    void BeginPaint() {}
    void EndPaint() {}
    void MoveTo(double X, double Y) noexcept { FCurPos = TVector2f{float(X), float(Y)}; }
    void MoveTo(int X, int Y) noexcept { MoveTo(double(X), double(Y)); }
    // One separate GL line per call.
    void LineTo(double X, double Y);
    void LineTo(int X, int Y) { LineTo(double(X), double(Y)); }
    void Rect(double x1, double y1, double x2, double y2);
    static constexpr int MaxCircleSegments = 65536;
    // A line loop whose chords stay within half a pixel of the circle (at
    // most MaxCircleSegments); a radius below a quarter pixel draws a point.
    void Circle(double xc, double yc, double Rad);
    void Point(double xc, double yc, double Size);
    // A snap marker: a square around the point and a sign for its kind.
    void DrawCaptureRect(double XPos, double YPos, double Size, double Scale, TBindPointType PointType,
                         uint32_t Color, double Width);

private:
    IGLOverlay *FTarget = nullptr;
    std::unique_ptr<TGLPen> FPen;
    TVector2f FCurPos{0, 0};
};
