// Windows of TDialogs for tests that record message boxes: every other dialog
// is cancelled. Derive and override ShowMessageBox.
#pragma once

#include "core/MessageDialogs.h"

class TNullDialogsUI : public IDialogsUI
{
public:
    bool InputBox(const QString &, const QString &, const QStringList *, QString &) override { return false; }
    bool ColorDialog(uint32_t &) override { return false; }
    bool SelectDirectory(const QString &, QString &) override { return false; }
    bool FileDialog(const TFileDialogRequest &, QString &) override { return false; }
    void OpenExplorerOnFile(const QString &) override {}
};

// Stands in for the dialogs while it lives: records the text of every message
// box and answers it (with OK by default).
class TBoxRecorder : public TNullDialogsUI
{
public:
    // Answers every box with Answer (OK unless a test asks for Yes or No).
    explicit TBoxRecorder(int AAnswer = mrOk) : Answer(AAnswer) { FOld = TDialogs::SetUI(this); }
    ~TBoxRecorder() override { TDialogs::SetUI(FOld); }
    TBoxRecorder(const TBoxRecorder &) = delete;
    TBoxRecorder &operator=(const TBoxRecorder &) = delete;
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &) override
    {
        Texts << Box.Text;
        Result = Answer;
        return true;
    }

    int Answer;
    QStringList Texts;

private:
    IDialogsUI *FOld;
};
