/*
 * Keeps drafting elements in ordered owning lists and runs whole-list work over them: copying,
 * removing, drawing, measuring and counting, with recursion into composites through NestedBufer.
 * Elements normally enter through Add or Insert, which set the layer link and index outside
 * temporary buffers, and leave through Extract, TakeOut or Delete, the last passing them to an
 * open undo or redo step. The drawing switch, scale and tolerance come from DraftState, which also
 * owns the temporary, picked and grip lists, created on first use. PlaceTempBufer overwrites the
 * layer links of the temporary elements, while TransformTempBufer depends on them.
 */
#include "draft2d/model/Typebuf.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/OwnedListImpl.h"
#include "draft2d/model/geom.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Boxes start inverted, minimum at +1e11 and maximum at -1e11, so the first point taken replaces
// both. Coordinates must stay well inside this range.
constexpr double BoxStart = 1e11;

// Both coordinates within the tolerance (PntEqual with the tolerance read
// once per walk).
bool SamePoint(const Pnt &A, const Pnt &B, double Tol)
{
    return std::fabs(A.xp - B.xp) < Tol && std::fabs(A.yp - B.yp) < Tol;
}

// A and B may come in either order, since both are tested against both corners.
void GrowBox(const Pnt &A, const Pnt &B, Pnt &Min, Pnt &Max)
{
    Min.xp = std::min(Min.xp, std::min(A.xp, B.xp));
    Min.yp = std::min(Min.yp, std::min(A.yp, B.yp));
    Max.xp = std::max(Max.xp, std::max(A.xp, B.xp));
    Max.yp = std::max(Max.yp, std::max(A.yp, B.yp));
}

// Elements are heap objects of their own, seldom in cache on a long walk:
// the one a few places ahead is fetched while this one is worked on.
template <class List>
void PrefetchAhead(const List &Items, size_t I)
{
    constexpr size_t Ahead = 6;
    // The bound check keeps the index inside the list; the last six elements are simply not
    // fetched ahead.
    if (I + Ahead < Items.size()) {
        const char *e = reinterpret_cast<const char *>(Items[I + Ahead].get());
        __builtin_prefetch(e);
        __builtin_prefetch(e + 64);
        __builtin_prefetch(e + 128);
    }
}

// Relies on ekLin, ekOkr and ekDug being consecutive values.
bool IsOutlineKind(uint8_t Kind)
{
    return Kind >= ekLin && Kind <= ekDug;
}

// Composites of other kinds are not entered by the outline walks, even when they have a nested
// buffer.
bool IsWalkedComposite(uint8_t Kind)
{
    return Kind == ekSplain || Kind == ekBlock || Kind == ekBlock16;
}

bool IsMainLineType(uint16_t LineType)
{
    return LineType == ltMain || LineType == ltOwnWidth;
}

bool IsFurnitureKind(uint8_t Kind)
{
    return Kind == ekBlockM || Kind == ekSborkaM || Kind == ekMebel35;
}

// The outline points MinMaxPnt and GetPntXY look at: both ends of a line,
// the four axis points of a circle, an arc's ends and its axis points on it.
template <class F>
void ForOutlinePoints(const TElement &E, Primitiv &Scratch, F &&Point)
{
    // Scratch is reused for the whole walk, so only the member that matches E.nom may be read
    // after this call.
    E.DaiGeom(Scratch);
    switch (E.nom) {
    case ekLin:
        Point(Scratch.L.pl1);
        Point(Scratch.L.pl2);
        break;
    case ekOkr: {
        const Pnt c = Scratch.O.pl1;
        const double r = Scratch.O.RO;
        // Centre (10, 5) with radius 3 gives (7, 5), (13, 5), (10, 2) and (10, 8).
        Point(Pnt{c.xp - r, c.yp});
        Point(Pnt{c.xp + r, c.yp});
        Point(Pnt{c.xp, c.yp - r});
        Point(Pnt{c.xp, c.yp + r});
        break;
    }
    case ekDug: {
        const DUGA &d = Scratch.D;
        Point(d.pl1);
        Point(d.pl2);
        const double r = std::hypot(d.pl1.xp - d.pl3.xp, d.pl1.yp - d.pl3.yp);
        // An arc reaches its extremes at its ends or where it crosses the axis directions of its
        // centre. For the upper half circle from (5, 0) to (-5, 0) about the origin, the ends miss
        // the top; (0, 5) supplies it once PntOnDuga accepts it.
        for (const Pnt &a : {Pnt{d.pl3.xp - r, d.pl3.yp}, Pnt{d.pl3.xp + r, d.pl3.yp}, Pnt{d.pl3.xp, d.pl3.yp - r},
                             Pnt{d.pl3.xp, d.pl3.yp + r}})
            if (PntOnDuga(a, d))
                Point(a);
        break;
    }
    default:
        break;
    }
}

// Walks the outline elements: kinds 1 to 3 (Filter decides which) and the
// contents of splines and blocks.
template <class Filter, class F>
void WalkOutline(const TOblBufer &B, Primitiv &Scratch, Filter &&Take, F &&Point)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        // Take is asked about outline elements and not about the composite itself, so a
        // composite's own TmpNotWidim does not stop its contents from being walked.
        if (IsWalkedComposite(e.nom)) {
            if (const TOblBufer *n = e.NestedBufer())
                WalkOutline(*n, Scratch, Take, Point);
        } else if (IsOutlineKind(e.nom) && Take(e)) {
            ForOutlinePoints(e, Scratch, Point);
        }
    }
}

void CheckKind(uint8_t Kind)
{
    // Kind k is counted in slot k - 1, so 0 or a kind beyond the array size would index outside
    // the counts.
    if (Kind < 1 || Kind > int(std::tuple_size_v<TCountElems>))
        RaiseRangeError();
}

bool DrawingOn()
{
    return !DraftState().DrawOff;
}

} // namespace

// ---------------------------------------------------------------------------
// TOblBufer

TOblBufer::TOblBufer(uint16_t ns) : Nomsl(ns), Color(DraftState().DefaultLayerColor) {}

TOblBufer::~TOblBufer()
{
    // Runs first, while the layer's fields are still intact for the elements being cleared.
    AllClear();
    // The grips must not reach back into a freed layer.
    TDraftState &s = DraftState();
    // Reads OwnShapeList directly: going through ShapeList() would create a grip list just to
    // destroy a layer.
    if (s.OwnShapeList && s.OwnShapeList->lod.OblAdres == this) {
        s.OwnShapeList->lod.npr = 0;
        s.OwnShapeList->lod.OblAdres = nullptr;
    }
    if (s.OutBufer == this)
        s.OutBufer = nullptr;
}

TElement *TOblBufer::Items(int Index) const
{
    return &OwnedItem(FItems, Index);
}

bool TOblBufer::FirstIsRamka() const
{
    return !FItems.empty() && IsRamka(FItems.front().get());
}

void TOblBufer::CopyOut(const TOblBufer &OblO)
{
    ImjS = OblO.ImjS;
    Nomsl = OblO.Nomsl;
    NewSl = OblO.NewSl;
    Color = OblO.Color;
    SostS = OblO.SostS;
    Dostup = OblO.Dostup;
    ActivSl = OblO.ActivSl;
    WidimSl = OblO.WidimSl;
    // The copy is not the list of the composite that holds OblO, so that link is not carried over.
    // Nomsl is already set here, and it decides whether Add back-links the copied elements.
    AdrStrEl = nullptr;
    CopyObl(OblO);
}

void TOblBufer::Insert(int Index, std::unique_ptr<TElement> P)
{
    if (Index < 0)
        RaiseListIndexError(Index);
    Index = std::min(Index, Count());
    if (!IsTemporary()) {
        P->AdresObl = this;
        P->adresEl = Index;
    }
    // Taken before the move, which leaves P null; the element itself stays at the same address.
    TElement &e = *P;
    FItems.insert(FItems.begin() + Index, std::move(P));
    if (DrawingOn()) {
        // The panel's drawing has to be rebuilt before the Draw below can show it.
        if (e.nom == ekBlockM)
            DraftHooks().RebuildPanelDrawing(e);
        e.Draw();
    }
}

void TOblBufer::Wrobl(const TElement &P)
{
    std::unique_ptr<TElement> c;
    P.Copy(c);
    if (c)
        Add(std::move(c));
}

void TOblBufer::WroblInsert(int Index, const TElement &P)
{
    if (Index < 0)
        RaiseListIndexError(Index);
    std::unique_ptr<TElement> c;
    P.Copy(c);
    // Goes straight into the list: unlike Insert, it neither sets the link and index nor draws.
    if (c)
        FItems.insert(FItems.begin() + std::min(Index, Count()), std::move(c));
}

void TOblBufer::CopyObl(const TOblBufer &Obl)
{
    FItems.reserve(FItems.size() + Obl.FItems.size());
    // Obl may be this buffer: copy only what was there at the start.
    const int n = Obl.Count();
    for (int i = 0; i < n; ++i)
        Wrobl(*Obl.FItems[size_t(i)]);
}

void TOblBufer::AddList(TOblBufer &AOblBufer, bool Copy)
{
    if (Copy) {
        CopyObl(AOblBufer);
        return;
    }
    // Moving a buffer into itself would put back each element it extracts, and the loop below
    // would not end.
    if (&AOblBufer == this)
        return;
    FItems.reserve(FItems.size() + AOblBufer.FItems.size());
    // Taking from the end avoids shifting the source list on each step; A, B, C arrive as C, B, A.
    while (!AOblBufer.FItems.empty())
        Add(AOblBufer.Extract(AOblBufer.Count() - 1));
}

std::unique_ptr<TElement> TOblBufer::Extract(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    std::unique_ptr<TElement> e = std::move(FItems[size_t(Index)]);
    FItems.erase(FItems.begin() + Index);
    return e;
}

std::unique_ptr<TElement> TOblBufer::TakeOut(int Index)
{
    // An empty list gives null for whatever index is passed, while a bad index in a filled one
    // raises an error in Items.
    if (FItems.empty())
        return nullptr;
    TElement *e = Items(Index);
    if (IsRamka(e))
        return nullptr;
    // Highlight and drawing are removed while the element is still in the list with its links in
    // place.
    e->Zaswet(false);
    if (DrawingOn())
        e->Delete();
    return Extract(Index);
}

std::vector<std::unique_ptr<TElement>> TOblBufer::TakeOutRange(int Index, int Count_)
{
    std::vector<std::unique_ptr<TElement>> out;
    if (Count_ <= 0 || FItems.empty())
        return out;
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    // The frame is never taken out: taking out at one place stops on it.
    int last = std::min(Count(), Index + Count_);
    // Cuts the range at the first frame: with Index 1, Count_ 3 and a frame at 3, last becomes 3
    // and elements 1 and 2 are taken. A frame at Index itself gives an empty result.
    for (int i = Index; i < last; ++i)
        if (IsRamka(FItems[size_t(i)].get())) {
            last = i;
            break;
        }
    const bool draw = DrawingOn();
    out.reserve(size_t(last - Index));
    for (int i = Index; i < last; ++i) {
        TElement &e = *FItems[size_t(i)];
        e.Zaswet(false);
        if (draw)
            e.Delete();
        out.push_back(std::move(FItems[size_t(i)]));
    }
    // The loop left null slots behind; erasing them together shifts the tail once instead of once
    // per element.
    FItems.erase(FItems.begin() + Index, FItems.begin() + last);
    return out;
}

// TakeOut does the removal, then the first matching case decides who owns the element. Null can
// mean that the frame was refused, the element was freed, or a step took it, so a caller cannot
// tell these apart by the result.
std::unique_ptr<TElement> TOblBufer::Delete(int Index)
{
    std::unique_ptr<TElement> e = TakeOut(Index);
    if (!e || DraftState().KeepDeleted)
        return e;
    // The thread's temporary buffer is also matched by address, because CopyOut can give it
    // another layer number.
    if (IsTemporary() || this == DraftState().OwnTempBufer.get()) {
        if (e->nom == ekBlockM)
            e->AllClear();
        return nullptr;
    }
    // A step receives the element only if the list is open (es) and has one; undo is tried before
    // redo. Index is the place the element had before removal.
    if (TOtkat *undo = CurrentUndoList(); undo && undo->es && undo->Count() > 0) {
        undo->AddElObl(this, Index, std::move(e));
        return nullptr;
    }
    if (TOtkat *redo = CurrentRedoList(); redo && redo->es && redo->Count() > 0) {
        redo->AddElObl(this, Index, std::move(e));
        return nullptr;
    }
    return e;
}

void TOblBufer::AllClear()
{
    // Plain elements (the lines, arcs... of a read sheet) end with nothing
    // to free or do but their memory, which goes straight back to the
    // store, counted per block: no virtual calls. Elements lie apart in
    // memory: each is asked for a few steps before it is read.
    constexpr std::size_t Ahead = 32;
    ElemStore::TFreeBatch batch;
    while (!FItems.empty()) {
        const std::size_t n = FItems.size();
        if (n > Ahead)
            __builtin_prefetch(FItems[n - 1 - Ahead].get());
        std::unique_ptr<TElement> &e = FItems.back();
        // A non-zero size marks a plain element. release() gives up ownership first, so pop_back
        // drops a null pointer and the memory is not freed twice.
        if (const std::size_t bytes = PlainBytes(*e)) {
            batch.Free(e.release(), bytes);
            FItems.pop_back();
            continue;
        }
        // Settles the pending frees before the nested AllClear starts a batch of its own.
        batch.Flush();
        if (TOblBufer *nested = e->NestedBufer())
            nested->AllClear();
        e->AllClear();
        FItems.pop_back();
    }
}

void TOblBufer::AllDelet()
{
    {
        // Deleting a whole layer would otherwise erase its elements from the drawing one by one.
        // Drawing stays off if it already was, or if the layer is switched off (state 3); the old
        // value returns at the closing brace, before the grips are cleared.
        TDraftValueScope<bool> off(DraftState().DrawOff, DraftState().DrawOff || SostS == 3);
        const int first = FirstIsRamka() ? 1 : 0;
        // Going backwards keeps the remaining indexes valid. The result of Delete is dropped, so
        // an element it hands back is freed here.
        for (int i = Count() - 1; i >= first; --i)
            Delete(i);
    }
    ShapeList().Cleer();
}

void TOblBufer::DeleteMebelElems()
{
    // Backwards, since Delete shifts what follows. Nested lists are handled before their composite
    // is judged, so emptiness passes upwards; a composite that was empty from the start is deleted
    // too.
    for (int i = Count() - 1; i >= 0; --i) {
        TElement *e = FItems[size_t(i)].get();
        if (IsFurnitureKind(e->nom)) {
            Delete(i);
        } else if (TOblBufer *n = e->NestedBufer()) {
            n->DeleteMebelElems();
            if (n->FItems.empty())
                Delete(i);
        }
    }
}

void TOblBufer::Draw()
{
    if (!DrawingOn())
        return;
    // Drawing also renumbers: insertions and removals shift the elements behind them without
    // updating adresEl, and this pass sets it again. Temporary elements keep the link to their
    // source layer.
    const bool link = !IsTemporary();
    for (size_t i = 0; i < FItems.size(); ++i) {
        TElement &e = *FItems[i];
        if (link) {
            e.AdresObl = this;
            e.adresEl = int32_t(i);
        }
        if (!e.TmpNotWidim)
            e.Draw();
    }
}

void TOblBufer::Sdwig(double dx, double dy)
{
    for (auto &e : FItems)
        e->Sdwig(dx, dy);
}

void TOblBufer::MoveElements(const Pnt &P, bool WithMstb)
{
    MoveElements(P.xp, P.yp, WithMstb);
}

void TOblBufer::MoveElements(double OffsetX, double OffsetY, bool WithMstb)
{
    if (WithMstb) {
        // Turns sheet units into model units, the reverse of Gabarit: with mstb 0.1, an offset of
        // 5 becomes 50. mstb must not be zero.
        const double m = DraftState().mstb;
        OffsetX /= m;
        OffsetY /= m;
    }
    Sdwig(OffsetX, OffsetY);
}

void TOblBufer::SetActiv(bool log)
{
    ActivSl = log;
    for (auto &e : FItems) {
        e->widim = log;
        if (TOblBufer *n = e->NestedBufer())
            n->SetActiv(log);
    }
}

void TOblBufer::New_Color(const TPColor &Cl)
{
    for (auto &e : FItems) {
        // For a composite the colour goes to its contents; its own ColorEl is left alone.
        if (TOblBufer *n = e->NestedBufer())
            n->New_Color(Cl);
        else if (e->ColorEl.PoSloy)
            e->NewTL_Color(-1, Cl);
    }
}

void TOblBufer::Zaswet(int Index, bool log)
{
    if (Index < 0 || Index >= Count() || NotWork())
        return;
    TElement &e = *FItems[size_t(Index)];
    if (IsRamka(&e) || !e.widim)
        return;
    // The element may refuse the change, so the flag is compared afterwards and an unchanged one
    // costs no redraw.
    const bool was = e.jrk;
    e.Zaswet(log);
    if (e.jrk != was && DrawingOn())
        e.Draw();
}

void TOblBufer::SoberiPnt(double m)
{
    for (auto &e : FItems)
        if (e->widim && !e->TmpNotWidim)
            e->DaiPnt(m);
}

bool TOblBufer::ReplaceText(TReplaceTextData &Data, bool Replace)
{
    // A text that is replaced leaves the list and a new one takes its place:
    // walk by index, never by iterator.
    bool found = false;
    // ReplaceText stands before the || so that it still runs for later elements once one has
    // matched. The size is read again on each pass because the list may change.
    for (size_t i = 0; i < FItems.size(); ++i)
        found = FItems[i]->ReplaceText(Data, Replace) || found;
    return found;
}

void TOblBufer::dai_lod(int Index, Primitiv &lod) const
{
    // For an empty layer only npr is written; the other fields of lod keep their old values.
    if (FItems.empty()) {
        lod.npr = 0;
        return;
    }
    const TElement &e = *Items(Index);
    lod.npr = e.nom;
    e.DaiGeom(lod);
    lod.tl = e.tipl;
    lod.tns = e.tipns;
    lod.tks = e.tipks;
    lod.Width = e.tolst;
    lod.jrk_swet = e.jrk;
    lod.ColorPr = e.ColorEl;
    lod.Paz = e.Paz;
    lod.inkont = e.inkont;
}

bool TOblBufer::PustoS() const
{
    return FItems.empty() || (FItems.size() == 1 && IsRamka(FItems.front().get()));
}

bool TOblBufer::EsOblSelect() const
{
    return std::any_of(FItems.begin(), FItems.end(), [](const auto &e) { return e->jrk; });
}

bool TOblBufer::EsNotWidim() const
{
    return std::any_of(FItems.begin(), FItems.end(), [](const auto &e) { return e->TmpNotWidim; });
}

// Looks for the first element that counts as drawing. Panels, assemblies, furniture and the other
// kinds listed are skipped, composites count through their contents, and a line of type 0 or a
// hidden simple element does not count.
bool TOblBufer::IsDrawing() const
{
    for (const auto &e : FItems) {
        switch (e->nom) {
        case ekBlockM:
        case ekVtFurniture:
        case ekSmeta:
        case ekSborkaM:
        case ekVtLight:
        case ekMebel35:
            continue;
        default:
            break;
        }
        if (const TOblBufer *n = e->NestedBufer()) {
            if (n->IsDrawing())
                return true;
        } else if (!e->TmpNotWidim && !(e->nom == ekLin && e->tipl == 0)) {
            return true;
        }
    }
    return false;
}

bool TOblBufer::IsModel() const
{
    // The counts descend into ekBlock only, so a panel inside another kind of composite is not
    // noticed.
    return SumCountElems(CountElems(), MakeElemKinds({ekBlockM, ekSborkaM, ekMebel35})) > 0;
}

void TOblBufer::GetCountElems(TCountElems &Counts) const
{
    // Adds to what Counts already holds. A block counts itself and its contents: one block with
    // two lines adds 1 to ekBlock and 2 to ekLin. A hidden block is skipped together with its
    // contents.
    for (const auto &e : FItems) {
        if (e->TmpNotWidim)
            continue;
        CheckKind(e->nom);
        ++Counts[size_t(e->nom - 1)];
        if (e->nom == ekBlock)
            if (const TOblBufer *n = e->NestedBufer())
                n->GetCountElems(Counts);
    }
}

TCountElems TOblBufer::CountElems() const
{
    TCountElems c{};
    GetCountElems(c);
    return c;
}

void TOblBufer::BoxUnion(Pnt &p1, Pnt &p2, bool &Found) const
{
    const double tol = DraftState().DraftTolerance;
    Pnt mn{BoxStart, BoxStart}, mx{-BoxStart, -BoxStart};
    Found = false;
    for (size_t i = 0; i < FItems.size(); ++i) {
        PrefetchAhead(FItems, i);
        TElement &e = *FItems[i];
        if (e.tipl == ltConstruction || e.TmpNotWidim)
            continue;
        Pnt a, b;
        e.Gabarit(a, b);
        // A box whose corners coincide counts as no box. Without this test, the (0, 0) corners
        // that Gabarit gives for an empty buffer would stretch the union to the origin. A vertical
        // line still counts, as its y values differ.
        if (SamePoint(a, b, tol))
            continue;
        GrowBox(a, b, mn, mx);
        Found = true;
    }
    p1 = Found ? mn : Pnt{};
    p2 = Found ? mx : Pnt{};
}

void TOblBufer::Gabarit(Pnt &p1, Pnt &p2) const
{
    bool found = false;
    BoxUnion(p1, p2, found);
    // With mstb 0.1, a model box from (0, 0) to (2000, 1000) becomes (0, 0) to (200, 100).
    const double m = DraftState().mstb;
    p1 = p1 * m;
    p2 = p2 * m;
}

void TOblBufer::GabaritM(Pnt &p1, Pnt &p2) const
{
    bool found = false;
    BoxUnion(p1, p2, found);
}

void TOblBufer::GabaritG(Pnt &p1, Pnt &p2) const
{
    struct Walk
    {
        static void Run(const TOblBufer &B, Pnt &Min, Pnt &Max)
        {
            // The box is kept in locals: the calls could reach Min and Max.
            Pnt mn = Min, mx = Max;
            for (size_t i = 0; i < B.FItems.size(); ++i) {
                PrefetchAhead(B.FItems, i);
                TElement &e = *B.FItems[i];
                if (IsWalkedComposite(e.nom)) {
                    // The box so far is passed in and comes back grown, so nested levels extend
                    // one common box.
                    if (const TOblBufer *n = e.NestedBufer())
                        Run(*n, mn, mx);
                } else if (IsOutlineKind(e.nom) && IsMainLineType(e.tipl) && !e.TmpNotWidim) {
                    Pnt a, b;
                    e.Gabarit(a, b);
                    GrowBox(a, b, mn, mx);
                }
            }
            Min = mn;
            Max = mx;
        }
    };
    // With no outline element found, these values remain and p1 lies above p2, unlike BoxUnion,
    // which returns zero corners.
    p1 = {BoxStart, BoxStart};
    p2 = {-BoxStart, -BoxStart};
    Walk::Run(*this, p1, p2);
}

void TOblBufer::MinMaxPnt(Pnt &px1, Pnt &px2, Pnt &py1, Pnt &py2) const
{
    // The first point of each pair starts high and seeks the minimum, the second starts low and
    // seeks the maximum. They keep these values if the walk yields no point.
    px1 = py1 = {BoxStart, BoxStart};
    px2 = py2 = {-BoxStart, -BoxStart};
    Primitiv scratch;
    WalkOutline(
        *this, scratch, [](const TElement &E) { return !E.TmpNotWidim; },
        [&](const Pnt &P) { UpdateExtremePnts(P, px1, px2, py1, py2); });
}

void TOblBufer::GetPntXY(const Pnt &P, Pnt &pnew, bool pox) const
{
    // P itself is the answer when no outline point shares its coordinate.
    pnew = P;
    double best = -1;
    Primitiv scratch;
    WalkOutline(
        *this, scratch, [](const TElement &E) { return !E.TmpNotWidim && IsMainLineType(E.tipl); },
        [&](const Pnt &Q) {
            // The shared coordinate must match exactly, without a tolerance. For P (10, 0) with
            // pox set, (12, 1) is rejected, (10, 7) gives distance 7 and (10, -4) gives 4, so (10,
            // -4) wins.
            if (pox ? Q.xp != P.xp : Q.yp != P.yp)
                return;
            const double d = pox ? std::fabs(Q.yp - P.yp) : std::fabs(Q.xp - P.xp);
            // A negative best means nothing was found yet; on equal distances the earlier point
            // stays.
            if (best < 0 || d < best) {
                best = d;
                pnew = Q;
            }
        });
}

// ---------------------------------------------------------------------------
// TOblPrimitiv

TOblPrimitiv::~TOblPrimitiv()
{
    AllClear();
}

const Primitiv &TOblPrimitiv::Records(int Index) const
{
    // Selection items have no record, so the last test keeps the return below from dereferencing
    // null.
    if (Index < 0 || Index >= Count() || !FItems[size_t(Index)].Record)
        RaiseListIndexError(Index);
    return FItems[size_t(Index)].Record->P;
}

TElement *TOblPrimitiv::Elements(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)].Elem;
}

void TOblPrimitiv::Add(const Primitiv &Pr)
{
    Insert(Count(), Pr);
}

void TOblPrimitiv::Insert(int ind, const Primitiv &Pr)
{
    if (ind < 0)
        RaiseListIndexError(ind);
    TItem item;
    item.Record = std::make_unique<Tprimitiv>();
    item.Record->P = Pr;
    FItems.insert(FItems.begin() + std::min(ind, Count()), std::move(item));
}

int TOblPrimitiv::FindEl(const Primitiv &Pr) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const Tprimitiv *r = FItems[i].Record.get();
        // Records match by layer and index, not by geometry. Selection items have no record and
        // are passed over.
        if (r && r->P.OblAdres == Pr.OblAdres && r->P.adres == Pr.adres)
            return int(i);
    }
    return -1;
}

void TOblPrimitiv::Del(const Primitiv &Pr)
{
    const int i = FindEl(Pr);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
}

void TOblPrimitiv::AddS(TElement *P, const Primitiv &lod)
{
    // A highlighted element is being deselected: it leaves the list if it is there, and its link
    // is not touched.
    if (lod.jrk_swet) {
        auto it = std::find_if(FItems.begin(), FItems.end(), [P](const TItem &I) { return I.Elem == P; });
        if (it != FItems.end())
            FItems.erase(it);
        return;
    }
    P->AdresObl = lod.OblAdres;
    P->adresEl = lod.adres;
    TItem item;
    item.Elem = P;
    FItems.push_back(std::move(item));
}

void TOblPrimitiv::Es_Izmenenie()
{
    if (!FItems.empty())
        FItems.erase(FItems.begin());
}

void TOblPrimitiv::AllClear()
{
    FItems.clear();
    TextBlock = false;
}

// ---------------------------------------------------------------------------
// The thread's buffers

TOblBufer &TempBufer()
{
    TDraftState &s = DraftState();
    // Created at the first call on this thread; the reference stays good while the state keeps
    // this buffer.
    if (!s.OwnTempBufer)
        s.OwnTempBufer = std::make_unique<TOblBufer>(TempLayerNumber);
    return *s.OwnTempBufer;
}

TOblPrimitiv &PickedList()
{
    TDraftState &s = DraftState();
    if (!s.OwnPickedList)
        s.OwnPickedList = std::make_unique<TOblPrimitiv>(1);
    return *s.OwnPickedList;
}

TShapeList &ShapeList()
{
    TDraftState &s = DraftState();
    if (!s.OwnShapeList)
        s.OwnShapeList = std::make_unique<TShapeList>();
    return *s.OwnShapeList;
}

TOblBufer *OutBufer()
{
    return DraftState().OutBufer;
}

// ---------------------------------------------------------------------------

int SumCountElems(const TCountElems &Counts, const TElemKinds &Kinds)
{
    int sum = 0;
    // Bit k of Kinds selects slot k - 1 of Counts; bit 0 is not looked at.
    for (size_t k = 1; k <= Counts.size(); ++k)
        if (Kinds.test(k))
            sum += Counts[k - 1];
    return sum;
}

bool IsRamka(const TElement *E)
{
    // The kind is tested first, so BlockName is asked of blocks only.
    return E && E->nom == ekBlock && E->BlockName() == QLatin1String("$$$Ramka");
}

bool IsSborkaAsBlock(const TElement *E)
{
    return E && E->nom == ekSborkaM && DraftHooks().IsSborkaAsBlock(*E);
}

void PlaceTempBufer(const Pnt &Target, const Pnt &Base, bool gde, double fi, double ms, bool ris,
                    TOblBufer *Layer)
{
    TOblBufer &temp = TempBufer();
    if (temp.Count() == 0)
        return;
    TDraftState &s = DraftState();
    // If the current number lies beyond the layer table, Layer stays null and is passed on as such
    // to the elements.
    if (!Layer && s.TekNomSl < s.LayerTable.size())
        Layer = s.LayerTable[s.TekNomSl];
    struct TEnd
    {
        // Clears both flags on every way out, including an exception from Affin; they are set to
        // false, not restored to earlier values.
        TDraftState &S;
        ~TEnd()
        {
            S.PlacingFragment = false;
            S.PlacingFragmentEnd = false;
        }
    } end{s};
    s.PlacingFragment = true;
    for (int i = 0; i < temp.Count(); ++i) {
        TElement *e = temp.Items(i);
        // Affin finds its target layer through this link. It replaces the link to the source
        // layer, so TransformTempBufer afterwards would work on Layer.
        e->AdresObl = Layer;
        e->Affin(gde, fi, Target.xp, Target.yp, ms, Base, ris);
    }
}

void TransformTempBufer(const Pnt &Target, const Pnt &Base, bool ris, double fi, double ms)
{
    TOblBufer &temp = TempBufer();
    if (temp.Count() == 0)
        return;
    // Runs before the loop so that the copies are made from the renumbered elements.
    if (ris)
        DraftHooks().RenumberBufferFasteners(temp);
    TOtkat *undo = ris ? CurrentUndoList() : nullptr;
    for (int i = 0; i < temp.Count(); ++i) {
        TElement *e = temp.Items(i);
        TOblBufer *layer = e->AdresObl;
        // Affin does not report whether it made a copy, so growth of the layer's count shows it.
        const int before = layer ? layer->Count() : 0;
        e->Affin(true, fi, Target.xp, Target.yp, ms, Base, ris);
        if (undo && layer && layer->Count() > before) {
            // A layer that grew from 12 to 13 elements has its copy at index 12, recorded as the
            // range 12 to 12. One step per copy is needed because the elements may belong to
            // different layers.
            undo->Add(layer->Count() - 1, layer->Count() - 1, layer);
            undo->AddCount();
        }
    }
}
