// Helpers shared by the legacy panel units. Private to draft2d/legacy.
#pragma once

#include "draft2d/model/gprdatMater.h"

#include <QString>

#include <cmath>
#include <cstdint>

namespace legacy_impl {

// Parameter I of L as a real (0 for a text or a missing one) or a text.
inline double ParamReal(const TSPM &L, int I)
{
    if (I < 0 || I >= L.Count() || L.Items(I).tip != TPM::tipReal)
        return 0;
    return L.Items(I).znar;
}

inline QString ParamText(const TSPM &L, int I)
{
    if (I < 0 || I >= L.Count() || L.Items(I).tip != TPM::tipText)
        return {};
    return L.Items(I).znas;
}

// The rounded whole number of a real, 0 for what no Integer holds.
inline int32_t RoundToInt32(double V)
{
    if (!std::isfinite(V) || std::abs(V) > 2147483647.0)
        return 0;
    return int32_t(std::lround(V));
}

// "0" is no position; blanks around it count for nothing.
inline QString CleanPosition(const QString &S)
{
    const QString t = S.trimmed();
    return t == QStringLiteral("0") ? QString() : t;
}

} // namespace legacy_impl
