/*
 * Builds an assembly from a foreign 3D file, with one owned mesh object for each mesh read, and
 * scales it afterwards. Neither loader removes earlier children, so a second load adds its meshes
 * to those of the first.
 */
#include "furniture/ImportedAsm.h"

#include "kernel3d/Enumerators3D.h"
#include "kernel3d/ImportedMesh.h"
#include "kernel3d/Materials3D.h"

#include <QFileInfo>

TV_3D_CLASS_IMPL(TImportedAsm, TFurnAsm);

void TImportedAsm::LoadFromFile(const QString &FileName)
{
    const std::unique_ptr<IF3DFile> file = MeshImporter().LoadFile(FileName);
    SetName(QFileInfo(FileName).completeBaseName());
    for (int i = 0; i < file->MeshCount(); ++i) {
        const IF3DMesh &src = file->Mesh(i);
        TImportedMesh *m = TObject3D::CreateOwned<TImportedMesh>(this);
        m->SetName(src.Name());
        m->LoadMesh(src);
        m->SizeChanged();
    }
}

void TImportedAsm::LoadFromFile2(const QString &FileName)
{
    // The scene goes with the pointer, also when an error passes.
    const std::unique_ptr<IImportScene> scene = MeshImporter().Import3DFile(FileName);
    SetName(scene->Name());
    for (int i = 0; i < scene->MeshCount(); ++i) {
        const IImportMesh &src = scene->Mesh(i);
        TImportedMesh *m = TObject3D::CreateOwned<TImportedMesh>(this);
        m->SetName(src.getName());
        m->LoadMesh2(src);
        m->SizeChanged();
        // The offsets move by the mesh's lower corner: TexDX 5 with GMin().x of -200 becomes -195.
        // A mesh without a material keeps its mapping.
        if (TMaterial *mt = m->Material()) {
            mt->SetTexDX(float(mt->TexDX() + m->GMin().x));
            mt->SetTexDY(float(mt->TexDY() + m->GMin().y));
        }
        m->TextureCoordsChanged();
    }
}

void TImportedAsm::Scale(double Sx, double Sy, double Sz)
{
    const TMatrix4 scale = MakeScaleMatrix(Sx, Sy, Sz);
    for (TObject3D *o : Enumerate(TTriMesh::StaticClass())) {
        auto *mesh = static_cast<TTriMesh *>(o);
        // Scaling the triangles alone would leave the gaps between meshes unchanged, so the
        // position is scaled too: with Sx = 2 a mesh at x = 100 moves to 200.
        const TVector3d p = mesh->Position();
        mesh->SetPosition(TVector3d(Sx * p.x, Sy * p.y, Sz * p.z));
        mesh->Transform(scale, true, false);
    }
}
