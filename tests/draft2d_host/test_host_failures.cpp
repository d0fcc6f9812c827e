// No command ends the host: every command that reads a file, given damaged
// files through its menu item, ends with a Russian message naming the file,
// the windows and their sheets as they were, the file left as it is; an
// error inside any command ends that command only; the last guard around
// the events writes the recovery copies before it tells.
#include "../drawings/CabinetFixture.h"
#include "Host2D.h"
#include "HostDrawingRuns.h"
#include "HostRunSetup.h"
#include "NullDialogs.h"
#include "TempSettings.h"

#include "core/LibManager.h"
#include "core/VorFileDialog.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsReplaceWindows.h"
#include "drawings/ui/DrawingsHostLinks.h"
#include "furniture/FurnPanel.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

extern const char HostCorpusDir[];

namespace {

// The file dialogs answered with Answer (cancelled while it is empty).
class TChosenFile : public IFileDialogRunner
{
public:
    TChosenFile() { FOld = SetFileDialogRunner(this); }
    ~TChosenFile() override { SetFileDialogRunner(FOld); }
    TChosenFile(const TChosenFile &) = delete;
    TChosenFile &operator=(const TChosenFile &) = delete;
    QString Answer;
    bool Execute(const TFileDialogSetup &, QStringList &Files, int &FilterIndex) override
    {
        if (Answer.isEmpty())
            return false;
        Files = QStringList{Answer};
        FilterIndex = 1;
        return true;
    }

private:
    IFileDialogRunner *FOld;
};

// A command that fails where it is told to: on starting, or at a key.
class TcmFailing : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    static inline bool FailOnStart = false;
    void AfterCreate() override
    {
        TcmCommand::AfterCreate();
        if (FailOnStart)
            throw EReadError(QStringLiteral("Stream read error"));
    }
    void KeyDown(uint16_t &, TShiftState) override { throw std::runtime_error("broken step"); }
};

struct HostFailures : ::testing::Test
{
    TTempSettings Settings;
    TBoxRecorder Boxes;
    TChosenFile Dialog;
    QTemporaryDir Dir;
    std::unique_ptr<THost2D> Host;

    void SetUp() override
    {
        StartRunHost(Host, Dir.path(), false);
        Host->show();
    }
    void TearDown() override { StopRunHost(Host); }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    static QByteArray Bytes(const QString &File)
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Write(const QString &Name, const QByteArray &Data) const
    {
        QFile f(Path(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
    }
    // The item of "Файл", enabled as on opening the menu.
    QAction *FileItem(const QString &Text) const
    {
        for (QAction *m : Host->menuBar()->actions())
            if (m->text() == QStringLiteral("Файл")) {
                Q_EMIT m->menu()->aboutToShow();
                for (QAction *a : m->menu()->actions())
                    if (a->text() == Text)
                        return a;
            }
        return nullptr;
    }
    static int Lines(TChild2D *W) { return W->OknObl()->CountElems()[ekLin - 1]; }
};

} // namespace

TEST_F(HostFailures, EveryCommandThatReadsAFileTellsADamagedOneByName)
{
    // A sheet of three lines open from its file, and cut copies of it.
    {
        TOblOkn sheet(QString(), 1.0);
        for (int i = 1; i <= 3; ++i)
            AddLin(sheet.Items(1)->Items(1), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10.0 * i, 0}});
        TRWFiles::WriteOblToFile(sheet, Path("plan.ldw"));
        TOblBufer three(TempLayerNumber);
        for (int i = 1; i <= 3; ++i)
            AddLin(&three, TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10.0 * i, 0}});
        TRWFiles::WriteFrgToFile(three, Path("part.frw"));
    }
    const QByteArray sheet = Bytes(Path("plan.ldw")), fragment = Bytes(Path("part.frw"));
    Write("cut.ldw", sheet.left(sheet.size() / 2));
    Write("cut.frw", fragment.left(fragment.size() / 2));
    QStringList inputs{Path("cut.ldw"), Path("cut.frw")};
    QStringList libraries;
    const QString corpus = QString::fromUtf8(HostCorpusDir);
    for (const char *name : {"random-bytes", "signature-then-junk", "cut-in-half"}) {
        const QString copy = Path(QStringLiteral("library-%1.qyn").arg(QLatin1String(name)));
        ASSERT_TRUE(QFile::copy(corpus + "/fuzz_library/" + name, copy)) << name;
        libraries << copy;
    }
    inputs << libraries;
    for (const char *name : {"random-bytes", "cut-inside-attribute"}) {
        const QString copy = Path(QStringLiteral("project-%1.qprj").arg(QLatin1String(name)));
        ASSERT_TRUE(QFile::copy(corpus + "/fuzz_qprj/" + name, copy)) << name;
        inputs << copy;
    }
    ASSERT_TRUE(Host->OpenFile(Path("plan.ldw")));
    TChild2D *open = Host->ActiveChild();
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(Lines(open), 3);

    const auto survived = [&](const QString &Command, const QString &File, const QByteArray &Before) {
        SCOPED_TRACE((Command + " " + File).toStdString());
        QCoreApplication::processEvents();
        ASSERT_EQ(Boxes.Texts.size(), 1) << Boxes.Texts.join(" | ").toStdString();
        const QString text = Boxes.Texts.first();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(File))) << text.toStdString();
        // Russian from its first word on: no runtime English.
        EXPECT_TRUE(!text.isEmpty() && text.front().unicode() >= 0x0400) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("error"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_EQ(Host->EnumChildren().size(), 1u);
        EXPECT_EQ(Host->ActiveChild(), open);
        EXPECT_EQ(Lines(open), 3);
        EXPECT_EQ(TempBufer().Count(), 0);
        EXPECT_TRUE(!CurrentCommand() || CurrentCommand()->IsDefault()) << CurrentCommand()->ClassName().toStdString();
        EXPECT_EQ(Bytes(File), Before);
    };
    for (const char *command : {"Открыть чертеж...", "Открыть фрагмент...", "Вставить фрагмент...",
                                "Вставить чертеж...", "Комплектовочная ведомость проекта..."}) {
        QAction *item = FileItem(QString::fromUtf8(command));
        ASSERT_NE(item, nullptr) << command;
        ASSERT_TRUE(item->isEnabled()) << command;
        for (const QString &file : inputs) {
            const QByteArray before = Bytes(file);
            Boxes.Texts.clear();
            Dialog.Answer = file;
            item->trigger();
            survived(QString::fromUtf8(command), file, before);
        }
    }

    // The drawing run on a sound model with a damaged library as its output:
    // it ends before making anything, the library as it was.
    const QString model = Path("cabinet.q3d");
    cabinet::WriteCabinetFile(model);
    drawings::TCreateDrawingsParams &params = drawings::CreateDrawingsParams();
    params.ShowParams = false;
    params.ActiveSet()->SaveToLibrary = true;
    params.ActiveSet()->Specif->FileFormats = 0;
    QAction *run = FileItem(QStringLiteral("Чертежи по модели..."));
    ASSERT_NE(run, nullptr);
    for (const QString &library : libraries) {
        params.LibPath = library;
        const QByteArray before = Bytes(library);
        Boxes.Texts.clear();
        Dialog.Answer = model;
        run->trigger();
        survived(QStringLiteral("Чертежи по модели..."), library, before);
        EXPECT_TRUE(Boxes.Texts.value(0).startsWith(QStringLiteral("Не удалось открыть библиотеку"))) << Boxes.Texts.value(0).toStdString();
    }
}

// The sheets of a model open from a run into windows: a run into a library
// leaves every one of them open as it is, whether the library cannot be
// opened (told as an error, the file untouched) or takes the new sheets; a
// run that ends before making anything (a project run without its library)
// closes none either. Only a run into windows replaces them.
TEST_F(HostFailures, OpenSheetsStayThroughLibraryRunsAndRunsThatMakeNothing)
{
    struct TTypedBoxes : TBoxRecorder
    {
        QList<TMsgDlgType> Types;
        bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Handled) override
        {
            Types << Box.DlgType;
            return TBoxRecorder::ShowMessageBox(Box, Result, Handled);
        }
    } boxes;
    int asked = 0;
    drawings::SetReplaceWindowsDialog([&asked](drawings::TReplaceWindowsData &) {
        ++asked;
        return true;
    });
    const auto noDialog = qScopeGuard([] { drawings::SetReplaceWindowsDialog({}); });
    const QString model = Path("cabinet.q3d");
    drawings::TCreateDrawingsParamsSet &set = PrepareCabinetRun(model);
    drawings::TCreateDrawingsParams &params = drawings::CreateDrawingsParams();
    QAction *run = FileItem(QStringLiteral("Чертежи по модели..."));
    ASSERT_NE(run, nullptr);
    Dialog.Answer = model;
    run->trigger();
    QCoreApplication::processEvents();
    const std::vector<TCustomChild *> sheets = Host->EnumChildren();
    QStringList titles;
    for (TCustomChild *c : sheets)
        titles << c->windowTitle();
    ASSERT_GT(sheets.size(), 1u);
    ASSERT_FALSE(titles.filter(QStringLiteral("СБ")).isEmpty()) << titles.join(" | ").toStdString();
    ASSERT_EQ(asked, 0);

    const auto untouched = [&](const char *Run) {
        SCOPED_TRACE(Run);
        QCoreApplication::processEvents();
        EXPECT_EQ(Host->EnumChildren(), sheets);
        EXPECT_EQ(asked, 0);
    };
    set.SaveToLibrary = true;
    const QString damaged = Path("damaged.qyn");
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(HostCorpusDir) + "/fuzz_library/signature-then-junk", damaged));
    const QByteArray before = Bytes(damaged);
    params.LibPath = damaged;
    boxes.Texts.clear();
    boxes.Types.clear();
    run->trigger();
    untouched("damaged library");
    ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join(" | ").toStdString();
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Не удалось открыть библиотеку"))) << boxes.Texts[0].toStdString();
    EXPECT_EQ(int(boxes.Types.value(0, mtCustom)), int(mtError));
    EXPECT_EQ(Bytes(damaged), before);

    const QString library = Path("drawings.qyn");
    params.LibPath = library;
    run->trigger();
    untouched("sound library");
    ILibraryPtr made = GetLibManager().OpenLibrary(library, true);
    ASSERT_TRUE(made);
    QStringList folders, files;
    made->GetDirectories(QString(), folders);
    for (const QString &folder : folders) {
        QStringList in;
        made->GetFiles(folder + QLatin1Char('\\'), in);
        files << in;
    }
    EXPECT_FALSE(files.filter(QStringLiteral("СБ")).isEmpty()) << files.join(" | ").toStdString();

    set.SaveToLibrary = false;
    params.ProjectDrawings = true;
    run->trigger();
    untouched("project run without a library");
    params.ProjectDrawings = false;

    // Into windows again: the assembly sheet is made anew in place of its window.
    run->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(Host->EnumChildren(), sheets);
}

TEST_F(HostFailures, AnErrorInsideACommandEndsThatCommandOnly)
{
    RegisterCommandClass<TcmFailing>(QStringLiteral("TcmFailing"));
    const TcmCommandClass failing = FindCommandClass(QStringLiteral("TcmFailing"));
    TChild2D *w = Host->NewSheet();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        AddLin(w->OknObl()->TekBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
    }
    // Failing as it starts, asked for by a menu.
    TcmFailing::FailOnStart = true;
    RequestCommand(failing);
    QCoreApplication::processEvents();
    EXPECT_EQ(Boxes.Texts,
              QStringList{QStringLiteral("Команда прервана: Данные обрываются: файл повреждён или записан не до конца.")});
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    // Failing at a key: the command ends, the window takes the next keys.
    TcmFailing::FailOnStart = false;
    SetCommand(failing);
    ASSERT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmFailing"));
    Boxes.Texts.clear();
    QTest::keyClick(w, Qt::Key_A);
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_TRUE(Boxes.Texts.first().startsWith(QStringLiteral("Команда прервана: "))) << Boxes.Texts.first().toStdString();
    EXPECT_TRUE(Boxes.Texts.first().contains(QLatin1String("broken step")));
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_EQ(w->OknObl()->CountElems()[ekLin - 1], 1);
    EXPECT_EQ(Host->EnumChildren().size(), 1u);
}

TEST_F(HostFailures, TheLastGuardWritesTheRecoveryCopiesBeforeItTells)
{
    TChild2D *w = Host->NewSheet();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        AddLin(w->OknObl()->TekBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
    }
    w->OknObl()->SetEditOkn(true);
    const QString folder = Host->AutoSaveFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The copy is on disk when the message is shown.
    struct TCopiesAtBox : TBoxRecorder
    {
        QString Folder;
        QStringList Copies;
        bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Handled) override
        {
            Copies = QDir(Folder).entryList({QStringLiteral("AutoSave*")}, QDir::Files);
            return TBoxRecorder::ShowMessageBox(Box, Result, Handled);
        }
    } boxes;
    boxes.Folder = folder;
    EXPECT_FALSE(THost2D::DeliverGuarded([]() -> bool { throw std::runtime_error("escaped"); }));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts.first().contains(QLatin1String("escaped")));
    EXPECT_EQ(boxes.Copies.size(), 1) << boxes.Copies.join(' ').toStdString();
    EXPECT_EQ(Host->EnumChildren().size(), 1u);
    // An event delivered without an error is the handler's answer.
    EXPECT_TRUE(THost2D::DeliverGuarded([] { return true; }));
    EXPECT_EQ(boxes.Texts.size(), 1);
}
