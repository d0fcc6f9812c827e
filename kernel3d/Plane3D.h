// Light-weight model objects drawn as lines rather than meshes: the infinite
// construction line, and the planar objects (a segment, an axis, a circle, a
// 2D contour placed in space and a 3D dimension). Their geometry lies in the
// object's own coordinates; the object's transformation places it.
#pragma once

#include "kernel3d/Object3D.h"
#include "geometry/VectorListsLib.h"

#include <memory>

class T2DElemList;

// A guide line along the object's local Z axis, endless to the eye: it is
// redrawn across the view each pass and never enlarges a bounding box.
class TAuxLine3D : public TObject3D
{
    TV_3D_CLASS(TAuxLine3D)
public:
    TAuxLine3D();
    ~TAuxLine3D() override;

    // The local Z axis in world coordinates; setting it turns (0, 0, 1) onto Value.
    TVector3d Direction() const noexcept;
    void SetDirection(const TVector3d &Value);
    // The segments drawn last (ten pieces across the view).
    const TVectorList &Lines() const noexcept { return *FLines; }

    void PrepareToDraw(const TMatrix4 &M) override;
    void Draw(TRenderer *Renderer) override;
    bool CalculateGabarits(TVector3d &, TVector3d &, const TMatrix4 &) const override { return false; }
    // Hits within five screen pixels of the axis (rays tagged 2 pass by).
    void RayIntersect(TRayInfo &Ray) override;

protected:
    void Created() override;

private:
    std::unique_ptr<TVectorList> FLines;
};

// The planar objects draw their edge list as lines.
class TPlane3DObject : public TObject3D
{
    TV_3D_CLASS(TPlane3DObject)
public:
    void Draw(TRenderer *Renderer) override;

protected:
    // The base build, then an empty edge list for the descendant to fill.
    void StartBuild();
};

class TLine3D : public TPlane3DObject
{
    TV_3D_CLASS(TLine3D)
public:
    const TVector3d &Pos1() const noexcept { return FPos1; }
    void SetPos1(const TVector3d &Value) noexcept { FPos1 = Value; }
    const TVector3d &Pos2() const noexcept { return FPos2; }
    void SetPos2(const TVector3d &Value) noexcept { FPos2 = Value; }
    // Pos1 to Pos2 normalised; (0, 0, 1) for a line shorter than GeomAccuracy.
    TVector3d Direction() const noexcept;

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void Build() override;
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override;

protected:
    TVector3d FPos1{0, 0, 0}, FPos2{0, 0, 0};
};

// A line with a small ring round its middle.
class TAxis3D : public TLine3D
{
    TV_3D_CLASS(TAxis3D)
public:
    bool AxisDir() const noexcept { return FAxisDir; }
    void SetAxisDir(bool Value) noexcept { FAxisDir = Value; }
    void Build() override;

private:
    bool FAxisDir = false;
};

class TCircle3D : public TPlane3DObject
{
    TV_3D_CLASS(TCircle3D)
public:
    double Radius() const noexcept { return FRadius; }
    void SetRadius(double Value) noexcept { FRadius = Value; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void Build() override;
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override;

private:
    double FRadius = 0;
};

class TContour3D : public TPlane3DObject
{
    TV_3D_CLASS(TContour3D)
public:
    TContour3D();
    ~TContour3D() override;

    T2DElemList &Contour() noexcept { return *FContour; }
    const T2DElemList &Contour() const noexcept { return *FContour; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void Build() override;
    // False for an empty contour.
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override;

private:
    std::unique_ptr<T2DElemList> FContour;
};

// A dimension: the measured length runs along local X from the origin, the
// dimension line lies at Length along local Y.
class TSize3D : public TPlane3DObject
{
    TV_3D_CLASS(TSize3D)
public:
    TSize3D();
    ~TSize3D() override;

    double Size() const noexcept { return FSize; }
    // Sets the measured length and the number shown.
    void SetSize(double Value) noexcept { FSize = FValue = Value; }
    double Value() const noexcept { return FValue; }
    double Length() const noexcept { return FLength; }
    void SetLength(double Value) noexcept { FLength = Value; }
    // The stored height; negative means automatic (see EffectiveTextSize).
    double TextSize() const noexcept { return FTextSize; }
    void SetTextSize(double Value);
    double EffectiveTextSize() const noexcept;
    bool Ticks() const noexcept { return FTicks; }
    void SetTicks(bool Value) noexcept { FTicks = Value; }
    bool AutoRotation() const noexcept { return FAutoRotation; }
    void SetAutoRotation(bool Value) noexcept { FAutoRotation = Value; }
    double TextOffset() const noexcept { return FTextOffset; }
    void SetTextOffset(double Value) noexcept { FTextOffset = Value; }
    double SignOffset() const noexcept { return FSignOffset; }
    void SetSignOffset(double Value) noexcept { FSignOffset = Value; }
    // Shown instead of the value; such a dimension has no lines or arrows.
    const QString &TextString() const noexcept { return FTextString; }
    void SetTextString(const QString &Value) { FTextString = Value; }
    // The text drawn: TextString, else the value in the designer's size format.
    QString DisplayText() const;
    // The arrow or tick segments of the last draw (four point pairs).
    const TVector2fList &Lines() const noexcept { return *FLines; }

    // Places and sizes the dimension from the two measured points and a point
    // on the dimension line; false when either offset is a zero vector.
    bool MakeOnPoints(const TVector3d &Pos1, const TVector3d &Pos2, const TVector3d &TopPos);

    void Draw(TRenderer *Renderer) override;
    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void Build() override;
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override;
    void RayIntersect(TRayInfo &Ray) override;

private:
    // The arrows (or ticks) of text size S, in dimension-line coordinates.
    void MakeArrows(double S);

    double FSize = 0, FValue = 0, FLength = 0;
    double FTextSize = -1;
    bool FTicks = false;
    bool FAutoRotation = true;
    double FTextOffset = 0;
    double FSignOffset = 1;
    QString FTextString;
    std::unique_ptr<TVector2fList> FLines;
};

