// An assembly of the meshes of one foreign 3D file, one imported mesh each.
#pragma once

#include "furniture/FurnBlocks.h"

class TImportedAsm : public TFurnAsm
{
    TV_3D_CLASS(TImportedAsm)
public:
    // Through the importer's first form; named after the file.
    void LoadFromFile(const QString &FileName);
    // Through the importer's indexed form; named after the scene. Each mesh's
    // material texture starts at the mesh's box.
    void LoadFromFile2(const QString &FileName);
    // Every mesh inside, at any depth: its position and triangles scaled.
    void Scale(double Sx, double Sy, double Sz);
    void Scale(double Factor) { Scale(Factor, Factor, Factor); }
};
