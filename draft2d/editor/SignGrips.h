// The grips of a special sign by its number: which points of its parts the
// default command shows, and which of its texts the sign editor starts from.
// The rules assume the layout the sign builders give; a sign whose parts do
// not fit the rule of its number (a damaged or foreign file) shows its anchor
// grip only.
#pragma once

#include "draft2d/model/gprdat.h"

#include <optional>
#include <vector>

class TSpecznak;

struct TSignGrips
{
    std::vector<Pnt> Points;
    // The sign editor's texts: the current text first (when the rule names
    // one), then the further buffers in order.
    std::vector<StrTxtNew> Texts;
    // Sign 40: the end of its first arrow, for the editor's point 3.
    std::optional<Pnt> WorkPoint3;
    // The parts did not fit the number: only the anchor is given.
    bool Damaged = false;
};

TSignGrips SpecznakGrips(const TSpecznak &Sign);
