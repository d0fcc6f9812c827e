// The external solid-modelling kernel: a companion library of the suite,
// loaded on first use from the folder "C3D" next to the program. Solids can
// then be built exactly by it instead of by the kernel's own triangulation.
// Without the library (a valid configuration) every body is triangulated by
// the kernel itself.
//
// The library hands out objects that are called through the virtual tables
// declared below, in slot order; the program implements none of them.
#pragma once

#include "geometry/Geometry2D.h"
#include "geometry/Geometry3D.h"

#include <QString>

#include <cstdint>

// The library's file, looked for in "<program folder>/C3D/".
inline constexpr const char *C3DLibraryName = "libSundrel.so";
// What GetC3DVersion must answer.
inline constexpr int32_t C3DInterfaceVersion = 1002;
// The vertex buffer the edge query fills (points).
inline constexpr int32_t C3DEdgeBufferSize = 2001;

// An opaque curve of the library.
struct MbCurve3DHandle;
using MbCurve3D = MbCurve3DHandle *;

// Receives one triangle of a face group: corners and vertex normals in
// single precision, texture coordinates as doubles; Data is handed back.
using TMakeTriCallBack = void (*)(void *Data, const TVector3f *P1, const TVector3f *P2, const TVector3f *P3,
                                  const TVector3f *N1, const TVector3f *N2, const TVector3f *N3,
                                  const T2DPoint &T1, const T2DPoint &T2, const T2DPoint &T3);

class IC3DObject
{
public:
    // The library's own destructor; the program never calls it.
    virtual void _Destructor() = 0;
    // Releases the object in the library.
    virtual void Delete() = 0;
    virtual int32_t TestFun() = 0;

protected:
    ~IC3DObject() = default;   // objects are released with Delete
};

class ISolid : public IC3DObject
{
public:
    virtual uint32_t ShellCount() = 0;
    // 0 = success.
    virtual int32_t Build(int32_t UID) = 0;
    // Triangulates the faces with the given chord deviation.
    virtual int32_t Triangulate(double Sag) = 0;
    // The box in the body's coordinates; 0 = success.
    virtual int32_t CalculateGabarit(TVector3d &Min, TVector3d &Max) = 0;
    // Face groups.
    virtual uint32_t FaceCount() = 0;
    virtual void GetFaceInfo(uint32_t Index, int32_t &TriCount, void *&Material) = 0;
    // Every triangle of the group through MakeTri, with Data passed back.
    virtual void GetFace(uint32_t Index, void *Data, TMakeTriCallBack MakeTri) = 0;
    virtual void SetFaceMaterial(uint32_t Index, void *Material) = 0;
    virtual uint32_t EdgeCount() = 0;
    // The edge's kind (1 line, 2 circle, 3 arc, other: polyline); fills at
    // most MaxVertices points into Vertices and sets VertCount to their
    // number; CenterNormal receives the centre and then the normal.
    virtual int32_t GetEdge(int32_t Index, int32_t &VertCount, TVector3f *Vertices, int32_t MaxVertices,
                            TVector3d *CenterNormal, double &Rad) = 0;
    virtual bool HasNonPlanarFaces() = 0;
    // Silhouette curves for a view (Perspective 1: a perspective view); their number.
    virtual int32_t GenSilhouette(const TVector3d &Eye, int32_t Perspective) = 0;
    virtual int32_t SilhEdgeCount() = 0;
    virtual MbCurve3D SilhEdge(int32_t Index) = 0;
    virtual void GetMatrix(TMatrix4 &Matrix) = 0;

protected:
    ~ISolid() = default;
};

// A curve of the library as an object.
class IC3DCurve : public IC3DObject
{
public:
    // 1 line, 2 arc, 3 circle, other: polyline.
    virtual int32_t CurveType() = 0;
    virtual void GetStartPoint(TVector3d &P) = 0;
    virtual void GetEndPoint(TVector3d &P) = 0;
    virtual double Radius() = 0;
    virtual void GetCenter(TVector3d &P) = 0;
    virtual void GetNormal(TVector3d &N) = 0;
    // At most MaxCount points of the curve within Tolerance; their number.
    virtual int32_t Tessellate(double Tolerance, TVector3f *Points, int32_t MaxCount) = 0;

protected:
    ~IC3DCurve() = default;
};

// Takes 2D curves, closed contours or open chains, one element at a time.
// Data is the program's tag of the element: the library hands it back with
// every face made from that element. A contour builder belongs to the object
// that gave it out.
class IC3DContourBuilder
{
public:
    // Starts a closed contour: an outline (Outer) or a hole.
    virtual void BeginContour(bool Outer) = 0;
    virtual void EndContour() = 0;
    virtual void AddLine(const T2DPoint &P1, const T2DPoint &P2, void *Data) = 0;
    // From P1 to P2 around Center; counter-clockwise when CCW.
    virtual void AddArc(const T2DPoint &Center, const T2DPoint &P1, const T2DPoint &P2, bool CCW, void *Data) = 0;
    // Dir: the circle's orientation flag.
    virtual void AddCircle(const T2DPoint &Center, double Radius, bool Dir, void *Data) = 0;

protected:
    ~IC3DContourBuilder() = default;
};

// One cut of a panel: its section swept along its path, or, without a path,
// extruded through a depth (positive from the back face, negative from the
// front). Belongs to the panel builder.
class IC3DPanelCut
{
public:
    // For a sweep: x across the path, y along the panel's z; for an
    // extrusion: the outline in the panel plane.
    virtual IC3DContourBuilder *Section() = 0;
    virtual IC3DContourBuilder *Trajectory() = 0;
    virtual void SetDepth(double Depth) = 0;

protected:
    ~IC3DPanelCut() = default;
};

// Makes the solid of a furniture panel: a layered plate of nested outlines,
// optionally bent along a line of the panel's xz plane, with cuts removed
// from it or added to it. Each record given with a layer, a face or a cut
// comes back as the material reference of the face groups made from it.
class IC3DPanelBuilder : public IC3DObject
{
public:
    // FromFront: the core runs from z = 0 up, else from z = 0 down.
    virtual void SetThickness(double Thickness, bool FromFront) = 0;
    // A covering layer on the high or the low side, stacked outwards.
    virtual void AddLayer(double Thickness, void *Data, bool HighSide) = 0;
    // The records of the outermost faces.
    virtual void SetFaces(void *FrontData, void *BackData) = 0;
    // The outlines and holes of the panel in its xy plane.
    virtual IC3DContourBuilder *Outline() = 0;
    // The bend is built from the back face.
    virtual void SetBendFromBack() = 0;
    // The bend line in the panel's (x, z); flat x runs along it.
    virtual IC3DContourBuilder *BendLine() = 0;
    virtual IC3DPanelCut *AddCut(void *Data, bool Adding) = 0;
    // The finished solid, handed over to the caller; null when the library
    // could make none.
    virtual ISolid *CreateSolid() = 0;

protected:
    ~IC3DPanelBuilder() = default;
};

// The library's API object.
class IC3DAPI : public IC3DObject
{
public:
    // The curve object of a curve handle, released by the caller with Delete.
    virtual IC3DCurve *MakeCurve(MbCurve3D Curve) = 0;
    // A new panel builder, released by the caller with Delete; null when the
    // library builds no panels.
    virtual IC3DPanelBuilder *CreatePanelBuilder() = 0;

protected:
    ~IC3DAPI() = default;
};

// The entry points of the library.
extern "C" {
using TInitC3DAPI = IC3DAPI *(*)();
using TGetC3DVersion = int32_t (*)();
}

struct TC3DLoadResult
{
    bool Loaded = false;
    IC3DAPI *API = nullptr;
    void *Module = nullptr;
    QString ErrorText;
};

// Loads and starts "<ProgramFolder>/C3D/libSundrel.so"; never raises. The
// library is never unloaded.
TC3DLoadResult LoadC3DLibrary(const QString &ProgramFolder);

// The process's library, loaded from the program's folder on the first
// call; later calls give the first attempt's result without retrying.
bool LoadC3DAPI();
// Null when loading failed.
IC3DAPI *GetC3DAPI();
// Why loading failed (empty after success); shown nowhere by the program.
QString C3DErrorText();
