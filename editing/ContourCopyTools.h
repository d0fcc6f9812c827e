// Copies of the editor's selection: a row along a direction and copies
// spaced along a circle. Each placement is one history step; the sources
// never change and stay selected.
#pragma once

#include "editing/ContourTransformTools.h"

class IDynInteger;

// Placements beyond this many copies are refused, and so is a count field
// typed beyond it.
inline constexpr int MaxContourCopies = 10000;

// Keeps what it needs between mouse events in members: two points, an owned line and a list of
// copies. The control pointers and the line start null, so code that may run before they are set
// has to test them.
class TCopyAlongLine : public TSelectionEditSubAction
{
public:
    using TSelectionEditSubAction::TSelectionEditSubAction;
    QString ClassName() const override { return QStringLiteral("TCopyAlongLine"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;

    // Returns the stored pointer as it is, which is null until a control has been assigned.
    IDynInteger *CountField() const noexcept { return FCount; }
    IDynFloat *StepField() const noexcept { return FStep; }
    // Gives a reference to the member list itself, not a snapshot: later changes to FCopyCon show
    // through it, and it must not outlive this sub-action.
    const T2DElemList &Preview() const noexcept { return FCopyCon; }

private:
    // Receives the control that changed, so one handler can serve several fields by comparing
    // Sender with the stored pointers.
    void ValueChanged(IDynControl *Sender);
    // The copies in the preview, or appended to the contour (Apply); false
    // when the placement is refused.
    bool Build(bool Apply);

    IDynInteger *FCount = nullptr;
    // A plain number beside the control, so there is a count to work with even while FCount is
    // null.
    int FLastCount = 1;
    IDynFloat *FStep = nullptr;
    bool FStart = false;
    bool FPointPriv = false;
    // Both points start at the origin, which is also a valid position, so the coordinates alone
    // cannot tell whether a point has been set.
    T2DPoint FLinePos1{0, 0}, FLinePos2{0, 0};
    T2DPoint BindPoint{0, 0};
    // Owned here: resetting or replacing it destroys the old line, so no raw pointer to it may be
    // kept beyond that.
    std::unique_ptr<T2DLine> FLineCopy;
    T2DElemList FCopyCon;
};

// Combines an owned circle with a non-owning pointer to an element, so the two have different
// lifetimes and must be cleared with that in mind.
class TCopyAlongCircle : public TSelectionEditSubAction
{
public:
    using TSelectionEditSubAction::TSelectionEditSubAction;
    QString ClassName() const override { return QStringLiteral("TCopyAlongCircle"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;

    IDynInteger *CountField() const noexcept { return FCount; }
    IDynFloat *StepField() const noexcept { return FStep; }
    IDynFloat *AngleField() const noexcept { return FAngle1; }
    IDynButton *FullCircleButton() const noexcept { return FAround; }
    IDynButton *RotateButton() const noexcept { return FPovCopy; }
    const T2DElemList &Preview() const noexcept { return FCopyCon; }

private:
    void ValueChanged(IDynControl *Sender);
    bool Build(bool Apply);

    bool FPointPriv = false;
    bool EsCircle = false;
    T2DPoint BindPoint{0, 0};
    IDynInteger *FCount = nullptr;
    // Starts at 6 where the line tool starts at 1; it too holds a usable count while FCount is
    // null.
    int FLastCount = 6;
    IDynFloat *FStep = nullptr;
    IDynFloat *FAngle1 = nullptr;
    IDynButton *FAround = nullptr;
    IDynButton *FPovCopy = nullptr;
    // Does not keep the element alive, so it must be cleared or refreshed before the element it
    // points to is destroyed.
    T2DElement *FCurElem = nullptr;
    std::unique_ptr<T2DCircle> FCircle;
    T2DElemList FCopyCon;
};

// Has no count field, and its Build returns nothing, so unlike the other three tools here it
// cannot report a refusal through that result.
class TCopyByPoints : public TSelectionEditSubAction
{
public:
    using TSelectionEditSubAction::TSelectionEditSubAction;
    QString ClassName() const override { return QStringLiteral("TCopyByPoints"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;

    IDynFloat *AngleField() const noexcept { return FAngle; }
    IDynFloat *ScaleField() const noexcept { return FMst; }

private:
    void ValueChanged(IDynControl *Sender);
    // Takes the point as an argument, so the caller decides which position is used.
    void Build(const T2DPoint &P);

    bool FPointPriv = false;
    T2DPoint FBindPoint{0, 0};
    IDynFloat *FAngle = nullptr;
    IDynFloat *FMst = nullptr;
    T2DElemList FCopyCon;
};

class TCopyAlongGrid : public TSelectionEditSubAction
{
public:
    using TSelectionEditSubAction::TSelectionEditSubAction;
    QString ClassName() const override { return QStringLiteral("TCopyAlongGrid"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;

    IDynInteger *CountXField() const noexcept { return FCountX; }
    IDynInteger *CountYField() const noexcept { return FCountY; }
    IDynFloat *StepXField() const noexcept { return FStepX; }
    const T2DElemList &Preview() const noexcept { return FCopyCon; }

private:
    void ValueChanged(IDynControl *Sender);
    bool Build(const T2DPoint &P);

    IDynFloat *FAngle = nullptr;
    IDynInteger *FCountX = nullptr;
    IDynInteger *FCountY = nullptr;
    // Counts multiply in a grid: 5 by 5 gives 25 positions, while 200 by 200 gives 40000, above
    // MaxContourCopies although each count is below it. A limit on each field alone therefore does
    // not bound the total.
    int FLastCountX = 5, FLastCountY = 5;
    IDynFloat *FStepX = nullptr;
    IDynFloat *FStepY = nullptr;
    T2DPoint BindPoint{0, 0};
    bool FPointPriv = false;
    T2DElemList FCopyCon;
};
