// Checks of values read from stored furniture objects: a damaged file gives
// the default instead of a value no build can handle.
#pragma once

#include "geometry/Geometry3DStorage.h"   // StoredFinite

#include <cmath>
#include <cstdint>

// Stored enumerations out of their range read as the default.
template <class E>
E StoredEnum(int32_t Value, E Last, E Default) noexcept
{
    return Value >= 0 && Value <= int32_t(Last) ? E(Value) : Default;
}

// A stored number that can be a size: a number, and within any workshop.
inline bool IsStoredSize(double Value) noexcept
{
    return std::abs(Value) < 1e9;
}

// A stored size that is no number or beyond any workshop reads as the default.
inline double StoredSize(double Value, double Default) noexcept
{
    return IsStoredSize(Value) ? Value : Default;
}

