// Cutting a planar polygon with holes into triangles by GLU's tessellator
// (no GL context needed). The contour list of a legacy panel hands its outer
// contour and holes to TMeshPanel and reads back the triangles as vertex
// indices with a flag per edge that lies on the polygon's boundary.
//
// Errors are never shown from here: a tessellator error and a refused list
// size are written to the log and left as the drafting state's pending
// error text.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct GLUtesselator;

namespace legacy {

struct TSVector
{
    double x = 0;
    double y = 0;
    double z = 0;
};
using PSVector = TSVector *;

// VState: bit 0 for the edge V1-V2 on the boundary, bit 1 V2-V3, bit 2 V3-V1.
struct TSTriangle
{
    void *Mt = nullptr;
    int32_t V1 = 0;
    int32_t V2 = 0;
    int32_t V3 = 0;
    int32_t VState = 0;
};
using PSTriangle = TSTriangle *;

inline constexpr int MaxTriangles = 128000;

// The vertices, copies owned by the list, kept in blocks so that their
// addresses stay put while the list grows (the tessellator holds them).
class TVectorList
{
public:
    TVectorList() = default;
    TVectorList(const TVectorList &) = delete;
    TVectorList &operator=(const TVectorList &) = delete;

    int Add(const TSVector &Item);
    // Appends a copy and gives its address.
    TSVector *AddPtr(const TSVector &Item);
    void Clear();
    int Count() const noexcept { return FCount; }
    TSVector *Items(int Index) const { return &FBlocks[size_t(Index) / BlockSize][size_t(Index) % BlockSize]; }
    // The index of a vertex by its address, -1 when it is not in the list
    // (the block found by its start address, then the place in the block).
    int IndexOf(const TSVector *P) const;

private:
    static constexpr int BlockSize = 1024;
    std::vector<std::unique_ptr<TSVector[]>> FBlocks;
    // The blocks by their start addresses, in address order.
    std::vector<std::pair<const TSVector *, int>> FBlockOf;
    int FCount = 0;
};

class TTriangleList
{
public:
    TTriangleList() = default;
    virtual ~TTriangleList();
    TTriangleList(const TTriangleList &) = delete;
    TTriangleList &operator=(const TTriangleList &) = delete;

    // EListError "Неправильный размер списка" beyond 128,000 triangles
    // (nothing written).
    int Add(const TSTriangle &Item);
    // EListError outside 0..Count-1.
    PSTriangle Get(int Index) const;
    PSTriangle First() const { return Get(0); }
    PSTriangle Last() const { return Get(FCount - 1); }
    int IndexOf(const void *Item) const;
    void Clear();

    int Count() const noexcept { return FCount; }
    int Capacity() const noexcept { return FCapacity; }
    // Outside the bounds: nothing changes and the size error is recorded.
    void SetCount(int Value);
    void SetCapacity(int Value);

protected:
    // Grows by a quarter beyond 64, by 16 beyond 8, else by 4.
    virtual void Grow();

private:
    TSTriangle *FList = nullptr;
    int FCount = 0;
    int FCapacity = 0;
};

class TMeshPanel
{
public:
    TMeshPanel();
    ~TMeshPanel();
    TMeshPanel(const TMeshPanel &) = delete;
    TMeshPanel &operator=(const TMeshPanel &) = delete;

    // Nothing while a polygon is open.
    void BeginPolygon();
    void BeginContour();
    void EndContour();
    void AddContourVertex(const TSVector &Vertex);
    // Runs the tessellator and deletes it.
    void EndPolygon();
    void ClearData();
    PSTriangle GetTriangle(int Index) const { return FTriangles.Get(Index); }
    PSVector GetVertex(int Index) const { return FVertexList.Items(Index); }
    void Draw() {}
    void Tesselate(double) {}

    bool Progress() const noexcept { return FProgress; }
    int TriangleCount() const noexcept { return FTriangles.Count(); }
    int VertexCount() const noexcept { return FVertexList.Count(); }
    // True when triangles were refused because the list was full.
    bool Overflow() const noexcept { return FOverflow; }

private:
    static void OnBegin(unsigned Mode, void *Data);
    static void OnVertex(void *Vertex, void *Data);
    static void OnEdgeFlag(unsigned char Flag, void *Data);
    static void OnCombine(const double Coords[3], void *VertexData[4], const float Weight[4], void **OutData,
                          void *Data);
    static void OnEnd(void *Data);
    static void OnError(unsigned Error, void *Data);
    void EndPrimitive();
    void AddTriangle(const TSTriangle &T);

    TVectorList FVertexList;
    TTriangleList FTriangles;
    bool FProgress = false;
    GLUtesselator *Tess = nullptr;
    std::vector<void *> FPointList;
    std::vector<uint8_t> FEdgeFlag;   // one flag per delivered vertex
    bool FLastEdgeFlag = false;
    unsigned FMode = 0;
    bool FOverflow = false;
};

// Records a failure of the engine: the log and the pending error text.
void RecordKarkasError(const char *Text);

} // namespace legacy
