// The hatch parameters dialog offscreen on a drafting window: the step and
// angle checks while editing and on "ОК", the contour line-type lists and
// when they are taken, the sample, the window's view given back, and the
// hatch step as one undo step.
#include "../draft2d_editor/Child2DHarness.h"

#include "draft2d/annotation/KomShtrih.h"
#include "draft2d/annotation/ui/FormShtrih.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TcmHatchUnderTest : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void ComDrawProc(bool log) override
    {
        TcmCommand::ComDrawProc(log);
        MakeHatchStep(log);
    }
};

struct HatchDialog : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    TDraftState &s = DraftState();
    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        s.ParStrih = TParStrih{};
        s.HatchLinePattern = {0x42, 0x03};
    }
    void TearDown() override { TempBufer().AllClear(); }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    // Pixels unlike the background well inside the sample's frame.
    static int HatchInkInside(const QImage &Img)
    {
        const QRgb bg = Img.pixel(0, 0);
        int n = 0;
        for (int y = 16; y < Img.height() - 16; ++y)
            for (int x = 16; x < Img.width() - 16; ++x)
                n += Img.pixel(x, y) != bg;
        return n;
    }
    static QString Range(const char *Lo, const char *Hi)
    {
        return QStringLiteral("Значение должно быть в интервале от %1 до %2").arg(QLatin1String(Lo), QLatin1String(Hi));
    }
};

} // namespace

TEST_F(HatchDialog, StepAndAngleOnOk)
{
    const struct
    {
        const char *Step;
        const char *Angle;
        bool Taken;
        double StepV;
        int AngleV;
        QString Message;
    } cases[] = {
        {"0.005", "45", false, 0, 0, Range("0.01", "1000")},
        {"2000", "45", false, 0, 0, Range("0.01", "1000")},
        {"0.01", "45", true, 0.01, 45, {}},
        {"1000", "0", true, 1000, 0, {}},
        {"1,5", "45.9", true, 1.5, 45, {}},
        {"1.5", "360", true, 1.5, 360, {}},
        {"2", "-5", false, 0, 0, Range("0", "360")},
        {"2", "400", false, 0, 0, Range("0", "360")},
    };
    for (const auto &c : cases) {
        s.ParStrih = TParStrih{};
        TForm90 f;
        f.show();
        Boxes.Texts.clear();
        f.ComboStep->setCurrentText(QString::fromUtf8(c.Step));
        f.ComboAngle->setCurrentText(QString::fromUtf8(c.Angle));
        f.ButtonOk->click();
        EXPECT_EQ(f.result() == QDialog::Accepted, c.Taken) << c.Step << " " << c.Angle;
        EXPECT_EQ(f.isVisible(), !c.Taken);
        EXPECT_EQ(Boxes.Texts, c.Message.isEmpty() ? QStringList() : QStringList{c.Message});
        if (c.Taken) {
            EXPECT_EQ(s.ParStrih.StepStrihV, c.StepV);
            EXPECT_EQ(s.ParStrih.NaklStrihV, c.AngleV);
        } else {
            EXPECT_EQ(s.ParStrih.StepStrihV, 3.0);
            EXPECT_EQ(s.ParStrih.NaklStrihV, 45);
            // The focus goes to the failing field, the step first.
            EXPECT_EQ(f.focusWidget(), QString::fromUtf8(c.Angle) == "45" ? f.ComboStep : f.ComboAngle);
        }
    }
    // Both wrong: the step is the one to mend first.
    TForm90 f;
    f.show();
    f.ComboStep->setCurrentText(QStringLiteral("0"));
    f.ComboAngle->setCurrentText(QStringLiteral("-1"));
    f.ButtonOk->click();
    EXPECT_EQ(f.focusWidget(), f.ComboStep);
}

TEST_F(HatchDialog, EditingResetsARefusedValueAndEnterValidates)
{
    TForm90 f;
    f.show();
    QLineEdit *step = f.ComboStep->lineEdit();
    step->setText(QStringLiteral("0,005"));
    QTest::keyClick(step, Qt::Key_Return);
    EXPECT_EQ(f.ComboStep->currentText(), QStringLiteral("3"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Boxes.Texts.size(), 1);
    // Letters never reach the boxes; a minus does, and the range refuses it
    // rather than the value being read as a positive one.
    step->clear();
    QTest::keyClicks(step, QStringLiteral("x-2"));
    EXPECT_EQ(step->text(), QStringLiteral("-2"));
    QTest::keyClick(step, Qt::Key_Return);
    EXPECT_EQ(f.stpshto, 3);
    EXPECT_EQ(f.ComboStep->currentText(), QStringLiteral("3"));
    step->clear();
    QTest::keyClicks(step, QStringLiteral("x2"));
    QTest::keyClick(step, Qt::Key_Return);
    EXPECT_EQ(f.stpshto, 2);
}

TEST_F(HatchDialog, SampleFollowsTheChoice)
{
    TForm90 f;
    f.show();
    ASSERT_NE(f.SampleHatch, nullptr);
    EXPECT_EQ(f.SampleHatch->tips, 1);
    EXPECT_EQ(f.SampleHatch->steps, 3);
    EXPECT_EQ(f.SampleHatch->naks, 45);
    const QImage before = f.Sample->Image().copy();
    // The hatch is there from the start: lines inside the frame.
    EXPECT_GT(HatchInkInside(before), 100);

    f.ListType->setCurrentRow(8);
    f.ComboStep->setCurrentText(QStringLiteral("5"));
    f.ComboAngle->setCurrentText(QStringLiteral("0"));
    QTest::keyClick(f.ComboAngle->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f.SampleHatch->tips, 9);
    EXPECT_EQ(f.SampleHatch->steps, 5);
    EXPECT_EQ(f.SampleHatch->naks, 0);
    const QImage after = f.Sample->Image().copy();
    EXPECT_NE(after, before);

    // The picture is the hatch element's own drawing and its frame: drawn
    // again from the elements it is the same.
    f.PaintSample();
    EXPECT_EQ(f.Sample->Image(), after);
    // The frame lies 2 mm inside the box (4 pixels a millimetre).
    const QImage &img = f.Sample->Image();
    EXPECT_NE(img.pixel(8, img.height() / 2), img.pixel(1, img.height() / 2));
}

TEST_F(HatchDialog, TheWindowGetsItsViewBack)
{
    const double x = s.Xokno, y = s.Yokno, k = s.KFokno, m = s.mstb;
    IDraftPaintBox *box = s.TekPaintBox;
    ASSERT_NE(box, nullptr);
    for (bool ok : {false, true}) {
        TForm90 f;
        f.show();
        EXPECT_EQ(s.TekPaintBox, f.Sample);
        ok ? f.ButtonOk->click() : f.ButtonCancel->click();
        EXPECT_EQ(s.TekPaintBox, box);
        EXPECT_EQ(s.Xokno, x);
        EXPECT_EQ(s.Yokno, y);
        EXPECT_EQ(s.KFokno, k);
        EXPECT_EQ(s.mstb, m);
    }
}

TEST_F(HatchDialog, ContourLineTypes)
{
    TForm90 f;
    f.show();
    // {1, 6, 8, 9} in, the rest out, in type order.
    ASSERT_EQ(f.ListIn->count(), 4);
    ASSERT_EQ(f.ListOut->count(), 5);
    EXPECT_EQ(static_cast<TNomLin *>(f.ListIn->item(1))->Tl, 6);
    EXPECT_EQ(f.ListOut->item(0)->text(), QStringLiteral("Сплошная тонкая"));
    EXPECT_EQ(f.ListOut->currentRow(), 0);

    // Moving keeps the place selected, or the last entry.
    f.ListOut->setCurrentRow(4);
    f.MoveRight();
    EXPECT_EQ(f.ListOut->currentRow(), 3);
    EXPECT_EQ(static_cast<TNomLin *>(f.ListIn->item(4))->Tl, 7);

    // Everything out: the set is empty; but an invalid "ОК" then "Отмена"
    // keeps the old set.
    while (f.ListIn->count() > 0) {
        f.ListIn->setCurrentRow(0);
        f.MoveLeft();
    }
    EXPECT_FALSE(f.ButtonLeft->isEnabled());
    f.ComboStep->setCurrentText(QStringLiteral("0"));
    f.ButtonOk->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(s.HatchLinePattern, (TLineTypeSet{0x42, 0x03}));
    f.ButtonCancel->click();
    EXPECT_EQ(s.HatchLinePattern, (TLineTypeSet{0x42, 0x03}));

    TForm90 g;
    g.show();
    while (g.ListIn->count() > 0) {
        g.ListIn->setCurrentRow(0);
        g.MoveLeft();
    }
    g.ButtonOk->click();
    EXPECT_EQ(g.result(), QDialog::Accepted);
    EXPECT_EQ(s.HatchLinePattern, TLineTypeSet{});
}

TEST_F(HatchDialog, HatchStepIsOneUndoStep)
{
    RegisterCommandClass<TcmHatchUnderTest>(QStringLiteral("TcmHatchUnderTest"));
    SetCommand(FindCommandClass(QStringLiteral("TcmHatchUnderTest")));
    TOtkat *undo = CurrentUndoList();
    ASSERT_NE(undo, nullptr);
    const int steps = undo->Count();
    const int before = Layer().Count();

    // No contour yet: nothing happens, the command goes on.
    CommandStep(true);
    EXPECT_EQ(Layer().Count(), before);
    EXPECT_FALSE(CurrentCommand()->IsDefault());

    const Pnt p[5] = {{0, 0}, {50, 0}, {50, 40}, {0, 40}, {0, 0}};
    for (int k = 0; k < 4; ++k)
        AddLin(&TempBufer(), TPColor{}, 1, 0, 0, -1, LIN{p[k], p[k + 1]});
    for (int i = 0; i < TempBufer().Count(); ++i)
        TempBufer().Items(i)->jrk = true;
    CommandStep(true);
    ASSERT_EQ(Layer().Count(), before + 1);
    EXPECT_EQ(Layer().Items(before)->nom, ekStrih);
    EXPECT_EQ(Layer().Items(before)->NestedBufer()->Count(), 4);
    EXPECT_EQ(undo->Count(), steps + 1);
    EXPECT_EQ(TempBufer().Count(), 0);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    undo->Get();
    EXPECT_EQ(Layer().Count(), before);

    // A contour with nothing highlighted makes no hatch and no undo step.
    SetCommand(FindCommandClass(QStringLiteral("TcmHatchUnderTest")));
    AddLin(&TempBufer(), TPColor{}, 1, 0, 0, -1, LIN{p[0], p[1]});
    CommandStep(true);
    EXPECT_EQ(Layer().Count(), before);
    EXPECT_EQ(TempBufer().Count(), 0);
}
