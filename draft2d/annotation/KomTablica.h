// Drawing tables: the grid of cell texts the table dialog edits, the
// separated text files it reads and writes, the range exchange file, and the
// build of a table into a buffer as a block of ruled lines and one text per
// filled cell.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

class TOblBufer;
class TVtParamsText;

// The data cells of a table, columns c = 1..ColCount and rows r = 1..RowCount
// (the header row and column of the dialog are not held). At least one
// column and one row.
class TTableGrid
{
public:
    // The most columns and rows a grid holds (the dialog's size fields).
    static constexpr int MaxCount = 1000;

    TTableGrid(int Cols = 4, int Rows = 4);

    int ColCount() const noexcept { return FCols; }
    int RowCount() const noexcept { return FRows; }
    // Empty outside the grid.
    const QString &Cell(int c, int r) const;
    // Nothing outside the grid.
    void SetCell(int c, int r, const QString &Value);

    // Columns and rows that come in by growing are empty; counts are held to
    // 1..MaxCount.
    void SetSize(int Cols, int Rows);
    void SetColCount(int Cols) { SetSize(Cols, FRows); }
    void SetRowCount(int Rows) { SetSize(FCols, Rows); }
    // Cell (c, r) becomes (r, c).
    void Transpose();
    // Row r goes, the rows below move up; false (nothing done) when it is the
    // only row or r is outside.
    bool DeleteRow(int r);
    bool DeleteCol(int c);
    // An empty row is inserted before row r (r beyond the last: at the end).
    void InsertRow(int r);
    void InsertCol(int c);
    // Row From moves to the place To, the rows between shift (as a header
    // drag does).
    void MoveRow(int From, int To);
    void MoveCol(int From, int To);
    // All cells emptied.
    void Clear();

    // One list of cell texts per row.
    std::vector<QStringList> Rows() const;
    // A grid of the rows: as many columns as the longest row, at least one
    // column and one row, at most MaxCount of each (the rest is left out).
    void SetRows(const std::vector<QStringList> &Rows);

    // The range exchange: the lines of the range (c1..c2, r1..r2), each cell
    // followed by a TAB.
    QStringList RangeLines(int c1, int r1, int c2, int r2) const;
    // Every cell of the range becomes one blank.
    void BlankRange(int c1, int r1, int c2, int r2);
    // Lines split at TAB from cell (c, r) on, the grid growing as needed.
    void PasteLines(int c, int r, const QStringList &Lines);

private:
    int FCols;
    int FRows;
    std::vector<QString> FCells;   // row by row
};

// --- Separated text ---------------------------------------------------------

// The fields of one line: split at the separator; an empty field before a
// separator reads as one blank; reading stops at the first empty field, so a
// trailing separator adds nothing.
QStringList SplitSeparatedLine(const QString &Line, QChar Separator);
// The rows of a file's bytes: Windows-1251 unless a byte-order mark names
// the encoding; lines end at CR LF, LF or CR.
std::vector<QStringList> ReadSeparatedText(const QByteArray &Bytes, QChar Separator);
// Every cell followed by the separator, lines ended by CR LF; Windows-1251,
// or UTF-8 with a byte-order mark when a character has no Windows-1251 code.
QByteArray WriteSeparatedText(const std::vector<QStringList> &Rows, QChar Separator);
// EReadError when the file cannot be read.
std::vector<QStringList> ReadSeparatedFile(const QString &FileName, QChar Separator);
// Through a temporary file renamed over the old one (EWriteError).
void WriteSeparatedFile(const QString &FileName, const std::vector<QStringList> &Rows, QChar Separator);

// The range exchange file: "Tablica.tmp" in the temporary folder.
QString TableExchangeFileName();

// --- The build ---------------------------------------------------------------

// The text style of table cells (the settings' "Text" section).
struct TTableTextStyle
{
    QString FontName;
    double Height = 3.5;      // paper millimetres
    double ScaleX = 1.0;      // width factor
    bool Italic = true;

    static TTableTextStyle FromSettings(const TVtParamsText &Text);
};

// Builds the table into Buffer with its top-left corner at the origin, y
// upwards, at the calling thread's sheet scale: a block "Таблица" of the
// border and cell lines (line type 1, colour entry 1), the cell texts and the
// title above the table (colour entry 2). Nothing is drawn while it builds.
void BuildTable(TOblBufer &Buffer, const TTableGrid &Grid, const QString &Title, const TTableTextStyle &Style);
