// The drafting font on both sides of a text benchmark: Qt's font at an em of
// PixelSize pixels, and the drafting text height that gives our lettering
// the same em.
#pragma once

#include "draft2d/model/FontRenderer.h"

#include <QFont>

inline QFont DraftPeerFont(double PixelSize)
{
    QFont f(DraftingFontFamily());
    f.setPixelSize(int(PixelSize));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);   // the drafting layout sets no kerning pairs
    return f;
}

inline double DraftHeightForEm(double PixelSize)
{
    const TFontMetricsCacheItem &m = GetFontRenderer().GetMetrics({});
    return PixelSize * m.CapHeight / (0.9 * m.EmHeight);
}
