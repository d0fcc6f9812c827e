// The builder of a hinged door system: lays out the box of one door or of a
// pair of doors in the niche, hangs the hinges on the hinge sides, places the
// key lock with its strike plate, the latch of a pair, the lifts of flap
// doors and the extra parts, and once the leaves are built the handles.
#pragma once

#include "doors/DoorsCustomDoor.h"
#include "doors/DoorsEnums.h"
#include "kernel3d/Kernel3DIDs.h"

#include <memory>
#include <vector>

class TFurnPanel;
class TRailParamsOpen;
struct TFurnDrCabinetSideData;

class TFurnRailOpen : public TFurnRailsCustom
{
public:
    // The builder's class reference for the door maker.
    static std::unique_ptr<TFurnDrCustom> Create();
    TFurnRailOpen();
    ~TFurnRailOpen() override;

    // The design, or null when ParamsBase is none or of another kind.
    TRailParamsOpen *Params() const noexcept;
    // Temporary panels standing for the first and the second door: they
    // place the hinges and size the handle. Held by the builder once Make
    // has taken them out of the model; a preview leaves them in the model as
    // its doors (both null then).
    TFurnPanel *FirstPanel() const noexcept { return FFirstPanel.get(); }
    TFurnPanel *SecondPanel() const noexcept { return FSecondPanel.get(); }

    // Door boxes, hinges, lock and latch, lifts, extra parts, each step
    // announced; false when a report asks to cancel (what was made stays).
    bool Make() override;
    // The clear opening between the niche sides, at the front of the hinge
    // sides.
    TRange3d CalcGabarits() override;
    // The handles on the built doors.
    void SetupHandles(TGabaritsDoors &AGabaritsDoorsNew) override;

    // The effective way a door lies against a side: on it when the side
    // stands at an angle, else the side's own choice or the design's.
    TRailParamsOpenSetupType SideSetupType(const TFurnDrCabinetSideData &AData) const;
    // Distances of the hinges from the start of a door edge of length
    // ADoorLength, with the side's extra margins at the start and the end.
    std::vector<double> HingePlaces(double ADoorLength, const TFurnDrCabinetSideData &AData) const;

private:
    enum TNicheEdge { neLeft, neRight, neTop, neBottom };

    // False, with a refusal in SetupErrorList, when the offsets leave no
    // room for the doors.
    bool MakeDoorBoxes();
    // The side hinges are placed against: ASide itself, or for a side at an
    // extra angle a copy standing where the real side is, listed in AMade
    // for freeing.
    TFurnPanel *AngledSide(TFurnPanel *ASide, const TFurnDrCabinetSideData &AData, TNicheEdge AEdge,
                           std::vector<TFurnPanel *> &AMade) const;
    void MakeHinges();
    void MakeDoorHinges(TFurnPanel *APanel, TFurnPanel *ASide, const TFurnDrCabinetSideData &AData,
                        const TGabaritsDoor &ABox);
    void MakeCastles();
    void MakeLifts();
    void MakeDoorParts();

    T3DPtr<TFurnPanel> FFirstPanel;
    T3DPtr<TFurnPanel> FSecondPanel;
    // While Make runs: the panels in the model.
    TFurnPanel *FFirstInModel = nullptr;
    TFurnPanel *FSecondInModel = nullptr;
};
