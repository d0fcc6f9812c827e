#include "geometry/Geometry2DElements.h"

#include "geometry/GLDraw.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/PolynomialSolver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {


// Chord counts of the curves (see ArcSegmentCount).
constexpr int ArcMinCount = 10, ArcMaxCount = 1000;
constexpr int CircleApproxMaxCount = 200;

// Begin/End bracket that ends the primitive also when a vertex call throws,
// so the GL state never stays inside a Begin.
class TGLPrimitive
{
public:
    TGLPrimitive(IGLDraw &Target, TGLBeginMode Mode) : FTarget(Target) { FTarget.Begin(Mode); }
    ~TGLPrimitive() { FTarget.End(); }
    TGLPrimitive(const TGLPrimitive &) = delete;
    TGLPrimitive &operator=(const TGLPrimitive &) = delete;

private:
    IGLDraw &FTarget;
};

T2DPoint UnitDir(const T2DPoint &From, const T2DPoint &To) noexcept
{
    T2DPoint d = Sub2D(To, From);
    d.Normalize();
    return d;
}

// Direction tests of an arc without trigonometry. AngleOnArc unwraps the end
// angles and lets a direction pass GeomTinyEps radians beyond either end; the
// span here turns the end directions outward by the same angle and tests
// with cross products, so both agree except within rounding of that margin.
// Arcs within a few thousandths of a radian of no sweep or a full turn (where
// the unwrapping has its own rules: ends that coincide within GeomAccuracy,
// a gap below GeomAccuracy radians) and degenerate arcs are left to the
// angle path: MakeArcSpan returns false for them. No vector needs unit
// length: the tests only take signs.
struct TArcSpan
{
    T2DPoint s, e;   // counter-clockwise from s to e, widened
    bool minor;      // s to e turns less than half a turn
    double rr;       // ArcRadius squared
};

// Vectors from the centre are squared within these bounds, so that products
// of two of them neither overflow nor vanish.
constexpr double SpanLengthSqrMin = 1e-150, SpanLengthSqrMax = 1e150;
// cos of about 0.003 rad (squared below): shorter arcs and smaller gaps take
// the angle path.
constexpr double SpanCosMax = 1 - 5e-6;

bool MakeArcSpan(const T2DArc &A, TArcSpan &Span) noexcept
{
    const T2DPoint v1 = Sub2D(A.Pos1, A.Center), v2 = Sub2D(A.Pos2, A.Center);
    const double l1 = LengthSqr2D(v1), l2 = LengthSqr2D(v2);
    if (!(l1 > SpanLengthSqrMin && l1 < SpanLengthSqrMax && l2 > SpanLengthSqrMin && l2 < SpanLengthSqrMax))
        return false;
    const double dot = Dot2D(v1, v2);
    if (dot > 0 && dot * dot >= SpanCosMax * SpanCosMax * l1 * l2)
        return false;
    Span.rr = l1;
    const T2DPoint &s = A.ArcDir ? v1 : v2, &e = A.ArcDir ? v2 : v1;
    // Turned by GeomTinyEps (its cosine is 1 in doubles).
    constexpr double t = GeomTinyEps;
    Span.s = T2DPoint{s.x + t * s.y, s.y - t * s.x};
    Span.e = T2DPoint{e.x - t * e.y, e.y + t * e.x};
    // A counter-clockwise arc that starts less than GeomTinyEps above angle 0
    // gets no margin below angle 0 from the unwrapped angles: its span starts
    // at angle 0.
    if (A.ArcDir && s.x > 0 && s.y >= 0 && s.y < t * s.x)
        Span.s = XAxis2D;
    Span.minor = Cross2D(Span.s, Span.e) > 0;
    return true;
}

// Whether the direction V (any non-zero length) lies within the span.
inline bool InArcSpan(const TArcSpan &Span, const T2DPoint &V) noexcept
{
    const bool c1 = Cross2D(Span.s, V) >= 0, c2 = Cross2D(V, Span.e) >= 0;
    return Span.minor ? c1 && c2 : c1 || c2;
}

// AngleOnArc by the unwrapped angles.
bool AngleOnArcByAngles(const T2DArc &A, double Angle) noexcept
{
    Angle -= std::trunc(Angle / TwoPi) * TwoPi;
    if (Angle < 0)
        Angle += TwoPi;
    else if (Angle > TwoPi)
        Angle -= TwoPi;
    const double a1 = A.Pos1Angle(), a2 = A.Pos2Angle();
    // Angles a little below a1 are not wrapped round; for a clockwise arc
    // they lie on it, but only as far as it sweeps: an arc of a huge radius
    // sweeping less than the slack would otherwise take in the angles past
    // its end, far from it.
    double slack = GeomAccuracy;
    if (!A.ArcDir)
        slack = std::min(slack, a1 - a2 >= 0 ? a1 - a2 : a1 - a2 + TwoPi);
    const double c = a1 - slack > Angle ? Angle + TwoPi : Angle;
    const double d = a2 >= a1 ? a2 : a2 + TwoPi;
    if (A.ArcDir)
        return a1 - GeomTinyEps < c && c < d + GeomTinyEps;
    return c < a1 + GeomTinyEps || c > d - GeomTinyEps;
}

// The points of a two-circle crossing that pass both arc tests, in order.
template <class OnFirst, class OnSecond>
int FilterCirclePoints(int n, T2DPoint &P1, T2DPoint &P2, OnFirst &&onFirst, OnSecond &&onSecond)
{
    if (n == 1)
        return onFirst(P1) && onSecond(P1) ? 1 : 0;
    if (n == 2) {
        const bool k1 = onFirst(P1) && onSecond(P1);
        const bool k2 = onFirst(P2) && onSecond(P2);
        if (k1 && k2)
            return 2;
        if (k1)
            return 1;
        if (k2) {
            P1 = P2;
            return 1;
        }
        return 0;
    }
    return n;   // 0, or -1 for one common circle
}

} // namespace

E2DError E2DError::CreateInvalidElType(const T2DElement *)
{
    // The kind is not part of the text: callers and logs match on it as is.
    return E2DError(QStringLiteral("Invalid element type"));
}

// ---------------------------------------------------------------------------
// T2DElement

void T2DElement::Draw(double) const {}

bool T2DElement::RayIntersect(const T2DPoint &, const T2DPoint &, TDoubleList &) const
{
    return false;
}

void T2DElement::Gabarits(T2DPoint &Min, T2DPoint &Max) const
{
    Min = T2DPoint{-1, -1};
    Max = T2DPoint{1, 1};
}

void T2DElement::Move(const T2DPoint &) {}

void T2DElement::InvertDirection() {}

bool T2DElement::PointOn(double, T2DPoint &) const
{
    return false;
}

bool T2DElement::NormalOn(double, T2DPoint &) const
{
    return false;
}

void T2DElement::AssignTags(const T2DElement &Src)
{
    Data = Src.Data;
    Tag = Src.Tag;
    FColor = Src.FColor;
}

std::unique_ptr<T2DElement> T2DElement::MakeCopy() const
{
    std::unique_ptr<T2DElement> copy = NewInstance();
    copy->Assign(*this);
    return copy;
}

int T2DElement::Intersect(const T2DElement &Obj, T2DPoint &P1, T2DPoint &P2) const
{
    const T2DElementType other = Obj.FElType;
    switch (FElType) {
    case etLine: {
        const T2DLine &self = static_cast<const T2DLine &>(*this);
        switch (other) {
        case etLine:
            return self.Intersect(static_cast<const T2DLine &>(Obj), P1) ? 1 : 0;
        case etArc:
            return static_cast<const T2DArc &>(Obj).Intersect(self, P1, P2);
        case etCircle:
            return static_cast<const T2DCircle &>(Obj).Intersect(self, P1, P2);
        case etList:
            return 0;
        case etEllipse:
            return static_cast<const T2DEllipse &>(Obj).Intersect(self, P1, P2);
        default:
            throw E2DError::CreateInvalidElType(&Obj);
        }
    }
    case etArc: {
        const T2DArc &self = static_cast<const T2DArc &>(*this);
        switch (other) {
        case etLine:
            return self.Intersect(static_cast<const T2DLine &>(Obj), P1, P2);
        case etArc:
            return self.Intersect(static_cast<const T2DArc &>(Obj), P1, P2);
        case etCircle:
            return static_cast<const T2DCircle &>(Obj).Intersect(self, P1, P2);
        case etList:
        case etEllipse:
            return 0;
        default:
            throw E2DError::CreateInvalidElType(&Obj);
        }
    }
    case etCircle: {
        const T2DCircle &self = static_cast<const T2DCircle &>(*this);
        switch (other) {
        case etLine:
            return self.Intersect(static_cast<const T2DLine &>(Obj), P1, P2);
        case etArc:
            return self.Intersect(static_cast<const T2DArc &>(Obj), P1, P2);
        case etCircle:
            return self.Intersect(static_cast<const T2DCircle &>(Obj), P1, P2);
        case etList:
        case etEllipse:
            return 0;
        default:
            throw E2DError::CreateInvalidElType(&Obj);
        }
    }
    case etEllipse: {
        const T2DEllipse &self = static_cast<const T2DEllipse &>(*this);
        if (other == etLine)
            return self.Intersect(static_cast<const T2DLine &>(Obj), P1, P2);
        if (other == etEllipse) {
            T2DPoint p3, p4;
            const int n = self.Intersect(static_cast<const T2DEllipse &>(Obj), P1, P2, p3, p4);
            return std::min(n, 2);
        }
        return 0;
    }
    case etList:
        return 0;
    default:
        throw E2DError::CreateInvalidElType(this);
    }
}

void T2DElement::Transform(const T2DTransform &ATransform)
{
    Transform(ATransform.Matrix());
}

bool T2DElement::IsIntersected(const T2DElement &Obj) const
{
    T2DPoint p1, p2;
    return Intersect(Obj, p1, p2) != 0;
}

T2DPoint T2DElement::Size() const
{
    T2DPoint mn, mx;
    Gabarits(mn, mx);
    return Sub2D(mx, mn);
}

T2DRect T2DElement::Rect() const
{
    T2DPoint mn, mx;
    Gabarits(mn, mx);
    return T2DRect{mn.x, mn.y, mx.x, mx.y};
}

#define TV_AS_ELEMENT(Name, Class, Kind)                                  \
    Class &T2DElement::Name()                                            \
    {                                                                    \
        if (FElType != Kind)                                             \
            throw E2DError::CreateInvalidElType(this);                  \
        return static_cast<Class &>(*this);                             \
    }                                                                    \
    const Class &T2DElement::Name() const                                \
    {                                                                    \
        if (FElType != Kind)                                             \
            throw E2DError::CreateInvalidElType(this);                  \
        return static_cast<const Class &>(*this);                       \
    }

TV_AS_ELEMENT(AsLine, T2DLine, etLine)
TV_AS_ELEMENT(AsArc, T2DArc, etArc)
TV_AS_ELEMENT(AsCircle, T2DCircle, etCircle)
TV_AS_ELEMENT(AsEllipse, T2DEllipse, etEllipse)
TV_AS_ELEMENT(AsList, T2DElemList, etList)
#undef TV_AS_ELEMENT

// ---------------------------------------------------------------------------
// T2DLine

void T2DLine::Assign(const T2DElement &Src)
{
    const auto *src = dynamic_cast<const T2DLine *>(&Src);
    if (!src || src == this)
        return;
    Pos1 = src->Pos1;
    Pos2 = src->Pos2;
    AssignTags(*src);
}

void T2DLine::Draw(double) const
{
    IGLDraw *gl = CurrentGLDraw();
    if (!gl)
        return;
    TGLPrimitive prim(*gl, bmLines);
    gl->Vertex2d(Pos1.x, Pos1.y);
    gl->Vertex2d(Pos2.x, Pos2.y);
}

void T2DLine::Approximate(double, TVectorList &Points, double zVal) const
{
    Points.Add(TVector3d{Pos1.x, Pos1.y, zVal});
    Points.Add(TVector3d{Pos2.x, Pos2.y, zVal});
}

bool T2DLine::RayIntersect(const T2DPoint &Pos, const T2DPoint &Dir, TDoubleList &Intersections) const
{
    double t = 0, s = 0;
    if (!IntersectLinesParams2D(Pos, Dir, Pos1, LineDir(), t, s))
        return false;
    if (!(-GeomTinyEps < s && s < 1 + GeomTinyEps))
        return false;
    Intersections.Add(t);
    return true;
}

void T2DLine::Gabarits(T2DPoint &Min, T2DPoint &Max) const
{
    Min = Min2D(Pos1, Pos2);
    Max = Max2D(Pos1, Pos2);
}

void T2DLine::Move(const T2DPoint &Dir)
{
    Pos1 = Add2D(Pos1, Dir);
    Pos2 = Add2D(Pos2, Dir);
}

void T2DLine::Transform(const T2DMatrix &Mt)
{
    Pos1 = Transform2DPoint(Pos1, Mt);
    Pos2 = Transform2DPoint(Pos2, Mt);
}

bool T2DLine::PointOn(double Param, T2DPoint &P) const
{
    P = AddScaled2D(Pos1, LineDir(), Param);
    return true;
}

bool T2DLine::NormalOn(double, T2DPoint &N) const
{
    N = NormDir().PerpCW();
    return true;
}

// ---------------------------------------------------------------------------
// T2DArc

void T2DArc::Assign(const T2DElement &Src)
{
    const auto *src = dynamic_cast<const T2DArc *>(&Src);
    if (!src || src == this)
        return;
    Pos1 = src->Pos1;
    Pos2 = src->Pos2;
    Center = src->Center;
    ArcDir = src->ArcDir;
    AssignTags(*src);
}

T2DPoint T2DArc::Pos1Dir() const noexcept
{
    return UnitDir(Center, Pos1);
}

T2DPoint T2DArc::Pos2Dir() const noexcept
{
    return UnitDir(Center, Pos2);
}

double T2DArc::ArcAngle() const noexcept
{
    const T2DPoint d1 = Pos1Dir(), d2 = Pos2Dir();
    const double a = std::acos(std::clamp(Dot2D(d1, d2), -1.0, 1.0));
    if (IsEqualPoints2D(d1, d2))
        return a;
    const double k = Cross2D(d1, d2);
    if ((k > 0 && !ArcDir) || (k <= 0 && ArcDir))
        return TwoPi - a;
    return a;
}

T2DPoint T2DArc::ArcCenter() const noexcept
{
    const T2DPoint d1 = Pos1Dir(), d2 = Pos2Dir();
    // The middle direction is the chord of the unit directions turned a
    // quarter turn against the travel: right for a counter-clockwise arc, left
    // for a clockwise one, whatever the sweep. End directions equal within
    // GeomAccuracy sweep almost nothing on the ArcDir side of Pos1 (see
    // ArcAngle); the chord does not show that side, so they take the angles.
    if (!IsEqualPoints2D(d1, d2)) {
        const T2DPoint chord = Sub2D(d2, d1);
        const T2DPoint m = ArcDir ? chord.PerpCW() : chord.PerpCCW();
        const double l = m.Length();
        if (l > 0 && std::isfinite(l))
            return AddScaled2D(Center, m, ArcRadius() / l);
    }
    const double half = ArcAngle() / 2;
    return PolarPoint2D(Center, ArcRadius(), ArcDir ? Pos1Angle() + half : Pos1Angle() - half);
}

bool T2DArc::AngleOnArc(double Angle) const noexcept
{
    // Far-off angles keep the reduction of the angle path.
    TArcSpan span;
    if (std::abs(Angle) < 64 && MakeArcSpan(*this, span))
        return InArcSpan(span, T2DPoint{std::cos(Angle), std::sin(Angle)});
    return AngleOnArcByAngles(*this, Angle);
}

bool T2DArc::PointOnCircleOnArc(const T2DPoint &P) const noexcept
{
    if (IsEqualPoints2D(P, Pos1) || IsEqualPoints2D(P, Pos2))
        return true;
    const double k = Cross2D(Sub2D(Pos1, P), Sub2D(Pos2, P));
    return (k > 0) != ArcDir;
}

bool T2DArc::From3Points(const T2DPoint &P1, const T2DPoint &P2, const T2DPoint &P3)
{
    T2DPoint c;
    if (CircleCenter2D(P1, P2, P3, c) == 0)
        return false;
    Pos1 = P1;
    Pos2 = P3;
    Center = c;
    if (DistanceToPoint(P2) > GeomAccuracy)
        ArcDir = !ArcDir;
    return true;
}

void T2DArc::CalcCenter(double AArcAngle)
{
    const double dist = Distance2D(Pos1, Pos2) / 2 / std::tan(AArcAngle / 2);
    const double a = Angle2D(Pos1, Pos2) + (ArcDir ? Pi / 2 : -Pi / 2);
    Center = PolarPoint2D(Middle2D(Pos1, Pos2), dist, a);
}

void T2DArc::Draw(double Accuracy) const
{
    IGLDraw *gl = CurrentGLDraw();
    if (!gl)
        return;
    const double r = ArcRadius(), sweep = ArcAngle();
    const int n = ArcSegmentCount(ArcMinCount, ArcMaxCount, Accuracy, r, sweep);
    const double step = (ArcDir ? sweep : -sweep) / n, a0 = Pos1Angle();
    TGLPrimitive prim(*gl, bmLineStrip);
    for (int i = 0; i <= n; ++i) {
        const T2DPoint p = PolarPoint2D(Center, r, a0 + i * step);
        gl->Vertex2d(p.x, p.y);
    }
}

void T2DArc::Approximate(double Accuracy, TVectorList &Points, double zVal) const
{
    const double r = ArcRadius(), sweep = ArcAngle();
    const int n = ArcSegmentCount(ArcMinCount, ArcMaxCount, Accuracy, r, sweep);
    const double step = (ArcDir ? sweep : -sweep) / n, a0 = Pos1Angle();
    for (int i = 0; i <= n; ++i) {
        const T2DPoint p = PolarPoint2D(Center, r, a0 + i * step);
        Points.Add(TVector3d{p.x, p.y, zVal});
    }
}

bool T2DArc::RayIntersect(const T2DPoint &Pos, const T2DPoint &Dir, TDoubleList &Intersections) const
{
    double t[2] = {0, 0};
    const int n = IntersectLineCircleParams2D(Pos, Dir, Center, ArcRadius(), t[0], t[1]);
    bool added = false;
    for (int i = 0; i < n; ++i)
        if (PointOnCircleOnArc(AddScaled2D(Pos, Dir, t[i]))) {
            Intersections.Add(t[i]);
            added = true;
        }
    return added;
}

void T2DArc::Gabarits(T2DPoint &Min, T2DPoint &Max) const
{
    Min = Min2D(Pos1, Pos2);
    Max = Max2D(Pos1, Pos2);
    const auto grow = [&](const T2DPoint &p) {
        Min = Min2D(Min, p);
        Max = Max2D(Max, p);
    };
    TArcSpan span;
    if (MakeArcSpan(*this, span)) {
        const bool e = InArcSpan(span, XAxis2D), n = InArcSpan(span, YAxis2D);
        const bool w = InArcSpan(span, T2DPoint{-1, 0}), s = InArcSpan(span, T2DPoint{0, -1});
        if (!(e || n || w || s))
            return;
        const double r = std::sqrt(span.rr);
        if (e)
            grow(T2DPoint{Center.x + r, Center.y});
        if (n)
            grow(T2DPoint{Center.x, Center.y + r});
        if (w)
            grow(T2DPoint{Center.x - r, Center.y});
        if (s)
            grow(T2DPoint{Center.x, Center.y - r});
        return;
    }
    const double r = ArcRadius();
    if (AngleOnArcByAngles(*this, 0))
        grow(T2DPoint{Center.x + r, Center.y});
    if (AngleOnArcByAngles(*this, Pi / 2))
        grow(T2DPoint{Center.x, Center.y + r});
    if (AngleOnArcByAngles(*this, Pi))
        grow(T2DPoint{Center.x - r, Center.y});
    if (AngleOnArcByAngles(*this, -Pi / 2))
        grow(T2DPoint{Center.x, Center.y - r});
}

T2DPoint T2DArc::ClosestPoint(const T2DPoint &P) const
{
    // P at the centre (and out-of-range input) keeps the angle path: its
    // direction is angle 0 there.
    const T2DPoint v = Sub2D(P, Center);
    const double lv = LengthSqr2D(v);
    TArcSpan span;
    if (lv > SpanLengthSqrMin && lv < SpanLengthSqrMax && MakeArcSpan(*this, span)) {
        if (InArcSpan(span, v))
            return AddScaled2D(Center, v, std::sqrt(span.rr / lv));
    } else {
        const double a = Angle2D(Center, P);
        if (AngleOnArcByAngles(*this, a))
            return PolarPoint2D(Center, ArcRadius(), a);
    }
    return Distance2D(P, Pos1) < Distance2D(P, Pos2) ? Pos1 : Pos2;
}

void T2DArc::Move(const T2DPoint &Dir)
{
    Pos1 = Add2D(Pos1, Dir);
    Pos2 = Add2D(Pos2, Dir);
    Center = Add2D(Center, Dir);
}

void T2DArc::Transform(const T2DMatrix &Mt)
{
    Pos1 = Transform2DPoint(Pos1, Mt);
    Pos2 = Transform2DPoint(Pos2, Mt);
    Center = Transform2DPoint(Center, Mt);
    if (Mt.IsReflected())
        ArcDir = !ArcDir;
}

void T2DArc::InvertDirection()
{
    Swap2D(Pos1, Pos2);
    ArcDir = !ArcDir;
}

bool T2DArc::PointOn(double Param, T2DPoint &P) const
{
    const double s = ArcDir ? 1 : -1;
    P = PolarPoint2D(Center, ArcRadius(), Pos1Angle() + Param * s * ArcAngle());
    return true;
}

bool T2DArc::NormalOn(double Param, T2DPoint &N) const
{
    const double s = ArcDir ? 1 : -1;
    const double t = Pos1Angle() + Param * s * ArcAngle();
    N = T2DPoint{s * std::cos(t), s * std::sin(t)};
    return true;
}

int T2DArc::Intersect(const T2DLine &Line, T2DPoint &P1, T2DPoint &P2) const
{
    const T2DPoint d = Line.LineDir();
    double t[2] = {0, 0};
    const int n = IntersectLineCircleParams2D(Line.Pos1, d, Center, ArcRadius(), t[0], t[1]);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (!(-GeomTinyEps < t[i] && t[i] < 1 + GeomTinyEps))
            continue;
        const T2DPoint p = AddScaled2D(Line.Pos1, d, t[i]);
        if (!PointOnCircleOnArc(p))
            continue;
        (kept == 0 ? P1 : P2) = p;
        ++kept;
    }
    return kept;
}

int T2DArc::Intersect(const T2DArc &Arc, T2DPoint &P1, T2DPoint &P2) const
{
    const int n = IntersectCircles2D(Center, Arc.Center, ArcRadius(), Arc.ArcRadius(), P1, P2);
    return FilterCirclePoints(
        n, P1, P2, [this](const T2DPoint &p) { return PointOnCircleOnArc(p); },
        [&Arc](const T2DPoint &p) { return Arc.PointOnCircleOnArc(p); });
}

// ---------------------------------------------------------------------------
// T2DCircle

void T2DCircle::Assign(const T2DElement &Src)
{
    const auto *src = dynamic_cast<const T2DCircle *>(&Src);
    if (!src || src == this)
        return;
    Center = src->Center;
    CirRadius = src->CirRadius;
    Dir = src->Dir;
    AssignTags(*src);
}

double T2DCircle::ObjLength() const
{
    return TwoPi * CirRadius;
}

void T2DCircle::Draw(double Accuracy) const
{
    IGLDraw *gl = CurrentGLDraw();
    if (!gl)
        return;
    const int n = ArcSegmentCount(ArcMinCount, ArcMaxCount, Accuracy, CirRadius, TwoPi);
    TGLPrimitive prim(*gl, bmLineStrip);
    for (int k = 0; k <= n; ++k) {
        const T2DPoint p = PolarPoint2D(Center, CirRadius, k * TwoPi / n);
        gl->Vertex2d(p.x, p.y);
    }
}

void T2DCircle::Approximate(double Accuracy, TVectorList &Points, double zVal) const
{
    const int n = ArcSegmentCount(ArcMinCount, CircleApproxMaxCount, Accuracy, CirRadius, TwoPi);
    if (Points.Capacity() < Points.Count() + n + 1)
        Points.SetCapacity(Points.Count() + n + 1);
    // Counter-clockwise when Dir, else mirrored about the horizontal diameter;
    // the last point repeats the first exactly.
    const double s = Dir ? 1 : -1;
    const TVector3d first{Center.x + CirRadius, Center.y, zVal};
    Points.Add(first);
    for (int k = 1; k < n; ++k) {
        const double a = k * TwoPi / n;
        Points.Add(TVector3d{Center.x + CirRadius * std::cos(a), Center.y + s * CirRadius * std::sin(a), zVal});
    }
    Points.Add(first);
}

bool T2DCircle::RayIntersect(const T2DPoint &Pos, const T2DPoint &Dir, TDoubleList &Intersections) const
{
    double t1 = 0, t2 = 0;
    const int n = IntersectLineCircleParams2D(Pos, Dir, Center, CirRadius, t1, t2);
    if (n >= 1)
        Intersections.Add(t1);
    if (n == 2)
        Intersections.Add(t2);
    return n > 0;
}

void T2DCircle::Gabarits(T2DPoint &Min, T2DPoint &Max) const
{
    Min = T2DPoint{Center.x - CirRadius, Center.y - CirRadius};
    Max = T2DPoint{Center.x + CirRadius, Center.y + CirRadius};
}

T2DPoint T2DCircle::ClosestPoint(const T2DPoint &P) const
{
    if (IsEqualPoints2D(P, Center))
        return T2DPoint{Center.x + CirRadius, Center.y};
    return PolarPoint2D(Center, CirRadius, Angle2D(Center, P));
}

void T2DCircle::Move(const T2DPoint &ADir)
{
    Center = Add2D(Center, ADir);
}

void T2DCircle::Transform(const T2DMatrix &Mt)
{
    Center = Transform2DPoint(Center, Mt);
    CirRadius *= std::sqrt(Mt.m11 * Mt.m11 + Mt.m12 * Mt.m12);
    if (Mt.IsReflected())
        InvertDirection();
}

bool T2DCircle::PointOn(double Param, T2DPoint &P) const
{
    P = PolarPoint2D(Center, CirRadius, Param * TwoPi);
    return true;
}

int T2DCircle::Intersect(const T2DLine &Line, T2DPoint &P1, T2DPoint &P2) const
{
    return IntersectSegmentCircle2D(Line.Pos1, Line.Pos2, Center, CirRadius, P1, P2);
}

int T2DCircle::Intersect(const T2DCircle &Circle, T2DPoint &P1, T2DPoint &P2) const
{
    return IntersectCircles2D(Center, Circle.Center, CirRadius, Circle.CirRadius, P1, P2);
}

int T2DCircle::Intersect(const T2DArc &Arc, T2DPoint &P1, T2DPoint &P2) const
{
    const int n = IntersectCircles2D(Center, Arc.Center, CirRadius, Arc.ArcRadius(), P1, P2);
    return FilterCirclePoints(
        n, P1, P2, [](const T2DPoint &) { return true; },
        [&Arc](const T2DPoint &p) { return Arc.PointOnCircleOnArc(p); });
}

// ---------------------------------------------------------------------------
// T2DEllipse

void T2DEllipse::Assign(const T2DElement &Src)
{
    const auto *src = dynamic_cast<const T2DEllipse *>(&Src);
    if (!src || src == this)
        return;
    Center = src->Center;
    MajorRadius = src->MajorRadius;
    MinorRadius = src->MinorRadius;
    MajorAxisAngle = src->MajorAxisAngle;
    Dir = src->Dir;
    AssignTags(*src);
}

double T2DEllipse::ObjLength() const
{
    // A closed-form perimeter estimate, good to a fraction of a per cent.
    constexpr double k = 1.53492854;
    return 4 * std::pow(std::pow(MajorRadius, k) + std::pow(MinorRadius, k), 1 / k);
}

void T2DEllipse::Draw(double Accuracy) const
{
    IGLDraw *gl = CurrentGLDraw();
    if (!gl)
        return;
    const int n = ArcSegmentCount(ArcMinCount, ArcMaxCount, Accuracy, MajorRadius, TwoPi);
    const T2DMatrix m = TransformFromCircle();
    TGLPrimitive prim(*gl, bmLineStrip);
    for (int k = 0; k <= n; ++k) {
        const double t = k * TwoPi / n;
        const T2DPoint p = Transform2DPoint(T2DPoint{std::cos(t), std::sin(t)}, m);
        gl->Vertex2d(p.x, p.y);
    }
}

void T2DEllipse::Approximate(double Accuracy, TVectorList &Points, double zVal) const
{
    // As the circle: counter-clockwise when Dir, n + 1 points, the last one
    // repeating the first.
    const int n = ArcSegmentCount(ArcMinCount, CircleApproxMaxCount, Accuracy, MajorRadius, TwoPi);
    if (Points.Capacity() < Points.Count() + n + 1)
        Points.SetCapacity(Points.Count() + n + 1);
    const T2DMatrix m = TransformFromCircle();
    const double s = Dir ? 1 : -1;
    const T2DPoint first = Transform2DPoint(XAxis2D, m);
    Points.Add(TVector3d{first.x, first.y, zVal});
    for (int k = 1; k < n; ++k) {
        const double t = k * TwoPi / n;
        const T2DPoint p = Transform2DPoint(T2DPoint{std::cos(t), s * std::sin(t)}, m);
        Points.Add(TVector3d{p.x, p.y, zVal});
    }
    Points.Add(TVector3d{first.x, first.y, zVal});
}

void T2DEllipse::Gabarits(T2DPoint &Min, T2DPoint &Max) const
{
    Min = T2DPoint{Center.x - MajorRadius, Center.y - MajorRadius};
    Max = T2DPoint{Center.x + MajorRadius, Center.y + MajorRadius};
}

T2DPoint T2DEllipse::ClosestPoint(const T2DPoint &P) const
{
    T2DPoint q;
    EllipseClosestPoint(Transform2DPoint(P, TransformToAxisAligned()), q, MajorRadius, MinorRadius);
    return Transform2DPoint(q, TransformFromAxisAligned());
}

void T2DEllipse::Move(const T2DPoint &ADir)
{
    Center = Add2D(Center, ADir);
}

void T2DEllipse::Transform(const T2DMatrix &Mt)
{
    // The ellipse is Center + A*u over the unit circle u, A the linear part of
    // TransformFromCircle. Its image is Mt(Center) + L*A*u with L the linear
    // part of Mt; the axes of that are the eigenvectors of B*B^T, B = L*A,
    // and the radii the square roots of its eigenvalues.
    const T2DMatrix a = TransformFromCircle();
    T2DMatrix b = Multiply2DMatrix(Mt, a);
    // Columns of B in the usual column-vector sense: x' = b11*x + b12*y.
    const double b11 = b.m11, b12 = b.m21, b21 = b.m12, b22 = b.m22;
    const double p = b11 * b11 + b12 * b12;   // (B*B^T)[0][0]
    const double q = b11 * b21 + b12 * b22;   // (B*B^T)[0][1]
    const double r = b21 * b21 + b22 * b22;   // (B*B^T)[1][1]
    const double mean = (p + r) / 2;
    const double dev = std::hypot((p - r) / 2, q);
    const double l1 = mean + dev, l2 = std::max(mean - dev, 0.0);
    Center = Transform2DPoint(Center, Mt);
    MajorRadius = std::sqrt(l1);
    MinorRadius = std::sqrt(l2);
    // Eigenvector of the larger eigenvalue; a circle keeps its angle.
    if (dev > GeomTinyEps * std::max(1.0, mean))
        MajorAxisAngle = std::atan2(2 * q, p - r) / 2;
    if (Mt.IsReflected())
        Dir = !Dir;
}

int T2DEllipse::Intersect(const T2DLine &Line, T2DPoint &P1, T2DPoint &P2) const
{
    const T2DMatrix from = TransformFromCircle(), to = Invert2DMatrix(from);
    const int n = IntersectSegmentCircle2D(Transform2DPoint(Line.Pos1, to), Transform2DPoint(Line.Pos2, to),
                                           Zero2DPoint, 1, P1, P2);
    if (n >= 1)
        P1 = Transform2DPoint(P1, from);
    if (n == 2)
        P2 = Transform2DPoint(P2, from);
    return n;
}

int T2DEllipse::Intersect(const T2DEllipse &Ellipse, T2DPoint &P1, T2DPoint &P2, T2DPoint &P3, T2DPoint &P4) const
{
    return IntersectEllipses(TransformToCircle(), Ellipse.TransformToCircle(), P1, P2, P3, P4);
}

T2DMatrix T2DEllipse::TransformFromAxisAligned() const noexcept
{
    return Multiply2DMatrix(Make2DTranslation(Center.x, Center.y), Make2DRotation(MajorAxisAngle));
}

T2DMatrix T2DEllipse::TransformToAxisAligned() const noexcept
{
    return Multiply2DMatrix(Make2DRotation(-MajorAxisAngle), Make2DTranslation(-Center.x, -Center.y));
}

T2DMatrix T2DEllipse::TransformFromCircle() const noexcept
{
    return Multiply2DMatrix(TransformFromAxisAligned(), Make2DScale(MajorRadius, MinorRadius));
}

T2DMatrix T2DEllipse::TransformToCircle() const noexcept
{
    return Multiply2DMatrix(Make2DScale(1 / MajorRadius, 1 / MinorRadius), TransformToAxisAligned());
}
