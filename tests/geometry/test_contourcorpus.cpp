// The regression corpus of the contour algorithms and the random contour
// test. Every case of the corpus (tests/geometry/corpus/*.txt) and every
// random seed is checked by the same independent means (ContourChecks2d.h).
//
// Corpus files, one case each, in a small text form: lines starting with #
// are comments; "offset Joint Dist RefX RefY" (without the reference point,
// the first contour's box centre) or "boolean" (all three modes are checked)
// names the operation; "A" and "B" start the two contours; elements are
// "line x1 y1 x2 y2", "arc x1 y1 x2 y2 cx cy ccw" (ccw 1 or 0) and
// "circle cx cy r dir" (dir 1 or 0). A boolean case runs in both orders of
// the operands, and its kept pieces are put in order in many orders
// (CheckBothOrders).
//
// TV_CONTOUR_CORPUS=folder reads the corpus from another folder (the cases a
// sweep wrote, say). TV_PROPERTY_SEEDS=first-last runs other seeds of the random test (a sweep
// goes on past failures and lists the seeds that failed); with
// TV_PROPERTY_DUMP=folder each failing case is written there as a corpus
// file.
#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"

#include "ContourChecks2d.h"
#include "ContourDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The corpus folder of the source tree (a unit generated with the build).
extern const char ContourCorpusDir[];

namespace {

// One case of the corpus.
struct TCorpusCase
{
    bool Offset = true;
    int Joint = 0;
    double Dist = 0;
    bool HasRef = false;   // else the box centre of A
    T2DPoint Ref{0, 0};
    T2DElemList A, B;
};

void WriteElements(std::ostream &Out, const T2DElemList &L)
{
    for (const T2DElement *e : L) {
        if (e->IsLine()) {
            const T2DLine &l = e->AsLine();
            Out << "line " << l.Pos1.x << ' ' << l.Pos1.y << ' ' << l.Pos2.x << ' ' << l.Pos2.y << '\n';
        } else if (e->IsArc()) {
            const T2DArc &a = e->AsArc();
            Out << "arc " << a.Pos1.x << ' ' << a.Pos1.y << ' ' << a.Pos2.x << ' ' << a.Pos2.y << ' ' << a.Center.x
                << ' ' << a.Center.y << ' ' << (a.ArcDir ? 1 : 0) << '\n';
        } else if (e->IsCircle()) {
            const T2DCircle &c = e->AsCircle();
            Out << "circle " << c.Center.x << ' ' << c.Center.y << ' ' << c.CirRadius << ' ' << (c.Dir ? 1 : 0)
                << '\n';
        }
    }
}

void WriteCase(const std::string &Path, const std::string &Comment, const TCorpusCase &C)
{
    std::ofstream out(Path);
    out.precision(17);
    out << "# " << Comment << '\n';
    if (C.Offset)
        out << "offset " << C.Joint << ' ' << C.Dist << ' ' << C.Ref.x << ' ' << C.Ref.y << '\n';
    else
        out << "boolean\n";
    out << "A\n";
    WriteElements(out, C.A);
    if (!C.Offset) {
        out << "B\n";
        WriteElements(out, C.B);
    }
}

// Reads a case; false with Error set on a malformed file.
bool ReadCase(const std::string &Path, TCorpusCase &C, std::string &Error)
{
    std::ifstream in(Path);
    if (!in) {
        Error = "cannot open";
        return false;
    }
    std::string line;
    T2DElemList *into = nullptr;
    bool op = false;
    for (int n = 1; std::getline(in, line); ++n) {
        std::istringstream s(line);
        std::string word;
        if (!(s >> word) || word[0] == '#')
            continue;
        bool ok = true;
        if (word == "offset") {
            ok = bool(s >> C.Joint >> C.Dist);
            C.HasRef = ok && bool(s >> C.Ref.x >> C.Ref.y);
            C.Offset = op = true;
        } else if (word == "boolean") {
            C.Offset = false;
            op = true;
        } else if (word == "A" || word == "B") {
            into = word == "A" ? &C.A : &C.B;
        } else if (word == "line" && into) {
            T2DPoint a, b;
            ok = bool(s >> a.x >> a.y >> b.x >> b.y);
            if (ok)
                into->AddLine(a, b);
        } else if (word == "arc" && into) {
            T2DPoint a, b, c;
            int ccw = 0;
            ok = bool(s >> a.x >> a.y >> b.x >> b.y >> c.x >> c.y >> ccw);
            if (ok)
                into->AddArc(a, b, c, ccw != 0);
        } else if (word == "circle" && into) {
            T2DPoint c;
            double r = 0;
            int dir = 0;
            ok = bool(s >> c.x >> c.y >> r >> dir);
            if (ok)
                into->AddCircle(c, r)->Dir = dir != 0;
        } else
            ok = false;
        if (!ok) {
            Error = "line " + std::to_string(n) + ": " + line;
            return false;
        }
    }
    if (!op || C.A.Count() == 0 || (!C.Offset && C.B.Count() == 0)) {
        Error = "no operation or no contour";
        return false;
    }
    return true;
}

T2DPoint BoxCentre(const T2DElemList &L)
{
    T2DPoint mn, mx;
    L.Gabarits(mn, mx);
    return Middle2D(mn, mx);
}

// Runs one case with its checks; the random points come from Rng.
void RunCase(const TCorpusCase &C, std::mt19937_64 &Rng)
{
    if (C.Offset) {
        T2DElemList out;
        EquidistantContour(C.A, out, C.HasRef ? C.Ref : BoxCentre(C.A), C.Dist, uint8_t(C.Joint), 0);
        // A pixel outline's offset is known exactly.
        TPixelSet px;
        if (PixelsOf(C.A, px) && SignedArea(C.A) > 0)
            CheckPixelOffset(C.A, px, out, C.Dist, C.Joint == 0, Rng);
        else
            CheckOffset(C.A, out, C.Dist, C.Joint == 0, Rng);
        CheckRoundJoins(C.A, C.HasRef ? C.Ref : BoxCentre(C.A), C.Dist);
        return;
    }
    CheckBothOrders(C.A, C.B, Rng);
}


TEST(ContourCorpus, EveryCaseHoldsByIndependentChecks)
{
    std::vector<std::filesystem::path> files;
    const char *other = std::getenv("TV_CONTOUR_CORPUS");
    for (const auto &entry : std::filesystem::directory_iterator(other ? other : ContourCorpusDir))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto &f : files) {
        SCOPED_TRACE(f.filename().string());
        TCorpusCase c;
        std::string error;
        ASSERT_TRUE(ReadCase(f.string(), c, error)) << error;
        std::mt19937_64 rng(1);
        RunCase(c, rng);
    }
}

class TShapes
{
public:
    explicit TShapes(uint64_t Seed) : FRng(Seed) {}

    double U(double a, double b) { return std::uniform_real_distribution<double>(a, b)(FRng); }
    int I(int a, int b) { return std::uniform_int_distribution<int>(a, b)(FRng); }

    // Vertices joined by lines, or by arcs bulging out (positive) or in.
    static void AddPolygon(T2DElemList &L, const std::vector<T2DPoint> &Pts, const std::vector<double> &Bulge)
    {
        const size_t n = Pts.size();
        for (size_t i = 0; i < n; ++i) {
            const T2DPoint a = Pts[i], b = Pts[(i + 1) % n];
            if (Bulge[i] == 0 || Distance2D(a, b) < 0.01) {
                L.AddLine(a, b);
                continue;
            }
            const T2DPoint m = Middle2D(a, b), d = Sub2D(b, a);
            const T2DPoint right = Scale2D(T2DPoint{d.y, -d.x}, Bulge[i]);
            if (!L.AddArc3(a, Add2D(m, right), b))
                L.AddLine(a, b);
        }
    }

    // Whether two elements of a closed chain meet anywhere but at the vertex
    // that neighbours share.
    static bool SelfCrossing(const T2DElemList &L)
    {
        const int n = L.Count();
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                T2DPoint p[2];
                const int k = L.Objects(i)->Intersect(*L.Objects(j), p[0], p[1]);
                const bool next = j == i + 1, last = i == 0 && j == n - 1;
                for (int m = 0; m < k; ++m) {
                    if (next && Distance2D(p[m], EndOf(*L.Objects(i))) < GeomAccuracy)
                        continue;
                    if (last && Distance2D(p[m], StartOf(*L.Objects(i))) < GeomAccuracy)
                        continue;
                    return true;
                }
            }
        return false;
    }

    // A star-shaped polygon around C with radii in [0.6, 1] * R, some edges
    // arcs; with Tiny, some vertices split into two closer than or about the
    // tolerance. Drawn again while its edges cross.
    void Star(T2DElemList &L, const T2DPoint &C, double R, bool Arcs, bool Tiny)
    {
        T2DElemList star;
        do {
            star.Clear();
            DrawStar(star, C, R, Arcs, Tiny);
        } while (SelfCrossing(star));
        L.AddList(star, true);
    }

    void DrawStar(T2DElemList &L, const T2DPoint &C, double R, bool Arcs, bool Tiny)
    {
        const int n = I(5, 14);
        std::vector<T2DPoint> pts;
        std::vector<double> bulge;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * Pi * (i + U(-0.3, 0.3)) / n;
            const T2DPoint p = PolarPoint2D(C, R * U(0.6, 1), a);
            pts.push_back(p);
            bulge.push_back(Arcs && I(0, 2) == 0 ? U(-0.25, 0.25) : 0);
            if (Tiny && I(0, 3) == 0) {
                // Just above or below the tolerance.
                const double len = I(0, 1) ? U(0.0011, 0.003) : U(0.0005, 0.0009);
                pts.push_back(PolarPoint2D(p, len, a + Pi / 2));
                bulge.push_back(0);
            }
        }
        AddPolygon(L, pts, bulge);
    }

    // A convex polygon: points on a circle, arcs bulging out a little.
    void Convex(T2DElemList &L, const T2DPoint &C, double R)
    {
        const int n = I(3, 10);
        std::vector<double> angles;
        for (int i = 0; i < n; ++i)
            angles.push_back(U(0, 2 * Pi));
        std::sort(angles.begin(), angles.end());
        std::vector<T2DPoint> pts;
        std::vector<double> bulge;
        for (int i = 0; i < n; ++i) {
            pts.push_back(PolarPoint2D(C, R, angles[size_t(i)]));
            bulge.push_back(I(0, 1) ? U(0, 0.05) : 0);
        }
        AddPolygon(L, pts, bulge);
    }

    void RoundRect(T2DElemList &L, const T2DPoint &C, double R)
    {
        const double w = R * U(0.5, 1), h = R * U(0.5, 1);
        L.AddRoundRect(C.x - w, C.y - h, C.x + w, C.y + h, std::min(w, h) * U(0.05, 0.9));
    }

    void Circle(T2DElemList &L, const T2DPoint &C, double R) { L.AddCircle(C, R * U(0.5, 1)); }

    // One contour of a random kind, counter-clockwise.
    void Any(T2DElemList &L, const T2DPoint &C, double R)
    {
        switch (I(0, 4)) {
        case 0:
            RoundRect(L, C, R);
            break;
        case 1:
            Circle(L, C, R);
            break;
        case 2:
            Convex(L, C, R);
            break;
        case 3:
            Star(L, C, R, true, false);
            break;
        default:
            Star(L, C, R, true, true);
            break;
        }
    }

private:
    std::mt19937_64 FRng;
};

// The random test's shapes for one seed: a contour A (offset both ways by
// Dist, with the reference point C) and a pair for the booleans, A with a
// second contour that overlaps it, touches it along an edge, nearly touches
// it or is its own offset.
void MakeSeedCase(TShapes &Rnd, TCorpusCase &One, TCorpusCase &Two, T2DPoint &C, double &Dist)
{
    const double R = Rnd.U(5, 200);
    C = T2DPoint{Rnd.U(-100, 100), Rnd.U(-100, 100)};
    Rnd.Any(One.A, C, R);
    Dist = R * Rnd.U(0.005, 0.12);
    Two.Offset = false;
    Two.A.AddList(One.A, true);
    T2DElemList &b = Two.B;
    switch (Rnd.I(0, 3)) {
    case 0:
        Rnd.Any(b, Add2D(C, PolarPoint2D({0, 0}, R * Rnd.U(0, 1.2), Rnd.U(0, 2 * Pi))), R * Rnd.U(0.3, 1));
        break;
    case 1: {
        // The same contour shifted by its own width: edges coincide.
        T2DPoint mn, mx;
        One.A.Gabarits(mn, mx);
        b.AddList(One.A, true);
        b.Move(T2DPoint{mx.x - mn.x, Rnd.I(0, 1) ? 0 : Rnd.U(-R, R)});
        break;
    }
    case 2: {
        // A circle touching the bounding box's right side, just in or out.
        T2DPoint mn, mx;
        One.A.Gabarits(mn, mx);
        const double r = R * Rnd.U(0.2, 0.6), gap = Rnd.U(-0.002, 0.002);
        b.AddCircle(mx.x + r + gap, Rnd.U(mn.y, mx.y), r);
        break;
    }
    default:
        // The contour's own offset: the band between them, and nested edges
        // that meet only in round corners.
        EquidistantContour(One.A, b, C, Dist, Rnd.I(0, 1), 0);
        if (b.Count() == 0)
            Rnd.Circle(b, C, R / 2);
        break;
    }
}

// A thousand seeds: offsets of one random contour both ways with both
// joints, and the three booleans with a second contour that overlaps it,
// touches it along an edge, nearly touches it or is its own offset.
TEST(ContourProperty, RandomOffsetsAndBooleans)
{
    uint64_t first = 1, last = 1000;
    const char *range = std::getenv("TV_PROPERTY_SEEDS");
    const bool sweep = range && std::sscanf(range, "%lu-%lu", &first, &last) == 2;
    const char *dump = std::getenv("TV_PROPERTY_DUMP");
    const ::testing::TestResult &result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    std::vector<uint64_t> failed;
    for (uint64_t seed = first; seed <= last; ++seed) {
        const int parts = result.total_part_count();
        TShapes rnd(seed);
        std::mt19937_64 checkRng(seed);   // the checks' points, apart from the shapes
        const std::string tag = "seed " + std::to_string(seed);
        // Each failing case, written to the dump folder.
        const auto keep = [&](int Before, const std::string &Name, const TCorpusCase &C, const std::string &What) {
            if (dump && result.total_part_count() != Before)
                WriteCase(std::string(dump) + "/seed" + std::to_string(seed) + "-" + Name + ".txt",
                          tag + " of the random contour test: " + What, C);
        };

        // Offsets of one contour, both ways, both joints.
        TCorpusCase c, two;
        T2DPoint C;
        double dist = 0;
        MakeSeedCase(rnd, c, two, C, dist);
        for (uint8_t joint : {0, 1})
            for (double d : {dist, -dist}) {
                const std::string what = "joint " + std::to_string(joint) + " dist " + std::to_string(d);
                SCOPED_TRACE(tag + " " + what);
                const int before = result.total_part_count();
                T2DElemList out;
                EquidistantContour(c.A, out, C, d, joint, 0);
                CheckOffset(c.A, out, d, joint == 0, checkRng);
                if (joint == 0)
                    CheckRoundJoins(c.A, C, d);
                c.Joint = joint;
                c.Dist = d;
                c.Ref = C;
                keep(before, "offset" + std::to_string(joint) + (d > 0 ? "in" : "out"), c, what);
            }

        {
            const int before = result.total_part_count();
            SCOPED_TRACE(tag);
            CheckBothOrders(two.A, two.B, checkRng, 3, 1);
            keep(before, "boolean", two, "booleans");
        }
        if (result.total_part_count() != parts)
            failed.push_back(seed);
        if (HasFatalFailure() && !sweep)
            return;
    }
    if (sweep) {
        std::string list;
        for (const uint64_t s : failed)
            list += " " + std::to_string(s);
        std::printf("%zu of %lu seeds failed:%s\n", failed.size(), last - first + 1, list.c_str());
    }
}

// The random test's pairs, and regions that meet across slits narrower than
// the tolerance, moved 1e5 to 1e6 from the origin: each boolean in both
// orders of the operands (CheckBothOrders), its pieces' signed area held to
// the ordered region. Seeds 1-200; TV_FAR_SEEDS=first-last sweeps others and
// lists the seeds that fail.
TEST(ContourProperty, BooleansFarFromTheOrigin)
{
    const TSeedRange seeds("TV_FAR_SEEDS", 1, 200);
    const ::testing::TestResult &result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    std::vector<std::string> failed;
    for (uint64_t seed = seeds.First; seed <= seeds.Last; ++seed) {
        TShapes rnd(seed);
        std::mt19937_64 checkRng(seed);
        TCorpusCase one, two;
        T2DPoint c;
        double dist = 0;
        MakeSeedCase(rnd, one, two, c, dist);
        const double d = std::exp(rnd.U(std::log(1e5), std::log(1e6))), ang = rnd.U(0, 2 * Pi);
        const T2DPoint move = PolarPoint2D({0, 0}, d, ang);
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + " moved by " + std::to_string(d));
            const int parts = result.total_part_count();
            two.A.Move(move);
            two.B.Move(move);
            CheckBothOrders(two.A, two.B, checkRng, 3, 1);
            if (result.total_part_count() != parts)
                failed.push_back(std::to_string(seed) + "r");
        }
        {
            // A comb of rectangles whose teeth stand a fraction of the
            // tolerance apart, against a bar across them: the union's slits
            // may close or stay, its area may not move with the comb.
            SCOPED_TRACE("seed " + std::to_string(seed) + " slits, moved by " + std::to_string(d));
            const int parts = result.total_part_count();
            T2DElemList a, b;
            const double w = rnd.U(5, 40), h = rnd.U(20, 150);
            double x = 0;
            for (int k = rnd.I(2, 5); k > 0; --k) {
                a.AddRectangle(x, 0, x + w, h);
                x += w + GeomAccuracy * rnd.U(0.1, 0.9);
            }
            const double y = h * rnd.U(0.2, 0.8);
            b.AddRectangle(-w / 2, y, x + w / 2, y + h * rnd.U(0.05, 0.3));
            a.Move(Add2D(move, c));
            b.Move(Add2D(move, c));
            CheckBothOrders(a, b, checkRng, 3, 1);
            if (result.total_part_count() != parts)
                failed.push_back(std::to_string(seed) + "s");
        }
    }
    seeds.Report(failed, "seeds");
}

// Arcs lying along each other within a few tolerances, where the pieces are
// merged into one edge over part of their length and not over the rest: two
// circles whose radii and centres differ by about the tolerance (each of two
// arcs, cut at its own angle), and a D (a chord and an arc of the circle's
// centre 0.3 to 2 tolerances off it) against the circle. Seeds 1-200 of
// each; TV_NEAR_ARCS_SEEDS=first-last sweeps others and lists the seeds that
// fail.
void AddCircleOfTwoArcs(T2DElemList &L, const T2DPoint &C, double R, double Cut)
{
    const T2DPoint p = PolarPoint2D(C, R, Cut), q = PolarPoint2D(C, R, Cut + Pi);
    L.AddArc(p, q, C, true);
    L.AddArc(q, p, C, true);
}

TEST(ContourProperty, ArcsAlongEachOtherWithinAFewTolerances)
{
    uint64_t first = 1, last = 200;
    const char *range = std::getenv("TV_NEAR_ARCS_SEEDS");
    const bool sweep = range && std::sscanf(range, "%lu-%lu", &first, &last) == 2;
    const ::testing::TestResult &result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    std::vector<std::string> failed;
    for (uint64_t seed = first; seed <= last; ++seed) {
        TShapes rnd(seed);
        std::mt19937_64 checkRng(seed);
        const T2DPoint c{rnd.U(-100, 100), rnd.U(-100, 100)};
        const double r = rnd.U(10, 193), tol = GeomAccuracy;
        const double sign = rnd.I(0, 1) ? 1 : -1;
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + " eccentric circles");
            const int parts = result.total_part_count();
            T2DElemList a, b;
            // (each draw in its own statement: the order of arguments is the compiler's)
            AddCircleOfTwoArcs(a, c, r, rnd.U(0, 2 * Pi));
            const double off = tol * rnd.U(0, 1.2), towards = rnd.U(0, 2 * Pi);
            const double rb = r + sign * tol * rnd.U(0.3, 2), cut = rnd.U(0, 2 * Pi);
            AddCircleOfTwoArcs(b, PolarPoint2D(c, off, towards), rb, cut);
            CheckBothOrders(a, b, checkRng, 3, 1);
            if (result.total_part_count() != parts)
                failed.push_back(std::to_string(seed) + "c");
        }
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + " D against its circle");
            const int parts = result.total_part_count();
            T2DElemList a, d;
            AddCircleOfTwoArcs(a, c, r, rnd.U(0, 2 * Pi));
            const double from = rnd.U(0, 2 * Pi), sweepAngle = rnd.U(0.5, 2 * Pi - 0.3);
            const double dr = r + sign * tol * rnd.U(0.3, 2);
            const T2DPoint p = PolarPoint2D(c, dr, from), q = PolarPoint2D(c, dr, from + sweepAngle);
            d.AddArc(p, q, c, true);
            d.AddLine(q, p);
            CheckBothOrders(a, d, checkRng, 3, 1);
            if (result.total_part_count() != parts)
                failed.push_back(std::to_string(seed) + "d");
        }
        if (HasFatalFailure() && !sweep)
            return;
    }
    if (sweep) {
        std::string list;
        for (const std::string &s : failed)
            list += " " + s;
        std::printf("%zu of %lu pairs failed:%s\n", failed.size(), 2 * (last - first + 1), list.c_str());
    }
}

// The digest of every result of the corpus and of the random seeds of
// TV_RESULT_DIGEST=first-last (not run without it), for checking that a
// change keeps the results bit for bit.
TEST(ContourProperty, ResultDigest)
{
    uint64_t first = 0, last = 0;
    if (!TContourDigest::Range(first, last))
        GTEST_SKIP() << "TV_RESULT_DIGEST=first-last not set";
    TContourDigest corpus, offsets, booleans;
    TOffsetPaths paths;
    const auto offset = [&paths](TContourDigest &D, const T2DElemList &A, const T2DPoint &Ref, double Dist) {
        for (uint8_t joint : {0, 1})
            for (double d : {Dist, -Dist}) {
                T2DElemList out;
                EquidistantContour(A, out, Ref, d, joint, 0);
                D.Add(out);
                paths.Check(A, out, Ref, d, joint);
            }
    };
    const auto boolean = [](TContourDigest &D, const T2DElemList &A, const T2DElemList &B) {
        for (uint8_t mode : {0, 1, 2}) {
            T2DElemList ra, rb;
            D.Add(uint64_t(ContoursBoolean(A, B, mode, ra, rb)));
            D.Add(ra);
            D.Add(rb);
        }
    };
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(ContourCorpusDir))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto &f : files) {
        TCorpusCase c;
        std::string error;
        ASSERT_TRUE(ReadCase(f.string(), c, error)) << f << ": " << error;
        if (c.Offset)
            offset(corpus, c.A, c.HasRef ? c.Ref : BoxCentre(c.A), c.Dist);
        else
            boolean(corpus, c.A, c.B);
    }
    for (uint64_t seed = first; seed <= last; ++seed) {
        TShapes rnd(seed);
        TCorpusCase one, two;
        T2DPoint C;
        double dist = 0;
        MakeSeedCase(rnd, one, two, C, dist);
        offset(offsets, one.A, C, dist);
        boolean(booleans, two.A, two.B);
    }
    std::printf("digest corpus %016llx offsets %016llx booleans %016llx (seeds %llu-%llu)\n",
                (unsigned long long)corpus.Value(), (unsigned long long)offsets.Value(),
                (unsigned long long)booleans.Value(), (unsigned long long)first, (unsigned long long)last);
    if (paths.On()) {
        std::printf("offsets by both paths: %ld, short path taken in %ld, %ld differ\n", paths.Runs(), paths.Short(),
                    paths.Differ());
        EXPECT_EQ(paths.Differ(), 0);
    }
}

} // namespace
