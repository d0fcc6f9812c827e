// The text parameters of tables and texts as the text parameters dialog
// shows and writes them.
#pragma once

#include <QString>

class TVtParamsText;

// What the dialog shows: the font ("" for the drafting font), the height,
// width factor, slope in whole degrees and the italic flag.
struct TTextParamValues
{
    QString FontName;
    double Height = 3.5;
    double Suzhenie = 1.0;
    double SlopeDegrees = 0;   // shown rounded to whole degrees
    bool Italic = true;
};

TTextParamValues TextParamsFromSettings(const TVtParamsText &Text);
// Writes the font, height, italic flag, width factor and slope (radians);
// alignment and line step stay.
void TextParamsToSettings(const TTextParamValues &Values, TVtParamsText &Text);
