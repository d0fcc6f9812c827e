// The line grid over the door on the cutting-door page: a help for placing
// cuts, drawn in the line pass above (or, in a view of lines only, below)
// everything else, and never picked.
#pragma once

#include "geometry/VectorListsLib.h"
#include "kernel3d/Meshes3D.h"

class TCuttingGrid : public TTriMesh
{
    TV_3D_CLASS(TCuttingGrid)
public:
    TCuttingGrid();

    double GridStepX() const noexcept { return FGridStepX; }
    void SetGridStepX(double Value) noexcept { FGridStepX = Value; }
    double GridStepY() const noexcept { return FGridStepY; }
    void SetGridStepY(double Value) noexcept { FGridStepY = Value; }
    double Width() const noexcept { return FWidth; }
    void SetWidth(double Value) noexcept { FWidth = Value; }
    double Height() const noexcept { return FHeight; }
    void SetHeight(double Value) noexcept { FHeight = Value; }
    uint32_t LineColor = 0x808080;

    // The lines as point pairs in the grid's plane: vertical ones at 0, the
    // step, ... up to the width, then horizontal ones; a step of nothing
    // (or one that would give more than MaxLines) draws no lines that way.
    static void GridLines(double Width, double Height, double StepX, double StepY, TVectorList &Lines);
    static constexpr int MaxLines = 10000;
    const TVectorList &Lines() const noexcept { return FLines; }

    void Build() override;
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Matrix) const override;
    void PrepareToDraw(const TMatrix4 &Matrix) override;
    void Draw(TRenderer *Renderer) override;

private:
    double FGridStepX = 4;
    double FGridStepY = 6;
    double FWidth = 0;
    double FHeight = 0;
    TVectorList FLines;
};
