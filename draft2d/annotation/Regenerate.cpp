#include "draft2d/annotation/Regenerate.h"

#include "draft2d/annotation/Specznak.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "platform/Threads.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

bool RegenPositive(double V)
{
    return std::isfinite(V) && V > 0;
}

void RegenMeasure(StrTxtNew &T)
{
    T.dlina = TextWidthMstb(T.FontName, T.Italic, T.txt, T.hsim, T.sug);
    PolarPnt(T.tp, T.tk, T.nakstr, T.dlina);
}

void RegenText(TText &T, double K, bool ScaleTexts)
{
    if (ScaleTexts)
        T.Tte.hsim *= K;
    RegenMeasure(T.Tte);
}

Pnt RegenShrink(const Pnt &P, const Pnt &Q, double K)
{
    return Pnt{Q.xp + (P.xp - Q.xp) / K, Q.yp + (P.yp - Q.yp) / K};
}

// The title block keeps its paper size about the start of its first line.
void RegenMebstamp(TOblBufer &Nested, double K)
{
    const TLin *first = nullptr;
    for (int i = 0; i < Nested.Count() && !first; ++i)
        if (Nested.Items(i)->nom == ekLin)
            first = static_cast<const TLin *>(Nested.Items(i));
    if (!first)
        return;
    const Pnt q = first->Tli.pl1;
    for (int i = 0; i < Nested.Count(); ++i) {
        TElement *e = Nested.Items(i);
        if (e->nom == ekLin) {
            LIN &l = static_cast<TLin *>(e)->Tli;
            l.pl1 = RegenShrink(l.pl1, q, K);
            l.pl2 = RegenShrink(l.pl2, q, K);
        } else if (e->nom == ekText) {
            StrTxtNew &t = static_cast<TText *>(e)->Tte;
            t.tp = RegenShrink(t.tp, q, K);
            RegenMeasure(t);
        }
    }
}

// The signs of a legacy panel's edge bands, then its banded edges again.
void RegenPanelBands(TBlockM &Panel, double OldScale)
{
    if (Panel.OblRasklad.Count() == 0)
        return;
    for (int i = 0; i < Panel.OblRasklad.Count(); ++i) {
        TOblBufer &symbol = Panel.OblRasklad.Items(i)->OB;
        for (int j = 0; j < symbol.Count(); ++j)
            if (symbol.Items(j)->nom == ekSpecznak)
                RegenerateSign(static_cast<TSpecznak &>(*symbol.Items(j)), OldScale);
    }
    PanelHooks().NewKromka(Panel);
}

void RegenBuffer(TOblBufer &Buffer, bool TextsOnly, double OldScale, double K, bool ScaleTexts)
{
    for (int i = 0; i < Buffer.Count(); ++i) {
        TElement *e = Buffer.Items(i);
        const int kind = e->nom;
        if (TextsOnly && kind != ekText && kind != ekBlock && kind != ekRastr && kind != ekBlokTxt && kind != 24)
            continue;
        switch (kind) {
        case ekText: RegenText(static_cast<TText &>(*e), K, ScaleTexts); break;
        case ekBlokTxt: {
            auto &b = static_cast<TBlokTxt &>(*e);
            b.step *= K;
            for (int j = 0; j < b.Structur.Count(); ++j)
                if (b.Structur.Items(j)->nom == ekText)
                    RegenText(static_cast<TText &>(*b.Structur.Items(j)), K, ScaleTexts);
            break;
        }
        case ekRastr:
            if (auto *r = dynamic_cast<TRastr *>(e)) {
                r->kx *= K;
                r->ky *= K;
                r->DeriveCorners();
            }
            break;
        case ekSpecznak: {
            auto &s = static_cast<TSpecznak &>(*e);
            if ((s.nomspc >= 1 && s.nomspc <= 31) || (s.nomspc >= 35 && s.nomspc <= 47))
                RegenerateSign(s, OldScale);
            break;
        }
        case ekBlockM:
            if (auto *panel = dynamic_cast<TBlockM *>(e))
                RegenPanelBands(*panel, OldScale);
            break;
        case ekBlock:
            if (auto *b = dynamic_cast<TBlock *>(e)) {
                if (b->zagolowok == QLatin1String("mebstamp"))
                    RegenMebstamp(b->Structur, K);
                else
                    RegenBuffer(b->Structur, false, OldScale, K, ScaleTexts);
            }
            break;
        default: break;
        }
    }
}

} // namespace

namespace {

// Points[0..Count) as a polyline from Points[0], every segment k times as
// long in its own direction.
void RegenChain(std::vector<Pnt> &Points, size_t Count, double K)
{
    Count = std::min(Count, Points.size());
    if (Count < 2)
        return;
    Pnt before = Points[0];
    for (size_t i = 1; i < Count; ++i) {
        const Pnt old = Points[i];
        Points[i] = Points[i - 1] + (old - before) * K;
        before = old;
    }
}

// The read-back points of a sign scaled for the new scale (k: old scale over
// new): leaders and shelves keep their paper length, targets and the
// geometry a sign marks keep their place.
void RegenScaleParts(TSignParts &P, const TSpecznak &Sign, double K)
{
    std::vector<Pnt> &pt = P.Points;
    switch (SignFamily(P.Number)) {
    case TSignFamily::LeaderShelf:
    case TSignFamily::TextList:
    case TSignFamily::FramedText:
    case TSignFamily::NoteFrame: RegenChain(pt, pt.size(), K); break;
    case TSignFamily::MultiLeader: RegenChain(pt, 3, K); break;
    case TSignFamily::MarkedLeader:
        // The distance from P1 to the marker's centre (5 mm of the old
        // scale beyond the leader's end).
        if (pt.size() >= 2)
            pt[1] = pt[0] + (pt[1] - pt[0]) * K;
        break;
    case TSignFamily::CircleCallout:
        if (pt.size() >= 4) {
            // The leader runs from the circle to P3; the shelf is made again
            // along the texts, on the side it had.
            const double r = PntDistance(pt[0], pt[1]);
            Pnt start;
            PolarPnt(pt[0], start, PntAngle(pt[0], pt[2]), r);
            const double side = pt[3].xp >= pt[2].xp ? 1 : -1;
            pt[2] = start + (pt[2] - start) * K;
            pt[3] = Pnt{pt[2].xp + 10 * side, pt[2].yp};
        }
        break;
    case TSignFamily::TriangleLine:
        // From the anchor towards the end of its last line.
        for (int i = Sign.Structur.Count() - 1; i >= 0; --i) {
            const TElement *e = Sign.Structur.Items(i);
            if (e->nom != ekLin)
                continue;
            const Pnt end = static_cast<const TLin *>(e)->Tli.pl2;
            if (!end.Equals(Sign.Tp)) {
                pt.assign(1, Sign.Tp);
                P.Angle = PntAngle(Sign.Tp, end);
            }
            break;
        }
        break;
    default: break;
    }
}

// The colour the sign gives line type 2: that of its first text or thin
// line (a marker or arrow drawn in line type 1 may come first).
TPColor RegenThinColour(const TSpecznak &Sign, const TPColor &Otherwise)
{
    for (int i = 0; i < Sign.Structur.Count(); ++i) {
        const TElement &e = *Sign.Structur.Items(i);
        if (e.nom == ekText || ((e.nom == ekLin || e.nom == ekOkr || e.nom == ekDug) && e.tipl == 2))
            return e.ColorEl;
    }
    return Otherwise;
}

// The width factor of the application's text settings (the main thread's)
// at 1 for a scope.
class TRegenWidthFactor
{
public:
    TRegenWidthFactor()
    {
        if (IsMainThread() && VtParams) {
            FOld = VtParams->Text()->Suzhenie;
            FSet = true;
            VtParams->Text()->Suzhenie = 1.0;
        }
    }
    ~TRegenWidthFactor()
    {
        if (FSet && VtParams)
            VtParams->Text()->Suzhenie = FOld;
    }
    TRegenWidthFactor(const TRegenWidthFactor &) = delete;
    TRegenWidthFactor &operator=(const TRegenWidthFactor &) = delete;

private:
    double FOld = 1.0;
    bool FSet = false;
};

} // namespace

bool RegenerateSign(TSpecznak &Sign, double OldScale)
{
    if (!TSpecznak::Regenerated(Sign.nomspc))
        return false;
    TDraftState &st = DraftState();
    const double now = st.mstb;
    if (!RegenPositive(OldScale) || !RegenPositive(now))
        return false;
    const double k = OldScale / now;
    if (!RegenPositive(k))
        return false;
    TSignParts parts;
    {
        // The sign's paper sizes are those of the scale it was made at.
        TDraftValueScope<double> made(st.mstb, OldScale);
        if (!ReadBackSign(Sign, parts))
            return false;
    }
    RegenScaleParts(parts, Sign, k);

    const TRegenWidthFactor widthFactor;
    TDraftValueScope<TPColor> colour(st.LineTypeColors[2], RegenThinColour(Sign, st.LineTypeColors[2]));
    TDraftValueScope<TOblBufer *> out(st.OutBufer, &Sign.Structur);
    // The old drawing aside until the new one stands.
    std::vector<std::unique_ptr<TElement>> old;
    old.reserve(size_t(Sign.Structur.Count()));
    while (Sign.Structur.Count() > 0)
        old.push_back(Sign.Structur.Extract(0));
    const auto restore = [&] {
        Sign.Structur.AllClear();
        for (auto &e : old)
            Sign.Structur.Add(std::move(e));
    };
    bool built = false;
    try {
        built = BuildSign(parts) && Sign.Structur.Count() > 0;
    } catch (...) {
        restore();
        throw;
    }
    if (!built) {
        restore();
        return false;
    }
    old.clear();
    if (parts.Number == 47 && !parts.Points.empty())
        Sign.Tp = parts.Points[0];
    return true;
}

void RescaleAnnotations(TOblBufer &Buffer, bool TextsOnly, double OldScale, bool ScaleTexts)
{
    // A damaged fragment stored with scale 0 would multiply every length by
    // infinity.
    const double now = DraftState().mstb;
    if (!RegenPositive(OldScale) || !RegenPositive(now))
        return;
    const double k = now / OldScale;
    if (!RegenPositive(k))
        return;
    RegenBuffer(Buffer, TextsOnly, OldScale, k, ScaleTexts);
}

void RescaleSheetAnnotations(TOblOkn &Sheet, double OldScale, bool ScaleTexts)
{
    TOblWid *view = Sheet.TekView();
    if (!view)
        return;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (int l = 0; l < view->Count(); ++l)
        RescaleAnnotations(*view->Items(l), false, OldScale, ScaleTexts);
}
