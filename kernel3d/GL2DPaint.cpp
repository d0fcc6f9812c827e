/*
 * Draws lines, circles, points and snap markers as immediate-mode GL primitives through a
 * replaceable target. The pen keeps no colour or width of its own but works on the state of the
 * canvas's current target, so whatever it sets holds for later drawing too. Without a target
 * nothing is drawn, pen settings are dropped and reading them gives 0.
 */
#include "kernel3d/GL2DPaint.h"

#include "platform/SysUtils.h"

#include <cmath>

void TGLGraphicsObject::Changed()
{
    if (FOnChange)
        FOnChange(this);
}

uint32_t TGLPen::Color() const
{
    return *FTarget ? RGBAToColor((*FTarget)->CurrentColor()) : 0;
}

void TGLPen::SetColor(uint32_t Value)
{
    if (*FTarget)
        GLColor4(**FTarget, Value, 1);
}

double TGLPen::Width() const
{
    return *FTarget ? (*FTarget)->CurrentLineWidth() : 0;
}

void TGLPen::SetWidth(double Value)
{
    if (*FTarget)
        (*FTarget)->LineWidth(float(Value));
}

void TGLPen::Assign(const TGLPen *Source)
{
    SetWidth(Source->Width());
    SetColor(Source->Color());
}

// The pen gets the address of the canvas's target pointer, not its value, so a later SetTarget
// reaches the pen as well. The canvas must therefore stay where it is while the pen lives.
TGLCanvas::TGLCanvas() : FPen(std::make_unique<TGLPen>(&FTarget)) {}

TGLCanvas::~TGLCanvas() = default;

void TGLCanvas::LineTo(double X, double Y)
{
    // The position moves on even without a target, so a following line starts at the right place.
    const TVector2f from = FCurPos;
    FCurPos = TVector2f{float(X), float(Y)};
    if (!FTarget)
        return;
    FTarget->Begin(bmLines);
    FTarget->Vertex2f(from.x, from.y);
    FTarget->Vertex2f(FCurPos.x, FCurPos.y);
    FTarget->End();
}

void TGLCanvas::Rect(double x1, double y1, double x2, double y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y1);
    LineTo(x2, y2);
    LineTo(x1, y2);
    LineTo(x1, y1);
}

void TGLCanvas::Circle(double xc, double yc, double Rad)
{
    if (!FTarget)
        return;
    // Below a quarter pixel no chord count exists (and the circle would not
    // show anyway): a point stands for it.
    if (!(Rad >= 0.25)) {
        FTarget->Begin(bmPoints);
        FTarget->Vertex2d(xc, yc);
        FTarget->End();
        return;
    }
    // Chords within half a pixel; a radius so large that their count has no
    // value any more (the circle lies far outside any window) gets the cap.
    const double chords = 2 * M_PI / (2 * std::acos(1 - 0.5 / Rad));
    // For Rad = 10 the half angle is acos(0.95), about 0.318, which gives 9.9 chords and so n =
    // 10. For a huge radius 0.5 / Rad vanishes, acos gives 0 and the count becomes infinite; the
    // comparison then fails and the cap is used before any conversion to int.
    const int n = chords < MaxCircleSegments ? static_cast<int>(Round(chords)) : MaxCircleSegments;
    const double step = 2 * M_PI / n;
    FTarget->Begin(bmLineLoop);
    for (int i = 0; i <= n; ++i)
        FTarget->Vertex2d(xc + Rad * std::cos(i * step), yc + Rad * std::sin(i * step));
    FTarget->End();
}

void TGLCanvas::Point(double xc, double yc, double Size)
{
    if (!FTarget)
        return;
    // Must come before Begin, as GL does not accept a change of point size between Begin and End.
    FTarget->PointSize(float(Size));
    FTarget->Begin(bmPoints);
    FTarget->Vertex2d(xc, yc);
    FTarget->End();
}

void TGLCanvas::DrawCaptureRect(double X, double Y, double Size, double Scale, TBindPointType PointType,
                                uint32_t Color, double Width)
{
    FPen->SetColor(Color);
    FPen->SetWidth(Width);
    // a is half the side of the square. Each side runs on by half the line width at its far end to
    // fill the corner: with a = 5 and Width = 2 the first one goes from X - 5 to X + 6.
    const double a = Size * Scale, h = Width / 2;
    MoveTo(X - a, Y - a);
    LineTo(X + a + h, Y - a);
    MoveTo(X + a, Y - a);
    LineTo(X + a, Y + a + h);
    MoveTo(X + a, Y + a);
    LineTo(X - a - h, Y + a);
    MoveTo(X - a, Y + a);
    LineTo(X - a, Y - a - h);
    // The sign is centred on (X + 2a, Y + 2a), diagonally off the square's corner; kinds without a
    // case get the bare square.
    switch (PointType) {
    case bptMiddle:
        MoveTo(X + a, Y + 2 * a);
        LineTo(X + 3 * a, Y + 2 * a);
        MoveTo(X + 2 * a, Y + 1.5 * a);
        LineTo(X + 2 * a, Y + 2.5 * a);
        break;
    case bptCenter:
        Circle(X + 2 * a, Y + 2 * a, 0.9 * a);
        Point(X + 2 * a, Y + 2 * a, 1.5);
        break;
    case bptIntersection: {
        const double p = 1.4 * a, q = 2.6 * a;
        MoveTo(X + p - 1, Y + p - 1);
        LineTo(X + q, Y + q);
        MoveTo(X + p - 1, Y + q + 1);
        LineTo(X + q, Y + p);
        break;
    }
    default:
        break;
    }
}
