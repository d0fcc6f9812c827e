/*
 * Keeps an object and its weak pointers in step: a pointer enters itself in the object's list when
 * made and leaves it when released, and a dying object clears the pointers still listed.
 */
#include "editing/WeakPtr.h"

#include <algorithm>

IWeakPtr::~IWeakPtr() = default;

TWeakObject::~TWeakObject()
{
    if (FWeakPointers)
        for (TWeakPtr *p : *FWeakPointers)
            p->FValue = nullptr;
}

TWeakRef TWeakObject::NewWeakPtr()
{
    return std::make_shared<TWeakPtr>(this);
}

TWeakPtr::TWeakPtr(TWeakObject *AValue) : FValue(AValue)
{
    if (!FValue)
        return;
    if (!FValue->FWeakPointers)
        FValue->FWeakPointers = std::make_unique<std::vector<TWeakPtr *>>();
    FValue->FWeakPointers->push_back(this);
}

TWeakPtr::~TWeakPtr()
{
    Release();
}

void TWeakPtr::Release() noexcept
{
    if (!FValue)
        return;
    // Pointers are mostly released in the reverse order of their making.
    auto &list = *FValue->FWeakPointers;
    auto it = std::find(list.rbegin(), list.rend(), this);
    // The base of the next reverse iterator is the forward iterator to the found element itself.
    if (it != list.rend())
        list.erase(std::next(it).base());
    FValue = nullptr;
}
