// Nothing of the user's goes unasked when the host's sheets close, by the
// keys a user presses: a sheet emptied by steps that undo can take back, the
// sheets that live only in the host (with "Нет для всех" at the exit), and
// an opened fragment, asked about only once edited and saved back as a
// fragment.
#include "Host2D.h"
#include "draft2d/model/Typebuf.h"
#include "HostWindowTest.h"

#include "core/VorFileDialog.h"
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The save questions with the captions of their buttons.
class TQuestionRecorder : public TBoxRecorder
{
public:
    explicit TQuestionRecorder(int AAnswer) : TBoxRecorder(AAnswer) {}
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Flag) override
    {
        QStringList captions;
        for (const TMessageBoxButton &b : Box.Buttons)
            captions << b.Caption;
        Buttons << captions;
        return TBoxRecorder::ShowMessageBox(Box, Result, Flag);
    }
    QList<QStringList> Buttons;
};

// Counts the file dialogs and answers none.
class TNoFileDialog : public IFileDialogRunner
{
public:
    TNoFileDialog() { FOld = SetFileDialogRunner(this); }
    ~TNoFileDialog() override { SetFileDialogRunner(FOld); }
    TNoFileDialog(const TNoFileDialog &) = delete;
    TNoFileDialog &operator=(const TNoFileDialog &) = delete;
    bool Execute(const TFileDialogSetup &, QStringList &, int &) override
    {
        ++Calls;
        return false;
    }
    int Calls = 0;

private:
    IFileDialogRunner *FOld;
};

struct HostCloseQuestions : HostWindowTest
{
    QTemporaryDir Dir;
    std::unique_ptr<THost2D> Host;

    void SetUp() override
    {
        HostWindowTest::SetUp();
        RegisterAnnotationCommands();
        RegisterGeometryCommands();
        StartHost();
    }
    void TearDown() override
    {
        Host.reset();
        HostWindowTest::TearDown();
    }
    void StartHost()
    {
        Host.reset();
        Host = std::make_unique<THost2D>();
        Host->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
    }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    // Keys go where the user's would: the active sheet's drawing surface.
    void Press(int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        if (!Host->isActiveWindow()) {
            Host->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
        }
        QWidget *target = Host.get();
        if (TChild2D *w = Host->ActiveChild()) {
            w->PaintBox()->setFocus();
            target = w->PaintBox();
        }
        QTest::keyClick(target, Qt::Key(Key), Mods);
        QCoreApplication::processEvents();
    }
    static void Lines(TOblBufer *B, int Count)
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        for (int i = 0; i < Count; ++i)
            AddLin(B, TPColor{}, 1, 0, 0, 0, LIN{{0, double(5 * i)}, {40, double(5 * i)}});
    }
    // A sheet of two lines opened from its file.
    TChild2D *OpenedSheet(const QString &Name)
    {
        TOblOkn sheet(QString(), 1.0);
        Lines(sheet.Items(1)->Items(1), 2);
        TRWFiles::WriteOblToFile(sheet, Path(Name));
        EXPECT_TRUE(Host->OpenFile(Path(Name)));
        return Host->ActiveChild();
    }
    // A sheet of two lines made by the drawing run: a new window filled
    // from a sheet in memory.
    TChild2D *MadeSheet(const QString &Caption)
    {
        TOblOkn sheet(QString(), 1.0);
        Lines(sheet.Items(1)->Items(1), 2);
        TChild2D *w = Host->NewSheet();
        w->LoadFromObl(sheet);
        w->setWindowTitle(Caption);
        return w;
    }
    // "Файл" → "Выход" (Ctrl+Q where the platform has that key).
    void Exit()
    {
        for (QAction *m : Host->menuBar()->actions())
            if (m->text() == QStringLiteral("Файл"))
                for (QAction *a : m->menu()->actions())
                    if (a->text() == QStringLiteral("Выход")) {
                        a->trigger();
                        QCoreApplication::processEvents();
                        return;
                    }
        ADD_FAILURE() << "no exit";
    }
    bool UndoEnabled() const
    {
        for (QAction *m : Host->menuBar()->actions())
            if (m->text() == QStringLiteral("Правка"))
                for (QAction *a : m->menu()->actions())
                    if (a->text() == QStringLiteral("Отменить")) {
                        Q_EMIT m->menu()->aboutToShow();
                        return a->isEnabled();
                    }
        return false;
    }
    static QString Question(const TChild2D *W)
    {
        return QStringLiteral("Сохранить изменения в файле \"%1\"?").arg(W->windowTitle());
    }
};

} // namespace

// Ctrl+A and Delete, or "Вырезать" and its base point, empty an opened or a
// made sheet: it is changed, Ctrl+W and the exit ask and "Отмена" keeps it;
// undone back to the opened state it goes unasked (a made sheet is still
// one of the host's own, but no longer edited).
TEST_F(HostCloseQuestions, AnEmptiedSheetIsAskedAboutUntilUndoneToItsSavedState)
{
    for (const bool made : {false, true})
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "made " << made << " cut " << cut);
            TChild2D *w = made ? MadeSheet(QStringLiteral("Тумба.001 (Бок)")) : OpenedSheet(QStringLiteral("plan.ldw"));
            ASSERT_EQ(Host->ActiveChild(), w);
            EXPECT_FALSE(w->SheetEdited());
            Press(Qt::Key_A, Qt::ControlModifier);
            ASSERT_EQ(TempBufer().Count(), 2);
            if (cut) {
                Press(Qt::Key_X, Qt::ControlModifier);
                ASSERT_TRUE(CurrentCommand());
                ASSERT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TscmClipboardCut"));
                EditorState().CursorPoint = Pnt{0, 0};
                EditorState().PointGiven = true;
                CommandStep(true);
            } else {
                Press(Qt::Key_Delete);
            }
            ASSERT_TRUE(w->OknObl()->Pusto());
            EXPECT_TRUE(UndoEnabled());
            EXPECT_TRUE(w->SheetEdited());
            EXPECT_TRUE(w->ContentChanged());

            TQuestionRecorder boxes(mrCancel);
            Press(Qt::Key_W, Qt::ControlModifier);
            Exit();
            EXPECT_EQ(boxes.Texts, (QStringList{Question(w), Question(w)}));
            ASSERT_EQ(Host->EnumChildren().size(), 1u);
            EXPECT_TRUE(Host->isVisible());

            Press(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_FALSE(w->OknObl()->Pusto());
            EXPECT_FALSE(w->SheetEdited());
            EXPECT_EQ(w->ContentChanged(), made);
            boxes.Texts.clear();
            boxes.Answer = mrNo;
            Press(Qt::Key_W, Qt::ControlModifier);
            EXPECT_EQ(boxes.Texts.size(), made ? 1 : 0);
            EXPECT_TRUE(Host->EnumChildren().empty());
        }
}

// The sheets made by the drawing run exist only in the host: Ctrl+W asks
// about one, and the exit asks about each with "Нет для всех" beside
// "Нет"; that answer lets the rest go unasked. A single one is asked
// without it; an opened, untouched sheet and an empty new one never.
TEST_F(HostCloseQuestions, SheetsOnlyInTheHostAreAskedAboutAtTheExit)
{
    const QStringList several{QStringLiteral("Сохранить"), QStringLiteral("Нет"), QStringLiteral("Отмена"),
                              QStringLiteral("Нет для всех")};
    const QStringList single{QStringLiteral("Сохранить"), QStringLiteral("Нет"), QStringLiteral("Отмена")};
    struct TCase
    {
        int Made;
        int Answer;
        int Questions;
        QStringList Buttons;
    };
    for (const TCase &c : {TCase{3, mrNo, 3, several}, TCase{3, mrNoToAll, 1, several}, TCase{1, mrNo, 1, single}}) {
        SCOPED_TRACE(::testing::Message() << "made " << c.Made << " answer " << c.Answer);
        StartHost();
        OpenedSheet(QStringLiteral("plan.ldw"));
        std::vector<TChild2D *> made;
        for (int i = 1; i <= c.Made; ++i)
            made.push_back(MadeSheet(QStringLiteral("Тумба.%1").arg(i, 3, 10, QLatin1Char('0'))));
        Host->NewSheet();
        {
            TQuestionRecorder boxes(mrCancel);
            Host->findChild<QMdiArea *>()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(made.front()->parentWidget()));
            ASSERT_EQ(Host->ActiveChild(), made.front());
            Press(Qt::Key_W, Qt::ControlModifier);
            EXPECT_EQ(boxes.Texts, QStringList{Question(made.front())});
            EXPECT_EQ(boxes.Buttons, QList<QStringList>{single});
            EXPECT_EQ(Host->EnumChildren().size(), size_t(c.Made + 2));
        }
        const QString first = Question(made.front());
        TQuestionRecorder boxes(c.Answer);
        Exit();
        EXPECT_EQ(boxes.Texts.size(), c.Questions);
        if (!boxes.Texts.isEmpty()) {
            EXPECT_EQ(boxes.Texts.first(), first);
        }
        for (const QStringList &b : boxes.Buttons)
            EXPECT_EQ(b, c.Buttons);
        EXPECT_TRUE(Host->EnumChildren().empty());
        EXPECT_FALSE(Host->isVisible());
    }
}

// An opened fragment is its file: closing it untouched asks nothing; once
// edited it asks, and "Сохранить" (Ctrl+S) writes it back to its file as a
// fragment with its base point, no dialog shown.
TEST_F(HostCloseQuestions, AnOpenedFragmentIsAskedAboutOnlyOnceEditedAndSavedAsAFragment)
{
    const QString name = Path(QStringLiteral("profile.frw"));
    {
        TOblBufer fragment(TempLayerNumber);
        Lines(&fragment, 3);
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{5, 7});
        TRWFiles::WriteFrgToFile(fragment, name);
    }
    TQuestionRecorder boxes(mrCancel);
    ASSERT_TRUE(Host->OpenFile(name));
    TChild2D *w = Host->ActiveChild();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("profile.frw"));
    EXPECT_FALSE(w->ContentChanged());
    Press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_TRUE(Host->EnumChildren().empty());

    ASSERT_TRUE(Host->OpenFile(name));
    w = Host->ActiveChild();
    TOblBufer &layer = *w->OknObl()->TekBufer();
    ASSERT_EQ(layer.Count(), 3);
    w->MakeSheetCurrent();
    layer.Zaswet(0, true);
    CollectSelection();
    Press(Qt::Key_Delete);
    ASSERT_EQ(layer.Count(), 2);
    EXPECT_TRUE(w->ContentChanged());
    Press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts, QStringList{Question(w)});

    TNoFileDialog dialogs;
    DraftState().KomPoints[3] = Pnt{0, 0};
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.Calls, 0);
    EXPECT_FALSE(w->ContentChanged());
    EXPECT_EQ(w->FileName(), name);
    EXPECT_FALSE(QFile::exists(name + QStringLiteral(".ldw")));
    TOblBufer back(TempLayerNumber);
    double scale = 0;
    ASSERT_TRUE(TRWFiles::ReadFrgFromFileMstb(name, back, scale));
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(DraftState().KomPoints[3].xp, 5);
    EXPECT_EQ(DraftState().KomPoints[3].yp, 7);
}
