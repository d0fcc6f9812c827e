// A panel moved, turned, scaled and stretched in the sheet: its 3D data
// follow its picture. A quarter turn turns the panel in space and may change
// its type; any other turn is recorded in its angles.
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebDImpl.h"

#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include "core/Localization.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <set>

namespace {

constexpr double AffinPi = std::numbers::pi;

// Dst is emptied before Src is copied into it, so the two must be different buffers. Src keeps its
// own geometry, because the transform runs on the copies.
void AffinContourInto(const TOblBufer &Src, TOblBufer &Dst, double fi, const Pnt &To, double ms, const Pnt &From)
{
    Dst.AllClear();
    Dst.CopyObl(Src);
    AffinBuffer(Dst, fi, To.xp, To.yp, ms, From);
}

// Contour, fasteners, bands and grooves of S turned by fi about C.
void AffinTurnParts(TBlockM &S, double fi, const Pnt &C)
{
    if (TOblBufer *k = S.KonturPaneli())
        AffinBuffer(*k, fi, C.xp, C.yp, 1, C);
    for (int i = 0; i < S.OblKrepPanel.Count(); ++i)
        S.OblKrepPanel.Items(i)->AffinK(S, fi, C.xp, C.yp, 1, C);
    for (int i = 0; i < S.OblRasklad.Count(); ++i)
        S.OblRasklad.Items(i)->AffinO(S, fi, C.xp, C.yp, 1, C);
    for (int i = 0; i < S.OblPaz.Count(); ++i)
        S.OblPaz.Items(i)->AffinP(fi, C.xp, C.yp, 1, C);
}

// Contour, fasteners, bands and grooves of S mirrored in L.
void AffinMirrorParts(TBlockM &S, const LIN &L, bool TurnedOver)
{
    if (TOblBufer *k = S.KonturPaneli())
        for (int i = 0; i < k->Count(); ++i)
            k->Items(i)->Summet(false, L, false);
    for (int i = 0; i < S.OblKrepPanel.Count(); ++i)
        S.OblKrepPanel.Items(i)->SummetK(S, TurnedOver, L);
    for (int i = 0; i < S.OblRasklad.Count(); ++i)
        S.OblRasklad.Items(i)->SummetO(S, TurnedOver, L);
    for (int i = 0; i < S.OblPaz.Count(); ++i)
        S.OblPaz.Items(i)->SummetP(TurnedOver, L);
}

// Contour (from buffer From), fasteners, bands and grooves of S moved by
// the offset To - At into S's contour buffer.
void AffinShiftParts(TBlockM &S, TOblBufer &From, const Pnt &At, const Pnt &To)
{
    TOblBufer *k = S.KonturPaneli();
    // From may be the contour buffer itself, in which case nothing is refilled and the shift alone
    // is done. Otherwise the elements change owner one by one from the front, which keeps their
    // order.
    if (k && k != &From) {
        k->AllClear();
        while (From.Count() > 0)
            k->Add(From.Extract(0));
    }
    if (k)
        AffinBuffer(*k, 0, To.xp, To.yp, 1, At);
    for (int i = 0; i < S.OblKrepPanel.Count(); ++i)
        S.OblKrepPanel.Items(i)->AffinK(S, 0, To.xp, To.yp, 1, At);
    for (int i = 0; i < S.OblRasklad.Count(); ++i)
        S.OblRasklad.Items(i)->AffinO(S, 0, To.xp, To.yp, 1, At);
    for (int i = 0; i < S.OblPaz.Count(); ++i)
        S.OblPaz.Items(i)->AffinP(0, To.xp, To.yp, 1, At);
}

// Angles are compared modulo a full turn: 3π/2 and -π/2 differ by 2π, the remainder is 0, and they
// count as equal.
bool AffinAngleIs(double A, double B)
{
    return std::abs(std::remainder(A - B, 2 * AffinPi)) < 1e-6;
}

// The door of a basic type: 1 vertical, 2 horizontal, 3 frontal.
int AffinDoorOf(int Basic)
{
    return Basic == 1 ? 6 : Basic == 2 ? 5 : Basic == 3 ? 4 : 0;
}

// A name matches in its untranslated or its translated form. A type without a default name matches
// nothing, so an unnamed panel is not mistaken for a default-named one.
bool AffinNameIs(const QString &Name, int Tip)
{
    const QString d = DefaultPanelName(Tip);
    return !d.isEmpty() && (Name == d || Name == TranslateText(d));
}

// The next panel number of the drafting state's counter; past the largest
// Integer the lowest positive number no panel of the current view has.
int32_t AffinNextPanelNumber()
{
    int32_t &c = DraftState().PanelNumberCounter;
    if (c < std::numeric_limits<int32_t>::max()) {
        // A negative counter restarts at 1: max(-5, 0) + 1. The reference writes the new value
        // back to the drafting state.
        c = std::max<int32_t>(c, 0) + 1;
        return c;
    }
    // The counter stays at its limit here and a gap is searched for instead: with 1, 2 and 4 in
    // use the result is 3.
    std::set<int32_t> used;
    ForEachPanel([&](TBlockM &B) { used.insert(B.NomerPanel); });
    int32_t n = 1;
    while (used.count(n))
        ++n;
    return n;
}

} // namespace

// Works on a copy of this panel and leaves the result in the destination buffer, which owns it;
// the returned pointer is valid as long as that buffer keeps the element. The point tpov lands on
// (dx, dy), so these are a target and not an offset. Null is returned when there is no destination
// buffer.
TBlockM *TBlockM::AffinPanel(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, int View)
{
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    // The buffer pointer is set to its own value just to have it restored on every exit, whatever
    // the calls below do to it.
    TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
    TOblBufer *dest = gde && AdresObl ? AdresObl : st.OutBufer;
    if (!dest)
        return nullptr;
    std::unique_ptr<TBlockM> made = CopyPanel();
    TBlockM &S = *made;
    dest->Add(std::move(made));
    // 1. What the sheet material is measured by.
    const bool wasW = S.GetOrient() == QStringLiteral("W");
    // The side measured depends on the orientation before the turn: Y for "W", X otherwise. It is
    // compared with the same side afterwards to decide whether H and W change places.
    const double remembered = wasW ? S.Y : S.X;
    // 2. The placement turned and shifted.
    const int v0 = ViewOfTip(S.Tip);
    // The projected point has to be taken before the turn, which changes the placement in S. With
    // t0 at (100, 50), p1 at (300, 50) and scale 1, the contour and parts all shift by 200 to the
    // right.
    const Pnt t0 = ProjectPnt3(v0, S.p);
    legacy::PanelTurnAboutAxis(View, S, tpov, dx - tpov.xp, dy - tpov.yp, fi);
    // 3. The contour and the parts mapped from T0 to P1 at scale ms.
    Pnt p1 = ProjectPnt3(v0, S.p);
    if (const TOblBufer *src = KonturPaneli()) {
        S.OblAllClear();
        // The angle passed is 0 because the turn is not drawn into the contour at this step: it
        // either stays in the angles or is applied as a quarter turn in step 4.
        AffinContourInto(*src, *S.KonturPaneli(), 0, p1, ms, t0);
    }
    for (int i = 0; i < S.OblKrepPanel.Count(); ++i)
        S.OblKrepPanel.Items(i)->AffinK(S, 0, p1.xp, p1.yp, ms, t0);
    for (int i = 0; i < S.OblRasklad.Count(); ++i)
        S.OblRasklad.Items(i)->AffinO(S, 0, p1.xp, p1.yp, ms, t0);
    for (int i = 0; i < S.OblPaz.Count(); ++i)
        S.OblPaz.Items(i)->AffinP(0, p1.xp, p1.yp, ms, t0);
    // 4. A quarter turn: the panel turned in space.
    int newTip = S.Tip;
    bool turnedOver = false;
    Pnt3 box;
    if (fi != 0 && legacy::PanelTurnCheck(View, S, newTip, turnedOver, box)) {
        // A coordinate beyond 1e20 in size is replaced by 0 before the box becomes the position of
        // the panel.
        for (double *c : {&box.xp, &box.yp, &box.zp})
            if (std::abs(*c) > 1e20)
                *c = 0;
        // From here on the type, the position and the contour express the turn, so angles left in
        // place would apply it twice.
        S.fix = S.fiy = S.fiz = 0;
        const int b0 = GetTipB(S.Tip);
        const int vNew = ViewOfTip(newTip);
        // Both points are projected in the view of the new type, and before S.p is overwritten.
        // The old point a is the pivot for the turns and mirrors below, and b is where the new
        // corner must land.
        const Pnt a = ProjectPnt3(vNew, S.p), b = ProjectPnt3(vNew, box);
        S.p = box;
        const bool moved = !PntEqual(a, b);
        const LIN hl{a, {a.xp + 10, a.yp}}, vl{a, {a.xp, a.yp + 10}};
        double q = 0;
        bool changed = false;
        if (newTip == S.Tip) {
            if (moved && !turnedOver) {
                const double d = PntAngle(a, b);
                // The quarter turn is read from the direction in which the corner moved. Types 2
                // and 8 are held by the upper left corner, the others by the lower left. A w by h
                // contour held at its lower left and turned by 90 degrees covers -h to 0 in x, so
                // its new corner lies at 180 degrees from the old one; held at its upper left, the
                // new corner lies at 90 degrees.
                if (S.Tip == 2 || S.Tip == 8)
                    q = AffinAngleIs(d, AffinPi / 2) ? AffinPi / 2 : AffinAngleIs(d, AffinPi) ? 3 * AffinPi / 2 : AffinPi;
                else
                    q = AffinAngleIs(d, AffinPi) ? AffinPi / 2
                                                 : AffinAngleIs(d, 3 * AffinPi / 2) ? 3 * AffinPi / 2 : AffinPi;
                AffinTurnParts(S, q, a);
            } else if (moved) {
                AffinMirrorParts(S, S.Tip == 1 ? hl : vl, true);
            }
        } else {
            changed = true;
            const int b1 = GetTipB(newTip);
            const bool defaultNamed = AffinNameIs(S.imjpaneli, b0) || AffinNameIs(S.imjpaneli, AffinDoorOf(b0));
            TOblBufer *oldK = S.KonturPaneli();
            TOblBufer moving(TempLayerNumber);
            // The contour buffer depends on the type, so the contour is taken out before S.Tip
            // changes. AffinShiftParts then puts it into the buffer of the new type and moves
            // everything from p1 to a.
            if (oldK)
                while (oldK->Count() > 0)
                    moving.Add(oldK->Extract(0));
            S.Tip = newTip;
            AffinShiftParts(S, moving, p1, a);
            if ((b0 == 1 && b1 == 2) || (b0 == 2 && b1 == 1)) {
                q = b0 == 1 ? -AffinPi / 2 : AffinPi / 2;
                if (moved)
                    AffinMirrorParts(S, b0 == 1 ? hl : vl, true);
                AffinTurnParts(S, q, a);
            } else if ((b0 == 3 && b1 == 2) || (b0 == 2 && b1 == 3)) {
                // The mirror is made when the corner stayed in place, the reverse of the other
                // pairs. A frontal contour rises from its point while a horizontal one hangs below
                // it, so with an unmoved point the contour must flip to the other side.
                if (!moved)
                    AffinMirrorParts(S, hl, true);
            } else if ((b0 == 1 && b1 == 3) || (b0 == 3 && b1 == 1)) {
                if (moved)
                    AffinMirrorParts(S, vl, true);
            }
            // A name the user could have chosen is kept. A default one follows the new type, and a
            // door stays a door: going from vertical to horizontal, its default type changes from
            // 6 to 5.
            if (defaultNamed) {
                const bool door = S.imjpaneli.contains(TranslateText(QStringLiteral("Дверь"))) ||
                                  S.imjpaneli.contains(QStringLiteral("Дверь"));
                S.imjpaneli = TranslateText(DefaultPanelName(door ? AffinDoorOf(b1) : b1));
            }
        }
        // The sizes and the orientation of the turned contour.
        double w = 0, h = 0;
        // The sizes come from the bounding box after the turns and mirrors; an empty or absent
        // contour gives 0 by 0.
        if (const TOblBufer *k = S.KonturPaneli(); k && k->Count() > 0) {
            Pnt lo, hi;
            k->GabaritM(lo, hi);
            w = hi.xp - lo.xp;
            h = hi.yp - lo.yp;
        }
        S.X = w;
        S.Y = h;
        bool swap;
        // With the type unchanged, a turn by 90 or 270 degrees swaps the orientation and one by
        // 180 does not. For sheet material of a changed type the measured side decides: if X was
        // 600 under "H" and is now 720, the orientation becomes "W". A remembered size of 0 swaps
        // nothing.
        if (!changed) {
            swap = AffinAngleIs(std::abs(q), AffinPi / 2) || AffinAngleIs(std::abs(q), 3 * AffinPi / 2);
        } else if (!S.SheetMaterial()) {
            const int b1 = GetTipB(S.Tip);
            swap = (b0 == 1 && b1 == 2) || (b0 == 2 && b1 == 1);
        } else {
            const double now = wasW ? S.Y : S.X;
            swap = remembered != 0 && !RealEqual(remembered, now);
        }
        if (swap) {
            const QString o = S.GetOrient();
            if (o == QStringLiteral("H"))
                S.SetOrient(QStringLiteral("W"));
            else if (o == QStringLiteral("W"))
                S.SetOrient(QStringLiteral("H"));
        }
    }
    // 5.-7. Facings, the number, the banding and the picture.
    S.NewPlastik(turnedOver);
    if (!st.NoRenumberPanel) {
        const int32_t n = AffinNextPanelNumber();
        // The links are renumbered while S still holds the old number, since both the old and the
        // new one are needed.
        RenumberFurnitureLinks(TempBufer(), S.NomerPanel, n);
        S.NomerPanel = n;
    }
    S.NewKromka();
    PanelHooks().NewDraw(S);
    return &S;
}

void TBlockM::NewPnt(double px, double py, double pz)
{
    TDraftState &st = DraftState();
    // One call moves the panel along one axis: z is tested first, then y, then x. Moves in z and y
    // are made in view 0, a move in x in view 1.
    if (RealEqual(px, p.xp) && RealEqual(py, p.yp) && RealEqual(pz, p.zp))
        return;
    TDraftValueScope<bool> keep(st.NoRenumberPanel, true);
    TDraftValueScope<bool> off(st.DrawOff, true);
    Pnt from, to;
    int view = 0;
    if (!RealEqual(pz, p.zp)) {
        from = ProjectPnt3(0, p);
        to = ProjectPnt3(0, Pnt3{p.xp, p.yp, pz});
    } else if (!RealEqual(py, p.yp)) {
        from = ProjectPnt3(0, p);
        to = ProjectPnt3(0, Pnt3{p.xp, py, p.zp});
    } else {
        view = 1;
        from = ProjectPnt3(1, p);
        to = ProjectPnt3(1, Pnt3{px, p.yp, p.zp});
    }
    // The move is made on a copy in this buffer, and its position and parts are then taken back
    // into this panel. The copy dies with the buffer at the end of the method.
    TOblBufer scratch(TempLayerNumber);
    TDraftValueScope<TOblBufer *> out(st.OutBufer, &scratch);
    // The owner is detached just for the call and put back before the null test, so an early
    // return leaves it intact.
    TOblBufer *owner = AdresObl;
    AdresObl = nullptr;
    TBlockM *s = AffinPanel(false, 0, to.xp, to.yp, 1, from, view);
    AdresObl = owner;
    if (!s)
        return;
    p = s->p;
    // All three work buffers are replaced, so the code need not know which one holds the contour
    // for this type.
    for (TOblBufer *b : {&WorkObl0, &WorkObl1, &WorkObl2}) {
        b->AllClear();
    }
    for (auto [dst, src] : {std::pair{&WorkObl0, &s->WorkObl0}, {&WorkObl1, &s->WorkObl1}, {&WorkObl2, &s->WorkObl2}})
        while (src->Count() > 0)
            dst->Add(src->Extract(0));
    OblRasklad.AllClear();
    while (s->OblRasklad.Count() > 0)
        OblRasklad.Add(s->OblRasklad.Extract(0));
    OblKrepPanel.AllClear();
    while (s->OblKrepPanel.Count() > 0) {
        // The hole bodies are made anew once the fastener is in this panel's own list.
        TKrepeg *k = OblKrepPanel.Add(s->OblKrepPanel.Extract(0));
        for (int i = 0; i < k->MasOtw.Count(); ++i)
            MakeOtwBody(*k, i);
    }
    OblPlastik.AllClear();
    for (int i = 0; i < s->OblPlastik.Count(); ++i)
        OblPlastik.Copy(*s->OblPlastik.Items(i));
    OblPaz.AllClear();
    for (int i = 0; i < s->OblPaz.Count(); ++i)
        OblPaz.Copy(*s->OblPaz.Items(i));
    NewKromka();
    PanelHooks().NewDraw(*this);
}

std::unique_ptr<TBlockM> TBlockM::AffinKolj() const
{
    // Builds a detached copy laid flat at the origin, turned to suit its orientation and trimmed
    // by its bands. The caller owns the result and this panel is not changed.
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    TDraftValueScope<bool> keep(st.NoRenumberPanel, true);
    TOblBufer temp(TempLayerNumber);
    TDraftValueScope<TOblBufer *> out(st.OutBufer, &temp);
    std::unique_ptr<TBlockM> pb = CopyPanel();
    pb->fix = pb->fiy = pb->fiz = 0;
    pb->SetOrient(QStringLiteral("N"));
    const int b = GetTipB(pb->Tip);
    (b == 1 ? pb->p.zp : b == 2 ? pb->p.yp : pb->p.xp) = 0;
    // Each step replaces the copy by its transformed copy.
    auto step = [&](double fi, const Pnt &From, const Pnt &To) {
        // The current copy is owned by pb and not by temp, so clearing temp drops nothing still in
        // use. The new copy is adopted only if it is the last element of temp; otherwise pb stays
        // as the previous step left it.
        temp.AllClear();
        pb->AdresObl = nullptr;
        if (TBlockM *n = pb->AffinPanel(false, fi, To.xp, To.yp, 1, From))
            if (temp.Count() > 0 && temp.Items(temp.Count() - 1) == n)
                pb.reset(static_cast<TBlockM *>(temp.Extract(temp.Count() - 1).release()));
    };
    // A horizontal panel is first stood up by a quarter turn, which may change its type. That is
    // why the type is read again from pb below, while b keeps the original one.
    if (b == 2) {
        const Pnt v1 = ProjectPnt3(1, pb->p);
        step(AffinPi / 2, v1, Pnt{0, 0});
    }
    step(0, ProjectPnt3(ViewOfTip(pb->Tip), pb->p), Pnt{0, 0});
    if (GetTipB(pb->Tip) == 1) {
        // Laid flat as a frontal panel.
        pb->Tip = 3;
        // Once the type is 3 the contour is looked for in WorkObl0, so it has to be moved there
        // from WorkObl1.
        pb->WorkObl0.AllClear();
        while (pb->WorkObl1.Count() > 0)
            pb->WorkObl0.Add(pb->WorkObl1.Extract(0));
    }
    const int bb = GetTipB(pb->Tip);
    if (bb == 1 || bb == 3) {
        // A turn by -90 degrees sends a 600 by 300 contour to y from -600 to 0. Aiming the point
        // at (0, X) lifts it by 600, so it again starts at the origin.
        step(-AffinPi / 2, ProjectPnt3(0, pb->p), Pnt{0, pb->X});
    }
    // The orientation is read from this panel, because that of the copy was set to "N" above.
    const QString o = GetOrient();
    if ((o == QStringLiteral("W") && b != 2) || (o == QStringLiteral("H") && b == 2))
        step(AffinPi / 2, ProjectPnt3(ViewOfTip(pb->Tip), pb->p), Pnt{pb->Y, 0});
    // Trimmed by its bands, laid from the origin, bands spent.
    if (TOblBufer *k = pb->KonturPaneli()) {
        // Trimming reads the contour while it writes the result, hence the separate buffer. If the
        // trimmed box starts at (2, 2), everything is shifted by (-2, -2).
        TOblBufer trimmed(TempLayerNumber);
        pb->UrezaliNew(*k, trimmed, 3);
        Pnt lo, hi;
        trimmed.GabaritM(lo, hi);
        trimmed.Sdwig(-lo.xp, -lo.yp);
        pb->OblAllClear();
        while (trimmed.Count() > 0)
            pb->WorkObl0.Add(trimmed.Extract(0));
    }
    pb->OblRasklad.AllClear();
    return pb;
}

// ---------------------------------------------------------------------------
// Stretching

bool TBlockM::StretchPanel(bool gde, double dx, double dy)
{
    // The selection window decides the action: a panel wholly inside is moved, one partly inside
    // is stretched on a copy placed in the output buffer.
    TDraftState &st = DraftState();
    Pnt ll, ur;
    EditWindow(ll, ur);
    bool whole = false;
    {
        TDraftValueScope<bool> w(st.SelectWhole, true);
        TStructurs::Inokno(ll, ur, 1, whole);
    }
    // The larger shift wins and the other is dropped: (30, -10) becomes (30, 0). With equal sizes
    // dy is kept. The later code relies on at most one of the two being nonzero.
    if (dx != 0 && dy != 0) {
        if (std::abs(dx) > std::abs(dy))
            dy = 0;
        else
            dx = 0;
    }
    const int view = ViewOfTip(Tip);
    // In views 1 and 2 a partly selected panel stretches along one axis at most: types 1 and 8
    // vertically, 2 and 9 horizontally, the others not at all.
    if (!whole && (view == 1 || view == 2)) {
        if (Tip == 1 || Tip == 8) {
            if (dx != 0)
                dx = dy = 0;
        } else if (Tip == 2 || Tip == 9) {
            if (dy != 0)
                dx = dy = 0;
        } else {
            dx = dy = 0;
        }
    }
    if (!gde) {
        for (int i = 0; i < Structur.Count(); ++i)
            Structur.Items(i)->LinRN(false, dx, dy);
        return true;
    }
    // A plain move, expressed as the base point going to the base point plus the shift; the panel
    // keeps its number.
    if (whole) {
        TDraftValueScope<bool> keep(st.NoRenumberPanel, true);
        const Pnt base = st.KomPoints[0];
        AffinPanel(false, 0, base.xp + dx, base.yp + dy, 1, base);
        return true;
    }
    TDraftValueScope<bool> off(st.DrawOff, true);
    TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
    TOblBufer *dest = st.OutBufer;
    if (!dest)
        return true;
    std::unique_ptr<TBlockM> made = CopyPanel();
    TBlockM &S = *made;
    const int at = dest->Add(std::move(made));
    if (dx == 0 && dy == 0)
        return true;
    // The window widened to a band across the panel.
    const auto keepPoints = st.KomPoints;
    // The window is opened across the direction of the stretch. For a shift in x, a window from
    // 500 to 700 catches the points with x in that range at any height.
    Pnt wll = ll, wur = ur;
    if (dx == 0) {
        wll.xp = -1e10;
        wur.xp = 1e10;
    } else {
        wll.yp = -1e10;
        wur.yp = 1e10;
    }
    // LinRN and PntRN take no window argument, so the widened one is passed through the shared
    // points. Every exit from here on must restore keepPoints.
    st.KomPoints[1] = wll;
    st.KomPoints[2] = wur;
    if (!GetG(Tip) || Tip == 7) {
        if (const TOblBufer *src = KonturPaneli()) {
            TOblBufer *k = S.KonturPaneli();
            k->AllClear();
            {
                // The stretched elements are collected straight in the contour of S, which was
                // emptied first; the source elements belong to this panel.
                TDraftValueScope<TOblBufer *> into(st.OutBufer, k);
                for (int i = 0; i < src->Count(); ++i)
                    src->Items(i)->LinRN(true, dx, dy);
            }
            // Band points inside the band follow the stretch.
            for (int i = 0; i < S.OblRasklad.Count(); ++i)
                if (TKrepeg &b = *S.OblRasklad.Items(i); InBox(b.tp2, wll, wur))
                    b.tp2 = b.tp2 + Pnt{dx, dy};
            S.NewKromka();
            Pnt lo, hi;
            k->GabaritM(lo, hi);
            S.X = hi.xp - lo.xp;
            S.Y = hi.yp - lo.yp;
            // The position is taken from the new box: the upper left corner for a horizontal
            // panel, the lower left for the others.
            S.p = S.GetTp3(GetTipB(S.Tip) == 2 ? Pnt{lo.xp, hi.yp} : lo);
        }
        for (int i = 0; i < S.OblPaz.Count(); ++i) {
            TPazPanel &g = *S.OblPaz.Items(i);
            for (TOblBufer *b : {&g.OB, &g.OBSL}) {
                // Results are gathered in a temporary buffer, because b is still being read; it is
                // then emptied and refilled in the same order.
                TOblBufer moved(TempLayerNumber);
                TDraftValueScope<TOblBufer *> into(st.OutBufer, &moved);
                for (int j = 0; j < b->Count(); ++j) {
                    if (b->Items(j)->nom == ekLin)
                        b->Items(j)->LinRN(true, dx, dy);
                    else
                        b->Items(j)->PntRN(true, dx, dy);
                }
                b->AllClear();
                while (moved.Count() > 0)
                    b->Add(moved.Extract(0));
            }
        }
        S.NewPlastik(false);
        // In view 0 fasteners follow only if they lie in the window as drawn, while in the other
        // views the widened band applies.
        const Pnt fll = view == 0 ? ll : wll, fur = view == 0 ? ur : wur;
        for (int i = 0; i < S.OblKrepPanel.Count(); ++i)
            if (TKrepeg &k = *S.OblKrepPanel.Items(i); !k.NotOtw && InBox(k.tp2, fll, fur))
                k.AffinK(S, 0, dx, dy, 1, Pnt{0, 0});
        // A sheet material grows no wider than its sheet.
        if (S.SheetMaterial()) {
            double limit = ParamM.Items(0).whM;
            const bool w = GetOrient() == QStringLiteral("W");
            // Without a sheet limit the present size of the panel serves as one: a panel of 600
            // cannot grow to 650 but can shrink to 550.
            if (limit == 0)
                limit = w ? Y : X;
            const double size = w ? S.Y : S.X;
            if (size - limit >= st.DraftTolerance) {
                // Extracting the stretched copy destroys it, so S must not be used after this
                // line. An unstretched copy takes the same index, which keeps the order of the
                // buffer.
                dest->Extract(at);
                std::unique_ptr<TBlockM> plain = CopyPanel();
                dest->Insert(at, std::move(plain));
                st.KomPoints = keepPoints;
                return true;
            }
        }
    } else if (Tip == 8 || Tip == 9) {
        const Pnt p0 = ProjectPnt3(0, p);
        // When the panel's point is in the window, that end moves and the far end stays: with dx =
        // 50 a Z of 400 becomes 350. When the far corner is in the window instead, Z grows to 450.
        // One of dx and dy is 0, so their sum is the shift.
        if (InBox(p0, ll, ur)) {
            Pnt3 q = S.p;
            UnprojectPnt(0, p0 + Pnt{dx, dy}, q);
            S.p = q;
            S.Z -= dx + dy;
        } else {
            Pnt lo, hi;
            TStructurs::Gabarit(lo, hi);
            if (InBox(hi, ll, ur))
                S.Z += dx + dy;
        }
    }
    st.KomPoints = keepPoints;
    PanelHooks().NewDraw(S);
    return true;
}
