// The small dialog in which a user writes one entry of the materials base:
// a column of labelled fields, checked on OK with a message naming the field
// at fault. Numbers take a decimal comma or point. Enter applies, Esc cancels.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

struct TEntryField
{
    enum TKind {
        efText,     // free text; Required: not empty
        efNumber,   // a number by Rule; an empty optional one has no value
        efChoice,   // one of Choices; Value holds the index
        efColor     // six hexadecimal digits RRGGBB, "#" allowed before them
    };
    enum TRule { nrAny, nrPositive, nrNotNegative };

    QString Caption;
    TKind Kind = efText;
    bool Required = false;
    TRule Rule = nrAny;
    // A number's largest value (0: no bound); the same below zero for nrAny.
    double Max = 0;
    QStringList Choices;
    QString Value;   // as typed; the choice's index for efChoice

    // The number typed (0 when none).
    double Number() const;
    int ChoiceIndex() const { return Value.toInt(); }
};

// The first fault of Fields in the user's words ("" when none) and its field.
QString CheckEntryFields(const std::vector<TEntryField> &Fields, int &BadField);

class TFormMaterialEntry : public QDialog
{
    Q_OBJECT
public:
    // Apply gets the checked fields; false keeps the dialog open with what the
    // user typed (a write that failed and has told the user why).
    using TApply = std::function<bool(const std::vector<TEntryField> &)>;

    TFormMaterialEntry(const QString &Caption, std::vector<TEntryField> Fields, TApply Apply,
                       QWidget *Parent = nullptr);

    static bool Run(QWidget *Parent, const QString &Caption, std::vector<TEntryField> Fields, TApply Apply);

    // The field editors in order (line edits, combo boxes for choices).
    std::vector<QWidget *> Editors;

public slots:
    void accept() override;

private:
    std::vector<TEntryField> FFields;
    TApply FApply;
};
