// Lettering of drafting texts against Qt's own text engine, in the same font
// (the drafting font, registered with the application's font table):
// measuring 10,000 lines of Russian text against
// QFontMetricsF::horizontalAdvance (the width of one run of text, no line
// layout), drawing them into an image against QPainter::drawText.
#include "BenchRatio.h"
#include "BenchDraftFont.h"

#include "draft2d/model/FontRenderer.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QFontMetricsF>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int LineCount = 10000;
constexpr double PixelSize = 14;   // the em of both sides, in pixels

// The lines are built once, on the first call, and then shared. The generator's seed is fixed, so
// both sides measure and draw the same text on every run.
const QStringList &Lines()
{
    static const QStringList lines = [] {
        const QStringList words = QString::fromUtf8(
            "Деталь корпуса шкафа фасад дверца петля ручка кромка толщина 16 мм ширина 450 высота 720 "
            "паз отверстие 5 шт. сверление глубина 12,5 материал ЛДСП белый дуб сонома сборка "
            "чертёж лист масштаб 1:2 вид разрез А-А допуск ±0,2 угол 90° радиус R3")
                                        .split(u' ');
        std::mt19937 rng(36);
        QStringList out;
        for (int i = 0; i < LineCount; ++i) {
            QString l;
            // The remainder is 0 to 5, so a line has 3 to 8 words.
            const int n = 3 + int(rng() % 6);
            for (int w = 0; w < n; ++w)
                l += (w ? " " : "") + words[int(rng() % words.size())];
            out << l;
        }
        return out;
    }();
    return lines;
}

QFont PeerFont()
{
    return DraftPeerFont(PixelSize);
}

// The text height that gives the drafting layout the same em.
double OurHeight()
{
    return DraftHeightForEm(PixelSize);
}

double OurTotal()
{
    const double h = OurHeight();
    double sum = 0;
    for (const QString &l : Lines())
        sum += TFontRenderer::TextWidth(nullptr, false, 0, h, 1, l, {});
    return sum;
}

double PeerTotal()
{
    // One metrics object serves the whole pass; its construction is part of the timed total.
    const QFontMetricsF metrics(PeerFont());
    double sum = 0;
    for (const QString &l : Lines())
        sum += metrics.horizontalAdvance(l);
    return sum;
}

void BM_TextWidth_Ours(benchmark::State &state)
{
    // Qt's total is taken before the loop, so it adds nothing to the measured time.
    const double want = PeerTotal();
    double sum = 0;
    for (auto _ : state) {
        sum = OurTotal();
        benchmark::DoNotOptimize(sum);
    }
    // The sum of the last pass must lie within 1% of Qt's: for a want of 1000, 995 passes and 1011
    // fails.
    BenchExpect(state, std::fabs(sum / want - 1) < 0.01, "widths as Qt measures them");
}

void BM_TextWidth_HorizontalAdvance(benchmark::State &state)
{
    double sum = 0;
    for (auto _ : state) {
        sum = PeerTotal();
        benchmark::DoNotOptimize(sum);
    }
}

constexpr int ImageSize = 1024;

// Image must stay declared before Painter: members are destroyed in reverse order, and a painter
// has to let go of its image before the image goes.
struct TCanvas
{
    QImage Image{ImageSize, ImageSize, QImage::Format_ARGB32_Premultiplied};
    QPainter Painter;
    TCanvas()
    {
        Image.fill(Qt::white);
        Painter.begin(&Image);
        Painter.setPen(Qt::black);
        Painter.setRenderHint(QPainter::TextAntialiasing);
    }
    // Counts the pixels darker than mid grey. It ends the painter first, so nothing more can be
    // drawn on the canvas afterwards.
    int Ink()
    {
        Painter.end();
        int n = 0;
        for (int y = 0; y < ImageSize; ++y)
            for (int x = 0; x < ImageSize; ++x)
                n += qGray(Image.pixel(x, y)) < 128;
        return n;
    }
};

QPointF LinePos(int i)
{
    return {4.0 + (i % 3) * 340, 20.0 + (i / 3 % 50) * 20};
}

void DrawOurs(TCanvas &c)
{
    // This state is shared and is not put back afterwards, so each call sets the scale and paint
    // height it needs.
    TDraftState &s = DraftState();
    s.PixPerMmX = s.PixPerMmY = 1;
    s.PaintHeight = ImageSize;
    const double h = OurHeight();
    int i = 0;
    for (const QString &l : Lines()) {
        const QPointF p = LinePos(i++);
        // The y is turned over against the image height: a row 20 below the top is passed as 1004.
        TFontRenderer::DrawText(&c.Painter, false, 0, h, 1, p.x(), ImageSize - p.y(), l, {}, nullptr);
    }
}

void DrawPeer(TCanvas &c)
{
    c.Painter.setFont(PeerFont());
    int i = 0;
    for (const QString &l : Lines())
        c.Painter.drawText(LinePos(i++), l);
}

void BM_Draw_Ours(benchmark::State &state)
{
    // The reference picture is drawn and counted once, outside the timed loop.
    TCanvas peer;
    DrawPeer(peer);
    const int want = peer.Ink();
    // Declared outside the loop so that the last canvas is still there for the ink count.
    std::unique_ptr<TCanvas> c;
    for (auto _ : state) {
        // Each pass starts on a new white image. Making it is timed here and in the peer's loop
        // alike, so the ratio compares equal work.
        c = std::make_unique<TCanvas>();
        DrawOurs(*c);
    }
    const int ink = c->Ink();
    // The division is whole: a want of 1003 allows a difference of up to 199. A blank peer image
    // fails too, since 0 < 0 is false.
    BenchExpect(state, std::abs(ink - want) < want / 5, "about as much ink as Qt's drawing");
}

void BM_Draw_DrawText(benchmark::State &state)
{
    std::unique_ptr<TCanvas> c;
    for (auto _ : state) {
        c = std::make_unique<TCanvas>();
        DrawPeer(*c);
    }
}

// The names registered here are repeated as strings in main, for the cold calls and the ratios;
// rename them together.
BENCHMARK(BM_TextWidth_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextWidth_HorizontalAdvance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw_DrawText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Fonts and images only: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform while the application is constructed, so the variable has to be set
    // before this line, and fonts are registered only after it.
    QGuiApplication app(argc, argv);
    RegisterDraftingFontWithGdi();
    // The first measuring and drawing in this fresh process, ours and the
    // peer's (each side's glyph caches still empty), then both warmed.
    ColdCall("TextWidth of 10,000 lines", "BM_TextWidth_Ours", OurTotal);
    ColdCall("horizontalAdvance of 10,000 lines (peer)", "BM_TextWidth_HorizontalAdvance", PeerTotal);
    {
        // Both canvases are made outside the cold calls, so those figures hold the drawing alone,
        // without creating the image.
        TCanvas ours, peer;
        ColdCall("drawing 10,000 lines", "BM_Draw_Ours", [&] { DrawOurs(ours); });
        ColdCall("QPainter::drawText of 10,000 lines (peer)", "BM_Draw_DrawText", [&] { DrawPeer(peer); });
    }
    OurTotal();
    PeerTotal();
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintRatio(rep, "TextWidth of 10,000 Russian lines / horizontalAdvance", "BM_TextWidth_Ours",
                   "BM_TextWidth_HorizontalAdvance", 1);
        PrintTimeRatio(rep, "drawing 10,000 lines into an image / QPainter::drawText", "BM_Draw_Ours",
                       "BM_Draw_DrawText", 2);
    });
}
