// Arcs tangent to an element of the contour through a point: of a given
// radius, or touching the element at a given point. Every candidate the
// user picks is appended as one history step.
#pragma once

#include "editing/ContourSubAction.h"

class TRoundingPointVorSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TRoundingPointVorSubAction"); }
    void Created() override;
    void DoneAction() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    // True: by radius; false: by the point of tangency.
    bool RadiusMode() const noexcept { return FRadiusMode; }
    const T2DElemList &Candidates() const noexcept { return FRoundingList; }
    const T2DElement *Element() const noexcept { return FElem; }
    IDynButton *ModeButton(int Index) const { return Index == 0 ? FSoprElTUg : FSoprEl2T; }
    IDynFloat *RadiusField() const noexcept { return FRadius; }
    double Radius() const noexcept { return FRadiusValue; }

    // The candidates tangent to Elem through S: of radius R (RadiusMode; R
    // may be raised to what a line needs), or touching Elem at E.
    static void BuildRoundings(const T2DElement &Elem, bool RadiusMode, double &R, const T2DPoint &E,
                               const T2DPoint &S, T2DElemList &List);

private:
    void PickRounding(bool Add);
    void ProjectToElem();
    void ModeChanged(IDynControl *Sender);
    void RadiusChanged(IDynControl *Sender);
    void Rebuild();
    void BackToElement();

    T2DElement *FElem = nullptr;
    T2DElement *FCurElem = nullptr;
    T2DPoint FPointSopr{0, 0};
    T2DPoint FPointElem{0, 0};
    std::unique_ptr<T2DElement> FRounding;
    T2DElemList FRoundingList;
    IDynFloat *FRadius = nullptr;
    bool FStartAssigned = false;
    bool EstPointEl = false;
    IDynButton *FSoprElTUg = nullptr;
    IDynButton *FSoprEl2T = nullptr;
    bool FRadiusMode = true;
    double FRadiusValue = 50;
};
