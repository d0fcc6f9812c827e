/*
 * Keeps one silhouette per body, so that panning and zooming need no new boundary detection.
 * SetTransformMatrix decides whether the kept contours still hold. GetBoundary computes missing
 * ones with the shared FBD.
 */
#include "render/BoundaryContoursCache.h"

#include <cmath>

TBoundaryContoursCache::TBoundaryContoursCache() : FBD(std::make_unique<TBoundaryDetection>())
{
    FContours.reserve(10);
}

TBoundaryContoursCache::~TBoundaryContoursCache() = default;

const TBodyBoundaryContour &TBoundaryContoursCache::GetBoundary(const TTriangleList &Body)
{
    // The key is the address, so a body changed in place keeps its old contour until the cache is
    // cleared. If Render throws, the slot stays null and the next call tries again.
    auto &slot = FContours[&Body];
    if (!slot) {
        FBD->Render(Body);
        auto c = std::make_unique<TBodyBoundaryContour>();
        c->assign(FBD->Boundary().begin(), FBD->Boundary().end());
        c->Body = &Body;
        slot = std::move(c);
    }
    return *slot;
}

void TBoundaryContoursCache::SetTransformMatrix(const TMatrix4 &Value)
{
    // Transforming by the result is transforming back to the cached view's
    // model coordinates, then by the new view.
    const TMatrix4 relative = MatrixMultiply(Value, MatrixInvert(FTransformMatrix));
    // All cells except the diagonal and row 3, which holds the translation; they must be zero for
    // a pure scale and shift.
    static constexpr int Off[][2] = {{1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
    bool panOrZoom = true;
    for (const auto &rc : Off)
        panOrZoom = panOrZoom && std::abs(relative.M[rc[0]][rc[1]]) < 1e-10;
    // FTransformMatrix stays as it is, so repeated pans are each measured from the contours' own
    // view and rounding doesn't add up.
    if (panOrZoom) {
        FAdvTransMatrix = relative;
        return;
    }
    FAdvTransMatrix = IdentityMatrix;
    FTransformMatrix = Value;
    FBD->SetTransformMatrix(Value);
    FContours.clear();
}
