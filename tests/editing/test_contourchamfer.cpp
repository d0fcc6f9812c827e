// The chamfer tool on the corners of a square, checked by the distances of
// the new ends from the corner.
#include "ContourToolFixture.h"

#include "editing/ContourChamferTool.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

namespace {
// Drives the chamfer tool by clicks and typed values on a square contour, and measures the new
// ends from the corner in object coordinates. SetUp and the loops over cases call Restart, so a
// case starts on an uncut square. Panel values are typed before the two picks, because the second
// pick applies the chamfer at once if the lengths fit. Element 0 is the bottom side, element 1 the
// right side, and a new face is appended last.
struct Chamfer : ContourToolFixture
{
    void SetUp() override { Restart(); }
    // The qualified name is needed: this method hides the fixture's template of the same name.
    TFlatFaceSubAction *Run() { return ContourToolFixture::Run<TFlatFaceSubAction>("AddFlatFace"); }
    // Picks the bottom side, then the right one, near the corner (100, 0).
    void PickCorner()
    {
        // The clicks land half a unit off the sides and away from their middles, which are
        // snapping points. The order matters: the first length belongs to the side picked first.
        ClickFree(At(60, 0.5));
        ClickFree(At(99.5, 60));
    }
    void Restart()
    {
        Build([this](T2DElemList &) { SquareWithArc(); });
    }
    // Looks the element up again at each call, so it stays usable after an undo or a rebuild.
    // After a side has been deleted the indexes no longer mean the same sides.
    const T2DLine &Line(int I) const { return Cont().Objects(I)->AsLine(); }
};
} // namespace

TEST_F(Chamfer, TwoLengthsTrimAndUndoInOneStep)
{
    auto *t = Run();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первый отрезок"));
    const int steps = Cont().HistoryCount();
    PickCorner();
    ASSERT_EQ(Cont().Count(), 5);
    // Trimming two sides and adding the face make one history step, so the single Undo below
    // restores the corner and removes the face.
    EXPECT_EQ(Cont().HistoryCount(), steps + 1);
    // With the starting lengths of 20 the bottom side ends at 100 - 20 = 80, and the right side
    // begins at height 20.
    ExpectPoint(ToObject(Line(0).Pos2), T2DPoint{80, 0}, 1e-9);
    ExpectPoint(ToObject(Line(1).Pos1), T2DPoint{100, 20}, 1e-9);
    const T2DLine &face = Cont().Last()->AsLine();
    ExpectPoint(ToObject(face.Pos1), T2DPoint{80, 0}, 1e-9);
    ExpectPoint(ToObject(face.Pos2), T2DPoint{100, 20}, 1e-9);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первый отрезок"));
    Cont().Undo();
    ASSERT_EQ(Cont().Count(), 4);
    ExpectPoint(ToObject(Line(0).Pos2), T2DPoint{100, 0}, 1e-9);
    ExpectPoint(ToObject(Line(1).Pos1), T2DPoint{100, 0}, 1e-9);
}

TEST_F(Chamfer, OutcomesOfTheSecondPick)
{
    struct Case
    {
        const char *Name;
        bool Cut;
        double L1, L2;
        int Count;          // elements after the pick
        bool Waits;         // no chamfer: both picks kept
        // A value of -1 skips the check, because Line(0) is then no longer the bottom side.
        double BottomEnd;   // x of the bottom side's right end, when it survives
    } cases[] = {
        {"untrimmed", false, 20, 20, 5, false, 100},
        {"whole length deletes the side", true, 100, 30, 4, false, -1},
        {"too long", true, 120, 20, 4, true, 100},
        {"zero lengths", true, 0, 0, 4, true, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        auto *t = Run();
        // The button toggles and the tool remembers its panel from the case before, so it is
        // clicked only when its state differs from the wanted one.
        if (t->CutEndsButton()->Checked() != c.Cut)
            Btn(t->CutEndsButton())->Click();
        Field(t->Length1Field())->Type(QString::number(c.L1));
        Field(t->Length2Field())->Type(QString::number(c.L2));
        const int steps = Cont().HistoryCount();
        PickCorner();
        // The square has 4 elements. Untrimmed gives 4 + 1 = 5; a cut of the whole 100 removes the
        // side and adds the face, 4 - 1 + 1 = 4. A refused chamfer also leaves 4, so the history
        // and the second pick tell these two apart.
        EXPECT_EQ(Cont().Count(), c.Count);
        EXPECT_EQ(Cont().HistoryCount(), steps + (c.Waits ? 0 : 1));
        EXPECT_EQ(t->SecondPick() != nullptr, c.Waits);
        if (c.BottomEnd >= 0) {
            EXPECT_NEAR(ToObject(Line(0).Pos2).x, c.BottomEnd, 1e-9);
        }
        if (c.Waits) {
            // Clicks take nothing more; the prompt asks for the chamfer.
            EXPECT_EQ(t->Hint(), QStringLiteral("Укажите требуемую фаску"));
            // This click is on the left side, which neither pick has taken, so it would be
            // accepted if the tool were still picking.
            ClickFree(At(1, 50));
            EXPECT_EQ(Cont().HistoryCount(), steps);
            // A fitting length shows the chamfer, yet only cancelling leaves.
            Field(t->Length1Field())->Type(QStringLiteral("10"));
            Field(t->Length2Field())->Type(QStringLiteral("10"));
            EXPECT_NE(t->FlatFace(), nullptr);
            EXPECT_EQ(Cont().HistoryCount(), steps);
        }
    }
}

TEST_F(Chamfer, LengthAndAngleIsMirrorSymmetric)
{
    // At the right corner (100, 0) and at its mirror (0, 0): 45° and 20
    // put both ends 20 from the corner; 30° puts the first at 20·tan 30°.
    struct Case
    {
        // Near is the expected distance of the face's first end from the corner. For 60° it is
        // about 34.6, still well within the side of 100.
        double Angle, Near;
    } cases[] = {{45, 20}, {30, 20 * std::tan(M_PI / 6)}, {60, 20 * std::tan(M_PI / 3)}};
    for (const Case &c : cases)
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Angle << (mirrored ? " mirrored" : ""));
            Restart();
            auto *t = Run();
            Btn(t->LengthAngleButton())->Click();
            EXPECT_FALSE(t->TwoLengthMode());
            // In this mode the typed length is measured along the side picked second; the cut on
            // the first side follows from the angle.
            Field(t->Length1Field())->Type(QStringLiteral("20"));
            Field(t->AngleField())->Type(QString::number(c.Angle));
            const T2DPoint corner = mirrored ? T2DPoint{0, 0} : T2DPoint{100, 0};
            // The mirrored clicks replace x by 100 - x: 60 becomes 40 and 99.5 becomes 0.5. The
            // bottom side is picked first in both cases.
            ClickFree(At(mirrored ? 40 : 60, 0.5));
            ClickFree(At(mirrored ? 0.5 : 99.5, 60));
            ASSERT_EQ(Cont().Count(), 5);
            const T2DLine &face = Cont().Last()->AsLine();
            EXPECT_NEAR(Distance2D(ToObject(face.Pos1), corner), c.Near, 1e-9);
            // Distance alone would allow a whole circle around the corner; the coordinate check
            // puts the end on its side.
            EXPECT_NEAR(ToObject(face.Pos1).y, 0, 1e-9);
            EXPECT_NEAR(Distance2D(ToObject(face.Pos2), corner), 20, 1e-9);
            EXPECT_NEAR(ToObject(face.Pos2).x, corner.x, 1e-9);
        }
}

TEST_F(Chamfer, RemembersItsPanel)
{
    auto *t = Run();
    Btn(t->LengthAngleButton())->Click();
    Field(t->Length1Field())->Type(QStringLiteral("15"));
    Field(t->AngleField())->Type(QStringLiteral("30"));
    Btn(t->CutEndsButton())->Click();
    // Ending the tool writes its panel to Storage, so this must come before the node is read.
    // Nothing has been picked, so one Esc is enough.
    Drive.Key(VK_ESCAPE);
    TXmlNode n = Storage.NodeByName(QStringLiteral("TFlatFaceSubAction"), false);
    ASSERT_TRUE(n);
    EXPECT_FALSE(n.ReadBool("Mode", false));   // a missing key reads as false
    EXPECT_DOUBLE_EQ(n.ReadFloat("L1", 0), 15);
    // L2 was not typed: its starting value of 20 is saved even though the length and angle mode
    // hides the field.
    EXPECT_DOUBLE_EQ(n.ReadFloat("L2", 0), 20);
    EXPECT_DOUBLE_EQ(n.ReadFloat("Angle", 0), 30);
    EXPECT_FALSE(n.ReadBool("CutEnds", false));
    // A second tool must take its panel from the saved node. The earlier pointer belongs to the
    // ended tool and is replaced here.
    t = Run();
    EXPECT_FALSE(t->TwoLengthMode());
    EXPECT_TRUE(t->LengthAngleButton()->Checked());
    EXPECT_FALSE(t->Length2Field()->Visible());
    EXPECT_TRUE(t->AngleField()->Visible());
    EXPECT_DOUBLE_EQ(t->Length1Field()->Value(), 15);
    EXPECT_FALSE(t->CutEndsButton()->Checked());
}
