// Fittings: every piece of hardware the furniture model places on panels
// (screws, cam ties, dowels, hinges, handles, shelf pins, plain holes, any
// modelled library fitting) is a mesh plus the holes it needs drilled into
// the panels it touches, with a small header. The library description of a
// fitting is stored once per document under its identity and shared by its
// instances. Drilling the holes into bodies: FastenersDrilling.h.
#pragma once

#include "furniture/FurnTypes.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry3D.h"
#include "geometry/Geometry3DQueries.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Meshes3D.h"

#include <QStringList>

#include <memory>
#include <vector>

class T2DElemList;
class TExStream;
class TList3D;
class TRayInfo;
class T3DObjectList;
class TRenderer;
class TXBSDoc;
class TXBSNode;
class TXmlNode;

// How a hole is drilled: through when it comes out of the body, else blind;
// always through; always blind.
enum THoleDrillMode : uint8_t { hdmAutomatic, hdmThrough, hdmBlind };

// One hole a fitting needs, in the coordinates of the object owning its list:
// the cylinder of Radius around Direction from Position over Depth, or the
// extrusion of a shaped outline in the hole's own frame.
class THole : public TObject
{
public:
    THole() = default;
    ~THole() override;
    THole(const THole &) = delete;
    THole &operator=(const THole &) = delete;

    TVector3d Position{0, 0, 0};
    // Expected of unit length; a fresh hole has the zero vector.
    TVector3d Direction{0, 0, 0};
    double Radius = 0;
    double Depth = 0;
    THoleDrillMode DrillMode = hdmAutomatic;
    // May be dropped when it drills into nothing; never stored.
    bool Optional = false;
    int Tag = 0;

    double Diameter() const noexcept { return 2 * Radius; }
    void SetDiameter(double AValue) noexcept { Radius = AValue / 2; }
    void SetPosition(const TVector3d &AValue) noexcept { Position = AValue; }
    // The outline of a shaped hole, or null for a round one.
    T2DElemList *Contour() const noexcept { return FContour.get(); }
    // Stores a copy of List (null: none).
    void SetContour(const T2DElemList *List);

    // What the tagged-stream form holds: Optional and Tag are not copied.
    void Assign(const THole &Src);
    // Positions, directions, radii, depths within the tolerance, same drill
    // mode; tag, optional flag and contour are not compared.
    bool CompareHole(const THole &Hole) const;
    TVector3d EndPosition() const noexcept { return Position + Direction * Depth; }
    // The frame turning Z into Direction, at Position.
    TMatrix4 TransformMatrix() const;
    // Position as a point, Direction as a direction, the outline re-expressed
    // in the new frame.
    void Transform(const TMatrix4 &Matrix);
    // The cylinder (caps included); a hit up to 0.001 behind the nearest so
    // far wins and sets the ray's distance.
    bool RayIntersect(TRayInfo &Ray) const;

    void SaveTo(TExStream &Stream) const;
    void LoadFrom(TExStream &Stream);
    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);
    void SaveToXml(TXmlNode Node) const;
    void LoadFromXml(TXmlNode Node);

private:
    std::unique_ptr<T2DElemList> FContour;
};

// The holes of a fitting; owns them.
class THoleList
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    THole *Items(int Index) const;
    THole *operator[](int Index) const { return Items(Index); }
    // A zero hole, appended.
    THole *NewHole();
    // Takes Hole over, at Index (0..Count).
    THole *Insert(int Index, std::unique_ptr<THole> Hole);
    void Delete(int Index);
    void Clear() noexcept { FItems.clear(); }
    // Tests every hole; true when any was hit.
    bool RayIntersect(TRayInfo &Ray) const;

private:
    std::vector<std::unique_ptr<THole>> FItems;
};

class TFastener : public TTriMesh
{
    TV_3D_CLASS(TFastener)
public:
    TFastener();
    ~TFastener() override;

    // --- header -------------------------------------------------------------------
    const QString &CodeNumber() const noexcept { return FCodeNumber; }
    void SetCodeNumber(const QString &AValue) { FCodeNumber = AValue; }
    TFastenerDatumMode DatumMode() const noexcept { return FDatumMode; }
    void SetDatumMode(TFastenerDatumMode AValue) noexcept { FDatumMode = AValue; }
    THoleList &Holes() const noexcept { return *FHoles; }
    const TVector3d &SizeMin() const noexcept { return FSizeMin; }
    const TVector3d &SizeMax() const noexcept { return FSizeMax; }
    void SetSizeMin(const TVector3d &AValue) noexcept { FSizeMin = AValue; }
    void SetSizeMax(const TVector3d &AValue) noexcept { FSizeMax = AValue; }
    // Identity of the library description: 1..2147483647 when made here, 0 not set.
    int FastID() const noexcept { return FFastID; }
    void SetFastID(int AValue) noexcept { FFastID = AValue; }
    bool ForEstimate() const noexcept { return FForEstimate; }
    void SetForEstimate(bool AValue) noexcept { FForEstimate = AValue; }
    TParamFastType ParamType() const noexcept { return FParamType; }
    void SetParamType(TParamFastType AValue) noexcept { FParamType = AValue; }
    TLumetFastType LumetType() const noexcept { return FLumetType; }
    void SetLumetType(TLumetFastType AValue) noexcept { FLumetType = AValue; }
    double ParamOffset() const noexcept { return FParamOffset; }
    void SetParamOffset(double AValue) noexcept { FParamOffset = AValue; }
    const TRanged &LAngleRange() const noexcept { return FLAngleRange; }
    void SetLAngleRange(const TRanged &AValue) noexcept { FLAngleRange = AValue; }
    // The angle the rotating part is stored at in the description; setting
    // it sets RotationAngle too, without touching the geometry.
    double LAngle() const noexcept { return FLAngle; }
    void SetLAngle(double AValue) noexcept;
    // The current angle of the rotating part; the next Build turns the
    // geometry to it.
    double RotationAngle() const noexcept { return FRotAngle; }
    void SetRotationAngle(double AValue) noexcept;
    double NeedRotAngle() const noexcept { return FNeedRotAngle; }
    // The first triangle list, hole and edge of the rotating part; -1 none.
    int FirstRotTriList() const noexcept { return FFirstRotTriList; }
    void SetFirstRotTriList(int AValue) noexcept { FFirstRotTriList = AValue; }
    int FirstRotHole() const noexcept { return FFirstRotHole; }
    void SetFirstRotatedHole(int AValue) noexcept { FFirstRotHole = AValue; }
    int FirstRotEdge() const noexcept { return FFirstRotEdge; }
    void SetFirstRotEdge(int AValue) noexcept { FFirstRotEdge = AValue; }
    bool Symmetrized() const noexcept { return FSymmetrized; }
    bool Symmetrizable() const noexcept { return FSymmetrizable; }
    void SetSymmetrizable(bool AValue) noexcept { FSymmetrizable = AValue; }

    // --- parameter document ("ParData") ------------------------------------------
    // Made empty on first use.
    TXBSNode *GetParams();
    bool HasParams() const noexcept { return FAdvParamData != nullptr; }
    // Null frees the document; otherwise it takes a copy of Node.
    void SetAdvParamData(const TXBSNode *Node);
    // The names under "Elements" of the parameter document; false when none.
    bool FillElements(QStringList *List) const;

    // --- geometry ----------------------------------------------------------------
    void Build() override;
    void RotatePart(double Angle);
    void ReCalcGabarits();
    using TTriMesh::Transform;
    // Mesh (normals too) and holes; a mirroring matrix gives the fitting the
    // mirrored identity 2147483647 - FastID.
    void Transform(const TMatrix4 &Matrix);
    void Symmetry();
    // The box of the hole start points carried through Matrix.
    void CalcHolesPlacement(const TMatrix4 &Matrix, TRange3d &Range) const;
    void GenerateNewId();
    void MakeFromHoles();
    // Turns a model of meshes, holes and fittings into one fitting; the
    // leaves under RotatedList (may be null) make the rotating part.
    void MakeFromModel(const T3DObjectList *Model, const TList3D *RotatedList);
    // Dynamic edges of the holes: circles at both ends, silhouette lines.
    void UpdateHoleEdges();

    // --- drilling (FastenersDrilling.cpp) -------------------------------------------
    // Every hole that is not optional must drill into Body (through holes are
    // adjusted to its exit); then the fitting is rebuilt. False at the first miss.
    bool DrillHoles(TObject3D *Body);
    // Into the fitting's own model.
    bool DrillHoles();
    // Optional holes that drill into nothing of the fitting's model go.
    void RemoveOptionalHoles();

    // --- library description -------------------------------------------------------
    void LoadFurniture(TXmlNode Node, bool SetColor);
    void LoadFurnitureXBS(const TXBSNode *Node, bool SetColor);

    // --- kernel slots --------------------------------------------------------------
    void Draw(TRenderer *Renderer) override;
    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void TextureCoordsChanged() override {}
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const override;
    void RayIntersect(TRayInfo &Ray) override;

private:
    // The turn that brings the rotating part from where its geometry stands
    // to LAngle, as the description stores it; false when nothing turns.
    bool StoredRotation(TMatrix4 &Matrix) const;
    void SaveDescriptionXBS(TXBSNode *Node) const;
    void SaveDescriptionXml(TXmlNode Node) const;
    template <class N>
    void ReadDescriptionCommon(const N &Node, bool SetColor);
    // One pass of MakeFromModel over the visible leaves of List that rotate
    // (Rotating) or stay; Min, Max grow by the holes taken.
    void TakeModelLeaves(const T3DObjectList *List, const TList3D *RotatedList, bool Rotating, TVector3d &Min,
                         TVector3d &Max);
    void TakeMeshTriangles(TTriMesh *Mesh);
    // The silhouette lines of the round holes for the renderer's view.
    void UpdateSilhouettes(TRenderer *Renderer);

    QString FCodeNumber;
    TFastenerDatumMode FDatumMode = fdmFaceFace;
    std::unique_ptr<THoleList> FHoles;
    TVector3d FSizeMin{0, 0, 0};
    TVector3d FSizeMax{0, 0, 0};
    int FFastID = 0;
    bool FForEstimate = true;
    TParamFastType FParamType = pftNone;
    TLumetFastType FLumetType = lftNone;
    double FParamOffset = 0;
    TRanged FLAngleRange{HalfPi, HalfPi};
    double FLAngle = HalfPi;
    double FRotAngle = HalfPi;
    double FNeedRotAngle = 0;
    int FFirstRotTriList = 0;
    int FFirstRotHole = -1;
    int FFirstRotEdge = -1;
    std::unique_ptr<TXBSDoc> FAdvParamData;
    bool FSymmetrized = false;
    bool FSymmetrizable = false;
};

// A model body showing one hole on its own.
class TFastenerHole : public TCustomExtrusionBody
{
    TV_3D_CLASS(TFastenerHole)
public:
    TFastenerHole();
    ~TFastenerHole() override;

    // Made with Direction (0, 0, 1), Radius 5, Depth 10.
    THole &Hole() const noexcept { return *FHole; }

    void Build() override;
    void Draw(TRenderer *Renderer) override;
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const override;
    bool CalculateSurroundGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const override
    {
        return CalculateGabarits(Min, Max, Mt);
    }
    void RayIntersect(TRayInfo &Ray) override;
    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    std::unique_ptr<THole> FHole;
};

// A temporary body that makes the edges of a shaped hole, at an accuracy of
// its own.
class THoleExtrusion : public TCustomExtrusionBody
{
    TV_3D_CLASS(THoleExtrusion)
public:
    double Accuracy = 0;
    double ObjectAccuracy() const noexcept override { return Accuracy; }
};
