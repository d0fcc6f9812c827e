// The panel contour and edge-banding editor: the contour editor over a
// furniture panel whose contour elements carry the bands and grooves of their
// sides, so that splitting, deleting, undoing and redoing keep the banding in
// step with the contour. Finishing writes contour and bands back to the panel
// as one model undo step.
//
// Ownership: every banding record of an element (TContourEditorElemData)
// belongs to the editor's FContourDataList; element Data only refers to it,
// so history snapshots and element copies may share a record safely until
// UpdateElemData gives each piece its own.
#pragma once

#include "editing/ContourCheck.h"
#include "editing/DynParameters.h"
#include "furniture/FurnParts.h"

#include <memory>
#include <utility>
#include <vector>

class IActionNotificationWindow;
class IButtMaterial;
class IButtMaterialBase;
class TFurnPanel;

// The bands and grooves of one contour element.
class TContourEditorElemData : public TObject
{
public:
    TContourEditorElemData();
    ~TContourEditorElemData() override;
    TContourEditorElemData(const TContourEditorElemData &) = delete;
    TContourEditorElemData &operator=(const TContourEditorElemData &) = delete;

    TFurnButtList &Butts() const noexcept { return *FButts; }
    TFurnCutList &Cuts() const noexcept { return *FCuts; }
    // Both lists become copies of Src's (tags and checks included).
    void Assign(const TContourEditorElemData &Src);
    void Clear();

private:
    std::unique_ptr<TFurnButtList> FButts;
    std::unique_ptr<TFurnCutList> FCuts;
};

// The edited contour of the panel editor: beside every contour snapshot, a
// copy of every element's banding, restored with it.
class TFurnPanelUndo : public TEditedContour
{
public:
    explicit TFurnPanelUndo(T2DElemList *Aux);
    ~TFurnPanelUndo() override;

    void Changed() override;
    void Undo() override;
    void Redo() override;

private:
    using TEntry = std::vector<std::unique_ptr<TContourEditorElemData>>;
    TEntry TakeEntry() const;
    static TEntry CopyEntry(const TEntry &Src);
    void PutEntry(int Index);
    std::vector<TEntry> FHistoryData;
};

class TFurnPanelCustomEditor : public TContourCheckEditorAction
{
public:
    using TContourCheckEditorAction::TContourCheckEditorAction;
    ~TFurnPanelCustomEditor() override;
    QString ClassName() const override { return QStringLiteral("TFurnPanelCustomEditor"); }

    // --- the edit run -------------------------------------------------------------------
    void EditPanel(TFurnPanel *APanel);
    TFurnPanel *Panel() const noexcept { return FPanel; }
    // Gives data to new elements and own copies to split pieces, renumbers
    // the bands and rebuilds their signs; MarkChanged counts it as a
    // banding change.
    void UpdateElemData(bool MarkChanged);
    // The bands and grooves of the edited contour into Target (element
    // index = element position); Target's bands are replaced, its grooves
    // appended to.
    void WriteBack(TFurnPanel *Target);
    bool PanelButtsExists() const noexcept { return FPanelButtsExists; }
    bool ButtsChanged() const noexcept { return FButtsChanged; }

    // --- bands ----------------------------------------------------------------------------
    // Band numbers run over the elements in order, each element's list in
    // order; a band sign's index in ButtData is its band's number.
    std::vector<TFurnButt *> AllButts() const;
    TFurnButt *ButtByNumber(int Number) const;
    int ButtNumber(const TFurnButt *Butt) const;
    // Sorts by tag, re-tags densely (a cut group shares one tag) and sorts
    // every element's list by tag.
    void RenumberButts();
    // Sorts every element's list by tag, leaving the tags as they are.
    void SortButtsByTag();
    // Frees the bands and every band that shares a cut index with one of them.
    void RemoveButts(const std::vector<TFurnButt *> &Bands);
    void RemoveButtsByNumbers(const std::vector<int> &Numbers);
    void ClearAllButts();
    // Every element without banding data gets an empty record.
    void AttachElemData(T2DElemList &List);
    TContourEditorElemData *NewElemData();
    static TContourEditorElemData *ElemData(const T2DElement *Elem);

    std::shared_ptr<IButtMaterialBase> GetButtMaterials(bool Selected) const;
    void ReplaceButtMaterials(const IButtMaterialBase &Old, const IButtMaterialBase &New, bool Selected);
    // Rewrites Cur from New, keeping its allowance and undercut unless New
    // sets them; a profile material leaves a band without profile as it is.
    static void ReplaceButt(const IButtMaterial &New, TFurnButt &Cur, TFurnPanel *APanel);
    // The width, bend-length and covering checks of a panel contour (in
    // panel coordinates); faults go to NotifyWnd when given.
    // The contour check comes first (short elements are dropped from Contour).
    static bool CheckPanelContour(TFurnPanel *APanel, T2DElemList &Contour, TContourEditorAction *ContourEditor,
                                  IActionNotificationWindow *NotifyWnd);
    // The panel's contour in its own coordinates, checked as a panel contour.
    bool CheckEditedContour() override;

    // --- band signs -----------------------------------------------------------------------
    virtual void UpdateButtsSpecznaks();
    T2DElemList &ButtData() noexcept { return FButtData; }
    T2DElemList &InfoData() noexcept { return FInfoData; }
    bool ShowFullInfo() const noexcept { return FShowFullInfo; }
    bool ShowButtsNumbers() const noexcept { return FShowButtsNumbers; }
    IDynButton *BtnFullInfo() const noexcept { return FBtnFullInfo; }
    IDynButton *BtnButtsNumbers() const noexcept { return FBtnButtsNumbers; }
    void FullInfoClick(IDynControl *Sender = nullptr);
    void ButtsNumbersClick(IDynControl *Sender = nullptr);

    // --- band tools -------------------------------------------------------------------------
    void RevetSide(std::shared_ptr<IButtMaterial> Mt, TDynChangeEvent ChangeMt);
    void DeleteSide();
    void ChangeSide();
    void ButtsOrder();

    bool FrontFaceForButts = false;
    bool ButtFaceSelected = false;

    // --- hooks ----------------------------------------------------------------------------
    void Created() override;
    void DoneAction() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void KeyUp(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;
    std::unique_ptr<TEditedContour> CreateEditedContour() override;
    void ContentChanged() override;
    T2DElement *ElemUnderCursor() override;
    bool ContourGabarits(T2DPoint &Min, T2DPoint &Max) const override;
    void DeleteSelection() override;
    void SetupCamera() override;
    void FinishEditing() override;
    void UndoLast() override;
    void RedoLast() override;

private:
    // The tool, or nil when it finished at once.
    template <class T>
    T *RunTool()
    {
        return dynamic_cast<T *>(RunSubAction(TActionClass::Of<T>()));
    }
    bool ContourDiffersFromPanel() const;
    // WriteBack without touching the editor: whether bands and grooves were
    // written.
    std::pair<bool, bool> WriteBands(TFurnPanel &Target) const;
    void StepHistory(bool Back);
    void FreeData();

    TFurnPanel *FPanel = nullptr;
    T2DElemList FButtData;
    T2DElemList FInfoData;
    std::vector<std::unique_ptr<TContourEditorElemData>> FContourDataList;
    bool FPanelButtsExists = false;
    bool FPanelCutsExists = false;
    bool FButtsChanged = false;
    bool FDrawSpecznaks = false;
    bool FShowFullInfo = false;
    bool FShowButtsNumbers = false;
    IDynButton *FBtnFullInfo = nullptr;
    IDynButton *FBtnButtsNumbers = nullptr;
};

// The panel editor with its finish and cancel buttons.
class TFurnPanelEditor : public TFurnPanelCustomEditor
{
public:
    using TFurnPanelCustomEditor::TFurnPanelCustomEditor;
    QString ClassName() const override { return QStringLiteral("TFurnPanelEditor"); }
    void Created() override;
};
