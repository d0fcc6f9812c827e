// What a fitting's build made, gathered for independent checks: its bodies
// (closed, oriented, with their volume and extent) and its drilled holes.
#pragma once

#include "../kernel3d/MeshChecks.h"

#include "FurnKindSamples.h"

#include "doors/ParamFurn.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ObjectList3D.h"

#include <algorithm>
#include <string>
#include <vector>

struct TBuiltFurn
{
    std::vector<TExtrusionBody *> Bodies;
    std::vector<TFastener *> Fasteners;

    void Gather(const T3DObjectList *List)
    {
        for (int i = 0; i < List->Count(); ++i) {
            TObject3D *o = List->GetObjectByIndex(i);
            if (auto *f = dynamic_cast<TFastener *>(o))
                Fasteners.push_back(f);
            else if (auto *b = dynamic_cast<TExtrusionBody *>(o))
                Bodies.push_back(b);
            else if (auto *l = dynamic_cast<T3DObjectList *>(o))
                Gather(l);
        }
    }

    static std::vector<T3DTriangle> Triangles(const std::vector<TExtrusionBody *> &Bodies)
    {
        std::vector<const TTriMesh *> meshes(Bodies.begin(), Bodies.end());
        return meshcheck::WorldTriangles(meshes);
    }
    double Volume() const { return meshcheck::Volume(Triangles(Bodies)); }
    static double Volume(TExtrusionBody *Body) { return meshcheck::Volume(Triangles({Body})); }
    // Empty when every body is closed and oriented; else the first fault.
    std::string Watertight() const
    {
        for (TExtrusionBody *b : Bodies) {
            const std::string w = meshcheck::Watertight(Triangles({b}), 1e-6);
            if (!w.empty())
                return b->Name().toStdString() + ": " + w;
        }
        return {};
    }
    // The world box of a body.
    static void Extent(TExtrusionBody *Body, TVector3d &Min, TVector3d &Max)
    {
        Min = TVector3d(1e30, 1e30, 1e30);
        Max = TVector3d(-1e30, -1e30, -1e30);
        for (const T3DTriangle &t : Triangles({Body}))
            for (const TVector3d &v : {t.Vertex1, t.Vertex2, t.Vertex3})
                for (int k = 0; k < 3; ++k) {
                    Min[k] = std::min(Min[k], v[k]);
                    Max[k] = std::max(Max[k], v[k]);
                }
    }
    // Where each fitting sits in the block's frame.
    std::vector<TVector3d> HolePlaces(const T3DObjectList *Block) const
    {
        std::vector<TVector3d> r;
        for (TFastener *f : Fasteners)
            r.push_back(Block->GlobalToObject(f->ObjectToGlobal(TVector3d(0, 0, 0))));
        return r;
    }
};

// Circles drawn with chords straying at most 0.01 from them (a radius of 5
// loses 0.3 % of its area), so that
// volumes compare with closed forms: the build accuracy follows the size
// of the model, here a sheet a metre wide.
inline void FineCircles(TDesigner3D &DS)
{
    DS.SetModelAccuracy(0.002);
    TExtrusionBody *sheet = DS.Model()->Add(TObject3D::Create<TExtrusionBody>(&DS));
    sheet->Contour().AddRectangle(0, 0, 1000, 1000);
    sheet->Build();
    DS.Model()->SizeChanged();
}

// The block MakeFurn built, with what it holds.
struct TFurnBuild
{
    TDesigner3D DS;
    T3DPtr<TFurnBlock> Block;
    TBuiltFurn Made;

    explicit TFurnBuild(TParamFurnCustom &F)
    {
        FineCircles(DS);
        Block = F.MakeFurn(&DS);
        if (Block)
            Made.Gather(Block.get());
    }
};

inline bool Near(const TVector3d &A, const TVector3d &B, double Tol = 1e-6)
{
    return (A - B).Length() < Tol;
}
