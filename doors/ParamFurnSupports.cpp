/*
 * Builds the solid models of the three feet a cabinet can stand on, and registers the factories
 * for feet and handles. Prepare supplies height, panel thickness and hole layout, and has to run
 * before Build. Each Build opens an assembly and calls PlaceSupportHoles first, because that call
 * also derives Radius, from which the foot's contours are sized. The parts are laid out along Z
 * from the panel side at z = 0, and the result is finally turned a quarter turn so that this axis
 * lies along Y.
 */
#include "doors/ParamFurnSupports.h"

#include "doors/ParamFurnBuild.h"
#include "furniture/FurnBlocks.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ObjectList3D.h"

#include <algorithm>
#include <cmath>

using namespace furnbuild;

namespace {

// Holes run towards minus Z while the feet's parts are placed at z = 0 and above, so the holes
// enter the panel and not the foot.
const TVector3d Down(0, 0, -1);

} // namespace

TParamFurnSupport::TParamFurnSupport()
    : FHole(std::make_unique<THoleFastener>()), FHole1(std::make_unique<TBlindHoleFastener>())
{
    // A subclass constructor runs after this one and sets its own kind over the base kind.
    SetFurnType(pftSupportCustom);
    FHole1->h = 0;
}

TParamFurnSupport::~TParamFurnSupport() = default;

void TParamFurnSupport::Prepare(double H, double AThickness, int ALocHoles)
{
    FH = H;
    Thickness = AThickness;
    LocHoles = ALocHoles;
}

void TParamFurnSupport::PlaceSupportHoles(T3DObjectList *A)
{
    PlaceHole(A, FHole.get(), TVector3d(0, 0, 0), Down, Thickness);
    // This value stands when HolesCount is not 2, 3 or 4; such a foot gets the centre hole alone.
    Radius = 30;
    const double d = FHole1->d;
    const auto at = [&](double x, double y) { PlaceHole(A, FHole1.get(), TVector3d(x, y, 0), Down); };
    switch (HolesCount) {
    case 2: {
        const double r = L1 / 2;
        if (LocHoles == 1) {
            at(-r, 0);
            at(r, 0);
        } else {
            at(0, -r);
            at(0, r);
        }
        Radius = L1 / 2 + d;
        break;
    }
    case 3: {
        // The angle of the first hole on the circle of diameter D2: layout 2 starts at +X, 3 at
        // -Y, 4 at +Y and any other at -X. The other two follow at 120 degree steps.
        const double a0 = LocHoles == 2 ? 0 : LocHoles == 3 ? 3 * Pi / 2 : LocHoles == 4 ? Pi / 2 : Pi;
        const double r = D2 / 2;
        for (int i = 0; i < 3; ++i) {
            const double a = a0 + i * 2 * Pi / 3;
            at(std::cos(a) * r, std::sin(a) * r);
        }
        Radius = r + d;
        break;
    }
    case 4: {
        const double r = L1 / 2, s = L2 / 2;
        if (LocHoles == 1) {
            at(-r, -s);
            at(-r, s);
            at(r, s);
            at(r, -s);
        } else {
            // Here the four holes lie on the axes instead of at the corners: L1 spans the pair on
            // Y and L2 the pair on X.
            at(0, -r);
            at(s, 0);
            at(0, r);
            at(-s, 0);
        }
        // The full lengths are used here, not the halves. With L1 = L2 = 40 and d = 5, the corner
        // holes lie 28.3 from the centre and the radius becomes 50.
        Radius = std::max(L1, L2) + 2 * d;
        break;
    }
    default:
        break;
    }
    if (Radius < 30)
        Radius = 30;
}

void TParamFurnSupportCylindrical::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, AFurn->Name());
    PlaceSupportHoles(a);
    NewBody(a, Material(), FH)->Contour().AddCircle(0, 0, Radius);
    AFurn->RotateX(Pi / 2);
}

void TParamFurnSupportKitchen::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, Material());
    PlaceSupportHoles(a);
    // Four discs stacked without gaps to the full height. For FH = 100 they are 4, 20, 56 and 20
    // thick, starting at 0, 4, 24 and 80.
    const double c = 0.04 * FH, d = 0.2 * FH;
    const struct {
        double R, T, Z;
    } parts[] = {
        {Radius, c, 0}, {0.8 * Radius, d, c}, {0.4 * Radius, FH - c - 2 * d, c + d}, {0.8 * Radius, d, FH - d}};
    for (const auto &p : parts) {
        TExtrusionBody *b = NewBody(a, Material(), p.T);
        b->Contour().AddCircle(0, 0, p.R);
        b->SetPositionZ(p.Z);
    }
    AFurn->RotateX(Pi / 2);
}

void TParamFurnSupportWheel::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *a = NewAsm(AFurn, Material());
    PlaceSupportHoles(a);
    const QString &m = Material();
    // All sizes follow from FH and Radius. FH = 100 gives f = 4, g = 8, w = 35, t = 53 and u =
    // 21.2, and the wheel's centre at 65 puts its rim exactly at 100.
    const double R = Radius, f = 0.04 * FH, g = 0.08 * FH, w = 0.35 * FH, h = 0.3 * R, l = 0.1 * h;
    const double t = FH - w - f - g, u = 0.4 * t;

    AddRect(NewBody(a, m, f)->Contour(), -R / 2, -R / 2, R / 2, R / 2, 5);
    TExtrusionBody *stem = NewBody(a, m, g);
    stem->Contour().AddCircle(0, 0, 0.2 * R);
    stem->SetPosition(TVector3d(0, f, 0));
    for (double x : {-R / 2 - l, R / 2 - h + l}) {
        TExtrusionBody *wheel = NewBody(a, m, h);
        wheel->Contour().AddCircle(0, 0, w);
        wheel->RotateY(Pi / 2);
        wheel->SetPosition(TVector3d(x, u, FH - w));
    }
    // The fork: a quarter ring of width g over the wheels, with a rounded
    // shoulder where it meets the stem.
    const double D = 2 * l + R;
    TExtrusionBody *fork = NewBody(a, m, D);
    T2DElemList &c = fork->Contour();
    // The inner radius t - g and the shoulder's straight run t - 5 must both be positive, or the
    // arcs degenerate. As t is 0.53 FH, a foot lower than about 9.4 gets no fork contour.
    if (t > g + GeomAccuracy && t > 5 + GeomAccuracy) {
        c.AddLine(0, t, 5 - t, t);
        c.AddArc({5 - t, t}, {-t, t - 5}, {5 - t, t - 5}, true);
        c.AddLine(-t, t - 5, -t, 0);
        c.AddArc({-t, 0}, {g - t, 0}, {g / 2 - t, 0}, true);
        c.AddArc({g - t, 0}, {t - g, 0}, {0, 0}, false);
        c.AddArc({t - g, 0}, {t, 0}, {t - g / 2, 0}, true);
        c.AddArc({t, 0}, {0, t}, {0, 0}, true);
    }
    fork->SetPosition(TVector3d(D / 2, u, g + t));
    fork->RotateX(-Pi / 2);
    fork->RotateZ(Pi / 2);
    AFurn->RotateX(Pi / 2);
}

void RegisterParamFurnSupports()
{
    using F = TParamFurnCustom;
    F::RegisterKind(F::pftHandleBracket, Make<TParamFurnHandleBracket>);
    F::RegisterKind(F::pftHandleButton, Make<TParamFurnHandleButton>);
    F::RegisterKind(F::pftHandleSinkRound, Make<TParamFurnHandleSinkRound>);
    F::RegisterKind(F::pftHandleSinkRectangular, Make<TParamFurnHandleSinkRectangular>);
    F::RegisterKind(F::pftSupportCylindrical, Make<TParamFurnSupportCylindrical>);
    F::RegisterKind(F::pftSupportKitchen, Make<TParamFurnSupportKitchen>);
    F::RegisterKind(F::pftSupportWheel, Make<TParamFurnSupportWheel>);
}
