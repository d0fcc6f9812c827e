// The chamfer tool of the contour editor: a straight face across the corner
// of two segments, by two lengths or by a length and an angle, with the
// segments optionally trimmed back to it. Each chamfer is one history step.
#pragma once

#include "editing/ContourSubAction.h"

class TFlatFaceSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TFlatFaceSubAction"); }
    void Created() override;
    void DoneAction() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    // Computes the chamfer from the picks and the panel; with Apply the
    // segments are trimmed to its ends. False when there is none.
    bool UpdateFlatFace(bool Apply);

    const T2DLine *FlatFace() const noexcept { return FFlatFace.get(); }
    const T2DElement *FirstPick() const noexcept { return FElem1; }
    const T2DElement *SecondPick() const noexcept { return FElem2; }
    IDynButton *TwoLengthButton() const noexcept { return F2Length; }
    IDynButton *LengthAngleButton() const noexcept { return FLengthAngle; }
    IDynButton *CutEndsButton() const noexcept { return FCutEnds; }
    IDynFloat *Length1Field() const noexcept { return FLength1; }
    IDynFloat *Length2Field() const noexcept { return FLength2; }
    IDynFloat *AngleField() const noexcept { return FAngle; }
    bool TwoLengthMode() const noexcept { return FTwoLength; }

private:
    void ModeChanged(IDynControl *Sender);
    void ValueChanged(IDynControl *Sender);
    void CutEndsChanged(IDynControl *Sender);
    void SetMode(bool TwoLength);

    T2DElement *FElem1 = nullptr;
    T2DElement *FElem2 = nullptr;
    T2DPoint FElemP1{0, 0};
    T2DPoint FElemP2{0, 0};
    T2DElement *FCurElem = nullptr;
    std::unique_ptr<T2DLine> FFlatFace;
    IDynButton *F2Length = nullptr;
    IDynButton *FLengthAngle = nullptr;
    IDynButton *FCutEnds = nullptr;
    IDynFloat *FLength1 = nullptr;
    IDynFloat *FLength2 = nullptr;
    IDynFloat *FAngle = nullptr;
    // The panel's state, kept here too so the tool runs without a panel.
    bool FTwoLength = true;
    bool FCutEndsValue = true;
    double FL1 = 20, FL2 = 20, FAngleValue = 45;
};
