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

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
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

// Answers the recovery question once it shows: the rows it lists kept
// ("name|time"), the rows named in Untick unticked, then the button
// captioned Button clicked, or the box closed when Button is empty.
struct TRecoveryAnswerer
{
    QList<QStringList> Asked;
    void Arm(const QString &Button, const QStringList &Untick = {})
    {
        QTimer::singleShot(0, [this, Button, Untick] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QStringLiteral("RecoveryDialog"))
                return;
            auto *list = box->findChild<QTreeWidget *>();
            QStringList rows;
            for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem *row = list->topLevelItem(i);
                rows << row->text(0) + QLatin1Char('|') + row->text(1);
                if (row->checkState(0) != Qt::Checked)
                    rows.last() += QStringLiteral("|unticked");
                if (Untick.contains(row->text(0)))
                    row->setCheckState(0, Qt::Unchecked);
            }
            Asked << rows;
            if (Button.isEmpty()) {
                box->reject();
                return;
            }
            for (QPushButton *b : box->findChildren<QPushButton *>())
                if (b->text() == Button) {
                    b->click();
                    return;
                }
            box->reject();
        });
    }
};

struct HostAutoSave : ::testing::Test
{
    TTempSettings Settings;
    TBoxRecorder Boxes{mrYes};
    TRecoveryAnswerer Recovery;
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
        EXPECT_TRUE(Recovery.Asked.isEmpty());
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

        const QString at = QFileInfo(Dir.filePath("AutoSave3_plan.ldw")).lastModified().toString("dd.MM.yyyy hh:mm");
        Recovery.Arm(QStringLiteral("Да"));
        EXPECT_EQ(host.RecoverAutoSaves(), 2);
        ASSERT_EQ(Recovery.Asked.size(), 1);
        // Each copy by its sheet's name and the time it was written, ticked.
        EXPECT_TRUE(Recovery.Asked[0].contains(QStringLiteral("plan|") + at)) << Recovery.Asked[0].join(' ').toStdString();
        EXPECT_EQ(Recovery.Asked[0].filter(QStringLiteral("Чертеж1|")).size(), 1) << Recovery.Asked[0].join(' ').toStdString();
        EXPECT_TRUE(Recovery.Asked[0].filter(QStringLiteral("unticked")).isEmpty());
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
        Recovery.Asked.clear();
        EXPECT_EQ(host.RecoverAutoSaves(), 0);
        EXPECT_TRUE(Recovery.Asked.isEmpty());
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
    Recovery.Arm(QString());
    EXPECT_EQ(host.RecoverAutoSaves(), 0);
    EXPECT_EQ(Recovery.Asked.size(), 1);
    EXPECT_TRUE(host.EnumChildren().empty());
    // The lock of the gone host may have gone with the answer; its copies stay.
    EXPECT_EQ(Files().filter(QStringLiteral(".ldw")), left.filter(QStringLiteral(".ldw")));

    Recovery.Arm(QStringLiteral("Нет"));
    EXPECT_EQ(host.RecoverAutoSaves(), 0);
    EXPECT_EQ(Recovery.Asked.size(), 2);
    EXPECT_TRUE(host.EnumChildren().empty());
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}

// A sheet closed without saving takes its copy along, so that a crash later
// offers back only the sheets still open; of those offered, the user keeps
// the ticked ones and the others' copies go.
TEST_F(HostAutoSave, ClosedSheetsLeaveNoCopyAndRecoveryKeepsTheTickedOnes)
{
    {
        THost2D host;
        host.show();
        std::vector<TChild2D *> sheets;
        for (const double length : {10.0, 20.0}) {
            TChild2D *w = host.NewSheet();
            {
                TDraftValueScope<bool> off(DraftState().DrawOff, true);
                AddLin(w->OknObl()->TekBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {length, 0}});
            }
            w->OknObl()->SetEditOkn(true);
            sheets.push_back(w);
        }
        host.AutoSaveAll();
        const QString folder = host.AutoSaveFolder();
        const QString thrown = sheets[0]->AutoSaveFile(), kept = sheets[1]->AutoSaveFile();
        ASSERT_TRUE(QFile::exists(thrown));
        ASSERT_TRUE(QFile::exists(kept));
        // Closed with "Нет".
        Boxes.Answer = mrNo;
        Boxes.Texts.clear();
        ASSERT_TRUE(qobject_cast<QMdiSubWindow *>(sheets[0]->parentWidget())->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(Boxes.Texts.size(), 1);
        EXPECT_EQ(host.EnumChildren().size(), 1u);
        EXPECT_FALSE(QFile::exists(thrown));
        EXPECT_TRUE(QFile::exists(kept));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(kept).fileName()});
    }

    // Copies of two gone hosts: the second unticked.
    WriteOldStyle(QStringLiteral("AutoSave1_keep.ldw"), 30);
    WriteOldStyle(QStringLiteral("AutoSave2_drop.ldw"), 40);
    THost2D host;
    host.show();
    Recovery.Arm(QStringLiteral("Да"), {QStringLiteral("drop")});
    EXPECT_EQ(host.RecoverAutoSaves(), 1);
    ASSERT_EQ(Recovery.Asked.size(), 1);
    EXPECT_EQ(Recovery.Asked[0].size(), 2);
    EXPECT_EQ(Titles(host), QStringList{QStringLiteral("keep")});
    EXPECT_FALSE(QFile::exists(Dir.filePath("AutoSave2_drop.ldw")));
    EXPECT_FALSE(QFile::exists(Dir.filePath("AutoSave1_keep.ldw")));
    // The kept one is now this host's copy.
    EXPECT_EQ(Files().filter(QStringLiteral("/")).size(), 1) << Files().join(' ').toStdString();
}
