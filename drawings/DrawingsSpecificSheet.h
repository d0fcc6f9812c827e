// Specification sheets: several specification tables laid out one after
// another (or side by side) on one drawing sheet, opened in a 2D window,
// filed into a drawing library or printed by the companion print program;
// and the list that hands out new sheets to the drawing generator.
#pragma once

#include "drawings/DrawingsCustomDrawing.h"

#include <QString>

#include <memory>
#include <vector>

namespace drawings {

class TSpecificSheet : public TCustomDrawing, public ISpecificSheet
{
public:
    explicit TSpecificSheet(TDrawingObj *ADrawingObj);
    ~TSpecificSheet() override;

    // The tables in drawing order.
    std::vector<std::shared_ptr<TSpecificTable>> Items;
    bool HorizOrientation = false;
    double TablesOffset = 20;
    double Scalling = 1.0;
    // Whether the generator opens a window for the sheet.
    bool CreateWnd = true;
    QString Caption;
    // The companion program that prints a sheet file.
    QString PrintProgram = QStringLiteral("Kessen10.exe");

    // The column set every table shows; not owned.
    TOutInfoFormat *ColumnAdapter() const noexcept { return FColumnAdapter; }
    void SetColumnAdapter(TOutInfoFormat *Value);
    // Table I (EListError outside the list).
    ISpecificTablePtr GetItem(int Index) const;
    TSpecificTable &Table(int Index) const;

    bool GetHorizOrientation() const override { return HorizOrientation; }
    void SetHorizOrientation(bool Value) override { HorizOrientation = Value; }
    double GetTablesOffset() const override { return TablesOffset; }
    void SetTablesOffset(double Value) override { TablesOffset = Value; }
    bool GetTablesInBlocks() const override { return FTablesInBlocks; }
    void SetTablesInBlocks(bool Value) override;
    int CountTables() const override { return int(Items.size()); }
    // EListError outside the list.
    void DeleteTable(int Index) override;
    // A new empty table with the sheet's column set and block flag, appended.
    ISpecificTablePtr NewTable() override;
    // Builds the sheet and opens it in a window named Caption.
    void DrawSheet() override;
    // Builds the sheet, writes it to a new file in the temporary folder (or,
    // when that fails, to a file the user chooses) and has the companion
    // program print it.
    void Print() override;

    // The tables one after another, the whole moved to the origin; a
    // framed sheet then gets the run's frame and title block as the run's
    // other sheets do.
    void BuildSheet() override;
    // A sheet of its own in a drawing run (not a table drawn into another
    // sheet): framed and with the product's title block, designated by its
    // caption.
    bool Framed = false;
    bool HasShtamp() override { return Framed; }
    bool IsAssemblySheet() const override { return Framed; }
    QString ShtampDesignation() const override { return Caption; }
    QString ShtampKindText() const override;
    // An empty sheet is neither filed nor opened.
    void SaveToLibrary(ILibrary &Library, const QString &AName) override;
    void CreateWindow(const QString &AName) override;
    bool IsEmpty() const;

    // The print file's name: a file created exclusively under a new name
    // "SpecificSheet….ldw" in AFolder, written with the sheet. Raises
    // EFCreateError when it cannot be created or written.
    QString WriteTempSheet(const QString &AFolder);

    // The gap between the pages of a sheet split over pages, paper
    // millimetres.
    static constexpr double PagesGap = 20;

private:
    // The GOST format: the tables at their paper size in the format's free
    // area, a table taller than the room left split by rows over pages (its
    // captions, header lines and column heads on each), each page a frame
    // of the format with its own title block, the pages side by side. Only
    // a table wider than the area, or a row taller than it, is reduced.
    void BuildPages(TOblBufer &ALayer);

    TOutInfoFormat *FColumnAdapter = nullptr;
    bool FTablesInBlocks = false;
};

class TSheetList : public ISheetMaker
{
public:
    TDrawingObj *DrawingObj = nullptr;   // not owned; given to every new sheet
    std::vector<std::shared_ptr<TSpecificSheet>> Items;

    bool GetTablesInBlocks() const override { return FTablesInBlocks; }
    // Sheets already made keep theirs.
    void SetTablesInBlocks(bool Value) override { FTablesInBlocks = Value; }
    ISpecificSheetPtr NewSheet() override { return NewSheet(QString(), true); }
    ISpecificSheetPtr NewSheet(const QString &ACaption) override { return NewSheet(ACaption, true); }
    ISpecificSheetPtr NewSheet(const QString &ACaption, bool ACreateWnd) override;
    int GetItemsCount() const noexcept { return int(Items.size()); }
    // EListError outside the list.
    ISpecificSheetPtr GetItem(int Index) const;

private:
    bool FTablesInBlocks = false;
};

} // namespace drawings
