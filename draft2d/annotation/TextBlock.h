// Text lines and text blocks as the text edits change them: a block's lines
// laid out again in its frame with Russian hyphenation, the start point that
// keeps a text's anchor when its text or style changes, the width factor a
// dragged end grip gives, and the colour that follows a text's height.
// Model-like: the calling thread's drafting state (sheet scale, tolerance)
// and no settings of the application; the callers hand the style in.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>
#include <QStringList>

class TBlokTxt;
class TOblBufer;

// The style of a text block's lines (the text settings of the editor).
struct TTextBlockStyle
{
    QString FontName;
    bool Italic = true;
    double Suzhenie = 1.0;   // width factor
    double Slope = 0;        // radians
    double Height = 3.5;     // paper millimetres
    double Step = 0;         // line step, paper millimetres; negative: upwards
    int Napravlen = 0;       // alignment: 0 left, 1 centre, 2 right
};

// Adds Lines as text elements of Layer: with a frame (Tp and tk apart) they
// are re-flowed to its width with hyphens and anchored at Tp, the frame's
// middle or tk by the alignment; without one they keep their breaks and
// start at Tp. Block (null: none) keeps its colour and takes the step; with
// none a new block is added to Layer first and the lines go into it. False,
// and nothing added, when the frame is not wider than the text height.
bool LayoutTextBlock(TBlokTxt *Block, TOblBufer &Layer, QStringList Lines, const TTextBlockStyle &Style,
                     const Pnt &tk, const Pnt &Tp);

// The start point of New (text and style) that keeps the anchor of Old: its
// start for left alignment, its middle for centre, its right end for right.
// An empty new text keeps the old start.
Pnt TextStartKeepingAnchor(const StrTxtNew &Old, const StrTxtNew &New);

// The width factor that makes T reach Cursor from its start: unchanged when
// the cursor is no further than 0.8 of the height from the start, and when
// the text measures no width.
double TextStretchFactor(const StrTxtNew &T, const Pnt &Cursor);

// The colour of a text whose height changes from OldHeight to NewHeight:
// Current while both are on the same side of 5.0, else entry 1 of the line
// colours (above 5.0) or entry 2.
TPColor TextColorForHeight(const TPColor &Current, double OldHeight, double NewHeight);
