// The drafting window's files on real files in a temporary folder: the
// changed mark, opening (captions, recent files, legacy furniture dropped,
// the three read errors), saving in the current and the previous format
// (the question, what changes and what not), a failed save keeping the old
// file, the autosave file's name, reuse and replacement, and a window filled
// from a sheet in memory.
#include "Child2DHarness.h"

#include "core/LibManager.h"
#include "core/VorFileDialog.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/typePrim.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const TPColor FilesBlack{};

// The save dialog answered with a name and a file type, or cancelled.
class TFilesSaveDialog : public IFileDialogRunner
{
public:
    TFilesSaveDialog() { FOld = SetFileDialogRunner(this); }
    ~TFilesSaveDialog() override { SetFileDialogRunner(FOld); }
    TFilesSaveDialog(const TFilesSaveDialog &) = delete;
    TFilesSaveDialog &operator=(const TFilesSaveDialog &) = delete;
    QString Proposed, Answer;
    int Index = 1;
    int Calls = 0;
    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex) override
    {
        ++Calls;
        Proposed = Setup.FileName;
        if (Answer.isEmpty())
            return false;
        Files = QStringList{Answer};
        FilterIndex = Index;
        return true;
    }

private:
    IFileDialogRunner *FOld;
};

// Boxes recorded with their check box.
class TFilesBoxes : public TBoxRecorder
{
public:
    std::vector<bool> Checks;
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Checks.push_back(Box.ShowCheck);
        return TBoxRecorder::ShowMessageBox(Box, Result, Checked);
    }
};

// A line whose record can fail to write, as a full disk does.
class TFailingLine : public TLin
{
public:
    TFailingLine() : TLin(FilesBlack, 1, 0, 0, -1, LIN{{0, 0}, {5, 5}}) {}
    static inline bool Fail = false;
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override
    {
        if (Fail)
            throw EWriteError(QStringLiteral("disk full"));
        TLin::SaveToFile(Stream, AVersion);
    }
};

QByteArray FilesBytes(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct WindowFiles : ::testing::Test, TChild2DFixture
{
    TFilesBoxes Dialogs;
    TFilesSaveDialog Save;
    QTemporaryDir Dir;
    TDraftValueScope<bool> Quiet{DraftState().DrawOff, true};

    static void SetUpTestSuite() { RegisterLegacyPanelModel(); }
    void SetUp() override
    {
        VtParams->Paths()->TEMP.SetPath(Dir.path() + "/");
        TFailingLine::Fail = false;
    }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    static void AddLine(TChild2D *W, double X)
    {
        AddLin(W->OknObl()->TekBufer(), FilesBlack, 1, 0, 0, 0, LIN{{X, 0}, {X, 10}});
    }
    // A sheet file of two lines and a legacy panel.
    QString WriteSheet(const QString &Name)
    {
        TOblOkn sheet(QString(), 1.0);
        TOblBufer &l = *sheet.Items(1)->Items(1);
        AddLin(&l, FilesBlack, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
        AddLin(&l, FilesBlack, 1, 0, 0, 0, LIN{{0, 0}, {0, 10}});
        l.Insert(2, std::make_unique<TBlockM>(1, TPColor{5, true}));
        TRWFiles::WriteOblToFile(sheet, Path(Name));
        return Path(Name);
    }
    static int Kinds(TChild2D *W, int Kind) { return W->OknObl()->CountElems()[size_t(Kind - 1)]; }
    QStringList AutoSaves() const
    {
        return QDir(Dir.path()).entryList({QStringLiteral("AutoSave*")}, QDir::Files, QDir::Name);
    }
};

} // namespace

TEST_F(WindowFiles, TheChangedMark)
{
    TChild2D *w = NewWindow();
    EXPECT_FALSE(w->ContentChanged());
    // Marked changed but empty: still nothing to lose.
    w->OknObl()->SetEditOkn(true);
    EXPECT_FALSE(w->ContentChanged());
    AddLine(w, 1);
    w->OknObl()->SetEditOkn(true);
    EXPECT_TRUE(w->ContentChanged());
    EXPECT_TRUE(w->NeedAutoSave());
    // Unmarked, but held by this window alone: still something to lose.
    w->OknObl()->SetEditOkn(false);
    EXPECT_FALSE(w->SheetEdited());
    EXPECT_TRUE(w->ContentChanged());
}

TEST_F(WindowFiles, OpenedAndSavedAgainInTheCurrentFormat)
{
    const QString plan = WriteSheet(QStringLiteral("plan.ldw"));
    TChild2D *w = NewWindow();
    ASSERT_TRUE(w->LoadFromFile(plan)) << Dialogs.Texts.join('\n').toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("plan.ldw"));
    EXPECT_EQ(w->FileName(), plan);
    EXPECT_FALSE(w->ContentChanged());
    EXPECT_FALSE(w->NeedAutoSave());
    EXPECT_EQ(VtParams->Main()->ListOpenFiles.value(0), plan);
    // The legacy panel is gone, the lines are there, the sheet is current.
    EXPECT_EQ(Kinds(w, ekBlockM), 0);
    EXPECT_EQ(Kinds(w, ekLin), 2);
    EXPECT_EQ(DraftState().CurrentOblOkn, w->OknObl());

    AddLine(w, 5);
    w->OknObl()->SetEditOkn(true);
    ASSERT_TRUE(w->SaveToFile(false, QString()));
    EXPECT_EQ(Save.Calls, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("plan.ldw"));
    EXPECT_FALSE(w->ContentChanged());
    TOblOkn back(QString(), 1.0);
    ASSERT_TRUE(TRWFiles::ReadLDWFromFile(plan, &back));
    EXPECT_EQ(back.CountElems()[ekLin - 1], 3);

    // Save as: the dialog proposes the caption; the new name is taken.
    Save.Answer = Path("other.ldw");
    ASSERT_TRUE(w->SaveToFile(true, QString()));
    EXPECT_EQ(Save.Proposed, QStringLiteral("plan.ldw"));
    EXPECT_EQ(w->FileName(), Path("other.ldw"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("other.ldw"));
    // A name given needs no dialog; a cancelled dialog writes nothing.
    ASSERT_TRUE(w->SaveToFile(true, Path("third.ldw")));
    EXPECT_EQ(Save.Calls, 1);
    Save.Answer.clear();
    EXPECT_FALSE(w->SaveToFile(true, QString()));
    EXPECT_EQ(w->FileName(), Path("third.ldw"));
}

TEST_F(WindowFiles, ThePreviousFormatAsksAndChangesNothingInTheWindow)
{
    const QString plan = WriteSheet(QStringLiteral("plan.ldw"));
    TChild2D *w = NewWindow();
    ASSERT_TRUE(w->LoadFromFile(plan));
    AddLine(w, 5);
    w->OknObl()->SetEditOkn(true);
    const QString question = QStringLiteral(
        "При сохранении в формате Vorta 9 потеряются назначенные шрифты у всех текстов (сами тексты останутся, шрифт "
        "будет сброшен на стандартный.\nРекомендуется не перезаписывать исходный файл, а сохранять под новым "
        "именем!\rПродолжить?");
    Save.Index = 2;
    struct Case
    {
        int Answer;
        bool Written;
    };
    for (const Case c : {Case{mrNo, false}, Case{mrYes, true}}) {
        Dialogs.Texts.clear();
        Dialogs.Checks.clear();
        Dialogs.Answer = c.Answer;
        Save.Answer = Path("v9.ldw");
        EXPECT_EQ(w->SaveToFile(true, QString()), c.Written);
        EXPECT_EQ(Dialogs.Texts, QStringList{question});
        EXPECT_EQ(Dialogs.Checks, std::vector<bool>{true});
        EXPECT_EQ(QFile::exists(Path("v9.ldw")), c.Written);
        // Caption, name and the changed mark stay as they were.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("plan.ldw"));
        EXPECT_EQ(w->FileName(), plan);
        EXPECT_TRUE(w->ContentChanged());
    }
    // Version 81: the same bytes as the sheet written in that version.
    TRWFiles::WriteOblToFile(*w->OknObl(), Path("ref.ldw"), LdwInt32Counts, true);
    EXPECT_EQ(FilesBytes(Path("v9.ldw")), FilesBytes(Path("ref.ldw")));
    EXPECT_NE(FilesBytes(Path("v9.ldw")), FilesBytes(plan));
}

TEST_F(WindowFiles, AFailedSaveKeepsTheOldFileAndTheWindowState)
{
    TChild2D *w = NewWindow();
    AddLine(w, 1);
    ASSERT_TRUE(w->SaveToFile(false, Path("keep.ldw")));
    const QByteArray before = FilesBytes(Path("keep.ldw"));
    ASSERT_FALSE(before.isEmpty());
    w->OknObl()->TekBufer()->Add(std::make_unique<TFailingLine>());
    w->OknObl()->SetEditOkn(true);
    TFailingLine::Fail = true;
    Dialogs.Texts.clear();
    EXPECT_FALSE(w->SaveToFile(false, QString()));
    // The file named beside the reason.
    EXPECT_EQ(Dialogs.Texts, QStringList{QStringLiteral("Ошибка записи в файл %1: disk full").arg(Path("keep.ldw"))});
    EXPECT_EQ(FilesBytes(Path("keep.ldw")), before);
    EXPECT_TRUE(w->ContentChanged());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("keep.ldw"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.ldw")});
}

TEST_F(WindowFiles, ReadErrorsAreToldAndTheAnswerIsFalse)
{
    const QString good = WriteSheet(QStringLiteral("good.ldw"));
    QByteArray bytes = FilesBytes(good);
    {
        QFile f(Path("cut.ldw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() - 20));
    }
    {
        QFile f(Path("text.ldw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Long enough for a header, but no sheet.
        f.write(QByteArray(200, 'x'));
    }
    struct Case
    {
        QString Name;
        QString Box;   // the start of the error box
    };
    const Case cases[] = {
        {QStringLiteral("text.ldw"), QStringLiteral("Ошибка в структуре файла ") + Path("text.ldw")},
        {QStringLiteral("cut.ldw"), QStringLiteral("Ошибка чтения файла ") + Path("cut.ldw") + ": "},
        {QStringLiteral("missing.ldw"), QStringLiteral("Ошибка чтения файла ") + Path("missing.ldw") + ": "},
    };
    for (const Case &c : cases) {
        TChild2D *w = NewWindow();
        const QString caption = w->windowTitle();
        Dialogs.Texts.clear();
        EXPECT_FALSE(w->LoadFromFile(Path(c.Name))) << c.Name.toStdString();
        ASSERT_EQ(Dialogs.Texts.size(), 1) << c.Name.toStdString();
        EXPECT_TRUE(Dialogs.Texts[0].startsWith(c.Box)) << Dialogs.Texts[0].toStdString();
        EXPECT_EQ(w->windowTitle(), caption) << c.Name.toStdString();
        EXPECT_TRUE(w->FileName().isEmpty()) << c.Name.toStdString();
        EXPECT_FALSE(w->NeedAutoSave()) << c.Name.toStdString();
    }
}

TEST_F(WindowFiles, AutosaveNamesReuseAndReplace)
{
    TChild2D *w = NewWindow();
    // Nothing changed: nothing written.
    w->ContentChanged();
    w->MakeAutosave();
    EXPECT_TRUE(AutoSaves().isEmpty());
    EXPECT_TRUE(w->AutoSaveFile().isEmpty());

    AddLine(w, 1);
    w->OknObl()->SetEditOkn(true);
    w->setWindowTitle(QStringLiteral("a:b"));
    struct Case
    {
        QString Caption;
        QString File;
    };
    const QString uid = QString::number(w->UID());
    const Case cases[] = {
        {QStringLiteral("a:b"), "AutoSave" + uid + "_a_b.ldw"},
        {QStringLiteral("a:b"), "AutoSave" + uid + "_a_b.ldw"},       // the same file again
        {QStringLiteral("plan.LDW"), "AutoSave" + uid + "_plan.LDW"},  // no second extension
        {QStringLiteral("x/y"), "AutoSave" + uid + "_x_y.ldw"},
    };
    for (const Case &c : cases) {
        w->setWindowTitle(c.Caption);
        ASSERT_TRUE(w->ContentChanged());
        w->MakeAutosave();
        EXPECT_FALSE(w->NeedAutoSave());
        EXPECT_EQ(w->AutoSaveFile(), Path(c.File));
        // One autosave file at a time.
        EXPECT_EQ(AutoSaves(), QStringList{c.File}) << c.Caption.toStdString();
    }
    // What was autosaved reads back.
    TOblOkn back(QString(), 1.0);
    ASSERT_TRUE(TRWFiles::ReadLDWFromFile(w->AutoSaveFile(), &back));
    EXPECT_EQ(back.CountElems()[ekLin - 1], 1);
    // The sheet is still unsaved for its own file.
    EXPECT_TRUE(w->ContentChanged());

    // A failed autosave keeps the last one, says so in the message line and
    // tries again next time.
    const QString last = w->AutoSaveFile();
    w->OknObl()->TekBufer()->Add(std::make_unique<TFailingLine>());
    TFailingLine::Fail = true;
    w->setWindowTitle(QStringLiteral("new"));
    w->ContentChanged();
    w->MakeAutosave();
    EXPECT_TRUE(w->NeedAutoSave());
    EXPECT_EQ(w->AutoSaveFile(), last);
    EXPECT_EQ(AutoSaves(), QStringList{QFileInfo(last).fileName()});
    EXPECT_TRUE(Host.Status.startsWith(QStringLiteral("Ошибка записи в файл "))) << Host.Status.toStdString();
    EXPECT_TRUE(Host.Status.contains(QStringLiteral("AutoSave"))) << Host.Status.toStdString();
    EXPECT_TRUE(Host.Status.endsWith(QStringLiteral(": disk full"))) << Host.Status.toStdString();
    TFailingLine::Fail = false;
    w->MakeAutosave();
    EXPECT_EQ(AutoSaves(), QStringList{"AutoSave" + uid + "_new.ldw"});
}

TEST_F(WindowFiles, TheAutosaveFileGoesWithTheWindowWhenTheSettingsSaySo)
{
    for (const bool remove : {false, true}) {
        VtParams->Main()->DeleteAutoSaveFiles = remove;
        TChild2D *w = NewWindow();
        AddLine(w, 1);
        w->OknObl()->SetEditOkn(true);
        w->ContentChanged();
        w->MakeAutosave();
        const QString file = w->AutoSaveFile();
        ASSERT_TRUE(QFile::exists(file));
        Windows.pop_back();
        EXPECT_EQ(QFile::exists(file), !remove);
    }
}

TEST_F(WindowFiles, AWindowFilledFromASheetInMemory)
{
    TOblOkn sheet(QString(), 1.0);
    AddLin(sheet.Items(1)->Items(1), FilesBlack, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
    sheet.Items(1)->AddS(2, QStringLiteral("Размеры"), true);
    AddLin(sheet.Items(1)->Items(2), FilesBlack, 1, 0, 0, 0, LIN{{0, 0}, {0, 10}});
    TChild2D *w = NewWindow();
    ASSERT_TRUE(w->LoadFromObl(sheet));
    EXPECT_EQ(Kinds(w, ekLin), 2);
    EXPECT_TRUE(w->NeedAutoSave());
    // As made, yet held by this window alone: closing asks.
    EXPECT_FALSE(w->SheetEdited());
    EXPECT_TRUE(w->ContentChanged());
    // The current document's layer table points into the window's own copy.
    EXPECT_EQ(DraftState().CurrentOblOkn, w->OknObl());
    EXPECT_EQ(DraftState().LayerTable[2], w->OknObl()->TekView()->Items(2));
}

TEST_F(WindowFiles, ASheetInAModelLibraryIsSavedThroughTheDialog)
{
    const QByteArray bytes = FilesBytes(WriteSheet(QStringLiteral("plan.ldw")));
    {
        ILibraryPtr lib = GetLibManager().CreateLibrary(Path("lib.qyn"));
        TStringStream s(bytes);
        lib->AddFromStream(QStringLiteral("Чертежи\\plan.ldw"), s);
        lib->Save();
    }
    const QString inner = Path("lib.qyn") + QLatin1String(LibPathSeparator) + QStringLiteral("Чертежи\\plan.ldw");
    TChild2D *w = NewWindow();
    ASSERT_TRUE(w->LoadFromFile(inner)) << Dialogs.Texts.join('\n').toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("plan.ldw"));
    EXPECT_EQ(Kinds(w, ekLin), 2);
    // Closing would offer to save it: Save goes to the dialog.
    EXPECT_TRUE(w->ContentChanged());
    Save.Answer = Path("out.ldw");
    ASSERT_TRUE(w->SaveToFile(false, QString()));
    EXPECT_EQ(Save.Calls, 1);
    EXPECT_EQ(Save.Proposed, QStringLiteral("plan.ldw"));
    EXPECT_EQ(w->FileName(), Path("out.ldw"));
    EXPECT_FALSE(w->ContentChanged());
}
