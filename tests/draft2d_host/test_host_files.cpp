// The small drafting host's files: sheets opened through their window (a
// file that fails leaves no window behind), saves through the window, and
// the autosave timer writing every changed window, a failing one told in the
// message line without stopping the others.
#include "../coreui/DialogDriver.h"
#include "Host2D.h"
#include "NullDialogs.h"
#include "TempSettings.h"

#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "core/ui/VorFileDialog.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const TPColor HostBlack{};

// A line whose record fails to write while Fail is set.
class THostFailingLine : public TLin
{
public:
    THostFailingLine() : TLin(HostBlack, 1, 0, 0, -1, LIN{{0, 0}, {5, 5}}) {}
    static inline bool Fail = false;
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override
    {
        if (Fail)
            throw EWriteError(QStringLiteral("disk full"));
        TLin::SaveToFile(Stream, AVersion);
    }
};

struct HostFiles : ::testing::Test
{
    TTempSettings Settings;
    TBoxRecorder Boxes;
    QTemporaryDir Dir;

    void SetUp() override
    {
        EditorState() = TEditorState();
        RegisterDraftEditor();
        SetDraftScreenResolution(4, 4);
        SetPointerWarp([](const QPoint &) {});
        VtParams->Paths()->TEMP.SetPath(Dir.path() + "/");
        THostFailingLine::Fail = false;
    }
    void TearDown() override
    {
        SetCurrentChild2D(nullptr);
        EditorState() = TEditorState();
        SetPointerWarp(nullptr);
    }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    static void Change(TChild2D *W)
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        AddLin(W->OknObl()->TekBufer(), HostBlack, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
        W->OknObl()->SetEditOkn(true);
    }
    QStringList AutoSaves() const
    {
        return QDir(Dir.path()).entryList({QStringLiteral("AutoSave*")}, QDir::Files, QDir::Name);
    }
};

} // namespace

TEST_F(HostFiles, SheetsOpenThroughTheirWindow)
{
    {
        TOblOkn sheet(QString(), 1.0);
        AddLin(sheet.Items(1)->Items(1), HostBlack, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
        TRWFiles::WriteOblToFile(sheet, Path("plan.ldw"));
        QFile f(Path("bad.ldw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x'));
    }
    THost2D host;
    host.show();
    ASSERT_TRUE(host.OpenFile(Path("plan.ldw")));
    TChild2D *w = host.ActiveChild();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("plan.ldw"));
    EXPECT_EQ(w->FileName(), Path("plan.ldw"));
    EXPECT_EQ(w->OknObl()->CountElems()[ekLin - 1], 1);
    EXPECT_FALSE(w->ContentChanged());
    // The window tells why with no empty window shown behind the message;
    // the host drops the window again and its number is not used up.
    struct TShownAtBox : TBoxRecorder
    {
        THost2D *Host = nullptr;
        std::vector<int> Shown;
        bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Flag) override
        {
            int n = 0;
            for (TCustomChild *c : Host->EnumChildren())
                n += static_cast<TChild2D *>(c)->isVisible() ? 1 : 0;
            Shown.push_back(n);
            return TBoxRecorder::ShowMessageBox(Box, Result, Flag);
        }
    } boxes;
    boxes.Host = &host;
    const int next = host.NewSheet()->objectName().section(QLatin1Char('_'), 1).toInt() + 1;
    for (const char *name : {"bad.ldw", "missing.ldw", "missing.frw"}) {
        boxes.Texts.clear();
        boxes.Shown.clear();
        EXPECT_FALSE(host.OpenFile(Path(QString::fromLatin1(name))));
        EXPECT_LE(boxes.Texts.size(), 1) << name;
        EXPECT_EQ(boxes.Shown, std::vector<int>(boxes.Texts.size(), 2)) << name;
        EXPECT_EQ(host.EnumChildren().size(), 2u) << name;
        EXPECT_TRUE(host.GetStatusText().contains(Path(QString::fromLatin1(name)))) << name;
    }
    EXPECT_EQ(host.NewSheet()->windowTitle(), QStringLiteral("Чертеж%1").arg(next));
}

TEST_F(HostFiles, TheTimerFollowsTheSettingsAndAutosavesChangedWindows)
{
    VtParams->Main()->AutoSaveTime = 2;
    THost2D host;
    host.show();
    EXPECT_TRUE(host.AutoSaveTimer()->isActive());
    EXPECT_EQ(host.AutoSaveTimer()->interval(), 2 * 60 * 1000);
    VtParams->Main()->AutoSaveTime = 0;
    host.RestartAutoSave();
    EXPECT_FALSE(host.AutoSaveTimer()->isActive());

    TChild2D *failing = host.NewWindow();
    TChild2D *unchanged = host.NewWindow();
    TChild2D *changed = host.NewWindow();
    (void)unchanged;
    Change(failing);
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        failing->OknObl()->TekBufer()->Add(std::make_unique<THostFailingLine>());
    }
    Change(changed);
    THostFailingLine::Fail = true;
    host.AutoSaveAll();
    // The failing window says so; the one after it is still written.
    EXPECT_EQ(AutoSaves(), QStringList{QStringLiteral("AutoSave%1_%2.ldw").arg(changed->UID()).arg(changed->windowTitle())});
    // The autosave file named beside the reason.
    const QString told = host.GetStatusText();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Ошибка записи в файл ") + Dir.path())) << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral(": disk full"))) << told.toStdString();
    EXPECT_TRUE(failing->NeedAutoSave());
    THostFailingLine::Fail = false;
    host.AutoSaveAll();
    EXPECT_EQ(AutoSaves().size(), 2);
}

TEST_F(HostFiles, SaveGoesThroughTheWindow)
{
    THost2D host;
    host.show();
    TChild2D *w = host.NewWindow();
    Change(w);
    w->SetFileName(Path("plan.ldw"));
    // "Сохранить" of the file menu.
    QAction *save = nullptr;
    for (QAction *a : host.findChildren<QAction *>())
        if (a->text() == QStringLiteral("Сохранить"))
            save = a;
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_TRUE(QFile::exists(Path("plan.ldw")));
    // Titled as the same file opened is.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("plan.ldw"));
    EXPECT_FALSE(w->ContentChanged());
}

// A sheet of a drawing run is captioned after its part, a name with a dot of
// its own. Saved under the proposed name through the real dialog it becomes
// a sheet file that the open dialog lists, and the window takes its name.
TEST_F(HostFiles, SheetNamedAfterAPartSavesAsASheet)
{
    TQtFileDialogRunner runner;
    IFileDialogRunner *const old = SetFileDialogRunner(&runner);
    struct TRestore
    {
        IFileDialogRunner *Old;
        ~TRestore() { SetFileDialogRunner(Old); }
    } restore{old};
    THost2D host;
    host.show();
    TChild2D *w = host.NewWindow();
    const QString caption = QStringLiteral("Шкаф-тумба 600.004 (Полка)");
    w->setWindowTitle(caption);
    Change(w);
    QString proposed;
    TModalWatcher watcher(
        [&](QDialog *d) {
            auto *f = qobject_cast<QFileDialog *>(d);
            ASSERT_NE(f, nullptr);
            proposed = f->selectedFiles().value(0);
            ChooseFile(f, proposed);
        },
        5000, "TExtSaveDialog");
    QAction *save = nullptr;
    for (QAction *a : host.findChildren<QAction *>())
        if (a->shortcut() == QKeySequence(QKeySequence::Save))
            save = a;
    ASSERT_NE(save, nullptr);
    save->trigger();
    watcher.Stop();
    ASSERT_TRUE(proposed.endsWith(caption)) << proposed.toStdString();
    const QString file = proposed + QStringLiteral(".ldw");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(proposed));
    EXPECT_EQ(w->FileName(), file);
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_FALSE(w->ContentChanged());
    // "Открыть чертеж..." lists the sheets of its filter.
    const QString filter = FindDialogProperty(OLDW).Filter.section(QLatin1Char('|'), 1, 1);
    EXPECT_TRUE(QDir(QFileInfo(file).absolutePath())
                    .entryList(filter.split(QLatin1Char(';')), QDir::Files)
                    .contains(QFileInfo(file).fileName()))
        << filter.toStdString();
}

// The companion program is started on the file, found beside the host when
// its name is bare; one that cannot be started is told in the message line.
TEST_F(HostFiles, CompanionProgramStartedOnTheFile)
{
    THost2D host;
    const QString script = Dir.filePath("companion.sh");
    const QString mark = Dir.filePath("started.txt");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(mark).toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    host.RunCompanion(script, QStringLiteral("/tmp/SpecificSheet1.ldw"), 0);
    for (int i = 0; i < 200 && !QFile::exists(mark); ++i)
        QThread::msleep(10);
    QFile f(mark);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("/tmp/SpecificSheet1.ldw"));
    EXPECT_TRUE(host.GetStatusText().isEmpty());

    host.RunCompanion(QStringLiteral("Kessen10.exe"), QStringLiteral("x.ldw"), 0);
    EXPECT_TRUE(host.GetStatusText().startsWith(QStringLiteral("Не удалось запустить программу ")));
    EXPECT_TRUE(host.GetStatusText().endsWith(QStringLiteral("Kessen10.exe")));
}
