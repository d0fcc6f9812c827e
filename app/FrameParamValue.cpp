/*
 * Puts a caption and a one-line edit side by side and passes the edit's text in and out unchanged,
 * with no check or conversion.
 */
#include "app/FrameParamValue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TFrmParamValue::TFrmParamValue(QWidget *parent)
    : TFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LabelParam = new QLabel(this);
    LabelParam->setObjectName(QStringLiteral("LabelParam"));
    // The fixed width lines up the edits of frames stacked above each other; a longer caption
    // wraps within it.
    LabelParam->setFixedWidth(118);
    LabelParam->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelParam->setWordWrap(true);
    EditValue = new QLineEdit(this);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    LabelParam->setBuddy(EditValue);
    layout->addWidget(LabelParam);
    layout->addWidget(EditValue, 1);
}

QString TFrmParamValue::Value() const
{
    return EditValue->text();
}

void TFrmParamValue::SetValue(const QString &AValue)
{
    EditValue->setText(AValue);
}
