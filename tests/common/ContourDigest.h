// A digest of the exact results of the contour algorithms: every element's
// kind, end points, centre, radius, direction and colour, bit for bit, in
// order. Two builds whose digests agree over the same inputs give the same
// results; the digest tests print it for a range of inputs
// (TV_RESULT_DIGEST=first-last) so that a change meant to keep results can
// be checked against the build before it.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class TContourDigest
{
public:
    void Add(uint64_t V) noexcept
    {
        for (int i = 0; i < 8; ++i) {
            FHash ^= (V >> (8 * i)) & 0xff;
            FHash *= 1099511628211ull;
        }
    }

    void Add(double V) noexcept
    {
        uint64_t bits;
        std::memcpy(&bits, &V, sizeof bits);
        Add(bits);
    }

    void Add(const T2DPoint &P) noexcept
    {
        Add(P.x);
        Add(P.y);
    }

    void Add(const T2DElemList &L)
    {
        Add(uint64_t(L.Count()));
        for (const T2DElement *e : L) {
            if (!e) {
                Add(uint64_t(~0ull));
                continue;
            }
            Add(uint64_t(e->ElType()));
            Add(uint64_t(e->Color()));
            if (e->IsLine()) {
                Add(e->AsLine().Pos1);
                Add(e->AsLine().Pos2);
            } else if (e->IsArc()) {
                const T2DArc &a = e->AsArc();
                Add(a.Pos1);
                Add(a.Pos2);
                Add(a.Center);
                Add(uint64_t(a.ArcDir));
            } else if (e->IsCircle()) {
                const T2DCircle &c = e->AsCircle();
                Add(c.Center);
                Add(c.CirRadius);
                Add(uint64_t(c.Dir));
            }
        }
    }

    uint64_t Value() const noexcept { return FHash; }

    // The range of TV_RESULT_DIGEST, or false when it is not set.
    static bool Range(uint64_t &First, uint64_t &Last)
    {
        const char *range = std::getenv("TV_RESULT_DIGEST");
        unsigned long a = 0, b = 0;
        if (!range || std::sscanf(range, "%lu-%lu", &a, &b) != 2)
            return false;
        First = a;
        Last = b;
        return true;
    }

private:
    uint64_t FHash = 14695981039346656037ull;
};
