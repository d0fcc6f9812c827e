/*
 * Hands copies of the selected elements to a host callback, places a fragment the host gives back,
 * and cuts a piece out of a line, arc or circle. Copies leave with the picked base point at the
 * origin, which is what lets the paste preview scale and turn them about that point before moving
 * them to the cursor. The paste preview is rebuilt each time from an untouched stored fragment. In
 * the cut tool UpdatePreview chooses the element and its piece, and Click acts on that choice, so
 * a preview has to come before a click.
 */
#include "editing/ContourClipboardTools.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/GeomConsts.h"

#include <algorithm>
#include <cmath>

namespace {

// The tolerance holds for each axis separately, so points up to about 1.4 times GeomAccuracy apart
// on a diagonal still count as one.
bool SamePoint(const T2DPoint &A, const T2DPoint &B)
{
    return std::abs(A.x - B.x) < GeomAccuracy && std::abs(A.y - B.y) < GeomAccuracy;
}

// A list that refers to elements owned elsewhere.
struct TRefList : T2DElemList
{
    // Ownership is off before anything is added, so the list can go without freeing the contour's
    // elements.
    TRefList() { SetOwnsObjects(false); }
    ~TRefList() override { Clear(); }
};

// Where a circle crosses the elements of Lists, by angle from its angle-0
// point. A crossing at angle 0 counts like any other: the circle has no ends.
void CircleSplitPoints(const T2DCircle &C, std::initializer_list<const T2DElemList *> Lists, T2DPointList &Pts)
{
    std::vector<std::pair<double, T2DPoint>> found;
    // A corner shared by two lines is found once for each of them; keeping both would make a piece
    // of no length between equal points.
    auto add = [&](const T2DPoint &P) {
        for (const auto &f : found)
            if (SamePoint(f.second, P))
                return;
        found.emplace_back(Angle2D(C.Center, P), P);
    };
    for (const T2DElemList *l : Lists)
        for (const T2DElement *e : *l) {
            // The circle itself is normally in one of the lists, hence the test against C.
            if (!e || e == &C || !(e->IsLine() || e->IsArc() || e->IsCircle() || e->IsEllipse()))
                continue;
            T2DPoint p1, p2;
            int n = 0;
            // A pair the intersection refuses counts as not crossing, so one odd element does not
            // stop the search.
            try {
                n = C.Intersect(*e, p1, p2);
            } catch (const E2DError &) {
                n = 0;
            }
            if (n >= 1)
                add(p1);
            if (n == 2)
                add(p2);
        }
    // Neighbours in Pts must be neighbours on the circle, as the caller makes an arc from each
    // adjacent pair.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &f : found)
        Pts.Add(f.second);
}
} // namespace

// --- the editor's clipboard commands ---------------------------------------------------------

TBaseAction *TContourEditorAction::CopyToClipboard(const T2DCopyNotifyEvent &Callback, bool Cut)
{
    // When the command yields no copy tool the cast gives null, nothing is set up and the caller
    // gets null.
    auto *t = dynamic_cast<TCopySubAction *>(RunCommand(QStringLiteral("CopyToClipboard")));
    if (t) {
        t->OnCopy = Callback;
        t->CutMode = Cut;
    }
    return t;
}

TBaseAction *TContourEditorAction::PasteFromClipboard(const T2DElemList &Contour)
{
    // The fragment is set after the command has run, because Created empties FPasteContour.
    auto *t = dynamic_cast<TPasteSubAction *>(RunCommand(QStringLiteral("PasteFromClipboard")));
    if (t)
        t->SetPasteContour(Contour);
    return t;
}

// --- copy ------------------------------------------------------------------------------------

void TCopySubAction::Created()
{
    TClipBoardSubAction::Created();
    SetHint(TranslateText("Укажите базовую точку"));
}

void TCopySubAction::Click()
{
    TClipBoardSubAction::Click();
    T2DElemList copies;
    TContourEditorAction *ed = Editor();
    for (const T2DElement *e : *EditContour())
        if (e && ed->GetElemSelected(e))
            copies.AddCopy(*e);
    // With the base at (100, 50), a point at (130, 50) is handed over as (30, 0).
    const T2DPoint base = CurPoint2D();
    copies.Move(T2DPoint{-base.x, -base.y});
    if (OnCopy)
        OnCopy(copies);
    // Deleting comes last: the copies are made from the selection and must exist before it goes.
    if (CutMode)
        ed->DeleteSelection();
    Finish();
}

// --- paste -----------------------------------------------------------------------------------

void TPasteSubAction::Created()
{
    TClipBoardSubAction::Created();
    FPasteContour.Clear();
    FDrawContour.Clear();
    const TDynChangeEvent changed(this, &TPasteSubAction::ValueChanged);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), changed);
    FScale = TToolPanel::Float(this, QStringLiteral("M"), changed);
    TToolPanel::SetValue(FScale, 1);
    SetHint(TranslateText("Укажите местоположение фрагмента"));
    Editor()->ClearSelection();
}

void TPasteSubAction::DoneAction()
{
    TClipBoardSubAction::DoneAction();
    FPasteContour.Clear();
    FDrawContour.Clear();
}

void TPasteSubAction::SetPasteContour(const T2DElemList &Contour)
{
    FPasteContour.Clear();
    FPasteContour.AddList(Contour, true);
    UpdatePreview();
}

// Starting again from FPasteContour keeps angle and scale from adding up over successive moves.
void TPasteSubAction::UpdatePreview()
{
    FDrawContour.Clear();
    FDrawContour.AddList(FPasteContour, true);
    const double m = FScale ? TToolPanel::Value(FScale) : 1;
    T2DTransform t;
    // The call made last acts on the points first: scale, then turn about the origin, then shift.
    // With scale 2, angle 180 and the cursor at (10, 0), the point (1, 0) goes to (2, 0), (-2, 0)
    // and finally (8, 0).
    t.Translate(CurPoint2D());
    t.Rotate(TToolPanel::Value(FAngle) * DegToRad);
    t.Scale(m);
    FDrawContour.Transform(t.Matrix());
    RepaintView();
}

// Negative scales fall under the same test and also go back to 1.
void TPasteSubAction::ValueChanged(IDynControl *)
{
    // A scale of 0 would paste everything onto one point.
    if (FScale && FScale->Value() < 1e-10)
        FScale->SetValue(1);
    DoMove();
}

void TPasteSubAction::Click()
{
    // FPasteContour stays filled and Finish is not called here, so a further click can place the
    // fragment again.
    TClipBoardSubAction::Click();
    if (FDrawContour.Count() > 0)
        AddElem(&FDrawContour, true, false);
    RepaintView();
}

void TPasteSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TClipBoardSubAction::AfterDrawModel(Renderer);
    DrawDynamicElem(&FDrawContour);
}

// --- element cut -----------------------------------------------------------------------------

void TCutElemSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    SetCursor(acPicker);
    SetHint(TranslateText("Укажите элемент для удаления"));
}

void TCutElemSubAction::DoneAction()
{
    FCutPart.reset();
    TContourSubAction::DoneAction();
}

void TCutElemSubAction::UpdatePreview()
{
    // Cleared before any early return, so a click cannot remove a piece of the element previewed
    // before.
    FCutPart.reset();
    FSrcElem = GetElemUnderCursor();
    T2DElement *e = FSrcElem;
    // An ellipse has no piece rule; construction lines are never cut.
    if (!e || !(e->IsLine() || e->IsArc() || e->IsCircle()) || Editor()->AuxContour()->IndexOf(e) >= 0) {
        RepaintView();
        return;
    }
    T2DPointList pts;
    if (e->IsCircle()) {
        const T2DCircle &c = e->AsCircle();
        CircleSplitPoints(c, {EditContour(), Editor()->AuxContour()}, pts);
        // Two crossings are needed to bound a piece; with none or one, the whole circle is the
        // piece.
        if (pts.Count() <= 1) {
            FCutPart = e->MakeCopy();
            RepaintView();
            return;
        }
        // The first point is repeated at the end to close the round: crossings at 0, 90 and 180
        // degrees give the pieces 0-90, 90-180 and 180-0.
        const T2DPoint first = pts[0];
        pts.Add(first);
    } else {
        // Construction lines split an element here although they are not cut themselves.
        TRefList others;
        others.AddList(*EditContour(), false);
        others.AddList(*Editor()->AuxContour(), false);
        CollectSplitPoints(*e, others, pts);
        T2DPoint a, b;
        GetElemEndPoint(*e, true, a);
        GetElemEndPoint(*e, false, b);
        pts.Insert(0, a);
        pts.Add(b);
    }
    const T2DPoint cur = CurPoint2D();
    double best = GeomInfinity;
    for (int i = 0; i + 1 < pts.Count(); ++i) {
        const T2DPoint &a = pts[i], &b = pts[i + 1];
        // A crossing at an end of the element would give an empty piece.
        if (SamePoint(a, b))
            continue;
        std::unique_ptr<T2DElement> piece;
        if (e->IsCircle())
            piece = std::make_unique<T2DArc>(a, b, e->AsCircle().Center, true);
        else {
            piece = e->MakeCopy();
            T2DPoint &p1 = e->IsLine() ? piece->AsLine().Pos1 : piece->AsArc().Pos1;
            T2DPoint &p2 = e->IsLine() ? piece->AsLine().Pos2 : piece->AsArc().Pos2;
            p1 = a;
            p2 = b;
        }
        // Of pieces equally near the cursor the first one stays.
        if (const double d = piece->DistanceToPoint(cur); d < best) {
            best = d;
            FCutPart = std::move(piece);
        }
    }
    RepaintView();
}

void TCutElemSubAction::Click()
{
    TContourSubAction::Click();
    T2DElement *e = FSrcElem;
    if (!e || !FCutPart || EditContour()->IndexOf(e) < 0)
        return;
    const T2DElement &c = *FCutPart;
    std::unique_ptr<T2DElement> rest;
    // A piece as long as its element is the whole element, so nothing remains to be put back.
    if (std::abs(c.ObjLength() - e->ObjLength()) < GeomAccuracy)
        DeleteElem(e);
    else if (e->IsCircle()) {
        // The rest of a circle has the piece's own ends and runs the other way round: cutting 0-90
        // leaves the 270 degrees beyond.
        rest = c.MakeCopy();
        rest->AsArc().InvertDir();
        DeleteElem(e);
    } else {
        T2DPoint es, ee, cs, ce;
        GetElemEndPoint(*e, true, es);
        GetElemEndPoint(*e, false, ee);
        GetElemEndPoint(c, true, cs);
        GetElemEndPoint(c, false, ce);
        if (!SamePoint(ce, ee)) {
            // Copied before the element below is shortened or deleted.
            rest = e->MakeCopy();
            (rest->IsLine() ? rest->AsLine().Pos1 : rest->AsArc().Pos1) = ce;
        }
        if (SamePoint(cs, es))
            DeleteElem(e);
        else {
            (e->IsLine() ? e->AsLine().Pos2 : e->AsArc().Pos2) = cs;
            // The element is changed in place, with no AddElem or DeleteElem call, so the callback
            // is raised here.
            if (Editor()->OnElemChanged)
                Editor()->OnElemChanged(e);
        }
    }
    // The element may be freed by now; neither this tool nor the editor may keep pointing at it.
    FSrcElem = nullptr;
    Editor()->ClearCurElem();
    if (rest)
        AddElem(rest.release(), false, true);
    ContourChanged();
    // The reference c looks into FCutPart, so it is released only after its last use. The new
    // preview then offers the next piece without a mouse move.
    FCutPart.reset();
    UpdatePreview();
}

void TCutElemSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    if (FCutPart)
        DrawHighlightedElem(FCutPart.get());
}
