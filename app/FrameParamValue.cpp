#include "app/FrameParamValue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

QLabel *NewParamLabel(QWidget *Parent)
{
    auto *label = new QLabel(Parent);
    label->setObjectName(QStringLiteral("LabelParam"));
    label->setFixedWidth(118);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

TFrmParamValue::TFrmParamValue(QWidget *parent)
    : TFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LabelParam = NewParamLabel(this);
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
