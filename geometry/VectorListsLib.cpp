#include "geometry/VectorListsLib.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry3DStorage.h"
#include "platform/NativeXml.h"

#include <algorithm>

void RaiseListArgumentError()
{
    throw EListError(QStringLiteral("Argument out of range"));
}

// ---------------------------------------------------------------------------
// TIntegerList

int TIntegerList::IndexOf(int32_t Item) const noexcept
{
    for (int i = 0; i < FCount; ++i)
        if (FItems[i] == Item)
            return i;
    return -1;
}

int TIntegerList::Remove(int32_t Value)
{
    const int i = IndexOf(Value);
    if (i >= 0)
        Delete(i);
    return i;
}

void TIntegerList::AddList(const TIntegerList &Src)
{
    const int n = Src.FCount;
    if (n == 0)
        return;
    GrowFor(int64_t(FCount) + n);
    // Src may be this list: its items are read through the block after growing.
    std::memcpy(FItems + FCount, Src.FItems, size_t(n) * sizeof(int32_t));
    FCount += n;
}

void TIntegerList::Sort()
{
    // Equal integers are indistinguishable, so any correct ascending sort
    // gives the same list; introsort keeps the worst case at n log n.
    std::sort(FItems, FItems + FCount);
}

// ---------------------------------------------------------------------------
// TVectorList

void TVectorList::AddFromList(const TVectorList &VectorList)
{
    const int n = VectorList.FCount;
    if (n == 0)
        return;
    GrowFor(int64_t(FCount) + n);
    std::memcpy(FItems + FCount, VectorList.FItems, size_t(n) * sizeof(TVector3d));
    FCount += n;
}

void TVectorList::AddFromList(const TVector2fList &VectorList, double ZVal)
{
    const int n = VectorList.Count();
    if (n == 0)
        return;
    GrowFor(int64_t(FCount) + n);
    const TVector2f *src = VectorList.begin();
    for (int i = 0; i < n; ++i)
        FItems[FCount + i] = TVector3d(src[i].x, src[i].y, ZVal);
    FCount += n;
}

int TVectorList::IndexOf(const TVector3d &V) const noexcept
{
    for (int i = 0; i < FCount; ++i)
        if (IsEqualVectors(FItems[i], V))
            return i;
    return -1;
}

int TVectorList::LastIndexOf(const TVector3d &V) const noexcept
{
    for (int i = FCount - 1; i >= 0; --i)
        if (IsEqualVectors(FItems[i], V))
            return i;
    return -1;
}

void TVectorList::Reverse() noexcept
{
    std::reverse(FItems, FItems + FCount);
}

void TVectorList::Transform(const TMatrix4 &Matrix) noexcept
{
    for (TVector3d &p : *this)
        p = VectorTransform(p, Matrix);
}

void TVectorList::TransformAsNormals(const TMatrix4 &Matrix) noexcept
{
    for (TVector3d &v : *this)
        v = VectorRotate(v, Matrix);
}

void TVectorList::Translate(const TVector3d &Dir) noexcept
{
    for (TVector3d &p : *this)
        p = p + Dir;
}

void TVectorList::TranslateZ(double Value) noexcept
{
    for (TVector3d &p : *this)
        p.z += Value;
}

// ---------------------------------------------------------------------------
// TVector2fList

void TVector2fList::AddFromList(const TVector2fList &VectorList)
{
    const int n = VectorList.FCount;
    if (n == 0)
        return;
    GrowFor(int64_t(FCount) + n);
    std::memcpy(FItems + FCount, VectorList.FItems, size_t(n) * sizeof(TVector2f));
    FCount += n;
}

void TVector2fList::AddFromList(const TVectorList &VectorList)
{
    const int n = VectorList.Count();
    if (n == 0)
        return;
    GrowFor(int64_t(FCount) + n);
    const TVector3d *src = VectorList.begin();
    for (int i = 0; i < n; ++i)
        FItems[FCount + i] = TVector2f{static_cast<float>(src[i].x), static_cast<float>(src[i].y)};
    FCount += n;
}

// ---------------------------------------------------------------------------
// TPlaneList

int TPlaneList::IndexOf(const TPlane &Plane) const noexcept
{
    for (int i = 0; i < FCount; ++i)
        if (IsEqualPlanes(FItems[i], Plane))
            return i;
    return -1;
}

int TPlaneList::IndexOfPlane(const TPlane &Plane) const noexcept
{
    // The distance of parallel planes says nothing about planes that are not
    // parallel (x = 5 and z = 5 would "match"), so the normals must agree up
    // to orientation as well.
    for (int i = 0; i < FCount; ++i) {
        const TPlane &p = FItems[i];
        if (ParallelPlanesDistance(p, Plane) < GeomAccuracy &&
            (IsEqualVectors(p.N, Plane.N) || IsEqualVectors(p.N, -Plane.N)))
            return i;
    }
    return -1;
}

void TPlaneList::Transform(const TMatrix4 &Matrix) noexcept
{
    for (TPlane &p : *this)
        p.Transform(Matrix);
}

void TPlaneList::SaveToXml(TXmlNode Node) const
{
    if (!Node)
        return;
    for (const TPlane &p : *this)
        SavePlaneToXml(Node.NodeNew("Plane"), p);
}

void TPlaneList::LoadFromXml(TXmlNode Node)
{
    Clear();
    if (!Node)
        return;
    for (TXmlNode child : Node) {
        TPlane p{};
        LoadPlaneFromXml(child, p);
        Add(p);
    }
}

void TPlaneList::SaveToXBS(TXBSNode *Node) const
{
    if (!Node)
        return;
    for (const TPlane &p : *this)
        WritePlaneXBS(Node, "", p);
}

void TPlaneList::LoadFromXBS(const TXBSNode *Node)
{
    Clear();
    if (!Node)
        return;
    const int n = Node->Count();
    for (int i = 0; i < n; ++i) {
        TPlane p{};
        LoadPlaneFromXBS(Node->GetNode(i), p);
        Add(p);
    }
}
