// Hidden-line removal: what becomes a line at all, which triangles occlude,
// the cuts of one line by one triangle, the kd-tree's limits, progress and
// cancel, and a seeded comparison with a brute-force occlusion per line.
#include "drawings/HiddenLineRemoval.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/ObjectList3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>
#include <random>
#include <stdexcept>

using namespace drawings;

namespace {

// The corner order decides which way the triangle faces. Counter-clockwise in x and y, as (0,0),
// (1,0), (0,1), is a front face. The one flag switches all three sides, so a test that needs a
// single side sets it afterwards.
T3DTriangle HLTri(const TVector3d &A, const TVector3d &B, const TVector3d &C, bool Edges = false)
{
    T3DTriangle t{};
    t.SetVertices(A, B, C);
    t.Edge12 = t.Edge23 = t.Edge31 = Edges;
    return t;
}

// A segment as (x1, y1, x2, y2), ends ordered, rounded to 1e-6.
using HLSegT = std::array<double, 4>;

// Drops the depth and puts pieces in a fixed order, because HideLines reorders lines and may cut
// them into new ones. Two results can then be compared with == whatever the order or direction of
// their pieces.
std::vector<HLSegT> HLSegs(const std::vector<THLLine *> &Lines)
{
    std::vector<HLSegT> out;
    for (const THLLine *l : Lines) {
        TVector3d a = l->Pos1, b = l->Pos2;
        // The tie compares x first and y where x is equal, so vertical pieces get a fixed
        // direction too.
        if (std::tie(b.x, b.y) < std::tie(a.x, a.y))
            std::swap(a, b);
        // Rounding lets computed cuts equal the literals in the tables: a cut at
        // 0.30000000000000004 becomes 0.3. Adding 0.0 turns a negative zero into plain zero, which
        // matters for printed output, as the two compare equal.
        const auto r = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
        out.push_back({r(a.x), r(a.y), r(b.x), r(b.y)});
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The limit of 0.001 holds for x and y separately, not for the length: (0.0009, 0.0009) is about
// 0.00127 long and is still dropped, while (0.001, 0) is kept. The depth difference of 5 doesn't
// help a segment, and the sign of dx doesn't matter.
TEST(HLModel, ShortSegmentsAreNotAdded)
{
    struct Case
    {
        double dx, dy;
        bool Added;
    };
    for (const Case c : {Case{0.0005, 0.0009, false}, {0.001, 0, true}, {0, 0.001, true}, {0.0009, 0.0009, false},
                         {-0.001, 0, true}}) {
        THLModel m;
        m.AddLine(TVector3d(0, 0, 0), TVector3d(c.dx, c.dy, 5), nullptr, false);
        // The last argument picks the list: true files the line as hidden. Both lists have to
        // apply the same limit.
        m.AddLine(TVector3d(0, 0, 0), TVector3d(c.dx, c.dy, 5), nullptr, true);
        EXPECT_EQ(m.LineCount(), c.Added ? 1 : 0) << c.dx << " " << c.dy;
        EXPECT_EQ(m.HiddenLineCount(), c.Added ? 1 : 0) << c.dx << " " << c.dy;
    }
}

// A front face becomes an occluder and its flagged sides visible lines. A back face is no
// occluder, and AddEdgeMode decides whether its sides become hidden lines, visible lines or
// nothing.
TEST(HLModel, TrianglesAndTheirEdges)
{
    const TVector3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        const char *Name;
        T3DTriangle T;
        THLAddEdgeMode Mode;
        bool Inverted;
        int Triangles, Visible, Hidden;
    };
    // The rows share three corners; swapping b and c turns the face away from the viewer.
    // InvertedMatrix has the same effect on an unswapped triangle, since mirroring reverses the
    // winding.
    const Case cases[] = {
        {"front", HLTri(a, b, c, true), hlaemAuto, false, 1, 3, 0},
        {"back, auto", HLTri(a, c, b, true), hlaemAuto, false, 0, 0, 3},
        {"back, visible", HLTri(a, c, b, true), hlaemVisible, false, 0, 3, 0},
        {"back, not added", HLTri(a, c, b, true), hlaemDoNotAdd, false, 0, 0, 0},
        {"mirrored view turns the winding", HLTri(a, b, c, true), hlaemAuto, true, 0, 0, 3},
        // Cross product 0.009: neither occluder nor edges.
        {"sliver", HLTri(a, TVector3d(1, 0, 0), TVector3d(0.5, 0.009, 0), true), hlaemVisible, false, 0, 0, 0},
        {"unflagged edges", HLTri(a, b, c, false), hlaemAuto, false, 1, 0, 0},
    };
    for (const Case &k : cases) {
        THLModel m;
        m.AddEdgeMode = k.Mode;
        m.InvertedMatrix = k.Inverted;
        m.AddTriangle(k.T, IdentityMatrix, true, nullptr);
        EXPECT_EQ(m.GetTriangleCount(), k.Triangles) << k.Name;
        EXPECT_EQ(m.LineCount(), k.Visible) << k.Name;
        EXPECT_EQ(m.HiddenLineCount(), k.Hidden) << k.Name;
    }
    // Only the flagged sides, in the order 1-2, 2-3, 3-1.
    T3DTriangle t = HLTri(a, b, c);
    // Side 2-3 runs from b (1, 0, 0) to c (0, 1, 0), so the checks on Pos1.x and Pos2.y fix both
    // the side and its direction. The false passed to AddTriangle keeps the triangle from
    // occluding but still adds its edges.
    t.Edge23 = true;
    THLModel m;
    m.AddTriangle(t, IdentityMatrix, false, nullptr);
    ASSERT_EQ(m.LineCount(), 1);
    EXPECT_EQ(m.GetTriangleCount(), 0);
    EXPECT_EQ(m.GetLines(0)->Pos1.x, 1);
    EXPECT_EQ(m.GetLines(0)->Pos2.y, 1);
}

// A triangle at depth 0 whose left side is x = X1 and whose slanted side
// crosses y = 0 at x = X2; the line runs from (0, 0) to (1, 0) at depth Z.
TEST(HLModel, CutsOfOneLine)
{
    struct Case
    {
        const char *Name;
        // X1 and X2 are where the triangle starts and ends along y = 0. The line has length 1
        // there, so they are also the line's parameters. Greater depth is further from the viewer,
        // so Z = 1 lies behind the triangle.
        double X1, X2, Z1, Z2;
        std::vector<HLSegT> Visible, Hidden;
    };
    // A cut within 1e-5 of an end is moved to that end: 0.000005 hides from 0, while 0.00002
    // leaves a tiny visible head. Where the line passes through the plane, the crossing bounds the
    // hidden part: from 1 to -3 it lies at 1 / 4 = 0.25. With depths -1 to 1 and a triangle over
    // 0.1 to 0.3, the line is still in front there, so nothing is hidden.
    const Case cases[] = {
        {"head", -0.5, 0.3, 1, 1, {{0.3, 0, 1, 0}}, {{0, 0, 0.3, 0}}},
        {"middle", 0.2, 0.5, 1, 1, {{0, 0, 0.2, 0}, {0.5, 0, 1, 0}}, {{0.2, 0, 0.5, 0}}},
        {"tail", 0.6, 1.5, 1, 1, {{0, 0, 0.6, 0}}, {{0.6, 0, 1, 0}}},
        {"whole", -1, 2, 1, 1, {}, {{0, 0, 1, 0}}},
        {"head below 1e-5", 0.000005, 0.3, 1, 1, {{0.3, 0, 1, 0}}, {{0, 0, 0.3, 0}}},
        {"middle from 2e-5", 0.00002, 0.3, 1, 1, {{0, 0, 0.00002, 0}, {0.3, 0, 1, 0}}, {{0.00002, 0, 0.3, 0}}},
        {"whole beyond 0.99999", -1, 0.999995, 1, 1, {}, {{0, 0, 1, 0}}},
        {"tail beyond 0.99999", 0.4, 0.999995, 1, 1, {{0, 0, 0.4, 0}}, {{0.4, 0, 1, 0}}},
        {"middle up to 0.99998", 0.4, 0.99998, 1, 1, {{0, 0, 0.4, 0}, {0.99998, 0, 1, 0}}, {{0.4, 0, 0.99998, 0}}},
        {"in front", -1, 2, -1, -1, {{0, 0, 1, 0}}, {}},
        {"less than 1e-5 behind", -1, 2, 0.000009, 0.000009, {{0, 0, 1, 0}}, {}},
        {"2e-5 behind", -1, 2, 0.00002, 0.00002, {}, {{0, 0, 1, 0}}},
        {"through the plane", -1, 2, -1, 1, {{0, 0, 0.5, 0}}, {{0.5, 0, 1, 0}}},
        {"through the plane backwards", -1, 2, 1, -3, {{0.25, 0, 1, 0}}, {{0, 0, 0.25, 0}}},
        {"behind the plane and the triangle", 0.6, 0.8, -1, 1, {{0, 0, 0.6, 0}, {0.8, 0, 1, 0}}, {{0.6, 0, 0.8, 0}}},
        {"in front where it is over the triangle", 0.1, 0.3, -1, 1, {{0, 0, 1, 0}}, {}},
        {"beside the triangle", 2, 3, 1, 1, {{0, 0, 1, 0}}, {}},
    };
    for (const Case &c : cases) {
        THLModel m;
        // The base at y = -1 is 2w long and the apex is at y = 1, so at y = 0, halfway up, the
        // width is w. For X1 = -0.5 and X2 = 0.3, w is 0.8 and the slanted side runs from (1.1,
        // -1) to (-0.5, 1), crossing at 0.3.
        const double w = c.X2 - c.X1;
        m.AddTriangle(HLTri(TVector3d(c.X1, -1, 0), TVector3d(c.X1 + 2 * w, -1, 0), TVector3d(c.X1, 1, 0)),
                      IdentityMatrix, true, nullptr);
        ASSERT_EQ(m.GetTriangleCount(), 1) << c.Name;
        m.AddLine(TVector3d(0, 0, c.Z1), TVector3d(1, 0, c.Z2), nullptr, false);
        m.HideLines();
        EXPECT_EQ(HLSegs(m.Lines()), c.Visible) << c.Name;
        EXPECT_EQ(HLSegs(m.HiddenLines()), c.Hidden) << c.Name;
    }
}

// A transparency of 0.5 still occludes and 0.51 does not, whether the material is set on the
// triangle list or on the mesh. With AddTriangles off, even an opaque enough mesh gives no
// occluder.
TEST(HLModel, TransparentMaterialsAndTrianglesOff)
{
    struct Case
    {
        float Transparency;
        bool AddTriangles, ListMaterial;
        bool Occludes;
    };
    TDesigner3D ds;
    for (const Case c : {Case{0.5f, true, false, true}, {0.51f, true, false, false}, {0.5f, false, false, false},
                         {0.51f, true, true, false}, {0.f, true, true, true}}) {
        auto mesh = TObject3D::CreateTemp<TTriMesh>(&ds);
        TMaterial *mat = ds.MtList()->AddMaterial(QStringLiteral("glass %1").arg(double(c.Transparency)));
        mat->SetTransparentValue(c.Transparency);
        // A list without its own material falls back on the mesh's, so the cases go through both
        // places where a material can be found.
        TTriangleList *list = mesh->NewTriList(c.ListMaterial ? mat : nullptr);
        if (!c.ListMaterial)
            mesh->SetMaterial(mat);
        list->Add() = HLTri(TVector3d(-1, -1, 0), TVector3d(3, -1, 0), TVector3d(-1, 3, 0));
        THLModel m;
        m.AddTriangles = c.AddTriangles;
        m.AddObject(mesh.get());
        EXPECT_EQ(m.GetTriangleCount(), c.Occludes ? 1 : 0) << c.Transparency;
    }
    // A mesh without any material occludes.
    auto bare = TObject3D::CreateTemp<TTriMesh>(&ds);
    bare->NewTriList(nullptr)->Add() = HLTri(TVector3d(-1, -1, 0), TVector3d(3, -1, 0), TVector3d(-1, 3, 0));
    THLModel m;
    m.AddObject(bare.get());
    EXPECT_EQ(m.GetTriangleCount(), 1);
}

TEST(HLModel, ScaledAddingRestoresTheViewOnFailure)
{
    // Overriding the two virtual adders makes the scaled variants fail in the middle of their
    // work, when the view matrix may already have been changed for the scaling.
    class TThrowingModel : public THLModel
    {
    public:
        void AddObject(TObject3D *) override { throw std::runtime_error("no"); }
        void AddObjectEdges(TObject3D *) override { throw std::runtime_error("no"); }
    };
    TDesigner3D ds;
    auto mesh = TObject3D::CreateTemp<TTriMesh>(&ds);
    TThrowingModel m;
    // The starting matrix is not the identity, so merely resetting it to the identity after the
    // failure would not pass.
    m.TransformationMatrix = MakeTranslationMatrix(1, 2, 3);
    EXPECT_THROW(m.AddObjectScale(mesh.get(), 2), std::runtime_error);
    EXPECT_TRUE(IsEqualMatrices(m.TransformationMatrix, MakeTranslationMatrix(1, 2, 3)));
    EXPECT_THROW(m.AddObjectEdgesScale(mesh.get(), 2), std::runtime_error);
    EXPECT_TRUE(IsEqualMatrices(m.TransformationMatrix, MakeTranslationMatrix(1, 2, 3)));
}

// The mesh spans x 10 to 12 and y 0 to 2 after the move. Scaling by 2 about (11, 1, 0) takes
// corner (10, 0) to (9, -1) and corner (12, 0) to x = 13. Scaling about the origin would give 20
// instead of 9.
TEST(HLModel, ScaledAboutTheObjectCentre)
{
    TDesigner3D ds;
    auto mesh = TObject3D::CreateTemp<TTriMesh>(&ds);
    mesh->NewTriList(nullptr)->Add() = HLTri(TVector3d(0, 0, 0), TVector3d(2, 0, 0), TVector3d(0, 2, 0), true);
    mesh->SetEdgeFlags();
    mesh->Translate(10, 0, 0);
    mesh->SizeChanged();
    THLModel m;
    m.AddObjectScale(mesh.get(), 2);
    ASSERT_EQ(m.GetTriangleCount(), 1);
    // The box centre (11, 1, 0) stays; the corners move away from it.
    EXPECT_NEAR(m.GetTriangle(0).Pos1.x, 9, 1e-9);
    EXPECT_NEAR(m.GetTriangle(0).Pos1.y, -1, 1e-9);
    EXPECT_NEAR(m.GetTriangle(0).Pos2.x, 13, 1e-9);
    // The scaling must not stay in the view matrix after a successful call either, or the next
    // object added would be scaled as well.
    EXPECT_TRUE(IsEqualMatrices(m.TransformationMatrix, IdentityMatrix));
}

TEST(HLKDNode, SplitLimits)
{
    // The lines lie 10 apart in x and are 1 wide, so they separate easily and only the limits can
    // prevent a split. The nodes hold bare pointers into Store, which is why they are added after
    // the vector is complete.
    const auto fill = [](THLKDNode &N, std::vector<THLLine> &Store, int Count) {
        Store.clear();
        Store.reserve(size_t(Count));
        for (int i = 0; i < Count; ++i)
            Store.emplace_back(TVector3d(i * 10, 0, 0), TVector3d(i * 10 + 1, 1, 0), nullptr);
        for (THLLine &l : Store)
            N.AddLine(&l);
    };
    std::vector<THLLine> store;
    {
        THLKDNode n;
        fill(n, store, 14);
        n.Split();
        EXPECT_FALSE(n.Splitted());
    }
    {
        THLKDNode n;
        // 15 lines are the smallest number that splits. The lines spread over 0 to 141 in x but
        // only 0 to 1 in y, so the expected axis is 0. Each node has its own block and is gone
        // before the store is refilled.
        fill(n, store, 15);
        n.Split();
        EXPECT_TRUE(n.Splitted());
        EXPECT_EQ(n.SplitAxis(), 0);
        EXPECT_EQ(n.ChildL()->Level(), 1);
    }
    // A node at level 21 holds any number of lines unsplit.
    std::vector<std::unique_ptr<THLKDNode>> chain;
    // Each node takes its level from the parent passed to it, starting at 0, so the index in the
    // chain equals the level. Holding the nodes through unique_ptr keeps the parents' addresses
    // valid while the vector grows.
    chain.push_back(std::make_unique<THLKDNode>());
    while (chain.back()->Level() < 21)
        chain.push_back(std::make_unique<THLKDNode>(chain.back().get()));
    fill(*chain[21], store, 40);
    chain[21]->Split();
    EXPECT_FALSE(chain[21]->Splitted());
}

// At x = 1.5 the first line is on the left, the second on the right and the long third one on both
// sides: (2 + 2) / 3 = 4/3. At y = 5 all three lie on one side, 3 / 3 = 1, so that split gains
// nothing.
TEST(HLKDNode, SplitCost)
{
    std::vector<THLLine> l;
    l.emplace_back(TVector3d(0, 0, 0), TVector3d(1, 0, 0), nullptr);
    l.emplace_back(TVector3d(2, 0, 0), TVector3d(3, 0, 0), nullptr);
    l.emplace_back(TVector3d(0, 0, 0), TVector3d(3, 0, 0), nullptr);
    THLKDNode n;
    for (THLLine &x : l)
        n.AddLine(&x);
    EXPECT_DOUBLE_EQ(n.SplitCost(0, 1.5), 4.0 / 3);
    EXPECT_DOUBLE_EQ(n.SplitCost(1, 5), 1.0);
}

TEST(HLModel, VisibleLinesComeBackInTreeOrder)
{
    THLModel m;
    std::vector<THLLine *> added;
    for (int i = 0; i < 60; ++i) {
        // 37 and 60 have no common factor, so x takes each value from 0 to 59 once, in the mixed
        // order 0, 37, 14, 51 and so on. 60 lines are also well above the 14 a node can hold
        // unsplit.
        const double x = (i * 37) % 60;
        m.AddLine(TVector3d(x, 0, 0), TVector3d(x + 0.5, 1, 0), nullptr, false);
    }
    added = m.Lines();
    m.HideLines();
    std::vector<THLLine *> after = m.Lines();
    EXPECT_NE(after, added);
    // Left subtree before right: x grows along the list.
    EXPECT_LT(after.front()->Pos1.x, after.back()->Pos1.x);
    // Sorting by address comes after the order checks because it destroys the order. Equal lists
    // then show that, with no triangles to cut them, the same line objects came back with none
    // lost, added or replaced.
    std::sort(after.begin(), after.end());
    std::sort(added.begin(), added.end());
    EXPECT_EQ(after, added);
}

TEST(HLModel, CancelStopsTheTriangles)
{
    // Triangle k hides line k wholly; 1200 of each.
    THLModel m;
    const int n = 1200;
    for (int k = 0; k < n; ++k) {
        const double x = k * 3;
        // At y = 0 triangle k covers x - 1 to x + 1, which contains its line from x - 0.5 to x +
        // 0.5 at depth 1. The next triangle starts at x + 2, so it can't hide this line, and the
        // number of hidden lines tells how many triangles were processed.
        m.AddTriangle(HLTri(TVector3d(x - 1, -1, 0), TVector3d(x + 2, -1, 0), TVector3d(x - 1, 2, 0)), IdentityMatrix,
                      true, nullptr);
        m.AddLine(TVector3d(x - 0.5, 0, 1), TVector3d(x + 0.5, 0, 1), nullptr, false);
    }
    std::vector<double> reports;
    m.OnProgress = [&](double P, bool &Cancel) {
        reports.push_back(P);
        // Cancel is set at the first report, which comes at triangle index 500. That triangle is
        // still processed, giving 501 hidden lines for indexes 0 to 500. The closing report of 100
        // comes in spite of the cancel.
        Cancel = true;
    };
    m.HideLines();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_DOUBLE_EQ(reports[0], 500.0 * 100 / n);
    EXPECT_EQ(reports[1], 100);
    EXPECT_EQ(m.HiddenLineCount(), 501);
    EXPECT_EQ(m.LineCount(), n - 501);
    for (const THLLine *l : m.HiddenLines())
        EXPECT_LT(l->Pos1.x, 501 * 3);

    // Without cancel: a report every 500 triangles and 100 at the end.
    THLModel all;
    for (int k = 0; k < n; ++k)
        all.AddTriangle(HLTri(TVector3d(k, -1, 0), TVector3d(k + 2, -1, 0), TVector3d(k, 2, 0)), IdentityMatrix, true,
                        nullptr);
    reports.clear();
    all.OnProgress = [&](double P, bool &) { reports.push_back(P); };
    all.HideLines();
    // There is no report at index 0; 500 and 1000 of 1200 give about 41.67 and 83.33, then 100
    // closes the run.
    EXPECT_EQ(reports, (std::vector<double>{500.0 * 100 / n, 1000.0 * 100 / n, 100}));
}

// --- the seeded comparison ------------------------------------------------------

namespace {

// The hidden intervals of the segment (P, P + D) under the triangles, found
// triangle by triangle on the whole segment and merged.
std::vector<std::pair<double, double>> HLBruteHidden(const TVector3d &P, const TVector3d &D,
                                                     const std::vector<THLTriangle> &Tris)
{
    std::vector<std::pair<double, double>> parts;
    for (const THLTriangle &t : Tris) {
        // Signed distances of the two ends along the normal, positive behind the plane. A line
        // with both ends less than 1e-5 behind counts as not hidden, the same limit that
        // CutsOfOneLine checks.
        const double d1 = (P - t.Pos1) * t.Normal, d2 = (P + D - t.Pos1) * t.Normal;
        if (d1 < 1e-5 && d2 < 1e-5)
            continue;
        // The hidden range as parameters of P + D * t. It starts as the whole segment, and each
        // condition below can only narrow it; once lo reaches hi nothing is left.
        double lo = 0, hi = 1;
        // Behind the plane: where the depth is positive (the plane counts as
        // crossed only when an end lies clearly in front of it).
        if ((d1 < -1e-5 || d2 < -1e-5) && std::abs(d2 - d1) > 0.001) {
            // The zero of d1 + t * (d2 - d1). With d1 = -1 and d2 = 1 it is 0.5 and the part after
            // it is behind; with 1 and -3 it is 0.25 and the part before it is behind. The 0.001
            // guard above avoids dividing by almost nothing for nearly parallel lines.
            const double t0 = -d1 / (d2 - d1);
            if (d1 < d2)
                lo = std::max(lo, t0);
            else
                hi = std::min(hi, t0);
        }
        // Inside the projected triangle: each side's half-plane in turn.
        const TVector3d c[3] = {t.Pos1, t.Pos2, t.Pos3};
        for (int k = 0; k < 3 && lo < hi; ++k) {
            const TVector3d &a = c[k], &b = c[(k + 1) % 3];
            // Inside is to the left of a->b (counter-clockwise triangles).
            const double ex = b.x - a.x, ey = b.y - a.y;
            // f0 + t * fd is positive to the left of the side. Take the side from (0.2, 1) to
            // (0.2, -1) and a line from (0, 0) to (1, 0): f0 = -0.4 and fd = 2, so the crossing is
            // at 0.2 and, as fd is positive, the line enters there and lo becomes 0.2.
            const double f0 = ex * (P.y - a.y) - ey * (P.x - a.x);
            const double fd = ex * D.y - ey * D.x;
            // A line parallel to the side never crosses it, so it is inside or outside as a whole.
            // Outside, hi = lo empties the range and ends the loop.
            if (std::abs(fd) < 1e-300) {
                if (f0 < 0)
                    hi = lo;
                continue;
            }
            const double tc = -f0 / fd;
            if (fd > 0)
                lo = std::max(lo, tc);
            else
                hi = std::min(hi, tc);
        }
        if (hi > lo)
            parts.emplace_back(lo, hi);
    }
    // With the ranges sorted by start, one pass is enough to merge them. Touching ranges are
    // joined, and the max keeps a range that encloses a later one: (0.1, 0.9) and (0.2, 0.4) give
    // (0.1, 0.9).
    std::sort(parts.begin(), parts.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto &p : parts)
        if (!merged.empty() && p.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, p.second);
        else
            merged.push_back(p);
    return merged;
}

// The ends count as inside. The callers skip parameters close to a brute-force bound, so this
// choice doesn't decide a comparison.
bool HLInside(const std::vector<std::pair<double, double>> &Set, double T)
{
    return std::any_of(Set.begin(), Set.end(), [T](const auto &p) { return T >= p.first && T <= p.second; });
}

} // namespace

TEST(HLModel, SeededScenesAgreeWithBruteForce)
{
    // The fixed seed repeats the same scenes on every run of one build. Another standard library
    // may produce other scenes, since the distribution's algorithm is not prescribed.
    std::mt19937_64 rng(20261214);
    std::uniform_real_distribution<double> u(0, 10);
    int compared = 0, cut = 0;
    for (int scene = 0; scene < 1000; ++scene) {
        THLModel m;
        // Up to 24 lines per scene gives both trees that stay a single node and trees that split,
        // as the limit is 14.
        const int nt = 1 + int(rng() % 8), nl = 1 + int(rng() % 24);
        while (m.GetTriangleCount() < nt) {
            TVector3d a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng)), c(u(rng), u(rng), u(rng));
            // Twice the signed area in the view. Values below 1 are rejected as slivers, and a
            // negative one is made counter-clockwise by swapping two corners. Without the swap the
            // triangle would be a back face, would not occlude, and would not be counted by the
            // loop.
            const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (std::abs(cross) < 1)
                continue;
            if (cross < 0)
                std::swap(b, c);
            m.AddTriangle(HLTri(a, b, c), IdentityMatrix, true, nullptr);
        }
        // Taken from the model so that the brute force uses the very same corners and normals.
        std::vector<THLTriangle> tris;
        for (int i = 0; i < m.GetTriangleCount(); ++i)
            tris.push_back(m.GetTriangle(i));
        std::vector<std::pair<TVector3d, TVector3d>> lines;
        while (int(lines.size()) < nl) {
            const TVector3d a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
            // A projected length of at least 0.5 puts each line well above the 0.001 limit of
            // AddLine, so every line in this list also gets into the model.
            if (std::hypot(b.x - a.x, b.y - a.y) < 0.5)
                continue;
            lines.emplace_back(a, b);
            m.AddLine(a, b, nullptr, false);
        }
        m.HideLines();

        // Every piece goes back to the line it lies on, as a parameter range.
        std::vector<std::vector<std::pair<double, double>>> hidden(lines.size());
        std::vector<std::vector<std::tuple<double, double, bool>>> all(lines.size());
        // Projects both ends of a piece onto each original line and accepts the line if both
        // projections land within 1e-7 of the ends. The parameters come back in ascending order,
        // whichever way the piece runs. On -1 they are left unset.
        const auto owner = [&](const THLLine *L, double &T1, double &T2) {
            for (size_t i = 0; i < lines.size(); ++i) {
                const TVector3d p = lines[i].first, d = lines[i].second - lines[i].first;
                const double dd = d * d;
                const double t1 = (L->Pos1 - p) * d / dd, t2 = (L->Pos2 - p) * d / dd;
                if ((p + d * t1 - L->Pos1).Length() < 1e-7 && (p + d * t2 - L->Pos2).Length() < 1e-7) {
                    T1 = std::min(t1, t2);
                    T2 = std::max(t1, t2);
                    return int(i);
                }
            }
            return -1;
        };
        for (int pass = 0; pass < 2; ++pass)
            for (const THLLine *l : pass ? m.HiddenLines() : m.Lines()) {
                double t1, t2;
                const int i = owner(l, t1, t2);
                // The assert must precede the indexing, since -1 converted to size_t would be far
                // out of range.
                ASSERT_GE(i, 0) << "scene " << scene;
                all[size_t(i)].emplace_back(t1, t2, pass == 1);
                if (pass)
                    hidden[size_t(i)].emplace_back(t1, t2);
            }
        for (size_t i = 0; i < lines.size(); ++i) {
            // The pieces tile the line.
            auto &pieces = all[i];
            // Sorted by start, the pieces must begin at 0, end at 1 and each start where the one
            // before ended. That rules out gaps as well as overlaps between visible and hidden
            // pieces.
            std::sort(pieces.begin(), pieces.end());
            ASSERT_NEAR(std::get<0>(pieces.front()), 0, 1e-9) << "scene " << scene << " line " << i;
            ASSERT_NEAR(std::get<1>(pieces.back()), 1, 1e-9) << "scene " << scene << " line " << i;
            for (size_t k = 1; k < pieces.size(); ++k)
                ASSERT_NEAR(std::get<0>(pieces[k]), std::get<1>(pieces[k - 1]), 1e-9)
                    << "scene " << scene << " line " << i;
            const auto brute =
                HLBruteHidden(lines[i].first, lines[i].second - lines[i].first, tris);
            std::vector<double> bounds;
            for (const auto &p : brute) {
                bounds.push_back(p.first);
                bounds.push_back(p.second);
            }
            // The model may move a cut by up to 1e-5 to reach a line's end, so differences that
            // close to a bound are allowed. The small excess over 1e-5 absorbs rounding.
            const auto nearBound = [&](double T) {
                return std::any_of(bounds.begin(), bounds.end(),
                                   [T](double b) { return std::abs(b - T) <= 1.001e-5; });
            };
            // Where the model turns from visible to hidden or back, the brute
            // force does too.
            for (size_t k = 1; k < pieces.size(); ++k)
                if (std::get<2>(pieces[k]) != std::get<2>(pieces[k - 1])) {
                    EXPECT_TRUE(nearBound(std::get<0>(pieces[k])))
                        << "scene " << scene << " line " << i << " cut at " << std::get<0>(pieces[k]);
                }
            // Samples lie 0.0025 apart, so a shorter hidden range can fall between two of them.
            // The loop over the midpoints below covers those.
            for (int s = 0; s <= 400; ++s) {
                const double t = s / 400.0;
                if (nearBound(t))
                    continue;
                EXPECT_EQ(HLInside(hidden[i], t), HLInside(brute, t))
                    << "scene " << scene << " line " << i << " t " << t;
            }
            for (const auto &p : brute) {
                const double mid = (p.first + p.second) / 2;
                // False for ranges up to about 2e-5 long, whose middle is within the tolerance of
                // both bounds; these are not checked.
                if (!nearBound(mid)) {
                    EXPECT_TRUE(HLInside(hidden[i], mid)) << "scene " << scene << " line " << i;
                }
            }
            ++compared;
            // Counts lines that came back in more than one piece. The final check wants more than
            // a quarter of them, so the test can't pass on scenes in which hardly anything is cut.
            cut += pieces.size() > 1;
        }
    }
    // The scenes do cut lines.
    EXPECT_GT(cut, compared / 4);
}

TEST(HLModel, ObjectEdgesAreVisibleLines)
{
    TDesigner3D ds;
    auto list = TObject3D::CreateTemp<T3DObjectList>(&ds);
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(list.get());
    mesh->Translate(0, 0, 5);
    // The edge becomes a polyline with three segments. The first is 10 long in x, the second
    // changes y by just 0.0005 and is dropped, and the third changes y by 6.9995 and is kept,
    // which leaves two lines.
    T3DEdge *e = mesh->GetEdges()->AddLine(TVector3d(0, 0, 0), TVector3d(10, 0, 0));
    e->AddVertex(TVector3d(10, 0.0005, 3));   // only deeper: not a line
    e->AddVertex(TVector3d(10, 7, 0));
    THLModel m;
    m.AddObjectEdges(list.get());
    ASSERT_EQ(m.LineCount(), 2);
    EXPECT_EQ(m.HiddenLineCount(), 0);
    // The list was passed in, but the lines belong to the mesh inside it that holds the edge.
    EXPECT_EQ(m.GetLines(0)->Owner, mesh);
    // The object's placement comes first.
    EXPECT_EQ(m.GetLines(0)->Pos1.z, 5);
    EXPECT_EQ(m.GetLines(1)->Pos2.y, 7);
    // Without object transformation the mesh's move by 5 in z is ignored, so the same edge now
    // lies at depth 0. Clear removes the earlier lines first, otherwise four would be counted.
    m.TransformObjects = false;
    m.Clear();
    m.AddObjectEdges(mesh);
    ASSERT_EQ(m.LineCount(), 2);
    EXPECT_EQ(m.GetLines(0)->Pos1.z, 0);
}
