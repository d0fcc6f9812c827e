// The two title-block dialogs of the drawing settings: "Настройка штампа"
// (the standard sheet format, its multiplicity and orientation) and
// "Настройка пользовательского формата" (the user's title-block fragment and
// the zone of it the drawing goes into).
#pragma once

#include "core/ui/Forms.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace drawings {
class TCrDrawingShtamp;
}

class TFormShtampOptions : public TForm
{
    Q_OBJECT
public:
    // Edits AShtamp (the active set's title block) on OK only.
    explicit TFormShtampOptions(drawings::TCrDrawingShtamp &AShtamp, QWidget *AParent = nullptr);

    // Shows the dialog modally; true when it was closed with "ОК".
    static bool Execute(drawings::TCrDrawingShtamp &Shtamp, QWidget *Parent = nullptr);

    QComboBox *ComboBoxFormat = nullptr;
    QSpinBox *SpinEditKratn = nullptr;
    QToolButton *SpeedButtonOrientG = nullptr;
    QToolButton *SpeedButtonOrientV = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonHelp = nullptr;

public slots:
    void done(int Result) override;

private:
    drawings::TCrDrawingShtamp *FShtamp;   // not owned
};

class TFormUserShtamp : public TForm
{
    Q_OBJECT
public:
    // Edits AShtamp (the active set's title block) on OK only.
    explicit TFormUserShtamp(drawings::TCrDrawingShtamp &AShtamp, QWidget *AParent = nullptr);

    // Shows the dialog modally. AfterClose runs once it is closed either
    // way: the settings window re-applies its title-block rules there, since
    // "Вписать чертеж в рамку" decides whether its scale controls are enabled.
    static void Execute(drawings::TCrDrawingShtamp &Shtamp, QWidget *Parent = nullptr,
                        const std::function<void()> &AfterClose = {});

    // "...": a fragment file chosen in the open-file dialog goes into the edit.
    void ChooseFile();

    QLineEdit *FilenameEdit = nullptr;
    QToolButton *ButtonFile = nullptr;
    QCheckBox *ShtampWriteToGab = nullptr;
    QLabel *ImageZone = nullptr;
    QLineEdit *EditX1 = nullptr;
    QLineEdit *EditY1 = nullptr;
    QLineEdit *EditX2 = nullptr;
    QLineEdit *EditY2 = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonHelp = nullptr;

public slots:
    void done(int Result) override;

private:
    drawings::TCrDrawingShtamp *FShtamp;   // not owned
};
