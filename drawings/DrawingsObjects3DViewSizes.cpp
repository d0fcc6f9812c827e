// Dimensions of projected views (overall, carcass and door chains) and the
// two small drawers of a section contour and of a sphere.
#include "drawings/DrawingsObjects3DView.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawersPlastics.h"
#include "drawings/DrawingsDrawersSizes.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/ContourExtrusion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawings {

namespace {

// The dimension text height (paper millimetres) and the sheet scale.
double ViewSizesTextHeight()
{
    return DraftState().ParRazmer80.htxtrn;
}

double ViewSizesScale()
{
    return DraftState().mstb;
}

// The walk starts at the owner, so an assembly that is not itself inside another one gives false.
bool ViewSizesInsideAsm(const TObject3D *Obj)
{
    for (const TObject3D *o = Obj->Owner(); o; o = o->Owner())
        if (o->InheritsFrom(TFurnAsm::StaticClass()))
            return true;
    return false;
}

double ViewSizesLen(const THLLine &L)
{
    return std::hypot(L.Pos2.x - L.Pos1.x, L.Pos2.y - L.Pos1.y);
}

// Distance from P to the segment A B in the plane.
double ViewSizesSegDist(const T2DPoint &P, const T2DPoint &A, const T2DPoint &B)
{
    const double dx = B.x - A.x, dy = B.y - A.y;
    const double len2 = dx * dx + dy * dy;
    // A zero-length segment would divide by zero, so t stays 0 and the result is the distance to
    // A.
    double t = len2 > 0 ? ((P.x - A.x) * dx + (P.y - A.y) * dy) / len2 : 0;
    // Clamping keeps the foot of the perpendicular on the segment. For A (0,0), B (10,0) and P
    // (13,4), t goes from 1.3 to 1 and the distance is 5, not 4.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(P.x - (A.x + t * dx), P.y - (A.y + t * dy));
}

// The intersection of the infinite lines A1 A2 and B1 B2; false when
// parallel.
bool ViewSizesIntersect(const T2DPoint &A1, const T2DPoint &A2, const T2DPoint &B1, const T2DPoint &B2, T2DPoint &P)
{
    const double d1x = A2.x - A1.x, d1y = A2.y - A1.y, d2x = B2.x - B1.x, d2y = B2.y - B1.y;
    const double den = d1x * d2y - d1y * d2x;
    // den is the cross product of the two directions, so it also vanishes when either pair of
    // points coincides. P is left untouched on this return.
    if (std::fabs(den) < 1e-12)
        return false;
    const double t = ((B1.x - A1.x) * d2y - (B1.y - A1.y) * d2x) / den;
    P = T2DPoint{A1.x + t * d1x, A1.y + t * d1y};
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Overall dimensions

void TObjViewDrawer::DrawGabaritSizes(TOblBufer &AOblBufer)
{
    DrawGabaritSizes(AOblBufer, FViewGabarits);
}

// G comes in unscaled units and is multiplied by the sheet scale here. The width goes below the
// drawing and the height to its left.
void TObjViewDrawer::DrawGabaritSizes(TOblBufer &AOblBufer, const TBoundRect2P &G)
{
    const double s = ViewSizesScale();
    // The gap is two text heights on paper, divided by the scale to get drawing units: a height of
    // 3.5 at scale 0.1 gives 70.
    const double off = 2 * ViewSizesTextHeight() / s;
    // Taken once, before either dimension is added, so both are placed from the same extents.
    const TBoundRect2P b = Gabarits();
    // The extreme points are in drawing units already; only G's sides are
    // scaled back to them. Scaling the points too would start the extension
    // lines near the origin on any sheet not drawn at 1:1.
    Pnt left = FViewGabarits4P.Left, right = FViewGabarits4P.Right, top = FViewGabarits4P.Top,
        bottom = FViewGabarits4P.Bottom;
    // Only the coordinate being measured is replaced. The other one stays that of the extreme
    // point, so the extension line starts at the outline itself.
    left.xp = G.BottomLeft.xp * s;
    right.xp = G.TopRight.xp * s;
    bottom.yp = G.BottomLeft.yp * s;
    top.yp = G.TopRight.yp * s;
    TSizeDrawer::DrawLineRazmer(AOblBufer, left, right, Pnt{right.xp, b.BottomLeft.yp - off}, false);
    TSizeDrawer::DrawLineRazmer(AOblBufer, bottom, top, Pnt{b.BottomLeft.xp - off, top.yp}, false);
}

void TObjViewDrawer::DrawCustomGabaritSizes()
{
    if (!FParams->ShowGabaritSizes || FViewType == avStandart)
        return;
    const double s = ViewSizesScale();
    // FCustomGabarits is already in drawing units, while DrawGabaritSizes multiplies its box by
    // the scale. Dividing here cancels that, so the box comes out at its own size.
    const TBoundRect2P g(FCustomGabarits.BottomLeft.xp / s, FCustomGabarits.BottomLeft.yp / s,
                         FCustomGabarits.TopRight.xp / s, FCustomGabarits.TopRight.yp / s);
    DrawGabaritSizes(OblBufer(), g);
}

// ---------------------------------------------------------------------------
// Carcass and door boxes

void TObjViewDrawer::ResetCustomGabarits()
{
    // The whole view's extents serve as the fallback box when no line is added afterwards. With
    // the flag cleared, the first line replaces this box instead of widening it.
    const double s = ViewSizesScale();
    FCustomGabsInit = false;
    FCustomGabarits = TBoundRect2P(FViewGabarits.BottomLeft.xp * s, FViewGabarits.BottomLeft.yp * s,
                                   FViewGabarits.TopRight.xp * s, FViewGabarits.TopRight.yp * s);
}

// Grows the box to hold one projected line whose ends may come in either order. A first line
// (10,5)-(0,20) gives the box 0,5 to 10,20; a second one (-3,8)-(4,30) widens it to -3,5 to 10,30.
void TObjViewDrawer::AddCustomGabaritsLine(const TVector3d &P1, const TVector3d &P2)
{
    const double x1 = std::min(P1.x, P2.x), x2 = std::max(P1.x, P2.x);
    const double y1 = std::min(P1.y, P2.y), y2 = std::max(P1.y, P2.y);
    if (!FCustomGabsInit) {
        FCustomGabarits = TBoundRect2P(x1, y1, x2, y2);
        FCustomGabsInit = true;
        return;
    }
    Pnt &bl = FCustomGabarits.BottomLeft, &tr = FCustomGabarits.TopRight;
    bl = Pnt{std::min(bl.xp, x1), std::min(bl.yp, y1)};
    tr = Pnt{std::max(tr.xp, x2), std::max(tr.yp, y2)};
}

// Measures the carcass box from panels and extrusion bodies that stand outside every assembly;
// whatever has an assembly among its owners is left out.
void TObjViewDrawer::CalcBoxesSizes()
{
    ResetCustomGabarits();
    for (TObjectViewRect *r : FRectList) {
        if (!r->Obj || ViewSizesInsideAsm(r->Obj))
            continue;
        if (!r->Obj->InheritsFrom(TFurnPanel::StaticClass()) && !r->Obj->InheritsFrom(TExtrusionBody::StaticClass()))
            continue;
        // Hidden lines count too, so a part covered by another still widens the box.
        for (const THLLines *l : {&r->VisibleLines, &r->HiddenLines})
            for (const THLLine *line : *l)
                AddCustomGabaritsLine(line->Pos1, line->Pos2);
    }
}

// Builds the box of the door profiles and collects the two outer edges of each profile as seen in
// the view. DrawDoorsSizes works from both results, so this has to run before it.
void TObjViewDrawer::CalcDoorsSizes()
{
    ResetCustomGabarits();
    for (TObjectViewRect *r : FRectList) {
        if (!r->Obj || !r->Obj->InheritsFrom(TExtrusionBody::StaticClass()))
            continue;
        const auto &body = static_cast<const TExtrusionBody &>(*r->Obj);
        T2DPoint mn{}, mx{};
        body.Contour().Gabarits(mn, mx);
        // Bodies whose section is 10 or less on its smaller side are passed over before their
        // lines reach the box: a 40 x 10 section is skipped, a 40 x 11 one is used.
        if (std::min(mx.x - mn.x, mx.y - mn.y) <= 10)
            continue;
        std::vector<const THLLine *> lines;
        for (const THLLines *l : {&r->VisibleLines, &r->HiddenLines})
            for (const THLLine *line : *l) {
                AddCustomGabaritsLine(line->Pos1, line->Pos2);
                lines.push_back(line);
            }
        // The search below starts from the first line, so a body that left no lines in the view
        // must stop here.
        if (lines.empty())
            continue;
        // The longest projected line is taken as the direction in which the profile runs.
        const THLLine *ref = lines.front();
        for (const THLLine *l : lines)
            if (ViewSizesLen(*l) > ViewSizesLen(*ref))
                ref = l;
        const T2DPoint a{ref->Pos1.x, ref->Pos1.y}, b{ref->Pos2.x, ref->Pos2.y};
        const T2DLine refLine(a, b);
        T2DPoint far1{}, far2{};
        // Two points far off on opposite sides of the reference line. The parallel line nearest to
        // each of them is the outer edge on that side.
        OffsetMidPoint(refLine, far1, -10000);
        OffsetMidPoint(refLine, far2, 10000);
        const double angle = std::atan2(b.y - a.y, b.x - a.x);
        const THLLine *near1 = ref, *near2 = ref;
        double d1 = ViewSizesSegDist(far1, a, b), d2 = ViewSizesSegDist(far2, a, b);
        for (const THLLine *l : lines) {
            const double la = std::atan2(l->Pos2.y - l->Pos1.y, l->Pos2.x - l->Pos1.x);
            // Lines in the reference direction or directly against it pass. With the reference at
            // angle 0, a line drawn backwards has angle pi and passes the third test.
            if (std::fabs(la - angle) >= GeomAccuracy && std::fabs(la - angle + std::numbers::pi) >= GeomAccuracy &&
                std::fabs(la - angle - std::numbers::pi) >= GeomAccuracy)
                continue;
            const T2DPoint p{l->Pos1.x, l->Pos1.y}, q{l->Pos2.x, l->Pos2.y};
            const double e1 = ViewSizesSegDist(far1, p, q), e2 = ViewSizesSegDist(far2, p, q);
            if (e1 < d1)
                d1 = e1, near1 = l;
            if (e2 < d2)
                d2 = e2, near2 = l;
        }
        // Both searches can end on the same line, which is then stored twice. DrawDoorsSizes drops
        // the repeated crossing point, so no extra dimension results.
        for (const THLLine *l : {near1, near2})
            FDoorProfileLines->Add(
                new T2DLine(T2DPoint{l->Pos1.x, l->Pos1.y}, T2DPoint{l->Pos2.x, l->Pos2.y}));
    }
}

// Draws a chain of dimensions along each side of the door box, split where the profile edges cross
// that side.
void TObjViewDrawer::DrawDoorsSizes()
{
    const double off = 2 * ViewSizesTextHeight() / ViewSizesScale();
    const TBoundRect2P b = Gabarits();
    const Pnt &bl = FCustomGabarits.BottomLeft, &tr = FCustomGabarits.TopRight;
    const T2DPoint BL{bl.xp, bl.yp}, TR{tr.xp, tr.yp}, TL{bl.xp, tr.yp}, BR{tr.xp, bl.yp};
    struct TSide
    {
        T2DPoint A, B;
        bool Horizontal;
        int Kind;   // 0 top, 1 bottom, 2 left, 3 right
    };
    const TSide sides[] = {{TL, TR, true, 0}, {BL, BR, true, 1}, {BL, TL, false, 2}, {BR, TR, false, 3}};
    for (const TSide &side : sides) {
        std::vector<T2DPoint> pts;
        for (const T2DElement *e : *FDoorProfileLines) {
            const auto *l = dynamic_cast<const T2DLine *>(e);
            if (!l)
                continue;
            T2DPoint p{};
            // The profile edges are extended as infinite lines, so an edge that stops short of the
            // side still marks it. The distance test then rejects crossings beyond the side's
            // ends.
            if (ViewSizesIntersect(side.A, side.B, l->Pos1, l->Pos2, p) &&
                ViewSizesSegDist(p, side.A, side.B) < GeomAccuracy)
                pts.push_back(p);
        }
        // Going from the back, an erase shifts only entries already checked, and the first of
        // several equal points is kept.
        for (int i = int(pts.size()) - 1; i >= 1; --i)
            for (int j = 0; j < i; ++j)
                if (std::fabs(pts[size_t(i)].x - pts[size_t(j)].x) < GeomAccuracy &&
                    std::fabs(pts[size_t(i)].y - pts[size_t(j)].y) < GeomAccuracy) {
                    pts.erase(pts.begin() + i);
                    break;
                }
        // Each dimension spans two neighbours, so the points must run in order along the side.
        std::stable_sort(pts.begin(), pts.end(), [&side](const T2DPoint &P, const T2DPoint &Q) {
            return side.Horizontal ? P.x < Q.x : P.y < Q.y;
        });
        for (size_t i = 1; i < pts.size(); ++i) {
            const T2DPoint &p = pts[i - 1], &q = pts[i];
            // Gaps of 60 or less, such as a narrow profile's own width, get no dimension.
            // Crossings at 0, 50, 750 and 800 leave a single dimension of 700.
            if (std::hypot(q.x - p.x, q.y - p.y) <= 60)
                continue;
            Pnt through{};
            switch (side.Kind) {
            case 0: through = Pnt{q.x, b.TopRight.yp + off}; break;
            case 1: through = Pnt{q.x, b.BottomLeft.yp - off}; break;
            case 2: through = Pnt{b.BottomLeft.xp - off, q.y}; break;
            default: through = Pnt{b.TopRight.xp + off, q.y}; break;
            }
            TSizeDrawer::DrawLineRazmer(OblBufer(), Pnt{p.x, p.y}, Pnt{q.x, q.y}, through, false);
        }
    }
}

// ---------------------------------------------------------------------------
// Contour and sphere

void TContourViewDrawer::Draw(const T2DElemList &Contour, const QString &Caption, uint32_t Color)
{
    TBlock *block = nullptr;
    {
        TDraftValueScope<TOblBufer *> target(DraftState().OutBufer, DraftState().OutBufer);
        block = AddBlock(OblBufer(), Caption, false);
    }
    // From here OblBufer() is the block's nested buffer, so contour, sizes and caption all land
    // inside the block.
    SetDrBufer(block->NestedBufer());
    struct TRevert
    {
        // The destructor switches the buffer back on every way out, exceptions included. It is set
        // up after SetDrBufer, so it never reverts a switch that did not happen.
        TCustomItemDrawer &D;
        ~TRevert() { D.RevertBufer(); }
    } revert{*this};
    ElemListToObl(&OblBufer(), Contour, 1, Color);
    TSizeDrawer::DrawSizesContour(Contour, OblBufer());
    // Measured after the contour and its sizes are drawn, so that the caption clears both.
    const TBoundRect2P g = Gabarits();
    const Pnt at{(g.BottomLeft.xp + g.TopRight.xp) / 2, g.TopRight.yp + 5 / ViewSizesScale()};
    TTextDrawer::DrawText(OblBufer(), Caption, at, ViewSizesTextHeight(), TAlignment::taCenter, TAlign::alBottom);
}

void TCircleWithSizeDrawer::Draw(const TSphere3D &Sphere)
{
    // A sphere projects to a circle of its own radius from every direction, so no projection is
    // computed. Circle and diameter dimension must share the centre at the origin.
    OKR o;
    o.pl1 = Pnt{0, 0};
    o.RO = Sphere.Radius();
    AddOkr(&OblBufer(), TDrawingObjHelper::ObjColorTP(Sphere, 1), 1, -1, o);
    TSizeDrawer::DrawDiamRazmer(OblBufer(), T2DCircle(T2DPoint{0, 0}, Sphere.Radius()));
}

} // namespace drawings
