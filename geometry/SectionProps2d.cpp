#include "geometry/SectionProps2d.h"

#include "geometry/ContourNesting2d.h"
#include "geometry/ElementHelpers2d.h"

#include <algorithm>
#include <cmath>
#include <memory>

// Every term is the signed integral over the region between a path and the
// x axis, which Green's theorem gives as a line integral along the path:
//   A = -int y dx,  Sy = -int x*y dx,  Sx = -int y^2/2 dx,
//   Jx = -int y^3/3 dx,  Jy = -int x^2*y dx,  Jxy = -int x*y^2/2 dx.
// Summed over a closed contour the regions below the axis cancel, and a
// counter-clockwise contour gives a positive area. Lines and arcs are
// integrated in closed form, so the second moments of arcs are exact.

namespace {

using Elements2dDetail::CopyElement;
using Elements2dDetail::IsExactly;

void AddSegmentTerms(const T2DPoint &P, const T2DPoint &Q, TVMCHParameters &R) noexcept
{
    const double ex = Q.x - P.x;
    if (ex == 0)
        return;
    const double px = P.x, py = P.y, qx = Q.x, qy = Q.y;
    R.A += -ex * (py + qy) / 2;
    R.Sy += -ex * (2 * px * py + px * qy + qx * py + 2 * qx * qy) / 6;
    R.Sx += -ex * (py * py + py * qy + qy * qy) / 6;
    R.Jx += -ex * (py * py * py + py * py * qy + py * qy * qy + qy * qy * qy) / 12;
    R.Jy += -ex * (py * (3 * px * px + 2 * px * qx + qx * qx) + qy * (px * px + 2 * px * qx + 3 * qx * qx)) / 12;
    R.Jxy += -ex * (px * (3 * py * py + 2 * py * qy + qy * qy) + qx * (py * py + 2 * py * qy + 3 * qy * qy)) / 24;
}

// The antiderivatives of the powers of sine and cosine the arc terms need,
// and the sine and cosine of t themselves. The double and quadruple angles
// come from sin t and cos t, which saves four of the six library calls.
struct TTrigIntegrals
{
    double CosT, SinT;
    double s, ss, cs, css, sss, ssss, ccs, ccss, csss;

    static TTrigIntegrals At(double t) noexcept
    {
        const double c = std::cos(t), s = std::sin(t);
        const double s2 = 2 * s * c, c2 = (c - s) * (c + s);
        const double s4 = 2 * s2 * c2;
        TTrigIntegrals r;
        r.CosT = c;
        r.SinT = s;
        r.s = -c;
        r.ss = t / 2 - s2 / 4;
        r.cs = s * s / 2;
        r.css = s * s * s / 3;
        r.sss = -c + c * c * c / 3;
        r.ssss = 3 * t / 8 - s2 / 4 + s4 / 32;
        r.ccs = -c * c * c / 3;
        r.ccss = t / 8 - s4 / 32;
        r.csss = s * s * s * s / 4;
        return r;
    }
};

// The arc from angle T1 to the angle of F2 (below T1: clockwise) on the
// circle of radius Rad around C: x = a + Rad*cos t, y = b + Rad*sin t.
void AddCircularTerms(const T2DPoint &C, double Rad, double T1, const TTrigIntegrals &f2, TVMCHParameters &R) noexcept
{
    const TTrigIntegrals f1 = TTrigIntegrals::At(T1);
    const double Is = f2.s - f1.s, Iss = f2.ss - f1.ss, Ics = f2.cs - f1.cs, Icss = f2.css - f1.css;
    const double Isss = f2.sss - f1.sss, Issss = f2.ssss - f1.ssss, Iccs = f2.ccs - f1.ccs;
    const double Iccss = f2.ccss - f1.ccss, Icsss = f2.csss - f1.csss;
    const double a = C.x, b = C.y, r = Rad;
    R.A += r * (b * Is + r * Iss);
    R.Sy += r * (a * b * Is + a * r * Iss + b * r * Ics + r * r * Icss);
    R.Sx += r / 2 * (b * b * Is + 2 * b * r * Iss + r * r * Isss);
    R.Jx += r / 3 * (b * b * b * Is + 3 * b * b * r * Iss + 3 * b * r * r * Isss + r * r * r * Issss);
    R.Jy += r * (a * a * b * Is + a * a * r * Iss + 2 * a * b * r * Ics + 2 * a * r * r * Icss + b * r * r * Iccs +
                 r * r * r * Iccss);
    R.Jxy += r / 2 * (a * b * b * Is + 2 * a * b * r * Iss + a * r * r * Isss + b * b * r * Ics + 2 * b * r * r * Icss +
                      r * r * r * Icsss);
}

void AddArcTerms(const T2DArc &Arc, TVMCHParameters &R) noexcept
{
    const double rad = Arc.ArcRadius();
    const double w = Arc.ArcAngle();
    const double t1 = Arc.Pos1Angle();
    const double t2 = Arc.ArcDir ? t1 + w : t1 - w;
    const TTrigIntegrals f2 = TTrigIntegrals::At(t2);
    AddCircularTerms(Arc.Center, rad, t1, f2, R);
    // Pos2 need not lie exactly on the circle through Pos1: close the path to
    // it, so that the contour's terms stay those of a closed path.
    const T2DPoint end{Arc.Center.x + rad * f2.CosT, Arc.Center.y + rad * f2.SinT};
    AddSegmentTerms(end, Arc.Pos2, R);
}

// The chords that close the ordered contours where their elements only meet
// within the tolerance. The terms of a path are integrals down to the x
// axis: a joint left open by e adds nothing for the chord across it, which
// would have added about e times the distance from the axis. A contour a
// millimetre across standing a kilometre away would read a thousandth of a
// millimetre's gap as a square millimetre, more than its own area. With the
// chords every path is closed and its terms no longer depend on where the
// region stands; a joint that meets exactly adds a chord of nothing.
// A run of lines and arcs whose every start lies within the tolerance of the
// end before it is closed as one loop (contours that touch at a vertex may
// run on into each other: their loops add up the same).
class TChordCloser
{
public:
    explicit TChordCloser(TVMCHParameters &R) noexcept : FR(R) {}

    void Element(const T2DElement &E) noexcept
    {
        if (!Elements2dDetail::IsChainable(&E)) {
            Close();
            return;
        }
        const T2DPoint &s = Elements2dDetail::StartOf(&E);
        if (FOpen && IsEqualPoints2D(FEnd, s))
            AddSegmentTerms(FEnd, s, FR);
        else {
            Close();
            FStart = s;
            FOpen = true;
        }
        FEnd = Elements2dDetail::EndOf(&E);
    }
    void Close() noexcept
    {
        if (FOpen)
            AddSegmentTerms(FEnd, FStart, FR);
        FOpen = false;
    }

private:
    TVMCHParameters &FR;
    T2DPoint FStart, FEnd;
    bool FOpen = false;
};

// Copies of the lines, arcs and ellipses of List (nested lists descended);
// every circle becomes two counter-clockwise half arcs, appended last.
void CollectWork(const T2DElemList &List, T2DElemList &Work, T2DElemList &HalfArcs)
{
    for (const T2DElement *e : List) {
        if (!e)
            continue;
        switch (e->ElType()) {
        case etLine:
        case etArc:
        case etEllipse:
            Work.Add(CopyElement(*e));
            break;
        case etCircle: {
            const T2DCircle &c = static_cast<const T2DCircle &>(*e);
            const T2DPoint left{c.Center.x - c.CirRadius, c.Center.y};
            const T2DPoint right{c.Center.x + c.CirRadius, c.Center.y};
            HalfArcs.AddArc(left, right, c.Center, true);
            HalfArcs.AddArc(right, left, c.Center, true);
            break;
        }
        case etList:
            CollectWork(static_cast<const T2DElemList &>(*e), Work, HalfArcs);
            break;
        default:
            break;
        }
    }
}

inline double SafeDiv(double Num, double Den) noexcept
{
    return Den > 0 ? Num / Den : 0;
}

} // namespace

void TVMCHCalculator::Calculate(const T2DElemList &ElementList, TVMCHParameters &Parameters) const
{
    T2DElemList work, halfArcs;
    CollectWork(ElementList, work, halfArcs);
    halfArcs.SetOwnsObjects(false);
    for (T2DElement *e : halfArcs) {
        e->SetOwner(nullptr);
        work.Add(std::unique_ptr<T2DElement>(e));
    }
    halfArcs.Clear();

    TContoursList::OrderContourList(work);

    // The terms, and the box of the work list (as its Gabarits gives it) in
    // the same pass.
    TVMCHParameters r{};
    T2DPoint mn, mx;
    bool first = true;
    TChordCloser chords(r);
    for (const T2DElement *e : work) {
        if (!e)
            continue;
        chords.Element(*e);
        T2DPoint a, b;
        if (e->IsLine()) {
            const T2DLine &l = static_cast<const T2DLine &>(*e);
            AddSegmentTerms(l.Pos1, l.Pos2, r);
            if (IsExactly<T2DLine>(*e)) {
                a = Min2D(l.Pos1, l.Pos2);
                b = Max2D(l.Pos1, l.Pos2);
            } else
                e->Gabarits(a, b);
        } else {
            if (e->IsArc())
                AddArcTerms(static_cast<const T2DArc &>(*e), r);
            e->Gabarits(a, b);
        }
        if (first) {
            mn = a;
            mx = b;
            first = false;
        } else {
            mn = Min2D(mn, a);
            mx = Max2D(mx, b);
        }
    }
    chords.Close();
    if (first)
        work.T2DElement::Gabarits(mn, mx);
    r.Wx = SafeDiv(r.Jx, std::max(std::abs(mx.y), std::abs(mn.y)));
    r.Wy = SafeDiv(r.Jy, std::max(std::abs(mx.x), std::abs(mn.x)));
    // Below the tolerance squared the region has no area to speak of, and
    // dividing by it would give noise.
    if (std::abs(r.A) >= GeomAccuracy * GeomAccuracy) {
        r.Xc = r.Sy / r.A;
        r.Yc = r.Sx / r.A;
        r.Jcx = r.Jx - r.A * r.Yc * r.Yc;
        r.Jcy = r.Jy - r.A * r.Xc * r.Xc;
        r.Jcxy = r.Jxy - r.A * r.Xc * r.Yc;
        r.Wcx = SafeDiv(r.Jcx, std::max(std::abs(mx.y - r.Yc), std::abs(mn.y - r.Yc)));
        r.Wcy = SafeDiv(r.Jcy, std::max(std::abs(mx.x - r.Xc), std::abs(mn.x - r.Xc)));
    }
    Parameters = r;
}

double TVMCHCalculator::CalcArea(const T2DElemList &Contour) const
{
    TVMCHParameters p;
    Calculate(Contour, p);
    return p.A;
}
