/*
 * Implements two composites: a hatch, which stores its boundary and has its lines generated by a
 * hook when drawn, and a numbered sign, whose nested drawing hangs on the anchor Tp. Edits of a
 * sign must keep Tp in step with the nested elements, because turning, radial moves and mirroring
 * all start from it. Copying by a transform and mirroring can have hooks build the sign anew;
 * these write to DraftState().OutBufer, so that pointer is redirected or guarded around them. Both
 * Add functions leave it on the new element's nested buffer.
 */
#include "draft2d/model/typeStrih.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ListIntersect.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"

#include "core/VtReaderWriter.h"

// ---------------------------------------------------------------------------
// TStrih

std::unique_ptr<TStructurs> TStrih::CopyShell() const
{
    auto c = std::make_unique<TStrih>(ColorEl);
    c->tips = tips;
    c->steps = steps;
    c->naks = naks;
    return c;
}

// Each boundary element has the main line type only while Fn runs on it; its own type returns
// afterwards, so searches and previews treat the boundary as visible without changing what is
// stored.
template <class Op>
void TStrih::AsVisible(Op &&Fn)
{
    for (int i = 0; i < Structur.Count(); ++i) {
        TElement &e = *Structur.Items(i);
        TDraftValueScope<uint16_t> visible(e.tipl, ltMain);
        Fn(e);
    }
}

void TStrih::Draw()
{
    if (DraftState().DrawOff)
        return;
    const TPColor c{DrawColor(*this), widim && ColorEl.PoSloy};
    Structur.Color = c.Color;
    // The drawing mode is 3 when jrk is set and 1 otherwise; Delete passes 2 with the same hatch
    // parameters.
    DraftHooks().DrawHatch(tips, naks, Structur, jrk ? 3 : 1, c, steps);
}

void TStrih::Delete()
{
    DraftHooks().DrawHatch(tips, naks, Structur, 2, ColorEl, steps);
}

bool TStrih::NewTL_Color(int tl, const TPColor &Cl)
{
    return NewTL_ColorNested(tl, Cl, false);
}

void TStrih::Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index)
{
    TNearest best(Dist);
    int i = 0;
    AsVisible([&](TElement &e) { best.Ask(e, Kinds, P, i++); });
    // A point inside the contour hits the hatch itself: distance 0, the point as its own foot and
    // index 0. This overrides a boundary element found 8 units away. Without ekStrih in Kinds only
    // the boundary counts.
    if (Kinds.test(ekStrih) && Structur.Count() > 0 && PointInContour(P, Structur)) {
        best.Dist = 0;
        best.Foot = P;
        best.Index = 0;
    }
    best.Report(Dist, Foot, Index);
}

void TStrih::Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us)
{
    us = false;
    AsVisible([&](TElement &e) {
        // One boundary element that meets the window test is enough. This return skips only the
        // current element, so the check repeats for the rest; an empty boundary gives False.
        if (us)
            return;
        bool u = false;
        e.Inokno(p1, p2, peres, u);
        us = u;
    });
}

void TStrih::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    if (!ris) {
        // The preview shows the boundary elements alone, with no hatch lines.
        AsVisible([&](TElement &e) { e.Affin(gde, fi, dx, dy, ms, tpov, false); });
        return;
    }
    TStructurs::Affin(gde, fi, dx, dy, ms, tpov, true);
}

void TStrih::ImageMade(TStructurs &C)
{
    // Drawing a new hatch generates its lines inside the new boundary.
    C.Draw();
}

void TStrih::LinRN(bool gde, double dx, double dy)
{
    // A stretch preview of a hatch shows nothing.
    if (gde)
        Stretch(false, true, dx, dy);
}

void TStrih::PntRN(bool gde, double dx, double dy)
{
    if (gde)
        Stretch(true, true, dx, dy);
}

void TStrih::SaveRecord(TVtStreamWrapper &Stream, int, int32_t Count) const
{
    WriteRecordHeader(Stream, tagStrih, Count);
    Stream.WriteWord(tips);
    Stream.WriteDouble(steps);
    ColorEl.SaveTo(Stream);
    Stream.WriteSmallInt(naks);
}

TStrih *AddStrih(TOblBufer &Buffer, const TPColor &Color, uint16_t Type, double Step, int16_t Slope)
{
    auto h = std::make_unique<TStrih>(Color);
    h->tips = Type;
    h->steps = Step;
    h->naks = Slope;
    TStrih *raw = h.get();
    Buffer.Add(std::move(h));
    // The boundary arrives through the result buffer after this call, so there is nothing to draw
    // yet.
    DraftState().OutBufer = &raw->Structur;
    return raw;
}

// ---------------------------------------------------------------------------
// TSpecznak

bool TSpecznak::Regenerated(int Number)
{
    return (Number >= 1 && Number <= 31) || (Number >= 35 && Number <= 47) || Number == 50 || Number == 51;
}

std::unique_ptr<TStructurs> TSpecznak::CopyShell() const
{
    auto c = std::make_unique<TSpecznak>(ColorEl);
    c->nomspc = nomspc;
    c->Tp = Tp;
    return c;
}

void TSpecznak::AfterCopy(TElement &C) const
{
    C.EditEl = true;
}

bool TSpecznak::NewTL_Color(int tl, const TPColor &Cl)
{
    return NewTL_ColorNested(tl, Cl, true);
}

bool TSpecznak::ReplaceText(TReplaceTextData &Data, bool Replace)
{
    if (!Data.ReplacedObjects.Contains(roSpecznak))
        return false;
    const bool found = ReplaceNestedTexts(Data, Replace);
    // A search alone leaves the sign unmarked; only an actual replacement sets EditEl, as copying
    // does for the copy.
    if (found && Replace)
        EditEl = true;
    return found;
}

void TSpecznak::Sdwig(double dx, double dy)
{
    TStructurs::Sdwig(dx, dy);
    MovePnt(Tp, dx, dy);
}

void TSpecznak::LinRN(bool gde, double dx, double dy)
{
    // Stretch returns the copy it made, or null. Only the copy's anchor moves; this sign keeps its
    // own.
    if (auto *c = static_cast<TSpecznak *>(Stretch(false, gde, dx, dy)))
        MovePnt(c->Tp, dx, dy);
}

void TSpecznak::PntRN(bool gde, double dx, double dy)
{
    if (auto *c = static_cast<TSpecznak *>(Stretch(true, gde, dx, dy)))
        MovePnt(c->Tp, dx, dy);
}

void TSpecznak::UglRN(const Pnt &pc, double fi, bool)
{
    // Turned about pc, the sign moves along the circle but stays upright.
    Pnt T;
    // Only the anchor is turned, and its shift is then applied as a plain move: a quarter turn
    // about (0, 0) takes an anchor at (10, 0) to (0, 10), so the sign moves by (-10, 10).
    PolarPnt(pc, T, PntAngle(pc, Tp) + fi, PntDistance(pc, Tp));
    LinRN(true, T.xp - Tp.xp, T.yp - Tp.yp);
}

void TSpecznak::RadRN(const Pnt &pc, double dr)
{
    Pnt T;
    // The anchor stays on its ray from pc: at distance 10 with dr 5 it goes to distance 15.
    PolarPnt(pc, T, PntAngle(pc, Tp), PntDistance(pc, Tp) + dr);
    LinRN(true, T.xp - Tp.xp, T.yp - Tp.yp);
}

void TSpecznak::Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris)
{
    if (!ris) {
        TStructurs::Affin(gde, fi, dx, dy, ms, tpov, false);
        return;
    }
    Pnt A = Tp;
    TransformPnt(A, tpov, fi, dx, dy, ms);
    TSpecznak *c;
    {
        // Drawing is off while the copy is half made; the finished sign is drawn once, after this
        // scope ends.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        c = static_cast<TSpecznak *>(
            CopyProtocol(gde ? AdresObl : OutBufer(),
                         [&](TElement &e) { e.Affin(false, fi, dx, dy, ms, tpov, true); }));
        if (!c)
            return;
        // The anchor must be in place before the builders receive the sign.
        c->Tp = A;
        if (Regenerated(c->nomspc)) {
            // The builders fill the sign through the result buffer; it is
            // put back to the buffer that received the sign whatever they do.
            TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
            DraftHooks().RegenerateSpecznak(*c, DraftState().mstb);
        }
    }
    c->Draw();
}

// Takes from the old nested elements all that the builders need (colour, end types, leader, text
// style), then clears them and builds the sign again at A1. The order matters, because AllClear
// destroys the elements these values are read from.
void TSpecznak::Rebuild(TSpecznak &S, const Pnt &A1, const std::array<QString, 4> &Texts)
{
    TOblBufer &n = S.Structur;
    if (n.Count() == 0)
        return;
    const TElement &first = *n.Items(0);
    const TPColor color = first.ColorEl;
    const uint16_t ends = first.tipns;
    const uint16_t endk = first.tipks;
    // Sign 47: the leaders (lines with an end type) by their arrow points and
    // the shelf (the line without); the shelf takes the first leader's place.
    std::vector<Pnt> targets;
    int shelf = -1;
    if (S.nomspc == 47)
        for (int i = 0; i < n.Count(); ++i) {
            const TElement &e = *n.Items(i);
            if (e.nom != ekLin)
                continue;
            const LIN &l = static_cast<const TLin &>(e).Tli;
            // The end that carries the arrow is the measured target: pl1 when tipns is set,
            // otherwise pl2 when tipks is.
            if (e.tipns != 0)
                targets.push_back(l.pl1);
            else if (e.tipks != 0)
                targets.push_back(l.pl2);
            else if (shelf < 0)
                shelf = i;
        }
    Primitiv leader;
    // Without a shelf the second element serves as the leader, or the first when it is the only
    // one.
    n.Items(shelf >= 0 ? shelf : n.Count() > 1 ? 1 : 0)->DaiGeom(leader);
    // The texts come back in the style of the sign's last text.
    Tparraz80 style = DraftState().ParRazmer80;
    for (int i = n.Count() - 1; i >= 0; --i)
        if (n.Items(i)->nom == ekText) {
            const StrTxtNew &t = static_cast<const TText *>(n.Items(i))->Tte;
            style.htxtrn = t.hsim;
            style.FontName = t.FontName;
            style.Italic = t.Italic;
            break;
        }
    n.AllClear();
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &n);
    TDraftValueScope<Tparraz80> keepStyle(DraftState().ParRazmer80, style);
    Pnt base;
    if (S.nomspc == 47) {
        DraftHooks().BuildSpecznak(47, A1, leader.L, Texts, 1, 0, base);
        // The builder has already drawn the leader to A1, so that target is skipped: with three
        // targets, one of them at A1, two lines are added here.
        for (const Pnt &t : targets)
            if (!t.Equals(A1))
                AddLin(&n, DraftState().LineTypeColors[2], 2, 1, 0, -1, LIN{t, leader.L.pl1});
    } else
        DraftHooks().BuildSpecznak(S.nomspc, A1, leader.L, Texts, ends, endk, base);
    // Only the lines and other non-text elements take back the old colour; texts keep what the
    // builder gave them.
    for (int i = 0; i < n.Count(); ++i)
        if (n.Items(i)->nom != ekText)
            n.Items(i)->ColorEl = color;
}

void TSpecznak::RebuildFramed(TSpecznak &S, const Pnt &A1)
{
    // The box and its text go; the text comes back at the leader's end,
    // placed by the mirrored leader's last direction.
    TOblBufer &n = S.Structur;
    const int count = n.Count();
    if (count < 4)
        return;
    std::unique_ptr<TElement> text;
    // Going backwards keeps the indices still to be visited valid during extraction. The last text
    // is kept for its data, and any earlier ones are destroyed.
    for (int i = count - 1; i >= 0; --i)
        if (n.Items(i)->nom == ekText) {
            if (!text)
                text = n.Extract(i);
            else
                n.Extract(i);
        }
    if (!text)
        return;
    // With the texts gone, the last four elements are taken as the box: two leader lines, four box
    // lines and one text leave the two leader lines.
    for (int k = 0; k < 4 && n.Count() > 0; ++k)
        n.Extract(n.Count() - 1);
    // These defaults serve sign 22, or a sign with no line left at the end. Otherwise the text
    // goes to the last line's end, and the line's direction tells the side: from (0, 0) to (-10,
    // 5) gives dx -10 and dy 5.
    Pnt base = A1;
    double dx = 1, dy = 1;
    if (S.nomspc != 22 && n.Count() > 0 && n.Items(n.Count() - 1)->nom == ekLin) {
        const LIN &last = static_cast<const TLin *>(n.Items(n.Count() - 1))->Tli;
        base = last.pl2;
        dx = last.pl2.xp - last.pl1.xp;
        dy = last.pl2.yp - last.pl1.yp;
    }
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &n);
    DraftHooks().PlaceSpecznakText(base, static_cast<const TText &>(*text).Tte, dx, dy);
}

void TSpecznak::Summet(bool gde, const LIN &l, bool ris)
{
    Pnt A1 = Tp;
    MirrorPnt(A1, l);
    const int num = nomspc;
    // Signs 41 to 46, 48, 49 and those from 52 up are only shifted, by the distance between the
    // anchor and its mirror image, so their drawing is not reversed.
    if (!(num < 41 || num == 47 || num == 50 || num == 51)) {
        // Moved, not mirrored: in place the drawing moves with its anchor.
        const double dx = A1.xp - Tp.xp, dy = A1.yp - Tp.yp;
        if (!ris) {
            Sdwig(dx, dy);
            return;
        }
        if (TOblBufer *out = OutBufer()) {
            std::unique_ptr<TElement> c;
            Copy(c);
            c->Sdwig(dx, dy);
            out->Add(std::move(c));
        }
        return;
    }
    std::array<QString, 4> texts;
    const bool builders = DraftHooks().SpecznakBuildersAvailable();
    // The texts are read before any mirroring, because with ris False the nested elements of this
    // very sign are changed below. If they cannot be read, the sign is not rebuilt and stays as
    // mirrored.
    const bool withTexts = builders && ((num >= 1 && num <= 18) || num == 47) &&
                           DraftHooks().ReadSpecznakTexts(*this, texts);
    TSpecznak *S = this;
    if (ris)
        S = static_cast<TSpecznak *>(
            CopyProtocol(gde ? AdresObl : OutBufer(), [&](TElement &e) { e.Summet(false, l, true); }));
    else
        TStructurs::Summet(gde, l, false);
    if (!S)
        return;
    // Without the sign builders the mirrored drawing stays as it is.
    if (withTexts)
        Rebuild(*S, A1, texts);
    else if (builders && num >= 20 && num <= 22)
        RebuildFramed(*S, A1);
    S->Draw();
    // Until here S->Tp still holds the old anchor, which is why both rebuild steps are given A1 as
    // an argument.
    S->Tp = A1;
}

void TSpecznak::SaveRecord(TVtStreamWrapper &Stream, int, int32_t Count) const
{
    WriteRecordHeader(Stream, tagSpecznak, Count);
    Stream.WriteWord(uint16_t(nomspc));
    Tp.SaveTo(Stream);
}

TSpecznak *AddSpecznak(TOblBufer &Buffer, int32_t Number, const Pnt &Anchor)
{
    auto s = std::make_unique<TSpecznak>(LayerColor(Buffer));
    s->nomspc = Number;
    s->Tp = Anchor;
    TSpecznak *raw = s.get();
    Buffer.Add(std::move(s));
    // The sign is in Buffer but empty; the caller's next additions through the result buffer make
    // its drawing.
    DraftState().OutBufer = &raw->Structur;
    return raw;
}
