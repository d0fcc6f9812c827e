// Specification tables filled from specification rows by a column set, and
// written as table files for the GOST specification command (.spc), plain
// text (.txt), dBase III (.dbf) and spreadsheet workbooks (.xlsx), to disk,
// appended to a file, or into a drawings library.
//
// Text files are Windows-1251 with CR LF line ends; a file appended to is
// read first and written back whole in the encoding it was read in.
#pragma once

#include "core/LibManager.h"
#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsParams.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TFurnArticle;

namespace drawings {

class TOutInfoFormat;
class TSpecifObjList;

class TTableSpecifExport
{
public:
    TTableSpecifExport() = delete;

    // --- filling ---
    // The panel table (also the band strips with OnlyButts, and the GOST
    // table): header, band legend (the footer), one row per listed row, then
    // the empty columns removed. Article: the product of the detail codes
    // (null: empty order, product and code).
    static void FillTable(TSpecificTable &Table, TSpecifObjList &Rows, TSpecifFileFormat FileFormat,
                          TOutInfoFormat &Format, bool OnlyButts, const TFurnArticle *Article = nullptr);
    static void FillTableAssembly(TSpecificTable &Table, TSpecifObjList &Rows, TOutInfoFormat &Format,
                                  const TFurnArticle *Article = nullptr);
    // By the active set's OutInfoFormatSpecifButts.
    static void FillTableButts(TSpecificTable &Table, TSpecifObjList &Rows);
    // Columns from the last to the second whose cells below the header are
    // all empty and whose item hides empty columns go; the items' isEmpty
    // tells which.
    static void RemoveEmptyColumns(TSpecificTable &Table, TOutInfoFormat &Format);

    // --- files ---
    static void SaveToSPC(TSpecificTable &Table, const QString &FileName, bool AddDataToFile);
    static void SaveToTXT(TSpecificTable &Table, ILibrary *Lib, const QString &Separator, bool AddDataToFile,
                          const QString &FileName);
    // The panel table by the active set's OutInfoFormatPanel.
    static void SaveToDBF(TSpecificTable &Table, ILibrary *Lib, bool AddDataToFile, const QString &FileName);
    // The assembly table by the active set's OutInfoFormatAssembly.
    static void SaveToDBFAssembly(TSpecificTable &Table, ILibrary *Lib, bool AddDataToFile, const QString &FileName);
    // Header pairs (name TAB value) and captions (without "Спецификация на "),
    // the rows (cells joined by TAB, "$" removed), then an empty line and the
    // footer.
    static void TableToStrings(const TSpecificTable &Table, QStringList &Strings, bool WithFooter,
                               bool WithHeaderAndCaption);

    // The dBase field stored for a column kind's sub-column (0 or 1): the
    // name as the file holds it (upper case, at most 11 characters), empty
    // for kinds without a field. Assembly: the assembly table's fields.
    static QString DbfFieldName(int ColumnKind, int SubColumn, bool Assembly);
};

// One spreadsheet workbook that the tables of a run are written into. The
// written content is kept, so each table writes the whole workbook again.
class TSaveToXLS
{
public:
    // FileName: Folder (else the text documents' folder) + AName with the
    // characters not allowed in file names replaced by "_" + ".xlsx".
    TSaveToXLS(const QString &AName, const QString &Folder);
    ~TSaveToXLS();
    TSaveToXLS(const TSaveToXLS &) = delete;
    TSaveToXLS &operator=(const TSaveToXLS &) = delete;

    QString FileName;
    QString ProjectName;
    QString NameLastTable;
    bool IsError = false;
    bool isNewXLS = true;
    int CountRow = 0;

    // Appends the table (on a new sheet or below the last) and writes the
    // workbook; a write failure shows "Ошибка записи файла %s: %s" once and
    // nothing is written afterwards.
    void Save(const TSpecificTable &Table);
    // The last column of the merged header, caption and footer lines: the
    // table's last column, at least 3.
    static int WithTableColumn(const TSpecificTable &Table);
    // The name of the sheet being added: AName, at most 31 characters, the
    // characters not allowed in file names or sheet names replaced by "_";
    // a name an earlier sheet has gets " (N)" (never for N = -1).
    QString NameSheet(const QString &AName, int N) const;

    struct TCell;
    struct TSheet;

private:
    void FillHeader(const TSpecificTable &Table, TSheet &Sheet);
    void FillCaption(const TSpecificTable &Table, TSheet &Sheet);
    void FillCells(const TSpecificTable &Table, TSheet &Sheet);
    void FillFooter(const TSpecificTable &Table, TSheet &Sheet);
    // Writes every kept sheet; the reason of a failure, else empty.
    QString WriteWorkbook() const;

    std::vector<std::unique_ptr<TSheet>> FSheets;
};

} // namespace drawings
