/*
 * Turns drawing coordinates into pixels and strokes the sheet background, grid, temporary rubber
 * figures and line-end marks on the painter held in the thread's draft state. A figure goes
 * through the transform, is clipped in drawing units where it is a line, and is drawn with a pen
 * from SetPen, mostly in not-xor mode, where a second identical drawing restores the pixels.
 * TRubberPenScope redirects that painter to an off-screen layer for a whole image and merges it
 * when the scope ends. The plotter functions and line-end marks can instead write their strokes to
 * an element buffer, so the same geometry serves screen and model.
 */
#include "draft2d/model/DraftScreen.h"

#include "draft2d/model/RWFiles.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "platform/Threads.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <memory>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Deg = Pi / 180;
// Where a point that leaves the pixel range lands: outside every paint box.
constexpr int FarPixel = -100;

// The live settings are read and written on the main thread alone. Other threads, and the main one
// while VtParams is null, get default-constructed settings from the two accessors below, so a
// colour or width drawn there may differ from the user's choice.
bool MainSettings()
{
    return IsMainThread() && VtParams;
}

const TVtParamsLines &LineSettings()
{
    static const TVtParamsLines defaults;
    return MainSettings() ? *VtParams->Lines() : defaults;
}

const TVtParamsColors &ColorSettings()
{
    static const TVtParamsColors defaults;
    return MainSettings() ? *VtParams->Colors() : defaults;
}

// Colours are held with red in the low byte, the reverse of Qt's order: 0xFF0000 is blue here and
// 0xFFFF00 is cyan.
QColor ToQColor(uint32_t Bgr)
{
    return QColor(int(Bgr & 0xFF), int((Bgr >> 8) & 0xFF), int((Bgr >> 16) & 0xFF));
}

QPainter *Canvas()
{
    return DraftState().TekCanvas;
}

// The layer a whole rubber image is drawn into, null outside one. Within a
// TRubberPenScope on an image the strokes are drawn opaque into the layer and
// the layer is put on the target with the not-xor rule when the scope ends:
// each pixel of the image once. Drawn straight with the not-xor pen, two
// strokes of an image on the same pixels (the shared edge of two blocks, a
// contour drawn again by the lines of its view) would take each other off,
// and the image would lack what placing makes. Drawn again the image goes,
// as before.
struct TRubberLayer
{
    // The scope that opened the layer. Only that scope merges and closes it; a nested scope finds
    // another owner and leaves the layer alone.
    const void *Owner = nullptr;
    // Kept after the scope ends, so the next image on a target of the same size needs only a
    // refill, not an allocation.
    std::unique_ptr<QImage> Image;
    std::unique_ptr<QPainter> Painter;
};
// One layer per thread, like the draft state whose canvas it replaces. RubberLayer equals the
// layer's Painter while a scope has it open and is null otherwise; NotXorMode and the nesting test
// rely on that.
thread_local TRubberLayer RubberLayerState;
thread_local QPainter *RubberLayer = nullptr;

// The composition the not-xor pen sets on C.
QPainter::CompositionMode NotXorMode(const QPainter &C)
{
    // Strokes into the layer are plain opaque ones, because the inversion happens once at the
    // merge. Using the raster operation here as well would make overlapping strokes cancel inside
    // the layer.
    return &C == RubberLayer ? QPainter::CompositionMode_SourceOver : QPainter::RasterOp_NotSourceXorDestination;
}

// Whether the target draws already as SetPen(Color, pmNotXor, Width) with
// no brush leaves it (then setting that again changes nothing).
bool HasRubberPen(const QPainter &C, uint32_t Color, int Width)
{
    if (C.compositionMode() != NotXorMode(C) || C.testRenderHint(QPainter::Antialiasing) ||
        C.brush().style() != Qt::NoBrush)
        return false;
    // These tests mirror what SetPen sets, caps and joins included. If SetPen changes, change them
    // too, or a matching pen goes unrecognised and is set again for every line, or a different pen
    // passes for the rubber one.
    const QPen &p = C.pen();
    const int width = PreviewHairlines() ? 0 : std::max(Width, 1);
    return p.style() == Qt::SolidLine && p.isSolid() && p.widthF() == width &&
           p.capStyle() == (Width > 1 ? Qt::RoundCap : Qt::FlatCap) && p.joinStyle() == Qt::RoundJoin &&
           !p.isCosmetic() && p.color() == ToQColor(Color);
}

// Runs Figure with a width-1 not-xor pen of Color (the pen and mode of the
// target are left as they were).
template <class F>
void Rubber(uint32_t Color, int Width, F &&Figure)
{
    QPainter *c = Canvas();
    if (!c)
        return;
    c->save();
    SetPen(Color, pmNotXor, Width);
    c->setBrush(Qt::NoBrush);
    Figure(*c);
    c->restore();
}

// The box of a GDI rectangle (x2, y2 excluded).
QRect GdiRect(int X1, int Y1, int X2, int Y2)
{
    // Corners may come in either order. The extra 1 is taken off because Qt's outline covers one
    // pixel more than the rectangle's width: 0 to 10 gives width 9, whose outline covers pixels 0
    // to 9. Equal edges give width 0, not a negative one.
    if (X2 < X1)
        std::swap(X1, X2);
    if (Y2 < Y1)
        std::swap(Y1, Y2);
    return QRect(X1, Y1, std::max(X2 - X1 - 1, 0), std::max(Y2 - Y1 - 1, 0));
}

// The segment clipped to the window, as pixels; False when invisible.
bool ClippedPixels(Pnt P1, Pnt P2, QPoint &A, QPoint &B)
{
    // Clipping comes before the conversion, in drawing units. A line with a very distant end would
    // otherwise have that end replaced by FarPixel and be drawn at a wrong slope.
    const TDraftState &s = DraftState();
    if (!ClipToWindow(s.OknoMin, s.OknoMax, P1, P2))
        return false;
    A = WorldToScreen(P1);
    B = WorldToScreen(P2);
    return true;
}

// A one-pixel solid not-xor line written straight into the pixels of a
// 32-bit image: the raster engine sends such a line through its generic
// per-span path, some thirty times slower than this, which made long rubber
// lines (a stretch preview of thousands of lines, a sign's leaders under the
// mouse) cost whole frames. The pixels are those of the last-pixel-excluded
// line from the lower end of its long axis; drawing it again takes it off, as
// the painter's own line does. False: the painter's state asks for more
// (another mode, a wide or dashed pen, smoothing, a turn or scale, a clip
// that is no rectangle), and the caller draws with the painter.
bool DrawNotXorLineFast(QPainter &C, QPoint A, QPoint B)
{
    // The tests down to the clip region only decide whether the shortcut applies, and nothing has
    // been drawn when they return false. From the zero-length test on the result is true even when
    // no pixel is touched, since the caller would otherwise draw the line a second way.
    if (C.compositionMode() != QPainter::RasterOp_NotSourceXorDestination
        || C.testRenderHint(QPainter::Antialiasing))
        return false;
    const QPen &pen = C.pen();
    if (pen.style() != Qt::SolidLine || pen.widthF() > 1 || pen.brush().style() != Qt::SolidPattern)
        return false;
    QPaintDevice *device = C.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    QImage &img = *static_cast<QImage *>(device);
    if (img.format() != QImage::Format_RGB32 || img.devicePixelRatio() != 1)
        return false;
    const QTransform &t = C.deviceTransform();
    if (t.type() > QTransform::TxTranslate)
        return false;
    // The offset must be whole pixels; a fractional one would need the painter's own rounding.
    const int ox = int(t.dx()), oy = int(t.dy());
    if (ox != t.dx() || oy != t.dy())
        return false;
    QRect clip = img.rect();
    if (C.hasClipping()) {
        const QRegion region = C.clipRegion();
        if (region.rectCount() > 1)
            return false;
        // The painter gives its clip region in logical coordinates, so it is moved by the same
        // offset as the line's ends before it is cut with the image rectangle.
        clip &= region.boundingRect().translated(ox, oy);
    }
    A += QPoint(ox, oy);
    B += QPoint(ox, oy);
    // Differences and products are taken in 64 bits, as ends far outside the image could overflow
    // int.
    int64_t dx = int64_t(B.x()) - A.x(), dy = int64_t(B.y()) - A.y();
    if ((dx == 0 && dy == 0) || clip.isEmpty())
        return true;
    const QRgb src = pen.color().rgb();
    // Division rounding down, where C++ rounds towards zero: -7 by 2 gives -4, not -3. Lines that
    // fall and lines that rise then step by the same rule.
    auto floorDiv = [](int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); };
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    // Ordering the ends along the long axis makes A to B and B to A cover the same pixels, so a
    // line can be taken off by drawing it in the other direction.
    if (xMajor ? dx < 0 : dy < 0) {
        std::swap(A, B);
        dx = -dx;
        dy = -dy;
    }
    // Steps along the long axis, limited to the clip's span on it.
    const int64_t major0 = xMajor ? A.x() : A.y();
    const int64_t len = xMajor ? dx : dy;
    // lo and hi bound the steps to those inside the clip, so the loop's cost follows the visible
    // part, not the line's length. hi is exclusive: it is at most len, which leaves out the last
    // pixel, and the 1 added keeps the clip's last column or row.
    const int64_t lo = std::max<int64_t>(0, int64_t(xMajor ? clip.left() : clip.top()) - major0);
    const int64_t hi = std::min<int64_t>(len, int64_t(xMajor ? clip.right() : clip.bottom()) - major0 + 1);
    const int64_t minor0 = xMajor ? A.y() : A.x(), minorD = xMajor ? dy : dx;
    const int minorLo = xMajor ? clip.top() : clip.left(), minorHi = xMajor ? clip.bottom() : clip.right();
    if (lo >= hi)
        return true;
    // minor0 + floor(i * minorD / len), stepped without a division a pixel.
    int64_t q = floorDiv(lo * minorD, len);
    int64_t r = lo * minorD - q * len;
    const int64_t stepQ = floorDiv(minorD, len);
    const int64_t stepR = minorD - stepQ * len;
    uchar *bits = img.bits();
    const qsizetype stride = img.bytesPerLine();
    for (int64_t i = lo; i < hi; ++i) {
        const int64_t m = minor0 + q;
        // The short axis is tested pixel by pixel, because lo and hi limit the long axis only;
        // without the test a slanted line would write outside the clip or the image.
        if (m >= minorLo && m <= minorHi) {
            const int64_t x = xMajor ? major0 + i : m, y = xMajor ? m : major0 + i;
            QRgb *p = reinterpret_cast<QRgb *>(bits + y * stride) + x;
            *p = ~(src ^ *p) | 0xFF000000u;
        }
        q += stepQ;
        r += stepR;
        if (r >= len) {
            r -= len;
            ++q;
        }
    }
    return true;
}

void DrawScreenLine(QPainter &C, QPoint A, QPoint B)
{
    if (!DrawNotXorLineFast(C, A, B))
        C.drawLine(A, B);
}

// A rectangle or, when at most one pixel wide or high, one line.
void DrawBoxOrLine(QPainter &C, int X1, int Y1, int X2, int Y2)
{
    // At this size GdiRect would return a box of zero width or height, so the line between the two
    // corners stands in for the outline.
    if (std::abs(X2 - X1) <= 1 || std::abs(Y2 - Y1) <= 1)
        DrawScreenLine(C, QPoint(X1, Y1), QPoint(X2, Y2));
    else
        C.drawRect(GdiRect(X1, Y1, X2, Y2));
}

// Screen millimetres per drawing unit. Multiplied by the pixels per millimetre of an axis it gives
// pixels, so 5 / ScreenScale() is a length that shows as 5 mm at any zoom.
double ScreenScale()
{
    const TDraftState &s = DraftState();
    return s.KFokno * s.mstb;
}

// Tested before a radius is cast to int, where a value out of range has no defined result. NaN
// fails the comparison too, so the figure is not drawn.
bool CanvasPixelOk(double V)
{
    return std::fabs(V) < double(1 << 30);
}

} // namespace

uint32_t SheetBackgroundColor()
{
    return ColorSettings().ColorFon;
}

uint32_t RubberColor()
{
    return ColorSettings().SysColor;
}

uint32_t HighlightMarkColor()
{
    return ColorSettings().jrk_color;
}

// ---------------------------------------------------------------------------
// Transforms

void WorldToScreen(int &X, int &Y, double x, double y)
{
    const TDraftState &s = DraftState();
    const double k = s.mstb * s.KFokno;
    const double xs = (x - s.Xokno) * k * s.PixPerMmX;
    const double ys = k * (y - s.Yokno) * s.PixPerMmY;
    // The comparisons are written negated so that NaN also takes this branch. Both coordinates are
    // replaced together, as one valid coordinate beside a bad one would put the point on an edge
    // of the view.
    if (!(std::fabs(xs) <= INT_MAX) || !(std::fabs(s.PaintHeight - ys) <= INT_MAX)) {
        X = FarPixel;
        Y = FarPixel;
        return;
    }
    // The rounding mode in force is to nearest, halves to even.
    X = int(std::nearbyint(xs));
    // Pixel rows grow downwards and drawing y upwards, hence the subtraction from the height: with
    // PaintHeight 600 and ys 100.4 the row is 500. The offset is rounded first and then
    // subtracted, which settles the halves: ys 100.5 rounds to 100 and also gives 500.
    Y = int(s.PaintHeight - std::nearbyint(ys));
}

QPoint WorldToScreen(const Pnt &P)
{
    int x = 0, y = 0;
    WorldToScreen(x, y, P.xp, P.yp);
    return {x, y};
}

// The inverse of WorldToScreen up to its rounding, so a point taken to pixels and back may move by
// up to half a pixel. The scales and pixel densities are divisors and must not be zero.
void ScreenToWorld(int X, int Y, double &x, double &y)
{
    const TDraftState &s = DraftState();
    x = X / s.PixPerMmX / s.KFokno / s.mstb + s.Xokno;
    y = (s.PaintHeight - Y) / s.PixPerMmY / s.KFokno / s.mstb + s.Yokno;
}

// The global position is returned whether or not the cursor moves, so with Move false this is a
// plain conversion. The cursor is set from the main thread only; without a paint box the pixels
// are passed on unconverted.
QPoint MoveCursorTo(int X, int Y, bool Move)
{
    const IDraftPaintBox *box = DraftState().TekPaintBox;
    const QPoint global = box ? box->MapToGlobal(QPoint(X, Y)) : QPoint(X, Y);
    if (Move && IsMainThread())
        QCursor::setPos(global);
    return global;
}

// ---------------------------------------------------------------------------
// Pens and the plotter

void SetPen(uint32_t Color, TDraftPenMode Mode, int Width)
{
    QPainter *c = Canvas();
    if (!c)
        return;
    c->setRenderHint(QPainter::Antialiasing, false);
    c->setCompositionMode(Mode == pmNotXor ? NotXorMode(*c) : QPainter::CompositionMode_SourceOver);
    QPen pen(ToQColor(Color));
    // Previews are scaled when shown: their lines stay one pixel wide.
    pen.setWidth(PreviewHairlines() ? 0 : std::max(Width, 1));
    pen.setCapStyle(Width > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    c->setPen(pen);
}

// Picks colour, mode and width from the line type. A negative type draws in the background colour,
// which wipes the line of the same positive type, as the width comes from the absolute value.
// Types from 100 up use not-xor in the caller's colour, even with Highlight set.
void SetPenLineType(int LineType, uint32_t Color, bool Highlight)
{
    if (!Canvas())
        return;
    const TVtParamsLines &l = LineSettings();
    const TDraftState &s = DraftState();
    const int type = std::abs(LineType);
    int width = l.AllTonk ? l.WidthAllTonk : type == 1 || type == 5 ? l.WidthTolst : l.WidthTonk;
    uint32_t color = Highlight ? 0xFFFF00 : Color;
    TDraftPenMode mode = pmCopy;
    if (LineType < 0) {
        color = SheetBackgroundColor();
    } else if (LineType >= 100) {
        color = Color;
        mode = pmNotXor;
        width = 1;
    }
    if (type == ltOwnWidth) {
        if (l.AllTonk) {
            width = l.WidthAllTonk;
        } else {
            double custom = l.WidthCustom;
            // A stored width beyond 1000 either way counts as spoilt and becomes 1; on the main
            // thread the correction is also written back to the settings.
            if (std::fabs(custom) > 1000) {
                custom = 1.0;
                if (MainSettings())
                    VtParams->Lines()->WidthCustom = custom;
            }
            // The own width is in millimetres and grows with the zoom. When it comes out thinner
            // than the thick line it is set one above it: with WidthTolst 3, a result of 2 pixels
            // becomes 4.
            width = int(std::nearbyint(custom * s.KFokno * s.PixPerMmX * s.mstb));
            if (width < l.WidthTolst)
                width = l.WidthTolst + 1;
        }
    }
    SetPen(color, mode, width);
}

// A plotter with two separate pen positions: drawing units for a buffer, pixels for the screen.
// Lift the pen at the start point in the same mode before the first stroke, or it begins where the
// previous figure of that mode ended. Strokes of no length are skipped, on the screen also those
// whose ends fall on one pixel. The position moves even when nothing is drawn.
void PlotTo(bool PenDown, TOblBufer *Buf, double x, double y)
{
    TDraftState &s = DraftState();
    const Pnt p{x, y};
    if (Buf) {
        if (PenDown && !(p == s.PlotLast))
            AddLin(Buf, s.LineTypeColors[1], 1, 0, 0, -1, LIN{s.PlotLast, p});
        s.PlotLast = p;
        return;
    }
    int px = 0, py = 0;
    WorldToScreen(px, py, x, y);
    if (PenDown && (px != s.PlotLastX || py != s.PlotLastY))
        if (QPainter *c = Canvas())
            DrawScreenLine(*c, QPoint(s.PlotLastX, s.PlotLastY), QPoint(px, py));
    s.PlotLastX = px;
    s.PlotLastY = py;
}

void PlotCircle(TOblBufer *Buf, double x, double y, double r)
{
    if (Buf) {
        AddOkr(Buf, DraftState().LineTypeColors[1], 1, -1, OKR{{x, y}, r});
        return;
    }
    // The two radii are scaled apart, so a circle stays round to the eye where the pixels are not
    // square. The brush is cleared for the call, as the ellipse would be filled with whatever
    // brush was left.
    QPainter *c = Canvas();
    if (!c)
        return;
    const TDraftState &s = DraftState();
    const double rx = r * ScreenScale() * s.PixPerMmX, ry = r * ScreenScale() * s.PixPerMmY;
    const QPoint o = WorldToScreen(Pnt{x, y});
    if (!CanvasPixelOk(rx) || !CanvasPixelOk(ry))
        return;
    c->save();
    c->setBrush(Qt::NoBrush);
    c->drawEllipse(QPoint(o.x(), o.y()), int(std::nearbyint(rx)), int(std::nearbyint(ry)));
    c->restore();
}

void FillSheetBackground()
{
    QPainter *c = Canvas();
    if (!c)
        return;
    const IDraftPaintBox *box = DraftState().TekPaintBox;
    // The paint box gives the size to fill; if there is none or it is empty, the whole device is
    // filled instead.
    QRect r = box ? QRect(0, 0, box->Width(), box->Height()) : QRect();
    if (r.isEmpty() && c->device())
        r = QRect(0, 0, c->device()->width(), c->device()->height());
    c->save();
    c->setCompositionMode(QPainter::CompositionMode_Source);
    c->fillRect(r, ToQColor(SheetBackgroundColor()));
    c->restore();
    // Set after the restore on purpose: callers get the canvas back with no brush, whatever it had
    // before.
    c->setBrush(Qt::NoBrush);
}

void ClearSheetScreen()
{
    // The fill must come first. The grid is drawn in not-xor mode, so over a grid still on the
    // screen it would remove the dots instead of showing them.
    FillSheetBackground();
    if (MainSettings() && VtParams->Drawing()->ShowGrig())
        DrawGrid(true);
}

// Also stores Show in the settings on the main thread. With Show false nothing is painted, so dots
// already on the screen stay until the sheet is cleared.
void DrawGrid(bool Show)
{
    if (MainSettings())
        VtParams->Drawing()->SetShowGrig(Show);
    QPainter *c = Canvas();
    if (!Show || !c)
        return;
    const TDraftState &s = DraftState();
    const double step = MainSettings() ? VtParams->Drawing()->GridStep : TVtParamsDrawing().GridStep;
    // No grid for steps under 1 or for nodes less than 10 pixels apart, where the dots would crowd
    // the sheet and their number would soar. The negated test also refuses NaN.
    if (!(step >= 1) || std::trunc(step * s.PixPerMmX * s.KFokno * s.mstb) < 10)
        return;
    const double left = s.OknoMin.xp, bottom = s.OknoMin.yp;
    // The first column is a whole number of steps from Xlsk and lies left of the window edge, so
    // the grid stays tied to that origin while the view moves. With Xlsk 0, step 10 and left edge
    // -25: trunc(2.5) + 1 is 3, so x0 is -30.
    const double x0 = s.Xlsk - step * (std::trunc((s.Xlsk - left) / step) + 1);
    const double y0 = s.Ylsk - step * (std::trunc((s.Ylsk - bottom) / step) + 1);
    const long cols = std::lround((s.OknoMax.xp - left) / step) + 2;
    const long rows = std::lround((s.OknoMax.yp - bottom) / step) + 2;
    c->save();
    SetPen(0, pmNotXor, 1);
    QPolygon nodes;
    // The limit applies to the memory reserved in advance, not to the number of nodes added.
    nodes.reserve(int(std::min(cols * rows, 1L << 22)));
    for (long i = 0; i < cols; ++i)
        for (long j = 0; j < rows; ++j)
            nodes.append(WorldToScreen(Pnt{x0 + i * step, y0 + j * step}));
    c->drawPoints(nodes);
    c->restore();
}

void DrawGridDot(double x, double y)
{
    Rubber(0, 1, [&](QPainter &c) { c.drawPoint(WorldToScreen(Pnt{x, y})); });
}

// ---------------------------------------------------------------------------
// Rubber figures and marks

void DrawRubberLine(const Pnt &P1, const Pnt &P2)
{
    QPoint a, b;
    QPainter *c = Canvas();
    if (!c || !ClippedPixels(P1, P2, a, b))
        return;
    // Within a rubber image the pen is set once for all its lines.
    if (HasRubberPen(*c, RubberColor(), 1))
        DrawScreenLine(*c, a, b);
    else
        Rubber(RubberColor(), 1, [&](QPainter &c) { DrawScreenLine(c, a, b); });
}

bool CanvasHasRubberPen()
{
    const QPainter *c = Canvas();
    return c && HasRubberPen(*c, RubberColor(), 1);
}

TRubberPenScope::TRubberPenScope() : FCanvas(Canvas())
{
    if (!FCanvas)
        return;
    FCanvas->save();
    const QPaintDevice *device = FCanvas->device();
    // A layer is opened only if this thread has none yet and the target is a plain 32-bit image,
    // the format the merge writes. Otherwise strokes go straight to the current canvas: an outer
    // scope's layer, or the target itself.
    if (!RubberLayer && device && device->devType() == QInternal::Image) {
        const auto &target = *static_cast<const QImage *>(device);
        if (target.format() == QImage::Format_RGB32 && target.devicePixelRatio() == 1) {
            TRubberLayer &l = RubberLayerState;
            if (!l.Image || l.Image->size() != target.size())
                l.Image = std::make_unique<QImage>(target.size(), QImage::Format_ARGB32_Premultiplied);
            l.Image->fill(Qt::transparent);
            l.Painter = std::make_unique<QPainter>(l.Image.get());
            // The transform goes in before the clip, because the clip region is in logical
            // coordinates and is read through the transform in force. Strokes then land on the
            // same pixels as on the target, which lets the merge copy by position.
            l.Painter->setWorldTransform(FCanvas->deviceTransform());
            if (FCanvas->hasClipping())
                l.Painter->setClipRegion(FCanvas->clipRegion());
            l.Painter->setFont(FCanvas->font());
            l.Owner = this;
            RubberLayer = l.Painter.get();
            // From here until the scope ends, everything that asks for the current canvas draws
            // into the layer.
            DraftState().TekCanvas = RubberLayer;
        }
    }
    SetPen(RubberColor(), pmNotXor, 1);
    Canvas()->setBrush(Qt::NoBrush);
}

// Scopes must end in the reverse order of their creation, and the canvas and its image must live
// until then: this writes to the image and then undoes the constructor's save.
TRubberPenScope::~TRubberPenScope()
{
    if (!FCanvas)
        return;
    if (TRubberLayer &l = RubberLayerState; l.Owner == this) {
        // The painter is ended before the layer's pixels are read, and the canvas is put back
        // before the merge.
        l.Painter->end();
        l.Painter.reset();
        l.Owner = nullptr;
        RubberLayer = nullptr;
        DraftState().TekCanvas = FCanvas;
        auto &target = *static_cast<QImage *>(FCanvas->device());
        const int w = std::min(target.width(), l.Image->width()), h = std::min(target.height(), l.Image->height());
        for (int y = 0; y < h; ++y) {
            const QRgb *src = reinterpret_cast<const QRgb *>(l.Image->constScanLine(y));
            QRgb *dst = reinterpret_cast<QRgb *>(target.scanLine(y));
            // Untouched layer pixels have alpha 0 and leave the target alone; a touched one
            // inverts its target pixel once, however many strokes crossed it. Black on white gives
            // ~(0 ^ 0xFFFFFF), black, and the same image again gives white back.
            for (int x = 0; x < w; ++x)
                if (const QRgb c = src[x]; qAlpha(c) != 0)
                    dst[x] = ~(qUnpremultiply(c) ^ dst[x]) | 0xFF000000u;
        }
    }
    FCanvas->restore();
}

// The shaft plus two barbs at 12 degrees either side of the way back from P2, 5 mm long on the
// screen at any zoom. Equal points give no direction, so nothing is drawn.
void DrawRubberArrow(const Pnt &P1, const Pnt &P2)
{
    if (!Canvas() || PntEqual(P1, P2))
        return;
    const double len = 5 / ScreenScale();
    const double back = PntAngle(P2, P1);
    Rubber(RubberColor(), 1, [&](QPainter &c) {
        QPoint a, b;
        if (ClippedPixels(P1, P2, a, b))
            DrawScreenLine(c, a, b);
        for (double turn : {12 * Deg, -12 * Deg}) {
            Pnt q;
            PolarPnt(P2, q, back + turn, len);
            if (ClippedPixels(P2, q, a, b))
                DrawScreenLine(c, a, b);
        }
    });
}

void DrawRubberCircle(const Pnt &Centre, const Pnt &P)
{
    if (!Canvas())
        return;
    const TDraftState &s = DraftState();
    const double r = std::hypot(P.xp - Centre.xp, P.yp - Centre.yp) * ScreenScale();
    const double rx = r * s.PixPerMmX, ry = r * s.PixPerMmY;
    if (!CanvasPixelOk(rx) || !CanvasPixelOk(ry))
        return;
    const QPoint o = WorldToScreen(Centre);
    const int ix = int(std::nearbyint(rx)), iy = int(std::nearbyint(ry));
    Rubber(RubberColor(), 1, [&](QPainter &c) { c.drawEllipse(GdiRect(o.x() - ix, o.y() - iy, o.x() + ix, o.y() + iy)); });
}

void DrawRubberWindow(const Pnt &P1, const Pnt &P2)
{
    const QPoint a = WorldToScreen(P1), b = WorldToScreen(P2);
    Rubber(HighlightMarkColor(), 1, [&](QPainter &c) { DrawBoxOrLine(c, a.x(), a.y(), b.x(), b.y()); });
}

// The axis-parallel rectangle with diagonal P to A, turned about P until A points towards B; B
// sets the direction only, not the size. With P (0,0), A (4,3) and B (-3,4) the turn is 90 degrees
// and A lands on (-3,4). Corners receives the turned corners next to and opposite P, even when
// there is no canvas.
void DrawRubberRotatedRect(const Pnt &P, const Pnt &A, const Pnt &B, std::array<Pnt, 3> &Corners)
{
    double turn = PntAngle(P, B) - PntAngle(P, A);
    if (turn < 0)
        turn += 2 * Pi;
    Corners = {Pnt{A.xp, P.yp}, A, Pnt{P.xp, A.yp}};
    for (Pnt &q : Corners)
        TransformPnt(q, P, turn, P.xp, P.yp, 1);
    const std::array<Pnt, 4> ring{P, Corners[0], Corners[1], Corners[2]};
    for (size_t i = 0; i < ring.size(); ++i)
        DrawRubberLine(ring[i], ring[(i + 1) % ring.size()]);
}

// Takes pixels, not drawing units. Kind 0 is removed by drawing it again; 1 and 3 paint over the
// sheet and are wiped by a kind from the default branch, which draws the same frame in the
// background colour.
void DrawDashFrame(int Kind, int X1, int Y1, int X2, int Y2)
{
    QPainter *c = Canvas();
    if (!c)
        return;
    c->save();
    switch (Kind) {
    case 0:
        SetPen(RubberColor(), pmNotXor, 1);
        break;
    case 1:
        SetPen(RubberColor(), pmCopy, 1);
        break;
    case 3:
        SetPen(0xFFFF00, pmCopy, 1);
        break;
    default:
        SetPen(SheetBackgroundColor(), pmCopy, 1);
        break;
    }
    // The dash style is added after SetPen, which makes a solid pen. It also keeps the frame out
    // of the fast line path, which takes solid pens only.
    QPen pen = c->pen();
    pen.setStyle(Qt::DashLine);
    c->setPen(pen);
    c->setBrush(Qt::NoBrush);
    DrawBoxOrLine(*c, X1, Y1, X2, Y2);
    c->restore();
}

void DrawPointMark(const Pnt &P)
{
    const QPoint q = WorldToScreen(P);
    // GdiRect leaves out the far edges, so the bottom offset of 5 makes the mark reach 4 pixels
    // both above and below the point.
    Rubber(HighlightMarkColor(), 1, [&](QPainter &c) { c.drawRect(GdiRect(q.x() - 4, q.y() - 4, q.x() + 4, q.y() + 5)); });
}

void DrawSnapMark(const Pnt &P)
{
    const QPoint q = WorldToScreen(P);
    Rubber(0xFF0000, 1, [&](QPainter &c) { c.drawRect(GdiRect(q.x() - 6, q.y() - 6, q.x() + 6, q.y() + 6)); });
}

namespace {

void Cross(QPainter &C, const QPoint &Q)
{
    C.drawLine(Q.x() - 10, Q.y() - 10, Q.x() + 10, Q.y() + 10);
    C.drawLine(Q.x() - 10, Q.y() + 10, Q.x() + 10, Q.y() - 10);
}

} // namespace

void DrawCrossMark(const Pnt &P)
{
    const QPoint q = WorldToScreen(P);
    Rubber(HighlightMarkColor(), 1, [&](QPainter &c) { Cross(c, q); });
}

void DrawCrossCircleMark(const Pnt &P)
{
    const QPoint q = WorldToScreen(P);
    Rubber(HighlightMarkColor(), 1, [&](QPainter &c) {
        Cross(c, q);
        c.drawEllipse(GdiRect(q.x() - 10, q.y() - 10, q.x() + 10, q.y() + 10));
    });
}

void DrawLskMark(const Pnt &P)
{
    const QPoint q = WorldToScreen(P);
    const int x = q.x(), y = q.y();
    Rubber(ColorSettings().LskColor, ColorSettings().LskSize, [&](QPainter &c) {
        // Offsets are in pixels, so the mark keeps its size at any zoom; up is the negative
        // direction of rows.
        const QPoint axes[] = {{x, y - 44}, {x, y}, {x + 44, y}};
        c.drawPolyline(axes, 3);
        const QPoint up[] = {{x - 5, y - 27}, {x, y - 43}, {x + 5, y - 27}};
        c.drawPolyline(up, 3);
        const QPoint right[] = {{x + 27, y - 5}, {x + 43, y}, {x + 27, y + 5}};
        c.drawPolyline(right, 3);
    });
}

// ---------------------------------------------------------------------------
// Line ends

namespace {

// The strokes of one mark: into the buffer through the plotter, or on the
// target clipped, in the current pen.
class TMarkPen
{
public:
    // Unit is the length in drawing units of one sheet millimetre. Stroke and Circle multiply by
    // it; Segment and Fill take finished points.
    TMarkPen(TOblBufer *Buf, double Unit) : FBuf(Buf), FUnit(Unit) {}

    // A stroke of Len sheet millimetres at Angle from P; returns its end.
    Pnt Stroke(const Pnt &P, double Angle, double Len)
    {
        Pnt q;
        PolarPnt(P, q, Angle, Len * FUnit);
        Segment(P, q);
        return q;
    }
    void Segment(const Pnt &A, const Pnt &B)
    {
        if (FBuf) {
            // The pen is lifted to A first, so a stroke does not depend on where the last one
            // ended.
            PlotTo(false, FBuf, A.xp, A.yp);
            PlotTo(true, FBuf, B.xp, B.yp);
            return;
        }
        QPoint a, b;
        if (QPainter *c = Canvas(); c && ClippedPixels(A, B, a, b))
            DrawScreenLine(*c, a, b);
    }
    void Circle(const Pnt &C, double R) { PlotCircle(FBuf, C.xp, C.yp, R * FUnit); }
    void Fill(const std::array<Pnt, 3> &Corners)
    {
        QPainter *c = Canvas();
        // A buffer gets the outline strokes only; the filling exists on the screen alone.
        if (FBuf || !c)
            return;
        QPolygon poly;
        for (const Pnt &p : Corners)
            poly << WorldToScreen(p);
        c->save();
        c->setBrush(c->pen().color());
        c->drawPolygon(poly);
        c->restore();
    }
    double Unit() const { return FUnit; }

private:
    TOblBufer *FBuf;
    double FUnit;
};

} // namespace

// Beta is measured from the direction pl1 to pl2: 0 at the start and Pi at the end make h point
// into the segment from either anchor. A segment of no length has no direction and gets no mark.
// With a buffer no canvas is needed.
void DrawLineEnd(int EndType, const LIN &L, TOblBufer *Buf, double Beta, double Ax, double Ay)
{
    if (!Buf && !Canvas())
        return;
    if (PntEqual(L.pl1, L.pl2))
        return;
    const TDraftState &s = DraftState();
    const double theta = PntAngle(L.pl1, L.pl2);
    const double h = Beta + theta;
    const double A = s.ParRazmer80.strrazmm;   // the sheet's arrow size
    const double len = std::hypot(L.xl2() - L.xl1(), L.yl2() - L.yl1());
    // Dividing by the view scale keeps a mark at its size in sheet millimetres whatever mstb is;
    // the model triangle is instead sized directly in drawing units.
    TMarkPen pen(Buf, EndType == LineEndTriangleModel ? 1.0 : 1 / s.mstb);
    const Pnt anchor{Ax, Ay};
    // The point a third of the segment along h, for the marks of 10..15.
    auto third = [&] {
        Pnt w;
        PolarPnt(anchor, w, h, len / 3);
        return w;
    };
    switch (EndType) {
    case 1:
        pen.Stroke(anchor, h + 12 * Deg, A);
        pen.Stroke(anchor, h - 12 * Deg, A);
        break;
    case 2: {
        // Turns the arrow outwards: Beta 0 gives Pi and Beta Pi gives 0, so at both ends the
        // strokes leave the segment instead of running along it.
        const double b = std::fabs(Beta - Pi);
        pen.Stroke(anchor, theta + b + 12 * Deg, A);
        pen.Stroke(anchor, theta + b - 12 * Deg, A);
        pen.Stroke(anchor, theta + b, 1.6 * A);
        break;
    }
    case 3:
        pen.Stroke(anchor, theta + 45 * Deg, A / 2);
        pen.Stroke(anchor, theta + 225 * Deg, A / 2);
        break;
    case 4:
        pen.Circle(anchor, 1);
        break;
    case 5:
        pen.Stroke(anchor, h - 10 * Deg, A);
        break;
    case 6:
        pen.Stroke(anchor, h + 10 * Deg, A);
        break;
    case 7:
        pen.Circle(anchor, 2);
        break;
    case 8:
    case 9: {
        // These strokes use fixed angles, up and then left, so the mark stays upright whatever the
        // direction of the line.
        const Pnt top = pen.Stroke(anchor, Pi / 2, 5);
        pen.Stroke(top, Pi, 3);
        if (EndType == 9)
            pen.Circle(anchor, 2);
        break;
    }
    case 10:
    case 15: {
        const Pnt w = third();
        if (EndType == 10) {
            pen.Stroke(anchor, h + 10 * Deg, 5);
            pen.Stroke(anchor, h - 10 * Deg, 5);
        }
        for (double a : {90.0, -90.0})
            pen.Stroke(w, h + a * Deg, 2.5);
        for (double a : {45.0, -45.0})
            pen.Stroke(w, h + a * Deg, 3.5);
        break;
    }
    case 11:
    case 14: {
        const Pnt w = third();
        if (EndType == 11) {
            pen.Stroke(anchor, h + 10 * Deg, 5);
            pen.Stroke(anchor, h - 10 * Deg, 5);
        }
        // Each side is a chain of four unit strokes at 90, 60, 30 and 0 degrees from h, mirrored
        // for the other side. It approximates a quarter arc that ends about 2.37 along h and 2.37
        // aside from w.
        for (double side : {1.0, -1.0}) {
            double a = h + side * 90 * Deg;
            Pnt p = pen.Stroke(w, a, 1);
            for (int i = 0; i < 3; ++i) {
                a -= side * 30 * Deg;
                p = pen.Stroke(p, a, 1);
            }
        }
        break;
    }
    case 12: {
        Pnt w;
        // Steps back 2.5 without drawing, opposite to the first stroke, so that this stroke of 5
        // has its middle on the third point. PolarPnt knows nothing of the unit, hence the
        // explicit factor.
        PolarPnt(third(), w, h + 240 * Deg, 2.5 * pen.Unit());
        w = pen.Stroke(w, h + 60 * Deg, 5);
        w = pen.Stroke(w, h - 60 * Deg, 5);
        pen.Stroke(w, h + 60 * Deg, 5);
        break;
    }
    case 13:
    case LineEndTriangleModel: {
        // An equilateral triangle of side 5 with the middle of its base on the anchor. With h
        // along x: c1 is (0, 2.5), c2 (4.33, 0), c3 (0, -2.5), and the last half side closes at
        // the anchor.
        double a = h + 90 * Deg;
        const Pnt c1 = pen.Stroke(anchor, a, 2.5);
        a -= 120 * Deg;
        const Pnt c2 = pen.Stroke(c1, a, 5);
        a -= 120 * Deg;
        const Pnt c3 = pen.Stroke(c2, a, 5);
        a -= 120 * Deg;
        pen.Stroke(c3, a, 2.5);
        pen.Fill({c1, c2, c3});
        break;
    }
    default:
        break;
    }
}

void DrawRubberLineEnds(int Start, int End, const LIN &L)
{
    QPainter *c = Canvas();
    if (!c || (Start == 0 && End == 0))
        return;
    // The marks leave the pen as they found it.
    const auto marks = [&](QPainter &) {
        if (Start != 0)
            DrawLineEnd(Start, L, nullptr, 0, L.pl1.xp, L.pl1.yp);
        if (End != 0)
            DrawLineEnd(End, L, nullptr, Pi, L.pl2.xp, L.pl2.yp);
    };
    // Inside a rubber image the pen is already right, so the marks are drawn without saving and
    // setting it for each line.
    if (HasRubberPen(*c, RubberColor(), 1))
        marks(*c);
    else
        Rubber(RubberColor(), 1, marks);
}
