#pragma once

#include <cmath>

// Constants the contour tools share: their fields take angles in degrees, and
// a radius field accepts at most what the stored 32-bit value holds.
inline constexpr double DegToRad = M_PI / 180;
inline constexpr double MaxRadius = 2147483647;
