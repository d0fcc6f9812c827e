// Legacy assemblies and furniture items.
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/legacy/Unit3DDat.h"
#include "draft2d/legacy/UnitMebDImpl.h"

#include "draft2d/model/typePrim.h"

#include "core/VtReaderWriter.h"

#include <cmath>
#include <limits>

using namespace legacy_impl;

namespace {

// Implements two drawing elements: an assembly, which holds nested panels and passes work on to
// them, and a furniture item, which has no geometry and ties two panels together by number.
// Assembly settings live in a positional parameter list, partly mirrored in plain fields that the
// setters keep in step. Furniture keeps its panel numbers as doubles, and copying or transforming
// goes ahead only if both convert to a 32-bit integer. New elements go into a buffer that owns
// them, while callers get a raw pointer.
bool ToInt32(double V, int32_t &Out)
{
    // Truncated as the panel numbers were stored; what no Integer holds is refused.
    if (!std::isfinite(V) || V <= double(std::numeric_limits<int32_t>::min()) - 1 ||
        V >= double(std::numeric_limits<int32_t>::max()) + 1)
        return false;
    // The limits allow for the truncation: 2147483647.9 passes and becomes 2147483647, while
    // 2147483648 is refused.
    Out = int32_t(std::trunc(V));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// TSborkaM

TSborkaM::TSborkaM(const TPColor &Col) : TStructurs(ekSborkaM, Col)
{
    // Parameters are read and written by position, through indexes such as dsPickMode and
    // dpPozicij, so the order and the real or text kind of these eight entries must not change.
    DopParamSborka.AddParamR(0);
    DopParamSborka.AddParamS(QString());
    DopParamSborka.AddParamS(QString());
    DopParamSborka.AddParamR(-1);
    for (int i = 0; i < 4; ++i)
        DopParamSborka.AddParamR(0);
}

TSborkaM::~TSborkaM() = default;

// Carries over only the colour; AfterCopy fills in the other fields. A new field of the class has
// to be added there to survive copying.
std::unique_ptr<TStructurs> TSborkaM::CopyShell() const
{
    return std::make_unique<TSborkaM>(ColorEl);
}

void TSborkaM::AfterCopy(TElement &Copy) const
{
    auto &c = static_cast<TSborkaM &>(Copy);
    c.widim = widim;
    c.vers = vers;
    c.imj = imj;
    c.NomerPozicij = NomerPozicij;
    c.kod = kod;
    c.s = s;
    c.dl = dl;
    c.kolS = kolS;
    c.fix = fix;
    c.fiy = fiy;
    c.fiz = fiz;
    c.t2 = t2;
    c.t3 = t3;
    c.Structur.ImjS = imj;
    DopParamSborka.CopyP(c.DopParamSborka);
}

void TSborkaM::Draw()
{
    if (!TmpNotWidim)
        TStructurs::Draw();
}

// Visits every direct panel without stopping at the first success, and reports whether at least
// one accepted the change.
bool TSborkaM::NewTL_Color(int tl, const TPColor &Cl)
{
    bool any = false;
    for (int i = 0; i < Structur.Count(); ++i) {
        TElement &e = *Structur.Items(i);
        if (e.nom == ekBlockM && e.NewTL_Color(tl, Cl))
            any = true;
    }
    return any;
}

void TSborkaM::Summet(bool gde, const LIN &l, bool ris)
{
    // One panel that reports EsPoworot stops the whole mirroring. The check runs before anything
    // is changed, so an assembly is never left half mirrored.
    for (int i = 0; i < Structur.Count(); ++i) {
        const TElement &e = *Structur.Items(i);
        if (e.nom == ekBlockM && static_cast<const TBlockM &>(e).EsPoworot())
            return;
    }
    if (!ris) {
        TStructurs::Summet(gde, l, ris);
        return;
    }
    TOblBufer *target = gde ? AdresObl : OutBufer();
    TStructurs *c = AppendShell(target);
    if (!c)
        return;
    // Each nested element appends its mirrored copy instead of changing itself, so the source
    // assembly stays as it was.
    TransformNestedInto(*c, [&](TElement &E) { E.Summet(false, l, true); });
    // If no nested element gave a copy, the empty shell is taken out of the target again. The
    // search runs from the end, where the shell was just appended.
    if (c->Structur.Count() == 0) {
        for (int i = target->Count() - 1; i >= 0; --i)
            if (target->Items(i) == c) {
                target->Extract(i);
                break;
            }
    }
}

void TSborkaM::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    if (tipl == ltConstruction) {
        us = false;
        return;
    }
    // For these codes the answer starts from false; for others the caller's value stays unless a
    // branch below changes it.
    if (peres == 2 || peres == 4 || peres == 5)
        us = false;
    const double mode = ParamReal(DopParamSborka, dsPickMode);
    TDraftState &st = DraftState();
    // Mode 0 picks the assembly as a whole and passes code 1 whatever the caller asked. Mode 1
    // passes the caller's code on, and its scope only restores SelectWhole afterwards. Any other
    // mode tests nothing.
    if (mode == 0) {
        TDraftValueScope<bool> whole(st.SelectWhole, true);
        TStructurs::Inokno(p1, p2, 1, us);
    } else if (mode == 1) {
        TDraftValueScope<bool> whole(st.SelectWhole, st.SelectWhole);
        TStructurs::Inokno(p1, p2, peres, us);
    }
}

void TSborkaM::LinRN(bool gde, double dx, double dy)
{
    if (gde)
        TStructurs::LinRN(gde, dx, dy);
}

void TSborkaM::SaveToFile(TVtStreamWrapper &Stream, int AVersion)
{
    // An empty assembly leaves no trace in the stream, not even a header.
    if (Structur.Count() == 0)
        return;
    WriteRecordHeader(Stream, uint16_t(ekSborkaM), RecordCount());
    TSborkaMFile r;
    r.vers = vers;
    r.imj = imj;
    r.kod = kod;
    r.s = s;
    r.dl = dl;
    r.kol = kolS;
    r.t3 = t3;
    r.t2 = t2;
    r.fix = fix;
    r.fiy = fiy;
    r.fiz = fiz;
    r.SaveTo(Stream);
    for (int i = 0; i < Structur.Count(); ++i)
        Structur.Items(i)->SaveToFile(Stream, AVersion);
    // The parameters follow the nested elements, so a reader reaches them only after all the
    // children.
    DopParamSborka.SaveFile(Stream);
}

QString TSborkaM::GetPozicij() const
{
    return ParamText(DopParamSborka, dpPozicij);
}

void TSborkaM::SetPozicij(const QString &Text)
{
    const QString t = CleanPosition(Text);
    DopParamSborka.SetZna(dpPozicij, Variant(t));
    // Clearing the position also drops its number and sets the visible count to 1, where
    // SbrosPozicij sets it to -1.
    if (t.isEmpty()) {
        NomerPozicij = 0;
        SetCountVidim(1);
    }
}

void TSborkaM::SbrosPozicij()
{
    DopParamSborka.SetZna(dpPozicij, Variant(QString()));
    NomerPozicij = 0;
    SetCountVidim(-1);
}

int TSborkaM::GetCountVidim() const
{
    return RoundToInt32(ParamReal(DopParamSborka, dpCountVidim));
}

// Writes both the parameter, which GetCountVidim reads, and the CountVidim field; setting only one
// would let them drift apart.
void TSborkaM::SetCountVidim(int n)
{
    DopParamSborka.SetZna(dpCountVidim, Variant(double(n)));
    CountVidim = n;
}

TSborkaM *NewSborkaM(TOblBufer &Buffer, const QString &imj, const QString &kod, double dl, double s)
{
    TPColor c = LayerColor(Buffer);
    auto a = std::make_unique<TSborkaM>(c);
    a->vers = 1;
    a->imj = imj;
    a->kod = kod;
    a->dl = dl;
    a->s = s;
    a->Structur.ImjS = imj;
    TSborkaM *raw = a.get();
    Buffer.Add(std::move(a));
    // This is a lasting change, not a scoped one: after the call, new output goes inside this
    // assembly until OutBufer is set again.
    DraftState().OutBufer = &raw->Structur;
    return raw;
}

// ---------------------------------------------------------------------------
// TVtFurniture

TVtFurniture::TVtFurniture(int32_t NP1, int32_t NP2, uint16_t Tip)
    : TElement(ekVtFurniture, {}, 0, 0, 0, 0), tipfur(Tip), MasParam{double(NP1), double(NP2)}
{
}

// Fails with fewer than two parameters or a number that does not fit. NP1 may already be written
// when the second number fails, so use neither on false.
bool TVtFurniture::PanelNumbers(int32_t &NP1, int32_t &NP2) const
{
    return MasParam.size() >= 2 && ToInt32(MasParam[0], NP1) && ToInt32(MasParam[1], NP2);
}

void TVtFurniture::Copy(std::unique_ptr<TElement> &p1) const
{
    int32_t a, b;
    if (!PanelNumbers(a, b)) {
        p1.reset();
        return;
    }
    auto c = std::make_unique<TVtFurniture>(a, b, tipfur);
    c->imjf = imjf;
    c->kodf = kodf;
    c->kolf = kolf;
    // Replaces the two truncated numbers given to the constructor with the full list, so fractions
    // and further parameters survive the copy.
    c->MasParam = MasParam;
    c->ColorEl = ColorEl;
    c->widim = widim;
    p1 = std::move(c);
    TElement::Copy(p1);
}

// Shift, turn and scale are ignored, as there is nothing to move; a request for a copy adds
// another link between the same two panels.
void TVtFurniture::Affin(bool gde, double, double, double, double, const Pnt &, bool ris)
{
    int32_t a, b;
    if (!ris || !PanelNumbers(a, b))
        return;
    TOblBufer *target = gde ? AdresObl : OutBufer();
    if (target)
        AddVtFurniture(a, b, *target, kolf, kodf, imjf, tipfur);
}

void TVtFurniture::LinRN(bool gde, double, double)
{
    int32_t a, b;
    if (!gde || !PanelNumbers(a, b))
        return;
    if (TOblBufer *target = OutBufer())
        AddVtFurniture(a, b, *target, kolf, kodf, imjf, tipfur);
}

// No geometry is tested, so the answer is true for any frame.
void TVtFurniture::Inokno(const Pnt &, const Pnt &, uint8_t, bool &us)
{
    us = true;
}

void TVtFurniture::SaveToFile(TVtStreamWrapper &Stream, int)
{
    const int32_t n = int32_t(MasParam.size());
    // The size grows by 8 bytes for each double: two parameters give 8 * 2 + 18 = 34.
    WriteRecordHeader(Stream, uint16_t(ekVtFurniture), 8 * n + 18);
    Stream.WriteWord(tipfur);
    Stream.WriteShortString(imjf);
    Stream.WriteShortString(kodf);
    Stream.WriteDouble(kolf);
    Stream.WriteInteger(n);
    Stream.WriteDoubleArray(MasParam);
}

TVtFurniture *AddVtFurniture(int32_t NP1, int32_t NP2, TOblBufer &Buffer, double kolf, const QString &kodf,
                             const QString &imjf, uint16_t tipfur)
{
    auto f = std::make_unique<TVtFurniture>(NP1, NP2, tipfur);
    f->kolf = kolf;
    f->kodf = kodf;
    f->imjf = imjf;
    TVtFurniture *raw = f.get();
    Buffer.Add(std::move(f));
    // Drawn at once unless drawing is switched off.
    if (!DraftState().DrawOff)
        raw->Draw();
    return raw;
}

// Changes panel numbers in furniture links, going down into blocks and assemblies. Only the first
// two parameters are panel numbers, so an equal value further on stays. With Old 3 and New 7, {3,
// 5} becomes {7, 5}. Calls in a row can chain: 3 to 4 and then 4 to 5 takes the first links to 5
// as well.
void RenumberFurnitureLinks(TOblBufer &Buffer, int32_t Old, int32_t New)
{
    for (int i = 0; i < Buffer.Count(); ++i) {
        TElement *e = Buffer.Items(i);
        if (e->nom == ekVtFurniture) {
            auto &f = static_cast<TVtFurniture &>(*e);
            for (size_t k = 0; k < 2 && k < f.MasParam.size(); ++k)
                if (f.MasParam[k] == double(Old))
                    f.MasParam[k] = New;
        } else if ((e->nom == ekBlock || e->nom == ekSborkaM) && e->NestedBufer()) {
            RenumberFurnitureLinks(*e->NestedBufer(), Old, New);
        }
    }
}
