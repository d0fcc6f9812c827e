// The common object base and method pointers ("events") of the system.
//
// An event is a method bound to its object, as the earlier platform had it: two
// events are equal when they call the same method of the same object, so that
// listeners can be removed again. Free functions (with a context pointer) can be
// bound too, for code that is not a class.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

// The common base of the system's classes: the sender of notifications and
// the type that class references create.
class TObject
{
public:
    virtual ~TObject() = default;
};

template <class... Args>
class TMethod
{
public:
    TMethod() noexcept = default;
    TMethod(std::nullptr_t) noexcept {}

    // Binds `method` of `obj`.
    template <class C, class M>
    TMethod(C *obj, M method) noexcept
    {
        static_assert(std::is_member_function_pointer_v<M>);
        static_assert(sizeof(M) <= sizeof(FCode), "member pointer too large");
        FData = obj;
        std::memcpy(FCode, &method, sizeof(M));
        FThunk = [](void *data, const unsigned char *code, Args... args) {
            M m;
            std::memcpy(&m, code, sizeof(M));
            (static_cast<C *>(data)->*m)(std::forward<Args>(args)...);
        };
    }

    // Binds a free function taking a context pointer first.
    static TMethod FromFunction(void (*fn)(void *, Args...), void *context = nullptr) noexcept
    {
        TMethod r;
        r.FData = context;
        std::memcpy(r.FCode, &fn, sizeof(fn));
        r.FThunk = [](void *data, const unsigned char *code, Args... args) {
            void (*f)(void *, Args...);
            std::memcpy(&f, code, sizeof(f));
            f(data, std::forward<Args>(args)...);
        };
        return r;
    }

    explicit operator bool() const noexcept { return FThunk != nullptr; }
    bool Assigned() const noexcept { return FThunk != nullptr; }

    void operator()(Args... args) const { FThunk(FData, FCode, std::forward<Args>(args)...); }

    // Same method (or function) of the same object.
    friend bool operator==(const TMethod &a, const TMethod &b) noexcept
    {
        return a.FThunk == b.FThunk && a.FData == b.FData && std::memcmp(a.FCode, b.FCode, sizeof(FCode)) == 0;
    }
    friend bool operator!=(const TMethod &a, const TMethod &b) noexcept { return !(a == b); }

    void *Data() const noexcept { return FData; }

private:
    using Thunk = void (*)(void *, const unsigned char *, Args...);
    void *FData = nullptr;
    alignas(void *) unsigned char FCode[2 * sizeof(void *)] = {};
    Thunk FThunk = nullptr;
};

// A notification with its sender.
using TNotifyEvent = TMethod<TObject *>;
