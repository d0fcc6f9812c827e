// The dialog that asks which open sheets a drawing run makes again: which
// tabs it shows, the rows' texts and marks, sorting, the keys, Cancel and OK,
// and the preview of the selected object's open sheet.
#include "GridClicks.h"
#include "../drawings/DrawingsTestSupport.h"

#include "GoldenPicture.h"

#include "core/XBSFormat.h"
#include "core/ui/PaintBoxWMF.h"
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/ui/DrawingsModules.h"
#include "drawings/ui/VorReplaceWindows.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace drawings;

namespace {

// Both sides of the match use this id: the fake windows carry it as ChildUID and Data() passes it
// to the dialog. The preview test gives one window ModelId + 1 so that the two differ.
constexpr int ModelId = 42;

// An open sheet reduced to what can be looked up and drawn: an empty sheet, and an info document
// whose ChildUID is the model's id and whose ObjUID is the drawing object's. Writing a model id
// into ObjUID, or the reverse, would break the pairing.
class TFakeWindow : public IDrawingWindow
{
public:
    TFakeWindow(int AModelId, int AObjUID) : FSheet(QString(), 1.0)
    {
        FInfo.WriteInteger("ChildUID", AModelId);
        FInfo.WriteInteger("ObjUID", AObjUID);
    }
    TOblOkn &Sheet() override { return FSheet; }
    TXBSNode &DrawingInfo() override { return FInfo; }
    QString FileName() const override { return QString(); }
    void Activate() override {}

private:
    TOblOkn FSheet;
    TXBSDoc FInfo;
};

// Owns the fake windows and lends out raw pointers. The windows sit on the heap behind unique_ptr,
// so pointers kept in ExistWindows stay valid when Items grows. CreateWindow gives null, as
// nothing here makes a new sheet.
class TFakeWindows : public IDrawingWindows
{
public:
    IDrawingWindow *CreateWindow(const QString &) override { return nullptr; }
    std::vector<IDrawingWindow *> Windows() override
    {
        std::vector<IDrawingWindow *> out;
        for (auto &w : Items)
            out.push_back(w.get());
        return out;
    }
    std::vector<std::unique_ptr<TFakeWindow>> Items;
};

// Shares one model, one window list and two object lists between the helpers. Members are
// destroyed in reverse order, so the object lists go before the windows and the model that they
// point into; keep FDS and FWindows declared first.
class ReplaceWindowsTest : public DrawingsTest
{
protected:
    ReplaceWindowsTest()
    {
        RegisterFurnitureClasses();
        // Only the address is handed over, so the destructor has to take it back while FWindows
        // still exists. Its body runs before the members are destroyed, which gives that order.
        SetDrawingWindows(&FWindows);
        // Every object its own entry, those without a position too.
        FParts.ModeForPartnerSoft = FAsms.ModeForPartnerSoft = true;
    }
    ~ReplaceWindowsTest() override { SetDrawingWindows(nullptr); }

    // A drawing object for a new panel; with Open it has an open sheet window
    // of this model (of AModel when given).
    TDrawingObj *Add(TDrawingObjects &List, const char *Name, const char *Pos, bool Open,
                     TDrawingObjType Type = dotDrawing, int AModel = ModelId)
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(FDS.Model());
        p->SetName(QString::fromUtf8(Name));
        p->SetArtPos(QString::fromUtf8(Pos));
        TDrawingObj *o = List.AddObject(p, true);
        o->DrawingObjType = Type;
        if (Open) {
            // The window needs the object's ObjUID, so it can be made only after AddObject.
            // FWindows keeps ownership; ExistWindows gets a plain pointer.
            FWindows.Items.push_back(std::make_unique<TFakeWindow>(AModel, o->ObjUID()));
            o->ExistWindows.push_back(FWindows.Items.back().get());
        }
        return o;
    }

    TReplaceWindowsData Data(bool TitlePage = false)
    {
        // The title-page answer starts as true. The Cancel test depends on this, since it tells an
        // untouched answer from one that the cleared check box has overwritten.
        return TReplaceWindowsData{&FParts, &FAsms, ModelId, TitlePage, true};
    }

    static QStringList Rows(const QTableWidget *Grid)
    {
        // Collects the texts of column 0 in display order, so a comparison checks the number of
        // rows, their texts and their order together.
        QStringList r;
        for (int i = 0; i < Grid->rowCount(); ++i)
            r << Grid->item(i, 0)->text();
        return r;
    }

    TDesigner3D FDS;
    TFakeWindows FWindows;
    TDrawingObjects FParts, FAsms;
};

} // namespace

TEST_F(ReplaceWindowsTest, TabsFollowTheOpenWindows)
{
    struct Case
    {
        bool Parts, Asms, Title;
        // Expected results. Pages is true when at least one of the two lists has an open window,
        // and Bottom follows Title in each of the four cases.
        bool DrawingTab, AsmTab, Pages, Bottom;
    };
    for (const Case c : {Case{false, false, true, false, false, false, true},
                         Case{true, true, false, true, true, true, false},
                         Case{false, true, true, false, true, true, true},
                         Case{true, false, false, true, false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.Parts << c.Asms << c.Title);
        // Only the object lists start anew. FWindows.Items still holds the windows of the earlier
        // cases, so the tabs must follow the windows of the objects now in the lists.
        FParts.Clear();
        FAsms.Clear();
        // Objects without open windows are never shown.
        Add(FParts, "Полка", "1", c.Parts);
        Add(FParts, "Дно", "2", false);
        Add(FAsms, "Модель", "", c.Asms, dotAssembly);
        TFormReplaceWindows form(Data(c.Title));
        // isVisible() is true for a child only while its parents are shown, so the checks below
        // need the form on screen first.
        form.show();
        QTabWidget *pages = form.PageControl;
        EXPECT_EQ(pages->isTabVisible(pages->indexOf(form.TabDrawing)), c.DrawingTab);
        EXPECT_EQ(pages->isTabVisible(pages->indexOf(form.TabAsm)), c.AsmTab);
        EXPECT_EQ(pages->isVisible(), c.Pages);
        // With both tabs open the drawing tab comes first; the assembly tab is current only when
        // it is the only one, as in the third case.
        if (c.Pages)
            EXPECT_EQ(pages->currentWidget(), c.DrawingTab ? form.TabDrawing : form.TabAsm);
        EXPECT_EQ(form.PanelBottom->isVisible(), c.Bottom);
        EXPECT_EQ(form.CheckBoxRepTitlePage->isVisible(), c.Title);
        EXPECT_TRUE(form.ButtonOK->isVisible());
        EXPECT_TRUE(form.ButtonCancel->isVisible());
        EXPECT_EQ(form.StringGridDrawing->rowCount(), c.Parts ? 1 : 0);
        if (!c.Pages) {
            // Only the title page is open.
            EXPECT_EQ(form.size(), QSize(320, 103));
            EXPECT_TRUE(form.CheckBoxRepTitlePage->isChecked());
        }
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Повторное создание чертежей"));
    }
}

TEST_F(ReplaceWindowsTest, RowTextsAndMarks)
{
    // With neither name nor position the row falls back to "[Модель] Модель" and has no "(поз.)"
    // part.
    TDrawingObj *model = Add(FAsms, "", "", true, dotAssembly);
    Add(FAsms, "Фасад", "3", true, dotAssemblyOnDoor);
    Add(FAsms, "Ящик 1", "", true, dotAssemblyOnBox);
    // Has no window and so no row. It is marked rwtReplace further down to show that a title click
    // leaves objects outside the grid alone.
    TDrawingObj *hidden = Add(FAsms, "Тумба", "4", false, dotAssemblyOnBlock);
    Add(FAsms, "Тумба", "5", true, dotAssemblyOnBlock)->IsChanged = true;
    TDrawingObj *shelf = Add(FParts, "Полка", "7", true);
    shelf->IsChanged = true;
    hidden->ReplaceType = rwtReplace;

    TFormReplaceWindows form(Data());
    form.show();
    // The position is padded to three digits, "7" giving "007", and a changed object gets the
    // suffix. Rows of the drawing tab have no kind in square brackets, unlike those of the
    // assembly tab.
    EXPECT_EQ(Rows(form.StringGridDrawing), QStringList{QStringLiteral("Полка (поз.007) [изменен]")});
    QTableWidget *grid = form.StringGridAsm;
    EXPECT_EQ(Rows(grid), (QStringList{QStringLiteral("[Модель] Модель"), QStringLiteral("[Дверь] Фасад (поз.003)"),
                                       QStringLiteral("[Ящик] Ящик 1"),
                                       QStringLiteral("[Блок] Тумба (поз.005) [изменен]")}));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Заменить"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Оставить"));
    // Both tabs have rows, so the form opens on the drawing tab; the assembly grid must be brought
    // to the front before it is clicked.
    form.PageControl->setCurrentWidget(form.TabAsm);

    // Reads the marks from the objects behind the rows and not from the cells, so it proves that a
    // click reached the data. One letter stands for each row, from the top.
    auto marks = [&] {
        QString s;
        for (int i = 0; i < grid->rowCount(); ++i)
            s += form.RowObject(grid, i)->ReplaceType == rwtReplace ? QLatin1Char('R') : QLatin1Char('L');
        return s;
    };
    // The title cells mark every row of their tab and nothing else.
    ClickGridTitle(grid, 2);
    EXPECT_EQ(marks(), QStringLiteral("LLLL"));
    EXPECT_EQ(hidden->ReplaceType, rwtReplace);
    EXPECT_EQ(shelf->ReplaceType, rwtReplace);
    // A data cell marks its row; a click in the name column changes nothing.
    ClickGridCell(grid, 1, 1);
    ClickGridCell(grid, 2, 0);
    EXPECT_EQ(marks(), QStringLiteral("LRLL"));
    ClickGridTitle(grid, 1);
    EXPECT_EQ(marks(), QStringLiteral("RRRR"));
    ClickGridCell(grid, 0, 2);
    EXPECT_EQ(marks(), QStringLiteral("LRRR"));
    EXPECT_EQ(model->ReplaceType, rwtLeave);
}

TEST_F(ReplaceWindowsTest, TitleClicksCycleTheOrder)
{
    // Ordinal order: capitals before small letters.
    Add(FParts, "b", "1", true);
    Add(FParts, "C", "2", true);
    // This mark differs from the others so that the last check can see whether sorting moved marks
    // or reordered the object list itself.
    Add(FParts, "a", "3", true)->ReplaceType = rwtLeave;
    TFormReplaceWindows form(Data());
    form.show();
    QTableWidget *grid = form.StringGridDrawing;
    auto names = [&] {
        QString s;
        for (int i = 0; i < grid->rowCount(); ++i)
            s += form.RowObject(grid, i)->OriginalObj()->Name();
        return s;
    };
    // State after one more title click: the row order, the header text and the style. By character
    // code "C" (67) comes before "a" (97) and "b" (98), so ascending is Cab, descending is baC,
    // and the third click brings back the order of adding, bCa.
    struct Step
    {
        const char *Order, *Title;
        TSortStyle Style;
    };
    EXPECT_EQ(names(), QStringLiteral("bCa"));
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Объект "));
    for (const Step s : {Step{"Cab", "Объект (По возрастанию)", ssMinToMax},
                         Step{"baC", "Объект (По убыванию)", ssMaxToMin}, Step{"bCa", "Объект ", ssNone}}) {
        ClickGridTitle(grid, 0);
        EXPECT_EQ(names(), QString::fromUtf8(s.Order));
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QString::fromUtf8(s.Title));
        EXPECT_EQ(form.SortStyle(grid), s.Style);
        // The rows follow their objects: the text and the first row selected.
        EXPECT_EQ(grid->item(0, 0)->text().left(1), QString::fromUtf8(s.Order).left(1));
        EXPECT_EQ(grid->currentRow(), 0);
    }
    // Index 2 is still "a" with its own mark: sorting rearranges the rows only, and FParts keeps
    // its order.
    EXPECT_EQ(FParts.Items(2)->ReplaceType, rwtLeave);
}

TEST_F(ReplaceWindowsTest, Keys)
{
    Add(FParts, "Полка", "1", true);
    Add(FParts, "Дно", "2", true);
    // Both rounds share the same objects. Space is pressed twice in each, so the marks are back at
    // rwtReplace when the second round begins.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        TFormReplaceWindows form(Data(true));
        form.show();
        QApplication::setActiveWindow(&form);
        // Focus and key handling depend on an active window, so the test stops here if the form
        // does not become active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTableWidget *grid = form.StringGridDrawing;
        EXPECT_EQ(QApplication::focusWidget(), grid);
        // Space moves the current row's mark to the other column and back.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Space);
        // The form opens on row 0 and Down moves to row 1, so the first object must keep its mark
        // while the second changes.
        EXPECT_EQ(FParts.Items(0)->ReplaceType, rwtReplace);
        EXPECT_EQ(FParts.Items(1)->ReplaceType, rwtLeave);
        QTest::keyClick(grid, Qt::Key_Space);
        EXPECT_EQ(FParts.Items(1)->ReplaceType, rwtReplace);
        // Tab goes from the grid to the check box and the buttons.
        for (QWidget *next :
             std::initializer_list<QWidget *>{form.CheckBoxRepTitlePage, form.ButtonOK, form.ButtonCancel}) {
            // The key goes to whatever has the focus now, so each pass starts where the last one
            // ended and the loop checks the whole chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next);
        }
        // Enter is OK wherever the focus is; Esc is Cancel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The focus has reached ButtonCancel by now, which makes Return the hard case: it must
        // still accept and not press the focused button.
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST_F(ReplaceWindowsTest, CancelKeepsTheDataAndOkReturnsTheAnswer)
{
    TDrawingObj *shelf = Add(FParts, "Полка", "1", true);
    // The stand-in goes on with the run's marks.
    SetReplaceWindowsDialog({});
    TReplaceWindowsData data = Data(true);
    EXPECT_TRUE(AskReplaceWindows(data));
    EXPECT_TRUE(data.TitlePageReplace);

    // From here AskReplaceWindows opens the real form, so each call needs the timer below to
    // answer it.
    RegisterDrawingModules();
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // The title click of the previous round left rwtLeave, so the mark is set again to make
        // the change visible in both rounds.
        shelf->ReplaceType = rwtReplace;
        bool shown = false;
        // Queued before the modal call and run by the dialog's own event loop. The captured locals
        // outlive it because AskReplaceWindows returns only after the form closes. A failed ASSERT
        // leaves just the lambda, hence the separate check of shown.
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TFormReplaceWindows *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            shown = true;
            form->GridTitleClick(form->StringGridDrawing, 2);
            form->CheckBoxRepTitlePage->setChecked(false);
            QTest::mouseClick(ok ? form->ButtonOK : form->ButtonCancel, Qt::LeftButton);
        });
        data = Data(true);
        EXPECT_EQ(AskReplaceWindows(data), ok);
        EXPECT_TRUE(shown);
        // The marks are in the objects either way; the title-page answer only on OK.
        EXPECT_EQ(shelf->ReplaceType, rwtLeave);
        // The answer starts true and the box is cleared in both rounds: Cancel leaves true, OK
        // stores false.
        EXPECT_EQ(data.TitlePageReplace, !ok);
        EXPECT_EQ(data.ObjectsDrawing, &FParts);
        EXPECT_EQ(data.ModelId, ModelId);
    }
    // The dialog setting outlives the fixture, so it is put back to keep later tests from opening
    // a modal form.
    SetReplaceWindowsDialog({});
}

TEST_F(ReplaceWindowsTest, PreviewShowsTheOpenSheet)
{
    TDraftHooksScope hooks(&DraftCommandHooks());
    TDrawingObj *a = Add(FParts, "Полка", "1", true);
    // A window of another model for the same object is never drawn.
    Add(FParts, "Дно", "2", true, dotDrawing, ModelId + 1);
    TOblOkn &sheet = a->ExistWindows[0]->Sheet();
    // The three lines make a right triangle 200 wide and 100 high. It has no symmetry, so a
    // mirrored or turned preview would differ from the stored picture.
    ASSERT_TRUE(AddLin(sheet.Items(1)->Items(1), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {200, 0}}));
    ASSERT_TRUE(AddLin(sheet.Items(1)->Items(1), TPColor{}, 1, 0, 0, 0, LIN{{200, 0}, {200, 100}}));
    ASSERT_TRUE(AddLin(sheet.Items(1)->Items(1), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {200, 100}}));

    TFormReplaceWindows form(Data());
    QTableWidget *grid = form.StringGridDrawing;
    TPaintBoxWMF *box = form.Preview(grid);
    // The grabbed image takes the size of the widget, so the size is fixed to match the stored
    // picture.
    box->setFixedSize(160, 120);
    form.show();
    // The first row is selected on filling.
    EXPECT_FALSE(box->PictureSize().isEmpty());
    // Row 1 is listed, but its window carries ModelId + 1, so selecting it must clear the picture
    // left by row 0.
    ClickGridCell(grid, 1, 0);
    EXPECT_TRUE(box->PictureSize().isEmpty());
    ClickGridCell(grid, 0, 0);
    ASSERT_FALSE(box->PictureSize().isEmpty());
    ExpectGolden(box->grab().toImage().convertToFormat(QImage::Format_RGB32),
                         QStringLiteral("replace_windows_preview.png"));
}
