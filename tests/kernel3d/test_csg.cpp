#include "Kernel3DTestUtil.h"
#include "MeshChecks.h"

#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Edges3D.h"

#include <thread>

namespace {

using meshcheck::AddGridBox;

struct CSGTest : Kernel3DTest
{
    CSGTest() { CSGRandomize(7); }

    TSolidBody *Box(const TVector3d &A, const TVector3d &B, int N = 1)
    {
        auto *b = TObject3D::CreateOwned<TSolidBody>(M);
        if (N == 1)
            AddBoxFaces(b, A, B);
        else
            AddGridBox(b, A, B, N);
        return b;
    }

    // A round blind hole's cutter about (X, Y): radius 4, 7 deep from z = 10.
    TExtrusionBody *Hole(double X, double Y)
    {
        auto *e = TObject3D::CreateOwned<TExtrusionBody>(M);
        e->Contour().AddCircle(X, Y, 4);
        e->SetThickness(7);
        e->SetPosition({0, 0, 10});
        e->Build();
        return e;
    }
};

std::vector<TCSG3DTriangle> OperandTriangles(TTriMesh *Mesh)
{
    TCSGOperand op;
    op.AddMesh(Mesh);
    return op.Triangles();
}

} // namespace

TEST_F(CSGTest, SmallTreeStaysALeafAndTellsInsideFromOutside)
{
    TSolidBody *b = Box({0, 0, 0}, {10, 10, 10});
    auto tris = OperandTriangles(b);
    ASSERT_EQ(tris.size(), 12u);
    TCSGKDTree tree(&tris);
    EXPECT_FALSE(tree.GetSplitted());
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(tree.IsPointInside({5, 5, 5}));
        EXPECT_TRUE(tree.IsPointInside({0.01, 9.99, 5}));
        EXPECT_FALSE(tree.IsPointInside({-1, 5, 5}));
        EXPECT_FALSE(tree.IsPointInside({5, 5, 11}));
    }
}

TEST_F(CSGTest, LargeTreeSplitsAndAnswersAsTheBruteForceParity)
{
    TSolidBody *b = Box({0, 0, 0}, {40, 30, 20}, 12);
    auto tris = OperandTriangles(b);
    TCSGKDTree tree(&tris);
    EXPECT_TRUE(tree.GetSplitted());
    EXPECT_GE(tree.LeafTriangleCount(), int(tris.size()));
    for (int i = 0; i < 200; ++i) {
        const TVector3d p(CSGRandom() * 60 - 10, CSGRandom() * 50 - 10, CSGRandom() * 40 - 10);
        const bool inside = p.x > 0 && p.x < 40 && p.y > 0 && p.y < 30 && p.z > 0 && p.z < 20;
        EXPECT_EQ(tree.IsPointInside(p), inside) << p.x << " " << p.y << " " << p.z;
    }
}

// Trees and operands reuse the arrays of those that ended before them on the
// thread: nothing of an earlier one may show in a later one, nor in one
// built while another is alive.
TEST_F(CSGTest, TreesAndOperandsBuiltOneAfterAnotherKeepNothingOfTheLast)
{
    struct TBoxCase
    {
        TVector3d A, B;
        int N;
    };
    const TBoxCase cases[] = {{{0, 0, 0}, {40, 30, 20}, 12}, {{100, 0, 0}, {110, 10, 10}, 3}, {{0, 0, 0}, {40, 30, 20}, 12}};
    std::unique_ptr<TCSGKDTree> alive;
    std::vector<TCSG3DTriangle> aliveTris;
    for (const TBoxCase &c : cases) {
        TSolidBody *b = Box(c.A, c.B, c.N);
        auto tris = OperandTriangles(b);
        ASSERT_EQ(tris.size(), size_t(12 * c.N * c.N));
        TCSGKDTree tree(&tris);
        for (int i = 0; i < 100; ++i) {
            // Up to a fifth of the box's size beyond each face.
            const auto at = [&](int K) { return c.A.V[K] + (CSGRandom() * 1.4 - 0.2) * (c.B.V[K] - c.A.V[K]); };
            const TVector3d q(at(0), at(1), at(2));
            const bool inside = q.x > c.A.x && q.x < c.B.x && q.y > c.A.y && q.y < c.B.y && q.z > c.A.z && q.z < c.B.z;
            EXPECT_EQ(tree.IsPointInside(q), inside) << q.x << " " << q.y << " " << q.z;
            if (alive) {
                EXPECT_TRUE(alive->IsPointInside({20, 15, 10}));
            }
        }
        if (!alive) {
            // The first box's tree stays alive while the next ones are built.
            aliveTris = tris;
            alive = std::make_unique<TCSGKDTree>(&aliveTris);
        }
    }
}

// Crossings of the ray (P, D) with every triangle, by barycentric
// coordinates: no tree, no boxes, no stamps.
int BruteForceCrossings(const std::vector<const TCSG3DTriangle *> &Tris, const TVector3d &P, const TVector3d &D)
{
    int count = 0;
    for (const TCSG3DTriangle *t : Tris) {
        const TVector3d e1 = t->Vertex2 - t->Vertex1, e2 = t->Vertex3 - t->Vertex1;
        const TVector3d h = VectorCross(D, e2);
        const double det = e1 * h;
        if (std::abs(det) < 1e-12)
            continue;
        const TVector3d s = P - t->Vertex1;
        const double u = (s * h) / det;
        const TVector3d q = VectorCross(s, e1);
        const double v = (D * q) / det;
        if (u < 0 || v < 0 || u + v > 1 || (e2 * q) / det <= 0)
            continue;
        ++count;
    }
    return count;
}

// The tree must count exactly the crossings of the ray it drew: on a closed
// gridded box, and on two lists together, one of them an open box (whose
// parity depends on the ray, so any triangle the walk misses or counts twice
// shows).
TEST_F(CSGTest, InsideAnswersMatchABruteForceCountOfTheSameRay)
{
    auto closed = OperandTriangles(Box({0, 0, 0}, {40, 30, 20}, 16));
    auto open = OperandTriangles(Box({10, -5, 5}, {60, 25, 35}, 9));
    open.erase(open.begin(), open.begin() + std::ptrdiff_t(open.size() / 7));
    auto second = OperandTriangles(Box({-20, -10, -10}, {0.5, 40, 30}, 5));
    struct TCase
    {
        std::vector<TCSG3DTriangle> *A, *B;
    };
    for (const TCase &c : {TCase{&closed, nullptr}, TCase{&open, &second}}) {
        std::vector<const TCSG3DTriangle *> all;
        for (auto *list : {c.A, c.B})
            if (list)
                for (const TCSG3DTriangle &t : *list)
                    all.push_back(&t);
        TCSGKDTree tree(c.A, c.B);
        ASSERT_TRUE(tree.GetSplitted());
        int inside = 0;
        for (int i = 0; i < 3000; ++i) {
            const TVector3d p(CSGRandom() * 100 - 30, CSGRandom() * 60 - 15, CSGRandom() * 60 - 15);
            const bool answer = tree.IsPointInside(p);
            const int crossings = BruteForceCrossings(all, tree.Ray().Pos, tree.Ray().Dir);
            ASSERT_EQ(answer, (crossings & 1) != 0) << i << ": " << p.x << " " << p.y << " " << p.z;
            inside += answer;
        }
        // Both answers occur often.
        EXPECT_GT(inside, 100);
        EXPECT_LT(inside, 2700);
    }
}

TEST_F(CSGTest, NearestHitAndClosestDistance)
{
    TSolidBody *b = Box({0, 0, 0}, {40, 30, 20}, 6);
    auto tris = OperandTriangles(b);
    TCSGKDTree tree(&tris);
    TCSGTestRay ray({-5, 7, 3}, {1, 0, 0});
    double d = 100;
    ASSERT_TRUE(tree.FindIntersectDistance(ray, d));
    EXPECT_NEAR(d, 5, 1e-9);
    // Not closer than the limit given.
    TCSGTestRay ray2({-5, 7, 3}, {1, 0, 0});
    double d2 = 4;
    EXPECT_FALSE(tree.FindIntersectDistance(ray2, d2));
    // A ray parallel to the faces it runs along never counts them.
    TCSGTestRay ray3({-5, 7, 3}, {0, 1, 0});
    EXPECT_EQ(tree.IntersectCount(ray3), 0);

    EXPECT_NEAR(tree.ClosestDistance({20, 15, 25}), 5, 1e-9);
    EXPECT_NEAR(tree.ClosestDistance({43, 34, 10}), 5, 1e-9);   // to an edge
    EXPECT_NEAR(tree.ClosestDistance({20, 15, 18}), 2, 1e-9);   // from inside
    // Asked only within a distance: the distance when nearer, else that bound.
    EXPECT_NEAR(tree.ClosestDistance({20, 15, 25}, 6), 5, 1e-9);
    EXPECT_EQ(tree.ClosestDistance({20, 15, 25}, 4), 4);

    // The searches pass over nodes that cannot hold a nearer answer: from
    // random points, inside and out, they agree with the box's own geometry.
    for (int i = 0; i < 300; ++i) {
        const TVector3d p(CSGRandom() * 60 - 10, CSGRandom() * 50 - 10, CSGRandom() * 40 - 10);
        const TVector3d lo(0, 0, 0), hi(40, 30, 20);
        bool inside = true;
        double gap2 = 0, depth = GeomInfinity;
        for (int k = 0; k < 3; ++k) {
            const double g = std::max({lo.V[k] - p.V[k], 0.0, p.V[k] - hi.V[k]});
            gap2 += g * g;
            inside = inside && g == 0;
            depth = std::min({depth, p.V[k] - lo.V[k], hi.V[k] - p.V[k]});
        }
        const double closest = inside ? depth : std::sqrt(gap2);
        EXPECT_NEAR(tree.ClosestDistance(p), closest, 1e-9);
        EXPECT_NEAR(tree.ClosestDistance(p, 3), std::min(closest, 3.0), 1e-9);

        TVector3d dir(CSGRandom() - 0.5, CSGRandom() - 0.5, CSGRandom() - 0.5);
        dir.Normalize();
        // Where the ray meets the surface first: leaving the box from
        // inside, entering it from outside.
        double t0 = -GeomInfinity, t1 = GeomInfinity;
        for (int k = 0; k < 3; ++k) {
            const double a = (lo.V[k] - p.V[k]) / dir.V[k], b = (hi.V[k] - p.V[k]) / dir.V[k];
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        }
        const double hit = t0 > t1 || t1 <= 0 ? GeomInfinity : t0 > 0 ? t0 : t1;
        for (const double limit : {100.0, 20.0}) {
            TCSGTestRay r(p, dir);
            double dist = limit;
            ASSERT_EQ(tree.FindIntersectDistance(r, dist), hit < limit) << i << " " << limit;
            if (hit < limit) {
                EXPECT_NEAR(dist, hit, 1e-9);
            }
        }
    }
}

TEST_F(CSGTest, SeededRaysRepeatOnEveryThread)
{
    TSolidBody *b = Box({0, 0, 0}, {10, 10, 10}, 4);
    const auto run = [&](uint32_t seed) {
        auto tris = OperandTriangles(b);
        TCSGKDTree tree(&tris);
        CSGRandomize(seed);
        std::vector<double> dirs;
        for (int i = 0; i < 10; ++i) {
            tree.IsPointInside({5, 5, 5});
            dirs.push_back(tree.Ray().Dir.x);
        }
        return dirs;
    };
    const auto here = run(42);
    std::vector<double> there;
    std::thread th([&] { there = run(42); });
    th.join();
    EXPECT_EQ(here, there);
    EXPECT_NE(run(43), here);
}

namespace {

struct BoolCase
{
    const char *Name;
    TCSGFunction Function;
    TVector3d A1, A2;                 // operand 1
    std::vector<std::pair<TVector3d, TVector3d>> B;   // operand 2 (one or more bodies)
    double Volume;                    // of the result (both operands together)
    int Grid = 1;
};

} // namespace

TEST_F(CSGTest, BooleansGiveClosedBodiesOfTheExpectedVolume)
{
    const std::vector<BoolCase> cases = {
        {"box minus box poking out of a face", csgfSubstraction, {0, 0, 0}, {10, 10, 10},
         {{{3, 3, 5}, {7, 7, 15}}}, 1000 - 4 * 4 * 5},
        {"panel minus a groove", csgfSubstraction, {0, 0, 0}, {600, 400, 16}, {{{-1, 50, 10}, {601, 58, 17}}},
         600 * 400 * 16 - 600 * 8 * 6},
        {"panel minus crossing grooves", csgfSubstraction, {0, 0, 0}, {600, 400, 16},
         {{{-1, 50, 10}, {601, 58, 17}}, {{-1, 150, 10}, {601, 158, 17}}, {{100, -1, 12}, {108, 401, 17}}},
         600 * 400 * 16 - 2 * 600 * 8 * 6 - 400 * 8 * 4 + 2 * 8 * 8 * 4},
        // Grooves of two depths each way, the deeper ones crossing the
        // shallower ones' floors and walls, equal ones sharing their floors.
        {"panel minus a grid of grooves", csgfSubstraction, {0, 0, 0}, {600, 400, 16},
         {{{-1, 40, 8}, {601, 48, 17}}, {{-1, 140, 12}, {601, 148, 17}}, {{-1, 240, 8}, {601, 248, 17}},
          {{90, -1, 12}, {98, 401, 17}}, {{290, -1, 8}, {298, 401, 17}}, {{490, -1, 12}, {498, 401, 17}}},
         600 * 400 * 16 - 600 * 8 * (8 + 4 + 8) - 400 * 8 * (4 + 8 + 4) + 8 * 8 * (4 * 4 + 8 * 2 + 4 * 3)},
        {"pocket sharing the top face", csgfSubstraction, {0, 0, 0}, {10, 10, 10},
         {{{2, 2, 6}, {8, 8, 10}}}, 1000 - 36 * 4},
        {"touching bodies", csgfSubstraction, {0, 0, 0}, {10, 10, 10}, {{{10, 0, 0}, {20, 10, 10}}}, 1000},
        {"body wholly inside", csgfSubstraction, {0, 0, 0}, {10, 10, 10}, {{{2, 2, 2}, {5, 5, 5}}}, 1000 - 27},
        {"disjoint", csgfSubstraction, {0, 0, 0}, {10, 10, 10}, {{{20, 0, 0}, {30, 10, 10}}}, 1000},
        {"union", csgfUnion, {0, 0, 0}, {10, 10, 10}, {{{5, 5, 5}, {15, 15, 15}}}, 2000 - 125},
        {"intersection", csgfIntersection, {0, 0, 0}, {10, 10, 10}, {{{5, 5, 5}, {15, 15, 15}}}, 125},
        {"gridded box minus box", csgfSubstraction, {0, 0, 0}, {10, 10, 10}, {{{3, -1, 4}, {7, 11, 12}}},
         1000 - 4 * 10 * 6, 5},
    };
    for (const BoolCase &c : cases)
        for (const bool atOnce : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (atOnce ? ", second bodies at once" : ", one by one"));
            TSolidBody *a = Box(c.A1, c.A2, c.Grid);
            TCSGOperator op;
            op.SetCSGFunction(c.Function);
            std::vector<const TTriMesh *> parts{a};
            if (atOnce) {
                // Overlapping bodies of one operand are united before the
                // operation.
                op.Operand1().AddObject(a);
                for (const auto &[p, q] : c.B) {
                    TSolidBody *b = Box(p, q);
                    op.Operand2().AddObject(b);
                    parts.push_back(b);
                }
                op.Apply();
            } else {
                // The remains of each body moved into the first, as the
                // extrusion's clip loop does.
                for (const auto &[p, q] : c.B) {
                    TSolidBody *b = Box(p, q);
                    op.Operand1().AddObject(a);
                    op.Operand2().AddObject(b);
                    op.Apply();
                    EXPECT_EQ(op.Operand1().TriCount(), 0);
                    a->AssignTriangles(b, false);
                    b->Free();
                }
            }
            const auto tris = meshcheck::WorldTriangles(parts);
            EXPECT_NEAR(meshcheck::Volume(tris), c.Volume, 1e-6 * c.Volume);
            EXPECT_EQ(meshcheck::Watertight(tris), "");
            EXPECT_TRUE(meshcheck::NormalsFollowCorners(tris));
            for (const TTriMesh *m : parts)
                const_cast<TTriMesh *>(m)->Free();
        }
}

// Bodies of the first side overlapping each other, and a test body lying
// where two bodies of the other side overlap.
TEST_F(CSGTest, OverlappingBodiesOfEitherSideCountAsTheirUnion)
{
    // Two 10 mm cubes overlapping by half (1500 mm3 together) and a 9 x 4 x 10
    // block poking 5 mm into their top across both: 180 mm3 of it inside.
    const struct
    {
        TCSGFunction Function;
        double Volume;
    } cases[] = {{csgfSubstraction, 1500 - 180}, {csgfUnion, 1500 + 360 - 180}, {csgfIntersection, 180}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Function);
        std::vector<const TTriMesh *> parts{Box({0, 0, 0}, {10, 10, 10}), Box({5, 0, 0}, {15, 10, 10}),
                                            Box({3, 3, 5}, {12, 7, 15})};
        TCSGOperator op;
        op.SetCSGFunction(c.Function);
        op.Operand1().AddMesh(const_cast<TTriMesh *>(parts[0]));
        op.Operand1().AddMesh(const_cast<TTriMesh *>(parts[1]));
        op.Operand2().AddMesh(const_cast<TTriMesh *>(parts[2]));
        op.Apply();
        const auto tris = meshcheck::WorldTriangles(parts);
        EXPECT_NEAR(meshcheck::Volume(tris), c.Volume, 1e-6 * c.Volume);
        EXPECT_EQ(meshcheck::Watertight(tris), "");
        for (const TTriMesh *m : parts)
            const_cast<TTriMesh *>(m)->Free();
    }

    // A small cube inside the overlap of two boxes interpenetrates them; the
    // bodies stay as they were.
    TSolidBody *probe = Box({4, 4, 4}, {6, 6, 6});
    TSolidBody *b1 = Box({0, 0, 0}, {7, 10, 10});
    TSolidBody *b2 = Box({3, 0, 0}, {10, 10, 10});
    TCSGOperator op;
    op.Operand1().AddMesh(probe);
    op.Operand2().AddMesh(b1);
    op.Operand2().AddMesh(b2);
    EXPECT_TRUE(op.Intersect(0.1));
    EXPECT_EQ(probe->TriCount() + b1->TriCount() + b2->TriCount(), 36);
}

// Grooves and round blind holes cut in one operation: the panel's two top
// triangles take the cuts of every groove and of every hole's many walls. The
// dense layout leaves thousands of cuts and pieces on one triangle, spread
// over the cells of the lookups that find them.
TEST_F(CSGTest, PanelMinusGroovesAndHolesAtOnceIsClosed)
{
    const struct
    {
        int Count, Columns;
    } layouts[] = {{12, 4}, {160, 16}};
    for (const auto &[count, cols] : layouts) {
        SCOPED_TRACE(count);
        TSolidBody *a = Box({0, 0, 0}, {600, 400, 16});
        std::vector<TSolidBody *> cutters;
        double volume = 600 * 400 * 16;
        TCSGOperator op;
        op.Operand1().AddObject(a);
        const int rows = (count + cols - 1) / cols;
        const double w = 560.0 / cols, h = 360.0 / rows;
        for (int k = 0; k < count; ++k) {
            const double x0 = 20 + (k % cols) * w, y0 = 20 + (k / cols) * h;
            if (k % 2 == 0) {
                cutters.push_back(Box({x0, y0, 10}, {x0 + w - 15, y0 + 8, 17}));
                volume -= (w - 15) * 8 * 6;
            } else {
                TExtrusionBody *e = Hole(x0 + 10, y0 + 4);
                // The part of the 7 deep prism inside the 16 thick panel.
                volume -= meshcheck::MeshVolume({e}) * 6 / 7;
                cutters.push_back(e);
            }
            op.Operand2().AddObject(cutters.back());
        }
        op.Apply();
        std::vector<const TTriMesh *> parts{a};
        parts.insert(parts.end(), cutters.begin(), cutters.end());
        const auto tris = meshcheck::WorldTriangles(parts);
        EXPECT_NEAR(meshcheck::Volume(tris), volume, 1e-6 * volume);
        EXPECT_EQ(meshcheck::Watertight(tris), "");
        EXPECT_TRUE(meshcheck::NormalsFollowCorners(tris));
        for (TSolidBody *c : cutters)
            c->Free();
        a->Free();
    }
}

namespace {

// The area a convex polygon (counter-clockwise, z ignored) shares with itself
// moved by Dy along y: the polygon clipped by each side of the moved copy.
double SelfOverlapArea(const std::vector<TVector3d> &P, double Dy)
{
    std::vector<TVector3d> r = P;
    for (size_t i = 0; i < P.size() && !r.empty(); ++i) {
        const TVector3d a = P[i] + TVector3d(0, Dy, 0), b = P[(i + 1) % P.size()] + TVector3d(0, Dy, 0);
        const auto side = [&](const TVector3d &X) { return (b.x - a.x) * (X.y - a.y) - (b.y - a.y) * (X.x - a.x); };
        std::vector<TVector3d> out;
        for (size_t j = 0; j < r.size(); ++j) {
            const TVector3d &p = r[j], &q = r[(j + 1) % r.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0)
                out.push_back(p);
            if ((sp >= 0) != (sq >= 0))
                out.push_back(p + (q - p) * (sp / (sp - sq)));
        }
        r = std::move(out);
    }
    double area = 0;
    for (size_t j = 0; j < r.size(); ++j)
        area += r[j].x * r[(j + 1) % r.size()].y - r[(j + 1) % r.size()].x * r[j].y;
    return area / 2;
}

} // namespace

// Columns of grooves and of round holes whose rows lie closer than their
// width, so that each cutter overlaps the next: they are met in two passes,
// and the second cuts through the long slivers the first left on the top
// face (a crossing shorter than the tolerance was skipped and the sliver kept
// or dropped whole, leaving a hole in the face).
TEST_F(CSGTest, PanelMinusOverlappingCuttersIsClosed)
{
    constexpr int Rows = 8, Cols = 6;
    constexpr double Step = 7.5, W = 560.0 / Cols;
    for (const TCSGFunction f : {csgfSubstraction, csgfUnion, csgfIntersection}) {
        SCOPED_TRACE(f);
        // The cutters' sections (7 deep from z = 10) united: each groove
        // column one rectangle, each hole column its circles less the overlap
        // of each neighbouring pair. The panel keeps 6 of their depth, 1
        // stands above.
        double section = 0;
        TSolidBody *a = Box({0, 0, 0}, {600, 400, 16});
        std::vector<const TTriMesh *> parts{a};
        TCSGOperator op;
        op.SetCSGFunction(f);
        op.Operand1().AddObject(a);
        for (int k = 0; k < Rows * Cols; ++k) {
            const double x0 = 20 + (k % Cols) * W, y0 = 20 + (k / Cols) * Step;
            TSolidBody *c = nullptr;
            if (k % 2 == 0) {
                c = Box({x0, y0, 10}, {x0 + W - 15, y0 + 8, 17});
                if (k < Cols)
                    section += (W - 15) * (8 + (Rows - 1) * Step);
            } else {
                TExtrusionBody *e = Hole(x0 + 10, y0 + 4);
                c = e;
                if (k < Cols) {
                    // The section's corners from the top face, in turn about the centre.
                    std::vector<TVector3d> poly;
                    for (const T3DTriangle &t : meshcheck::WorldTriangles({e}))
                        for (const TVector3d &v : {t.Vertex1, t.Vertex2, t.Vertex3})
                            if (std::abs(v.z - 17) < 1e-9 && std::none_of(poly.begin(), poly.end(), [&](const TVector3d &q) {
                                    return (q - v).Length() < 1e-9;
                                }))
                                poly.push_back(v);
                    std::sort(poly.begin(), poly.end(), [&](const TVector3d &p, const TVector3d &q) {
                        return std::atan2(p.y - y0 - 4, p.x - x0 - 10) < std::atan2(q.y - y0 - 4, q.x - x0 - 10);
                    });
                    section += Rows * SelfOverlapArea(poly, 0) - (Rows - 1) * SelfOverlapArea(poly, Step);
                }
            }
            op.Operand2().AddObject(c);
            parts.push_back(c);
        }
        op.Apply();
        const double panel = 600 * 400 * 16;
        const double volume = f == csgfSubstraction ? panel - 6 * section : f == csgfUnion ? panel + section : 6 * section;
        const auto tris = meshcheck::WorldTriangles(parts);
        EXPECT_NEAR(meshcheck::Volume(tris), volume, 1e-6 * volume);
        EXPECT_EQ(meshcheck::Watertight(tris), "");
        EXPECT_TRUE(meshcheck::NormalsFollowCorners(tris));
        for (const TTriMesh *m : parts)
            const_cast<TTriMesh *>(m)->Free();
    }
}

TEST_F(CSGTest, DisjointBodiesKeepOrLoseWhatTheFunctionSays)
{
    for (TCSGFunction f : {csgfSubstraction, csgfUnion, csgfIntersection}) {
        TSolidBody *a = Box({0, 0, 0}, {10, 10, 10});
        TSolidBody *b = Box({20, 0, 0}, {30, 10, 10});
        TCSGOperator op;
        op.SetCSGFunction(f);
        op.Operand1().AddObject(a);
        op.Operand2().AddObject(b);
        const int n = op.Apply();
        EXPECT_EQ(a->TriCount(), f == csgfIntersection ? 0 : 12);
        EXPECT_EQ(b->TriCount(), f == csgfUnion ? 12 : 0);
        EXPECT_EQ(n, a->TriCount() + b->TriCount());
        a->Free();
        b->Free();
    }
}

TEST_F(CSGTest, DamagedTrianglesTakeNoPart)
{
    TSolidBody *a = Box({0, 0, 0}, {10, 10, 10});
    TSolidBody *b = Box({3, 3, 5}, {7, 7, 15});
    T3DTriangle &bad = b->GetTriList(0)->Add();
    bad.SetVertices({std::nan(""), 0, 0}, {1, 0, 0}, {0, 1, 0});
    TCSGOperator op;
    op.Operand1().AddObject(a);
    op.Operand2().AddObject(b);
    EXPECT_EQ(op.Operand2().TriCount(), 12);
    op.Apply();
    EXPECT_NEAR(meshcheck::MeshVolume({a, b}), 1000 - 4 * 4 * 5, 1e-9);
}

TEST_F(CSGTest, NotchWallsAreTheSecondBodysFacesTurnedOver)
{
    TSolidBody *a = Box({0, 0, 0}, {10, 10, 10});
    TSolidBody *b = Box({3, 3, 5}, {7, 7, 15});
    TCSGOperator op;
    op.Operand1().AddObject(a);
    op.Operand2().AddObject(b);
    op.Apply();
    // b keeps its four walls and its bottom inside a, facing into the notch.
    const auto tris = meshcheck::WorldTriangles({b});
    EXPECT_GE(tris.size(), 10u);
    double bottom = 0;
    for (const T3DTriangle &t : tris) {
        const TVector3d c = (t.Vertex1 + t.Vertex2 + t.Vertex3) / 3;
        EXPECT_LE(c.z, 10 + 1e-9);
        if (c.z < 5 + 1e-9) {
            ExpectVec(t.Normal, {0, 0, 1});
            bottom += TriangleArea(t.Vertex1, t.Vertex2, t.Vertex3);
        } else {
            const TVector3d toAxis = TVector3d(5, 5, c.z) - c;
            EXPECT_GT(t.Normal * toAxis, 0);
        }
    }
    EXPECT_NEAR(bottom, 16, 1e-9);
}

TEST_F(CSGTest, EdgesAreCutAtTheResultSurfaceAndPrunedOutside)
{
    TSolidBody *a = Box({0, 0, 0}, {10, 10, 10});
    TSolidBody *b = Box({3, -1, 5}, {7, 11, 15});
    // The vertical edge at x = 0 stays, the top edge along y at x = 5 is gone.
    a->Edges()->AddLine({0, 0, 0}, {0, 0, 10});
    a->Edges()->AddLine({5, 0, 10}, {5, 10, 10});
    // Cut where it enters the slot: the part over the slot goes.
    a->Edges()->AddLine({0, 2, 10}, {10, 2, 10});
    TCSGOperator op;
    op.SetProcessEdges(true);
    op.Operand1().AddObject(a);
    op.Operand2().AddObject(b);
    op.Apply();
    const T3DEdgeList &e = *a->Edges();
    ASSERT_EQ(e.Count(), 3);
    ExpectVec(e[0].Last(), {0, 0, 10});
    ExpectVec(e[1].First(), {0, 2, 10});
    ExpectVec(e[1].Last(), {3, 2, 10}, 1e-6);
    ExpectVec(e[2].First(), {7, 2, 10}, 1e-6);
    ExpectVec(e[2].Last(), {10, 2, 10});
}

TEST_F(CSGTest, IntersectTable)
{
    struct Case
    {
        const char *Name;
        TVector3d A1, A2, B1, B2;
        double Depth;
        bool Expected;
    };
    const Case cases[] = {
        {"sharing a face", {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 1, 1}, 0, false},
        {"overlap 0.05, depth 0.1", {0, 0, 0}, {1, 1, 1}, {0.95, 0, 0}, {1.95, 1, 1}, 0.1, false},
        {"overlap 0.05, depth 0.01", {0, 0, 0}, {1, 1, 1}, {0.95, 0, 0}, {1.95, 1, 1}, 0.01, true},
        {"overlap 0.05, depth 0", {0, 0, 0}, {1, 1, 1}, {0.95, 0, 0}, {1.95, 1, 1}, 0, true},
        {"apart", {0, 0, 0}, {1, 1, 1}, {3, 0, 0}, {4, 1, 1}, 0, false},
        {"second wholly inside the first", {0, 0, 0}, {10, 10, 10}, {2, 2, 2}, {5, 5, 5}, 0.1, true},
        {"first wholly inside the second", {2, 2, 2}, {5, 5, 5}, {0, 0, 0}, {10, 10, 10}, 0.1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSolidBody *a = Box(c.A1, c.A2);
        TSolidBody *b = Box(c.B1, c.B2);
        EXPECT_EQ(TCSGOperator::IsBodiesIntersect(a, b, c.Depth), c.Expected);
        // The bodies are never changed.
        EXPECT_EQ(a->TriCount(), 12);
        EXPECT_EQ(b->TriCount(), 12);
        a->Free();
        b->Free();
    }
}

TEST_F(CSGTest, OperationObjectCombinesItsChildrenInWorldCoordinates)
{
    auto *op = TObject3D::CreateOwned<TCSGOperation>(M);
    TSolidBody *a = TObject3D::CreateOwned<TSolidBody>(op);
    AddBoxFaces(a, {0, 0, 0}, {10, 10, 10});
    TSolidBody *b = TObject3D::CreateOwned<TSolidBody>(op);
    AddBoxFaces(b, {0, 0, 0}, {4, 4, 20});
    b->SetPosition({3, 3, 5});
    op->Build();
    EXPECT_NEAR(meshcheck::MeshVolume({a, b}), 1000 - 4 * 4 * 5, 1e-6);
    EXPECT_EQ(meshcheck::MeshWatertight({a, b}), "");
}

TEST_F(CSGTest, OperationWithOverlappingSecondBodiesIsClosed)
{
    // A 100 mm cube and two 30 x 20 x 15 blocks overlapping each other by a
    // third, both poking 5 mm into its top: 5000 mm3 of them lie inside.
    struct Case
    {
        TCSGFunction Function;
        double Volume;
    };
    const Case cases[] = {
        {csgfSubstraction, 1000000 - 5000},
        {csgfUnion, 1000000 + 15000 - 5000},
        {csgfIntersection, 5000},
    };
    for (const Case &c : cases)
        for (const bool grouped : {false, true}) {
            SCOPED_TRACE(c.Function);
            SCOPED_TRACE(grouped ? "blocks in one child group" : "blocks as children");
            auto *op = TObject3D::CreateOwned<TCSGOperation>(M);
            op->SetCSGFunction(c.Function);
            T3DObjectList *group = op;
            const auto block = [&](double X0, double Y0, double X1, double Y1, double Z0, double Z1) {
                auto *e = TObject3D::CreateOwned<TExtrusionBody>(group);
                e->Contour().AddRectangle(X0, Y0, X1, Y1);
                e->SetThickness(Z1 - Z0);
                e->SetPosition({0, 0, Z0});
                return e;
            };
            std::vector<const TTriMesh *> parts{block(0, 0, 100, 100, 0, 100)};
            if (grouped)
                group = TObject3D::CreateOwned<T3DObjectList>(op);
            parts.push_back(block(10, 10, 40, 30, 95, 110));
            parts.push_back(block(30, 10, 60, 30, 95, 110));
            // The children are rebuilt first: a second build gives the same.
            for (int pass = 0; pass < 2; ++pass) {
                op->Build();
                const auto tris = meshcheck::WorldTriangles(parts);
                EXPECT_NEAR(meshcheck::Volume(tris), c.Volume, 1e-6 * c.Volume);
                EXPECT_EQ(meshcheck::Watertight(tris), "");
                EXPECT_TRUE(meshcheck::NormalsFollowCorners(tris));
            }
        }
}

TEST_F(CSGTest, OperationStoresItsFunctionOnlyWhenNotSubtraction)
{
    EXPECT_EQ(TObject3D::Find3DClass(1004), TCSGOperation::StaticClass());
    EXPECT_EQ(TObject3D::Find3DClass(QByteArrayView("Bool")), TCSGOperation::StaticClass());
    auto *op = TObject3D::CreateOwned<TCSGOperation>(M);
    EXPECT_TRUE(op->HasFlag(o3fStruct));
    TXBSDoc doc;
    op->SaveToXBS(doc.NodeNew("A"));
    EXPECT_EQ(doc.FindNode("A")->FindNode("CSGType"), nullptr);
    op->SetCSGFunction(csgfIntersection);
    op->SaveToXBS(doc.NodeNew("B"));
    auto *back = TObject3D::CreateOwned<TCSGOperation>(M);
    back->LoadFromXBS(doc.FindNode("B"));
    EXPECT_EQ(back->CSGFunction(), csgfIntersection);
    back->LoadFromXBS(doc.FindNode("A"));
    EXPECT_EQ(back->CSGFunction(), csgfSubstraction);
}

