/*
 * Builds cabinet hangers, a saddle, a clip and a light from extruded bodies and drilled holes.
 * Each Build runs the base class's Build first, then creates an assembly named after the material,
 * places the holes and fills the bodies' contours. Some also write overall sizes back into the
 * object's fields, so those hold current values only after a build. The last function ties each
 * kind to the function that makes it.
 */
#include "doors/ParamFurnHangers.h"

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

const TVector3d PlusX(1, 0, 0), MinusX(-1, 0, 0), MinusY(0, -1, 0), MinusZ(0, 0, -1);

// A closed polyline through the points.
void AddPolygon(T2DElemList &C, std::initializer_list<T2DPoint> Points)
{
    // The modulo joins the last point back to the first, so five points give five lines and
    // callers don't repeat the start.
    const T2DPoint *p = Points.begin();
    for (size_t i = 0; i < Points.size(); ++i)
        C.AddLine(p[i], p[(i + 1) % Points.size()]);
}

// The ring between two radii about the origin; nothing when it has no width.
void AddRing(T2DElemList &C, double RInner, double ROuter)
{
    // An inner radius near zero, or not clearly smaller than the outer one, is left out, which
    // gives a full disc.
    if (ROuter < GeomAccuracy)
        return;
    C.AddCircle(0, 0, ROuter);
    if (RInner >= GeomAccuracy && RInner < ROuter - GeomAccuracy)
        C.AddCircle(0, 0, RInner);
}

} // namespace

// Overrides the fastener's own starting h with zero; the caller owns the result.
std::unique_ptr<TBlindHoleFastener> NewBlindHole()
{
    auto h = std::make_unique<TBlindHoleFastener>();
    h->h = 0;
    return h;
}

// ---------------------------------------------------------------------------

TParamFurnSuspensionFrontWall::TParamFurnSuspensionFrontWall()
{
    SetFurnType(pftSuspensionFrontWall);
}
TParamFurnSuspensionFrontWall::~TParamFurnSuspensionFrontWall() = default;

void TParamFurnSuspensionFrontWall::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, Material());
    Thickness = 12;
    // The plate fills z from 0 to 12. The left version drills from the face at 12 upwards, the
    // right one from the face at 0 downwards, so the holes point away from the plate either way.
    const double z = FOrLeft ? 12 : 0;
    const TVector3d dir = FOrLeft ? PlusZ : MinusZ;
    PlaceHole(a, FHole.get(), TVector3d(X1, -Y1, z), dir);
    // X2 is a step from the first hole, but Y2 is measured from the top edge like Y1. With X1 =
    // 10, X2 = 30, Y1 = 15 and Y2 = 20 the holes lie at (10, -15) and (40, -20).
    PlaceHole(a, FHole.get(), TVector3d(X1 + X2, -Y2, z), dir);
    AddRect(NewBody(a, Material(), 12)->Contour(), 0, -50, 80, 0, 5);
    TExtrusionBody *hook = NewBody(a, Material(), 8.4);
    AddPolygon(hook->Contour(), {{0, -10}, {-24, -10}, {-24, -20}, {-17, -13}, {0, -13}});
    // Centres the hook in the plate's thickness: 1.8 + 8.4 + 1.8 = 12.
    hook->SetPositionZ(1.8);
}

TParamFurnSuspensionRearWall::TParamFurnSuspensionRearWall()
{
    SetFurnType(pftSuspensionRearWall);
}
TParamFurnSuspensionRearWall::~TParamFurnSuspensionRearWall() = default;

// Call before Build, which takes the side, the plate's thickness and the rear holes' last argument
// from these values.
void TParamFurnSuspensionRearWall::Prepare(bool AOrLeft, double ALBack, double ALGabZ)
{
    FOrLeft = AOrLeft;
    FLBack = ALBack;
    FLGabZ = ALGabZ;
}

void TParamFurnSuspensionRearWall::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, Material());
    // X2 is the distance from the edge to the centre line, so the plate is twice as wide.
    ThicknessX = 2 * X2;
    ThicknessZ = FLGabZ;
    const double zh = FLGabZ - X1;
    const double x = FOrLeft ? 0 : 2 * X2;
    const TVector3d dir = FOrLeft ? MinusX : PlusX;
    double y = 0;
    // The steps add up downwards, and a zero step makes no hole: 10, 0 and 32 give holes at y =
    // -10 and -42.
    for (double step : {Y1, Y2, Y3}) {
        y -= step;
        if (Given(step))
            PlaceHole(a, FHole.get(), TVector3d(x, y, zh), dir);
    }
    // The rear holes are counted from the first side hole, on the centre line. Y5 is a further
    // step from Y4 and is ignored when Y4 is zero.
    if (Given(Y4)) {
        PlaceHole(a, FHole1.get(), TVector3d(X2, -Y1 - Y4, FLGabZ), PlusZ, FLBack);
        if (Given(Y5))
            PlaceHole(a, FHole1.get(), TVector3d(X2, -Y1 - Y4 - Y5, FLGabZ), PlusZ, FLBack);
    }
    // The plate ends 15 below the sum of the steps: 10 + 0 + 32 + 15 = 57.
    AddRect(NewBody(a, Material(), FLGabZ)->Contour(), 0, -(Y1 + Y2 + Y3 + 15), 2 * X2, 0, 1);
    TExtrusionBody *hook = NewBody(a, Material(), FLGabZ);
    AddPolygon(hook->Contour(), {{0, 0}, {-10, 0}, {-10, -15}, {-5.5, -15}, {-5.5, -4.5}, {0, -4.5}});
    // The quarter turn lays the hook's extrusion along X; half its length in the position below
    // centres it on x = 10.
    hook->RotateY(-Pi / 2);
    hook->SetPosition(TVector3d(FLGabZ / 2 + 10, -Y1 / 2, 0));
}

TParamFurnSuspensionCutOnRear::TParamFurnSuspensionCutOnRear()
{
    SetFurnType(pftSuspensionCutOnRear);
}
TParamFurnSuspensionCutOnRear::~TParamFurnSuspensionCutOnRear() = default;

void TParamFurnSuspensionCutOnRear::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, Material());
    PlaceHole(a, FHole.get(), TVector3d(0, 0, 0), PlusZ);
    // The cup is sized from the hole. With d = 35 and h = 12, r is 17.5: the wall runs from radius
    // 16 to 17.5, the rim reaches 19.5 and lies outside the hole from z = -1.5 to 0, and the
    // bottom fills z from 10.5 to 12.
    const double r = FHole->d / 2, h = FHole->h;
    AddRing(NewBody(a, Material(), h)->Contour(), r - 1.5, r);
    TExtrusionBody *rim = NewBody(a, Material(), 1.5);
    AddRing(rim->Contour(), r - 1.5, r + 2);
    rim->SetPositionZ(-1.5);
    TExtrusionBody *bottom = NewBody(a, Material(), 1.5);
    AddRing(bottom->Contour(), 0, r - 1.5);
    bottom->SetPositionZ(h - 1.5);
}

void TParamFurnSuspensionPlankOnSide::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, Material());
    FromTopY = 39;
    TExtrusionBody *plate = NewBody(a, Material(), 2, false);
    // A strip 10 wide with a half circle of radius 5 on top, so its highest point is at y = 60.
    T2DElemList &c = plate->Contour();
    c.AddLine(-5, 0, 5, 0);
    c.AddLine(5, 0, 5, 55);
    c.AddArc({5, 55}, {-5, 55}, {0, 55}, true);
    c.AddLine(-5, 55, -5, 0);
    c.AddCircle(0, 9, 2);
    c.AddCircle(0, 18, 2);
    // The keyhole: a round opening with a slot up from it.
    const double y0 = 43.2 + std::sqrt(8.25), y1 = 53.2 + std::sqrt(8.25);
    // The opening has radius 3.5 and the slot is 4 wide. They meet where the height above the
    // centre is sqrt(3.5² - 2²) = sqrt(8.25), about 2.87, so y0 is about 46.07. Changing either
    // size means changing that root as well.
    c.AddArc({2, y0}, {-2, y0}, {0, 43.2}, false);
    c.AddLine(-2, y0, -2, y1);
    c.AddArc({-2, y1}, {2, y1}, {0, y1}, false);
    c.AddLine(2, y1, 2, y0);
    plate->SetPositionZ(-2);
}

TParamFurnSuspensionCornetOnCover::TParamFurnSuspensionCornetOnCover()
{
    SetFurnType(pftSuspensionCornetOnCover);
    // The hole has no depth of its own; Build passes FTopThickness to PlaceHole instead.
    FHole->h = 0;
}
TParamFurnSuspensionCornetOnCover::~TParamFurnSuspensionCornetOnCover() = default;

void TParamFurnSuspensionCornetOnCover::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, Material());
    PlaceHole(a, FHole.get(), TVector3d(0, 0, B), MinusY, FTopThickness);
    TExtrusionBody *p1 = NewBody(a, Material(), 3);
    T2DElemList &c = p1->Contour();
    AddRect(c, 0, 0, 10, 25);
    // The same keyhole construction with radius 3 and a slot 3 wide: sqrt(3² - 1.5²) = sqrt(6.75),
    // which puts y0 at about 12.6.
    const double y0 = 10 + std::sqrt(6.75);
    c.AddArc({6.5, y0}, {3.5, y0}, {5, 10}, false);
    c.AddLine(3.5, y0, 3.5, 20);
    c.AddArc({3.5, 20}, {6.5, 20}, {5, 20}, false);
    c.AddLine(6.5, 20, 6.5, y0);
    // Centres the 10 wide plate on x = 0, where the hole is.
    p1->SetPosition(TVector3d(-5, 0, 0));
    TExtrusionBody *p2 = NewBody(a, Material(), 3);
    AddRect(p2->Contour(), 0, 0, 10, 25);
    p2->SetPosition(TVector3d(-5, 3, 3));
    p2->RotateX(Pi / 2);
    TExtrusionBody *gusset = NewBody(a, Material(), 10);
    AddPolygon(gusset->Contour(), {{0, 0}, {0, 3}, {3, 0}});
    // Once turned, the extrusion runs from x = 5 to -5, so the gusset fills the corner over the
    // plates' full width.
    gusset->SetPosition(TVector3d(5, 3, 3));
    gusset->RotateY(-Pi / 2);
}

TParamFurnSuspensionHingeOnSide::TParamFurnSuspensionHingeOnSide()
{
    SetFurnType(pftSuspensionHingeOnSide);
}
TParamFurnSuspensionHingeOnSide::~TParamFurnSuspensionHingeOnSide() = default;

void TParamFurnSuspensionHingeOnSide::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, Material());
    ThicknessZ = 7;
    // The plate's sizes follow from the hole spacing. X2 = 20 gives a width of 50 with holes at x
    // = 10 and 30; a lowest hole at 25 gives a height of 35. The 0.0 in the maximum keeps the
    // height from going negative.
    const double c = 2.5 * X2;
    const double e = ThicknessX = 0.5 * X2;
    const double m = 1.4 * std::max({0.0, Y2, Y1});
    const double z = FOrLeft ? 7 : 0;
    const TVector3d dir = FOrLeft ? PlusZ : MinusZ;
    PlaceHole(a, FHole1.get(), TVector3d(e, -Y1, z), dir);
    PlaceHole(a, FHole2.get(), TVector3d(e + X2, -Y2, z), dir);
    T2DElemList &plate = NewBody(a, Material(), 7)->Contour();
    AddRect(plate, 0, -m, c, 0, 3);
    if (FHole1->d / 2 >= GeomAccuracy)
        plate.AddCircle(e, -Y1, FHole1->d / 2);
    if (FHole2->d / 2 >= GeomAccuracy)
        plate.AddCircle(e + X2, -Y2, FHole2->d / 2);
    // Three stacked knuckles, the middle one level with the plate and the others 7 above and
    // below. With X2 = 20 and X1 = 15 they start at x = -5; the middle one reaches the plate's
    // edge at 0, while the outer two end at -2.
    const struct {
        double XEnd, Z;
    } knuckles[] = {{0, 0}, {e - 0.8 * X1, 7}, {e - 0.8 * X1, -7}};
    for (const auto &k : knuckles) {
        TExtrusionBody *b = NewBody(a, Material(), 7);
        AddRect(b->Contour(), e - X1, -0.75 * m, k.XEnd, -0.25 * m, 1);
        b->SetPositionZ(k.Z);
    }
}

// ---------------------------------------------------------------------------

TParamFurnSaddle::TParamFurnSaddle()
{
    SetFurnType(pftSaddle);
}
TParamFurnSaddle::~TParamFurnSaddle() = default;

void TParamFurnSaddle::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *asm_ = NewAsm(AFurn, Material());
    // Stays zero for a hole count other than 0, 1 or 2, which also leaves the contour empty.
    Width = 0;
    const double r = FHole->d / 2, a = A / 2;
    TExtrusionBody *b = NewBody(asm_, Material(), Height);
    T2DElemList &c = b->Contour();
    const auto circle = [&](double x) {
        if (r >= GeomAccuracy)
            c.AddCircle(x, 0, r);
    };
    switch (HolesCount) {
    case 0:
        AddRect(c, -15, -8, 15, 8, 1);
        Width = 30;
        break;
    case 1:
        PlaceHole(asm_, FHole.get(), TVector3d(0, 0, 0), MinusZ);
        AddRect(c, -15, -8, 15, 8, 1);
        circle(0);
        Width = 30;
        break;
    case 2:
        PlaceHole(asm_, FHole.get(), TVector3d(-a, 0, 0), MinusZ);
        PlaceHole(asm_, FHole.get(), TVector3d(a, 0, 0), MinusZ);
        // The plate extends 7 beyond the holes' edges. With A = 32 and d = 4 it runs from -25 to
        // 25, while Width is set to the spacing, 32.
        AddRect(c, -a - r - 7, -8, a + r + 7, 8, 1);
        circle(-a);
        circle(a);
        Width = A;
        break;
    default:
        break;
    }
}

TParamFurnClip::TParamFurnClip()
{
    SetFurnType(pftClip);
}
TParamFurnClip::~TParamFurnClip() = default;

void TParamFurnClip::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    // The holes sit on a diagonal and go straight into AFurn, not into the assembly made below.
    PlaceHole(AFurn, FHole.get(), TVector3d(X, Y / 2, 0), PlusZ, 1);
    PlaceHole(AFurn, FHole.get(), TVector3d(-X, -Y / 2, 0), PlusZ, 0);
    TFurnAsm *a = NewAsm(AFurn, Material());
    const double d = FHole->d, R = RNoga;
    TExtrusionBody *plate = NewBody(a, Material(), 5);
    AddRect(plate->Contour(), -(X + d), -(Y + d), X + d, Y + d, 5);
    plate->SetPositionZ(-5);
    TExtrusionBody *leg = NewBody(a, Material(), 12);
    T2DElemList &c = leg->Contour();
    // Half a ring with a wall of 3: R = 10 gives an inner radius of 7. At 3 or less no inner
    // radius would remain, so the contour stays empty.
    if (R > 3 + GeomAccuracy) {
        c.AddArc({R, R}, {-R, R}, {0, R}, true);
        c.AddLine(-R, R, -(R - 3), R);
        c.AddArc({-(R - 3), R}, {R - 3, R}, {0, R}, false);
        c.AddLine(R - 3, R, R, R);
    }
    // Half of the leg's length of 12, so that once turned along Y it is centred on the plate.
    leg->SetPosition(TVector3d(0, -6, -5));
    leg->RotateX(-Pi / 2);
}

TParamFurnLight::TParamFurnLight()
{
    SetFurnType(pftLight);
}
TParamFurnLight::~TParamFurnLight() = default;

void TParamFurnLight::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, Material());
    PlaceHole(a, FHole.get(), TVector3d(0, 0, 0), MinusZ, FThickness);
    const double r = FHole->d / 2;
    // The negative thickness extrudes towards minus Z, the way the hole points. The flange, 1.2
    // times as wide, covers z from 0 to 2 and the top disc z from 2 to 4.
    AddRing(NewBody(a, Material(), -20)->Contour(), 0, r);
    AddRing(NewBody(a, Material(), 2)->Contour(), 0, 1.2 * r);
    TExtrusionBody *top = NewBody(a, Material(), 2);
    AddRing(top->Contour(), 0, r);
    top->SetPositionZ(2);
}

// Each pair must agree with the type the class sets for itself in its constructor, or an object
// made for one kind would report another.
void RegisterParamFurnHangers()
{
    using F = TParamFurnCustom;
    F::RegisterKind(F::pftSuspensionFrontWall, Make<TParamFurnSuspensionFrontWall>);
    F::RegisterKind(F::pftSuspensionRearWall, Make<TParamFurnSuspensionRearWall>);
    F::RegisterKind(F::pftSuspensionCutOnRear, Make<TParamFurnSuspensionCutOnRear>);
    F::RegisterKind(F::pftSuspensionPlankOnSide, Make<TParamFurnSuspensionPlankOnSide>);
    F::RegisterKind(F::pftSuspensionCornetOnCover, Make<TParamFurnSuspensionCornetOnCover>);
    F::RegisterKind(F::pftSuspensionHingeOnSide, Make<TParamFurnSuspensionHingeOnSide>);
    F::RegisterKind(F::pftSaddle, Make<TParamFurnSaddle>);
    F::RegisterKind(F::pftClip, Make<TParamFurnClip>);
    F::RegisterKind(F::pftLight, Make<TParamFurnLight>);
}
