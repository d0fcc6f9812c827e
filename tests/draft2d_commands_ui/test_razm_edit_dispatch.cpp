// The dimension edit command's pick and dispatch: which dimensions it edits
// with which procedure and buttons, what ends it, its prompts, and the undo
// steps and screen it leaves behind.
#include "RazmEditFixture.h"

#include <stdexcept>

namespace {

// A dimension of any type and sub-type with the elements the procedures
// read (or, Damaged, with a circle in place of its first line).
TRazmer &RazmEdSynthetic(RazmEditTest &T, int Type, int Sub, bool Damaged = false)
{
    TDraftState &s = DraftState();
    TRazmer *r = AddRazmer(T.Layer());
    SetRazmerParams(*r, uint8_t(Type), 0, false, -1, 0, {}, 10, 0, 0, {}, {}, {});
    r->podtip = uint8_t(Sub);
    r->gde_nadp = 1;
    TOblBufer *b = &r->Structur;
    const TPColor c = s.CurrentColor;
    auto line = [&](const LIN &L) { AddLin(b, c, 2, 1, 1, -1, L); };
    auto arc = [&] { AddDug(b, c, 2, 1, 1, -1, DUGA{true, {30, 0}, {0, 30}, {0, 0}}); };
    if (Damaged)
        AddOkr(b, c, 2, -1, OKR{{0, 0}, 5});
    switch (Type) {
    case 2:
        if (Sub == 1) {
            line({{40, 0}, {15, 0}});
            arc();
        } else {
            line({{40, 0}, {15, 0}});
            line({{0, 40}, {0, 28}});
            arc();
        }
        break;
    case 3:
    case 4:
        AddOkr(b, c, 10, -1, OKR{{0, 0}, 20});
        line({{20, 0}, {0, 0}});
        break;
    case 5:
        if (Sub == 1) {
            AddOkr(b, c, 10, -1, OKR{{0, 0}, 20});
            line({{20, 0}, {0, 0}});
        } else
            line({{20, 0}, {-20, 0}});
        break;
    default:
        line({{0, -20}, {0, 2}});
        line({{40, -20}, {40, 2}});
        line({{40, 0}, {0, 0}});
        break;
    }
    AddText(*b, c, {}, true, 0, 5, 1, 0, 0, {15, 20}, QStringLiteral("10"));
    return *r;
}

} // namespace

// The dispatch over type and sub-type: the buttons it shows, the grips of
// the procedure it starts (or that it ends the command), orthogonal snapping
// for plain and chain dimensions.
TEST_F(RazmEditTest, DispatchByTypeAndSubType)
{
    struct TCase
    {
        int Type, Sub;
        bool Damaged;
        bool Edits;
        int Grips;
        bool ArcButtons, OrtoButton, Ortho;
    };
    const TCase cases[] = {
        {5, 0, false, true, 3, false, false, false},   // diameter across the circle
        {5, 1, false, true, 2, false, false, false},   // diameter on a radius line: the radius procedure
        {3, 0, false, true, 2, false, false, false},
        {4, 2, false, true, 2, false, false, false},
        {2, 1, false, true, 3, true, false, false},
        {2, 0, false, true, 3, true, false, false},
        {2, 4, false, true, 3, true, false, false},
        {2, 6, false, false, 0, true, false, false},   // no such sub-type
        {1, 0, false, true, 5, false, true, true},
        {1, 2, false, true, 5, false, true, true},     // a chain: as plain, snapping on
        {1, 1, false, true, 4, false, true, false},
        {1, 3, false, true, 1, false, true, false},
        {1, 4, false, true, 3, false, true, false},
        {1, 5, false, false, 0, false, true, false},
        {7, 0, false, false, 0, false, false, false},  // an unknown type
        // Damaged: the lines or the arc the procedure reads are not there.
        {1, 0, true, false, 0, false, false, false},
        {2, 0, true, false, 0, false, false, false},
        {5, 0, true, false, 0, false, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Type << "/" << c.Sub << (c.Damaged ? " damaged" : ""));
        Layer().AllClear();
        RazmEdSynthetic(*this, c.Type, c.Sub, c.Damaged);
        EditorState().RazmOrtho = false;
        Start();
        auto *cmd = dynamic_cast<TcmRazmEdit *>(CurrentCommand());
        ASSERT_NE(cmd, nullptr);
        cmd->EditOrto->SetChecked(false);
        EditorState().RazmOrtho = false;
        EXPECT_EQ(Prompt(), QStringLiteral("Укажите размер для редактирования"));
        Click({20, 0});
        EXPECT_EQ(Editing(), c.Edits);
        if (c.Edits && Editing()) {
            cmd = dynamic_cast<TcmRazmEdit *>(CurrentCommand());
            EXPECT_EQ(ShapeList().Count(), c.Grips);
            EXPECT_TRUE(cmd->EditNadpis->Visible());
            EXPECT_EQ(cmd->EditMalDuga->Visible(), c.ArcButtons);
            EXPECT_EQ(cmd->EditBolshDuga->Visible(), c.ArcButtons);
            EXPECT_EQ(cmd->EditOrto->Visible(), c.OrtoButton);
            EXPECT_EQ(EditorState().RazmOrtho, c.Ortho);
            EXPECT_EQ(Prompt(), QStringLiteral("Укажите опорную точку для редактирования"));
            Esc();
        }
        EXPECT_FALSE(dynamic_cast<TcmRazmEdit *>(CurrentCommand()));
        ShapeList().Cleer();
    }
}

TEST_F(RazmEditTest, ClickOnEmptySpaceEndsTheCommand)
{
    Linear({0, 0}, {60, 0}, {60, 20});
    Start();
    Click({200, 200});
    EXPECT_FALSE(dynamic_cast<TcmRazmEdit *>(CurrentCommand()));
}

// Ending right after the pick leaves no undo step and the screen as it was;
// one completed edit is one undo step that gives the dimension back.
TEST_F(RazmEditTest, UndoStepsAndScreen)
{
    TRazmer &r = Linear({0, 0}, {60, 0}, {60, 20});
    const std::vector<LIN> before = Lines(r);
    TOtkat *undo = CurrentUndoList();
    ASSERT_NE(undo, nullptr);
    const int steps = undo->Count();
    W->RepaintAll();
    const QImage screen = W->PaintBox()->Image().copy();

    Start();
    Click({30, 20});
    Move({35, 30});
    Move({40, 40});
    Esc();
    EXPECT_EQ(undo->Count(), steps);
    EXPECT_EQ(Lines(Dim(0)).size(), before.size());
    EXPECT_TRUE(W->PaintBox()->Image() == screen);

    // Pick, the dimension line's end dragged up, Esc in the middle of the
    // next drag: one step, and the rubber image gone.
    Start();
    Click({30, 20});
    Click({60, 20});
    Drag({60, 20}, {60, 35});
    ASSERT_TRUE(Editing());
    Click({0, 0});
    Move({5, 5});
    Move({8, 9});
    Esc();
    EXPECT_EQ(undo->Count(), steps + 1);
    EXPECT_TRUE(RazmNear(LineAt(Dim(0), 2).pl1, {60, 35}));
    W->RepaintAll();
    const QImage edited = W->PaintBox()->Image().copy();
    EXPECT_FALSE(edited == screen);
    undo->Get();
    const std::vector<LIN> after = Lines(Dim(0));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(RazmNear(after[i].pl1, before[i].pl1) && RazmNear(after[i].pl2, before[i].pl2)) << i;
}

// The style the edit changes (a dimension's own arrow kind) is put back
// however the command ends, and nothing of the edit is left behind.
TEST_F(RazmEditTest, StyleComesBackWhenTheCommandEnds)
{
    DraftState().ParRazmer80.strraz = 1;
    TRazmer &r = Linear({0, 0}, {60, 0}, {60, 20});
    ChangeLin(&r.Structur, 2, 2, 3, 3, -1, LineAt(r, 2));
    const int steps = CurrentUndoList()->Count();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        Start();
        Click({30, 20});
        EXPECT_EQ(DraftState().ParRazmer80.strraz, 3);
        EXPECT_GT(ShapeList().Count(), 0);
        if (way == 0)
            Esc();
        else
            SetCommand(DefaultCommandClass());
        EXPECT_EQ(DraftState().ParRazmer80.strraz, 1);
        // Its grips and its untouched undo step go with it.
        EXPECT_EQ(ShapeList().Count(), 0);
        EXPECT_EQ(CurrentUndoList()->Count(), steps);
    }
}

// A step that fails on the way (here the dialog) ends the command and puts
// the style back before the failure goes on up.
TEST_F(RazmEditTest, FailureInAStepPutsTheStyleBack)
{
    DraftState().ParRazmer80.strraz = 1;
    TRazmer &r = Linear({0, 0}, {60, 0}, {60, 20});
    ChangeLin(&r.Structur, 2, 2, 3, 3, -1, LineAt(r, 2));
    SetRazmEditDialog([](TRazmer &) -> bool { throw std::runtime_error("dialog failed"); });
    Start();
    Click({30, 20});
    EXPECT_EQ(DraftState().ParRazmer80.strraz, 3);
    EXPECT_THROW(TextButton(), std::runtime_error);
    EXPECT_EQ(DraftState().ParRazmer80.strraz, 1);
    EXPECT_TRUE(CurrentCommand()->CmdCancel());
}

// A dimension already chosen (a double click on it) is edited without a
// pick; the picking record is the editor's.
TEST_F(RazmEditTest, DimensionChosenBeforeTheCommand)
{
    Linear({0, 0}, {60, 0}, {60, 20});
    Start();
    auto *cmd = dynamic_cast<TcmRazmEdit *>(CurrentCommand());
    ASSERT_NE(cmd, nullptr);
    Primitiv rec;
    rec.npr = ekLin;
    rec.ins = ekRazmer;
    rec.OblAdres = &Layer();
    rec.adres = 0;
    DraftState().TekPrimitivy[0] = rec;
    cmd->CurSizeAssigned = true;
    Click({200, 200});   // far from it: the chosen one is taken all the same
    EXPECT_TRUE(Editing());
    EXPECT_EQ(ShapeList().Count(), 5);
}
