/*
 * Deletes, hides, measures, chains, projects and merges the elements of drafting buffers. Removals
 * that enter blocks run from the back of a list and recurse through IsBlock. Chaining empties the
 * buffer into source items, lets TChainer draw one contour after another out of them, with
 * TEndIndex finding candidates by end point, and puts the contours back as composites, which
 * ChainContoursFlat unpacks into numbered elements. The highlight flag jrk selects elements for
 * the deleting and hiding calls. The deleting, chaining and merging entry points hold DrawOff in
 * the shared draft state at true while they work.
 */
#include "draft2d/model/DraftListOps.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStruct.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

// True only with a nested buffer present, so callers may dereference NestedBufer() without a test
// of their own. Other composite kinds do not count as blocks here.
bool IsBlock(const TElement &E)
{
    return E.nom == ekBlock && E.NestedBufer();
}

// Deletes element Index of Buffer (an element the buffer hands back is freed).
void DeleteAt(TOblBufer &Buffer, int Index)
{
    std::unique_ptr<TElement> e = Buffer.Delete(Index);
    (void)e;
}

// Runs from the back so that a removal at i leaves the indexes still to come unchanged. A
// highlighted block goes whole, without a look inside; one that is not highlighted is entered
// first.
void DeleteMarked(TOblBufer &Buffer, bool DropEmptyBlocks)
{
    for (int i = Buffer.Count() - 1; i >= 0; --i) {
        TElement &e = *Buffer.Items(i);
        if (e.jrk) {
            DeleteAt(Buffer, i);
        } else if (IsBlock(e)) {
            DeleteMarked(*e.NestedBufer(), DropEmptyBlocks);
            // The count is read after the recursion, so nested blocks collapse from the inside
            // out: a block holding only an emptied block goes too. A block that was empty from the
            // start is removed as well.
            if (DropEmptyBlocks && e.NestedBufer()->Count() == 0 && !IsRamka(&e))
                DeleteAt(Buffer, i);
        }
    }
}

template <class F>
void ForWorkLayers(TOblWid &View, F &&Fn)
{
    // Starts at 1, which leaves layer 0 out of every operation that goes through here.
    for (int j = 1; j < View.Count(); ++j)
        Fn(*View.Items(j));
}

TOblWid *CurrentView()
{
    // Null both without a current document and when the document has no current view, so callers
    // need just one test.
    TOblOkn *doc = DraftState().CurrentOblOkn;
    return doc ? doc->TekView() : nullptr;
}

} // namespace

void DeleteMarkedElems(TOblBufer &Buffer)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    DeleteMarked(Buffer, true);
}

void DeleteMarkedInLayers(TOblWid &View)
{
    ForWorkLayers(View, [](TOblBufer &L) { DeleteMarkedElems(L); });
}

void DeleteMarkedElemsOnly(TOblBufer &Buffer)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    DeleteMarked(Buffer, false);
}

void DeleteMarkedOnlyInLayers(TOblWid &View)
{
    ForWorkLayers(View, [](TOblBufer &L) { DeleteMarkedElemsOnly(L); });
}

void KeepOnlyMarked(TOblBufer &Buffer)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // The index moves only when an element stays, because a deletion brings the next element to
    // the same place. With highlights 0,1,0 the first is deleted at i = 0, the second is kept and
    // i becomes 1, the third is deleted there. Blocks are not entered: one without a highlight
    // goes together with its highlighted contents.
    for (int i = 0; i < Buffer.Count();) {
        if (Buffer.Items(i)->jrk) {
            ++i;
            continue;
        }
        // Delete may leave the element in place. An unchanged count shows that, and without the
        // step past it the loop would never end.
        const int before = Buffer.Count();
        DeleteAt(Buffer, i);
        if (Buffer.Count() == before)
            ++i;   // the frame stays
    }
}

void HideElemsByHighlight(bool Highlighted)
{
    TOblWid *v = CurrentView();
    if (!v)
        return;
    ForWorkLayers(*v, [&](TOblBufer &L) {
        for (int i = 0; i < L.Count(); ++i) {
            TElement &e = *L.Items(i);
            // Only the elements directly in the layer are compared; a block is hidden or left as a
            // whole by its own flag. Passing false hides what is not selected, passing true hides
            // the selection.
            if (e.jrk != Highlighted || IsRamka(&e))
                continue;
            e.TmpNotWidim = true;
            e.Zaswet(false);
        }
    });
}

void ShowAllHidden()
{
    TOblWid *v = CurrentView();
    if (!v)
        return;
    ForWorkLayers(*v, [](TOblBufer &L) {
        for (int i = 0; i < L.Count(); ++i)
            L.Items(i)->TmpNotWidim = false;
    });
}

namespace {

void StripTitles(TOblBufer &Buffer)
{
    for (int i = Buffer.Count() - 1; i >= 0; --i) {
        TElement &e = *Buffer.Items(i);
        // These two kinds go at any depth reached through blocks. The test comes before the block
        // test, so their own nested elements are never looked at.
        if (e.nom == ekStamp || e.nom == ekTextrb) {
            DeleteAt(Buffer, i);
        } else if (IsBlock(e)) {
            StripTitles(*e.NestedBufer());
            if (e.NestedBufer()->Count() == 0 && !IsRamka(&e))
                DeleteAt(Buffer, i);
        }
    }
}

} // namespace

bool StripTitleBlocks(TOblBufer &Buffer)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    StripTitles(Buffer);
    // Looks at the outer buffer only: one element left over, such as a frame block, gives false.
    return Buffer.Count() == 0;
}

double ContourLength(const TOblBufer &List, bool OnlyHighlighted)
{
    double sum = 0;
    for (int i = 0; i < List.Count(); ++i) {
        const TElement &e = *List.Items(i);
        // The flag is read on the listed element itself and nothing nested is entered, so a block
        // adds 0 whatever it holds. With radius 10 a circle adds 62.83 and a quarter arc 1.5708 *
        // 10 = 15.71.
        if (OnlyHighlighted && !e.jrk)
            continue;
        Primitiv g;
        e.DaiGeom(g);
        if (e.nom == ekLin)
            sum += std::hypot(g.L.xl2() - g.L.xl1(), g.L.yl2() - g.L.yl1());
        else if (e.nom == ekOkr)
            sum += 2 * Pi * g.O.RO;
        else if (e.nom == ekDug)
            sum += DugaAngle(g.D) * std::hypot(g.D.XD1() - g.D.XDC(), g.D.YD1() - g.D.YDC());
    }
    return sum;
}

// ---------------------------------------------------------------------------
// Chaining

namespace {

// The ends of a chainable element (a spline's first and last points).
void ElemEnds(const TElement &E, Pnt &A, Pnt &B)
{
    if (E.nom == ekSplain) {
        const auto &s = static_cast<const TSplain &>(E);
        // At least 1, so that a spline with a count of 0 reads entry 0 instead of index -1. The
        // arrays must hold that one entry in any case.
        const int n = std::max(s.countspl, 1);
        A = {s.masx[0], s.masy[0]};
        B = {s.masx[size_t(n - 1)], s.masy[size_t(n - 1)]};
        return;
    }
    Primitiv g;
    E.DaiGeom(g);
    if (E.nom == ekLin) {
        A = g.L.pl1;
        // Every kind other than line and spline is read as an arc here. Circles must therefore not
        // come this far; ChainContours gives them a composite of their own beforehand.
        B = g.L.pl2;
    } else {
        A = g.D.pl1;
        B = g.D.pl2;
    }
}

void Reverse(TElement &E)
{
    if (E.nom == ekLin) {
        auto &l = static_cast<TLin &>(E);
        l.SetGeom(LIN{l.Tli.pl2, l.Tli.pl1});
    } else if (E.nom == ekDug) {
        auto &d = static_cast<TDug &>(E);
        DUGA r = d.Tdu;
        std::swap(r.pl1, r.pl2);
        // Swapping the ends alone would describe the other part of the circle. Turning the sense
        // as well keeps the same curve, run from the other end.
        r.ORN = !r.ORN;
        d.SetGeom(r);
    } else if (E.nom == ekSplain) {
        auto &s = static_cast<TSplain &>(E);
        // Only the first countspl entries are points of the spline, so the reversal stops there
        // and leaves any spare room in the arrays where it is.
        std::reverse(s.masx.begin(), s.masx.begin() + s.countspl);
        std::reverse(s.masy.begin(), s.masy.begin() + s.countspl);
    }
}

bool SameLine(const LIN &A, const LIN &B)
{
    return (PntEqual(A.pl1, B.pl1) && PntEqual(A.pl2, B.pl2)) || (PntEqual(A.pl1, B.pl2) && PntEqual(A.pl2, B.pl1));
}

bool SameArc(const DUGA &A, const DUGA &B)
{
    if (!PntEqual(A.pl3, B.pl3))
        return false;
    // Two arcs of opposite sense cover the same curve when their ends are swapped: about (0,0),
    // from (1,0) to (0,1) one way equals from (0,1) to (1,0) the other way. The radius needs no
    // test, since centre and end points already fix it.
    if (A.ORN == B.ORN)
        return PntEqual(A.pl1, B.pl1) && PntEqual(A.pl2, B.pl2);
    return PntEqual(A.pl1, B.pl2) && PntEqual(A.pl2, B.pl1);
}

bool Duplicates(const TElement &E, const TElement &C)
{
    // Circles and splines never count as duplicates; two splines through the same points both
    // stay.
    if (E.nom != C.nom || (E.nom != ekLin && E.nom != ekDug))
        return false;
    if (E.nom == ekLin)
        return SameLine(static_cast<const TLin &>(E).Tli, static_cast<const TLin &>(C).Tli);
    return SameArc(static_cast<const TDug &>(E).Tdu, static_cast<const TDug &>(C).Tdu);
}

double Radius(const DUGA &D)
{
    return std::hypot(D.XD1() - D.XDC(), D.YD1() - D.YDC());
}

// Last (or first) of the contour takes E's far end when they continue each
// other: lines in one direction, arcs of one circle and sense.
bool MergeInto(TElement &Last, const TElement &E, bool AtEnd)
{
    if (Last.nom != E.nom)
        return false;
    if (E.nom == ekLin) {
        auto &l = static_cast<TLin &>(Last);
        const LIN &e = static_cast<const TLin &>(E).Tli;
        // Equal direction is enough, because the caller has already established that the two lines
        // share an end. (0,0)-(10,0) followed by (10,0)-(15,0) becomes (0,0)-(15,0), while a line
        // folding back to (5,0) has the opposite angle and stays separate.
        if (!RealEqual(PntAngle(l.Tli.pl1, l.Tli.pl2), PntAngle(e.pl1, e.pl2)))
            return false;
        l.SetGeom(AtEnd ? LIN{l.Tli.pl1, e.pl2} : LIN{e.pl1, l.Tli.pl2});
        return true;
    }
    if (E.nom == ekDug) {
        auto &d = static_cast<TDug &>(Last);
        const DUGA &e = static_cast<const TDug &>(E).Tdu;
        if (d.Tdu.ORN != e.ORN || !PntEqual(d.Tdu.pl3, e.pl3) || !RealEqual(Radius(d.Tdu), Radius(e)))
            return false;
        // Works on a copy and hands it to SetGeom whole. Only the outer end changes; centre, sense
        // and the other end stay those of the contour's arc.
        DUGA m = d.Tdu;
        (AtEnd ? m.pl2 : m.pl1) = AtEnd ? e.pl2 : e.pl1;
        d.SetGeom(m);
        return true;
    }
    return false;
}

// Source elements by their end points: cells of a few tolerances, so that
// ends equal within the tolerance meet in one cell or its neighbours.
class TEndIndex
{
public:
    TEndIndex(double Cell, size_t Count) : FCell(Cell) { FCells.reserve(Count); }
    void Add(const Pnt &P, int Item) { FCells[Key(Cell(P.xp), Cell(P.yp))].push_back(Item); }
    template <class F>
    void Near(const Pnt &P, F &&Fn) const
    {
        // Searches the cell of P and its eight neighbours. With cells of 0.02, x = 0.0199 lies in
        // cell 0 and x = 0.0201 in cell 1, yet they are within a tolerance of 0.01. An item can be
        // reported twice, or without being close, so each callback must check it again.
        const int64_t cx = Cell(P.xp), cy = Cell(P.yp);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                if (auto it = FCells.find(Key(cx + dx, cy + dy)); it != FCells.end())
                    for (int i : it->second)
                        Fn(i);
    }

private:
    int64_t Cell(double V) const
    {
        const double c = std::floor(V / FCell);
        // Converting a double outside the range of int64_t is undefined, so far-off coordinates
        // are clamped first. They then share the outermost cell, which costs time but no
        // correctness, since candidates are compared by their real coordinates.
        return int64_t(std::clamp(c, -1e15, 1e15));
    }
    static uint64_t Key(int64_t X, int64_t Y) { return uint64_t(X) * 0x9E3779B97F4A7C15ull ^ uint64_t(Y); }
    double FCell;
    std::unordered_map<uint64_t, std::vector<int>> FCells;
};

struct TSourceItem
{
    // Null once the element has gone into a contour or been dropped. The item itself stays in the
    // vector, because the index refers to items by position. A and B keep the source direction
    // even when the element is reversed later.
    std::unique_ptr<TElement> E;
    Pnt A, B;
};

// Builds one contour from the first remaining source item on: each step
// takes the earliest remaining item that touches a free end (a duplicate of
// a contour element is dropped instead); a contour's leftover duplicates
// are dropped when it is finished.
class TChainer
{
public:
    TChainer(std::vector<TSourceItem> &Items, double Tol)
        : FItems(Items), FIndex(std::max(Tol, 1e-12) * 2, Items.size() * 2), FTol(Tol)
    {
        // Each item is entered under both ends, since a contour may meet it from either side. The
        // vector is held by reference and must not be resized or reordered while the chainer
        // lives.
        for (int i = 0; i < int(Items.size()); ++i) {
            FIndex.Add(Items[size_t(i)].A, i);
            FIndex.Add(Items[size_t(i)].B, i);
        }
    }

    // The next contour into Contour; False when the source is used up.
    bool Next(TOblBufer &Contour)
    {
        // FFirst only moves forward: everything before it has been used. Items after it may be
        // used too, as a contour takes its pieces from anywhere in the source, hence the skip.
        while (FFirst < FItems.size() && !FItems[FFirst].E)
            ++FFirst;
        if (FFirst >= FItems.size())
            return false;
        TSourceItem &first = FItems[FFirst];
        FStart = first.A;
        FEnd = first.B;
        Contour.Add(std::move(first.E));
        for (;;) {
            // Each pass uses up one item, either dropped or attached, so the loop ends. It stops
            // when no remaining item touches a free end, not when the two ends meet.
            const int i = Earliest();
            if (i < 0)
                break;
            TSourceItem &it = FItems[size_t(i)];
            // Must come before Attach. A line (0,0)-(10,0) drawn twice touches the free ends
            // again, and attaching the copy would make the contour run back over itself.
            if (DuplicateInContour(*it.E, Contour)) {
                it.E.reset();
                continue;
            }
            Attach(it, Contour);
        }
        DropDuplicates(Contour);
        return true;
    }

private:
    int Earliest() const
    {
        int best = -1;
        // The lowest index wins over both ends, so the result follows the order of the source and
        // not the order in which the hash cells are visited.
        auto consider = [&](int i) {
            const TSourceItem &it = FItems[size_t(i)];
            if (!it.E || (best >= 0 && i >= best))
                return;
            if (Eq(it.A, FStart) || Eq(it.B, FStart) || Eq(it.A, FEnd) || Eq(it.B, FEnd))
                best = i;
        };
        FIndex.Near(FStart, consider);
        FIndex.Near(FEnd, consider);
        return best;
    }

    static bool DuplicateInContour(const TElement &E, const TOblBufer &Contour)
    {
        for (int j = 0; j < Contour.Count(); ++j)
            if (Duplicates(E, *Contour.Items(j)))
                return true;
        return false;
    }

    void Attach(TSourceItem &It, TOblBufer &Contour)
    {
        std::unique_ptr<TElement> e = std::move(It.E);
        bool front = false;
        // The new element must point along the contour. One whose A meets the start is reversed to
        // lead into it: with the start at (0,0), an item (0,0)-(0,5) becomes (0,5)-(0,0) and the
        // start moves to (0,5). One whose B meets the end is reversed to lead away from it.
        if (Eq(It.A, FStart)) {
            Reverse(*e);
            front = true;
        } else if (Eq(It.B, FStart)) {
            front = true;
        } else if (Eq(It.B, FEnd)) {
            Reverse(*e);
        }
        Pnt a, b;
        // Read again from the element, because It.A and It.B still hold the ends as they were
        // before the reversal.
        ElemEnds(*e, a, b);
        if (front) {
            FStart = a;
            TElement &first = *Contour.Items(0);
            // After a merge the contour's own element has grown and e is freed on return, so the
            // count stays the same. Otherwise e goes in as a new element.
            if (!MergeInto(first, *e, false))
                Contour.Insert(0, std::move(e));
        } else {
            FEnd = b;
            TElement &last = *Contour.Items(Contour.Count() - 1);
            if (!MergeInto(last, *e, true))
                Contour.Add(std::move(e));
        }
    }

    void DropDuplicates(const TOblBufer &Contour)
    {
        for (int j = 0; j < Contour.Count(); ++j) {
            Pnt a, b;
            ElemEnds(*Contour.Items(j), a, b);
            // Looking near one end is enough, since a duplicate has both ends in common and is
            // indexed under each. The pass is needed because a duplicate no longer touches a free
            // end once the contour has grown past it.
            FIndex.Near(a, [&](int i) {
                TSourceItem &it = FItems[size_t(i)];
                if (it.E && Duplicates(*it.E, *Contour.Items(j)))
                    it.E.reset();
            });
        }
    }

    // PntEqual with the tolerance read once.
    bool Eq(const Pnt &A, const Pnt &B) const
    {
        return std::fabs(A.xp - B.xp) < FTol && std::fabs(A.yp - B.yp) < FTol;
    }

    std::vector<TSourceItem> &FItems;
    TEndIndex FIndex;
    double FTol;
    size_t FFirst = 0;
    Pnt FStart, FEnd;
};

bool Chainable(const TElement &E)
{
    return (E.tipl == ltMain || E.tipl == ltOwnWidth) &&
           (E.nom == ekLin || E.nom == ekOkr || E.nom == ekDug || E.nom == ekSplain);
}

} // namespace

void ChainContours(TOblBufer &Buffer)
{
    TDraftState &s = DraftState();
    TDraftValueScope<bool> off(s.DrawOff, true);
    TOblBufer contours(TempLayerNumber);
    std::vector<std::unique_ptr<TElement>> source;
    source.reserve(size_t(Buffer.Count()));
    while (Buffer.Count() > 0)   // from the back: a removal at the front moves every pointer
        source.push_back(Buffer.Extract(Buffer.Count() - 1));
    // Taking elements from the back reversed them. The original order matters, as the chainer
    // begins with the first item and prefers the earliest.
    std::reverse(source.begin(), source.end());
    std::vector<TSourceItem> items;
    items.reserve(source.size());
    for (std::unique_ptr<TElement> &e : source) {
        // The element stays in source and is freed with it when the function returns.
        if (!Chainable(*e))
            continue;
        // A circle has no ends to chain. These composites are added during this loop, so all
        // circles come before the chained contours in the result.
        if (e->nom == ekOkr) {
            TTextrb *c = AddTextrb(contours);
            c->tipl = ltMain;
            c->Structur.Add(std::move(e));
            continue;
        }
        TSourceItem it;
        ElemEnds(*e, it.A, it.B);
        it.E = std::move(e);
        items.push_back(std::move(it));
    }
    TChainer chainer(items, s.DraftTolerance);
    for (;;) {
        // The composite has to exist before Next can fill it, so the last round always makes one
        // too many, which is taken out again when the chainer reports the end.
        TTextrb *c = AddTextrb(contours);
        if (!chainer.Next(c->Structur)) {
            contours.Extract(contours.Count() - 1);
            break;
        }
        Pnt a, b, first, last;
        // Only the start of the first element and the end of the last matter; a and b receive the
        // inner ends and are not used. Where the outer two agree, ltMain marks the contour as
        // closed, which is what ChainContoursFlat tests.
        ElemEnds(*c->Structur.Items(0), first, b);
        ElemEnds(*c->Structur.Items(c->Structur.Count() - 1), a, last);
        if (PntEqual(first, last))
            c->tipl = ltMain;
    }
    while (contours.Count() > 0)
        Buffer.Add(contours.Extract(0));
}

bool ChainContoursFlat(TOblBufer &Buffer, TElement *&Open)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    ChainContours(Buffer);
    bool closed = true;
    std::vector<std::unique_ptr<TElement>> contours;
    // All composites are taken out before any element is put back, otherwise the loop would meet
    // the flat elements as well.
    while (Buffer.Count() > 0)
        contours.push_back(Buffer.Extract(0));
    int number = 0;
    for (auto &c : contours) {
        ++number;
        closed = closed && c->tipl == ltMain;
        TOblBufer &n = *c->NestedBufer();
        while (n.Count() > 0) {
            std::unique_ptr<TElement> e = n.Extract(0);
            e->inkont = number;
            Buffer.Add(std::move(e));
        }
    }
    Open = nullptr;
    // Open points to an element the buffer owns and is valid only as long as that element stays
    // there. An empty buffer gives true and a null Open.
    if (!closed && Buffer.Count() > 0)
        Open = Buffer.Items(Buffer.Count() - 1);
    return closed;
}

// ---------------------------------------------------------------------------
// The view turned about an axis

namespace {

class TAxisTurn
{
public:
    TAxisTurn(const LIN &Axis, double AngleDeg) : FAxis(Axis), FCos(std::cos(AngleDeg * Pi / 180)) {}

    Pnt Map(const Pnt &P) const
    {
        Pnt f;
        LinFoot(FAxis, P, f);
        // The foot on the axis stays and the offset from it shrinks by the cosine. With the x axis
        // and 60 degrees, (3,4) has its foot at (3,0) and goes to (3,2); at 90 degrees everything
        // falls onto the axis.
        return f + (P - f) * FCos;
    }

    void Element(const TElement &E, TOblBufer &Target) const
    {
        Primitiv g;
        E.DaiGeom(g);
        switch (E.nom) {
        case ekLin: {
            // A line across the axis shrinks to a point at 90 degrees and is then left out. For a
            // line with Paz set the type is passed on negated.
            const LIN m{Map(g.L.pl1), Map(g.L.pl2)};
            if (!PntEqual(m.pl1, m.pl2))
                AddLin(&Target, E.ColorEl, E.Paz ? -int(E.tipl) : int(E.tipl), 0, 0, E.tolst, m);
            break;
        }
        case ekDug:
            Chords(E, g.D, Target);
            break;
        case ekOkr:
            Circle(E, g.O, Target);
            break;
        case ekBlock:
            // The contents go straight into Target, so the block itself does not survive the
            // projection.
            if (const TOblBufer *n = E.NestedBufer())
                for (int i = 0; i < n->Count(); ++i)
                    Element(*n->Items(i), Target);
            break;
        case ekStrih: {
            // Wrobl is expected to append a copy at this index; an unchanged count means there is
            // none to work on. The copy's boundary is then emptied and rebuilt from the mapped
            // source boundary, and drawing waits until that is done.
            const int at = Target.Count();
            Target.Wrobl(E);
            if (Target.Count() == at)
                break;
            TElement &copy = *Target.Items(at);
            TOblBufer &boundary = *copy.NestedBufer();
            boundary.AllClear();
            const TOblBufer &source = *E.NestedBufer();
            for (int i = 0; i < source.Count(); ++i)
                Element(*source.Items(i), boundary);
            if (!DraftState().DrawOff)
                copy.Draw();
            break;
        }
        default:
            break;
        }
    }

private:
    void Chords(const TElement &E, const DUGA &D, TOblBufer &Target) const
    {
        const double r = Radius(D);
        // Chords per full turn for a height of about 0.05 between chord and arc: radius 10 gives
        // acos(0.995) = 0.1000 and pi / 0.1000 = 31 after rounding, so a quarter arc gets 7.75,
        // rounded to 8. Tiny radii are taken out first, as they would leave the range of acos or
        // divide by zero.
        const double perTurn = r <= 0.05 ? 1 : std::nearbyint(Pi / std::acos(1 - 0.05 / r));
        const double sweep = DugaAngle(D);
        const int n = std::max(1, int(std::nearbyint(perTurn * sweep / (2 * Pi))));
        const double a0 = PntAngle(D.pl3, D.pl1), dir = D.ORN ? 1 : -1;
        Pnt prev = Map(D.pl1);
        for (int i = 1; i <= n; ++i) {
            const double a = a0 + dir * sweep * i / n;
            // The last point comes from the arc's own end and not from the angle, so rounding
            // leaves no gap to the next element.
            const Pnt p = i == n ? Map(D.pl2) : Map(Pnt{D.XDC() + r * std::cos(a), D.YDC() + r * std::sin(a)});
            if (!PntEqual(prev, p))
                AddLin(&Target, E.ColorEl, int(E.tipl), 0, 0, E.tolst, LIN{prev, p});
            prev = p;
        }
    }

    void Circle(const TElement &E, const OKR &O, TOblBufer &Target) const
    {
        const int n = O.RO < 1 ? 4 : 28;
        // Starting in the direction of the axis puts the points symmetrically to it, so the widest
        // and narrowest places of the flattened circle are among them.
        const double a0 = PntAngle(FAxis.pl1, FAxis.pl2);
        std::vector<Pnt> pts;
        for (int i = 0; i < n; ++i) {
            const double a = a0 + 2 * Pi * i / n;
            pts.push_back(Map(Pnt{O.XOC() + O.RO * std::cos(a), O.YOC() + O.RO * std::sin(a)}));
        }
        // Each arc takes three points and shares its outer ones with its neighbours, which is why
        // n is even. With 28 points the last arc uses 26, 27 and 0, closing the ring; 4 points
        // give two arcs.
        for (int i = 0; i < n; i += 2) {
            const Pnt &a = pts[size_t(i)], &m = pts[size_t(i + 1)], &b = pts[size_t((i + 2) % n)];
            bool ok = false;
            DUGA d;
            DugaBy3Pnt(a, m, b, ok, d);
            if (ok)
                AddDug(&Target, E.ColorEl, E.tipl, 0, 0, E.tolst, d);
            else if (!PntEqual(a, b))
                // Three points on one line (a turn of 90 degrees): the line
                // through the outer ones, not an arc.
                AddLin(&Target, E.ColorEl, int(E.tipl), 0, 0, E.tolst, LIN{a, b});
        }
    }

    LIN FAxis;
    double FCos;
};

} // namespace

void ProjectRotatedAboutAxis(const TOblBufer &Source, TOblBufer &Target, const LIN &Axis, double AngleDeg)
{
    const TAxisTurn turn(Axis, AngleDeg);
    // Source and Target must be different buffers, since Count is read on each round and appended
    // pieces would be projected in their turn.
    for (int i = 0; i < Source.Count(); ++i)
        turn.Element(*Source.Items(i), Target);
}

// ---------------------------------------------------------------------------
// Overlapping lines

namespace {

void MarkOverlaps(TOblBufer &Buffer)
{
    // Plain pointers are enough, because this pass only marks lines with ltConstruction and
    // removes nothing. Each block gets a list of its own, so lines in different buffers are never
    // merged.
    std::vector<TLin *> lines;
    for (int i = 0; i < Buffer.Count(); ++i) {
        TElement &e = *Buffer.Items(i);
        if (IsBlock(e)) {
            MarkOverlaps(*e.NestedBufer());
            continue;
        }
        if (e.nom != ekLin)
            continue;
        auto &cur = static_cast<TLin &>(e);
        if (cur.tipl == ltConstruction)
            continue;
        const LIN c = cur.Tli;
        if (PntEqual(c.pl1, c.pl2)) {
            cur.tipl = ltConstruction;
            continue;
        }
        for (TLin *earlier : lines) {
            if (earlier->tipl == ltConstruction)
                continue;
            const LIN p = earlier->Tli;
            // Both ends must lie on the straight line through the earlier one. The tests after
            // this decide whether the two really overlap; collinear lines with a gap between them
            // stay separate.
            if (!PntOnLine(c.pl1, p.pl1, p.pl2) || !PntOnLine(c.pl2, p.pl1, p.pl2))
                continue;
            // These tell which ends of c lie within p. For p (0,0)-(10,0) and c (5,0)-(15,0) only
            // the start does, so p is extended to (15,0): its pl2 is 5 away, its pl1 15. When
            // neither end does, c may still cover p, which then takes over c's geometry.
            const bool s = PntOnLin(c.pl1, p), f = PntOnLin(c.pl2, p);
            // The end of the earlier line nearer to Q moves to Q.
            auto extendTo = [&](const Pnt &Q) {
                LIN m = p;
                if (PntDistance(m.pl1, Q) < PntDistance(m.pl2, Q))
                    m.pl1 = Q;
                else
                    m.pl2 = Q;
                earlier->SetGeom(m);
            };
            if (s && f) {
                cur.tipl = ltConstruction;
            } else if (s) {
                extendTo(c.pl2);
                cur.tipl = ltConstruction;
            } else if (f) {
                extendTo(c.pl1);
                cur.tipl = ltConstruction;
            } else if (PntOnLin(p.pl1, c) && PntOnLin(p.pl2, c)) {
                earlier->SetGeom(c);
                cur.tipl = ltConstruction;
            }
            if (cur.tipl == ltConstruction)
                break;
        }
        if (cur.tipl != ltConstruction)
            lines.push_back(&cur);
    }
}

void RemoveConstruction(TOblBufer &Buffer)
{
    for (int i = Buffer.Count() - 1; i >= 0; --i) {
        TElement &e = *Buffer.Items(i);
        // A block is only entered, never removed, whatever its own line type and even when nothing
        // is left in it.
        if (IsBlock(e))
            RemoveConstruction(*e.NestedBufer());
        else if (e.tipl == ltConstruction)
            Buffer.Extract(i);
    }
}

} // namespace

void MergeOverlappingLines(TOblBufer &Buffer)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // Marking has to finish before anything is removed, as it keeps pointers to the lines of the
    // buffer.
    MarkOverlaps(Buffer);
    RemoveConstruction(Buffer);
}
