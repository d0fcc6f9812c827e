// The position check window, offscreen: its steps, its list of conflicts and
// its buttons, with the numbering and the undo history of a real designer.
#include "tools/VorPanelsCompare.h"

#include "core/Localization.h"
#include "furniture/FastenersDrilling.h"
#include "kernel3d/UndoRedo3D.h"

#include <gtest/gtest.h>

#include "NullDialogs.h"
#include "PositionTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs Action once Ready holds, looking again on every pass of the event loop.
void When(const std::function<bool()> &Ready, const std::function<void()> &Action)
{
    // The zero timer does nothing until an event loop runs, so the action fires inside the loop
    // that Execute starts. Ready and Action are captured by copy because When has long returned by
    // then. What they themselves refer to must outlive Execute.
    QTimer::singleShot(0, [=] {
        if (Ready())
            Action();
        else
            When(Ready, Action);
    });
}

// Tests build panels and fittings in Src, call Load once, and then work on the reloaded copy in
// DS. M and Obj are usable only after Load, since M is null until then. Form is declared last, so
// it is destroyed before the drilling and the designers it was given.
struct PanelsCompare : ::testing::Test
{
    QTemporaryDir Dir;
    TDesigner3D Src, DS;
    TModel3D *M = nullptr;
    TBoxRecorder Boxes;
    THoleDrilling Drilling;
    TFormPanelsCompare Form;

    void Load()
    {
        RoundTrip(Src, DS, Dir);
        M = DS.Model();
        Drilling.AddFasteners(M);
        Drilling.AddBodies(M);
    }
    TObject3D *Obj(int I) const { return M->GetObjectByIndex(I); }
    // A fitting with one blind hole into the panel below it.
    void AddFitting(double X, double Y)
    {
        auto *f = TObject3D::CreateOwned<TFastener>(Src.Model());
        f->SetName(QStringLiteral("Шкант"));
        f->SetPosition(TVector3d(X, Y, 16));
        THole *h = f->Holes().NewHole();
        h->Direction = TVector3d(0, 0, -1);
        h->Radius = 4;
        h->Depth = 10;
        h->DrillMode = hdmBlind;
    }
    // Counts the holes held by the drilling's bodies, not those of the fittings in the model, so
    // the number stays 0 until the drilling step has run.
    int DrilledHoles() const
    {
        int n = 0;
        for (int i = 0; i < Drilling.Bodies.Count(); ++i)
            n += Drilling.Bodies[i]->Holes.Count();
        return n;
    }
    // A child widget is visible only while its window is shown as well, so this stays false until
    // Execute has opened the form and reached its result panel.
    bool ResultShown() const { return Form.PanelErrors()->isVisible(); }
};

} // namespace

TEST_F(PanelsCompare, WithoutConflictsBothStepsRunAndTheDialogCloses)
{
    AddPanel(Src.Model(), 600, 400);
    AddPanel(Src.Model(), 500, 400)->SetPosition(TVector3d(0, 1000, 0));
    // The fitting lies over the 600 x 400 panel and far from the one moved to Y 1000, which is why
    // a single drilled hole is expected below.
    AddFitting(100, 100);
    Load();
    EXPECT_TRUE(Form.Execute(&Drilling, M, pctAll, nullptr, QStringLiteral("Шкаф.q3d")));
    EXPECT_EQ(Form.windowTitle(), TranslateFormat("Расстановка позиций для файла %s", QStringLiteral("Шкаф.q3d")));
    EXPECT_EQ(Form.StepPicture(0), 1);
    EXPECT_EQ(Form.StepPicture(1), 1);
    EXPECT_EQ(DrilledHoles(), 1);
    EXPECT_FALSE(Obj(0)->ArtPos().isEmpty());
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Boxes.Texts.isEmpty());
}

TEST_F(PanelsCompare, DrillOnlyAndPositionsOnly)
{
    AddPanel(Src.Model(), 600, 400);
    AddFitting(100, 100);
    Load();
    {
        // A form of its own, so that the fixture's Form has not yet run anything when the second
        // half of the test uses it.
        TFormPanelsCompare form;
        EXPECT_TRUE(form.Execute(&Drilling, M, pctDrill, nullptr, QString()));
        // isHidden is asked rather than isVisible: once the dialog has closed, no child is visible
        // any more, but only a panel hidden explicitly reports itself hidden.
        EXPECT_TRUE(form.PanelPos()->isHidden());
        EXPECT_FALSE(form.PanelDrill()->isHidden());
        EXPECT_EQ(DrilledHoles(), 1);
        EXPECT_TRUE(Obj(0)->ArtPos().isEmpty());
    }
    // The first run left a hole in the drilling's bodies. They are built anew so that the count of
    // 0 below speaks for the positions-only run alone.
    Drilling.Clear();
    Drilling.AddFasteners(M);
    Drilling.AddBodies(M);
    EXPECT_TRUE(Form.Execute(&Drilling, M, pctPositions, nullptr, QString()));
    EXPECT_TRUE(Form.PanelDrill()->isHidden());
    EXPECT_EQ(DrilledHoles(), 0);
    EXPECT_EQ(Obj(0)->ArtPos(), "1");
}

TEST_F(PanelsCompare, FixClearsTheConflictsAsOneStepAndNumbersThemAgain)
{
    AddPanel(Src.Model(), 600, 400)->SetArtPos(QStringLiteral("5"));
    AddPanel(Src.Model(), 500, 400)->SetArtPos(QStringLiteral("5"));
    AddPanel(Src.Model(), 400, 300)->SetArtPos(QStringLiteral("6"));
    AddPanel(Src.Model(), 300, 300)->SetArtPos(QStringLiteral("6"));
    Load();
    TUndo3D undo(&DS);
    // Stays -1 if the result panel never appears, which tells a skipped action from an empty list.
    int lines = -1;
    // Queued before Execute, because Execute returns only after the dialog has finished and
    // nothing could press its buttons later.
    When([this] { return ResultShown(); },
         [&] {
             lines = Form.ListBoxErrors()->count();
             EXPECT_TRUE(Form.ButtonFix()->isVisible());
             Form.ButtonFix()->click();
         });
    EXPECT_TRUE(Form.Execute(&Drilling, M, pctAll, &undo, QString()));
    // Four panels of different sizes share two positions, giving one pair on "5" and one on "6".
    EXPECT_EQ(lines, 2);
    QSet<QString> pos;
    for (int i = 0; i < 4; ++i)
        pos.insert(Obj(i)->ArtPos());
    EXPECT_EQ(pos.size(), 4);
    // A set of four could still hold one empty position, so the empty string is ruled out
    // separately.
    EXPECT_FALSE(pos.contains(QString()));
    // One step: the clearing of four positions inside the numbering's group.
    ASSERT_GE(undo.UCount(), 1);
    auto *group = dynamic_cast<TMultipleOperation *>(undo.Last());
    ASSERT_TRUE(group);
    TPropertyChange *cleared = nullptr;
    for (int i = 0; i < group->OpCount() && !cleared; ++i)
        if (group->Operations(i)->Name() == TranslateText("Удаление позиций"))
            cleared = dynamic_cast<TPropertyChange *>(group->Operations(i));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->ObjCount(), 4);
    // Undoes every recorded entry, after which the duplicated positions must be back exactly as
    // loaded.
    undo.Undo(undo.UCount());
    EXPECT_EQ(Obj(0)->ArtPos(), "5");
    EXPECT_EQ(Obj(1)->ArtPos(), "5");
    EXPECT_EQ(Obj(2)->ArtPos(), "6");
    EXPECT_EQ(Obj(3)->ArtPos(), "6");
}

TEST_F(PanelsCompare, CancelDuringDrillingGivesFalseEvenAfterContinue)
{
    // Twelve panels 1000 apart, each with its own fitting 100 above the panel's Y, give the
    // drilling enough work to be interrupted.
    for (int i = 0; i < 12; ++i)
        AddPanel(Src.Model(), 600, 400)->SetPosition(TVector3d(0, 1000.0 * i, 0));
    Src.Model()->GetObjectByIndex(0)->SetArtPos(QStringLiteral("5"));
    // Shares "5" with the first panel but differs in size, so there is a conflict and the result
    // panel opens with its continue button.
    AddPanel(Src.Model(), 300, 200)->SetArtPos(QStringLiteral("5"));
    for (int i = 0; i < 12; ++i)
        AddFitting(100, 1000.0 * i + 100);
    Load();
    // Queued behind the start of the run: the first pumping of the events
    // during the drilling presses "Отмена".
    QTimer::singleShot(0, [this] { QTimer::singleShot(0, [this] { Form.ButtonCancel()->click(); }); });
    // Continuing after the cancel must not turn the outcome into success: Execute still gives
    // false and Cancelled stays set.
    When([this] { return ResultShown(); }, [this] { Form.ButtonNext()->click(); });
    EXPECT_FALSE(Form.Execute(&Drilling, M, pctAll, nullptr, QString()));
    EXPECT_TRUE(Form.Cancelled());
}

TEST_F(PanelsCompare, RenumberAndKeys)
{
    AddPanel(Src.Model(), 600, 400)->SetArtPos(QStringLiteral("5"));
    AddPanel(Src.Model(), 500, 400)->SetArtPos(QStringLiteral("5"));
    Load();
    When([this] { return ResultShown(); },
         [this] {
             EXPECT_TRUE(Form.ButtonNext()->isDefault());
             // Unlike a repair of the conflicts alone, this numbers from the start: "5" and "5"
             // become "1" and "2".
             Form.ButtonRePos()->click();
         });
    EXPECT_TRUE(Form.Execute(&Drilling, M, pctPositions, nullptr, QString()));
    EXPECT_EQ(Obj(0)->ArtPos(), "1");
    EXPECT_EQ(Obj(1)->ArtPos(), "2");

    // Esc on the result panel: "Отмена".
    Obj(1)->SetArtPos(QStringLiteral("1"));
    TFormPanelsCompare form;
    // The run above left "1" and "2", and the second part was just set back to "1", so this form
    // meets a conflict and stops at its result panel.
    When([&] { return form.PanelErrors()->isVisible(); }, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
    EXPECT_FALSE(form.Execute(&Drilling, M, pctPositions, nullptr, QString()));
}

TEST_F(PanelsCompare, AFailingRunIsShownAndTheDialogStays)
{
    // Beyond what the rounding can hold at the default accuracy.
    AddPanel(Src.Model(), 3e6, 400)->SetArtPos(QStringLiteral("1"));
    AddPanel(Src.Model(), 500, 400)->SetArtPos(QStringLiteral("1"));
    Load();
    bool shown = false;
    When([this] { return ResultShown(); },
         [&] {
             // Proves that the result panel was reached, so the false from Execute comes from the
             // button and not from an early return.
             shown = true;
             Form.ButtonCancel2()->click();
         });
    EXPECT_FALSE(Form.Execute(&Drilling, M, pctPositions, nullptr, QString()));
    EXPECT_TRUE(shown);
    // Must stop the test on failure, since the next line indexes the list.
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_FALSE(Boxes.Texts[0].isEmpty());
}

TEST_F(PanelsCompare, FixRecordsAPartMetTwiceOnce)
{
    // Three different parts on one position: each is in two of the listed pairs.
    AddPanel(Src.Model(), 600, 400)->SetArtPos(QStringLiteral("5"));
    AddPanel(Src.Model(), 500, 400)->SetArtPos(QStringLiteral("5"));
    AddPanel(Src.Model(), 400, 400)->SetArtPos(QStringLiteral("5"));
    Load();
    TUndo3D undo(&DS);
    // The pairs are 600 with 500, 600 with 400 and 500 with 400. A part recorded again after its
    // clearing would be saved with an empty position, and the undo below could then bring back
    // that instead of "5".
    When([this] { return ResultShown(); }, [this] { Form.ButtonFix()->click(); });
    EXPECT_TRUE(Form.Execute(&Drilling, M, pctPositions, &undo, QString()));
    EXPECT_NE(Obj(0)->ArtPos(), Obj(1)->ArtPos());
    undo.Undo(undo.UCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Obj(i)->ArtPos(), "5") << i;
}
