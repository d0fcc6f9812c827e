// Dividing elements into parts and cutting out between two points, checked
// against the division and cut points worked out here.
#include "ContourToolFixture.h"

#include "NullDialogs.h"

#include "editing/ContourDivideTools.h"
#include "editing/ContourToolConsts.h"
#include "platform/NativeXml.h"

namespace {
// Drives the element-dividing and cut-out tools through scripted clicks and typed values, then
// checks the resulting contour. Each test builds a contour in object coordinates, starts a tool by
// its command name, sets the part count or mode where needed, and only then clicks, because the
// click acts with the settings in force. Clicks pass through At into the sketch's axes, and
// results come back through ToObject before they are compared. The step count read before an
// action shows whether that action entered the history and how often.
struct Divide : ContourToolFixture
{
    // An element of the contour running from A to B (object coordinates).
    bool Has(T2DElementType Kind, const T2DPoint &A, const T2DPoint &B) const
    {
        // Kind must be etLine or etArc: whatever is not a line is read as an arc below, so the
        // kind filter has to come before the ends are read.
        for (const T2DElement *e : Cont()) {
            if (e->ElType() != Kind)
                continue;
            T2DPoint a, b;
            if (e->IsLine())
                a = e->AsLine().Pos1, b = e->AsLine().Pos2;
            else
                a = e->AsArc().Pos1, b = e->AsArc().Pos2;
            // The ends are compared in order, so a piece running from B to A does not count. A
            // division that reversed its parts would therefore fail. The tolerance absorbs
            // rounding from the conversion to the sketch and back.
            if (Distance2D(ToObject(a), A) < 1e-7 && Distance2D(ToObject(b), B) < 1e-7)
                return true;
        }
        return false;
    }
    static void Line90(T2DElemList &L) { L.AddLine(0, 0, 90, 0); }
};

T2DPoint OnCircle(double Cx, double Cy, double R, double Deg)
{
    // Deg is turned into radians here; for example centre (50, 50), radius 50 and 90 degrees give
    // (50, 100).
    return PolarPoint2D(T2DPoint{Cx, Cy}, R, Deg * M_PI / 180);
}
} // namespace

TEST_F(Divide, LineIntoPartsOrMarkedPoints)
{
    Build(Line90);
    auto *t = Run<TCutElemNPartsSubAction>("CutElemNParts");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Count(), 6);
    EXPECT_FALSE(t->Divides());
    EXPECT_TRUE(t->PointsButton()->Checked());
    static_cast<TFakeDynInteger *>(t->CountField())->Type(QStringLiteral("3"));
    // Marking: four binding points, no history step.
    const int steps = Steps(), marks = Ed()->BindPoints2D().Count();
    // With three parts over 90 units the marks fall at 0, 30, 60 and 90: one more than the parts,
    // since both ends are marked too.
    ClickFree(At(45, 0));
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Cont().Count(), 1);
    ASSERT_EQ(Ed()->BindPoints2D().Count(), marks + 4);
    T2DPoint q;
    for (double x : {0, 30, 60, 90})
        EXPECT_TRUE(Ed()->BindPoints2D().FindClosestPoint(At(x, 0), 1e-9, q)) << x;
    // Dividing: three lines in one step.
    Btn(t->DivideButton())->Click();
    // The two mode buttons exclude each other, so pressing one must release the other.
    EXPECT_TRUE(t->Divides());
    EXPECT_FALSE(t->PointsButton()->Checked());
    ClickFree(At(15, 0));
    // Marking added no step, so the value read before it still serves as the base here.
    EXPECT_EQ(Steps(), steps + 1);
    ASSERT_EQ(Cont().Count(), 3);
    EXPECT_TRUE(Has(etLine, {0, 0}, {30, 0}));
    EXPECT_TRUE(Has(etLine, {30, 0}, {60, 0}));
    EXPECT_TRUE(Has(etLine, {60, 0}, {90, 0}));
    // One undo must bring back the single line; had each part been recorded separately, pieces
    // would remain.
    Cont().Undo();
    EXPECT_EQ(Cont().Count(), 1);
}

TEST_F(Divide, CountsThatCannotBeUsed)
{
    Build(Line90);
    auto *t = Run<TCutElemNPartsSubAction>("CutElemNParts");
    Btn(t->DivideButton())->Click();
    auto *count = static_cast<TFakeDynInteger *>(t->CountField());
    count->Type(QStringLiteral("1"));
    // A count of 1 would divide nothing, so it is raised to 2, and the field must show the
    // corrected value as well.
    EXPECT_EQ(t->Count(), 2);
    EXPECT_EQ(count->Value(), 2);
    // A count beyond the field's bounds is refused (the message is checked
    // with the other tools' counts); the tool divides by the count it had.
    {
        // The recorder spans both entries, so the single text also proves that typing 3 raised no
        // message.
        TBoxRecorder boxes;
        count->Type(QStringLiteral("3"));
        count->Type(QStringLiteral("100000"));
        EXPECT_EQ(boxes.Texts.size(), 1);
    }
    EXPECT_EQ(t->Count(), 3);
    ClickFree(At(45, 0));
    EXPECT_EQ(Cont().Count(), 3);
    // Parts below the tolerance are refused, not made.
    Build([](T2DElemList &L) { L.AddLine(0, 0, 0.5, 0); });
    t = Run<TCutElemNPartsSubAction>("CutElemNParts");
    Btn(t->DivideButton())->Click();
    // The largest allowed count on a line of 0.5 gives parts of 0.5 / MaxDivideParts, so the count
    // itself is accepted and the refusal comes from the part length at the click.
    static_cast<TFakeDynInteger *>(t->CountField())->Type(QString::number(MaxDivideParts));
    const int steps = Steps();
    ClickFree(At(0.25, 0));
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Cont().Count(), 1);
    EXPECT_EQ(t->HintKind(), imkError);
}

TEST_F(Divide, ArcsAndCircles)
{
    Build([](T2DElemList &l) {
        l.AddArc(T2DPoint{100, 0}, T2DPoint{0, 0}, T2DPoint{50, 0}, true);
        l.Add(new T2DCircle(T2DPoint{300, 0}, 40));
    });
    // ArcCenter is the middle point on the curve, not the centre (50, 0). It is read before the
    // division because the click then replaces this arc by two halves, and it serves as both the
    // pick point and the expected joint.
    const T2DPoint mid = ToObject(Cont().Objects(0)->AsArc().ArcCenter());
    auto *t = Run<TCutElemNPartsSubAction>("CutElemNParts");
    Btn(t->DivideButton())->Click();
    static_cast<TFakeDynInteger *>(t->CountField())->Type(QStringLiteral("2"));
    ClickFree(At(mid.x, mid.y));
    ASSERT_EQ(Cont().Count(), 3);
    EXPECT_TRUE(Has(etArc, {100, 0}, mid));
    EXPECT_TRUE(Has(etArc, mid, {0, 0}));
    // A circle asks for the start angle; typing it divides at once.
    static_cast<TFakeDynInteger *>(t->CountField())->Type(QStringLiteral("4"));
    const int steps = Steps();
    // Unlike a line or an arc, a circle has no start to count parts from, so this click only
    // selects it and leaves the history alone.
    ClickFree(At(300, 40));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начальный угол разбиения"));
    EXPECT_TRUE(t->AngleField()->Visible());
    EXPECT_EQ(Steps(), steps);
    View.Tick += 1000;   // the typed value's click is no double click
    Field(t->AngleField())->Type(QStringLiteral("30"));
    EXPECT_EQ(Steps(), steps + 1);
    // Two half arcs from the first division plus four quarters make six.
    ASSERT_EQ(Cont().Count(), 6);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The angle is read in the sketch's own axes.
        const T2DPoint c = At(300, 0);
        // The quarters run from 30 to 120 degrees and so on, the last from 300 to 390, which
        // closes the circle at 30. The points are computed about the centre in sketch axes and
        // converted afterwards; angles taken in object axes would miss when the plane is turned or
        // mirrored.
        EXPECT_TRUE(Has(etArc, ToObject(PolarPoint2D(c, 40, (30 + 90 * i) * M_PI / 180)),
                        ToObject(PolarPoint2D(c, 40, (120 + 90 * i) * M_PI / 180))));
    }
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент"));
}

TEST_F(Divide, RemembersModeOnlyWhenDividing)
{
    Build(Line90);
    auto *t = Run<TCutElemNPartsSubAction>("CutElemNParts");
    static_cast<TFakeDynInteger *>(t->CountField())->Type(QStringLiteral("4"));
    // Starting another tool ends this one, and its settings must be in the storage by then.
    Ed()->RunCommand(QStringLiteral("CutElem2Points"));
    TXmlNode n = Storage.NodeByName(QStringLiteral("TCutElemNPartsSubAction"), true);
    EXPECT_FALSE(n.HasAttribute("Mode")) << "marking is not written";
    EXPECT_EQ(n.ReadInteger("Count", 0), 4);
    t = Run<TCutElemNPartsSubAction>("CutElemNParts");
    EXPECT_EQ(t->Count(), 4);
    Btn(t->DivideButton())->Click();
    Ed()->RunCommand(QStringLiteral("CutElem2Points"));
    t = Run<TCutElemNPartsSubAction>("CutElemNParts");
    // The mode was written this time because the tool was left while dividing; both the state and
    // its button must follow it.
    EXPECT_TRUE(t->Divides());
    EXPECT_TRUE(t->DivideButton()->Checked());
}

TEST_F(Divide, CutOutBetweenTwoPointsInEitherOrder)
{
    // A 270° arc about (50, 50) from (50, 0): the points at 90° and 150°
    // lie in that order along it though the later one is nearer its start.
    const auto arc270 = [](T2DElemList &l) { l.AddArc(T2DPoint{50, 0}, T2DPoint{0, 50}, T2DPoint{50, 50}, true); };
    // Measured from the start (50, 0), the 90 degree point is 100 away in a straight line and the
    // 150 degree point about 86.6, so sorting by distance would swap them.
    const T2DPoint a90 = OnCircle(50, 50, 50, 90), a150 = OnCircle(50, 50, 50, 150);
    struct Case
    {
        const char *Name;
        std::function<void(T2DElemList &)> Fill;
        T2DPoint Pick, P1, P2;
        T2DElementType Kind;
        // The pieces expected to remain, each in the source's direction; their number is also the
        // expected element count.
        std::vector<std::pair<T2DPoint, T2DPoint>> Left;
    } cases[] = {
        {"line", Line90, {45, 0}, {30, 0}, {70, 0}, etLine, {{{0, 0}, {30, 0}}, {{70, 0}, {90, 0}}}},
        {"line, reversed", Line90, {45, 0}, {70, 0}, {30, 0}, etLine, {{{0, 0}, {30, 0}}, {{70, 0}, {90, 0}}}},
        {"line, one point beyond its end", Line90, {45, 0}, {30, 0}, {120, 0}, etLine, {{{0, 0}, {30, 0}}}},
        {"arc over a half turn", arc270, {100, 50}, a90, a150, etArc, {{{50, 0}, a90}, {a150, {0, 50}}}},
        {"arc, reversed", arc270, {100, 50}, a150, a90, etArc, {{{50, 0}, a90}, {a150, {0, 50}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Build(c.Fill);
        auto *t = Run<TCutElem2Points>("CutElem2Points");
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент"));
        const int steps = Steps();
        ClickFree(At(c.Pick.x, c.Pick.y));
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первую точку"));
        ClickAt(At(c.P1.x, c.P1.y));
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите вторую точку"));
        ClickAt(At(c.P2.x, c.P2.y));
        // Picking the element and the first point records nothing; the second point makes the
        // whole cut as one step.
        EXPECT_EQ(Steps(), steps + 1);
        ASSERT_EQ(Cont().Count(), int(c.Left.size()));
        for (const auto &[a, b] : c.Left)
            EXPECT_TRUE(Has(c.Kind, a, b)) << a.x << "," << a.y << " " << b.x << "," << b.y;
        // The tool is back at picking an element, ready for another cut.
        EXPECT_EQ(t->Step(), 0);
    }
}

TEST_F(Divide, CircleSplitThenBothArcsKept)
{
    Build([](T2DElemList &l) { l.Add(new T2DCircle(T2DPoint{0, 0}, 40)); });
    auto *t = Run<TCutElem2Points>("CutElem2Points");
    const int steps = Steps();
    ClickFree(At(40, 0));
    const T2DPoint p1 = OnCircle(0, 0, 40, 0), p2 = OnCircle(0, 0, 40, 90);
    ClickAt(At(p1.x, p1.y));
    ClickAt(At(p2.x, p2.y));
    EXPECT_EQ(Steps(), steps + 1);
    // The circle leaves the contour at the split, while the two arcs wait in the tool until one is
    // clicked.
    EXPECT_EQ(Cont().Count(), 0);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите, какую дугу оставить"));
    ASSERT_NE(t->Arc1(), nullptr);
    // The quarter near 45° first, then the rest.
    const T2DPoint q = OnCircle(0, 0, 40, 45);
    ClickFree(At(q.x, q.y));
    ASSERT_EQ(Cont().Count(), 1);
    EXPECT_NEAR(Cont().Objects(0)->ObjLength(), M_PI / 2 * 40, 1e-9);
    ClickFree(At(-40, 0));
    ASSERT_EQ(Cont().Count(), 2);
    EXPECT_NEAR(Cont().Objects(1)->ObjLength(), 3 * M_PI / 2 * 40, 1e-9);
    // One step for the split and one for each arc kept; only after the second arc does the tool
    // return to its first stage.
    EXPECT_EQ(Steps(), steps + 3);
    EXPECT_EQ(t->Step(), 0);
    // Both points at one place: no split.
    Build([](T2DElemList &l) { l.Add(new T2DCircle(T2DPoint{0, 0}, 40)); });
    t = Run<TCutElem2Points>("CutElem2Points");
    ClickFree(At(40, 0));
    ClickAt(At(p1.x, p1.y));
    ClickAt(At(p1.x, p1.y));
    // Equal points give no two arcs to choose from, so the circle must stay in place.
    EXPECT_EQ(Cont().Count(), 1);
    EXPECT_EQ(t->HintKind(), imkError);
}
