/*
 * Draws the cross-sections of the end, separator, connector and strip profiles and extrudes them.
 * Each BuildExtrusion that draws one calls the base, clears the old contour, adds the new outline
 * and ends with FinishExtrusion, which gives the body its length. Clearing first lets the same
 * body be rebuilt without piling up outlines. The end profile can instead take its section from a
 * fragment loaded from a file, which then also supplies its sizes. The last function ties the
 * codes of these profiles, the rails, roller blocks, positioner and stop to their classes.
 */
#include "doors/ParamFurnProfiles.h"

#include "core/XBSFormat.h"
#include "doors/ParamFurnFragments.h"
#include "doors/ParamFurnRails.h"
#include "furniture/FurnBlocks.h"
#include "geometry/ContourBoolean2d.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "platform/Classes.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this a section's width, height or slot counts as none.
constexpr double MinProfileSize = 0.001;

enum TBooleanMode : uint8_t { bmSubtract = 0 };

// The box of the two corners, run counter-clockwise as the booleans expect.
void AddBox(T2DElemList &List, double x1, double y1, double x2, double y2)
{
    // The corners may come in either order, which the callers use: the end profile's slot is given
    // top edge first.
    List.AddRectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

bool HasArea(const T2DElemList &List)
{
    // An empty list has no bounds to measure, so it is turned away first. The test is on the
    // bounding box: a bare line fails it.
    if (List.Count() == 0)
        return false;
    T2DPoint mn, mx;
    List.Gabarits(mn, mx);
    return mx.x - mn.x >= MinProfileSize && mx.y - mn.y >= MinProfileSize;
}

} // namespace

// ---------------------------------------------------------------------------

T3DPtr<TFurnBlock> TParamFurnProfile::MakeFurn(TDesigner3D *)
{
    // Profiles give no block here, so a caller must be ready for null; their shape comes from
    // BuildExtrusion.
    return nullptr;
}

void TParamFurnProfile::FinishExtrusion(TExtrusionBody *AFurn) const
{
    AFurn->SetThickness(FLength);
}

// ---------------------------------------------------------------------------
// End profile

TParamFurnProfileEnd::TParamFurnProfileEnd()
{
    SetFurnType(pftProfileEnd);
}

TParamFurnProfileEnd::~TParamFurnProfileEnd() = default;

void TParamFurnProfileEnd::TakeSectionBounds(const T2DElemList &AContour)
{
    T2DPoint mn, mx;
    AContour.Gabarits(mn, mx);
    // Width and height go to FX1 and FY1, the right and top bounds to FX2 and FY2. A section from
    // (-5, -10) to (15, 30) gives 20, 40, 15 and 30.
    FX1 = mx.x - mn.x;
    FY1 = mx.y - mn.y;
    FX2 = mx.x;
    FY2 = mx.y;
    // A section read from a fragment carries its own shape, so no slot size applies.
    FT = 0;
}

void TParamFurnProfileEnd::BuildExtrusion(TExtrusionBody *AFurn)
{
    TParamFurnCustom::BuildExtrusion(AFurn);
    T2DElemList &contour = AFurn->Contour();
    contour.Clear();
    if (FFragmentSelected) {
        const bool read = FFragment.ReadContour(
            [&](T2DElemList &Section) {
                T2DPoint mn, mx;
                Section.Gabarits(mn, mx);
                // Must come before Move, which shifts the section and would change the bounds
                // stored in FX2 and FY2.
                TakeSectionBounds(Section);
                // Brings the left edge to x = 0 and the top to y = 0, the same place the drawn
                // section gets below: bounds (-5, -10) to (15, 30) become (0, -40) to (20, 0).
                Section.Move(T2DPoint{-mn.x, -mx.y});
                contour.AddList(Section, true);
            });
        // Drops whatever a failed read may have added. The body still gets its length, but has no
        // outline.
        if (!read)
            contour.Clear();
    } else {
        T2DElemList a;
        AddBox(a, 0, 0, FX1, FY1);
        if (std::fabs(FT) >= MinProfileSize) {
            T2DElemList b;
            // The slot opens at the right edge. With FX1 = 30, FY1 = 40, FX2 = 20, FY2 = 10 and FT
            // = 5 it covers x 10 to 30 and y 25 to 30, before the move down by FY1.
            AddBox(b, FX1 - FX2, FY1 - FY2, FX1, FY1 - FY2 - FT);
            // The slot's sides inside the section close the outline.
            if (ContoursBooleanInPlace(a, b, bmSubtract))
                a.AddList(b, true);
        }
        a.Move(T2DPoint{0, -FY1});
        contour.AddList(a, true);
    }
    FinishExtrusion(AFurn);
}

bool TParamFurnProfileEnd::LoadFragmentFromFile(const QString &AFileName)
{
    // On failure the selected flag keeps its earlier value, so a profile drawn from its sizes goes
    // on being drawn that way.
    if (!FFragment.LoadFromFile(AFileName, [this](T2DElemList &Section) { TakeSectionBounds(Section); }))
        return false;
    FFragmentSelected = true;
    return true;
}

bool TParamFurnProfileEnd::SaveFragmentToFile(const QString &AFileName)
{
    return FFragment.SaveToFile(AFileName);
}

void TParamFurnProfileEnd::SaveTo(TXBSNode *Node) const
{
    TParamFurnCustom::SaveTo(Node);
    FFragment.SaveTo(Node);
}

void TParamFurnProfileEnd::LoadFrom(TXBSNode *Node)
{
    // Reads in the order SaveTo writes, the base's data and then the fragment, both from the same
    // node.
    TParamFurnCustom::LoadFrom(Node);
    FFragment.LoadFrom(Node);
}

// ---------------------------------------------------------------------------
// Separator

TParamFurnProfileSeparator::TParamFurnProfileSeparator()
{
    SetFurnType(pftProfileSeparator);
}

void TParamFurnProfileSeparator::BuildExtrusion(TExtrusionBody *AFurn)
{
    TParamFurnCustom::BuildExtrusion(AFurn);
    T2DElemList &contour = AFurn->Contour();
    contour.Clear();
    T2DElemList a;
    AddBox(a, -FX1 / 2, -FY1 / 2, FX1 / 2, FY1 / 2);
    T2DElemList b;
    // The section is centred on the origin, which lets the left slot be a plain mirror image. FX1
    // = 40, FX2 = 10 and FT = 4 put this slot at x 10 to 20, y -2 to 2, and the other at -20 to
    // -10.
    AddBox(b, FX1 / 2 - FX2, -FT / 2, FX1 / 2, FT / 2);
    if (HasArea(a)) {
        if (HasArea(b)) {
            T2DElemList once;
            // Each cut goes into a list of its own, so a failed one can fall back a step: to the
            // uncut box here, to the box with one slot below.
            if (ContoursBooleanTo(a, b, bmSubtract, once)) {
                // The other side's slot: mirrored, and run counter-clockwise again.
                b.Transform(Make2DScale(-1, 1));
                b.InvertDirection();
                T2DElemList twice;
                if (ContoursBooleanTo(once, b, bmSubtract, twice))
                    contour.AddList(twice, true);
                else
                    contour.AddList(once, true);
            } else
                contour.AddList(a, true);
        } else
            contour.AddList(a, true);
    }
    FinishExtrusion(AFurn);
}

// ---------------------------------------------------------------------------
// Connector

TParamFurnProfileConnector::TParamFurnProfileConnector()
{
    SetFurnType(pftProfileConnector);
}

void TParamFurnProfileConnector::BuildExtrusion(TExtrusionBody *AFurn)
{
    TParamFurnCustom::BuildExtrusion(AFurn);
    AFurn->SetMaterialWidth(10);
    T2DElemList &c = AFurn->Contour();
    c.Clear();
    // Half the full width; f is half the width of the bulge. The flat wings run from y = -2 to 2
    // and the arcs swell to -3 and 3. FX1 has to stay below FX2, or the wing lines would run
    // backwards.
    const double w = FX2 / 2;
    const double f = FX1 / 2;
    c.AddLine(-w, 2, -w, -2);
    c.AddLine(-w, -2, -f, -2);
    c.AddArc3(-f, -2, 0, -3, f, -2);
    c.AddLine(f, -2, w, -2);
    c.AddLine(w, -2, w, 2);
    c.AddLine(w, 2, f, 2);
    c.AddArc3(f, 2, 0, 3, -f, 2);
    c.AddLine(-f, 2, -w, 2);
    FinishExtrusion(AFurn);
}

// ---------------------------------------------------------------------------
// Strips

void TParamFurnProfileStrip::BuildExtrusion(TExtrusionBody *AFurn)
{
    TParamFurnCustom::BuildExtrusion(AFurn);
    AFurn->Contour().Clear();
    // Centred across X and resting on y = 0: FB = 12 and FS = 3 give -6 to 6 by 0 to 3.
    AFurn->Contour().AddRectangle(-FB / 2, 0, FB / 2, FS);
    FinishExtrusion(AFurn);
}

TParamFurnProfileAmortized::TParamFurnProfileAmortized()
{
    SetFurnType(pftProfileAmortized);
}

TParamFurnProfileDust::TParamFurnProfileDust()
{
    SetFurnType(pftProfileDust);
}

TParamFurnProfileMask::TParamFurnProfileMask()
{
    SetFurnType(pftProfileMask);
}

// ---------------------------------------------------------------------------

namespace {

// One function per class, so that its address can be registered as the maker of that kind. The
// caller owns the new object.
template <class TKind>
std::unique_ptr<TParamFurnCustom> MakeFurnKind()
{
    return std::make_unique<TKind>();
}

} // namespace

void RegisterFragmentFurnKinds()
{
    using F = TParamFurnCustom;
    // Each code is paired with one class, and that class's constructor should set the same code,
    // as the profile constructors above do.
    F::RegisterKind(F::pftRailUnivers, MakeFurnKind<TParamFurnRail>);
    F::RegisterKind(F::pftRailTop, MakeFurnKind<TParamFurnRailTop>);
    F::RegisterKind(F::pftRailBottom, MakeFurnKind<TParamFurnRailBottom>);
    F::RegisterKind(F::pftRollerBlockUnivers, MakeFurnKind<TParamFurnRollerBlock>);
    F::RegisterKind(F::pftRollerBlockTop, MakeFurnKind<TParamFurnRollerBlockTop>);
    F::RegisterKind(F::pftRollerBlockBottom, MakeFurnKind<TParamFurnRollerBlockBottom>);
    F::RegisterKind(F::pftPozitioner, MakeFurnKind<TParamFurnPozitioner>);
    F::RegisterKind(F::pftStop, MakeFurnKind<TParamFurnStop>);
    F::RegisterKind(F::pftProfileEnd, MakeFurnKind<TParamFurnProfileEnd>);
    F::RegisterKind(F::pftProfileSeparator, MakeFurnKind<TParamFurnProfileSeparator>);
    F::RegisterKind(F::pftProfileConnector, MakeFurnKind<TParamFurnProfileConnector>);
    F::RegisterKind(F::pftProfileAmortized, MakeFurnKind<TParamFurnProfileAmortized>);
    F::RegisterKind(F::pftProfileDust, MakeFurnKind<TParamFurnProfileDust>);
    F::RegisterKind(F::pftProfileMask, MakeFurnKind<TParamFurnProfileMask>);
}
