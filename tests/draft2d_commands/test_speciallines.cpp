// Lines in their line types: the strokes of each pattern in drawing units,
// the same on the canvas, the end marks of the ends in the window, points.
#include "CommandsFixtures.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

using SpecialLines = CommandsTest;

std::vector<LIN> Strokes(int LineType, double Length, double Scale = 1)
{
    DraftState().mstb = Scale;
    TStrokeRecorder rec;
    DrawPatternLine(LineType, LIN{{0, 0}, {Length, 0}}, rec);
    DraftState().mstb = 1;
    return rec.Strokes;
}

// The strokes of a pattern along the x axis as [from, to] pairs.
struct TPatternCase
{
    int LineType;
    double Length, Scale;
    std::vector<std::pair<double, double>> Strokes;
};

TEST_F(SpecialLines, PatternsStretchToWholeDashesAtBothEnds)
{
    const double u40 = 31.0 / 3;   // dash-dot 40 mm: n = 2
    const TPatternCase cases[] = {
        {3, 9.9, 1, {{0, 9.9}}},                                          // n = 1 becomes 0
        {3, 16, 1, {{0, 4}, {6, 10}, {12, 16}}},                          // two 4 mm dashes inside
        {3, 30, 1, {{0, 6}, {8, 14}, {16, 22}, {24, 30}}},                // 6 mm dashes
        {3, 32, 0.5, {{0, 8}, {12, 20}, {24, 32}}},                       // 1:2: twice as long
        {4, 12, 1, {{0, 12}}},                                            // 12 mm or less: plain
        {5, 40, 1, {{0, u40}, {u40 + 2, u40 + 2.5}, {u40 + 4.5, 2 * u40 + 4.5}, {2 * u40 + 6.5, 2 * u40 + 7},
                    {2 * u40 + 9, 40}}},
        {7, 20, 1, {{0, 20}}},                                            // 25 mm or less: plain
        {7, 60, 1, {{0, 9.75}, {11.75, 12.25}, {14.25, 14.75}, {16.75, 26.5}, {28.5, 29}, {31, 31.5},
                    {33.5, 43.25}, {45.25, 45.75}, {47.75, 48.25}, {50.25, 60}}},
        {1, 7, 1, {{0, 7}}},
        {12, 7, 1, {{0, 7}}},                                             // unknown codes: plain
    };
    for (const TPatternCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.LineType << ", " << c.Length << " at " << c.Scale);
        const std::vector<LIN> s = Strokes(c.LineType, c.Length, c.Scale);
        ASSERT_EQ(s.size(), c.Strokes.size());
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_TRUE(SamePnt(s[i].pl1, Pnt{c.Strokes[i].first, 0})) << i;
            EXPECT_TRUE(SamePnt(s[i].pl2, Pnt{c.Strokes[i].second, 0})) << i;
        }
    }
    EXPECT_TRUE(Strokes(3, 0).empty());
}

TEST_F(SpecialLines, WavesFitWholeAndStartAndEndOnTheLine)
{
    View(2000, 400, 1, -10, -50);
    for (const auto &[len, steps, wave] : {std::tuple{10.0, 10, 15.0}, std::tuple{45.0, 45, 15.0}}) {
        TStrokeRecorder rec;
        DrawWavyLine(LIN{{0, 0}, {len, 0}}, rec);
        ASSERT_EQ(int(rec.Strokes.size()), steps) << len;
        for (int k = 1; k <= steps; ++k) {
            const double x = len * k / steps;
            EXPECT_TRUE(SamePnt(rec.Strokes[size_t(k - 1)].pl2, Pnt{x, std::sin(x * 2 * Pi / wave)})) << k;
        }
        EXPECT_TRUE(SamePnt(rec.Strokes.front().pl1, Pnt{0, 0}));
        EXPECT_NEAR(rec.Strokes.back().pl2.xp, len, 1e-9);
        EXPECT_NEAR(rec.Strokes.back().pl2.yp, 0, len == 45 ? 1e-9 : 1.0);
    }
}

TEST_F(SpecialLines, AWavyLineKilometresLongComputesOnlyTheWindow)
{
    // 50 x 100 mm of window in the middle of a line of 10^9 mm.
    View(200, 401, 1, 5e8, -50);
    TStrokeRecorder rec;
    const LIN line{{0, 0}, {1e9, 0}};
    DrawWavyLine(line, rec);
    ASSERT_FALSE(rec.Strokes.empty());
    EXPECT_LE(rec.Strokes.size(), 60u);
    // Each chord where the whole wave has it: whole waves of about 15 mm,
    // steps of 1 mm.
    const double wave = 1e9 / std::trunc(1e9 / 15);
    for (const LIN &c : rec.Strokes)
        for (const Pnt &p : {c.pl1, c.pl2}) {
            EXPECT_GE(p.xp, 5e8);
            EXPECT_LE(p.xp, 5e8 + 50);
            const double k = std::round(p.xp);
            if (std::fabs(p.xp - k) < 1e-6) {
                EXPECT_NEAR(p.yp, std::sin(k * 2 * Pi / wave), 1e-6) << p.xp;
            }
        }
}

TEST_F(SpecialLines, TheZigZagBreakSitsInTheMiddle)
{
    TStrokeRecorder plain;
    DrawBreakLine(LIN{{0, 0}, {6, 0}}, plain);
    ASSERT_EQ(plain.Strokes.size(), 1u);

    TStrokeRecorder rec;
    DrawBreakLine(LIN{{0, 0}, {20, 0}}, rec);
    ASSERT_EQ(rec.Strokes.size(), 5u);
    EXPECT_TRUE(SamePnt(rec.Strokes[0].pl2, Pnt{8, 0}));
    const double c = std::cos(75 * Pi / 180), s = std::sin(75 * Pi / 180);
    EXPECT_TRUE(SamePnt(rec.Strokes[1].pl2, Pnt{8 + 3 * c, 3 * s}));
    EXPECT_TRUE(SamePnt(rec.Strokes[2].pl2, Pnt{8 + 9 * c, -3 * s}));
    EXPECT_TRUE(SamePnt(rec.Strokes[3].pl2, Pnt{8 + 12 * c, 0}));
    EXPECT_NEAR(rec.Strokes[3].pl2.xp, 11.1, 0.01);
    EXPECT_TRUE(SamePnt(rec.Strokes[4].pl2, Pnt{20, 0}));
}

TEST_F(SpecialLines, TheCanvasGetsTheStrokesOfThePartInTheWindow)
{
    View(400, 401);   // 100 x 100 mm from the origin
    TRecordingTarget target;
    // 16 mm dashed, starting 4 mm left of the window: the pattern starts at its edge.
    DrawSpecialLine(1, 0, 3, 0, 0, LIN{{-4, 10}, {12, 10}}, nullptr);
    TStrokeRecorder rec;
    DrawPatternLine(3, LIN{{0, 10}, {12, 10}}, rec);
    ASSERT_EQ(target.Canvas.Lines.size(), rec.Strokes.size());
    for (size_t i = 0; i < rec.Strokes.size(); ++i) {
        EXPECT_EQ(target.Canvas.Lines[i].Line.p1().toPoint(), WorldToScreen(rec.Strokes[i].pl1)) << i;
        EXPECT_EQ(target.Canvas.Lines[i].Line.p2().toPoint(), WorldToScreen(rec.Strokes[i].pl2)) << i;
        EXPECT_FALSE(target.Canvas.Lines[i].NotXor);
    }
    // Type 10 and a line outside the window draw nothing.
    target.Canvas.Lines.clear();
    DrawSpecialLine(1, 0, 10, 1, 1, LIN{{10, 10}, {50, 10}}, nullptr);
    DrawSpecialLine(1, 0, 2, 1, 1, LIN{{-50, -10}, {-10, -10}}, nullptr);
    EXPECT_TRUE(target.Canvas.Lines.empty());
}

TEST_F(SpecialLines, EndMarksOnlyAtEndsInTheWindowIntoTheTarget)
{
    View(400, 401);
    auto marks = [](int LineType, const LIN &L, int Start, int End) {
        TOblBufer out(TempLayerNumber);
        DrawSpecialLine(1, 0, LineType, Start, End, L, &out);
        return out.Count();
    };
    const LIN inside{{10, 10}, {50, 10}}, startOut{{-30, 10}, {50, 10}}, endOut{{10, 10}, {150, 10}};
    EXPECT_EQ(marks(2, inside, 1, 1), 4);     // two strokes at each end
    EXPECT_EQ(marks(2, startOut, 1, 1), 2);   // the start's mark is lost only
    EXPECT_EQ(marks(2, endOut, 1, 1), 2);
    EXPECT_EQ(marks(2, inside, 1, 0), 2);
    EXPECT_EQ(marks(10, inside, 1, 1), 0);    // type 10: nothing at all
    EXPECT_EQ(marks(6, startOut, 1, 1), 4);   // the wave is never clipped as a whole
    // The start mark points along the line, the end mark back along it.
    TOblBufer out(TempLayerNumber);
    DrawSpecialLine(1, 0, 2, 1, 1, inside, &out);
    const LIN &a = static_cast<TLin *>(out.Items(0))->Tli;
    const LIN &b = static_cast<TLin *>(out.Items(2))->Tli;
    EXPECT_GT(std::max(a.pl1.xp, a.pl2.xp), 10.5);
    EXPECT_LT(std::min(b.pl1.xp, b.pl2.xp), 49.5);
}

TEST_F(SpecialLines, ElementsDrawThroughTheHooksAndErasePointsWithTheBackground)
{
    View(400, 401);
    TImageTarget target(400, 401);
    TOblBufer layer(1);
    AddLin(&layer, TPColor{0x0000FF, false}, 3, 0, 0, -1, LIN{{10, 10}, {90, 10}});
    layer.Add(std::make_unique<TPnt>(TPColor{0xFF0000, false}, Pnt{50, 50}));
    layer.Items(1)->Draw();
    const QPoint p = WorldToScreen(Pnt{50, 50});
    EXPECT_EQ(target.Image.pixel(p.x() - 3, p.y() - 3), qRgb(0, 0, 255));
    EXPECT_EQ(target.Image.pixel(p.x() + 3, p.y() + 3), qRgb(0, 0, 255));
    EXPECT_EQ(target.Image.pixel(p.x() + 4, p.y() + 4), qRgb(255, 255, 255));
    // A dash and then a gap along the dashed line.
    const QPoint a = WorldToScreen(Pnt{12, 10}), g = WorldToScreen(Pnt{10 + 7, 10});
    EXPECT_EQ(target.Image.pixel(a), qRgb(255, 0, 0));
    EXPECT_EQ(target.Image.pixel(g), qRgb(255, 255, 255));
    layer.Items(1)->Delete();
    EXPECT_TRUE(target.Blank(QRect(p.x() - 4, p.y() - 4, 9, 9)));
}

} // namespace
