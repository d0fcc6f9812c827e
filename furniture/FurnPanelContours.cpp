// Contour preparation of the panel: the panel contour is chained into nested,
// oriented contours, every banded element is moved by its band's offset in
// the panel's contour mode, and the corners the offsets opened are closed
// again. Each prepared element keeps a record (its Data) of the contour
// element, band and side material it stands for.
#include "furniture/FurnPanel.h"
#include "furniture/FurnStored.h"

#include "geometry/ContourContainment2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"

#include <algorithm>
#include <cmath>

namespace {

using TRecordList = std::vector<std::unique_ptr<TElemButtInfo>>;

TElemButtInfo *RecordOf(const T2DElement *E) noexcept
{
    return E ? dynamic_cast<TElemButtInfo *>(E->Data) : nullptr;
}

// Moves E by D to its right-hand side (away from the material of a contour
// oriented with the material on its left); a negative D moves it into the
// material. Kinds other than lines, arcs and circles stay.
void MoveElement(T2DElement &E, double D)
{
    switch (E.ElType()) {
    case etLine: {
        auto &l = E.AsLine();
        const double a = l.LineAngle() - HalfPi;
        const T2DPoint shift{D * std::cos(a), D * std::sin(a)};
        l.Pos1 = Add2D(l.Pos1, shift);
        l.Pos2 = Add2D(l.Pos2, shift);
        break;
    }
    case etArc: {
        auto &a = E.AsArc();
        const double r = std::max(a.ArcDir ? a.ArcRadius() + D : a.ArcRadius() - D, GeomAccuracy);
        a.Pos1 = PolarPoint2D(a.Center, r, a.Pos1Angle());
        a.Pos2 = PolarPoint2D(a.Center, r, a.Pos2Angle());
        break;
    }
    case etCircle: {
        auto &c = E.AsCircle();
        c.CirRadius = std::max(c.Dir ? c.CirRadius - D : c.CirRadius + D, GeomAccuracy);
        break;
    }
    default:
        break;
    }
}

T2DPoint StartOf(const T2DElement &E)
{
    return E.IsLine() ? E.AsLine().Pos1 : E.AsArc().Pos1;
}

T2DPoint EndOf(const T2DElement &E)
{
    return E.IsLine() ? E.AsLine().Pos2 : E.AsArc().Pos2;
}

// The ends are moved along their own curve (a point of an arc's circle
// keeps the arc on it).
void SetStart(T2DElement &E, const T2DPoint &P)
{
    if (E.IsLine())
        E.AsLine().Pos1 = P;
    else
        E.AsArc().Pos1 = P;
}

void SetEnd(T2DElement &E, const T2DPoint &P)
{
    if (E.IsLine())
        E.AsLine().Pos2 = P;
    else
        E.AsArc().Pos2 = P;
}

// The meeting point of the extensions of E (its end) and F (its start): two
// lines at the crossing of their lines, a line and an arc on the arc's circle
// ahead of the line and of the arc. Two arcs do not meet this way.
bool ExtendedMeeting(const T2DElement &E, const T2DElement &F, T2DPoint &P)
{
    if (E.IsLine() && F.IsLine()) {
        const auto &a = E.AsLine();
        const auto &b = F.AsLine();
        double t = 0;
        if (!IntersectLinesParam2D(a.Pos1, a.LineDir(), b.Pos1, b.LineDir(), t))
            return false;
        P = AddScaled2D(a.Pos1, a.LineDir(), t);
        return true;
    }
    if (E.IsLine() == F.IsLine())
        return false;
    const bool lineFirst = E.IsLine();
    const T2DLine &line = lineFirst ? E.AsLine() : F.AsLine();
    const T2DArc &arc = lineFirst ? F.AsArc() : E.AsArc();
    const T2DPoint dir = line.LineDir();
    double t[2] = {0, 0};
    const int n = IntersectLineCircleParams2D(line.Pos1, dir, arc.Center, arc.ArcRadius(), t[0], t[1]);
    const T2DPoint chord = Sub2D(arc.Pos2, arc.Pos1);
    const T2DPoint a = EndOf(E);
    bool found = false;
    for (int i = 0; i < n; ++i) {
        if (lineFirst ? !(t[i] > GeomAccuracy) : !(t[i] < 1 - GeomAccuracy))
            continue;
        const T2DPoint q = AddScaled2D(line.Pos1, dir, t[i]);
        // Measured along the arc's chord: ahead of its start when the arc
        // comes first, before its end when it follows.
        const bool onSide = lineFirst ? Dot2D(Sub2D(q, arc.Pos2), chord) < 0 : Dot2D(Sub2D(q, arc.Pos1), chord) > 0;
        if (!onSide)
            continue;
        if (!found || Distance2D(q, a) < Distance2D(P, a))
            P = q;
        found = true;
    }
    return found;
}

// Closes the gap between E's end and F's start after their offsets; returns
// the joint element to insert between them, or null when none is needed.
std::unique_ptr<T2DElement> JoinPair(T2DElement &E, T2DElement &F)
{
    if (!(E.IsLine() || E.IsArc()) || !(F.IsLine() || F.IsArc()))
        throw E2DError(QStringLiteral("Invalid element type"));
    const T2DPoint a = EndOf(E);
    const T2DPoint b = StartOf(F);
    if (IsEqualPoints2D(a, b))
        return nullptr;

    T2DPoint p1, p2;
    const int n = E.Intersect(F, p1, p2);
    if (n >= 1 && !IsEqualPoints2D(p1, StartOf(E))) {
        const T2DPoint p = (n == 2 && Distance2D(p2, a) < Distance2D(p1, a)) ? p2 : p1;
        SetEnd(E, p);
        SetStart(F, p);
        return nullptr;
    }

    T2DPoint p;
    if (ExtendedMeeting(E, F, p)) {
        SetEnd(E, p);
        SetStart(F, p);
        return nullptr;
    }

    // A rounded corner around the old corner: the elements are moved back
    // by the larger offset, where they meet is the corner.
    const TElemButtInfo *re = RecordOf(&E);
    const TElemButtInfo *rf = RecordOf(&F);
    const double r = std::max(re ? re->Thickness : 0.0, rf ? rf->Thickness : 0.0);
    const auto ce = E.MakeCopy();
    const auto cf = F.MakeCopy();
    MoveElement(*ce, -r);
    MoveElement(*cf, -r);
    if (ce->Intersect(*cf, p1, p2) == 1) {
        const T2DPoint q1 = E.ClosestPoint(p1);
        const T2DPoint q2 = F.ClosestPoint(p1);
        SetEnd(E, q1);
        SetStart(F, q2);
        if (Distance2D(q1, q2) <= 0.1)
            return std::make_unique<T2DLine>(q1, q2);
        auto arc = std::make_unique<T2DArc>(q1, q2, p1, true);
        if (arc->ArcAngle() > Pi)
            arc->InvertDir();
        return arc;
    }
    return std::make_unique<T2DLine>(a, b);
}

// Closes every gap of a contour whose elements were moved: the pairs are
// visited from the end, so the joints inserted do not shift the pairs still
// to come; the closing pair's joint goes to the end.
void RejoinContour(T2DElemList &C, TRecordList &Records)
{
    const int n = C.Count();
    if (n < 2)
        return;
    const auto insert = [&](std::unique_ptr<T2DElement> Joint, const T2DElement &E, const T2DElement &F, int At) {
        auto rec = std::make_unique<TElemButtInfo>();
        rec->ElemIndex = -1;
        const TElemButtInfo *re = RecordOf(&E);
        const TElemButtInfo *rf = RecordOf(&F);
        rec->Material = re && re->Material ? re->Material : (rf ? rf->Material : nullptr);
        rec->OrderedElem = Joint.get();
        Joint->Data = rec.get();
        Records.push_back(std::move(rec));
        if (At < 0)
            C.Add(std::move(Joint));
        else {
            C.Reserve(C.Count() + 1);
            C.Insert(At, Joint.release());
        }
    };
    for (int i = n - 2; i >= 0; --i) {
        T2DElement &e = *C.Objects(i);
        T2DElement &f = *C.Objects(i + 1);
        if (auto joint = JoinPair(e, f))
            insert(std::move(joint), e, f, i + 1);
    }
    T2DElement &e = *C.Last();
    T2DElement &f = *C.First();
    if (auto joint = JoinPair(e, f))
        insert(std::move(joint), e, f, -1);
}

} // namespace

void TFurnPanel::FreeContours() noexcept
{
    FContourList.reset();
    FTempButtList.clear();
}

void TFurnPanel::PrepareContours()
{
    FreeContours();
    FContourList = std::make_unique<TNestedContour>();
    RollButts(*FContour, *FContourList, FForDrawing, FTempButtList);
    FContourList->Gabarits(FContourSizeMin, FContourSizeMax);
}

namespace {

// The two-level ordering turns an island lying in a hole as a hole, or
// leaves it as drawn: every contour the root lists is turned by how many
// others hold it, so that the material lies on the left of every element
// (band offsets and side walls go by that).
void OrientByNesting(TNestedContour &Contours)
{
    std::vector<T2DElemList *> lists;
    for (T2DElement *item : Contours)
        if (item && item->IsList())
            lists.push_back(&item->AsList());
    if (lists.size() < 3)
        return;
    std::vector<char> inside;
    std::vector<int> level;
    NestingDetail::ContainmentOf({lists.begin(), lists.end()}, inside, level);
    for (size_t i = 0; i < lists.size(); ++i)
        if (NestingDetail::RunsClockwise(*lists[i]) != (level[i] % 2 == 1))
            lists[i]->InvertDirection();
}

} // namespace

void TFurnPanel::RollButts(const T2DElemList &AContour, TNestedContour &ContourList, TFurnContourMode ForDrawing,
                           std::vector<std::unique_ptr<TElemButtInfo>> &ButtList)
{
    FHasEdging = false;

    // The panel's contour is never touched: the records ride on copies of
    // its elements, which the ordering copies once more.
    T2DElemList source;
    source.AddList(AContour, true);
    const int count = source.Count();
    std::vector<TElemButtInfo *> records(size_t(count), nullptr);
    ButtList.reserve(ButtList.size() + size_t(count));
    for (int i = 0; i < count; ++i) {
        auto rec = std::make_unique<TElemButtInfo>();
        rec->ElemIndex = i;
        records[size_t(i)] = rec.get();
        if (T2DElement *e = source.Objects(i)) {
            if (IsSaneContourElem(*e))
                e->Data = rec.get();
            else
                source.NilElem(i);
        }
        ButtList.push_back(std::move(rec));
    }

    TMaterialList *materials = DS() ? DS()->MtList() : nullptr;
    const auto bandMaterial = [&](const TFurnButt &B) -> TMaterial * {
        if (!materials)
            return nullptr;
        return DS()->IgnoreButtMaterial() ? Material() : materials->AddMaterial(B.Material());
    };
    for (int i = 0; i < FButts->Count(); ++i) {
        TFurnButt *b = FButts->Butts(i);
        if (b->ElemIndex() < 0 || b->ElemIndex() >= count)
            continue;
        TElemButtInfo &rec = *records[size_t(b->ElemIndex())];
        rec.Butt = b;
        switch (ForDrawing) {
        case fcmEditor:
            rec.Material = materials ? materials->AddMaterial(b->Material()) : nullptr;
            break;
        case fcmDrawing:
        case fcmWorkpiece:
            if (b->Profile() && b->Profile()->Count() > 0)
                FHasEdging = true;
            rec.Material = bandMaterial(*b);
            if (b->ClipPanel())
                rec.Thickness += b->ContourOffset(ForDrawing);
            if (ForDrawing == fcmDrawing)
                rec.Thickness += b->Allowance();
            break;
        case fcmPart:
        case fcmPartContour:
            if (b->Profile() && b->Profile()->Count() > 0)
                FHasEdging = true;
            rec.Material = bandMaterial(*b);
            rec.Thickness += b->ContourOffset(ForDrawing);
            break;
        }
    }

    ContourList.OrderContours(source);
    OrientByNesting(ContourList);

    // The root lists every contour, the holes too.
    for (T2DElement *item : ContourList) {
        if (!item || !item->IsList())
            continue;
        T2DElemList &c = item->AsList();
        bool moved = false;
        for (T2DElement *e : c) {
            TElemButtInfo *rec = RecordOf(e);
            if (!rec)
                continue;
            rec->OrderedElem = e;
            // An offset no edge band could give (a damaged file) is left out.
            rec->Thickness = StoredSize(rec->Thickness, 0);
            if (std::abs(rec->Thickness) > GeomAccuracy) {
                MoveElement(*e, rec->Thickness);
                moved = true;
            }
        }
        if (moved)
            RejoinContour(c, ButtList);
    }
}
