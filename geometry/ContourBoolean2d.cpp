#include "geometry/ContourBoolean2d.h"

#include "geometry/BooleanArrangement2d.h"
#include "geometry/BooleanPieces2d.h"

#include "geometry/ContourContainment2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/ElementHelpers2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/SpatialIndex2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace Elements2dDetail;

// Answers the ray-crossing parity test of T2DElemList::IsPointInside for
// many points of one region. The ray runs in one fixed direction (1, k) of
// the open positive quadrant instead of a random one: with the plane sheared
// by y' = y - k*x the ray keeps y' constant, so the elements it can meet are
// those whose y' range holds the point's, found in horizontal bands of the
// sheared plane. Each element is then tested exactly as the ray test does,
// except where its answer is certain beforehand: steep lines that cross a
// band from side to side are counted by a binary search on x, and the other
// elements are skipped outside bounds narrowed to where the test can count
// anything (with room for its rounding). The answers are those of the ray
// test with this direction, and they do not depend on any generator state.
class TRegionLocator
{
public:
    struct TStore;

    // Store holds the arrays; it must outlive the locator and serve no other
    // locator meanwhile.
    TRegionLocator(const T2DElemList &Contour, TStore &Store)
        : FStore(Store), FItems(FStore.Items), FStart(FStore.Start), FEntries(FStore.Entries),
          FSStart(FStore.SStart), FSimple(FStore.Simple), FWidth(FStore.Width), FTight(FStore.Tight),
          FContour(Contour)
    {
        FStore.Recycle();   // what an earlier locator left
        // A single element is tested by the list's own rule (circle,
        // ellipse), without a ray.
        FDirect = Contour.Count() <= 1;
        if (!FDirect)
            Build();
    }

    TRegionLocator(const TRegionLocator &) = delete;
    TRegionLocator &operator=(const TRegionLocator &) = delete;

    bool IsInside(const T2DPoint &P) const
    {
        if (FDirect)
            return FContour.IsPointInside(P);
        if (FItems.empty())
            return false;
        const double yp = P.y - K * P.x;
        if (!(yp >= FY0 && yp <= FY1))
            return false;
        const int band = std::clamp(int((yp - FY0) / FBand), 0, FBands - 1);
        int crossings = 0;
        const TEntry *e = FEntries.data() + FStart[size_t(band)];
        const TEntry *end = FEntries.data() + FStart[size_t(band) + 1];
        const bool near = std::abs(P.x) <= FScale && std::abs(P.y) <= FScale;
        if (near) {
            // A band's entries run by XMax downwards: the ray, which goes
            // towards +x, meets none of those left of the point.
            for (; e != end && !(e->XMax < P.x); ++e) {
                if (yp < e->Lo || yp > e->Hi || e->YMax < P.y || P.x < e->XMin)
                    continue;
                crossings += Crossings(FItems[size_t(e->Item)], P);
            }
        } else {
            // Far from the elements the tight bounds are not to be trusted.
            for (; e != end; ++e)
                crossings += Test(FItems[size_t(e->Item)], P, yp);
        }
        if (FSimple.empty())
            return (crossings & 1) != 0;
        const TSimple *sb = FSimple.data() + FSStart[size_t(band)];
        const TSimple *se = FSimple.data() + FSStart[size_t(band) + 1];
        if (near) {
            // Every simple line clearly right of the point is met once,
            // those clearly left not at all; the others are tested.
            const double hi = P.x + FTol, lo = P.x - FTol;
            const TSimple *right =
                std::upper_bound(sb, se, hi, [](double x, const TSimple &s) { return x < s.X0; });
            crossings += int(se - right);
            const TSimple *k = std::lower_bound(sb, right, lo - FWidth[size_t(band)],
                                                [](const TSimple &s, double x) { return s.X0 < x; });
            for (; k != right; ++k)
                if (!(k->X1 < lo))
                    crossings += Test(FItems[size_t(k->Item)], P, yp);
        } else {
            for (const TSimple *k = sb; k != se; ++k)
                crossings += Test(FItems[size_t(k->Item)], P, yp);
        }
        return (crossings & 1) != 0;
    }

private:
    // The ray's slope: small, so that the bands stay narrow, and far from
    // any round number, so that rays rarely pass exactly through vertices.
    static constexpr double K = 0.0011276372445;
    static constexpr double A = 1 + K * K;
    // Guard of the sheared ranges against rounding.
    static constexpr double Margin = 1e-7;
    static constexpr double Inf = std::numeric_limits<double>::infinity();

    enum TKind : uint8_t { ikLine, ikArc, ikCircle };
    struct TItem
    {
        TKind Kind;
        bool Dir;
        double XMax, YMax;    // the quick rejection of the ray test
        double Lo, Hi;        // the sheared y' range
        double x1, y1, x2, y2;   // line ends, or arc ends
        double cx, cy, r;     // arc or circle
    };
    // A band's copy of an item's quick rejection fields, kept apart from
    // the items so that a probe reads them densely. For points near the
    // elements they are narrowed to where the crossing test can answer
    // anything but 0: to the arc itself rather than its circle, and to the
    // box of a circle, whose test needs no ray (Tighten).
    struct TEntry
    {
        double XMax, Lo, Hi, YMax, XMin;
        int Item;
    };
    struct TSimple
    {
        double X0, X1;
        int Item;
    };
    // Per item its bands, and those of them where it is a simple line.
    struct TRange
    {
        int B1, B2, S1, S2;
    };
public:
    // The arrays of a locator, kept per thread from call to call with the
    // other arrays of a boolean (one locator after the other uses them):
    // fresh memory for each locator costs more than its build.
    struct TStore
    {
        std::vector<TItem> Items;
        std::vector<int> Start, SStart, Fill, SFill;
        std::vector<TEntry> Entries, Tight;
        std::vector<TSimple> Simple;
        std::vector<double> Width;
        std::vector<TRange> Ranges;

        // Keeps the room for the next locator, unless it grew large.
        void Recycle() noexcept
        {
            if (Entries.capacity() + Simple.capacity() > (size_t(1) << 18)) {
                *this = TStore{};
                return;
            }
            for (auto *v : {&Start, &SStart, &Fill, &SFill})
                v->clear();
            Items.clear();
            Entries.clear();
            Tight.clear();
            Simple.clear();
            Width.clear();
            Ranges.clear();
        }
    };

private:
    static int Crossings(const TItem &It, const T2DPoint &P)
    {
        switch (It.Kind) {
        case ikLine:
            return SegmentRayCrossing(P, 1, K, It.x1, It.y1, It.x2, It.y2);
        case ikArc:
            return ArcRayCrossings(P, 1, K, A, T2DPoint{It.cx, It.cy}, It.r, T2DPoint{It.x1, It.y1},
                                   T2DPoint{It.x2, It.y2}, It.Dir);
        case ikCircle:
            return Distance2D(T2DPoint{It.cx, It.cy}, P) < It.r ? 1 : 0;
        }
        return 0;
    }

    void Build()
    {
        FItems.reserve(size_t(FContour.Count()));
        for (const T2DElement *e : FContour) {
            if (!e)
                continue;
            TItem it{};
            switch (e->ElType()) {
            case etLine: {
                const T2DLine &l = static_cast<const T2DLine &>(*e);
                it.Kind = ikLine;
                it.x1 = l.Pos1.x;
                it.y1 = l.Pos1.y;
                it.x2 = l.Pos2.x;
                it.y2 = l.Pos2.y;
                it.XMax = std::max(it.x1, it.x2);
                it.YMax = std::max(it.y1, it.y2);
                const double s1 = it.y1 - K * it.x1, s2 = it.y2 - K * it.x2;
                it.Lo = std::min(s1, s2) - Margin;
                it.Hi = std::max(s1, s2) + Margin;
                break;
            }
            case etArc: {
                const T2DArc &a = static_cast<const T2DArc &>(*e);
                it.Kind = ikArc;
                it.Dir = a.ArcDir;
                it.x1 = a.Pos1.x;
                it.y1 = a.Pos1.y;
                it.x2 = a.Pos2.x;
                it.y2 = a.Pos2.y;
                it.cx = a.Center.x;
                it.cy = a.Center.y;
                it.r = a.ArcRadius();
                it.XMax = it.cx + it.r;
                it.YMax = it.cy + it.r;
                // The box of the whole circle: the ray test itself looks at
                // the circle before the arc.
                it.Lo = it.cy - it.r - K * (it.cx + it.r) - Margin;
                it.Hi = it.cy + it.r - K * (it.cx - it.r) + Margin;
                break;
            }
            case etCircle: {
                const T2DCircle &c = static_cast<const T2DCircle &>(*e);
                it.Kind = ikCircle;
                it.cx = c.Center.x;
                it.cy = c.Center.y;
                it.r = c.CirRadius;
                it.XMax = GeomInfinity;   // the circle test needs no ray
                it.YMax = GeomInfinity;
                it.Lo = it.cy - std::abs(it.r) - K * (it.cx + std::abs(it.r)) - Margin;
                it.Hi = it.cy + std::abs(it.r) - K * (it.cx - std::abs(it.r)) + Margin;
                break;
            }
            default:
                continue;   // sub-lists and ellipses do not count
            }
            // An element with a NaN or endless range can be met by any ray.
            if (!(it.Lo <= it.Hi) || !std::isfinite(it.Lo) || !std::isfinite(it.Hi)) {
                it.Lo = -GeomInfinity * 10;
                it.Hi = GeomInfinity * 10;
                FUnbounded = true;
            }
            FItems.push_back(it);
        }
        if (FItems.empty())
            return;
        // Scale of the coordinates, for the tolerances of the quick answers.
        double scale = 0;
        for (const TItem &it : FItems)
            scale = std::max({scale, std::abs(it.x1), std::abs(it.y1), std::abs(it.x2), std::abs(it.y2),
                              std::abs(it.cx) + std::abs(it.r), std::abs(it.cy) + std::abs(it.r)});
        FScale = 2 * (1 + scale);
        FTol = 1e-9 * FScale;
        FSlack = 1e-6 * FScale;
        Tighten();

        if (FUnbounded) {
            // One band holds everything.
            FY0 = -GeomInfinity * 10;
            FY1 = GeomInfinity * 10;
            FBands = 1;
            FBand = FY1 - FY0;
            FStart = {0, int(FItems.size())};
            FEntries.resize(FItems.size());
            for (size_t i = 0; i < FItems.size(); ++i)
                FEntries[i] = Entry(int(i));
            SortBands();
            return;
        }
        FY0 = GeomInfinity;
        FY1 = -GeomInfinity;
        for (const TItem &it : FItems) {
            FY0 = std::min(FY0, it.Lo);
            FY1 = std::max(FY1, it.Hi);
        }
        const double n = double(FItems.size());
        // As many bands as elements, fewer while long elements would fill
        // too many of them: about 5 entries per element at most.
        double extent = 0;
        for (const TItem &it : FItems)
            extent += it.Hi - it.Lo;
        double bands = std::min(n, 1e6);
        if (extent > 0)
            bands = std::min(bands, 4 * n * (FY1 - FY0) / extent);
        FBands = std::max(1, int(bands));
        FBand = (FY1 - FY0) / FBands;
        if (!(FBand > 0)) {
            FBands = 1;
            FBand = 1;
        }
        FStart.assign(size_t(FBands) + 1, 0);
        FSStart.assign(size_t(FBands) + 1, 0);
        // Per item its bands, and those of them where it is a simple line
        // (a run inside the first: the condition is monotone in the band).
        std::vector<TRange> &ranges = FStore.Ranges;
        ranges.resize(FItems.size());
        for (size_t i = 0; i < FItems.size(); ++i) {
            const TItem &it = FItems[i];
            TRange &r = ranges[i];
            r.B1 = std::clamp(int((it.Lo - FY0) / FBand), 0, FBands - 1);
            r.B2 = std::clamp(int((it.Hi - FY0) / FBand), 0, FBands - 1);
            r.S1 = 0;
            r.S2 = -1;
            if (SteepLine(it)) {
                const double s1 = it.y1 - K * it.x1, s2 = it.y2 - K * it.x2;
                const double lo = std::min(s1, s2) + FTol, hi = std::max(s1, s2) - FTol;
                int b = r.B1;
                while (b <= r.B2 && !(FY0 + b * FBand > lo))
                    ++b;
                r.S1 = b;
                while (b <= r.B2 && FY0 + (b + 1) * FBand < hi)
                    ++b;
                r.S2 = b - 1;
            }
            for (int b = r.B1; b <= r.B2; ++b)
                ++(b >= r.S1 && b <= r.S2 ? FSStart : FStart)[size_t(b) + 1];
        }
        for (size_t b = 1; b < FStart.size(); ++b) {
            FStart[b] += FStart[b - 1];
            FSStart[b] += FSStart[b - 1];
        }
        FEntries.resize(size_t(FStart.back()));
        FSimple.resize(size_t(FSStart.back()));
        std::vector<int> &fill = FStore.Fill, &sfill = FStore.SFill;
        fill.assign(FStart.begin(), FStart.end() - 1);
        sfill.assign(FSStart.begin(), FSStart.end() - 1);
        for (size_t i = 0; i < FItems.size(); ++i) {
            const TRange &r = ranges[i];
            const TItem &it = FItems[i];
            for (int b = r.B1; b <= r.B2; ++b) {
                if (b >= r.S1 && b <= r.S2) {
                    // Where the line enters and leaves the band.
                    const double ex = it.x2 - it.x1, den = (it.y2 - it.y1) - K * ex, s1 = it.y1 - K * it.x1;
                    const double xa = it.x1 + (FY0 + b * FBand - s1) / den * ex;
                    const double xb = it.x1 + (FY0 + (b + 1) * FBand - s1) / den * ex;
                    FSimple[size_t(sfill[size_t(b)]++)] = TSimple{std::min(xa, xb), std::max(xa, xb), int(i)};
                } else
                    FEntries[size_t(fill[size_t(b)]++)] = Entry(int(i));
            }
        }
        SortBands();
        FWidth.assign(size_t(FBands), 0);
        for (int b = 0; b < FBands; ++b) {
            SortRange(FSimple.data() + FSStart[size_t(b)], FSimple.data() + FSStart[size_t(b) + 1],
                      [](const TSimple &x, const TSimple &y) { return x.X0 < y.X0; });
            for (int k = FSStart[size_t(b)]; k < FSStart[size_t(b) + 1]; ++k)
                FWidth[size_t(b)] = std::max(FWidth[size_t(b)], FSimple[size_t(k)].X1 - FSimple[size_t(k)].X0);
        }
    }

    // A simple line crosses a band from side to side (by FTol), steeply
    // enough that the ray of every point of the band meets it once, at an x
    // known to within FTol from the x where it enters and leaves the band
    // (TSimple). Beyond FTol of that range the crossing test's answer is
    // certain: 1 for a point to the left, 0 for one to the right.
    static bool SteepLine(const TItem &It)
    {
        if (It.Kind != ikLine)
            return false;
        const double ex = It.x2 - It.x1, ey = It.y2 - It.y1;
        const double den = ey - K * ex;
        return std::abs(den) > 1e3 * GeomTinyEps && std::abs(ex) <= 16 * std::abs(den);
    }

    // The full crossing test of one item, quick rejections included.
    int Test(const TItem &It, const T2DPoint &P, double Yp) const
    {
        if (Yp < It.Lo || Yp > It.Hi || It.XMax < P.x || It.YMax < P.y)
            return 0;
        return Crossings(It, P);
    }

    TEntry Entry(int I) const { return FTight[size_t(I)]; }

    // The narrowed bounds of every item (see TEntry). Beyond FSlack of the
    // arc's own extent, the circle's meetings with the ray lie so far from
    // the arc's ends that rounding cannot count them on the arc: the
    // rounding of the test grows to about 1e-8 * FScale near tangency.
    void Tighten()
    {
        FTight.resize(FItems.size());
        for (size_t i = 0; i < FItems.size(); ++i) {
            const TItem &it = FItems[i];
            TEntry &t = FTight[i];
            t = TEntry{std::isnan(it.XMax) ? Inf : it.XMax, it.Lo, it.Hi, it.YMax, -Inf, int(i)};
            if (FUnbounded)
                continue;
            if (it.Kind == ikCircle) {
                const double r = std::abs(it.r);
                t.XMax = it.cx + r + FSlack;
                t.YMax = it.cy + r + FSlack;
                t.XMin = it.cx - r - FSlack;
            } else if (it.Kind == ikArc) {
                const T2DPoint c{it.cx, it.cy}, e1{it.x1, it.y1}, e2{it.x2, it.y2};
                if (!(std::abs(Distance2D(c, e2) - it.r) <= FSlack / 4) || !(Distance2D(e1, e2) > 100 * FSlack))
                    continue;
                double xmax = std::max(e1.x, e2.x), ymax = std::max(e1.y, e2.y);
                double lo = std::min(e1.y - K * e1.x, e2.y - K * e2.x), hi = std::max(e1.y - K * e1.x, e2.y - K * e2.x);
                const double nk = it.r / std::sqrt(A);
                const T2DPoint ext[] = {{it.cx + it.r, it.cy}, {it.cx, it.cy + it.r},
                                        {it.cx - K * nk, it.cy + nk}, {it.cx + K * nk, it.cy - nk}};
                for (const T2DPoint &q : ext) {
                    const bool k = (it.x1 - q.x) * (it.y2 - q.y) - (it.y1 - q.y) * (it.x2 - q.x) > 0;
                    if (k == it.Dir)
                        continue;   // not on the arc
                    xmax = std::max(xmax, q.x);
                    ymax = std::max(ymax, q.y);
                    lo = std::min(lo, q.y - K * q.x);
                    hi = std::max(hi, q.y - K * q.x);
                }
                t.XMax = std::min(t.XMax, xmax + FSlack);
                t.YMax = std::min(t.YMax, ymax + FSlack);
                t.Lo = std::max(t.Lo, lo - FSlack);
                t.Hi = std::min(t.Hi, hi + FSlack);
            }
        }
    }

    // Bands hold a few entries each: a call of std::sort per band would cost
    // more than the sorting.
    template <class T, class FLess>
    static void SortRange(T *First, T *Last, FLess Less)
    {
        if (Last - First > 16) {
            std::sort(First, Last, Less);
            return;
        }
        for (T *i = First + (First != Last ? 1 : 0); i < Last; ++i) {
            T v = *i;
            T *j = i;
            for (; j != First && Less(v, j[-1]); --j)
                *j = j[-1];
            *j = v;
        }
    }

    void SortBands()
    {
        for (int b = 0; b < FBands; ++b)
            SortRange(FEntries.data() + FStart[size_t(b)], FEntries.data() + FStart[size_t(b) + 1],
                      [](const TEntry &x, const TEntry &y) { return x.XMax > y.XMax; });
    }

    TStore &FStore;
    std::vector<TItem> &FItems;
    std::vector<int> &FStart;     // per band: first entry; one more at the end
    std::vector<TEntry> &FEntries;
    // Per band, the simple lines (SteepLine) by X0 upwards, and the widest
    // X1 - X0 among them.
    std::vector<int> &FSStart;
    std::vector<TSimple> &FSimple;
    std::vector<double> &FWidth;
    std::vector<TEntry> &FTight;
    const T2DElemList &FContour;
    bool FDirect = false;
    bool FUnbounded = false;
    // Points within FScale of the origin use the simple lines' quick count
    // and the narrowed bounds.
    double FScale = 0, FTol = 0, FSlack = 0;
    double FY0 = 0, FY1 = 0, FBand = 1;
    int FBands = 1;
};

// The side test's answer for Mode; Probe(Dist) says whether the middle of
// the element offset by Dist is inside: Mode 0 the left probe (+GeomAccuracy)
// is inside, 1 the right one, 2 either, 3 both; false for other modes.
template <class F>
inline bool ProbeSides(uint8_t Mode, F &&Probe)
{
    switch (Mode) {
    case 0:
        return Probe(GeomAccuracy);
    case 1:
        return Probe(-GeomAccuracy);
    case 2:
        return Probe(GeomAccuracy) || Probe(-GeomAccuracy);
    case 3:
        return Probe(GeomAccuracy) && Probe(-GeomAccuracy);
    default:
        return false;
    }
}

// IsElemOffsetInside through a locator. A circle that no crossing cut is
// tested at three points of its round instead of at its angle-0 point alone:
// it lies wholly on one side of the other boundary, except where it only
// touches it, and the angle-0 point is just where a circle beside an equal
// one shifted by its width touches it. Each probe takes the majority.
template <class TRegion>
bool OffsetInside(const T2DElement &Elem, const TRegion &Region, uint8_t Mode)
{
    const auto probe = [&](double Dist) {
        T2DPoint p;
        OffsetMidPoint(Elem, p, Dist);
        if (!Elem.IsCircle())
            return Region.IsInside(p);
        const T2DCircle &c = static_cast<const T2DCircle &>(Elem);
        // The same probe turned about the centre by a third and two thirds
        // of a turn (1.9 and 4.1 radians: away from the axes, where touching
        // points of drawn shapes tend to lie).
        int votes = Region.IsInside(p) ? 1 : 0;
        for (const double a : {1.9, 4.1}) {
            const T2DPoint q = RotatePoint2D(c.Center, p, a);
            votes += Region.IsInside(q) ? 1 : 0;
        }
        return votes >= 2;
    };
    return ProbeSides(Mode, probe);
}

// OffsetInside of a line, its unit normal worked out once for both probes
// (with OffsetMidPoint's very expressions, so the probes are the same
// points).
template <class TRegion>
bool LineOffsetInside(const T2DLine &L, const TRegion &Region, uint8_t Mode)
{
    const T2DPoint d = L.LineDir();
    const double len = d.Length();
    if (!(len > 0 && std::isfinite(len)))
        return OffsetInside(L, Region, Mode);
    const T2DPoint c = L.LineCenter();
    const double nx = -d.y / len, ny = d.x / len;
    return ProbeSides(Mode, [&](double Dist) { return Region.IsInside(T2DPoint{c.x + nx * Dist, c.y + ny * Dist}); });
}

// Whether a boolean of Mode drops a piece of A, by the region of B, or a
// piece of B, by the region of A; Inside(M) is the piece's OffsetInside of
// mode M against the other region.
template <class F>
bool DropOfAWith(uint8_t Mode, F &&Inside)
{
    switch (Mode) {
    case 0:
        return Inside(0);    // the region side lies in B
    case 1:
        return Inside(1);    // the outer side lies in B
    default:
        return !Inside(0);   // the region side lies outside B
    }
}
template <class F>
bool DropOfBWith(uint8_t Mode, F &&Inside)
{
    if (Mode == 1)
        return Inside(2);    // touches A's region on either side
    return !Inside(3);       // not inside A on both sides
}
template <class TRegion>
bool DropOfA(const T2DElement &E, const TRegion &RegionB, uint8_t Mode)
{
    return DropOfAWith(Mode, [&](uint8_t M) { return OffsetInside(E, RegionB, M); });
}
template <class TRegion>
bool DropOfB(const T2DElement &E, const TRegion &RegionA, uint8_t Mode)
{
    return DropOfBWith(Mode, [&](uint8_t M) { return OffsetInside(E, RegionA, M); });
}

// Deletes the pieces of List whose entry of Flags is set (freeing them when
// the list owns them), keeping the order of the others, in one pass.
void DeleteFlagged(T2DElemList &List, const std::vector<uint8_t> &Flags)
{
    const int n = List.Count();
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        T2DElement *e = List.Objects(i);
        if (!Flags[size_t(i)])
            List.SetObjects(kept++, e);
        else if (List.OwnsObjects())
            delete e;
    }
    for (int i = n - 1; i >= kept; --i) {
        List.SetObjects(i, nullptr);
        List.Delete(i);
    }
}

// Deletes the pieces of List for which Drop is true, every answer taken
// before anything is freed, into Flags.
template <class F>
void DeletePieces(T2DElemList &List, std::vector<uint8_t> &Flags, F &&Drop)
{
    const int n = List.Count();
    Flags.assign(size_t(n), 0);
    for (int i = n - 1; i >= 0; --i)
        if (const T2DElement *e = List.Objects(i))
            Flags[size_t(i)] = Drop(*e) ? 1 : 0;
    DeleteFlagged(List, Flags);
}

// The side tests of a boolean answered once per run of pieces instead of once
// per piece. A run is a chain of pieces, one after another in the order the
// cut made them, that the other boundary does not meet except at the run's
// two ends: along it the region of the other boundary cannot change, so the
// longest piece answers for all of them. Ordering the pieces into contours
// may turn a contour round, which swaps the sides that the tests look at:
// each piece's start before the ordering is kept, and a piece that was not
// turned round with its run's answering piece is tested by itself. So are
// the elements a run does not know (the list's earlier elements, circles,
// copies made by the ordering).
class TRunAnswers
{
    struct TSlot;
    struct TRun;

public:
    // The arrays of the answers of both lists of a boolean, kept per thread
    // from call to call.
    struct TStore
    {
        std::vector<uint8_t> TouchA, TouchB, Drop, DropB, ReversedA, ReversedB;
        std::vector<int> BoundsA, BoundsB;
        std::vector<NestingDetail::TBox> BoxesA, BoxesB;
        std::vector<TSlot> SlotsA, SlotsB;
        std::vector<TRun> RunsA, RunsB;
        TRegionLocator::TStore Region;   // of one locator at a time

        void Recycle() noexcept
        {
            Region.Recycle();
            if (BoundsA.capacity() + BoundsB.capacity() + DropB.capacity() > (size_t(1) << 18)) {
                BoundsA = {};
                BoundsB = {};
                BoxesA = {};
                BoxesB = {};
                DropB = {};
                ReversedA = {};
                ReversedB = {};
            }
            if (SlotsA.capacity() + SlotsB.capacity() > (size_t(1) << 16)) {
                Drop = {};
                SlotsA = {};
                SlotsB = {};
                RunsA = {};
                RunsB = {};
                TouchA = {};
                TouchB = {};
                return;
            }
            for (auto *v : {&TouchA, &TouchB, &Drop})
                v->clear();
        }
    };

    TRunAnswers(std::vector<TSlot> &Slots, std::vector<TRun> &Runs) : FSlots(Slots), FRuns(Runs)
    {
        FSlots.clear();
        FRuns.clear();
    }

    // Marks the runs among List's pieces from First on; Touch holds their
    // entries of the cut.
    void Build(const T2DElemList &List, int First, const std::vector<uint8_t> &Touch)
    {
        const int m = List.Count() - First;
        FRuns.clear();
        size_t cap = 16;
        while (cap < 2 * size_t(std::max(m, 0)))
            cap <<= 1;
        FSlots.assign(cap, TSlot{});
        FShift = 64 - std::countr_zero(cap);
        if (m <= 0 || size_t(m) != Touch.size())
            return;
        const T2DElement *prev = nullptr;
        double best = -1;
        for (int k = 0; k < m; ++k) {
            const T2DElement *e = List.Objects(First + k);
            if (!IsChainable(e)) {
                prev = nullptr;
                continue;
            }
            const bool joined = prev && !(Touch[size_t(k)] & 1) && !(Touch[size_t(k) - 1] & 2) &&
                                IsEqualPoints2D(EndOf(prev), StartOf(e));
            if (!joined) {
                FRuns.push_back(TRun{e, 0, 0});
                best = -1;
            }
            const T2DPoint d = Sub2D(EndOf(e), StartOf(e));
            const double len = d.x * d.x + d.y * d.y;
            if (len > best) {
                best = len;
                FRuns.back().Rep = e;
            }
            Put(e, int(FRuns.size()) - 1);
            prev = e;
        }
    }

    // Drop(E) for a piece of List after the ordering: the answer of its run
    // where the run holds it in its direction, else Drop's own.
    template <class F>
    bool Answer(const T2DElement &E, F &&Drop)
    {
        const TSlot *slot = Find(&E);
        if (!slot)
            return Drop(E);
        const int turned = Turned(E, *slot);
        TRun &run = FRuns[size_t(slot->Run)];
        if (run.State == 0) {
            const TSlot *rep = Find(run.Rep);
            run.RepTurned = rep ? Turned(*run.Rep, *rep) : -1;
            run.State = run.RepTurned < 0 ? 3 : Drop(*run.Rep) ? 2 : 1;
        }
        if (run.State == 3 || turned < 0 || turned != run.RepTurned)
            return Drop(E);
        return run.State == 2;
    }

private:
    struct TSlot
    {
        const T2DElement *Elem = nullptr;
        T2DPoint Start;   // before the ordering
        int Run = 0;
    };
    struct TRun
    {
        const T2DElement *Rep;   // the answering piece
        uint8_t State;           // 0 not asked yet, 1 keep, 2 drop, 3 ask each piece
        int RepTurned;
    };

    size_t Home(const T2DElement *E) const
    {
        return size_t((reinterpret_cast<uintptr_t>(E) * 0x9E3779B97F4A7C15ull) >> FShift);
    }
    void Put(const T2DElement *E, int Run)
    {
        size_t i = Home(E);
        while (FSlots[i].Elem && FSlots[i].Elem != E)
            i = (i + 1) & (FSlots.size() - 1);
        FSlots[i] = TSlot{E, StartOf(E), Run};
    }
    const TSlot *Find(const T2DElement *E) const
    {
        if (FSlots.empty())
            return nullptr;
        for (size_t i = Home(E);; i = (i + 1) & (FSlots.size() - 1)) {
            if (FSlots[i].Elem == E)
                return &FSlots[i];
            if (!FSlots[i].Elem)
                return nullptr;
        }
    }
    // 0 as before the ordering, 1 turned round, -1 neither (changed).
    static int Turned(const T2DElement &E, const TSlot &Slot)
    {
        if (!IsChainable(&E))
            return -1;
        const T2DPoint s = StartOf(&E), e = EndOf(&E);
        if (s.x == Slot.Start.x && s.y == Slot.Start.y)
            return 0;
        if (e.x == Slot.Start.x && e.y == Slot.Start.y)
            return 1;
        return -1;
    }

    std::vector<TSlot> &FSlots;
    std::vector<TRun> &FRuns;
    int FShift = 60;
};

// The region bounded by the contours of a list ordered in place (index
// ranges), answering the ray test of TRegionLocator with its direction: a
// point is tested only against the short contours whose box holds it, since
// a closed contour meets the ray of a point outside its box an even number
// of times, and against the long ones through a locator of them alone (none
// when there are none). The contours' boxes are those that their ordering
// measured (Boxes). A boolean of ordered contours asks a few points per run;
// should the short contours around them still cost more than a locator, the
// locator of Fallback takes over.
class TContourRegion
{
    // An element of a short contour as its ray test reads it, copied out of
    // the element so that a probe reads the contour's elements densely: a
    // line's ends with their greatest x and y and the range of its sheared
    // y' (the locator's quick rejections), an arc's centre and ends, a
    // circle's centre and radius (in X1).
    enum TRecordKind : uint8_t { rkNone, rkLine, rkArc, rkCircle };
    struct TRecord
    {
        double XMax, YMax, Lo, Hi;
        double X1, Y1, X2, Y2;
        double CX, CY;
        TRecordKind Kind;
        bool Dir;
    };
    // A line's record alone, in the order its test reads it: the records of
    // contours made only of lines, read without asking their kind.
    struct TLineRecord
    {
        double Lo, Hi, XMax, YMax;
        double X1, Y1, X2, Y2;
    };

public:
    struct TStore
    {
        Elements2dDetail::TBoxCells Cells;
        std::vector<Elements2dDetail::TBoxCells::TBox> Boxes;
        std::vector<TRecord> Records;
        std::vector<TLineRecord> Lines;
        std::vector<int> Direct, Always;
        std::vector<uint8_t> Kinds;
        T2DElemList Long;   // the elements of the long contours, not owned
        TRegionLocator::TStore LongLocator;

        TStore() { Long.SetOwnsObjects(false); }
        void Recycle() noexcept
        {
            Long.Clear();
            LongLocator.Recycle();
            if (Cells.Capacity() + Boxes.capacity() > (size_t(1) << 18)) {
                Cells = Elements2dDetail::TBoxCells{};
                Boxes = {};
            }
            if (Records.capacity() * sizeof(TRecord) > (size_t(8) << 20))
                Records = {};
            if (Lines.capacity() * sizeof(TLineRecord) > (size_t(8) << 20))
                Lines = {};
        }
    };

    TContourRegion(const T2DElemList &List, const std::vector<int> &Bounds,
                   const std::vector<NestingDetail::TBox> &Boxes, const T2DElemList &Fallback, TStore &Store,
                   TRegionLocator::TStore &LocatorStore)
        : FBounds(Bounds), FFallback(Fallback), FBoxes(Store.Boxes), FCells(Store.Cells),
          FRecords(Store.Records), FLines(Store.Lines), FDirect(Store.Direct), FAlways(Store.Always),
          FLocatorStore(LocatorStore)
    {
        using TCells = Elements2dDetail::TBoxCells;
        const int contours = int(Bounds.size()) - 1;
        FBoxes.resize(size_t(std::max(contours, 0)));
        FBudget = 32 * int64_t(List.Count()) + 4096;
        Store.Long.Clear();
        FDirect.clear();
        FAlways.clear();
        std::vector<uint8_t> &kinds = Store.Kinds;
        kinds.resize(size_t(std::max(contours, 0)));
        bool small = true;   // every box within DirectReach of the origin
        for (int k = 0; k < contours; ++k) {
            if (Bounds[size_t(k) + 1] - Bounds[size_t(k)] > LongContour) {
                for (int i = Bounds[size_t(k)]; i < Bounds[size_t(k) + 1]; ++i)
                    Store.Long.Add(List.Objects(i));
                kinds[size_t(k)] = TCells::bkNone;
                continue;
            }
            const NestingDetail::TBox &box = Boxes[size_t(k)];
            const double x1 = box.Min.x, y1 = box.Min.y, x2 = box.Max.x, y2 = box.Max.y;
            if (!std::isfinite(x1 + y1 + x2 + y2) || !(x1 <= x2 && y1 <= y2)) {
                kinds[size_t(k)] = TCells::bkAlways;
                FAlways.push_back(k);
                continue;
            }
            const TCells::TBox b{x1 - Margin, y1 - Margin, x2 + Margin, y2 + Margin};
            FBoxes[size_t(k)] = b;
            kinds[size_t(k)] = TCells::bkBoxed;
            FDirect.push_back(k);
            small = small && std::max({std::abs(b.x1), std::abs(b.y1), std::abs(b.x2), std::abs(b.y2)}) < DirectReach;
        }
        // A few boxes are tested one by one rather than through a grid's
        // cell of the point. The grid would list a box in every cell it
        // covers, the point's cell found by the same monotone rule as the
        // box's cells; within DirectReach the grid's bounds hold every box
        // with room far above the rounding, and over so few boxes no box
        // covers so many cells that the grid would test it for every point:
        // both ways test the contours whose box holds the point, and those
        // without a usable box.
        FUseDirect = !FDirect.empty() && small && FDirect.size() <= DirectContours;
        if (!FUseDirect)
            FCells.Build(std::max(contours, 0), Margin, 64, [&](int k, TCells::TBox &B) {
                B = FBoxes[size_t(k)];
                return TCells::TKind(kinds[size_t(k)]);
            });
        // Line records while every element is a line, else the general ones.
        FLines.resize(size_t(List.Count()));
        FLinesOnly = true;
        for (int k = 0; k < contours && FLinesOnly; ++k)
            if (Bounds[size_t(k) + 1] - Bounds[size_t(k)] <= LongContour)
                for (int i = Bounds[size_t(k)]; i < Bounds[size_t(k) + 1]; ++i) {
                    const TRecord r = RecordOf(List.Objects(i));
                    if (r.Kind != rkLine) {
                        FLinesOnly = false;
                        break;
                    }
                    FLines[size_t(i)] = TLineRecord{r.Lo, r.Hi, r.XMax, r.YMax, r.X1, r.Y1, r.X2, r.Y2};
                }
        if (!FLinesOnly) {
            FRecords.resize(size_t(List.Count()));
            for (int k = 0; k < contours; ++k)
                if (Bounds[size_t(k) + 1] - Bounds[size_t(k)] <= LongContour)
                    for (int i = Bounds[size_t(k)]; i < Bounds[size_t(k) + 1]; ++i)
                        FRecords[size_t(i)] = RecordOf(List.Objects(i));
        }
        // A single element would be tested by the list's own rule.
        if (Store.Long.Count() > 1)
            FLong.emplace(Store.Long, Store.LongLocator);
    }

    TContourRegion(const TContourRegion &) = delete;
    TContourRegion &operator=(const TContourRegion &) = delete;

    bool IsInside(const T2DPoint &P) const
    {
        if (FLocator)
            return FLocator->IsInside(P);
        int crossings = FLong && FLong->IsInside(P) ? 1 : 0;
        const double yp = P.y - K * P.x;
        const auto contour = [&](int k, bool Boxed) {
            if (Boxed) {
                const Elements2dDetail::TBoxCells::TBox &b = FBoxes[size_t(k)];
                if (P.x < b.x1 || P.x > b.x2 || P.y < b.y1 || P.y > b.y2)
                    return;
            }
            const int first = FBounds[size_t(k)], last = FBounds[size_t(k) + 1];
            FWork += last - first;
            if (FLinesOnly) {
                // The quick rejections of Crossings first.
                const TLineRecord *l = FLines.data();
                for (int i = first; i < last; ++i) {
                    const TLineRecord &q = l[i];
                    if (yp < q.Lo || yp > q.Hi || q.XMax < P.x || q.YMax < P.y)
                        continue;
                    crossings += SegmentRayCrossing(P, 1, K, q.X1, q.Y1, q.X2, q.Y2);
                }
                return;
            }
            const TRecord *r = FRecords.data();
            for (int i = first; i < last; ++i)
                crossings += Crossings(r[i], P, yp);
        };
        for (const int k : FUseDirect ? FAlways : FCells.Always())
            contour(k, false);
        if (FUseDirect) {
            if (!(P.x <= P.x && P.y <= P.y) || !std::isfinite(P.x + P.y + P.x + P.y))
                return Locator().IsInside(P);   // no finite point, as the grid has it
            for (const int k : FDirect)
                contour(k, true);
        } else if (!FCells.ForEachIn(P.x, P.y, P.x, P.y, [&](int k) { contour(k, true); }))
            return Locator().IsInside(P);   // no finite point
        if (FWork > FBudget)
            Locator();
        return (crossings & 1) != 0;
    }

private:
    static constexpr double K = 0.0011276372445;   // TRegionLocator's ray
    static constexpr double A = 1 + K * K;
    static constexpr double Margin = 1e-7;
    // Longer contours go to a locator. A boolean asks one probe or a few
    // per run, and a contour of some dozens of pieces is tested directly
    // for far less than its locator costs to build; where the probes add up
    // (FBudget) the locator of the whole operand takes over anyway.
    static constexpr int LongContour = 96;
    // Up to this many boxed contours, all within DirectReach of the origin,
    // are tested without the grid.
    static constexpr size_t DirectContours = 16;
    static constexpr double DirectReach = 1e6;

    static TRecord RecordOf(const T2DElement *E)
    {
        TRecord r{};
        switch (E ? E->ElType() : etList) {
        case etLine: {
            const T2DLine &l = static_cast<const T2DLine &>(*E);
            // As the locator's items.
            const double s1 = l.Pos1.y - K * l.Pos1.x, s2 = l.Pos2.y - K * l.Pos2.x;
            r = {std::max(l.Pos1.x, l.Pos2.x),
                 std::max(l.Pos1.y, l.Pos2.y),
                 std::min(s1, s2) - Margin,
                 std::max(s1, s2) + Margin,
                 l.Pos1.x,
                 l.Pos1.y,
                 l.Pos2.x,
                 l.Pos2.y,
                 0,
                 0,
                 rkLine,
                 false};
            break;
        }
        case etArc: {
            const T2DArc &a = static_cast<const T2DArc &>(*E);
            r = {0, 0, 0, 0, a.Pos1.x, a.Pos1.y, a.Pos2.x, a.Pos2.y, a.Center.x, a.Center.y, rkArc, a.ArcDir};
            break;
        }
        case etCircle: {
            const T2DCircle &c = static_cast<const T2DCircle &>(*E);
            r = {0, 0, 0, 0, c.CirRadius, 0, 0, 0, c.Center.x, c.Center.y, rkCircle, false};
            break;
        }
        default:
            r.Kind = rkNone;
            break;
        }
        return r;
    }

    // The crossings of the ray of P with one element, as the locator counts
    // them (its quick rejections included; Yp is P's sheared y').
    static int Crossings(const TRecord &R, const T2DPoint &P, double Yp)
    {
        switch (R.Kind) {
        case rkLine:
            if (Yp < R.Lo || Yp > R.Hi || R.XMax < P.x || R.YMax < P.y)
                return 0;
            return SegmentRayCrossing(P, 1, K, R.X1, R.Y1, R.X2, R.Y2);
        case rkArc:
            return ArcRayCrossingsRight(P, 1, K, A, T2DPoint{R.CX, R.CY}, T2DPoint{R.X1, R.Y1}, T2DPoint{R.X2, R.Y2},
                                        R.Dir);
        case rkCircle:
            return Distance2D(T2DPoint{R.CX, R.CY}, P) < R.X1 ? 1 : 0;
        default:
            return 0;
        }
    }

    const TRegionLocator &Locator() const
    {
        if (!FLocator)
            FLocator.emplace(FFallback, FLocatorStore);
        return *FLocator;
    }

    const std::vector<int> &FBounds;
    const T2DElemList &FFallback;
    std::vector<Elements2dDetail::TBoxCells::TBox> &FBoxes;
    Elements2dDetail::TBoxCells &FCells;
    std::vector<TRecord> &FRecords;   // per element of the list; of short contours only
    std::vector<TLineRecord> &FLines; // instead, where they are all lines
    bool FLinesOnly = false;
    std::vector<int> &FDirect;        // the boxed contours, where few
    std::vector<int> &FAlways;        // then the contours without a usable box
    bool FUseDirect = false;
    TRegionLocator::TStore &FLocatorStore;
    std::optional<TRegionLocator> FLong;   // of the long contours
    mutable std::optional<TRegionLocator> FLocator;
    mutable int64_t FWork = 0;
    int64_t FBudget = 0;
};

// The drop flags of the pieces of List, ordered in place into the contours
// Bounds (Reversed: those turned round) from the pieces of the cut whose
// entries of the cut are Touch: a run of pieces that the other boundary
// meets only at its ends takes the answer of its longest piece, as
// TRunAnswers does, but the runs are index ranges of the contours.
//
// With Clear (the pieces' BooleanDetail::Clear* bits, given only where the
// other boundary's contours close exactly), a run whose lines the cut knows
// all crossings of and whose longest piece lies clear of the other boundary
// has one side of it throughout (Inside(E): the left probe of E), and the
// run after it, if it is such a run too and starts at a clean crossing,
// has the other: the path from one probe to the other along the contour
// crosses the other boundary just once, so the ray test's parity flips.
// Answer(In) is the drop flag of a run with that side. Check, if given,
// counts these answers and those that Drop would not have given.
template <class F, class FInside, class FAnswer>
void RunFlags(const T2DElemList &List, const std::vector<int> &Bounds, const std::vector<uint8_t> &Reversed,
              const std::vector<uint8_t> &Touch, std::vector<uint8_t> &Flags, F &&Drop,
              const std::vector<uint8_t> *Clear, FInside &&Inside, FAnswer &&Answer,
              BooleanDetail::TCarryCheck *Check)
{
    using namespace BooleanDetail;
    Flags.assign(size_t(List.Count()), 0);
    const size_t contours = Bounds.size() - 1;
    for (size_t k = 0; k < contours; ++k) {
        const int b0 = Bounds[k], b1 = Bounds[k + 1];
        const bool rev = Reversed[k] != 0;
        // Positions in the order of the cut; the list holds them backwards
        // in a contour turned round.
        const auto at = [&](int j) { return rev ? b0 + b1 - 1 - j : j; };
        bool clearBefore = false, insideBefore = false;   // of the run before
        int start = b0;
        while (start < b1) {
            const T2DElement *first = List.Objects(at(start));
            int end = start + 1;
            if (IsChainable(first))
                while (end < b1 && !(Touch[size_t(end)] & 1) && !(Touch[size_t(end) - 1] & 2) &&
                       IsChainable(List.Objects(at(end))))
                    ++end;
            const T2DElement *rep = first;
            int repAt = start;
            if (end - start > 1) {
                double best = -1;
                for (int j = start; j < end; ++j) {
                    const T2DElement *e = List.Objects(at(j));
                    const T2DPoint d = Sub2D(EndOf(e), StartOf(e));
                    const double len = d.x * d.x + d.y * d.y;
                    if (len > best) {
                        best = len;
                        rep = e;
                        repAt = j;
                    }
                }
            }
            bool clear = Clear && rep && ((*Clear)[size_t(repAt)] & ClearMiddle);
            for (int j = start; j < end && clear; ++j)
                clear = ((*Clear)[size_t(j)] & ClearLine) != 0;
            uint8_t drop = 0;
            if (clear) {
                const bool carried = clearBefore && ((*Clear)[size_t(start)] & ClearStart);
                const bool inside = carried ? !insideBefore : Inside(*rep);
                drop = Answer(inside) ? 1 : 0;
                if (Check) {
                    ++(carried ? Check->Carried : Check->Probed);
                    Check->Disagreed += (Drop(*rep) ? 1 : 0) != drop ? 1 : 0;
                }
                insideBefore = inside;
            } else
                drop = rep && Drop(*rep) ? 1 : 0;
            clearBefore = clear;
            for (int j = start; j < end; ++j)
                Flags[size_t(at(j))] = drop;
            start = end;
        }
    }
}

// RunFlags without carried sides.
template <class F>
void RunFlags(const T2DElemList &List, const std::vector<int> &Bounds, const std::vector<uint8_t> &Reversed,
              const std::vector<uint8_t> &Touch, std::vector<uint8_t> &Flags, F &&Drop)
{
    const auto never = [](auto &&) { return false; };
    RunFlags(List, Bounds, Reversed, Touch, Flags, Drop, nullptr, never, never, nullptr);
}

// Whether the bounding box of List is at least Size wide and high, as by
// Gabarits. An arc's box holds its ends, so the box of the ends of the arcs
// (with the boxes of the other elements) decides most lists without the
// arcs' extremes; the full box settles the rest.
bool BoxAtLeast(const T2DElemList &List, double Size)
{
    double x0 = GeomInfinity, y0 = GeomInfinity, x1 = -GeomInfinity, y1 = -GeomInfinity;
    bool finite = true;
    for (const T2DElement *e : List) {
        if (!e)
            continue;
        T2DPoint a, b;
        if (e->IsLine()) {
            // A line's box, as its Gabarits gives it.
            const T2DLine &l = static_cast<const T2DLine &>(*e);
            a = Min2D(l.Pos1, l.Pos2);
            b = Max2D(l.Pos1, l.Pos2);
        } else if (e->IsArc()) {
            const T2DArc &arc = static_cast<const T2DArc &>(*e);
            a = Min2D(arc.Pos1, arc.Pos2);
            b = Max2D(arc.Pos1, arc.Pos2);
        } else
            e->Gabarits(a, b);
        finite = finite && std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
        x0 = std::min(x0, a.x);
        y0 = std::min(y0, a.y);
        x1 = std::max(x1, b.x);
        y1 = std::max(y1, b.y);
    }
    if (finite && x1 - x0 >= Size && y1 - y0 >= Size)
        return true;
    T2DPoint mn, mx;
    List.Gabarits(mn, mx);
    return mx.x - mn.x >= Size && mx.y - mn.y >= Size;
}

// Hands the elements of From over to the end of To.
void BooleanMoveAll(T2DElemList &From, T2DElemList &To)
{
    From.SetOwnsObjects(false);
    To.AddList(From, false);
    From.Clear();
    From.SetOwnsObjects(true);
}

// The arrays of DropOpposedStretches, kept per thread from call to call.
struct TOpposedStore
{
    // A line piece with what the pair test reads of it, so that the test
    // touches no element.
    struct TSpan
    {
        T2DPoint P1, P2;   // its ends
        double Len;        // Length2D(U())
        int Piece;

        T2DPoint U() const { return Sub2D(P2, P1); }
        double X0() const { return std::min(P1.x, P2.x); }
        double X1() const { return std::max(P1.x, P2.x); }
        double Y0() const { return std::min(P1.y, P2.y); }
        double Y1() const { return std::max(P1.y, P2.y); }
    };
    struct TKey
    {
        double X0;
        int Span;
    };
    std::vector<TSpan> Spans;               // in the order of the pieces
    std::vector<TKey> Order;                // the spans by X0
    std::vector<int> Rank;                  // per span its place in Order
    std::vector<int> Start, Cells;          // per grid cell the spans whose tube reaches it
    std::vector<int> Next;                  // pairs of a cell and a span in it
    std::vector<std::pair<int, int>> Pairs;  // span indices
    std::vector<std::pair<int, std::pair<double, double>>> Gone;   // piece, its stretch to drop (parameters)
    // Per place in Order, what SpansNear reads of the span there.
    struct TReach
    {
        double X1, Y0, Y1;     // its box's far side and y range
        double Low, High;      // Y0 - GeomAccuracy, Y1 + GeomAccuracy
    };
    std::vector<TReach> Reach;

    // Keeps the room for the next call up to a few megabytes: a call on a
    // hundred thousand pieces would otherwise take it from the heap afresh.
    void Recycle() noexcept
    {
        const size_t bytes = Spans.capacity() * sizeof(TSpan) + Order.capacity() * sizeof(TKey) +
                             (Rank.capacity() + Start.capacity() + Cells.capacity() + Next.capacity()) * sizeof(int) +
                             Pairs.capacity() * sizeof(Pairs[0]) + Gone.capacity() * sizeof(Gone[0]) +
                             Reach.capacity() * sizeof(TReach);
        if (bytes > (size_t(8) << 20)) {
            *this = TOpposedStore{};
            return;
        }
        Spans.clear();
        Order.clear();
        Rank.clear();
        Start.clear();
        Cells.clear();
        Next.clear();
        Pairs.clear();
        Gone.clear();
        Reach.clear();
    }
};

// Whether the spans p and q (p earlier by X0) can share a stretch, by the
// bounds of the sweep along X0: q starts within p's x range and their y
// ranges meet.
inline bool SpansNear(const TOpposedStore::TSpan &p, const TOpposedStore::TSpan &q)
{
    return q.X0() <= p.X1() + GeomAccuracy && !(q.Y1() < p.Y0() - GeomAccuracy) && !(q.Y0() > p.Y1() + GeomAccuracy);
}

// Whether p and q share a stretch running in opposite directions; if so,
// with Gone, the stretch as parameters on each, into Gone.
bool OpposedStretch(const TOpposedStore::TSpan &p, const TOpposedStore::TSpan &q,
                    std::vector<std::pair<int, std::pair<double, double>>> *Gone)
{
    const T2DPoint u = p.U(), v = q.U();
    const double lu = p.Len, lv = q.Len;
    if (!(lu > GeomAccuracy) || !(lv > GeomAccuracy) || Dot2D(u, v) >= 0)
        return false;
    // Both ends of q within the tolerance of p's line.
    if (std::abs(Cross2D(u, Sub2D(q.P1, p.P1))) > GeomAccuracy * lu ||
        std::abs(Cross2D(u, Sub2D(q.P2, p.P1))) > GeomAccuracy * lu)
        return false;
    // The common stretch, as positions along p.
    const double s1 = Dot2D(Sub2D(q.P1, p.P1), u) / lu, s2 = Dot2D(Sub2D(q.P2, p.P1), u) / lu;
    const double from = std::max(0.0, std::min(s1, s2)), to = std::min(lu, std::max(s1, s2));
    if (to - from <= GeomAccuracy)
        return false;
    if (!Gone)
        return true;
    Gone->push_back({p.Piece, {from / lu, to / lu}});
    // On q the same stretch runs the other way from its start.
    const double f1 = Dot2D(Sub2D(AddScaled2D(p.P1, u, to / lu), q.P1), v) / (lv * lv);
    const double f2 = Dot2D(Sub2D(AddScaled2D(p.P1, u, from / lu), q.P1), v) / (lv * lv);
    Gone->push_back({q.Piece, {std::max(0.0, f1), std::min(1.0, f2)}});
    return true;
}

// The pairs of spans (by their order in Spans, finite ones only) that may
// share a stretch, into Pairs, each once. Two lines that run along each
// other over more than the tolerance come within the tolerance of each other
// somewhere, so each span is put in the cells of a grid that its tube of a
// little more than that radius reaches, and only spans meeting in a cell are
// paired: long lines, which fill a sweep along one axis with candidates,
// reach only the cells along them.
void NearSpanPairs(TOpposedStore &S)
{
    using TSpan = TOpposedStore::TSpan;
    const size_t n = S.Spans.size();
    double x0 = GeomInfinity, y0 = GeomInfinity, x1 = -GeomInfinity, y1 = -GeomInfinity, scale = 0;
    for (const TSpan &s : S.Spans) {
        x0 = std::min(x0, s.X0());
        x1 = std::max(x1, s.X1());
        y0 = std::min(y0, s.Y0());
        y1 = std::max(y1, s.Y1());
        scale = std::max({scale, std::abs(s.X0()), std::abs(s.X1()), std::abs(s.Y0()), std::abs(s.Y1())});
    }
    // The tube's radius: the tolerance, with room for the rounding of the
    // pair test and of the cells' bounds.
    const double r = 2 * GeomAccuracy + 1e-9 * scale;
    x0 -= 2 * r;
    y0 -= 2 * r;
    x1 += 2 * r;
    y1 += 2 * r;
    const double w = x1 - x0, h = y1 - y0;
    // About two cells per span, none narrower than the tube.
    const double cell = std::max({std::sqrt(w * h / (2 * double(n))), std::max(w, h) / (2 * double(n)), 2 * r});
    const int nx = int(std::min(w / cell, 4.0 * double(n))) + 1, ny = int(std::min(h / cell, 4.0 * double(n))) + 1;
    const double cw = w / nx, ch = h / ny;
    const double icw = 1 / cw, ich = 1 / ch;
    const auto col = [&](double x) { return std::clamp(int((x - x0) * icw), 0, nx - 1); };
    const auto row = [&](double y) { return std::clamp(int((y - y0) * ich), 0, ny - 1); };
    // Calls F(cell) for the cells of the tube of s: those of its box where
    // that holds a few cells, else along the longer axis strip by strip, in
    // each the other axis's range of the line where it comes within r of
    // the strip, widened by r.
    const auto forCells = [&](const TSpan &s, auto &&F) {
        const int c0 = col(s.X0() - r), c1 = col(s.X1() + r), r0 = row(s.Y0() - r), r1 = row(s.Y1() + r);
        if ((c1 - c0 + 1) * (r1 - r0 + 1) <= 4) {
            for (int j = r0; j <= r1; ++j)
                for (int k = c0; k <= c1; ++k)
                    F(j * nx + k);
            return;
        }
        const double dx = s.P2.x - s.P1.x, dy = s.P2.y - s.P1.y;
        const bool alongX = std::abs(dx) >= std::abs(dy);   // then dx is not 0
        const double lo = alongX ? s.X0() : s.Y0(), hi = alongX ? s.X1() : s.Y1();
        const double o = alongX ? x0 : y0, step = alongX ? cw : ch;
        const double a0 = alongX ? s.P1.x : s.P1.y, m0 = alongX ? s.P1.y : s.P1.x;
        const double slope = alongX ? dy / dx : dx / dy;
        for (int k = alongX ? c0 : r0, kn = alongX ? c1 : r1; k <= kn; ++k) {
            const double a = std::clamp(o + k * step - r, lo, hi), b = std::clamp(o + (k + 1) * step + r, lo, hi);
            const double ma = m0 + slope * (a - a0), mb = m0 + slope * (b - a0);
            const double mlo = std::min(ma, mb) - r, mhi = std::max(ma, mb) + r;
            if (alongX) {
                for (int j = row(mlo), jn = row(mhi); j <= jn; ++j)
                    F(j * nx + k);
            } else {
                for (int j = col(mlo), jn = col(mhi); j <= jn; ++j)
                    F(k * nx + j);
            }
        }
    };
    // Lines too short for the pair test take no part. The cells are
    // counted, then filled in the order of the spans: a cell meets each pair
    // once.
    S.Start.assign(size_t(nx) * size_t(ny) + 1, 0);
    for (size_t i = 0; i < n; ++i)
        if (S.Spans[i].Len > GeomAccuracy)
            forCells(S.Spans[i], [&](int c) {
                ++S.Start[size_t(c) + 1];
                S.Next.push_back(c);
                S.Next.push_back(int(i));
            });
    for (size_t c = 1; c < S.Start.size(); ++c)
        S.Start[c] += S.Start[c - 1];
    S.Cells.resize(size_t(S.Start.back()));
    for (size_t k = 0; k < S.Next.size(); k += 2)
        S.Cells[size_t(S.Start[size_t(S.Next[k])]++)] = S.Next[k + 1];
    // Each cell's start moved to its end: shifted back.
    for (size_t c = S.Start.size() - 1; c > 0; --c)
        S.Start[c] = S.Start[c - 1];
    S.Start[0] = 0;
    for (size_t c = 0; c + 1 < S.Start.size(); ++c) {
        const int b0 = S.Start[c], b1 = S.Start[c + 1];
        for (int i = b0; i < b1; ++i) {
            const int a = S.Cells[size_t(i)];
            const TSpan &p = S.Spans[size_t(a)];
            for (int j = i + 1; j < b1; ++j) {
                const int b = S.Cells[size_t(j)];
                const TSpan &q = S.Spans[size_t(b)];
                // Either way round: which of them is p, and SpansNear,
                // wait for their order by X0, found only for the pairs kept.
                if (Dot2D(p.U(), q.U()) < 0 && q.X0() <= p.X1() + 2 * GeomAccuracy && p.X0() <= q.X1() + 2 * GeomAccuracy &&
                    q.Y0() <= p.Y1() + 2 * GeomAccuracy && p.Y0() <= q.Y1() + 2 * GeomAccuracy &&
                    (OpposedStretch(p, q, nullptr) || OpposedStretch(q, p, nullptr)))
                    S.Pairs.push_back({a, b});
            }
        }
    }
    std::sort(S.Pairs.begin(), S.Pairs.end());
    S.Pairs.erase(std::unique(S.Pairs.begin(), S.Pairs.end()), S.Pairs.end());
}

// Removes from the kept pieces of one operand (List from First on) the
// stretches where two of its lines run along each other in opposite
// directions: contours of one operand that share an edge (tiles of a clip
// set) bound its region on both sides there, so such a stretch is no
// boundary of the operand's region, nor of the result. Left in, each made a
// loop of no area running back and forth. The pieces keep their order; a
// piece with a stretch cut out leaves its parts in its place.
void DropOpposedStretches(T2DElemList &List, int First)
{
    const int n = List.Count();
    if (n - First < 2)
        return;
    const TThreadScratch<TOpposedStore> lease;
    TOpposedStore &S = lease.Store;
    bool finite = true;
    for (int i = First; i < n; ++i) {
        const T2DElement *e = List.Objects(i);
        if (!e || !e->IsLine())
            continue;
        const T2DLine &l = static_cast<const T2DLine &>(*e);
        const double x0 = std::min(l.Pos1.x, l.Pos2.x), x1 = std::max(l.Pos1.x, l.Pos2.x);
        if (!std::isfinite(x0) || !std::isfinite(x1))
            continue;
        finite = finite && std::isfinite(l.Pos1.y) && std::isfinite(l.Pos2.y);
        S.Spans.push_back({l.Pos1, l.Pos2, Length2D(Sub2D(l.Pos2, l.Pos1)), i});
    }
    // The order by X0 decides which of two lines is p, whose positions cut
    // both: kept (ties included) as the sweep along x had it, and found only
    // where a pair needs it.
    const auto order = [&] {
        S.Order.resize(S.Spans.size());
        for (size_t i = 0; i < S.Spans.size(); ++i)
            S.Order[i] = {S.Spans[i].X0(), int(i)};
        std::sort(S.Order.begin(), S.Order.end(),
                  [](const TOpposedStore::TKey &a, const TOpposedStore::TKey &b) { return a.X0 < b.X0; });
    };
    // The sweep: along the spans by X0, each against those that start
    // before its far side. SpansNear's terms are read per place, in turn.
    // False, with nothing found, once it has tested more than Budget pairs
    // (lines that overlap along x by the many).
    const auto sweep = [&](size_t Budget) {
        order();
        const size_t m = S.Order.size();
        S.Reach.resize(m);
        for (size_t k = 0; k < m; ++k) {
            const TOpposedStore::TSpan &p = S.Spans[size_t(S.Order[k].Span)];
            S.Reach[k] = {p.X1() + GeomAccuracy, p.Y0(), p.Y1(), p.Y0() - GeomAccuracy, p.Y1() + GeomAccuracy};
        }
        const TOpposedStore::TKey *keys = S.Order.data();
        const TOpposedStore::TReach *reach = S.Reach.data();
        const auto span = [&](size_t k) -> const TOpposedStore::TSpan & { return S.Spans[size_t(keys[k].Span)]; };
        size_t tests = 0;
        for (size_t a = 0; a < m; ++a) {
            const TOpposedStore::TReach p = reach[a];
            size_t b = a + 1;
            for (; b < m && keys[b].X0 <= p.X1; ++b)
                if (!(reach[b].Y1 < p.Low) && !(reach[b].Y0 > p.High))
                    OpposedStretch(span(a), span(b), &S.Gone);
            tests += b - a;
            if (tests > Budget) {
                S.Gone.clear();
                return false;
            }
        }
        return true;
    };
    // The grid's pairs hold every pair that the sweep finds (all others are
    // apart), and the stretches are sorted before use: the sweep stands for
    // the grid up to a thousand lines or so, where it pays, unless they
    // overlap along x by the many.
    if (!finite || S.Spans.size() <= 64)
        sweep(SIZE_MAX);
    else if (S.Spans.size() > 1024 || !sweep(16 * S.Spans.size() + 256)) {
        NearSpanPairs(S);
        if (S.Pairs.empty())
            return;
        order();
        S.Rank.resize(S.Spans.size());
        for (size_t k = 0; k < S.Order.size(); ++k)
            S.Rank[size_t(S.Order[k].Span)] = int(k);
        for (auto [a, b] : S.Pairs) {
            if (S.Rank[size_t(b)] < S.Rank[size_t(a)])
                std::swap(a, b);
            const TOpposedStore::TSpan &p = S.Spans[size_t(a)], &q = S.Spans[size_t(b)];
            if (SpansNear(p, q))
                OpposedStretch(p, q, &S.Gone);
        }
    }
    if (S.Gone.empty())
        return;
    std::sort(S.Gone.begin(), S.Gone.end());
    // Rebuilt in order: each piece with stretches to drop leaves what is
    // outside them (longer than the tolerance, ends snapped to the cuts).
    T2DElemList rebuilt;
    rebuilt.Reserve(n);
    const bool owns = List.OwnsObjects();
    size_t g = 0;
    for (int i = 0; i < n; ++i) {
        T2DElement *e = List.Objects(i);
        if (g == S.Gone.size() || S.Gone[g].first != i) {
            rebuilt.Add(e);
            continue;
        }
        const T2DLine &l = static_cast<const T2DLine &>(*e);
        const double len = Length2D(Sub2D(l.Pos2, l.Pos1));
        const auto pointAt = [&](double t) {
            return t <= 0 ? l.Pos1 : t >= 1 ? l.Pos2 : AddScaled2D(l.Pos1, Sub2D(l.Pos2, l.Pos1), t);
        };
        double at = 0;   // the parameter up to which the piece is handled
        for (; g < S.Gone.size() && S.Gone[g].first == i; ++g) {
            const auto [from, to] = S.Gone[g].second;
            if ((from - at) * len > GeomAccuracy) {
                auto part = std::make_unique<T2DLine>(pointAt(at), pointAt(from));
                part->Data = l.Data;
                part->SetColor(l.Color());
                rebuilt.Add(part.release());
            }
            at = std::max(at, to);
        }
        if ((1 - at) * len > GeomAccuracy) {
            auto part = std::make_unique<T2DLine>(pointAt(at), l.Pos2);
            part->Data = l.Data;
            part->SetColor(l.Color());
            rebuilt.Add(part.release());
        }
        if (owns)
            delete e;
    }
    List.SetOwnsObjects(false);
    List.Clear();
    List.SetOwnsObjects(owns);
    rebuilt.SetOwnsObjects(false);
    for (T2DElement *e : rebuilt)
        List.Add(e);
}

// The pieces of a boolean of two lists of lines, cut as records, and the
// lines that stand for them while they are ordered and tested: one array per
// thread, reused from call to call, instead of an element from the heap per
// piece, of which about half are dropped again.
struct TFlatStore
{
    std::vector<BooleanDetail::TLinePiece> PiecesA, PiecesB;
    std::vector<uint8_t> ClearA, ClearB;   // per piece, BooleanDetail::Clear* bits
    std::unique_ptr<T2DLine[]> Lines;   // A's pieces, then B's
    size_t Capacity = 0;
    T2DElemList ListA, ListB;           // views of Lines, not owning

    TFlatStore()
    {
        ListA.SetOwnsObjects(false);
        ListB.SetOwnsObjects(false);
    }
    void Recycle() noexcept
    {
        ListA.Clear();
        ListB.Clear();
        PiecesA.clear();
        PiecesB.clear();
        if (Capacity > (size_t(1) << 17)) {
            Lines.reset();
            Capacity = 0;
            PiecesA = {};
            PiecesB = {};
            ClearA = {};
            ClearB = {};
            Raw = {};
            Quick = {};
            Made = {};
        }
    }
    // The views of the pieces, as lines in the order of the cut.
    void Stand()
    {
        const size_t n = PiecesA.size() + PiecesB.size();
        if (n > Capacity) {
            Lines.reset();
            Lines.reset(new T2DLine[n]);
            Capacity = n;
        }
        T2DLine *line = Lines.get();
        for (auto [pieces, list] : {std::pair{&PiecesA, &ListA}, std::pair{&PiecesB, &ListB}}) {
            T2DLine *first = line;
            for (const BooleanDetail::TLinePiece &p : *pieces) {
                line->Pos1 = p.P1;
                line->Pos2 = p.P2;
                ++line;
            }
            list->AddEach(first, pieces->size());
        }
    }
    // The box of each contour of Pieces (ranges Bounds) and the quick
    // answer of its orientation, as RawBoxOf measures them on the lines
    // standing for the pieces, into Raw and Quick. Also whether each contour
    // closes exactly, every piece ending just where the next one (the first,
    // after the last) starts: then the ray test's parity changes only where
    // a path crosses the contours.
    bool Measure(const std::vector<BooleanDetail::TLinePiece> &Pieces, const std::vector<int> &Bounds)
    {
        const size_t contours = Bounds.size() - 1;
        Raw.resize(contours);
        Quick.resize(contours);
        bool closed = true;
        for (size_t k = 0; k < contours; ++k) {
            NestingDetail::TAreaSum sum(true);
            NestingDetail::TBox &b = Raw[k];
            const BooleanDetail::TLinePiece *p = Pieces.data() + Bounds[k], *end = Pieces.data() + Bounds[k + 1];
            const T2DPoint start = p->P1;
            b.Min = Min2D(p->P1, p->P2);
            b.Max = Max2D(p->P1, p->P2);
            for (; p != end; ++p) {
                b.Min = Min2D(b.Min, Min2D(p->P1, p->P2));
                b.Max = Max2D(b.Max, Max2D(p->P1, p->P2));
                sum.To(p->P1);
                sum.To(p->P2);
                const T2DPoint &next = p + 1 != end ? p[1].P1 : start;
                closed = closed && p->P2.x == next.x && p->P2.y == next.y;
            }
            sum.Finish();
            Quick[k] = sum.QuickClockwise();
        }
        return closed;
    }
    std::vector<NestingDetail::TBox> Raw;
    std::vector<int> Quick;

    // ChainedAsContours of List, the lines standing for Pieces, on the
    // pieces' ends read in place.
    static bool Chained(const std::vector<BooleanDetail::TLinePiece> &Pieces, const T2DElemList &List,
                        std::vector<int> &Bounds)
    {
        static_assert(offsetof(BooleanDetail::TLinePiece, P1) == 0 &&
                      offsetof(BooleanDetail::TLinePiece, P2) == sizeof(T2DPoint));
        if (Pieces.empty() || size_t(List.Count()) != Pieces.size()) {
            Bounds.clear();
            return false;
        }
        return NestingDetail::ChainedLinesAsContours(List, &Pieces.front().P1, sizeof(BooleanDetail::TLinePiece),
                                                     Bounds, true);
    }

    // Elements for the pieces of List (views of A's or B's pieces, maybe
    // reordered and turned round) whose Flags entry is clear, in List's
    // order, into Dest, with the data and colour of Source's line they were
    // cut from.
    void Make(const T2DElemList &List, size_t First, const std::vector<BooleanDetail::TLinePiece> &Pieces,
              const std::vector<uint8_t> &Flags, const T2DElemList &Source, T2DElemList &Dest)
    {
        const int n = List.Count();
        int kept = 0;
        for (int i = 0; i < n; ++i)
            kept += Flags[size_t(i)] ? 0 : 1;
        // Room first, so that the elements made are handed over whole.
        Dest.Reserve(Dest.Count() + kept);
        Made.clear();
        Made.reserve(size_t(kept));
        try {
            for (int i = 0; i < n; ++i) {
                if (Flags[size_t(i)])
                    continue;
                const T2DLine *l = static_cast<const T2DLine *>(List.Objects(i));
                const T2DElement &src = *Source.Objects(Pieces[size_t(l - Lines.get()) - First].Source);
                auto piece = std::make_unique<T2DLine>(l->Pos1, l->Pos2);
                piece->Data = src.Data;
                piece->SetColor(src.Color());
                Made.push_back(piece.release());
            }
        } catch (...) {
            for (T2DElement *e : Made)
                delete e;
            Made.clear();
            throw;
        }
        Dest.AddRange(Made.data(), Made.size());
        Made.clear();
    }
    std::vector<T2DElement *> Made;
};

enum class TFlatOutcome { NotApplicable, Cut, Done };

// The ordered-contours boolean of two lists of lines on records: the cut as
// records, ordered and side-tested on the lines standing for them, elements
// made for the kept pieces only. Cut: the pieces did not chain into contours
// as they stand; they are then in ResultA and ResultB as the general cut
// leaves them, with their touch entries. NotApplicable: nothing done.
TFlatOutcome FlatBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &ResultA,
                         T2DElemList &ResultB, TRunAnswers::TStore &store, BooleanDetail::TCarryCheck *Check)
{
    const TThreadScratch<TFlatStore> flatLease;
    TFlatStore &f = flatLease.Store;
    if (!BooleanDetail::SplitLinesFlat(A, B, f.PiecesA, f.PiecesB, &store.TouchA, &store.TouchB, &f.ClearA, &f.ClearB,
                                       true))
        return TFlatOutcome::NotApplicable;
    f.Stand();
    T2DElemList &listA = f.ListA, &listB = f.ListB;
    if (!f.Chained(f.PiecesA, listA, store.BoundsA) || !f.Chained(f.PiecesB, listB, store.BoundsB)) {
        const std::vector<uint8_t> none(std::max(f.PiecesA.size(), f.PiecesB.size()), 0);
        f.Make(listA, 0, f.PiecesA, none, A, ResultA);
        f.Make(listB, f.PiecesA.size(), f.PiecesB, none, B, ResultB);
        return TFlatOutcome::Cut;
    }
    const bool closedA = f.Measure(f.PiecesA, store.BoundsA);
    NestingDetail::OrderChainedRanges(listA, store.BoundsA, store.ReversedA, &store.BoxesA, f.Raw.data(),
                                      f.Quick.data());
    const bool closedB = f.Measure(f.PiecesB, store.BoundsB);
    NestingDetail::OrderChainedRanges(listB, store.BoundsB, store.ReversedB, &store.BoxesB, f.Raw.data(),
                                      f.Quick.data());
    const TThreadScratch<TContourRegion::TStore> regionLease;
    // The drop flags of one operand's pieces (List) by the other's region;
    // DropWith is DropOfAWith or DropOfBWith.
    const auto flags = [&](const T2DElemList &List, const std::vector<int> &Bounds,
                           const std::vector<uint8_t> &Reversed, const std::vector<uint8_t> &Touch,
                           const std::vector<uint8_t> *Clear, std::vector<uint8_t> &Flags, const T2DElemList &Other,
                           const std::vector<int> &OtherBounds, const std::vector<NestingDetail::TBox> &OtherBoxes,
                           const T2DElemList &OtherSource, auto &&DropWith) {
        const TContourRegion region(Other, OtherBounds, OtherBoxes, OtherSource, regionLease.Store, store.Region);
        const auto inside = [&](const T2DElement &e, uint8_t M) {
            return LineOffsetInside(static_cast<const T2DLine &>(e), region, M);
        };
        RunFlags(
            List, Bounds, Reversed, Touch, Flags,
            [&](const T2DElement &e) { return DropWith([&](uint8_t M) { return inside(e, M); }); }, Clear,
            [&](const T2DElement &e) { return inside(e, 0); },
            [&](bool In) { return DropWith([&](uint8_t) { return In; }); }, Check);
    };
    flags(listA, store.BoundsA, store.ReversedA, store.TouchA, closedB ? &f.ClearA : nullptr, store.Drop, listB,
          store.BoundsB, store.BoxesB, B, [&](auto &&Inside) { return DropOfAWith(Mode, Inside); });
    flags(listB, store.BoundsB, store.ReversedB, store.TouchB, closedA ? &f.ClearB : nullptr, store.DropB, listA,
          store.BoundsA, store.BoxesA, A, [&](auto &&Inside) { return DropOfBWith(Mode, Inside); });
    f.Make(listA, 0, f.PiecesA, store.Drop, A, ResultA);
    f.Make(listB, f.PiecesA.size(), f.PiecesB, store.DropB, B, ResultB);
    DropOpposedStretches(ResultA, 0);
    DropOpposedStretches(ResultB, 0);
    return TFlatOutcome::Done;
}

} // namespace

// ---------------------------------------------------------------------------

bool IsElemOffsetInside(const T2DElement &Elem, const T2DElemList &Contour, uint8_t Mode)
{
    const auto probe = [&](double Dist) {
        T2DPoint p;
        OffsetMidPoint(Elem, p, Dist);
        return Contour.IsPointInside(p);
    };
    return ProbeSides(Mode, probe);
}

bool ContoursBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &ResultA,
                     T2DElemList &ResultB)
{
    // A region against one of some size, into empty owning lists: on the
    // arrangement of both boundaries within the tolerance
    // (BooleanArrangement2d.h). Boundaries in general position, what that
    // cannot take (other kinds of element, contours that do not close, lists
    // that already hold pieces) and the degenerate operands are answered by
    // the cut and the side tests of each piece, which keep each element's
    // pieces in their order. General position is told first from each
    // edge's near neighbours alone: a caller's two panels then pay nothing
    // for the arrangement.
    if (Mode <= 2 && ResultA.Count() == 0 && ResultB.Count() == 0 && ResultA.OwnsObjects() && ResultB.OwnsObjects() &&
        &ResultA != &ResultB) {
        const bool cutter = B.Count() > 0 && BoxAtLeast(B, GeomAccuracy);
        // With nothing to cut it (B empty or of no size), A less or with
        // nothing is A's own region, and B with nothing B's: an outline that
        // runs back over itself is read by the even-odd rule there too, on
        // its own arrangement (the old way hands it over as it stands).
        const T2DElemList *own = !cutter && A.Count() > 0 && Mode <= 1 ? &A
                                 : A.Count() == 0 && cutter && Mode == 1 ? &B
                                                                       : nullptr;
        T2DElemList ra, rb;
        if (A.Count() > 0 && cutter &&
            BooleanDetail::ArrangementBooleanUnlessGeneral(A, B, Mode, ra, rb) ==
                BooleanDetail::TArrangementOutcome::Done) {
            BooleanMoveAll(ra, ResultA);
            BooleanMoveAll(rb, ResultB);
            return true;
        }
        if (own) {
            const T2DElemList none;
            if (BooleanDetail::ArrangementBooleanUnlessGeneral(*own, none, 1, ra, rb) ==
                BooleanDetail::TArrangementOutcome::Done) {
                BooleanMoveAll(ra, own == &A ? ResultA : ResultB);
                return true;
            }
        }
    }
    return BooleanDetail::ContoursBooleanWith(A, B, Mode, ResultA, ResultB, true, nullptr);
}

bool BooleanDetail::ContoursBooleanWith(const T2DElemList &A, const T2DElemList &B, uint8_t Mode,
                                        T2DElemList &ResultA, T2DElemList &ResultB, bool Flat, TCarryCheck *Check)
{
    if (B.Count() == 0 || !BoxAtLeast(B, GeomAccuracy)) {
        // Nothing to cut with: A - nothing = A + nothing = A, its contours
        // that share an edge merged as with anything to cut with.
        if (Mode == 0 || Mode == 1) {
            const int first = ResultA.Count();
            ResultA.AddList(A, true);
            DropOpposedStretches(ResultA, first);
        }
        return true;
    }
    if (A.Count() == 0) {
        if (Mode == 1) {
            const int first = ResultB.Count();
            ResultB.AddList(B, true);
            DropOpposedStretches(ResultB, first);
        }
        return true;
    }

    // Both are cut before either result list changes (the results may be
    // the inputs themselves).
    const int firstA = ResultA.Count(), firstB = ResultB.Count();   // the pieces go after these
    const TThreadScratch<TRunAnswers::TStore> lease;
    TRunAnswers::TStore &store = lease.Store;
    std::vector<uint8_t> &touchA = store.TouchA, &touchB = store.TouchB;
    // Lines into empty, distinct owning lists: the ordered-contours way
    // below on records, elements made for the kept pieces only.
    const bool ordered = Mode <= 2 && firstA == 0 && firstB == 0 && A.Count() > 1 && B.Count() > 1 &&
                         ResultA.OwnsObjects() && ResultB.OwnsObjects();
    bool chained = true;   // unless the flat way found otherwise
    TFlatOutcome flat = TFlatOutcome::NotApplicable;
    if (Flat && ordered && &ResultA != &ResultB && &ResultA != &A && &ResultA != &B && &ResultB != &A &&
        &ResultB != &B)
        flat = FlatBoolean(A, B, Mode, ResultA, ResultB, store, Check);
    if (flat == TFlatOutcome::Done)
        return true;
    if (flat == TFlatOutcome::Cut)
        chained = false;
    else
        SplitBothAtIntersections(A, B, ResultA, ResultB, &touchA, &touchB, true);
    // The pieces of ordered contours, cut into empty owning lists, come in
    // the order of their contours: they are ordered in place, their runs are
    // index ranges, and each boundary's contours answer the side tests of
    // the other's pieces.
    if (ordered && chained && touchA.size() == size_t(ResultA.Count()) &&
        touchB.size() == size_t(ResultB.Count()) && NestingDetail::ChainedAsContours(ResultA, store.BoundsA, true) &&
        NestingDetail::ChainedAsContours(ResultB, store.BoundsB, true)) {
        NestingDetail::OrderChainedRanges(ResultA, store.BoundsA, store.ReversedA, &store.BoxesA);
        NestingDetail::OrderChainedRanges(ResultB, store.BoundsB, store.ReversedB, &store.BoxesB);
        const TThreadScratch<TContourRegion::TStore> regionLease;
        {
            const TContourRegion regionB(ResultB, store.BoundsB, store.BoxesB, B, regionLease.Store, store.Region);
            RunFlags(ResultA, store.BoundsA, store.ReversedA, touchA, store.Drop,
                     [&](const T2DElement &e) { return DropOfA(e, regionB, Mode); });
        }
        {
            const TContourRegion regionA(ResultA, store.BoundsA, store.BoxesA, A, regionLease.Store, store.Region);
            RunFlags(ResultB, store.BoundsB, store.ReversedB, touchB, store.DropB,
                     [&](const T2DElement &e) { return DropOfB(e, regionA, Mode); });
        }
        DeleteFlagged(ResultA, store.Drop);
        DeleteFlagged(ResultB, store.DropB);
        DropOpposedStretches(ResultA, firstA);
        DropOpposedStretches(ResultB, firstB);
        return true;
    }
    TRunAnswers runsA(store.SlotsA, store.RunsA), runsB(store.SlotsB, store.RunsB);
    if (Mode <= 2) {
        runsA.Build(ResultA, firstA, touchA);
        runsB.Build(ResultB, firstB, touchB);
    }
    if (!TContoursList::OrderContourList(ResultA) || !TContoursList::OrderContourList(ResultB))
        return false;
    if (Mode > 2)
        return true;

    {
        const TRegionLocator regionB(B, store.Region);
        const auto drop = [&](const T2DElement &e) { return DropOfA(e, regionB, Mode); };
        DeletePieces(ResultA, store.Drop, [&](const T2DElement &e) { return runsA.Answer(e, drop); });
    }
    {
        const TRegionLocator regionA(A, store.Region);
        const auto drop = [&](const T2DElement &e) { return DropOfB(e, regionA, Mode); };
        DeletePieces(ResultB, store.Drop, [&](const T2DElement &e) { return runsB.Answer(e, drop); });
    }
    DropOpposedStretches(ResultA, firstA);
    DropOpposedStretches(ResultB, firstB);
    return true;
}

bool ContoursBooleanInPlace(T2DElemList &A, T2DElemList &B, uint8_t Mode)
{
    T2DElemList resultA, resultB;
    if (!ContoursBoolean(A, B, Mode, resultA, resultB))
        return false;
    // As Assign from the result lists: owning, no Tag, no colour of their
    // own, holding the pieces (moved rather than copied).
    const T2DElemList blank;
    A.Assign(blank);
    BooleanMoveAll(resultA, A);
    B.Assign(blank);
    BooleanMoveAll(resultB, B);
    return true;
}

bool ContoursBooleanTo(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &Dest)
{
    T2DElemList resultA, resultB;
    if (!ContoursBoolean(A, B, Mode, resultA, resultB))
        return false;
    // One list holds the region's whole boundary: B's pieces of a
    // subtraction run the region's way too (else the ordering cannot follow
    // the pieces' direction and chains them plainly, and sums of signed
    // areas read B's pieces with the wrong sign).
    if (Mode == 0)
        resultB.InvertDirection();
    BooleanMoveAll(resultA, Dest);
    BooleanMoveAll(resultB, Dest);
    return true;
}
