// A labelled one-line text value of a door design.
#pragma once

#include "core/ui/Forms.h"

class QLabel;
class QLineEdit;

class TFrmParamValue : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmParamValue(QWidget *parent = nullptr);

    // The edit's text.
    QString Value() const;
    void SetValue(const QString &AValue);

    QLabel *LabelParam = nullptr;
    QLineEdit *EditValue = nullptr;
};
