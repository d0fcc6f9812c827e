// The clipboard tools (copy through the host's callback, paste), the element
// cut between crossings, and the equidistant offset of a picked contour.
#include "ContourToolFixture.h"

#include "editing/ContourClipboardTools.h"
#include "editing/ContourEquidistantTool.h"
#include "geometry/GeomAlgorithm2d.h"

namespace {
using Clipboard = ContourToolFixture;

// Exercises the contour tools and checks what they leave behind: the resulting geometry, the
// number of history steps and the tool's own state. Build supplies the contour, Run or an editor
// call starts a tool, and simulated clicks and typing drive it; where a case also undoes its
// change, one Undo must bring the element count back. The offset is tested twice, first as
// BuildEquidistant on bare lists, then through the interactive tool, which goes from picking to
// confirming to placing.
T2DPoint Mid(const T2DElement &E)
{
    T2DPoint p;
    E.PointOn(0.5, p);
    return p;
}
} // namespace

TEST_F(Clipboard, CopyHandsTheSelectionRelativeToTheBasePoint)
{
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        Build([](T2DElemList &l) {
            l.AddLine(0, 0, 100, 0);
            l.AddLine(100, 0, 100, 50);
            l.AddLine(0, 50, 0, 0);
        });
        // Selected last element first, so that the contour order expected of the callback cannot
        // come from the order of selection.
        Ed()->AddToSelection(Cont().Objects(2), false);
        Ed()->AddToSelection(Cont().Objects(0), false);
        ASSERT_TRUE(Ed()->CanCopyToClipboard());
        std::vector<std::pair<T2DPoint, T2DPoint>> got;
        int calls = 0;
        auto *t = Ed()->CopyToClipboard(
            [&](T2DElemList &L) {
                ++calls;
                for (const T2DElement *e : L)
                    got.emplace_back(e->AsLine().Pos1, e->AsLine().Pos2);
            },
            cut);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите базовую точку"));
        const int steps = Steps();
        // The base is the end of the first line, so that end must arrive as (0, 0).
        const T2DPoint base = At(100, 0);
        ClickAt(base);
        EXPECT_EQ(calls, 1);
        ASSERT_EQ(got.size(), 2u) << "in contour order";
        ExpectPoint(got[0].first, At(0, 0) - base);
        ExpectPoint(got[0].second, T2DPoint{0, 0});
        ExpectPoint(got[1].first, At(0, 50) - base);
        EXPECT_EQ(Tool<TCopySubAction>(), nullptr) << "one click, then the tool ends";
        // Cutting removes the two selected lines of three in one history step; copying leaves the
        // contour and its history alone.
        EXPECT_EQ(Cont().Count(), cut ? 1 : 3);
        EXPECT_EQ(Steps(), steps + (cut ? 1 : 0));
    }
}

TEST_F(Clipboard, PasteRepeatsAtEachClickWithTheTypedAngleAndScale)
{
    Build([](T2DElemList &) {});
    T2DElemList clip;
    clip.AddLine(0, 0, 10, 0)->SetColor(0x00AA00);
    auto *t = static_cast<TPasteSubAction *>(Ed()->PasteFromClipboard(clip));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите местоположение фрагмента"));
    EXPECT_EQ(t->PasteContour().Count(), 1);
    // A scale of 0 stands for 1.
    ASSERT_TRUE(Field(t->ScaleField())->Type(QStringLiteral("0")));
    EXPECT_EQ(t->ScaleField()->Value(), 1);
    ASSERT_TRUE(Field(t->AngleField())->Type(QStringLiteral("90")));
    const int steps = Steps();
    for (const T2DPoint p : {At(50, 50), At(-20, 0)}) {
        ClickAt(p);
        const T2DLine &l = Cont().Last()->AsLine();
        ExpectPoint(l.Pos1, p);
        // The typed 90° turns the fragment's (10, 0) into (0, 10), added to the click point.
        ExpectPoint(l.Pos2, p + T2DPoint{0, 10});
        EXPECT_EQ(l.Color(), 0x00AA00u) << "pasted elements keep their colours";
    }
    EXPECT_EQ(Cont().Count(), 2);
    EXPECT_EQ(Steps(), steps + 2);
    // A scale typed between clicks applies from the next paste on: 10 × 2 = 20.
    ASSERT_TRUE(Field(t->ScaleField())->Type(QStringLiteral("2")));
    ClickAt(At(0, 0));
    EXPECT_NEAR(Cont().Last()->ObjLength(), 20, 1e-9);
}

TEST_F(Clipboard, CutRemovesThePieceBetweenCrossings)
{
    struct Case
    {
        const char *Name;
        std::function<void(T2DElemList &)> Fill;   // the element to cut first
        T2DPoint Cursor;
        bool Aux;   // a construction line x = 70 crosses too
        std::vector<std::pair<T2DPoint, T2DPoint>> Lines;   // lines of the cut element afterwards
        double ArcAngle;   // the arc left of a circle (0: none)
    } cases[] = {
        {"the middle of a line crossed twice",
         [](T2DElemList &l) {
             l.AddLine(0, 0, 100, 0);
             // The crossings at x = 30 and 60 enclose the cursor at 45, so 30..60 goes and two
             // lines stay.
             l.AddLine(30, -20, 30, 20);
             l.AddLine(60, -20, 60, 20);
         },
         {45, 0}, false, {{{0, 0}, {30, 0}}, {{60, 0}, {100, 0}}}, 0},
        {"the start piece", [](T2DElemList &l) {
             l.AddLine(0, 0, 100, 0);
             l.AddLine(30, -20, 30, 20);
         },
         {10, 0}, false, {{{30, 0}, {100, 0}}}, 0},
        {"a line crossed by nothing goes", [](T2DElemList &l) { l.AddLine(0, 0, 100, 0); }, {50, 0}, false, {}, 0},
        {"a construction line bounds the cut", [](T2DElemList &l) { l.AddLine(0, 0, 100, 0); }, {85, 0}, true,
         {{{0, 0}, {70, 0}}}, 0},
        {"a circle crossed twice leaves the other arc",
         [](T2DElemList &l) {
             l.AddCircle(0, 0, 50);
             // Both lines start at the centre, so each meets the circle once, at 90° and 0°. The
             // cursor at 0.7 rad, about 40°, lies between them: a quarter goes and 270° stays.
             l.AddLine(0, 0, 0, 100);
             l.AddLine(0, 0, 100, 0);
         },
         {50 * std::cos(0.7), 50 * std::sin(0.7)}, false, {}, 1.5 * M_PI},
        {"crossed at 0° and 180°: both points count",
         [](T2DElemList &l) {
             l.AddCircle(0, 0, 50);
             // The line passes through the centre and meets the circle at both ends of a diameter.
             // If either point were lost, the other alone would not split the circle into halves.
             l.AddLine(-100, 0, 100, 0);
         },
         {0, 50}, false, {}, M_PI},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Build(c.Fill);
        if (c.Aux)
            Ed()->AuxContour()->Add(new T2DLine(At(70, -1000), At(70, 1000)));
        auto *t = Run<TCutElemSubAction>("CutElemAuto");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент для удаления"));
        const int count = Cont().Count(), steps = Steps();
        // The tool works out the piece to remove on the move, so CutPart can be checked before the
        // click.
        MoveFree(At(c.Cursor.x, c.Cursor.y));
        ASSERT_NE(t->CutPart(), nullptr);
        ClickFree(At(c.Cursor.x, c.Cursor.y));
        EXPECT_EQ(Steps(), steps + 1);
        // The cut element is replaced by its remaining pieces: with three lines and two pieces
        // left, 3 - 1 + 2 = 4. The comparison adds 1 for an arc.
        const int left = int(c.Lines.size()) + (c.ArcAngle > 0);
        EXPECT_EQ(Cont().Count(), count - 1 + left);
        for (const auto &[a, b] : c.Lines)
            EXPECT_TRUE(FindLine(a, b)) << a.x << "," << a.y << " " << b.x << "," << b.y;
        if (c.ArcAngle > 0) {
            ASSERT_TRUE(Cont().Last()->IsArc());
            const T2DArc &a = Cont().Last()->AsArc();
            EXPECT_NEAR(a.ArcAngle(), c.ArcAngle, 1e-9);
            // The angle alone cannot tell which arc was left when both are half circles. From the
            // cursor to the nearest end of the right arc is about 34 in the quarter case and 71 in
            // the half case; on the wrong arc it would be 0.
            EXPECT_GT(Distance2D(a.ClosestPoint(At(c.Cursor.x, c.Cursor.y)), At(c.Cursor.x, c.Cursor.y)), 10)
                << "the piece under the cursor is gone";
        }
        // The construction line bounds the cut without being removed by it. The later cases expect
        // none, so Build has to start from an empty auxiliary contour.
        EXPECT_EQ(Ed()->AuxContour()->Count(), c.Aux ? 1 : 0);
        Cont().Undo();
        EXPECT_EQ(Cont().Count(), count);
    }
}

TEST(Equidistant, OffsetsTowardsTheCursor)
{
    struct Case
    {
        const char *Name;
        bool Closed;
        T2DPoint Cursor;
        TEquidistantCorner Corner;
        int Lines, Arcs;
    } cases[] = {
        {"inside, sharp: a smaller rectangle", true, {50, 50}, TEquidistantCorner::Sharp, 4, 0},
        {"outside, rounded: arcs at the corners", true, {150, 50}, TEquidistantCorner::Rounded, 4, 4},
        {"an open chain, cursor inside the bend", false, {50, 20}, TEquidistantCorner::Sharp, 2, 0},
        {"an open chain, cursor outside the bend", false, {50, -20}, TEquidistantCorner::Sharp, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList src, dest;
        if (c.Closed)
            src.AddRectangle(0, 0, 100, 100);
        else {
            // Given against its travel: the tool turns it to the cursor.
            src.AddLine(100, 100, 100, 0);
            src.AddLine(100, 0, 0, 0);
        }
        // The distance is -10 for both sides alike: the cursor decides where the offset goes, and
        // its size is what the checks below measure.
        BuildEquidistant(src, c.Cursor, -10, c.Corner, dest);
        int lines = 0, arcs = 0;
        // Middles are measured and not ends, because the end of a piece at an outer sharp corner
        // is farther off: (110, -10) is about 14.1 from (100, 0).
        for (const T2DElement *e : dest) {
            lines += e->IsLine();
            arcs += e->IsArc();
            // Every piece keeps the distance.
            EXPECT_NEAR(src.DistanceToPoint(Mid(*e)), 10, 1e-6);
        }
        EXPECT_EQ(lines, c.Lines);
        EXPECT_EQ(arcs, c.Arcs);
        T2DPoint mn, mx;
        dest.Gabarits(mn, mx);
        const bool inner = c.Cursor.y > 0 && c.Cursor.x < 100;
        if (c.Closed) {
            ExpectPoint(mn, inner ? T2DPoint{10, 10} : T2DPoint{-10, -10});
            ExpectPoint(mx, inner ? T2DPoint{90, 90} : T2DPoint{110, 110});
        } else
            EXPECT_EQ(mn.y > 0, inner) << "on the cursor's side";
    }
}

namespace {
struct EquidistantTool : ContourToolFixture
{
    // Also called by a test between its cases, to start each on a fresh square.
    void SetUp() override
    {
        Build([](T2DElemList &l) { l.AddRectangle(0, 0, 100, 100); });
    }
    // The tool with the square picked by a point inside and confirmed.
    TEquidistantSubAction *Confirmed()
    {
        // The checks here do not stop the test, so callers have to test the result for null
        // themselves.
        auto *t = Run<TEquidistantSubAction>("Equidistant");
        if (!t)
            return nullptr;
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите исходный контур"));
        EXPECT_FALSE(t->ApplyButton()->Visible());
        ClickFree(At(50, 50));
        EXPECT_EQ(t->Src().Count(), 4);
        EXPECT_TRUE(t->ApplyButton()->Visible()) << "offered while something is picked";
        Btn(t->ApplyButton())->Click();
        EXPECT_TRUE(t->Confirmed());
        EXPECT_FALSE(t->ApplyButton()->Visible());
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите положение эквидистанты"));
        return t;
    }
};
} // namespace

TEST_F(EquidistantTool, AddsTheOffsetTowardsTheCursorAsOneStep)
{
    struct Case
    {
        const char *Name;
        T2DPoint Cursor;
        bool Sharp, Remove;
        const char *Typed;   // a typed distance adds at once, no click
        double Offset;       // signed: inwards is positive
        int Arcs;
    } cases[] = {
        {"inside, sharp: a smaller square", {50, 20}, true, false, nullptr, 20, 0},
        {"outside, rounded: arcs at the corners", {50, -10}, false, false, nullptr, -10, 4},
        {"typed, replacing the source", {50, 30}, true, true, "5", 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        TEquidistantSubAction *t = Confirmed();
        ASSERT_NE(t, nullptr);
        Btn(c.Sharp ? t->CornerButton() : t->RoundingButton())->Click();
        EXPECT_EQ(t->Mode(), c.Sharp ? TEquidistantCorner::Sharp : TEquidistantCorner::Rounded);
        // The button toggles and the tool remembers the setting, so a case placed after this one
        // could not count on removal being off.
        if (c.Remove)
            Btn(t->RemoveSrcButton())->Click();
        const int steps = Steps();
        MoveTo(At(c.Cursor.x, c.Cursor.y));
        if (!c.Typed) {
            EXPECT_NEAR(t->OffsetField()->Value(), std::abs(c.Offset), 1e-6) << "the distance to the cursor is shown";
            ClickAt(At(c.Cursor.x, c.Cursor.y));
        } else
            ASSERT_TRUE(Field(t->OffsetField())->Type(QString::fromLatin1(c.Typed)));
        EXPECT_EQ(Steps(), steps + 1);
        // Source, offset lines and arcs: 4 + 4 + 4 = 12 when rounded outside, 0 + 4 + 0 = 4 when
        // the source is replaced.
        ASSERT_EQ(Cont().Count(), (c.Remove ? 0 : 4) + 4 + c.Arcs);
        // Inwards by 20 gives lo = 20 and hi = 80, the ends of each new side. Outwards by 10 gives
        // -10 and 110, but rounded sides keep their length, 0..100, with arcs filling the corners;
        // hence the clamping below.
        const double lo = c.Offset, hi = 100 - c.Offset;
        EXPECT_TRUE(FindLine({std::max(lo, 0.0), lo}, {std::min(hi, 100.0), lo}));
        EXPECT_TRUE(FindLine({hi, std::max(lo, 0.0)}, {hi, std::min(hi, 100.0)}));
        EXPECT_EQ(FindLine({0, 0}, {100, 0}) != nullptr, !c.Remove);
        // Back to picking; the tool stays for the next offset.
        EXPECT_EQ(Tool<TEquidistantSubAction>(), t);
        EXPECT_FALSE(t->Confirmed());
        EXPECT_EQ(t->Src().Count(), 0);
        EXPECT_EQ(t->Dest().Count(), 0);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите исходный контур"));
        // Also brings back a removed source, as removal and addition are one step.
        Cont().Undo();
        EXPECT_EQ(Cont().Count(), 4);
        EXPECT_TRUE(FindLine({0, 0}, {100, 0}));
    }
}

TEST_F(EquidistantTool, NothingIsAddedWithoutAConfirmedContourOrADistance)
{
    auto *t = Run<TEquidistantSubAction>("Equidistant");
    ASSERT_NE(t, nullptr);
    // Compared at the very end: picking, confirming and previewing must leave no history.
    const int steps = Steps();
    // A distance typed while picking waits: the contour under the cursor is
    // not toggled by it.
    MoveFree(At(50, 50));
    ASSERT_TRUE(Field(t->OffsetField())->Type(QStringLiteral("10")));
    EXPECT_EQ(t->Src().Count(), 0);
    EXPECT_FALSE(t->Confirmed());
    Btn(t->ApplyButton())->Click();
    EXPECT_FALSE(t->Confirmed()) << "nothing picked, nothing to confirm";
    // Switching the picking mode drops the confirmed contour and its offset.
    ClickFree(At(50, 50));
    Btn(t->ApplyButton())->Click();
    ASSERT_TRUE(t->Confirmed());
    MoveFree(At(50, 30));
    EXPECT_EQ(t->Dest().Count(), 4);
    Btn(t->SelectElemButton())->Click();
    EXPECT_FALSE(t->Confirmed());
    EXPECT_EQ(t->Dest().Count(), 0);
    EXPECT_FALSE(t->ApplyButton()->Visible());
    // A zero distance lays nothing over the source.
    Btn(t->SelectPointButton())->Click();
    ClickFree(At(50, 50));
    Btn(t->ApplyButton())->Click();
    ASSERT_TRUE(t->Confirmed());
    ASSERT_TRUE(Field(t->OffsetField())->Type(QStringLiteral("0")));
    EXPECT_EQ(t->Dest().Count(), 0);
    EXPECT_TRUE(t->Confirmed());
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Cont().Count(), 4);
}

TEST_F(EquidistantTool, RemembersModeOffsetAndRemoval)
{
    auto *t = Run<TEquidistantSubAction>("Equidistant");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Mode(), TEquidistantCorner::Rounded);
    EXPECT_TRUE(t->RoundingButton()->Checked());
    Btn(t->CornerButton())->Click();
    Btn(t->RemoveSrcButton())->Click();
    t->OffsetField()->SetValue(7.5);
    // Starting another tool ends this one, and its settings are read from Storage afterwards. t
    // must not be used until it is assigned again.
    Ed()->AddLine();
    const TXmlNode n = Storage.NodeByName(QStringLiteral("TEquidistantSubAction"), false);
    // The fallback values 0, 0 and false differ from what is expected, so a missing entry cannot
    // pass.
    EXPECT_EQ(n.ReadInteger("Mode", 0), 1);
    EXPECT_EQ(n.ReadFloat("Offset", 0), 7.5);
    EXPECT_TRUE(n.ReadBool("Remove", false));
    t = Run<TEquidistantSubAction>("Equidistant");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Mode(), TEquidistantCorner::Sharp);
    EXPECT_TRUE(t->CornerButton()->Checked());
    EXPECT_FALSE(t->RoundingButton()->Checked());
    EXPECT_TRUE(t->RemoveSrcButton()->Checked());
    EXPECT_EQ(t->OffsetField()->Value(), 7.5);
}
