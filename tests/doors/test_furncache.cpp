/*
 * Checks the fittings cache that GetFurnCache hands out: when it loads Furniture.config, when it
 * reloads, and whom it tells. A test points the fittings path of its temporary settings at a
 * folder, usually writes a database there with WriteDB behind the cache's back, then compares the
 * material names in ParamDB with what was written. The cache outlives a single call, so the
 * fixture frees it before and after a test; otherwise one test would see another's fittings. The
 * reload test depends on the folder watcher, and so waits for it before changing the file.
 */
#include "doors/ParamFurnCache.h"

#include <gtest/gtest.h>

#include "EventLoop.h"
#include "FurnCacheTestSupport.h"
#include "ParamFurnTestKinds.h"
#include "TempSettings.h"

#include "core/ThumbListView.h"
#include "core/VorParamsPaths.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

using F = TParamFurnCustom;

// Records the order in which listeners are told.
struct TRecorder : IFurnDBUpdater {
    // Keeps a reference to the log, not a copy, so that several recorders can share one list; the
    // vector must outlive the last notification.
    TRecorder(std::vector<int> &ALog, int AId) : Log(ALog), Id(AId) {}
    void FurnDBUpdated() override { Log.push_back(Id); }
    std::vector<int> &Log;
    int Id;
};

void WriteDB(const QString &Folder, const QStringList &Materials)
{
    TParamFurnDB db;
    for (const QString &m : Materials)
        db.AddNew(F::pftHandleBracket)->SetMaterial(m);
    // Plain concatenation: Folder has to end with a slash, as the path returned by UseFolder does.
    db.SaveToFile(Folder + QStringLiteral("Furniture.config"));
}

QStringList Materials(const TParamFurnDB &DB)
{
    QStringList m;
    for (int i = 0; i < DB.Count(); ++i)
        m << DB[i]->Material();
    return m;
}

class FurnCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestFurnKinds();
        FreeFurnCache();
    }
    // Runs while FSettings still exists, since the fixture's members are destroyed only after
    // TearDown.
    void TearDown() override { FreeFurnCache(); }

    // A fittings folder of the settings, created.
    QString UseFolder(const QString &Name)
    {
        const QString dir = FSettings.Dir(Name);
        QDir().mkpath(dir);
        FSettings.Params()->Paths()->FAST.SetPath(dir);
        // Reads the path back from the settings instead of returning dir, so tests compare with
        // the exact form the settings hold, trailing slash included.
        return FSettings.Params()->Paths()->FAST.Path();
    }

    static bool WaitUntilWatched(const QString &Folder) { return WaitUntilFurnFolderWatched(Folder); }

    TTempSettings FSettings;
};

TEST_F(FurnCache, WithoutSettingsTheCacheIsEmptyAndUnwatched)
{
    TVtParams *saved = std::exchange(VtParams, nullptr);
    TFurnCache *cache = GetFurnCache();
    // Put back straight after the one call under test, before the checks, so that the fixture's
    // settings are in place again for the rest of the test.
    VtParams = saved;
    EXPECT_EQ(cache->ParamDB.Count(), 0);
    EXPECT_EQ(cache->Notify(), nullptr);
    EXPECT_TRUE(cache->Folder().isEmpty());
    EXPECT_TRUE(cache->ParamDB.FileName().isEmpty());
}

TEST_F(FurnCache, LoadsOnceAndWatchesTheFolder)
{
    const QString folder = UseFolder(QStringLiteral("fittings"));
    ASSERT_TRUE(folder.endsWith(u'/'));
    WriteDB(folder, {"a", "b"});
    TFurnCache *cache = GetFurnCache();
    EXPECT_EQ(cache->Folder(), folder);
    EXPECT_EQ(Materials(cache->ParamDB), (QStringList{"a", "b"}));
    EXPECT_EQ(cache->ParamDB.FileName(), folder + "Furniture.config");
    TDirThread *watcher = cache->Notify();
    ASSERT_NE(watcher, nullptr);
    EXPECT_FALSE(cache->ReloadFlag());

    // Same setting: no reload, no new watcher.
    cache->ParamDB.AddNew(F::pftRailTop);
    // The fitting just added exists only in memory and serves as a marker: the count stays 2 + 1 =
    // 3, whereas a reload from the file would bring it back to 2.
    EXPECT_EQ(GetFurnCache(), cache);
    EXPECT_EQ(cache->Notify(), watcher);
    EXPECT_EQ(cache->ParamDB.Count(), 3);
}

TEST_F(FurnCache, FlushTellsListenersInOrderAndTheChangeReloads)
{
    const QString folder = UseFolder(QStringLiteral("fittings"));
    WriteDB(folder, {"a"});
    TFurnCache *cache = GetFurnCache();
    // The save below must happen under a running watch, or its change could go unnoticed. The flag
    // is checked as clear first, so that its later rise can be put down to that save.
    ASSERT_TRUE(WaitUntilWatched(folder));
    ASSERT_FALSE(cache->ReloadFlag());

    std::vector<int> log;
    const auto one = std::make_shared<TRecorder>(log, 1);
    const auto two = std::make_shared<TRecorder>(log, 2);
    cache->RegisterFurnDBUpdater(one);
    cache->RegisterFurnDBUpdater(two);
    // Registered a second time on purpose: duplicates are kept, so this listener is told twice per
    // round, giving 1, 2, 1.
    cache->RegisterFurnDBUpdater(one);

    cache->ParamDB.AddNew(F::pftHandleBracket)->SetMaterial(QStringLiteral("new"));
    cache->Flush();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));

    // The save itself is a change in the folder: the next use reloads it, so
    // an edit made after the save and never saved is gone.
    cache->ParamDB[0]->SetMaterial(QStringLiteral("unsaved"));
    ASSERT_TRUE(PumpUntil([&] { return cache->ReloadFlag(); }, 5000));
    GetFurnCache();
    EXPECT_FALSE(cache->ReloadFlag());
    EXPECT_EQ(Materials(cache->ParamDB), (QStringList{"a", "new"}));
    // The reload freed the fittings the listeners show: they are told too.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1, 1, 2, 1}));

    // Takes out one registration, the earliest: 1, 2, 1 becomes 2, 1. Dropping the last would
    // leave 1, 2, and dropping both only 2.
    cache->UnregisterFurnDBUpdater(one);
    log.clear();
    cache->Flush();
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    EXPECT_EQ(cache->Updaters().size(), 2u);
}

TEST_F(FurnCache, AFailedSaveTellsNoListener)
{
    const QString folder = UseFolder(QStringLiteral("fittings"));
    {
        // The inner scope closes the file, so its bytes are on disk before the cache reads it.
        QFile f(folder + "Furniture.config");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("damaged");
    }
    TFurnCache *cache = GetFurnCache();
    EXPECT_EQ(cache->ParamDB.Count(), 0);
    EXPECT_TRUE(cache->ParamDB.LoadFailed());
    std::vector<int> log;
    cache->RegisterFurnDBUpdater(std::make_shared<TRecorder>(log, 1));
    cache->ParamDB.AddNew(F::pftHandleBracket);
    // After a failed load, Flush throws instead of replacing the file, so content that could not
    // be read is not lost to a nearly empty database. Listeners hear nothing, and the bytes stay
    // as they were.
    EXPECT_THROW(cache->Flush(), EWriteError);
    EXPECT_TRUE(log.empty());
    QFile f(folder + "Furniture.config");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("damaged"));
}

TEST_F(FurnCache, CancelThrowsUnsavedFittingsAway)
{
    // The editor's Cancel: the edits in ParamDB go, what is saved comes back,
    // whether or not the folder holds a database file yet.
    const struct {
        const char *Folder;
        QStringList Saved;
        bool WriteFile;
    } cases[] = {
        {"saved", {"a"}, true},
        {"never saved", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Folder);
        // Gives the second case a cache of its own rather than the one loaded for the first
        // folder.
        FreeFurnCache();
        const QString folder = UseFolder(QString::fromLatin1(c.Folder));
        if (c.WriteFile)
            WriteDB(folder, c.Saved);
        TFurnCache *cache = GetFurnCache();
        cache->ParamDB.AddNew(F::pftHandleBracket)->SetMaterial(QStringLiteral("unsaved"));
        cache->ContentChanged();
        // Discards the edit without waiting for the watcher: "a", "unsaved" goes back to "a", and
        // with no file the list becomes empty while FileName still points into the folder.
        cache->Prepare();
        EXPECT_EQ(Materials(cache->ParamDB), c.Saved);
        EXPECT_EQ(cache->ParamDB.FileName(), folder + "Furniture.config");
    }
}

TEST_F(FurnCache, MovingTheFolderSettingReloadsFromTheNewFolder)
{
    const QString first = UseFolder(QStringLiteral("first"));
    WriteDB(first, {"old1", "old2"});
    TFurnCache *cache = GetFurnCache();
    ASSERT_EQ(cache->ParamDB.Count(), 2);

    const QString second = UseFolder(QStringLiteral("second"));
    WriteDB(second, {"new"});
    // Called for its effect: it notices the changed path and refills the same object, which is why
    // the earlier cache pointer is still used below.
    GetFurnCache();
    EXPECT_EQ(cache->Folder(), second);
    EXPECT_EQ(Materials(cache->ParamDB), (QStringList{"new"}));
    // The watcher now follows the new folder.
    ASSERT_NE(cache->Notify(), nullptr);
    EXPECT_TRUE(WaitUntilWatched(second));

    // A folder without a database holds no fittings, and a save there writes
    // none of another folder's.
    const QString empty = UseFolder(QStringLiteral("empty"));
    GetFurnCache();
    EXPECT_EQ(cache->ParamDB.Count(), 0);
    EXPECT_EQ(cache->ParamDB.FileName(), empty + "Furniture.config");
    cache->Flush();
    // A separate database reads the file back, so the result comes from disk and not from the
    // cache's memory.
    TParamFurnDB written;
    written.LoadFromFile(empty + "Furniture.config");
    EXPECT_EQ(written.Count(), 0);
    EXPECT_FALSE(written.LoadFailed());
}

} // namespace
