// The silhouette cache across view changes, and the model in vertex buffers.
#include "render/BoundaryContoursCache.h"
#include "render/GLApi.h"
#include "render/GLDataCache.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Triangles3D.h"

#include <gtest/gtest.h>

namespace {
struct Model : ::testing::Test
{
    TDesigner3D DS;
    TModel3D *M = DS.Model();

    // N triangles of the plane z = 0 in a list of Mt.
    TTriangleList *AddList(TTriMesh *Mesh, TMaterial *Mt, int N)
    {
        TTriangleList *l = Mesh->NewTriList(Mt);
        for (int i = 0; i < N; ++i) {
            T3DTriangle &t = l->Add();
            t.SetVertices({double(i), 0, 0}, {i + 1.0, 0, 0}, {double(i), 1, 0});
            t.CalcAllNormals();
        }
        return l;
    }
};

class TMaterialRecorder : public TNullRenderer
{
public:
    TGLRecorder *GL = nullptr;
    void SetMaterial(TMaterial *Mt) override { GL->Calls << QStringLiteral("SetMaterial(%1)").arg(Mt->MaterialName()); }
};
} // namespace

TEST_F(Model, ContoursStayWhileTheViewPansAndZooms)
{
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    const TTriangleList *l = AddList(mesh, nullptr, 1);
    TBoundaryContoursCache cache;
    const TBodyBoundaryContour &c = cache.GetBoundary(*l);
    EXPECT_EQ(c.Body, l);
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(&cache.GetBoundary(*l), &c);

    const TMatrix4 turn = MakeRotationMatrixZ(0.3);
    cache.SetTransformMatrix(turn);
    EXPECT_EQ(cache.Count(), 0);
    cache.GetBoundary(*l);

    // Zoom and pan after the turn: kept, with the difference to apply.
    TMatrix4 zoomPan = IdentityMatrix;
    zoomPan.M[0][0] = zoomPan.M[1][1] = 2;
    zoomPan.M[3][0] = 5;
    zoomPan.M[3][1] = -7;
    cache.SetTransformMatrix(MatrixMultiply(zoomPan, turn));
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_NEAR(cache.AdvTransform().M[0][0], 2, 1e-12);
    EXPECT_NEAR(cache.AdvTransform().M[3][1], -7, 1e-12);
    EXPECT_EQ(cache.TransformMatrix().M[0][1], turn.M[0][1]);

    // Any further turn, however small, drops them.
    cache.SetTransformMatrix(MatrixMultiply(MakeRotationMatrixZ(1e-6), turn));
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.AdvTransform().M[0][0], 1);
}

TEST_F(Model, ListsGoWholeIntoSetsOfTheirMaterial)
{
    TMaterial a(QStringLiteral("A")), b(QStringLiteral("B"));
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    mesh->SetMaterial(&b);
    AddList(mesh, &a, 6666);   // 19998 corners: room for one more list
    AddList(mesh, &b, 1);
    AddList(mesh, &a, 1000);   // taken whole, to 22998
    AddList(mesh, &a, 1);      // a new set
    // Inside a group; without a material the mesh's serves. Hidden meshes
    // and everything in a hidden group are left out, as drawing leaves them.
    auto *group = TObject3D::CreateOwned<T3DObjectList>(M);
    auto *inner = TObject3D::CreateOwned<TTriMesh>(group);
    inner->SetMaterial(&b);
    AddList(inner, nullptr, 2);
    auto *hidden = TObject3D::CreateOwned<TTriMesh>(group);
    AddList(hidden, &b, 5);
    hidden->SetVisible(false);
    auto *hiddenGroup = TObject3D::CreateOwned<T3DObjectList>(M);
    AddList(TObject3D::CreateOwned<TTriMesh>(hiddenGroup), &a, 7);
    hiddenGroup->SetVisible(false);

    TGLRecorder gl;
    TNullRenderer rd;
    TGLDataCache cache(gl, &rd);
    cache.Update(M);
    ASSERT_EQ(cache.Count(), 3);
    EXPECT_EQ(cache.Set(0).Material(), &a);
    EXPECT_EQ(cache.Set(0).VertexCount(), 22998);
    EXPECT_EQ(cache.Set(1).Material(), &b);
    EXPECT_EQ(cache.Set(1).VertexCount(), 9);
    EXPECT_EQ(cache.Set(2).VertexCount(), 3);

    // Shown again, they come back at the next refill.
    hidden->SetVisible(true);
    cache.Update(M);
    EXPECT_EQ(cache.Set(1).VertexCount(), 24);
    hidden->SetVisible(false);

    // Without the default for null materials those lists form a set of their own.
    rd.SetDrawNullMaterialAsDefault(false);
    cache.Update(M);
    ASSERT_EQ(cache.Count(), 4);
    EXPECT_EQ(cache.Set(1).VertexCount(), 3);
    EXPECT_EQ(cache.Set(3).Material(), nullptr);
    EXPECT_EQ(cache.Set(3).VertexCount(), 6);
}

TEST_F(Model, SetsHoldWorldCoordinatesAndReuseTheirBuffers)
{
    TMaterial a(QStringLiteral("A"));
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    mesh->SetPosition({100, 0, 0});
    TTriangleList *l = AddList(mesh, &a, 1);
    T3DTriangle &t = (*l)[0];
    t.TexCoord2 = TVector2f{0.5f, 0.25f};
    t.Edge12 = true;

    TGLRecorder gl;
    TMaterialRecorder rd;
    rd.GL = &gl;
    TGLDataCache cache(gl, &rd);
    cache.Update(M);
    const TGLMeshVBO &s = cache.Set(0);
    EXPECT_EQ(s.Vertices()[1].x, 101);
    EXPECT_EQ(s.Normals()[0].z, 1);
    EXPECT_EQ(s.TexCoords()[1].x, 0.5f) << "an identity texture matrix keeps the coordinates";
    EXPECT_EQ(s.TexCoords()[1].y, 0.25f);
    ASSERT_EQ(s.LinePointCount(), 2);
    EXPECT_EQ(s.Lines()[0].x, 100);
    EXPECT_EQ(gl.Count("GenBuffers(4)"), 1);
    EXPECT_EQ(gl.IndexOf("BufferData(GL_ARRAY_BUFFER,36,GL_STATIC_DRAW)"), 2);
    EXPECT_EQ(gl.Count("BufferData(GL_ARRAY_BUFFER,24,"), 2);   // texture coordinates and lines

    cache.Update(M);
    EXPECT_EQ(gl.Count("GenBuffers"), 1);
    EXPECT_EQ(gl.LiveBuffers.size(), 4u);

    gl.ClearCalls();
    cache.DrawTriangles(&rd);
    EXPECT_EQ(gl.Calls, QStringList({"MatrixMode(GL_TEXTURE)", "LoadIdentity()", "MatrixMode(GL_MODELVIEW)",
                                     "EnableClientState(GL_VERTEX_ARRAY)", "EnableClientState(GL_NORMAL_ARRAY)",
                                     "EnableClientState(GL_TEXTURE_COORD_ARRAY)", "SetMaterial(A)",
                                     "BindBuffer(GL_ARRAY_BUFFER,1)", "VertexPointer(3,GL_FLOAT,0,buffer 1+0)",
                                     "BindBuffer(GL_ARRAY_BUFFER,2)", "NormalPointer(GL_FLOAT,0,buffer 2+0)",
                                     "BindBuffer(GL_ARRAY_BUFFER,3)", "TexCoordPointer(2,GL_FLOAT,0,buffer 3+0)",
                                     "DrawArrays(GL_TRIANGLES,0,3)", "DisableClientState(GL_TEXTURE_COORD_ARRAY)",
                                     "DisableClientState(GL_NORMAL_ARRAY)", "DisableClientState(GL_VERTEX_ARRAY)",
                                     "BindBuffer(GL_ARRAY_BUFFER,0)"}));
    gl.ClearCalls();
    cache.DrawLines();
    EXPECT_TRUE(gl.Calls.contains("DrawArrays(GL_LINES,0,2)"));

    cache.Clear();
    EXPECT_TRUE(gl.LiveBuffers.empty());
}

TEST_F(Model, SetsApplyEachListsTextureMatrix)
{
    // Two lists of one material with different texture placements share a
    // set; each keeps its own mapping, as the immediate path loads it.
    TMaterial a(QStringLiteral("A"));
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    TTriangleList *plain = AddList(mesh, &a, 1);
    TTriangleList *moved = AddList(mesh, &a, 1);
    for (TTriangleList *l : {plain, moved})
        (*l)[0].TexCoord2 = TVector2f{0.5f, 0.25f};
    // s' = 2 s + 1, t' = -t + 3: rows of the matrix as GL loads it.
    TMatrix4 &m = moved->TextureMatrix().Matrix;
    m = IdentityMatrix;
    m.M[0][0] = 2;
    m.M[1][1] = -1;
    m.M[3][0] = 1;
    m.M[3][1] = 3;

    TGLRecorder gl;
    TNullRenderer rd;
    TGLDataCache cache(gl, &rd);
    cache.Update(M);
    ASSERT_EQ(cache.Count(), 1);
    const TGLMeshVBO &s = cache.Set(0);
    ASSERT_EQ(s.VertexCount(), 6);
    EXPECT_EQ(s.TexCoords()[1].x, 0.5f);
    EXPECT_EQ(s.TexCoords()[1].y, 0.25f);
    EXPECT_EQ(s.TexCoords()[4].x, 2.0f);
    EXPECT_EQ(s.TexCoords()[4].y, 2.75f);
    EXPECT_EQ(s.TexCoords()[3].x, 1.0f) << "the origin moves too";
    EXPECT_EQ(s.TexCoords()[3].y, 3.0f);
}
