// Points inside closed contours of lines, circles and arcs.
#include "DraftFixtures.h"

#include "draft2d/model/ListIntersect.h"
#include "draft2d/model/typePrim.h"

#include <gtest/gtest.h>

namespace {

class ContourTest : public DraftModelTest
{
protected:
    void SetUp() override { DraftState().DrawOff = true; }
    void Polygon(std::initializer_list<Pnt> Pts)
    {
        const std::vector<Pnt> v(Pts);
        for (size_t i = 0; i < v.size(); ++i)
            AddLin(&Obl, {}, ltConstruction, 0, 0, -1, LIN{v[i], v[(i + 1) % v.size()]});
    }
    TOblBufer Obl{TempLayerNumber};
};

} // namespace

TEST_F(ContourTest, PolygonsWithVerticesOnTheRay)
{
    // A diamond: the ray of a point level with its side vertices passes them.
    Polygon({{0, 5}, {5, 0}, {10, 5}, {5, 10}});
    struct Case
    {
        Pnt p;
        bool inside;
    } diamond[] = {{{5, 5}, true}, {{1, 5}, true}, {{-3, 5}, false}, {{12, 5}, false},
                   {{2.5, 2.5}, true}, // on an edge
                   {{0, 5}, true},     // on a vertex
                   {{9, 9}, false}};
    for (const Case &c : diamond)
        EXPECT_EQ(PointInContour(c.p, Obl), c.inside) << c.p.xp << "," << c.p.yp;

    // A triangle standing on its tip: a point level with the tip, left of it,
    // is outside (the contour only touches that height).
    Obl.AllClear();
    Polygon({{5, 0}, {10, 10}, {0, 10}});
    EXPECT_FALSE(PointInContour({-2, 0}, Obl));
    EXPECT_TRUE(PointInContour({5, 5}, Obl));
    EXPECT_FALSE(PointInContour({5, 11}, Obl));
    // Nothing to cross.
    Obl.AllClear();
    EXPECT_FALSE(PointInContour({0, 0}, Obl));
}

TEST_F(ContourTest, CirclesAndArcs)
{
    AddOkr(&Obl, {}, 1, -1, OKR{{0, 0}, 5});
    EXPECT_TRUE(PointInContour({1, 1}, Obl));
    EXPECT_FALSE(PointInContour({6, 0}, Obl));
    // A D shape: the upper half circle closed by its diameter.
    Obl.AllClear();
    AddDug(&Obl, {}, 1, 0, 0, -1, DUGA{true, {5, 0}, {-5, 0}, {0, 0}});
    AddLin(&Obl, {}, 1, 0, 0, -1, LIN{{-5, 0}, {5, 0}});
    EXPECT_TRUE(PointInContour({0, 2}, Obl));
    EXPECT_TRUE(PointInContour({-4, 1}, Obl));
    EXPECT_FALSE(PointInContour({0, -2}, Obl));
    EXPECT_FALSE(PointInContour({-6, 1}, Obl));
}
