// Cutting elements of the contour by another element: splitting everything a
// secant crosses, and trimming or extending single elements to a boundary.
// Every change is one history step.
#pragma once

#include "editing/ContourSubAction.h"

class TCutElemsByElemSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TCutElemsByElemSubAction"); }
    void Created() override;
    void UpdatePreview() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    const T2DElement *Secant() const noexcept { return FSelectedElem; }
    IDynButton *ApplyButton() const noexcept { return FApply; }
    // Splits every contour element the secant crosses (the "Закончить" command).
    void SplitBySecant(IDynControl *Sender = nullptr);

private:
    void ResetSecant();

    T2DElement *FFocusedElem = nullptr;
    T2DElement *FSelectedElem = nullptr;
    IDynButton *FApply = nullptr;
};

class TCutElemByElemSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    QString ClassName() const override { return QStringLiteral("TCutElemByElemSubAction"); }
    void Created() override;
    void DoneAction() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void UpdatePreview() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;

    const T2DElement *Boundary() const noexcept { return FSeparateElem; }
    const T2DElement *Crop() const noexcept { return FCropElem.get(); }
    IDynButton *ApplyButton() const noexcept { return FApply; }
    IDynButton *DynamicButton() const noexcept { return FDynamic; }
    // Drops the boundary (the "Закончить" command).
    void ResetTrim(IDynControl *Sender = nullptr);

    // E trimmed to the boundary B keeping the piece nearest to P, or
    // extended up to B; nil when neither is possible.
    static std::unique_ptr<T2DElement> ComputeCrop(const T2DElement &B, const T2DElement &E, const T2DPoint &P);

private:
    void DynamicClick(IDynControl *Sender);

    T2DElement *FSeparateElem = nullptr;
    std::unique_ptr<T2DElement> FCropElem;
    T2DElement *FFocusedElem = nullptr;
    IDynButton *FApply = nullptr;
    IDynButton *FDynamic = nullptr;
    bool FDynamicValue = true;
};
