/*
 * Builds rods and the holders that carry them. A tube is one extrusion, FLRod less Z long; the
 * telescopic rod and the holder are assemblies of holes and bodies. The holder's Prepare must come
 * before its Build: it keeps a copy of the rod, and Build picks the shape by that copy's class.
 * For the two tubes whose section depends on their holes, the holder asks the copy for the same
 * section sizes the tube is drawn with, which keeps the two matching.
 */
#include "doors/ParamFurnRods.h"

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

const TVector3d PlusY(0, 1, 0);

std::unique_ptr<TBlindHoleFastener> Blind()
{
    auto h = std::make_unique<TBlindHoleFastener>();
    h->h = 0;
    return h;
}

void AddCircleIfAny(T2DElemList &C, double X, double Y, double R)
{
    // A fastener without a diameter adds no outline, so the plate stays whole instead of getting a
    // degenerate circle.
    if (R >= GeomAccuracy)
        C.AddCircle(X, Y, R);
}

} // namespace

T3DPtr<TFurnBlock> TParamFurnRodTube::MakeFurn(TDesigner3D *)
{
    return {};
}

// ---------------------------------------------------------------------------

TParamFurnRodTubeCircle::TParamFurnRodTubeCircle() : FHole1(Blind()), FHole2(Blind())
{
    SetFurnType(pftRodTubeCircle);
}
TParamFurnRodTubeCircle::~TParamFurnRodTubeCircle() = default;

void TParamFurnRodTubeCircle::BuildExtrusion(TExtrusionBody *AFurn)
{
    TParamFurnCustom::BuildExtrusion(AFurn);
    AFurn->Contour().AddCircle(0, 0, Radius);
    AFurn->SetThickness(FLRod - Z);
}

TParamFurnRodTubeEllipseSide::TParamFurnRodTubeEllipseSide() : FHole1(Blind()), FHole2(Blind()), FHole3(Blind())
{
    SetFurnType(pftRodTubeEllipseSide);
}
TParamFurnRodTubeEllipseSide::~TParamFurnRodTubeEllipseSide() = default;

double TParamFurnRodTubeEllipseSide::SectionRadius() const
{
    // Half the largest hole plus a margin of 5: diameters 4, 5 and 10 give 10. The holder calls
    // this too, so a change here resizes both.
    return std::max({FHole1->d, FHole2->d, FHole3->d}) / 2 + 5;
}

double TParamFurnRodTubeEllipseSide::SectionHeight() const
{
    return std::max({Y1, Y2, Y3});
}

void TParamFurnRodTubeEllipseSide::BuildExtrusion(TExtrusionBody *AFurn)
{
    TParamFurnCustom::BuildExtrusion(AFurn);
    const double r = SectionRadius();
    // The corner radius is half the width, so both ends are half circles. With r = 10 and a height
    // of 32 the section runs from y = 0 to 52.
    AddRect(AFurn->Contour(), -r, 0, r, SectionHeight() + 2 * r, r);
    AFurn->SetThickness(FLRod - Z);
}

TParamFurnRodTubeEllipseTop::TParamFurnRodTubeEllipseTop()
    : FHole1(Blind()), FHole2(Blind()), FHole3(std::make_unique<THoleFastener>())
{
    SetFurnType(pftRodTubeEllipseTop);
}
TParamFurnRodTubeEllipseTop::~TParamFurnRodTubeEllipseTop() = default;

double TParamFurnRodTubeEllipseTop::SectionHeight() const
{
    // Needs both heights; one alone falls back to HeightDef. Their order doesn't matter: 20 and 52
    // give 32 either way.
    return !Given(Y1) || !Given(Y2) ? HeightDef : std::fabs(Y2 - Y1);
}

double TParamFurnRodTubeEllipseTop::SectionWidth() const
{
    if (!Given(FHole1->d) && !Given(FHole2->d))
        return RodThickness;
    return 5 * std::max(FHole1->d, FHole2->d);
}

void TParamFurnRodTubeEllipseTop::BuildExtrusion(TExtrusionBody *AFurn)
{
    TParamFurnCustom::BuildExtrusion(AFurn);
    const double hd = SectionHeight(), e = SectionWidth();
    // The section hangs below y = 0: a width of 25, a height of 32 and Z = 2 put it from y = -57
    // to -2.
    AddRect(AFurn->Contour(), -e / 2, -e - hd, e / 2, -Z, e / 2);
    AFurn->SetThickness(FLRod - Z);
}

// ---------------------------------------------------------------------------

TParamFurnRodTelescopic::TParamFurnRodTelescopic() : FHole(Blind())
{
    SetFurnType(pftRodTelescopic);
}
TParamFurnRodTelescopic::~TParamFurnRodTelescopic() = default;

void TParamFurnRodTelescopic::AddPair(T3DObjectList *A, double P)
{
    const double d = FHole->d, r = d / 2, a = X / 2;
    TExtrusionBody *plate = NewBody(A, Material(), 5);
    AddRect(plate->Contour(), -0.65 * X, -3 * d, 0.65 * X, 3 * d, 1.5);
    AddCircleIfAny(plate->Contour(), -a, 0, r);
    AddCircleIfAny(plate->Contour(), a, 0, r);
    plate->RotateX(-Pi / 2);
    plate->SetPosition(TVector3d(0, -5, P));
    TExtrusionBody *hanger = NewBody(A, Material(), 6 * d);
    AddRect(hanger->Contour(), -3.75, 0, 3.75, 20);
    AddRect(hanger->Contour(), -2.5, 3.5, 2.5, 8.5);
    hanger->SetPosition(TVector3d(0, -25, P - 3 * d));
}

void TParamFurnRodTelescopic::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TFurnAsm *asm_ = NewAsm(AFurn, Material());
    // The outer pairs stand Y2 apart, centred on the rail: L = 400 and Y2 = 300 give s = 50 and z
    // = -50 and -350. The optional third pair lies Y1 from the far one, so Y1 = 100 puts it at
    // -250.
    const double a = X / 2, s = (L - Y2) / 2;
    std::vector<double> zs{-s, s - L};
    if (Given(Y1))
        zs.push_back(s - L + Y1);
    for (double z : zs) {
        PlaceHole(asm_, FHole.get(), TVector3d(a, 0, z), PlusY);
        PlaceHole(asm_, FHole.get(), TVector3d(-a, 0, z), PlusY);
    }
    for (double z : zs)
        AddPair(asm_, z);
    TExtrusionBody *rail = NewBody(asm_, Material(), 5);
    AddRect(rail->Contour(), 0, 0, L, 40, 8);
    // The inner outline is inset by 5 on each side and would vanish or turn inside out at a length
    // of 10 or less; such a rail stays solid.
    if (L > 10 + GeomAccuracy)
        AddRect(rail->Contour(), 5, 5, L - 5, 35, 8);
    rail->RotateY(Pi / 2);
    // The rail's top 5 now lie from y = -21.5 to -16.5, exactly the window in each hanger (-25 +
    // 3.5 to -25 + 8.5), so the two positions must change together.
    rail->SetPosition(TVector3d(-2.5, -56.5, 0));
}

// ---------------------------------------------------------------------------

TParamFurnRodHolder::TParamFurnRodHolder()
{
    SetFurnType(pftRodHolder);
}
TParamFurnRodHolder::~TParamFurnRodHolder() = default;

void TParamFurnRodHolder::Prepare(const TParamFurnCustom *RP, double AThickness)
{
    FRod = MakeCopy(RP);
    FThickness = AThickness;
}

void TParamFurnRodHolder::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    if (!FRod)
        return;
    TFurnAsm *asm_ = NewAsm(AFurn, Material());
    const QString &m = Material();
    if (auto *rod = dynamic_cast<const TParamFurnRodTubeCircle *>(FRod.get())) {
        const double R = TParamFurnRodTubeCircle::Radius, h = rod->X / 2;
        // Hole heights count from the tube's lowest point, while the bodies are centred on its
        // axis: Y1 = 20 with R = 12 gives y = 8.
        PlaceHole(asm_, rod->Hole1(), TVector3d(0, rod->Y1 - R, 0), PlusZ);
        if (Given(rod->Y2)) {
            PlaceHole(asm_, rod->Hole2(), TVector3d(-h, rod->Y2 - R, 0), PlusZ);
            PlaceHole(asm_, rod->Hole2(), TVector3d(h, rod->Y2 - R, 0), PlusZ);
        }
        TExtrusionBody *disc = NewBody(asm_, m, 2);
        disc->Contour().AddCircle(0, 0, 1.3 * R);
        disc->SetPositionZ(-2);
        TExtrusionBody *ring = NewBody(asm_, m, 15);
        ring->Contour().AddCircle(0, 0, 1.1 * R);
        ring->Contour().AddCircle(0, 0, R);
        ring->SetPositionZ(-17);
    } else if (auto *rod = dynamic_cast<const TParamFurnRodTubeEllipseSide *>(FRod.get())) {
        const double a = rod->SectionRadius(), L = rod->SectionHeight() + 2 * a;
        THoleFastener *holes[3] = {rod->Hole1(), rod->Hole2(), rod->Hole3()};
        const double ys[3] = {rod->Y1, rod->Y2, rod->Y3};
        for (int i = 0; i < 3; ++i)
            if (Given(ys[i]))
                PlaceHole(asm_, holes[i], TVector3d(0, ys[i], 0), PlusZ);
        const double z = rod->Z;
        // A Z below GeomAccuracy is replaced by 0.1, since a body without thickness is no solid.
        TExtrusionBody *collar = NewBody(asm_, m, z < GeomAccuracy ? 0.1 : z);
        AddRect(collar->Contour(), -a - 4, -4, a + 4, L + 4, a + 4);
        collar->SetPositionZ(-z);
        TExtrusionBody *cradle = NewBody(asm_, m, 15);
        T2DElemList &c = cradle->Contour();
        // One closed outline, open at the top: down the outer wall and back along the inner one,
        // so the two arcs run opposite ways. The walls end where the tube's upper rounding begins:
        // a = 10 and L = 52 give y = 42. A tube without a straight part gets no outline here.
        if (L - a > a + GeomAccuracy) {
            c.AddLine(-a, L - a, -a - 4, L - a);
            c.AddLine(-a - 4, L - a, -a - 4, a);
            c.AddArc({-a - 4, a}, {a + 4, a}, {0, a}, true);
            c.AddLine(a + 4, a, a + 4, L - a);
            c.AddLine(a + 4, L - a, a, L - a);
            c.AddLine(a, L - a, a, a);
            c.AddArc({a, a}, {-a, a}, {0, a}, false);
            c.AddLine(-a, a, -a, L - a);
        }
        cradle->SetPositionZ(-z - 15);
    } else if (auto *rod = dynamic_cast<const TParamFurnRodTubeEllipseTop *>(FRod.get())) {
        const double hd = rod->SectionHeight(), e = rod->SectionWidth(), R = e / 2, z = rod->Z;
        const double w = Given(rod->X) ? 1.5 * rod->X : 20;
        // Hole heights are measured downwards in this kind. With hd = 32, Y1 = 20, Y2 = 52 and R =
        // 12.5 this gives -7.5, which YRod passes on at the end.
        const double yr = hd - std::max(rod->Y1, rod->Y2) + R;
        PlaceHole(asm_, rod->Hole3(), TVector3d(0, 0, -rod->X), PlusY, FThickness);
        if (Given(rod->Y1))
            PlaceHole(asm_, rod->Hole1(), TVector3d(0, -rod->Y1, 0), PlusZ);
        if (Given(rod->Y2))
            PlaceHole(asm_, rod->Hole2(), TVector3d(0, -rod->Y2, 0), PlusZ);

        // The back plate, rounded on the side away from its base line.
        // The two plates are Z thick: a rod without that has none (a body of
        // no thickness is no solid).
        const double y0 = yr - R + 2 - hd;
        TExtrusionBody *plate = Given(z) ? NewBody(asm_, m, z) : nullptr;
        // y0 comes down to 2 - max(Y1, Y2), so heights 20 and 52 give -50. Near 0 the sides would
        // have no length, so no outline is drawn.
        if (plate && std::fabs(y0) >= GeomAccuracy) {
            T2DElemList &p = plate->Contour();
            p.AddLine(-R - 2, 0, -R - 2, y0);
            p.AddArc({-R - 2, y0}, {R + 2, y0}, {0, y0}, y0 < 0);
            p.AddLine(R + 2, y0, R + 2, 0);
            p.AddLine(R + 2, 0, -R - 2, 0);
        }
        if (plate)
            plate->SetPosition(TVector3d(0, -z, -z));

        // y1 comes down to -max(Y1, Y2), which centres the arcs on the lower hole, and the walls
        // rise 0.55 of hd from there: heights 20 and 52 give -52 and -34.4.
        const double y1 = yr - R - hd, y2 = y1 + 0.55 * hd;
        TExtrusionBody *cradle = NewBody(asm_, m, 20);
        T2DElemList &c = cradle->Contour();
        if (y2 > y1 + GeomAccuracy && R >= GeomAccuracy) {
            c.AddLine(-R - 2, y2, -R - 2, y1);
            c.AddArc({-R - 2, y1}, {R + 2, y1}, {0, y1}, true);
            c.AddLine(R + 2, y1, R + 2, y2);
            c.AddLine(R + 2, y2, R, y2);
            c.AddLine(R, y2, R, y1);
            c.AddArc({R, y1}, {-R, y1}, {0, y1}, false);
            c.AddLine(-R, y1, -R, y2);
            c.AddLine(-R, y2, -R - 2, y2);
        }
        cradle->SetPositionZ(-z - 20);

        if (Given(z)) {
            TExtrusionBody *fix = NewBody(asm_, m, z);
            AddRect(fix->Contour(), -R - 2, 0, R + 2, w);
            // Laying the plate flat turns y = X into z = -X, where the third hole was placed; a w
            // of 1.5 X reaches past it.
            AddCircleIfAny(fix->Contour(), 0, rod->X, rod->Hole3()->d / 2);
            fix->RotateX(-Pi / 2);
            fix->SetPosition(TVector3d(0, -z, 0));
        }
        YRod = yr;
    }
}

void RegisterParamFurnRods()
{
    using F = TParamFurnCustom;
    // The kinds here must match those set in the constructors; a new rod class needs both.
    F::RegisterKind(F::pftRodTubeCircle, Make<TParamFurnRodTubeCircle>);
    F::RegisterKind(F::pftRodTubeEllipseSide, Make<TParamFurnRodTubeEllipseSide>);
    F::RegisterKind(F::pftRodTubeEllipseTop, Make<TParamFurnRodTubeEllipseTop>);
    F::RegisterKind(F::pftRodTelescopic, Make<TParamFurnRodTelescopic>);
    F::RegisterKind(F::pftRodHolder, Make<TParamFurnRodHolder>);
}
