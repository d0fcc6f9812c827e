// The scene of the real-context pictures: a 100 x 60 x 40 box of a plain red
// material with green edges, seen from the upper right front and fitted into
// the view.
#pragma once

#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

// The six faces of a box from the origin to D, facing out, edges flagged:
// the bottom and top into Bottom, the sides into Sides.
inline void AddBoxFaces(TTriangleList *Bottom, TTriangleList *Sides, const TVector3d &D)
{
    const TVector3d a(0, 0, 0);
    Bottom->AddRect(a, {0, D.y, 0}, {D.x, 0, 0}, false, true);
    Bottom->AddRect({0, 0, D.z}, {D.x, 0, 0}, {0, D.y, 0}, false, true);
    Sides->AddRect(a, {D.x, 0, 0}, {0, 0, D.z}, false, true);
    Sides->AddRect({0, D.y, 0}, {0, 0, D.z}, {D.x, 0, 0}, false, true);
    Sides->AddRect(a, {0, 0, D.z}, {0, D.y, 0}, false, true);
    Sides->AddRect({D.x, 0, 0}, {0, D.y, 0}, {0, 0, D.z}, false, true);
}

inline TMaterial *AddPlainMaterial(TDesigner3D &DS, const QString &Name, uint32_t Color)
{
    TMaterial *mt = DS.MtList()->AddMaterial(Name);
    mt->SetColorUse(true);
    mt->SetDiffuseColor(Color);
    return mt;
}

inline TTriMesh *AddRedBox(TDesigner3D &DS, bool Outline = false)
{
    TMaterial *mt = AddPlainMaterial(DS, QStringLiteral("red"), 0x0000FF);
    auto *m = TObject3D::CreateOwned<TTriMesh>(DS.Model());
    TTriangleList *l = m->NewTriList(mt);
    AddBoxFaces(l, l, {100, 60, 40});
    l->SetAdvBoundary(Outline);
    m->SetColor(0x00C000);
    m->SizeChanged();
    DS.SetAngleX(20);
    DS.SetAngleY(-30);
    DS.ViewAll(-1, false);
    return m;
}
