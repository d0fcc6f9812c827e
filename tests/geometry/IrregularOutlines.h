// Irregular outlines for the contour algorithms, made from a seed: outlines
// that touch themselves or come within a hair of it (gaps of 0 and of 1e-9 to
// 1e-3), needle-thin peaks and dents, many points on one line and edges that
// run back along it, holes that touch the outline at a vertex or along an
// edge, edges of 1e-7 to 1e-3, shapes up to 1e6 from the origin and small
// ones far from it; polygons, and some with arcs. The same seed gives the
// same outlines everywhere: the generator draws from its own splitmix64
// stream and does its own arithmetic on the draws (no library
// distributions, whose output differs between library versions).
#pragma once

#include "geometry/Geometry2DElemList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A splitmix64 stream.
class TSplitMix
{
public:
    explicit TSplitMix(uint64_t Seed) noexcept : FState(Seed) {}

    uint64_t Next() noexcept
    {
        uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [A, B).
    double U(double A, double B) noexcept { return A + (B - A) * double(Next() >> 11) * 0x1p-53; }
    // Uniform in [A, B] (integers).
    int I(int A, int B) noexcept { return A + int(Next() % uint64_t(B - A + 1)); }
    // Log-uniform in [A, B) (A, B > 0).
    double Log(double A, double B) noexcept;
    bool Chance(double P) noexcept { return U(0, 1) < P; }

private:
    uint64_t FState;
};

// One case: the region bounded by Contours (outer contours counter-clockwise,
// holes clockwise, each a closed chain of lines and arcs), and the offset
// distances worth trying on it (both signs: a positive one shrinks the
// region).
struct TIrregularCase
{
    uint64_t Seed = 0;
    std::string Kind;   // what was made, for messages
    std::vector<std::unique_ptr<T2DElemList>> Contours;
    double Size = 0;    // the shape's base radius
    std::vector<double> Dists;

    // All contours in one list, one after the other (copies).
    void AllInto(T2DElemList &List) const;
    int Elements() const;
};

// The case of Seed.
TIrregularCase MakeIrregularCase(uint64_t Seed);
