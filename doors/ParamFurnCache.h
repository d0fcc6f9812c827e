// The fittings database shared by every window of the program: read from the
// fittings folder once, watched for changes there (a change marks it stale and
// the next use reloads it), and saved with a notice to the windows that show
// lists of fittings.
#pragma once

#include "doors/ParamFurn.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TDirThread;

// Told after the database has been saved or reloaded.
class IFurnDBUpdater
{
public:
    virtual ~IFurnDBUpdater() = default;
    virtual void FurnDBUpdated() = 0;
};

// The listeners in registration order; the cache keeps each one alive.
using TRegisteredFurnDBUpdaters = std::vector<std::shared_ptr<IFurnDBUpdater>>;

class TFurnCache
{
public:
    TFurnCache();
    // Stops the watcher first.
    ~TFurnCache();
    TFurnCache(const TFurnCache &) = delete;
    TFurnCache &operator=(const TFurnCache &) = delete;

    // The loaded fittings. Main thread only: a reload frees them, so whoever
    // keeps one takes a copy (MakeCopy); builds on other threads work on the
    // copies their designs hold.
    TParamFurnDB ParamDB;

    // The folder watcher; none until a folder is known.
    TDirThread *Notify() const noexcept { return FNotify.get(); }
    // The fittings folder, with its trailing delimiter; empty at first.
    QString Folder() const;
    bool ReloadFlag() const noexcept { return FReload.load(); }

    // Remembers Path and reads Path + "Furniture.config"; never raises. No
    // file there leaves the database empty.
    void Load(const QString &Path);
    // Marks the database stale (the watcher's event).
    void ContentChanged() noexcept { FReload.store(true); }
    // Reloads from the folder when stale and not held, then tells the
    // listeners (the fittings they were shown are gone).
    void Prepare();
    // While held (the fittings database window edits the loaded fittings),
    // Prepare keeps them: a change the watcher saw waits until the last
    // Release, so that no reload frees fittings a window shows.
    void Hold() noexcept { FHolds.fetch_add(1); }
    void Release() noexcept { FHolds.fetch_sub(1); }
    // Saves the database to its file, then tells the listeners in order.
    // Errors of the save reach the caller before any listener is told.
    void Flush();
    // The database's warning about fittings its last load left out.
    QString LeftOutMessage() const;
    // A listener registered twice is told twice; unregistering removes one.
    void RegisterFurnDBUpdater(const std::shared_ptr<IFurnDBUpdater> &AUpdater);
    void UnregisterFurnDBUpdater(const std::shared_ptr<IFurnDBUpdater> &AUpdater);
    TRegisteredFurnDBUpdaters Updaters() const;

    // Follows the fittings folder setting: a new folder gets a new watcher and
    // is read on the next Prepare; the old folder's fittings are dropped.
    void SetFolder(const QString &AFolder);

private:
    static void TellUpdaters(const TRegisteredFurnDBUpdaters &Updaters);

    mutable std::recursive_mutex FLock;
    std::unique_ptr<TDirThread> FNotify;
    QString FFolder;
    std::atomic<bool> FReload{false};
    std::atomic<int> FHolds{0};
    TRegisteredFurnDBUpdaters FUpdaters;
};

// The program's cache, made on first use, moved to the folder of the
// "PathFastener" setting when there is a settings object, and reloaded when
// stale. Main thread only.
TFurnCache *GetFurnCache();
// The program's cache as it is, or null when none was made; never reloads.
// For listeners that let go of it (making one then would be wasted).
TFurnCache *CurrentFurnCache();
// Frees the program's cache (at the end of the program; tests start afresh).
void FreeFurnCache();
