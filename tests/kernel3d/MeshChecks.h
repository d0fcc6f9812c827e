// Test meshes and independent checks of closed meshes: enclosed volume, and watertightness
// (every side shared by exactly two triangles running it in opposite
// directions; a T-junction or a hole shows as a side without its partner).
#pragma once

#include "kernel3d/Meshes3D.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace meshcheck {

// A box A..B whose faces are N x N grids of quads (outward normals).
inline void AddGridBox(TTriMesh *Mesh, const TVector3d &A, const TVector3d &B, int N)
{
    TTriangleList *l = Mesh->NewTriList(nullptr);
    const TVector3d d = B - A;
    const auto face = [&](const TVector3d &P, const TVector3d &U, const TVector3d &V) {
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                l->AddRect(P + U * (double(i) / N) + V * (double(j) / N), U * (1.0 / N), V * (1.0 / N), false, false);
    };
    face(A, {0, d.y, 0}, {d.x, 0, 0});
    face({A.x, A.y, B.z}, {d.x, 0, 0}, {0, d.y, 0});
    face(A, {0, 0, d.z}, {0, d.y, 0});
    face({B.x, A.y, A.z}, {0, d.y, 0}, {0, 0, d.z});
    face(A, {d.x, 0, 0}, {0, 0, d.z});
    face({A.x, B.y, A.z}, {0, 0, d.z}, {d.x, 0, 0});
    Mesh->SizeChanged();
}

// Triangles of all lists of the meshes, in world coordinates.
inline std::vector<T3DTriangle> WorldTriangles(const std::vector<const TTriMesh *> &Meshes)
{
    std::vector<T3DTriangle> r;
    for (const TTriMesh *m : Meshes) {
        const TMatrix4 g = m->GlobalMatrix();
        for (int i = 0; i < m->TriListsCount(); ++i)
            for (const T3DTriangle &t : *m->GetTriList(i)) {
                T3DTriangle c = t;
                c.Transform(g, true);
                r.push_back(c);
            }
    }
    return r;
}

inline double Volume(const std::vector<T3DTriangle> &Tris)
{
    double v = 0;
    for (const T3DTriangle &t : Tris)
        v += t.Vertex1 * (t.Vertex2 / t.Vertex3);
    return v / 6;
}

inline double MeshVolume(const std::vector<const TTriMesh *> &Meshes) { return Volume(WorldTriangles(Meshes)); }

// An empty text when the surface is closed and oriented; else what is wrong.
inline std::string Watertight(const std::vector<T3DTriangle> &Tris, double Weld = 1e-9)
{
    using Key = std::tuple<int64_t, int64_t, int64_t>;
    const auto key = [&](const TVector3d &p) {
        return Key{std::llround(p.x / Weld), std::llround(p.y / Weld), std::llround(p.z / Weld)};
    };
    std::map<std::pair<Key, Key>, int> sides;
    int degenerate = 0;
    for (const T3DTriangle &t : Tris) {
        const Key k[3] = {key(t.Vertex1), key(t.Vertex2), key(t.Vertex3)};
        if (k[0] == k[1] || k[1] == k[2] || k[2] == k[0]) {
            ++degenerate;
            continue;
        }
        for (int i = 0; i < 3; ++i)
            ++sides[{k[i], k[(i + 1) % 3]}];
    }
    int open = 0, doubled = 0;
    for (const auto &[s, n] : sides) {
        const auto it = sides.find({s.second, s.first});
        const int back = it == sides.end() ? 0 : it->second;
        if (n > 1)
            ++doubled;
        if (back != n)
            ++open;
    }
    if (!open && !doubled)
        return {};
    return "open sides " + std::to_string(open) + ", doubled sides " + std::to_string(doubled) + ", degenerate " +
           std::to_string(degenerate) + " of " + std::to_string(Tris.size()) + " triangles";
}

inline std::string MeshWatertight(const std::vector<const TTriMesh *> &Meshes) { return Watertight(WorldTriangles(Meshes)); }

// Face normals agree with the corners' turning direction.
inline bool NormalsFollowCorners(const std::vector<T3DTriangle> &Tris)
{
    for (const T3DTriangle &t : Tris) {
        const TVector3d n = (t.Vertex2 - t.Vertex1) / (t.Vertex3 - t.Vertex1);
        if (n.Length() > 1e-9 && n * t.Normal <= 0)
            return false;
    }
    return true;
}

} // namespace meshcheck
