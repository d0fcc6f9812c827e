// The program's fittings cache in tests: waiting until its folder watcher
// works, and finding a fitting of the loaded database.
#pragma once

#include "EventLoop.h"

#include "doors/ParamFurnCache.h"

#include <QFile>
#include <QString>

// The watcher arms some time after it starts: touch the folder until the
// cache has seen a change, then take the change in.
inline bool WaitUntilFurnFolderWatched(const QString &Folder)
{
    TFurnCache *cache = GetFurnCache();
    int round = 0;
    const bool seen = PumpUntil([&] {
        QFile f(Folder + QStringLiteral("touch%1.tmp").arg(round++));
        f.open(QIODevice::WriteOnly);
        PumpFor(20);
        return cache->ReloadFlag();
    }, 5000);
    GetFurnCache();
    return seen;
}

// The cache's first fitting of the material, or null.
inline TParamFurnCustom *FurnInCache(const QString &Material)
{
    TParamFurnDB &db = GetFurnCache()->ParamDB;
    for (int i = 0; i < db.Count(); ++i)
        if (db[i]->Material() == Material)
            return db[i];
    return nullptr;
}
