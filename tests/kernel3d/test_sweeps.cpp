/*
 * Builds solids of revolution, a sphere and bodies swept along 2D paths, then checks the finished
 * mesh. A body gets its contour and its path or angles first; Build then fills the points, flags
 * and triangle lists that the tests read. Expected volumes are worked out from the faceted shape,
 * not the ideal round one, except for the sphere. The last tests cover path rules, splitting into
 * extrusions and chaining loose elements.
 */
#include "Kernel3DTestUtil.h"
#include "MeshChecks.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/Edges3D.h"

namespace {

// End caps are lists of type TTrajectoryPlug, so the cast sorts the mesh's lists into caps (Plugs
// true) and the rest. A closed sweep has none, a single open path two.
int CountLists(const TTriMesh *M, bool Plugs)
{
    int n = 0;
    for (int i = 0; i < M->TriListsCount(); ++i)
        if ((dynamic_cast<TTrajectoryPlug *>(M->GetTriList(i)) != nullptr) == Plugs)
            ++n;
    return n;
}

// The area of the regular N-gon inscribed in a circle of radius R.
double NGon(double R, int N)
{
    // Sums N triangles with two sides R and the angle 2π/N between them. R 10 and N 36 give
    // 312.57, against 314.16 for the circle, far outside the tolerance used below.
    return 0.5 * N * R * R * std::sin(2 * M_PI / N);
}

} // namespace

TEST_F(Kernel3DTest, RevolvedRectangleIsAClosedCylinder)
{
    auto *b = TObject3D::CreateOwned<T2DRotationBody>(M);
    b->Contour2D().AddRectangle(10, 20);
    b->Build();
    EXPECT_EQ(b->FTrajectory.Count(), 37);
    EXPECT_TRUE(b->FTrajectoryClosed);
    EXPECT_EQ(CountLists(b, true), 0);
    const auto t = meshcheck::WorldTriangles({b});
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_NEAR(meshcheck::Volume(t), NGon(10, 36) * 20, 1e-6);
    EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
    // Side wall and two fans of 36 triangles each; nothing on the axis.
    EXPECT_EQ(t.size(), size_t(36 * 2 + 36 * 2));
}

TEST_F(Kernel3DTest, RevolutionTurnsFromStartToEndAngle)
{
    struct Case
    {
        double Start, End;
        int Steps;   // of about 10 degrees; 0: a full turn
    };
    // The step count is the span over 10 degrees, rounded: 1 radian is 57.3 degrees and gives 6.
    // Equal angles, spans of a full turn or more and a NaN angle all count as a full turn.
    const Case cases[] = {
        {0, M_PI, 18},
        {M_PI, 0, 18},   // the same half, turned the other way
        {M_PI / 2, M_PI, 9},
        {0, 1, 6},
        {-M_PI / 2, 3 * M_PI / 2 - 0.5, 33},
        {0, 0, 0},
        {1, 1 + 2 * M_PI, 0},
        {0, 3 * M_PI, 0},
        {0, std::nan(""), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << " .. " << c.End);
        auto *b = TObject3D::CreateOwned<T2DRotationBody>(M);
        b->Contour2D().AddRectangle(10, 20);
        b->SetStartAngle(c.Start);
        b->SetEndAngle(c.End);
        b->Build();
        const bool full = c.Steps == 0;
        EXPECT_EQ(b->FTrajectoryClosed, full);
        EXPECT_EQ(CountLists(b, true), full ? 0 : 2);
        const auto t = meshcheck::WorldTriangles({b});
        EXPECT_EQ(meshcheck::Watertight(t), "");
        EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
        const double span = std::abs(c.End - c.Start);
        // Each step is a triangular prism of height 20 with two sides of 10; a half turn in 18
        // steps holds about 3125.7. Full turns take the first branch, so a step count of 0 never
        // divides.
        const double volume = full ? NGon(10, 36) * 20 : 0.5 * c.Steps * 100 * std::sin(span / c.Steps) * 20;
        EXPECT_NEAR(meshcheck::Volume(t), volume, 1e-6 * volume);
        if (full)
            continue;
        // Nothing outside the swept wedge.
        const double mid = (c.Start + c.End) / 2;
        double widest = 1;   // cosine of the largest angle from the middle
        for (const T3DTriangle &tr : t)
            for (const TVector3d &v : {tr.Vertex1, tr.Vertex2, tr.Vertex3}) {
                const double r = std::hypot(v.x, v.y);
                if (r > 1e-6)
                    widest = std::min(widest, (v.x * std::cos(mid) + v.y * std::sin(mid)) / r);
            }
        // Cosine falls steadily from 0 to 180 degrees, so the smallest one marks the farthest
        // point, even for spans over half a turn.
        EXPECT_GE(widest, std::cos(span / 2) - 1e-9);
    }
}

TEST_F(Kernel3DTest, SphereSectionAndPath)
{
    auto *s = TObject3D::CreateOwned<TSphere3D>(M);
    s->SetRadius(50);
    s->Build();
    EXPECT_EQ(s->FContour.Count(), 19);
    EXPECT_EQ(s->FTrajectory.Count(), 37);
    int corners = 0;
    for (bool c : s->FContourEdge)
        corners += c;
    EXPECT_EQ(corners, 5);   // every fourth point
    const auto t = meshcheck::WorldTriangles({s});
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
    // The 3 percent margin covers the gap between flat facets and the round sphere.
    EXPECT_NEAR(meshcheck::Volume(t), 4.0 / 3 * M_PI * 125000, 0.03 * 4.0 / 3 * M_PI * 125000);
    // Every face points away from the centre.
    for (const T3DTriangle &tr : t)
        EXPECT_GT(tr.Normal * (tr.Vertex1 + tr.Vertex2 + tr.Vertex3), 0);

    TXBSDoc doc;
    s->SaveToXBS(doc.NodeNew("S"));
    auto *c = TObject3D::CreateOwned<TSphere3D>(M);
    c->LoadFromXBS(doc.FindNode("S"));
    EXPECT_EQ(c->Radius(), 50);
}

namespace {

struct SweepTest : Kernel3DTest
{
    // A section centred on the path: x in [-5, 5], y in [0, 10].
    T2DTrajectoryBody *Profile()
    {
        auto *b = TObject3D::CreateOwned<T2DTrajectoryBody>(M);
        b->Contour2D().AddRectangle(-5, 0, 5, 10);
        return b;
    }
};

} // namespace

TEST_F(SweepTest, RightAngleIsMitred)
{
    T2DTrajectoryBody *b = Profile();
    b->Trajectory2D().AddLine(0, 0, 100, 0);
    b->Trajectory2D().AddLine(100, 0, 100, 100);
    b->Build();
    ASSERT_EQ(b->FTrajectory.Count(), 3);
    const TVector3d d = b->FTrajectoryDirections[1];
    EXPECT_NEAR(d.x, M_SQRT1_2, 1e-9);
    EXPECT_NEAR(d.y, M_SQRT1_2, 1e-9);
    // The corner section lies on the bisector of the two lines, so it is widened by 1 / cos 45° to
    // keep both legs 10 wide.
    EXPECT_NEAR(b->FTrajectoryScale[1].x, M_SQRT2, 1e-6);
    EXPECT_TRUE(b->FTrajectoryEdge[1]);
    EXPECT_EQ(CountLists(b, true), 2);
    const auto t = meshcheck::WorldTriangles({b});
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
    // A section symmetric about the path: area times path length.
    EXPECT_NEAR(meshcheck::Volume(t), 100 * 200, 1e-3);
}

TEST_F(SweepTest, ClosedAndSeparatePaths)
{
    T2DTrajectoryBody *b = Profile();
    b->Trajectory2D().AddRectangle(0, 0, 200, 100);
    b->Build();
    EXPECT_TRUE(b->FTrajectoryClosed);
    EXPECT_EQ(CountLists(b, true), 0);
    auto t = meshcheck::WorldTriangles({b});
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_NEAR(meshcheck::Volume(t), 100 * 600, 1e-2);

    T2DTrajectoryBody *two = Profile();
    two->Trajectory2D().AddLine(0, 0, 100, 0);
    two->Trajectory2D().AddLine(0, 50, 100, 50);
    two->Build();
    // Two open paths, each capped at both ends. They lie 50 apart and the section is 10 wide, so
    // the volumes do not overlap.
    EXPECT_EQ(CountLists(two, true), 4);
    t = meshcheck::WorldTriangles({two});
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_NEAR(meshcheck::Volume(t), 2 * 100 * 100, 1e-6);

    // One circle: swept closed, no section outlines.
    T2DTrajectoryBody *ring = Profile();
    ring->Trajectory2D().AddCircle(0, 0, 100);
    ring->Build();
    EXPECT_EQ(CountLists(ring, true), 0);
    for (bool c : ring->FTrajectoryEdge)
        EXPECT_FALSE(c);
    EXPECT_EQ(meshcheck::MeshWatertight({ring}), "");
}

TEST_F(SweepTest, PathMustStartAndEndWithLinesOrArcs)
{
    T2DTrajectoryBody *b = Profile();
    b->Trajectory2D().AddLine(0, 0, 100, 0);
    b->Trajectory2D().AddCircle(0, 0, 10);
    T2DElemList path;
    path.AddLine(0, 0, 100, 0);
    path.AddCircle(0, 0, 10);
    // The second element is a full circle, so the path does not end in a line or an arc and the
    // list is refused.
    EXPECT_THROW(b->SetTrajectory(path, 0), E3DError);
}

TEST_F(SweepTest, SplitGivesMitredExtrusions)
{
    T2DTrajectoryBody *b = Profile();
    b->Trajectory2D().AddLine(0, 0, 100, 0);
    b->Trajectory2D().AddLine(100, 0, 100, 100);
    auto *dest = TObject3D::CreateOwned<T3DObjectList>(M);
    ASSERT_TRUE(b->Split(dest));
    ASSERT_EQ(dest->Count(), 2);
    std::vector<const TTriMesh *> parts;
    for (int i = 0; i < dest->Count(); ++i) {
        auto *x = dynamic_cast<TExtrusionBody *>(dest->GetObjectByIndex(i));
        ASSERT_NE(x, nullptr);
        // Only the end at the shared corner is mitred, hence one clip plane for each piece.
        EXPECT_EQ(x->ClipPlanes().Count(), 1);
        EXPECT_EQ(meshcheck::MeshWatertight({x}), "");
        parts.push_back(x);
    }
    EXPECT_NEAR(meshcheck::MeshVolume(parts), 100 * 200, 1e-3);
}

TEST_F(SweepTest, ChainsAreTakenInOrderAndTurnedToMeet)
{
    T2DElemList work;
    work.AddLine(10, 0, 20, 0);
    work.AddLine(0, 0, 10, 0);
    work.AddLine(30, 0, 20, 0);   // reversed to continue the chain
    work.AddCircle(50, 50, 5);
    work.SetOwnsObjects(false);
    std::vector<T2DElement *> all(work.begin(), work.end());
    auto c1 = T2DTrajectoryBody::ExtractChain(work, false);
    // The chain starts at x 0 although that line was added second, and runs 0, 10, 20, 30; the
    // third line has to swap its ends for Pos2 to be 30.
    ASSERT_TRUE(c1);
    ASSERT_EQ(c1->Count(), 3);
    EXPECT_EQ(static_cast<T2DLine *>(c1->First())->Pos1.x, 0);
    EXPECT_EQ(static_cast<T2DLine *>(c1->Last())->Pos2.x, 30);
    auto c2 = T2DTrajectoryBody::ExtractChain(work, false);
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->First()->ElType(), etCircle);
    // The chain and the circle have used up the list, so nothing is left to return.
    EXPECT_FALSE(T2DTrajectoryBody::ExtractChain(work, true));
}
