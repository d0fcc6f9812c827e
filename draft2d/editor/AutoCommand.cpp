/*
 * Runs short point interactions inside a running command and then hands the step counter back to
 * it. RunCommand remembers the outer step, after which ComDrawProc passes each call to the
 * procedure chosen by FAwtonomIndex. The procedures read the cursor, the step number and the
 * PointGiven flag from the shared editor state, and clear FActive when they are done. ComDrawProc
 * sees that and restores the outer step. Rubber images are drawn a second time at the same points
 * to take them off, so p1 and p2 must keep the last drawn position between calls.
 */
#include "draft2d/editor/AutoCommand.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <algorithm>
#include <cmath>

namespace {

Pnt Cursor()
{
    return EditorState().CursorPoint;
}

void Repaint()
{
    if (TChild2D *w = CurrentChild2D())
        w->PaintBox()->update();
}

// The nearest element of the kinds on the current sheet into Rec; its
// highlight state before the pick comes back.
bool PickOnSheet(std::initializer_list<int> Kinds, Primitiv &Rec, bool &WasHighlighted)
{
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    Rec = Primitiv{};
    if (!sheet)
        return false;
    sheet->FindPrm(MakeElemKinds(Kinds), Cursor(), Rec);
    // Rec was emptied above, so after a miss Unhighlight finds no element and returns before it
    // looks at WasHighlighted, which is not written in that case.
    if (Rec.npr == 0 || !Rec.OblAdres)
        return false;
    WasHighlighted = Rec.OblAdres->Items(Rec.adres)->jrk;
    if (!WasHighlighted)
        Rec.OblAdres->Zaswet(Rec.adres, true);
    return true;
}

void Unhighlight(const Primitiv &Rec, bool WasHighlighted)
{
    // An element that was already highlighted before the pick stays so. The index is checked
    // against the current count because the buffer may have become shorter since the pick.
    if (Rec.npr != 0 && Rec.OblAdres && !WasHighlighted && Rec.adres < Rec.OblAdres->Count())
        Rec.OblAdres->Zaswet(Rec.adres, false);
}

} // namespace

void TAutoCommand::RunCommand(int IndexCommand)
{
    // A finish flag still set here would make ComDrawProc end the interaction after its first
    // step.
    if (TcmCommand *c = CurrentCommand())
        c->SetCmdFinish(false);
    FActive = true;
    EditorState().PointGiven = false;
    // Both values are kept in bytes, so they are clamped first: 300 becomes 255 instead of
    // wrapping to 44, which is another index known to GetPrompt.
    FAwtonomIndex = uint8_t(std::clamp(IndexCommand, 0, 255));
    FCountPoint = uint8_t(std::clamp(EditorState().CommandStepNo, 0, 255));
}

void TAutoCommand::ComDrawProc(bool log)
{
    switch (FAwtonomIndex) {
    case 1: dai_lxy(log); break;
    case 2: dai_Fi(log); break;
    case 3: ris_centr(log); break;
    case 5: Inokno(log); break;
    case 6: dai_lsk(log); break;
    case 22: dai_FiLin(log); break;
    default: break;
    }
    TcmCommand *c = CurrentCommand();
    // The interaction ends when its procedure has cleared FActive or when the outer command is
    // finishing. The given point is dropped too, so that the outer command does not take the last
    // click as its own.
    if (!(FActive && !(c && c->CmdFinish()))) {
        FActive = false;
        EditorState().PointGiven = false;
        SetCommandStep(FCountPoint);
    }
}

void TAutoCommand::GetPrompt(QString &Text, TInfoMessageKind &Kind, int &Cursor) const
{
    const bool first = EditorState().CommandStepNo == 1;
    Kind = imkInfo;
    Cursor = 0;
    const char *t = nullptr;
    switch (FAwtonomIndex) {
    case 1: t = first ? "Укажите первую точку" : "Укажите вторую точку"; Cursor = 3; break;
    case 2: t = first ? "Укажите первую линию" : "Укажите вторую линию"; Cursor = 1; break;
    case 3: t = "Укажите окружность или дугу"; Cursor = 1; break;
    case 4:
    case 22:
    case 44: t = "Укажите элемент"; Cursor = 1; break;
    case 5: t = first ? "Укажите начало диагонали окна" : "Укажите конец диагонали окна"; Cursor = 1; break;
    case 6: t = "Укажите новое положение ЛСК"; break;
    case 7: t = first ? "Укажите первую панель" : "Укажите вторую панель"; Cursor = 1; break;
    default: break;
    }
    Text = t ? TranslateText(t) : QString();
}

void TAutoCommand::dai_lxy(bool ris)
{
    TEditorState &st = EditorState();
    if (st.CommandStepNo == 1) {
        if (st.PointGiven) {
            p1 = p2 = Cursor();
            Element = Primitiv{};
            Element.L.pl1 = Element.L.pl2 = p1;
            st.PointGiven = false;
            SetCommandStep(2);
        }
        return;
    }
    // Takes off the line of the previous call; with ris false nothing is drawn in its place. Right
    // after the first point both ends coincide.
    DrawRubberLine(p1, p2);
    if (ris) {
        p2 = Cursor();
        // The snap comes before the ends are stored and drawn, so the measured line and the one on
        // screen agree.
        if (DraftModuleState().Ortho)
            OrthoSnap(p1, p2);
        Element.L.pl1 = p1;
        Element.L.pl2 = p2;
        DrawRubberLine(p1, p2);
        if (st.PointGiven) {
            ShowInfoForm(1);
            DrawRubberLine(p1, p2);
            FActive = false;
        }
    }
    Repaint();
}

void TAutoCommand::dai_Fi(bool)
{
    TEditorState &st = EditorState();
    if (st.PointGiven) {
        if (st.CommandStepNo == 1) {
            PickOnSheet({1}, Element, FWasHighlighted);
            st.PointGiven = false;
            SetCommandStep(2);
        } else {
            // If the same line is picked twice, the second pick finds it highlighted by the first
            // and sets FWasHighlighted1 to true. Only the Unhighlight of Element then clears it,
            // which restores the state before both picks.
            PickOnSheet({1}, Element1, FWasHighlighted1);
            st.PointGiven = false;
            FActive = false;
            SetCommandStep(FCountPoint);
            ShowInfoForm(2);
            Unhighlight(Element, FWasHighlighted);
            Unhighlight(Element1, FWasHighlighted1);
        }
        Repaint();
        return;
    }
    // When the command finishes between the two picks, the first line still carries its highlight
    // and loses it here.
    if (TcmCommand *c = CurrentCommand(); c && c->CmdFinish())
        Unhighlight(Element, FWasHighlighted);
}

void TAutoCommand::dai_FiLin(bool)
{
    TEditorState &st = EditorState();
    if (!st.PointGiven)
        return;
    PickOnSheet({1}, Element, FWasHighlighted);
    st.PointGiven = false;
    FActive = false;
    SetCommandStep(FCountPoint);
    ShowInfoForm(22);
    Unhighlight(Element, FWasHighlighted);
    Repaint();
}

void TAutoCommand::ris_centr(bool)
{
    TEditorState &st = EditorState();
    if (!st.PointGiven)
        return;
    // The centre is held in a different field for kind 3 than for kind 2. After a miss no point is
    // added, but the form is still shown and the interaction ends.
    if (PickOnSheet({2, 3}, Element, FWasHighlighted)) {
        const Pnt c = Element.npr == 3 ? Element.D.pl3 : Element.O.pl1;
        AddPointElem(c);
    }
    st.PointGiven = false;
    FActive = false;
    SetCommandStep(FCountPoint);
    ShowInfoForm(3);
    Unhighlight(Element, FWasHighlighted);
    Repaint();
}

void TAutoCommand::dai_lsk(bool ris)
{
    TEditorState &st = EditorState();
    DrawLskMark(p1);
    if (!ris) {
        Repaint();
        return;
    }
    p1 = Cursor();
    if (!st.PointGiven) {
        DrawLskMark(p1);
        Repaint();
        return;
    }
    TChild2D *w = CurrentChild2D();
    const bool grid = w && VtParams && VtParams->Drawing()->ShowGrig();
    // The grid has to be inverted once before the origin changes and once after; otherwise the old
    // image would stay on screen.
    if (grid)
        DrawGrid(true);   // inverted: taken off
    TDraftState &s = DraftState();
    s.Xlsk = p1.xp;
    s.Ylsk = p1.yp;
    DrawLskMark(p1);
    if (TOblOkn *sheet = s.CurrentOblOkn)
        sheet->SetNewLsk();
    if (grid)
        DrawGrid(true);
    FActive = false;
    st.PointGiven = false;
    Repaint();
}

void TAutoCommand::Inokno(bool ris)
{
    TEditorState &st = EditorState();
    if (TcmCommand *c = CurrentCommand())
        c->SetCurN(3);
    if (st.CommandStepNo == 1) {
        if (st.PointGiven) {
            p1 = p2 = Cursor();
            SetCommandStep(2);
            st.PointGiven = false;
        }
        return;
    }
    DrawRubberWindow(p1, p2);
    if (ris) {
        p2 = Cursor();
        DrawRubberWindow(p1, p2);
        if (st.PointGiven) {
            const double dx = std::fabs(p2.xp - p1.xp), dy = std::fabs(p2.yp - p1.yp);
            // 0.01 itself is taken: compared with a hair of slack for the
            // sums that produced the corners.
            constexpr double MinSide = 0.01 - 1e-9;
            // The interaction stays active at step 2 after the error, with the rubber window still
            // drawn, so another click can give the second corner.
            if (dx < MinSide || dy < MinSide) {
                TcmCommand::Error(TranslateText("Слишком маленькое окно"));
            } else {
                // Taken off before the view changes, while the corners still map to the same place
                // on screen.
                DrawRubberWindow(p1, p2);
                TDraftState &s = DraftState();
                const double xmin = std::min(p1.xp, p2.xp), ymin = std::min(p1.yp, p2.yp);
                p1 = {xmin, ymin};
                p2 = {xmin + dx, ymin + dy};
                // The visible extent in screen millimetres.
                const double W = s.OknoMmX, H = s.OknoMmY;
                // The smaller ratio makes the whole window fit, and the spare extent is split
                // evenly on both sides. With W = 200, H = 100 and a 50 by 50 window at (10, 20),
                // sc = min(4, 2) = 2, so Xokno = 10 - (100 - 50) / 2 = -15 and Yokno = 20.
                const double sc = std::min(W / dx, H / dy);
                const double kf = sc / s.mstb;
                const double z = kf / s.mstb;
                // Outside this range the view stays as it was, yet the interaction still ends.
                if (z >= 0.001 && z <= 90000) {
                    s.Xokno = xmin - (W / sc - dx) / 2;
                    s.Yokno = ymin - (H / sc - dy) / 2;
                    s.KFokno = kf;
                    UpdateWindowBounds();
                    SetZoomWindow(1);
                    if (TChild2D *w = CurrentChild2D()) {
                        if (s.CurrentOblOkn && s.CurrentOblOkn->AdrParamCanvas)
                            s.CurrentOblOkn->AdrParamCanvas->SaveParamCanvas();
                        w->RepaintAll();
                    }
                }
                FActive = false;
                st.PointGiven = false;
                SetCommandStep(FCountPoint);
                // Called only after FActive is cleared and the outer step is back, so the outer
                // command gets a step without a point.
                CommandStep(false);
            }
        }
    }
    st.PointGiven = false;
    Repaint();
}
