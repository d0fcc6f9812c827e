// The contour editor's tools, driven by the mouse, keys and typed values and
// checked against geometry worked out here.
#include "ContourEditorHarness.h"

#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

namespace {
constexpr double Deg = M_PI / 180;

struct ContourTools : ContourEditorFixture
{
    void SetUp() override
    {
        SquareWithArc();
        Start();
    }
    // A point of the square in contour coordinates.
    T2DPoint At(double X, double Y) const { return ToContour(T2DPoint{X, Y}); }
    int Steps() const { return Cont().HistoryCount(); }
    const T2DElement *Last() const { return Cont().Last(); }
    TXmlNode Remembered(const QString &Cls) { return Storage.NodeByName(Cls, false); }
};
} // namespace

// --- lines ---------------------------------------------------------------------------------------

TEST_F(ContourTools, LineByClicksAndTypedValues)
{
    auto *t = static_cast<TAddLineSubAction *>(Ed()->AddLine());
    ASSERT_NE(t, nullptr);
    const T2DPoint a = At(20, 20), b = At(70, 40);
    // Two clicks: one segment, one history step.
    ClickAt(a);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите конец линии"));
    MoveTo(b);
    ClickAt(b);
    ASSERT_EQ(Cont().Count(), 5);
    ExpectPoint(Last()->AsLine().Pos1, a, 1e-9);
    ExpectPoint(Last()->AsLine().Pos2, b, 1e-9);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало линии"));
    // A length then an angle end the segment without a click, exactly.
    ClickAt(a);
    MoveFree(At(50, 60));
    ASSERT_TRUE(Field(t->LengthField())->Type(QStringLiteral("30")));
    EXPECT_EQ(Cont().Count(), 5);
    ASSERT_TRUE(Field(t->AngleField())->Type(QStringLiteral("45")));
    ASSERT_EQ(Cont().Count(), 6);
    const T2DPoint e = a + T2DPoint{30 * std::cos(45 * Deg), 30 * std::sin(45 * Deg)};
    ExpectPoint(Last()->AsLine().Pos2, e, 1e-9);
    // Only an angle: the end stays on that direction while the mouse moves.
    ClickAt(a);
    Field(t->AngleField())->Type(QStringLiteral("90"));
    MoveFree(At(60, 80));
    ASSERT_NE(t->NewLine(), nullptr);
    EXPECT_NEAR(t->NewLine()->Pos2.x, a.x, 1e-9);
    // A click on the start again drops the zero-length segment.
    Field(t->AngleField())->FFixed = false;
    ClickAt(a);
    EXPECT_EQ(Cont().Count(), 6);
    EXPECT_EQ(t->NewLine(), nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало линии"));
}

// --- circles -------------------------------------------------------------------------------------

TEST_F(ContourTools, CircleInThePointModes)
{
    auto *t = static_cast<TAddCircleSubAction *>(Ed()->AddCircle());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите центр окружности"));
    // Centre and a typed diameter.
    const T2DPoint c = At(40, 40);
    ClickAt(c);
    ASSERT_TRUE(Field(t->DiameterField())->Type(QStringLiteral("30")));
    ASSERT_EQ(Cont().Count(), 5);
    ExpectPoint(Last()->AsCircle().Center, c, 1e-9);
    EXPECT_NEAR(Last()->AsCircle().CirRadius, 15, 1e-9);
    // Three points.
    Btn(t->ModeButton(2))->Click();
    EXPECT_EQ(t->Mode(), 2);
    const T2DPoint p1 = At(20, 30), p2 = At(60, 30), p3 = At(40, 60);
    ClickAt(p1);
    ClickAt(p1);   // closer than 0.002 to the first point: ignored
    EXPECT_EQ(t->Hint(), QStringLiteral("Требуемое построение выполнить невозможно"));
    MoveTo(p2);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите вторую точку на окружности"));
    ClickAt(p2);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите третью точку на окружности"));
    MoveTo(At(80, 30));   // collinear
    EXPECT_TRUE(t->IsError());
    EXPECT_EQ(t->Hint(), QStringLiteral("Требуемое построение выполнить невозможно"));
    EXPECT_EQ(t->HintKind(), imkError);
    EXPECT_EQ(t->NewCircle(), nullptr);
    MoveTo(p3);
    ASSERT_NE(t->NewCircle(), nullptr);
    // A diameter below the chord is impossible; a larger one keeps the side.
    Field(t->DiameterField())->Type(QStringLiteral("10"));
    EXPECT_TRUE(t->IsError());
    MoveTo(p3);
    ClickAt(p3);
    ASSERT_EQ(Cont().Count(), 6);
    const T2DCircle &ci = Last()->AsCircle();
    for (const T2DPoint &p : {p1, p2, p3})
        EXPECT_NEAR(Distance2D(p, ci.Center), ci.CirRadius, 1e-9);
    EXPECT_EQ(Steps(), 3);
}

TEST_F(ContourTools, CircleTangentToTwoElementsWithTheRememberedDiameter)
{
    auto *t = static_cast<TAddCircleSubAction *>(Ed()->AddCircle());
    Btn(t->ModeButton(3))->Click();
    Btn(t->DynamicButton())->Click();   // off
    ASSERT_FALSE(t->DynamicButton()->Checked());
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первый элемент для построения сопряжения"));
    const T2DElement *bottom = Cont().Objects(0), *left = Cont().Objects(3);
    ClickFree(At(50, 1));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите второй элемент для построения сопряжения"));
    ClickFree(At(1, 50));
    // At once: the circles of diameter 50 tangent to both lines.
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите необходимый вариант сопряжения"));
    ASSERT_EQ(t->Candidates().Count(), 4);
    ClickFree(At(30, 30));
    ASSERT_EQ(Cont().Count(), 5);
    const T2DCircle &c = Last()->AsCircle();
    EXPECT_NEAR(c.CirRadius, 25, 1e-9);
    EXPECT_NEAR(bottom->DistanceToPoint(c.Center), 25, 1e-9);
    EXPECT_NEAR(left->DistanceToPoint(c.Center), 25, 1e-9);
    ExpectPoint(c.Center, At(25, 25), 1e-9);
}

TEST_F(ContourTools, CircleRemembersModeAndDiameter)
{
    auto *t = static_cast<TAddCircleSubAction *>(Ed()->AddCircle());
    Btn(t->ModeButton(3))->Click();
    Btn(t->DynamicButton())->Click();
    Ed()->AddLine();   // the circle tool goes and saves
    TXmlNode n = Remembered(QStringLiteral("TAddCircleSubAction"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n.ReadInteger("BtnCircle2D", -1), 3);
    EXPECT_DOUBLE_EQ(n.ReadFloat("CircleDiameter", -1), -1) << "50 is the default, not written";
    // A circle of diameter 30: the next run offers 30.
    t = static_cast<TAddCircleSubAction *>(Ed()->AddCircle());
    EXPECT_EQ(t->Mode(), 3);
    EXPECT_FALSE(t->DynamicButton()->Checked());
    Btn(t->ModeButton(0))->Click();
    ClickAt(At(40, 40));
    Field(t->DiameterField())->Type(QStringLiteral("30"));
    Btn(t->ModeButton(2))->Click();
    Ed()->AddLine();
    EXPECT_DOUBLE_EQ(Remembered(QStringLiteral("TAddCircleSubAction")).ReadFloat("CircleDiameter", -1), 30);
    t = static_cast<TAddCircleSubAction *>(Ed()->AddCircle());
    EXPECT_EQ(t->Mode(), 2);
    EXPECT_TRUE(t->ModeButton(2)->Checked());
    EXPECT_FALSE(t->ModeButton(0)->Checked());
}

// --- arcs ----------------------------------------------------------------------------------------

TEST_F(ContourTools, ArcByThreePoints)
{
    auto *t = static_cast<TAddArcSubAction *>(Ed()->AddArc());
    const T2DPoint a = At(20, 20), m = At(40, 40), b = At(60, 20);
    ClickAt(a);
    ClickAt(m);
    ClickAt(b);
    ASSERT_EQ(Cont().Count(), 5);
    const T2DArc &arc = Last()->AsArc();
    ExpectPoint(arc.Pos1, a, 1e-9);
    ExpectPoint(arc.Pos2, b, 1e-9);
    EXPECT_NEAR(arc.DistanceToPoint(m), 0, 1e-9);
    // The end on the start: the full circle on the first two as diameter.
    ClickAt(a);
    ClickAt(m);
    ClickAt(a);
    ASSERT_EQ(Cont().Count(), 6);
    ExpectPoint(Last()->AsCircle().Center, Middle2D(a, m), 1e-9);
    EXPECT_NEAR(Last()->AsCircle().CirRadius, Distance2D(a, m) / 2, 1e-9);
    EXPECT_EQ(t->Step(), 0);
}

TEST_F(ContourTools, ArcByTwoPointsAndRadiusOffersCandidates)
{
    auto *t = static_cast<TAddArcSubAction *>(Ed()->AddArc());
    Btn(t->ModeButton(2))->Click();
    const T2DPoint a = At(30, 40), b = At(70, 40);
    struct Case
    {
        const char *Radius;
        int Candidates;
    } cases[] = {{"20", 2}, {"35", 4}, {"5", 2}};   // a radius below half the chord is refused
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Radius);
        t->SetMode(aam2PointsRad);
        ClickAt(a);
        ClickAt(b);
        EXPECT_EQ(t->Hint(), QStringLiteral("Введите радиус дуги"));
        Field(t->RadiusField())->Type(QString::fromLatin1(c.Radius));
        if (t->Step() == 2)
            ClickAt(b);   // a plain click takes the radius shown
        EXPECT_EQ(t->Hint(), QStringLiteral("Выберите необходимые дуги"));
        ASSERT_EQ(t->RadiusCandidates().Count(), c.Candidates);
        for (const T2DElement *e : t->RadiusCandidates()) {
            const T2DArc &arc = e->AsArc();
            EXPECT_NEAR(Distance2D(arc.Center, a), arc.ArcRadius(), 1e-9);
            EXPECT_NEAR(Distance2D(arc.Center, b), arc.ArcRadius(), 1e-9);
        }
    }
    // Choosing every candidate restarts the mode; each is one step.
    const int steps = Steps(), count = Cont().Count();
    ClickFree(At(50, 60));
    EXPECT_TRUE(t->ApplyButton()->Visible());
    ClickFree(At(50, 20));
    EXPECT_EQ(Cont().Count(), count + 2);
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(t->Step(), 0);
    EXPECT_FALSE(t->ApplyButton()->Visible());
}

TEST_F(ContourTools, ArcByOpeningAngle)
{
    auto *t = static_cast<TAddArcSubAction *>(Ed()->AddArc());
    Btn(t->ModeButton(3))->Click();
    const T2DPoint a = At(30, 40), b = At(70, 40);
    ClickAt(a);
    ClickAt(b);
    EXPECT_EQ(t->Hint(), QStringLiteral("Введите угол раствора дуги"));
    // 180 degrees: two half circles mirrored about the chord.
    Field(t->AngleField())->Type(QStringLiteral("180"));
    ASSERT_NE(t->AngleCandidates(), nullptr);
    ASSERT_EQ(t->AngleCandidates()->Count(), 2);
    for (const T2DElement *e : *t->AngleCandidates()) {
        ExpectPoint(e->AsArc().Center, Middle2D(a, b), 1e-9);
        EXPECT_NEAR(e->AsArc().ArcAngle(), M_PI, 1e-9);
    }
    EXPECT_EQ(t->Hint(), QStringLiteral("Выберите необходимые дуги"));
    // 0 and 360 are refused: the last angle comes back.
    for (const char *bad : {"0", "360"}) {
        Field(t->AngleField())->Type(QString::fromLatin1(bad));
        EXPECT_DOUBLE_EQ(t->AngleField()->Value(), 180) << bad;
    }
    // 90 degrees: arcs of radius c / sin 45.
    t->BuildAngleArcs(a, b, 90 * Deg);
    ASSERT_EQ(t->AngleCandidates()->Count(), 2);
    EXPECT_NEAR(t->AngleCandidates()->First()->AsArc().ArcRadius(), 20 / std::sin(45 * Deg), 1e-9);
    EXPECT_NEAR(t->AngleCandidates()->First()->AsArc().ArcAngle(), 90 * Deg, 1e-9);
    t->BuildAngleArcs(a, a, 90 * Deg);
    EXPECT_EQ(t->AngleCandidates(), nullptr) << "no chord, no arc";
    ClickFree(At(50, 55));
    ASSERT_EQ(Cont().Count(), 5);
    EXPECT_NEAR(Last()->AsArc().ArcAngle(), M_PI / 2, 1e-9);
}

TEST_F(ContourTools, ArcByCentreKeepsTheShortSweepAndTheTypedRadius)
{
    Options.CapturePoints = false;
    auto *t = static_cast<TAddArcSubAction *>(Ed()->AddArc());
    Btn(t->ModeButton(1))->Click();
    const T2DPoint c = At(50, 50);
    ClickAt(c);
    // A typed radius keeps the start on it whatever the mouse does.
    Field(t->RadiusField())->Type(QStringLiteral("20"));
    MoveFree(At(85, 50));
    ASSERT_NE(t->Preview(), nullptr);
    EXPECT_NEAR(t->Preview()->AsCircle().CirRadius, 20, 1e-9);
    ClickAt(At(85, 50));
    // The end sweeps past the start direction: the arc stays short.
    for (double deg : {60.0, 20.0, -20.0, -40.0}) {
        SCOPED_TRACE(deg);
        MoveFree(ToContour(T2DPoint{50 + 30 * std::cos(deg * Deg), 50 + 30 * std::sin(deg * Deg)}));
        ASSERT_NE(t->Preview(), nullptr);
        ASSERT_TRUE(t->Preview()->IsArc());
        EXPECT_NEAR(t->Preview()->AsArc().ArcRadius(), 20, 1e-6);
        EXPECT_LT(t->Preview()->AsArc().ArcAngle(), M_PI / 2);
    }
}

TEST_F(ContourTools, ArcToolOpensInTheRememberedMode)
{
    auto *t = static_cast<TAddArcSubAction *>(Ed()->AddArc());
    Btn(t->ModeButton(3))->Click();
    Ed()->AddLine();
    EXPECT_EQ(Remembered(QStringLiteral("TAddArcSubAction")).ReadInteger("Mode", -1), 3);
    t = static_cast<TAddArcSubAction *>(Ed()->AddArc());
    EXPECT_EQ(t->Mode(), aam2PointAngAngle);
    EXPECT_TRUE(t->ModeButton(3)->Checked());
}

// --- element and point editing -------------------------------------------------------------------

namespace {
struct ElemEditing : ContourTools
{
    TElemEditorSubAction *EditOn(int Index)
    {
        Ed()->SetCurElem(Cont().Objects(Index));
        return Tool<TElemEditorSubAction>();
    }
    // Picks the handle at H and takes it to T with a click.
    void Drag(const T2DPoint &H, const T2DPoint &T)
    {
        ClickAt(H);
        ClickAt(T);
    }
};
} // namespace

TEST_F(ElemEditing, LineStartByMode)
{
    // "Изменение длины": the start stays on the line's own straight line.
    auto *ed = EditOn(0);
    ASSERT_NE(ed, nullptr);
    EXPECT_TRUE(ed->LineButton(0)->Visible());
    Drag(At(0, 0), At(30, 40));
    ExpectPoint(ToObject(Cont().Objects(0)->AsLine().Pos1), T2DPoint{30, 0}, 1e-9);
    ExpectPoint(ToObject(Cont().Objects(0)->AsLine().Pos2), T2DPoint{100, 0}, 1e-9);
    // "Изменение угла наклона": turned about the end, the length kept.
    ed = EditOn(0);
    ASSERT_NE(ed, nullptr);
    Btn(ed->LineButton(2))->Click();
    const double len = Cont().Objects(0)->ObjLength();
    Drag(At(30, 0), At(30, 40));
    const T2DLine &l = Cont().Objects(0)->AsLine();
    EXPECT_NEAR(l.ObjLength(), len, 1e-9);
    EXPECT_NEAR(Angle2D(ToObject(l.Pos2), ToObject(l.Pos1)), Angle2D(T2DPoint{100, 0}, T2DPoint{30, 40}), 1e-9);
}

TEST_F(ElemEditing, TypedLengthBeforeAnyHandleMovesTheStart)
{
    auto *ed = EditOn(0);
    const int steps = Steps();
    Field(ed->LengthField())->Type(QStringLiteral("40"));
    ExpectPoint(ToObject(Cont().Objects(0)->AsLine().Pos1), T2DPoint{60, 0}, 1e-9);
    ExpectPoint(ToObject(Cont().Objects(0)->AsLine().Pos2), T2DPoint{100, 0}, 1e-9);
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(ElemEditing, ArcStartByOption)
{
    T2DArc src;
    src.Assign(*Cont().Objects(2));
    // No option: the sweep is kept and the centre moves.
    auto *ed = EditOn(2);
    ASSERT_TRUE(ed->AngleArcButton()->Visible());
    Drag(At(100, 100), At(90, 120));
    const T2DArc &a = Cont().Objects(2)->AsArc();
    ExpectPoint(a.Pos1, At(90, 120), 1e-9);
    EXPECT_NEAR(a.ArcAngle(), src.ArcAngle(), 1e-9);
    // "Изменение угла": the start stays on the circle.
    ed = EditOn(2);
    Btn(ed->AngleArcButton())->Click();
    const T2DPoint c = a.Center;
    const double r = a.ArcRadius();
    Drag(a.Pos1, At(95, 140));
    EXPECT_NEAR(Distance2D(Cont().Objects(2)->AsArc().Pos1, c), r, 1e-9);
    ExpectPoint(Cont().Objects(2)->AsArc().Center, c, 1e-9);
    // "Симметричное изменение угла": the middle stays, both ends open.
    ed = EditOn(2);
    Btn(ed->SymAngleArcButton())->Click();
    EXPECT_FALSE(ed->AngleArcButton()->Checked());
    T2DArc before;
    before.Assign(*Cont().Objects(2));
    Drag(before.Pos1, At(60, 140));
    const T2DArc &s = Cont().Objects(2)->AsArc();
    ExpectPoint(s.ArcCenter(), before.ArcCenter(), 1e-6);
    EXPECT_NEAR(Distance2D(s.Pos1, s.ArcCenter()), Distance2D(s.Pos2, s.ArcCenter()), 1e-6);
}

TEST_F(ElemEditing, RefusedTypedValuesShowTheCurrentOnes)
{
    auto *ed = EditOn(2);
    Btn(ed->AngleArcButton())->Click();
    const T2DPoint start = Cont().Objects(2)->AsArc().Pos1;
    ClickAt(start);   // the start handle follows the mouse
    const int steps = Steps();
    for (const char *bad : {"0", "360"}) {
        Field(ed->AngleField())->Type(QString::fromLatin1(bad));
        EXPECT_NEAR(ed->AngleField()->Value(), 180, 1e-9) << bad;
    }
    EXPECT_EQ(Steps(), steps);
    Drive.Key(VK_ESCAPE);
    // A radius below half the chord at the middle handle.
    ed = EditOn(2);
    ClickAt(Cont().Objects(2)->AsArc().ArcCenter());
    ASSERT_EQ(ed->EditPoint(), epArcCenter);
    Field(ed->RadiusField())->Type(QStringLiteral("10"));
    EXPECT_NEAR(ed->RadiusField()->Value(), 50, 1e-9);
    EXPECT_EQ(Steps(), steps);
    // A larger one moves the centre along the bisector; the ends stay.
    Field(ed->RadiusField())->Type(QStringLiteral("80"));
    const T2DArc &a = Cont().Objects(2)->AsArc();
    EXPECT_NEAR(a.ArcRadius(), 80, 1e-9);
    ExpectPoint(ToObject(a.Pos1), T2DPoint{100, 100}, 1e-9);
    ExpectPoint(ToObject(a.Pos2), T2DPoint{0, 100}, 1e-9);
}

TEST_F(ElemEditing, DeleteRemovesTheElementInOneStep)
{
    EditOn(1);
    const int steps = Steps();
    Drive.Key(VK_DELETE);
    EXPECT_EQ(Cont().Count(), 3);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
}

TEST_F(ElemEditing, ElementEditorRemembersItsButtons)
{
    auto *ed = EditOn(0);
    Btn(ed->LineButton(3))->Click();
    Btn(ed->RadiusButton())->Click();
    Drive.Key(VK_ESCAPE);
    TXmlNode n = Remembered(QStringLiteral("TElemEditorSubAction"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n.ReadInteger("BtnEditElem2D_1", -1), 3);
    EXPECT_TRUE(n.ReadBool("BtnEditElem2D_3", false));
    ed = EditOn(0);
    EXPECT_TRUE(ed->LineButton(3)->Checked());
    EXPECT_FALSE(ed->LineButton(0)->Checked());
}

TEST_F(ElemEditing, PointEditMovesEveryEndAtTheCorner)
{
    const double sweep = Cont().Objects(2)->AsArc().ArcAngle();
    // The corner (100, 100): the right side's end and the arc's start.
    ClickAt(At(100, 100));
    ASSERT_NE(Tool<TPointEditSubAction>(), nullptr);
    ClickAt(At(100, 0));   // onto the side's other end: the side stays
    EXPECT_EQ(Tool<TPointEditSubAction>(), nullptr);
    ExpectPoint(ToObject(Cont().Objects(1)->AsLine().Pos2), T2DPoint{100, 100}, 1e-9);
    ExpectPoint(ToObject(Cont().Objects(2)->AsArc().Pos1), T2DPoint{100, 0}, 1e-9);
    EXPECT_NEAR(Cont().Objects(2)->AsArc().ArcAngle(), sweep, 1e-6);
    // The corner of two lines.
    EXPECT_EQ(Ed()->ChildAction(), nullptr) << "the release after the tool is no click of the editor";
    ClickAt(At(0, 0));
    ASSERT_NE(Tool<TPointEditSubAction>(), nullptr);
    ClickAt(At(10, 20));
    ExpectPoint(ToObject(Cont().Objects(0)->AsLine().Pos1), T2DPoint{10, 20}, 1e-9);
    ExpectPoint(ToObject(Cont().Objects(3)->AsLine().Pos2), T2DPoint{10, 20}, 1e-9);
}

// --- the tool bases ------------------------------------------------------------------------------

namespace {
// A tool of the test: the bases' operations called as a tool calls them.
class TProbeTool : public TObjListEditSubAction
{
public:
    using TObjListEditSubAction::TObjListEditSubAction;
    QString ClassName() const override { return QStringLiteral("TProbeTool"); }
};
} // namespace

TEST_F(ContourTools, AddElemTakesTheActiveColourAndCopiesLists)
{
    Obj->SetColor(0x112233);
    auto *t = static_cast<TProbeTool *>(Ed()->RunSubAction(TActionClass::Of<TProbeTool>()));
    ASSERT_NE(t, nullptr);
    struct Case
    {
        uint32_t Active, Expected;
    } cases[] = {{0x00FF00, 0x00FF00}, {0x112233, NoElementColor}, {clNoColor3D, NoElementColor}};
    for (const Case &c : cases) {
        Options.ActiveColor = c.Active;
        t->AddElem(new T2DLine(At(1, 1), At(2, 2)), true, true);
        EXPECT_EQ(Last()->Color(), c.Expected) << std::hex << c.Active;
    }
    // A list is appended as copies; the caller keeps it.
    Options.ActiveColor = 0x00FF00;
    T2DElemList l;
    l.AddLine(At(1, 1), At(3, 3));
    l.AddCircle(At(5, 5), 2);
    const int n = Cont().Count(), steps = Steps();
    t->AddElem(&l, true, true);
    ASSERT_EQ(Cont().Count(), n + 2);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_NE(Cont().Last(), l.Last());
    EXPECT_EQ(Cont().Last()->Color(), 0x00FF00u);
    EXPECT_EQ(l.Last()->Color(), NoElementColor);
}

TEST_F(ContourTools, ApplyEditsWritesLongCopiesOnly)
{
    auto *t = static_cast<TProbeTool *>(Ed()->RunSubAction(TActionClass::Of<TProbeTool>()));
    std::vector<T2DElement *> changed;
    Ed()->OnElemChanged = [&](T2DElement *E) { changed.push_back(E); };
    T2DElement *bottom = Cont().Objects(0), *right = Cont().Objects(1);
    t->AddEditedObject(bottom)->NewObj->Move(T2DPoint{0, 5});
    T2DLine &collapsed = t->AddEditedObject(right)->NewObj->AsLine();
    collapsed.Pos2 = collapsed.Pos1;
    const int steps = Steps();
    t->ApplyEdits(false, true);
    EXPECT_EQ(changed, std::vector<T2DElement *>{bottom});
    EXPECT_EQ(Steps(), steps + 1);
    ExpectPoint(bottom->AsLine().Pos1, At(0, 0) + T2DPoint{0, 5}, 1e-9);
    EXPECT_NEAR(right->ObjLength(), 100, 1e-9) << "a collapsed copy leaves its element";
    // As copies: new elements, the sources untouched.
    t->RevertAll();
    t->TransformAll(Make2DTranslation(1, 0));
    const int n = Cont().Count();
    t->ApplyEdits(true, false);
    ASSERT_EQ(Cont().Count(), n + 2);
    ExpectPoint(Cont().Last()->AsLine().Pos1, right->AsLine().Pos1 + T2DPoint{1, 0}, 1e-9);
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(ContourTools, HoveredPointsBecomeATemporaryOrthoPoint)
{
    Ed()->AddLine();
    // Resting on a captured point makes it the temporary ortho point.
    MoveTo(At(100, 0));
    EXPECT_TRUE(Ed()->TempOrthoPointActive());
    // Moving away near its horizontal snaps to it and draws the guide.
    MoveFree(At(60, 1.5));
    EXPECT_NEAR(Ed()->GetCurPoint2D().y, At(100, 0).y, 1e-9);
    EXPECT_TRUE(Ed()->TempOrthoPointDraw());
    // Far off any axis through it: it stops taking part.
    MoveFree(At(50, 50));
    Ed()->GetCurPoint2D();
    EXPECT_FALSE(Ed()->TempOrthoPointActive());
    // No line under the cursor far from everything.
    auto *probe = static_cast<TContourSubAction *>(Ed()->ChildAction());
    MoveFree(At(50, 50));
    EXPECT_EQ(probe->GetLineUnderCursor(), nullptr);
    MoveFree(At(50, 1));
    auto line = probe->GetLineUnderCursor();
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->ObjLength(), 100, 1e-9);
}
