// Drawing tools of the contour editor: lines, circles (four ways) and arcs
// (four ways). Each loops until another tool starts or it is finished; every
// finished element is one step of the editor's history.
#pragma once

#include "editing/ContourSubAction.h"

// Declares the tools that draw lines, circles and arcs by successive clicks. They share one
// pattern: an owned preview element, raw pointers to panel controls that start as null, and flags
// or a step number for what has been given so far. Mouse moves and typed values change the
// preview, and clicks advance the steps. The const accessors expose this state for reading; a
// pointer to a preview should not be kept, since the preview is replaced or released as the tool
// goes on.
class IDynSeparator;

class TAddLineSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddLineSubAction"); }
    void Created() override;
    void DoneAction() override;
    void Click() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void AfterDrawModel(TRenderer *Renderer) override;

    // Null until the start point is clicked, and again once the line is done or cancelled.
    const T2DLine *NewLine() const noexcept { return FNewLine.get(); }
    IDynFloat *LengthField() const noexcept { return FLength; }
    IDynFloat *AngleField() const noexcept { return FAngle; }

private:
    void ResetLine();
    void UpdateEnd(const T2DPoint &C);
    void ValueChanged(IDynControl *Sender);

    std::unique_ptr<T2DLine> FNewLine;
    IDynFloat *FLength = nullptr;
    IDynFloat *FAngle = nullptr;
};

class TAddCircleSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddCircleSubAction"); }
    void Created() override;
    void DoneAction() override;
    void Click() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void UpdateHint() override;

    // 0 centre and diameter, 1 two points, 2 three points, 3 tangent to two elements.
    int Mode() const noexcept { return FNumberBtnCircle2D; }
    const T2DCircle *NewCircle() const noexcept { return FNewCircle.get(); }
    const T2DElemList &Candidates() const noexcept { return FRoundingList; }
    bool IsError() const noexcept { return FIsError; }
    IDynFloat *DiameterField() const noexcept { return FDiameter; }
    // at() throws std::out_of_range for an index without a button, which includes 0 while the list
    // is empty.
    IDynButton *ModeButton(int Index) const { return FModeBtns.at(size_t(Index)); }
    IDynButton *DynamicButton() const noexcept { return FDynamic; }

private:
    void ModeChanged(IDynControl *Sender);
    void DynamicChanged(IDynControl *Sender);
    void DiameterChanged(IDynControl *Sender);
    void ResetMode();
    bool SetCircle(const T2DPoint &Center, double R);
    void HandOver();
    void TangentMove();
    void TangentClick();
    void BuildTangentCandidates(bool WithRadius);
    bool Dynamic() const;

    IDynFloat *FDiameter = nullptr;
    std::unique_ptr<T2DCircle> FNewCircle;
    // The third point is the cursor's last position, kept so that a typed diameter can tell on
    // which side of the chord to build.
    T2DPoint FFirstPoint{0, 0}, FSecondPoint{0, 0}, FThirdPoint{0, 0};
    // FIsFirstPoint and FIsSecondPoint record the points fixed in modes 0 to 2; FIsAddRounding
    // belongs to mode 3 and means that candidates are ready and a click chooses one. ResetMode
    // clears them all.
    bool FIsSecondPoint = false, FIsFirstPoint = false, FIsError = false, FIsAddRounding = false;
    IDynSeparator *FSep1 = nullptr;
    std::vector<IDynButton *> FModeBtns;
    IDynButton *FDynamic = nullptr;
    // Stands in for the button's state when there is no button.
    bool FDynamicValue = true;
    int FNumberBtnCircle2D = 0;
    // Diameter of the last circle handed over, offered again for a tangent circle when the dynamic
    // button is off.
    double FDiameterValue = 50;
    // Candidate circles of mode 3; the preview is a copy of one, so clearing this list leaves the
    // preview intact.
    T2DElemList FRoundingList;
    // Elements picked in the contour, not owned here; ResetMode lets go of them after a circle is
    // handed over.
    T2DElement *FElem1 = nullptr;
    T2DElement *FElem2 = nullptr;
    T2DElement *FCurElem = nullptr;
};

enum TAddArcMode : uint8_t { aam3Point, aamCenter2Points, aam2PointsRad, aam2PointAngAngle };

class TAddArcSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddArcSubAction"); }
    void Created() override;
    void DoneAction() override;
    void Click() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void UpdateHint() override;

    TAddArcMode Mode() const noexcept { return FMode; }
    void SetMode(TAddArcMode M);
    // The arcs from P0 to P1 opening by A (radians), mirrored about the chord.
    void BuildAngleArcs(const T2DPoint &P0, const T2DPoint &P1, double A);
    const T2DElement *Preview() const noexcept { return FNewArc.get(); }
    int Step() const noexcept { return FPointNum; }
    const T2DElemList &RadiusCandidates() const noexcept { return FElems; }
    // May be null, unlike the address of RadiusCandidates, because this list is allocated
    // separately.
    const T2DElemList *AngleCandidates() const noexcept { return FElemsList.get(); }
    IDynFloat *RadiusField() const noexcept { return FRadius; }
    IDynFloat *AngleField() const noexcept { return FArcAngle; }
    IDynFloat *LengthField() const noexcept { return FArcLength; }
    IDynButton *ApplyButton() const noexcept { return FApply; }
    IDynButton *ModeButton(int Index) const { return FModeBtns.at(size_t(Index)); }

private:
    void ModeChanged(IDynControl *Sender);
    void ValueChanged(IDynControl *Sender);
    void ApplyClick(IDynControl *Sender);
    void UpdateArc();
    void UpdateCenterArc();
    void BuildRadiusCandidates(double R);
    void PickNearest(const T2DElemList &List);
    void HandOverPreview();

    // The preview; a copy of the chosen candidate (FPreviewIndex) while choosing.
    std::unique_ptr<T2DElement> FNewArc;
    // Starts at -1, which is no valid index.
    int FPreviewIndex = -1;
    int FPointNum = 0;
    T2DPoint FPoints[3]{};
    TAddArcMode FMode = aam3Point;
    std::vector<IDynButton *> FModeBtns;
    IDynButton *FApply = nullptr;
    IDynFloat *FRadius = nullptr;
    IDynFloat *FArcAngle = nullptr;
    IDynFloat *FArcLength = nullptr;
    T2DElemList FElems;
    std::unique_ptr<T2DElemList> FElemsList;
    bool FFixedRad = false;
    double FRad = 0;
    double FStartAngle = 0.5235987755982988;
    int FChosen = 0;
};
