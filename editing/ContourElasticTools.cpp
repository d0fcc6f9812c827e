/*
 * Stretches part of a contour by a window, a base point and a new position, with a preview before
 * anything is written. Click walks through the states, SelectByWindow sorts what the window
 * catches, MoveElems rebuilds the preview for each displacement, and ApplyMove writes it when
 * FinishMove runs. The plain move previews in the edit list, the two thread tools in FNewContour.
 * The threads remove the caught originals and put back only what MoveElems built, so selection,
 * preview and commit must run in that order.
 */
#include "editing/ContourElasticTools.h"

#include "core/Localization.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/GeomConsts.h"

#include <cmath>
#include <unordered_set>

namespace {
constexpr double Tol = GeomAccuracy;
// The turning sense of the angular thread flips only when the sweep passes
// through the start direction: from below a quarter turn to above 7/4 of one.
constexpr double FlipAbove = 5.4977871437821381672, FlipBelow = 0.78539816339744830963;

bool StrictlyInside(const T2DPoint &P, const T2DPoint &Min, const T2DPoint &Max)
{
    return P.x > Min.x && P.x < Max.x && P.y > Min.y && P.y < Max.y;
}

bool Cuttable(const T2DElement &E)
{
    return E.IsLine() || E.IsArc() || E.IsCircle();
}

// The elements of List whose boxes meet the box Min-Max (touching counts).
template <class F>
void ForEachMeeting(const T2DElemList &List, const T2DPoint &Min, const T2DPoint &Max, F &&Fn)
{
    // Only boxes are compared, so an element can be reported although its curve misses the window:
    // the line (0, 0)-(10, 10) is reported for the window (7, 1)-(9, 3). The callback has to sort
    // such cases out.
    for (T2DElement *e : List) {
        if (!e)
            continue;
        T2DPoint mn, mx;
        e->Gabarits(mn, mx);
        if (mn.x <= Max.x && mx.x >= Min.x && mn.y <= Max.y && mx.y >= Min.y)
            Fn(e, mn, mx);
    }
}

// The pointer must lead to the T2DPoint displacement, which the compiler cannot check. The cross
// product is zero for equal or opposite directions: (1, 0) against (5, 0) gives 0, against (5, 2)
// gives 2. A zero displacement makes every line count as parallel.
bool ParallelLine(const T2DElement &E, const void *Delta)
{
    if (!E.IsLine())
        return false;
    const T2DPoint d = E.AsLine().NormDir(), &v = *static_cast<const T2DPoint *>(Delta);
    return std::abs(d.x * v.y - d.y * v.x) < Tol;
}

// The counterpart for the angular thread, with the base point behind the pointer. An arc about
// that point can follow the rotation along its own circle, so it needs no cut.
bool ConcentricArc(const T2DElement &E, const void *Centre)
{
    if (!E.IsArc())
        return false;
    const T2DPoint &c = E.AsArc().Center, &p = *static_cast<const T2DPoint *>(Centre);
    return std::abs(c.x - p.x) < Tol && std::abs(c.y - p.y) < Tol;
}

// A list that refers to elements owned elsewhere.
struct TRefList : T2DElemList
{
    TRefList() { SetOwnsObjects(false); }
    ~TRefList() override { Clear(); }
};
} // namespace

// --- elastic move ----------------------------------------------------------------------------

void TElasticMoveSubAction::Created()
{
    TObjListEditSubAction::Created();
    FSourceElems.Clear();
    FSourceElems.SetOwnsObjects(true);
    Editor()->ClearSelection();
    const TDynChangeEvent changed(this, &TElasticMoveSubAction::DeltaChanged);
    FDx = TToolPanel::Float(this, QStringLiteral("Dx"), changed);
    FDy = TToolPanel::Float(this, QStringLiteral("Dy"), changed);
    SetState(easRectStart);
}

void TElasticMoveSubAction::DoneAction()
{
    TObjListEditSubAction::DoneAction();
    FSourceElems.Clear();
}

void TElasticMoveSubAction::SetState(TElasticActionState AState)
{
    FState = AState;
    // Relies on the order of TElasticActionState: the states after easRectEnd belong to the
    // displacement, so a new state has to be inserted on the right side of it.
    Ortho2DActive = AState > easRectEnd;
    TToolPanel::Show(FDx, AState > easRectEnd);
    TToolPanel::Show(FDy, AState > easRectEnd);
    switch (AState) {
    case easRectStart: SetHint(TranslateText("Укажите начало диагонали окна")); break;
    case easRectEnd: SetHint(TranslateText("Укажите конец диагонали окна")); break;
    case easPointFrom: SetHint(TranslateText("Укажите базовую точку")); break;
    case easPointFromDir: SetHint(TranslateText("Укажите исходное направление")); break;
    case easPointTo: SetHint(TranslateText("Укажите новое положение точки")); break;
    }
}

void TElasticMoveSubAction::FinishMove()
{
    // Commits the preview left by the last MoveElems. ApplyMove does not read the fields, so they
    // can be cleared before it.
    EndOrtho();
    SetState(easRectStart);
    TToolPanel::SetValue(FDx, 0);
    TToolPanel::SetValue(FDy, 0);
    ApplyMove();
}

void TElasticMoveSubAction::DeltaChanged(IDynControl *)
{
    MoveElems(T2DPoint{TToolPanel::Value(FDx), TToolPanel::Value(FDy)});
    // Two typed values replace the remaining clicks: in the plain move, Dx fixed at 10 and Dy at 0
    // commit a move by (10, 0) at once, even without a base point.
    if (FState >= easPointFrom && TToolPanel::Fixed(FDx) && TToolPanel::Fixed(FDy)) {
        FinishMove();
        RepaintView();
    }
}

void TElasticMoveSubAction::Click()
{
    TObjListEditSubAction::Click();
    switch (FState) {
    case easRectStart:
        FRectStart = CurPoint2D();
        SetState(easRectEnd);
        // Values fixed during the previous move would otherwise override the cursor in MouseMove.
        TToolPanel::Unfix(FDx);
        TToolPanel::Unfix(FDy);
        if (FDx)
            FDx->SetAutoFocus(true);
        break;
    case easRectEnd:
        FRectEnd = CurPoint2D();
        SelectByWindow(FRectStart, FRectEnd);
        SetState(easPointFrom);
        break;
    case easPointFrom:
        FPointFrom = CurPoint2D();
        SetState(FNeedFromDir ? easPointFromDir : easPointTo);
        BeginOrtho(FPointFrom);
        break;
    case easPointFromDir:
        // Kept relative to the base point, like the displacement from MouseMove, so the angular
        // thread can compare both as directions.
        FPointFromDir = CurPoint2D() - FPointFrom;
        SetState(easPointTo);
        break;
    case easPointTo: FinishMove(); break;
    }
    RepaintView();
}

void TElasticMoveSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TObjListEditSubAction::MouseMove(Shift, X, Y);
    if (FState == easPointTo) {
        T2DPoint d = CurPoint2D() - FPointFrom;
        // The pointers lead into d, so a fixed field overwrites that coordinate and a free one
        // shows it. With Dx fixed at 10 and the cursor at (7, 3) from the base point, d becomes
        // (10, 3) and Dy shows 3.
        for (auto [f, v] : {std::pair{FDx, &d.x}, std::pair{FDy, &d.y}}) {
            if (TToolPanel::Fixed(f))
                *v = TToolPanel::Value(f);
            else
                TToolPanel::SetValue(f, *v);
        }
        MoveElems(d);
    }
    RepaintView();
}

void TElasticMoveSubAction::WindowBox(T2DPoint &Min, T2DPoint &Max) const
{
    Min = Min2D(FRectStart, FRectEnd);
    Max = Max2D(FRectStart, FRectEnd);
}

void TElasticMoveSubAction::SelectByWindow(const T2DPoint &ARectStart, const T2DPoint &ARectEnd)
{
    ClearEditList();
    FSourceElems.Clear();
    FRectStart = ARectStart;
    FRectEnd = ARectEnd;
    T2DPoint Min, Max;
    WindowBox(Min, Max);
    ForEachMeeting(*EditContour(), Min, Max, [&](T2DElement *e, const T2DPoint &mn, const T2DPoint &mx) {
        TEditedPoint kind = epNone;
        // An element whose whole box is inside moves as one, whatever its kind. Others are caught
        // only by an end of a line or arc, so a line that merely passes through stays untouched.
        if (mn.x > Min.x && mx.x < Max.x && mn.y > Min.y && mx.y < Max.y)
            kind = epMove;
        else if (e->IsLine() || e->IsArc()) {
            // For the window (0, 0)-(10, 10), the line (5, 5)-(20, 5) has only its first end
            // inside and becomes epLine1; a displacement of (2, 0) then makes it (7, 5)-(20, 5).
            T2DPoint p1, p2;
            GetElemEndPoint(*e, true, p1);
            GetElemEndPoint(*e, false, p2);
            const bool in1 = StrictlyInside(p1, Min, Max), in2 = StrictlyInside(p2, Min, Max);
            // An arc whose ends are inside but whose bulge is not moves
            // whole: moving one end would open the contour at the other.
            if (in1 && in2)
                kind = epMove;
            else if (in1)
                kind = e->IsLine() ? epLine1 : epArc1;
            else if (in2)
                kind = e->IsLine() ? epLine2 : epArc2;
        }
        if (kind == epNone)
            return;
        AddEditedObject(e)->PointType = kind;
        FSourceElems.AddCopy(*e);
    });
}

void TElasticMoveSubAction::MoveElems(const T2DPoint &Delta)
{
    for (const auto &o : FEditList) {
        // Delta is the whole displacement since the base point, not a step since the last mouse
        // move, so each pass starts from the original shape; otherwise the moves would add up.
        o->Revert();
        T2DElement &n = *o->NewObj;
        switch (o->PointType) {
        case epMove: n.Move(Delta); break;
        case epLine1: n.AsLine().Pos1 = n.AsLine().Pos1 + Delta; break;
        case epLine2: n.AsLine().Pos2 = n.AsLine().Pos2 + Delta; break;
        case epArc1:
        case epArc2: {
            T2DArc &a = n.AsArc();
            // The moved end takes all of Delta, the other end none, and the point between them
            // half: with Delta (4, 0) it shifts by (2, 0).
            const T2DPoint mid = a.ArcCenter() + Delta * 0.5;
            const bool first = o->PointType == epArc1;
            a.From3Points(first ? a.Pos1 + Delta : a.Pos1, mid, first ? a.Pos2 : a.Pos2 + Delta);
            break;
        }
        default: break;
        }
    }
    RepaintView();
}

void TElasticMoveSubAction::ApplyMove()
{
    ApplyEdits(false, true);
    ClearEditList();
    FSourceElems.Clear();
}

void TElasticMoveSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TObjListEditSubAction::AfterDrawModel(Renderer);
    for (const T2DElement *e : FSourceElems)
        DrawSelectedElem(e);
    const T2DPoint c = CurPoint2D();
    if (!IsMouseBtnDown() && FState == easRectEnd) {
        const T2DPoint q[] = {FRectStart, T2DPoint{c.x, FRectStart.y}, c, T2DPoint{FRectStart.x, c.y}};
        for (int i = 0; i < 4; ++i) {
            const T2DLine side(q[i], q[(i + 1) % 4]);
            DrawSelectorElem(&side, true);
        }
    }
    if (FState == easPointFromDir || FState == easPointTo) {
        DrawCrossMark(FPointFrom);
        DrawArrow(FPointFrom, c);
    }
}

// --- elastic thread --------------------------------------------------------------------------

void TElasticThreadSubAction::Created()
{
    TElasticMoveSubAction::Created();
    FWindowElems.Clear();
    FWindowElems.SetOwnsObjects(false);
    for (T2DElemList *l : {&FStaticPart, &FDynamicPart, &FNewContour}) {
        l->Clear();
        l->SetOwnsObjects(true);
    }
}

void TElasticThreadSubAction::DoneAction()
{
    TElasticMoveSubAction::DoneAction();
    for (T2DElemList *l : {&FWindowElems, &FStaticPart, &FDynamicPart, &FNewContour})
        l->Clear();
}

bool TElasticThreadSubAction::OnBorder(const T2DPoint &P) const
{
    T2DPoint Min, Max;
    WindowBox(Min, Max);
    // Both parts of the test are needed: for the window (0, 0)-(10, 10), the point (10, 15) lies
    // on the extension of a side and is refused by inY, while (10, 4) is accepted.
    const bool inY = P.y > Min.y - Tol && P.y < Max.y + Tol, inX = P.x > Min.x - Tol && P.x < Max.x + Tol;
    return ((std::abs(P.x - Min.x) < Tol || std::abs(P.x - Max.x) < Tol) && inY) ||
           ((std::abs(P.y - Min.y) < Tol || std::abs(P.y - Max.y) < Tol) && inX);
}

bool TElasticThreadSubAction::InWidenedWindow(const T2DPoint &P) const
{
    T2DPoint Min, Max;
    WindowBox(Min, Max);
    return StrictlyInside(P, Min - Tol, Max + Tol);
}

void TElasticThreadSubAction::SelectByWindow(const T2DPoint &ARectStart, const T2DPoint &ARectEnd)
{
    for (T2DElemList *l : {&FWindowElems, &FDynamicPart, &FStaticPart, &FNewContour})
        l->Clear();
    FRectStart = ARectStart;
    FRectEnd = ARectEnd;
    T2DPoint Min, Max;
    WindowBox(Min, Max);
    // A window without area cannot separate inside from outside, so the lists stay empty and no
    // element is caught.
    if (Max.x - Min.x < Tol || Max.y - Min.y < Tol)
        return;
    // Kinds the cut cannot take (sub-lists, ellipses) stay as they are.
    ForEachMeeting(*EditContour(), Min, Max, [this](T2DElement *e, const T2DPoint &, const T2DPoint &) {
        if (Cuttable(*e))
            FWindowElems.Add(e);
    });
    T2DElemList sides, pieces;
    sides.AddRectangle(Min, Max);
    SplitElementsAtIntersections(FWindowElems, sides, pieces);
    // The loop hands each piece to FDynamicPart or FStaticPart, which own it from then on; if this
    // list still owned it, the Clear below would delete it under them.
    pieces.SetOwnsObjects(false);
    for (T2DElement *p : pieces) {
        T2DPoint m;
        // After the cut a piece lies on one side of the border, so its middle decides, whereas an
        // end may sit on the border itself. The line (5, 5)-(20, 5) cut at (10, 5) has the middles
        // (7.5, 5), inside, and (15, 5), outside.
        OffsetMidPoint(*p, m, 0);
        const bool inside = m.x >= Min.x && m.x <= Max.x && m.y >= Min.y && m.y <= Max.y;
        (inside ? FDynamicPart : FStaticPart).Add(p);
    }
    pieces.Clear();
}

void TElasticThreadSubAction::CollectBorderPoints(TSkipRule Skip, const void *Ctx,
                                                  std::vector<TBorderPoint> &Points) const
{
    auto ends = [&](const T2DElemList &List, auto &&Fn) {
        for (const T2DElement *p : List) {
            if (p->IsCircle() || Skip(*p, Ctx))
                continue;
            for (bool first : {true, false}) {
                T2DPoint q;
                GetElemEndPoint(*p, first, q);
                if (OnBorder(q))
                    Fn(q, p);
            }
        }
    };
    std::vector<T2DPoint> staying;
    ends(FStaticPart, [&](const T2DPoint &q, const T2DElement *) { staying.push_back(q); });
    auto near = [](const std::vector<T2DPoint> &L, const T2DPoint &q) {
        for (const T2DPoint &s : L)
            if (std::abs(s.x - q.x) < Tol && std::abs(s.y - q.y) < Tol)
                return true;
        return false;
    };
    std::vector<T2DPoint> taken;
    ends(FDynamicPart, [&](const T2DPoint &q, const T2DElement *p) {
        // Where two moving pieces meet, one connecting piece is enough, and the first gives it
        // data and colour. The stored pointer leads into FDynamicPart and holds only until that
        // list changes.
        if (near(staying, q) && !near(taken, q)) {
            taken.push_back(q);
            Points.push_back({q, p});
        }
    });
}

void TElasticThreadSubAction::AddStretched(TSkipRule Stretched, const void *Ctx, const T2DMatrix &M)
{
    // Works on the uncut elements, because a stretched one is replaced as a whole. MoveElems
    // leaves out its pieces by the same rule; with different rules an element would appear twice
    // or vanish.
    for (const T2DElement *e : FWindowElems) {
        if (!Stretched(*e, Ctx))
            continue;
        auto c = e->MakeCopy();
        T2DPoint &p1 = c->IsLine() ? c->AsLine().Pos1 : c->AsArc().Pos1;
        T2DPoint &p2 = c->IsLine() ? c->AsLine().Pos2 : c->AsArc().Pos2;
        for (T2DPoint *q : {&p1, &p2})
            if (InWidenedWindow(*q))
                *q = *q * M;
        // A stretch can use up the element: the line (5, 0)-(12, 0) with its first end moved by
        // (7, 0) has no length left and is dropped.
        if (c->ObjLength() > Tol)
            FNewContour.Add(std::move(c));
    }
}

void TElasticThreadSubAction::MoveElems(const T2DPoint &Delta)
{
    FNewContour.Clear();
    const void *ctx = &Delta;
    std::vector<TBorderPoint> border;
    CollectBorderPoints(ParallelLine, ctx, border);
    for (const T2DElement *p : FDynamicPart)
        if (!ParallelLine(*p, ctx))
            FNewContour.AddCopy(*p);
    // Moves everything collected so far, which is the inside only. The outside pieces are added
    // afterwards so that they stay in place.
    FNewContour.Move(Delta);
    for (const T2DElement *p : FStaticPart)
        if (!ParallelLine(*p, ctx))
            FNewContour.AddCopy(*p);
    AddStretched(ParallelLine, ctx, Make2DTranslation(Delta.x, Delta.y));
    // A thread shorter than the tolerance would be a point, not a piece.
    if (Delta.Length() > Tol)
        for (const TBorderPoint &b : border) {
            // With the window (0, 0)-(10, 10), the line (5, 5)-(20, 5) and Delta (0, 3), the
            // inside becomes (5, 8)-(10, 8), the outside stays (10, 5)-(20, 5), and this line
            // joins them from (10, 5) to (10, 8).
            auto *l = new T2DLine(b.P, b.P + Delta);
            l->Data = b.Piece->Data;
            l->SetColor(b.Piece->Color());
            FNewContour.Add(l);
        }
    RepaintView();
}

void TElasticThreadSubAction::ApplyMove()
{
    MergeOverlappingElements(FNewContour);
    // The current element and the selection may refer to elements destroyed below, so both are
    // dropped first.
    Editor()->ClearCurElem();
    Editor()->ClearSelection();
    // One pass over the contour: deleting the caught elements one by one
    // would search and shift the list once per element.
    std::unordered_set<const T2DElement *> gone(FWindowElems.begin(), FWindowElems.end());
    TEditedContour &c = *EditContour();
    if (!gone.empty()) {
        std::vector<std::unique_ptr<T2DElement>> all(size_t(c.Count()));
        // Taken from the end so that the indexes still to come stay valid. The survivors go back
        // in their old order, and the caught elements left in all are destroyed with it.
        for (int i = c.Count() - 1; i >= 0; --i)
            all[size_t(i)].reset(c.Extract(i));
        for (auto &e : all)
            if (!gone.count(e.get()))
                c.Add(std::move(e));
    }
    FWindowElems.Clear();
    FStaticPart.Clear();
    FDynamicPart.Clear();
    AddElem(&FNewContour, true, false);
    FNewContour.Clear();
}

void TElasticThreadSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TElasticMoveSubAction::AfterDrawModel(Renderer);
    for (const T2DElement *e : FWindowElems)
        DrawSelectedElem(e);
    for (const T2DElement *e : FNewContour)
        DrawDynamicElem(e);
}

// --- angular elastic thread ------------------------------------------------------------------

void TAngleElasticThreadSubAction::Created()
{
    TElasticThreadSubAction::Created();
    FNeedFromDir = true;
}

void TAngleElasticThreadSubAction::DoneAction()
{
    TElasticThreadSubAction::DoneAction();
    FOldArc.reset();
}

void TAngleElasticThreadSubAction::SelectByWindow(const T2DPoint &ARectStart, const T2DPoint &ARectEnd)
{
    // A new window forgets the turning sense, so its first preview takes the shorter way round.
    FOldArc.reset();
    TElasticThreadSubAction::SelectByWindow(ARectStart, ARectEnd);
}

void TAngleElasticThreadSubAction::MoveElems(const T2DPoint &Delta)
{
    FNewContour.Clear();
    const void *ctx = &FPointFrom;
    std::vector<TBorderPoint> border;
    CollectBorderPoints(ConcentricArc, ctx, border);
    // Delta serves as a direction here: only its angle counts, not its length.
    const double a0 = Angle2D(Zero2DPoint, FPointFromDir), a1 = Angle2D(Zero2DPoint, Delta);
    T2DTransform r;
    r.Rotate(FPointFrom, a1 - a0);
    const T2DMatrix R = r.Matrix();
    for (const T2DElement *p : FDynamicPart)
        if (!ConcentricArc(*p, ctx))
            FNewContour.AddCopy(*p);
    FNewContour.Transform(R);
    for (const T2DElement *p : FStaticPart)
        if (!ConcentricArc(*p, ctx))
            FNewContour.AddCopy(*p);

    // A unit arc about the base point measures the sweep between the two directions, and the
    // connecting arcs copy its turning sense.
    auto ref = std::make_unique<T2DArc>(PolarPoint2D(FPointFrom, 1, a0), PolarPoint2D(FPointFrom, 1, a1), FPointFrom,
                                        false);
    // Keeping the last sense lets the sweep grow past half a turn. After a sweep of 0.1, a cursor
    // 0.1 beyond the start direction measures about 6.18 in the old sense; that is above 5.50
    // while the last was below 0.79, so the sense flips and the sweep is 0.1 again.
    if (FOldArc) {
        ref->ArcDir = FOldArc->ArcDir;
        if (ref->ArcAngle() > FlipAbove && FOldArc->ArcAngle() < FlipBelow)
            ref->InvertDir();
    } else if (ref->ArcAngle() > M_PI)
        ref->InvertDir();

    AddStretched(ConcentricArc, ctx, R);
    for (const TBorderPoint &b : border) {
        auto arc = std::make_unique<T2DArc>(b.P, b.P * R, FPointFrom, ref->ArcDir);
        if (!(arc->ObjLength() > Tol))
            continue;
        arc->Data = b.Piece->Data;
        arc->SetColor(b.Piece->Color());
        FNewContour.Add(std::move(arc));
    }
    // Comes last, because the connecting arcs above read ref and the move leaves it empty.
    FOldArc = std::move(ref);
    RepaintView();
}
