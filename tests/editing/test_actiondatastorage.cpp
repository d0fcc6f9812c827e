// Remembered action data: the "ActionData" document, the environment
// sections, the string lists and a storage kept in a file.
#include "editing/ActionDataStorage.h"

#include "editing/BaseAction.h"

#include "ActionHarness.h"

#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"
#include "platform/NativeXml.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Remembers a count and a text in its data, a mode in its settings; each
// written only when it is not the default.
class TTestAction : public TBaseAction
{
public:
    // Only the view is passed, because the storage tests drive the four save and load hooks and
    // nothing else of the action.
    explicit TTestAction(IActionView *View) : TBaseAction(View, nullptr, nullptr, nullptr) {}
    // The storage files an action under this name, both as the element below the root and as the
    // section of the environment, so two classes sharing a name would read each other's values.
    QString ClassName() const override { return QStringLiteral("TTestAction"); }
    void SaveData(TXmlNode *Node) override
    {
        // The last argument is the default: a Count of 0 writes no element. With Text empty as
        // well the node stays without content, and the storage then keeps no element for the
        // class.
        Node->WriteInteger("Count", Count, 0);
        Node->WriteString("Text", Text);
    }
    void LoadData(TXmlNode *Node) override
    {
        // Counts calls, not values. A load that was skipped and a load that read zeros leave the
        // same fields, and only the counter tells them apart.
        ++DataLoads;
        Count = Node->ReadInteger("Count", 0);
        Text = Node->ReadString("Text");
    }
    // No default is given here, yet a Mode of 0 has to leave no section behind, which the first
    // test checks through Env.Section.
    void SaveSettings(TXBSNode *Node) override { Node->WriteInteger("Mode", Mode); }
    void LoadSettings(TXBSNode *Node) override
    {
        ++SettingsLoads;
        Mode = Node->ReadInteger("Mode");
    }

    int Count = 0;
    QString Text;
    int Mode = 0;
    int DataLoads = 0;
    int SettingsLoads = 0;
};

// A second class, with a name in Cyrillic.
class TOtherAction : public TTestAction
{
public:
    using TTestAction::TTestAction;
    // The Cyrillic name exercises both spellings of the key: the element is looked up by its UTF-8
    // bytes, the section by the ANSI form.
    QString ClassName() const override { return QStringLiteral("TДругое"); }
};

struct ActionData : ::testing::Test
{
    // Storages are locals of the test bodies and go before these members, so the save a storage
    // makes on destruction still finds the folder and Env alive.
    QTemporaryDir Dir;
    TAppEnvironment Env{QString(), false};
    TFakeActionView View;

    QString Path(const char *Name) const { return Dir.filePath(QString::fromUtf8(Name)); }
    QByteArray ReadFile(const char *Name) const
    {
        QFile f(Path(Name));
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and compile
        // only in void functions. WriteFile below is void and can use ASSERT, though that leaves
        // just the helper and not the test.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void WriteFile(const char *Name, const QByteArray &Bytes) const
    {
        QFile f(Path(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
};

} // namespace

TEST_F(ActionData, NothingWrittenLeavesNeitherElementNorSection)
{
    TActionDataStorage storage(QString(), &Env);
    TTestAction action{&View};
    storage.SaveAction(&action);
    EXPECT_EQ(storage.Root().NodeCount(), 0);
    // The false asks for a lookup without creation. A lookup that made the section would spoil the
    // very thing being checked.
    EXPECT_EQ(Env.Section("TTestAction", false), nullptr);

    TTestAction fresh{&View};
    storage.LoadAction(&fresh);
    // With nothing stored the load hooks are not called, so a fresh action keeps the values its
    // fields were initialised with.
    EXPECT_EQ(fresh.DataLoads, 0);
    EXPECT_EQ(fresh.SettingsLoads, 0);
}

TEST_F(ActionData, ValuesPassToTheNextActionOfTheClass)
{
    TActionDataStorage storage(QString(), &Env);
    TTestAction first{&View};
    first.Count = 3;
    first.Text = QStringLiteral("Фасад");
    first.Mode = 2;
    storage.SaveAction(&first);
    TOtherAction other{&View};
    // Only Count is set, so Mode stays 0: this class ends up with an element but without a
    // section.
    other.Count = 7;
    storage.SaveAction(&other);

    // The element name is matched as UTF-8 and the section name as ANSI. Mixing up the two
    // conversions would go unnoticed with the Latin class name alone.
    EXPECT_TRUE(storage.Root().FindNode(QStringLiteral("TДругое").toUtf8()));
    EXPECT_EQ(Env.Section(UnicodeToAnsi(QStringLiteral("TДругое")), false), nullptr) << "settings left empty";
    TXBSNode *section = Env.Section("TTestAction", false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->ReadInteger("Mode"), 2);

    TTestAction next{&View};
    storage.LoadAction(&next);
    EXPECT_EQ(next.Count, 3);
    EXPECT_EQ(next.Text, QStringLiteral("Фасад"));
    EXPECT_EQ(next.Mode, 2);
    TOtherAction nextOther{&View};
    storage.LoadAction(&nextOther);
    EXPECT_EQ(nextOther.Count, 7);
    // Data and settings are loaded independently: the stored Count was read, while LoadSettings
    // was skipped for want of a section.
    EXPECT_EQ(nextOther.SettingsLoads, 0);

    // Saving again replaces what was there; back to defaults removes both.
    first.Count = 0;
    // Count and Mode are back at their defaults but Text is still set, so the element survives
    // with Text alone and the next load reads Count as its default 0. Clearing Text further down
    // removes the last value, and the element goes with it.
    first.Mode = 0;
    storage.SaveAction(&first);
    TTestAction last{&View};
    storage.LoadAction(&last);
    EXPECT_EQ(last.Count, 0);
    EXPECT_EQ(last.Text, QStringLiteral("Фасад"));
    first.Text.clear();
    storage.SaveAction(&first);
    EXPECT_FALSE(storage.NodeByName(QStringLiteral("TTestAction"), false));
    EXPECT_EQ(Env.Section("TTestAction", false), nullptr);
}

TEST_F(ActionData, StringLists)
{
    TActionDataStorage storage(QString(), &Env);
    TActionDataStorageList *recent = storage.GetStringList(QStringLiteral("Recent"));
    // One name gives one list object. Two objects for the same element would overwrite each
    // other's text when flushed.
    EXPECT_EQ(storage.GetStringList(QStringLiteral("Recent")), recent);
    EXPECT_NE(storage.GetStringList(QStringLiteral("recent")), recent) << "names are case-sensitive";
    EXPECT_TRUE(storage.NodeByName(QStringLiteral("Recent"), false)) << "the element is made with the list";

    // Add returns the sorted position, not the order of arrival: "b" goes to 0, then "a" sorts
    // before it and takes 0, pushing "b" to 1. The second "b" therefore reports 1, the place of
    // the one already there.
    EXPECT_EQ(recent->Add(QStringLiteral("b")), 0);
    EXPECT_EQ(recent->Add(QStringLiteral("a")), 0);
    EXPECT_EQ(recent->Add(QStringLiteral("b")), 1) << "a repeat is not added";
    EXPECT_EQ(recent->Count(), 2);
    EXPECT_EQ(recent->Text(), QStringLiteral("a\r\nb\r\n"));
    // Entries live in the list object, and Flush writes them to the element as one text with CR LF
    // after each line.
    recent->Flush();
    EXPECT_EQ(storage.NodeByName(QStringLiteral("Recent"), false).ValueAsString(), QStringLiteral("a\r\nb\r\n"));

    // A list made over an element reads it at any line end, sorted, repeats dropped.
    storage.NodeByName(QStringLiteral("Old"), true).SetValueAsString(QStringLiteral("z\r\ny\nz\r"));
    // The element has to be filled before the first request, as the list takes its text when it is
    // made. The text splits at CR LF, LF and CR into z, y, z, which leaves y at 0 and z at 1.
    TActionDataStorageList *old = storage.GetStringList(QStringLiteral("Old"));
    ASSERT_EQ(old->Count(), 2);
    EXPECT_EQ(old->Strings(0), QStringLiteral("y"));
    EXPECT_EQ(old->IndexOf(QStringLiteral("z")), 1);
    old->Delete(0);
    // One entry is left after the first Delete, so index 5 is out of range. It raises and leaves
    // the list as it was, which the text check after it confirms.
    EXPECT_THROW(old->Delete(5), EListError);
    EXPECT_EQ(old->Text(), QStringLiteral("z\r\n"));
}

TEST_F(ActionData, FileBytesAndReload)
{
    {
        TActionDataStorage storage(Path("data.xml"), &Env);
        TTestAction action{&View};
        action.Count = 3;
        action.Text = QStringLiteral("Фасад");
        storage.SaveAction(&action);
        TActionDataStorageList *list = storage.GetStringList(QStringLiteral("Recent"));
        list->Add(QStringLiteral("b"));
        list->Add(QStringLiteral("a"));
        // Saved, lists flushed, when the storage goes.
    }
    // Elements stand in the order they were made: the action was saved before the list was asked
    // for. The list's lines are sorted although "b" was added first, and their CR characters reach
    // the file unescaped.
    EXPECT_EQ(ReadFile("data.xml"), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<ActionData>\n"
                                               "  <TTestAction>\n"
                                               "    <Count>3</Count>\n"
                                               "    <Text>Фасад</Text>\n"
                                               "  </TTestAction>\n"
                                               "  <Recent>a\r\nb\r\n</Recent>\n"
                                               "</ActionData>\n"));

    // Reads the file in its constructor, which is why the first storage sits in a scope of its
    // own: the file is written only when that one goes.
    TActionDataStorage again(Path("data.xml"), &Env);
    TTestAction action{&View};
    again.LoadAction(&action);
    EXPECT_EQ(action.Count, 3);
    EXPECT_EQ(again.GetStringList(QStringLiteral("Recent"))->Count(), 2);
}

TEST_F(ActionData, LoadForcesTheRootAndDropsWhatCannotBeRead)
{
    WriteFile("other.xml", "<Something><TTestAction><Count>4</Count></TTestAction></Something>");
    WriteFile("bad.xml", "<ActionData><TTestAction><Count>4</Count>");
    TActionDataStorage storage(Path("other.xml"), &Env);
    // The foreign root is renamed and its children are kept, so the Count of 4 inside it can still
    // be loaded.
    EXPECT_EQ(storage.Root().Name(), QByteArray("ActionData"));
    TTestAction action{&View};
    storage.LoadAction(&action);
    EXPECT_EQ(action.Count, 4);

    // The storage still holds the content of other.xml on the first pass. A count of 0 thus shows
    // that a failed load empties the document instead of leaving the old one in place; bad.xml has
    // no closing tag for its root.
    for (const char *name : {"bad.xml", "missing.xml"}) {
        storage.LoadFromFile(Path(name));
        EXPECT_EQ(storage.Root().Name(), QByteArray("ActionData")) << name;
        EXPECT_EQ(storage.Root().NodeCount(), 0) << name;
    }
    // Gives Clear something to remove, since the loop left the root empty.
    storage.NodeByName(QStringLiteral("X"), true);
    storage.Clear();
    EXPECT_EQ(storage.Root().NodeCount(), 0);
}

TEST_F(ActionData, FailedSaveOnDestructionIsNotRaised)
{
    // The folder of the file does not exist: the save fails when the storage
    // goes, which must neither raise nor leak its lists.
    auto storage = std::make_unique<TActionDataStorage>(Path("none/data.xml"), &Env);
    TTestAction action{&View};
    action.Count = 1;
    storage->SaveAction(&action);
    // An entry not yet flushed makes the destructor do both of its jobs, flushing the list and
    // saving, with the save bound to fail.
    storage->GetStringList(QStringLiteral("Recent"))->Add(QStringLiteral("a"));
    EXPECT_THROW(storage->SaveToFile(storage->FileName()), Exception) << "an explicit save reports it";
    // Destructors are noexcept by default in C++, so an exception leaving this one would end the
    // whole test program rather than fail a single check.
    EXPECT_NO_THROW(storage.reset());
}
