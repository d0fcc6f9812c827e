// Callbacks of parameter-tree options for the tests: a script host's
// callable over a lambda, and names written as UTF-8 literals.
#pragma once

#include "editing/ScriptOptions.h"

#include <gtest/gtest.h>

#include <functional>

inline Variant N(const char *Text)
{
    return Variant(QString::fromUtf8(Text));
}

class TLambdaCallable : public ICallableMethod
{
public:
    explicit TLambdaCallable(std::function<void(TScriptOption *)> AFn) : FFn(std::move(AFn)) {}
    void Invoke(std::span<TObject *const> Args) override
    {
        ASSERT_EQ(Args.size(), 1u);
        FFn(static_cast<TScriptOption *>(Args[0]));
    }

private:
    std::function<void(TScriptOption *)> FFn;
};

// The callback that runs Fn with the sender option.
inline TOptionCallback Do(std::function<void(TScriptOption *)> Fn)
{
    TOptionCallback c;
    c.SetCallable(std::make_shared<TLambdaCallable>(std::move(Fn)));
    return c;
}
