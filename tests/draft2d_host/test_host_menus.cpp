// The small host as a draftsman meets it, through its menus and keys: a new
// sheet, undo and redo of the active sheet, one action per shortcut, the
// commands under their Russian names, the annotation windows, the "Окно"
// menu and the messages of a file that cannot be read.
#include "Host2D.h"
#include "NullDialogs.h"
#include "TempSettings.h"

#include "core/LocaleTexts.h"
#include "core/VorFileDialog.h"
#include "core/ui/VorProgress.h"
#include "draft2d/annotation/KomSpecific.h"
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/annotation/ui/FormShtamp.h"
#include "draft2d/annotation/ui/FormSpecif.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "editing/DynTBXParameters.h"
#include "platform/SysUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QStatusBar>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

const TPColor MenusBlack{};

// The save dialog answered with a name; the calls counted.
class TMenusSaveDialog : public IFileDialogRunner
{
public:
    TMenusSaveDialog() { FOld = SetFileDialogRunner(this); }
    ~TMenusSaveDialog() override { SetFileDialogRunner(FOld); }
    TMenusSaveDialog(const TMenusSaveDialog &) = delete;
    TMenusSaveDialog &operator=(const TMenusSaveDialog &) = delete;
    QString Answer;
    int Calls = 0;
    bool Execute(const TFileDialogSetup &, QStringList &Files, int &FilterIndex) override
    {
        ++Calls;
        if (Answer.isEmpty())
            return false;
        Files = QStringList{Answer};
        FilterIndex = 1;
        return true;
    }

private:
    IFileDialogRunner *FOld;
};

// Warnings of Qt's shortcut map ("Ambiguous shortcut overload") collected
// while it lives.
class TShortcutWarnings
{
public:
    TShortcutWarnings() { FOld = qInstallMessageHandler(&Handler); }
    ~TShortcutWarnings() { qInstallMessageHandler(FOld); }
    TShortcutWarnings(const TShortcutWarnings &) = delete;
    TShortcutWarnings &operator=(const TShortcutWarnings &) = delete;
    static inline QStringList Texts;

private:
    static void Handler(QtMsgType, const QMessageLogContext &, const QString &Text)
    {
        if (Text.contains(QLatin1String("Ambiguous")))
            Texts << Text;
    }
    QtMessageHandler FOld;
};

struct HostMenus : ::testing::Test
{
    TTempSettings Settings;
    TBoxRecorder Boxes;
    QTemporaryDir Dir;
    std::unique_ptr<THost2D> Host;

    void SetUp() override
    {
        EditorState() = TEditorState();
        RegisterDraftEditor();
        RegisterAnnotationCommands();
        RegisterGeometryCommands();
        SetDraftScreenResolution(4, 4);
        SetPointerWarp([](const QPoint &) {});
        Host = std::make_unique<THost2D>();
        Host->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
    }
    void TearDown() override
    {
        Host.reset();
        SetCurrentChild2D(nullptr);
        EditorState() = TEditorState();
        SetPointerWarp(nullptr);
        TempBufer().AllClear();
    }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }

    QMenu *Menu(const QString &Title) const
    {
        for (QAction *a : Host->menuBar()->actions())
            if (a->text() == Title)
                return a->menu();
        return nullptr;
    }
    // The item of a menu bar menu, its state brought up to date as on opening.
    QAction *Item(const QString &MenuTitle, const QString &Text) const
    {
        QMenu *m = Menu(MenuTitle);
        if (!m)
            return nullptr;
        Q_EMIT m->aboutToShow();
        for (QAction *a : m->actions())
            if (a->text() == Text)
                return a;
        return nullptr;
    }
    // An item of "Команды" or of one of its groups, the menu filled as on opening.
    QAction *CommandItem(const QString &Text) const
    {
        QMenu *commands = Menu(QStringLiteral("Команды"));
        Q_EMIT commands->aboutToShow();
        for (QAction *a : commands->findChildren<QAction *>())
            if (a->text() == Text)
                return a;
        return nullptr;
    }
    // A rectangle of four lines of line type Type in B.
    static void Rect(TOblBufer *B, double X1, double Y1, double X2, double Y2, int Type = 1)
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        AddLin(B, MenusBlack, Type, 0, 0, 0, LIN{{X1, Y1}, {X2, Y1}});
        AddLin(B, MenusBlack, Type, 0, 0, 0, LIN{{X2, Y1}, {X2, Y2}});
        AddLin(B, MenusBlack, Type, 0, 0, 0, LIN{{X2, Y2}, {X1, Y2}});
        AddLin(B, MenusBlack, Type, 0, 0, 0, LIN{{X1, Y2}, {X1, Y1}});
    }
    // A click of the command Name at P on the active sheet.
    static void ClickWith(const char *Name, const Pnt &P)
    {
        SetCommand(FindCommandClass(QString::fromLatin1(Name)));
        EditorState().CursorPoint = P;
        EditorState().PointGiven = true;
        CommandStep(true);
    }
    // Keys go where the user's would: the active sheet's drawing surface.
    void Press(int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        // A modal window closed gives the main window back its activation.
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
    TChild2D *SheetWithLines(int Count)
    {
        Press(Qt::Key_N, Qt::ControlModifier);
        TChild2D *w = Host->ActiveChild();
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        for (int i = 0; i < Count; ++i)
            AddLin(w->OknObl()->TekBufer(), MenusBlack, 1, 0, 0, 0, LIN{{0, double(5 * i)}, {10, double(5 * i)}});
        return w;
    }
    static void SelectAll(TChild2D *W)
    {
        W->MakeSheetCurrent();
        TOblBufer &layer = *W->OknObl()->TekBufer();
        for (int i = 0; i < layer.Count(); ++i)
            layer.Zaswet(i, true);
        CollectSelection();
    }
};

} // namespace

TEST_F(HostMenus, NewSheetIsEmptyReadyAndSavedUnderAnAskedName)
{
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(Host->EnumChildren().size(), 1u);
    TChild2D *w = Host->ActiveChild();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Чертеж")));
    // The sheet of a new window: the format view and the first drawing view
    // at scale 1, each with its two default layers, nothing drawn.
    TOblOkn &sheet = *w->OknObl();
    ASSERT_EQ(sheet.Count(), 2);
    EXPECT_EQ(sheet.Items(1)->MstbW, 1.0);
    EXPECT_EQ(sheet.Items(1)->Count(), 2);
    EXPECT_TRUE(sheet.Pusto());
    EXPECT_EQ(w->Undo()->Count(), 0);
    EXPECT_EQ(CurrentChild2D(), w);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    // "Новый" of the file menu makes a second one.
    QAction *fresh = Item(QStringLiteral("Файл"), QStringLiteral("Новый"));
    ASSERT_NE(fresh, nullptr);
    fresh->trigger();
    EXPECT_EQ(Host->EnumChildren().size(), 2u);

    // A sheet with no file yet: "Сохранить" asks for the name.
    TChild2D *second = Host->ActiveChild();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        AddLin(second->OknObl()->TekBufer(), MenusBlack, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
    }
    TMenusSaveDialog dialog;
    dialog.Answer = Path("fresh.ldw");
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialog.Calls, 1);
    EXPECT_TRUE(QFile::exists(Path("fresh.ldw")));
    EXPECT_EQ(second->FileName(), Path("fresh.ldw"));

    // A name under a file taken for a folder: the file is named, the sheet
    // keeps its own name and stays changed.
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        AddLin(second->OknObl()->TekBufer(), MenusBlack, 1, 0, 0, 0, LIN{{0, 0}, {20, 0}});
    }
    dialog.Answer = Path("fresh.ldw/more/plan.ldw");
    Boxes.Texts.clear();
    Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Boxes.Texts,
              QStringList{QStringLiteral("Ошибка записи в файл %1: «%2» — это файл, а не папка")
                              .arg(Path("fresh.ldw/more/plan.ldw"), Path("fresh.ldw"))});
    EXPECT_EQ(second->FileName(), Path("fresh.ldw"));
    EXPECT_TRUE(second->ContentChanged());
}

TEST_F(HostMenus, AFileThatCannotBeReadIsToldInRussianByName)
{
    QDir().mkpath(Path("folder.ldw"));
    {
        QFile f(Path("bad.frw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x'));
    }
    for (const char *name : {"missing.ldw", "folder.ldw", "missing.frw"}) {
        Boxes.Texts.clear();
        const QString file = Path(QString::fromLatin1(name));
        EXPECT_FALSE(Host->OpenFile(file)) << name;
        const QString told = Boxes.Texts.join(QLatin1Char('\n')) + Host->GetStatusText();
        EXPECT_TRUE(told.contains(file)) << told.toStdString();
        EXPECT_FALSE(told.contains(QLatin1String("Cannot"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QLatin1String("No such file"))) << told.toStdString();
        EXPECT_TRUE(Host->isVisible());
    }
}

// The reason shown for a file that could not be read: the user's words,
// never the library's.
TEST(HostFileReasons, SystemAndLibraryTextsBecomeRussian)
{
    TTempSettings settings;
    QTemporaryDir dir;
    const QString present = dir.filePath("model.xml");
    {
        QFile f(present);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<a>");
    }
    struct TCase
    {
        QString File, Message, Reason;
    } cases[] = {
        {dir.filePath("none.ldw"), QStringLiteral("Cannot open file \"x\". No such file or directory"),
         QStringLiteral("файл не найден")},
        {dir.path(), QString(), QStringLiteral("это папка, а не файл")},
        {present, QStringLiteral("Invalid XML document: Start-end tags mismatch at offset 1037"),
         QStringLiteral("Ошибка в структуре XML-документа (позиция 1037).")},
        {present, QStringLiteral("Stream read error"),
         QStringLiteral("Данные обрываются: файл повреждён или записан не до конца.")},
        {present, QStringLiteral("Неизвестный формат модели"), QStringLiteral("Неизвестный формат модели")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FileReadFailureText(c.File, EReadError(c.Message)), c.Reason) << c.Message.toStdString();
    EXPECT_EQ(FileWriteFailureText(dir.filePath("gone/plan.ldw"),
                               EWriteError(QStringLiteral("Cannot create file \"x\". No such file or directory"))),
              QStringLiteral("папка не найдена"));
    EXPECT_EQ(FileWriteFailureText(present + QStringLiteral("/plan.ldw"), EWriteError(QStringLiteral("Cannot create file \"x\". Not a directory"))),
              QStringLiteral("«%1» — это файл, а не папка").arg(present));
    EXPECT_EQ(FileWriteFailureText(present, EWriteError(QStringLiteral("Stream write error"))),
              QStringLiteral("Ошибка записи в файл."));
}

TEST_F(HostMenus, UndoAndRedoTakeWholeStepsOfTheActiveSheet)
{
    TChild2D *w = SheetWithLines(3);
    TOblBufer &layer = *w->OknObl()->TekBufer();
    QAction *undo = Item(QStringLiteral("Правка"), QStringLiteral("Отменить"));
    QAction *redo = Item(QStringLiteral("Правка"), QStringLiteral("Вернуть"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    // A wrong Delete of the selection comes back whole with one Ctrl+Z.
    SelectAll(w);
    Press(Qt::Key_Delete);
    EXPECT_EQ(layer.Count(), 0);
    Item(QStringLiteral("Правка"), QString());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(layer.Count(), 3);
    EXPECT_EQ(w->Undo()->Count(), 0);
    // Redo by either key takes the deletion again, whole; undo brings it back.
    for (const auto &key : {std::pair{Qt::Key_Y, Qt::KeyboardModifiers(Qt::ControlModifier)},
                            std::pair{Qt::Key_Z, Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}}) {
        Item(QStringLiteral("Правка"), QString());
        EXPECT_TRUE(redo->isEnabled());
        Press(key.first, key.second);
        EXPECT_EQ(layer.Count(), 0);
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(layer.Count(), 3);
    }
    EXPECT_TRUE(w->ContentChanged());

    // A move of the selection to another layer goes back in one step.
    TOblBufer *other = w->OknObl()->TekView()->AddS(2, QStringLiteral("Слой2"), true);
    SelectAll(w);
    MoveSelectionToLayer(2);
    EXPECT_EQ(layer.Count(), 0);
    EXPECT_EQ(other->Count(), 3);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(layer.Count(), 3);
    EXPECT_EQ(other->Count(), 0);
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(layer.Count(), 0);
    EXPECT_EQ(other->Count(), 3);

    // The menu items act like the keys.
    Item(QStringLiteral("Правка"), QString());
    undo->trigger();
    EXPECT_EQ(other->Count(), 0);
}

TEST_F(HostMenus, UndoWhileACommandRunsEndsTheCommandFirst)
{
    TChild2D *w = SheetWithLines(2);
    TOblBufer &layer = *w->OknObl()->TekBufer();
    SelectAll(w);
    Press(Qt::Key_Delete);
    ASSERT_EQ(layer.Count(), 0);
    SetCommand(FindCommandClass(QStringLiteral("TcmEditRezNitLin")));
    ASSERT_FALSE(CurrentCommand()->IsDefault());
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_EQ(layer.Count(), 2);
}

TEST_F(HostMenus, SheetWindowsKeepTheStylesIconsAndPanel)
{
    // The host keeps the style's icons once made; windows and panels look as
    // the style itself draws them, the second window as the first.
    Boxes.Answer = mrNo;
    SheetWithLines(1);
    SheetWithLines(1);
    // The application's style stays the one it was, behind the host's proxy.
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    ASSERT_TRUE(proxy && proxy->baseStyle());
    const QString style = proxy->baseStyle()->name();
    std::unique_ptr<QStyle> base(QStyleFactory::create(style));
    ASSERT_TRUE(base) << style.toStdString();
    const auto image = [](const QIcon &Icon) { return Icon.pixmap(16, 16).toImage(); };
    QList<QImage> expected;
    for (QStyle::StandardPixmap p : {QStyle::SP_TitleBarNormalButton, QStyle::SP_TitleBarMinButton,
                                     QStyle::SP_TitleBarMaxButton, QStyle::SP_TitleBarCloseButton})
        expected << image(base->standardIcon(p));
    const QList<QMdiSubWindow *> subs = Host->findChildren<QMdiSubWindow *>();
    ASSERT_EQ(subs.size(), 2);
    QList<qint64> made[2];
    for (int i = 0; i < 2; ++i) {
        QList<QImage> icons;
        for (QAction *a : subs[i]->systemMenu()->actions())
            if (!a->icon().isNull()) {
                icons << image(a->icon());
                made[i] << a->icon().cacheKey();
            }
        EXPECT_EQ(icons, expected);
    }
    // Made once, not read again for the second window.
    EXPECT_EQ(made[0], made[1]);
    // The panels' bars: the active sheet's shown with its items, each bar's
    // extension arrow the style's.
    int shown = 0;
    for (QToolBar *bar : Host->findChildren<QToolBar *>()) {
        shown += bar->isVisible();
        QStyleOption opt;
        opt.initFrom(bar);
        const QIcon arrow = base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &opt, bar);
        for (QAbstractButton *b : bar->findChildren<QAbstractButton *>(QStringLiteral("qt_toolbar_ext_button")))
            EXPECT_EQ(image(b->icon()), image(arrow));
    }
    EXPECT_EQ(shown, 1);
}

TEST_F(HostMenus, SheetsOfARunMakeTheirPanelsWhenTheyComeUp)
{
    // A drawing run opens its sheets behind the disabled main window: none
    // of them makes its parameter bar until it comes to the front or a
    // command needs its panel; then the bar holds the sheet's own items and
    // the cursor position reported before.
    const auto bars = [this] { return Host->findChildren<QToolBar *>().size(); };
    const auto shown = [this] {
        QList<QToolBar *> r;
        for (QToolBar *bar : Host->findChildren<QToolBar *>())
            if (bar->isVisible())
                r << bar;
        return r;
    };
    const auto texts = [](QToolBar *Bar) {
        QStringList r;
        for (QAction *a : Bar->actions())
            if (a->isVisible() && !a->text().isEmpty())
                r << a->text().remove(QLatin1Char('&'));
        return r;
    };
    const qsizetype before = bars();
    Host->setEnabled(false);
    std::vector<TChild2D *> sheets;
    for (int i = 0; i < 4; ++i)
        sheets.push_back(Host->NewWindow(true));
    sheets[1]->Params()->Pos()->SetX(12.5);
    sheets[1]->Params()->Activate();
    Host->setEnabled(true);
    QCoreApplication::processEvents();
    // At most the bar of the sheet in front.
    const qsizetype made = bars();
    EXPECT_LE(made, before + 1);
    EXPECT_DOUBLE_EQ(sheets[1]->Params()->Pos()->X(), 12.5);

    auto *area = Host->findChild<QMdiArea *>();
    const auto bringUp = [&](TChild2D *W) {
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(W->parentWidget()));
        QCoreApplication::processEvents();
        ASSERT_EQ(Host->ActiveChild(), W);
    };
    bringUp(sheets[1]);
    EXPECT_EQ(bars(), made + 1);
    QList<QToolBar *> visible = shown();
    ASSERT_EQ(visible.size(), 1);
    EXPECT_TRUE(texts(visible[0]).contains(QStringLiteral("Выделить все"))) << texts(visible[0]).join(", ").toStdString();
    const QList<QLineEdit *> fields = visible[0]->findChildren<QLineEdit *>();
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_EQ(fields[0]->text(), DynFormatNumber(12.5, sheets[1]->Params()->DecimalsCount()));

    // Another sheet brought up shows its own bar in place of the first.
    bringUp(sheets[2]);
    EXPECT_EQ(bars(), made + 2);
    visible = shown();
    ASSERT_EQ(visible.size(), 1);
    EXPECT_TRUE(texts(visible[0]).contains(QStringLiteral("Выделить все")));
    EXPECT_EQ(visible[0]->findChildren<QLineEdit *>()[0]->text(), DynFormatNumber(0, 3));

    // A command on a sheet not brought up yet makes its bar, the sheet's
    // own items first; the bar stays hidden behind the shown one.
    SetCurrentChild2D(sheets[0]);
    sheets[0]->MakeSheetCurrent();
    SetCommand(FindCommandClass(QStringLiteral("TcmOperCopyOnGrid")));
    EXPECT_EQ(bars(), made + 3);
    EXPECT_EQ(shown(), visible);
    SetCommand(DefaultCommandClass());

    // Windows closed before and after their bars were made leave nothing behind.
    for (TChild2D *w : sheets)
        delete w->parentWidget();
    QCoreApplication::processEvents();
    EXPECT_EQ(bars(), before);
}

TEST_F(HostMenus, ARunStartsTheCommandOnceOnTheSheetInFrontAtItsEnd)
{
    // The sheets of a run become current one after another, with progress
    // reports between them: no sheet makes its bar meanwhile; at the run's
    // end the command starts on the sheet in front, whose bar then shows.
    const auto bars = [this] { return Host->findChildren<QToolBar *>().size(); };
    QCoreApplication::processEvents();
    const qsizetype before = bars();
    Host->setEnabled(false);
    Host->BeforeGeneration();
    std::vector<TChild2D *> sheets;
    for (int i = 0; i < 5; ++i) {
        sheets.push_back(Host->NewWindow(true));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(bars(), before);
    Host->AfterGeneration();
    Host->setEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentChild2D(), sheets.back());
    ASSERT_NE(CurrentCommand(), nullptr);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_EQ(bars(), before + 1);
    for (TChild2D *w : sheets)
        delete w->parentWidget();
    QCoreApplication::processEvents();
}

TEST_F(HostMenus, TheAreaWaitsForTheRunButNotBehindItsQuestions)
{
    // While a drawing run makes its sheets the document area is not painted,
    // however many sheets are shown meanwhile; a question or message of the
    // run has the area painted behind it, the progress window does not; the
    // run's end paints it.
    QWidget *viewport = Host->findChild<QMdiArea *>()->viewport();
    Host->BeforeGeneration();
    EXPECT_FALSE(viewport->updatesEnabled());
    TFormProgress progress(QStringLiteral("Создание чертежей"), 2);
    progress.show();
    QCoreApplication::processEvents();
    Host->NewWindow(true);
    Host->NewWindow(true);
    EXPECT_FALSE(viewport->updatesEnabled());
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Заменить?"));
        box.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(viewport->updatesEnabled());
        box.hide();
        QCoreApplication::processEvents();
        EXPECT_FALSE(viewport->updatesEnabled());
        box.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(viewport->updatesEnabled());
    }
    // A box freed while shown lets the area be held again.
    EXPECT_FALSE(viewport->updatesEnabled());
    Host->NewWindow(true);
    EXPECT_FALSE(viewport->updatesEnabled());
    progress.hide();
    Host->AfterGeneration();
    EXPECT_TRUE(viewport->updatesEnabled());
    // Outside a run, a dialog changes nothing.
    QMessageBox after(QMessageBox::Information, QStringLiteral("Сообщение"), QStringLiteral("Готово"));
    after.show();
    QCoreApplication::processEvents();
    after.hide();
    EXPECT_TRUE(viewport->updatesEnabled());
}

TEST_F(HostMenus, EveryShortcutIsBoundOnceAndLeavesTheWindowsKeys)
{
    // Changed sheets close without being saved.
    Boxes.Answer = mrNo;
    SheetWithLines(1);
    SheetWithLines(1);
    std::map<QString, QStringList> bound;
    QList<QAction *> actions = Host->findChildren<QAction *>();
    // The active sheet's parameter panel.
    for (QToolBar *bar : Host->findChildren<QToolBar *>())
        if (bar->isVisible())
            actions << bar->actions();
    for (QAction *a : actions)
        for (const QKeySequence &k : a->shortcuts())
            bound[k.toString(QKeySequence::PortableText)] << a->text();
    for (QMdiSubWindow *s : Host->findChildren<QMdiSubWindow *>())
        for (QAction *a : s->systemMenu()->actions())
            for (const QKeySequence &k : a->shortcuts())
                bound[k.toString(QKeySequence::PortableText)] << a->text();
    for (const auto &[key, names] : bound)
        EXPECT_EQ(names.size(), 1) << key.toStdString() << ": " << names.join(", ").toStdString();
    // The keys of the drawing surface stay with it.
    for (const char *key : {"Esc", "Return", "Enter", "Left", "Right", "Up", "Down", "Space", "+", "-", "*"})
        EXPECT_EQ(bound.count(QString::fromLatin1(key)), 0u) << key;

    // Each key of the host pressed in turn: Qt finds no clash.
    TShortcutWarnings warnings;
    TShortcutWarnings::Texts.clear();
    TMenusSaveDialog cancelled;
    for (const auto &[key, names] : bound) {
        if (key == QLatin1String("Ctrl+Q"))
            continue;
        const QKeySequence seq(key, QKeySequence::PortableText);
        const QKeyCombination c = seq[0];
        Press(c.key(), c.keyboardModifiers());
        SetCommand(DefaultCommandClass());
    }
    EXPECT_TRUE(TShortcutWarnings::Texts.isEmpty()) << TShortcutWarnings::Texts.join('\n').toStdString();

    // Ctrl+W closes the active sheet.
    const size_t before = Host->EnumChildren().size();
    ASSERT_GT(before, 0u);
    Boxes.Texts.clear();
    Press(Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Host->EnumChildren().size(), before - 1);
}

TEST_F(HostMenus, CommandsShowRussianNamesInGroups)
{
    SheetWithLines(2);
    QMenu *commands = Menu(QStringLiteral("Команды"));
    ASSERT_NE(commands, nullptr);
    Q_EMIT commands->aboutToShow();
    QStringList groups;
    QAction *shift = nullptr;
    int items = 0;
    for (QAction *g : commands->actions()) {
        ASSERT_NE(g->menu(), nullptr);
        groups << g->text();
        for (QAction *a : g->menu()->actions()) {
            if (a->isSeparator())
                continue;
            ++items;
            EXPECT_FALSE(a->text().isEmpty());
            EXPECT_FALSE(a->text().contains(QLatin1String("Tcm")) || a->text().contains(QLatin1String("Tscm")))
                << a->text().toStdString();
            if (a->text() == QStringLiteral("Сдвиг и поворот"))
                shift = a;
        }
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Редактирование"), QStringLiteral("Перемещение и копирование"),
                                   QStringLiteral("Оформление"), QStringLiteral("Сервис")}));
    // Every registered command has its name, but those with no work of
    // their own from a menu.
    int named = 0;
    for (TcmCommandClass c : CommandClasses()) {
        if (c->Name == QLatin1String("TcmDefault") || c->Name == QLatin1String("TscmFragmentSaveBLF") ||
            c->Name == QLatin1String("TscmFragmentPasteNoExec"))
            continue;
        EXPECT_FALSE(THost2D::CommandCaption(c->Name).isEmpty()) << c->Name.toStdString();
        ++named;
    }
    // The commands and the two annotation windows.
    EXPECT_EQ(items, named + 2);
    ASSERT_NE(shift, nullptr);
    SelectAll(Host->ActiveChild());
    shift->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOperPovorotSdvig"));
}

TEST_F(HostMenus, TitleBlockEditorActsOnTheActiveSheetAsOneStep)
{
    TChild2D *w = SheetWithLines(1);
    QAction *stamp = CommandItem(QStringLiteral("Формирование основной надписи..."));
    ASSERT_NE(stamp, nullptr);
    const auto stamps = [w] {
        return w->OknObl()->CountElems()[ekStamp - 1];
    };
    ASSERT_EQ(stamps(), 0);
    // OK in the editor as the user presses it.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->accept();
    });
    stamp->trigger();
    EXPECT_EQ(stamps(), 1);
    EXPECT_EQ(w->Undo()->Count(), 1);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stamps(), 0);
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(stamps(), 1);
}

// A name typed into a title-block cell shows in the editor's preview and on
// the sheet, fitted into its cell; after a save and a new opening too.
TEST_F(HostMenus, TitleBlockTextsAreDrawnInTheirCells)
{
    TChild2D *w = SheetWithLines(1);
    QAction *stamp = CommandItem(QStringLiteral("Формирование основной надписи..."));
    ASSERT_NE(stamp, nullptr);
    const QString shortName = QStringLiteral("Шкаф кухонный навесной с полкой");
    // Wider than the cell: fitted, its sloped last letter close to the edge.
    const QString name = QStringLiteral("Шкаф кухонный навесной с полкой 600x720");
    TMasStamp cell;
    int ink = -1;
    int inkRight = -1, borderRight = -1, clear = -1;
    QTimer::singleShot(0, [&] {
        auto *f = dynamic_cast<TFormShtamp *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        const TListStamp &list = *DraftState().CurrentOblOkn->ListStampOkn;
        for (int i = 0; i < list.Count(); ++i)
            if (!list.Items(i).fics && list.Items(i).fics_txt == QStringLiteral("Наименование детали"))
                cell = list.Items(i);
        TShtampPreview *box = f->PaintBox1;
        // Some 8 pixels a millimetre.
        f->resize(1600, 900);
        QCoreApplication::processEvents();
        const auto type = [&](const QString &Text) {
            QTest::mouseClick(box, Qt::LeftButton, {},
                              box->ToPixel((cell.GLeft + cell.GRight) / 2.0, (cell.GTop + cell.GBottom) / 2.0)
                                  .toPoint());
            f->Editstr[0]->selectAll();
            f->Editstr[0]->insert(Text);
            f->BitBtnWwod->click();
            QImage img(box->size(), QImage::Format_RGB32);
            QPainter p(&img);
            box->PaintTo(p);
            return img;
        };
        const QImage img = type(shortName);
        // Dark pixels inside the cell, clear of its edges and outline.
        const QRect r = QRectF(box->ToPixel(cell.GLeft, cell.GBottom), box->ToPixel(cell.GRight, cell.GTop))
                            .toRect()
                            .adjusted(4, 4, -4, -4);
        ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += qGray(img.pixel(x, y)) < 100;
        // The long name's letters near the right edge of the cell: what its
        // picture has that the picture of a word in the middle has not.
        const QImage word = type(QStringLiteral("Шкаф"));
        const QImage wide = type(name);
        borderRight = int(std::floor(box->ToPixel(cell.GRight, 0).x()));
        clear = int(std::floor(box->ToPixel(cell.GRight - 0.5, 0).x()));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = borderRight - int(10 * box->Scale()); x < std::min(wide.width(), borderRight + 3); ++x)
                if (wide.pixel(x, y) != word.pixel(x, y))
                    inkRight = std::max(inkRight, x);
        f->ButtonOk->click();
    });
    stamp->trigger();
    EXPECT_GT(ink, 30);
    // The letters, sloped, end inside the cell as on the sheet, at least
    // half a millimetre clear of its edge.
    EXPECT_GT(inkRight, 0);
    EXPECT_LT(inkRight, clear);

    // The text of the cell on the sheet, inside the cell.
    const auto expectInCell = [&](TChild2D *W) {
        W->MakeSheetCurrent();
        const TStamp *st = nullptr;
        for (int l = 0; l < W->OknObl()->Items(0)->Count(); ++l) {
            const TOblBufer &b = *W->OknObl()->Items(0)->Items(l);
            for (int i = 0; i < b.Count(); ++i)
                if (b.Items(i)->nom == ekStamp)
                    st = static_cast<const TStamp *>(b.Items(i));
        }
        ASSERT_NE(st, nullptr);
        const TText *text = nullptr;
        const TOblBufer &n = *st->NestedBufer();
        for (int i = 0; i < n.Count(); ++i)
            if (n.Items(i)->nom == ekText && static_cast<const TText *>(n.Items(i))->Tte.txt == name)
                text = static_cast<const TText *>(n.Items(i));
        ASSERT_NE(text, nullptr);
        const StrTxtNew &t = text->Tte;
        EXPECT_GT(t.hsim, 2.0);
        EXPECT_GT(t.sug, 0.3);
        const double x0 = std::trunc(st->Width) - 190, y0 = 5;
        TDraftValueScope<double> paper(DraftState().mstb, 1.0);
        const TTextCorners c = TextExtent(t.FontName, t.Italic, t.txt, t.nakstr, t.hsim, t.sug, t.tp.xp, t.tp.yp, 0);
        for (const Pnt &p : {c.LL, c.LR, c.UL, c.UR}) {
            EXPECT_GE(p.xp, x0 + cell.GLeft);
            EXPECT_LE(p.xp, x0 + cell.GRight);
            EXPECT_GE(p.yp, y0 + cell.GTop);
            EXPECT_LE(p.yp, y0 + cell.GBottom);
        }
    };
    expectInCell(w);
    ASSERT_TRUE(w->SaveToFile(false, Path("stamp.ldw")));
    ASSERT_TRUE(Host->OpenFile(Path("stamp.ldw")));
    expectInCell(Host->ActiveChild());
}

TEST_F(HostMenus, WindowMenuListsTheSheetsAndCtrlTabWalksThemAll)
{
    TChild2D *sheets[3] = {};
    for (TChild2D *&s : sheets)
        s = SheetWithLines(1);
    QMenu *windows = Menu(QStringLiteral("Окно"));
    ASSERT_NE(windows, nullptr);
    Q_EMIT windows->aboutToShow();
    QList<QAction *> listed;
    for (QAction *a : windows->actions())
        if (a->isCheckable())
            listed << a;
    ASSERT_EQ(listed.size(), 3);
    EXPECT_TRUE(listed[2]->isChecked());
    EXPECT_TRUE(listed[0]->text().endsWith(sheets[0]->windowTitle()));
    listed[0]->trigger();
    EXPECT_EQ(Host->ActiveChild(), sheets[0]);

    // Ctrl+Tab, Ctrl let go, and again: every sheet in turn.
    for (TChild2D *next : {sheets[1], sheets[2], sheets[0]}) {
        QWidget *target = Host->ActiveChild()->PaintBox();
        target->setFocus();
        QTest::keyPress(target, Qt::Key_Control);
        QTest::keyClick(target, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(target, Qt::Key_Control);
        QCoreApplication::processEvents();
        EXPECT_EQ(Host->ActiveChild(), next);
    }
}

// The sheet the user works in stays the current one when another window
// goes: a file refused before its window showed, the window closed that was
// brought up after it. Delete and Ctrl+Z then act on that sheet alone.
TEST_F(HostMenus, TheSheetInFrontStaysCurrentWhenAnotherWindowGoes)
{
    TChild2D *sheets[3] = {};
    for (TChild2D *&s : sheets)
        s = SheetWithLines(2);
    auto *area = Host->findChild<QMdiArea *>();
    const auto bringUp = [&](TChild2D *W) {
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(W->parentWidget()));
        QCoreApplication::processEvents();
    };
    const auto lines = [](TChild2D *W) { return W->OknObl()->CountElems()[ekLin - 1]; };
    const auto inFront = [&](TChild2D *W, const char *After) {
        SCOPED_TRACE(After);
        EXPECT_EQ(Host->ActiveChild(), W);
        EXPECT_EQ(CurrentChild2D(), W);
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), W->parentWidget());
    };
    {
        QFile f(Path("bad.ldw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x'));
    }
    for (const char *file : {"bad.ldw", "missing.ldw"}) {
        bringUp(sheets[1]);
        EXPECT_FALSE(Host->OpenFile(Path(QString::fromLatin1(file))));
        QCoreApplication::processEvents();
        inFront(sheets[1], file);
    }

    // The sheet opened last closed: the one in front before it comes back.
    bringUp(sheets[2]);
    Boxes.Answer = mrNo;
    ASSERT_TRUE(qobject_cast<QMdiSubWindow *>(sheets[2]->parentWidget())->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    inFront(sheets[1], "closed");

    // Delete and Ctrl+Z go to the sheet in front.
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    EXPECT_EQ(lines(sheets[1]), 0);
    EXPECT_EQ(lines(sheets[0]), 2);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lines(sheets[1]), 2);
    EXPECT_EQ(lines(sheets[0]), 2);
}

TEST_F(HostMenus, SheetsOpenFittedAndNewWindowsStayInSight)
{
    {
        TOblOkn sheet(QString(), 1.0);
        AddLin(sheet.Items(1)->Items(1), MenusBlack, 1, 0, 0, 0, LIN{{5000, 3000}, {9000, 5000}});
        TRWFiles::WriteOblToFile(sheet, Path("far.ldw"));
    }
    Host->resize(1100, 750);
    ASSERT_TRUE(Host->OpenFile(Path("far.ldw")));
    TChild2D *w = Host->ActiveChild();
    QCoreApplication::processEvents();
    // Both ends of the line on the window's drawing surface.
    const TParCanvas &view = *w->ParamCanvas();
    const double k = view.KFoknoF * view.mstbF * 4;
    for (const double x : {5000.0, 9000.0}) {
        const double px = (x - view.XoknoF) * k;
        EXPECT_GE(px, 0) << x;
        EXPECT_LE(px, w->PaintBox()->width()) << x;
    }
    EXPECT_LE((5000 - 3000) * k, w->PaintBox()->height());

    // A drawing run's many sheets: every window inside the visible area.
    for (int i = 0; i < 30; ++i)
        Host->NewWindow();
    const QRect area = Host->findChild<QMdiArea *>()->viewport()->rect();
    QSet<int> places;
    for (QMdiSubWindow *s : Host->findChildren<QMdiSubWindow *>()) {
        EXPECT_TRUE(area.contains(s->geometry())) << s->geometry().x() << "," << s->geometry().y();
        places << s->geometry().x();
    }
    // Not all on one spot: each a step from the one before.
    EXPECT_GT(places.size(), 3);

    // "Показать всё" fits the active sheet again.
    w = Host->ActiveChild();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        AddLin(w->OknObl()->TekBufer(), MenusBlack, 1, 0, 0, 0, LIN{{-8000, 0}, {-7000, 0}});
    }
    QAction *all = Item(QStringLiteral("Окно"), QStringLiteral("Показать всё"));
    ASSERT_NE(all, nullptr);
    all->trigger();
    const TParCanvas &fitted = *w->ParamCanvas();
    const double px = (-8000 - fitted.XoknoF) * fitted.KFoknoF * fitted.mstbF * 4;
    EXPECT_GE(px, 0);
    EXPECT_LE(px, w->PaintBox()->width());
}

// A run's sheet window is laid out as soon as it is made and still follows
// later changes: the sheet fills the sub-window below its title bar, the
// drawing surface fills the sheet, before and after the event loop and after
// a resize of the sub-window.
TEST_F(HostMenus, NewWindowsAreLaidOutAtOnceAndFollowResizes)
{
    Host->resize(1100, 750);
    QCoreApplication::processEvents();
    const auto laidOut = [](TChild2D *W) {
        auto *sub = qobject_cast<QMdiSubWindow *>(W->parentWidget());
        return sub && W->geometry() == sub->contentsRect() && sub->contentsMargins().top() > 0 &&
               W->PaintBox()->geometry() == W->rect();
    };
    TChild2D *first = Host->NewWindow(true);
    TChild2D *second = Host->NewWindow(true);
    EXPECT_TRUE(laidOut(first));
    EXPECT_TRUE(laidOut(second));
    QCoreApplication::processEvents();
    auto *sub = qobject_cast<QMdiSubWindow *>(second->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QSize before = sub->size();
    sub->resize(before - QSize(120, 90));
    QCoreApplication::processEvents();
    EXPECT_TRUE(laidOut(second));
    EXPECT_EQ(second->size(), sub->contentsRect().size());
}

// A long message in the status line (a run's list of sheets, a long path)
// stays within the window: the window keeps its width, and sheet windows
// opened after it keep theirs, elided text with the whole in its tooltip.
TEST_F(HostMenus, ALongStatusMessageKeepsTheWindowItsSize)
{
    Host->resize(1100, 750);
    QCoreApplication::processEvents();
    const QSize before = Host->size();
    QString longText;
    for (int i = 0; i < 400; ++i)
        longText += QStringLiteral("«Кухня.%1_СБ»: формат А0 альбомный; ").arg(i, 3, 10, QLatin1Char('0'));
    Host->ShowStatus(longText, imkInfo);
    QCoreApplication::processEvents();
    EXPECT_EQ(Host->size(), before);
    EXPECT_EQ(Host->GetStatusText(), longText);
    QLabel *line = nullptr;
    for (QLabel *l : Host->statusBar()->findChildren<QLabel *>())
        if (l->toolTip() == longText)
            line = l;
    ASSERT_NE(line, nullptr);
    EXPECT_LE(line->width(), Host->width());
    EXPECT_TRUE(line->text().endsWith(QChar(0x2026)));
    Host->NewWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(Host->size(), before);
    const QRect area = Host->findChild<QMdiArea *>()->viewport()->rect();
    for (QMdiSubWindow *s : Host->findChildren<QMdiSubWindow *>())
        EXPECT_TRUE(area.contains(s->geometry())) << s->geometry().width();
}

// Paint events of a widget counted while it lives.
class TPaintCounter : public QObject
{
public:
    explicit TPaintCounter(QWidget *W) { W->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// The hatch is in the window's picture once "Закончить" of its panel is
// pressed, and the window shows it without waiting for a mouse move or Esc.
TEST_F(HostMenus, AHatchShowsAsSoonAsItIsFinished)
{
    Press(Qt::Key_N, Qt::ControlModifier);
    TChild2D *w = Host->ActiveChild();
    TOblBufer *layer = w->OknObl()->TekBufer();
    Rect(layer, 200, 100, 300, 160);
    w->ShowAllForce();
    ClickWith("TcmOformShtrih", Pnt{230, 120});
    CurrentCommand()->DoMouseDown();
    QCoreApplication::processEvents();
    QAction *finish = nullptr;
    for (QToolBar *bar : Host->findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (bar->isVisible() && a->isVisible() && a->text().remove(QLatin1Char('&')) == QStringLiteral("Закончить"))
                finish = a;
    ASSERT_NE(finish, nullptr);
    TPaintCounter paints(w->PaintBox());
    finish->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(layer->Count(), 5);
    EXPECT_EQ(layer->Items(4)->nom, ekStrih);
    EXPECT_GT(paints.Count, 0);
}

// The specification editor of "Команды": its sheets open as windows of the
// host, each fitted to its window.
TEST_F(HostMenus, SpecificationSheetsOpenAsFittedWindows)
{
    QAction *spec = CommandItem(QStringLiteral("Формирование спецификации..."));
    ASSERT_NE(spec, nullptr);
    // The user types a row and confirms the table, then its title block.
    QTimer confirm;
    confirm.setInterval(0);
    QObject::connect(&confirm, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *form = dynamic_cast<TFormSpecif *>(modal)) {
            TSpecRows rows = form->Rows();
            rows[0][SpecNameColumn] = QStringLiteral("Панель");
            form->SetRows(rows);
        }
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->accept();
    });
    confirm.start();
    spec->trigger();
    confirm.stop();
    QCoreApplication::processEvents();
    ASSERT_EQ(Host->EnumChildren().size(), 1u);
    TChild2D *w = Host->ActiveChild();
    ASSERT_NE(w, nullptr);
    // The A4 sheet's width lies on the window's drawing surface.
    const TParCanvas &v = *w->ParamCanvas();
    const double k = v.KFoknoF * v.mstbF * 4;
    for (const double x : {5.0, 205.0}) {
        const double px = (x - v.XoknoF) * k;
        EXPECT_GE(px, 0) << x;
        EXPECT_LE(px, w->PaintBox()->width()) << x;
    }
}

// A click of the hatch command inside a table's cell says why nothing is
// found there and what to do instead.
TEST_F(HostMenus, AHatchPointInsideATableSaysWhatToDo)
{
    Press(Qt::Key_N, Qt::ControlModifier);
    TChild2D *w = Host->ActiveChild();
    TBlock *table = nullptr;
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        table = AddBlock(*w->OknObl()->TekBufer(), QStringLiteral("Таблица"), false);
    }
    Rect(&table->Structur, 0, 0, 40, 8, 2);
    w->ShowAllForce();
    ClickWith("TcmOformShtrih", Pnt{20, 4});
    const QString told = Host->GetStatusText();
    EXPECT_TRUE(told.contains(QStringLiteral("\"Таблица\""))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Укажите точку внутри контура"))) << told.toStdString();
}

// "Каскадом" stacks the sheets at a size to work in; "Мозаикой" after it
// tiles them side by side.
TEST_F(HostMenus, CascadeKeepsTheWindowsUsableAndTileStillTiles)
{
    for (int i = 0; i < 3; ++i)
        SheetWithLines(1);
    auto *area = Host->findChild<QMdiArea *>();
    ASSERT_NE(area, nullptr);
    const QSize room = area->viewport()->size();
    QAction *cascade = Item(QStringLiteral("Окно"), QStringLiteral("Каскадом"));
    ASSERT_NE(cascade, nullptr);
    cascade->trigger();
    QSet<int> corners;
    for (QMdiSubWindow *s : area->subWindowList()) {
        const QRect g = s->geometry();
        EXPECT_GE(2 * g.width() * g.height(), room.width() * room.height()) << g.width() << "x" << g.height();
        EXPECT_TRUE(QRect(QPoint(), room).contains(g)) << g.x() << "," << g.y();
        corners.insert(g.x() * 10000 + g.y());
    }
    EXPECT_EQ(corners.size(), 3);

    QAction *tile = Item(QStringLiteral("Окно"), QStringLiteral("Мозаикой"));
    ASSERT_NE(tile, nullptr);
    tile->trigger();
    const QList<QMdiSubWindow *> tiled = area->subWindowList();
    for (int i = 0; i < tiled.size(); ++i) {
        EXPECT_GE(tiled[i]->width(), room.width() / 3);
        EXPECT_GE(tiled[i]->height(), room.height() / 3);
        for (int j = i + 1; j < tiled.size(); ++j)
            EXPECT_FALSE(tiled[i]->geometry().intersects(tiled[j]->geometry()));
    }
    // Each tile is fitted to its sheet already: "Показать всё" in it
    // changes nothing that it shows.
    QApplication::processEvents();
    for (QMdiSubWindow *s : tiled) {
        auto *w = dynamic_cast<TChild2D *>(s->widget());
        ASSERT_NE(w, nullptr);
        const QImage shown = w->grab().toImage();
        w->ShowAllForce();
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().toImage() == shown) << w->windowTitle().toStdString();
    }
}

// Leaving the host with changed sheets: the first "Отмена" keeps every
// window, from "Выход" (Ctrl+Q) as from the title bar's close.
TEST_F(HostMenus, TheFirstCancelStopsTheExitAndClosesNothing)
{
    SheetWithLines(0);   // unchanged: would go without a question
    for (int i = 0; i < 4; ++i)
        SheetWithLines(1)->OknObl()->SetEditOkn(true);
    QAction *exit = Item(QStringLiteral("Файл"), QStringLiteral("Выход"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->shortcut(), QKeySequence(QKeySequence::Quit));
    Boxes.Answer = mrCancel;
    for (const bool titleBar : {false, true}) {
        Boxes.Texts.clear();
        if (titleBar)
            EXPECT_FALSE(Host->close());
        else
            exit->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(Boxes.Texts.size(), 1) << titleBar;
        EXPECT_EQ(Host->EnumChildren().size(), 5u) << titleBar;
        EXPECT_TRUE(Host->isVisible()) << titleBar;
    }
    // "Нет" to each: every changed sheet asked once, then all go.
    Boxes.Answer = mrNo;
    Boxes.Texts.clear();
    EXPECT_TRUE(Host->close());
    EXPECT_EQ(Boxes.Texts.size(), 4);
    EXPECT_TRUE(Host->EnumChildren().empty());
}

// Ctrl+A and "Правка" → "Выделить все" select the whole active sheet, as
// the panel's button.
TEST_F(HostMenus, CtrlASelectsAllOfTheActiveSheet)
{
    SheetWithLines(2);
    TChild2D *w = SheetWithLines(3);
    QAction *all = Item(QStringLiteral("Правка"), QStringLiteral("Выделить все"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->shortcut(), QKeySequence(QKeySequence::SelectAll));
    ASSERT_EQ(TempBufer().Count(), 0);
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(TempBufer().Count(), 3);
    EXPECT_EQ(Host->ActiveChild(), w);
    ResetSelectionState();
    ASSERT_EQ(TempBufer().Count(), 0);
    all->trigger();
    EXPECT_EQ(TempBufer().Count(), 3);
}

// A command on the selection, started with nothing selected, says so at
// once in one wording and ends, touching nothing.
TEST_F(HostMenus, CommandsOnTheSelectionSayThatSomethingMustBeSelected)
{
    TChild2D *w = SheetWithLines(2);
    TOblBufer &layer = *w->OknObl()->TekBufer();
    const int steps = w->Undo()->Count();
    const QString said = QStringLiteral("Сначала выделите элементы");
    for (const char *caption :
         {"Сдвиг и поворот", "Повернуть вокруг точки", "Симметрично отобразить", "Копировать по точкам",
          "Копировать по линии", "Копировать по окружности", "Копировать по сетке", "Повернуть вокруг оси",
          "Изменить тип линии и цвет", "Расслоение изображения", "Копировать", "Вырезать",
          "Удалить выделенные элементы", "Сохранить фрагмент", "Создание блока"}) {
        SCOPED_TRACE(caption);
        Host->ShowStatus(QString(), imkInfo);
        Boxes.Texts.clear();
        QAction *item = CommandItem(QString::fromUtf8(caption));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(CurrentCommand()->IsDefault());
        EXPECT_EQ(Host->GetStatusText(), said);
        EXPECT_TRUE(Boxes.Texts.isEmpty());
        EXPECT_EQ(layer.Count(), 2);
        EXPECT_EQ(w->Undo()->Count(), steps);
    }
    // The Delete key as the menu.
    Host->ShowStatus(QString(), imkInfo);
    Press(Qt::Key_Delete);
    EXPECT_EQ(Host->GetStatusText(), said);
    EXPECT_EQ(layer.Count(), 2);
}

// What a command drew while it ran (the marks of its points, its preview)
// is gone once it ended or was cancelled: the screen is the sheet.
TEST_F(HostMenus, AnEndedCommandLeavesNoMarksOnTheSheet)
{
    TChild2D *w = SheetWithLines(2);
    Rect(w->OknObl()->TekBufer(), 200, 100, 300, 160);
    w->ShowAllForce();
    const auto clean = [w] {
        const QImage shown = w->PaintBox()->Image().copy();
        w->RepaintAll();
        return shown == w->PaintBox()->Image();
    };
    // A hatch with its point given, cancelled.
    ClickWith("TcmOformShtrih", Pnt{230, 120});
    ASSERT_FALSE(CurrentCommand()->IsDefault());
    CancelCommand();
    ASSERT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_TRUE(clean());
    // A shift with its base point and a preview, ended by Esc.
    SelectAll(w);
    ClickWith("TcmOperPovorotSdvig", Pnt{0, 0});
    EditorState().CursorPoint = Pnt{40, 30};
    CommandStep(true);
    Press(Qt::Key_Escape);
    ASSERT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_TRUE(clean());
}
