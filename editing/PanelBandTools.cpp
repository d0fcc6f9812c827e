/*
 * Band tools for the panel editor: each one reaches the editor through its chain of owner actions
 * and works on the contour's sides or on the band signs. Mouse moves pick what is under the cursor
 * and keep a private copy for drawing, and a click acts on the element picked last. Tools that
 * change bands then call UpdateElemData and ContourChanged on the editor, in that order. Applying
 * a single-cut material also keeps a chain open between clicks, marked by a cut index of zero or
 * more, and tools that stand for the whole editor finish or cancel it along with themselves.
 */
#include "editing/PanelBandTools.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "editing/ContourCheck.h"
#include "editing/FormButtReplacement.h"
#include "editing/FormButtsChangeOrder.h"
#include "editing/PanelButtConvert.h"
#include "editing/PanelEditor.h"
#include "editing/VirtualKeys.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {

// The comparison is strict: ends 0.0005 apart meet, ends exactly 0.001 apart do not.
constexpr double MeetTolerance = 0.001;

bool Meet(const T2DPoint &A, const T2DPoint &B)
{
    return Distance2D(A, B) < MeetTolerance;
}

// Gives the element's points at parameters 0 and 1 as its two ends. On false either output may be
// unset, so callers use S and F only after true.
bool Ends(const T2DElement *E, T2DPoint &S, T2DPoint &F)
{
    return E->PointOn(0, S) && E->PointOn(1, F);
}

// A band's edging profile must be one closed contour. The profile is not
// the editor's contour, so its faults select nothing.
bool ProfileIsOneContour(const TFurnButt &Band, IActionNotificationWindow *Wnd)
{
    // A band without a profile has nothing to check and passes.
    if (!Band.Profile() || Band.Profile()->Count() == 0)
        return true;
    // The check runs on a private copy, so the band's own profile stays as it is whatever the
    // check does with its list.
    T2DElemList copy;
    copy.Assign(*Band.Profile());
    return TContourCheckEditorAction::CheckContour(copy, actCloset, 1, 1, Wnd, nullptr, nullptr);
}

// A tool that stands for the whole editor ends it the way the tool ended.
void EndEditorWithTool(TFurnPanelCustomEditor *Ed, bool FinishEditor, bool Canceled)
{
    if (!FinishEditor || !Ed)
        return;
    if (Canceled)
        Ed->PostCancel();
    else
        Ed->PostFinish();
}

} // namespace

// Walks from the action itself up through its owners and answers the first panel editor met, or
// null when the chain ends without one. The walk is const, yet the editor comes back modifiable
// because the tools change it.
TFurnPanelCustomEditor *FindPanelEditor(const TBaseAction *Action)
{
    for (const TBaseAction *a = Action; a; a = a->OwnerAction())
        if (auto *e = dynamic_cast<const TFurnPanelCustomEditor *>(a))
            return const_cast<TFurnPanelCustomEditor *>(e);
    return nullptr;
}

// ===========================================================================
// TRevetSide2DAction

TRevetSide2DAction::~TRevetSide2DAction() = default;

TFurnPanelCustomEditor *TRevetSide2DAction::PanelEditor() const
{
    return FindPanelEditor(this);
}

void TRevetSide2DAction::ConvertButt(TFurnButt &AButt, const IButtMaterial &Src, TFurnPanel *Panel)
{
    ::ConvertButt(AButt, Src, Panel);
}

// A null or single-cut material disables the whole-contour button. Before Created there is no
// button, and Created makes it disabled, so only a material set afterwards can enable it.
void TRevetSide2DAction::SetButtMt(std::shared_ptr<IButtMaterial> Value)
{
    FButtMaterial = std::move(Value);
    if (FSideAll)
        FSideAll->SetEnabled(FButtMaterial && !FButtMaterial->SingleCut());
}

void TRevetSide2DAction::SetChangeButtParams(const TDynChangeEvent &Value)
{
    // The handler is stored in any case but reaches the button only once Created has made it.
    FChangeButtParams = Value;
    if (FMenuChangePar)
        FMenuChangePar->SetOnChange(Value);
}

void TRevetSide2DAction::Created()
{
    TContourSubAction::Created();
    SetLargeEdgeSearchDistance(true);
    Editor()->ClearSelection();
    SetIgnoreGrid(true);
    SetCursor(acPicker);
    // Params may be null; the buttons then stay null too, which is why every later use of them is
    // guarded.
    if (IDynParameters *p = Params()) {
        FEndCut = p->AddButton(TranslateText("Закончить отрез"));
        FEndCut->SetHint(QStringLiteral("Shift+Enter"));
        FEndCut->SetOnChange(TDynChangeEvent(this, &TRevetSide2DAction::EndCut));
        // The button that ends a cut stays disabled until AddButtToElem opens a chain, and hidden
        // until Click finds that chain still open.
        FEndCut->SetEnabled(false);
        FEndCut->SetVisible(false);
        FSideAll = p->AddButton(TranslateText("Облицевать весь контур"));
        FSideAll->SetOnChange(TDynChangeEvent(this, &TRevetSide2DAction::RevetAll));
        FSideAll->SetEnabled(false);
        FMenuChangePar = p->AddButton(TranslateText("Параметры облицовки"));
    }
    SetHint(TranslateText("Укажите элемент для облицовки кромкой"));
}

void TRevetSide2DAction::DoneAction()
{
    // The editor is looked up before the inherited DoneAction, so the lookup does not depend on
    // what the owner chain looks like after it.
    TFurnPanelCustomEditor *ed = PanelEditor();
    TContourSubAction::DoneAction();
    FElemList.clear();
    FCurElem.reset();
    FOriginalElem = nullptr;
    EndEditorWithTool(ed, FFinishContourEditor, Canceled());
}

void TRevetSide2DAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    // The old offer is dropped first, so moving off the contour leaves nothing for Click to act
    // on.
    FOriginalElem = nullptr;
    FCurElem.reset();
    T2DElement *e = GetElemUnderCursor();
    // Elements that are not direct members of the edited contour, such as band signs, are not
    // offered.
    if (e && EditContour()->IndexOf(e) >= 0) {
        bool offer = true;
        // While a chain is open, only a side touching one of its two free ends may be offered,
        // since the piece must stay continuous. Sides already in the chain are refused, except
        // that this test lets the first one through.
        if (ChainOpen()) {
            T2DPoint s, f;
            offer = Ends(e, s, f) && (Meet(s, FCutEnd) || Meet(f, FCutEnd) || Meet(s, FCutStart) || Meet(f, FCutStart));
            const auto it = std::find(FElemList.begin(), FElemList.end(), e);
            if (it != FElemList.end() && it != FElemList.begin())
                offer = false;
        }
        if (offer) {
            FOriginalElem = e;
            FCurElem = e->MakeCopy();
        }
    }
    RepaintView();
}

void TRevetSide2DAction::Click()
{
    if (FOriginalElem)
        AddButtToElem(FOriginalElem);
    // Evaluated after the band is added, because that same click may have opened the chain or
    // closed it.
    if (FEndCut)
        FEndCut->SetVisible(FButtMaterial && FButtMaterial->SingleCut() && ChainOpen());
}

// Adds one band to a side and, for a single-cut material, ties it to the open chain. The band is
// created first and deleted again if its profile is faulty or the side already belongs to the
// chain.
void TRevetSide2DAction::AddButtToElem(T2DElement *Elem)
{
    TFurnPanelCustomEditor *ed = PanelEditor();
    if (!ed || !Elem || !FButtMaterial)
        return;
    TContourEditorElemData *d = TFurnPanelCustomEditor::ElemData(Elem);
    if (!d) {
        d = ed->NewElemData();
        Elem->Data = d;
    }
    TFurnButt *band = d->Butts().Add();
    band->SetFrontFace(ed->FrontFaceForButts);
    ConvertButt(*band, *FButtMaterial, ed->Panel());
    // Checked before any cut index is given out, so a faulty profile neither opens a chain nor
    // extends one.
    if (!ProfileIsOneContour(*band, Options() ? Options()->NotifyWnd() : nullptr)) {
        TDialogs::MsgBox(Format(TranslateText("Ошибка в профиле канта %s"), FButtMaterial->Edging()));
        d->Butts().Delete(d->Butts().IndexOf(band));
        return;
    }
    bool removed = false;
    if (FButtMaterial->SingleCut()) {
        // The first band of a chain takes an index above all those in use: with bands at 0 and 2
        // the new cut is 3, and with none above -1 it is 0.
        if (FCutIndex < 0) {
            int top = -1;
            for (const TFurnButt *b : ed->AllButts())
                top = std::max(top, b->CutIndex());
            FCutIndex = top + 1;
            if (FEndCut)
                FEndCut->SetEnabled(true);
            // The band parameters are locked while the chain is open, so its pieces keep one set
            // of them; EndCut unlocks the button.
            if (FMenuChangePar)
                FMenuChangePar->SetEnabled(false);
        }
        // Must come before the EndCut calls below, which reset FCutIndex to -1.
        band->SetCutIndex(FCutIndex);
        T2DPoint s, f;
        // A circle has no free ends to continue from, so its band is a complete cut by itself.
        if (Elem->IsCircle())
            EndCut();
        else if (std::find(FElemList.begin(), FElemList.end(), Elem) != FElemList.end()) {
            d->Butts().Delete(d->Butts().IndexOf(band));
            removed = true;
        } else if (Ends(Elem, s, f)) {
            // Grows the chain at whichever end the side touches; the side's far end becomes the
            // new free end. After a side from (0,0) to (100,0), one from (100,50) to (100,0) meets
            // the end with its finish, so the end moves to (100,50).
            if (FElemList.empty()) {
                FCutStart = s;
                FCutEnd = f;
            } else if (Meet(s, FCutEnd))
                FCutEnd = f;
            else if (Meet(f, FCutEnd))
                FCutEnd = s;
            else if (Meet(s, FCutStart))
                FCutStart = f;
            else if (Meet(f, FCutStart))
                FCutStart = s;
            FElemList.push_back(Elem);
            // A side from (0,0) to (100,50) would then bring the end back to (0,0), equal to the
            // start, and the loop closes. The size test keeps a first side whose own ends coincide
            // from closing the chain at once.
            if (FElemList.size() > 1 && Meet(FCutStart, FCutEnd))
                EndCut();
        }
    }
    // When the extra band was taken back, the bands are as they were and the editor needs no
    // update.
    if (!removed) {
        ed->UpdateElemData(true);
        ed->ContourChanged();
    }
    RepaintView();
}

void TRevetSide2DAction::EndCut(IDynControl *)
{
    // Only the chain's bookkeeping is reset: the bands keep their cut index, which still marks
    // them as one piece. The stored end points may stay, because the next chain overwrites them
    // while the list is empty.
    FElemList.clear();
    FCutIndex = -1;
    if (FEndCut) {
        FEndCut->SetEnabled(false);
        FEndCut->SetVisible(false);
    }
    if (FMenuChangePar)
        FMenuChangePar->SetEnabled(true);
}

void TRevetSide2DAction::RevetAll(IDynControl *)
{
    TFurnPanelCustomEditor *ed = PanelEditor();
    if (!ed)
        return;
    // Answering no keeps the present bands, and the new ones are added beside them.
    if (ed->PanelButtsExists() &&
        TDialogs::MsgDlgYesNo(TranslateText("Удалить заданную облицовку?"), mtConfirmation))
        ed->ClearAllButts();
    // The sides are gathered first because AddButtToElem updates the editor after each band, which
    // should not happen while the contour is being iterated.
    std::vector<T2DElement *> sides;
    for (T2DElement *e : *EditContour())
        if (TFurnPanelCustomEditor::ElemData(e))
            sides.push_back(e);
    for (T2DElement *e : sides)
        AddButtToElem(e);
}

void TRevetSide2DAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_RETURN && (Shift & ssShift) && ChainOpen()) {
        EndCut();
        // A zeroed key marks the keystroke as used; the inherited handler is skipped as well.
        Key = 0;
        return;
    }
    TContourSubAction::KeyDown(Key, Shift);
}

void TRevetSide2DAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    if (FCurElem)
        DrawCaptureElem(FCurElem.get());
    for (const T2DElement *e : FElemList)
        DrawCaptureElem(e);
}

// ===========================================================================
// The other band tools

TFurnPanelCustomEditor *TPanelBandSubAction::PanelEditor() const
{
    return FindPanelEditor(this);
}

namespace {

// The band sign under the cursor and a copy of it for drawing.
T2DElement *SignUnderCursor(TFurnPanelCustomEditor *Ed)
{
    // Only direct members of ButtData count as signs, because their index there is used as the
    // band number.
    T2DElement *e = Ed ? Ed->ElemUnderCursor() : nullptr;
    return e && Ed->ButtData().IndexOf(e) >= 0 ? e : nullptr;
}

} // namespace

// --- deleting -------------------------------------------------------------------------------

TDeleteSide2DAction::~TDeleteSide2DAction() = default;

bool TDeleteSide2DAction::DirectlyUnderEditor() const
{
    return OwnerAction() == PanelEditor();
}

void TDeleteSide2DAction::Created()
{
    TPanelBandSubAction::Created();
    SetCursor(acPicker);
    Editor()->ClearSelection();
    SetHint(TranslateText("Укажите спецзнак облицовки для удаления"));
    if (IDynParameters *p = Params()) {
        FButtonDeleteAll = p->AddButton(TranslateText("Удалить всю облицовку кромки"));
        FButtonDeleteAll->SetOnChange(TDynChangeEvent(this, &TDeleteSide2DAction::DeleteAllClick));
        // When the tool runs inside another tool it gets its own finish button.
        if (!DirectlyUnderEditor()) {
            FFinishBtn = p->AddButton(TranslateText("Закончить удаление облицовки"));
            FFinishBtn->SetOnChange(TDynChangeEvent(this, &TDeleteSide2DAction::FinishClick));
        }
    }
}

void TDeleteSide2DAction::FinishClick(IDynControl *)
{
    Finish();
}

void TDeleteSide2DAction::DoneAction()
{
    // Taken before the inherited DoneAction, as in the applying tool.
    TFurnPanelCustomEditor *ed = PanelEditor();
    TPanelBandSubAction::DoneAction();
    FCurElem.reset();
    FOriginalElem = nullptr;
    EndEditorWithTool(ed, FFinishContourEditor, Canceled());
}

void TDeleteSide2DAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TPanelBandSubAction::MouseMove(Shift, X, Y);
    FOriginalElem = SignUnderCursor(PanelEditor());
    FCurElem = FOriginalElem ? FOriginalElem->MakeCopy() : nullptr;
    RepaintView();
}

void TDeleteSide2DAction::Click()
{
    TFurnPanelCustomEditor *ed = PanelEditor();
    if (!ed || !FOriginalElem)
        return;
    // The number is read while the sign is still in ButtData, and both pointers are cleared before
    // the removal so that no later redraw or click uses a sign of a deleted band.
    const int number = ed->ButtData().IndexOf(FOriginalElem);
    FOriginalElem = nullptr;
    FCurElem.reset();
    if (number < 0)
        return;
    ed->RemoveButtsByNumbers({number});
    ed->UpdateElemData(true);
    ed->ContourChanged();
    RepaintView();
    // With no bands left there is nothing more to pick, so the tool ends itself.
    if (!ed->PanelButtsExists())
        Finish();
}

void TDeleteSide2DAction::DeleteAllClick(IDynControl *)
{
    TFurnPanelCustomEditor *ed = PanelEditor();
    if (!ed || !TDialogs::MsgDlgYesNo(TranslateText("Удалить всю облицовку кромки?"), mtConfirmation))
        return;
    FOriginalElem = nullptr;
    FCurElem.reset();
    ed->ClearAllButts();
    ed->UpdateElemData(true);
    ed->ContourChanged();
    RepaintView();
    // With a read-only contour and no tool in between, deleting the bands was the whole job, so
    // the editor finishes too; otherwise only this tool ends.
    if (ed->ReadOnlyContour() && DirectlyUnderEditor())
        ed->PostFinish();
    else
        Finish();
}

void TDeleteSide2DAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    TFurnPanelCustomEditor *ed = PanelEditor();
    // In the same setting Escape goes to the editor as a request to cancel instead of ending just
    // the tool.
    if (Key == VK_ESCAPE && ed && ed->ReadOnlyContour() && DirectlyUnderEditor()) {
        ed->TryToCancel();
        Key = 0;
        return;
    }
    TPanelBandSubAction::KeyDown(Key, Shift);
}

void TDeleteSide2DAction::AfterDrawModel(TRenderer *Renderer)
{
    TPanelBandSubAction::AfterDrawModel(Renderer);
    if (FCurElem)
        DrawCaptureElem(FCurElem.get());
}

// --- replacing -----------------------------------------------------------------------------

TChangeSide2DAction::~TChangeSide2DAction() = default;

void TChangeSide2DAction::Created()
{
    TPanelBandSubAction::Created();
    // The list owns the copies, so removing an entry also frees it.
    FSelectedElemsCopies.SetOwnsObjects(true);
    SetCursor(acPicker);
    Editor()->ClearSelection();
    SetHint(TranslateText("Укажите спецзнак замены облицовки кромки"));
    Editor()->HideFinishButtons();
    if (IDynParameters *p = Params()) {
        FButtonChange = p->AddButton(TranslateText("Закончить"));
        FButtonChange->SetOnChange(TDynChangeEvent(this, &TChangeSide2DAction::ChangeClick));
        FButtonChange->SetVisible(false);
    }
}

void TChangeSide2DAction::DoneAction()
{
    TPanelBandSubAction::DoneAction();
    FSelectedElems.clear();
    FSelectedElemsCopies.Clear();
    FCurElem.reset();
    FOriginalElem = nullptr;
}

void TChangeSide2DAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TPanelBandSubAction::MouseMove(Shift, X, Y);
    FOriginalElem = SignUnderCursor(PanelEditor());
    FCurElem = FOriginalElem ? FOriginalElem->MakeCopy() : nullptr;
    RepaintView();
}

void TChangeSide2DAction::Click()
{
    if (!FOriginalElem)
        return;
    // A click toggles the sign. FSelectedElems and FSelectedElemsCopies run in parallel, so the
    // copy is deleted at the same index, and before the erase, which invalidates the iterator the
    // index comes from.
    const auto it = std::find(FSelectedElems.begin(), FSelectedElems.end(), FOriginalElem);
    if (it != FSelectedElems.end()) {
        FSelectedElemsCopies.Delete(int(it - FSelectedElems.begin()));
        FSelectedElems.erase(it);
    } else {
        FSelectedElems.push_back(FOriginalElem);
        FSelectedElemsCopies.Add(FOriginalElem->MakeCopy());
    }
    if (FButtonChange)
        FButtonChange->SetVisible(!FSelectedElems.empty());
    RepaintView();
}

std::shared_ptr<IButtMaterialBase> TChangeSide2DAction::GetSelectedMaterials(bool)
{
    auto r = std::make_shared<TTempButtMaterials>();
    TFurnPanelCustomEditor *ed = PanelEditor();
    // Without an editor the answer is an empty list, not null.
    if (!ed)
        return r;
    for (T2DElement *s : FSelectedElems)
        if (const TFurnButt *b = ed->ButtByNumber(ed->ButtData().IndexOf(s)))
            r->Add(b->Material(), b->Thickness());
    return r;
}

// Old and New are paired by index, and entries beyond the shorter list are ignored. Each picked
// band is matched by material name alone, and the first pair that fits is used.
void TChangeSide2DAction::ApplyReplacement(const IButtMaterialBase &Old, const IButtMaterialBase &New, bool)
{
    TFurnPanelCustomEditor *ed = PanelEditor();
    if (!ed)
        return;
    // The bands are taken by number before any of them changes.
    std::vector<TFurnButt *> picked;
    for (T2DElement *s : FSelectedElems)
        if (TFurnButt *b = ed->ButtByNumber(ed->ButtData().IndexOf(s)))
            picked.push_back(b);
    const std::vector<TFurnButt *> all = ed->AllButts();
    for (TFurnButt *b : picked)
        for (int i = 0; i < Old.MtCount() && i < New.MtCount(); ++i) {
            if (Old.GetButtMaterial(i)->Name() != b->Material())
                continue;
            const std::shared_ptr<IButtMaterial> mt = New.GetButtMaterial(i);
            // A band outside any cut is replaced alone. For one with a cut index the whole piece
            // follows: picking one of three bands with cut 2 replaces all three, since one strip
            // cannot be of two materials.
            if (b->CutIndex() < 0)
                TFurnPanelCustomEditor::ReplaceButt(*mt, *b, ed->Panel());
            else {
                const int cut = b->CutIndex();
                for (TFurnButt *o : all)
                    if (o->CutIndex() == cut)
                        TFurnPanelCustomEditor::ReplaceButt(*mt, *o, ed->Panel());
            }
            break;
        }
    // The selection points at signs, so it is dropped before the editor updates its band data.
    FSelectedElems.clear();
    FSelectedElemsCopies.Clear();
    FOriginalElem = nullptr;
    FCurElem.reset();
    ed->UpdateElemData(true);
    ed->ContourChanged();
    ed->Close();
}

void TChangeSide2DAction::ChangeClick(IDynControl *)
{
    // The form gets two callbacks, one to read the picked bands' materials and one to apply the
    // chosen ones. Both hold this, so they may be called only while the action lives.
    TFormButtReplacement::ReplaceContourEditor(
        [this](bool Selected) { return GetSelectedMaterials(Selected); },
        [this](const IButtMaterialBase &Old, const IButtMaterialBase &New, bool Selected) {
            ApplyReplacement(Old, New, Selected);
        });
}

void TChangeSide2DAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // Escape cancels the whole editor, not just this tool.
    if (Key == VK_ESCAPE) {
        if (TFurnPanelCustomEditor *ed = PanelEditor())
            ed->PostCancel();
        Key = 0;
        return;
    }
    TPanelBandSubAction::KeyDown(Key, Shift);
}

void TChangeSide2DAction::AfterDrawModel(TRenderer *Renderer)
{
    TPanelBandSubAction::AfterDrawModel(Renderer);
    // The copies are drawn instead of the signs, and the sign under the cursor comes last, on top
    // of the selection.
    for (const T2DElement *e : FSelectedElemsCopies)
        DrawSelectedElem(e);
    if (FCurElem)
        DrawCaptureElem(FCurElem.get());
}

// --- order ---------------------------------------------------------------------------------

void TButtsOrder2DAction::Created()
{
    TPanelBandSubAction::Created();
    Editor()->ClearSelection();
}

void TButtsOrder2DAction::Execute()
{
    // There is no picking here: the order form opens as soon as the action runs, and the action
    // finishes whether or not the order was changed. The editor is updated only when it was.
    TPanelBandSubAction::Execute();
    if (TFurnPanelCustomEditor *ed = PanelEditor())
        if (TFormButtsChangeOrder::ChangeOrder(ed)) {
            ed->UpdateElemData(true);
            ed->ContourChanged();
        }
    Finish();
}
