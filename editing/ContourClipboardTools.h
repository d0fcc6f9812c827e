// The clipboard tools of the contour editor and the element cut. The editor
// never touches the system clipboard: the copy tool hands the selected
// elements, relative to a picked base point, to the host's callback, and the
// paste tool places what the host gives it. The element cut removes the piece
// of an element between two of its crossings with other elements.
#pragma once

#include "editing/ContourSubAction.h"

#include <memory>

class TClipBoardSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
};

class TCopySubAction : public TClipBoardSubAction
{
public:
    using TClipBoardSubAction::TClipBoardSubAction;
    QString ClassName() const override { return QStringLiteral("TCopySubAction"); }
    void Created() override;
    void Click() override;

    // Called with the copies (the tool frees them after the call).
    T2DCopyNotifyEvent OnCopy;
    // The selection is deleted once copied.
    bool CutMode = false;
};

class TPasteSubAction : public TClipBoardSubAction
{
public:
    using TClipBoardSubAction::TClipBoardSubAction;
    QString ClassName() const override { return QStringLiteral("TPasteSubAction"); }
    void Created() override;
    void DoneAction() override;
    void UpdatePreview() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    // The elements to paste, their base point at the origin (the tool keeps a copy).
    void SetPasteContour(const T2DElemList &Contour);
    const T2DElemList &PasteContour() const noexcept { return FPasteContour; }
    const T2DElemList &DrawContour() const noexcept { return FDrawContour; }
    IDynFloat *AngleField() const noexcept { return FAngle; }
    IDynFloat *ScaleField() const noexcept { return FScale; }

private:
    void ValueChanged(IDynControl *Sender);

    T2DElemList FPasteContour;
    T2DElemList FDrawContour;
    IDynFloat *FAngle = nullptr;
    IDynFloat *FScale = nullptr;
};

class TCutElemSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TCutElemSubAction"); }
    void Created() override;
    void DoneAction() override;
    void UpdatePreview() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    // The piece a click removes, nil when there is none.
    const T2DElement *CutPart() const noexcept { return FCutPart.get(); }

private:
    T2DElement *FSrcElem = nullptr;
    std::unique_ptr<T2DElement> FCutPart;
};
