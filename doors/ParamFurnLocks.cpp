/*
 * Builds the bodies and drill holes of locks, their striking plank and flap door lifts. Each Build
 * runs its parent's Build first, then adds extruded bodies to an assembly and holes to the
 * assembly or to AFurn. The key lock and the two lifts draw into the FAsm their base has just
 * made. The lift base also leaves the two mount points, FPosSide and FPosDoor, and the subclasses
 * span the mechanism between them. A lift's Prepare must come before Build, since it sets the
 * mirroring and the door height.
 */
#include "doors/ParamFurnLocks.h"

#include "doors/ParamFurnBuild.h"
#include "furniture/FurnBlocks.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ObjectList3D.h"

#include <algorithm>
#include <cmath>

using namespace furnbuild;

namespace {

const TVector3d AxisY(0, 1, 0);

// Counts of holes past what the kind has are capped; negative ones drill none.
int Capped(int Count, int Max)
{
    // The upper limit also keeps the loops inside the fixed arrays they index: Capped(6, 4) is 4
    // and Capped(-1, 4) is 0.
    return std::clamp(Count, 0, Max);
}

} // namespace

// ---------------------------------------------------------------------------
// Locks

TParamFurnCustomCastle::TParamFurnCustomCastle()
{
    SetFurnType(pftCastleCustom);
    // All four holes exist from the start, whatever HoleCount says, so Hole1 to Hole4 can be
    // filled in before the count is set.
    for (auto &h : FHoles)
        h = std::make_unique<TParamFurnHole>();
}

TParamFurnCustomCastle::~TParamFurnCustomCastle() = default;

void TParamFurnCustomCastle::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    FAsm = NewAsm(AFurn, AFurn->Name());
    // Room for the 3 thick bolt with S on either side of it. With S = 10 the body is 23 thick and
    // lies from -23 to 0, and the bolt from -13 to -10, in its middle.
    const double t = 2 * S + 3;
    TExtrusionBody *b1 = NewBody(FAsm, Material(), t);
    AddRect(b1->Contour(), -L2, -L1 / 2, 0, L1 / 2);
    b1->SetPositionZ(-t);
    TExtrusionBody *b2 = NewBody(FAsm, Material(), 3);
    AddRect(b2->Contour(), 0, -L1 / 4, Z2 - Z1, L1 / 4);
    b2->SetPositionZ(-(S + 3));
    // A hole's X counts from the point at -Z1, where the key lock has its centre hole: with Z1 =
    // 25, X = 10 lands at -15.
    for (int i = 0; i < Capped(HoleCount, 4); ++i)
        AddTurnedHole(AFurn, Hole(i)->Hole(), AxisY, Pi, TVector3d(Hole(i)->X() - Z1, Hole(i)->Y(), 0));
}

TParamFurnCastleKey::TParamFurnCastleKey() : FCenterHole(std::make_unique<THoleFastener>())
{
    SetFurnType(pftCastleKey);
}

TParamFurnCastleKey::~TParamFurnCastleKey() = default;

void TParamFurnCastleKey::Build(T3DObjectList *AFurn)
{
    TParamFurnCustomCastle::Build(AFurn);
    AddTurnedHole(FAsm, FCenterHole.get(), AxisY, Pi, TVector3d(-Z1, 0, 0));
    const double r = FCenterHole->d / 2;
    // A zero diameter ends the build here. The centre hole has been added by then, and only the
    // cylinder is left out.
    if (std::fabs(r) < GeomAccuracy)
        return;   // no key hole, no cylinder
    TExtrusionBody *b = NewBody(FAsm, Material(), 18);
    b->Contour().AddCircle(-Z1, 0, std::fabs(r));
}

TParamFurnCastleLock::TParamFurnCastleLock()
{
    // Only the code differs from the base: the latch has no Build of its own and takes the plain
    // lock's shape.
    SetFurnType(pftCastleLock);
}

// ---------------------------------------------------------------------------
// Plank

TParamFurnPlank::TParamFurnPlank()
{
    SetFurnType(pftPlank);
    for (auto &h : FHoles)
        h = std::make_unique<TParamFurnHole>();
}

TParamFurnPlank::~TParamFurnPlank() = default;

void TParamFurnPlank::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, AFurn->Name());
    double m = 0;
    for (int i = 0; i < Capped(HoleCount, 3); ++i) {
        const TParamFurnHole *h = Hole(i);
        AddTurnedHole(AFurn, h->Hole(), AxisY, 3 * Pi / 2, TVector3d(0, -B / 2 + h->Y(), -h->X()));
        // Starts from the first hole rather than from 0, so that holes with only negative X still
        // give their true maximum: -5 and -8 give -5. Without holes it stays 0.
        m = i == 0 ? h->X() : std::max(m, h->X());
    }
    // Reaches B / 2 past the farthest hole. With B = 20 and holes at 15 and 30, m is 30 and the
    // plate 40 long, so the last hole sits 10 from its end.
    TExtrusionBody *b1 = NewBody(a, Material(), B / 2 + m);
    AddRect(b1->Contour(), 0, -B / 2, S2, B / 2);
    b1->SetPosition(TVector3d(-S2, 0, -(B / 2 + m)));
    TExtrusionBody *b2 = NewBody(a, Material(), L);
    AddRect(b2->Contour(), 0, -B / 2, S1, B / 2);
    b2->RotateY(3 * Pi / 2);
    b2->SetPositionZ(-S1);
}

// ---------------------------------------------------------------------------
// Lifts

TParamFurnLiftCustom::TParamFurnLiftCustom()
    : FHole1(std::make_unique<TBlindHoleFastener>()),
      FHole2(std::make_unique<TBlindHoleFastener>()),
      FHole3(std::make_unique<TBlindHoleFastener>())
{
    // The depths start at 0 whatever the fastener's own constructor sets, until someone gives them
    // a value.
    FHole1->h = 0;
    FHole2->h = 0;
    FHole3->h = 0;
}

TParamFurnLiftCustom::~TParamFurnLiftCustom() = default;

void TParamFurnLiftCustom::Prepare(double APanelYAdd, bool AReflectX, bool AReflectY)
{
    FPanelYAdd = APanelYAdd;
    FReflectX = AReflectX;
    FReflectY = AReflectY;
}

namespace {

// A tab of the door plate: a rectangle 14 wide and 9 high closed by a half
// circle on top (a circle of radius 7 united with the rectangle below its
// centre).
void AddTab(T2DElemList &C)
{
    // Each piece starts where the one before ended, which closes the outline. Its full height is 9
    // + 7 = 16.
    C.AddLine(-7, 0, 7, 0);
    C.AddLine(7, 0, 7, 9);
    C.AddArc({7, 9}, {-7, 9}, {0, 9}, true);
    C.AddLine(-7, 9, -7, 0);
}

} // namespace

void TParamFurnLiftCustom::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    FAsm = NewAsm(AFurn, AFurn->Name());
    // Mirroring works by sign: p flips the X offsets and the turns about Y, q flips the heights.
    const double p = FReflectX ? -1 : 1;
    const double q = FReflectY ? -1 : 1;
    const QString &m = Material();

    TExtrusionBody *disc = NewBody(FAsm, m, 4);
    disc->Contour().AddCircle(0, 0, 25);
    disc->RotateY(p * Pi / 2);
    disc->SetPosition(TVector3d(0, -Y * q, -X));
    // Carries on where the 4 thick disc ends, so both together reach S: with S = 20 the pin is 16
    // long and starts at 4. FPosSide lies at that end.
    TExtrusionBody *pin = NewBody(FAsm, m, S - 4);
    pin->Contour().AddCircle(0, 0, 8);
    pin->RotateY(p * Pi / 2);
    pin->SetPosition(TVector3d(4 * p, -Y * q, -X));
    AddTurnedHole(FAsm, FHole1.get(), AxisY, p * Pi / 2, TVector3d(0, -Y * q, -X));

    const double xs[4] = {X1, X2, X3, X4}, ys[4] = {Y1, Y2, Y3, Y4};
    // The side holes are placed from the mount's centre: with Y = 40 and Y1 = 15 the mount is at
    // -40 and the hole at -25. One fastener, FHole3, serves them all.
    for (int i = 0; i < Capped(HoleCountOnSide, 4); ++i)
        AddTurnedHole(AFurn, FHole3.get(), AxisY, p * Pi / 2, TVector3d(0, (ys[i] - Y) * q, xs[i] - X));

    FPosSide = TVector3d(p * S, -Y * q, -X);
    // The 13 is the plate's 4 plus the 9 up to the centre of a tab's half circle, so the mount
    // lies on the axis of the tabs.
    FPosDoor = TVector3d(p * S, (FPanelYAdd - L) * q, -13);

    const double ts[4] = {T1, T2, T3, T4};
    // Starting both at 0 keeps the mount point on the plate even when all holes lie to one side. T
    // values of 10 and 30 give lo = -30 and hi = 0, and a plate from -38 to 8.
    double lo = 0, hi = 0;
    for (int i = 0; i < Capped(HoleCountOnDoor, 4); ++i) {
        AddTurnedHole(AFurn, FHole2.get(), AxisY, Pi, TVector3d(FPosDoor.x, FPosDoor.y - ts[i], 0));
        lo = std::min(lo, -ts[i]);
        hi = std::max(hi, -ts[i]);
    }
    const TVector3d plate(p * S, (FPanelYAdd - L) * q, -4);
    TExtrusionBody *b = NewBody(FAsm, m, 4);
    AddRect(b->Contour(), -8, lo - 8, 8, hi + 8);
    b->SetPosition(plate);
    // The tabs are 5 thick and fill 3 to 8 and -8 to -3, flush with the plate's edges. The gap of
    // 6 between them takes the 6 thick end of the mechanism.
    for (double dx : {3.0, -8.0}) {
        TExtrusionBody *tab = NewBody(FAsm, m, 5);
        AddTab(tab->Contour());
        tab->RotateY(Pi / 2);
        tab->RotateX(-Pi / 2);
        tab->SetPosition(TVector3d(plate.x + dx, plate.y, plate.z));
    }
}

TParamFurnLiftTelescopic::TParamFurnLiftTelescopic()
{
    SetFurnType(pftLiftTelescopic);
}

void TParamFurnLiftTelescopic::Build(T3DObjectList *AFurn)
{
    TParamFurnLiftCustom::Build(AFurn);
    const QString &m = Material();
    // Both mounts have the same x, so the angle in the (z, y) plane describes the whole direction
    // from side to door.
    const double b = Angle2D({FPosSide.z, FPosSide.y}, {FPosDoor.z, FPosDoor.y});
    // Leaves out the 10 taken by the tongue at the door. For mounts 310 apart c is 300: the
    // cylinder ends 180 from the side, the sleeve covers 210 to 300, and the rod runs from 210
    // back to 60, inside the cylinder.
    const double c = (FPosDoor - FPosSide).Length() - 10;

    TExtrusionBody *cyl = NewBody(FAsm, m, 0.6 * c + 20);
    cyl->Contour().AddCircle(0, 0, 8);
    cyl->SetPosition(FPosSide);
    cyl->RotateX(-b);
    // Has to follow the turn, because the shift of 20 behind the mount is taken along the
    // cylinder's own axis.
    cyl->SetPosition(cyl->ObjectToLocal(TVector3d(0, 0, -20)));

    // The door end: a circle of radius 7 with a tongue 10 long below it.
    TExtrusionBody *end = NewBody(FAsm, m, 6);
    T2DElemList &e = end->Contour();
    e.AddLine(7, 0, 7, -10);
    e.AddLine(7, -10, -7, -10);
    e.AddLine(-7, -10, -7, 0);
    e.AddArc({-7, 0}, {7, 0}, {0, 0}, false);
    end->SetPosition(TVector3d(FPosDoor.x - 3, FPosDoor.y, FPosDoor.z));
    end->RotateY(Pi / 2);
    end->RotateX(Pi / 2 - b);

    TExtrusionBody *sleeve = NewBody(FAsm, m, 0.3 * c);
    sleeve->Contour().AddCircle(0, 0, 8);
    sleeve->SetPosition(FPosDoor);
    sleeve->RotateX(Pi - b);
    sleeve->SetPosition(sleeve->ObjectToLocal(TVector3d(0, 0, 10)));

    TExtrusionBody *rod = NewBody(FAsm, m, 0.5 * c);
    rod->Contour().AddCircle(0, 0, 3);
    rod->SetPosition(sleeve->ObjectToLocal(TVector3d(0, 0, sleeve->Thickness())));
    rod->RotateX(Pi - b);
}

TParamFurnLiftHinge::TParamFurnLiftHinge()
{
    SetFurnType(pftLiftHinge);
}

namespace {

// A bar 14 wide and Length long from From towards To.
void AddBar(T2DElemList &Into, const T2DPoint &From, const T2DPoint &To, double Length)
{
    // Drawn along X from the origin, then turned and moved into place. To gives only the
    // direction, so the bar keeps its Length however near To is.
    T2DElemList bar;
    AddRect(bar, 0, -7, Length, 7);
    T2DTransform t;
    t.Translate(From);
    t.Rotate(Angle2D(From, To));
    bar.Transform(t.Matrix());
    UniteInto(Into, bar);
}

void AddRing(T2DElemList &Into, const T2DPoint &Center)
{
    T2DElemList c;
    // The radius equals half the bar's width, so the ring rounds off the ends of the bars that
    // meet there.
    c.AddCircle(Center, 7);
    UniteInto(Into, c);
}

} // namespace

void TParamFurnLiftHinge::Build(T3DObjectList *AFurn)
{
    TParamFurnLiftCustom::Build(AFurn);
    const double d = (FPosDoor - FPosSide).Length();
    // Two equal arms must be able to meet: 0.6 * d each gives 1.2 * d together, and up to 200
    // apart two arms of 100 still reach. At exactly 200 they only touch.
    const double a = d > 200 ? 0.6 * d : 100;
    const T2DPoint P{FPosSide.z, FPosSide.y}, D{FPosDoor.z, FPosDoor.y};
    T2DPoint r1{0, 0}, r2{0, 0};
    const int n = d < GeomAccuracy ? -1 : IntersectCircles2D(P, D, a, a, r1, r2);
    T2DPoint k;
    if (n >= 1) {
        if (n == 1)
            r2 = r1;
        // Puts the knee with the smaller z, the one deeper in the cabinet, into r1, which is the
        // default choice.
        if (r2.x < r1.x)
            std::swap(r1, r2);
        k = r1;
        // JointType has a say only when both knees lie behind z = 0. For knees (-200, -50) and
        // (-60, -180), 206 and 190 from the origin, jtToHinge takes the second and jtFromHinge the
        // first.
        if (r2.x < 0 && JointType != jtInCabinet) {
            const double d1 = Distance2D(r1, {0, 0}), d2 = Distance2D(r2, {0, 0});
            if (std::fabs(d1 - d2) < GeomAccuracy)
                k = r2;
            else if (JointType == jtToHinge)
                k = d1 < d2 ? r1 : r2;
            else
                k = d1 > d2 ? r1 : r2;
        }
    } else if (d < GeomAccuracy) {
        // Both mounts in one place: the lever folds straight back into the
        // cabinet, its knee one arm behind them.
        k = {P.x - a, P.y};
    } else {
        // Out of the arms' reach (only by rounding): the knee midway.
        k = {(P.x + D.x) / 2, (P.y + D.y) / 2};
    }
    FKnee = k;
    FArm = a;

    TExtrusionBody *lever = NewBody(FAsm, Material(), 6);
    T2DElemList &c = lever->Contour();
    AddRing(c, D);
    // With both mounts in one place this ring and the bar below would repeat those of D.
    if (d >= GeomAccuracy)
        AddRing(c, P);
    AddRing(c, k);
    AddBar(c, D, k, a);
    if (d >= GeomAccuracy)
        AddBar(c, P, k, a);
    // The lever is 6 thick, so starting 3 to one side centres it on the mount, between the tabs.
    lever->SetPositionX(FPosDoor.x + 3);
    lever->RotateY(-Pi / 2);
}

void RegisterParamFurnLocks()
{
    using F = TParamFurnCustom;
    // TParamFurnLiftCustom has no entry, as it sets no code of its own and serves only as a base.
    F::RegisterKind(F::pftCastleCustom, Make<TParamFurnCustomCastle>);
    F::RegisterKind(F::pftCastleKey, Make<TParamFurnCastleKey>);
    F::RegisterKind(F::pftCastleLock, Make<TParamFurnCastleLock>);
    F::RegisterKind(F::pftPlank, Make<TParamFurnPlank>);
    F::RegisterKind(F::pftLiftTelescopic, Make<TParamFurnLiftTelescopic>);
    F::RegisterKind(F::pftLiftHinge, Make<TParamFurnLiftHinge>);
}

