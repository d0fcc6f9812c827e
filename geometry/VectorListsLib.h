// Fast value lists: one packed, contiguous array of plain values with a count
// and a capacity. Meshes, edges, contours and render buffers keep their points,
// normals, texture coordinates, indices and planes here; the item block is
// handed to OpenGL as is (PFirst), so items are stored without boxing or gaps.
#pragma once

#include "geometry/Geometry3D.h"
#include "platform/Events.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

class TXBSNode;
class TXmlNode;

// Generic enumeration of values: the enumerable base hands out a new
// enumerator; MoveNext steps to the next value and reports whether there is one.
template <class T>
class TEnumerator
{
public:
    virtual ~TEnumerator() = default;
    virtual bool MoveNext() = 0;
    virtual T GetCurrent() const = 0;
    T Current() const { return GetCurrent(); }
};

template <class T>
class TEnumerable : public TObject
{
public:
    std::unique_ptr<TEnumerator<T>> GetEnumerator() const { return DoGetEnumerator(); }

protected:
    virtual std::unique_ptr<TEnumerator<T>> DoGetEnumerator() const = 0;
};

// Raises EListError "Argument out of range" (a negative count or capacity).
[[noreturn]] void RaiseListArgumentError();

template <class T>
class TFastList : public TEnumerable<T>
{
    // The block is moved with realloc/memmove and never constructs or destroys
    // items, so only plain values belong here.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "TFastList holds plain values only");

public:
    using TItemList = T[];
    using PItemList = T *;
    using PValue = T *;

    class TValueEnumerator : public TEnumerator<T>
    {
    public:
        explicit TValueEnumerator(const TFastList *AList) noexcept : FList(AList) {}
        bool MoveNext() override { return ++FIndex < FList->Count(); }
        T GetCurrent() const override { return FList->GetItem(FIndex); }

    private:
        const TFastList *FList;
        int FIndex = -1;
    };

    TFastList() noexcept = default;
    ~TFastList() override { std::free(FItems); }
    TFastList(const TFastList &) = delete;
    TFastList &operator=(const TFastList &) = delete;
    TFastList(TFastList &&Other) noexcept
        : FItems(Other.FItems), FCapacity(Other.FCapacity), FCount(Other.FCount)
    {
        Other.FItems = nullptr;
        Other.FCapacity = Other.FCount = 0;
    }
    TFastList &operator=(TFastList &&Other) noexcept
    {
        if (this != &Other) {
            std::free(FItems);
            FItems = Other.FItems;
            FCapacity = Other.FCapacity;
            FCount = Other.FCount;
            Other.FItems = nullptr;
            Other.FCapacity = Other.FCount = 0;
        }
        return *this;
    }

    // Appends Value and returns its index. Value is taken by copy, so an item
    // of this very list may be appended even when the block moves.
    int Add(T Value)
    {
        if (FCount == FCapacity) [[unlikely]]
            return AddGrowing(Value);
        FItems[FCount] = Value;
        return FCount++;
    }

    // Count grows by List.Count first (exactly, as a Count write), then List's
    // items are copied in order. Appending a list to itself doubles it.
    void AddList(const TFastList &List)
    {
        const int n = List.FCount;
        if (n == 0)
            return;
        const int old = FCount;
        if (n > INT_MAX - old)
            RaiseListArgumentError();
        SetCount(old + n);
        std::memcpy(FItems + old, List.FItems, size_t(n) * sizeof(T));
    }

    void Insert(int Index, T Value)
    {
        if (Index < 0 || Index > FCount)
            RaiseListIndexError(Index);
        if (FCount == FCapacity)
            Grow();
        if (Index < FCount)
            std::memmove(FItems + Index + 1, FItems + Index, size_t(FCount - Index) * sizeof(T));
        FItems[Index] = Value;
        ++FCount;
    }

    // The capacity stays.
    void Delete(int Index)
    {
        CheckIndex(Index);
        --FCount;
        if (Index < FCount)
            std::memmove(FItems + Index, FItems + Index + 1, size_t(FCount - Index) * sizeof(T));
    }

    T GetItem(int Index) const
    {
        CheckIndex(Index);
        return FItems[Index];
    }
    void SetItem(int Index, T Value)
    {
        CheckIndex(Index);
        FItems[Index] = Value;
    }
    // Valid until the next change of capacity.
    PValue GetPItem(int Index) const
    {
        CheckIndex(Index);
        return FItems + Index;
    }
    PValue PItems(int Index) const { return GetPItem(Index); }
    T Items(int Index) const { return GetItem(Index); }

    // Index-checked access; the reference is valid until the next change of capacity.
    T &operator[](int Index)
    {
        CheckIndex(Index);
        return FItems[Index];
    }
    const T &operator[](int Index) const
    {
        CheckIndex(Index);
        return FItems[Index];
    }

    T First() const { return GetItem(0); }
    T Last() const { return GetItem(FCount - 1); }
    // The start of the contiguous item array (what OpenGL receives).
    PValue PFirst() const { return GetPItem(0); }
    PValue PLast() const { return GetPItem(FCount - 1); }

    // Count and capacity both become 0; the storage is freed.
    void Clear() { SetCapacity(0); }

    // Sorts the first Count items with Comparer(a, b) returning <0, 0 or >0.
    template <class Cmp>
    void SortList(Cmp &&Comparer)
    {
        std::sort(FItems, FItems + FCount,
                  [&](const T &a, const T &b) { return Comparer(a, b) < 0; });
    }

    int Count() const noexcept { return FCount; }
    int Capacity() const noexcept { return FCapacity; }

    // Items gained are not initialised: the caller fills them. Above the
    // capacity, the capacity becomes exactly the new count.
    void SetCount(int NewCount)
    {
        if (NewCount < 0)
            RaiseListArgumentError();
        if (NewCount > FCapacity)
            SetCapacity(NewCount);
        FCount = NewCount;
    }

    // Reallocates to exactly NewCapacity items, cutting Count first when needed.
    void SetCapacity(int NewCapacity)
    {
        if (NewCapacity < 0)
            RaiseListArgumentError();
        if (NewCapacity < FCount)
            FCount = NewCapacity;
        if (NewCapacity != FCapacity)
            Reallocate(NewCapacity);
    }

    // Range-for over the items in place (no index checks, no enumerator object).
    T *begin() noexcept { return FItems; }
    T *end() noexcept { return FItems + FCount; }
    const T *begin() const noexcept { return FItems; }
    const T *end() const noexcept { return FItems + FCount; }

protected:
    std::unique_ptr<TEnumerator<T>> DoGetEnumerator() const override
    {
        return std::make_unique<TValueEnumerator>(this);
    }

    void CheckIndex(int Index) const
    {
        if (static_cast<unsigned>(Index) >= static_cast<unsigned>(FCount))
            RaiseListIndexError(Index);
    }

    // Out of line, so that the value is not kept across a call on the hot path.
    [[gnu::noinline]] int AddGrowing(T Value)
    {
        Grow();
        FItems[FCount] = Value;
        return FCount++;
    }

    // Capacity steps: +16 up to 64 items, then +50%.
    void Grow()
    {
        int64_t next = FCapacity <= 64 ? int64_t(FCapacity) + 16 : int64_t(FCapacity) + FCapacity / 2;
        if (next > INT_MAX)
            next = INT_MAX;
        if (next <= FCapacity)
            throw std::bad_alloc();
        Reallocate(static_cast<int>(next));
    }

    // Makes room for at least Needed items by repeated growth steps, so that a
    // bulk append ends with the capacity that appending one by one would give.
    void GrowFor(int64_t Needed)
    {
        if (Needed > INT_MAX)
            throw std::bad_alloc();
        int64_t cap = FCapacity;
        while (cap < Needed)
            cap = cap <= 64 ? cap + 16 : cap + cap / 2;
        if (cap > INT_MAX)
            cap = INT_MAX;
        if (cap != FCapacity)
            Reallocate(static_cast<int>(cap));
    }

    void Reallocate(int NewCapacity)
    {
        if (NewCapacity == 0) {
            std::free(FItems);
            FItems = nullptr;
        } else {
            void *p = std::realloc(FItems, size_t(NewCapacity) * sizeof(T));
            if (!p)
                throw std::bad_alloc();
            FItems = static_cast<T *>(p);
        }
        FCapacity = NewCapacity;
    }

    T *FItems = nullptr;
    int FCapacity = 0;
    int FCount = 0;
};

// Abstract enumerator of 3D points (base of the kernel's edge-point enumerator).
class TVector3DEnumerator : public TEnumerator<TVector3d>
{
};

// The item layouts OpenGL and the stored formats rely on.
static_assert(sizeof(TVector3d) == 24 && sizeof(TVector3f) == 12 && sizeof(TVector2f) == 8,
              "vector items must be packed");
static_assert(sizeof(TPlane) == 32, "TPlane is N then d");
static_assert(sizeof(double) == 8 && sizeof(int32_t) == 4 && sizeof(uint32_t) == 4);

class TVectorList;
class TVector2fList;

class TIntegerList : public TFastList<int32_t>
{
public:
    // The first index holding Item, -1 when absent.
    int IndexOf(int32_t Item) const noexcept;
    // Deletes the first item equal to Value; its former index, or -1.
    int Remove(int32_t Value);
    // Appends Src's items one by one (the capacity grows in the usual steps).
    void AddList(const TIntegerList &Src);
    // Ascending, in place.
    void Sort();
};

class TUIntList : public TFastList<uint32_t>
{
};

class TVectorList : public TFastList<TVector3d>
{
public:
    using TFastList<TVector3d>::Add;
    int Add(double x, double y, double z) { return Add(TVector3d{x, y, z}); }
    void AddFromList(const TVectorList &VectorList);
    // Each 2D point as (x, y, ZVal).
    void AddFromList(const TVector2fList &VectorList, double ZVal);
    // First / last point equal to V within GeomAccuracy, -1 when none.
    int IndexOf(const TVector3d &V) const noexcept;
    int LastIndexOf(const TVector3d &V) const noexcept;
    void Reverse() noexcept;
    // Points: VectorTransform (with translation, no perspective division).
    void Transform(const TMatrix4 &Matrix) noexcept;
    // Directions: the 3x3 part only, not renormalised.
    void TransformAsNormals(const TMatrix4 &Matrix) noexcept;
    void Translate(const TVector3d &Dir) noexcept;
    void TranslateZ(double Value) noexcept;
};

class TVector3fList : public TFastList<TVector3f>
{
};

class TVector2fList : public TFastList<TVector2f>
{
public:
    using TFastList<TVector2f>::Add;
    int Add(float x, float y) { return Add(TVector2f{x, y}); }
    void AddFromList(const TVector2fList &VectorList);
    // (x, y) of each point, converted to Single.
    void AddFromList(const TVectorList &VectorList);
};

class TPlaneList : public TFastList<TPlane>
{
public:
    // First plane equal by IsEqualPlanes, -1 when none.
    int IndexOf(const TPlane &Plane) const noexcept;
    // First plane in the same position with either orientation, -1 when none.
    int IndexOfPlane(const TPlane &Plane) const noexcept;
    void Transform(const TMatrix4 &Matrix) noexcept;

    // One "Plane" element per plane; nothing without a node.
    void SaveToXml(TXmlNode Node) const;
    // Clears, then one plane per child element of Node (when present).
    void LoadFromXml(TXmlNode Node);
    // One unnamed child per plane; nothing without a node.
    void SaveToXBS(TXBSNode *Node) const;
    // Clears, then one plane per child of Node (when present).
    void LoadFromXBS(const TXBSNode *Node);
};
