// A digest of the exact results of the contour algorithms: every element's
// kind, end points, centre, radius, direction and colour, bit for bit, in
// order. Two builds whose digests agree over the same inputs give the same
// results; the digest tests print it for a range of inputs
// (TV_RESULT_DIGEST=first-last) so that a change meant to keep results can
// be checked against the build before it.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/OffsetDetail2d.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// With TV_OFFSET_BOTH set, the digest tests offset every source once more
// by the general path alone and by the short path alone (see TOffsetPath),
// and count the offsets that differ from the general path's bit for bit.
class TOffsetPaths
{
public:
    TOffsetPaths() : FOn(std::getenv("TV_OFFSET_BOTH") != nullptr) {}

    // Out: what EquidistantContour gave.
    void Check(const T2DElemList &Src, const T2DElemList &Out, const T2DPoint &Ref, double Dist, uint8_t Joint);

    bool On() const noexcept { return FOn; }
    long Runs() const noexcept { return FRuns; }
    long Short() const noexcept { return FShort; }
    long Differ() const noexcept { return FDiffer; }

private:
    bool FOn;
    long FRuns = 0, FShort = 0, FDiffer = 0;
};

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
        Walk(L, [this](uint64_t V) { Add(V); });
    }

    // The words the digest reads from L, bit for bit, in order.
    static std::vector<uint64_t> Bits(const T2DElemList &L)
    {
        std::vector<uint64_t> bits;
        Walk(L, [&bits](uint64_t V) { bits.push_back(V); });
        return bits;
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
    // Every element's kind, colour and geometry in turn, as words.
    template <class F>
    static void Walk(const T2DElemList &L, F &&Put)
    {
        const auto real = [&Put](double V) {
            uint64_t bits;
            std::memcpy(&bits, &V, sizeof bits);
            Put(bits);
        };
        const auto point = [&real](const T2DPoint &P) {
            real(P.x);
            real(P.y);
        };
        Put(uint64_t(L.Count()));
        for (const T2DElement *e : L) {
            if (!e) {
                Put(uint64_t(~0ull));
                continue;
            }
            Put(uint64_t(e->ElType()));
            Put(uint64_t(e->Color()));
            if (e->IsLine()) {
                point(e->AsLine().Pos1);
                point(e->AsLine().Pos2);
            } else if (e->IsArc()) {
                const T2DArc &a = e->AsArc();
                point(a.Pos1);
                point(a.Pos2);
                point(a.Center);
                Put(uint64_t(a.ArcDir));
            } else if (e->IsCircle()) {
                const T2DCircle &c = e->AsCircle();
                point(c.Center);
                real(c.CirRadius);
                Put(uint64_t(c.Dir));
            }
        }
    }

    uint64_t FHash = 14695981039346656037ull;
};

inline void TOffsetPaths::Check(const T2DElemList &Src, const T2DElemList &Out, const T2DPoint &Ref, double Dist,
                                uint8_t Joint)
{
    if (!FOn)
        return;
    using OffsetDetail::TOffsetPath;
    T2DElemList general, only;
    OffsetDetail::EquidistantContourPath(Src, general, Ref, Dist, Joint, 0, TOffsetPath::General);
    OffsetDetail::EquidistantContourPath(Src, only, Ref, Dist, Joint, 0, TOffsetPath::Short);
    const std::vector<uint64_t> bits = TContourDigest::Bits(general);
    ++FRuns;
    // A single circle is offset before any path is chosen.
    const bool taken = only.Count() > 0 && !(Src.Count() == 1 && Src.First() && Src.First()->IsCircle());
    if (taken)
        ++FShort;
    if (TContourDigest::Bits(Out) != bits || (taken && TContourDigest::Bits(only) != bits))
        ++FDiffer;
}
