// Small types the furniture model shares between its units.
#pragma once

#include <cstdint>
#include <initializer_list>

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

// A set of a small enumeration (up to 32 values).
template <class E>
class TEnumSet
{
public:
    constexpr TEnumSet() noexcept = default;
    constexpr TEnumSet(std::initializer_list<E> Values) noexcept
    {
        for (E v : Values)
            FBits |= Bit(v);
    }
    constexpr bool Contains(E V) const noexcept { return (FBits & Bit(V)) != 0; }
    constexpr bool IsEmpty() const noexcept { return FBits == 0; }
    constexpr uint32_t Bits() const noexcept { return FBits; }
    constexpr TEnumSet Include(E V) const noexcept { TEnumSet r = *this; r.FBits |= Bit(V); return r; }
    constexpr TEnumSet Exclude(E V) const noexcept { TEnumSet r = *this; r.FBits &= ~Bit(V); return r; }
    friend constexpr bool operator==(TEnumSet A, TEnumSet B) noexcept { return A.FBits == B.FBits; }

private:
    static constexpr uint32_t Bit(E V) noexcept { return uint32_t(1) << uint32_t(V); }
    uint32_t FBits = 0;
};

// The parametric kinds a fastener choice offers, and the mounting modes.
using TParamFastFilter = TEnumSet<TParamFastType>;
using TFastFilter = TEnumSet<TFastenerDatumMode>;
