/*
 * Picks the element near the cursor, puts its grip points into the shared shape list and, on
 * request, hands it to the edit command that fits it. ShowElementGrips stores the pick in
 * TekPrimitivy[0], and EditElementUnderCursor later reads that slot, so the two must agree on it.
 * The number of points in the shape list drives the prompt, the cancel buttons and whether editing
 * can start. A picked sign also leaves its texts in SignEditTexts for the sign editor.
 */
#include "draft2d/editor/DefaultCommand.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/AutoCommand.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/SignGrips.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "editing/DynParameters.h"

#include <numbers>

std::unique_ptr<TcmCommand> MakeDefaultCommand(IDynParameters *Params)
{
    return std::make_unique<TcmDefault>(Params);
}

void TcmDefault::GetPrompt(QString &Text)
{
    TcmCommand::GetPrompt(Text);
    SetCurN(1);
    Text = ShapeList().Count() > 0 ? TranslateText("Укажите точку элемента для редактирования") : QString();
}

void TcmDefault::UpdateCtrls()
{
    TcmCommand::UpdateCtrls();
    const bool grips = ShapeList().Count() > 0;
    if (ButtonCancel)
        ButtonCancel->SetVisible(grips);
    if (ButtonCancelContext)
        ButtonCancelContext->SetVisible(grips);
}

TSignEditTexts &SignEditTexts()
{
    // A single instance, created on the first call and returned by reference, so what SignGripsOf
    // writes stays until the next sign is picked.
    static TSignEditTexts texts;
    return texts;
}

namespace {

// Kept in pixels and converted with PixelsToSheet when used, so the reach looks the same on screen
// at any zoom.
constexpr double GripAperturePixels = 20;

// Resolves a pick's list and index to the element. A missing list or an index outside the list
// gives null: with five elements, index 5 is already out.
TElement *PickedElement(const Primitiv &Rec)
{
    if (!Rec.OblAdres || Rec.adres < 0 || Rec.adres >= Rec.OblAdres->Count())
        return nullptr;
    return Rec.OblAdres->Items(Rec.adres);
}

// The grips come through the command points (InitMas) or, beyond ten, one
// by one.
void ShowGrips(const std::vector<Pnt> &Points)
{
    TShapeList &grips = ShapeList();
    if (Points.size() <= 10) {
        auto &k = DraftState().KomPoints;
        // Command points are filled from index 1, so Points[0] lands in k[1] and ten points take
        // k[1] to k[10].
        for (size_t i = 0; i < Points.size(); ++i)
            k[i + 1] = Points[i];
        grips.InitMas(int(Points.size()));
        return;
    }
    grips.Init();
    for (const Pnt &p : Points)
        grips.Add(p);
}

void SignGripsOf(TSpecznak &Sign)
{
    if (TcmCommand *c = CurrentCommand())
        c->SetSubCommand(uint8_t(std::clamp(Sign.nomspc, 0, 255)));
    // The sign editor starts from the text settings of the drawing.
    Primitiv &rec = DraftState().TekPrimitivy[0];
    if (VtParams) {
        const TVtParamsText *t = VtParams->Text();
        rec.tt.hsim = t->HSimStr;
        rec.tt.sug = t->Suzhenie;
        rec.tt.Italic = t->Italic;
    }
    TSignEditTexts &texts = SignEditTexts();
    // Reset first, so a sign without texts does not inherit those of the previous one. The first
    // text is kept as a whole record, the others as plain strings.
    texts = TSignEditTexts{};
    const TSignGrips g = SpecznakGrips(Sign);
    if (!g.Texts.empty()) {
        texts.CurrentText = g.Texts.front();
        for (size_t i = 1; i < g.Texts.size(); ++i)
            texts.Texts << g.Texts[i].txt;
    }
    if (g.WorkPoint3)
        DraftState().KomPoints[3] = *g.WorkPoint3;
    ShowGrips(g.Points);
}

// The casts rely on nom telling the true class of the element. An empty result means the kind has
// no grips, and the caller highlights the element instead.
std::vector<Pnt> FreeElementGrips(const TElement &E)
{
    switch (E.nom) {
    case ekLin: {
        const LIN &l = static_cast<const TLin &>(E).Tli;
        return {l.pl1, l.pl2};
    }
    case ekOkr: {
        const OKR &o = static_cast<const TOkr &>(E).TOk;
        const Pnt c = o.pl1;
        // The centre, then the four quadrant points. Centre (10, 20) with radius 5 gives (15, 20),
        // (10, 25), (5, 20) and (10, 15).
        return {c, Pnt{c.xp + o.RO, c.yp}, Pnt{c.xp, c.yp + o.RO}, Pnt{c.xp - o.RO, c.yp}, Pnt{c.xp, c.yp - o.RO}};
    }
    case ekDug: {
        const DUGA &d = static_cast<const TDug &>(E).Tdu;
        return {d.pl3, d.pl1, d.pl2, DugaMiddle(d)};
    }
    case ekText: {
        const StrTxtNew &t = static_cast<const TText &>(E).Tte;
        const TTextCorners c = TextExtent(t.FontName, t.Italic, t.txt, t.nakstr, t.hsim, t.sug, t.tp.xp, t.tp.yp, 0);
        return {c.LL, c.UR, (c.LL + c.UR) / 2};
    }
    case ekRastr: {
        const auto &r = static_cast<const TRastr &>(E);
        return {r.Tp, r.Tp1, r.tk, r.Tp2};
    }
    default: return {};
    }
}

// Compares identity, not the distance or flags of the pick, so moving the cursor along one element
// still counts as the same element.
bool SameElement(const Primitiv &A, const Primitiv &B)
{
    return A.npr == B.npr && A.ins == B.ins && A.OblAdres == B.OblAdres && A.adres == B.adres &&
           A.adres_ins == B.adres_ins;
}

} // namespace

void ShowElementGrips()
{
    TcmCommand *c = CurrentCommand();
    TChild2D *w = CurrentChild2D();
    if (!c || !c->IsDefault() || !w || w->AwtoActive())
        return;
    TDraftState &s = DraftState();
    TOblWid *view = s.CurrentOblOkn ? s.CurrentOblOkn->TekView() : nullptr;
    if (!view)
        return;
    static const TElemKinds kinds = MakeElemKinds({1, 2, 3, 5, 7, 9, 13, 16, 17, 19, 20, 39});
    Primitiv rec;
    view->FindPrm(kinds, EditorState().CursorPoint, rec, false);
    TShapeList &grips = ShapeList();
    // MIN is in sheet units: where a pixel covers 0.5 units, the reach is 10. Beyond it the grips
    // are dropped and the step reset, but just when some are up, so moving over empty paper costs
    // nothing more.
    if (rec.npr != 0 && rec.MIN > PixelsToSheet(GripAperturePixels)) {
        if (grips.Count() > 0) {
            grips.Cleer();
            SetCommandStep(0);
        }
        return;
    }
    if (rec.npr != 0 && rec.Paz)
        return;
    if (rec.npr != 0) {
        // The element whose grips are up already keeps them.
        Primitiv key = rec;
        // A part of a compound element is compared under the compound's kind, so ins replaces npr
        // in the key. The pick itself stays unchanged, as the code below needs both values.
        if (key.ins != 0)
            key.npr = key.ins;
        const bool hadSelection = TempBufer().Count() > 0;
        // An existing selection defeats this shortcut, so even the same element goes through the
        // full path and the selection is cleared.
        if (!hadSelection && grips.Count() > 0 && SameElement(grips.lod, key))
            return;
        // The previous element loses its grips and highlight, a selection
        // goes.
        grips.Cleer();
        rec.jrk_swet = false;
        UnhighlightView();
        ClearSelBufer();
        // hadSelection was read before the buffer was emptied; asking for the count here would not
        // tell whether a repaint is due.
        if (hadSelection)
            RepaintChild2D(w);
        s.TekPrimitivy[0] = rec;
        TElement *e = PickedElement(rec);
        // A nonzero ins names the compound the picked part belongs to and decides the treatment.
        // Where the element is cast, nom is checked first, because the resolved element may be
        // absent or of another kind.
        if (rec.ins != 0) {
            switch (rec.ins) {
            case ekSpecznak:
                if (e && e->nom == ekSpecznak)
                    SignGripsOf(static_cast<TSpecznak &>(*e));
                break;
            case ekRazmer:
                ZaswetPrimitiv(rec, true, true);
                // A dimension outside the view's current buffer is highlighted and nothing more.
                // One inside it starts dimension editing at once, and the mouse move is replayed
                // so that the new command reacts to the present cursor position.
                if (rec.OblAdres && rec.OblAdres == s.CurrentOblOkn->TekBufer())
                    if (TcmCommandClass razm = FindCommandClass(QStringLiteral("TcmRazmEdit"))) {
                        SetCommand(razm);
                        // SetCommand changes the current command, so it is fetched again instead
                        // of using c, and its type is tested before the flag is set.
                        if (auto *edit = dynamic_cast<TcmRazmEdit *>(CurrentCommand()))
                            edit->CurSizeAssigned = true;
                        EditorState().PointGiven = true;
                        if (TcmCommand *now = CurrentCommand())
                            now->ReplayMouseMove();
                        // Leaves before the final SetCommandStep(0), which would otherwise act on
                        // the command just started.
                        return;
                    }
                break;
            case ekSplain:
                if (e && e->nom == ekSplain) {
                    const auto &sp = static_cast<const TSplain &>(*e);
                    std::vector<Pnt> pts;
                    // Bounded by the stored count and by the array size: a count of 5 with four x
                    // values gives four grips. masy must be at least as long as the part of masx
                    // that is read.
                    for (int i = 0; i < sp.countspl && i < int(sp.masx.size()); ++i)
                        pts.push_back(Pnt{sp.masx[size_t(i)], sp.masy[size_t(i)]});
                    ShowGrips(pts);
                }
                break;
            case ekBlokTxt:
                if (e && e->nom == ekBlokTxt)
                    ShowGrips({static_cast<const TBlokTxt &>(*e).Tp});
                break;
            default: ZaswetPrimitiv(rec, true, true); break;
            }
        } else if (e) {
            const std::vector<Pnt> pts = FreeElementGrips(*e);
            if (pts.empty())
                ZaswetPrimitiv(rec, true, true);
            else
                ShowGrips(pts);
        }
    }
    if (grips.Count() > 0)
        SetCommandStep(0);
}

// The compound kind outranks the part's own kind: a line inside a spline has npr ekLin but ins
// ekSplain, and so gives TcmEditSpline, not TcmEditLine.
QString EditCommandName(const Primitiv &Rec)
{
    if (Rec.ins == 0) {
        switch (Rec.npr) {
        case ekLin: return QStringLiteral("TcmEditLine");
        case ekOkr: return QStringLiteral("TcmEditCircle");
        case ekDug: return QStringLiteral("TcmEditDug");
        case ekText: return QStringLiteral("TcmOformTextEdit");
        case ekRastr: return QStringLiteral("TcmEditBitMap");
        default: return {};
        }
    }
    switch (Rec.ins) {
    case ekSpecznak: return QStringLiteral("TcmEditSpecznak");
    case ekSplain: return QStringLiteral("TcmEditSpline");
    case ekBlokTxt: return QStringLiteral("TcmOformTextEdit");
    default: return {};
    }
}

void EditElementUnderCursor()
{
    Selection().Close();
    if (ShapeList().Count() == 0)
        return;
    // The step and PointGiven are set before the class is looked up, so they change even when no
    // edit command fits and the default one stays.
    SetCommandStep(1);
    EditorState().PointGiven = false;
    const TcmCommandClass cls = FindCommandClass(EditCommandName(DraftState().TekPrimitivy[0]));
    if (!cls)
        return;
    SwitchCommand(cls);
    // SwitchCommand has changed the current command, so the step is set again for the new one. It
    // is marked as a first run before CommandStep carries it on.
    SetCommandStep(1);
    if (TcmCommand *c = CurrentCommand())
        c->SetCmdFirstRun(true);
    CommandStep(true);
}
