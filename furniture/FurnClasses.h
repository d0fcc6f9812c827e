// Installing fittings on panels: an info names one fitting to install (a
// library fitting file or a parametric description), makes it for given
// panel thicknesses and places it between two joined panels, on a panel's
// edge or face, or against two planes. Schemes and joints keep one info per
// fitting they install; a fitting cache pools loaded library models so that
// many fittings of one name are made by cloning.
#pragma once

#include "furniture/FurnTypes.h"
#include "furniture/ParamFasteners.h"
#include "geometry/Geometry3D.h"
#include "geometry/Geometry3DQueries.h"
#include "kernel3d/Kernel3DIDs.h"
#include "kernel3d/ObjectList3D.h"

#include <QString>

#include <memory>
#include <vector>

class TDesigner3D;
class TFurnPanel;
class TObject3D;
class TXBSNode;
class TXmlNode;

// A pool of library models handed out by name: the first request of a name
// takes a pooled model itself, every later one a clone of it. The pool owns
// the models it still holds; freeing it frees them.
class TFastenerCache
{
public:
    TFastenerCache() = default;
    ~TFastenerCache();
    TFastenerCache(const TFastenerCache &) = delete;
    TFastenerCache &operator=(const TFastenerCache &) = delete;

    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    TObject3D *Items(int Index) const;
    // Takes a free model over (a placed one is detached first).
    void Add(TObject3DPtr Model);
    void Add(TObject3D *Model);
    // The model for Name (compared with a model's name up to its first
    // carriage return, trimmed, exactly), owned by the caller, or null.
    TObject3DPtr GetNextFurn(const QString &Name);
    // The same among fittings made from a description of kind Kind only.
    TObject3DPtr GetNextFurn(const QString &Name, TParamFastType Kind);
    // Frees the models not handed out.
    void Clear() noexcept;

private:
    template <class Accept>
    TObject3DPtr NextFurn(const QString &Name, Accept Accepts);

    std::vector<TObject3DPtr> FItems;
    // The models handed out once, by identity: a freed one resolves to null.
    std::vector<TObject3DID> FCloneCache;
};

// The part of a fitting's name that names the fitting: up to the first
// carriage return, trimmed.
QString FurnitureBaseName(const QString &Name);

class TFurnitureInfo
{
public:
    explicit TFurnitureInfo(TDesigner3D *ADesigner);
    TFurnitureInfo(TDesigner3D *ADesigner, const QString &AFileName);
    virtual ~TFurnitureInfo();
    TFurnitureInfo(const TFurnitureInfo &) = delete;
    TFurnitureInfo &operator=(const TFurnitureInfo &) = delete;

    TDesigner3D *Designer() const noexcept { return FDesigner; }
    void SetDesigner(TDesigner3D *Value) noexcept { FDesigner = Value; }
    TParamFastener *Params() const noexcept { return FParams.get(); }
    // Drops the cached model and keeps a copy of Description (null: none).
    void SetParams(const TParamFastener *Description);
    const QString &FileName() const noexcept { return FFileName; }
    // Drops the description and the cached model. FileExists stays as it was.
    void SetFileName(const QString &Value);
    bool FileExists() const noexcept { return FFileExists; }
    // The name, or the description's name while it is empty.
    QString GetName() const;
    void SetName(const QString &Value) { FName = Value; }
    TObject3D *CacheModel() const noexcept { return FCacheModel.get(); }
    TFastenerCache *CacheFurnList() const noexcept { return FCacheFurnList; }
    // The pool to take models from (not owned).
    void SetCacheFurnList(TFastenerCache *Value) noexcept { FCacheFurnList = Value; }
    const TVector3d &Size() const noexcept { return FSize; }

    void Clear();
    bool Empty() const noexcept { return FFileName.isEmpty() && !FParams; }
    bool Exists() const noexcept { return !Empty(); }
    std::unique_ptr<TFurnitureInfo> MakeCopy() const;

    // How a made object is mounted: a fitting's or a block's mode, else none.
    static TFastenerDatumMode DatumMode(const TObject3D *Obj);
    // The mode of the fitting made for 16 mm panels; none when none is made.
    TFastenerDatumMode FindDatumMode();
    // A new object owned by the caller, or null.
    TObject3DPtr Make(double Thick1, double Thick2, double HingeOffset);

    // Between two joined panels; Panel1Thickness 0 takes Panel1's own.
    virtual TObject3DPtr Mount(TFurnPanel *Panel1, TFurnPanel *Panel2, double Panel1Thickness,
                               const TVector3d &Pos);
    // On a panel's face, turned by Angle degrees about the fitting's Z axis.
    virtual TObject3DPtr Mount1(TFurnPanel *Panel, const TVector3d &Pos, double Angle);
    TObject3DPtr Mount(TFurnPanel *Panel1, TFurnPanel *Panel2, double X, double Y, double Z)
    {
        return Mount(Panel1, Panel2, 0, TVector3d(X, Y, Z));
    }
    TObject3DPtr Mount1(TFurnPanel *Panel, double Angle, double X, double Y, double Z)
    {
        return Mount1(Panel, TVector3d(X, Y, Z), Angle);
    }
    // On a panel's edge; MountDir (world) runs along the edge, along the
    // panel's X or Y axis, else E3DError "Invalid direction".
    TObject3DPtr MountButt(TFurnPanel *Panel, const TVector3d &Pos, const TVector3d &MountDir);
    // Against two planes (world); no drilling.
    TObject3DPtr SimplePlaneMount(const TPlane &Plane1, const TPlane &Plane2, const TVector3d &Pos, double P1ZThick,
                                  double P2ZThick, double HingeOffset);

    // How far Panel2 reaches beyond the joint line nearest to Pos, at most
    // Panel1's thickness.
    static double HingeOffsetOf(const TFurnPanel *Panel1, const TFurnPanel *Panel2, const TVector3d &Pos);

    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);
    void SaveTo(TXmlNode Node) const;
    void LoadFrom(TXmlNode Node);

private:
    TDesigner3D *FDesigner;
    std::unique_ptr<TParamFastener> FParams;
    QString FFileName;
    bool FFileExists = true;
    QString FName;
    TObject3DPtr FCacheModel;
    TFastenerCache *FCacheFurnList = nullptr;
    TVector3d FSize{0, 0, 0};
};

// The planar placements of a fitting (Obj free, world coordinates); false
// when the planes are parallel. A fitting's ParamOffset becomes T.
bool PlaceButtOnPlanes(TObject3D *Obj, const TPlane &A, const TPlane &B, double T, const TVector3d &Pos);
bool PlaceFaceOnPlanes(TObject3D *Obj, const TPlane &A, const TPlane &B, double T, const TVector3d &Pos);
bool PlaceEdgeOnPlanes(TObject3D *Obj, const TPlane &A, const TPlane &B, double T, const TVector3d &Pos);
