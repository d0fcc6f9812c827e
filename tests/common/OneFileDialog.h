// File dialogs answered with one file while it lives: every dialog asked for
// is recorded and confirmed with File, or a save dialog with SaveFile when
// that is set (an empty name cancels).
#pragma once

#include "core/VorFileDialog.h"

#include <QStringList>

#include <optional>
#include <vector>

class TOneFileRunner : public IFileDialogRunner
{
public:
    explicit TOneFileRunner(QString AFile) : File(std::move(AFile)) { FOld = SetFileDialogRunner(this); }
    ~TOneFileRunner() override { SetFileDialogRunner(FOld); }
    TOneFileRunner(const TOneFileRunner &) = delete;
    TOneFileRunner &operator=(const TOneFileRunner &) = delete;
    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex) override
    {
        Setups.push_back(Setup);
        const QString &name = Setup.Kind == fdkSave && SaveFile ? *SaveFile : File;
        if (name.isEmpty())
            return false;
        Files = {name};
        FilterIndex = 1;
        return true;
    }
    QStringList Titles() const
    {
        QStringList t;
        for (const TFileDialogSetup &s : Setups)
            t << s.Title;
        return t;
    }

    QString File;
    std::optional<QString> SaveFile;
    std::vector<TFileDialogSetup> Setups;

private:
    IFileDialogRunner *FOld;
};
