#include "draft2d/annotation/Regenerate.h"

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

#include <cmath>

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

bool RegenerateSign(TSpecznak &, double)
{
    return false;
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
