/*
 * Builds the bodies of sliding-door fittings and sets them against their panel or edge. Rails and
 * roller blocks take their placement from Prepare and read it when built, so Prepare must come
 * first and its pointers must stay valid until then. A rail is one extrusion: it fills the
 * section, places the body and may then add a groove to the panel itself. The other fittings are
 * assemblies that share one helper, which makes the body their rectangle is drawn in.
 */
#include "doors/ParamFurnRails.h"

#include "core/CutParameters.h"
#include "core/XBSFormat.h"
#include "doors/ParamFurnFragments.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/Classes.h"

#include <cmath>
#include <numbers>

namespace {

// 3π/2 about X: a block's rectangle drawn in XY comes to lie in XZ.
constexpr double ThreeHalfPi = 4.71238898038469;

// The assembly of a fitting's block, named Name, owned by AFurn, and in it one
// body named and made of the fitting's material.
TExtrusionBody *AddAsmBody(T3DObjectList *AFurn, const QString &Name, const QString &Material)
{
    TFurnAsm *assembly = AFurn->Add(TObject3D::Create<TFurnAsm>(AFurn->DS()));
    assembly->SetName(Name);
    TExtrusionBody *body = assembly->Add(TObject3D::Create<TExtrusionBody>(AFurn->DS()));
    body->SetMaterialName(Material);
    body->SetName(Material);
    return body;
}

} // namespace

// ---------------------------------------------------------------------------
// TParamFurnRail

TParamFurnRail::TParamFurnRail()
    : FCut(std::make_unique<TCutParams>())
{
    SetFurnType(pftRailUnivers);
    SetMatType(pfmtPogon);
}

TParamFurnRail::~TParamFurnRail() = default;

TParamFurnRailTop::TParamFurnRailTop()
{
    SetFurnType(pftRailTop);
}

TParamFurnRailBottom::TParamFurnRailBottom()
{
    SetFurnType(pftRailBottom);
    SetTop(true);
}

void TParamFurnRail::Prepare(TObject3D *AObj, const TVector3d &AG1, const TVector3d &AG2, bool ACutSaw)
{
    FPanel = dynamic_cast<TFurnPanel *>(AObj);
    FEdge = nullptr;
    FG1 = AG1;
    FG2 = AG2;
    FCutSaw = ACutSaw;
}

void TParamFurnRail::Prepare(const T3DEdge *AEdge, const TVector3d &AG1, const TVector3d &AG2, bool ACutSaw)
{
    // The cast picks the object overload, as a bare nullptr would fit both. That call clears
    // FEdge, so the edge is stored after it.
    Prepare(static_cast<TObject3D *>(nullptr), AG1, AG2, ACutSaw);
    FEdge = AEdge;
}

void TParamFurnRail::TakeSectionBounds(const T2DElemList &AContour)
{
    T2DPoint mn, mx;
    AContour.Gabarits(mn, mx);
    Fb = mx.x - mn.x;
    // The height is measured from y = 0, not between the bounds: a standing section from y = -2 to
    // 30 gives 30.
    Fh = std::fabs(FTop ? mx.y : mn.y);
}

void TParamFurnRail::BuildExtrusion(TExtrusionBody *AFurn)
{
    TParamFurnCustom::BuildExtrusion(AFurn);
    double level = 0;
    if (FPanel)
        level = FTop ? FPanel->GabMax().y : FPanel->GabMin().y;
    else if (FEdge && FEdge->Count() > 0)
        level = FEdge->GFirst().y;

    T2DElemList &contour = AFurn->Contour();
    contour.Clear();
    if (!FFragmentSelected)
        contour.AddRectangle(0, 0, -Fb, FTop ? Fh : -Fh);
    else if (!FFragment.ReadContour(
                 [&](T2DElemList &Section) {
                     TakeSectionBounds(Section);
                     contour.AddList(Section, true);
                 }))
        contour.Clear();

    // The length is the box's x extent, whichever corner comes first: x from 100 to 1900 gives a
    // thickness of -1800. The quarter turn below lays that axis along x.
    AFurn->SetThickness(-std::fabs(FG2.x - FG1.x));
    AFurn->SetPosition(TVector3d(FG1.x, level, FG2.z));
    AFurn->RotateY(-std::numbers::pi / 2);

    // A rail on an edge has no panel and so cuts nothing. With a panel, each build adds one more
    // cut to it.
    if (!FPanel || !FCutSetup)
        return;
    const double width = FCut->FWidth;
    TFurnCut *groove = FPanel->Cuts().Add();
    groove->SetName(FCut->FName);
    groove->SetSign(FCut->FSign);
    TVector3d p1 = FG1;
    TVector3d p2 = FG2;
    if (FCutSaw) {
        p1.x = FPanel->GabMin().x;
        p2.x = FPanel->GabMax().x;
    }
    // x is the gap between the box's minimum z and the groove's near side: AG1.z = 500, x = 10 and
    // a width of 4 give a centre line at 488 and a groove from 486 to 490.
    p1.z = p2.z = FG1.z - Fx - width / 2;
    p1 = FPanel->GlobalToObject(p1);
    p2 = FPanel->GlobalToObject(p2);
    groove->SetCutType(fctFreeForm);
    groove->SetCutMode(fcmRemove);
    groove->Trajectory().AddLine(p1.x, p1.y, p2.x, p2.y);
    FCut->FOffset = 0;
    // Centred on the trajectory. With a depth of 5 and a HighZ of 16, the mirroring below turns 0
    // to 5 into 16 to 11.
    groove->Contour().AddRectangle(-width / 2, FCut->FDepth, width / 2, 0);
    // A bottom rail's groove goes into the panel from its upper face.
    if (FTop)
        groove->Contour().Transform(T2DMatrix{1, 0, 0, 0, -1, FPanel->HighZ()});
}

T3DPtr<TFurnBlock> TParamFurnRail::MakeFurn(TDesigner3D *)
{
    return nullptr;
}

bool TParamFurnRail::LoadFragmentFromFile(const QString &AFileName)
{
    if (!FFragment.LoadFromFile(AFileName, [this](T2DElemList &Section) { TakeSectionBounds(Section); }))
        return false;
    FFragmentSelected = true;
    return true;
}

bool TParamFurnRail::SaveFragmentToFile(const QString &AFileName)
{
    return FFragment.SaveToFile(AFileName);
}

void TParamFurnRail::SaveTo(TXBSNode *Node) const
{
    TParamFurnCustom::SaveTo(Node);
    FFragment.SaveTo(Node);
}

void TParamFurnRail::LoadFrom(TXBSNode *Node)
{
    TParamFurnCustom::LoadFrom(Node);
    FFragment.LoadFrom(Node);
}

// ---------------------------------------------------------------------------
// Roller blocks

TParamFurnRollerBlock::TParamFurnRollerBlock()
{
    SetFurnType(pftRollerBlockUnivers);
}

TParamFurnRollerBlockTop::TParamFurnRollerBlockTop()
{
    SetFurnType(pftRollerBlockTop);
}

TParamFurnRollerBlockBottom::TParamFurnRollerBlockBottom()
{
    SetFurnType(pftRollerBlockBottom);
}

void TParamFurnRollerBlock::Prepare(TFurnPanel *APanel, bool ALeft) noexcept
{
    FPanel = APanel;
    FLeft = ALeft;
}

void TParamFurnRollerBlock::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    TExtrusionBody *body = AddAsmBody(AFurn, AFurn->Name(), Material());
    body->Contour().AddRectangle(0, 0, FL, FB);
    body->SetThickness(FH);
    body->RotateX(ThreeHalfPi);
    if (!FPanel)
        return;
    const TVector3d m = FPanel->GabMin();
    const TVector3d M = FPanel->GabMax();
    // Compares the exact class: neither the stored kind nor a class derived from the top roller
    // counts as top.
    const bool top = typeid(*this) == typeid(TParamFurnRollerBlockTop);
    // On the right the block's own length is taken off too: an edge at x = 800, L = 60 and X1 = 20
    // give 720, so the block ends 20 short of the edge. B is added because the turn sends the
    // rectangle's y to -z.
    AFurn->SetPosition(TVector3d(FLeft ? m.x + FX1 : M.x - FL - FX1, top ? M.y + FY - FH : m.y - FY, m.z - FX2 + FB));
}

// ---------------------------------------------------------------------------
// Positioner and stop

namespace {

void BuildPlate(T3DObjectList *AFurn, const QString &Material)
{
    TExtrusionBody *body = AddAsmBody(AFurn, AFurn->Name(), Material);
    body->Contour().AddRectangle(0, 0, 50, 10);
    body->SetThickness(2);
    body->RotateX(ThreeHalfPi);
    // The turn leaves the plate at z from -10 to 0; this brings it to 0 to 10.
    body->SetPositionZ(10);
}

} // namespace

TParamFurnPozitioner::TParamFurnPozitioner()
{
    SetFurnType(pftPozitioner);
}

void TParamFurnPozitioner::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    BuildPlate(AFurn, Material());
}

TParamFurnStop::TParamFurnStop()
{
    SetFurnType(pftStop);
}

void TParamFurnStop::Build(T3DObjectList *AFurn)
{
    TParamFurnCustom::Build(AFurn);
    BuildPlate(AFurn, Material());
}
