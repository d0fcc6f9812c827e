#include "Kernel3DTestUtil.h"

#include "geometry/Geometry2DElemList.h"
#include "kernel3d/BoundaryDetection.h"
#include "kernel3d/ContourExtrusion.h"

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
    // 180,000 vertices handed over: the buffer grows while the tessellator
    // holds the addresses of the first entries.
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
}
