#include "geometry/OffsetCaps2d.h"

#include "geometry/GeomAlgorithm2d.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace OffsetDetail {

// Whether no piece that the split can cut from the cap X (a clockwise arc
// around a vertex V of the source, run I's) stays Reach away from the source,
// so that the whole cap can go without being cut. Caps around a vertex where
// the contour runs on lie over the next (or previous) element: all their
// points but those near their ends come nearer to it than the distance. A
// piece cut from the middle holds such a point; one near an end only when
// something crosses the cap there, which is looked for among the pieces of
// K whose boxes reach an end. False when that cannot be shown (nothing is
// lost: the cap is then split and measured as any piece).
bool CapFallsAway(const T2DArc &X, const T2DElemList &Src, int I, bool Closed, double Reach, const T2DElemList &K,
                  TPieceBoxes &Boxes, std::vector<int> &Candidates, TCapMemo &Memo)
{
    // Crossings lie up to a few GeomAccuracy off the curves (touching
    // circles); the points taken as near are that much nearer still.
    constexpr double Slack = 5 * GeomAccuracy;
    const T2DPoint v = X.Center;
    const double r = Distance2D(X.Pos1, v);
    const double rho = Reach - Slack;
    if (X.ArcDir || !(rho > 0) || !(r > rho) || !(r < 1e9) || !(std::abs(Distance2D(X.Pos2, v) - r) < 1e-9 * (1 + r)))
        return false;
    const T2DPoint u1 = Scale2D(Sub2D(X.Pos1, v), 1 / r), u2 = Scale2D(Sub2D(X.Pos2, v), 1 / r);
    // Clockwise from u1 to u2.
    double sweep = std::atan2(Cross2D(u2, u1), Dot2D(u1, u2));
    if (sweep <= 0)
        sweep += 2 * Pi;
    // The ends left out: wider than where the cap comes as far as rho from a
    // neighbour running straight on (acos(rho / r)).
    // (Taken for the radius R of Memo, when r lies within 2e-9 r below it.)
    if (!(Memo.Rho == rho && r <= Memo.R && r >= Memo.R * (1 - 2e-9))) {
        Memo.Rho = rho;
        Memo.R = r * (1 + 1e-9);
        Memo.Beta = 1.5 * std::acos(rho / Memo.R) + 1e-3;
        Memo.Cos = std::cos(Memo.Beta);
        Memo.Sin = std::sin(Memo.Beta);
    }
    const double beta = Memo.Beta;
    const double middle = sweep - 2 * beta;
    if (!(middle > 1e-6))
        return false;
    const double cb = Memo.Cos, sb = Memo.Sin;
    const T2DPoint ma{u1.x * cb + u1.y * sb, u1.y * cb - u1.x * sb};   // u1 turned clockwise by beta
    const T2DPoint mb{u2.x * cb - u2.y * sb, u2.y * cb + u2.x * sb};   // u2 turned back by beta
    // The middle directions run clockwise from ma to mb. (Near its ends the
    // answer may be either: the bounds below are taken there from ma and mb,
    // which differ from q by rounding only.)
    const auto holds = [&](const T2DPoint &q) {
        const bool afterA = Cross2D(ma, q) <= 0, beforeB = Cross2D(q, mb) <= 0;
        return middle <= Pi ? afterA && beforeB : afterA || beforeB;
    };
    const auto minDot = [&](const T2DPoint &q) {
        return holds(Negate2D(q)) ? -1.0 : std::min(Dot2D(ma, q), Dot2D(mb, q));
    };
    const auto maxDot = [&](const T2DPoint &q) { return holds(q) ? 1.0 : std::max(Dot2D(ma, q), Dot2D(mb, q)); };

    // Whether every middle point V + r*u lies within rho of element J, which
    // ends at V.
    const auto covers = [&](int J) {
        const T2DElement *e = Src.Objects(J);
        if (!e || !IsLineOrArc(*e))
            return false;
        T2DPoint s, f;
        GetElemEndPoint(*e, true, s);
        GetElemEndPoint(*e, false, f);
        // (Either end will do where they tie: the end taken is measured.)
        const bool atStart = LengthSqr2D(Sub2D(s, v)) <= LengthSqr2D(Sub2D(f, v));
        const T2DPoint end = atStart ? s : f;
        const double gap = Distance2D(end, v);
        const double limit = rho - gap;
        if (!(gap < GeomAccuracy) || !(limit > 0))
            return false;
        if (e->IsLine()) {
            // Within the strip along the line, by less than limit off it.
            const T2DPoint d = Sub2D(atStart ? f : s, end);
            const double len = d.Length();
            if (!(len >= r + gap) || !(limit < r))
                return false;
            const T2DPoint w = Scale2D(d, 1 / len);
            return minDot(w) > std::sqrt(1 - (limit / r) * (limit / r)) + 1e-12;
        }
        // An arc: the point's direction from the arc's centre stays within
        // its sweep (it turns from the end to the side the arc runs on, by
        // less than a quarter turn), and its distance from the centre within
        // limit of the radius.
        const T2DArc &a = static_cast<const T2DArc &>(*e);
        const double big = Distance2D(a.Pos1, a.Center);
        if (!(big > 0.01 * r) || !(big < 1e9) || !(std::abs(Distance2D(a.Pos2, a.Center) - big) < 1e-9 * (1 + big)))
            return false;
        const T2DPoint e0 = Scale2D(Sub2D(end, a.Center), 1 / Distance2D(end, a.Center));
        const T2DPoint w = atStart == a.ArcDir ? e0.PerpCCW() : e0.PerpCW();
        const T2DPoint other = atStart ? f : s;
        const T2DPoint e1 = Scale2D(Sub2D(other, a.Center), 1 / Distance2D(other, a.Center));
        const double turn = Cross2D(e0, e1) * (atStart == a.ArcDir ? 1 : -1), along = Dot2D(e0, e1);
        if (!(std::isfinite(turn) && std::isfinite(along)))
            return false;
        // How far the middle points lie ahead of the centre along e0: at
        // least R + r * minDot(e0), with the end's radius taken short by
        // the difference allowed above. Above 0 the turn stays below a
        // quarter turn and its tangent below r / ahead. A cap's circle that
        // leaves the centre outside (R > r) bounds the turn by asin(r / R)
        // too.
        const double m0 = minDot(e0);
        const double ahead = big - 1e-9 * (1 + big) + r * m0;
        const bool outside = big > 1.01 * r;
        if (!outside && !(ahead > 1e-6 * big))
            return false;
        // The sweep from this end beyond that bound (a sweep of a quarter
        // turn or more is beyond it).
        if (turn > 0 && along > 0) {
            const bool bySine = outside && turn > r / big + 1e-6;
            const bool byTangent = ahead > 1e-6 * big && turn > along * (r / ahead) + 1e-6;
            if (!bySine && !byTangent)
                return false;
        } else if (turn == 0)
            return false;
        const double lo = (limit * limit - 2 * big * limit - r * r) / (2 * r * big);
        const double hi = (limit * limit + 2 * big * limit - r * r) / (2 * r * big);
        return minDot(w) > 1e-9 && m0 > lo && maxDot(e0) < hi;
    };
    const int n = Src.Count();
    bool covered = false;
    // The neighbour past the end of element I that V is (the one that
    // usually covers the cap) first, the element itself last.
    int order[3] = {-1, 1, 0};
    if (const T2DElement *own = Src.Objects(I); own && IsLineOrArc(*own)) {
        T2DPoint s, f;
        GetElemEndPoint(*own, true, s);
        GetElemEndPoint(*own, false, f);
        if (LengthSqr2D(Sub2D(f, v)) < LengthSqr2D(Sub2D(s, v)))
            std::swap(order[0], order[1]);
    }
    for (const int k : order) {
        if (covered)
            break;
        int j = I + k;
        if (j < 0 || j >= n) {
            if (!Closed)
                continue;
            j = (j + n) % n;
        }
        covered = covers(j);
    }
    if (!covered)
        return false;

    // Nothing may cross the cap near its ends (away from the end points
    // themselves, where the split does not cut).
    const double zone = r * beta + Slack;
    const double reachBox = zone + 2 * SplitBoxMargin;
    const T2DPoint ends[2] = {X.Pos1, X.Pos2};
    TPieceBox near[2];
    for (int m = 0; m < 2; ++m)
        near[m] = TPieceBox{ends[m].x - reachBox, ends[m].y - reachBox, ends[m].x + reachBox, ends[m].y + reachBox, true};
    // (Squared distances: the bounds keep margins far above their rounding.)
    constexpr double EndPoint = 0.9 * GeomAccuracy;
    const double zone2 = zone * zone;
    const auto nearEnd = [&](const T2DPoint &P) {
        const double d1 = LengthSqr2D(Sub2D(P, X.Pos1)), d2 = LengthSqr2D(Sub2D(P, X.Pos2));
        if (d1 < EndPoint * EndPoint || d2 < EndPoint * EndPoint)
            return false;   // an end point: never a cut
        return !(d1 > zone2 && d2 > zone2);
    };
    // The pieces whose boxes reach a box around either end (all of them
    // when K is small: a pass over it costs less than the look-ups).
    const auto crossesNearEnd = [&](int J) {
        const T2DElement *o = K.Objects(J);
        if (!o || o == &X)
            return false;
        T2DPoint p1, p2;
        const int k = X.Intersect(*o, p1, p2);
        if (k == -1) {
            if (IsLineOrArc(*o)) {
                T2DPoint e;
                for (bool first : {true, false}) {
                    GetElemEndPoint(*o, first, e);
                    if (nearEnd(e))
                        return true;
                }
            }
            return false;
        }
        return (k >= 1 && nearEnd(p1)) || (k == 2 && nearEnd(p2));
    };
    if (!Boxes.Indexed()) {
        const auto within = [](const TPieceBox &Small, const TPieceBox &Big) {
            return Big.x1 <= Small.x1 && Big.y1 <= Small.y1 && Big.x2 >= Small.x2 && Big.y2 >= Small.y2;
        };
        const TPieceBox *ends = Memo.Ends;
        if (!(Memo.Found && ((within(near[0], ends[0]) && within(near[1], ends[1])) ||
                             (within(near[1], ends[0]) && within(near[0], ends[1]))))) {
            for (int m = 0; m < 2; ++m) {
                const TPieceBox &q = near[m];
                const double pad = 1e-9 * (1 + std::max({std::abs(q.x1), std::abs(q.y1), std::abs(q.x2), std::abs(q.y2)}));
                Memo.Ends[m] = TPieceBox{q.x1 - pad, q.y1 - pad, q.x2 + pad, q.y2 + pad, true};
            }
            const TPieceBox &e0 = ends[0], &e1 = ends[1];
            // Most pieces miss the box around both ends at once.
            const TPieceBox both{std::min(e0.x1, e1.x1), std::min(e0.y1, e1.y1), std::max(e0.x2, e1.x2),
                                 std::max(e0.y2, e1.y2), true};
            const TPieceBox *boxes = Boxes.Boxes.data();
            const int count = K.Count();
            Memo.Near.clear();
            for (int j = 0; j < count; ++j) {
                const TPieceBox &b = boxes[j];
                // (Without branches: most pieces miss by one coordinate or
                // other.)
                if (b.Valid & ((b.x1 > both.x2) | (both.x1 > b.x2) | (b.y1 > both.y2) | (both.y1 > b.y2)))
                    continue;
                if (!b.Valid || BoxesMeet(b, e0, 0) || BoxesMeet(b, e1, 0))
                    Memo.Near.push_back(j);
            }
            Memo.Found = true;
        }
        for (const int j : Memo.Near)
            if (crossesNearEnd(j))
                return false;
        return true;
    }
    for (const TPieceBox &q : near) {
        Boxes.Near(q, 0, Candidates);
        for (const int j : Candidates)
            if (crossesNearEnd(j))
                return false;
    }
    return true;
}

} // namespace OffsetDetail
