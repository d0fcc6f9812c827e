/*
 * Extrudes 2D contours into wireframe bodies, turns them in space and appends their sheet
 * projection to a draft buffer. The steps run in that order: a prism makes lines and cylinders
 * from a contour, a turn is passed down to their points, and drawing writes the projected lines.
 * The thread's placement record ties them together: points read its centre and angles during
 * construction, and drawing reads its target buffer. It must therefore be filled before a body is
 * built, as the panel drawing does for the panel and adjusts for each facing.
 */
#include "draft2d/legacy/Unit3DDatDraw.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace legacy::unit3d {

namespace {

constexpr double Pi = std::numbers::pi;
// The most segments of one arc: more than any panel's arc needs, few enough
// that huge radii end.
constexpr int MaxArcSegments = 4096;

TOblBufer *Target()
{
    return Placement3D().Target;
}

// A line of the target buffer tagged Tag; False when it was refused.
bool AddTagged(const LIN &L, int TekTl, const TPColor &Cl, int Tag)
{
    TOblBufer *t = Target();
    if (!t || !AddLin(t, Cl, TekTl, 0, 0, -1, L))
        return false;
    // The new line is the last item, so it may be tagged only after AddLin succeeded; otherwise an
    // earlier element would be retagged.
    t->Items(t->Count() - 1)->inkont = Tag;
    return true;
}

// The point at angle Fi of a circle lying across axis os. The sines and cosines match the mapping
// M in TPrizma::AddObl, where the contour's x takes the cosine and its y the sine, so an arc meets
// the lines next to it only while both agree.
Pnt3 ArcPoint(const Pnt3 &pc, double R, double Fi, int os)
{
    switch (os) {
    case 1:
    case 9:
        return {pc.xp, pc.yp - R * std::sin(Fi), pc.zp + R * std::cos(Fi)};
    case 2:
    case 8:
        return {pc.xp + R * std::sin(Fi), pc.yp, pc.zp + R * std::cos(Fi)};
    case 3:
    case 7:
        return {pc.xp + R * std::sin(Fi), pc.yp + R * std::cos(Fi), pc.zp};
    default:
        return pc;
    }
}

bool KnownAxis(int os)
{
    return os == 1 || os == 9 || os == 2 || os == 8 || os == 3 || os == 7;
}

} // namespace

TPlacement3D &Placement3D()
{
    // One record per thread; its values persist between calls, so points built later still take
    // the last centre and angles set here.
    thread_local TPlacement3D p;
    return p;
}

void TElement3D::Affin3D(double, double, double, double, double, double) {}
void TElement3D::Draw(int) {}

// ---------------------------------------------------------------------------
// Points and lines

TPoint3D::TPoint3D(double x, double y, double z) : TElement3D(1)
{
    // Callers pass x and y swapped against the model, so below y pairs with c.xp and x with c.yp.
    // The turns about the centre run in the order a1, a2, a3, and the result keeps the negated y
    // of this line. With the centre at zero and only a3 = Pi/2, (1, 0, 0) gives a = 0, b = 1, then
    // a = -1, b = 0, and is stored as (0, 1, 0).
    tp = {x, -y, z};
    const TPlacement3D &pl = Placement3D();
    if (pl.a1 == 0 && pl.a2 == 0 && pl.a3 == 0)
        return;
    const Pnt3 &c = pl.Centre;
    double a = y - c.xp, b = x - c.yp, d = z - c.zp;
    if (pl.a1 != 0) {
        const double r = std::sqrt(b * b + d * d), t = VectorAngle(d, b);
        d = r * std::cos(t + pl.a1);
        b = r * std::sin(t + pl.a1);
    }
    if (pl.a2 != 0) {
        const double r = std::sqrt(a * a + d * d), t = VectorAngle(a, d);
        a = r * std::cos(t + pl.a2);
        d = r * std::sin(t + pl.a2);
    }
    if (pl.a3 != 0) {
        const double r = std::sqrt(a * a + b * b), t = VectorAngle(a, b);
        a = r * std::cos(t + pl.a3);
        b = r * std::sin(t + pl.a3);
    }
    tp = {b + c.yp, -(a + c.xp), d + c.zp};
}

// Turns about the origin, in radians; the three shifts are ignored. Zero angles are not neutral:
// (x, y, z) becomes (-y, x, z), which undoes the swap and the negated y of the constructor, so a
// point built from (2, 1, 5) ends as (1, 2, 5). Calls add up, so a body gets one call, even when
// nothing is to be turned.
void TPoint3D::Affin3D(double, double, double, double fix, double fiy, double fiz)
{
    const double sX = std::sin(fix), cX = std::cos(fix), sY = std::sin(fiy), cY = std::cos(fiy);
    const double sZ = std::sin(fiz), cZ = std::cos(fiz);
    const double x = tp.xp, y = tp.yp, z = tp.zp;
    const double x1 = -z * sX * cZ + x * sZ - y * cX * cZ;
    const double y1 = z * sX * sZ + x * cZ + y * cX * sZ;
    const double z1 = z * cX - y * sX;
    const double y2 = y1 * cY - z1 * sY;
    const double z2 = y1 * sY + z1 * cY;
    tp = {x1, y2, z2};
}

TLine3DD::TLine3DD(const TPColor &col, const Pnt3 &p1, const Pnt3 &p2)
    : TElement3D(2, col), BegL(p1.xp, p1.yp, p1.zp), EndL(p2.xp, p2.yp, p2.zp)
{
}

void TLine3DD::Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz)
{
    BegL.Affin3D(dx, dy, dz, fix, fiy, fiz);
    EndL.Affin3D(dx, dy, dz, fix, fiy, fiz);
}

void TLine3DD::Draw(int TekTl)
{
    AddTagged(LIN{BegL.Sheet(), EndL.Sheet()}, TekTl, cl, inkont);
}

double TLine3DD::GetDlina() const
{
    const double dx = EndL.tp.xp - BegL.tp.xp, dy = EndL.tp.yp - BegL.tp.yp, dz = EndL.tp.zp - BegL.tp.zp;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---------------------------------------------------------------------------
// Arcs and cylinders

TDuga3D::TDuga3D(const TPColor &col, const Pnt3 &pc, double R, double Fi1, double Fi2, int os, int Pov)
    : TElement3D(3, col)
{
    inkont = Pov;
    if (!KnownAxis(os) || !std::isfinite(R) || !std::isfinite(Fi1) || !std::isfinite(Fi2))
        return;
    // The step shrinks as the radius grows, to keep the chords close to the arc. For R = 100, c is
    // 0.995 and the step about 0.0996, so a full circle takes 64 segments; at R of 0.5 or less the
    // step is Pi/4, giving 8.
    const double c = R >= 0.5 ? 1 - 0.5 / R : 0;
    double step = std::atan(std::sqrt(std::max(0.0, 1 - c * c)));
    // For huge radii c rounds to 1 and the step to 0; this lower bound still spreads the permitted
    // segments over the whole arc.
    step = std::max(step, (Fi2 - Fi1) / MaxArcSegments);
    std::vector<double> at;
    // Each angle is computed from the start rather than summed up, so rounding errors do not
    // accumulate.
    for (double t = Fi1; t < Fi2 && step > 0 && int(at.size()) < MaxArcSegments; t = Fi1 + double(at.size()) * step)
        at.push_back(t);
    // An end angle not above the start gives a single chord between the two, so callers must pass
    // rising angles.
    if (at.empty())
        at.push_back(Fi1);
    at.push_back(Fi2);
    for (size_t i = 0; i + 1 < at.size(); ++i) {
        auto l = std::make_unique<TLine3DD>(col, ArcPoint(pc, R, at[i], os), ArcPoint(pc, R, at[i + 1], os));
        l->inkont = Pov;
        ml.push_back(std::move(l));
    }
}

void TDuga3D::Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz)
{
    for (auto &l : ml)
        l->Affin3D(dx, dy, dz, fix, fiy, fiz);
}

void TDuga3D::Draw(int TekTl)
{
    for (auto &l : ml)
        l->Draw(TekTl);
}

TCilindr::TCilindr(const TPColor &col, const Pnt3 &pc, double R, double Dl, int os)
    : TCilindr(4, col, pc, R, 0, 2 * Pi, Dl, os)
{
}

TCilindr::TCilindr(int Tip, const TPColor &col, const Pnt3 &pc, double R, double Fi1, double Fi2, double Dl, int os)
    : TElement3D(Tip, col), Rc(R)
{
    PcN = std::make_unique<TPoint3D>(pc.xp, pc.yp, pc.zp);
    // For an unknown axis both arcs and PcK stay null together, which is why the drawing methods
    // need to test only PcK.
    if (!KnownAxis(os))
        return;
    Duga3DN = std::make_unique<TDuga3D>(col, pc, R, Fi1, Fi2, os, 1);
    Pnt3 k = pc;
    if (os == 1 || os == 9)
        k.xp += Dl;
    else if (os == 2 || os == 8)
        k.yp += Dl;
    else
        k.zp += Dl;
    PcK = std::make_unique<TPoint3D>(k.xp, k.yp, k.zp);
    Duga3DK = std::make_unique<TDuga3D>(col, k, R, Fi1, Fi2, os, 2);
}

void TCilindr::Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz)
{
    for (TElement3D *e : std::initializer_list<TElement3D *>{Duga3DN.get(), Duga3DK.get(), PcN.get(), PcK.get()})
        if (e)
            e->Affin3D(dx, dy, dz, fix, fiy, fiz);
}

void TCilindr::Draw(int TekTl)
{
    TOblBufer *t = Target();
    if (!t || !PcK)
        return;
    // Remembered so that exactly the lines added by this call can be taken back if a circle
    // replaces them.
    const int before = t->Count();
    Duga3DN->Draw(TekTl);
    Duga3DK->Draw(TekTl);
    const Pnt n = PcN->Sheet(), k = PcK->Sheet();
    const double th = VectorAngle(k.xp - n.xp, k.yp - n.yp);
    bool second = false;
    LIN last;
    for (int s = 0; s < 2; ++s) {
        Pnt a, b;
        // The outlines run parallel to the projected axis, one radius to either side of it.
        const double psi = s == 0 ? th + Pi / 2 : th - Pi / 2;
        PolarPnt(n, a, psi, Rc);
        PolarPnt(k, b, psi, Rc);
        last = LIN{a, b};
        second = AddTagged(last, TekTl, cl, inkont);
    }
    // Both tests are needed: the line may be refused for another reason, and only coinciding ends
    // mean that the axis points at the viewer.
    if (!second && PntEqual(last.pl1, last.pl2)) {
        // Seen along its axis: one circle.
        while (t->Count() > before)
            t->Extract(t->Count() - 1);
        if (AddOkr(t, cl, uint16_t(TekTl), -1, OKR{n, Rc}))
            t->Items(t->Count() - 1)->inkont = inkont;
    }
}

TDugaCilindra::TDugaCilindra(const TPColor &col, const Pnt3 &pc, double R, double Fi1, double Fi2, double Dl, int os)
    : TCilindr(5, col, pc, R, Fi1, Fi2, Dl, os)
{
}

void TDugaCilindra::Draw(int TekTl)
{
    if (!Target() || !PcK)
        return;
    Duga3DN->Draw(TekTl);
    Duga3DK->Draw(TekTl);
    const Pnt n = PcN->Sheet(), k = PcK->Sheet();
    const double th = VectorAngle(k.xp - n.xp, k.yp - n.yp);
    const double L = std::hypot(k.xp - n.xp, k.yp - n.yp);
    Pnt c1, c2;
    // The cut crosses the near arc at right angles to the projected axis; where it meets the arc,
    // the side lines start. It reaches a tenth past the radius, 11 to each side for a radius of
    // 10, so that a crossing at the full radius does not fall on its end.
    PolarPnt(n, c1, th + Pi / 2, 1.1 * Rc);
    PolarPnt(n, c2, th - Pi / 2, 1.1 * Rc);
    const LIN cut{c1, c2};
    int lines = 0;
    bool box = false;
    Pnt lo{1e300, 1e300}, hi{-1e300, -1e300};
    for (const auto &seg : Duga3DN->ml) {
        const LIN s{seg->BegL.Sheet(), seg->EndL.Sheet()};
        // The code carries the mode in and the result out, so it is set anew for each segment.
        int code = IntersectSegments;
        Pnt p;
        LinLinIntersect(s, cut, code, p);
        if (code == IntersectCoincident) {
            // The segment lies along the cut, as when the arc is seen edge-on. There is no single
            // crossing, so the extent of such segments is gathered and its two ends start the side
            // lines.
            box = true;
            AddPntToBox(s.pl1, lo, hi);
            AddPntToBox(s.pl2, lo, hi);
            continue;
        }
        if (code != IntersectOne || lines >= 2)
            continue;
        Pnt q;
        PolarPnt(p, q, th, L);
        AddTagged(LIN{p, q}, TekTl, cl, inkont);
        ++lines;
    }
    if (!box)
        return;
    // The box has lost the direction of the cut. With the axis at Pi/4 the cut falls from upper
    // left to lower right, so its ends are the mixed corners; otherwise they are the low and high
    // ones.
    const bool rising = (th > 0 && th < Pi / 2) || (th > Pi && th < 3 * Pi / 2);
    const Pnt a = rising ? Pnt{hi.xp, lo.yp} : lo;
    const Pnt b = rising ? Pnt{lo.xp, hi.yp} : hi;
    for (const Pnt &s : {a, b}) {
        Pnt q;
        PolarPnt(s, q, th, L);
        AddTagged(LIN{s, q}, TekTl, cl, inkont);
    }
}

// ---------------------------------------------------------------------------
// Prisms

TPrizma::TPrizma(const TPColor &col, const TOblBufer &RObl, int Tip, double Z, double S) : TElement3D(0, col)
{
    AddObl(RObl, Tip, Z, S);
}

void TPrizma::AddObl(const TOblBufer &Obl, int Tip, double Z, double S)
{
    int os = 0;
    // Maps a contour point and a depth into the prism's axes. The depth goes to z for types 1 and
    // 9, x for 2 and 8, and y for 3 and 7, the same axis os names below, so cylinders extend the
    // way the lines do.
    auto M = [&](const Pnt &p, double d) -> Pnt3 {
        switch (Tip) {
        case 1:
        case 9:
            return {p.yp, p.xp, d};
        case 2:
        case 8:
            return {d, -p.yp, p.xp};
        default:
            return {p.yp, d, p.xp};
        }
    };
    switch (Tip) {
    case 1:
    case 9:
        os = 3;
        break;
    case 2:
    case 8:
        os = 1;
        break;
    case 3:
    case 7:
        os = 2;
        break;
    default:
        return;
    }
    for (int i = 0; i < Obl.Count(); ++i) {
        const TElement &e = *Obl.Items(i);
        // Nested contours are entered before the tipl test, so the container's own tipl does not
        // exclude its contents.
        if (e.nom == ekSplain || e.nom == ekBlock) {
            if (const TOblBufer *n = e.NestedBufer())
                AddObl(*n, Tip, Z, S);
            continue;
        }
        if (e.tipl == 4 || e.tipl == 10)
            continue;
        if (e.nom == ekLin) {
            const LIN &l = static_cast<const TLin &>(e).Tli;
            auto add = [&](const Pnt3 &a, const Pnt3 &b, int tag) {
                auto x = std::make_unique<TLine3DD>(cl, a, b);
                x->inkont = tag;
                ml.push_back(std::move(x));
            };
            // The tags tell the faces apart: 1 at depth Z, 2 at Z + S, 0 for the joining edges.
            // The cylinders tag their end arcs 1 and 2 the same way.
            add(M(l.pl1, Z), M(l.pl2, Z), 1);
            add(M(l.pl1, Z + S), M(l.pl2, Z + S), 2);
            add(M(l.pl1, Z), M(l.pl1, Z + S), 0);
            add(M(l.pl2, Z), M(l.pl2, Z + S), 0);
        } else if (e.nom == ::ekOkr) {
            const OKR &o = static_cast<const TOkr &>(e).TOk;
            ml.push_back(std::make_unique<TCilindr>(cl, M(o.pl1, Z), o.RO, S, os));
        } else if (e.nom == ekDug) {
            const DUGA &d = static_cast<const TDug &>(e).Tdu;
            double f1 = PntAngle(d.pl3, d.pl1), f2 = PntAngle(d.pl3, d.pl2);
            // The arc builder only steps upward. Swapping gives both orientations one direction,
            // and an arc through zero gets a full turn added: 3 Pi/2 to Pi/2 becomes 3 Pi/2 to 5
            // Pi/2.
            if (!d.ORN)
                std::swap(f1, f2);
            if (f1 > f2)
                f2 += 2 * Pi;
            const double r = PntDistance(d.pl1, d.pl3);
            ml.push_back(std::make_unique<TDugaCilindra>(cl, M(d.pl3, Z), r, f1, f2, S, os));
        }
    }
}

void TPrizma::Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz)
{
    Ffix = fix;
    Ffiy = fiy;
    Ffiz = fiz;
    for (auto &e : ml)
        e->Affin3D(dx, dy, dz, fix, fiy, fiz);
}

void TPrizma::Draw(int TekTl)
{
    for (auto &e : ml)
        e->Draw(TekTl);
}

// ---------------------------------------------------------------------------
// A panel's rotated picture

namespace {

// The model coordinate across the panel's face. Type 2 takes yp although the prism puts that depth
// in x, because the prism's x and y are the model's swapped.
double FrontDepth(int Tip, const Pnt3 &P)
{
    switch (GetTipB(Tip)) {
    case 1:
        return P.zp;
    case 2:
        return P.yp;
    case 3:
        return P.xp;
    default:
        return 0;
    }
}

} // namespace

void DrawBlockMPrizma(TOblBufer &Buffer, TBlockM &Panel, int TekTl, double fix, double fiy, double fiz)
{
    TPlacement3D &pl = Placement3D();
    // Must precede the prisms, whose points take the panel's own turn as they are built; the
    // angles in the arguments are applied afterwards by Affin3D.
    pl.Centre = Panel.p;
    pl.a1 = Panel.fix;
    pl.a2 = Panel.fiy;
    pl.a3 = Panel.fiz;
    TDraftValueScope<TOblBufer *> target(pl.Target, &Buffer);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    Buffer.AllClear();
    if (const TOblBufer *k = Panel.KonturPaneli()) {
        TPrizma pr(Panel.ColorEl, *k, Panel.Tip, FrontDepth(Panel.Tip, Panel.p), Panel.Z);
        pr.Affin3D(0, 0, 0, fix, fiy, fiz);
        pr.Draw(TekTl);
    }
    for (int i = 0; i < Panel.OblPlastik.Count(); ++i) {
        TPlastik &f = *Panel.OblPlastik.Items(i);
        TBlock *b = AddBlock(Buffer, QStringLiteral("~$PL") + QString::number(i), false);
        if (!b)
            continue;
        // Facing and block point at each other, so the picture can be traced back to its facing;
        // the link is only good while the block stays in Buffer.
        f.AdrBlock = b;
        b->TMPAdres = &f;
        pl.Target = &b->Structur;
        pl.Centre = f.MBP ? f.MBP->p : Panel.p;
        // A facing lies in the panel's plane, so it uses the panel's type, but its own depth.
        // Without a material its thickness is 0 and both faces coincide.
        TPrizma pr(Panel.ColorEl, f.OB, Panel.Tip, FrontDepth(Panel.Tip, f.tp), f.Mpl ? f.Mpl->tlM : 0);
        pr.Affin3D(0, 0, 0, fix, fiy, fiz);
        pr.Draw(TekTl);
        b->jrk = f.jrk;
        pl.Target = &Buffer;
    }
    pl.Centre = Panel.p;
}

} // namespace legacy::unit3d
