// The rectangle tool of the contour editor: by diagonal, by a base side and
// a height, or by centre and vertex; each rectangle is four lines and one
// history step. Hosts derive their own rectangle tools from it through
// AddRectangle and UpdateStep.
#pragma once

#include "editing/ContourSubAction.h"

class TAddRectSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddRectSubAction"); }
    void Created() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;

    // 2 by diagonal, 3 by three points, 4 by centre and vertex.
    int Mode() const noexcept { return FMode; }
    IDynButton *ModeButton(int Mode) const;
    IDynFloat *WidthField() const noexcept { return FWidth; }
    IDynFloat *HeightField() const noexcept { return FHeight; }
    IDynFloat *AngleField() const noexcept { return FAngle; }
    // The corners of the current rectangle, in order around it.
    T2DPoint Corner(int Index) const;

protected:
    virtual void ValuesChanged(IDynControl *Sender);
    // Step 1 no point, 2 first point given, 3 second point given, 0 the
    // rectangle is impossible.
    virtual void UpdateStep(int Step);
    // Appends the current rectangle A -> B -> C -> D as one history step.
    virtual void AddRectangle();

    int FMode = 2;
    bool FIsFirstPoint = false;
    bool FIsSecondPoint = false;
    T2DPoint FFirstPoint{0, 0}, FSecondPoint{0, 0}, FCenter{0, 0};
    IDynButton *FBtn3Points = nullptr;
    IDynButton *FBtnDiagonal = nullptr;
    IDynButton *FBtnCentrAndPoint = nullptr;
    IDynFloat *FWidth = nullptr;
    IDynFloat *FHeight = nullptr;
    IDynFloat *FAngle = nullptr;
    T2DPoint FAPoint{0, 0}, FBPoint{0, 0}, FCPoint{0, 0}, FDPoint{0, 0};

private:
    bool SetRectByCorner(const T2DPoint &A, double Width, double Height, double Angle);
    bool SetRectByCenter(const T2DPoint &Center, double Width, double Height, double Angle);
    void ModeClick(IDynControl *Sender);
    void Preview(const T2DPoint &P);
    // The cursor put on a contour point, the preview following it exactly
    // (by value: the preview moves the corners).
    void PutCursorOn(T2DPoint P);
    // The fields of the mode's roles: in mode 3 the angle sits in FHeight
    // and the height in FAngle.
    IDynFloat *WField() const { return FWidth; }
    IDynFloat *HField() const { return FMode == 3 ? FAngle : FHeight; }
    IDynFloat *AngField() const { return FMode == 3 ? FHeight : FAngle; }
    double AngRad() const;
    void FocusOnly(IDynFloat *F);
};
