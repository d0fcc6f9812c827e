/*
 * Lays out a sliding-door system in a niche and adds its parts to the owner. Make works from front
 * to doors: CalcGabarits sets the opening in Gabarits, MakePlank may push its front back,
 * MakeRails turns a copy of it into the door zone, MakeDoorBoxes divides that zone in x, and
 * fittings and stops are then placed against the finished boxes and rails. The steps share
 * Gabarits, the door boxes, the two rail lists and the fitting copies in FFurn, so their order
 * matters. SetupHandles is a separate pass that reads finished boxes given by its caller.
 */
#include "doors/DoorsFurnRailSlide.h"

#include "core/Localization.h"
#include "doors/DoorsClasses.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsFurnDoorCombo.h"
#include "doors/DoorsMaker.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"

#include <algorithm>
#include <cmath>

namespace {

using S = TRailParamsSlide;

// The search moves a door this far at first, and stops below the last step.
constexpr double ClearanceStep = 30;
constexpr double ClearanceMinStep = 0.1;
// How far the door is taken off the side before the search, and how thick
// the slab standing for the side is.
constexpr double ClearanceStart = 1000;
// Bodies that overlap by less than this do not collide.
constexpr double ClearancePenetration = 0.01;
// Stops stand this far in from the rail's ends.
constexpr double StopIndent = 50;

// Walks the tree depth first. A solid body is taken whole and not searched further, and an object
// that is neither a solid nor a list is passed over.
void CollectSolids(const T3DObjectList *List, std::vector<TSolidBody *> &Out)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *o = List->GetObjectByIndex(i);
        if (o->InheritsFrom(TSolidBody::StaticClass()))
            Out.push_back(static_cast<TSolidBody *>(o));
        else if (o->List())
            CollectSolids(static_cast<const T3DObjectList *>(o), Out);
    }
}

// The plane in the body's own coordinates.
TPlane LocalPlane(const TPlane &World, const TObject3D *Body)
{
    // The plane is N·x + d = 0, so its point nearest the origin is -d/l along the unit normal: N =
    // (0,0,2), d = -10 gives l = 2 and the point (0,0,5). That point and a second one a unit along
    // the normal are both transformed; their difference drops the body's translation and leaves
    // only the turned direction.
    const TMatrix4 inv = MatrixInvert(Body->GlobalMatrix());
    const double l = World.N.Length();
    const TVector3d n = World.N / l;
    const TVector3d point = n * (-World.d / l);
    const TVector3d p = VectorTransform(point, inv);
    const TVector3d dir = VectorTransform(point + n, inv) - p;
    return MakePlane(dir, p);
}

// Moves AObj so that its world box's AAxis range is centred on ARef's.
void CentreOn(TObject3D *AObj, const TRange3d &ARef, int AAxis)
{
    // The shift is the difference of the two range centres: a reference of 100..200 and an object
    // of 0..20 give 150 - 10 = 140. It is measured in world boxes but added to Position, so the
    // object's owner must have its axes along the world's.
    const TRange3d b = WorldBoxOf(AObj);
    TVector3d pos = AObj->Position();
    pos.V[AAxis] += (ARef.Min.V[AAxis] + ARef.Max.V[AAxis]) / 2 - (b.Min.V[AAxis] + b.Max.V[AAxis]) / 2;
    AObj->SetPosition(pos);
}

void ShiftBy(TObject3D *AObj, int AAxis, double ADelta)
{
    TVector3d pos = AObj->Position();
    pos.V[AAxis] += ADelta;
    AObj->SetPosition(pos);
}

} // namespace

std::unique_ptr<TFurnDrCustom> TFurnRailSlide::Create()
{
    return std::make_unique<TFurnRailSlide>();
}

TRailParamsSlide *TFurnRailSlide::Params() const noexcept
{
    return qobject_cast<TRailParamsSlide *>(ParamsBase);
}

// In degrees; callers convert to radians. Without a niche the side counts as straight. A positive
// angle makes the opening wider towards the rear, a negative one narrower, on both sides alike.
double TFurnRailSlide::Angle(bool ALeft) const
{
    if (!Niche)
        return 0;
    const TFurnDrCabinetSideData &side = ALeft ? Niche->CabinetData().LeftTop : Niche->CabinetData().RightBottom;
    return side.RailsHingeAddAngle;
}

bool TFurnRailSlide::Angled(bool ALeft) const
{
    return std::abs(Angle(ALeft)) >= GeomAccuracy;
}

// A plank needs a named material and a top rail whose Top() is false; without a top rail there is
// none, even when the design asks for it.
bool TFurnRailSlide::PlankEnabled() const
{
    const S *p = Params();
    return p && p->DecorativePanel && !p->DecorativeMaterial()->MaterialName().isEmpty() && p->RailTop() &&
           !p->RailTop()->Top();
}

// With a single rail every door counts as outer and the door positions are not consulted. Params()
// must not be null here.
bool TFurnRailSlide::Outside(int AIndex) const
{
    const S *p = Params();
    return !p->DoubleRails || p->DoorPositions()->Items(AIndex)->OutSide;
}

TDoorParamsCombo *TFurnRailSlide::Frame() const noexcept
{
    return qobject_cast<TDoorParamsCombo *>(ParamsDoor);
}

double TFurnRailSlide::FillingThickness(int AIndex) const
{
    if (!ParamsCutting)
        return 0;
    return ParamsCutting->GetDepthDoor(AIndex, SetupParams ? SetupParams->MirrorMissingDoors() : true);
}

// The part of S() that Ha() does not take up: 9 and 6 leave 3. Without a vertical profile for this
// filling thickness the whole S() counts, and without a cushioning profile the result is 0.
double TFurnRailSlide::Allowance(int AIndex) const
{
    const TDoorParamsCombo *f = Frame();
    if (!f || !f->AmortProfile())
        return 0;
    const TParamFurnProfileEnd *v = f->GetVerticalProfile(FillingThickness(AIndex));
    return f->AmortProfile()->S() - (v ? v->Ha() : 0);
}

// Asks the frame design about the door boxes, so these must already be added with their planes.
// For a design that is not a frame both flags come back false.
void TFurnRailSlide::Cushions(int AIndex, bool &ALeft, bool &ARight) const
{
    ALeft = ARight = false;
    if (const TDoorParamsCombo *f = Frame())
        f->GetAmortProfileNeeded(GabaritsDoors(), AIndex, ALeft, ARight);
}

double TFurnRailSlide::Overlap(int I, int J) const
{
    const S *p = Params();
    if (!p->PerekrytieEqualsProfileHeight)
        return p->PerekrytieDverey;
    const TDoorParamsCombo *f = Frame();
    if (!f)
        return 0;
    auto width = [&](int K) {
        const TParamFurnProfileEnd *v = f->GetVerticalProfile(FillingThickness(K));
        return v ? v->X1() : 0.0;
    };
    double a = width(I), b = width(J);
    bool il = false, ir = false, jl = false, jr = false;
    Cushions(I, il, ir);
    Cushions(J, jl, jr);
    // Only when both facing edges carry a cushion are the widths reduced: 35 and 35 with
    // allowances of 3 give an overlap of 32. One cushion alone changes nothing.
    if (f->AmortProfileCalcOverlap && f->AmortProfile() && ir && jl) {
        a -= Allowance(I);
        b -= Allowance(J);
    }
    return std::max(a, b);
}

// Unlike in Overlap, each facing cushion counts by itself: allowances of 3 give 6 with both
// cushions, 3 with one and 0 with none.
double TFurnRailSlide::Butt(int I, int J) const
{
    const TDoorParamsCombo *f = Frame();
    if (!f || !f->AmortProfileCalcKickDoors)
        return 0;
    bool il = false, ir = false, jl = false, jr = false;
    Cushions(I, il, ir);
    Cushions(J, jl, jr);
    return (ir ? Allowance(I) : 0) + (jl ? Allowance(J) : 0);
}

TRange3d TFurnRailSlide::CalcGabarits()
{
    const S *p = Params();
    TRange3d g{};
    if (!p || !Niche)
        return Gabarits = g;
    const TRange3d top = TFurnDrNiche::ObjGabs(Niche->Top);
    const TRange3d bottom = TFurnDrNiche::ObjGabs(Niche->Bottom);
    const TRange3d left = TFurnDrNiche::ObjGabs(Niche->Left);
    const TRange3d right = TFurnDrNiche::ObjGabs(Niche->Right);
    g.Min.y = bottom.Max.y;
    g.Max.y = top.Min.y;
    // The opening has no depth yet; MakeRails gives the door zone its depth from the top rail.
    g.Min.z = g.Max.z = top.Max.z;
    // The rearmost z the system needs. With the front at 600, an inserted plank of 16, X1 = 10, X2
    // = 80 and X3 = 40 on double rails, a rail whose Top() is false gives 600 - 16 - 10 - 80 - 40
    // = 454. With Top() true X2 is added instead, which puts the limit forward.
    double rear = top.Max.z;
    if (PlankEnabled() && p->DecorativePanelInsert)
        rear -= p->DecorativeMaterial()->Thickness();
    if (const TParamFurnRail *rail = p->RailTop()) {
        rear -= p->X1;
        if (rail->Top())
            rear += p->X2;
        else {
            rear -= p->X2;
            if (p->DoubleRails)
                rear -= p->X3;
        }
    }
    // A side ending in front of that limit blocks the doors, so the opening stops at its inner
    // face; otherwise it runs to the side's outer face. MakePlank and MakeRail read these flags to
    // know which face Gabarits stands on.
    LeftIntersected = left.Max.z > rear + GeomAccuracy;
    RightIntersected = right.Max.z > rear + GeomAccuracy;
    g.Min.x = LeftIntersected ? left.Max.x : left.Min.x;
    g.Max.x = RightIntersected ? right.Min.x : right.Max.x;
    return Gabarits = g;
}

bool TFurnRailSlide::Make()
{
    S *p = Params();
    FTopRails.clear();
    FBottomRails.clear();
    GabaritsDoors().Clear();
    if (!p || !Niche || p->DoorsCount() == 0)
        return true;
    // Renewed on every build, since Prepare changes the fittings and the design must keep its own.
    // A place the design leaves empty stays null, and the steps below skip it.
    for (int i = 0; i < S::SlideFurnCount; ++i)
        FFurn[i] = p->Furn(S::TSlideFurn(i)) ? p->Furn(S::TSlideFurn(i))->MakeCopy() : nullptr;

    // Must precede the plank, which may move the front of Gabarits back, and the rails, which
    // start from that front.
    CalcGabarits();
    bool cancel = false;
    if (OnProgress)
        DoProgress(cancel, TranslateText("Создание декоративной планки"), 0);
    if (cancel)
        return false;
    if (PlankEnabled())
        MakePlank();
    if (OnProgress)
        DoProgress(cancel, TranslateText("Создание направляющих"), 20);
    if (cancel)
        return false;

    // A copy is narrowed into the door zone while Gabarits stays as it is, because the side
    // planes, the rail ends and the clearance slab are still measured from it.
    TRange3d zone = Gabarits;
    MakeRails(zone);
    MakeDoorBoxes(zone);
    for (int i = 0; i < GabaritsDoors().Count(); ++i)
        MakeDoorFittings(i);
    MakeStops();
    Niche->CabinetData().GabaritsDoors.Assign(GabaritsDoors());
    if (OnProgress)
        DoProgress(cancel, TranslateText("Направляющие созданы"), 100);
    return !cancel;
}

void TFurnRailSlide::MakePlank()
{
    const S *p = Params();
    const TDoorMaterialCustom *mat = p->DecorativeMaterial();
    // An inserted plank takes its thickness out of the opening, so the rails made later sit behind
    // it. With the front at 600 and 16 thick, Gabarits ends at 584 and the plank fills 584..600;
    // without insertion the front stays at 600 and the plank fills 600..616.
    if (p->DecorativePanelInsert)
        Gabarits.Max.z -= mat->Thickness();
    TRange3d v = Gabarits;
    v.Min.z = v.Max.z;
    v.Max.z = v.Min.z + mat->Thickness();
    v.Min.y = v.Max.y - p->Y1 - p->DecorativePanelOffset;
    if (!p->DecorativePanelInsert) {
        // The plank covers the edges of the sides that end behind it.
        const auto behind = [&](const TFurnDrNicheSide &Side) {
            return Side.Assigned() && TFurnDrNiche::ObjGabs(Side).Max.z <= v.Min.z + GeomAccuracy;
        };
        if (behind(Niche->Top))
            v.Max.y += TFurnDrNiche::SidesThickness(Niche->Top);
        // Only where the opening stops at the inner face is the side's thickness added. Otherwise
        // Gabarits already reaches the outer face and the plank would stick out past the side.
        if (behind(Niche->Left) && LeftIntersected)
            v.Min.x -= TFurnDrNiche::SidesThickness(Niche->Left);
        if (behind(Niche->Right) && RightIntersected)
            v.Max.x += TFurnDrNiche::SidesThickness(Niche->Right);
    }
    TFurnPanel *plank = CreateFrontPanel(v.Width(), v.Height());
    plank->SetName(TranslateText("Декоративная планка"));
    plank->SetMaterialName(mat->MaterialName());
    plank->SetPosition(v.Min);
    plank->SetThickness(mat->Thickness());
    plank->Build();
}

TPlane TFurnRailSlide::SidePlane(bool ALeft) const
{
    const double a = Angle(ALeft) * Pi / 180;
    // The direction of the side's line in the xz plane. At angle 0 both sides give 3π/2, straight
    // to the rear; at 30 the left one gives 240°, which leads to the rear and outwards, and the
    // right one mirrors it at 300°.
    const double theta = ALeft ? 3 * Pi / 2 - a : 3 * Pi / 2 + a;
    const TVector3d A(ALeft ? Gabarits.Min.x : Gabarits.Max.x, 0, Gabarits.Max.z);
    const TVector3d B = A + TVector3d(std::cos(theta), 0, std::sin(theta)) * 10;
    // The third point goes up for the left side and down for the right, which turns the two
    // normals opposite ways, so that one subtraction from d shifts both planes towards the
    // opening.
    const TVector3d C(A.x, ALeft ? 10 : -10, A.z);
    TPlane plane{};
    PlaneFromPoints(A, B, C, plane);
    plane.d -= Params()->CutRailsSize;
    return plane;
}

double TFurnRailSlide::SideX(bool ALeft, double Z) const
{
    const double a = Angle(ALeft) * Pi / 180;
    const double theta = ALeft ? 3 * Pi / 2 - a : 3 * Pi / 2 + a;
    const double x0 = ALeft ? Gabarits.Min.x : Gabarits.Max.x;
    // A side lying along the rail never meets it: the rail keeps its end.
    if (std::abs(std::sin(theta)) < GeomAccuracy)
        return x0;
    // Follows the side's line from its front corner to the given z. For a left side at 30 degrees
    // with x0 = 0, a z of 100 behind the front gives -100 / -0.866 * -0.5, about -57.7, which is
    // outside the front corner.
    return x0 + (Z - Gabarits.Max.z) / std::sin(theta) * std::cos(theta);
}

// Finds the two end points, lets a fitting copy make the extrusion, then cuts the ends at angled
// sides. The points come by value, so the caller's ones stay usable for a second rail.
TFurnRailSlide::TRailMade TFurnRailSlide::MakeRail(TParamFurnRail &ARail, TObject3D *ASide, TVector3d ALeftPt,
                                                   TVector3d ARightPt, bool ACutSaw, const QString &AName,
                                                   bool AEndsAtSides)
{
    const S *p = Params();
    if (AEndsAtSides) {
        // A rail standing on its side panel runs between the side panels'
        // inner faces unless the sides stand in front of it.
        if (!LeftIntersected)
            ALeftPt.x += TFurnDrNiche::SidesThickness(Niche->Left);
        if (!RightIntersected)
            ARightPt.x -= TFurnDrNiche::SidesThickness(Niche->Right);
    }
    for (const bool left : {true, false}) {
        TVector3d &pt = left ? ALeftPt : ARightPt;
        if (!Angled(left))
            pt.x += left ? p->CutRailsSize : -p->CutRailsSize;
        else
            pt.x = SideX(left, Angle(left) < 0 ? pt.z : pt.z - ARail.b());
    }
    ARail.Prepare(ASide, ALeftPt, ARightPt, ACutSaw);
    T3DPtr<TExtrusionBody> made = ARail.MakeExtrusion(Designer());
    TExtrusionBody *body = FOwner->Add(std::move(made));
    if (!AName.isEmpty())
        body->SetName(AName);
    for (const bool left : {true, false})
        if (Angled(left))
            body->ClipPlanes().Add(LocalPlane(SidePlane(left), body));
    body->Build();
    return {body, WorldBoxOf(body)};
}

void TFurnRailSlide::MakeRails(TRange3d &AZone)
{
    const S *p = Params();
    const TRange3d &g = Gabarits;
    TObject3D *top = Niche->Top.Panel();
    TObject3D *bottom = Niche->Bottom.Panel();
    // BuildFurn gives this build's copy, which Prepare may alter; it is null when the design has
    // no top rail, and then no second one is made either.
    if (auto *rail = static_cast<TParamFurnRail *>(BuildFurn(S::sfRailTop))) {
        const TVector3d right(g.Max.x, g.Max.y, g.Max.z - p->X1);
        const TVector3d left(g.Min.x, right.y, right.z);
        FTopRails.push_back(MakeRail(*rail, top, left, right, p->RailTopCutSaw, p->NameRailTop, !rail->Top()));
        if (p->DoubleRails && p->RailTopTwo) {
            auto second = std::unique_ptr<TParamFurnRail>(static_cast<TParamFurnRail *>(rail->MakeCopy().release()));
            // The second rail lies RailTopOffset further back than b() alone would put it: 80 and
            // 5 shift it by 85.
            const double back = rail->b() + p->RailTopOffset;
            FTopRails.push_back(MakeRail(*second, top, left - TVector3d(0, 0, back), right - TVector3d(0, 0, back),
                                         p->RailTopCutSaw, p->NameRailTop, !rail->Top()));
        }
    }

    // The door zone.
    if (const TParamFurnRail *rail = p->RailTop()) {
        AZone.Max.z -= p->X1;
        if (rail->Top()) {
            // The doors stand in front of the rail and reach up past the top side. With the front
            // at 600, X1 = 10, X2 = 5 and X3 = 40 on double rails, the zone runs from 595 to 655.
            AZone.Min.z = AZone.Max.z + p->X2;
            AZone.Max.z = AZone.Min.z + (p->DoubleRails ? p->X3 : 0) + 20;
            AZone.Max.y += p->Y1 + TFurnDrNiche::SidesThickness(Niche->Top);
        } else {
            // The doors stay under the top side, behind the front less X1: with the same numbers
            // the zone runs from 545 to 590.
            AZone.Min.z = AZone.Max.z - p->X2 - (p->DoubleRails ? p->X3 : 0);
            AZone.Max.y -= p->Y1;
        }
    }

    if (auto *rail = static_cast<TParamFurnRail *>(BuildFurn(S::sfRailBottom))) {
        // Starts at the rear of the zone set by the top rail. The zone's x is still that of
        // Gabarits at this point, so both rails have the same ends to begin with.
        TVector3d left = AZone.Min;
        left.z += rail->Top() ? p->X4 : -p->X4;
        const TVector3d right(g.Max.x, left.y, left.z);
        FBottomRails.push_back(
            MakeRail(*rail, bottom, left, right, p->RailBottomCutSaw, p->NameRailBottom, rail->Top()));
        if (p->DoubleRails && p->RailBottomTwo) {
            auto second = std::unique_ptr<TParamFurnRail>(static_cast<TParamFurnRail *>(rail->MakeCopy().release()));
            const double back = rail->b() + p->RailBottomOffset;
            FBottomRails.push_back(MakeRail(*second, bottom, left - TVector3d(0, 0, back),
                                            right - TVector3d(0, 0, back), p->RailBottomCutSaw, p->NameRailBottom,
                                            rail->Top()));
        }
        // Top() works the other way round from the top rail: true keeps the doors above the bottom
        // side, false lets them reach down past it by its thickness.
        if (rail->Top())
            AZone.Min.y += p->Y2;
        else
            AZone.Min.y = AZone.Min.y - p->Y2 - TFurnDrNiche::SidesThickness(Niche->Bottom);
    }
}

void TFurnRailSlide::MakeDoorBoxes(TRange3d &AZone)
{
    const S *p = Params();
    const int n = p->DoorsCount();
    // The planes never stand out of the zone: without rails it has no depth
    // and neither have they.
    TRange3d outer = AZone, inner = AZone;
    if (p->DoubleRails) {
        // Splits the depth between the planes: a zone of 545..590 with X3 = 40 gives 545..585 to
        // the inner doors and 585..590 to the outer ones.
        outer.Min.z = std::min(AZone.Min.z + p->X3, AZone.Max.z);
        inner.Max.z = std::min(AZone.Min.z + p->X3, AZone.Max.z);
    }
    // The boxes are added first with the whole zone in x, because Cushions and SideClearance below
    // read them. Their real x ranges are set at the end.
    for (int i = 0; i < n; ++i)
        GabaritsDoors().AddNew(Outside(i) ? outer : inner, Outside(i), i == 0 ? latSDoorLeft : latSDoorRight);

    // The ends of the section: the room an angled side leaves, or the
    // cushions of the outermost doors.
    const TDoorParamsCombo *frame = Frame();
    bool leftNeed = false, rightNeed = false, unused = false;
    if (frame && frame->AmortProfileCalcSection) {
        Cushions(0, leftNeed, unused);
        Cushions(n - 1, unused, rightNeed);
    }
    if (Angled(true))
        AZone.Min.x -= SideClearance(0, true);
    else if (leftNeed)
        AZone.Min.x += Allowance(0);
    if (Angled(false))
        AZone.Max.x -= SideClearance(n - 1, false);
    else if (rightNeed)
        AZone.Max.x -= Allowance(n - 1);

    double w = 0;
    double gap = 0;
    const double width = AZone.Max.x - AZone.Min.x;
    if (p->DoubleRails) {
        // The doors together must cover the width plus each overlap, less each gap for cushions.
        // Three doors in alternating planes, a width of 2400 and overlaps of 30 make 2460, so 820
        // each: 0..820, 790..1610 and 1580..2400.
        double all = width;
        for (int i = 1; i < n; ++i)
            all += Outside(i - 1) == Outside(i) ? -Butt(i - 1, i) : Overlap(i - 1, i);
        w = all / n;
        const double accuracy = SetupParams ? SetupParams->CalcAccuracy() : 0;
        if (std::abs(accuracy) > GeomAccuracy)
            w = std::trunc(w / accuracy) * accuracy;
        const double rest = (all - n * w) / 2;
        AZone.Min.x += rest;
        AZone.Max.x -= rest;
    } else {
        w = p->DoorWidthOneRail;
        // On a single rail the width is fixed and the free room goes between the doors: two doors
        // of 900 in 2400 stand 600 apart. One door has no neighbour, so it gets no gap, which also
        // avoids dividing by zero, and it stands at the left end.
        gap = n > 1 ? (width - n * w) / (n - 1) : 0;
    }
    FDoorWidth = w;
    FDoorGap = gap;

    double x = AZone.Min.x;
    for (int i = 0; i < n; ++i) {
        TGabaritsDoor &box = *GabaritsDoors()[i];
        // x only sums widths, overlaps and cushion gaps; the gap of a single rail is added by
        // index. On double rails that gap is 0.
        box.Gabs.Min.x = x + i * gap;
        box.Gabs.Max.x = box.Gabs.Min.x + w;
        x += w;
        if (p->DoubleRails && i < n - 1)
            x += Outside(i) == Outside(i + 1) ? Butt(i, i + 1) : -Overlap(i, i + 1);
    }
}

void TFurnRailSlide::MakeDoorFittings(int AIndex)
{
    const S *p = Params();
    TGabaritsDoor &box = *GabaritsDoors()[AIndex];
    const TRange3d &g = box.Gabs;
    // Stands in for the door while the roller blocks are prepared against it. It is freed at the
    // end unless this is a preview, where it stays as the visible door.
    TFurnPanel *panel = CreatePanelFromBox(g);
    panel->SetThickness(8);
    panel->Build();

    // Extra parts: empty fittings named after them for the estimate.
    if (AIndex < p->DoorParts()->Size())
        for (const QString &part : p->DoorParts()->Items(AIndex)) {
            auto *f = TObject3D::CreateOwned<TFastener>(FOwner);
            f->SetName(part);
            f->SetMaterialName(part);
            f->SetPosition(g.Center());
            f->MakeFromHoles();
            box.MoveObjects().Add(f);
        }

    // Rollers sit at the rear of a frame's top and bottom profiles.
    double offsets[2] = {0, 0};
    if (const TDoorParamsCombo *frame = Frame(); frame && ParamsCutting) {
        const double t = ParamsCutting->GetPreviewDepth();
        offsets[0] = frame->GetRollerSetupOffset(true, t);
        offsets[1] = frame->GetRollerSetupOffset(false, t);
    }

    // Roller blocks: [0] the top left and right, [1] the bottom ones.
    TFurnBlock *rollers[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    const bool outside = box.OutsideDoor;
    for (const int level : {0, 1}) {
        const bool wanted = level == 0 ? (outside ? p->RollerTopOutside : p->RollerTopInside)
                                       : (outside ? p->RollerBottomOutside : p->RollerBottomInside);
        if (!wanted)
            continue;
        const bool equals = level == 0 ? (outside ? p->RollerTopOutsideEquals : p->RollerTopInsideEquals)
                                       : (outside ? p->RollerBottomOutsideEquals : p->RollerBottomInsideEquals);
        const int leftPlace = level == 0 ? (outside ? S::sfRollerBlockTopOutside : S::sfRollerBlockTopInside)
                                         : (outside ? S::sfRollerBlockBottomOutside : S::sfRollerBlockBottomInside);
        for (const bool left : {true, false}) {
            // The place for the right block must directly follow the left one in the enumeration.
            // When both ends are alike the left fitting serves again, and Prepare is still told
            // which end it is for.
            auto *roller = static_cast<TParamFurnRollerBlock *>(BuildFurn(left || equals ? leftPlace : leftPlace + 1));
            if (!roller)
                continue;
            roller->Prepare(panel, left);
            T3DPtr<TFurnBlock> made = roller->MakeFurn(Designer());
            if (!made)
                continue;
            TFurnBlock *block = FOwner->Add(std::move(made));
            block->SetPositionZ(block->Position().z + offsets[level]);
            box.MoveObjects().Add(block);
            // A place that is not wanted or yields no block stays null here, and its positioner is
            // then left out.
            rollers[level][left ? 0 : 1] = block;
        }
    }

    // Positioners on the rail of the door's plane, at its roller blocks.
    if (p->PositionerSetup && BuildFurn(S::sfPositioner) && p->DoorPositions()->Items(AIndex)->Closer) {
        const bool onTop = p->PositionerOnTopRail;
        const std::vector<TRailMade> &rails = onTop ? FTopRails : FBottomRails;
        // An inner door uses the second rail when one was made and otherwise falls back to the
        // first. With no rail on that level nothing is placed.
        const size_t which = !outside && p->DoubleRails && rails.size() > 1 ? 1 : 0;
        if (which < rails.size())
            for (const int side : {0, 1}) {
                if (side == 1 && p->PositionerOneItem)
                    break;
                TFurnBlock *ref = rollers[onTop ? 0 : 1][side];
                if (!ref)
                    continue;
                T3DPtr<TFurnBlock> made = BuildFurn(S::sfPositioner)->MakeFurn(Designer());
                if (!made)
                    continue;
                TFurnBlock *pos = FOwner->Add(std::move(made));
                const TRange3d &railBox = rails[which].Box;
                // Each axis has its own reference: x comes from the roller block, z from the
                // middle of the rail, and y is made flush with the rail's upper face on a top rail
                // or its lower face on a bottom one. The positioner is not put in MoveObjects, so
                // it is not listed with the door's parts.
                CentreOn(pos, WorldBoxOf(ref), 0);
                CentreOn(pos, railBox, 2);
                const TRange3d b = WorldBoxOf(pos);
                ShiftBy(pos, 1, onTop ? railBox.Max.y - b.Max.y : railBox.Min.y - b.Min.y);
            }
    }

    if (ForPreview)
        panel->SetName(Params()->Name());
    else
        panel->Free();
}

void TFurnRailSlide::MakeStops()
{
    const S *p = Params();
    TParamFurnCustom *stop = BuildFurn(S::sfStop);
    if (!p->StopSetup || !stop)
        return;
    const std::vector<TRailMade> &rails = p->StopOnTopRail ? FTopRails : FBottomRails;
    // Each rail gets stops only on double rails without the one-item setting; otherwise just the
    // first does. The minimum gives 0 when no rail was made.
    const size_t count = p->DoubleRails && !p->StopOneItem ? rails.size() : std::min<size_t>(rails.size(), 1);
    for (size_t r = 0; r < count; ++r) {
        const TRange3d &railBox = rails[r].Box;
        for (const bool left : {true, false}) {
            T3DPtr<TFurnBlock> made = stop->MakeFurn(Designer());
            if (!made)
                continue;
            TFurnBlock *s = FOwner->Add(std::move(made));
            CentreOn(s, railBox, 1);
            CentreOn(s, railBox, 2);
            const TRange3d b = WorldBoxOf(s);
            // Measured from the stop's near edge, not its centre: on a rail of 0..2400 a stop 20
            // wide takes 50..70 at the left and 2330..2350 at the right.
            ShiftBy(s, 0, left ? railBox.Min.x + StopIndent - b.Min.x : railBox.Max.x - StopIndent - b.Max.x);
        }
    }
}

// Builds a trial door and a slab for the side, lets SearchClearance push one against the other,
// then frees both. The result keeps the sign of the search, which MakeDoorBoxes relies on.
double TFurnRailSlide::SideClearance(int AIndex, bool ALeft)
{
    // Only a door of a design whose builder can stand alone can be tried.
    std::unique_ptr<TFurnDrCustom> made;
    if (qobject_cast<TDoorParamsPanels *>(ParamsDoor))
        made = TFurnDoorPanels::Create();
    else if (Frame())
        made = TFurnDoorCombo::Create();
    else
        return 0;
    const double s = ALeft ? 1 : -1;
    const TRange3d &g = Gabarits;
    // At least 1, so that an opening without height still gives the slab an area.
    const double h = std::max(g.Height(), 1.0);

    // The side as a slab standing outside the opening along the side's line.
    TExtrusionBody *slab = TObject3D::CreateOwned<TExtrusionBody>(FOwner);
    slab->Contour().AddRectangle(T2DPoint{-h, -h}, T2DPoint{h, h});
    slab->SetThickness(ClearanceStart);
    slab->SetPosition(TVector3d(ALeft ? g.Min.x : g.Max.x, (g.Min.y + g.Max.y) / 2, g.Max.z));
    const double a = Angle(ALeft) * Pi / 180;
    slab->RotateY(ALeft ? a + 3 * Pi / 2 : Pi / 2 - a);
    slab->Build();

    auto *list = TObject3D::CreateOwned<TFurnBlock>(FOwner);
    made->ParamsBase = ParamsDoor;
    made->SetOwner(list);
    made->SetGabaritsDoors(GabaritsDoors());
    TGabaritsDoor &box = *made->GabaritsDoors()[AIndex];
    if (auto *frame = dynamic_cast<TFurnDoorCombo *>(made.get())) {
        // The thicknesses of the whole row are filled in, not just the tried door's, and this has
        // to happen before MakeDoor.
        if (ParamsCutting)
            for (int i = 0; i < made->GabaritsDoors().Count(); ++i)
                made->GabaritsDoors()[i]->CuttingThickness = FillingThickness(i);
        frame->MakeDoor(box, AIndex);
    } else {
        static_cast<TFurnDoorPanels *>(made.get())->MakeDoor(box);
    }
    list->Build();
    // Moves the door into the opening, to +1000 for the left side and -1000 for the right, so the
    // search starts well clear and approaches the slab from within.
    list->SetPositionX(s * ClearanceStart);

    const TClearance found = SearchClearance(list, slab, s);
    // The builder goes first because the list was set as its owner.
    made.reset();
    list->Free();
    slab->Free();
    return found.Offset;
}

TFurnRailSlide::TClearance TFurnRailSlide::SearchClearance(T3DObjectList *AList, TSolidBody *ASlab, double ASide)
{
    std::vector<TSolidBody *> bodies;
    // Gathered once, as the bodies move along with the list. A list without solids never hits, so
    // it uses all its moves and needs no room.
    CollectSolids(AList, bodies);
    TClearance r;
    double step = ClearanceStep;
    double direction = -ASide;
    bool previous = false;
    while (r.Moves < MaxClearanceMoves) {
        AList->SetPositionX(AList->Position().x + direction * step);
        ++r.Moves;
        bool hit = false;
        for (TSolidBody *b : bodies)
            if (TCSGOperator::IsBodiesIntersect(b, ASlab, ClearancePenetration)) {
                hit = true;
                break;
            }
        if (hit)
            r.Free = false;
        // If contact begins below x = 5, a start at 1000 goes by 30 to 10 and then -20, a hit. It
        // turns back by 15 to -5 and 10, then by halved steps to 2.5, 6.25, 4.375 and so on,
        // ending free near 5.02. A move with an unchanged state keeps both step and direction.
        if (hit != previous) {
            direction = -direction;
            step /= 2;
        }
        previous = hit;
        // A fine step alone is not enough: stopping on a hit would leave the door inside the side,
        // so the search goes on until it is free again or the moves run out.
        if (step < ClearanceMinStep && !hit)
            break;
    }
    // Doors that never touched the side need no room from it.
    r.Offset = r.Free ? 0 : -AList->Position().x;
    return r;
}

void TFurnRailSlide::SetupHandles(TGabaritsDoors &AGabaritsDoorsNew)
{
    const S *p = Params();
    const TDrParamsHandleSetupParams *h = SetupParams ? SetupParams->Handles() : nullptr;
    if (!p || !h || !h->Setup() || !h->Handle())
        return;
    // One copy serves all doors, since its thickness is set anew for each handle and the design's
    // own handle must keep its value.
    const std::unique_ptr<TParamFastener> handle = h->Handle()->MakeCopy();
    // The given boxes may differ in number from the design's doors, so the loop stops at whichever
    // ends first.
    for (int i = 0; i < AGabaritsDoorsNew.Count() && i < p->DoorsCount(); ++i) {
        const TGabaritsDoor &box = *AGabaritsDoorsNew[i];
        const TRailParamsSlideDoorPos *pos = p->DoorPositions()->Items(i);
        for (const int side : {1, 0}) {
            if (!(side == 1 ? pos->HandleLeft : pos->HandleRight))
                continue;
            const TRange3d &g = box.Gabs;
            handle->SetThickness1(g.Depth());
            T3DPtr<TFastener> made = handle->MakeFastener(Designer());
            if (!made)
                continue;
            TFastener *f = FOwner->Add(std::move(made));
            // The maker moves what this builder's own boxes list into the doors.
            if (i < GabaritsDoors().Count())
                GabaritsDoors()[i]->MoveObjects().Add(f);
            f->SetPositionZ(g.Max.z);
            // The handle is turned before it is aligned, so AlignHandle receives it in its final
            // orientation.
            f->RotateZ(h->Angle() * Pi / 180);
            // Aligned as on a vertical door.
            AlignHandle(f, g, side == 1, false, *h);
            f->RemoveOptionalHoles();
        }
    }
}
