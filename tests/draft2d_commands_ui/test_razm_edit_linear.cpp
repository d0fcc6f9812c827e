// Linear dimensions edited by their grips and their text: the 15-degree
// snap of the dimension line, the text put aside when it no longer fits, a
// value 0 kept, the text of a steep dimension going onto a shelf, a chain
// dimension dragged against its chain, the shelf clicks.
#include "RazmEditFixture.h"

// The dimension line's end dragged with orthogonality on: the second
// extension line runs from the second origin to the snapped point.
TEST_F(RazmEditTest, DimensionLineSnapsWithinFifteenDegrees)
{
    struct TCase
    {
        Pnt P1, P2;
        double Deg;          // direction of the drop point from the second origin
        double Expected;     // direction of the second extension line
    };
    const TCase cases[] = {
        {{0, 0}, {60, 0}, 80, 90},    // same x as the second origin
        {{0, 0}, {60, 0}, 74, 74},    // left where it was dropped
        {{0, 0}, {0, 60}, 10, 0},     // same y
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Deg);
        Layer().AllClear();
        const bool horizontal = c.P2.yp == c.P1.yp;
        const Pnt p3 = horizontal ? Pnt{c.P2.xp, 20} : Pnt{20, c.P2.yp};
        TRazmer &r = Linear(c.P1, c.P2, p3);
        const LIN dim = LineAt(r, 2);
        Start();
        Click((dim.pl1 + dim.pl2) / 2);
        ASSERT_TRUE(Editing());
        Click(dim.pl1);
        const double a = c.Deg * std::numbers::pi / 180;
        const Pnt drop = c.P2 + Pnt{std::cos(a), std::sin(a)} * 30;
        Drag(dim.pl1, drop);
        const LIN ext2 = LineAt(Dim(0), 1);
        EXPECT_NEAR(Deg(ext2), c.Expected, 1e-6);
        EXPECT_TRUE(RazmNear(ext2.pl1, c.P2));
        Esc();
    }
}

// An origin moved until text length + 11 mm exceeds the length: the text
// follows the cursor beside the line; the value is the new length.
TEST_F(RazmEditTest, OriginMovedUntilTheTextGoesAside)
{
    Linear({0, 0}, {60, 0}, {60, 20});
    Start();
    Click({30, 20});
    Click({0, 0});
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите новое положение опорной точки"));
    Drag({0, 0}, {50, 0});
    // "10" is 6 wide: 6 + 11 > 10.
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите положение размерной надписи"));
    EXPECT_EQ(Dim(0).Zna, 10);
    Move({80, 20});
    Click({80, 20});
    EXPECT_EQ(Dim(0).gde_nadp, 3);
    const auto texts = Texts(Dim(0));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Tte.txt, QStringLiteral("10"));
    EXPECT_GT(texts[0]->Tte.tp.xp, 60);
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите опорную точку для редактирования"));
}

// A value 0 with a hand text stays 0 when the dimension line moves; an
// origin moved measures again.
TEST_F(RazmEditTest, ValueZeroKeptWhenTheLineMoves)
{
    TRazmer &r = Linear({0, 0}, {60, 0}, {60, 20});
    r.Zna = 0;
    r.txtdo = QStringLiteral("A");
    Start();
    Click({30, 20});
    Click({60, 20});
    Drag({60, 20}, {60, 30});
    EXPECT_EQ(Dim(0).Zna, 0);
    Click({60, 0});
    Drag({60, 0}, {70, 0});
    EXPECT_EQ(Dim(0).Zna, 70);
}

// After a text edit the text of a dimension lying at 100 degrees goes onto a
// shelf: two clicks, and a direction click on the shelf start is ignored.
TEST_F(RazmEditTest, TextOfASteepDimensionGoesOntoAShelf)
{
    const double a = 100 * std::numbers::pi / 180, b = 10 * std::numbers::pi / 180;
    const Pnt p2{60 * std::cos(a), 60 * std::sin(a)};
    TRazmer &r = Linear({0, 0}, p2, p2 + Pnt{std::cos(b), std::sin(b)} * 20);
    const int before = r.Structur.Count();
    Answer = [](TRazmInputPresenter &P) { P.View.Before = QStringLiteral("2x"); };
    Start();
    Click((LineAt(r, 2).pl1 + LineAt(r, 2).pl2) / 2);
    ASSERT_TRUE(Editing());
    TextButton();
    EXPECT_EQ(Dialogs, 1);
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите положение размерной надписи"));
    Click({60, 80});
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите направление полки"));
    Click({60, 80});   // on the shelf start: nothing yet
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите направление полки"));
    Click({90, 80});
    EXPECT_EQ(Dim(0).gde_nadp, 2);
    EXPECT_EQ(Dim(0).txtdo, QStringLiteral("2x"));
    const auto texts = Texts(Dim(0));
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts[0]->Tte.txt.startsWith(QStringLiteral("2x")));
    EXPECT_GT(Dim(0).Structur.Count(), before);   // leader and shelf
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите опорную точку для редактирования"));
}

// "Отмена" in the dialog leaves the dimension and the undo list as they were.
TEST_F(RazmEditTest, CancelledTextEditChangesNothing)
{
    TRazmer &r = Linear({0, 0}, {60, 0}, {60, 20});
    const int count = r.Structur.Count();
    const int steps = CurrentUndoList()->Count();
    Confirm = false;
    Start();
    Click({30, 20});
    TextButton();
    EXPECT_EQ(Dialogs, 1);
    EXPECT_TRUE(Editing());
    EXPECT_EQ(Dim(0).Structur.Count(), count);
    Esc();
    EXPECT_EQ(CurrentUndoList()->Count(), steps);
}

// A dimension on a common line dragged against the direction the chain runs
// is not built; along it, it is.
TEST_F(RazmEditTest, CommonLineDimensionAgainstItsChain)
{
    TRazmer &r = Linear({0, 0}, {50, 0}, {50, 20}, 3);
    const std::vector<LIN> before = Lines(r);
    const int steps = CurrentUndoList()->Count();
    Start();
    Click({25, 20});
    ASSERT_TRUE(Editing());
    Click({50, 0});
    Drag({50, 0}, {-30, 0});
    std::vector<LIN> after = Lines(Dim(0));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(RazmNear(after[i].pl1, before[i].pl1) && RazmNear(after[i].pl2, before[i].pl2)) << i;
    EXPECT_EQ(CurrentUndoList()->Count(), steps);
    Click({50, 0});
    Drag({50, 0}, {70, 0});
    EXPECT_NEAR(Dim(0).Zna, 70, 1e-9);
    EXPECT_TRUE(RazmNear(LineAt(Dim(0), 1).pl1, {70, 0}));
    Esc();
    EXPECT_EQ(CurrentUndoList()->Count(), steps + 1);
}

// A dimension from a common base: its second origin moved, the dimension
// line stays at its height and the value is measured again.
TEST_F(RazmEditTest, CommonBaseOriginMoves)
{
    Linear({0, 0}, {60, 0}, {60, 20}, 4);
    Start();
    Click({30, 20});
    ASSERT_EQ(ShapeList().Count(), 3);
    Click({60, 0});
    Drag({60, 0}, {70, 5});
    const LIN dim = LineAt(Dim(0), 2);
    EXPECT_TRUE(RazmNear(dim.pl1, {70, 20}) && RazmNear(dim.pl2, {0, 20}));
    EXPECT_TRUE(RazmNear(LineAt(Dim(0), 1).pl1, {70, 5}));
    EXPECT_NEAR(Dim(0).Zna, 70, 1e-9);
    Esc();
}

// A one-arrow dimension: the start of its dimension line slides along the
// line; the other end and the value stay.
TEST_F(RazmEditTest, OneArrowLineStartSlides)
{
    Linear({0, 0}, {60, 0}, {60, 20}, 1);
    const double value = Dim(0).Zna;
    Start();
    Click({30, 20});
    ASSERT_EQ(ShapeList().Count(), 4);
    Click({60, 20});
    Drag({60, 20}, {80, 25});
    const LIN dim = LineAt(Dim(0), 2);
    EXPECT_TRUE(RazmNear(dim.pl1, {80, 20}) && RazmNear(dim.pl2, {0, 20}));
    EXPECT_EQ(Dim(0).Zna, value);
    Esc();
}

// A rewritten text of a dimension on a common line stands on the line's
// stretch at the dimension's own end, not in the middle of the common line.
TEST_F(RazmEditTest, CommonLineTextStaysAtItsEnd)
{
    Linear({0, 0}, {50, 0}, {50, 20}, 3);
    Answer = [](TRazmInputPresenter &P) { P.View.Before = QStringLiteral("A"); };
    Start();
    Click({25, 20});
    ASSERT_TRUE(Editing());
    TextButton();
    EXPECT_EQ(Dim(0).gde_nadp, 1);
    const auto texts = Texts(Dim(0));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Tte.txt, QStringLiteral("A50"));
    // "A50" is 9 wide: its stretch runs 13 back from the end at 50.
    EXPECT_NEAR(texts[0]->Tte.tp.xp, 39, 1e-9);
    Esc();
}

// A dimension line stored from the first extension line to the second (as
// older files and the drawing generator's common lines hold it) is edited as
// one stored the builders' way: each grip gives the same dimension.
TEST_F(RazmEditTest, DimensionLineStoredEitherWay)
{
    struct TCase
    {
        const char *What;
        int Sub;
        Pnt Grip, Drop;
        double Value;   // the value after the edit
        double LineY;   // the height of the dimension line after it
    };
    const double slanted = 40 * 150 / std::hypot(150.0, 40.0);
    const TCase cases[] = {
        {"first origin", 0, {0, 0}, {-10, 5}, 160, 20},
        {"second origin", 0, {150, 0}, {140, -5}, 140, 20},
        {"line at the second origin", 0, {150, 20}, {150, 40}, 150, 40},
        {"line at the first origin", 0, {0, 20}, {0, 40}, slanted, -1},
        {"chain: first origin", 2, {0, 0}, {-10, 0}, 160, 20},
        {"one arrow: first origin", 1, {0, 0}, {-10, 0}, 160, 20},
        {"one arrow: line start", 1, {150, 20}, {170, 25}, 150, 20},
        {"common line: origin", 3, {150, 0}, {170, 0}, 170, 20},
        {"common base: second origin", 4, {150, 0}, {140, -5}, 140, 20},
        {"common base: line", 4, {150, 20}, {150, 40}, 150, 40},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<LIN> asBuilt;
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(reversed ? "stored reversed" : "stored as built");
            Layer().AllClear();
            TRazmer &r = Linear({0, 0}, {150, 0}, {150, 20}, c.Sub);
            if (reversed) {
                const TElement *x = r.Structur.Items(2);
                const LIN l = LineAt(r, 2);
                ChangeLin(&r.Structur, 2, x->tipl, x->tipks, x->tipns, -1, LIN{l.pl2, l.pl1});
            }
            Start();
            Click({75, 20});
            ASSERT_TRUE(Editing());
            Click(c.Grip);
            Drag(c.Grip, c.Drop);
            // A text put beside the line or onto a shelf is placed.
            for (const Pnt &at : {Pnt{200, 60}, Pnt{230, 60}})
                if (Prompt() == QStringLiteral("Укажите положение размерной надписи") ||
                    Prompt() == QStringLiteral("Укажите направление полки"))
                    Click(at);
            Esc();
            EXPECT_NEAR(Dim(0).Zna, c.Value, 1e-6);
            const LIN dim = LineAt(Dim(0), 2);
            if (c.LineY >= 0)
                EXPECT_TRUE(std::fabs(dim.pl1.yp - c.LineY) < 1e-6 && std::fabs(dim.pl2.yp - c.LineY) < 1e-6)
                    << dim.pl1.yp << " " << dim.pl2.yp;
            const std::vector<LIN> lines = Lines(Dim(0));
            if (!reversed) {
                asBuilt = lines;
                continue;
            }
            ASSERT_EQ(lines.size(), asBuilt.size());
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_TRUE(RazmNear(lines[i].pl1, asBuilt[i].pl1) && RazmNear(lines[i].pl2, asBuilt[i].pl2)) << i;
        }
    }
}

// The text's width and place after an edit do not depend on which way the
// dimension line is stored nor on which way the dimension lies: an origin
// dragged until the dimension is 15 long puts the text aside, a dragged
// dimension line and a value typed in the dialog keep it on the line; the
// drafting font's widths as the test measure's.
TEST_F(RazmEditTest, TextWidthAndPlaceWhicheverWayTheLineRuns)
{
    struct TEdit
    {
        const char *What;
        int Kind;            // 0 an origin dragged, 1 the dimension line dragged, 2 the value typed
        QString Text;        // the text after the edit
        bool Aside;
    };
    const TEdit edits[] = {
        {"origin dragged to 15", 0, QStringLiteral("15"), true},
        {"line dragged", 1, QStringLiteral("150"), false},
        {"value typed", 2, QStringLiteral("15"), false},
    };
    const double directions[] = {0, 180, 90, 270, 30, 200};
    for (const bool font : {false, true}) {
        SCOPED_TRACE(font ? "drafting font" : "test measure");
        if (font)
            SetRazmTextMeasure(nullptr);
        for (const double deg : directions) {
            SCOPED_TRACE(deg);
            const double a = deg * std::numbers::pi / 180;
            const Pnt u{std::cos(a), std::sin(a)}, n{-u.yp, u.xp};
            const Pnt P1{10, 10}, P2 = P1 + u * 150, P3 = P2 + n * 20;
            for (const TEdit &e : edits) {
                SCOPED_TRACE(e.What);
                Pnt builtText;
                std::vector<LIN> builtLines;
                for (const bool reversed : {false, true}) {
                    SCOPED_TRACE(reversed ? "stored reversed" : "stored as built");
                    Layer().AllClear();
                    TRazmer &r = Linear(P1, P2, P3);
                    if (reversed) {
                        const TElement *x = r.Structur.Items(2);
                        const LIN l = LineAt(r, 2);
                        ChangeLin(&r.Structur, 2, x->tipl, x->tipks, x->tipns, -1, LIN{l.pl2, l.pl1});
                    }
                    Answer = [](TRazmInputPresenter &P) { P.View.Value = 15; };
                    Start();
                    Click(P3 - u * 75);
                    ASSERT_TRUE(Editing());
                    if (e.Kind == 0) {
                        Click(P1);
                        Drag(P1, P1 + u * 135);
                    } else if (e.Kind == 1) {
                        Click(P3);
                        Drag(P3, P3 + n * 10);
                    } else {
                        TextButton();
                    }
                    EXPECT_NEAR(DraftState().RazmTextLen, MeasureRazmText(e.Text), 1e-9);
                    EXPECT_GT(DraftState().RazmTextLen, 0);
                    EXPECT_EQ(Prompt() == QStringLiteral("Укажите положение размерной надписи"), e.Aside);
                    // The text put beyond the line's far end.
                    if (e.Aside)
                        Click(P1 + u * 175 + n * 20);
                    Esc();
                    EXPECT_EQ(Dim(0).gde_nadp, e.Aside ? 3 : 1);
                    const auto texts = Texts(Dim(0));
                    ASSERT_EQ(texts.size(), 1u);
                    EXPECT_EQ(texts[0]->Tte.txt, e.Text);
                    // The text where it stands on the dimension stored as
                    // built; the lines the same, either way round (a text
                    // edit leaves the line as stored).
                    const Pnt at = texts[0]->Tte.tp;
                    if (e.Aside)
                        EXPECT_GT((at.xp - P1.xp) * u.xp + (at.yp - P1.yp) * u.yp, 150);
                    const std::vector<LIN> lines = Lines(Dim(0));
                    if (!reversed) {
                        builtText = at;
                        builtLines = lines;
                        continue;
                    }
                    EXPECT_TRUE(RazmNear(at, builtText));
                    ASSERT_EQ(lines.size(), builtLines.size());
                    for (size_t i = 0; i < lines.size(); ++i) {
                        const LIN &l = lines[i], &b = builtLines[i];
                        EXPECT_TRUE((RazmNear(l.pl1, b.pl1) && RazmNear(l.pl2, b.pl2)) ||
                                    (RazmNear(l.pl1, b.pl2) && RazmNear(l.pl2, b.pl1)))
                            << i;
                    }
                }
            }
        }
    }
}
