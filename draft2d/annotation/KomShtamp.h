// The sheet border drawn from a title-block list: the sheet edge, the inner
// frame, the grid of the four standard title-block forms, the rotated
// designation box, the left margin boxes and every text of the block; and the
// surface-roughness mark of the upper right corner.
//
// Everything is added to the drafting state's result buffer of the calling
// thread (the nested buffer of the title-block element AddStamp has just
// made) in paper millimetres of the sheet view. Nothing here keeps state, so
// the drawing generator may call it on its worker threads; only on the main
// thread does drawing a title block also switch the text settings to italic.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class TListStamp;
struct TMasStamp;

// The whole border of a W x H sheet (both cut to whole millimetres) for the
// list's form, format and columns, texts last.
void DrawStampAndFrame(const TListStamp &List, double W, double H);
// The cell texts and the texts outside the cells.
void DrawStampExtraTexts(const TListStamp &List, double W, double H);
// The lines of one value cell and, on drawing forms, the designation repeated
// in its box.
void DrawStampCellText(const TMasStamp &Cell, const TListStamp &List, double W, double H);
// A special sign of number Kind (1..6) at (X - 32, Y - 30) holding the
// roughness mark and its value Text; coordinates in paper millimetres.
void DrawRoughnessSign(int Kind, const QString &Text, double X, double Y);

// --- The layout of a value cell, shared with the editor's preview ----------

// How many of a cell's lines are shown: none when the first is empty or the
// third is filled while the second is empty.
int StampCellLineCount(const TMasStamp &Cell);

struct TStampTextLine
{
    QString Text;
    double X = 0;        // start, millimetres from the block's lower left corner
    double Y = 0;        // baseline
    double Height = 0;
    double Factor = 1;   // width factor, never above 1
};

struct TStampCellLayout
{
    std::vector<TStampTextLine> Lines;
    bool Bar = false;    // the fraction bar of a three-line ruled cell
    double BarX1 = 0;
    double BarX2 = 0;
    double BarY = 0;
};

// The width of a text at a height, width factor 1.
using TStampTextWidth = std::function<double(const QString &Text, double Height)>;

// The lines of a value cell placed in the cell as the sheet draws them: 2 mm
// from its left edge, the cell width less 4 mm for the text, the rest room
// for the slope of the letters. A line with no room (the cell narrower than
// its margins) is left out.
TStampCellLayout LayoutStampCell(const TMasStamp &Cell, const TStampTextWidth &Width);
// The title of a fixed cell placed in it (1 mm from the edges, at most the
// cell width less 2 mm wide); false when the cell has no room for it.
bool LayoutStampTitle(const TMasStamp &Cell, const TStampTextWidth &Width, TStampTextLine &Line);
// The width of texts as the title block draws them (the text settings' font,
// italic) in paper millimetres.
double StampTextWidth(const QString &Text, double Height);
