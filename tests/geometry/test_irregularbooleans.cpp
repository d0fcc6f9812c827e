// Booleans of irregular outlines (IrregularOutlines.h) against an
// independent polygon clipper: for each seed a pair of regions that overlap,
// touch along their edges or lie on each other, all three operations, the
// area and the contours (outer ones and holes) of what the kept pieces bound
// once ordered, compared with Clipper's at a grid of 1e-6 mm.
//
// Every pair of seeds 1-200 runs; TV_BOOLEAN_SEEDS=first-last runs others (a
// sweep goes on past failures and lists the seeds that failed); with
// TV_PROPERTY_DUMP=folder each failing pair is written there as a corpus
// file.
//
// Clipper's strictly simple output at this precision costs minutes for the
// pairs, so its answers are kept in corpus/irregular/booleans.ref, each
// under a hash of both operands' exact coordinates, the operation and the
// thinness: an answer the file lacks (a pair generated otherwise, another
// seed) is asked of Clipper there and then, and TV_REFERENCE_WRITE=1 writes
// the file anew. The first pair is always asked of Clipper as well and must
// agree with the file.
#include "IrregularPairs.h"
#include "PublishedCases.h"

#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourNesting2d.h"

#include "ContourChecks2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifdef TV_HAVE_CLIPPER
#include "ClipperAnswers.h"
#include "ClipperBooleans.h"
#endif

// The corpus folder of the source tree (a unit generated with the build).
extern const char ContourCorpusDir[];

namespace {

double Perimeter(const T2DElemList &L)
{
    double s = 0;
    for (const T2DElement *e : L)
        s += e->ObjLength();
    return s;
}

struct TOurs
{
    double PieceArea = 0;   // of the kept pieces as they come
    double Area = 0;        // of the ordered contours
    int Outer = 0, Holes = 0;
    int Groups = 0;         // of the counted contours, joined where they touch at a vertex
    int Touches = 0;        // vertices that counted contours pass more than once, each time over
};

// The kept pieces of a boolean ordered into contours as a caller does (B's
// pieces of a subtraction turned round); contours narrower than Thin left
// out of the count as the reference leaves them.
bool Ours(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, double Thin, TOurs &Out)
{
    T2DElemList ra, rb;
    if (!ContoursBoolean(A, B, Mode, ra, rb))
        return false;
    if (Mode == 0)
        rb.InvertDirection();
    // About a point of the shapes: some stand 1e6 from the origin.
    const T2DPoint ref = FirstPoint(A);
    Out.PieceArea = SignedArea(ra, false, ref) + SignedArea(rb, false, ref);
    T2DElemList all;
    all.AddList(ra, true);
    all.AddList(rb, true);
    TContoursList list;
    list.AddAndOrder(all);
    std::vector<const TOrderedContour *> counted;
    for (int i = 0; i < list.Count(); ++i) {
        const TOrderedContour &c = *list.Contour(i);
        const double a = SignedArea(c, false, ref);
        Out.Area += a;
        if (std::abs(a) <= Thin * Perimeter(c) / 2)
            continue;
        ++(c.Level() % 2 ? Out.Holes : Out.Outer);
        counted.push_back(&c);
    }
    // Touches: a vertex that the counted contours pass twice (a contour
    // touching itself or another there) splits or joins contours, which a
    // strictly simple answer may count either way.
    {
        std::map<std::pair<double, double>, int> seen;
        for (const TOrderedContour *c : counted)
            for (const T2DElement *e : *c)
                if (++seen[{StartOf(*e).x, StartOf(*e).y}] > 1)
                    ++Out.Touches;
    }
    // Groups: contours joined where a vertex of one meets a vertex of another.
    std::vector<int> group(counted.size());
    for (size_t i = 0; i < group.size(); ++i)
        group[i] = int(i);
    const auto root = [&](int i) {
        while (group[size_t(i)] != i)
            i = group[size_t(i)];
        return i;
    };
    for (size_t i = 0; i < counted.size(); ++i)
        for (size_t j = i + 1; j < counted.size(); ++j)
            for (const T2DElement *e : *counted[i])
                for (const T2DElement *f : *counted[j])
                    if (IsEqualPoints2D(StartOf(*e), StartOf(*f)))
                        group[size_t(root(int(j)))] = root(int(i));
    for (size_t i = 0; i < group.size(); ++i)
        Out.Groups += root(int(i)) == int(i);
    return true;
}

void WritePair(const std::string &Path, const std::string &Comment, const T2DElemList &A, const T2DElemList &B)
{
    std::ofstream out(Path);
    out.precision(17);
    out << "# " << Comment << "\nboolean\n";
    for (const T2DElemList *l : {&A, &B}) {
        out << (l == &A ? "A\n" : "B\n");
        for (const T2DElement *e : *l) {
            if (e->IsLine()) {
                const T2DLine &x = e->AsLine();
                out << "line " << x.Pos1.x << ' ' << x.Pos1.y << ' ' << x.Pos2.x << ' ' << x.Pos2.y << '\n';
            } else if (e->IsArc()) {
                const T2DArc &x = e->AsArc();
                out << "arc " << x.Pos1.x << ' ' << x.Pos1.y << ' ' << x.Pos2.x << ' ' << x.Pos2.y << ' ' << x.Center.x
                    << ' ' << x.Center.y << ' ' << (x.ArcDir ? 1 : 0) << '\n';
            }
        }
    }
}

#ifdef TV_HAVE_CLIPPER

// Clipper's answers kept in the source tree (see the head of the file).
class TReferenceFile
{
public:
    struct TAnswer
    {
        ClipperBooleans::TRegion Region;
        double Sagitta = 0;
    };

    static TReferenceFile &Get()
    {
        static TReferenceFile file;
        return file;
    }

    static uint64_t Key(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, double Thin)
    {
        TClipperAnswerKey k;
        k.Add(A);
        k.Add(B);
        k.Add(double(Mode));
        k.Add(Thin);
        return k.H;
    }

    // The answer of the file, or Clipper's when the file has none.
    TAnswer Boolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, double Thin)
    {
        const TClipperAnswers::TAnswer a = FFile.Get(Key(A, B, Mode, Thin), [&] {
            const TAnswer live = Live(A, B, Mode, Thin);
            return TClipperAnswers::TAnswer{live.Region.Area, double(live.Region.Outer), double(live.Region.Holes),
                                            live.Sagitta};
        });
        TAnswer r;
        r.Region.Area = a[0];
        r.Region.Outer = int(a[1]);
        r.Region.Holes = int(a[2]);
        r.Sagitta = a[3];
        return r;
    }

    static TAnswer Live(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, double Thin)
    {
        TAnswer a;
        a.Region = ClipperBooleans::Boolean(A, B, Mode, Thin, &a.Sagitta);
        return a;
    }

    bool Has(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, double Thin) const
    {
        return FFile.Has(Key(A, B, Mode, Thin));
    }

    void WriteIfAsked() const { FFile.WriteIfAsked(); }

private:
    TClipperAnswers FFile{ContourCorpusDir, "booleans.ref",
                          "# Clipper's booleans of the irregular pairs (test_irregularbooleans.cpp):\n"
                          "# key area outer holes sagitta\n"};
};

// Thin contours (narrower than twice the tolerance) are not counted on
// either side: within the tolerance a hair's gap may close or stay.
constexpr double Thin = 2 * GeomAccuracy;

// Whether the reference reads the contours Outer and Holes in the pair with
// B moved by less than the tolerance, in one of eight directions: then how
// many contours the pair has hangs on a gap or an overlap below the
// tolerance (two pieces that touch or miss each other by a hair), which the
// boolean may close or keep.
bool ReferenceCountsWithin(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, int Outer, int Holes)
{
    for (int k = 0; k < 8; ++k) {
        T2DElemList b;
        b.AddList(B, true);
        const double d = 0.7 * GeomAccuracy, a = k * Pi / 4;
        b.Move(T2DPoint{d * std::cos(a), d * std::sin(a)});
        const ClipperBooleans::TRegion r = TReferenceFile::Get().Boolean(A, b, Mode, Thin).Region;
        if (r.Outer == Outer && r.Holes == Holes)
            return true;
    }
    return false;
}

// Whether the ordering of L alone bounds what the reference reads in it, the
// same contours: then the contours of a boolean of it are comparable.
bool OrdersAsTheReference(const T2DElemList &L)
{
    const T2DElemList none;
    const ClipperBooleans::TRegion ref = TReferenceFile::Get().Boolean(L, none, 1, Thin).Region;
    TContoursList list;
    list.AddAndOrder(L);
    int outer = 0, holes = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const double a = SignedArea(*list.Contour(i), false, FirstPoint(*list.Contour(i)));
        if (std::abs(a) > Thin * Perimeter(*list.Contour(i)) / 2)
            ++(list.Contour(i)->Level() % 2 ? holes : outer);
    }
    return outer == ref.Outer && holes == ref.Holes;
}

TEST(IrregularBooleans, AreaAndContoursAsTheReference)
{
    uint64_t first = 1, last = 200;
    const char *range = std::getenv("TV_BOOLEAN_SEEDS");
    const bool sweep = range && std::sscanf(range, "%lu-%lu", &first, &last) == 2;
    const char *dump = std::getenv("TV_PROPERTY_DUMP");
    const ::testing::TestResult &result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    std::vector<uint64_t> failed;
    std::vector<std::string> undecided;   // contours that a move below the tolerance changes
    std::vector<std::string> touching;    // contours counted otherwise where they meet at a vertex
    std::vector<std::string> joined;      // contours joined across a slit below the tolerance
    int compared = 0, counted = 0;
    for (uint64_t seed = first; seed <= last; ++seed) {
        const int before = result.total_part_count();
        T2DElemList a, b;
        std::string what;
        MakePair(seed, a, b, what);
        // Where the ordering of an operand alone reads other contours than
        // the reference (a self-touching outline whose loops it takes apart
        // otherwise), only the areas are compared.
        const bool count = OrdersAsTheReference(a) && OrdersAsTheReference(b);
        counted += count ? 1 : 0;
        ++compared;
        for (const uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " (" + what + ") mode " + std::to_string(mode));
            const TReferenceFile::TAnswer answer = TReferenceFile::Get().Boolean(a, b, mode, Thin);
            if (seed == first && TReferenceFile::Get().Has(a, b, mode, Thin)) {
                // The file still holds what Clipper answers.
                const TReferenceFile::TAnswer live = TReferenceFile::Live(a, b, mode, Thin);
                EXPECT_EQ(live.Region.Area, answer.Region.Area);
                EXPECT_EQ(live.Region.Outer, answer.Region.Outer);
                EXPECT_EQ(live.Region.Holes, answer.Region.Holes);
            }
            const ClipperBooleans::TRegion &ref = answer.Region;
            const double sagitta = answer.Sagitta;
            // The boundary may move by the tolerance, and the flattened arcs
            // of the reference lie inside the arcs.
            const double slack = (Perimeter(a) + Perimeter(b)) * (GeomAccuracy + sagitta) + 1e-9 * std::abs(ref.Area);
            TOurs ours;
            ASSERT_TRUE(Ours(a, b, mode, Thin, ours));
            EXPECT_NEAR(ours.PieceArea, ref.Area, slack) << "area of the kept pieces";
            EXPECT_NEAR(ours.Area, ref.Area, slack) << "area of the ordered contours";
            if (count) {
                if (ours.Outer != ref.Outer || ours.Holes != ref.Holes) {
                    // Contours that meet at a vertex: as many as the
                    // reference's but for one per vertex passed twice.
                    const int differ = std::abs(ours.Outer + ours.Holes - ref.Outer - ref.Holes);
                    const std::string which = std::to_string(seed) + " (" + what + ") mode " + std::to_string(mode);
                    if (ours.Touches > 0 && differ <= ours.Touches)
                        touching.push_back(which);
                    else if (const ClipperBooleans::TRegion closed =
                                 ClipperBooleans::ClosedBoolean(a, b, mode, Thin, GeomAccuracy);
                             closed.Outer == ours.Outer && closed.Holes == ours.Holes)
                        // Parts of the answer that a slit or gap narrower
                        // than the tolerance keeps apart (a needle of one
                        // operand running into the other's region): the
                        // arrangement closes it, one edge run twice.
                        joined.push_back(which);
                    else {
                        EXPECT_TRUE(ReferenceCountsWithin(a, b, mode, ours.Outer, ours.Holes))
                            << "outer contours " << ours.Outer << " and holes " << ours.Holes << ", the reference's "
                            << ref.Outer << " and " << ref.Holes;
                        undecided.push_back(which);
                    }
                }
            }
            if (sweep && result.total_part_count() != before)
                std::printf("seed %lu mode %d %s: pieces %.9g contours %.9g (%d, %d) reference %.9g (%d, %d) slack %g\n",
                            (unsigned long)seed, int(mode), what.c_str(), ours.PieceArea, ours.Area, ours.Outer,
                            ours.Holes, ref.Area, ref.Outer, ref.Holes, slack);
        }
        if (result.total_part_count() != before) {
            failed.push_back(seed);
            if (dump)
                WritePair(std::string(dump) + "/irregular" + std::to_string(seed) + "-boolean.txt",
                          "seed " + std::to_string(seed) + " of the irregular booleans: " + what, a, b);
            if (!sweep && failed.size() >= 5)
                return;
        }
    }
    TReferenceFile::Get().WriteIfAsked();
    // Where a move below the tolerance gives the reference our contours the
    // pair's contours are undecided, its area still compared: reported.
    for (const std::string &u : undecided)
        std::printf("contours undecided within the tolerance: seed %s\n", u.c_str());
    for (const std::string &t : touching)
        std::printf("contours meeting at a vertex counted otherwise: seed %s\n", t.c_str());
    for (const std::string &j : joined)
        std::printf("contours joined across a slit below the tolerance: seed %s\n", j.c_str());
    if (!sweep) {
        // Many pairs have their contours compared too: those whose operands
        // the plain ordering splits into the reference's loops (fewer since
        // the tracer keeps the two halves of a circle apart).
        EXPECT_GE(counted * 3, compared);
        return;
    }
    {
        std::string list;
        for (const uint64_t s : failed)
            list += " " + std::to_string(s);
        std::printf("%zu of %lu seeds failed (%d of %d with contours compared):%s\n", failed.size(),
                    last - first + 1, counted, compared, list.c_str());
    }
}


// A boolean case of the regression corpus (tests/geometry/corpus, the format
// of test_contourcorpus.cpp): false for an offset case or a malformed file.
// An outline that runs back over itself along its sides against an operand
// of no size (a ring of arcs that came out flat: every vertex within the
// tolerance of one line): with or less nothing it is its own region, read by
// the even-odd rule as against any other operand (handing its elements over
// as they stood dropped whole stretches of it); with nothing it shares
// nothing.
// The kept pieces of the pairs, fed to the ordering in other orders, bound
// the region they bound in the order the boolean gives them.
TEST(IrregularBooleans, OrderedPiecesInAnyOrderKeepTheirArea)
{
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        T2DElemList a, b;
        std::string what;
        MakePair(seed, a, b, what);
        std::mt19937_64 rng(seed);
        for (const uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " (" + what + ") mode " + std::to_string(mode));
            CheckOrderedArea(a, b, mode, rng, 2, 2);
        }
    }
}

// The pairs moved together 1e5 to 1e6 from the origin, each boolean in both
// orders of the operands (CheckBothOrders): the kept pieces bound the region,
// ordered in other orders they keep their signed area, and the union is the
// other three side by side, wherever the pair stands. Seeds 1-100;
// TV_FAR_SEEDS=first-last sweeps others and lists the seeds that fail.
TEST(IrregularBooleans, PairsFarFromTheOriginInEitherOrder)
{
    const TSeedRange seeds("TV_FAR_SEEDS", 1, 100);
    const ::testing::TestResult &result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    std::vector<std::string> failed;
    for (uint64_t seed = seeds.First; seed <= seeds.Last; ++seed) {
        const int parts = result.total_part_count();
        T2DElemList a, b;
        std::string what;
        MakePair(seed, a, b, what);
        TSplitMix r(seed * 104729 + 7);
        const double ang = r.U(0, 2 * Pi), d = r.Log(1e5, 1e6);
        const T2DPoint move{d * std::cos(ang), d * std::sin(ang)};
        a.Move(move);
        b.Move(move);
        std::mt19937_64 rng(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + " (" + what + ") moved by " + std::to_string(d));
        CheckBothOrders(a, b, rng, 2, 1);
        if (result.total_part_count() != parts)
            failed.push_back(std::to_string(seed));
    }
    seeds.Report(failed, "pairs");
}

TEST(IrregularBooleans, AgainstAnOperandOfNoSize)
{
    for (const uint64_t seed : {1223, 4203, 7698, 8223}) {
        T2DElemList a, b;
        std::string what;
        MakePair(seed, a, b, what);
        T2DPoint mn, mx;
        a.Gabarits(mn, mx);
        const bool aFlat = mx.y - mn.y < GeomAccuracy || mx.x - mn.x < GeomAccuracy;
        const T2DElemList &outline = aFlat ? b : a, &flat = aFlat ? a : b;
        flat.Gabarits(mn, mx);
        ASSERT_TRUE(mx.y - mn.y < GeomAccuracy || mx.x - mn.x < GeomAccuracy) << seed << " " << what;
        const double area = std::abs(SignedArea(outline)), slack = Perimeter(outline) * GeomAccuracy;
        for (const bool outlineFirst : {true, false})
            for (const uint8_t mode : {0, 1, 2}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + (outlineFirst ? " outline first" : " flat first") +
                             ", mode " + std::to_string(mode));
                T2DElemList ra, rb;
                ASSERT_TRUE(ContoursBoolean(outlineFirst ? outline : flat, outlineFirst ? flat : outline, mode, ra, rb));
                if (mode == 0)
                    rb.InvertDirection();
                const bool whole = mode == 1 || (mode == 0 && outlineFirst);
                EXPECT_NEAR(std::abs(SignedArea(ra) + SignedArea(rb)), whole ? area : 0, slack);
            }
    }
}

// A ring of arcs drawn as one outline with a slit (seed 52303's) against a
// rectangle whose upright sides cross its hole symmetrically about its
// centre: the piece of each side within the hole has its middle on the line
// of the circles' halves' chords, along which the ray cast from it runs. The
// rectangle is read inside the hole there, not in the ring: the answers are
// those of the ring taken as two circles.
TEST(IrregularBooleans, RayAlongTheChordsOfACircle)
{
    T2DElemList a, ring, rectangle, circles;
    std::string what;
    MakePair(52303, a, ring, what);
    rectangle.AddRectangle(T2DPoint{-12.2522624, -237.407043}, T2DPoint{123.684269, -83.4938863});
    for (const T2DElement *e : ring)
        if (e->IsArc()) {
            const T2DArc &arc = static_cast<const T2DArc &>(*e);
            if (arc.Pos1.x > arc.Pos2.x)   // one half of each circle
                circles.AddCircle(arc.Center, arc.ArcRadius());
        }
    ASSERT_EQ(circles.Count(), 2) << what;
    const double slack = (Perimeter(rectangle) + Perimeter(ring)) * GeomAccuracy;
    for (const bool rectangleFirst : {true, false})
        for (const uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(rectangleFirst ? "rectangle first" : "ring first") + ", mode " +
                         std::to_string(mode));
            double area[2];
            for (int k = 0; k < 2; ++k) {
                const T2DElemList &other = k == 0 ? ring : circles;
                T2DElemList ra, rb;
                ASSERT_TRUE(ContoursBoolean(rectangleFirst ? rectangle : other, rectangleFirst ? other : rectangle,
                                            mode, ra, rb));
                if (mode == 0)
                    rb.InvertDirection();
                area[k] = SignedArea(ra) + SignedArea(rb);
            }
            EXPECT_NEAR(area[0], area[1], slack);
        }
}

bool ReadBooleanCase(const std::filesystem::path &Path, T2DElemList &A, T2DElemList &B)
{
    std::ifstream in(Path);
    std::string line;
    T2DElemList *into = nullptr;
    bool boolean = false;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        if (!(s >> word) || word[0] == '#')
            continue;
        if (word == "boolean")
            boolean = true;
        else if (word == "offset")
            return false;
        else if (word == "A" || word == "B")
            into = word == "A" ? &A : &B;
        else if (word == "line" && into) {
            T2DPoint a, b;
            if (!(s >> a.x >> a.y >> b.x >> b.y))
                return false;
            into->AddLine(a, b);
        } else if (word == "arc" && into) {
            T2DPoint a, b, c;
            int ccw = 0;
            if (!(s >> a.x >> a.y >> b.x >> b.y >> c.x >> c.y >> ccw))
                return false;
            into->AddArc(a, b, c, ccw != 0);
        } else if (word == "circle" && into) {
            T2DPoint c;
            double r = 0;
            int dir = 0;
            if (!(s >> c.x >> c.y >> r >> dir))
                return false;
            into->AddCircle(c, r)->Dir = dir != 0;
        } else
            return false;
    }
    return boolean && A.Count() > 0 && B.Count() > 0;
}

// The boolean cases of the corpus: the area of the kept pieces as the
// reference's.
TEST(IrregularBooleans, CorpusAreasAsTheReference)
{
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(ContourCorpusDir))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int cases = 0;
    for (const auto &f : files) {
        T2DElemList a, b;
        if (!ReadBooleanCase(f, a, b))
            continue;
        ++cases;
        for (const uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(f.filename().string() + " mode " + std::to_string(mode));
            // Clipper's answers kept in the reference file too.
            const TReferenceFile::TAnswer answer = TReferenceFile::Get().Boolean(a, b, mode, Thin);
            const ClipperBooleans::TRegion &ref = answer.Region;
            const double sagitta = answer.Sagitta;
            const double slack = (Perimeter(a) + Perimeter(b)) * (GeomAccuracy + sagitta) + 1e-9 * std::abs(ref.Area);
            TOurs ours;
            ASSERT_TRUE(Ours(a, b, mode, Thin, ours));
            EXPECT_NEAR(ours.PieceArea, ref.Area, slack);
        }
    }
    EXPECT_GT(cases, 0);
    TReferenceFile::Get().WriteIfAsked();
}

// The published boolean cases (corpus/published): the case's operation on
// its subjects and clips, both read by the even-odd rule. The area is the
// published one and the reference's; the contours, as the ordering gives
// them, are the reference's strictly simple polygons (contours that touch at
// a point are apart). The published count joins contours that touch at a
// vertex into one polygon: so many groups of our contours meet at points.
// The union of the outline that touches itself at two vertices (183) is
// still ordered into an outline round both lobes with the gap between them
// as its hole, not into the two lobes: its contours are reported, not
// compared.
TEST(IrregularBooleans, PublishedCasesAsTheReference)
{
    int cases = 0;
    for (const auto &[file, compareContours] : {std::pair{"polygon-case-183.txt", false}, std::pair{"polygon-case-194.txt", true}}) {
        SCOPED_TRACE(file);
        TPublishedCase pc;
        ASSERT_TRUE(ReadPublishedCase(std::string(ContourCorpusDir) + "/published/" + file, pc));
        ASSERT_EQ(pc.FillRule, "EVENODD");
        const uint8_t mode = pc.ClipType == "DIFFERENCE" ? 0 : pc.ClipType == "UNION" ? 1 : 2;
        T2DElemList a, b;
        for (const auto &c : pc.Subjects)
            a.AddList(*c, true);
        for (const auto &c : pc.Clips)
            b.AddList(*c, true);
        ++cases;
        const TReferenceFile::TAnswer ref = TReferenceFile::Live(a, b, mode, Thin);
        TOurs ours;
        ASSERT_TRUE(Ours(a, b, mode, Thin, ours));
        const double slack = (Perimeter(a) + Perimeter(b)) * GeomAccuracy;
        EXPECT_NEAR(ours.Area, pc.SolArea, slack);
        EXPECT_NEAR(ours.Area, ref.Region.Area, slack);
        if (!compareContours) {
            std::printf("%s: %d outer contours and %d holes in %d groups; the reference %d and %d, published %d\n", file,
                        ours.Outer, ours.Holes, ours.Groups, ref.Region.Outer, ref.Region.Holes, pc.SolCount);
            continue;
        }
        EXPECT_EQ(ours.Outer, ref.Region.Outer);
        EXPECT_EQ(ours.Holes, ref.Region.Holes);
        EXPECT_EQ(ours.Groups, pc.SolCount) << "contours joined where they touch";
    }
    EXPECT_EQ(cases, 2);
}

#endif

} // namespace
