/*
 * Turns a width, a height and two steps into a list of line end points and draws that list in the
 * renderer's line pass. The setters merely store numbers, so Build has to run after them: it
 * refills FLines and announces the change. PrepareToDraw then sets the place in the drawing order,
 * and Draw sends FLines as Build left it.
 */
#include "app/CuttingGrid.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Renderer3D.h"

#include <cmath>

TV_3D_CLASS_IMPL(TCuttingGrid, TTriMesh);

namespace {
// The last line of each direction lies within this of the edge and is still
// drawn; without it rounding would drop the line at the width.
constexpr double EdgeAllowance = 0.001;
// Before and behind everything in the drawing order.
constexpr double DrawFirst = -1e25;
constexpr double DrawLast = 1e25;
} // namespace

TCuttingGrid::TCuttingGrid() = default;

void TCuttingGrid::GridLines(double Width, double Height, double StepX, double StepY, TVectorList &Lines)
{
    Lines.Clear();
    const auto along = [&](double Length, double Step, auto &&Add) {
        // Written as negated comparisons so that a NaN step or length is refused as well. The
        // quotient is checked against MaxLines before the cast below, which keeps it within the
        // range of int.
        if (!(Step > 0) || !(Length >= 0) || (Length + EdgeAllowance) / Step > MaxLines)
            return;
        // A width of 12 with step 4 gives floor(12.001 / 4) = 3, so lines at 0, 4, 8 and 12; a
        // width of 10 gives 2, and the last line stands at 8.
        const int count = int(std::floor((Length + EdgeAllowance) / Step));
        for (int i = 0; i <= count; ++i)
            Add(i * Step);
    };
    along(Width, StepX, [&](double x) {
        Lines.Add(TVector3d(x, 0, 0));
        Lines.Add(TVector3d(x, Height, 0));
    });
    along(Height, StepY, [&](double y) {
        Lines.Add(TVector3d(0, y, 0));
        Lines.Add(TVector3d(Width, y, 0));
    });
}

void TCuttingGrid::Build()
{
    ClearTriLists();
    GridLines(FWidth, FHeight, FGridStepX, FGridStepY, FLines);
    SizeChanged();
    NotifyChanges();
}

bool TCuttingGrid::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Matrix) const
{
    Min = TVector3d(1e300, 1e300, 1e300);
    Max = TVector3d(-1e300, -1e300, -1e300);
    for (double x : {0.0, FWidth})
        for (double y : {0.0, FHeight})
            for (double z : {0.0, 1.0}) {
                // All eight corners are transformed before comparing, because under a rotation the
                // extremes can come from any of them. The z range 0 to 1 gives the flat grid some
                // thickness.
                const TVector3d p = VectorTransform(TVector3d(x, y, z), Matrix);
                Min = TVector3d(std::min(Min.x, p.x), std::min(Min.y, p.y), std::min(Min.z, p.z));
                Max = TVector3d(std::max(Max.x, p.x), std::max(Max.y, p.y), std::max(Max.z, p.z));
            }
    return true;
}

void TCuttingGrid::PrepareToDraw(const TMatrix4 &)
{
    zOrder = DS() && DS()->DrawMode() == dmLines ? DrawFirst : DrawLast;
}

void TCuttingGrid::Draw(TRenderer *Renderer)
{
    if (Renderer->Mode() != rmLines || !Renderer->Rendering())
        return;
    // The line width belongs to the renderer and is put back at the end, so that what is drawn
    // next keeps its own.
    const double width = Renderer->LineWidth();
    Renderer->SetLineWidth(1);
    Renderer->SetColor(LineColor);
    Renderer->DrawLines(FLines);
    TTriMesh::Draw(Renderer);
    Renderer->SetLineWidth(width);
}
