// Unions of touching contours: the kept pieces chain into one contour
// wherever the united area is connected across an edge, at every placement
// of the pair (turned, scaled up, far from the origin).
#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourNesting2d.h"

#include "ContourChecks2d.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

// A rectangle ('r'), a rounded rectangle ('o', radius R) or a circle ('c',
// centre X1, Y1 and radius R).
struct TShape
{
    char Kind;
    double X1, Y1, X2, Y2, R;
};

void Build(T2DElemList &L, const std::vector<TShape> &Shapes, double Angle, double Scale, const T2DPoint &Shift)
{
    for (const TShape &s : Shapes) {
        if (s.Kind == 'r')
            L.AddRectangle(s.X1, s.Y1, s.X2, s.Y2);
        else if (s.Kind == 'o')
            L.AddRoundRect(s.X1, s.Y1, s.X2, s.Y2, s.R);
        else
            L.AddCircle(T2DPoint{s.X1, s.Y1}, s.R);
    }
    T2DTransform t;
    t.Translate(Shift);
    t.Rotate(Angle);
    t.Scale(Scale);
    L.Transform(t);
}

// The contours of a boolean's kept pieces as the ordering makes them.
struct TContours
{
    int Outer = 0, Holes = 0;
    double Area = 0;
    int Chains = 0;        // closed chains that FindContour takes one after another
    bool Closed = true;    // and nothing left that does not close
};

TContours ContoursOf(const T2DElemList &A, const T2DElemList &B, uint8_t Mode)
{
    T2DElemList all;
    EXPECT_TRUE(KeptPieces(A, B, Mode, all));
    TContours c;
    TContoursList list;
    list.AddAndOrder(all);
    for (int i = 0; i < list.Count(); ++i) {
        ++(list.Contour(i)->Level() % 2 ? c.Holes : c.Outer);
        c.Area += SignedArea(*list.Contour(i));
    }
    while (all.Count() > 0) {
        T2DElemList one;
        if (!all.FindContour(one, true)) {
            c.Closed = false;
            break;
        }
        ++c.Chains;
    }
    return c;
}

// Two contours touching at a corner only stay two contours: the united area
// is not connected across an edge there.
TEST(ContourUnions, TouchingContoursMerge)
{
    const double pi = std::numbers::pi;
    const double roundArea = 10000 - 4 * (100 - 25 * pi);   // 100 x 100, corners of radius 10
    struct TCase
    {
        const char *Name;
        std::vector<TShape> A, B;
        int Outer, Holes;
        double Area;
        bool Far;   // also scaled up by 1e4 (circles touch over a stretch within the tolerance there)
    } cases[] = {
        {"a shared edge", {{'r', 0, 0, 100, 100, 0}}, {{'r', 100, 0, 200, 100, 0}}, 1, 0, 20000, true},
        {"part of an edge", {{'r', 0, 0, 100, 100, 0}}, {{'r', 100, 50, 200, 150, 0}}, 1, 0, 20000, true},
        {"a corner only", {{'r', 0, 0, 100, 100, 0}}, {{'r', 100, 100, 200, 200, 0}}, 2, 0, 20000, true},
        {"collinear overlapping edges", {{'r', 0, 0, 100, 100, 0}}, {{'r', 50, 100, 150, 200, 0}}, 1, 0, 20000, true},
        {"1e-9 apart", {{'r', 0, 0, 100, 100, 0}}, {{'r', 100 + 1e-9, 0, 200, 100, 0}}, 1, 0, 20000, true},
        {"1e-9 over each other", {{'r', 0, 0, 100, 100, 0}}, {{'r', 100 - 1e-9, 0, 200, 100, 0}}, 1, 0, 20000, true},
        {"a ring of four", {{'r', 0, 0, 10, 100, 0}, {'r', 90, 0, 100, 100, 0}},
         {{'r', 10, 0, 90, 10, 0}, {'r', 10, 90, 90, 100, 0}}, 1, 1, 3600, true},
        {"a ring of four in one operand", {{'r', 0, 0, 10, 100, 0}, {'r', 90, 0, 100, 100, 0}, {'r', 10, 0, 90, 10, 0},
                                           {'r', 10, 90, 90, 100, 0}},
         {{'r', 300, 0, 400, 100, 0}}, 2, 1, 13600, true},
        {"a row of five", {{'r', 0, 0, 100, 100, 0}, {'r', 200, 0, 300, 100, 0}, {'r', 400, 0, 500, 100, 0}},
         {{'r', 100, 0, 200, 100, 0}, {'r', 300, 0, 400, 100, 0}}, 1, 0, 50000, true},
        {"rounded, a shared edge", {{'o', 0, 0, 100, 100, 10}}, {{'o', 100, 0, 200, 100, 10}}, 1, 0, 2 * roundArea, true},
        {"rounded, part of an edge", {{'o', 0, 0, 100, 100, 10}}, {{'o', 100, 50, 200, 150, 10}}, 1, 0, 2 * roundArea,
         true},
        {"circles touching", {{'c', 0, 0, 0, 0, 50}}, {{'c', 100, 0, 0, 0, 50}}, 2, 0, 5000 * pi, false},
        {"a circle touching an edge", {{'r', 0, 0, 100, 100, 0}}, {{'c', 150, 50, 0, 0, 50}}, 2, 0, 10000 + 2500 * pi,
         false},
    };
    for (const TCase &c : cases)
        for (const double angle : {0.0, pi / 6, 1.0, pi / 2})
            for (const double scale : {1.0, 1e4})
                for (const T2DPoint shift : {T2DPoint{0, 0}, T2DPoint{50, -30}, T2DPoint{5e5, -3e5}}) {
                    if (scale > 1 && (!c.Far || shift.x > 1e5))
                        continue;
                    SCOPED_TRACE(std::string(c.Name) + " turned " + std::to_string(angle) + " scaled " +
                                 std::to_string(scale) + " shifted " + std::to_string(shift.x));
                    T2DElemList a, b;
                    Build(a, c.A, angle, scale, shift);
                    Build(b, c.B, angle, scale, shift);
                    const TContours got = ContoursOf(a, b, 1);
                    EXPECT_EQ(got.Outer, c.Outer);
                    EXPECT_EQ(got.Holes, c.Holes);
                    EXPECT_NEAR(got.Area, c.Area * scale * scale, 1e-6 * c.Area * scale * scale);
                    EXPECT_TRUE(got.Closed);
                    EXPECT_EQ(got.Chains, c.Outer + c.Holes);
                    std::mt19937_64 rng(1);
                    CheckBoolean(a, b, 1, rng);
                }
}

// A union with nothing (or of nothing with B) merges the operand's own
// contours that share an edge, as a union with anything does.
TEST(ContourUnions, WithNothingMergesTheOperandsContours)
{
    T2DElemList tiles, nothing, line;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            tiles.AddRectangle(10 * i, 10 * j, 10 * i + 10, 10 * j + 10);
    line.AddLine(0, 0, 50, 0);   // no width: nothing to cut with
    for (const T2DElemList *b : {&nothing, &line})
        for (const uint8_t mode : {0, 1}) {
            SCOPED_TRACE(int(mode));
            const TContours c = ContoursOf(tiles, *b, mode);
            EXPECT_EQ(c.Outer, 1);
            EXPECT_EQ(c.Holes, 0);
            EXPECT_NEAR(c.Area, 600, 1e-9);
        }
    const TContours c = ContoursOf(nothing, tiles, 1);
    EXPECT_EQ(c.Outer, 1);
    EXPECT_NEAR(c.Area, 600, 1e-9);
}

} // namespace
