/*
 * Turns the highlighted elements of a contour into a hatch element whose own buffer holds the
 * boundary, and supplies the translated name lists of hatch and line types. The hatch joins the
 * layer before its boundary is known; the boundary is then filled through Structur, and the hatch
 * is taken out again if nothing was added. Colours, type, step and slope come from the drafting
 * state.
 */
#include "draft2d/annotation/KomShtrih.h"

#include "core/Localization.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

TStrih *BuildHatch(TOblBufer &Layer, TOblBufer &Contour)
{
    TDraftState &s = DraftState();
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    const TPColor boundaryColor = s.LineTypeColors[HatchBoundaryLineType];
    TStrih *hatch = AddStrih(Layer, s.LineTypeColors[2], s.ParStrih.TypStrihV, s.ParStrih.StepStrihV,
                             s.ParStrih.NaklStrihV);
    TOblBufer &boundary = hatch->Structur;
    for (int i = 0; i < Contour.Count(); ++i) {
        TElement *e = Contour.Items(i);
        if (!e->jrk)
            continue;
        if (e->nom == ekText) {
            const StrTxtNew &t = static_cast<TText *>(e)->Tte;
            const TTextCorners c =
                TextExtent(t.FontName, t.Italic, t.txt, t.nakstr, t.hsim, t.sug, t.tp.xp, t.tp.yp, 2);
            // The first corner is repeated at the end, so four steps from k to k + 1 close the
            // box.
            const Pnt ring[5] = {c.LL, c.LR, c.UR, c.UL, c.LL};
            for (int k = 0; k < 4; ++k)
                AppendLin(boundary, boundaryColor, HatchBoundaryLineType, 0, 0, -1, LIN{ring[k], ring[k + 1]});
            continue;
        }
        // Copies are reached from the old count on, so the loop holds however many elements Wrobl
        // adds.
        const int at = boundary.Count();
        boundary.Wrobl(*e);
        for (int k = at; k < boundary.Count(); ++k) {
            TElement *copy = boundary.Items(k);
            copy->NewTL_Color(HatchBoundaryLineType, boundaryColor);
            copy->jrk = false;
        }
    }
    for (int i = 0; i < Contour.Count(); ++i)
        Contour.Items(i)->jrk = false;
    Contour.AllClear();
    // The hatch was the last element appended to Layer, so the last index takes it back out.
    if (boundary.Count() == 0) {
        Layer.Extract(Layer.Count() - 1);
        return nullptr;
    }
    return hatch;
}

namespace {
QStringList ShtrihTranslated(std::initializer_list<const char *> Names)
{
    QStringList out;
    for (const char *n : Names)
        out << TranslateText(QString::fromUtf8(n));
    return out;
}
} // namespace

// Hatch types count from 1, so the name of a type stands at index type - 1.
QStringList HatchTypeNames()
{
    return ShtrihTranslated(
        {"Металл", "Неметалл", "Камень", "Керамика", "Бетон", "Стекло", "Вода", "Грунт", "Дерево"});
}

QStringList LineTypeNames()
{
    return ShtrihTranslated({"Вспомогательная", "Сплошная толстая основная", "Сплошная тонкая", "Штриховая",
                             "Штрихпунктирная тонкая", "Штрихпунктирная утолщенная", "Сплошная волнистая",
                             "Штрихпунктирная с двумя точками тонкая", "Заданной толщины",
                             "Сплошная тонкая с изломами"});
}
