/*
 * Runs the text edit command from one step function that either follows a dragged grip or collects
 * clicked texts, and opens the dialog once the command is finished. The picked list is the shared
 * state: picking fills it with copies of the texts' data, the dialog edits those copies, and the
 * result is written back to the layer afterwards. Single texts are replaced by new elements at
 * their old index, while a text block keeps its element and has its lines laid out again. Every
 * route ends by setting the command's finish flag, and the grip list is emptied once a grip action
 * is carried out.
 */
#include "draft2d/annotation/ui/TextEdit.h"

#include "draft2d/annotation/TextBlock.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomText.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <cmath>

namespace {

TTextEditDialog &TextEditDialogHook()
{
    static TTextEditDialog d;
    return d;
}

// An empty hook falls back to TFormText::Edit. The modal scope lives until the return, so it
// covers the dialog on either route.
bool TextEditRunDialog(const QString &Caption)
{
    TModalDialogScope modal;
    if (TextEditDialogHook())
        return TextEditDialogHook()(Caption);
    return TFormText::Edit(Caption);
}

// The cursor the rubber image was last drawn at.
Pnt &TextEditRubberAt()
{
    static Pnt p;
    return p;
}

// Null when the record has no layer or its index lies outside the layer, so callers can test a
// record whose element may be gone. Only the range is checked, not which element now sits at that
// index.
TElement *TextEditElement(const Primitiv &Rec)
{
    if (!Rec.OblAdres || Rec.adres < 0 || Rec.adres >= Rec.OblAdres->Count())
        return nullptr;
    return Rec.OblAdres->Items(Rec.adres);
}

// Only a text standing directly in the layer qualifies: a nonzero ins marks one belonging to a
// composite. The check of nom is what makes the cast valid.
TText *TextEditFreeText(const Primitiv &Rec)
{
    TElement *e = TextEditElement(Rec);
    return Rec.ins == 0 && e && e->nom == ekText ? static_cast<TText *>(e) : nullptr;
}

void TextEditRepaint()
{
    if (TChild2D *w = CurrentChild2D())
        w->RepaintAll();
}

// The text at Index of Layer replaced by one made of T in Colour, at the
// same index, as one undo step.
bool TextEditReplace(TOblBufer &Layer, int Index, const StrTxtNew &T, const TPColor &Colour)
{
    TOtkat *undo = CurrentUndoList();
    if (undo)
        undo->Open();
    // Inserting at the index just freed leaves the other records' addresses in this layer pointing
    // at the same elements.
    Layer.Delete(Index);
    const bool ok = InsertText(Layer, Index, Colour, T.FontName, T.Italic, T.nakstr, T.hsim, T.sug, T.gde_tp, T.zerk,
                               T.tp, T.txt);
    if (undo) {
        // The step names the same index for the old and the new text. If nothing was inserted
        // there is no new index to name, and es is cleared as for the plain deletion in
        // TextEditApply.
        if (ok)
            undo->SetAdres(Index, Index, &Layer);
        else
            undo->es = false;
        undo->AddCount();
    }
    if (ok && !DraftState().DrawOff)
        Layer.Items(Index)->Draw();
    return ok;
}

// Grip 1 of a block opens the block dialog. For a single text, grip 1 moves it, grip 2 stretches
// it, and grip 3 puts it in the picked list and sets the finish flag, on which EditTextStep goes
// on to TextEditApply within the same call.
void TextEditGripStep(bool log)
{
    TEditorState &st = EditorState();
    TcmCommand *c = st.Current.get();
    TShapeList &grips = ShapeList();
    const Primitiv rec = grips.lod;
    const int grip = grips.nom;
    if (rec.ins == ekBlokTxt && grip == 1) {
        DraftState().TekPrimitivy[0] = rec;
        PickedList().AllClear();
        PickedList().Add(rec);
        grips.Cleer();
        EditTextBlock();
        return;
    }
    TText *text = TextEditFreeText(rec);
    if (!text || !c)
        return;
    if (grip == 3) {
        PickedList().AllClear();
        Primitiv r = rec;
        // The dialog works on the record's tt, so it has to hold the text's present data before
        // the list is handed over.
        r.tt = text->Tte;
        PickedList().Add(r);
        grips.Cleer();
        c->SetCmdFinish(true);
        return;
    }
    if (grip != 1 && grip != 2)
        return;
    // Drawing the rubber twice at one point removes it, so the calls must stay paired. The first
    // run draws an image for the erase below to cancel; a later move from A to B erases at A and
    // draws at B; a click erases at B before the text is replaced. With log false only the erase
    // happens.
    if (c->CmdFirstRun()) {
        c->SetCmdFirstRun(false);
        TextEditRubberAt() = st.CursorPoint;
        DrawTextGripRubber(grip, TextEditRubberAt(), false);
    }
    DrawTextGripRubber(grip, TextEditRubberAt(), false);
    if (!log)
        return;
    TextEditRubberAt() = st.CursorPoint;
    DrawTextGripRubber(grip, TextEditRubberAt(), false);
    if (!st.PointGiven)
        return;
    DrawTextGripRubber(grip, TextEditRubberAt(), false);
    StrTxtNew t = text->Tte;
    if (grip == 1)
        t.tp = st.CursorPoint;
    else
        t.sug = TextStretchFactor(t, st.CursorPoint);
    TextEditReplace(*rec.OblAdres, rec.adres, t, text->ColorEl);
    grips.Cleer();
    c->SetCmdFinish(true);
}

void TextEditPick()
{
    TEditorState &st = EditorState();
    // Text blocks are asked too: the search enters only the composites of
    // the kinds asked for.
    static const TElemKinds kinds = MakeElemKinds({ekText, ekBlokTxt});
    Primitiv rec;
    FindElemUnderCursor(kinds, st.CursorPoint, false, rec);
    // A block hit as a whole is marked like a line hit inside one, so the tests below need to look
    // at ins alone.
    if (rec.npr == ekBlokTxt)
        rec.ins = ekBlokTxt;
    if ((rec.npr != ekText && rec.ins != ekBlokTxt) || rec.MIN > PixelsToSheet(20))
        return;
    if (rec.ins == ekSpecznak || rec.ins == ekRazmer)
        return;
    TOblPrimitiv &list = PickedList();
    // A block is edited on its own, so it is refused once single texts have been picked.
    if (rec.ins == ekBlokTxt && list.Count() > 0)
        return;
    if (rec.ins != 0 && rec.ins != ekBlokTxt)
        return;
    if (rec.ins == 0) {
        TText *t = TextEditFreeText(rec);
        if (!t)
            return;
        rec.tt = t->Tte;
        // Clicking a highlighted text again takes it out of the selection. Its record is found by
        // layer and index, and the loop stops at once because the list has just changed under it.
        if (t->jrk) {
            for (int i = 0; i < list.Count(); ++i)
                if (!list.Elements(i) && list.Records(i).OblAdres == rec.OblAdres && list.Records(i).adres == rec.adres) {
                    list.Del(list.Records(i));
                    break;
                }
            rec.OblAdres->Zaswet(rec.adres, false);
            TcmCommand::SetCountSpl(std::max(0, TcmCommand::CountSpl() - 1));
            return;
        }
        rec.OblAdres->Zaswet(rec.adres, true);
        list.Add(rec);
        TcmCommand::SetCountSpl(TcmCommand::CountSpl() + 1);
        return;
    }
    list.Add(rec);
    EditTextBlock();
}

void TextEditApply()
{
    TEditorState &st = EditorState();
    TcmCommand *c = st.Current.get();
    TOblPrimitiv &list = PickedList();
    // The records before the dialog: their elements are the old texts.
    std::vector<Primitiv> before;
    // The dialog changes the list's records, so their addresses are kept here and matched with the
    // results by position. If the counts differ, the surplus on either side is ignored.
    for (int i = 0; i < list.Count(); ++i)
        if (!list.Elements(i))
            before.push_back(list.Records(i));
    const bool ok = TextEditRunDialog(TranslateText("Редактирование текста"));
    if (ok) {
        if (TOtkat *undo = CurrentUndoList())
            ++undo->CountOtkat;
        std::vector<Primitiv> after;
        for (int i = 0; i < list.Count(); ++i)
            if (!list.Elements(i))
                after.push_back(list.Records(i));
        for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
            const Primitiv &old = before[i];
            TText *e = TextEditFreeText(old);
            if (!e)
                continue;
            const StrTxtNew oldT = e->Tte;
            StrTxtNew t = after[i].tt;
            // The start point is recomputed from the old and new data, so a change of content or
            // style leaves the anchor where it was.
            t.tp = TextStartKeepingAnchor(oldT, t);
            const TPColor colour = TextColorForHeight(e->ColorEl, oldT.hsim, t.hsim);
            if (t.txt.isEmpty()) {
                // Nothing to show: the old text goes.
                if (TOtkat *undo = CurrentUndoList())
                    undo->Open();
                old.OblAdres->Delete(old.adres);
                if (TOtkat *undo = CurrentUndoList()) {
                    undo->es = false;
                    undo->AddCount();
                }
                continue;
            }
            TextEditReplace(*old.OblAdres, old.adres, t, colour);
        }
    }
    // Also reached when the dialog is cancelled: highlighting and selection go away and the
    // command ends either way.
    UnhighlightView();
    list.AllClear();
    TextEditRepaint();
    if (c)
        c->SetCmdFinish(true);
}

} // namespace

void SetTextEditDialog(TTextEditDialog Dialog)
{
    TextEditDialogHook() = std::move(Dialog);
}

void DrawTextGripRubber(int Grip, const Pnt &Cursor, bool WithElement)
{
    TText *text = TextEditFreeText(ShapeList().lod);
    if (!text)
        return;
    const StrTxtNew &t = text->Tte;
    if (Grip == 1 && WithElement) {
        // The real text is shifted, drawn and shifted back by the same amount, so the model is
        // unchanged on return.
        const Pnt d{Cursor.xp - t.tp.xp, Cursor.yp - t.tp.yp};
        text->Sdwig(d.xp, d.yp);
        text->Draw();
        text->Sdwig(-d.xp, -d.yp);
        return;
    }
    // Grip 1 puts the frame at the cursor with the text's own width factor; any other grip keeps
    // the start point and takes the factor from the cursor.
    const Pnt at = Grip == 1 ? Cursor : t.tp;
    const double k = Grip == 1 ? t.sug : TextStretchFactor(t, Cursor);
    const TTextCorners c = TextExtent(t.FontName, t.Italic, t.txt, t.nakstr, t.hsim, k, at.xp, at.yp, 0);
    DrawRubberLine(c.LL, c.LR);
    DrawRubberLine(c.LR, c.UR);
    DrawRubberLine(c.UR, c.UL);
    DrawRubberLine(c.UL, c.LL);
}

void EditTextStep(bool log)
{
    TEditorState &st = EditorState();
    if (DraftState().QuietMode)
        return;
    TcmCommand *c = st.Current.get();
    if (!c)
        return;
    TShapeList &grips = ShapeList();
    if (grips.Count() > 0 && (grips.lod.npr == ekText || grips.lod.ins == ekBlokTxt)) {
        TextEditGripStep(log);
        // A moved or stretched text and an edited block finish with an empty list and stop here;
        // only grip 3 leaves a record for the dialog below.
        if (!c->CmdFinish() || PickedList().Count() == 0)
            return;
    } else if (log && st.PointGiven && grips.Count() == 0 && !c->CmdFinish())
        TextEditPick();
    if (c->CmdFinish() && !c->CmdCancel() && PickedList().Count() > 0 && !PickedList().TextBlock)
        TextEditApply();
}

// Each line of the block becomes a list record for the dialog, and the confirmed lines are laid
// out again between the block's own two points. The style of the first line is applied to all of
// them.
void EditTextBlock()
{
    TEditorState &st = EditorState();
    TcmCommand *c = st.Current.get();
    TDraftState &s = DraftState();
    TOblPrimitiv &list = PickedList();
    auto finish = [c] {
        if (c)
            c->SetCmdFinish(true);
    };
    if (list.Count() == 0 || list.Elements(0)) {
        finish();
        return;
    }
    // Copied out before the list is cleared, since the same list is refilled with the block's
    // lines.
    s.TekPrimitivy[0] = list.Records(0);
    const Primitiv rec = s.TekPrimitivy[0];
    list.AllClear();
    TElement *e = TextEditElement(rec);
    if (!e || e->nom != ekBlokTxt) {
        finish();
        return;
    }
    auto *block = static_cast<TBlokTxt *>(e);
    for (int i = 0; i < block->Structur.Count(); ++i) {
        Primitiv p;
        block->Structur.dai_lod(i, p);
        p.OblAdres = rec.OblAdres;
        p.adres = rec.adres;
        p.ins = ekBlokTxt;
        p.adres_ins = i;
        list.Add(p);
    }
    // Keeps EditTextStep from passing these lines to TextEditApply as single texts.
    list.TextBlock = true;
    TVtParamsText fallback;
    TVtParamsText &settings = VtParams ? *VtParams->Text() : fallback;
    settings.Step = block->step;
    const bool ok = TextEditRunDialog(TranslateText("Редактирование текстового блока"));
    if (ok && list.Count() > 0) {
        rec.OblAdres->Zaswet(rec.adres, false);
        // A step within the tolerance of zero would put the lines on top of each other, so the
        // block's former step is kept.
        if (std::fabs(settings.Step) < s.DraftTolerance)
            settings.Step = block->step;
        const StrTxtNew &first = list.Records(0).tt;
        TTextBlockStyle style;
        style.Napravlen = first.gde_tp;
        style.Slope = first.nakstr;
        style.Height = first.hsim;
        style.Italic = first.Italic;
        style.Suzhenie = first.sug;
        style.FontName = first.FontName;
        style.Step = settings.Step;
        // With VtParams present these values outlast the call; otherwise they go into the local
        // fallback and are dropped.
        settings.Napravlen = int16_t(style.Napravlen);
        settings.HSimStr = style.Height;
        settings.Italic = style.Italic;
        settings.Suzhenie = style.Suzhenie;
        settings.FontName = style.FontName;
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i)
            if (!list.Elements(i))
                lines << list.Records(i).tt.txt;
        // The new lines are laid out on a copy first: a frame not wider than
        // the new height changes nothing.
        if (PntEqual(block->Tp, block->tk) || PntDistance(block->Tp, block->tk) * s.mstb > style.Height) {
            // Coinciding points pass at once; otherwise the distance times mstb must exceed the
            // height. With mstb 2 and a distance of 3 the product is 6, so height 5 is accepted
            // and height 6 is not.
            TOtkat *undo = CurrentUndoList();
            if (undo) {
                undo->Open();
                // Must come before the lines are removed, because undo needs the block as it was.
                undo->AddElOblC(rec.OblAdres, rec.adres, *block, true);
            }
            block->Delete();
            block->Structur.AllClear();
            {
                // Drawing is off only during the layout; the repaint below shows the finished
                // block.
                TDraftValueScope<bool> off(s.DrawOff, true);
                LayoutTextBlock(block, block->Structur, lines, style, block->tk, block->Tp);
            }
            if (undo) {
                undo->es = false;
                undo->AddCount();
            }
            TextEditRepaint();
        }
    }
    list.AllClear();
    finish();
}
