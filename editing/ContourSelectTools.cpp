/*
 * Lets the user pick contours by toggling copies of elements in and out of a list. A mode change
 * cuts the edited contour at its crossings into candidate pieces and indexes their ends. Mouse
 * moves then gather the focused pieces, either the nearest one or a whole chain walked around the
 * cursor point, and a click merges them into the picks. The index refers to candidates by
 * position, so the candidate list must not change without a rebuild of the index.
 */
#include "editing/ContourSelectTools.h"

#include "core/Localization.h"
#include "geometry/ContourCompare2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/SpatialIndex2d.h"
#include "platform/NativeXml.h"

#include <unordered_map>

namespace {
// Two piece ends closer than this count as joined when loose pieces are dropped.
constexpr double LinkTolerance = 0.001;

bool Chainable(const T2DElement *E)
{
    return E && (E->IsLine() || E->IsArc());
}

T2DPoint EndOf(const T2DElement &E, bool First)
{
    T2DPoint p;
    GetElemEndPoint(E, First, p);
    return p;
}

// A list that refers to elements owned elsewhere.
struct TRefList : T2DElemList
{
    // Ownership is switched off before anything is added, so clearing the list drops pointers and
    // leaves the candidates alive.
    TRefList() { SetOwnsObjects(false); }
    ~TRefList() override { Clear(); }
};

// Whether List holds an element equal to E.
bool HoldsEqual(const T2DElemList &List, const T2DElement &E)
{
    for (const T2DElement *x : List)
        if (x && TContourComparator::CompareElems(*x, E))
            return true;
    return false;
}
} // namespace

TSelectContourSubAction::~TSelectContourSubAction() = default;

void TSelectContourSubAction::Created()
{
    TContourSubAction::Created();
    FSrc.Clear();
    FCropContour.Clear();
    FFocusedContour.Clear();
    FSelectOneContour = true;
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent change(this, &TSelectContourSubAction::SelectModeChanged);
    FSelectPoint = TToolPanel::Button(this, TranslateText("Точкой внутри контура"), 1, img.SelContourPoint, change);
    FSelectElem = TToolPanel::Button(this, TranslateText("Указанием элементов"), 5, img.SelContourElems, change);
    TToolPanel::SetChecked(FSelectPoint, true);
    // Has to follow the creation of the buttons: the handler compares the sender with FSelectElem
    // and then fills the candidates.
    SelectModeChanged(FSelectPoint);
}

void TSelectContourSubAction::DoneAction()
{
    // The index was built from the candidates, so it goes before them.
    FEnds.reset();
    FFocusedContour.Clear();
    FCropContour.Clear();
    FSrc.Clear();
    TContourSubAction::DoneAction();
}

void TSelectContourSubAction::SaveData(TXmlNode *Node)
{
    TContourSubAction::SaveData(Node);
    Node->WriteBool("SelectByElem", FElemMode);
}

void TSelectContourSubAction::LoadData(TXmlNode *Node)
{
    TContourSubAction::LoadData(Node);
    const bool byElem = Node->ReadBool("SelectByElem", false);
    // Uses the handler of the buttons, so loading also drops the picks and rebuilds the
    // candidates. Without a panel both buttons are null and the point mode results, whatever was
    // stored.
    SelectModeChanged(byElem ? FSelectElem : FSelectPoint);
}

void TSelectContourSubAction::SelectModeChanged(IDynControl *Sender)
{
    // Without a panel the point mode is the only one a user can have.
    FElemMode = Sender && Sender == FSelectElem;
    TToolPanel::CheckOnly({FSelectPoint, FSelectElem}, FElemMode ? FSelectElem : FSelectPoint);
    FSrc.Clear();
    FSrcSelected = false;
    FFocusedContour.Clear();
    // A walk round a contour needs pieces joined at both ends; picking single elements has to
    // offer the loose ones too.
    PrepareCropContour(!FElemMode);
    SetPickCursor();
    UpdateHint();
    // Brings the focus up to date with the new candidates without waiting for the user to move the
    // mouse.
    DoMove();
}

void TSelectContourSubAction::SetPickCursor()
{
    SetCursor(FElemMode ? acPicker : acPointer);
}

void TSelectContourSubAction::PrepareCropContour(bool OnlyLinked)
{
    FEnds.reset();
    FCropContour.Clear();
    // The contour is cut against itself. With no edited contour the list stays empty and an empty
    // index is still built below.
    if (EditContour())
        SplitElementsAtIntersections(*EditContour(), *EditContour(), FCropContour);
    if (OnlyLinked) {
        // One pass from the last piece to the first: a piece stays when both
        // its ends meet an end of another piece still in the list.
        const int n = FCropContour.Count();
        std::vector<T2DElement *> items(FCropContour.begin(), FCropContour.end());
        const Elements2dDetail::TElemEnds ends(items);
        // Pieces are only marked during the pass, so that positions in items, in ends and in the
        // list keep matching.
        std::vector<uint8_t> gone(size_t(n), 0);
        auto linked = [&](int I, const T2DPoint &P) {
            bool hit = false;
            ends.ForEachNear(P, [&](size_t K, bool AtEnd) {
                if (hit || int(K) == I || gone[K])
                    return;
                // The index gives ends near P; this test decides. AtEnd tells which end of piece K
                // was met, and EndOf expects the opposite flag.
                hit = Distance2D(EndOf(*items[K], !AtEnd), P) < LinkTolerance;
            });
            return hit;
        };
        // A removal counts for the pieces looked at later. In an open chain 0-1-2 piece 2 has a
        // free end and goes, then 1 has lost its neighbour and goes, then 0.
        for (int i = n - 1; i >= 0; --i) {
            const T2DElement *e = items[size_t(i)];
            // A circle is closed by itself and has no ends to join.
            if (e->IsCircle())
                continue;
            if (!Chainable(e) || !linked(i, EndOf(*e, true)) || !linked(i, EndOf(*e, false)))
                gone[size_t(i)] = 1;
        }
        // Deleting from the back keeps the lower positions in step with their marks.
        for (int i = n - 1; i >= 0; --i)
            if (gone[size_t(i)])
                FCropContour.Delete(i);
    }
    // Gathered anew because deletions shift the positions, and the walk uses the numbers from
    // FEnds to address FCropContour.
    std::vector<T2DElement *> items(FCropContour.begin(), FCropContour.end());
    FEnds = std::make_unique<Elements2dDetail::TElemEnds>(items);
}

void TSelectContourSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    // Nothing in this class sets FSrcSelected; a descendant can use it to freeze the focus and the
    // picks.
    if (FSrcSelected)
        return;
    FFocusedContour.Clear();
    if (FElemMode)
        FocusElemAtCursor();
    else
        FocusContourAtPoint(CurPoint2D());
    RepaintView();
}

void TSelectContourSubAction::FocusElemAtCursor()
{
    FFocusedContour.Clear();
    // The reach is a number of pixels turned into model units, so it looks the same at every zoom.
    double d = Editor()->PixelsToModel(EdgeSearchDistance());
    T2DElement *best = nullptr;
    if (FCropContour.FindNearestObject(CurPoint2D(), d, best) && best)
        FFocusedContour.AddCopy(*best);
}

void TSelectContourSubAction::FocusContourAtPoint(const T2DPoint &P)
{
    FFocusedContour.Clear();
    const int n = FCropContour.Count();
    int obj = -1;
    double bestDist = 0;
    // The strict comparison keeps the earlier piece when two are equally near.
    for (int i = 0; i < n; ++i) {
        const double d = FCropContour.Objects(i)->DistanceToPoint(P);
        if (obj < 0 || d < bestDist) {
            obj = i;
            bestDist = d;
        }
    }
    if (obj < 0)
        return;
    T2DElement *first = FCropContour.Objects(obj);
    if (first->IsCircle()) {
        FFocusedContour.AddCopy(*first);
    } else if (Chainable(first)) {
        const T2DPoint s = EndOf(*first, true), e = EndOf(*first, false);
        // Tells on which side of the first piece P lies, which guides the choice at each junction.
        // For s = (0,0), e = (4,0) and P = (2,-1) the product is 4, so turn is true.
        const bool turn = Cross2D(P - s, e - s) > 0;
        // A piece is walked once at most, so the loop ends even where the chain never returns to
        // s.
        std::vector<uint8_t> taken(size_t(n), 0);
        std::vector<int32_t> near;
        TRefList next;
        T2DElement *cur = first;
        int curIndex = obj;
        for (;;) {
            taken[size_t(curIndex)] = 1;
            FFocusedContour.AddCopy(*cur);
            const T2DPoint end = EndOf(*cur, false);
            if (Distance2D(end, s) < GeomAccuracy)
                break;
            // The walk looks only at the pieces that touch the end.
            FEnds->Near(end, near);
            // next and ids run in parallel: the index found in next is turned back into a
            // candidate position through ids.
            next.Clear();
            std::vector<int> ids;
            for (int32_t k : near)
                if (!taken[size_t(k)] && Chainable(FCropContour.Objects(k))) {
                    next.Add(FCropContour.Objects(k));
                    ids.push_back(k);
                }
            int index = -1;
            if (ids.empty() || !FindNextContourElem(next, *cur, turn, index))
                break;
            curIndex = ids[size_t(index)];
            cur = FCropContour.Objects(curIndex);
        }
        FFocusedContour.OrderContours(false);
        // The direction records where P lies: a closed contour ends with IsClockOtherWise false
        // when P is inside and true when P is outside.
        if (FFocusedContour.IsClosedContour() && FFocusedContour.IsPointInside(P) == FFocusedContour.IsClockOtherWise())
            FFocusedContour.InvertDirection();
    }
    // Once something is picked, a focus that shares no element with the picks is dropped, so a
    // click in point mode cannot start a second contour. One shared element is enough to keep it.
    if (FSelectOneContour && FSrc.Count() > 0) {
        bool keep = false;
        for (const T2DElement *f : FFocusedContour)
            if (f && HoldsEqual(FSrc, *f)) {
                keep = true;
                break;
            }
        if (!keep)
            FFocusedContour.Clear();
    }
}

void TSelectContourSubAction::Click()
{
    TContourSubAction::Click();
    if (FSrcSelected) {
        SetPickCursor();
        return;
    }
    // The toggle works element by element: if one of four focused sides is already picked, that
    // side is removed and the other three are added.
    for (const T2DElement *f : FFocusedContour) {
        if (!f)
            continue;
        bool removed = false;
        // Goes on after a match, so every equal copy is removed; the backward order keeps the
        // remaining positions valid.
        for (int i = FSrc.Count() - 1; i >= 0; --i)
            if (TContourComparator::CompareElems(*FSrc.Objects(i), *f)) {
                FSrc.Delete(i);
                removed = true;
            }
        if (!removed)
            FSrc.AddCopy(*f);
    }
    UpdateHint();
    RepaintView();
}

void TSelectContourSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawSelectedElem(&FSrc);
    DrawHighlightedElem(&FFocusedContour);
}

void TSelectContourSubAction::UpdateHint()
{
    if (FSrcSelected)
        return;
    SetHint(FElemMode ? TranslateText("Укажите элемент") : TranslateText("Укажите исходный контур"));
}
