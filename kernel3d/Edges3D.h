// The edges of 3D objects: the lines drawn over shaded surfaces and snapped
// to by the tools (points, polylines, arcs and circles with their centres,
// grids), the owned edge list with its editing operations and its stored
// forms (document nodes, XML and the raw byte stream of "Edges" blobs).
//
// Edges are plain values held in one vector per list: the kind is a tag, not
// a class, so a list of thousands of lines costs no object per edge, and the
// first two vertices of an edge live inside it (points and lines, by far the
// most common, need no block of their own).
#pragma once

#include <memory>

#include "geometry/Geometry3D.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/Kernel3DIDs.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TStream;
class T2DElemList;
class T3DEdgeList;

// The vertices of one edge: two inline, more in a block of their own.
class T3DEdgeVertices
{
public:
    T3DEdgeVertices() noexcept = default;
    ~T3DEdgeVertices() { Release(); }
    T3DEdgeVertices(const T3DEdgeVertices &Src) { AssignFrom(Src); }
    T3DEdgeVertices &operator=(const T3DEdgeVertices &Src)
    {
        if (this != &Src) {
            FCount = 0;
            AssignFrom(Src);
        }
        return *this;
    }
    T3DEdgeVertices(T3DEdgeVertices &&Src) noexcept { MoveFrom(Src); }
    T3DEdgeVertices &operator=(T3DEdgeVertices &&Src) noexcept
    {
        if (this != &Src) {
            Release();
            MoveFrom(Src);
        }
        return *this;
    }

    int Count() const noexcept { return FCount; }
    // New vertices gained are zero.
    void SetCount(int NewCount);
    void Reserve(int NewCapacity);
    void Add(const TVector3d &P)
    {
        if (FCount == FCapacity)
            Reserve(FCapacity < 16 ? 16 : FCapacity + FCapacity / 2);
        Data()[FCount++] = P;
    }
    // Removes the first N vertices.
    void DeleteFirst(int N) noexcept;
    void Clear() noexcept { FCount = 0; }
    TVector3d *Data() noexcept { return FHeap ? FHeap : FInline; }
    const TVector3d *Data() const noexcept { return FHeap ? FHeap : FInline; }
    // EListError outside 0..Count-1.
    TVector3d &operator[](int Index);
    const TVector3d &operator[](int Index) const;
    TVector3d *begin() noexcept { return Data(); }
    TVector3d *end() noexcept { return Data() + FCount; }
    const TVector3d *begin() const noexcept { return Data(); }
    const TVector3d *end() const noexcept { return Data() + FCount; }

private:
    void Release() noexcept;
    void AssignFrom(const T3DEdgeVertices &Src);
    void MoveFrom(T3DEdgeVertices &Src) noexcept;

    TVector3d FInline[2];
    TVector3d *FHeap = nullptr;
    int FCount = 0;
    int FCapacity = 2;
};

class T3DEdge
{
public:
    // Stored as the ordinal in every format.
    enum TEdgeType : uint8_t { e3tPoint, e3tLine, e3tArc, e3tCircle, e3tSpline, e3tGrid };

    explicit T3DEdge(TObject3D *AOwner = nullptr, TEdgeType AType = e3tLine) noexcept;
    T3DEdge(const T3DEdge &Src);
    T3DEdge &operator=(const T3DEdge &Src);
    T3DEdge(T3DEdge &&) noexcept = default;
    T3DEdge &operator=(T3DEdge &&) noexcept = default;
    ~T3DEdge();

    // --- common ------------------------------------------------------------
    TObject3D *Owner() const noexcept { return FOwner; }
    TEdgeType EdgeType() const noexcept { return FEdgeType; }
    void SetEdgeType(TEdgeType AValue) noexcept { FEdgeType = AValue; }
    bool IsCircle() const noexcept { return FEdgeType == e3tCircle || FEdgeType == e3tArc; }
    bool IsArc() const noexcept { return FEdgeType == e3tArc; }
    bool IsGrid() const noexcept { return FEdgeType == e3tGrid; }
    // A view-dependent edge (silhouette), regenerated for each view; dynamic
    // edges are the tail of their list.
    bool DynamicEdge() const noexcept { return FDynamic; }
    void SetDynamicEdge(bool AValue) noexcept { FDynamic = AValue; }
    // clNoColor3D: drawn in the current colour.
    uint32_t Color() const noexcept { return FColor; }
    void SetColor(uint32_t AValue) noexcept { FColor = AValue; }

    // --- vertices (object coordinates of the owner) -------------------------------
    const T3DEdgeVertices &VertList() const noexcept { return FVertices; }
    T3DEdgeVertices &VertList() noexcept { return FVertices; }
    int Count() const noexcept { return FVertices.Count(); }
    // Truncates, or extends with zero vertices.
    void SetCount(int AValue) { FVertices.SetCount(AValue); }
    const TVector3d &Vertices(int Index) const { return FVertices[Index]; }
    void SetVertices(int Index, const TVector3d &P) { FVertices[Index] = P; }
    TVector3d GVertices(int Index) const;
    void AddVertex(const TVector3d &P) { FVertices.Add(P); }
    const TVector3d &First() const { return FVertices[0]; }
    const TVector3d &Last() const { return FVertices[FVertices.Count() - 1]; }
    TVector3d GFirst() const { return ToGlobal(First()); }
    TVector3d GLast() const { return ToGlobal(Last()); }
    // Polyline length; 0 below two vertices.
    double Length() const noexcept;
    // Cuts the polyline at the distance AValue from its start (nothing when
    // it is not longer than AValue + GeomAccuracy).
    void SetLength(double AValue);
    // Last - First normalised; (0, 0, 1) for ends closer than GeomAccuracy.
    TVector3d Dir() const;
    TVector3d GDir() const;

    // --- kind-dependent operations ------------------------------------------------
    // Copies the kind and the vertices, and the circle or grid values when
    // Src is of such a kind (not the colour, not the dynamic flag).
    void Assign(const T3DEdge &Src);
    void InvertDirection() noexcept;
    void Transform(const TMatrix4 &Matrix) noexcept;
    // Through the current GL drawing target: a line strip, a grid as lines.
    void DrawLines() const;
    // A copy without owner; appended to AOwner's edges when AOwner is given
    // (the returned pointer then points into that list).
    T3DEdge Clone() const;
    T3DEdge *Clone(TObject3D *AOwner) const;
    // A copy in world coordinates, without owner.
    T3DEdge CloneWOOwner() const;

    // --- circles and arcs --------------------------------------------------------------
    const TVector3d &Center() const noexcept { return Shape().Center; }
    void SetCenter(const TVector3d &AValue) { EditShape().Center = AValue; }
    double Radius() const noexcept { return Shape().Radius; }
    void SetRadius(double AValue) { EditShape().Radius = AValue; }
    // The circle's axis.
    const TVector3d &Normal() const noexcept { return Shape().Normal; }
    void SetNormal(const TVector3d &AValue) { EditShape().Normal = AValue; }
    TVector3d GCenter() const { return ToGlobal(Center()); }
    TVector3d GNormal() const;
    // Appends the circle's approximation to an edge without vertices, with
    // the owner's accuracy (nothing without owner or for a tiny radius).
    void Approximate();
    // The middle point of an arc's polyline, pushed out to its circle.
    TVector3d ArcCenter() const;
    TVector3d GArcCenter() const { return ToGlobal(ArcCenter()); }

    // --- grids ------------------------------------------------------------------------
    const TVector3d &Pos() const noexcept { return Shape().Pos; }
    void SetPos(const TVector3d &AValue) { EditShape().Pos = AValue; }
    const TVector3d &Dir1() const noexcept { return Shape().Dir1; }
    void SetDir1(const TVector3d &AValue) { EditShape().Dir1 = AValue; }
    const TVector3d &Dir2() const noexcept { return Shape().Dir2; }
    void SetDir2(const TVector3d &AValue) { EditShape().Dir2 = AValue; }
    double Step1() const noexcept { return Shape().Step1; }
    void SetStep1(double AValue) { EditShape().Step1 = AValue; }
    double Step2() const noexcept { return Shape().Step2; }
    void SetStep2(double AValue) { EditShape().Step2 = AValue; }
    int Count1() const noexcept { return Shape().Count1; }
    void SetCount1(int AValue) { EditShape().Count1 = AValue; }
    int Count2() const noexcept { return Shape().Count2; }
    void SetCount2(int AValue) { EditShape().Count2 = AValue; }
    bool TwoSided() const noexcept { return Shape().TwoSided; }
    void SetTwoSided(bool AValue) { EditShape().TwoSided = AValue; }
    // Dir1 × Dir2.
    TVector3d GridNormal() const noexcept { return Dir1() / Dir2(); }

private:
    friend class T3DEdgeList;
    TVector3d ToGlobal(const TVector3d &P) const;
    void DrawGrid() const;

    // The values of circles, arcs and grids, kept apart from the edge: most
    // edges are lines, and a model holds thousands of them, each touching
    // fresh memory on the first build in a process or thread.
    struct TShape
    {
        TVector3d Center{}, Normal{};
        double Radius = 0;
        TVector3d Pos{}, Dir1{}, Dir2{};
        double Step1 = 0, Step2 = 0;
        int Count1 = 0, Count2 = 0;
        bool TwoSided = false;
    };
    // All zero while the edge has none.
    const TShape &Shape() const noexcept { return FShape ? *FShape : NoShape(); }
    TShape &EditShape()
    {
        if (!FShape)
            FShape = std::make_unique<TShape>();
        return *FShape;
    }
    static const TShape &NoShape() noexcept;

    TObject3D *FOwner;
    T3DEdgeVertices FVertices;
    std::unique_ptr<TShape> FShape;
    uint32_t FColor = clNoColor3D;
    TEdgeType FEdgeType;
    bool FDynamic = false;
};

// The kinds as the callers name them; one value type serves them all.
using T3DCircleEdge = T3DEdge;
using T3DArcEdge = T3DEdge;
using T3DGridEdge = T3DEdge;

class T3DEdgeList : public TObject
{
public:
    // Enumerates the vertices of all edges in list order.
    class TEdgePointsEnumerator : public TVector3DEnumerator
    {
    public:
        explicit TEdgePointsEnumerator(const T3DEdgeList *AList) noexcept : FEdgeList(AList) {}
        bool MoveNext() override;
        TVector3d GetCurrent() const override;

    private:
        const T3DEdgeList *FEdgeList;
        int FEdgeIndex = 0;
        int FPointIndex = -1;
    };

    explicit T3DEdgeList(TObject3D *AOwner = nullptr) noexcept : FOwner(AOwner) {}
    T3DEdgeList(const T3DEdgeList &) = delete;
    T3DEdgeList &operator=(const T3DEdgeList &) = delete;

    TObject3D *Owner() const noexcept { return FOwner; }
    int Count() const noexcept { return static_cast<int>(FEdges.size()); }
    int Capacity() const noexcept { return static_cast<int>(FEdges.capacity()); }
    void SetCapacity(int AValue) { FEdges.reserve(AValue > 0 ? size_t(AValue) : 0); }
    // EListError outside 0..Count-1. Pointers and references to edges stay
    // valid until the list changes its edges (adds, inserts or deletes).
    T3DEdge &Edges(int Index);
    const T3DEdge &Edges(int Index) const;
    T3DEdge &operator[](int Index) { return Edges(Index); }
    const T3DEdge &operator[](int Index) const { return Edges(Index); }
    T3DEdge *begin() noexcept { return FEdges.data(); }
    T3DEdge *end() noexcept { return FEdges.data() + FEdges.size(); }
    const T3DEdge *begin() const noexcept { return FEdges.data(); }
    const T3DEdge *end() const noexcept { return FEdges.data() + FEdges.size(); }

    // The edge takes the list's owner.
    T3DEdge *Add(T3DEdge Edge);
    T3DEdge *Insert(int Index, T3DEdge Edge);
    T3DEdge *AddPoint(const TVector3d &Pos);
    T3DEdge *AddPoint(double x, double y, double z) { return AddPoint(TVector3d(x, y, z)); }
    T3DEdge *AddLine(const TVector3d &P1, const TVector3d &P2);
    T3DEdge *AddCircle();
    T3DEdge *AddArc();
    T3DEdge *AddSpline();
    // Count1 = Trunc(|Dir1| / Step1), Dir1 normalised; the same for Dir2.
    T3DEdge *AddGrid(const TVector3d &Pos, const TVector3d &Dir1, const TVector3d &Dir2, double Step1,
                     double Step2);
    void Delete(int Index);
    void Clear() noexcept { FEdges.clear(); }
    // Drops the dynamic tail (everything after the last static edge).
    void ClearDynamicEdges() noexcept;
    int IndexOf(const T3DEdge *Edge) const noexcept;
    T3DEdge &Last();

    // Edges with a colour of their own are drawn in it while RD draws a
    // normal (not selected, not grey) pass.
    void DrawLines(TRenderer *RD) const;
    void DrawStaticLines(TRenderer *RD) const;
    void DrawDynamicLines(TRenderer *RD) const;
    void Transform(const TMatrix4 &Matrix) noexcept;
    // Every edge reversed, and the order of the edges too.
    void InvertDirection() noexcept;
    // Replaces a polyline whose vertices lie on one circle by an arc edge.
    bool TransformToArc(int Index);
    // Splits every edge into pieces of at most MaxLength along its polyline;
    // a MaxLength of 0 or less leaves the list as it is.
    void SubdivideEdges(double MaxLength);
    // Appends the edges projected onto the owner's xy plane as 2D elements.
    void ConvertToContour(T2DElemList &Dest) const;

    // --- stored forms ------------------------------------------------------------
    void SaveTo(TXBSNode *Node) const;
    void LoadFrom(const TXBSNode *Node);
    void SaveToXml(TXmlNode Node) const;
    void LoadFromXml(TXmlNode Node);
    // The raw form (static edges only); reading clears the list first and
    // stops without error at an unknown kind or implausible vertex count.
    void SaveToStream(TStream &Stream) const;
    void LoadFromStream(TStream &Stream);
    // The list as a readable XML document with the root "Edges".
    void PrintToFile(const QString &FileName) const;

    std::unique_ptr<TEdgePointsEnumerator> GetEnumerator() const
    {
        return std::make_unique<TEdgePointsEnumerator>(this);
    }

private:
    void DrawEdge(const T3DEdge &E, TRenderer *RD) const;
    T3DEdge *Append(T3DEdge::TEdgeType AType);
    // One edge of a stored list; the stored forms differ only in how they
    // read a vertex and a circle's centre and normal.
    void AddStored(int Type, int Count, const std::function<TVector3d(int)> &Vertex,
                   const std::function<void(T3DEdge &)> &ReadCircle);

    TObject3D *FOwner;
    std::vector<T3DEdge> FEdges;
};
