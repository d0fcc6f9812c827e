// The command framework: steps, step routines, finish, cancel and repeat,
// prompts, panel items and stored settings.
#include "Child2DHarness.h"
#include "TestCommands.h"

#include "draft2d/editor/Child2DPopup.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/typePrim.h"

#include "editing/ActionDataStorage.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace {

struct Commands : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    void SetUp() override
    {
        // Both outlast a single test, so they are reset before the window is made and its first
        // command can log or step.
        CommandLog.clear();
        TcmTestSteps::OnStep = nullptr;
        W = NewWindow();
    }
    // The hooks capture locals of the test body by reference, so none may stay set once the body
    // has returned, including the early return of a failed ASSERT.
    void TearDown() override { TcmTestSteps::OnStep = nullptr; }
    // The window's own buttons, separators and menu items, which every
    // command shares.
    std::set<const IDynControl *> WindowItems() const
    {
        std::set<const IDynControl *> r(std::begin(W->Sep), std::end(W->Sep));
        r.insert(W->BtnSelectAll);
        r.insert(W->BtnUnSelectAll);
        if (const TChild2DPopupItems *p = W->PopupItems())
            for (IDynButton *b : p->All())
                r.insert(b);
        return r;
    }
    // The visible captions of the commands' own items ("-" a separator).
    QStringList CommandCaptions(bool Popup)
    {
        const std::set<const IDynControl *> own = WindowItems();
        TFakeDynParameters &panel = PanelOf(W);
        QStringList r;
        // Hidden items are left out as well as the window's own, so an empty list means nothing
        // visible, not that nothing was created.
        const auto add = [&](IDynControl *c) {
            if (!own.count(c) && c->Visible())
                r << (dynamic_cast<IDynSeparator *>(c) ? QStringLiteral("-") : c->Caption());
        };
        if (Popup) {
            for (const auto *section : {&panel.PopupTop, &panel.PopupMiddle, &panel.PopupBottom})
                for (IDynControl *c : *section)
                    add(c);
            return r;
        }
        // Items holds the menu entries too, so whatever stands in one of the three popup sections
        // is taken out and the rest is the bar, in the order of Items.
        std::set<const IDynControl *> menu(panel.PopupTop.begin(), panel.PopupTop.end());
        menu.insert(panel.PopupMiddle.begin(), panel.PopupMiddle.end());
        menu.insert(panel.PopupBottom.begin(), panel.PopupBottom.end());
        for (const auto &it : panel.Items)
            if (!menu.count(it.get()))
                add(it.get());
        return r;
    }
    // A click: the point given, one step drawn.
    static void Click()
    {
        // The flag must be up before the step runs, because the step reads it to learn that a
        // point was given.
        EditorState().PointGiven = true;
        CommandStep(true);
    }
};

} // namespace

TEST_F(Commands, DefaultCommandIsCurrentWithOnlyAHiddenCancel)
{
    ASSERT_TRUE(CurrentCommand());
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmDefault"));
    TFakeDynParameters &panel = PanelOf(W);
    EXPECT_TRUE(CommandCaptions(false).isEmpty());
    TFakeDynButton *cancel = panel.Button(QStringLiteral("Отмена"), TFakeSection::Bar);
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->Visible());
}

TEST_F(Commands, AnErrorBlocksTheStepAdvance)
{
    bool fail = true;
    // Fails only on a step that has both the log flag and a point, so entering the command and
    // drawing without a point raise no error.
    TcmTestSteps::OnStep = [&fail](TcmTestSteps *, bool log) {
        if (log && EditorState().PointGiven && fail)
            TcmCommand::Error(QStringLiteral("Плохая точка"));
    };
    SetCommand(TestStepsClass());
    EXPECT_EQ(EditorState().CommandStepNo, 1);
    Click();
    EXPECT_EQ(EditorState().CommandStepNo, 1);
    EXPECT_EQ(Host.Status, QStringLiteral("Плохая точка"));
    EXPECT_EQ(Host.StatusKind, imkError);
    EXPECT_TRUE(EditorState().CommandErrorState);
    // While the error shows, a good point does not advance either.
    fail = false;
    // The hook no longer complains here; the error state left by the first click is what holds the
    // step at 1.
    Click();
    EXPECT_EQ(EditorState().CommandStepNo, 1);
    // The mouse left the press point: the prompt is back, the error gone.
    CurrentCommand()->UpdateHint();
    EXPECT_EQ(Host.Status, QStringLiteral("Шаг 1"));
    EXPECT_FALSE(EditorState().CommandErrorState);
    // Clearing the error did not advance anything by itself: it takes another click to go from 1
    // to 2.
    Click();
    EXPECT_EQ(EditorState().CommandStepNo, 2);
    EXPECT_EQ(Host.Status, QStringLiteral("Шаг 2"));
}

TEST_F(Commands, StepRoutines)
{
    SetCommand(TestStepsClass());
    QStringList calls;
    // A routine that registers another mode: the new one draws at once.
    TStepProc second = [&calls](bool log) { calls << QStringLiteral("second %1").arg(int(log)); };
    // Captures second by reference and registers it from within its own call, so the framework is
    // still inside first when the routine is replaced.
    TStepProc first = [&](bool log) {
        calls << QStringLiteral("first %1").arg(int(log));
        SetProcCommand(second, 4);
    };
    SetProcCommand(first, 1);
    CommandLog.clear();
    // One step with the flag down runs both routines: first gets 0, then second gets 1, not the
    // flag passed in. The command's own step stays out, so CommandLog is empty.
    CommandStep(false);
    EXPECT_EQ(calls, (QStringList{"first 0", "second 1"}));
    EXPECT_TRUE(CommandLog.isEmpty());
    EXPECT_EQ(EditorState().StepProcMode, 4);

    // A routine that ends itself: the command's step runs in the same step
    // with the same flag.
    calls.clear();
    TStepProc ending = [&calls](bool log) {
        calls << QStringLiteral("ending %1").arg(int(log));
        ResetProcCommand();
    };
    // Replaces second, still registered in mode 4. After the routine resets itself the mode is 0
    // and the command draws, which the single ComDrawProc line shows.
    SetProcCommand(ending, 2);
    CommandStep(false);
    EXPECT_EQ(calls, QStringList{"ending 0"});
    EXPECT_EQ(CommandLog, QStringList{"ComDrawProc 0 1 0"});
    EXPECT_EQ(EditorState().StepProcMode, 0);

    // A command a routine finishes is repeated: a fresh instance of its class.
    TStepProc finishing = [](bool) { CurrentCommand()->SetCmdFinish(true); };
    SetProcCommand(finishing, 2);
    // Cleared after the command was set, so a Create found later can only come from the repeat.
    CommandLog.clear();
    CommandStep(true);
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmTestSteps"));
    EXPECT_TRUE(CommandLog.contains(QStringLiteral("Create")));
}

TEST_F(Commands, FinishCancelRepeat)
{
    struct TCase
    {
        bool Finish, Cancel, Repeat;
        const char *After;   // the class current afterwards
        bool NewInstance;
    };
    // Finish alone goes to the default command, finish with repeat to a new instance, and cancel
    // ends the command even when finish is not set.
    const TCase cases[] = {
        {true, false, false, "TcmDefault", false},
        {true, true, true, "TcmDefault", false},   // cancel beats repeat
        {true, false, true, "TcmTestSteps", true},
        {false, true, false, "TcmDefault", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("finish %1 cancel %2 repeat %3").arg(int(c.Finish)).arg(int(c.Cancel)).arg(int(c.Repeat)).toStdString());
        TcmTestSteps::OnStep = nullptr;
        SetCommand(TestStepsClass());
        // The hook is set only after the command is in place, so the flags can be raised only by
        // the CommandStep under test.
        TcmTestSteps::OnStep = [&c](TcmTestSteps *Self, bool) {
            Self->SetCmdFinish(c.Finish);
            Self->SetCmdCancel(c.Cancel);
            Self->SetCmdRepeat(c.Repeat);
        };
        CommandLog.clear();
        CommandStep(true);
        EXPECT_EQ(CurrentCommand()->ClassName(), QString::fromLatin1(c.After));
        EXPECT_EQ(CommandLog.contains(QStringLiteral("Create")), c.NewInstance);
        TcmTestSteps::OnStep = nullptr;
        SetCommand(DefaultCommandClass());
    }
}

TEST_F(Commands, ACommandThatEndsItselfIsFreedAfterTheFrameworkReturns)
{
    // The step ends its own command and reads its fields afterwards (ASan
    // would catch a freed object); so does a panel handler.
    bool aliveAfter = false;
    TcmTestSteps::OnStep = [&aliveAfter](TcmTestSteps *Self, bool log) {
        if (!log)
            return;
        SetCommand(DefaultCommandClass());
        // Self is no longer the current command at this point but must still be readable. The
        // variable starts false, so the test also fails if the hook never got here.
        aliveAfter = Self->Alive && Self->SubCommand() == 1;
    };
    SetCommand(TestStepsClass());
    CommandStep(true);
    EXPECT_TRUE(aliveAfter);
    EXPECT_TRUE(CurrentCommand()->IsDefault());

    TcmTestSteps::OnStep = nullptr;
    SetCommand(TestStepsClass());
    TFakeDynParameters &panel = PanelOf(W);
    ASSERT_TRUE(panel.Click(QStringLiteral("Отмена")));
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    // The cancelled command's items left the panel with it.
    EXPECT_EQ(CommandCaptions(false), QStringList());
}

TEST_F(Commands, RunOnceLeavesTheDefaultWithItsSettingsSaved)
{
    SetCommand(TestOnceClass());
    EXPECT_EQ(CommandLog, QStringList{"Once"});
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    TXmlNode node = Host.Storage.NodeByName(QStringLiteral("TcmTestOnce"), false);
    ASSERT_TRUE(node);
    // The -1 is what a missing value would read as, so 4 shows that the number really was written.
    EXPECT_EQ(node.ReadInteger("SubCommand", -1), 4);
}

TEST_F(Commands, NoPanelNoButton)
{
    // Built with null, the command has no panel: adding a button throws, while a separator is just
    // left out and the caller gets null.
    TcmTestSteps c(nullptr);
    try {
        c.AddButton();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не найдена фабрика параметров"));
    }
    EXPECT_EQ(c.AddSeparator(), nullptr);
}

TEST_F(Commands, SettingsNodesAndSubCommand)
{
    // Every class writes its node, named after the class, with "SubCommand".
    SetCommand(TestStepsClass());
    CurrentCommand()->SetSubCommand(3);
    // Leaving the command is what writes its node, and entering the class again reads it, so 3
    // survives between the two instances.
    SetCommand(DefaultCommandClass());
    TXmlNode node = Host.Storage.NodeByName(QStringLiteral("TcmTestSteps"), false);
    ASSERT_TRUE(node);
    EXPECT_EQ(node.ReadInteger("SubCommand", -1), 3);
    SetCommand(TestStepsClass());
    EXPECT_EQ(CurrentCommand()->SubCommand(), 3);
    SetCommand(DefaultCommandClass());
    EXPECT_TRUE(Host.Storage.NodeByName(QStringLiteral("TcmDefault"), false));

    // A damaged store: anything outside 1..255 reads as 1.
    const struct
    {
        // The range has to be judged on the whole integer. Cut to a byte, 100000 would pass as 160
        // and -5 as 251; both must read as 1, while 255 is the highest number kept.
        int Stored, Read;
    } cases[] = {{0, 1}, {-5, 1}, {256, 1}, {100000, 1}, {7, 7}, {255, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        // Written while the default command is current, because leaving TcmTestSteps stores that
        // command's own number and would overwrite the value.
        Host.Storage.NodeByName(QStringLiteral("TcmTestSteps"), true).WriteInteger("SubCommand", c.Stored, -999999);
        SetCommand(TestStepsClass());
        EXPECT_EQ(CurrentCommand()->SubCommand(), c.Read);
        SetCommand(DefaultCommandClass());
    }
}

TEST_F(Commands, ContextMenuAndFinishButton)
{
    // Something selected: the menu offers to cancel the selection too.
    ASSERT_TRUE(AddLin(W->OknObl()->TekBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}}));
    W->OknObl()->TekBufer()->Zaswet(0, true);
    CollectSelection();
    SetCommand(TestStepsClass());
    TFakeDynParameters &panel = PanelOf(W);
    EXPECT_EQ(CommandCaptions(false), (QStringList{"-", "Отмена"}));
    EXPECT_EQ(CommandCaptions(true), (QStringList{"Отмена", "Отменить команду и выделение"}));
    CurrentCommand()->ShowFinishButton(true);
    EXPECT_EQ(CommandCaptions(false), (QStringList{"-", "Закончить", "Отмена"}));
    EXPECT_EQ(CommandCaptions(true), (QStringList{"Закончить", "Отмена", "Отменить команду и выделение"}));
    TFakeDynButton *ok = panel.Button(QStringLiteral("Закончить"), TFakeSection::Bar);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->ImageIndex(), 265);
    EXPECT_TRUE(ok->ShowText());
    // The context twin finishes as the button does.
    ASSERT_TRUE(panel.Click(QStringLiteral("Закончить"), TFakeSection::Top));
    EXPECT_TRUE(CurrentCommand()->IsDefault());
}

TEST_F(Commands, PromptsOfTheStepRoutines)
{
    SetCommand(TestStepsClass());
    struct TCase
    {
        uint8_t Mode;
        int Sub, Step;
        const char *Text;
        TInfoMessageKind Kind;
    };
    // The mode picks the set of prompts, then the subcommand or the step picks the line: in mode
    // 11 step 3 has a text and step 5 has none. The combinations without a prompt give an empty
    // text, still of kind imkInfo.
    const TCase cases[] = {
        {1, 1, 1, "Укажите начало диагонали окна", imkInfo},
        {1, 2, 2, "Укажите конец диагонали окна", imkInfo},
        {1, 3, 1, "Укажите элемент", imkInfo},
        {1, 4, 1, "Укажите штриховку", imkInfo},
        {1, 9, 1, "", imkInfo},
        {2, 1, 5, "Укажите базовую точку фрагмента", imkHint},
        {3, 5, 1, "Укажите элемент для включения в контур", imkInfo},
        {4, 1, 2, "Укажите конец диагонали окна", imkInfo},
        {5, 1, 1, "Укажите элемент для редактирования", imkInfo},
        {10, 1, 1, "Укажите размер для редактирования", imkInfo},
        {11, 1, 3, "Укажите положение размерной надписи", imkInfo},
        {11, 1, 5, "", imkInfo},
        {12, 1, 2, "Укажите угол наклона линии", imkInfo},
        {13, 1, 1, "", imkInfo},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 sub %2 step %3").arg(c.Mode).arg(c.Sub).arg(c.Step).toStdString());
        CurrentCommand()->SetSubCommand(uint8_t(c.Sub));
        // The mode is written directly, with no routine registered, and SetCommandStep comes last
        // because it is what puts the prompt for all three values into the status.
        EditorState().StepProcMode = c.Mode;
        SetCommandStep(c.Step);
        EXPECT_EQ(Host.Status, QString::fromUtf8(c.Text));
        EXPECT_EQ(Host.StatusKind, c.Kind);
    }
    EditorState().StepProcMode = 0;
    // A fragment base point wants the point cursor.
    SetProcCommand([](bool) {}, 2);
    EXPECT_EQ(W->TekCursor(), 3);
    ResetProcCommand();
}

TEST_F(Commands, EscCancelsAndTheShowInfoStandIn)
{
    SetCommand(TestStepsClass());
    // KeyDown takes the key by reference and sets it to 0 to tell that Esc was used up.
    uint16_t key = 27;
    W->KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    ShowInfoForm(1);
    EXPECT_EQ(Host.Status, QStringLiteral("Функция пока недоступна."));
    int shown = 0;
    SetShowInfoFormHook([&shown](int Kind) { shown = Kind; });
    ShowInfoForm(22);
    EXPECT_EQ(shown, 22);
    // The hook refers to the local variable shown and must not outlive it.
    SetShowInfoFormHook(nullptr);
}
