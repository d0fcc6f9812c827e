// The picture of a panel rebuilt from its data: flat in its own view, the
// projected prism elsewhere; its images for side views and assembly
// drawings with position leaders; the mirrored copy for mirrored views; the
// panels of a whole sheet redrawn.
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/legacy/Unit3DDatDraw.h"

#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/ListIntersect.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"

#include <atomic>
#include <cmath>
#include <numbers>

namespace {

// Null until a builder is stored; DrawPozicijLeader then leaves the leader out without an error.
// It is shared by all threads, unlike the panel options below, hence the atomic.
std::atomic<TPositionLeaderBuilder> PositionLeaderBuilderPtr{nullptr};

TLegacyPanelOptions &ThreadPanelOptions()
{
    // Each thread has its own set, so an option has to be set on the thread that does the drawing.
    thread_local TLegacyPanelOptions options;
    return options;
}

// Appends copies of Src's elements to Dst; the last copy (null: none made).
TElement *DrawCopyInto(TOblBufer &Dst, const TOblBufer &Src)
{
    TElement *last = nullptr;
    for (int i = 0; i < Src.Count(); ++i) {
        // The count before and after Wrobl tells whether the element really added something; one
        // that adds nothing leaves the earlier result in place.
        const int before = Dst.Count();
        Dst.Wrobl(*Src.Items(i));
        if (Dst.Count() > before)
            last = Dst.Items(Dst.Count() - 1);
    }
    return last;
}

void DrawMoveInto(TOblBufer &Dst, TOblBufer &Src)
{
    // Taking from the front keeps the drawing order. The elements change owner rather than being
    // copied, so pointers to them stay valid and Src ends up empty.
    while (Src.Count() > 0)
        Dst.Add(Src.Extract(0));
}

// Model-unit extent of Buffer (the sheet extent divided by the scale).
void DrawExtent(const TOblBufer &B, Pnt &Lo, Pnt &Hi)
{
    B.Gabarit(Lo, Hi);
    const double m = DraftState().mstb;
    // A zero scale would divide by zero, so the sheet extent is then returned as it is. At scale
    // 0.1 a sheet length of 50 becomes 500 model units.
    if (m != 0) {
        Lo = Lo / m;
        Hi = Hi / m;
    }
}

void DrawMirrorBuffer(TOblBufer &B, const LIN &L)
{
    for (int i = 0; i < B.Count(); ++i)
        B.Items(i)->Summet(false, L, false);
}

} // namespace

void AffinBuffer(TOblBufer &Buf, double fi, double dx, double dy, double ms, const Pnt &tpov)
{
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    // The originals are moved out first because each Affin below puts its result into Buf; looping
    // over Buf itself would meet the results again. The originals are freed with this buffer on
    // return.
    TOblBufer old(TempLayerNumber);
    while (Buf.Count() > 0)
        old.Add(Buf.Extract(0));
    TDraftValueScope<TOblBufer *> out(st.OutBufer, &Buf);
    for (int i = 0; i < old.Count(); ++i)
        old.Items(i)->Affin(false, fi, dx, dy, ms, tpov, true);
}

TLegacyPanelOptions &LegacyPanelOptions()
{
    return ThreadPanelOptions();
}

void SetPositionLeaderBuilder(TPositionLeaderBuilder Builder) noexcept
{
    PositionLeaderBuilderPtr.store(Builder);
}

TPositionLeaderBuilder PositionLeaderBuilder() noexcept
{
    return PositionLeaderBuilderPtr.load();
}

void TBlockM::Dai_OblKr(int w, TOblBufer &Obl)
{
    // Symbols are kept only as they look in the panel's own view, so any other view gets none.
    // Callers may pass any w and rely on this test.
    if (w != ViewOfTip(Tip))
        return;
    for (int i = 0; i < OblKrepPanel.Count(); ++i) {
        TKrepeg &k = *OblKrepPanel.Items(i);
        // AdrBlockKR is a borrowed pointer to the symbol's latest copy, the one ZaswetK
        // highlights. It is good only while Obl keeps that element; a fastener with an empty
        // symbol keeps its former pointer.
        if (TElement *last = DrawCopyInto(Obl, k.OB))
            k.AdrBlockKR = last;
    }
}

void TBlockM::Dai_OblPz(int w, TOblBufer &Obl) const
{
    if (w != ViewOfTip(Tip))
        return;
    for (int i = 0; i < OblPaz.Count(); ++i)
        DrawCopyInto(Obl, OblPaz.Items(i)->OB);
}

void TBlockM::DrawPoworot(int w, TOblBufer &Obl, bool smenat, bool eskr)
{
    TDraftState &st = DraftState();
    // Setting the buffer to its own value changes nothing now, but puts it back on exit whatever
    // the drawing calls below make of it.
    TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
    TDraftValueScope<bool> off(st.DrawOff, true);
    const TOblBufer *k = KonturPaneli();
    // The stored contour is already the picture when the panel is seen in its own view and is not
    // turned. In every other case the prism has to be projected.
    if (w == ViewOfTip(Tip) && !EsPoworot()) {
        if (k)
            DrawCopyInto(Obl, *k);
        Dai_OblPz(w, Obl);
        if (eskr)
            Dai_OblKr(w, Obl);
    } else {
        const double q = std::numbers::pi / 2;
        TOblBufer prism(TempLayerNumber);
        // View 0 takes the prism as it stands, view 1 turns it a quarter by the first angle and
        // view 2 a quarter by the third.
        legacy::unit3d::DrawBlockMPrizma(prism, *this, 1, w == 1 ? q : 0, 0, w == 2 ? q : 0);
        DrawMoveInto(Obl, prism);
        // Because of the view test inside, this adds symbols here only for a turned panel shown in
        // its own view.
        if (eskr)
            Dai_OblKr(w, Obl);
        // Edges of the prism can fall on one line in projection. The merge works on the whole of
        // Obl, so whatever the caller already had in it takes part too.
        MergeOverlappingLines(Obl);
    }
    if (smenat)
        for (int i = 0; i < Obl.Count(); ++i)
            if (TElement &e = *Obl.Items(i); e.nom == ekLin && e.tipl == 4)
                e.tipl = 10;
}

void TBlockM::NewDraw()
{
    if (tipl == 10)
        return;
    OblPlastik.ClearTmpUkaz();
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    const TOblOkn *doc = st.CurrentOblOkn;
    const bool ownFlat = ViewOfTip(Tip) == 0;
    // In a plan document a panel without InPlan keeps the Structur it has and only its extent is
    // measured again.
    if (doc && doc->ModelPlan) {
        if (InPlan) {
            Structur.AllClear();
            if (const TOblBufer *k = KonturPaneli())
                DrawCopyInto(Structur, *k);
            if (ownFlat)
                Dai_OblPz(0, Structur);
        }
        // Measured before the fasteners go in, so that their symbols do not widen tn and tv in a
        // plan. The ordinary branch below measures after drawing, symbols included.
        DrawExtent(Structur, tn, tv);
        if (InPlan && ownFlat)
            Dai_OblKr(0, Structur);
        return;
    }
    Structur.AllClear();
    DrawPoworot(0, Structur, false, widim || LegacyPanelOptions().ShowFasteners);
    DrawExtent(Structur, tn, tv);
}

void TBlockM::NewDrawP()
{
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
    Structur.AllClear();
    OblPlastik.ClearTmpUkaz();
    TOblBufer prism(TempLayerNumber);
    // The prism is used even for a panel that is not turned, where NewDraw would take the flat
    // contour.
    legacy::unit3d::DrawBlockMPrizma(prism, *this, 1, 0, 0, 0);
    DrawMoveInto(Structur, prism);
    // Passing the panel's own view makes the view test in Dai_OblKr succeed for every Tip.
    if (LegacyPanelOptions().FastenersInRotated)
        Dai_OblKr(ViewOfTip(Tip), Structur);
}

bool TBlockM::Dai_KonturPaneliWRAff(TOblBufer &Obl)
{
    double fi = 0;
    // The flat contour can stand for the turned panel only if the turn is about the axis square to
    // its plane. For kind 1 with fix = fiy = 0 and fiz = 0.3 the contour turns by 0.3; with fix =
    // 0.1 the answer is false and Obl is untouched.
    switch (GetTipB(Tip)) {
    case 1:
        if (!RealEqual(fix, 0) || !RealEqual(fiy, 0))
            return false;
        fi = fiz;
        break;
    case 2:
        if (!RealEqual(fix, 0) || !RealEqual(fiz, 0))
            return false;
        fi = fiy;
        break;
    case 3:
        if (!RealEqual(fiz, 0) || !RealEqual(fiy, 0))
            return false;
        fi = fix;
        break;
    default:
        return false;
    }
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // Built apart from Obl so that the turn below touches this panel's elements and nothing the
    // caller already has there.
    TOblBufer flat(TempLayerNumber);
    if (const TOblBufer *k = KonturPaneli())
        DrawCopyInto(flat, *k);
    for (int i = 0; i < OblKrepPanel.Count(); ++i)
        DrawCopyInto(flat, OblKrepPanel.Items(i)->OB);
    for (int i = 0; i < OblPaz.Count(); ++i)
        DrawCopyInto(flat, OblPaz.Items(i)->OB);
    if (!RealEqual(fi, 0)) {
        const Pnt c = ProjectPnt3(ViewOfTip(Tip), p);
        // Pivot and target are the same point, the projection of p, and the scale is 1, so the
        // elements turn in place without a shift.
        AffinBuffer(flat, fi, c.xp, c.yp, 1, c);
    }
    DrawMoveInto(Obl, flat);
    return true;
}

void TBlockM::GetIzoPaneli(TOblBufer &OOO) const
{
    if (const TOblBufer *k = KonturPaneli())
        DrawCopyInto(OOO, *k);
    // Of each band only the first element of its symbol is taken; a band whose symbol is empty is
    // passed over, since Items(0) needs at least one element.
    for (int i = 0; i < OblRasklad.Count(); ++i)
        if (const TOblBufer &b = OblRasklad.Items(i)->OB; b.Count() > 0)
            OOO.Wrobl(*b.Items(0));
    for (int i = 0; i < OblKrepPanel.Count(); ++i)
        DrawCopyInto(OOO, OblKrepPanel.Items(i)->OB);
    for (int i = 0; i < OblPaz.Count(); ++i)
        DrawCopyInto(OOO, OblPaz.Items(i)->OB);
}

TBlock *TBlockM::IzoForSB(int w, bool poz, bool sb)
{
    TDraftState &st = DraftState();
    TBlock *b = nullptr;
    {
        TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
        TDraftValueScope<bool> off(st.DrawOff, true);
        // The image goes to the caller's output buffer only for sb and when one is set, otherwise
        // to the temporary buffer. That buffer owns the block; the returned pointer is borrowed.
        TOblBufer *into = sb && st.OutBufer ? st.OutBufer : &TempBufer();
        b = AddBlock(*into, QStringLiteral("Panel$") + GetPozicij(), false);
        if (!b)
            return nullptr;
        // The flat way is tried only in the panel's own view. When it answers false it has added
        // nothing, so DrawPoworot starts on an empty Structur.
        if (!(w == ViewOfTip(Tip) && Dai_KonturPaneliWRAff(b->Structur)))
            DrawPoworot(w, b->Structur, false, true);
    }
    // Called after the scopes above have ended, so the leader starts from the caller's own output
    // buffer and draw flag.
    if (poz)
        DrawPozicijLeader(w, sb);
    return b;
}

bool TBlockM::LeaderInView(int w) const
{
    // Row w lists the Tip values that get no leader in view w: in view 0 a panel of Tip 8 has
    // none, one of Tip 1 has.
    static const int skip[3][3] = {{3, 8, 9}, {1, 7, 8}, {2, 7, 9}};
    if (w < 0 || w > 2)
        return false;
    for (int t : skip[w])
        if (Tip == t)
            return false;
    return true;
}

bool TBlockM::PozicijLeaderPoints(int w, Pnt &Start, Pnt &End)
{
    if (!LeaderInView(w))
        return false;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TOblBufer pic(TempLayerNumber);
    // Fasteners are left out so that their symbols can neither widen the extent nor cut the
    // mid-height line.
    DrawPoworot(w, pic, true, false);
    MergeOverlappingLines(pic);
    if (pic.Count() == 0)
        return false;
    Pnt lo, hi;
    pic.GabaritM(lo, hi);
    const double ym = (lo.yp + hi.yp) / 2;
    // The line reaches 100 past the picture on both sides, so that its ends lie clear of the
    // outline.
    LIN seg{{lo.xp - 100, ym}, {hi.xp + 100, ym}}, second;
    bool found = false;
    SplitSegmentAtList(seg, second, pic, found);
    if (found) {
        const double l1 = PntDistance(seg.pl1, seg.pl2), l2 = PntDistance(second.pl1, second.pl2);
        // The leader starts in the middle of the longer piece, where there is most room; with
        // equal lengths seg is taken.
        Start = LinMiddle(l2 > l1 ? second : seg);
    } else {
        // Nothing crosses the mid-height line: the middle of the extent.
        Start = MidPnt(lo, hi);
    }
    const double m = DraftState().mstb != 0 ? DraftState().mstb : 1;
    // The leader rises at 60 degrees and is 40 long on the sheet whatever the scale: at 0.1 that
    // is 400 model units.
    PolarPnt(Start, End, std::numbers::pi / 3, 40 / m);
    return true;
}

QStringList TBlockM::PozicijLeaderLines(bool sb, Pnt &End) const
{
    const double m = DraftState().mstb != 0 ? DraftState().mstb : 1;
    const double a = std::numbers::pi / 3;
    const QString pos = GetPozicij();
    QStringList lines{pos};
    // End is both input and output: each entry adds a line whose suffix character goes up by one
    // from 224, and moves End 5 sheet units further along the leader.
    const int nf = OblPlastik.Count();
    for (int i = 0; i < nf; ++i) {
        lines << pos + QChar(char16_t(224 + i));
        PolarPnt(End, End, a, 5 / m);
    }
    // Names in ParamM are counted from index 1 and a repeated name adds no line. With one
    // OblPlastik entry and two different names there are four lines, the suffixes run 224, 225,
    // 226, and End moves 5 and then 30 sheet units.
    if (GetG(Tip) && !sb) {
        int extra = 0;
        for (int i = 1; i < ParamM.Count(); ++i) {
            const QString n = ParamM.Items(i).imjM;
            bool seen = false;
            for (int j = 1; j < ParamM.Count() && j < i; ++j)
                seen = seen || ParamM.Items(j).imjM == n;
            if (!seen)
                lines << pos + QChar(char16_t(224 + nf + extra++));
        }
        PolarPnt(End, End, a, (lines.size() - 1) * 10 / m);
    }
    return lines;
}

void TBlockM::DrawPozicijLeader(int w, bool sb)
{
    Pnt start, end;
    if (!PozicijLeaderPoints(w, start, end))
        return;
    const TPositionLeaderBuilder build = PositionLeaderBuilder();
    if (!build)
        return;
    // Must come before the builder is called, because it also moves end to make room for the
    // lines.
    const QStringList lines = PozicijLeaderLines(sb, end);
    TDraftState &st = DraftState();
    TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
    TDraftValueScope<bool> off(st.DrawOff, true);
    // A changed copy of the style is put in force for this leader only; the scope brings the
    // former text height back.
    Tparraz80 style = st.ParRazmer80;
    style.htxtrn = 2 * LegacyPanelOptions().StandardTextHeight;
    TDraftValueScope<Tparraz80> height(st.ParRazmer80, style);
    AddSpecznak(TempBufer(), 19, start);
    build(start, end, lines);
}

std::unique_ptr<TBlockM> TBlockM::SummetForIzo() const
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // The mirroring is done on a copy, so this panel stays as it is. A panel without a contour
    // comes back as a plain, unmirrored copy.
    std::unique_ptr<TBlockM> c = CopyPanel();
    TOblBufer *k = c->KonturPaneli();
    if (!k)
        return c;
    Pnt lo, hi;
    k->GabaritM(lo, hi);
    // The axis runs through the middle of the contour, so the mirrored one keeps its extent: for x
    // from 100 to 500 the axis is 300 and a corner at 120 goes to 480.
    const double xm = (lo.xp + hi.xp) / 2;
    const LIN l{{xm, 0}, {xm, 100}};
    DrawMirrorBuffer(*k, l);
    // Fasteners and grooves change face (SummetK, SummetP set the line types
    // of their symbols); groove lines take the colour of their line type.
    for (int i = 0; i < c->OblKrepPanel.Count(); ++i)
        c->OblKrepPanel.Items(i)->SummetK(*c, true, l);
    for (int i = 0; i < c->OblRasklad.Count(); ++i)
        c->OblRasklad.Items(i)->SummetO(*c, false, l);
    for (int i = 0; i < c->OblPaz.Count(); ++i) {
        TPazPanel &g = *c->OblPaz.Items(i);
        g.SummetP(true, l);
        if (g.OB.Count() > 0 && g.OB.Items(0)->nom == ekBlock) {
            TOblBufer &n = *g.OB.Items(0)->NestedBufer();
            for (int j = 0; j < n.Count(); ++j)
                if (TElement &e = *n.Items(j); e.tipl == 2 || e.tipl == 3)
                    e.ColorEl = DraftState().LineTypeColors[e.tipl];
        }
    }
    // Comes last because it finds each band's edge by the band's tp2: contour and bands must both
    // be mirrored by then, or the bands would land on the wrong edges.
    c->NewKromka();
    return c;
}

namespace {

void RedrawPanelsIn(TOblBufer &B, bool Link)
{
    for (int i = 0; i < B.Count(); ++i) {
        TElement *e = B.Items(i);
        if (e->nom == ekBlockM) {
            // A panel hidden for the time being is skipped altogether: it keeps its old picture
            // and its old link.
            if (e->TmpNotWidim)
                continue;
            auto &p = static_cast<TBlockM &>(*e);
            p.NewDraw();
            if (Link) {
                // The link is the list and the index in it, so it holds only until elements are
                // inserted or removed before this one.
                p.AdresObl = &B;
                p.adresEl = i;
            }
        } else if ((e->nom == ekBlock || e->nom == ekSborkaM) && e->NestedBufer()) {
            RedrawPanelsIn(*e->NestedBufer(), Link);
        }
    }
}

} // namespace

void RedrawPanelsOfSheet(TOblOkn &Sheet)
{
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    // NewDraw reads the current document to choose between plan and ordinary drawing, so the sheet
    // has to be current while its panels are redrawn.
    TDraftValueScope<TOblOkn *> doc(st.CurrentOblOkn, &Sheet);
    // Views and layers are taken from index 1; entry 0 of both lists is not visited.
    for (int v = 1; v < Sheet.Count(); ++v) {
        TOblWid &view = *Sheet.Items(v);
        for (int l = 1; l < view.Count(); ++l) {
            TOblBufer &layer = *view.Items(l);
            // Panels on a temporary layer are redrawn as well, but their link is left alone.
            RedrawPanelsIn(layer, !layer.IsTemporary());
        }
    }
}
