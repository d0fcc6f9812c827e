// The plain drawing of the hooks' stand-ins: lines, circles and arcs solid in
// the width of their line type on the thread's drafting target, so that
// sheets and previews show their pictures before the editor's line-type
// drawing registers.
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typeEl.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "platform/Threads.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The settings object belongs to the main thread; other threads draw with
// the settings' start-up values.
const TVtParamsLines &LineSettings()
{
    static const TVtParamsLines defaults;
    if (IsMainThread() && VtParams)
        return *VtParams->Lines();
    return defaults;
}

uint32_t BackgroundColor()
{
    if (IsMainThread() && VtParams)
        return VtParams->Colors()->ColorFon;
    return TVtParamsColors().ColorFon;
}

QColor ToQColor(uint32_t Bgr)
{
    return QColor(int(Bgr & 0xFF), int((Bgr >> 8) & 0xFF), int((Bgr >> 16) & 0xFF));
}

// The pen of a line type: thick for the main outlines, the element's own
// width for line type 8 (always wider than a thick line), thin otherwise.
QPen LinePen(int Mode, uint32_t Color, int LineType, double Width)
{
    const TVtParamsLines &l = LineSettings();
    const TDraftState &s = DraftState();
    const int type = std::abs(LineType);
    double px = l.WidthTonk;
    if (l.AllTonk)
        px = l.WidthAllTonk;
    else if (type == 1 || type == 5)
        px = l.WidthTolst;
    else if (type == ltOwnWidth) {
        px = std::round(Width * s.KFokno * s.PixPerMmX * s.mstb);
        if (!(px >= l.WidthTolst))
            px = l.WidthTolst + 1;
    }
    uint32_t c = Color;
    if (Mode == 2)
        c = BackgroundColor();
    else if (Mode == 3)
        c = 0xFFFF00;
    QPen pen(ToQColor(c));
    // Previews are scaled when shown: their lines stay one pixel wide.
    pen.setWidthF(PreviewHairlines() ? 0.0 : std::max(1.0, px));
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The arc as a chain of chords about 4 pixels long (a closed arc a full turn).
QPainterPath ArcPath(const DUGA &D)
{
    const double r = std::hypot(D.XD1() - D.XDC(), D.YD1() - D.YDC());
    const double sweep = DugaAngle(D) * (D.ORN ? 1 : -1);
    const double a0 = PntAngle(D.pl3, D.pl1);
    const TDraftState &s = DraftState();
    const double rPx = r * s.KFokno * s.PixPerMmX * s.mstb;
    const int n = std::clamp(int(std::fabs(sweep) * rPx / 4), 8, 4096);
    QPainterPath path(DraftToScreen(D.pl1));
    for (int i = 1; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        path.lineTo(DraftToScreen(Pnt{D.XDC() + r * std::cos(a), D.YDC() + r * std::sin(a)}));
    }
    return path;
}

QPainterPath CirclePath(const OKR &O)
{
    const Pnt start{O.XOC() + O.RO, O.YOC()};
    return ArcPath(DUGA{true, start, start, O.pl1});
}

// Runs Paint on the target with Pen, unless there is no target or the line
// type is the invisible one.
template <class F>
void Paint(int LineType, const QPen &Pen, F &&Figure)
{
    QPainter *c = DraftState().TekCanvas;
    if (!c || std::abs(LineType) == ltConstruction)
        return;
    c->save();
    c->setRenderHint(QPainter::Antialiasing, false);
    c->setPen(Pen);
    c->setBrush(Qt::NoBrush);
    Figure(*c);
    c->restore();
}

void PaintRubber(uint32_t Color, const QPainterPath &Path)
{
    QPainter *c = DraftState().TekCanvas;
    if (!c)
        return;
    c->save();
    c->setRenderHint(QPainter::Antialiasing, false);
    c->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    c->setPen(QPen(ToQColor(Color), 1));
    c->setBrush(Qt::NoBrush);
    c->drawPath(Path);
    c->restore();
}

} // namespace

QPointF DraftToScreen(const Pnt &P)
{
    const TDraftState &s = DraftState();
    const double k = s.KFokno * s.mstb;
    return QPointF((P.xp - s.Xokno) * k * s.PixPerMmX, s.PaintHeight - (P.yp - s.Yokno) * k * s.PixPerMmY);
}

void IDraftHooks::DrawLinLineType(int Mode, uint32_t Color, int LineType, double Width, const LIN &L, int, int)
{
    Paint(LineType, LinePen(Mode, Color, LineType, Width),
          [&](QPainter &c) { c.drawLine(DraftToScreen(L.pl1), DraftToScreen(L.pl2)); });
}

void IDraftHooks::DrawOkrLineType(int Mode, uint32_t Color, int LineType, double Width, const OKR &O)
{
    Paint(LineType, LinePen(Mode, Color, LineType, Width), [&](QPainter &c) { c.drawPath(CirclePath(O)); });
}

void IDraftHooks::DrawDugaLineType(int Mode, uint32_t Color, int LineType, double Width, const DUGA &D, int, int)
{
    Paint(LineType, LinePen(Mode, Color, LineType, Width), [&](QPainter &c) { c.drawPath(ArcPath(D)); });
}

void IDraftHooks::DrawPntSquare(int Mode, uint32_t Color, const Pnt &P)
{
    Paint(1, QPen(ToQColor(Mode == 2 ? BackgroundColor() : Color), 1), [&](QPainter &c) {
        const QPointF q = DraftToScreen(P);
        c.drawRect(QRectF(q.x() - 2, q.y() - 2, 4, 4));
    });
}

void IDraftHooks::DrawRubberLine(uint32_t Color, const LIN &L)
{
    QPainterPath p(DraftToScreen(L.pl1));
    p.lineTo(DraftToScreen(L.pl2));
    PaintRubber(Color, p);
}

void IDraftHooks::DrawRubberOkr(uint32_t Color, const OKR &O)
{
    PaintRubber(Color, CirclePath(O));
}

void IDraftHooks::DrawRubberDuga(uint32_t Color, const DUGA &D)
{
    PaintRubber(Color, ArcPath(D));
}

void IDraftHooks::SetPenLineType(int Code, uint32_t Color, bool Highlight)
{
    if (QPainter *c = DraftState().TekCanvas)
        c->setPen(LinePen(Code < 0 ? 2 : Highlight ? 3 : 1, Color, Code, 0));
}
