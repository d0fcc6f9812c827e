// The main window's library workflow, driven as a user drives it: actions
// triggered, the name typed, boxes answered from a script.
#include "core/AppEnvironment.h"
#include "AppTestSupport.h"
#include "EventLoop.h"

#include "app/AppProviders.h"
#include "app/FormTalvenors.h"
#include "app/MaterialChoosers.h"
#include "app/MaterialChoosers.h"
#include "app/FrameDoorParams.h"
#include "core/Localization.h"
#include "core/VorParamsPaths.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurn.h"
#include "doors/ParamFurnCache.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QActionGroup>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A library file of panel designs with these names.
void WriteLibrary(const QString &FileName, const QStringList &Names)
{
    // The library is built directly here, without going through a window, so the door classes are
    // registered first instead of relying on one having done it.
    RegisterDoorClasses();
    TDoorsLibrary lib;
    // Designs are stored in the order given. Tests use that to check the window's own sorting:
    // names passed as "Б", "А" are expected to appear in the list as "А", "Б".
    for (const QString &n : Names)
        lib.NewDoorPanels()->SetName(n);
    lib.SaveToFile(FileName);
}

// Returns what the list displays. A long name is shortened there, so these texts equal the design
// names only when the names are short.
QStringList ComboTexts(const QComboBox *Combo)
{
    QStringList out;
    for (int i = 0; i < Combo->count(); ++i)
        out << Combo->itemText(i);
    return out;
}

// Reads the library itself instead of the drop-down list, so the names are in full and in the
// library's order, whichever tab is selected.
QStringList LibraryNames(const TDoorsLibrary *Lib)
{
    QStringList out;
    for (int i = 0; i < Lib->Count(); ++i)
        out << Lib->Items(i)->Name();
    return out;
}

// Stands in for the preview window when a test installs a factory through TAppProviders. It draws
// nothing: it counts updates, remembers the last design name and leaves a mark when asked to save
// its settings.
class TFakePreview : public IFormPreviewDoor
{
public:
    // The counter belongs to the test and is only pointed to, so a test can read it without
    // reaching the preview that the window owns. It has to exist for as long as updates can
    // arrive.
    explicit TFakePreview(int *Updates) : FUpdates(Updates) {}
    QWidget *Window() override { return &FWindow; }
    void UpdateDoor(const TDrParamsCustom *Params, TDoorsLibrary *) override
    {
        // An update without a design counts as well. In that case Params is null, so an empty name
        // is recorded instead of reading it.
        ++*FUpdates;
        LastName = Params ? Params->Name() : QString();
    }
    // Writes a value that a test can look for afterwards.
    // APreviewFollowsSelectionAndApplyAndKeepsItsSettings finds it under PreviewParams in the
    // state file, which proves that the window gave the preview a node to save into.
    void SaveToRoot(TXBSNode *Root) override { Root->OverwriteInteger("Saved", 1); }
    // Shared by all instances, so it can be read without the object. It is not reset between
    // tests, so it means something only after an update made by the test that reads it.
    static inline QString LastName;

private:
    // Held by value, so the widget goes with the fake. The pointer from Window() must not be
    // deleted by its receiver or used after the fake is gone.
    QWidget FWindow;
    int *FUpdates;
};

// Gives each test a main window over a temporary settings folder, with message boxes and file
// dialogs answered from lists. A test triggers the window's actions, then checks the library, the
// widgets, the recorded boxes and the files written.
class MainWindowTest : public ::testing::Test
{
protected:
    // The first window opens over a folder to which the test has added nothing yet. Tests that
    // need a state file, a base or a command line prepare it and then call Open() again.
    void SetUp() override { Open(); }

    // A new window over the same settings folder (the old one goes first).
    void Open(const QStringList &Arguments = QStringList())
    {
        // Without this line the assignment below would build the new window while the old one
        // still exists, because make_unique runs before the old pointer is released. The two would
        // then share one settings folder.
        W.reset();
        W = std::make_unique<TFrmTalvenors>(Arguments);
    }
    // Builds a path and creates nothing on disk. Some tests make the folder themselves with
    // mkpath, and others depend on "no such folder" being absent so that a save fails.
    QString File(const QString &Name) const { return Settings.Dir(Name); }

    // Types the name of the design being edited and stores it.
    void SaveAs(const QString &Name)
    {
        // Expects editing to be on already, through add, copy or edit. A refused name leaves the
        // window editing, so callers that care check Editing() afterwards.
        W->EditDoorName->setText(Name);
        W->aEditSave->trigger();
    }
    // Sends the close event by hand instead of calling close(), which would also hide an accepted
    // window. The result is the window's decision alone, and W stays alive, so tests can go on
    // examining or using it.
    bool Closes()
    {
        QCloseEvent e;
        QApplication::sendEvent(W.get(), &e);
        return e.isAccepted();
    }

    // The order of these members matters. They are destroyed in reverse, so W goes first, while
    // the settings folder and the scripted boxes and dialogs it may use still exist. A new member
    // that the window depends on belongs above W.
    TTempSettings Settings;
    // Answers holds the replies for coming boxes in order, Boxes records those shown, and Texts()
    // picks the recorded texts of one type. Clear() separates the cases of a loop.
    TScriptedDialogs Boxes;
    // Queue holds the file names that coming dialogs return, and Asked records each dialog with
    // its kind and starting folder. Asked is not cleared by the tests, so its size counts the
    // dialogs since the test began.
    TScriptedFileDialogs Files;
    std::unique_ptr<TFrmTalvenors> W;
};

// An empty library gives null from both ActiveParams() and the page's Params(), so code that reads
// them must allow for no design. Adding is the action left open here, as it needs neither a design
// nor a change.
TEST_F(MainWindowTest, StartsWithAnEmptyLibraryAndNothingToEditOrSave)
{
    EXPECT_EQ(W->DoorLibrary()->Count(), 0);
    EXPECT_EQ(W->LabelDoorIsDoor->text(), "0 / 0");
    EXPECT_EQ(W->windowTitle(), "Talvenors");
    EXPECT_EQ(W->TabControlDoorType->count(), TFrmTalvenors::KindCount);
    EXPECT_EQ(W->TabControlDoorType->tabText(0), "Панельные");
    EXPECT_FALSE(W->Editing());
    // Edit, copy and delete need a selected design, and both save actions need something to save.
    // On a failure the object name tells which action was wrongly enabled.
    for (QAction *a : {W->aEdit, W->aMakeCopy, W->aDelete, W->aSaveLib, W->aSaveAsLib})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(W->aAddNew->isEnabled());
    EXPECT_EQ(W->ActiveParams(), nullptr);
    EXPECT_EQ(W->FrameDoorsParams()->Params(), nullptr);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// Adding puts the design into the library at once, before it is saved, so the count is already 1
// while editing. Cancel therefore has to take it out again and also undo the changed mark, or
// closing would ask about a change that no longer exists.
TEST_F(MainWindowTest, AddThenCancelRemovesTheDesignAndLeavesTheLibraryAsItWas)
{
    W->aAddNew->trigger();
    ASSERT_EQ(W->DoorLibrary()->Count(), 1);
    EXPECT_EQ(W->LabelDoorIsDoor->text(), "1 / 1");
    EXPECT_TRUE(W->Editing());
    EXPECT_FALSE(W->EditDoorName->isHidden());
    EXPECT_TRUE(W->ComboDoorsList->isHidden());
    EXPECT_EQ(W->EditDoorName->text(), "Новая конструкция панельных дверей");
    EXPECT_TRUE(W->FrameDoorsParams()->EnabledDoor());
    // The kind cannot be switched during editing, as the design being edited belongs to the kind
    // of the current tab. Cancel has to enable the tabs again, which is checked below.
    EXPECT_FALSE(W->TabControlDoorType->isEnabled());
    // Library work and other designs wait while a design is edited.
    for (QAction *a : {W->aNewLib, W->aOpenLib, W->aSaveLib, W->aSaveAsLib, W->aAddNew, W->aEdit, W->aDelete})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    W->aEditCancel->trigger();
    EXPECT_FALSE(W->Editing());
    EXPECT_EQ(W->DoorLibrary()->Count(), 0);
    EXPECT_EQ(W->LabelDoorIsDoor->text(), "0 / 0");
    EXPECT_FALSE(W->FrameDoorsParams()->EnabledDoor());
    EXPECT_FALSE(W->DoorLibrary()->IsChanged());
    EXPECT_FALSE(W->aSaveLib->isEnabled());
    EXPECT_TRUE(W->TabControlDoorType->isEnabled());
    // Nothing to save: closing asks nothing.
    EXPECT_TRUE(Closes());
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// A new design (added or copied) that is cancelled leaves the library's mark
// as it was before: a saved library stays saved, a changed one changed.
TEST_F(MainWindowTest, ACancelledNewDesignGivesTheLibraryItsMarkBack)
{
    const QString lib = File("marks.qdl");
    // The four rows combine both starting marks with both ways of making a new design. The mark
    // after Cancel must equal ChangedBefore, so neither clearing it nor leaving it set would pass
    // all rows.
    struct TCase
    {
        const char *Name;
        bool ChangedBefore;
        bool Copy;
    } cases[] = {
        {"saved, added", false, false},
        {"saved, copied", false, true},
        {"changed, added", true, false},
        {"changed, copied", true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The file is written and opened anew for each row, so every row starts with one stored
        // design and an unchanged library, whatever the previous row did.
        WriteLibrary(lib, {"Дверь"});
        Open({lib});
        ASSERT_EQ(W->DoorLibrary()->Count(), 1);
        // Saving a second design into the library sets the changed mark without writing the file.
        // The assertion below confirms this starting state before the cancelled design is tried.
        if (c.ChangedBefore) {
            W->aAddNew->trigger();
            SaveAs("Вторая");
        }
        ASSERT_EQ(W->DoorLibrary()->IsChanged(), c.ChangedBefore);
        (c.Copy ? W->aMakeCopy : W->aAddNew)->trigger();
        ASSERT_TRUE(W->Editing());
        W->aEditCancel->trigger();
        EXPECT_FALSE(W->Editing());
        EXPECT_EQ(W->DoorLibrary()->IsChanged(), c.ChangedBefore);
        EXPECT_EQ(W->aSaveLib->isEnabled(), c.ChangedBefore);
        Boxes.Clear();
        // The answer is supplied for every row but used only when the library is changed. No lets
        // the window close without writing the file, so the close succeeds in all four rows and
        // only the presence of the question differs.
        Boxes.Answers = {mrNo};
        EXPECT_TRUE(Closes());
        EXPECT_EQ(!Boxes.Texts(mtConfirmation).isEmpty(), c.ChangedBefore);
    }
}

// While a design is edited, ActiveParams() gives the working copy and ActiveParamsAddr() the
// library's own item. Apply writes to the first, and only Save carries the values over to the
// second.
TEST_F(MainWindowTest, ApplyChangesTheWorkingCopyOnlyAndCancelDropsIt)
{
    W->aAddNew->trigger();
    SaveAs("Дверь А");
    ASSERT_FALSE(W->Editing());
    // The pointer is taken before editing starts, so it can later show that the stored design kept
    // its name while the working copy was renamed.
    TDrParamsCustom *item = W->ActiveParamsAddr();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), "Дверь А");
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), QStringList{"Дверь А"});

    W->aEdit->trigger();
    ASSERT_TRUE(W->Editing());
    W->EditDoorName->setText("Дверь Б");
    W->aEditApply->trigger();
    EXPECT_TRUE(W->Editing());
    // After Apply the two differ: the working copy is named "Дверь Б" and the stored item is still
    // "Дверь А". Cancel then discards the copy, and ActiveParams() gives "Дверь А" again.
    EXPECT_EQ(W->ActiveParams()->Name(), "Дверь Б");
    EXPECT_EQ(item->Name(), "Дверь А");

    W->aEditCancel->trigger();
    EXPECT_FALSE(W->Editing());
    EXPECT_EQ(W->DoorLibrary()->Count(), 1);
    EXPECT_EQ(W->ActiveParams()->Name(), "Дверь А");
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), QStringList{"Дверь А"});
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MainWindowTest, ACopyIsNamedAfterItsOriginalAndHasAnIdentityOfItsOwn)
{
    W->aAddNew->trigger();
    SaveAs("Дверь А");
    // The UID is kept as a number, because ActiveParamsAddr() gives the copy after the save and
    // the original can no longer be read through it. A copy sharing the original's UID could not
    // be told apart by it.
    const int originalUid = W->ActiveParamsAddr()->UID();

    W->aMakeCopy->trigger();
    ASSERT_TRUE(W->Editing());
    EXPECT_EQ(W->EditDoorName->text(), "Дверь А копия");
    W->aEditSave->trigger();
    ASSERT_FALSE(W->Editing());
    TDrParamsCustom *copy = W->ActiveParamsAddr();
    EXPECT_EQ(copy->Name(), "Дверь А копия");
    EXPECT_NE(copy->UID(), originalUid);
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), (QStringList{"Дверь А", "Дверь А копия"}));
    // The counter shows the place in the sorted list and the number of designs of the kind. The
    // copy sorts after its original and is selected after the save, hence 2 of 2.
    EXPECT_EQ(W->LabelDoorIsDoor->text(), "2 / 2");

    // A second copy of the original keeps a name that is taken: Save refuses
    // it and editing goes on.
    W->ComboDoorsList->setCurrentIndex(0);
    // The proposed name is again "Дверь А копия", as it is formed from the original without
    // looking for a free one. The check for a taken name happens at Save, and since editing
    // continues, SaveAs below needs only a new name.
    W->aMakeCopy->trigger();
    W->aEditSave->trigger();
    EXPECT_TRUE(W->Editing());
    EXPECT_EQ(Boxes.Texts(mtError),
              QStringList{"Элемент с таким наименованием уже существует.\nИзмените наименование!"});
    SaveAs("Дверь А копия 2");
    EXPECT_FALSE(W->Editing());
    EXPECT_EQ(W->DoorLibrary()->Count(), 3);
}

TEST_F(MainWindowTest, NamesClashWithinAKindIgnoringCaseButNotAcrossKinds)
{
    // A cutting design (a kind without its page yet) named like the one typed.
    W->DoorLibrary()->NewDoorCutting()->SetName("Фасад Ё");
    // Existing is saved first and Typed is then tried for a second design of the same kind.
    // Accepted tells whether the second save should end editing. The comparison ignores case, for
    // Cyrillic as for Latin letters, but a trailing space makes a different name.
    struct TCase
    {
        const char *Existing;
        const char *Typed;
        bool Accepted;
    } cases[] = {
        {"Дверь А", "дверь а", false},   // Cyrillic letters in another case
        {"Дверь А", "ДВЕРЬ А", false},
        {"Дверь А", "Дверь А ", true},   // not the same name
        {"Дверь А", "Фасад ё", true},    // taken by another kind only
        {"Door", "DOOR", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Starts each row with a fresh library, so a name saved by an earlier row cannot cause the
        // clash. That also removes the cutting design, which is why it is added again on the next
        // line.
        W->LoadLibrary(QString());
        W->DoorLibrary()->NewDoorCutting()->SetName("Фасад Ё");
        W->aAddNew->trigger();
        SaveAs(c.Existing);
        W->aAddNew->trigger();
        // Cleared after the first save and before the second, so the box counted below can come
        // only from the name under test.
        Boxes.Clear();
        SaveAs(c.Typed);
        EXPECT_EQ(!W->Editing(), c.Accepted);
        EXPECT_EQ(Boxes.Texts(mtError).size(), c.Accepted ? 0 : 1);
        // A refused name leaves the window editing, and the next row begins by adding a design,
        // which is disabled until editing ends.
        if (W->Editing())
            W->aEditCancel->trigger();
    }
    // Renaming a design to its own name in another case is no clash.
    W->LoadLibrary(QString());
    W->aAddNew->trigger();
    SaveAs("Дверь");
    W->aEdit->trigger();
    // The check for a taken name has to leave out the design being edited. Otherwise "ДВЕРЬ" would
    // clash with its own stored name "Дверь", since case is ignored.
    SaveAs("ДВЕРЬ");
    EXPECT_FALSE(W->Editing());
    EXPECT_EQ(W->ActiveParamsAddr()->Name(), "ДВЕРЬ");
}

TEST_F(MainWindowTest, ABlankNameIsRefusedLikeATakenOne)
{
    W->aAddNew->trigger();
    SaveAs("Дверь");
    for (const char *typed : {"", "   ", "\t"}) {
        SCOPED_TRACE(typed);
        W->aEdit->trigger();
        Boxes.Clear();
        W->EditDoorName->setText(typed);
        // Apply and Save each check the name, so one pass gives the same message twice, which is
        // what the list of two texts below expects. Neither changes the working copy or ends
        // editing.
        W->aEditApply->trigger();
        W->aEditSave->trigger();
        EXPECT_TRUE(W->Editing());
        EXPECT_EQ(Boxes.Texts(mtError), QStringList(2, "Не задано наименование.\nВведите наименование!"));
        EXPECT_EQ(W->ActiveParams()->Name(), "Дверь");
        W->aEditCancel->trigger();
    }
    // After three rounds of edit, refusal and cancel the library holds its one design under its
    // old name, so no blank name reached it.
    EXPECT_EQ(LibraryNames(W->DoorLibrary()), QStringList{"Дверь"});
}

TEST_F(MainWindowTest, DeleteAsksFirstAndTheListIsSortedWithoutCase)
{
    // The names mix upper and lower case and are added out of order. Sorting by character code
    // would put both capitals first, giving Акация, Ясень, бук, вишня; the expected order places
    // бук and вишня between them.
    for (const char *n : {"бук", "Ясень", "Акация", "вишня"}) {
        W->aAddNew->trigger();
        SaveAs(n);
    }
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), (QStringList{"Акация", "бук", "вишня", "Ясень"}));
    EXPECT_EQ(W->ComboDoorsList->currentText(), "вишня");   // the one just saved
    EXPECT_EQ(W->LabelDoorIsDoor->text(), "3 / 4");

    // The answers are set anew for each deletion. No must leave all four designs in place, and the
    // text checked here also shows that the question names the selected design.
    Boxes.Answers = {mrNo};
    W->aDelete->trigger();
    EXPECT_EQ(W->DoorLibrary()->Count(), 4);
    ASSERT_EQ(Boxes.Texts(mtConfirmation), QStringList{"Удалить конструкцию \"вишня\" из библиотеки?"});

    Boxes.Answers = {mrYes};
    W->aDelete->trigger();
    EXPECT_EQ(LibraryNames(W->DoorLibrary()).size(), 3);
    EXPECT_FALSE(LibraryNames(W->DoorLibrary()).contains("вишня"));
    // After a deletion the selection goes to the first design in the sorted list, not to the
    // neighbour of the removed one, so the counter reads 1 of 3.
    EXPECT_EQ(W->ComboDoorsList->currentText(), "Акация");
    EXPECT_EQ(W->LabelDoorIsDoor->text(), "1 / 3");
}

TEST_F(MainWindowTest, AKindWithoutDesignsShowsNothingAndEveryKindHasItsPage)
{
    W->aAddNew->trigger();
    SaveAs("Дверь");
    // These two designs go straight into the library while the panel tab is shown, so the window
    // learns of them only when a tab change fills the list again. The checks below therefore
    // always switch the tab first.
    W->DoorLibrary()->NewDoorCutting()->SetName("Расстекловка 1");
    W->DoorLibrary()->NewItem<TRailParamsSlide>()->SetName("Купе 1");

    // Other kinds hold designs at this point, so an empty list shows that the filter goes by kind.
    // Adding stays enabled, as it is the way to a first design of this kind.
    W->TabControlDoorType->setCurrentIndex(1);   // frame doors: no designs of that kind yet
    EXPECT_EQ(W->LabelDoorIsDoor->text(), "0 / 0");
    EXPECT_EQ(W->ActiveParams(), nullptr);
    EXPECT_EQ(W->FrameDoorsParams()->Params(), nullptr);
    EXPECT_TRUE(W->aAddNew->isEnabled());

    W->TabControlDoorType->setCurrentIndex(4);   // sliding systems: seen and edited on their page
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), QStringList{"Купе 1"});
    EXPECT_EQ(W->LabelDoorIsDoor->text(), "1 / 1");
    EXPECT_TRUE(W->LabelNoPage->isHidden());
    EXPECT_TRUE(W->aEdit->isEnabled());
    EXPECT_TRUE(W->aMakeCopy->isEnabled());
    EXPECT_TRUE(W->aDelete->isEnabled());

    W->TabControlDoorType->setCurrentIndex(2);   // cutting doors
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), QStringList{"Расстекловка 1"});
    EXPECT_TRUE(W->LabelNoPage->isHidden());
    EXPECT_TRUE(W->aEdit->isEnabled());

    // Going back shows that visiting other tabs did not lose the panel design and that its page
    // receives parameters again after having had none.
    W->TabControlDoorType->setCurrentIndex(0);
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), QStringList{"Дверь"});
    EXPECT_TRUE(W->LabelNoPage->isHidden());
    EXPECT_NE(W->FrameDoorsParams()->Params(), nullptr);
}

// ---------------------------------------------------------------------------
// Keys, menus and long names

TEST_F(MainWindowTest, KeysWhileEditingAndTheDeleteKey)
{
    // No preview window to take the keyboard.
    TXBSDoc state("Talvenors");
    // The last argument is the default. The value false differs from it and is therefore stored; a
    // value equal to the default would be left out of the file.
    state.WriteBool("NeedShowPreview", false, true);
    state.SaveToFile(Settings.Settings + "Talvenor.xml");
    Open();
    W->show();
    QApplication::setActiveWindow(W.get());
    // Keyboard focus exists only in an active window. Without this wait focusWidget() could be
    // null, and the focus checks below would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    W->aAddNew->trigger();
    SaveAs("Дверь");

    // Tab leaves the name field for the design's fields.
    W->aEdit->trigger();
    ASSERT_EQ(QApplication::focusWidget(), W->EditDoorName);
    QTest::keyClick(W->EditDoorName, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), W->EditDoorName);
    // The receiving field itself is not named, so fields on the page may be reordered. The check
    // asks only that the focus landed somewhere inside the design's page.
    EXPECT_TRUE(W->FrameDoorsParams()->isAncestorOf(QApplication::focusWidget()));

    // Enter applies and editing goes on; Escape cancels what was applied.
    W->EditDoorName->setFocus();
    W->EditDoorName->setText("Дверь 2");
    // Return acts as Apply, not Save, so the new name is only in the working copy. That is why
    // Escape can still bring back "Дверь" below, although the change was applied.
    QTest::keyClick(W->EditDoorName, Qt::Key_Return);
    EXPECT_TRUE(W->Editing());
    EXPECT_EQ(W->ActiveParams()->Name(), "Дверь 2");
    QTest::keyClick(W->EditDoorName, Qt::Key_Escape);
    EXPECT_FALSE(W->Editing());
    EXPECT_EQ(W->ActiveParams()->Name(), "Дверь");
    EXPECT_TRUE(Boxes.Boxes.empty());

    // Delete asks first, then deletes the selected design.
    W->ComboDoorsList->setFocus();
    // The key has to take the same path as the delete action, including its question. The first
    // press is answered No and must keep the design; the second is answered Yes.
    Boxes.Answers = {mrNo};
    QTest::keyClick(W->ComboDoorsList, Qt::Key_Delete);
    EXPECT_EQ(Boxes.Texts(mtConfirmation), QStringList{"Удалить конструкцию \"Дверь\" из библиотеки?"});
    EXPECT_EQ(W->DoorLibrary()->Count(), 1);
    Boxes.Answers = {mrYes};
    QTest::keyClick(W->ComboDoorsList, Qt::Key_Delete);
    EXPECT_EQ(W->DoorLibrary()->Count(), 0);
}

TEST_F(MainWindowTest, EveryMenuItemHasAMnemonicOfItsOwnInEveryLanguage)
{
    // The language belongs to the whole program, not to the window. A destructor puts it back even
    // when a failed ASSERT leaves the test early, so later tests still find Russian texts.
    struct TReset
    {
        ~TReset() { TLocalization::SetLanguage("ru"); }
    } reset;
    // The skin menu gets its items when it is about to open. Emitting the signal fills it without
    // showing a menu; otherwise its entries would not be there to check.
    emit W->mSkins->aboutToShow();
    for (const char *code : {"ru", "en"}) {
        TLocalization::SetLanguage(code);
        // The menu bar is treated as one more menu, since its titles also share one set of access
        // keys. It is read again for each language, because a translation may move the key to
        // another letter.
        std::vector<std::pair<QString, QList<QAction *>>> menus = {{"menu bar", W->menuBar()->actions()}};
        for (QMenu *m : {W->mFile, W->mEdit, W->mSettings, W->mHelp, W->mSkins})
            menus.push_back({m->objectName(), m->actions()});
        for (const auto &[name, actions] : menus) {
            // A new set for each menu: a key has to be unique among the entries seen together, but
            // two menus may use the same one.
            QSet<QChar> keys;
            for (QAction *a : actions) {
                if (a->isSeparator())
                    continue;
                SCOPED_TRACE((QString(code) + " " + name + ": " + a->text()).toStdString());
                // A doubled ampersand is a literal character in a menu text, not a key mark, so it
                // is removed before counting. Exactly one mark must remain.
                const QString text = QString(a->text()).remove("&&");
                ASSERT_EQ(text.count('&'), 1);
                // The key is the letter after the mark, compared without case. For "Сохранить
                // &как..." that is "к". The assertion above guarantees that a mark was found.
                const QChar key = text[text.indexOf('&') + 1].toLower();
                EXPECT_TRUE(key.isLetterOrNumber());
                EXPECT_FALSE(keys.contains(key));
                keys.insert(key);
            }
        }
        if (QString(code) == "ru") {
            EXPECT_EQ(W->mFile->title(), "&Файл");
            EXPECT_EQ(W->aSaveAsLib->text(), "Сохранить &как...");
        }
    }
}

TEST_F(MainWindowTest, LongNamesAreShortenedInTheListAndTheTitleWithTheFullNameAsTip)
{
    // The name has 212 characters: 6 at the start, 200 in the middle and 6 at the end. Its
    // recognisable ends let the test see that the cut is made in the middle.
    const QString name = QString("Фасад ") + QString(200, QChar(0x0436)) + " конец";
    const QString lib = File(QString(120, 'b') + ".qdl");
    WriteLibrary(lib, {name, "Короткое"});
    Open({lib});
    ASSERT_EQ(W->ComboDoorsList->count(), 2);
    // "Короткое" sorts before "Фасад", so the long name is at index 1 although it was stored
    // first.
    W->ComboDoorsList->setCurrentIndex(1);
    const QString shown = W->ComboDoorsList->itemText(1);
    EXPECT_EQ(shown.size(), TFrmTalvenors::MaxShownNameLength);
    EXPECT_TRUE(shown.startsWith("Фасад "));
    EXPECT_TRUE(shown.endsWith(" конец"));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // The shortened text is for display only. The full name stays available as the tip of both the
    // entry and the closed list, and the design itself is untouched.
    EXPECT_EQ(W->ComboDoorsList->itemData(1, Qt::ToolTipRole).toString(), name);
    EXPECT_EQ(W->ComboDoorsList->toolTip(), name);
    EXPECT_EQ(W->ActiveParams()->Name(), name);
    EXPECT_EQ(W->ComboDoorsList->itemText(0), "Короткое");
    // The fixed part "Talvenors - []" has 14 characters and the rest is the shortened file name.
    // The name keeps its end, so the extension is still visible.
    EXPECT_LE(W->windowTitle().size(), QString("Talvenors - []").size() + TFrmTalvenors::MaxShownNameLength);
    EXPECT_TRUE(W->windowTitle().endsWith(".qdl]"));
    // Editing shows the whole name.
    W->aEdit->trigger();
    EXPECT_EQ(W->EditDoorName->text(), name);
}

// ---------------------------------------------------------------------------
// Files and the close question

TEST_F(MainWindowTest, OpensTheLibraryOfTheFirstArgumentThatIsNoSwitch)
{
    const QString lib = File("Двери.qdl");
    WriteLibrary(lib, {"Б", "А"});
    // The switch is given in capitals to show that case does not matter. The path comes second and
    // may itself begin with a slash, as absolute paths do on Unix systems, so a leading slash
    // alone cannot mark a switch.
    Open({"/NOLOGO", lib});
    EXPECT_EQ(W->DoorLibFileName(), lib);
    EXPECT_EQ(W->windowTitle(), "Talvenors - [Двери.qdl]");
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), (QStringList{"А", "Б"}));
    EXPECT_FALSE(W->DoorLibrary()->IsChanged());
    EXPECT_FALSE(W->aSaveLib->isEnabled());
    EXPECT_TRUE(W->aEdit->isEnabled());
    EXPECT_EQ(W->RecentFiles(), QStringList{lib});
    EXPECT_TRUE(Boxes.Boxes.empty());

    Open({"/nologo"});
    EXPECT_TRUE(W->DoorLibFileName().isEmpty());
    EXPECT_TRUE(Boxes.Boxes.empty());

    // A library of the command line that cannot be opened is reported once
    // the window is up (not behind the splash window).
    Open({File("missing.qdl")});
    EXPECT_TRUE(Boxes.Boxes.empty());
    W->show();
    // The message comes from the event loop after the window is shown, so events have to be
    // processed until it arrives. Checking straight after show() could come too early.
    ASSERT_TRUE(PumpUntil([&] { return !Boxes.Texts(mtError).isEmpty(); }));
    EXPECT_TRUE(Boxes.Texts(mtError)[0].contains("missing.qdl"));
}

// A failed open must leave everything as it was: file name, title, list, selection, page, preview
// and recent files. That requires reading the new file to the end before the open library is given
// up.
TEST_F(MainWindowTest, AFailedOpenIsReportedAndKeepsTheLibraryThatWasOpen)
{
    const QString lib = File("Двери.qdl");
    WriteLibrary(lib, {"Б", "А"});
    // A text file under a library's name, a library cut short, a missing file.
    const QString text = File("notes.qdl");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("not a door library");
    t.close();
    const QString cut = File("cut.qdl");
    QFile::copy(lib, cut);
    QFile c(cut);
    // Half of a real library starts like a valid file and ends too soon. It tests a failure
    // partway through reading, unlike the text file.
    ASSERT_TRUE(c.resize(c.size() / 2));
    const QString missing = File("missing.qdl");

    int updates = 0;
    TAppProviders::SetPreviewFactory([&](TXBSNode *, QWidget *) { return std::make_unique<TFakePreview>(&updates); });
    // The factory refers to the local counter, so it must not stay installed after the test. The
    // destructor removes it even when an assertion ends the test early.
    struct TRestore
    {
        ~TRestore() { TAppProviders::SetPreviewFactory(nullptr); }
    } restore;
    Open({lib});
    // Selects "Б", the second entry. If a failed open rebuilt the list and fell back to the first
    // entry, the selection check below would notice.
    W->ComboDoorsList->setCurrentIndex(1);
    W->aPreview->trigger();
    for (const QString &file : {text, cut, missing}) {
        SCOPED_TRACE(file.toStdString());
        Boxes.Clear();
        // The count is taken anew for each file, so any update caused by the failed open shows as
        // a difference, even if it passed the same design again.
        const int shown = updates;
        Boxes.Answers = {mrNo};
        Files.Queue = {file};
        W->aOpenLib->trigger();
        ASSERT_EQ(Boxes.Texts(mtError).size(), 1);
        EXPECT_TRUE(Boxes.Texts(mtError)[0].contains(QDir::toNativeSeparators(file)));
        EXPECT_EQ(W->DoorLibFileName(), lib);
        EXPECT_EQ(W->windowTitle(), "Talvenors - [Двери.qdl]");
        EXPECT_EQ(ComboTexts(W->ComboDoorsList), (QStringList{"А", "Б"}));
        EXPECT_EQ(W->ComboDoorsList->currentText(), "Б");
        ASSERT_NE(W->ActiveParams(), nullptr);
        EXPECT_EQ(W->FrameDoorsParams()->Params()->Name(), "Б");
        EXPECT_EQ(updates, shown);   // the preview keeps its design
        EXPECT_EQ(W->RecentFiles(), QStringList{lib});
        // Called directly as well: the same.
        EXPECT_FALSE(W->LoadLibrary(file));
        EXPECT_EQ(W->DoorLibrary()->Count(), 2);
        EXPECT_EQ(W->RecentFiles(), QStringList{lib});
    }
}

TEST_F(MainWindowTest, WhatReadingItsOwnSettingsLeftOutIsToldOnceTheWindowIsUp)
{
    W.reset();
    // Settings nested far deeper than the settings keep.
    QByteArray xml = "<?xml version=\"1.0\"?><Settings><FormData>";
    // One hundred elements are opened and then closed, so the file is well formed and only its
    // depth is unusual. That makes it a case for a warning, not for a damaged file.
    for (int i = 0; i < 100; ++i)
        xml += "<a>";
    for (int i = 0; i < 100; ++i)
        xml += "</a>";
    xml += "</FormData></Settings>";
    QFile f(Settings.Settings + "Settings.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    // No host made the settings: the window reads its own.
    TVtParams *host = std::exchange(VtParams, nullptr);
    Open();
    EXPECT_TRUE(Boxes.Boxes.empty());
    W->show();
    EXPECT_TRUE(PumpUntil([&] { return !Boxes.Texts(mtWarning).isEmpty(); }));
    // The window goes before the old settings are put back, so it never works with an environment
    // other than the one it started with. The recorded boxes outlive it and are checked
    // afterwards.
    W.reset();
    VtParams = host;
    // The window's environment lies in the test's folder: the later tests
    // get one without a file, as before.
    CreateAppEnvironment(QString(), false);
    ASSERT_EQ(Boxes.Texts(mtWarning).size(), 1);
    EXPECT_TRUE(Boxes.Texts(mtWarning)[0].contains("Settings.xml"));
}

// A damaged materials base is told once the window is up, naming the file,
// and not again when a chooser opens.
TEST_F(MainWindowTest, ADamagedMaterialsBaseIsToldAtStart)
{
    W.reset();
    QFile f(Settings.Settings + "Materials.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text ends inside a tag, so it is not valid XML and no entry of it can be used.
    f.write("<?xml version=\"1.0\"?><MaterialBase><Sheet");
    f.close();
    TVtParams *host = std::exchange(VtParams, nullptr);
    // The material choosers are shared by the whole program and may hold a base loaded earlier.
    // The reload makes them drop it, so the window meets the damaged file.
    ProgramMaterialChoosers().Reload();
    Open();
    W->show();
    EXPECT_TRUE(PumpUntil([&] { return !Boxes.Texts(mtError).isEmpty(); }));
    // Editing is locked while the base on disk could not be read. Saving from an editor would
    // otherwise replace the user's file with an almost empty one.
    EXPECT_FALSE(ProgramMaterialChoosers().CanEdit());
    W.reset();
    VtParams = host;
    CreateAppEnvironment(QString(), false);
    // Loads the choosers once more after the old settings are back, so the damaged base does not
    // stay in them for later tests.
    ProgramMaterialChoosers().Reload();
    ASSERT_EQ(Boxes.Texts(mtError).size(), 1);
    EXPECT_TRUE(Boxes.Texts(mtError)[0].contains("Materials.xml"));
    EXPECT_TRUE(Boxes.Texts(mtError)[0].contains("повреждён"));
}

// A fitting of the base whose size is stored as NaN is told once the window is
// up, with what the file holds, and the file keeps it.
TEST_F(MainWindowTest, ALeftOutFittingIsToldAtStart)
{
    W.reset();
    TVtParams *host = std::exchange(VtParams, nullptr);
    Open();
    // The path is asked for after Open(), because VtParams now points to the settings the new
    // window created. Before that it was null.
    const QString file = VtParams->Paths()->FAST.Path() + QStringLiteral("Furniture.config");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    {
        TXBSDoc doc;
        TXBSNode *node = doc.NodeNew("Fastener");
        node->WriteString("Material", QStringLiteral("Петля НК"));
        // The entry is complete except that its width is not a number. The warning is expected to
        // name both the fitting and this field.
        node->WriteFloat("Width", std::nan(""));
        node->WriteInteger("FurnType", TParamFurnCustom::pftPlank);
        doc.SaveToFile(file);
    }
    // The window already exists, so the fittings cache may have been filled before the file was
    // written. It is told to read again before show(), which is when the startup messages are due.
    GetFurnCache()->ContentChanged();
    W->show();
    EXPECT_TRUE(PumpUntil([&] { return !Boxes.Texts(mtWarning).isEmpty(); }));
    W.reset();
    VtParams = host;
    CreateAppEnvironment(QString(), false);
    GetFurnCache()->ContentChanged();
    ASSERT_EQ(Boxes.Texts(mtWarning).size(), 1);
    const QString told = Boxes.Texts(mtWarning)[0];
    EXPECT_TRUE(told.contains(QStringLiteral("Furniture.config")) && told.contains(QStringLiteral("«Петля НК»: Width = ")))
        << told.toStdString();
    // Leaving an entry out concerns only the fittings in memory. The file is read back to show
    // that starting the program did not remove the entry from it.
    TXBSDoc back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Count(), 1);
}

// After an unclean exit, with a materials base that leaves an entry out, the
// start tells the materials first and asks about the earlier run's copy once
// that is answered: the question never opens over the warning (a box's own
// event loop used to run the queued question above it).
TEST_F(MainWindowTest, StartUpMessagesComeOneAfterTheOther)
{
    W.reset();
    QFile f(Settings.Settings + "Materials.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One sheet has an unusable thickness and the other is good, so the base loads with a single
    // entry left out. That leads to a warning, not to the error given for a damaged file.
    f.write("<?xml version=\"1.0\"?><MaterialBase><Sheets>"
            "<Sheet><Name>Стекло</Name><Thick>NaN</Thick></Sheet>"
            "<Sheet><Name>МДФ</Name><Thick>16</Thick></Sheet>"
            "</Sheets></MaterialBase>");
    f.close();
    TVtParams *host = std::exchange(VtParams, nullptr);
    ProgramMaterialChoosers().Reload();
    Open();
    // The name of the copy depends on the settings in use, so it is asked for only after the
    // window has created its own.
    const QString copy = TFrmTalvenors::AutoSaveFileName();
    ASSERT_FALSE(copy.isEmpty());
    {
        RegisterDoorClasses();
        TDoorsLibrary lost;
        lost.NewDoorPanels()->SetName(QStringLiteral("Несохранённая"));
        // Writes the copy by hand as an interrupted run would leave it: a library document with
        // one design, plus the entry telling which library it was taken from.
        TXBSDoc doc("DoorsLibrary");
        lost.SaveToRoot(&doc);
        doc.WriteString("AutoSaveOf", QString());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        doc.SaveToFile(copy);
    }
    // The window that finds the copy: as the program starts after the exit.
    W.reset();
    Open();
    // The reopened window must look for the same file name that was written above, otherwise the
    // question could not appear and the test would wait in vain.
    ASSERT_EQ(TFrmTalvenors::AutoSaveFileName(), copy);
    // Runs while a scripted box is up. Processing events here imitates the event loop of a real
    // box, giving a queued question the chance to open above the warning, which is exactly what
    // must not happen.
    Boxes.WhileUp = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    // The answers follow the expected order of the boxes: Ok for the materials warning, then Yes
    // to take the copy back.
    Boxes.Answers = {mrOk, mrYes};
    W->show();
    W->OfferAutoSaveAfterStart();
    EXPECT_TRUE(PumpUntil([&] { return !Boxes.Texts(mtConfirmation).isEmpty(); }));
    // The result is stored now, because the window is destroyed before the checks. The shared
    // settings are restored first, so that a failed assertion below cannot leave them changed.
    const bool restored = W->DoorLibrary()->Count() == 1;
    W.reset();
    Boxes.WhileUp = nullptr;
    VtParams = host;
    CreateAppEnvironment(QString(), false);
    ProgramMaterialChoosers().Reload();
    ASSERT_EQ(Boxes.Boxes.size(), 2u);
    EXPECT_EQ(Boxes.Boxes[0].Type, mtWarning);
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(QStringLiteral("«Стекло»: поле \"Толщина\" = NaN")));
    EXPECT_EQ(Boxes.Boxes[1].Type, mtConfirmation);
    // MostUp is the largest number of boxes that were open at the same time. The value 1 means the
    // second opened only after the first was answered; the order of the boxes alone would not
    // prove that.
    EXPECT_EQ(Boxes.MostUp, 1) << "a box opened over another";
    EXPECT_TRUE(restored);
}

TEST_F(MainWindowTest, SaveOfANewLibraryAsksForAFileAndClearsTheChangedMark)
{
    W->aAddNew->trigger();
    SaveAs("Дверь");
    const QString lib = File("new.qdl");
    Files.Queue = {lib};
    // The library has no file yet, so Save acts like Save as and opens a dialog. The name chosen
    // there becomes the library's file, and later saves use it directly.
    W->aSaveLib->trigger();
    ASSERT_EQ(Files.Asked.size(), 1u);
    EXPECT_EQ(Files.Asked[0].Kind, fdkSave);
    EXPECT_EQ(W->DoorLibFileName(), lib);
    EXPECT_FALSE(W->DoorLibrary()->IsChanged());
    EXPECT_FALSE(W->aSaveLib->isEnabled());
    EXPECT_EQ(W->windowTitle(), "Talvenors - [new.qdl]");
    EXPECT_EQ(W->RecentFiles(), QStringList{lib});

    // The file is read into a separate library, so the check covers what was written and not what
    // the window holds in memory.
    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(lib));
    EXPECT_EQ(LibraryNames(&back), QStringList{"Дверь"});

    // The next save goes to the same file without a dialog.
    W->aAddNew->trigger();
    SaveAs("Дверь 2");
    W->aSaveLib->trigger();
    // Still one dialog in total, since Asked also counts the first save. The loaded count below
    // then shows that the second design reached the same file.
    EXPECT_EQ(Files.Asked.size(), 1u);
    ASSERT_TRUE(back.LoadFromFile(lib));
    EXPECT_EQ(back.Count(), 2);
}

TEST_F(MainWindowTest, AFailedSaveGivesTheSystemsReasonInTheUsersLanguage)
{
    struct TReset
    {
        ~TReset() { TLocalization::SetLanguage("ru"); }
    } reset;
    W->aAddNew->trigger();
    SaveAs("Дверь");
    // The folder is not created, so writing fails with a reason from the system that is the same
    // on each pass.
    const QString nowhere = File("no such folder/lib.qdl");
    for (const auto &[code, reason] : {std::pair{"ru", "Нет такого файла или папки"}, {"en", "No such file or folder"}}) {
        SCOPED_TRACE(code);
        TLocalization::SetLanguage(code);
        Boxes.Clear();
        Files.Queue = {nowhere};
        W->aSaveAsLib->trigger();
        ASSERT_EQ(Boxes.Texts(mtError).size(), 1);
        const QString text = Boxes.Texts(mtError)[0];
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(nowhere)));
        EXPECT_TRUE(text.endsWith(QString("\n") + reason)) << text.toStdString();
        // A failed save must not clear the changed mark or take over the file name. Otherwise the
        // user could close without a question and lose the design. It also leaves the second
        // language the same starting state.
        EXPECT_TRUE(W->DoorLibrary()->IsChanged());
        EXPECT_TRUE(W->DoorLibFileName().isEmpty());
    }
}

// A library of the earlier program may hold a design whose sheet has no
// thickness: it opens as stored, and the user is told once which designs
// build doors of none, with the file named.
TEST_F(MainWindowTest, DesignsWhoseSheetHasNoThicknessAreToldWhenTheLibraryOpens)
{
    RegisterDoorClasses();
    TDoorsLibrary old;
    old.NewDoorPanels()->SetName("Старая");
    old.NewDoorPanels()->SetName("Новая");
    // The design is looked up by name, as its place in the library is not taken for granted. The
    // cast makes sure that it is a panel design, whose material can be given a thickness of 0.
    for (int i = 0; i < old.Count(); ++i)
        if (auto *d = qobject_cast<TDoorParamsPanels *>(old.Items(i)); d && d->Name() == "Старая")
            d->Material()->SetThickness(0);
    const QString lib = File("Старая.qdl");
    old.SaveToFile(lib);

    Boxes.Clear();
    ASSERT_TRUE(W->LoadLibrary(lib));
    EXPECT_EQ(W->DoorLibrary()->Count(), 2);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    const QString told = Boxes.Boxes[0].Text;
    EXPECT_EQ(Boxes.Boxes[0].Type, mtWarning);
    // The warning must give the file, the design and the stored value, and must leave out "Новая",
    // whose thickness was not touched.
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(lib)) &&
                told.contains(QStringLiteral("Конструкция \"Старая\": Thickness = 0")) && !told.contains("Новая"))
        << told.toStdString();
}

TEST_F(MainWindowTest, TheOpenDialogStartsWhereTheLastLibraryWasTaken)
{
    const QString folder = Settings.Dir("Библиотеки/Кухни");
    QDir().mkpath(folder);
    const QString lib = folder + "/Кухни.qdl";
    WriteLibrary(lib, {"Дверь"});
    W->LoadLibrary(lib);
    // No file is queued, as only the folder in which the dialog starts is of interest here.
    W->aOpenLib->trigger();
    ASSERT_EQ(Files.Asked.size(), 1u);
    EXPECT_EQ(Files.Asked.back().InitialDir, folder);

    // The next run starts from the recent list.
    ASSERT_TRUE(Closes());
    // Clears the remembered folder, so in the next run the starting folder can come only from the
    // recent list in the state file.
    Settings.Params()->Paths()->DOORS.SavePath.clear();
    Open();
    W->aOpenLib->trigger();
    EXPECT_EQ(Files.Asked.back().InitialDir, folder);

    // A library saved elsewhere moves it there.
    const QString other = Settings.Dir("Другие");
    QDir().mkpath(other);
    W->aAddNew->trigger();
    SaveAs("Дверь 2");
    Files.Queue = {other + "/Новая.qdl"};
    // Saving under a new name has to move the starting folder too. Both dialogs are recorded, and
    // back() below picks the later one, from the open action.
    W->aSaveAsLib->trigger();
    W->aOpenLib->trigger();
    EXPECT_EQ(Files.Asked.back().InitialDir, other);
}

TEST_F(MainWindowTest, TheCloseQuestionInEveryState)
{
    const QString lib = File("lib.qdl");
    const QString unwritable = File("no such folder/lib.qdl");
    // One row describes the library at the moment of closing, the user's answers and the expected
    // result. An Answer of 0 appears where no question is expected. SaveAsFile matters only for a
    // library without a file that is answered with Yes.
    struct TCase
    {
        const char *State;
        bool Named;          // the library has a file
        bool Edit;           // a design is being edited
        bool Change;         // the library is changed
        int Answer;          // to the save question
        QString SaveAsFile;  // the Save-as dialog's choice (empty: cancelled)
        bool Closes;
        bool Asked;
        bool SavedToDisk;
    } cases[] = {
        {"unchanged", true, false, false, 0, {}, true, false, false},
        {"editing", true, true, true, 0, {}, false, false, false},
        {"changed, Cancel", true, false, true, mrCancel, {}, false, true, false},
        {"changed, No", true, false, true, mrNo, {}, true, true, false},
        {"changed, Yes", true, false, true, mrYes, {}, true, true, true},
        {"new, Yes, Save as chosen", false, false, true, mrYes, lib, true, true, true},
        {"new, Yes, Save as cancelled", false, false, true, mrYes, {}, false, true, false},
        {"new, Yes, save fails", false, false, true, mrYes, unwritable, false, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.State);
        // Removes the result of the previous row. A new library then starts without a file on
        // disk, so finding one afterwards proves that this row wrote it.
        QFile::remove(lib);
        if (c.Named) {
            WriteLibrary(lib, {"Дверь"});
            Open({lib});
        } else {
            Open();
        }
        const QDateTime before = QFileInfo(lib).lastModified();
        // Adding a design is the change. With Edit set it is left unfinished, otherwise it is
        // saved into the library under its name, but not to disk.
        if (c.Change) {
            W->aAddNew->trigger();
            if (!c.Edit)
                SaveAs("Новая");
        }
        Boxes.Clear();
        Boxes.Answers = {c.Answer};
        Files.Queue = {c.SaveAsFile};
        EXPECT_EQ(Closes(), c.Closes);
        EXPECT_EQ(!Boxes.Texts(mtConfirmation).isEmpty(), c.Asked);
        if (c.Asked) {
            // The question names the library's file. A library without one gives the same text
            // with nothing in place of the name.
            EXPECT_EQ(Boxes.Texts(mtConfirmation)[0],
                      QString("Сохранить изменения в библиотеке %1").arg(c.Named ? lib : QString()));
        }
        if (c.SavedToDisk) {
            TDoorsLibrary back;
            ASSERT_TRUE(back.LoadFromFile(lib));
            // A named library had one stored design and got a second, hence 2. A new one holds
            // only the added design, hence 1.
            EXPECT_EQ(back.Count(), c.Named ? 2 : 1);
        } else if (c.Named) {
            // When nothing should be saved, the time of the last change shows that the file was
            // not rewritten, even with the same content.
            EXPECT_EQ(QFileInfo(lib).lastModified(), before);
        }
        // Nothing is lost when the window stays: the library keeps its changes.
        if (!c.Closes && c.Change) {
            EXPECT_TRUE(W->DoorLibrary()->IsChanged());
        }
        // Ends the edit that blocked the close, so the row leaves no window in the middle of
        // editing.
        if (c.Edit)
            W->aEditCancel->trigger();
    }
}

TEST_F(MainWindowTest, NewAndOpenAskTheSameQuestionFirst)
{
    W->aAddNew->trigger();
    SaveAs("Дверь");
    const QString lib = File("other.qdl");
    WriteLibrary(lib, {"Другая"});

    Boxes.Answers = {mrCancel};
    W->aNewLib->trigger();
    EXPECT_EQ(W->DoorLibrary()->Count(), 1);
    Boxes.Answers = {mrCancel};
    Files.Queue = {lib};
    W->aOpenLib->trigger();
    EXPECT_EQ(LibraryNames(W->DoorLibrary()), QStringList{"Дверь"});
    // A file is queued but no dialog was opened: the save question comes first, and Cancel stops
    // the action before the user has to choose a file.
    EXPECT_TRUE(Files.Asked.empty());

    Boxes.Answers = {mrNo};
    Files.Queue = {lib};
    W->aOpenLib->trigger();
    EXPECT_EQ(LibraryNames(W->DoorLibrary()), QStringList{"Другая"});
    EXPECT_EQ(W->DoorLibFileName(), lib);

    // An unchanged library is replaced without a question.
    Boxes.Clear();
    W->aNewLib->trigger();
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(W->DoorLibrary()->Count(), 0);
    EXPECT_TRUE(W->DoorLibFileName().isEmpty());

    // A new library after changes given up by No starts unchanged: nothing
    // to save, no question at the close.
    W->aAddNew->trigger();
    SaveAs("Дверь");
    Boxes.Answers = {mrNo};
    W->aNewLib->trigger();
    EXPECT_EQ(W->DoorLibrary()->Count(), 0);
    // After No the new library must not inherit the changed mark of the one given up. Otherwise
    // Save would be enabled for an empty library and closing would ask again.
    EXPECT_FALSE(W->DoorLibrary()->IsChanged());
    EXPECT_FALSE(W->aSaveLib->isEnabled());
    EXPECT_FALSE(W->aSaveAsLib->isEnabled());
    Boxes.Clear();
    EXPECT_TRUE(Closes());
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// ---------------------------------------------------------------------------
// The state file and the recent list

TEST_F(MainWindowTest, TheRecentListKeepsTenFilesNoneTwiceInAnotherCase)
{
    QStringList files;
    // Twelve files go through a list that keeps ten, newest first. Files 11 down to 2 remain, and
    // files 0 and 1, the oldest, drop out.
    for (int i = 0; i < 12; ++i) {
        files << File(QString("Библиотека %1.qdl").arg(i));
        WriteLibrary(files.last(), {"Дверь"});
        W->LoadLibrary(files.last());
    }
    ASSERT_EQ(W->RecentFiles().size(), TFrmTalvenors::MaxRecentFiles);
    EXPECT_EQ(W->RecentFiles().first(), files[11]);
    EXPECT_EQ(W->RecentFiles().last(), files[2]);

    // The same file named in another letter case moves to the head once.
    const QString upper = File("БИБЛИОТЕКА 5.qdl");
    WriteLibrary(upper, {"Дверь"});
    W->LoadLibrary(upper);
    EXPECT_EQ(W->RecentFiles().size(), TFrmTalvenors::MaxRecentFiles);
    EXPECT_EQ(W->RecentFiles().first(), upper);
    EXPECT_EQ(W->RecentFiles().count(files[5]), 0);

    // The drop-down lists them in order, and a click opens one.
    emit W->mRecentFiles->aboutToShow();
    const QList<QAction *> items = W->mRecentFiles->actions();
    ASSERT_EQ(items.size(), TFrmTalvenors::MaxRecentFiles);
    // Index 0 holds the upper-case name opened last, so the former head of the list, files[11], is
    // now at index 1. Opening it from the menu moves it back to the head.
    EXPECT_EQ(items[1]->text(), QDir::toNativeSeparators(files[11]));
    items[1]->trigger();
    EXPECT_EQ(W->DoorLibFileName(), files[11]);
    EXPECT_EQ(W->RecentFiles().first(), files[11]);
}

TEST_F(MainWindowTest, TheStateFileKeepsTheRecentListAndIsReadBack)
{
    const QString a = File("a.qdl"), b = File("b.qdl");
    WriteLibrary(a, {"Дверь"});
    WriteLibrary(b, {"Дверь"});
    W->LoadLibrary(a);
    W->LoadLibrary(b);
    // Accepting the close is what writes the state file, so it has to succeed before the file is
    // read.
    ASSERT_TRUE(Closes());

    const QString state = Settings.Settings + "Talvenor.xml";
    EXPECT_EQ(TFrmTalvenors::StateFileName(), state);
    TXBSDoc doc;
    doc.LoadFromFile(state);
    EXPECT_EQ(doc.Name(), "Talvenors");
    // The list is stored as one text, newest first, with a carriage return and line feed after
    // every name, including the last. The order of lines is the order shown in the menu.
    EXPECT_EQ(doc.ReadString("RecentFiles"), b + "\r\n" + a + "\r\n");
    // Defaults are not written; the preview was not open.
    EXPECT_FALSE(doc.ReadBool("NeedShowPreview", true));
    EXPECT_EQ(doc.ReadString("CurrentSkinName"), "Default");
    EXPECT_EQ(doc.FindNode("PreviewParams"), nullptr);

    Open();
    EXPECT_EQ(W->RecentFiles(), (QStringList{b, a}));
    // The recent list comes back, but the last library is not opened by itself. Only the command
    // line or the user opens one at the start.
    EXPECT_TRUE(W->DoorLibFileName().isEmpty());
}

TEST_F(MainWindowTest, AMissingOrDamagedStateFileGivesTheDefaults)
{
    const QString state = Settings.Settings + "Talvenor.xml";
    // Three cases: no file at all, marked by a null array; a text that is not XML; and 4096 bytes
    // that are not valid UTF-8. Each must give the defaults without a message.
    const QByteArray contents[] = {QByteArray(), QByteArray("garbage"), QByteArray(4096, '\xff')};
    for (const QByteArray &bytes : contents) {
        QFile::remove(state);
        if (!bytes.isNull()) {
            // The file object ends with this block, which closes it and writes its buffer before
            // Open() reads the state.
            QFile f(state);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        Open();
        EXPECT_TRUE(W->RecentFiles().isEmpty());
        EXPECT_EQ(W->CurrentSkinName(), "Default");
        EXPECT_TRUE(Boxes.Boxes.empty());
    }
}

TEST_F(MainWindowTest, AHandEditedRecentListIsCutToTenWithoutRepeats)
{
    TXBSDoc doc("Talvenors");
    QString lines;
    // Gives f0 to f11 and then f0 and f1 again, followed by F0.QDL in capitals. Fifteen lines hold
    // twelve different names without regard to case, of which f0 to f9 are kept.
    for (int i = 0; i < 14; ++i)
        lines += QString("/libs/f%1.qdl\r\n").arg(i % 12);
    lines += "/libs/F0.QDL\r\n";
    doc.WriteString("RecentFiles", lines);
    doc.WriteBool("NeedShowPreview", false, true);
    doc.SaveToFile(Settings.Settings + "Talvenor.xml");
    Open();
    ASSERT_EQ(W->RecentFiles().size(), TFrmTalvenors::MaxRecentFiles);
    EXPECT_EQ(W->RecentFiles().first(), "/libs/f0.qdl");
    // The search ignores case, so both a second f0 and the spelling in capitals would be counted.
    // f10.qdl does not match, as it does not contain "f0.qdl".
    EXPECT_EQ(W->RecentFiles().filter("f0.qdl", Qt::CaseInsensitive).size(), 1);

    // The preview was not opened again: it stays off.
    ASSERT_TRUE(Closes());
    TXBSDoc back;
    back.LoadFromFile(Settings.Settings + "Talvenor.xml");
    // A missing entry would mean the default, a shown preview. The switched-off state therefore
    // has to be present in the file as an entry of its own.
    ASSERT_NE(back.FindNode("NeedShowPreview"), nullptr);
    EXPECT_FALSE(back.ReadBool("NeedShowPreview", true));
}

TEST_F(MainWindowTest, ASkinIsKeptByNameAndAnUnknownOneLeavesTheDefault)
{
    emit W->mSkins->aboutToShow();
    QStringList skins;
    for (QAction *a : W->mSkins->actions())
        skins << a->text();
    // At least one skin besides the default is needed, as the test chooses the second entry below.
    ASSERT_GE(skins.size(), 2);
    EXPECT_EQ(QString(skins[0]).remove('&'), "По умолчанию");
    EXPECT_TRUE(W->mSkins->actions()[0]->isChecked());
    // One of many: radio items of one exclusive group.
    ASSERT_NE(W->SkinGroup, nullptr);
    EXPECT_TRUE(W->SkinGroup->isExclusive());
    EXPECT_EQ(W->SkinGroup->actions(), W->mSkins->actions());

    W->mSkins->actions()[1]->trigger();
    // The name is remembered instead of being written into the test, because the available skins
    // depend on the system.
    const QString chosen = W->CurrentSkinName();
    EXPECT_NE(chosen, "Default");
    EXPECT_FALSE(W->mSkins->actions()[0]->isChecked());
    // Both the old mark and the group are checked: choosing one skin must uncheck the other, and
    // the group must agree with the menu.
    EXPECT_EQ(W->SkinGroup->checkedAction(), W->mSkins->actions()[1]);
    ASSERT_TRUE(Closes());
    Open();
    EXPECT_EQ(W->CurrentSkinName(), chosen);

    // Back to the style the program started with, for the other tests.
    emit W->mSkins->aboutToShow();
    W->mSkins->actions()[0]->trigger();
    EXPECT_EQ(W->CurrentSkinName(), "Default");

    TXBSDoc doc("Talvenors");
    // A state file may name a skin that this system does not have. The window then reports the
    // default as current instead of keeping the unknown name.
    doc.WriteString("CurrentSkinName", "NoSuchSkin");
    doc.SaveToFile(Settings.Settings + "Talvenor.xml");
    Open();
    EXPECT_EQ(W->CurrentSkinName(), "Default");
}

TEST_F(MainWindowTest, ClosingAMinimisedWindowAsksOnTheRestoredWindow)
{
    W->aAddNew->trigger();
    SaveAs("Дверь");
    W->showMinimized();
    ASSERT_TRUE(W->isMinimized());
    // Cancel keeps the window open, so the test can see that it was restored. A question asked by
    // a minimised window could go unnoticed.
    Boxes.Answers = {mrCancel};
    EXPECT_FALSE(Closes());
    EXPECT_FALSE(W->isMinimized());
    EXPECT_EQ(Boxes.Texts(mtConfirmation).size(), 1);
}

TEST_F(MainWindowTest, ALanguageSwitchTranslatesTheWindowButNeverTheDesignNames)
{
    // The language is shared by the whole program, so it is put back on every way out of the test,
    // including a failed assertion.
    struct TReset
    {
        ~TReset()
        {
            TLocalization::SetLanguage("ru");
            TLocalization::SetLanguage(QString());
        }
    } reset;
    // A design named like a text the catalogue translates.
    W->aAddNew->trigger();
    // The name is the same as the Russian text of the save action. If the window translated the
    // entries of the design list as well, this one would turn into "Save" below.
    SaveAs("Сохранить");
    TLocalization::SetLanguage("en");
    EXPECT_EQ(QString(W->aSaveLib->text()).remove('&'), "Save");
    EXPECT_EQ(W->TabControlDoorType->tabText(0), "Panel");
    EXPECT_EQ(W->LabelDoorName->text(), "Design name");
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), QStringList{"Сохранить"});
    // A copy is named in the language of the moment.
    W->aMakeCopy->trigger();
    // Only the added word is translated: "Сохранить" stays as the user typed it and "copy" follows
    // the current language. Cancel then drops the copy.
    EXPECT_EQ(W->EditDoorName->text(), "Сохранить copy");
    W->aEditCancel->trigger();

    TLocalization::SetLanguage("ru");
    EXPECT_EQ(QString(W->aSaveLib->text()).remove('&'), "Сохранить");
    EXPECT_EQ(W->TabControlDoorType->tabText(0), "Панельные");
    EXPECT_EQ(ComboTexts(W->ComboDoorsList), QStringList{"Сохранить"});
}

// ---------------------------------------------------------------------------
// Windows of other parts

TEST_F(MainWindowTest, WithoutAFittingsEditorTheUserIsTold)
{
    // No fittings editor is set up by this test, so the action must answer with a message instead
    // of doing nothing.
    W->aFurnDB->trigger();
    EXPECT_EQ(Boxes.Texts(mtInformation), QStringList{"Редактор базы фурнитуры пока недоступен."});
}

TEST_F(MainWindowTest, APreviewFollowsSelectionAndApplyAndKeepsItsSettings)
{
    int updates = 0;
    // The factory ignores the settings node and the parent passed to it and gives each new preview
    // the same counter.
    TAppProviders::SetPreviewFactory([&](TXBSNode *, QWidget *) { return std::make_unique<TFakePreview>(&updates); });
    struct TRestore
    {
        ~TRestore() { TAppProviders::SetPreviewFactory(nullptr); }
    } restore;
    W->aAddNew->trigger();
    SaveAs("Дверь");
    W->aPreview->trigger();
    ASSERT_NE(W->FormPreviewDoor(), nullptr);
    EXPECT_TRUE(W->aPreview->isChecked());
    // Opening the preview shows the selected design at once, which is the first update. Starting
    // to edit and typing a name add none; Apply adds the second.
    EXPECT_EQ(updates, 1);

    W->aEdit->trigger();
    W->EditDoorName->setText("Дверь 2");
    W->aEditApply->trigger();
    EXPECT_EQ(updates, 2);   // shown, then applied
    EXPECT_EQ(TFakePreview::LastName, "Дверь 2");
    W->aEditCancel->trigger();

    // The design was saved into the library but not to disk, so closing asks. No lets the close go
    // on without a file dialog.
    Boxes.Answers = {mrNo};
    ASSERT_TRUE(Closes());
    TXBSDoc state;
    state.LoadFromFile(Settings.Settings + "Talvenor.xml");
    EXPECT_EQ(state.FindNode("NeedShowPreview"), nullptr);   // shown: the default
    ASSERT_NE(state.FindNode("PreviewParams"), nullptr);
    EXPECT_EQ(state.FindNode("PreviewParams")->ReadInteger("Saved"), 1);
    // The window still exists after the accepted close but has already released its preview, after
    // letting it write its settings.
    EXPECT_EQ(W->FormPreviewDoor(), nullptr);
}

TEST_F(MainWindowTest, SettingsMenuStoresTheChosenFolders)
{
    // The folder is written with its closing slash, as Path() is compared with exactly this text.
    const QString doors = Settings.Dir("Двери") + "/";
    QDir().mkpath(doors);
    // Supplies one folder, for the first choice only. The later choices find none left, which
    // stands for a cancelled dialog.
    Boxes.Folders = {doors};
    W->aChangeDoorDir->trigger();
    EXPECT_EQ(Settings.Params()->Paths()->DOORS.Path(), doors);
    // Cancelled: nothing changes.
    W->aChangeFastDir->trigger();
    // The current folder is read and compared with the value after another cancelled choice, so
    // the test needs no knowledge of the default path.
    const QString fast = Settings.Params()->Paths()->FAST.Path();
    W->aChangeFastDir->trigger();
    EXPECT_EQ(Settings.Params()->Paths()->FAST.Path(), fast);
}

} // namespace
