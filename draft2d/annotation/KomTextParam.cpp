/*
 * Copies text parameters between the settings and the dialog's values, converting the slope
 * between radians and degrees.
 */
#include "draft2d/annotation/KomTextParam.h"

#include "core/VorParamsSections.h"

#include <cmath>

TTextParamValues TextParamsFromSettings(const TVtParamsText &Text)
{
    TTextParamValues v;
    v.FontName = Text.FontName;
    v.Height = Text.HSimStr;
    v.Suzhenie = Text.Suzhenie;
    // Fractions of a degree are lost: 0.26 rad becomes 15 and goes back as about 0.2618 rad.
    v.SlopeDegrees = double(std::lround(Text.UgolNaklon * 180.0 / M_PI));
    v.Italic = Text.Italic;
    return v;
}

void TextParamsToSettings(const TTextParamValues &Values, TVtParamsText &Text)
{
    Text.FontName = Values.FontName;
    Text.HSimStr = Values.Height;
    Text.Italic = Values.Italic;
    Text.Suzhenie = Values.Suzhenie;
    Text.UgolNaklon = Values.SlopeDegrees * M_PI / 180.0;
}
