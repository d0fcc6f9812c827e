// Swept and revolved bodies: a 2D section (points with the normals of the
// segments either side and corner marks) moved through a sequence of 3D
// frames and closed with triangulated caps; bodies of revolution, the
// sphere, and profiles swept along 2D paths (door frames, rails, edge
// profiles) with mitred corners.
#pragma once

#include "kernel3d/ContourExtrusion.h"
#include "geometry/VectorListsLib.h"

#include <memory>
#include <vector>

class T2DElemList;
class T3DObjectList;

enum TTrajectoryPlugType { tplBegin, tplEnd };

class TTrajectoryBody : public TSolidBuilder
{
    TV_3D_CLASS(TTrajectoryBody)
public:
    TTrajectoryBody() = default;

    // Meshes the current arrays (the mesh is not cleared first); nothing
    // when they are not consistent.
    void Build() override;

    void ClearContour();
    void ClearTrajectory();
    void AddContourPoint(const TVector2f &Point, const TVector2f &NormalBefore, bool Corner, const TVector2f &NormalAfter);
    // The section from one chained closed contour running clockwise.
    void SetContour(const T2DElemList &List);
    // The path from one chain of lines and arcs (or one circle) in the XY
    // plane, mitred at the joints. ExtraRadius enlarges the radius that
    // decides arc subdivision. E3DError "Incorrect contour" when a path of
    // several elements starts or ends with another kind.
    void SetTrajectory(const T2DElemList &List, double ExtraRadius);
    bool ArraysConsistent() const noexcept;

    // Path, one entry per sample.
    TVectorList FTrajectory, FTrajectoryDirections, FTrajectoryUp, FTrajectoryNormalsPrev, FTrajectoryNormalsNext;
    TVector2fList FTrajectoryScale;
    std::vector<bool> FTrajectoryEdge;
    bool FTrajectoryClosed = false;
    // Section: points, two normals per point (before, after), corners.
    TVector2fList FContour, FContourNormals;
    std::vector<bool> FContourEdge;
    double FTrajectoryLength = 0, FContourLength = 0;
    double FContourPosX = 0, FContourPosY = 0, FContourSizeX = 0, FContourSizeY = 0;
};

class TRotationBody : public TTrajectoryBody
{
    TV_3D_CLASS(TRotationBody)
public:
    double StartAngle() const noexcept { return FStartAngle; }
    void SetStartAngle(double AValue) noexcept { FStartAngle = AValue; }
    double EndAngle() const noexcept { return FEndAngle; }
    void SetEndAngle(double AValue) noexcept { FEndAngle = AValue; }
    // The angles span a whole turn or more (or nothing at all): the path is
    // closed and gets no caps.
    bool FullAngle() const noexcept;
    // The current section turned about the Z axis from StartAngle to
    // EndAngle, capped at both ends unless the turn is full.
    void Build() override;

protected:
    double FStartAngle = 0, FEndAngle = 2 * M_PI;
};

class T2DRotationBody : public TRotationBody
{
    TV_3D_CLASS(T2DRotationBody)
public:
    T2DRotationBody();
    ~T2DRotationBody() override;
    // x: distance from the Z axis, y: height.
    T2DElemList &Contour2D() noexcept { return *FContour2D; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void Build() override;

private:
    std::unique_ptr<T2DElemList> FContour2D;
};

class TSphere3D : public TRotationBody
{
    TV_3D_CLASS(TSphere3D)
public:
    double Radius() const noexcept { return FRadius; }
    void SetRadius(double AValue) noexcept { FRadius = AValue; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void Build() override;

private:
    double FRadius = 0;
};

class TTrajectoryPlug : public TGLUTriangulator
{
public:
    TTrajectoryPlug(TObject3D *AOwner, TMaterial *AMaterial, TTrajectoryPlugType AType)
        : TGLUTriangulator(AOwner, AMaterial), FType(AType)
    {
    }
    void GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const override;

private:
    TTrajectoryPlugType FType;
};

class TTrajectorySide : public TTriangleList
{
public:
    using TTriangleList::TTriangleList;
    void GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const override;
};

// A closed profile swept along a 2D path in the body's XY plane: section x
// to the left of the path's direction, section y along the body's +Z.
class T2DTrajectoryBody : public TTrajectoryBody
{
    TV_3D_CLASS(T2DTrajectoryBody)
public:
    T2DTrajectoryBody();
    ~T2DTrajectoryBody() override;

    T2DElemList &Trajectory2D() noexcept { return *FTrajectory2D; }
    T2DElemList &Contour2D() noexcept { return *FContour2D; }

    // Takes one chain out of List (whose ownership flag must be off): a
    // circle alone, or lines and arcs meeting end to start; with ClosedOnly
    // only closed chains of two or more elements. A new owning list, or null.
    static std::unique_ptr<T2DElemList> ExtractChain(T2DElemList &List, bool ClosedOnly);

    // The longest edge of the swept body along the path.
    double GetRealLength() const;
    // One straight extrusion per line of the path (mitred by clip planes)
    // and one swept body per other element, added to Dest; false without a
    // path.
    bool Split(T3DObjectList *Dest) const;

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void Build() override;

private:
    std::unique_ptr<T2DElemList> FTrajectory2D, FContour2D;
};
