/*
 * Groups the drilled holes of a view into dimension rows and spreads these over its four sides.
 * AddSizeFromHoles turns a hole list into a chain of points, each holding copies of the holes that
 * share a coordinate, and the group of a side owns its chains. ArrangeSizes or SortGroups then
 * settles their order before drawing, which picks one hole per point and stores each row's height
 * for GetAllSizeHeight to sum. Text height and scale come from the shared drafting state, other
 * choices from the active parameter set.
 */
#include "drawings/DrawingsDrawersSizes.h"

#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsParams.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

// Holes and points of one coordinate sort as equal within this.
constexpr double SizesSortEps = 1e-10;
// Holes of one chain point share their coordinate within this.
constexpr double SizesPointTol = 0.001;

double SizesCoord(const TDrilledHole &Hole, TSortAxis Axis) noexcept
{
    // Any axis other than sAxisX reads y, sNone included.
    return Axis == sAxisX ? Hole.Position.x : Hole.Position.y;
}

int SizesCompareValues(double A, double B) noexcept
{
    // Nearly equal values count as equal, so the stable sorts keep such holes and points in their
    // earlier order.
    if (std::fabs(A - B) <= SizesSortEps)
        return 0;
    return A < B ? -1 : 1;
}

// Twice the dimension-text height in drawing units.
double SizesGap()
{
    const TDraftState &st = DraftState();
    return 2 * st.ParRazmer80.htxtrn / st.mstb;
}

const TCreateDrawingsParamsDrawing &SizesDrawingSet()
{
    // Needs an active set, which is dereferenced at once.
    return *CreateDrawingsParams().ActiveSet()->Drawing;
}

} // namespace

TSortAxis SizedGroupAxis(TSizedGroup Group) noexcept
{
    switch (Group) {
    case sLeft:
    case sRight:
        return sAxisY;
    case sTop:
    case sBottom:
        return sAxisX;
    default:
        return sNone;
    }
}

TSortAxis CrossSortAxis(TSortAxis Axis) noexcept
{
    return Axis == sAxisX ? sAxisY : Axis == sAxisY ? sAxisX : sNone;
}

bool SizedGroupIsHorizontal(TSizedGroup Group) noexcept
{
    return Group == sTop || Group == sBottom;
}

int TSorterHoles::Compare(const TDrilledHole &A, const TDrilledHole &B) const noexcept
{
    return SizesCompareValues(SizesCoord(A, SortAxis), SizesCoord(B, SortAxis));
}

int TSorterTSizePoints::Compare(const TSizePoint &A, const TSizePoint &B) const
{
    return SizesCompareValues(A.FirstCoord(SortAxis), B.FirstCoord(SortAxis));
}

// ---------------------------------------------------------------------------
// TSizePoint

TDrilledHole *TSizePoint::AddHole(const TDrilledHole &Hole)
{
    // The point owns a copy, so the caller's hole may change or go. The returned pointer stays
    // valid as the list grows, because the list holds pointers and not the holes themselves.
    FItems.push_back(Hole.MakeCopy());
    return FItems.back().get();
}

void TSizePoint::Sort(const TSorterHoles &Sorter, bool AReverse)
{
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&Sorter](const auto &A, const auto &B) { return Sorter.Compare(*A, *B) < 0; });
    if (AReverse)
        std::reverse(FItems.begin(), FItems.end());
}

double TSizePoint::FirstCoord(TSortAxis Axis) const
{
    // Needs at least one hole; the first one speaks for the whole point.
    return SizesCoord(*Items(0), Axis);
}

// ---------------------------------------------------------------------------
// TSize

std::unique_ptr<TSize> TSize::CreateCopy() const
{
    // The group goes in through the constructor and the height separately, because Assign takes
    // over only the points.
    auto copy = std::make_unique<TSize>(Group);
    copy->Assign(*this);
    for (int i = 0; i < SizedHoles.Count(); ++i)
        copy->SizedHoles.AddHole(*SizedHoles[i]);
    copy->Height = Height;
    return copy;
}

void TSize::Assign(const TSize &Source)
{
    for (const auto &p : Source.FItems) {
        TSizePoint *n = AddNew();
        for (int i = 0; i < p->Count(); ++i)
            n->AddHole(*(*p)[i]);
    }
}

TSizePoint *TSize::AddNew()
{
    FItems.push_back(std::make_unique<TSizePoint>());
    return FItems.back().get();
}

void TSize::GetSizedHoleRefs(TSizedGroup AGroup, std::vector<const TDrilledHole *> &Refs)
{
    Refs.clear();
    Refs.reserve(FItems.size());
    // Within a point the holes differ across the row, so they are sorted by the other axis. This
    // reorders the chain's own points.
    const TSorterHoles sorter(CrossSortAxis(SizedGroupAxis(AGroup)));
    const bool reverse = !SizesDrawingSet().DrawFastImmediate;
    // Picks the hole for the given side. For a right row with holes at x 20 and 580 it is 580 with
    // DrawFastImmediate and 20 without; for a left row it is the other way round.
    const bool last = AGroup == sRight || AGroup == sTop;
    for (const auto &p : FItems) {
        p->Sort(sorter, reverse);
        if (p->Count() == 0)
            throw Exception(QStringLiteral("SPoint.Count = 0"));
        // One pointer per point, in the order of the points. They refer to the chain's own holes
        // and hold only while its points are unchanged.
        Refs.push_back((*p)[last ? p->Count() - 1 : 0]);
    }
}

void TSize::GetSizedHoles(TSizedGroup AGroup, TSizePoint &ASizedHoles)
{
    ASizedHoles.Clear();
    std::vector<const TDrilledHole *> refs;
    GetSizedHoleRefs(AGroup, refs);
    for (const TDrilledHole *h : refs)
        ASizedHoles.AddHole(*h);
}

int TSize::GetRealCountHoles() const noexcept
{
    int n = 0;
    for (const auto &p : FItems)
        n += p->Count();
    return n;
}

void TSize::Merge(const TSize &Source)
{
    const TSortAxis axis = SizedGroupAxis(Group);
    for (const auto &src : Source.FItems) {
        if (src->Count() == 0)
            continue;
        const double v = src->FirstCoord(axis);
        TSizePoint *target = nullptr;
        // A point within 0.001 takes the holes in; otherwise a new one is appended. Merging points
        // at 200.0004 and 300 into 100 and 200 gives three points. New ones stand at the end, so
        // SortSizePoints is needed where order matters.
        for (const auto &p : FItems)
            if (p->Count() > 0 && std::fabs(p->FirstCoord(axis) - v) < SizesPointTol) {
                target = p.get();
                break;
            }
        if (!target)
            target = AddNew();
        for (int i = 0; i < src->Count(); ++i)
            target->AddHole(*(*src)[i]);
    }
}

void TSize::SortSizePoints()
{
    std::stable_sort(FItems.begin(), FItems.end(), TSorterTSizePoints(SizedGroupAxis(Group)));
}

// ---------------------------------------------------------------------------
// TGroupSizes

TSize *TGroupSizes::Add(std::unique_ptr<TSize> ASize)
{
    FItems.push_back(std::move(ASize));
    return FItems.back().get();
}

void TGroupSizes::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(QString::asprintf(SysConst::SListIndexError, Index));
    FItems.erase(FItems.begin() + Index);
}

std::unique_ptr<TSize> TGroupSizes::Extract(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(QString::asprintf(SysConst::SListIndexError, Index));
    // Ownership passes to the caller; the emptied slot is then removed, so the list never keeps a
    // null chain.
    std::unique_ptr<TSize> s = std::move(FItems[size_t(Index)]);
    FItems.erase(FItems.begin() + Index);
    return s;
}

void TGroupSizes::AddSizeFromHoles(std::vector<TDrilledHole *> &HoleList)
{
    const TSortAxis axis = SizedGroupAxis(Group);
    // Sorts the caller's list itself; equal coordinates have to be neighbours for the grouping
    // below.
    std::stable_sort(HoleList.begin(), HoleList.end(), TSorterHoles(axis));
    auto chain = std::make_unique<TSize>(Group);
    size_t i = 0;
    while (i < HoleList.size()) {
        const TDrilledHole &h = *HoleList[i++];
        if (!HoleIsUsed(h))
            continue;
        if (THoleType::IsTorecHole(h) && TDrawingCalc::TorecHoleAxis(h) == axis)
            continue;
        TSizePoint *p = chain->AddNew();
        p->AddHole(h);
        // Holes are compared with the first one of the point and not with their neighbour, so a
        // point cannot drift: of 100, 100.0008 and 100.0016 the third starts a new point.
        const double v = SizesCoord(h, axis);
        while (i < HoleList.size() && std::fabs(SizesCoord(*HoleList[i], axis) - v) < SizesPointTol)
            p->AddHole(*HoleList[i++]);
    }
    // If no hole qualified, the group gets no empty chain.
    if (chain->Count() > 0)
        Add(std::move(chain));
}

void TGroupSizes::MoveItems(TGroupSizes &Source)
{
    FItems.reserve(FItems.size() + Source.FItems.size());
    // Taken from the back, so chains with equally many points leave the stable SortSizes in the
    // reverse of their source order.
    for (auto it = Source.FItems.rbegin(); it != Source.FItems.rend(); ++it)
        FItems.push_back(std::move(*it));
    Source.FItems.clear();
}

void TGroupSizes::SortSizes()
{
    // Chains with the most points come first, and DrawGroupSizes draws the first one nearest to
    // the view.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const auto &A, const auto &B) { return A->Count() > B->Count(); });
}

double TGroupSizes::GetAllSizeHeight(bool AddOffs, bool AddGabSize) const
{
    double h = 0;
    // The heights are set while the rows are drawn, so the sum tells the used room only after
    // that.
    for (const auto &s : FItems)
        h += s->Height;
    const double a = SizesGap();
    // The side that carries the overall size needs one more gap; a group without an owner cannot
    // know this and gets none.
    if (AddGabSize && SizesDrawingSet().GabaritSize != gsNone && Owner && Owner->GetGabSizesPos().Has(Group))
        h += a;
    if (AddOffs && (Group == sLeft || Group == sTop))
        h += a;
    return h;
}

void TGroupSizes::GetBasePoints(TSizedBase GabPos, double Distance, Pnt &Start, Pnt &Base, Pnt &Opposite) const
{
    // Start and Opposite are the two ends along the side, and Base is Start moved outwards by
    // Distance. If GabPos names neither end, Start and Opposite keep the caller's values, and Base
    // is built from that Start.
    if (Group == sLeft || Group == sRight) {
        if (GabPos.Has(sTop)) {
            Start = Bounds.Top;
            Opposite = Bounds.Bottom;
        } else if (GabPos.Has(sBottom)) {
            Start = Bounds.Bottom;
            Opposite = Bounds.Top;
        }
        Base = Group == sLeft ? Pnt{Bounds.Left.xp - Distance, Start.yp} : Pnt{Bounds.Right.xp + Distance, Start.yp};
    } else if (Group == sTop || Group == sBottom) {
        if (GabPos.Has(sLeft)) {
            Start = Bounds.Left;
            Opposite = Bounds.Right;
        } else if (GabPos.Has(sRight)) {
            Start = Bounds.Right;
            Opposite = Bounds.Left;
        }
        Base = Group == sTop ? Pnt{Start.xp, Bounds.Top.yp + Distance} : Pnt{Start.xp, Bounds.Bottom.yp - Distance};
    }
}

// ---------------------------------------------------------------------------
// TSizesList

TSizesList::TSizesList()
    : FLeft(std::make_unique<TGroupSizes>(sLeft, this)), FRight(std::make_unique<TGroupSizes>(sRight, this)),
      FTop(std::make_unique<TGroupSizes>(sTop, this)), FBottom(std::make_unique<TGroupSizes>(sBottom, this))
{
}

TSizesList::~TSizesList() = default;

TGroupSizes *TSizesList::GetSizesGroup(TSizedGroup Group) noexcept
{
    switch (Group) {
    case sLeft:
        return FLeft.get();
    case sRight:
        return FRight.get();
    case sTop:
        return FTop.get();
    case sBottom:
        return FBottom.get();
    default:
        return nullptr;
    }
}

int TSizesList::Count() const noexcept
{
    return FLeft->Count() + FRight->Count() + FTop->Count() + FBottom->Count();
}

void TSizesList::Clear() noexcept
{
    FLeft->Clear();
    FRight->Clear();
    FTop->Clear();
    FBottom->Clear();
}

TSizedBase TSizesList::GetGabSizesPos() const noexcept
{
    TSizedBase r;
    // Overall sizes go where fewer chains stand, and a tie gives bottom and left. The result holds
    // exactly one side of each pair.
    r.Include(FTop->Count() < FBottom->Count() ? sTop : sBottom);
    r.Include(FRight->Count() < FLeft->Count() ? sRight : sLeft);
    return r;
}

void TSizesList::ArrangePair(TGroupSizes &First, TGroupSizes &Second, const TBoundRect4P &Bounds)
{
    const double k = SizesGap();
    // Both sides are emptied into this temporary group, so each chain is placed anew and the costs
    // count only chains already assigned.
    TGroupSizes work(sNil, this);
    work.MoveItems(First);
    work.MoveItems(Second);
    work.SortSizes();
    // The cost of a side: the room of the chains already there for every
    // point, plus how far the points lie from that side.
    std::vector<const TDrilledHole *> rep;
    auto cost = [&](TSize &C, const TGroupSizes &Side) {
        C.GetSizedHoleRefs(Side.Group, rep);
        double d = 0;
        for (const TDrilledHole *h : rep) {
            const TVector3d &p = h->Position;
            switch (Side.Group) {
            case sTop:
                d += Bounds.Top.yp - p.y;
                break;
            case sBottom:
                d += p.y - Bounds.Bottom.yp;
                break;
            case sLeft:
                d += p.x - Bounds.Left.xp;
                break;
            default:
                d += Bounds.Right.xp - p.x;
                break;
            }
        }
        // With a gap of 7, two chains already on the side and three points whose distances add up
        // to 60, the cost is 7 * 2 * 3 + 60 = 102.
        return k * Side.Count() * double(rep.size()) + d;
    };
    // The chains are taken from the front, most points first.
    for (int i = 0; i < work.Count(); ++i) {
        TSize &c = *work[i];
        // Both costs are needed before the move, which leaves a null slot in work. The slots stay
        // until the loop ends, so the indices remain right; a tie goes to Second.
        const double costFirst = cost(c, First);
        const double costSecond = cost(c, Second);
        (costFirst < costSecond ? First : Second).FItems.push_back(std::move(work.FItems[size_t(i)]));
    }
    work.FItems.clear();
}

void TSizesList::ArrangeSizes(const TBoundRect4P &Bounds)
{
    // Chains change only between opposite sides, because a chain's points are grouped along one
    // axis and would not fit a row of the other.
    ArrangePair(*FTop, *FBottom, Bounds);
    ArrangePair(*FLeft, *FRight, Bounds);
}

void TSizesList::SortGroups()
{
    FLeft->SortSizes();
    FRight->SortSizes();
    FTop->SortSizes();
    FBottom->SortSizes();
}

} // namespace drawings
