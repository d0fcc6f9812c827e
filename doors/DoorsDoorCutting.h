// The cutting door: a free glazing split. Each door leaf is divided into
// fields by straight cut lines and every field has a sheet material of its
// own, painted onto a coarse grid over the door face. One design holds a
// layout per door of a row, a layout shared by the whole row and the list of
// materials the grids index.
#pragma once

#include "doors/DoorsClasses.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class IFurnMaterial;
class T2DElement;
class T2DElemList;
class T2DLine;
class TDoorParamsCuttingDoors;
class TXBSNode;
struct T2DPoint;

namespace DoorCuttingEnums {
Q_NAMESPACE
// A coordinate of a cut is measured from the left (bottom) edge or from the
// right (top) edge of the door.
enum TDoorParamsCuttingDoorCutOrient : int { coStart, coEnd };
Q_ENUM_NS(TDoorParamsCuttingDoorCutOrient)
} // namespace DoorCuttingEnums
using namespace DoorCuttingEnums;

// One cut line from (X1, Y1) to (X2, Y2). Each coordinate is a fraction of
// the door's width (height) unless its _InMM flag says millimetres.
class TDoorParamsCuttingDoorCut : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(int LayerInd MEMBER LayerInd)
    Q_PROPERTY(double X1 MEMBER X1)
    Q_PROPERTY(DoorCuttingEnums::TDoorParamsCuttingDoorCutOrient X1_Orient MEMBER X1_Orient)
    Q_PROPERTY(bool X1_InMM MEMBER X1_InMM)
    Q_PROPERTY(double X2 MEMBER X2)
    Q_PROPERTY(DoorCuttingEnums::TDoorParamsCuttingDoorCutOrient X2_Orient MEMBER X2_Orient)
    Q_PROPERTY(bool X2_InMM MEMBER X2_InMM)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(DoorCuttingEnums::TDoorParamsCuttingDoorCutOrient Y1_Orient MEMBER Y1_Orient)
    Q_PROPERTY(bool Y1_InMM MEMBER Y1_InMM)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(DoorCuttingEnums::TDoorParamsCuttingDoorCutOrient Y2_Orient MEMBER Y2_Orient)
    Q_PROPERTY(bool Y2_InMM MEMBER Y2_InMM)
public:
    Q_INVOKABLE TDoorParamsCuttingDoorCut();
    // The published properties; a coordinate that is no number or beyond any
    // workshop reads as 0.
    void LoadFrom(TXBSNode *Node) override;

    // Cuts of layer 0 run through; higher layers stop at the lines of lower ones.
    int LayerInd = 0;
    double X1 = 0;
    TDoorParamsCuttingDoorCutOrient X1_Orient = coStart;
    bool X1_InMM = false;
    double X2 = 0;
    TDoorParamsCuttingDoorCutOrient X2_Orient = coStart;
    bool X2_InMM = false;
    double Y1 = 0;
    TDoorParamsCuttingDoorCutOrient Y1_Orient = coStart;
    bool Y1_InMM = false;
    double Y2 = 0;
    TDoorParamsCuttingDoorCutOrient Y2_Orient = coStart;
    bool Y2_InMM = false;
};

// The layout of one door (or the one shared by the row): its cuts and the
// material grid, 50 columns (left to right) by 100 rows (bottom to top), the
// byte of column c and row r at c*100 + r: an index into the design's
// materials, NoCuttingMaterial for none.
class TDoorParamsCuttingDoor : public TXBSObject
{
    Q_OBJECT
public:
    static constexpr int GridColumns = 50;
    static constexpr int GridRows = 100;
    static constexpr int GridSize = GridColumns * GridRows;
    static constexpr uint8_t NoCuttingMaterial = 255;
    using TGrid = std::array<uint8_t, GridSize>;
    using TCutList = std::vector<std::unique_ptr<TDoorParamsCuttingDoorCut>>;

    // A layout of no row: the reference door of 500 by 1000.
    Q_INVOKABLE TDoorParamsCuttingDoor();
    explicit TDoorParamsCuttingDoor(TDoorParamsCuttingDoors *AOwner);
    ~TDoorParamsCuttingDoor() override;

    TDoorParamsCuttingDoors *Owner() const noexcept { return FOwner; }
    // The layout drawn over the whole row.
    bool IsShared() const noexcept;
    TCutList &Cuts() noexcept { return FCuts; }
    const TCutList &Cuts() const noexcept { return FCuts; }
    const TGrid &MaterialArray() const noexcept { return FGrid; }
    uint8_t Material(int Column, int Row) const { return FGrid[GridIndex(Column, Row)]; }
    void SetMaterial(int Column, int Row, uint8_t AValue) { FGrid[GridIndex(Column, Row)] = AValue; }

    // "Cuts" with one "Item" per cut, then "MaterialArray", the grid's bytes.
    void SaveTo(TXBSNode *Node) const override;
    // The cuts (from the older "Contour" form when the node has one); the grid
    // only from a "MaterialArray" of exactly its size. A null node reads as
    // an empty one.
    void LoadFrom(TXBSNode *Node) override;
    void SetDefaults() override;

    // A cut of layer 0 from a line drawn on the reference door (on the whole
    // row for the shared layout), stored as fractions from the start edges.
    void AddCutLine(const T2DLine &ALine);
    void AddCutLine(const T2DPoint &APos1, const T2DPoint &APos2);

    // Every cell whose centre lies inside AContour gets AMaterialIndex.
    void ApplyMaterial(const T2DElemList &AContour, uint8_t AMaterialIndex);
    // The same for a convex field given by its corners, counterclockwise.
    void ApplyMaterial(const std::vector<T2DPoint> &AField, uint8_t AMaterialIndex);
    bool ContainMaterial(uint8_t AMaterialIndex) const;
    // Cells of that material become empty and the greater indices move down
    // one, as the material leaves the list.
    void DeleteMaterial(uint8_t AMaterialIndex);
    // The grid value that covers most of the field (of a door of that size),
    // the smaller value of equal counts; NoCuttingMaterial when no cell
    // centre lies inside.
    uint8_t GetContourMaterial(const T2DElemList &AContour, double ADoorWidth, double ADoorHeight) const;
    uint8_t GetContourMaterial(const std::vector<T2DPoint> &AField, double ADoorWidth, double ADoorHeight) const;
    void ReflectMaterialsHoriz();
    void ReflectMaterialsVert();

    // AContour := one line per cut for a door of that size, each line's Data
    // its cut; AMirror turns the lines left to right within the door.
    void BuildToContour(T2DElemList &AContour, double AWidth, double AHeight, bool AMirror) const;

private:
    static int GridIndex(int Column, int Row);
    // How many doors wide the layout is drawn: the row's size (at least one)
    // for the shared layout, else one.
    double RowSpan() const;
    void LoadContour(const TXBSNode *Contour);

    TDoorParamsCuttingDoors *FOwner = nullptr;
    TCutList FCuts;
    TGrid FGrid;
};

// The layouts of a row of doors, one per door in door order, with the shared
// layout and the reference size of one door in which they were drawn.
class TDoorParamsCuttingDoors : public TObject
{
public:
    // More layouts than any row of doors has: a stored count beyond it is
    // damage, not a design.
    static constexpr int MaxSize = 1000;

    TDoorParamsCuttingDoors();
    ~TDoorParamsCuttingDoors() override;
    TDoorParamsCuttingDoors(const TDoorParamsCuttingDoors &) = delete;
    TDoorParamsCuttingDoors &operator=(const TDoorParamsCuttingDoors &) = delete;

    int Size() const noexcept { return static_cast<int>(FItems.size()); }
    // Appends new layouts or deletes them from the end (negative: none;
    // ERangeError beyond MaxSize).
    void SetSize(int AValue);
    TDoorParamsCuttingDoor *DoorAll() const noexcept { return FDoorAll.get(); }
    // A stored width (height) of nothing reads as 500 (1000) from then on.
    double Width() const;
    void SetWidth(double AValue) noexcept { FWidth = AValue; }
    double Height() const;
    void SetHeight(double AValue) noexcept { FHeight = AValue; }

    // The shared layout for a negative index, else the layout at AIndex or
    // the last one past the end; a row without layouts gives an empty layout
    // of its own (never stored), so a door of it is one field.
    TDoorParamsCuttingDoor *GetDoor(int AIndex) const;
    // The layout door ADoorIndex of a niche uses: the layouts repeat along the
    // row, and with AMirrorMissingDoors every other repetition runs backwards
    // mirrored (AMirrored tells). A negative index gives the shared layout.
    TDoorParamsCuttingDoor *DoorLayout(int ADoorIndex, bool AMirrorMissingDoors, bool *AMirrored = nullptr) const;

    // "Count" (not when 0), "Width", "Height", "DoorAll", "Items" (Item0 ...).
    void SaveTo(TXBSNode *Node) const;
    // A null node reads as an empty one: three layouts of 500 by 1000. A
    // count beyond MaxSize raises EReadError.
    void LoadFrom(TXBSNode *Node);

private:
    std::vector<std::unique_ptr<TDoorParamsCuttingDoor>> FItems;
    std::unique_ptr<TDoorParamsCuttingDoor> FDoorAll;
    std::unique_ptr<TDoorParamsCuttingDoor> FBlank;
    mutable double FWidth = 500;
    mutable double FHeight = 1000;
};

// The design's materials, indexed from 0 by the grids.
class TDoorParamsCuttingMaterials : public TObject
{
public:
    TDoorParamsCuttingMaterials();
    ~TDoorParamsCuttingMaterials() override;
    TDoorParamsCuttingMaterials(const TDoorParamsCuttingMaterials &) = delete;
    TDoorParamsCuttingMaterials &operator=(const TDoorParamsCuttingMaterials &) = delete;

    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TDoorMaterialCustom *Items(int Index) const;
    void Delete(int Index);
    void Clear() noexcept { FItems.clear(); }
    // For fields without a material: the material defaults named
    // "DefaultMaterial"; not stored.
    TDoorMaterialCustom *DefaultMaterial() const noexcept { return FDefaultMaterial.get(); }

    // A new material taken from Mt, appended; a linear material without a
    // grain direction runs vertically.
    TDoorMaterialCustom *AddMaterial(const IFurnMaterial *Mt);
    // Some material bears Mt's name.
    bool ContainMaterial(const IFurnMaterial *Mt) const;
    // The first material of exactly that name, -1 when none.
    int GetMaterialIndex(const QString &AMaterialName) const;

    // "Count" (not when 0), then Item0 ...
    void SaveTo(TXBSNode *Node) const;
    // A null node reads as an empty one. A count beyond the node's children
    // raises EReadError.
    void LoadFrom(TXBSNode *Node);

private:
    std::vector<std::unique_ptr<TDoorMaterialCustom>> FItems;
    std::unique_ptr<TDoorMaterialCustom> FDefaultMaterial;
};

// The cutting door design.
class TDoorParamsCutting : public TDoorParamsCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TDoorParamsCutting();
    ~TDoorParamsCutting() override;

    TDoorParamsCuttingDoors *Doors() const noexcept { return FDoors.get(); }
    TDoorParamsCuttingMaterials *Materials() const noexcept { return FMaterials.get(); }
    int DoorCount() const noexcept { return FDoors->Size(); }

    // Name: the translated "Новая произвольная расстекловка"; the layouts and
    // materials stay.
    void SetDefaults() override;
    // The thickest material any door's grid uses (the shared layout aside);
    // 0 when none.
    double GetPreviewDepth() const override;
    // The thickest material the grid of that door's layout uses; 0 when none.
    double GetDepthDoor(int ADoorIndex, bool AMirrorMissingDoors) const;

    // The common keys, then "Doors" and "Materials".
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(TXBSNode *Node) override;

private:
    double MaxThickness(const TDoorParamsCuttingDoor &ALayout, double AFrom) const;

    std::unique_ptr<TDoorParamsCuttingDoors> FDoors;
    std::unique_ptr<TDoorParamsCuttingMaterials> FMaterials;
};

// The cut behind a line that BuildToContour made; null for any other element.
TDoorParamsCuttingDoorCut *GetElemDoorCut(const T2DElement *Elem);

// Registers the cutting design's kind with the door designs' factory and its
// builder with the door maker (once, at start-up).
void RegisterDoorCuttingKind();
