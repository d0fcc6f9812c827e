// A settings object on folders of its own for the duration of a test: the
// program, settings, home and configuration folders lie in a temporary
// folder, so nothing is written under the real user profile. While it lives
// it is the program's VtParams.
#pragma once

#include "core/DraftModule.h"
#include "core/VorParams.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

class TTempSettings
{
public:
    TTempSettings()
    {
        for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            FSavedEnv.emplace_back(var, qgetenv(var));
        qputenv("HOME", Dir("home").toUtf8());
        qputenv("XDG_CONFIG_HOME", Dir("home/.config").toUtf8());
        qputenv("XDG_DATA_HOME", Dir("home/.local/share").toUtf8());
        Program = Dir("program") + "/";
        Settings = Dir("program/Settings") + "/";
        QDir().mkpath(Settings);
        SetProgramFolders(Program, Settings);
        FParams = std::make_unique<TVtParams>(Settings + "Settings.xml", false, &FDraft);
        FSaved = std::exchange(VtParams, FParams.get());
    }
    ~TTempSettings()
    {
        VtParams = FSaved;
        FParams.reset();
        for (const auto &[var, value] : FSavedEnv)
            value.isNull() ? qunsetenv(var) : qputenv(var, value);
    }
    TTempSettings(const TTempSettings &) = delete;
    TTempSettings &operator=(const TTempSettings &) = delete;

    TVtParams *Params() const { return FParams.get(); }
    // A folder below the temporary one (not created).
    QString Dir(const QString &Sub) const { return FTemp.path() + "/" + Sub; }

    QString Program, Settings;

private:
    QTemporaryDir FTemp;
    TDraftModuleState FDraft;
    std::vector<std::pair<const char *, QByteArray>> FSavedEnv;
    std::unique_ptr<TVtParams> FParams;
    TVtParams *FSaved = nullptr;
};
