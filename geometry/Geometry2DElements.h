// The 2D elements: the curves every flat contour of the system is made of
// (panel outlines, profiles, glazing fields, groove sections). An element list
// (T2DElemList, Geometry2DElemList.h) is an element too, so lists nest.
//
// Elements are heap objects owned by one list (or by a std::unique_ptr of the
// caller); Data and Tag are free tags that nothing here owns or interprets.
#pragma once

#include "geometry/Geometry2D.h"
#include "geometry/VectorListsLib.h"
#include "platform/Events.h"
#include "platform/Variants.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The element's kind; the values are stored, the order is fixed.
enum T2DElementType : uint8_t {
    etUnknown = 0,
    etLine = 1,
    etArc = 2,
    etCircle = 3,
    etList = 4,
    etEllipse = 5,
    etEllipseArc = 6,   // no class has this kind
};

// An element's colour when it has none of its own.
inline constexpr uint32_t NoElementColor = 0x1FFFFFFF;

class T2DElemList;
class T2DTransform;
class T2DLine;
class T2DArc;
class T2DCircle;
class T2DEllipse;

using TDoubleList = TFastList<double>;

// Base of the 2D elements. The operations a concrete kind must give are pure
// virtual; the others have a neutral base behaviour.
class T2DElement : public TObject
{
public:
    ~T2DElement() override = default;
    T2DElement(const T2DElement &) = delete;
    T2DElement &operator=(const T2DElement &) = delete;

    // Cutting and offsetting make and free elements by the hundred thousand:
    // their blocks are kept for reuse by the thread that frees them
    // (ElementCache2d.cpp), instead of going through the heap each time.
    static void *operator new(std::size_t Size);
    static void operator delete(void *P, std::size_t Size) noexcept;

    // The list that owns the element (set by an owning list), else nullptr.
    T2DElemList *Owner() const noexcept { return FOwner; }
    void SetOwner(T2DElemList *AOwner) noexcept { FOwner = AOwner; }
    T2DElementType ElType() const noexcept { return FElType; }
    uint32_t Color() const noexcept { return FColor; }
    void SetColor(uint32_t AColor) noexcept { FColor = AColor; }

    // A new element of the same class, as created (the virtual constructor).
    virtual std::unique_ptr<T2DElement> NewInstance() const = 0;
    // Copies the geometry, Data, Tag and colour from an element of the same
    // class (or one derived from it); any other source is ignored.
    virtual void Assign(const T2DElement &Src) = 0;
    // Issues the element through the current IGLDraw (GLDraw.h).
    virtual void Draw(double Accuracy) const;
    // Appends points of the element with z = zVal; Accuracy is the chord
    // tolerance of curves.
    virtual void Approximate(double Accuracy, TVectorList &Points, double zVal) const = 0;
    virtual double ObjLength() const = 0;
    // Appends the parameters t (in units of Dir, negative ones too) at which
    // the infinite line Pos + t*Dir meets the element; true when any.
    virtual bool RayIntersect(const T2DPoint &Pos, const T2DPoint &Dir, TDoubleList &Intersections) const;
    // The bounding box; the base gives (-1, -1)-(1, 1).
    virtual void Gabarits(T2DPoint &Min, T2DPoint &Max) const;
    virtual T2DPoint ClosestPoint(const T2DPoint &P) const = 0;
    virtual void Move(const T2DPoint &Dir);
    virtual void Transform(const T2DMatrix &Mt) = 0;
    virtual void InvertDirection();
    // The point at Param along the element (0 start, 1 end); false when the
    // kind has no parametrisation.
    virtual bool PointOn(double Param, T2DPoint &P) const;
    // The unit normal to the right of the travel direction at Param.
    virtual bool NormalOn(double Param, T2DPoint &N) const;

    // A copy of this element (Assign into NewInstance), owned by the caller.
    std::unique_ptr<T2DElement> MakeCopy() const;
    // Crossing points with Obj: 0, 1 or 2 (P1, then P2), or -1 when both lie
    // on one circle (or ellipse) and overlap. Raises E2DError for a kind
    // outside the dispatch table.
    int Intersect(const T2DElement &Obj, T2DPoint &P1, T2DPoint &P2) const;
    bool IsIntersected(const T2DElement &Obj) const;
    double DistanceToPoint(const T2DPoint &P) const { return Distance2D(P, ClosestPoint(P)); }
    // Max - Min of Gabarits.
    T2DPoint Size() const;
    T2DRect Rect() const;
    // The virtual Transform with the transform's matrix.
    void Transform(const T2DTransform &ATransform);

    bool IsLine() const noexcept { return FElType == etLine; }
    bool IsArc() const noexcept { return FElType == etArc; }
    bool IsCircle() const noexcept { return FElType == etCircle; }
    bool IsEllipse() const noexcept { return FElType == etEllipse; }
    bool IsList() const noexcept { return FElType == etList; }
    // The element as that class; E2DError "Invalid element type" when the
    // kind does not match.
    T2DLine &AsLine();
    const T2DLine &AsLine() const;
    T2DArc &AsArc();
    const T2DArc &AsArc() const;
    T2DCircle &AsCircle();
    const T2DCircle &AsCircle() const;
    T2DEllipse &AsEllipse();
    const T2DEllipse &AsEllipse() const;
    T2DElemList &AsList();
    const T2DElemList &AsList() const;

    // A free tag of the caller (the element a piece was cut from, a marker).
    TObject *Data = nullptr;
    // A second free tag (a name, a number).
    Variant Tag;

protected:
    explicit T2DElement(T2DElementType AType = etUnknown) noexcept : FElType(AType) {}
    // Data, Tag and colour, for Assign.
    void AssignTags(const T2DElement &Src);

    T2DElemList *FOwner = nullptr;
    T2DElementType FElType;
    uint32_t FColor = NoElementColor;
};

// A straight segment from Pos1 to Pos2.
class T2DLine : public T2DElement
{
public:
    T2DLine() noexcept : T2DElement(etLine) {}
    T2DLine(const T2DPoint &P1, const T2DPoint &P2) noexcept : T2DElement(etLine), Pos1(P1), Pos2(P2) {}

    std::unique_ptr<T2DElement> NewInstance() const override { return std::make_unique<T2DLine>(); }
    void Assign(const T2DElement &Src) override;
    void Draw(double Accuracy) const override;
    void Approximate(double Accuracy, TVectorList &Points, double zVal) const override;
    double ObjLength() const override { return Distance2D(Pos1, Pos2); }
    bool RayIntersect(const T2DPoint &Pos, const T2DPoint &Dir, TDoubleList &Intersections) const override;
    void Gabarits(T2DPoint &Min, T2DPoint &Max) const override;
    T2DPoint ClosestPoint(const T2DPoint &P) const override { return ClosestPointOnSegment2D(P, Pos1, Pos2); }
    void Move(const T2DPoint &Dir) override;
    void Transform(const T2DMatrix &Mt) override;
    using T2DElement::Transform;
    void InvertDirection() override { Swap2D(Pos1, Pos2); }
    bool PointOn(double Param, T2DPoint &P) const override;
    bool NormalOn(double Param, T2DPoint &N) const override;

    using T2DElement::Intersect;
    // Segment crossing (ends within GeomAccuracy count); false for parallel,
    // overlapping or degenerate segments.
    bool Intersect(const T2DLine &Line, T2DPoint &P) const { return IntersectSegments2D(Pos1, Pos2, Line.Pos1, Line.Pos2, P); }

    T2DPoint LineCenter() const noexcept { return Middle2D(Pos1, Pos2); }
    T2DPoint LineDir() const noexcept { return Sub2D(Pos2, Pos1); }
    // No zero check: a zero-length line gives NaN.
    T2DPoint NormDir() const noexcept
    {
        T2DPoint d = LineDir();
        d.Normalize();
        return d;
    }
    // In [0, 2*pi).
    double LineAngle() const noexcept { return Angle2D(Pos1, Pos2); }

    T2DPoint Pos1{0, 0}, Pos2{0, 0};
};

// A circular arc from Pos1 to Pos2 around Center; ArcDir is true when it runs
// counter-clockwise. The radius is |Center - Pos1|.
class T2DArc : public T2DElement
{
public:
    T2DArc() noexcept : T2DElement(etArc) {}
    T2DArc(const T2DPoint &P1, const T2DPoint &P2, const T2DPoint &ACenter, bool ADir) noexcept
        : T2DElement(etArc), Pos1(P1), Pos2(P2), Center(ACenter), ArcDir(ADir)
    {
    }

    std::unique_ptr<T2DElement> NewInstance() const override { return std::make_unique<T2DArc>(); }
    void Assign(const T2DElement &Src) override;
    void Draw(double Accuracy) const override;
    void Approximate(double Accuracy, TVectorList &Points, double zVal) const override;
    double ObjLength() const override { return ArcRadius() * ArcAngle(); }
    bool RayIntersect(const T2DPoint &Pos, const T2DPoint &Dir, TDoubleList &Intersections) const override;
    void Gabarits(T2DPoint &Min, T2DPoint &Max) const override;
    T2DPoint ClosestPoint(const T2DPoint &P) const override;
    void Move(const T2DPoint &Dir) override;
    void Transform(const T2DMatrix &Mt) override;
    using T2DElement::Transform;
    void InvertDirection() override;
    bool PointOn(double Param, T2DPoint &P) const override;
    bool NormalOn(double Param, T2DPoint &N) const override;

    using T2DElement::Intersect;
    int Intersect(const T2DLine &Line, T2DPoint &P1, T2DPoint &P2) const;
    int Intersect(const T2DArc &Arc, T2DPoint &P1, T2DPoint &P2) const;

    double ArcRadius() const noexcept { return Distance2D(Center, Pos1); }
    // Directions of Center to Pos1 / Pos2, in [0, 2*pi).
    double Pos1Angle() const noexcept { return Angle2D(Center, Pos1); }
    double Pos2Angle() const noexcept { return Angle2D(Center, Pos2); }
    T2DPoint Pos1Dir() const noexcept;
    T2DPoint Pos2Dir() const noexcept;
    // The swept angle in [0, 2*pi); ends that coincide give 0.
    double ArcAngle() const noexcept;
    // The middle point of the arc.
    T2DPoint ArcCenter() const noexcept;
    // Whether the direction Angle (from Center) falls within the arc.
    bool AngleOnArc(double Angle) const noexcept;
    // Whether P, a point of the arc's circle, lies on the arc (the ends
    // within GeomAccuracy always do).
    bool PointOnCircleOnArc(const T2DPoint &P) const noexcept;
    // Toggles ArcDir only (the arc becomes its complement).
    void InvertDir() noexcept { ArcDir = !ArcDir; }
    // The arc from P1 through P2 to P3; false (arc unchanged) when the points
    // admit no circle.
    bool From3Points(const T2DPoint &P1, const T2DPoint &P2, const T2DPoint &P3);
    // Center from Pos1, Pos2, ArcDir and the swept angle.
    void CalcCenter(double AArcAngle);

    T2DPoint Pos1{0, 0}, Pos2{0, 0}, Center{0, 0};
    bool ArcDir = false;
};

// A full circle. Dir is an orientation flag: Approximate runs
// counter-clockwise when it is true.
class T2DCircle : public T2DElement
{
public:
    T2DCircle() noexcept : T2DElement(etCircle) {}
    explicit T2DCircle(double Rad) noexcept : T2DElement(etCircle), CirRadius(Rad) {}
    T2DCircle(const T2DPoint &ACenter, double Rad) noexcept : T2DElement(etCircle), Center(ACenter), CirRadius(Rad) {}

    std::unique_ptr<T2DElement> NewInstance() const override { return std::make_unique<T2DCircle>(); }
    void Assign(const T2DElement &Src) override;
    void Draw(double Accuracy) const override;
    void Approximate(double Accuracy, TVectorList &Points, double zVal) const override;
    double ObjLength() const override;
    bool RayIntersect(const T2DPoint &Pos, const T2DPoint &Dir, TDoubleList &Intersections) const override;
    void Gabarits(T2DPoint &Min, T2DPoint &Max) const override;
    T2DPoint ClosestPoint(const T2DPoint &P) const override;
    void Move(const T2DPoint &Dir) override;
    void Transform(const T2DMatrix &Mt) override;
    using T2DElement::Transform;
    void InvertDirection() override { Dir = !Dir; }
    // Counter-clockwise from the angle-0 point, whatever Dir says.
    bool PointOn(double Param, T2DPoint &P) const override;

    using T2DElement::Intersect;
    int Intersect(const T2DLine &Line, T2DPoint &P1, T2DPoint &P2) const;
    int Intersect(const T2DCircle &Circle, T2DPoint &P1, T2DPoint &P2) const;
    int Intersect(const T2DArc &Arc, T2DPoint &P1, T2DPoint &P2) const;

    T2DPoint Center{0, 0};
    double CirRadius = 0;
    bool Dir = false;
};

// An ellipse around Center; the major axis makes MajorAxisAngle with the x
// axis. Dir is an orientation flag as for the circle.
class T2DEllipse : public T2DElement
{
public:
    T2DEllipse() noexcept : T2DElement(etEllipse) {}

    std::unique_ptr<T2DElement> NewInstance() const override { return std::make_unique<T2DEllipse>(); }
    void Assign(const T2DElement &Src) override;
    void Draw(double Accuracy) const override;
    void Approximate(double Accuracy, TVectorList &Points, double zVal) const override;
    double ObjLength() const override;
    void Gabarits(T2DPoint &Min, T2DPoint &Max) const override;
    T2DPoint ClosestPoint(const T2DPoint &P) const override;
    void Move(const T2DPoint &Dir) override;
    // Any affine map takes an ellipse to an ellipse: the centre, both radii
    // and the axis angle are recomputed; a reflection toggles Dir.
    void Transform(const T2DMatrix &Mt) override;
    using T2DElement::Transform;
    void InvertDirection() override { Dir = !Dir; }

    using T2DElement::Intersect;
    int Intersect(const T2DLine &Line, T2DPoint &P1, T2DPoint &P2) const;
    // Up to four points; -1 when the ellipses coincide.
    int Intersect(const T2DEllipse &Ellipse, T2DPoint &P1, T2DPoint &P2, T2DPoint &P3, T2DPoint &P4) const;

    // Unit circle at the origin to the ellipse, and back.
    T2DMatrix TransformFromCircle() const noexcept;
    T2DMatrix TransformToCircle() const noexcept;
    // The ellipse's own frame (centre at the origin, major axis along x) to
    // the plane, and back.
    T2DMatrix TransformFromAxisAligned() const noexcept;
    T2DMatrix TransformToAxisAligned() const noexcept;

    T2DPoint Center{0, 0};
    double MajorRadius = 0, MinorRadius = 0;
    double MajorAxisAngle = 0;
    bool Dir = false;
};
