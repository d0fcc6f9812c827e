// The largest sizes the door wizard takes from a field. A door, its parts and
// its fittings stay well inside them; a value beyond builds a door that is
// plainly wrong (a sheet a kilometre thick draws as an ordinary door, a rail
// wider than any niche hides the doors), so the field refuses it and names
// itself.
#pragma once

#include <QString>

// Any length, width, height, offset or position of a door page, of a fitting
// of the fittings database and of a sheet, band or groove of the materials
// base: at most this many millimetres either way.
inline constexpr double MaxDoorSize = 10000;
// The thickness of a sheet or band of the materials base and the depth and
// width of a groove, and a band's overhang and allowance, in millimetres.
inline constexpr double MaxMaterialThickness = 100;

// The error of a field that takes only values from Min to Max, naming it
// Caption: what every bounded field says when it refuses a value or a text.
QString FieldIntervalError(const QString &Caption, double Min, double Max);
