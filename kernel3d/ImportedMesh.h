// Meshes imported from foreign 3D files. The importers are outside the
// system: a program registers one at start-up (TMeshImporter); without one,
// importing fails with a clear error. An imported mesh keeps the triangles,
// normals, texture coordinates and edges it was given and is stored with its
// triangle data.
#pragma once

#include "kernel3d/Meshes3D.h"

#include <cstdint>
#include <memory>

// --- what an importer delivers ---------------------------------------------------

struct TImportVector
{
    float x, y, z;
};
struct TImportVertex
{
    TImportVector texCoords, pos, normal;
};
struct TImportTri
{
    int32_t a, b, c;
};
static_assert(sizeof(TImportVertex) == 36 && sizeof(TImportTri) == 12);

// One triangle of a mesh of the first form: positions, vertex normals and
// texture coordinates (u, v; the third value is not used) of its corners.
struct TImportTriangle
{
    double Pos[3][3];
    double Normal[3][3];
    double Tex[3][3];
};
static_assert(sizeof(TImportTriangle) == 216);

// A mesh of whole triangles, with a material colour and opacity.
class IF3DMesh
{
public:
    virtual ~IF3DMesh() = default;
    virtual int TriangleCount() const = 0;
    virtual TImportTriangle Triangle(int Index) const = 0;
    virtual QString Name() const = 0;
    // clNoColor3D for none.
    virtual uint32_t MaterialColor() const = 0;
    virtual double MaterialOpacity() const = 0;
};

class IF3DFile
{
public:
    virtual ~IF3DFile() = default;
    virtual int MeshCount() const = 0;
    virtual const IF3DMesh &Mesh(int Index) const = 0;
};

// A mesh of indexed vertices with a placement matrix.
class IImportMesh
{
public:
    virtual ~IImportMesh() = default;
    virtual int triCount() const = 0;
    virtual int vertCount() const = 0;
    virtual TImportTri getTriangle(int Index) const = 0;
    virtual TImportVertex getVertex(int Index) const = 0;
    virtual QString getName() const = 0;
    virtual QString getMaterialName() const = 0;
    virtual bool get2Sided() const = 0;
    // Row vectors, the translation in the last row.
    virtual TMatrix4 getMatrix() const = 0;
};

class IImportScene
{
public:
    virtual ~IImportScene() = default;
    virtual QString Name() const = 0;
    virtual int MeshCount() const = 0;
    virtual const IImportMesh &Mesh(int Index) const = 0;
};

// The importer of foreign files, in its two forms. Failures are raised as
// exceptions and reach the caller.
class TMeshImporter
{
public:
    virtual ~TMeshImporter() = default;
    virtual std::unique_ptr<IF3DFile> LoadFile(const QString &FileName) = 0;
    virtual std::unique_ptr<IImportScene> Import3DFile(const QString &FileName) = 0;
};

// Set at start-up (not owned; null removes it), read afterwards.
void SetMeshImporter(TMeshImporter *Importer) noexcept;
// E3DError "Импорт 3D-файлов недоступен: модуль импорта не найден" without one.
TMeshImporter &MeshImporter();

// --- the mesh ----------------------------------------------------------------------

// A triangle list whose texture runs round a side surface.
class TImportedTriList : public TTriangleList
{
public:
    using TTriangleList::TTriangleList;
    bool SideSurface = false;
};

class TImportedMesh : public TTriMesh
{
    TV_3D_CLASS(TImportedMesh)
public:
    // Every mesh of the file through the importer's first form.
    void LoadFromFile(const QString &FileName);
    // One list with its material; every triangle also gets a back face.
    void LoadMesh(const IF3DMesh &Mesh);
    // One list; the matrix's scale goes into the vertices, the rest into the
    // local matrix. E3DError for a vertex index outside the mesh.
    void LoadMesh2(const IImportMesh &Mesh);
    // Copies of Src's lists, each keeping its material (Src's own when none).
    void AddTriLists(const TTriMesh &Src);

    void Draw(TRenderer *Renderer) override;
    void Build() override;
    void TextureCoordsChanged() override;
    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    // The designer's material of Name (a random "Mtl…" name when empty);
    // Created tells whether it was made now.
    TMaterial *MaterialFor(QString Name, bool &Created);
};
