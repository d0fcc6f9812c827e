// The text edit step under a test command on the recording host: texts
// picked and unpicked, texts of signs and dimensions passed over, the dialog's
// answer applied keeping anchors and colours as one undo step each, grips
// that move and stretch a text, and text blocks edited and laid out again.
#include "../draft2d_editor/Child2DHarness.h"

#include "draft2d/annotation/ui/TextEdit.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The command the text edit will be: its step is EditTextStep.
class TcmTextEditUnderTest : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void ComDrawProc(bool log) override
    {
        TcmCommand::ComDrawProc(log);
        EditTextStep(log);
    }
};

struct TextEdit : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    // Differs from both line colours set in SetUp, so a text that was recoloured can be told from
    // one that kept its colour.
    TPColor Own{0x123456, false};
    // The dialog: edits the picked records in place, as the text dialog does.
    std::function<void(std::vector<Primitiv> &)> Edit;
    // One entry per opening of the dialog, which shows both how often it opened and whether for
    // single texts or for a block.
    QStringList Captions;
    bool Confirm = true;

    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        RegisterCommandClass<TcmTextEditUnderTest>(QStringLiteral("TcmTextEditUnderTest"));
        DraftState().LineTypeColors[1] = TPColor{0x0000FF, false};
        DraftState().LineTypeColors[2] = TPColor{0x00FF00, false};
        // Stands in for the modal dialog. It copies the picked records out, lets the test edit
        // them and fills the list again, so the step reads the answer from the same shared list.
        SetTextEditDialog([this](const QString &Caption) {
            Captions << Caption;
            TOblPrimitiv &list = PickedList();
            std::vector<Primitiv> items;
            for (int i = 0; i < list.Count(); ++i)
                items.push_back(list.Records(i));
            if (Edit)
                Edit(items);
            // Saved before the list is cleared and put back after it is refilled, so that the step
            // still knows whether it is editing a block.
            const bool block = list.TextBlock;
            list.AllClear();
            for (const Primitiv &p : items)
                list.Add(p);
            list.TextBlock = block;
            return Confirm;
        });
        // Comes last: the class has to be registered before it can be found, and the dialog and
        // colours are in place before the command starts.
        SetCommand(FindCommandClass(QStringLiteral("TcmTextEditUnderTest")));
    }
    void TearDown() override
    {
        // The dialog function points into this fixture and has to go first. The shape list, the
        // picked list and the current command are shared, so they are reset for the next test.
        SetTextEditDialog(nullptr);
        ShapeList().Cleer();
        PickedList().AllClear();
        SetCommand(DefaultCommandClass());
    }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    // Align 0 holds the start of the text, 1 the middle and 2 the end. The reference is to the
    // element in the layer and should not be used after an edit, which puts a new element in its
    // place.
    TText &AddTextAt(const Pnt &P, const char *Txt, uint8_t Align = 0, double Height = 3.5)
    {
        EXPECT_TRUE(AddText(Layer(), Own, QString(), false, 0, Height, 1, Align, 0, P, QString::fromUtf8(Txt)));
        return static_cast<TText &>(*Layer().Items(Layer().Count() - 1));
    }
    static void ClickAt(const Pnt &P)
    {
        EditorState().CursorPoint = P;
        EditorState().PointGiven = true;
        CommandStep(true);
    }
    // Ends the picking: the flag is set first, and the step that follows opens the dialog and
    // applies its answer.
    static void Finish()
    {
        CurrentCommand()->SetCmdFinish(true);
        CommandStep(true);
    }
    // Looks the text up by index each time, because an edit replaces the element.
    TText &TextAt(int Index) { return static_cast<TText &>(*Layer().Items(Index)); }
    int UndoSteps() { return CurrentUndoList() ? CurrentUndoList()->Count() : -1; }
};

// Holds for texts without rotation, as all of them are here.
double MidX(const StrTxtNew &T)
{
    return T.tp.xp + T.dlina / 2;
}

} // namespace

TEST_F(TextEdit, ClickingATextTwiceDeselectsIt)
{
    AddTextAt(Pnt{10, 10}, "Текст");
    // Two units right of the start and one above it, which is inside a text 3.5 high.
    const Pnt on{12, 11};
    ClickAt(on);
    EXPECT_EQ(PickedList().Count(), 1);
    // The mark on the element has to follow the picked list both ways.
    EXPECT_TRUE(TextAt(0).jrk);
    ClickAt(on);
    EXPECT_EQ(PickedList().Count(), 0);
    EXPECT_FALSE(TextAt(0).jrk);
}

TEST_F(TextEdit, TextsOfSignsAndDimensionsAreNotPicked)
{
    for (uint8_t kind : {ekSpecznak, ekRazmer}) {
        std::unique_ptr<TStructurs> comp;
        if (kind == ekSpecznak)
            comp = std::make_unique<TSpecznak>(Own);
        else
            comp = std::make_unique<TRazmer>(Own);
        // The text goes into the inner buffer of the sign or dimension, not into the layer, and
        // the click below falls right on it. A free text at that place would be picked.
        AddText(comp->Structur, Own, QString(), false, 0, 3.5, 1, 0, 0, Pnt{100, 100}, QStringLiteral("Знак"));
        Layer().Add(std::move(comp));
        ClickAt(Pnt{102, 101});
        EXPECT_EQ(PickedList().Count(), 0) << int(kind);
        // Leaves the second kind alone on the layer.
        Layer().AllClear();
    }
}

TEST_F(TextEdit, EditedTextsKeepTheirAnchorAndTakeTheColourOfTheirHeight)
{
    AddTextAt(Pnt{10, 10}, "Центр", 1);
    AddTextAt(Pnt{10, 40}, "Право", 2);
    AddTextAt(Pnt{10, 70}, "Высокий", 0, 7);
    // Copies and not references, since the edit replaces these elements.
    const StrTxtNew centre = TextAt(0).Tte, right = TextAt(1).Tte;
    ClickAt(Pnt{12, 11});
    ClickAt(Pnt{12, 41});
    ClickAt(Pnt{12, 71});
    // Edit below indexes three records, in the order of the clicks, so a missed pick has to stop
    // the test here.
    ASSERT_EQ(PickedList().Count(), 3);
    Edit = [](std::vector<Primitiv> &Items) {
        Items[0].tt.txt = QStringLiteral("Центр стал длиннее");
        Items[1].tt.txt = QStringLiteral("Право стало длиннее");
        Items[1].tt.hsim = 7;   // 3.5 -> 7: entry 1 of the line colours
        Items[2].tt.hsim = 10;  // 7 -> 10: its own colour
    };
    const int undo = UndoSteps();
    Finish();
    EXPECT_EQ(Captions, QStringList{"Редактирование текста"});
    ASSERT_EQ(Layer().Count(), 3);
    EXPECT_NEAR(MidX(TextAt(0).Tte), MidX(centre), 1e-6);
    // The right end stays put although both the wording and the height change, so the start has to
    // move to make up the new width.
    EXPECT_NEAR(TextAt(1).Tte.tp.xp + TextAt(1).Tte.dlina, right.tp.xp + right.dlina, 1e-6);
    EXPECT_EQ(TextAt(0).ColorEl.Color, 0x123456u);
    EXPECT_EQ(TextAt(1).ColorEl.Color, 0x0000FFu);
    EXPECT_EQ(TextAt(2).ColorEl.Color, 0x123456u);
    // One undo step per replacement.
    ASSERT_TRUE(CurrentUndoList());
    EXPECT_EQ(UndoSteps(), undo + 3);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    // Undone, the old text is back at its place.
    CurrentUndoList()->Get();
    EXPECT_EQ(TextAt(2).Tte.hsim, 7);
}

TEST_F(TextEdit, TheEndGripStretchesAndTheStartGripMoves)
{
    TText &t = AddTextAt(Pnt{10, 10}, "Текст", 0, 5);
    // Taken before the first grip, after which the reference may no longer be valid.
    const double sug = t.Tte.sug;
    // Sets up the shape list as a click on a grip would: the start, the end and the middle of the
    // text, with Nom telling which was taken, 1 for the start and 2 for the end. The first-run
    // flag makes the step look at that list before anything else.
    auto grip = [&](int Nom, const Pnt &To) {
        ShapeList().Init();
        ShapeList().lod = Primitiv{};   // nothing of an earlier pick (a sign's text) left
        ShapeList().lod.npr = ekText;
        ShapeList().lod.OblAdres = &Layer();
        ShapeList().lod.adres = 0;
        ShapeList().Add(Pnt{10, 10});
        ShapeList().Add(Pnt{30, 15});
        ShapeList().Add(Pnt{20, 12});
        ShapeList().nom = Nom;
        CurrentCommand()->SetCmdFirstRun(true);
        ClickAt(To);
    };
    // Closer than 0.8 h to the start: the width factor stays.
    grip(2, Pnt{13, 10});
    EXPECT_DOUBLE_EQ(TextAt(0).Tte.sug, sug);
    // A finished drag ends the command, so each further grip needs a new one.
    SetCommand(FindCommandClass(QStringLiteral("TcmTextEditUnderTest")));
    // The width at a factor of 1. Pulling the end to three such widths from the start has to give
    // a factor of 3.
    const double w1 = TextWidthMstb(QString(), false, QStringLiteral("Текст"), 5, 1);
    grip(2, Pnt{10 + 3 * w1, 10});
    EXPECT_NEAR(TextAt(0).Tte.sug, 3, 1e-9);
    SetCommand(FindCommandClass(QStringLiteral("TcmTextEditUnderTest")));
    grip(1, Pnt{50, 60});
    EXPECT_EQ(TextAt(0).Tte.tp, (Pnt{50, 60}));
    EXPECT_EQ(Layer().Count(), 1);
}

TEST_F(TextEdit, ABlockEditIsOneStepAndReflowsToItsFrame)
{
    ASSERT_TRUE(VtParams);
    // The frame is 80 wide and the line step is 7.
    TBlokTxt *b = AddBlokTxt(Layer(), Pnt{0, 100}, Pnt{80, 100}, 7);
    ASSERT_TRUE(b);
    AddText(b->Structur, Own, QString(), false, 0, 3.5, 1, 0, 0, Pnt{0, 100}, QStringLiteral("Старая строка"));
    const int undo = UndoSteps();
    // A single click is enough here: unlike single texts, a block opens the dialog at once,
    // without a finishing step.
    auto pick = [&] {
        ClickAt(Pnt{2, 101});
    };
    // The step set to 0 keeps the old step; a longer text at height 7 re-flows.
    Edit = [](std::vector<Primitiv> &Items) {
        ASSERT_FALSE(Items.empty());
        // Keeps one record, so the whole new wording has to be split into lines by the re-flow.
        Items.resize(1);
        Items[0].tt.txt = QStringLiteral("Поверхности обработать шлифованием и отполировать до зеркального блеска");
        Items[0].tt.hsim = 7;
        VtParams->Text()->Step = 0;
    };
    pick();
    EXPECT_EQ(Captions, QStringList{"Редактирование текстового блока"});
    ASSERT_EQ(Layer().Count(), 1);
    // The edit put a new block in place of the old one, so the pointer is fetched again, here and
    // after the undo.
    b = static_cast<TBlokTxt *>(Layer().Items(0));
    EXPECT_DOUBLE_EQ(b->step, 7);
    // At height 7 the new wording is wider than 80, so it has to take more than one line.
    ASSERT_GT(b->Structur.Count(), 1);
    EXPECT_EQ(static_cast<TText *>(b->Structur.Items(0))->Tte.hsim, 7);
    EXPECT_EQ(UndoSteps(), undo + 1);
    CurrentUndoList()->Get();
    b = static_cast<TBlokTxt *>(Layer().Items(0));
    ASSERT_EQ(b->Structur.Count(), 1);
    EXPECT_EQ(static_cast<TText *>(b->Structur.Items(0))->Tte.txt, QStringLiteral("Старая строка"));

    // A frame not wider than the new height keeps the old lines.
    SetCommand(FindCommandClass(QStringLiteral("TcmTextEditUnderTest")));
    Edit = [](std::vector<Primitiv> &Items) {
        Items[0].tt.txt = QStringLiteral("Новая");
        // Higher than the frame is wide, 90 against 80, so the new wording is not laid out.
        Items[0].tt.hsim = 90;
    };
    pick();
    b = static_cast<TBlokTxt *>(Layer().Items(0));
    ASSERT_EQ(b->Structur.Count(), 1);
    EXPECT_EQ(static_cast<TText *>(b->Structur.Items(0))->Tte.txt, QStringLiteral("Старая строка"));
}
