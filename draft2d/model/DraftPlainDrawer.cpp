// The plain drawing of the hooks' stand-ins: lines solid in the width of
// their line type on the thread's drafting target, and the square of a point
// element, until the special-line drawing registers.
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typeEl.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "platform/Threads.h"

#include <QPainter>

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

void IDraftHooks::DrawPntSquare(int Mode, uint32_t Color, const Pnt &P)
{
    Paint(1, QPen(ToQColor(Mode == 2 ? BackgroundColor() : Color), 1), [&](QPainter &c) {
        const QPointF q = DraftToScreen(P);
        c.drawRect(QRectF(q.x() - 2, q.y() - 2, 4, 4));
    });
}
