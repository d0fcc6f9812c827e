// Autosave copies of hosts running side by side: each host writes its own
// (two hosts whose first windows share name and number never write over
// each other), a normal exit leaves none behind, and a starting host offers
// back only the copies of hosts that are gone (killed, their lock left on
// disk) and the copies named the old way; running hosts' copies stay theirs.
#include "Host2D.h"
#include "NullDialogs.h"
#include "TempSettings.h"

#include "core/VorParamsPaths.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Another host program (tests/draft2d_host_peer) with one changed window
// autosaved: a line Length long.
class THostPeer
{
public:
    THostPeer(const QString &Folder, int Length)
    {
        FProcess.start(QCoreApplication::applicationDirPath() + QStringLiteral("/host_peer"),
                       {Folder, QString::number(Length)});
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(60000)) {
        }
        Copy = QString::fromLocal8Bit(FProcess.readLine()).trimmed();
    }
    ~THostPeer()
    {
        if (FProcess.state() != QProcess::NotRunning)
            Crash();
    }
    // Its input closed: it ends as a user leaving it.
    void Exit()
    {
        FProcess.closeWriteChannel();
        FProcess.waitForFinished(60000);
    }
    void Crash()
    {
        FProcess.kill();
        FProcess.waitForFinished(60000);
    }

    QString Copy;

private:
    QProcess FProcess;
};

// The length of the first line of a sheet (-1: none).
double LineLength(const TOblOkn &Sheet)
{
    for (int v = 0; v < Sheet.Count(); ++v)
        for (int l = 0; l < Sheet.Items(v)->Count(); ++l) {
            TOblBufer *b = Sheet.Items(v)->Items(l);
            for (int i = 0; i < b->Count(); ++i)
                if (b->Items(i)->nom == ekLin) {
                    Primitiv r;
                    b->Items(i)->DaiGeom(r);
                    return std::hypot(r.L.pl2.xp - r.L.pl1.xp, r.L.pl2.yp - r.L.pl1.yp);
                }
        }
    return -1;
}

double LineLengthOf(const QString &File)
{
    TOblOkn sheet(QString(), 1.0);
    return TRWFiles::ReadLDWFromFile(File, &sheet) ? LineLength(sheet) : -1;
}

struct HostAutoSave : ::testing::Test
{
    TTempSettings Settings;
    TBoxRecorder Boxes{mrYes};
    QTemporaryDir Dir;

    void SetUp() override
    {
        EditorState() = TEditorState();
        RegisterDraftEditor();
        SetDraftScreenResolution(4, 4);
        SetPointerWarp([](const QPoint &) {});
        VtParams->Paths()->TEMP.SetPath(Dir.path() + "/");
    }
    void TearDown() override
    {
        SetCurrentChild2D(nullptr);
        EditorState() = TEditorState();
        SetPointerWarp(nullptr);
    }
    // Every file below the autosave folder, relative to it.
    QStringList Files() const
    {
        QStringList r;
        QDirIterator it(Dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            r << QDir(Dir.path()).relativeFilePath(it.next());
        r.sort();
        return r;
    }
    // A copy named as hosts named them before they had folders of their own.
    void WriteOldStyle(const QString &Name, double Length) const
    {
        TOblOkn sheet(QString(), 1.0);
        AddLin(sheet.Items(1)->Items(1), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {Length, 0}});
        TRWFiles::WriteOblToFile(sheet, Dir.filePath(Name));
    }
    static QStringList Titles(THost2D &Host)
    {
        QStringList r;
        for (TCustomChild *c : Host.EnumChildren())
            r << static_cast<TChild2D *>(c)->windowTitle();
        r.sort();
        return r;
    }
};

} // namespace

TEST_F(HostAutoSave, HostsSideBySideKeepTheirOwnCopiesAndRecoverOnlyTheGoneOnes)
{
    // Two hosts started alike: their first windows are "Чертеж1", number 1.
    THostPeer a(Dir.path(), 10);
    THostPeer b(Dir.path(), 20);
    ASSERT_FALSE(a.Copy.isEmpty());
    ASSERT_FALSE(b.Copy.isEmpty());
    EXPECT_EQ(QFileInfo(a.Copy).fileName(), QStringLiteral("AutoSave1_Чертеж1.ldw"));
    EXPECT_NE(QFileInfo(a.Copy).absolutePath().toStdString(), QFileInfo(b.Copy).absolutePath().toStdString());
    EXPECT_EQ(LineLengthOf(a.Copy), 10);
    EXPECT_EQ(LineLengthOf(b.Copy), 20);

    {
        THost2D host;
        host.show();
        // Both others run: nothing is offered, nothing of theirs touched.
        EXPECT_EQ(host.RecoverAutoSaves(), 0);
        EXPECT_TRUE(Boxes.Texts.isEmpty());
        EXPECT_TRUE(QFile::exists(a.Copy));
        EXPECT_TRUE(QFile::exists(b.Copy));

        // One leaves normally and takes its copy along; the other is killed.
        a.Exit();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(a.Copy).absolutePath()));
        b.Crash();
        ASSERT_TRUE(QFile::exists(b.Copy));
        WriteOldStyle(QStringLiteral("AutoSave3_plan.ldw"), 30);
        // Not a copy of a sheet window: left alone.
        WriteOldStyle(QStringLiteral("AutoSaveDoors.ldw"), 40);

        EXPECT_EQ(host.RecoverAutoSaves(), 2);
        ASSERT_EQ(Boxes.Texts.size(), 1);
        EXPECT_TRUE(Boxes.Texts[0].contains(QStringLiteral("\nЧертеж1\n"))) << Boxes.Texts[0].toStdString();
        EXPECT_TRUE(Boxes.Texts[0].contains(QStringLiteral("\nplan\n"))) << Boxes.Texts[0].toStdString();
        EXPECT_EQ(Titles(host), (QStringList{QStringLiteral("plan"), QStringLiteral("Чертеж1")}));
        for (TCustomChild *c : host.EnumChildren()) {
            auto *w = static_cast<TChild2D *>(c);
            SCOPED_TRACE(w->windowTitle().toStdString());
            EXPECT_EQ(LineLength(*w->OknObl()), w->windowTitle() == QStringLiteral("plan") ? 30 : 20);
            // Unsaved, with no file: closing asks, saving asks for a name.
            EXPECT_TRUE(w->ContentChanged());
            EXPECT_TRUE(w->FileName().isEmpty());
            // Its copy is now this host's.
            EXPECT_TRUE(w->AutoSaveFile().startsWith(host.AutoSaveFolder())) << w->AutoSaveFile().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(b.Copy).absolutePath()));
        EXPECT_FALSE(QFile::exists(Dir.filePath("AutoSave3_plan.ldw")));
        EXPECT_EQ(Files().filter(QStringLiteral("/")).size(), 2) << Files().join(' ').toStdString();
        // Offered once only.
        Boxes.Texts.clear();
        EXPECT_EQ(host.RecoverAutoSaves(), 0);
        EXPECT_TRUE(Boxes.Texts.isEmpty());
    }
    // A normal exit leaves no copy of its own behind.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("AutoSaveDoors.ldw")});
}

// "Нет" deletes the copies offered; a box closed without an answer leaves
// them for the next start.
TEST_F(HostAutoSave, CopiesRefusedAreDeletedAndAnUnansweredBoxKeepsThem)
{
    THostPeer gone(Dir.path(), 10);
    gone.Crash();
    ASSERT_TRUE(QFile::exists(gone.Copy));
    WriteOldStyle(QStringLiteral("AutoSave2_Чертеж2.ldw"), 20);
    const QStringList left = Files();

    THost2D host;
    host.show();
    Boxes.Answer = mrCancel;
    EXPECT_EQ(host.RecoverAutoSaves(), 0);
    EXPECT_EQ(Boxes.Texts.size(), 1);
    EXPECT_TRUE(host.EnumChildren().empty());
    // The lock of the gone host may have gone with the answer; its copies stay.
    EXPECT_EQ(Files().filter(QStringLiteral(".ldw")), left.filter(QStringLiteral(".ldw")));

    Boxes.Answer = mrNo;
    EXPECT_EQ(host.RecoverAutoSaves(), 0);
    EXPECT_EQ(Boxes.Texts.size(), 2);
    EXPECT_TRUE(host.EnumChildren().empty());
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}
