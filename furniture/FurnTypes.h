// Small types the furniture model shares between its units.
#pragma once

#include <cstdint>

// How a fitting or a block is mounted (stored as its ordinal).
enum TFastenerDatumMode : uint8_t {
    fdmNone,
    fdmFace,
    fdmFaceFace,
    fdmFaceButt,
    fdmFaceEdge,
    fdmParallelFaces,
    fdmBox,
    fdmJoint
};

// The kind of parametric description a fitting was made from (stored as its
// ordinal); 0 for a modelled fitting.
enum TParamFastType : uint8_t {
    pftNone,
    pftScrew,
    pftMiniFix,
    pftPin,
    pftHinge,
    pftHole,
    pftBlindHole,
    pftLCorner,
    pftShelfPin,
    pftDblMiniFix,
    pftKnobHandle,
    pftCabHandle,
    pftHinge180,
    pftJoint,
    pftBox
};

// The role of a fitting in the Lumet export.
enum TLumetFastType : uint8_t { lftNone, lftCustom, lftHandle, lftLeg };
