// The band replacement dialog and its frame, offscreen: when a new material
// asks about its thickness, the three call forms and what OK hands back, and
// the column share kept in the settings.
#include "NullDialogs.h"
#include "TempSettings.h"

#include "editing/FormButtReplacement.h"
#include "platform/NativeXml.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A material of the picker's kind. Edging matters here because a non-empty one on either side
// keeps the thickness question from being asked.
std::shared_ptr<IButtMaterial> Mt(const QString &Name, double Thick, const QString &Edging = QString())
{
    auto m = std::make_shared<TTempButtMaterial>(Name);
    m->SetThickness(Thick);
    m->SetEdging(Edging);
    return m;
}

struct BandReplacementTest : ::testing::Test
{
    TTempSettings Settings;
    // The callback made by Get reads this member when it is called, so a test may put in another
    // list before the dialog asks.
    std::shared_ptr<TTempButtMaterials> Current = std::make_shared<TTempButtMaterials>();
    std::shared_ptr<IButtMaterial> Pick;
    int Gets = 0, Replaces = 0, Hands = 0;
    QStringList OldNames, NewNames;
    bool LastSelected = false;

    TGetMaterialsEvent Get()
    {
        return [this](bool Selected) {
            ++Gets;
            LastSelected = Selected;
            return std::static_pointer_cast<IButtMaterialBase>(Current);
        };
    }
    // Names are appended and not reset between calls. A test that confirms twice sees the names of
    // both calls together, unless the first handed back nothing.
    TReplaceMaterialEvent Replace()
    {
        return [this](const IButtMaterialBase &Old, const IButtMaterialBase &New, bool Selected) {
            ++Replaces;
            LastSelected = Selected;
            for (int i = 0; i < Old.MtCount(); ++i)
                OldNames << Old.GetButtMaterial(i)->Name();
            for (int i = 0; i < New.MtCount(); ++i)
                NewNames << New.GetButtMaterial(i)->Name();
        };
    }
    void UsePicker(TFrmButtReplacement *F)
    {
        // Takes the place of the material chooser, so no second dialog opens. It returns whatever
        // Pick holds at that moment, which lets a test change Pick between double-clicks on the
        // same frame.
        F->Picker = [this](const TButtSelectOptions &, const IButtMaterial &) { return Pick; };
    }
};

} // namespace

TEST_F(BandReplacementTest, ThicknessQuestionOnlyForPlainBandsOfAnotherThickness)
{
    struct Case
    {
        double Old;
        QString OldEdging;
        double New;
        QString NewEdging;
        bool Asks;
    };
    // 0.5 against 0.4 asks, while 0.5 against 0.5004 differs by 0.0004 and counts as equal. In the
    // last two cases the thickness differs clearly, but an edging on the old or on the new
    // material silences the question.
    for (const Case &c : {Case{0.5, {}, 0.4, {}, true}, Case{0.5, {}, 0.5004, {}, false},
                          Case{0.5, "k.frw", 0.4, {}, false}, Case{0.5, {}, 2, "k.frw", false}}) {
        SCOPED_TRACE(c.New);
        Current = std::make_shared<TTempButtMaterials>();
        Current->Add("Old", c.Old)->SetEdging(c.OldEdging);
        TFormButtReplacement dlg;
        UsePicker(dlg.Frame);
        dlg.Frame->ReplaceContourEditor(Get(), Replace());
        // Where no question is asked the answer plays no part, so both passes must take the
        // material. Where it is asked, No leaves the row empty and Yes fills it.
        for (int answer : {mrNo, mrYes}) {
            Pick = Mt("New", c.New, c.NewEdging);
            TBoxRecorder boxes(answer);
            // Drops the choice of the previous pass; otherwise a material left from it could
            // satisfy the check for this one.
            dlg.Frame->BtnCancelMaterialClick();
            dlg.Frame->MtTableDblClick();
            EXPECT_EQ(boxes.Texts.size(), c.Asks ? 1 : 0);
            const bool taken = !c.Asks || answer == mrYes;
            // The frame's list and the second column of the table are checked together, as a
            // choice has to show in both.
            EXPECT_EQ(dlg.Frame->NewMaterials()[0] != nullptr, taken);
            EXPECT_EQ(dlg.Frame->MtTable->item(0, 1)->text().isEmpty(), !taken);
        }
    }
    // The question names both thicknesses.
    TFormButtReplacement dlg;
    UsePicker(dlg.Frame);
    Current = std::make_shared<TTempButtMaterials>();
    Current->Add("Old", 0.5);
    dlg.Frame->ReplaceContourEditor(Get(), Replace());
    Pick = Mt("New", 0.4);
    TBoxRecorder boxes(mrNo);
    dlg.Frame->MtTableDblClick();
    // The new thickness comes first and the replaced one second, with CR LF between the lines.
    EXPECT_EQ(boxes.Texts, QStringList({"Толщина нового материала = 0.4\r\nТолщина заменяемого = 0.5\r\nПродолжить?"}));
}

TEST_F(BandReplacementTest, OkHandsBackChosenPairsInRowOrder)
{
    Current->Add("A", 1);
    Current->Add("B", 2);
    Current->Add("C", 0);
    TFormButtReplacement dlg;
    UsePicker(dlg.Frame);
    dlg.Frame->ReplaceContourEditor(Get(), Replace());
    // Called for the contour editor, the dialog has no panels to choose among: their options are
    // hidden and the mode is set to all materials.
    EXPECT_TRUE(dlg.Frame->PanelOptions->isHidden());
    EXPECT_TRUE(dlg.Frame->rbAll->isChecked());
    ASSERT_EQ(dlg.Frame->MtTable->rowCount(), 3);
    // The thickness follows the name in brackets, and a thickness of 0 is left out, so the third
    // row reads just "C".
    EXPECT_EQ(dlg.Frame->MtTable->item(0, 0)->text(), "A (1)");
    EXPECT_EQ(dlg.Frame->MtTable->item(2, 0)->text(), "C");
    // No choice: the callback still runs, with two empty lists.
    dlg.Frame->ReplaceOk();
    EXPECT_EQ(Replaces, 1);
    EXPECT_TRUE(OldNames.isEmpty() && NewNames.isEmpty());
    // Rows are filled from the bottom up. The result still comes as A, C with N0, N2, so pairs are
    // gathered by row and not by time of choice; row B, left without a choice, is skipped.
    for (int row : {2, 0}) {
        dlg.Frame->MtTable->setCurrentCell(row, 0);
        // The thickness equals that of the row, 0 for C and 1 for A, and an edging is set, so no
        // question box opens here.
        Pick = Mt(QStringLiteral("N%1").arg(row), row == 2 ? 0 : 1, "k.frw");
        dlg.Frame->MtTableDblClick();
    }
    dlg.Frame->ReplaceOk();
    EXPECT_EQ(OldNames, QStringList({"A", "C"}));
    EXPECT_EQ(NewNames, QStringList({"N0", "N2"}));
    EXPECT_FALSE(LastSelected);
}

TEST_F(BandReplacementTest, IndicatingByHandLeavesOnlyTheHandCallback)
{
    Current->Add("A", 1);
    TFormButtReplacement dlg;
    UsePicker(dlg.Frame);
    // Without selected panels the dialog falls back to indicating by hand: that mode is checked
    // and the choice for selected panels is hidden.
    dlg.Frame->Replace(Get(), Replace(), false, [this] { ++Hands; });
    EXPECT_TRUE(dlg.Frame->rbSelected->isHidden());
    EXPECT_TRUE(dlg.Frame->rbBySelect->isChecked());
    EXPECT_FALSE(dlg.Frame->MtTable->isEnabled());
    EXPECT_FALSE(dlg.Frame->BtnChoose->isEnabled());
    Pick = Mt("N", 1);
    // A material is ready in Pick, yet the double-click must not take it while the table is
    // disabled. OK then runs the hand callback alone.
    dlg.Frame->MtTableDblClick();
    EXPECT_EQ(dlg.Frame->NewMaterials()[0], nullptr);
    dlg.Frame->ReplaceOk();
    EXPECT_EQ(Hands, 1);
    EXPECT_EQ(Replaces, 0);
    // The selected panels' materials, asked for with Selected.
    TFormButtReplacement sel;
    // With true the materials are requested for the selection, so LastSelected turns true through
    // Get before anything is confirmed.
    sel.Frame->Replace(Get(), Replace(), true, [this] { ++Hands; });
    EXPECT_TRUE(sel.Frame->rbSelected->isChecked());
    EXPECT_TRUE(LastSelected);
    EXPECT_TRUE(sel.Frame->MtTable->isEnabled());
}

TEST_F(BandReplacementTest, StoredColumnShareIsKeptWithinItsLimits)
{
    Current->Add("A", 1);
    // 0.05 lies below the lower limit of 0.1 and has to be stored before the dialog opens.
    VtParams->GetFormParams(QByteArray("TFormButtReplacement"))
        .NodeFindOrCreate("FrmButtReplacement")
        .WriteFloat("CollumnWidth", 0.05, -1);
    {
        TFormButtReplacement dlg;
        dlg.resize(500, 300);
        // The table gets its real width only when shown and laid out, so the events are processed
        // before the viewport is measured.
        dlg.show();
        QApplication::processEvents();
        const int client = dlg.Frame->MtTable->viewport()->width();
        dlg.Frame->ReplaceContourEditor(Get(), Replace());
        // The first column still uses the stored 0.05, while the share the frame reports is
        // already raised to 0.1. For a client width of 480 the first column is 24 wide, and the
        // second gets 480 - 24 - 5 = 451, the 5 being one percent rounded.
        EXPECT_EQ(dlg.Frame->MtTable->columnWidth(0), int(std::nearbyint(client * 0.05)));
        EXPECT_DOUBLE_EQ(dlg.Frame->WidthColumn(), 0.1);
        EXPECT_EQ(dlg.Frame->MtTable->columnWidth(1),
                  client - dlg.Frame->MtTable->columnWidth(0) - int(std::nearbyint(client * 0.01)));
    }
    // Read after the dialog's scope has closed, when the limited share has replaced the 0.05.
    EXPECT_DOUBLE_EQ(VtParams->GetFormParams(QByteArray("TFormButtReplacement"))
                         .FindNode("FrmButtReplacement")
                         .ReadFloat("CollumnWidth"),
                     0.1);
}

TEST_F(BandReplacementTest, ModalFormCallsBackOnlyOnOk)
{
    Current->Add("A", 1);
    for (bool ok : {false, true}) {
        // Queued before the modal call, since that call blocks. The timer fires inside the
        // dialog's own event loop and presses the button there.
        QTimer::singleShot(0, [ok] {
            auto *dlg = qobject_cast<TFormButtReplacement *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->windowTitle(), "Замена облицовки");
            ok ? dlg->BtnOK->click() : dlg->BtnCancel->click();
        });
        TFormButtReplacement::ReplaceContourEditor(Get(), Replace());
        // The counter is not reset between passes, so Cancel has to come first: it leaves 0, and
        // OK then makes it 1.
        EXPECT_EQ(Replaces, ok ? 1 : 0);
    }
}
