/*
 * Builds edges and edge lists by hand and checks their geometry, their copies, their drawing and
 * their stored forms against values worked out beforehand. Drawing tests put a recorder in place
 * of the real drawing target and compare the calls it collects. Storage tests turn a list into
 * bytes, read those into another list and compare vertex by vertex, or feed the reader bytes laid
 * out by hand to see where it stops. Several tests configure an edge through the pointer its list
 * returned, so that work comes before the next edge is added.
 */
#include "Kernel3DTestUtil.h"

#include "core/XBSFormat.h"
#include "geometry/GLDraw.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Edges3D.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using Edges3D = Kernel3DTest;

namespace {

// Records the drawing calls of edges.
struct TDrawRecorder : IGLDraw
{
    // Calls in the order they came, each as one string; tests index into this list, so they depend
    // on the exact sequence and clear it between passes.
    std::vector<QString> Calls;
    void Begin(TGLBeginMode Mode) override { Calls.push_back(QStringLiteral("Begin %1").arg(Mode)); }
    void End() override { Calls.push_back(QStringLiteral("End")); }
    void Vertex2d(double, double) override {}
    void Vertex3d(double x, double y, double z) override
    {
        Calls.push_back(QStringLiteral("V %1 %2 %3").arg(x).arg(y).arg(z));
    }
    // The colour is written in hex without padding, so 0xFF reads "Push ff".
    void PushColor(uint32_t C) override { Calls.push_back(QStringLiteral("Push %1").arg(C, 0, 16)); }
    void PopColor() override { Calls.push_back(QStringLiteral("Pop")); }
};

// The edge is built without an owner; a list that takes it in has to set one.
T3DEdge Polyline(std::initializer_list<TVector3d> Pts)
{
    T3DEdge e;
    for (const TVector3d &p : Pts)
        e.AddVertex(p);
    return e;
}

// The list's raw stream form. Comparing two results byte by byte shows whether a list survived a
// round trip unchanged.
QByteArray RawBytes(const T3DEdgeList &L)
{
    TMemoryStream ms;
    L.SaveToStream(ms);
    return ms.ToByteArray();
}

// Errors raised while reading pass through to the caller, and the tests of short data rely on
// that.
void LoadRaw(T3DEdgeList &L, const QByteArray &B)
{
    TPointerStream ps(B.constData(), B.size());
    L.LoadFromStream(ps);
}

// The edges read back are those written, vertex for vertex, grids aside.
void ExpectReadBack(const T3DEdgeList &Read, const T3DEdgeList &Written)
{
    // Points into Written rather than copying, so that list must stay unchanged while the
    // comparison runs.
    std::vector<const T3DEdge *> want;
    for (const T3DEdge &e : Written)
        if (e.EdgeType() != T3DEdge::e3tGrid)
            want.push_back(&e);
    // A failed ASSERT leaves only this helper and the calling test runs on, but the loop below is
    // then never entered with unequal counts.
    ASSERT_EQ(Read.Count(), int(want.size()));
    for (int i = 0; i < Read.Count(); ++i) {
        EXPECT_EQ(Read[i].EdgeType(), want[size_t(i)]->EdgeType()) << i;
        ASSERT_EQ(Read[i].Count(), want[size_t(i)]->Count()) << i;
        for (int v = 0; v < Read[i].Count(); ++v)
            ExpectVec(Read[i].Vertices(v), want[size_t(i)]->Vertices(v));
    }
}

} // namespace

TEST_F(Edges3D, DirLengthAndTrimming)
{
    // Ends 0.0005 apart count as the same point, so there is no direction to normalise and the
    // answer falls back to the Z axis.
    EXPECT_TRUE(IsEqualVectors(Polyline({{1, 1, 1}, {1.0005, 1, 1}}).Dir(), TVector3d(0, 0, 1)));
    ExpectVec(Polyline({{0, 0, 0}, {0, 5, 0}}).Dir(), TVector3d(0, 1, 0));

    T3DEdge e = Polyline({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}});
    EXPECT_DOUBLE_EQ(e.Length(), 7);
    // A length beyond the 7 the edge has changes nothing: trimming only shortens and never extends
    // the last segment.
    e.SetLength(10);
    EXPECT_EQ(e.Count(), 3);
    // The first segment uses up 3 of the 5, so the last vertex moves to 2 along the second one,
    // giving (3, 2, 0).
    e.SetLength(5);
    ASSERT_EQ(e.Count(), 3);
    ExpectVec(e.Vertices(2), TVector3d(3, 2, 0));
    // Now the cut falls inside the first segment, so the third vertex is dropped and the second
    // becomes the end at x = 1.
    e.SetLength(1);
    ASSERT_EQ(e.Count(), 2);
    ExpectVec(e.Last(), TVector3d(1, 0, 0));
    EXPECT_THROW(e.Vertices(2), EListError);
}

TEST_F(Edges3D, VerticesBeyondTheInlinePairSurviveCopiesAndMoves)
{
    // Forty vertices are far more than the two held in the edge itself, so copy, move and
    // assignment must all handle the separate storage.
    T3DEdge e;
    for (int i = 0; i < 40; ++i)
        e.AddVertex(TVector3d(i, 0, 0));
    T3DEdge c = e.Clone();
    T3DEdge m = std::move(e);
    ASSERT_EQ(c.Count(), 40);
    ASSERT_EQ(m.Count(), 40);
    EXPECT_EQ(m.Vertices(39).x, 39);
    // Shrinking first makes the assignment below grow the vertex list again from 1 to 40.
    c.SetCount(1);
    c = m;
    EXPECT_EQ(c.Count(), 40);
    EXPECT_EQ(c.Vertices(20).x, 20);
}

// Circle and grid values live apart from the edge: each copy owns its own,
// a move takes them, and an edge without any reads zeros. A line edge stays
// small, as a model holds thousands of them.
TEST_F(Edges3D, CircleAndGridValuesFollowCopiesAndMoves)
{
    static_assert(sizeof(T3DEdge) <= 96, "a line edge holds no circle or grid values");
    T3DEdge line;
    ExpectVec(line.Center(), TVector3d(0, 0, 0));
    ExpectVec(line.Dir1(), TVector3d(0, 0, 0));
    EXPECT_EQ(line.Radius(), 0);
    EXPECT_EQ(line.Count1(), 0);
    EXPECT_FALSE(line.TwoSided());

    T3DEdge arc(nullptr, T3DEdge::e3tArc);
    arc.SetCenter(TVector3d(1, 2, 3));
    arc.SetNormal(TVector3d(0, 0, 1));
    arc.SetRadius(5);
    T3DEdge copy = arc;
    // Changing the source after the copy would show through in the copy if both shared one block
    // of circle values.
    arc.SetCenter(TVector3d(7, 7, 7));
    ExpectVec(copy.Center(), TVector3d(1, 2, 3));
    EXPECT_EQ(copy.Radius(), 5);
    // The target was a plain line without circle values, so assignment has to create them as well
    // as change the edge type.
    line = copy;
    copy.SetRadius(9);
    EXPECT_EQ(line.Radius(), 5);
    EXPECT_EQ(line.EdgeType(), T3DEdge::e3tArc);
    T3DEdge moved = std::move(copy);
    EXPECT_EQ(moved.Radius(), 9);

    // A circle that never had a centre moves with the matrix, as one holding
    // zeros does; the centre a line does not use stays.
    T3DEdge circle(nullptr, T3DEdge::e3tCircle);
    // No setter has run on this circle, so the transform itself must bring the centre into being
    // before moving it.
    circle.Transform(MakeTranslationMatrixV(TVector3d(10, 0, 0)));
    ExpectVec(circle.Center(), TVector3d(10, 0, 0));
    T3DEdge plain;
    plain.Transform(MakeTranslationMatrixV(TVector3d(10, 0, 0)));
    ExpectVec(plain.Center(), TVector3d(0, 0, 0));

    T3DEdge grid(nullptr, T3DEdge::e3tGrid);
    grid.SetPos(TVector3d(1, 0, 0));
    grid.SetDir1(TVector3d(1, 0, 0));
    grid.SetDir2(TVector3d(0, 1, 0));
    grid.SetCount1(3);
    grid.SetStep2(2.5);
    grid.SetTwoSided(true);
    T3DEdge assigned;
    assigned.Assign(grid);
    // Changed after Assign for the same reason as above: the assigned grid must keep its own count
    // of 3.
    grid.SetCount1(8);
    EXPECT_EQ(assigned.Count1(), 3);
    EXPECT_EQ(assigned.Step2(), 2.5);
    EXPECT_TRUE(assigned.TwoSided());
    // The grid normal follows from the two directions: X cross Y gives Z.
    ExpectVec(assigned.GridNormal(), TVector3d(0, 0, 1));
    // Assign takes the values of the source's kind only.
    T3DEdge fromLine(nullptr, T3DEdge::e3tArc);
    fromLine.SetRadius(4);
    // The source is a line, so the type changes but the radius of 4 stays behind in the target.
    fromLine.Assign(T3DEdge());
    EXPECT_EQ(fromLine.Radius(), 4);
    EXPECT_EQ(fromLine.EdgeType(), T3DEdge::e3tLine);
}

TEST_F(Edges3D, ListOperationsKeepTheOwnerAndTheOrder)
{
    TTestBox *b = NewBox();
    T3DEdgeList &L = *b->Edges();
    EXPECT_EQ(b->EdgesCount(), 0);
    L.AddLine({0, 0, 0}, {1, 0, 0});
    L.AddLine({1, 0, 0}, {1, 1, 0});
    // This one is added as a ready edge without an owner, unlike the two lines made by the list,
    // yet it must end up owned by the box too.
    L.Add(Polyline({{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}));
    for (const T3DEdge &e : L)
        EXPECT_EQ(e.Owner(), b);
    EXPECT_EQ(L.IndexOf(&L[1]), 1);
    T3DEdge stray;
    EXPECT_EQ(L.IndexOf(&stray), -1);

    // Reverses both the order of the edges and the vertices in each, so the chain stays connected.
    // The three-vertex edge comes first, and the former first line now runs from (1, 0, 0) to (0,
    // 0, 0) at the end.
    L.InvertDirection();
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L[0].Count(), 3);
    ExpectVec(L[0].First(), TVector3d(0, 0, 0));
    ExpectVec(L[2].First(), TVector3d(1, 0, 0));
    ExpectVec(L[2].Last(), TVector3d(0, 0, 0));

    // Dynamic edges are the tail; clearing them leaves the static ones.
    L.ClearDynamicEdges();
    EXPECT_EQ(L.Count(), 3);
    L.AddLine({0, 0, 0}, {0, 0, 1})->SetDynamicEdge(true);
    L.AddLine({0, 0, 0}, {0, 0, 2})->SetDynamicEdge(true);
    L.ClearDynamicEdges();
    EXPECT_EQ(L.Count(), 3);
    // Index 3 is one past the last of three edges and must be refused rather than ignored.
    EXPECT_THROW(L.Delete(3), EListError);
    L.Clear();
    EXPECT_THROW(L.Last(), EListError);
    b->ClearBindings();
    EXPECT_FALSE(b->HasEdges());
}

TEST_F(Edges3D, GridCountsAndDrawing)
{
    TTestBox *b = NewBox();
    // Only whole steps are counted: 100 / 30 gives 3 and 50 / 20 gives 2. The directions are
    // stored with unit length, and the position is the edge's single vertex.
    T3DEdge *g = b->Edges()->AddGrid({0, 0, 0}, {100, 0, 0}, {0, 50, 0}, 30, 20);
    EXPECT_EQ(g->Count1(), 3);
    EXPECT_EQ(g->Count2(), 2);
    ExpectVec(g->Dir1(), TVector3d(1, 0, 0));
    EXPECT_EQ(g->Count(), 1);

    TDrawRecorder rec;
    TGLDrawScope scope(&rec);
    // The grid's normal (0, 0, 1) faces the default view direction (0, 0, -1).
    g->DrawLines();
    // Begin and End, plus two vertices for each of 3 + 2 lines, makes 12 calls. A line spans count
    // times step, so those along Y end at 2 * 20 = 40 and those along X at 3 * 30 = 90, not at the
    // 100 and 50 passed in.
    ASSERT_EQ(rec.Calls.size(), size_t(2 + 2 * (3 + 2)));
    EXPECT_EQ(rec.Calls[1], QStringLiteral("V 0 0 0"));
    EXPECT_EQ(rec.Calls[2], QStringLiteral("V 0 40 0"));
    EXPECT_EQ(rec.Calls[10], QStringLiteral("V 90 20 0"));
    rec.Calls.clear();
    g->InvertDirection();   // vertices only: still facing
    // Turning one direction round flips the normal to (0, 0, -1), away from the viewer, so a
    // one-sided grid draws nothing at all.
    g->SetDir2(TVector3d(0, -1, 0));
    g->DrawLines();
    EXPECT_TRUE(rec.Calls.empty());
    g->SetTwoSided(true);
    g->DrawLines();
    EXPECT_FALSE(rec.Calls.empty());
}

TEST_F(Edges3D, OwnColourIsDrawnOnlyInNormalPasses)
{
    TTestBox *b = NewBox();
    b->Edges()->AddLine({0, 0, 0}, {1, 0, 0})->SetColor(0xFF);
    b->Edges()->AddPoint(2, 0, 0);
    TDrawRecorder rec;
    TGLDrawScope scope(&rec);
    b->Edges()->DrawLines(DS.Render());
    // The coloured line gives Push, Begin, two vertices, End and Pop, which puts Pop at index 5.
    // The point has no colour of its own and adds only Begin, vertex and End.
    EXPECT_EQ(rec.Calls.front(), QStringLiteral("Push ff"));
    EXPECT_EQ(rec.Calls[5], QStringLiteral("Pop"));
    EXPECT_EQ(rec.Calls.size(), size_t(6 + 3));
    rec.Calls.clear();
    // With the selected state on top the edge's own colour is left out, so the first call is
    // already a Begin.
    DS.Render()->PushState(rosSelected);
    b->Edges()->DrawLines(DS.Render());
    DS.Render()->PopState();
    EXPECT_EQ(rec.Calls.front(), QStringLiteral("Begin 3"));
}

TEST_F(Edges3D, StaticAndDynamicPassesAndThePrintedList)
{
    TTestBox *b = NewBox();
    T3DEdgeList &L = *b->Edges();
    // Dynamic edges must form the tail of the list, so the flag is set on the last two only.
    for (int i = 0; i < 4; ++i)
        L.AddPoint(i, 0, 0)->SetDynamicEdge(i >= 2);
    TDrawRecorder rec;
    TGLDrawScope scope(&rec);
    // Keeps the vertex calls only and empties the recorder, so each pass is judged by itself.
    auto drawn = [&] {
        std::vector<QString> v;
        for (const QString &c : rec.Calls)
            if (c.startsWith(QLatin1Char('V')))
                v.push_back(c);
        rec.Calls.clear();
        return v;
    };
    L.DrawStaticLines(DS.Render());
    EXPECT_EQ(drawn(), (std::vector<QString>{QStringLiteral("V 0 0 0"), QStringLiteral("V 1 0 0")}));
    // Dynamic lines are walked from the end of the list backwards, hence 3 before 2.
    L.DrawDynamicLines(DS.Render());
    EXPECT_EQ(drawn(), (std::vector<QString>{QStringLiteral("V 3 0 0"), QStringLiteral("V 2 0 0")}));

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("edges.xml"));
    // The printed list holds all four edges, dynamic ones included, whereas the raw stream leaves
    // those out.
    L.PrintToFile(name);
    TNativeXml x;
    x.LoadFromFile(name);
    EXPECT_EQ(x.Root().Name(), QByteArray("Edges"));
    EXPECT_EQ(x.Root().NodeCount(), 4);
}

TEST_F(Edges3D, TransformToArc)
{
    TTestBox *b = NewBox();
    T3DEdgeList &L = *b->Edges();
    L.AddLine({0, 0, 0}, {1, 0, 0});
    // Two vertices do not determine a circle, so a plain line is refused.
    EXPECT_FALSE(L.TransformToArc(0));
    T3DEdge *p = L.AddSpline();
    // Eight points 0.3 radians apart on a circle of radius 10 round (5, 7), in the plane z = 2;
    // the conversion must find that centre and radius from the points alone.
    for (int i = 0; i < 8; ++i)
        p->AddVertex(TVector3d(5 + 10 * std::cos(i * 0.3), 7 + 10 * std::sin(i * 0.3), 2));
    ASSERT_TRUE(L.TransformToArc(1));
    const T3DEdge &a = L[1];
    EXPECT_TRUE(a.IsArc());
    EXPECT_EQ(a.Count(), 8);
    ExpectVec(a.Center(), TVector3d(5, 7, 2), 1e-9);
    EXPECT_NEAR(a.Radius(), 10, 1e-9);
    EXPECT_EQ(a.Owner(), b);
    // A polyline off its circle by more than the tolerance stays.
    L[1].SetEdgeType(T3DEdge::e3tSpline);
    // Scaling by 1.01 about the origin moves this vertex roughly 0.19 off the circle.
    L[1].SetVertices(3, L[1].Vertices(3) * 1.01);
    EXPECT_FALSE(L.TransformToArc(1));
    EXPECT_FALSE(L[1].IsArc());
}

TEST_F(Edges3D, CircleApproximationLiesOnTheCircle)
{
    TTestBox *b = NewBox();
    T3DEdge *c = b->Edges()->AddCircle();
    c->SetCenter({10, 0, 0});
    // With the normal along X the circle lies in the plane x = 10, which the loop checks along
    // with the distance from the centre.
    c->SetNormal({1, 0, 0});
    c->SetRadius(5);
    c->Approximate();
    ASSERT_GT(c->Count(), 8);
    for (const TVector3d &v : c->VertList()) {
        EXPECT_NEAR(VectorDistance(v, c->Center()), 5, 1e-9);
        EXPECT_NEAR(v.x, 10, 1e-9);
    }
    const int n = c->Count();
    c->Approximate();   // only for an edge without vertices
    EXPECT_EQ(c->Count(), n);
}

TEST_F(Edges3D, SubdivideEdges)
{
    TTestBox *b = NewBox();
    T3DEdgeList &L = *b->Edges();
    L.AddLine({0, 0, 0}, {10, 0, 0});
    L.Add(Polyline({{0, 0, 0}, {2, 0, 0}}));
    // A zero, negative or NaN length gives no usable step and must leave the list alone. NaN needs
    // care, as every ordered comparison with it is false.
    for (double bad : {0.0, -1.0, std::nan("")}) {
        L.SubdivideEdges(bad);
        EXPECT_EQ(L.Count(), 2);
    }
    L.SubdivideEdges(3);
    ASSERT_EQ(L.Count(), 5);
    // The line of 10 becomes pieces of 3, 3, 3 and a rest of 1, placed where the line stood. The
    // edge of length 2 is already short enough and follows them whole.
    const double ends[] = {3, 6, 9, 10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(L[i].Last().x, ends[i], 1e-12) << i;
        EXPECT_LE(L[i].Length(), 3 + GeomAccuracy);
    }
    EXPECT_NEAR(L[4].Length(), 2, 1e-12);

    // Cut points of an arc are pushed out onto its circle.
    T3DEdgeList A(b);
    T3DEdge *arc = A.AddArc();
    arc->SetCenter({0, 0, 0});
    arc->SetNormal({0, 0, 1});
    arc->SetRadius(10);
    // Neighbouring vertices are about 2.49 apart, so cuts at 4 fall between them. Halfway along
    // such a chord the distance from the centre is only about 9.92, which the tolerance of 1e-9
    // would catch if the cut were not pushed out.
    for (int i = 0; i <= 6; ++i)
        arc->AddVertex(TVector3d(10 * std::cos(i * 0.25), 10 * std::sin(i * 0.25), 0));
    A.SubdivideEdges(4);
    ASSERT_GT(A.Count(), 3);
    for (const T3DEdge &e : A) {
        EXPECT_TRUE(e.IsArc());
        for (const TVector3d &v : e.VertList())
            EXPECT_NEAR(v.Length(), 10, 1e-9);
    }

    // An arc whose stored centre does not fit its vertices (radius 0, as a
    // damaged file gives) is still cut along its polyline, and ends.
    T3DEdgeList D(b);
    T3DEdge *bad = D.AddArc();
    bad->AddVertex({0, 0, 0});
    bad->AddVertex({10, 0, 0});
    D.SubdivideEdges(1);
    EXPECT_EQ(D.Count(), 10);

    // Far from the origin a cut can round back onto the segment's start:
    // the rest then stays one edge instead of being cut for ever.
    T3DEdgeList F(b);
    // Near 1e16 neighbouring doubles are 2 apart, so 1e16 + 1 rounds back to 1e16 and a step of 1
    // makes no progress.
    F.AddLine({1e16, 1e16, 0}, {1e16 + 134, 1e16, 0});
    F.SubdivideEdges(1);
    EXPECT_LE(F.Count(), 135);
}

TEST_F(Edges3D, ConvertToContour)
{
    TTestBox *b = NewBox();
    T3DEdgeList &L = *b->Edges();
    // Two of its three segments remain once the one that changes only in z is left out; with the
    // circle and the arc that makes four elements.
    L.Add(Polyline({{0, 0, 5}, {10, 0, 5}, {10, 0, 7}, {10, 10, 7}}));   // the vertical step is skipped
    T3DEdge *c = L.AddCircle();
    c->SetCenter({50, 50, 0});
    c->SetNormal({0, 0, -1});
    c->SetRadius(4);
    T3DEdge *a = L.AddArc();
    a->SetCenter({0, 0, 0});
    a->SetNormal({0, 0, 1});
    a->SetRadius(1);
    a->AddVertex({1, 0, 0});
    a->AddVertex({0, 1, 0});
    a->AddVertex({-1, 0, 0});
    T2DElemList dest;
    L.ConvertToContour(dest);
    ASSERT_EQ(dest.Count(), 4);
    EXPECT_EQ(dest.Objects(2)->ElType(), etCircle);
    EXPECT_EQ(dest.Objects(3)->ElType(), etArc);
}

TEST_F(Edges3D, EnumeratorWalksAllVerticesSkippingEmptyEdges)
{
    T3DEdgeList L(nullptr);
    // Empty splines stand at the front, in the middle and at the end, so the enumerator must skip
    // them at each of these places.
    L.AddSpline();
    L.AddLine({1, 0, 0}, {2, 0, 0});
    L.AddSpline();
    L.AddPoint(3, 0, 0);
    L.AddSpline();
    auto en = L.GetEnumerator();
    std::vector<double> xs;
    while (en->MoveNext())
        xs.push_back(en->GetCurrent().x);
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 3}));
    // Asking again after the end must still answer false.
    EXPECT_FALSE(en->MoveNext());
}

TEST_F(Edges3D, RawStreamLayoutOfOneLine)
{
    T3DEdgeList L(nullptr);
    L.AddLine({1, 2, 3}, {4, 5, 6});
    L.AddLine({0, 0, 0}, {0, 0, 1})->SetDynamicEdge(true);
    QByteArray expected;
    auto i32 = [&](int32_t v) { expected.append(reinterpret_cast<const char *>(&v), 4); };
    auto f64 = [&](double v) { expected.append(reinterpret_cast<const char *>(&v), 8); };
    // The layout is the edge count, then for each edge its type, its vertex count and the
    // coordinates as doubles. One line takes 4 + 4 + 4 + 48 = 60 bytes.
    i32(1);   // the dynamic edge is not stored
    i32(1);
    i32(2);
    for (double v : {1, 2, 3, 4, 5, 6})
        f64(v);
    EXPECT_EQ(RawBytes(L), expected);
}

TEST_F(Edges3D, StoredFormsRoundTripAndGiveCirclesTheirRadius)
{
    TTestBox *b = NewBox();
    T3DEdgeList &L = *b->Edges();
    L.AddPoint(1, 2, 3);
    L.AddLine({0, 0, 0}, {1, 1, 1});
    T3DEdge *c = L.AddCircle();
    c->SetCenter({1, 1, 0});
    c->SetNormal({0, 0, 1});
    c->SetRadius(2);
    c->Approximate();
    const int circleCount = c->Count();   // c points into the list until it grows
    // No radius is set for this arc. After reading it must be 3, the distance from the centre to
    // its vertices.
    T3DEdge *a = L.AddArc();
    a->SetCenter({0, 0, 0});
    a->SetNormal({0, 0, -1});
    a->AddVertex({3, 0, 0});
    a->AddVertex({0, 3, 0});
    T3DEdge *s = L.AddSpline();
    s->AddVertex({7, 7, 7});

    // Run on the result of all three stored forms, so they must agree on types, counts and derived
    // radii.
    auto check = [&](const T3DEdgeList &R) {
        ASSERT_EQ(R.Count(), 5);
        EXPECT_EQ(R[0].EdgeType(), T3DEdge::e3tPoint);
        EXPECT_EQ(R[1].EdgeType(), T3DEdge::e3tLine);
        ExpectVec(R[1].Last(), TVector3d(1, 1, 1));
        EXPECT_EQ(R[2].EdgeType(), T3DEdge::e3tCircle);
        EXPECT_EQ(R[2].Count(), circleCount);
        EXPECT_NEAR(R[2].Radius(), 2, 1e-9);
        EXPECT_EQ(R[3].EdgeType(), T3DEdge::e3tArc);
        EXPECT_NEAR(R[3].Radius(), 3, 1e-12);
        ExpectVec(R[3].Normal(), TVector3d(0, 0, -1));
        EXPECT_EQ(R[4].EdgeType(), T3DEdge::e3tSpline);
        ASSERT_EQ(R[4].Count(), 1);
        ExpectVec(R[4].First(), TVector3d(7, 7, 7));
    };

    T3DEdgeList raw(b);
    LoadRaw(raw, RawBytes(L));
    check(raw);

    TXBSDoc doc;
    L.SaveTo(doc.NodeNew("Edges"));
    TMemoryStream docBytes;
    doc.SaveToStream(docBytes);
    TXBSDoc doc2;
    // Writing left the position at the end, so the stream is rewound before it is read.
    docBytes.SetPosition(0);
    doc2.LoadFromStream(docBytes);
    T3DEdgeList xbs(b);
    xbs.LoadFrom(doc2.FindNode("Edges"));
    check(xbs);
    // A missing node leaves the list as it was instead of clearing it.
    xbs.LoadFrom(nullptr);
    EXPECT_EQ(xbs.Count(), 5);

    TNativeXml xml("Edges");
    L.SaveToXml(xml.Root());
    TNativeXml xml2("Edges");
    xml2.LoadFromBytes(xml.SaveToBytes());
    T3DEdgeList x(b);
    x.LoadFromXml(xml2.Root());
    check(x);
}

TEST_F(Edges3D, RawStreamReadsBackEveryEdgeItWrites)
{
    T3DEdgeList L(nullptr);
    // Edges with fewer vertices than their type normally has must keep exactly that number; the
    // reader may not fill them up to two, or to one for a point.
    L.AddLine({0, 0, 0}, {0, 0, 0})->SetCount(0);
    L.AddLine({1, 2, 3}, {0, 0, 0})->SetCount(1);
    L.AddPoint(0, 0, 0)->SetCount(0);
    L.AddLine({0, 0, 0}, {1, 1, 0})->AddVertex({2, 2, 0});
    T3DEdge *s = L.AddSpline();
    // A long count is valid when its vertices are really there; the same 2001 without them counts
    // as damage in another test.
    for (int i = 0; i < 2001; ++i)
        s->AddVertex(TVector3d(i, -i, 0.5));
    L.AddGrid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.5, 0.5);   // the raw form cannot hold one
    L.AddLine({4, 5, 6}, {7, 8, 9});

    const QByteArray bytes = RawBytes(L);
    T3DEdgeList R(nullptr);
    LoadRaw(R, bytes);
    ExpectReadBack(R, L);
    // The grid is missing from the first bytes too, so both writings can be equal.
    EXPECT_EQ(RawBytes(R), bytes);
}

TEST_F(Edges3D, DocumentAndXmlReadBackEveryEdgeTheyWrite)
{
    T3DEdgeList L(nullptr);
    L.AddLine({0, 0, 0}, {0, 0, 0})->SetCount(0);
    L.AddPoint(0, 0, 0)->SetCount(0);
    L.AddLine({1, 2, 3}, {0, 0, 0})->SetCount(1);
    L.AddLine({0, 0, 0}, {1, 1, 0})->AddVertex({2, 2, 0});   // a polyline
    L.AddGrid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.5, 0.5);     // no form can hold one
    T3DEdge *c = L.AddCircle();
    c->SetCenter({1, 0, 0});
    c->SetNormal({0, 0, 1});
    // The radius is left unset; the reader derives 2 from the centre (1, 0, 0) and this vertex.
    c->AddVertex({3, 0, 0});
    L.AddSpline()->AddVertex({7, 7, 7});
    L.AddLine({4, 5, 6}, {7, 8, 9});

    // Each form through its bytes, then written again to the same bytes.
    const std::function<QByteArray(const T3DEdgeList &)> save[] = {
        [](const T3DEdgeList &E) {
            TXBSDoc doc;
            E.SaveTo(&doc);
            return doc.RawByteStr();
        },
        [](const T3DEdgeList &E) {
            TNativeXml xml("Edges");
            E.SaveToXml(xml.Root());
            return xml.SaveToBytes();
        }};
    const std::function<void(T3DEdgeList &, const QByteArray &)> load[] = {
        [](T3DEdgeList &E, const QByteArray &B) {
            TXBSDoc doc;
            TPointerStream p(B.constData(), B.size());
            doc.LoadFromStream(p);
            E.LoadFrom(&doc);
        },
        [](T3DEdgeList &E, const QByteArray &B) {
            TNativeXml xml;
            xml.LoadFromBytes(B);
            E.LoadFromXml(xml.Root());
        }};
    // Form 0 is the binary document, form 1 the XML; the two arrays must keep the same order.
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        const QByteArray bytes = save[form](L);
        T3DEdgeList R(nullptr);
        load[form](R, bytes);
        ExpectReadBack(R, L);
        // Index 4 is the circle, which stood at 5 in the source list until the grid before it was
        // left out.
        EXPECT_NEAR(R[4].Radius(), 2, 1e-12);
        EXPECT_EQ(save[form](R), bytes);
    }
    // Reading leaves the XML as it was: a record without points gains none.
    TNativeXml xml("Edges");
    // A record with a type and nothing else still counts as an edge.
    xml.Root().NodeNew("Edge").WriteInteger("Type", T3DEdge::e3tLine);
    const QByteArray before = xml.SaveToBytes();
    T3DEdgeList R(nullptr);
    R.LoadFromXml(xml.Root());
    EXPECT_EQ(xml.SaveToBytes(), before);
    EXPECT_EQ(R.Count(), 1);
}

TEST_F(Edges3D, RawStreamStopsAtGridsImplausibleCountsAndShortData)
{
    QByteArray b;
    auto i32 = [&](int32_t v) { b.append(reinterpret_cast<const char *>(&v), 4); };
    auto vec = [&](double x) {
        for (double v : {x, 0.0, 0.0})
            b.append(reinterpret_cast<const char *>(&v), 8);
    };
    // A grid (as other writers store it) ends the reading; edges before stay.
    i32(3);
    i32(T3DEdge::e3tLine);
    i32(2);
    vec(0);
    vec(1);
    i32(T3DEdge::e3tGrid);
    i32(1);
    vec(0);
    i32(T3DEdge::e3tLine);
    i32(2);
    vec(2);
    vec(3);
    T3DEdgeList R(nullptr);
    R.AddPoint(9, 9, 9);   // reading starts from an empty list
    LoadRaw(R, b);
    ASSERT_EQ(R.Count(), 1);
    ExpectVec(R[0].Last(), TVector3d(1, 0, 0));

    // Counts that cannot be right end the reading: negative ones, and long
    // ones whose vertices are not there. Edges before stay.
    struct
    {
        int32_t Type, Count;
    } damaged[] = {{T3DEdge::e3tSpline, 2001}, {T3DEdge::e3tPoint, 1 << 30}, {T3DEdge::e3tLine, -1},
                   {T3DEdge::e3tArc, -5}, {T3DEdge::e3tSpline, INT32_MAX}};
    for (const auto &d : damaged) {
        b.clear();
        i32(3);
        i32(T3DEdge::e3tPoint);
        i32(1);
        vec(5);
        i32(d.Type);
        // Arc records carry centre and normal between the type and the vertex count; without them
        // the reader would take other bytes for the count.
        if (d.Type == T3DEdge::e3tArc) {
            vec(0);
            vec(0);
        }
        i32(d.Count);
        // One vertex, 24 bytes, follows whatever the count says, while 2001 vertices would need
        // 48024.
        vec(6);
        LoadRaw(R, b);
        ASSERT_GE(R.Count(), 1) << d.Type << " " << d.Count;
        ExpectVec(R[0].First(), TVector3d(5, 0, 0));
        EXPECT_LE(R.Count(), 2);
        // The reader may drop the damaged edge or keep it empty, and either passes; it may not
        // keep vertices for it.
        if (R.Count() == 2) {
            EXPECT_EQ(R[1].Count(), 0);
        }
    }

    // Short data raises the stream's read error.
    T3DEdgeList L(nullptr);
    L.AddLine({0, 0, 0}, {1, 0, 0});
    L.AddLine({2, 0, 0}, {3, 0, 0});
    const QByteArray full = RawBytes(L);
    // Thirty bytes are the whole last vertex and 6 bytes of the one before, so the second line
    // breaks off in its first vertex.
    EXPECT_THROW(LoadRaw(R, full.left(full.size() - 30)), EReadError);

    // The edges read before the error stay, and only they: a line cut in its
    // last vertex is not kept half read.
    T3DEdgeList T(nullptr);
    T.AddLine({0, 0, 0}, {1, 0, 0});
    T.AddLine({5, 0, 0}, {6, 0, 0});
    const QByteArray two = RawBytes(T);
    // Here 14 of the last vertex's 24 bytes remain, so the second line already has one whole
    // vertex when the error comes.
    EXPECT_THROW(LoadRaw(R, two.left(two.size() - 10)), EReadError);
    ASSERT_EQ(R.Count(), 1);
    ASSERT_EQ(R[0].Count(), 2);
    ExpectVec(R[0].Last(), TVector3d(1, 0, 0));
    // So does an arc whose centre is cut.
    T3DEdgeList A(nullptr);
    A.AddPoint(7, 0, 0);
    A.AddPoint(8, 0, 0);
    QByteArray arc = RawBytes(A);
    b.clear();
    i32(T3DEdge::e3tArc);
    vec(1);
    // Four bytes of type and the first half of the 24-byte centre.
    arc += b.left(4 + 12);
    int32_t three = 3;
    // Raises the stored edge count from 2 to 3; otherwise the reader would stop after the two
    // points and never reach the cut arc.
    std::memcpy(arc.data(), &three, 4);
    EXPECT_THROW(LoadRaw(R, arc), EReadError);
    ASSERT_EQ(R.Count(), 2);
    ExpectVec(R[1].First(), TVector3d(8, 0, 0));
}

TEST_F(Edges3D, BindingsCopyEdgesInWorldCoordinates)
{
    TTestBox *a = NewBox();
    a->SetPosition({100, 0, 0});
    a->Edges()->AddLine({0, 0, 0}, {10, 0, 0});
    TTestBox *b = NewBox();
    b->AddBindings(a, true);
    // The same edge bound twice: with true it arrives moved by the source's position, with false
    // in the source's own coordinates.
    b->AddBindings(a, false);
    ASSERT_EQ(b->EdgesCount(), 2);
    ExpectVec(b->Edges()->Edges(0).First(), TVector3d(100, 0, 0));
    ExpectVec(b->Edges()->Edges(1).First(), TVector3d(0, 0, 0));
    EXPECT_EQ(b->Edges()->Edges(0).Owner(), b);
    // A copy without an owner has no position to refer to, so its vertices are turned into world
    // coordinates: 10 + 100 = 110.
    const T3DEdge w = a->Edges()->Edges(0).CloneWOOwner();
    EXPECT_EQ(w.Owner(), nullptr);
    ExpectVec(w.Last(), TVector3d(110, 0, 0));
    ExpectVec(a->Edges()->Edges(0).GLast(), TVector3d(110, 0, 0));
    // Source and target are the same list here. Only the two edges present at the start may be
    // copied, or the walk would chase its own additions.
    b->AddBindings(b, false);
    EXPECT_EQ(b->EdgesCount(), 4);
}
