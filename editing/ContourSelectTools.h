// Picking whole contours of the edited contour: by a point inside a closed
// contour, or element by element. The base of the tools that work on picked
// contours (the equidistant tool); it only toggles the picks itself.
#pragma once

#include "editing/ContourSubAction.h"
#include "geometry/SpatialIndex2d.h"

class TSelectContourSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    ~TSelectContourSubAction() override;
    QString ClassName() const override { return QStringLiteral("TSelectContourSubAction"); }

    void Created() override;
    void DoneAction() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    // The change handler of both mode buttons; descendants restart their
    // own state here.
    virtual void SelectModeChanged(IDynControl *Sender);

    // Fills the candidates: the edited contour cut at all its crossings;
    // OnlyLinked drops every piece (but a circle) with a free end.
    void PrepareCropContour(bool OnlyLinked);
    // The contour around P (the face of the cut contour that holds P, walked
    // from the candidate nearest to P) into the focused contour.
    void FocusContourAtPoint(const T2DPoint &P);
    void FocusElemAtCursor();

    bool ElemMode() const noexcept { return FElemMode; }
    IDynButton *SelectPointButton() const noexcept { return FSelectPoint; }
    IDynButton *SelectElemButton() const noexcept { return FSelectElem; }
    const T2DElemList &Src() const noexcept { return FSrc; }
    const T2DElemList &CropContour() const noexcept { return FCropContour; }
    const T2DElemList &FocusedContour() const noexcept { return FFocusedContour; }

protected:
    T2DElemList FSrc, FCropContour, FFocusedContour;
    bool FSrcSelected = false;
    bool FSelectOneContour = true;
    IDynButton *FSelectPoint = nullptr;
    IDynButton *FSelectElem = nullptr;

    void SetPickCursor();

private:

    bool FElemMode = false;
    // The ends of the candidates, for the walk round a face.
    std::unique_ptr<Elements2dDetail::TElemEnds> FEnds;
};
