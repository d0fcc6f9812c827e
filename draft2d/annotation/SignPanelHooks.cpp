#include "draft2d/annotation/SignPanelHooks.h"

#include "draft2d/annotation/Specznak.h"

#include "draft2d/model/DraftHooks.h"

void TSignPanelHooks::BuildNoteSign(int Number, const Pnt &At, const Pnt &Dir, double Height, const QString &Marker,
                                    const QString &Count, const QString &Text, const QString &Third)
{
    // The cells in the fastener's text height: the marker, the count, the
    // fastener's name with its diameter, and the further line.
    TDraftState &st = DraftState();
    Tparraz80 style = st.ParRazmer80;
    if (Height > 0)
        style.htxtrn = Height;
    TDraftValueScope<Tparraz80> keep(st.ParRazmer80, style);
    ::BuildNoteSign(Number, At, Marker, Count, Text, Third, Dir.yp, Dir.xp);
}

TSignPanelHooks &SignPanelHooks() noexcept
{
    static TSignPanelHooks hooks;
    return hooks;
}

void RegisterSignPanelHooks() noexcept
{
    if (&PanelHooks() != &SignPanelHooks()) {
        ILegacyPanelHooks *old = SetPanelHooks(&SignPanelHooks());
        // A thread with panel routines of its own keeps them.
        if (old)
            SetPanelHooks(old);
    }
}
