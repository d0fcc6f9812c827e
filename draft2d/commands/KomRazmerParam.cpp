#include "draft2d/commands/KomRazmerParam.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeText.h"

#include <algorithm>

Primitiv &RazmRecord(TRazmRecord R)
{
    return DraftState().TekPrimitivy[size_t(R)];
}

namespace {

// A dimension of sub-type 3 keeps the mark of its common line.
bool KeepsMark(const TRazmer &R, bool AtStart, int EndType)
{
    if (EndType != 4 || R.podtip != 3)
        return false;
    return AtStart ? R.tiprazm == 2 : R.tiprazm == 1;
}

void ApplyTo(TRazmer &R)
{
    const TDraftState &s = DraftState();
    const Tparraz80 &st = s.ParRazmer80;
    R.strmm = st.strrazmm;
    TOblBufer &nested = *R.NestedBufer();
    for (int i = 0; i < nested.Count(); ++i) {
        TElement &e = *nested.Items(i);
        if (e.nom == ekLin || e.nom == ekDug) {
            if (e.tipns != 0 && !KeepsMark(R, true, e.tipns))
                e.tipns = st.strraz;
            if (e.tipks != 0 && !KeepsMark(R, false, e.tipks))
                e.tipks = st.strraz;
        } else if (e.nom == ekText) {
            StrTxtNew &t = static_cast<TText &>(e).Tte;
            t.FontName = st.FontName;
            t.Italic = st.Italic;
            t.hsim = st.htxtrn;
        }
    }
    if (!s.DrawOff)
        R.Draw();
}

} // namespace

void ApplyStyleToRazmers(TOblBufer &List)
{
    for (int i = 0; i < List.Count(); ++i) {
        TElement &e = *List.Items(i);
        if (e.nom == ekRazmer)
            ApplyTo(static_cast<TRazmer &>(e));
        else if (e.nom == ekBlock)
            if (TOblBufer *nested = e.NestedBufer())
                ApplyStyleToRazmers(*nested);
    }
}

void ApplyStyleToAllRazmers()
{
    if (TOblWid *view = DraftState().CurrentLayers)
        for (int i = 1; i < view->Count(); ++i)
            ApplyStyleToRazmers(*view->Items(i));
    DraftHooks().UpdateContent();
}

TParRazmValues ReadParRazm()
{
    TDraftState &s = DraftState();
    Tparraz80 &st = s.ParRazmer80;
    if (st.strraz < MinArrowKind || st.strraz > MaxArrowKind)
        st.strraz = MinArrowKind;
    TParRazmValues v;
    v.ArrowIndex = st.strraz - 1;
    v.TextHeight = FloatToStrTrim(st.htxtrn);
    v.KakKw = std::min<int>(st.KakKw, 3);
    v.ArrowSize = FloatToStrTrim(st.strrazmm);
    v.FontName = st.FontName;
    v.Italic = st.Italic;
    v.LinearDecimals = std::min<int>(s.ParRazmer.toslraz, 3);
    v.AngularPrecision = std::min<int>(s.ParRazmer.tosuraz, 2);
    return v;
}

TParRazmField WriteParRazm(const TParRazmValues &V, bool AllowApply)
{
    double arrow = 0, height = 0;
    if (!CheckNumberInput(V.ArrowSize, arrow, MinArrowSize, MaxArrowSize))
        return TParRazmField::ArrowSize;
    if (!CheckNumberInput(V.TextHeight, height, MinTextHeight, MaxTextHeight))
        return TParRazmField::TextHeight;
    TDraftState &s = DraftState();
    Tparraz80 &st = s.ParRazmer80;
    st.strraz = uint8_t(std::clamp(V.ArrowIndex + 1, MinArrowKind, MaxArrowKind));
    st.htxtrn = height;
    st.FontName = V.FontName;
    st.Italic = V.Italic;
    st.strrazmm = arrow;
    st.KakKw = uint8_t(std::clamp(V.KakKw, 0, 3));
    s.ParRazmer.toslraz = uint16_t(std::clamp(V.LinearDecimals, 0, 3));
    s.ParRazmer.tosuraz = uint16_t(std::clamp(V.AngularPrecision, 0, 2));
    if (AllowApply && V.ApplyToAll)
        ApplyStyleToAllRazmers();
    return TParRazmField::None;
}
