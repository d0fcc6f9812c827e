// The document-window base: creation numbers, the host's notices and the
// save question on close.
#include "Child2DHarness.h"

#include "core/MessageDialogs.h"

#include <gtest/gtest.h>

namespace {

// A document window whose content and save the test decides.
class TTestChild : public TCustomChild
{
public:
    using TCustomChild::TCustomChild;
    // Returned as is by ContentChanged; the tests set it to say whether there is anything to save.
    bool Changed = false;
    bool SaveResult = false;
    QStringList Saves;
    bool ContentChanged() const override { return Changed; }
    // Logs the call before answering, so a save that reports false still appears in Saves; the
    // file name is ignored and nothing is written.
    bool SaveToFile(bool SaveAs, const QString &) override
    {
        Saves << (SaveAs ? QStringLiteral("save as") : QStringLiteral("save"));
        return SaveResult;
    }
};

struct ChildForm : ::testing::Test, TChild2DFixture
{
};

} // namespace

TEST_F(ChildForm, NumbersAcrossKindsAndTheHostsNotices)
{
    // The three windows come up in turn, two on the stack and one from the fixture, and only
    // differences and a lower bound are checked, so it does not matter how far the numbering has
    // run.
    TTestChild a(&Host);
    a.setObjectName(QStringLiteral("A"));
    // The name must be set first, since the host's log line quotes it. Window c never gets this
    // call yet has its number, so numbering does not depend on it.
    a.AfterConstruction();
    TChild2D *b = NewWindow();
    TTestChild c(&Host);
    EXPECT_EQ(b->UID(), a.UID() + 1);
    EXPECT_EQ(c.UID(), b->UID() + 1);
    EXPECT_GE(a.UID(), 1);
    // Panel and store come from the host; the drawing information is empty.
    EXPECT_EQ(a.Params(), &Host.Panel);
    EXPECT_NE(b->Params(), a.Params());
    EXPECT_EQ(a.DataStorage(), &Host.Storage);
    ASSERT_TRUE(a.DrawingInfo());
    EXPECT_TRUE(Host.Log.contains(QStringLiteral("ChildCreated A")));

    // One notice per caption change.
    Host.Log.clear();
    a.setWindowTitle(QStringLiteral("План"));
    a.setWindowTitle(QStringLiteral("План"));
    a.setWindowTitle(QStringLiteral("Фасад"));
    EXPECT_EQ(Host.Only({"ChildCaptionChanged"}), (QStringList{"ChildCaptionChanged План", "ChildCaptionChanged Фасад"}));

    // Activation tells the host twice; destruction tells it, then UpdateActions last.
    Host.Log.clear();
    a.MdiActivated();
    EXPECT_EQ(Host.Only({"ChildActivated", "UpdateActions"}), (QStringList{"ChildActivated A", "UpdateActions"}));
    EXPECT_EQ(Host.Panel.Activations, 1);
    Host.Log.clear();
    {
        // The inner scope makes the destructor run before the log is read.
        TTestChild d(&Host);
        d.setObjectName(QStringLiteral("D"));
    }
    EXPECT_EQ(Host.Only({"ChildDestroying", "UpdateActions"}), (QStringList{"ChildDestroying D", "UpdateActions"}));
}

TEST_F(ChildForm, CloseAsksToSaveOnlyWhatChanged)
{
    struct TCase
    {
        const char *Name;
        bool Changed;
        QString File;
        int Answer;
        bool SaveResult;
        bool Closes;
        const char *Question;   // empty: none asked
        const char *Save;       // what was called, empty: nothing
    };
    // Unescaped, the path has a double backslash after the .vlb file and a single one further in.
    // The question quotes only what stands before the double one, /data/Модели.vlb.
    const QString lib = QStringLiteral("/data/Модели.vlb\\\\Кухни\\План.ldw");
    const QString plain = QStringLiteral("/data/План.ldw");
    // An unchanged window closes although the prepared answer is mrCancel, so that answer plays no
    // part. After mrSave or mrSaveAs the result of SaveToFile decides: false keeps the window
    // open.
    const TCase cases[] = {
        {"unchanged", false, plain, mrCancel, false, true, "", ""},
        {"no", true, plain, mrNo, false, true, "Сохранить изменения в файле \"Окно\"?", ""},
        {"cancel", true, plain, mrCancel, false, false, "Сохранить изменения в файле \"Окно\"?", ""},
        {"save cancelled", true, plain, mrSave, false, false, "Сохранить изменения в файле \"Окно\"?", "save"},
        {"saved", true, plain, mrSave, true, true, "Сохранить изменения в файле \"Окно\"?", "save"},
        {"library save as", true, lib, mrSaveAs, true, true,
         "Файл \"Окно\" открыт из библиотеки /data/Модели.vlb \r\nСохранить?", "save as"},
        {"library save as cancelled", true, lib, mrSaveAs, false, false,
         "Файл \"Окно\" открыт из библиотеки /data/Модели.vlb \r\nСохранить?", "save as"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestChild w(&Host);
        w.setWindowTitle(QStringLiteral("Окно"));
        w.SetFileName(c.File);
        w.Changed = c.Changed;
        w.SaveResult = c.SaveResult;
        w.show();
        // Boxes belongs to the fixture and outlives each window, so an earlier case's question
        // would otherwise be counted here.
        Boxes.Texts.clear();
        Boxes.Answer = c.Answer;
        EXPECT_EQ(w.close(), c.Closes);
        EXPECT_EQ(Boxes.Texts, *c.Question ? QStringList{QString::fromUtf8(c.Question)} : QStringList());
        EXPECT_EQ(w.Saves, *c.Save ? QStringList{QString::fromUtf8(c.Save)} : QStringList());
    }
}
