// Dividing an element into equal parts (or marking the division points), and
// cutting out the part of an element between two points. Each change of the
// contour is one history step; marking points changes only the snapping.
#pragma once

#include "editing/ContourSubAction.h"

class IDynInteger;
class IDynSeparator;

class TCutElemNPartsSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TCutElemNPartsSubAction"); }
    void Created() override;
    void DoneAction() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    // True: the element is replaced by its parts; false: only the points are marked.
    bool Divides() const noexcept { return FDivide; }
    int Count() const noexcept { return FCountValue; }
    const T2DElement *Picked() const noexcept { return FCutElem.get(); }
    IDynButton *PointsButton() const noexcept { return FRazbitTochki; }
    IDynButton *DivideButton() const noexcept { return FRazbitNaN; }
    IDynInteger *CountField() const noexcept { return FCount; }
    IDynFloat *AngleField() const noexcept { return FAngle; }

private:
    void ResetDivide();
    void ModeChanged(IDynControl *Sender);
    void CountChanged(IDynControl *Sender);
    void AngleTyped(IDynControl *Sender);
    // The N + 1 division points of the picked element, the parts when Parts is given.
    bool Divide(T2DElemList *Parts, std::vector<T2DPoint> &Points) const;

    T2DElement *FSrcElem = nullptr;
    std::unique_ptr<T2DElement> FCutElem;
    int FPointNum = 0;
    IDynButton *FRazbitTochki = nullptr;
    IDynButton *FRazbitNaN = nullptr;
    IDynInteger *FCount = nullptr;
    IDynFloat *FAngle = nullptr;
    IDynSeparator *FSeparator = nullptr;
    bool FDivide = false;
    int FCountValue = 6;
    double FAngleValue = 0;
    bool FIsError = false;
};

class TCutElem2Points : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TCutElem2Points"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    int Step() const noexcept { return FPointNum; }
    const T2DArc *Arc1() const noexcept { return FArc1.get(); }
    const T2DArc *Arc2() const noexcept { return FArc2.get(); }

private:
    void ResetCut();
    void CutLine();
    void CutArc();
    bool SplitCircle();
    void KeepArc();
    void Replace(T2DElemList &Pieces);

    T2DElement *FSrcElem = nullptr;
    std::unique_ptr<T2DElement> FCutElem;
    std::unique_ptr<T2DArc> FArc1;
    std::unique_ptr<T2DArc> FArc2;
    bool FCurArc1 = false;
    int FPointNum = 0;
    T2DPoint FFirstPoint{0, 0};
    T2DPoint FSecondPoint{0, 0};
    bool FIsError = false;
};
