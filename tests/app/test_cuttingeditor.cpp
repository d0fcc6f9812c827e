// The cutting-door editor and its tools over a real designer: scripted mouse
// and keys, each change checked on the layout's cut list. Like the page, the
// fixture rebuilds the edited contour from the cuts after every reported
// change (a posted update, run after the event that posted it).
#include "../editing/ContourToolFixture.h"
#include "AppTestSupport.h"

#include "app/CuttingContourEditor.h"
#include "app/CuttingContourEditorTools.h"
#include "doors/DoorsDoorCutting.h"
#include "editing/ContourEditTools.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

#include <random>

namespace {
using TCut = TDoorParamsCuttingDoorCut;

struct CutValues
{
    double X1, Y1, X2, Y2;
};

struct CuttingEditor : ContourToolFixture
{
    TDoorParamsCuttingDoors Doors;
    TDoorParamsCuttingDoor *Layout = nullptr;
    bool Posted = false;
    int Updates = 0;

    CuttingEditor() { Doors.SetSize(3); }
    // The editor goes before the layouts it edits.
    ~CuttingEditor() override { TBaseAction::CancelAndNil(Host.Action); }

    TCuttingContourEditorAction *Ed() const { return static_cast<TCuttingContourEditorAction *>(Host.Action.get()); }
    double Span(const TDoorParamsCuttingDoor *L) const { return L->IsShared() ? Doors.Width() * Doors.Size() : Doors.Width(); }
    TDoorParamsCuttingDoor *Door1() const { return Doors.GetDoor(1); }

    // A cut in millimetres from the start edges.
    TCut *NewCut(TDoorParamsCuttingDoor *L, double X1, double Y1, double X2, double Y2, int Layer = 0)
    {
        auto c = std::make_unique<TCut>();
        c->X1 = X1, c->Y1 = Y1, c->X2 = X2, c->Y2 = Y2;
        c->X1_InMM = c->Y1_InMM = c->X2_InMM = c->Y2_InMM = true;
        c->LayerInd = Layer;
        L->Cuts().push_back(std::move(c));
        return L->Cuts().back().get();
    }
    // The editor on a layout, as the page starts it.
    void Open(TDoorParamsCuttingDoor *L)
    {
        TBaseAction::CancelAndNil(Host.Action);
        Layout = L;
        L->BuildToContour(Src(), Span(L), Doors.Height(), false);
        Host.Action = TActionClass::Of<TCuttingContourEditorAction>().Create(&View, &Params, &Options, &Undo);
        Host.Action->SetOnFinish(TNotifyEvent(&Host, &TActionHost::Done));
        Ed()->SetDoor(L);
        Ed()->AnimateCamera = false;
        Ed()->Edit(Obj, &Src());
        Ed()->OnContentChanged = TNotifyEvent(this, &CuttingEditor::Post);
    }
    void Post(TObject *) { Posted = true; }
    // The page's update: the contour anew from the cuts.
    void Update()
    {
        if (!Posted || !Ed())
            return;
        Posted = false;
        ++Updates;
        T2DElemList c;
        Layout->BuildToContour(c, Span(Layout), Doors.Height(), false);
        Ed()->ReplaceContour(c);
    }
    // Clicks on a point exactly (snapped), near one (picking), and a hover.
    void Tap(double X, double Y)
    {
        ClickAt(At(X, Y));
        Update();
    }
    void Pick(double X, double Y)
    {
        ClickFree(At(X, Y));
        Update();
    }
    void Hover(double X, double Y)
    {
        MoveFree(At(X, Y));
        Update();
    }
    // The layout's line of a cut between A and B, either way round.
    bool HasLine(const T2DPoint &A, const T2DPoint &B) const { return FindLine(A, B, 1e-6) != nullptr; }
    TCut *LastCut() const { return Layout->Cuts().back().get(); }
    int CutCount() const { return int(Layout->Cuts().size()); }
};

void ExpectValues(const TCut *C, const CutValues &V, double Tol = 1e-9)
{
    ASSERT_NE(C, nullptr);
    EXPECT_NEAR(C->X1, V.X1, Tol);
    EXPECT_NEAR(C->Y1, V.Y1, Tol);
    EXPECT_NEAR(C->X2, V.X2, Tol);
    EXPECT_NEAR(C->Y2, V.Y2, Tol);
}

// A new cut: fractions from the start edges in layer 0.
void ExpectFractionCut(const TCut *C, const CutValues &V)
{
    ExpectValues(C, V);
    EXPECT_FALSE(C->X1_InMM || C->Y1_InMM || C->X2_InMM || C->Y2_InMM);
    EXPECT_TRUE(C->X1_Orient == coStart && C->Y1_Orient == coStart && C->X2_Orient == coStart &&
                C->Y2_Orient == coStart);
    EXPECT_EQ(C->LayerInd, 0);
}
} // namespace

// --- the root editor -------------------------------------------------------------------------

TEST_F(CuttingEditor, ElemChangedInvertsTheLayoutBuildForEveryFlag)
{
    std::mt19937 rng(48);
    std::uniform_real_distribution<double> unit(0, 1);
    for (TDoorParamsCuttingDoor *L : {Doors.DoorAll(), Door1()}) {
        SCOPED_TRACE(L->IsShared() ? "shared layout" : "one door");
        L->Cuts().clear();
        for (int i = 0; i < 64; ++i) {
            TCut *c = NewCut(L, 0, 0, 0, 0, i % 3);
            const auto coord = [&](double &V, TDoorParamsCuttingDoorCutOrient &O, bool &InMM, double Size) {
                InMM = rng() & 1;
                O = rng() & 1 ? coEnd : coStart;
                V = InMM ? unit(rng) * Size : unit(rng);
            };
            coord(c->X1, c->X1_Orient, c->X1_InMM, Span(L));
            coord(c->Y1, c->Y1_Orient, c->Y1_InMM, Doors.Height());
            coord(c->X2, c->X2_Orient, c->X2_InMM, Span(L));
            coord(c->Y2, c->Y2_Orient, c->Y2_InMM, Doors.Height());
        }
        Open(L);
        ASSERT_EQ(Cont().Count(), 64);
        for (T2DElement *e : Cont()) {
            TCut *c = GetElemDoorCut(e);
            ASSERT_NE(c, nullptr);
            const CutValues was{c->X1, c->Y1, c->X2, c->Y2};
            const bool flags[] = {c->X1_InMM, c->Y1_InMM, c->X2_InMM, c->Y2_InMM};
            c->X1 = c->Y1 = c->X2 = c->Y2 = -7;
            Ed()->ElemChanged(e);
            ExpectValues(c, was, 1e-9);
            EXPECT_EQ(c->X1_InMM, flags[0]);
            EXPECT_EQ(c->Y2_InMM, flags[3]);
        }
    }
}

TEST_F(CuttingEditor, MirroringFlipsTheEdgesNotTheNumbers)
{
    TCut *c = NewCut(Door1(), 100, 200, 0.25, 0.5);
    c->X2_InMM = c->Y2_InMM = false;   // fractions for the end
    Open(Door1());
    Ed()->SymmetrHoriz();
    EXPECT_TRUE(Posted);
    Update();
    ExpectValues(c, {100, 200, 0.25, 0.5});
    EXPECT_TRUE(c->X1_Orient == coEnd && c->X2_Orient == coEnd);
    EXPECT_TRUE(c->Y1_Orient == coStart && c->Y2_Orient == coStart);
    EXPECT_TRUE(HasLine({400, 200}, {375, 500}));
    Ed()->SymmetrVert();
    Update();
    ExpectValues(c, {100, 200, 0.25, 0.5});
    EXPECT_TRUE(HasLine({400, 800}, {375, 500}));
}

TEST_F(CuttingEditor, DraggedEndKeepsItsUnitAndEdge)
{
    // Three doors of 500: the end stored as a fraction from the right edge.
    TCut *c = NewCut(Doors.DoorAll(), 0.1, 0.5, 0.5, 0.5);
    c->X1_InMM = c->Y1_InMM = c->X2_InMM = c->Y2_InMM = false;
    c->X2_Orient = coEnd;
    Open(Doors.DoorAll());
    ASSERT_TRUE(HasLine({150, 500}, {750, 500}));
    Tap(750, 500);
    ASSERT_NE(Tool<TPointEditSubAction>(), nullptr);
    Tap(1200, 500);
    EXPECT_NEAR(c->X2, 0.2, 1e-12);
    EXPECT_EQ(c->X2_Orient, coEnd);
    EXPECT_FALSE(c->X2_InMM);
    ExpectValues(c, {0.1, 0.5, 0.2, 0.5}, 1e-12);
    EXPECT_TRUE(HasLine({150, 500}, {1200, 500}));
}

TEST_F(CuttingEditor, EditorKeysAndMouse)
{
    NewCut(Door1(), 0, 500, 500, 500);
    NewCut(Door1(), 250, 0, 250, 1000);
    Open(Door1());
    // Esc with nothing selected keeps the editor; in a tool it ends the tool only.
    EXPECT_EQ(Drive.Key(VK_ESCAPE), 0);
    ASSERT_NE(Ed(), nullptr);
    Ed()->RunLineSubAction();
    Drive.Key(VK_ESCAPE);
    ASSERT_NE(Ed(), nullptr);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
    EXPECT_EQ(Host.Finished, 0);
    // A selection survives the rebuild on its cut's new line; Delete removes the cut.
    TCut *vertical = Layout->Cuts()[1].get();
    Ed()->AddToSelection(const_cast<T2DElement *>(FindLine({250, 0}, {250, 1000})), false);
    Update();
    ASSERT_EQ(Ed()->Selection().Count(), 1);
    EXPECT_EQ(GetElemDoorCut(Ed()->Selection().Objects(0)), vertical);
    Drive.Key(VK_DELETE);
    Update();
    ASSERT_EQ(CutCount(), 1);
    EXPECT_EQ(Cont().Count(), 1);
    // Esc unselects first, then does nothing.
    Ed()->AddToSelection(Cont().Objects(0), false);
    Update();
    for (int i = 0; i < 2; ++i) {
        Drive.Key(VK_ESCAPE);
        ASSERT_NE(Ed(), nullptr);
        EXPECT_EQ(Ed()->Selection().Count(), 0);
    }
    // While enabled for edit, the editor's own clicks do nothing.
    Ed()->EnabledForEdit(true);
    Pick(100, 500);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
    Ed()->EnabledForEdit(false);
    Hover(120, 500);
    Pick(100, 500);
    // The element editor of the picked line goes on over its rebuilt line.
    auto *ed = Tool<TElemEditorSubAction>();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(GetElemDoorCut(ed->OrigElem()), Layout->Cuts()[0].get());
    EXPECT_GE(Updates, 1);
}

// --- drawing tools ---------------------------------------------------------------------------

TEST_F(CuttingEditor, LinesAndPerpendicularsBecomeCuts)
{
    Open(Doors.DoorAll());
    auto *line = static_cast<TCuttingAddLineSubAction *>(Ed()->RunLineSubAction());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Hint(), QStringLiteral("Укажите начало линии"));
    Tap(150, 100);
    EXPECT_EQ(line->Hint(), QStringLiteral("Укажите конец линии"));
    Tap(600, 400);
    ASSERT_EQ(CutCount(), 1);
    ExpectFractionCut(LastCut(), {0.1, 0.1, 0.4, 0.4});
    EXPECT_TRUE(HasLine({150, 100}, {600, 400}));
    // Ends that coincide store nothing.
    Tap(900, 900);
    Tap(900, 900);
    EXPECT_EQ(CutCount(), 1);
    EXPECT_EQ(line->Hint(), QStringLiteral("Укажите начало линии"));

    // Perpendiculars onto a chosen line: it stays chosen across the rebuilds.
    Layout->Cuts().clear();
    TCut *base = NewCut(Layout, 0, 500, 1500, 500);
    Open(Layout);
    auto *perp = static_cast<TCuttingAddPerpendicularSubAction *>(Ed()->RunNormalSubAction());
    ASSERT_NE(perp, nullptr);
    EXPECT_EQ(perp->Hint(), QStringLiteral("Укажите линию или дугу"));
    Pick(700, 500);
    EXPECT_EQ(perp->Hint(), QStringLiteral("Введите длину перпендикуляра"));
    Tap(100, 800);
    Tap(1400, 100);
    ASSERT_EQ(CutCount(), 3);
    ASSERT_NE(perp->Chosen(), nullptr);
    EXPECT_EQ(GetElemDoorCut(perp->Chosen()), base);
    EXPECT_TRUE(HasLine({100, 800}, {100, 500}));
    EXPECT_TRUE(HasLine({1400, 100}, {1400, 500}));
}

TEST_F(CuttingEditor, RectangleStoresItsFourSides)
{
    Open(Door1());
    auto *t = static_cast<TCuttingAddRectSubAction *>(Ed()->RunRectSubAction());
    ASSERT_NE(t, nullptr);
    if (t->Mode() != 2)
        Btn(t->ModeButton(2))->Click();
    Tap(100, 100);
    Tap(300, 400);
    EXPECT_FALSE(t->WidthField()->Visible() || t->HeightField()->Visible() || t->AngleField()->Visible());
    ClickPixel(Pixel(t->Corner(3)));
    Update();
    ASSERT_EQ(CutCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TCut *c = Layout->Cuts()[size_t(i)].get(), *next = Layout->Cuts()[size_t((i + 1) % 4)].get();
        EXPECT_NEAR(c->X2, next->X1, 1e-9);
        EXPECT_NEAR(c->Y2, next->Y1, 1e-9);
    }
    EXPECT_TRUE(HasLine({100, 100}, {100, 400}) && HasLine({100, 400}, {300, 400}) &&
                HasLine({300, 400}, {300, 100}) && HasLine({300, 100}, {100, 100}));
    EXPECT_EQ(Cont().Count(), 4) << "the rebuild leaves the cuts' lines only";
    // A flat rectangle stores nothing and the tool starts over.
    Tap(100, 700);
    Tap(300, 700);
    ClickPixel(Pixel(t->Corner(3)));
    Update();
    EXPECT_EQ(CutCount(), 4);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало диагонали"));
}

TEST_F(CuttingEditor, ConstructionToolRunsItsSteps)
{
    Open(Door1());
    auto *aux = static_cast<TCuttingAuxiliarySubAction *>(Ed()->RunAuxSubAction());
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(aux->Mode(), samParallel);
    EXPECT_TRUE(aux->ModeButton(samParallel)->Checked());
    EXPECT_NE(dynamic_cast<TCuttingAuxParallelSubAction *>(aux->ChildAction()), nullptr);
    Btn(aux->ModeButton(samInclined))->Click();
    auto *incl = dynamic_cast<TCuttingAuxInclinedLineSubAction *>(aux->ChildAction());
    ASSERT_NE(incl, nullptr);
    EXPECT_EQ(incl->Hint(), QStringLiteral("Укажите точку, через которую должна пройти линия"));
    Tap(100, 100);
    EXPECT_EQ(incl->Hint(), QStringLiteral("Укажите угол наклона линии"));
    Tap(200, 200);
    ASSERT_EQ(Ed()->AuxContour()->Count(), 1);
    EXPECT_EQ(CutCount(), 0) << "construction lines are no cuts";
    const T2DLine &l = Ed()->AuxContour()->Objects(0)->AsLine();
    EXPECT_NEAR(Distance2D(At(300, 300), ProjectPointOnLine2D(At(300, 300), l.Pos1, l.NormDir())), 0, 1e-6);
    // Remembered: the next run starts in the same step.
    Ed()->RunLineSubAction();
    aux = static_cast<TCuttingAuxiliarySubAction *>(Ed()->RunAuxSubAction());
    EXPECT_EQ(aux->Mode(), samInclined);
}

// --- editing tools ---------------------------------------------------------------------------

TEST_F(CuttingEditor, CuttingAPieceAwayShortensTheCut)
{
    struct Case
    {
        const char *Name;
        double At;              // the cursor along the middle line
        double KeptEnd;         // the line's cut ends there (0: removed)
        double RestFrom;        // a new cut from there to the old end (0: none)
    } cases[] = {
        {"the middle piece", 200, 100, 300},
        {"the last piece", 400, 300, 0},
        {"the first piece", 50, 0, 100},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        Door1()->Cuts().clear();
        TCut *h = NewCut(Door1(), 0, 0.5, 1, 0.5, 2);
        h->X1_InMM = h->Y1_InMM = h->X2_InMM = h->Y2_InMM = false;
        NewCut(Door1(), 100, 0, 100, 1000);
        NewCut(Door1(), 300, 0, 300, 1000);
        Open(Door1());
        Ed()->RunCutElemAutoSubAction();
        Pick(k.At, 500);
        const bool removed = k.KeptEnd == 0, rest = k.RestFrom != 0;
        ASSERT_EQ(CutCount(), 3 - removed + rest);
        if (!removed) {
            EXPECT_EQ(Layout->Cuts()[0].get(), h);
            ExpectValues(h, {0, 0.5, k.KeptEnd, 500});
            EXPECT_TRUE(h->X2_InMM && h->Y2_InMM && h->X2_Orient == coStart && h->Y2_Orient == coStart);
            EXPECT_FALSE(h->X1_InMM);
            EXPECT_EQ(h->LayerInd, 2);
        }
        if (rest)
            ExpectFractionCut(LastCut(), {k.RestFrom / 500, 0.5, 1, 0.5});
        EXPECT_EQ(Cont().Count(), CutCount());
    }
}

TEST_F(CuttingEditor, SplittingIntoPartsOrMarkingThePoints)
{
    NewCut(Doors.DoorAll(), 300, 500, 1200, 500);
    Open(Doors.DoorAll());
    auto *t = static_cast<TCuttingCutElemNPartsSubAction *>(Ed()->RunRazbitSubAction());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->PointsButton()->Checked());
    EXPECT_FALSE(t->AngleField()->Visible());
    auto *count = static_cast<TFakeDynInteger *>(t->CountField());
    EXPECT_EQ(count->Value(), 6);
    // A count no door can have, or no count at all, is refused with the
    // field's bounds, and the field shows its count again: a billion once
    // split until memory ran out, and -5, 0 or 2.5 became 2 without a word.
    {
        TScriptedDialogs boxes;
        for (const char *typed : {"1000000000", "101", "1", "0", "-5", "2.5", "2,5", "abc"}) {
            SCOPED_TRACE(typed);
            boxes.Boxes.clear();
            count->Type(QString::fromLatin1(typed));
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes[0].Text,
                      QStringLiteral("Значение поля \"Количество частей\" должно быть в интервале от 2 до 100."));
            EXPECT_EQ(count->Value(), 6);
        }
        boxes.Boxes.clear();
        count->Type(QStringLiteral("100"));
        EXPECT_EQ(count->Value(), 100);
        EXPECT_TRUE(boxes.Boxes.empty());
    }
    count->Type(QStringLiteral("3"));
    // Point mode: the four points snap, no cut changes.
    const int points = Ed()->BindPoints().Count();
    Pick(700, 500);
    ASSERT_EQ(Ed()->BindPoints().Count(), points + 4);
    for (int k = 0; k < 4; ++k)
        ExpectPoint(Ed()->ToLayout(Ed()->BindPoints()[points + k]), T2DPoint{300.0 + 300 * k, 500}, 1e-9);
    EXPECT_EQ(CutCount(), 1);
    // Split mode: three cuts of 300 in place of the line.
    Btn(t->DivideButton())->Click();
    EXPECT_TRUE(t->DivideButton()->Checked() && !t->PointsButton()->Checked());
    Hover(650, 500);
    Pick(700, 500);
    ASSERT_EQ(CutCount(), 3);
    for (int k = 0; k < 3; ++k)
        ExpectFractionCut(Layout->Cuts()[size_t(k)].get(), {(300.0 + 300 * k) / 1500, 0.5, (600.0 + 300 * k) / 1500, 0.5});
    // Mode and count are remembered.
    Ed()->RunLineSubAction();
    t = static_cast<TCuttingCutElemNPartsSubAction *>(Ed()->RunRazbitSubAction());
    EXPECT_TRUE(t->DivideButton()->Checked());
    EXPECT_EQ(t->CountField()->Value(), 3);
}

TEST_F(CuttingEditor, TwoPointSplitInEitherOrder)
{
    struct Case
    {
        const char *Name;
        double First, Second;
        std::vector<CutValues> Left;   // the cuts afterwards (millimetres)
    } cases[] = {
        {"along the line", 100, 300, {{0, 500, 100, 500}, {300, 500, 500, 500}}},
        {"against it", 300, 100, {{0, 500, 100, 500}, {300, 500, 500, 500}}},
        {"one beyond the end", 100, 700, {{0, 500, 100, 500}}},
        {"both beyond the end", 600, 700, {{0, 500, 500, 500}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        Door1()->Cuts().clear();
        NewCut(Door1(), 0, 500, 500, 500);
        Open(Door1());
        auto *t = static_cast<TCuttingElem2Points *>(Ed()->RunCutElem2PointsSubAction());
        ASSERT_NE(t, nullptr);
        Pick(250, 500);
        // A rebuild between the clicks: the tool goes on with the new line.
        Posted = true;
        Update();
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первую точку"));
        Tap(k.First, 500);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите вторую точку"));
        Tap(k.Second, 500);
        EXPECT_EQ(t->Step(), 0);
        ASSERT_EQ(CutCount(), int(k.Left.size()));
        for (const CutValues &v : k.Left)
            EXPECT_TRUE(HasLine({v.X1, v.Y1}, {v.X2, v.Y2}));
    }
}

TEST_F(CuttingEditor, SecantSplitsEveryLineItCrosses)
{
    NewCut(Door1(), 0, 300, 500, 300);
    NewCut(Door1(), 0, 700, 500, 700);
    TCut *secant = NewCut(Door1(), 250, 0, 250, 1000);
    Open(Door1());
    auto *t = static_cast<TCuttingElemsByElemSubAction *>(Ed()->RunCutElemsByElemSubAction());
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->ApplyButton()->Visible() || t->ApplyMenu()->Visible());
    Pick(250, 900);
    ASSERT_NE(t->Secant(), nullptr);
    EXPECT_TRUE(t->ApplyButton()->Visible() && t->ApplyMenu()->Visible());
    // A rebuild meanwhile: the secant is its cut's new line.
    Posted = true;
    Update();
    ASSERT_NE(t->Secant(), nullptr);
    EXPECT_EQ(GetElemDoorCut(t->Secant()), secant);
    Btn(t->ApplyButton())->Click();
    Update();
    EXPECT_EQ(CutCount(), 5);
    for (double y : {300, 700}) {
        EXPECT_TRUE(HasLine({0, y}, {250, y}));
        EXPECT_TRUE(HasLine({250, y}, {500, y}));
    }
    EXPECT_EQ(t->Secant(), nullptr);
}

TEST_F(CuttingEditor, TrimAndExtendToABoundaryThatOutlivesRebuilds)
{
    TCut *boundary = NewCut(Door1(), 300, 0, 300, 1000);
    NewCut(Door1(), 0, 500, 500, 500);
    NewCut(Door1(), 0, 200, 200, 200);
    Open(Door1());
    auto *t = static_cast<TCuttingElemByElemSubAction *>(Ed()->RunCutElemByElemSubAction());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент - границу"));
    Pick(300, 900);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите редактируемый элемент. Останется указанная часть"));
    EXPECT_TRUE(t->ApplyButton()->Visible());
    Hover(100, 500);
    Pick(100, 500);   // the left piece stays
    EXPECT_TRUE(HasLine({0, 500}, {300, 500}));
    ExpectFractionCut(LastCut(), {0, 0.5, 0.6, 0.5});
    ASSERT_NE(t->Boundary(), nullptr) << "found again after the rebuild";
    EXPECT_EQ(GetElemDoorCut(t->Boundary()), boundary);
    Hover(100, 200);
    Pick(100, 200);   // extended up to the boundary
    EXPECT_TRUE(HasLine({0, 200}, {300, 200}));
    EXPECT_EQ(CutCount(), 3);
    // The boundary's cut gone: the tool starts over.
    Ed()->RemoveCut(boundary);
    Posted = true;
    Update();
    EXPECT_EQ(t->Boundary(), nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент - границу"));
    // "Динамически" is remembered.
    EXPECT_FALSE(t->DynamicButton()->Checked());
    Btn(t->DynamicButton())->Click();
    Ed()->RunLineSubAction();
    t = static_cast<TCuttingElemByElemSubAction *>(Ed()->RunCutElemByElemSubAction());
    EXPECT_TRUE(t->DynamicButton()->Checked());
    TXmlNode n = Storage.NodeByName(QStringLiteral("TCuttingElemByElemSubAction"), false);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n.ReadBool("Dynamic", false));
}
