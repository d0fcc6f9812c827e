// The snap raster's capture search: the aperture of 6 pixels and the near
// point within four, a point under the cursor winning over one nearer in
// one axis, earlier points winning ties, capture off, and the bucket index
// answering as a walk over the whole list does at every zoom.
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/model/DraftHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct SnapRasterTest : ::testing::Test
{
    void SetUp() override
    {
        TDraftState &s = DraftState();
        s.KFokno = 1;
        s.mstb = 1;
        s.PixPerMmX = s.PixPerMmY = 96 / 25.4;
        R.AwtoZaxwat = true;
    }
    static double Px(double Pixels) { return PixelsToSheet(Pixels); }
    TMaspntRastr R;
    TDraftValueScope<double> Zoom{DraftState().KFokno, 1};
    TDraftValueScope<double> Scale{DraftState().mstb, 1};
    TDraftValueScope<double> Tol{DraftState().DraftTolerance, 0.001};
};

// The walk over the whole list, written from the rules.
int ReferenceFind(const TMaspntRastr &R, const Pnt &P, int &Near)
{
    const double a = PixelsToSheet(6), w = 4 * a, tol = DraftState().DraftTolerance;
    int cap = -1;
    Near = -1;
    double cx = a, cy = a, nx = w, ny = w;
    for (int i = 0; i < R.Count(); ++i) {
        const double dx = std::abs(R.Items(i).p.xp - P.xp), dy = std::abs(R.Items(i).p.yp - P.yp);
        if (dx < tol && dy < tol)
            return i;
        if (dx > w || dy > w)
            continue;
        if (dx < cx && dy < cy) {
            cap = i;
            cx = dx;
            cy = dy;
        }
        if (dx < nx && dy < ny) {
            Near = i;
            nx = dx;
            ny = dy;
        }
    }
    return cap;
}

} // namespace

TEST_F(SnapRasterTest, ApertureAndNearPoint)
{
    struct Case
    {
        double Dx, Dy;   // pixels from the cursor
        bool Captured, Near;
    };
    const Case cases[] = {
        {5, 1, true, false},  {7, 0, false, true},  {0, 5.9, true, false},
        {6, 0, false, true},  {23, 23, false, true}, {25, 0, false, false},
    };
    for (const Case &c : cases) {
        R.AllClear();
        R.add(1, Pnt{100 + Px(c.Dx), 50 + Px(c.Dy)});
        Pnt p{100, 50};
        EXPECT_EQ(R.Find(p), c.Captured) << c.Dx << "," << c.Dy;
        EXPECT_EQ(R.esp() != nullptr, c.Captured);
        EXPECT_EQ(R.espB() != nullptr, c.Near);
        if (c.Captured) {
            EXPECT_EQ(p, R.Items(0).p);
            EXPECT_TRUE(R.Items(0).es);
        } else
            EXPECT_EQ(p, (Pnt{100, 50}));
    }
}

TEST_F(SnapRasterTest, PointUnderTheCursorWinsAndEarlierWinsTies)
{
    // The first point is nearer in x than the second one, which lies exactly
    // under the cursor.
    R.add(1, Pnt{10, 10 + Px(2)});
    R.add(2, Pnt{10, 10});
    Pnt p{10, 10};
    ASSERT_TRUE(R.Find(p));
    EXPECT_EQ(R.esp(), &R.Items(1));

    TMaspntRastr t;
    t.AwtoZaxwat = true;
    t.add(1, Pnt{10 + Px(3), 10});
    t.add(1, Pnt{10 - Px(3), 10});
    Pnt q{10, 10};
    ASSERT_TRUE(t.Find(q));
    EXPECT_EQ(t.esp(), &t.Items(0));
    // Moving off releases the capture and keeps the near point.
    Pnt far{10 + Px(12), 10};
    EXPECT_FALSE(t.Find(far));
    EXPECT_EQ(t.esp(), nullptr);
    EXPECT_FALSE(t.Items(0).es && t.espB() != &t.Items(0));
    ASSERT_NE(t.espB(), nullptr);
}

TEST_F(SnapRasterTest, NothingWhileOffOrNotSearching)
{
    R.AwtoZaxwat = false;
    R.add(1, Pnt{0, 0});
    EXPECT_EQ(R.Count(), 0);
    R.AwtoZaxwat = true;
    R.add(1, Pnt{0, 0});
    R.SearchEnabled = [] { return false; };
    Pnt p{0, 0};
    EXPECT_FALSE(R.Find(p));
    R.SearchEnabled = nullptr;
    EXPECT_TRUE(R.Find(p));
    R.SbrosPoint();
    EXPECT_EQ(R.esp(), nullptr);
    EXPECT_FALSE(R.Items(0).es);
    EXPECT_EQ(R.Count(), 1);
    R.AllClear();
    EXPECT_EQ(R.Count(), 0);
}

TEST_F(SnapRasterTest, IndexAnswersAsTheWholeWalk)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> coord(-500, 500);
    // Clusters and duplicates too, and one point far away.
    for (int i = 0; i < 4000; ++i) {
        const Pnt p{coord(gen), coord(gen)};
        R.add(1 + i % 7, p);
        if (i % 50 == 0)
            R.add(1, p);
        if (i % 30 == 0)
            R.add(2, Pnt{p.xp + 0.01, p.yp});
    }
    R.add(1, Pnt{1e11, 1e11});
    for (double zoom : {0.01, 0.3, 1.0, 20.0, 5000.0}) {
        DraftState().KFokno = zoom;
        std::uniform_real_distribution<double> off(-40 / zoom, 40 / zoom);
        for (int q = 0; q < 300; ++q) {
            Pnt p = q % 3 == 0 ? R.Items(q * 7 % R.Count()).p : Pnt{coord(gen), coord(gen)};
            p.xp += q % 3 == 1 ? off(gen) : 0;
            int nearRef = -1;
            const int capRef = ReferenceFind(R, p, nearRef);
            R.SbrosPoint();
            Pnt moved = p;
            const bool cap = R.Find(moved);
            ASSERT_EQ(cap, capRef >= 0) << zoom << " " << q;
            if (cap)
                ASSERT_EQ(R.esp(), &R.Items(capRef)) << zoom << " " << q;
            else
                ASSERT_EQ(R.espB(), nearRef < 0 ? nullptr : &R.Items(nearRef)) << zoom << " " << q;
        }
    }
}
