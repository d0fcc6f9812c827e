// Builds a sliding-door system into a cabinet niche: the decorative plank,
// the top and bottom rails (single or doubled, cut at angled sides), the door
// boxes with their widths, overlaps and planes, the roller blocks,
// positioners and stops, the extra parts of each door and, once the doors
// stand, their handles.
#pragma once

#include "doors/DoorsCustomDoor.h"
#include "doors/DoorsRailSlide.h"

#include <memory>
#include <vector>

class TDoorParamsCombo;
class TExtrusionBody;
class TParamFurnCustom;
class TParamFurnRail;
class TSolidBody;

class TFurnRailSlide : public TFurnRailsCustom
{
public:
    // Moves of the clearance search before it gives up.
    static constexpr int MaxClearanceMoves = 1000;

    // The builder's class reference for the door maker.
    static std::unique_ptr<TFurnDrCustom> Create();

    // The design, or null when ParamsBase is none or of another kind.
    TRailParamsSlide *Params() const noexcept;

    // The left (right) side reaches in front of the door zone, so the doors
    // stop at its inner face.
    bool LeftIntersected = false;
    bool RightIntersected = false;

    // The opening the doors fill: between the bottom side's top face and the
    // top side's bottom face, at the top side's front, between the sides'
    // inner faces where they reach in front of the rails, else their outer
    // faces. Kept in Gabarits.
    TRange3d CalcGabarits() override;
    // The plank, the rails, the door boxes with their fittings; the boxes are
    // also copied into the niche's cabinet data. False when cancelled at a
    // report (what was made stays); a system without doors builds nothing.
    bool Make() override;
    // The handles of the doors that ask for one at their left or right edge.
    void SetupHandles(TGabaritsDoors &AGabaritsDoorsNew) override;

    // What the clearance search found: how far the doors must stay off the
    // side, and the moves it took.
    struct TClearance
    {
        double Offset = 0;
        int Moves = 0;
        // The doors never touched the side.
        bool Free = true;
    };
    // Moves AList along x, starting at its place and first towards -ASide
    // (+1 for the left side, -1 for the right), 30 at a time, reversing and
    // halving the step each time it starts or stops intersecting ASlab, until
    // the step is below 0.1 and they don't intersect, or after
    // MaxClearanceMoves moves. The clearance is minus the list's final x;
    // none when the doors never touched the slab.
    static TClearance SearchClearance(T3DObjectList *AList, TSolidBody *ASlab, double ASide);

    // The door width and the gap between doors of the last Make (for the
    // checks and the tests).
    double DoorWidth() const noexcept { return FDoorWidth; }
    double DoorGap() const noexcept { return FDoorGap; }

private:
    struct TRailMade
    {
        TExtrusionBody *Body = nullptr;
        TRange3d Box{};
    };

    bool Angled(bool ALeft) const;
    double Angle(bool ALeft) const;
    bool PlankEnabled() const;
    void MakePlank();
    // The plane of an angled side, moved CutRailsSize into the niche.
    TPlane SidePlane(bool ALeft) const;
    // The x where the side's line meets the rail line at z.
    double SideX(bool ALeft, double Z) const;
    TRailMade MakeRail(TParamFurnRail &ARail, TObject3D *ASide, TVector3d ALeftPt, TVector3d ARightPt, bool ACutSaw,
                       const QString &AName, bool AEndsAtSides);
    void MakeRails(TRange3d &AZone);
    void MakeDoorBoxes(TRange3d &AZone);
    void MakeDoorFittings(int AIndex);
    // A copy of the design's fitting in that place for this build, or null.
    TParamFurnCustom *BuildFurn(int AWhich) const noexcept { return FFurn[AWhich].get(); }
    void MakeStops();
    // The clearance door AIndex needs at an angled side.
    double SideClearance(int AIndex, bool ALeft);
    // The door design as a frame door, or null.
    TDoorParamsCombo *Frame() const noexcept;
    // The filling thickness of door AIndex by the cutting settings; 0 without.
    double FillingThickness(int AIndex) const;
    // How far a frame door's cushioning profile stands out of its side.
    double Allowance(int AIndex) const;
    void Cushions(int AIndex, bool &ALeft, bool &ARight) const;
    // What two doors of different planes overlap, and what two doors of
    // one plane leave between them for their cushions.
    double Overlap(int I, int J) const;
    double Butt(int I, int J) const;
    // Door AIndex runs in the outer plane.
    bool Outside(int AIndex) const;

    std::vector<TRailMade> FTopRails;
    std::vector<TRailMade> FBottomRails;
    // The design's fittings as this build places them (Prepare changes them).
    std::unique_ptr<TParamFurnCustom> FFurn[TRailParamsSlide::SlideFurnCount];
    double FDoorWidth = 0;
    double FDoorGap = 0;
};
