// The wireframe engine's matrix stack, 3D routines and polygon tessellation.
#include "draft2d/legacy/GprDatKarkas3D.h"
#include "draft2d/legacy/Triangle3D.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>

using namespace legacy;

namespace {

constexpr double Pi = std::numbers::pi;

void ExpectPoint(const ZPoint3D &P, double X, double Y, double Z, double Eps = 1e-9)
{
    EXPECT_NEAR(P.x, X, Eps);
    EXPECT_NEAR(P.y, Y, Eps);
    EXPECT_NEAR(P.z, Z, Eps);
}

} // namespace

TEST(KarkasMatrix, StackAndTransforms)
{
    TSumMatrix m;
    const ZMatrix44 id = IdentityMatrix44();
    // Angles within the drafting tolerance add no rotation.
    for (const ZPoint3D &a : {ZPoint3D{0, 0, 0}, ZPoint3D{1e-4, 0, 0}}) {
        m.Rotate(a.x, a.y, a.z);
        EXPECT_EQ(m.M44, id);
    }
    // The rotation added last is applied first.
    m.Sdvig(1, 0, 0);
    m.Rotate(0, 0, Pi / 2);
    ExpectPoint(m.GetKoord({1, 0, 0}), 1, 1, 0);
    // The origin lands on row 4.
    m.Sdvig(3, 4, 5);
    const ZPoint3D o = m.GetKoord({});
    EXPECT_EQ(o, (ZPoint3D{m.M44(4, 1), m.M44(4, 2), m.M44(4, 3)}));

    // Push and pop; a pop of an empty stack changes nothing.
    const ZMatrix44 before = m.M44;
    m.PushMatrix();
    m.Mstb(2, 2, 2);
    m.PopMatrix();
    EXPECT_EQ(m.M44, before);
    EXPECT_EQ(m.Depth(), 0);
    m.PopMatrix();
    EXPECT_EQ(m.M44, before);

    // A singular matrix is not inverted; a regular one is.
    TSumMatrix s;
    s.Mstb(1, 0, 1);
    const ZMatrix44 singular = s.M44;
    s.InvertMatrix();
    EXPECT_EQ(s.M44, singular);
    TSumMatrix r = m;
    r.InvertMatrix();
    EXPECT_TRUE(MatrixEqual(MatMul44(m.M44, r.M44), id));
}

TEST(KarkasMatrix, RotationAboutALine)
{
    TSumMatrix m;
    // A quarter turn about the vertical line through (1, 0).
    m.RotateOtnLine3D(ZLine3D{0, tpVerh, {1, 0, 0}, {1, 0, 1}}, Pi / 2);
    ExpectPoint(m.GetKoord({2, 0, 0}), 1, 1, 0);
    // A segment whose ends coincide is no axis: nothing is added.
    TSumMatrix z;
    z.RotateOtnLine3D(ZLine3D{0, tpVerh, {1, 2, 3}, {1, 2, 3}}, 1.0);
    EXPECT_EQ(z.M44, IdentityMatrix44());
    ExpectPoint(z.GetKoord({4, 5, 6}), 4, 5, 6, 0);
}

TEST(KarkasMatrix, SmallRoutines)
{
    // Exactly 0.005 apart is not equal.
    EXPECT_FALSE(Point3DEqual({0, 0, 0}, {0.005, 0, 0}));
    EXPECT_TRUE(Point3DEqual({0, 0, 0}, {0, 0.0049, 0}));

    double A, B, C, D;
    EXPECT_TRUE(PlaneBy3Points({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, A, B, C, D));
    EXPECT_EQ(A, 0);
    EXPECT_EQ(B, 0);
    EXPECT_EQ(C, 1);
    EXPECT_EQ(D, 0);
    EXPECT_TRUE(PlaneBy3Points({0, 0, 5}, {0, 1, 5}, {1, 0, 5}, A, B, C, D));
    EXPECT_EQ(C, -1);
    EXPECT_EQ(D, -5);
    EXPECT_FALSE(PlaneBy3Points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, A, B, C, D));
    EXPECT_EQ(A, 0);
    EXPECT_EQ(D, 0);

    ZPoint3D p, d;
    // The planes z = 0 and x = 2 meet on a line along y through (2, *, 0).
    ASSERT_TRUE(PlanesIntersection(0, 0, 1, 0, 1, 0, 0, 2, p, d));
    EXPECT_NEAR(p.x, 2, 1e-12);
    EXPECT_NEAR(p.z, 0, 1e-12);
    EXPECT_NEAR(std::fabs(d.y), 1, 1e-12);
    // Equal and opposite normals: no line, zero point and direction.
    for (const double c2 : {1.0, -1.0}) {
        p = d = {7, 7, 7};
        EXPECT_FALSE(PlanesIntersection(0, 0, 1, 0, 0, 0, c2, 5, p, d));
        EXPECT_EQ(p, ZPoint3D{});
        EXPECT_EQ(d, ZPoint3D{});
    }

    EXPECT_TRUE(LinePlaneIntersection({0, tpVerh, {1, 1, -1}, {1, 1, 1}}, p, 0, 0, 1, 3));
    ExpectPoint(p, 1, 1, 3);
    EXPECT_FALSE(LinePlaneIntersection({0, tpVerh, {0, 0, 0}, {1, 0, 0}}, p, 0, 0, 1, 3));
    EXPECT_EQ(p, ZPoint3D{});

    const ZLine3D l{0, tpVerh, {0, 0, 0}, {10, 0, 10}};
    EXPECT_DOUBLE_EQ(ZOnLine3D(l, Pnt{4, 0}), 4);
    EXPECT_DOUBLE_EQ(ZOnLine3D({0, tpVerh, {0, 0, 1}, {0, 10, 3}}, Pnt{0, 5}), 2);
    EXPECT_DOUBLE_EQ(ZOnLine3D({0, tpVerh, {0, 0, 1}, {0, 0, 3}}, Pnt{0, 5}), 1);
    EXPECT_EQ(SnapReal(0.99995, 1, 1e-4), 1);
    EXPECT_EQ(SnapReal(0.9998, 1, 1e-4), 0.9998);
}

TEST(KarkasMatrix, MatrixToAngles)
{
    double fx = 9, fy = 9, fz = 9;
    MatrixToAngles(IdentityMatrix44(), 0, 0, 0, fx, fy, fz);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
    EXPECT_EQ(fz, 0);
    TSumMatrix m;
    m.Rotate(0, 0, -Pi / 2);
    MatrixToAngles(m.M44, 0, 0, 0, fx, fy, fz);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
    EXPECT_NEAR(fz, 3 * Pi / 2, 1e-9);

    // Any angles come back as angles of the same rotation, translation kept.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ang(-2 * Pi, 2 * Pi);
    for (int i = 0; i < 300; ++i) {
        const double x = ang(rng), y = i % 10 == 0 ? Pi / 2 : ang(rng), z = ang(rng);
        TSumMatrix a;
        a.Sdvig(1, -2, 3);
        a.Rotate(x, y, z);
        double gx = 0, gy = 0, gz = 0;
        MatrixToAngles(a.M44, 1, -2, 3, gx, gy, gz);
        TSumMatrix b;
        b.Sdvig(1, -2, 3);
        b.Rotate(gx, gy, gz);
        EXPECT_TRUE(MatrixEqual(a.M44, b.M44)) << x << " " << y << " " << z;
    }
}

TEST(KarkasMatrix, PlacementAboutALine)
{
    // A placement at (10, 0, 0) turned a quarter about the z axis through
    // the origin comes to (0, 10, 0) with Fz a quarter turn.
    ZPoint3D pos{10, 0, 0};
    double fx = 0, fy = 0, fz = 0;
    RotatePlacementAboutLine(pos, fx, fy, fz, {0, tpVerh, {0, 0, 0}, {0, 0, 1}}, Pi / 2);
    ExpectPoint(pos, 0, 10, 0);
    EXPECT_NEAR(fz, Pi / 2, 1e-9);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
}

// ---------------------------------------------------------------------------
// Tessellation

namespace {

void Square(TMeshPanel &M, double X0, double Y0, double S, bool Ccw)
{
    M.BeginContour();
    const TSVector v[4] = {{X0, Y0, 0}, {X0 + S, Y0, 0}, {X0 + S, Y0 + S, 0}, {X0, Y0 + S, 0}};
    for (int i = 0; i < 4; ++i)
        M.AddContourVertex(v[Ccw ? i : 3 - i]);
    M.EndContour();
}

} // namespace

TEST(KarkasMesh, SquareWithHole)
{
    TMeshPanel m;
    m.BeginPolygon();
    Square(m, 0, 0, 10, true);
    Square(m, 3, 3, 4, false);
    m.EndPolygon();
    EXPECT_FALSE(m.Progress());
    ASSERT_EQ(m.TriangleCount(), 8);
    EXPECT_EQ(m.VertexCount(), 8);
    // An edge between two vertices of one square lies on the boundary when
    // they are neighbours there; the others (diagonals) do not.
    auto boundary = [](int A, int B) {
        if (A / 4 != B / 4)
            return false;
        const int d = std::abs(A - B);
        return d == 1 || d == 3;
    };
    int flagged = 0;
    for (int t = 0; t < m.TriangleCount(); ++t) {
        const TSTriangle &tr = *m.GetTriangle(t);
        const int v[3] = {tr.V1, tr.V2, tr.V3};
        for (int e = 0; e < 3; ++e) {
            const bool bit = tr.VState & (1 << e);
            EXPECT_EQ(bit, boundary(v[e], v[(e + 1) % 3])) << t << " " << e;
            flagged += bit;
        }
    }
    EXPECT_EQ(flagged, 8);
}

TEST(KarkasMesh, CombineVerticesAndOpenPolygon)
{
    TMeshPanel m;
    // Nothing is taken before a polygon is open.
    m.AddContourVertex({1, 1, 0});
    EXPECT_EQ(m.VertexCount(), 0);
    m.BeginPolygon();
    m.BeginPolygon();   // ignored
    EXPECT_TRUE(m.Progress());
    m.BeginContour();
    // A bow tie: its two edges cross at (5, 5).
    for (const TSVector &v : {TSVector{0, 0, 0}, TSVector{10, 10, 0}, TSVector{10, 0, 0}, TSVector{0, 10, 0}})
        m.AddContourVertex(v);
    m.EndContour();
    m.EndPolygon();
    ASSERT_EQ(m.VertexCount(), 5);
    EXPECT_DOUBLE_EQ(m.GetVertex(4)->x, 5);
    EXPECT_DOUBLE_EQ(m.GetVertex(4)->y, 5);
    ASSERT_EQ(m.TriangleCount(), 2);
    for (int t = 0; t < 2; ++t) {
        const TSTriangle &tr = *m.GetTriangle(t);
        EXPECT_TRUE(tr.V1 == 4 || tr.V2 == 4 || tr.V3 == 4);
    }
    // A polygon opened and never closed is freed with the mesh.
    TMeshPanel open;
    open.BeginPolygon();
    Square(open, 0, 0, 1, true);
}

TEST(KarkasMesh, TriangleListBounds)
{
    TTriangleList l;
    std::vector<int> caps;
    for (int i = 0; i < 100; ++i) {
        l.Add({nullptr, i, i, i, 0});
        if (caps.empty() || caps.back() != l.Capacity())
            caps.push_back(l.Capacity());
    }
    EXPECT_EQ(caps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    EXPECT_EQ(l.IndexOf(l.Get(42)), 42);
    EXPECT_EQ(l.Last()->V1, 99);
    EXPECT_THROW(l.Get(100), EListError);
    EXPECT_THROW(l.Get(-1), EListError);

    // Sizes outside the bounds change nothing and leave the error text.
    DraftState().PendingError.clear();
    l.SetCapacity(MaxTriangles + 1);
    EXPECT_EQ(l.Capacity(), 118);
    EXPECT_EQ(DraftState().PendingError, QStringLiteral("Неправильный размер списка"));
    DraftState().PendingError.clear();
    l.SetCapacity(50);
    EXPECT_EQ(l.Capacity(), 118);
    EXPECT_FALSE(DraftState().PendingError.isEmpty());
    for (const int bad : {-1, MaxTriangles + 1}) {
        DraftState().PendingError.clear();
        l.SetCount(bad);
        EXPECT_EQ(l.Count(), 100);
        EXPECT_FALSE(DraftState().PendingError.isEmpty());
    }
    // A larger count zero-fills the new entries.
    l.SetCount(130);
    EXPECT_EQ(l.Count(), 130);
    EXPECT_EQ(l.Get(129)->V1, 0);

    // The list ends at 128,000: the next Add writes nothing and raises.
    l.SetCount(MaxTriangles);
    EXPECT_THROW(l.Add({nullptr, 1, 2, 3, 0}), EListError);
    EXPECT_EQ(l.Count(), MaxTriangles);
    l.Clear();
    EXPECT_EQ(l.Capacity(), 0);
    DraftState().PendingError.clear();
}
