// Tools that change existing elements of the contour: dragging a shared end
// point, and editing one element by its handles and typed values. Both work
// on copies and write back once, as one history step.
#pragma once

#include "editing/ContourSubAction.h"

class IDynSeparator;

class TPointEditSubAction : public TObjListEditSubAction
{
public:
    using TObjListEditSubAction::TObjListEditSubAction;
    QString ClassName() const override { return QStringLiteral("TPointEditSubAction"); }
    // Takes every element end lying at P; false when there is none.
    bool EditPoint(const T2DPoint &P);
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;

private:
    T2DPoint FSrcPos{0, 0};
};

class TElemEditorSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TElemEditorSubAction"); }
    bool EditsSelection() const override { return true; }
    void EditElem(T2DElement *Elem);
    T2DElement *OrigElem() const noexcept { return FOrigElem; }
    const T2DElement *WorkingCopy() const noexcept { return FElem.get(); }
    TEditedPoint EditPoint() const noexcept { return FEditPoint; }

    void Created() override;
    void DoneAction() override;
    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void Paint2D() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;

    // 0 length, 1 symmetric length, 2 angle, 3 length and angle.
    int LineMode() const;
    IDynButton *LineButton(int Index) const { return FLineBtns.at(size_t(Index)); }
    IDynButton *RadiusButton() const noexcept { return FBtnChangleRadius; }
    IDynButton *AngleArcButton() const noexcept { return FBtnChangleAngleArc; }
    IDynButton *SymAngleArcButton() const noexcept { return FBtnSymChangleAngleArc; }
    IDynFloat *LengthField() const noexcept { return FLength; }
    IDynFloat *AngleField() const noexcept { return FAngle; }
    IDynFloat *RadiusField() const noexcept { return FRadius; }
    IDynFloat *DiameterField() const noexcept { return FDiameter; }

private:
    bool PickHandle(const T2DPoint &P);
    void ModeButtonChanged(IDynControl *Sender);
    void ValueChanged(IDynControl *Sender);
    void UpdateControls();
    void UpdateRadiusFields();
    void ApplyEdit();
    void MoveLineEnd(const T2DPoint &C);
    void MoveArcEnd(const T2DPoint &C);
    bool TypedLine();
    bool TypedArc();

    std::vector<IDynButton *> FLineBtns;
    IDynButton *FBtnChangleRadius = nullptr;
    IDynButton *FBtnChangleAngleArc = nullptr;
    IDynButton *FBtnSymChangleAngleArc = nullptr;
    int FNumButton1 = 0;
    int FNumButton2 = 0;
    IDynSeparator *FSep1 = nullptr;
    std::unique_ptr<T2DElement> FElem;
    T2DElement *FOrigElem = nullptr;
    TEditedPoint FEditPoint = epNone;
    T2DPoint FOldPos{0, 0};
    T2DPoint FArcCenter{0, 0};
    IDynFloat *FRadius = nullptr;
    IDynFloat *FDiameter = nullptr;
    IDynFloat *FLength = nullptr;
    IDynFloat *FAngle = nullptr;
    bool FNeedFinish = false;
    bool FSelectPoint = false;
};

// Places an arc's centre so that it sweeps A from Pos1 to Pos2.
void SetArcCenterForAngle(T2DArc &Arc, double A);
