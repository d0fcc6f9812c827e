// Specification tables: a grid of text cells with merged ranges plus header
// lines (a name and a value each) directly above it, caption lines above
// those and footer lines (the edge-band legend) below it; and the interfaces
// through which other modules make tables and sheets of them.
#pragma once

#include "drawings/DrawingsDrawersTables.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace drawings {

class ISpecificTable
{
public:
    virtual ~ISpecificTable();
    virtual int GetColCount() const = 0;
    virtual void SetColCount(int Value) = 0;
    virtual int GetRowCount() const = 0;
    virtual void SetRowCount(int Value) = 0;
    virtual QString GetCell(int ACol, int ARow) const = 0;
    virtual void SetCell(int ACol, int ARow, const QString &Value) = 0;
    virtual bool GetTablesInBlocks() const = 0;
    virtual void SetTablesInBlocks(bool Value) = 0;
    virtual void MergeCells(int ACol1, int ARow1, int ACol2, int ARow2, int ATextAlign) = 0;
    virtual void AddCaptionLine(const QString &Line) = 0;
    virtual void AddHeaderLine(const QString &AName, const QString &AValue) = 0;
    virtual void AddFooterLine(const QString &Line) = 0;
};
using ISpecificTablePtr = std::shared_ptr<ISpecificTable>;

// A sheet of specification tables.
class ISpecificSheet
{
public:
    virtual ~ISpecificSheet();
    virtual bool GetHorizOrientation() const = 0;
    virtual void SetHorizOrientation(bool Value) = 0;
    virtual double GetTablesOffset() const = 0;
    virtual void SetTablesOffset(double Value) = 0;
    virtual bool GetTablesInBlocks() const = 0;
    virtual void SetTablesInBlocks(bool Value) = 0;
    virtual int CountTables() const = 0;
    virtual void DeleteTable(int Index) = 0;
    virtual ISpecificTablePtr NewTable() = 0;
    virtual void DrawSheet() = 0;
    virtual void Print() = 0;
};
using ISpecificSheetPtr = std::shared_ptr<ISpecificSheet>;

class ISheetMaker
{
public:
    virtual ~ISheetMaker();
    virtual bool GetTablesInBlocks() const = 0;
    virtual void SetTablesInBlocks(bool Value) = 0;
    virtual ISpecificSheetPtr NewSheet() = 0;
    // A sheet with that caption and window name; the generator opens a
    // window for it unless ACreateWnd is off (on with the caption alone).
    virtual ISpecificSheetPtr NewSheet(const QString &ACaption) = 0;
    virtual ISpecificSheetPtr NewSheet(const QString &ACaption, bool ACreateWnd) = 0;
};
using ISheetMakerPtr = std::shared_ptr<ISheetMaker>;

class TSpecificTable : public TStringTableMerged, public ISpecificTable
{
public:
    TSpecificTable(int ACols = 0, int ARows = 0);
    ~TSpecificTable() override;

    // Drawn centred above the table; the first begins with "Спецификация на",
    // a space and the table's subject.
    QStringList Caption;
    // "name=value" lines: the order, the product (the second pair), the code.
    QStringList Header;
    QStringList Footer;
    QString TableName;
    // The model block the table belongs to (an article may follow a CR).
    QString BlockName;
    bool TablesInBlocks = false;
    // The column kind shown in each column as kind * 2 + sub-column (0 or 1
    // of a two-column kind), kept by the table filling and DeleteColumn;
    // empty for a table filled otherwise.
    std::vector<int> ColKinds;
    // Paper widths the columns take at least (the whole table's, kept by
    // each page of a table split over pages); empty: as the texts need.
    std::vector<double> PaperColWidths;

    int GetColCount() const override { return ColCount(); }
    void SetColCount(int Value) override { TStringTableMerged::SetColCount(Value); }
    int GetRowCount() const override { return RowCount(); }
    void SetRowCount(int Value) override { TStringTableMerged::SetRowCount(Value); }
    QString GetCell(int ACol, int ARow) const override { return Cells(ACol, ARow); }
    void SetCell(int ACol, int ARow, const QString &Value) override { SetCells(ACol, ARow, Value); }
    bool GetTablesInBlocks() const override { return TablesInBlocks; }
    void SetTablesInBlocks(bool Value) override { TablesInBlocks = Value; }
    void MergeCells(int ACol1, int ARow1, int ACol2, int ARow2, int ATextAlign) override
    {
        TStringTableMerged::MergeCells(ACol1, ARow1, ACol2, ARow2, ATextAlign);
    }
    void AddCaptionLine(const QString &Line) override { Caption.append(Line); }
    void AddHeaderLine(const QString &AName, const QString &AValue) override
    {
        Header.append(AName + QChar('=') + AValue);
    }
    void AddFooterLine(const QString &Line) override { Footer.append(Line); }

    // Name and value of header line I ("" for a line without "=").
    QString HeaderName(int I) const;
    QString HeaderValue(int I) const;

    // Names, the three lists, the cells and the merged ranges.
    void Assign(const TCustomItemDrawer &Src) override;
    // A new table with this one's content and column set.
    std::unique_ptr<TSpecificTable> MakeCopy() const;
    // The rows of the column heads: the first row and every row a merged
    // range that starts in it reaches (0 for a table without rows).
    int HeadRows() const;
    // Whether the rows ARow - 1 and ARow belong to no merged range together
    // (a page may end between them).
    bool CanBreakBefore(int ARow) const;
    // A page of the table: its captions, header lines and column heads, the
    // rows [AFirst, ALast) with the merged ranges wholly among them, the
    // footer when AFooter; the column set and the paper widths kept.
    std::unique_ptr<TSpecificTable> PageCopy(int AFirst, int ALast, bool AFooter) const;

    // The grid with its texts, then the header lines, the captions and the
    // footer; inside a block "Таблица" when TablesInBlocks.
    void Draw() override;
    // Deletes column ACol: cells right of it move left, a merged range that
    // starts right of it moves left, one that ends at it is dropped.
    void DeleteColumn(int ACol);
};

// Marks the place of the table of operations on a drawing sheet.
class TSpecificSheetDrawer : public TCustomItemDrawer
{
};

} // namespace drawings
