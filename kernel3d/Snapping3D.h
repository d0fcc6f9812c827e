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
