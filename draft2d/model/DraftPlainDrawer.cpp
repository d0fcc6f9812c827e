// The pixel of a drawing point on the thread's drafting target. Lines, points,
// splines and hatches are drawn by the geometry commands through the hooks.
#include "draft2d/model/DraftHooks.h"

QPointF DraftToScreen(const Pnt &P)
{
    const TDraftState &s = DraftState();
    const double k = s.KFokno * s.mstb;
    return QPointF((P.xp - s.Xokno) * k * s.PixPerMmX, s.PaintHeight - (P.yp - s.Yokno) * k * s.PixPerMmY);
}
