/*
 * Builds small triangle meshes and solid bodies and checks their lists, boxes, areas, copies and
 * stored forms. FillMesh makes a two-list mesh for the storage and copy tests, and
 * ExpectSameMeshes compares a saved mesh with the one read back. Materials belong to a designer,
 * so each test declares its TDesigner3D before the objects that use it; locals are destroyed in
 * reverse order, and the objects go first.
 */
#include "kernel3d/Meshes3D.h"

#include "core/StreamWrapper.h"
#include "core/XBSFormat.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

namespace {

// Compares each component on its own with an absolute tolerance. The checks are non-fatal, so one
// call can report x, y and z together.
void ExpectVec(const TVector3d &A, const TVector3d &B, double Eps = 1e-9)
{
    EXPECT_NEAR(A.x, B.x, Eps);
    EXPECT_NEAR(A.y, B.y, Eps);
    EXPECT_NEAR(A.z, B.z, Eps);
}

// Two lists: "Oak" with a flagged triangle and a moved texture matrix, and
// one without a material of its own.
void FillMesh(TTriMesh &M)
{
    // The material is created in the list of the mesh's own designer, so M must have been created
    // with one.
    TTriangleList *a = M.NewTriList(M.DS()->MtList()->AddMaterial(QStringLiteral("Oak")));
    a->AddRect(TVector3d(0, 0, 0), TVector3d(2, 0, 0), TVector3d(0, 3, 0), false, true);
    a->TextureMatrix().Translate(5, 6, 0);
    a->SetAdvBoundary(true);
    // The null material is deliberate: it exercises the fallback names used when the list is
    // stored or copied to another designer.
    TTriangleList *b = M.NewTriList(nullptr);
    T3DTriangle &t = b->Add();
    t.SetVertices(TVector3d(0, 0, 1), TVector3d(1, 0, 1), TVector3d(0, 1, 1));
    t.CalcAllNormals();
    // Both values are exact binary fractions, so they can be compared for equality after a round
    // trip.
    t.TexCoord3 = TVector2f{0.5f, 0.25f};
    t.Edge31 = true;
}

// A is the source and B the mesh read back; they are not interchangeable, because B must have a
// material on each list while A need not. A failed ASSERT leaves this helper, not the test that
// called it.
void ExpectSameMeshes(const TTriMesh &A, const TTriMesh &B)
{
    ASSERT_EQ(A.TriListsCount(), B.TriListsCount());
    for (int i = 0; i < A.TriListsCount(); ++i) {
        const TTriangleList &la = *A.GetTriList(i), &lb = *B.GetTriList(i);
        // A list without material reads back with "Noname".
        ASSERT_NE(lb.Material(), nullptr);
        EXPECT_EQ(lb.Material()->MaterialName(),
                  la.Material() ? la.Material()->MaterialName() : QStringLiteral("Noname"));
        EXPECT_EQ(la.AdvBoundary(), lb.AdvBoundary());
        // The texture matrix has to come back exactly, while positions below are allowed 1e-6.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(la.TextureMatrix().Matrix.M[r][c], lb.TextureMatrix().Matrix.M[r][c]);
        // Equal counts are required before the loop, which indexes both lists with the same k.
        ASSERT_EQ(la.Count(), lb.Count());
        for (int k = 0; k < la.Count(); ++k) {
            ExpectVec(la[k].Vertex3, lb[k].Vertex3, 1e-6);
            EXPECT_EQ(la[k].TexCoord3.x, lb[k].TexCoord3.x);
            EXPECT_EQ(la[k].Edge12, lb[k].Edge12);
            EXPECT_EQ(la[k].Edge31, lb[k].Edge31);
        }
    }
}

} // namespace

TEST(TriMesh, ListsTrianglesAndBox)
{
    TDesigner3D ds;
    auto m = TObject3D::Create<TTriMesh>(&ds);
    EXPECT_TRUE(m->IsMesh());
    TVector3d lo{}, hi{};
    // An empty mesh returns false but still fills the corners with a box from -1 to 1, so a caller
    // that ignores the result gets defined values.
    EXPECT_FALSE(m->CalculateGabarits(lo, hi, IdentityMatrix));
    ExpectVec(lo, TVector3d(-1, -1, -1));
    ExpectVec(hi, TVector3d(1, 1, 1));
    EXPECT_THROW(m->GetTriList(0), EListError);

    // The name is set before the first triangle, because the list which AddTriangle creates is
    // expected to carry the mesh's material.
    m->SetMaterialName(QStringLiteral("Pine"));
    T3DTriangle &t = m->AddTriangle();
    t.SetVertices(TVector3d(1, 2, 3), TVector3d(4, -5, 6), TVector3d(0, 0, 9));
    // With a list already present, the second triangle joins it: one list, two triangles. Its
    // vertices keep their initial zeros.
    m->AddTriangle();
    ASSERT_EQ(m->TriListsCount(), 1);
    EXPECT_EQ(m->GetTriList(0)->Material(), m->Material());
    EXPECT_EQ(m->TriCount(), 2);
    EXPECT_EQ(m->IndexOfTriList(m->GetTriList(0)), 0);

    // The box takes every vertex through the matrix (the second triangle sits at 0).
    TMatrix4 shift = IdentityMatrix;
    // Row 3 of the matrix holds the translation, so this moves points by 10 along x.
    shift.M[3][0] = 10;
    EXPECT_TRUE(m->CalculateGabarits(lo, hi, shift));
    // The x values 1, 4, 0 and the second triangle's 0 become 10 to 14 after the shift; y runs
    // from -5 to 2 and z from 0 to 9.
    ExpectVec(lo, TVector3d(10, -5, 0));
    ExpectVec(hi, TVector3d(14, 2, 9));

    // A list moved to another mesh leaves this one; clearing frees the edges.
    auto other = TObject3D::Create<TTriMesh>(&ds);
    TTriangleList *l = m->GetTriList(0);
    // Gives the mesh edges, so that the HasEdges check at the end has something to lose.
    m->GetEdges()->AddLine(TVector3d(0, 0, 0), TVector3d(1, 0, 0));
    l->SetOwner(other.get());
    EXPECT_EQ(m->TriListsCount(), 0);
    EXPECT_EQ(other->GetTriList(0), l);
    EXPECT_EQ(l->Owner(), other.get());
    other->ClearTriLists();
    EXPECT_EQ(other->TriListsCount(), 0);
    // The mesh has no lists left by now, so this shows that the edges go even when there is no
    // list to clear.
    m->ClearTriLists();
    EXPECT_FALSE(m->HasEdges());
}

TEST(TriMesh, MaterialUseAndArea)
{
    TDesigner3D ds;
    auto m = TObject3D::Create<TTriMesh>(&ds);
    m->SetMaterialName(QStringLiteral("Pine"));
    m->NewTriList(nullptr)->AddRect(TVector3d(0, 0, 0), TVector3d(2, 0, 0), TVector3d(0, 3, 0), false, false);
    // A list without a material of its own is drawn, and counted, in the mesh's.
    EXPECT_TRUE(m->IsMaterialUse(m->Material()));
    // The rectangle is 2 by 3, hence 6.
    EXPECT_DOUBLE_EQ(m->MaterialSurfaceArea(m->Material()), 6);
    // A null material never stands for the lists without one: the area is 0 although such a list
    // exists.
    EXPECT_EQ(m->MaterialSurfaceArea(nullptr), 0);
    TMaterial *oak = ds.MtList()->AddMaterial(QStringLiteral("Oak"));
    EXPECT_FALSE(m->IsMaterialUse(oak));
    EXPECT_FALSE(m->IsMaterialUse(nullptr));
    // The sides are 1 and 5, but the first flag makes the rectangle count twice, so the area below
    // is 10 and not 5.
    m->NewTriList(oak)->AddRect(TVector3d(0, 0, 0), TVector3d(1, 0, 0), TVector3d(0, 5, 0), true, false);
    EXPECT_TRUE(m->IsMaterialUse(oak));
    EXPECT_DOUBLE_EQ(m->MaterialSurfaceArea(oak), 10);
    EXPECT_DOUBLE_EQ(m->MaterialSurfaceArea(m->Material()), 6);
    // This list names the mesh's material explicitly. Its area of 1 is added to the 6 of the list
    // that inherits it, giving 7.
    m->NewTriList(m->Material())->AddRect(TVector3d(0, 0, 0), TVector3d(1, 0, 0), TVector3d(0, 1, 0), false, false);
    EXPECT_DOUBLE_EQ(m->MaterialSurfaceArea(m->Material()), 7);
}

// Saves one mesh through a plain stream and through TExMemStream; both must give back equal lists.
TEST(TriMesh, TriDataRoundTripsInBothForms)
{
    TDesigner3D ds;
    auto m = TObject3D::Create<TTriMesh>(&ds);
    FillMesh(*m);

    TMemoryStream raw;
    m->SaveTriData(raw);
    // Writing leaves the position at the end, so it has to be rewound before reading.
    raw.SetPosition(0);
    auto r = TObject3D::Create<TTriMesh>(&ds);
    r->NewTriList(nullptr)->Add();   // replaced by what is read
    r->LoadTriData(raw);
    ExpectSameMeshes(*m, *r);

    TExMemStream tagged;
    m->SaveTriData(tagged);
    const QByteArray bytes = tagged.MemStream().ToByteArray();
    // The stream gets just a pointer and a length, so bytes must outlive it.
    TPointerStream mem(bytes.constData(), bytes.size());
    TExStream in(&mem);
    auto t = TObject3D::Create<TTriMesh>(&ds);
    t->LoadTriData(in);
    ExpectSameMeshes(*m, *t);

    // Cut data: the error propagates and the lists read so far stay; a
    // count far beyond the data ends at the data's end.
    const QByteArray all = raw.ToByteArray();
    // The first case loses its last ten bytes; the second has its leading four bytes replaced and
    // keeps at most 400 of the rest. In both the first list survives whole, with the two triangles
    // of its rectangle.
    for (const QByteArray &bad : {all.left(all.size() - 10),
                                  QByteArray::fromHex("ffffff7f") + all.mid(4, 400)}) {
        TPointerStream s(bad.constData(), bad.size());
        auto b = TObject3D::Create<TTriMesh>(&ds);
        EXPECT_THROW(b->LoadTriData(s), EReadError);
        EXPECT_GE(b->TriListsCount(), 1);
        EXPECT_EQ(b->GetTriList(0)->Count(), 2);
    }
}

TEST(TriMesh, CopiesAndTransforms)
{
    TDesigner3D ds, other;
    auto src = TObject3D::Create<TTriMesh>(&ds);
    src->SetMaterialName(QStringLiteral("Pine"));
    FillMesh(*src);
    // The offset of 100 tells world coordinates from local ones in the checks below.
    src->SetPosition(TVector3d(100, 0, 0));

    // Same designer: the materials themselves; with Transform the world place.
    auto same = TObject3D::Create<TTriMesh>(&ds);
    same->AssignTriangles(src.get(), true);
    ASSERT_EQ(same->TriListsCount(), 2);
    EXPECT_EQ(same->GetTriList(0)->Material(), src->GetTriList(0)->Material());
    EXPECT_EQ(same->GetTriList(1)->Material(), nullptr);
    // Local (0, 0, 1) plus the mesh position gives (100, 0, 1).
    ExpectVec(same->GetTriList(1)->GetTriangle(0).Vertex1, TVector3d(100, 0, 1));

    // Another designer: by name, the unnamed list taking the mesh material's name.
    auto far = TObject3D::Create<TTriMesh>(&other);
    far->AssignTriangles(src.get(), false);
    EXPECT_EQ(far->GetTriList(0)->Material(), other.MtList()->Find(QStringLiteral("Oak")));
    EXPECT_EQ(far->GetTriList(1)->Material(), other.MtList()->Find(QStringLiteral("Pine")));
    ExpectVec(far->GetTriList(1)->GetTriangle(0).Vertex1, TVector3d(0, 0, 1));

    // Copying a single list does not consult the source mesh's material: the unnamed list becomes
    // "Noname" here, where AssignTriangles gave "Pine".
    TTriangleList *copy = far->AddTriList(src->GetTriList(1), true);
    EXPECT_EQ(copy->Material(), other.MtList()->Find(QStringLiteral("Noname")));
    // Local (1, 0, 1) moved by the source's position of 100.
    ExpectVec(copy->GetTriangle(0).Vertex2, TVector3d(101, 0, 1));
    EXPECT_EQ(far->AddTriList(nullptr, false), nullptr);

    // Transform moves triangles, edges and the shared texture origin.
    src->GetEdges()->AddLine(TVector3d(0, 0, 0), TVector3d(1, 0, 0));
    src->Material()->SetTexDX(1);
    src->Material()->SetTexDY(2);
    TMatrix4 mt = IdentityMatrix;
    mt.M[3][0] = 3;
    mt.M[3][2] = 7;
    src->Transform(mt, true, true);
    // The vertices themselves change by (3, 0, 7), so (0, 0, 1) becomes (3, 0, 8); the position of
    // 100 plays no part.
    ExpectVec(src->GetTriList(1)->GetTriangle(0).Vertex1, TVector3d(3, 0, 8));
    ExpectVec(src->Edges()->Edges(0).Last(), TVector3d(4, 0, 7));
    // The origin moves with the x shift, 1 + 3 = 4, while y stays 2 because the matrix has no y
    // shift.
    EXPECT_FLOAT_EQ(src->Material()->TexDX(), 4);
    EXPECT_FLOAT_EQ(src->Material()->TexDY(), 2);
}

// Checks which keys a solid body writes and that both XBS and XML restore them.
TEST(SolidBody, StoredKeys)
{
    TDesigner3D ds;
    auto b = TObject3D::Create<TSolidBody>(&ds);
    TXBSDoc doc("Root");
    b->SaveToXBS((&doc));
    // Without material and width neither key is written.
    EXPECT_EQ(doc.FindNode("MtWidth"), nullptr);
    EXPECT_EQ(doc.FindNode("Mat"), nullptr);

    auto back = TObject3D::Create<TSolidBody>(&ds);
    back->LoadFromXBS((&doc));
    // A missing "Mat" key still yields a material, named "Noname".
    EXPECT_EQ(back->MaterialName(), QStringLiteral("Noname"));

    b->SetMaterialName(QStringLiteral("Oak"));
    b->SetMaterialWidth(2800);
    TXBSDoc doc2("Root");
    b->SaveToXBS((&doc2));
    EXPECT_EQ(doc2.ReadString("Mat"), QStringLiteral("Oak"));
    // The same object is loaded again, so the stored values must replace "Noname" from the first
    // load.
    back->LoadFromXBS((&doc2));
    EXPECT_EQ(back->MaterialName(), QStringLiteral("Oak"));
    EXPECT_EQ(back->MaterialWidth(), 2800);

    TNativeXml xml("Body");
    b->SaveToXml(xml.Root());
    auto fromXml = TObject3D::Create<TSolidBody>(&ds);
    fromXml->LoadFromXml(xml.Root());
    EXPECT_EQ(fromXml->MaterialName(), QStringLiteral("Oak"));
    EXPECT_EQ(fromXml->MaterialWidth(), 2800);
}
