// Stretching through a window by a line and by a point, spline points dragged
// with their rubber curve, and the selection turned about an axis: the
// commands driven through the framework's steps over real layers, each change
// undone in one step or group.
#include "EditStepsHarness.h"

#include "draft2d/editor/KomEdit.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <algorithm>
#include <vector>

namespace {

struct EsSelEdit : EditStepsFixture
{
    // The lines of a layer as (start, end) pairs, each ordered.
    static std::vector<LIN> Lines(TOblBufer &L)
    {
        std::vector<LIN> r;
        for (int i = 0; i < L.Count(); ++i)
            if (L.Items(i)->nom == ekLin) {
                LIN l = static_cast<TLin &>(*L.Items(i)).Tli;
                if (l.pl2.xp < l.pl1.xp || (l.pl2.xp == l.pl1.xp && l.pl2.yp < l.pl1.yp))
                    std::swap(l.pl1, l.pl2);
                r.push_back(l);
            }
        return r;
    }
    static bool HasLine(const std::vector<LIN> &Ls, LIN L)
    {
        if (L.pl2.xp < L.pl1.xp || (L.pl2.xp == L.pl1.xp && L.pl2.yp < L.pl1.yp))
            std::swap(L.pl1, L.pl2);
        return std::any_of(Ls.begin(), Ls.end(),
                           [&](const LIN &M) { return EsNear(M.pl1, L.pl1, 1e-6) && EsNear(M.pl2, L.pl2, 1e-6); });
    }
    // The window, the base point and its end given to a stretch command.
    void Stretch(const char *Name, Pnt W1, Pnt W2, Pnt B, Pnt C)
    {
        SetCommand(FindCommandClass(QLatin1String(Name)));
        ASSERT_EQ(Command(), QLatin1String(Name));
        At(W1, true);
        At(W2, false);
        At(W2, true);
        ASSERT_EQ(EditorState().CommandStepNo, 2) << "window taken";
        At(B, true);
        At(C, false);
        At(C, true);
    }
};

} // namespace

TEST_F(EsSelEdit, StretchesOfALineWithOneEndInTheWindow)
{
    struct Case
    {
        const char *Name;
        std::vector<LIN> Expected;
    };
    const Case cases[] = {
        // By point: the end inside moves.
        {"TcmEditRezNitPoint", {{{0, 0}, {15, 3}}}},
        // By line: cut at the window's edge (x = 8), the inside part moved and
        // a joining segment from the cut to the moved part.
        {"TcmEditRezNitLin", {{{0, 0}, {8, 0}}, {{8, 0}, {13, 3}}, {{13, 3}, {15, 3}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
        const int steps = Undo().Count();
        Stretch(c.Name, Pnt{8, -2}, Pnt{12, 2}, Pnt{10, 0}, Pnt{15, 3});
        const std::vector<LIN> got = Lines(Layer());
        EXPECT_EQ(got.size(), c.Expected.size());
        for (const LIN &l : c.Expected)
            EXPECT_TRUE(HasLine(got, l)) << EsStr(l.pl1) << EsStr(l.pl2);
        // The command starts again for the next window.
        EXPECT_EQ(Command(), QLatin1String(c.Name));
        Esc();
        Undo().Get();
        EXPECT_EQ(Undo().Count(), steps);
        ASSERT_EQ(Layer().Count(), 1);
        EXPECT_EQ(static_cast<TLin &>(*Layer().Items(0)).Tli, (LIN{{0, 0}, {10, 0}}));
    }
}

TEST_F(EsSelEdit, AnInvisibleLineInABlockIsStretchedOnCommit)
{
    // Line type 10 draws nothing, so no rubber picture; the commit still
    // moves its end with the rest of its block.
    TBlock *block = AddBlock(Layer(), QStringLiteral("Блок"), false);
    ASSERT_TRUE(block);
    ASSERT_TRUE(AddLin(&block->Structur, Black, 10, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    ASSERT_TRUE(AddLin(&block->Structur, Black, 1, 0, 0, -1, LIN{{0, 5}, {10, 5}}));
    Stretch("TcmEditRezNitPoint", Pnt{8, -2}, Pnt{12, 7}, Pnt{10, 0}, Pnt{10, 4});
    Esc();
    ASSERT_EQ(Layer().Count(), 1);
    TOblBufer *nested = Layer().Items(0)->NestedBufer();
    ASSERT_TRUE(nested);
    const std::vector<LIN> got = Lines(*nested);
    EXPECT_TRUE(HasLine(got, LIN{{0, 0}, {10, 4}}));
    EXPECT_TRUE(HasLine(got, LIN{{0, 5}, {10, 9}}));
    bool invisible = false;
    for (int i = 0; i < nested->Count(); ++i)
        invisible = invisible || nested->Items(i)->tipl == 10;
    EXPECT_TRUE(invisible);
}

TEST_F(EsSelEdit, ALinesStretchStaysInItsBlock)
{
    // The window enters the block and catches its only line: the block is
    // left empty by the deletion, and the stretched pieces go back into it.
    TBlock *block = AddBlock(Layer(), QStringLiteral("Блок"), false);
    ASSERT_TRUE(AddLin(&block->Structur, Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    const int steps = Undo().Count();
    Stretch("TcmEditRezNitLin", Pnt{8, -2}, Pnt{12, 2}, Pnt{10, 0}, Pnt{15, 3});
    Esc();
    ASSERT_EQ(Layer().Count(), 1);
    ASSERT_EQ(Layer().Items(0)->nom, ekBlock);
    const std::vector<LIN> got = Lines(*Layer().Items(0)->NestedBufer());
    EXPECT_EQ(got.size(), 3u);
    EXPECT_TRUE(HasLine(got, LIN{{13, 3}, {15, 3}}));
    Undo().Get();
    EXPECT_EQ(Undo().Count(), steps);
    ASSERT_EQ(Layer().Count(), 1);
    EXPECT_EQ(Lines(*Layer().Items(0)->NestedBufer()).size(), 1u);
}

TEST_F(EsSelEdit, TypedZeroDxStretchesVerticallyOnly)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    SetCommand(FindCommandClass(QStringLiteral("TcmEditRezNitPoint")));
    At(Pnt{8, -2}, true);
    At(Pnt{12, 2}, true);
    At(Pnt{10, 0}, true);
    ASSERT_EQ(EditorState().CommandStepNo, 3);
    ASSERT_TRUE(Field("D&x")->Type(QStringLiteral("0")));
    At(Pnt{17, 6}, false);
    At(Pnt{17, 6}, true);
    const std::vector<LIN> got = Lines(Layer());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(HasLine(got, LIN{{0, 0}, {10, 6}}));
    Esc();
}

TEST_F(EsSelEdit, ElementsSelectedOnAnotherLayerAreDeletedThereNotDoubled)
{
    TOblWid &view = *W->OknObl()->TekView();
    TOblBufer &other = *view.AddS(view.Count(), QStringLiteral("Другой"), true);
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    ASSERT_TRUE(AddLin(&other, Black, 1, 0, 0, -1, LIN{{0, 5}, {10, 5}}));
    // Selected before the command.
    other.Zaswet(0, true);
    for (const char *name : {"TcmEditRezNitLin", "TcmEditRezNitPoint"}) {
        SCOPED_TRACE(name);
        other.Zaswet(0, true);
        const int steps = Undo().Count();
        Stretch(name, Pnt{8, -2}, Pnt{12, 2}, Pnt{10, 0}, Pnt{15, 0});
        Esc();
        // The other layer's line went with the stretch: by line back to its
        // own layer, by point to the current one; never left behind as well.
        int copiesAt5 = 0;
        for (TOblBufer *l : {&Layer(), &other})
            for (const LIN &s : Lines(*l))
                copiesAt5 += s.pl1.yp == 5 && s.pl2.yp == 5 && s.pl1.xp == 0 ? 1 : 0;
        EXPECT_EQ(copiesAt5, 1);
        Undo().Get();
        EXPECT_EQ(Undo().Count(), steps);
        ASSERT_EQ(other.Count(), 1);
        EXPECT_EQ(static_cast<TLin &>(*other.Items(0)).Tli, (LIN{{0, 5}, {10, 5}}));
        ASSERT_EQ(Layer().Count(), 1);
    }
}

TEST_F(EsSelEdit, AnEmptyWindowChangesNothingAndStartsAgain)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    const int steps = Undo().Count();
    for (const char *name : {"TcmEditRezNitLin", "TcmEditRezNitPoint"}) {
        SetCommand(FindCommandClass(QLatin1String(name)));
        At(Pnt{50, 50}, true);
        At(Pnt{60, 60}, true);
        EXPECT_EQ(Command(), QLatin1String(name));
        EXPECT_LE(EditorState().CommandStepNo, 1);
        Esc();
    }
    EXPECT_EQ(Undo().Count(), steps);
    EXPECT_EQ(static_cast<TLin &>(*Layer().Items(0)).Tli, (LIN{{0, 0}, {10, 0}}));
}

// --- Splines --------------------------------------------------------------------

namespace {

struct EsSplineEdit : EsSelEdit
{
    TSplain *Put(uint16_t Type)
    {
        const double x[] = {0, 10, 20, 30, 40};
        const double y[] = {0, 10, 0, 10, 0};
        TSplain *s = AddSplain(&Layer(), Black, 1, Type, 5, x, y);
        if (s)
            s->Regenerate();
        return s;
    }
    TSplain &At0() { return static_cast<TSplain &>(*Layer().Items(0)); }
    // The segments' far ends.
    static Pnt FirstPoint(TSplain &S) { return static_cast<TLin &>(*S.NestedBufer()->Items(0)).Tli.pl1; }
    static Pnt LastPoint(TSplain &S)
    {
        TOblBufer &n = *S.NestedBufer();
        return static_cast<TLin &>(*n.Items(n.Count() - 1)).Tli.pl2;
    }
};

} // namespace

TEST_F(EsSplineEdit, DraggingAnEndPointMovesTheCurvesEnd)
{
    for (uint16_t type : {uint16_t(4), uint16_t(5)})
        for (int end : {0, 4}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " point " << end);
            Layer().AllClear();
            ASSERT_TRUE(Put(type));
            const Pnt from{end * 10.0, 0};
            const Pnt to{from.xp - 3, from.yp - 7};
            const int steps = Undo().Count();
            Grab(from);
            ASSERT_EQ(Command(), QStringLiteral("TcmEditSpline"));
            EXPECT_EQ(TcmCommand::CountSpl(), 5);
            At(to, false);
            At(to, true);
            ASSERT_EQ(Layer().Count(), 1);
            TSplain &s = At0();
            EXPECT_EQ(s.tipspl, type);
            EXPECT_TRUE(EsNear(Pnt{s.masx[size_t(end)], s.masy[size_t(end)]}, to));
            ASSERT_GT(s.NestedBufer()->Count(), 0);
            EXPECT_TRUE(EsNear(end == 0 ? FirstPoint(s) : LastPoint(s), to, 1e-6));
            EXPECT_EQ(Undo().Count(), steps + 1);
            EXPECT_TRUE(CurrentCommand()->IsDefault());
        }
}

TEST_F(EsSplineEdit, EscKeepsTheElementAndACommitWithoutMoveIsStillOneStep)
{
    ASSERT_TRUE(Put(4));
    const TElement *before = Layer().Items(0);
    const auto x = At0().masx;
    const int steps = Undo().Count();
    // The screen after a drag and Esc is the one after Esc at once: no
    // rubber curve is left (the grips' highlight redraws either way).
    W->RepaintAll();
    Grab(Pnt{20, 0});
    Esc();
    const QImage screen = W->PaintBox()->Image().copy();
    W->RepaintAll();
    Grab(Pnt{20, 0});
    At(Pnt{25, -5}, false);
    At(Pnt{27, -9}, false);
    Esc();
    EXPECT_TRUE(W->PaintBox()->Image() == screen);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    ASSERT_EQ(Layer().Count(), 1);
    EXPECT_EQ(Layer().Items(0), before);
    EXPECT_EQ(At0().masx, x);
    EXPECT_EQ(Undo().Count(), steps);
    EXPECT_EQ(ShapeList().Count(), 0);

    Grab(Pnt{20, 0});
    At(Pnt{20, 0}, true);
    EXPECT_EQ(Undo().Count(), steps + 1);
    EXPECT_EQ(At0().masx, x);
    Undo().Get();
    EXPECT_EQ(Undo().Count(), steps);
    EXPECT_EQ(At0().masx, x);
}

// --- Turning about an axis -------------------------------------------------------

namespace {

struct EsTurnEdit : EsSelEdit
{
    void SelectAll()
    {
        for (int i = 0; i < Layer().Count(); ++i)
            Layer().Zaswet(i, true);
        CollectSelection();
    }
    void Turn(double Angle, Pnt AxisPick)
    {
        SetCommand(FindCommandClass(QStringLiteral("TcmEditPovorotOs")));
        ASSERT_EQ(Command(), QStringLiteral("TcmEditPovorotOs"));
        auto *c = dynamic_cast<TcmEditPovorotOs *>(CurrentCommand());
        c->Angle->SetValue(Angle);
        At(AxisPick, false);
        At(AxisPick, true);
    }
};

} // namespace

TEST_F(EsTurnEdit, ZeroDegreesReproducesInPlaceAndNinetyDropsLinesAcrossTheAxis)
{
    // The axis on the base layer: the x axis.
    ASSERT_TRUE(AddLin(&Base(), Black, 0, 0, 0, -1, LIN{{-100, 0}, {100, 0}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{10, 10}, {20, 30}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{5, 10}, {5, 20}}));
    ASSERT_TRUE(AddOkr(&Layer(), Black, 1, -1, OKR{{40, 20}, 5}));
    SelectAll();
    const int steps = Undo().Count();
    Turn(0, Pnt{-90, 0});
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    const std::vector<LIN> got = Lines(Layer());
    EXPECT_TRUE(HasLine(got, LIN{{10, 10}, {20, 30}}));
    EXPECT_TRUE(HasLine(got, LIN{{5, 10}, {5, 20}}));
    // The circle comes back in place as arcs of its circle.
    int arcs = 0;
    for (int i = 0; i < Layer().Count(); ++i) {
        const TElement &e = *Layer().Items(i);
        if (e.nom == ekDug) {
            const DUGA &d = static_cast<const TDug &>(e).Tdu;
            EXPECT_TRUE(EsNear(d.pl3, Pnt{40, 20}, 1e-6)) << EsStr(d.pl3);
            EXPECT_NEAR(PntDistance(d.pl3, d.pl1), 5, 1e-6);
            ++arcs;
        } else if (e.nom == ekOkr) {
            EXPECT_EQ(static_cast<const TOkr &>(e).TOk, (OKR{{40, 20}, 5}));
            ++arcs;
        }
    }
    EXPECT_GT(arcs, 0);
    EXPECT_EQ(Undo().Count(), steps + 1);
    Undo().Get();
    EXPECT_EQ(Layer().Count(), 3);

    // By 90 degrees every point falls on the axis: the vertical line has no
    // length left and is not added.
    SelectAll();
    Turn(90, Pnt{-90, 0});
    for (const LIN &l : Lines(Layer())) {
        EXPECT_NEAR(l.pl1.yp, 0, 1e-9);
        EXPECT_NEAR(l.pl2.yp, 0, 1e-9);
        EXPECT_FALSE(EsNear(l.pl1, l.pl2));
    }
    EXPECT_FALSE(HasLine(Lines(Layer()), LIN{{5, 0}, {5, 0}}));
}

TEST_F(EsTurnEdit, TextsAreUnselectedAndAPickBesideEveryLineWaits)
{
    ASSERT_TRUE(AddLin(&Base(), Black, 0, 0, 0, -1, LIN{{-100, 0}, {100, 0}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{10, 10}, {20, 30}}));
    ASSERT_TRUE(InsertText(Layer(), Layer().Count(), Black, QString(), false, 0, 3.5, 1, 0, 0, Pnt{50, 50},
                           QStringLiteral("Текст")));
    SelectAll();
    const int steps = Undo().Count();
    SetCommand(FindCommandClass(QStringLiteral("TcmEditPovorotOs")));
    EXPECT_EQ(Host.Status, QStringLiteral("Укажите ось вращения"));
    At(Pnt{0, 0}, false);   // the first step
    EXPECT_FALSE(Layer().Items(1)->jrk);
    EXPECT_TRUE(Layer().Items(0)->jrk);
    // Nothing under the pick: no change, the command waits.
    At(Pnt{60, 80}, true);
    EXPECT_EQ(Command(), QStringLiteral("TcmEditPovorotOs"));
    EXPECT_EQ(Undo().Count(), steps);
    At(Pnt{50, 0}, true);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_EQ(Undo().Count(), steps + 1);
    // The text stays where it was.
    bool text = false;
    for (int i = 0; i < Layer().Count(); ++i)
        text = text || Layer().Items(i)->nom == ekText;
    EXPECT_TRUE(text);
}
