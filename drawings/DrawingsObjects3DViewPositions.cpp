// Position leaders of projected views: which object gets a leader and in
// which of the views, where the leader ends go round a view, and their
// drawing.
#include "drawings/DrawingsObjects3DView.h"

#include "core/Localization.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsDrawersSPC.h"
#include "drawings/DrawingsParams.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/Kernel3DIDs.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <limits>

namespace drawings {

namespace {

bool PosIsExactly(const TObject3D *Obj, const T3DObjectClass *Class)
{
    return Obj && Obj->ClassType() == Class;
}

bool PosIsAssembly(const TObject3D *Obj, bool DraftAsAsm)
{
    return Obj->InheritsFrom(TFurnAsm::StaticClass()) ||
           (DraftAsAsm && Obj->InheritsFrom(TDraftBlock::StaticClass()));
}

bool PosIsBlock(const TObject3D *Obj, bool DraftAsAsm)
{
    return Obj->InheritsFrom(TFurnBlock::StaticClass()) ||
           (!DraftAsAsm && Obj->InheritsFrom(TDraftBlock::StaticClass()));
}

int PosChildCount(const TObject3D *Obj)
{
    return Obj->InheritsFrom(T3DObjectList::StaticClass()) ? static_cast<const T3DObjectList *>(Obj)->Count() : 0;
}

// Whether the object of a view gets no leader at all.
bool PosNoLeader(const TObject3D *O, const TVtModelViewParams &P, bool DisableInBlocks, bool DraftAsAsm)
{
    if (!O || O->ArtPos().isEmpty())
        return true;
    const bool fastener = O->InheritsFrom(TFastener::StaticClass());
    const bool assembly = PosIsAssembly(O, DraftAsAsm);
    if (!assembly && !fastener && !P.PositionsForDetails)
        return true;
    if (assembly && !P.PositionsForAsm)
        return true;
    for (const TObject3D *o = O->Owner(); o; o = o->Owner()) {
        if (PosIsExactly(o, TFurnAsm::StaticClass()) || PosIsExactly(o, TAsmKit::StaticClass()) ||
            (DraftAsAsm && PosIsExactly(o, TDraftBlock::StaticClass())))
            return true;
        if (DisableInBlocks && (PosIsExactly(o, TFurnBlock::StaticClass()) ||
                                (!DraftAsAsm && PosIsExactly(o, TDraftBlock::StaticClass()))))
            return true;
    }
    if ((assembly || PosIsBlock(O, DraftAsAsm)) && PosChildCount(O) == 0)
        return true;
    if (fastener && !P.PositionsForFast)
        return true;
    return !P.CanPosition(O->Name());
}

bool PosSamePoint(const T2DPoint &A, const T2DPoint &B)
{
    return std::fabs(A.x - B.x) < GeomAccuracy && std::fabs(A.y - B.y) < GeomAccuracy;
}

// Sorted by shape ratio; the first, or the first of 0.001 or more when the
// first is below that.
TObjectViewRect *PosPickByKoef(std::vector<TObjectViewRect *> List)
{
    if (List.empty())
        return nullptr;
    std::stable_sort(List.begin(), List.end(), [](const TObjectViewRect *A, const TObjectViewRect *B) {
        return A->KoefRect < B->KoefRect - 1e-10;
    });
    if (std::fabs(List.front()->KoefRect) < GeomAccuracy)
        for (TObjectViewRect *r : List)
            if (std::fabs(r->KoefRect) >= GeomAccuracy)
                return r;
    return List.front();
}

T2DPoint PosT2D(const Pnt &P)
{
    return T2DPoint{P.xp, P.yp};
}

Pnt PosPnt(const T2DPoint &P)
{
    return Pnt{P.x, P.y};
}

// Where the line from A at angle Da (degrees) meets the line from B at Db.
Pnt PosApex(const Pnt &A, double Da, const Pnt &B, double Db, int Type)
{
    const double ra = Da * std::numbers::pi / 180, rb = Db * std::numbers::pi / 180;
    const Pnt a2{A.xp + std::cos(ra), A.yp + std::sin(ra)}, b2{B.xp + std::cos(rb), B.yp + std::sin(rb)};
    const double dax = a2.xp - A.xp, day = a2.yp - A.yp, dbx = b2.xp - B.xp, dby = b2.yp - B.yp;
    const double cross = dax * dby - day * dbx;
    if (!(std::fabs(cross) > GeomAccuracy))
        throw E3DError(QStringLiteral("Not found intersection (Type%1)").arg(Type));
    const double t = ((B.xp - A.xp) * dby - (B.yp - A.yp) * dbx) / cross;
    return Pnt{A.xp + t * dax, A.yp + t * day};
}

double PosTextHeight()
{
    return DraftState().ParRazmer80.htxtrn;
}

} // namespace

// ---------------------------------------------------------------------------
// TDrawerListPositions

TDrawerListPositions::TDrawerListPositions() : FParams(std::make_unique<TVtModelViewParams>()) {}

TDrawerListPositions::~TDrawerListPositions() = default;

void TDrawerListPositions::SetParams(const TVtModelViewParams &Value)
{
    FParams->Assign(Value);
    if (!FParams->PositionsEnabled) {
        FParams->PositionsForFast = false;
        FParams->PositionsForDetails = false;
        FParams->PositionsForAsm = false;
        FParams->PositionsDeleteDuplicates = false;
    }
}

TObjViewDrawer *TDrawerListPositions::Item(int Index) const
{
    auto *d = dynamic_cast<TObjViewDrawer *>(Items(Index));
    if (!d)
        throw EListError(QStringLiteral("Item %1 is not a view drawer").arg(Index));
    return d;
}

bool TDrawerListPositions::CheckNeededPositions()
{
    if (Count() == 0)
        return true;
    const auto report = [this](double p, bool &Cancel, const QString &Info) {
        if (FOnProgress)
            FOnProgress(p, Cancel, Info);
    };
    bool cancel = false;
    report(0, cancel, TranslateText("Расстановка позиций..."));
    // 1. Shape ratios.
    for (int i = 0; i < Count(); ++i)
        Item(i)->FlatRectList().CalcRectsKoefs();
    TRectList &first = Item(0)->FlatRectList();
    const bool draftAsAsm = TCreateDrawingsParamsDrawing::DraftBlockIsAsm();
    // 2. Objects without leaders.
    {
        const int n = first.Count();
        for (int i = n - 1; i >= 0; --i) {
            bool stop = false;
            report(100.0 * (i + 1) / n / 4, stop, QString());
            if (stop)
                break;
            if (i >= first.Count())
                continue;
            const TObject3D *o = first[i]->Obj;
            if (!PosNoLeader(o, *FParams, FDisablePositionsInBlocks, draftAsAsm))
                continue;
            for (int d = 0; d < Count(); ++d) {
                TRectList &flat = Item(d)->FlatRectList();
                const int k = flat.RectIndexByObj(o);
                if (k >= 0)
                    flat.Remove(flat[k]);
            }
        }
    }
    if (cancel)
        return false;
    // 3. Brothers.
    {
        const int n = first.Count();
        for (int k = 0; k < n; ++k) {
            bool stop = false;
            report(25 + 100.0 * (k + 1) / n / 4, stop, QString());
            if (stop)
                break;
            const TObject3D *o = first[k]->Obj;
            std::vector<TObjectViewRect *> all, places;
            for (int d = 0; d < Count(); ++d) {
                TRectList &flat = Item(d)->FlatRectList();
                const int i = flat.RectIndexByObj(o);
                if (i < 0)
                    continue;
                all.push_back(flat[i]);
                if (!flat[i]->FNotDrawSPC)
                    places.push_back(flat[i]);
            }
            for (TObjectViewRect *r : all)
                for (TObjectViewRect *p : places)
                    r->ViewBrothers.Add(p);
        }
    }
    // 4. Equal positions.
    {
        std::vector<TObjectViewRect *> work(first.begin(), first.end());
        while (!work.empty()) {
            const QString text = work.back()->Obj->ArtPos();
            std::vector<TObjectViewRect *> group;
            for (int j = int(work.size()) - 1; j >= 0; --j)
                if (work[size_t(j)]->Obj->ArtPos() == text) {
                    group.push_back(work[size_t(j)]);
                    work.erase(work.begin() + j);
                }
            CalculateGroupPos(group, true);
        }
        bool stop = false;
        report(75, stop, QString());
    }
    // 5. Remaining objects.
    for (TObjectViewRect *r : first) {
        if (r->Calculated)
            continue;
        std::vector<TObjectViewRect *> bro(r->ViewBrothers.begin(), r->ViewBrothers.end());
        if (TObjectViewRect *pick = PosPickByKoef(bro))
            pick->DrawSPC = true;
    }
    for (int d = 0; d < Count(); ++d) {
        std::vector<TObjectViewRect *> work;
        for (TObjectViewRect *r : Item(d)->FlatRectList())
            if (!r->Calculated && r->DrawSPC)
                work.push_back(r);
        while (!work.empty()) {
            const T2DPoint c = work.back()->Center;
            std::vector<TObjectViewRect *> group;
            for (int j = int(work.size()) - 1; j >= 0; --j)
                if (PosSamePoint(work[size_t(j)]->Center, c)) {
                    group.push_back(work[size_t(j)]);
                    work.erase(work.begin() + j);
                }
            if (group.size() > 1)
                CalculateGroupPos(group, false);
        }
    }
    {
        bool stop = false;
        report(100, stop, QString());
    }
    // 6. Duplicates.
    for (int d = 0; d < Count(); ++d)
        Item(d)->FlatRectList().UnCheckDuplicates();
    return true;
}

void TDrawerListPositions::CalculateGroupPos(const std::vector<TObjectViewRect *> &Group, bool PositionGroup)
{
    if (Group.size() <= 1)
        return;
    int best = -1;
    int bestCount = 0;
    for (int i = 0; i < Count(); ++i) {
        const IObjectViewDrawer *drawer = Item(i);
        std::vector<const TObjectViewRect *> set;
        for (const TObjectViewRect *r : Group)
            for (const TObjectViewRect *b : r->ViewBrothers)
                if (b->FViewDrawer == drawer)
                    set.push_back(b);
        int count = 0;
        if (set.empty())
            count = 100000;
        for (const TObjectViewRect *a : set)
            for (const TObjectViewRect *b : set)
                if (a != b && TBoundRect2P(a->Min.x, a->Min.y, a->Max.x, a->Max.y)
                                  .Intersect(TBoundRect2P(b->Min.x, b->Min.y, b->Max.x, b->Max.y)))
                    ++count;
        if (best < 0 || count < bestCount) {
            best = i;
            bestCount = count;
        }
    }
    const IObjectViewDrawer *bestDrawer = Item(best);
    for (TObjectViewRect *r : Group)
        for (TObjectViewRect *b : r->ViewBrothers)
            b->Calculated = true;
    if (PositionGroup && FParams->PositionsDeleteDuplicates) {
        std::vector<TObjectViewRect *> inBest;
        for (TObjectViewRect *r : Group)
            for (TObjectViewRect *b : r->ViewBrothers) {
                b->DrawSPC = false;
                if (b->FViewDrawer == bestDrawer)
                    inBest.push_back(b);
            }
        if (TObjectViewRect *pick = PosPickByKoef(inBest))
            pick->DrawSPC = true;
    } else {
        for (TObjectViewRect *r : Group)
            for (TObjectViewRect *b : r->ViewBrothers)
                b->DrawSPC = b->FViewDrawer == bestDrawer;
    }
}

// ---------------------------------------------------------------------------
// TSPCAlignerSidesCount

TSPCSide TSPCAlignerSidesCount::GetCurrentSide() const noexcept
{
    const double l = double(LeftCount) / CountV, r = double(RightCount) / CountV, t = double(TopCount) / CountH,
                 b = double(BottomCount) / CountH;
    const double mx = std::max({l, r, t, b});
    if (std::fabs(l - mx) < GeomAccuracy)
        return sLeft;
    if (std::fabs(r - mx) < GeomAccuracy)
        return sRight;
    if (std::fabs(t - mx) < GeomAccuracy)
        return sTop;
    if (std::fabs(b - mx) < GeomAccuracy)
        return sBottom;
    return sNil;
}

bool TSPCAlignerSidesCount::NeedMove() const noexcept
{
    return LeftCount > CountV || RightCount > CountV || TopCount > CountH || BottomCount > CountH;
}

TSPCSide TSPCAlignerSidesCount::GetSosedMinSide(TSPCSide Side, bool &ToRight) const noexcept
{
    TSPCSide to = sNil;
    switch (Side) {
    case sLeft:
    case sRight:
        to = double(BottomCount) / CountH > double(TopCount) / CountH ? sTop : sBottom;
        break;
    case sTop:
    case sBottom:
        to = double(RightCount) / CountV > double(LeftCount) / CountV ? sLeft : sRight;
        break;
    default: break;
    }
    ToRight = (Side == sLeft && to == sBottom) || (Side == sBottom && to == sRight) ||
              (Side == sRight && to == sTop) || (Side == sTop && to == sLeft);
    return to;
}

// ---------------------------------------------------------------------------
// TSPCAligner

TSPCAligner::TFrame TSPCAligner::Frame() const
{
    TFrame f;
    const TObjectViewRect *root = FViewDrawer.FlatRectList().ModelRect.get();
    const T2DPoint mn = root ? root->Min : T2DPoint{0, 0}, mx = root ? root->Max : T2DPoint{0, 0};
    const double d = 4 * PosTextHeight() / DraftState().mstb;
    f.BL = Pnt{mn.x - d, mn.y - d};
    f.BR = Pnt{mx.x + d, mn.y - d};
    f.TR = Pnt{mx.x + d, mx.y + d};
    f.TL = Pnt{mn.x - d, mx.y + d};
    f.Wide = (mx.y - mn.y) < std::tan(std::numbers::pi / 4) * (mx.x - mn.x);
    if (!f.Wide) {
        f.PB = PosApex(f.TL, -45, f.TR, 225, 6);
        f.PA = PosApex(f.BL, 45, f.BR, 135, 7);
    } else {
        f.PA = PosApex(f.BL, 45, f.TL, -45, 8);
        f.PB = PosApex(f.BR, 135, f.TR, 225, 9);
    }
    return f;
}

TSPCSide TSPCAligner::SideOf(const TFrame &F, const Pnt &Centre) const
{
    const T2DPoint c = PosT2D(Centre), pa = PosT2D(F.PA), pb = PosT2D(F.PB), bl = PosT2D(F.BL), br = PosT2D(F.BR),
                   tr = PosT2D(F.TR), tl = PosT2D(F.TL);
    if (!F.Wide) {
        if (Orientation2D(pb, tl, c) > 0 && Orientation2D(pb, tr, c) < 0)
            return sTop;
        if (Orientation2D(pa, bl, c) < 0 && Orientation2D(pa, br, c) > 0)
            return sBottom;
        return Orientation2D(pa, pb, c) > 0 ? sRight : sLeft;
    }
    if (Orientation2D(pa, bl, c) > 0 && Orientation2D(pa, tl, c) < 0)
        return sLeft;
    if (Orientation2D(pb, tr, c) > 0 && Orientation2D(pb, br, c) < 0)
        return sRight;
    return Orientation2D(pa, pb, c) < 0 ? sTop : sBottom;
}

void TSPCAligner::FillItems(std::vector<TObjectViewRect *> &Left, std::vector<TObjectViewRect *> &Right,
                            std::vector<TObjectViewRect *> &Top, std::vector<TObjectViewRect *> &Bottom)
{
    const TFrame f = Frame();
    const auto listOf = [&](TSPCSide S) -> std::vector<TObjectViewRect *> & {
        switch (S) {
        case sLeft: return Left;
        case sRight: return Right;
        case sTop: return Top;
        default: return Bottom;
        }
    };
    int n = 0;
    for (TObjectViewRect *r : FViewDrawer.FlatRectList())
        if (r->DrawSPC) {
            ++n;
            listOf(SideOf(f, PosPnt(r->Center))).push_back(r);
        }
    const double ratio = (f.TR.yp - f.BR.yp) / (f.BR.xp - f.BL.xp);
    TSPCAlignerSidesCount c;
    c.CountH = int(std::trunc(n / (2 * (ratio + 1)))) + 1;
    c.CountV = int(std::trunc(ratio * n / (2 * (ratio + 1)))) + 1;
    const auto recount = [&] {
        c.LeftCount = int(Left.size());
        c.RightCount = int(Right.size());
        c.TopCount = int(Top.size());
        c.BottomCount = int(Bottom.size());
    };
    recount();
    for (int i = 0; i < n && c.NeedMove(); ++i) {
        const TSPCSide side = c.GetCurrentSide();
        if (side != sNil && !listOf(side).empty()) {
            bool toRight = false;
            const TSPCSide to = c.GetSosedMinSide(side, toRight);
            Pnt s1, s2;
            const int col = (f.Wide ? 0 : 2) + (toRight ? 0 : 1);
            const Pnt table[4][4][2] = {
                {{f.PA, f.BL}, {f.TL, f.PA}, {f.PA, f.BL}, {f.TL, f.PB}},   // left
                {{f.PB, f.TR}, {f.BR, f.PB}, {f.PB, f.TR}, {f.BR, f.PA}},   // right
                {{f.PA, f.TL}, {f.TR, f.PB}, {f.PB, f.TL}, {f.TR, f.PB}},   // top
                {{f.PB, f.BR}, {f.BL, f.PA}, {f.PA, f.BR}, {f.BL, f.PA}},   // bottom
            };
            const int row = side == sLeft ? 0 : side == sRight ? 1 : side == sTop ? 2 : 3;
            s1 = table[row][col][0];
            s2 = table[row][col][1];
            auto &list = listOf(side);
            const T2DPoint a = PosT2D(s1), b = PosT2D(s2);
            std::stable_sort(list.begin(), list.end(), [&](const TObjectViewRect *P, const TObjectViewRect *Q) {
                return Orientation2D(a, b, P->Center) < Orientation2D(a, b, Q->Center) - GeomAccuracy;
            });
            if (to != sNil) {
                listOf(to).push_back(list.front());
                list.erase(list.begin());
            }
        }
        recount();
    }
}

void TSPCAligner::RecalcPosAutoArrange(TSPCSide Side, std::vector<TObjectViewRect *> &List)
{
    if (List.empty())
        return;
    const TDraftState &st = DraftState();
    const double h = st.ParRazmer80.htxtrn, s = st.mstb;
    const double w = TextWidthMstb(st.ParRazmer80.FontName, st.ParRazmer80.Italic, QStringLiteral("99"), 2 * h, 1);
    const double pitch = std::max(2 * (2 * h + 2) / s, w + 4 / s);
    const TFrame f = Frame();
    const double k = (f.TL.yp - f.BL.yp) / (f.BR.xp - f.BL.xp);
    Pnt p3, p4;
    switch (Side) {
    case sLeft: p3 = f.BL, p4 = f.TL; break;
    case sTop: p3 = f.TL, p4 = f.TR; break;
    case sRight: p3 = f.TR, p4 = f.BR; break;
    default: p3 = f.BR, p4 = f.BL; break;
    }
    const bool horizontal = Side == sTop || Side == sBottom;
    const auto length = [&] { return horizontal ? std::fabs(p4.xp - p3.xp) : std::fabs(p4.yp - p3.yp); };
    const int n = int(List.size());
    double L = length();
    if (n * pitch > L) {
        const double e = (n * pitch - L) / 2;
        if (horizontal) {
            const double sign = Side == sTop ? 1 : -1;
            p3 = Pnt{p3.xp - sign * e, p3.yp + sign * e * k};
            p4 = Pnt{p4.xp + sign * e, p4.yp + sign * e * k};
        } else {
            const double g = (Side == sRight ? 1 : -1) * e;
            p3 = Pnt{p3.xp + g / k, p3.yp + g};
            p4 = Pnt{p4.xp + g / k, p4.yp - g};
        }
        L = length();
    }
    const double step = L / (n + 1);
    const double dir = horizontal ? (p4.xp >= p3.xp ? 1 : -1) : (p4.yp >= p3.yp ? 1 : -1);
    T2DPoint slot = horizontal ? T2DPoint{p3.xp + dir * step / 2, p3.yp} : T2DPoint{p3.xp, p3.yp + dir * step / 2};
    while (!List.empty()) {
        TObjectViewRect *d = List.front();
        std::vector<TObjectViewRect *> ties;
        for (size_t i = 1; i < List.size(); ++i) {
            TObjectViewRect *g = List[i];
            const double o = Orientation2D(slot, d->Center, g->Center);
            if (std::fabs(o) < GeomAccuracy) {
                ties.push_back(g);
            } else if (o > 0) {
                d = g;
                ties.clear();
            }
        }
        if (!ties.empty()) {
            const auto dist = [&slot](const TObjectViewRect *R) {
                return std::hypot(R->Center.x - slot.x, R->Center.y - slot.y);
            };
            std::stable_sort(ties.begin(), ties.end(), [&](const TObjectViewRect *P, const TObjectViewRect *Q) {
                return dist(P) < dist(Q) - GeomAccuracy;
            });
            d = ties.front();
        }
        const auto it = std::find(List.begin(), List.end(), d);
        if (it == List.end())
            throw E3DError(TranslateText("Позиция не найдена в списке"));
        d->SPCPos = slot;
        List.erase(it);
        if (horizontal)
            slot.x += dir * step;
        else
            slot.y += dir * step;
    }
}

namespace {

double OutsideCross(const T2DPoint &O, const T2DPoint &A, const T2DPoint &B)
{
    return (A.x - O.x) * (B.y - O.y) - (A.y - O.y) * (B.x - O.x);
}

// Whether the segments cross at a point inside both.
bool OutsideSegmentsCross(const T2DPoint &A1, const T2DPoint &A2, const T2DPoint &B1, const T2DPoint &B2)
{
    const double d1 = OutsideCross(B1, B2, A1), d2 = OutsideCross(B1, B2, A2), d3 = OutsideCross(A1, A2, B1),
                 d4 = OutsideCross(A1, A2, B2);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// A number's box: x0, y0, x1, y1.
struct TOutsideBox
{
    double X0, Y0, X1, Y1;
};

bool OutsideBoxesMeet(const TOutsideBox &A, const TOutsideBox &B, double Gap)
{
    return A.X0 < B.X1 + Gap && B.X0 < A.X1 + Gap && A.Y0 < B.Y1 + Gap && B.Y0 < A.Y1 + Gap;
}

// Whether the segment enters the box widened by Gap (Liang-Barsky).
bool OutsideSegmentInBox(const T2DPoint &P, const T2DPoint &Q, const TOutsideBox &B, double Gap)
{
    const double x0 = B.X0 - Gap, y0 = B.Y0 - Gap, x1 = B.X1 + Gap, y1 = B.Y1 + Gap;
    const double dx = Q.x - P.x, dy = Q.y - P.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {P.x - x0, x1 - P.x, P.y - y0, y1 - P.y};
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

struct TOutsidePlaced
{
    T2DPoint Anchor, Slot;
    TOutsideBox Box;
};

} // namespace

void TSPCAligner::AlignOutside()
{
    std::vector<TObjectViewRect *> items;
    for (TObjectViewRect *r : FViewDrawer.FlatRectList())
        if (r->DrawSPC && r->Obj && !r->Obj->ArtPos().isEmpty())
            items.push_back(r);
    if (items.empty())
        return;
    const TDraftState &st = DraftState();
    const double s = st.mstb, h = st.ParRazmer80.htxtrn, u = 1 / s;
    const double gap = 2 * u;
    // A number stands 2 mm above its shelf, twice the dimension text high
    // (with room for the font's ascent); its shelf is 2 mm longer than the
    // text.
    const double boxH = 2 * u + 2 * h * u * 1.25;
    const auto boxWidth = [&](const TObjectViewRect *R) {
        return TextWidthMstb(st.ParRazmer80.FontName, st.ParRazmer80.Italic, R->Obj->ArtPos(), 2 * h, 1) + 3 * u;
    };
    // The numbers stand in rows above everything drawn so far, the
    // dimensions included, each row above the one below: a leader reaches
    // its row between the numbers of the rows under it.
    const TBoundRect2P content = FViewDrawer.Gabarits();
    const double top = content.TopRight.yp + gap;
    std::stable_sort(items.begin(), items.end(), [](const TObjectViewRect *A, const TObjectViewRect *B) {
        return A->Center.x < B->Center.x - GeomAccuracy ||
               (std::fabs(A->Center.x - B->Center.x) < GeomAccuracy && A->Center.y > B->Center.y);
    });
    // Each slot right of its object, so that the shelf turns right, and
    // apart from the slot before.
    std::vector<double> xs(items.size());
    double lastX = -std::numeric_limits<double>::max();
    for (size_t i = 0; i < items.size(); ++i)
        lastX = xs[i] = std::max(items[i]->Center.x + gap, lastX + gap);
    // From the right: a number whose slot lies under the shelf of one on
    // its right stands a row higher, so the leaders of close objects climb
    // to the left and pass left of the shelves below them.
    std::vector<TOutsidePlaced> placed;
    placed.reserve(items.size());
    const int rowLimit = int(items.size()) + 4;
    for (size_t i = items.size(); i-- > 0;) {
        TObjectViewRect *r = items[i];
        const T2DPoint a = r->Center;
        const double x = xs[i], w = boxWidth(r);
        TOutsidePlaced p{a, {x, top}, {x, top, x + w, top + boxH}};
        for (int row = 0; row <= rowLimit; ++row) {
            const double y = top + row * (boxH + gap);
            p.Slot = T2DPoint{x, y};
            p.Box = TOutsideBox{x, y, x + w, y + boxH};
            bool clear = true;
            for (const TOutsidePlaced &q : placed) {
                if (OutsideBoxesMeet(p.Box, q.Box, gap / 2) || OutsideSegmentInBox(a, p.Slot, q.Box, gap / 4) ||
                    OutsideSegmentInBox(q.Anchor, q.Slot, p.Box, gap / 4) ||
                    OutsideSegmentsCross(a, p.Slot, q.Anchor, q.Slot)) {
                    clear = false;
                    break;
                }
            }
            if (clear)
                break;
        }
        placed.push_back(p);
        r->SPCPos = p.Slot;
    }
}

void TSPCAligner::AlignPositions()
{
    std::vector<TObjectViewRect *> left, right, top, bottom;
    FillItems(left, right, top, bottom);
    RecalcPosAutoArrange(sTop, top);
    RecalcPosAutoArrange(sBottom, bottom);
    RecalcPosAutoArrange(sLeft, left);
    RecalcPosAutoArrange(sRight, right);
}

// ---------------------------------------------------------------------------
// TObjViewDrawer

void TObjViewDrawer::AlignAndDrawSPC()
{
    if (!FParams->DrawPositions() || !FRectList.ModelRect)
        return;
    TSPCAligner(*this).AlignOutside();
    TOblBufer *rootBuf = FRectList.ModelRect->BlockBufer;
    for (TObjectViewRect *r : FRectList) {
        if (!r->DrawSPC || !r->Obj || r->Obj->ArtPos().isEmpty())
            continue;
        TOblBufer *buf = FParams->MakeObjectsBlocks && r->BlockBufer ? r->BlockBufer : rootBuf;
        if (!buf)
            continue;
        const QString &text = r->Obj->ArtPos();
        switch (FParams->PositionsType) {
        case 0: TSPCDrawer::DrawAssembly(*buf, PosPnt(r->Center), PosPnt(r->SPCPos), text); break;
        case 1: TSPCDrawer::DrawAssemblyCircle(*buf, PosPnt(r->Center), text); break;
        case 2: TSPCDrawer::DrawAssemblyShelfCircle(*buf, PosPnt(r->Center), PosPnt(r->SPCPos), text); break;
        default: break;
        }
    }
}

} // namespace drawings
