/*
 * Gathers contour pieces into one shared buffer, by tracing around a clicked point or by picking
 * elements, then measures them or passes them to the hatch. AfterCreate installs the step routine,
 * and KonturStep does the work: a call with log true takes the click, one with log false redraws
 * the pieces, and a finished command settles the buffer first in either case. The derived commands
 * run the base step before their own part, because they rely on the buffer and the finish flags it
 * leaves. Zamknut and Dlkontur carry the last result back to the command.
 */
#include "draft2d/commands/ui/OperKontur.h"

#include "draft2d/commands/KonturTrace.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/annotation/ui/FormShtrih.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "core/Localization.h"

#include <algorithm>
#include <utility>

namespace {

TOblWid *KonturView()
{
    // CurrentLayers wins over the view of CurrentOblOkn; null when there is neither, which both
    // callers test for.
    TDraftState &s = DraftState();
    if (s.CurrentLayers)
        return s.CurrentLayers;
    return s.CurrentOblOkn ? s.CurrentOblOkn->TekView() : nullptr;
}

// The name of a block (a table, a title block, a block of the user's)
// around P on the view: its lines make no contour of their own.
QString KonturBlockAround(TOblWid &View, const Pnt &P)
{
    for (int l = 0; l < View.Count(); ++l) {
        TOblBufer &layer = *View.Items(l);
        for (int i = 0; i < layer.Count(); ++i) {
            TElement *e = layer.Items(i);
            if (e->nom != ekBlock || IsRamka(e) || !e->widim)
                continue;
            Pnt a, b;
            e->Gabarit(a, b);
            // The corners may come in either order and the borders count as inside: a.xp = 50 with
            // b.xp = 10 accepts xp from 10 to 50. The first match in layer order wins.
            if (P.xp >= std::min(a.xp, b.xp) && P.xp <= std::max(a.xp, b.xp) && P.yp >= std::min(a.yp, b.yp) &&
                P.yp <= std::max(a.yp, b.yp))
                return e->BlockName();
        }
    }
    // An empty name is the "no block" answer, on which KonturStep falls back to its general
    // message.
    return {};
}

void KonturPick(TcmOperSelectKontur &Cmd, const TKonturScene &Scene, const Pnt &P)
{
    TOblWid *view = KonturView();
    if (!view)
        return;
    // The length command searches without kind 60. Whatever the search accepts, a hit that is not
    // a spline must still come back as a line, circle or arc to be added.
    const bool length = dynamic_cast<TcmInfoDlinaKontur *>(&Cmd) != nullptr;
    static const TElemKinds lengthKinds = MakeElemKinds({1, 2, 3, 13, 16, 33});
    static const TElemKinds kinds = MakeElemKinds({1, 2, 3, 13, 16, 33, 60});
    Primitiv rec;
    view->FindPrm(length ? lengthKinds : kinds, P, rec, true);
    if (rec.npr == 0)
        return;
    TOblBufer &kb = KonturBufer();
    // A spline gives every segment of its line.
    if (rec.ins == ekSplain && rec.OblAdres && rec.adres >= 0 && rec.adres < rec.OblAdres->Count()) {
        // A spline without a nested buffer falls through and is handled like a single picked
        // piece.
        if (const TOblBufer *n = rec.OblAdres->Items(rec.adres)->NestedBufer()) {
            for (int i = 0; i < n->Count(); ++i) {
                const TElement *e = n->Items(i);
                if (e->nom != ekLin)
                    continue;
                // The copy keeps the spline's layer and index, while geometry and pen come from
                // the segment; clearing ins makes each piece a plain line.
                Primitiv p = rec;
                p.npr = ekLin;
                p.ins = 0;
                e->DaiGeom(p);
                p.tl = e->tipl;
                p.tns = e->tipns;
                p.tks = e->tipks;
                p.Width = e->tolst;
                p.ColorPr = e->ColorEl;
                AddContourPiece(Scene, p, kb);
            }
            return;
        }
    }
    if (rec.npr != ekLin && rec.npr != ekOkr && rec.npr != ekDug)
        return;
    Primitiv p = rec;
    // Trimming works on p in place, so it has to come before p is added.
    TrimAtNearestCrossings(Scene, p);
    AddContourPieceRaw(p, kb);
}

} // namespace

TOblBufer &KonturBufer()
{
    // Created on the first call and kept until the program ends, so the pieces outlive a single
    // step call and are shared by all the contour commands.
    static TOblBufer b(TempLayerNumber);
    return b;
}

void KonturStep(bool log)
{
    auto *cmd = dynamic_cast<TcmOperSelectKontur *>(CurrentCommand());
    if (!cmd)
        return;
    TEditorState &st = EditorState();
    TOblBufer &kb = KonturBufer();
    // Tested before log and PointGiven, so finishing needs no further click.
    if (cmd->CmdFinish()) {
        if (cmd->CmdCancel()) {
            // The highlight is taken off while the pieces still exist; after AllClear there would
            // be nothing to restore.
            UnhighlightBufer(kb);
            kb.AllClear();
        } else
            KeepOnlyMarked(kb);
        // Measured after the buffer was emptied or reduced, so Dlkontur describes what is left in
        // it.
        cmd->Dlkontur = ContourLength(kb, true);
        ResetProcCommand();
        return;
    }
    if (!log) {
        if (kb.Count() > 0)
            kb.Draw();
        return;
    }
    if (!st.PointGiven)
        return;
    TOblWid *view = KonturView();
    if (!view)
        return;
    const TKonturScene scene(*view);
    const Pnt p = st.CursorPoint;
    // Sub-command 5 picks elements; any other value traces around the point.
    if (cmd->SubCommand() == 5)
        KonturPick(*cmd, scene, p);
    else {
        const TKonturResult r = TraceContourAroundPoint(scene, p, kb);
        if (!r.Found) {
            // Inside a table or another block the user is told why and what to do instead.
            const QString block = KonturBlockAround(*view, p);
            TcmCommand::Error(block.isEmpty()
                                  ? TranslateText("Точка не находится в области.")
                                  : TranslateFormat("Точка внутри блока \"%s\": его линии не образуют контур. "
                                                    "Укажите точку внутри контура из отдельных отрезков, дуг и "
                                                    "окружностей.",
                                                    block));
            // The refused point is dropped, and the early return leaves Zamknut and Dlkontur as
            // the previous click set them.
            st.PointGiven = false;
            return;
        }
        // An open contour is accepted too: its loose end gets a cross and its length is still
        // measured below.
        cmd->Zamknut = r.Zamknut;
        if (!r.Zamknut)
            DrawCrossMark(r.OpenEnd);
    }
    cmd->Dlkontur = ContourLength(kb, true);
    if (auto *len = dynamic_cast<TcmInfoDlinaKontur *>(cmd); len && len->Length)
        len->Length->SetValue(cmd->Dlkontur);
}

// ---------------------------------------------------------------------------

TcmOperSelectKontur::TcmOperSelectKontur(IDynParameters *Params) : TcmPanelCommand(Params)
{
    SelectPoint = AddOption(251, "Точкой внутри контура", 1, false, true);
    SelectElem = AddOption(252, "Указанием элементов", 5, false);
    FParams->SetRadioGroup({SelectPoint, SelectElem});
    OnChange(SelectPoint, &TcmOperSelectKontur::SelectKonturModeChanged);
    OnChange(SelectElem, &TcmOperSelectKontur::SelectKonturModeChanged);
}

void TcmOperSelectKontur::SelectKonturModeChanged(IDynControl *Sender)
{
    // The tag of the button is the sub-command KonturStep reads, and changing it returns the
    // command to step 1.
    FSubCommand = uint8_t(Sender->Tag());
    SetCommandStep(1);
}

void TcmOperSelectKontur::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    // A value other than 1 or 5 becomes 1, so a stored 5 checks SelectElem and a 0 checks
    // SelectPoint.
    if (FSubCommand != 1 && FSubCommand != 5)
        FSubCommand = 1;
    IDynButton *own = FSubCommand == 5 ? SelectElem : SelectPoint;
    SelectPoint->SetChecked(own == SelectPoint);
    SelectElem->SetChecked(own == SelectElem);
    Zamknut = false;
    Dlkontur = 0;
    // The routine is looked up at each call, so a replacement in DraftStepRoutines takes effect at
    // once.
    SetProcCommand([](bool log) { DraftStepRoutines().SelectKonturStep(log); }, 3);
    SelectKonturModeChanged(own);
}

void TcmOperSelectKontur::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    // The condition groups as (step <= 1 or sub-command 1): sub-command 5 at step 2 gives 1,
    // everything earlier gives 3.
    SetCurN(EditorState().CommandStepNo <= 1 || FSubCommand == 1 ? 3 : 1);
}

void TcmOperSelectKontur::DoMouseDown()
{
    TcmPanelCommand::DoMouseDown();
    ShowFinishButton(Dlkontur != 0);
}

TcmOformShtrih::TcmOformShtrih(IDynParameters *Params) : TcmOperSelectKontur(Params)
{
    FShtrihParam = FParams ? Own(FParams->AddPopupMiddleItem(TranslateText("Параметры штриховки"))) : nullptr;
    if (FShtrihParam)
        FShtrihParam->SetOnClick([] {
            TModalDialogScope modal;
            EditHatchParams();
        });
}

void TcmOformShtrih::AfterCreate()
{
    TcmOperSelectKontur::AfterCreate();
    if (ButtonCancelUnSelectContext)
        ButtonCancelUnSelectContext->SetVisible(false);
}

void TcmOformShtrih::UpdateCtrls()
{
    TcmOperSelectKontur::UpdateCtrls();
    // Repeated after each base update so the button stays hidden whatever the base sets.
    if (ButtonCancelUnSelectContext)
        ButtonCancelUnSelectContext->SetVisible(false);
}

void TcmOformShtrih::ComDrawProc(bool log)
{
    TcmOperSelectKontur::ComDrawProc(log);
    // The hatch is made from the temporary buffer: the chosen contour goes
    // there once the choice is finished.
    if (FCmdFinish && !FCmdCancel) {
        // Order matters: unhighlight, copy, mark the copies, and only then empty the contour
        // buffer they came from.
        TOblBufer &kb = KonturBufer();
        UnhighlightBufer(kb);
        TOblBufer &temp = TempBufer();
        temp.AllClear();
        temp.CopyObl(kb);
        // The hatch takes the marked pieces.
        for (int i = 0; i < temp.Count(); ++i)
            temp.Items(i)->jrk = true;
        kb.AllClear();
    }
    MakeHatchStep(log);
    FCmdRepeat = true;
}

TcmInfoDlinaKontur::TcmInfoDlinaKontur(IDynParameters *Params) : TcmOperSelectKontur(Params)
{
    Length = AddField("&L", true);
    FCmdRepeat = false;
}

void TcmInfoDlinaKontur::DoMouseDown()
{
    TcmOperSelectKontur::DoMouseDown();
    // Must follow the base call, which shows the button as soon as Dlkontur is not zero.
    ShowFinishButton(false);
}

void TcmInfoDlinaKontur::ComDrawProc(bool log)
{
    TcmOperSelectKontur::ComDrawProc(log);
    if (FCmdFinish)
        RepaintChild2D();
}

void RegisterKonturCommands()
{
    // The strings are the stored names, so renaming a class must leave them unchanged.
    RegisterCommandClass<TcmOperSelectKontur>(QStringLiteral("TcmOperSelectKontur"));
    RegisterCommandClass<TcmInfoDlinaKontur>(QStringLiteral("TcmInfoDlinaKontur"));
    RegisterCommandClass<TcmOformShtrih>(QStringLiteral("TcmOformShtrih"));
}
