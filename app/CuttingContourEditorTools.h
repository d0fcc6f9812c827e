// The tools of the cutting-door editor. Each writes its change into the cut
// list of the edited layout (never only into the drawn contour, which the
// page rebuilds from the cuts), and finds the lines it keeps between clicks
// again through their cuts after a rebuild, or starts over.
#pragma once

#include "app/CuttingContourEditor.h"
#include "editing/ContourAuxTools.h"
#include "editing/ContourRectTool.h"

class TDoorParamsCuttingDoor;
class TDoorParamsCuttingDoorCut;
class IDynInteger;
class IDynSeparator;

// What every cutting tool reaches: its editor and the edited layout.
template <class Base>
class TCuttingTool : public Base, public ICuttingTool
{
public:
    using Base::Base;
    TCuttingContourEditorAction *CuttingEditor() const { return CuttingEditorOf(this->Editor()); }
    TDoorParamsCuttingDoor *GetDoor() const { return CuttingEditor()->Door(); }
    void ContourRebuilt() override {}

protected:
    // A line of a cut under the cursor, which a tool may cut.
    T2DElement *CuttableUnderCursor() const
    {
        T2DElement *e = this->GetElemUnderCursor();
        return CuttingEditor()->IsCuttable(e) ? e : nullptr;
    }
};

// One cut per two clicks.
class TCuttingAddLineSubAction : public TCuttingTool<TAddSubAction>
{
public:
    using TCuttingTool::TCuttingTool;
    QString ClassName() const override { return QStringLiteral("TCuttingAddLineSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    const T2DLine *NewLine() const noexcept { return FNewLine.get(); }

private:
    void FirstStep();

    std::unique_ptr<T2DLine> FNewLine;
};

// Perpendiculars from clicked points onto the line through a chosen line.
class TCuttingAddPerpendicularSubAction : public TCuttingTool<TAddSubAction>
{
public:
    using TCuttingTool::TCuttingTool;
    QString ClassName() const override { return QStringLiteral("TCuttingAddPerpendicularSubAction"); }
    void Created() override;
    void DoneAction() override;
    void UpdateHint() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void ContourRebuilt() override;

    const T2DElement *Chosen() const noexcept { return FElem; }
    const T2DLine *Preview() const noexcept { return FPerpendicular.get(); }

private:
    std::unique_ptr<T2DLine> Perpendicular(const T2DPoint &P) const;

    T2DElement *FElem = nullptr;
    const TDoorParamsCuttingDoorCut *FElemCut = nullptr;
    T2DElement *FCurElem = nullptr;
    std::unique_ptr<T2DLine> FPerpendicular;
};

// Construction lines: one construction step at a time.
class TCuttingAuxiliarySubAction : public TCuttingTool<TContourSubAction>
{
public:
    using TCuttingTool::TCuttingTool;
    QString ClassName() const override { return QStringLiteral("TCuttingAuxiliarySubAction"); }
    void Created() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void ChildFinishing() override;

    TAuxiliarySubActionMode Mode() const noexcept { return FMode; }
    void SetMode(TAuxiliarySubActionMode Value);
    IDynButton *DeleteButton() const noexcept { return FDelAux; }
    // The button of a mode (1, 3, 4, 5), nil for the others.
    IDynButton *ModeButton(int Mode) const;

private:
    void ModeClick(IDynControl *Sender);
    void DelAuxClick(IDynControl *Sender);

    IDynButton *FInclinedLine = nullptr;
    IDynButton *FPerpLine = nullptr;
    IDynButton *FBiSectorLine = nullptr;
    IDynButton *FParalLine = nullptr;
    IDynButton *FDelAux = nullptr;
    TAuxiliarySubActionMode FMode = samNone;
};

// A construction line through a point, its direction given by a second point.
class TCuttingAuxInclinedLineSubAction : public TAuxSubSubAction
{
public:
    using TAuxSubSubAction::TAuxSubSubAction;
    QString ClassName() const override { return QStringLiteral("TCuttingAuxInclinedLineSubAction"); }
    void Created() override;
    void DoneAction() override;
    void UpdateHint() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    const TAuxLine *Line() const noexcept { return FAuxElem1.get(); }

private:
    void Stretch(const T2DPoint &Towards);

    T2DPoint FSrcPos{0, 0};
    std::unique_ptr<TAuxLine> FAuxElem1;
};

// A construction line parallel to a chosen line, through the cursor.
class TCuttingAuxParallelSubAction : public TAuxSubSubAction
{
public:
    using TAuxSubSubAction::TAuxSubSubAction;
    QString ClassName() const override { return QStringLiteral("TCuttingAuxParallelSubAction"); }
    void Created() override;
    void DoneAction() override;
    void UpdateHint() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;

    const T2DLine *Source() const noexcept { return FSrcElem.get(); }
    const TAuxLine *Preview() const noexcept { return FAuxElem.get(); }

private:
    std::unique_ptr<T2DLine> FSrcElem;
};

// A rectangle of four cuts; no typed sizes.
class TCuttingAddRectSubAction : public TCuttingTool<TAddRectSubAction>
{
public:
    using TCuttingTool::TCuttingTool;
    QString ClassName() const override { return QStringLiteral("TCuttingAddRectSubAction"); }

protected:
    void UpdateStep(int Step) override;
    void AddRectangle() override;
};

// Cuts away the piece of a line between its neighbouring crossings.
class TCuttingCutElemSubAction : public TCuttingTool<TContourSubAction>
{
public:
    using TCuttingTool::TCuttingTool;
    QString ClassName() const override { return QStringLiteral("TCuttingCutElemSubAction"); }
    void Created() override;
    void DoneAction() override;
    void UpdatePreview() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void ContourRebuilt() override;

    const T2DLine *CutPart() const noexcept { return FCutPart.get(); }

private:
    T2DElement *FSrcElem = nullptr;
    std::unique_ptr<T2DLine> FCutPart;
};

// Splits a line into N equal cuts, or marks the N + 1 points for snapping.
class TCuttingCutElemNPartsSubAction : public TCuttingTool<TContourSubAction>
{
public:
    using TCuttingTool::TCuttingTool;
    QString ClassName() const override { return QStringLiteral("TCuttingCutElemNPartsSubAction"); }
    void Created() override;
    void DoneAction() override;
    void UpdateHint() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void ContourRebuilt() override;

    IDynButton *PointsButton() const noexcept { return FRazbitTochki; }
    IDynButton *DivideButton() const noexcept { return FRazbitNaN; }
    IDynInteger *CountField() const noexcept { return FCount; }
    IDynFloat *AngleField() const noexcept { return FAngle; }
    // The number of parts: the field's (2 to MaxCutParts), 6 without a panel.
    int Count() const;

private:
    void FirstStep();
    void ModeClick(IDynControl *Sender);
    void CountChanged(IDynControl *Sender);

    T2DElement *FSrcElem = nullptr;
    std::unique_ptr<T2DElement> FCutElem;
    int FPointNum = 0;
    IDynButton *FRazbitTochki = nullptr;
    IDynButton *FRazbitNaN = nullptr;
    IDynInteger *FCount = nullptr;
    IDynFloat *FAngle = nullptr;
    IDynSeparator *FSeparator = nullptr;
    // The count last taken, shown again when a typed one is refused.
    int FLastCount = 6;
};

// Cuts a line at two points and deletes the part between them.
class TCuttingElem2Points : public TCuttingTool<TContourSubAction>
{
public:
    using TCuttingTool::TCuttingTool;
    QString ClassName() const override { return QStringLiteral("TCuttingElem2Points"); }
    void Created() override;
    void DoneAction() override;
    void UpdateHint() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void ContourRebuilt() override;

    int Step() const noexcept { return FPointNum; }

private:
    void FirstStep();
    void Split();

    T2DElement *FSrcElem = nullptr;
    const TDoorParamsCuttingDoorCut *FSrcCut = nullptr;
    std::unique_ptr<T2DElement> FCutElem;
    int FPointNum = 0;
    T2DPoint FFirstPoint{0, 0}, FSecondPoint{0, 0};
};

// Splits every line a secant crosses.
class TCuttingElemsByElemSubAction : public TCuttingTool<TContourSubAction>
{
public:
    using TCuttingTool::TCuttingTool;
    QString ClassName() const override { return QStringLiteral("TCuttingElemsByElemSubAction"); }
    void Created() override;
    void UpdatePreview() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void ContourRebuilt() override;

    const T2DElement *Secant() const noexcept { return FSelectedElem; }
    IDynButton *ApplyButton() const noexcept { return FApply; }
    IDynButton *ApplyMenu() const noexcept { return FApplyContext; }
    // The "Закончить" command.
    void Split(IDynControl *Sender = nullptr);

private:
    void FirstStep();
    void ShowApply();

    T2DElement *FFocusedElem = nullptr;
    T2DElement *FSelectedElem = nullptr;
    const TDoorParamsCuttingDoorCut *FSelectedCut = nullptr;
    IDynButton *FApply = nullptr;
    IDynButton *FApplyContext = nullptr;
};

// Trims or extends lines to a boundary line; the indicated part stays.
class TCuttingElemByElemSubAction : public TCuttingTool<TContourSubAction>
{
public:
    using TCuttingTool::TCuttingTool;
    QString ClassName() const override { return QStringLiteral("TCuttingElemByElemSubAction"); }
    void Created() override;
    void DoneAction() override;
    void UpdateHint() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void UpdatePreview() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void ContourRebuilt() override;

    const T2DElement *Boundary() const noexcept { return FSeparateElem; }
    const T2DElement *Crop() const noexcept { return FCropElem.get(); }
    IDynButton *ApplyButton() const noexcept { return FApply; }
    IDynButton *DynamicButton() const noexcept { return FDynamic; }
    // The "Закончить" command: the boundary is dropped.
    void FirstStep(IDynControl *Sender = nullptr);

private:
    void DynamicClick(IDynControl *Sender);

    T2DElement *FSeparateElem = nullptr;
    const TDoorParamsCuttingDoorCut *FSeparateCut = nullptr;
    std::unique_ptr<T2DElement> FCropElem;
    T2DElement *FFocusedElem = nullptr;
    IDynButton *FApply = nullptr;
    IDynButton *FDynamic = nullptr;
};
