// Elastic blocks: blocks that change size without scaling. The block's
// parameter section "Elastic" lists stretch planes (where the block is cut and
// pulled apart, each with its share of a size change), the allowed size range
// and step per axis, axis inversion flags and optionally a parametric scheme
// that rebuilds the contents for a new size. TElasticBlockTransformer holds
// that data, reads and writes the section, answers what the rest of the
// program asks of elastic blocks, and resizes them (the stretch at each plane
// is done by the elastic stretch). Blocks without stored data get planes
// guessed from the free gaps between their parts. None of the operations
// records undo: callers record the block first. Main thread only.
#pragma once

#include "geometry/Geometry3D.h"
#include "geometry/Geometry3DQueries.h"
#include "platform/Events.h"

#include <memory>
#include <vector>

class IActionNotificationWindow;
class T3DObjectList;
class TObject3D;
class TParametricScheme;
class TSize3D;
class TUndo3D;
class TXBSNode;

class TElasticPlane : public TObject
{
public:
    // The block axis the plane is perpendicular to (0 X, 1 Y, 2 Z); any other
    // value read from a file is skipped by every per-axis operation.
    int Axis = 0;
    // Along Axis, in the block's coordinates.
    double Position = 0;
    // The plane's share of a size change along its axis.
    double Weight = 0;
};

class TElasticBlockTransformer : public TObject
{
public:
    TElasticBlockTransformer();
    ~TElasticBlockTransformer() override;
    TElasticBlockTransformer(const TElasticBlockTransformer &) = delete;
    TElasticBlockTransformer &operator=(const TElasticBlockTransformer &) = delete;

    // --- data -------------------------------------------------------------------
    int PlaneCount() const noexcept { return static_cast<int>(FPlanes.size()); }
    TElasticPlane *Planes(int Index) const { return FPlanes.at(size_t(Index)).get(); }
    // ERangeError for an axis outside 0..2.
    bool AxisInverted(int Axis) const;
    void SetAxisInverted(int Axis, bool Value);
    const TVector3d &AreaMin() const noexcept { return FAreaMin; }
    void SetAreaMin(const TVector3d &V) noexcept { FAreaMin = V; }
    const TVector3d &AreaMax() const noexcept { return FAreaMax; }
    void SetAreaMax(const TVector3d &V) noexcept { FAreaMax = V; }
    const TVector3d &AreaStep() const noexcept { return FAreaStep; }
    void SetAreaStep(const TVector3d &V) noexcept { FAreaStep = V; }
    // Stored with the section; the resize does not read them.
    std::vector<double> &AreaSteps(int Axis);
    IActionNotificationWindow *Notification() const noexcept { return FNotify; }
    void SetNotification(IActionNotificationWindow *Value) noexcept { FNotify = Value; }
    bool TransformHidden() const noexcept { return FTrasformHidden; }
    void SetTransformHidden(bool Value) noexcept { FTrasformHidden = Value; }
    // Null without a scheme.
    TParametricScheme *Scheme() const noexcept { return FScheme.get(); }
    void SetScheme(std::unique_ptr<TParametricScheme> Value);

    // A nil node gives false and changes nothing; true when the section has
    // at least one child.
    bool LoadFrom(const TXBSNode *Node);
    // The block's "Elastic" section; false when it has none.
    bool LoadFrom(T3DObjectList *Block);
    // Empties Node first. An "Area" the section held (the working area the
    // stored limits refer to) is written back.
    void SaveTo(TXBSNode *Node);
    void SaveTo(T3DObjectList *Block);

    TElasticPlane *AddPlane();
    TElasticPlane *AddPlane(std::unique_ptr<TElasticPlane> Plane);
    // Weight 1.
    TElasticPlane *AddPlane(int Axis, double Pos);
    void DeletePlane(int Index);
    void DeletePlanes(int Axis);
    void Clear();
    bool HasPlanes(int Axis) const;
    // One plane per axis at the box centre plus a tenth of the box size.
    void MakeDefaultPlanes(TObject3D *Obj);
    // The planes carried through Matrix: axes remapped, positions moved,
    // inversion toggled for each axis that a plane turned round onto.
    void TransformPlanes(const TMatrix4 &Matrix);

    // --- resize -----------------------------------------------------------------
    // Resizes Root towards NewSize (its working-area size); the size given.
    TVector3d Resize(T3DObjectList *Root, const TVector3d &NewSize, bool ForceRemount);
    TVector3d EditSize(T3DObjectList *Root, const TVector3d &Delta);
    // So that the dimension Size (inside Root, parallel to a block axis)
    // measures NewValue; the working-area size reached.
    TVector3d Resize(T3DObjectList *Root, TSize3D *Size, double NewValue);
    // Stretch planes guessed from the free gaps along Axis (all three axes).
    bool ComputePlanes(T3DObjectList *Root, int Axis);
    bool ComputeAllPlanes(T3DObjectList *Root);

    // --- class operations ----------------------------------------------------------
    static bool IsElasticBlock(TObject3D *Obj);
    static bool IsParamtericBlock(TObject3D *Obj);
    static bool IsElasticAlongAxis(TObject3D *Obj, int Axis);
    static T3DObjectList *FindElasticOwner(const TObject3D *Obj);
    static T3DObjectList *FindCommonElasticOwner(const TObject3D *Obj1, const TObject3D *Obj2);
    // One undo group "Удаление эластичности"; without Undo the data goes
    // without records.
    static void RemoveElasticData(TObject3D *Obj, TUndo3D *Undo, bool Recurse);
    static TVector3d CalcBlockArea(TObject3D *Obj);
    static TVector3d CalcBlockCorner(TObject3D *Obj);
    static TRange3d CalcBlockBox(TObject3D *Obj);
    static void CalcSizeConstraints(TObject3D *Block, TVector3d &Min, TVector3d &Max);
    static TVector3d GetCorrectSize(TObject3D *Obj, const TVector3d &FirstSize);
    static bool CheckSizeConstraints(TObject3D *Obj, const TVector3d &NewSize);
    static void TransformPlanes(T3DObjectList *Block, const TMatrix4 &Matrix);

    // Each makes a transformer of its own from the block's section (or from
    // guessed planes, which are not stored) and returns the size reached.
    static TVector3d ResizeBlock(T3DObjectList *Block, const TVector3d &NewSize, IActionNotificationWindow *Notify,
                                 bool ForceRemount);
    static TVector3d ResizeBlock(T3DObjectList *Block, TSize3D *Size, double NewValue,
                                 IActionNotificationWindow *Notify);
    static TVector3d EditBlockSize(T3DObjectList *Block, const TVector3d &Delta, IActionNotificationWindow *Notify);
    static bool AdjustBlockDimensions(T3DObjectList *Block, const TVector3d &GMin, const TVector3d &GMax);
    static bool AdjustBlockDimensions(T3DObjectList *Block, const TRange3d &Box);
    static bool AdjustBlockDimensions(T3DObjectList *Block, T3DObjectList *Source);

private:
    bool ResizeAxis(T3DObjectList *Root, int Axis, double Delta, const TRanged &Range);
    void StretchAtPlane(T3DObjectList *Root, int Axis, double Pos, double Distance);
    bool ResizeByScheme(T3DObjectList *Root, int Axis, double Delta, const TRanged &Range);
    void RebuildPlanes(T3DObjectList *Root);

    std::vector<std::unique_ptr<TElasticPlane>> FPlanes;
    bool FAxisInverted[3] = {false, false, false};
    TVector3d FAreaMin{0, 0, 0}, FAreaMax{0, 0, 0}, FAreaStep{0, 0, 0};
    std::vector<double> FAreaSteps[3];
    IActionNotificationWindow *FNotify = nullptr;
    bool FTrasformHidden = true;
    std::unique_ptr<TParametricScheme> FScheme;
    // The "Area" of the section last loaded, written back by SaveTo.
    bool FHasArea = false;
    TVector3d FArea{0, 0, 0};
};

// Obj as a list, or null when it is none (or null).
T3DObjectList *ListOrNull(TObject3D *Obj) noexcept;

// The 3D window's library save of a model with an "Elastic" section: the
// section is loaded and, when that succeeds, saved back in this data's form.
void RewriteLibraryElasticData(T3DObjectList *Model);

// True for the axes 0..2 (the planes of any other axis, read from a damaged
// section, are skipped).
constexpr bool ElasticAxisValid(int Axis) noexcept
{
    return Axis >= 0 && Axis <= 2;
}
