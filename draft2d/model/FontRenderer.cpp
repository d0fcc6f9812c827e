/*
 * Draws and measures the lettering of drawings, including indices, fractions and roughness signs
 * written as markup in the text. The class operations build a TTextLayout around the calling
 * thread's renderer; its Layout splits the text into runs, calls itself for nested parts, and
 * passes plain runs to RenderRun, which turns characters into glyphs, paints them and returns
 * their box. Faces, metrics and glyphs come from caches in TImpl that belong to one thread's
 * renderer. Except in DrawTextOn, scale, window and canvas come from the thread's drafting state,
 * and painted glyphs take the colour of the canvas pen, so the pen has to be set before a text is
 * drawn.
 */
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/DraftScreen.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "platform/Threads.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

const char *const DraftingFontResource = ":/rcdata/FONT2D";
// The face of the drafting symbols the drafting font has no outline for.
const char *const SymbolFontResource = ":/rcdata/FONT2DSYM";
// The name under which older sheets ask for the drafting font.
const char *const DraftingFontAlias = "GostVorta";

// Sloped lettering leans 15 degrees.
constexpr double ItalicShear = 0.26794919243112270;

// These four characters end a plain run in Layout. Written twice they stand for themselves, so a
// character added here also needs its own branch there.
bool IsMarkup(QChar C)
{
    const char16_t c = C.unicode();
    return c == u'!' || c == u'#' || c == u'$' || c == u'&';
}

// The numbers of the old text form that are not drafting symbols.
bool SymbolNumberUnused(int N)
{
    return (N >= 19 && N <= 21) || N == 27 || N == 43 || N == 44 || (N >= 46 && N <= 48) || N == 50;
}

// The face is set to as many pixels per em as it has font units, so advances and outlines read
// from it are in font units and dividing by unitsPerEm gives em units. Empty or unreadable data
// yields an invalid face, which callers test with isValid.
QRawFont LoadFace(const QByteArray &Data)
{
    QRawFont f;
    if (Data.isEmpty())
        return f;
    f.loadFromData(Data, 100, QFont::PreferNoHinting);
    if (f.isValid())
        f.setPixelSize(f.unitsPerEm());
    return f;
}

// A resource that does not open gives an empty array, which LoadFace turns into an invalid face.
QByteArray ResourceData(const char *Name)
{
    QFile f(QString::fromLatin1(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Outlines of the drafting symbols that neither the drafting font nor its
// symbol face has, in em units with y down and the baseline at 0; drawn as
// strokes of the drafting font's weight.
struct TOwnSymbol
{
    char32_t Code;
    double Advance;
};
// Each code here needs a case in OwnSymbolOutline: without one the glyph would take up its advance
// and show nothing.
constexpr TOwnSymbol OwnSymbols[] = {{0x233E, 0.8}, {0x2A30, 0.8}, {0x235C, 0.8}, {0x235B, 0.8}, {0x23D4, 0.8},
                                     {0x23D5, 0.8}, {0x2395, 0.8}, {0xFFF8, 0.8}, {0x29A3, 0.8}};

const TOwnSymbol *FindOwnSymbol(char32_t C)
{
    for (const TOwnSymbol &s : OwnSymbols)
        if (s.Code == C)
            return &s;
    return nullptr;
}

// The symbol is built from centre lines, which the stroker widens to a closed area 0.07 em thick,
// because RenderRun fills these outlines and does not stroke them. The last step negates y: the
// top of the quad, drawn at 0.6, ends up at -0.6, above a baseline whose y points down.
QPainterPath OwnSymbolOutline(char32_t C)
{
    QPainterPath p;   // y up while drawing, flipped at the end
    auto line = [&](double x1, double y1, double x2, double y2) {
        p.moveTo(x1, y1);
        p.lineTo(x2, y2);
    };
    auto circle = [&](double cx, double cy, double r) { p.addEllipse(QPointF(cx, cy), r, r); };
    switch (C) {
    case 0x233E:   // circle jot
        circle(0.4, 0.35, 0.3);
        // With a stroke of 0.07 this small circle is covered from radius 0.005 to 0.075, so it
        // shows as a dot and not as a ring.
        circle(0.4, 0.35, 0.04);
        break;
    case 0x2A30:   // multiplication sign with a dot above
        line(0.15, 0.05, 0.65, 0.45);
        line(0.15, 0.45, 0.65, 0.05);
        circle(0.4, 0.62, 0.04);
        break;
    case 0x235C:   // circle with underbar
        circle(0.4, 0.38, 0.25);
        line(0.1, 0, 0.7, 0);
        break;
    case 0x235B:   // jot with underbar
        circle(0.4, 0.25, 0.08);
        line(0.1, 0, 0.7, 0);
        break;
    case 0x23D4:   // long over two shorts
        line(0.05, 0.5, 0.75, 0.5);
        line(0.05, 0.2, 0.3, 0.2);
        line(0.5, 0.2, 0.75, 0.2);
        break;
    case 0x23D5:   // two shorts over long
        line(0.05, 0.5, 0.3, 0.5);
        line(0.5, 0.5, 0.75, 0.5);
        line(0.05, 0.2, 0.75, 0.2);
        break;
    case 0x2395:   // quad
        p.addRect(QRectF(0.1, 0, 0.6, 0.6));
        break;
    case 0xFFF8:   // taper
        p.moveTo(0.05, 0.1);
        p.lineTo(0.75, 0.35);
        p.lineTo(0.05, 0.6);
        p.closeSubpath();
        break;
    case 0x29A3:   // reversed angle
        line(0.75, 0, 0.05, 0);
        line(0.75, 0, 0.2, 0.6);
        break;
    default:
        return {};
    }
    QPainterPathStroker st;
    st.setWidth(0.07);
    st.setCapStyle(Qt::RoundCap);
    st.setJoinStyle(Qt::RoundJoin);
    return QTransform(1, 0, 0, -1, 0, 0).map(st.createStroke(p));
}


} // namespace

// ---------------------------------------------------------------------------
// Metrics and glyphs

struct TGlyphInfo
{
    // Not owned: it points at a face held by a metrics item or at SymbolFace, both of which live
    // as long as the renderer.
    const QRawFont *Face = nullptr;   // null: an own outline or nothing
    quint32 Index = 0;
    double Advance = 0;               // em units
    TGlyphSource Source = TGlyphSource::Missing;
    bool HasPath = false;
    QPainterPath Path;                // em units, y down
};

// Node-based: a run keeps pointers to its glyphs while it looks up more.
struct TFontMetricsCacheItem::TGlyphCache
{
    std::unordered_map<char32_t, TGlyphInfo> Items;
};

// Constructor and destructor stand here because unique_ptr can only create and delete TGlyphCache
// where that type is complete.
TFontMetricsCacheItem::TFontMetricsCacheItem() : Glyphs(std::make_unique<TGlyphCache>()) {}
TFontMetricsCacheItem::~TFontMetricsCacheItem() = default;

struct TFontRenderer::TImpl
{
    // Fonts need the GUI application's font database; without one nothing
    // is loaded and texts measure 0.
    bool Fonts = false;
    // The drafting font's item. It exists even when no font could be loaded, and it also serves
    // special symbols and font names that cannot be found.
    std::shared_ptr<TFontMetricsCacheItem> System;
    QRawFont SymbolFace;
    // Keyed by the name exactly as asked for; several names may share the System item. Entries are
    // added and not removed, so a reference handed out by Metrics holds for the renderer's life.
    QHash<QString, std::shared_ptr<TFontMetricsCacheItem>> Cache;

    void FillMetrics(TFontMetricsCacheItem &Item)
    {
        // An invalid face still gets metrics of 1, because RenderRun divides by CapHeight whatever
        // the face.
        const QRawFont &f = *Item.Face;
        if (!f.isValid()) {
            Item.EmHeight = Item.Ascent = Item.LineSpacing = Item.CapHeight = 1;
            return;
        }
        Item.FontName = f.familyName();
        Item.EmHeight = f.unitsPerEm();
        Item.Ascent = f.ascent();
        Item.Descent = f.descent();
        Item.LineSpacing = f.ascent() + f.descent() + f.leading();
        const QList<quint32> zero = f.glyphIndexesForString(QStringLiteral("0"));
        // Outlines have y pointing down, so the top of the "0" is negative and its sign is turned
        // to get a height.
        Item.CapHeight = zero.isEmpty() ? 0 : -f.pathForGlyph(zero.first()).boundingRect().top();
        // A face without a "0" still has to scale its texts.
        if (!(Item.CapHeight > 0))
            Item.CapHeight = Item.Ascent > 0 ? Item.Ascent : Item.EmHeight;
    }

    TImpl()
    {
        // The cast fails when there is no application object or only a console one; fonts are then
        // left alone and the System face stays invalid.
        Fonts = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
        System = std::make_shared<TFontMetricsCacheItem>();
        System->Face = std::make_unique<QRawFont>();
        if (Fonts) {
            *System->Face = LoadFace(ResourceData(DraftingFontResource));
            SymbolFace = LoadFace(ResourceData(SymbolFontResource));
        }
        FillMetrics(*System);
        // The empty name stands for the drafting font, so asking for it never reaches the font
        // database.
        Cache.insert(QString(), System);
    }

    // Starts from the drafting font and replaces it only when the named family is really there.
    // The outcome is cached either way, so an unknown name costs one search of the database, and a
    // font installed later is not noticed by this renderer.
    std::shared_ptr<TFontMetricsCacheItem> CreateMetrics(const QString &Name)
    {
        std::shared_ptr<TFontMetricsCacheItem> item = System;
        // Qt's font database hands the family names it builds under its own
        // lock to every thread; the threads that ask it take ours too, so the
        // names are read after they were written, also as the sanitizer sees it.
        static std::mutex FontDatabaseLock;
        const std::lock_guard<std::mutex> lock(FontDatabaseLock);
        // The order of the tests matters: without a GUI application, or for the alias, the font
        // database is not asked.
        if (Fonts && Name.compare(QLatin1String(DraftingFontAlias), Qt::CaseInsensitive) != 0 &&
            QFontDatabase::families().contains(Name, Qt::CaseInsensitive)) {
            QFont font(Name);
            font.setHintingPreference(QFont::PreferNoHinting);
            QRawFont raw = QRawFont::fromFont(font);
            // Qt may answer a request with a substitute family. Comparing the name keeps such a
            // face out, and the drafting font is used in its place.
            if (raw.isValid() && raw.familyName().compare(Name, Qt::CaseInsensitive) == 0) {
                // Same size rule as in LoadFace: metrics and advances are expected in font units.
                raw.setPixelSize(raw.unitsPerEm());
                item = std::make_shared<TFontMetricsCacheItem>();
                item->Face = std::make_unique<QRawFont>(raw);
                FillMetrics(*item);
            }
        }
        Cache.insert(Name, item);
        return item;
    }

    TFontMetricsCacheItem &Metrics(const QString &Name)
    {
        const auto it = Cache.constFind(Name);
        if (it != Cache.constEnd())
            return **it;
        return *CreateMetrics(Name);
    }

    static bool FaceHas(const QRawFont &F, char32_t C) { return F.isValid() && F.supportsCharacter(uint(C)); }

    // Finds a character in a fixed order: the item's own face, the drafting font, the symbol face,
    // the outlines built here, and last the drafting font's missing-glyph mark. The result is
    // stored in the item, including a character found nowhere, so the search runs once per item
    // and character. The reference stays valid when more glyphs are added.
    TGlyphInfo &Glyph(TFontMetricsCacheItem &Item, char32_t C)
    {
        auto it = Item.Glyphs->Items.find(C);
        if (it != Item.Glyphs->Items.end())
            return it->second;
        TGlyphInfo g;
        const QRawFont *face = nullptr;
        if (FaceHas(*Item.Face, C)) {
            face = Item.Face.get();
            g.Source = TGlyphSource::Face;
        } else if (FaceHas(*System->Face, C)) {
            face = System->Face.get();
            g.Source = TGlyphSource::DraftingFont;
        } else if (FaceHas(SymbolFace, C)) {
            face = &SymbolFace;
            g.Source = TGlyphSource::Fallback;
        } else if (const TOwnSymbol *own = FindOwnSymbol(C)) {
            g.Source = TGlyphSource::OwnOutline;
            g.Advance = own->Advance;
            g.Path = OwnSymbolOutline(C);
            g.HasPath = true;
        } else if (System->Face->isValid()) {
            // Source stays Missing here, so GlyphSourceOf can tell this mark from a real glyph
            // although a face is set.
            face = System->Face.get();   // its missing-glyph mark
        }
        if (face) {
            const char32_t ucs[1] = {C};
            const QString s = QString::fromUcs4(ucs, 1);
            const QList<quint32> idx = face->glyphIndexesForString(s);
            g.Face = face;
            g.Index = idx.isEmpty() ? 0 : idx.first();
            const QList<QPointF> adv = face->advancesForGlyphIndexes(QList<quint32>{g.Index});
            // The face stands at unitsPerEm pixels, so an advance of 600 in a face of 1000 units
            // per em becomes 0.6 em.
            g.Advance = adv.isEmpty() ? 0 : adv.first().x() / face->unitsPerEm();
        }
        return Item.Glyphs->Items.emplace(C, std::move(g)).first->second;
    }

    // Faces at the pixel sizes drawn lately (by 1/64 pixel).
    QHash<QPair<quintptr, qint64>, QRawFont> SizedFaces;

    // Gives a copy of the face at the wanted size, rounded to 1/64 pixel so that nearly equal
    // sizes share one entry: 12.34 pixels becomes 790/64 = 12.34375. The reference holds only
    // until the next call, which may clear or rehash the table.
    const QRawFont &Sized(const QRawFont &Face, double PixelSize)
    {
        const QPair<quintptr, qint64> key(quintptr(&Face), qRound64(PixelSize * 64));
        auto it = SizedFaces.find(key);
        if (it == SizedFaces.end()) {
            // Zooming would otherwise add sizes without end; the table is emptied once it holds
            // more than 64 entries and a new size is asked for.
            if (SizedFaces.size() > 64)
                SizedFaces.clear();
            QRawFont f = Face;
            f.setPixelSize(key.second / 64.0);
            it = SizedFaces.insert(key, f);
        }
        return *it;
    }

    const QPainterPath &GlyphPath(TGlyphInfo &G)
    {
        if (!G.HasPath) {
            // Set before the outline is made, so an empty one, such as a space has, is not worked
            // out again.
            G.HasPath = true;
            if (G.Face) {
                const double s = 1.0 / G.Face->unitsPerEm();
                G.Path = QTransform::fromScale(s, s).map(G.Face->pathForGlyph(G.Index));
            }
        }
        return G.Path;
    }
};

TFontRenderer::TFontRenderer() : FImpl(std::make_unique<TImpl>()) {}
TFontRenderer::~TFontRenderer() = default;

const TFontMetricsCacheItem &TFontRenderer::GetMetrics(const QString &AFontName)
{
    return FImpl->Metrics(AFontName);
}

TGlyphSource TFontRenderer::GlyphSourceOf(const QString &AFontName, char32_t C)
{
    // Special symbols are looked up in the drafting font, as RenderRun does, so the answer matches
    // what is drawn. A code above 0xFFFF does not fit one QChar and goes to the named font.
    TFontMetricsCacheItem &item = C <= 0xFFFF && IsSpecialSymbol(QChar(char16_t(C))) ? *FImpl->System
                                                                                         : FImpl->Metrics(AFontName);
    return FImpl->Glyph(item, C).Source;
}

// ---------------------------------------------------------------------------
// Layout

namespace {

// One layout of a text: its runs are placed in the text's own level frame
// (x along the baseline) and turned about the start only when drawn, so a
// text measures the same at every slope.
class TTextLayout
{
public:
    TTextLayout(TFontRenderer::TImpl &R, QPainter *Canvas, bool Draw, bool Italic, double Angle, double ScaleX,
                double PosX, double PosY, const QString &FontName, TOblBufer *Buf, const TPColor &Color)
        : R(R), Canvas(Canvas), Draw(Draw), Italic(Italic), Angle(Angle), ScaleX(ScaleX), PosX(PosX), PosY(PosY),
          FontName(FontName), Buf(Buf), Color(Color), Cos(std::cos(Angle)), Sin(std::sin(Angle))
    {
        const TDraftState &s = DraftState();
        // Paint governs the canvas alone. Elements for the buffer and calls of the run hook depend
        // on Draw, so they still happen while DrawOff is set.
        Paint = Draw && Canvas && !s.DrawOff;
        Kx = s.PixPerMmX * s.KFokno * s.mstb;
        Ky = s.PixPerMmY * s.KFokno * s.mstb;
        // Turns by Angle and flips y in one step, since the level frame has y up and pixels have y
        // down.
        ToPixel = QTransform(Cos * Kx, -Sin * Ky, -Sin * Kx, -Cos * Ky, 0, 0);
        const QPointF o = DraftToScreen({PosX, PosY});
        // QTransform products apply the left factor first: the start point is moved to the origin,
        // the text is turned there and then carried to the start's place on the screen.
        ToPixel = QTransform::fromTranslate(-PosX, -PosY) * ToPixel * QTransform::fromTranslate(o.x(), o.y());
    }

    // A level text drawn on Canvas through LevelToPixel, K pixels per unit;
    // the drafting state is not read.
    TTextLayout(TFontRenderer::TImpl &R, QPainter &Canvas, const QTransform &LevelToPixel, double K, bool Italic,
                double ScaleX, const QString &FontName)
        : R(R), Canvas(&Canvas), Draw(true), Paint(true), Italic(Italic), Angle(0), ScaleX(ScaleX), PosX(0), PosY(0),
          FontName(FontName), Buf(nullptr), Color(), Cos(1), Sin(0), Kx(K), Ky(K), ToPixel(LevelToPixel),
          Hooked(false)
    {
    }

    // The rectangle of T laid out from (X, Y) at height H; Has tells whether
    // anything was laid out.
    T2DRect Layout(QStringView T, double X, double Y, double H, bool &Has);
    // Lays the text out with drawing switched off and restores the switches afterwards. Fractions
    // need it, as both parts must be measured before either can be centred.
    double Width(QStringView T, double H)
    {
        const bool d = Draw, p = Paint;
        Draw = Paint = false;
        bool has = false;
        const T2DRect r = Layout(T, 0, 0, H, has);
        Draw = d;
        Paint = p;
        return has ? r.Right - r.Left : 0;
    }

private:
    // From the level frame to the model, turning about the start: with the start at (0, 0) and an
    // angle of 90 degrees, (10, 0) becomes (0, 10).
    Pnt ModelOf(double X, double Y) const
    {
        const double dx = X - PosX, dy = Y - PosY;
        return {PosX + dx * Cos - dy * Sin, PosY + dx * Sin + dy * Cos};
    }
    T2DRect RenderRun(QStringView Run, bool Special, double X, double Y, double H);
    // Whether a run of that box in the level frame lies wholly outside the
    // image it would be painted on (its glyphs stay within a text height and
    // a half of the box); False on any other target.
    bool OffImage(double X, double Y, double Width, double H) const
    {
        const QPaintDevice *d = Canvas->device();
        if (!d || d->devType() != QInternal::Image)
            return false;
        // Margin on all four sides of the box: a height of 5 with a width factor of 2 gives 1.5 *
        // 5 * 2 = 15 units. A width factor below 1 does not shrink it.
        const double m = 1.5 * H * std::max(1.0, std::fabs(ScaleX));
        const QRectF box(QPointF(X - m, Y - m), QPointF(X + Width + m, Y + H + m));
        const double k = std::max(1.0, d->devicePixelRatio());
        return !(ToPixel * Canvas->deviceTransform()).mapRect(box).intersects(QRectF(0, 0, d->width() * k, d->height() * k));
    }
    void Line(double X1, double Y1, double X2, double Y2);
    void Circle(double X, double Y, double Rad);

    TFontRenderer::TImpl &R;
    QPainter *Canvas;
    bool Draw;
    bool Paint = false;
    bool Italic;
    double Angle;
    double ScaleX;
    double PosX, PosY;
    // A reference, so a layout must not outlive the name it was given.
    const QString &FontName;
    TOblBufer *Buf;
    TPColor Color;
    double Cos, Sin;
    double Kx = 1, Ky = 1;
    QTransform ToPixel;   // level frame to pixels
    bool Hooked = true;   // the runs go to the run hook
};

// A buffer takes precedence over the canvas. It receives turned model coordinates, while the
// canvas gets pixels through ToPixel.
void TTextLayout::Line(double X1, double Y1, double X2, double Y2)
{
    if (!Draw)
        return;
    if (Buf) {
        AddLin(Buf, Color, ltMain, 0, 0, -1, LIN{ModelOf(X1, Y1), ModelOf(X2, Y2)});
    } else if (Paint) {
        Canvas->drawLine(ToPixel.map(QPointF(X1, Y1)), ToPixel.map(QPointF(X2, Y2)));
    }
}

void TTextLayout::Circle(double X, double Y, double Rad)
{
    if (!Draw)
        return;
    if (Buf) {
        AddOkr(Buf, Color, ltMain, -1, OKR{ModelOf(X, Y), Rad});
    } else if (Paint) {
        // The slope only moves the centre. The radii follow the two pixel scales along the screen
        // axes, whatever the angle.
        Canvas->drawEllipse(ToPixel.map(QPointF(X, Y)), Rad * Kx, Rad * Ky);
    }
}

// Measures a run of plain characters, and paints it and reports it to the hook when asked. The box
// returned is in the level frame, from (X, Y) to the run's width and height H; it is the same
// whether or not anything was painted and takes no account of the lean of sloped lettering.
T2DRect TTextLayout::RenderRun(QStringView Run, bool Special, double X, double Y, double H)
{
    TFontMetricsCacheItem &item = Special ? *R.System : R.Metrics(FontName);
    const bool italic = !Special && Italic;
    // The em is chosen so that a "0" stands 0.9 of H tall. With 1000 units per em, a cap height of
    // 700 and H = 7 the em is 0.9 * 7 * 1000 / 700 = 9 units, and the "0" is 6.3 tall.
    const double em = 0.9 * H * item.EmHeight / item.CapHeight;   // model units
    std::vector<TGlyphInfo *> glyphs;
    glyphs.reserve(size_t(Run.size()));
    double adv = 0;
    for (qsizetype i = 0; i < Run.size(); ++i) {
        char32_t c = Run[i].unicode();
        // A surrogate pair counts as one character with one advance; a lone half is looked up as
        // it is.
        if (Run[i].isHighSurrogate() && i + 1 < Run.size() && Run[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(Run[i], Run[i + 1]);
            ++i;
        }
        TGlyphInfo &g = R.Glyph(item, c);
        glyphs.push_back(&g);
        adv += g.Advance;
    }
    const double width = adv * em * ScaleX;

    // Lettering whose em is under one pixel is not painted, but it keeps its full width, so the
    // layout does not change with the zoom.
    if (Paint && em * Ky >= 1 && !OffImage(X, Y, width, H)) {
        // Glyphs of the faces go as glyph runs of the face at the em's pixel
        // size (the painter caches their pictures); outlines of our own are
        // filled. Glyph-run units are pixels of that size, y down; they map
        // to the level frame with the width factor, the slope of sloped
        // lettering and the baseline origin a little inside the box.
        const double pxEm = em * Ky;
        // For H = 5 the pen starts 0.4 to the left of the box's corner and the baseline lies 0.25
        // above its lower edge.
        const double bx = X - 0.08 * H, by = Y + 0.05 * H;
        const double sh = italic ? ItalicShear : 0;
        const double k = em / pxEm;
        // Glyph y points down, so points above the baseline have negative y and the slope term
        // moves them to the right: at 100 pixels above the baseline the lean is about 26.8 pixels
        // before the width factor.
        const QTransform toLevel(ScaleX * k, 0, -ScaleX * k * sh, -k, bx, by);
        // The colour is taken from the pen the caller has set; the Color member is used for buffer
        // elements only.
        QColor c = Canvas->pen().color();
        c.setAlpha(255);
        // A rubber (inverting) pen draws hard edges: every touched pixel is
        // inverted whole, so drawing the text again takes it off exactly.
        const bool smooth = Canvas->compositionMode() < QPainter::RasterOp_SourceOrDestination;
        Canvas->save();
        // Combined with the painter's present transform and not replacing it, so a transform set
        // by the caller still applies.
        Canvas->setTransform(toLevel * ToPixel, true);
        Canvas->setRenderHint(QPainter::Antialiasing, smooth);
        Canvas->setRenderHint(QPainter::TextAntialiasing, smooth);
        Canvas->setPen(c);
        QPainterPath own;
        double pen = 0;
        size_t g = 0;
        // Neighbouring glyphs of one face are sent to the painter as one glyph run. The pen
        // advances in em units across faces and own outlines alike, so a text of mixed sources
        // keeps its spacing.
        while (g < glyphs.size()) {
            const QRawFont *face = glyphs[g]->Face;
            if (!face) {
                const QPainterPath &gp = R.GlyphPath(*glyphs[g]);
                if (!gp.isEmpty())
                    own.addPath(QTransform(pxEm, 0, 0, pxEm, pen * pxEm, 0).map(gp));
                pen += glyphs[g++]->Advance;
                continue;
            }
            QList<quint32> idx;
            QList<QPointF> pos;
            for (; g < glyphs.size() && glyphs[g]->Face == face; ++g) {
                idx << glyphs[g]->Index;
                pos << QPointF(pen * pxEm, 0);
                pen += glyphs[g]->Advance;
            }
            QGlyphRun run;
            run.setRawFont(R.Sized(*face, pxEm));
            run.setGlyphIndexes(idx);
            run.setPositions(pos);
            Canvas->drawGlyphRun(QPointF(0, 0), run);
        }
        // Own outlines were gathered at their pen positions during the loop and are filled
        // together in the same transformed frame as the glyph runs.
        if (!own.isEmpty())
            Canvas->fillPath(own, c);
        Canvas->restore();
    }
    // The hook gets runs that were not painted too, for example with DrawOff set or at a tiny
    // size. The height is passed beside the matrix, which holds just position, slope and width
    // factor.
    if (Draw && Hooked) {
        if (const TTextRunHook &hook = TextRunHook()) {
            const Pnt p = ModelOf(X, Y);
            const T2DMatrix m = Multiply2DMatrix(Make2DTranslation(p.xp, p.yp),
                                                 Multiply2DMatrix(Make2DRotation(Angle), Make2DScale(ScaleX, 1)));
            hook(m, Run.toString(), H);
        }
    }
    return T2DRect::Create(X, Y, X + width, Y + H);
}

// Walks through the markup from left to right, moving X along the baseline and joining the boxes
// of the parts. Index texts, fraction parts and roughness texts are laid out by calling it again.
// Unclosed markup simply runs to its natural end, and each branch moves i forward, so any text
// comes to an end.
T2DRect TTextLayout::Layout(QStringView T, double X, double Y, double H, bool &Has)
{
    T2DRect res{0, 0, 0, 0};
    Has = false;
    // Parts that laid out nothing are left out. Their zero rectangle would otherwise stretch the
    // result to the origin.
    auto merge = [&](const T2DRect &r, bool some) {
        if (!some)
            return;
        if (!Has)
            res = r;
        else
            res.Union(r);
        Has = true;
    };
    auto addPoint = [&](double x, double y) {
        if (!Has)
            res = T2DRect::Create(x, y, x, y);
        else
            res.AddPoint({x, y});
        Has = true;
    };
    auto widthOf = [](const T2DRect &r, bool some) { return some ? r.Right - r.Left : 0.0; };
    const double gap = 0.2 * H * ScaleX + 1.5 * ScaleX;
    const qsizetype n = T.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = T[i];
        const bool doubled = IsMarkup(c) && i + 1 < n && T[i + 1] == c;
        const bool roughness = c == u'&' && !doubled && i + 1 < n && T[i + 1] >= u'1' && T[i + 1] <= u'6';
        // Plain text: ordinary characters, a doubled markup character, which gives one of it, or
        // an "&" with no digit from 1 to 6 after it.
        if (!IsMarkup(c) || doubled || (c == u'&' && !roughness)) {
            QStringView run;
            if (doubled) {
                run = T.mid(i, 1);
                i += 2;
            } else {
                const bool sp = TFontRenderer::IsSpecialSymbol(c);
                qsizetype e = i + 1;
                // A run also breaks where special and ordinary characters meet, because RenderRun
                // draws special ones in the drafting font and upright.
                while (e < n && !IsMarkup(T[e]) && TFontRenderer::IsSpecialSymbol(T[e]) == sp)
                    ++e;
                run = T.mid(i, e - i);
                i = e;
            }
            const T2DRect r = RenderRun(run, TFontRenderer::IsSpecialSymbol(run[0]), X, Y, H);
            merge(r, true);
            X += r.Right - r.Left;
        } else if (c == u'#' || c == u'$') {
            ++i;
            // Reads up to the next markup character and swallows it only if it is the opener's
            // partner. In "#2$1$" the first index therefore ends at "$", which then opens the
            // second: "2" goes up and "1" goes down.
            auto readIndex = [&](QChar Opener) {
                const qsizetype s = i;
                while (i < n && !IsMarkup(T[i]))
                    ++i;
                const QStringView v = T.mid(s, i - s);
                if (i < n && T[i] == Opener)
                    ++i;
                return v;
            };
            const QChar other = c == u'#' ? u'$' : u'#';
            const QStringView first = readIndex(c);
            QStringView second;
            if (i < n && T[i] == other) {
                ++i;
                second = readIndex(other);
            }
            const QStringView upper = c == u'#' ? first : second;
            const QStringView lower = c == u'#' ? second : first;
            bool hu = false, hl = false;
            // For H = 5 both indices are 3.5 high, the upper one starting 3.5 above Y and the
            // lower one 1.75 below it. They stand over each other, so X then moves by the wider
            // one.
            const T2DRect ru = Layout(upper, X, Y + 0.7 * H, 0.7 * H, hu);
            const T2DRect rl = Layout(lower, X, Y - 0.35 * H, 0.7 * H, hl);
            merge(ru, hu);
            merge(rl, hl);
            X += std::max(widthOf(ru, hu), widthOf(rl, hl));
        } else if (c == u'!') {
            qsizetype j = i + 1;
            // A fraction reads "!numerator;denominator!". Without a ";" the text goes above the
            // bar and nothing below it.
            while (j < n && T[j] != u';' && T[j] != u'!')
                ++j;
            const QStringView num = T.mid(i + 1, j - i - 1);
            QStringView den;
            if (j < n && T[j] == u';') {
                qsizetype e = j + 1;
                while (e < n && T[e] != u'!')
                    ++e;
                den = T.mid(j + 1, e - j - 1);
                i = e < n ? e + 1 : n;
            } else {
                i = j < n ? j + 1 : n;
            }
            if (!num.isEmpty() || !den.isEmpty()) {
                // The narrower part is centred under or over the wider: widths of 10 and 4 put the
                // second part 3 units in. The parts keep the full height H and stay 1 unit clear
                // of the bar at half of H.
                const double w1 = Width(num, H), w2 = Width(den, H), w = std::max(w1, w2);
                bool h1 = false, h2 = false;
                const T2DRect r1 = Layout(num, X + w / 2 - w1 / 2, Y + 0.5 * H + 1, H, h1);
                const T2DRect r2 = Layout(den, X + w / 2 - w2 / 2, Y - 0.5 * H - 1, H, h2);
                merge(r1, h1);
                merge(r2, h2);
                Line(X, Y + 0.5 * H, X + w, Y + 0.5 * H);
                X += w;
            }
        } else {
            // Roughness sign "&N value;above;below&".
            const int kind = T[i + 1].unicode() - u'0';
            i += 2;
            QString texts[3];
            int k = 0;
            while (i < n && T[i] != u'&') {
                // Only the first two semicolons separate texts; further ones belong to the third
                // text.
                if (T[i] == u';' && k < 2)
                    ++k;
                else
                    texts[k] += T[i];
                ++i;
            }
            if (i < n)
                ++i;
            const double e = H / 5;
            double s = 0;
            double qx = X, qy = Y + H + 2;
            if (!texts[0].isEmpty()) {
                bool hv = false;
                const T2DRect rv = Layout(texts[0], qx, qy, H, hv);
                merge(rv, hv);
                const double w0 = widthOf(rv, hv);
                // The sign's left tip is set back by 4e from the end of the value, which stands
                // above it. With H = 5 and a value 10 wide the tip lies at X + 6. The variable s
                // follows the same steps to give the total advance.
                qx += w0 - 4 * e;
                s += w0 - 4 * e;
            }
            qy -= 2;
            const double x1 = qx, y1 = qy;
            // The vertex lies at Y, the short arm rises to H and the long arm to 2H. With H = 5
            // the arms run 2.887 and 5.8 sideways, so both stand at about 60 degrees.
            const double x2 = x1 + 2.887 * e, y2 = y1 - H;
            const double x3 = x2 + 5.8 * e, y3 = y2 + 2 * H;
            s += 2.887 * e + 5.8 * e;
            Line(x1, y1, x2, y2);
            Line(x2, y2, x3, y3);
            // Line does not report a box, so the sign's corners are added by hand.
            addPoint(x1, y1);
            addPoint(x2, y2);
            addPoint(x3, y3);
            // Closes the triangle at height H, where the long arm is about 5.8e from the left tip.
            if (kind == 2 || kind == 5)
                Line(x1, y1, x1 + 5.8 * e, y1);
            // Arms at 60 degrees are 1.5e away from a point 3e above the vertex, so this circle
            // touches both.
            if (kind == 3 || kind == 6)
                Circle(x2, y2 + 3 * e, 1.5 * e);
            // Kinds 4 to 6 repeat 1 to 3 with a circle at the end of the long arm; the texts then
            // start 2e further on to clear its radius of 1.5e.
            if (kind > 3)
                Circle(x3, y3, 1.5 * e);
            const double sx = kind > 3 ? x3 + 2 * e : x3;
            if (!texts[1].isEmpty() || !texts[2].isEmpty()) {
                bool ht = false, hb = false;
                const T2DRect rt = Layout(texts[1], sx, y3 + 2, H, ht);
                const T2DRect rb = Layout(texts[2], sx, y3 - H - 2, H, hb);
                merge(rt, ht);
                merge(rb, hb);
                const double wt = widthOf(rt, ht), wb = widthOf(rb, hb);
                // The shelf is as long as the wider text and is left out when neither text has any
                // width.
                if (std::fabs(wt + wb) > 0.01) {
                    const double len = std::max(wt, wb) + (kind > 3 ? 2 * e : 0);
                    Line(x3, y3, x3 + len, y3);
                    s += len;
                    if (i < n) {
                        s += gap;
                        res.Right += gap;
                    }
                }
            }
            X += s;
        }
        // Leaves half a gap before a following "&". For H = 5 and a width factor of 1 the gap is
        // 2.5, so 1.25 is added to both the position and the box.
        if (i < n && T[i] == u'&') {
            X += gap / 2;
            res.Right += gap / 2;
        }
    }
    return res;
}

} // namespace

// ---------------------------------------------------------------------------
// The class operations

T2DRect TFontRenderer::TextGabarits(QPainter *ACanvas, bool AItalic, double AHeight, double AScaleX, double APosX,
                                    double APosY, const QString &AText, const QString &AFontName)
{
    TTextLayout l(GetFontRenderer().Impl(), ACanvas, false, AItalic, 0, AScaleX, APosX, APosY, AFontName, nullptr,
                  {});
    bool has = false;
    return l.Layout(AText, APosX, APosY, AHeight, has);
}

double TFontRenderer::TextWidth(QPainter *ACanvas, bool AItalic, double AAngle, double AHeight, double AScaleX,
                                const QString &AText, const QString &AFontName)
{
    TTextLayout l(GetFontRenderer().Impl(), ACanvas, false, AItalic, AAngle, AScaleX, 0, 0, AFontName, nullptr, {});
    return l.Width(AText, AHeight);
}

// The box returned is that of the level text even when it is drawn at a slope; TextExtent gives
// turned corners.
T2DRect TFontRenderer::DrawText(QPainter *ACanvas, bool AItalic, double AAngle, double AHeight, double AScaleX,
                                double APosX, double APosY, const QString &AText, const QString &AFontName,
                                TOblBufer *AOblBufer, const TPColor &AColor)
{
    TTextLayout l(GetFontRenderer().Impl(), ACanvas, true, AItalic, AAngle, AScaleX, APosX, APosY, AFontName,
                  AOblBufer, AColor);
    bool has = false;
    return l.Layout(AText, APosX, APosY, AHeight, has);
}

T2DRect TFontRenderer::DrawTextOn(QPainter &ACanvas, const QTransform &AToPixel, bool AItalic, double AHeight,
                                  double AScaleX, double APosX, double APosY, const QString &AText,
                                  const QString &AFontName)
{
    // Pixels per unit as the root of the area scale: scales of 4 and 9 give 6. It decides the size
    // at which glyphs are rendered, while the transform itself sets their place and shape.
    const double k = std::sqrt(std::fabs(AToPixel.determinant()));
    TTextLayout l(GetFontRenderer().Impl(), ACanvas, AToPixel, k, AItalic, AScaleX, AFontName);
    bool has = false;
    return l.Layout(AText, APosX, APosY, AHeight, has);
}

QString TFontRenderer::ConvertText(const QString &AText)
{
    return OldTextToUnicode(AText);
}

bool TFontRenderer::IsSpecialSymbol(QChar ASym)
{
    const char16_t c = ASym.unicode();
    // Roman numerals from one to ten and the Greek letters count as special without being in the
    // symbol table.
    if ((c >= 0x2160 && c <= 0x2169) || (c >= 0x0391 && c <= 0x03A9) || (c >= 0x03B1 && c <= 0x03C9))
        return true;
    return GetSpecialSymbolCode(ASym) >= 0;
}

int TFontRenderer::GetSpecialSymbolCode(QChar ASym)
{
    const char16_t c = ASym.unicode();
    // Every drafting symbol but the apostrophe lies above the Latin-1 letters.
    if (c < 0xA7 && c != u'\'')
        return -1;
    // The symbols sorted by character, the first number of each kept; built
    // once and only read afterwards (every character of every text asks).
    struct TSymbolEntry
    {
        char16_t Char;
        int Number;
    };
    static const std::vector<TSymbolEntry> table = [] {
        std::vector<TSymbolEntry> t;
        // Numbers up to 52 may have gaps, which are skipped; above that the first number without a
        // character ends the table.
        for (int n = 0;; ++n) {
            const char16_t s = DraftSymbolChar(n);
            if (!s && n > 52)
                break;
            if (s && !SymbolNumberUnused(n))
                t.push_back({s, n});
        }
        // The sort has to be stable: among equal characters the lowest number stays first, and
        // that is the one lower_bound finds.
        std::stable_sort(t.begin(), t.end(), [](const TSymbolEntry &a, const TSymbolEntry &b) { return a.Char < b.Char; });
        return t;
    }();
    const auto it = std::lower_bound(table.begin(), table.end(), c,
                                     [](const TSymbolEntry &e, char16_t v) { return e.Char < v; });
    return it != table.end() && it->Char == c ? it->Number : -1;
}

// ---------------------------------------------------------------------------
// The calling thread's renderer

namespace {

// Kept apart from GetFontRenderer so that the slot can be emptied without creating a renderer.
std::unique_ptr<TFontRenderer> &ThreadRenderer()
{
    thread_local std::unique_ptr<TFontRenderer> r;
    return r;
}

} // namespace

TTextRunHook &TextRunHook()
{
    thread_local TTextRunHook hook;
    return hook;
}

// The renderer is made on first use, one for each thread, and is not to be passed to another
// thread, as its caches have no lock.
TFontRenderer &GetFontRenderer()
{
    std::unique_ptr<TFontRenderer> &r = ThreadRenderer();
    if (!r) {
        r = std::make_unique<TFontRenderer>();
        if (IsMainThread()) {
            RegisterDraftingFontWithGdi();
            // The faces go before the application's font database does.
            if (QCoreApplication *app = QCoreApplication::instance())
                QObject::connect(app, &QObject::destroyed, [] {
                    // Reaches the slots of the thread that runs this function; renderers of other
                    // threads go when those threads end.
                    ThreadRenderer().reset();
                    TextRunHook() = nullptr;
                });
        }
    }
    return *r;
}

bool RegisterDraftingFontWithGdi()
{
    // The application's font table is the process's: only the main thread
    // adds to it, once; build threads only read the outcome.
    static std::atomic<int> id{-2};
    // Other threads get the outcome so far, which is False until the main thread has registered
    // the font.
    if (!IsMainThread() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return id >= 0;
    // -2 means not yet tried. Qt answers -1 on failure, so a failed attempt is not repeated.
    if (id == -2)
        id = QFontDatabase::addApplicationFontFromData(ResourceData(DraftingFontResource));
    return id >= 0;
}

QString DraftingFontFamily()
{
    return GetFontRenderer().GetMetrics(QString()).FontName;
}

// ---------------------------------------------------------------------------
// Text lines


double TextWidthMstb(const QString &AFontName, bool AItalic, const QString &AText, double AHeight, double AScaleX)
{
    const TDraftState &s = DraftState();
    // Heights are given at sheet size and divided by the scale to get model units: 5 at a scale of
    // 0.5 is 10. The width returned is in model units too.
    return TFontRenderer::TextWidth(s.TekCanvas, AItalic, 0, AHeight / s.mstb, AScaleX, AText, AFontName);
}

// Measures the text level, widens the box by the margin and only then turns the corners about the
// start, so the margin follows the slope. An empty text gives the start four times, without a
// margin.
TTextCorners TextExtent(const QString &AFontName, bool AItalic, const QString &AText, double AAngle, double AHeight,
                        double AScaleX, double AX, double AY, double AMargin)
{
    const Pnt start{AX, AY};
    if (AText.isEmpty())
        return {start, start, start, start};
    TDraftState &s = DraftState();
    const double angle = std::fabs(AAngle) < 1e-7 ? 0 : AAngle;
    T2DRect r;
    {
        TDraftValueScope<bool> off(s.DrawOff, true);
        r = TFontRenderer::TextGabarits(s.TekCanvas, AItalic, AHeight / s.mstb, AScaleX, AX, AY, AText, AFontName);
    }
    const double m = AMargin / s.mstb;
    if (m > 0) {
        r.Left -= m;
        r.Bottom -= m;
        r.Right += m;
        r.Top += m;
    }
    const double c = std::cos(angle), sn = std::sin(angle);
    auto turn = [&](double x, double y) {
        const double dx = x - AX, dy = y - AY;
        return Pnt{AX + dx * c - dy * sn, AY + dx * sn + dy * c};
    };
    return {turn(r.Left, r.Bottom), turn(r.Right, r.Bottom), turn(r.Left, r.Top), turn(r.Right, r.Top)};
}

void DrawTextLine(int Mode, const TPColor &AColor, const QString &AFontName, bool AItalic, double AAngle,
                  double AHeight, double AScaleX, const Pnt &AStart, const QString &AText, TOblBufer *AOblBufer)
{
    if (AText.isEmpty())
        return;
    TDraftState &s = DraftState();
    // The line type follows the height, 1 from 7 upwards and 2 below, and Mode 2 makes it
    // negative: height 5 in Mode 2 gives -2.
    const int code = (std::fabs(AHeight) >= 7 ? 1 : 2) * (Mode == 2 ? -1 : 1);
    const double h = std::round(10 * AHeight) / 10;
    if (s.TekCanvas)
        SetPenLineType(code, AColor.Color, Mode == 3);
    // Output to a buffer needs no canvas and is not tested against the window.
    if (AOblBufer) {
        TFontRenderer::DrawText(s.TekCanvas, AItalic, AAngle, h / s.mstb, AScaleX, AStart.xp, AStart.yp, AText,
                                AFontName, AOblBufer, AColor);
        return;
    }
    if (!s.TekCanvas)
        return;
    // TextExtent divides the height by the scale itself, whereas DrawText expects it already
    // divided; hence h here and h / s.mstb below.
    const TTextCorners c = TextExtent(AFontName, AItalic, AText, AAngle, h, AScaleX, AStart.xp, AStart.yp, 0);
    Pnt b1 = c.LL, b2 = c.LR, t1 = c.UL, t2 = c.UR;
    if (ClipToWindow(s.OknoMin, s.OknoMax, b1, b2) || ClipToWindow(s.OknoMin, s.OknoMax, t1, t2))
        TFontRenderer::DrawText(s.TekCanvas, AItalic, AAngle, h / s.mstb, AScaleX, AStart.xp, AStart.yp, AText,
                                AFontName, nullptr, AColor);
}

void DrawRubberText(const QString &AFontName, bool AItalic, double AAngle, double AHeight, double AScaleX,
                    const Pnt &AStart, const QString &AText)
{
    TDraftState &s = DraftState();
    QPainter *c = s.TekCanvas;
    if (!c || s.DrawOff || AText.isEmpty())
        return;
    // Rounded to a tenth as in DrawTextLine, so the rubber image has the size of the text drawn
    // afterwards.
    const double h = std::round(10 * AHeight) / 10;
    // Within a rubber image the pen is set once for all its texts.
    const bool set = CanvasHasRubberPen();
    // Save and restore are paired through this flag; with the rubber pen already in place the
    // painter is left as it is.
    if (!set) {
        c->save();
        SetPen(RubberColor(), pmNotXor, 1);
        c->setBrush(Qt::NoBrush);
    }
    TFontRenderer::DrawText(c, AItalic, AAngle, h / s.mstb, AScaleX, AStart.xp, AStart.yp, AText, AFontName, nullptr);
    if (!set)
        c->restore();
}
