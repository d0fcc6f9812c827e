// Fittings of sliding doors: the rails the doors run in (their section drawn
// from numbers or taken from a fragment, and the groove a rail cuts into its
// panel), the roller blocks that carry a door, the positioner and the stop.
#pragma once

#include "core/CutParameters.h"
#include "doors/ParamFurn.h"
#include "doors/ParamFurnFragments.h"
#include "geometry/Geometry3D.h"

#include <memory>

class T2DElemList;
class T3DEdge;
class TFurnPanel;
class TMemoryStream;
class TObject3D;

class TParamFurnRail : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double b READ b WRITE Setb)
    Q_PROPERTY(double h READ h WRITE Seth)
    Q_PROPERTY(double x READ x WRITE Setx)
    Q_PROPERTY(bool CutSetup READ CutSetup WRITE SetCutSetup)
    Q_PROPERTY(bool Top READ Top WRITE SetTop)
    Q_PROPERTY(TCutParams *Cut READ Cut)
    Q_PROPERTY(bool FragmentSelected READ FragmentSelected WRITE SetFragmentSelected)
public:
    Q_INVOKABLE TParamFurnRail();
    ~TParamFurnRail() override;

    // Width (across the cabinet) and height of the section.
    double b() const noexcept { return Fb; }
    void Setb(double AValue) noexcept { Fb = AValue; }
    double h() const noexcept { return Fh; }
    void Seth(double AValue) noexcept { Fh = AValue; }
    // The groove's centre line lies at z = AG1.z - x - Cut.Width / 2.
    double x() const noexcept { return Fx; }
    void Setx(double AValue) noexcept { Fx = AValue; }
    bool CutSetup() const noexcept { return FCutSetup; }
    void SetCutSetup(bool AValue) noexcept { FCutSetup = AValue; }
    // Stands on the upper face of its panel (a bottom rail) instead of
    // hanging from the lower face.
    bool Top() const noexcept { return FTop; }
    void SetTop(bool AValue) noexcept { FTop = AValue; }
    // The groove: its Name, Sign, Width and Depth are used.
    TCutParams *Cut() const noexcept { return FCut.get(); }
    bool FragmentSelected() const noexcept { return FFragmentSelected; }
    void SetFragmentSelected(bool AValue) noexcept { FFragmentSelected = AValue; }
    // The bytes of the section's fragment file; empty when none was picked.
    TMemoryStream &FragmentStream() const noexcept { return FFragment.Stream(); }

    // The object the rail is attached to (a panel: its box gives the level
    // and it takes the groove; any other object: level 0, no groove) and the
    // box it spans (AG1 its minimum, AG2 its maximum corner, global).
    //   ACutSaw: the groove runs over the whole panel width.
    void Prepare(TObject3D *AObj, const TVector3d &AG1, const TVector3d &AG2, bool ACutSaw);
    // The same for a rail along an edge: the level is its first vertex's y.
    void Prepare(const T3DEdge *AEdge, const TVector3d &AG1, const TVector3d &AG2, bool ACutSaw);

    // The section from the numbers, or from the fragment (which rewrites b
    // and h from its bounds; one that can't be read gives no section),
    // extruded over the box width; the groove into a prepared panel (which
    // zeroes Cut.Offset).
    void BuildExtrusion(TExtrusionBody *AFurn) override;
    T3DPtr<TFurnBlock> MakeFurn(TDesigner3D *DS) override;

    // The picked file becomes the section when it reads with every outline
    // closed; b and h then follow its bounds and FragmentSelected is set.
    bool LoadFragmentFromFile(const QString &AFileName);
    bool SaveFragmentToFile(const QString &AFileName);

    // The stored form with "FragmentStream" after "FurnType".
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(TXBSNode *Node) override;

private:
    // b and h from the bounds of a section read from the fragment.
    void TakeSectionBounds(const T2DElemList &AContour);

    double Fb = 0;
    double Fh = 0;
    double Fx = 0;
    bool FCutSetup = false;
    bool FTop = false;
    bool FFragmentSelected = false;
    const std::unique_ptr<TCutParams> FCut;
    TFurnSectionFragment FFragment;
    // Placement (not stored).
    TFurnPanel *FPanel = nullptr;
    const T3DEdge *FEdge = nullptr;
    TVector3d FG1;
    TVector3d FG2;
    bool FCutSaw = false;
};

class TParamFurnRailTop : public TParamFurnRail
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnRailTop();
};

class TParamFurnRailBottom : public TParamFurnRail
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnRailBottom();
};

class TParamFurnRollerBlock : public TParamFurnCustom
{
    Q_OBJECT
public:
    // For inner doors, outer doors or both; for the left side, the right
    // side or both (the door design chooses by them).
    enum TParamFurnRollerBlockType { rbtUniversal, rbtInner, rbtOuter };
    Q_ENUM(TParamFurnRollerBlockType)
    enum TParamFurnRollerBlockLeftRightType { rblrUniversal, rblrLeft, rblrRight };
    Q_ENUM(TParamFurnRollerBlockLeftRightType)

private:
    Q_PROPERTY(double L READ L WRITE SetL)
    Q_PROPERTY(double H READ H WRITE SetH)
    Q_PROPERTY(double B READ B WRITE SetB)
    Q_PROPERTY(double X1 READ X1 WRITE SetX1)
    Q_PROPERTY(double X2 READ X2 WRITE SetX2)
    Q_PROPERTY(double Y READ Y WRITE SetY)
    Q_PROPERTY(TParamFurnRollerBlockType RollerBlockType READ RollerBlockType WRITE SetRollerBlockType)
    Q_PROPERTY(TParamFurnRollerBlockLeftRightType RollerBlockLeftRightType READ RollerBlockLeftRightType WRITE
                   SetRollerBlockLeftRightType)

public:
    Q_INVOKABLE TParamFurnRollerBlock();

    // The block's rectangle (x extent L, B) and its extrusion length H.
    double L() const noexcept { return FL; }
    void SetL(double AValue) noexcept { FL = AValue; }
    double H() const noexcept { return FH; }
    void SetH(double AValue) noexcept { FH = AValue; }
    double B() const noexcept { return FB; }
    void SetB(double AValue) noexcept { FB = AValue; }
    // Offsets from the panel's side edge (x), its back (z) and its highest or
    // lowest point (y).
    double X1() const noexcept { return FX1; }
    void SetX1(double AValue) noexcept { FX1 = AValue; }
    double X2() const noexcept { return FX2; }
    void SetX2(double AValue) noexcept { FX2 = AValue; }
    double Y() const noexcept { return FY; }
    void SetY(double AValue) noexcept { FY = AValue; }
    TParamFurnRollerBlockType RollerBlockType() const noexcept { return FRollerBlockType; }
    void SetRollerBlockType(TParamFurnRollerBlockType AValue) noexcept { FRollerBlockType = AValue; }
    TParamFurnRollerBlockLeftRightType RollerBlockLeftRightType() const noexcept { return FLeftRightType; }
    void SetRollerBlockLeftRightType(TParamFurnRollerBlockLeftRightType AValue) noexcept { FLeftRightType = AValue; }

    // The door panel the roller is mounted on and whether at its left side.
    void Prepare(TFurnPanel *APanel, bool ALeft) noexcept;
    // The block's body; placed against the prepared panel (left unplaced
    // without one). Only the top roller hangs from the panel's highest
    // point; every other one sits below its lowest.
    void Build(T3DObjectList *AFurn) override;

private:
    double FL = 0;
    double FH = 0;
    double FB = 0;
    double FX1 = 0;
    double FX2 = 0;
    double FY = 0;
    TParamFurnRollerBlockType FRollerBlockType = rbtUniversal;
    TParamFurnRollerBlockLeftRightType FLeftRightType = rblrUniversal;
    TFurnPanel *FPanel = nullptr;
    bool FLeft = false;
};

class TParamFurnRollerBlockTop : public TParamFurnRollerBlock
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnRollerBlockTop();
};

class TParamFurnRollerBlockBottom : public TParamFurnRollerBlock
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnRollerBlockBottom();
};

// A 50 by 10 plate 2 thick, standing 10 forward.
class TParamFurnPozitioner : public TParamFurnCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnPozitioner();
    void Build(T3DObjectList *AFurn) override;
};

// Built as the positioner.
class TParamFurnStop : public TParamFurnCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnStop();
    void Build(T3DObjectList *AFurn) override;
};
