// The 3D model kernel: object tree, identities, streaming and the model root.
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
