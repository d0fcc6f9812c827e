/*
 * Implements the elementary drafting elements (point, line, circle and arc) and the functions that
 * create, insert and change them. Lines, circles and arcs keep points derived from their geometry,
 * which SetGeom refreshes along with it. Transforms work on a copy of the geometry, then store it
 * back, show it as a rubber shape or pass it to AddLin, AddOkr or AddDug. Window edits produce
 * pieces that EmitPieces previews or adds to the result buffer. The creation functions for these
 * three shapes check coordinates and minimum size before an element enters a buffer.
 */
#include "draft2d/model/typePrim.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftCurves.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "core/VtReaderWriter.h"
#include "platform/Threads.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>

namespace {

// The elementary kinds own nothing beyond their fields: made here as
// exactly their class, a layer frees them without their destructors.
template <class T, class... A>
std::unique_ptr<T> MakePlain(A &&...Args)
{
    // MarkPlain keeps the size as a count of 8-byte units in one byte, so a class may take at most
    // 255 * 8 = 2040 bytes.
    static_assert(sizeof(T) % 8 == 0 && sizeof(T) / 8 <= 255);
    // The geometry members are checked one by one because T itself has a virtual destructor and
    // can never count as trivially destructible. A new member that owns memory would leak, since a
    // layer may skip the destructor.
    static_assert(std::is_trivially_destructible_v<Pnt> && std::is_trivially_destructible_v<LIN>
                  && std::is_trivially_destructible_v<OKR> && std::is_trivially_destructible_v<DUGA>);
    auto e = std::make_unique<T>(std::forward<A>(Args)...);
    MarkPlain(*e, sizeof(T));
    return e;
}

// The shortest line or arc chord and the smallest radius that the creation functions accept.
constexpr double MinLength = 1e-9;

bool CoordOk(double v)
{
    return std::fabs(v) <= MaxDraftCoord; // NaN fails too
}

bool PntOk(const Pnt &P)
{
    return CoordOk(P.xp) && CoordOk(P.yp);
}

double Length(const Pnt &A, const Pnt &B)
{
    return std::hypot(B.xp - A.xp, B.yp - A.yp);
}

// Length(A, B) >= MinLength for points within MaxDraftCoord; the squared length
// decides unless it lies within rounding of the bound (hypot is slow).
bool AtLeastMinLength(const Pnt &A, const Pnt &B)
{
    // With dx = 3e-9 and dy = 4e-9 the square is 2.5e-17, well above 1e-18, so hypot is not
    // called. Only lengths within about 0.05 % of 1e-9 reach it. Coordinates up to 1e11 cannot
    // overflow the squares.
    const double dx = B.xp - A.xp, dy = B.yp - A.yp;
    const double s = dx * dx + dy * dy;
    constexpr double bound = MinLength * MinLength;
    if (s > bound * 1.001)
        return true;
    if (s < bound * 0.999)
        return false;
    return Length(A, B) >= MinLength;
}

// A coordinate within 1e-9 of zero copies as exactly zero.
double Snap0(double v)
{
    return std::fabs(v) <= 1e-9 ? 0 : v;
}

Pnt Snap0(const Pnt &P)
{
    return Pnt{Snap0(P.xp), Snap0(P.yp)};
}

// A copy snaps the near-zero coordinates of its source as well, so that the
// source and its copy stay equal. Elements live as non-const objects in
// their layers; Copy is const only in that it leaves the source the same
// element.
template <class T>
T &Tidy(const T &E)
{
    return const_cast<T &>(E);
}

uint32_t SysColor()
{
    if (IsMainThread() && VtParams)
        return VtParams->Colors()->SysColor;
    return TVtParamsColors().SysColor;
}

uint32_t HiddenColor()
{
    if (IsMainThread() && VtParams)
        return VtParams->Colors()->wid_color;
    return TVtParamsColors().wid_color;
}

// An arc under construction: the not-xor pen of the line types from 100.
void DrawRubberArc(uint32_t Color, const DUGA &D)
{
    DrawArcLineType(cdmNormal, Color, 100, D, 0, 0);
}

int DrawMode(const TElement &E)
{
    return E.jrk ? 3 : 1;
}

// Where a transform's copy goes: the element's own layer or the result buffer.
TOblBufer *Target(const TElement &E, bool gde)
{
    // AdresObl is null for an element without a layer; AddLin, AddOkr and AddDug then refuse and
    // add nothing.
    return gde ? E.AdresObl : OutBufer();
}

// The line type a copy of E is made with (negative: a groove line).
int CopyLineType(const TElement &E)
{
    // The sign carries the groove mark through AddLin's one type argument: a groove line of type 1
    // gives -1, from which AddLin restores tipl 1 and Paz true.
    return E.Paz ? -int(E.tipl) : int(E.tipl);
}

// The pieces of an edit into the result buffer with E's colour, line type and
// width, or (Preview) as rubber shapes in the system colour.
void EmitPieces(const TElement &E, const TEditPieces &Pieces, bool Preview)
{
    // A preview adds nothing to a buffer, and a construction line shows none at all.
    if (Preview) {
        if (E.tipl == ltConstruction)
            return;
        const uint32_t c = SysColor();
        for (const TEditPiece &p : Pieces) {
            if (p.Kind == ekLin)
                DrawRubberLine(p.L.pl1, p.L.pl2);
            else if (p.Kind == ekOkr)
                DrawRubberCircle(p.O.pl1, p.O.pl1 + Pnt{p.O.RO, 0});
            else
                DrawRubberArc(c, p.D);
        }
        return;
    }
    TOblBufer *out = OutBufer();
    for (const TEditPiece &p : Pieces) {
        if (p.Kind == ekLin)
            AddLin(out, E.ColorEl, CopyLineType(E), p.tns, p.tks, E.tolst, p.L);
        else if (p.Kind == ekOkr)
            AddOkr(out, E.ColorEl, E.tipl, E.tolst, p.O);
        else
            AddDug(out, E.ColorEl, E.tipl, p.tns, p.tks, E.tolst, p.D);
    }
}

// Appends E to Buf and draws it unless drawing is off.
bool Append(TOblBufer *Buf, std::unique_ptr<TElement> E)
{
    // The reference is taken before the pointer is moved into the buffer. It stays good because
    // the move hands over ownership without relocating the element.
    TElement &e = *E;
    Buf->Add(std::move(E));
    if (!DraftState().DrawOff)
        e.Draw();
    return true;
}

bool LinOk(const LIN &L)
{
    // The coordinate checks come first, so AtLeastMinLength gets only finite points within the
    // bound it relies on.
    return PntOk(L.pl1) && PntOk(L.pl2) && AtLeastMinLength(L.pl1, L.pl2);
}

bool OkrOk(const OKR &O)
{
    // CoordOk tests the absolute value, so it is the second comparison that turns away a zero or
    // negative radius.
    return PntOk(O.pl1) && CoordOk(O.RO) && O.RO >= MinLength;
}

bool DugOk(const DUGA &D)
{
    return PntOk(D.pl1) && PntOk(D.pl2) && PntOk(D.pl3) && AtLeastMinLength(D.pl1, D.pl2);
}

OKR DugaCircle(const DUGA &D)
{
    return OKR{D.pl3, Length(D.pl3, D.pl1)};
}

// The extreme points of an arc's circle that lie on the arc.
template <class F>
void ForArcExtremes(const DUGA &D, F &&Point)
{
    // The circle's leftmost, rightmost, lowest and highest points are the only places besides the
    // ends where an arc can reach its box. Point is called for those on the arc, possibly for
    // none.
    const double r = Length(D.pl3, D.pl1);
    for (const Pnt &a : {Pnt{D.XDC() - r, D.YDC()}, Pnt{D.XDC() + r, D.YDC()}, Pnt{D.XDC(), D.YDC() - r},
                         Pnt{D.XDC(), D.YDC() + r}})
        if (PntOnDuga(a, D))
            Point(a);
}

// A record of a line, circle or arc put together whole and written at once:
// the header (tag, Int32 count), then the fields little-endian.
template <int N>
class TRecordBytes
{
public:
    // The tag takes two bytes and the count four, which is the 6 in each caller's N; Count is the
    // number of bytes after the header.
    TRecordBytes(uint16_t Tag, int32_t Count)
    {
        Put(Tag);
        Put(Count);
    }
    // The argument's type fixes the field's width in the stream, so callers must pass exactly
    // sized types. Copying bytes one after another leaves no padding between fields.
    template <class T>
    void Put(T V)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (sizeof(T) > 1)
            V = qToLittleEndian(V);
        std::memcpy(B + At, &V, sizeof V);
        At += int(sizeof V);
    }
    // A colour takes five bytes: four for the value and one for the PoSloy flag.
    void Put(const TPColor &C)
    {
        Put(uint32_t(C.Color));
        Put(uint8_t(C.PoSloy ? 1 : 0));
    }
    void Put(const Pnt &P)
    {
        Put(P.xp);
        Put(P.yp);
    }
    void WriteTo(TVtStreamWrapper &Stream) const
    {
        static_assert(N > 0);
        // A field added to or dropped from a record must change both N and Count. This check on
        // the total works only in builds with assertions on.
        Q_ASSERT(At == N);
        Stream.WriteBlock(B, N);
    }

private:
    uint8_t B[N];
    int At = 0;
};

double StoredWidth(const TElement &E)
{
    // Type 0 is stored with width 0, whatever tolst holds.
    return E.tipl != 0 ? E.tolst : 0;
}

// Some edge of the window p1-p2 meets the element (Intersect: one edge).
template <class F>
bool EdgeCrosses(const Pnt &p1, const Pnt &p2, F &&Intersect)
{
    for (const LIN &edge : WindowEdges(p1, p2)) {
        // n goes in as the wanted kind of intersection and comes back as the result, so it must be
        // set anew for each edge.
        int n = IntersectSegments;
        Pnt a, b;
        Intersect(edge, n, a, b);
        if (n == IntersectOne || n == IntersectTwo)
            return true;
    }
    return false;
}

// Fetches the current edit window and gives its corners to Cut, so line, circle and arc edits
// share one path to EmitPieces.
void WindowPieces(const TElement &E, bool Preview, const std::function<TEditPieces(const Pnt &, const Pnt &)> &Cut)
{
    Pnt ll, ur;
    EditWindow(ll, ur);
    EmitPieces(E, Cut(ll, ur), Preview);
}

} // namespace

uint32_t DrawColor(const TElement &E)
{
    return E.widim ? E.ColorEl.Color : HiddenColor();
}

// Writes the same header, tag then count, that TRecordBytes puts at the start of its block.
void WriteRecordHeader(TVtStreamWrapper &Stream, uint16_t Tag, int32_t Count)
{
    Stream.WriteWord(Tag);
    Stream.WriteInteger(Count);
}

// ---------------------------------------------------------------------------
// TPnt

TPnt::TPnt(const TPColor &cl, const Pnt &P) : TElement(ekPnt, cl, 1, 0, 0, 0), Tp(P) {}

// The constructor fixes a point's line and end types, so only colour, place and visibility need
// carrying over. p1 must be filled before the base part, which does nothing on null.
void TPnt::Copy(std::unique_ptr<TElement> &p1) const
{
    p1 = MakePlain<TPnt>(ColorEl, Tp);
    p1->widim = widim;
    TElement::Copy(p1);
}

void TPnt::Draw()
{
    if (!TmpNotWidim)
        DraftHooks().DrawPointElem(DrawMode(*this), DrawColor(*this), Tp);
}

void TPnt::Delete()
{
    DraftHooks().DrawPointElem(2, ColorEl.Color, Tp);
}

// Dist is overwritten even when the incoming value was smaller, so the caller must compare the
// results itself.
void TPnt::Find(const TElemKinds &, const Pnt &P, double &Dist, Pnt &Foot, int &)
{
    Dist = Length(P, Tp);
    Foot = Tp;
}

// ---------------------------------------------------------------------------
// TLin

void TLin::SetGeom(const LIN &L)
{
    Tli = L;
    // The middle is kept ready for DaiPnt. Changing Tli without it would leave the snap point at
    // the old place.
    tc = LinMiddle(L);
}

void TLin::Copy(std::unique_ptr<TElement> &p1) const
{
    const LIN l{Snap0(Tli.pl1), Snap0(Tli.pl2)};
    // The source takes the snapped ends too: an end at x = 5e-10 becomes 0 in both lines. SetGeom
    // also renews the source's middle.
    Tidy(*this).SetGeom(l);
    auto c = MakePlain<TLin>(ColorEl, tipl, tipns, tipks, tolst, l);
    // The base constructor takes the width only for line type 8 and otherwise leaves -1, so the
    // source's value is set explicitly.
    c->tolst = tolst;
    c->widim = widim;
    c->Paz = Paz;
    p1 = std::move(c);
    TElement::Copy(p1);
}

void TLin::Draw()
{
    if (!TmpNotWidim && DraftState().TekCanvas)
        DraftHooks().DrawSpecialLine(DrawMode(*this), DrawColor(*this), tipl, tipns, tipks, Tli, nullptr, tolst);
}

void TLin::Delete()
{
    if (DraftState().TekCanvas)
        DraftHooks().DrawSpecialLine(2, ColorEl.Color, tipl, tipns, tipks, Tli, nullptr, tolst);
}

void TLin::DrawToObl(TOblBufer &AOblBufer)
{
    AddLin(&AOblBufer, ColorEl, tipl, tipns, tipks, tolst, Tli);
}

void TLin::Find(const TElemKinds &, const Pnt &P, double &Dist, Pnt &Foot, int &)
{
    if (tipl == ltConstruction)
        return;   // never a match: the caller's best stays as it was
    PntLinProjection(1, P, Tli, Dist, Foot);
}

// With ris false the line itself changes and nothing is redrawn here; otherwise the mirrored line
// is added as a new element and this one stays as it was.
void TLin::Summet(bool gde, const LIN &l, bool ris)
{
    LIN m = Tli;
    MirrorPnt(m.pl1, l);
    MirrorPnt(m.pl2, l);
    if (!ris)
        SetGeom(m);
    else
        AddLin(Target(*this, gde), ColorEl, CopyLineType(*this), tipns, tipks, tolst, m);
}

// Unlike Summet, this never changes the line itself: ris false only draws a rubber line with its
// end marks.
void TLin::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    LIN m = Tli;
    TransformPnt(m.pl1, tpov, fi, dx, dy, ms);
    TransformPnt(m.pl2, tpov, fi, dx, dy, ms);
    if (ris) {
        AddLin(Target(*this, gde), ColorEl, CopyLineType(*this), tipns, tipks, tolst, m);
    } else if (tipl != ltConstruction) {
        DrawRubberLine(m.pl1, m.pl2);
        DrawRubberLineEnds(tipns, tipks, m);
    }
}

// Moving the middle by the same shift keeps it in step without working it out again.
void TLin::Sdwig(double dx, double dy)
{
    MovePnt(Tli.pl1, dx, dy);
    MovePnt(Tli.pl2, dx, dy);
    MovePnt(tc, dx, dy);
}

void TLin::RadRN(const Pnt &pc, double dr)
{
    Pnt ll, ur;
    EditWindow(ll, ur);
    EmitPieces(*this, {TEditPiece::Line(RadialLin(Tli, pc, dr, ll, ur), tipns, tipks)}, false);
}

// Here gde chooses between preview (false) and adding the pieces to the result buffer (true), not
// the target layer as in Summet and Affin. The line itself is left alone.
void TLin::LinRN(bool gde, double dx, double dy)
{
    WindowPieces(*this, !gde, [&](const Pnt &ll, const Pnt &ur) {
        return CutLin(Tli, tipns, tipks, TEditMove::Shift(dx, dy), ll, ur);
    });
}

void TLin::PntRN(bool gde, double dx, double dy)
{
    WindowPieces(*this, !gde, [&](const Pnt &ll, const Pnt &ur) {
        return TEditPieces{TEditPiece::Line(PntMoveLin(Tli, dx, dy, ll, ur), tipns, tipks)};
    });
}

// During a drag nom tells which end moves: ekLin the first, 10 the second. A preview leaves nom
// alone, so the next call still moves the same end; the final call restores it to ekLin.
void TLin::EditPnt(bool gde, const Pnt &p1, const Pnt &p2)
{
    LIN m = Tli;
    if (nom == ekLin)
        m.pl1 = p1;
    else if (nom == 10)
        m.pl2 = p2;
    if (!gde) {
        EmitPieces(*this, {TEditPiece::Line(m, tipns, tipks)}, true);
        return;
    }
    nom = ekLin;
    // Erasing draws with the current geometry, so it has to come before SetGeom replaces it.
    Delete();
    SetGeom(m);
    Draw();
}

void TLin::UglRN(const Pnt &pc, double fi, bool vs_lin)
{
    WindowPieces(*this, false, [&](const Pnt &ll, const Pnt &ur) {
        return CutLin(Tli, tipns, tipks, TEditMove::Rotation(pc, fi, vs_lin), ll, ur);
    });
}

void TLin::SaveToFile(TVtStreamWrapper &Stream, int)
{
    // The 51 bytes are three 2-byte types (6), the width (8), the colour (5) and four coordinates
    // (32). Adding a field means changing both numbers.
    TRecordBytes<6 + 51> r(1, 51);
    r.Put(tipl);
    r.Put(tipns);
    r.Put(tipks);
    r.Put(StoredWidth(*this));
    r.Put(ColorEl);
    r.Put(Tli.pl1);
    r.Put(Tli.pl2);
    r.WriteTo(Stream);
}

void TLin::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    us = false;
    if (tipl == ltConstruction)
        return;
    const bool a = InBox(Tli.pl1, p1, p2);
    const bool b = InBox(Tli.pl2, p1, p2);
    // Rule 1 wants the whole line inside, for which both ends suffice because a box is convex.
    // Rules 2, 4 and 5 accept any part inside, even when both ends are outside; any other rule
    // needs at least one end inside.
    if (peres == 1)
        us = a && b;
    else if (peres == 2 || peres == 4 || peres == 5) {
        // Clipping gets copies of the ends, so the test cannot alter the line.
        Pnt c1 = Tli.pl1, c2 = Tli.pl2;
        us = ClipToWindow(p1, p2, c1, c2);
    } else
        us = a || b;
}

void TLin::Gabarit(Pnt &p1, Pnt &p2)
{
    p1 = Tli.pl1;
    p2 = Tli.pl2;
    OrderBoxCorners(p1, p2);
}

void TLin::DaiPnt(double m)
{
    // Dividing by m brings the points to sheet units: with m = 10 an end at (50, 20) is offered as
    // (5, 2).
    DraftHooks().AddSnapPoint(1, Tli.pl1 / m);
    DraftHooks().AddSnapPoint(1, Tli.pl2 / m);
    DraftHooks().AddSnapPoint(2, tc / m);
}

// ---------------------------------------------------------------------------
// TOkr

TOkr::TOkr(const TPColor &cl, uint16_t tl, double Width, const OKR &O) : TElement(ekOkr, cl, tl, 0, 0, Width)
{
    SetGeom(O);
}

// The four axis points serve the window test and the snap points, so TOk must change only through
// here. Centre (10, 5) with radius 3 gives (7, 5), (13, 5), (10, 8) and (10, 2).
void TOkr::SetGeom(const OKR &O)
{
    TOk = O;
    T1 = {O.XOC() - O.RO, O.YOC()};
    t2 = {O.XOC() + O.RO, O.YOC()};
    t3 = {O.XOC(), O.YOC() + O.RO};
    t4 = {O.XOC(), O.YOC() - O.RO};
}

void TOkr::Copy(std::unique_ptr<TElement> &p1) const
{
    // Only the centre is snapped: the smallest accepted radius, 1e-9, would otherwise become 0.
    const OKR o{Snap0(TOk.pl1), TOk.RO};
    Tidy(*this).SetGeom(o);
    auto c = MakePlain<TOkr>(ColorEl, tipl, tolst, o);
    c->tolst = tolst;
    c->widim = widim;
    c->Paz = Paz;
    p1 = std::move(c);
    TElement::Copy(p1);
}

void TOkr::Draw()
{
    if (!TmpNotWidim && DraftState().TekCanvas)
        DrawCircleLineType(DrawMode(*this), DrawColor(*this), tipl, TOk);
}

void TOkr::Delete()
{
    if (DraftState().TekCanvas)
        DrawCircleLineType(cdmErase, ColorEl.Color, tipl, TOk);
}

void TOkr::Find(const TElemKinds &, const Pnt &P, double &Dist, Pnt &Foot, int &)
{
    if (tipl == ltConstruction)
        return;   // never a match: the caller's best stays as it was
    PntOkrProjection(P, TOk, Dist, Foot);
}

void TOkr::Summet(bool gde, const LIN &l, bool ris)
{
    OKR m = TOk;
    MirrorPnt(m.pl1, l);
    if (!ris)
        SetGeom(m);
    else
        AddOkr(Target(*this, gde), ColorEl, tipl, tolst, m);
}

void TOkr::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    OKR m = TOk;
    TransformPnt(m.pl1, tpov, fi, dx, dy, ms);
    // A negative scale must not make the radius negative, which OkrOk refuses: radius 3 at scale
    // -2 becomes 6.
    m.RO *= std::fabs(ms);
    if (ris)
        AddOkr(Target(*this, gde), ColorEl, tipl, tolst, m);
    else if (tipl != ltConstruction)
        DrawRubberCircle(m.pl1, m.pl1 + Pnt{m.RO, 0});
}

void TOkr::Sdwig(double dx, double dy)
{
    // Goes through SetGeom so that the four axis points move with the centre.
    SetGeom(OKR{TOk.pl1 + Pnt{dx, dy}, TOk.RO});
}

void TOkr::RadRN(const Pnt &pc, double dr)
{
    EmitPieces(*this, {TEditPiece::Circle(RadialOkr(TOk, pc, dr))}, false);
}

void TOkr::LinRN(bool gde, double dx, double dy)
{
    WindowPieces(*this, !gde, [&](const Pnt &ll, const Pnt &ur) {
        return CutOkr(TOk, TEditMove::Shift(dx, dy), ll, ur);
    });
}

void TOkr::PntRN(bool gde, double dx, double dy)
{
    WindowPieces(*this, !gde, [&](const Pnt &ll, const Pnt &ur) {
        return TEditPieces{TEditPiece::Circle(PntMoveOkr(TOk, dx, dy, ll, ur))};
    });
}

void TOkr::UglRN(const Pnt &pc, double fi, bool vs_lin)
{
    WindowPieces(*this, false, [&](const Pnt &ll, const Pnt &ur) {
        return CutOkr(TOk, TEditMove::Rotation(pc, fi, vs_lin), ll, ur);
    });
}

void TOkr::SaveToFile(TVtStreamWrapper &Stream, int)
{
    // The 39 bytes are the type (2), the width (8), the colour (5), the centre (16) and the radius
    // (8); a circle stores no end types.
    TRecordBytes<6 + 39> r(2, 39);
    r.Put(tipl);
    r.Put(StoredWidth(*this));
    r.Put(ColorEl);
    r.Put(TOk.pl1);
    r.Put(TOk.RO);
    r.WriteTo(Stream);
}

void TOkr::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    us = false;
    if (tipl == ltConstruction)
        return;
    if (peres == 1) {
        // If all four axis points lie in the window, so does the circle's whole bounding box.
        us = InBox(T1, p1, p2) && InBox(t2, p1, p2) && InBox(t3, p1, p2) && InBox(t4, p1, p2);
    } else if (peres == 2 || peres == 4 || peres == 5) {
        if (EdgeCrosses(p1, p2, [&](const LIN &edge, int &n, Pnt &a, Pnt &b) { LinOkrIntersect(TOk, edge, n, a, b); })) {
            us = true;
            return;
        }
        // With no edge crossed, the circle is inside the window, around it or apart from it. In
        // the window (0, 0)-(10, 10) with centre (5, 5), the corner is about 7.07 away: radius 3
        // counts as caught, while radius 20 surrounds the window and does not.
        us = InBox(TOk.pl1, p1, p2) && Length(p1, TOk.pl1) > TOk.RO;
    } else
        us = InBox(TOk.pl1, p1, p2);
}

void TOkr::Gabarit(Pnt &p1, Pnt &p2)
{
    p1 = {TOk.XOC() - TOk.RO, TOk.YOC() - TOk.RO};
    p2 = {TOk.XOC() + TOk.RO, TOk.YOC() + TOk.RO};
}

void TOkr::DaiPnt(double m)
{
    DraftHooks().AddSnapPoint(6, TOk.pl1 / m);
    for (const Pnt &q : {T1, t2, t3, t4})
        DraftHooks().AddSnapPoint(7, q / m);
}

// ---------------------------------------------------------------------------
// TDug

TDug::TDug(const TPColor &cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width, const DUGA &D)
    : TElement(ekDug, cl, tl, tns, tks, Width)
{
    SetGeom(D);
}

void TDug::SetGeom(const DUGA &D)
{
    Tdu = D;
    // The arc's middle is kept for DaiPnt and must follow each change of Tdu.
    tc = DugaMiddle(D);
}

void TDug::Copy(std::unique_ptr<TElement> &p1) const
{
    DUGA d = Tdu;
    // Only the ends are snapped; the centre keeps its exact value in both the source and the copy.
    d.pl1 = Snap0(d.pl1);
    d.pl2 = Snap0(d.pl2);
    Tidy(*this).SetGeom(d);
    auto c = MakePlain<TDug>(ColorEl, tipl, tipns, tipks, tolst, d);
    c->tolst = tolst;
    c->widim = widim;
    c->Paz = Paz;
    p1 = std::move(c);
    TElement::Copy(p1);
}

void TDug::Draw()
{
    if (!TmpNotWidim && DraftState().TekCanvas)
        DrawArcLineType(DrawMode(*this), DrawColor(*this), tipl, Tdu, tipns, tipks);
}

void TDug::Delete()
{
    if (DraftState().TekCanvas)
        DrawArcLineType(cdmErase, ColorEl.Color, tipl, Tdu, tipns, tipks);
}

void TDug::Find(const TElemKinds &, const Pnt &P, double &Dist, Pnt &Foot, int &)
{
    if (tipl == ltConstruction)
        return;   // never a match: the caller's best stays as it was
    PntDugaProjection(1, P, Tdu, Dist, Foot);
}

void TDug::Summet(bool gde, const LIN &l, bool ris)
{
    DUGA m = Tdu;
    MirrorPnt(m.pl1, l);
    MirrorPnt(m.pl2, l);
    MirrorPnt(m.pl3, l);
    // A mirror image runs the other way round. Without the flip, the same ends and centre would
    // describe the rest of the circle.
    m.ORN = !m.ORN;
    if (!ris)
        SetGeom(m);
    else
        AddDug(Target(*this, gde), ColorEl, tipl, tipns, tipks, tolst, m);
}

void TDug::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    DUGA m = Tdu;
    // The centre goes through the same transform as the ends, so the radius scales with them.
    // Turning and even scaling keep the direction, so ORN stays, unlike in Summet.
    for (Pnt *p : {&m.pl1, &m.pl2, &m.pl3})
        TransformPnt(*p, tpov, fi, dx, dy, ms);
    if (ris)
        AddDug(Target(*this, gde), ColorEl, tipl, tipns, tipks, tolst, m);
    else if (tipl != ltConstruction)
        DrawRubberArc(SysColor(), m);
}

void TDug::Sdwig(double dx, double dy)
{
    // The stored middle shifts along with the three defining points, so SetGeom is not needed.
    for (Pnt *p : {&Tdu.pl1, &Tdu.pl2, &Tdu.pl3, &tc})
        MovePnt(*p, dx, dy);
}

void TDug::RadRN(const Pnt &pc, double dr)
{
    bool concentric = false;
    const DUGA m = RadialDuga(Tdu, pc, dr, concentric);
    // The arc's end types are passed on only when RadialDuga reports a concentric result;
    // otherwise the piece is made without them.
    EmitPieces(*this, {concentric ? TEditPiece::Arc(m, tipns, tipks) : TEditPiece::Arc(m)}, false);
}

void TDug::LinRN(bool gde, double dx, double dy)
{
    WindowPieces(*this, !gde, [&](const Pnt &ll, const Pnt &ur) {
        return CutDuga(Tdu, tipns, tipks, TEditMove::Shift(dx, dy), ll, ur);
    });
}

void TDug::PntRN(bool gde, double dx, double dy)
{
    WindowPieces(*this, !gde, [&](const Pnt &ll, const Pnt &ur) {
        return TEditPieces{TEditPiece::Arc(PntMoveDuga(Tdu, dx, dy, ll, ur), tipns, tipks)};
    });
}

// As for lines, nom holds the drag state: ekDug moves the first end, 30 the second and 31 both. It
// returns to ekDug only when the edit is final.
void TDug::EditPnt(bool gde, const Pnt &p1, const Pnt &p2)
{
    DUGA m = Tdu;
    if (nom == ekDug || nom == 31)
        m.pl1 = p1;
    if (nom == 30 || nom == 31)
        m.pl2 = p2;
    // The new centre is found from the unchanged Tdu and the moved ends, so this must follow both
    // assignments and precede SetGeom.
    SimilarArcCentre(Tdu, m.pl1, m.pl2, m.pl3);
    if (!gde) {
        EmitPieces(*this, {TEditPiece::Arc(m, tipns, tipks)}, true);
        return;
    }
    nom = ekDug;
    Delete();
    SetGeom(m);
    Draw();
}

void TDug::UglRN(const Pnt &pc, double fi, bool vs_lin)
{
    WindowPieces(*this, false, [&](const Pnt &ll, const Pnt &ur) {
        return CutDuga(Tdu, tipns, tipks, TEditMove::Rotation(pc, fi, vs_lin), ll, ur);
    });
}

void TDug::SaveToFile(TVtStreamWrapper &Stream, int)
{
    // The 68 bytes are three types (6), the width (8), the colour (5), the direction (1) and three
    // points (48).
    TRecordBytes<6 + 68> r(3, 68);
    r.Put(tipl);
    r.Put(tipns);
    r.Put(tipks);
    r.Put(StoredWidth(*this));
    r.Put(ColorEl);
    r.Put(uint8_t(Tdu.ORN ? 1 : 0));
    r.Put(Tdu.pl1);
    r.Put(Tdu.pl2);
    r.Put(Tdu.pl3);
    r.WriteTo(Stream);
}

void TDug::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    us = false;
    if (tipl == ltConstruction)
        return;
    if (peres == 1) {
        us = InBox(Tdu.pl1, p1, p2) && InBox(Tdu.pl2, p1, p2);
        // The ends alone do not prove the arc is inside. An upper half circle from (5, 0) to (-5,
        // 0) has both in the window (-6, -1)-(6, 1), but its top at (0, 5) fails the test.
        ForArcExtremes(Tdu, [&](const Pnt &a) { us = us && InBox(a, p1, p2); });
    } else if (peres == 2 || peres == 4 || peres == 5) {
        if (EdgeCrosses(p1, p2, [&](const LIN &edge, int &n, Pnt &a, Pnt &b) { LinDugaIntersect(Tdu, edge, n, a, b); })) {
            us = true;
            return;
        }
        // When no edge is crossed, the arc lies wholly inside or wholly outside, so one end
        // decides.
        us = InBox(Tdu.pl1, p1, p2);
    } else
        us = InBox(Tdu.pl1, p1, p2) || InBox(Tdu.pl2, p1, p2);
}

void TDug::Gabarit(Pnt &p1, Pnt &p2)
{
    // The box starts as the first end alone and grows by the second end and the extremes. For the
    // upper half circle of radius 5 about the origin it ends as (-5, 0)-(5, 5).
    p1 = Tdu.pl1;
    p2 = Tdu.pl1;
    AddPntToBox(Tdu.pl2, p1, p2);
    ForArcExtremes(Tdu, [&](const Pnt &a) { AddPntToBox(a, p1, p2); });
}

void TDug::DaiPnt(double m)
{
    for (const Pnt &q : {Tdu.pl1, Tdu.pl2, Tdu.pl3})
        DraftHooks().AddSnapPoint(3, q / m);
    DraftHooks().AddSnapPoint(4, tc / m);
}

// ---------------------------------------------------------------------------
// Creation

bool AddLin(TOblBufer *Buf, const TPColor &Cl, int tl, uint16_t tns, uint16_t tks, double Width, const LIN &L)
{
    if (!Buf || !LinOk(L))
        return false;
    // A negative type means a groove line: the element stores the absolute value and Paz keeps the
    // sign.
    auto e = MakePlain<TLin>(Cl, uint16_t(std::abs(tl)), tns, tks, Width, L);
    e->Paz = tl < 0;
    return Append(Buf, std::move(e));
}

// Unlike AddLin, this neither draws the line nor accepts a negative type. The returned pointer is
// not the caller's to free, since the buffer owns the element; null means the geometry was
// refused.
TElement *AppendLin(TOblBufer &Buf, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width,
                    const LIN &L)
{
    if (!LinOk(L))
        return nullptr;
    auto e = MakePlain<TLin>(Cl, tl, tns, tks, Width, L);
    TElement *p = e.get();
    Buf.Add(std::move(e));
    return p;
}

// Checks the geometry but not Index, and draws nothing.
bool InsertLin(TOblBufer *Buf, int Index, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width,
               const LIN &L)
{
    if (!Buf || !LinOk(L))
        return false;
    Buf->Insert(Index, MakePlain<TLin>(Cl, tl, tns, tks, Width, L));
    return true;
}

void ChangeLin(TOblBufer *Buf, int Index, uint16_t tl, uint16_t tns, uint16_t tks, double Width, const LIN &L)
{
    auto *e = Buf ? dynamic_cast<TLin *>(Buf->Items(Index)) : nullptr;
    if (!e)
        return;
    // The erase needs the old geometry, type and width, so it comes before any of them changes.
    e->Delete();
    if (!LinOk(L))
        return;
    // Assigning the fields directly bypasses the constructor, so Width and the end types are kept
    // as given for every line type.
    e->SetGeom(L);
    e->tipl = tl;
    e->tipns = tns;
    e->tipks = tks;
    e->tolst = Width;
    e->Draw();
}

// The sides run round the corners: P (0, 0) and Q (4, 3) give (4, 0) and (0, 3) as the other two.
// Each side is checked on its own, and the result tells only about the last one.
bool AddRect(TOblBufer *Buf, uint32_t Color, bool PoSloy, int tl, const Pnt &P, const Pnt &Q)
{
    const TPColor c{Color, PoSloy};
    const Pnt b{Q.xp, P.yp};
    const Pnt d{P.xp, Q.yp};
    AddLin(Buf, c, tl, 0, 0, -1, LIN{P, b});
    AddLin(Buf, c, tl, 0, 0, -1, LIN{b, Q});
    AddLin(Buf, c, tl, 0, 0, -1, LIN{Q, d});
    return AddLin(Buf, c, tl, 0, 0, -1, LIN{d, P});
}

// The point goes to the temporary buffer in the current colour, and is drawn without asking
// DrawOff as Append does.
bool AddPointElem(const Pnt &P)
{
    auto e = MakePlain<TPnt>(DraftState().CurrentColor, P);
    TElement &el = *e;
    TempBufer().Add(std::move(e));
    el.Draw();
    return true;
}

bool AddOkr(TOblBufer *Buf, const TPColor &Cl, uint16_t tl, double Width, const OKR &O)
{
    if (!Buf || !OkrOk(O))
        return false;
    return Append(Buf, MakePlain<TOkr>(Cl, tl, Width, O));
}

// The quiet counterpart of AddOkr: no drawing, and a pointer to the element that Buf now owns, or
// null when the circle is refused.
TElement *AppendOkr(TOblBufer &Buf, const TPColor &Cl, uint16_t tl, double Width, const OKR &O)
{
    if (!OkrOk(O))
        return nullptr;
    auto e = MakePlain<TOkr>(Cl, tl, Width, O);
    TElement *p = e.get();
    Buf.Add(std::move(e));
    return p;
}

// The two unnamed end types are ignored; they let the parameters match those of InsertLin and
// InsertDug.
bool InsertOkr(TOblBufer *Buf, int Index, const TPColor &Cl, uint16_t tl, uint16_t, uint16_t, double Width,
               const OKR &O)
{
    if (!Buf || !OkrOk(O))
        return false;
    Buf->Insert(Index, MakePlain<TOkr>(Cl, tl, Width, O));
    return true;
}

bool AddDug(TOblBufer *Buf, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width, const DUGA &D)
{
    // Ends that coincide mean a whole circle, which loses the end types. This test must precede
    // DugOk, which would refuse such an arc for its zero chord.
    if (PntEqual(D.pl1, D.pl2))
        return AddOkr(Buf, Cl, tl, Width, DugaCircle(D));
    if (!Buf || !DugOk(D))
        return false;
    return Append(Buf, MakePlain<TDug>(Cl, tl, tns, tks, Width, D));
}

TElement *AppendDug(TOblBufer &Buf, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width,
                    const DUGA &D)
{
    // The same turn into a circle as in AddDug, so the returned element may be a TOkr rather than
    // a TDug.
    if (PntEqual(D.pl1, D.pl2))
        return AppendOkr(Buf, Cl, tl, Width, DugaCircle(D));
    if (!DugOk(D))
        return nullptr;
    auto e = MakePlain<TDug>(Cl, tl, tns, tks, Width, D);
    TElement *p = e.get();
    Buf.Add(std::move(e));
    return p;
}

bool InsertDug(TOblBufer *Buf, int Index, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width,
               const DUGA &D)
{
    // Here too a closed arc goes in as a circle, at the same Index.
    if (PntEqual(D.pl1, D.pl2))
        return InsertOkr(Buf, Index, Cl, tl, tns, tks, Width, DugaCircle(D));
    if (!Buf || !DugOk(D))
        return false;
    Buf->Insert(Index, MakePlain<TDug>(Cl, tl, tns, tks, Width, D));
    return true;
}

void ChangeDug(TOblBufer *Buf, int Index, uint16_t tl, uint16_t tns, uint16_t tks, double Width, const DUGA &D)
{
    auto *e = Buf ? dynamic_cast<TDug *>(Buf->Items(Index)) : nullptr;
    if (!e)
        return;
    e->Delete();
    // Coinciding ends are refused here instead of becoming a circle, because the existing object
    // is a TDug and cannot change its class. Its stored fields then stay as they were.
    if (PntEqual(D.pl1, D.pl2) || !DugOk(D))
        return;
    e->SetGeom(D);
    e->tipl = tl;
    e->tipns = tns;
    e->tipks = tks;
    e->tolst = Width;
    e->Draw();
}
