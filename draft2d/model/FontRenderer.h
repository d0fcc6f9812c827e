// Lettering of drafting documents: every text of a sheet (text lines, text
// blocks, dimension and sign texts, title blocks) is measured and drawn here.
// A text is laid out in runs; a small in-line markup gives upper and lower
// indices ("#", "$"), fractions ("!num;den!") and surface-roughness signs
// ("&N value;above;below&"); the drafting symbols are always set in the
// drafting font. Glyphs are drawn as outlines, so a text looks the same at
// any zoom, slope and width factor.
//
// Heights and positions are model units of the current view; the pixel
// conversion uses the calling thread's drafting state. The renderer, its
// metrics cache and the run hook belong to the calling thread: fonts are
// never shared between threads.
#pragma once

#include "draft2d/model/gprdat.h"
#include "geometry/Geometry2D.h"

#include <functional>
#include <memory>

class QPainter;
class QRawFont;
class QTransform;
class TOblBufer;

// Receives every drawn run: the map Scale(width factor, 1), then the turn of
// the baseline, then the move to the run's point; the run's text and height.
using TTextRunHook = std::function<void(const T2DMatrix &Matrix, const QString &Text, double Height)>;
// The calling thread's run hook (empty by default).
TTextRunHook &TextRunHook();

// The metrics of one font family in font design units.
class TFontMetricsCacheItem
{
public:
    TFontMetricsCacheItem();
    ~TFontMetricsCacheItem();
    TFontMetricsCacheItem(const TFontMetricsCacheItem &) = delete;
    TFontMetricsCacheItem &operator=(const TFontMetricsCacheItem &) = delete;

    QString FontName;   // the family actually used
    double EmHeight = 0;
    double Ascent = 0;
    double Descent = 0;
    double LineSpacing = 0;
    // Height of the digit "0" above the baseline; the ascent when the face
    // has no outline for it.
    double CapHeight = 0;
    std::unique_ptr<QRawFont> Face;   // at one pixel per design unit

    // The characters met so far: their face, glyph, advance and outline.
    struct TGlyphCache;
    std::unique_ptr<TGlyphCache> Glyphs;
};

// Where a character's outline comes from.
enum class TGlyphSource : uint8_t { Face, DraftingFont, Fallback, OwnOutline, Missing };

class TFontRenderer
{
public:
    TFontRenderer();
    ~TFontRenderer();
    TFontRenderer(const TFontRenderer &) = delete;
    TFontRenderer &operator=(const TFontRenderer &) = delete;

    // The rectangle the text occupies laid out from (APosX, APosY), level.
    // ACanvas is not drawn on (it may be null).
    static T2DRect TextGabarits(QPainter *ACanvas, bool AItalic, double AHeight, double AScaleX, double APosX,
                                double APosY, const QString &AText, const QString &AFontName);
    // Right - Left of the text's rectangle; the same at any angle.
    static double TextWidth(QPainter *ACanvas, bool AItalic, double AAngle, double AHeight, double AScaleX,
                            const QString &AText, const QString &AFontName);
    // Lays the text out and draws it on ACanvas (nothing when it is null or
    // DrawOff is set); the lines of the markup go to AOblBufer when given
    // (with colour AColor), else to the canvas. Returns the level rectangle.
    static T2DRect DrawText(QPainter *ACanvas, bool AItalic, double AAngle, double AHeight, double AScaleX,
                            double APosX, double APosY, const QString &AText, const QString &AFontName,
                            TOblBufer *AOblBufer, const TPColor &AColor = {});
    // A level text drawn as DrawText draws it, on a canvas of its own whose
    // frame (y up) AToPixel maps to pixels at one scale in x and y; the
    // drafting state is neither read nor changed. Returns the rectangle.
    static T2DRect DrawTextOn(QPainter &ACanvas, const QTransform &AToPixel, bool AItalic, double AHeight,
                              double AScaleX, double APosX, double APosY, const QString &AText,
                              const QString &AFontName);
    // A text of the old storage form in Unicode.
    static QString ConvertText(const QString &AText);
    // Roman numerals, Greek letters and the drafting symbols.
    static bool IsSpecialSymbol(QChar ASym);
    // The number of a drafting symbol, -1 for any other character.
    static int GetSpecialSymbolCode(QChar ASym);

    // The metrics of a font name: an installed family, else the drafting font.
    const TFontMetricsCacheItem &GetMetrics(const QString &AFontName);
    // Which face draws C in a text set in AFontName.
    TGlyphSource GlyphSourceOf(const QString &AFontName, char32_t C);

    struct TImpl;
    TImpl &Impl() { return *FImpl; }

private:
    std::unique_ptr<TImpl> FImpl;
};

// The calling thread's renderer, made on first use.
TFontRenderer &GetFontRenderer();
// Adds the drafting font to the application's font table so that window
// controls can use it; once, on the main thread. True when it is there.
bool RegisterDraftingFontWithGdi();
// The family name of the drafting font.
QString DraftingFontFamily();

// The corners of a text line's box turned with the line about its start.
struct TTextCorners
{
    Pnt LL, LR, UL, UR;
};

// Width in model units of a text of a height in sheet millimetres.
double TextWidthMstb(const QString &AFontName, bool AItalic, const QString &AText, double AHeight,
                     double AScaleX);
// Draws (mode 1), erases (2) or highlights (3) a text line whose height is in
// sheet millimetres; with a buffer its markup lines go there.
void DrawTextLine(int Mode, const TPColor &AColor, const QString &AFontName, bool AItalic, double AAngle,
                  double AHeight, double AScaleX, const Pnt &AStart, const QString &AText, TOblBufer *AOblBufer);
// The letters of a text line (height in sheet millimetres) as DrawTextLine
// draws them, in the rubber colour with the inverting pen: drawn again, they
// are gone.
void DrawRubberText(const QString &AFontName, bool AItalic, double AAngle, double AHeight, double AScaleX,
                    const Pnt &AStart, const QString &AText);
// The box of a text line (height in sheet millimetres), grown by a margin in
// sheet millimetres, turned about the start; all corners at the start for an
// empty text.
TTextCorners TextExtent(const QString &AFontName, bool AItalic, const QString &AText, double AAngle, double AHeight,
                        double AScaleX, double AX, double AY, double AMargin);
