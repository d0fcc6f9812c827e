// A sheet material with its thickness, chosen in the fittings and materials
// library. The frame keeps its own material; a host reads it back on Apply.
#pragma once

#include "core/ui/Forms.h"

#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;
class TDoorMaterialCustom;

class TFrmMaterialSelector : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmMaterialSelector(QWidget *parent = nullptr);
    ~TFrmMaterialSelector() override;

    // The frame's own material (never null).
    TDoorMaterialCustom *Material() const noexcept { return FMaterial.get(); }
    // Copies AValue into the frame's material and shows it; null shows that
    // no material is chosen and keeps the material as it is.
    void SetMaterial(const TDoorMaterialCustom *AValue);

    void GTTranslate() override;

    QLabel *LabelMaterial = nullptr;
    QLineEdit *EditMaterial = nullptr;
    QLabel *LabelThickness = nullptr;
    QLineEdit *EditThickness = nullptr;
    QToolButton *BtnSelect = nullptr;

public slots:
    // The library's choice of a sheet material; a cancelled or failed choice
    // changes nothing.
    void BtnSelectClick();

private:
    void ShowMaterial();

    std::unique_ptr<TDoorMaterialCustom> FMaterial;
    bool FShown = true;
};
