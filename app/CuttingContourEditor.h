// The contour editor of the cutting-door page: the edited contour is the cut
// lines of one door layout (or of the layout shared by the whole row), and
// every change the editor or its tools make is written into that layout's
// cut list. The page rebuilds the drawn contour from the cuts after each
// change and hands it back through ReplaceContour, so nothing that is only
// drawn survives.
//
// Contour points are in the editor's plane axes; the layout's lines are in
// millimetres from the layout's left and bottom edges (object XY of the cut
// contour).
#pragma once

#include "editing/ContourEditor.h"

class TDoorParamsCuttingDoor;
class TDoorParamsCuttingDoorCut;

// What the page's tools do besides the base protocol: after the contour was
// rebuilt from the cuts they find their elements again through their cuts,
// or start over.
class ICuttingTool
{
public:
    virtual ~ICuttingTool() = default;
    virtual void ContourRebuilt() = 0;
};

class TCuttingContourEditorAction : public TContourEditorAction
{
public:
    using TContourEditorAction::TContourEditorAction;
    ~TCuttingContourEditorAction() override;
    QString ClassName() const override { return QStringLiteral("TCuttingContourEditorAction"); }

    // The layout whose cuts are edited (not owned); set before Edit.
    TDoorParamsCuttingDoor *Door() const noexcept { return FDoor; }
    void SetDoor(TDoorParamsCuttingDoor *Value) noexcept { FDoor = Value; }
    // The snapping points of the contour (the split tool's marks among them).
    T2DPointList &GetBindPoints() noexcept { return BindPoints2D(); }
    T2DPointList &BindPoints() noexcept { return GetBindPoints(); }
    // While set, the editor's own mouse handling is off (a running tool
    // still gets the mouse).
    void EnabledForEdit(bool Value) noexcept { FEnabledForEdit = Value; }
    bool IsEnabledForEdit() const noexcept { return FEnabledForEdit; }

    // The tools; each replaces the running one. Nil when the tool finished at once.
    TBaseAction *RunLineSubAction();
    TBaseAction *RunNormalSubAction();
    TBaseAction *RunPolylineSubAction();
    TBaseAction *RunAuxSubAction();
    TBaseAction *RunRectSubAction();
    TBaseAction *RunCutElemAutoSubAction();
    TBaseAction *RunCutElemByElemSubAction();
    TBaseAction *RunCutElemsByElemSubAction();
    TBaseAction *RunRazbitSubAction();
    TBaseAction *RunCutElem2PointsSubAction();

    // Every cut mirrored left to right (top to bottom): the edges its X (Y)
    // coordinates are measured from are swapped, the numbers stay.
    void SymmetrHoriz();
    void SymmetrVert();
    // One change of the cuts: history, OnContentChanged, repaint.
    void ContourChangedEx() { ContourChanged(); }
    // Writes a line's geometry back into its cut, keeping the cut's units
    // and edges (the inverse of the layout's BuildToContour).
    void ElemChanged(T2DElement *Element);

    // For the page: the edited contour becomes a copy of AContour (the cut
    // lines in layout millimetres, each line's Data its cut). The selection
    // keeps the lines of the cuts it held, a running tool finds its lines
    // again or starts over; no change is reported (the page is rebuilding).
    void ReplaceContour(const T2DElemList &AContour);

    // --- for the tools ------------------------------------------------------------------
    // The width the layout spans (the row's for the shared layout) and its height.
    double LayoutWidth() const;
    double LayoutHeight() const;
    // A contour point in layout millimetres.
    T2DPoint ToLayout(const T2DPoint &P) const;
    // A new cut of layer 0 from contour points A to B (stored as fractions);
    // nil, and nothing stored, when the ends coincide within 0.001.
    TDoorParamsCuttingDoorCut *AddCut(const T2DPoint &A, const T2DPoint &B);
    // Takes the cut out of the layout and frees it; false when it is not there.
    bool RemoveCut(const TDoorParamsCuttingDoorCut *Cut);
    // The contour line drawn for Cut, nil when none (a null cut finds none).
    T2DElement *FindCutLine(const TDoorParamsCuttingDoorCut *Cut) const;
    // A line of the edited contour drawn for a cut: what the tools cut, split
    // and trim (a line without a cut could record no change).
    bool IsCuttable(const T2DElement *E) const;

    // --- hooks ----------------------------------------------------------------------------
    void Created() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick(TMouseButton Button, int X, int Y) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void DeleteElem(T2DElement *Elem) override;
    // A cut is drawn on the doors: a point outside them is taken to the
    // nearest point of their outline, and one within the capture distance
    // of a door's edge onto that edge, so that a cut meant to end on an edge
    // ends there (and splits the field it crosses).
    T2DPoint ConstrainPoint2D(const T2DPoint &P) override;
    // The contour's own history would bring back lines whose cuts are gone:
    // the cut list is the only record, so these do nothing.
    void UndoLast() override {}
    void RedoLast() override {}

private:
    double RowSpan() const;

    bool FEnabledForEdit = false;
    TDoorParamsCuttingDoor *FDoor = nullptr;   // not owned
};

// The cutting editor a tool works for, nil when it runs under another editor.
TCuttingContourEditorAction *CuttingEditorOf(const TContourEditorAction *Editor);

// P (layout millimetres) taken onto a row of doors DoorWidth wide filling
// Width by Height: a point outside to the nearest point of the row's
// outline; then each coordinate within Snap of a door's edge (a multiple of
// DoorWidth across, the bottom or the top) onto it.
T2DPoint SnapToDoorEdges(T2DPoint P, double Width, double Height, double DoorWidth, double Snap);
