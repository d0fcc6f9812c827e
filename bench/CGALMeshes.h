// Our triangles as CGAL surface meshes, for the benchmarks that run CGAL's
// mesh booleans as the peer of ours.
#pragma once

#ifdef TV_HAVE_CGAL
#include "kernel3d/Meshes3D.h"

#include "../tests/kernel3d/MeshChecks.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <map>
#include <tuple>
#include <vector>

namespace cgalpeer {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;

// The triangles added to M, vertices shared by equal coordinates; triangles
// with two equal corners (no area) are left out.
inline void AddToMesh(Mesh &M, const std::vector<T3DTriangle> &Tris)
{
    std::map<std::tuple<double, double, double>, Mesh::Vertex_index> index;
    const auto vertex = [&](const TVector3d &p) {
        const auto key = std::make_tuple(p.x, p.y, p.z);
        auto it = index.find(key);
        if (it != index.end())
            return it->second;
        const auto v = M.add_vertex(K::Point_3(p.x, p.y, p.z));
        index.emplace(key, v);
        return v;
    };
    for (const T3DTriangle &t : Tris) {
        const auto a = vertex(t.Vertex1), b = vertex(t.Vertex2), c = vertex(t.Vertex3);
        if (a != b && b != c && c != a)
            M.add_face(a, b, c);
    }
}

// A mesh of M's triangles in world coordinates.
inline Mesh ToMesh(const TTriMesh &M)
{
    Mesh m;
    AddToMesh(m, meshcheck::WorldTriangles({&M}));
    return m;
}

} // namespace cgalpeer
#endif
