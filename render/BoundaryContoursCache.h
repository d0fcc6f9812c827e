// Silhouette contours of bodies, computed for one view transform and kept
// while the view only pans and zooms (a turn drops them all).
#pragma once

#include "kernel3d/BoundaryDetection.h"

#include <memory>
#include <unordered_map>
#include <vector>

class TTriangleList;

class TBodyBoundaryContour : public std::vector<TBDLine>
{
public:
    const TTriangleList *Body = nullptr;
};

class TBoundaryContoursCache
{
public:
    TBoundaryContoursCache();
    ~TBoundaryContoursCache();
    TBoundaryContoursCache(const TBoundaryContoursCache &) = delete;
    TBoundaryContoursCache &operator=(const TBoundaryContoursCache &) = delete;

    // The contour of Body under the cached transform, computed on first use.
    const TBodyBoundaryContour &GetBoundary(const TTriangleList &Body);
    int Count() const noexcept { return static_cast<int>(FContours.size()); }
    void Clear() { FContours.clear(); }

    const TMatrix4 &TransformMatrix() const noexcept { return FTransformMatrix; }
    // A new view transform that differs from the cached one only by per-axis
    // scaling and translation keeps the contours and sets AdvTransform to
    // the difference; any other change drops them.
    void SetTransformMatrix(const TMatrix4 &Value);
    // The transform from the cached view to the current one.
    const TMatrix4 &AdvTransform() const noexcept { return FAdvTransMatrix; }

private:
    std::unique_ptr<TBoundaryDetection> FBD;
    TMatrix4 FTransformMatrix = IdentityMatrix;
    TMatrix4 FAdvTransMatrix = IdentityMatrix;
    std::unordered_map<const TTriangleList *, std::unique_ptr<TBodyBoundaryContour>> FContours;
};
