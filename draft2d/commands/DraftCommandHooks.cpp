/*
 * Forwards the drafting model's hook calls to the free functions that draw and build, adding the
 * checks and argument changes each needs. Elements arrive as TElement, and their nom tag is tested
 * before they are cast to a sign or a dimension. Rescaling a sheet runs the annotation pass first
 * and then a recursive pass over dimensions. The class holds no data of its own, so a single
 * static object is registered, while the drafting state it reads comes from DraftState.
 */
#include "draft2d/commands/DraftCommandHooks.h"

#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/annotation/Regenerate.h"
#include "draft2d/annotation/SignPanelHooks.h"
#include "draft2d/annotation/Specznak.h"
#include "draft2d/commands/HatchGen.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/commands/SpecialLine.h"
#include "draft2d/commands/splwinDat.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeEl.h"
#include "draft2d/model/typeRazmer.h"

#include <cmath>

void TDraftCommandHooks::DrawSpecialLine(int Mode, uint32_t Color, int LineType, int EndStart, int EndEnd,
                                         const LIN &L, TOblBufer *Target, double Width)
{
    ::DrawSpecialLine(Mode, Color, LineType, EndStart, EndEnd, L, Target, Width);
}

void TDraftCommandHooks::DrawPointElem(int Mode, uint32_t Color, const Pnt &P)
{
    ::DrawPointElem(Mode, Color, P);
}

bool TDraftCommandHooks::DrawSpline(int LineType, const TPColor &Color, uint16_t Tip, std::span<const double> X,
                                    std::span<const double> Y, double Width)
{
    // The shorter span sets the count, so spans of unequal length are not read past their end.
    int count = int(std::min(X.size(), Y.size()));
    ::DrawSpline(uint16_t(LineType), Color, 1, Width, X, Y, count, Tip, true, true);
    return true;
}

void TDraftCommandHooks::DrawHatch(uint16_t Type, int16_t Slope, TOblBufer &Boundary, int Mode,
                                   const TPColor &Color, double Step)
{
    ::DrawHatch(Type, Slope, Boundary, Mode, Color, Step);
}

bool TDraftCommandHooks::RegenerateSpecznak(TElement &Sign, double Scale)
{
    // The tag test must stay first: the static_cast is valid only for a sign, and && skips it for
    // other elements.
    return Sign.nom == ekSpecznak && RegenerateSign(static_cast<TSpecznak &>(Sign), Scale);
}

bool TDraftCommandHooks::SpecznakBuildersAvailable()
{
    return true;
}

void TDraftCommandHooks::RescaleAnnotations(TOblBufer &Buffer, double OldScale)
{
    RescaleDraftAnnotations(Buffer, false, OldScale, false);
}

bool TDraftCommandHooks::RazmerBuildersAvailable()
{
    return true;
}

bool TDraftCommandHooks::ReadSpecznakTexts(const TElement &Sign, std::array<QString, 4> &Texts)
{
    // Cleared before the kind test, so a False for another element still leaves four empty texts.
    Texts = {};
    if (Sign.nom != ekSpecznak)
        return false;
    return ReadBackShelfTexts(static_cast<const TSpecznak &>(Sign), Texts);
}

void TDraftCommandHooks::BuildSpecznak(int Number, const Pnt &Anchor, const LIN &Leader,
                                       const std::array<QString, 4> &Texts, uint16_t EndStart, uint16_t EndEnd,
                                       Pnt &BasePoint)
{
    // Leader is the sign's shelf; a sign of its leader alone passes the
    // leader, which then starts at the anchor and has a shelf of nothing.
    Pnt P2 = Leader.pl1, P3 = Leader.pl2;
    if (P2.Equals(Anchor)) {
        P2 = Leader.pl2;
        P3 = P2;
    }
    BuildLeaderShelfSign(Number, Anchor, P2, P3, Texts[0], Texts[1], Texts[2], Texts[3], EndStart, EndEnd);
    BasePoint = Anchor;
}

void TDraftCommandHooks::PlaceSpecznakText(const Pnt &BasePoint, const StrTxtNew &Text, double DX, double DY)
{
    TDraftState &st = DraftState();
    // Only height, font name and italic come from Text; the other style fields keep their current
    // ParRazmer80 values.
    Tparraz80 style = st.ParRazmer80;
    style.htxtrn = Text.hsim;
    style.FontName = Text.FontName;
    style.Italic = Text.Italic;
    TDraftValueScope<Tparraz80> keep(st.ParRazmer80, style);
    BuildFramedText(BasePoint, Text.txt, DY, DX);
}

void TDraftCommandHooks::ReplaceRazmTexts(const TElement &Source, TElement &Copy,
                                          const std::function<Pnt(const Pnt &)> &Map, bool Mirror)
{
    // Both elements must be dimensions before either cast; otherwise the copy is left as it is.
    if (Source.nom == ekRazmer && Copy.nom == ekRazmer)
        ReplaceRazmTextsOf(static_cast<const TRazmer &>(Source), static_cast<TRazmer &>(Copy), Map, Mirror);
}

void TDraftCommandHooks::RebuildRazmer(const TElement &Source, const std::array<LIN, 3> &Lines)
{
    if (Source.nom == ekRazmer)
        RebuildStretchedRazmer(static_cast<const TRazmer &>(Source), Lines);
}

namespace {

// Goes down into nested blocks, except those named "mebstamp", whose dimensions stay untouched.
// Only the type and subtype combinations tested below are rebuilt; other dimensions are passed
// over.
void RescaleDraftDimensions(TOblBufer &Buffer, double OldScale)
{
    for (int i = 0; i < Buffer.Count(); ++i) {
        TElement *e = Buffer.Items(i);
        if (e->nom == ekBlock) {
            if (e->BlockName() != QLatin1String("mebstamp"))
                RescaleDraftDimensions(*e->NestedBufer(), OldScale);
            continue;
        }
        auto *r = e->nom == ekRazmer ? dynamic_cast<TRazmer *>(e) : nullptr;
        if (!r)
            continue;
        if (r->tiprazm == 1 && (r->podtip == 0 || r->podtip == 4))
            RescaleLinearRazm(*r, OldScale);
        else if (r->tiprazm == 5 && r->podtip == 0 && r->gde_nadp != 0)
            RescaleRadiusRazm(*r, OldScale);
    }
}

} // namespace

// The annotation pass runs in every case; dimensions follow only when both scales are finite and
// above 0. The isfinite tests are needed because NaN <= 0 is false and would get through.
void RescaleDraftAnnotations(TOblBufer &Buffer, bool TextsOnly, double OldScale, bool ScaleTexts)
{
    ::RescaleAnnotations(Buffer, TextsOnly, OldScale, ScaleTexts);
    const double now = DraftState().mstb;
    if (TextsOnly || !std::isfinite(OldScale) || OldScale <= 0 || !std::isfinite(now) || now <= 0)
        return;
    RescaleDraftDimensions(Buffer, OldScale);
}

TDraftCommandHooks &DraftCommandHooks() noexcept
{
    // Built at the first call, which C++ makes safe between threads, and alive until the program
    // ends, so the registered pointer does not dangle.
    static TDraftCommandHooks hooks;
    return hooks;
}

void RegisterDraftCommands() noexcept
{
    SetDraftHooks(&DraftCommandHooks());
    RegisterSignPanelHooks();
    RegisterLegacyPositionLeaders();
}

void RegisterLegacyPositionLeaders() noexcept
{
    // The lambda captures nothing, so the stored builder depends on no object's lifetime.
    SetPositionLeaderBuilder(
        [](const Pnt &P1, const Pnt &P2, const QStringList &Lines) { BuildLeaderTextList(true, P1, P2, Lines); });
}
