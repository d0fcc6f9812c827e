// Enumerators over object trees and object lists. Each is a small value that
// serves one pass (MoveNext / Current / Reset) and can be used in a range-for.
// They read the structures live: changing them during a pass is not supported.
#pragma once

#include "kernel3d/ObjectList3D.h"
#include "kernel3d/UIDGenerator.h"

template <class E>
class T3DEnumeratorBase
{
public:
    struct Iterator
    {
        E *FEnum;
        TObject3D *operator*() const noexcept { return FEnum->Current(); }
        Iterator &operator++()
        {
            if (!FEnum->MoveNext())
                FEnum = nullptr;
            return *this;
        }
        bool operator!=(const Iterator &O) const noexcept { return FEnum != O.FEnum; }
    };
    Iterator begin()
    {
        E *self = static_cast<E *>(this);
        self->Reset();
        return Iterator{self->MoveNext() ? self : nullptr};
    }
    Iterator end() noexcept { return Iterator{nullptr}; }
};

// Every descendant of a list, depth-first in pre-order, filtered by class
// (lists that do not match are still descended into).
class T3DRecursiveEnumerator : public T3DEnumeratorBase<T3DRecursiveEnumerator>
{
public:
    T3DRecursiveEnumerator(const T3DObjectList *ARoot, const T3DObjectClass *AFilter) noexcept
        : FRoot(ARoot), FActiveList(ARoot), FFilter(AFilter) {}
    bool MoveNext();
    TObject3D *Current() const noexcept { return FActiveList->GetObjectByIndex(FIndex); }
    void Reset() noexcept { FActiveList = FRoot; FIndex = -1; }

private:
    bool Step();
    const T3DObjectList *FRoot;
    const T3DObjectList *FActiveList;
    const T3DObjectClass *FFilter;
    int FIndex = -1;
};

// The direct children of a list.
class T3DObjListEnumerator : public T3DEnumeratorBase<T3DObjListEnumerator>
{
public:
    explicit T3DObjListEnumerator(const T3DObjectList *AList) noexcept : FList(AList) {}
    bool MoveNext() noexcept { return ++FIndex < FList->Count(); }
    TObject3D *Current() const { return FList->GetObjectByIndex(FIndex); }
    void Reset() noexcept { FIndex = -1; }

private:
    const T3DObjectList *FList;
    int FIndex = -1;
};

// The items of a plain list, filtered by class.
class T3DListEnumerator : public T3DEnumeratorBase<T3DListEnumerator>
{
public:
    T3DListEnumerator(const TList3D *AList, const T3DObjectClass *AFilter) noexcept : FList(AList), FFilter(AFilter) {}
    bool MoveNext()
    {
        while (++FIndex < FList->Count())
            if (!FFilter || FList->Items(FIndex)->InheritsFrom(FFilter))
                return true;
        return false;
    }
    TObject3D *Current() const { return FList->Items(FIndex); }
    void Reset() noexcept { FIndex = -1; }

private:
    const TList3D *FList;
    const T3DObjectClass *FFilter;
    int FIndex = -1;
};

// The living objects of a list of UIDs.
class TUIDListEnumerator : public T3DEnumeratorBase<TUIDListEnumerator>
{
public:
    explicit TUIDListEnumerator(const TUIDList *AList) noexcept : FList(AList) {}
    bool MoveNext()
    {
        while (++FIndex < FList->Count()) {
            FCurrent = FList->GetObject(FIndex);
            if (FCurrent)
                return true;
        }
        FCurrent = nullptr;
        return false;
    }
    TObject3D *Current() const noexcept { return FCurrent; }
    void Reset() noexcept { FIndex = -1; FCurrent = nullptr; }

private:
    const TUIDList *FList;
    TObject3D *FCurrent = nullptr;
    int FIndex = -1;
};
