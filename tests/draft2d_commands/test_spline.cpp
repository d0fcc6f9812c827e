// Splines of the five kinds: the builders' pieces, the sampling, the
// segments added to the add target, rubber curves on a not-xor image, and the
// points and kinds that must give nothing.
#include "CommandsFixtures.h"

#include "draft2d/commands/splwinDat.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeSplain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using Splines = CommandsTest;

// Leaves out the smoothing report, so the smoothing test calls SampleSplinePoints itself to get at
// it.
bool Sampled(uint16_t Kind, const std::vector<double> &X, const std::vector<double> &Y, std::vector<Pnt> &S)
{
    return SampleSplinePoints(Kind, X, Y, S);
}

// Tol bounds x and y separately, not the distance: with Tol 1 a sample counts anywhere in a square
// 2 units wide around P.
bool Contains(const std::vector<Pnt> &S, const Pnt &P, double Tol = 1e-9)
{
    for (const Pnt &q : S)
        if (std::fabs(q.xp - P.xp) <= Tol && std::fabs(q.yp - P.yp) <= Tol)
            return true;
    return false;
}

// The segments DrawSpline adds for the points.
std::vector<LIN> Segments(uint16_t Kind, const std::vector<double> &X, const std::vector<double> &Y)
{
    // The buffer is declared before the scope that makes it the add target, so the scope ends
    // first, while the buffer still exists. The lines are copied out as values because the buffer
    // and its elements go when the function returns.
    TOblBufer out(TempLayerNumber);
    TDraftValueScope<TOblBufer *> target(DraftState().OutBufer, &out);
    int n = int(X.size());
    DrawSpline(2, TPColor{}, 1, -1, X, Y, n, Kind, true, true);
    std::vector<LIN> l;
    for (int i = 0; i < out.Count(); ++i)
        l.push_back(static_cast<TLin *>(out.Items(i))->Tli);
    return l;
}

TEST_F(Splines, ANaturalSplinePassesItsPointsWithStraightEnds)
{
    const std::vector<double> x{0, 50, 100}, y{0, 40, 0};
    std::vector<Pnt> s;
    ASSERT_TRUE(Sampled(skNatural, x, y, s));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Contains(s, Pnt{x[i], y[i]})) << i;
    // About one sample per 5 units of the curve.
    EXPECT_GT(s.size(), 25u);
    // The two chords are 64.03 long each, 128.06 together, so a sample per 5 units gives a little
    // over 25 for a curve slightly longer than its chords. The upper bound catches sampling that
    // is much too fine.
    EXPECT_LT(s.size(), 40u);
    // The loop stops one pair early, so the last step, which takes up what is left of the curve,
    // is not measured. 5.5 allows a tenth over the nominal 5.
    for (size_t i = 0; i + 2 < s.size(); ++i)
        EXPECT_LE(std::hypot(s[i + 1].xp - s[i].xp, s[i + 1].yp - s[i].yp), 5.5) << i;
    // Zero second derivative at both ends.
    const std::vector<double> t = SplineParameters(skNatural, x, y);
    TPiecewise f;
    NaturalSplineCoefs(t, y, f);
    // Three points make two pieces. This is an ASSERT because Coefs[1] is read below.
    ASSERT_EQ(f.L, 2);
    EXPECT_NEAR(f.Coefs[0][2], 0, 1e-12);
    // The coefficients are derivatives at the start of a piece: [2] the second, [3] the third. The
    // second derivative at the far end is therefore [2] + [3] * h; with plain power coefficients
    // the factor would be 3 * h.
    const double h = t[2] - t[1];
    EXPECT_NEAR(f.Coefs[1][2] + f.Coefs[1][3] * h, 0, 1e-9);
    // The element's segments start and end exactly on the end points.
    const std::vector<LIN> seg = Segments(skNatural, x, y);
    ASSERT_FALSE(seg.empty());
    // The ends are compared without a tolerance, so even a rounding residue left by evaluating the
    // curve at its last parameter would fail.
    EXPECT_EQ(seg.front().pl1.xp, 0);
    EXPECT_EQ(seg.front().pl1.yp, 0);
    EXPECT_EQ(seg.back().pl2.xp, 100);
    EXPECT_EQ(seg.back().pl2.yp, 0);
    // A curve drawn into the add target leaves nothing in the rubber sample list, unlike the
    // rubber calls further down, which fill it.
    EXPECT_TRUE(SplineSamples().empty());
}

TEST_F(Splines, CoincidentPointsStillAdvanceTheParameter)
{
    const std::vector<double> x{0, 10, 10, 30}, y{0, 5, 5, 0};
    const std::vector<double> t = SplineParameters(skNatural, x, y);
    // Points 1 and 2 are both (10, 5), so their distance is 0, and yet the parameter moves on by
    // 0.3. A step of 0 would put a zero interval under the divisions that give the coefficients.
    EXPECT_NEAR(t[2] - t[1], 0.3, 1e-12);
    for (uint16_t kind : {skNatural, skSmoothing, skTaut, skBSpline, skBetaSpline}) {
        std::vector<Pnt> s;
        ASSERT_TRUE(Sampled(kind, x, y, s)) << kind;
        for (const Pnt &p : s)
            ASSERT_TRUE(std::isfinite(p.xp) && std::isfinite(p.yp)) << kind;
    }
}

TEST_F(Splines, KindsAndTheirPointCounts)
{
    // Three points are enough for the natural spline above but not for the taut one; two are too
    // few for the natural one as well.
    const std::vector<double> x3{0, 20, 40}, y3{0, 10, 0};
    const std::vector<double> x{0, 20, 40, 60, 80}, y{0, 30, -10, 25, 0};
    std::vector<Pnt> s;
    EXPECT_FALSE(Sampled(skTaut, x3, y3, s));   // needs four points
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(Sampled(skNatural, {0, 1}, {0, 1}, s));
    ASSERT_TRUE(Sampled(skTaut, x, y, s));
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_TRUE(Contains(s, Pnt{x[i], y[i]}, 1e-6)) << i;
    // B- and Beta-splines end on their end points, pass near the others.
    for (uint16_t kind : {skBSpline, skBetaSpline}) {
        ASSERT_TRUE(Sampled(kind, x, y, s));
        EXPECT_TRUE(SamePnt(s.front(), Pnt{0, 0}, 1e-9)) << kind;
        EXPECT_TRUE(SamePnt(s.back(), Pnt{80, 0}, 1e-9)) << kind;
        // With a tolerance of 1 this says that no sample lies within 1 unit of the corner (20, 30)
        // in both x and y, so the curve passes it by and does not interpolate it.
        EXPECT_FALSE(Contains(s, Pnt{20, 30}, 1)) << kind;
    }
    // The tension pulls the Beta-spline nearer the polygon's corner.
    std::vector<Pnt> b, beta;
    Sampled(skBSpline, x, y, b);
    Sampled(skBetaSpline, x, y, beta);
    // Distance from P to the closest sample. An empty list would give 1e300, but the loop above
    // has already asserted that both kinds yield samples for these points.
    auto nearest = [](const std::vector<Pnt> &S, const Pnt &P) {
        double d = 1e300;
        for (const Pnt &q : S)
            d = std::min(d, std::hypot(q.xp - P.xp, q.yp - P.yp));
        return d;
    };
    EXPECT_LT(nearest(beta, Pnt{20, 30}), nearest(b, Pnt{20, 30}));
}

TEST_F(Splines, ASmoothingSplineOfPointsOnALineIsTheLine)
{
    // Every y is half its x. The line already fits exactly, so P stays 0 for both coordinates.
    const std::vector<double> x{0, 10, 25, 40, 60}, y{0, 5, 12.5, 20, 30};
    std::array<TSmoothingInfo, 2> info;
    std::vector<Pnt> s;
    ASSERT_TRUE(SampleSplinePoints(skSmoothing, x, y, s, &info));
    EXPECT_EQ(info[0].P, 0);
    EXPECT_EQ(info[1].P, 0);
    for (const Pnt &p : s)
        EXPECT_NEAR(p.yp, p.xp / 2, 1e-9);
    // Bent points are smoothed: within about 0.75 mm, not through them.
    const std::vector<double> bx{0, 10, 20, 30, 40, 50}, by{0, 3, -3, 3, -3, 0};
    ASSERT_TRUE(SampleSplinePoints(skSmoothing, bx, by, s, &info));
    // The bend is in y while x runs evenly, hence the look at info[1]. P was 0 for the straight
    // line; here it must lie strictly between 0 and 1, found by at least one iteration.
    EXPECT_GT(info[1].P, 0);
    EXPECT_LT(info[1].P, 1);
    EXPECT_GT(info[1].Iterations, 0);
}

TEST_F(Splines, KindsOutsideTheRangeAndPointsThatAreNoNumbersGiveNothing)
{
    // The points are good ones, so an empty result can come from the kind alone. 0 and 6 lie on
    // either side of the five kinds, and 65535 is the largest uint16_t.
    const std::vector<double> x{0, 10, 20}, y{0, 10, 0};
    for (uint16_t kind : {0, 6, 65535})
        EXPECT_TRUE(Segments(uint16_t(kind), x, y).empty()) << kind;
    for (double bad : {std::nan(""), double(INFINITY)}) {
        std::vector<double> bx = x;
        // One bad x among good values must suppress the whole curve, not just the segments next to
        // it.
        bx[1] = bad;
        EXPECT_TRUE(Segments(skNatural, bx, y).empty()) << bad;
    }
}

TEST_F(Splines, ATautSplineOfManyUnevenBendsKeepsAllItsPieces)
{
    // 50 points bending one way, unevenly: a knot in most intervals.
    std::vector<double> x{0}, y{0};
    double slope = 0;
    for (int i = 1; i < 50; ++i) {
        // The slope grows by 0.02 and 0.2 in turn, so the bend keeps its sign while its strength
        // jumps from point to point, up to a slope of 5.3 at the last one.
        slope += i % 2 ? 0.02 : 0.2;
        x.push_back(i * 10.0);
        y.push_back(y.back() + slope * 10);
    }
    std::vector<double> t = SplineParameters(skTaut, x, y);
    TPiecewise f;
    TautSpline(t, y, 2.5, f);
    // 50 points have 49 intervals, so more than 50 pieces proves that knots were inserted. One
    // extra knot per interval caps the count at 98.
    EXPECT_GT(f.L, 50);
    EXPECT_LE(f.L, 2 * 49);
    ASSERT_EQ(f.Breaks.size(), size_t(f.L) + 1);
    // One hint is carried through the ascending parameters, so each search starts from the piece
    // found before.
    int hint = 0;
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(EvalPiecewise(f, 0, t[i], hint), y[i], 1e-6) << i;
}

TEST_F(Splines, AVeryLongCurveIsSampledAtAMillionthOfItsLength)
{
    // The chords add up to about 1.02e11. A step of 5 units would need some 2e10 samples; a
    // millionth of the length keeps it near a million.
    const std::vector<double> x{0, 5e10, 1e11}, y{0, 1e10, 0};
    std::vector<Pnt> s;
    ASSERT_TRUE(Sampled(skNatural, x, y, s));
    EXPECT_GT(s.size(), 900000u);
    EXPECT_LT(s.size(), 1100000u);
}

TEST_F(Splines, FindingThePieceFromAnyHint)
{
    TPiecewise f;
    // The starting hints are the first, a middle and the last piece. A parameter on a break
    // belongs to the piece that starts there (3.0 gives 3), except the last break, 8.0, which
    // stays in piece 7. Values outside are clamped to the end pieces, and the hint must come back
    // as the piece found.
    f.Breaks = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    f.L = 8;
    f.Coefs.assign(8, {});
    for (int hint0 : {0, 3, 7})
        for (const auto &[t, j] : {std::pair{-1.0, 0}, {0.0, 0}, {0.5, 0}, {3.0, 3}, {6.99, 6}, {7.5, 7}, {8.0, 7},
                                   {100.0, 7}}) {
            int hint = hint0;
            EXPECT_EQ(FindPieceInterval(f, t, hint), j) << t << " from " << hint0;
            EXPECT_EQ(hint, j);
        }
}

TEST_F(Splines, ARubberCurveDrawnTwiceLeavesTheImageAsItWas)
{
    View(400, 401);
    TImageTarget target(400, 401);
    // A coloured ground with a diagonal line across it makes the restore check stricter than a
    // blank image would.
    target.Painter.fillRect(target.Image.rect(), QColor(40, 90, 200));
    target.Painter.drawLine(0, 0, 399, 400);
    const QImage before = target.Image.copy();
    const std::vector<double> x{10, 40, 70, 90}, y{10, 60, 20, 80};
    int n = 4;
    DrawSpline(1, TPColor{}, 1, 0, x, y, n, skNatural, false, false);
    // Guards the equalities below, which would also hold if nothing were drawn at all.
    EXPECT_GT(ChangedPixels(before, target.Image), 100);
    EXPECT_FALSE(SplineSamples().empty());
    // The same points again: the old curve off, the new one on.
    const QImage once = target.Image.copy();
    DrawSpline(1, TPColor{}, 1, 0, x, y, n, skNatural, false, false);
    EXPECT_EQ(ChangedPixels(once, target.Image), 0);
    // Drawn off: what was there before.
    DrawSampleList();
    EXPECT_EQ(ChangedPixels(before, target.Image), 0);
    ClearSampleList();
}

TEST_F(Splines, RubberLinesOnARecordingCanvasComeInPairs)
{
    View(400, 401);
    TRecordingTarget target;
    const std::vector<double> x{10, 40, 70, 90}, y{10, 60, 20, 80};
    int n = 4;
    // Three draws with an erasure between each two make five passes over the curve, and
    // DrawSampleList adds the sixth. Not-xor cancels in pairs, so a line met an odd number of
    // times would stay on the screen.
    for (int i = 0; i < 3; ++i)
        DrawSpline(1, TPColor{}, 1, 0, x, y, n, skTaut, false, false);
    DrawSampleList();
    ClearSampleList();
    ASSERT_FALSE(target.Canvas.Lines.empty());
    // The key is the exact coordinates, so an erasure that differs from its drawing by a rounding
    // error counts as another line.
    std::map<std::array<qreal, 4>, int> times;
    for (const auto &l : target.Canvas.Lines) {
        EXPECT_TRUE(l.NotXor);
        ++times[{l.Line.x1(), l.Line.y1(), l.Line.x2(), l.Line.y2()}];
    }
    for (const auto &[line, count] : times)
        EXPECT_EQ(count % 2, 0);
}

TEST_F(Splines, TheElementRebuildsItsSegmentsThroughTheHooks)
{
    const std::vector<double> x{0, 30, 60, 90}, y{0, 20, -20, 0};
    TSplain sp(TPColor{}, 2, skNatural, x, y);
    EXPECT_TRUE(sp.Regenerate());
    // The same nested buffer is refilled by Regenerate, so this reference still serves after the
    // kind is changed. The call returns true then too; only the count shows that the old segments
    // are gone.
    TOblBufer &nested = *sp.NestedBufer();
    ASSERT_GT(nested.Count(), 10);
    EXPECT_EQ(static_cast<TLin *>(nested.Items(0))->Tli.pl1.xp, 0);
    EXPECT_EQ(static_cast<TLin *>(nested.Items(nested.Count() - 1))->Tli.pl2.xp, 90);
    sp.tipspl = 9;   // not a kind: the curve goes
    EXPECT_TRUE(sp.Regenerate());
    EXPECT_EQ(nested.Count(), 0);
}

} // namespace
