// The tolerance table DOPUSK.WIN of the program folder: the limit deviations
// of the shaft fields (lower-case names) by size range, in micrometres. Hole
// fields (upper-case names) are the mirrors of the shaft fields of the same
// letters. The program only reads the file.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

struct TDopuskTable
{
    // Upper bounds of the size ranges, millimetres, as stored.
    std::vector<double> Bounds;
    // Field names as stored, trailing blanks removed.
    std::vector<QString> Names;
    // Per field, per range: upper then lower deviation, micrometres
    // (field f, range i at f * Bounds.size() + i).
    std::vector<std::array<double, 2>> Pairs;

    // The 0-based range of Size: the first bound not below it; -1 beyond
    // the last bound.
    int RangeOf(double Size) const;
    const std::array<double, 2> &Pair(int Field, int Range) const { return Pairs[size_t(Field) * Bounds.size() + Range]; }
};

// The table from the file's bytes; False when the counts are negative or
// the bounds, names and pairs do not fit in the bytes.
bool ReadDopuskTable(const QByteArray &Bytes, TDopuskTable &Table);

// The table file in the program folder, its name in any case; empty when
// there is none.
QString DopuskFilePath();
// The table of the program folder, read again only when the file's size
// or time changed (per thread); null when there is no file or it is damaged.
const TDopuskTable *CurrentDopuskTable();

// The upper and lower deviation (millimetres) of field Name for Size; 0 and
// 0 on failure, its message left in RazmErrorText.
void LookupTolerance(const QString &Name, double Size, double &Upper, double &Lower);

// What the fits dialog shows for one size.
struct TFitsColumn
{
    QString Name;    // shaft: as stored; hole: upper case
    QString Pair;    // "upper lower", "0.###" each
};
struct TFitsTables
{
    QString SizeLabel;        // "Значение размера = 25 мм."
    bool NoTable = false;     // no file or a damaged one
    bool OutOfRange = false;  // the size lies beyond the last bound
    QString RangeText;        // "До 30"
    std::vector<TFitsColumn> Shaft, Hole;
};
// The tables of the fits dialog for the size as typed in the input dialog.
TFitsTables BuildFitsTables(const QString &SizeText);
