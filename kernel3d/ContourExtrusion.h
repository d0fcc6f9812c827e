// Solids extruded from closed 2D contours (outlines with holes, of lines,
// arcs, circles and ellipses) along the local Z axis by a signed thickness,
// optionally cut by clip planes through the mesh boolean. Panels' cut-outs,
// fasteners, holes, fittings and the straight pieces of split profiles are
// made of them.
#pragma once

#include "kernel3d/GLUTriangulator.h"
#include "kernel3d/Meshes3D.h"

#include <memory>

class T2DElement;
class T2DElemList;
class TPlaneList;
class TVectorList;

// The base of the bodies that compute their own triangles.
class TSolidBuilder : public TSolidBody
{
    TV_3D_CLASS(TSolidBuilder)
};

class TCustomExtrusionBody : public TSolidBuilder
{
    TV_3D_CLASS(TCustomExtrusionBody)
public:
    TCustomExtrusionBody();
    ~TCustomExtrusionBody() override;

    // Any number of closed outlines in the local XY plane, in any order and
    // direction: nesting and orientation are worked out by Build.
    T2DElemList &Contour() noexcept { return *FContour; }
    const T2DElemList &Contour() const noexcept { return *FContour; }
    // Signed: the body spans z from min(Thickness, 0) to max(Thickness, 0).
    double Thickness() const noexcept { return FThickness; }
    void SetThickness(double AValue) noexcept { FThickness = AValue; }
    // Set by the last build when a wall is curved (and nothing was clipped).
    bool HasArcsOrCircles() const noexcept { return FHasArcsOrCircles; }

    void Build() override;

protected:
    std::unique_ptr<T2DElemList> FContour;
    double FThickness = 1;
    bool FHasArcsOrCircles = false;
};

class TExtrusionBody : public TCustomExtrusionBody
{
    TV_3D_CLASS(TExtrusionBody)
public:
    TExtrusionBody();
    ~TExtrusionBody() override;

    // Local planes; a plane (N, d) keeps N·p + d >= 0.
    TPlaneList &ClipPlanes() noexcept { return *FClipPlanes; }
    const TPlaneList &ClipPlanes() const noexcept { return *FClipPlanes; }

    // The lowest and highest vertex z; 0 and 0 without triangles.
    void CalcZLimits(double &ZMin, double &ZMax) const;
    double CalcRealHeight() const;
    // Moves by Dz the planes that cut the face a growing thickness moves.
    void TransformClipPlanes(double Dz);

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void Build() override;

private:
    std::unique_ptr<TPlaneList> FClipPlanes;
};

// The triangles of one side strip (one contour element).
class TExtrusionSide : public TTriangleList
{
public:
    using TTriangleList::TTriangleList;
    // Appends the element's start points at LowZ to Vertices (the cap's
    // outline) and advances TexCoord by the strip's length.
    void Build(const T2DElement &Elem, double &TexCoord, TVectorList &Vertices, double HighZ, double LowZ);
    void GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const override;
};

// One cap.
class TExtrusionFace : public TGLUTriangulator
{
public:
    using TGLUTriangulator::TGLUTriangulator;
    void GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const override;
};

// Appends to Top the triangles of the bottom cap turned over and lifted to
// height Z, facing +z.
void AddTopCap(TTriangleList &Top, const TTriangleList &Bottom, double Z);
