// Chains of lines and arcs, regular polygons and perpendiculars, driven by
// clicks and typed values; results are checked by lengths, angles and
// distances worked out here.
#include "ContourToolFixture.h"

#include "editing/ContourSequenceTools.h"
#include "platform/NativeXml.h"

namespace {
struct SequenceTools : ContourToolFixture
{
    void SetUp() override
    {
        Build([](T2DElemList &L) {
            L.AddLine(0, 0, 100, 0);
            L.AddCircle(200, 0, 20);
            L.AddArc(T2DPoint{300, 50}, T2DPoint{300, -50}, T2DPoint{300, 0}, false);
        });
    }
    // The elements added after the first Base ones.
    const T2DElement *Added(int I) const { return Cont().Objects(Base + I); }
    int AddedCount() const { return Cont().Count() - Base; }
    int Base = 3;
};

double Len(const T2DElement *E)
{
    return E->ObjLength();
}
} // namespace

TEST_F(SequenceTools, ThreeLinesAndCloseMakeFourSteps)
{
    auto *t = Run<TAddSequenceSubAction>("AddSequence");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало линии"));
    EXPECT_FALSE(t->CloseButton()->Enabled());
    const int steps = Steps();
    const T2DPoint pts[] = {At(0, 50), At(60, 50), At(60, 90), At(10, 110)};
    ClickAt(pts[0]);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите конец линии"));
    EXPECT_TRUE(t->LengthField()->Visible());
    EXPECT_FALSE(t->CloseButton()->Enabled());
    for (int i = 1; i < 4; ++i)
        ClickAt(pts[i]);
    ASSERT_EQ(AddedCount(), 3);
    EXPECT_EQ(Steps(), steps + 3);
    EXPECT_TRUE(t->CloseButton()->Enabled());
    EXPECT_TRUE(t->CloseMenu()->Enabled());
    Btn(t->CloseButton())->Click();
    ASSERT_EQ(AddedCount(), 4);
    EXPECT_EQ(Steps(), steps + 4);
    for (int i = 0; i < 4; ++i) {
        ExpectPoint(Added(i)->AsLine().Pos1, pts[i]);
        ExpectPoint(Added(i)->AsLine().Pos2, pts[(i + 1) % 4]);
    }
    EXPECT_FALSE(t->ChainStarted());
    EXPECT_FALSE(t->CloseButton()->Enabled());
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало линии"));
    // The next click starts a new chain.
    ClickAt(At(0, 200));
    EXPECT_TRUE(t->ChainStarted());
    EXPECT_EQ(AddedCount(), 4);
}

TEST_F(SequenceTools, TypedLengthAndAngleAddALineAtOnce)
{
    auto *t = Run<TAddSequenceSubAction>("AddSequence");
    ASSERT_NE(t, nullptr);
    const T2DPoint p = At(20, 20);
    ClickAt(p);
    View.Tick += 1000;
    ASSERT_TRUE(Field(t->LengthField())->Type(QStringLiteral("100")));
    EXPECT_EQ(AddedCount(), 0) << "the angle is not typed yet";
    View.Tick += 1000;
    ASSERT_TRUE(Field(t->AngleField())->Type(QStringLiteral("90")));
    ASSERT_EQ(AddedCount(), 1);
    const T2DLine &l = Added(0)->AsLine();
    ExpectPoint(l.Pos1, p);
    ExpectPoint(l.Pos2, p + T2DPoint{0, 100});
    // The chain goes on from the end, and the fields are free again.
    ExpectPoint(t->LastPoint(), p + T2DPoint{0, 100});
    EXPECT_FALSE(t->LengthField()->Fixed());
    EXPECT_FALSE(t->AngleField()->Fixed());
}

TEST_F(SequenceTools, ArcsThroughThreePointsAndTheLengthLimit)
{
    auto *t = Run<TAddSequenceSubAction>("AddSequence");
    ASSERT_NE(t, nullptr);
    Btn(t->ArcButton())->Click();
    EXPECT_EQ(t->Mode(), asmArc);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало дуги"));
    const int steps = Steps();
    // Three points on one line: no arc, nothing added.
    ClickAt(At(0, 50));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите середину дуги"));
    ClickAt(At(10, 50));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите конец дуги"));
    MoveTo(At(20, 50));
    EXPECT_EQ(t->Preview(), nullptr);
    ClickAt(At(20, 50));
    EXPECT_EQ(AddedCount(), 0);
    // The middle point stays: an arc from (0, 50) through (10, 50) to (10, 60).
    ClickAt(At(10, 60));
    ASSERT_EQ(AddedCount(), 1);
    ASSERT_TRUE(Added(0)->IsArc());
    ExpectPoint(Added(0)->AsArc().Center, At(5, 55));
    EXPECT_NEAR(Added(0)->DistanceToPoint(At(10, 50)), 0, 1e-9);
    ExpectPoint(t->LastPoint(), At(10, 60));
    EXPECT_EQ(Steps(), steps + 1);
    // Closing with no middle point draws a straight line back.
    Btn(t->CloseButton())->Click();
    ASSERT_EQ(AddedCount(), 2);
    EXPECT_TRUE(Added(1)->IsLine());
    EXPECT_NEAR(Len(Added(1)), std::sqrt(200.0), 1e-9);
    // The mode is remembered.
    Ed()->AddLine();
    EXPECT_EQ(Storage.NodeByName(QStringLiteral("TAddSequenceSubAction"), false).ReadInteger("Mode", -1), 1);
    t = Run<TAddSequenceSubAction>("AddSequence");
    EXPECT_EQ(t->Mode(), asmArc);
    EXPECT_TRUE(t->ArcButton()->Checked());
    // In line mode the length limit shortens lines, but closing is exact.
    Btn(t->LineButton())->Click();
    Ed()->LineMaxLength = 30;
    ClickAt(At(0, 200));
    ClickAt(At(100, 200));
    ASSERT_EQ(AddedCount(), 3);
    EXPECT_NEAR(Len(Added(2)), 30, 1e-9);
    ClickAt(At(30, 240));
    ASSERT_EQ(AddedCount(), 4);
    EXPECT_NEAR(Len(Added(3)), 30, 1e-9);
    Btn(t->CloseButton())->Click();
    ASSERT_EQ(AddedCount(), 5);
    ExpectPoint(Added(4)->AsLine().Pos2, At(0, 200));
}

TEST_F(SequenceTools, PolygonsInscribedAndCircumscribed)
{
    auto *t = Run<TAddPolygonSubAction>("AddPolygon");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите центр многоугольника"));
    EXPECT_EQ(t->InnerButton()->Caption(), QStringLiteral("Вписанный многоугольник"));
    EXPECT_FALSE(t->VertexCountField()->AutoFocus());
    EXPECT_EQ(t->VertexCountField()->Value(), 6);
    const int steps = Steps();
    // Circumscribed square about the circle of radius 10: side 20.
    Btn(t->OuterButton())->Click();
    const T2DPoint c = At(50, 50);
    ClickAt(c);
    EXPECT_EQ(t->Hint(), QStringLiteral("Задайте радиус и угол"));
    static_cast<TFakeDynInteger *>(t->VertexCountField())->Type(QStringLiteral("4"));
    ClickAt(c + T2DPoint{10, 0});
    ASSERT_EQ(AddedCount(), 4);
    EXPECT_EQ(Steps(), steps + 1) << "one step for the whole polygon";
    for (int i = 0; i < 4; ++i) {
        const T2DLine &l = Added(i)->AsLine();
        EXPECT_NEAR(Len(&l), 20, 1e-9);
        EXPECT_NEAR(DistanceToLine2D(c, l.Pos1, l.NormDir()), 10, 1e-9);
    }
    EXPECT_TRUE(t->VertexCountField()->AutoFocus());
    // "N" of 2 becomes 3, a typed "D" of 0 becomes 10; with the angle typed
    // too the inscribed triangle goes in at once.
    Btn(t->InnerButton())->Click();
    ClickAt(c);
    auto *n = static_cast<TFakeDynInteger *>(t->VertexCountField());
    n->Type(QStringLiteral("2"));
    EXPECT_EQ(n->Value(), 3);
    Field(t->DiameterField())->Type(QStringLiteral("0"));
    EXPECT_EQ(t->DiameterField()->Value(), 10);
    View.Tick += 1000;
    Field(t->AngleField())->Type(QStringLiteral("90"));
    ASSERT_EQ(AddedCount(), 7);
    for (int i = 4; i < 7; ++i) {
        EXPECT_NEAR(Distance2D(Added(i)->AsLine().Pos1, c), 5, 1e-9);
        EXPECT_NEAR(Len(Added(i)), 5 * std::sqrt(3.0), 1e-9);
    }
    ExpectPoint(Added(4)->AsLine().Pos1, c + T2DPoint{0, 5});
    // The kind is remembered.
    Btn(t->OuterButton())->Click();
    Ed()->AddLine();
    EXPECT_FALSE(Storage.NodeByName(QStringLiteral("TAddPolygonSubAction"), false).ReadBool("Inner", true));
    t = Run<TAddPolygonSubAction>("AddPolygon");
    EXPECT_TRUE(t->OuterButton()->Checked());
    EXPECT_FALSE(t->Inner());
}

TEST_F(SequenceTools, PerpendicularsToALineACircleAndAnArc)
{
    auto *t = Run<TAddPerpendicularSubAction>("AddPerpendicular");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент, к которому построить нормаль"));
    struct Case
    {
        T2DPoint Pick, From, Foot;   // object coordinates
    } cases[] = {
        {{50, 1}, {30, 40}, {30, 0}},          // a line
        {{200, 19}, {240, 30}, {216, 12}},     // a circle from outside: on the line through the centre
        {{200, 19}, {200, 20}, {200, 20}},     // on the circle: nothing (no zero-length segment)
        {{349, 0}, {310, 0}, {350, 0}},        // an arc from inside (its carrier)
    };
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.From.x);
        ClickFree(At(c.Pick.x, c.Pick.y));
        ASSERT_NE(t->Element(), nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Введите конечную точку отрезка или длину"));
        ClickAt(At(c.From.x, c.From.y));
        if (Distance2D(c.From, c.Foot) > 0.001) {
            ASSERT_EQ(AddedCount(), ++added);
            const T2DLine &l = Added(added - 1)->AsLine();
            ExpectPoint(l.Pos1, At(c.From.x, c.From.y));
            ExpectPoint(l.Pos2, At(c.Foot.x, c.Foot.y));
            EXPECT_TRUE(t->ApplyMenu()->Visible());
        } else
            EXPECT_EQ(AddedCount(), added);
        EXPECT_NE(t->Element(), nullptr) << "the element stays chosen";
        Btn(t->ApplyMenu())->Click();
        EXPECT_EQ(t->Element(), nullptr);
        EXPECT_FALSE(t->ApplyMenu()->Visible());
    }
}

TEST_F(SequenceTools, PerpendicularOfATypedLength)
{
    auto *t = Run<TAddPerpendicularSubAction>("AddPerpendicular");
    ASSERT_NE(t, nullptr);
    ClickFree(At(50, 1));
    MoveTo(At(30, 10));
    const int steps = Steps();
    View.Tick += 1000;
    ASSERT_TRUE(Field(t->LengthField())->Type(QStringLiteral("50")));
    ASSERT_EQ(AddedCount(), 1);
    EXPECT_EQ(Steps(), steps + 1);
    const T2DLine &l = Added(0)->AsLine();
    ExpectPoint(l.Pos1, At(30, 50));
    ExpectPoint(l.Pos2, At(30, 0));
    // On the element itself a typed length has no side: nothing is added.
    MoveTo(At(70, 0));
    ClickAt(At(70, 0));
    EXPECT_EQ(AddedCount(), 1);
    // An ellipse is not offered.
    Btn(t->ApplyMenu())->Click();
    auto *el = new T2DEllipse();
    el->Center = At(50, 200);
    el->MajorRadius = 20;
    el->MinorRadius = 10;
    Cont().Add(el);
    ClickFree(el->Center + T2DPoint{20, 0});
    EXPECT_EQ(t->Element(), nullptr);
}
