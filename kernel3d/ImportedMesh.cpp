/*
 * Turns the meshes of a registered importer into triangle lists and stores and reloads them with
 * their edges. LoadFromFile hands each mesh of a file to LoadMesh, while LoadMesh2 takes indexed
 * meshes with a placement matrix; both first find or make a material by name in the designer's
 * list. TextureCoordsChanged derives each list's texture matrix from its material and the mesh's
 * bounding box, so it has to run again when either changes. The importer pointer is shared by the
 * whole program and must be set before a file is loaded.
 */
#include "kernel3d/ImportedMesh.h"

#include "core/SettingsValues.h"
#include "core/XBSFormat.h"
#include "core/StreamWrapper.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Renderer3D.h"
#include "platform/Classes.h"
#include "platform/ReadFailure.h"

#include <QRandomGenerator>

#include <atomic>
#include <cmath>

TV_3D_CLASS_IMPL(TImportedMesh, TTriMesh);

namespace {
// Atomic, so that setting and reading the pointer on different threads is well defined; the
// importer itself must outlive its use.
std::atomic<TMeshImporter *> GImporter{nullptr};

// A scale this close to 1 is taken as none.
constexpr double kUnitScaleEps = 0.001;
// Texture sizes this close to zero would give endless repetition.
constexpr double kTinyTextureSize = 0.001;
// Angles within this many half turns of a whole one keep width and depth.
constexpr double kHalfTurnEps = 0.01;

TVector3d Vec(const double (&v)[3]) noexcept
{
    return TVector3d(v[0], v[1], v[2]);
}

TVector3d Vec(const TImportVector &v) noexcept
{
    return TVector3d(v.x, v.y, v.z);
}

// The back face of T: corners 1 and 2 exchanged, every normal turned round.
T3DTriangle BackFace(const T3DTriangle &T) noexcept
{
    // Exchanging two corners reverses the winding, so the normals have to turn with it or they
    // would contradict the side the triangle shows.
    T3DTriangle b = T;
    b.SwapVertices();
    b.Normal = -T.Normal;
    b.Normal1 = -b.Normal1;
    b.Normal2 = -b.Normal2;
    b.Normal3 = -b.Normal3;
    return b;
}

void AddBackFaces(TTriangleList &List, int Count)
{
    // Count is the number of front faces at the start of the list. The loop reads only those,
    // although the list grows while it runs.
    List.SetCapacity(List.Count() + Count);
    for (int i = 0; i < Count; ++i) {
        // Copied before Add, so that nothing refers into the list while it grows.
        const T3DTriangle back = BackFace(List[i]);
        T3DTriangle &t = List.Add();
        // The assignment below overwrites every field, so the owner that Add set is put aside and
        // restored.
        TTriangleList *owner = t.Owner;
        t = back;
        t.Owner = owner;
    }
}

QByteArray DataOf(const TXBSNode *Node)
{
    QByteArray bytes(Node->DataSize(), Qt::Uninitialized);
    Node->GetData(bytes.data(), int(bytes.size()));
    return bytes;
}
} // namespace

void SetMeshImporter(TMeshImporter *Importer) noexcept
{
    GImporter.store(Importer);
}

TMeshImporter &MeshImporter()
{
    // Loaded once, so that the check and the use see the same pointer.
    TMeshImporter *i = GImporter.load();
    if (!i)
        throw E3DError(QStringLiteral("Импорт 3D-файлов недоступен: модуль импорта не найден"));
    return *i;
}

TMaterial *TImportedMesh::MaterialFor(QString Name, bool &Created)
{
    // The random number is padded to eight upper-case hex digits: 255 gives "Mtl000000FF". If that
    // name is already taken, the existing material is used, as with a given name.
    if (Name.isEmpty())
        Name = QStringLiteral("Mtl") +
               QString::number(QRandomGenerator::global()->bounded(0x7FFFFFFF), 16).toUpper().rightJustified(8, '0');
    TMaterialList *list = DS()->MtList();
    TMaterial *mt = list->Find(Name);
    Created = !mt;
    return mt ? mt : list->AddMaterial(Name);
}

void TImportedMesh::LoadFromFile(const QString &FileName)
{
    // Held until the loop ends, because the meshes are references obtained from the file object.
    // The size is updated once, after the last mesh.
    const std::unique_ptr<IF3DFile> file = MeshImporter().LoadFile(FileName);
    for (int i = 0; i < file->MeshCount(); ++i)
        LoadMesh(file->Mesh(i));
    SizeChanged();
}

void TImportedMesh::LoadMesh(const IF3DMesh &Mesh)
{
    bool created = false;
    TMaterial *mt = MaterialFor(Mesh.Name(), created);
    // Only a material made just now takes the mesh's colour and opacity; an existing one may serve
    // other objects and stays as it is. Opacity 0.25 becomes transparency 0.75.
    if (created) {
        const uint32_t color = Mesh.MaterialColor();
        if (color != clNoColor3D) {
            mt->SetDiffuseColor(color);
            mt->SetColorUse(true);
        }
        mt->SetTransparentValue(float(1 - Mesh.MaterialOpacity()));
    }
    TTriangleList *list = NewTriList(mt);
    // A negative count is treated as an empty mesh. The capacity is doubled to leave room for the
    // back faces.
    const int n = std::max(Mesh.TriangleCount(), 0);
    list->SetCapacity(2 * n);
    for (int i = 0; i < n; ++i) {
        const TImportTriangle src = Mesh.Triangle(i);
        T3DTriangle &t = list->Add();
        t.SetVertices(Vec(src.Pos[0]), Vec(src.Pos[1]), Vec(src.Pos[2]));
        t.Normal1 = Vec(src.Normal[0]);
        t.Normal2 = Vec(src.Normal[1]);
        t.Normal3 = Vec(src.Normal[2]);
        t.TexCoord1 = TVector2f{float(src.Tex[0][0]), float(src.Tex[0][1])};
        t.TexCoord2 = TVector2f{float(src.Tex[1][0]), float(src.Tex[1][1])};
        t.TexCoord3 = TVector2f{float(src.Tex[2][0]), float(src.Tex[2][1])};
        t.CalcNormal();
    }
    // Done while the list holds front faces only, so that the coinciding back faces take no part
    // in finding edges.
    list->SetEdgeFlags(true, true, 1.0);
    AddBackFaces(*list, n);
}

void TImportedMesh::LoadMesh2(const IImportMesh &Mesh)
{
    bool created = false;
    TMaterial *mt = MaterialFor(Mesh.getMaterialName(), created);
    if (created)
        mt->SetTransparentValue(0);
    // The mesh itself gets the material too, not just the new list.
    SetMaterial(mt);

    const TMatrix4 m = Mesh.getMatrix();
    // With row vectors the length of each of the first three rows is the scale along that axis.
    // For a first row (2, 0, 0) sx is 2: the x of the vertices is doubled and the local matrix is
    // scaled by 0.5, so the placed mesh stays where it was.
    const double sx = TVector3d(m[0][0], m[0][1], m[0][2]).Length();
    const double sy = TVector3d(m[1][0], m[1][1], m[1][2]).Length();
    const double sz = TVector3d(m[2][0], m[2][1], m[2][2]).Length();
    const bool unit = std::abs(sx - 1) <= kUnitScaleEps && std::abs(sy - 1) <= kUnitScaleEps &&
                      std::abs(sz - 1) <= kUnitScaleEps;
    // A degenerate row would divide by zero: its axis keeps no scale then.
    auto inv = [](double s) { return s > kTinyTextureSize ? 1 / s : 1.0; };
    // The scaling acts first.
    SetLocalMatrix(unit ? m : MatrixMultiply(m, MakeScaleMatrix(inv(sx), inv(sy), inv(sz))));
    const double kx = unit ? 1 : sx, ky = unit ? 1 : sy, kz = unit ? 1 : sz;

    TTriangleList *list = NewTriList(mt);
    const int n = std::max(Mesh.triCount(), 0);
    const int verts = Mesh.vertCount();
    list->SetCapacity(n);
    for (int i = 0; i < n; ++i) {
        const TImportTri tri = Mesh.getTriangle(i);
        TImportVertex v[3];
        int k = 0;
        for (int32_t index : {tri.a, tri.b, tri.c}) {
            // Checked before the importer is asked for the vertex. The exception leaves the new
            // list in the mesh with the triangles added so far.
            if (index < 0 || index >= verts)
                throw E3DError(Format("Invalid vertex index %d in mesh %s", index, Mesh.getName()));
            v[k++] = Mesh.getVertex(index);
        }
        T3DTriangle &t = list->Add();
        auto pos = [&](const TImportVertex &p) { return TVector3d(p.pos.x * kx, p.pos.y * ky, p.pos.z * kz); };
        // Texture coordinates grow with the vertices: u = 0.5 with kx = 2 becomes 0.5 * 1000 * 2 =
        // 1000.
        auto tex = [&](const TImportVertex &p) {
            return TVector2f{float(p.texCoords.x * 1000 * kx), float(p.texCoords.y * 1000 * ky)};
        };
        t.SetVertices(pos(v[0]), pos(v[1]), pos(v[2]));
        t.Normal1 = Vec(v[0].normal);
        t.Normal2 = Vec(v[1].normal);
        t.Normal3 = Vec(v[2].normal);
        t.TexCoord1 = tex(v[0]);
        t.TexCoord2 = tex(v[1]);
        t.TexCoord3 = tex(v[2]);
        t.CalcNormal();
        // A negative dot product means that the corner order faces away from the first vertex
        // normal. The corners are exchanged and the face normal is turned to match; a zero vertex
        // normal changes nothing.
        if (t.Normal * t.Normal1 < 0) {
            t.SwapVertices();
            t.Normal = -t.Normal;
        }
    }
    TVector3d lo, hi;
    // The tolerance is a thousandth of the bounding box's diagonal, so it follows the size of the
    // model: a diagonal of 500 gives 0.5, a list without a box 0.
    const double eps = list->CalculateGabarits(lo, hi, IdentityMatrix) ? (hi - lo).Length() / 1000 : 0;
    list->SetEdgeFlags(true, false, eps);
    if (Mesh.get2Sided())
        AddBackFaces(*list, n);
}

void TImportedMesh::AddTriLists(const TTriMesh &Src)
{
    // Src must be another mesh: the count is read on each pass and would grow with the lists added
    // here.
    for (int i = 0; i < Src.TriListsCount(); ++i) {
        const TTriangleList *src = Src.GetTriList(i);
        TMaterial *mt = src->Material() ? src->Material() : Src.Material();
        TTriangleList *l = NewTriList(mt);
        l->Assign(*src);
        l->TextureMatrix().Matrix = src->TextureMatrix().Matrix;
        // Set after Assign, so that the fallback to Src's own material holds whatever Assign
        // copied.
        l->SetMaterial(mt);
    }
}

void TImportedMesh::Draw(TRenderer *Renderer)
{
    TTriMesh::Draw(Renderer);
    // The qualified call bypasses overrides and draws the edges kept by the base object, as the
    // save and load methods below also do.
    if (Renderer->Rendering() && HasEdges())
        TObject3D::GetEdges()->DrawStaticLines(Renderer);
}

void TImportedMesh::Build()
{
    // The triangles must exist before the size and the texture matrices can be worked out from
    // them.
    TTriMesh::Build();
    SizeChanged();
    TextureCoordsChanged();
}

void TImportedMesh::TextureCoordsChanged()
{
    TObject3D::TextureCoordsChanged();
    TVector3d lo, hi;
    // The box is taken in the mesh's own coordinates; without one there is nothing to fit the
    // textures to.
    if (!CalculateGabarits(lo, hi, IdentityMatrix))
        return;
    for (int i = 0; i < TriListsCount(); ++i) {
        TTriangleList *l = GetTriList(i);
        const TMaterial *mt = l->Material();
        if (l->Count() == 0 || !mt)
            continue;
        const auto *imported = dynamic_cast<const TImportedTriList *>(l);
        // The material gives degrees. A side surface is turned a further quarter.
        double angle = mt->Angle() * M_PI / 180;
        if (imported && imported->SideSurface)
            angle += M_PI / 2;
        double sx, sy, tx, ty;
        if (mt->Stretch()) {
            sx = hi.x - lo.x;
            sy = hi.y - lo.y;
            tx = -lo.x;
            ty = -lo.y;
            // A stretched texture turns in quarter steps only: 100 degrees becomes 90. That is 0.5
            // half turns, not close to a whole number, so width and depth change places; 180
            // degrees keeps them.
            angle = std::round(angle / (M_PI / 2)) * (M_PI / 2);
            const double halfTurns = angle / M_PI;
            if (std::abs(halfTurns - std::round(halfTurns)) > kHalfTurnEps)
                std::swap(sx, sy);
        } else {
            sx = mt->TexSX();
            sy = mt->TexSY();
            tx = mt->TexDX() - lo.x;
            ty = mt->TexDY() - lo.y;
        }
        // The factor is the reciprocal of the size, so 500 gives 0.002; a size under 0.001 gives 1
        // instead of a huge factor or a division by zero.
        double kx = std::abs(sx) < kTinyTextureSize ? 1 : 1 / sx;
        double ky = std::abs(sy) < kTinyTextureSize ? 1 : 1 / sy;
        // Half the factor makes the texture span twice the length.
        if (Material() && Material()->Retry()) {
            kx /= 2;
            ky /= 2;
        }
        // The first triangle decides for the whole list which direction is mirrored; it exists
        // because empty lists were skipped above.
        if (imported && !imported->SideSurface) {
            if ((*l)[0].Normal.z < 0)
                kx = -kx;
            else
                tx = -tx;
        }
        TMatrix3D &tm = l->TextureMatrix();
        // Starting from identity keeps repeated calls from piling up. Scaling, turning and
        // shifting do not commute, so their order must stay.
        tm.LoadIdentity();
        tm.Scale(kx, -ky, 1);
        tm.RotateZ(angle);
        tm.Translate(tx, ty, 0);
    }
}

void TImportedMesh::SaveToXBS(TXBSNode *Node) const
{
    TTriMesh::SaveToXBS(Node);
    const QString mat = MaterialName();
    if (!mat.isEmpty())
        Node->WriteString("Mat", mat);
    if (TriListsCount() > 0) {
        auto s = Node->NodeNew("TriData")->GetDataStream();
        SaveTriData(*s);
    }
    if (EdgesCount() > 0) {
        auto s = Node->NodeNew("Edges")->GetDataStream();
        const_cast<TImportedMesh *>(this)->TObject3D::GetEdges()->SaveToStream(*s);
    }
}

void TImportedMesh::LoadFromXBS(const TXBSNode *Node)
{
    TTriMesh::LoadFromXBS(Node);
    const QString mat = Node->ReadString("Mat");
    if (!mat.isEmpty())
        SetMaterialName(mat);
    // Present lists are dropped only when the node brings triangle data.
    if (const TXBSNode *tri = Node->FindNode("TriData")) {
        // Declared before the stream that reads from it, so that the bytes outlive it.
        const QByteArray bytes = DataOf(tri);
        TPointerStream in(bytes.constData(), bytes.size());
        ClearTriLists();
        LoadTriData(in);
    }
    // A block of four bytes or fewer is passed over and the edges stay as they are.
    if (const TXBSNode *e = Node->FindNode("Edges"); e && e->DataSize() > 4) {
        const QByteArray bytes = DataOf(e);
        TPointerStream in(bytes.constData(), bytes.size());
        TObject3D::GetEdges()->LoadFromStream(in);
    }
    SizeChanged();
}

void TImportedMesh::SaveToXml(TXmlNode Node) const
{
    TTriMesh::SaveToXml(Node);
    TMemoryStream mem;
    {
        // The inner block ends the wrapper before the bytes are taken from mem.
        TExStream s(&mem);
        SaveTriData(s);
    }
    TXmlNode tri = Node.NodeNew("TriData");
    WriteBase64(tri, mem.ToByteArray());
    if (EdgesCount() > 0)
        const_cast<TImportedMesh *>(this)->TObject3D::GetEdges()->SaveToXml(Node.NodeNew("Edges"));
}

void TImportedMesh::LoadFromXml(TXmlNode Node)
{
    // Cleared even when the node holds no triangle data, unlike in LoadFromXBS.
    ClearTriLists();
    TTriMesh::LoadFromXml(Node);
    if (TXmlNode tri = Node.FindNode("TriData")) {
        const QByteArray bytes = ReadBase64(tri);
        TPointerStream in(bytes.constData(), bytes.size());
        TExStream s(&in);
        try {
            LoadTriData(s);
        } catch (...) {
            ReadFailureMessage();   // damaged lists are dropped; anything else passes on
            // Also removes lists read before the failure, so the mesh never keeps half of its
            // data. Loading goes on with the edges.
            ClearTriLists();
        }
    }
    if (TXmlNode e = Node.FindNode("Edges"))
        TObject3D::GetEdges()->LoadFromXml(e);
    SizeChanged();
}
