// The parameters dialog of a special sign ("Параметры спецзнака"): up to four
// one-line text fields, as many as the sign number shows, and pages of
// symbol buttons that type into the focused field.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>

class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;

class TForm47_1 : public QDialog
{
public:
    // Zone: the sign's leader lies in the forbidden zone (fewer fields).
    explicit TForm47_1(bool Zone, QWidget *Parent = nullptr);

    // The fields "Текст 1" to "Текст 4" and their labels.
    std::array<QTextEdit *, 4> Edits{};
    std::array<QLabel *, 4> Labels{};
    // "Символы", "Греческие", "Римские".
    QTabWidget *SymbolPages = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // The number of fields shown for that sign number and zone flag.
    static int VisibleFields(int SignNumber, bool Zone);
    // The captions of the symbol buttons of a page (0, 1, 2), in order.
    static QStringList SymbolPage(int Page);
    // The text of field i (0..3) as plain text.
    QString FieldText(int i) const;
    void SetFieldText(int i, const QString &Text);

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void InsertSymbol(const QString &Symbol);
    void FieldChanged(int i);
    bool FZone;
    bool FShown = false;
    bool FInChange = false;
};

// Shows the dialog modally on the four texts, copies the fields back into
// them (also on Cancel) and says whether it closed with OK. The editor's
// modal-dialog flag is set while it shows.
bool EditSpecznakTexts(bool Zone, QString &Text1, QString &Text2, QString &Text3, QString &Text4);
