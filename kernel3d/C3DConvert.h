// Solids and curves of the external solid-modelling kernel turned into the
// kernel's own triangle lists and edges: the one place where the library's
// single-precision buffers become double-precision meshes and edges.
#pragma once

#include "kernel3d/C3DInterface.h"

#include <functional>

class T2DElemList;
class T3DEdge;
class TNestedContour;
class TSolidBody;
class TTriangleList;

// Gives the triangle list to fill for a face group's material reference.
using TMakeTriListProc = std::function<TTriangleList *(void *Material)>;

// Fills Body from Solid: one triangle list per face group (from MakeList
// when given, else a new list of Body with the group's material when that is
// one of the designer's materials, else with Body's material), and one edge
// per edge of the solid.
void C3DSolidToBody(ISolid *Solid, TSolidBody *Body, const TMakeTriListProc &MakeList = {});
// Appends an edge for Curve to Body's edge list and returns it (valid until
// the edge list changes).
T3DEdge *C3DCurveToEdge(IC3DCurve *Curve, TSolidBody *Body);
// The triangle callback handed to the library; Data is the target list.
void C3DAddTriangle(void *Data, const TVector3f *P1, const TVector3f *P2, const TVector3f *P3, const TVector3f *N1,
                    const TVector3f *N2, const TVector3f *N3, const T2DPoint &T1, const T2DPoint &T2,
                    const T2DPoint &T3);

// Feeds the lines, arcs and circles of List, in order, with their Data, to
// Builder (other kinds are passed over); no contour is begun or ended.
void AddElemListToContourBuilder(const T2DElemList &List, IC3DContourBuilder &Builder);
// Feeds every outline of Tree (the children of its root) as an outer
// contour, each followed by its holes (its children); deeper levels are not
// visited.
void AddNestedContourToBuilder(const TNestedContour &Tree, IC3DContourBuilder &Builder);
