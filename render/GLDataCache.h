// The model in vertex buffers: triangles grouped by material in sets of about
// 20000 corners, in world coordinates, drawn with one material change per set.
#pragma once

#include "geometry/VectorListsLib.h"

#include <GL/gl.h>

#include <memory>
#include <vector>

class TGLApi;
class TMaterial;
class TModel3D;
class T3DObjectList;
class TRenderer;
class TTriangleList;
struct TMatrix4;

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
    void AddTriList(const TTriangleList &List, const TMatrix4 &Matrix);
    // Uploads the lists; the buffer names are made once and reused.
    void Compile();
    // Empties the lists; the buffers stay.
    void Clear();
    void DrawLines();
    void DrawTriangles();
    void FreeBuffers();

private:
    TGLApi &FGL;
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

    // Refills the sets from every shown mesh of the model (a hidden object
    // or list is left out with all it holds) and uploads them; sets and
    // their buffers are reused.
    void Update(TModel3D *Model);
    void DrawLines();
    // Each set with its material set through RD, under an identity texture
    // matrix (the sets hold transformed texture coordinates).
    void DrawTriangles(TRenderer *RD);
    void Clear() { FSets.clear(); }

private:
    void AddObjects(const T3DObjectList &List);

    TGLApi &FGL;
    TRenderer *FRenderer;
    std::vector<std::unique_ptr<TGLMeshVBO>> FSets;
};
