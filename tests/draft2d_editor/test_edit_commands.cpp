// The edit, transform and copy commands on the recording host and panel:
// their panels, fields and settings, the step routines they call (recorded
// by a fake of the geometry commands) with the framework's flags, grips that
// start them, repetition until cancelled, and the stand-ins that end them.
#include "Child2DHarness.h"

#include "draft2d/editor/KomOper.h"
#include "draft2d/editor/DefaultCommand.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "editing/VirtualKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// The geometry commands' routines as a test sees them: "Name log step given".
struct TRecordingSteps : IDraftStepRoutines
{
    // Entries stand in call order, and tests compare them as whole strings, so the spacing and the
    // 0/1 form of the flags are part of what is checked.
    QStringList Calls;
    // Run after the entry was logged.
    std::function<void(const QString &Name, bool log)> OnCall;
    // What ShowTLChangeDialog returns; false plays a user who refuses the dialog.
    bool DialogAnswer = true;

    // Reads the editor state at the moment of the call. A first step without a point logs as
    // "MirrorStep 1 1 0", the same step on a given point as "MirrorStep 1 1 1".
    void Rec(const char *Name, bool log)
    {
        const TEditorState &st = EditorState();
        Calls << QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(Name)).arg(int(log)).arg(st.CommandStepNo).arg(int(st.PointGiven));
        // OnCall is empty unless a test sets it, and calling an empty std::function throws. It
        // runs after logging, so a hook that finishes the command cannot alter the entry just
        // written.
        if (OnCall)
            OnCall(QLatin1String(Name), log);
    }
    void EditLineStep(bool l) override { Rec("EditLineStep", l); }
    void EditCircleStep(bool l) override { Rec("EditCircleStep", l); }
    void EditArcStep(bool l) override { Rec("EditArcStep", l); }
    void EditSplinePoint(bool l) override
    {
        // Set before the call is recorded; the spline test reads the 4 back through CountSpl() to
        // see that the routine really ran.
        TcmCommand::SetCountSpl(4);
        Rec("EditSplinePoint", l);
    }
    void EditRasterStep(bool l) override { Rec("EditRasterStep", l); }
    void RotateAboutAxisStep(bool l) override { Rec("RotateAboutAxisStep", l); }
    void RezNitLinStep(bool l) override { Rec("RezNitLinStep", l); }
    void RezNitPointStep(bool l) override { Rec("RezNitPointStep", l); }
    void ConstructionLineStep(bool l) override { Rec("ConstructionLineStep", l); }
    void ShiftRotateStep(bool l) override { Rec("ShiftRotateStep", l); }
    void RotateAboutPointStep(bool l) override { Rec("RotateAboutPointStep", l); }
    void MirrorStep(bool l) override { Rec("MirrorStep", l); }
    void CopyOnLineStep(bool l) override { Rec("CopyOnLineStep", l); }
    void CopyOnCircleStep(bool l) override { Rec("CopyOnCircleStep", l); }
    void CopyOnGridStep(bool l) override { Rec("CopyOnGridStep", l); }
    void PasteOnPointStep(bool l) override { Rec("PasteOnPointStep", l); }
    void PickRazmForEdit(bool l) override
    {
        // An entry of its own form: the current count and the orthogonality flag in place of step
        // and point, as in "PickRazmForEdit 1 tek7 ortho1". OnCall is not run here.
        Calls << QStringLiteral("PickRazmForEdit %1 tek%2 ortho%3").arg(int(l)).arg(TcmCommand::TekCount()).arg(int(EditorState().RazmOrtho));
    }
    bool ShowTLChangeDialog(TLineTypeParams &P) override
    {
        Calls << QStringLiteral("ShowTLChangeDialog");
        // Set whatever the answer is, so a caller that went on after a refusal would show up in
        // the log as "ChangeSelectedLineTypes 3".
        P.LineTypeNew = 3;
        return DialogAnswer;
    }
    void ChangeSelectedLineTypes(const TLineTypeParams &P) override
    {
        Calls << QStringLiteral("ChangeSelectedLineTypes %1").arg(P.LineTypeNew);
    }
};

// Finishes the command on a given point, as a routine does when its
// operation is done.
void FinishOnGivenPoint(const QString &, bool log)
{
    // Both conditions matter: some commands run their first step as soon as they are set, with no
    // point given yet, and must not be finished by that run.
    if (log && EditorState().PointGiven)
        CurrentCommand()->SetCmdFinish(true);
}

// Gives each test a window with a current sheet and routes the step routines to Steps. The helpers
// reach the commands the way a user does: by grip, by click, by typing into fields and by panel
// buttons.
struct EditCommands : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    TRecordingSteps Steps;
    TPColor Black;

    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        SetPColor(0, true, Black);
        // Installed last, so nothing done while the window is set up lands in Calls.
        SetDraftStepRoutines(&Steps);
    }
    void TearDown() override
    {
        RegisterDraftEditorDrawing();
        ShapeList().Cleer();
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        // Comes after the switch to the default command, so a command being left still meets the
        // fake. Steps is destroyed with the fixture, so its address must not stay registered
        // beyond this point.
        SetDraftStepRoutines(nullptr);
    }
    TFakeDynParameters &Panel() { return PanelOf(W); }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    static TcmCommandClass Class(const char *Name) { return FindCommandClass(QLatin1String(Name)); }
    // A command made current as a grip makes it: the grip list kept, grip
    // number Grip.
    void StartFromGrip(const char *Name, int Grip)
    {
        // Set before the switch, because the edit commands choose their visible fields by the grip
        // number when they start.
        ShapeList().nom = Grip;
        SwitchCommand(Class(Name));
        // A fatal failure here returns from this helper alone; the calling test carries on.
        ASSERT_EQ(CurrentCommand()->ClassName(), QLatin1String(Name));
    }
    static void Click()
    {
        // The step reads the flag, so it must be up before CommandStep. The position is not
        // touched: a test that cares about it sets CursorPoint first.
        EditorState().PointGiven = true;
        CommandStep(true);
    }
    TFakeDynFloat *Field(const char *Caption)
    {
        // Matches the caption with its ampersand, as in "D&x", and takes hidden fields too.
        // Integer fields are not found here, since the cast fails for them; "&N" needs IntField.
        for (auto &it : Panel().Items)
            if (auto *f = dynamic_cast<TFakeDynFloat *>(it.get()); f && f->FCaption == QLatin1String(Caption))
                return f;
        return nullptr;
    }
    TFakeDynInteger *IntField(const char *Caption)
    {
        // The counterpart of Field for integer fields; it also gives nullptr when no caption
        // matches, so a test that dereferences the result at once relies on the field being there.
        for (auto &it : Panel().Items)
            if (auto *f = dynamic_cast<TFakeDynInteger *>(it.get()); f && f->FCaption == QLatin1String(Caption))
                return f;
        return nullptr;
    }
    // Looks in the bar section only, and finds a button whether it is visible or not. The captions
    // are Cyrillic, hence UTF-8 here where the field helpers get by with Latin-1.
    TFakeDynButton *Button(const char *Caption) { return Panel().Button(QString::fromUtf8(Caption), TFakeSection::Bar); }
    // The visible value fields in panel order.
    QStringList VisibleFields()
    {
        QStringList r;
        // Buttons fail both casts and drop out. The list keeps panel order, so the comparisons in
        // the tests check the order of the fields as well.
        for (auto &it : Panel().Items)
            if ((dynamic_cast<TFakeDynFloat *>(it.get()) || dynamic_cast<TFakeDynInteger *>(it.get())) && it->Visible())
                r << it->Caption();
        return r;
    }
};

} // namespace

TEST_F(EditCommands, GripsStartTheEditCommandOfTheKindWithTheFirstStepRun)
{
    struct Case
    {
        const char *Name;
        Pnt Hover;
        const char *FirstCall;
    };
    // The three elements lie apart on the x axis, the line at 0 to 100, the circle at 280 to 320
    // and the arc at 580 to 620, so each hover point belongs to one of them.
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}}));
    AddOkr(&Layer(), Black, 1, -1, OKR{{300, 0}, 20});
    AddDug(&Layer(), Black, 1, 0, 0, -1, DUGA{false, {620, 0}, {580, 0}, {600, 0}});
    const Case cases[] = {
        {"TcmEditLine", {0, 0}, "EditLineStep 1 1 0"},
        {"TcmEditCircle", {320, 0}, "EditCircleStep 1 1 0"},
        {"TcmEditDug", {620, 0}, "EditArcStep 1 1 0"},
    };
    for (const Case &c : cases) {
        // The case before left its edit command current; the hover has to start from the default
        // command.
        SetCommand(DefaultCommandClass());
        EditorState().CursorPoint = c.Hover;
        ShowElementGrips();
        ASSERT_GT(ShapeList().Count(), 0) << c.Name;
        ASSERT_TRUE(ShapeList().Find(c.Hover)) << c.Name;
        // Cleared right before the start, so the last entry can only come from this case.
        Steps.Calls.clear();
        EditElementUnderCursor();
        EXPECT_EQ(CurrentCommand()->ClassName(), QLatin1String(c.Name));
        ASSERT_FALSE(Steps.Calls.isEmpty()) << c.Name;
        EXPECT_EQ(Steps.Calls.last(), QLatin1String(c.FirstCall));
    }
}

TEST_F(EditCommands, StandInsEndTheCommandAndSaySo)
{
    SetDraftStepRoutines(nullptr);
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}}));
    EditorState().CursorPoint = Pnt{0, 0};
    ShowElementGrips();
    ASSERT_TRUE(ShapeList().Find(Pnt{0, 0}));
    EditElementUnderCursor();
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    // The window's end of the click does not put the prompt over it.
    CurrentCommand()->DoMouseDown();
    EXPECT_EQ(Host.Status, QStringLiteral("Функция пока недоступна."));
    // The repeating commands end too, rather than coming back.
    for (const char *name : {"TcmStrVspomPostr", "TcmOperPovorotSdvig", "TcmOperCopyOnLine"}) {
        // Emptied for each command, so the message checked below cannot be left over from the one
        // before.
        Host.Status.clear();
        SetCommand(Class(name));
        EditorState().CursorPoint = Pnt{5, 5};
        // A command that runs its routine on being set, as TcmStrVspomPostr does, has ended by now
        // and must not be clicked. One that first waits for a base point reaches its routine only
        // through the click.
        if (!CurrentCommand()->IsDefault())
            Click();   // the base point, then the routine's first step
        EXPECT_TRUE(CurrentCommand()->IsDefault()) << name;
        EXPECT_EQ(Host.Status, QStringLiteral("Функция пока недоступна.")) << name;
    }
    // Dimensions keep their drawing on a rescale.
    TLin someElement(Black, 1, 0, 0, -1, LIN{{0, 0}, {1, 1}});
    EXPECT_FALSE(DraftStepRoutines().RescaleLinearRazm(someElement, 2));
}

TEST_F(EditCommands, EditLineFieldsBySubCommandAndBothValuesForLengthAndAngle)
{
    // No option is clicked before the first checks, so they see the sub-command that an empty
    // storage gives.
    StartFromGrip("TcmEditLine", 2);
    // Nobody stored a sub-command: the first one.
    EXPECT_EQ(CurrentCommand()->SubCommand(), 1);
    EXPECT_TRUE(Button("Изменение длины")->Checked());
    EXPECT_EQ(VisibleFields(), QStringList{"&L"});
    Panel().Click(QStringLiteral("Изменение угла наклона"));
    EXPECT_EQ(CurrentCommand()->SubCommand(), 3);
    EXPECT_EQ(VisibleFields(), QStringList{"&Fi"});
    Panel().Click(QStringLiteral("Изменение длины и угла"));
    EXPECT_EQ(VisibleFields(), (QStringList{"&L", "&Fi"}));
    Steps.Calls.clear();
    // With two fields showing, one value is not enough: the step waits until both are entered. The
    // values also cover both decimal signs, a comma here and a point in the angle.
    ASSERT_TRUE(Field("&L")->Type(QStringLiteral("25,5")));
    EXPECT_TRUE(Steps.Calls.isEmpty());
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmEditLine"));
    ASSERT_TRUE(Field("&Fi")->Type(QStringLiteral("30.0")));
    EXPECT_EQ(Steps.Calls, QStringList{"EditLineStep 1 1 1"});
    // OnCall is not set in this test, so the fake does not finish the command; it ends because the
    // values were entered.
    EXPECT_TRUE(CurrentCommand()->IsDefault());

    // One field is enough for the other sub-commands.
    StartFromGrip("TcmEditLine", 2);
    // The sub-command is remembered between uses, and the first half of the test left the one for
    // length and angle, so length has to be chosen again.
    Panel().Click(QStringLiteral("Изменение длины"));
    Steps.Calls.clear();
    ASSERT_TRUE(Field("&L")->Type(QStringLiteral("2,5")));
    EXPECT_EQ(Steps.Calls, QStringList{"EditLineStep 1 1 1"});
}

TEST_F(EditCommands, EditArcFieldsByGripAndExclusiveAngleOptions)
{
    struct Case
    {
        // The grip decides what is offered: 1 gives the two offsets, 4 the radius at once, and 2
        // and 3 an angle field that appears only after an angle option is checked.
        int Grip;
        const char *Option;   // clicked first (none: nullptr)
        QStringList Fields;
        // Has to be in the order r, a, s, since the loop below collects the visible buttons in
        // that order and the lists are compared in order.
        QStringList Options;   // visible option buttons
    };
    const QString r = QStringLiteral("Редактирование радиуса"), a = QStringLiteral("Редактирование угла"),
                  s = QStringLiteral("Симметричное редактирование угла");
    const Case cases[] = {
        {1, nullptr, {"D&x", "D&y"}, {}},
        {4, nullptr, {"&R"}, {r}},
        {4, "Редактирование радиуса", {"&R"}, {r}},
        {2, nullptr, {}, {a, s}},
        {2, "Редактирование угла", {"&Fi"}, {a, s}},
        {3, "Симметричное редактирование угла", {"&Fi"}, {a, s}},
    };
    for (const Case &c : cases) {
        StartFromGrip("TcmEditDug", c.Grip);
        if (c.Option)
            Button(c.Option)->Click();
        EXPECT_EQ(VisibleFields(), c.Fields) << c.Grip << " " << (c.Option ? c.Option : "");
        QStringList options;
        for (const QString &o : {r, a, s})
            if (Button(o.toUtf8().constData())->Visible())
                options << o;
        EXPECT_EQ(options, c.Options) << c.Grip;
        if (c.Option)
            Button(c.Option)->Click();   // unchecked again for the next case
        SetCommand(DefaultCommandClass());
    }
    // The two angle options exclude each other.
    StartFromGrip("TcmEditDug", 2);
    // The options are switched in both directions, because each must uncheck the other; the
    // sub-command follows the one checked last, 2, then 3, then 2 again.
    Button("Редактирование угла")->Click();
    EXPECT_EQ(CurrentCommand()->SubCommand(), 2);
    Button("Симметричное редактирование угла")->Click();
    EXPECT_FALSE(Button("Редактирование угла")->Checked());
    EXPECT_EQ(CurrentCommand()->SubCommand(), 3);
    Button("Редактирование угла")->Click();
    EXPECT_FALSE(Button("Симметричное редактирование угла")->Checked());
    EXPECT_EQ(CurrentCommand()->SubCommand(), 2);
    // Fi entered: the step with the point given, then the default command.
    Steps.Calls.clear();
    ASSERT_TRUE(Field("&Fi")->Type(QStringLiteral("12,5")));
    ASSERT_FALSE(Steps.Calls.isEmpty());
    // Only the first entry is fixed, so step runs after it do not matter to this check.
    EXPECT_EQ(Steps.Calls.first(), QStringLiteral("EditArcStep 1 1 1"));
    EXPECT_TRUE(CurrentCommand()->IsDefault());
}

TEST_F(EditCommands, EditCircleFieldsByGripAndThreads)
{
    StartFromGrip("TcmEditCircle", 1);
    EXPECT_EQ(VisibleFields(), (QStringList{"D&x", "D&y"}));
    ASSERT_TRUE(Field("D&x")->Type(QStringLiteral("5")));
    // The log still holds whatever the start wrote, so the test filters for the entry with a given
    // point instead of expecting an empty list. Dx alone must not produce it; Dy completes the
    // pair.
    EXPECT_TRUE(Steps.Calls.filter(QStringLiteral("EditCircleStep 1 1 1")).isEmpty());
    ASSERT_TRUE(Field("D&y")->Type(QStringLiteral("5")));
    EXPECT_FALSE(Steps.Calls.filter(QStringLiteral("EditCircleStep 1 1 1")).isEmpty());
    EXPECT_TRUE(CurrentCommand()->IsDefault());

    StartFromGrip("TcmEditCircle", 3);
    EXPECT_EQ(VisibleFields(), QStringList{"&D"});
    auto *c = dynamic_cast<TcmEditCircle *>(CurrentCommand());
    ASSERT_TRUE(c);
    // RezbaOkr holds one choice for two buttons: 2 for the inner thread, 1 for the outer, 0 for
    // none. Outer after inner replaces it and unchecks the other button; a second click on outer
    // goes back to 0.
    Button("Построить внутреннюю резьбу")->Click();
    EXPECT_EQ(c->RezbaOkr, 2);
    Button("Построить наружную резьбу")->Click();
    EXPECT_EQ(c->RezbaOkr, 1);
    EXPECT_FALSE(Button("Построить внутреннюю резьбу")->Checked());
    Button("Построить наружную резьбу")->Click();
    EXPECT_EQ(c->RezbaOkr, 0);
}

TEST_F(EditCommands, PanelsCaptionsImagesTagsAndGroups)
{
    struct TBtn
    {
        const char *Caption;
        // Tags are not unique within a panel: in TcmRazmEdit both the first radio button and the
        // orthogonality button have 1, so a tag means something only together with its group.
        int Image, Tag;
        // Expected as a nonzero FGroup; the group number itself is not checked.
        bool Radio;
    };
    struct Case
    {
        const char *Name;
        std::vector<TBtn> Buttons;
    };
    const Case cases[] = {
        {"TcmEditLine",
         {{"Изменение длины", 229, 1, true},
          {"Симметричное изменение длины", 230, 2, true},
          {"Изменение угла наклона", 231, 3, true},
          {"Изменение длины и угла", 232, 4, true},
          {"Редактировать смежные элементы", 233, 0, false}}},
        {"TcmEditCircle",
         {{"Построить оси", 205, 4, false},
          {"Построить внутреннюю резьбу", 204, 5, false},
          {"Построить наружную резьбу", 203, 6, false}}},
        {"TcmEditDug",
         {{"Редактирование радиуса", 234, 1, false},
          {"Редактирование угла", 235, 2, false},
          {"Симметричное редактирование угла", 236, 3, false},
          {"Редактировать смежные элементы", 237, 0, false}}},
        {"TcmRazmEdit",
         {{"Малая дуга", 242, 1, true},
          {"Большая дуга", 243, 2, true},
          {"Ортогональность", 239, 1, false},
          {"Редактирование надписи и полки", 244, 2, false}}},
        {"TcmStrVspomPostr",
         {{"Линия под углом", 190, 1, true},
          {"Линия под углом к отрезку", 191, 2, true},
          {"Нормаль к элементу", 192, 3, true},
          {"Построение биссектрис", 193, 4, true},
          {"Параллельные линии", 194, 5, true},
          {"Изменение типа линий указанных элементов", 195, 6, true}}},
        {"TcmOperPovorotTochka", {{"Поворачивать", 247, 1, true}, {"Копировать", 248, 2, true}}},
        {"TcmOperSimmetr", {{"Указать отрезок", 245, 1, true}, {"Указать 2 точки", 246, 2, true}}},
    };
    for (const Case &c : cases) {
        // One grip number serves all cases. It hides some buttons, such as the arc's angle
        // options, but Button finds hidden ones too.
        ShapeList().nom = 1;
        SwitchCommand(Class(c.Name));
        for (const TBtn &b : c.Buttons) {
            TFakeDynButton *btn = Button(b.Caption);
            ASSERT_TRUE(btn) << c.Name << " " << b.Caption;
            EXPECT_EQ(btn->FImage, b.Image) << b.Caption;
            EXPECT_EQ(btn->FTag, b.Tag) << b.Caption;
            EXPECT_EQ(btn->FGroup != 0, b.Radio) << b.Caption;
            // Buttons outside a radio group toggle by themselves, with one exception: the button
            // for the caption and shelf starts a pick when clicked and holds no state.
            EXPECT_EQ(btn->FAutoCheck, !b.Radio && QString::fromUtf8(b.Caption) != QStringLiteral("Редактирование надписи и полки")) << b.Caption;
        }
        SetCommand(DefaultCommandClass());
    }
}

TEST_F(EditCommands, ConstructionLinesEnabledByWhatTheSheetHolds)
{
    SetCommand(Class("TcmStrVspomPostr"));
    const char *others[] = {"Линия под углом к отрезку", "Нормаль к элементу", "Построение биссектрис",
                            "Параллельные линии", "Изменение типа линий указанных элементов"};
    // An angled line needs nothing on the sheet, so it is the one choice left on an empty sheet
    // and is also the one checked.
    EXPECT_TRUE(Button("Линия под углом")->Enabled());
    EXPECT_TRUE(Button("Линия под углом")->Checked());
    for (const char *o : others)
        EXPECT_FALSE(Button(o)->Enabled()) << o;
    // The routine has already run, on SetCommand alone and without a click.
    EXPECT_EQ(Steps.Calls.last(), QStringLiteral("ConstructionLineStep 1 1 0"));

    // One circle: normals and the line-type change; two lines: everything.
    AddOkr(&Layer(), Black, 1, -1, OKR{{50, 50}, 10});
    // Set again after each change to the sheet, so the panel is checked as a fresh start lays it
    // out. A circle is enough for a normal, but not for bisectors or parallels.
    SetCommand(Class("TcmStrVspomPostr"));
    EXPECT_TRUE(Button("Нормаль к элементу")->Enabled());
    EXPECT_TRUE(Button("Изменение типа линий указанных элементов")->Enabled());
    EXPECT_FALSE(Button("Построение биссектрис")->Enabled());
    EXPECT_FALSE(Button("Параллельные линии")->Enabled());
    AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}});
    AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {0, 10}});
    SetCommand(Class("TcmStrVspomPostr"));
    for (const char *o : others)
        EXPECT_TRUE(Button(o)->Enabled()) << o;

    // Sub-command 6 asks the dialog; refused, the command has no sub-command.
    Steps.DialogAnswer = false;
    Button("Изменение типа линий указанных элементов")->Click();
    EXPECT_TRUE(Steps.Calls.contains(QStringLiteral("ShowTLChangeDialog")));
    EXPECT_EQ(CurrentCommand()->SubCommand(), 0);
}

TEST_F(EditCommands, RubberThreadAndConstructionCommandsRepeatUntilCancelled)
{
    // Plays an operation that is done with one click, which is what makes a repeating command
    // start over.
    Steps.OnCall = FinishOnGivenPoint;
    for (const char *name : {"TcmEditRezNitPoint", "TcmStrVspomPostr", "TcmEditRezNitLin"}) {
        SetCommand(Class(name));
        ResetProcCommand();   // past the window pick
        EditorState().CursorPoint = Pnt{1, 1};
        // Cleared after the start, because setting the command may itself log a first step.
        Steps.Calls.clear();
        Click();
        ASSERT_FALSE(Steps.Calls.isEmpty()) << name;
        // The entry with the point need not be the last: the command made anew can log its own
        // first step, ending in 0, right after it.
        EXPECT_TRUE(std::any_of(Steps.Calls.begin(), Steps.Calls.end(),
                                [](const QString &C) { return C.endsWith(QLatin1String(" 1 1 1")); }))
            << name;
        // Made anew: the finished instance is gone.
        EXPECT_EQ(CurrentCommand()->ClassName(), QLatin1String(name));
        // A flag still set here would mean that the finished instance had stayed current.
        EXPECT_FALSE(CurrentCommand()->CmdFinish()) << name;
        uint16_t esc = VK_ESCAPE;
        CurrentCommand()->KeyDown(esc, {});
        EXPECT_TRUE(CurrentCommand()->IsDefault()) << name;
    }
}

TEST_F(EditCommands, DimensionEditPicksWithOrthogonalityOnByDefault)
{
    SetCommand(Class("TcmRazmEdit"));
    EXPECT_EQ(EditorState().StepProcMode, 10);
    EXPECT_TRUE(Button("Ортогональность")->Checked());
    EXPECT_TRUE(EditorState().RazmOrtho);
    Steps.Calls.clear();
    Button("Редактирование надписи и полки")->Click();
    // The pick runs within the click on the button, and the entry shows that it already sees
    // orthogonality on.
    EXPECT_TRUE(Steps.Calls.contains(QStringLiteral("PickRazmForEdit 1 tek7 ortho1")));
    Button("Ортогональность")->Click();
    EXPECT_FALSE(EditorState().RazmOrtho);
    SetCommand(DefaultCommandClass());
    // The setting is written when the command is left. The default passed here is true, so false
    // can only come from a stored value.
    EXPECT_FALSE(Host.Storage.NodeByName(QStringLiteral("TcmRazmEdit"), true).ReadBool("Size_Orto", true));
}

TEST_F(EditCommands, SplineAndLineTypeOfTheSelection)
{
    StartFromGrip("TcmEditSpline", 1);
    // A plain step instead of Click, so the entry ends in 0 for the point.
    CommandStep(true);
    EXPECT_EQ(TcmCommand::CountSpl(), 4);
    EXPECT_EQ(Steps.Calls.last(), QStringLiteral("EditSplinePoint 1 1 0"));

    Steps.Calls.clear();
    SetCommand(Class("TcmEditChangeLineTypeSelected"));
    // The command does its work while being set and is gone afterwards. The 3 is the type the fake
    // dialog filled in, which shows that the dialog's result reaches the change.
    EXPECT_EQ(Steps.Calls, (QStringList{"ShowTLChangeDialog", "ChangeSelectedLineTypes 3"}));
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    Steps.Calls.clear();
    Steps.DialogAnswer = false;
    SetCommand(Class("TcmEditChangeLineTypeSelected"));
    // The whole list is compared, so a change of line types after the refusal would fail here.
    EXPECT_EQ(Steps.Calls, QStringList{"ShowTLChangeDialog"});
}

TEST_F(EditCommands, SettingsComeBackOnTheNextUse)
{
    // Defaults for a user who never changed anything.
    SetCommand(Class("TcmOperCopyOnLine"));
    // The checks of defaults rely on the storage being empty, so they have to come before anything
    // is typed.
    EXPECT_EQ(IntField("&N")->Value(), 6);
    EXPECT_DOUBLE_EQ(Field("&S")->Value(), 10.0);
    IntField("&N")->Type(QStringLiteral("4"));
    Field("&S")->Type(QStringLiteral("2,5"));
    // Going through the default command ends the instance, so the values read next come from the
    // stored settings and not from a field still in use.
    SetCommand(DefaultCommandClass());
    SetCommand(Class("TcmOperCopyOnLine"));
    EXPECT_EQ(IntField("&N")->Value(), 4);
    EXPECT_DOUBLE_EQ(Field("&S")->Value(), 2.5);

    SetCommand(Class("TcmEditPovorotOs"));
    EXPECT_DOUBLE_EQ(Field("&Fi")->Value(), 45.0);
    EXPECT_EQ(VisibleFields(), QStringList{"&Fi"});
    Field("&Fi")->Type(QStringLiteral("30"));
    SetCommand(DefaultCommandClass());
    SetCommand(Class("TcmEditPovorotOs"));
    EXPECT_DOUBLE_EQ(Field("&Fi")->Value(), 30.0);

    StartFromGrip("TcmEditDug", 4);
    EXPECT_FALSE(Button("Редактирование радиуса")->Checked());
    Button("Редактирование радиуса")->Click();
    Button("Редактировать смежные элементы")->Click();
    SetCommand(DefaultCommandClass());
    StartFromGrip("TcmEditDug", 4);
    EXPECT_TRUE(Button("Редактирование радиуса")->Checked());
    EXPECT_TRUE(Button("Редактировать смежные элементы")->Checked());
    // Nothing was clicked after the restart: the sub-command comes from the restored radius
    // option, whose tag is 1.
    EXPECT_EQ(CurrentCommand()->SubCommand(), 1);

    StartFromGrip("TcmEditLine", 1);
    // The arc's option of the same caption was switched on just above; the line keeps its own
    // setting and still starts with it off.
    EXPECT_FALSE(Button("Редактировать смежные элементы")->Checked());
    Button("Изменение угла наклона")->Click();
    Button("Редактировать смежные элементы")->Click();
    SetCommand(DefaultCommandClass());
    StartFromGrip("TcmEditLine", 1);
    EXPECT_EQ(CurrentCommand()->SubCommand(), 3);
    EXPECT_TRUE(Button("Изменение угла наклона")->Checked());
    EXPECT_TRUE(dynamic_cast<TcmEditLine *>(CurrentCommand())->SmezhnElem);

    // Stored under the class's node by their names.
    SetCommand(DefaultCommandClass());
    // Read from the storage itself, so renaming a node or a value fails here even if the command
    // could still read back what it wrote.
    EXPECT_TRUE(Host.Storage.NodeByName(QStringLiteral("TcmEditLine"), true).ReadBool("Smezhn_Elems"));
    EXPECT_TRUE(Host.Storage.NodeByName(QStringLiteral("TcmEditDug"), true).ReadBool("EditDug_Elems1"));

    // The circle copy and the grid keep what the routines set.
    SetCommand(Class("TcmOperCopyOnCircle"));
    EXPECT_EQ(dynamic_cast<TcmOperCopyOnCircle *>(CurrentCommand())->KsKopiFr, 2);
    dynamic_cast<TcmOperCopyOnCircle *>(CurrentCommand())->KsKopiFr = 5;
    SetCommand(DefaultCommandClass());
    SetCommand(Class("TcmOperCopyOnCircle"));
    EXPECT_EQ(dynamic_cast<TcmOperCopyOnCircle *>(CurrentCommand())->KsKopiFr, 5);
    SetCommand(Class("TcmOperCopyOnGrid"));
    auto *grid = dynamic_cast<TcmOperCopyOnGrid *>(CurrentCommand());
    EXPECT_EQ(grid->ParOtw.kolx, 2);
    EXPECT_EQ(grid->ParOtw.koly, 2);
    EXPECT_DOUBLE_EQ(grid->ParOtw.dx1, 10.0);
    EXPECT_DOUBLE_EQ(grid->ParOtw.fi, 0.0);
    grid->ParOtw.kolx = 3;
    grid->ParOtw.dx2 = 7.5;
    grid->ParOtw.fi = 15;
    SetCommand(DefaultCommandClass());
    SetCommand(Class("TcmOperCopyOnGrid"));
    // The pointer has to be fetched again: the one from before belongs to the instance that was
    // replaced.
    grid = dynamic_cast<TcmOperCopyOnGrid *>(CurrentCommand());
    EXPECT_EQ(grid->ParOtw.kolx, 3);
    EXPECT_DOUBLE_EQ(grid->ParOtw.dx2, 7.5);
    EXPECT_DOUBLE_EQ(grid->ParOtw.fi, 15.0);
}

// ---------------------------------------------------------------------------
// Transform and copy commands

TEST_F(EditCommands, CopyCountTypedIsAWholePositiveNumber)
{
    SetCommand(Class("TcmOperCopyOnLine"));
    EXPECT_EQ(EditorState().StepProcMode, 2);   // the base point first
    struct Case
    {
        const char *Typed;
        int Value;
    };
    // The sign is dropped, the fraction is cut and the result is at least 1: "-3,6" gives 3 and
    // not 4, while "0" and "-1" both give 1.
    for (const Case &c : {Case{"-3,6", 3}, Case{"0", 1}, Case{"7", 7}, Case{"-1", 1}}) {
        ASSERT_TRUE(IntField("&N")->Type(QString::fromUtf8(c.Typed)));
        EXPECT_EQ(IntField("&N")->Value(), c.Value) << c.Typed;
    }
}

namespace {

// Records the annotation rescales and the sheet scale they ran at.
struct TRescaleRecorder
{
    // An entry reads old scale, sheet scale during the call, texts only, scale texts; "1 2 1 0" is
    // a change from 1 to 2 for texts only, with their height left alone.
    QStringList Calls;
    bool Raise = false;
    // The hook keeps the address of this object, so the recorder must stay where it was built for
    // as long as the hook is set.
    TRescaleRecorder()
    {
        SetRescaleBufferProc([this](TOblBufer &, double OldScale, bool TextsOnly, bool ScaleTexts) {
            Calls << QStringLiteral("%1 %2 %3 %4").arg(OldScale).arg(DraftState().mstb).arg(int(TextsOnly)).arg(int(ScaleTexts));
            if (Raise)
                throw std::runtime_error("rescale");
        });
    }
    // Takes the hook off on every way out of the test, including an early return from a failed
    // ASSERT.
    ~TRescaleRecorder() { SetRescaleBufferProc(nullptr); }
};

} // namespace

TEST_F(EditCommands, PasteScaleRescalesTextsOnlyOnARealChange)
{
    TRescaleRecorder hooks;
    Boxes.Answer = mrYes;
    SetCommand(Class("TcmOperPasteOnPoint"));
    TFakeDynFloat *m = Field("&M");
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->Value(), 1.0);
    // The paste sets the sheet scale for the time of the rescale: the hook sees 2, and afterwards
    // this value must be back.
    const double sheetScale = DraftState().mstb;
    // Without texts in the buffer nothing is asked.
    ASSERT_TRUE(m->Type(QStringLiteral("2")));
    EXPECT_TRUE(Boxes.Texts.isEmpty());
    EXPECT_EQ(hooks.Calls, QStringList{"1 2 1 0"});
    EXPECT_DOUBLE_EQ(DraftState().mstb, sheetScale);

    hooks.Calls.clear();
    AddText(TempBufer(), Black, QStringLiteral("GostVorta"), false, 0, 3.5, 1, 0, 0, Pnt{0, 0}, QStringLiteral("A"));
    ASSERT_GT(TempBufer().Count(), 0);
    struct Case
    {
        const char *Typed;
        double Shown;
        const char *Call;   // empty: no rescale, no question
    };
    // The cases build on each other and must keep their order. From 2, "0" is refused and 2 stays.
    // "2,0005" differs by 0.0005, so it is taken over without a rescale, and "1" then starts from
    // 2.0005 as the old scale.
    const Case cases[] = {
        {"0", 2.0, ""},           // reverts to the last scale
        {"2,0005", 2.0005, ""},   // less than 0.001 apart
        {"1", 1.0, "2.0005 1 1 1"},
    };
    for (const Case &c : cases) {
        hooks.Calls.clear();
        Boxes.Texts.clear();
        ASSERT_TRUE(m->Type(QString::fromUtf8(c.Typed)));
        EXPECT_DOUBLE_EQ(m->Value(), c.Shown) << c.Typed;
        // An empty string stands for no rescale; its first character is then the terminating zero.
        if (*c.Call) {
            EXPECT_EQ(hooks.Calls, QStringList{c.Call}) << c.Typed;
            EXPECT_EQ(Boxes.Texts, QStringList{"Масштабировать высоту текста?"});
        } else {
            EXPECT_TRUE(hooks.Calls.isEmpty()) << c.Typed;
            EXPECT_TRUE(Boxes.Texts.isEmpty()) << c.Typed;
        }
    }
    // A rescale that raises still puts the sheet scale back.
    hooks.Raise = true;
    EXPECT_THROW(m->Type(QStringLiteral("3")), std::runtime_error);
    EXPECT_DOUBLE_EQ(DraftState().mstb, sheetScale);
    // The exception must not leave drawing switched off either.
    EXPECT_FALSE(DraftState().DrawOff);
}

TEST_F(EditCommands, EscOfAPasteTakesItsPreviewOff)
{
    SetCommand(Class("TcmOperPasteOnPoint"));
    EXPECT_EQ(EditorState().StepProcMode, 0);
    EditorState().CursorPoint = Pnt{3, 3};
    // Runs the first step, so there is a preview for Esc to take off.
    CommandStep(true);
    EXPECT_EQ(Host.Status, QStringLiteral("Укажите положение точки привязки фрагмента"));
    Steps.Calls.clear();
    uint16_t esc = VK_ESCAPE;
    CurrentCommand()->KeyDown(esc, {});
    // Esc must call the routine with the log flag off, at step 1 and without a point. Only the
    // first two entries are compared; later ones are left open.
    EXPECT_EQ(Steps.Calls.mid(0, 2), (QStringList{"PasteOnPointStep 0 1 0", "PasteOnPointStep 0 1 0"}));
    EXPECT_TRUE(CurrentCommand()->IsDefault());
}

TEST_F(EditCommands, RotateAboutAPointRepeatsOnlyWhileElementsStaySelected)
{
    Steps.OnCall = FinishOnGivenPoint;
    AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}});
    // CollectSelection gathers what is highlighted, so the line has to be highlighted before the
    // buffer can hold it.
    Layer().Zaswet(0, true);
    CollectSelection();
    ASSERT_GT(TempBufer().Count(), 0);
    SetCommand(Class("TcmOperPovorotTochka"));
    Click();
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOperPovorotTochka"));
    EXPECT_FALSE(CurrentCommand()->CmdFinish());
    // Both the highlight and the buffer go, so nothing is left selected when the second click
    // finishes the command, and it is not made anew.
    UnhighlightView();
    TempBufer().AllClear();
    Click();
    EXPECT_TRUE(CurrentCommand()->IsDefault());
}

TEST_F(EditCommands, TransformsStartWithTheBasePointThenTheirRoutine)
{
    struct Case
    {
        const char *Name;
        const char *Routine;
        // True for commands that start in step mode 2 and take the base point before their routine
        // runs.
        bool BasePoint;
    };
    const Case cases[] = {
        {"TcmOperPovorotSdvig", "ShiftRotateStep", true}, {"TcmOperPovorotTochka", "RotateAboutPointStep", false},
        {"TcmOperSimmetr", "MirrorStep", false},          {"TcmOperCopyOnLine", "CopyOnLineStep", true},
        {"TcmOperCopyOnCircle", "CopyOnCircleStep", true}, {"TcmOperCopyOnGrid", "CopyOnGridStep", true},
        {"TcmOperCopyOnPoint", "PasteOnPointStep", true},  {"TcmEditPovorotOs", "RotateAboutAxisStep", false},
    };
    for (const Case &c : cases) {
        SetCommand(Class(c.Name));
        EXPECT_EQ(EditorState().StepProcMode == 2, c.BasePoint) << c.Name;
        Steps.Calls.clear();
        EditorState().CursorPoint = Pnt{7, 8};
        if (c.BasePoint) {
            Click();
            // One click does both: it stores the base point in KomPoints[3] and then runs the
            // routine's first step.
            EXPECT_EQ(DraftState().KomPoints[3], (Pnt{7, 8})) << c.Name;
        } else
            CommandStep(true);
        ASSERT_FALSE(Steps.Calls.isEmpty()) << c.Name;
        // The given flag is left out of the comparison, because the commands reach their first
        // step in two different ways.
        EXPECT_TRUE(Steps.Calls.first().startsWith(QLatin1String(c.Routine) + " 1 1")) << c.Name;
        SetCommand(DefaultCommandClass());
    }
}

TEST_F(EditCommands, ASheetScaleChangeKeepsAnnotationsOnPaper)
{
    struct Case
    {
        int Answer;
        double Height;   // of the free text afterwards
    };
    for (const Case &c : {Case{mrYes, 2.5}, Case{mrNo, 5}}) {
        // Emptied before the scale goes back to 1, so that change finds no annotation of the
        // previous case to ask about or resize.
        Layer().AllClear();
        W->MstbChange(1.0);
        Boxes.Answer = c.Answer;
        Boxes.Texts.clear();
        ASSERT_TRUE(AddText(Layer(), Black, QString(), false, 0, 5, 1, 0, 0, Pnt{10, 10}, QStringLiteral("Текст")));
        TBlokTxt *b = AddBlokTxt(Layer(), Pnt{0, 0}, Pnt{50, 0}, 8);
        ASSERT_TRUE(b);
        // Halving the scale halves what is kept on paper: with yes the text height goes from 5 to
        // 2.5, with no it stays 5.
        W->MstbChange(0.5);
        EXPECT_EQ(Boxes.Texts, QStringList{"Масштабировать высоту текста?"});
        // The casts go by position: the free text was added first and is item 0, the text block is
        // item 1.
        EXPECT_DOUBLE_EQ(static_cast<TText &>(*Layer().Items(0)).Tte.hsim, c.Height) << c.Answer;
        // The line step changes either way.
        EXPECT_DOUBLE_EQ(static_cast<TBlokTxt &>(*Layer().Items(1)).step, 4) << c.Answer;
    }
}
