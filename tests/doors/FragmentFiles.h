// Section fragments for the fitting tests, written by the drafting module's
// own fragment writer, and the bodies the fittings build.
#pragma once

#include "../kernel3d/MeshChecks.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ObjectList3D.h"

#include <QFile>

// The outlines as a fragment file whose base point is Base.
inline void WriteFragmentFile(const QString &Name, const T2DElemList &Outlines, T2DPoint Base = {0, 0})
{
    TOblBufer frg(TempLayerNumber);
    ElemListToObl(&frg, Outlines, 1, NoElementColor);
    TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{Base.x, Base.y});
    TRWFiles::WriteFrgToFile(frg, Name);
}

inline QByteArray ReadFileBytes(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes of the fragment file of the outlines (written to Name).
inline QByteArray FragmentBytes(const QString &Name, const T2DElemList &Outlines, T2DPoint Base = {0, 0})
{
    WriteFragmentFile(Name, Outlines, Base);
    return ReadFileBytes(Name);
}

// Every extruded body in Obj and under it.
inline void CollectBodies(const TObject3D *Obj, std::vector<const TTriMesh *> &Bodies)
{
    if (const auto *m = dynamic_cast<const TTriMesh *>(Obj))
        Bodies.push_back(m);
    if (const auto *l = dynamic_cast<const T3DObjectList *>(Obj))
        for (int i = 0; i < l->Count(); ++i)
            CollectBodies((*l)[i], Bodies);
}

inline std::vector<const TTriMesh *> Bodies(const TObject3D *Obj)
{
    std::vector<const TTriMesh *> r;
    CollectBodies(Obj, r);
    return r;
}

// The box of the world triangles of the meshes.
inline void WorldBox(const std::vector<const TTriMesh *> &Meshes, TVector3d &Min, TVector3d &Max)
{
    Min = TVector3d(1e300, 1e300, 1e300);
    Max = TVector3d(-1e300, -1e300, -1e300);
    for (const T3DTriangle &t : meshcheck::WorldTriangles(Meshes))
        for (const TVector3d &v : {t.Vertex1, t.Vertex2, t.Vertex3})
            for (int i = 0; i < 3; ++i) {
                Min[i] = std::min(Min[i], v[i]);
                Max[i] = std::max(Max[i], v[i]);
            }
}
