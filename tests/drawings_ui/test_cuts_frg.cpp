// The groove section symbols dialog: the grid of grooves, the file panel over
// the selected fragment cell, choosing and clearing a fragment, and OK
// against Cancel.
#include "../drawings/DrawingsTestSupport.h"

#include "core/VorFileDialog.h"
#include "drawings/DrawingsSymbols.h"
#include "drawings/ui/VorCutsFRG.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using drawings::TVtCutSymbol;
using drawings::TVtCutSymbols;

namespace {

const QString CfLongPath = QStringLiteral("/home/user/Документы/Фрагменты/Пазы/Под заднюю стенку/"
                                        "Очень длинное имя папки с сечениями пазов/ДВП 4 мм/Паз 4x8.frw");

class TCutsDialogRunner : public IFileDialogRunner
{
public:
    TCutsDialogRunner() { FOld = SetFileDialogRunner(this); }
    ~TCutsDialogRunner() override { SetFileDialogRunner(FOld); }
    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &) override
    {
        Shown << Setup.FileName;
        Files = Answer;
        return !Answer.isEmpty();
    }
    QStringList Answer, Shown;

private:
    IFileDialogRunner *FOld = nullptr;
};

class CutsFRG : public DrawingsTest
{
protected:
    CutsFRG()
    {
        Cuts.Add(QStringLiteral("Паз под ДВП"))->Fragment = CfLongPath;
        Cuts.Add(QStringLiteral("Паз под стекло"));
    }

    static void Select(TFormCutsFRG &Form, int Row, int Col)
    {
        Form.StringGrid->setCurrentCell(Row, Col);
    }

    // A press and a double click on a cell, as the mouse makes them.
    static void DoubleClick(QTableWidget *Grid, int Row, int Col)
    {
        const QPoint at = Grid->visualRect(Grid->model()->index(Row, Col)).center();
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, at);
    }

    TVtCutSymbols Cuts;
    TCutsDialogRunner Runner;
};

} // namespace

// Every groove a row with its copy; the number column is fixed.
TEST_F(CutsFRG, GridRows)
{
    TFormCutsFRG form(&Cuts);
    QTableWidget *g = form.StringGrid;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Условные обозначения сечений пазов"));
    EXPECT_FALSE(form.NilList());
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), QStringLiteral("№"));
    EXPECT_EQ(g->horizontalHeaderItem(1)->text(), QStringLiteral("Наименование паза"));
    EXPECT_EQ(g->horizontalHeaderItem(2)->text(), QStringLiteral("Фрагмент"));
    EXPECT_EQ(g->columnWidth(0), 37);
    EXPECT_EQ(g->columnWidth(1), 279);
    EXPECT_EQ(g->columnWidth(2), 456);
    EXPECT_EQ(g->item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("Паз под стекло"));
    EXPECT_FALSE(g->item(1, 0)->flags() & Qt::ItemIsSelectable);
    ASSERT_NE(form.RowSymbol(1), nullptr);
    EXPECT_NE(form.RowSymbol(1), Cuts.Items(1));   // a copy
    EXPECT_EQ(form.RowSymbol(2), nullptr);
}

// An empty list: one empty row, and the panel never shows.
TEST_F(CutsFRG, EmptyListNeverShowsThePanel)
{
    TVtCutSymbols none;
    TFormCutsFRG form(&none);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.NilList());
    ASSERT_EQ(form.StringGrid->rowCount(), 1);
    EXPECT_EQ(form.RowSymbol(0), nullptr);
    Select(form, 0, TFormCutsFRG::ColFragment);
    EXPECT_FALSE(form.PanelFile->isVisible());
    Runner.Answer = QStringList{QStringLiteral("/x.frw")};
    DoubleClick(form.StringGrid, 0, TFormCutsFRG::ColFragment);
    QTest::keyClick(form.StringGrid, Qt::Key_Delete);
    EXPECT_TRUE(Runner.Shown.isEmpty());
    EXPECT_FALSE(form.PanelFile->isVisible());
    EXPECT_TRUE(form.StringGrid->item(0, 2)->text().isEmpty());
    form.accept();
    EXPECT_EQ(none.Count(), 0);
}

// A long path is shortened in the cell and whole in the panel's edit and
// in the hint; the panel covers the fragment cell and goes elsewhere.
TEST_F(CutsFRG, LongPathAndPanel)
{
    TFormCutsFRG form(&Cuts);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTableWidget *g = form.StringGrid;
    const QString shown = g->item(0, 2)->text();
    EXPECT_NE(shown, CfLongPath);
    EXPECT_TRUE(shown.contains(QStringLiteral("...")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Паз 4x8.frw")));
    EXPECT_LE(QFontMetrics(g->font()).horizontalAdvance(shown), g->columnWidth(2));

    Select(form, 0, TFormCutsFRG::ColFragment);
    ASSERT_TRUE(form.PanelFile->isVisible());
    EXPECT_EQ(form.EditFile->text(), CfLongPath);
    EXPECT_EQ(g->toolTip(), CfLongPath);
    EXPECT_TRUE(form.ButtonDelete->isVisible());
    const QRect cell = g->visualRect(g->model()->index(0, 2));
    EXPECT_EQ(form.PanelFile->geometry(), cell);
    // Tab in reading order: the grid, the panel, the buttons.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    g->setFocus();
    for (QWidget *next : std::initializer_list<QWidget *>{form.EditFile, form.ButtonDelete, form.ButtonChoose,
                                                          form.ButtonOK, form.ButtonCancel}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }

    // Without a file the panel has no "X".
    Select(form, 1, TFormCutsFRG::ColFragment);
    EXPECT_TRUE(form.PanelFile->isVisible());
    EXPECT_FALSE(form.ButtonDelete->isVisible());
    EXPECT_TRUE(form.EditFile->text().isEmpty());
    Select(form, 1, TFormCutsFRG::ColName);
    EXPECT_FALSE(form.PanelFile->isVisible());

    // A wider column shows more of the path.
    g->setColumnWidth(2, 2000);
    EXPECT_EQ(g->item(0, 2)->text(), CfLongPath);
}

// Scrolling and keys place the panel over its cell again.
TEST_F(CutsFRG, PanelFollowsItsCell)
{
    for (int i = 0; i < 40; ++i)
        Cuts.Add(QStringLiteral("Паз %1").arg(i));
    TFormCutsFRG form(&Cuts);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTableWidget *g = form.StringGrid;
    Select(form, 3, TFormCutsFRG::ColFragment);
    ASSERT_TRUE(form.PanelFile->isVisible());
    auto cell = [&](int Row) { return g->visualRect(g->model()->index(Row, TFormCutsFRG::ColFragment)); };
    EXPECT_EQ(form.PanelFile->geometry(), cell(3));
    g->verticalScrollBar()->setValue(2);
    EXPECT_EQ(form.PanelFile->geometry(), cell(3));
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->currentRow(), 4);
    EXPECT_EQ(form.PanelFile->geometry(), cell(4));
    EXPECT_EQ(form.EditFile->text(), QString());
}

// "..." and a double click start from the row's file and store the choice;
// Delete in the fragment column and "X" clear it; other columns keep it.
TEST_F(CutsFRG, ChooseAndDelete)
{
    TFormCutsFRG form(&Cuts);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTableWidget *g = form.StringGrid;

    Select(form, 1, TFormCutsFRG::ColFragment);
    Runner.Answer = QStringList{QStringLiteral("/frw/стекло.frw")};
    QTest::mouseClick(form.ButtonChoose, Qt::LeftButton);
    EXPECT_EQ(form.RowSymbol(1)->Fragment, QStringLiteral("/frw/стекло.frw"));
    EXPECT_EQ(g->item(1, 2)->text(), QStringLiteral("/frw/стекло.frw"));
    EXPECT_EQ(form.EditFile->text(), QStringLiteral("/frw/стекло.frw"));
    EXPECT_TRUE(form.ButtonDelete->isVisible());

    Runner.Answer.clear();
    DoubleClick(g, 0, TFormCutsFRG::ColName);   // not the fragment column
    DoubleClick(g, 0, TFormCutsFRG::ColFragment);
    EXPECT_EQ(Runner.Shown, (QStringList{QString(), CfLongPath}));
    EXPECT_EQ(form.RowSymbol(0)->Fragment, CfLongPath);   // cancelled

    Select(form, 0, TFormCutsFRG::ColName);
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(form.RowSymbol(0)->Fragment, CfLongPath);
    Select(form, 0, TFormCutsFRG::ColFragment);
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_TRUE(form.RowSymbol(0)->Fragment.isEmpty());
    EXPECT_TRUE(g->item(0, 2)->text().isEmpty());
    EXPECT_FALSE(form.ButtonDelete->isVisible());

    Select(form, 1, TFormCutsFRG::ColFragment);
    QTest::mouseClick(form.ButtonDelete, Qt::LeftButton);
    EXPECT_TRUE(form.RowSymbol(1)->Fragment.isEmpty());
    EXPECT_EQ(Cuts.Items(0)->Fragment, CfLongPath);   // the settings wait for OK
}

// "Отмена" changes nothing; "ОК" (Enter) writes the edits back in order.
TEST_F(CutsFRG, CancelKeepsAndOkWrites)
{
    for (bool ok : {false, true}) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TFormCutsFRG *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            shown = true;
            form->DeleteFile(0);
            form->RowSymbol(1)->Fragment = QStringLiteral("/frw/b.frw");
            if (ok)
                QTest::keyClick(form->StringGrid, Qt::Key_Return);
            else
                QTest::mouseClick(form->ButtonCancel, Qt::LeftButton);
        });
        EXPECT_EQ(GetCutsFRG(&Cuts), ok);
        EXPECT_TRUE(shown);
        EXPECT_EQ(Cuts.Items(0)->Fragment, ok ? QString() : CfLongPath);
        EXPECT_EQ(Cuts.Items(1)->Fragment, ok ? QStringLiteral("/frw/b.frw") : QString());
        EXPECT_EQ(Cuts.Items(1)->Name, QStringLiteral("Паз под стекло"));
    }
}
