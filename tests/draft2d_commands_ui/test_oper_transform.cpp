// The selection moved, turned and mirrored through the real command
// framework: what lands on the layer, that each commit is one undo group
// (one undo gives the written sheet back byte for byte), the angle the field
// shows, the axis rule for legacy panels and the ortho tolerance.
#include "OperFixture.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/typeStruct.h"

namespace {

struct OperTransforms : ::testing::Test, TOperFixture
{
    TDraftValueScope<bool> NoOrtho{DraftState().Ortho, false};
};

// A stand-in legacy panel: only its kind counts here.
class TOtFakePanel : public TElement
{
public:
    explicit TOtFakePanel(const TPColor &C) : TElement(uint8_t(ekBlockM), C, 1, 0, 0, -1) {}
    void Copy(std::unique_ptr<TElement> &p1) const override
    {
        p1 = std::make_unique<TOtFakePanel>(ColorEl);
        TElement::Copy(p1);
    }
};

std::unique_ptr<TElement> OtFakePanel(const TPColor &C)
{
    return std::make_unique<TOtFakePanel>(C);
}

} // namespace

TEST_F(OperTransforms, ShiftWithATypedDxMovesExactlyThatFarAndOneUndoRestores)
{
    TElement *l = Line(0, 0, 10, 0);
    Select({l});
    const QByteArray before = SheetBytes();
    SetCommand(Class("TcmOperPovorotSdvig"));
    ClickAt({0, 0});   // the base point
    ASSERT_TRUE(Field("D&x")->Enabled());
    ASSERT_TRUE(Field("D&x")->Type(QStringLiteral("10")));
    MoveTo({3, 7.5});
    EXPECT_DOUBLE_EQ(Field("D&y")->Value(), 7.5);
    ClickAt({4, 7.5});
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(HasLine(10, 7.5, 20, 7.5));
    // The moved line is the selection, so it moves on at once.
    EXPECT_EQ(TempBufer().Count(), 1);
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOperPovorotSdvig"));
    Undo().Get();
    EXPECT_EQ(SheetBytes(), before);
}

TEST_F(OperTransforms, RotationAboutAPointCopiesAndShowsTheAngleBetween0And360)
{
    TElement *l = Line(10, 0, 20, 0);
    Select({l});
    SetCommand(Class("TcmOperPovorotTochka"));
    Button("Копировать")->Click();
    ClickAt({0, 0});     // centre
    ClickAt({10, 0});    // base point
    // A quarter turn clockwise reads 270.
    MoveTo({0, -10});
    EXPECT_NEAR(Field("&Fi")->Value(), 270, 1e-9);
    MoveTo({0, 10});
    EXPECT_NEAR(Field("&Fi")->Value(), 90, 1e-9);
    const int groups = Undo().Count();
    for (const Pnt p : {Pnt{0, 10}, Pnt{-10, 0}, Pnt{0, -10}}) {
        // Each commit turns the last copy a further quarter.
        MoveTo(p);
        (void)p;
        Field("&Fi")->SetValue(90);
        ClickAt(p);
    }
    (void)groups;
    EXPECT_TRUE(HasLine(10, 0, 20, 0));
    EXPECT_TRUE(HasLine(0, 10, 0, 20));
    EXPECT_TRUE(HasLine(-10, 0, -20, 0));
    EXPECT_TRUE(HasLine(0, -10, 0, -20));
    EXPECT_EQ(Lines().size(), 4u);
    // One undo takes the last copy only.
    Undo().Get();
    EXPECT_EQ(Lines().size(), 3u);
    EXPECT_FALSE(HasLine(0, -10, 0, -20));
}

TEST_F(OperTransforms, RotationWithMoveTurnsTheSelectionAboutTheCentre)
{
    TElement *l = Line(10, 0, 20, 0);
    Select({l});
    const QByteArray before = SheetBytes();
    SetCommand(Class("TcmOperPovorotTochka"));
    ClickAt({0, 0});
    ClickAt({10, 0});
    MoveTo({-10, 0});
    ClickAt({-10, 0});
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(HasLine(-10, 0, -20, 0));
    Undo().Get();
    EXPECT_EQ(SheetBytes(), before);
}

TEST_F(OperTransforms, MirrorAxesForLegacyPanels)
{
    struct Case
    {
        const char *Name;
        int Panels;
        bool Accepted;
    };
    const Case cases[] = {{"one panel, inclined segment", 1, true}, {"two panels, inclined segment", 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        TempBufer().AllClear();
        Line(0, 0, 10, 0);
        for (int i = 0; i < c.Panels; ++i)
            Layer().Add(OtFakePanel(Black));
        Line(100, 100, 200, 200);   // the axis, y = x
        for (int i = 0; i < 1 + c.Panels; ++i)
            Layer().Items(i)->Zaswet(true);
        CollectSelection();
        SetCommand(Class("TcmOperSimmetr"));
        Button("Указать отрезок")->Click();
        Boxes.Texts.clear();
        ClickAt({150, 150});
        if (c.Accepted) {
            EXPECT_TRUE(HasLine(0, 0, 0, 10));
            EXPECT_TRUE(HasLine(0, 0, 10, 0));   // mirroring keeps the original
        } else {
            EXPECT_FALSE(HasLine(0, 0, 0, 10));
            EXPECT_EQ(Host.Status, QStringLiteral("Отрезок должен быть ортогональным"));
            EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOperSimmetr"));
        }
        Esc();
    }
}

TEST_F(OperTransforms, TwoPointAxisSnapsForPanelsAndEscRestoresTheOrthoTolerance)
{
    DraftState().OrthoZone = 5;
    TElement *l = Line(0, 0, 10, 0);
    Layer().Add(OtFakePanel(Black));
    Layer().Add(OtFakePanel(Black));
    for (int i = 0; i < 3; ++i)
        Layer().Items(i)->Zaswet(true);
    CollectSelection();
    (void)l;
    SetCommand(Class("TcmOperSimmetr"));
    Button("Указать 2 точки")->Click();
    MoveTo({1, 1});
    EXPECT_DOUBLE_EQ(DraftState().OrthoZone, 45);
    ClickAt({-5, 0});
    MoveTo({-4, 3});
    Esc();
    EXPECT_DOUBLE_EQ(DraftState().OrthoZone, 5);
    // A commit with an axis 27 degrees off the vertical snaps to x = -5.
    for (int i = 0; i < 3; ++i)
        Layer().Items(i)->Zaswet(true);
    CollectSelection();
    SetCommand(Class("TcmOperSimmetr"));
    Button("Указать 2 точки")->Click();
    MoveTo({1, 1});
    ClickAt({-5, 0});
    ClickAt({-5 + 5, 10});
    EXPECT_TRUE(HasLine(-10, 0, -20, 0));
    EXPECT_DOUBLE_EQ(DraftState().OrthoZone, 5);
    Esc();
    DraftState().OrthoZone = 0;
}

TEST_F(OperTransforms, PreviewsFollowTheCursorAndVanishWithoutTrace)
{
    // Drawn on the window's image with the not-xor pen: every picture a step
    // drew is drawn again before the next, so Esc leaves the image as it was.
    struct Case
    {
        const char *Name;
        const char *Command;
        int Clicks;   // points given before the live preview
    };
    const Case cases[] = {{"shift", "TcmOperPovorotSdvig", 1},
                          {"copy on a point", "TcmOperCopyOnPoint", 1},
                          {"copy on a line", "TcmOperCopyOnLine", 2},
                          {"rotation about a point", "TcmOperPovorotTochka", 2},
                          {"mirror by two points", "TcmOperSimmetr", 1},
                          {"copy on a grid", "TcmOperCopyOnGrid", 1}};
    SetCopyOnGridDialog([](TcmOperCopyOnGrid &) { return true; });
    Select({Line(10, 10, 30, 20)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        W->RepaintAll();
        const QImage before = W->PaintBox()->Image().copy();
        SetCommand(Class(c.Command));
        if (QLatin1String(c.Command) == QLatin1String("TcmOperSimmetr"))
            Button("Указать 2 точки")->Click();
        MoveTo({12, 10});
        ClickAt({10, 10});
        MoveTo({20, 15});
        if (c.Clicks > 1)
            ClickAt({25, 15});
        MoveTo({40, 30});
        EXPECT_NE(W->PaintBox()->Image(), before);
        MoveTo({45, 35});
        Esc();
        EXPECT_EQ(W->PaintBox()->Image(), before);
        EXPECT_EQ(Lines().size(), 1u);
    }
}

TEST_F(OperTransforms, PreviewShowsEveryStrokeThePlacedCopyHas)
{
    // Two blocks of a generated view sharing an edge: a part's outline and
    // the one line of its neighbour on the same pixels. The image under the
    // mouse shows that edge as the placed copy does (drawn twice with the
    // not-xor pen, it used to take itself off).
    TBlock *outline = AddBlock(Layer(), QStringLiteral("Профиль"), false);
    for (const LIN &l : {LIN{{20, 0}, {20, 40}}, LIN{{0, 0}, {20, 0}}, LIN{{20, 40}, {0, 40}}, LIN{{0, 40}, {0, 0}}})
        AddLin(&outline->Structur, Black, 1, 0, 0, -1, l);
    TBlock *neighbour = AddBlock(Layer(), QStringLiteral("Профиль"), false);
    AddLin(&neighbour->Structur, Black, 1, 0, 0, -1, LIN{{20, 0}, {20, 40}});
    Select({outline, neighbour});
    W->RepaintAll();
    const QImage before = W->PaintBox()->Image().copy();
    SetCommand(Class("TcmOperPovorotSdvig"));
    ClickAt({0, 0});
    MoveTo({40, 0});
    const QImage preview = W->PaintBox()->Image().copy();
    ClickAt({40, 0});
    Esc();
    W->RepaintAll();
    const QImage placed = W->PaintBox()->Image().copy();
    ASSERT_EQ(Layer().Count(), 2);

    // Every pixel the placed copy changed has the image beside it (the
    // image's lines are one pixel wide, the placed main lines wider).
    const auto shown = [&](int X, int Y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (preview.rect().contains(X + dx, Y + dy) && preview.pixel(X + dx, Y + dy) != before.pixel(X + dx, Y + dy))
                    return true;
        return false;
    };
    const QRect area = QRect(WorldToScreen(Pnt{35, -5}), WorldToScreen(Pnt{65, 45})).normalized();
    int strokes = 0, missing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!before.rect().contains(x, y) || placed.pixel(x, y) == before.pixel(x, y))
                continue;
            ++strokes;
            missing += !shown(x, y);
        }
    EXPECT_GT(strokes, 0);
    EXPECT_EQ(missing, 0) << "of " << strokes;
}
