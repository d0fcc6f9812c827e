// Joints between panels: detection of the two lines along which two panels
// touch, the base end of the row, mounting a scheme's fittings into a joint
// block, and the joints recorded in an elastic block.
#include "furniture/FurnitureSchemes.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnEps.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Edges this close to parallel run along the joint line.
constexpr double ParallelCos = 0.999;
// How far an edge may lie from a candidate line: a panel end against a
// face first, then, when that finds too many lines (thin panels), closer.
constexpr double WideMinDist = 3.501;
// Tried when the wide pass meets a third line; that pass starts over with an empty list, so no
// line found at the wider distance is kept.
constexpr double NarrowMinDist = 1.901;

// One touching line as a segment: A at the lower and B at the upper parameter along the
// intersection direction of the two face planes.
struct TLinePair
{
    TVector3d A, B;
};

bool OnPlane(const TVector3d &P, const TPlane &Plane)
{
    return std::abs(PlaneValue(Plane, P)) < Eps;
}

bool IsZero(const TVector3d &V)
{
    return V.Length() < Eps;
}

// A missing node reads as the zero vector. For a front direction this means none is known, and the
// front and back cases of SetIndent then give false.
TVector3d ReadVector(const TXBSNode *Node)
{
    return Node ? TVector3d(Node->ReadFloat("x"), Node->ReadFloat("y"), Node->ReadFloat("z")) : TVector3d(0, 0, 0);
}

} // namespace

// --- detection ---------------------------------------------------------------------------

TFurnitureJoint::TFurnitureJoint(TFurnPanel *Pan1, TFurnPanel *Pan2)
    : Panel1(Pan1), Panel2(Pan2), FFurnitureList(std::make_unique<TList3D>()),
      FAdditionalFurnList(std::make_unique<TList3D>())
{
    // A failed detection leaves a joint whose points are zero. Mount recognises it by its
    // coinciding line ends and places nothing.
    if (!Panel1 || !Panel2 || !FindLines(false)) {
        PointStart1 = PointEnd1 = PointStart2 = PointEnd2 = TVector3d(0, 0, 0);
        return;
    }
    // This may exchange Panel1 and Panel2, so after construction Panel1 is not necessarily Pan1.
    ClassifyPlanes();
}

// Rebuilds a joint around fittings already in the model. The list refers to them without owning
// them; an empty list leaves the joint as freshly detected.
TFurnitureJoint::TFurnitureJoint(TFurnPanel *Pan1, TFurnPanel *Pan2, const TList3D &FurnList)
    : TFurnitureJoint(Pan1, Pan2)
{
    if (FurnList.Count() == 0)
        return;
    // WidthDir runs from the second line to the first, so a first fitting whose y axis points
    // along it has its base row on the first line. MakeBlock relies on this value, while Mount
    // replaces it through SetIndent.
    FirstPoints = WidthDir * FurnList[0]->NObjectToGlobal(TVector3d(0, 1, 0)) > Eps;
    for (TObject3D *o : FurnList)
        FFurnitureList->Add(o);
    UpdatingOldJoints = true;
}

TFurnitureJoint::~TFurnitureJoint() = default;

// Finds the stretch of the line JPos + t * JDir that Panel covers. With Mode set, straight edges
// running along the line count; without it, the panel's outline cut by the line does. The results
// are parameters on the same line in both modes, so those of two panels can be compared.
bool TFurnitureJoint::FindInterval(const TVector3d &JPos, const TVector3d &JDir, const TFurnPanel *Panel, bool Mode,
                                   double &t1, double &t2, double MinDist)
{
    const TVector3d p = Panel->GlobalToObject(JPos);
    const TVector3d d = Panel->NGlobalToObject(JDir);
    if (Mode) {
        bool found = false;
        for (const T3DEdge &e : *const_cast<TFurnPanel *>(Panel)->Edges()) {
            if (e.EdgeType() != T3DEdge::e3tLine || e.Count() < 2)
                continue;
            const TVector3d ed = (e.Last() - e.First()).NormalizeVec();
            if (std::abs(ed * d) <= ParallelCos)
                continue;
            const double c = DistanceToLine(e.First(), p, d);
            // Written as a negated comparison so that a distance that is no number is skipped as
            // well.
            if (!(c < MinDist + Eps))
                continue;
            const double a = (e.First() - p) * d, b = (e.Last() - p) * d;
            // The nearest edges win. A clearly closer edge restarts the interval, and edges at the
            // same distance extend it. With edges at distance 3 over 0..600, then at 0 over 0..300
            // and at 0 over 300..600, the interval becomes 0..600, then 0..300, then 0..600 again.
            // An edge just at the initial limit starts no interval.
            if (c < MinDist - Eps) {
                MinDist = c;
                t1 = std::min(a, b);
                t2 = std::max(a, b);
                found = true;
            } else if (found) {
                t1 = std::min({t1, a, b});
                t2 = std::max({t2, a, b});
            }
        }
        return found;
    }
    // The outline: the panel's own contour when every band lies inside it.
    bool inside = true;
    for (int i = 0; i < Panel->Butts().Count(); ++i)
        inside = inside && Panel->Butts()[i]->ClipPanel();
    T2DElemList ordered;
    if (!inside)
        Panel->FindOrderedContour(ordered);
    const T2DElemList &outline = inside ? Panel->Contour() : ordered;
    TDoubleList ts;
    // The line is cut with the outline in the panel's plane, so z is dropped. The interval runs
    // from the lowest to the highest crossing, and recesses in between do not split it.
    outline.RayIntersect(T2DPoint{p.x, p.y}, T2DPoint{d.x, d.y}, ts);
    if (ts.Count() < 2)
        return false;
    t1 = *std::min_element(ts.begin(), ts.end());
    t2 = *std::max_element(ts.begin(), ts.end());
    // A line that merely touches the outline at a point gives no usable stretch.
    return t1 + Eps < t2;
}

// One panel must bring an edge and the other its outline; both assignments are tried, Panel1 as
// the edge side first. On failure t1 and t2 stay untouched.
bool TFurnitureJoint::FindInterval(const TVector3d &JPos, const TVector3d &JDir, const TFurnPanel *Panel1,
                                   const TFurnPanel *Panel2, double &t1, double &t2, double MinDist)
{
    for (bool edgeFirst : {true, false}) {
        double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
        // The stretches must overlap by more than Eps. 0..600 and 100..500 give 100..500, while
        // 0..600 and 600..900 only meet at an end and are refused.
        if (FindInterval(JPos, JDir, Panel1, edgeFirst, a1, a2, MinDist) &&
            FindInterval(JPos, JDir, Panel2, !edgeFirst, b1, b2, MinDist) && b1 + Eps < a2 && b2 - Eps > a1) {
            t1 = std::max(a1, b1);
            t2 = std::min(a2, b2);
            return true;
        }
    }
    return false;
}

// Used when detection found one line only. The second is the first shifted through the thickness
// of one panel to the level of a box corner of the other. On failure the second line equals the
// first, which FindLines then recognises.
bool TFurnitureJoint::FindSecondLine(const TFurnPanel *Panel1, const TFurnPanel *Panel2, const TVector3d &FstLine1,
                                     const TVector3d &FstLine2, TVector3d &ScdLine1, TVector3d &ScdLine2)
{
    ScdLine1 = FstLine1;
    ScdLine2 = FstLine2;
    // Both points of the first line moved, in the receiving panel's
    // coordinates, to the z of a corner of the other panel's box.
    const auto attempt = [&](const TFurnPanel *Other, const TFurnPanel *Receiving, bool Max) {
        const double z = Receiving->GlobalToObject(Other->ObjectToGlobal(Max ? Other->GMax() : Other->GMin())).z;
        // The corner must lie strictly between the faces: with faces at 0 and 16, a corner at z 8
        // gives a line and one at 16 does not.
        if (!(z > Receiving->LowZ() && z < Receiving->HighZ()))
            return false;
        TVector3d a = Receiving->GlobalToObject(FstLine1), b = Receiving->GlobalToObject(FstLine2);
        a.z = b.z = z;
        a = Receiving->ObjectToGlobal(a);
        b = Receiving->ObjectToGlobal(b);
        // A corner level with the first line would give the same line again, so the next corner is
        // tried.
        if (a == FstLine1 || b == FstLine2)
            return false;
        ScdLine1 = a;
        ScdLine2 = b;
        return true;
    };
    return attempt(Panel1, Panel2, false) || attempt(Panel1, Panel2, true) || attempt(Panel2, Panel1, false) ||
           attempt(Panel2, Panel1, true);
}

// Intersects each face plane of one panel with each of the other, keeps the lines both panels
// reach, and stores two of them as the joint's opposite edges. Refreshing admits four candidate
// lines, of which the first two are used; a first detection refuses them as ambiguous.
bool TFurnitureJoint::FindLines(bool Refreshing)
{
    const TPlane b1 = Panel1->CalcPanelPlane(true, true), f1 = Panel1->CalcPanelPlane(false, true);
    const TPlane b2 = Panel2->CalcPanelPlane(true, true), f2 = Panel2->CalcPanelPlane(false, true);
    const TPlane *planes[4][2] = {{&b1, &b2}, {&b1, &f2}, {&f1, &b2}, {&f1, &f2}};
    TVector3d dirs[4], points[4];
    bool ok[4];
    for (int i = 0; i < 4; ++i)
        ok[i] = PlanesIntersection(*planes[i][0], *planes[i][1], dirs[i], points[i]);
    // Parallel panels have no intersection line. The first direction must exist, because it later
    // serves as the common direction of both joint lines.
    if (!ok[0])
        return false;

    std::vector<TLinePair> pairs;
    // Collects the candidate lines for one distance limit. The result is false only when the
    // search stopped at a third line, which calls for the closer limit.
    const auto pass = [&](double MinDist, bool StopAtThree) {
        pairs.clear();
        for (int i = 0; i < 4; ++i) {
            double t1 = 0, t2 = 0;
            if (!ok[i] || !FindInterval(points[i], dirs[i], Panel1, Panel2, t1, t2, MinDist))
                continue;
            const TVector3d a = points[i] + dirs[i] * t1, b = points[i] + dirs[i] * t2;
            if (a == b)
                continue;
            pairs.push_back({a, b});
            if (StopAtThree && pairs.size() == 3)
                return false;
        }
        return true;
    };
    if (!pass(WideMinDist, true))
        pass(NarrowMinDist, false);

    TVector3d fst1, fst2, scd1, scd2;
    if (pairs.empty() || pairs.size() == 3 || (pairs.size() == 4 && !Refreshing))
        return false;
    fst1 = pairs[0].A;
    fst2 = pairs[0].B;
    if (pairs.size() == 1) {
        FindSecondLine(Panel1, Panel2, fst1, fst2, scd1, scd2);
    } else {
        scd2 = pairs[1].A;
        scd1 = pairs[1].B;
    }
    // Equal points mean that no distinct second line exists, including the case where
    // FindSecondLine failed.
    if (fst1 == scd1 || fst2 == scd2)
        return false;

    // Both lines over the union of their spans.
    const TVector3d &d = dirs[0];
    // The end points of both lines are measured along d from fst1, so the direction of either line
    // does not matter here. If the first spans 0..500 and the second -20..480, tMin is -20 and
    // tMax 500, and both joint lines become 520 long.
    const double p1 = (fst2 - fst1) * d, p2 = (scd2 - fst1) * d, p3 = (scd1 - fst1) * d;
    const double tMin = std::min({0.0, p1, p2, p3}), tMax = std::max({0.0, p1, p2, p3});
    TVector3d s1, s2;
    // Projecting the first line's new ends onto the second line puts the matching ends opposite
    // each other, so the four points form a rectangle.
    ProjectPointOnLine(fst1 + d * tMin, scd1, d, s1);
    ProjectPointOnLine(fst1 + d * tMax, scd2, d, s2);
    PointStart1 = fst1 + d * tMin;
    PointEnd1 = fst1 + d * tMax;
    PointStart2 = s1;
    PointEnd2 = s2;
    Dir = (PointEnd1 - PointStart1).NormalizeVec();
    WidthDir = PointStart1 - PointStart2;
    // The length has to be taken before WidthDir is normalized, or Width would be 1.
    Width = WidthDir.Length();
    WidthDir.Normalize();
    return true;
}

// A panel with all four joint points in its back or front plane is met on that face; otherwise it
// counts as jtSideBar. The types are worked out at construction and not again by Refresh.
void TFurnitureJoint::ClassifyPlanes()
{
    const auto type = [&](const TFurnPanel *P) {
        const TPlane front = P->CalcPanelPlane(false, true), back = P->CalcPanelPlane(true, true);
        const auto all = [&](const TPlane &Pl) {
            return OnPlane(PointStart1, Pl) && OnPlane(PointEnd1, Pl) && OnPlane(PointStart2, Pl) &&
                   OnPlane(PointEnd2, Pl);
        };
        return all(back) ? jtBack : all(front) ? jtFront : jtSideBar;
    };
    Plane1Type = type(Panel1);
    Plane2Type = type(Panel2);
    // When just one panel is a jtSideBar, this makes it Panel1. The exchange also happens when
    // neither is, and SwappedPanels records it so that Refresh can detect in the original order.
    if (Plane1Type != jtSideBar) {
        std::swap(Panel1, Panel2);
        std::swap(Plane1Type, Plane2Type);
        SwappedPanels = true;
    }
    FurnPosition = std::abs(WidthDir * TVector3d(0, 1, 0)) > ParallelCos ? fpDown : fpInside;
    InsideVect = TVector3d(0, 0, 0);
    // InsideVect is the side panel's normal, pointing towards the other panel's centre: a centre
    // at z -250 gives its -z direction. When both or neither are jtSideBar it stays zero, and
    // fpInside and fpOutside then both give FirstPoints false.
    if ((Plane1Type == jtSideBar) != (Plane2Type == jtSideBar)) {
        const TFurnPanel *side = Plane1Type == jtSideBar ? Panel1 : Panel2;
        const TFurnPanel *other = side == Panel1 ? Panel2 : Panel1;
        const double z = side->GlobalToObject(other->ObjectToGlobal(other->GCenter())).z;
        InsideVect = side->NObjectToGlobal(TVector3d(0, 0, z <= 0 ? -1 : 1)).NormalizeVec();
    }
}

// Detects the lines again after the panels moved. The original panel order is restored for the
// detection and the chosen direction reapplied afterwards, so the joint keeps its base end. If the
// panels no longer meet, the points and directions become zero.
void TFurnitureJoint::Refresh()
{
    if (!Panel1 || !Panel2)
        return;
    if (SwappedPanels)
        std::swap(Panel1, Panel2);
    if (!FindLines(true))
        PointStart1 = PointEnd1 = PointStart2 = PointEnd2 = Dir = WidthDir = TVector3d(0, 0, 0);
    if (DirInverted) {
        std::swap(PointStart1, PointEnd1);
        std::swap(PointStart2, PointEnd2);
        Dir = -Dir;
    }
    if (SwappedPanels)
        std::swap(Panel1, Panel2);
    FBasisPoint = PointStart();
    WidthDir = PointStart1 - PointStart2;
    Width = WidthDir.Length();
    WidthDir.Normalize();
}

// --- the base end -----------------------------------------------------------------------

TVector3d TFurnitureJoint::FrontDir() const
{
    // The direction is kept in Panel1's coordinates, so it turns with the panel.
    return Panel1 ? Panel1->NObjectToGlobal(FFrontDir) : FFrontDir;
}

void TFurnitureJoint::SetFrontDir(const TVector3d &Value)
{
    FFrontDir = Panel1 ? Panel1->NGlobalToObject(Value) : Value;
}

// Translates the wanted position into a choice between the two lines. FirstPoints true takes the
// first one: for fpDown with the starts at y 0 and y 16, the first line is lower and is chosen. A
// tie gives false.
void TFurnitureJoint::SetIndent()
{
    switch (FurnPosition) {
    case fpInside:
        FirstPoints = InsideVect * WidthDir > 0;
        break;
    case fpOutside:
        FirstPoints = -InsideVect * WidthDir > 0;
        break;
    case fpUp:
        FirstPoints = PointStart1.y > PointStart2.y;
        break;
    case fpDown:
        FirstPoints = PointStart1.y < PointStart2.y;
        break;
    case fpFront:
        FirstPoints = -FrontDir() * WidthDir > 0;
        break;
    case fpBack:
        FirstPoints = FrontDir() * WidthDir > 0;
        break;
    }
}

// Both lines are reversed together so that their ends still match, and the toggled flag lets
// Refresh repeat the reversal on newly detected lines.
void TFurnitureJoint::InvertDirection()
{
    std::swap(PointStart1, PointEnd1);
    std::swap(PointStart2, PointEnd2);
    Dir = -Dir;
    DirInverted = !DirInverted;
}

// Makes the end nearer to Value the start of the row; equal distances keep the direction. Value
// itself is stored, not the end it selects.
void TFurnitureJoint::SetBasisPoint(const TVector3d &Value)
{
    FBasisPoint = Value;
    if ((Value - PointEnd()).Length() < (Value - PointStart()).Length())
        InvertDirection();
}

void TFurnitureJoint::InvertJointPos()
{
    // The table is indexed by ordinal, so it must follow the declaration order of TFurnPosition.
    static constexpr TFurnPosition opposite[] = {fpOutside, fpInside, fpDown, fpUp, fpBack, fpFront};
    FurnPosition = opposite[FurnPosition];
}

// --- scheme and block ------------------------------------------------------------------------

TInstallationScheme *TFurnitureJoint::Scheme()
{
    // Without a scheme set, the joint makes and owns an empty one on first access, so callers get
    // a scheme even after SetScheme(nullptr).
    if (!FScheme) {
        FOwnScheme = std::make_unique<TInstallationScheme>(Panel1 ? Panel1->DS() : nullptr);
        FScheme = FOwnScheme.get();
        SchemeLoaded = true;
    }
    return FScheme;
}

void TFurnitureJoint::SetScheme(TInstallationScheme *Value)
{
    // A scheme from outside is only referred to and must outlive its use here. Passing the joint's
    // own scheme back keeps it alive instead of freeing the object about to be stored.
    if (Value != FOwnScheme.get()) {
        FOwnScheme.reset();
        SchemeLoaded = false;
    }
    FScheme = Value;
    SchemeName = Value ? Value->Name() : QString();
}

TFurnBlock *TFurnitureJoint::FurnBlock() const
{
    // Looked up by identity, so a block freed elsewhere reads as null rather than as a stale
    // pointer.
    return dynamic_cast<TFurnBlock *>(FFurnBlock.GetObject());
}

TObject3D *TFurnitureJoint::FirstFurn() const
{
    return FFirstFurn.GetObject();
}

void TFurnitureJoint::RemoveFasteners()
{
    if (TFurnBlock *b = FurnBlock())
        b->Free();
    FFurnBlock = TObject3DID();
    FFirstFurn = TObject3DID();
}

// The scheme keeps referring to the cache, so the caller has to set null again before the cache
// goes away, as MountAll does.
void TFurnitureJoint::SetSourceCache(TFastenerCache *CacheList)
{
    Scheme()->Furn().SetCacheFurnList(CacheList);
    Scheme()->SecondFurn().SetCacheFurnList(CacheList);
}

// Replaces the joint's block by a newly mounted one. The old block goes first, so a joint that
// fails the following checks ends up without fittings. The joint's own scheme must be valid even
// when UseScheme supplies the fittings.
void TFurnitureJoint::Mount(T3DObjectList *FurnOwner, TInstallationScheme *UseScheme)
{
    RemoveFasteners();
    if (!Panel1 || !Panel2 || !FurnOwner || !FScheme || !FScheme->IsValid() || IsZero(WidthDir) || IsZero(Dir) ||
        PointStart1 == PointEnd1 || PointStart2 == PointEnd2)
        return;
    TInstallationScheme &s = UseScheme && UseScheme->IsValid() ? *UseScheme : *FScheme;
    s.CheckIntersection = CheckFurnIntersection;

    SetIndent();
    // The inversion affects only the order in which the fittings receive the panels; the block's
    // orientation and thicknesses still follow Panel1 and Panel2.
    TFurnPanel *a = InvertPanelsMounting ? Panel2 : Panel1;
    TFurnPanel *b = InvertPanelsMounting ? Panel1 : Panel2;
    // Mounted free, in world terms, then moved into the block once it stands.
    std::vector<TObject3DPtr> placed;
    TObject3D *first = nullptr;
    for (const TSchemePlace &p : SchemePlacement(s, PointStart(), PointEnd(), false)) {
        TObject3DPtr obj = (p.Main ? s.Furn() : s.SecondFurn()).Mount(a, b, 0, p.Pos);
        // A place where the fitting can't be mounted is skipped; the rest of the row still goes
        // in.
        if (!obj)
            continue;
        if (p.Main && !first)
            first = obj.get();
        placed.push_back(std::move(obj));
    }

    auto *block = TObject3D::CreateOwned<TFurnBlock>(FurnOwner);
    block->SetName(s.Name());
    FFurnBlock = block;
    // Points from the other line towards the base line, and gives the block its y direction.
    const TVector3d w = (FirstPoints ? PointStart1 - PointStart2 : PointStart2 - PointStart1).NormalizeVec();
    TVector3d z, y;
    if (first) {
        z = first->NObjectToGlobal(TVector3d(0, 0, 1)).NormalizeVec();
        y = first->NObjectToGlobal(TVector3d(0, 1, 0)).NormalizeVec();
        // Reversing both axes is half a turn about x, so the frame keeps its handedness.
        if (w != y) {
            y = -y;
            z = -z;
        }
    } else {
        y = IsZero(w) ? TVector3d(0, 1, 0) : w;
        const TVector3d n = Panel2->NObjectToGlobal(TVector3d(0, 0, Plane2Type == jtFront ? 1 : -1));
        z = (n / y).NormalizeVec();
    }
    block->OrientGCS(z, y);
    // The thicknesses must be in the scheme before the joint data is made from it below.
    s.SetThickness1(Panel1->ZThickness());
    s.SetThickness2(Panel2->ZThickness());
    block->SetDatumMode(fdmJoint);
    block->SetPosition(FurnOwner->GlobalToObject(PointStart()));
    for (TObject3DPtr &obj : placed) {
        // The conversion is from world to block coordinates, so the block's orientation and
        // position have to be final by now.
        obj->ReTransform(nullptr, block);
        TObject3D *o = block->Add(std::move(obj));
        if (o == first)
            FFirstFurn = o;
    }

    const TVector3d start = block->GlobalToObject(PointStart()), end = block->GlobalToObject(PointEnd());
    const TBaseFurnJointData data(start, end, s);
    block->SetJointLength(data.Size().z);
    block->SetJointData(data.DataString());
    AddJointLine(block, (end - start).z);
    block->Build();
    if (CheckFurnIntersection)
        RemoveCollidingFittings(block, s);
}

void TFurnitureJoint::MountSelected(T3DObjectList *FurnOwner, TInstallationScheme *UseScheme)
{
    if (Selected)
        Mount(FurnOwner, UseScheme);
    else
        RemoveFasteners();
}

// Groups the fittings the joint already lists into a new block, where Mount would create new ones.
// FirstPoints is used as it stands, and panels without a common owner get no block.
void TFurnitureJoint::MakeBlock()
{
    if (!Panel1 || !Panel2)
        return;
    T3DObjectList *owner = Panel1->FindCommonOwner(Panel2);
    if (!owner)
        return;
    auto *block = TObject3D::CreateOwned<TFurnBlock>(owner);
    block->SetName(Scheme()->Name());
    FFurnBlock = block;
    if (FFurnitureList->Count() > 0) {
        TObject3D *first = (*FFurnitureList)[0];
        FFirstFurn = first;
        const TVector3d z = first->NObjectToGlobal(TVector3d(0, 0, 1)).NormalizeVec();
        TVector3d y = first->NObjectToGlobal(TVector3d(0, 1, 0)).NormalizeVec();
        const TVector3d w = (FirstPoints ? PointStart1 - PointStart2 : PointStart2 - PointStart1).NormalizeVec();
        if (w != y)
            y = -y;
        block->OrientGCS(z, y);
    }
    Scheme()->SetThickness1(Panel1->ZThickness());
    Scheme()->SetThickness2(Panel2->ZThickness());
    block->SetJointLength(0);
    block->SetDatumMode(fdmJoint);
    block->SetPosition(owner->GlobalToObject(PointStart()));
    for (TObject3D *o : *FFurnitureList) {
        // A fitting already inside the block needs no move, and an object that contains the block
        // can't be put into it without closing a loop of owners.
        if (o->IsOwner(block) || block->IsOwner(o))
            continue;
        // The owner is read before Detach, because ReTransform needs to know whose coordinates the
        // fitting was in.
        const T3DObjectList *from = o->Owner();
        if (!from)
            continue;   // not in the model: nothing to group
        TObject3DPtr held = o->Detach();
        held->ReTransform(from, block);
        block->Add(std::move(held));
    }
    const double zLen = (block->GlobalToObject(PointEnd()) - block->GlobalToObject(PointStart())).z;
    AddJointLine(block, zLen);
    TBaseFurnJointData data(Panel1->DS());
    data.SetSize(TVector3d(0, 0, zLen));
    data.SetScheme(*Scheme());
    block->SetJointData(data.DataString());
    block->Build();
}

// Replaces the joint's own scheme in any case; without a record it stays empty. Detection must
// have run before, since the stored base point is compared with the joint's ends.
bool TFurnitureJoint::LoadInfo(TDesigner3D *DS, const TXBSNode *Node)
{
    FOwnScheme = std::make_unique<TInstallationScheme>(DS);
    FScheme = FOwnScheme.get();
    SchemeLoaded = true;
    if (!Node)
        return true;
    FScheme->OldLoadFrom(Node->FindNode("Scheme"));
    SchemeName = FScheme->Name();
    const int pos = Node->ReadInteger("FurnPos");
    // A number outside the enumeration reads as fpInside.
    FurnPosition = pos >= fpInside && pos <= fpBack ? TFurnPosition(pos) : fpInside;
    FFrontDir = ReadVector(Node->FindNode("FrontDir"));
    if (const TXBSNode *basis = Node->FindNode("BasisPt")) {
        SetBasisPoint(ReadVector(basis));
        // The stored point only selects the end; the exact end just detected replaces it, as the
        // panels may have moved since.
        FBasisPoint = PointStart();
    }
    return true;
}

void TFurnitureJoint::DrawBorders(TRenderer *RD, uint32_t Color, double Transparency) const
{
    TVectorList lines;
    // The points go in pairs, one pair per side of the rectangle, so each corner appears twice.
    for (const TVector3d *p : {&PointStart1, &PointEnd1, &PointEnd1, &PointEnd2, &PointEnd2, &PointStart2,
                               &PointStart2, &PointStart1})
        lines.Add(*p);
    RD->SetColor(Color, Transparency);
    RD->SetLineWidth(1.5);
    RD->DrawLines(lines);
}

void TFurnitureJoint::UnSetHighlited(const TList3D &List)
{
    for (TObject3D *o : List)
        o->SetHighlighted(false);
}

// --- the joints of an elastic block -----------------------------------------------------------

TJointObjects::TJointObjects() : FPanels(std::make_unique<TList3D>()), FFasteners(std::make_unique<TList3D>()) {}

TJointObjects::~TJointObjects() = default;

// Creates the entry on first use, so a pure query has to ask Contains first. The object is held by
// pointer, and the reference stays valid while the map grows.
TJointObjects &TJointObjectsMap::GetJoint(int ID)
{
    std::unique_ptr<TJointObjects> &e = FItems[ID];
    if (!e)
        e = std::make_unique<TJointObjects>();
    return *e;
}

TFurnitureJoint *TFurnitureJointsList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[size_t(Index)].get();
}

TFurnitureJoint *TFurnitureJointsList::Add(std::unique_ptr<TFurnitureJoint> Joint)
{
    FItems.push_back(std::move(Joint));
    return FItems.back().get();
}

namespace {

// A joint identifier as a record holds it: its number, -1 when it is none.
int JointID(const TXBSNode *Node)
{
    // The flag is needed because a failed conversion also yields 0, which may be a real
    // identifier: " 12 " gives 12, "abc" gives -1.
    bool ok = false;
    const int id = Node->AsString().trimmed().toInt(&ok);
    return ok ? id : -1;
}

} // namespace

// Matches the block's records with its children by identifier. A panel may carry several
// identifiers, since it can take part in several joints; another object carries one.
void TFurnitureJointsList::AddFromElasticBlock(T3DObjectList *Obj, const QString &SchemeName, bool Selected)
{
    const TXBSNode *records = Obj ? Obj->ParamSectionNode("Joints", false) : nullptr;
    if (!records)
        return;
    TJointObjectsMap map;
    for (int i = 0; i < Obj->Count(); ++i) {
        TObject3D *o = Obj->GetObjectByIndex(i);
        // This check is what makes the later static_cast to TFurnPanel valid.
        if (o->InheritsFrom(TFurnPanel::StaticClass())) {
            if (const TXBSNode *ids = o->ParamSectionNode("Joints", false))
                for (int j = 0; j < ids->Count(); ++j)
                    map.GetJoint(JointID(ids->GetNode(j))).Panels().Add(o);
        } else if (const TXBSNode *joint = o->ParamSectionNode("Joint", false)) {
            map.GetJoint(JointID(joint)).Fasteners().Add(o);
        }
    }
    for (int i = 0; i < records->Count(); ++i) {
        const TXBSNode *record = records->GetNode(i);
        const int id = JointID(record);
        if (!map.Contains(id))
            continue;
        TJointObjects &objs = map.GetJoint(id);
        // A joint needs exactly two panels and at least one fitting; other records are passed
        // over.
        if (objs.Fasteners().Count() < 1 || objs.Panels().Count() != 2)
            continue;
        auto joint = std::make_unique<TFurnitureJoint>(static_cast<TFurnPanel *>(objs.Panels()[0]),
                                                       static_cast<TFurnPanel *>(objs.Panels()[1]), objs.Fasteners());
        // A record that can't be read (a number that is no integer where one
        // belongs) leaves its joint and fittings as they are; the other
        // joints of the block are still read.
        try {
            joint->LoadInfo(Obj->DS(), record);
        } catch (const EAbort &) {
            // An abort must end the whole reading, so it may not be swallowed by the handler
            // below.
            throw;
        } catch (const Exception &) {
            continue;
        }
        if (!SchemeName.isEmpty() && SchemeName != joint->Scheme()->Name())
            continue;
        // One selected panel of the two is enough.
        if (Selected && !joint->Panel1->IsSelected() && !joint->Panel2->IsSelected())
            continue;
        Add(std::move(joint));
    }
}

namespace {

// Identities instead of pointers, so that objects freed later can be recognised.
std::vector<TObject3DID> HeldRefs(const TList3D &List)
{
    std::vector<TObject3DID> refs;
    refs.reserve(size_t(List.Count()));
    for (TObject3D *o : List)
        refs.emplace_back(o);
    return refs;
}

// List again with the objects of Refs that still exist.
void Refill(TList3D &List, const std::vector<TObject3DID> &Refs)
{
    List.Clear();
    for (const TObject3DID &r : Refs)
        if (TObject3D *o = r.GetObject())
            List.Add(o);
}

} // namespace

// Mounts every joint of the list again, offering each one its present fittings for reuse through a
// shared cache. Repainting and rebuilding details of the block are bracketed by the update calls.
void TFurnitureJointsList::MountAll(TObject3D *Block)
{
    if (Block)
        Block->BeginUpdate();
    // The joints' lists hold their fittings without owning them, and joints
    // may share fittings (a record repeated in the block): what one joint
    // takes into the cache its mounting reuses or frees. So every fitting is
    // held by identity from the start, only those still there are touched,
    // and each goes into the cache once, with the first joint that lists it.
    std::vector<std::pair<std::vector<TObject3DID>, std::vector<TObject3DID>>> held;
    held.reserve(FItems.size());
    // The identities of all joints are collected before the first mounting, since that one may
    // already free fittings a later joint lists.
    for (const auto &joint : FItems)
        held.emplace_back(HeldRefs(joint->FurnitureList()), HeldRefs(joint->AdditionalFurnList()));
    std::unordered_set<int> taken;   // by UID: an address may be a freed one's again
    TFastenerCache cache;
    for (size_t i = 0; i < FItems.size(); ++i) {
        TFurnitureJoint &joint = *FItems[i];
        Refill(joint.FurnitureList(), held[i].first);
        Refill(joint.AdditionalFurnList(), held[i].second);
        TFurnitureJoint::UnSetHighlited(joint.FurnitureList());
        TFurnitureJoint::UnSetHighlited(joint.AdditionalFurnList());
        // If two joints list the fitting with UID 7, the first puts it into the cache and the
        // second passes over it.
        for (TObject3D *o : joint.FurnitureList())
            if (taken.insert(o->UID()).second)
                cache.Add(o);
        // Emptied before mounting, so the list holds no pointers to fittings that the cache or the
        // mounting frees.
        joint.FurnitureList().Clear();
        joint.SetSourceCache(&cache);
        // With null for UseScheme the joint's own scheme mounts the row, which is the one the
        // cache was just given to.
        if (joint.Panel1 && joint.Panel2)
            joint.Mount(joint.Panel1->FindCommonOwner(joint.Panel2), nullptr);
        // The cache is local and shared by the loop: the scheme must let go of it, and clearing it
        // keeps leftovers from reaching the next joint.
        joint.SetSourceCache(nullptr);
        cache.Clear();
        // What the mounting freed is not listed on.
        Refill(joint.AdditionalFurnList(), held[i].second);
    }
    if (Block)
        Block->EndUpdate(true);
}
