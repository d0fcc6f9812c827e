// Position numbering: by fingerprints (groups, gaps, hierarchical positions,
// conflicts, progress and undo), by direct comparison with its limits and
// undo step, and the panel comparator.
#include "tools/AutoArrangePositions.h"
#include "tools/NewArrangePositions.h"

#include "core/Localization.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/SamePartTest.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/UndoRedo3D.h"

#include <gtest/gtest.h>

#include "PositionTestSupport.h"

#include <QSet>

using NewArrangePositions::TAutoPositionMaker;

namespace {

TFurnPositionOptions Defaults()
{
    // Braces before SetDefault keep a plain field that SetDefault might not write from holding an
    // indeterminate value.
    TFurnPositionOptions o{};
    o.SetDefault();
    return o;
}

// Reads the direct children only, in list order; the contents of a block are not entered, so tests
// on nested parts go through the block itself.
QStringList Positions(T3DObjectList *L)
{
    QStringList r;
    for (int i = 0; i < L->Count(); ++i)
        r << L->GetObjectByIndex(i)->ArtPos();
    return r;
}

// Tests build their parts in Src, call Load, then number and check the copies in DS. M is null
// until Load has run, so Obj and Positions(M) may only be used after it. Pointers returned while
// building belong to Src and never see the numbering; the copies are reached by index, in the
// order the parts were created.
struct TModelFixture : ::testing::Test
{
    QTemporaryDir Dir;
    TDesigner3D Src, DS;
    TModel3D *M = nullptr;
    void Load()
    {
        RoundTrip(Src, DS, Dir);
        M = DS.Model();
    }
    TObject3D *Obj(int I) const { return M->GetObjectByIndex(I); }
};

} // namespace

// --- by fingerprints -------------------------------------------------------------------

using HashNumbering = TModelFixture;

// The expected order goes by the size of single panels, not by the total of a material: one oak
// side has 720 x 560 = 403200 of area against 168000 for a shelf, while the ten shelves together,
// 1680000, exceed both oak sides. So oak takes 1 and 2, and the shelves share 3.
TEST_F(HashNumbering, AllGivesIdenticalShelvesOnePositionBulkiestMaterialFirst)
{
    for (int i = 0; i < 10; ++i)
        AddPanel(Src.Model(), 560, 300, 16, QStringLiteral("ЛДСП Белый"), QStringLiteral("Полка"));
    AddPanel(Src.Model(), 720, 560, 16, QStringLiteral("ЛДСП Дуб"), QStringLiteral("Бок"));
    AddPanel(Src.Model(), 720, 500, 16, QStringLiteral("ЛДСП Дуб"), QStringLiteral("Бок"));
    // A position given beforehand must not survive apmAll: this shelf has to end on 3 like the
    // other nine.
    Src.Model()->GetObjectByIndex(3)->SetArtPos(QStringLiteral("77"));
    Load();
    TArrangeMessageList out;
    EXPECT_TRUE(TAutoPositionMaker::ArrangePositions(M, Defaults(), apmAll, nullptr, &out));
    const QStringList p = Positions(M);
    EXPECT_EQ(p[10], "1");
    EXPECT_EQ(p[11], "2");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p[i], "3") << i;
    EXPECT_EQ(out.Count(), 0);
}

// Widths run 140, 180 and so on to 380 for positions 1 to 7. The eighth panel is 100 + 160 = 260
// wide, the same as the one on position 4, and must join it; the 999 wide one matches nothing and
// gets 8, the number after the highest in use.
TEST_F(HashNumbering, NewFillsInFromTheKnownPositions)
{
    for (int i = 1; i <= 7; ++i)
        AddPanel(Src.Model(), 100 + 40 * i, 300)->SetArtPos(QString::number(i));
    AddPanel(Src.Model(), 100 + 40 * 4, 300);   // the same as position 4
    AddPanel(Src.Model(), 999, 300);            // a new part
    Load();
    TArrangeMessageList out;
    EXPECT_TRUE(TAutoPositionMaker::ArrangePositions(M, Defaults(), apmNew, nullptr, &out));
    EXPECT_EQ(Obj(7)->ArtPos(), "4");
    EXPECT_EQ(Obj(8)->ArtPos(), "8");
    EXPECT_EQ(Obj(3)->ArtPos(), "4");
}

TEST_F(HashNumbering, DifferentPartsOnOnePositionAreReportedExceptWhenRenumbering)
{
    AddPanel(Src.Model(), 600, 400)->SetArtPos(QStringLiteral("5"));
    AddPanel(Src.Model(), 500, 400)->SetArtPos(QStringLiteral("5"));
    Load();
    // Both panels have the same name and the same position, so the text comes out alike whichever
    // of the two is reported first. The object pair is compared as a set further down for the same
    // reason.
    const QString text = TranslateFormat("%s (поз.%s) и %s (поз.%s) [разные]", QStringLiteral("Панель"),
                                         QStringLiteral("5"), QStringLiteral("Панель"), QStringLiteral("5"));
    // Filling in and checking both leave the clash on 5 to be reported. Numbering everything anew
    // gives the two panels numbers of their own, so there is nothing to report.
    const struct
    {
        TArrangePositionMode Mode;
        int Messages;
    } cases[] = {{apmNew, 1}, {apmCheck, 1}, {apmAll, 0}};
    for (const auto &c : cases) {
        // Each mode has to start from the same clash, because an earlier pass may have changed the
        // positions.
        Obj(0)->SetArtPos(QStringLiteral("5"));
        Obj(1)->SetArtPos(QStringLiteral("5"));
        TArrangeMessageList out;
        EXPECT_TRUE(TAutoPositionMaker::ArrangePositions(M, Defaults(), c.Mode, nullptr, &out));
        // An assertion rather than an expectation, since Items(0) is read next and needs the
        // message to exist.
        ASSERT_EQ(out.Count(), c.Messages) << c.Mode;
        if (c.Messages) {
            EXPECT_EQ(out.Items(0)->Text, text);
            EXPECT_EQ(QSet<TObject3D *>({out.Items(0)->Obj1, out.Items(0)->Obj2}), QSet<TObject3D *>({Obj(0), Obj(1)}));
        }
    }
}

// Three assemblies take 1 to 3, the gap leaves out 4 to 6, and the four bodies start at 3 + 3 + 1
// = 7. Sets are compared because the order inside a group is not at issue; a repeated number would
// still fail, as the set would come out smaller.
TEST_F(HashNumbering, AssembliesFirstWithAGap)
{
    for (int i = 0; i < 3; ++i)
        TObject3D::CreateOwned<TFurnAsm>(Src.Model())->SetName(QStringLiteral("Сборка %1").arg(i));
    for (int i = 0; i < 4; ++i)
        AddPanel(Src.Model(), 300 + 50 * i, 200);
    Load();
    TFurnPositionOptions o = Defaults();
    // False puts the assemblies ahead of the bodies; the cancelling test below sets true to have
    // the bodies go first.
    o.FArrangeObjsFirst = false;
    o.FArtPosGap = 3;
    o.FStartArtPos = 1;
    EXPECT_TRUE(TAutoPositionMaker::ArrangePositions(M, o, apmAll, nullptr, nullptr));
    QSet<QString> asmPos, bodyPos;
    for (int i = 0; i < 3; ++i)
        asmPos.insert(Obj(i)->ArtPos());
    for (int i = 3; i < 7; ++i)
        bodyPos.insert(Obj(i)->ArtPos());
    EXPECT_EQ(asmPos, QSet<QString>({"1", "2", "3"}));
    EXPECT_EQ(bodyPos, QSet<QString>({"7", "8", "9", "10"}));
}

// A block's number is padded to three digits and a part inside adds two more after a dot. The
// loose 600 x 400 panel is the same part as the first one in the second block, so it takes that
// part's full position, 002.01, instead of a top-level number of its own.
TEST_F(HashNumbering, HierarchicalPositions)
{
    auto *b1 = TObject3D::CreateOwned<TFurnBlock>(Src.Model());
    AddPanel(b1, 200, 100);
    auto *b2 = TObject3D::CreateOwned<TFurnBlock>(Src.Model());
    AddPanel(b2, 600, 400);
    AddPanel(b2, 500, 400);
    AddPanel(Src.Model(), 600, 400);   // the same part as block 2's first
    Load();
    TFurnPositionOptions o = Defaults();
    o.FRecursivePositions = true;
    EXPECT_TRUE(TAutoPositionMaker::ArrangePositions(M, o, apmAll, nullptr, nullptr));
    // The casts are unchecked and hold only because the two blocks were created first and so stand
    // at indexes 0 and 1.
    auto *l1 = static_cast<T3DObjectList *>(Obj(0));
    auto *l2 = static_cast<T3DObjectList *>(Obj(1));
    EXPECT_EQ(l1->ArtPos(), "001");
    EXPECT_EQ(l2->ArtPos(), "002");
    EXPECT_EQ(l1->GetObjectByIndex(0)->ArtPos(), "001.01");
    EXPECT_EQ(l2->GetObjectByIndex(0)->ArtPos(), "002.01");
    EXPECT_EQ(l2->GetObjectByIndex(1)->ArtPos(), "002.02");
    EXPECT_EQ(Obj(2)->ArtPos(), "002.01");
}

// Bodies go first here, so the cancel falls in their group: the 500 wide panel already has 1 and
// the other two stay empty. The assembly belongs to the next group and is still numbered.
TEST_F(HashNumbering, CancelStopsTheGroupNotTheNextOne)
{
    for (int i = 0; i < 3; ++i)
        AddPanel(Src.Model(), 300 + 100 * i, 200);
    TObject3D::CreateOwned<TFurnAsm>(Src.Model())->SetName(QStringLiteral("Сборка"));
    Load();
    TFurnPositionOptions o = Defaults();
    o.FArrangeObjsFirst = true;
    TAutoPositionMaker maker(nullptr);
    maker.SetOptions(o);
    maker.SetArrangeMode(apmAll);
    int calls = 0;
    maker.SetOnProgress([&](int, bool &Cancel) {
        // Cancel is raised on the first call alone and written as false on every later one, so the
        // second group runs without a request to stop.
        Cancel = calls == 0;
        ++calls;
    });
    TList3D list;
    TAutoPositionMaker::FillArrangeListFromObjectList(M, list);
    // A cancelled group does not turn the result into a failure; Arrange still returns true.
    EXPECT_TRUE(maker.Arrange(list, nullptr));
    EXPECT_EQ(Obj(2)->ArtPos(), "1");   // the bulkiest
    EXPECT_EQ(Obj(0)->ArtPos(), "");
    EXPECT_EQ(Obj(1)->ArtPos(), "");
    EXPECT_FALSE(Obj(3)->ArtPos().isEmpty());
}

TEST_F(HashNumbering, UndoGroupAndEmptyList)
{
    AddPanel(Src.Model(), 600, 400)->SetArtPos(QStringLiteral("3"));
    AddPanel(Src.Model(), 500, 400);
    Load();
    TUndo3D undo(&DS);
    TList3D empty;
    // An empty list counts as success and must leave no step behind, or the user would get an undo
    // that does nothing.
    EXPECT_TRUE(TAutoPositionMaker::ArrangePositions(empty, Defaults(), apmAll, &undo, nullptr));
    EXPECT_EQ(undo.UCount(), 0);

    EXPECT_TRUE(TAutoPositionMaker::ArrangePositions(M, Defaults(), apmNew, &undo, nullptr));
    // The 600 x 400 panel keeps 3, so the new part gets the next number, 4, and not the unused 1
    // or 2.
    EXPECT_EQ(Obj(1)->ArtPos(), "4");
    // Last() is used right after, so the test stops here if no step was recorded.
    ASSERT_EQ(undo.UCount(), 1);
    EXPECT_EQ(undo.Last()->Name(), TranslateText("Расстановка позиций"));
    undo.Undo();
    EXPECT_EQ(Obj(1)->ArtPos(), "");
    EXPECT_EQ(Obj(0)->ArtPos(), "3");
}

TEST_F(HashNumbering, NotificationListsConflictsWithButtonsOnlyWithAHistory)
{
    AddPanel(Src.Model(), 600, 400)->SetArtPos(QStringLiteral("5"));
    AddPanel(Src.Model(), 500, 400)->SetArtPos(QStringLiteral("5"));
    Load();
    // A window that only collects what it is given. It owns the notes and buttons, and the pointer
    // Add returns stays good while Notes grows, because the vector moves the owning pointers and
    // not the notes.
    struct TWnd : IActionNotificationWindow
    {
        TObject *GetObject() override { return nullptr; }
        void SetCaption(const QString &) override {}
        bool Visible() override { return false; }
        void SetVisible(bool) override {}
        TNotifyEvent OnUpdate() override { return {}; }
        void SetOnUpdate(const TNotifyEvent &) override {}
        TActionNotify *Add(std::unique_ptr<TActionNotify> N) override
        {
            Notes.push_back(std::move(N));
            return Notes.back().get();
        }
        void AddButton(std::unique_ptr<TNotifyWindowButton> B) override { Buttons.push_back(std::move(B)); }
        void Clear() override { Notes.clear(); }
        void Open(const QString &) override {}
        void Close() override {}
        std::vector<std::unique_ptr<TActionNotify>> Notes;
        std::vector<std::unique_ptr<TNotifyWindowButton>> Buttons;
    };
    TList3D list;
    TAutoPositionMaker::FillArrangeListFromObjectList(M, list);
    TWnd bare;
    // Without an undo history the conflict is still listed, but no button is offered.
    TAutoPositionMaker::ArrangePositions(list, Defaults(), apmCheck, &bare, nullptr);
    EXPECT_EQ(bare.Notes.size(), 1u);
    EXPECT_TRUE(bare.Buttons.empty());

    // Declared before wnd so that it is destroyed after it: the buttons kept in wnd were made with
    // this history and must not outlive it.
    TUndo3D undo(&DS);
    TWnd wnd;
    TAutoPositionMaker::ArrangePositions(list, Defaults(), apmCheck, &wnd, &undo);
    ASSERT_EQ(wnd.Buttons.size(), 2u);
    EXPECT_EQ(wnd.Buttons[0]->Caption(), TranslateText("Исправить"));
    EXPECT_EQ(wnd.Buttons[1]->Caption(), TranslateText("Расставить заново"));
    // Checking alone changed nothing, so the two panels part only with this click; both must
    // differ afterwards, and the first must not have been merely emptied.
    wnd.Buttons[0]->Click();
    EXPECT_NE(Obj(0)->ArtPos(), Obj(1)->ArtPos());
    EXPECT_FALSE(Obj(0)->ArtPos().isEmpty());
}

// --- by direct comparison ------------------------------------------------------------------

using CompareNumbering = TModelFixture;

// The bodies hold 1 to 5 and the assembly holds 9, which leaves 6, 7 and 8 for four new panels.
// The fourth stays empty instead of jumping over the assembly's number, and ArrangeList returns
// false to tell that not everything was numbered.
TEST_F(CompareNumbering, NewBodiesFirstStopAtTheAssemblies)
{
    for (int i = 1; i <= 5; ++i)
        AddPanel(Src.Model(), 100 + 40 * i, 300)->SetArtPos(QString::number(i));
    auto *a = TObject3D::CreateOwned<TFurnAsm>(Src.Model());
    a->SetName(QStringLiteral("Сборка"));
    a->SetArtPos(QStringLiteral("9"));
    for (int i = 0; i < 4; ++i)
        AddPanel(Src.Model(), 700 + 40 * i, 300);
    Load();
    THoleDrilling holes;
    TFurnModelPositionMaker maker(&holes);
    maker.Options = Defaults();
    maker.Options.FArrangeObjsFirst = true;
    maker.SetArrangeMode(fpmNew);
    EXPECT_FALSE(maker.ArrangeList(M));
    QSet<QString> got;
    // Indexes 0 to 4 are the numbered panels and 5 is the assembly, so the new panels are 6 to 9.
    // The set includes the empty string, so exactly three distinct numbers must have been given
    // out.
    for (int i = 6; i < 10; ++i)
        got.insert(Obj(i)->ArtPos());
    EXPECT_EQ(got, QSet<QString>({"6", "7", "8", ""}));
    EXPECT_EQ(Obj(5)->ArtPos(), "9");
}

TEST_F(CompareNumbering, NewAssembliesFirstGoBelowTheBodies)
{
    // Bodies numbered from 2: a new assembly takes a free number below them.
    AddPanel(Src.Model(), 300, 300)->SetArtPos(QStringLiteral("2"));
    AddPanel(Src.Model(), 400, 300)->SetArtPos(QStringLiteral("3"));
    TObject3D::CreateOwned<TFurnAsm>(Src.Model())->SetName(QStringLiteral("Сборка"));
    Load();
    TFurnModelPositionMaker maker(nullptr);
    maker.Options = Defaults();
    maker.Options.FArrangeObjsFirst = false;
    maker.SetArrangeMode(fpmNew);
    EXPECT_TRUE(maker.ArrangeList(M));
    EXPECT_EQ(Obj(2)->ArtPos(), "1");
}

// The expected result is 1, 2, 3: the 900 wide panel keeps 1, the 500 wide one goes from 7 to 2
// and the 300 wide one from empty to 3. Only the last two belong in the step, hence a count of 2.
TEST_F(CompareNumbering, AllRecordsOnlyChangedPositionsAndNothingWhenNothingChanges)
{
    AddPanel(Src.Model(), 900, 400)->SetArtPos(QStringLiteral("1"));
    AddPanel(Src.Model(), 500, 400)->SetArtPos(QStringLiteral("7"));
    AddPanel(Src.Model(), 300, 400);
    Load();
    TUndo3D undo(&DS);
    {
        THoleDrilling holes;
        TFurnModelPositionMakerWithUndo maker(&holes);
        maker.Options = Defaults();
        maker.SetArrangeMode(fpmAll);
        // The history was made for DS and is the only thing handed to this maker that leads to the
        // model, so it has to be set before ArrangePos, which takes no list.
        maker.SetUndo(&undo);
        EXPECT_TRUE(maker.ArrangePos());
    }
    EXPECT_EQ(Positions(M), QStringList({"1", "2", "3"}));
    ASSERT_EQ(undo.UCount(), 1);
    // The maker and its drilling are gone by now, so the step must be able to undo by itself.
    auto *op = dynamic_cast<TPropertyChange *>(undo.Last());
    ASSERT_TRUE(op);
    EXPECT_EQ(op->ObjCount(), 2);
    EXPECT_EQ(op->Name(), TranslateText("Расстановка позиций"));
    // Again: nothing changes, no step.
    EXPECT_TRUE(TFurnModelPositionMaker::ArrangePositions(M, fpmAll, Defaults(), &undo, nullptr));
    EXPECT_EQ(undo.UCount(), 1);
    undo.Undo();
    EXPECT_EQ(Positions(M), QStringList({"1", "7", ""}));
}

// The clash is handed over as a message list naming the two panels, as a check would give it. One
// click must add exactly one step, and undoing it must bring back both fives, the clash included.
TEST_F(CompareNumbering, CorrectButtonUndoesToThePositionsBeforeTheStep)
{
    AddPanel(Src.Model(), 600, 400)->SetArtPos(QStringLiteral("5"));
    AddPanel(Src.Model(), 500, 400)->SetArtPos(QStringLiteral("5"));
    Load();
    TUndo3D undo(&DS);
    TMessageList errors;
    errors.Msg(QStringLiteral("x"), imkWarning, Obj(0));
    errors.Msg(QStringLiteral("y"), imkWarning, Obj(1));
    AutoArrangePositions::TArtPosNotifyButton fix(Defaults(), &undo, errors, true);
    fix.Click();
    EXPECT_NE(Obj(0)->ArtPos(), Obj(1)->ArtPos());
    EXPECT_FALSE(Obj(0)->ArtPos().isEmpty());
    ASSERT_EQ(undo.UCount(), 1);
    undo.Undo();
    EXPECT_EQ(Positions(M), QStringList({"5", "5"}));
}

// The two bars differ only in where they stand, which must not matter. The two swept bodies differ
// only in the section being mirrored, which must.
TEST_F(CompareNumbering, BodiesOtherThanPanels)
{
    AddExtrusion(Src.Model(), 100, 50, 30);
    AddExtrusion(Src.Model(), 100, 50, 30)->SetPosition(TVector3d(500, 0, 0));
    auto sweep = [&](bool Mirrored) {
        // Only the sign of x changes between the two sections. The legs are 40 and 30 long, so the
        // L has no symmetry of its own and its mirror image is a different shape.
        auto *t = TObject3D::CreateOwned<T2DTrajectoryBody>(Src.Model());
        // An L-shaped section and its mirror image.
        const double s = Mirrored ? -1 : 1;
        T2DElemList &c = t->Contour2D();
        c.AddLine(0, 0, s * 40, 0);
        c.AddLine(s * 40, 0, s * 40, 10);
        c.AddLine(s * 40, 10, s * 10, 10);
        c.AddLine(s * 10, 10, s * 10, 30);
        c.AddLine(s * 10, 30, 0, 30);
        c.AddLine(0, 30, 0, 0);
        t->Trajectory2D().AddLine(0, 0, 300, 0);
        // The arc begins at (300, 0), where the line ends, so the path is one unbroken chain.
        t->Trajectory2D().AddArc(T2DPoint{300, 0}, T2DPoint{400, 100}, T2DPoint{300, 100}, true);
        return t;
    };
    sweep(false);
    sweep(true);
    Load();
    TFurnModelPositionMaker plain(nullptr);
    plain.Options = Defaults();
    EXPECT_TRUE(plain.IsEqual(Obj(0), Obj(1)));
    EXPECT_FALSE(plain.IsEqual(Obj(2), Obj(3)));

    // A drilled hole in one of the two: never equal.
    THoleDrilling holes;
    // Bodies is indexed in the order of the AddBody calls, so Bodies[1] below is the second bar.
    holes.AddBody(Obj(0));
    holes.AddBody(Obj(1));
    auto h = std::make_unique<TDrilledHole>(Obj(1), nullptr);
    // Hole places are in model coordinates: the second bar stands at x = 500, so this is 20 along
    // it, at the height of its 30 thickness, drilled downwards.
    h->Position = TVector3d(520, 20, 30);
    h->Direction = TVector3d(0, 0, -1);
    h->Radius = 4;
    h->Depth = 10;
    holes.Bodies[1]->Holes.Add(std::move(h));
    TFurnModelPositionMaker drilled(&holes);
    drilled.Options = Defaults();
    EXPECT_FALSE(drilled.IsEqual(Obj(0), Obj(1)));
}

// Two identical panels count as different until a comparison is registered. The first check
// therefore relies on no earlier test leaving one registered.
TEST(SamePartTest, StandInUntilRegistered)
{
    TDesigner3D ds;
    TFurnPanel *a = AddPanel(ds.Model(), 600, 400);
    TFurnPanel *b = AddPanel(ds.Model(), 600, 400);
    ds.Model()->Build();
    EXPECT_FALSE(CreateSamePartTest(nullptr, Defaults())->IsEqual(a, b));
    RegisterPositionSamePartTest();
    EXPECT_TRUE(CreateSamePartTest(nullptr, Defaults())->IsEqual(a, b));
    // The registration is shared by the whole process, so it is taken back for the tests that
    // follow. The checks above are expectations, not assertions, so a failed one still lets this
    // line run.
    RegisterSamePartTest(nullptr);
}

// --- the panel comparator --------------------------------------------------------------------

namespace {

struct TPanelPair : ::testing::Test
{
    TDesigner3D DS;
    TFurnModelPositionMaker Maker{nullptr};
    TPanelPair() { Maker.Options = Defaults(); }
    // A new comparator for every call, so changes made to the panels, the options or the holes
    // between two calls take effect.
    bool Equal(TFurnPanel *A, TFurnPanel *B)
    {
        TPanelComparator c(A, B, &Maker);
        return c.Compare();
    }
    // Each point (x, y) becomes (-y, x). For 600 x 400 the corner (600, 0) goes to (0, 600) and
    // (600, 400) to (-400, 600), so the panel measures 400 across x and 600 across y.
    TFurnPanel *Turned(double W, double H)
    {
        // The outline turned a quarter in its plane.
        return AddPolyPanel(DS.Model(), {{0, 0}, {0, W}, {-H, W}, {-H, 0}});
    }
};

} // namespace

TEST_F(TPanelPair, TurnedRectangleAndTexture)
{
    TFurnPanel *a = AddPanel(DS.Model(), 600, 400);
    TFurnPanel *b = Turned(600, 400);
    EXPECT_TRUE(Equal(a, b));
    a->SetTextureOrientation(ftoHorizontal);
    b->SetTextureOrientation(ftoHorizontal);
    // With a texture direction on both, the quarter turn that matched the outlines is no longer
    // allowed, and without it 600 x 400 faces 400 x 600. The square pair below still matches,
    // since its outline fits with no turn.
    EXPECT_FALSE(Equal(a, b));
    TFurnPanel *s1 = AddPanel(DS.Model(), 500, 500);
    TFurnPanel *s2 = Turned(500, 500);
    s1->SetTextureOrientation(ftoVertical);
    s2->SetTextureOrientation(ftoVertical);
    EXPECT_TRUE(Equal(s1, s2));
}

TEST_F(TPanelPair, CoveringsAndTurningOver)
{
    // Puts one covering on each face. Swapping the two names is the same as turning the panel over
    // as far as the coverings go.
    auto cover = [](TFurnPanel *P, const char *Front, const char *Back) {
        TFurnPlastic *f = P->Plastics().Add();
        f->SetMaterial(QString::fromUtf8(Front));
        f->SetSide(fpfFront);
        TFurnPlastic *b = P->Plastics().Add();
        b->SetMaterial(QString::fromUtf8(Back));
        b->SetSide(fpfBack);
    };
    // The legs are 600 and 400 long on purpose: an L with equal legs is its own mirror image, and
    // the unswapped copy further down would then match as well.
    const std::vector<T2DPoint> l = {{0, 0}, {600, 0}, {600, 100}, {100, 100}, {100, 400}, {0, 400}};
    const std::vector<T2DPoint> mirrored = {{0, 0}, {-600, 0}, {-600, 100}, {-100, 100}, {-100, 400}, {0, 400}};
    TFurnPanel *a = AddPolyPanel(DS.Model(), l);
    TFurnPanel *b = AddPolyPanel(DS.Model(), mirrored);
    cover(a, "A", "B");
    cover(b, "B", "A");
    // The coverings agree only if one panel is turned over, and the mirrored outline asks for the
    // same, so the two conditions fit together and the panels are equal.
    EXPECT_EQ(TPanelComparator::ComparePlastics(*a, *b), TPanelComparator::crMirror);
    EXPECT_TRUE(Equal(a, b));
    // The same copy not turned over does not match.
    TFurnPanel *c = AddPolyPanel(DS.Model(), l);
    cover(c, "B", "A");
    // Here they contradict each other: the swapped coverings need the panel turned over, but the
    // outlines agree only when it is not.
    EXPECT_FALSE(Equal(a, c));
    // A profiled band on a matched element forbids the reflection.
    for (TFurnPanel *p : {a, b}) {
        TFurnButt *band = p->Butts().Add();
        // Element 0 is the 600 long edge in both outlines, from the origin to x = 600 in one and
        // to x = -600 in the other, so the bands sit on edges that correspond.
        band->SetElemIndex(0);
        band->SetMaterial(QStringLiteral("Кромка"));
        auto prof = std::make_unique<T2DElemList>();
        prof->AddRectangle(2, 16);
        // The band takes ownership of the profile, which is why each panel gets one made inside
        // the loop.
        band->SetProfile(std::move(prof));
    }
    EXPECT_FALSE(Equal(a, b));
    // Alike on both sides: either way.
    TFurnPanel *d = AddPanel(DS.Model(), 300, 200);
    TFurnPanel *e = AddPanel(DS.Model(), 300, 200);
    cover(d, "A", "A");
    cover(e, "A", "A");
    EXPECT_EQ(TPanelComparator::ComparePlastics(*d, *e), TPanelComparator::crAlways);
    EXPECT_TRUE(Equal(d, e));
}

TEST_F(TPanelPair, HolesAndBends)
{
    TFurnPanel *a = AddPanel(DS.Model(), 600, 400);
    TFurnPanel *b = AddPanel(DS.Model(), 600, 400);
    b->SetPosition(TVector3d(0, 1000, 0));
    DS.Model()->Build();
    THoleDrilling holes;
    holes.AddBody(a);
    holes.AddBody(b);
    // Places and directions are in model coordinates and Body is an index into holes.Bodies. The
    // radius is fixed at 4, so two holes can differ only in place, direction, depth and mode.
    auto hole = [&](int Body, TVector3d Pos, TVector3d Dir, double Depth, THoleDrillMode Mode) {
        auto h = std::make_unique<TDrilledHole>(holes.Bodies[Body]->Body, nullptr);
        h->Position = Pos;
        h->Direction = Dir;
        h->Radius = 4;
        h->Depth = Depth;
        h->DrillMode = Mode;
        holes.Bodies[Body]->Holes.Add(std::move(h));
    };
    hole(0, TVector3d(100, 100, 16), TVector3d(0, 0, -1), 10, hdmBlind);
    // Panel b stands at y = 1000, so 1100 here is the same spot as 100 on a. Only the depth
    // differs, 12 against 10, and that alone must make the panels unequal.
    hole(1, TVector3d(100, 1100, 16), TVector3d(0, 0, -1), 12, hdmBlind);
    Maker.SetHoles(&holes);
    EXPECT_FALSE(Equal(a, b));
    holes.Bodies[1]->Holes.Clear();
    hole(1, TVector3d(100, 1100, 16), TVector3d(0, 0, -1), 10, hdmBlind);
    EXPECT_TRUE(Equal(a, b));

    // A through hole from the other side.
    holes.Bodies[0]->Holes.Clear();
    holes.Bodies[1]->Holes.Clear();
    hole(0, TVector3d(200, 100, 16), TVector3d(0, 0, -1), 16, hdmThrough);
    // Drilled upwards from z = 0 through all 16, this leaves the same opening as the one drilled
    // downwards from z = 16. The two count as equal until the direction option is switched on
    // below.
    hole(1, TVector3d(200, 1100, 0), TVector3d(0, 0, 1), 16, hdmThrough);
    EXPECT_TRUE(Equal(a, b));
    Maker.Options.FCompareThroughHolesDir = true;
    EXPECT_FALSE(Equal(a, b));
    // Maker belongs to the fixture and outlives the local holes, so the pointer is cleared. It
    // also leaves the bent panel to be compared without any holes.
    Maker.SetHoles(nullptr);

    // A bent panel never equals a flat one.
    TFurnPanel *bent = AddPanel(DS.Model(), 600, 400);
    T2DElemList bend;
    // The bend line is straight and as long as the panel is wide, so the result must come from the
    // panel being marked as bent. Both argument orders are tried because the comparison has to be
    // symmetric.
    bend.AddLine(0, 0, 600, 0);
    bent->SetBentContour(&bend);
    bent->SetBent(true);
    EXPECT_FALSE(Equal(a, bent));
    EXPECT_FALSE(Equal(bent, a));
}
