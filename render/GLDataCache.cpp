/*
 * Flattens the visible meshes of a model into vertex arrays grouped by material, uploads them, and
 * draws them whole or only for the meshes marked in the current pass. Update empties the sets,
 * walks the object tree to refill sets, entries and index together, and compiles last, so an entry
 * number holds only until the next Update or Clear. A marked pass runs NewMarks, then Mark for the
 * meshes reached, then one of the DrawMarked methods, which join neighbouring marked ranges into
 * single draw calls. The cache methods switch the client arrays on and off around the draws.
 */
#include "render/GLDataCache.h"

#include "render/GLApi.h"

#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Triangles3D.h"

#include <cstring>

namespace {
enum { bufVertices, bufNormals, bufTexCoords, bufLines };

template <class List>
void Upload(TGLApi &GL, GLuint Buffer, const List &L, int ItemBytes)
{
    GL.BindBuffer(GL_ARRAY_BUFFER, Buffer);
    // An empty list has no element whose address could be taken, so it passes null. ItemBytes must
    // be the packed size of an element, as the draws use stride 0.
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

void TGLMeshVBO::AddTriList(const TTriangleList &List, const TMatrix4 &Matrix, int Entry)
{
    const int first = FVertices.Count(), lineFirst = FLines.Count();
    // (s, t, 0, 1) through the texture matrix, as the fixed pipeline does
    // with the matrix the immediate path loads; texture matrices of
    // materials are affine, so q stays 1.
    const TMatrix4 &tm = List.TextureMatrix().Matrix;
    // A bitwise comparison: a matrix that equals identity but holds a -0.0 merely takes the longer
    // way to the same coordinates.
    const bool plainTexture = std::memcmp(&tm, &IdentityMatrix, sizeof tm) == 0;
    for (int i = 0; i < List.Count(); ++i) {
        const T3DTriangle &t = List[i];
        for (const TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3})
            FVertices.Add(F(VectorTransform(*v, Matrix)));
        for (const TVector3d *n : {&t.Normal1, &t.Normal2, &t.Normal3})
            FNormals.Add(F(VectorRotate(*n, Matrix)));
        for (const TVector2f *c : {&t.TexCoord1, &t.TexCoord2, &t.TexCoord3}) {
            if (plainTexture) {
                FTexCoords.Add(*c);
                continue;
            }
            const TVector3d st = VectorTransform(TVector3d(c->x, c->y, 0), tm);
            FTexCoords.Add(TVector2f{float(st.x), float(st.y)});
        }
        // An edge flagged in both triangles that share it is stored twice.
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
    const int count = FVertices.Count() - first, lineCount = FLines.Count() - lineFirst;
    // Lists of one mesh added in succession lie end to end, so they extend the last range. Two
    // lists of 12 and 6 triangles at the start of a set give one range with First 0 and Count 36 +
    // 18 = 54.
    if (!FRanges.empty() && FRanges.back().Entry == Entry) {
        FRanges.back().Count += count;
        FRanges.back().LineCount += lineCount;
    } else {
        FRanges.push_back({Entry, first, count, lineFirst, lineCount});
    }
}

void TGLMeshVBO::Compile()
{
    if (!FCompiled) {
        FGL.GenBuffers(4, FVBOBuffers);
        FCompiled = true;
    }
    // An empty set keeps the old contents of its buffers, which is harmless because its draws stop
    // at a count of 0.
    if (FVertices.Count() > 0) {
        Upload(FGL, FVBOBuffers[bufVertices], FVertices, 12);
        Upload(FGL, FVBOBuffers[bufNormals], FNormals, 12);
        Upload(FGL, FVBOBuffers[bufTexCoords], FTexCoords, 8);
    }
    if (FLines.Count() > 0)
        Upload(FGL, FVBOBuffers[bufLines], FLines, 12);
    // With a buffer left bound, GL would read a later pointer to client memory as an offset into
    // that buffer.
    FGL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void TGLMeshVBO::Clear()
{
    FVertices.SetCount(0);
    FNormals.SetCount(0);
    FTexCoords.SetCount(0);
    FLines.SetCount(0);
    FRanges.clear();
}

void TGLMeshVBO::DrawLines() { DrawLines(0, FLines.Count()); }

void TGLMeshVBO::DrawTriangles() { DrawTriangles(0, FVertices.Count()); }

void TGLMeshVBO::DrawLines(int First, int Count)
{
    // Without buffers the names are 0, and the null pointer below would mean client memory instead
    // of offset 0.
    if (Count <= 0 || !FCompiled)
        return;
    FGL.BindBuffer(GL_ARRAY_BUFFER, FVBOBuffers[bufLines]);
    FGL.VertexPointer(3, GL_FLOAT, 0, nullptr);
    FGL.DrawArrays(GL_LINES, First, Count);
}

void TGLMeshVBO::DrawTriangles(int First, int Count)
{
    if (Count <= 0 || !FCompiled)
        return;
    // Each pointer call takes the buffer bound at that moment, so every bind must stay directly
    // before its own pointer call.
    FGL.BindBuffer(GL_ARRAY_BUFFER, FVBOBuffers[bufVertices]);
    FGL.VertexPointer(3, GL_FLOAT, 0, nullptr);
    FGL.BindBuffer(GL_ARRAY_BUFFER, FVBOBuffers[bufNormals]);
    FGL.NormalPointer(GL_FLOAT, 0, nullptr);
    FGL.BindBuffer(GL_ARRAY_BUFFER, FVBOBuffers[bufTexCoords]);
    FGL.TexCoordPointer(2, GL_FLOAT, 0, nullptr);
    FGL.DrawArrays(GL_TRIANGLES, First, Count);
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
            // The placement is baked into the corners here; a mesh that moves needs a new Update.
            const TMatrix4 m = mesh->GlobalMatrix();
            const int entry = int(FEntries.size());
            FEntries.push_back(TEntry{mesh, {}, {}, {}});
            FIndex[mesh] = entry;
            // The reference stays valid through the loop because FEntries grows only once per mesh
            // and the recursion is in the other branch.
            TEntry &e = FEntries.back();
            for (int k = 0; k < mesh->TriListsCount(); ++k) {
                const TTriangleList &tl = *mesh->GetTriList(k);
                TMaterial *mt = tl.Material();
                // Matches and TGLRenderer::DrawMesh replace a null material by the same rule; if
                // they differed, entries would stop matching.
                if (!mt && FNullAsDefault)
                    mt = mesh->Material();
                e.Lists.push_back(&tl);
                e.Counts.push_back(tl.Count());
                e.Materials.push_back(mt);
                // A list is never split: a set that has room takes it whole.
                TGLMeshVBO *set = nullptr;
                // The limit is tested before adding: a set of 19998 corners still takes a list of
                // 3000 and ends at 22998, after which it is passed over.
                for (const auto &s : FSets)
                    if (s->Material() == mt && s->VertexCount() < MaxSetVertices) {
                        set = s.get();
                        break;
                    }
                if (!set) {
                    FSets.push_back(std::make_unique<TGLMeshVBO>(FGL, mt));
                    set = FSets.back().get();
                }
                set->AddTriList(tl, m, entry);
            }
        } else if (obj->List()) {
            AddObjects(*obj->AsList());
        }
    }
}

void TGLDataCache::Update(TModel3D *Model)
{
    // The sets keep their material and buffers for reuse. One whose material no longer occurs
    // stays empty and draws nothing.
    for (const auto &s : FSets)
        s->Clear();
    FEntries.clear();
    FIndex.clear();
    // Settled before AddObjects, which picks the materials by it.
    FNullAsDefault = !FRenderer || FRenderer->DrawNullMaterialAsDefault();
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

template <class F>
void TGLDataCache::WithTriangleArrays(const F &Draw)
{
    // The texture coordinates were transformed when filled; a matrix left from a mesh drawn
    // directly would be applied a second time.
    FGL.MatrixMode(GL_TEXTURE);
    FGL.LoadIdentity();
    FGL.MatrixMode(GL_MODELVIEW);
    FGL.EnableClientState(GL_VERTEX_ARRAY);
    FGL.EnableClientState(GL_NORMAL_ARRAY);
    FGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    // A destructor does the clean-up so that the arrays go off even when Draw throws.
    struct TDone
    {
        TGLApi &GL;
        ~TDone()
        {
            GL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            GL.DisableClientState(GL_NORMAL_ARRAY);
            GL.DisableClientState(GL_VERTEX_ARRAY);
            GL.BindBuffer(GL_ARRAY_BUFFER, 0);
        }
    } done{FGL};
    Draw();
}

void TGLDataCache::DrawTriangles(TRenderer *RD)
{
    WithTriangleArrays([&] {
        for (const auto &s : FSets) {
            if (RD)
                RD->SetMaterial(s->Material() ? s->Material() : RD->NullMaterial());
            s->DrawTriangles();
        }
    });
}

void TGLDataCache::Clear()
{
    // Destroys the sets and with them their GL buffers, so the context must be current, unlike in
    // Update, which only empties them.
    FSets.clear();
    FEntries.clear();
    FIndex.clear();
}

// --- the meshes a pass reaches -----------------------------------------------------------

int TGLDataCache::Find(const TTriMesh *Mesh) const
{
    const auto it = FIndex.find(Mesh);
    return it == FIndex.end() ? -1 : it->second;
}

bool TGLDataCache::Matches(int Entry, const TTriMesh *Mesh) const
{
    // An Entry of -1 becomes a huge index and throws. The number of lists is compared first so
    // that the loop stays inside the stored vectors. Corner data and placement are not compared: a
    // change to those alone is not noticed here.
    const TEntry &e = FEntries.at(size_t(Entry));
    if (e.Mesh != Mesh || int(e.Lists.size()) != Mesh->TriListsCount())
        return false;
    for (int k = 0; k < Mesh->TriListsCount(); ++k) {
        const TTriangleList *l = Mesh->GetTriList(k);
        TMaterial *mt = l->Material();
        if (!mt && FNullAsDefault)
            mt = Mesh->Material();
        if (e.Lists[size_t(k)] != l || e.Counts[size_t(k)] != l->Count() || e.Materials[size_t(k)] != mt)
            return false;
    }
    return true;
}

void TGLDataCache::Mark(int Entry, const TGLColor4 &Color, float Width)
{
    TEntry &e = FEntries.at(size_t(Entry));
    // Stamps start at 1 and an entry's Mark at 0, so a new entry is unmarked, and raising the
    // stamp drops all marks without a loop.
    e.Mark = FMarkStamp;
    e.Color = Color;
    e.Width = Width;
}

template <class F>
void TGLDataCache::Runs(const TGLMeshVBO &Set, bool Lines, const F &Draw) const
{
    // With four ranges of 36 corners and the third unmarked, the first two merge into Draw(0, 72),
    // the third flushes them, and the last gives Draw(108, 36).
    const TGLMeshRange *run = nullptr;
    int end = 0;
    const auto flush = [&] {
        if (run)
            Draw(FEntries[size_t(run->Entry)], Lines ? run->LineFirst : run->First,
                 end - (Lines ? run->LineFirst : run->First));
        run = nullptr;
    };
    for (const TGLMeshRange &r : Set.Ranges()) {
        const bool marked = r.Entry >= 0 && FEntries[size_t(r.Entry)].Mark == FMarkStamp;
        if (!marked) {
            flush();
            continue;
        }
        if (run && Lines) {
            const TEntry &a = FEntries[size_t(run->Entry)], &b = FEntries[size_t(r.Entry)];
            if (a.Color != b.Color || a.Width != b.Width)
                flush();
        }
        if (!run)
            run = &r;
        // Ranges of a set adjoin without gaps, so moving the end is enough to take in the next
        // one. A mesh without edges adds nothing.
        end = Lines ? r.LineFirst + r.LineCount : r.First + r.Count;
    }
    flush();
}

void TGLDataCache::DrawMarkedTriangles(TRenderer *RD, const std::function<bool(TMaterial *)> &Drawn)
{
    WithTriangleArrays([&] {
        for (const auto &s : FSets) {
            if (!Drawn(s->Material()))
                continue;
            // The material is set at the first run only, so a set without marked meshes costs no
            // material change.
            bool first = true;
            Runs(*s, false, [&](const TEntry &, int First, int Count) {
                if (first && RD)
                    RD->SetMaterial(s->Material() ? s->Material() : RD->NullMaterial());
                first = false;
                s->DrawTriangles(First, Count);
            });
        }
    });
}

void TGLDataCache::DrawMarkedLines()
{
    FGL.EnableClientState(GL_VERTEX_ARRAY);
    // Null and -1 make the first run set both values; afterwards they carry over from set to set
    // and spare repeated calls. The pointer is good because drawing does not change FEntries.
    const TGLColor4 *color = nullptr;
    float width = -1;
    for (const auto &s : FSets)
        Runs(*s, true, [&](const TEntry &E, int First, int Count) {
            if (!color || *color != E.Color) {
                color = &E.Color;
                FGL.Color4f(E.Color[0], E.Color[1], E.Color[2], E.Color[3]);
            }
            if (width != E.Width) {
                width = E.Width;
                FGL.LineWidth(width);
            }
            s->DrawLines(First, Count);
        });
    FGL.DisableClientState(GL_VERTEX_ARRAY);
    FGL.BindBuffer(GL_ARRAY_BUFFER, 0);
}
