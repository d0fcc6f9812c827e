#include "geometry/ContourOffset2d.h"

#include "geometry/OffsetDetail2d.h"
#include "geometry/OffsetKites2d.h"
#include "geometry/OffsetSimple2d.h"
#include "geometry/OffsetPieces2d.h"
#include "geometry/OffsetSource2d.h"

#include "geometry/ContourNesting2d.h"
#include "geometry/ElementHelpers2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using namespace OffsetDetail;
using Elements2dDetail::EndOf;
using Elements2dDetail::StartOf;


// Makes the pieces of OffsetInto on the heap, for a list that owns them.
struct THeapPieces
{
    T2DLine *Line(T2DElemList &List, const T2DPoint &A, const T2DPoint &B)
    {
        return AddNew(List, std::make_unique<T2DLine>(A, B));
    }
    T2DArc *Arc(T2DElemList &List, const T2DPoint &A, const T2DPoint &B, const T2DPoint &C, bool Dir)
    {
        return AddNew(List, std::make_unique<T2DArc>(A, B, C, Dir));
    }
    T2DCircle &Copy(T2DElemList &List, const T2DCircle &C)
    {
        std::unique_ptr<T2DElement> copy = C.MakeCopy();
        auto &made = static_cast<T2DCircle &>(*copy);
        List.Add(std::move(copy));
        return made;
    }
};

// A genuine offset piece: its Data refers to itself.
template <class T>
T *Mark(T *E)
{
    E->Data = E;
    return E;
}

// OffsetElement with the pieces made by Make (see THeapPieces).
template <class TMake>
void OffsetInto(const T2DElement &Elem, T2DElemList &List, bool RoundEnds, double Dist, const T2DPoint &RefPoint,
                TMake &Make)
{
    const double x = Dist;
    switch (Elem.ElType()) {
    case etLine: {
        const T2DLine &l = static_cast<const T2DLine &>(Elem);
        const T2DPoint xn = Scale2D(LeftNormal(l), x);
        if (RoundEnds)
            Make.Arc(List, Sub2D(l.Pos1, xn), Add2D(l.Pos1, xn), l.Pos1, false);
        Mark(Make.Line(List, Add2D(l.Pos1, xn), Add2D(l.Pos2, xn)));
        if (RoundEnds)
            Make.Arc(List, Add2D(l.Pos2, xn), Sub2D(l.Pos2, xn), l.Pos2, false);
        return;
    }
    case etArc: {
        const T2DArc &a = static_cast<const T2DArc &>(Elem);
        const double r = a.ArcRadius();
        const T2DPoint u1 = a.Pos1Dir(), u2 = a.Pos2Dir();
        const double s = a.ArcDir ? -x : x;
        const T2DPoint su1 = Scale2D(u1, s), su2 = Scale2D(u2, s);
        T2DArc *cap1 = nullptr;
        if (RoundEnds)
            cap1 = Make.Arc(List, Sub2D(a.Pos1, su1), Add2D(a.Pos1, su1), a.Pos1, false);
        T2DArc *offset = nullptr;
        if (s + r > GeomTinyEps)
            offset = Mark(Make.Arc(List, Add2D(a.Pos1, su1), Add2D(a.Pos2, su2), a.Center, a.ArcDir));
        if (!RoundEnds)
            return;
        T2DArc *cap2 = Make.Arc(List, Add2D(a.Pos2, su2), Sub2D(a.Pos2, su2), a.Pos2, false);
        // Caps that cross each other (a short arc offset by much) are cut
        // where they meet, so that the pieces connect.
        T2DPoint p1, p2;
        const int k = cap1->Intersect(*cap2, p1, p2);
        if (k <= 0)
            return;
        if (!offset) {
            const T2DPoint p = k == 2 && Distance2D(p2, cap2->Pos2) > Distance2D(p1, cap2->Pos2) ? p2 : p1;
            cap1->Pos2 = p;
            cap2->Pos1 = p;
            return;
        }
        if (k != 2)
            return;
        const bool secondFarther = Distance2D(p2, a.Center) > Distance2D(p1, a.Center);
        const T2DPoint f = secondFarther ? p2 : p1, g = secondFarther ? p1 : p2;
        const T2DArc rest1(g, cap1->Pos2, cap1->Center, cap1->ArcDir);
        const T2DArc rest2(cap2->Pos1, g, cap2->Center, cap2->ArcDir);
        cap1->Pos2 = f;
        cap2->Pos1 = f;
        Make.Arc(List, rest1.Pos1, rest1.Pos2, rest1.Center, rest1.ArcDir);
        Make.Arc(List, rest2.Pos1, rest2.Pos2, rest2.Center, rest2.ArcDir);
        return;
    }
    case etCircle: {
        const T2DCircle &c = static_cast<const T2DCircle &>(Elem);
        const bool inside = Distance2D(c.Center, RefPoint) < c.CirRadius;
        const double r = inside != c.Dir ? c.CirRadius + x : c.CirRadius - x;
        if (r > GeomAccuracy)
            Make.Copy(List, c).CirRadius = r;
        return;
    }
    default:
        return;
    }
}

// The corner of a line L and an arc A where the infinite line meets A's
// circle (see TrimOffsetCorner); E1End is the end point of the first element.
bool LineArcCorner(const T2DLine &L, const T2DArc &A, bool LineFirst, const T2DPoint &E1End, T2DPoint &P)
{
    const T2DPoint d = L.LineDir();
    double t[2] = {0, 0};
    int n = IntersectLineCircleParams2D(L.Pos1, d, A.Center, A.ArcRadius(), t[0], t[1]);
    const auto acceptable = [LineFirst](double v) { return LineFirst ? v > GeomAccuracy : v < 1 - GeomAccuracy; };
    if (n == 2) {
        if (!acceptable(t[1]))
            n = 1;
        if (!acceptable(t[0])) {
            t[0] = t[1];
            --n;
        }
    }
    const auto rightSide = [&](const T2DPoint &Q) {
        return LineFirst ? Dot2D(Sub2D(L.Pos2, L.Pos1), Sub2D(Q, L.Pos1)) > 0
                         : Dot2D(Sub2D(L.Pos1, L.Pos2), Sub2D(Q, L.Pos2)) > 0;
    };
    if (n == 1) {
        const T2DPoint q = AddScaled2D(L.Pos1, d, t[0]);
        if (!rightSide(q))
            return false;
        P = q;
        return true;
    }
    if (n != 2)
        return false;
    const T2DPoint q0 = AddScaled2D(L.Pos1, d, t[0]), q1 = AddScaled2D(L.Pos1, d, t[1]);
    const bool ok0 = rightSide(q0), ok1 = rightSide(q1);
    if (!ok0 && !ok1)
        return false;
    if (ok0 && ok1)
        P = Distance2D(q1, E1End) < Distance2D(q0, E1End) ? q1 : q0;
    else
        P = ok0 ? q0 : q1;
    return true;
}

// One source element as a run meets it: itself, or for a mirrored run a
// reversed copy kept on the stack (with Data, so that a circle's copy keeps
// its source's).
class TRunElement
{
public:
    // Null for kinds without an offset.
    const T2DElement *Make(const T2DElement &Elem, bool Reversed)
    {
        switch (Elem.ElType()) {
        case etLine: {
            if (!Reversed)
                return &Elem;
            const T2DLine &l = static_cast<const T2DLine &>(Elem);
            FLine.Pos1 = l.Pos2;
            FLine.Pos2 = l.Pos1;
            return &FLine;
        }
        case etArc: {
            if (!Reversed)
                return &Elem;
            const T2DArc &a = static_cast<const T2DArc &>(Elem);
            FArc.Pos1 = a.Pos2;
            FArc.Pos2 = a.Pos1;
            FArc.Center = a.Center;
            FArc.ArcDir = !a.ArcDir;
            return &FArc;
        }
        case etCircle:
            if (!Reversed)
                return &Elem;
            FCircle.Assign(Elem);
            FCircle.Dir = !FCircle.Dir;
            return &FCircle;
        default:
            return nullptr;
        }
    }

private:
    T2DLine FLine;
    T2DArc FArc;
    T2DCircle FCircle;
};

// Clears the offset markers of the pieces of List that refer to W's pieces:
// W dies with the call, and returned pieces must not point into it. Other
// Data (a circle's copy keeps its source's) stays.
void ClearMarkers(T2DElemList &List, const T2DElemList &W)
{
    std::vector<const TObject *> markers(W.begin(), W.end());
    std::sort(markers.begin(), markers.end());
    for (T2DElement *e : List)
        if (e && e->Data && std::binary_search(markers.begin(), markers.end(), e->Data))
            e->Data = nullptr;
}

// Reverses every piece and the order of List, keeping the first piece first:
// the pieces of a mirrored run turned back to the caller's direction.
void TurnBack(T2DElemList &List)
{
    if (List.Count() < 2) {
        if (List.Count() == 1 && List.First())
            List.First()->InvertDirection();
        return;
    }
    List.InvertDirection();
    T2DElement *first = List.Extract(List.Count() - 1);
    List.Insert(0, first);
}

// Hands the traced contour of a run over to the end of Dest, turned back to
// the caller's direction when the run was mirrored. It leaves without
// markers, and so does everything Dest held before (the caller's pieces of
// earlier runs included); only the markers that are set are written, to keep
// the pass over a long Dest a read.
void HandOver(T2DElemList &Traced, T2DElemList &Dest, bool Mirror)
{
    if (Mirror && Traced.Count() > 0) {
        if (Traced.IsClosedContour())
            TurnBack(Traced);
        else
            Traced.InvertDirection();
    }
    for (T2DElement *e : Traced)
        if (e)
            e->Data = nullptr;
    for (T2DElement *e : Dest)
        if (e && e->Data)
            e->Data = nullptr;
    MoveAll(Traced, Dest);
}


// Whether the offset of an arc by Dist vanishes (it runs towards the centre
// by its radius or more; see OffsetElement).
bool VanishingArc(const T2DElement &E, double Dist)
{
    if (!E.IsArc())
        return false;
    const T2DArc &a = static_cast<const T2DArc &>(E);
    return !((a.ArcDir ? -Dist : Dist) + a.ArcRadius() > GeomTinyEps);
}

// Whether the neighbours of the chord's offset W[K] (standing in for a
// vanished arc, the source of Info[K]), joined to each other directly as
// the arc's offset would leave them, keep the arc's distance from it: then
// they meet as sharp a corner as the joint asks (the arcs of a rounded
// corner offset past their radius) and the chord goes. Where they do not
// (a corner into the arc, its neighbours bending away) the chord's offset
// stays: it keeps the distance from the whole arc and gives the corners at
// its ends. An open run's chord at an end has nothing to join and stays.
bool DirectJoinFits(const T2DElemList &W, const std::vector<TRunSource> &Info, int K, bool Closed)
{
    const int n = W.Count();
    if (n < 3 || (!Closed && (K == 0 || K == n - 1)))
        return false;
    const T2DElement *prev = W.Objects((K + n - 1) % n), *next = W.Objects((K + 1) % n);
    if (!IsLineOrArc(*prev) || !IsLineOrArc(*next))
        return false;
    const std::unique_ptr<T2DElement> p = prev->MakeCopy(), q = next->MakeCopy();
    T2DElemList bridges;
    JoinOffsetPieces(*p, *q, bridges);
    const T2DElement &arc = *Info[size_t(K)].Src;
    const double limit = std::abs(Info[size_t(K)].Dist) - GeomAccuracy;
    if (!(ElementsDistance(arc, *p) > limit) || !(ElementsDistance(arc, *q) > limit))
        return false;
    for (const T2DElement *b : bridges)
        if (!(ElementsDistance(arc, *b) > limit))
            return false;
    return true;
}

// Twice the signed area of a closed chain of lines and arcs (positive
// counter-clockwise); other kinds count nothing. Summed about the chain's
// first point: about the origin, a joint met only within the tolerance would
// count that gap times the chain's distance from the origin.
double TwiceArea(const T2DElemList &L)
{
    double a = 0;
    bool any = false;
    T2DPoint o;
    for (const T2DElement *e : L) {
        if (!e || !IsLineOrArc(*e))
            continue;
        T2DPoint s, f;
        GetElemEndPoint(*e, true, s);
        GetElemEndPoint(*e, false, f);
        if (!any) {
            o = s;
            any = true;
        }
        a += Cross2D(Sub2D(s, o), Sub2D(f, o));
        if (e->IsArc()) {
            const T2DArc &arc = static_cast<const T2DArc &>(*e);
            const double r = arc.ArcRadius(), t = arc.ArcAngle();
            a += (arc.ArcDir ? 1 : -1) * r * r * (t - std::sin(t));
        }
    }
    return a;
}

// The source element of each genuine offset piece, by its marker: a hash
// table of the markers (the pieces of the split look it up one by one).
class TSourceOf
{
public:
    // Pairs of a marker and its element; a marker given twice keeps the
    // least element.
    void Build(const std::vector<std::pair<const TObject *, int>> &Pairs)
    {
        size_t size = 16;
        while (size < 2 * Pairs.size())
            size *= 2;
        FMask = size - 1;
        FSlots.assign(size, TSlot{nullptr, -1});
        for (const auto &[key, value] : Pairs) {
            TSlot &slot = FSlots[Probe(key)];
            if (!slot.Key || value < slot.Value)
                slot = TSlot{key, value};
        }
    }

    // Key's element, or -1.
    int Find(const TObject *Key) const
    {
        const TSlot &slot = FSlots[Probe(Key)];
        return slot.Key ? slot.Value : -1;
    }

    size_t Capacity() const noexcept { return FSlots.capacity(); }

private:
    struct TSlot
    {
        const TObject *Key;
        int Value;
    };

    // Key's slot, or the empty one where it would go.
    size_t Probe(const TObject *Key) const
    {
        size_t k = size_t((uint64_t(reinterpret_cast<uintptr_t>(Key)) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & FMask;
        while (FSlots[k].Key && FSlots[k].Key != Key)
            k = (k + 1) & FMask;
        return k;
    }

    std::vector<TSlot> FSlots;
    size_t FMask = 0;
};

// OffsetMidPoint by 0 into P and by Dist into Q, a line's direction and
// middle worked out once for both.
void OffsetMidPoints(const T2DElement &Elem, T2DPoint &P, T2DPoint &Q, double Dist)
{
    if (Elem.IsLine()) {
        const T2DLine &l = static_cast<const T2DLine &>(Elem);
        const T2DPoint d = l.LineDir();
        const double len = d.Length();
        if (len > 0 && std::isfinite(len)) {
            const T2DPoint c = l.LineCenter();
            const double zero = 0;
            P = T2DPoint{c.x + (-d.y / len) * zero, c.y + (d.x / len) * zero};
            Q = T2DPoint{c.x + (-d.y / len) * Dist, c.y + (d.x / len) * Dist};
            return;
        }
    }
    OffsetMidPoint(Elem, P, 0);
    OffsetMidPoint(Elem, Q, Dist);
}

// The arrays of OffsetContour, kept per thread from call to call: an offset
// of many small contours would otherwise allocate them afresh for each.
struct TOffsetStore
{
    std::vector<TRunSource> Info;
    std::vector<std::pair<const TObject *, int>> SourceOf;
    std::vector<int> Chords;
    std::vector<uint8_t> Keep;
    std::vector<uint8_t> Joins;
    std::vector<TSourceDistance::TShape> Shapes;
    std::vector<TSourceDistance::TScanBox> ScanBoxes;
    TSourceIndex::TScratch SourceGrid;
    TMitreKites Kites;
    TSourceOf OwnTable;
    std::vector<TOffsetPiece> Pieces;
    std::vector<uint8_t> PieceKeep;
    std::vector<TSourceIndex::TCandidate> Candidates;
    std::array<TSourceDistance::TShape, 16> RowShapes;
    std::vector<TPieceCut> Cuts;

    void Recycle() noexcept
    {
        if (ScanBoxes.capacity() > (size_t(1) << 14))
            ScanBoxes = {};
        // (The grid's arrays grow with the source's count, as its boxes do.)
        if (SourceGrid.Boxes.capacity() > (size_t(1) << 14))
            SourceGrid = {};
        if (Info.capacity() + SourceOf.capacity() + Keep.capacity() + Joins.capacity() + Shapes.capacity() +
                OwnTable.Capacity() + Pieces.capacity() + PieceKeep.capacity() + Cuts.capacity() >
            (size_t(1) << 16)) {
            *this = TOffsetStore{};
            return;
        }
        Info.clear();
        SourceOf.clear();
        Chords.clear();
        Keep.clear();
        Joins.clear();
        Shapes.clear();
        Pieces.clear();
    }
};

// The caps of a traced round run at the corners that turn away from its side.
// There, with one distance d for the whole run, a corner V of two lines has
// both caps on one circle: the first line's end cap runs from its offset end
// over the sector to the second's offset start and on into the band within d
// of the second line; the second line's start cap comes out of the first
// one's band. A point of the caps beyond the sector by the angle Over lies
// more than Depth (several tolerances) nearer than d to one of the two lines
// (or to the far end of a line shorter than the cap's reach), so every piece
// that reaches there is dropped, and every crossing there cuts only pieces
// that are dropped too. Those parts of the caps are left out: the caps end
// Over beyond the sector, so the pieces that the distance filter keeps (those
// within the tolerance of the sector) and the order of the pieces stay as
// they were, and the split has far less to cut.
class TRoundJoins
{
public:
    // Joined(k): run element k (a line) ends in such a corner with the next.
    void Build(const T2DElemList &Src, const std::vector<double> &Dists, bool Mirror, bool Closed,
               std::vector<uint8_t> &Joins)
    {
        FJoins = &Joins;
        const int n = Src.Count();
        Joins.assign(size_t(n), 0);
        if (n < 2)
            return;
        for (const double d : Dists)
            if (d != Dists[0])
                return;
        FDist = Mirror ? -Dists[0] : Dists[0];
        if (!(FDist > 2 * Depth))
            return;
        FCos = 1 - Depth / FDist;
        FSin = std::sqrt(1 - FCos * FCos);
        // A line shorter than the cap's reach beyond the sector, or of a few
        // tolerances, keeps its caps.
        const double minLength = std::max(1.5 * FDist * FSin, 10 * GeomAccuracy);
        const auto runLine = [&](int k, T2DPoint &A, T2DPoint &B) {
            const T2DElement *e = Src.Objects(Mirror ? n - 1 - k : k);
            if (!e || !e->IsLine())
                return false;
            const T2DLine &l = static_cast<const T2DLine &>(*e);
            A = Mirror ? l.Pos2 : l.Pos1;
            B = Mirror ? l.Pos1 : l.Pos2;
            return true;
        };
        for (int k = 0; k < n; ++k) {
            const int next = k + 1 < n ? k + 1 : Closed && n > 2 ? 0 : -1;
            T2DPoint a1, b1, a2, b2;
            if (next < 0 || !runLine(k, a1, b1) || !runLine(next, a2, b2) || b1.x != a2.x || b1.y != a2.y)
                continue;
            const T2DPoint t1 = Sub2D(b1, a1), t2 = Sub2D(b2, a2);
            const double l1 = Length2D(t1), l2 = Length2D(t2);
            if (!(l1 > minLength) || !(l2 > minLength))
                continue;
            // A right turn (the offset on the left, outside it) by the
            // sector's angle, which with the parts beyond it stays well
            // within each cap's half circle.
            const double sector = std::atan2(-Cross2D(t1, t2), Dot2D(t1, t2));
            const double over = std::atan2(FSin, FCos);
            if (sector > 1e-6 && sector + 2 * over < Pi - 0.05)
                Joins[size_t(k)] = 1;
        }
    }

    bool Joined(int K) const { return (*FJoins)[size_t(K)] != 0; }

    // The point of the cap circle of V that lies Over beyond the offset end
    // V + d N, clockwise (Forward) or counter-clockwise from it.
    T2DPoint Beyond(const T2DPoint &V, const T2DPoint &N, bool Forward) const
    {
        const double s = Forward ? -FSin : FSin;
        const T2DPoint r{N.x * FCos - N.y * s, N.x * s + N.y * FCos};
        return AddScaled2D(V, r, FDist);
    }

private:
    static constexpr double Depth = 8 * GeomAccuracy;
    const std::vector<uint8_t> *FJoins = nullptr;
    double FDist = 0, FCos = 1, FSin = 0;
};

// The common steps of EquidistantContour and EquidistantContourVar for a
// source that is not a single circle. Dists holds each element's distance as
// the caller gave it. With Mirror the run is made on the reversed contour
// with the distances negated, and the result turned back (see
// EquidistantContour). A sharp-jointed run traced round a closed source
// takes the elements a few tolerances long that keep the distance as points,
// with Loose all of them (see ShortSharpPoint). With Kept a closed source's
// run appends to Dest, instead of one traced contour, every piece that may
// lie on the offset (cut, filtered and judged as for the trace) in the
// caller's direction, each genuine offset piece's Data referring to itself,
// in no particular order: EquidistantRegion traces all loops of them. Such a
// sharp run, and a traced one round a closed source, keeps the lines its
// corners turn round (see JoinRun), so that the traced contour is one of
// the region's loops.
void OffsetContour(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint,
                   const std::vector<double> &Dists, uint8_t Joint, int Mode, bool Mirror, bool Loose = false,
                   bool AllCaps = false, TOffsetPath Path = TOffsetPath::Any, bool Kept = false)
{
    // The pieces a kept run hands over keep a marker of their own.
    const int destFrom = Dest.Count();
    const auto marked = [&] {
        if (Kept)
            for (int m = destFrom; m < Dest.Count(); ++m)
                Dest.Objects(m)->Data = Dest.Objects(m);
    };
    const bool closed = Src.IsClosedContour();
    const bool round = Joint == 0;
    // Modes 1 and 2 return every piece; only a traced closed contour takes
    // short elements as points.
    const bool tracesClosed = closed && Mode != 1 && Mode != 2;
    const int n = Src.Count();

    // The pieces that come nearer to Src than the smallest distance (less
    // the tolerance) cannot lie on the offset.
    double reach = GeomInfinity;
    for (size_t i = 0; i < Dists.size(); ++i)
        if (HasOffset(Src.Objects(int(i))))
            reach = std::min(reach, std::abs(Dists[i]) - GeomAccuracy);
    const bool filtered = reach >= 0 && reach < GeomInfinity;

    // W: the offset pieces, in the order of the run. With sharp joints an
    // element shorter than the tolerance is left out: it is a point at this
    // scale, its direction is noise, and the corners of its offset would
    // point anywhere. (Round joints keep it: its caps and its offset are what
    // connects the caps of its neighbours.)
    T2DElemList W;
    W.Reserve(round ? 3 * n : n);   // a line gives a cap at each end
    const TThreadScratch<TOffsetStore> lease;
    TOffsetStore &store = lease.Store;
    std::vector<TRunSource> &info = store.Info;   // sharp joints: the source of each piece of W
    // The source element of each genuine offset piece (by its marker).
    std::vector<std::pair<const TObject *, int>> &sourceOf = store.SourceOf;
    std::vector<int> &chords = store.Chords;   // the pieces of W that stand in for vanished arcs
    // A traced round run leaves out the parts of the caps that only the
    // distance filter would see (see TRoundJoins).
    TRoundJoins joins;
    const bool joined = round && !AllCaps && Mode != 1 && Mode != 2;
    if (joined)
        joins.Build(Src, Dists, Mirror, closed, store.Joins);
    {
        TRunElement run;
        for (int k = 0; k < n; ++k) {
            const int i = Mirror ? n - 1 - k : k;
            const T2DElement *src = Src.Objects(i);
            const T2DElement *e = src ? run.Make(*src, Mirror) : nullptr;
            if (!e)
                continue;
            const double dist = Mirror ? -Dists[size_t(i)] : Dists[size_t(i)];
            const bool ends = IsLineOrArc(*e);
            // (A line clearly longer than both limits passes both tests.)
            if (!round && ends && !LineLongerThan(*src, ShortSharpLength) &&
                (e->ObjLength() < GeomAccuracy || (tracesClosed && ShortSharpPoint(Src, Dists, i, Loose))))
                continue;
            const int before = W.Count();
            if (Joint == 1 && VanishingArc(*e, dist)) {
                // An arc offset towards its centre by more than its radius
                // leaves no offset arc. Its chord's offset stands in for it
                // where its neighbours' offsets, joined directly, would run
                // within the distance of it (see below).
                const T2DArc &a = static_cast<const T2DArc &>(*e);
                OffsetElement(T2DLine(a.Pos1, a.Pos2), W, false, dist, RefPoint);
                if (W.Count() > before)
                    chords.push_back(before);
            } else if (joined && (joins.Joined(k) || joins.Joined(k > 0 ? k - 1 : n - 1))) {
                // A line (TRoundJoins takes only lines) as OffsetElement
                // makes it, with the caps at its joined corners cut short.
                const T2DLine &l = static_cast<const T2DLine &>(*e);
                THeapPieces make;
                const T2DPoint xn = Scale2D(LeftNormal(l), dist);
                if (joins.Joined(k > 0 ? k - 1 : n - 1)) {
                    // The previous line's normal, as its offset was made.
                    TRunElement prevRun;
                    const T2DLine &pl = static_cast<const T2DLine &>(
                        *prevRun.Make(*Src.Objects(Mirror ? n - 1 - (k + n - 1) % n : (k + n - 1) % n), Mirror));
                    make.Arc(W, joins.Beyond(l.Pos1, LeftNormal(pl), false), Add2D(l.Pos1, xn), l.Pos1, false);
                } else
                    make.Arc(W, Sub2D(l.Pos1, xn), Add2D(l.Pos1, xn), l.Pos1, false);
                sourceOf.emplace_back(Mark(make.Line(W, Add2D(l.Pos1, xn), Add2D(l.Pos2, xn))), i);
                if (joins.Joined(k)) {
                    TRunElement nextRun;
                    const T2DLine &nx = static_cast<const T2DLine &>(
                        *nextRun.Make(*Src.Objects(Mirror ? n - 1 - (k + 1) % n : (k + 1) % n), Mirror));
                    make.Arc(W, Add2D(l.Pos2, xn), joins.Beyond(l.Pos2, LeftNormal(nx), true), l.Pos2, false);
                } else
                    make.Arc(W, Add2D(l.Pos2, xn), Sub2D(l.Pos2, xn), l.Pos2, false);
            } else {
                OffsetElement(*e, W, round, dist, RefPoint);
                for (int m = before; m < W.Count(); ++m)
                    if (W.Objects(m)->Data == W.Objects(m))
                        sourceOf.emplace_back(W.Objects(m), i);
            }
            if (Joint == 1 && W.Count() > before) {
                T2DPoint s{0, 0}, f{0, 0};
                if (ends) {
                    s = StartOf(e);
                    f = EndOf(e);
                }
                for (int m = before; m < W.Count(); ++m)
                    info.push_back(TRunSource{src, s, f, dist});
            }
        }
    }
    if (W.Count() == 0)
        return;
    for (auto k = chords.rbegin(); k != chords.rend(); ++k)
        if (DirectJoinFits(W, info, *k, closed)) {
            W.Delete(*k);
            info.erase(info.begin() + *k);
        }
    if (Joint == 1 && W.Count() > 1)
        JoinRun(W, info, closed, Kept || tracesClosed);

    // A convex round run offset outwards, or one offset by one distance
    // whose corners turn either way, whose pieces meet only at their
    // corners is handed over as the general path would trace it, without
    // the cut, the distance filter, the touching-end cuts and the tracer
    // (see TakeRoundLoop and TakeReflexRoundLoop).
    if (Path != TOffsetPath::General && tracesClosed && joined) {
        const auto joinedAt = [](uint8_t j) { return j != 0; };
        T2DElemList traced;
        if (std::all_of(store.Joins.begin(), store.Joins.end(), joinedAt)
                ? TakeRoundLoop(W, RefPoint, traced)
                : W.Count() == 3 * n &&
                      std::all_of(Dists.begin(), Dists.end(), [&](double d) { return d == Dists[0]; }) &&
                      TakeReflexRoundLoop(W, store.Joins, Mirror ? -Dists[0] : Dists[0], RefPoint, traced)) {
            HandOver(traced, Dest, Mirror);
            marked();
            return;
        }
    }

    // K holds every piece, also the two caps of an open contour's ends that
    // leave W below: they cut the other pieces but are never part of the
    // result. Cutting a piece against itself yields nothing, so K can hold
    // the same elements instead of copies; where no cap leaves W, W itself
    // serves.
    const bool capsLeave = Joint == 0 && !closed;
    T2DElemList K;
    if (capsLeave) {
        K.SetOwnsObjects(false);
        K.AddList(W, false);
    }
    T2DElemList openCaps;
    if (capsLeave) {
        if (W.Count() > 0)
            openCaps.Add(W.Extract(W.Count() - 1));
        if (W.Count() > 0)
            openCaps.Add(W.Extract(0));
    }

    // Whether a piece comes within Limit of Src. A piece cut from the offset
    // of element i lies exactly |Dist_i| from it all along: that element
    // need not be measured when the limit is below that.
    TSourceOf &ownTable = store.OwnTable;
    ownTable.Build(sourceOf);
    TSourceDistance distance(Src, store.Shapes, &store.ScanBoxes);
    TSourceIndex source(Src, distance, &store.SourceGrid);
    // The source element whose offset a piece was cut from, or -1.
    const auto ownOf = [&](const T2DElement &Piece) { return Piece.Data ? ownTable.Find(Piece.Data) : -1; };
    // The shapes of the piece being measured, described anew for each.
    TSourceDistance::TShape shape, ownShape;
    // A big source's elements through its grid (kept out of the small
    // sources' way).
    const auto inGrid = [&](const T2DElement &Piece, double Limit, int own) __attribute__((noinline)) {
        return source.Any(Piece, shape, Limit,
                          [&](int i) { return i != own && distance.Within(i, Piece, shape, Limit); });
    };
    const auto within = [&](const T2DElement &Piece, double Limit) {
        if (!(Limit >= 0))
            return false;
        int own = ownOf(Piece);
        if (own >= 0 && !(std::abs(Dists[size_t(own)]) > Limit + 1e-9 * (1 + Limit)))
            own = -1;
        TSourceDistance::Describe(Piece, shape);
        if (source.Indexed())
            return inGrid(Piece, Limit, own);
        return distance.AnyWithin(Piece, shape, Limit, own);
    };
    // Whether a piece comes nearer to the source than it may: such a piece
    // lies inside the offset and cannot be on its boundary. With one distance
    // this is within(Piece, reach). With a distance per element a piece of
    // element i keeps from element j the smaller of their two distances: at a
    // sharp corner the piece of the nearer element runs on to the corner,
    // within the farther one's distance of its end, and that is as far as a
    // corner piece must keep. A piece of no element (caps, bridges) keeps the
    // smallest distance of all.
    double farthest = 0;
    for (const double d : Dists)
        farthest = std::max(farthest, std::abs(d) - GeomAccuracy);
    const bool varied = reach < farthest - 1e-12;
    const auto tooNear = [&](const T2DElement &Piece) {
        if (!varied)
            return within(Piece, reach);
        const int own = ownOf(Piece);
        if (own < 0)
            return within(Piece, reach);
        const double ownDist = std::abs(Dists[size_t(own)]);
        TSourceDistance::Describe(Piece, ownShape);
        return source.Any(Piece, ownShape, ownDist - GeomAccuracy, [&](int j) {
            const double limit = std::min(ownDist, std::abs(Dists[size_t(j)])) - GeomAccuracy;
            return j != own && limit >= 0 && distance.Within(j, Piece, ownShape, limit);
        });
    };

    // Whether a kept line or arc of a closed sharp-cornered run lies inside
    // the mitre of a corner (see TMitreKites): probed a little to either side
    // of its middle, both sides inside the offset, one of them in a kite. The
    // kites are built when the first piece asks.
    const bool mitres = closed && Joint == 1 && filtered;
    bool kitesBuilt = false;
    const auto inMitre = [&](const T2DElement &Piece) {
        TMitreKites &kites = store.Kites;
        if (!kitesBuilt) {
            kites.Build(Src, Dists);
            kitesBuilt = true;
        }
        if (kites.Empty())
            return false;
        T2DPoint m, side;
        OffsetMidPoints(Piece, m, side, 4 * GeomAccuracy);
        const T2DPoint other = Sub2D(Scale2D(m, 2), side);
        bool inA = false, inB = false;
        kites.InsideEach(side, other, inA, inB);
        if (!inA && !inB)
            return false;
        const T2DLine probe(inA ? other : side, inA ? other : side);
        return (inA && inB) || within(probe, reach);
    };

    // A big source's elements are looked up once for a few pieces in a row
    // (near each other along the run): each piece then tries, of the
    // elements found for the boxes of all, those that its own look-up would
    // try (see TSourceIndex::Gather), and so is decided as within decides
    // it. The pieces from From on (of Count, Piece(k) each) are decided, a
    // row of them, Keep(k, kept) told for each; the end of the row is
    // returned. For one distance and an indexed source only (rowed).
    const bool rowed = filtered && !varied && source.Indexed();
    std::vector<TSourceIndex::TCandidate> &candidates = store.Candidates;
    std::array<TSourceDistance::TShape, 16> &rowShapes = store.RowShapes;
    const double floor = TSourceDistance::Floor(reach);
    const auto filterRow = [&](size_t From, size_t Count, auto &&Piece, auto &&Keep) {
        // The row: pieces with boxes, their joined box kept small.
        T2DPoint mn{0, 0}, mx{0, 0};
        size_t to = From;
        while (to < Count && to - From < rowShapes.size()) {
            TSourceDistance::TShape &s = rowShapes[to - From];
            TSourceDistance::Describe(Piece(to), s);
            if (!s.Boxed)
                break;
            const T2DPoint lo = to == From ? s.Min : Min2D(mn, s.Min), hi = to == From ? s.Max : Max2D(mx, s.Max);
            if (to > From && std::max(hi.x - lo.x, hi.y - lo.y) > 8 * reach + 2)
                break;
            mn = lo;
            mx = hi;
            ++to;
        }
        if (to == From || !source.Gather(mn, mx, reach, candidates)) {
            to = std::max(to, From + 1);
            for (size_t k = From; k < to; ++k)
                Keep(k, !tooNear(Piece(k)));
            return to;
        }
        for (size_t k = From; k < to; ++k) {
            const TSourceDistance::TShape &s = rowShapes[k - From];
            // The element its shape was described from (made again).
            const T2DElement &piece = Piece(k);
            int own = ownOf(piece);
            if (own >= 0 && !(std::abs(Dists[size_t(own)]) > reach + 1e-9 * (1 + reach)))
                own = -1;
            bool near = false;
            for (const TSourceIndex::TCandidate &c : candidates)
                if (c.I != own && TSourceIndex::InReach(c, s.Min, s.Max) &&
                    distance.WithinAbove(c.I, piece, s, reach, floor)) {
                    near = true;
                    break;
                }
            Keep(k, !near);
        }
        return to;
    };

    // A traced sharp-cornered run whose joined pieces are already its contour
    // (see SimpleLoopStart) is handed over as it is: the cut, the touching-end
    // cuts and the tracer would change nothing, and the filter and the kites
    // judge W's pieces as they would judge their copies. A loop that runs the
    // wrong way makes the run once more (see below): the general path does.
    if (Path != TOffsetPath::General && tracesClosed && Joint == 1 && !Loose) {
        double area = 0;
        const auto kept = [&](const T2DElement &Piece, bool Far) {
            return Far && !(mitres && IsLineOrArc(Piece) && inMitre(Piece));
        };
        int start = -1;
        if (!rowed)
            start = SimpleLoopStart(
                W, RefPoint, [&](const T2DElement &Piece) { return kept(Piece, !filtered || !tooNear(Piece)); },
                area);
        else if (SimpleLoopShape(W)) {
            // SimpleLoopStart with the filter's decisions taken a row at a
            // time (each piece as tooNear decides it), in the same order.
            const size_t n = size_t(W.Count());
            const auto piece = [&](size_t k) -> const T2DElement & { return *W.Objects(int(k)); };
            std::array<uint8_t, 16> far{};
            size_t from = 0;
            bool all = true;
            for (size_t k = 0; k < n && all;) {
                from = k;
                const size_t to = filterRow(k, n, piece, [&](size_t m, bool Far) { far[m - from] = Far; });
                for (; k < to && all; ++k)
                    all = kept(piece(k), far[k - from] != 0);
            }
            if (all)
                start = SimpleLoopFirst(W, RefPoint, area);
        }
        if (start >= 0 && (area < 0) == ((TwiceArea(Src) < 0) != Mirror)) {
            if (Mirror) {
                T2DElemList traced;
                TakeLoop(W, start, traced);
                HandOver(traced, Dest, Mirror);
                marked();
                return;
            }
            // As HandOver leaves it, without the list between.
            for (T2DElement *e : Dest)
                if (e && e->Data)
                    e->Data = nullptr;
            const int from = Dest.Count();
            TakeLoop(W, start, Dest);
            for (int m = from; m < Dest.Count(); ++m)
                Dest.Objects(m)->Data = nullptr;
            marked();
            return;
        }
    }
    if (Path == TOffsetPath::Short)
        return;

    // Every piece cut where it meets another, with its Keep flag. A traced
    // run of lines and arcs cuts them into records, filters those and cuts
    // them at touching ends there (see below), and makes elements only of
    // the pieces and parts that are kept, and of the first one, so that the
    // start of the trace is exchanged with the same piece as in the list of
    // all. Other runs cut the elements themselves.
    T2DElemList P;
    std::vector<uint8_t> &keep = store.Keep;
    std::vector<TOffsetPiece> &pieces = store.Pieces;
    const bool tracing = Mode != 1 && Mode != 2;
    const bool flat = tracing && SplitOffsetPieces(W, capsLeave ? K : W, pieces);
    if (flat) {
        if (pieces.empty())
            return;
        // A piece as an element on the stack, with its parent's Data.
        T2DLine line;
        T2DArc arc;
        const auto element = [&](const TOffsetPiece &R, const T2DPoint &A, const T2DPoint &B) -> T2DElement & {
            T2DElement *e = &line;
            if (R.IsArc) {
                arc.Pos1 = A;
                arc.Pos2 = B;
                arc.Center = R.Center;
                arc.ArcDir = R.ArcDir;
                e = &arc;
            } else {
                line.Pos1 = A;
                line.Pos2 = B;
            }
            e->Data = W.Objects(R.Parent)->Data;
            return *e;
        };
        std::vector<uint8_t> &pieceKeep = store.PieceKeep;
        pieceKeep.assign(pieces.size(), 1);
        if (rowed) {
            const auto piece = [&](size_t k) -> const T2DElement & {
                return element(pieces[k], pieces[k].P1, pieces[k].P2);
            };
            for (size_t k = 0; k < pieces.size();)
                k = filterRow(k, pieces.size(), piece, [&](size_t m, bool Kept) { pieceKeep[m] = Kept; });
        } else if (filtered)
            for (size_t k = 0; k < pieces.size(); ++k)
                pieceKeep[k] = !tooNear(element(pieces[k], pieces[k].P1, pieces[k].P2));
        // A closed source's pieces cut where an end of a kept piece touches
        // another (see CutAtTouchingEnds), the parts measured again.
        std::vector<TPieceCut> &cuts = store.Cuts;
        cuts.clear();
        if (closed)
            TouchingEndCuts(pieces, pieceKeep, cuts);
        // Elements for the kept pieces and parts, and for the first one.
        keep.clear();
        size_t c = 0;
        const auto add = [&](const TOffsetPiece &R, const T2DPoint &A, const T2DPoint &B, bool Kept, bool First) {
            if (!Kept && !First)
                return;
            TOffsetPiece part = R;
            part.P1 = A;
            part.P2 = B;
            P.Add(MakePiece(part, *W.Objects(R.Parent)));
            keep.push_back(Kept ? 1 : 0);
        };
        for (size_t k = 0; k < pieces.size(); ++k) {
            const TOffsetPiece &r = pieces[k];
            if (c == cuts.size() || cuts[c].Piece != k) {
                add(r, r.P1, r.P2, pieceKeep[k] != 0, k == 0);
                continue;
            }
            T2DPoint from = r.P1;
            bool first = k == 0;
            const auto part = [&](const T2DPoint &To) {
                const bool kept = !filtered || !tooNear(element(r, from, To));
                add(r, from, To, kept, first);
                first = false;
                from = To;
            };
            for (; c < cuts.size() && cuts[c].Piece == k; ++c)
                part(cuts[c].P);
            part(r.P2);
        }
    } else {
        // Room for the pieces and a cut or two of each, so that the list
        // seldom grows in steps.
        P.Reserve(2 * W.Count() + 8);
        SplitElementsAtIntersections(W, capsLeave ? K : W, P);
        if (P.Count() == 0)
            return;
        keep.assign(size_t(P.Count()), 1);
        if (tracing && filtered)
            for (int k = 0; k < P.Count(); ++k)
                keep[size_t(k)] = P.Objects(k) && !tooNear(*P.Objects(k));
    }

    if (Mode == 1) {
        ClearMarkers(P, W);
        if (Mirror)
            P.InvertDirection();
        MoveAll(P, Dest);
        return;
    }

    // The nearest genuine offset piece to RefPoint for which Valid(index)
    // holds, or -1. Candidates are taken nearest first, the first in list
    // order among equally near ones. A piece whose ends are not apart by more
    // than the tolerance (the offset of an element shorter than it) cannot
    // start one: the tracer would find it closed at once.
    const auto nearestStart = [&](auto &&Valid) {
        std::vector<std::pair<double, int>> candidates;
        candidates.reserve(size_t(P.Count()));
        for (int i = 0; i < P.Count(); ++i) {
            const T2DElement *e = P.Objects(i);
            if (!e || !e->Data)
                continue;
            if (IsLineOrArc(*e)) {
                T2DPoint a, b;
                GetElemEndPoint(*e, true, a);
                GetElemEndPoint(*e, false, b);
                if (Distance2D(a, b) < 2 * GeomAccuracy)
                    continue;
            }
            const double d = e->DistanceToPoint(RefPoint);
            if (d < GeomInfinity)
                candidates.emplace_back(d, i);
        }
        std::sort(candidates.begin(), candidates.end());
        for (const auto &[d, i] : candidates) {
            (void)d;
            if (Valid(i))
                return i;
        }
        return -1;
    };

    // nearestStart with the kept pieces as the valid ones, in one pass: the
    // least (distance, index) of the candidates that are kept.
    const auto nearestKept = [&](const std::vector<uint8_t> &Keep) {
        double best = GeomInfinity;
        int found = -1;
        for (int i = 0; i < P.Count(); ++i) {
            const T2DElement *e = P.Objects(i);
            if (!Keep[size_t(i)] || !e || !e->Data)
                continue;
            if (IsLineOrArc(*e) && Distance2D(StartOf(e), EndOf(e)) < 2 * GeomAccuracy)
                continue;
            const double d = e->DistanceToPoint(RefPoint);
            if (d < best) {
                best = d;
                found = i;
            }
        }
        return found;
    };

    if (Mode == 2) {
        // The nearest piece that keeps its distance from Src first.
        const int start = nearestStart([&](int i) { return !tooNear(*P.Objects(i)); });
        if (start > 0)
            P.Exchange(0, start);
        ClearMarkers(P, W);
        if (Mirror)
            TurnBack(P);
        MoveAll(P, Dest);
        return;
    }

    // One contour. Only the pieces that keep the distance from the source can
    // lie on the offset: the tracer never sees the others. A closed source's
    // pieces are also cut where an end of a kept piece touches another (see
    // CutAtTouchingEnds; records were cut above), the parts measured again:
    // that decides the topology once.
    if (closed && !flat)
        CutAtTouchingEnds(P, keep, [&](const T2DElement &Part) { return !filtered || !tooNear(Part); });
    if (mitres)
        for (int k = 0; k < P.Count(); ++k) {
            const T2DElement *e = P.Objects(k);
            if (keep[size_t(k)] && e && IsLineOrArc(*e) && inMitre(*e))
                keep[size_t(k)] = 0;
        }
    if (Kept) {
        KeepPieces(P, keep);
        for (T2DElement *e : P)
            if (e && e->Data)
                e->Data = e;
        if (Mirror)
            P.InvertDirection();
        MoveAll(P, Dest);
        return;
    }
    // The nearest kept piece starts the result; without one the offset has
    // vanished (the source is too narrow for it): nothing is added.
    const int start = nearestKept(keep);
    if (start < 0)
        return;
    P.Exchange(0, start);
    std::swap(keep[0], keep[size_t(start)]);
    KeepPieces(P, keep);

    // Traced into a list of its own. A closed source is traced from vertex to
    // vertex (see TraceByVertices); nothing is added when no closed contour
    // passes the start piece. An offset runs as its source does (the run's
    // copy, reversed when mirrored).
    T2DElemList traced;
    traced.Reserve(P.Count());
    if (closed) {
        // An offset runs as its source does: a loop the other way is a hole
        // of it.
        const bool clockwise = (TwiceArea(Src) < 0) != Mirror;
        // A sharp-jointed run that may be made once more traces the first
        // loop as it comes; the second run, and round joints, look further
        // (see TraceByVertices).
        const bool retry = Joint == 1 && !Loose;
        const bool found = TraceByVertices(P, traced, retry ? 0 : clockwise ? -1 : 1, &RefPoint);
        const bool wrongWay = retry && found && traced.Count() > 1 &&
                              (TwiceArea(traced) < 0) != clockwise;
        if (retry && (!found || wrongWay)) {
            // Sharp corners of elements a few tolerances long point anywhere
            // (see ShortSharpPoint): without a contour through the start, or
            // with one that runs the wrong way, the run is made once more
            // with all of them taken as points.
            OffsetContour(Src, Dest, RefPoint, Dists, Joint, Mode, Mirror, true, AllCaps, Path);
            return;
        }
    } else
        TraceContour(P, traced);
    HandOver(traced, Dest, Mirror);
}

// The distances of EquidistantContour, kept per thread from call to call.
struct TDistStore
{
    std::vector<double> Dists;

    void Recycle() noexcept
    {
        if (Dists.capacity() > (size_t(1) << 16))
            Dists = {};
        Dists.clear();
    }
};

// A single circle: grows by Dist when RefPoint lying strictly inside it
// equals its Dir, else shrinks.
bool OffsetSingleCircle(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint,
                        const TOffsetDistances *Distances, double Dist)
{
    if (Src.Count() != 1 || !Src.First() || !Src.First()->IsCircle())
        return false;
    const T2DCircle &c = static_cast<const T2DCircle &>(*Src.First());
    if (Distances)
        Dist = (*Distances)(c);
    const bool inside = Distance2D(c.Center, RefPoint) < c.CirRadius;
    const double r = inside != c.Dir ? c.CirRadius - Dist : c.CirRadius + Dist;
    if (r > GeomAccuracy) {
        std::unique_ptr<T2DElement> copy = c.MakeCopy();
        static_cast<T2DCircle &>(*copy).CirRadius = r;
        Dest.Add(std::move(copy));
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

void OffsetMidPoint(const T2DElement &Elem, T2DPoint &P, double Dist)
{
    switch (Elem.ElType()) {
    case etLine: {
        // The left normal from the unit direction: cos and sin of the line
        // angle plus a quarter turn without the angle (a zero-length line
        // keeps the angle path, whose direction is angle 0 there).
        const T2DLine &l = static_cast<const T2DLine &>(Elem);
        const T2DPoint d = l.LineDir();
        const double len = d.Length();
        if (len > 0 && std::isfinite(len)) {
            const T2DPoint c = l.LineCenter();
            P = T2DPoint{c.x + (-d.y / len) * Dist, c.y + (d.x / len) * Dist};
        } else
            P = PolarPoint2D(l.LineCenter(), Dist, l.LineAngle() + Pi / 2);
        return;
    }
    case etArc: {
        // Along the unit vector from the centre to the middle point.
        const T2DArc &a = static_cast<const T2DArc &>(Elem);
        const T2DPoint mid = a.ArcCenter();
        const double dist = a.ArcDir ? -Dist : Dist;
        const T2DPoint v = Sub2D(mid, a.Center);
        const double len = v.Length();
        if (len > 0 && std::isfinite(len))
            P = T2DPoint{mid.x + (v.x / len) * dist, mid.y + (v.y / len) * dist};
        else
            P = PolarPoint2D(mid, dist, Angle2D(a.Center, mid));
        return;
    }
    default: {
        const T2DCircle &c = Elem.AsCircle();
        P = T2DPoint{c.Center.x + c.CirRadius + (c.Dir ? Dist : -Dist), c.Center.y};
        return;
    }
    }
}

void OffsetElement(const T2DElement &Elem, T2DElemList &List, bool RoundEnds, double Dist, const T2DPoint &RefPoint)
{
    THeapPieces make;
    OffsetInto(Elem, List, RoundEnds, Dist, RefPoint, make);
}

namespace OffsetDetail {

bool TrimAtCrossing(T2DElement &E1, T2DElement &E2)
{
    if (E1.IsLine() && E2.IsLine()) {
        // The steps below for two lines (one crossing at most), without the
        // general dispatch.
        T2DLine &l1 = static_cast<T2DLine &>(E1), &l2 = static_cast<T2DLine &>(E2);
        T2DPoint p;
        if (!l1.Intersect(l2, p) || IsEqualPoints2D(p, l1.Pos1))
            return false;
        l1.Pos2 = p;
        l2.Pos1 = p;
        return true;
    }
    T2DPoint s1, e1, p1, p2;
    GetElemEndPoint(E1, true, s1);
    GetElemEndPoint(E1, false, e1);
    const int n = E1.Intersect(E2, p1, p2);
    if (n < 1 || IsEqualPoints2D(p1, s1))
        return false;
    const T2DPoint &p = n == 2 && Distance2D(p2, e1) < Distance2D(p1, e1) ? p2 : p1;
    SetEnd(E1, p);
    SetStart(E2, p);
    return true;
}

bool TrimExtended(T2DElement &E1, T2DElement &E2)
{
    T2DPoint e1, p;
    GetElemEndPoint(E1, false, e1);
    bool found = false;
    if (E1.IsLine() && E2.IsLine()) {
        const T2DLine &l1 = static_cast<const T2DLine &>(E1), &l2 = static_cast<const T2DLine &>(E2);
        double t = 0;
        found = IntersectLinesParam2D(l1.Pos1, l1.LineDir(), l2.Pos1, l2.LineDir(), t);
        if (found)
            p = AddScaled2D(l1.Pos1, l1.LineDir(), t);
    } else if (E1.IsLine() && E2.IsArc())
        found = LineArcCorner(static_cast<const T2DLine &>(E1), static_cast<const T2DArc &>(E2), true, e1, p);
    else if (E1.IsArc() && E2.IsLine())
        found = LineArcCorner(static_cast<const T2DLine &>(E2), static_cast<const T2DArc &>(E1), false, e1, p);
    // Two arcs that do not meet have no such corner.
    if (!found)
        return false;
    SetEnd(E1, p);
    SetStart(E2, p);
    return true;
}

} // namespace OffsetDetail

bool TrimOffsetCorner(T2DElement &E1, T2DElement &E2)
{
    // Only lines and arcs have ends to move.
    return IsLineOrArc(E1) && IsLineOrArc(E2) && (TrimAtCrossing(E1, E2) || TrimExtended(E1, E2));
}

void JoinOffsetPieces(T2DElement &E1, T2DElement &E2, T2DElemList &List)
{
    // Without a vertex JoinCorner never asks Fits.
    JoinCorner(E1, E2, List, nullptr, nullptr, false, [](const T2DLine &) { return true; });
}

namespace {

void Equidistant(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint, double Dist, uint8_t Joint,
                 int Mode, bool AllCaps, TOffsetPath Path = TOffsetPath::Any)
{
    if (OffsetSingleCircle(Src, Dest, RefPoint, nullptr, Dist))
        return;
    // A negative distance is the mirror image of a positive one on the
    // reversed contour; running it that way keeps the caps on the offset
    // side and lets the tracer follow the valid side (the face to the left
    // of the pieces).
    const bool mirror = Dist < 0;
    const TThreadScratch<TDistStore> lease;
    std::vector<double> &dists = lease.Store.Dists;
    dists.assign(size_t(Src.Count()), Dist);
    OffsetContour(Src, Dest, RefPoint, dists, Joint, Mode, mirror, false, AllCaps, Path);
}

} // namespace

void EquidistantContour(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint, double Dist,
                        uint8_t Joint, int Mode)
{
    Equidistant(Src, Dest, RefPoint, Dist, Joint, Mode, false);
}

void OffsetDetail::EquidistantContourAllCaps(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint,
                                             double Dist, uint8_t Joint, int Mode)
{
    Equidistant(Src, Dest, RefPoint, Dist, Joint, Mode, true);
}

void OffsetDetail::EquidistantContourPath(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint,
                                          double Dist, uint8_t Joint, int Mode, TOffsetPath Path)
{
    Equidistant(Src, Dest, RefPoint, Dist, Joint, Mode, false, Path);
}

namespace {

// The pieces of P that come nearer to Src than Limit, by the source's
// distance index (as the offset's own filter measures them).
void DropNear(T2DElemList &P, const T2DElemList &Src, double Limit)
{
    if (!(Limit >= 0))
        return;
    std::vector<TSourceDistance::TShape> shapes;
    std::vector<TSourceDistance::TScanBox> scan;
    TSourceIndex::TScratch grid;
    TSourceDistance distance(Src, shapes, &scan);
    TSourceIndex source(Src, distance, &grid);
    TSourceDistance::TShape shape;
    std::vector<uint8_t> keep(size_t(P.Count()), 1);
    for (int k = 0; k < P.Count(); ++k) {
        const T2DElement *e = P.Objects(k);
        if (!e)
            continue;
        TSourceDistance::Describe(*e, shape);
        const bool near = source.Indexed()
                              ? source.Any(*e, shape, Limit, [&](int i) { return distance.Within(i, *e, shape, Limit); })
                              : distance.AnyWithin(*e, shape, Limit, -1);
        keep[size_t(k)] = near ? 0 : 1;
    }
    KeepPieces(P, keep);
}

// Drops the loops of Loops (closed chains one after the other, whole circles
// alone) that lie on the wrong side of the source. Every piece of a loop
// keeps the distance from the source's outline, so a loop lies wholly inside
// the source or wholly outside it: a region shrunk (Dist > 0) is bounded by
// loops inside it, a grown one by loops outside. The caps round the corners
// of a cavity narrower than twice the distance, or of material between such
// cavities, close into loops of their own on the other side (an island in
// the cavity, a hole in the material), which bound nothing of the offset.
void DropStrayLoops(T2DElemList &Loops, const T2DElemList &Src, const std::vector<std::pair<int, int>> &Contours,
                    double Dist)
{
    // The source's contours with their boxes, for the inside test.
    std::vector<T2DPoint> boxes;
    for (const auto &[from, to] : Contours) {
        T2DPoint mn{GeomInfinity, GeomInfinity}, mx{-GeomInfinity, -GeomInfinity};
        for (int k = from; k < to; ++k) {
            T2DPoint a, b;
            Src.Objects(k)->Gabarits(a, b);
            mn = Min2D(mn, a);
            mx = Max2D(mx, b);
        }
        boxes.push_back(mn);
        boxes.push_back(mx);
    }
    T2DElemList one;
    one.SetOwnsObjects(false);
    const auto inside = [&](const T2DPoint &P) {
        bool in = false;
        for (size_t c = 0; c < Contours.size(); ++c) {
            const T2DPoint &mn = boxes[2 * c], &mx = boxes[2 * c + 1];
            if (P.x < mn.x || P.y < mn.y || P.x > mx.x || P.y > mx.y)
                continue;
            one.Clear();
            one.AddRange(Src, Contours[c].first, Contours[c].second);
            in = in != one.IsPointInside(P);
        }
        return in;
    };
    std::vector<uint8_t> keep(size_t(Loops.Count()), 1);
    bool dropped = false;
    for (int k = 0; k < Loops.Count();) {
        const int from = k;
        const T2DElement *first = Loops.Objects(k++);
        if (!first)
            continue;
        if (!first->IsCircle())
            while (k < Loops.Count() && Loops.Objects(k) && !IsEqualPoints2D(EndOf(Loops.Objects(k - 1)), StartOf(first)))
                ++k;
        // The middle of the longest piece: farthest from the loop's ends,
        // where it may pass near another loop.
        int longest = from;
        for (int m = from + 1; m < k; ++m)
            if (Loops.Objects(m)->ObjLength() > Loops.Objects(longest)->ObjLength())
                longest = m;
        const T2DElement &e = *Loops.Objects(longest);
        T2DPoint p{0, 0};
        if (e.IsCircle())
            p = PolarPoint2D(static_cast<const T2DCircle &>(e).Center, static_cast<const T2DCircle &>(e).CirRadius, 0);
        else
            OffsetMidPoint(e, p, 0);
        if (inside(p) == (Dist > 0))
            continue;
        dropped = true;
        for (int m = from; m < k; ++m)
            keep[size_t(m)] = 0;
    }
    if (dropped)
        KeepPieces(Loops, keep);
}

} // namespace

void EquidistantRegion(const T2DElemList &Src, T2DElemList &Dest, double Dist, uint8_t Joint)
{
    // The contours: each chain of elements that comes back to its start.
    // A chain that comes back to its start and goes on from there round a
    // loop that runs the other way (a ring whose mouth has no width, a hole
    // touching the outline where both begin) is one contour passing that
    // point twice, as a traced offset takes it: the corners there are those
    // of the chain, not of two contours closed on themselves.
    std::vector<std::pair<int, int>> contours;
    T2DElemList part;
    part.SetOwnsObjects(false);
    const auto chainEnd = [&](int From, const T2DPoint &Start) {
        int m = From + 1;
        while (!IsEqualPoints2D(EndOf(Src.Objects(m - 1)), Start) && m < Src.Count() && Src.Objects(m) &&
               IsLineOrArc(*Src.Objects(m)))
            ++m;
        return m;
    };
    const auto twiceArea = [&](int From, int To) {
        part.Clear();
        part.AddRange(Src, From, To);
        return TwiceArea(part);
    };
    for (int k = 0; k < Src.Count();) {
        const T2DElement *e = Src.Objects(k);
        if (!e || !(IsLineOrArc(*e) || e->IsCircle())) {
            ++k;
            continue;
        }
        int m = k + 1;
        if (!e->IsCircle()) {
            const T2DPoint start = StartOf(e);
            m = chainEnd(k, start);
            while (m < Src.Count() && IsEqualPoints2D(EndOf(Src.Objects(m - 1)), start) && Src.Objects(m) &&
                   IsLineOrArc(*Src.Objects(m)) && IsEqualPoints2D(StartOf(Src.Objects(m)), start)) {
                const int next = chainEnd(m, start);
                if (!IsEqualPoints2D(EndOf(Src.Objects(next - 1)), start) ||
                    (twiceArea(k, m) < 0) == (twiceArea(m, next) < 0))
                    break;
                m = next;
            }
        }
        contours.emplace_back(k, m);
        k = m;
    }
    part.Clear();
    if (contours.empty())
        return;
    if (!(std::abs(Dist) > 0)) {
        for (const auto &[from, to] : contours)
            for (int k = from; k < to; ++k)
                Dest.AddCopy(*Src.Objects(k));
        return;
    }
    // The pieces of every contour that may lie on the offset, in the
    // caller's direction: the offset region lies to their left.
    T2DElemList pieces, one;
    std::vector<double> dists;
    for (const auto &[from, to] : contours) {
        const T2DElement &first = *Src.Objects(from);
        if (first.IsCircle()) {
            // Its region lies to the left: inside when counter-clockwise.
            const T2DCircle &c = static_cast<const T2DCircle &>(first);
            const double r = c.Dir ? c.CirRadius + Dist : c.CirRadius - Dist;
            if (r > GeomAccuracy) {
                std::unique_ptr<T2DElement> copy = c.MakeCopy();
                static_cast<T2DCircle &>(*copy).CirRadius = r;
                copy->Data = copy.get();
                pieces.Add(std::move(copy));
            }
            continue;
        }
        one.SetOwnsObjects(false);
        one.Clear();
        one.AddRange(Src, from, to);
        if (!one.IsClosedContour())
            continue;
        dists.assign(size_t(to - from), Dist);
        T2DElemList kept;
        OffsetContour(one, kept, StartOf(&first), dists, Joint, 0, Dist < 0, false, false, TOffsetPath::Any, true);
        MoveAll(kept, pieces);
    }
    one.Clear();
    if (contours.size() > 1 && pieces.Count() > 1) {
        // The contours' pieces cut where they meet each other, and those
        // that come within the distance of another contour dropped.
        T2DElemList cut;
        SplitElementsAtIntersections(pieces, pieces, cut);
        const double reach = std::abs(Dist) - GeomAccuracy;
        DropNear(cut, Src, reach);
        std::vector<uint8_t> keep(size_t(cut.Count()), 1);
        CutAtTouchingEnds(cut, keep, [&](const T2DElement &) { return true; });
        KeepPieces(cut, keep);
        DropNear(cut, Src, reach);
        pieces.Clear();
        MoveAll(cut, pieces);
    }
    T2DElemList loops;
    TraceLoops(pieces, loops);
    // Near the source's outline its inside is a matter of the tolerance.
    if (std::abs(Dist) > 4 * GeomAccuracy)
        DropStrayLoops(loops, Src, contours, Dist);
    for (T2DElement *e : loops)
        if (e)
            e->Data = nullptr;
    MoveAll(loops, Dest);
}

void EquidistantContourVar(const T2DElemList &Src, T2DElemList &Dest, const TOffsetDistances &Distances,
                           const T2DPoint &RefPoint, uint8_t Joint, int Mode)
{
    if (OffsetSingleCircle(Src, Dest, RefPoint, &Distances, 0))
        return;
    std::vector<double> dists;
    dists.reserve(size_t(Src.Count()));
    double lo = 0, hi = 0;
    for (const T2DElement *e : Src) {
        const double d = e ? Distances(*e) : 0;
        dists.push_back(d);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // All distances on the right: the mirror image as in EquidistantContour.
    const bool mirror = lo < 0 && hi <= 0;
    OffsetContour(Src, Dest, RefPoint, dists, Joint, Mode, mirror);
}
