// Objects that hand out weak pointers: a pointer that learns when its object
// is freed, so that code which calls out (a notification handler may free the
// object it was called for) can tell afterwards whether to go on.
//
// Main thread only: nothing here is locked.
#pragma once

#include "platform/Events.h"

#include <memory>
#include <vector>

class TWeakObject;
class TWeakPtr;

class IWeakPtr
{
public:
    virtual ~IWeakPtr();
    // The object still exists.
    virtual bool Valid() const noexcept = 0;
    // The object, null once it is gone.
    virtual TWeakObject *Value() const noexcept = 0;
};

// The last reference frees the pointer; it may outlive its object.
using TWeakRef = std::shared_ptr<IWeakPtr>;

class TWeakObject : public TObject
{
public:
    TWeakObject() = default;
    // Every weak pointer to the object answers null from here on.
    ~TWeakObject() override;
    TWeakObject(const TWeakObject &) = delete;
    TWeakObject &operator=(const TWeakObject &) = delete;

    TWeakRef NewWeakPtr();

private:
    friend class TWeakPtr;
    // Not owned: each pointer removes itself when it is released first.
    std::unique_ptr<std::vector<TWeakPtr *>> FWeakPointers;
};

class TWeakPtr final : public IWeakPtr
{
public:
    explicit TWeakPtr(TWeakObject *AValue);
    ~TWeakPtr() override;
    TWeakPtr(const TWeakPtr &) = delete;
    TWeakPtr &operator=(const TWeakPtr &) = delete;

    bool Valid() const noexcept override { return FValue != nullptr; }
    TWeakObject *Value() const noexcept override { return FValue; }
    // Detaches from the object (when it still exists); Valid is false after.
    void Release() noexcept;

private:
    friend class TWeakObject;
    TWeakObject *FValue;
};
