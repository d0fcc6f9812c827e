// The generator of irregular outlines (IrregularOutlines.h): every case it
// makes is a region the contour algorithms accept (closed contours, outer
// ones counter-clockwise, holes clockwise), and a seed always gives the same
// case.
#include "IrregularOutlines.h"

#include "ContourChecks2d.h"
#include "ContourDigest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

uint64_t DigestOf(const TIrregularCase &C)
{
    TContourDigest d;
    for (const auto &c : C.Contours)
        d.Add(*c);
    for (const double x : C.Dists)
        d.Add(x);
    return d.Value();
}

TEST(IrregularOutlines, CasesAreClosedOrientedRegionsAndRepeatable)
{
    std::map<std::string, int> kinds;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const TIrregularCase c = MakeIrregularCase(seed);
        ++kinds[c.Kind];
        ASSERT_FALSE(c.Contours.empty());
        ASSERT_FALSE(c.Dists.empty());
        double area = 0;
        for (size_t k = 0; k < c.Contours.size(); ++k) {
            const T2DElemList &l = *c.Contours[k];
            ASSERT_GE(l.Count(), 2) << "contour " << k;
            for (int i = 0; i < l.Count(); ++i) {
                const T2DElement &e = *l.Objects(i), &f = *l.Objects((i + 1) % l.Count());
                ASSERT_TRUE(e.IsLine() || e.IsArc());
                ASSERT_EQ(EndOf(e).x, StartOf(f).x) << "contour " << k << " element " << i;
                ASSERT_EQ(EndOf(e).y, StartOf(f).y) << "contour " << k << " element " << i;
            }
            for (const T2DElement *e : l) {
                T2DPoint mn, mx;
                e->Gabarits(mn, mx);
                EXPECT_LE(std::max({std::abs(mn.x), std::abs(mn.y), std::abs(mx.x), std::abs(mx.y)}), 1e6);
            }
            area += SignedArea(l);
        }
        // The first contour is an outline; with holes the region stays.
        EXPECT_GT(SignedArea(*c.Contours[0]), 0);
        EXPECT_GT(area, 0);
        EXPECT_EQ(DigestOf(c), DigestOf(MakeIrregularCase(seed)));
    }
    // Every kind is made.
    EXPECT_EQ(kinds.size(), 10u);
}

} // namespace
