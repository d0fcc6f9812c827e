/*
 * Builds a tree of rectangles from the 3D objects of a view, turns their projected line pieces
 * into longer lines, arcs and circles, and measures the result. AddObjects makes the tree and
 * AddHLLine fills its nodes; MoveLinesToOwner can gather a subtree upwards, OptimizeLines fuses
 * the pieces, and CalcRect must run before CalcRectKoef. Parents own their child rectangles, while
 * the drawer's flat list only points to them. Fused elements are owned by the lists that hold
 * them, so code that moves them switches ownership off before clearing the source. Grouping by
 * colour takes lines and elements out of a list, runs an action on each group and puts back what
 * is left.
 */
#include "drawings/DrawingsObjects3DDrawers.h"

#include "drawings/DrawingsClasses.h"
#include "furniture/FurnArticles.h"
#include "geometry/ContourCompare2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Object3D.h"
#include "kernel3d/Plane3D.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

// The stages of one rectangle's pass: four fusing stages of the visible
// lines, four of the hidden ones, the two removals of hidden pieces.
constexpr int ViewRectStages = 10;

// Progress of one rectangle's pass: the stage counter and the progress
// inside the stage mapped onto 0..100, and the pass's cancel flag.
class TViewRectProgress
{
public:
    // Only a reference to the handler is kept, so the handler must outlive this object.
    explicit TViewRectProgress(const THLProgressEvent &AOnProgress) : FOnProgress(AOnProgress) {}

    // The handler sets this through the reference it gets in Report; the fusing code looks at it
    // after each stage.
    bool Cancel = false;

    // Reports the end of a stage.
    void Step()
    {
        ++FStage;
        Report(0);
    }
    void Report(double Inner)
    {
        // Stage 4 with inner progress 50 reports 100 * (4 + 0.5) / 10 = 45. The cap at 100 holds
        // even if more stages are counted than planned.
        if (FOnProgress)
            FOnProgress(std::min(100.0, 100.0 * (FStage + Inner / 100) / ViewRectStages), Cancel);
    }
    int Stage() const noexcept { return FStage; }
    // Lets the counter go back, so that several colour groups share the same four stages.
    void SetStage(int Value) noexcept { FStage = Value; }
    // What the stages themselves report: the inner progress.
    THLProgressEvent Inner()
    {
        // Captures this, so the function must not be used after the progress object is gone. Stop
        // passes a cancel on to the stage that is running.
        return [this](double Percent, bool &Stop) {
            Report(Percent);
            Stop = Stop || Cancel;
        };
    }

private:
    const THLProgressEvent &FOnProgress;
    int FStage = 0;
};

// Moves every element of From to the end of To (From empty afterwards).
void ViewRectTakeAll(T2DElemList &From, std::vector<T2DElement *> &To)
{
    for (T2DElement *e : From)
        if (e)
            To.push_back(e);
    // Without this, Clear would delete the elements that To now points to.
    From.SetOwnsObjects(false);
    From.Clear();
    From.SetOwnsObjects(true);
}

// The four fusing stages on Lines; the fused arcs and circles into Out,
// overlaps merged there. False when cancelled.
bool ViewRectFuse(THLLines &Lines, T2DElemList &Out, TViewRectProgress &Progress, bool MergeInOut)
{
    Lines.FuseByPointKD(Progress.Inner());
    Progress.Step();
    if (Progress.Cancel)
        return false;
    Lines.FuseByLinesKD(Progress.Inner());
    Progress.Step();
    if (Progress.Cancel)
        return false;
    if (MergeInOut) {
        // Out is merged as a whole, so this branch suits a list whose elements may all join each
        // other.
        Lines.FuseLinesToArcsAndCircles(Progress.Inner(), Out);
        Progress.Step();
        if (Progress.Cancel)
            return false;
        MergeOverlappingElements(Out);
    } else {
        // Out may already hold arcs of other colours here. Merging in a separate list keeps this
        // group from joining them.
        T2DElemList made;   // owns what it holds until moved on
        Lines.FuseLinesToArcsAndCircles(Progress.Inner(), made);
        Progress.Step();
        if (!Progress.Cancel)
            MergeOverlappingElements(made);
        // Done after a cancel too, so the arcs fused so far reach Out and are not deleted with the
        // local list.
        std::vector<T2DElement *> taken;
        ViewRectTakeAll(made, taken);
        Out.Reserve(Out.Count() + int(taken.size()));
        for (T2DElement *e : taken)
            Out.Add(e);
        if (Progress.Cancel)
            return false;
    }
    Progress.Step();
    return !Progress.Cancel;
}

} // namespace

// ---------------------------------------------------------------------------
// Lists

TObjectViewRectList::~TObjectViewRectList()
{
    Clear();
}

TObjectViewRect *TObjectViewRectList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QString::asprintf(SysConst::SListIndexError, Index));
    return FItems[size_t(Index)];
}

TObjectViewRect *TObjectViewRectList::Add(TObjectViewRect *Rect)
{
    FItems.push_back(Rect);
    return Rect;
}

void TObjectViewRectList::Clear() noexcept
{
    // A list that does not own its rectangles only forgets them.
    if (FOwnsObjects)
        for (TObjectViewRect *r : FItems)
            delete r;
    FItems.clear();
}

TRectList::TRectList() : TObjectViewRectList(false) {}

TRectList::~TRectList() = default;

int TRectList::RectIndexByObj(const TObject3D *Obj) const noexcept
{
    for (int i = 0; i < Count(); ++i)
        if ((*this)[i]->Obj == Obj)
            return i;
    return -1;
}

TObjectViewRect *TRectList::RectByObj(const TObject3D *Obj) const
{
    // An absent object gives index -1, which Items turns into the exception.
    return Items(RectIndexByObj(Obj));
}

void TRectList::CalcRectsKoefs()
{
    // Uses the extents and FNotDrawSPC left by CalcRect, so CalcRect has to come first.
    for (TObjectViewRect *r : *this)
        r->CalcRectKoef();
}

// ---------------------------------------------------------------------------
// TObjectViewRect

TObjectViewRect::TObjectViewRect(TObjectViewRect *AOwner, TObject3D *AObj) : FOwner(AOwner), Obj(AObj)
{
    if (AOwner)
        FViewDrawer = AOwner->FViewDrawer;
}

TObjectViewRect::~TObjectViewRect() = default;

TObjectViewRect &TObjectViewRect::SizesRoot() noexcept
{
    // Without a drawer, or before its model rectangle exists, the topmost owner takes this role.
    if (FViewDrawer && FViewDrawer->FlatRectList().ModelRect)
        return *FViewDrawer->FlatRectList().ModelRect;
    TObjectViewRect *r = this;
    while (r->FOwner)
        r = r->FOwner;
    return *r;
}

void TObjectViewRect::AddObjects(const TList3D &List)
{
    // Room for the whole list is reserved up front, though skipped objects and dimensions leave
    // some unused; TrimCapacity gives the rest back.
    RectList.SetCapacity(RectList.Count() + List.Count());
    TRectList *flat = FViewDrawer ? &FViewDrawer->FlatRectList() : nullptr;
    if (flat)
        flat->SetCapacity(flat->Count() + List.Count());
    const bool hidden = CreateDrawingsParams().ActiveSet()->AddHiddenObjects;
    for (TObject3D *o : List) {
        // Skipping an invisible list leaves out everything inside it as well.
        if (!o->Visible() && !hidden)
            continue;
        // TModelLimits is matched by exact class, the other two together with their descendants.
        if (o->ClassType() == TModelLimits::StaticClass() || o->InheritsFrom(TAuxLine3D::StaticClass()) ||
            o->InheritsFrom(TLightSource::StaticClass()))
            continue;
        auto *list = o->InheritsFrom(T3DObjectList::StaticClass()) ? static_cast<T3DObjectList *>(o) : nullptr;
        if (list && list->Count() == 0)
            continue;
        if (o->InheritsFrom(TSize3D::StaticClass())) {
            // Dimensions get no rectangle of their own, however deep they lie in the tree.
            SizesRoot().Sizes.Add(o);
            continue;
        }
        auto *child = RectList.Add(new TObjectViewRect(this, o));
        // The parent enters the flat list before its children, as the recursion comes afterwards.
        if (flat)
            flat->Add(child);
        if (list) {
            TList3D children;
            children.AddList(list);
            child->AddObjects(children);
        }
    }
    RectList.TrimCapacity();
}

void TObjectViewRect::AddHLLine(THLLine *HLLine, bool Visible)
{
    // Depth is ignored, so a line seen end-on is dropped as a point. Both differences must be
    // small: (10, 5) to (10, 80) stays because y differs.
    if (std::fabs(HLLine->Pos1.x - HLLine->Pos2.x) < GeomAccuracy &&
        std::fabs(HLLine->Pos1.y - HLLine->Pos2.y) < GeomAccuracy)
        return;
    (Visible ? VisibleLines : HiddenLines).Add(HLLine);
    HLLine->UpdateData();
}

void TObjectViewRect::MoveLinesToOwner()
{
    // Children go first, so their content is already here when this rectangle passes everything on
    // to its owner.
    for (TObjectViewRect *c : RectList)
        c->MoveLinesToOwner();
    if (!FOwner)
        return;
    auto moveLines = [](THLLines &From, THLLines &To) {
        To.Items.insert(To.Items.end(), From.Items.begin(), From.Items.end());
        From.Clear();
    };
    auto moveElems = [](T2DElemList &From, T2DElemList &To) {
        To.Reserve(To.Count() + From.Count());
        for (int i = 0; i < From.Count(); ++i)
            To.Add(From.Objects(i));
        // The elements now belong to To.
        const bool owns = From.OwnsObjects();
        // Ownership is off while clearing, otherwise the moved elements would be deleted; the
        // previous setting is restored afterwards.
        From.SetOwnsObjects(false);
        From.Clear();
        From.SetOwnsObjects(owns);
    };
    moveLines(VisibleLines, FOwner->VisibleLines);
    moveLines(HiddenLines, FOwner->HiddenLines);
    moveElems(VisibleArcs, FOwner->VisibleArcs);
    moveElems(HiddenArcs, FOwner->HiddenArcs);
    for (TObject3D *s : Sizes)
        FOwner->Sizes.Add(s);
    Sizes.Clear();
}

void TObjectViewRect::OptimizeLines(const THLProgressEvent &OnProgress, bool OptimizeInBlocks)
{
    TViewRectProgress progress(OnProgress);
    // Gives the handler a chance to cancel before any work is done.
    progress.Report(0);
    if (progress.Cancel)
        return;
    if (OptimizeInBlocks) {
        const int n = RectList.Count();
        for (int k = 0; k < n; ++k) {
            // The nested call returns nothing, so a cancel inside a child is noted here to end the
            // loop.
            bool stop = false;
            THLProgressEvent share;
            if (OnProgress)
                share = [&OnProgress, &stop, k, n](double Percent, bool &Cancel) {
                    // Each child gets an equal part of the range: the second of four at 50 percent
                    // reports 100 * 1 / 4 + 50 / 4 = 37.5.
                    OnProgress(100.0 * k / n + Percent / n, Cancel);
                    stop = stop || Cancel;
                };
            RectList[k]->OptimizeLines(share, true);
            if (stop)
                return;
        }
    }
    if (VisibleLines.Count() > 0) {
        // Every colour group runs the same four stages.
        const int first = progress.Stage();
        // ProcessLinesByColor cannot be broken off. After a cancel the remaining groups pass
        // through unfused, and their lines still return to the list.
        bool stopped = false;
        ProcessLinesByColor(VisibleLines, [&](THLLines &Group, uint32_t) {
            progress.SetStage(first);
            if (!stopped && !ViewRectFuse(Group, VisibleArcs, progress, false))
                stopped = true;
        });
        if (stopped)
            return;
        // Sets the counter to the end of the four stages, however many colour groups there were.
        progress.SetStage(first + 4);
    }
    // Hidden lines are fused as one group, without a split by colour, so merging directly in
    // HiddenArcs is enough.
    if (HiddenLines.Count() > 0 && !ViewRectFuse(HiddenLines, HiddenArcs, progress, true))
        return;
    if (VisibleLines.Count() > 0 && HiddenLines.Count() > 0) {
        // Runs after both sets have been fused, so the comparison works on the joined lines and
        // not on the short pieces.
        VisibleLines.RemoveInvisibleUnderVisible(HiddenLines);
        progress.Step();
        if (progress.Cancel)
            return;
    }
    if (VisibleArcs.Count() > 0 && HiddenArcs.Count() > 0) {
        RemoveInvisibleArcsUnderVisible(VisibleArcs, HiddenArcs);
        progress.Step();
    }
}

bool TObjectViewRect::CalcRect()
{
    // The first box is taken as it is, so the initial zeros of Min and Max never widen the extent.
    // If nothing contributes, the old values stay.
    bool any = false;
    auto widen = [&](const T2DPoint &AMin, const T2DPoint &AMax) {
        if (!any) {
            Min = AMin;
            Max = AMax;
            any = true;
            return;
        }
        Min = T2DPoint{std::min(Min.x, AMin.x), std::min(Min.y, AMin.y)};
        Max = T2DPoint{std::max(Max.x, AMax.x), std::max(Max.y, AMax.y)};
    };
    T2DPoint a{}, b{};
    for (const THLLines *l : {&VisibleLines, &HiddenLines})
        if (l->Count() > 0) {
            l->Gabarits(a, b);
            widen(a, b);
        }
    for (const T2DElemList *l : {&VisibleArcs, &HiddenArcs})
        for (const T2DElement *e : *l)
            if (e) {
                e->Gabarits(a, b);
                widen(a, b);
            }
    // Calling CalcRect on each child also refreshes that child's own extent. Own lines (0,
    // 0)-(100, 20) and a child (80, -10)-(150, 15) give (0, -10)-(150, 20) with the centre at (75,
    // 5).
    for (TObjectViewRect *c : RectList)
        if (c->CalcRect())
            widen(c->Min, c->Max);
    if (any)
        Center = T2DPoint{(Min.x + Max.x) / 2, (Min.y + Max.y) / 2};
    // An empty rectangle and every rectangle of an avStandart view are excluded from leaders.
    FNotDrawSPC = !any || (FViewDrawer && FViewDrawer->ViewType() == avStandart);
    return any;
}

double TObjectViewRect::AreaRect() const noexcept
{
    return std::fabs(Max.x - Min.x) * std::fabs(Max.y - Min.y);
}

void TObjectViewRect::CalcRectKoef() noexcept
{
    if (FNotDrawSPC) {
        // Lies far above any real ratio, which is at most 1.
        KoefRect = 999999.0;
        return;
    }
    const double w = std::fabs(Max.x - Min.x), h = std::fabs(Max.y - Min.y);
    const double big = std::max(w, h);
    // 200 x 50 gives 0.25 and a square gives 1; an extent that is a single point gives 0 instead
    // of a division by zero.
    KoefRect = big > 0 ? std::min(w, h) / big : 0;
}

// ---------------------------------------------------------------------------
// Colour groups

uint32_t TObjectColorCache::Color(const TObject3D *Obj)
{
    // Lines and elements without an object share this one colour and so form a group together.
    if (!Obj)
        return clNoColor3D;
    const auto it = FMap.find(Obj);
    if (it != FMap.end())
        return it->second;
    const uint32_t c = TDrawingObjHelper::ObjColor(*Obj);
    FMap.emplace(Obj, c);
    return c;
}

void ProcessLinesByColor(THLLines &Lines, const TLinesByColorAction &Action)
{
    // Lives for this call only, so a colour changed later is read again next time.
    TObjectColorCache colors;
    std::vector<THLLine *> work;
    work.swap(Lines.Items);
    Lines.Items.reserve(work.size());
    std::vector<THLLine *> rest;
    rest.reserve(work.size());
    THLLines group;
    while (!work.empty()) {
        group.Clear();
        rest.clear();
        const uint32_t colour = colors.Color(work.back()->Owner);
        for (auto it = work.rbegin(); it != work.rend(); ++it)
            if (colors.Color((*it)->Owner) == colour)
                group.Add(*it);
            else
                rest.push_back(*it);
        // rest holds the others from the last to the first: back in order.
        std::reverse(rest.begin(), rest.end());
        work.swap(rest);
        Action(group, colour);
        // Takes what the action left in the group, which may be fewer lines than it was given.
        Lines.Items.insert(Lines.Items.end(), group.Items.begin(), group.Items.end());
    }
    Lines.Items.shrink_to_fit();
}

namespace {

const TObject3D *ViewRectElemObject(const T2DElement *E)
{
    // Data pointing to something other than a 3D object counts as no object.
    return E ? dynamic_cast<const TObject3D *>(E->Data) : nullptr;
}

} // namespace

void ProcessArcsByColor(T2DElemList &Elems, const TArcsByColorAction &Action)
{
    TObjectColorCache colors;
    std::vector<T2DElement *> work(Elems.begin(), Elems.end());
    // While the groups are out, Elems holds nothing of its own; the handled
    // groups and whatever is not handed out yet return to it, owned again,
    // also on an exception.
    Elems.SetOwnsObjects(false);
    Elems.Clear();
    std::vector<T2DElement *> done;
    done.reserve(work.size());
    // Declared after done and work, so its destructor runs while both vectors still exist.
    struct TRestore
    {
        T2DElemList &List;
        std::vector<T2DElement *> &Done, &Pending;
        ~TRestore()
        {
            List.SetOwnsObjects(true);
            List.Reserve(int(Done.size() + Pending.size()));
            for (auto *l : {&Done, &Pending})
                for (T2DElement *e : *l)
                    if (e)
                        List.Add(e);
        }
    } restore{Elems, done, work};
    std::vector<T2DElement *> rest;
    while (!work.empty()) {
        rest.clear();
        // The group owns its elements while the action works on them: what
        // the action deletes is freed.
        T2DElemList group;
        const uint32_t colour = colors.Color(ViewRectElemObject(work.back()));
        for (auto it = work.rbegin(); it != work.rend(); ++it)
            if (colors.Color(ViewRectElemObject(*it)) == colour)
                group.Add(*it);
            else
                rest.push_back(*it);
        std::reverse(rest.begin(), rest.end());
        // From here work holds only elements not yet handed out, which is what the restorer puts
        // back if the action throws.
        work.swap(rest);
        Action(group, colour);
        // Empties the group before its destructor runs, so the surviving elements are not deleted
        // with it.
        ViewRectTakeAll(group, done);
    }
}

void RemoveInvisibleArcsUnderVisible(const T2DElemList &Visible, T2DElemList &Hidden)
{
    // Runs from the end so that a deletion does not shift the items still to be checked.
    for (int i = Hidden.Count() - 1; i >= 0; --i) {
        const T2DElement *h = Hidden.Objects(i);
        if (!h)
            continue;
        for (const T2DElement *v : Visible) {
            if (!v)
                continue;
            // Merging changes its list, so it works on copies and the originals stay intact.
            T2DElemList scratch;
            scratch.AddCopy(*h);
            scratch.AddCopy(*v);
            MergeOverlappingElements(scratch);
            // Covered means that merging adds nothing to the visible element. For a visible arc of
            // 0 to 90 degrees, a hidden one of 20 to 60 merges back into 0 to 90 and is deleted,
            // while 80 to 120 gives 0 to 120 and stays. A hidden element covered only by two
            // visible ones together also stays.
            if (scratch.Count() == 1 && TContourComparator::CompareElems(*scratch.Objects(0), *v)) {
                Hidden.Delete(i);
                // The hidden element is gone from the list, so it must not be compared with
                // further visible ones.
                break;
            }
        }
    }
}

} // namespace drawings
