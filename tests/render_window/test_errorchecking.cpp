// The notification window of a model window, offscreen, in a host main
// window with a document area.
#include "render/window/VorErrorChecking.h"

#include "core/Localization.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Counts the objects' selections.
class TCountingNotify : public TActionNotify
{
public:
    // The count lives in the test, not in the notice. The window owns the notice and drops it on
    // Clear, so a counter held inside would be lost with it.
    TCountingNotify(const QString &Text, int &Selected) : TActionNotify(Text), FSelected(Selected) {}
    void Select() override { ++FSelected; }

private:
    int &FSelected;
};

class TCountingButton : public TNotifyWindowButton
{
public:
    TCountingButton(const QString &Caption, int &Clicks) : TNotifyWindowButton(Caption), FClicks(Clicks) {}
    void Click() override { ++FClicks; }

private:
    int &FClicks;
};

// Counts the times a widget is shown.
class TShowCounter : public QObject
{
public:
    int Shows = 0;
    // Installed on the form as an event filter, so it sees each Show event before the form handles
    // it.
    bool eventFilter(QObject *, QEvent *E) override
    {
        if (E->type() == QEvent::Show)
            ++Shows;
        // False lets the event go on to the widget; returning true would swallow it and change the
        // showing that is being counted.
        return false;
    }
};

// The main window is shown and exposed before the notification window is built on Child, because
// the latter is placed against the document area's real position on screen. Area and Child are
// plain pointers because Main takes them into its widget tree and deletes them.
struct ErrorChecking : ::testing::Test
{
    QMainWindow Main;
    QMdiArea *Area = new QMdiArea;
    QWidget *Child = new QWidget;
    // Declared after Main, so it is destroyed first, while Child and the main window still exist.
    std::unique_ptr<TVtErrorChecking> Wnd;
    int Selected = 0;

    ErrorChecking()
    {
        Main.setCentralWidget(Area);
        Area->addSubWindow(Child)->show();
        Main.resize(900, 700);
        Main.show();
        Main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Main));
        Wnd = std::make_unique<TVtErrorChecking>(Child);
    }
    TFormErrorChecking *Form() const { return Wnd->Form(); }
    QTreeWidget *List() const { return Form()->ListViewErrors(); }
    QList<QAction *> Items() const { return Form()->Toolbar()->actions(); }
    void Add(const QString &Text) { Wnd->Add(std::make_unique<TCountingNotify>(Text, Selected)); }
};

} // namespace

TEST_F(ErrorChecking, NoticesShowTheWindowOnceWithoutTakingTheFocus)
{
    EXPECT_FALSE(Wnd->Visible());
    TShowCounter shows;
    // The filter has to be in place before the first notice, as that is the one that shows the
    // window.
    Form()->installEventFilter(&shows);
    Add(QStringLiteral("Первая"));
    Add(QStringLiteral("Вторая"));
    Add(QStringLiteral("Третья"));
    EXPECT_TRUE(Wnd->Visible());
    // Three notices give one Show event: adding to a window that is already visible must not show
    // it again.
    EXPECT_EQ(shows.Shows, 1);
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    // The list puts two spaces before the notice's own text.
    EXPECT_EQ(List()->topLevelItem(0)->text(0), QStringLiteral("  Первая"));
    EXPECT_TRUE(List()->topLevelItem(0)->isSelected());
    EXPECT_TRUE(Form()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(Form()->windowFlags() & Qt::WindowStaysOnTopHint);
    // Window types share bits, so the type is compared whole under the mask instead of testing for
    // one bit.
    EXPECT_EQ(Form()->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_NE(QApplication::activeWindow(), Form());
    // Bottom left of the document area.
    const QWidget *vp = Area->viewport();
    // The height is one row past the last one, while QRect::bottom() is the last row itself, hence
    // the + 1 below. With a height of 500 the point is at row 500 and the bottom row is 499.
    const QPoint bl = vp->mapToGlobal(QPoint(0, vp->height()));
    EXPECT_EQ(Form()->frameGeometry().left(), bl.x());
    EXPECT_EQ(Form()->frameGeometry().bottom() + 1, bl.y());
}

TEST_F(ErrorChecking, ButtonsReplaceCheckUntilCleared)
{
    int clicks = 0;
    Add(QStringLiteral("Ошибка"));
    Wnd->AddButton(std::make_unique<TCountingButton>(QStringLiteral("Исправить"), clicks));
    Wnd->AddButton(std::make_unique<TCountingButton>(QStringLiteral("Расставить заново"), clicks));
    // The check item stays in the toolbar's actions even when hidden, so it keeps index 0 and the
    // added buttons are 1 and 2.
    ASSERT_EQ(Items().size(), 3);
    EXPECT_FALSE(Form()->ItemUpdate()->isVisible());
    EXPECT_EQ(Items()[1]->text(), QStringLiteral("Исправить"));

    // An added button runs and hides the window.
    Items()[1]->trigger();
    // Both buttons count into the same variable, so 1 also shows that the other button did not
    // run.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Wnd->Visible());

    // Clear is called on a hidden window here: it drops the added buttons as well as the notices
    // and brings the check item back.
    Wnd->Clear();
    EXPECT_EQ(Items().size(), 1);
    EXPECT_TRUE(Form()->ItemUpdate()->isVisible());
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(Wnd->Count(), 0);
}

TEST_F(ErrorChecking, OpeningEmptiesAndCheckCallsTheOwner)
{
    Wnd->SetCaption(QStringLiteral("Контур"));
    Add(QStringLiteral("Ошибка"));
    // The notice has already shown the window, so this checks that opening empties the list and
    // the caption even when the window is visible.
    Wnd->SetVisible(true);
    EXPECT_TRUE(Wnd->Visible());
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(Wnd->Caption(), QString());
    EXPECT_EQ(Form()->windowTitle(), QString());

    struct TOwner : TObject
    {
        int Calls = 0;
        TObject *Sender = nullptr;
        void Check(TObject *S)
        {
            ++Calls;
            Sender = S;
        }
    } owner;
    Wnd->SetOnUpdate(TNotifyEvent(&owner, &TOwner::Check));
    Form()->ItemUpdate()->trigger();
    EXPECT_EQ(owner.Calls, 1);
    // The handler receives the notification window object as its sender, not the form or the
    // toolbar item that was triggered.
    EXPECT_EQ(owner.Sender, Wnd.get());

    Wnd->SetVisible(false);
    EXPECT_FALSE(Wnd->Visible());
}

TEST_F(ErrorChecking, ClicksAndKeys)
{
    // No line selected: nothing.
    Add(QStringLiteral("Ошибка"));
    // Adding the first notice selects its line, so the selection has to be removed by hand.
    List()->clearSelection();
    Form()->ListViewErrorsClick();
    EXPECT_EQ(Selected, 0);
    // The "no errors" line: nothing.
    Wnd->Clear();
    Wnd->Add(std::make_unique<TCountingNotify>(TranslateText("Ошибок не найдено"), Selected));
    // The text is set without the two leading spaces that Add puts in. The line is selected and
    // its notice would count, so a count of 0 means the text alone stopped the click.
    List()->topLevelItem(0)->setText(0, TranslateText("Ошибок не найдено"));
    Form()->ListViewErrorsClick();
    EXPECT_EQ(Selected, 0);

    Wnd->Clear();
    Add(QStringLiteral("Первая"));
    Add(QStringLiteral("Вторая"));
    // The item's rectangle is in viewport coordinates, which is why the click goes to the viewport
    // and not to the list.
    const QRect r = List()->visualItemRect(List()->topLevelItem(1));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(Selected, 1);
    // Enter acts on the line the click left selected, raising the count from 1 to 2.
    QTest::keyClick(Form(), Qt::Key_Return);
    EXPECT_EQ(Selected, 2);
    QTest::keyClick(Form(), Qt::Key_Escape);
    EXPECT_FALSE(Wnd->Visible());
}
