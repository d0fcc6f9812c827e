// The product specification table: its rows of seven cells (format, zone,
// position, designation, name, quantity, note), the section titles, sorting
// and position numbering, the .spc text file, and the drawing of the rows onto
// A4 sheets under the text-document title block.
//
// Rows are held from table row 1: Rows[0] is row 1. Model-like: the sheets
// are drawn into documents given by the caller (the editor makes their
// windows).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class TListStamp;
class TOblBufer;
class TOblOkn;

inline constexpr int SpecColumnCount = 7;
inline constexpr int SpecPositionColumn = 2;
inline constexpr int SpecDesignationColumn = 3;
inline constexpr int SpecNameColumn = 4;
inline constexpr int SpecQuantityColumn = 5;
// The rows a new table holds.
inline constexpr int SpecDefaultRows = 500;

using TSpecRow = std::array<QString, SpecColumnCount>;
using TSpecRows = std::vector<TSpecRow>;

// One row as the sorting keeps it: exactly seven strings.
struct TStrokaSpec
{
    QStringList Text;
};

class TSpisokStrok
{
public:
    std::vector<std::unique_ptr<TStrokaSpec>> MasStr;
    // Orders the rows by the texts of one column, by UTF-16 code units.
    void Sort(int Column);
};

bool SpecRowEmpty(const TSpecRow &Row);
// The number of the last non-empty row (1-based), 0 when every row is empty.
int SpecLastRow(const TSpecRows &Rows);

// Section 1..7 whose translated title Name is, else 0.
int SpecSection(const QString &Name);
QString SpecSectionTitle(int Section);
// The column a section sorts by: designation for 1..4, name for 5..7.
int SpecSortColumn(int Section);

// Sorts each section's non-empty rows (from the row after its title to the
// next title or the last row) by its column; they are written back from the
// section's first row and its empty rows follow them.
void SpecSortSections(TSpecRows &Rows);
// Numbers the positions of the non-empty rows from row First (1-based) on:
// Start, Start + Step, ...; a section title stops the numbering.
void SpecSetPositions(TSpecRows &Rows, int First, int Start, int Step);
// The first row (1-based) after From whose non-empty position repeats an
// earlier row's, 0 when there is none.
int SpecRepeatedPosition(const TSpecRows &Rows, int From);

// --- The .spc file ----------------------------------------------------------

// Header line and one line per row up to the last non-empty one, each cell
// followed by a TAB; Windows-1251 with CR LF (UTF-8 with a byte-order mark
// when a character has no Windows-1251 code).
QByteArray EncodeSpcFile(const TSpecRows &Rows);
// Reads a file's bytes into Rows: 60 for "*Таблица Vorta v60*" (TAB
// separated), 35 for "*Таблица Vorta*" ("|" separated); any other first line
// leaves Rows as they are and gives 0. Rows are cleared first and grow to
// hold every line of the file.
int DecodeSpcFile(const QByteArray &Bytes, TSpecRows &Rows);

// --- Drawing ----------------------------------------------------------------

// The lines a cell text is broken into, at most N characters each where the
// blanks allow; a standard's designation ("ГОСТ", "ОСТ", "ТУ") is not
// parted from its number.
QStringList SpecWrapText(const QString &Text, int N);
// The sheet count of a table whose last row is Last, counted as if no row
// wrapped: 27 rows on the first sheet, 30 on the others.
int SpecSheetCountUnwrapped(int Last);
// The sheets the rows 1..Last take when drawn at the text height.
int SpecSheetCount(const TSpecRows &Rows, int Last, double Height);

// The table of one sheet drawn into Out: the header and grid, then the rows
// from J (1-based) while they fit; returns the next row to draw. A null Out
// only lays the rows out.
int DrawSpecificationTable(const TSpecRows &Rows, int J, int Last, bool First, double Height, TOblBufer *Out);

// The title-block list of a specification sheet: form 3 (First) or 4 on A4
// portrait, each value cell taking the lines of the first value cell of
// Source with the same title.
void SpecSheetStamp(const TListStamp &Source, bool First, TListStamp &Dest);
// Draws sheet First / following of the table into Doc: its title block of
// Source in layer 1 of view 0, the rows from J in view 1's current layer;
// returns the next row.
int DrawSpecificationSheet(TOblOkn &Doc, const TListStamp &Source, const TSpecRows &Rows, int J, int Last,
                           bool First, double Height);
// The caption of the sheets: the designation and name cells of the list
// ("Номер детали", "Наименование детали"), else Default.
QString SpecSheetCaption(const TListStamp &List, const QString &Default);
// The cell of List titled Title that holds a value (first in list order).
int SpecStampCell(const TListStamp &List, const QString &Title);
