// The door maker: the one entry that builds door designs into a 3D object
// list. It makes the builders of the designs' kinds in the right order, hands
// the door boxes of a hinged or sliding system to the door-leaf builder and on
// to the cutting door, moves what belongs to each door into that door's block
// with its opening role, and checks the result. A full build goes into a
// cabinet niche; a preview build puts one design into a box with a niche of
// its own.
//
// A maker serves one build on the thread that owns its model: previews run it
// on worker threads, each with a designer, model, designs and error list of
// its own. Nothing here is shared but the table of builders, which the kinds
// fill at start-up and everyone only reads afterwards.
#pragma once

#include "doors/DoorsClasses.h"
#include "doors/DoorsCustomDoor.h"
#include "platform/Events.h"

#include <memory>
#include <vector>

class T3DObjectList;
class TDoorParamsCutting;
class TFurnPanel;

// Builds the niche of a preview: four 16 mm panels around Gabarits, in a
// block of its own.
class TFurnDoorPreview : public TFurnDrCustom
{
public:
    TFurnPanel *PanelLeft = nullptr;
    TFurnPanel *PanelRight = nullptr;
    TFurnPanel *PanelTop = nullptr;
    TFurnPanel *PanelBottom = nullptr;
    // The box the niche encloses.
    TRange3d Gabarits{};

    // The four panels, then the block is built; always true.
    bool Make() override;
    // The niche is the preview's own: nothing to check.
    bool FindErrors() override { return false; }
    // Frees the four panels and the builder's block.
    void DeletePanels();
};

class TDoorsMaker : public TObject
{
public:
    using TBuilderList = std::vector<std::unique_ptr<TFurnDrCustom>>;

    TDoorsMaker();
    // Frees the builders; what they made stays in the model.
    ~TDoorsMaker() override;
    TDoorsMaker(const TDoorsMaker &) = delete;
    TDoorsMaker &operator=(const TDoorsMaker &) = delete;

    // The list to build into (not owned).
    T3DObjectList *Owner = nullptr;
    // The designs (not owned, each may be null): the door leaf (panel or
    // frame door), the hinged or sliding system, and the cutting design that
    // fills frame doors or is itself previewed.
    TDoorParamsCustom *ParamsDoor = nullptr;
    TRailsParamsCustom *ParamsRails = nullptr;
    TDoorParamsCutting *ParamsCutting = nullptr;
    // Options of a full build (not owned); MakeDoors needs them.
    TDrParamsSetupParams *SetupParams = nullptr;
    // Passed to every builder.
    TFormProgressEvent OnProgress;
    // Called with no sender when one stage of a build is over.
    TNotifyEvent OnNextProgress;
    // Passed to every builder; the checks write into it (not owned, may be null).
    TDoorSetupErrorList *SetupErrorList = nullptr;
    // The preview removes its niche panels after the build.
    bool DeleteGabPanels = true;

    // The sides of the opening of a full build.
    TFurnDrNiche &Niche() const noexcept { return *FNiche; }
    // Takes Value's sides and a copy of its cabinet data.
    void SetNiche(const TFurnDrNiche &Value) { FNiche->Assign(Value); }
    // The builders MakeDoors made, in the order of creation.
    const TBuilderList &CreatedItemList() const noexcept { return FCreatedItemList; }

    // The full build of a hinged or sliding system with its doors into the
    // niche. False, with Owner cleared, when a builder is missing or a
    // builder's Make gives false (a cancel); an exception clears Owner too and
    // propagates.
    bool MakeDoors();
    // One design (the system, else the door, else the cutting door) built
    // into APreviewGabarits with a niche of its own. True unless an exception
    // escapes (Owner is then cleared); a missing or failing builder only
    // leaves Owner unbuilt.
    bool MakeDoorsPreview(const TRange3d &APreviewGabarits);
    // Adds the findings on what MakeDoors built to SetupErrorList: bands
    // without undercut, each builder's own checks, fittings that do not
    // drill, panels wider than their linear material, and bodies that
    // intersect.
    void CheckErrors();

    // The table of builders by design kind, filled at start-up by the units
    // of the kinds; a later registration of a kind replaces the earlier one.
    static void RegisterBuilder(TDrParamsCustom::TDrParamsType Type, TFurnDrCustomClass Builder);
    // Null for a kind without a builder.
    static TFurnDrCustomClass BuilderClass(TDrParamsCustom::TDrParamsType Type);
    // A new builder for the design's kind; null without a design or a builder.
    static std::unique_ptr<TFurnDrCustom> CreateBuilder(const TDrParamsCustom *AParams);

private:
    // Gives a new builder its design, its block in Owner and the common settings.
    void Prepare(TFurnDrCustom &ABuilder, TDrParamsCustom *AParams);
    bool BuildDoors();
    // After a failed build: Owner is cleared and the builders forget their
    // blocks, which went with it.
    void ClearBuild();
    void ClearNicheSides();

    void CheckButts();
    void CheckFasteners();
    void CheckLinearMaterials();
    void CheckIntersections();

    std::unique_ptr<TFurnDrNiche> FNiche;
    TBuilderList FCreatedItemList;
};
