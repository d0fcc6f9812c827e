// The constants of the geometry: the shared tolerances and the circle
// numbers, defined once for every unit.
#pragma once

#include <numbers>

// Two values are equal when their difference is strictly below the
// tolerance; a value is zero when its magnitude is strictly below it.
inline constexpr double GeomAccuracy = 0.001;   // general model tolerance
inline constexpr double GeomTinyEps = 1e-10;    // "exact" comparisons, degenerate normals
inline constexpr double GeomDetEps = 1e-30;     // singular determinants
inline constexpr double GeomInfinity = 1e25;    // no hit yet / unbounded extent

inline constexpr double Pi = std::numbers::pi;
inline constexpr double TwoPi = 2 * std::numbers::pi;
inline constexpr double HalfPi = std::numbers::pi / 2;
