/*
 * Edits a panel's outline together with the bands and grooves that belong to its elements, and
 * writes them back when the action finishes. EditPanel copies the contour and attaches to each
 * element's Data a record owned by FContourDataList; edits change the records and then call
 * UpdateElemData, which renumbers the bands and redraws their signs. A band has two orders: its
 * number, which is its place along the contour and serves for picking, and its Tag, which is the
 * banding order. TFurnPanelUndo keeps a history of the records parallel to that of the contour.
 * FinishEditing opens an undo step, writes the bands, lets the base class finish and then detaches
 * the records from the panel.
 */
#include "editing/PanelEditor.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "editing/ActionNotify.h"
#include "editing/DynParameters.h"
#include "editing/PanelBandTools.h"
#include "editing/PanelButtSpecznaks.h"
#include "editing/VirtualKeys.h"
#include "furniture/FurnClassesParams.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <tuple>

// ===========================================================================
// TContourEditorElemData

TContourEditorElemData::TContourEditorElemData()
    : FButts(std::make_unique<TFurnButtList>()), FCuts(std::make_unique<TFurnCutList>(nullptr))
{
}

TContourEditorElemData::~TContourEditorElemData() = default;

void TContourEditorElemData::Assign(const TContourEditorElemData &Src)
{
    // Without this test Clear would empty the source before it is copied.
    if (&Src == this)
        return;
    Clear();
    for (int i = 0; i < Src.Butts().Count(); ++i)
        FButts->Add()->Assign(*Src.Butts()[i]);
    for (int i = 0; i < Src.Cuts().Count(); ++i)
        FCuts->Add()->Assign(*Src.Cuts()[i]);
}

void TContourEditorElemData::Clear()
{
    FButts->Clear();
    FCuts->Clear();
}

// ===========================================================================
// TFurnPanelUndo

TFurnPanelUndo::TFurnPanelUndo(T2DElemList *Aux) : TEditedContour(Aux) {}

TFurnPanelUndo::~TFurnPanelUndo() = default;

// Copies the records in element order, with a null slot for an element that has none, so a slot's
// index stays equal to its element's index. PutEntry relies on that.
TFurnPanelUndo::TEntry TFurnPanelUndo::TakeEntry() const
{
    TEntry e;
    e.reserve(size_t(Count()));
    for (const T2DElement *el : *this) {
        const TContourEditorElemData *d = TFurnPanelCustomEditor::ElemData(el);
        if (!d) {
            e.push_back(nullptr);
            continue;
        }
        auto c = std::make_unique<TContourEditorElemData>();
        c->Assign(*d);
        e.push_back(std::move(c));
    }
    return e;
}

// An entry owns its records through unique pointers and cannot be copied as a vector, so the
// records are cloned one by one and null slots keep their places.
TFurnPanelUndo::TEntry TFurnPanelUndo::CopyEntry(const TEntry &Src)
{
    TEntry e;
    for (const auto &d : Src) {
        if (!d) {
            e.push_back(nullptr);
            continue;
        }
        auto c = std::make_unique<TContourEditorElemData>();
        c->Assign(*d);
        e.push_back(std::move(c));
    }
    return e;
}

// Example: with states A, B, C and one undo back to B, the base's history becomes A, B, C, B, D
// when D is made. Here a clone of B is pushed first and D after it, so both histories hold five
// states. The clone is made before the base call, while HistoryIndex() still points at B.
void TFurnPanelUndo::Changed()
{
    // Kept parallel to the contour history: the base appends the state undone
    // to before the new one.
    if (CanRedo() && HistoryIndex() < int(FHistoryData.size()))
        FHistoryData.push_back(CopyEntry(FHistoryData[size_t(HistoryIndex())]));
    TEditedContour::Changed();
    FHistoryData.push_back(TakeEntry());
}

// Writes a stored state into the records the elements already have, without replacing the records.
// A record whose slot is null or absent is emptied, an element without a record is passed over,
// and an index outside the history changes nothing.
void TFurnPanelUndo::PutEntry(int Index)
{
    if (Index < 0 || Index >= int(FHistoryData.size()))
        return;
    const TEntry &e = FHistoryData[size_t(Index)];
    for (int i = 0; i < Count(); ++i) {
        TContourEditorElemData *d = TFurnPanelCustomEditor::ElemData(Objects(i));
        if (!d)
            continue;
        if (size_t(i) < e.size() && e[size_t(i)])
            d->Assign(*e[size_t(i)]);
        else
            d->Clear();
    }
}

void TFurnPanelUndo::Undo()
{
    if (!CanUndo())
        return;
    // The base goes first: it brings back the elements and moves HistoryIndex(), which then
    // selects the entry that belongs to them. Redo keeps the same order.
    TEditedContour::Undo();
    PutEntry(HistoryIndex());
}

void TFurnPanelUndo::Redo()
{
    if (!CanRedo())
        return;
    TEditedContour::Redo();
    PutEntry(HistoryIndex());
}

// ===========================================================================
// TFurnPanelCustomEditor

TFurnPanelCustomEditor::~TFurnPanelCustomEditor() = default;

// Data may be null or point at an object of another class. The dynamic cast gives null for both,
// and callers take that as an element without banding.
TContourEditorElemData *TFurnPanelCustomEditor::ElemData(const T2DElement *Elem)
{
    return Elem ? dynamic_cast<TContourEditorElemData *>(Elem->Data) : nullptr;
}

// The editor owns the record, and elements hold bare pointers to it. Records that no element uses
// any longer stay in the list too, until FreeData.
TContourEditorElemData *TFurnPanelCustomEditor::NewElemData()
{
    FContourDataList.push_back(std::make_unique<TContourEditorElemData>());
    return FContourDataList.back().get();
}

// Gives a record to the elements that lack one; existing records and their bands are kept, so it
// can be called again after every change.
void TFurnPanelCustomEditor::AttachElemData(T2DElemList &List)
{
    for (T2DElement *e : List)
        if (e && !ElemData(e))
            e->Data = NewElemData();
}

// Supplies the base class with a contour whose undo history also carries the bands and grooves.
std::unique_ptr<TEditedContour> TFurnPanelCustomEditor::CreateEditedContour()
{
    return std::make_unique<TFurnPanelUndo>(AuxContour());
}

void TFurnPanelCustomEditor::Created()
{
    TContourCheckEditorAction::Created();
    if (Model()->HasSelection()) {
        TObject3D *o = Model()->SelectedObj();
        // A selected clone stands for its original, so the original is opened for editing.
        if (auto *c = dynamic_cast<T3DObjectClone *>(o); c && c->Original())
            o = c->Original();
        if (auto *p = dynamic_cast<TFurnPanel *>(o))
            EditPanel(p);
    }
    // The buttons exist only when there is a parameter window, which is why the other methods test
    // them for null. EditPanel has already run by now and goes by the flags, not by the buttons.
    if (IDynParameters *prm = Params()) {
        FBtnFullInfo = prm->AddButton(TranslateText("Режим чертежа"));
        FBtnFullInfo->SetAutoCheck(true);
        FBtnFullInfo->SetOnChange(TDynChangeEvent(this, &TFurnPanelCustomEditor::FullInfoClick));
        FBtnButtsNumbers = prm->AddButton(TranslateText("Порядок облицовывания кромок"));
        FBtnButtsNumbers->SetAutoCheck(true);
        FBtnButtsNumbers->SetOnChange(TDynChangeEvent(this, &TFurnPanelCustomEditor::ButtsNumbersClick));
    }
}

void TFurnPanelCustomEditor::FreeData()
{
    FButtData.Clear();
    FInfoData.Clear();
    // Elements still pointing at the records lose them before they go.
    if (EditContour())
        for (T2DElement *e : *EditContour())
            if (e)
                e->Data = nullptr;
    FContourDataList.clear();
}

void TFurnPanelCustomEditor::DoneAction()
{
    // The base ends the action while the records are still there. Freeing them earlier would leave
    // the contour's Data pointers without their objects during that work.
    TContourCheckEditorAction::DoneAction();
    FreeData();
}

void TFurnPanelCustomEditor::EditPanel(TFurnPanel *APanel)
{
    if (!APanel)
        return;
    FPanel = APanel;
    if (APanel->Bent())
        AutoChooseProjection = true;
    T2DElemList copy;
    copy.Assign(APanel->Contour());
    copy.SetOwnsObjects(true);
    // The panel's own tags mean nothing here.
    for (T2DElement *e : copy)
        if (e)
            e->Data = nullptr;
    // Has to come before the loop below, which uses the result of ElemData without a null test.
    AttachElemData(copy);
    const TFurnButtList &butts = APanel->Butts();
    for (int i = 0; i < butts.Count(); ++i) {
        const TFurnButt *b = butts[i];
        // A band whose index lies outside the contour has no element to hang on and is left out of
        // the editor. WriteBands rebuilds the panel's band list from the records, so such a band
        // does not come back on finishing.
        if (b->ElemIndex() < 0 || b->ElemIndex() >= copy.Count())
            continue;
        TFurnButt *n = ElemData(copy.Objects(b->ElemIndex()))->Butts().Add();
        n->Assign(*b);
        // The panel lists its bands in banding order, while the records group them by element.
        // Keeping the list index as the tag preserves that order for RenumberButts and WriteBands.
        n->SetTag(i);
    }
    Edit(APanel, &copy);
    // Works on EditContour(), so it can run only after Edit has set the contour up.
    RenumberButts();
    FSrcContour = &APanel->Contour();
    UpdateButtsSpecznaks();
    ViewAll(false, false);
}

// Walks the elements in contour order and the bands of each in turn; a band's place in the result
// is its number. With 2, 0 and 1 bands on three elements, the third element's band is number 2.
// The pointers lead into the records and hold until those bands are deleted.
std::vector<TFurnButt *> TFurnPanelCustomEditor::AllButts() const
{
    std::vector<TFurnButt *> r;
    if (!EditContour())
        return r;
    for (const T2DElement *e : *EditContour())
        if (const TContourEditorElemData *d = ElemData(e))
            for (int i = 0; i < d->Butts().Count(); ++i)
                r.push_back(d->Butts()[i]);
    return r;
}

// Numbers start at 0 and shift when an earlier band goes, so callers turn them into pointers
// before deleting anything. A number out of range gives null.
TFurnButt *TFurnPanelCustomEditor::ButtByNumber(int Number) const
{
    const std::vector<TFurnButt *> all = AllButts();
    return Number >= 0 && size_t(Number) < all.size() ? all[size_t(Number)] : nullptr;
}

int TFurnPanelCustomEditor::ButtNumber(const TFurnButt *Butt) const
{
    const std::vector<TFurnButt *> all = AllButts();
    const auto it = std::find(all.begin(), all.end(), Butt);
    return it == all.end() ? -1 : int(it - all.begin());
}

// Sorts the bands of the whole contour by tag and has SetTags number them in that order. Tags 0,
// 999999, 1 along the contour are taken as 0, 1, 999999, so a freshly converted band comes last in
// the banding order.
void TFurnPanelCustomEditor::RenumberButts()
{
    std::vector<TFurnButt *> all = AllButts();
    // Stable, so that bands of one tag (new ones) keep the contour's order.
    std::stable_sort(all.begin(), all.end(), [](const TFurnButt *a, const TFurnButt *b) { return a->Tag() < b->Tag(); });
    TFurnButts list;
    for (TFurnButt *b : all)
        list.Append(b);
    list.SetTags();
    FPanelButtsExists = !all.empty();
    SortButtsByTag();
}

void TFurnPanelCustomEditor::SortButtsByTag()
{
    if (!EditContour())
        return;
    for (const T2DElement *e : *EditContour())
        if (TContourEditorElemData *d = ElemData(e)) {
            // The wanted order is worked out in a separate list, and the comparator ranks bands by
            // their place in it. Equal tags thus keep their order whatever algorithm Sort uses,
            // and the ranks do not change while the record's own list is being rearranged.
            std::vector<TFurnButt *> own;
            for (int i = 0; i < d->Butts().Count(); ++i)
                own.push_back(d->Butts()[i]);
            std::stable_sort(own.begin(), own.end(),
                             [](const TFurnButt *a, const TFurnButt *b) { return a->Tag() < b->Tag(); });
            d->Butts().Sort([&own](const TFurnButt *a, const TFurnButt *b) {
                return std::find(own.begin(), own.end(), a) < std::find(own.begin(), own.end(), b);
            });
        }
}

// To be called after a change to the contour or the bands. Records are attached and made separate
// first, then the bands are renumbered, and the signs are redrawn last because they show that
// order. MarkChanged makes FinishEditing write the panel even when the contour itself has nothing
// to undo.
void TFurnPanelCustomEditor::UpdateElemData(bool MarkChanged)
{
    if (TEditedContour *c = EditContour()) {
        AttachElemData(*c);
        // Pieces of a split element each get their own copy of its banding.
        std::set<const TObject *> seen;
        for (T2DElement *e : *c) {
            TContourEditorElemData *d = ElemData(e);
            if (!d)
                continue;
            // The first element met with a record keeps it, and each later one gets a copy: a line
            // split into three pieces that share a record ends with the old record and two new
            // ones. Otherwise a band added to one piece would appear on the others.
            if (!seen.insert(d).second) {
                TContourEditorElemData *n = NewElemData();
                n->Assign(*d);
                e->Data = n;
            }
        }
    }
    RenumberButts();
    if (FPanel)
        UpdateButtsSpecznaks();
    if (MarkChanged)
        FButtsChanged = true;
}

void TFurnPanelCustomEditor::ContentChanged()
{
    TContourEditorAction::ContentChanged();
    // Passes false because a change of the contour alone is recognised in FinishEditing, by
    // CanUndo() and ContourDiffersFromPanel().
    if (FPanel)
        UpdateElemData(false);
}

void TFurnPanelCustomEditor::WriteBack(TFurnPanel *Target)
{
    std::tie(FPanelButtsExists, FPanelCutsExists) = WriteBands(*Target);
}

// Serves both the temporary copy behind the signs and the real panel at the end, and changes
// nothing in the editor. The pair tells whether any band and any groove was written. The indexes
// it sets count the edited contour's elements, so Target's contour must have the same elements in
// the same order.
std::pair<bool, bool> TFurnPanelCustomEditor::WriteBands(TFurnPanel &Target) const
{
    Target.Butts().Clear();
    bool butts = false, cuts = false;
    if (!EditContour())
        return {butts, cuts};
    for (int i = 0; i < EditContour()->Count(); ++i) {
        const TContourEditorElemData *d = ElemData(EditContour()->Objects(i));
        if (!d)
            continue;
        for (int k = 0; k < d->Butts().Count(); ++k) {
            TFurnButt *b = Target.Butts().Add();
            b->Assign(*d->Butts()[k]);
            // Taken from the element's present place, since elements may have been added or
            // removed after the band was copied from the panel.
            b->SetElemIndex(i);
            butts = true;
        }
        for (int k = 0; k < d->Cuts().Count(); ++k) {
            TFurnCut *c = Target.Cuts().Add();
            c->Assign(*d->Cuts()[k]);
            c->SetIndexOfPanelElem(i);
            cuts = true;
        }
    }
    // The bands were added along the contour, while the panel lists them in banding order: tags 2,
    // 0, 1 are rearranged to 0, 1, 2. The ranks come from a separate list, as in SortButtsByTag.
    std::vector<TFurnButt *> order;
    for (int i = 0; i < Target.Butts().Count(); ++i)
        order.push_back(Target.Butts()[i]);
    std::stable_sort(order.begin(), order.end(), [](const TFurnButt *a, const TFurnButt *b) { return a->Tag() < b->Tag(); });
    Target.Butts().Sort([&order](const TFurnButt *a, const TFurnButt *b) {
        return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
    });
    return {butts, cuts};
}

// Also removes the bands that share a groove with a listed one: when a band with CutIndex 3 goes,
// so does every other band with CutIndex 3. Negative indexes stand for no groove and are not
// collected. Numbers and signs are not refreshed here, so UpdateElemData has to follow.
void TFurnPanelCustomEditor::RemoveButts(const std::vector<TFurnButt *> &Bands)
{
    // Collected before any deletion, because the listed bands are read here. Further down the
    // pointers in Bands are only compared, not followed.
    std::set<int> cuts;
    for (const TFurnButt *b : Bands)
        if (b && b->CutIndex() >= 0)
            cuts.insert(b->CutIndex());
    if (!EditContour())
        return;
    for (const T2DElement *e : *EditContour()) {
        TContourEditorElemData *d = ElemData(e);
        if (!d)
            continue;
        TFurnButtList &l = d->Butts();
        // Runs backwards so that a deletion does not shift the bands still to be looked at.
        for (int i = l.Count() - 1; i >= 0; --i) {
            TFurnButt *b = l[i];
            if (std::find(Bands.begin(), Bands.end(), b) != Bands.end() || cuts.count(b->CutIndex()))
                l.Delete(i);
        }
    }
}

// The numbers are resolved against one list before anything is removed. Removing 1 and then 2 one
// at a time would hit the band first numbered 3. Numbers out of range are ignored.
void TFurnPanelCustomEditor::RemoveButtsByNumbers(const std::vector<int> &Numbers)
{
    const std::vector<TFurnButt *> all = AllButts();
    std::vector<TFurnButt *> sel;
    for (int n : Numbers)
        if (n >= 0 && size_t(n) < all.size())
            sel.push_back(all[size_t(n)]);
    RemoveButts(sel);
}

// Empties the bands but keeps the records themselves and their grooves.
void TFurnPanelCustomEditor::ClearAllButts()
{
    if (!EditContour())
        return;
    for (const T2DElement *e : *EditContour())
        if (TContourEditorElemData *d = ElemData(e))
            d->Butts().Clear();
}

void TFurnPanelCustomEditor::DeleteSelection()
{
    std::vector<int> numbers;
    std::vector<TFurnButt *> bands;
    for (T2DElement *e : Selection()) {
        // A picked sign is a nested list in FButtData whose index is its band's number. A picked
        // contour element brings in the bands of its record instead.
        const int k = FButtData.IndexOf(e);
        if (k >= 0 && e->IsList())
            numbers.push_back(k);
        else if (const TContourEditorElemData *d = ElemData(e); d && EditContour()->IndexOf(e) >= 0)
            for (int i = 0; i < d->Butts().Count(); ++i)
                bands.push_back(d->Butts()[i]);
    }
    // Band numbers are taken before any band goes.
    const std::vector<TFurnButt *> all = AllButts();
    for (int n : numbers)
        if (size_t(n) < all.size())
            bands.push_back(all[size_t(n)]);
    // The picked signs leave the selection before the signs are rebuilt.
    for (int i = Selection().Count() - 1; i >= 0; --i)
        if (FButtData.IndexOf(Selection().Objects(i)) >= 0)
            SetElemSelected(Selection().Objects(i), false);
    // Bands are looked up through the contour's elements, so they are removed before the base
    // deletes the selected elements. Bands elsewhere on the contour that share a groove with a
    // removed one go at the same time.
    RemoveButts(bands);
    TContourEditorAction::DeleteSelection();
    UpdateElemData(true);
}

// --- materials ---------------------------------------------------------------------------

std::shared_ptr<IButtMaterialBase> TFurnPanelCustomEditor::GetButtMaterials(bool) const
{
    auto r = std::make_shared<TTempButtMaterials>();
    // Add is called for every band, so a material used on several bands is passed several times.
    for (const TFurnButt *b : AllButts())
        r->Add(b->Material(), b->Thickness());
    return r;
}

void TFurnPanelCustomEditor::ReplaceButtMaterials(const IButtMaterialBase &Old, const IButtMaterialBase &New, bool)
{
    // The selection may hold band signs, and UpdateElemData below replaces them.
    ClearSelection();
    // Old and New are parallel: entry i of Old gives way to entry i of New, and entries without a
    // counterpart are ignored. The break after a match keeps a band from being replaced twice:
    // with A to B and B to C in the lists, a band of A ends as B.
    for (TFurnButt *b : AllButts())
        for (int i = 0; i < Old.MtCount() && i < New.MtCount(); ++i)
            if (Old.GetButtMaterial(i)->Name() == b->Material()) {
                ReplaceButt(*New.GetButtMaterial(i), *b, FPanel);
                break;
            }
    UpdateElemData(true);
    ContourChanged();
}

void TFurnPanelCustomEditor::ReplaceButt(const IButtMaterial &New, TFurnButt &Cur, TFurnPanel *APanel)
{
    // A material with an edging is not put on a band that has no profile; such a band keeps its
    // old material.
    if (!New.Edging().isEmpty() && !Cur.Profile())
        return;
    // An allowance above 0.001 replaces the band's, one below -0.001 sets it to 0, and one in
    // between keeps it. For a band with 1, a material with 0.5 gives 0.5, one with -1 gives 0 and
    // one with 0 leaves 1.
    double allowance = Cur.Allowance();
    if (New.Allowance() > 0.001)
        allowance = New.Allowance();
    else if (New.Allowance() < -0.001)
        allowance = 0;
    // A clip mode other than the two tested here leaves the band's own setting.
    bool clip = Cur.ClipPanel();
    if (New.ClipPanel() == bcmClip)
        clip = true;
    else if (New.ClipPanel() == bcmNotClip)
        clip = false;
    // A new material does not move the band in the banding order.
    const int tag = Cur.Tag();
    // The conversion rewrites the allowance, the clipping and the tag from the material, so the
    // values worked out above are set after it. Left alone, the tag would become 999999 and send
    // the band to the end of the banding order.
    TRevetSide2DAction::ConvertButt(Cur, New, APanel);
    Cur.SetAllowance(allowance);
    Cur.SetClipPanel(clip);
    Cur.SetTag(tag);
}

// --- checks ------------------------------------------------------------------------------

bool TFurnPanelCustomEditor::CheckPanelContour(TFurnPanel *APanel, T2DElemList &Contour,
                                               TContourEditorAction *ContourEditor,
                                               IActionNotificationWindow *NotifyWnd)
{
    // Contour is expected in the panel's own XY. A true result means no fault was found. The
    // checks do not stop at the first fault, so one call reports them together.
    bool result = CheckContour(Contour, actCloset, 1, -1, NotifyWnd, ContourEditor, APanel);
    if (!APanel)
        return result;
    T2DPoint mn{0, 0}, mx{0, 0};
    if (Contour.Count() > 0)
        Contour.Gabarits(mn, mx);
    // The width is measured across the texture: along Y for a horizontal one, along X otherwise.
    // Taking off 0.001 lets a contour of exactly the material's width pass: 2800 gives 2799.999,
    // which a material of 2800 covers.
    double w = (APanel->TextureOrientation() == ftoHorizontal ? mx.y - mn.y : mx.x - mn.x) - 0.001;
    // Without a window the fault still turns the result false, and just the message is dropped. A
    // hidden window is opened before the first message is added.
    const auto fault = [&](const QString &Text) {
        result = false;
        if (!NotifyWnd)
            return;
        if (!NotifyWnd->Visible())
            NotifyWnd->Open(TranslateText("Ошибки контура"));
        NotifyWnd->Add(std::make_unique<TActionObjectNotify>(Text, APanel));
    };
    // A material width of 0.001 or less means no limit and raises no fault.
    const auto widthFault = [&](double MtWidth) {
        if (MtWidth > 0.001 && MtWidth < w)
            fault(Format(TranslateText("Ширина контура превышает ширину погонного материала (%g мм)"), MtWidth));
    };
    widthFault(APanel->MaterialWidth());
    // A bent panel is checked in its flat state: the contour's X extent may exceed the summed
    // length of the bending path by no more than 0.001.
    if (const T2DElemList *path = APanel->BentContour(); path && APanel->Bent()) {
        double len = 0;
        for (const T2DElement *e : *path)
            len += e->ObjLength();
        if (len + 0.001 < mx.x - mn.x)
            fault(Format(TranslateText("Длина развертки превышает длину траектории (%g мм)"), len));
    }
    // The plastics on the panel are held to the same width rule as its main material.
    for (int i = 0; i < APanel->Plastics().Count(); ++i)
        widthFault(APanel->Plastics()[i]->MaterialWidth());
    return result;
}

bool TFurnPanelCustomEditor::CheckEditedContour()
{
    if (!FPanel || !EditContour())
        return TContourCheckEditorAction::CheckEditedContour();
    IActionNotificationWindow *wnd = Options() ? Options()->NotifyWnd() : nullptr;
    // Emptied first, so that messages of an earlier check do not mix with the new ones.
    if (wnd)
        wnd->Clear();
    // In element order, so that the faults name the edited elements.
    T2DElemList copy;
    copy.Assign(*EditContour());
    // The check compares extents along the panel's axes, so the contour is brought back from
    // contour coordinates.
    copy.Transform(Invert2DMatrix(ContMatrix()));
    return !CheckPanelContour(FPanel, copy, this, wnd);
}

// --- band signs ---------------------------------------------------------------------------

void TFurnPanelCustomEditor::UpdateButtsSpecznaks()
{
    // The element under the cursor may be a sign about to go.
    SetCurElem(nullptr);
    if (!FPanel || !EditContour()) {
        FButtData.Clear();
        FInfoData.Clear();
        return;
    }
    TButtSignsSource src;
    src.Panel = FPanel;
    src.Contour = EditContour();
    src.ContMatrix = ContMatrix();
    // WriteBands rather than WriteBack, so that filling a temporary copy leaves FPanelButtsExists
    // and FPanelCutsExists alone.
    src.WriteBack = [this](TFurnPanel &Copy) { WriteBands(Copy); };
    src.DrawingMode = FShowFullInfo;
    src.ShowButtsNumbers = FShowButtsNumbers;
    src.DrawSpecznaks = FDrawSpecznaks;
    ::UpdateButtsSpecznaks(src, FButtData, FInfoData);
    // The generator draws in banding order, as the copy lists the bands; a
    // sign is picked by its band's number, which runs over the sides.
    const std::vector<TFurnButt *> all = AllButts();
    const int n = int(all.size());
    // The reordering below needs exactly one sign for each band. That does not hold in drawing
    // mode, where there are no signs, or when the generator draws nothing; the list then stays as
    // it came.
    if (FButtData.Count() != n)
        return;
    // Lists the band numbers in drawing order. If bands 0, 1, 2 have tags 2, 0, 1, it becomes 1,
    // 2, 0: the first sign drawn belongs to band 1.
    std::vector<int> drawnNumber(all.size());
    std::iota(drawnNumber.begin(), drawnNumber.end(), 0);
    std::stable_sort(drawnNumber.begin(), drawnNumber.end(),
                     [&all](int a, int b) { return all[size_t(a)]->Tag() < all[size_t(b)]->Tag(); });
    std::vector<std::unique_ptr<T2DElement>> byNumber(all.size());
    // Signs are taken out from the end, so the indexes of the remaining ones hold, and each goes
    // to its band's slot. With 1, 2, 0 above, sign 0 goes to slot 1, sign 1 to slot 2 and sign 2
    // to slot 0. FButtData is empty afterwards and is refilled in number order.
    for (int j = n - 1; j >= 0; --j)
        byNumber[size_t(drawnNumber[size_t(j)])].reset(FButtData.Extract(j));
    for (auto &sign : byNumber)
        FButtData.Add(std::move(sign));
}

void TFurnPanelCustomEditor::FullInfoClick(IDynControl *)
{
    // The tool, the selection and the current element are let go before the rebuild, since they
    // may refer to signs that it replaces.
    FinishChild();
    ClearSelection();
    SetCurElem(nullptr);
    FShowFullInfo = FBtnFullInfo && FBtnFullInfo->Checked();
    UpdateButtsSpecznaks();
    ViewAll(false, false);
}

void TFurnPanelCustomEditor::ButtsNumbersClick(IDynControl *)
{
    FinishChild();
    ClearSelection();
    SetCurElem(nullptr);
    // The flag is read back from the button, so the handler also serves calls from code after
    // SetChecked, as in LoadData. Without a button the numbers are off.
    FShowButtsNumbers = FBtnButtsNumbers && FBtnButtsNumbers->Checked();
    UpdateButtsSpecznaks();
    ViewAll(false, false);
}

void TFurnPanelCustomEditor::SaveData(TXmlNode *Node)
{
    TContourEditorAction::SaveData(Node);
    Node->WriteBool("ShowFullInfo", FShowFullInfo, false);
    Node->WriteBool("ShowButtsNumbers", FShowButtsNumbers, false);
}

void TFurnPanelCustomEditor::LoadData(TXmlNode *Node)
{
    TContourEditorAction::LoadData(Node);
    const bool full = Node->ReadBool("ShowFullInfo", false);
    const bool numbers = Node->ReadBool("ShowButtsNumbers", false);
    // The buttons are set before the handlers run, because these take the flags from the buttons.
    // The direct assignments below cover an editor without buttons, where no handler is called.
    if (FBtnFullInfo)
        FBtnFullInfo->SetChecked(full);
    if (FBtnButtsNumbers)
        FBtnButtsNumbers->SetChecked(numbers);
    FShowFullInfo = full;
    FShowButtsNumbers = numbers;
    if (FBtnFullInfo)
        FullInfoClick(FBtnFullInfo);
    if (FBtnButtsNumbers)
        ButtsNumbersClick(FBtnButtsNumbers);
}

void TFurnPanelCustomEditor::SetupCamera()
{
    if (!AnimateCamera) {
        // The current element may be one of the signs cleared next.
        SetCurElem(nullptr);
        FButtData.Clear();
        FInfoData.Clear();
    }
    TContourEditorAction::SetupCamera();
    // Until this is set, a rebuild draws neither signs nor the panel drawing, so the calls made by
    // EditPanel before the first camera set-up produce nothing. The rebuild right after it brings
    // in the first ones.
    FDrawSpecznaks = true;
    UpdateButtsSpecznaks();
}

T2DElement *TFurnPanelCustomEditor::ElemUnderCursor()
{
    // The contour's own elements win over signs. A sign is considered only when the base finds
    // nothing, and the panel drawing in FInfoData is not searched here.
    if (T2DElement *e = TContourEditorAction::ElemUnderCursor())
        return e;
    if (FButtData.Count() == 0)
        return nullptr;
    // The search distance is given in pixels and converted, so it looks the same at any zoom. It
    // shrinks with every hit, which leaves the nearest sign; at equal distances the earlier one
    // stays.
    double dist = PixelsToModel(EdgeSearchDistance());
    T2DElement *found = nullptr;
    const T2DPoint p = GetCurPoint2D();
    for (T2DElement *s : FButtData) {
        const double d = s->DistanceToPoint(p);
        if (d < dist) {
            dist = d;
            found = s;
        }
    }
    return found;
}

bool TFurnPanelCustomEditor::ContourGabarits(T2DPoint &Min, T2DPoint &Max) const
{
    // Without extents from the base the signs are not measured either, and the result is false.
    if (!TContourEditorAction::ContourGabarits(Min, Max))
        return false;
    for (const T2DElemList *l : {&FButtData, &FInfoData})
        if (l->Count() > 0) {
            T2DPoint a, b;
            l->Gabarits(a, b);
            // The box grows and does not shrink: a contour from (0, 0) to (600, 400) with a sign
            // from (-30, 100) to (0, 160) gives (-30, 0) to (600, 400).
            Min = T2DPoint{std::min(Min.x, a.x), std::min(Min.y, a.y)};
            Max = T2DPoint{std::max(Max.x, b.x), std::max(Max.y, b.y)};
        }
    return true;
}

void TFurnPanelCustomEditor::AfterDrawModel(TRenderer *Renderer)
{
    // The signs and the panel drawing are drawn before whatever the base adds here.
    for (const T2DElemList *l : {&FButtData, &FInfoData})
        for (const T2DElement *e : *l)
            DrawElem(e, LineColor, false, AuxLineWidth);
    TContourEditorAction::AfterDrawModel(Renderer);
}

void TFurnPanelCustomEditor::KeyUp(uint16_t &Key, TShiftState Shift)
{
    // Remembered before the base call, which receives Key by reference and may change it. Space
    // ends a running tool and is then set to 0, so that the caller does not act on it again.
    const bool space = Key == VK_SPACE;
    if (space && ChildAction()) {
        FinishChild();
        ClearSelection();
        SetCurElem(nullptr);
    }
    TContourEditorAction::KeyUp(Key, Shift);
    if (space)
        Key = 0;
}

// --- finishing ------------------------------------------------------------------------------

bool TFurnPanelCustomEditor::ContourDiffersFromPanel() const
{
    if (!FPanel || !EditContour())
        return false;
    // The comparison is made on a copy brought to the panel's XY, so the edited contour is not
    // touched.
    T2DElemList now;
    now.Assign(*EditContour());
    now.Transform(Invert2DMatrix(ContMatrix()));
    const T2DElemList &old = FPanel->Contour();
    if (now.Count() != old.Count())
        return true;
    for (int i = 0; i < now.Count(); ++i) {
        T2DElement *a = now.Objects(i);
        // Data and Tag are taken over from the panel's element first, because the editor puts its
        // own records there. What remains to be compared is then the element itself, not its
        // bookkeeping.
        a->Data = old.Objects(i)->Data;
        a->Tag = old.Objects(i)->Tag;
        if (!SameElement2D(*a, *old.Objects(i)))
            return true;
    }
    return false;
}

void TFurnPanelCustomEditor::FinishEditing()
{
    // With nothing to undo and no band change there is nothing to write. Otherwise the contours
    // are compared, since a series of edits may have led back to the panel's own shape.
    if (FPanel && !Canceled() && (CanUndo() || FButtsChanged)) {
        const bool contour = ContourDiffersFromPanel();
        if (contour || FButtsChanged) {
            QString caption;
            if (contour && FButtsChanged)
                caption = TranslateText("Редактирование контура и облицовки панели");
            else if (FButtsChanged)
                caption = TranslateText("Редактирование облицовки панели");
            else
                caption = TranslateText("Редактирование контура панели");
            // Changing has to come before ClearParams and WriteBack, so that the undo step is
            // opened while the panel still has its old state.
            if (Undo())
                Undo()->Changing(FPanel, caption);
            if (auto *pp = dynamic_cast<TParamFurnPanel *>(FPanel))
                pp->ClearParams();
            WriteBack(FPanel);
        }
    }
    // Taken before the base finishes, for the loop that detaches the records afterwards. That loop
    // clears a Data pointer only when it equals one of this editor's records, so other values
    // stay.
    TFurnPanel *panel = FPanel;
    TContourEditorAction::FinishEditing();
    // The written contour took the elements' references to banding records
    // that go with the editor.
    if (panel)
        for (T2DElement *e : panel->Contour())
            if (e && std::any_of(FContourDataList.begin(), FContourDataList.end(),
                                 [e](const auto &d) { return d.get() == e->Data; }))
                e->Data = nullptr;
}

void TFurnPanelCustomEditor::StepHistory(bool Back)
{
    auto *tool = dynamic_cast<TRevetSide2DAction *>(ChildAction());
    // The tool is restarted only if it is the band tool and was set to finish the editor along
    // with itself. Any other child action is left to the base.
    const bool restart = tool && tool->FinishContourEditor();
    std::shared_ptr<IButtMaterial> mt;
    TDynChangeEvent change;
    if (restart) {
        // The band tool ends without ending the editor and starts again.
        mt = tool->ButtMt();
        // The material and the callback are copied out before FinishChild, because the tool may
        // not be used after it.
        change = tool->ChangeButtParams();
        tool->SetFinishContourEditor(false);
        FinishChild();
    }
    if (Back)
        TContourEditorAction::UndoLast();
    else
        TContourEditorAction::RedoLast();
    if (!restart)
        return;
    // The new tool receives the same material, callback and finish flag, so banding goes on where
    // it was before the step. A null from RunTool leaves the editor without a tool.
    if (auto *n = RunTool<TRevetSide2DAction>()) {
        n->SetButtMt(mt);
        n->SetChangeButtParams(change);
        n->SetFinishContourEditor(true);
    }
}

void TFurnPanelCustomEditor::UndoLast()
{
    StepHistory(true);
}

void TFurnPanelCustomEditor::RedoLast()
{
    StepHistory(false);
}

// --- band tools ---------------------------------------------------------------------------

void TFurnPanelCustomEditor::RevetSide(std::shared_ptr<IButtMaterial> Mt, TDynChangeEvent ChangeMt)
{
    // The material and the callback are handed over only when RunTool returns a tool.
    if (auto *t = RunTool<TRevetSide2DAction>()) {
        t->SetButtMt(std::move(Mt));
        t->SetChangeButtParams(ChangeMt);
    }
}

void TFurnPanelCustomEditor::DeleteSide()
{
    RunTool<TDeleteSide2DAction>();
}

void TFurnPanelCustomEditor::ChangeSide()
{
    RunTool<TChangeSide2DAction>();
}

void TFurnPanelCustomEditor::ButtsOrder()
{
    // Signs exist only outside drawing mode, so that mode is switched off first. SetChecked is
    // followed by a direct call of the handler, which brings the flag and the signs up to date.
    if (FBtnFullInfo) {
        FBtnFullInfo->SetChecked(false);
        FullInfoClick(FBtnFullInfo);
    } else
        FShowFullInfo = false;
    // Rereads the button's present state and does not switch the numbers on.
    if (FBtnButtsNumbers)
        ButtsNumbersClick(FBtnButtsNumbers);
    // Started last, because both click handlers above end the running child action.
    RunTool<TButtsOrder2DAction>();
}

// ===========================================================================
// TFurnPanelEditor

void TFurnPanelEditor::Created()
{
    TFurnPanelCustomEditor::Created();
    // The buttons are added only when no finish button exists yet, so they do not appear twice.
    if (!FinishBtn())
        AddFinishCancelButtons();
}
