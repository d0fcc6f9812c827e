#pragma once

#include <cmath>

// Constants the contour tools share: their fields take angles in degrees, and
// a radius field accepts at most what the stored 32-bit value holds.
inline constexpr double DegToRad = M_PI / 180;
inline constexpr double MaxRadius = 2147483647;

// Counts of the tools' fields, beyond which a typed count is refused: each
// unit becomes an element of the contour. With 360 sides a polygon across the
// widest door (10,000 mm) lies within 0.2 mm of its circle, finer than a
// cutter follows; 1000 parts of the longest side a door has are 10 mm each.
inline constexpr int MaxPolygonSides = 360;
inline constexpr int MaxDivideParts = 1000;
