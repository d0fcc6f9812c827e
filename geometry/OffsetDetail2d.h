// The pieces of the offset that its units share: small element helpers, the
// source of each piece of a sharp-cornered run, the corner joins of
// OffsetJoints2d.cpp and the topology of OffsetTrace2d.cpp. Not part of the
// library's interface.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace OffsetDetail {

inline bool IsLineOrArc(const T2DElement &E) noexcept
{
    return E.ElType() == etLine || E.ElType() == etArc;
}

// The unit normal to the left of a line (a zero-length line counts as one
// running along +x, as its direction angle 0 says).
inline T2DPoint LeftNormal(const T2DLine &L) noexcept
{
    const T2DPoint d = L.LineDir();
    const double len = d.Length();
    if (!(len > 0))
        return T2DPoint{std::cos(Pi / 2), 1};
    return T2DPoint{-d.y / len, d.x / len};
}

template <class T>
T *AddNew(T2DElemList &List, std::unique_ptr<T> E)
{
    T *p = E.get();
    List.Add(std::unique_ptr<T2DElement>(std::move(E)));
    return p;
}

// Whether the segment A1A2 lies clearly on one side of the line through
// B1B2, so that IntersectSegments2D (A1, A2, B1, B2) finds no crossing. That
// test takes a crossing of the two lines (sines above GeomAccuracy) within
// GeomAccuracy of A's ends along A, its parameter off by a few ulps of the
// coordinates over the sine, far below 1e-9 of them: a point that near A
// lies on B's line only where A comes within GeomAccuracy and that much of it.
inline bool OneSideOfLine(const T2DPoint &A1, const T2DPoint &A2, const T2DPoint &B1, const T2DPoint &B2) noexcept
{
    const T2DPoint d = Sub2D(B2, B1);
    const double h1 = Cross2D(d, Sub2D(A1, B1)), h2 = Cross2D(d, Sub2D(A2, B1));
    const double scale = std::max({std::abs(A1.x), std::abs(A1.y), std::abs(A2.x), std::abs(A2.y), std::abs(B1.x),
                                   std::abs(B1.y), std::abs(B2.x), std::abs(B2.y)});
    const double margin = 2 * GeomAccuracy + 1e-9 * (1 + scale);
    const double least = margin * margin * LengthSqr2D(d);
    return h1 * h2 > 0 && h1 * h1 > least && h2 * h2 > least;
}

// Whether the segment A1A2 lies on one side of the line through B1B2
// (OneSideOfLine) and farther from that line than Limit by a margin: then
// every point of the segment B1B2 lies farther than that from every point of
// A1A2, and every distance between the two that DistanceToSegment2D measures
// exceeds Limit. The distances to the line are taken along the computed
// direction B2 - B1, from which B1B2 strays by an ulp or so of the
// coordinates; the rounding of those distances and of DistanceToSegment2D's
// closest points and lengths is a few ulps of the coordinates and of Limit,
// far below the margin of 1e-9 of them.
inline bool OneSideBeyond(const T2DPoint &A1, const T2DPoint &A2, const T2DPoint &B1, const T2DPoint &B2,
                          double Limit) noexcept
{
    if (!OneSideOfLine(A1, A2, B1, B2))
        return false;
    const T2DPoint d = Sub2D(B2, B1);
    const double h1 = Cross2D(d, Sub2D(A1, B1)), h2 = Cross2D(d, Sub2D(A2, B1));
    const double scale = std::max({std::abs(A1.x), std::abs(A1.y), std::abs(A2.x), std::abs(A2.y), std::abs(B1.x),
                                   std::abs(B1.y), std::abs(B2.x), std::abs(B2.y)});
    const double need = Limit + 1e-9 * (1 + scale + std::abs(Limit));
    if (!(need >= 0))
        return false;
    const double least = need * need * LengthSqr2D(d);
    return h1 * h1 > least && h2 * h2 > least;
}

inline void SetEnd(T2DElement &E, const T2DPoint &P) noexcept
{
    if (E.IsLine())
        static_cast<T2DLine &>(E).Pos2 = P;
    else
        static_cast<T2DArc &>(E).Pos2 = P;
}

inline void SetStart(T2DElement &E, const T2DPoint &P) noexcept
{
    if (E.IsLine())
        static_cast<T2DLine &>(E).Pos1 = P;
    else
        static_cast<T2DArc &>(E).Pos1 = P;
}

inline bool HasOffset(const T2DElement *E) noexcept
{
    return E && (E->IsLine() || E->IsArc() || E->IsCircle());
}

// Where a piece of a sharp-cornered run came from: its source element and
// that element's ends in the direction of the run.
struct TRunSource
{
    const T2DElement *Src;
    T2DPoint S, E;
    double Dist;   // the distance the run offset it by
};

// Hands the pieces of From over to the end of To (which must own them).
inline void MoveAll(T2DElemList &From, T2DElemList &To)
{
    From.SetOwnsObjects(false);
    To.AddList(From, false);
    From.Clear();
    From.SetOwnsObjects(true);
}

// Keeps the pieces of the owning List whose Keep flag is set, in their order,
// and frees the others, in one pass.
inline void KeepPieces(T2DElemList &List, const std::vector<uint8_t> &Keep)
{
    const int n = List.Count();
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        T2DElement *e = List.Objects(i);
        if (Keep[size_t(i)])
            List.SetObjects(kept++, e);
        else
            delete e;
    }
    for (int i = n - 1; i >= kept; --i) {
        List.SetObjects(i, nullptr);
        List.Delete(i);
    }
}

// The two halves of TrimOffsetCorner for lines and arcs (ContourOffset2d.cpp):
// the pieces' own crossing (not at E1's start), nearest to E1's end; else the
// crossing of two lines' extensions or of a line's extension with the arc's
// circle. Each moves E1's end and E2's start there, or returns false.
bool TrimAtCrossing(T2DElement &E1, T2DElement &E2);
bool TrimExtended(T2DElement &E1, T2DElement &E2);

// Corner joins of sharp-cornered runs (OffsetJoints2d.cpp; each is
// described there). JoinRun's KeepTurned keeps the lines that their corners
// turn round, with their ends put back, instead of joining their neighbours,
// unless both corners cut them back.
void RoundCorner(const T2DPoint &O1, const T2DPoint &O2, const T2DPoint &V, bool Cw, T2DElemList &List);
void JoinCorner(T2DElement &E1, T2DElement &E2, T2DElemList &List, const T2DPoint *Vertex, const T2DPoint *Near,
                bool Cw, const std::function<bool(const T2DLine &)> &Fits);
void JoinRun(T2DElemList &W, const std::vector<TRunSource> &Info, bool Closed, bool KeepTurned = false);
bool ShortSharpPoint(const T2DElemList &Src, const std::vector<double> &Dists, int I, bool Loose = false);

// The length below which ShortSharpPoint may take an element as a point.
inline constexpr double ShortSharpLength = 5 * GeomAccuracy;

// Whether E is a line clearly longer than Above: its squared length, as
// Distance2D takes it, more than 1 % over Above squared (far beyond the
// rounding of the root), so that its length is not below Above.
inline bool LineLongerThan(const T2DElement &E, double Above) noexcept
{
    if (!E.IsLine())
        return false;
    const T2DLine &l = static_cast<const T2DLine &>(E);
    const double dx = l.Pos1.x - l.Pos2.x, dy = l.Pos1.y - l.Pos2.y;
    return dx * dx + dy * dy > 1.01 * Above * Above;
}

// Cuts the lines and arcs of the owning list P where an end of a kept piece
// (Keep, one flag per piece of P) lies on them within the tolerance, away
// from their own ends: the crossing tests leave such T-junctions where
// offsets meet at a glancing angle. The parts take the place of the piece,
// with its Data, and KeepPart says whether each is kept (OffsetTrace2d.cpp).
void CutAtTouchingEnds(T2DElemList &P, std::vector<uint8_t> &Keep,
                       const std::function<bool(const T2DElement &)> &KeepPart);

// Traces the closed contour through the pieces of the owning list P that
// starts with P's first piece (OffsetTrace2d.cpp) into Dest; the other
// pieces are freed and P is left empty. False, with nothing added, when no
// closed contour passes the first piece. With an Orientation (the sign of the
// area the offset must enclose), a piece is run against its direction only
// when nothing else goes on, and a loop that runs the other way (or a walk
// that finds no way home) is set aside and the loops through the genuine
// offset pieces left, nearest to Near first, are tried; the first loop
// stands when none runs that way.
bool TraceByVertices(T2DElemList &P, T2DElemList &Dest, int Orientation = 0, const T2DPoint *Near = nullptr);
// Every closed loop through the pieces of the owning list P, each piece run
// forwards (at every vertex the sharpest left turn, as TraceByVertices
// takes it), into Dest one after the other, whole circles as they are; the
// other pieces are freed and P is left empty. False when no loop closes.
bool TraceLoops(T2DElemList &P, T2DElemList &Dest);
// An arc as the tracer leaves it: its ends moved onto the vertices A and B,
// and where that moved anything (or left the ends off one circle), its
// centre onto the bisector of the new ends. False where the tracer makes it
// a straight piece instead: the moved ends turned its sweep round, or it
// bulges by nothing measurable.
bool TracedArc(T2DArc &Arc, const T2DPoint &A, const T2DPoint &B);

// EquidistantContour with both whole caps at every corner of a round run,
// none cut short (see TRoundJoins in ContourOffset2d.cpp): the general path,
// whose contour the shortened caps must give piece for piece.
void EquidistantContourAllCaps(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint, double Dist,
                               uint8_t Joint, int Mode);

// Which way a closed sharp-cornered run is offset: as EquidistantContour does
// (the short path where the joined pieces are already the contour, see
// SimpleLoopStart, else the general one), only by the general path, or only
// by the short path (nothing added to Dest where it does not apply; a single
// circle is offset before any path is chosen). For comparing the two.
enum class TOffsetPath : uint8_t { Any, General, Short };

// EquidistantContour by the given Path.
void EquidistantContourPath(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint, double Dist,
                            uint8_t Joint, int Mode, TOffsetPath Path);

} // namespace OffsetDetail
