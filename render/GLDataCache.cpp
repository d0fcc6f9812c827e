#include "render/GLDataCache.h"

#include "render/GLApi.h"

#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Triangles3D.h"

namespace {
enum { bufVertices, bufNormals, bufTexCoords, bufLines };

template <class List>
void Upload(TGLApi &GL, GLuint Buffer, const List &L, int ItemBytes)
{
    GL.BindBuffer(GL_ARRAY_BUFFER, Buffer);
    GL.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(L.Count()) * ItemBytes, L.Count() ? &L[0] : nullptr, GL_STATIC_DRAW);
}

TVector3f F(const TVector3d &V) { return TVector3f{float(V.x), float(V.y), float(V.z)}; }
} // namespace

// --- one set -------------------------------------------------------------------------------

TGLMeshVBO::TGLMeshVBO(TGLApi &GL, TMaterial *AMaterial) : FGL(GL), FMaterial(AMaterial)
{
    FVertices.SetCapacity(2100);
    FNormals.SetCapacity(2100);
    FTexCoords.SetCapacity(2100);
    FLines.SetCapacity(1400);
}

TGLMeshVBO::~TGLMeshVBO() { FreeBuffers(); }

void TGLMeshVBO::AddTriList(const TTriangleList &List, const TMatrix4 &Matrix)
{
    // (s, t, 0, 1) through the texture matrix, as the fixed pipeline does
    // with the matrix the immediate path loads; texture matrices of
    // materials are affine, so q stays 1.
    const TMatrix4 &tm = List.TextureMatrix().Matrix;
    for (int i = 0; i < List.Count(); ++i) {
        const T3DTriangle &t = List[i];
        for (const TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3})
            FVertices.Add(F(VectorTransform(*v, Matrix)));
        for (const TVector3d *n : {&t.Normal1, &t.Normal2, &t.Normal3})
            FNormals.Add(F(VectorRotate(*n, Matrix)));
        for (const TVector2f *c : {&t.TexCoord1, &t.TexCoord2, &t.TexCoord3}) {
            const TVector3d st = VectorTransform(TVector3d(c->x, c->y, 0), tm);
            FTexCoords.Add(TVector2f{float(st.x), float(st.y)});
        }
        const auto edge = [&](bool Flag, const TVector3d &A, const TVector3d &B) {
            if (Flag) {
                FLines.Add(F(VectorTransform(A, Matrix)));
                FLines.Add(F(VectorTransform(B, Matrix)));
            }
        };
        edge(t.Edge12, t.Vertex1, t.Vertex2);
        edge(t.Edge23, t.Vertex2, t.Vertex3);
        edge(t.Edge31, t.Vertex3, t.Vertex1);
    }
}

void TGLMeshVBO::Compile()
{
    if (!FCompiled) {
        FGL.GenBuffers(4, FVBOBuffers);
        FCompiled = true;
    }
    if (FVertices.Count() > 0) {
        Upload(FGL, FVBOBuffers[bufVertices], FVertices, 12);
        Upload(FGL, FVBOBuffers[bufNormals], FNormals, 12);
        Upload(FGL, FVBOBuffers[bufTexCoords], FTexCoords, 8);
    }
    if (FLines.Count() > 0)
        Upload(FGL, FVBOBuffers[bufLines], FLines, 12);
    FGL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void TGLMeshVBO::Clear()
{
    FVertices.SetCount(0);
    FNormals.SetCount(0);
    FTexCoords.SetCount(0);
    FLines.SetCount(0);
}

void TGLMeshVBO::DrawLines()
{
    if (FLines.Count() == 0 || !FCompiled)
        return;
    FGL.BindBuffer(GL_ARRAY_BUFFER, FVBOBuffers[bufLines]);
    FGL.VertexPointer(3, GL_FLOAT, 0, nullptr);
    FGL.DrawArrays(GL_LINES, 0, FLines.Count());
}

void TGLMeshVBO::DrawTriangles()
{
    if (FVertices.Count() == 0 || !FCompiled)
        return;
    FGL.BindBuffer(GL_ARRAY_BUFFER, FVBOBuffers[bufVertices]);
    FGL.VertexPointer(3, GL_FLOAT, 0, nullptr);
    FGL.BindBuffer(GL_ARRAY_BUFFER, FVBOBuffers[bufNormals]);
    FGL.NormalPointer(GL_FLOAT, 0, nullptr);
    FGL.BindBuffer(GL_ARRAY_BUFFER, FVBOBuffers[bufTexCoords]);
    FGL.TexCoordPointer(2, GL_FLOAT, 0, nullptr);
    FGL.DrawArrays(GL_TRIANGLES, 0, FVertices.Count());
}

void TGLMeshVBO::FreeBuffers()
{
    if (!FCompiled)
        return;
    FGL.DeleteBuffers(4, FVBOBuffers);
    std::fill(std::begin(FVBOBuffers), std::end(FVBOBuffers), 0);
    FCompiled = false;
}

// --- the cache -------------------------------------------------------------------------------

TGLDataCache::TGLDataCache(TGLApi &GL, TRenderer *ARenderer) : FGL(GL), FRenderer(ARenderer) {}

TGLDataCache::~TGLDataCache() = default;

void TGLDataCache::AddObjects(const T3DObjectList &List)
{
    for (int i = 0; i < List.Count(); ++i) {
        TObject3D *obj = List[i];
        // The immediate path draws no hidden object.
        if (!obj->Visible())
            continue;
        if (auto *mesh = dynamic_cast<TTriMesh *>(obj)) {
            const TMatrix4 m = mesh->GlobalMatrix();
            for (int k = 0; k < mesh->TriListsCount(); ++k) {
                const TTriangleList &tl = *mesh->GetTriList(k);
                TMaterial *mt = tl.Material();
                if (!mt && FRenderer && FRenderer->DrawNullMaterialAsDefault())
                    mt = mesh->Material();
                // A list is never split: a set that has room takes it whole.
                TGLMeshVBO *set = nullptr;
                for (const auto &s : FSets)
                    if (s->Material() == mt && s->VertexCount() < MaxSetVertices) {
                        set = s.get();
                        break;
                    }
                if (!set) {
                    FSets.push_back(std::make_unique<TGLMeshVBO>(FGL, mt));
                    set = FSets.back().get();
                }
                set->AddTriList(tl, m);
            }
        } else if (T3DObjectList *sub = obj->AsList()) {
            AddObjects(*sub);
        }
    }
}

void TGLDataCache::Update(TModel3D *Model)
{
    for (const auto &s : FSets)
        s->Clear();
    if (Model)
        AddObjects(*Model);
    for (const auto &s : FSets)
        s->Compile();
}

void TGLDataCache::DrawLines()
{
    FGL.EnableClientState(GL_VERTEX_ARRAY);
    for (const auto &s : FSets)
        s->DrawLines();
    FGL.DisableClientState(GL_VERTEX_ARRAY);
    FGL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void TGLDataCache::DrawTriangles(TRenderer *RD)
{
    FGL.MatrixMode(GL_TEXTURE);
    FGL.LoadIdentity();
    FGL.MatrixMode(GL_MODELVIEW);
    FGL.EnableClientState(GL_VERTEX_ARRAY);
    FGL.EnableClientState(GL_NORMAL_ARRAY);
    FGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const auto &s : FSets) {
        if (RD)
            RD->SetMaterial(s->Material());
        s->DrawTriangles();
    }
    FGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    FGL.DisableClientState(GL_NORMAL_ARRAY);
    FGL.DisableClientState(GL_VERTEX_ARRAY);
    FGL.BindBuffer(GL_ARRAY_BUFFER, 0);
}
