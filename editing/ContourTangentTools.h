// Straight lines tangent to circles and arcs of the contour (an arc counts as
// its whole circle): tangents from a point to one circle or construction
// lines touching it in a given direction, and the common tangents of two
// circles. The user picks the wanted tangents one by one; each added tangent
// is one step of the editor's history.
#pragma once

#include "editing/ContourSubAction.h"

#include <array>

class TAddTangent1CircleSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddTangent1CircleSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;

    bool AngleMode() const { return TToolPanel::Checked(FTangentAngle); }
    IDynButton *PointButton() const noexcept { return FTangentPoint; }
    IDynButton *AngleButton() const noexcept { return FTangentAngle; }
    IDynFloat *AngleField() const noexcept { return FAngle; }
    const T2DElement *Element() const noexcept { return FElem; }
    const T2DLine *Tangent(int Index) const noexcept { return Index == 0 ? FTangent1.get() : FTangent2.get(); }
    bool Waiting() const noexcept { return EsTangent; }

private:
    void ModeStep(IDynControl *Sender = nullptr);
    void ElementStep();
    void AngleChanged(IDynControl *Sender);
    // The tangents from P (and in the angle mode the construction lines).
    void Construct(const T2DPoint &P);
    void FreeLines();
    void ReleaseElement();
    // The waiting tangent nearer to P; nil when none is left.
    T2DLine *NearerTangent(const T2DPoint &P) const;

    T2DElement *FElem = nullptr;
    const T2DElement *FCurElem = nullptr;
    std::unique_ptr<T2DLine> FTangent1, FTangent2;
    IDynButton *FTangentPoint = nullptr, *FTangentAngle = nullptr;
    std::unique_ptr<TAuxLine> FAuxTangent1, FAuxTangent2;
    bool EsTangent = false;
    IDynFloat *FAngle = nullptr;
};

class TAddTangentTwoCircleSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddTangentTwoCircleSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;

    const T2DElement *Elem1() const noexcept { return FElem1; }
    const T2DElement *Elem2() const noexcept { return FElem2; }
    // Tangent 0..3; nil when not built or already added.
    const T2DLine *Tangent(int Index) const { return FTangents.at(size_t(Index)).get(); }
    int TangentCount() const;

private:
    void BuildTangents();
    void Release();
    int NearestTangent(const T2DPoint &P) const;

    T2DElement *FElem1 = nullptr, *FElem2 = nullptr;
    const T2DElement *FCurElem = nullptr;
    std::array<std::unique_ptr<T2DLine>, 4> FTangents;
};
