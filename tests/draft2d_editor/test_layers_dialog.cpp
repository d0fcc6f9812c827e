// The layers dialog and the layer separation dialog on a sheet without a
// window: which layers may be deleted and the message shown, cancelling that
// puts the view back, new layers and their limit, the rule that only the
// current layer is active, renumbering and recolouring on OK, the grid's
// column widths kept, undo steps of a freed layer dropped, and the target
// layer the separation dialog answers.
#include "NullDialogs.h"
#include "TempSettings.h"

#include "draft2d/editor/KomLayers2D.h"
#include "draft2d/editor/KomLayersSeparation.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs Fn on the modal dialog of type T once it is shown.
template <class T>
void OnLayersModal(std::function<void(T &)> Fn)
{
    // The asking call blocks in its own event loop, so the answer is queued beforehand. The zero
    // timer fires once that loop runs, when the dialog is already the active modal widget.
    QTimer::singleShot(0, [Fn] {
        auto *d = dynamic_cast<T *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        Fn(*d);
    });
}

// Each test gets its own sheet with three layers above the base at index 0, so View().Count()
// starts at 4. Doc is declared last and is therefore destroyed first, while the draft-state scopes
// and the message recorder still exist.
class LayersDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Doc.Activate();
        DraftState().LayerAvailable = false;
        // Layers 1 (current), 2 and 3.
        View().AddS(2, QString(), true);
        View().AddS(3, QString(), true);
        DraftState().TekNomSl = 1;
    }
    TOblWid &View() { return *Doc.TekView(); }
    TOblBufer &L(int i) { return *View().Items(i); }
    void AddLine(TOblBufer &B, const TPColor &C = TPColor{}) { AddLin(&B, C, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}}); }
    // ButtonDelClick works on the selected row, so the row has to be selected first. Calling the
    // handler directly needs no shown dialog.
    static void PressDelete(TFormSloy2D &F, int Row)
    {
        F.SelectRow(Row);
        F.ButtonDelClick();
    }

    TTempSettings Settings;
    TBoxRecorder Boxes;
    TDraftValueScope<bool> Off{DraftState().DrawOff, true};
    TDraftValueScope<bool> Available{DraftState().LayerAvailable, false};
    TOblOkn Doc{QString(), 1};
};

} // namespace

TEST_F(LayersDialog, OpensWithOneRowPerLayerAboveTheBase)
{
    TFormSloy2D f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Параметры слоев"));
    ASSERT_EQ(f.RowCount(), 4);
    // Row numbers start at 1 and match the layer's index in the view, because index 0 is the base
    // and gets no row. That is why three layers give a RowCount of 4.
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(f.RowLayer(r), &L(r));
    EXPECT_EQ(f.RowName(2), QStringLiteral("Слой2"));
    EXPECT_EQ(f.NewTek, 1);
    EXPECT_EQ(f.SelectedRow(), 1);
    EXPECT_EQ(f.StringGrid1->currentColumn(), TFormSloy2D::colName);
    // Nothing inactive: the picture buttons have nothing to do.
    EXPECT_FALSE(f.NoActiveVisible->isEnabled());
    f.reject();
}

TEST_F(LayersDialog, DeletionRefusalsShowTheLastReasonThatApplies)
{
    AddBlock(L(2), QStringLiteral("$$$Ramka"), false);   // the frame alone: may go
    AddLine(L(3));
    AddLine(L(1));
    struct Case
    {
        int Row;
        const char *Message;   // empty: deleted
    };
    // The order matters: rows 3 and 1 are refused and leave the numbering alone, while row 2 is
    // really deleted and would shift the row of layer 3 if it came earlier.
    const Case cases[] = {
        {3, "Слой нельзя удалять, он содержит информацию"},
        // Layer 1 is current and holds a line: the last reason wins.
        {1, "Текущий слой нельзя удалять"},
        {2, ""},
    };
    TFormSloy2D f;
    for (const Case &c : cases) {
        // The recorder keeps earlier messages, so it is emptied before each case to compare with
        // exactly one text.
        Boxes.Texts.clear();
        const int rows = f.RowCount();
        PressDelete(f, c.Row);
        if (*c.Message) {
            EXPECT_EQ(Boxes.Texts, QStringList{QString::fromUtf8(c.Message)}) << c.Row;
            EXPECT_EQ(f.RowCount(), rows) << c.Row;
        } else {
            EXPECT_TRUE(Boxes.Texts.isEmpty()) << c.Row;
            EXPECT_EQ(f.RowCount(), rows - 1) << c.Row;
        }
    }
    f.accept();
    ASSERT_EQ(View().Count(), 3);
    EXPECT_EQ(L(2).Count(), 1);   // the old layer 3 with its line
}

TEST_F(LayersDialog, TheFirstLayerStaysWhenAnotherIsCurrent)
{
    // The current layer is held in two places, TekNomSl and a SostS of 1, so both are moved to
    // layer 2 before the dialog is built. Layer 1 is then empty and not current, which leaves
    // being the first layer as the only reason to refuse.
    DraftState().TekNomSl = 2;
    L(1).SostS = 2;
    L(2).SostS = 1;
    TFormSloy2D f;
    PressDelete(f, 1);
    EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Первый слой удалять нельзя")});
    EXPECT_EQ(f.RowCount(), 4);
    f.reject();
}

TEST_F(LayersDialog, CancelPutsDeletedAndNewLayersBack)
{
    L(3).Color = 0x112233;
    {
        TFormSloy2D f;
        PressDelete(f, 2);
        ASSERT_EQ(f.RowCount(), 3);
        EXPECT_EQ(L(2).SostS, 0);
        f.ButtonNewClick();
        // A deleted layer loses its row but stays in the view with SostS 0 until the dialog is
        // closed. The count is therefore 5: the base, layers 1 to 3 and the new one.
        ASSERT_EQ(View().Count(), 5);
        EXPECT_EQ(f.RowName(f.RowCount() - 1), QStringLiteral("Слой4"));
        EXPECT_EQ(f.SelectedRow(), f.RowCount() - 1);
        f.RowLayer(2)->Color = 0x445566;   // row 2 is layer 3 now
        f.reject();
    }
    ASSERT_EQ(View().Count(), 4);
    // Cancelling restores the mark of the deleted layer, drops the new one and undoes the colour
    // written straight into layer 3, since the dialog edits the live layers.
    EXPECT_EQ(L(2).SostS, 2);
    EXPECT_EQ(L(2).ImjS, QStringLiteral("Слой2"));
    EXPECT_EQ(L(3).Color, 0x112233u);
}

TEST_F(LayersDialog, OkFreesTheDeletedRenumbersAndRecolours)
{
    AddLine(L(3), TPColor{0x000001, true});   // coloured by its layer
    AddLine(L(3), TPColor{0x000002, false});  // its own colour
    {
        TFormSloy2D f;
        PressDelete(f, 2);
        f.ButtonNewClick();
        // RowCount is 4 here, so the item row is 2. The grid's own rows count from 0, one less
        // than the numbers RowLayer takes, so this names row 3, the new layer.
        f.StringGrid1->item(f.RowCount() - 2, TFormSloy2D::colName)->setText(QStringLiteral("Оси"));
        f.RowLayer(2)->Color = 0x0000FF;
        f.accept();
    }
    ASSERT_EQ(View().Count(), 4);
    const TDraftState &s = DraftState();
    // After OK the layers close up: old layer 3 becomes number 2 and the new layer number 3. Nomsl
    // and LayerTable have to follow, or lookups by number would reach the wrong layer.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(L(i).Nomsl, i);
        EXPECT_FALSE(L(i).NewSl);
        EXPECT_EQ(s.LayerTable[size_t(i)], &L(i));
    }
    EXPECT_EQ(s.LayerTable[4], nullptr);
    EXPECT_EQ(L(3).ImjS, QStringLiteral("Оси"));
    ASSERT_EQ(L(2).Count(), 2);
    // The first line takes its colour from the layer, so the new 0x0000FF is written into it. The
    // second has its own colour and keeps 0x000002.
    EXPECT_EQ(L(2).Items(0)->ColorEl.Color, 0x0000FFu);
    EXPECT_EQ(L(2).Items(1)->ColorEl.Color, 0x000002u);
}

TEST_F(LayersDialog, VisibilityAndActivityByColumn)
{
    TFormSloy2D f;
    // The current layer is always visible.
    f.CellPressed(1, TFormSloy2D::colVisible);
    EXPECT_EQ(L(1).SostS, 1);
    // Pressing the visibility column of a layer that is not current switches SostS between 2,
    // shown, and 3, hidden. The current layer keeps its 1.
    f.CellPressed(2, TFormSloy2D::colVisible);
    EXPECT_EQ(L(2).SostS, 3);
    f.CellPressed(2, TFormSloy2D::colVisible);
    EXPECT_EQ(L(2).SostS, 2);
    f.CellPressed(3, TFormSloy2D::colActive);
    EXPECT_FALSE(L(3).Dostup);
    EXPECT_TRUE(f.NoActiveNoVisible->isEnabled());
    // The picture buttons act on inactive layers only. Layer 3 was just made inactive, so it goes
    // to 3 and then back to 2.
    f.NoActiveNoVisibleClick();
    EXPECT_EQ(L(3).SostS, 3);
    f.NoActiveVisibleClick();
    EXPECT_EQ(L(3).SostS, 2);
    // A new current layer.
    f.CellPressed(3, TFormSloy2D::colCurrent);
    EXPECT_EQ(f.NewTek, 3);
    // Becoming current also makes layer 3 active again, although it was switched off above. The
    // former current layer falls back to 2 and stays active, as the only-current rule is off.
    EXPECT_EQ(L(3).SostS, 1);
    EXPECT_TRUE(L(3).Dostup);
    EXPECT_EQ(L(1).SostS, 2);
    EXPECT_TRUE(L(1).Dostup);
    f.accept();
}

TEST_F(LayersDialog, OnlyTheCurrentLayerActive)
{
    TFormSloy2D f;
    f.CheckBoxNotAll->click();
    EXPECT_TRUE(f.TmpTekslDostup);
    EXPECT_TRUE(L(1).Dostup);
    EXPECT_FALSE(L(2).Dostup);
    EXPECT_FALSE(L(3).Dostup);
    // Column 2 toggles nothing now.
    f.CellPressed(2, TFormSloy2D::colActive);
    EXPECT_FALSE(L(2).Dostup);
    // Another current layer: the old one inactive, the new one active.
    f.CellPressed(2, TFormSloy2D::colCurrent);
    EXPECT_TRUE(L(2).Dostup);
    EXPECT_FALSE(L(1).Dostup);
    // A new layer starts inactive.
    f.ButtonNewClick();
    EXPECT_FALSE(L(4).Dostup);
    f.accept();
    // SetUp left this flag false; accepting the dialog carries the tick over into the draft state.
    EXPECT_TRUE(DraftState().LayerAvailable);
}

TEST_F(LayersDialog, DeletingAboveTheCurrentRowMovesItsMark)
{
    DraftState().TekNomSl = 3;
    L(1).SostS = 2;
    L(3).SostS = 1;
    TFormSloy2D f;
    // Layer 3 is current and moves from row 3 to row 2 when the row above it goes. NewTek is a row
    // number, so it must drop by one to keep pointing at the same layer.
    PressDelete(f, 2);
    EXPECT_EQ(f.NewTek, 2);
    EXPECT_EQ(f.RowLayer(2), &L(3));
    f.accept();
}

TEST_F(LayersDialog, NoLayerBeyondTheTable)
{
    // The next number equals the present count, so the layers run on from 4 until the view, base
    // included, holds MaxLayers2D. The new button must then show one message and add neither a
    // layer nor a row.
    while (View().Count() < MaxLayers2D)
        View().AddS(View().Count(), QString(), true);
    TFormSloy2D f;
    const int rows = f.RowCount();
    f.ButtonNewClick();
    EXPECT_EQ(View().Count(), MaxLayers2D);
    EXPECT_EQ(f.RowCount(), rows);
    EXPECT_EQ(Boxes.Texts.size(), 1);
    f.accept();
}

TEST_F(LayersDialog, AFreedLayerTakesItsUndoStepsWithIt)
{
    TOtkat *undo = CurrentUndoList();
    ASSERT_TRUE(undo);
    AddLine(L(3));
    // The line deleted as an undo step: the step points into layer 3.
    undo->Open();
    L(3).Delete(0);
    undo->es = false;
    undo->AddCount();
    ASSERT_EQ(undo->Count(), 1);
    // Layer 3 has to be empty at this point, because a layer that still holds a line is refused
    // deletion.
    ASSERT_EQ(L(3).Count(), 0);
    {
        TFormSloy2D f;
        PressDelete(f, 3);
        f.accept();
    }
    EXPECT_EQ(View().Count(), 3);
    // The recorded step refers to the layer that OK has freed, so undoing it later would reach
    // into released memory. It has to leave the list together with the layer.
    EXPECT_EQ(undo->Count(), 0);
}

TEST_F(LayersDialog, GridColumnWidthsAreKept)
{
    {
        // The inner block destroys the first dialog before the second one is built, so the widths
        // must have been kept outside it. They are kept even though the dialog was cancelled.
        TFormSloy2D f;
        EXPECT_EQ(f.StringGrid1->columnWidth(TFormSloy2D::colName), 238);
        f.StringGrid1->setColumnWidth(TFormSloy2D::colName, 150);
        f.StringGrid1->setColumnWidth(TFormSloy2D::colColor, 70);
        f.reject();
    }
    TFormSloy2D f;
    EXPECT_EQ(f.StringGrid1->columnWidth(TFormSloy2D::colName), 150);
    EXPECT_EQ(f.StringGrid1->columnWidth(TFormSloy2D::colColor), 70);
    f.reject();
}

TEST_F(LayersDialog, KeysOnTheGrid)
{
    TFormSloy2D f;
    f.show();
    f.StringGrid1->setFocus();
    // Grid rows count from 0, so row 1 is layer 2, and row 2 below is layer 3.
    f.StringGrid1->setCurrentCell(1, TFormSloy2D::colVisible);
    QTest::keyClick(f.StringGrid1, Qt::Key_Space);
    EXPECT_EQ(L(2).SostS, 3);
    f.StringGrid1->setCurrentCell(2, TFormSloy2D::colVisible);
    QTest::keyClick(f.StringGrid1, Qt::Key_Delete);
    EXPECT_EQ(f.RowCount(), 3);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(View().Count(), 4);
    EXPECT_EQ(L(3).SostS, 2);
    EXPECT_EQ(L(2).SostS, 2);
}

TEST_F(LayersDialog, ShowLayersDialogGivesTheNewCurrentLayer)
{
    OnLayersModal<TFormSloy2D>([](TFormSloy2D &f) {
        f.CellPressed(2, TFormSloy2D::colCurrent);
        f.Button1->click();
    });
    // The 0 is no valid answer, so the 2 read afterwards must have been written by the call.
    int tek = 0;
    ASSERT_TRUE(ShowLayersDialog(tek));
    EXPECT_EQ(tek, 2);
    EXPECT_EQ(DraftState().TekNomSl, 2);
    OnLayersModal<TFormSloy2D>([](TFormSloy2D &f) { f.Button2->click(); });
    EXPECT_FALSE(ShowLayersDialog(tek));
}

TEST_F(LayersDialog, AskTargetLayerAnswersThePlacePlusOne)
{
    L(3).ImjS = QStringLiteral("Размеры");
    OnLayersModal<TFormRassloenie>([](TFormRassloenie &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Расслоение изображения"));
        // The list leaves out the base layer, so place 0 is layer 1, and choosing place 2 answers
        // layer 3.
        ASSERT_EQ(f.ComboBoxLayers->count(), 3);
        EXPECT_EQ(f.ComboBoxLayers->currentIndex(), 0);
        EXPECT_EQ(f.ComboBoxLayers->itemText(2), QStringLiteral("Размеры"));
        f.ComboBoxLayers->setCurrentIndex(2);
        f.Button1->click();
    });
    int layer = 0;
    ASSERT_TRUE(AskTargetLayer(layer));
    EXPECT_EQ(layer, 3);
    // Cancel gives nothing; the layers dialog from its button refills the list.
    OnLayersModal<TFormRassloenie>([](TFormRassloenie &f) {
        // The inner answer is queued before SpeedButton1 is clicked, because that click returns
        // only after the nested layers dialog has closed.
        OnLayersModal<TFormSloy2D>([](TFormSloy2D &l) {
            l.ButtonNewClick();
            l.Button1->click();
        });
        f.SpeedButton1->click();
        EXPECT_EQ(f.ComboBoxLayers->count(), 4);
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    layer = 0;
    EXPECT_FALSE(AskTargetLayer(layer));
    EXPECT_EQ(layer, 0);
}
