#include "doors/DoorsFurnDoorCutting.h"

#include "core/Localization.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/ParamFurnProfiles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "kernel3d/ContourExtrusion.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Equal points and zero lengths.
constexpr double Tol = GeomAccuracy;
// Unit directions whose cross product is below this are parallel. Growing it
// treats steeper corners as straight (a bridge instead of a far crossing),
// shrinking it lets noise of the rotations pass for a slant.
constexpr double AngleTol = 1e-9;
// The modes of the contour booleans.
constexpr uint8_t BooleanSubtract = 0;
constexpr uint8_t BooleanIntersect = 2;
// Lines shorter than this, cut pieces and sealing profiles alike, are slivers.
constexpr double MinLineLength = 30;
// Corners of the strips this near count as one point (see SnapStripCorners).
constexpr double SnapTol = 2 * Tol;
constexpr double GapTol = 4 * Tol;
// The half-width of the strips that part the fields.
constexpr double LowStrip = 0.1;

struct TSeg
{
    T2DPoint P1, P2;
    TDoorParamsCuttingDoorCut *Cut = nullptr;
    TCuttingSource Source;
};

T2DPoint Dir(const T2DPoint &A, const T2DPoint &B)
{
    T2DPoint d = B - A;
    const double l = d.Length();
    return l > 0 ? d / l : T2DPoint{1, 0};
}

bool OnSegment(const T2DPoint &P, const T2DPoint &A, const T2DPoint &B)
{
    return DistanceToSegment2D(P, A, B) < Tol;
}

// The part of AB inside the rectangle (0, 0)-(W, H), cut at its edges; a
// line along an edge counts as inside within the tolerance. False when
// nothing lies inside.
bool ClipToDoor(T2DPoint &A, T2DPoint &B, double W, double H)
{
    double t0 = 0, t1 = 1;
    const T2DPoint d = B - A;
    const double p[4] = {-d.x, d.x, -d.y, d.y};
    const double q[4] = {A.x, W - A.x, A.y, H - A.y};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(p[i]) < Tol) {
            if (q[i] < -Tol)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1)
        return false;
    const T2DPoint a = AddScaled2D(A, d, t0), b = AddScaled2D(A, d, t1);
    A = a;
    B = b;
    return true;
}

// The pieces of each segment of Segs cut where it meets a segment of Cutters
// inside itself; with AProper only where the crossing lies inside the cutter
// too (lines that merely end on it stay whole).
std::vector<TSeg> SplitSegs(const std::vector<TSeg> &Segs, const std::vector<TSeg> &Cutters, bool AProper)
{
    std::vector<TSeg> out;
    for (const TSeg &s : Segs) {
        const T2DPoint d = s.P2 - s.P1;
        const double len = d.Length();
        std::vector<double> ts;
        for (const TSeg &c : Cutters) {
            if (&c == &s)
                continue;
            double t1 = 0, t2 = 0;
            if (!IntersectLinesParams2D(s.P1, d, c.P1, c.P2 - c.P1, t1, t2))
                continue;
            const double clen = Distance2D(c.P1, c.P2);
            const double e1 = Tol / len, e2 = Tol / std::max(clen, Tol);
            if (t1 <= e1 || t1 >= 1 - e1)
                continue;
            if (AProper ? (t2 <= e2 || t2 >= 1 - e2) : (t2 < -e2 || t2 > 1 + e2))
                continue;
            ts.push_back(t1);
        }
        std::sort(ts.begin(), ts.end());
        double from = 0;
        ts.push_back(1);
        for (double t : ts) {
            if ((t - from) * len < Tol)
                continue;
            TSeg piece = s;
            piece.P1 = AddScaled2D(s.P1, d, from);
            piece.P2 = AddScaled2D(s.P1, d, t);
            out.push_back(piece);
            from = t;
        }
    }
    return out;
}

// Whether the line data A ends on N: in the middle of N's source line (a T
// joint), or anywhere on N when N is an edge of the door.
bool TouchesLine(const T2DPoint &A1, const T2DPoint &A2, const T2DPoint &N1, const T2DPoint &N2,
                 const TCuttingSource &NSource)
{
    if (!NSource.Assigned)
        return OnSegment(A1, N1, N2) || OnSegment(A2, N1, N2);
    for (const T2DPoint &p : {A1, A2})
        if (OnSegment(p, NSource.P1, NSource.P2) && Distance2D(p, NSource.P1) >= Tol &&
            Distance2D(p, NSource.P2) >= Tol)
            return true;
    return false;
}

// The direction of the cap of a strip where the line arriving along D ends at
// P: along a line it ends on, halving the corner with a line it meets, square
// at a free end. ALeft: the strip lies left of the arrival direction.
T2DPoint CapDir(const T2DPoint &P, const T2DPoint &D, const T2DPoint &A1, const T2DPoint &A2, bool ALeft,
                const std::vector<TSeg> &Divided)
{
    const TSeg *best = nullptr;
    T2DPoint bestDir{0, 0};
    double bestTurn = 0;
    for (const TSeg &n : Divided) {
        T2DPoint e;
        if (Distance2D(n.P1, P) < Tol)
            e = Dir(n.P1, n.P2);
        else if (Distance2D(n.P2, P) < Tol)
            e = Dir(n.P2, n.P1);
        else
            continue;
        // Pieces of the line itself are no neighbours.
        if (std::abs(Cross2D(D, e)) < Tol && DistanceToLine2D(Middle2D(n.P1, n.P2), A1, D) < Tol)
            continue;
        const double turn = std::atan2(Cross2D(D, e), Dot2D(D, e));
        if (!best || (ALeft ? turn > bestTurn : turn < bestTurn)) {
            best = &n;
            bestTurn = turn;
            bestDir = e;
        }
    }
    const T2DPoint side = ALeft ? D.PerpCCW() : D.PerpCW();
    if (!best)
        return side;
    if (TouchesLine(A1, A2, best->P1, best->P2, best->Source))
        return bestDir;
    T2DPoint bis = Negate2D(D) + bestDir;
    if (bis.Length() < Tol)
        return side;
    bis.Normalize();
    return bis;
}

void AddPolygon(T2DElemList &List, const std::vector<T2DPoint> &Pts)
{
    const size_t n = Pts.size();
    for (size_t i = 0; i < n; ++i)
        if (Distance2D(Pts[i], Pts[(i + 1) % n]) >= Tol)
            List.AddLine(Pts[i], Pts[(i + 1) % n]);
}

// The strip of width W on one side of AB, capped at its ends by the given
// directions (counter-clockwise).
void MakeStrip(T2DElemList &Dest, const T2DPoint &A, const T2DPoint &B, bool ALeft, double W,
               const T2DPoint &CapStart, const T2DPoint &CapEnd)
{
    if (W < 0) {
        W = -W;
        ALeft = !ALeft;
    }
    const T2DPoint d = Dir(A, B);
    const T2DPoint n = ALeft ? d.PerpCCW() : d.PerpCW();
    const T2DPoint pa = A + n * W, pb = B + n * W;
    T2DPoint qa = pa, qb = pb;
    double t = 0;
    if (IntersectLinesParam2D(A, CapStart, pa, d, t))
        qa = AddScaled2D(A, CapStart, t);
    if (IntersectLinesParam2D(B, CapEnd, pa, d, t))
        qb = AddScaled2D(B, CapEnd, t);
    // Caps that cross before the far side make a triangle.
    std::vector<T2DPoint> pts;
    if (Dot2D(qb - qa, d) < 0) {
        T2DPoint x;
        if (!IntersectLines2D(A, A + CapStart, B, B + CapEnd, x))
            return;
        pts = {A, B, x};
    } else {
        pts = {A, B, qb, qa};
    }
    if (!ALeft)
        std::reverse(pts.begin(), pts.end());
    AddPolygon(Dest, pts);
}

void BoxOf(const T2DElemList &L, T2DPoint &Min, T2DPoint &Max)
{
    L.Gabarits(Min, Max);
}

bool BoxesOverlap(const T2DElemList &A, const T2DElemList &B)
{
    T2DPoint a0, a1, b0, b1;
    BoxOf(A, a0, a1);
    BoxOf(B, b0, b1);
    return a0.x < b1.x - Tol && b0.x < a1.x - Tol && a0.y < b1.y - Tol && b0.y < a1.y - Tol;
}

// A := A - B, when they overlap; a failed boolean leaves A whole.
void Subtract(T2DElemList &A, const T2DElemList &B)
{
    if (A.Count() == 0 || B.Count() == 0 || !BoxesOverlap(A, B))
        return;
    T2DElemList dest;
    if (!ContoursBooleanTo(A, B, BooleanSubtract, dest))
        return;
    A.Clear();
    dest.SetOwnsObjects(false);
    for (T2DElement *e : dest)
        if (e)
            A.Add(e);
}

bool IsDoorEdge(const T2DPoint &A, const T2DPoint &B, double W, double H)
{
    const bool vert = std::abs(A.x - B.x) < Tol, horiz = std::abs(A.y - B.y) < Tol;
    return (vert && (std::abs(A.x) < Tol || std::abs(A.x - W) < Tol)) ||
           (horiz && (std::abs(A.y) < Tol || std::abs(A.y - H) < Tol));
}

// The points of a closed contour of lines in order.
std::vector<T2DPoint> Points(const T2DElemList &Contour)
{
    std::vector<T2DPoint> pts;
    for (const T2DElement *e : Contour)
        if (e && e->IsLine())
            pts.push_back(e->AsLine().Pos1);
    return pts;
}

// About the first vertex, so that the rounding does not grow with the
// polygon's distance from the origin.
double SignedArea(const std::vector<T2DPoint> &Pts)
{
    double a = 0;
    for (size_t i = 1; i + 1 < Pts.size(); ++i)
        a += Cross2D(Sub2D(Pts[i], Pts[0]), Sub2D(Pts[i + 1], Pts[0]));
    return a / 2;
}

// The part of the polygon inside the rectangle (0, 0)-(W, H), cut at each of
// its four edges in turn.
std::vector<T2DPoint> ClipToRectangle(std::vector<T2DPoint> Pts, double W, double H)
{
    // The signed distances inside of each edge: x, W - x, y, H - y.
    const auto inside = [&](int AEdge, const T2DPoint &P) {
        return AEdge == 0 ? P.x : AEdge == 1 ? W - P.x : AEdge == 2 ? P.y : H - P.y;
    };
    for (int edge = 0; edge < 4 && !Pts.empty(); ++edge) {
        std::vector<T2DPoint> out;
        for (size_t i = 0; i < Pts.size(); ++i) {
            const T2DPoint &a = Pts[i], &b = Pts[(i + 1) % Pts.size()];
            const double da = inside(edge, a), db = inside(edge, b);
            if (da >= 0)
                out.push_back(a);
            if ((da >= 0) != (db >= 0))
                out.push_back(AddScaled2D(a, b - a, da / (da - db)));
        }
        Pts = std::move(out);
    }
    return Pts;
}

// Every edge of the closed polygon moved to its left by its own distance,
// the corners re-joined by extending or trimming the neighbours.
std::vector<T2DPoint> OffsetPolygon(const std::vector<T2DPoint> &Pts, const std::vector<double> &Dist)
{
    const size_t n = Pts.size();
    std::vector<T2DPoint> a(n), b(n), out;
    for (size_t i = 0; i < n; ++i) {
        const T2DPoint p = Pts[i], q = Pts[(i + 1) % n];
        const T2DPoint m = Dir(p, q).PerpCCW() * Dist[i];
        a[i] = p + m;
        b[i] = q + m;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t prev = (i + n - 1) % n;
        T2DPoint x;
        if (IntersectLines2D(a[prev], b[prev], a[i], b[i], x) &&
            std::abs(Cross2D(Dir(a[prev], b[prev]), Dir(a[i], b[i]))) > AngleTol) {
            out.push_back(x);
        } else {
            out.push_back(b[prev]);
            if (Distance2D(b[prev], a[i]) >= Tol)
                out.push_back(a[i]);
        }
    }
    return out;
}

double SeparatorHalfWidth(const TParamFurnCustom *P)
{
    if (auto *e = qobject_cast<const TParamFurnProfileEnd *>(P))
        return e->X1();
    if (auto *s = qobject_cast<const TParamFurnProfileSeparator *>(P))
        return s->X1() / 2;
    return 0;
}

// Pieces of one layer lying on one line end to end (a cut split in parts)
// are built as the one cut they make: each piece alone may be shorter than a
// sliver and dropped, and the fields it parted would merge under one
// material.
void JoinCutPieces(std::vector<TSeg> &ACuts)
{
    const double near = 1e-6 + 10 * Tol;
    const auto layerOf = [](const TSeg &S) { return S.Cut ? std::max(S.Cut->LayerInd, 0) : -1; };
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < ACuts.size() && !joined; ++i)
            for (size_t j = i + 1; j < ACuts.size() && !joined; ++j) {
                TSeg &a = ACuts[i];
                const TSeg &b = ACuts[j];
                if (layerOf(a) != layerOf(b))
                    continue;
                const double len = Distance2D(a.P1, a.P2);
                const T2DPoint d = Dir(a.P1, a.P2);
                const auto off = [&](const T2DPoint &P) { return std::abs(Cross2D(d, P - a.P1)); };
                if (off(b.P1) > near || off(b.P2) > near)
                    continue;
                const double u = Dot2D(b.P1 - a.P1, d), v = Dot2D(b.P2 - a.P1, d);
                if (std::max(u, v) < -near || std::min(u, v) > len + near)
                    continue;
                const double lo = std::min({0.0, u, v}), hi = std::max({len, u, v});
                const T2DPoint from = a.P1;
                a.P1 = AddScaled2D(from, d, lo);
                a.P2 = AddScaled2D(from, d, hi);
                ACuts.erase(ACuts.begin() + std::ptrdiff_t(j));
                joined = true;
            }
    }
}

// The cut lines of the door's layout and of the row's shared one, clipped to
// the door's face (W by H of AGabs) and without slivers.
std::vector<TSeg> CollectCuts(const TDoorParamsCuttingDoors &ADoors, const TDoorParamsCuttingDoor &ALayout, bool AMirror,
                              const TGabaritsDoors &ABoxes, const TRange3d &AGabs)
{
    const double W = AGabs.Width(), H = AGabs.Height();
    std::vector<TSeg> cuts;
    auto take = [&](const T2DElemList &Lines, double Shift) {
        for (const T2DElement *e : Lines) {
            const T2DLine &l = e->AsLine();
            TSeg seg{l.Pos1 + T2DPoint{Shift, 0}, l.Pos2 + T2DPoint{Shift, 0}, GetElemDoorCut(e), {}};
            if (!ClipToDoor(seg.P1, seg.P2, W, H) || Distance2D(seg.P1, seg.P2) < Tol)
                continue;
            cuts.push_back(seg);
        }
    };
    // Millimetres of a cut are those of the design's reference door (the
    // editor draws the layout at that size), so a layout is laid out there and
    // then stretched to the real face: an end in millimetres lands where the
    // same end as a fraction does, and the built fields are the editor's.
    const double refW = ADoors.Width(), refH = ADoors.Height();
    auto build = [&](const TDoorParamsCuttingDoor &Layout, T2DElemList &Lines, double Width, double Span) {
        const double w = refW * Span;
        if (!(w > Tol && refH > Tol)) {
            Layout.BuildToContour(Lines, Width, H, AMirror);
            return;
        }
        Layout.BuildToContour(Lines, w, refH, AMirror);
        const double kx = Width / w, ky = H / refH;
        for (T2DElement *e : Lines) {
            T2DLine &l = e->AsLine();
            l.Pos1 = {l.Pos1.x * kx, l.Pos1.y * ky};
            l.Pos2 = {l.Pos2.x * kx, l.Pos2.y * ky};
        }
    };
    {
        T2DElemList lines;
        build(ALayout, lines, W, &ALayout == ADoors.DoorAll() ? std::max(ADoors.Size(), 1) : 1);
        take(lines, 0);
    }
    if (&ALayout != ADoors.DoorAll()) {
        // Drawn over the row: the union of the boxes, else Size doors from
        // the origin.
        T2DElemList lines;
        double rowWidth = W * ADoors.Size(), shift = -AGabs.Min.x;
        if (ABoxes.Count() > 0) {
            double minX = ABoxes[0]->Gabs.Min.x, maxX = ABoxes[0]->Gabs.Max.x;
            for (int i = 1; i < ABoxes.Count(); ++i) {
                minX = std::min(minX, ABoxes[i]->Gabs.Min.x);
                maxX = std::max(maxX, ABoxes[i]->Gabs.Max.x);
            }
            rowWidth = maxX - minX;
            shift = minX - AGabs.Min.x;
        }
        build(*ADoors.DoorAll(), lines, rowWidth, std::max(ADoors.Size(), 1));
        take(lines, shift);
    }
    JoinCutPieces(cuts);
    std::erase_if(cuts, [](const TSeg &S) { return Distance2D(S.P1, S.P2) < MinLineLength; });
    for (TSeg &seg : cuts)
        seg.Source = {true, seg.P1, seg.P2};
    return cuts;
}

// Layers by cut index, a layer's lines running through each other and
// stopping at the lines of lower layers, after the frame's layers: Vertical,
// Bottom, Top, with the box's frame profiles when it has them.
TCuttingLayers MakeLayers(const std::vector<TSeg> &ACuts, TParamFurnCustom *ASeparator, const TGabaritsDoor *ABox,
                          double W, double H)
{
    TCuttingLayers layers;
    std::set<int> indexes;
    for (const TSeg &c : ACuts)
        if (c.Cut && c.Cut->LayerInd >= 0)
            indexes.insert(c.Cut->LayerInd);
    std::vector<TSeg> lower;
    for (int index : indexes) {
        std::vector<TSeg> own;
        for (const TSeg &c : ACuts)
            if (c.Cut && c.Cut->LayerInd == index)
                own.push_back(c);
        own = SplitSegs(SplitSegs(own, own, true), lower, true);
        auto layer = std::make_unique<TCuttingLayer>();
        layer->FullHeightProfileSize = SeparatorHalfWidth(ASeparator);
        layer->Profile = ASeparator;
        for (const TSeg &p : own) {
            layer->Contour().AddLine(p.P1, p.P2);
            layer->Sources.push_back(p.Source);
        }
        lower.insert(lower.end(), own.begin(), own.end());
        layers.push_back(std::move(layer));
    }
    auto frameLayer = [&](std::initializer_list<std::pair<T2DPoint, T2DPoint>> Lines, TParamFurnProfileEnd *P,
                          double Insert) {
        auto layer = std::make_unique<TCuttingLayer>();
        layer->IsFrameLayer = true;
        if (P) {
            layer->Profile = P;
            layer->FullHeightProfileSize = P->X2() - Insert;
        }
        for (const auto &l : Lines) {
            layer->Contour().AddLine(l.first, l.second);
            layer->Sources.push_back({});
        }
        layers.insert(layers.begin(), std::move(layer));
    };
    frameLayer({{{W, H}, {0, H}}}, ABox ? ABox->Profile_Top : nullptr, ABox ? ABox->FrameInsert.Top : 0);
    frameLayer({{{0, 0}, {W, 0}}}, ABox ? ABox->Profile_Bottom : nullptr, ABox ? ABox->FrameInsert.Bottom : 0);
    frameLayer({{{0, H}, {0, 0}}, {{W, 0}, {W, H}}}, ABox ? ABox->Profile_Vert : nullptr,
               ABox ? ABox->FrameInsert.Left : 0);
    return layers;
}

// A line data with its strips for every line, the upper layers first. The
// strips' caps look at the divided contour (every cut and door edge cut at
// every meeting), which a layer's lines leave once done.
TCuttingLineDatas MakeLineDatas(TCuttingLayers &ALayers, const std::vector<TSeg> &ACuts, double W, double H,
                                const QString &AName)
{
    std::vector<TSeg> all = ACuts;
    for (const auto &[a, b] : {std::pair<T2DPoint, T2DPoint>{{0, 0}, {W, 0}},
                               {{W, 0}, {W, H}},
                               {{W, H}, {0, H}},
                               {{0, H}, {0, 0}}})
        all.push_back({a, b, nullptr, {}});
    std::vector<TSeg> divided = SplitSegs(all, all, false);

    TCuttingLineDatas datas;
    for (auto it = ALayers.rbegin(); it != ALayers.rend(); ++it) {
        TCuttingLayer &layer = **it;
        const double f = layer.FullHeightProfileSize;
        for (int i = 0; i < layer.Contour().Count(); ++i) {
            const T2DLine &line = layer.Contour().Objects(i)->AsLine();
            auto data = std::make_unique<TCuttingLineData>();
            data->CenterLine.Pos1 = line.Pos1;
            data->CenterLine.Pos2 = line.Pos2;
            data->Source = layer.Sources[size_t(i)];
            data->CuttingLayer = &layer;
            data->Name_SeparateProfile = AName;
            const T2DPoint a = line.Pos1, b = line.Pos2, d = Dir(a, b);
            for (const bool left : {true, false}) {
                const T2DPoint capEnd = CapDir(b, d, a, b, left, divided);
                const T2DPoint capStart = CapDir(a, Negate2D(d), a, b, !left, divided);
                MakeStrip(left ? data->ContourLowHeightProfileLeft : data->ContourLowHeightProfileRight, a, b, left,
                          LowStrip, capStart, capEnd);
                if (std::abs(f) >= Tol)
                    MakeStrip(left ? data->ContourFullHeightProfileLeft : data->ContourFullHeightProfileRight, a, b,
                              left, f, capStart, capEnd);
            }
            datas.push_back(std::move(data));
        }
        std::erase_if(divided, [&](const TSeg &n) {
            for (const T2DElement *e : layer.Contour()) {
                const T2DLine &l = e->AsLine();
                if (OnSegment(n.P1, l.Pos1, l.Pos2) && OnSegment(n.P2, l.Pos1, l.Pos2))
                    return true;
            }
            return false;
        });
    }
    return datas;
}

// Strips give way to the lines of their own layer they end on and to every
// line of a lower layer (ADatas in their order, upper layers first).
void TrimStrips(TCuttingLineDatas &ADatas, const TCuttingLayers &ALayers)
{
    auto layerIndex = [&](const TCuttingLayer *L) {
        for (size_t i = 0; i < ALayers.size(); ++i)
            if (ALayers[i].get() == L)
                return i;
        return ALayers.size();
    };
    auto trim = [](TCuttingLineData &A, const TCuttingLineData &B) {
        for (T2DElemList *a : {&A.ContourFullHeightProfileLeft, &A.ContourFullHeightProfileRight})
            for (const T2DElemList *b : {&B.ContourFullHeightProfileLeft, &B.ContourFullHeightProfileRight})
                Subtract(*a, *b);
        for (T2DElemList *a : {&A.ContourLowHeightProfileLeft, &A.ContourLowHeightProfileRight})
            for (const T2DElemList *b : {&B.ContourLowHeightProfileLeft, &B.ContourLowHeightProfileRight})
                Subtract(*a, *b);
    };
    for (auto &aPtr : ADatas) {
        TCuttingLineData &A = *aPtr;
        const size_t la = layerIndex(A.CuttingLayer);
        for (const auto &bPtr : ADatas) {
            const TCuttingLineData &B = *bPtr;
            if (&A == &B)
                continue;
            const size_t lb = layerIndex(B.CuttingLayer);
            if (lb < la || (lb == la && TouchesLine(A.CenterLine.Pos1, A.CenterLine.Pos2, B.CenterLine.Pos1,
                                                    B.CenterLine.Pos2, B.Source)))
                trim(A, B);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
TFurnDoorCutting::TFurnDoorCutting() : FCuttingParams(std::make_unique<TAdvCuttingParams>())
{
    FCuttingParams->Name_Panel_Insert = QStringLiteral("NAME_INSERT");
    FCuttingParams->Name_Profile_Separate = QStringLiteral("NAME_SEPARATE_PROFILE");
    FCuttingParams->Name_Profile_Compactor = QStringLiteral("NAME_COMPACTOR_PROFILE");
    TParamFurnProfileEnd separator;
    separator.SetMaterial(QStringLiteral("TEMP PROFILE"));
    separator.SetX1(11);
    separator.SetX2(10);
    separator.SetY1(15);
    separator.SetY2(2.5);
    separator.SetT(10);
    FCuttingParams->SetProfile_Separator(&separator);
}

TFurnDoorCutting::~TFurnDoorCutting() = default;

std::unique_ptr<TFurnDrCustom> TFurnDoorCutting::Create()
{
    return std::make_unique<TFurnDoorCutting>();
}

TDoorParamsCutting *TFurnDoorCutting::Params() const noexcept
{
    return qobject_cast<TDoorParamsCutting *>(ParamsBase);
}

void TFurnDoorCutting::SetCuttingParams(const TAdvCuttingParams *Value)
{
    FCuttingParams->Assign(Value);
    if (!FCuttingParams->Profile_High_Setup)
        FCuttingParams->SetProfile_High(nullptr);
    if (!FCuttingParams->Profile_Middle_Setup)
        FCuttingParams->SetProfile_Middle(nullptr);
    if (!FCuttingParams->Profile_Low_Setup)
        FCuttingParams->SetProfile_Low(nullptr);
}

void TFurnDoorCutting::SetFrameFilling(const TDoorParamsCustom *AFrameParams, bool AMirrorMissingDoors)
{
    if (auto *frame = qobject_cast<const TDoorParamsCombo *>(AFrameParams))
        SetCuttingParams(frame->CuttingParams());
    MirrorMissingDoors = AMirrorMissingDoors;
}

bool TFurnDoorCutting::Make()
{
    bool cancel = false;
    if (OnProgress)
        DoProgress(cancel, TranslateText("Создание боковых панелей"), 0);
    if (cancel)
        return false;
    for (int i = 0; i < GabaritsDoors().Count(); ++i) {
        TGabaritsDoor *box = GabaritsDoors()[i];
        MakeDoor(box->Gabs, i, box);
    }
    if (OnProgress)
        DoProgress(cancel, TranslateText("Дверь создана"), 100);
    return true;
}

TAnimBlock3D *TFurnDoorCutting::MakeDoor(const TRange3d &AGabs, int ADoorIndex, TGabaritsDoor *AGabaritsDoor)
{
    const TDoorParamsCutting *params = Params();
    if (!params)
        throw Exception(QStringLiteral("The cutting door builder has no cutting door design"));
    const TAdvCuttingParams &cp = *FCuttingParams;
    const double W = AGabs.Width(), H = AGabs.Height();

    TAnimBlock3D *block = CreateDoorBlock();
    block->SetName(params->Name());
    block->SetPosition(TVector3d(AGabs.Min.x, AGabs.Min.y, 0));
    // The block's box is worked out once its door is complete, not again for
    // every body added to it.
    struct TUpdateGuard
    {
        TObject3D *Obj;
        ~TUpdateGuard() { Obj->EndUpdate(); }
    } guard{block};
    block->BeginUpdate();

    bool mirror = false;
    const TDoorParamsCuttingDoors &doors = *params->Doors();
    const TDoorParamsCuttingDoor *layout = doors.DoorLayout(ADoorIndex, MirrorMissingDoors, &mirror);
    const TGabaritsDoor *box =
        ADoorIndex < 0 ? (GabaritsDoors().Count() > 0 ? GabaritsDoors()[0] : nullptr) : AGabaritsDoor;
    TParamFurnCustom *separator = cp.Profile_Separator();

    const std::vector<TSeg> cuts = CollectCuts(doors, *layout, mirror, GabaritsDoors(), AGabs);
    TCuttingLayers layers = MakeLayers(cuts, separator, box, W, H);
    TCuttingLineDatas datas = MakeLineDatas(layers, cuts, W, H, cp.Name_Profile_Separate);
    TrimStrips(datas, layers);

    // Profiles along the cuts.
    for (const auto &data : datas)
        if (!data->CuttingLayer->IsFrameLayer)
            MakeSeparateProfiles(*data, separator, block);

    // Fields: the door face less the narrow strips.
    std::vector<const T2DElemList *> strips;
    for (const auto &data : datas)
        for (const T2DElemList *l : {&data->ContourLowHeightProfileLeft, &data->ContourLowHeightProfileRight})
            if (l->Count() > 0)
                strips.push_back(l);
    TContoursList fields;
    CuttingFields(W, H, strips, fields);

    const std::vector<TFurnPanel *> panels = CreatePanels(fields, block, layers, mirror, W, H, *layout);
    for (TFurnPanel *panel : panels) {
        if (!ForEditor)
            MakeCompactors(*panel, block, W, H);
        // The contour starts at the panel's origin; nothing moves in the world.
        T2DPoint mn, mx;
        panel->Contour().Gabarits(mn, mx);
        panel->Contour().Move(Negate2D(mn));
        panel->SetPosition(TVector3d(mn.x, mn.y, 0));
        panel->Build();
    }

    // Centred in the box's depth and handed to the box.
    const double midZ = (AGabs.Min.z + AGabs.Max.z) / 2;
    for (int i = 0; i < block->Count(); ++i) {
        TObject3D *o = block->GetObjectByIndex(i);
        const TRange3d wb = WorldBoxOf(o);
        o->SetPositionZ(o->PositionZ() + midZ - (wb.Min.z + wb.Max.z) / 2);
        if (AGabaritsDoor)
            AGabaritsDoor->MoveObjects().Add(o);
    }
    return block;
}

// ---------------------------------------------------------------------------
namespace {

// The span [U0, U1] of the strips along the line from A in direction D.
bool StripSpan(const std::vector<const T2DElemList *> &AStrips, const T2DPoint &A, const T2DPoint &D, double &U0,
               double &U1)
{
    bool any = false;
    for (const T2DElemList *l : AStrips)
        for (const T2DElement *e : *l)
            if (e && e->IsLine())
                for (const T2DPoint &p : {e->AsLine().Pos1, e->AsLine().Pos2}) {
                    const double u = Dot2D(p - A, D);
                    U0 = any ? std::min(U0, u) : u;
                    U1 = any ? std::max(U1, u) : u;
                    any = true;
                }
    return any;
}

// The ends of the strips (their lines across the centre line) as clip planes
// of the body, each keeping the side towards the body's middle.
void AddEndPlanes(TExtrusionBody *ABody, const std::vector<const T2DElemList *> &AStrips, const T2DPoint &D)
{
    const TMatrix4 &toBody = ABody->InvLocalMatrix();
    const double half = ABody->Thickness() / 2;
    for (const T2DElemList *l : AStrips)
        for (const T2DElement *e : *l) {
            if (!e || !e->IsLine())
                continue;
            const T2DLine &cap = e->AsLine();
            if (std::abs(Cross2D(Dir(cap.Pos1, cap.Pos2), D)) < Tol)
                continue;
            const TVector3d a = VectorTransform(cap.Pos1.ToVector(), toBody);
            const TVector3d b = VectorTransform(cap.Pos2.ToVector(), toBody);
            const TVector3d c = VectorTransform(cap.Pos2.ToVector() + TVector3d(0, 0, 10), toBody);
            TPlane plane{};
            PlaneFromPoints(a, b, c, plane);
            if (std::abs(plane.N.z) > AngleTol) {
                const double t = -plane.d / plane.N.z;
                // A square cap at an end of the body cuts nothing.
                const double slant = std::hypot(plane.N.x, plane.N.y) / std::abs(plane.N.z);
                if (slant < AngleTol && (std::abs(t) < Tol || std::abs(t - 2 * half) < Tol))
                    continue;
                if ((t <= half) != (plane.N.z >= 0)) {
                    plane.N = plane.N * -1.0;
                    plane.d = -plane.d;
                }
            }
            if (ABody->ClipPlanes().IndexOf(plane) < 0)
                ABody->ClipPlanes().Add(plane);
        }
}

// Whether the strip holds P. A strip of lines is read by the crossings of a
// ray along x, counted half-open, so that a point on its edge gets the same
// answer at every call (the list's own test casts a random ray, and the
// sides of pieces along another strip's edge would come out either way);
// arcs go to the list's test.
bool StripHolds(const T2DElemList &AStrip, const T2DPoint &P)
{
    bool in = false;
    for (const T2DElement *e : AStrip) {
        if (!e || !e->IsLine())
            return AStrip.IsPointInside(P);
        const T2DPoint &a = e->AsLine().Pos1, &b = e->AsLine().Pos2;
        if ((a.y > P.y) != (b.y > P.y) && P.x < a.x + (b.x - a.x) * (P.y - a.y) / (b.y - a.y))
            in = !in;
    }
    return in;
}

// How many strips hold P.
int StripsHolding(const T2DPoint &P, const std::vector<const T2DElemList *> &AStrips,
                  const std::vector<std::pair<T2DPoint, T2DPoint>> &ABoxes)
{
    int n = 0;
    for (size_t i = 0; i < AStrips.size(); ++i)
        if (IsPointInRect2D(P, ABoxes[i].first, ABoxes[i].second) && StripHolds(*AStrips[i], P))
            ++n;
    return n;
}

bool PointInPolygon(const std::vector<T2DPoint> &Pts, const T2DPoint &P)
{
    T2DElemList l;
    AddPolygon(l, Pts);
    return l.IsPointInside(P);
}

// Merges the lines of AList that overlap along one line, as
// MergeOverlappingElements, but only where every end of each lies within
// the tolerance of the other's line: two sides of strips at a slightly
// different slant that meet end to end are no line, and a line covering both
// would stop short of where the longer one's neighbour goes on.
void MergeRunsAlong(T2DElemList &AList)
{
    const auto along = [](const T2DLine &A, const T2DLine &B) {
        const T2DPoint d = B.Pos2 - B.Pos1;
        const double len = d.Length();
        return len > 0 && std::abs(Cross2D(d, A.Pos1 - B.Pos1)) <= Tol * len &&
               std::abs(Cross2D(d, A.Pos2 - B.Pos1)) <= Tol * len;
    };
    // Lines that only meet end to end stay apart: the point where they meet
    // may be where a third piece leaves, and the merged line, on one of the
    // two lines, may pass it by more than the tolerance.
    const auto overlap = [](const T2DLine &A, const T2DLine &B) {
        const T2DPoint d = A.Pos2 - A.Pos1;
        const double len = d.Length();
        const double b1 = Dot2D(B.Pos1 - A.Pos1, d) / len, b2 = Dot2D(B.Pos2 - A.Pos1, d) / len;
        return std::min(len, std::max(b1, b2)) - std::max(0.0, std::min(b1, b2)) > Tol;
    };
    for (int i = 0; i < AList.Count(); ++i) {
        T2DElement *p = AList.Objects(i);
        if (!p || !p->IsLine())
            continue;
        for (int j = i + 1; j < AList.Count(); ++j) {
            const T2DElement *q = AList.Objects(j);
            if (!q || !q->IsLine() || !along(p->AsLine(), q->AsLine()) || !along(q->AsLine(), p->AsLine()) ||
                !overlap(p->AsLine(), q->AsLine()))
                continue;
            const std::unique_ptr<T2DLine> merged = MergeCollinearLines(p->AsLine(), q->AsLine());
            if (!merged)
                continue;
            AList.Delete(j);
            merged->Data = p->Data;
            p->Assign(*merged);
            j = i;   // again from i + 1
        }
    }
}

// Moves the start of line B onto the end of line A where they lie apart
// (by no more than GapTol): a field's boundary is chained end to start.
void JoinEnds(const T2DElement &A, T2DElement &B)
{
    T2DPoint e, s;
    GetElemEndPoint(A, false, e);
    GetElemEndPoint(B, true, s);
    if (B.IsLine() && (e.x != s.x || e.y != s.y) && Distance2D(e, s) <= GapTol)
        B.AsLine().Pos1 = e;
}

// Keeps of AEdges (each running with its field on its left) only the closed
// loops they form, loop after loop. From a point that several edges leave
// the walk turns left the most, so that it keeps to one field where fields
// touch at a corner; an edge that leads nowhere is dropped, and where two
// pieces of strips that nearly coincide both lead from one point to another
// the loop takes one of them and the other, left open, is dropped. Without
// this such a piece would lead the ordering off the field's boundary and
// the field would be lost.
void KeepFieldLoops(T2DElemList &AEdges)
{
    struct TEdge
    {
        T2DPoint S, E, M, Out, In;   // the ends, the middle, the directions leaving S and reaching E
        int InPath = -1;
        bool Used = false;
        int Back = -1; // the edge running back along it, never taken straight after it
    };
    std::vector<TEdge> edges;
    std::vector<T2DElement *> elems;
    for (T2DElement *e : AEdges) {
        if (!e)
            continue;
        TEdge t;
        GetElemEndPoint(*e, true, t.S);
        GetElemEndPoint(*e, false, t.E);
        T2DPoint m;
        OffsetMidPoint(*e, m, 0);
        t.M = m;
        t.Out = e->IsLine() ? t.E - t.S : m - t.S;
        t.In = e->IsLine() ? t.E - t.S : t.E - m;
        edges.push_back(t);
        elems.push_back(e);
    }
    const int n = int(edges.size());
    // By the start's x, to find the edges leaving a point.
    std::vector<int> byX(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        byX[size_t(i)] = i;
    std::sort(byX.begin(), byX.end(), [&](int a, int b) { return edges[size_t(a)].S.x < edges[size_t(b)].S.x; });
    // The edges leaving P, or with AGap those whose start lies within AGap of it.
    const auto leaving = [&](const T2DPoint &P, double AGap, auto &&F) {
        const double r = std::max(AGap, 2 * Tol);
        auto it = std::lower_bound(byX.begin(), byX.end(), P.x - r,
                                   [&](int a, double x) { return edges[size_t(a)].S.x < x; });
        for (; it != byX.end() && edges[size_t(*it)].S.x <= P.x + r; ++it)
            if (AGap > 0 ? Distance2D(edges[size_t(*it)].S, P) <= AGap : IsEqualPoints2D(edges[size_t(*it)].S, P))
                F(*it);
    };

    std::vector<int> order, path;
    for (int first = 0; first < n; ++first) {
        if (edges[size_t(first)].Used)
            continue;
        edges[size_t(first)].Used = true;
        edges[size_t(first)].InPath = 0;
        path.assign(1, first);
        while (!path.empty()) {
            const TEdge &last = edges[size_t(path.back())];
            const T2DPoint p = last.E;
            // Back where the path passed: the loop since then is closed.
            int from = -1, best = -1;
            double bestTurn = 0;
            const auto look = [&](double AGap) {
                leaving(p, AGap, [&](int j) {
                    const TEdge &c = edges[size_t(j)];
                    if (c.InPath >= 0)
                        from = std::max(from, c.InPath);
                    else if (!c.Used && j != last.Back) {
                        const double turn = std::atan2(Cross2D(last.In, c.Out), Dot2D(last.In, c.Out));
                        if (best < 0 || turn > bestTurn) {
                            best = j;
                            bestTurn = turn;
                        }
                    }
                });
            };
            look(0);
            // Nothing leaves the point: the boundary goes on from a start a
            // few tolerances off, where strips nearly meeting were cut at
            // points that miss each other; the gap is closed below.
            if (from < 0 && best < 0)
                look(GapTol);
            // Still nothing: the line ran on past where the boundary turns
            // back, into a wedge between two strips' lines that diverge by
            // less than the tolerance over most of its length, whose other
            // side was taken for covered. The boundary goes on from the start
            // lying within GapTol of the line farthest along it, the line cut
            // short there.
            if (from < 0 && best < 0 && elems[size_t(path.back())]->IsLine()) {
                TEdge &dead = edges[size_t(path.back())];
                const T2DPoint d = dead.E - dead.S;
                const double len2 = Dot2D(d, d);
                double far = 0;
                int next = -1;
                auto it = std::lower_bound(byX.begin(), byX.end(), std::min(dead.S.x, dead.E.x) - GapTol,
                                           [&](int a, double x) { return edges[size_t(a)].S.x < x; });
                for (; it != byX.end() && edges[size_t(*it)].S.x <= std::max(dead.S.x, dead.E.x) + GapTol; ++it) {
                    const TEdge &c = edges[size_t(*it)];
                    if (*it == path.back() || (c.Used && c.InPath < 0) || Distance2D(c.S, dead.S) <= GapTol ||
                        DistanceToSegment2D(c.S, dead.S, dead.E) > GapTol)
                        continue;
                    const double t = len2 > 0 ? Dot2D(c.S - dead.S, d) / len2 : 0;
                    if (next < 0 || t > far) {
                        next = *it;
                        far = t;
                    }
                }
                if (next >= 0) {
                    dead.E = edges[size_t(next)].S;
                    dead.M = (dead.S + dead.E) / 2.0;
                    elems[size_t(path.back())]->AsLine().Pos2 = dead.E;
                    if (edges[size_t(next)].InPath >= 0)
                        from = edges[size_t(next)].InPath;
                    else
                        best = next;
                }
            }
            // Or the line stopped short, at the corner of a wedge whose
            // other side ran past it: the boundary goes on along the line
            // passing within GapTol of the point, from there.
            if (from < 0 && best < 0) {
                const TEdge &dead = edges[size_t(path.back())];
                for (int j = 0; j < n; ++j) {
                    const TEdge &c = edges[size_t(j)];
                    if (c.Used || !elems[size_t(j)]->IsLine() || Distance2D(c.S, p) <= GapTol ||
                        Distance2D(c.E, p) <= GapTol || DistanceToSegment2D(p, c.S, c.E) > GapTol)
                        continue;
                    const double turn = std::atan2(Cross2D(dead.In, c.Out), Dot2D(dead.In, c.Out));
                    if (best < 0 || turn > bestTurn) {
                        best = j;
                        bestTurn = turn;
                    }
                }
                if (best >= 0) {
                    TEdge &c = edges[size_t(best)];
                    c.S = p;
                    c.M = (c.S + c.E) / 2.0;
                    elems[size_t(best)]->AsLine().Pos1 = p;
                    std::sort(byX.begin(), byX.end(),
                              [&](int a, int b) { return edges[size_t(a)].S.x < edges[size_t(b)].S.x; });
                }
            }
            if (from >= 0) {
                // The loop's edges joined end to start; a loop narrower than
                // two tolerances (one side of a strip and a piece of another's
                // running back along it) bounds no field.
                double twiceArea = 0, length = 0;
                for (size_t k = size_t(from); k < path.size(); ++k) {
                    const size_t next = k + 1 < path.size() ? k + 1 : size_t(from);
                    JoinEnds(*elems[size_t(path[k])], *elems[size_t(path[next])]);
                    const TEdge &c = edges[size_t(path[k])];
                    const T2DPoint &o = edges[size_t(path[size_t(from)])].S;
                    twiceArea += Cross2D(c.S - o, c.M - o) + Cross2D(c.M - o, c.E - o);
                    length += Distance2D(c.S, c.M) + Distance2D(c.M, c.E);
                }
                // A loop of two edges running back and forth is the two
                // sides of a strip narrower than the tolerance there: each
                // may yet bound the field on its side, so both are free
                // again (once), only never the one straight after the other.
                const bool field = std::abs(twiceArea) > 2 * Tol * length;
                const bool backAndForth = !field && path.size() - size_t(from) == 2 &&
                                          edges[size_t(path[size_t(from)])].Back < 0 &&
                                          edges[size_t(path[size_t(from) + 1])].Back < 0;
                for (size_t k = size_t(from); k < path.size(); ++k) {
                    if (field)
                        order.push_back(path[k]);
                    edges[size_t(path[k])].InPath = -1;
                }
                if (backAndForth) {
                    TEdge &a = edges[size_t(path[size_t(from)])], &b = edges[size_t(path[size_t(from) + 1])];
                    a.Back = path[size_t(from) + 1];
                    b.Back = path[size_t(from)];
                    a.Used = b.Used = false;
                }
                path.resize(size_t(from));
            } else if (best >= 0) {
                edges[size_t(best)].Used = true;
                edges[size_t(best)].InPath = int(path.size());
                path.push_back(best);
            } else {
                // A dead end: the edge is dropped, the walk goes on from its start.
                edges[size_t(path.back())].InPath = -1;
                path.pop_back();
            }
        }
    }
    std::vector<bool> kept(size_t(n), false);
    for (int i : order)
        kept[size_t(i)] = true;
    // The loops' edges in order, the others freed.
    const bool owns = AEdges.OwnsObjects();
    AEdges.SetOwnsObjects(false);
    AEdges.Clear();
    AEdges.SetOwnsObjects(owns);
    for (int i : order)
        AEdges.Add(elems[size_t(i)]);
    for (int i = 0; i < n; ++i)
        if (owns && !kept[size_t(i)])
            delete elems[size_t(i)];
}

// Corners of strips nearer than SnapTol to each other become one, those as
// near to the door's edge move onto it. Strips of a narrow fan end almost at
// one point and a strip's corner may stop a hair inside the door: the
// pieces between such points are shorter than the tests of the cut can
// tell apart, and the fields' boundaries would miss each other there.
void SnapStripCorners(std::vector<T2DElemList> &AStrips, double W, double H)
{
    std::vector<T2DPoint *> ends;
    for (T2DElemList &l : AStrips)
        for (T2DElement *e : l)
            if (e && e->IsLine()) {
                ends.push_back(&e->AsLine().Pos1);
                ends.push_back(&e->AsLine().Pos2);
            }
    // In order of x, so that the corners near a point are the last ones kept,
    // and whatever order the strips come in.
    std::sort(ends.begin(), ends.end(),
              [](const T2DPoint *a, const T2DPoint *b) { return a->x < b->x || (a->x == b->x && a->y < b->y); });
    struct TCorner
    {
        double X;     // the x it had
        T2DPoint At;  // where it went
    };
    std::vector<TCorner> corners;
    for (T2DPoint *p : ends) {
        const auto from = std::lower_bound(corners.begin(), corners.end(), p->x - 2 * SnapTol,
                                           [](const TCorner &c, double x) { return c.X < x; });
        const auto same = std::find_if(from, corners.end(), [&](const TCorner &c) { return Distance2D(*p, c.At) < SnapTol; });
        if (same != corners.end()) {
            *p = same->At;
            continue;
        }
        const double x = p->x;
        for (auto [v, edge] : {std::pair<double *, double>{&p->x, 0}, {&p->x, W}, {&p->y, 0}, {&p->y, H}})
            if (std::abs(*v - edge) < SnapTol)
                *v = edge;
        corners.push_back({x, *p});
    }
}

// Lines whose directions lie within GeomAccuracy of each other are never cut
// at their crossing by the splitting, which takes them for parallel: a
// band's square end across a door edge it nearly runs along, or the sides
// of two bands of a narrow fan, would leave a field's boundary open there
// and the field would be lost. Each list of ALists gets such lines cut at
// their crossings (the same point on both), apart from where a line already
// ends.
void CutAtFlatCrossings(const std::vector<T2DElemList *> &ALists)
{
    struct TRef
    {
        int List, Index;
        T2DPoint A, B, Min, Max;
    };
    std::vector<TRef> lines;
    for (int k = 0; k < int(ALists.size()); ++k)
        for (int i = 0; i < ALists[size_t(k)]->Count(); ++i) {
            const T2DElement *e = ALists[size_t(k)]->Objects(i);
            if (e && e->IsLine() && Distance2D(e->AsLine().Pos1, e->AsLine().Pos2) > Tol) {
                const T2DPoint a = e->AsLine().Pos1, b = e->AsLine().Pos2;
                lines.push_back({k, i, a, b, {std::min(a.x, b.x), std::min(a.y, b.y)},
                                 {std::max(a.x, b.x), std::max(a.y, b.y)}});
            }
        }
    std::vector<std::vector<T2DPoint>> cuts(lines.size());
    const auto offer = [&](size_t L, const T2DPoint &X) {
        if (!IsEqualPoints2D(X, lines[L].A) && !IsEqualPoints2D(X, lines[L].B))
            cuts[L].push_back(X);
    };
    // Pairs whose boxes overlap, found in order of the boxes' left sides.
    std::vector<size_t> byX(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        byX[i] = i;
    std::sort(byX.begin(), byX.end(), [&](size_t a, size_t b) { return lines[a].Min.x < lines[b].Min.x; });
    for (size_t a = 0; a < byX.size(); ++a)
        for (size_t b = a + 1; b < byX.size() && lines[byX[b]].Min.x <= lines[byX[a]].Max.x; ++b) {
            const size_t i = std::min(byX[a], byX[b]), j = std::max(byX[a], byX[b]);
            const TRef &p = lines[i], &q = lines[j];
            if (p.Min.y > q.Max.y || q.Min.y > p.Max.y)
                continue;
            T2DPoint x;
            if (IntersectSegments2D(p.A, p.B, q.A, q.B, x))
                continue;
            const T2DPoint u = p.B - p.A, v = q.B - q.A;
            const double a1 = Cross2D(v, p.A - q.A), a2 = Cross2D(v, p.B - q.A);
            const double b1 = Cross2D(u, q.A - p.A), b2 = Cross2D(u, q.B - p.A);
            if (!((a1 < 0 && a2 > 0) || (a1 > 0 && a2 < 0)) || !((b1 < 0 && b2 > 0) || (b1 > 0 && b2 < 0)))
                continue;
            x = AddScaled2D(p.A, u, a1 / (a1 - a2));
            offer(i, x);
            offer(j, x);
        }
    for (int k = 0; k < int(ALists.size()); ++k) {
        T2DElemList &list = *ALists[size_t(k)];
        bool any = false;
        for (size_t l = 0; l < lines.size(); ++l)
            any = any || (lines[l].List == k && !cuts[l].empty());
        if (!any)
            continue;
        T2DElemList rebuilt;
        size_t l = 0;
        for (int i = 0; i < list.Count(); ++i) {
            while (l < lines.size() && (lines[l].List < k || (lines[l].List == k && lines[l].Index < i)))
                ++l;
            const T2DElement *e = list.Objects(i);
            if (l < lines.size() && lines[l].List == k && lines[l].Index == i && !cuts[l].empty()) {
                const TRef &r = lines[l];
                std::vector<T2DPoint> &c = cuts[l];
                const T2DPoint d = r.B - r.A;
                std::sort(c.begin(), c.end(),
                          [&](const T2DPoint &m, const T2DPoint &n) { return Dot2D(m - r.A, d) < Dot2D(n - r.A, d); });
                T2DPoint from = r.A;
                for (const T2DPoint &to : c)
                    if (!IsEqualPoints2D(from, to)) {
                        rebuilt.AddLine(from, to);
                        from = to;
                    }
                rebuilt.AddLine(from, r.B);
            } else if (e) {
                rebuilt.Add(e->MakeCopy());
            }
        }
        list.Clear();
        list.AddList(rebuilt, true);
    }
}

} // namespace

void TFurnDoorCutting::MakeSeparateProfiles(const TCuttingLineData &AData, TParamFurnCustom *AProfile,
                                            TAnimBlock3D *ABlock)
{
    const T2DElemList &left = AData.ContourFullHeightProfileLeft, &right = AData.ContourFullHeightProfileRight;
    if (ForEditor) {
        for (const T2DElemList *strip : {&left, &right}) {
            if (strip->Count() == 0)
                continue;
            TFurnPanel *p = CreateFrontPanel(1, 1);
            p->SetOwner(ABlock);
            p->SetName(QStringLiteral("ProfilePanel"));
            p->SetMaterialName(QStringLiteral("ДСП бук 16"));
            p->SetTextureOrientation(ftoHorizontal);
            p->Contour().Assign(*strip);
            p->SetThickness(160);
            p->Build();
        }
        return;
    }
    auto *profile = qobject_cast<TParamFurnProfile *>(AProfile);
    if (!profile)
        return;
    const T2DPoint a = AData.CenterLine.Pos1, d = Dir(a, AData.CenterLine.Pos2);
    const double angle = std::atan2(d.y, d.x);
    auto place = [&](const std::vector<const T2DElemList *> &Strips, bool AFromEnd) {
        double u0 = 0, u1 = 0;
        if (!StripSpan(Strips, a, d, u0, u1) || u1 - u0 < Tol)
            return;
        profile->Prepare(u1 - u0);
        // Built once, with its end planes.
        TExtrusionBody *body = ABlock->Add(TObject3D::Create<TExtrusionBody>(Designer()));
        profile->BuildExtrusion(body);
        body->SetName(AData.Name_SeparateProfile);
        body->RotateX(-Pi / 2);
        body->RotateZ(angle + (AFromEnd ? Pi / 2 : -Pi / 2));
        const T2DPoint at = AddScaled2D(a, d, AFromEnd ? u1 : u0);
        body->SetPosition(TVector3d(at.x, at.y, 0));
        AddEndPlanes(body, Strips, d);
        body->Build();
    };
    if (qobject_cast<TParamFurnProfileEnd *>(profile)) {
        if (left.Count() > 0)
            place({&left}, true);
        if (right.Count() > 0)
            place({&right}, false);
    } else if (qobject_cast<TParamFurnProfileSeparator *>(profile)) {
        place({&left, &right}, false);
    }
}

void TFurnDoorCutting::CuttingFields(double W, double H, const std::vector<const T2DElemList *> &AStrips,
                                     TContoursList &AFields)
{
    // A strip of lines whose part inside the door is narrower than two
    // tolerances on average (twice its area under two tolerances times its
    // length, as a field's loop in KeepFieldLoops) is a line within the
    // tolerance: it parts no fields, and its sides, nearer each other than
    // the splitting tells apart, would bound a field on both sides of one
    // line and lose it.
    const auto sliver = [&](const T2DElemList &AStrip) {
        const T2DElement *prev = AStrip.Count() > 0 ? AStrip.Last() : nullptr;
        for (const T2DElement *e : AStrip) {
            if (!e || !e->IsLine() || !prev || !prev->IsLine() || !IsEqualPoints2D(prev->AsLine().Pos2, e->AsLine().Pos1))
                return false;
            prev = e;
        }
        const std::vector<T2DPoint> in = ClipToRectangle(Points(AStrip), W, H);
        double length = 0;
        for (size_t i = 0; i < in.size(); ++i)
            length += Distance2D(in[i], in[(i + 1) % in.size()]);
        return in.size() >= 3 && 2 * std::abs(SignedArea(in)) < 2 * Tol * length;
    };
    std::vector<const T2DElemList *> parting;
    for (const T2DElemList *s : AStrips)
        if (!sliver(*s))
            parting.push_back(s);
    std::vector<T2DElemList> own(parting.size());
    for (size_t i = 0; i < parting.size(); ++i)
        own[i].AddList(*parting[i], true);
    std::vector<const T2DElemList *> strips;
    for (const T2DElemList &s : own)
        strips.push_back(&s);
    SnapStripCorners(own, W, H);
    T2DElemList door, stripEdges, all;
    door.AddRectangle(W, H);
    for (const T2DElemList *s : strips)
        stripEdges.AddList(*s, true);
    CutAtFlatCrossings({&door, &stripEdges});
    all.SetOwnsObjects(false);
    all.AddList(door, false);
    all.AddList(stripEdges, false);
    T2DElemList doorPieces, stripPieces;
    SplitElementsAtIntersections(door, all, doorPieces);
    SplitElementsAtIntersections(stripEdges, all, stripPieces);

    std::vector<std::pair<T2DPoint, T2DPoint>> boxes;
    for (const T2DElemList *s : strips) {
        T2DPoint mn, mx;
        s->Gabarits(mn, mx);
        boxes.emplace_back(mn - Tol, mx + Tol);
    }
    auto inDoor = [&](const T2DPoint &p) { return p.x > 0 && p.x < W && p.y > 0 && p.y < H; };

    // Every kept piece runs with its field on its left, so that the ordering
    // follows each field round and fields touching at a corner come apart.
    // Collinear pieces merge only with those running the same way (a slit
    // keeps both its sides), and what merged is cut again where other pieces
    // end on it: two pieces meeting end to end there may bound two fields
    // touching at that corner.
    auto inField = [&](const T2DPoint &p) { return inDoor(p) && StripsHolding(p, strips, boxes) == 0; };
    auto fieldOnLeft = [&](T2DElement &e) {
        T2DPoint l, r;
        OffsetMidPoint(e, l, Tol);
        OffsetMidPoint(e, r, -Tol);
        bool left = inField(l), right = inField(r);
        // Within the tolerance of the door's edge one side lies outside the
        // door: the side clear of the strips is then the field's.
        if (left == right && inDoor(l) != inDoor(r)) {
            left = StripsHolding(l, strips, boxes) == 0;
            right = StripsHolding(r, strips, boxes) == 0;
        }
        if (!left && right)
            e.InvertDirection();
    };
    T2DElemList kept[2];
    auto keep = [&](const T2DElement &e) {
        std::unique_ptr<T2DElement> c = e.MakeCopy();
        fieldOnLeft(*c);
        bool forward = true;
        if (c->IsLine()) {
            const T2DPoint d = c->AsLine().Pos2 - c->AsLine().Pos1;
            forward = std::abs(d.x) >= std::abs(d.y) ? d.x > 0 : d.y > 0;
        }
        kept[forward ? 0 : 1].Add(std::move(c));
    };
    for (const T2DElement *e : doorPieces) {
        T2DPoint inner;
        OffsetMidPoint(*e, inner, Tol);
        if (StripsHolding(inner, strips, boxes) == 0)
            keep(*e);
    }
    // A strip's piece inside the door bounds a field where a strip lies on
    // one side of it only. Along the door's edge, within the tolerance and
    // between points where the edge is cut, the door's own piece stands for
    // it. A piece that comes that near the edge elsewhere still bounds the
    // sliver between them (or leads to the edge), though one of its sides
    // may lie outside the door.
    std::vector<T2DPoint> doorCuts;
    for (const T2DElement *e : doorPieces)
        if (e && e->IsLine())
            doorCuts.push_back(e->AsLine().Pos1);
    const auto alongDoorEdge = [&](const T2DElement &e) {
        if (!e.IsLine())
            return false;
        const T2DPoint &a = e.AsLine().Pos1, &b = e.AsLine().Pos2;
        const auto near = [](double u, double v) { return std::abs(u) < Tol && std::abs(v) < Tol; };
        if (!(near(a.x, b.x) || near(a.x - W, b.x - W) || near(a.y, b.y) || near(a.y - H, b.y - H)))
            return false;
        const auto cut = [&](const T2DPoint &p) {
            return std::any_of(doorCuts.begin(), doorCuts.end(), [&](const T2DPoint &q) { return IsEqualPoints2D(p, q); });
        };
        return cut(a) && cut(b);
    };
    // The strips' corners, by x.
    std::vector<T2DPoint> corners;
    for (const T2DElemList *st : strips)
        for (const T2DElement *e : *st)
            if (e && e->IsLine())
                corners.push_back(e->AsLine().Pos1);
    std::sort(corners.begin(), corners.end(), [](const T2DPoint &u, const T2DPoint &v) { return u.x < v.x; });
    for (const T2DElement *e : stripPieces) {
        T2DPoint m, l, r;
        OffsetMidPoint(*e, m, 0);
        if (!inDoor(m) || alongDoorEdge(*e))
            continue;
        OffsetMidPoint(*e, l, Tol);
        OffsetMidPoint(*e, r, -Tol);
        // Strips on both sides: the piece lies inside their union, however
        // many overlap on one side. Unless another strip's corner stops a
        // hair off the line: the wedge between them, narrower than the
        // tolerance in the middle, hides that the line bounds a field beyond
        // the corner. The line is then cut where the corners pass it and each
        // part is kept that has a field on one side.
        if (StripsHolding(l, strips, boxes) > 0 && StripsHolding(r, strips, boxes) > 0) {
            if (!e->IsLine())
                continue;
            const T2DPoint a = e->AsLine().Pos1, d = e->AsLine().Pos2 - a;
            const double len = d.Length();
            std::vector<double> at{0.0, 1.0};
            const auto from = std::lower_bound(corners.begin(), corners.end(), std::min(a.x, a.x + d.x) - GapTol,
                                               [](const T2DPoint &c, double x) { return c.x < x; });
            for (auto it = from; it != corners.end() && it->x <= std::max(a.x, a.x + d.x) + GapTol; ++it) {
                const double t = Dot2D(*it - a, d) / (len * len);
                if (t * len > GapTol && (1 - t) * len > GapTol && DistanceToSegment2D(*it, a, a + d) <= GapTol)
                    at.push_back(t);
            }
            if (at.size() == 2)
                continue;
            std::sort(at.begin(), at.end());
            const T2DPoint n = T2DPoint{-d.y, d.x} * (Tol / len);
            for (size_t k = 0; k + 1 < at.size(); ++k) {
                const T2DPoint q = AddScaled2D(a, d, (at[k] + at[k + 1]) / 2);
                const bool left = inField(q + n), right = inField(q - n);
                if (left == right || (at[k + 1] - at[k]) * len <= Tol)
                    continue;
                T2DLine part(AddScaled2D(a, d, at[k]), AddScaled2D(a, d, at[k + 1]));
                if (!left)
                    part.InvertDirection();
                keep(part);
            }
            continue;
        }
        keep(*e);
    }
    T2DElemList merged, edges;
    for (T2DElemList &k : kept) {
        MergeRunsAlong(k);
        merged.AddList(k, true);
    }
    SplitElementsAtIntersections(merged, merged, edges);
    // A merged line runs along its axis whichever way its parts ran.
    for (T2DElement *e : edges)
        if (e)
            fieldOnLeft(*e);
    KeepFieldLoops(edges);
    AFields.AddAndOrder(edges);
}

namespace {

// The distance from a field's edge with its middle at Mid to the line that
// parts it from its neighbour: how far the panel reaches towards the profile.
double ProfileOffset(const T2DPoint &Mid, const TCuttingLayers &ALayers, const TParamFurnProfileEnd *C)
{
    const TCuttingLayer *nearest = nullptr;
    double best = 0;
    for (const auto &layer : ALayers)
        for (const T2DElement *e : layer->Contour()) {
            const double dist = DistanceToSegment2D(Mid, e->AsLine().Pos1, e->AsLine().Pos2);
            if (!nearest || dist < best) {
                nearest = layer.get();
                best = dist;
            }
        }
    double x = 0;
    if (nearest) {
        const bool frame = nearest->IsFrameLayer;
        if (auto *end = qobject_cast<const TParamFurnProfileEnd *>(nearest->Profile))
            x = (frame ? 0 : end->X1() - end->X2()) + (C ? end->CompactorOffset() : 0);
        else if (auto *sep = qobject_cast<const TParamFurnProfileSeparator *>(nearest->Profile))
            x = (frame ? 0 : (sep->X1() - 2 * sep->X2()) / 2) + (C ? sep->CompactorOffset() : 0);
    }
    return C ? C->X1() - C->X2() + x : x;
}

// The closed contour of lines as points, turned to run clockwise or not.
std::vector<T2DPoint> OrientedPoints(const T2DElemList &AContour, bool AClockwise)
{
    std::vector<T2DPoint> pts = Points(AContour);
    if ((SignedArea(pts) < 0) != AClockwise)
        std::reverse(pts.begin(), pts.end());
    return pts;
}

} // namespace

std::vector<TFurnPanel *> TFurnDoorCutting::CreatePanels(const TContoursList &AFields, TAnimBlock3D *ABlock,
                                                         const TCuttingLayers &ALayers, bool AMirror, double W,
                                                         double H, const TDoorParamsCuttingDoor &ALayout)
{
    const TAdvCuttingParams &cp = *FCuttingParams;
    const TDoorParamsCuttingMaterials &materials = *Params()->Materials();
    std::vector<TFurnPanel *> panels;
    const int n = AFields.Count();
    std::vector<bool> done(size_t(n), false);
    int maxLevel = 0;
    for (int i = 0; i < n; ++i)
        maxLevel = std::max(maxLevel, AFields.Contour(i)->Level());

    // Each edge moved from the strip's side to its own distance from the line.
    auto setBack = [&](const std::vector<T2DPoint> &Pts, const TParamFurnProfileEnd *C) {
        std::vector<double> dist(Pts.size());
        for (size_t k = 0; k < Pts.size(); ++k)
            dist[k] = LowStrip - ProfileOffset(Middle2D(Pts[k], Pts[(k + 1) % Pts.size()]), ALayers, C);
        return OffsetPolygon(Pts, dist);
    };

    for (int level = 0; level <= maxLevel; level += 2)
        for (int i = 0; i < n; ++i) {
            const TOrderedContour *f = AFields.Contour(i);
            if (done[size_t(i)] || f->Level() != level)
                continue;
            done[size_t(i)] = true;
            std::vector<int> holes;
            for (int j = 0; j < n; ++j)
                if (!done[size_t(j)] && AFields.Contour(j)->Level() == level + 1 && AFields.Contour(j)->IsInContour(*f))
                    holes.push_back(j);

            T2DElemList lookup;
            lookup.AddList(*f, true);
            for (int j : holes)
                lookup.AddList(*AFields.Contour(j), true);
            if (AMirror)
                lookup.Transform(T2DMatrix{-1, 0, W, 0, 1, 0});
            const uint8_t k = ALayout.GetContourMaterial(lookup, W, H);
            const TDoorMaterialCustom *mat = k < materials.Count() ? materials.Items(k) : materials.DefaultMaterial();
            const TParamFurnProfileEnd *C = cp.SealingProfile(mat->Thickness());

            // Outer edges move out when their profile is nearer than the strip;
            // the holes the same way towards their lines.
            T2DElemList contour;
            std::vector<T2DPoint> outer = setBack(OrientedPoints(*f, true), C);
            std::reverse(outer.begin(), outer.end());
            AddPolygon(contour, outer);
            for (int j : holes) {
                std::vector<T2DPoint> hole = setBack(OrientedPoints(*AFields.Contour(j), false), C);
                std::reverse(hole.begin(), hole.end());
                AddPolygon(contour, hole);
                done[size_t(j)] = true;
            }
            T2DPoint mn, mx;
            contour.Gabarits(mn, mx);
            if (mn.x < -Tol || mn.y < -Tol || mx.x > W + Tol || mx.y > H + Tol) {
                T2DElemList rect, inside;
                rect.AddRectangle(W, H);
                if (ContoursBooleanTo(contour, rect, BooleanIntersect, inside) && inside.Count() > 0) {
                    contour.Clear();
                    contour.AddList(inside, true);
                    TContoursList::OrderContourList(contour);
                }
            }

            TFurnPanel *panel = CreateFrontPanel(1, 1);
            panel->SetOwner(ABlock);
            panel->Contour().Assign(contour);
            panel->SetName(cp.Name_Panel_Insert);
            panel->SetMaterialName(mat->MaterialName());
            panel->SetThickness(mat->Thickness());
            panel->SetTextureOrientation(mat->TextureOrientation());
            panel->SetMaterialWidth(mat->Width());
            panels.push_back(panel);
        }
    return panels;
}

void TFurnDoorCutting::MakeCompactors(const TFurnPanel &APanel, TAnimBlock3D *ABlock, double W, double H)
{
    TParamFurnProfileEnd *C = FCuttingParams->SealingProfile(APanel.Thickness());
    if (!C)
        return;
    TContoursList nested;
    nested.AddAndOrder(APanel.Contour());
    bool outerDone = false;
    for (int i = 0; i < nested.Count(); ++i) {
        const TOrderedContour *contour = nested.Contour(i);
        double d = 0;
        if (contour->Level() == 0 && !outerDone) {
            d = -C->X2();
            outerDone = true;
        } else if (contour->Level() == 1) {
            d = C->X2();
        } else {
            continue;
        }
        // No sealing runs along the door's own edges.
        std::vector<std::pair<T2DPoint, T2DPoint>> doorEdges;
        for (const T2DElement *e : *contour)
            if (e && e->IsLine() && IsDoorEdge(e->AsLine().Pos1, e->AsLine().Pos2, W, H))
                doorEdges.emplace_back(e->AsLine().Pos1, e->AsLine().Pos2);
        const std::vector<T2DPoint> pts = OrientedPoints(*contour, true);
        const std::vector<T2DPoint> off = OffsetPolygon(pts, std::vector<double>(pts.size(), d));
        for (size_t k = 0; k < off.size(); ++k) {
            T2DPoint a = off[k], b = off[(k + 1) % off.size()];
            const T2DPoint dir = Dir(a, b);
            const bool alongDoor = std::any_of(doorEdges.begin(), doorEdges.end(), [&](const auto &e) {
                return std::abs(Cross2D(Dir(e.first, e.second), dir)) < Tol &&
                       std::abs(DistanceToLine2D(a, e.first, Dir(e.first, e.second)) - std::abs(d)) < Tol;
            });
            if (alongDoor || Distance2D(a, b) < MinLineLength)
                continue;
            const bool inside = PointInPolygon(off, Middle2D(a, b) + dir.PerpCCW());
            if ((inside && d < 0) || (!inside && d > 0))
                std::swap(a, b);
            const T2DPoint u = Dir(a, b);
            C->Prepare(Distance2D(a, b));
            TExtrusionBody *body = ABlock->Add(C->MakeExtrusion(Designer()));
            body->SetName(FCuttingParams->Name_Profile_Compactor);
            body->RotateX(-Pi / 2);
            body->RotateZ(std::atan2(u.y, u.x) - Pi / 2);
            const T2DPoint at = a + u.PerpCCW() * C->X1();
            body->SetPosition(TVector3d(at.x, at.y, 0));
            body->Build();
        }
    }
}
