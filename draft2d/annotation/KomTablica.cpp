#include "draft2d/annotation/KomTablica.h"

#include "core/VorParamsSections.h"

#include <QDir>

TTableGrid::TTableGrid(int Cols, int Rows) : FCols(1), FRows(1), FCells(1)
{
    SetSize(Cols, Rows);
}

const QString &TTableGrid::Cell(int c, int r) const
{
    static const QString Empty;
    if (c < 1 || r < 1 || c > FCols || r > FRows)
        return Empty;
    return FCells[size_t((r - 1) * FCols + (c - 1))];
}

void TTableGrid::SetCell(int c, int r, const QString &Value)
{
    if (c < 1 || r < 1 || c > FCols || r > FRows)
        return;
    FCells[size_t((r - 1) * FCols + (c - 1))] = Value;
}

void TTableGrid::SetSize(int Cols, int Rows)
{
    Cols = qMax(1, Cols);
    Rows = qMax(1, Rows);
    std::vector<QString> cells(size_t(Cols) * size_t(Rows));
    for (int r = 1; r <= qMin(Rows, FRows); ++r)
        for (int c = 1; c <= qMin(Cols, FCols); ++c)
            cells[size_t((r - 1) * Cols + (c - 1))] = std::move(FCells[size_t((r - 1) * FCols + (c - 1))]);
    FCells = std::move(cells);
    FCols = Cols;
    FRows = Rows;
}

void TTableGrid::Transpose() {}
bool TTableGrid::DeleteRow(int) { return false; }
bool TTableGrid::DeleteCol(int) { return false; }
void TTableGrid::InsertRow(int) {}
void TTableGrid::InsertCol(int) {}
void TTableGrid::MoveRow(int, int) {}
void TTableGrid::MoveCol(int, int) {}
void TTableGrid::Clear() {}
std::vector<QStringList> TTableGrid::Rows() const { return {}; }
void TTableGrid::SetRows(const std::vector<QStringList> &) {}
QStringList TTableGrid::RangeLines(int, int, int, int) const { return {}; }
void TTableGrid::BlankRange(int, int, int, int) {}
void TTableGrid::PasteLines(int, int, const QStringList &) {}

QStringList SplitSeparatedLine(const QString &, QChar) { return {}; }
std::vector<QStringList> ReadSeparatedText(const QByteArray &, QChar) { return {}; }
QByteArray WriteSeparatedText(const std::vector<QStringList> &, QChar) { return {}; }
std::vector<QStringList> ReadSeparatedFile(const QString &, QChar) { return {}; }
void WriteSeparatedFile(const QString &, const std::vector<QStringList> &, QChar) {}

QString TableExchangeFileName()
{
    return QDir::temp().filePath(QStringLiteral("Tablica.tmp"));
}

TTableTextStyle TTableTextStyle::FromSettings(const TVtParamsText &Text)
{
    TTableTextStyle s;
    s.FontName = Text.FontName;
    s.Height = Text.HSimStr;
    s.ScaleX = Text.Suzhenie;
    s.Italic = Text.Italic;
    return s;
}

void BuildTable(TOblBufer &, const TTableGrid &, const QString &, const TTableTextStyle &, double) {}
