#include "doors/ParamFurnCache.h"

#include "core/ThumbListView.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// File name, folder name, last write and creation changes.
constexpr uint32_t FurnFolderFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                      FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
static_assert(FurnFolderFilter == 0x53);

std::mutex CacheLock;   // guards the making and freeing of the program's cache
std::unique_ptr<TFurnCache> Cache;

} // namespace

TFurnCache::TFurnCache() = default;

TFurnCache::~TFurnCache()
{
    FNotify.reset();
}

QString TFurnCache::Folder() const
{
    std::lock_guard lock(FLock);
    return FFolder;
}

void TFurnCache::Load(const QString &Path)
{
    std::lock_guard lock(FLock);
    FFolder = Path;
    const QString file = Path + QStringLiteral("Furniture.config");
    // The cache stands for the folder: with no file there, nothing has been
    // saved, so a reload (the editor's Cancel among others) drops what was
    // only edited in memory. A file that fails to read keeps the list.
    if (!QFileInfo::exists(file))
        ParamDB.Clear();
    ParamDB.LoadFromFile(file);
}

void TFurnCache::Prepare()
{
    TRegisteredFurnDBUpdaters updaters;
    {
        std::lock_guard lock(FLock);
        // Held by a window that edits the loaded fittings: the change waits.
        if (FHolds.load() != 0 || !FReload.exchange(false))
            return;
        Load(FFolder);
        updaters = FUpdaters;
    }
    // The reload freed the fittings the listeners show: they refill as after
    // a save, and never touch the old ones again.
    TellUpdaters(updaters);
}

QString TFurnCache::LeftOutMessage() const
{
    std::lock_guard lock(FLock);
    return ParamDB.LeftOutMessage();
}

void TFurnCache::Flush()
{
    TRegisteredFurnDBUpdaters updaters;
    {
        std::lock_guard lock(FLock);
        ParamDB.Flush();
        updaters = FUpdaters;
    }
    TellUpdaters(updaters);
}

void TFurnCache::TellUpdaters(const TRegisteredFurnDBUpdaters &Updaters)
{
    // A listener may register or unregister while it is told.
    for (const std::shared_ptr<IFurnDBUpdater> &u : Updaters)
        u->FurnDBUpdated();
}

void TFurnCache::RegisterFurnDBUpdater(const std::shared_ptr<IFurnDBUpdater> &AUpdater)
{
    if (!AUpdater)
        return;
    std::lock_guard lock(FLock);
    FUpdaters.push_back(AUpdater);
}

void TFurnCache::UnregisterFurnDBUpdater(const std::shared_ptr<IFurnDBUpdater> &AUpdater)
{
    std::lock_guard lock(FLock);
    const auto it = std::find(FUpdaters.begin(), FUpdaters.end(), AUpdater);
    if (it != FUpdaters.end())
        FUpdaters.erase(it);
}

TRegisteredFurnDBUpdaters TFurnCache::Updaters() const
{
    std::lock_guard lock(FLock);
    return FUpdaters;
}

void TFurnCache::SetFolder(const QString &AFolder)
{
    std::lock_guard lock(FLock);
    if (AFolder == FFolder && FNotify)
        return;
    FNotify.reset();
    FFolder = AFolder;
    // The old folder's fittings never stand for the new folder's: a folder
    // without a database file shows none, and a flush can't copy them there.
    ParamDB.Clear();
    ContentChanged();
    FNotify = std::make_unique<TDirThread>(AFolder, QString(), true, FurnFolderFilter,
                                           TDirThread::TDirEvent(this, &TFurnCache::ContentChanged));
}

TFurnCache *GetFurnCache()
{
    TFurnCache *cache;
    {
        std::lock_guard lock(CacheLock);
        if (!Cache)
            Cache = std::make_unique<TFurnCache>();
        cache = Cache.get();
    }
    if (VtParams) {
        const QString folder = VtParams->Paths()->FAST.Path();
        if (folder != cache->Folder())
            cache->SetFolder(folder);
    }
    cache->Prepare();
    return cache;
}

TFurnCache *CurrentFurnCache()
{
    std::lock_guard lock(CacheLock);
    return Cache.get();
}

void FreeFurnCache()
{
    std::unique_ptr<TFurnCache> old;
    {
        std::lock_guard lock(CacheLock);
        old = std::move(Cache);
    }
}
