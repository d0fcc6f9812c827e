// The main window's tests: message boxes and file dialogs answered from a
// script and recorded, on settings of a temporary folder.
#pragma once

#include "NullDialogs.h"
#include "TempSettings.h"

#include "core/VorFileDialog.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

// Boxes are recorded; each question takes the next scripted answer (Cancel
// when the script is empty, so an unexpected question never goes ahead).
class TScriptedDialogs : public TNullDialogsUI
{
public:
    struct TBox
    {
        TMsgDlgType Type;
        QString Text;
    };

    TScriptedDialogs() { FPrevious = TDialogs::SetUI(this); }
    ~TScriptedDialogs() override { TDialogs::SetUI(FPrevious); }
    TScriptedDialogs(const TScriptedDialogs &) = delete;
    TScriptedDialogs &operator=(const TScriptedDialogs &) = delete;

    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Boxes.push_back({Box.DlgType, Box.Text});
        Checked = false;
        // A real box runs its own event loop while it is up: what the
        // program queued meanwhile runs then, possibly another box above it.
        ++Up;
        MostUp = std::max(MostUp, Up);
        if (WhileUp)
            WhileUp();
        --Up;
        if (Answers.empty()) {
            // A box with only OK is answered OK; a question is cancelled.
            Result = Box.Buttons.size() == 1 ? Box.Buttons.front().Result : mrCancel;
        } else {
            Result = Answers.front();
            Answers.pop_front();
        }
        return true;
    }
    bool SelectDirectory(const QString &, QString &Directory) override
    {
        if (Folders.empty())
            return false;
        Directory = Folders.front();
        Folders.pop_front();
        return true;
    }

    // The texts of the boxes of one type, in order.
    QStringList Texts(TMsgDlgType Type) const
    {
        QStringList out;
        for (const TBox &b : Boxes)
            if (b.Type == Type)
                out << b.Text;
        return out;
    }
    void Clear() { Boxes.clear(); }

    std::vector<TBox> Boxes;
    std::deque<int> Answers;
    std::deque<QString> Folders;
    std::function<void()> WhileUp;
    int Up = 0, MostUp = 0;   // boxes up at once: now and at most

private:
    IDialogsUI *FPrevious = nullptr;
};

// Open and save dialogs: each takes the next scripted file; an empty entry
// or an empty script cancels.
class TScriptedFileDialogs : public IFileDialogRunner
{
public:
    TScriptedFileDialogs() { FPrevious = SetFileDialogRunner(this); }
    ~TScriptedFileDialogs() override { SetFileDialogRunner(FPrevious); }
    TScriptedFileDialogs(const TScriptedFileDialogs &) = delete;
    TScriptedFileDialogs &operator=(const TScriptedFileDialogs &) = delete;

    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &) override
    {
        Asked.push_back(Setup);
        if (Queue.empty())
            return false;
        const QString f = Queue.front();
        Queue.pop_front();
        if (f.isEmpty())
            return false;
        Files = QStringList{f};
        return true;
    }

    std::deque<QString> Queue;
    std::vector<TFileDialogSetup> Asked;

private:
    IFileDialogRunner *FPrevious = nullptr;
};
