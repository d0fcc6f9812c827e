/*
 * Holds the triangle lists of a mesh and, for a solid body, refills them from a solid of the
 * external kernel. A list registers itself with its mesh when it is constructed, so the code makes
 * lists with plain new and the mesh's vector becomes their owner. Materials are pointers into the
 * designer's list, while saved bodies carry only the name and look it up again on loading.
 * PrepareToDraw has to run before drawing: it prepares the boundaries for the current view and, in
 * a solid body, marks the silhouette stale so that the next GetEdges makes it anew. The kernel
 * paths apply only while the designer has a C3D; otherwise a solid body behaves as a plain mesh.
 */
#include "kernel3d/Meshes3D.h"

#include "core/StreamWrapper.h"
#include "core/XBSFormat.h"
#include "geometry/Geometry3DQueries.h"
#include "geometry/Geometry3DStorage.h"
#include "kernel3d/C3DConvert.h"
#include "kernel3d/C3DInterface.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Renderer3D.h"
#include "platform/NativeXml.h"

#include <algorithm>

TV_3D_CLASS_IMPL(TTriMesh, TObject3D);
TV_3D_CLASS_IMPL(TSolidBody, TTriMesh);

namespace {

TMaterialList *MaterialsOf(const TObject3D *Obj) noexcept
{
    return Obj && Obj->DS() ? Obj->DS()->MtList() : nullptr;
}

} // namespace

// --- TTriMesh ----------------------------------------------------------------------

TTriMesh::TTriMesh()
{
    SetFlag(o3fMesh, true);
}

TTriMesh::~TTriMesh()
{
    // Done here and not left to the vector's own destructor, so that a list reporting back while
    // it is freed meets a usable, already empty container.
    ClearTriLists();
}

QString TTriMesh::MaterialName() const
{
    return FMaterial ? FMaterial->MaterialName() : QString();
}

void TTriMesh::SetMaterialName(const QString &AValue)
{
    // Without a designer there is no list to look in, so the name is dropped and the current
    // material stays.
    if (TMaterialList *l = MaterialsOf(this))
        FMaterial = l->AddMaterial(AValue);
}

void TTriMesh::TriangleListAttached(TTriangleList *List)
{
    // Ownership starts here, so a list may be attached once only; a second owning pointer would
    // free it twice.
    FTriLists.emplace_back(List);
}

// Gives the list up without freeing it. A list that is not found is ignored, which ClearTriLists
// relies on.
void TTriMesh::TriangleListDetached(TTriangleList *List)
{
    for (auto it = FTriLists.begin(); it != FTriLists.end(); ++it)
        if (it->get() == List) {
            (void)it->release();   // the list lives on with its new owner (or is being freed)
            FTriLists.erase(it);
            return;
        }
}

TTriangleList *TTriMesh::GetTriList(int Index) const
{
    // The cast lets one comparison catch both ends: -1 becomes 4294967295 and fails like any index
    // that is too large.
    if (static_cast<unsigned>(Index) >= FTriLists.size())
        RaiseListIndexError(Index);
    return FTriLists[size_t(Index)].get();
}

int TTriMesh::IndexOfTriList(const TTriangleList *TriList) const noexcept
{
    for (size_t i = 0; i < FTriLists.size(); ++i)
        if (FTriLists[i].get() == TriList)
            return int(i);
    return -1;
}

void TTriMesh::ClearTriLists()
{
    // Taken out of the container first, so a list leaving its owner while it
    // is freed finds nothing to remove.
    std::vector<std::unique_ptr<TTriangleList>> lists;
    lists.swap(FTriLists);
    lists.clear();
    ClearBindings();
}

TTriangleList *TTriMesh::NewTriList(TMaterial *AMaterial)
{
    // The list joins this mesh, which owns it from then on.
    return new TTriangleList(this, AMaterial);
}

T3DTriangle &TTriMesh::AddTriangle()
{
    // Later calls go to whichever list was added last, whatever its material.
    if (FTriLists.empty())
        NewTriList(FMaterial);
    return FTriLists.back()->Add();
}

TTriangleList *TTriMesh::AddTriList(const TTriangleList *Src, bool ToGlobal)
{
    if (!Src)
        return nullptr;
    TTriangleList *l = new TTriangleList(this, QString());
    l->Assign(*Src);
    // A source without an owner has no world matrix to apply, so its copy keeps the coordinates it
    // came with.
    if (ToGlobal && Src->Owner())
        l->Transform(Src->Owner()->GlobalMatrix(), true);
    return l;
}

void TTriMesh::AssignTriangles(const TTriMesh *Src, bool Transform)
{
    if (!Src)
        return;
    const TMatrix4 m = Transform ? Src->GlobalMatrix() : IdentityMatrix;
    TMaterialList *mine = MaterialsOf(this);
    const bool sameDesigner = DS() == Src->DS();
    for (const auto &src : Src->FTriLists) {
        // Stays null when this mesh has no designer; the new list then falls back on this mesh's
        // material.
        TMaterial *mt = nullptr;
        if (mine) {
            // Within one designer the pointer can be shared as it is. A null is kept too, so such
            // a list takes the material of this mesh, not that of Src.
            if (sameDesigner) {
                mt = src->Material();
            } else {
                // Another designer's material is matched by name; a list
                // without a material of its own takes the name of Src's
                // mesh material ("Noname" when that is missing too).
                const TMaterial *named = src->Material() ? src->Material() : Src->FMaterial;
                mt = mine->AddMaterial(named ? named->MaterialName() : QString());
            }
        }
        TTriangleList *l = NewTriList(mt);
        // Assign may bring the source's material along, which could belong to another designer, so
        // the one chosen above is put back afterwards.
        TMaterial *keep = l->Material();
        l->Assign(*src);
        l->SetMaterial(keep);
        if (Transform)
            l->Transform(m, true);
    }
}

void TTriMesh::Transform(const TMatrix4 &Matrix, bool Normals, bool Textures)
{
    for (const auto &l : FTriLists)
        l->Transform(Matrix, Normals);
    // HasEdges comes first so that edges are not made just to be moved. Naming the base GetEdges
    // avoids the override in TSolidBody, which could regenerate the silhouette in the middle of
    // the transform.
    if (HasEdges() && EdgesCount() > 0)
        TObject3D::GetEdges()->Transform(Matrix);
    // Only the origin moves; the texture's scale and angle keep their values.
    if (Textures && FMaterial) {
        const TVector2f p = TransformPoint2f(TVector2f{FMaterial->TexDX(), FMaterial->TexDY()}, Matrix);
        FMaterial->SetTexDX(p.x);
        FMaterial->SetTexDY(p.y);
    }
}

void TTriMesh::DrawBoundary(TRenderer *Render) const
{
    for (const auto &l : FTriLists)
        l->DrawBoundary(Render);
}

void TTriMesh::SetEdgeFlags()
{
    for (const auto &l : FTriLists)
        l->SetEdgeFlags(false, false, 1.0);
}

int TTriMesh::TriCount() const noexcept
{
    int n = 0;
    for (const auto &l : FTriLists)
        n += l->Count();
    return n;
}

void TTriMesh::SaveTriData(TStream &Stream) const
{
    WriteStreamInt(Stream, TriListsCount());
    for (const auto &l : FTriLists)
        l->SaveToStream(Stream);
}

void TTriMesh::LoadTriData(TStream &Stream)
{
    ClearTriLists();
    // Every list reads at least its header or raises, so a false count
    // ends at the end of the data.
    const int32_t n = ReadStreamInt(Stream);
    // The list belongs to the mesh before its data is read, so one that raises halfway is still
    // freed with the mesh. A count of zero or less leaves the mesh empty.
    for (int32_t i = 0; i < n; ++i)
        NewTriList(nullptr)->LoadFromStream(Stream);
}

void TTriMesh::SaveTriData(TExStream &Stream) const
{
    Stream.WriteInteger(TriListsCount());
    for (const auto &l : FTriLists)
        l->SaveTo(Stream);
}

void TTriMesh::LoadTriData(TExStream &Stream)
{
    ClearTriLists();
    const int32_t n = Stream.ReadInteger();
    for (int32_t i = 0; i < n; ++i)
        NewTriList(nullptr)->LoadFrom(Stream);
}

void TTriMesh::PrepareToDraw(const TMatrix4 &Matrix)
{
    TObject3D::PrepareToDraw(Matrix);
    if (!DS() || FTriLists.empty())
        return;
    // The view direction points away from the viewer, hence the minus: looking along (0, 0, -1)
    // gives (0, 0, 1). NToObject then brings it into the coordinates the triangles are stored in.
    const TVector3d toViewer = NToObject(-DS()->ViewDirection());
    for (const auto &l : FTriLists)
        l->PrepareBoundary(toViewer);
}

void TTriMesh::Draw(TRenderer *Renderer)
{
    Renderer->DrawMesh(this);
}

void TTriMesh::TextureCoordsChanged()
{
    TObject3D::TextureCoordsChanged();
    for (const auto &l : FTriLists)
        l->UpdateTextureMatrix();
}

bool TTriMesh::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const
{
    // The box starts inside out, so the first vertex sets both ends: after (2, 5, 0) with an
    // identity matrix, Min and Max are both (2, 5, 0). Vertices are transformed before they are
    // compared, which keeps the box tight in the target space.
    Min = TVector3d(GeomInfinity, GeomInfinity, GeomInfinity);
    Max = TVector3d(-GeomInfinity, -GeomInfinity, -GeomInfinity);
    bool any = false;
    auto widen = [&](const TVector3d &v) {
        const TVector3d p = VectorTransformPerspective(v, Mt);
        for (int k = 0; k < 3; ++k) {
            if (p.V[k] < Min.V[k])
                Min.V[k] = p.V[k];
            // A separate test and not an else, because the first vertex has to replace both Min
            // and Max.
            if (p.V[k] > Max.V[k])
                Max.V[k] = p.V[k];
        }
    };
    for (const auto &l : FTriLists)
        for (const T3DTriangle &t : *l) {
            widen(t.Vertex1);
            widen(t.Vertex2);
            widen(t.Vertex3);
            any = true;
        }
    // An empty mesh still hands back a finite box, untouched by Mt, and the false result tells the
    // caller that it is not real geometry.
    if (!any) {
        Min = TVector3d(-1, -1, -1);
        Max = TVector3d(1, 1, 1);
    }
    return any;
}

bool TTriMesh::IsMaterialUse(const TObject *Mt) const
{
    if (!Mt)
        return false;
    // The mesh material counts only if some list lacks its own; a mesh without lists uses no
    // material.
    for (const auto &l : FTriLists)
        if (l->Material() == Mt || (!l->Material() && Mt == FMaterial))
            return true;
    return false;
}

double TTriMesh::MaterialSurfaceArea(const TObject *Mt) const
{
    // A list without a material of its own is drawn in the mesh material, so
    // its area is that material's too (as IsMaterialUse counts it).
    if (!Mt)
        return 0;
    double s = 0;
    // With lists of area 2 (own material) and 3 (none), the mesh material gets 3, or 5 if the
    // first list's own material is that same one.
    for (const auto &l : FTriLists)
        if (l->Material() == Mt || (!l->Material() && Mt == FMaterial))
            s += l->SurfaceArea();
    return s;
}

// --- TSolidBody ----------------------------------------------------------------------

TSolidBody::~TSolidBody()
{
    ReleaseSolid();
}

void TSolidBody::ReleaseSolid() noexcept
{
    // The pointer is cleared afterwards, so releasing again does nothing.
    if (FC3D)
        FC3D->Delete();
    FC3D = nullptr;
}

bool TSolidBody::UsesC3D() const noexcept
{
    return DS() && DS()->C3D();
}

bool TSolidBody::SetC3DSolid(ISolid *Solid)
{
    // Passing the solid already held keeps it and just builds it again. Null releases the old one
    // and returns false without reporting an error.
    if (Solid != FC3D)
        ReleaseSolid();
    FC3D = Solid;
    if (!Solid)
        return false;
    if (Solid->Build(UID()) == 0)
        return true;
    if (DS() && DS()->C3DBuildError)
        DS()->C3DBuildError(this);
    return false;
}

void TSolidBody::Triangulate()
{
    // This drops the old edges as well. When the kernel is not in use the body is left empty for a
    // descendant to fill.
    ClearTriLists();
    if (UsesC3D() && FC3D) {
        FC3D->Triangulate(ObjectAccuracy());
        C3DSolidToBody(FC3D, this);
    }
}

void TSolidBody::WriteMaterialToC3D()
{
    // Face i takes the material of list i, so with 6 faces and 5 lists nothing is written. A list
    // without its own material passes null, not the mesh material.
    if (!UsesC3D() || !FC3D || FC3D->FaceCount() != uint32_t(TriListsCount()))
        return;
    for (int i = 0; i < TriListsCount(); ++i)
        FC3D->SetFaceMaterial(uint32_t(i), GetTriList(i)->Material());
}

T3DEdgeList *TSolidBody::GetEdges()
{
    T3DEdgeList *edges = TObject3D::GetEdges();
    // The work waits until edges are asked for and is skipped for flat-faced solids, whose outline
    // does not depend on the view, and for an empty edge list.
    if (FWrongEdges && UsesC3D() && FC3D && FC3D->HasNonPlanarFaces() && edges->Count() > 0) {
        const TVector3d eye = NToObject(-DS()->ViewDirection());
        int32_t n = FC3D->GenSilhouette(eye, DS()->Perspective() ? 1 : 0);
        // The count is the library's word: no more curves than it holds.
        n = std::min(n, FC3D->SilhEdgeCount());
        edges->ClearDynamicEdges();
        IC3DAPI *api = GetC3DAPI();
        for (int32_t i = 0; api && i < n; ++i) {
            IC3DCurve *curve = api->MakeCurve(FC3D->SilhEdge(i));
            if (!curve)
                continue;
            // The guard deletes the curve at the end of each turn, even when the conversion to an
            // edge throws.
            struct TRelease
            {
                IC3DCurve *C;
                ~TRelease() { C->Delete(); }
            } release{curve};
            // The dynamic mark is what lets ClearDynamicEdges remove this edge at the next
            // regeneration while the static ones stay.
            C3DCurveToEdge(curve, this)->SetDynamicEdge(true);
        }
    }
    // Cleared even if nothing was regenerated, so further calls in the same pass return the list
    // as it is.
    FWrongEdges = false;
    return edges;
}

void TSolidBody::PrepareToDraw(const TMatrix4 &Matrix)
{
    TTriMesh::PrepareToDraw(Matrix);
    // Set after the base call, so the mark still stands for the first GetEdges that follows.
    FWrongEdges = true;
}

void TSolidBody::Draw(TRenderer *Renderer)
{
    TTriMesh::Draw(Renderer);
    // The base GetEdges gives the stored list without regenerating the silhouette, since only
    // static lines are drawn here.
    if (UsesC3D() && Renderer->Mode() == rmLines && HasEdges())
        TObject3D::GetEdges()->DrawStaticLines(Renderer);
}

void TSolidBody::SaveToXml(TXmlNode Node) const
{
    TTriMesh::SaveToXml(Node);
    Node.WriteString("Mat", MaterialName());
    // A width too small to matter is left out, and reading gives 0 for it.
    if (FMaterialWidth > GeomTinyEps)
        Node.WriteFloat("MtWidth", FMaterialWidth);
}

void TSolidBody::LoadFromXml(TXmlNode Node)
{
    TTriMesh::LoadFromXml(Node);
    // An empty name does not mean "no material" here: with a designer present the body gets
    // "Noname".
    SetMaterialName(Node.ReadString("Mat"));
    FMaterialWidth = Node.ReadFloat("MtWidth", 0);
}

void TSolidBody::SaveToXBS(TXBSNode *Node) const
{
    TTriMesh::SaveToXBS(Node);
    Node->WriteString("Mat", MaterialName());
    if (FMaterialWidth > GeomTinyEps)
        Node->WriteFloat("MtWidth", FMaterialWidth);
}

void TSolidBody::LoadFromXBS(const TXBSNode *Node)
{
    TTriMesh::LoadFromXBS(Node);
    SetMaterialName(Node->ReadString("Mat"));
    FMaterialWidth = Node->ReadFloat("MtWidth", 0);
}

bool TSolidBody::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const
{
    if (!UsesC3D())
        return TTriMesh::CalculateGabarits(Min, Max, Mt);
    // A nonzero result from the kernel is a failure. Unlike the mesh path, no substitute box is
    // supplied, so Min and Max are not to be used after false.
    if (!FC3D || FC3D->CalculateGabarit(Min, Max) != 0)
        return false;
    // This sees only the box and not the shape inside it, so under a rotation the result can be
    // larger than the body.
    TransformRangePerspective(Min, Max, Mt);
    return true;
}

void TSolidBody::UpdateEdges()
{
    TTriMesh::UpdateEdges();
    // Rebuilt edges lack the silhouette until the next GetEdges adds it.
    if (UsesC3D())
        FWrongEdges = true;
}
