// The cutting door builder: each door box gets the cut lines of its layout and
// of the row's shared layout as separating profiles, the fields between them
// as panels of their own materials, and sealing profiles along the inner
// edges of the fields whose thickness asks for one. The same builder fills
// plain preview boxes, the filling boxes frame doors leave, and the editor's
// single door (profiles then shown as flat strips).
#pragma once

#include "doors/DoorsCustomDoor.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <memory>
#include <vector>

class TAdvCuttingParams;
class TAnimBlock3D;
class TContoursList;
class TDoorParamsCuttingDoor;
class TFurnPanel;
class TDoorParamsCutting;
class TParamFurnCustom;

// The uncut line a separating line was split from; none for an edge of the
// door.
struct TCuttingSource
{
    bool Assigned = false;
    T2DPoint P1{0, 0}, P2{0, 0};
};

// One layer of separating lines: the cuts of one layer index, or one side of
// the door's frame.
class TCuttingLayer
{
public:
    // The layer's lines (owned), with the source of each at the same index.
    T2DElemList &Contour() noexcept { return FContour; }
    const T2DElemList &Contour() const noexcept { return FContour; }
    std::vector<TCuttingSource> Sources;
    // An edge of the door box.
    bool IsFrameLayer = false;
    // The width of the profile's strip on each side of a line.
    double FullHeightProfileSize = 0;
    // The profile along the lines (not owned, may be null).
    TParamFurnCustom *Profile = nullptr;

private:
    T2DElemList FContour;
};
using TCuttingLayers = std::vector<std::unique_ptr<TCuttingLayer>>;

// One separating line with its strips: the narrow ones that part the fields
// and the full ones that give the profile's extent.
class TCuttingLineData
{
public:
    T2DLine CenterLine;
    TCuttingSource Source;
    // Not owned.
    TCuttingLayer *CuttingLayer = nullptr;
    QString Name_SeparateProfile;
    T2DElemList ContourLowHeightProfileLeft;
    T2DElemList ContourLowHeightProfileRight;
    T2DElemList ContourFullHeightProfileLeft;
    T2DElemList ContourFullHeightProfileRight;
};
using TCuttingLineDatas = std::vector<std::unique_ptr<TCuttingLineData>>;

class TFurnDoorCutting : public TFurnDoorCustom
{
public:
    // Builder defaults: placeholder names and a plain 11 by 15 end profile as
    // the separator.
    TFurnDoorCutting();
    ~TFurnDoorCutting() override;

    // The builder's class reference for the door maker.
    static std::unique_ptr<TFurnDrCustom> Create();

    // The design, or null when ParamsBase is none or of another kind.
    TDoorParamsCutting *Params() const noexcept;
    TAdvCuttingParams *CuttingParams() const noexcept { return FCuttingParams.get(); }
    // Copies Value; sealing profiles that are not placed are dropped.
    void SetCuttingParams(const TAdvCuttingParams *Value);
    // Layouts of doors beyond the design's count alternate mirrored.
    bool MirrorMissingDoors = false;
    // For the editor: profiles as flat panels, no sealing profiles.
    bool ForEditor = false;

    // A frame design's cutting settings and the mirroring of the full build.
    void SetFrameFilling(const TDoorParamsCustom *AFrameParams, bool AMirrorMissingDoors) override;
    // One door per box, in order; false when the first report asks to cancel.
    bool Make() override;
    // One door in AGabs: its block (returned) with profiles and panels,
    // centred in the box's depth and, with a box record, listed in its
    // MoveObjects. A negative index builds the shared layout.
    TAnimBlock3D *MakeDoor(const TRange3d &AGabs, int ADoorIndex, TGabaritsDoor *AGabaritsDoor);
    // The door face (0, 0)-(W, H) less the strips, as levelled contours, each
    // field its own outer contour even where two touch at a corner.
    static void CuttingFields(double W, double H, const std::vector<const T2DElemList *> &AStrips,
                              TContoursList &AFields);

private:
    // The profile bodies of one separating line (flat panels for the editor).
    void MakeSeparateProfiles(const TCuttingLineData &AData, TParamFurnCustom *AProfile, TAnimBlock3D *ABlock);
    // One panel per field, its edges set back to their profiles.
    std::vector<TFurnPanel *> CreatePanels(const TContoursList &AFields, TAnimBlock3D *ABlock,
                                           const TCuttingLayers &ALayers, bool AMirror, double W, double H,
                                           const TDoorParamsCuttingDoor &ALayout);
    // Sealing profiles along the panel's inner edges.
    void MakeCompactors(const TFurnPanel &APanel, TAnimBlock3D *ABlock, double W, double H);

    std::unique_ptr<TAdvCuttingParams> FCuttingParams;
};
