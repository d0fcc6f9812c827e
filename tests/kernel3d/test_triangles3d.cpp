/*
 * Exercises TTriangleList on its own or inside a small mesh: owner changes, geometry, texture
 * mapping and the two stored forms. The second half checks how sides shared by two triangles are
 * paired, which sides end up flagged as edges and which are kept as silhouette candidates for a
 * view. Expected counts come from shapes small enough to count their sides by hand.
 */
#include "Kernel3DTestUtil.h"

#include "core/StreamWrapper.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/TriangleEdges3D.h"
#include "kernel3d/Triangles3D.h"
#include "platform/Classes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A mesh stand-in: keeps the lists that join it.
class TTestMesh : public TObject3D, public ITriangleListOwner
{
    TV_3D_CLASS(TTestMesh)
public:
    // The pointers are not owned. A list adds itself when it gets this owner and removes itself
    // when it moves away or is destroyed.
    std::vector<TTriangleList *> Lists;
    void TriangleListAttached(TTriangleList *L) override { Lists.push_back(L); }
    void TriangleListDetached(TTriangleList *L) override
    {
        auto it = std::find(Lists.begin(), Lists.end(), L);
        if (it != Lists.end())
            Lists.erase(it);
    }
};

QByteArray Raw(const TTriangleList &L)
{
    TMemoryStream ms;
    L.SaveToStream(ms);
    return ms.ToByteArray();
}

void LoadRaw(TTriangleList &L, const QByteArray &B)
{
    TPointerStream ps(B.constData(), B.size());
    L.LoadFromStream(ps);
}

T3DTriangle &AddTri(TTriangleList &L, const TVector3d &A, const TVector3d &B, const TVector3d &C)
{
    // Normals come from the corners, so tests that need others set them afterwards. Callers use
    // the reference only before the next Add, so none relies on it surviving growth of the list.
    T3DTriangle &t = L.Add();
    t.SetVertices(A, B, C);
    t.CalcAllNormals();
    return t;
}

} // namespace

TV_3D_CLASS_IMPL(TTestMesh, TObject3D);

using Triangles3D = Kernel3DTest;

TEST_F(Triangles3D, OwnerChangeMovesTheListBetweenMeshes)
{
    auto a = TObject3D::Create<TTestMesh>(&DS);
    auto b = TObject3D::Create<TTestMesh>(&DS);
    {
        TTriangleList L(a.get(), QStringLiteral("Oak"));
        ASSERT_NE(L.Material(), nullptr);
        EXPECT_EQ(L.Material(), DS.MtList()->Find(QStringLiteral("Oak")));
        EXPECT_EQ(a->Lists, std::vector<TTriangleList *>{&L});
        L.SetOwner(b.get());
        EXPECT_TRUE(a->Lists.empty());
        EXPECT_EQ(b->Lists.size(), 1u);
        EXPECT_EQ(L.Add().Mesh(), b.get());
    }
    EXPECT_TRUE(b->Lists.empty());
}

TEST_F(Triangles3D, RectanglesNormalsAndFlags)
{
    TTriangleList L(nullptr, static_cast<TMaterial *>(nullptr));
    L.AddRect({0, 0, 0}, {10, 0, 0}, {0, 5, 0}, false, true);
    ASSERT_EQ(L.Count(), 2);
    for (const T3DTriangle &t : L) {
        EXPECT_TRUE(t.Edge12 && t.Edge23 && !t.Edge31);
        ExpectVec(t.Normal, TVector3d(0, 0, 1));
        TVector3d n{};
        TriangleNormal(t.Vertex1, t.Vertex2, t.Vertex3, n);
        ExpectVec(n, t.Normal);
    }
    EXPECT_DOUBLE_EQ(L.SurfaceArea(), 50);
    L.Clear();
    L.AddRect({0, 0, 0}, {10, 0, 0}, {0, 5, 0}, true, false);
    ASSERT_EQ(L.Count(), 4);
    // With the first flag set, triangles 2 and 3 form the back face: their corner order is
    // reversed along with the normals.
    for (int i = 2; i < 4; ++i) {
        ExpectVec(L[i].Normal3, TVector3d(0, 0, -1));
        EXPECT_FALSE(L[i].Edge12);
        TVector3d n{};
        TriangleNormal(L[i].Vertex1, L[i].Vertex2, L[i].Vertex3, n);
        ExpectVec(n, TVector3d(0, 0, -1));
    }
    EXPECT_THROW(L.GetTriangle(4), EListError);
    EXPECT_THROW(L.Delete(-1), EListError);
}

TEST_F(Triangles3D, MirrorTransformKeepsTrianglesCounterClockwise)
{
    TTriangleList L(nullptr, static_cast<TMaterial *>(nullptr));
    T3DTriangle &t = AddTri(L, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    t.Edge23 = true;
    // Negating x alone would turn the corners clockwise and the computed normal to -z, so two
    // corners have to be swapped to keep +z.
    L.Transform(MakeScaleMatrix(-1, 1, 1), true);
    const T3DTriangle &m = L[0];
    ExpectVec(m.Normal, TVector3d(0, 0, 1));
    TVector3d n{};
    TriangleNormal(m.Vertex1, m.Vertex2, m.Vertex3, n);
    ExpectVec(n, m.Normal);
    // Corners 1 and 2 swapped, with the flag of the side 2-3 now on 3-1.
    ExpectVec(m.Vertex1, TVector3d(-1, 0, 0));
    EXPECT_TRUE(m.Edge31 && !m.Edge23);
    EXPECT_DOUBLE_EQ(L.SurfaceArea(), 0.5);

    TVector3d mn, mx;
    EXPECT_TRUE(L.CalculateGabarits(mn, mx, MakeTranslationMatrix(0, 0, 3)));
    ExpectVec(mn, TVector3d(-1, 0, 3));
    ExpectVec(mx, TVector3d(0, 1, 3));
    L.Clear();
    EXPECT_FALSE(L.CalculateGabarits(mn, mx, IdentityMatrix));
    ExpectVec(mn, TVector3d(-1, -1, -1));
}

TEST_F(Triangles3D, InterpolationAtCornersAndFallback)
{
    TTriangleList L(nullptr, static_cast<TMaterial *>(nullptr));
    T3DTriangle &t = AddTri(L, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    t.Normal1 = {0, 0, 1};
    t.Normal2 = {1, 0, 1};
    t.Normal3 = {0, 2, 2};
    t.TexCoord1 = {0, 0};
    t.TexCoord2 = {1, 0};
    t.TexCoord3 = {0, 1};
    TVector3d n;
    TVector2f tc;
    t.InterpolateNormalAndTexture(t.Vertex1, n, tc);
    ExpectVec(n, t.Normal1);
    t.InterpolateNormalAndTexture(t.Vertex3, n, tc);
    ExpectVec(n, TVector3d(0, 1, 1).NormalizeVec());
    EXPECT_FLOAT_EQ(tc.y, 1);
    t.InterpolateNormalAndTexture({5, 0, 0}, n, tc);
    EXPECT_FLOAT_EQ(tc.x, 0.5f);
    EXPECT_FLOAT_EQ(tc.y, 0);
    // A triangle whose far side is shorter than the tolerance falls back.
    t.Vertex3 = t.Vertex2;
    // Corners 2 and 3 now coincide, leaving no side to interpolate along; the result is the normal
    // of corner 1.
    t.InterpolateNormalAndTexture({5, 0, 0}, n, tc);
    ExpectVec(n, t.Normal1);
}

TEST_F(Triangles3D, TextureMatrix)
{
    TMaterial *mt = DS.MtList()->AddMaterial(QStringLiteral("Tex"));
    TTriangleList L(nullptr, mt);
    auto map = [&](const TVector3d &p) { return VectorTransform(p, L.TextureMatrix().Matrix); };
    mt->SetTexSX(100);
    mt->SetTexSY(50);
    mt->SetTexDX(10);
    L.UpdateTextureMatrix();
    // In x, (90 + 10) / 100 = 1: shifted, then scaled. In y, -50 / 50 = -1: scaled and negated.
    ExpectVec(map({90, 50, 0}), TVector3d(1, -1, 0));
    mt->SetRetry(true);
    L.UpdateTextureMatrix();
    ExpectVec(map({90, 50, 0}), TVector3d(0.5, -0.5, 0));
    mt->SetRetry(false);
    mt->SetTexSX(0);   // no division by zero
    L.UpdateTextureMatrix();
    // A size of 0 acts as 1, which leaves 3 + 10 = 13.
    ExpectVec(map({3, 0, 0}), TVector3d(13, 0, 0));

    // Stretched over the (unit) extent: quarter turns only, W and H exchanged
    // on odd ones.
    struct
    {
        float Angle;
        TVector3d Expect;
    } cases[] = {{0, {1, 0, 0}}, {30, {1, 0, 0}}, {70, {0, -1, 0}}, {90, {0, -1, 0}}, {180, {-1, 0, 0}}};
    // Angles go to the nearest quarter turn: 30 becomes 0 and 70 becomes 90. The offset of 10 set
    // earlier has no effect in this mode.
    mt->SetStretch(true);
    for (const auto &c : cases) {
        mt->SetAngle(c.Angle);
        L.UpdateTextureMatrix();
        ExpectVec(map({1, 0, 0}), c.Expect, 1e-6);
    }
    L.SetMaterial(nullptr);
    L.UpdateTextureMatrix();
    EXPECT_TRUE(IsEqualMatrices(L.TextureMatrix().Matrix, IdentityMatrix));
}

TEST_F(Triangles3D, RawFormOfAnEmptyListAndNoname)
{
    TTriangleList L(nullptr, static_cast<TMaterial *>(nullptr));
    // The layout is 4 bytes for the name length, 128 for the matrix of 16 doubles, 1 for the
    // boundary flag and 4 for the triangle count, 137 in all.
    const QByteArray b = Raw(L);
    QByteArray expected(4, '\0');   // empty name
    expected.append(reinterpret_cast<const char *>(&IdentityMatrix), 128);
    expected.append('\0');
    expected.append(QByteArray(4, '\0'));
    EXPECT_EQ(b, expected);

    auto mesh = TObject3D::CreateOwned<TTestMesh>(M);
    TTriangleList R(mesh, static_cast<TMaterial *>(nullptr));
    R.Add();
    // Loading replaces the triangle added above, and because the mesh belongs to a model, the
    // nameless material resolves to one called Noname.
    LoadRaw(R, b);
    EXPECT_EQ(R.Count(), 0);
    ASSERT_NE(R.Material(), nullptr);
    EXPECT_EQ(R.Material()->MaterialName(), QStringLiteral("Noname"));
}

TEST_F(Triangles3D, RawAndTaggedFormsRoundTrip)
{
    TMaterial *mt = DS.MtList()->AddMaterial(QStringLiteral("Дуб"));
    auto mesh = TObject3D::CreateOwned<TTestMesh>(M);
    TTriangleList L(mesh, mt);
    L.SetAdvBoundary(true);
    L.TextureMatrix().Translate(1, 2, 3);
    for (int i = 0; i < 5000; ++i) {   // more than one chunk
        T3DTriangle &t = AddTri(L, {double(i), 0, 0}, {i + 1.0, 0, 0}, {double(i), 1, 0.5});
        t.ApplyNormal({0, 0.5, 1});   // exact in single precision
        t.TexCoord2 = {0.25f, float(i)};
        t.Normal2 = {0, 1, 0};
        t.Edge12 = i % 2;
        t.Edge31 = i % 3 == 0;
    }
    const QByteArray b = Raw(L);
    // Three Cyrillic letters take 2 bytes each, and a triangle takes 112. Seven vectors of doubles
    // alone would need 168, so they are stored narrower, and the test uses values that survive
    // this unchanged.
    EXPECT_EQ(b.size(), 4 + 2 * 3 + 128 + 1 + 4 + 5000 * 112);

    auto check = [&](const TTriangleList &R) {
        ASSERT_EQ(R.Count(), L.Count());
        EXPECT_EQ(R.Material(), mt);
        EXPECT_TRUE(R.AdvBoundary());
        EXPECT_TRUE(IsEqualMatrices(R.TextureMatrix().Matrix, L.TextureMatrix().Matrix));
        for (int i = 0; i < L.Count(); ++i) {
            const T3DTriangle &a = L[i], &c = R[i];
            // Compares three corners and four normals bit for bit in one go, which relies on them
            // lying side by side from Vertex1 on.
            ASSERT_EQ(std::memcmp(&a.Vertex1, &c.Vertex1, sizeof(TVector3d) * 7), 0) << i;
            EXPECT_EQ(c.TexCoord2.y, a.TexCoord2.y);
            EXPECT_EQ(c.Edge12, a.Edge12);
            EXPECT_EQ(c.Edge23, a.Edge23);
            EXPECT_EQ(c.Edge31, a.Edge31);
            EXPECT_EQ(c.Owner, &R);
        }
    };
    TTriangleList R(mesh, static_cast<TMaterial *>(nullptr));
    LoadRaw(R, b);
    check(R);

    TExMemStream tagged;
    L.SaveTo(tagged);
    tagged.Restart();
    TTriangleList T(mesh, static_cast<TMaterial *>(nullptr));
    T.LoadFrom(tagged);
    check(T);

    // Without a model the list keeps its own material.
    TTriangleList F(nullptr, static_cast<TMaterial *>(nullptr));
    LoadRaw(F, b);
    EXPECT_EQ(F.Material(), nullptr);
}

TEST_F(Triangles3D, ShortRawDataRaisesAndKeepsWhatWasRead)
{
    TTriangleList L(nullptr, static_cast<TMaterial *>(nullptr));
    for (int i = 0; i < 3; ++i)
        AddTri(L, {double(i), 0, 0}, {1, 0, 0}, {0, 1, 0});
    QByteArray b = Raw(L);
    TTriangleList R(nullptr, static_cast<TMaterial *>(nullptr));
    // Losing 10 bytes breaks only the third triangle; the two complete ones before it stay in the
    // list.
    EXPECT_THROW(LoadRaw(R, b.left(b.size() - 10)), EReadError);
    EXPECT_EQ(R.Count(), 2);
    // A count far beyond the data neither allocates for it nor hangs.
    const int32_t huge = 0x7FFFFFF0;
    // The count sits after the name length, the matrix and the flag, at offset 133.
    std::memcpy(b.data() + 4 + 128 + 1, &huge, 4);
    EXPECT_THROW(LoadRaw(R, b), EReadError);
    // Three, not five: the triangles left by the failed load above are dropped before reading.
    EXPECT_EQ(R.Count(), 3);
}

// --- feature edges and silhouettes ---------------------------------------------------

using TriangleEdges = Kernel3DTest;

TEST_F(TriangleEdges, SingleTriangleAndCoplanarPair)
{
    TTriangleList L(nullptr, static_cast<TMaterial *>(nullptr));
    AddTri(L, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(TTriangleEdges::SetEdges(L, false, nullptr, 1), 3);
    EXPECT_TRUE(L[0].Edge12 && L[0].Edge23 && L[0].Edge31);
    TSilhouetteData S;
    // Flagged sides are left out of silhouettes, so the flags are cleared to get the three sides
    // in as candidates. Having no partner, they still yield no silhouette edge.
    L[0].Edge12 = L[0].Edge23 = L[0].Edge31 = false;
    S.AddList(L);
    EXPECT_EQ(S.TempCount(), 3);
    S.MakeEdges({0, 0, 1});
    EXPECT_EQ(S.Edges.Count(), 0);

    TTriangleList Q(nullptr, static_cast<TMaterial *>(nullptr));
    Q.AddRect({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, false, false);
    // Six sides less the two that meet on the diagonal, which is no edge because both triangles
    // lie in one plane.
    EXPECT_EQ(TTriangleEdges::SetEdges(Q, false, nullptr, 1), 4);
    EXPECT_FALSE(Q[0].Edge31);
    EXPECT_FALSE(Q[1].Edge31);
    Q.PrepareBoundary({0, 0, 1});
    ASSERT_NE(Q.SilhouetteData(), nullptr);
    EXPECT_EQ(Q.SilhouetteData()->Count(), 0);   // flagged sides and the coplanar diagonal
    EXPECT_EQ(Q.SilhouetteData()->TempCount(), 0);
    Q.Changed();
    EXPECT_EQ(Q.SilhouetteData(), nullptr);
}

TEST_F(TriangleEdges, SidesMatchWithinTheToleranceInEitherDirection)
{
    TTriangleList L(nullptr, static_cast<TMaterial *>(nullptr));
    AddTri(L, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    AddTri(L, {10, 0, 0.0003}, {0, 0, 0.0003}, {5, -10, 0});   // shares 1-2 reversed, slightly off
    AddTri(L, {0, 0, 0}, {10.01, 0, 0}, {5, 10, 5});            // too far off to share
    // Nine sides, less the two that pair up. An offset of 0.0003 is within the tolerance, one of
    // 0.01 is not.
    EXPECT_EQ(TTriangleEdges::SetEdges(L, false, nullptr, 1), 7);
    TTriangleEdges open(false, nullptr, 1);
    open.AddList(L);
    ASSERT_EQ(open.Count(), 7);
    EXPECT_NO_THROW(open.CheckOrder());
    const std::vector<TTriangleEdge> sides = open.Sides();
    EXPECT_TRUE(std::is_sorted(sides.begin(), sides.end(), [](const TTriangleEdge &a, const TTriangleEdge &b) {
        return a.LengthIndex < b.LengthIndex;
    }));
    EXPECT_FALSE(L[0].Edge12);
    EXPECT_FALSE(L[1].Edge12);
    EXPECT_TRUE(L[2].Edge12);
}

TEST_F(TriangleEdges, CreasesWithCheckNormals)
{
    TTestBox *box = NewBox();
    TTriangleList L(box, static_cast<TMaterial *>(nullptr));
    AddTri(L, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    AddTri(L, {10, 0, 0}, {0, 0, 0}, {5, 0, -10});   // folded down along the shared side
    // Six sides, with the crease counted once: the planes meet at 90 degrees, so one of the paired
    // sides keeps its flag and a line goes to the owner's edges.
    EXPECT_EQ(L.SetEdgeFlags(true, true, 1), 5);
    EXPECT_TRUE(L[0].Edge12);   // the stored side stays
    EXPECT_FALSE(L[1].Edge12);
    ASSERT_EQ(box->EdgesCount(), 1);
    ExpectVec(box->Edges()->Edges(0).First(), TVector3d(10, 0, 0));

    // Smooth shading across the side: paired, no line.
    TTriangleList S(box, static_cast<TMaterial *>(nullptr));
    AddTri(S, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    AddTri(S, {10, 0, 0}, {0, 0, 0}, {5, 0, -10});
    for (T3DTriangle &t : S)
        t.Normal1 = t.Normal2 = t.Normal3 = TVector3d(0, 0.7071, 0.7071);
    // Equal normals on both triangles hide the fold, so the pair drops out and 4 sides remain. The
    // one line still counted below came from L.
    EXPECT_EQ(S.SetEdgeFlags(true, true, 1), 4);
    EXPECT_EQ(box->EdgesCount(), 1);
}

TEST_F(TriangleEdges, FoldedPairSilhouetteDependsOnTheView)
{
    TTriangleList L(nullptr, static_cast<TMaterial *>(nullptr));
    AddTri(L, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});    // normal +z
    AddTri(L, {10, 0, 0}, {0, 0, 0}, {0, 0, 10});    // normal +y... turned 90°
    // The view direction has a product of -1 with +z and +1 with +y, so one triangle faces the
    // viewer, the other faces away, and their shared side is an outline.
    L.PrepareBoundary({0, 1, -1});
    TSilhouetteData *s = L.SilhouetteData();
    ASSERT_EQ(s->Count(), 1);
    EXPECT_EQ(s->Edges.Count(), 2);
    // Both products are now -1, so there is no outline. The list has not changed in between, and s
    // is still its data.
    L.PrepareBoundary({0, -1, -1});
    EXPECT_EQ(s->Edges.Count(), 0);
    // Flagged sides are never candidates.
    L[0].Edge12 = true;
    // Setting a flag directly on a triangle does not refresh the cached silhouette data. Changed
    // discards it, so s must not be used from here on.
    L.Changed();
    L.PrepareBoundary({0, 1, -1});
    EXPECT_EQ(L.SilhouetteData()->Count(), 0);
}
