// Construction-line tools of the contour editor. The construction tool runs
// one construction step at a time (normal, parallel, line at an angle to a
// segment, bisectors); each step adds its lines to the editor's construction
// contour, one history step per line or pair of lines.
#pragma once

#include "editing/ContourSubAction.h"

enum TAuxiliarySubActionMode : uint8_t {
    samNone,
    samInclined,
    samInclinedElem,
    samPerpendicular,
    samBiSector,
    samParallel
};

class TAuxiliarySubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TAuxiliarySubAction"); }
    void Created() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void ChildFinishing() override;

    TAuxiliarySubActionMode Mode() const noexcept { return FMode; }
    void SetMode(TAuxiliarySubActionMode Value);
    // Buttons in panel order: tags 1..5.
    IDynButton *ModeButton(int Tag) const { return FModeBtns.at(size_t(Tag - 1)); }
    IDynButton *DeleteButton() const noexcept { return FDelAux; }

private:
    void ModeClick(IDynControl *Sender);
    void DelAuxClick(IDynControl *Sender);

    std::vector<IDynButton *> FModeBtns;
    IDynButton *FDelAux = nullptr;
    TAuxiliarySubActionMode FMode = samNone;
};

// A construction step: offers the straight line under the cursor and builds
// one construction line. It works for the editor two owners up.
class TAuxSubSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    TContourEditorAction *GetEditor() const override;
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void AfterDrawModel(TRenderer *Renderer) override;

    const T2DLine *OfferedLine() const noexcept { return FElem.get(); }

protected:
    // Hands the line to the editor's construction contour.
    void AppendAux(std::unique_ptr<TAuxLine> Line);
    static std::unique_ptr<TAuxLine> NewAux(const T2DPoint &P, const T2DPoint &Towards);

    std::unique_ptr<T2DLine> FElem;
    std::unique_ptr<TAuxLine> FAuxElem;
};

class TAuxPerpendicularSubAction : public TAuxSubSubAction
{
public:
    using TAuxSubSubAction::TAuxSubSubAction;
    QString ClassName() const override { return QStringLiteral("TAuxPerpendicularSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    const T2DElement *Source() const noexcept { return FSrcElem.get(); }
    bool SourceFixed() const noexcept { return FSrcElemAssigned; }

private:
    void Drop();

    std::unique_ptr<T2DElement> FSrcElem;
    bool FSrcElemAssigned = false;
};

class TAuxParallelSubAction : public TAuxSubSubAction
{
public:
    using TAuxSubSubAction::TAuxSubSubAction;
    QString ClassName() const override { return QStringLiteral("TAuxParallelSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    IDynFloat *DistanceField() const noexcept { return FDistance; }
    const T2DLine *Source() const noexcept { return FSrcElem.get(); }

private:
    void DistanceChanged(IDynControl *Sender);
    void ResetDistance();

    std::unique_ptr<T2DLine> FSrcElem;
    IDynFloat *FDistance = nullptr;
};

class TAuxInclinedLineElemSubAction : public TAuxSubSubAction
{
public:
    using TAuxSubSubAction::TAuxSubSubAction;
    QString ClassName() const override { return QStringLiteral("TAuxInclinedLineElemSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    IDynFloat *AngleField() const noexcept { return FAngle; }
    const TAuxLine *FirstLine() const noexcept { return FAuxElem1.get(); }

private:
    void AngleChanged(IDynControl *Sender);

    T2DPoint FSrcPos{0, 0};
    std::unique_ptr<T2DLine> FSrcElem;
    double FSrcAngle = 0;
    std::unique_ptr<TAuxLine> FAuxElem1, FAuxElem2;
    IDynFloat *FAngle = nullptr;
};

// Bisectors of two picked lines: both through a crossing, or the middle line
// of two parallels.
class TAuxBiSectorSubAction : public TAuxSubSubAction
{
public:
    using TAuxSubSubAction::TAuxSubSubAction;
    QString ClassName() const override { return QStringLiteral("TAuxBiSectorSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    const TAuxLine *BiSector(int Index) const noexcept { return Index == 0 ? FBiSector1.get() : FBiSector2.get(); }

private:
    void ResetPicks();

    std::unique_ptr<T2DLine> FSrcElem1, FSrcElem2;
    bool FElem1Assigned = false;
    std::unique_ptr<TAuxLine> FBiSector1, FBiSector2;
};
