// Radius, diameter and angular dimensions edited by their grips: the turn of
// a diameter with and without its shelf, the circle point of a radius that
// stops at its arc's ends, the arc of an angular dimension dragged to the
// small and the large side, its text refused in the forbidden zone, and
// extension lines that never meet.
#include "RazmEditFixture.h"

#include <QImage>

// Without a shelf the whole diameter dimension turns with its text; with
// its text on a shelf only the diameter line turns. The value stays twice
// the radius.
TEST_F(RazmEditTest, DiameterTurnsWholeOrOnlyItsLine)
{
    TRazmer &r = Diameter({0, 0}, 20, {20, 0});
    EXPECT_EQ(r.Zna, 40);
    const Pnt text = Texts(r).at(0)->Tte.tp;
    Start();
    Click({10, 0});
    ASSERT_TRUE(Editing());
    Click({20, 0});
    Drag({20, 0}, {0, 30});
    const LIN l = LineAt(Dim(0), 0);
    EXPECT_TRUE(RazmNear(l.pl1, {0, 20}) || RazmNear(l.pl2, {0, 20})) << l.pl1.xp << " " << l.pl1.yp;
    EXPECT_EQ(Dim(0).Zna, 40);
    const Pnt turned = Texts(Dim(0)).at(0)->Tte.tp;
    EXPECT_FALSE(RazmNear(turned, text, 1e-3));
    Esc();

    // The text put on a shelf, then a line end turned: the texts stay.
    Answer = [](TRazmInputPresenter &P) { P.View.PolkaChecked = true; };
    Start();
    Click({0, 10});
    ASSERT_TRUE(Editing());
    TextButton();
    Click({40, 40});
    Click({60, 40});
    ASSERT_EQ(Dim(0).gde_nadp, 2);
    const Pnt onShelf = Texts(Dim(0)).at(0)->Tte.tp;
    const int count = Dim(0).Structur.Count();
    Click({0, 20});
    Drag({0, 20}, {30, 0});
    const LIN m = LineAt(Dim(0), 0);
    EXPECT_TRUE(RazmNear(m.pl1, {20, 0}) || RazmNear(m.pl2, {20, 0}));
    EXPECT_TRUE(RazmNear(Texts(Dim(0)).at(0)->Tte.tp, onShelf));
    EXPECT_EQ(Dim(0).Structur.Count(), count);
    Esc();
}

// The radius of an arc: the circle point follows the cursor along the arc
// and stays at its last place on it beyond the arc's ends; a click off the
// arc is refused and the step stays.
TEST_F(RazmEditTest, RadiusPointStopsAtTheArcsEnds)
{
    const DUGA arc{true, {20, 0}, {0, 20}, {0, 0}};
    RadiusOnArc(arc, 45);
    Start();
    Click({10, 10});
    ASSERT_TRUE(Editing());
    const Pnt at45{20 * std::cos(std::numbers::pi / 4), 20 * std::sin(std::numbers::pi / 4)};
    Click(at45);
    Move({30, 10});
    Move({-10, -30});   // off the arc
    Click({-10, -30});
    EXPECT_TRUE(EditorState().CommandErrorState);
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите новое положение опорной точки"));
    EXPECT_EQ(EditorState().CommandStepNo, 2);
    Drag({-10, -30}, {0, 40});
    const LIN l = LineAt(Dim(0), 1);
    EXPECT_TRUE(RazmNear(l.pl1, {0, 20}, 1e-6)) << l.pl1.xp << " " << l.pl1.yp;
    // The reference arc is not turned with the dimension.
    Primitiv ref;
    Dim(0).Structur.Items(0)->DaiGeom(ref);
    EXPECT_TRUE(RazmNear(ref.D.pl1, arc.pl1) && RazmNear(ref.D.pl2, arc.pl2));
    Esc();
}

namespace {

const LIN RazmEdRight{{40, 0}, {25, 0}};
const LIN RazmEdUp{{0, 40}, {0, 25}};

} // namespace

// The arc grip dragged with the small and the large arc chosen.
TEST_F(RazmEditTest, AngularArcSmallAndLarge)
{
    for (bool small : {true, false}) {
        SCOPED_TRACE(small);
        Layer().AllClear();
        Angular(RazmEdRight, RazmEdUp, {0, 0}, {14, 14});
        Start();
        Click({0, 30});
        ASSERT_TRUE(Editing());
        EditorState().RazmSmallArc = small;
        Click({20, 0});   // the arc's start
        Drag({20, 0}, {30 * std::cos(0.5), 30 * std::sin(0.5)});
        Primitiv a;
        Dim(0).Structur.Items(2)->DaiGeom(a);
        EXPECT_NEAR(DugaAngle(a.D), small ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2, 1e-9);
        EXPECT_NEAR(Dim(0).Zna, small ? 90 : 270, 1e-9);
        Esc();
    }
}

// Extension lines that are parallel have no crossing: the arc grip says the
// construction is impossible and the step stays.
TEST_F(RazmEditTest, ParallelExtensionLinesRefuseTheArcGrip)
{
    TDraftState &s = DraftState();
    TRazmer *r = AddRazmer(Layer());
    SetRazmerParams(*r, 2, 0, false, -1, 0, {}, 180, 0, 0, {}, {}, {});
    r->gde_nadp = 1;
    AddLin(&r->Structur, s.CurrentColor, 2, 0, 0, -1, LIN{{-20, -10}, {-20, 2}});
    AddLin(&r->Structur, s.CurrentColor, 2, 0, 0, -1, LIN{{20, -10}, {20, 2}});
    AddDug(&r->Structur, s.CurrentColor, 2, 1, 1, -1, DUGA{true, {20, 0}, {-20, 0}, {0, 0}});
    AddText(r->Structur, s.CurrentColor, {}, true, 0, 5, 1, 0, 0, {-5, 22}, QStringLiteral("180°"));
    Start();
    Click({0, 20});
    ASSERT_TRUE(Editing());
    Click({20, 0});
    EXPECT_TRUE(EditorState().CommandErrorState);
    EXPECT_EQ(EditorState().CommandStepNo, 1);
    Move({10, 10});
    Esc();
    EXPECT_FALSE(dynamic_cast<TcmRazmEdit *>(CurrentCommand()));
}

// An extension line's start slid along its line; the old end stays.
TEST_F(RazmEditTest, AngularExtensionLineSlides)
{
    Angular(RazmEdRight, RazmEdUp, {0, 0}, {14, 14});
    const LIN before = LineAt(Dim(0), 0);
    Start();
    Click({0, 30});
    Click(before.pl1);
    Drag(before.pl1, {60, 7});
    const LIN after = LineAt(Dim(0), 0);
    EXPECT_TRUE(RazmNear(after.pl1, {60, 0}));
    EXPECT_TRUE(RazmNear(after.pl2, before.pl2));
    Esc();
}

// Every rubber image is taken off again: after Esc in the middle of any
// drag the window shows what it showed before the command.
TEST_F(RazmEditTest, RubberImagesComeOffAgain)
{
    Linear({0, 100}, {60, 100}, {60, 120});
    Diameter({150, 50}, 20, {170, 50});
    Angular(RazmEdRight, RazmEdUp, {0, 0}, {14, 14});
    W->RepaintAll();
    const QImage screen = W->PaintBox()->Image().copy();
    struct TCase
    {
        Pnt Pick, Grip;
    };
    const TCase cases[] = {
        {{30, 120}, {0, 100}},    // an origin
        {{30, 120}, {60, 120}},   // the dimension line
        {{160, 50}, {170, 50}},   // a diameter's end
        {{0, 30}, {20, 0}},       // the arc
        {{0, 30}, {40, 0}},       // an extension line
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Grip.xp << " " << c.Grip.yp);
        Start();
        Click(c.Pick);
        ASSERT_TRUE(Editing());
        Click(c.Grip);
        for (int i = 1; i <= 5; ++i)
            Move(c.Grip + Pnt{3.0 * i, 2.0 * i});
        Esc();
        EXPECT_TRUE(W->PaintBox()->Image() == screen);
    }
}

// A radius's text rewritten and put on a shelf: the shelf start is checked
// (on the radius line it is refused with the message), then the direction.
TEST_F(RazmEditTest, RadiusTextOntoAShelf)
{
    RadiusOnArc(DUGA{true, {20, 0}, {0, 20}, {0, 0}}, 45);
    Answer = [](TRazmInputPresenter &P) {
        P.View.Before = QStringLiteral("R");
        P.View.PolkaChecked = true;
    };
    Start();
    Click({10, 10});
    ASSERT_TRUE(Editing());
    TextButton();
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите положение размерной надписи"));
    Click({5, 5});   // on the radius line
    EXPECT_TRUE(EditorState().CommandErrorState);
    EXPECT_EQ(EditorState().CommandStepNo, 3);
    Click({25, 25});
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите направление полки"));
    Click({45, 25});
    EXPECT_EQ(Dim(0).gde_nadp, 2);
    EXPECT_EQ(Dim(0).txtdo, QStringLiteral("R"));
    const auto texts = Texts(Dim(0));
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts[0]->Tte.txt.startsWith(QStringLiteral("R")));
    EXPECT_GT(texts[0]->Tte.tp.xp, 25);
    Esc();
}

// The text of an arc dimension moved along its arc to where it would read
// at 280 degrees: refused with the message, the shelf's direction asked for.
TEST_F(RazmEditTest, ArcTextInTheForbiddenZoneGoesOntoAShelf)
{
    TDraftState &s = DraftState();
    TRazmer *r = AddRazmer(Layer());
    SetRazmerParams(*r, 2, 0, false, -1, 0, {}, 90, 0, 0, {}, {}, {});
    r->podtip = 1;
    r->gde_nadp = 1;
    AddLin(&r->Structur, s.CurrentColor, 2, 0, 0, -1, LIN{{40, 0}, {18, 0}});
    AddDug(&r->Structur, s.CurrentColor, 2, 1, 0, -1, DUGA{true, {20, 0}, {0, 20}, {0, 0}});
    AddText(r->Structur, s.CurrentColor, {}, true, 0, 5, 1, 0, 0, {14, 16}, QStringLiteral("90°"));
    Start();
    Click({30, 0});
    ASSERT_TRUE(Editing());
    ASSERT_EQ(ShapeList().Count(), 3);
    Click({14, 16});   // the text
    EXPECT_EQ(Prompt(), QStringLiteral("Укажите положение размерной надписи"));
    const Pnt forbidden{30 * std::cos(std::numbers::pi / 18), 30 * std::sin(std::numbers::pi / 18)};
    Move(forbidden);
    EXPECT_EQ(Host.Status, QStringLiteral("Tребуемое построение выполнить невозможно"));
    Click(forbidden);
    EXPECT_EQ(Host.Status, QStringLiteral("Надпись в запретной зоне"));
    EXPECT_EQ(EditorState().CommandStepNo, 4);
    Click({30, 40});
    EXPECT_EQ(Dim(0).gde_nadp, 2);
    Esc();
}
