// Wireframe lines, contours, polygons and prisms of the engine.
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/Triangle3D.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>

namespace legacy::karkas {

namespace {

constexpr double Pi = std::numbers::pi;
// The most chords an arc is cut into: far beyond what a panel's arc needs
// (a full circle of radius 1,000,000 keeps within 1.2 of its chords) and
// small enough that huge radii end.
constexpr int MaxChords = 2048;

double Tol()
{
    return DraftState().DraftTolerance;
}

bool Eq(double A, double B)
{
    return std::fabs(A - B) < Tol();
}

bool SameEnds(const LIN &A, const LIN &B)
{
    return (PntEqual(A.pl1, B.pl1) && PntEqual(A.pl2, B.pl2)) || (PntEqual(A.pl1, B.pl2) && PntEqual(A.pl2, B.pl1));
}

bool SameEnds3D(const ZLine3D &A, const ZLine3D &B)
{
    return (Point3DEqual(A.p1, B.p1) && Point3DEqual(A.p2, B.p2)) ||
           (Point3DEqual(A.p1, B.p2) && Point3DEqual(A.p2, B.p1));
}

// The z of the cross product of the two directions: positive for a left turn, 0 for parallel
// segments. (0,0)-(2,0) followed by (2,0)-(2,3) gives 2 * 3 - 0 * 0 = 6.
double Cross(const LIN &A, const LIN &B)
{
    return (A.xl2() - A.xl1()) * (B.yl2() - B.yl1()) - (A.yl2() - A.yl1()) * (B.xl2() - B.xl1());
}

void GrowBox(ZLine3D &Box, const ZPoint3D &P)
{
    Box.p1.x = std::min(Box.p1.x, P.x);
    Box.p1.y = std::min(Box.p1.y, P.y);
    Box.p1.z = std::min(Box.p1.z, P.z);
    Box.p2.x = std::max(Box.p2.x, P.x);
    Box.p2.y = std::max(Box.p2.y, P.y);
    Box.p2.z = std::max(Box.p2.z, P.z);
}

} // namespace

// The corners are inverted, so the first GrowBox replaces both, and a box that took no point keeps
// p1 above p2.
ZLine3D EmptyBox()
{
    return ZLine3D{0, tpVerh, {1e20, 1e20, 1e20}, {-1e20, -1e20, -1e20}};
}

// ---------------------------------------------------------------------------
// Lines

void TLine3D::Draw() const
{
    TKarkasState &st = KarkasState();
    if (L3D.TipL == 10 || !st.TargetObl)
        return;
    TScena &sc = KarkasScena();
    const LIN l = Line3DToLin(L3D);
    TElement *e = nullptr;
    // Visible lines go to the end and hidden ones to index 0, so hidden lines precede visible ones
    // in the buffer. When the line is refused e stays null and no surface mark is set.
    if (L3D.TipL == 1) {
        if (AddLin(st.TargetObl, st.KarkasColor, sc.TipLinVidim, 0, 0, -1, l))
            e = st.TargetObl->Items(st.TargetObl->Count() - 1);
    } else if (InsertLin(st.TargetObl, 0, sc.ColorNeVidim, uint16_t(sc.TipLinNeVidim), 0, 0, -1, l)) {
        e = st.TargetObl->Items(0);
    }
    if (e)
        e->inkont = L3D.Poverhn == tpVerh ? 1 : (L3D.Poverhn == tpNiz ? 2 : 0);
}

void TSpLine3D::Add(const ZLine3D &L3D)
{
    if (Eq(Distance3D(L3D.p1, L3D.p2), 0))
        return;
    for (const TLine3D &l : Items)
        if (SameEnds3D(l.L3D, L3D))
            return;
    Items.push_back({L3D});
}

void TSpLine3D::Draw() const
{
    for (const TLine3D &l : Items)
        l.Draw();
}

// ---------------------------------------------------------------------------
// Arc records

void TSpParDug::ObratiY()
{
    for (TParDugi &a : Items) {
        a.P1.y = -a.P1.y;
        a.P2.y = -a.P2.y;
        a.PC.y = -a.PC.y;
    }
}

void TSpParDug::SdvigToTP(const Pnt &Tp)
{
    for (TParDugi &a : Items)
        for (ZPoint3D *p : {&a.P1, &a.P2, &a.PC}) {
            p->x -= Tp.xp;
            p->y -= Tp.yp;
        }
}

// The shift is added before the rotation and what is added last acts first: points turn about the
// origin, then move. The points are overwritten, so a second call adds to the first.
void TSpParDug::Affin(double Dx, double Dy, double Dz, double FiX, double FiY, double FiZ)
{
    TSumMatrix &m = KarkasState().KarkasMatrix;
    TMatrixScope keep(m);
    m.LoadOneMatrix();
    m.Sdvig(Dx, Dy, Dz);
    m.Rotate(FiX, FiY, FiZ);
    for (TParDugi &a : Items)
        for (ZPoint3D *p : {&a.P1, &a.P2, &a.PC})
            *p = m.GetKoord(*p);
}

void TSpParDug::ZapolniSpPoint3D()
{
    const TSumMatrix &m = KarkasState().KarkasMatrix;
    for (TParDugi &a : Items) {
        a.P1N = m.GetKoord(a.P1);
        a.P2N = m.GetKoord(a.P2);
        a.PCN = m.GetKoord(a.PC);
    }
}

// ---------------------------------------------------------------------------
// Contours

void TLinKont::Reverse()
{
    std::swap(LL.Tli.pl1, LL.Tli.pl2);
    if (GranDug == gdBegin)
        GranDug = gdEnd;
    else if (GranDug == gdEnd)
        GranDug = gdBegin;
}

void TKontur::Add(const LIN &l, int tl, int FNomDug, TElKont EK, TGranDug GrD)
{
    if (PntEqual(l.pl1, l.pl2))
        return;
    // Seams skip the duplicate test, so one with the same ends as another segment still enters the
    // contour.
    if (tl != 10 && FindSameEnds(l))
        return;
    Items.emplace_back(l, tl, FNomDug, EK, GrD);
}

namespace {

// Two cells may share a key; that costs time but not correctness, as FindSameEnds compares the
// real ends.
uint64_t CellKey(int64_t X, int64_t Y)
{
    return uint64_t(X) * 0x9E3779B97F4A7C15ull ^ uint64_t(Y);
}

bool CellOf(const LIN &L, int64_t &X, int64_t &Y)
{
    // floor keeps cells even across zero: -0.2 goes to cell -1 and 0.2 to cell 0. The negated
    // comparisons below also reject NaN, and the bound keeps the conversion to int64_t defined.
    const double mx = std::floor((L.xl1() + L.xl2()) / 2), my = std::floor((L.yl1() + L.yl2()) / 2);
    if (!(std::fabs(mx) < 9e15) || !(std::fabs(my) < 9e15))
        return false;
    X = int64_t(mx);
    Y = int64_t(my);
    return true;
}

} // namespace

// Indexes the items added since the last call, then looks in the 3 by 3 cells round the middle of
// L: midpoints 2.999 and 3.001 lie in cells 2 and 3, so one cell would not do. A shortened list is
// noticed by its size, a rearranged one of equal length is not; KolElemDoZamik, ObjedOtrezki and
// ZamenaOrient therefore call Touch.
const TLinKont *TKontur::FindSameEnds(const LIN &L)
{
    // Segments whose ends match within the tolerance have midpoints in the
    // same or a neighbouring unit cell.
    if (FIndexed > Items.size())
        Touch();
    for (; FIndexed < Items.size(); ++FIndexed) {
        int64_t x, y;
        if (CellOf(Items[FIndexed].LL.Tli, x, y))
            FIndex.emplace(CellKey(x, y), int(FIndexed));
        else
            FIndex.emplace(0, int(FIndexed));
    }
    int64_t x, y;
    // Neighbouring cells suffice while the tolerance is well under a cell's width; beyond that, or
    // with a middle outside the cell range, the linear search answers.
    if (!CellOf(L, x, y) || DraftState().DraftTolerance >= 0.5)
        return FindLinKont(L);
    for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy) {
            const auto range = FIndex.equal_range(CellKey(x + dx, y + dy));
            for (auto it = range.first; it != range.second; ++it) {
                const TLinKont &k = Items[size_t(it->second)];
                if (SameEnds(k.LL.Tli, L))
                    return &k;
            }
        }
    // Segments beyond the cells' range sit in cell 0's key.
    const auto range = FIndex.equal_range(0);
    for (auto it = range.first; it != range.second; ++it)
        if (SameEnds(Items[size_t(it->second)].LL.Tli, L))
            return &Items[size_t(it->second)];
    return nullptr;
}

const TLinKont *TKontur::FindLinKont(const LIN &L) const
{
    for (const TLinKont &k : Items)
        if (SameEnds(k.LL.Tli, L))
            return &k;
    return nullptr;
}

// Compares the turn at the other corners with that of the first. Straight corners give 0 and pass,
// but a straight first corner sets ref to -1, so collinear neighbours have to be merged
// beforehand, as RazbitNaKontura does. Consecutive segments must already join; an empty contour
// keeps its flag.
void TKontur::SetVipukl()
{
    if (Items.empty())
        return;
    Vipukl = true;
    const size_t n = Items.size();
    double ref = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = Cross(Items[i].LL.Tli, Items[(i + 1) % n].LL.Tli);
        if (i == 0) {
            ref = x <= 0 ? -1 : 1;
            continue;
        }
        if (ref * x < 0) {
            Vipukl = false;
            return;
        }
    }
}

// Lays a line through p, 1e6 long each way, and counts crossings to the left and right; an odd
// count on either side means inside. From the centre of a square it finds 1 and 1, from beside it
// 2 and 0. A crossing at a segment's end could be counted twice, so that direction is dropped and
// another drawn.
TGdePoint TKontur::PointInKontur(const Pnt &p) const
{
    // The same directions on every call, on any thread: the answer repeats.
    std::minstd_rand rng(20261214u);
    // Angles stop at 88 degrees, so the line is not vertical and comparing x alone tells the two
    // sides apart.
    std::uniform_int_distribution<int> whole(0, 88);
    std::uniform_real_distribution<double> between(0.0, 88.0);
    constexpr int WholeTries = 64;
    // After so many directions through segment ends (which random directions
    // between whole degrees all but never meet) the last count stands.
    constexpr int MaxTries = WholeTries + 4096;
    for (int attempt = 0;; ++attempt) {
        const double deg = attempt < WholeTries ? double(whole(rng)) : between(rng);
        const double a = deg * Pi / 180;
        const double c = std::cos(a) * 1e6, s = std::sin(a) * 1e6;
        const LIN test{{p.xp - c, p.yp - s}, {p.xp + c, p.yp + s}};
        int left = 0, right = 0;
        bool again = false;
        for (const TLinKont &k : Items) {
            int n = IntersectSegments;
            Pnt x;
            LinLinIntersect(test, k.LL.Tli, n, x);
            if (n != IntersectOne)
                continue;
            // Tested before the segment ends: a p lying on a vertex is on the border and must not
            // cause another try.
            if (PntEqual(x, p))
                return gpNaGranice;
            if (PntEqual(x, k.LL.Tli.pl1) || PntEqual(x, k.LL.Tli.pl2)) {
                again = true;
                break;
            }
            if (x.xp >= p.xp)
                ++right;
            else
                ++left;
        }
        if (!again || attempt >= MaxTries)
            return (left & 1) || (right & 1) ? gpVnutri : gpSnarugi;
    }
}

// Collects up to two distinct crossings of the flattened L3D with the contour, p1 being the nearer
// to its start when there are two. A crossing at an end of either segment is a touch, reported
// through Kas1 and Kas2, or skipped when VklKasanie is false. A line that flattens to a point
// gives n = 0.
void TKontur::GetPointPrs(const ZLine3D &L3D, bool VklKasanie, int &n, Pnt &p1, Pnt &p2, bool &Kas1,
                          bool &Kas2) const
{
    n = 0;
    Kas1 = Kas2 = false;
    p1 = p2 = Pnt{};
    const LIN t = Line3DToLin(L3D);
    if (PntEqual(t.pl1, t.pl2))
        return;
    for (const TLinKont &k : Items) {
        const LIN &s = k.LL.Tli;
        if (SameEnds(s, t))
            return;
        int code = IntersectSegments;
        Pnt x;
        LinLinIntersect(t, s, code, x);
        if (code != IntersectOne)
            continue;
        // Two segments meeting at a corner both report it; the repeat must not fill the second
        // place.
        if (n == 1 && PntEqual(x, p1))
            continue;
        const bool touch = PntEqual(x, t.pl1) || PntEqual(x, t.pl2) || PntEqual(x, s.pl1) || PntEqual(x, s.pl2);
        if (touch && !VklKasanie)
            continue;
        if (n == 0) {
            p1 = x;
            Kas1 = touch;
            n = 1;
        } else {
            p2 = x;
            Kas2 = touch;
            n = 2;
            const Pnt a = t.pl1;
            auto d2 = [&](const Pnt &q) { return (q.xp - a.xp) * (q.xp - a.xp) + (q.yp - a.yp) * (q.yp - a.yp); };
            if (d2(p2) < d2(p1)) {
                std::swap(p1, p2);
                std::swap(Kas1, Kas2);
            }
            return;
        }
    }
}

// Probes a point 0.01 to one side of the first segment's middle and asks whether it is inside. The
// contour must be closed, and wider there than 0.01.
int TKontur::NaprObhoda() const
{
    if (Items.empty())
        return 0;
    const LIN &l = Items[0].LL.Tli;
    Pnt q;
    PntOffsetFromLin(l, LinMiddle(l), q, 0.01);
    return PointInKontur(q) == gpVnutri ? 1 : -1;
}

// Chains segments from the first one, moving to place i + 1 the later segment that starts or ends
// where segment i ends. Returns the number chained once the end meets the start, leaving them in
// order at the front; 0 means the chain broke. With Del the first segment is then discarded, which
// lets RazbitNaKontura advance past an open chain.
int TKontur::KolElemDoZamik(bool Del)
{
    Touch();
    TDraftValueScope<double> tol(DraftState().DraftTolerance, 0.1);
    if (Items.empty())
        return 0;
    const Pnt s = Items[0].LL.Tli.pl1;
    for (size_t i = 0; i < Items.size(); ++i) {
        const Pnt e = Items[i].LL.Tli.pl2;
        if (PntEqual(e, s))
            return int(i + 1);
        bool found = false;
        for (size_t j = i + 1; j < Items.size(); ++j) {
            TLinKont &k = Items[j];
            if (PntEqual(k.LL.Tli.pl1, e)) {
                k.LL.Tli.pl1 = e;
            } else if (PntEqual(k.LL.Tli.pl2, e)) {
                k.Reverse();
            } else {
                continue;
            }
            // Puts segment j right behind i and keeps the others in order: with i = 0 and j = 3
            // the sequence 0 1 2 3 becomes 0 3 1 2.
            std::rotate(Items.begin() + std::ptrdiff_t(i + 1), Items.begin() + std::ptrdiff_t(j),
                        Items.begin() + std::ptrdiff_t(j + 1));
            found = true;
            break;
        }
        if (!found)
            break;
    }
    if (Del && !Items.empty())
        Items.erase(Items.begin());
    return 0;
}

// Merges neighbours, the last and first included, whose cross product is under 1e-6: (0,0)-(2,0)
// and (2,0)-(5,0) become (0,0)-(5,0). The survivor keeps its own line type and arc number. The
// product is not scaled by length, so tiny segments merge at a real angle too. A merge restarts
// from 0 because erasing shifts the indices, and the shrinking list makes the loop end.
void TKontur::ObjedOtrezki()
{
    Touch();
    size_t i = 0;
    while (Items.size() >= 2 && i < Items.size()) {
        const size_t j = (i + 1) % Items.size();
        if (std::fabs(Cross(Items[i].LL.Tli, Items[j].LL.Tli)) < 1e-6) {
            Items[i].LL.Tli.pl2 = Items[j].LL.Tli.pl2;
            Items.erase(Items.begin() + std::ptrdiff_t(j));
            i = 0;
            continue;
        }
        ++i;
    }
}

// Both steps are needed: flipping the segments alone would leave neighbours that no longer join
// end to start.
void TKontur::ZamenaOrient()
{
    Touch();
    for (TLinKont &k : Items)
        k.Reverse();
    std::reverse(Items.begin(), Items.end());
}

// ---------------------------------------------------------------------------
// Arcs into contours

void AddDugaToKontur(const DUGA &Duga, TKontur &K)
{
    const Pnt c = Duga.pl3;
    const double R = PntDistance(Duga.pl1, c);
    // A point, not an arc: no chords (the step below divides by the radius).
    if (!(R >= 1e-9) || !std::isfinite(R))
        return;
    TKarkasState &st = KarkasState();
    // The number ties the chords to the arc's record and is used up even when no collection is
    // set.
    const int nom = ++st.KarkasNomDug;
    const bool full = PntEqual(Duga.pl1, Duga.pl2);
    const TElKont ek = full ? ekOkr : ekDuga;
    double r = PntAngle(c, Duga.pl1);
    double s = PntAngle(c, Duga.pl2);
    if (s == r)
        s = r + 2 * Pi;
    if (!Duga.ORN)
        std::swap(r, s);
    // Makes the sweep run upwards: from 270 to 90 degrees, s becomes 450, a sweep of 180.
    if (r > s)
        s += 2 * Pi;
    // Keeps the gap between arc and chord within 0.5 until MaxChords takes over: R = 100 gives 2 *
    // acos(0.995), about 0.2, hence 32 chords for a full circle. With R under 0.25 the ratio falls
    // below -1, where acos has no value, so it is clamped.
    const double e = std::clamp(1 - 0.5 / R, -1.0, 1.0);
    const double maxStep = 2 * std::acos(e);
    int n = maxStep > 0 ? int(std::min((s - r) / maxStep, double(MaxChords))) + 1 : MaxChords;
    // With at least 7 chords the first and last, marked gdBegin and gdEnd on an open arc, are
    // different ones.
    n = std::clamp(n, 7, MaxChords);
    const double step = (s - r) / n;
    auto at = [&](double t) { return Pnt{c.xp + R * std::cos(t), c.yp + R * std::sin(t)}; };
    Pnt prev = at(r);
    for (int k = 0; k < n; ++k) {
        const Pnt next = at(r + (k + 1) * step);
        TGranDug g = gdNaDuge;
        if (!full)
            g = k == 0 ? gdBegin : (k == n - 1 ? gdEnd : gdNaDuge);
        K.Add(LIN{prev, next}, 1, nom, ek, g);
        prev = next;
    }
    // P1 and P2 follow the rising angle from Fi1 to Fi2, whatever ORN was, and lie at z = 0 in the
    // contour's plane.
    if (st.KarkasSpParDug) {
        TParDugi a;
        a.Tip = Eq(s - r, 2 * Pi) ? ekOkr : ekDuga;
        a.NomDug = nom;
        a.R = R;
        a.Fi1 = r;
        a.Fi2 = s;
        a.H = 0;
        const Pnt p1 = at(r), p2 = at(s);
        a.P1 = {p1.xp, p1.yp, 0};
        a.P2 = {p2.xp, p2.yp, 0};
        a.PC = {c.xp, c.yp, 0};
        st.KarkasSpParDug->Items.push_back(a);
    }
}

void AddOkrToKontur(const OKR &Okr, TKontur &K)
{
    DUGA d;
    d.ORN = true;
    // Start and end coincide at angle 0, and ORN true makes AddDugaToKontur sweep from 0 to 2 pi.
    d.pl1 = {Okr.XOC() + Okr.RO, Okr.YOC()};
    d.pl2 = d.pl1;
    d.pl3 = Okr.pl1;
    AddDugaToKontur(d, K);
}

// ---------------------------------------------------------------------------
// Contour lists

void TSpKonturov::RazbitNaKontura(TKontur &K)
{
    // Cuts closed chains off the front until K is empty: a square and a triangle in one list give
    // i = 4 of n = 7, then 3 of 3. An open chain gives i = 0 after K has lost a segment; the empty
    // contour this may add is removed by the last loop.
    while (!K.Items.empty()) {
        const int i = K.KolElemDoZamik(true);
        const int n = K.Count();
        if (i != n) {
            TKontur c;
            c.Items.assign(K.Items.begin(), K.Items.begin() + i);
            K.Items.erase(K.Items.begin(), K.Items.begin() + i);
            Items.push_back(std::move(c));
            continue;
        }
        if (i > 2 && K.KolElemDoZamik(true) == i) {
            TKontur c;
            c.Items = std::move(K.Items);
            Items.push_back(std::move(c));
        }
        K.Items.clear();
        break;
    }
    // Merging comes first because straight corners upset SetVipukl; the contours are then made
    // counter-clockwise, which Triangle needs before it turns the holes round.
    for (TKontur &c : Items) {
        c.ObjedOtrezki();
        if (c.NaprObhoda() != 1)
            c.ZamenaOrient();
        c.SetVipukl();
    }
    // Runs from the back so that an erase does not move items still to be looked at.
    for (size_t k = Items.size(); k-- > 0;)
        if (Items[k].Count() < 3)
            Items.erase(Items.begin() + std::ptrdiff_t(k));
}

void TSpKonturov::SetVlogenieKontura()
{
    for (size_t i = 0; i < Items.size(); ++i)
        Items[i].Nomer = int(i);
    for (size_t i = 0; i < Items.size(); ++i) {
        TKontur &c = Items[i];
        c.NomerVneshKont = -1;
        if (c.Items.empty())
            continue;
        // One point stands for the whole contour, which holds as long as contours do not cross.
        // The first container by index is taken, not the tightest.
        const Pnt m = LinMiddle(c.Items[0].LL.Tli);
        for (size_t j = 0; j < Items.size(); ++j)
            if (j != i && Items[j].PointInKontur(m) == gpVnutri) {
                c.NomerVneshKont = int(j);
                break;
            }
    }
}

void TSpKonturov::ZamenaOrient()
{
    for (TKontur &c : Items)
        c.ZamenaOrient();
}

// Holes are turned round to wind against their outline, so SetVlogenieKontura must have run
// before. A single convex outline is left whole. Otherwise triangles replace the list: sides on
// the old contours keep line type and arc data, inner sides become seams of type 10.
void TSpKonturov::Triangle()
{
    for (TKontur &c : Items) {
        c.SetVipukl();
        if (c.NomerVneshKont >= 0)
            c.ZamenaOrient();
    }
    if (Items.empty() || (Items.size() == 1 && Items[0].Vipukl))
        return;
    TMeshPanel mesh;
    // The kept segments by the indices of their two vertices: vertex k is
    // the start of kept segment k, and a segment ends where the next of its
    // contour starts.
    std::vector<TLinKont> kept;
    std::map<std::pair<int, int>, int> byEnds;
    mesh.BeginPolygon();
    for (const TKontur &c : Items) {
        mesh.BeginContour();
        const int first = int(kept.size());
        for (size_t k = 0; k < c.Items.size(); ++k) {
            const TLinKont &s = c.Items[k];
            mesh.AddContourVertex({s.LL.Tli.xl1(), s.LL.Tli.yl1(), 0});
            kept.push_back(s);
            const int a = first + int(k);
            // The last segment wraps to the contour's first vertex: four vertices from index 4
            // give the pairs (4,5), (5,6), (6,7) and (4,7), stored smaller index first so that
            // either direction finds them.
            const int b = k + 1 < c.Items.size() ? a + 1 : first;
            byEnds.emplace(std::minmax(a, b), a);
        }
        mesh.EndContour();
    }
    try {
        mesh.EndPolygon();
    } catch (const EListError &) {
        // Too many triangles: the contours stay as they were.
        return;
    }
    std::vector<TKontur> tris;
    tris.reserve(size_t(mesh.TriangleCount()));
    for (int t = 0; t < mesh.TriangleCount(); ++t) {
        const TSTriangle &tr = *mesh.GetTriangle(t);
        const int v[3] = {tr.V1, tr.V2, tr.V3};
        if (v[0] < 0 || v[1] < 0 || v[2] < 0)
            continue;
        TKontur c;
        for (int e = 0; e < 3; ++e) {
            const int a = v[e], b = v[(e + 1) % 3];
            const TSVector &pa = *mesh.GetVertex(a), &pb = *mesh.GetVertex(b);
            const LIN l{{pa.x, pa.y}, {pb.x, pb.y}};
            const TLinKont *k = nullptr;
            // Bit e marks side e as a boundary side. The index pair is tried first; comparing end
            // points is the slower fallback.
            if (tr.VState & (1 << e)) {
                const auto it = byEnds.find(std::minmax(a, b));
                if (it != byEnds.end())
                    k = &kept[size_t(it->second)];
                else
                    for (const TLinKont &s : kept)
                        if (SameEnds(s.LL.Tli, l)) {
                            k = &s;
                            break;
                        }
            }
            if (k)
                c.Add(k->LL.Tli, k->LL.tipl, k->NomDug, k->ElKont, k->GranDug);
            else
                c.Add(l, 10, -1, ekOtr, gdNaDuge);
        }
        tris.push_back(std::move(c));
    }
    Items = std::move(tris);
}

// ---------------------------------------------------------------------------
// Polygons

void TPoligon::PrsLine(const ZLine3D &L3D, int &n, ZPoint3D &Point3D, bool &Kas) const
{
    n = 0;
    Point3D = {};
    Kas = false;
    const ZPoint3D v = Line3DVector(L3D);
    const double f = A * v.x + B * v.y + C * v.z;
    if (std::fabs(f) < 1e-6)
        return;
    // The position along the segment: plane z = 5 and a segment from z = 0 to 10 give f = 10 and t
    // = 5 / 10 = 0.5. The polygon's outline is not consulted, so the point may lie outside the
    // face.
    const double t = -(A * L3D.p1.x + B * L3D.p1.y + C * L3D.p1.z - D) / f;
    if (t > 1 || t < 0)
        return;
    Point3D = {L3D.p1.x + t * v.x, L3D.p1.y + t * v.y, L3D.p1.z + t * v.z};
    Kas = std::fabs(t) < 1e-6 || std::fabs(1 - t) < 1e-6;
    n = 1;
}

// Takes the plane in the current view, from the first edge and the first later vertex not in line
// with it. The sign of C depends on the edge order, so faces must be wound consistently. If the
// vertices are collinear the plane ends as zeros.
void TPoligon::GetNaprCos()
{
    if (Edges.size() < 2)
        return;
    const TSumMatrix &m = KarkasState().KarkasMatrix;
    const ZPoint3D p1 = m.GetKoord(Edges[0].L3D.p1), p2 = m.GetKoord(Edges[0].L3D.p2);
    for (size_t i = 1; i < Edges.size(); ++i)
        if (PlaneBy3Points(p1, p2, m.GetKoord(Edges[i].L3D.p2), A, B, C, D))
            return;
}

// GetNaprCos must have run for this view: C <= 0 marks a face turned away, dropped in mdHideLine
// and dashed (type 2) in mdShtrihLine. A dropped face leaves its lists empty and its box as it
// was.
void TPoligon::ZapolniSpLine3D()
{
    TKarkasState &st = KarkasState();
    SpLine3D.AllClear();
    Kontur.AllClear();
    const TMetodDraw md = st.KarkasMetodDraw;
    if (C <= 0 && md == mdHideLine)
        return;
    int type = 1;
    if ((C <= 0 && md == mdShtrihLine) || md == mdVseStrih)
        type = 2;
    for (const TLine3D &e : Edges) {
        ZLine3D l = e.L3D;
        l.p1 = st.KarkasMatrix.GetKoord(l.p1);
        l.p2 = st.KarkasMatrix.GetKoord(l.p2);
        l.TipL = e.L3D.TipL == 10 ? 10 : type;
        SpLine3D.Add(l);
        Kontur.Add(Line3DToLin(l), l.TipL, -1, ekOtr, gdNaDuge);
    }
    Gabarit = EmptyBox();
    for (const TLine3D &l : SpLine3D.Items) {
        GrowBox(Gabarit, l.L3D.p1);
        GrowBox(Gabarit, l.L3D.p2);
    }
}

// Negating the four coefficients gives the same plane with the opposite normal, in step with the
// reversed edges.
void TPoligon::ZamenaOrient()
{
    for (TLine3D &e : Edges)
        std::swap(e.L3D.p1, e.L3D.p2);
    std::reverse(Edges.begin(), Edges.end());
    A = -A;
    B = -B;
    C = -C;
    D = -D;
    Kontur.ZamenaOrient();
}

void TPoligon::Draw() const
{
    if (C <= 0 && KarkasState().KarkasMetodDraw == mdHideLine)
        return;
    if (Poverhn == tpBok && std::fabs(C) < 1e-4)
        return;
    SpLine3D.Draw();
}

// ---------------------------------------------------------------------------
// Prisms

void TPrizma::Add(TKontur &K, const Pnt &Tp, double Dl)
{
    for (TLinKont &s : K.Items) {
        s.LL.Tli.pl1 = s.LL.Tli.pl1 - Tp;
        s.LL.Tli.pl2 = s.LL.Tli.pl2 - Tp;
    }
    auto at = [](const Pnt &p, double z) { return ZPoint3D{p.xp, p.yp, z}; };
    auto takeChord = [](TPoligon &f, const TLinKont &s) {
        if (s.ElKont != ekOtr) {
            f.Tip = s.ElKont;
            f.NomDug = s.NomDug;
            f.GranDug = s.GranDug;
        }
    };
    // The top is taken from the reversed contour and the bottom from the restored one, so their
    // normals are opposite. Sides are built while K is reversed and run b to a at depth 0 where
    // the top runs a to b; passing a shared edge in opposite directions keeps the facing of
    // neighbours consistent.
    K.ZamenaOrient();
    TPoligon top;
    top.Poverhn = tpVerh;
    for (const TLinKont &s : K.Items) {
        top.Add({s.LL.tipl, tpVerh, at(s.LL.Tli.pl1, 0), at(s.LL.Tli.pl2, 0)});
        takeChord(top, s);
    }
    std::vector<TPoligon> sides;
    for (const TLinKont &s : K.Items) {
        // Seams between triangles lie inside the body and get no wall.
        if (s.LL.tipl == 10)
            continue;
        TPoligon f;
        f.Poverhn = tpBok;
        f.Tip = s.ElKont;
        f.NomDug = s.NomDug;
        f.GranDug = s.GranDug;
        const Pnt a = s.LL.Tli.pl1, b = s.LL.Tli.pl2;
        const int t = s.LL.tipl;
        // Uprights of arc chords are seams, so a curved wall shows no facet lines; a straight
        // neighbour still supplies the upright at the arc's end.
        const int side = s.ElKont != ekOtr ? 10 : t;
        f.Add({t, tpVerh, at(b, 0), at(a, 0)});
        f.Add({side, tpBok, at(a, 0), at(a, Dl)});
        f.Add({t, tpNiz, at(a, Dl), at(b, Dl)});
        f.Add({side, tpBok, at(b, Dl), at(b, 0)});
        sides.push_back(std::move(f));
    }
    K.ZamenaOrient();
    TPoligon bottom;
    bottom.Poverhn = tpNiz;
    for (const TLinKont &s : K.Items) {
        bottom.Add({s.LL.tipl, tpNiz, at(s.LL.Tli.pl1, Dl), at(s.LL.Tli.pl2, Dl)});
        takeChord(bottom, s);
    }
    Items.push_back(std::move(top));
    for (TPoligon &f : sides)
        Items.push_back(std::move(f));
    Items.push_back(std::move(bottom));
}

// Moves the stored edges in the same order as TSpParDug::Affin, so equal arguments keep arcs and
// body together. The faces' planes are out of date until GetNaprCos runs again.
void TPrizma::Affin(double Dx, double Dy, double Dz, double FiX, double FiY, double FiZ)
{
    TSumMatrix &m = KarkasState().KarkasMatrix;
    TMatrixScope keep(m);
    m.LoadOneMatrix();
    m.Sdvig(Dx, Dy, Dz);
    m.Rotate(FiX, FiY, FiZ);
    for (TPoligon &f : Items)
        for (TLine3D &e : f.Edges) {
            e.L3D.p1 = m.GetKoord(e.L3D.p1);
            e.L3D.p2 = m.GetKoord(e.L3D.p2);
        }
}

void TPrizma::GetGabarit()
{
    const bool hide = KarkasState().KarkasMetodDraw == mdHideLine;
    Gabarit = EmptyBox();
    for (const TPoligon &f : Items) {
        // Faces turned away get no new box in this mode.
        if (hide && f.C <= 0)
            continue;
        GrowBox(Gabarit, f.Gabarit.p1);
        GrowBox(Gabarit, f.Gabarit.p2);
    }
}

// Ascending by greatest z, then y, then x, so faces nearer the viewer are drawn later. The
// top-first order of Add is lost from here on.
void TPrizma::Sort()
{
    std::stable_sort(Items.begin(), Items.end(), [](const TPoligon &a, const TPoligon &b) {
        if (a.Gabarit.p2.z != b.Gabarit.p2.z)
            return a.Gabarit.p2.z < b.Gabarit.p2.z;
        if (a.Gabarit.p2.y != b.Gabarit.p2.y)
            return a.Gabarit.p2.y < b.Gabarit.p2.y;
        return a.Gabarit.p2.x < b.Gabarit.p2.x;
    });
}

// Builds the faces' lines for the current matrix, then settles edges shared by two faces. Visible
// wins over dashed: types 1 and 2 leave the solid line whichever face comes first, two solid lines
// leave the later and two dashed ones the earlier.
void TPrizma::ZapolniSpLine3D()
{
    const TMetodDraw md = KarkasState().KarkasMetodDraw;
    const bool hide = md == mdHideLine;
    for (TPoligon &f : Items) {
        f.GetNaprCos();
        f.ZapolniSpLine3D();
    }
    for (size_t i = 0; i < Items.size(); ++i) {
        TPoligon &pi = Items[i];
        if (Eq(pi.C, 0) || (md == mdKarkasLine && pi.Tip == ekOkr)) {
            for (TLine3D &l : pi.SpLine3D.Items)
                l.L3D.TipL = 10;
            continue;
        }
        if (pi.C < 0 && hide)
            continue;
        for (TLine3D &s : pi.SpLine3D.Items) {
            for (size_t j = i + 1; j < Items.size(); ++j) {
                if (s.L3D.TipL == 0 || s.L3D.TipL == 10)
                    break;
                TPoligon &pj = Items[j];
                if (Eq(pj.C, 0)) {
                    // The lines of an edge-on face become seams and are passed over, so they
                    // cannot erase s.
                    for (TLine3D &l : pj.SpLine3D.Items)
                        l.L3D.TipL = 10;
                    continue;
                }
                if (pj.C < 0 && hide)
                    continue;
                for (TLine3D &h : pj.SpLine3D.Items) {
                    if (!SameEnds3D(s.L3D, h.L3D))
                        continue;
                    if (h.L3D.TipL == 10 || h.L3D.TipL != 2)
                        s.L3D.TipL = 0;
                    else
                        h.L3D.TipL = 0;
                    if (s.L3D.TipL == 0)
                        break;
                }
            }
        }
    }
    // Lines are marked 0 first and erased here, since the loops above hold references into these
    // lists.
    for (TPoligon &f : Items)
        std::erase_if(f.SpLine3D.Items, [](const TLine3D &l) { return l.L3D.TipL == 0; });
    // Sorting waits until the pair loop, which goes by index, has finished.
    Sort();
}

void TPrizma::Draw() const
{
    for (const TPoligon &f : Items)
        f.Draw();
}

} // namespace legacy::karkas
