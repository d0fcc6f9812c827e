// Position leaders and hole notes of generated sheets: the note of a group
// of holes with a leader to each hole, the position leaders of assembly
// drawings (on a shelf, in a circle, on a shelf with a circle), and the
// notes of all hole groups of a panel view placed beside its hole rows.
#pragma once

#include "drawings/DrawingsDrawersSizes.h"

#include <QString>

#include <vector>

class TDrilledHole;
class TElement;
class TObject3D;
class TOblBufer;

namespace drawings {

class TTextedHolesList;

class TSPCDrawer
{
public:
    // The note of the holes at Center, shelf to the right for sRight, else
    // to the left; null for no holes.
    static TElement *Draw(TOblBufer &Layer, const std::vector<TDrilledHole *> &HoleList, const Pnt &Center,
                          TSizedGroup Group);
    // A leader from Center to SpcPos with the lines of Txt.
    static TElement *DrawAssembly(TOblBufer &Layer, const Pnt &Center, const Pnt &SpcPos, const QString &Txt);
    // The same with the object's position and, for a panel, a line per facing.
    static TElement *DrawAssembly(TOblBufer &Layer, const Pnt &Center, const Pnt &SpcPos, const TObject3D &Obj);
    // The position in a circle at Center.
    static TElement *DrawAssemblyCircle(TOblBufer &Layer, const Pnt &Center, const QString &Txt);
    // A marked leader with the circle mark.
    static TElement *DrawAssemblyShelfCircle(TOblBufer &Layer, const Pnt &Center, const Pnt &SpcPos,
                                             const QString &Txt);
};

// The notes of the view's hole groups beside its rows, one step apart.
void DrawTextedHoles(const TTextedHolesList &Groups, const TBoundRect4P &Bounds, TSizedBase Base, TSizesList &Sizes,
                     TOblBufer &Layer);
// Guide lines of the leader aligner: drawn no more.
void DrawTraceLine(TOblBufer &Layer, const Pnt &P1, const Pnt &P2, uint32_t Color);

} // namespace drawings
