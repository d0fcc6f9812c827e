// Drawing tools of the contour editor: a chain of lines and three-point arcs
// that may be closed back to its start, regular polygons, and segments
// dropped onto an element at a right angle. Each added element (a polygon as
// a whole) is one step of the editor's history.
#pragma once

#include "editing/ContourSubAction.h"

// A forward declaration is enough because this header holds no more than a pointer to the type, in
// FSep.
class IDynSeparator;

// The enumerators are unscoped, so asmLine and asmArc are visible without the enum's name and must
// stay unique among the names around them. The underlying type is one byte.
enum TAddSequenceMode : uint8_t { asmLine, asmArc };

// Between clicks the chain is carried by points and flags rather than by a list of its elements:
// FFirstPoint is kept apart from FLastPoint so that the chain can still be closed after it has
// grown, and the next element lives in FCurElem until it is replaced or released.
class TAddSequenceSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddSequenceSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void UpdateHint() override;

    TAddSequenceMode Mode() const noexcept { return FMode; }
    void SetMode(TAddSequenceMode Value);
    // Adds the closing element back to the chain's first point.
    void CloseChain();

    IDynButton *LineButton() const noexcept { return FBtnLine; }
    IDynButton *ArcButton() const noexcept { return FBtnArc; }
    IDynButton *CloseButton() const noexcept { return FBtnClose; }
    IDynButton *CloseMenu() const noexcept { return FMenuClose; }
    IDynFloat *LengthField() const noexcept { return FLength; }
    IDynFloat *AngleField() const noexcept { return FAngle; }
    // Borrowed pointer, null while there is no preview. It dies when FCurElem is reset or
    // replaced, so callers must not keep it across tool events.
    const T2DElement *Preview() const noexcept { return FCurElem.get(); }
    bool ChainStarted() const noexcept { return FLastPointAssigned; }
    // Reads as (0, 0) before a chain exists, which is also a valid position; check ChainStarted()
    // first.
    const T2DPoint &LastPoint() const noexcept { return FLastPoint; }

private:
    void ModeClick(IDynControl *Sender);
    void CloseClick(IDynControl *Sender);
    void ValueChanged(IDynControl *Sender);
    // The preview of the next element for the cursor point P; Exact: no
    // typed value or length limit applies (closing).
    void BuildPreview(const T2DPoint &P, bool Exact);
    void UpdateCloseButtons();

    // The controls start as null, so the accessors above can return null, and callers have to test
    // for it.
    IDynButton *FBtnLine = nullptr, *FBtnArc = nullptr, *FBtnClose = nullptr, *FMenuClose = nullptr;
    IDynFloat *FLength = nullptr, *FAngle = nullptr;
    T2DPoint FFirstPoint{0, 0}, FLastPoint{0, 0}, FArcPoint{0, 0};
    // These flags, not the coordinates, tell whether FLastPoint and FArcPoint hold anything, since
    // (0, 0) is an ordinary point of the plane.
    bool FLastPointAssigned = false, FArcPointAssigned = false;
    std::unique_ptr<T2DElement> FCurElem;
    TAddSequenceMode FMode = asmLine;
    IDynSeparator *FSep = nullptr;
};

// The polygon is held as a list of separate elements, so its preview is a T2DElemList and not a
// single element as in the chain tool.
class TAddPolygonSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddPolygonSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void UpdateHint() override;

    IDynButton *InnerButton() const noexcept { return FBtnIn; }
    IDynButton *OuterButton() const noexcept { return FBtnOut; }
    IDynInteger *VertexCountField() const noexcept { return FVertexCount; }
    IDynFloat *DiameterField() const noexcept { return FDiameter; }
    IDynFloat *AngleField() const noexcept { return FAngle; }
    // A reference to the tool's own working list, not a snapshot: its contents change as the tool
    // works, so copy what has to outlast the next event.
    const T2DElemList &Polygon() const noexcept { return FPolygon; }
    bool Inner() const noexcept { return FInner; }

private:
    void KindClick(IDynControl *Sender);
    void ValueChanged(IDynControl *Sender);
    void BuildPolygon(const T2DPoint &P);

    T2DElemList FPolygon;
    T2DPoint FPolygonStart{0, 0};
    // Needed beside FPolygonStart for the same reason as the chain's flags: a start at (0, 0) is
    // legitimate.
    bool FStartAssigned = false;
    bool FInner = true;
    // The starting count of six gives a hexagon, whose sides each span 360 / 6 = 60 degrees about
    // the centre.
    int FCount = 6;
    IDynButton *FBtnIn = nullptr, *FBtnOut = nullptr;
    IDynInteger *FVertexCount = nullptr;
    IDynFloat *FDiameter = nullptr, *FAngle = nullptr;
};

// Unlike the two tools above, this one does not override SaveData or LoadData, so its typed length
// gets no storage of its own here.
class TAddPerpendicularSubAction : public TAddSubAction
{
public:
    using TAddSubAction::TAddSubAction;
    QString ClassName() const override { return QStringLiteral("TAddPerpendicularSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    // Drops the chosen element; the next click chooses anew.
    void FinishElement();

    IDynFloat *LengthField() const noexcept { return FLength; }
    IDynButton *ApplyMenu() const noexcept { return FApply; }
    // Returns FElem, not FCurElem; the two are separate pointers and may differ.
    const T2DElement *Element() const noexcept { return FElem; }
    const T2DLine *Preview() const noexcept { return FPerpendicular.get(); }

private:
    void LengthChanged(IDynControl *Sender);
    void ApplyClick(IDynControl *Sender);
    void BuildPreview(const T2DPoint &P);

    // Plain pointers with no ownership: they must be cleared before the elements they point at go
    // away. FPerpendicular, by contrast, belongs to the tool.
    T2DElement *FElem = nullptr;
    T2DElement *FCurElem = nullptr;
    std::unique_ptr<T2DLine> FPerpendicular;
    IDynFloat *FLength = nullptr;
    IDynButton *FApply = nullptr;
};
