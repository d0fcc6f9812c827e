// The parameters dialog of a special sign ("Параметры спецзнака"): up to four
// one-line text fields, as many as the sign number shows, and pages of
// symbol buttons that type into the focused field.
#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;

class TForm47_1 : public QDialog
{
public:
    // Zone: the sign's leader lies in the forbidden zone (fewer fields).
    TForm47_1(bool Zone, QWidget *Parent = nullptr);

    // The fields "Текст 1" to "Текст 4" and their labels.
    std::array<QTextEdit *, 4> Edits{};
    std::array<QLabel *, 4> Labels{};
    QTabWidget *SymbolPages = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // The number of fields shown for that sign number and zone flag.
    static int VisibleFields(int SignNumber, bool Zone);
};

// Shows the dialog modally on the four texts, copies the fields back into
// them (also on Cancel) and says whether it closed with OK.
bool EditSpecznakTexts(bool Zone, QString &Text1, QString &Text2, QString &Text3, QString &Text4);
