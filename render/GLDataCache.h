// The model in vertex buffers: triangles grouped by material in sets of about
// 20000 corners, in world coordinates, drawn with one material change per set.
// Each mesh keeps its own run of corners and edges in a set, so that a pass
// draws the meshes it reaches and leaves the others to immediate drawing.
#pragma once

#include "geometry/VectorListsLib.h"
#include "kernel3d/GLUtils.h"

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TGLApi;
class TMaterial;
class TModel3D;
class T3DObjectList;
class TRenderer;
class TTriangleList;
class TTriMesh;
struct TMatrix4;

// Where the lists of one mesh (Entry of the cache) lie in a set: corners
// First .. First + Count - 1, edge end points LineFirst .. LineFirst + LineCount - 1.
struct TGLMeshRange
{
    int Entry;
    int First, Count, LineFirst, LineCount;
};

class TGLMeshVBO
{
public:
    TGLMeshVBO(TGLApi &GL, TMaterial *AMaterial);
    // Frees the buffers: the context must be current.
    ~TGLMeshVBO();
    TGLMeshVBO(const TGLMeshVBO &) = delete;
    TGLMeshVBO &operator=(const TGLMeshVBO &) = delete;

    TMaterial *Material() const noexcept { return FMaterial; }
    int VertexCount() const noexcept { return FVertices.Count(); }
    int LinePointCount() const noexcept { return FLines.Count(); }
    bool Compiled() const noexcept { return FCompiled; }
    const TVector3fList &Vertices() const noexcept { return FVertices; }
    const TVector3fList &Normals() const noexcept { return FNormals; }
    const TVector2fList &TexCoords() const noexcept { return FTexCoords; }
    const TVector3fList &Lines() const noexcept { return FLines; }

    // The list's corners and normals through Matrix, texture coordinates
    // through the list's texture matrix (as the immediate path loads it),
    // and the end points of its flagged edges.
    // Entry: the cache's mesh the list belongs to (-1: none).
    void AddTriList(const TTriangleList &List, const TMatrix4 &Matrix, int Entry = -1);
    const std::vector<TGLMeshRange> &Ranges() const noexcept { return FRanges; }
    // Uploads the lists; the buffer names are made once and reused.
    void Compile();
    // Empties the lists; the buffers stay.
    void Clear();
    void DrawLines();
    void DrawTriangles();
    // A part; the arrays are enabled by the caller.
    void DrawLines(int First, int Count);
    void DrawTriangles(int First, int Count);
    void FreeBuffers();

private:
    TGLApi &FGL;
    std::vector<TGLMeshRange> FRanges;
    TVector3fList FVertices, FNormals, FLines;
    TVector2fList FTexCoords;
    TMaterial *FMaterial;
    bool FCompiled = false;
    GLuint FVBOBuffers[4] = {0, 0, 0, 0};
};

class TGLDataCache
{
public:
    // A set takes further triangle lists while it holds fewer corners.
    static constexpr int MaxSetVertices = 20000;

    TGLDataCache(TGLApi &GL, TRenderer *ARenderer);
    ~TGLDataCache();
    TGLDataCache(const TGLDataCache &) = delete;
    TGLDataCache &operator=(const TGLDataCache &) = delete;

    int Count() const noexcept { return static_cast<int>(FSets.size()); }
    TGLMeshVBO &Set(int Index) const { return *FSets.at(size_t(Index)); }
    // Whether the last fill took lists without a material as their mesh's.
    bool NullAsDefault() const noexcept { return FNullAsDefault; }

    // Refills the sets from every shown mesh of the model (a hidden object
    // or list is left out with all it holds) and uploads them; sets and
    // their buffers are reused.
    void Update(TModel3D *Model);
    void DrawLines();
    // Each set with its material set through RD, under an identity texture
    // matrix (the sets hold transformed texture coordinates).
    void DrawTriangles(TRenderer *RD);
    void Clear();

    // --- the meshes a pass reaches ---------------------------------------------------
    // The entry of Mesh, or -1 when the cache does not hold it.
    int Find(const TTriMesh *Mesh) const;
    // Whether Mesh, the mesh of Entry, still holds the lists, triangle counts
    // and materials it was filled with.
    bool Matches(int Entry, const TTriMesh *Mesh) const;
    // Forgets the marks of the last pass.
    void NewMarks() noexcept { ++FMarkStamp; }
    // The pass reached the mesh of Entry; its edges are drawn in Color, Width wide.
    void Mark(int Entry, const TGLColor4 &Color, float Width);
    bool Marked(int Entry) const { return FEntries.at(size_t(Entry)).Mark == FMarkStamp; }
    // The marked meshes' triangles of each set whose material (null as
    // filled) Drawn admits, the material set through RD, in as few calls as
    // the marks allow.
    void DrawMarkedTriangles(TRenderer *RD, const std::function<bool(TMaterial *)> &Drawn);
    // The marked meshes' edges, each run in its mark's colour and width;
    // the caller puts back its own colour and width.
    void DrawMarkedLines();

private:
    struct TEntry
    {
        const TTriMesh *Mesh;
        // Per list: the list, its triangle count, its material as filled.
        std::vector<const TTriangleList *> Lists;
        std::vector<int> Counts;
        std::vector<TMaterial *> Materials;
        unsigned Mark = 0;
        TGLColor4 Color{};
        float Width = 1;
    };
    void AddObjects(const T3DObjectList &List);
    // Draw with the corner, normal and texture arrays on, under an identity
    // texture matrix; the arrays are off again after.
    template <class F>
    void WithTriangleArrays(const F &Draw);
    // Calls Draw(first entry, first, count) for each run of adjacent marked
    // ranges of Set (corners, or edges when Lines; for edges a run keeps one
    // colour and width).
    template <class F>
    void Runs(const TGLMeshVBO &Set, bool Lines, const F &Draw) const;

    TGLApi &FGL;
    TRenderer *FRenderer;
    bool FNullAsDefault = true;
    unsigned FMarkStamp = 1;
    std::vector<std::unique_ptr<TGLMeshVBO>> FSets;
    std::vector<TEntry> FEntries;
    std::unordered_map<const TTriMesh *, int> FIndex;
};
