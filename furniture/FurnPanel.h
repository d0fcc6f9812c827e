// The furniture panel: a closed 2D contour extruded through a thickness, with
// edge bands, face coverings, cuts, an optional bend, a texture direction and
// a kind. Every door, shelf, side and filling is one. The panel keeps its
// description and rebuilds its mesh from it in Build; the mesh is never
// stored.
//
// The class is implemented in several units: the description, stored forms,
// editing and queries (FurnPanel.cpp), the contour preparation
// (FurnPanelContours.cpp), the mesh build and texture matrices
// (FurnPanelBuild.cpp), bending and unrolling with the older bent forms
// (FurnPanelBent.cpp) and the build through the external solid kernel
// (FurnPanelKernel.cpp).
#pragma once

#include "furniture/FurnParts.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry3D.h"
#include "geometry/Geometry3DQueries.h"
#include "kernel3d/ContourExtrusion.h"

#include "platform/Variants.h"

#include <memory>
#include <optional>
#include <vector>

class T2DElement;
class T2DElemList;
class TMaterial;
class TNestedContour;
class TVectorList;
class TPanelKernelBuilder;

enum TFurnPanelKind : int { fpkNone, fpkDoor, fpkTable };
// Declared with the panel for its users; the panel itself does not use it.
enum TFurnPanelType : int { ptHorizontal, ptVertical, ptFrontal };

// What the build knows of one prepared contour element: which contour
// element, covering, cut and band it stands for and the material of its side.
class TElemButtInfo : public TObject
{
public:
    // The element's index in the panel contour; -1 for one the build inserted.
    int ElemIndex = -1;
    // 0 the panel's own layer, covering index + 1 for a covering, -10 and -11
    // the front and back outer faces of the kernel build.
    int Plastic = 0;
    // Cut index + 1 for a cut face, else 0.
    int Cut = 0;
    // The side material, or null (not owned).
    TMaterial *Material = nullptr;
    // The element's offset.
    double Thickness = 0;
    // The element as prepared (owned by the prepared contours).
    T2DElement *OrderedElem = nullptr;
    // Not owned.
    TFurnButt *Butt = nullptr;
};

// The side wall of one prepared element. Its source object is the covering
// it belongs to, or null for the panel's own layer.
class TFurnPanelSide : public TExtrusionSide
{
public:
    using TExtrusionSide::TExtrusionSide;
    // Contour element index, -1 for inserted elements.
    int ElemIndex = -1;
    // Running number of the walls of contour elements, -1 otherwise.
    int OrderedIndex = -1;
    TFurnButt *Butt = nullptr;
};

// A flat face of the panel.
class TFurnPanelFace : public TExtrusionFace
{
public:
    using TExtrusionFace::TExtrusionFace;
    // fpfFront at HighZ, fpfBack at LowZ.
    TFurnPanelFaceType Side = fpfFront;
    // The outermost covering of that side, or null.
    TFurnPlastic *Plastic = nullptr;
};

class TFurnPanel : public TSolidBuilder
{
    TV_3D_CLASS(TFurnPanel)
public:
    TFurnPanel();
    ~TFurnPanel() override;

    // --- description --------------------------------------------------------
    T2DElemList &Contour() const noexcept { return *FContour; }
    // The prepared contours of the last build or SetContour (outer contours
    // with their holes), or null before the first.
    TNestedContour *Contours() const noexcept { return FContourList.get(); }
    TFurnButtList &Butts() const noexcept { return *FButts; }
    TFurnPlasticList &Plastics() const noexcept { return *FPlastics; }
    TFurnCutList &Cuts() const noexcept { return *FCuts; }
    double Thickness() const noexcept { return FThickness; }
    // Stores the value only; no rebuild. A thickness kept as stored goes.
    void SetThickness(double AValue) noexcept
    {
        FThickness = AValue;
        FStoredThick.reset();
    }
    // The thickness the file held when it was no thickness (a NaN, beyond any
    // workshop): the panel is built 16 thick, told, and saved as it was read
    // until a thickness is set.
    const std::optional<Variant> &StoredThickness() const noexcept { return FStoredThick; }
    double LowZ() const noexcept { return FLowZ; }
    double HighZ() const noexcept { return FHighZ; }
    double MiddleZ() const noexcept { return (FLowZ + FHighZ) / 2; }
    double ZThickness() const noexcept { return FHighZ - FLowZ; }
    const T2DPoint &ContourSizeMin() const noexcept { return FContourSizeMin; }
    const T2DPoint &ContourSizeMax() const noexcept { return FContourSizeMax; }
    double BuildAccuracy() const noexcept { return FBuildAccuracy; }
    TFurnTextureOrientation TextureOrientation() const noexcept { return FTextureOrientation; }
    // Recomputes the texture matrices when the value changes.
    void SetTextureOrientation(TFurnTextureOrientation AValue);
    TFurnPanelFaceType FrontFace() const noexcept { return FFrontFace; }
    void SetFrontFace(TFurnPanelFaceType AValue) noexcept { FFrontFace = AValue; }
    // pi/2 (single precision) for ftoHorizontal, the stored angle for
    // ftoCustom (degrees), 0 otherwise.
    double TextureAngle() const noexcept;
    void SetTextureAngle(double AValue) noexcept { FTextureAngle = AValue; }
    bool Bent() const noexcept { return FBent; }
    // E3DError "Bent contour is not assigned" when setting true without a bent contour.
    void SetBent(bool AValue);
    // The bend line in the panel's (x, z), or null.
    T2DElemList *BentContour() const noexcept { return FBentContour.get(); }
    // Copies AValue; null frees the bent contour and clears Bent.
    void SetBentContour(const T2DElemList *AValue);
    double InterlayerThickness() const noexcept { return FInterlayerThickness; }
    void SetInterlayerThickness(double AValue) noexcept { FInterlayerThickness = AValue; }
    TFurnPanelFaceType BentDirection() const noexcept { return FBentDirection; }
    void SetBentDirection(TFurnPanelFaceType AValue) noexcept { FBentDirection = AValue; }
    TFurnPanelKind Kind() const noexcept { return FKind; }
    void SetKind(TFurnPanelKind AValue) noexcept { FKind = AValue; }
    bool HasArcsOrCircles() const noexcept { return FHasArcsOrCircles; }
    bool HasEdging() const noexcept { return FHasEdging; }
    // Which contour the panel stands for (a drawing panel sets it).
    TFurnContourMode ForDrawing() const noexcept { return FForDrawing; }
    void SetForDrawing(TFurnContourMode AValue) noexcept { FForDrawing = AValue; }
    // The element records of the last preparation, one per prepared element.
    const std::vector<std::unique_ptr<TElemButtInfo>> &TempButtList() const noexcept { return FTempButtList; }

    // --- contour editing ------------------------------------------------------
    // Copies the elements and prepares the contours at once.
    void SetContour(const T2DElemList &NewContour);
    void MakeRectangleContour(double Width, double Height);
    void MakeRectangleContour(const T2DPoint &Min, const T2DPoint &Max);
    // Frees the bands of element Index, moves later bands down, deletes the element.
    void DeleteContourElem(int Index);
    bool IsContourRectangle() const;
    double ContourWidth() const;
    double ContourHeight() const;
    // Only an axis-parallel rectangle takes a new size (it keeps its minimum
    // corner), then the panel is built; any other contour ignores it.
    void SetContourWidth(double AValue);
    void SetContourHeight(double AValue);
    // Unites Panel's contour into this one when the union is one closed
    // contour: this panel's bands are cleared and Panel's cuts copied over.
    bool Merge(const TFurnPanel *Panel);
    // Mirrors the panel across its y axis.
    void SymmetryOY();
    // Mirrors the panel through its thickness about the plane z = Z.
    void SymmetryXY(double Z);

    // --- build and derived data ------------------------------------------------
    void Build() override;
    void Triangulate() override;
    void TextureCoordsChanged() override;
    // Prepares the contours again (the start of every build).
    void PrepareContours();
    void FreeContours() noexcept;
    // The preparation itself: records into ButtList, prepared contours into
    // ContourList, band offsets of mode ForDrawing applied.
    void RollButts(const T2DElemList &AContour, TNestedContour &ContourList, TFurnContourMode ForDrawing,
                   std::vector<std::unique_ptr<TElemButtInfo>> &ButtList);
    // Appends copies of the prepared elements, in record order; with
    // NewButts, copies of their bands re-indexed to OutList.
    void FindOrderedContour(T2DElemList &OutList, TFurnButtList *NewButts = nullptr) const;
    // The prepared element of that contour element, or null.
    T2DElement *FindOrderedElem(int ElemIndex) const;

    // --- queries over the mesh ---------------------------------------------------
    TFurnPanelFace *FindFace(TFurnPanelFaceType FaceType) const;
    TFurnPanelSide *FindSideFacesByElem(int ElemIndex, std::vector<TFurnPanelSide *> *Faces) const;
    TFurnPanelSide *FindSideFaceByElem(int ElemIndex) const { return FindSideFacesByElem(ElemIndex, nullptr); }
    TFurnPanelSide *FindSideFaceByOrder(int OrderedIndex) const;
    TFurnPanelFaceType FindVisibleFace() const;
    // Side false: the front face's plane, true: the back face's.
    TPlane CalcPanelPlane(bool Side, bool Global) const;
    TFurnTextureOrientation CalcOrientation(TFurnTextureOrientation Orient) const;
    bool IsButtVisible(int ElemIndex, double MaxDistance);

    // --- coordinates (a bent panel unrolls global points) -------------------------
    TVector3d V3DGlobalToObject(const TVector3d &V) const;
    TVector3d V3DObjectToGlobal(const TVector3d &V) const;
    TVector3d N3DGlobalToObject(const TVector3d &N) const { return NGlobalToObject(N); }
    TVector3d N3DObjectToGlobal(const TVector3d &N) const { return NObjectToGlobal(N); }
    T2DPoint P2DGlobalToObject(const TVector3d &V) const;
    TVector3d P2DObjectToGlobal(const T2DPoint &P, double ZPos) const;
    TVector3d BendVertex(const TVector3d &P) const { return P; }
    TVector3d UnbendVertex(const TVector3d &P) const { return P; }
    // Moves a flat point onto the bend, turning N with it when CalcNormal.
    void BentVNTransform(TVector3d &P, TVector3d &N, bool CalcNormal) const;

    // --- stored forms -------------------------------------------------------------
    // The model XML form: the keys LoadFromXml reads, after the mesh's.
    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    // Native build (FurnPanelBuild.cpp).
    void BuildNative();
    // LowZ and HighZ of the bare panel: from 0 up, or from 0 down when built from the back.
    void ResetHeights() noexcept;
    // Only the finished part and its outline get a body, in either build;
    // the other modes only prepare contours and heights.
    bool BuildsBody() const noexcept;
    void BuildSides(TMaterial *Material, TFurnPlastic *Covering, std::vector<std::unique_ptr<TVectorList>> *Outline,
                    double ZLow, double ZHigh);
    void ApplyCuts();
    void AddButtCutBodies(std::vector<T3DPtr<TSolidBody>> &List);
    void AddButtProfileBodies(std::vector<T3DPtr<TSolidBody>> &List);
    void CalcTextureMatrix(TTriangleList *List);
    // Bending (FurnPanelBent.cpp).
    void BendMesh();
    double RawContourMinX() const;
    // The bend of the model XML form, read after "Thick" and "Contour": the
    // older bend by radius ("BentRad", "BentPos") when present, else
    // "BentContour" with "InterlayerThickness" and "BentDirection".
    void LoadBentFromXml(TXmlNode Node);
    // A copy of the bend line, run on straight along its end tangents as far
    // as the prepared contours reach beyond the raw contour on either side.
    void KernelBendLine(T2DElemList &Line) const;
    // The build through the external kernel (FurnPanelKernel.cpp).
    void BuildWithKernel();
    TTriangleList *CreateKernelFaceList(void *Data);

    std::unique_ptr<T2DElemList> FContour;
    std::unique_ptr<TNestedContour> FContourList;
    std::unique_ptr<TFurnButtList> FButts;
    std::unique_ptr<TFurnPlasticList> FPlastics;
    std::unique_ptr<TFurnCutList> FCuts;
    double FThickness = 1.0;
    std::optional<Variant> FStoredThick;
    T2DPoint FContourSizeMin{0, 0};
    T2DPoint FContourSizeMax{0, 0};
    TFurnTextureOrientation FTextureOrientation = ftoNone;
    double FTextureAngle = 0;
    double FLowZ = 0;
    double FHighZ = 0;
    double FBuildAccuracy = 0;
    std::vector<std::unique_ptr<TElemButtInfo>> FTempButtList;
    bool FBent = false;
    std::unique_ptr<T2DElemList> FBentContour;
    TFurnPanelKind FKind = fpkNone;
    double FInterlayerThickness = 0;
    TFurnPanelFaceType FBentDirection = fpfFront;
    bool FHasArcsOrCircles = false;
    bool FHasEdging = false;
    TFurnPanelFaceType FFrontFace = fpfDefault;
    TFurnContourMode FForDrawing = fcmPart;
};

// A panel standing for a drawing's contour: builds no cuts.
class TFurnPanelCrop : public TFurnPanel
{
    TV_3D_CLASS(TFurnPanelCrop)
public:
    TFurnPanelCrop();
};

// The bent panel of an earlier generation, read so that old models open.
class TObsoleteBentPanel : public TExtrusionBody
{
    TV_3D_CLASS(TObsoleteBentPanel)
public:
    TObsoleteBentPanel();
    ~TObsoleteBentPanel() override;

    TFurnPlasticList &BentMaterials() const noexcept { return *FBentMaterials; }
    double MaterialThickness() const noexcept { return FMaterialThickness; }
    void SetMaterialThickness(double AValue) noexcept { FMaterialThickness = AValue; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    std::unique_ptr<TFurnPlasticList> FBentMaterials;
    double FMaterialThickness = 0;
};

// Registers the furniture classes with the object registry (their stream
// IDs and XML names); called once at start-up, after the kernel's.
void RegisterFurnitureClasses();
