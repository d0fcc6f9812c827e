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
