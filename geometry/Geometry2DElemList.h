// Element lists: the system's representation of a contour or a set of
// contours (panel outlines, profiles, holes, door fields). A list is itself an
// element, so lists nest. Besides ownership and builders it carries the basic
// contour operations everything else relies on: chaining loose elements end to
// start, closedness, point-in-contour, contour-in-contour and orientation.
//
// Also here: T2DTransform, a stateful wrapper of a T2DMatrix, and
// T2DPointList, a fast list of 2D points.
#pragma once

#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/VectorListsLib.h"
#include "platform/Events.h"

#include <algorithm>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// A 2D map built up by calls. Each call post-multiplies: the matrix of the
// latest call acts first on a point, so Translate(c), Rotate(a), Translate(-c)
// rotates about c.
class T2DTransform : public TObject
{
public:
    T2DTransform() noexcept = default;

    const T2DMatrix &Matrix() const noexcept { return FMatrix; }
    void SetMatrix(const T2DMatrix &AMatrix) noexcept { FMatrix = AMatrix; }

    void LoadIdentity() noexcept { FMatrix = Identity2DMatrix; }
    // Mt acts first, then the map so far.
    void Multiply(const T2DMatrix &Mt) noexcept { FMatrix = Multiply2DMatrix(FMatrix, Mt); }
    void Translate(double Dx, double Dy) noexcept { Multiply(Make2DTranslation(Dx, Dy)); }
    void Translate(const T2DPoint &Dir) noexcept { Multiply(Make2DTranslation(Dir.x, Dir.y)); }
    // Counter-clockwise, radians.
    void Rotate(double Angle) noexcept { Multiply(Make2DRotation(Angle)); }
    void Rotate(const T2DPoint &Center, double Angle) noexcept
    {
        Translate(Center);
        Rotate(Angle);
        Translate(-Center.x, -Center.y);
    }
    void Scale(double Sx, double Sy) noexcept { Multiply(Make2DScale(Sx, Sy)); }
    void Scale(double S) noexcept { Multiply(Make2DScale(S, S)); }
    void Scale(const T2DPoint &Center, double Sx, double Sy) noexcept
    {
        Translate(Center);
        Scale(Sx, Sy);
        Translate(-Center.x, -Center.y);
    }
    // The inverse map; the identity for a singular one.
    void Invert() noexcept { FMatrix = Invert2DMatrix(FMatrix); }
    T2DPoint Transform(const T2DPoint &P) const noexcept { return Transform2DPoint(P, FMatrix); }

private:
    T2DMatrix FMatrix = Identity2DMatrix;
};

inline T2DPoint operator*(const T2DPoint &P, const T2DTransform &ATransform) noexcept
{
    return Transform2DPoint(P, ATransform.Matrix());
}

// ---------------------------------------------------------------------------
// A fast list of 2D points.
class T2DPointList : public TFastList<T2DPoint>
{
public:
    using TFastList<T2DPoint>::Add;
    int Add(double x, double y) { return Add(T2DPoint{x, y}); }
    // Appends all points of List in order.
    void AddList(const T2DPointList &List) { TFastList<T2DPoint>::AddList(List); }
    // The point strictly nearest to Pos among those closer than Distance (the
    // bound; the caller's value is not changed). True when one was found.
    bool FindClosestPoint(const T2DPoint &Pos, double Distance, T2DPoint &Dest) const noexcept;
};

// ---------------------------------------------------------------------------
// An ordered list of elements, itself an element of kind etList.
//
// An owning list (the default) frees the elements it deletes, clears or is
// destroyed with, and becomes the owner (Owner()) of the elements added to it.
// A non-owning list only keeps references. Code that moves elements between
// lists uses Extract, or switches the source to non-owning first. Entries may
// be empty (NilElem); the operations below pass over them.
class T2DElemList : public T2DElement
{
public:
    T2DElemList() noexcept : T2DElement(etList) {}
    ~T2DElemList() override;

    // --- the element -------------------------------------------------------
    // A new empty owning list.
    std::unique_ptr<T2DElement> NewInstance() const override;
    // From a list only: clears this list, takes Src's ownership flag, Tag and
    // colour, then holds copies of Src's elements when owning, or the same
    // references when not. Data is not copied.
    void Assign(const T2DElement &Src) override;
    void Draw(double Accuracy) const override;
    // Each element's points in turn (a shared end point occurs twice).
    void Approximate(double Accuracy, TVectorList &Points, double zVal) const override;
    double ObjLength() const override;
    bool RayIntersect(const T2DPoint &Pos, const T2DPoint &Dir, TDoubleList &Intersections) const override;
    // The union of the elements' boxes; an empty list gives (-1, -1)-(1, 1).
    void Gabarits(T2DPoint &Min, T2DPoint &Max) const override;
    // The nearest of the elements' closest points (the first of equally near
    // ones); P itself for an empty list.
    T2DPoint ClosestPoint(const T2DPoint &P) const override;
    void Move(const T2DPoint &Dir) override;
    void Transform(const T2DMatrix &Mt) override;
    using T2DElement::Transform;
    // Reverses every element and the order of the list.
    void InvertDirection() override;

    // --- the list ------------------------------------------------------------
    int Count() const noexcept { return static_cast<int>(FList.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    T2DElement *Objects(int Index) const
    {
        CheckIndex(Index);
        return FList[size_t(Index)];
    }
    // Replaces the reference only: the old element is not freed and the new
    // one's Owner is not set.
    void SetObjects(int Index, T2DElement *Obj)
    {
        CheckIndex(Index);
        FList[size_t(Index)] = Obj;
    }
    bool OwnsObjects() const noexcept { return FOwnsObjects; }
    void SetOwnsObjects(bool AValue) noexcept { FOwnsObjects = AValue; }

    // Appends Obj and returns its index; an owning list becomes its owner.
    int Add(T2DElement *Obj);
    // The same for an element that nobody owns yet (freed here if appending
    // fails); meant for owning lists.
    int Add(std::unique_ptr<T2DElement> Obj);
    void Insert(int Index, T2DElement *Obj);
    // Appends a copy of Obj.
    int AddCopy(const T2DElement &Obj);
    // Appends every element of List in order, as copies or as the same
    // references; the capacity is raised once first.
    void AddList(const T2DElemList &List, bool Copy);
    // Appends List's elements First..Last-1 in order (the same references),
    // as Add would one by one.
    void AddRange(const T2DElemList &List, int First, int Last)
    {
        if (First < 0 || First > Last || Last > List.Count())
            RaiseListIndexError(First < 0 || First > List.Count() ? First : Last);
        // Room made first: List may be this very list.
        Grow(size_t(Last - First));
        for (int i = First; i < Last; ++i) {
            T2DElement *e = List.FList[size_t(i)];
            FList.push_back(e);
            Adopt(e);
        }
    }
    // Appends the elements First[0..Count-1] (held elsewhere than this
    // list) in order, as Add would one by one; the capacity is raised once.
    void AddRange(T2DElement *const *First, size_t Count)
    {
        Grow(Count);
        for (size_t i = 0; i < Count; ++i) {
            FList.push_back(First[i]);
            Adopt(First[i]);
        }
    }
    // Appends the elements held in the array Objects[0..Count-1] (their
    // addresses), as Add would one by one.
    template <class T>
    void AddEach(T *Objects, size_t Count)
    {
        Grow(Count);
        for (size_t i = 0; i < Count; ++i) {
            FList.push_back(Objects + i);
            Adopt(Objects + i);
        }
    }
    // Raises the capacity to at least Capacity, so that the appends up to it
    // neither reallocate nor fail; the entries stay as they are.
    void Reserve(int Capacity);
    // Removes the element at Index, freeing it when owning.
    void Delete(int Index);
    // Deletes Obj when the list holds it (by reference).
    void Delete(const T2DElement *Obj);
    // Removes the element at Index without freeing it and returns it: what an
    // owning list held now belongs to the caller (its Owner is reset).
    T2DElement *Extract(int Index);
    // Frees the element at Index when owning and leaves an empty entry.
    void NilElem(int Index);
    void Clear();
    void Exchange(int Index1, int Index2);
    // -1 when absent.
    int IndexOf(const T2DElement *Obj) const noexcept;
    T2DElement *First() const { return Objects(0); }
    T2DElement *Last() const { return Objects(Count() - 1); }
    // Appends a new empty owning list and returns it.
    T2DElemList *AddNewList();

    // Range-for over the entries.
    T2DElement *const *begin() const noexcept { return FList.data(); }
    T2DElement *const *end() const noexcept { return FList.data() + FList.size(); }

    // --- builders (each appends the new element and returns it) ---------------
    T2DLine *AddLine(double x1, double y1, double x2, double y2);
    T2DLine *AddLine(const T2DPoint &p1, const T2DPoint &p2);
    // Dir false.
    T2DCircle *AddCircle(double xc, double yc, double Rad);
    T2DCircle *AddCircle(const T2DPoint &pc, double Rad);
    T2DArc *AddArc(const T2DPoint &p1, const T2DPoint &p2, const T2DPoint &Center, bool Dir);
    // The arc from p1 through p2 to p3; nullptr (nothing added) when the
    // points admit no circle.
    T2DArc *AddArc3(const T2DPoint &p1, const T2DPoint &p2, const T2DPoint &p3);
    T2DArc *AddArc3(double x1, double y1, double x2, double y2, double x3, double y3);
    // A line from the end of the last element (the origin for an empty list).
    T2DLine *LineTo(double x, double y);
    // Four lines (Min.x, Min.y), (Max.x, Min.y), (Max.x, Max.y), (Min.x, Max.y)
    // and back.
    void AddRectangle(const T2DPoint &Min, const T2DPoint &Max);
    void AddRectangle(double x1, double y1, double x2, double y2);
    // Corners (0, 0) and (Width, Height).
    void AddRectangle(double Width, double Height);
    // Four lines and four counter-clockwise corner arcs of radius Rad,
    // starting with the bottom line; counter-clockwise for x1 < x2, y1 < y2.
    void AddRoundRect(double x1, double y1, double x2, double y2, double Rad);

    // --- queries -----------------------------------------------------------------
    // The element nearest to Pos whose distance is strictly below Distance
    // (the search radius on entry, the distance found on exit).
    bool FindNearestObject(const T2DPoint &Pos, double &Distance, T2DElement *&Obj) const;
    // One circle or ellipse, or a first line/arc whose start meets the last
    // line/arc's end.
    bool IsClosedContour() const;
    // Exactly four lines, each horizontal or vertical (closure not tested).
    bool IsContourRectangle() const;
    // Ray-crossing parity over the lines, arcs and circles of the list (a
    // single circle or ellipse is tested directly).
    bool IsPointInside(const T2DPoint &P) const;
    bool IsPointInside(double x, double y) const { return IsPointInside(T2DPoint{x, y}); }
    // Whether this contour lies inside Contour, tested on one point of this
    // list's first element (the contours are assumed not to cross).
    bool IsInContour(const T2DElemList &Contour) const;
    // True when the contour runs clockwise (its inside lies to the right); an
    // empty list gives true.
    bool IsClockOtherWise() const;
    // Moves one chain of elements (end to start within GeomAccuracy, reversed
    // as needed) from this list to the end of Dest. With Closet, true only
    // for a chain of two or more elements that closes; a circle or ellipse is
    // a contour by itself. False for an empty list.
    bool FindContour(T2DElemList &Dest, bool Closet);
    // Reorders the list into chained contours. With Closet it stops at the
    // first chain that does not close; the elements not reached stay in
    // front in their order, followed by the chains. True when every element
    // was taken.
    bool OrderContours(bool Closet);

private:
    void CheckIndex(int Index) const
    {
        if (static_cast<size_t>(static_cast<unsigned>(Index)) >= FList.size())
            RaiseListIndexError(Index);
    }
    void Adopt(T2DElement *Obj) noexcept
    {
        if (FOwnsObjects && Obj)
            Obj->SetOwner(this);
    }
    void FreeOwned(T2DElement *Obj) noexcept;
    // Room for Count more entries, grown geometrically.
    void Grow(size_t Count)
    {
        if (FList.size() + Count > FList.capacity())
            FList.reserve(std::max(FList.size() + Count, 2 * FList.capacity()));
    }
    template <class T>
    T *AddNew(std::unique_ptr<T> Obj)
    {
        T *p = Obj.get();
        Add(std::unique_ptr<T2DElement>(std::move(Obj)));
        return p;
    }

    std::vector<T2DElement *> FList;
    bool FOwnsObjects = true;
};
