// What every door builder shares: the builder classes with their panel
// helpers and checks, the door boxes through which a rail or hinge builder
// hands the place of each door leaf to the door-leaf builders, the niche the
// doors are built into with the cabinet's per-side data, the setup errors
// builders and checks collect, and the progress event.
//
// A builder lives for one build, on the thread that owns its model: it builds
// into a block of its own inside the list it is given and never owns what it
// creates.
#pragma once

#include "doors/DoorsEnums.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry3DQueries.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class T3DEdge;
class T3DObjectList;
class TAnimBlock3D;
class TDesigner3D;
class TDoorParamsCustom;
class TDoorParamsCutting;
class TDrParamsCustom;
class TDrParamsHandleSetupParams;
class TDrParamsSetupParams;
class TFastener;
class TFurnButt;
class TFurnPanel;
class TList3D;
class TModelLimits;
class TObject3D;
class TParamFurnProfileEnd;
enum TLumetAnimType : uint8_t;


// The object's box in world coordinates.
TRange3d WorldBoxOf(const TObject3D *AObj);

// Progress of a build in percent (0..100) with the text of the step that
// follows; the receiver sets Cancel to stop the build. Called on the building
// thread.
using TFormProgressEvent = std::function<void(double Progress, bool &Cancel, const QString &Info)>;

// ---------------------------------------------------------------------------
// One finding of a builder or a check.
class TDoorSetupError
{
public:
    QString Text;
    // The UIDs of the objects concerned, -1 for none.
    int ObjId1 = -1;
    int ObjId2 = -1;
    // An error that blocks use of the result, rather than a remark.
    bool IsHardError = false;
    // The design was not built: its values do not fit the place it was
    // built in (a window that builds it shows the text).
    bool Refused = false;
    // Never filled; kept for the callers that show it.
    QString ResourseString;

    // The translated "Ошибка" or "Замечание", ": ", then Text.
    QString FullText() const;
};

class TDoorSetupErrorList
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TDoorSetupError *Items(int Index) const;
    TDoorSetupError *operator[](int Index) const { return Items(Index); }
    void Clear() noexcept { FItems.clear(); }

    // Appends a finding about Obj1 and Obj2 (either may be null).
    TDoorSetupError *AddNew(const QString &Text, const TObject3D *Obj1, const TObject3D *Obj2, bool IsHardError);
    bool ExistsHardErrors() const noexcept;
    // Some finding concerns exactly these two objects, in either order.
    bool FindError(const TObject3D *Obj1, const TObject3D *Obj2) const noexcept;

private:
    std::vector<std::unique_ptr<TDoorSetupError>> FItems;
};

// ---------------------------------------------------------------------------
// The place of one door leaf.
class TGabaritsDoor
{
public:
    TGabaritsDoor();
    ~TGabaritsDoor();
    TGabaritsDoor(const TGabaritsDoor &) = delete;
    TGabaritsDoor &operator=(const TGabaritsDoor &) = delete;

    // Copies everything but MoveObjects and DoorBlock: a copy keeps its own
    // empty list and no block.
    void Assign(const TGabaritsDoor &Src);
    // Objects made for this door by other builders, to be moved into its
    // block (not owned).
    TList3D &MoveObjects() const noexcept { return *FMoveObjects; }

    // In the coordinates of the maker's owner.
    TRange3d Gabs{};
    // The door runs in the outer plane.
    bool OutsideDoor = false;
    // The block holding the built door (not owned).
    TAnimBlock3D *DoorBlock = nullptr;
    // The opening role given to the door block at the end.
    TLumetAnimType AnimType{};
    // How far the filling enters the frame on each side.
    T2DRect FrameInsert{0, 0, 0, 0};
    // The frame profiles used on this door (not owned).
    TParamFurnProfileEnd *Profile_Vert = nullptr;
    TParamFurnProfileEnd *Profile_Top = nullptr;
    TParamFurnProfileEnd *Profile_Bottom = nullptr;
    // Thickness of the filling of a cut frame door.
    double CuttingThickness = 0;

private:
    std::unique_ptr<TList3D> FMoveObjects;
};

class TGabaritsDoors
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TGabaritsDoor *Items(int Index) const;
    TGabaritsDoor *operator[](int Index) const { return Items(Index); }
    void Clear() noexcept { FItems.clear(); }

    TGabaritsDoor *AddNew(const TRange3d &AGabs, bool AOutsideDoor, TLumetAnimType AAnimType);
    // Copies of every box of ASrc (without door blocks and moved objects).
    void Assign(const TGabaritsDoors &ASrc);
    // Appends ADoorCount equal boxes side by side along X, flush with the
    // front (Max.z) of AGabs and ADepth deep; nothing for a count below 1.
    void CalcDoorsGabarits(const TRange3d &AGabs, int ADoorCount, double ADepth);

private:
    std::vector<std::unique_ptr<TGabaritsDoor>> FItems;
};

// ---------------------------------------------------------------------------
// Per-side data of the cabinet, read by the hinged-door builder.
struct TFurnDrCabinetSideData
{
    double RailsHingeAddAngle = 0;
    double HingeAddOffset = 0;
    bool SetupSecondHinge = false;
    bool OffsetHinges = false;
    double HingeOffsetStart = 0;
    double HingeOffsetEnd = 0;
    TRailParamsOpenSetupType OpenSetupType = stFromParams;

    void Reset() noexcept { *this = TFurnDrCabinetSideData(); }
};

class TFurnDrCabinetData
{
public:
    // The left side of a vertical door or the top of a horizontal one.
    TFurnDrCabinetSideData LeftTop;
    TFurnDrCabinetSideData RightBottom;
    TGabaritsDoors GabaritsDoors;

    void Assign(const TFurnDrCabinetData &ASrc);
};

// One side of a niche: a panel, an edge or nothing.
class TFurnDrNicheSide
{
public:
    TFurnDrNicheSide() noexcept = default;
    TFurnDrNicheSide(std::nullptr_t) noexcept {}
    TFurnDrNicheSide(TFurnPanel *APanel) noexcept : FPanel(APanel) {}
    TFurnDrNicheSide(T3DEdge *AEdge) noexcept : FEdge(AEdge) {}

    TFurnPanel *Panel() const noexcept { return FPanel; }
    T3DEdge *Edge() const noexcept { return FEdge; }
    bool Assigned() const noexcept { return FPanel || FEdge; }
    friend bool operator==(const TFurnDrNicheSide &, const TFurnDrNicheSide &) = default;

private:
    TFurnPanel *FPanel = nullptr;
    T3DEdge *FEdge = nullptr;
};

// The four sides that bound the opening doors are built into.
class TFurnDrNiche
{
public:
    TFurnDrNiche();
    // Frees what CloneEdges and MakeTempObjects made; other sides are not owned.
    ~TFurnDrNiche();
    TFurnDrNiche(const TFurnDrNiche &) = delete;
    TFurnDrNiche &operator=(const TFurnDrNiche &) = delete;

    TFurnDrNicheSide Top, Bottom, Left, Right;
    TFurnDrCabinetData &CabinetData() noexcept { return FCabinetData; }
    const TFurnDrCabinetData &CabinetData() const noexcept { return FCabinetData; }

    // The same four sides (shared, not copied) and a copy of the cabinet data.
    void Assign(const TFurnDrNiche &ASrc);
    // A panel's world box, the box of an edge's first and last point, else zero.
    static TRange3d ObjGabs(const TFurnDrNicheSide &AObj);
    // The clear opening between the sides.
    TRange3d GabsInside() const;
    // A panel's thickness, else 0.
    static double SidesThickness(const TFurnDrNicheSide &AObj);

    // Each edge side becomes a copy in world coordinates without owner, held by the niche.
    void CloneEdges();
    void DestroyClonedEdges();
    bool ClonedEdges() const noexcept { return FClonedEdges; }
    // Sides rebuilt from a limits object written by CreateGabaritLimits:
    // edges of the limits' model for sides without thickness, temporary
    // panels just outside AGabs for the others.
    void MakeTempObjects(const TRange3d &AGabs, TModelLimits *ALimits);
    void RemoveTempObjecst();
    bool TempObjects() const noexcept { return FTempObjects; }
    // Records the opening in AOwner as a limits object "Габариты" with the
    // sides' thicknesses in its "Niche" section.
    TModelLimits *CreateGabaritLimits(T3DObjectList *AOwner) const;

private:
    struct TOwned;
    // Frees the owned objects standing as sides of that kind and clears those sides.
    void FreeOwned(bool Edges, bool Panels);

    TFurnDrCabinetData FCabinetData;
    std::unique_ptr<TOwned> FOwned;
    bool FClonedEdges = false;
    bool FTempObjects = false;
};

// ---------------------------------------------------------------------------
// Builders.
class TDoorCustom
{
public:
    virtual ~TDoorCustom();

    T3DObjectList *Owner() const noexcept { return FOwner; }
    virtual void SetOwner(T3DObjectList *Value);
    TDesigner3D *Designer() const noexcept { return FDesigner; }

    // Builds everything; false when the user cancelled or the build failed.
    virtual bool Make() = 0;
    // Checks what was built and adds setup errors.
    virtual bool FindErrors() = 0;

    // New panels in Owner, of "ДСП бук 16", 16 thick, grain horizontal; the
    // caller places, names and files them. The contour runs bottom, right,
    // top, left (elements 0..3).
    TFurnPanel *CreatePanel(double A, double B);
    // In the XY plane, thickness along +Z.
    TFurnPanel *CreateFrontPanel(double Width, double Height);
    // x 0..Width, y 0..16, z 0..Depth; element 0 stays the bottom edge as seen from the front.
    TFurnPanel *CreateHorizontalPanel(double Width, double Depth);
    // x 0..16, y 0..Height, z 0..Depth.
    TFurnPanel *CreateSidePanel(double Depth, double Height);
    // Copies of the bands with a material onto the elements 3, 1, 2, 0.
    static void SetPanelButts(TFurnPanel *Panel, const TFurnButt *Left, const TFurnButt *Right, const TFurnButt *Top,
                              const TFurnButt *Bottom);

protected:
    T3DObjectList *FOwner = nullptr;
    TDesigner3D *FDesigner = nullptr;
};

// A class reference of the builders: the maker creates them from these.
class TFurnDrCustom;
using TFurnDrCustomClass = std::unique_ptr<TFurnDrCustom> (*)();

class TFurnDrCustom : public TDoorCustom
{
public:
    TFurnDrCustom();
    ~TFurnDrCustom() override;

    // The design to build (not owned); concrete builders read it typed as Params.
    TDrParamsCustom *ParamsBase = nullptr;
    TFormProgressEvent OnProgress;
    // Where findings go (not owned, may be null).
    TDoorSetupErrorList *SetupErrorList = nullptr;
    // Build for the preview window (cheaper, with placeholders).
    bool ForPreview = false;
    // Door blocks are draft blocks.
    bool MakeDraftBlock = false;

    TGabaritsDoors &GabaritsDoors() noexcept { return FGabaritsDoors; }
    const TGabaritsDoors &GabaritsDoors() const noexcept { return FGabaritsDoors; }
    // Copies of the boxes of Value.
    void SetGabaritsDoors(const TGabaritsDoors &Value) { FGabaritsDoors.Assign(Value); }

    // Makes a block of the builder's own inside Value, named after the
    // design, and builds into it.
    void SetOwner(T3DObjectList *Value) override;
    // A new draft or furniture block inside Owner.
    TAnimBlock3D *CreateDoorBlock();
    void DoProgress(bool &Cancel, const QString &Info, double Progress);
    // The panel and groove checks (when there is an error list); always true.
    bool FindErrors() override;
    // Extra parts listed by name: empty fittings in AOwner at ACentre named
    // after them, so that the model's specifications and estimates list them.
    static void MakeParts(T3DObjectList *AOwner, const QStringList &AParts, const TVector3d &ACentre);

private:
    TGabaritsDoors FGabaritsDoors;
};

// The base of the door-leaf builders.
class TFurnDoorCustom : public TFurnDrCustom
{
public:
    // A builder that fills the boxes a frame-door builder left takes what it
    // needs of the frame design here (the cutting door: its cutting settings
    // and whether missing doors are mirrored); other builders need nothing.
    virtual void SetFrameFilling(const TDoorParamsCustom * /*AFrameParams*/, bool /*AMirrorMissingDoors*/) {}
};

// The base of the hinged and sliding door systems.
class TFurnRailsCustom : public TFurnDrCustom
{
public:
    // Not owned.
    TFurnDrNiche *Niche = nullptr;
    // Not owned, may be null.
    TDrParamsSetupParams *SetupParams = nullptr;
    // The designs that will fill the boxes, given by the door maker for a
    // full build (not owned, may be null): the door design for both kinds of
    // system, the cutting design for a sliding one only.
    TDoorParamsCustom *ParamsDoor = nullptr;
    TDoorParamsCutting *ParamsCutting = nullptr;
    // The opening a concrete builder computes.
    TRange3d Gabarits{};

    bool Make() override { return true; }
    // Places the door handles once the leaves are built.
    virtual void SetupHandles(TGabaritsDoors &AGabaritsDoorsNew);
    // The opening the system fills.
    virtual TRange3d CalcGabarits();
    // Presses face-mounted fittings and handles onto the first surface of
    // AList below them; one that hits nothing stays where it was.
    void FixHandles(T3DObjectList *AList);
    // A front panel filling Box: at its minimum corner, as thick as it is deep.
    TFurnPanel *CreatePanelFromBox(const TRange3d &Box);
    // The box of the fitting's holes in its owner's coordinates; its own
    // position for a fitting without holes.
    static void HolesBox(const TFastener *Fastener, TVector3d &Min, TVector3d &Max);
    // Moves a handle onto door box G by the handle settings: across from the
    // left (bottom, ASide true) or right (top) edge by DX (DY), along from
    // the top, the centre or the bottom by DY (DX) for a vertical door
    // (AHorizontal false), as its holes lie.
    static void AlignHandle(TFastener *AHandle, const TRange3d &G, bool ASide, bool AHorizontal,
                            const TDrParamsHandleSetupParams &ASettings);
};
