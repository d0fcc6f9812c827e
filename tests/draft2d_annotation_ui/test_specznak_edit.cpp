// Editing special signs through their grips in a drafting window on the
// recording host: the sign edit command's step hands over to the sign step,
// which reads the sign back, follows the grip, opens the dialog from the text
// grip and replaces the sign at its index in one undo step. Signs without an
// edit stay as they are; refusals leave the sheet and keep the step; the
// drawing style is what it was after every step.
#include "../draft2d_editor/Child2DHarness.h"

#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/annotation/ui/SpecznakDialog.h"
#include "draft2d/annotation/ui/SpecznakEdit.h"
#include "draft2d/editor/DefaultCommand.h"
#include "draft2d/editor/SignGrips.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace {

// The sign edit command as the default command starts it: its step is the
// annotation's sign step.
class TcmSignEditUnderTest : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    // The base class step runs first, then the sign step. SetUp registers this class under
    // "TcmEditSpecznak", the name Grab looks up, so switching to that command ends up here.
    void ComDrawProc(bool log) override
    {
        TcmCommand::ComDrawProc(log);
        RunSpecznakStep(log);
    }
};

// A test builds a sign with Put, picks a grip with Grab, which also runs the first step, and then
// drives the edit with At. Where a text grip opens the dialog, OnDialog has to be called before
// Grab, because the dialog runs inside that first step.
struct SignEdit : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    TOblBufer *Layer = nullptr;
    int DialogsShown = 0;

    void SetUp() override
    {
        RegisterCommandClass<TcmSignEditUnderTest>(QStringLiteral("TcmEditSpecznak"));
        RegisterAnnotationCommands();
        W = NewWindow();
        W->MakeSheetCurrent();
        Layer = W->OknObl()->TekBufer();
        // The drafting state is reached through a global accessor, so the values wanted here are
        // set explicitly and do not depend on what ran before.
        TDraftState &st = DraftState();
        st.Ortho = false;
        st.ParRazmer80.htxtrn = 3.5;
        st.ParRazmer80.FontName.clear();
        st.ParRazmer80.Italic = false;
    }

    // A sign built by Build into the current layer; its index.
    int Put(int Number, Pnt Anchor, const std::function<void()> &Build)
    {
        // Building happens with DrawOff set. The second scope gives OutBufer its own current
        // value: its use is to put the pointer back when Put returns, whatever the calls in
        // between made of it.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        AddSpecznak(*Layer, Number, Anchor);
        Build();
        // The new sign is the last element of the layer, which is why its index is the count less
        // one.
        return Layer->Count() - 1;
    }
    // The cast is unchecked, so Index must name a sign. An edit puts another object at the same
    // index, so a reference taken earlier must not be used after it; call Sign again.
    TSpecznak &Sign(int Index) { return static_cast<TSpecznak &>(*Layer->Items(Index)); }

    // Picks the sign's grip Grip (from 1) as the default command does and
    // runs the edit command's first step.
    void Grab(int Index, int Grip)
    {
        TSpecznak &s = Sign(Index);
        // The record describes a hit on a line (npr) that belongs to a special sign (ins). The
        // layer and the index in it are what lead the edit back to the sign.
        Primitiv rec;
        rec.npr = ekLin;
        rec.ins = ekSpecznak;
        rec.OblAdres = Layer;
        rec.adres = Index;
        rec.tt.hsim = 3.5;
        DraftState().TekPrimitivy[0] = rec;
        const TSignGrips g = SpecznakGrips(s);
        ASSERT_FALSE(g.Points.empty());
        TShapeList &grips = ShapeList();
        grips.Init();
        for (const Pnt &p : g.Points)
            grips.Add(p);
        // The third work point is optional; when the grips carry none, the old value is left
        // alone.
        if (g.WorkPoint3)
            DraftState().KomPoints[3] = *g.WorkPoint3;
        // Grips count from 1, so the number may equal Count(). A failed ASSERT leaves only Grab,
        // not the test that called it.
        ASSERT_LE(Grip, grips.Count());
        grips.nom = Grip;
        EditorState().CursorPoint = grips.Point(Grip);
        SwitchCommand(FindCommandClass(QStringLiteral("TcmEditSpecznak")));
        ASSERT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmEditSpecznak"));
        // The first step runs without a given point, so picking a grip is not taken for a click
        // that ends the edit. For a text grip the dialog opens already in this step.
        EditorState().PointGiven = false;
        CurrentCommand()->SetCmdFirstRun(true);
        CommandStep(true);
    }
    // A mouse move (Click false) or a click at P.
    static void At(Pnt P, bool Click)
    {
        // Both the cursor and the click flag are set before CommandStep, as the step works from
        // them.
        EditorState().CursorPoint = P;
        EditorState().PointGiven = Click;
        CommandStep(true);
    }
    // A finished edit makes another command current, so the class name tells whether the edit is
    // still going on.
    static bool Editing() { return CurrentCommand()->ClassName() == QLatin1String("TcmEditSpecznak"); }
    // Answers the next sign dialog with Fn (which clicks OK or Cancel).
    void OnDialog(std::function<void(TForm47_1 &)> Fn)
    {
        // The dialog's own event loop runs this, so Fn has to close the dialog or the step does
        // not return. The counter lets a test check that a dialog really came up.
        QTimer::singleShot(0, [this, Fn] {
            auto *d = dynamic_cast<TForm47_1 *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            ++DialogsShown;
            Fn(*d);
        });
    }
};

// Sign 1: leader (0,0)-(20,20), shelf to the right, Texts "A" and "B".
int PutShelfSign(SignEdit &T, int Number = 1)
{
    // The three points are the leader's start, the bend and the shelf's end. On this sign the
    // tests use grip 1 for the leader's start and grip 4 for the texts.
    return T.Put(Number, {0, 0}, [Number] {
        BuildLeaderShelfSign(Number, {0, 0}, {20, 20}, {40, 20}, QStringLiteral("A"), QStringLiteral("B"), {}, {}, 1,
                             0);
    });
}

// Copies by value the parts of the drawing style that the tests watch, so a later change to the
// shared state does not reach a snapshot already taken.
struct TStyleSnapshot
{
    Tparraz80 Style;
    TPColor Colour2;
    double Suzhenie;
    static TStyleSnapshot Now()
    {
        return {DraftState().ParRazmer80, DraftState().LineTypeColors[2], VtParams->Text()->Suzhenie};
    }
    bool operator==(const TStyleSnapshot &O) const
    {
        // The width factor is compared exactly, without a tolerance: it has to be the saved value
        // put back, not one worked out again.
        return Style == O.Style && Colour2 == O.Colour2 && Suzhenie == O.Suzhenie;
    }
};

std::vector<Pnt> GripsOf(const TSpecznak &S)
{
    return SpecznakGrips(S).Points;
}

void ExpectNear(const Pnt &A, const Pnt &B, const char *What)
{
    EXPECT_NEAR(A.xp, B.xp, 1e-6) << What;
    EXPECT_NEAR(A.yp, B.yp, 1e-6) << What;
}

} // namespace

TEST_F(SignEdit, LeaderMovesAndTheSignIsReplacedAtItsIndexInOneUndoStep)
{
    // A line before and after the sign: the sign keeps its place between them.
    TPColor c;
    ASSERT_TRUE(AddLin(Layer, c, 2, 0, 0, 0, LIN{{-50, -50}, {-40, -50}}));
    const int index = PutShelfSign(*this);
    ASSERT_TRUE(AddLin(Layer, c, 2, 0, 0, 0, LIN{{-50, 50}, {-40, 50}}));
    const int count = Layer->Count();
    // Kept only to compare addresses. After the edit a different object stands at the index, so
    // this pointer must not be read through.
    const TSpecznak *old = &Sign(index);
    TDraftState &st = DraftState();
    // Distinctive colour, font, size and width values are set before the snapshot, so a step that
    // left its own style behind would show up in the comparison.
    st.LineTypeColors[2] = TPColor{0x123456, false};
    st.ParRazmer80 = Tparraz80{0, 1, 5.0, 7.0, QStringLiteral("DejaVu Serif"), true};
    VtParams->Text()->Suzhenie = 0.8;
    const TStyleSnapshot before = TStyleSnapshot::Now();
    TOtkat *undo = CurrentUndoList();
    ASSERT_TRUE(undo);
    const int steps = undo->Count();

    Grab(index, 1);
    EXPECT_TRUE(Editing());
    EXPECT_EQ(CurrentCommand()->SubCommand(), 1);
    // The style must be back already after the first step, while the edit is still open, and not
    // just when it ends.
    EXPECT_TRUE(TStyleSnapshot::Now() == before);
    At({-5, 5}, false);
    At({-10, -5}, false);
    EXPECT_EQ(&Sign(index), old);   // moves only preview
    At({-10, -5}, true);

    EXPECT_FALSE(Editing());
    ASSERT_EQ(Layer->Count(), count);
    TSpecznak &now = Sign(index);
    EXPECT_NE(&now, old);
    EXPECT_EQ(now.nomspc, 1);
    ExpectNear(now.Tp, {-10, -5}, "anchor");
    std::array<QString, 4> texts;
    ASSERT_TRUE(ReadBackShelfTexts(now, texts));
    EXPECT_EQ(texts[0], QStringLiteral("A"));
    EXPECT_EQ(texts[1], QStringLiteral("B"));
    ASSERT_GT(now.Structur.Count(), 0);
    EXPECT_EQ(now.Structur.Items(0)->tipns, 1);   // the leader keeps its end types
    ExpectNear(static_cast<const TLin *>(now.Structur.Items(0))->Tli.pl1, {-10, -5}, "leader start");
    // Nothing of the edit stays in the drawing style.
    EXPECT_TRUE(TStyleSnapshot::Now() == before);
    // Grabbing the grip and the two moves add nothing to the undo list; only the click that
    // replaces the sign does.
    EXPECT_EQ(undo->Count(), steps + 1);

    // Undo: the old sign is back at the same index.
    undo->Get();
    // The neighbours are checked as well: with the lines at index - 1 and index + 1, the old sign
    // must have returned between them and not at the end of the layer.
    ASSERT_EQ(Layer->Count(), count);
    ASSERT_EQ(Layer->Items(index)->nom, ekSpecznak);
    ExpectNear(Sign(index).Tp, {0, 0}, "anchor after undo");
    EXPECT_EQ(Layer->Items(index - 1)->nom, ekLin);
    EXPECT_EQ(Layer->Items(index + 1)->nom, ekLin);
}

TEST_F(SignEdit, SignsWithoutAnEditStayUntouched)
{
    // Number 34 is put in without any parts, while 48 and 49 are built as point marks at the
    // anchor.
    const std::pair<int, std::function<void()>> signs[] = {
        {34, [] {}},
        {48, [] { BuildPointMark(48, {10, 10}); }},
        {49, [] { BuildPointMark(49, {10, 10}); }},
    };
    for (const auto &[number, build] : signs) {
        const int index = Put(number, {10, 10}, build);
        TSpecznak *before = &Sign(index);
        const int parts = before->Structur.Count();
        const int count = Layer->Count();
        const int steps = CurrentUndoList()->Count();
        // Its grip is its anchor (the grip rule gives none).
        Primitiv rec;
        // The pick is set up by hand here because Grab asserts that the sign has grips of its own,
        // and these have none.
        rec.npr = ekLin;
        rec.ins = ekSpecznak;
        rec.OblAdres = Layer;
        rec.adres = index;
        DraftState().TekPrimitivy[0] = rec;
        ShapeList().Init();
        ShapeList().Add(before->Tp);
        ShapeList().nom = 1;
        SwitchCommand(FindCommandClass(QStringLiteral("TcmEditSpecznak")));
        CurrentCommand()->SetCmdFirstRun(true);
        CommandStep(true);
        At({30, 30}, false);
        At({30, 30}, true);
        EXPECT_EQ(&Sign(index), before) << number;
        EXPECT_EQ(Sign(index).Structur.Count(), parts) << number;
        EXPECT_EQ(Layer->Count(), count) << number;
        EXPECT_EQ(CurrentUndoList()->Count(), steps) << number;
        // The command stays current with the sign's number as its subcommand even after the click,
        // so it has to be cancelled before the next sign is tried.
        EXPECT_EQ(CurrentCommand()->SubCommand(), number);
        CancelCommand();
    }
}

TEST_F(SignEdit, TextGripDialogCancelChangesNothingAndOkRebuilds)
{
    const int index = PutShelfSign(*this, 5);
    const TSpecznak *old = &Sign(index);
    const int steps = CurrentUndoList()->Count();
    int fields = 0;
    OnDialog([&](TForm47_1 &d) {
        // Only visible fields are counted, as the form holds all four edits whatever the sign.
        fields = int(std::count_if(d.Edits.begin(), d.Edits.end(), [](QTextEdit *e) { return e->isVisible(); }));
        EXPECT_EQ(d.FieldText(0), QStringLiteral("A"));
        // Enter walks the four fields, then goes to OK.
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        // Each pass checks the focus before pressing Enter, so the fourth Enter is the one that
        // leads from the last field to OK.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(QApplication::focusWidget(), d.Edits[size_t(i)]) << i;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        EXPECT_EQ(QApplication::focusWidget(), d.ButtonOk);
        d.Edits[0]->setPlainText(QStringLiteral("changed"));
        d.ButtonCancel->click();
    });
    Grab(index, 4);
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_EQ(fields, 4);   // sign 5 out of the zone
    EXPECT_FALSE(Editing());
    // Cancel comes after the field was changed, and EditSpecznakTexts returns the field texts even
    // then. The sign stays the same object only because the step goes by the result and not by the
    // texts.
    EXPECT_EQ(&Sign(index), old);
    EXPECT_EQ(CurrentUndoList()->Count(), steps);

    OnDialog([](TForm47_1 &d) {
        d.Edits[0]->setPlainText(QStringLiteral("Ø12"));
        d.ButtonOk->click();
    });
    Grab(index, 4);
    EXPECT_EQ(DialogsShown, 2);
    EXPECT_FALSE(Editing());
    std::array<QString, 4> texts;
    ASSERT_TRUE(ReadBackShelfTexts(Sign(index), texts));
    EXPECT_EQ(texts[0], QStringLiteral("Ø12"));
    EXPECT_EQ(texts[1], QStringLiteral("B"));
    // One more step in all after two dialogs: the cancelled one added none.
    EXPECT_EQ(CurrentUndoList()->Count(), steps + 1);
}

TEST_F(SignEdit, NoDialogWhileTheModalFlagIsSet)
{
    const int index = PutShelfSign(*this);
    const TSpecznak *old = &Sign(index);
    // Stands for a dialog already being open elsewhere, during which the text grip must not open a
    // second one.
    EditorState().ModalDialog = true;
    bool shown = false;
    // Should a dialog appear after all, it is noted and rejected, so the test fails rather than
    // waiting in a modal loop.
    QTimer::singleShot(0, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            shown = true;
            static_cast<QDialog *>(m)->reject();
        }
    });
    Grab(index, 4);
    At(Sign(index).Tp, true);
    // With no dialog there is no nested event loop, so the queued timer is run here. It has to
    // fire before the check, and before shown, which it captures by reference, goes out of scope.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(&Sign(index), old);
    // The flag is shared state and would keep sign dialogs from opening in later tests.
    EditorState().ModalDialog = false;
}

TEST_F(SignEdit, RefusalsKeepTheStepAndTheSheet)
{
    struct Case
    {
        const char *Name;
        int Number;
        std::function<void()> Build;
        int Grip;
        Pnt To;
        const char *Message;
    };
    const double r = std::numbers::pi / 180;
    // The marked leader: P1 moved so that it points at 100 degrees.
    const Pnt markedEnd{30, 0};
    // The start is found by going back 30 units from the end against the 100 degree direction:
    // about (35.21, -29.54), from which the leader to (30, 0) runs up and slightly left.
    const Pnt markedStart{markedEnd.xp - 30 * std::cos(100 * r), markedEnd.yp - 30 * std::sin(100 * r)};
    // Each case gives the grip to pull, the point that must be refused and the message expected.
    // In the first, the shelf lies on y = 20 from x = 20 to 40, so a leader start at (60, 20) puts
    // the leader on top of it. In the last, the target is the bend (20, 20) itself.
    const Case cases[] = {
        // A leader along its shelf.
        {"leader along its shelf", 1,
         [] { BuildLeaderShelfSign(1, {0, 0}, {20, 20}, {40, 20}, "A", "B", {}, {}, 1, 0); }, 1, {60, 20},
         "Некорректное задание параметра."},
        {"marked leader in the forbidden zone", 35,
         [=] { BuildMarkedLeader(SignCode(35), true, {0, 0}, {}, {}, "1", MarkedLeaderCentre({0, 0}, markedEnd)); },
         1, markedStart, "Надпись в запретной зоне"},
        // The aiming line from the rectangle's centre ends inside it.
        {"outline missed", 33, [] { BuildOutlineSign(true, 33, {0, 0}, {20, 10}, "A", {60, 30}, {40, 30}); }, 3,
         {12, 6}, "Tребуемое построение выполнить невозможно"},
        // Sign 47: the shelf's end onto the common point.
        {"multi-leader shelf end on the common point", 47,
         [] { BuildLeaderShelfSign(47, {0, 0}, {20, 20}, {40, 20}, "A", "B", {}, {}, 1, 0); }, 2, {20, 20},
         "Конец отрезка совпадает с началом"},
    };
    for (const Case &c : cases) {
        // All the cases share one sheet: a refused sign stays where it is, and the next one is
        // added after it with its own index.
        const int index = Put(c.Number, {0, 0}, c.Build);
        const TSpecznak *old = &Sign(index);
        const int steps = CurrentUndoList()->Count();
        Grab(index, c.Grip);
        At(c.To, false);
        At(c.To, true);
        EXPECT_EQ(Host.Status, QString::fromUtf8(c.Message)) << c.Name;
        EXPECT_EQ(Host.StatusKind, imkError) << c.Name;
        EXPECT_TRUE(Editing()) << c.Name;
        EXPECT_EQ(&Sign(index), old) << c.Name;
        EXPECT_EQ(CurrentUndoList()->Count(), steps) << c.Name;
        // A refusal leaves the edit open for another point, so it is ended here before the next
        // case switches to the command again.
        CancelCommand();
    }
}

TEST_F(SignEdit, FirstGripOfACircleCalloutMovesTheWholeSign)
{
    const int index = Put(31, {0, 0}, [] { BuildCircleCallout(true, {0, 0}, {10, 0}, "A", {40, 20}, {20, 20}); });
    const std::vector<Pnt> before = GripsOf(Sign(index));
    Grab(index, 1);
    // Grip 1 is at (0, 0), so the point reached is also the shift: every other grip must move by
    // the same (100, 50).
    At({100, 50}, false);
    At({100, 50}, true);
    EXPECT_FALSE(Editing());
    const std::vector<Pnt> after = GripsOf(Sign(index));
    // The loop indexes both lists by the size of the first, so the sizes have to agree before it
    // starts.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ExpectNear(after[i], Pnt{before[i].xp + 100, before[i].yp + 50}, "grip");
}

TEST_F(SignEdit, MovingTheLastVertexOfASectionTurnsItsArrows)
{
    const std::vector<Pnt> path{{0, 0}, {50, 0}};
    const int index = Put(40, {0, 0}, [&] { BuildSectionLine(true, path, {25, 10}, "А"); });
    // The arrows of the straight cut point up (+y).
    const auto arrowAt = [&](const Pnt &V) -> std::optional<LIN> {
        const TSpecznak &s = Sign(index);
        for (int i = 0; i < s.Structur.Count(); ++i)
            if (const TElement *e = s.Structur.Items(i); e->nom == ekLin && e->tipl == 1) {
                const LIN &l = static_cast<const TLin *>(e)->Tli;
                if (PntEqual(l.pl1, V))
                    return l;
            }
        return std::nullopt;
    };
    ASSERT_TRUE(arrowAt({50, 0}));
    EXPECT_GT(arrowAt({50, 0})->pl2.yp, 0);
    // Grip 2 is the last vertex: the cut turns to point up, the arrows go left.
    Grab(index, 2);
    At({0, 50}, false);
    At({0, 50}, true);
    EXPECT_FALSE(Editing());
    const std::optional<LIN> end = arrowAt({0, 50});
    ASSERT_TRUE(end);
    // The cut first ran along +x with its arrows along +y; now it runs along +y, so the same left
    // turn gives -x. The arrow starts at (0, 50) and ends SignMm(15) to the left at the same
    // height.
    EXPECT_NEAR(end->pl2.xp, -SignMm(15), 1e-6);
    EXPECT_NEAR(end->pl2.yp, 50, 1e-6);
}

TEST_F(SignEdit, RoughnessSignBoundToACircleSlidesAlongIt)
{
    TPColor c;
    // The circle has its centre at the origin and radius 20, so the sign's vertex at (20, 0) lies
    // exactly on it.
    ASSERT_TRUE(AddOkr(Layer, c, 1, 0, OKR{{0, 0}, 20}));
    // Standing on the circle at (20, 0), its axis pointing right.
    const int index =
        Put(41, {20, 0}, [] { BuildRoughnessSign(SignCode(41), true, {20, 0}, {}, {}, "Ra 3,2", {30, 3}, std::numbers::pi / 2); });
    ExpectNear(GripsOf(Sign(index)).at(0), {20, 0}, "vertex");
    Grab(index, 1);
    // The cursor is off the circle, and the vertex goes to the circle's point in its direction
    // from the centre: (0, 45) brought to radius 20 gives (0, 20).
    At({0, 45}, false);
    At({0, 45}, true);
    EXPECT_FALSE(Editing());
    ExpectNear(Sign(index).Tp, {0, 20}, "vertex on the circle");
    // The step's point at the centre: the vertex stays.
    Grab(index, 1);
    // The centre gives no direction to place the vertex by. The click still ends the edit, with
    // the vertex where it was.
    At({0, 0}, true);
    EXPECT_FALSE(Editing());
    ExpectNear(Sign(index).Tp, {0, 20}, "vertex kept");
}

TEST(SignStyleScope, PutsTheStyleBackWhenAStepRaises)
{
    TTempSettings settings;
    TDraftState &st = DraftState();
    // Taken as copies, since st refers to the shared state that the step below overwrites.
    const Tparraz80 style = st.ParRazmer80;
    const TPColor colour = st.LineTypeColors[2];
    const double suzhenie = VtParams->Text()->Suzhenie;
    const auto step = [&] {
        // A named object, so it lives until the exception leaves the lambda, and its destructor
        // puts the style back during unwinding.
        const TSignStyleScope scope;
        st.ParRazmer80.htxtrn = 77;
        st.ParRazmer80.FontName = QStringLiteral("X");
        // The flag is inverted, and the width factor below raised by one, so both are sure to
        // differ from the saved values whatever those were.
        st.ParRazmer80.Italic = !style.Italic;
        st.LineTypeColors[2] = TPColor{0xABCDEF, true};
        VtParams->Text()->Suzhenie = 1.0 + suzhenie;
        throw std::runtime_error("step failed");
    };
    EXPECT_THROW(step(), std::runtime_error);
    EXPECT_EQ(st.ParRazmer80, style);
    EXPECT_EQ(st.LineTypeColors[2], colour);
    EXPECT_EQ(VtParams->Text()->Suzhenie, suzhenie);
}

TEST_F(SignEdit, AnEditedSignIsWrittenAndReadBackWithTheSheet)
{
    const int index = PutShelfSign(*this);
    Grab(index, 3);
    // A single click with no move before it is enough to finish the edit.
    At({70, 25}, true);
    ASSERT_FALSE(Editing());
    const TSpecznak &edited = Sign(index);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("signs.ldw"));
    TRWFiles::WriteOblToFile(*W->OknObl(), file);
    // The file is read into a fresh sheet, so what is compared below comes from the file and not
    // from the window.
    std::unique_ptr<TOblOkn> sheet = NewOblOkn();
    ASSERT_TRUE(TRWFiles::ReadLDWFromFile(file, sheet.get()));
    const TOblBufer *layer = sheet->TekBufer();
    ASSERT_TRUE(layer);
    ASSERT_GT(layer->Count(), index);
    // Checking the kind first is what makes the static_cast below valid.
    ASSERT_EQ(layer->Items(index)->nom, ekSpecznak);
    const auto &read = static_cast<const TSpecznak &>(*layer->Items(index));
    EXPECT_EQ(read.nomspc, 1);
    ExpectNear(read.Tp, edited.Tp, "anchor");
    EXPECT_EQ(read.Structur.Count(), edited.Structur.Count());
    std::array<QString, 4> texts;
    ASSERT_TRUE(ReadBackShelfTexts(read, texts));
    EXPECT_EQ(texts[0], QStringLiteral("A"));
}

TEST_F(SignEdit, LeaderInTheForbiddenZoneOffersTwoFields)
{
    // The leader from the bend (20, 20) points at 100 degrees.
    const double a = 100 * std::numbers::pi / 180;
    // About (16.53, 39.70): 20 units from the bend at 100 degrees. With the leader in this zone
    // sign 1 offers two fields in place of four.
    const Pnt p1{20 + 20 * std::cos(a), 20 + 20 * std::sin(a)};
    const int index = Put(1, p1, [&] { BuildLeaderShelfSign(1, p1, {20, 20}, {40, 20}, "A", "B", {}, {}, 1, 0); });
    int fields = 0;
    OnDialog([&](TForm47_1 &d) {
        fields = int(std::count_if(d.Edits.begin(), d.Edits.end(), [](QTextEdit *e) { return e->isVisible(); }));
        // Cancel closes the dialog, which lets Grab return; the field count was taken before that,
        // while the edits were still visible.
        d.ButtonCancel->click();
    });
    Grab(index, 4);
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_EQ(fields, 2);
}
