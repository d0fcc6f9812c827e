// Hatching: the contour line-type set and the hatch element built from the
// contour that the contour search left in a buffer.
#pragma once

#include <QStringList>

#include <array>
#include <cstdint>

class TOblBufer;
class TStrih;

// The 128-bit set of the line types the contour search takes (type k at bit
// k % 8 of byte k / 8), as the drafting state's HatchLinePattern holds it.
using TLineTypeSet = std::array<uint8_t, 16>;
inline bool LineTypeInSet(const TLineTypeSet &Set, int Type)
{
    return Type >= 0 && Type < 128 && (Set[size_t(Type / 8)] >> (Type % 8) & 1) != 0;
}
inline void IncludeLineType(TLineTypeSet &Set, int Type)
{
    if (Type >= 0 && Type < 128)
        Set[size_t(Type / 8)] = uint8_t(Set[size_t(Type / 8)] | 1 << (Type % 8));
}

// The line type of hatch boundaries (invisible, coloured by entry 10).
inline constexpr int HatchBoundaryLineType = 10;

// The hatch element of the highlighted elements of Contour, appended to
// Layer in colour entry 2 with the type, step and slope of the calling
// thread's current hatch: each text gives the four sides of its box grown by
// 2 mm on paper, any other element a copy; all in line type 10 and colour
// entry 10. The contour's highlights are cleared and it is emptied. Null
// (nothing left in Layer) when no element made a boundary. Not drawn.
TStrih *BuildHatch(TOblBufer &Layer, TOblBufer &Contour);

// The names the dialogs show (translated): the hatch types 1..9 and the line
// types 0..9.
QStringList HatchTypeNames();
QStringList LineTypeNames();
