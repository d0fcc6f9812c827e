/*
 * Holds a table of strings that can be resized, reordered and pasted into, exchanges it as
 * separated text, and builds it as a drawing block. Cells lie row by row in one vector, so an
 * operation that changes the column count has to lay all cells out again, while row operations
 * work in place. Callers count columns and rows from 1. The grid has at least one cell and its
 * vector size equals FCols times FRows; the methods keep both true. Text passes through the line
 * functions of KomTT, and BuildTable reads the finished grid without changing it.
 */
#include "draft2d/annotation/KomTablica.h"

#include "core/Localization.h"
#include "core/VorParamsSections.h"
#include "draft2d/annotation/KomTT.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <QDir>

#include <algorithm>

// The members first describe a valid grid of one cell, because SetSize compares with the old size
// and moves cells out of it.
TTableGrid::TTableGrid(int Cols, int Rows) : FCols(1), FRows(1), FCells(1)
{
    SetSize(Cols, Rows);
}

// A position outside the grid gives a shared empty string. Inside, with 3 columns, column 2 of row
// 3 is at index 2 * 3 + 1 = 7. The result is a reference into the grid, so it must not be kept
// across a change of size.
const QString &TTableGrid::Cell(int c, int r) const
{
    static const QString Empty;
    if (c < 1 || r < 1 || c > FCols || r > FRows)
        return Empty;
    return FCells[size_t(r - 1) * size_t(FCols) + size_t(c - 1)];
}

void TTableGrid::SetCell(int c, int r, const QString &Value)
{
    if (c < 1 || r < 1 || c > FCols || r > FRows)
        return;
    FCells[size_t(r - 1) * size_t(FCols) + size_t(c - 1)] = Value;
}

// Sizes outside 1..MaxCount are clamped. Cells within both the old and the new size keep their
// column and row; those beyond the new size are lost.
void TTableGrid::SetSize(int Cols, int Rows)
{
    Cols = std::clamp(Cols, 1, MaxCount);
    Rows = std::clamp(Rows, 1, MaxCount);
    if (Cols == FCols && Rows == FRows)
        return;
    // The index depends on the column count, so the cells are moved to a new vector instead of
    // resizing the old one.
    std::vector<QString> cells(size_t(Cols) * size_t(Rows));
    const int rows = std::min(Rows, FRows);
    const int cols = std::min(Cols, FCols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            cells[size_t(r) * size_t(Cols) + size_t(c)] = std::move(FCells[size_t(r) * size_t(FCols) + size_t(c)]);
    FCells = std::move(cells);
    FCols = Cols;
    FRows = Rows;
}

void TTableGrid::Transpose()
{
    std::vector<QString> cells(FCells.size());
    // The new row length is the old FRows: in a grid of 3 columns and 2 rows, the third cell of
    // the first row goes from index 2 to 2 * 2 + 0 = 4. The counts are swapped last because the
    // loops need the old ones.
    for (int r = 0; r < FRows; ++r)
        for (int c = 0; c < FCols; ++c)
            cells[size_t(c) * size_t(FRows) + size_t(r)] = std::move(FCells[size_t(r) * size_t(FCols) + size_t(c)]);
    FCells = std::move(cells);
    std::swap(FCols, FRows);
}

// The last remaining row is refused, which keeps the grid from becoming empty; DeleteCol does the
// same for columns.
bool TTableGrid::DeleteRow(int r)
{
    if (FRows <= 1 || r < 1 || r > FRows)
        return false;
    const auto first = FCells.begin() + ptrdiff_t(size_t(r - 1) * size_t(FCols));
    FCells.erase(first, first + FCols);
    --FRows;
    return true;
}

bool TTableGrid::DeleteCol(int c)
{
    if (FCols <= 1 || c < 1 || c > FCols)
        return false;
    std::vector<QString> cells;
    cells.reserve(size_t(FCols - 1) * size_t(FRows));
    for (int r = 0; r < FRows; ++r)
        for (int k = 0; k < FCols; ++k)
            if (k != c - 1)
                cells.push_back(std::move(FCells[size_t(r) * size_t(FCols) + size_t(k)]));
    FCells = std::move(cells);
    --FCols;
    return true;
}

void TTableGrid::InsertRow(int r)
{
    if (FRows >= MaxCount)
        return;
    // FRows + 1 is allowed and appends the row at the end; the new row stands before the old row r
    // otherwise.
    r = std::clamp(r, 1, FRows + 1);
    FCells.insert(FCells.begin() + ptrdiff_t(size_t(r - 1) * size_t(FCols)), size_t(FCols), QString());
    ++FRows;
}

void TTableGrid::InsertCol(int c)
{
    if (FCols >= MaxCount)
        return;
    c = std::clamp(c, 1, FCols + 1);
    std::vector<QString> cells;
    cells.reserve(size_t(FCols + 1) * size_t(FRows));
    // k runs one past the last old column, so a column inserted at FCols + 1 is added at the end
    // of each row.
    for (int r = 0; r < FRows; ++r)
        for (int k = 0; k <= FCols; ++k) {
            if (k == c - 1)
                cells.emplace_back();
            if (k < FCols)
                cells.push_back(std::move(FCells[size_t(r) * size_t(FCols) + size_t(k)]));
        }
    FCells = std::move(cells);
    ++FCols;
}

// To is the place the row has afterwards. Moving 1 to 3 turns rows 1, 2, 3, 4 into 2, 3, 1, 4, and
// moving 3 to 1 gives 3, 1, 2, 4. An invalid number changes nothing.
void TTableGrid::MoveRow(int From, int To)
{
    if (From < 1 || From > FRows || To < 1 || To > FRows || From == To)
        return;
    const auto row = [this](int r) { return FCells.begin() + ptrdiff_t(size_t(r - 1) * size_t(FCols)); };
    if (From < To)
        std::rotate(row(From), row(From + 1), row(To + 1));
    else
        std::rotate(row(To), row(From), row(From + 1));
}

void TTableGrid::MoveCol(int From, int To)
{
    if (From < 1 || From > FCols || To < 1 || To > FCols || From == To)
        return;
    // The cells of a column are not adjacent, so the rotation is done within each row in turn.
    for (int r = 0; r < FRows; ++r) {
        const auto at = [&](int c) { return FCells.begin() + ptrdiff_t(size_t(r) * size_t(FCols) + size_t(c - 1)); };
        if (From < To)
            std::rotate(at(From), at(From + 1), at(To + 1));
        else
            std::rotate(at(To), at(From), at(From + 1));
    }
}

void TTableGrid::Clear()
{
    for (QString &s : FCells)
        s.clear();
}

std::vector<QStringList> TTableGrid::Rows() const
{
    std::vector<QStringList> rows(static_cast<size_t>(FRows));
    for (int r = 0; r < FRows; ++r) {
        QStringList &row = rows[size_t(r)];
        row.reserve(FCols);
        for (int c = 0; c < FCols; ++c)
            row << FCells[size_t(r) * size_t(FCols) + size_t(c)];
    }
    return rows;
}

// The longest row sets the column count and shorter rows are filled up with empty cells. Anything
// past MaxCount is dropped, and an empty list gives a single empty cell.
void TTableGrid::SetRows(const std::vector<QStringList> &Rows)
{
    int cols = 1;
    for (const QStringList &row : Rows)
        cols = std::max(cols, int(std::min<qsizetype>(row.size(), MaxCount)));
    FCols = cols;
    FRows = std::clamp(int(std::min<size_t>(Rows.size(), size_t(MaxCount))), 1, MaxCount);
    FCells.assign(size_t(FCols) * size_t(FRows), QString());
    for (size_t r = 0; r < size_t(FRows) && r < Rows.size(); ++r)
        for (int c = 0; c < FCols && c < Rows[r].size(); ++c)
            FCells[r * size_t(FCols) + size_t(c)] = Rows[r][c];
}

// The corners may come in either order, and the range is cut to the grid. Each cell is followed by
// a TAB, the form PasteLines expects.
QStringList TTableGrid::RangeLines(int c1, int r1, int c2, int r2) const
{
    QStringList lines;
    for (int r = std::max(1, std::min(r1, r2)); r <= std::min(FRows, std::max(r1, r2)); ++r) {
        QString line;
        for (int c = std::max(1, std::min(c1, c2)); c <= std::min(FCols, std::max(c1, c2)); ++c)
            line += Cell(c, r) + QLatin1Char('\t');
        lines << line;
    }
    return lines;
}

// Cells get one blank, not an empty string, so BuildTable still adds a text for them; Clear is the
// one that leaves cells empty. Positions outside the grid are ignored by SetCell.
void TTableGrid::BlankRange(int c1, int r1, int c2, int r2)
{
    for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
        for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c)
            SetCell(c, r, QStringLiteral(" "));
}

void TTableGrid::PasteLines(int c, int r, const QStringList &Lines)
{
    c = std::max(1, c);
    r = std::max(1, r);
    // The grid grows to take the lines, and columns are added below as longer lines come up. Cells
    // that still fall outside are dropped by SetCell.
    if (r - 1 + int(Lines.size()) > FRows)
        SetRowCount(r - 1 + int(Lines.size()));
    for (int i = 0; i < Lines.size(); ++i) {
        QStringList fields = Lines[i].split(QLatin1Char('\t'));
        // Every copied cell ends with a TAB: the empty end is no cell.
        if (fields.size() > 1 && fields.last().isEmpty())
            fields.removeLast();
        if (c - 1 + int(fields.size()) > FCols)
            SetColCount(c - 1 + int(fields.size()));
        for (int j = 0; j < fields.size(); ++j)
            SetCell(c + j, r + i, fields[j]);
    }
}

// --- Separated text ---------------------------------------------------------

QStringList SplitSeparatedLine(const QString &Line, QChar Separator)
{
    // With ";" as separator, "a;;b;" gives "a", a blank and "b": a field between separators is
    // read as one blank, and nothing after the last separator makes no field. An empty line gives
    // an empty list.
    QStringList fields;
    const qsizetype n = Line.size();
    qsizetype start = 0;
    while (start <= n) {
        const qsizetype at = Line.indexOf(Separator, start);
        if (at < 0) {
            if (start < n)
                fields << Line.mid(start);
            break;
        }
        fields << (at == start ? QStringLiteral(" ") : Line.mid(start, at - start));
        start = at + 1;
    }
    return fields;
}

std::vector<QStringList> ReadSeparatedText(const QByteArray &Bytes, QChar Separator)
{
    const QStringList lines = DecodeTextLines(Bytes);
    std::vector<QStringList> rows;
    rows.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        rows.push_back(SplitSeparatedLine(line, Separator));
    return rows;
}

namespace {
// The separator also follows the last cell, so a trailing empty cell is not lost;
// SplitSeparatedLine brings it back as a blank.
QStringList TablicaJoinRows(const std::vector<QStringList> &Rows, QChar Separator)
{
    QStringList lines;
    lines.reserve(qsizetype(Rows.size()));
    for (const QStringList &row : Rows) {
        QString line;
        for (const QString &cell : row)
            line += cell + Separator;
        lines << line;
    }
    return lines;
}
} // namespace

QByteArray WriteSeparatedText(const std::vector<QStringList> &Rows, QChar Separator)
{
    return EncodeTextLines(TablicaJoinRows(Rows, Separator));
}

std::vector<QStringList> ReadSeparatedFile(const QString &FileName, QChar Separator)
{
    const QStringList lines = ReadTextLines(FileName);
    std::vector<QStringList> rows;
    rows.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        rows.push_back(SplitSeparatedLine(line, Separator));
    return rows;
}

void WriteSeparatedFile(const QString &FileName, const std::vector<QStringList> &Rows, QChar Separator)
{
    WriteTextLines(FileName, TablicaJoinRows(Rows, Separator));
}

// The name is fixed, so writer and reader find the same file without passing its name, and a new
// write replaces the previous table.
QString TableExchangeFileName()
{
    return QDir::temp().filePath(QStringLiteral("Tablica.tmp"));
}

// --- The build ---------------------------------------------------------------

TTableTextStyle TTableTextStyle::FromSettings(const TVtParamsText &Text)
{
    TTableTextStyle s;
    s.FontName = Text.FontName;
    s.Height = Text.HSimStr;
    s.ScaleX = Text.Suzhenie;
    s.Italic = Text.Italic;
    return s;
}

// The top left corner is at 0, 0 and rows go down into negative y. Paper sizes are divided by the
// scale: height 5 at mstb 2 gives a row step of (5 + 4) / 2 = 4.5.
void BuildTable(TOblBufer &Buffer, const TTableGrid &Grid, const QString &Title, const TTableTextStyle &Style)
{
    TDraftState &s = DraftState();
    TDraftValueScope<bool> off(s.DrawOff, true);
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    // A scale that is not positive counts as 1, so the divisions below stay defined.
    const double ms = s.mstb > 0 ? s.mstb : 1.0;
    const double h = Style.Height;
    const double rowStep = (h + 4) / ms;
    const TPColor lineColor = s.LineTypeColors[1];
    const TPColor textColor = s.LineTypeColors[2];
    AddBlock(Buffer, TranslateText(QStringLiteral("Таблица")), false);
    // Read right after AddBlock, as the lines and texts below have to go into the new block and
    // not into Buffer itself.
    TOblBufer *block = s.OutBufer;
    const double H = Grid.RowCount() * rowStep;
    const auto line = [&](double x1, double y1, double x2, double y2) {
        AddLin(block, lineColor, 1, 0, 0, -1, LIN{Pnt{x1, y1}, Pnt{x2, y2}});
    };
    const auto text = [&](double x, double y, const QString &t) {
        AddText(*block, textColor, Style.FontName, Style.Italic, 0, h, Style.ScaleX, 0, 0, Pnt{x, y}, t);
    };
    line(0, 0, 0, -H);
    double x = 0;
    for (int c = 1; c <= Grid.ColCount(); ++c) {
        double widest = 0;
        // The baseline lies h + 2 below the top of the row, which leaves 2 of the h + 4 under the
        // text.
        double y = -(h + 2) / ms;
        for (int r = 1; r <= Grid.RowCount(); ++r, y -= rowStep) {
            const QString &t = Grid.Cell(c, r);
            if (t.isEmpty())
                continue;
            text(x + 2 / ms, y, t);
            widest = std::max(widest, TextWidthMstb(Style.FontName, Style.Italic, t, h, Style.ScaleX));
        }
        // Texts start 2 inside the column, so 4 more than the widest leaves 2 at the right as
        // well. A column without texts is 4 wide.
        x += widest + 4 / ms;
        line(x, 0, x, -H);
    }
    // Drawn after the columns because their length is the total width, known just now; r = 0 is
    // the top edge.
    for (int r = 0; r <= Grid.RowCount(); ++r)
        line(0, -r * rowStep, x, -r * rowStep);
    if (!Title.isEmpty())
        text(0, 2 / ms, Title);
}
