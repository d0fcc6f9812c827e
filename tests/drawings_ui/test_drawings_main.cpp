// The drawing settings window: what a fresh set shows, that loading and
// saving keep the set, the value mappings of single controls, the naming
// previews and menus, the dependent controls, and what OK and Cancel do.
#include "FakeDrawingSource.h"
#include "PanelDrawersTestSupport.h"

#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/DrawingsHostLinks.h"
#include "drawings/ui/VorDrawingsMain.h"
#include "drawings/ui/VorOutputInfo.h"
#include "furniture/FurnArticles.h"
#include "platform/NativeXml.h"
#include "tools/EstimateDataHelper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSet>
#include <QScrollArea>
#include <QStackedWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace drawings {
namespace {

class TMainDialogs : public IDialogsUI
{
public:
    // Records the box and answers at once with the result of its first button, or 0 when it has
    // none, so a message never stops a test. Texts are kept in the order shown.
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Messages << Box.Text;
        Types.push_back(Box.DlgType);
        Result = Box.Buttons.empty() ? 0 : Box.Buttons.front().Result;
        Checked = false;
        return true;
    }
    // Each prompt takes one queued answer. An empty queue returns false and leaves Text alone,
    // whereas an empty string in the queue is still an accepted answer; the refused empty set name
    // depends on that difference.
    bool InputBox(const QString &, const QString &, const QStringList *, QString &Text) override
    {
        if (Answers.isEmpty())
            return false;
        Text = Answers.takeFirst();
        return true;
    }
    bool ColorDialog(uint32_t &) override { return false; }
    bool SelectDirectory(const QString &, QString &) override { return false; }
    // The answer is not used up as the text answers are: it serves each later file dialog until a
    // test assigns another. While it is empty, the dialog returns false and FileName stays as it
    // was.
    bool FileDialog(const TFileDialogRequest &, QString &FileName) override
    {
        if (FileAnswer.isEmpty())
            return false;
        FileName = FileAnswer;
        return true;
    }
    void OpenExplorerOnFile(const QString &) override {}

    // Grows in step with Types, but tests clear or assign Messages alone, so the indexes of the
    // two lists match only until then.
    QStringList Messages;
    std::vector<TMsgDlgType> Types;
    QStringList Answers;
    QString FileAnswer;
};

class DrawingsMainTest : public PanelDrawersTest
{
protected:
    // The swap happens in the constructor body, when FDialogs is already built and FPrevUI has had
    // its nullptr, so the saved pointer is not overwritten by the member initialiser.
    DrawingsMainTest() { FPrevUI = TDialogs::SetUI(&FDialogs); }
    // The destructor body runs before the members are destroyed, so the dialog hook stops pointing
    // at FDialogs while that object still exists.
    ~DrawingsMainTest() override { TDialogs::SetUI(FPrevUI); }

    // Builds the window on FMaker without showing it; tests that need focus, visibility or mouse
    // clicks call show() themselves. The caller owns the window and has to drop it before the
    // fixture, and with it FMaker, goes away.
    std::unique_ptr<TFormDrawingsMain> Open()
    {
        auto f = std::make_unique<TFormDrawingsMain>(FMaker);
        return f;
    }

    // Looks the active set up on each call. Adding, deleting, switching or loading sets changes
    // which one it is, so a reference kept across such a step may be to another set.
    TCreateDrawingsParamsSet &Set() { return *Params().ActiveSet(); }

    TMainDialogs FDialogs;
    IDialogsUI *FPrevUI = nullptr;
    TDrawingMaker FMaker;
};

TEST_F(DrawingsMainTest, FreshSetShowsItsDefaults)
{
    auto form = Open();
    // Goes through the window's own binding table, so a control bound later is checked against its
    // default without a change here.
    for (const TDrawingsMainBinding *b : form->Bindings())
    {
        // Greyed without the GOST format, it shows unticked (below).
        if (b->Control == form->SpcFileFormatGOSTMater)
            continue;
        // The button text or group title only labels a failure; for other kinds of control the
        // label stays empty and the default value alone is printed.
        const auto *button = qobject_cast<const QAbstractButton *>(b->Control);
        const auto *group = qobject_cast<const QGroupBox *>(b->Control);
        EXPECT_EQ(DrawingsControlValue(b->Control), b->Default)
            << qPrintable(button ? button->text() : group ? group->title() : QString()) << " "
            << qPrintable(b->Default.toString());
    }
    // The named cases of a fresh set.
    EXPECT_TRUE(static_cast<QAbstractButton *>(form->ShtampMebel)->isChecked());
    EXPECT_EQ(form->RadioGroupSecondView->ItemIndex(), 1);
    EXPECT_EQ(form->RadioGroupBlank->ItemIndex(), 1);
    EXPECT_EQ(form->RadioGroupCepi->ItemIndex(), 1);
    EXPECT_TRUE(form->CheckTableOperNextList->isChecked());
    const QList<QCheckBox *> formats = {form->SpcFileFormatLDW, form->SpcFileFormatTXT, form->SpcFileFormatDBF,
                                        form->SpcFileFormatGOST, form->SpcFileFormatXML, form->SpcFileFormatXLS,
                                        form->SpcFileFormatExtXLS};
    // Index 0 is the LDW box, the only one of the seven formats ticked in a fresh set.
    for (int i = 0; i < formats.size(); ++i)
        EXPECT_EQ(formats[i]->isChecked(), i == 0) << i;
    EXPECT_FALSE(form->SpcFileFormatGOSTMater->isChecked());
    EXPECT_FALSE(form->SpcFileFormatGOSTMater->isEnabled());
    EXPECT_EQ(form->LabelFormat[0]->text(), QStringLiteral("Изделие.001 (Горизонтальная)"));
    EXPECT_EQ(form->ComboContourLineType->count(), 10);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Создание чертежей и таблиц - [Стандартная]"));
    EXPECT_TRUE(form->IsLoadParams());
}

TEST_F(DrawingsMainTest, LoadThenSaveKeepsTheSet)
{
    // A set far from the defaults, so a binding that drops or mangles its
    // value shows.
    TCreateDrawingsParamsSet &s = Set();
    s.SaveToLibrary = true;
    s.TxtSaveMode = txtsmToAll;
    s.Drawing->FormatNameDrawing = QStringLiteral("%Z-%P");
    s.Drawing->FormatLengthPosition = 7;
    s.Drawing->MstbDrawing = 0.25;
    s.Drawing->AutoMstbDraw = false;
    s.Drawing->GabaritSize = gsDetail;
    s.Drawing->HoleGroupStyle = hgsHole;
    s.Drawing->AdvParams->ContourLineType = 4;
    s.Drawing->AdvParams->ButtsLineType = 9;
    s.Drawing->AdvParams->HoleAxisLength = 3.5;
    s.Drawing->AdvParams->SizesHolesInfoCountSym = 12;
    s.Drawing->AdvParams->FirstViewMirror = fvmMinBackHoles;
    s.Drawing->AdvParams->DrawTorecViewsProjection = true;
    s.Drawing->ElemsPage->CutsNextList = true;
    // FileFormats holds one bit per format, at the position given by its ff value; three of the
    // seven are set here.
    s.Specif->FileFormats = (1u << ffTXT) | (1u << ffXML) | (1u << ffExtXLS);
    s.Specif->SortType = ssMaterial;
    s.Specif->SpecificForAllObjects = false;
    s.Shtamp->ShtampType = shtUser;
    s.Shtamp->ValFirm = QStringLiteral("Фирма 1");
    s.TitlePage->FragmentFileName = QStringLiteral("/tmp/t.frw");
    // Taken before the window opens, so the comparison also catches a value that merely loading
    // the controls would write back changed.
    const QByteArray before = Params().SaveToBytes();
    auto form = Open();
    form->SaveAll();
    const QByteArray after = Params().SaveToBytes();
    if (after != before) {
        // Finds the first differing byte, or the end of the shorter text when one is the beginning
        // of the other. The message then prints up to 300 bytes from 200 before that point: a
        // difference at 1000 shows bytes 800 to 1099 of both.
        int i = 0;
        while (i < after.size() && i < before.size() && after[i] == before[i])
            ++i;
        ADD_FAILURE() << "differs at: " << before.mid(std::max(0, i - 200), 300).constData() << "\n---\n"
                      << after.mid(std::max(0, i - 200), 300).constData();
    }
}

// Covers values that do not pass one to one between set and control: a sort type without an item
// of its own, one mode shown as two boxes, and typed texts that may not be numbers.
TEST_F(DrawingsMainTest, SingleControlMappings)
{
    // SortAssemblyType: the items 0..3, a stored value past the items.
    const struct { int Stored, Shown; TSpecifSortType Saved; } sorts[] = {
        {sstNone, 0, sstNone}, {sstPosit, 1, sstPosit}, {sstName, 2, sstName}, {sstCount, 3, sstCount},
        {sstHeight, 3, sstCount}, {ssMaterial, 3, sstCount}};
    // sstHeight and ssMaterial have no item in this group. Both show as the last item, 3, and
    // SaveAll then stores sstCount, so for them opening and saving changes the set.
    for (const auto &c : sorts) {
        Set().Specif->SortAssemblyType = TSpecifSortType(c.Stored);
        auto form = Open();
        EXPECT_EQ(form->RadioGroupAssemblySort->ItemIndex(), c.Shown) << c.Stored;
        form->SaveAll();
        EXPECT_EQ(Set().Specif->SortAssemblyType, c.Saved) << c.Stored;
    }
    // Text-save boxes: shown and saved; never both unchecked.
    const struct { TTxtSaveMode Mode; bool Disk, Lib; } modes[] = {
        {txtsmToDisk, true, false}, {txtsmToLibrary, false, true}, {txtsmToAll, true, true}};
    for (const auto &c : modes) {
        Set().TxtSaveMode = c.Mode;
        Set().SaveToLibrary = true;
        auto form = Open();
        EXPECT_EQ(form->cbTXTtoDisk->isChecked(), c.Disk);
        EXPECT_EQ(form->cbTXTtoLib->isChecked(), c.Lib);
        form->SaveAll();
        EXPECT_EQ(Set().TxtSaveMode, c.Mode);
        // Clicking the only checked box away leaves it checked.
        QCheckBox *only = c.Disk && !c.Lib ? form->cbTXTtoDisk : !c.Disk ? form->cbTXTtoLib : nullptr;
        if (only) {
            form->show();
            // Clicks near the left end, where a left-to-right check box draws its mark, as the
            // widget can be wider than the part that reacts to the mouse. A real click is used
            // because the rule is about what the user does.
            QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(5, only->height() / 2));
            EXPECT_TRUE(only->isChecked());
        }
    }
    // Texts that are not numbers fall back.
    {
        auto form = Open();
        // With automatic scale off the scale field is enabled, so its text is what the user would
        // have typed.
        form->CheckBoxAutoMstb->setChecked(false);
        form->DrawingMstb->setText(QStringLiteral("x"));
        form->EditOsi->setText(QStringLiteral("?"));
        // A number, but not a whole one: the symbol count falls back to 5 instead of being cut to
        // 2.
        form->EditCountSymbols->setText(QStringLiteral("2,5"));
        form->SaveAll();
        EXPECT_EQ(Set().Drawing->MstbDrawing, 1.0);
        EXPECT_EQ(Set().Drawing->AdvParams->HoleAxisLength, 2.0);
        EXPECT_EQ(Set().Drawing->AdvParams->SizesHolesInfoCountSym, 5);
        // Both decimal marks are read, whatever the locale: "0,5" gives 0.5 here and "1.5" gives
        // 1.5 below.
        form->DrawingMstb->setText(QStringLiteral("0,5"));
        form->EditOsi->setText(QStringLiteral("1.5"));
        form->SaveAll();
        EXPECT_EQ(Set().Drawing->MstbDrawing, 0.5);
        EXPECT_EQ(Set().Drawing->AdvParams->HoleAxisLength, 1.5);
    }
}

TEST_F(DrawingsMainTest, FileFormatsAreRebuiltFromTheBoxes)
{
    // 0xFF sets bits 0 to 7, while the formats use bits 0 to 6, which is 0x7F. Saving builds the
    // mask anew from the boxes, so bit 7 disappears along with the two formats unticked below.
    Set().Specif->FileFormats = 0xFF;   // a stray bit beyond the seven formats
    auto form = Open();
    form->SpcFileFormatLDW->setChecked(false);
    form->SpcFileFormatDBF->setChecked(false);
    form->SaveAll();
    EXPECT_EQ(Set().Specif->FileFormats, 0x7F & ~((1u << ffLDW) | (1u << ffDBF)));
}

TEST_F(DrawingsMainTest, NamingMenusAndLengths)
{
    auto form = Open();
    // Template menu: the template and its expansion.
    emit form->FormatMenu()->aboutToShow();
    // The signal is emitted by hand above because the actions are read without popping the menu
    // up. An item's text is the template followed by its expansion in brackets.
    const QAction *first = form->FormatMenu()->actions().first();
    EXPECT_EQ(first->text(), QStringLiteral("%I.%P (%N) [Изделие.Позиция (Наименование)]"));
    // The first argument counts the naming fields from 1, so 3 writes into EditFormat[2]. The
    // second picks the menu: true for whole templates, false for single placeholders.
    form->ShowFormatMenu(3, true);
    form->FormatMenu()->actions().at(2)->trigger();
    // Triggering an action from code does not close its popup, so the menu is hidden by hand
    // before the test goes on.
    form->FormatMenu()->hide();
    EXPECT_EQ(form->EditFormat[2]->text(), QStringLiteral("%Z.%A.%P"));
    // Placeholder: replaces the selection, the caret after it.
    QLineEdit *e = form->EditFormat[0];
    e->setText(QStringLiteral("%I.%P (%N)"));
    // In "%I.%P (%N)" the characters 3 and 4 are "%P". The two-character "%Z" takes their place,
    // so the caret ends at 3 + 2 = 5.
    e->setSelection(3, 2);   // "%P"
    form->ShowFormatMenu(1, false);
    form->FormatAddMenu()->actions().at(0)->trigger();
    form->FormatAddMenu()->hide();
    EXPECT_EQ(e->text(), QStringLiteral("%I.%Z (%N)"));
    EXPECT_EQ(e->cursorPosition(), 5);
    // A length change writes into the set at once and refreshes the previews.
    form->cbUseLength->setChecked(true);
    // No SaveAll follows: the set is expected to hold 3 already, and the preview cuts the sample
    // "Изделие" to its first three letters, "Изд".
    form->spLengthIzdelie->setValue(3);
    EXPECT_TRUE(Set().Drawing->FormatUseLength);
    EXPECT_EQ(Set().Drawing->FormatLengthIzdelie, 3);
    EXPECT_EQ(form->LabelFormat[4]->text(), QStringLiteral("Изд"));
    // Forced on first, so that finding the box disabled below can only come from unticking
    // cbUseLength.
    form->spLengthIzdelie->setEnabled(true);
    form->cbUseLength->setChecked(false);
    EXPECT_FALSE(form->spLengthIzdelie->isEnabled());
    EXPECT_FALSE(form->LengthLabels[3]->isEnabled());
    EXPECT_FALSE(Set().Drawing->FormatUseLength);
}

// Each case makes one change and then looks at the controls that depend on it. The cases share one
// window and run in order, so each starts from the state the ones before it left; moving or
// inserting a case can change the result of later ones.
TEST_F(DrawingsMainTest, DependentControls)
{
    auto form = Open();
    struct TCase
    {
        const char *Name;
        // Makes the change, often after first putting the dependent controls into the state
        // opposite to the expected one.
        std::function<void()> Act;
        // Tells whether the dependent controls ended up as expected; it reads the window and
        // changes nothing.
        std::function<bool()> Holds;
    };
    // The lambdas are stored in std::function, which has to be copyable, so they capture this
    // plain pointer and not the unique_ptr. The window is declared before the cases and so
    // outlives them.
    TFormDrawingsMain *f = form.get();
    const TCase cases[] = {
        {"fast sizes off", [f] { f->CheckBoxFastSizes->setChecked(false); },
         [f] { return !f->RadioGroupCepi->isEnabled() && !f->CheckBoxR1->isEnabled() && !f->RadioGroupTR->isEnabled(); }},
        {"fast sizes on", [f] { f->CheckBoxFastSizes->setChecked(true); },
         [f] { return f->RadioGroupCepi->isEnabled() && f->CheckBoxSizeOtKromki->isEnabled(); }},
        {"no blank contour", [f] {
             // Unticked first, so the tick found afterwards must have been put there by the
             // window: without a blank contour the box is both greyed and forced on.
             f->CheckBoxSizeOtKromki->setChecked(false);
             f->RadioGroupBlank->SetItemIndex(0);
             emit f->RadioGroupBlank->Clicked(0);
         },
         [f] { return !f->CheckBoxSizeOtKromki->isEnabled() && f->CheckBoxSizeOtKromki->isChecked(); }},
        {"help sizes", [f] { f->CheckBoxRsprawka->setChecked(false); }, [f] { return !f->CheckBoxRsprawkaZv->isEnabled(); }},
        {"symbols", [f] { f->CheckBoxUslO->setChecked(false); }, [f] { return !f->CheckBoxTablUslO->isEnabled(); }},
        {"second view", [f] {
             // The index is set and Clicked is then emitted by hand, as in the other radio cases,
             // because the window's reaction hangs on that signal.
             f->RadioGroupSecondView->SetItemIndex(0);
             emit f->RadioGroupSecondView->Clicked(0);
         },
         [f] { return !f->RadioGroupSecondViewPosition->isEnabled(); }},
        {"auto scale", [f] { f->CheckBoxAutoMstb->setChecked(false); },
         [f] { return !f->SpeedButtonMS->isEnabled() && f->DrawingMstb->isEnabled(); }},
        {"asm and fasteners together", [f] {
             // The two boxes get different ticks, which shows that grouping them only greys them
             // and does not make them equal.
             f->CheckBoxSbork->setChecked(false);
             f->CheckBoxSpecFast->setChecked(true);
             f->CheckBoxSpecGroupFastAsm->setChecked(true);
         },
         [f] { return !f->CheckBoxSbork->isEnabled() && !f->CheckBoxSpecFast->isEnabled() && !f->CheckBoxSbork->isChecked() &&
                      f->CheckBoxSpecFast->isChecked(); }},
        {"LDW off", [f] {
             // Both options are ticked before their format is switched off; otherwise finding them
             // unticked would prove nothing.
             f->SpcOneFileLDW->setChecked(true);
             f->CheckBoxSpecifInBlocks->setChecked(true);
             f->SpcFileFormatLDW->setChecked(false);
         },
         [f] { return !f->SpcOneFileLDW->isChecked() && !f->CheckBoxSpecifInBlocks->isChecked() && !f->SpcOneFileLDW->isEnabled(); }},
        {"GOST", [f] { f->SpcFileFormatGOST->setChecked(false); },
         [f] { return !f->SpcFileFormatGOSTMater->isChecked() && !f->SpcFileFormatGOSTMater->isEnabled(); }},
        {"XLS", [f] {
             f->SpcFileFormatXLS->setChecked(true);
             // Ticked while the format is on, so the later check shows that switching the format
             // off clears it.
             f->SpcOneSheetXLS->setChecked(true);
             f->SpcFileFormatXLS->setChecked(false);
         },
         [f] { return !f->SpcOneSheetXLS->isChecked(); }},
        {"sheets: text boxes disabled, kept", [f] {
             // Here the boxes are only greyed. The disk tick stays, unlike the options of a file
             // format, which are cleared when that format goes off.
             f->RadioGroupMakeType->SetItemIndex(0);
             emit f->RadioGroupMakeType->Clicked(0);
         },
         [f] { return !f->cbTXTtoDisk->isEnabled() && !f->cbTXTtoLib->isEnabled() && f->cbTXTtoDisk->isChecked(); }},
        {"GOST format block", [f] {
             // The sht values serve directly as item indexes of the group, so the same constant
             // goes to SetItemIndex and to the signal.
             f->RadioGroupShtamp->SetItemIndex(shtA4);
             emit f->RadioGroupShtamp->Clicked(shtA4);
         },
         [f] { return !f->DrawingMstb->isEnabled() && !f->CheckBoxAutoMstb->isEnabled() && f->ButtonParamShtamp->isHidden() == false; }},
        {"user format into its frame", [f] {
             // The lambda captures only the window, which puts the fixture's Set() out of reach,
             // so the active set is taken through CreateDrawingsParams().
             CreateDrawingsParams().ActiveSet()->Shtamp->WriteToGabarits = true;
             f->RadioGroupShtamp->SetItemIndex(shtUser);
             emit f->RadioGroupShtamp->Clicked(shtUser);
         },
         [f] { return !f->CheckBoxAutoMstb->isEnabled(); }},
        {"user format free", [f] {
             // The item stays at shtUser; only the flag in the set changes, and the repeated
             // signal makes the window read it again and free the scale controls.
             CreateDrawingsParams().ActiveSet()->Shtamp->WriteToGabarits = false;
             emit f->RadioGroupShtamp->Clicked(shtUser);
         },
         [f] { return f->CheckBoxAutoMstb->isEnabled(); }},
        {"no block", [f] {
             // Passes when the group and the button are both hidden: "!isHidden() == false" is
             // true exactly when isHidden() is true. isHidden is asked because this window is
             // never shown, and isVisible would be false for all its controls.
             f->RadioGroupShtamp->SetItemIndex(shtNone);
             emit f->RadioGroupShtamp->Clicked(shtNone);
         },
         [f] { return !f->GroupShtampParams->isHidden() == false && !f->ButtonParamShtamp->isHidden() == false; }},
    };
    for (const TCase &c : cases) {
        c.Act();
        EXPECT_TRUE(c.Holds()) << c.Name;
    }
}

// Walks through the refusals of OK one after the other: missing name, bad count, blank sizes
// without a blank contour. Each has to leave the window open, so each step corrects only its own
// value before the next is tried.
TEST_F(DrawingsMainTest, OkChecksNameAndBlankSizes)
{
    auto form = Open();
    // Shown, so that isVisible() can tell whether done() closed the window or refused.
    form->show();
    // No product name.
    form->PageControlMain->setCurrentIndex(2);
    form->done(QDialog::Accepted);
    ASSERT_EQ(FDialogs.Messages, QStringList{QStringLiteral("Введите название изделия")});
    EXPECT_EQ(FDialogs.Types.back(), mtError);
    EXPECT_EQ(form->PageControlMain->currentIndex(), 0);
    EXPECT_TRUE(form->isVisible());
    // A product count the box can not take: told, naming the field, with
    // the field in focus; the count is not changed.
    form->EditIzdelie->setText(QStringLiteral("Шкаф"));
    const int count = Params().CountInZakaz;
    // The accepted range is 1 to 10000: these are the value just below it, no value, and the value
    // just above it.
    for (const char *typed : {"0", "", "10001"}) {
        SCOPED_TRACE(typed);
        FDialogs.Messages.clear();
        form->PageControlMain->setCurrentIndex(2);
        // Written into the box's inner line edit, since setValue takes a number and could not
        // leave the box empty.
        form->CopyCount->findChild<QLineEdit *>()->setText(QString::fromUtf8(typed));
        form->done(QDialog::Accepted);
        EXPECT_EQ(FDialogs.Messages, QStringList{QStringLiteral("Количество изделий: введите целое число от 1 до 10000")});
        EXPECT_EQ(form->PageControlMain->currentIndex(), 0);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Params().CountInZakaz, count);
    }
    // Puts the list back to the single first message, so the next refusal has to be entry 1 and
    // the total 2.
    FDialogs.Messages = {QStringLiteral("Введите название изделия")};
    form->CopyCount->setValue(2);
    // Blank sizes without a blank contour.
    form->RadioGroupBlank->SetItemIndex(0);
    // The gs values are used as item indexes of this group; gsBlank asks for blank sizes while
    // item 0 above has switched the blank contour off.
    form->RadioGroupGabR->SetItemIndex(gsBlank);
    form->done(QDialog::Accepted);
    ASSERT_EQ(FDialogs.Messages.size(), 2);
    EXPECT_EQ(FDialogs.Messages[1],
              QStringLiteral("Отрисовка контура заготовки отключена.\nИзмените настройку \"Габаритные размеры\""));
    EXPECT_TRUE(form->isVisible());
    // "не ставить" with the contour off is accepted.
    form->RadioGroupGabR->SetItemIndex(gsNone);
    // Item 1 of the panel choice is what ends up as MakeForSelected when OK goes through.
    form->RadioGroupPanel->SetItemIndex(1);
    form->done(QDialog::Accepted);
    // Still the two messages from before, so this OK raised none.
    EXPECT_EQ(FDialogs.Messages.size(), 2);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(Set().Drawing->GabaritSize, gsNone);
    EXPECT_TRUE(Params().MakeForSelected);
}

// With materials to choose from, OK closes only when the output information
// dialog is confirmed.
TEST_F(DrawingsMainTest, OkAsksForTheOutputInformation)
{
    // One entry in the material list is enough to make OK ask; the other OK tests leave the list
    // alone and get no such dialog.
    FMaker.Materials().MaterialList().Add(QStringLiteral("ЛДСП"));
    auto form = Open();
    form->show();
    form->EditIzdelie->setText(QStringLiteral("Шкаф"));
    // Refusing comes first because it leaves the settings window open, so the same window can then
    // be confirmed.
    for (const bool confirm : {false, true}) {
        bool seen = false;
        // Queued before done(), which blocks in the information dialog's event loop; the timer
        // fires inside that loop and closes the dialog. Without it the test would wait there for
        // ever. Capturing locals by reference works because done() returns only after the lambda
        // has run.
        QTimer::singleShot(0, [&] {
            auto *info = qobject_cast<TFormOutputInfo *>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only the lambda, not the test; seen then stays false and the
            // check after done() reports it too.
            ASSERT_TRUE(info);
            // Over the settings window, not at the screen's corner.
            EXPECT_EQ(info->parentWidget(), form.get());
            EXPECT_TRUE(form->frameGeometry().contains(info->geometry().center()));
            seen = true;
            QTest::mouseClick(confirm ? info->ButtonOK : info->ButtonCancel, Qt::LeftButton);
        });
        form->done(QDialog::Accepted);
        EXPECT_TRUE(seen);
        EXPECT_EQ(form->isVisible(), !confirm);
    }
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(DrawingsMainTest, CancelWritesNothingButImmediateValues)
{
    auto form = Open();
    // An ordinary control, written to the set only when the window saves, so Cancel drops it. The
    // length below goes into the set as soon as it changes, and Cancel does not take it back.
    form->CheckBoxTablO->setChecked(true);
    form->spLengthZakaz->setValue(4);
    form->done(QDialog::Rejected);
    EXPECT_FALSE(Set().Drawing->AdvParams->TableOperCreate);
    EXPECT_EQ(Set().Drawing->FormatLengthZakaz, 4);
}

TEST_F(DrawingsMainTest, ProductDataAndEstimate)
{
    // The article supplies name, code and order name through the fake source, while the product
    // count comes from the estimate text.
    auto *article = TObject3D::CreateOwned<TFurnArticle>(FDesigner.Model());
    article->SetName(QStringLiteral("Шкаф"));
    article->SetCode(QStringLiteral("A-1"));
    article->SetOrderName(QStringLiteral("З-7"));
    TFakeDrawingSource src(FDesigner.Model(), article, 7, true);
    src.HasEstimate = true;
    {
        // Builds the estimate as the serialised text the window will read, with a count of 4 that
        // should turn up in CopyCount.
        TEstimateDataHelper h(false);
        h.SetOrderCount(4);
        h.SetOrderName(QStringLiteral("З-7"));
        src.Estimate = h.SaveToString(QByteArray());
    }
    // The source has to be set before the window opens, since the product fields are filled on
    // opening.
    FMaker.SetSource(&src);
    Set().Shtamp->ValRazrab = QStringLiteral("Иванов");
    auto form = Open();
    EXPECT_EQ(form->EditIzdelie->text(), QStringLiteral("Шкаф"));
    EXPECT_EQ(form->EditKodIzd->text(), QStringLiteral("A-1"));
    EXPECT_EQ(form->EditZakaz->text(), QStringLiteral("З-7"));
    EXPECT_EQ(form->CopyCount->value(), 4);
    form->EditIzdelie->setText(QStringLiteral("Стол"));
    form->CopyCount->setValue(9);
    // One save reaches three places: the article's name, the count in the parameters, and the
    // estimate text, which also takes the developer's name as its creator.
    form->SaveAll();
    EXPECT_EQ(article->Name(), QStringLiteral("Стол"));
    EXPECT_EQ(Params().CountInZakaz, 9);
    // A fresh helper reads the saved text, so the values checked can only come from what the
    // window wrote.
    TEstimateDataHelper back(false);
    back.LoadFromString(src.Estimate);
    EXPECT_EQ(back.OrderCount(), 9);
    EXPECT_EQ(back.CreatorName(), QStringLiteral("Иванов"));
    // Estimate data that does not read whole stay as they were; the rest is saved.
    src.Estimate = QByteArrayLiteral("<Estimate><Order");
    form->EditKodIzd->setText(QStringLiteral("B-2"));
    form->SaveAll();
    EXPECT_EQ(src.Estimate, QByteArrayLiteral("<Estimate><Order"));
    EXPECT_EQ(article->Code(), QStringLiteral("B-2"));
    EXPECT_EQ(FDialogs.Messages.size(), 1);
    // src is a local and goes away before the fixture's maker does, so the maker has to let go of
    // it here.
    FMaker.SetSource(nullptr);
}

TEST_F(DrawingsMainTest, DeveloperNameAndHints)
{
    Set().Shtamp->ValRazrab = QStringLiteral("Петров");
    Set().Shtamp->UserFileName = QStringLiteral("u.frw");
    auto form = Open();
    EXPECT_EQ(form->EditRazrab->text(), QStringLiteral("Петров"));
    form->EditRazrab->setText(QStringLiteral("Сидоров"));
    // Puts the old name into the set again, so set and field surely differ when the loads below
    // run; the typed name has to win.
    Set().Shtamp->ValRazrab = QStringLiteral("Петров");
    // Loading twice more would repeat a hint line if a load added to the hint already there, which
    // is why the counts below have to be exactly 1.
    form->LoadAll();
    form->LoadAll();
    EXPECT_EQ(form->EditRazrab->text(), QStringLiteral("Сидоров"));
    EXPECT_EQ(form->ShtampMebel->toolTip(), QStringLiteral("Мебельный штамп\nФайл: MebStamp.frw"));
    EXPECT_EQ(form->ShtampUsers->toolTip().count(QStringLiteral("Файл: ")), 1);
    EXPECT_TRUE(form->ShtampUsers->toolTip().endsWith(QStringLiteral("u.frw")));
    // The text formats name their folder, once.
    for (QCheckBox *b : {form->SpcFileFormatDBF, form->SpcFileFormatTXT, form->SpcFileFormatXML, form->SpcFileFormatXLS}) {
        EXPECT_EQ(b->toolTip().count(QStringLiteral("Тип пути: Текстовые документы")), 1) << qPrintable(b->text());
        EXPECT_EQ(b->toolTip().count(QStringLiteral("\nПуть: ")), 1) << qPrintable(b->text());
    }
    // This box has no hint of its own in front, so the path text starts at once, without a leading
    // line break.
    EXPECT_TRUE(form->SpcFileFormatXLS->toolTip().startsWith(QStringLiteral("Тип пути")));
}

TEST_F(DrawingsMainTest, ProjectMode)
{
    Params().ProjectDrawings = true;
    Params().ProjectOrderName = QStringLiteral("Проект 5");
    // Set to false so that the true found after OK shows project mode switching it on.
    Set().SaveToLibrary = false;
    auto form = Open();
    EXPECT_EQ(form->EditZakaz->text(), QStringLiteral("Проект 5"));
    EXPECT_TRUE(form->EditIzdelie->isHidden());
    EXPECT_TRUE(form->CopyCount->isHidden());
    EXPECT_TRUE(form->RadioGroupMakeType->isHidden());
    EXPECT_FALSE(form->GroupDeliveryList->isHidden());
    form->EditZakaz->setText(QStringLiteral("Проект 6"));
    // The product name is still empty, yet no message comes: its field is hidden in project mode
    // and OK does not ask for it.
    form->done(QDialog::Accepted);
    EXPECT_TRUE(FDialogs.Messages.isEmpty());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(Set().SaveToLibrary);
    EXPECT_EQ(Params().ProjectOrderName, QStringLiteral("Проект 6"));
}

TEST_F(DrawingsMainTest, NavigationListsAndKeys)
{
    auto form = Open();
    form->show();
    EXPECT_EQ(form->ListBoxDrawing->count(), 11);
    EXPECT_EQ(form->ListBoxSpecif->count(), 6);
    EXPECT_EQ(form->ListBoxDrawing->item(0)->text(), QStringLiteral("Общие"));
    form->ListBoxDrawing->setCurrentRow(2);
    EXPECT_EQ(form->PageControlAdv->currentIndex(), 2);
    // Index 40 is past the last page, so page 0 opens, and the list has to follow. The Down key
    // below proves it: from row 0 it reaches page 1, while a list left on row 2 would have gone to
    // 3.
    form->SelectNavPage(form->ListBoxDrawing, form->PageControlAdv, 40);
    EXPECT_EQ(form->PageControlAdv->currentIndex(), 0);
    form->ListBoxDrawing->setFocus();
    QTest::keyClick(form->ListBoxDrawing, Qt::Key_Down);
    EXPECT_EQ(form->PageControlAdv->currentIndex(), 1);
    // The scale takes one decimal mark, a point or a comma.
    form->PageControlMain->setCurrentIndex(1);
    form->SelectNavPage(form->ListBoxDrawing, form->PageControlAdv, 0);
    form->CheckBoxAutoMstb->setChecked(false);
    form->DrawingMstb->clear();
    form->DrawingMstb->setFocus();
    // Six keys are sent, three of them decimal marks. Only the first mark is taken, which leaves
    // "0", the mark, "5" and "2", four characters; the length alone is checked, so either form of
    // the mark passes.
    QTest::keyClicks(form->DrawingMstb, QStringLiteral("0,5.,2"));
    EXPECT_EQ(form->DrawingMstb->text().size(), 4) << qPrintable(form->DrawingMstb->text());
    // Esc cancels.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // Enter in an edit is OK.
    auto again = Open();
    again->show();
    again->EditIzdelie->setText(QStringLiteral("Шкаф"));
    again->EditIzdelie->setFocus();
    QTest::keyClick(again->EditIzdelie, Qt::Key_Return);
    EXPECT_EQ(again->result(), QDialog::Accepted);
}

// The window fits a small screen: its pages scroll instead of pushing the
// window past the screen's bottom; Tab moves between controls, never onto a
// page's scrolling frame.
TEST_F(DrawingsMainTest, WindowFitsTheScreen)
{
    auto form = Open();
    form->show();
    const QRect screen = form->screen()->availableGeometry();
    // The smallest height the layout accepts; it stays low only as long as the pages can scroll
    // instead of demanding their full height.
    EXPECT_LE(form->minimumSizeHint().height(), 560);
    EXPECT_LE(form->frameGeometry().height(), screen.height());
    EXPECT_LE(form->frameGeometry().width(), screen.width());
    form->PageControlMain->setCurrentIndex(0);
    form->EditIzdelie->setFocus();
    QSet<QWidget *> visited;
    for (int i = 0; i < 20; ++i) {
        // Asks the window, not the application, as a window remembers its focused child even when
        // the system has not made it active.
        QWidget *w = form->focusWidget();
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(qobject_cast<QScrollArea *>(w), nullptr) << i;
        visited.insert(w);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    // Twenty Tabs have to reach at least five different controls, so focus stuck on one or two of
    // them fails here.
    EXPECT_GE(visited.size(), 5);
}

// A set's content without its name.
QByteArray SetXml(TCreateDrawingsParamsSet &Set)
{
    // The name is part of what SaveTo writes, so it is blanked for the comparison and put back
    // afterwards; this is why the set is taken by non-const reference although the caller sees it
    // unchanged.
    const QString name = Set.Name;
    Set.Name.clear();
    TNativeXml xml("Set");
    Set.SaveTo(xml.Root());
    Set.Name = name;
    return xml.SaveToBytes();
}

TEST_F(DrawingsMainTest, AddRenameAndSwitchSets)
{
    auto form = Open();
    // Not saved yet when AddSet runs. The tick is expected in both sets, so AddSet has to write
    // the controls into the current set before copying it.
    form->CheckBoxTablO->setChecked(true);   // typed just before
    FDialogs.Answers = {QStringLiteral("Моя")};
    form->AddSet();
    TCreateDrawingsParamsSetList &list = Params().ParamsSetList;
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.ActiveSetIndex, 1);
    EXPECT_EQ(list.Items[1]->Name, QStringLiteral("Моя"));
    EXPECT_TRUE(list.Items[1]->Drawing->AdvParams->TableOperCreate);
    EXPECT_EQ(SetXml(*list.Items[0]), SetXml(*list.Items[1]));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Создание чертежей и таблиц - [Моя]"));
    EXPECT_EQ(form->ComboSetList->toolTip(), QStringLiteral("Моя"));
    // Refused names: other case, empty, the set's own name on rename.
    FDialogs.Answers = {QStringLiteral("моЯ"), QString(), QStringLiteral("Моя")};
    form->AddSet();
    form->AddSet();
    form->RenameSet();
    EXPECT_EQ(FDialogs.Messages,
              (QStringList{QStringLiteral("Настройка с таким наименованием уже существует, введите новое название"),
                           QStringLiteral("Недопустимое наименование настройки, введите новое"),
                           QStringLiteral("Настройка с таким наименованием уже существует, введите новое название")}));
    EXPECT_EQ(list.Count(), 2);
    FDialogs.Answers = {QStringLiteral("Вторая")};
    form->RenameSet();
    EXPECT_EQ(list.Items[1]->Name, QStringLiteral("Вторая"));
    EXPECT_EQ(form->ComboSetList->itemText(1), QStringLiteral("Вторая"));
    // Switching saves the controls into the set left and loads the other.
    form->CheckBoxTablO->setChecked(false);
    form->ComboSetListChange(0);
    EXPECT_EQ(list.ActiveSetIndex, 0);
    EXPECT_FALSE(list.Items[1]->Drawing->AdvParams->TableOperCreate);
    EXPECT_TRUE(form->CheckBoxTablO->isChecked());
}

TEST_F(DrawingsMainTest, DeleteSets)
{
    auto form = Open();
    form->DeleteSet();
    EXPECT_EQ(FDialogs.Messages, QStringList{QStringLiteral("Нельзя удалить единственную настройку")});
    // Each new set goes to the end and becomes active, so the list is "Стандартная", "B", "C" with
    // "C" active.
    for (const char *n : {"B", "C"}) {
        FDialogs.Answers = {QString::fromUtf8(n)};
        form->AddSet();
    }
    TCreateDrawingsParamsSetList &list = Params().ParamsSetList;
    // A later set: the one before it becomes active.
    form->DeleteSet();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(Params().ActiveSet()->Name, QStringLiteral("B"));
    // The first set: the new first.
    form->ComboSetListChange(0);
    form->DeleteSet();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(Params().ActiveSet()->Name, QStringLiteral("B"));
    EXPECT_EQ(form->ComboSetList->count(), 1);
}

// Sets added and deleted in the window are put back by Cancel as the window
// found them (the same sets, the same one active, the maker's lists on its
// filters) and kept by OK.
TEST_F(DrawingsMainTest, CancelPutsTheSetsBack)
{
    TCreateDrawingsParamsSetList &list = Params().ParamsSetList;
    // The copy is appended and becomes active, so the window finds two sets with index 1 active.
    list.CloneActiveParams();
    list.ActiveSet()->Name = QStringLiteral("Вторая");
    // Addresses are kept, not names, so the checks after Cancel tell the original sets from equal
    // copies.
    TCreateDrawingsParamsSet *const first = list.Items[0].get();
    TCreateDrawingsParamsSet *const second = list.Items[1].get();
    {
        auto form = Open();
        // Deleting "Вторая" leaves the standard set; two additions make three sets; switching to 0
        // and deleting removes the standard set too. Two remain, as at the start, but neither is
        // an original, so the count alone would not show whether Cancel worked.
        form->DeleteSet();
        FDialogs.Answers = {QStringLiteral("Третья"), QStringLiteral("Четвёртая")};
        form->AddSet();
        form->AddSet();
        form->ComboSetListChange(0);
        form->DeleteSet();
        ASSERT_EQ(list.Count(), 2);
        form->done(QDialog::Rejected);
    }
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items[0].get(), first);
    EXPECT_EQ(list.Items[1].get(), second);
    EXPECT_EQ(list.ActiveSetIndex, 1);
    // The maker holds pointers to filters inside a set, so putting the sets back also has to turn
    // these pointers to the restored active set.
    EXPECT_EQ(FMaker.ButtsDrawing().ButtFilter, &second->Drawing->AdvParams->ButtFilter);
    EXPECT_EQ(FMaker.ButtsSpecif().ButtFilter, &second->Specif->ButtFilter);

    // The same edits with OK: "Вторая" is really gone and "Третья" stays in its place.
    auto form = Open();
    form->EditIzdelie->setText(QStringLiteral("Шкаф"));
    form->DeleteSet();
    FDialogs.Answers = {QStringLiteral("Третья")};
    form->AddSet();
    form->done(QDialog::Accepted);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    QStringList names;
    list.GetSetList(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Стандартная"), QStringLiteral("Третья")}));
}

// The same through the window itself: "-" and "+" on its bar, then
// "Отмена"; the title names the active set all along.
TEST_F(DrawingsMainTest, CancelButtonPutsTheSetsBack)
{
    TCreateDrawingsParamsSetList &list = Params().ParamsSetList;
    list.CloneActiveParams();
    list.ActiveSet()->Name = QStringLiteral("Вторая");
    // Links the host's ShowSettings call to this window; it is undone after the call so that other
    // tests do not find the link.
    RegisterDrawingHostLinks({});
    // Needed for the window to open at all: when this is false, the call returns true without
    // showing anything.
    Params().ShowParams = true;
    bool seen = false;
    QStringList titles;
    // Runs inside the modal loop of ShowSettings below. The last click, on Cancel, ends that loop
    // and makes the call return false.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TFormDrawingsMain *>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        seen = true;
        titles << form->windowTitle();
        QTest::mouseClick(form->BitBtnDeleteSet, Qt::LeftButton);
        titles << form->windowTitle();
        FDialogs.Answers = {QStringLiteral("Третья")};
        QTest::mouseClick(form->BitBtnAddSet, Qt::LeftButton);
        titles << form->windowTitle();
        QTest::mouseClick(form->ButtonCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(DrawingMakerHost().ShowSettings(FMaker));
    UnregisterDrawingHostLinks();
    EXPECT_TRUE(seen);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Создание чертежей и таблиц - [Вторая]"),
                                   QStringLiteral("Создание чертежей и таблиц - [Стандартная]"),
                                   QStringLiteral("Создание чертежей и таблиц - [Третья]")}));
    QStringList names;
    list.GetSetList(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Стандартная"), QStringLiteral("Вторая")}));
    EXPECT_EQ(list.ActiveSetIndex, 1);
}

// "добавлять разделы с материалами" of a set without the GOST format shows
// unticked while it is greyed; the set keeps its value, which the box shows
// again once the format is ticked.
TEST_F(DrawingsMainTest, GostMaterialsBoxNotTickedWhileDisabled)
{
    Set().Specif->FileFormats = uint8_t(1u << ffTXT);
    Set().Specif->AddGOSTMater = true;
    auto form = Open();
    EXPECT_FALSE(form->SpcFileFormatGOSTMater->isEnabled());
    EXPECT_FALSE(form->SpcFileFormatGOSTMater->isChecked());
    // The box is greyed and unticked at this moment, so saving must not take its state for the
    // user's choice and write false into the set.
    EXPECT_TRUE(form->SaveAll());
    EXPECT_TRUE(Set().Specif->AddGOSTMater);
    form->SpcFileFormatGOST->setChecked(true);
    EXPECT_TRUE(form->SpcFileFormatGOSTMater->isEnabled());
    EXPECT_TRUE(form->SpcFileFormatGOSTMater->isChecked());
}

TEST_F(DrawingsMainTest, SettingsFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.pdrw"));
    auto form = Open();
    // Saving right after a change writes the file without it.
    form->CheckBoxTablO->setChecked(true);
    FDialogs.FileAnswer = file;
    form->SaveSetFile();
    {
        // Read into a separate object, so the file is checked without touching the parameters the
        // window works on.
        TCreateDrawingsParams p;
        p.LoadFromFile(file);
        EXPECT_FALSE(p.ActiveSet()->Drawing->AdvParams->TableOperCreate);
    }
    // A file with an empty set list: one set "Стандартная".
    const QString empty = dir.filePath(QStringLiteral("e.pdrw"));
    {
        // The inner scope closes the file, so its whole text is on disk before the window reads
        // it.
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Vorta_Create_Drawings><Version>9</Version>"
                "<CreateDrawingsSets/></Vorta_Create_Drawings>");
    }
    // Makes two sets first, so a count of 1 after loading shows that the old list was replaced and
    // not added to.
    Params().ParamsSetList.CloneActiveParams();
    FDialogs.FileAnswer = empty;
    form->LoadSetFile();
    ASSERT_EQ(Params().ParamsSetList.Count(), 1);
    EXPECT_EQ(Params().ActiveSet()->Name, QStringLiteral("Стандартная"));
    // A damaged file keeps the parameters and shows the error.
    const QString bad = dir.filePath(QStringLiteral("b.pdrw"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><Vorta_Create_Drawings><CreateDrawingsSets><CreateDrawingsSet>");
    }
    // The address is compared as well as the content: a failed load must neither swap the
    // parameter object nor change the set's name.
    TCreateDrawingsParams *before = &Params();
    Params().ActiveSet()->Name = QStringLiteral("Прежняя");
    FDialogs.Messages.clear();
    EXPECT_FALSE(form->LoadParamsFile(bad));
    EXPECT_EQ(&Params(), before);
    EXPECT_EQ(Params().ActiveSet()->Name, QStringLiteral("Прежняя"));
    EXPECT_EQ(FDialogs.Messages.size(), 1);
    // Project mode and its order name survive a load.
    Params().ProjectDrawings = true;
    Params().ProjectOrderName = QStringLiteral("П-1");
    ASSERT_TRUE(form->LoadParamsFile(file));
    EXPECT_TRUE(Params().ProjectDrawings);
    EXPECT_EQ(Params().ProjectOrderName, QStringLiteral("П-1"));
    EXPECT_EQ(form->EditZakaz->text(), QStringLiteral("П-1"));
}

// The page indexes: out of range opens page 0; stored on OK only.
TEST_F(DrawingsMainTest, PageIndexes)
{
    TVtParams settings(QString(), false);
    TVtParams *prev = VtParams;
    // Points the global settings at a local object for this test. The window lives in the inner
    // block, so it is gone before the old pointer is put back and settings is destroyed.
    VtParams = &settings;
    TVtDrawingsInterface &di = *settings.Main()->DrawingsInterface;
    // -1 and 40 lie outside the pages and both open page 0, while 3 is in range and is used; the
    // navigation lists have to show the same rows.
    di.PageIndexMain = -1;
    di.PageIndexAdv = 40;
    di.PageIndexSpecif = 3;
    {
        auto form = Open();
        EXPECT_EQ(form->PageControlMain->currentIndex(), 0);
        EXPECT_EQ(form->PageControlAdv->currentIndex(), 0);
        EXPECT_EQ(form->ListBoxDrawing->currentRow(), 0);
        EXPECT_EQ(form->PageControlSpecif->currentIndex(), 3);
        EXPECT_EQ(form->ListBoxSpecif->currentRow(), 3);
        form->PageControlMain->setCurrentIndex(4);
        // Cancel leaves the stored -1 although page 4 is open. The same window is then confirmed
        // and stores 4 and 5; it needs a product name first, as a refused OK would go back to page
        // 0.
        form->done(QDialog::Rejected);
        EXPECT_EQ(di.PageIndexMain, -1);
        form->EditIzdelie->setText(QStringLiteral("Шкаф"));
        form->ListBoxDrawing->setCurrentRow(5);
        form->done(QDialog::Accepted);
        EXPECT_EQ(di.PageIndexMain, 4);
        EXPECT_EQ(di.PageIndexAdv, 5);
    }
    VtParams = prev;
}

// With the question switched off, the call answers true, as if OK had been pressed.
TEST_F(DrawingsMainTest, ShowReturnsAtOnceWhenNotAsked)
{
    Params().ShowParams = false;
    EXPECT_TRUE(ShowDrawingsMainForm(FMaker));
}

// The host's settings call opens the window modally; its answer is the
// window's OK or Cancel.
TEST_F(DrawingsMainTest, HostOpensTheWindow)
{
    RegisterDrawingHostLinks({});
    Params().ShowParams = true;
    // OK runs first and stores the tick; the cancelled run then has to leave that stored value in
    // place.
    for (const bool ok : {true, false}) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TFormDrawingsMain *>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            seen = true;
            form->EditIzdelie->setText(QStringLiteral("Шкаф"));
            form->CheckBoxTablO->setChecked(true);
            QTest::mouseClick(ok ? form->ButtonOK : form->ButtonCancel, Qt::LeftButton);
        });
        // Blocks until the timer's click closes the window, so by the time it returns the answer,
        // the set and seen are all settled.
        EXPECT_EQ(DrawingMakerHost().ShowSettings(FMaker), ok);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(Set().Drawing->AdvParams->TableOperCreate);   // from the first, confirmed run
    }
    UnregisterDrawingHostLinks();
}

} // namespace
} // namespace drawings
