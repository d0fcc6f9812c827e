// Line types, colours and layers of selected and picked elements with their
// dialog, construction lines of every sub-command, and the measurement
// window's read-outs.
#include "EditStepsHarness.h"

#include "draft2d/commands/EditGeom.h"
#include "draft2d/commands/ui/EditStepsLineType.h"
#include "draft2d/editor/AutoCommand.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeRazmer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <numbers>

namespace {

// Runs the line type change without the dialog, on a hand-made answer. The tests add lines,
// highlight or pick them, apply the answer, and compare the type, the colour, the count of changed
// elements and the undo steps.
struct EsLineTypes : EditStepsFixture
{
    // The answer's codes: Type -1 keeps the type. A Color with PoSloy 0 is the element's own
    // colour, -1 with PoSloy 1 takes the layer's, and -1 with -1 keeps the colour.
    TLineTypeParams Params(int Type, int Color, int PoSloy)
    {
        TLineTypeParams p;
        p.LineTypeNew = Type;
        p.ColorNew = Color;
        p.PoSloyNew = PoSloy;
        return p;
    }
    // The selected-elements command run with the answer P.
    void ChangeSelected(const TLineTypeParams &P)
    {
        CollectSelection();
        ChangeSelectedLineTypes(P);
    }
};

} // namespace

TEST_F(EsLineTypes, TypeZeroMovesAThickLineToTheBaseLayerAndUndoBringsItBack)
{
    const auto &table = DraftModuleState().LineTypeColors;
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 5}, {10, 5}}));
    // Only the first line is highlighted; the second one has to stay on the layer untouched.
    Layer().Zaswet(0, true);
    const int steps = Undo().Count();
    // The counts are taken beforehand, so the test does not depend on what the window has already
    // put in the base layer or the undo list.
    const int base = Base().Count();
    ChangeSelected(Params(0, int(table[0].Color), 1));
    ASSERT_EQ(Layer().Count(), 1);
    EXPECT_EQ(static_cast<TLin &>(*Layer().Items(0)).Tli, (LIN{{0, 5}, {10, 5}}));
    ASSERT_EQ(Base().Count(), base + 1);
    EXPECT_EQ(Base().Items(base)->tipl, 0);
    EXPECT_EQ(TcmCommand::CountSpl(), 1);
    // Leaving one layer and entering another is a single undo step, so one Get takes back both
    // halves.
    EXPECT_EQ(Undo().Count(), steps + 1);
    Undo().Get();
    EXPECT_EQ(Base().Count(), base);
    ASSERT_EQ(Layer().Count(), 2);
    // The line returns to index 0, its old place, and not to the end of the layer.
    EXPECT_EQ(Layer().Items(0)->tipl, 1);
    EXPECT_EQ(static_cast<TLin &>(*Layer().Items(0)).Tli, (LIN{{0, 0}, {10, 0}}));
}

TEST_F(EsLineTypes, TheSelectedElementsCommandAsksTheDialogFirst)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    // Cancel goes first, while the line still has type 1; the OK round then changes it to 3.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        Layer().Zaswet(0, true);
        CollectSelection();
        const int steps = Undo().Count();
        bool asked = false;
        // SetCommand does not return while the dialog is open, so the answer is queued beforehand
        // and runs inside the dialog's own event loop. An ASSERT in the lambda leaves only the
        // lambda, which is why asked is checked afterwards.
        QTimer::singleShot(0, [&] {
            auto *f = dynamic_cast<TFormTLChange *>(QApplication::activeModalWidget());
            ASSERT_TRUE(f);
            asked = true;
            // The list starts at type 1, so row 2 is type 3.
            f->ListBoxLineTypes->setCurrentRow(2);
            (ok ? f->Buttons->buttons().value(0) : f->Buttons->buttons().value(1))->click();
        });
        SetCommand(FindCommandClass(QStringLiteral("TcmEditChangeLineTypeSelected")));
        EXPECT_TRUE(asked);
        // The command is over after either answer, with the default one current again.
        EXPECT_TRUE(CurrentCommand()->IsDefault());
        EXPECT_EQ(Layer().Items(0)->tipl, ok ? 3 : 1);
        EXPECT_EQ(Undo().Count(), steps + (ok ? 1 : 0));
    }
}

TEST_F(EsLineTypes, TwoChangesOneAfterTheOther)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    // The line starts as type 1, so each of the three values is a real change, the return to 2
    // included.
    for (int type : {2, 3, 2}) {
        SCOPED_TRACE(type);
        // The highlight is set straight on the element, without CollectSelection, and the undo
        // list is made ready by hand.
        Layer().Items(0)->jrk = true;
        Undo().ClearO(nullptr, true);
        const int steps = Undo().Count();
        ChangeSelectedLineTypes(Params(type, -1, -1));
        EXPECT_EQ(Layer().Items(0)->tipl, type);
        EXPECT_EQ(Undo().Count(), steps + 1);
        // The count covers one run: were it not started afresh, the second round would give 2.
        EXPECT_EQ(TcmCommand::CountSpl(), 1);
    }
}

TEST_F(EsLineTypes, ColourModesAndElementsAlreadyAsChosen)
{
    struct Case
    {
        const char *Name;
        TLineTypeParams P;
        int Type;
        TPColor Colour;
        bool Changed;
    };
    // A layer colour unlike the line's own, so that a colour taken from the layer can be told from
    // one that was kept.
    Layer().Color = 0x123456;
    const Case cases[] = {
        {"type 3 in a colour of its own", Params(3, 0x0000FF, 0), 3, {0x0000FF, false}, true},
        {"layer's colour", Params(3, -1, 1), 3, {0x123456, true}, true},
        {"colour kept", Params(2, -1, -1), 2, {0, false}, true},
        {"already as chosen", Params(1, 0, 0), 1, {0, false}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
        Layer().Zaswet(0, true);
        const int steps = Undo().Count();
        ChangeSelected(c.P);
        EXPECT_EQ(Layer().Items(0)->tipl, c.Type);
        EXPECT_EQ(Layer().Items(0)->ColorEl, c.Colour);
        EXPECT_EQ(TcmCommand::CountSpl(), c.Changed ? 1 : 0);
        // An element that already has the chosen type and colour is not counted and adds no undo
        // step.
        EXPECT_EQ(Undo().Count(), steps + (c.Changed ? 1 : 0));
        // The highlight goes even when nothing was changed.
        EXPECT_FALSE(Layer().Items(0)->jrk);
        // Without a change there is no step of this round to take back, and Get would reach for an
        // older one.
        if (c.Changed) {
            Undo().Get();
            EXPECT_EQ(Layer().Items(0)->tipl, 1);
            EXPECT_EQ(Layer().Items(0)->ColorEl, Black);
        }
    }
}

TEST_F(EsLineTypes, APickedConstructionLineGivesAThickPieceBetweenItsCrossings)
{
    // The line runs from -100 to 100 and is crossed at x = 10 and x = 30. A pick at x = 20 must
    // give the piece between them, 20 long with its middle at (20, 0).
    ASSERT_TRUE(AddLin(&Base(), DraftModuleState().LineTypeColors[0], 0, 0, 0, -1, LIN{{-100, 0}, {100, 0}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 2, 0, 0, -1, LIN{{10, -5}, {10, 5}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 2, 0, 0, -1, LIN{{30, -5}, {30, 5}}));
    SetCommand(FindCommandClass(QStringLiteral("TcmStrVspomPostr")));
    auto *c = dynamic_cast<TcmStrVspomPostr *>(CurrentCommand());
    ASSERT_TRUE(c);
    *c->LineTypeParams = Params(1, 0, 0);
    // Sub-command 6 changes the elements picked by clicks. The answer is stored before it is
    // switched on.
    c->SetSubCommand(6);
    const int steps = Undo().Count();
    At(Pnt{20, 0.1}, false);
    At(Pnt{20, 0.1}, true);
    FinishCommand();
    ASSERT_EQ(Layer().Count(), 3);
    const TLin &piece = static_cast<TLin &>(*Layer().Items(2));
    EXPECT_EQ(piece.tipl, 1);
    // Middle and length are compared instead of the two ends, so the piece may run in either
    // direction.
    EXPECT_TRUE(EsNear(MidPnt(piece.Tli.pl1, piece.Tli.pl2), Pnt{20, 0}));
    EXPECT_NEAR(PntDistance(piece.Tli.pl1, piece.Tli.pl2), 20, 1e-9);
    EXPECT_EQ(Base().Count(), 1);   // the construction line stays
    EXPECT_EQ(Undo().Count(), steps + 1);
}

TEST_F(EsLineTypes, PickedChangesAreKeptByFinishAndTakenBackByEsc)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 20}, {10, 20}}));
    // The Esc round comes first and leaves both lines at type 1; after the Finish round they are
    // type 3 and another pick would change nothing.
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish);
        SetCommand(FindCommandClass(QStringLiteral("TcmStrVspomPostr")));
        auto *c = dynamic_cast<TcmStrVspomPostr *>(CurrentCommand());
        ASSERT_TRUE(c);
        *c->LineTypeParams = Params(3, -1, -1);
        c->SetSubCommand(6);
        const int steps = Undo().Count();
        At(Pnt{5, 0}, true);
        At(Pnt{5, 20}, true);
        // Both picks are applied as they are clicked, before the command has ended.
        EXPECT_EQ(TcmCommand::CountSpl(), 2);
        if (finish)
            FinishCommand();
        else
            Esc();
        EXPECT_EQ(Layer().Items(0)->tipl, finish ? 3 : 1);
        EXPECT_EQ(Layer().Items(1)->tipl, finish ? 3 : 1);
        // Two picks kept by Finish make one undo step, and Esc leaves none.
        EXPECT_EQ(Undo().Count(), steps + (finish ? 1 : 0));
        SetCommand(DefaultCommandClass());
    }
}

TEST_F(EsLineTypes, APickInsideADimensionGivesTypeTwo)
{
    // Whatever type is chosen, the dimension's thin lines stay type 2 and
    // take the colour.
    auto dim = std::make_unique<TRazmer>(Black);
    ASSERT_TRUE(AddLin(&dim->Structur, Black, 2, 0, 0, -1, LIN{{0, 0}, {40, 0}}));
    ASSERT_TRUE(AddLin(&dim->Structur, Black, 2, 0, 0, -1, LIN{{0, 0}, {0, 10}}));
    // The layer owns the dimension from here on and dim is empty, so it is reached through Layer()
    // below.
    Layer().Add(std::move(dim));
    SetCommand(FindCommandClass(QStringLiteral("TcmStrVspomPostr")));
    auto *c = dynamic_cast<TcmStrVspomPostr *>(CurrentCommand());
    ASSERT_TRUE(c);
    *c->LineTypeParams = Params(5, 0x0000FF, 0);
    c->SetSubCommand(6);
    const int steps = Undo().Count();
    // The click hits the first line only, yet the check below expects the colour on both lines of
    // the dimension.
    At(Pnt{20, 0}, true);
    FinishCommand();
    ASSERT_EQ(Layer().Count(), 1);
    TOblBufer &nested = *Layer().Items(0)->NestedBufer();
    for (int i = 0; i < nested.Count(); ++i) {
        EXPECT_EQ(nested.Items(i)->tipl, 2) << i;
        EXPECT_EQ(nested.Items(i)->ColorEl, (TPColor{0x0000FF, false})) << i;
    }
    EXPECT_EQ(Undo().Count(), steps + 1);
    Undo().Get();
    // The nested buffer is looked up again, because the reference above was taken from the element
    // as it was before the undo.
    EXPECT_EQ(Layer().Items(0)->NestedBufer()->Items(0)->ColorEl, Black);
}

TEST_F(EsLineTypes, TheListShowsTypesOneToNineThenZeroInTheirColours)
{
    auto &table = DraftModuleState().LineTypeColors;
    // The table is shared by the whole program. There is no ASSERT before the line that restores
    // it, so a failed check does not skip that line.
    const auto saved = table;
    for (size_t t = 0; t < table.size(); ++t)
        table[t] = TPColor{uint32_t(0x000010 * (t + 1)), false};   // a red of its own for each type
    TFormTLChange f;
    // Without a current row there is no selection colour painted over the samples.
    f.ListBoxLineTypes->setCurrentRow(-1);
    f.resize(600, 400);
    f.show();
    // The list has to be laid out and shown before its rows have rectangles and its picture can be
    // taken.
    QApplication::processEvents();
    const QImage img = f.ListBoxLineTypes->viewport()->grab().toImage();
    for (int row = 0; row < 10; ++row) {
        // Row 0 is type 1, row 8 type 9 and row 9 type 0. Red is the low byte of a table colour,
        // so type 1, stored as 0x000020, is looked for as red 0x20.
        const int type = (row + 1) % 10;
        const QRect r = f.ListBoxLineTypes->visualItemRect(f.ListBoxLineTypes->item(row));
        const QColor want(int(0x10 * (type + 1)), 0, 0);
        bool found = false;
        // One pixel of the exact colour is enough, since the edges of a sample may be blended with
        // the ground.
        for (int y = r.top(); y <= r.bottom() && !found; ++y)
            for (int x = r.left(); x <= r.right() && !found; ++x)
                found = img.pixelColor(x, y) == want;
        EXPECT_TRUE(found) << "row " << row << " type " << type;
    }
    table = saved;
}

TEST_F(EsLineTypes, DialogAnswersButtonsAndKeys)
{
    TFormTLChange f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Изменение типа и цвета линий указанных элементов"));
    ASSERT_EQ(f.ListBoxLineTypes->count(), 10);
    EXPECT_EQ(f.SelectedLineType(), 1);
    // Type 0 is in the last row. It switches the colour group off, and the answer takes the
    // table's colour for type 0 together with the layer flag.
    f.ListBoxLineTypes->setCurrentRow(9);
    EXPECT_EQ(f.SelectedLineType(), 0);
    EXPECT_FALSE(f.GroupBox2->isEnabled());
    TLineTypeParams p;
    f.GetParams(p);
    EXPECT_EQ(p.LineTypeNew, 0);
    EXPECT_EQ(p.PoSloyNew, 1);
    EXPECT_EQ(p.ColorNew, int32_t(DraftModuleState().LineTypeColors[0].Color));

    f.ListBoxLineTypes->setCurrentRow(2);
    EXPECT_TRUE(f.GroupBox2->isEnabled());
    // "Цвет слоя": no colour, from the layer.
    f.SpeedButton2->click();
    f.GetParams(p);
    EXPECT_EQ(p.LineTypeNew, 3);
    EXPECT_EQ(p.ColorNew, -1);
    EXPECT_EQ(p.PoSloyNew, 1);
    // A cancelled colour dialog keeps the earlier button.
    f.ChooseColor = [](uint32_t &) { return false; };
    // The click checks SpeedButton1 before the colour dialog is asked, so a refusal has to give
    // the check back to SpeedButton2.
    f.SpeedButton1->click();
    EXPECT_TRUE(f.SpeedButton2->isChecked());
    EXPECT_FALSE(f.SpeedButton1->isChecked());
    f.ChooseColor = [](uint32_t &C) {
        C = 0x00FF00;
        return true;
    };
    f.SpeedButton1->click();
    f.GetParams(p);
    EXPECT_EQ(p.ColorNew, 0x00FF00);
    EXPECT_EQ(p.PoSloyNew, 0);
    // Exclusive group.
    int checked = 0;
    for (QAbstractButton *b : f.ColorButtons->buttons())
        checked += b->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    // Keeping the type: no list, "Не изменять цвет", "Текущий" off.
    f.SpeedButtonNotEditTl->click();
    EXPECT_FALSE(f.ListBoxLineTypes->isEnabled());
    EXPECT_FALSE(f.SpeedButton0->isEnabled());
    // With the type kept and the colour unchanged, all three values are -1.
    f.GetParams(p);
    EXPECT_EQ(p.LineTypeNew, -1);
    EXPECT_EQ(p.ColorNew, -1);
    EXPECT_EQ(p.PoSloyNew, -1);

    // Tab runs from the list through the buttons to "ОК".
    auto nextTab = [&f](QWidget *W) {
        // Follows the focus chain past widgets that are disabled or take no Tab, as the key itself
        // would. Reaching the dialog stops the walk, so it cannot go round for ever.
        do
            W = W->nextInFocusChain();
        while (W != &f && !((W->focusPolicy() & Qt::TabFocus) && W->isEnabledTo(&f)));
        return W;
    };
    EXPECT_EQ(nextTab(f.ListBoxLineTypes), f.SpeedButtonNotEditTl);
    EXPECT_EQ(nextTab(f.SpeedButtonNotEditTl), f.SpeedButton1);   // "Текущий" is off while the type is kept
    EXPECT_EQ(nextTab(f.SpeedButton1), f.SpeedButton2);
    EXPECT_EQ(nextTab(f.SpeedButton3), f.Buttons->buttons().value(0));

    // Enter is "ОК", Esc "Отмена".
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto &k : keys) {
        TFormTLChange d;
        const Qt::Key key = k.first;
        // The key is queued before exec, which blocks until the dialog closes. With d as the
        // context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &d, [&d, key] { QTest::keyClick(&d, key); });
        EXPECT_EQ(d.exec(), k.second);
    }
}

// --- Construction lines ----------------------------------------------------------

namespace {

// The finished construction lines are expected in the base layer. A test starts a sub-command by
// its button, gives points with At and reads the lines back from there.
struct EsConstruction : EditStepsFixture
{
    TcmStrVspomPostr *Start(const char *Button)
    {
        SetCommand(FindCommandClass(QStringLiteral("TcmStrVspomPostr")));
        Press(Button);
        return dynamic_cast<TcmStrVspomPostr *>(CurrentCommand());
    }
    LIN BaseLine(int I) { return static_cast<TLin &>(*Base().Items(I)).Tli; }
    static double Dir(const LIN &L)
    {
        double a = PntAngle(L.pl1, L.pl2) * 180 / std::numbers::pi;
        // Modulo 180, because a construction line has no sense of direction: 45 and 225 degrees
        // both give 45.
        return std::fmod(a, 180.0);
    }
};

} // namespace

TEST_F(EsConstruction, EndlessLinesAreClippedToTheSquare)
{
    LIN l;
    ASSERT_TRUE(MakeEndlessLine(Pnt{0, 0}, Pnt{1, 1}, l));
    // The two ends are sorted by x, so the check does not depend on which way the clipped line
    // runs.
    const Pnt lo = l.pl1.xp < l.pl2.xp ? l.pl1 : l.pl2, hi = l.pl1.xp < l.pl2.xp ? l.pl2 : l.pl1;
    EXPECT_TRUE(EsNear(lo, Pnt{-1e6, -1e6}, 1e-6)) << EsStr(lo);
    EXPECT_TRUE(EsNear(hi, Pnt{1e6, 1e6}, 1e-6)) << EsStr(hi);
    // Equal points give no direction. The next line is horizontal at y = 3e6 and misses the
    // square, which ends at 1e6.
    EXPECT_FALSE(MakeEndlessLine(Pnt{5, 5}, Pnt{5, 5}, l));
    EXPECT_FALSE(MakeEndlessLine(Pnt{0, 3e6}, Pnt{1, 3e6}, l));
}

TEST_F(EsConstruction, AngleLineThroughThePoint)
{
    Start("Линия под углом");
    const int steps = Undo().Count();
    At(Pnt{0, 0}, true);
    // The move shows the line and the click at the same point fixes it. From (0, 0) to (5, 5) that
    // is 45 degrees, so the ends are the corners of the square, 1e6 in both x and y.
    At(Pnt{5, 5}, false);
    At(Pnt{5, 5}, true);
    ASSERT_EQ(Base().Count(), 1);
    const LIN l = BaseLine(0);
    EXPECT_EQ(Base().Items(0)->tipl, 0);
    EXPECT_NEAR(std::fabs(l.pl1.xp), 1e6, 1e-6);
    EXPECT_NEAR(std::fabs(l.pl1.yp), 1e6, 1e-6);
    EXPECT_NEAR(Dir(l), 45, 1e-9);
    EXPECT_EQ(Undo().Count(), steps + 1);
    // The command comes back for the next line.
    EXPECT_EQ(Command(), QStringLiteral("TcmStrVspomPostr"));
}

TEST_F(EsConstruction, AngleToASegmentGivesTwoLinesOrOne)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}}));
    // An angle of 30 can be laid off on both sides of the segment, giving 30 and 150 degrees. At
    // 90 the two coincide and one line is left.
    for (auto [typed, count] : {std::pair{"30", 2}, std::pair{"90", 1}}) {
        SCOPED_TRACE(typed);
        Base().AllClear();
        auto *c = Start("Линия под углом к отрезку");
        ASSERT_TRUE(c);
        const int steps = Undo().Count();
        At(Pnt{50, 0}, true);     // the segment
        At(Pnt{20, 20}, true);    // the base point
        ASSERT_EQ(EditorState().CommandStepNo, 3);
        Field("&Fi")->FValue = std::atof(typed);
        // A fixed field holds its value, so the cursor at (30, 40) chooses no angle of its own.
        Field("&Fi")->FFixed = true;
        At(Pnt{30, 40}, true);
        ASSERT_EQ(Base().Count(), count);
        EXPECT_NEAR(Dir(BaseLine(0)), std::atof(typed), 1e-9);
        if (count == 2)
            EXPECT_NEAR(Dir(BaseLine(1)), 180 - std::atof(typed), 1e-9);
        // Here each line is an undo step of its own, so one Get leaves count - 1 of them.
        EXPECT_EQ(Undo().Count(), steps + count);
        Undo().Get();
        EXPECT_EQ(Base().Count(), count - 1);
        Esc();
    }
}

TEST_F(EsConstruction, BisectorsAndTheMiddleOfParallels)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {0, 100}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 40}, {100, 40}}));
    Start("Построение биссектрис");
    At(Pnt{50, 0}, true);
    At(Pnt{0, 70}, true);
    ASSERT_EQ(Base().Count(), 2);
    const LIN a = BaseLine(0), b = BaseLine(1);
    EXPECT_NEAR(Dir(a), 45, 1e-9);
    EXPECT_NEAR(Dir(b), 135, 1e-9);
    // The two bisectors of crossing lines are square to each other: 45 - 135 + 360 is 270, and
    // modulo 180 that is 90.
    EXPECT_NEAR(std::fabs(std::fmod(Dir(a) - Dir(b) + 360, 180.0)), 90, 1e-9);
    Esc();

    Base().AllClear();
    Start("Построение биссектрис");
    At(Pnt{50, 0}, true);
    // The lines at y = 0 and y = 40 are parallel, so there is one result, midway at y = 20.
    At(Pnt{50, 40}, true);
    ASSERT_EQ(Base().Count(), 1);
    EXPECT_NEAR(BaseLine(0).pl1.yp, 20, 1e-9);
    EXPECT_NEAR(BaseLine(0).pl2.yp, 20, 1e-9);
    Esc();
}

TEST_F(EsConstruction, CoincidingLinesHaveNoBisector)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}}));
    // The two segments do not touch but lie on the same endless line, so there is neither an angle
    // to halve nor a middle between them.
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{200, 0}, {300, 0}}));
    Start("Построение биссектрис");
    At(Pnt{50, 0}, true);
    At(Pnt{250, 0}, true);
    EXPECT_EQ(Base().Count(), 0);
    EXPECT_EQ(Host.Status, QStringLiteral("Tребуемое построение выполнить невозможно."));
    Esc();
}

TEST_F(EsConstruction, ParallelsAtATypedDistance)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}}));
    struct Case
    {
        Pnt Cursor;
        std::vector<double> Ys;
    };
    // With the cursor on the line itself no side is chosen and both parallels are drawn, at -5 and
    // 5. At y = -30 it picks the lower side and gives just -5.
    const Case cases[] = {{{50, 0}, {-5, 5}}, {{50, -30}, {-5}}};
    for (const Case &c : cases) {
        Base().AllClear();
        Start("Параллельные линии");
        At(Pnt{50, 0}, true);
        Field("&L")->FValue = 5;
        Field("&L")->FFixed = true;
        At(c.Cursor, true);
        ASSERT_EQ(Base().Count(), int(c.Ys.size()));
        std::vector<double> ys;
        for (int i = 0; i < Base().Count(); ++i) {
            EXPECT_NEAR(BaseLine(i).pl1.yp, BaseLine(i).pl2.yp, 1e-9);
            ys.push_back(BaseLine(i).pl1.yp);
        }
        // Sorted because the order in which the two sides are added is of no concern here.
        std::sort(ys.begin(), ys.end());
        for (size_t i = 0; i < ys.size(); ++i)
            EXPECT_NEAR(ys[i], c.Ys[i], 1e-9);
        Esc();
    }
}

TEST_F(EsConstruction, NormalToACircleAndToALine)
{
    ASSERT_TRUE(AddOkr(&Layer(), Black, 1, -1, OKR{{0, 0}, 10}));
    Start("Нормаль к элементу");
    At(Pnt{10, 0}, true);
    // A normal to a circle goes through its centre, so the point (20, 20) gives 45 degrees
    // wherever the circle itself was picked.
    At(Pnt{20, 20}, true);
    ASSERT_EQ(Base().Count(), 1);
    EXPECT_NEAR(Dir(BaseLine(0)), 45, 1e-9);
    Esc();
    Layer().AllClear();
    Base().AllClear();
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}}));
    Start("Нормаль к элементу");
    At(Pnt{50, 0}, true);
    // The normal to the horizontal line through (30, 17) is vertical, with x = 30 at both ends.
    At(Pnt{30, 17}, true);
    ASSERT_EQ(Base().Count(), 1);
    EXPECT_NEAR(BaseLine(0).pl1.xp, 30, 1e-9);
    EXPECT_NEAR(BaseLine(0).pl2.xp, 30, 1e-9);
    Esc();
}

// --- The measurement window --------------------------------------------------------

TEST(EsMeasureReadouts, KindsAndTheirValues)
{
    struct Case
    {
        int Kind;
        LIN First;
        LIN Second;
        const char *Caption;
        int Panel;
        std::vector<double> Values;
    };
    // Kind 1 gives distance, angle and the differences in x and y. For kind 2 the directions 10
    // and 130 are 120 apart, so the angles are 60 and 120. Kind 22 gives the direction from the
    // first end to the second, and the same plus 180.
    const Case cases[] = {
        {1, {{0, 0}, {3, 4}}, {}, "Расположение точек", 1, {5, 53.130102354155978, 3, 4}},
        {2,
         {{0, 0}, {std::cos(10 * std::numbers::pi / 180), std::sin(10 * std::numbers::pi / 180)}},
         {{0, 0}, {std::cos(130 * std::numbers::pi / 180), std::sin(130 * std::numbers::pi / 180)}},
         "Угол между отрезками",
         2,
         {60, 120}},
        {22, {{10, 0}, {0, 0}}, {}, "Угол наклона отрезка", 2, {180, 360}},
        {22, {{0, 0}, {0, 5}}, {}, "Угол наклона отрезка", 2, {90, 270}},
    };
    for (const Case &c : cases) {
        Primitiv a, b;
        a.L = c.First;
        b.L = c.Second;
        const TInfoReadouts r = MeasureReadouts(c.Kind, a, b);
        EXPECT_EQ(r.Caption, QString::fromUtf8(c.Caption));
        EXPECT_EQ(r.Panel, c.Panel);
        // Covers just the values listed for the case; further entries of r.Values are not checked.
        for (size_t i = 0; i < c.Values.size(); ++i)
            EXPECT_NEAR(r.Values[i], c.Values[i], 1e-9) << c.Kind << " " << i;
    }
    Primitiv arc;
    arc.npr = ekDug;
    arc.D.pl3 = Pnt{1, 1};
    // The arc's end is 3 and 4 away from its centre (1, 1), so the radius comes out as 5.
    arc.D.pl1 = Pnt{4, 5};
    TInfoReadouts r = MeasureReadouts(3, arc, Primitiv{});
    EXPECT_EQ(r.Caption, QStringLiteral("Радиус дуги"));
    EXPECT_NEAR(r.Values[0], 5, 1e-12);
    Primitiv circle;
    circle.npr = ekOkr;
    circle.O.RO = 7;
    r = MeasureReadouts(3, circle, Primitiv{});
    EXPECT_EQ(r.Caption, QStringLiteral("Радиус окружности"));
    EXPECT_NEAR(r.Values[0], 7, 1e-12);
    // The tolerance is the drafting one again afterwards.
    EXPECT_EQ(DraftState().DraftTolerance, 0.001);
}

TEST_F(EditStepsFixture, MeasurementWindowShowsReadOnlyValuesOnceAtATime)
{
    TAutoCommand *a = W->Awto();
    ASSERT_TRUE(a);
    a->Element.L = LIN{{0, 0}, {3, 4}};
    int nested = 0;
    QStringList texts;
    bool readOnly = true;
    QString caption;
    // ShowInfoForm blocks while the window is open, so the checks are queued first and run inside
    // it. The key sent at the end closes the window and lets the call return.
    QTimer::singleShot(0, [&] {
        QDialog *f = OpenInfoForm();
        ASSERT_TRUE(f);
        caption = f->windowTitle();
        // Fields that are not shown for this kind are skipped, so texts holds just the four values
        // of the points panel.
        for (QLineEdit *e : f->findChildren<QLineEdit *>())
            if (e->isVisibleTo(f)) {
                texts << e->text();
                readOnly = readOnly && e->isReadOnly();
            }
        // A second request while it is open does nothing.
        ShowInfoForm(2);
        // After the second request the same window is still the open one.
        nested = OpenInfoForm() == f ? 1 : 0;
        QTest::keyClick(f, Qt::Key_Escape);
    });
    ASSERT_TRUE(CurrentAutoCommand());
    ShowInfoForm(1);
    EXPECT_EQ(caption, QStringLiteral("Расположение точек"));
    // The window rounds for display: the angle 53.1301... appears as 53.13, and whole values have
    // no decimals.
    EXPECT_EQ(texts, (QStringList{"5", "53.13", "3", "4"}));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(nested, 1);
    // The pointer is cleared on closing, and so the window can be opened again below.
    EXPECT_EQ(OpenInfoForm(), nullptr);
    // Enter closes it too.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QDialog *f = OpenInfoForm();
        ASSERT_TRUE(f);
        shown = true;
        QTest::keyClick(f, Qt::Key_Return);
    });
    ShowInfoForm(22);
    EXPECT_TRUE(shown);
    EXPECT_EQ(OpenInfoForm(), nullptr);
}
