/*
 * Checks loading the kernel library: from the program's own folder, from folders that hold nothing
 * usable, and with a usable copy lying only in the current folder. LoadC3DAPI keeps one loaded API
 * for the process, while LoadC3DLibrary tries a given folder and returns the outcome with an error
 * text.
 */
#include "kernel3d/C3DInterface.h"
#include "platform/DynLibs.h"

#include "fakes/FakeSundrelAccess.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Other tests may have loaded the library already, so the first count is only required to be at
// least 1. The second load must leave it unchanged.
TEST(C3DInterface, ProgramLibraryIsLoadedOnceFromItsFolder)
{
    ASSERT_TRUE(LoadC3DAPI()) << C3DErrorText().toStdString();
    ASSERT_NE(FakeModule(), nullptr);
    const int inits = FakeStats()->InitCalls;
    EXPECT_GE(inits, 1);
    IC3DAPI *api = GetC3DAPI();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->TestFun(), 42);
    EXPECT_TRUE(LoadC3DAPI());
    EXPECT_EQ(GetC3DAPI(), api);
    EXPECT_TRUE(C3DErrorText().isEmpty());
    EXPECT_EQ(FakeStats()->InitCalls, inits);
}

// A folder that cannot serve gives a null API and a text that says at which stage loading stopped;
// no exception is raised.
TEST(C3DInterface, FailuresAreReportedNotRaised)
{
    QTemporaryDir empty;
    // The broken fakes are built in folders of their own beside the tests.
    const QString fakes = QCoreApplication::applicationDirPath() + QStringLiteral("/fakes");
    const struct {
        QString Folder;
        const char *Error;
    } cases[] = {
        {empty.path(), "LoadLibraryEx failed. "},
        {QString(), "LoadLibraryEx failed. "},
        {QStringLiteral("relative/folder"), "LoadLibraryEx failed. "},
        {fakes + QStringLiteral("/v1001"), "Failed to init C3DApi. Incorrect version"},
        {fakes + QStringLiteral("/nullapi"), "Failed to init C3DApi. Incorrect version"},
        {fakes + QStringLiteral("/noentry"), "Failed to find entry points for InitC3DAPI or GetC3DVersion"},
    };
    for (const auto &c : cases) {
        const TC3DLoadResult r = LoadC3DLibrary(c.Folder);
        EXPECT_FALSE(r.Loaded) << c.Folder.toStdString();
        EXPECT_EQ(r.API, nullptr);
        EXPECT_TRUE(r.ErrorText.startsWith(QLatin1String(c.Error))) << r.ErrorText.toStdString();
    }
    // The working fake loads from a folder of its own as well.
    const TC3DLoadResult ok = LoadC3DLibrary(ExecutableFolder());
    EXPECT_TRUE(ok.Loaded);
    // The library is already in the process, so loading it again leads to the same API object.
    EXPECT_EQ(ok.API, GetC3DAPI());
}

// Copies lie both directly in the current folder and in its C3D subfolder, while the folder asked
// for is empty. Loading must still fail.
TEST(C3DInterface, CurrentFolderIsNotSearched)
{
    QTemporaryDir cwd, program;
    const QString fake = ExecutableFolder() + QStringLiteral("C3D/") + QLatin1String(C3DLibraryName);
    ASSERT_TRUE(QDir(cwd.path()).mkdir(QStringLiteral("C3D")));
    ASSERT_TRUE(QFile::copy(fake, cwd.filePath(QLatin1String(C3DLibraryName))));
    ASSERT_TRUE(QFile::copy(fake, cwd.filePath(QStringLiteral("C3D/")) + QLatin1String(C3DLibraryName)));
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    const TC3DLoadResult r = LoadC3DLibrary(program.path());
    // Put back before the checks, so later tests do not run in a temporary folder that is about to
    // be removed.
    QDir::setCurrent(old);
    EXPECT_FALSE(r.Loaded);
    EXPECT_TRUE(r.ErrorText.startsWith(QLatin1String("LoadLibraryEx failed. ")));
}
