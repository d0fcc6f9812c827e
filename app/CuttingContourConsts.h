// Shared by the units of the cutting editor.
#pragma once

// Points closer than this are one point: ends this close make no line, and
// pieces not longer are no cut.
inline constexpr double SamePointTolerance = 0.001;

// The most parts one cut may be split into at a time. The builder drops
// pieces shorter than 30 mm as slivers, so even a cut across the highest door
// (10,000 mm) gives no more than about 330 pieces that build; at 100 the
// fields stay wider than a hand and a click splits at once, where a count of
// millions once built cuts until memory ran out.
inline constexpr int MaxCutParts = 100;
