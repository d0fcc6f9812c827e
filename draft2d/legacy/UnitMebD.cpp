// The legacy panel: its data, types, contours, extra parameters and the
// plain operations; its holes.
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebDImpl.h"

#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include "core/Localization.h"

#include <cmath>
#include <numbers>

using namespace legacy_impl;

namespace {

// Magnitudes above 1e20 become 0; 1e20 itself passes. GetTp31 filters the three coordinates one by
// one, so a point can lose one coordinate and keep the others.
double ZeroBeyond(double V)
{
    return std::abs(V) > 1e20 ? 0 : V;
}

// Changed is only ever raised here, so one flag can gather the result over several buffers. With
// tl == -1 the line type is ignored. Nested buffers of the elements are not entered.
void RecolourNested(TOblBufer &Buf, int tl, const TPColor &Cl, bool &Changed)
{
    for (int i = 0; i < Buf.Count(); ++i) {
        TElement &e = *Buf.Items(i);
        if (tl == -1 || e.tipl == tl) {
            if (!(e.ColorEl == Cl)) {
                e.ColorEl = Cl;
                Changed = true;
            }
        }
    }
}

// When the symbol starts with a block, only the block's nested buffer is recoloured: the block
// element itself and anything after it keep their colours. That block must have a nested buffer.
void RecolourSymbol(TOblBufer &Buf, int tl, const TPColor &Cl, bool &Changed)
{
    if (Buf.Count() > 0 && Buf.Items(0)->nom == ekBlock)
        RecolourNested(*Buf.Items(0)->NestedBufer(), tl, Cl, Changed);
    else
        RecolourNested(Buf, tl, Cl, Changed);
}

// Depth first, in buffer order. A panel is handed to Fn and its own picture is not entered. The
// walk goes by index, so Fn must not add or remove elements in the buffers being walked, or
// elements would be skipped.
void WalkPanels(TOblBufer &Buf, const std::function<void(TBlockM &)> &Fn)
{
    for (int i = 0; i < Buf.Count(); ++i) {
        TElement *e = Buf.Items(i);
        if (e->nom == ekBlockM)
            Fn(*static_cast<TBlockM *>(e));
        else if ((e->nom == ekBlock || e->nom == ekSborkaM) && e->NestedBufer())
            WalkPanels(*e->NestedBufer(), Fn);
    }
}

// Removes from Other the fasteners that share a number with Own's; True
// when any went.
bool RemoveShared(TBlockM &Other, const TOblKrep &Own)
{
    bool any = false;
    for (int j = 0; j < Own.Count(); ++j) {
        const int32_t n = Own.Items(j)->nom();
        for (int i = 0; i < Other.OblKrepPanel.Count(); ++i)
            if (Other.OblKrepPanel.Items(i)->nom() == n) {
                // Deleting shifts the later indices down, so the search for this number stops
                // here. One fastener goes per entry of Own.
                Other.OblKrepPanel.Delete(i);
                any = true;
                break;
            }
    }
    return any;
}

} // namespace

// ---------------------------------------------------------------------------
// Types and views

int GetTipB(int Tip)
{
    // Folds the bent types 7 to 9 onto the flat ones: 9 to 1, 8 to 2, 7 to 3. Other values come
    // back as they are, so types 4 to 6 match none of the three contour buffers in KonturPaneli.
    switch (Tip) {
    case 1:
    case 9:
        return 1;
    case 2:
    case 8:
        return 2;
    case 3:
    case 7:
        return 3;
    default:
        return Tip;
    }
}

// Basic type 3 and every unknown type fall to view 0. For example, type 9 gives view 1 and type 7
// gives view 0.
int ViewOfTip(int Tip)
{
    const int b = GetTipB(Tip);
    return b == 1 || b == 2 ? b : 0;
}

// For the point x 10, y 20, z 30, view 0 gives (30, 20), view 1 (10, 20) and view 2 (30, -10). The
// sign change in view 2 is why MakeRectKontur builds horizontal panels downward.
Pnt ProjectPnt3(int View, const Pnt3 &P)
{
    switch (View) {
    case 0:
        return {P.zp, P.yp};
    case 1:
        return {P.xp, P.yp};
    case 2:
        return {P.zp, -P.xp};
    default:
        return {};
    }
}

// Sets only the two coordinates the view shows; the third keeps what Q held, so the caller must
// fill it beforehand. In view 2, (30, -10) gives z 30 and x 10. An unknown view leaves Q alone.
void UnprojectPnt(int View, const Pnt &P, Pnt3 &Q)
{
    switch (View) {
    case 0:
        Q.zp = P.xp;
        Q.yp = P.yp;
        break;
    case 1:
        Q.xp = P.xp;
        Q.yp = P.yp;
        break;
    case 2:
        Q.zp = P.xp;
        Q.xp = -P.yp;
        break;
    default:
        break;
    }
}

QString DefaultPanelName(int Tip)
{
    static const char *const names[] = {"Вертикальная",         "Горизонтальная",       "Фронтальная",
                                        "Дверь передняя",       "Дверь горизонтальная", "Дверь вертикальная"};
    // The bounds must match the six entries of the table, which is indexed by Tip - 1.
    if (Tip >= 1 && Tip <= 6)
        return QString::fromUtf8(names[Tip - 1]);
    if (Tip >= 7 && Tip <= 9)
        return QStringLiteral("Гнутая");
    return {};
}

// Does nothing when there is no current window or no current view, so callers need no test of
// their own.
void ForEachPanel(const std::function<void(TBlockM &)> &Fn)
{
    TOblOkn *okn = DraftState().CurrentOblOkn;
    TOblWid *w = okn ? okn->TekView() : nullptr;
    if (!w)
        return;
    for (int l = 1; l < w->Count(); ++l)
        WalkPanels(*w->Items(l), Fn);
}

TBlockM *FindPanel(int32_t Number)
{
    TBlockM *found = nullptr;
    ForEachPanel([&](TBlockM &B) {
        // The walk cannot be stopped early, so the test on found keeps the first match. Panels
        // whose NomPlastika is not -1 are passed over even when their number matches.
        if (!found && B.NomerPanel == Number && B.NomPlastika == -1)
            found = &B;
    });
    return found;
}

// ---------------------------------------------------------------------------
// TBlockM

TBlockM::TBlockM(int32_t t, const TPColor &Col)
    : TStructurs(ekBlockM, Col), Tip(t), WorkObl0(DraftState().TekNomSl), WorkObl1(DraftState().TekNomSl),
      WorkObl2(DraftState().TekNomSl), KonturPanel(DraftState().TekNomSl), WorkOblU(DraftState().TekNomSl)
{
    tipl = 1;
    for (TOblBufer *b : {&WorkObl0, &WorkObl1, &WorkObl2})
        b->Color = Col.Color;
    // The order of these calls is the index order of dpPaket to dpTipShkaf, by which the getters
    // and setters below address the parameters. A new parameter must go at the end of both.
    DopParamPanel.AddParamR(0);
    // Compared with the full type, not the basic one: a bent panel of type 8 starts with "H".
    DopParamPanel.AddParamS(t == 2 ? QStringLiteral("W") : QStringLiteral("H"));
    DopParamPanel.AddParamS(QString());
    DopParamPanel.AddParamR(-1);
    DopParamPanel.AddParamR(0);
    DopParamPanel.AddParamR(0);
}

TBlockM::~TBlockM()
{
    // The old groups only refer to their fasteners.
    for (TOblKrepRef *g : {&OblUgol1, &OblVint1, &OblSkant1, &OblPetli1, &OblPolkoder1})
        g->Clear();
}

std::unique_ptr<TStructurs> TBlockM::CopyShell() const
{
    auto c = std::make_unique<TBlockM>(Tip, ColorEl);
    TBlockM &b = *c;
    b.imjpaneli = imjpaneli;
    for (int k = 0; k < 3; ++k) {
        const TOblBufer &src = k == 0 ? WorkObl0 : k == 1 ? WorkObl1 : WorkObl2;
        TOblBufer &dst = k == 0 ? b.WorkObl0 : k == 1 ? b.WorkObl1 : b.WorkObl2;
        dst.CopyObl(src);
        // The copied contour elements are then forced to the panel's colour one by one, whatever
        // colour they had in the source.
        dst.New_Color(ColorEl);
        for (int i = 0; i < dst.Count(); ++i)
            dst.Items(i)->ColorEl = ColorEl;
    }
    for (int i = 0; i < OblRasklad.Count(); ++i)
        b.OblRasklad.Add(OblRasklad.Items(i)->Copy());
    for (int i = 0; i < OblKrepPanel.Count(); ++i)
        b.OblKrepPanel.CopyK(*OblKrepPanel.Items(i), b);
    for (int i = 0; i < OblPlastik.Count(); ++i)
        b.OblPlastik.Copy(*OblPlastik.Items(i));
    for (int i = 0; i < OblPaz.Count(); ++i)
        b.OblPaz.Copy(*OblPaz.Items(i));
    b.NomerPanel = NomerPanel;
    b.edtP = edtP;
    b.p = p;
    b.tn = tn;
    b.tv = tv;
    b.X = X;
    b.Y = Y;
    b.Z = Z;
    // Emptied first, so that the copy ends with the source's materials and nothing a new table
    // might already hold.
    b.ParamM.AllClear();
    for (int i = 0; i < ParamM.Count(); ++i)
        b.ParamM.AddM(ParamM.Items(i));
    b.fix = fix;
    b.fiy = fiy;
    b.fiz = fiz;
    b.Par4 = Par4;
    b.Rkr1 = Rkr1;
    b.CountVidim = CountVidim;
    b.dwer = dwer;
    // The target is the argument here, the reverse of the contour copies above.
    DopParamPanel.CopyP(b.DopParamPanel);
    b.strpozicij = strpozicij;
    b.NomerPozicij = NomerPozicij;
    return c;
}

// Ownership passes from the element pointer to the panel pointer. The static cast relies on the
// copy being a TBlockM, as CopyShell makes it; a null result stays null.
std::unique_ptr<TBlockM> TBlockM::CopyPanel() const
{
    std::unique_ptr<TElement> e;
    Copy(e);
    return std::unique_ptr<TBlockM>(static_cast<TBlockM *>(e.release()));
}

void TBlockM::Copy(std::unique_ptr<TElement> &p1) const
{
    TStructurs::Copy(p1);
}

// Takes only line type 1, the panel's own, or -1 for all; any other type, or the colour
// 0xFFFFFFFF, returns False with nothing touched. Otherwise the picture is rebuilt even when the
// result is False because every colour already matched.
bool TBlockM::NewTL_Color(int tl, const TPColor &Cl)
{
    if ((tl != 1 && tl != -1) || Cl.Color == 0xFFFFFFFFu)
        return false;
    // Compared before the assignment below, which would otherwise make the two always equal.
    bool changed = !(ColorEl == Cl);
    ColorEl = Cl;
    Structur.Color = Cl.Color;
    for (TOblBufer *b : {&WorkObl0, &WorkObl1, &WorkObl2}) {
        b->Color = Cl.Color;
        RecolourNested(*b, tl, Cl, changed);
    }
    RecolourNested(Structur, tl, Cl, changed);
    for (int i = 0; i < OblPaz.Count(); ++i)
        RecolourSymbol(OblPaz.Items(i)->OB, tl, Cl, changed);
    for (int i = 0; i < OblKrepPanel.Count(); ++i)
        RecolourSymbol(OblKrepPanel.Items(i)->OB, tl, Cl, changed);
    PanelHooks().NewDrawP(*this);
    return changed;
}

void TBlockM::AllClear()
{
    DelKrep();
    OblAllClear();
    OblPaz.AllClear();
    OblPlastik.AllClear();
}

// Switching off also forgets the face marked by ZaswetPlast; switching on leaves that mark alone.
void TBlockM::Zaswet(bool es)
{
    TStructurs::Zaswet(es);
    if (!es)
        jrkPlast = 0;
    for (int i = 0; i < OblKrepPanel.Count(); ++i)
        OblKrepPanel.Items(i)->jrk = es;
    for (int i = 0; i < OblPaz.Count(); ++i)
        OblPaz.Items(i)->jrk = es;
    for (int i = 0; i < OblPlastik.Count(); ++i)
        OblPlastik.Items(i)->jrk = es;
}

void TBlockM::Delete()
{
    TDraftState &st = DraftState();
    if (st.DeletePanelFasteners && OblKrepPanel.Count() > 0) {
        TOtkat *undo = st.CurrentOblOkn ? st.CurrentOblOkn->OblOtkat.get() : nullptr;
        ForEachPanel([&](TBlockM &B) {
            // Panels carrying this panel's number count as the same panel, so they keep their
            // fasteners.
            if (&B == this || B.NomerPanel == NomerPanel)
                return;
            // Looked up before anything is changed, so that a panel sharing no fastener gets
            // neither an undo entry nor a redraw.
            bool shares = false;
            for (int i = 0; i < B.OblKrepPanel.Count() && !shares; ++i)
                for (int j = 0; j < OblKrepPanel.Count() && !shares; ++j)
                    shares = B.OblKrepPanel.Items(i)->nom() == OblKrepPanel.Items(j)->nom();
            if (!shares)
                return;
            // Must come before RemoveShared, while B still holds the fasteners that undo has to
            // bring back. A panel not linked to a buffer is not recorded.
            if (undo && undo->es && B.AdresObl)
                undo->AddElOblC(B.AdresObl, B.adresEl, B, false);
            RemoveShared(B, OblKrepPanel);
            PanelHooks().NewDraw(B);
        });
        for (int i = 0; i < OblKrepPanel.Count(); ++i)
            OblKrepPanel.Items(i)->Delete();
    }
    TStructurs::Delete();
}

// Unlike Delete, this records no undo and does not rebuild the pictures of the partner panels.
// With SkipFastenerDelete set the partners keep their fasteners, but this panel's list is emptied
// all the same.
void TBlockM::DelKrep()
{
    if (!DraftState().SkipFastenerDelete && OblKrepPanel.Count() > 0)
        ForEachPanel([&](TBlockM &B) {
            if (&B != this && B.NomerPanel != NomerPanel)
                RemoveShared(B, OblKrepPanel);
        });
    // Deleting with the no-free flag hands items back; nobody else holds
    // these, so they are freed here.
    TDraftValueScope<bool> free(DraftState().NoFreeOnDelete, false);
    OblKrepPanel.AllClear();
}

// The registered hook has the first say; the composite's own transformation runs only when the
// hook returns False. LinRN works the same way.
void TBlockM::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    if (!PanelHooks().Affin(*this, gde, fi, dx, dy, ms, tpov, ris))
        TStructurs::Affin(gde, fi, dx, dy, ms, tpov, ris);
}

void TBlockM::LinRN(bool gde, double dx, double dy)
{
    if (!PanelHooks().LinRN(*this, gde, dx, dy))
        TStructurs::LinRN(gde, dx, dy);
}

void TBlockM::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    if (peres == 1) {
        TStructurs::Inokno(p1, p2, peres, us);
        return;
    }
    TDraftState &st = DraftState();
    // A turned panel is selected as a whole: the base call gets mode 1 with SelectWhole on,
    // whatever mode the caller asked for. An unturned one keeps the caller's mode with SelectWhole
    // off.
    if (EsPoworot()) {
        TDraftValueScope<bool> whole(st.SelectWhole, true);
        TStructurs::Inokno(p1, p2, 1, us);
    } else {
        TDraftValueScope<bool> whole(st.SelectWhole, false);
        TStructurs::Inokno(p1, p2, peres, us);
    }
}

// The picture's extent counts first. Without a picture the contour stands in, and a type without a
// contour gives two zero points.
void TBlockM::Gabarit(Pnt &p1, Pnt &p2)
{
    if (Structur.Count() > 0) {
        TStructurs::Gabarit(p1, p2);
        return;
    }
    p1 = {};
    p2 = {};
    if (const TOblBufer *k = KonturPaneli())
        k->GabaritM(p1, p2);
}

void TBlockM::OblAllClear()
{
    WorkObl0.AllClear();
    WorkObl1.AllClear();
    WorkObl2.AllClear();
    KonturPanel.AllClear();
}

void TBlockM::ZaswetPlast(bool es, int gde)
{
    TStructurs::Zaswet(es);
    jrkPlast = es ? gde : 0;
    for (int i = 0; i < Structur.Count(); ++i) {
        TElement &e = *Structur.Items(i);
        if (e.inkont == gde) {
            e.Zaswet(es);
            e.Draw();
        }
    }
}

// Types 1 and 9 use WorkObl1, 2 and 8 WorkObl2, 3 and 7 WorkObl0. Even a const panel hands out a
// writable buffer, so a caller holding one must not change the contour through it.
TOblBufer *TBlockM::KonturPaneli() const
{
    switch (GetTipB(Tip)) {
    case 1:
        return const_cast<TOblBufer *>(&WorkObl1);
    case 2:
        return const_cast<TOblBufer *>(&WorkObl2);
    case 3:
        return const_cast<TOblBufer *>(&WorkObl0);
    default:
        return nullptr;
    }
}

// Obl is left as it was for a type without a contour, so the caller has to initialise the pointer.
void TBlockM::Dai_KonturPaneli(TOblBufer *&Obl) const
{
    if (TOblBufer *k = KonturPaneli())
        Obl = k;
}

void TBlockM::Dai_KonturPaneliWR(TOblBufer &Obl) const
{
    if (const TOblBufer *k = KonturPaneli())
        Obl.CopyObl(*k);
}

// Copies the picture's leading elements and stops at the first block; whatever follows it is not
// taken, even plain lines.
void TBlockM::Dai_KonturPaneliTek(TOblBufer &Obl) const
{
    for (int i = 0; i < Structur.Count(); ++i) {
        const TElement &e = *Structur.Items(i);
        if (e.nom == ekBlock)
            break;
        Obl.Wrobl(e);
    }
}

void TBlockM::Dai_HW(double &H, double &W) const
{
    H = 0;
    W = 0;
    if (GetG(Tip)) {
        // BentExtent takes the width first, the reverse of this method's order.
        BentExtent(W, H);
        return;
    }
    const TOblBufer *k = KonturPaneli();
    if (!k || k->Count() == 0)
        return;
    Pnt a, b;
    k->GabaritM(a, b);
    H = b.yp - a.yp;
    W = b.xp - a.xp;
}

bool TBlockM::EsPoworot() const
{
    return !RealEqual(fix, 0) || !RealEqual(fiy, 0) || !RealEqual(fiz, 0);
}

// An angle of pi counts as flat, since a half turn keeps the panel parallel to its plane. Such a
// panel therefore satisfies both this test and EsPoworot.
bool TBlockM::NotPoworot3D() const
{
    auto flat = [](double a) { return RealEqual(a, 0) || RealEqual(a, std::numbers::pi); };
    return flat(fix) && flat(fiy) && flat(fiz);
}

QString TBlockM::GetOrient() const
{
    return ParamText(DopParamPanel, dpOrient);
}

void TBlockM::SetOrient(const QString &s)
{
    DopParamPanel.SetZna(dpOrient, Variant(s));
}

QString TBlockM::GetPozicij() const
{
    return ParamText(DopParamPanel, dpPozicij);
}

void TBlockM::SetPozicij(const QString &s)
{
    const QString t = CleanPosition(s);
    DopParamPanel.SetZna(dpPozicij, Variant(t));
    // Tested on the cleaned text, so input that CleanPosition reduces to nothing resets the
    // position too. A non-empty text leaves the number and the count unchanged.
    if (t.isEmpty()) {
        NomerPozicij = 0;
        CountVidim = -1;
        DopParamPanel.SetZna(dpCountVidim, Variant(-1.0));
    }
}

void TBlockM::SbrosPozicij()
{
    DopParamPanel.SetZna(dpPozicij, Variant(QString()));
    NomerPozicij = 0;
    CountVidim = -1;
    DopParamPanel.SetZna(dpCountVidim, Variant(-1.0));
}

int TBlockM::GetCountVidim() const
{
    return RoundToInt32(ParamReal(DopParamPanel, dpCountVidim));
}

// The count is held twice, as a parameter (a real) and as a field. GetCountVidim reads the
// parameter, so both must be written together.
void TBlockM::SetCountVidim(int n)
{
    DopParamPanel.SetZna(dpCountVidim, Variant(double(n)));
    CountVidim = n;
}

int TBlockM::GetTipPanelShkaf() const
{
    return RoundToInt32(ParamReal(DopParamPanel, dpTipShkaf));
}

void TBlockM::SetTipPanelShkaf(int n)
{
    DopParamPanel.SetZna(dpTipShkaf, Variant(double(n)));
}

Pnt3 TBlockM::GetTp3(const Pnt &tp2) const
{
    return GetTp31(tp2, 0);
}

// dx is turned into a depth from the other face for type 1 when tsperedi is off and for types 2
// and 3 when it is on. With Z 16 and dx 4, type 1 with tsperedi off gives 12, type 3 gives 4. A dx
// of 0 is never turned round.
Pnt3 TBlockM::GetTp31(const Pnt &tp2, double dx) const
{
    const int b = GetTipB(Tip);
    double depth = dx;
    if (dx != 0 && ((b == 1 && !tsperedi) || ((b == 2 || b == 3) && tsperedi)))
        depth = Z - dx;
    const Pnt3 e = PanelHooks().PanelDrawingPoint3D(*this, tp2, depth);
    // The hook's point is taken in the order z, y, x, as MakeOtwBody does with PanelPlastikPoint.
    return {ZeroBeyond(e.zp), ZeroBeyond(e.yp), ZeroBeyond(e.xp)};
}

void TBlockM::MakeRectKontur(uint32_t Color, bool PoSloy)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // Cleared before the type is checked, so a type without a contour ends with empty buffers.
    OblAllClear();
    TOblBufer *k = KonturPaneli();
    if (!k)
        return;
    const int b = GetTipB(Tip);
    const Pnt q = ProjectPnt3(ViewOfTip(b), p);
    // View 2 shows -x upward, so the rectangle extends down from the base point. With p at the
    // origin, X 500 and Y 300 it runs from (0, -300) to (500, 0); the other types get (0, 0) to
    // (500, 300).
    if (b == 2)
        AddRect(k, Color, PoSloy, 1, Pnt{q.xp, q.yp - Y}, Pnt{q.xp + X, q.yp});
    else
        AddRect(k, Color, PoSloy, 1, q, Pnt{q.xp + X, q.yp + Y});
}

// ---------------------------------------------------------------------------
// Holes

void TBlockM::AddMBKr(TKrepeg &NU, const Pnt &p2k, double dk, double gk, double uk, double dxk, bool skk, bool tork,
                      bool perk, const QString &imjk, int32_t indk, int32_t tipk)
{
    // An edge hole is never stored as a through hole, even when skk is set. The body is then made
    // for the hole just appended, the last in the list.
    NU.MasOtw.AddOK(p2k, skk && !tork, dk, gk, uk, dxk, tork, perk, imjk, indk, tipk);
    MakeOtwBody(NU, NU.MasOtw.Count() - 1);
}

// The spec takes copies of the panel's placement, sizes and colour, so a change to any of them
// later does not reach it; the method has to be called again.
void TBlockM::MakeOtwBody(TKrepeg &K, int Hole)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TpntOtw &o = K.MasOtw.Items(Hole);
    // A hole without diameter or depth has no body, and one set earlier is dropped.
    if (o.diam == 0 || o.Gl == 0) {
        K.SetHoleBody(Hole, nullptr);
        return;
    }
    const int b = GetTipB(Tip);
    if (o.torec) {
        // Type 1 measures from the opposite face to the other types. With Z 16 and dx 5, a hole
        // with speredi set lies at 5 in a type 1 panel and at 11 in a type 3 panel.
        const double s = b == 1 ? (o.speredi ? o.dx : Z - o.dx) : (o.speredi ? Z - o.dx : o.dx);
        // Made when first asked for, from the placement as it is now.
        THoleBodySpec spec;
        spec.Edge = true;
        // The full type goes in here, bent types included, while the face hole below gets the
        // basic type.
        spec.Tip = Tip;
        spec.Number = NomerPanel;
        spec.Color = ColorEl;
        spec.p = p;
        spec.fix = fix;
        spec.fiy = fiy;
        spec.fiz = fiz;
        spec.X = X;
        spec.Y = Y;
        spec.Z = Z;
        spec.POtvKr = POtvKr;
        spec.Centre = o.tp2;
        spec.Radius = o.diam / 2;
        spec.S = s;
        spec.Angle = o.Ugolk;
        spec.Depth = o.Gl;
        K.SetHoleBodySpec(Hole, spec);
        return;
    }
    THoleBodySpec spec;
    spec.Tip = b;
    spec.Color = ColorEl;
    spec.p = p;
    spec.fix = fix;
    spec.fiy = fiy;
    spec.fiz = fiz;
    spec.Centre = o.tp2;
    spec.Radius = o.diam / 2;
    const double tol = DraftState().DraftTolerance;
    // A hole deeper than the panel is cut to its thickness: Gl 20 in a 16 thick panel gives 16. An
    // excess within the drafting tolerance is kept.
    spec.Z = o.Gl > Z + tol ? Z : o.Gl;
    // A blind hole drilled from the far face must end at that face, so its body's base point is
    // moved in by the material left. With Z 16 and Gl 12 the offset is 4, and the body takes up
    // depths 4 to 16.
    if (o.Gl < Z) {
        const bool far = ((b == 2 || b == 3) && o.speredi) || (b == 1 && !o.speredi);
        if (far) {
            const Pnt3 e = PanelHooks().PanelPlastikPoint(*this, Z - o.Gl);
            spec.p = {e.zp, e.yp, e.xp};
        }
    }
    K.SetHoleBodySpec(Hole, spec);
}

void TBlockM::Dai_ParamOtw(int &Otw, int &OtwGl, int &OtwTor) const
{
    Otw = 0;
    OtwGl = 0;
    OtwTor = 0;
    for (int i = 0; i < OblKrepPanel.Count(); ++i) {
        const TKrepeg &k = *OblKrepPanel.Items(i);
        // Fasteners of kind 6 are left out of all three counts.
        if (k.Tipkr == 6)
            continue;
        for (int j = 0; j < k.MasOtw.Count(); ++j) {
            const TpntOtw &o = k.MasOtw.Items(j);
            // Tested first, so an edge hole counts only as such, whatever its skw says. The rest
            // are split into through holes and blind ones.
            if (o.torec)
                ++OtwTor;
            else if (o.skw)
                ++Otw;
            else
                ++OtwGl;
        }
    }
}
