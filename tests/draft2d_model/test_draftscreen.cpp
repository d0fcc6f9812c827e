// The sheet screen layer: transforms, pens, the plotter, the grid, rubber
// figures and marks, line-end marks.
#include "draft2d/model/DraftScreen.h"

#include "draft2d/model/DraftCurves.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include <gtest/gtest.h>

#include "GoldenPicture.h"
#include "ScreenFixtures.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

using ScreenLayer = ScreenTest;

TEST_F(ScreenLayer, WorldToScreenAndBack)
{
    struct Case
    {
        double x, y;
        int X, Y;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 4 pixels per millimetre, 401 pixels high.
    const Case cases[] = {
        {10, 10, 40, 360},
        {0, 0, 0, 400},
        {1e12, 0, -100, -100},   // beyond the pixel range: outside every box
        {0, -1e12, -100, -100},
        {nan, 0, -100, -100},
        {0.125, 0, 0, 400},      // 0.5 pixel: halves to even
        {0.375, 0, 2, 400},      // 1.5
        {0.625, 0.375, 2, 398},  // 2.5 and 1.5
    };
    for (const Case &c : cases) {
        int X = 0, Y = 0;
        WorldToScreen(X, Y, c.x, c.y);
        EXPECT_EQ(X, c.X) << c.x << ", " << c.y;
        EXPECT_EQ(Y, c.Y) << c.x << ", " << c.y;
    }
    double x = 0, y = 0;
    ScreenToWorld(40, 360, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    View(200, 401, 2, 5, 5, 0.5);
    ScreenToWorld(40, 360, x, y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 15);
    EXPECT_EQ(MoveCursorTo(7, 9, false), QPoint(7, 9));   // a box that is no window
}

// The plotter into a buffer: a repeated point adds nothing; a pen-up move
// only moves.
TEST_F(ScreenLayer, PlotterAddsOneLinePerMove)
{
    TOblBufer buf(TempLayerNumber);
    PlotTo(false, &buf, 0, 0);
    PlotTo(true, &buf, 5, 0);
    PlotTo(true, &buf, 5, 0);
    EXPECT_EQ(buf.Count(), 1);
    PlotTo(false, &buf, 7, 7);
    PlotTo(true, &buf, 7, 9);
    ASSERT_EQ(buf.Count(), 2);
    const auto &l = static_cast<const TLin &>(*buf.Items(1));
    EXPECT_EQ(l.Tli, (LIN{{7, 7}, {7, 9}}));
    EXPECT_EQ(l.tipl, 1);
    EXPECT_EQ(l.tipns, 0);
    EXPECT_EQ(l.tipks, 0);

    // On the target: one stroke per new pixel.
    TImageTarget target(200, 401);
    PlotTo(false, nullptr, 10, 10);
    PlotTo(true, nullptr, 10, 10);
    EXPECT_TRUE(target.Blank());
    PlotTo(true, nullptr, 20, 10);
    EXPECT_FALSE(target.Blank(QRect(41, 359, 38, 3)));
}

TEST_F(ScreenLayer, PenWidthsByLineType)
{
    TSettingsScope settings;
    TVtParamsLines &l = *settings->Lines();
    l.WidthTolst = 2;
    l.WidthTonk = 1;
    l.WidthCustom = 0.1;   // 0.4 pixels at 4 px/mm: below a thick line
    TImageTarget target(20, 20);
    struct Case
    {
        int Type;
        int Width;
        QPainter::CompositionMode Mode;
    };
    const Case cases[] = {
        {1, 2, QPainter::CompositionMode_SourceOver},
        {5, 2, QPainter::CompositionMode_SourceOver},
        {2, 1, QPainter::CompositionMode_SourceOver},
        {8, 3, QPainter::CompositionMode_SourceOver},   // thick + 1
        {-8, 3, QPainter::CompositionMode_SourceOver},
        {101, 1, QPainter::RasterOp_NotSourceXorDestination},
        {-1, 2, QPainter::CompositionMode_SourceOver},
    };
    for (const Case &c : cases) {
        SetPenLineType(c.Type, 0x0000FF, false);
        EXPECT_EQ(target.Painter.pen().width(), c.Width) << c.Type;
        EXPECT_EQ(target.Painter.compositionMode(), c.Mode) << c.Type;
    }
    SetPenLineType(-1, 0x0000FF, false);
    EXPECT_EQ(target.Painter.pen().color(), QColor(Qt::white));   // erasing: the background
    SetPenLineType(2, 0x0000FF, true);
    EXPECT_EQ(target.Painter.pen().color(), QColor(0, 0xFF, 0xFF));   // 0xFFFF00 as BGR
    l.WidthCustom = 1.5;
    SetPenLineType(8, 0, false);
    EXPECT_EQ(target.Painter.pen().width(), 6);
    l.WidthCustom = 2000;   // a damaged setting is reset to 1
    SetPenLineType(8, 0, false);
    EXPECT_EQ(l.WidthCustom, 1.0);
    EXPECT_EQ(target.Painter.pen().width(), 4);
}

TEST_F(ScreenLayer, GridDrawnOnlyWithTenPixelsAStepButAlwaysStored)
{
    TSettingsScope settings;
    TVtParamsDrawing &d = *settings->Drawing();
    TImageTarget target(200, 401);
    d.GridStep = 2;   // 8 pixels
    DrawGrid(true);
    EXPECT_TRUE(d.ShowGrig());
    EXPECT_TRUE(target.Blank());
    DrawGrid(false);
    EXPECT_FALSE(d.ShowGrig());

    d.GridStep = 10;   // 40 pixels: nodes at 0, 40, 80 ... from the local origin
    DraftState().Xlsk = 5;
    DraftState().Ylsk = 5;
    DrawGrid(true);
    EXPECT_EQ(target.Image.pixel(20, 380), qRgb(0, 0, 0));   // (5, 5) inverted
    EXPECT_EQ(target.Image.pixel(60, 380), qRgb(0, 0, 0));
    EXPECT_EQ(target.Image.pixel(21, 380), qRgb(255, 255, 255));
    EXPECT_EQ(target.Image.pixel(20, 381), qRgb(255, 255, 255));
    DrawGrid(true);   // inverting twice: gone
    EXPECT_TRUE(target.Blank());
    d.GridStep = 10;
    target.Painter.fillRect(0, 0, 200, 401, Qt::red);
    ClearSheetScreen();   // background, then the grid shown
    EXPECT_EQ(target.Image.pixel(101, 100), qRgb(255, 255, 255));
    EXPECT_EQ(target.Image.pixel(20, 380), qRgb(0, 0, 0));
}

// Every rubber figure and mark drawn twice gives the picture back bit for
// bit, and draws something the first time.
TEST_F(ScreenLayer, RubberFiguresDrawnTwiceVanish)
{
    TImageTarget target(200, 401);
    // A picture underneath that is not plain.
    target.Painter.fillRect(0, 0, 100, 401, QColor(30, 120, 200));
    target.Painter.setPen(Qt::black);
    for (int x = 0; x < 200; x += 7)
        target.Painter.drawLine(x, 0, 200 - x, 400);
    const QImage before = target.Image.copy();
    std::array<Pnt, 3> corners{};
    const std::pair<const char *, std::function<void()>> figures[] = {
        {"line", [] { DrawRubberLine({-10, 20}, {30, 80}); }},
        {"arrow", [] { DrawRubberArrow({10, 20}, {30, 60}); }},
        {"circle", [] { DrawRubberCircle({25, 50}, {40, 50}); }},
        {"window", [] { DrawRubberWindow({5, 5}, {40, 70}); }},
        {"flat window", [] { DrawRubberWindow({5, 5}, {40, 5.1}); }},
        {"rotated", [&] { DrawRubberRotatedRect({20, 20}, {40, 30}, {10, 40}, corners); }},
        {"dash frame", [] { DrawDashFrame(0, 10, 10, 120, 90); }},
        {"point", [] { DrawPointMark({20, 20}); }},
        {"snap", [] { DrawSnapMark({20, 20}); }},
        {"cross", [] { DrawCrossMark({20, 20}); }},
        {"cross circle", [] { DrawCrossCircleMark({20, 20}); }},
        {"coordinate system", [] { DrawLskMark({20, 20}); }},
        {"grid dot", [] { DrawGridDot(20, 20); }},
        {"arc preview", [] { DrawArcLineType(1, 0xC0C0C0, 100, DUGA{true, {40, 20}, {20, 40}, {20, 20}}, 1, 13); }},
        {"dashed preview", [] { DrawCircleLineType(1, 0xC0C0C0, 103, OKR{{25, 50}, 15}); }},
    };
    for (const auto &[name, draw] : figures) {
        draw();
        EXPECT_GT(ChangedPixels(target.Image, before), 0) << name;
        draw();
        EXPECT_EQ(ChangedPixels(target.Image, before), 0) << name;
    }
    // The corners of the rectangle turned by the angle from P->A to P->B.
    const double turn = PntAngle({20, 20}, {10, 40}) - PntAngle({20, 20}, {40, 30});
    EXPECT_NEAR(corners[1].xp, 20 + std::hypot(20, 10) * std::cos(PntAngle({20, 20}, {40, 30}) + turn), 1e-9);
    EXPECT_NEAR(corners[0].xp, 20 + 20 * std::cos(turn), 1e-9);
    EXPECT_NEAR(corners[0].yp, 20 + 20 * std::sin(turn), 1e-9);
}

// Not-xor lines are written straight into the image: one pixel for each step
// along the long axis, moved by the painter's origin and kept to its clip.
TEST_F(ScreenLayer, NotXorLinesKeepToTheOriginAndTheClip)
{
    TImageTarget target(200, 401);
    const QImage white = target.Image.copy();
    const Pnt p1{5, 10}, p2{40, 30};
    const QPoint a = WorldToScreen(p1), b = WorldToScreen(p2);
    const int steps = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    ASSERT_GT(steps, 20);
    DrawRubberLine(p1, p2);
    EXPECT_EQ(ChangedPixels(target.Image, white), steps);
    DrawRubberLine(p1, p2);
    EXPECT_EQ(ChangedPixels(target.Image, white), 0);

    const QPoint shift(7, 3);
    const int cut = (a.x() + b.x()) / 2;
    target.Painter.translate(shift);
    target.Painter.setClipRect(QRect(0, 0, cut, 401));
    DrawRubberLine(p1, p2);
    const QRect box = QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                            QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
                          .translated(shift);
    int inside = 0;
    for (int y = 0; y < target.Image.height(); ++y)
        for (int x = 0; x < target.Image.width(); ++x)
            if (target.Image.pixel(x, y) != white.pixel(x, y)) {
                EXPECT_LT(x, cut + shift.x()) << x << "," << y;
                EXPECT_TRUE(box.contains(x, y)) << x << "," << y;
                ++inside;
            }
    EXPECT_GT(inside, steps / 3);
    DrawRubberLine(p1, p2);
    EXPECT_EQ(ChangedPixels(target.Image, white), 0);
}

// A segment wholly outside the window draws nothing; the marks have fixed
// pixel sizes.
TEST_F(ScreenLayer, ClippedFiguresAndMarkSizes)
{
    TImageTarget target(200, 401);
    DrawRubberLine({-30, 10}, {-5, 60});   // left of the window
    EXPECT_TRUE(target.Blank());
    DrawPointMark({10, 10});   // pixel (40, 360): the box (36, 356) .. (43, 364)
    EXPECT_FALSE(target.Blank(QRect(36, 356, 1, 1)));
    EXPECT_FALSE(target.Blank(QRect(43, 364, 1, 1)));
    EXPECT_TRUE(target.Blank(QRect(37, 357, 6, 7)));   // hollow
    EXPECT_TRUE(target.Blank(QRect(44, 356, 1, 10)));
}

// Line ends into a buffer: kinds, counts, lengths in paper millimetres and
// angles, one row per end type.
TEST_F(ScreenLayer, LineEndsIntoABuffer)
{
    const double scale = 2;   // paper millimetres are half a model unit
    DraftState().mstb = scale;
    DraftState().ParRazmer80.strrazmm = 5;
    struct Stroke
    {
        double Len;     // paper mm
        double Angle;   // degrees
    };
    struct Case
    {
        int Type;
        int Lines;
        int Circles;
        std::vector<Stroke> Strokes;   // in order, lines only
        double Radius;                 // paper mm, for circles
    };
    // The segment runs along +x from the anchor (0, 0); beta 0.
    const Case cases[] = {
        {1, 2, 0, {{5, 12}, {5, -12}}, 0},
        {2, 3, 0, {{5, 180 + 12}, {5, 180 - 12}, {8, 180}}, 0},
        {3, 2, 0, {{2.5, 45}, {2.5, 225}}, 0},
        {4, 0, 1, {}, 1},
        {5, 1, 0, {{5, -10}}, 0},
        {6, 1, 0, {{5, 10}}, 0},
        {7, 0, 1, {}, 2},
        {8, 2, 0, {{5, 90}, {3, 180}}, 0},
        {9, 2, 1, {{5, 90}, {3, 180}}, 2},
        {10, 6, 0, {{5, 10}, {5, -10}, {2.5, 90}, {2.5, -90}, {3.5, 45}, {3.5, -45}}, 0},
        {15, 4, 0, {{2.5, 90}, {2.5, -90}, {3.5, 45}, {3.5, -45}}, 0},
        {11, 10, 0, {{5, 10}, {5, -10}, {1, 90}, {1, 60}, {1, 30}, {1, 0}, {1, -90}, {1, -60}, {1, -30}, {1, 0}}, 0},
        {14, 8, 0, {{1, 90}, {1, 60}, {1, 30}, {1, 0}, {1, -90}, {1, -60}, {1, -30}, {1, 0}}, 0},
        {12, 3, 0, {{5, 60}, {5, -60}, {5, 60}}, 0},
        {13, 4, 0, {{2.5, 90}, {5, -30}, {5, -150}, {2.5, 90}}, 0},
        {131, 4, 0, {{2.5 * scale, 90}, {5 * scale, -30}, {5 * scale, -150}, {2.5 * scale, 90}}, 0},
        {16, 0, 0, {}, 0},
    };
    const LIN seg{{0, 0}, {30, 0}};
    for (const Case &c : cases) {
        TOblBufer buf(TempLayerNumber);
        DrawLineEnd(c.Type, seg, &buf, 0, 0, 0);
        int lines = 0, circles = 0;
        size_t k = 0;
        for (int i = 0; i < buf.Count(); ++i) {
            const TElement &e = *buf.Items(i);
            if (e.nom == ekOkr) {
                ++circles;
                EXPECT_NEAR(static_cast<const TOkr &>(e).TOk.RO * scale, c.Radius, 1e-9) << c.Type;
                continue;
            }
            ASSERT_EQ(e.nom, ekLin) << c.Type;
            ++lines;
            const LIN &l = static_cast<const TLin &>(e).Tli;
            if (k < c.Strokes.size()) {
                const Stroke &s = c.Strokes[k++];
                EXPECT_NEAR(std::hypot(l.xl2() - l.xl1(), l.yl2() - l.yl1()) * scale, s.Len, 1e-9) << c.Type << " #" << k;
                double a = std::atan2(l.yl2() - l.yl1(), l.xl2() - l.xl1()) * 180 / Pi;
                double want = s.Angle;
                EXPECT_NEAR(std::remainder(a - want, 360), 0, 1e-7) << c.Type << " #" << k;
            }
        }
        EXPECT_EQ(lines, c.Lines) << c.Type;
        EXPECT_EQ(circles, c.Circles) << c.Type;
    }
    // The third of 10..15 lies a third of the segment along it: its first
    // stroke from W = (10, 0).
    TOblBufer buf(TempLayerNumber);
    DrawLineEnd(15, seg, &buf, 0, 0, 0);
    EXPECT_NEAR(static_cast<const TLin &>(*buf.Items(0)).Tli.xl1(), 10, 1e-9);
    // A zero-length segment draws nothing.
    DrawLineEnd(1, LIN{{3, 3}, {3, 3}}, &buf, 0, 3, 3);
    EXPECT_EQ(buf.Count(), 4);
}

// The marks and line ends on the target, against their golden picture.
TEST_F(ScreenLayer, MarksAndLineEndsMatchTheirPicture)
{
    View(200, 120);
    TImageTarget target(200, 120);
    SetPenLineType(1, 0x000000, false);
    int t = 1;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 8; ++col, ++t) {
            const int type = t == 16 ? 131 : t;
            const double x = 4 + col * 6, y = 20 - row * 12;
            PlotTo(false, nullptr, x, y);
            PlotTo(true, nullptr, x + 4, y);
            DrawLineEnd(type, LIN{{x + 4, y}, {x, y}}, nullptr, 0, x + 4, y);
        }
    DrawCrossCircleMark({12, 26});
    DrawLskMark({30, 5});
    target.Painter.end();
    ExpectGolden(target.Image, QStringLiteral("screen_marks.png"));
    target.Painter.begin(&target.Image);
}

} // namespace
