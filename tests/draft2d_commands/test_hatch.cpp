// Hatches generated from their boundaries: scan lines, pairing, directions,
// patterns, and the boundaries and steps that must draw nothing.
#include "CommandsFixtures.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

using Hatches = CommandsTest;

// The modulo joins the last point to the first, so callers must not repeat the starting point:
// four points give four edges, the last from p[3] to p[0].
void Polygon(TOblBufer &B, std::initializer_list<Pnt> Points)
{
    const std::vector<Pnt> p(Points);
    for (size_t i = 0; i < p.size(); ++i)
        AddLin(&B, TPColor{}, 1, 0, 0, -1, LIN{p[i], p[(i + 1) % p.size()]});
}

// Angle is in degrees and Step in paper millimetres, which the generator converts by the current
// DraftState().mstb. A test that changes the scale must therefore do so before calling this.
THatchRecorder Hatch(uint16_t Kind, double Angle, const TOblBufer &B, double Step)
{
    THatchRecorder rec;
    GenerateHatch(Kind, Angle, B, Step, rec);
    return rec;
}

// The first line lies half a step above the bottom edge, at 1.5. The seventeenth is at 1.5 + 16 *
// 3 = 49.5, and the next, at 52.5, would be past the top edge at 50.
TEST_F(Hatches, ARectangleGetsLinesAtHalfAStepAlternatingInDirection)
{
    TOblBufer b(1);
    Polygon(b, {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    const THatchRecorder rec = Hatch(hkMetal, 0, b, 3);
    ASSERT_EQ(rec.Strokes.size(), 17u);   // 1.5, 4.5 ... 49.5
    for (size_t i = 0; i < rec.Strokes.size(); ++i) {
        const double y = 1.5 + 3.0 * double(i);
        const bool forward = i % 2 == 0;
        EXPECT_TRUE(SamePnt(rec.Strokes[i].pl1, Pnt{forward ? 0.0 : 100.0, y}, 1e-9)) << i;
        EXPECT_TRUE(SamePnt(rec.Strokes[i].pl2, Pnt{forward ? 100.0 : 0.0, y}, 1e-9)) << i;
    }
    // At 1:2 the step is twice as long in drawing units.
    DraftState().mstb = 0.5;
    // Three paper millimetres become 3 / 0.5 = 6 units, so the lines start at 3 and end at 3 + 7 *
    // 6 = 45; the next, 51, is outside.
    EXPECT_EQ(Hatch(hkMetal, 0, b, 3).Strokes.size(), 8u);   // 3, 9 ... 45
}

TEST_F(Hatches, ASquareAt45DegreesScansFromItsTurnedExtremes)
{
    TOblBufer b(1);
    Polygon(b, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const THatchRecorder rec = Hatch(hkMetal, 45, b, 3);
    // Offsets across the hatch direction, -x * sin + y * cos. The corners (10,0) and (0,10) give
    // the extremes -7.071 and 7.071, so the first line is at -7.071 + 1.5 = -5.571 and the last at
    // 6.429, as 9.429 is outside.
    const double expected[] = {-5.571, -2.571, 0.429, 3.429, 6.429};
    ASSERT_EQ(rec.Strokes.size(), 5u);
    const double s = std::sin(Pi / 4), c = std::cos(Pi / 4);
    for (size_t i = 0; i < 5; ++i) {
        const LIN &l = rec.Strokes[i];
        for (const Pnt &p : {l.pl1, l.pl2})
            EXPECT_NEAR(-p.xp * s + p.yp * c, expected[i], 0.001) << i;
        // Along the hatch direction, alternately forwards and backwards.
        const double along = (l.pl2.xp - l.pl1.xp) * c + (l.pl2.yp - l.pl1.yp) * s;
        EXPECT_EQ(along > 0, i % 2 == 0) << i;
    }
}

// The second line would fall at 1.5 + 3 = 4.5, exactly on the tip, so it moves by 0.3 to 4.8. The
// shift stays for the lines after it, which is why 7.8 and 10.8 follow and not 7.5 and 10.5.
TEST_F(Hatches, AScanLineThroughAVertexMovesTheFamilyByATenthOfAStep)
{
    TOblBufer b(1);
    // A notch whose tip lies at 4.5 above the bottom edge.
    Polygon(b, {{0, 0}, {100, 0}, {100, 50}, {60, 50}, {50, 4.5}, {40, 50}, {0, 50}});
    const THatchRecorder rec = Hatch(hkMetal, 0, b, 3);
    std::vector<double> ys;
    // The stretches of one scan line come one after another, so comparing with the last height is
    // enough to count a split line once.
    for (const LIN &l : rec.Strokes)
        if (ys.empty() || std::fabs(ys.back() - l.pl1.yp) > 1e-9)
            ys.push_back(l.pl1.yp);
    ASSERT_GE(ys.size(), 4u);
    EXPECT_NEAR(ys[0], 1.5, 1e-9);
    EXPECT_NEAR(ys[1], 4.8, 1e-9);
    EXPECT_NEAR(ys[2], 7.8, 1e-9);
    EXPECT_NEAR(ys[3], 10.8, 1e-9);
    // Above the tip the notch splits the line in two stretches.
    size_t at78 = 0;
    for (const LIN &l : rec.Strokes)
        at78 += std::fabs(l.pl1.yp - 7.8) < 1e-9;
    EXPECT_EQ(at78, 2u);
}

TEST_F(Hatches, ARingIsHatchedAndItsInnerDiscLeftEmpty)
{
    TOblBufer b(1);
    AddOkr(&b, TPColor{}, 1, -1, OKR{{0, 0}, 10});
    AddOkr(&b, TPColor{}, 1, -1, OKR{{0, 0}, 5});
    const THatchRecorder rec = Hatch(hkMetal, 0, b, 3);
    ASSERT_FALSE(rec.Strokes.empty());
    int split = 0;
    for (const LIN &l : rec.Strokes) {
        // A stroke running straight across the inner disc would have its midpoint on x = 0, less
        // than 5 from the centre, and fail here. At y = 0.5 the right-hand stretch runs from about
        // 4.97 to 9.99, with its midpoint about 7.5 away.
        const Pnt m{(l.pl1.xp + l.pl2.xp) / 2, (l.pl1.yp + l.pl2.yp) / 2};
        EXPECT_GT(std::hypot(m.xp, m.yp), 5 - 1e-9);
        EXPECT_LT(std::hypot(m.xp, m.yp), 10);
        split += std::fabs(l.pl1.yp - 0.5) < 1e-9;
    }
    EXPECT_EQ(split, 2);
    // An arc-bounded half disc: two arcs of the circle make the same ring.
    TOblBufer arcs(1);
    AddDug(&arcs, TPColor{}, 1, 0, 0, -1, DUGA{true, {10, 0}, {-10, 0}, {0, 0}});
    AddDug(&arcs, TPColor{}, 1, 0, 0, -1, DUGA{true, {-10, 0}, {10, 0}, {0, 0}});
    AddOkr(&arcs, TPColor{}, 1, -1, OKR{{0, 0}, 5});
    EXPECT_EQ(Hatch(hkMetal, 0, arcs, 3).Strokes.size(), rec.Strokes.size());
}

TEST_F(Hatches, KindsCrossPairOutsideAndArc)
{
    TOblBufer b(1);
    Polygon(b, {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    // Kind 2: a second family at the angle + 90 degrees.
    const THatchRecorder cross = Hatch(hkNonMetal, 0, b, 3);
    // The second family crosses the width of 100, from 1.5 to 1.5 + 32 * 3 = 97.5, which makes 33
    // lines; the horizontal ones are the same 17 as for a single family.
    size_t vertical = 0;
    for (const LIN &l : cross.Strokes)
        vertical += std::fabs(l.pl1.xp - l.pl2.xp) < 1e-9;
    EXPECT_EQ(cross.Strokes.size() - vertical, 17u);
    EXPECT_EQ(vertical, 33u);   // 1.5 ... 97.5
    // Kind 4: 1.5 mm after a forward line, a step after a backward one.
    const THatchRecorder pairs = Hatch(hkCeramics, 0, b, 3);
    ASSERT_GE(pairs.Strokes.size(), 4u);
    const double ys[] = {1.5, 3.0, 6.0, 7.5};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(pairs.Strokes[i].pl1.yp, ys[i], 1e-9) << i;
    // Kind 8: 3 mm strokes beyond each end only.
    const THatchRecorder soil = Hatch(hkSoil, 0, b, 3);
    // Seventeen scan lines with a stroke at each of their two ends.
    ASSERT_EQ(soil.Strokes.size(), 34u);
    for (const LIN &l : soil.Strokes) {
        const double lo = std::min(l.pl1.xp, l.pl2.xp), hi = std::max(l.pl1.xp, l.pl2.xp);
        EXPECT_NEAR(hi - lo, 3, 1e-9);
        EXPECT_TRUE(hi <= 1e-9 || lo >= 100 - 1e-9) << lo << " " << hi;
    }
    // Kind 9: an arc per stretch, none on stretches of 3 units or less.
    EXPECT_EQ(Hatch(hkWood, 0, b, 3).Arcs.size(), 17u);
    TOblBufer thin(1);
    // The rectangle is exactly 3 wide, which tests the limit itself: a stretch must be longer than
    // 3 to get an arc.
    Polygon(thin, {{0, 0}, {3, 0}, {3, 50}, {0, 50}});
    const THatchRecorder none = Hatch(hkWood, 0, thin, 3);
    EXPECT_TRUE(none.Arcs.empty());
    EXPECT_TRUE(none.Strokes.empty());
}

TEST_F(Hatches, BadStepsAndHugeScansDrawNothing)
{
    TOblBufer b(1);
    Polygon(b, {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    // A step of 1e-5 would need 50 / 1e-5 = 5,000,000 lines and is refused, while 1e-4 below still
    // works, so the limit on the scan lies between the two.
    for (double step : {0.0, -3.0, std::nan(""), 1e-5})
        EXPECT_TRUE(Hatch(hkMetal, 0, b, step).Strokes.empty()) << step;
    EXPECT_FALSE(Hatch(hkMetal, 0, b, 1e-4).Strokes.empty());   // 500,000 lines
    TOblBufer empty(1);
    EXPECT_TRUE(Hatch(hkMetal, 0, empty, 3).Strokes.empty());
    EXPECT_TRUE(Hatch(hkNone, 0, b, 3).Strokes.empty());
}

TEST_F(Hatches, ABoundaryCrossedMoreThanAHundredTimesPairsEveryCrossing)
{
    // A comb of 60 teeth: every scan line through the teeth crosses 120 edges.
    TOblBufer b(1);
    std::vector<Pnt> p{{0, 0}};
    // Tooth k covers x from 2k to 2k + 1 and y from 1 to 10, followed by a gap of width 1 whose
    // floor is at y = 1. Below that the comb is one solid strip.
    for (int k = 0; k < 60; ++k)
        for (const Pnt q : {Pnt{2.0 * k, 10}, Pnt{2.0 * k + 1, 10}, Pnt{2.0 * k + 1, 1}, Pnt{2.0 * k + 2, 1}})
            p.push_back(q);
    p.push_back({120, 0});
    for (size_t i = 0; i < p.size(); ++i)
        AddLin(&b, TPColor{}, 1, 0, 0, -1, LIN{p[i], p[(i + 1) % p.size()]});
    const THatchRecorder rec = Hatch(hkMetal, 0, b, 0.5);
    size_t inTeeth = 0;
    for (const LIN &l : rec.Strokes) {
        const double mid = (l.pl1.xp + l.pl2.xp) / 2;
        // The lines at 0.25 and 0.75 cross the solid strip and are left out. Pairing that slipped
        // by one crossing would fill the gaps instead, with midpoints at 2k + 1.5, and the fmod
        // check would fail.
        if (l.pl1.yp > 1) {
            ++inTeeth;
            EXPECT_NEAR(std::fabs(l.pl2.xp - l.pl1.xp), 1, 1e-9);
            EXPECT_LT(std::fmod(mid, 2.0), 1);
        }
    }
    // From 1.25 to 9.75 by 0.5 there are 18 lines, each giving one stroke in each of the 60 teeth.
    EXPECT_EQ(inTeeth, 60u * 18);   // 1.25 ... 9.75 in each tooth
}

TEST_F(Hatches, TheElementDrawsAndErasesItsLinesOnTheSheet)
{
    View(400, 401);
    TStrih h(TPColor{0x0000FF, false});
    h.tips = hkMetal;
    h.naks = 0;
    h.steps = 3;
    Polygon(h.Structur, {{0, 0}, {50, 0}, {50, 20}, {0, 20}});
    // The target is created after the boundary is built, so the boundary's own edges cannot land
    // on the image.
    TImageTarget target(400, 401);
    h.Draw();
    // The colour 0x0000FF comes out as pure red because the lowest byte of the value is the red
    // one. The point tested lies on the first scan line, half a step above the bottom edge.
    EXPECT_EQ(target.Image.pixel(WorldToScreen(Pnt{25, 1.5})), qRgb(255, 0, 0));
    h.Delete();
    EXPECT_TRUE(target.Blank());
}

} // namespace
