// The cabinet the GL benchmarks draw: Panels panels of three plain materials,
// each a mesh of Cols x Rows cells on both faces, their outer cells' edges
// flagged, seen from the upper right front. 200 panels of 25 x 20 cells make
// 200,000 triangles.
#pragma once

#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

// Replaces the designer's model; returns the count of triangles. TMesh: the
// class of the panels (one that keeps its triangles where the model is saved).
template <class TMesh = TTriMesh>
int MakeBenchCabinet(TDesigner3D &DS, int Panels, int Cols, int Rows, bool Outline)
{
    DS.Model()->Clear();
    int triangles = 0;
    TMaterial *mts[3];
    for (int i = 0; i < 3; ++i) {
        mts[i] = DS.MtList()->AddMaterial(QStringLiteral("m%1").arg(i));
        mts[i]->SetColorUse(true);
        mts[i]->SetDiffuseColor(0x204080u << i);
    }
    for (int p = 0; p < Panels; ++p) {
        auto *m = TObject3D::CreateOwned<TMesh>(DS.Model());
        TTriangleList *l = m->NewTriList(mts[p % 3]);
        const double x0 = (p % 20) * 60.0, y0 = (p / 20) * 40.0;
        for (int i = 0; i < Cols; ++i)
            for (int j = 0; j < Rows; ++j) {
                const TVector3d o(x0 + i * 50.0 / Cols, y0 + j * 30.0 / Rows, 0);
                l->AddRect(o, {0, 30.0 / Rows, 0}, {50.0 / Cols, 0, 0}, false, i == 0 || j == 0);
                l->AddRect(o + TVector3d(0, 0, 16), {50.0 / Cols, 0, 0}, {0, 30.0 / Rows, 0}, false,
                           i == 0 || j == 0);
            }
        l->SetAdvBoundary(Outline);
        triangles += l->Count();
        m->SizeChanged();
    }
    DS.SetAngleX(20);
    DS.SetAngleY(-30);
    DS.ViewAll(-1, false);
    return triangles;
}
