/*
 * Shows the name of one chosen fastener and opens the library to pick another. The frame owns a
 * copy of the choice in FParams, and null means none. Picking, loading and dropping a choice go
 * through SetParamFast, which replaces the copy and refreshes the text. The two filters limit what
 * the library offers and also drop a held fastener that no longer fits.
 */
#include "app/FrameParamFastenerSelector.h"
#include "app/FrameParamValue.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "furniture/ParamFasteners.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TFrmParamFastenerSelector::TFrmParamFastenerSelector(QWidget *parent)
    : TFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LabelParam = NewParamLabel(this);
    EditFast = new QLineEdit(this);
    EditFast->setObjectName(QStringLiteral("EditFast"));
    EditFast->setReadOnly(true);
    BtnSelect = new QToolButton(this);
    BtnSelect->setObjectName(QStringLiteral("BtnSelect"));
    BtnSelect->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    BtnSelect->setAutoRaise(true);
    BtnSelect->setToolTip(QStringLiteral("Открыть файл крепежа"));
    layout->addWidget(LabelParam);
    layout->addWidget(EditFast, 1);
    layout->addWidget(BtnSelect);
    connect(BtnSelect, &QToolButton::clicked, this, &TFrmParamFastenerSelector::BtnSelectClick);
    ShowFastener();
}

TFrmParamFastenerSelector::~TFrmParamFastenerSelector() = default;

void TFrmParamFastenerSelector::SetParamFast(const TParamFastener *AValue)
{
    // The copy is made before the old fastener is freed, because AValue may be the frame's own
    // one, as returned by ParamFast().
    std::unique_ptr<TParamFastener> copy = AValue ? AValue->MakeCopy() : nullptr;
    FParams = std::move(copy);
    ShowFastener();
}

void TFrmParamFastenerSelector::SetFastFilter(const TFastFilter &AValue)
{
    FFastFilter = AValue;
    // The test runs once, against the fastener held now. SetParamFast itself does not look at the
    // filters, so a fastener set later is kept whatever its mode.
    if (FParams && !FFastFilter.Contains(FParams->DatumMode()))
        SetParamFast(nullptr);
}

void TFrmParamFastenerSelector::SetFastParamFilter(const TParamFastFilter &AValue)
{
    FFastParamFilter = AValue;
    if (FParams && !FFastParamFilter.Contains(FParams->Type()))
        SetParamFast(nullptr);
}

void TFrmParamFastenerSelector::ShowFastener()
{
    EditFast->setText(FParams ? MaterialToDisplayName(FParams->Name()) : TranslateText("(Крепеж не выбран)"));
}

void TFrmParamFastenerSelector::GTTranslate()
{
    ShowFastener();
}

void TFrmParamFastenerSelector::BtnSelectClick()
{
    QString file;
    QString code;
    // A borrowed pointer; SetParamFast takes its copy while the chooser's call is still running.
    const TParamFastener *chosen = nullptr;
    CallChooser([&] {
        if (TDoorFrameServices::Fasteners().ChooseFastener(file, code, FFastParamFilter, FFastFilter, chosen) &&
            chosen)
            SetParamFast(chosen);
    });
}
