/*
 * Keeps a dimension as a composite whose lines and texts lie in Structur, and edits it by building
 * a changed copy. Rebuild and StretchRebuild append a shell carrying the settings, redirect the
 * shared OutBufer into that shell, then fill it either by transforming the nested parts or through
 * the builders reached by DraftHooks. The dragging image follows the same path, with drawing off
 * and a temporary buffer as target. Since OutBufer, the dimension style and the drawing switch are
 * shared state, the order in which they are replaced matters, and scope objects hold them for the
 * length of a step.
 */
#include "draft2d/model/typeRazmer.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"

#include "core/Localization.h"
#include "core/VtReaderWriter.h"

#include <algorithm>
#include <optional>

namespace {

// The segment of nested element Index (a line); False when there is none.
bool NestedLin(const TOblBufer &B, int Index, LIN &L, const TElement **E = nullptr)
{
    // The kind is tested before the geometry is read, because DaiGeom fills the record member of
    // its own kind only: a circle would leave p.L unset. On False, L and E stay as they were.
    if (Index < 0 || Index >= B.Count() || B.Items(Index)->nom != ekLin)
        return false;
    Primitiv p;
    B.Items(Index)->DaiGeom(p);
    L = p.L;
    if (E)
        *E = B.Items(Index);
    return true;
}

// The corners may come in either order: (10, 0) and (0, 10) become the box (0, 0) to (10, 10).
bool InBoxOf(const Pnt &P, const Pnt &p1, const Pnt &p2)
{
    return InBox(P, Pnt{std::min(p1.xp, p2.xp), std::min(p1.yp, p2.yp)},
                 Pnt{std::max(p1.xp, p2.xp), std::max(p1.yp, p2.yp)});
}

} // namespace

// Copies the settings without the nested elements, which the caller builds or transforms into the
// copy. A setting added to the class has to be added here too, or copies made from this shell lose
// it.
std::unique_ptr<TStructurs> TRazmer::CopyShell() const
{
    auto c = std::make_unique<TRazmer>(ColorEl);
    c->gde_nadp = gde_nadp;
    c->tiprazm = tiprazm;
    c->atrrazm = atrrazm;
    c->podtip = podtip;
    c->strmm = strmm;
    c->paral = paral;
    c->pdop = pdop;
    c->nzw = nzw;
    c->KakWrKw = KakWrKw;
    c->Kw = Kw;
    c->Zna = Zna;
    c->vd = vd;
    c->nd = nd;
    c->txtdo = txtdo;
    c->txtpo = txtpo;
    c->txtpod = txtpod;
    return c;
}

bool TRazmer::NewTL_Color(int tl, const TPColor &Cl)
{
    return NewTL_ColorNested(tl, Cl, true);
}

// The arrow size reaches the nested parts through the shared style, so it is replaced there while
// they draw. With a style size of 2.5, strmm 3.5 draws arrows of 3.5 and strmm 0 leaves 2.5.
void TRazmer::Draw()
{
    if (TmpNotWidim)
        return;
    // Arrows are drawn at the dimension's own size (0 or less: the style's).
    double &arrow = DraftState().ParRazmer80.strrazmm;
    TDraftValueScope<double> size(arrow, strmm > 0 ? strmm : arrow);
    TStructurs::Draw();
}

// A diameter of podtip 1 is handled as a radius, both in the window test and when Rebuild drops a
// part.
bool TRazmer::IsRadialKind() const
{
    return tiprazm == rzRadial || tiprazm == rzRadialBreak || (tiprazm == rzDiameter && podtip == 1);
}

void TRazmer::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    // In these modes a few key points decide instead of all the nested parts. If the expected
    // nested lines are absent, the general test at the end is used.
    if (peres == 2 || peres == 4 || peres == 5) {
        LIN a, b;
        const TElement *e = nullptr;
        if (tiprazm == rzLinear && NestedLin(Structur, 0, a) && NestedLin(Structur, 1, b)) {
            // Either start point is enough, but podtip 1 looks at the first line alone. With
            // starts at (0, 0) and (50, 0), a window from (40, -5) to (60, 5) catches podtip 0 and
            // misses podtip 1.
            us = InBoxOf(a.pl1, p1, p2) || (podtip != 1 && InBoxOf(b.pl1, p1, p2));
            return;
        }
        if (IsRadialKind() && NestedLin(Structur, tiprazm == rzDiameter ? 0 : 1, a, &e)) {
            // The end that counts is the one with an end type, the start taking precedence. When
            // both types are 0 the dimension is not caught.
            us = (e->tipns != 0 && InBoxOf(a.pl1, p1, p2)) ||
                 (e->tipns == 0 && e->tipks != 0 && InBoxOf(a.pl2, p1, p2));
            return;
        }
        if (tiprazm == rzDiameter && NestedLin(Structur, 0, a)) {
            us = InBoxOf(a.pl1, p1, p2) && InBoxOf(a.pl2, p1, p2);
            return;
        }
    }
    TStructurs::Inokno(p1, p2, peres, us);
}

// Makes the stretched dimension from its first three nested lines: end points inside the window
// are moved by Move, and the builders draw a new dimension from the result. Fallback serves when
// the builders or any of the three lines are missing.
void TRazmer::StretchRebuild(const std::function<void(Pnt &)> &Move, const std::function<void(TElement &)> &Fallback)
{
    TRazmer *c = static_cast<TRazmer *>(AppendShell(OutBufer()));
    if (!c)
        return;
    {
        // The shell must be appended before this redirect, since OutBufer names the shell's
        // destination until here and its contents afterwards.
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &c->Structur);
        std::array<LIN, 3> L;
        const TElement *dimLine = nullptr;
        if (DraftHooks().RazmerBuildersAvailable() && NestedLin(Structur, 0, L[0]) && NestedLin(Structur, 1, L[1]) &&
            NestedLin(Structur, 2, L[2], &dimLine)) {
            for (LIN &l : L)
                for (Pnt *p : {&l.pl1, &l.pl2})
                    if (InWindow(*p))
                        Move(*p);
            if (!paral)
                ExtendDimLines(L[0], L[1], L[2]);
            // The builders work in the current colour, so it is set to that of the third line for
            // the rebuilding.
            TDraftValueScope<TPColor> color(DraftState().CurrentColor, dimLine->ColorEl);
            DraftHooks().RebuildRazmer(*this, L);
        } else {
            // Without the dimension commands the parts the window covers move.
            TransformNestedInto(*c, Fallback);
        }
    }
    // Set after the building, so the copy ends with the source's stored value whatever was written
    // to it meanwhile.
    c->Zna = Zna;
}

void TRazmer::LinRN(bool gde, double dx, double dy)
{
    // Replacing the style by itself changes nothing now, but restores it on leaving if the
    // builders alter it.
    TDraftValueScope<Tparraz80> style(DraftState().ParRazmer80, DraftState().ParRazmer80);
    if (tiprazm != rzLinear || podtip == 1) {
        TStructurs::LinRN(gde, dx, dy);
        return;
    }
    if (!gde) {
        for (int i = 0; i < Structur.Count(); ++i)
            Structur.Items(i)->LinRN(false, dx, dy);
        return;
    }
    StretchRebuild([&](Pnt &P) { MovePnt(P, dx, dy); }, [&](TElement &e) { e.LinRN(true, dx, dy); });
}

void TRazmer::RadRN(const Pnt &pc, double dr)
{
    TDraftValueScope<Tparraz80> style(DraftState().ParRazmer80, DraftState().ParRazmer80);
    if (tiprazm == rzDiameter || (tiprazm == rzLinear && podtip == 0))
        StretchRebuild([&](Pnt &P) { RadialPnt(pc, P, dr); }, [&](TElement &e) { e.RadRN(pc, dr); });
    else
        TStructurs::RadRN(pc, dr);
}

void TRazmer::Rebuild(bool gde, const std::function<void(TElement &)> &Transform,
                      const std::function<Pnt(const Pnt &)> &Map, bool Mirror)
{
    TDraftValueScope<Tparraz80> style(DraftState().ParRazmer80, DraftState().ParRazmer80);
    // The builders' own additions are not undo steps of their own.
    std::optional<TDraftValueScope<bool>> paused;
    // The scope is optional because there may be no undo list; once made, it lasts to the end of
    // the method.
    if (TOtkat *undo = CurrentUndoList())
        paused.emplace(undo->es, false);
    TRazmer *c = static_cast<TRazmer *>(AppendShell(gde ? AdresObl : OutBufer()));
    if (!c)
        return;
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &c->Structur);
    const bool builders = DraftHooks().RazmerBuildersAvailable();
    // Without the builders the texts are transformed with the lines (a
    // text keeps itself readable when mirrored), so nothing is lost.
    for (int i = 0; i < Structur.Count(); ++i) {
        TElement &e = *Structur.Items(i);
        // Relies on the texts following the lines: copying stops at the first text. For line,
        // line, line, text, three parts are transformed and ReplaceRazmTexts sets the text through
        // Map.
        if (builders && e.nom == ekText)
            break;
        Transform(e);
    }
    if (!builders)
        return;
    if (IsRadialKind() && gde_nadp == 2 && c->Structur.Count() > 0)
        c->Structur.Extract(c->Structur.Count() - 1);
    DraftHooks().ReplaceRazmTexts(*this, *c, Map, Mirror);
}

void TRazmer::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    if (ris) {
        // The nested call passes False for gde whatever the outer value, so that the transformed
        // parts go to OutBufer, now the shell's contents.
        Rebuild(
            gde, [&](TElement &e) { e.Affin(false, fi, dx, dy, ms, tpov, true); },
            [&](const Pnt &P) {
                Pnt q = P;
                TransformPnt(q, tpov, fi, dx, dy, ms);
                return q;
            },
            false);
        return;
    }
    // The rubber image is the copy placing makes: its texts are set anew
    // (kept readable, on their line), not turned with the lines. The copy is
    // made unseen and thrown away after drawing.
    TOblBufer scratch(TempLayerNumber);
    PlaceUnseen(scratch, fi, dx, dy, ms, tpov);
    for (int i = 0; i < scratch.Count(); ++i)
        if (auto *c = dynamic_cast<TRazmer *>(scratch.Items(i)))
            c->DrawPlacedRubber();
}

void TRazmer::PlaceUnseen(TOblBufer &Out, double fi, double dx, double dy, double ms, const Pnt &tpov)
{
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    TDraftValueScope<TOblBufer *> out(st.OutBufer, &Out);
    Affin(false, fi, dx, dy, ms, tpov, true);
}

void TRazmer::DrawPlacedRubber()
{
    // Arrows at the dimension's own size, as its drawing makes them.
    double &arrow = DraftState().ParRazmer80.strrazmm;
    TDraftValueScope<double> size(arrow, strmm > 0 ? strmm : arrow);
    // The identity transform (angle 0, shift 0, scale 1) shows the copy where it already lies. The
    // base method is named explicitly, as TRazmer::Affin would make another copy and come back
    // here without end.
    TStructurs::Affin(false, 0, 0, 0, 1, Pnt{}, false);
}

TRubberCopies::TRubberCopies() : FCopies(std::make_unique<TOblBufer>(TempLayerNumber)) {}

TRubberCopies::~TRubberCopies() = default;

void TRubberCopies::Clear()
{
    FValid = false;
    FSources.clear();
    FRanges.clear();
    FCopies->AllClear();
}

// Keeps the placed copies between calls while the transform and the list of sources stay the same.
// Sources are compared by address, so after a change inside an element Clear is needed to have its
// copy made anew.
void TRubberCopies::Draw(TOblBufer &Source, double fi, double dx, double dy, double ms, const Pnt &tpov)
{
    const TKey key{fi, dx, dy, ms, tpov};
    bool same = FValid && key == FKey && int(FSources.size()) == Source.Count();
    for (int i = 0; same && i < Source.Count(); ++i)
        same = FSources[size_t(i)] == Source.Items(i);
    if (!same) {
        Clear();
        for (int i = 0; i < Source.Count(); ++i) {
            TElement *e = Source.Items(i);
            FSources.push_back(e);
            const int first = FCopies->Count();
            if (auto *r = dynamic_cast<TRazmer *>(e))
                r->PlaceUnseen(*FCopies, fi, dx, dy, ms, tpov);
            // Each source gets a half-open range of copies, empty for other kinds. A line followed
            // by one dimension gives (0, 0) and (0, 1), which keeps the ranges indexed like
            // Source.
            FRanges.emplace_back(first, FCopies->Count());
        }
        FKey = key;
        FValid = true;
    }
    for (int i = 0; i < Source.Count(); ++i) {
        TElement *e = Source.Items(i);
        if (e->nom != ekRazmer || !dynamic_cast<TRazmer *>(e)) {
            e->Affin(true, fi, dx, dy, ms, tpov, false);
            continue;
        }
        const auto [first, last] = FRanges[size_t(i)];
        for (int k = first; k < last; ++k)
            if (auto *c = dynamic_cast<TRazmer *>(FCopies->Items(k)))
                c->DrawPlacedRubber();
    }
}

// The last argument is ignored: mirroring makes a copy whether or not drawing was asked for.
void TRazmer::Summet(bool gde, const LIN &l, bool)
{
    Rebuild(
        gde, [&](TElement &e) { e.Summet(false, l, true); },
        [&](const Pnt &P) {
            Pnt q = P;
            MirrorPnt(q, l);
            return q;
        },
        true);
}

QString TRazmer::FullImjRz() const
{
    static const char *const types[] = {"линейный", "угловой", "радиальный", "радиальный с изл.", "диаметральный"};
    static const char *const subtypes[] = {"с обр.", "цепной", "с общ.разм.лин.", "от общ.базы"};
    // An unknown type gives an empty string, while an unknown podtip only drops the second part.
    // Type 4 with podtip 1 gives "радиальный с изл. с обр." before translation.
    if (tiprazm < 1 || tiprazm > 5)
        return {};
    QString s = TranslateText(types[tiprazm - 1]);
    if (podtip >= 1 && podtip <= 4)
        s += QLatin1Char(' ') + TranslateText(subtypes[podtip - 1]);
    return s;
}

// The fields are written without tags, so their order and widths are the format, and a reader has
// to take them in the same sequence. The version argument has no effect here.
void TRazmer::SaveRecord(TVtStreamWrapper &Stream, int, int32_t Count) const
{
    WriteRecordHeader(Stream, tagRazmer, Count);
    Stream.WriteByte(uint8_t(gde_nadp));
    Stream.WriteDouble(strmm);
    Stream.WriteByte(tiprazm);
    Stream.WriteByte(podtip);
    Stream.WriteBoolean(paral);
    Stream.WriteByte(atrrazm);
    Stream.WriteBoolean(pdop);
    Stream.WriteShortInt(nzw);
    Stream.WriteSmallInt(KakWrKw);
    Stream.WriteString(Kw, TVtStreamWrapper::AlfLen4);
    Stream.WriteDouble(Zna);
    Stream.WriteDouble(vd);
    Stream.WriteDouble(nd);
    Stream.WriteShortString(txtdo);
    Stream.WriteShortString(txtpo);
    Stream.WriteShortString(txtpod);
}

TRazmer *AddRazmer(TOblBufer &Buffer)
{
    auto r = std::make_unique<TRazmer>(LayerColor(Buffer));
    TRazmer *raw = r.get();
    Buffer.Add(std::move(r));
    // The redirect outlasts the call: what is added through OutBufer lands in this dimension until
    // the caller sets OutBufer again.
    DraftState().OutBufer = &raw->Structur;
    return raw;
}

void SetRazmerParams(TRazmer &R, uint8_t Type, uint8_t Attribute, bool Tolerances, int8_t Star, uint8_t KakWrKw,
                     const QString &Kw, double Value, double Upper, double Lower, const QString &Before,
                     const QString &After, const QString &Under)
{
    R.tiprazm = Type;
    R.atrrazm = Attribute;
    R.txtpod = Under;
    R.txtpo = After;
    R.txtdo = Before;
    R.nd = Lower;
    R.vd = Upper;
    R.Zna = Value;
    R.Kw = Kw;
    R.KakWrKw = KakWrKw;
    R.nzw = Star;
    R.pdop = Tolerances;
    // The arrow size is taken from the style at this moment, so later style changes leave a
    // positive size as it is. podtip and gde_nadp are not touched here and remain the caller's to
    // set.
    R.strmm = DraftState().ParRazmer80.strrazmm;
    R.paral = false;
}
