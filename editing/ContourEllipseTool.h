// The ellipse tool of the contour editor. A contour holds lines, arcs and
// circles only, so an ellipse is added as a closed chain of 32 circular arcs
// (one circle when its semi-axes are equal), in one history step. Four ways
// of giving it: by its axes, by the diagonal of the circumscribed rectangle,
// by the centre and a vertex of that rectangle, and by a circle seen tilted.
#pragma once

#include "editing/ContourSubAction.h"

#include <memory>

class TAddEllipseArcsSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddEllipseArcsSubAction"); }
    void Created() override;
    void DoneAction() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    // Appends to Dest the 32 arcs approximating the ellipse with semi-axis A
    // along x and B along y, centred at the origin (A and B must differ).
    static void MakeEllipseArcs(double A, double B, T2DElemList &Dest);

    int Mode() const noexcept { return FNumberBtn; }
    IDynButton *ModeButton(int Mode) const;
    IDynFloat *AField() const noexcept { return FAdistance; }
    IDynFloat *BField() const noexcept { return FBdistance; }
    IDynFloat *CField() const noexcept { return FAngle; }
    // The preview, nil when there is none.
    const T2DElemList *Ellipse() const noexcept { return FEllipse.get(); }
    bool IsError() const noexcept { return FIsError; }

protected:
    // The preview about Centre with semi-axis R1 towards AxisPoint and R2
    // across; false (no preview, the error prompt) when a semi-axis lies
    // outside [0.001, 2147483647].
    bool BuildEllipse(const T2DPoint &Centre, const T2DPoint &AxisPoint, double R1, double R2);
    // Modes 1 and 2: the rectangle W x H (signed) from the corner First, or
    // about Centre, turned by Angle (radians).
    bool BuildFromCorner(const T2DPoint &First, double W, double H, double Angle);
    bool BuildFromCentre(const T2DPoint &Centre, double W, double H, double Angle);
    // Mode 3: a circle of radius R about Centre, tilted by what TiltPoint
    // gives, its major semi-axis towards AxisPoint.
    bool BuildFromCircle(const T2DPoint &Centre, const T2DPoint &TiltPoint, const T2DPoint &AxisPoint, double R);
    // Adds the preview to the contour (one history step) and starts over.
    void CommitEllipse();

private:
    void ModeButtonClick(IDynControl *Sender);
    void ParamChanged(IDynControl *Sender);
    void ResetMode();
    void FocusOnly(IDynFloat *F);
    // Modes 1 to 3: the focus after the fields A, B, C were typed.
    void PassFocus(bool A, bool B, bool C);
    void PutCursorOn(const T2DPoint &P);
    // The preview of the current step for the cursor P (no change of step).
    void Preview(const T2DPoint &P);
    // Modes 1 and 2, second step: the signed sides for the cursor P, typed
    // lengths laid off toward the cursor's side.
    void RectSides(const T2DPoint &P, double &W, double &H) const;
    bool BuildRect(const T2DPoint &First, double W, double H, double Angle);
    double Deg(const IDynFloat *F) const;

    std::unique_ptr<T2DElemList> FEllipse;
    T2DPoint FCenter{0, 0}, FFirstPoint{0, 0}, FSecondPoint{0, 0};
    T2DPoint FAPoint{0, 0}, FBPoint{0, 0}, FCPoint{0, 0}, FDPoint{0, 0};
    bool FIsCenterPoint = false, FIsFirstPoint = false, FIsSecondPoint = false;
    bool FIsError = false;
    IDynButton *FBtn3Points = nullptr;
    IDynButton *FBtnDiagonal = nullptr;
    IDynButton *FBtnCentrAndPoint = nullptr;
    IDynButton *FBtnRotateCircle = nullptr;
    IDynFloat *FAdistance = nullptr;
    IDynFloat *FBdistance = nullptr;
    IDynFloat *FAngle = nullptr;
    IDynSeparator *FSep1 = nullptr;
    IDynSeparator *FSep2 = nullptr;
    int FNumberBtn = 0;
};
