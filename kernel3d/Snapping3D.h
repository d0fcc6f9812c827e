// Snapping: characteristic points and edges of the model near the cursor,
// searched in window pixels with the active camera (the designer's
// FindBindingPoint, FindEdge, FindEdgeList, FindEdgeIntPoint).
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "geometry/Geometry3D.h"

#include <functional>

class T3DEdge;

using T3DPointFilter = std::function<bool(const TVector3d &Pos)>;
using T3DEdgeFilter = std::function<bool(const T3DEdge *Edge)>;

// Where a snapped point is recorded: the object it belongs to and the clone
// it was reached through (the parametric anchor of the editing tools).
class IBindAnchor
{
public:
    virtual ~IBindAnchor() = default;
    virtual void ClearAnchor() = 0;
    virtual void SetAnchorObject(TObject3D *Obj, TObject3D *Clone) = 0;
};
