// The application environment: a small structured binary document shared by
// the suite's running programs through one file (Environment.xbs in the
// settings folder). It holds named top-level sections written freely by their
// users and, under "UserSettings", one node per user-settings class. A program
// that saves the file tells the others, which reload it and notify their
// listeners.
#pragma once

#include "core/VtSystem.h"
#include "core/XBSObject.h"
#include "platform/Events.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

class TBroadcastChannel;
class TXBSDoc;
class TXBSNode;

// Base of the settings objects kept in the environment. Public fields are
// stored as well as published properties.
//
// Each class states the name its node bears under "UserSettings" with
//     Q_CLASSINFO("XBSName", "THashSettings")
// in its own declaration (the stored name is part of the file format).
// A nested user-settings member is owned by the object that declares it,
// made with it and freed with it, and published READ-only so that it is
// stored as a child node:
//     Q_PROPERTY(TGridSettings* Grid READ Grid)
//     TGridSettings *Grid() const { return FGrid.get(); }
//     const std::unique_ptr<TGridSettings> FGrid = std::make_unique<TGridSettings>();
class TUserSettings : public TXBSObject
{
    Q_OBJECT
    Q_CLASSINFO("XBSName", "TUserSettings")
public:
    Q_INVOKABLE TUserSettings();

    // The name of this object's node under "UserSettings": the XBSName of its
    // own class. Raises Exception when the class doesn't state one.
    QByteArray SettingsName() const;
};

class TAppEnvironment : public TObject
{
public:
    // An empty document, then Load. With AutoUpdate and a file name the
    // environment takes part in the change notice between programs.
    TAppEnvironment(const QString &FileName, bool AutoUpdate);
    // Flushes (errors are dropped: there is no caller to take them).
    ~TAppEnvironment() override;
    TAppEnvironment(const TAppEnvironment &) = delete;
    TAppEnvironment &operator=(const TAppEnvironment &) = delete;

    // Reads the file, then invokes OnUpdate. A file that is missing, locked
    // or damaged (errors of the stream-error family) changes nothing and
    // notifies nobody; other errors propagate. Without a file: nothing.
    void Load();
    // Saves the file (atomically) and tells the other programs. Does nothing
    // without a file, or while OnUpdate or OnExternalUpdate is being invoked
    // (a listener that saves must not start a loop). Save errors propagate.
    void Flush();

    // The top-level child Name: found, or (Create) appended; null when missing
    // and not created.
    TXBSNode *Section(QByteArrayView Name, bool Create);
    // Loads Settings from its node under "UserSettings" (only its defaults
    // when there is none); the section itself is created when missing.
    void LoadUserSettings(TUserSettings *Settings);
    // Replaces the node of Settings under "UserSettings" with its current
    // state. Does not save the file: call Flush for that.
    void SaveUserSettings(TUserSettings *Settings);
    // Invokes OnUpdate, for code that changed the document in memory.
    void NotifyUpdate(TObject *Sender);

    const QString &FileName() const noexcept { return FFileName; }
    // The number of the change notice; 0 when not taking part in it.
    uint32_t UpdateMessage() const noexcept { return FUpdateMessage; }
    bool AutoUpdate() const noexcept { return FAutoUpdate; }

    TMulticastEvent OnUpdate;
    TMulticastEvent OnExternalUpdate;

private:
    void HandleMessage(uint32_t WParam, uint32_t LParam);

    std::unique_ptr<TBroadcastChannel> FEvents;
    uint32_t FHandler;
    std::unique_ptr<TXBSDoc> FData;
    QString FFileName;
    uint32_t FUpdateMessage = 0;
    bool FAutoUpdate;
};

// Creates the global environment (the main window does, over the settings
// folder's Environment.xbs with AutoUpdate). It lives until the application
// object is destroyed, and is flushed then.
TAppEnvironment *CreateAppEnvironment(const QString &FileName, bool AutoUpdate);
// The global environment; one without a file and without AutoUpdate when none
// was created yet. Null once it has been freed at the end of the program.
TAppEnvironment *GetAppEnvironment();
