// Moving, rotating and mirroring the selection of the contour editor, in
// place or as copies. The tools take the selection over, preview working
// copies and give the same elements back as the selection when they end.
#pragma once

#include "editing/ContourSubAction.h"

class TSelectionEditSubAction : public TObjListEditSubAction
{
public:
    using TObjListEditSubAction::TObjListEditSubAction;
    bool EditsSelection() const override { return true; }
    void Created() override;
    void DoneAction() override;
};

class TTransformSubAction : public TSelectionEditSubAction
{
public:
    using TSelectionEditSubAction::TSelectionEditSubAction;
    void Created() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;

    IDynButton *CopyButton() const noexcept { return FCopy; }

protected:
    bool Copying() const { return TToolPanel::Checked(FCopy); }
    void Apply() { ApplyEdits(Copying(), true); }
    // Every working copy reset to its source, then transformed.
    void TransformCopies(const T2DMatrix &M);

    IDynButton *FCopy = nullptr;
};

class TMoveSubAction : public TTransformSubAction
{
public:
    using TTransformSubAction::TTransformSubAction;
    QString ClassName() const override { return QStringLiteral("TMoveSubAction"); }
    void Created() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    IDynFloat *DxField() const noexcept { return FDx; }
    IDynFloat *DyField() const noexcept { return FDy; }
    IDynFloat *AngleField() const noexcept { return FAngle; }

private:
    void ValueChanged(IDynControl *Sender);

    T2DPoint FSrcPoint{0, 0};
    bool FMoveStarted = false;
    IDynFloat *FDx = nullptr;
    IDynFloat *FDy = nullptr;
    IDynFloat *FAngle = nullptr;
};

class TRotateSubAction : public TTransformSubAction
{
public:
    using TTransformSubAction::TTransformSubAction;
    QString ClassName() const override { return QStringLiteral("TRotateSubAction"); }
    void Created() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    IDynFloat *AngleField() const noexcept { return FAngle; }

private:
    void AngleChanged(IDynControl *Sender);
    void AfterApply();

    T2DPoint FRotCenter{0, 0};
    T2DPoint FSrcPoint{0, 0};
    bool FCenterSelected = false;
    bool FRotStarted = false;
    IDynFloat *FAngle = nullptr;
};

class TSymmetrySubAction : public TTransformSubAction
{
public:
    using TTransformSubAction::TTransformSubAction;
    QString ClassName() const override { return QStringLiteral("TSymmetrySubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

private:
    void ResetAxis();
    void Mirror(const T2DPoint &P1, const T2DPoint &P2);
    // About the first point and the cursor (a vertical axis when they meet).
    void MirrorToCursor();

    std::unique_ptr<T2DLine> FSymmetryElem;
    T2DPoint FLinePos1{0, 0}, FLinePos2{0, 0};
    bool FPos1Assigned = false;
};
