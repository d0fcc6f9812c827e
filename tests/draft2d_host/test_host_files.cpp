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
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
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
    // The autosave copies of the hosts, in their folders.
    QStringList AutoSaves() const
    {
        QStringList r;
        QDirIterator it(Dir.path(), {QStringLiteral("AutoSave*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            r << QFileInfo(it.next()).fileName();
        r.sort();
        return r;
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

// A file the fragment reader cannot take (noise, a sheet) is told as a
// damaged sheet is and leaves no window; a sound fragment, an empty one
// included, opens.
TEST_F(HostFiles, DamagedFragmentsAreRefused)
{
    const auto write = [&](const char *Name, const QByteArray &Bytes) {
        QFile f(Path(QString::fromLatin1(Name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    };
    QByteArray noise(3000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    write("random.frw", noise);
    {
        TOblOkn sheet(QString(), 1.0);
        AddLin(sheet.Items(1)->Items(1), HostBlack, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
        TRWFiles::WriteOblToFile(sheet, Path("sheet.frw"));
        TOblBufer one(TempLayerNumber);
        AddLin(&one, HostBlack, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
        TRWFiles::WriteFrgToFile(one, Path("one.frw"));
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        TRWFiles::WriteFrgToStream(one, w);
        // Its header alone: an empty fragment.
        write("empty.frw", ms.ToByteArray().left(246));
    }
    THost2D host;
    host.show();
    for (const char *name : {"random.frw", "sheet.frw"}) {
        SCOPED_TRACE(name);
        Boxes.Texts.clear();
        EXPECT_FALSE(host.OpenFile(Path(QString::fromLatin1(name))));
        EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Ошибка в структуре файла ") + Path(QString::fromLatin1(name))});
        EXPECT_TRUE(host.EnumChildren().empty());
    }
    Boxes.Texts.clear();
    ASSERT_TRUE(host.OpenFile(Path("one.frw")));
    EXPECT_EQ(host.ActiveChild()->OknObl()->CountElems()[ekLin - 1], 1);
    ASSERT_TRUE(host.OpenFile(Path("empty.frw")));
    EXPECT_TRUE(host.ActiveChild()->OknObl()->Pusto());
    EXPECT_TRUE(Boxes.Texts.isEmpty());
    EXPECT_EQ(host.EnumChildren().size(), 2u);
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

// The autosave tick never moves a view: the active window, in the middle of
// a selection window, keeps its transform, its remembered view and what a
// pixel picks, also once its view is loaded again; the window autosaved
// beside it keeps its own view.
TEST_F(HostFiles, AutosaveLeavesEveryViewAlone)
{
    THost2D host;
    host.resize(900, 700);
    host.show();
    TChild2D *other = host.NewWindow();
    Change(other);
    TChild2D *w = host.NewWindow();
    Change(w);
    QCoreApplication::processEvents();
    // The other window looks at its sheet at another scale and place.
    other->OknObl()->Items(1)->MstbW = 2;
    other->ParamCanvas()->XoknoF = -300;
    other->ParamCanvas()->YoknoF = 40;
    other->ParamCanvas()->KFoknoF = 3;
    other->ParamCanvas()->mstbF = 2;
    // The active one zoomed in on its line.
    w->MakeSheetCurrent();
    TDraftState &st = DraftState();
    st.Xokno = -7;
    st.Yokno = -3;
    st.KFokno = 2.5;
    UpdateWindowBounds();
    w->ParamCanvas()->SaveParamCanvas();
    ASSERT_EQ(st.CurrentOblOkn, w->OknObl());

    struct TView
    {
        double X, Y, K, M;
        bool operator==(const TView &) const = default;
    };
    const auto live = [&] { return TView{st.Xokno, st.Yokno, st.KFokno, st.mstb}; };
    const auto kept = [](TChild2D *C) {
        const TParCanvas &p = *C->ParamCanvas();
        return TView{p.XoknoF, p.YoknoF, p.KFoknoF, p.mstbF};
    };
    const auto pickAt = [&](const QPoint &Px) {
        double x = 0, y = 0;
        ScreenToWorld(Px.x(), Px.y(), x, y);
        Primitiv r;
        FindElemUnderCursor(MakeElemKinds({ekLin}), Pnt{x, y}, true, r);
        return r.OblAdres == w->OknObl()->TekBufer() && r.adres == 0;
    };
    const QPoint onLine = WorldToScreen(Pnt{5, 0});
    ASSERT_TRUE(pickAt(onLine));
    const TView activeView = live();
    const TView activeKept = kept(w);
    const TView otherKept = kept(other);

    // A selection window being dragged when the timer fires.
    QWidget *box = w->PaintBox();
    const QPoint from = onLine + QPoint(-40, -40);
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    QTest::mouseMove(box, from + QPoint(20, 20));
    host.AutoSaveAll();
    EXPECT_EQ(AutoSaves().size(), 2);
    EXPECT_EQ(st.CurrentOblOkn, w->OknObl());
    EXPECT_TRUE(live() == activeView);
    EXPECT_TRUE(kept(w) == activeKept);
    EXPECT_TRUE(kept(other) == otherKept);
    EXPECT_TRUE(pickAt(onLine));
    QTest::mouseMove(box, onLine + QPoint(40, 40));
    QTest::mouseRelease(box, Qt::LeftButton, {}, onLine + QPoint(40, 40));
    // Loading its remembered view again moves nothing either.
    w->MakeSheetCurrent();
    EXPECT_TRUE(live() == activeView);
    EXPECT_TRUE(pickAt(onLine));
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

// The frame of a sheet's window marks it "*" while it differs from its file,
// as the user changes it by keys; undone back or saved, the mark goes. The
// window's own title stays the file name.
TEST_F(HostFiles, AChangedSheetsFrameShowsAMark)
{
    {
        TOblOkn sheet(QString(), 1.0);
        AddLin(sheet.Items(1)->Items(1), HostBlack, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
        TRWFiles::WriteOblToFile(sheet, Path("plan.ldw"));
    }
    THost2D host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_TRUE(host.OpenFile(Path("plan.ldw")));
    TChild2D *w = host.ActiveChild();
    ASSERT_NE(w, nullptr);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    const auto keys = [&](Qt::Key Key, Qt::KeyboardModifiers Mods) {
        QTest::keyClick(w->PaintBox(), Key, Mods);
        for (int i = 0; i < 2; ++i)
            QCoreApplication::processEvents();
    };
    keys(Qt::Key_Shift, Qt::NoModifier);
    EXPECT_TRUE(sub->windowTitle().startsWith(QStringLiteral("plan.ldw")));
    EXPECT_FALSE(sub->isWindowModified());
    keys(Qt::Key_A, Qt::ControlModifier);
    keys(Qt::Key_Delete, Qt::NoModifier);
    ASSERT_EQ(w->OknObl()->CountElems()[ekLin - 1], 0);
    EXPECT_TRUE(sub->isWindowModified());
    EXPECT_TRUE(sub->windowTitle().contains(QStringLiteral("[*]"))) << sub->windowTitle().toStdString();
    keys(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(w->OknObl()->CountElems()[ekLin - 1], 1);
    EXPECT_FALSE(sub->isWindowModified());
    keys(Qt::Key_A, Qt::ControlModifier);
    keys(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(sub->isWindowModified());
    keys(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(sub->isWindowModified());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("plan.ldw"));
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
    // Titled with the file's name, as an opened sheet is.
    EXPECT_EQ(w->windowTitle(), QFileInfo(file).fileName());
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

// One file, one window: opening a file that is open (by any spelling of its
// path) brings its window to the front; a save over the file changed on disk
// since the window read it asks first, "Не записывать" leaving the file as it is.
TEST_F(HostFiles, AnOpenFileHasOneWindowAndASaveOverAChangedFileAsks)
{
    {
        TOblOkn sheet(QString(), 1.0);
        AddLin(sheet.Items(1)->Items(1), HostBlack, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
        TRWFiles::WriteOblToFile(sheet, Path("plan.ldw"));
        TRWFiles::WriteOblToFile(sheet, Path("other.ldw"));
    }
    THost2D host;
    host.show();
    ASSERT_TRUE(host.OpenFile(Path("plan.ldw")));
    TChild2D *plan = host.ActiveChild();
    ASSERT_TRUE(host.OpenFile(Path("other.ldw")));
    ASSERT_NE(host.ActiveChild(), plan);
    for (const QString &again : {Path("plan.ldw"), Dir.path() + QStringLiteral("/./plan.ldw")}) {
        EXPECT_TRUE(host.OpenFile(again));
        EXPECT_EQ(host.EnumChildren().size(), 2u);
        EXPECT_EQ(host.ActiveChild(), plan);
    }
    EXPECT_TRUE(Boxes.Texts.isEmpty());

    QAction *save = nullptr;
    for (QAction *a : host.findChildren<QAction *>())
        if (a->text() == QStringLiteral("Сохранить"))
            save = a;
    ASSERT_NE(save, nullptr);
    // Saved here and saved again: no question, the file is the window's own.
    Change(plan);
    save->trigger();
    Change(plan);
    save->trigger();
    EXPECT_TRUE(Boxes.Texts.isEmpty());
    // Written by another since, a second later.
    const auto changeOnDisk = [this] {
        QFile f(Path("plan.ldw"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QDateTime was = f.fileTime(QFileDevice::FileModificationTime);
        f.seek(f.size());
        f.write("x");
        f.setFileTime(was.addSecs(1), QFileDevice::FileModificationTime);
    };
    changeOnDisk();
    const QByteArray theirs = [this] {
        QFile f(Path("plan.ldw"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Change(plan);
    Boxes.Answer = mrCustomButton + 1;
    save->trigger();
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_TRUE(Boxes.Texts.first().startsWith(QStringLiteral("Файл ") + Path("plan.ldw") +
                                               QStringLiteral(" изменён на диске")))
        << Boxes.Texts.first().toStdString();
    QFile f(Path("plan.ldw"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), theirs);
    f.close();
    EXPECT_TRUE(plan->ContentChanged());
    // "Записать поверх" writes over it, and the next save asks no more.
    Boxes.Answer = mrCustomButton;
    save->trigger();
    EXPECT_EQ(Boxes.Texts.size(), 2);
    EXPECT_FALSE(plan->ContentChanged());
    Change(plan);
    save->trigger();
    EXPECT_EQ(Boxes.Texts.size(), 2);
}
