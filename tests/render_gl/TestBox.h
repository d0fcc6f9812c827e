// The scene of the real-context pictures: a 100 x 60 x 40 box of a plain red
// material with green edges, seen from the upper right front and fitted into
// the view.
#pragma once

#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

inline TTriMesh *AddRedBox(TDesigner3D &DS, bool Outline = false)
{
    TMaterial *mt = DS.MtList()->AddMaterial(QStringLiteral("red"));
    mt->SetColorUse(true);
    mt->SetDiffuseColor(0x0000FF);
    auto *m = TObject3D::CreateOwned<TTriMesh>(DS.Model());
    TTriangleList *l = m->NewTriList(mt);
    const TVector3d a(0, 0, 0), d(100, 60, 40);
    l->AddRect(a, {0, d.y, 0}, {d.x, 0, 0}, false, true);
    l->AddRect({0, 0, d.z}, {d.x, 0, 0}, {0, d.y, 0}, false, true);
    l->AddRect(a, {d.x, 0, 0}, {0, 0, d.z}, false, true);
    l->AddRect({0, d.y, 0}, {0, 0, d.z}, {d.x, 0, 0}, false, true);
    l->AddRect(a, {0, 0, d.z}, {0, d.y, 0}, false, true);
    l->AddRect({d.x, 0, 0}, {0, d.y, 0}, {0, 0, d.z}, false, true);
    l->SetAdvBoundary(Outline);
    m->SetColor(0x00C000);
    m->SizeChanged();
    DS.SetAngleX(20);
    DS.SetAngleY(-30);
    DS.ViewAll(-1, false);
    return m;
}
