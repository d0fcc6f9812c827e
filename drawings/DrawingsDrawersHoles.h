// Holes on a panel view and their tables: the drawer of one drilled hole (a
// circle with centre lines, its own outline, an edge channel or the symbol's
// fragment, with its number from the coordinate table), the table of hole
// symbols with a picture per row, and the coordinate table of the holes of
// a view measured from the view's base corner (one or two stacked).
#pragma once

#include "drawings/DrawingsDrawersTables.h"
#include "drawings/DrawingsOutInfoFormat.h"

#include <QStringList>

#include <memory>
#include <vector>

class TDrilledHole;
class TDrillHoleList;

namespace drawings {

class TDrawingObj;
class TVtHoleSymbol;

// The columns of the hole coordinate table: the number, "D", "H", "X", "Y",
// "Z" and "Тип". A column's kind is its Index (THolesCoordColumn).
class TOutInfoFormatHolesCoord : public TOutInfoFormat
{
public:
    TOutInfoFormatHolesCoord() { Init(); }
    void Init() override;
};

// The kinds of the coordinate table's columns, as their Index.
enum THolesCoordColumn : uint8_t { hccNumber, hccD, hccH, hccX, hccY, hccZ, hccType };

// One kind of hole of the symbol table; its layer holds the symbol picture.
class TTableFGRItem : public TCustomItemDrawer
{
public:
    QString FileName;
    QString Sign;
    int Count = 1;
    double Diameter = 0;
    double Depth = 0;
    TTableFGRHoleType HoleType = tfhtFront;
};

// "Таблица условных обозначений отверстий": the picture column, then
// "Наим.", "Тип", "D", "H", "n"; row i + 1 belongs to item i.
class TTableFGRDrawer : public TStringTableMerged, public IHolesFRGLegend
{
public:
    TTableFGRDrawer();
    ~TTableFGRDrawer() override;

    // Six columns and the header row; no items.
    void Clear() override;
    // A new item and row, or null when a row of the same file, name and
    // kind with diameter and depth within 0.001 counted the hole.
    TCustomItemDrawer *Add(const QString &AFileName, TVtHoleSymbol *AHoleSymbol, TTableFGRHoleType AType) override;
    int ItemsCount() const noexcept { return int(FDrawerList.size()); }
    TTableFGRItem *Items(int Index) const { return FDrawerList.at(size_t(Index)).get(); }

    // Rows tall enough and the first column wide enough for the pictures.
    void FitColWidths() override;
    // The table in a block with each picture centred in its row's first cell.
    void Draw() override;

private:
    std::vector<std::unique_ptr<TTableFGRItem>> FDrawerList;
};

// The view a coordinate table is made for.
struct TTableHolesCoordDrawerData
{
    TBoundRect2P ContourGabs;   // the panel contour's box in the view
    TSizedBase Base;            // the base corner
    double PanelHighZ = 0;
    double PanelLowZ = 0;
};

// "Таблица координат отверстий": a numbered row per shown hole with its
// diameter, depth and coordinates from the base corner; a hole's number is
// its index in SortedList() + 1.
class TTableHolesCoordDrawer : public TStringTableMerged
{
public:
    TTableHolesCoordDrawer();
    ~TTableHolesCoordDrawer() override;

    // As many columns as the column set shows, no rows.
    void Clear() override;
    // Copies of the shown holes (source tag 0) and their table order.
    void SetAllHoles(const std::vector<TDrilledHole *> &Holes);
    // The cells (nothing without holes).
    void PreDraw();
    // The table in a block, with the base mark at its base corner; nothing
    // without holes.
    void Draw() override;
    // The copy equal to Hole (position and kind), else null.
    const TDrilledHole *GetHoleAddr(const TDrilledHole &Hole) const;
    // The table index of that copy; -1 when absent.
    int GetIndexByAddr(const TDrilledHole &Hole) const;
    int IndexOfAddr(const TDrilledHole *Addr) const;

    const std::vector<TDrilledHole *> &SortedList() const noexcept { return FSortedList; }
    const QStringList &FastenerNames() const noexcept { return FFastenerNames; }
    TOutInfoFormatHolesCoord &Format() noexcept { return *FFormat; }
    TTableHolesCoordDrawerData Data;
    // The corner the coordinates are measured from (the origin for a base
    // that names no corner).
    Pnt BasePoint() const;

private:
    // The holes of one group in table order; with a header row when the
    // table groups its holes.
    struct TCoordGroup
    {
        std::vector<TDrilledHole *> Holes;
        bool Header = true;
    };
    std::unique_ptr<TOutInfoFormatHolesCoord> FFormat;
    std::unique_ptr<TDrillHoleList> FAllHoles;
    std::vector<TDrilledHole *> FSortedList;
    std::vector<TCoordGroup> FGroups;
    QStringList FFastenerNames;
};

// "Таблицы координат отверстий": the tables of two views, one column
// width for both, the second 10 mm of paper below the first.
class TTableHolesCoordTwoDrawer : public TCustomItemDrawer
{
public:
    TTableHolesCoordTwoDrawer();
    ~TTableHolesCoordTwoDrawer() override;
    void Clear() override;
    void Draw(const TTableHolesCoordDrawerData &Data1, const TTableHolesCoordDrawerData &Data2);
    TTableHolesCoordDrawer &Item1() noexcept { return *FItem1; }
    TTableHolesCoordDrawer &Item2() noexcept { return *FItem2; }

private:
    std::unique_ptr<TTableHolesCoordDrawer> FItem1, FItem2;
};

// What the holes of one view share: the tables and the drawn object, the
// current hole's entry in the coordinate table and the contour's centre.
// What the hole numbers of one view keep clear of: the marks of the view's
// holes and the numbers placed so far.
class THoleNumberRoom
{
public:
    // The marks of Holes as drawn without symbol fragments; the numbers
    // placed before are forgotten.
    void SetMarks(const std::vector<const TDrilledHole *> &Holes);
    // Box, grown by Gap all round, meets a number placed; the mark of a
    // hole other than Own or an obstacle.
    bool NumberMet(const TBoundRect2P &Box, double Gap) const;
    bool MarkMet(const TBoundRect2P &Box, double Gap, const TDrilledHole *Own) const;
    // Hole's mark drawn as Box (its symbol fragment) in place of its circle.
    void SetMark(const TDrilledHole *Hole, const TBoundRect2P &Box);
    // Something else of the view a number keeps clear of as of a mark (a
    // piece of the part's outline).
    void AddObstacle(const TBoundRect2P &Box) { FTaken.push_back({nullptr, Box, false}); }
    void AddNumber(const TBoundRect2P &Box) { FTaken.push_back({nullptr, Box, true}); }

private:
    struct TTaken
    {
        const TDrilledHole *Hole;   // the hole of a mark
        TBoundRect2P Box;           // a number, a piece of a mark or an obstacle
        bool Number;
    };
    std::vector<TTaken> FTaken;
};

class TContourDrawerAddData
{
public:
    TTableFGRDrawer *TableFGR = nullptr;
    TTableHolesCoordDrawer *TableCoord = nullptr;
    TDrawingObj *DrawingObj = nullptr;
    const TDrilledHole *HoleAddrInTableCoord = nullptr;
    Pnt ContourCenter;
    // The view's marks and numbers, filled as the view's holes are drawn.
    THoleNumberRoom NumberRoom;
    // Everything but TableCoord and NumberRoom.
    void Assign(const TContourDrawerAddData &Src);
};

// One drilled hole of a view (position and direction in the view's frame).
class THoleDrawer : public TCustomItemDrawer
{
public:
    const TDrilledHole *Hole = nullptr;        // not owned
    TContourDrawerAddData *Data = nullptr;     // not owned; its number room grows
    // The mark, and the hole's number from the coordinate table beside it on
    // the side of the contour's centre, or on another side where that one
    // would meet another hole's mark or number.
    void Draw();

private:
    bool DrawFragment();
    void DrawFaceHole();
    void DrawEdgeHole();
    void DrawNumber(bool Fragment);
};

} // namespace drawings
