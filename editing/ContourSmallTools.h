// Small tools of the contour editor: a construction line through a point at
// an angle, deleting construction lines, measuring a radius, fillets between
// two elements and placing the view's coordinate system.
#pragma once

#include "editing/ContourAuxTools.h"

// The free inclined step of the construction tool: a line through a picked
// point at a typed or pointed angle, one history step per line.
class TAuxInclinedLineSubAction : public TAuxSubSubAction
{
public:
    using TAuxSubSubAction::TAuxSubSubAction;
    QString ClassName() const override { return QStringLiteral("TAuxInclinedLineSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    IDynFloat *AngleField() const noexcept { return FAngle; }
    const TAuxLine *Line() const noexcept { return FAuxElem1.get(); }

private:
    void AngleChanged(IDynControl *Sender);

    T2DPoint FSrcPos{0, 0};
    std::unique_ptr<TAuxLine> FAuxElem1;
    IDynFloat *FAngle = nullptr;
};

// Deletes the construction line under the cursor at each click; the edited
// contour and its history stay as they are.
class TDeleteAuxiliarySubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TDeleteAuxiliarySubAction"); }
    void Created() override;
    void UpdatePreview() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    const T2DElement *Element() const noexcept { return FElement; }

private:
    T2DElement *FElement = nullptr;
};

// Shows the radius and diameter of the arc or circle under the cursor; a
// click offers its centre as a binding point.
class TMeasure2DRadiusSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TMeasure2DRadiusSubAction"); }
    void Created() override;
    void UpdatePreview() override;
    void Paint2D() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    const T2DElement *Element() const noexcept { return FElement; }
    IDynFloat *RadiusField() const noexcept { return FRadius; }
    IDynFloat *DiameterField() const noexcept { return FDiameter; }
    const T2DPoint &Center() const noexcept { return FCenter; }

private:
    T2DElement *FElement = nullptr;
    IDynFloat *FRadius = nullptr;
    IDynFloat *FDiameter = nullptr;
    T2DPoint FCenter{0, 0};
};

// A fillet arc between two elements of the contour, of a typed radius or
// through a pointed place; the two elements are cut to the arc on request.
class TRoundingSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TRoundingSubAction"); }
    void Created() override;
    void DoneAction() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void UpdatePreview() override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    void ResetRounding();

    IDynFloat *RadiusField() const noexcept { return FRadius; }
    IDynButton *CutEndsButton() const noexcept { return FCutEnds; }
    IDynButton *DynamicButton() const noexcept { return FDynamic; }
    const T2DElement *Elem1() const noexcept { return FElem1; }
    const T2DElement *Elem2() const noexcept { return FElem2; }
    const T2DElement *Conjugation() const noexcept { return FConjugation.get(); }
    const T2DElemList &Candidates() const noexcept { return FRoundingList; }
    bool Choosing() const noexcept { return FisAddRounding; }

private:
    void RadiusChanged(IDynControl *Sender);
    void DynamicChanged(IDynControl *Sender);
    void ChooseCandidate();

    T2DElement *FElem1 = nullptr, *FElem2 = nullptr, *FCurElem = nullptr;
    std::unique_ptr<T2DElement> FElem1Cut, FElem2Cut, FConjugation;
    T2DElemList FRoundingList;
    bool FisAddRounding = false;
    IDynButton *FCutEnds = nullptr;
    IDynButton *FDynamic = nullptr;
    IDynFloat *FRadius = nullptr;
};

// Places the view's coordinate system at a picked point of the plane, then
// finishes; the 3D cursor keeps its model position.
class TSetupLCSAction2D : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TSetupLCSAction2D"); }
    void Created() override;
    void Paint2D() override;
    void Click() override;

    // A translation to the cursor's world position.
    TMatrix4 CursorTransform() const;
};
