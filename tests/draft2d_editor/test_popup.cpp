// The drafting window's panel buttons and context menu: the items in their
// sections, which show for the current command and the selection, the paste
// item enabled by the private formats, and what the check items switch.
#include "Child2DHarness.h"

#include "draft2d/editor/Child2DPopup.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/model/typePrim.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Opens a drafting window on the fake host with one line on the current layer, so that a test can
// select something. The menu is read through the fake panel, which exposes its sections and
// buttons.
struct PopupItems : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;

    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(AddLin(&Layer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}}));
    }
    // The current command, the selection buffer and the clipboard are shared by the whole process
    // and outlive the window, so they are reset here to keep one test from changing the next.
    void TearDown() override
    {
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        QGuiApplication::clipboard()->clear();
    }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    TFakeDynParameters &Panel() { return PanelOf(W); }
    TFakeDynButton *Item(const char *Caption, TFakeSection S = TFakeSection::Middle)
    {
        return Panel().Button(QString::fromUtf8(Caption), S);
    }
    // Lists the captions shown in a section, in menu order. Separators have an empty caption and
    // are left out, so the expected lists need not follow which of them are shown.
    QStringList Visible(const std::vector<IDynControl *> &Section)
    {
        QStringList r;
        for (IDynControl *c : Section)
            if (c->Visible() && !c->Caption().isEmpty())
                r << c->Caption();
        return r;
    }
};

} // namespace

TEST_F(PopupItems, SectionsAndButtons)
{
    TChild2DPopupItems *items = W->PopupItems();
    ASSERT_NE(items, nullptr);
    ASSERT_NE(W->BtnSelectAll, nullptr);
    EXPECT_EQ(W->BtnSelectAll->Caption(), QStringLiteral("Выделить все"));
    EXPECT_EQ(W->BtnSelectAll->ImageIndex(), 267);
    EXPECT_EQ(W->BtnUnSelectAll->ImageIndex(), 268);
    // The window's two come last: the commands' own items go in front.
    const auto &top = Panel().PopupTop;
    // This must stop the test when it fails: with fewer than two items the unsigned size() - 2
    // below would wrap round and index far outside the section.
    ASSERT_GE(top.size(), 2u);
    EXPECT_EQ(top[top.size() - 2]->Caption(), QStringLiteral("Выделить все"));
    EXPECT_EQ(top[top.size() - 1]->Caption(), QStringLiteral("Снять выделение"));
    QStringList middle;
    for (IDynControl *c : Panel().PopupMiddle)
        middle << c->Caption();
    // The whole section is compared, hidden items included, so both the order and the separators,
    // written as empty strings, are fixed. A new menu item has to be entered here at its place.
    const QStringList expected = {"Копировать", "Вырезать", "Вставить", "Восстановить видимость", "",
                                  "Сдвиг и поворот", "Симметрично отобразить", "", "Копировать по точкам",
                                  "Копировать по линии", "Копировать по окружности", "Копировать по сетке", "",
                                  "Повернуть вокруг точки", "", "Изменить тип линии и цвет", "",
                                  "Удалить выделенные элементы", "", "Скрыть выделенные", "Скрыть невыделенные",
                                  "Орто", "ЛСК", "Сетка"};
    EXPECT_EQ(middle, expected);
    ASSERT_EQ(Panel().PopupBottom.size(), 2u);
    EXPECT_EQ(Panel().PopupBottom[1]->Caption(), QStringLiteral("Свойства элементов"));
}

// Empty selection: ortho, LSK and grid, no selection operations; with a
// selection the reverse; under another command no select-all and nothing of
// the selection.
TEST_F(PopupItems, VisibilityByCommandAndSelection)
{
    // Kept in menu order, because the list is later compared as a sequence and not just searched.
    const QStringList selection = {"Копировать", "Вырезать", "Сдвиг и поворот", "Симметрично отобразить",
                                   "Копировать по точкам", "Копировать по линии", "Копировать по окружности",
                                   "Копировать по сетке", "Повернуть вокруг точки", "Изменить тип линии и цвет",
                                   "Удалить выделенные элементы", "Скрыть выделенные", "Скрыть невыделенные"};
    const QStringList always = {"Вставить"};
    const QStringList empty = {"Орто", "ЛСК", "Сетка"};

    // Visibility is brought up to date only by this call, so it is repeated after each change of
    // selection or command.
    W->UpdatePopupItems();
    EXPECT_EQ(Visible(Panel().PopupMiddle), always + empty);
    EXPECT_TRUE(Visible(Panel().PopupTop).contains(QStringLiteral("Выделить все")));
    EXPECT_FALSE(Visible(Panel().PopupTop).contains(QStringLiteral("Снять выделение")));
    EXPECT_TRUE(W->BtnSelectAll->Visible());
    EXPECT_FALSE(W->BtnUnSelectAll->Visible());

    // Highlighting the line is not enough by itself; CollectSelection then gathers the highlighted
    // elements into the selection buffer.
    Layer().Zaswet(0, true);
    CollectSelection();
    W->UpdatePopupItems();
    QStringList withSel = Visible(Panel().PopupMiddle);
    // Paste stands third in the menu, between the first two selection items and the rest, so it is
    // put in by hand and mid(2) continues from the shift and rotate item. The exact comparison
    // also shows that ortho, LSK and grid are gone.
    EXPECT_EQ(withSel, QStringList({"Копировать", "Вырезать", "Вставить"}) + selection.mid(2));
    EXPECT_TRUE(Visible(Panel().PopupTop).contains(QStringLiteral("Снять выделение")));

    SetCommand(FindCommandClass(QStringLiteral("TcmOperPovorotSdvig")));
    // If the class were not found or the command ended at once, the default command would be
    // current and the checks below would test the wrong state.
    ASSERT_FALSE(CurrentCommand()->IsDefault());
    W->UpdatePopupItems();
    EXPECT_FALSE(Visible(Panel().PopupTop).contains(QStringLiteral("Выделить все")));
    EXPECT_FALSE(Visible(Panel().PopupTop).contains(QStringLiteral("Снять выделение")));
    EXPECT_FALSE(W->BtnSelectAll->Visible());
    for (const QString &c : selection)
        EXPECT_FALSE(Visible(Panel().PopupMiddle).contains(c)) << c.toStdString();
}

TEST_F(PopupItems, PasteEnabledByEitherPrivateFormat)
{
    TFakeDynButton *paste = Item("Вставить");
    ASSERT_NE(paste, nullptr);
    const std::pair<QString, bool> cases[] = {
        {QString(), false},
        {QStringLiteral("text/plain"), false},
        {ExtClipboardMimeType(cfExtFRW), true},
        {ExtClipboardMimeType(cfExt3DObjects), true},
    };
    for (const auto &[type, enabled] : cases) {
        // Clearing first keeps the previous case's data out, and for the case with an empty type
        // it leaves the clipboard with nothing on it.
        QGuiApplication::clipboard()->clear();
        if (!type.isEmpty()) {
            auto *m = new QMimeData;
            // One byte is no real drawing data, so the item is enabled by the presence of the
            // format and not by the content.
            m->setData(type, QByteArray("x"));
            // The clipboard takes ownership of the data object, so it is not deleted here.
            QGuiApplication::clipboard()->setMimeData(m);
        }
        W->UpdatePopupItems();
        EXPECT_TRUE(paste->Visible()) << type.toStdString();
        EXPECT_EQ(paste->Enabled(), enabled) << type.toStdString();
    }
}

TEST_F(PopupItems, GridSwitchesGridAndCursorStep)
{
    TVtParamsDrawing *d = VtParams->Drawing();
    // The two steps differ so that CurrentStep shows which one is in force: 5 with the grid on, 1
    // with it off.
    d->GridStep = 5;
    d->CursorStep = 1;
    d->CurrentStep = 1;
    d->SetShowGrig(false);
    W->UpdatePopupItems();
    TFakeDynButton *grid = Item("Сетка");
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->Checked());
    // Switching the grid on makes the cursor move by GridStep and tells the host that settings
    // changed. The second click returns to CursorStep.
    grid->Click();
    EXPECT_TRUE(d->ShowGrig());
    EXPECT_EQ(d->CurrentStep, 5);
    EXPECT_TRUE(Host.Log.contains(QStringLiteral("SettingsChanged")));
    grid->Click();
    EXPECT_FALSE(d->ShowGrig());
    EXPECT_EQ(d->CurrentStep, 1);
}

TEST_F(PopupItems, PropertiesFollowTheHost)
{
    TFakeDynButton *props = Item("Свойства элементов", TFakeSection::Bottom);
    ASSERT_NE(props, nullptr);
    // The order matters: the loop ends with the properties hidden, so the click after it has to
    // switch them on.
    for (bool shown : {true, false}) {
        Host.PropertiesVisible = shown;
        W->UpdatePopupItems();
        EXPECT_EQ(props->Checked(), shown);
    }
    props->Click();
    EXPECT_TRUE(Host.PropertiesVisible);
}

TEST_F(PopupItems, UnselectAllEmptiesTheSelection)
{
    Layer().Zaswet(0, true);
    CollectSelection();
    ASSERT_EQ(TempBufer().Count(), 1);
    // The window holds its buttons by their interface, and the cast reaches Click of the fake
    // button that the test host supplied.
    static_cast<TFakeDynButton *>(W->BtnUnSelectAll)->Click();
    EXPECT_EQ(TempBufer().Count(), 0);
    // Emptying the buffer is only half of it: the line's own highlight must go too, or the next
    // CollectSelection would pick it up again.
    EXPECT_FALSE(Layer().Items(0)->jrk);
}
