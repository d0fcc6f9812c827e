// Fasteners and bands of legacy panels, their lists, grooves and facings.
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"

#include "core/Localization.h"
#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace {

// Every element of Buf transformed through its own Affin into Buf again.
void AffinBufer(TOblBufer &Buf, double fi, double dx, double dy, double ms, const Pnt &tpov)
{
    TOblBufer old(TempLayerNumber);
    old.AddList(Buf, false);   // reversed: take them back last first
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &Buf);
    for (int i = old.Count() - 1; i >= 0; --i)
        old.Items(i)->Affin(false, fi, dx, dy, ms, tpov, true);
}

void SummetBufer(TOblBufer &Buf, const LIN &l)
{
    for (int i = 0; i < Buf.Count(); ++i)
        Buf.Items(i)->Summet(false, l, false);
}

void EraseBufer(TOblBufer &Buf)
{
    for (int i = 0; i < Buf.Count(); ++i)
        Buf.Items(i)->Delete();
}

} // namespace

// ---------------------------------------------------------------------------
// TParamKrepej

TParamKrepej::TParamKrepej(int32_t Tip) : TipKr(Tip), MasParam(size_t(ParamCount(Tip)), 0.0), MasCount(ParamCount(Tip))
{
}

int32_t TParamKrepej::ParamCount(int32_t Tip) noexcept
{
    static constexpr int32_t Counts[13] = {12, 4, 3, 4, 4, 4, 7, 2, 2, 12, 6, 1, 5};
    // The table is read at Tip - 1, so type 1 has 12 parameters and type 3 has 3. A type outside 1
    // to 13 gets 2, which keeps the index within the table.
    return Tip >= 1 && Tip <= 13 ? Counts[Tip - 1] : 2;
}

std::unique_ptr<TParamKrepej> TParamKrepej::CopyIn() const
{
    auto c = std::make_unique<TParamKrepej>(TipKr);
    c->imj = imj;
    c->kod = kod;
    c->DlOsi = DlOsi;
    c->IndKr = IndKr;
    c->MasParam = MasParam;
    c->MasCount = MasCount;
    return c;
}

// ---------------------------------------------------------------------------
// TKrepeg

TKrepeg::TKrepeg(int32_t n, int32_t t, const TParamKrepej *PK) : TipIz(t), OB(TempLayerNumber), Fnom(n)
{
    if (PK) {
        Tipkr = PK->TipKr;
        MasParamKr = PK->MasParam;
        // Taken from the length of the copied vector, so count and vector agree. Without PK the
        // type and the parameters keep their defaults.
        MasCount = int32_t(PK->MasParam.size());
    }
}

TKrepeg::~TKrepeg() = default;

void TKrepeg::Delete()
{
    EraseBufer(OB);
}

void TKrepeg::Draw()
{
    OB.Draw();
}

std::unique_ptr<TKrepeg> TKrepeg::Copy() const
{
    // The highlight state, AdrBlockKR and the stored hole bodies are not carried over: they belong
    // to the original's picture and holes. CopyK has the bodies made anew for the copy.
    auto c = std::make_unique<TKrepeg>(Fnom, TipIz);
    c->Tipkr = Tipkr;
    c->Speredi = Speredi;
    c->tp = tp;
    c->tp2 = tp2;
    c->Dlina = Dlina;
    c->Diam = Diam;
    c->txt = txt;
    c->Param1 = Param1;
    c->Param2 = Param2;
    c->ugol = ugol;
    c->tp22 = tp22;
    c->hsum = hsum;
    c->Uslimj = Uslimj;
    c->OB.CopyObl(OB);
    c->MasOtw.Copy(MasOtw);
    c->MasP = MasP;
    c->MasParamKr = MasParamKr;
    c->MasCount = MasCount;
    c->NotOtw = NotOtw;
    return c;
}

QString TKrepeg::GetFullimj() const
{
    return txt + QStringLiteral("(") + TranslateText(Tipkr != 0 ? "Лист" : "Лента") + QStringLiteral(")");
}

namespace {
void HighlightPicture(TElement *E, bool es)
{
    if (!E)
        return;
    E->Zaswet(es);
    E->Draw();
}
} // namespace

void TKrepeg::ZaswetK(bool es)
{
    jrk = es;
    HighlightPicture(AdrBlockKR, es);
    // MasP holds panel numbers. Fasteners with the same number in those panels light up together
    // with this one; a number that finds no panel is passed over.
    for (int32_t n : MasP) {
        TBlockM *b = FindPanel(n);
        if (!b)
            continue;
        for (int i = 0; i < b->OblKrepPanel.Count(); ++i) {
            TKrepeg *k = b->OblKrepPanel.Items(i);
            if (k != this && k->nom() == Fnom) {
                // The partner's flag is set directly. Calling its ZaswetK would come back here
                // through its own MasP and never end.
                k->jrk = es;
                HighlightPicture(k->AdrBlockKR, es);
            }
        }
    }
}

void TKrepeg::AffinK(TBlockM &MB, double fi, double dx, double dy, double ms, const Pnt &tpov)
{
    if (SameReal(fi, 0)) {
        // A pure shift keeps the symbol's size whatever the scale.
        const double sx = dx - tpov.xp, sy = dy - tpov.yp;
        OB.Sdwig(sx, sy);
        MovePnt(tp2, sx, sy);
        for (int i = 0; i < MasOtw.Count(); ++i)
            MovePnt(MasOtw.Items(i).tp2, sx, sy);
    } else {
        AffinBufer(OB, fi, dx, dy, ms, tpov);
        TransformPnt(tp2, tpov, fi, dx, dy, ms);
        for (int i = 0; i < MasOtw.Count(); ++i) {
            TpntOtw &o = MasOtw.Items(i);
            TransformPnt(o.tp2, tpov, fi, dx, dy, ms);
            // The hole's direction is kept as an absolute angle, so it has to turn along with its
            // point.
            o.Ugolk += fi;
        }
    }
    // A body is found by the hole's position among other values, so once the points have moved the
    // old entries no longer match and the bodies must be made again.
    for (int i = 0; i < MasOtw.Count(); ++i)
        MB.MakeOtwBody(*this, i);
}

void TKrepeg::AffinO(TBlockM &, double fi, double dx, double dy, double ms, const Pnt &tpov)
{
    // A shift can simply move the finished symbol. After a turn it is rebuilt from its two points
    // instead, so both have to be transformed before it is drawn.
    if (SameReal(fi, 0)) {
        const double sx = dx - tpov.xp, sy = dy - tpov.yp;
        OB.Sdwig(sx, sy);
        MovePnt(tp2, sx, sy);
        MovePnt(tp22, sx, sy);
        return;
    }
    TransformPnt(tp2, tpov, fi, dx, dy, ms);
    TransformPnt(tp22, tpov, fi, dx, dy, ms);
    DrawKrepegSymbol(*this);
}

void TKrepeg::SummetK(TBlockM &MB, bool izmenipered, const LIN &l)
{
    MirrorPnt(tp2, l);
    MirrorPnt(tp22, l);
    // Flipped before the line types are chosen below, which follow the new side.
    if (izmenipered)
        Speredi = !Speredi;
    SummetBufer(OB, l);
    // For this kind the lines of types 1 and 3 in the symbol's block show the side: all of them
    // become 1 in front and 3 behind. Other line types stay.
    if (izmenipered && Tipkr == 9 && TipIz == 1 && OB.Count() > 0 && OB.Items(0)->nom == ekBlock) {
        TOblBufer &nested = *OB.Items(0)->NestedBufer();
        for (int i = 0; i < nested.Count(); ++i) {
            TElement &e = *nested.Items(i);
            if (e.tipl == 1 || e.tipl == 3)
                e.tipl = Speredi ? 1 : 3;
        }
    }
    for (int i = 0; i < MasOtw.Count(); ++i) {
        TpntOtw &o = MasOtw.Items(i);
        if (izmenipered)
            o.speredi = !o.speredi;
        Pnt ahead;
        // The direction is mirrored by way of a second point 10 ahead of the hole. With the axis x
        // = 0, a hole at (5, 0) and angle 0, the points go to (-5, 0) and (-15, 0), which gives
        // the angle pi.
        PolarPnt(o.tp2, ahead, o.Ugolk, 10);
        MirrorPnt(o.tp2, l);
        MirrorPnt(ahead, l);
        o.Ugolk = PntAngle(o.tp2, ahead);
        MB.MakeOtwBody(*this, i);
    }
}

void TKrepeg::SummetO(TBlockM &, bool, const LIN &l)
{
    MirrorPnt(tp2, l);
    MirrorPnt(tp22, l);
    // The symbol is rebuilt from the mirrored points rather than mirrored itself, so its text is
    // laid out afresh. The side flag has no part in it.
    DrawKrepegSymbol(*this);
}

TKrepeg::THoleBody *TKrepeg::FindBody(const TpntOtw &Hole) const
{
    for (THoleBody &b : FBodies)
        if (b.Hole == &Hole && b.At == Hole.tp2 && b.Diam == Hole.diam && b.Gl == Hole.Gl)
            return &b;
    return nullptr;
}

// Bodies are made on first demand. The returned pointer and B01 are borrowed from FBodies, which
// owns the body, and last until the hole's entry is replaced.
TElement *TKrepeg::HoleBody(int I) const
{
    TpntOtw &o = MasOtw.Items(I);
    THoleBody *b = FindBody(o);
    if (!b)
        return nullptr;
    if (b->Pending) {
        // Cleared before the building starts, so that a build which gives nothing is not tried
        // again on each call.
        b->Pending = false;
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        const THoleBodySpec &s = b->Spec;
        if (s.Edge) {
            // A panel made only for this call carries the placement to the hook and is gone
            // afterwards. The hook takes a diameter, hence twice the radius.
            TBlockM placed(s.Tip, s.Color);
            placed.NomerPanel = s.Number;
            placed.p = s.p;
            placed.fix = s.fix;
            placed.fiy = s.fiy;
            placed.fiz = s.fiz;
            placed.X = s.X;
            placed.Y = s.Y;
            placed.Z = s.Z;
            placed.POtvKr = s.POtvKr;
            b->Body = PanelHooks().PanelEdgeHoleBody(placed, s.Centre, s.S, s.Angle, s.Depth, 2 * s.Radius);
            o.B01 = b->Body.get();
            return b->Body.get();
        }
        // A hole that is not in an edge becomes a panel whose contour gets a single circle, placed
        // by the angles and point of the spec.
        auto body = std::make_unique<TBlockM>(s.Tip, s.Color);
        if (TOblBufer *k = body->KonturPaneli())
            AddOkr(k, s.Color, 1, -1, OKR{s.Centre, s.Radius});
        body->p = s.p;
        body->fix = s.fix;
        body->fiy = s.fiy;
        body->fiz = s.fiz;
        body->Z = s.Z;
        b->Body = std::move(body);
    }
    o.B01 = b->Body.get();
    return b->Body.get();
}

void TKrepeg::SetHoleBody(int I, std::unique_ptr<TElement> Body)
{
    TpntOtw &o = MasOtw.Items(I);
    // The hole's entry goes; so do those of holes no longer in the list,
    // which can only be there when there are more entries than holes.
    std::erase_if(FBodies, [&](const THoleBody &b) { return b.Hole == &o; });
    // The hole's own entry is already gone here. With 3 holes at most 2 entries can belong to the
    // others, so a third one means a leftover. The stored addresses are only compared, never
    // followed.
    if (int(FBodies.size()) >= MasOtw.Count())
        std::erase_if(FBodies, [&](const THoleBody &b) {
            for (int k = 0; k < MasOtw.Count(); ++k)
                if (&MasOtw.Items(k) == b.Hole)
                    return false;
            return true;
        });
    FBodies.push_back({&o, o.tp2, o.diam, o.Gl, false, {}, std::move(Body)});
    // The body is a separate heap object, so this pointer survives when FBodies grows and moves
    // its entries.
    o.B01 = FBodies.back().Body.get();
}

void TKrepeg::SetHoleBodySpec(int I, const THoleBodySpec &Spec)
{
    // The entry just made, not looked up by the hole's values: a hole whose
    // values are no numbers would match no entry.
    SetHoleBody(I, nullptr);
    THoleBody &b = FBodies.back();
    b.Pending = true;
    b.Spec = Spec;
}

// ---------------------------------------------------------------------------
// TOblKrep, TOblKrepRef

TOblKrep::TOblKrep() = default;
TOblKrep::~TOblKrep() = default;

TKrepeg *TOblKrep::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)].get();
}

TKrepeg *TOblKrep::Add(std::unique_ptr<TKrepeg> K)
{
    FItems.push_back(std::move(K));
    return FItems.back().get();
}

std::unique_ptr<TKrepeg> TOblKrep::Delete(int Index)
{
    TKrepeg *k = Items(Index);
    // With drawing switched off the symbol is not erased from the picture; the item leaves the
    // list all the same.
    if (!DraftState().DrawOff)
        k->Delete();
    std::unique_ptr<TKrepeg> out = Extract(Index);
    // The caller gets the fastener only under the no-free flag and must then keep it; otherwise
    // the result is null.
    if (!DraftState().NoFreeOnDelete)
        out.reset();
    return out;
}

std::unique_ptr<TKrepeg> TOblKrep::Extract(int Index)
{
    // Called only for its range check, which throws before anything is moved out of the list.
    Items(Index);
    std::unique_ptr<TKrepeg> out = std::move(FItems[size_t(Index)]);
    FItems.erase(FItems.begin() + Index);
    return out;
}

void TOblKrep::AllClear()
{
    // With the no-free flag the items go nowhere else: they are freed here
    // rather than lost.
    for (int i = Count() - 1; i >= 0; --i)
        Delete(i);
    FItems.clear();
}

void TOblKrep::ClearObl()
{
    for (auto &k : FItems)
        k->OB.AllClear();
}

TKrepeg *TOblKrep::CopyK(const TKrepeg &K, TBlockM &MB)
{
    TKrepeg *c = Add(K.Copy());
    // The copy has new hole records, so its bodies have to be made for them, against the panel MB
    // it now belongs to.
    for (int i = 0; i < c->MasOtw.Count(); ++i)
        MB.MakeOtwBody(*c, i);
    return c;
}

int TOblKrep::IndexOf(const TKrepeg *K) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == K)
            return int(i);
    return -1;
}

TKrepeg *TOblKrepRef::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)];
}

void TOblKrepRef::Remove(const TKrepeg *K)
{
    // This list does not own its fasteners: the pointer is dropped wherever it occurs and the
    // fastener itself lives on.
    std::erase(FItems, K);
}

// ---------------------------------------------------------------------------
// The fastener symbol

void DrawKrepegSymbol(TKrepeg &K)
{
    TDraftState &st = DraftState();
    const double mstb = st.mstb > 0 ? st.mstb : 1;
    Pnt end;
    // The line runs from tp2 towards tp22 for 20 sheet units, which is 200 model units at scale
    // 0.1; tp22 gives only the direction.
    PolarPnt(K.tp2, end, PntAngle(K.tp2, K.tp22), 20 / mstb);
    // Remembers the caller's buffer, because the output is redirected into the sign further down.
    TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);

    K.OB.AllClear();
    // The sign and the fraction of Param2 are dropped: -2.4 gives 2. A count of 0 leaves the text
    // empty.
    const long count = std::labs(std::lround(K.Param2));
    const QString countText = count ? QString::number(count) : QString();
    const QString marker = K.TipIz == 1 ? QStringLiteral("&2&") : QString();
    const QString diam =
        K.Diam != 0 ? QStringLiteral("$(") + FloatToStrTrim(K.Diam) + QStringLiteral(")$") : QString();
    const QString third = K.Param1 != 0 ? QStringLiteral("&3&") + FloatToStrTrim(K.Param1) : QString();

    TSpecznak *sign = AddSpecznak(K.OB, 25, K.tp2);
    // What the hook draws next must land inside the sign, so that the symbol stays one element of
    // OB.
    st.OutBufer = &sign->Structur;
    AddLin(&sign->Structur, st.LineTypeColors[2], 2, 0, 0, -1, LIN{K.tp2, end});
    PanelHooks().BuildNoteSign(25, end, end - K.tp2, K.hsum, marker, countText, K.Uslimj + diam, third);
    if (!st.DrawOff)
        K.Draw();
}
