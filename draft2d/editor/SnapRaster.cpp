/*
 * Keeps the snap points of a drafting window, finds the one near the cursor, and moves the cursor
 * by grid, binding commands or typed coordinates. Points are appended as the sheet is collected;
 * the first search after a change builds a cell index over them. Find puts the cursor on a
 * captured point and draws its mark, while FEsp and FEspB remember the captured and the merely
 * nearest point by index. Cursor moves end in gdwmrk, which applies the grid unless the shared
 * AutoBindingEnabled flag is on. That flag must therefore be set before gdwmrk is called.
 */
#include "draft2d/editor/SnapRaster.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "draft2d/editor/AutoCommand.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/editor/VorCursorOffset.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "editing/DynParameters.h"

#include <algorithm>
#include <cmath>

// Screen pixels to sheet units by the horizontal resolution; the scales must not be zero. With
// KFokno 1, 4 pixels per millimetre and mstb 0.5, 6 pixels are 3 units.
double PixelsToSheet(double Pixels)
{
    const TDraftState &s = DraftState();
    return Pixels / (s.KFokno * s.PixPerMmX * s.mstb);
}

void TMaspntRastr::add(int Kind, const Pnt &P)
{
    if (!AwtoZaxwat)
        return;
    // Appending leaves FEsp and FEspB pointing at the same items; only the cell index goes stale.
    FItems.push_back(TpntRastr{uint8_t(Kind), P, false});
    FIndexValid = false;
}

void TMaspntRastr::EraseCaptureMark()
{
    if (FEsp < 0)
        return;
    // The call that shows the mark in Find also takes it off here, so the two must alternate at
    // the same point.
    DrawSnapMark(FItems[size_t(FEsp)].p);
    FItems[size_t(FEsp)].es = false;
    FEsp = -1;
}

void TMaspntRastr::SbrosPoint()
{
    EraseCaptureMark();
    if (FEspB >= 0)
        FItems[size_t(FEspB)].es = false;
    FEspB = -1;
}

void TMaspntRastr::AllClear()
{
    // Must come before the clear: the marks are indexes into FItems.
    SbrosPoint();
    FItems.clear();
    FIndexValid = false;
}

// Forgets the captured point without drawing, for a screen already painted anew; erasing there
// would put a mark on it instead.
void TMaspntRastr::MarksLost() noexcept
{
    if (FEsp >= 0)
        FItems[size_t(FEsp)].es = false;
    FEsp = -1;
}

// About one point per cell: a search over a few apertures visits a handful
// of cells at any zoom where the points are apart by more than the aperture.
void TMaspntRastr::BuildIndex()
{
    // Set before the early return, so a raster without usable points counts as indexed too; FNx of
    // 0 then tells the search that there is nothing to visit.
    FIndexValid = true;
    FNx = FNy = 0;
    FCellStart.clear();
    FCellItems.clear();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int n = 0;
    for (const TpntRastr &r : FItems) {
        if (!std::isfinite(r.p.xp) || !std::isfinite(r.p.yp))
            continue;
        if (n++ == 0) {
            x0 = x1 = r.p.xp;
            y0 = y1 = r.p.yp;
        } else {
            x0 = std::min(x0, r.p.xp);
            x1 = std::max(x1, r.p.xp);
            y0 = std::min(y0, r.p.yp);
            y1 = std::max(y1, r.p.yp);
        }
    }
    if (n == 0)
        return;
    const double w = x1 - x0, h = y1 - y0;
    // Area per point gives the cell side: 100 points over 200 by 50 give sqrt(10000 / 100) = 10,
    // that is 21 by 6 cells.
    double cell = std::sqrt(std::max(w * h, 0.0) / n);
    const double side = std::max(w, h);
    // A thin band of points: cells along its long side.
    if (!(cell > side / n))
        cell = side / n;
    // A single point, or all points in one place, gives a cell of 0; any positive size then makes
    // a grid of one cell.
    if (!(cell > 0) || !std::isfinite(cell))
        cell = 1;
    // The cap is applied while the value is still a double, so the conversion to int stays in
    // range. The loop below also holds the whole grid to 4n + 16 cells, which bounds the memory.
    const auto cells = [&](double extent) { return std::min<double>(std::floor(extent / cell) + 1, 4.0 * n + 16); };
    FNx = int(cells(w));
    FNy = int(cells(h));
    while (double(FNx) * FNy > 4.0 * n + 16) {
        cell *= 2;
        FNx = int(cells(w));
        FNy = int(cells(h));
    }
    FMinX = x0;
    FMinY = y0;
    FCell = cell;
    // Counting sort: each count is stored one place further on, so that after summing, cell c
    // occupies FCellStart[c] up to FCellStart[c + 1]. Counts of 2, 0 and 3 become 0, 2, 2, 5.
    FCellStart.assign(size_t(FNx) * FNy + 1, 0);
    std::vector<int32_t> cellOf(FItems.size(), -1);
    for (size_t i = 0; i < FItems.size(); ++i) {
        const Pnt &p = FItems[i].p;
        if (!std::isfinite(p.xp) || !std::isfinite(p.yp))
            continue;
        const int ix = std::clamp(int((p.xp - FMinX) / FCell), 0, FNx - 1);
        const int iy = std::clamp(int((p.yp - FMinY) / FCell), 0, FNy - 1);
        cellOf[i] = iy * FNx + ix;
        ++FCellStart[size_t(cellOf[i]) + 1];
    }
    for (size_t c = 1; c < FCellStart.size(); ++c)
        FCellStart[c] += FCellStart[c - 1];
    FCellItems.assign(size_t(FCellStart.back()), 0);
    // A separate copy of the starts serves as write positions, because FCellStart must stay intact
    // for the searches.
    std::vector<int32_t> fill(FCellStart.begin(), FCellStart.end() - 1);
    for (size_t i = 0; i < FItems.size(); ++i)
        if (cellOf[i] >= 0)
            FCellItems[size_t(fill[size_t(cellOf[i])]++)] = int32_t(i);
}

// Calls F with the indexes of points that may lie within R of P on both axes, in ascending order,
// until F returns false. Points further away can be passed as well, so F has to test the distance
// itself.
template <class Fn>
void TMaspntRastr::ForCandidates(const Pnt &P, double R, Fn &&F)
{
    if (!FIndexValid)
        BuildIndex();
    const auto all = [&] {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (!F(int(i)))
                return;
    };
    if (FNx == 0)
        return;
    const double fx0 = (P.xp - R - FMinX) / FCell, fx1 = (P.xp + R - FMinX) / FCell;
    const double fy0 = (P.yp - R - FMinY) / FCell, fy1 = (P.yp + R - FMinY) / FCell;
    if (!(fx1 >= 0 && fy1 >= 0 && fx0 < FNx && fy0 < FNy))
        return;   // also a cursor that is not a number
    const int ix0 = std::max(0, int(fx0)), ix1 = std::min(FNx - 1, int(fx1));
    const int iy0 = std::max(0, int(fy0)), iy1 = std::min(FNy - 1, int(fy1));
    // Zoomed far out the box covers much of the raster: one walk is cheaper.
    if (double(ix1 - ix0 + 1) * (iy1 - iy0 + 1) > FItems.size() / 8.0)
        return all();
    // Cells can be filled unevenly, so the points are counted as well. In each row the cells are
    // contiguous, and one subtraction gives the row's total. With 800 points, more than 100
    // candidates lead to the full walk.
    size_t total = 0;
    for (int iy = iy0; iy <= iy1; ++iy)
        total += size_t(FCellStart[size_t(iy * FNx + ix1) + 1] - FCellStart[size_t(iy * FNx + ix0)]);
    if (total > FItems.size() / 8)
        return all();
    FScratch.clear();
    for (int iy = iy0; iy <= iy1; ++iy) {
        // The cells of one row lie next to each other.
        const auto b = FCellItems.begin() + FCellStart[size_t(iy * FNx + ix0)];
        const auto e = FCellItems.begin() + FCellStart[size_t(iy * FNx + ix1) + 1];
        FScratch.insert(FScratch.end(), b, e);
    }
    // Restores the order of the full walk. Find's choice depends on the order of the points, and
    // without the sort it could change with the zoom.
    std::sort(FScratch.begin(), FScratch.end());
    for (int32_t i : FScratch)
        if (!F(int(i)))
            return;
}

// Returns true with P moved onto the captured point; otherwise P is left as it was and only the
// nearest point within the wider aperture is remembered.
bool TMaspntRastr::Find(Pnt &P)
{
    if (!AwtoZaxwat || FItems.empty() || (SearchEnabled && !SearchEnabled()))
        return false;
    // Capture reaches 6 pixels to each side, the nearest point is looked for within 24.
    const double a = PixelsToSheet(6), wide = 4 * a;
    const double tol = DraftState().DraftTolerance;
    int exact = -1, cap = -1, nearest = -1;
    double cdx = a, cdy = a, ndx = wide, ndy = wide;
    ForCandidates(P, std::max(wide, tol), [&](int i) {
        const Pnt &q = FItems[size_t(i)].p;
        const double dx = std::abs(q.xp - P.xp), dy = std::abs(q.yp - P.yp);
        // A point within the drafting tolerance on both axes wins at once and ends the search.
        if (dx < tol && dy < tol) {
            exact = i;
            return false;
        }
        if (dx <= wide && dy <= wide) {
            // A point replaces the held one only if it is closer on both axes. With (3, 3) held,
            // offsets of (1, 4) do not replace it, but (2, 2) do.
            if (dx < cdx && dy < cdy) {
                cap = i;
                cdx = dx;
                cdy = dy;
            }
            if (dx < ndx && dy < ndy) {
                nearest = i;
                ndx = dx;
                ndy = dy;
            }
        }
        return true;
    });
    const int captured = exact >= 0 ? exact : cap;
    if (captured >= 0) {
        // The cursor goes onto the captured point even when it is captured
        // already, so that cursor and mark never part.
        P = FItems[size_t(captured)].p;
        // The mark is already on the screen; drawing it again would erase it.
        if (captured == FEsp)
            return true;
        // The old nearest point may be the very one now captured, so its flag is cleared before
        // the new one is set.
        if (FEspB >= 0)
            FItems[size_t(FEspB)].es = false;
        FEspB = -1;
        FItems[size_t(captured)].es = true;
        EraseCaptureMark();
        FItems[size_t(captured)].es = true;
        FEsp = captured;
        DrawSnapMark(P);
        // Switches off the rounding in GridSnap, which would otherwise pull the cursor away from
        // the captured point.
        if (VtParams)
            VtParams->Drawing()->AutoBinding()->AutoBindingEnabled = true;
        return true;
    }
    EraseCaptureMark();
    if (FEspB >= 0)
        FItems[size_t(FEspB)].es = false;
    // The nearest point gets its flag but no mark is drawn for it, so dropping it later needs no
    // erasing.
    FEspB = nearest;
    if (FEspB >= 0)
        FItems[size_t(FEspB)].es = true;
    return false;
}

// ---------------------------------------------------------------------------
// The drafting window's cursor, grid and binding

TMaspntRastr *CurrentSnapRaster()
{
    TChild2D *w = CurrentChild2D();
    return w ? w->SnapRaster() : nullptr;
}

namespace {

void SetAutoBindingEnabled(bool On)
{
    if (TVtParamsDrawing *d = DrawingSettings())
        d->AutoBinding()->AutoBindingEnabled = On;
}

Pnt LocalOrigin()
{
    return Pnt{DraftState().Xlsk, DraftState().Ylsk};
}

double Distance(const Pnt &A, const Pnt &B)
{
    return std::hypot(A.xp - B.xp, A.yp - B.yp);
}

// The origin moved by whole steps until Pos (screen millimetres from it)
// lies within 0..Extent; Pos = (P - Origin) * K. False when it stays.
bool ScrollAxis(double P, double &Origin, double K, double Extent, double Step)
{
    // Reads Origin by reference, so each call sees the latest move. Step and K must be positive;
    // KeepVisible checks both.
    const auto pos = [&] { return (P - Origin) * K; };
    const double before = Origin;
    if (pos() < 0) {
        // With P -3, Origin 0, Step 5 and K 1 the origin goes to -5 and P lies at 2. The loop
        // after it makes up for rounding that leaves P just outside, by at most four more steps.
        Origin -= std::ceil((Origin - P) / Step) * Step;
        for (int guard = 0; pos() < 0 && guard < 4; ++guard)
            Origin -= Step;
    } else if (pos() > Extent) {
        // With P 130, Extent 100, Origin 0, Step 20 and K 1, two steps move the origin to 40 and P
        // lies at 90.
        Origin += std::ceil((P - Extent / K - Origin) / Step) * Step;
        for (int guard = 0; pos() > Extent && guard < 4; ++guard)
            Origin += Step;
    }
    return Origin != before;
}

} // namespace

Pnt TChild2D::GridSnap(const Pnt &P) const
{
    const TVtParamsDrawing *d = DrawingSettings();
    if (!d || !d->ShowGrig() || d->AutoBinding()->AutoBindingEnabled || FTekCursor != 3)
        return P;
    // Nodes are counted from the local origin, not from the sheet's zero. With the origin at 2 and
    // a step of 5, 14.5 is 2.5 steps away and goes to 12, while 19.5 is 3.5 steps away and goes to
    // 22.
    const double step = d->GridStep;
    const Pnt o = LocalOrigin();
    // Halves go to the even node.
    return Pnt{o.xp + std::nearbyint((P.xp - o.xp) / step) * step, o.yp + std::nearbyint((P.yp - o.yp) / step) * step};
}

void TChild2D::gdwmrk(Pnt P, bool MoveMouse)
{
    // Rounded first, so that the stored cursor, the pointer and the read-out all show the same
    // point.
    P = GridSnap(P);
    int x = 0, y = 0;
    WorldToScreen(x, y, P.xp, P.yp);
    EditorState().CursorPoint = P;
    if (MoveMouse && FPaintBox)
        WarpPointer(FPaintBox->mapToGlobal(QPoint(x, y)));
    FMouseMoveCoord = QPoint(x, y);
    if (FParams)
        if (IDynPos *pos = FParams->Pos()) {
            const Pnt o = LocalOrigin();
            pos->SetX(P.xp - o.xp);
            pos->SetY(P.yp - o.yp);
        }
}

// Scrolls the view by whole steps until P is inside the window; true when the view moved and was
// repainted.
bool TChild2D::KeepVisible(const Pnt &P)
{
    const TVtParamsDrawing *d = DrawingSettings();
    const double step = d ? d->CurrentStep : 0;
    TDraftState &s = DraftState();
    const double k = s.KFokno * s.mstb;
    // A step of 0 or less would never reach the point.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(P.xp) || !std::isfinite(P.yp) || !(k > 0))
        return false;
    // Both axes are scrolled before the test, so a point beyond a corner is reached in one go.
    const bool mx = ScrollAxis(P.xp, s.Xokno, k, s.OknoMmX, step);
    const bool my = ScrollAxis(P.yp, s.Yokno, k, s.OknoMmY, step);
    if (!mx && !my)
        return false;
    UpdateWindowBounds();
    SetZoomWindow(11);
    SaveView();
    RepaintAll();
    CommandStep(false);
    CommandStep(true);
    return true;
}

// Finds a point of the given Kind from the cursor, brings it into view and moves cursor and
// pointer there, then runs the command step. A cancelled dialog or an unknown Kind returns before
// anything is scrolled or bound.
void TChild2D::KewDownBind(int Kind)
{
    // DraftState is shared between windows, so this window's sheet has to be the current one
    // before it is searched.
    if (DraftState().CurrentOblOkn != FOknObl.get())
        DoActivate();
    TEditorState &st = EditorState();
    const Pnt cursor = st.CursorPoint;
    Pnt p = cursor;
    bool found = false;
    switch (Kind) {
    case 0: {
        double l = 0, fi = 0;
        // Cancelled: nothing changes, the cursor stays.
        if (!AskPolarOffset(l, fi))
            return;
        Pnt q;
        PolarPnt(p, q, fi, l);
        p = q;
        found = true;
        break;
    }
    case 1: {
        double dx = 0, dy = 0;
        if (!AskOffset(dx, dy))
            return;
        p = Pnt{p.xp + dx, p.yp + dy};
        found = true;
        break;
    }
    case 2: {
        Pnt q;
        FindNearestIntersection(p, q, found);
        if (found)
            p = q;
        break;
    }
    case 3:
    case 6: {
        Pnt q;
        FOknObl->FindPnt(p, q, Kind == 3, Kind == 6, found);
        p = q;
        found = true;
        break;
    }
    case 4: {
        Primitiv rec;
        static const TElemKinds any = MakeElemKinds({0});
        FOknObl->FindPrmAll(any, p, false, rec);
        found = rec.npr != 0;
        if (found)
            p = rec.pl;
        break;
    }
    case 5: {
        const TVtParamsDrawing *d = DrawingSettings();
        // Bits 2 and 4 ask for the same searches as kinds 3 and 6, bit 8 adds the nearest
        // intersection and bit 16 the local origin. Style 26 is 2 + 8 + 16. The last two replace
        // the point only when strictly closer to the cursor.
        const uint8_t style = d ? d->AutoBinding()->AutoBindingStyle[0] : 0;
        Pnt q;
        bool f = false;
        FOknObl->FindPnt(cursor, q, (style & 2) != 0, (style & 4) != 0, f);
        p = q;
        found = true;
        if (style & 8) {
            Pnt i;
            bool fi = false;
            FindNearestIntersection(cursor, i, fi);
            if (fi && Distance(i, cursor) < Distance(p, cursor))
                p = i;
        }
        if (style & 16) {
            const Pnt o = LocalOrigin();
            if (Distance(o, cursor) < Distance(p, cursor))
                p = o;
        }
        break;
    }
    default: return;
    }
    // Scrolling repaints the sheet, so it comes before the capture mark is drawn and the pointer
    // is placed.
    KeepVisible(p);
    // Must precede gdwmrk: with the flag on, the found point is kept exactly; with it off, the
    // cursor may be rounded to the grid.
    SetAutoBindingEnabled(found);
    if (found) {
        TcmCommand *c = CurrentCommand();
        // Capture is tried only while a command other than the default one runs or the shape list
        // is not empty. It may move p once more, onto the captured point.
        if ((c && !c->IsDefault()) || ShapeList().Count() > 0)
            if (FMaspntZaxwat)
                FMaspntZaxwat->Find(p);
    }
    gdwmrk(p, true);
    CommandStep(true);
}

void TChild2D::AutoBinding(bool On)
{
    if (!FMaspntZaxwat)
        return;
    // Set before collecting, because add ignores points while this is off.
    FMaspntZaxwat->AwtoZaxwat = On;
    FMaspntZaxwat->AllClear();
    if (On && FOknObl)
        FOknObl->SoberiPnt();
}

void TChild2D::ShowGrid(bool Show)
{
    TVtParamsDrawing *d = DrawingSettings();
    if (!d)
        return;
    d->SetShowGrig(Show);
    RepaintAll();
    if (Show) {
        // The grid must already be switched on here, since gdwmrk rounds the cursor to a node only
        // while it is shown. The pointer itself is not moved.
        d->CurrentStep = d->GridStep;
        gdwmrk(EditorState().CursorPoint, false);
    } else
        d->CurrentStep = d->CursorStep;
}

void TChild2D::ChangeLSKPosition()
{
    if (AwtoActive())
        FinishCommand();
    Awto()->RunCommand(6);
    SetCommandStep(1);
}

void TChild2D::PositionChanged()
{
    if (!FParams)
        return;
    IDynPos *pos = FParams->Pos();
    if (!pos)
        return;
    // The read-out shows the cursor from the local origin: typed values are
    // read the same way.
    const Pnt o = LocalOrigin();
    // gdwmrk writes the rounded position back into the read-out, so with the grid on a typed value
    // can change to that of a node.
    gdwmrk(Pnt{pos->X() + o.xp, pos->Y() + o.yp}, true);
}

// ---------------------------------------------------------------------------
// The window's raster

void TChild2D::CreateSnapRaster()
{
    // Owned by the window through a plain pointer and released in FreeSnapRaster.
    FMaspntZaxwat = new TMaspntRastr;
    FMaspntZaxwat->AwtoZaxwat = VtParams ? VtParams->GLPar()->CapturePoints : true;
    // The callback holds this window's pointer, so the raster must not outlive the window.
    FMaspntZaxwat->SearchEnabled = [this] { return NadoFintT(); };
}

void TChild2D::FreeSnapRaster()
{
    delete FMaspntZaxwat;
    // The other methods test for null, so they do nothing once the raster is gone.
    FMaspntZaxwat = nullptr;
}

void TChild2D::RebuildSnapRaster()
{
    if (!FMaspntZaxwat)
        return;
    // The screen was drawn anew: no capture mark is left on it.
    FMaspntZaxwat->MarksLost();
    // With the captured point already forgotten, this clears without drawing.
    FMaspntZaxwat->AllClear();
    // The sheet collects into the current window's raster.
    if (FMaspntZaxwat->AwtoZaxwat && FOknObl && CurrentChild2D() == this)
        FOknObl->SoberiPnt();
}

void TChild2D::SnapFind(Pnt &P)
{
    if (FMaspntZaxwat)
        FMaspntZaxwat->Find(P);
}

void TChild2D::SnapRasterReset()
{
    if (FMaspntZaxwat)
        FMaspntZaxwat->SbrosPoint();
}

void TChild2D::BindAtCursor()
{
    KewDownBind(5);
}

// Empties the current window's raster for a new collection. False, without a window or with
// capture off, means that added points would be dropped.
bool BeginCurrentSnapRaster()
{
    TMaspntRastr *r = CurrentSnapRaster();
    if (!r)
        return false;
    r->AllClear();
    return r->AwtoZaxwat;
}

void AddCurrentSnapPoint(int Kind, const Pnt &P)
{
    if (TMaspntRastr *r = CurrentSnapRaster())
        r->add(Kind, P);
}
