/*
 * Moves the current dimension style between the drafting state and the style dialog's values, and
 * stamps it onto dimensions that already exist. WriteParRazm checks the typed numbers, stores the
 * style and may then restyle the whole view; the restyling functions take no style argument and
 * read it from DraftState(), so it has to be stored first. Each dimension is changed through the
 * lines, arcs and texts of its nested buffer, and blocks are searched recursively for dimensions.
 */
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

// R must already have its nested buffer, since the pointer is used without a test. Only strmm is
// set on the dimension itself; the rest goes to the elements inside it.
void ApplyTo(TRazmer &R)
{
    const TDraftState &s = DraftState();
    const Tparraz80 &st = s.ParRazmer80;
    R.strmm = st.strrazmm;
    TOblBufer &nested = *R.NestedBufer();
    for (int i = 0; i < nested.Count(); ++i) {
        TElement &e = *nested.Items(i);
        if (e.nom == ekLin || e.nom == ekDug) {
            // An end type of 0 stays 0, so an end without a mark does not gain one; the two ends
            // are decided separately.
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

// The style given to E when it is a dimension, or to the dimensions of a
// block.
void ApplyToElement(TElement &E)
{
    if (E.nom == ekRazmer)
        ApplyTo(static_cast<TRazmer &>(E));
    else if (E.nom == ekBlock)
        if (TOblBufer *nested = E.NestedBufer())
            for (int i = 0; i < nested->Count(); ++i)
                ApplyToElement(*nested->Items(i));
}

// Tells whether ApplyToElement would find a dimension in E, so that other elements get no undo
// copy and no EditEl mark.
bool HoldsRazmer(const TElement &E)
{
    if (E.nom == ekRazmer)
        return true;
    if (E.nom != ekBlock)
        return false;
    const TOblBufer *nested = E.NestedBufer();
    if (!nested)
        return false;
    for (int i = 0; i < nested->Count(); ++i)
        if (HoldsRazmer(*nested->Items(i)))
            return true;
    return false;
}

} // namespace

void ApplyStyleToRazmers(TOblBufer &List)
{
    for (int i = 0; i < List.Count(); ++i)
        ApplyToElement(*List.Items(i));
}

void ApplyStyleToAllRazmers()
{
    if (TOblWid *view = DraftState().CurrentLayers) {
        // The restyled dimensions go into one undo step (the copies taken
        // before the change), and each is marked changed: the sheet asks to
        // be saved.
        TOtkat *undo = CurrentUndoList();
        bool opened = false;
        for (int i = 1; i < view->Count(); ++i) {
            TOblBufer &layer = *view->Items(i);
            for (int j = 0; j < layer.Count(); ++j) {
                TElement &e = *layer.Items(j);
                if (!HoldsRazmer(e))
                    continue;
                if (undo) {
                    // The step is opened at the first dimension found, so a view without
                    // dimensions adds no empty undo step.
                    if (!opened) {
                        ++undo->CountOtkat;
                        undo->Open();
                        undo->AddCount();
                        undo->es = false;
                        opened = true;
                    }
                    undo->AddElOblC(&layer, j, e, true);
                }
                ApplyToElement(e);
                e.EditEl = true;
            }
        }
    }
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
    // The limits here affect only what is shown: a stored 5 appears as 3, and the style keeps its
    // 5 until WriteParRazm stores a new value.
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
    // Both numbers are checked before the first assignment, so a refused value leaves the style as
    // it was.
    if (!CheckNumberInput(V.ArrowSize, arrow, MinArrowSize, MaxArrowSize))
        return TParRazmField::ArrowSize;
    if (!CheckNumberInput(V.TextHeight, height, MinTextHeight, MaxTextHeight))
        return TParRazmField::TextHeight;
    TDraftState &s = DraftState();
    Tparraz80 &st = s.ParRazmer80;
    // An index of -1 gives kind 0 and is raised to 1; an index of 7 gives 8 and is lowered to 4.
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
