// The edge-banding tools of the panel editor: applying a band material to
// sides (one by one, chained into one piece for single-cut materials, or the
// whole contour), deleting bands by their signs, replacing the material of
// picked bands, and ordering the bands. Band signs are the nested lists of
// the editor's ButtData; a sign's index is its band's number.
#pragma once

#include "editing/ContourNestedAction.h"

#include <memory>
#include <vector>

class IButtMaterial;
class IButtMaterialBase;
class TFurnButt;
class TFurnPanel;
class TFurnPanelCustomEditor;

// The editor the band tools work for: the nearest panel editor up the chain.
TFurnPanelCustomEditor *FindPanelEditor(const TBaseAction *Action);

class TRevetSide2DAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    ~TRevetSide2DAction() override;
    QString ClassName() const override { return QStringLiteral("TRevetSide2DAction"); }

    // Rewrites a band record from a material; Panel may be nil.
    static void ConvertButt(TFurnButt &AButt, const IButtMaterial &Src, TFurnPanel *Panel);

    const std::shared_ptr<IButtMaterial> &ButtMt() const noexcept { return FButtMaterial; }
    // "Облицевать весь контур" is offered only for materials applied side by side.
    void SetButtMt(std::shared_ptr<IButtMaterial> Value);
    const TDynChangeEvent &ChangeButtParams() const noexcept { return FChangeButtParams; }
    void SetChangeButtParams(const TDynChangeEvent &Value);
    bool FinishContourEditor() const noexcept { return FFinishContourEditor; }
    void SetFinishContourEditor(bool Value) noexcept { FFinishContourEditor = Value; }

    void AddButtToElem(T2DElement *Elem);
    void EndCut(IDynControl *Sender = nullptr);
    void RevetAll(IDynControl *Sender = nullptr);
    bool ChainOpen() const noexcept { return FCutIndex >= 0; }
    int CutIndex() const noexcept { return FCutIndex; }
    T2DElement *OfferedElem() const noexcept { return FOriginalElem; }
    IDynButton *EndCutBtn() const noexcept { return FEndCut; }
    IDynButton *SideAllBtn() const noexcept { return FSideAll; }
    IDynButton *ChangeParBtn() const noexcept { return FMenuChangePar; }

    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;

private:
    TFurnPanelCustomEditor *PanelEditor() const;
    std::unique_ptr<T2DElement> FCurElem;
    T2DElement *FOriginalElem = nullptr;
    std::vector<T2DElement *> FElemList;
    T2DPoint FCutStart{0, 0}, FCutEnd{0, 0};
    std::shared_ptr<IButtMaterial> FButtMaterial;
    IDynButton *FEndCut = nullptr;
    IDynButton *FSideAll = nullptr;
    IDynButton *FMenuChangePar = nullptr;
    int FCutIndex = -1;
    TDynChangeEvent FChangeButtParams;
    bool FFinishContourEditor = false;
};

// The band tools other than applying run inside the running tool.
class TPanelBandSubAction : public TContourNestedAction
{
public:
    using TContourNestedAction::TContourNestedAction;
    TFurnPanelCustomEditor *PanelEditor() const;
};

class TDeleteSide2DAction : public TPanelBandSubAction
{
public:
    using TPanelBandSubAction::TPanelBandSubAction;
    ~TDeleteSide2DAction() override;
    QString ClassName() const override { return QStringLiteral("TDeleteSide2DAction"); }

    bool FinishContourEditor() const noexcept { return FFinishContourEditor; }
    void SetFinishContourEditor(bool Value) noexcept { FFinishContourEditor = Value; }
    void DeleteAllClick(IDynControl *Sender = nullptr);
    void FinishClick(IDynControl *Sender = nullptr);
    T2DElement *OfferedSign() const noexcept { return FOriginalElem; }

    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;

private:
    bool DirectlyUnderEditor() const;
    std::unique_ptr<T2DElement> FCurElem;
    T2DElement *FOriginalElem = nullptr;
    bool FFinishContourEditor = false;
    IDynButton *FFinishBtn = nullptr;
    IDynButton *FButtonDeleteAll = nullptr;
};

class TChangeSide2DAction : public TPanelBandSubAction
{
public:
    using TPanelBandSubAction::TPanelBandSubAction;
    ~TChangeSide2DAction() override;
    QString ClassName() const override { return QStringLiteral("TChangeSide2DAction"); }

    void ChangeClick(IDynControl *Sender = nullptr);
    std::shared_ptr<IButtMaterialBase> GetSelectedMaterials(bool Selected);
    void ApplyReplacement(const IButtMaterialBase &Old, const IButtMaterialBase &New, bool Selected);
    const std::vector<T2DElement *> &SelectedElems() const noexcept { return FSelectedElems; }
    IDynButton *ChangeBtn() const noexcept { return FButtonChange; }

    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;

private:
    std::unique_ptr<T2DElement> FCurElem;
    T2DElement *FOriginalElem = nullptr;
    std::vector<T2DElement *> FSelectedElems;
    T2DElemList FSelectedElemsCopies;
    IDynButton *FButtonChange = nullptr;
};

class TButtsOrder2DAction : public TPanelBandSubAction
{
public:
    using TPanelBandSubAction::TPanelBandSubAction;
    QString ClassName() const override { return QStringLiteral("TButtsOrder2DAction"); }
    void Created() override;
    void Execute() override;
};
