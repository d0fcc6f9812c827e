// The tools' parameter panel on a real toolbar: keyboard numbering in the
// hints, the round of typed characters through the numeric fields, reading
// typed numbers, number formatting, control lifetimes and the material pickers.
#include "editing/ContourSubAction.h"
#include "editing/DynTBXParameters.h"
#include "core/MaterialDB.h"
#include "platform/SysUtils.h"

#include "FrameTestSupport.h"
#include "NullDialogs.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <limits>

namespace {

class DynPanelTest : public ::testing::Test
{
protected:
    QToolBar Bar;
    TDynTBXParameters Panel{&Bar, nullptr};

    int Changes = 0;
    void Changed(IDynControl *) { ++Changes; }
    TDynChangeEvent CountChanges() { return TDynChangeEvent(this, &DynPanelTest::Changed); }

    // Types Text into the field and presses Enter.
    static void Type(TDynTBXFieldBase &Field, const QString &Text)
    {
        Field.Edit()->setText(Text);
        Field.Edit()->setModified(true);
        emit Field.Edit()->returnPressed();
    }
};

TEST_F(DynPanelTest, HintsNumberTheFirstNineVisibleButtonsAndFields)
{
    std::vector<std::shared_ptr<TDynTBXButton>> buttons;
    for (int i = 0; i < 12; ++i)
        buttons.push_back(Panel.NewButton(QStringLiteral("B%1").arg(i)));
    buttons[1]->SetVisible(false);                        // uses no number
    buttons[3]->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_Q)); // keeps its own, advances nothing
    buttons[4]->SetHint(QStringLiteral("Подсказка"));
    auto f1 = Panel.NewFloat(QStringLiteral("L"));
    auto combo = Panel.NewCombo();
    auto f2 = Panel.NewInteger(QStringLiteral("N"));

    const QString shift = QKeySequence(Qt::SHIFT).toString(QKeySequence::NativeText);
    const QString alt = QKeySequence(Qt::ALT).toString(QKeySequence::NativeText);
    struct Case
    {
        QAction *Item;
        QString Hint;
    };
    const Case cases[] = {
        {buttons[0]->Item(), "B0 (" + shift + "1)"},
        {buttons[2]->Item(), "B2 (" + shift + "2)"},
        {buttons[3]->Item(), "B3 (" + QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText) + ")"},
        {buttons[4]->Item(), "Подсказка (" + shift + "3)"},
        {buttons[10]->Item(), "B10 (" + shift + "9)"},
        {buttons[11]->Item(), "B11"}, // the tenth visible one
        {f1->Item(), "L (" + alt + "1)"},
        {combo->Item(), " (" + alt + "2)"},
        {f2->Item(), "N (" + alt + "3)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Panel.HintOf(c.Item), c.Hint);
        EXPECT_EQ(c.Item->toolTip(), c.Hint);
    }
    // A button shown again takes its number back and moves the others on.
    buttons[1]->SetVisible(true);
    EXPECT_EQ(buttons[2]->Item()->toolTip(), "B2 (" + shift + "3)");
    EXPECT_EQ(buttons[10]->Item()->toolTip(), "B10");
}

TEST_F(DynPanelTest, TypedNumbersAreFormulasReadWithEitherSeparator)
{
    struct Case
    {
        const char *Text;
        int Integer;     // value after typing into an integer field holding 5
        double Float;    // and into a float field holding 5
        bool Taken;
        const char *Shown = nullptr;   // the integer field's text, when not its value
    };
    const Case cases[] = {
        {"7,6", 8, 7.6, true},  {"2.5", 2, 2.5, true},   {"10/4", 2, 2.5, true},
        {"3.5", 4, 3.5, true},  {"-2,5", -2, -2.5, true}, {"2*(1+1)", 4, 4, true},
        {"abc", 5, 5, false},   {"1/0", 5, 5, false},
        // Beyond the integers: the nearest one, for the tool to refuse with its
        // bounds; the field keeps the text typed meanwhile.
        {"1e12", std::numeric_limits<int>::max(), 1e12, true, "1e12"},
        {"-1e12", std::numeric_limits<int>::min(), -1e12, true, "-1e12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        auto n = Panel.NewInteger(QStringLiteral("N"), 5);
        auto f = Panel.NewFloat(QStringLiteral("F"), 5);
        n->SetOnChange(CountChanges());
        f->SetOnChange(CountChanges());
        Changes = 0;
        Type(*n, QString::fromUtf8(c.Text));
        EXPECT_EQ(n->Value(), c.Integer);
        EXPECT_EQ(n->Fixed(), c.Taken);
        EXPECT_EQ(n->Edit()->text(), c.Shown ? QString::fromUtf8(c.Shown) : QString::number(c.Integer));
        Type(*f, QString::fromUtf8(c.Text));
        const bool floatTaken = c.Taken || c.Float != 5;
        EXPECT_DOUBLE_EQ(f->Value(), c.Float);
        EXPECT_EQ(f->Edit()->text(), Panel.FormatNumber(c.Float));
        EXPECT_EQ(Changes, int(c.Taken) + int(floatTaken));
    }
    // An empty text frees the field and keeps its value.
    auto f = Panel.NewFloat(QString(), 1);
    Type(*f, QStringLiteral("3"));
    ASSERT_TRUE(f->Fixed());
    Type(*f, QString());
    EXPECT_FALSE(f->Fixed());
    EXPECT_EQ(f->Value(), 3);
}

// Enter in a field takes its number and stays the field's key: the window
// holding the bar (whose Enter applies the whole design) never sees it.
TEST(DynPanelKeys, EnterInAFieldTakesItsNumberAndGoesNoFurther)
{
    struct TWindow : QWidget
    {
        int Keys = 0;
        void keyPressEvent(QKeyEvent *E) override
        {
            ++Keys;
            E->accept();
        }
    } window;
    auto *bar = new QToolBar(&window);
    TDynTBXParameters panel(bar, nullptr);
    auto n = panel.NewInteger(QStringLiteral("Количество частей"), 6);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        n->Edit()->setFocus();
        n->Edit()->selectAll();
        QTest::keyClicks(n->Edit(), QStringLiteral("12"));
        QTest::keyClick(n->Edit(), key);
        EXPECT_EQ(n->Value(), 12);
        EXPECT_TRUE(n->Fixed());
        EXPECT_EQ(window.Keys, 0);
        n->SetValue(6);
    }
    // Other keys still go their way.
    QTest::keyClick(n->Edit(), Qt::Key_Escape);
    EXPECT_EQ(window.Keys, 1);
}

// A count typed beyond the integers reaches the tool, which refuses it naming
// the field and its bounds; the field shows the count it had.
TEST_F(DynPanelTest, ACountBeyondTheIntegersIsRefusedByTheTool)
{
    struct TTool
    {
        std::shared_ptr<TDynTBXInteger> Field;
        int Last = 6;
        void Changed(IDynControl *) { TToolPanel::TakeCount(Field.get(), 2, 100, Last); }
    } tool{Panel.NewInteger(QStringLiteral("Количество частей"), 6)};
    tool.Field->SetOnChange(TDynChangeEvent(&tool, &TTool::Changed));
    // A field of whole numbers passes a fraction or a word on as well, for
    // the same message (others round and drop them).
    tool.Field->SetWholeOnly(true);
    for (const char *typed : {"1e12", "2.5", "abc"}) {
        SCOPED_TRACE(typed);
        TBoxRecorder boxes;
        Type(*tool.Field, QString::fromLatin1(typed));
        EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral(
                                   "Значение поля \"Количество частей\" должно быть в интервале от 2 до 100.")});
        EXPECT_EQ(tool.Field->Value(), 6);
        EXPECT_EQ(tool.Field->Edit()->text(), QStringLiteral("6"));
        EXPECT_TRUE(tool.Field->Whole());
    }
    TBoxRecorder boxes;
    Type(*tool.Field, QStringLiteral("12"));
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_EQ(tool.Field->Value(), 12);
}

TEST(DynFormatNumber, RoundsHalvesToEvenAndRefusesPrecisionsBeyondTwenty)
{
    EXPECT_EQ(DynFormatNumber(1.23456, 3), QStringLiteral("1.235"));
    EXPECT_EQ(DynFormatNumber(2.5, 0), QStringLiteral("2"));
    EXPECT_EQ(DynFormatNumber(1250, -2), QStringLiteral("1200"));
    EXPECT_EQ(DynFormatNumber(0.1, 20), QStringLiteral("0.1"));
    EXPECT_NO_THROW(DynFormatNumber(1, -20));
    EXPECT_THROW(DynFormatNumber(1, 21), ERangeError);
    EXPECT_THROW(DynFormatNumber(1, -21), ERangeError);
}

TEST_F(DynPanelTest, TypedCharactersGoRoundTheAutoFocusFieldsNotFixed)
{
    auto plain = Panel.NewEdit(QStringLiteral("Имя"));   // never a target of typing
    auto a = Panel.NewFloat(QStringLiteral("A"));
    auto hidden = Panel.NewFloat(QStringLiteral("H"));
    hidden->SetVisible(false);
    auto off = Panel.NewFloat(QStringLiteral("O"));
    off->SetAutoFocus(false);
    auto b = Panel.NewInteger(QStringLiteral("B"));

    ASSERT_TRUE(Panel.ActivateEditControl(-1, QLatin1Char('7')));
    EXPECT_EQ(Panel.HighlightedEdit(), a->Edit());
    EXPECT_EQ(a->Edit()->text(), QStringLiteral("7"));
    emit a->Edit()->returnPressed();
    EXPECT_TRUE(a->Fixed());
    EXPECT_EQ(a->Value(), 7);

    ASSERT_TRUE(Panel.ActivateEditControl(-1, QLatin1Char('4')));
    EXPECT_EQ(Panel.HighlightedEdit(), b->Edit());
    emit b->Edit()->returnPressed();
    EXPECT_TRUE(b->Fixed());

    // Both fixed: both freed, the round starts again at the first.
    ASSERT_TRUE(Panel.ActivateEditControl(-1, QLatin1Char('1')));
    EXPECT_EQ(Panel.HighlightedEdit(), a->Edit());
    EXPECT_FALSE(b->Fixed());

    // Delete in a field frees it for the next typed character.
    emit a->Edit()->returnPressed();
    b->SetFixed(true);
    hidden->SetFixed(false);
    QTest::keyClick(b->Edit(), Qt::Key_Delete);
    EXPECT_FALSE(b->Fixed());
    EXPECT_TRUE(Panel.MarkAutoFocusEdit());
    EXPECT_EQ(Panel.HighlightedEdit(), b->Edit());

    // Explicit numbers count every visible field, the plain one too.
    ASSERT_TRUE(Panel.ActivateEditControl(0, QChar()));
    EXPECT_EQ(Panel.HighlightedEdit(), plain->Edit());
    EXPECT_FALSE(Panel.ActivateEditControl(4, QChar()));
}

TEST_F(DynPanelTest, NoFieldNoTarget)
{
    auto b = Panel.NewButton(QStringLiteral("B"));
    EXPECT_FALSE(Panel.ActivateEditControl(-1, QLatin1Char('1')));
    EXPECT_FALSE(Panel.MarkAutoFocusEdit());
    EXPECT_EQ(Panel.HighlightedEdit(), nullptr);
}

TEST_F(DynPanelTest, ControlsLeaveTheBarWithTheirLastHolder)
{
    const int empty = int(Bar.actions().size());
    auto f = Panel.NewFloat(QStringLiteral("L"), 1);
    auto b = Panel.NewButton(QStringLiteral("B"));
    auto sub = b->AddSubButton(QStringLiteral("Sub"));
    EXPECT_EQ(Bar.actions().size(), empty + 3); // label, field, button
    EXPECT_EQ(b->SubMenu()->actions().size(), 1);
    std::shared_ptr<TDynTBXFloat> second = f;
    f.reset();
    EXPECT_EQ(Bar.actions().size(), empty + 3);
    second.reset();
    EXPECT_EQ(Bar.actions().size(), empty + 1);
    sub.reset();
    EXPECT_TRUE(b->SubMenu()->actions().isEmpty());
    b.reset();
    EXPECT_EQ(Bar.actions().size(), empty);

    // The framework's controls go to the holder; without one the panel keeps them.
    std::vector<std::shared_ptr<TDynTBXControl>> held;
    Panel.Holder = [&held](std::shared_ptr<TDynTBXControl> C) {
        held.push_back(std::move(C));
        return true;
    };
    IDynFloat *field = Panel.AddFloat(QStringLiteral("X"), 2);
    IDynButton *button = Panel.AddButton(QStringLiteral("OK"));
    Panel.AddSeparator();
    EXPECT_EQ(field->Value(), 2);
    EXPECT_EQ(button->Caption(), QStringLiteral("OK"));
    EXPECT_EQ(Bar.actions().size(), empty + 4);
    held.clear();
    EXPECT_EQ(Bar.actions().size(), empty);
    Panel.Holder = nullptr;
    Panel.AddButton(QStringLiteral("Kept"));
    EXPECT_EQ(Bar.actions().size(), empty + 1);
}

TEST(DynPanelLifetime, ControlsThatOutliveThePanelAreHarmless)
{
    std::shared_ptr<TDynTBXButton> b;
    std::shared_ptr<TDynTBXFloat> f;
    std::shared_ptr<TDynTBXButton> popup;
    {
        QToolBar bar;
        TDynTBXParameters panel(&bar, nullptr);
        b = panel.NewButton(QStringLiteral("B"));
        f = panel.NewFloat(QStringLiteral("F"));
        popup = panel.AddPopupBottomButton(QStringLiteral("P"));
        panel.AddButton(QStringLiteral("Kept"));
    }
    f->SetFixed(true);
    b.reset();
    f.reset();
    popup.reset();
}

TEST_F(DynPanelTest, ButtonsClickRadioGroupsAndAssign)
{
    auto a = Panel.NewButton(QStringLiteral("A"));
    auto b = Panel.NewButton(QStringLiteral("B"));
    auto plain = Panel.NewButton(QStringLiteral("P"));
    Panel.SetRadioGroup(std::vector<TDynTBXButton *>{a.get(), b.get()});
    EXPECT_TRUE(a->Checked());
    EXPECT_TRUE(a->RadioItem() && a->AutoCheck());
    EXPECT_EQ(a->GroupIndex(), b->GroupIndex());
    EXPECT_GE(a->GroupIndex(), 65536);

    int clicks = 0;
    b->SetOnChange(CountChanges());
    b->OnClick = [&clicks] { ++clicks; };
    ASSERT_TRUE(Panel.ClickButton(1));
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(a->Checked());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(clicks, 1);
    // A checked radio item stays checked when clicked again.
    ASSERT_TRUE(Panel.ClickButton(1));
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(Panel.ClickButton(3));

    // A check the program set is not toggled by the user's click.
    plain->SetChecked(true);
    Panel.ClickButton(2);
    EXPECT_TRUE(plain->Checked());

    // A handler that lets go of its own button.
    plain->OnClick = [&plain] { plain.reset(); };
    Panel.ClickButton(2);
    EXPECT_EQ(plain, nullptr);

    auto copy = Panel.NewButton(QStringLiteral("C"));
    b->SetTag(7);
    b->SetImageIndex(3);
    copy->Assign(*b);
    EXPECT_TRUE(copy->Checked());
    EXPECT_TRUE(copy->RadioItem());
    EXPECT_EQ(copy->GroupIndex(), b->GroupIndex());
    EXPECT_EQ(copy->Tag(), 7);
    EXPECT_EQ(copy->ImageIndex(), 3);
    EXPECT_EQ(copy->Caption(), QStringLiteral("C"));
}

TEST_F(DynPanelTest, PopupGroupsKeepTheirOrder)
{
    auto t1 = Panel.AddPopupTopButton(QStringLiteral("T1"));
    auto t2 = Panel.AddPopupTopButton(QStringLiteral("T2"));
    auto m = Panel.AddPopupMiddleButton(QStringLiteral("M"));
    auto ms = Panel.NewPopupMiddleSeparator();
    auto bt = Panel.AddPopupBottomButton(QStringLiteral("B"));
    QStringList texts;
    for (QAction *a : Panel.Popup()->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(texts.join(' '), QStringLiteral("T2 T1 | M | | B"));
    m.reset();
    ms.reset();
    EXPECT_EQ(Panel.Popup()->actions().size(), 5);
}

TEST_F(DynPanelTest, MaterialPickersWithoutABaseTellTheUser)
{
    TRecordingDialogs boxes;
    auto sheet = Panel.NewMaterial(nullptr);
    auto band = Panel.NewButtMaterial(nullptr);
    sheet->SetCaption(QStringLiteral("Материал"));
    EXPECT_EQ(sheet->Caption(), QStringLiteral("Материал"));
    EXPECT_EQ(sheet->Item()->text(), QStringLiteral("ДСП Бук 16"));
    EXPECT_EQ(sheet->Material()->Thickness(), 16);
    EXPECT_EQ(band->Material()->Name(), QStringLiteral("Кромка бук 0.4"));
    sheet->SetOnChange(CountChanges());
    sheet->Item()->trigger();
    band->Item()->trigger();
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Нет доступа к базе материалов"));
    EXPECT_EQ(boxes.Boxes[1].Text, QStringLiteral("Нет доступа к базе материалов"));
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(sheet->Material()->Name(), QStringLiteral("ДСП Бук 16"));
}

TEST_F(DynPanelTest, ActivateShowsWhatTheControlsSay)
{
    QAction *first = Bar.addAction(QStringLiteral("Fixed"));
    QAction *other = Bar.addAction(QStringLiteral("Other"));
    auto s = Panel.NewSeparator();
    auto b = Panel.NewButton(QStringLiteral("B"));
    auto f = Panel.NewFloat(QStringLiteral("F"));
    f->SetVisible(false);
    b->Item()->setVisible(false); // the bar's state went astray
    Panel.Activate();
    EXPECT_TRUE(first->isVisible()); // the bar's first item keeps its state
    EXPECT_FALSE(other->isVisible()); // any other item not registered is hidden
    EXPECT_TRUE(b->Item()->isVisible());
    EXPECT_FALSE(f->Item()->isVisible());
}

} // namespace
