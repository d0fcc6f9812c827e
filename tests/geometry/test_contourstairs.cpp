// Offsets and booleans of pixel-staircase outlines: unit steps, reflex
// corners every few units, channels and teeth whose widths are exactly twice
// the offset distance, offset at integer and off-grid distances. Every
// result is checked against the exact dilation or erosion of the pixel set
// (ContourChecks2d.h); TV_STAIR_SEEDS=first-last runs other seeds, and with
// TV_PROPERTY_DUMP=folder each failing offset is written there as a corpus
// case.
#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourOffset2d.h"

#include "ContourChecks2d.h"
#include "ContourDigest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// A pixel blob on a grid: one 4-connected set without holes and without
// pixels that touch only at a corner, so that its outline is one simple
// contour.
class TBlob
{
public:
    int W, H;
    std::vector<uint8_t> Px;

    TBlob(int w, int h) : W(w), H(h), Px(size_t(w * h), 0) {}

    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H && Px[size_t(y * W + x)]; }
    void Set(int x, int y, bool v)
    {
        if (x >= 0 && y >= 0 && x < W && y < H)
            Px[size_t(y * W + x)] = v;
    }
    void Fill(int x0, int y0, int x1, int y1, bool v)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, v);
    }
    int Count() const { return int(std::count(Px.begin(), Px.end(), 1)); }

    // Keeps the largest component, fills its holes and joins pixels that
    // touch at a corner only, until nothing changes.
    void Clean()
    {
        for (bool changed = true; changed;) {
            changed = false;
            KeepLargest();
            // Holes: empty pixels the outside does not reach.
            std::vector<uint8_t> out(Px.size(), 0);
            std::vector<int> stack;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if ((x == 0 || y == 0 || x == W - 1 || y == H - 1) && !At(x, y)) {
                        out[size_t(y * W + x)] = 1;
                        stack.push_back(y * W + x);
                    }
            Spread(stack, out, false);
            for (size_t i = 0; i < Px.size(); ++i)
                if (!Px[i] && !out[i]) {
                    Px[i] = 1;
                    changed = true;
                }
            for (int y = 0; y + 1 < H; ++y)
                for (int x = 0; x + 1 < W; ++x) {
                    const bool a = At(x, y), b = At(x + 1, y), c = At(x, y + 1), e = At(x + 1, y + 1);
                    if ((a && e && !b && !c) || (b && c && !a && !e)) {
                        Set(a ? x + 1 : x, y, true);
                        changed = true;
                    }
                }
        }
    }

    // The outline, counter-clockwise, collinear unit edges merged.
    void Outline(T2DElemList &L) const
    {
        // Directed boundary edges by their start vertex (x + y * (W + 1)).
        std::vector<int> next(size_t((W + 1) * (H + 1)), -1);
        const auto v = [&](int x, int y) { return y * (W + 1) + x; };
        int start = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!At(x, y))
                    continue;
                if (!At(x, y - 1))
                    next[size_t(v(x, y))] = v(x + 1, y), start = start < 0 ? v(x, y) : start;
                if (!At(x + 1, y))
                    next[size_t(v(x + 1, y))] = v(x + 1, y + 1);
                if (!At(x, y + 1))
                    next[size_t(v(x + 1, y + 1))] = v(x, y + 1);
                if (!At(x - 1, y))
                    next[size_t(v(x, y + 1))] = v(x, y);
            }
        std::vector<T2DPoint> pts;
        int c = start;
        do {
            pts.push_back({double(c % (W + 1)), double(c / (W + 1))});
            c = next[size_t(c)];
        } while (c != start && c >= 0);
        // Corners only.
        std::vector<T2DPoint> corners;
        const size_t n = pts.size();
        for (size_t i = 0; i < n; ++i) {
            const T2DPoint &a = pts[(i + n - 1) % n], &b = pts[i], &e = pts[(i + 1) % n];
            if (Cross2D(Sub2D(b, a), Sub2D(e, b)) != 0)
                corners.push_back(b);
        }
        for (size_t i = 0; i < corners.size(); ++i)
            L.AddLine(corners[i], corners[(i + 1) % corners.size()]);
    }

private:
    void Spread(std::vector<int> &Stack, std::vector<uint8_t> &Seen, bool Value) const
    {
        while (!Stack.empty()) {
            const int c = Stack.back();
            Stack.pop_back();
            const int x = c % W, y = c / W;
            const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &q : nb)
                if (q[0] >= 0 && q[1] >= 0 && q[0] < W && q[1] < H && At(q[0], q[1]) == Value &&
                    !Seen[size_t(q[1] * W + q[0])]) {
                    Seen[size_t(q[1] * W + q[0])] = 1;
                    Stack.push_back(q[1] * W + q[0]);
                }
        }
    }

    void KeepLargest()
    {
        std::vector<uint8_t> best, seen(Px.size(), 0);
        int bestCount = 0;
        for (size_t i = 0; i < Px.size(); ++i) {
            if (!Px[i] || seen[i])
                continue;
            std::vector<uint8_t> comp(Px.size(), 0);
            std::vector<int> stack{int(i)};
            comp[i] = 1;
            Spread(stack, comp, true);
            const int n = int(std::count(comp.begin(), comp.end(), 1));
            for (size_t k = 0; k < comp.size(); ++k)
                seen[k] |= comp[k];
            if (n > bestCount)
                bestCount = n, best = std::move(comp);
        }
        if (bestCount > 0)
            Px = best;
    }
};

// A random blob: a monotone staircase (columns rising and falling by unit
// and larger steps) or a union of rectangles, with teeth standing out and
// channels cut in, of widths 1, 2, 10 and 20 (twice the distances 1, 5, 10)
// or random.
TBlob MakeBlob(std::mt19937_64 &Rng)
{
    const auto I = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(Rng); };
    const auto width = [&] {
        static const int widths[] = {1, 2, 2, 10, 20};
        return I(0, 2) ? widths[I(0, 4)] : I(1, 6);
    };
    TBlob b(56, 44);
    if (I(0, 1)) {
        int h = I(4, 20), lo = I(2, 8);
        for (int x = 4; x < 52; ++x) {
            b.Fill(x, lo, x + 1, std::min(h, 42), true);
            if (I(0, 2) == 0)
                h = std::clamp(h + I(-3, 3), lo + 1, 42);
            if (I(0, 5) == 0)
                lo = std::clamp(lo + I(-2, 2), 1, h - 1);
        }
    } else {
        int x = I(10, 30), y = I(10, 25);
        for (int k = I(3, 9); k > 0; --k) {
            const int w = I(1, 18), h = I(1, 18);
            b.Fill(x, y, x + w, y + h, true);
            x = std::clamp(x + I(-w, w), 1, 50), y = std::clamp(y + I(-h, h), 1, 40);
        }
    }
    for (int k = I(0, 4); k > 0; --k) {
        // A channel from the outside or a tooth: a strip of exact width.
        const int w = width(), len = I(2, 24), x = I(2, 50), y = I(2, 40);
        const bool across = I(0, 1), tooth = I(0, 2) == 0;
        if (across)
            b.Fill(x, y, x + w, y + len, tooth);
        else
            b.Fill(x, y, x + len, y + w, tooth);
    }
    b.Clean();
    return b;
}

void WriteOffsetCase(const std::string &Path, const std::string &Comment, const T2DElemList &Src, int Joint,
                     double Dist)
{
    std::ofstream out(Path);
    out.precision(17);
    out << "# " << Comment << "\noffset " << Joint << ' ' << Dist << "\nA\n";
    for (const T2DElement *e : Src) {
        const T2DLine &l = e->AsLine();
        out << "line " << l.Pos1.x << ' ' << l.Pos1.y << ' ' << l.Pos2.x << ' ' << l.Pos2.y << '\n';
    }
}

// Offsets of random pixel blobs both ways, both joints, at the distances
// their channels and teeth are made for and off the grid.
TEST(ContourStairs, OffsetsMatchTheExactRegion)
{
    uint64_t first = 1, last = 40;
    const char *range = std::getenv("TV_STAIR_SEEDS");
    const bool sweep = range && std::sscanf(range, "%lu-%lu", &first, &last) == 2;
    const char *dump = std::getenv("TV_PROPERTY_DUMP");
    const ::testing::TestResult &result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    int runs = 0, failedRuns = 0;
    for (uint64_t seed = first; seed <= last; ++seed) {
        std::mt19937_64 rng(seed);
        const TBlob blob = MakeBlob(rng);
        if (blob.Count() < 4)
            continue;
        T2DElemList src;
        blob.Outline(src);
        TPixelSet px;
        ASSERT_TRUE(PixelsOf(src, px));
        ASSERT_EQ(px.Count(px.X0, px.Y0, px.X0 + px.W, px.Y0 + px.H), blob.Count());
        T2DPoint mn, mx;
        src.Gabarits(mn, mx);
        static const double dists[] = {1, 5, 10, 0.99, 1.01, 1.5, 4.99, 2.5};
        for (const double d : dists)
            for (const int joint : {0, 1})
                for (const double dist : {d, -d}) {
                    const std::string what = "seed " + std::to_string(seed) + " joint " + std::to_string(joint) +
                                             " dist " + std::to_string(dist);
                    SCOPED_TRACE(what);
                    const int before = result.total_part_count();
                    T2DElemList out;
                    EquidistantContour(src, out, Middle2D(mn, mx), dist, uint8_t(joint), 0);
                    std::mt19937_64 checkRng(seed);
                    CheckPixelOffset(src, px, out, dist, joint == 0, checkRng);
                    if (joint == 0)
                        CheckRoundJoins(src, Middle2D(mn, mx), dist);
                    ++runs;
                    if (result.total_part_count() != before) {
                        ++failedRuns;
                        if (dump) {
                            char name[96];
                            std::snprintf(name, sizeof name, "/stairs%lu-offset%d%s%g.txt", seed, joint,
                                          dist > 0 ? "in" : "out", d);
                            WriteOffsetCase(dump + std::string(name), what + " of the staircase test", src, joint,
                                            dist);
                        }
                    }
                    if (HasFatalFailure() && !sweep)
                        return;
                }
    }
    if (sweep)
        std::printf("%d of %d offsets failed\n", failedRuns, runs);
}

// The digest of the blobs' offsets (as the test above makes them) and of
// the booleans of each blob with the next seed's, shifted by a few units, for
// the seeds of TV_RESULT_DIGEST=first-last (not run without it).
TEST(ContourStairs, ResultDigest)
{
    uint64_t first = 0, last = 0;
    if (!TContourDigest::Range(first, last))
        GTEST_SKIP() << "TV_RESULT_DIGEST=first-last not set";
    TContourDigest offsets, booleans;
    TOffsetPaths paths;
    const auto outline = [](uint64_t Seed, T2DElemList &Src) {
        std::mt19937_64 rng(Seed);
        const TBlob blob = MakeBlob(rng);
        if (blob.Count() >= 4)
            blob.Outline(Src);
    };
    for (uint64_t seed = first; seed <= last; ++seed) {
        T2DElemList src, other;
        outline(seed, src);
        outline(seed + 1, other);
        if (src.Count() == 0)
            continue;
        T2DPoint mn, mx;
        src.Gabarits(mn, mx);
        static const double dists[] = {1, 5, 10, 0.99, 1.01, 1.5, 4.99, 2.5};
        for (const double d : dists)
            for (const int joint : {0, 1})
                for (const double dist : {d, -d}) {
                    T2DElemList out;
                    EquidistantContour(src, out, Middle2D(mn, mx), dist, uint8_t(joint), 0);
                    offsets.Add(out);
                    paths.Check(src, out, Middle2D(mn, mx), dist, uint8_t(joint));
                }
        if (other.Count() == 0)
            continue;
        other.Move(T2DPoint{double(seed % 7) - 3, double(seed % 5) - 2});
        for (uint8_t mode : {0, 1, 2}) {
            T2DElemList ra, rb;
            booleans.Add(uint64_t(ContoursBoolean(src, other, mode, ra, rb)));
            booleans.Add(ra);
            booleans.Add(rb);
        }
    }
    std::printf("digest stairs offsets %016llx booleans %016llx (seeds %llu-%llu)\n",
                (unsigned long long)offsets.Value(), (unsigned long long)booleans.Value(),
                (unsigned long long)first, (unsigned long long)last);
    if (paths.On()) {
        std::printf("offsets by both paths: %ld, short path taken in %ld, %ld differ\n", paths.Runs(), paths.Short(),
                    paths.Differ());
        EXPECT_EQ(paths.Differ(), 0);
    }
}

} // namespace

namespace {

// The lines of directed pieces that run back along another piece of the
// result (a loop of no area), as text.
std::string BackAndForth(const std::vector<const T2DElement *> &Pieces, const std::vector<bool> &Rev)
{
    std::string found;
    for (size_t i = 0; i < Pieces.size(); ++i)
        for (size_t j = i + 1; j < Pieces.size(); ++j) {
            if (!Pieces[i]->IsLine() || !Pieces[j]->IsLine())
                continue;
            const T2DPoint a = Rev[i] ? EndOf(*Pieces[i]) : StartOf(*Pieces[i]);
            const T2DPoint b = Rev[i] ? StartOf(*Pieces[i]) : EndOf(*Pieces[i]);
            const T2DPoint c = Rev[j] ? EndOf(*Pieces[j]) : StartOf(*Pieces[j]);
            const T2DPoint d = Rev[j] ? StartOf(*Pieces[j]) : EndOf(*Pieces[j]);
            const T2DPoint u = Sub2D(b, a), v = Sub2D(d, c);
            const double lu = Length2D(u), lv = Length2D(v);
            // Opposite, on one line, overlapping by more than the tolerance.
            if (!(lu > 0) || !(lv > 0) || Dot2D(u, v) >= 0 || std::abs(Cross2D(u, v)) > 1e-9 * lu * lv ||
                std::abs(Cross2D(u, Sub2D(c, a))) > GeomAccuracy * lu)
                continue;
            const double t0 = Dot2D(Sub2D(c, a), u) / lu, t1 = Dot2D(Sub2D(d, a), u) / lu;
            if (std::min(lu, std::max(t0, t1)) - std::max(0.0, std::min(t0, t1)) > GeomAccuracy)
                found += " (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ")-(" + std::to_string(b.x) +
                         ", " + std::to_string(b.y) + ")";
        }
    return found;
}

} // namespace

// Clip sets whose contours share edges: the shared stretches bound no region
// of the result. A is the square 0..100; B's rectangles share edges inside
// A, on A's edge, and across it.
TEST(ContourStairs, BooleansWithClipContoursSharingEdges)
{
    struct TRect
    {
        double x0, y0, x1, y1;
    };
    struct TCase
    {
        const char *Name;
        std::vector<TRect> B;
    } cases[] = {
        {"two inside, side by side", {{20, 20, 50, 80}, {50, 20, 80, 80}}},
        {"three in a row", {{10, 30, 30, 60}, {30, 30, 60, 60}, {60, 30, 90, 60}}},
        {"stacked, one shorter", {{20, 20, 80, 50}, {30, 50, 70, 90}}},
        {"side by side across A's edge", {{-20, 20, 50, 80}, {50, 20, 120, 80}}},
        {"sharing A's bottom edge", {{0, 0, 40, 30}, {40, 0, 100, 30}}},
        {"a grid of four", {{20, 20, 50, 50}, {50, 20, 80, 50}, {20, 50, 50, 80}, {50, 50, 80, 80}}},
    };
    for (const TCase &c : cases) {
        T2DElemList a, b;
        a.AddRectangle(0, 0, 100, 100);
        for (const TRect &r : c.B)
            b.AddRectangle(r.x0, r.y0, r.x1, r.y1);
        // Exact areas on a unit grid (every coordinate is a multiple of 10).
        double inA = 0, inB = 0, inBoth = 0;
        for (int y = -25; y < 125; ++y)
            for (int x = -25; x < 125; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const bool pa = px > 0 && px < 100 && py > 0 && py < 100;
                bool pb = false;
                for (const TRect &r : c.B)
                    pb = pb || (px > r.x0 && px < r.x1 && py > r.y0 && py < r.y1);
                inA += pa;
                inB += pb;
                inBoth += pa && pb;
            }
        const double want[3] = {inA - inBoth, inA + inB - inBoth, inBoth};
        for (uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.Name) + " mode " + std::to_string(mode));
            T2DElemList ra, rb;
            ASSERT_TRUE(ContoursBoolean(a, b, mode, ra, rb));
            std::vector<const T2DElement *> pieces;
            std::vector<bool> rev;
            AddPieces(ra, false, pieces, rev);
            AddPieces(rb, mode == 0, pieces, rev);
            EXPECT_TRUE(Balanced(pieces, rev));
            EXPECT_NEAR(SignedArea(ra) + SignedArea(rb, mode == 0), want[mode], 1e-6);
            EXPECT_EQ(BackAndForth(pieces, rev), "");
        }
    }
}
