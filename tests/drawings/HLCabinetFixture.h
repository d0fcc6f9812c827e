// A cabinet for hidden-line views: two sides, top, bottom, back, two shelves
// and a door as boxes whose faces are split into Cells x Cells quads (only
// the faces' outlines flagged as edges), and fasteners as cylinders of Segs
// sides whose end circles are flagged: half of them go across the sides
// (axis along x), half into the door from the front (axis along z). World
// millimetres: x across 600, y up 720, z from the back (0) to the front of
// the door (518). The meshes keep their triangles in the model file.
#pragma once

#include "kernel3d/Designer3D.h"
#include "kernel3d/ImportedMesh.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

#include <cmath>
#include <numbers>

namespace hlcabinet {

// A quad P0..P3 counter-clockwise seen from outside as two triangles, the
// sides flagged as told (the diagonal never).
inline void Quad(TTriangleList &L, const TVector3d &P0, const TVector3d &P1, const TVector3d &P2, const TVector3d &P3,
                 bool E01, bool E12, bool E23, bool E30)
{
    T3DTriangle &a = L.Add();
    a.SetVertices(P0, P1, P2);
    a.CalcAllNormals();
    a.Edge12 = E01;
    a.Edge23 = E12;
    a.Edge31 = false;
    T3DTriangle &b = L.Add();
    b.SetVertices(P0, P2, P3);
    b.CalcAllNormals();
    b.Edge12 = false;
    b.Edge23 = E23;
    b.Edge31 = E30;
}

// One face O + U s + V t (U x V outward), split into Cells x Cells quads.
inline void Face(TTriangleList &L, const TVector3d &O, const TVector3d &U, const TVector3d &V, int Cells)
{
    const auto p = [&](int i, int j) { return O + U * (double(i) / Cells) + V * (double(j) / Cells); };
    for (int i = 0; i < Cells; ++i)
        for (int j = 0; j < Cells; ++j)
            Quad(L, p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j + 1), j == 0, i + 1 == Cells, j + 1 == Cells,
                 i == 0);
}

inline void Box(TTriMesh &M, const TVector3d &A, const TVector3d &B, int Cells)
{
    TTriangleList &l = *M.NewTriList(nullptr);
    const double dx = B.x - A.x, dy = B.y - A.y, dz = B.z - A.z;
    const TVector3d X(dx, 0, 0), Y(0, dy, 0), Z(0, 0, dz);
    Face(l, TVector3d(A.x, A.y, B.z), X, Y, Cells);   // +z
    Face(l, A, Y, X, Cells);                           // -z
    Face(l, TVector3d(B.x, A.y, A.z), Y, Z, Cells);   // +x
    Face(l, A, Z, Y, Cells);                           // -x
    Face(l, TVector3d(A.x, B.y, A.z), Z, X, Cells);   // +y
    Face(l, A, X, Z, Cells);                           // -y
}

// A closed cylinder from C along the unit axis D (one of the world axes).
inline void Cylinder(TTriMesh &M, const TVector3d &C, const TVector3d &D, double R, double Length, int Segs)
{
    TTriangleList &l = *M.NewTriList(nullptr);
    // Two unit vectors across the axis with U x W = D.
    const TVector3d u = std::abs(D.x) > 0.5 ? TVector3d(0, 1, 0) : TVector3d(1, 0, 0);
    const TVector3d w = D / u;
    const TVector3d e = C + D * Length;
    const auto ring = [&](const TVector3d &O, int k) {
        const double a = 2 * std::numbers::pi * k / Segs;
        return O + u * (R * std::cos(a)) + w * (R * std::sin(a));
    };
    for (int k = 0; k < Segs; ++k) {
        // The side, outward; the caps as fans, their rims flagged.
        Quad(l, ring(C, k), ring(C, k + 1), ring(e, k + 1), ring(e, k), false, false, false, false);
        T3DTriangle &t1 = l.Add();
        t1.SetVertices(e, ring(e, k), ring(e, k + 1));
        t1.CalcAllNormals();
        t1.Edge12 = t1.Edge31 = false;
        t1.Edge23 = true;
        T3DTriangle &t0 = l.Add();
        t0.SetVertices(C, ring(C, k + 1), ring(C, k));
        t0.CalcAllNormals();
        t0.Edge12 = t0.Edge31 = false;
        t0.Edge23 = true;
    }
}

// Replaces the designer's model with the cabinet; the count of triangles.
inline int MakeCabinet(TDesigner3D &DS, int Cells, int Fasteners, int Segs)
{
    DS.Model()->Clear();
    int triangles = 0;
    const auto mesh = [&](const QString &Name) {
        auto *m = TObject3D::CreateOwned<TImportedMesh>(DS.Model());
        m->SetName(Name);
        return m;
    };
    struct Panel
    {
        const char *Name;
        TVector3d A, B;
    };
    const Panel panels[] = {
        {"Бок левый", {0, 0, 0}, {16, 720, 500}},
        {"Бок правый", {584, 0, 0}, {600, 720, 500}},
        {"Крышка", {16, 704, 0}, {584, 720, 500}},
        {"Дно", {16, 0, 0}, {584, 16, 500}},
        {"Задняя стенка", {16, 16, 0}, {584, 704, 4}},
        {"Полка", {16, 240, 4}, {584, 256, 480}},
        {"Полка", {16, 470, 4}, {584, 486, 480}},
        {"Дверь", {2, 2, 500}, {598, 718, 518}},
    };
    for (const Panel &p : panels) {
        TTriMesh *m = mesh(QString::fromUtf8(p.Name));
        Box(*m, p.A, p.B, Cells);
        triangles += m->TriCount();
    }
    for (int i = 0; i < Fasteners; ++i) {
        TTriMesh *m = mesh(QStringLiteral("Конфирмат"));
        if (i % 2 == 0) {
            // Across a side at a shelf, top or bottom: axis along x.
            const int k = i / 2;
            const double y = (k % 4 == 0 ? 8 : k % 4 == 1 ? 248 : k % 4 == 2 ? 478 : 712);
            const double z = 40 + (k / 4) * 430.0 / 6;
            const bool left = k % 8 < 4;
            Cylinder(*m, TVector3d(left ? -2.0 : 602.0, y, z), TVector3d(left ? 1 : -1, 0, 0), 3.5, 50, Segs);
        } else {
            // Into the door from the front: axis along -z.
            const int k = i / 2;
            Cylinder(*m, TVector3d(60 + (k % 5) * 120, 80 + (k / 5) * 110, 520), TVector3d(0, 0, -1), 5, 12, Segs);
        }
        triangles += m->TriCount();
    }
    for (int i = 0; i < DS.Model()->Count(); ++i)
        (*DS.Model())[i]->SizeChanged();
    return triangles;
}

// The view matrices (world to view, z away from the viewer): front, left,
// top and an axonometric view from the upper right front.
inline TMatrix4 ViewMatrix(int View)
{
    TMatrix4 m = IdentityMatrix;
    switch (View) {
    case 0: m.M[2][2] = -1; break;
    case 1:
        m = TMatrix4{{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
        break;
    case 2:
        m = TMatrix4{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};
        break;
    default: {
        TMatrix4 flip = IdentityMatrix;
        flip.M[2][2] = -1;
        // Turned about y, tipped about x, then z away from the viewer
        // (MatrixMultiply(A, B) transforms by B first).
        m = MatrixMultiply(flip, MatrixMultiply(MakeRotationMatrixX(-std::numbers::pi / 9),
                                                MakeRotationMatrixY(std::numbers::pi / 6)));
        break;
    }
    }
    return m;
}

} // namespace hlcabinet
