// The layer separation command on the recording host: the selection moved
// to the layer chosen in the dialog as one undo step, the default command
// back at once, and nothing moved when the dialog is cancelled.
#include "Child2DHarness.h"

#include "draft2d/editor/KomLayersSeparation.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/typePrim.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct LayersCommand : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;

    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        TOblWid &v = *W->OknObl()->TekView();
        v.AddS(2, QString(), true);
        v.AddS(3, QString(), true);
        for (int i = 0; i < 3; ++i)
            AddLin(&Layer(1), TPColor{}, 1, 0, 0, 0, LIN{{0, double(i)}, {10, double(i)}});
    }
    TOblBufer &Layer(int i) { return *W->OknObl()->TekView()->Items(i); }
    // Selects lines 0 and 2 of layer 1.
    void SelectTwo()
    {
        Layer(1).Items(0)->jrk = true;
        Layer(1).Items(2)->jrk = true;
        CollectSelection();
    }
    // Answers the separation dialog with the item Index, or cancels it (-1).
    static void Answer(int Index)
    {
        QTimer::singleShot(0, [Index] {
            auto *d = dynamic_cast<TFormRassloenie *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            // The selection is still there while the dialog asks.
            EXPECT_EQ(TempBufer().Count(), 2);
            if (Index < 0) {
                d->Button2->click();
                return;
            }
            d->ComboBoxLayers->setCurrentIndex(Index);
            d->Button1->click();
        });
    }
};

} // namespace

TEST_F(LayersCommand, MovesTheSelectionAsOneUndoStep)
{
    SelectTwo();
    TOtkat *undo = CurrentUndoList();
    const int steps = undo->Count();
    Answer(2);
    SetCommand(FindCommandClass(QStringLiteral("TcmOperSloyRassloenie")));
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_EQ(Layer(1).Count(), 1);
    EXPECT_EQ(Layer(3).Count(), 2);
    EXPECT_EQ(undo->Count(), steps + 1);
    undo->Get();
    EXPECT_EQ(Layer(1).Count(), 3);
    EXPECT_EQ(Layer(3).Count(), 0);
}

TEST_F(LayersCommand, CancelMovesNothing)
{
    SelectTwo();
    const int steps = CurrentUndoList()->Count();
    Answer(-1);
    SetCommand(FindCommandClass(QStringLiteral("TcmOperSloyRassloenie")));
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_EQ(Layer(1).Count(), 3);
    EXPECT_EQ(CurrentUndoList()->Count(), steps);
}
