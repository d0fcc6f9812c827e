// The text parameters dialog "Параметры текста" of tables.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TVtParamsText;

class TFormTextParam : public QDialog
{
public:
    // The fields show Text; "ОК" writes them back into it.
    explicit TFormTextParam(TVtParamsText &Text, QWidget *Parent = nullptr);

    // Each field checked against its range (the number check's message, the
    // focus on the field); the settings written when all pass.
    void done(int Result) override;

    QComboBox *ComboFont = nullptr;     // "По умолчанию" first
    QLineEdit *EditHeight = nullptr;    // -1000..1000
    QLineEdit *EditSuzhenie = nullptr;  // -10..10
    QLineEdit *EditSlope = nullptr;     // degrees, -360..360
    QCheckBox *CheckItalic = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TVtParamsText &FText;
};

// Shows the dialog over the settings' "Text" section; true on "ОК".
bool EditTextParamsDialog(QWidget *Parent = nullptr);
