// Copies of the selection along a line, on a grid, round a circle or along
// an arc and pasted on points, through the real command framework with the
// dialogs answered by the test; each commit is one undo group.
#include "OperFixture.h"

#include "draft2d/model/DraftHooks.h"

#include <numbers>

namespace {

constexpr double OcPi = std::numbers::pi;

struct OperCopies : ::testing::Test, TOperFixture
{
    TDraftValueScope<bool> NoOrtho{DraftState().Ortho, false};

    // A short radial line at (20, 0)..(22, 0): each copy turned by t about
    // the centre lands at R (cos t, sin t) with its base point (20, 0).
    void RadialSelection()
    {
        Select({Line(20, 0, 22, 0)});
    }
    // The copies of the radial line: the angle of each copy's start seen from
    // the origin (degrees) and the turn of the copy itself.
    std::vector<std::pair<double, double>> Copies(double R)
    {
        std::vector<std::pair<double, double>> r;
        for (const auto &l : Lines()) {
            if (std::fabs(l[0] - 20) < 1e-6 && std::fabs(l[1]) < 1e-6 && std::fabs(l[2] - 22) < 1e-6)
                continue;   // the selection itself
            (void)R;
            double a = std::atan2(l[1], l[0]) * 180 / OcPi;
            double t = std::atan2(l[3] - l[1], l[2] - l[0]) * 180 / OcPi;
            auto norm = [](double v) {
                v = std::fmod(v + 360, 360);
                return std::fabs(v - 360) < 1e-6 ? 0.0 : std::round(v * 1e6) / 1e6;
            };
            r.push_back({norm(a), norm(t)});
        }
        std::sort(r.begin(), r.end());
        return r;
    }
    void AddCircle(const Pnt &C, double R) { AddOkr(&Layer(), Black, 1, -1, OKR{C, R}); }
};

} // namespace

TEST_F(OperCopies, CopyOnALineWithOneCopyPlacesItAtTheFirstPoint)
{
    Select({Line(0, 0, 5, 0)});
    SetCommand(Class("TcmOperCopyOnLine"));
    IntField("&N")->Type(QStringLiteral("1"));
    ClickAt({0, 0});       // base point
    ClickAt({100, 50});    // first copy
    ClickAt({200, 50});    // direction
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_TRUE(HasLine(100, 50, 105, 50));
    // Three copies at a step of 10 along the direction.
    IntField("&N")->Type(QStringLiteral("3"));
    Field("&S")->Type(QStringLiteral("10"));
    ClickAt({0, 0});
    ClickAt({0, 100});
    ClickAt({0, 200});
    EXPECT_TRUE(HasLine(0, 100, 5, 100));
    EXPECT_TRUE(HasLine(0, 110, 5, 110));
    EXPECT_TRUE(HasLine(0, 120, 5, 120));
    EXPECT_EQ(Lines().size(), 5u);
    Undo().Get();
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(OperCopies, AGridOfThreeByTwoWithANegativeRowOffsetLaysSixTurnedCopies)
{
    Select({Line(0, 0, 2, 0)});
    const QByteArray before = SheetBytes();
    int dialogs = 0;
    SetCopyOnGridDialog([&](TcmOperCopyOnGrid &C) {
        ++dialogs;
        C.ParOtw.kolx = 3;
        C.ParOtw.koly = 2;
        C.ParOtw.dx1 = 10;
        C.ParOtw.dx2 = -5;
        C.ParOtw.fi = 90;
        return true;
    });
    SetCommand(Class("TcmOperCopyOnGrid"));
    ClickAt({0, 0});    // base point; the dialog
    MoveTo({50, 50});
    ClickAt({100, 100});
    for (double x : {100.0, 110.0, 120.0})
        for (double y : {100.0, 95.0})
            EXPECT_TRUE(HasLine(x, y, x, y + 2)) << x << " " << y;
    EXPECT_EQ(Lines().size(), 7u);
    // The dialog comes once per command; a further click lays another grid.
    ClickAt({200, 100});
    EXPECT_EQ(Lines().size(), 13u);
    EXPECT_EQ(dialogs, 1);
    Undo().Get();
    EXPECT_EQ(Lines().size(), 7u);
    Undo().Get();
    EXPECT_EQ(SheetBytes(), before);
}

TEST_F(OperCopies, CancellingTheGridDialogCopiesNothing)
{
    Select({Line(0, 0, 2, 0)});
    SetCopyOnGridDialog([](TcmOperCopyOnGrid &) { return false; });
    SetCommand(Class("TcmOperCopyOnGrid"));
    ClickAt({0, 0});
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(OperCopies, PlacingOnAPointWithScaleTwoDoublesEachCopyAboutItsBasePoint)
{
    Select({Line(0, 0, 4, 0)});
    SetCommand(Class("TcmOperCopyOnPoint"));
    ClickAt({0, 0});   // base point
    Field("&M")->SetValue(2);
    Field("&Fi")->SetValue(90);
    ClickAt({50, 50});
    ClickAt({80, 50});
    EXPECT_TRUE(HasLine(50, 50, 50, 58));
    EXPECT_TRUE(HasLine(80, 50, 80, 58));
    EXPECT_EQ(Lines().size(), 3u);
    Undo().Get();
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(OperCopies, EvenlyRoundACircleAndAlongAnArc)
{
    struct Case
    {
        const char *Name;
        bool Arc, Orn, Rotate;
        double StartAngle;
        int Count;
        std::vector<std::pair<double, double>> Expected;   // (position, turn) degrees
    };
    const Case cases[] = {
        {"circle, six copies", false, true, false, 0, 6, {{0, 0}, {60, 0}, {120, 0}, {180, 0}, {240, 0}, {300, 0}}},
        {"circle, six copies turned", false, true, true, 0, 6,
         {{0, 0}, {60, 60}, {120, 120}, {180, 180}, {240, 240}, {300, 300}}},
        {"arc 0..90, four copies", true, true, false, 0, 4, {{0, 0}, {30, 0}, {60, 0}, {90, 0}}},
        {"arc 0..90 from 30", true, true, false, 30, 4, {{30, 0}, {50, 0}, {70, 0}, {90, 0}}},
        {"arc 0..90 stored clockwise", true, false, false, 0, 4, {{0, 0}, {30, 0}, {60, 0}, {90, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        TempBufer().AllClear();
        if (c.Arc) {
            DUGA d{c.Orn, {100, 0}, {0, 100}, {0, 0}};
            if (!c.Orn)
                std::swap(d.pl1, d.pl2);
            AddDug(&Layer(), Black, 1, 0, 0, -1, d);
        } else
            AddCircle({0, 0}, 100);
        RadialSelection();
        SetCopyOnCircleDialog([&](TcmOperCopyOnCircle &Cmd, const TOperCircleDialogData &D) {
            EXPECT_EQ(D.IsArc, c.Arc);
            Cmd.AngleFragm = 0;
            Cmd.Fi = c.StartAngle;
            Cmd.KsKopiFr = c.Count;
            Cmd.Ravn = true;
            Cmd.RavnDug = c.Arc;
            Cmd.Povorot = c.Rotate;
            return true;
        });
        SetCommand(Class("TcmOperCopyOnCircle"));
        ClickAt({20, 0});                    // base point
        ClickAt({100 * std::cos(0.3), 100 * std::sin(0.3)});   // the circle or arc
        const auto got = Copies(100);
        ASSERT_EQ(got.size(), c.Expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.Expected[i].first, 1e-6) << i;
            EXPECT_NEAR(got[i].second, c.Expected[i].second, 1e-4) << i;
        }
        // All copies are one undo group.
        Undo().Get();
        EXPECT_TRUE(Copies(100).empty());
        SetCommand(DefaultCommandClass());
    }
}

TEST_F(OperCopies, ManualCopiesOnACircleAndEsc)
{
    AddCircle({0, 0}, 100);
    RadialSelection();
    SetCopyOnCircleDialog([](TcmOperCopyOnCircle &Cmd, const TOperCircleDialogData &) {
        Cmd.Ravn = false;
        Cmd.Povorot = false;
        return true;
    });
    // A run without copies leaves the sheet and the undo list as they were.
    const QByteArray before = SheetBytes();
    const int steps = Undo().Count();
    SetCommand(Class("TcmOperCopyOnCircle"));
    ClickAt({20, 0});
    ClickAt({100, 0});
    MoveTo({0, 50});
    Esc();
    EXPECT_EQ(SheetBytes(), before);
    EXPECT_EQ(Undo().Count(), steps);

    // Clicks place copies at the cursor's angle; Esc takes them all back.
    SetCommand(Class("TcmOperCopyOnCircle"));
    ClickAt({20, 0});
    ClickAt({100, 0});
    ClickAt({0, 50});
    ClickAt({-70, 0});
    const auto got = Copies(100);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].first, 90, 1e-6);
    EXPECT_NEAR(got[1].first, 180, 1e-6);
    Esc();
    EXPECT_EQ(SheetBytes(), before);
    EXPECT_EQ(Undo().Count(), steps);
}

TEST_F(OperCopies, APickThatFindsNoCircleStaysInTheFirstStep)
{
    Line(-100, 50, 100, 50);
    RadialSelection();
    int dialogs = 0;
    SetCopyOnCircleDialog([&](TcmOperCopyOnCircle &, const TOperCircleDialogData &) {
        ++dialogs;
        return true;
    });
    SetCommand(Class("TcmOperCopyOnCircle"));
    ClickAt({20, 0});
    ClickAt({0, 50});
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(EditorState().CommandStepNo, 1);
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOperCopyOnCircle"));
    // A circle's start angle is 0.
    AddCircle({0, 0}, 100);
    TOperCircleDialogData seen;
    SetCopyOnCircleDialog([&](TcmOperCopyOnCircle &, const TOperCircleDialogData &D) {
        seen = D;
        return false;
    });
    ClickAt({0, -100});
    EXPECT_FALSE(seen.IsArc);
    EXPECT_EQ(seen.ArcStartDeg, 0);
}

TEST_F(OperCopies, TheCopyCountOnALineStopsAtTenThousand)
{
    SetCommand(Class("TcmOperCopyOnLine"));
    Boxes.Texts.clear();
    ASSERT_TRUE(IntField("&N")->Type(QStringLiteral("2147483647")));
    EXPECT_EQ(IntField("&N")->Value(), 10000);
    EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Значение должно быть в интервале от 1 до 10000")});
}
