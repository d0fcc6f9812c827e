// The short ways of the mesh booleans: inside-test rays that leave by the
// nearest face, and collision checks answered by the bodies' boxes.
#include "Kernel3DTestUtil.h"
#include "MeshChecks.h"

#include "kernel3d/CSG_Operations.h"

namespace {

using meshcheck::AddGridBox;

struct CSGShortcutsTest : Kernel3DTest
{
    CSGShortcutsTest() { CSGRandomize(11); }

    TSolidBody *Box(const TVector3d &A, const TVector3d &B)
    {
        auto *b = TObject3D::CreateOwned<TSolidBody>(M);
        AddBoxFaces(b, A, B);
        return b;
    }
};

} // namespace

// A point near a face, far off the centre across the other axes: the ray
// leaves through that face (its largest component points out of it), and
// the answer stays right on both sides of the face.
TEST_F(CSGShortcutsTest, InsideTestRaysLeaveByTheNearestFace)
{
    auto *b = TObject3D::CreateOwned<TSolidBody>(M);
    AddGridBox(b, {0, 0, 0}, {100, 80, 60}, 6);
    TCSGOperand op;
    op.AddMesh(b);
    TCSGKDTree tree(&op.Triangles());
    struct Case
    {
        const char *Name;
        TVector3d P;
        int Axis;
        double Sign;
    };
    const Case cases[] = {
        {"top", {95, 75, 59.9}, 2, 1},   {"bottom", {95, 75, 0.1}, 2, -1}, {"left", {0.1, 75, 55}, 0, -1},
        {"right", {99.9, 5, 5}, 0, 1},   {"front", {95, 0.1, 55}, 1, -1},  {"back", {5, 79.9, 55}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(tree.IsPointInside(c.P));
            const TVector3d &d = tree.Ray().Dir;
            EXPECT_GT(d.V[c.Axis] * c.Sign, 0);
            for (int k = 0; k < 3; ++k) {
                if (k != c.Axis) {
                    EXPECT_GT(std::abs(d.V[c.Axis]), std::abs(d.V[k]));
                }
            }
            // The same point just beyond the face is outside.
            TVector3d q = c.P;
            q.V[c.Axis] += c.Sign * 0.2;
            EXPECT_FALSE(tree.IsPointInside(q));
        }
    }
}

// Boxes that overlap by about the depth, one way or the other, still get the
// full test; boxes that overlap deeply say nothing of bodies apart.
TEST_F(CSGShortcutsTest, IntersectAnswersAsTheFullTestNearTheDepth)
{
    struct Case
    {
        const char *Name;
        double Overlap, Depth;
        bool Expected;
    };
    const Case cases[] = {
        {"overlap a hair above the depth", 0.1015, 0.1, true},
        {"overlap a hair below the depth", 0.0985, 0.1, false},
        {"overlap the margin above a depth of 0", 0.0015, 0, true},
        {"overlap 2.5 at depth 2", 2.5, 2, true},
        {"overlap 1.5 at depth 2", 1.5, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSolidBody *a = Box({0, 0, 0}, {10, 10, 10});
        TSolidBody *b = Box({10 - c.Overlap, 2, 2}, {20 - c.Overlap, 8, 8});
        EXPECT_EQ(TCSGOperator::IsBodiesIntersect(a, b, c.Depth), c.Expected);
        EXPECT_EQ(TCSGOperator::IsBodiesIntersect(b, a, c.Depth), c.Expected);
        a->Free();
        b->Free();
    }
}

TEST_F(CSGShortcutsTest, IntersectOfBodiesApartInsideEachOthersBox)
{
    // Two posts in one body with a block between them: the boxes overlap
    // all through, the bodies do not meet.
    auto *posts = TObject3D::CreateOwned<TSolidBody>(M);
    AddBoxFaces(posts, {0, 0, 0}, {2, 10, 10});
    AddBoxFaces(posts, {8, 0, 0}, {10, 10, 10});
    TSolidBody *block = Box({3, 2, 2}, {7, 8, 8});
    EXPECT_FALSE(TCSGOperator::IsBodiesIntersect(posts, block, 0.1));
    EXPECT_FALSE(TCSGOperator::IsBodiesIntersect(block, posts, 0.1));
    // Moved into a post, it meets.
    TSolidBody *into = Box({1, 2, 2}, {7, 8, 8});
    EXPECT_TRUE(TCSGOperator::IsBodiesIntersect(posts, into, 0.1));
}

// A boolean makes its trees over the very lists it then cuts: what the tree
// answers must come from its own copy, whatever becomes of the list.
TEST_F(CSGShortcutsTest, TreeAnswersFromItsOwnCopyAfterTheListChanges)
{
    TSolidBody *b = Box({0, 0, 0}, {10, 10, 10});
    TCSGOperand op;
    op.AddMesh(b);
    std::vector<TCSG3DTriangle> tris = op.Triangles();
    TCSGKDTree tree(&tris);
    for (TCSG3DTriangle &t : tris)
        t.Vertex1 = t.Vertex2 = t.Vertex3 = {100, 100, 100};
    std::vector<TCSG3DTriangle>().swap(tris);
    EXPECT_TRUE(tree.IsPointInside({5, 5, 5}));
    EXPECT_FALSE(tree.IsPointInside({15, 5, 5}));
    EXPECT_NEAR(tree.ClosestDistance({5, 5, 12}), 2, 1e-9);
    TCSGTestRay ray({5, 5, 5}, {0, 0, 1});
    double d = 100;
    ASSERT_TRUE(tree.FindIntersectDistance(ray, d));
    EXPECT_NEAR(d, 5, 1e-9);
}
