// The model inspector checks a furniture model for construction errors:
// bodies that intersect, fittings whose holes collide, fittings that do not
// drill all their holes, panels held by fewer than two holes, panels,
// facings and profiles larger than the stock sheets or bars of their
// material, materials out of stock, and missing or narrow edge bands. The
// findings name their objects by identifier, so they outlive the objects.
#pragma once

#include "kernel3d/UIDGenerator.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class T3DObjectList;
class TModel3D;
class TObject3D;
class TXBSNode;

enum TInspectorErrorType : uint8_t {
    ieObjIntersection,
    ieFastIntersect,
    ieFastIncorrect,
    ieMatNotExist,
    iePanelTooLarge,
    iePlasticTooLarge,
    ieExtrusionTooLarge,
    iePanelNotFixed,
    ieNoButts,
    ieButtWidth,
    ieArtPos
};
inline constexpr int InspectorErrorTypeCount = ieArtPos + 1;

// Bit n for member n, as stored.
using TInspectorErrorTypeSet = uint16_t;
constexpr TInspectorErrorTypeSet InspectorTypeBit(TInspectorErrorType T) noexcept
{
    return TInspectorErrorTypeSet(1u << T);
}

// The untranslated message of a type (without the colon).
const char *InspectorErrorText(TInspectorErrorType Type) noexcept;

// A material as the stock library knows it.
class IStockMaterial
{
public:
    virtual ~IStockMaterial() = default;
    virtual bool InStock() const = 0;
    // The sheet's two sides, or for a profile material its bar lengths (mm).
    virtual double SheetSize1() const = 0;
    virtual double SheetSize2() const = 0;
};

// The stock of the fittings and materials library.
class IStockLibrary
{
public:
    virtual ~IStockLibrary() = default;
    // Null for a material the library does not know.
    virtual std::shared_ptr<IStockMaterial> FindMaterial(const QString &Material) = 0;
};

class TInspectorSettings
{
public:
    TInspectorErrorTypeSet CheckTypes = 0;
    // How much wider than the panel is thick an edge band must be (mm).
    double MinDiffButtPanelWidth = 1.0;

    bool GetCheckType(TInspectorErrorType T) const noexcept { return (CheckTypes & InspectorTypeBit(T)) != 0; }
    void SetCheckType(TInspectorErrorType T, bool Value) noexcept;
    void SetCheckTypes(TInspectorErrorTypeSet Types) noexcept { CheckTypes = Types; }
    bool IsEmpty() const noexcept { return CheckTypes == 0; }

    void SaveTo(TXBSNode *Node) const;
    void LoadFrom(const TXBSNode *Node);
    // A whole document as text; its true Boolean keys add their checks. A
    // damaged document adds nothing.
    void LoadFromDataString(const QString &Data);
};

class TInspectorError
{
public:
    // Model: whose identifiers the error keeps.
    TInspectorError(TModel3D *Model, TInspectorErrorType Type);
    TInspectorError(TModel3D *Model, TInspectorErrorType Type, TObject3D *Obj);

    TInspectorErrorType ErrorType() const noexcept { return FErrorType; }
    void SetErrorType(TInspectorErrorType Value);
    const QString &ErrorMessage() const noexcept { return FErrorMessage; }
    const TUIDList &Objects() const noexcept { return FObjects; }
    int ErrorObjectsCount() const noexcept { return FObjects.Count(); }
    // Null when the object no longer exists.
    TObject3D *ErrObjects(int Index) const { return FObjects.GetObject(Index); }
    void SetErrObjects(int Index, TObject3D *Value) { FObjects.SetObject(Index, Value); }
    // Drops the identifiers of objects that are gone; then each name up to
    // its first line break, trimmed, and a blank.
    QString ObjectsNames();

    // Once per identifier; null is ignored.
    void AddObject(TObject3D *Obj);
    bool Equals(const TInspectorError &Err) const;

    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);

private:
    TInspectorErrorType FErrorType = ieObjIntersection;
    QString FErrorMessage;
    TUIDList FObjects;
};

class TInspectorErrorList
{
public:
    explicit TInspectorErrorList(TModel3D *Model) : FModel(Model) {}
    TModel3D *Model() const noexcept { return FModel; }
    void SetModel(TModel3D *Value) noexcept { FModel = Value; }
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TInspectorError *Items(int Index) const;
    TInspectorError *operator[](int Index) const { return Items(Index); }
    TInspectorError *Add(std::unique_ptr<TInspectorError> Err);
    TInspectorError *AddNew(TInspectorErrorType Type);
    void Clear() noexcept { FItems.clear(); }
    void Delete(int Index);

    int FindMatch(const TInspectorError &Err) const;
    void DeleteMatches(const TInspectorErrorList &List);
    void DeleteAllErrorsByType(TInspectorErrorType Type);

    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);

private:
    TModel3D *FModel;
    std::vector<std::unique_ptr<TInspectorError>> FItems;
};

class TModelInspector
{
public:
    // Without library the material checks are skipped (the band checks run).
    explicit TModelInspector(IStockLibrary *FurnMaterials = nullptr);
    ~TModelInspector();

    T3DObjectList *Root() const noexcept { return FRoot; }
    TInspectorErrorList &ErrorList() noexcept { return *FErrorList; }
    TInspectorSettings &Options() noexcept { return FOptions; }
    IStockLibrary *FurnMat() const noexcept { return FFurnMat; }

    // Clears the errors and runs the checks on Root's subtree. Hidden objects
    // are shown while the checks look at them and hidden again after.
    void Run(T3DObjectList *Root);

    // Whether a contour of X by Y fits a sheet of D1 by D2 (0: unlimited)
    // with the grain Orientation.
    static bool SheetFits(double D1, double D2, double X, double Y, int Orientation);

private:
    void CheckIntersections();
    void CheckDrilling();
    void CheckMaterials();
    void CheckFastenerCollisions();

    T3DObjectList *FRoot = nullptr;
    std::unique_ptr<TInspectorErrorList> FErrorList;
    IStockLibrary *FFurnMat;
    TInspectorSettings FOptions;
};
