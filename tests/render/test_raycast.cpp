// Still pictures by ray casting: the ray test and the tree against brute
// force, the hand-out of lines, the workers' picture (the same bytes for any
// number of workers) and small golden pictures of the shading.
#include "RayCastFixture.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#ifndef TV_RAYCAST_GOLDEN_DIR
#error "TV_RAYCAST_GOLDEN_DIR names the folder of the golden pictures"
#endif

namespace {

// A triangle record from three corners, as the mesh preparation makes it.
TRTriangle Tri(const TVector3d &A, const TVector3d &B, const TVector3d &C, int Level = 1)
{
    TRTriangle t{};
    t.V[0] = A;
    t.V[1] = B;
    t.V[2] = C;
    t.Level = Level;
    EXPECT_TRUE(TMeshObject::PrepareTriangle(t));
    return t;
}

TEST(RayCastTriangle, OneSidedTestWithItsLimits)
{
    // Facing +z (counter-clockwise seen from above).
    const TRTriangle t = Tri({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    struct Case
    {
        const char *Name;
        TVector3d Pos, Dir;
        double Max;
        bool Hit;
    } cases[] = {
        {"front", {2, 2, 5}, {0, 0, -1}, 100, true},
        {"on an edge", {5, 0, 5}, {0, 0, -1}, 100, true},
        {"outside", {8, 8, 5}, {0, 0, -1}, 100, false},
        {"back face", {2, 2, -5}, {0, 0, 1}, 100, false},
        {"grazing", {-5, 2, 0}, {1, 0, 0}, 100, false},
        {"nearer than 0.001", {2, 2, 0.0005}, {0, 0, -1}, 100, false},
        {"beyond the segment", {2, 2, 5}, {0, 0, -1}, 4.9, false},
    };
    for (const Case &c : cases) {
        double d = c.Max;
        EXPECT_EQ(IntersectTriangle(t, c.Pos, c.Dir, false, d), c.Hit) << c.Name;
        if (c.Hit) {
            EXPECT_NEAR(d, c.Pos.z, 1e-12) << c.Name;
        }
    }
    // A shadow test leaves the distance.
    double d = 100;
    EXPECT_TRUE(IntersectTriangle(t, {2, 2, 5}, {0, 0, -1}, true, d));
    EXPECT_EQ(d, 100);

    // Degenerate triangles are refused.
    TRTriangle thin{};
    thin.V[0] = {0, 0, 0};
    thin.V[1] = {1, 0, 0};
    thin.V[2] = {2, 0, 0};
    EXPECT_FALSE(TMeshObject::PrepareTriangle(thin));
}

TEST(RayCastTriangle, EveryOrientationSeenFromItsFront)
{
    // Facing each axis both ways: the preparation swaps the corners of half
    // of these for its inside test, and the plane must still face the side
    // the corners as given face (counter-clockwise).
    const TVector3d X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    const struct
    {
        TVector3d E1, E2;
    } cases[] = {{Y, Z}, {Z, Y}, {Z, X}, {X, Z}, {X, Y}, {Y, X}};
    const TVector3d c{3, -4, 7};
    for (const auto &k : cases) {
        const TVector3d n = k.E1 / k.E2;
        const TRTriangle t = Tri(c, c + k.E1 * 10, c + k.E2 * 10);
        TPlane given;
        PlaneFromPoints(c, c + k.E1 * 10, c + k.E2 * 10, given);
        const TPlane plane = TrianglePlane(t);
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(plane.N.V[a], given.N.V[a]) << n.x << n.y << n.z;
        EXPECT_EQ(plane.d, given.d) << n.x << n.y << n.z;
        const TVector3d inside = c + (k.E1 + k.E2) * 2, outside = c + (k.E1 + k.E2) * 8;
        double d = 100;
        EXPECT_TRUE(IntersectTriangle(t, inside + n * 5, n * -1, false, d)) << n.x << n.y << n.z;
        EXPECT_NEAR(d, 5, 1e-12);
        d = 100;
        EXPECT_FALSE(IntersectTriangle(t, inside - n * 5, n, false, d)) << n.x << n.y << n.z;
        EXPECT_FALSE(IntersectTriangle(t, outside + n * 5, n * -1, false, d)) << n.x << n.y << n.z;
    }
}

TEST(RayCastTriangle, EqualDistanceLaterWinsAndLevelsHide)
{
    TRTriangle a = Tri({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    TRTriangle b = a;
    TRTriangle deep = Tri({0, 0, 1}, {10, 0, 1}, {0, 10, 1}, 2);
    TRTriangleList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&deep);
    PRTriangle hit = nullptr;
    double d = 100;
    ASSERT_TRUE(list.RayCastIntersect({2, 2, 5}, {0, 0, -1}, 1, hit, d, false));
    EXPECT_EQ(hit, &b);
    d = 100;
    ASSERT_TRUE(list.RayCastIntersect({2, 2, 5}, {0, 0, -1}, 2, hit, d, false));
    EXPECT_EQ(hit, &deep);
}

TEST(RayCastTriangle, InterpolationAndTextureWrap)
{
    TRTriangle t = Tri({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    t.N[0] = {0, 0, 1};
    t.N[1] = {1, 0, 1};
    t.N[2] = {0, 1, 1};
    t.T[0] = {0, 0};
    t.T[1] = {1, 0};
    t.T[2] = {0, 1};
    // The record keeps its corners (no swap for a +z face); at a corner the
    // corner's values come out.
    TVector3d n;
    TVector2f tc;
    for (int i = 0; i < 3; ++i) {
        TriangleNormalAndTexCoord(t, t.V[i], n, tc);
        EXPECT_NEAR(n.x, t.N[i].NormalizeVec().x, 1e-6) << i;
        EXPECT_NEAR(tc.x, t.T[i].x, 1e-6) << i;
        EXPECT_NEAR(tc.y, t.T[i].y, 1e-6) << i;
    }

    TMaterial src("tex");
    TRCMaterial m(&src);
    m.RWidth = 4;
    m.RHeight = 4;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            m.RPixels.push_back(uint8_t(i * 15 + c * 3));
    TVector3d a, b;
    m.InterpolateTexture({1.25f, -0.25f}, a);
    m.InterpolateTexture({0.25f, 0.75f}, b);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}

// --- the tree ----------------------------------------------------------------------------------

struct TSoup
{
    TRCMtList Mts;
    TMaterial Src{"m"};
    std::vector<std::unique_ptr<TRTriangle>> Own;
};

// A mesh object of Count random triangles in the box -50..50.
std::unique_ptr<TMeshObject> RandomMesh(TRCMtList &Mts, TTriMesh &Mesh, int Count, uint32_t Seed, double ZRange = 50)
{
    std::mt19937 gen(Seed);
    std::uniform_real_distribution<double> pos(-50, 50), off(-6, 6), posZ(-ZRange, ZRange);
    TTriangleList *l = Mesh.NewTriList(nullptr);
    for (int i = 0; i < Count; ++i) {
        const TVector3d c(pos(gen), pos(gen), posZ(gen));
        T3DTriangle &t = l->Add();
        t.SetVertices(c + TVector3d(off(gen), off(gen), off(gen)), c + TVector3d(off(gen), off(gen), off(gen)),
                      c + TVector3d(off(gen), off(gen), off(gen)));
        t.CalcAllNormals();
    }
    return std::make_unique<TMeshObject>(Mts, &Mesh, IdentityMatrix, 1);
}

// The boxes of every child of every node, leaves and nodes alike.
std::vector<std::pair<TVector3d, TVector3d>> ChildBoxes(const TRayTree &Tree)
{
    std::vector<std::pair<TVector3d, TVector3d>> boxes;
    for (int i = 0; i < Tree.NodeCount(); ++i) {
        const TRayNode &n = Tree.Node(i);
        for (int c = 0; c < 4; ++c)
            if (n.Count[c] != 0)
                boxes.push_back({{n.Box[0][c], n.Box[2][c], n.Box[4][c]}, {n.Box[1][c], n.Box[3][c], n.Box[5][c]}});
    }
    return boxes;
}

// The nearest hit of a test of every triangle, as the tree must find it.
PRTriangle BruteForce(const TRayTree &Tree, const TRCRayInfo &Ray, double &Distance)
{
    PRTriangle want = nullptr;
    Distance = Ray.Distance;
    for (int m = 0; m < Tree.Count(); ++m)
        for (int k = 0; k < Tree.GetMeshObject(m)->TriCount(); ++k) {
            const PRTriangle t = Tree.GetMeshObject(m)->GetTriangleAddr(k);
            if (t->Level <= Ray.RecurseLevel && IntersectTriangle(*t, Ray.Pos, Ray.Dir, false, Distance))
                want = t;
        }
    return want;
}

TEST(RayTree, RaysFindWhatBruteForceFinds)
{
    // Random rays, rays along the axes (directions without a component:
    // the box tests' slopes) and rays from the corners of the children's
    // boxes (the rounding of the box tests).
    for (const double zRange : {50.0, 2.0}) {
        TMaterial src("m");
        TRCMtList mts;
        TTriMesh mesh;
        mesh.SetMaterial(&src);
        TRayTree tree(nullptr);
        tree.AddMeshObject(RandomMesh(mts, mesh, 2000, 7, zRange));
        tree.Build();
        ASSERT_GT(tree.NodeCount(), 1);
        const auto boxes = ChildBoxes(tree);
        std::mt19937 gen(11);
        std::uniform_real_distribution<double> u(-60, 60);
        std::uniform_int_distribution<int> axis(0, 5);
        std::uniform_int_distribution<size_t> pick(0, boxes.size() - 1);
        int hits = 0;
        for (int i = 0; i < 3000; ++i) {
            TRCRayInfo ray;
            ray.Pos = TVector3d(u(gen), u(gen), u(gen));
            ray.Dir = TVector3d(u(gen), u(gen), u(gen)).NormalizeVec();
            if (i % 3 == 1) {
                const int a = axis(gen);
                ray.Dir = TVector3d(0, 0, 0);
                ray.Dir.V[a % 3] = a < 3 ? 1 : -1;
            } else if (i % 3 == 2) {
                const auto &[lo, hi] = boxes[pick(gen)];
                ray.Pos = TVector3d(i & 4 ? lo.x : hi.x, i & 8 ? lo.y : hi.y, i & 16 ? lo.z : hi.z);
                // Into the box along one face: two components zero.
                ray.Dir = TVector3d(0, 0, 0);
                const int a = (i / 32) % 3;
                ray.Dir.V[a] = ray.Pos.V[a] == lo.V[a] ? 1 : -1;
                ray.Pos.V[a] += ray.Dir.V[a] * -30;
            }
            ray.Distance = 150;
            double d;
            const PRTriangle want = BruteForce(tree, ray, d);
            TRCRayInfo got = ray;
            ASSERT_EQ(tree.RayCastIntersect(got), want) << i;
            if (want) {
                ++hits;
                EXPECT_NEAR(got.Distance, d, 1e-9) << i;
            }
            // Any occluder for a shadow ray.
            TRCRayInfo shadow = ray;
            shadow.TestShadowOnly = true;
            EXPECT_EQ(tree.RayCastIntersect(shadow) != nullptr, want != nullptr) << i;
        }
        EXPECT_GT(hits, 300);
    }
}

TEST(RayTree, TheSameTreeOnAnyNumberOfThreads)
{
    // A soup large enough to be prepared in several pieces and built as
    // several tasks, with degenerate triangles the pieces drop, a list
    // without material and small meshes around it: the records, the nodes
    // and the leaves come out the same on one thread and on four.
    TDesigner3D DS;
    TMaterial *mt = DS.MtList()->AddMaterial(QStringLiteral("m"));
    auto *soup = TObject3D::CreateOwned<TTriMesh>(DS.Model());
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> pos(0, 400), off(-5, 5);
    TTriangleList *l = soup->NewTriList(mt);
    for (int i = 0; i < 30000; ++i) {
        const TVector3d c(pos(gen), pos(gen), pos(gen) / 4);
        T3DTriangle &t = l->Add();
        if (i % 97 == 0)
            t.SetVertices(c, c, c + TVector3d(1, 0, 0));
        else
            t.SetVertices(c + TVector3d(off(gen), off(gen), off(gen)), c + TVector3d(off(gen), off(gen), off(gen)),
                          c + TVector3d(off(gen), off(gen), off(gen)));
        t.CalcAllNormals();
    }
    soup->NewTriList(nullptr)->AddRect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, false);
    for (int p = 0; p < 5; ++p) {
        auto *m = TObject3D::CreateOwned<TTriMesh>(DS.Model());
        m->NewTriList(mt)->AddRect({p * 20.0, 0, 120}, {10, 0, 0}, {0, 10, 0}, false, false);
        m->SizeChanged();
    }
    soup->SizeChanged();
    DS.SetAngleX(20);
    DS.ViewAll(-1, false);

    TRCMtList mts1, mts4;
    TRayTree one(DS.Model()), four(DS.Model());
    four.Threads = 4;
    for (auto [tree, mts] : {std::pair{&one, &mts1}, std::pair{&four, &mts4}}) {
        tree->AddObjects(*mts, DS.Model(), IdentityMatrix, 1);
        tree->SetView({DS.CurTransformMatrix()});
        tree->Build();
    }
    ASSERT_EQ(one.Count(), 6);
    ASSERT_EQ(four.Count(), 6);
    EXPECT_EQ(one.GetMeshObject(0)->TriCount(), 30000 - 310);
    std::vector<PRTriangle> recs1, recs4;
    for (int m = 0; m < 6; ++m) {
        ASSERT_EQ(one.GetMeshObject(m)->TriCount(), four.GetMeshObject(m)->TriCount());
        for (int i = 0; i < one.GetMeshObject(m)->TriCount(); ++i) {
            recs1.push_back(one.GetMeshObject(m)->GetTriangleAddr(i));
            recs4.push_back(four.GetMeshObject(m)->GetTriangleAddr(i));
        }
    }
    for (size_t i = 0; i < recs1.size(); ++i) {
        TRTriangle a = *recs1[i], b = *recs4[i];
        ASSERT_EQ(a.Mt->Source(), b.Mt->Source());
        a.Mt = b.Mt = nullptr;
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    }
    ASSERT_GT(one.NodeCount(), 1000);
    ASSERT_EQ(one.NodeCount(), four.NodeCount());
    EXPECT_EQ(std::memcmp(&one.Node(0), &four.Node(0), sizeof(TRayNode) * size_t(one.NodeCount())), 0);
    EXPECT_EQ(one.TreeText(), four.TreeText());
    // The leaves: the same records in the same order.
    std::map<PRTriangle, size_t> index1, index4;
    for (size_t i = 0; i < recs1.size(); ++i) {
        index1[recs1[i]] = i;
        index4[recs4[i]] = i;
    }
    for (int i = 0; i < one.NodeCount(); ++i)
        for (int c = 0; c < 4; ++c) {
            if (one.Node(i).IsInner(c))
                continue;
            for (uint32_t k = 0; k < one.Node(i).Count[c]; ++k) {
                ASSERT_EQ(index1.at(one.LeafTris(one.Node(i), c)[k].Tri),
                          index4.at(four.LeafTris(four.Node(i), c)[k].Tri));
            }
        }
}

// A fingerprint of a built tree: every node byte for byte and the leaves'
// triangles as places in the mesh order.
uint64_t TreeFingerprint(const TRayTree &Tree)
{
    std::map<PRTriangle, uint32_t> place;
    for (int m = 0; m < Tree.Count(); ++m)
        for (int k = 0; k < Tree.GetMeshObject(m)->TriCount(); ++k)
            place.emplace(Tree.GetMeshObject(m)->GetTriangleAddr(k), uint32_t(place.size()));
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const void *P, size_t Bytes) {
        for (size_t i = 0; i < Bytes; ++i)
            h = (h ^ static_cast<const unsigned char *>(P)[i]) * 1099511628211ull;
    };
    for (int i = 0; i < Tree.NodeCount(); ++i) {
        const TRayNode &n = Tree.Node(i);
        mix(&n, sizeof n);
        for (int c = 0; c < 4; ++c)
            for (uint32_t k = 0; !n.IsInner(c) && k < n.Count[c]; ++k) {
                const uint32_t at = place.at(Tree.LeafTris(n, c)[k].Tri);
                mix(&at, sizeof at);
            }
    }
    return h;
}

TEST(RayTree, TheTreesOfFixedScenesStayAsTheyWere)
{
    // The split of every range, the boxes of the children and the order of
    // the leaves, pinned for a soup, a flat soup (one axis of little
    // extent) and a grid of plates whose triangles share their coordinates,
    // on one thread and on three. A faster build must make the same trees;
    // a change of the heuristic changes the prints on purpose.
    struct TCase
    {
        const char *Name;
        uint64_t Print;
    };
    const TCase cases[] = {
        {"soup", 12271894876346237518ull},
        {"flat soup", 13970650044242989422ull},
        {"plates", 11943457469386111008ull},
    };
    for (const TCase &c : cases)
        for (const int threads : {1, 3}) {
            TMaterial src("m");
            TRCMtList mts;
            TTriMesh mesh;
            mesh.SetMaterial(&src);
            TRayTree tree(nullptr);
            tree.Threads = threads;
            if (std::string(c.Name) == "plates") {
                TTriangleList *l = mesh.NewTriList(nullptr);
                for (int i = 0; i < 1600; ++i)
                    l->AddRect({(i % 40) * 5.0, (i / 40) * 5.0, (i % 7) * 2.0}, {4, 0, 0}, {0, 4, 0}, false, false);
                tree.AddMeshObject(std::make_unique<TMeshObject>(mts, &mesh, IdentityMatrix, 1));
            } else {
                // The numbers drawn one statement at a time: the order of a
                // call's arguments is the compiler's.
                std::mt19937 gen(5);
                std::uniform_real_distribution<double> pos(-50, 50), off(-6, 6);
                const double z = std::string(c.Name) == "soup" ? 1 : 0.01;
                TTriangleList *l = mesh.NewTriList(nullptr);
                for (int i = 0; i < 6000; ++i) {
                    TVector3d v[4];
                    for (TVector3d &p : v)
                        for (int k = 0; k < 3; ++k)
                            p.V[k] = &p == v ? pos(gen) * (k == 2 ? z : 1) : off(gen);
                    T3DTriangle &t = l->Add();
                    t.SetVertices(v[0] + v[1], v[0] + v[2], v[0] + v[3]);
                    t.CalcAllNormals();
                }
                tree.AddMeshObject(std::make_unique<TMeshObject>(mts, &mesh, IdentityMatrix, 1));
            }
            tree.Build();
            EXPECT_EQ(TreeFingerprint(tree), c.Print) << c.Name << ", " << threads << " threads";
        }
}

TEST(RayTree, EmptyCoincidentCentresAndLevels)
{
    TMaterial src("m");
    TRCMtList mts;
    // No triangles: one node without children that no ray hits.
    {
        TRayTree tree(nullptr);
        tree.Build();
        ASSERT_EQ(tree.NodeCount(), 1);
        EXPECT_EQ(tree.TriangleCount(0), 0);
        TRCRayInfo ray;
        ray.Pos = {0, 0, 5};
        ray.Dir = {0, 0, -1};
        ray.Distance = 100;
        EXPECT_EQ(tree.RayCastIntersect(ray), nullptr);
    }
    // 300 copies of one triangle cannot be told apart by their centres: one
    // leaf holds them all, and of the copies at one distance the last one
    // of the leaf's order (here the mesh order) is the hit.
    {
        TTriMesh mesh;
        mesh.SetMaterial(&src);
        TTriangleList *l = mesh.NewTriList(nullptr);
        for (int i = 0; i < 300; ++i) {
            T3DTriangle &t = l->Add();
            t.SetVertices({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
            t.CalcAllNormals();
        }
        TRayTree tree(nullptr);
        tree.AddMeshObject(std::make_unique<TMeshObject>(mts, &mesh, IdentityMatrix, 1));
        tree.Build();
        EXPECT_LE(tree.Depth(), 4);
        EXPECT_EQ(tree.TriangleCount(0), 300);
        TRCRayInfo ray;
        ray.Pos = {2, 3, 5};
        ray.Dir = {0, 0, -1};
        ray.Distance = 100;
        EXPECT_EQ(tree.RayCastIntersect(ray), tree.GetMeshObject(0)->GetTriangleAddr(299));
    }
    // Two plates over a soup, across the boxes of most children: rays
    // exactly on a box face and just beside it find them from either side;
    // the level-2 plate is hidden from eye rays (level 1).
    {
        TTriMesh mesh, big, deep;
        mesh.SetMaterial(&src);
        big.SetMaterial(&src);
        deep.SetMaterial(&src);
        TRayTree tree(nullptr);
        tree.AddMeshObject(RandomMesh(mts, mesh, 400, 9, 5));
        big.NewTriList(nullptr)->AddRect({-49, -49, 60}, {98, 0, 0}, {0, 98, 0}, false, false);
        tree.AddMeshObject(std::make_unique<TMeshObject>(mts, &big, IdentityMatrix, 1));
        deep.NewTriList(nullptr)->AddRect({-49, -49, 70}, {98, 0, 0}, {0, 98, 0}, false, false);
        tree.AddMeshObject(std::make_unique<TMeshObject>(mts, &deep, IdentityMatrix, 2));
        tree.Build();
        int faces = 0;
        for (const auto &[lo, hi] : ChildBoxes(tree))
            for (const int k : {0, 1})
                for (const double s : {lo.V[k], hi.V[k]}) {
                    if (std::abs(s) > 48)
                        continue;
                    ++faces;
                    for (const double side : {-1e-9, 0.0, 1e-9})
                        for (const double across : {-30.0, 0.0, 30.0}) {
                            TVector3d p(across, across, 100);
                            p.V[k] = s + side;
                            for (const int level : {1, 2}) {
                                TRCRayInfo ray;
                                ray.Pos = p;
                                ray.Dir = {0, 0, -1};
                                ray.Distance = 200;
                                ray.RecurseLevel = level;
                                const PRTriangle hit = tree.RayCastIntersect(ray);
                                ASSERT_NE(hit, nullptr) << s << " " << side;
                                EXPECT_NEAR(hit->V[0].z, level == 1 ? 60 : 70, 1e-9)
                                    << s << " " << side << " level " << level;
                            }
                        }
                }
        EXPECT_GT(faces, 5);
    }
}

// --- the scene ------------------------------------------------------------------------------

QImage ToImage(const std::vector<uint32_t> &P, int W, int H)
{
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t c = P[size_t(y) * W + x];
            img.setPixel(x, H - 1 - y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
    return img;
}

void ExpectGolden(const QImage &Actual, const QString &Name)
{
    const QString path = QStringLiteral(TV_RAYCAST_GOLDEN_DIR "/") + Name + QStringLiteral(".png");
    if (qEnvironmentVariableIntValue("TV_WRITE_GOLDEN")) {
        ASSERT_TRUE(Actual.save(path));
        return;
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    ASSERT_EQ(Actual.size(), golden.size());
    int bad = 0;
    for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x) {
            const QRgb p = Actual.pixel(x, y), q = golden.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                std::abs(qBlue(p) - qBlue(q)) > 2)
                ++bad;
        }
    EXPECT_EQ(bad, 0) << Name.toStdString();
}

TEST(RayCastScene, GoldenPictures)
{
    struct Case
    {
        const char *Name;
        void (*Setup)(TFakeView &);
        bool AA;
    } cases[] = {
        {"eye_light", [](TFakeView &V) { FloorAndBlock(V, Colour(V.Designer, "f", 0x80C0C0), Colour(V.Designer, "b", 0x2020E0)); }, false},
        {"spot", [](TFakeView &V) {
             FloorAndBlock(V, Colour(V.Designer, "f", 0xE0E0E0), Colour(V.Designer, "b", 0x2020E0));
             TLightSource *l = Light(V, {0, 0, 120}, lsSpot, stRayTrace, 1);
             l->SetDirection({0, 0, -10});
             l->SetSpotCutOff(25);
             l->SetSpotAttenuation(0.5);
             l->ShadowEnabled = false;
         }, false},
        {"ray_shadow", [](TFakeView &V) {
             FloorAndBlock(V, Colour(V.Designer, "f", 0xE0E0E0), Colour(V.Designer, "b", 0x2020E0));
             Light(V, {-60, -40, 90}, lsOmni, stRayTrace, 0.4);
         }, false},
        {"shadow_map", [](TFakeView &V) {
             FloorAndBlock(V, Colour(V.Designer, "f", 0xE0E0E0), Colour(V.Designer, "b", 0x2020E0));
             Light(V, {-60, -40, 90}, lsOmni, stShadowMap, 0.4);
         }, false},
        {"mirror", [](TFakeView &V) {
             TMaterial *f = Colour(V.Designer, "f", 0x303030);
             f->SetMirrorValue(0.7f);
             FloorAndBlock(V, f, Colour(V.Designer, "b", 0x20E020));
         }, false},
        {"transparency", [](TFakeView &V) {
             TMaterial *b = Colour(V.Designer, "b", 0x2020E0);
             b->SetTransparentValue(0.6f);
             FloorAndBlock(V, Colour(V.Designer, "f", 0x20C0C0), b);
         }, false},
        {"texture", [](TFakeView &V) {
             TMaterial *t = V.Designer.MtList()->AddMaterial(QStringLiteral("t"));
             t->SetColorUse(false);
             t->SetPath(QStringLiteral("checker.png"));
             FloorAndBlock(V, t, Colour(V.Designer, "b", 0x2020E0));
             // Texture coordinates beyond 0..1 wrap.
             TTriMesh *floor = static_cast<TTriMesh *>(V.Designer.Model()->GetObjectByIndex(0));
             for (T3DTriangle &tr : *floor->GetTriList(0))
                 for (TVector2f *c : {&tr.TexCoord1, &tr.TexCoord2, &tr.TexCoord3}) {
                     const TVector3d &p = c == &tr.TexCoord1 ? tr.Vertex1 : c == &tr.TexCoord2 ? tr.Vertex2 : tr.Vertex3;
                     *c = TVector2f{float(p.x / 20), float(p.y / 20)};
                 }
         }, false},
        {"background_fill", [](TFakeView &) {}, false},
        {"background_gradient", [](TFakeView &V) {
             V.Bg.SetMode(bmInterpolateColor);
             V.Bg.SetColor(0xFFFFFF);
             V.Bg.SetTopColor(0x800000);
         }, false},
        {"background_picture", [](TFakeView &V) {
             V.Bg.SetMode(bmPicture);
             V.Bg.SetImage(QStringLiteral("sky.png"));
             V.Bg.SetImageWidth(8);
             V.Bg.SetImageHeight(8);
         }, false},
        {"supersampled", [](TFakeView &V) { FloorAndBlock(V, Colour(V.Designer, "f", 0x80C0C0), Colour(V.Designer, "b", 0x2020E0)); }, true},
    };
    for (const Case &c : cases) {
        TFakeView V(GW, GH);
        c.Setup(V);
        ExpectGolden(ToImage(Render(V, 2, c.AA), GW, GH), QString::fromLatin1(c.Name));
    }
}

// A pixel shows a part exactly when its eye ray meets one of the part's
// triangles, and so do the supersampling rays around it: at the outlines of
// the plates of a cabinet, seen at an angle, boxes culled by the pixel's
// screen position lost the rays that leave the pixel.
TEST(RayCastScene, EyeRaysSeeWhatATestOfEveryTriangleSees)
{
    const int W = 96, H = 72;
    TFakeView V(W, H);
    TDesigner3D &DS = V.Designer;
    DS.Camera()->SetPerspective(true);
    TMaterial *m = Colour(DS, "p", 0x2020E0);
    for (int p = 0; p < 12; ++p) {
        auto *mesh = TObject3D::CreateOwned<TTriMesh>(DS.Model());
        TTriangleList *l = mesh->NewTriList(m);
        const double x0 = (p % 4) * 60.0, y0 = (p / 4) * 40.0;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j) {
                const TVector3d o(x0 + i * 10.0, y0 + j * 7.5, 0);
                l->AddRect(o, {0, 7.5, 0}, {10, 0, 0}, false, false);
                l->AddRect(o + TVector3d(0, 0, 16), {10, 0, 0}, {0, 7.5, 0}, false, false);
            }
        mesh->SizeChanged();
    }
    DS.SetAngleX(20);
    DS.SetAngleY(-30);
    DS.ViewAll(-1, false);
    const std::vector<uint32_t> picture = Render(V, 1, false);
    ASSERT_EQ(picture.size(), size_t(W * H));

    // The same eye rays against every triangle.
    TRayCastScene scene(&V);
    scene.AddObjects(DS.Model(), IdentityMatrix);
    scene.PrepareRender();
    TRCMtList mts;
    TRayTree all(DS.Model());
    all.AddObjects(mts, DS.Model(), IdentityMatrix, 1);
    int shown = 0, wrong = 0;
    for (int y = 0; y < H; ++y) {
        double X = -1;
        for (int x = 0; x < W; ++x, X += 2.0 / W) {
            TRCRayInfo ray;
            scene.EyeRay(X, 2.0 * y / H - 1, x, y, ray);
            bool hit = false;
            for (int k = 0; k < all.Count() && !hit; ++k)
                for (int i = 0; i < all.GetMeshObject(k)->TriCount() && !hit; ++i) {
                    double d = ray.Distance;
                    hit = IntersectTriangle(*all.GetMeshObject(k)->GetTriangleAddr(i), ray.Pos, ray.Dir, true, d);
                }
            const bool drawn = (picture[size_t(y) * W + x] & 0xFFFFFF) != 0x402010;
            shown += drawn;
            if (drawn != hit && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << (hit ? " misses a plate" : " shows nothing there");
            // A supersampling ray of the pixel, most of a pixel off its corner.
            for (const double off : {-0.85, 0.85}) {
                TRCRayInfo sample;
                scene.EyeRay(X + off * 2.0 / W, 2.0 * (y + off) / H - 1, x, y, sample);
                bool sampleHit = false;
                for (int k = 0; k < all.Count() && !sampleHit; ++k)
                    for (int i = 0; i < all.GetMeshObject(k)->TriCount() && !sampleHit; ++i) {
                        double d = sample.Distance;
                        sampleHit = IntersectTriangle(*all.GetMeshObject(k)->GetTriangleAddr(i), sample.Pos, sample.Dir,
                                                      true, d);
                    }
                if (((scene.TraceRay(sample) & 0x1000000) != 0) != sampleHit && ++wrong <= 5)
                    ADD_FAILURE() << "sample " << off << " of pixel " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(shown, W * H / 10);
    V.Scene.reset();
}

TEST(RayCastScene, SameBytesForAnyNumberOfWorkers)
{
    std::vector<uint32_t> first;
    for (const int threads : {1, 2, 5}) {
        TFakeView V(GW, GH);
        FloorAndBlock(V, Colour(V.Designer, "f", 0xE0E0E0), Colour(V.Designer, "b", 0x2020E0));
        Light(V, {-60, -40, 90}, lsOmni, stShadowMap, 0.4);
        const std::vector<uint32_t> p = Render(V, threads, true);
        if (first.empty())
            first = p;
        else
            EXPECT_EQ(p, first) << threads << " workers";
        // One processor: one worker whatever is asked.
        const int workers = TRayCastScene::CPUCount() < 2 ? 1 : threads;
        EXPECT_EQ(V.Log.filter(QStringLiteral("Thread finished")).size(), workers);
        EXPECT_TRUE(V.Log.contains(workers == 1 ? QStringLiteral("Multithread = 0")
                                                : QStringLiteral("Multithread = -1")));
    }
}

TEST(RayCastScene, LinesAreHandedOutTopDownWithPassesAsSoonAsReady)
{
    struct Case
    {
        int Height;
        bool AA;
        const char *Order;   // r: render, s: supersample, then the line
    } cases[] = {
        {6, false, "r5 r4 r3 r2 r1 r0"},
        {4, true, "r3 r2 r1 r0"},
        {5, true, "r4 r3 r2 r1 r0 s2"},
        {7, true, "r6 r5 r4 r3 r2 s4 r1 s3 r0 s2"},
    };
    for (const Case &c : cases) {
        TFakeView V(8, c.Height);
        TRayCastScene scene(&V);
        scene.AA = c.AA;
        scene.PrepareRender();
        TRayTraceThread worker(&scene, 0);
        QStringList order;
        int index;
        TRayCastScene::TTaskKind kind;
        while (scene.GetTask(index, kind, &worker)) {
            order << (kind == TRayCastScene::tkRender ? QStringLiteral("r") : QStringLiteral("s")) + QString::number(index);
            if (kind == TRayCastScene::tkRender)
                scene.RenderLine(index, &worker);
        }
        EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(), c.Order) << c.Height;
        V.Scene.reset();
    }
}

TEST(RayCastScene, ProgressEndsOnceAlsoWhenStopped)
{
    for (const bool stop : {false, true}) {
        TFakeView V(GW, GH);
        FloorAndBlock(V, Colour(V.Designer, "f", 0xE0E0E0), Colour(V.Designer, "b", 0x2020E0));
        std::vector<int> progress;
        if (!stop) {
            Render(V, 3, true, &progress);
        } else {
            V.Scene = std::make_unique<TRayCastScene>(&V);
            V.Scene->ThreadCount = 3;
            V.Scene->OnProgress = T3DProgressEvent::FromFunction(
                [](void *P, int Value) { static_cast<std::vector<int> *>(P)->push_back(Value); }, &progress);
            V.Scene->AddObjects(V.Designer.Model(), IdentityMatrix);
            V.Scene->Trace();
            V.Scene->Stop();
            V.Scene->Stop();
            V.Scene.reset();
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(std::count(progress.begin(), progress.end(), 101), 1) << stop;
        EXPECT_EQ(progress.back(), 101) << stop;
    }
}

TEST(RayCastShading, LightsBackgroundsAndMends)
{
    TFakeView V(GW, GH);
    TDesigner3D &DS = V.Designer;
    // A light without distance has no fall-off; with one, 1 / distance².
    TLightSource *l = DS.LightList()->AddLight();
    l->SetBrightness(1);
    TRCSceneBounds b;
    b.Shadows = false;
    EXPECT_EQ(TRCLight(nullptr, b, l).QuadraticAttenuation, 0);
    l->SetLightDistance(10);
    EXPECT_DOUBLE_EQ(TRCLight(nullptr, b, l).QuadraticAttenuation, 0.01);

    // A picture background that has no pixels gives its fill colour.
    TGLBackground src(nullptr);
    src.SetMode(bmPicture);
    src.SetColor(0x123456);
    src.SetImage(QStringLiteral("missing.png"));
    EXPECT_EQ(TRCBackground(src).PixelColor(3, 4, 10, 10), 0x123456u);
    // The gradient: top colour at the top edge, fill colour at the bottom.
    src.SetMode(bmInterpolateColor);
    src.SetTopColor(0x0000FF);
    src.SetColor(0xFF0000);
    const TRCBackground g(src);
    EXPECT_EQ(g.PixelColor(0, 0, 10, 10), 0xFF0000u);
    EXPECT_EQ(g.PixelColor(0, 10, 10, 10), 0x0000FFu);
}

} // namespace

namespace {

// A rendering that never ends by itself.
class TIdleScene : public IRayCastScene
{
public:
    void StopAndWait() override {}
};

TEST(RayCastControl, RendersIntoTheViewAndNothingWhileBusy)
{
    TGLControl c;
    c.DS()->SetWindowSize(24, 16);
    c.Background()->SetMode(bmFillColor);
    c.Background()->SetColor(0x336699);
    c.RayCast(true, true, true, {}, {}, 0, 0);
    ASSERT_NE(c.RayCastScene(), nullptr);
    EXPECT_TRUE(c.Rendering());
    while (c.RayCastScene())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(c.Rendering());
    ASSERT_TRUE(c.DrawFromBitmap());
    EXPECT_EQ(c.GetPixel(0, 0), 0x336699u);
    EXPECT_EQ(c.GetPixel(23, 15), 0x336699u);

    auto idle = std::make_unique<TIdleScene>();
    IRayCastScene *running = idle.get();
    c.SetRayCastScene(std::move(idle));
    c.RayCast(true, true, true, {}, {}, 0, 0);
    EXPECT_EQ(c.RayCastScene(), running);
    c.AbortRendering();
}

} // namespace

namespace {

TEST(RayCastShading, UnfilteredShadowMapTexelIsShadowedWherever)
{
    // A plate under a light at the origin shadows the whole floor below it.
    TMaterial src("m");
    TRCMtList mts;
    TTriMesh plate;
    plate.SetMaterial(&src);
    plate.NewTriList(nullptr)->AddRect({-50, -50, -10}, {100, 0, 0}, {0, 100, 0}, false, false);
    TRayTree tree(nullptr);
    tree.AddMeshObject(std::make_unique<TMeshObject>(mts, &plate, IdentityMatrix, 1));
    tree.Build();
    TDesigner3D ds;
    TLightSource *l = ds.LightList()->AddLight();
    l->SetGPosition({0, 0, 0});
    l->ShadowMapRadius = 0;
    l->ShadowMapSize = 64;
    TRCSceneBounds b;
    b.Min = {-50, -50, -40};
    b.Max = {50, 50, -0.5};
    b.Center = {0, 0, -20};
    b.Radius = 75;
    const TRCLight light(&tree, b, l);
    ASSERT_NE(light.ShadowMap, nullptr);
    TShadowTexture *face = light.ShadowMap->Face(stsZNeg);
    ASSERT_NE(face, nullptr);
    // Points of the floor at z = -40 a little off texel centres, up to near a corner.
    for (const double off : {0.0, 0.3, 0.49}) {
        const double half = 32, border = 1;
        const double t = (30 + off - border) / half - 1;
        EXPECT_EQ(face->Interpolate(t, t, 40), 0) << off;
        EXPECT_EQ(face->Interpolate(t, t, 5), 1) << off;   // before the plate: lit
    }
}

} // namespace
