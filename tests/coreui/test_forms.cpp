/*
 * Builds a window and a frame with Russian literals and checks how their texts follow the language
 * chosen through TLocalization. The literals set in the constructors are translated by the base
 * classes, while the texts composed at run time are set again in GTTranslate, which also counts
 * its calls. A test picks a language, creates or shows a window, then compares its texts with the
 * Russian or the English set. The order matters: a window made before the choice is translated by
 * SetLanguage, one made after it by its first show or by TranslateComponents. Language and
 * catalogue folder are shared by the whole process, so the fixture resets them around each test.
 */
#include "core/Localization.h"
#include "core/ui/Forms.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtEndian>

#include <gtest/gtest.h>

#include "MoFile.h"

#include <map>
#include <memory>
#include <string>

namespace {

// A frame with a text of its own and one it composes at run time.
class TTestFrame : public TFrame
{
public:
    explicit TTestFrame(QWidget *parent = nullptr) : TFrame(parent)
    {
        auto *l = new QVBoxLayout(this);
        Caption = new QLabel(QStringLiteral("Дата"), this);
        // Starts empty and gets its text only from GTTranslate, so an empty label means that the
        // frame was not translated yet.
        Composed = new QLabel(this);
        l->addWidget(Caption);
        l->addWidget(Composed);
    }
    // Composes the whole text anew from the Russian source on each call, so a second switch does
    // not work on a text already translated. In English it gives "File version  1.0".
    void GTTranslate() override
    {
        ++GTCalls;
        Composed->setText(TranslateText("Версия файла") + QStringLiteral("  1.0"));
    }
    QLabel *Caption;
    QLabel *Composed;
    int GTCalls = 0;
};

// A window built the way the program's windows are: Russian literals in the
// constructor, run-time texts in GTTranslate.
class TTestForm : public TForm
{
public:
    explicit TTestForm(QWidget *parent = nullptr) : TForm(parent)
    {
        setWindowTitle(QStringLiteral("О программе"));
        auto *l = new QVBoxLayout(this);
        Label = new QLabel(QStringLiteral("Общий ход выполнения"), this);
        Label->setToolTip(QStringLiteral("Загрузка..."));
        Info = new QLabel(this);
        Button = new QPushButton(QStringLiteral("Отмена"), this);
        Group = new QGroupBox(QStringLiteral("Информация"), this);
        Edit = new QLineEdit(QStringLiteral("Да"), this);   // the user's text
        // The hint is the program's text, so it is translated, unlike the entry itself.
        Edit->setPlaceholderText(QStringLiteral("Нет"));
        Combo = new QComboBox(this);
        // The list is not editable, so its items count as the program's own texts.
        // EditableComboItemsAreTheUsers checks the opposite case.
        Combo->addItems({QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Все")});
        Tabs = new QTabWidget(this);
        Tabs->addTab(new QWidget, QStringLiteral("Ошибка"));
        Tabs->addTab(new QWidget, QStringLiteral("Предупреждение"));
        Action = new QAction(QStringLiteral("Сохранить как..."), this);
        Button->addAction(Action);
        Frame = new TTestFrame(this);
        for (QWidget *w : std::initializer_list<QWidget *>{Label, Info, Button, Group, Edit, Combo, Tabs, Frame})
            l->addWidget(w);
    }
    void GTTranslate() override
    {
        ++GTCalls;
        // The pattern has nothing to translate; only the inserted word changes: "Date: 3" in
        // English, "Datum: 3" with the test catalogue.
        Info->setText(TranslateFormat("%s: %d", TranslateText("Дата"), 3));
    }
    QLabel *Label, *Info;
    QPushButton *Button;
    QGroupBox *Group;
    QLineEdit *Edit;
    QComboBox *Combo;
    QTabWidget *Tabs;
    QAction *Action;
    TTestFrame *Frame;
    int GTCalls = 0;
};

// Resets before the test as well as after it, so that a language left by other tests in the same
// process does not matter.
class FormsTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // Drops the temporary folder that the catalogue test sets, before a language is chosen
        // again.
        TLocalization::SetCatalogueFolder(QString());
        // The empty code alone leaves translated windows as they are, as
        // EmptyCodeLeavesLaterWindowsUntranslated shows, so Russian is chosen first and the choice
        // is cleared after it.
        TLocalization::SetLanguage(QStringLiteral("ru"));
        TLocalization::SetLanguage(QString());
    }
};

// Info and Composed are left out on purpose: they are empty in a window not translated yet, and
// this check serves such windows as well as those switched back to Russian.
void ExpectRussian(const TTestForm &f)
{
    EXPECT_EQ(f.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(f.Label->text(), QStringLiteral("Общий ход выполнения"));
    EXPECT_EQ(f.Label->toolTip(), QStringLiteral("Загрузка..."));
    EXPECT_EQ(f.Button->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(f.Group->title(), QStringLiteral("Информация"));
    EXPECT_EQ(f.Edit->placeholderText(), QStringLiteral("Нет"));
    EXPECT_EQ(f.Combo->itemText(2), QStringLiteral("Все"));
    EXPECT_EQ(f.Tabs->tabText(1), QStringLiteral("Предупреждение"));
    EXPECT_EQ(f.Action->text(), QStringLiteral("Сохранить как..."));
    EXPECT_EQ(f.Frame->Caption->text(), QStringLiteral("Дата"));
}

// Also checks Info and Composed, so it passes only if GTTranslate ran for both the window and its
// frame.
void ExpectEnglish(const TTestForm &f)
{
    EXPECT_EQ(f.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(f.Label->text(), QStringLiteral("Overall progress"));
    EXPECT_EQ(f.Label->toolTip(), QStringLiteral("Loading..."));
    EXPECT_EQ(f.Button->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(f.Group->title(), QStringLiteral("Information"));
    EXPECT_EQ(f.Edit->placeholderText(), QStringLiteral("No"));
    EXPECT_EQ(f.Combo->itemText(0), QStringLiteral("Yes"));
    EXPECT_EQ(f.Combo->itemText(2), QStringLiteral("All"));
    EXPECT_EQ(f.Tabs->tabText(0), QStringLiteral("Error"));
    EXPECT_EQ(f.Tabs->tabText(1), QStringLiteral("Warning"));
    EXPECT_EQ(f.Action->text(), QStringLiteral("Save as..."));
    EXPECT_EQ(f.Frame->Caption->text(), QStringLiteral("Date"));
    EXPECT_EQ(f.Info->text(), QStringLiteral("Date: 3"));
    EXPECT_EQ(f.Frame->Composed->text(), QStringLiteral("File version  1.0"));
    // What the user typed is never translated.
    EXPECT_EQ(f.Edit->text(), QStringLiteral("Да"));
}

TEST_F(FormsTest, WindowCreatedBeforeAnyLanguageIsTranslatedBySetLanguage)
{
    TTestForm f;
    f.show();
    ExpectRussian(f);
    EXPECT_FALSE(f.Translated());
    // Showing a window while no language is chosen must not count as its translation, or the
    // switch below would not be the first one.
    EXPECT_EQ(f.GTCalls, 0);

    TLocalization::SetLanguage(QStringLiteral("en"));
    ExpectEnglish(f);
    EXPECT_TRUE(f.Translated());
    EXPECT_EQ(f.GTCalls, 1);
    // The Russian source stays available after the translation, by widget and property. Tabs are
    // named by their index from zero, so "tab:1" is the second one.
    EXPECT_EQ(SourceText(f.Label, QStringLiteral("text")), QStringLiteral("Общий ход выполнения"));
    EXPECT_EQ(SourceText(f.Tabs, QStringLiteral("tab:1")), QStringLiteral("Предупреждение"));
}

TEST_F(FormsTest, WindowCreatedAfterSetLanguageTranslatesItselfBeforeShowing)
{
    TLocalization::SetLanguage(QStringLiteral("en"));
    TTestForm f;
    EXPECT_FALSE(f.Translated());   // the constructor of the derived window is still building
    f.show();
    EXPECT_TRUE(f.Translated());
    ExpectEnglish(f);
    EXPECT_EQ(f.GTCalls, 1);
    // The window's first show takes its frame along, and the frame's own show must not translate
    // it a second time.
    EXPECT_EQ(f.Frame->GTCalls, 1);
    f.hide();
    f.show();
    EXPECT_EQ(f.GTCalls, 1);   // once, not on every show
}

TEST_F(FormsTest, SwitchingBackAndForthStartsFromTheRussianTexts)
{
    // A catalogue in which a translation is itself a key of the other one:
    // translating the shown text instead of the source would give "Wrong".
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("xx/LC_MESSAGES"));
    // The folder under the catalogue root is the language code, so "xx" here is what SetLanguage
    // gets below.
    QFile mo(dir.filePath("xx/LC_MESSAGES/default.mo"));
    ASSERT_TRUE(mo.open(QIODevice::WriteOnly));
    mo.write(MakeMo({{"Отмена", "Abbrechen"}, {"Cancel", "Wrong"}, {"Дата", "Datum"}}));
    // Closed first, so that the bytes are on disk when the catalogue is read.
    mo.close();
    TLocalization::SetCatalogueFolder(dir.path());

    TLocalization::SetLanguage(QStringLiteral("en"));
    TTestForm f;
    // Translates without showing the window. This is the first of the GTTranslate calls counted at
    // the end.
    f.TranslateComponents();
    EXPECT_EQ(f.Button->text(), QStringLiteral("Cancel"));

    TLocalization::SetLanguage(QStringLiteral("xx"));
    EXPECT_EQ(f.Button->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(f.Frame->Caption->text(), QStringLiteral("Datum"));
    // No translation in this catalogue: the Russian text, not the English one.
    EXPECT_EQ(f.Label->text(), QStringLiteral("Общий ход выполнения"));
    EXPECT_EQ(f.Info->text(), QStringLiteral("Datum: 3"));

    TLocalization::SetLanguage(QStringLiteral("ru"));
    ExpectRussian(f);
    TLocalization::SetLanguage(QStringLiteral("en"));
    ExpectEnglish(f);
    // One call from TranslateComponents and one for each switch after it: xx, ru, en. The first
    // switch to English came before the window existed and does not count.
    EXPECT_EQ(f.GTCalls, 4);
    // Frames refresh their run-time texts on a switch too.
    EXPECT_EQ(f.Frame->GTCalls, 4);
}

TEST_F(FormsTest, EmptyCodeLeavesLaterWindowsUntranslated)
{
    TLocalization::SetLanguage(QStringLiteral("en"));
    TTestForm before;
    before.show();
    TLocalization::SetLanguage(QString());
    TTestForm after;
    after.show();
    ExpectRussian(after);
    EXPECT_FALSE(after.Translated());
    // The window already translated keeps its English texts: the empty code does not turn it back.
    ExpectEnglish(before);

    // The next language translates the untranslated window for the first time
    // and the translated one from its sources.
    TLocalization::SetLanguage(QStringLiteral("en"));
    ExpectEnglish(after);
    ExpectEnglish(before);
}

TEST_F(FormsTest, TextsChangedByCodeBelongToTheCode)
{
    TLocalization::SetLanguage(QStringLiteral("en"));
    TTestForm f;
    f.show();
    // The label no longer shows what the translation put there, so the switch must not write the
    // Russian source over it. The untouched button still goes back to Russian.
    f.Label->setText(QStringLiteral("42 %"));
    TLocalization::SetLanguage(QStringLiteral("ru"));
    EXPECT_EQ(f.Label->text(), QStringLiteral("42 %"));
    EXPECT_EQ(f.Button->text(), QStringLiteral("Отмена"));
}

TEST_F(FormsTest, FrameAddedLaterTranslatesItselfWhenShown)
{
    TLocalization::SetLanguage(QStringLiteral("en"));
    TTestForm f;
    f.show();
    // The window was translated when it was shown, so a frame added now has missed that and
    // depends on its own show.
    auto *extra = new TTestFrame(&f);
    EXPECT_EQ(extra->Caption->text(), QStringLiteral("Дата"));
    extra->show();
    EXPECT_TRUE(extra->Translated());
    EXPECT_EQ(extra->Caption->text(), QStringLiteral("Date"));
    EXPECT_EQ(extra->Composed->text(), QStringLiteral("File version  1.0"));
    EXPECT_EQ(extra->GTCalls, 1);
}

TEST_F(FormsTest, EveryWindowTranslatesItselfOnly)
{
    auto owner = std::make_unique<TTestForm>();
    auto *child = new TTestForm(owner.get());   // a window owned by another one
    // The list holds owned windows too, in the order of their creation.
    EXPECT_EQ(TForm::Forms(), (QList<TForm *>{owner.get(), child}));

    TLocalization::SetLanguage(QStringLiteral("en"));
    ExpectEnglish(*owner);
    ExpectEnglish(*child);
    // A count of 2 for either window would mean that the owner's translation also went down into
    // the window it owns.
    EXPECT_EQ(owner->GTCalls, 1);
    EXPECT_EQ(child->GTCalls, 1);
    EXPECT_EQ(child->Frame->GTCalls, 1);

    // Deleting the child takes it off its owner's list of children as well, so the owner does not
    // delete it again below.
    delete child;
    EXPECT_EQ(TForm::Forms(), (QList<TForm *>{owner.get()}));
    owner.reset();
    EXPECT_TRUE(TForm::Forms().isEmpty());
    TLocalization::SetLanguage(QStringLiteral("ru"));   // no dangling window is touched
}

TEST_F(FormsTest, EditableComboItemsAreTheUsers)
{
    TLocalization::SetLanguage(QStringLiteral("en"));
    TTestForm f;
    auto *combo = new QComboBox(&f);
    // This is the only difference that matters here: the same word in the fixed list of the window
    // becomes "Yes".
    combo->setEditable(true);
    combo->addItem(QStringLiteral("Да"));
    f.TranslateComponents();
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Да"));
    EXPECT_EQ(f.Combo->itemText(0), QStringLiteral("Yes"));
}

} // namespace
