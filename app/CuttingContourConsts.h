// Shared by the units of the cutting editor.
#pragma once

// Points closer than this are one point: ends this close make no line, and
// pieces not longer are no cut.
inline constexpr double SamePointTolerance = 0.001;
