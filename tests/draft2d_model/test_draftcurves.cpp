// Arcs and circles in their line types on the image target (measured on the
// pixels), and the pieces of lines, circles and arcs between crossings.
#include "draft2d/model/DraftCurves.h"

#include "draft2d/model/ListIntersect.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include <gtest/gtest.h>

#include "GoldenPicture.h"
#include "ScreenFixtures.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

using CurveLineTypes = ScreenTest;

bool Ink(const QImage &Img, int X, int Y)
{
    return Img.rect().contains(X, Y) && Img.pixel(X, Y) != qRgb(255, 255, 255);
}

// Ink near the circle of radius R pixels about (Cx, Cy) at angle A (y up).
bool InkAt(const QImage &Img, double Cx, double Cy, double R, double A)
{
    for (double r = R - 1.5; r <= R + 1.5; r += 0.5)
        if (Ink(Img, int(std::lround(Cx + r * std::cos(A))), int(std::lround(Cy - r * std::sin(A)))))
            return true;
    return false;
}

struct TRuns
{
    std::vector<double> Ink, Gaps;   // lengths in screen millimetres
};

// The runs of ink and gaps around a whole circle (pixels), whole runs only.
TRuns RunsAroundCircle(const QImage &Img, double Cx, double Cy, double R, double PxPerMm)
{
    const int n = int(2 * Pi * R * 4);
    std::vector<bool> ink(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ink[size_t(i)] = InkAt(Img, Cx, Cy, R, 2 * Pi * i / n);
    // Start at a change from gap to ink.
    int start = 0;
    while (start < n && !(ink[size_t(start)] && !ink[size_t((start + n - 1) % n)]))
        ++start;
    TRuns runs;
    if (start == n)
        return runs;
    const double mmPerSample = 2 * Pi * R / n / PxPerMm;
    int len = 0;
    bool cur = true;
    for (int k = 0; k < n; ++k) {
        const bool v = ink[size_t((start + k) % n)];
        if (v != cur) {
            (cur ? runs.Ink : runs.Gaps).push_back(len * mmPerSample);
            cur = v;
            len = 0;
        }
        ++len;
    }
    (cur ? runs.Ink : runs.Gaps).push_back(len * mmPerSample);
    // A thin slanted line leaves the samples between its pixel steps: gaps
    // under a millimetre are part of the dash.
    TRuns merged;
    for (size_t i = 0; i < runs.Ink.size(); ++i) {
        if (!merged.Ink.empty() && i > 0 && runs.Gaps[i - 1] < 1) {
            merged.Ink.back() += runs.Gaps[i - 1] + runs.Ink[i];
            continue;
        }
        if (i > 0)
            merged.Gaps.push_back(runs.Gaps[i - 1]);
        merged.Ink.push_back(runs.Ink[i]);
    }
    if (runs.Gaps.size() == runs.Ink.size())
        merged.Gaps.push_back(runs.Gaps.back());
    return merged;
}

// A dashed circle of radius 20 shows dashes and gaps of 4 screen millimetres
// at any zoom.
TEST_F(CurveLineTypes, DashedCircleMeasuresFourMillimetresAtEveryZoom)
{
    for (double zoom : {1.0, 4.0}) {
        const int size = int(20 * zoom * 4 * 2 + 60);
        View(size, size, zoom, -size / 8.0 / zoom, -size / 8.0 / zoom);
        TImageTarget target(size, size);
        DrawCircleLineType(cdmNormal, 0x000000, 3, OKR{{0, 0}, 20});
        const QPoint c = WorldToScreen(Pnt{0, 0});
        const TRuns runs = RunsAroundCircle(target.Image, c.x(), c.y(), 20 * zoom * 4, 4);
        const int dashes = int(std::lround(2 * Pi / (2 * std::atan(4 / (20 * zoom)))));
        EXPECT_EQ(int(runs.Ink.size()), dashes) << zoom;
        EXPECT_EQ(runs.Gaps.size(), runs.Ink.size()) << zoom;
        for (double d : runs.Ink)
            EXPECT_NEAR(d, 4, 0.5) << "dash at zoom " << zoom;
        for (double g : runs.Gaps)
            EXPECT_NEAR(g, 4, 0.5) << "gap at zoom " << zoom;
    }
}

TEST_F(CurveLineTypes, ArcsAndCirclesByLineType)
{
    TImageTarget target(200, 401);
    const QPoint c = WorldToScreen(Pnt{25, 50});
    const DUGA quarter{true, {45, 50}, {25, 70}, {25, 50}};   // r 20, 0 .. 90 degrees
    auto picture = [&](auto &&Draw) {
        target.Painter.fillRect(target.Image.rect(), Qt::white);
        Draw();
        return target.Image.copy();
    };

    // An open dashed arc begins and ends with a dash.
    const QImage dashed = picture([&] { DrawArcLineType(cdmNormal, 0, 3, quarter, 0, 0); });
    EXPECT_TRUE(InkAt(dashed, c.x(), c.y(), 80, 1 * Pi / 180));   // 0.35 mm from each end
    EXPECT_TRUE(InkAt(dashed, c.x(), c.y(), 80, 89 * Pi / 180));
    int gaps = 0;
    for (double a = 0; a < 90; a += 0.25)
        gaps += !InkAt(dashed, c.x(), c.y(), 80, a * Pi / 180);
    EXPECT_GT(gaps, 20);

    // Line type 131 of an arc is 3.
    EXPECT_EQ(ChangedPixels(picture([&] { DrawArcLineType(cdmNormal, 0, 131, quarter, 0, 0); }), dashed), 0);

    // A wavy circle under radius 8 is solid; a larger one waves by a unit.
    const QImage thin = picture([&] { DrawCircleLineType(cdmNormal, 0, 2, OKR{{25, 50}, 5}); });
    EXPECT_GT(ChangedPixels(thin, picture([] {})), 0);
    EXPECT_EQ(ChangedPixels(picture([&] { DrawCircleLineType(cdmNormal, 0, 6, OKR{{25, 50}, 5}); }), thin), 0);
    const QImage wave = picture([&] { DrawCircleLineType(cdmNormal, 0, 6, OKR{{25, 50}, 20}); });
    int off = 0;
    for (double a = 0; a < 360; a += 0.5)
        off += InkAt(wave, c.x(), c.y(), 84, a * Pi / 180);
    EXPECT_GT(off, 20);   // out of the circle by up to 4 pixels

    // Line type 10 draws nothing; erasing takes a drawn arc away.
    EXPECT_EQ(ChangedPixels(picture([&] { DrawCircleLineType(cdmNormal, 0, 10, OKR{{25, 50}, 20}); }), picture([] {})),
              0);
    EXPECT_EQ(ChangedPixels(picture([&] {
                                DrawArcLineType(cdmNormal, 0xFF, 1, quarter, 0, 0);
                                DrawArcLineType(cdmErase, 0xFF, 1, quarter, 0, 0);
                            }),
                            picture([] {})),
              0);

    // End marks along the chord to the point 6 degrees inside each end.
    const QImage marked = picture([&] { DrawArcLineType(cdmNormal, 0, 2, quarter, 1, 13); });
    const QImage byHand = picture([&] {
        DrawArcLineType(cdmNormal, 0, 2, quarter, 0, 0);
        SetPenLineType(2, 0, false);
        const double r = 20, a6 = 6 * Pi / 180, a84 = Pi / 2 - a6;
        DrawLineEnd(1, LIN{quarter.pl1, {25 + r * std::cos(a6), 50 + r * std::sin(a6)}}, nullptr, 0, 45, 50);
        DrawLineEnd(13, LIN{{25 + r * std::cos(a84), 50 + r * std::sin(a84)}, quarter.pl2}, nullptr, Pi, 25, 70);
    });
    EXPECT_GT(ChangedPixels(marked, picture([&] { DrawArcLineType(cdmNormal, 0, 2, quarter, 0, 0); })), 0);
    EXPECT_EQ(ChangedPixels(marked, byHand), 0);

    // Dash-dot and dash-dot-dot against their golden picture.
    const QImage patterns = picture([&] {
        DrawCircleLineType(cdmNormal, 0, 4, OKR{{25, 50}, 20});
        DrawCircleLineType(cdmNormal, 0, 7, OKR{{25, 50}, 14});
        DrawArcLineType(cdmNormal, 0xFF, 5, DUGA{false, {25, 42}, {33, 50}, {25, 50}}, 2, 4);
    });
    target.Painter.end();
    ExpectGolden(patterns.copy(QRect(c.x() - 90, c.y() - 90, 180, 180)), QStringLiteral("curve_linetypes.png"));
    target.Painter.begin(&target.Image);
}

// A dashed circle of radius 100 at zoom 90,000: only the chords near the
// 1920 x 1080 window are generated, and the pixels show 4 mm dashes.
TEST_F(CurveLineTypes, HugeCircleGeneratesOnlyWhatTheWindowShows)
{
    const double zoom = 90000, k = 4 * zoom;   // pixels per model unit
    View(1920, 1080, zoom, -960 / k, 100 - 540 / k);
    TImageTarget target(1920, 1080);
    const long dashed = DrawCircleLineType(cdmNormal, 0, 3, OKR{{0, 0}, 100});
    EXPECT_GT(dashed, 0);
    EXPECT_LT(dashed, 1000);   // the whole circle: some seven million dashes
    const int row = WorldToScreen(Pnt{0, 100}).y();
    std::vector<int> ink, gaps;
    int len = 0;
    bool cur = Ink(target.Image, 0, row);
    for (int x = 1; x < 1920; ++x) {
        const bool v = Ink(target.Image, x, row) || Ink(target.Image, x, row - 1) || Ink(target.Image, x, row + 1);
        if (v != cur) {
            if (len > 0 && x - len > 1)   // whole runs only
                (cur ? ink : gaps).push_back(len);
            cur = v;
            len = 0;
        }
        ++len;
    }
    ASSERT_GT(ink.size(), 20u);
    for (int d : ink)
        EXPECT_NEAR(d, 16, 2);
    for (int g : gaps)
        EXPECT_NEAR(g, 16, 2);

    target.Painter.fillRect(target.Image.rect(), Qt::white);
    const long solid = DrawCircleLineType(cdmNormal, 0, 1, OKR{{0, 0}, 100});
    EXPECT_LT(solid, 100);   // of some thirty thousand
    EXPECT_TRUE(Ink(target.Image, 960, row) || Ink(target.Image, 960, row + 1));
    // A window off the circle generates nothing.
    View(1920, 1080, zoom, 10, 10);
    EXPECT_EQ(DrawCircleLineType(cdmNormal, 0, 3, OKR{{0, 0}, 100}), 0);
}

// ---------------------------------------------------------------------------
// Pieces between crossings

class Pieces : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Doc.Activate();
    }
    void Add(TOblBufer *Layer, const LIN &L) { ASSERT_TRUE(AddLin(Layer, TPColor{}, 1, 0, 0, 0, L)); }
    TOblBufer *Base() const { return Doc.TekView()->Items(0); }
    TOblBufer *Current() const { return Doc.TekBufer(); }

    TOblOkn Doc{QString(), 1};
};

TEST_F(Pieces, OfALineBetweenItsCrossings)
{
    const LIN line{{0, 0}, {100, 0}};
    Add(Current(), line);
    LIN piece;
    bool found = true;
    PieceOfLine(line, piece, {45, 0}, found);
    EXPECT_FALSE(found);   // crossed by nothing (its own ends do not count)
    EXPECT_EQ(piece, line);

    Add(Base(), LIN{{30, -5}, {30, 5}});
    Add(Current(), LIN{{60, -5}, {60, 5}});
    struct Case
    {
        Pnt P;
        LIN Piece;
    };
    const Case cases[] = {
        {{45, 0}, {{30, 0}, {60, 0}}},
        {{10, 0}, {{0, 0}, {30, 0}}},
        {{90, 0}, {{60, 0}, {100, 0}}},
    };
    for (const Case &c : cases) {
        PieceOfLine(line, piece, c.P, found);
        EXPECT_TRUE(found);
        EXPECT_TRUE(PntEqual(piece.pl1, c.Piece.pl1) && PntEqual(piece.pl2, c.Piece.pl2)) << c.P.xp;
    }
    // A vertical line is sorted by y, from its start; a line lying on it
    // gives its ends.
    const LIN down{{30, 20}, {30, -20}};
    Add(Current(), LIN{{20, 10}, {40, 10}});
    PieceOfLine(down, piece, {30, 7}, found);
    EXPECT_TRUE(found);
    EXPECT_TRUE(PntEqual(piece.pl1, {30, 10}) && PntEqual(piece.pl2, {30, 5}));
    PieceOfLine(down, piece, {30, 2}, found);
    EXPECT_TRUE(PntEqual(piece.pl1, {30, 5}) && PntEqual(piece.pl2, {30, 0}));
}

TEST_F(Pieces, OfACircleAndOfAnArc)
{
    const OKR circle{{0, 0}, 10};
    DUGA arc;
    bool found = true;
    PieceOfCircle(circle, arc, {0, 10}, found);
    EXPECT_FALSE(found);
    Add(Current(), LIN{{-20, 0}, {20, 0}});
    PieceOfCircle(circle, arc, {0, 10}, found);
    ASSERT_TRUE(found);
    EXPECT_TRUE(arc.ORN);
    EXPECT_TRUE(PntEqual(arc.pl1, {10, 0}) && PntEqual(arc.pl2, {-10, 0}));
    PieceOfCircle(circle, arc, {0, -10}, found);
    ASSERT_TRUE(found);
    EXPECT_TRUE(PntEqual(arc.pl1, {-10, 0}) && PntEqual(arc.pl2, {10, 0}));

    const DUGA upper{true, {10, 0}, {-10, 0}, {0, 0}};
    Add(Base(), LIN{{0, -20}, {0, 20}});
    DUGA piece;
    PieceOfArc(upper, piece, {7.0710678, 7.0710678}, found);
    ASSERT_TRUE(found);
    EXPECT_TRUE(piece.ORN);
    EXPECT_TRUE(PntEqual(piece.pl1, {10, 0}) && PntEqual(piece.pl2, {0, 10}));
    const DUGA lowerCw{false, {-10, 0}, {10, 0}, {0, 0}};   // clockwise through (0, 10)
    PieceOfArc(lowerCw, piece, {-7.0710678, 7.0710678}, found);
    ASSERT_TRUE(found);
    EXPECT_FALSE(piece.ORN);
    EXPECT_TRUE(PntEqual(piece.pl1, {-10, 0}) && PntEqual(piece.pl2, {0, 10}));
}

TEST_F(Pieces, SegmentSplitAtABuffer)
{
    TOblBufer buf(TempLayerNumber);
    LIN seg{{0, 0}, {100, 0}}, second;
    bool found = true;
    SplitSegmentAtList(seg, second, buf, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(seg, (LIN{{0, 0}, {100, 0}}));

    Add(&buf, LIN{{70, -5}, {70, 5}});
    Add(&buf, LIN{{20, -5}, {20, 5}});
    SplitSegmentAtList(seg, second, buf, found);   // points 0 start, 1 and 2 crossings, 3 end
    ASSERT_TRUE(found);
    EXPECT_TRUE(PntEqual(seg.pl1, {20, 0}) && PntEqual(seg.pl2, {70, 0}));
    EXPECT_TRUE(PntEqual(second.pl1, {20, 0}) && PntEqual(second.pl2, {70, 0}));

    Add(&buf, LIN{{50, -5}, {50, 5}});
    seg = {{0, 0}, {100, 0}};
    SplitSegmentAtList(seg, second, buf, found);
    ASSERT_TRUE(found);
    EXPECT_TRUE(PntEqual(seg.pl1, {20, 0}) && PntEqual(seg.pl2, {50, 0}));
    EXPECT_TRUE(PntEqual(second.pl1, {50, 0}) && PntEqual(second.pl2, {70, 0}));
}

} // namespace
