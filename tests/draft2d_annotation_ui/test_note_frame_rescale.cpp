// Note frames edited through their grips keep their leader to the anchor
// whatever their texts; a drafting window's change of scale rebuilds the
// signs of its sheet at their paper size, the text settings as they were.
#include "../draft2d_editor/Child2DHarness.h"

#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/annotation/ui/SpecznakDialog.h"
#include "draft2d/annotation/ui/SpecznakEdit.h"
#include "draft2d/editor/DefaultCommand.h"
#include "draft2d/editor/SignGrips.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

class TcmNoteEditUnderTest : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void ComDrawProc(bool log) override
    {
        TcmCommand::ComDrawProc(log);
        RunSpecznakStep(log);
    }
};

struct NoteFrameEdit : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    TOblBufer *Layer = nullptr;

    void SetUp() override
    {
        RegisterCommandClass<TcmNoteEditUnderTest>(QStringLiteral("TcmEditSpecznak"));
        RegisterAnnotationCommands();
        W = NewWindow();
        W->MakeSheetCurrent();
        Layer = W->OknObl()->TekBufer();
        TDraftState &st = DraftState();
        st.Ortho = false;
        st.ParRazmer80.htxtrn = 3.5;
        st.ParRazmer80.FontName.clear();
        st.ParRazmer80.Italic = false;
    }

    int Put(int Number, Pnt Anchor, const std::function<void()> &Build)
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        AddSpecznak(*Layer, Number, Anchor);
        Build();
        return Layer->Count() - 1;
    }
    TSpecznak &Sign(int Index) { return static_cast<TSpecznak &>(*Layer->Items(Index)); }

    // The default command's pick of grip Grip and the edit's first step.
    void Grab(int Index, int Grip)
    {
        Primitiv rec;
        rec.npr = ekLin;
        rec.ins = ekSpecznak;
        rec.OblAdres = Layer;
        rec.adres = Index;
        rec.tt.hsim = 3.5;
        DraftState().TekPrimitivy[0] = rec;
        const TSignGrips g = SpecznakGrips(Sign(Index));
        TShapeList &grips = ShapeList();
        grips.Init();
        for (const Pnt &p : g.Points)
            grips.Add(p);
        ASSERT_LE(Grip, grips.Count());
        grips.nom = Grip;
        EditorState().CursorPoint = grips.Point(Grip);
        SwitchCommand(FindCommandClass(QStringLiteral("TcmEditSpecznak")));
        EditorState().PointGiven = false;
        CurrentCommand()->SetCmdFirstRun(true);
        CommandStep(true);
    }
    static void ClickAt(Pnt P)
    {
        EditorState().CursorPoint = P;
        EditorState().PointGiven = true;
        CommandStep(true);
    }
    static std::string Kinds(const TSpecznak &S)
    {
        std::string k;
        for (int i = 0; i < S.Structur.Count(); ++i)
            k += S.Structur.Items(i)->nom == ekLin ? 'l' : S.Structur.Items(i)->nom == ekText ? 't' : '?';
        return k;
    }
    static const LIN &LineOf(const TSpecznak &S, int I) { return static_cast<const TLin &>(*S.Structur.Items(I)).Tli; }
};

void ExpectAt(const Pnt &P, double X, double Y, const char *What)
{
    EXPECT_NEAR(P.xp, X, 1e-6) << What;
    EXPECT_NEAR(P.yp, Y, 1e-6) << What;
}

} // namespace

// A note sign without texts is its leader alone: moving its first grip keeps
// every segment to the leader's end.
TEST_F(NoteFrameEdit, ALeaderWithoutTextsKeepsItsLastSegment)
{
    for (const int number : {23, 24, 28}) {
        const int index = Put(number, {-20, -20}, [number] {
            const Pnt p[] = {{-20, -20}, {-5, 0}, {0, 0}};
            BuildNoteLeader(true, number, p, {1, 1}, {"", "", "", ""});
        });
        ASSERT_EQ(Kinds(Sign(index)), "ll") << number;
        const uint16_t end = Sign(index).Structur.Items(0)->tipns;
        Grab(index, 1);
        ClickAt({-30, -20});
        TSpecznak &now = Sign(index);
        ASSERT_EQ(Kinds(now), "ll") << number;
        ExpectAt(LineOf(now, 0).pl1, -30, -20, "grip 1");
        ExpectAt(LineOf(now, 1).pl2, 0, 0, "leader end");
        EXPECT_EQ(now.Structur.Items(0)->tipns, end) << number;
    }
}

// Text 1 emptied in the dialog while Text 2 stays: the frame stays at the
// anchor with the one text; the leader does not run on to the text grip.
TEST_F(NoteFrameEdit, EmptyingTextOneKeepsTheAnchor)
{
    const int index = Put(24, {-20, -20}, [] {
        const Pnt p[] = {{-20, -20}, {0, 0}};
        BuildNoteLeader(true, 24, p, {1, 1}, {"1", "22", "", ""});
    });
    const std::vector<Pnt> grips = SpecznakGrips(Sign(index)).Points;
    ASSERT_EQ(grips.size(), 4u);   // grip 1, the anchor, the text grip, the direction grip
    QTimer::singleShot(0, [] {
        auto *d = dynamic_cast<TForm47_1 *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->Edits[0]->setPlainText(QString());
        d->ButtonOk->click();
    });
    Grab(index, 3);
    TSpecznak &now = Sign(index);
    ASSERT_EQ(Kinds(now), "lltlll") << "one leader segment, one cell";
    ExpectAt(LineOf(now, 0).pl1, -20, -20, "grip 1");
    ExpectAt(LineOf(now, 0).pl2, 0, 0, "anchor");
    // The frame keeps its quadrant: above and right of the anchor.
    ExpectAt(LineOf(now, 1).pl1, 0, 0, "frame corner");
    EXPECT_EQ(static_cast<const TText &>(*now.Structur.Items(2)).Tte.txt, QStringLiteral("22"));
}

// The window's change of scale: the sign keeps its paper size, and the text
// settings' width factor (at 1 while signs are rebuilt) is what it was.
TEST_F(NoteFrameEdit, AScaleChangeKeepsSignsOnPaperAndTheWidthFactor)
{
    W->MstbChange(1.0);
    const int framed = Put(20, {-20, -10}, [] {
        const Pnt p[] = {{-20, -10}, {0, 0}};
        BuildFramedLeader(true, 20, p, "12");
    });
    const StrTxtNew before = static_cast<const TText &>(*Sign(framed).Structur.Items(1)).Tte;
    VtParams->Text()->Suzhenie = 0.8;
    Boxes.Answer = mrNo;
    W->MstbChange(0.5);
    EXPECT_EQ(VtParams->Text()->Suzhenie, 0.8);
    const TSpecznak &now = Sign(framed);
    ASSERT_EQ(Kinds(now), "ltllll");
    ExpectAt(LineOf(now, 0).pl1, -20, -10, "grip 1");
    ExpectAt(LineOf(now, 0).pl2, 20, 10, "anchor");
    const StrTxtNew &text = static_cast<const TText &>(*now.Structur.Items(1)).Tte;
    EXPECT_EQ(text.hsim, before.hsim);
    EXPECT_EQ(text.sug, before.sug);
    EXPECT_NEAR(text.dlina, 2 * before.dlina, 1e-6);
}
