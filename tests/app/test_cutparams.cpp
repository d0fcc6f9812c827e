/*
 * Checks the cut-parameters form and the free functions behind its grid. The CutParamsGrid tests
 * call those functions directly on cuts. The fixture's tests run the form itself, either through
 * its modal static calls with a watcher acting as the user, or by building it and calling its
 * methods without showing it. The fixture records message boxes, so a refusal or a warning can be
 * read from Boxes. The form's current type is static and outlives the form, so what one opening
 * leaves selected can reach the next.
 */
#include "app/FormCutParams.h"
#include "core/VorParamsLibs.h"

#include "AppTestSupport.h"
#include "../coreui/DialogDriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The designation is the first three characters of the name: "Паз 4" and "Паз 6" both get "Паз",
// and "Выемка" gets "Вые". A rectangle's width left at 0 counts as not filled in.
TCutParams *AddCut(TCutDocument &List, TCutType Type, const char *Name, double Width = 0, double Depth = 0)
{
    auto *c = static_cast<TCutParams *>(List.AddNew());
    c->FCutType = Type;
    c->FName = QString::fromUtf8(Name);
    c->FSign = c->FName.left(3);
    c->FWidth = Width;
    c->FDepth = Depth;
    return c;
}

// Answers the name buttons with a fixed name.
class TNameLibrary : public IOrlaneLibrary
{
public:
    // The destructor sets null, not the library that was set before, so two of these objects must
    // not overlap.
    TNameLibrary() { TCompanionLibraries::SetOrlane(this); }
    ~TNameLibrary() override { TCompanionLibraries::SetOrlane(nullptr); }
    bool ShowFormOpenBase(const QString &, const QString &, uintptr_t, QString &) override { return false; }
    QString GetCutName(const QString &, const QString &, uintptr_t) override { return Name; }
    QString GetPocketName(const QString &, const QString &, uintptr_t) override { return Name; }
    void dxInitializeBase() override {}
    void dxFinalizeBase() override {}
    // Read at each call, so a test can change the answer while a form is open.
    QString Name;
};

class CutParamsTest : public ::testing::Test
{
protected:
    // Declared first, so it is destroyed after the boxes and the list.
    TTempSettings Settings;
    TScriptedDialogs Boxes;
    TCutDocument List;
};

} // namespace

TEST(CutParamsGrid, ColumnsAndCellsFollowTheType)
{
    // Per type: which of the columns 2 to 8 show.
    const struct
    {
        TCutType Type;
        const char *Shown;   // columns 2..8
    } cases[] = {
        {ctQuarter, "1100000"},   {ctRectangle, "1110000"}, {ctButtEnd, "1110000"},      {ctFlatFaceA, "0000100"},
        {ctFlatFaceLA, "0010100"}, {ctFlatFaceLL, "0011000"}, {ctRounding, "0000010"},   {ctFreeForm, "0010001"},
        {ctPocket, "0100000"},    {ctFreeFormDepth, "0100001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Type));
        EXPECT_TRUE(CutColumnShown(c.Type, cttName) && CutColumnShown(c.Type, cttSign));
        // Column col is character col - 2: "0010100" shows columns 4 and 6. A new column needs one
        // more character in every string.
        for (int col = cttWidth; col < CutColumnCount; ++col)
            EXPECT_EQ(CutColumnShown(c.Type, col), c.Shown[col - 2] == '1') << col;
    }
    EXPECT_EQ(CutColumnCaption(ctFreeForm, cttOffset), QStringLiteral("Смещение (dy)"));
    EXPECT_EQ(CutColumnCaption(ctRectangle, cttOffset), QStringLiteral("Смещение (dx)"));

    TCutDocument list;
    TCutParams *rect = AddCut(list, ctRectangle, "Паз", 0, 5);
    rect->FOffset = 2;
    // A width of 0 is shown as an empty cell, and that alone makes the rectangles incomplete.
    EXPECT_TRUE(CutCellText(*rect, cttWidth).isEmpty());
    EXPECT_FALSE(CutKindsComplete(list, ctRectangle));
    rect->FWidth = 4;
    EXPECT_TRUE(CutKindsComplete(list, ctRectangle));
    // A free form's offset of 0 is a value, and only its type is checked.
    TCutParams *free = AddCut(list, ctFreeForm, "Профиль");
    free->FFragment = QStringLiteral("a.frw");
    EXPECT_EQ(CutCellText(*free, cttOffset), QStringLiteral("0"));
    EXPECT_TRUE(CutKindsComplete(list, ctFreeForm));
    free->FFragment.clear();
    EXPECT_FALSE(CutKindsComplete(list, ctFreeForm));
    EXPECT_TRUE(CutKindsComplete(list, ctRectangle));
}

TEST(CutParamsGrid, EditedTextsAreFormulasAndKeepValuesOnBadInput)
{
    TCutParams cut;
    cut.FSign = QStringLiteral("П1");
    cut.FWidth = 3;
    SetCutCell(cut, cttWidth, QStringLiteral("10+5"));
    EXPECT_DOUBLE_EQ(cut.FWidth, 15);
    SetCutCell(cut, cttWidth, QStringLiteral("десять"));
    // The value kept is the last accepted one, 15, not the 3 the cut started with.
    EXPECT_DOUBLE_EQ(cut.FWidth, 15);
    SetCutCell(cut, cttSign, QString());
    EXPECT_EQ(cut.FSign, QStringLiteral("П1"));
}

TEST_F(CutParamsTest, OkReturnsAnItemOfTheCallersListAndCancelChangesNothing)
{
    AddCut(List, ctRectangle, "Паз 4", 4, 8)->FOffset = 1;
    AddCut(List, ctQuarter, "Четверть", 6, 6);
    int traj = 0;
    TCutParams *chosen = nullptr;
    {
        // The watcher has to exist before the modal call, which does not return until the dialog
        // is closed.
        TModalWatcher w([this](QDialog *D) {
            auto *f = static_cast<TFrmCutParams *>(D);
            EXPECT_EQ(f->TypeButtons().size(), 1u);   // grooves for boxes: rectangles only
            ASSERT_EQ(f->ActiveCuts().size(), 1u);
            // The quarter is filtered out, so the one rectangle is row 0 and the added kind is row
            // 1.
            f->AddKind();
            f->Grid()->setCurrentCell(1, cttWidth);
            f->AcceptCellText(1, cttName, QStringLiteral("Паз 5"));
            f->AcceptCellText(1, cttSign, QStringLiteral("П5"));
            f->AcceptCellText(1, cttWidth, QStringLiteral("10+5"));
            f->AcceptCellText(1, cttDepth, QStringLiteral("7"));
            f->AcceptCellText(1, cttOffset, QStringLiteral("2"));
            f->ButtonOk()->click();
            EXPECT_TRUE(Boxes.Boxes.empty());
        });
        chosen = TFrmCutParams::ChooseCutBox(List);
    }
    ASSERT_EQ(List.Count(), 3);
    // Comparing pointers shows that the result lies in the caller's list, at index 2 after the two
    // original kinds. A pointer into the form's own copy would fail here.
    EXPECT_EQ(chosen, List.Items(2));
    EXPECT_DOUBLE_EQ(chosen->FWidth, 15);
    EXPECT_EQ(TFrmCutParams::CurrentType(), ctRectangle);

    // Cancel after deleting every kind keeps the caller's list.
    TModalWatcher w([](QDialog *D) {
        auto *f = static_cast<TFrmCutParams *>(D);
        // Only rows of the current type are in the grid, so this deletes the rectangles from the
        // form's copy and leaves the quarter.
        f->Grid()->selectAll();
        f->DeleteSelected();
        EXPECT_TRUE(f->ActiveCuts().empty());
        EXPECT_FALSE(f->ButtonOk()->isEnabled());
        EXPECT_FALSE(f->ButtonDelete()->isEnabled());
        f->reject();
    });
    EXPECT_EQ(TFrmCutParams::ShowCutDialog(List, true, 0, traj), nullptr);
    EXPECT_EQ(List.Count(), 3);
}

TEST_F(CutParamsTest, TheCurrentTypeIsKeptBetweenOpeningsAndFiltersPressTheFirstOffered)
{
    AddCut(List, ctPocket, "Выемка", 0, 3);
    {
        TFrmCutParams f(List, true, 0, 0);
        f.SelectType(ctPocket);
        EXPECT_FALSE(f.TrajectoryBox()->isEnabled());
    }
    // The first form is already destroyed, so the pocket type can only come from the static value.
    TFrmCutParams again(List, true, 0, 2);
    EXPECT_TRUE(again.TypeButtons().back()->isChecked());   // the pocket's button is the last one
    EXPECT_EQ(again.ActiveCuts().size(), 1u);
    EXPECT_EQ(again.Grid()->rowCount(), 1);

    // The mask leaves out the remembered pocket, so the form takes the first type it offers and
    // stores that as the current one.
    TFrmCutParams edges(List, false, CutTypeBit(ctButtEnd), 0);
    EXPECT_EQ(TFrmCutParams::CurrentType(), ctButtEnd);
    EXPECT_TRUE(edges.TypeButtons().front()->isChecked());
    // The free trajectory is not offered for edge grooves: the item falls back.
    TFrmCutParams rounding(List, true, CutTypeBit(ctRounding), 2);
    TCutDocument copy;
    // Starts at -1 so that the 0 expected below must have been written by Commit, even though it
    // returns null.
    int traj = -1;
    EXPECT_EQ(rounding.Commit(copy, traj), nullptr);   // no kind of that type to point at
    EXPECT_EQ(traj, 0);
    EXPECT_EQ(copy.Count(), List.Count());
}

TEST_F(CutParamsTest, OkWithAnEmptyShownCellIsRefused)
{
    AddCut(List, ctRectangle, "Паз", 0, 5)->FOffset = 1;   // no width
    TFrmCutParams f(List, false, CutTypeBit(ctRectangle), 0);
    f.accept();
    // A new QDialog's result is already Rejected, so it is the recorded box that shows accept()
    // ran and refused.
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(Boxes.Texts(mtInformation), QStringList{QStringLiteral("Введите все параметры пазов")});
    // The comma has to be read as a decimal separator. Otherwise the width would stay 0 and the
    // second accept would be refused too.
    f.AcceptCellText(0, cttWidth, QStringLiteral("4,5"));
    Boxes.Clear();
    f.accept();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(CutParamsTest, DuplicateNamesAndSignsWarnOnlyAboutOtherKinds)
{
    AddCut(List, ctRectangle, "Паз 4", 4, 8);
    AddCut(List, ctRectangle, "Паз 6", 6, 8);
    AddCut(List, ctPocket, "Выемка", 0, 8);
    // Declared before the form, so the library is still registered while the form is destroyed.
    TNameLibrary names;
    TFrmCutParams f(List, false, 0, 0);
    f.SelectType(ctRectangle);
    const struct
    {
        const char *Name;
        bool Warned;
    } cases[] = {{"Паз 4", false}, {"Паз 6", true}, {"Новый", false}};
    // Row 0 is "Паз 4" itself, so its own name gives no warning, while "Паз 6" belongs to the
    // other rectangle.
    for (const auto &c : cases) {
        Boxes.Clear();
        names.Name = QString::fromUtf8(c.Name);
        EXPECT_EQ(f.ChooseName(0), names.Name);   // taken even when warned
        EXPECT_EQ(Boxes.Texts(mtInformation).size(), c.Warned ? 1 : 0) << c.Name;
    }
    f.SelectType(ctPocket);
    names.Name = QStringLiteral("Паз 4");
    Boxes.Clear();
    f.ChooseName(0);
    // The name clashes with a rectangle's, so the check crosses types, while the wording follows
    // the type being edited.
    EXPECT_EQ(Boxes.Texts(mtInformation), QStringList{QStringLiteral("Выемка с таким названием уже существует")});

    f.SelectType(ctRectangle);
    Boxes.Clear();
    f.AcceptCellText(0, cttSign, QStringLiteral("Вые"));   // the pocket's designation
    EXPECT_EQ(Boxes.Texts(mtInformation), QStringList{QStringLiteral("Паз с таким обозначением уже существует")});
    // The warning does not block the edit: the form's copy holds the duplicate designation.
    EXPECT_EQ(f.CutList().Items(0)->FSign, QStringLiteral("Вые"));
}
