// A labelled choice of one parametric fastener from the fastener library.
// The frame keeps its own copy of the chosen fastener.
#pragma once

#include "core/ui/Forms.h"
#include "editing/DoorFrameServices.h"

#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;
class TParamFastener;

class TFrmParamFastenerSelector : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmParamFastenerSelector(QWidget *parent = nullptr);
    ~TFrmParamFastenerSelector() override;

    // The chosen fastener (the frame's copy), or null.
    const TParamFastener *ParamFast() const noexcept { return FParams.get(); }
    // Keeps a copy of AValue (null: none) and shows its name.
    void SetParamFast(const TParamFastener *AValue);
    // The mounting modes offered; a chosen fastener of another mode is dropped.
    const TFastFilter &FastFilter() const noexcept { return FFastFilter; }
    void SetFastFilter(const TFastFilter &AValue);
    // The parametric kinds offered; a chosen fastener of another kind is dropped.
    const TParamFastFilter &FastParamFilter() const noexcept { return FFastParamFilter; }
    void SetFastParamFilter(const TParamFastFilter &AValue);

    void GTTranslate() override;

    QLabel *LabelParam = nullptr;
    QLineEdit *EditFast = nullptr;
    QToolButton *BtnSelect = nullptr;

public slots:
    void BtnSelectClick();

private:
    void ShowFastener();

    std::unique_ptr<TParamFastener> FParams;
    TParamFastFilter FFastParamFilter;
    TFastFilter FFastFilter;
};
