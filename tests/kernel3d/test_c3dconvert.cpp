/*
 * Checks how a kernel solid becomes a body's triangle lists and edges, and how nested 2D contours
 * are told to a contour builder. The body tests hand a scripted solid to SetC3DSolid, let
 * Triangulate copy faces and solid edges, and let PrepareToDraw append the silhouette. What the
 * kernel was asked is read from counters shared by the whole process, so tests remember a count
 * first and compare the difference. The contour tests need no kernel: small recorders stand in for
 * the builder and keep what they are told.
 */
#include "kernel3d/C3DConvert.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Renderer3D.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/GLDraw.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include "fakes/FakeSundrelAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Compares componentwise within Eps. The default of 1e-6 leaves room for single-precision values
// such as 0.6f, which differ from the double 0.6 by about 2e-8.
void ExpectVec(const TVector3d &A, const TVector3d &B, double Eps = 1e-6)
{
    EXPECT_NEAR(A.x, B.x, Eps);
    EXPECT_NEAR(A.y, B.y, Eps);
    EXPECT_NEAR(A.z, B.z, Eps);
}

// A designer building through the fake kernel library beside the tests.
class C3DBodies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The switch must be on before a body is made from this designer. If it did not take, the
        // ASSERT ends SetUp with the loader's message and the test body is not run.
        DS.SetC3D(true);
        ASSERT_TRUE(DS.C3D()) << C3DErrorText().toStdString();
        Body = TObject3D::Create<TSolidBody>(&DS);
        Body->SetMaterialName(QStringLiteral("Body"));
        Oak = DS.MtList()->AddMaterial(QStringLiteral("Oak"));
    }

    // A body holding a built and triangulated normal solid whose first face
    // group carries Oak.
    ISolid *Triangulated()
    {
        ISolid *s = MakeFakeSolid(fskNormal);
        // The body owns the solid from here on, so the returned pointer is good only while the
        // body holds it. EXPECT is used because an ASSERT cannot stand in a function that returns
        // a value.
        EXPECT_TRUE(Body->SetC3DSolid(s));
        // The material has to be on the face before Triangulate, which reads it to choose the
        // material of the new list.
        s->SetFaceMaterial(0, Oak);
        Body->Triangulate();
        return s;
    }

    // Members are destroyed in reverse order, so Body lets go of its object, and with it the
    // solid, while the designer it was created for still exists.
    TDesigner3D DS;
    T3DPtr<TSolidBody> Body;
    TMaterial *Oak = nullptr;
};

} // namespace

// Follows one solid through Triangulate: two face groups give two lists, four solid edges give
// four static edges. Afterwards it goes the other way and writes list materials back to the faces.
TEST_F(C3DBodies, FacesBecomeListsAndEdgesKeepTheirKinds)
{
    ISolid *s = Triangulated();
    // The kernel was told which body it builds for and how finely to divide it: the sag is the
    // body's own accuracy.
    EXPECT_EQ(FakeStats()->BuildUID, Body->UID());
    EXPECT_EQ(FakeStats()->LastSag, Body->ObjectAccuracy());

    // The group with a material of the designer keeps it; the other group's
    // reference is no material, so the body's is used.
    ASSERT_EQ(Body->TriListsCount(), 2);
    EXPECT_EQ(Body->GetTriList(0)->Material(), Oak);
    EXPECT_EQ(Body->GetTriList(1)->Material(), Body->Material());
    ASSERT_EQ(Body->GetTriList(0)->Count(), 2);
    const T3DTriangle &t = Body->GetTriList(0)->GetTriangle(0);
    // The triangle's flat normal is its first vertex normal, not one computed from the corners.
    // The second triangle shows it more plainly, with a tilted normal of (0.6, 0, 0.8).
    ExpectVec(t.Normal, t.Normal1);
    ExpectVec(t.Normal2, TVector3d(0, 0.6f, 0.8f));
    ExpectVec(t.Vertex2, TVector3d(1, 0, 0));
    EXPECT_FLOAT_EQ(t.TexCoord1.x, 0.25f);
    EXPECT_FLOAT_EQ(t.TexCoord1.y, 0.5f);
    const T3DTriangle &u = Body->GetTriList(0)->GetTriangle(1);
    ExpectVec(u.Normal, TVector3d(0.6f, 0, 0.8f));   // its first vertex normal
    ExpectVec(Body->GetTriList(1)->GetTriangle(0).Vertex3, TVector3d(1, 1, 1));

    // Solid edge kinds: 1 line (its extra point ignored), 2 circle, 3 arc, other spline.
    T3DEdgeList *e = Body->Edges();
    // The kernel is told the size of the point buffer, which is its limit when it fills in an
    // edge.
    EXPECT_EQ(FakeStats()->LastMaxVertices, C3DEdgeBufferSize);
    ASSERT_EQ(e->Count(), 4);
    EXPECT_EQ(e->Edges(0).EdgeType(), T3DEdge::e3tLine);
    ASSERT_EQ(e->Edges(0).Count(), 2);
    ExpectVec(e->Edges(0).Last(), TVector3d(1, 2, 0));
    EXPECT_EQ(e->Edges(1).EdgeType(), T3DEdge::e3tCircle);
    EXPECT_EQ(e->Edges(1).Count(), 5);
    EXPECT_EQ(e->Edges(1).Radius(), 1);
    ExpectVec(e->Edges(1).Normal(), TVector3d(0, 0, 1));
    EXPECT_EQ(e->Edges(2).EdgeType(), T3DEdge::e3tArc);
    EXPECT_EQ(e->Edges(2).Count(), 3);
    EXPECT_EQ(e->Edges(3).EdgeType(), T3DEdge::e3tSpline);
    EXPECT_EQ(e->Edges(3).Count(), 4);
    // No drawing pass has been prepared yet, so there is no silhouette and every edge is a static
    // one.
    for (const T3DEdge &edge : *e)
        EXPECT_FALSE(edge.DynamicEdge());

    // Faces take the lists' materials back only when they match one to one.
    Body->WriteMaterialToC3D();
    // Face group 1 started with a reference that is no material of the designer. After the first
    // write it carries the body's material, taken from list 1.
    int32_t n = 0;
    void *mt = nullptr;
    s->GetFaceInfo(1, n, mt);
    EXPECT_EQ(mt, Body->Material());
    Body->GetTriList(1)->SetMaterial(Oak);
    // A third, empty list against two face groups breaks the one-to-one match. The write then
    // changes nothing: face 1 keeps the body's material although list 1 now has Oak.
    Body->NewTriList(nullptr);
    Body->WriteMaterialToC3D();
    s->GetFaceInfo(1, n, mt);
    EXPECT_EQ(mt, Body->Material());
}

// An edge query may claim more points than the buffer can hold. The converter must limit the count
// before copying, or it would read past the buffer's end.
TEST_F(C3DBodies, EdgeCountIsKeptWithinTheBuffer)
{
    ASSERT_TRUE(Body->SetC3DSolid(MakeFakeSolid(fskOverlongEdge)));
    Body->Triangulate();
    ASSERT_EQ(Body->EdgesCount(), 1);
    const T3DEdge &e = Body->Edges()->Edges(0);
    ASSERT_EQ(e.Count(), C3DEdgeBufferSize);
    // The scripted points have their index as x, so the last one kept is number C3DEdgeBufferSize
    // - 1: the buffer is used to its end and no further.
    ExpectVec(e.Last(), TVector3d(C3DEdgeBufferSize - 1, 0, 0));
}

// C3DSolidToBody asks the callback once per face group which list to fill. A null answer drops
// that group, so two questions lead to one list.
TEST_F(C3DBodies, BuildersChooseTheirLists)
{
    ISolid *s = MakeFakeSolid(fskNormal);
    ASSERT_TRUE(Body->SetC3DSolid(s));
    s->SetFaceMaterial(0, Oak);
    std::vector<void *> asked;
    C3DSolidToBody(s, Body.get(), [&](void *Material) {
        asked.push_back(Material);
        return asked.size() == 1 ? Body->NewTriList(Oak) : nullptr;   // the second group is not wanted
    });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], Oak);
    // The callback gets the face's reference as the kernel holds it, even when it is no material
    // of the designer. A callback must not take it for a TMaterial without checking.
    EXPECT_NE(asked[1], nullptr);
    ASSERT_EQ(Body->TriListsCount(), 1);
    EXPECT_EQ(Body->GetTriList(0)->Count(), 2);
}

// Traces the ownership of solids by the count of deletions: one when a solid is replaced, none
// when the same one is set again, one more when the body goes.
TEST_F(C3DBodies, SolidsAreBuiltOwnedAndReleased)
{
    struct TSeen
    {
        std::vector<TObject3D *> Bodies;
    } seen;
    // The event holds a plain function and a context pointer, so the lambda captures nothing and
    // reaches seen through Ctx.
    DS.C3DBuildError = TMethod<TObject3D *>::FromFunction(
        [](void *Ctx, TObject3D *Obj) { static_cast<TSeen *>(Ctx)->Bodies.push_back(Obj); }, &seen);
    const int deleted = FakeStats()->SolidsDeleted;
    ISolid *bad = MakeFakeSolid(fskBuildFails);
    EXPECT_FALSE(Body->SetC3DSolid(bad));
    // A failed build still hands the solid over. The body keeps it and will release it, so the
    // caller must not delete it after a false answer.
    EXPECT_EQ(Body->C3DSolid(), bad);
    ASSERT_EQ(seen.Bodies.size(), 1u);
    EXPECT_EQ(seen.Bodies[0], Body.get());

    EXPECT_TRUE(Body->SetC3DSolid(MakeFakeSolid(fskNormal)));
    // The one deletion is that of the failed solid, released when the new one took its place.
    EXPECT_EQ(FakeStats()->SolidsDeleted, deleted + 1);
    EXPECT_TRUE(Body->SetC3DSolid(Body->C3DSolid()));   // the same solid is kept, not released
    EXPECT_EQ(FakeStats()->SolidsDeleted, deleted + 1);
    Body.reset();
    EXPECT_EQ(FakeStats()->SolidsDeleted, deleted + 2);
}

// With the kernel switched on, the box is asked of the solid, whose own box runs from the origin
// to (10, 20, 30), and is then moved by the given matrix.
TEST_F(C3DBodies, BoxComesFromTheSolid)
{
    TVector3d lo{}, hi{};
    EXPECT_FALSE(Body->CalculateGabarits(lo, hi, IdentityMatrix));   // no solid yet
    Triangulated();
    TMatrix4 mt = IdentityMatrix;
    // Translation sits in the fourth row of the matrix. Moving by 5 along x turns the range 0..10
    // into 5..15 and leaves y and z alone.
    mt.M[3][0] = 5;
    ASSERT_TRUE(Body->CalculateGabarits(lo, hi, mt));
    ExpectVec(lo, TVector3d(5, 0, 0));
    ExpectVec(hi, TVector3d(15, 20, 30));
    Body->SetC3DSolid(MakeFakeSolid(fskNoBox));
    EXPECT_FALSE(Body->CalculateGabarits(lo, hi, mt));

    // Without the switch the triangles decide.
    TDesigner3D own;
    auto b = TObject3D::Create<TSolidBody>(&own);
    b->SetC3DSolid(MakeFakeSolid(fskNormal));
    // This designer's switch is off and Triangulate was not called. The solid's box is not used:
    // the answer is false and hi reads (1, 1, 1) instead of (10, 20, 30).
    EXPECT_FALSE(b->CalculateGabarits(lo, hi, IdentityMatrix));
    ExpectVec(hi, TVector3d(1, 1, 1));
}

// The silhouette depends on the view, so PrepareToDraw asks for it anew and appends it behind the
// static edges as dynamic ones.
TEST_F(C3DBodies, SilhouetteFollowsTheView)
{
    Triangulated();
    // Turning the body makes its own axes differ from the model's. An eye direction passed on
    // without conversion to the body's coordinates would then fail the comparison below.
    Body->RotateX(M_PI / 2);
    const int calls = FakeStats()->GenSilhouetteCalls;
    const int curves = FakeStats()->CurvesDeleted;
    Body->PrepareToDraw(IdentityMatrix);
    T3DEdgeList *e = Body->Edges();
    EXPECT_EQ(FakeStats()->GenSilhouetteCalls, calls + 1);
    ExpectVec(FakeStats()->LastEye, Body->NToObject(TVector3d(0, 0, 1)));
    EXPECT_EQ(FakeStats()->LastPerspective, Body->DS()->Perspective() ? 1 : 0);
    EXPECT_EQ(FakeStats()->LastTolerance, Body->ObjectAccuracy());
    // The three curves belong to the caller once generated. They are deleted after their points
    // have been copied into edges.
    EXPECT_EQ(FakeStats()->CurvesDeleted, curves + 3);
    // Curve kinds: 1 line, 2 arc, 3 circle (the other way round from solid edges).
    ASSERT_EQ(e->Count(), 7);
    EXPECT_EQ(e->Edges(4).EdgeType(), T3DEdge::e3tLine);
    ExpectVec(e->Edges(4).Last(), TVector3d(0, 0, 5));
    EXPECT_EQ(e->Edges(5).EdgeType(), T3DEdge::e3tArc);
    EXPECT_EQ(e->Edges(5).Radius(), 2);
    EXPECT_EQ(e->Edges(5).Count(), 5);
    EXPECT_EQ(e->Edges(6).EdgeType(), T3DEdge::e3tCircle);
    ExpectVec(e->Edges(6).Center(), TVector3d(0, 0, 1));
    // Four static edges come first and three dynamic ones follow, so index 4 is where the tail
    // begins.
    for (int i = 0; i < e->Count(); ++i)
        EXPECT_EQ(e->Edges(i).DynamicEdge(), i >= 4) << i;

    // Once per drawing pass; the next pass replaces the dynamic tail.
    Body->Edges();
    EXPECT_EQ(FakeStats()->GenSilhouetteCalls, calls + 1);
    Body->PrepareToDraw(IdentityMatrix);
    EXPECT_EQ(Body->Edges()->Count(), 7);
    EXPECT_EQ(FakeStats()->GenSilhouetteCalls, calls + 2);

    // With the switch off there are never dynamic edges.
    DS.SetC3D(false);
    // Clearing takes the three dynamic edges off and leaves the four static ones. Neither
    // PrepareToDraw nor UpdateEdges may bring them back or ask the kernel while the switch is off.
    Body->Edges()->ClearDynamicEdges();
    Body->PrepareToDraw(IdentityMatrix);
    Body->UpdateEdges();
    EXPECT_EQ(Body->Edges()->Count(), 4);
    EXPECT_EQ(FakeStats()->GenSilhouetteCalls, calls + 2);
}

namespace {

// Counts meshes handed to the renderer, whatever the mode.
struct TMeshCounter : TNullRenderer
{
    int Meshes = 0;
    void DrawMesh(TTriMesh *) override { ++Meshes; }
};

// Counts Begin calls. A drawn edge makes one strip, so the number of strips is the number of edges
// drawn.
struct TStripCounter : IGLDraw
{
    int Strips = 0;
    void Begin(TGLBeginMode) override { ++Strips; }
    void End() override {}
    void Vertex2d(double, double) override {}
    void Vertex3d(double, double, double) override {}
};

} // namespace

TEST_F(C3DBodies, LinePassesDrawTheStaticEdges)
{
    Triangulated();
    Body->PrepareToDraw(IdentityMatrix);
    ASSERT_EQ(Body->Edges()->Count(), 7);
    TMeshCounter rd;
    TStripCounter gl;
    // Line drawing goes to gl while this scope lives, so it has to be set up before the first
    // Draw.
    TGLDrawScope scope(&gl);
    Body->Draw(&rd);   // a fill pass: the mesh only
    EXPECT_EQ(rd.Meshes, 1);
    EXPECT_EQ(gl.Strips, 0);
    rd.SetMode(rmLines);
    Body->Draw(&rd);
    // The line pass hands over the mesh as well and then draws the edges itself: four strips out
    // of seven edges.
    EXPECT_EQ(rd.Meshes, 2);
    EXPECT_EQ(gl.Strips, 4);   // the static edges, not the silhouette
}

namespace {

// Writes what a contour builder is told, one word per call.
struct TContourRecorder : IC3DContourBuilder
{
    std::vector<std::string> Calls;
    // Filled only by elements, not by the begin and end of a contour, so its size is the number of
    // elements.
    std::vector<void *> Data;
    void BeginContour(bool Outer) override { Calls.push_back(Outer ? "outer" : "hole"); }
    void EndContour() override { Calls.push_back("end"); }
    void AddLine(const T2DPoint &, const T2DPoint &, void *D) override
    {
        Calls.push_back("line");
        Data.push_back(D);
    }
    void AddArc(const T2DPoint &, const T2DPoint &, const T2DPoint &, bool CCW, void *D) override
    {
        Calls.push_back(CCW ? "ccw" : "cw");
        Data.push_back(D);
    }
    void AddCircle(const T2DPoint &, double, bool, void *D) override
    {
        Calls.push_back("circle");
        Data.push_back(D);
    }
};

} // namespace

// Two outlines and a circle inside the first are ordered into a tree and walked. The rounded
// rectangle gives 4 lines and 4 arcs, the circle 1 element, the plain rectangle 4 lines: 8 lines
// and 13 elements, each with the same tag.
TEST(C3DContourWalkers, OutlinesGoBeforeTheirHolesWithTheElementsData)
{
    T2DElemList src;
    src.AddRoundRect(0, 0, 100, 60, 10);
    src.AddCircle(50, 30, 10);
    src.AddRectangle(200, 0, 300, 50);
    TObject tag;
    for (T2DElement *e : src)
        e->Data = &tag;
    TNestedContour tree;
    tree.OrderContours(src);

    TContourRecorder rec;
    AddNestedContourToBuilder(tree, rec);
    int outers = 0;
    for (const std::string &c : rec.Calls)
        outers += c == "outer";
    EXPECT_EQ(outers, 2);
    // The rounded outline with its hole right after it.
    const auto hole = std::find(rec.Calls.begin(), rec.Calls.end(), "hole");
    // Stops the test before the neighbours of hole are read, since the end iterator must not be
    // dereferenced.
    ASSERT_NE(hole, rec.Calls.end());
    EXPECT_EQ(*(hole + 1), "circle");
    EXPECT_EQ(*(hole - 1), "end");
    EXPECT_EQ(std::count(rec.Calls.begin(), rec.Calls.end(), "ccw"), 4);
    EXPECT_EQ(std::count(rec.Calls.begin(), rec.Calls.end(), "line"), 8);
    EXPECT_EQ(std::count(rec.Data.begin(), rec.Data.end(), &tag), 13);

    // A plain list: no contours begun, other kinds passed over.
    TContourRecorder chain;
    T2DElemList path;
    path.AddLine(0, 0, 10, 0);
    path.AddNewList();
    path.AddArc(T2DPoint{10, 0}, T2DPoint{20, 10}, T2DPoint{10, 10}, false);
    // The walker for a plain list passes over the nested list between the line and the arc, and an
    // arc with false as its direction arrives as clockwise.
    AddElemListToContourBuilder(path, chain);
    EXPECT_EQ(chain.Calls, (std::vector<std::string>{"line", "cw"}));
}

namespace {

// Keeps each contour a builder is told: outer flag, the elements' tag and
// their start points.
struct TContourShapes : IC3DContourBuilder
{
    struct TContour
    {
        bool Outer = false;
        void *Tag = nullptr;
        std::vector<T2DPoint> Points;
        // Positive when counter-clockwise.
        double Area() const
        {
            // The shoelace sum over the start points, the remainder joining the last point to the
            // first. For the square (0,0), (100,0), (100,100), (0,100) the terms are 0, 10000,
            // 10000 and 0, giving 10000; the reverse order gives -10000.
            double a = 0;
            for (size_t i = 0; i < Points.size(); ++i) {
                const T2DPoint &p = Points[i], &q = Points[(i + 1) % Points.size()];
                a += p.x * q.y - q.x * p.y;
            }
            return a / 2;
        }
    };
    std::vector<TContour> Contours;
    // Opens the contour that AddLine adds to through Contours.back(), so it has to come before any
    // line.
    void BeginContour(bool Outer) override { Contours.push_back({Outer, nullptr, {}}); }
    void EndContour() override {}
    void AddLine(const T2DPoint &P1, const T2DPoint &, void *D) override
    {
        TContour &c = Contours.back();
        // The first line sets the contour's tag and the later ones must bring the same, which
        // shows that elements of different squares are not mixed.
        EXPECT_TRUE(c.Points.empty() || c.Tag == D);
        c.Tag = D;
        c.Points.push_back(P1);
    }
    // The area is computed from start points alone, which is right only for straight sides. A
    // curve would spoil it and is reported as a failure.
    void AddArc(const T2DPoint &, const T2DPoint &, const T2DPoint &, bool, void *) override { ADD_FAILURE(); }
    void AddCircle(const T2DPoint &, double, bool, void *) override { ADD_FAILURE(); }
};

} // namespace

// Runs both ways of building the tree with both input orders, four combinations, and expects the
// same alternation of outlines and holes each time.
TEST(C3DContourWalkers, NestingLevelsAlternateOuterAndHoleAtAnyDepth)
{
    // Squares nested four deep: an outline, its hole, an island in the hole
    // and a hole in the island; and a plain outline beside them.
    const double sizes[] = {0, 10, 20, 30};
    TObject tags[5];
    for (const bool recursive : {false, true})
        for (const bool innermostFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "full tree " << recursive << ", innermost first " << innermostFirst);
            T2DElemList src;
            const auto add = [&](int k) {
                const int from = src.Count();
                if (k < 4)
                    src.AddRectangle(sizes[k], sizes[k], 100 - sizes[k], 100 - sizes[k]);
                else
                    src.AddRectangle(200, 0, 250, 50);
                // Tags only the elements this call has added. Square k runs from sizes[k] to 100 -
                // sizes[k], so number 3 spans 30..70, inside all the others.
                for (int i = from; i < src.Count(); ++i)
                    src.Objects(i)->Data = &tags[k];
            };
            // Reversed, the order is 4, 3, 2, 1, 0, so inner squares come before those around them
            // and the nesting cannot follow from the input order.
            for (int k = 0; k < 5; ++k)
                add(innermostFirst ? 4 - k : k);
            TNestedContour tree;
            if (recursive)
                tree.OrderContoursRecursive(src);
            else
                tree.OrderContours(src);

            TContourShapes shapes;
            AddNestedContourToBuilder(tree, shapes);
            ASSERT_EQ(shapes.Contours.size(), 5u);
            // Outlines counter-clockwise, holes clockwise, each hole right
            // after its own outline.
            std::vector<void *> order;
            for (const auto &c : shapes.Contours) {
                EXPECT_EQ(c.Points.size(), 4u);
                EXPECT_EQ(c.Area() > 0, c.Outer);
                EXPECT_EQ(c.Outer, c.Tag == &tags[0] || c.Tag == &tags[2] || c.Tag == &tags[4]);
                order.push_back(c.Tag);
            }
            // Position of a tag in the order of contours, or 5 when it is absent. The last check
            // therefore asks only that the plain outline is there, not where.
            const auto at = [&](int k) { return std::find(order.begin(), order.end(), &tags[k]) - order.begin(); };
            EXPECT_EQ(at(1), at(0) + 1);
            EXPECT_EQ(at(3), at(2) + 1);
            EXPECT_LT(at(4), 5);
        }
}
