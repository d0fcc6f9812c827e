#include "Kernel3DTestUtil.h"

#include "geometry/Geometry2DElemList.h"
#include "kernel3d/BoundaryDetection.h"
#include "kernel3d/ContourExtrusion.h"
#include "MeshChecks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

// Loops of consecutive segments, each closed back to its start.
int Loops(const std::vector<TBDLine> &B)
{
    int loops = 0;
    size_t start = 0;
    for (size_t i = 0; i < B.size(); ++i) {
        if (i == start)
            ++loops;
        if ((B[i].V2 - B[start].V1).Length() < 1e-9)
            start = i + 1;
    }
    EXPECT_EQ(start, B.size()) << "a loop that does not close";
    return loops;
}

double Perimeter(const std::vector<TBDLine> &B)
{
    double l = 0;
    for (const TBDLine &s : B)
        l += (TVector3d(s.V2.x, s.V2.y, 0) - TVector3d(s.V1.x, s.V1.y, 0)).Length();
    return l;
}

// The area inside the loops: outer loops run counter-clockwise, holes
// clockwise.
double Area(const std::vector<TBDLine> &B)
{
    double a = 0;
    for (const TBDLine &s : B)
        a += (s.V1.x * s.V2.y - s.V2.x * s.V1.y) / 2;
    return a;
}

// An axis-aligned rectangle of two triangles facing +z.
void AddSquare(TTriangleList *L, double X1, double Y1, double X2, double Y2)
{
    L->AddRect({X1, Y1, 0}, {X2 - X1, 0, 0}, {0, Y2 - Y1, 0}, false, false);
}

// A square ring of eight triangles that share their corners: joined, it is an
// outer loop and a hole.
void AddRing(TTriangleList *L, double X, double Y, double Outer, double Inner)
{
    const double d = (Outer - Inner) / 2;
    const TVector3d o[4] = {{X, Y, 0}, {X + Outer, Y, 0}, {X + Outer, Y + Outer, 0}, {X, Y + Outer, 0}};
    const TVector3d i[4] = {{X + d, Y + d, 0}, {X + d + Inner, Y + d, 0}, {X + d + Inner, Y + d + Inner, 0},
                            {X + d, Y + d + Inner, 0}};
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        for (const auto &[a, b, c] : {std::array{o[k], o[n], i[n]}, std::array{o[k], i[n], i[k]}}) {
            T3DTriangle &t = L->Add();
            t.SetVertices(a, b, c);
            t.CalcAllNormals();
        }
    }
}

// Enough separate squares that one tessellation of them all takes seconds.
constexpr int kGrid = 100;

} // namespace

TEST_F(Kernel3DTest, BoundaryOfTrianglesBoxesAndRings)
{
    TBoundaryDetection bd;
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    TTriangleList *l = mesh->NewTriList(nullptr);
    T3DTriangle &t = l->Add();
    t.SetVertices({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    t.CalcAllNormals();
    bd.Render(*l);
    EXPECT_EQ(bd.Boundary().size(), 3u);
    EXPECT_EQ(Loops(bd.Boundary()), 1);
    t.Invert();
    bd.Render(*l);
    EXPECT_TRUE(bd.Boundary().empty());

    auto *box = TObject3D::CreateOwned<TSolidBody>(M);
    AddBoxFaces(box, {0, 0, 0}, {10, 20, 30});
    bd.Render(*box->GetTriList(0));
    EXPECT_EQ(Loops(bd.Boundary()), 1);
    EXPECT_NEAR(Perimeter(bd.Boundary()), 60, 1e-9);

    auto *ring = TObject3D::CreateOwned<TExtrusionBody>(M);
    ring->Contour().AddRectangle(0, 0, 100, 100);
    ring->Contour().AddRectangle(25, 25, 75, 75);
    ring->SetThickness(10);
    ring->Build();
    bd.Render(*ring);
    EXPECT_EQ(Loops(bd.Boundary()), 2);
    EXPECT_NEAR(Perimeter(bd.Boundary()), 600, 1e-9);
    // Seen along x, the ring's outline is its side rectangle.
    bd.SetTransformMatrix(MakeRotationMatrixY(M_PI / 2));
    bd.Render(*ring);
    EXPECT_EQ(Loops(bd.Boundary()), 1);
    EXPECT_NEAR(Perimeter(bd.Boundary()), 220, 1e-6);
}

TEST_F(Kernel3DTest, BoundaryOfAMeshLargerThanTheVertexBuffer)
{
    // A grid of 180,000 corners, joined into its outline.
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    TTriangleList *l = mesh->NewTriList(nullptr);
    const int n = 174;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            l->AddRect({double(i), double(j), 0}, {1, 0, 0}, {0, 1, 0}, false, false);
    ASSERT_GT(3 * l->Count(), 100000);
    TBoundaryDetection bd;
    bd.Render(*l);
    EXPECT_EQ(Loops(bd.Boundary()), 1);
    EXPECT_NEAR(Perimeter(bd.Boundary()), 4 * n, 1e-6);

    // A fan whose outline has more points than the buffer's first size: it
    // grows while the tessellator holds the addresses of the first entries.
    TTriangleList *fan = mesh->NewTriList(nullptr);
    const int rim = 100500;
    const auto at = [](int I) {
        return TVector3d(100 * std::cos(2 * M_PI * I / rim), 100 * std::sin(2 * M_PI * I / rim), 0);
    };
    for (int i = 0; i < rim; ++i) {
        T3DTriangle &t = fan->Add();
        t.SetVertices({0, 0, 0}, at(i), at(i + 1));
        t.CalcAllNormals();
    }
    bd.Render(*fan);
    EXPECT_EQ(bd.Boundary().size(), size_t(rim));
    EXPECT_EQ(Loops(bd.Boundary()), 1);
    EXPECT_NEAR(Perimeter(bd.Boundary()), rim * 200 * std::sin(M_PI / rim), 1e-6);
}

TEST_F(Kernel3DTest, BoundaryIsTheOutlineOfTheUnion)
{
    // The grid box's neighbouring cells compute their shared corners apart,
    // so round-off leaves cracks between them; the tilted box shows its top
    // and front, whose outline is a rectangle.
    const double tilt = 0.4, height = 80 * std::cos(tilt) + 60 * std::sin(tilt);
    struct TCase
    {
        const char *Name;
        std::function<void(TTriMesh *)> Make;
        TMatrix4 View;
        int Loops;
        double Perimeter, Area;
    } cases[] = {
        {"cracked grid box, tilted", [](TTriMesh *m) { meshcheck::AddGridBox(m, {0, 0, 0}, {100, 80, 60}, 23); },
         MakeRotationMatrixX(tilt), 1, 2 * (100 + height), 100 * height},
        {"two overlapping squares",
         [](TTriMesh *m) {
             TTriangleList *l = m->NewTriList(nullptr);
             AddSquare(l, 0, 0, 10, 10);
             AddSquare(l, 5, 5, 15, 15);
         },
         IdentityMatrix, 1, 60, 175},
        {"frame of four overlapping bars",
         [](TTriMesh *m) {
             TTriangleList *l = m->NewTriList(nullptr);
             AddSquare(l, 0, 0, 10, 2);
             AddSquare(l, 0, 8, 10, 10);
             AddSquare(l, 0, 0, 2, 10);
             AddSquare(l, 8, 0, 10, 10);
         },
         IdentityMatrix, 2, 64, 64},
        // The hole holds a part; two squares share part of a side; two cross.
        {"ring with a part in its hole, touching, crossing and lone parts",
         [](TTriMesh *m) {
             TTriangleList *l = m->NewTriList(nullptr);
             AddRing(l, 0, 0, 10, 4);
             AddSquare(l, 4.5, 4.5, 5.5, 5.5);
             AddSquare(l, 20, 0, 22, 2);
             AddSquare(l, 22, 1, 24, 3);
             AddSquare(l, 30, 0, 40, 10);
             AddSquare(l, 35, 5, 45, 15);
             AddSquare(l, 50, 50, 51, 51);
         },
         IdentityMatrix, 6, 138, 269},
        // Parts that overlap nothing, side by side: each is its own outline.
        {"grid of separate squares",
         [](TTriMesh *m) {
             TTriangleList *l = m->NewTriList(nullptr);
             for (int i = 0; i < kGrid; ++i)
                 for (int j = 0; j < kGrid; ++j)
                     AddSquare(l, 3 * i, 3 * j, 3 * i + 2, 3 * j + 1);
         },
         IdentityMatrix, kGrid * kGrid, 6.0 * kGrid * kGrid, 2.0 * kGrid * kGrid},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
        c.Make(mesh);
        TBoundaryDetection bd;
        bd.SetTransformMatrix(c.View);
        bd.Render(*mesh);
        EXPECT_EQ(Loops(bd.Boundary()), c.Loops);
        // The tessellator finds crossing points to about 1e-8 of the size.
        EXPECT_NEAR(Perimeter(bd.Boundary()), c.Perimeter, 1e-6 * c.Perimeter);
        EXPECT_NEAR(Area(bd.Boundary()), c.Area, 1e-6 * c.Area);
    }
}

TEST_F(Kernel3DTest, BoundaryIsTheSameCallAfterCall)
{
    // Overlapping squares make the tessellator add crossing points to the
    // vertex buffer, also from pairs apart, each tessellated on its own; the
    // grid box is larger than the buffer's first size.
    auto *squares = TObject3D::CreateOwned<TTriMesh>(M);
    TTriangleList *l = squares->NewTriList(nullptr);
    for (int i = 0; i < 20; ++i)
        AddSquare(l, i * 3.7, i * 1.3, i * 3.7 + 10, i * 1.3 + 10);
    for (int i = 0; i < 10; ++i) {
        AddSquare(l, 100 + 20 * i, 0, 110 + 20 * i, 10);
        AddSquare(l, 105 + 20 * i, 5, 115 + 20 * i, 15);
    }
    auto *box = TObject3D::CreateOwned<TTriMesh>(M);
    meshcheck::AddGridBox(box, {0, 0, 0}, {100, 80, 60}, 60);
    TBoundaryDetection bd;
    bd.SetTransformMatrix(MatrixMultiply(MakeRotationMatrixX(0.4), MakeRotationMatrixY(0.3)));
    const auto render = [&bd](const TTriMesh &Body) {
        bd.Render(Body);
        return bd.Boundary();
    };
    const auto same = [](const std::vector<TBDLine> &A, const std::vector<TBDLine> &B) {
        return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const TBDLine &a, const TBDLine &b) {
            return IsEqualVectorsExact(a.V1, b.V1) && IsEqualVectorsExact(a.V2, b.V2);
        });
    };
    const std::vector<TBDLine> first = render(*squares), big = render(*box);
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(Loops(first), 11);
    EXPECT_EQ(Loops(big), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(same(render(*squares), first));
        EXPECT_TRUE(same(render(*box), big));
    }
}
