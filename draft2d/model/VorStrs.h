// The localized names of the hatch materials and of the drafting line types,
// for the editor's lists.
#pragma once

#include <QString>

inline constexpr int HatchMaterialCount = 9;
inline constexpr int LineTypeNameCount = 10;

// The material of hatch type Index + 1 (Index 0..8), in the current
// language; empty for any other index.
QString HatchMaterialName(int Index);
// The name of line type Code (0..9: 0 the construction line, 8 the one of
// the element's own width), in the current language; empty for any other code.
QString LineTypeName(int Code);
