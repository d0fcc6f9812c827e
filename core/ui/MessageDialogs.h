// The windows behind TDialogs (core/MessageDialogs.h): message boxes as task
// dialogs, the one-line input box, and the platform's colour, folder and file
// dialogs; and the placement of a window kept in an XML node.
//
// The windowed program calls InstallDialogsUI once at start-up; from then on
// every TDialogs box of every layer is shown here.
#pragma once

#include "core/MessageDialogs.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TXmlNode;

class TTaskDialogsUI : public IDialogsUI
{
public:
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override;
    bool InputBox(const QString &ACaption, const QString &APrompt, const QStringList *AValueList,
                  QString &Text) override;
    bool ColorDialog(uint32_t &Color) override;
    bool SelectDirectory(const QString &Caption, QString &Directory) override;
    bool FileDialog(const TFileDialogRequest &Request, QString &FileName) override;
    void OpenExplorerOnFile(const QString &FileName) override;
};

// Makes the program's TTaskDialogsUI the windows of TDialogs.
void InstallDialogsUI();

// The window a modal dialog of the program is parented to: the active modal
// window, else the active window (null: none).
QWidget *ActiveDialogParent();

// The input box of TDialogs::InputQuery, sized from the form font.
class TInputQueryForm : public QDialog
{
    Q_OBJECT
public:
    // With AValueList the entry is a drop-down of its items.
    TInputQueryForm(const QString &ACaption, const QString &APrompt, const QStringList *AValueList,
                    const QString &Value, QWidget *Parent = nullptr);

    // The entry as it stands.
    QString Text() const;
    QLabel *Prompt() const { return FPrompt; }
    QLineEdit *Edit() const { return FEdit; }
    QComboBox *Combo() const { return FCombo; }
    QPushButton *OkButton() const { return FOk; }
    QPushButton *CancelButton() const { return FCancel; }

private:
    void UpdateOk();

    QLabel *FPrompt = nullptr;
    QLineEdit *FEdit = nullptr;
    QComboBox *FCombo = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FCancel = nullptr;
};

// The name filters of a file dialog from "description|patterns|..." pairs
// (patterns separated by ";"; "*.*" stands for every file). A pair without
// patterns gives no filter; Pairs, when given, receives the pair (from 1) each
// filter stands for.
QStringList DialogFilterToNameFilters(const QString &Filter, std::vector<int> *Pairs = nullptr);

// The window's state ("WindowState": 0 normal, 1 minimised, 2 maximised),
// position and size ("Left", "Top", "Width", "Height") under Node. Loading
// does nothing without a node, keeps the current value of a missing element,
// stops after a state that is not normal, and keeps the window on the desktop.
void LoadFormPlacement(QWidget *Form, const TXmlNode &Node);
void SaveFormPlacement(QWidget *Form, const TXmlNode &Node);
