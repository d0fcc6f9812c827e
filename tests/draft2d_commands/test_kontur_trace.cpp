// Contours traced around an inner point and pieces trimmed at their
// crossings, on sheets built in the test; each contour is checked by its
// pieces, closure and length.
#include "draft2d/commands/KonturTrace.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double KtPiT = std::numbers::pi;

// GoogleTest builds this fixture anew for each test, so the sheet and the contour start empty
// every time. Drawing goes to layer 1 of the current view, while traced pieces collect in the
// separate buffer Contour.
struct KonturTrace : ::testing::Test
{
    TOblOkn Sheet{QStringLiteral("t"), 1};
    TOblBufer Contour{TempLayerNumber};
    TDraftValueScope<bool> Quiet{DraftState().DrawOff, true};
    // The contour line types as the drafting state starts with them.
    TDraftValueScope<std::array<uint8_t, 16>> LineTypes{DraftState().HatchLinePattern,
                                                        TDraftModuleState().HatchLinePattern};
    TPColor Black;

    TOblBufer &Layer() { return *Sheet.TekView()->Items(1); }
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, so the
    // calling test runs on with one element fewer.
    void Line(double x1, double y1, double x2, double y2, int tl = 1)
    {
        ASSERT_TRUE(AddLin(&Layer(), Black, tl, 0, 0, -1, LIN{{x1, y1}, {x2, y2}}));
    }
    // The four lines run head to tail with equal corner coordinates, so the perimeter is exactly 2
    // * (width + height).
    void Rect(double x1, double y1, double x2, double y2, int tl = 1)
    {
        Line(x1, y1, x2, y1, tl);
        Line(x2, y1, x2, y2, tl);
        Line(x2, y2, x1, y2, tl);
        Line(x1, y2, x1, y1, tl);
    }
    void Circle(double x, double y, double r) { ASSERT_TRUE(AddOkr(&Layer(), Black, 1, -1, OKR{{x, y}, r})); }
    // The scene is built on each call, so elements drawn since the previous trace take part.
    // Contour is not cleared here: a caller that counts pieces has to empty it first. The default
    // step limit is far above the number of nodes on these sheets.
    TKonturResult Trace(const Pnt &P, int MaxSteps = 100001)
    {
        const TKonturScene scene(*Sheet.TekView());
        return TraceContourAroundPoint(scene, P, Contour, MaxSteps);
    }
    int Count(uint8_t Kind) const
    {
        int n = 0;
        for (int i = 0; i < Contour.Count(); ++i)
            n += Contour.Items(i)->nom == Kind;
        return n;
    }
    // Every piece's end is another piece's start: the pieces form one loop.
    bool Chained() const
    {
        // A full circle has no ends to match, so it counts as closed only when it is the sole
        // piece. An empty contour also gives true, which is why the callers check the number of
        // pieces as well.
        std::vector<std::pair<Pnt, Pnt>> ends;
        for (int i = 0; i < Contour.Count(); ++i) {
            Primitiv g;
            Contour.Items(i)->DaiGeom(g);
            if (Contour.Items(i)->nom == ekLin)
                ends.push_back({g.L.pl1, g.L.pl2});
            else if (Contour.Items(i)->nom == ekDug)
                ends.push_back({g.D.pl1, g.D.pl2});
            else
                return Contour.Count() == 1;
        }
        for (const auto &e : ends) {
            bool found = false;
            // Ends are compared with starts only, so the pieces must all run the same way round.
            // The tolerance of 0.01 absorbs rounding in computed crossings.
            for (const auto &f : ends)
                found = found || (std::fabs(e.second.xp - f.first.xp) < 0.01 && std::fabs(e.second.yp - f.first.yp) < 0.01);
            if (!found)
                return false;
        }
        return true;
    }
};

} // namespace

TEST_F(KonturTrace, ClosedContoursAroundAPoint)
{
    // P is the picked inner point. The three counts are exact, and Length is the total over all
    // pieces, so a piece that is cut at the wrong crossing shows up even when the counts agree.
    struct Case
    {
        const char *Name;
        std::function<void(KonturTrace &)> Build;
        Pnt P;
        int Lines, Arcs, Circles;
        double Length;
    };
    // Half the chord that the line y = 10 cuts from a circle of radius 20: sqrt(400 - 100) =
    // 17.32. The cut points lie at 30 and 150 degrees, so the arc above spans 120 degrees (2 pi /
    // 3) and the one below 240 (4 pi / 3).
    const double chordHalf = std::sqrt(20.0 * 20 - 10 * 10);
    const Case cases[] = {
        {"rectangle of four thick lines", [](KonturTrace &t) { t.Rect(0, 0, 100, 60); }, {30, 20}, 4, 0, 0, 320},
        {"two overlapping rectangles, point in the overlap",
         [](KonturTrace &t) {
             t.Rect(0, 0, 100, 60);
             // The overlap runs from 50 to 100 in x and from 30 to 60 in y, so its perimeter is 2
             // * (50 + 30) = 160.
             t.Rect(50, 30, 150, 90);
         },
         {75, 45}, 4, 0, 0, 160},
        {"two overlapping rectangles, point in one only",
         [](KonturTrace &t) {
             t.Rect(0, 0, 100, 60);
             // Outside the overlap the area is L-shaped: 100 + 30 + 50 + 30 + 50 + 60 = 320. That
             // equals the full rectangle's perimeter, so here it is the count of six lines that
             // proves the corner was cut out.
             t.Rect(50, 30, 150, 90);
         },
         {20, 10}, 6, 0, 0, 320},
        {"a lone circle", [](KonturTrace &t) { t.Circle(0, 0, 20); }, {3, 4}, 0, 0, 1, 2 * KtPiT * 20},
        {"a circle crossed by a line, point above it",
         [](KonturTrace &t) {
             t.Circle(0, 0, 20);
             t.Line(-50, 10, 50, 10);
         },
         {0, 15}, 1, 1, 0, 2 * chordHalf + 20 * 2 * KtPiT / 3},
        {"a circle crossed by a line, point below it",
         [](KonturTrace &t) {
             t.Circle(0, 0, 20);
             t.Line(-50, 10, 50, 10);
         },
         {0, -5}, 1, 1, 0, 2 * chordHalf + 20 * 4 * KtPiT / 3},
        {"thin lines are passed through",
         [](KonturTrace &t) {
             t.Rect(0, 0, 100, 60);
             // Line type 2 takes no part. If it did, the area around the point would end at x = 50
             // and measure 220 instead of 320.
             t.Line(50, -10, 50, 70, 2);
         },
         {20, 20}, 4, 0, 0, 320},
        {"the nearest element found is the line crossing the rectangle",
         [](KonturTrace &t) {
             t.Rect(0, 0, 100, 60);
             // The point is 2 away from this line and much farther from the rectangle's sides. The
             // contour is the right half, 50 by 60, with the overhanging ends of the line cut off.
             t.Line(50, -10, 50, 70);
         },
         {52, 30}, 4, 0, 0, 2 * (50 + 60)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        Contour.AllClear();
        c.Build(*this);
        const TKonturResult r = Trace(c.P);
        EXPECT_TRUE(r.Found);
        EXPECT_TRUE(r.Zamknut);
        EXPECT_EQ(Count(ekLin), c.Lines);
        EXPECT_EQ(Count(ekDug), c.Arcs);
        EXPECT_EQ(Count(ekOkr), c.Circles);
        // With true as its second argument the length leaves out pieces whose highlight is off, so
        // this check depends on the jrk flags tested below.
        EXPECT_NEAR(ContourLength(Contour, true), c.Length, 1e-3);
        EXPECT_TRUE(Chained());
        for (int i = 0; i < Contour.Count(); ++i)
            EXPECT_TRUE(Contour.Items(i)->jrk) << i;
    }
}

TEST_F(KonturTrace, OpenBoundariesPointsOnElementsAndTheStepLimit)
{
    // A gap in the right side: the trace ends there, open.
    Line(0, 0, 100, 0);
    Line(100, 0, 100, 25);
    Line(100, 35, 100, 60);
    Line(100, 60, 0, 60);
    Line(0, 60, 0, 0);
    TKonturResult r = Trace({30, 20});
    EXPECT_TRUE(r.Found);
    EXPECT_FALSE(r.Zamknut);
    // The walk may go round either way, so either edge of the gap is a valid open end.
    EXPECT_TRUE(PntEqual(r.OpenEnd, Pnt{100, 25}) || PntEqual(r.OpenEnd, Pnt{100, 35}));

    // A point on an element, or with nothing near it, is in no area.
    Contour.AllClear();
    r = Trace({50, 0});
    EXPECT_FALSE(r.Found);
    // The contour was emptied just before the trace, so a count of 0 shows that a refused point
    // adds no pieces.
    EXPECT_EQ(Contour.Count(), 0);
    Layer().AllClear();
    r = Trace({50, 10});
    EXPECT_FALSE(r.Found);

    // The walk stops after the given number of nodes.
    Rect(0, 0, 100, 60);
    // Closing this rectangle takes four corners, so a limit of 2 has to stop the walk while it is
    // still open.
    r = Trace({30, 20}, 2);
    EXPECT_EQ(r.Steps, 2);
    EXPECT_FALSE(r.Zamknut);
}

TEST_F(KonturTrace, WhichElementsTakePart)
{
    // The drafting state starts with thick, wavy, own-width and broken lines.
    for (int t = 0; t < 140; ++t)
        EXPECT_EQ(KonturLineTypeEligible(uint16_t(t)), t == 1 || t == 6 || t == 8 || t == 9) << t;

    // Items is the number of elements the scene accepts from what Build draws, with lines inside a
    // block counted singly and not as one block.
    struct Case
    {
        const char *Name;
        std::function<void(KonturTrace &)> Build;
        int Items;
    };
    const Case cases[] = {
        {"a thick line", [](KonturTrace &t) { t.Line(0, 0, 1, 1); }, 1},
        {"a thin line", [](KonturTrace &t) { t.Line(0, 0, 1, 1, 2); }, 0},
        {"a hidden line",
         [](KonturTrace &t) {
             t.Line(0, 0, 1, 1);
             // The layer is cleared before each case, so index 0 is the line just drawn.
             t.Layer().Items(0)->TmpNotWidim = true;
         },
         0},
        {"lines inside a block",
         [](KonturTrace &t) {
             TBlock *b = AddBlock(t.Layer(), QStringLiteral("B"), false);
             ASSERT_TRUE(b);
             AddLin(b->NestedBufer(), t.Black, 1, 0, 0, -1, LIN{{0, 0}, {1, 1}});
             // The second nested line is thin, so the expected count of 1 shows that the line type
             // is checked inside blocks too.
             AddLin(b->NestedBufer(), t.Black, 2, 0, 0, -1, LIN{{0, 0}, {1, 2}});
         },
         1},
        {"the sheet frame",
         [](KonturTrace &t) {
             // The nested line is a thick one that an ordinary block would contribute, so the
             // block's name is what excludes it.
             TBlock *b = AddBlock(t.Layer(), QStringLiteral("$$$Ramka"), false);
             ASSERT_TRUE(b);
             AddLin(b->NestedBufer(), t.Black, 1, 0, 0, -1, LIN{{0, 0}, {1, 1}});
         },
         0},
        {"a layer without access",
         [](KonturTrace &t) {
             t.Line(0, 0, 1, 1);
             t.Layer().Dostup = false;
         },
         0},
        {"layer 0",
         [](KonturTrace &t) {
             // The Line helper draws on layer 1 only, so this line is added directly.
             AddLin(t.Sheet.TekView()->Items(0), t.Black, 1, 0, 0, -1, LIN{{0, 0}, {1, 1}});
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        Sheet.TekView()->Items(0)->AllClear();
        // One case switches access off on a layer that all cases share, so it is switched on again
        // before each build.
        Layer().Dostup = true;
        c.Build(*this);
        EXPECT_EQ(TKonturScene(*Sheet.TekView()).Count(), c.Items);
    }
}

TEST_F(KonturTrace, PiecesAreTrimmedAtTheNearestCrossingsAndToggled)
{
    Rect(0, 0, 100, 60);
    Line(30, -10, 30, 70);
    Line(70, -10, 70, 70);
    Circle(50, 30, 10);
    // The scene keeps the elements present now. The line at x = 50 drawn further down does not
    // enter it, and the final checks rely on that.
    const TKonturScene scene(*Sheet.TekView());
    // A and B are the expected ends of a line or an arc. For a circle only the kind is compared.
    struct Case
    {
        const char *Name;
        Primitiv P;
        uint8_t Kind;
        Pnt A, B;
    };
    Primitiv line;
    line.npr = ekLin;
    line.L = LIN{{0, 0}, {100, 0}};
    // pl is the picked point and decides which piece survives: the verticals cross this side at 30
    // and 70, and 50 lies between them.
    line.pl = {50, 0};
    Primitiv arc;
    arc.npr = ekDug;
    arc.D = DUGA{false, {40, 30}, {60, 30}, {50, 30}};   // the upper half, clockwise
    arc.pl = {50, 40};
    Primitiv circle;
    circle.npr = ekOkr;
    circle.O = OKR{{50, 30}, 10};
    circle.pl = {50, 40};
    const Case cases[] = {
        {"a line between two crossing lines", line, ekLin, {30, 0}, {70, 0}},
        {"an arc without crossings keeps its ends", arc, ekDug, {40, 30}, {60, 30}},
        {"a circle without crossings stays whole", circle, ekOkr, {50, 30}, {50, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Trimming changes its argument in place, so it works on a copy of the case.
        Primitiv p = c.P;
        TrimAtNearestCrossings(scene, p);
        EXPECT_EQ(p.npr, c.Kind);
        if (p.npr == ekLin) {
            EXPECT_TRUE(PntEqual(p.L.pl1, c.A));
            EXPECT_TRUE(PntEqual(p.L.pl2, c.B));
        } else if (p.npr == ekDug) {
            EXPECT_TRUE(PntEqual(p.D.pl1, c.A));
            EXPECT_TRUE(PntEqual(p.D.pl2, c.B));
        }
    }
    // A circle crossed by a vertical line through its centre: the half on
    // the point's side.
    Line(50, 0, 50, 60);
    const TKonturScene crossed(*Sheet.TekView());
    // The vertical cuts the circle at (50, 40) and (50, 20). Both halves span pi, so the angle
    // alone cannot tell them apart, and the point check below settles the side.
    Primitiv c = circle;
    c.pl = {60, 30};
    TrimAtNearestCrossings(crossed, c);
    ASSERT_EQ(c.npr, ekDug);
    EXPECT_NEAR(DugaAngle(c.D), KtPiT, 1e-9);
    EXPECT_TRUE(PntOnDuga(Pnt{60, 30}, c.D));

    // Picked twice: the piece loses its highlight and its length.
    AddContourPiece(scene, line, Contour);
    ASSERT_EQ(Contour.Count(), 1);
    EXPECT_NEAR(ContourLength(Contour, true), 40, 1e-9);
    Primitiv reversed = line;
    // The same piece with its ends swapped must still be recognised as a repeat, so direction
    // plays no part in the match. The raw variant gets no scene, so the piece is given already
    // trimmed.
    reversed.L = LIN{{70, 0}, {30, 0}};
    AddContourPieceRaw(reversed, Contour);
    EXPECT_EQ(Contour.Count(), 1);
    EXPECT_FALSE(Contour.Items(0)->jrk);
    EXPECT_NEAR(ContourLength(Contour, true), 0, 1e-9);
    // Toggling off leaves the piece in the buffer without its highlight; this call is what removes
    // it.
    KeepOnlyMarked(Contour);
    EXPECT_EQ(Contour.Count(), 0);
}
