// An old fastener list imported into a watched fastener folder: the folder
// watcher threads see the rewritten "Fasteners.config" and mark the
// program's fastener cache stale, and its next use lists the new groups.
#include "tools/FastenerCache.h"
#include "tools/VorFastenerImport.h"

#include "core/VorParamsPaths.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"

#include "../tools/OldDataWriters.h"
#include "EventLoop.h"
#include "TempSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(OldListImport, TheWatchedFolderMarksTheCacheStale)
{
    RegisterParamFastenerKinds();
    QTemporaryDir dir;
    const QString fast = dir.path() + "/fast/", frag = dir.path() + "/frag/";
    QDir().mkpath(fast);
    QDir().mkpath(frag);
    TTempSettings settings;
    VtParams->Paths()->FAST.SetPath(fast);
    VtParams->Paths()->FRW.SetPath(frag);
    FormFastenerSelector::TFastenerCache *cache = FormFastenerSelector::GetFastenerCache();
    ASSERT_FALSE(cache->NeedUpdate());
    EXPECT_FALSE(cache->ParamDB().FindGroup(QStringLiteral("Группа 1"), pftLCorner));

    WriteOldFastenerList(dir.filePath("old.dat"), 5, StandardOldGroups());
    TFastenerImporter imp;
    imp.SetDestFolder(fast);
    // The watch is armed some time after the start: import again until it
    // reports (an import of the same list adds nothing new).
    EXPECT_TRUE(PumpUntil(
        [&] {
            EXPECT_TRUE(imp.ImportFastenerBase(dir.filePath("old.dat"), true)) << imp.LastError().toStdString();
            PumpFor(20);
            return cache->NeedUpdate();
        },
        10000));
    cache = FormFastenerSelector::GetFastenerCache();
    EXPECT_FALSE(cache->NeedUpdate());
    TParamFastGroup *g = cache->ParamDB().FindGroup(QStringLiteral("Группа 1"), pftLCorner);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Count(), 1);
    FormFastenerSelector::FreeFastenerCache();
}
