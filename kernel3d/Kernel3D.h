// The 3D model kernel: object tree, identities, streaming and the model root,
// layers, anchors and mementos, materials, edges and triangles.
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "kernel3d/UIDGenerator.h"
#include "kernel3d/Object3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Viewport3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/RayInfo3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Triangles3D.h"
#include "kernel3d/TriangleEdges3D.h"
