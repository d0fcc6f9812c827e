// Value lists on real files in a temporary PathTXT folder: the file format
// (Windows-1251, byte-order marks, characters the code page lacks), the
// picker's results, what OK, Cancel and "Открыть" write, a file that cannot
// be written, the keys of the list and the position group dialog.
#include "draft2d/editor/Form47_19.h"
#include "draft2d/editor/GetMaterial.h"

#include "NullDialogs.h"
#include "TempSettings.h"
#include "core/VorFileDialog.h"
#include "core/VorParamsPaths.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

// Queues Fn for the next modal dialog, so it has to be called before the code that opens one. The
// zero timer fires only once an event loop runs, which here is the dialog's own; by then the
// dialog is the active modal widget and is cast to T. An ASSERT inside Fn leaves Fn alone, not the
// test.
template <class T>
void VlOnModal(std::function<void(T &)> Fn)
{
    QTimer::singleShot(0, [Fn] {
        auto *d = dynamic_cast<T *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        Fn(*d);
        // Fn may return early or leave the dialog open on purpose. Without this the modal loop
        // would never end and the call that opened the dialog would never return.
        if (d->isVisible())
            d->reject();
    });
}

// Answers file dialogs without showing one. It installs itself for its own lifetime and puts the
// previous runner back at the end, so an instance must exist before the key that opens the dialog
// is pressed, and nested instances must end in reverse order.
class TValueListFiles : public IFileDialogRunner
{
public:
    TValueListFiles() { FPrevious = SetFileDialogRunner(this); }
    ~TValueListFiles() override { SetFileDialogRunner(FPrevious); }
    // A copy would restore the runner a second time, while the first object is still meant to be
    // installed.
    TValueListFiles(const TValueListFiles &) = delete;
    TValueListFiles &operator=(const TValueListFiles &) = delete;
    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &) override
    {
        Asked.push_back(Setup);
        // An empty queue answers as a cancelled dialog. The request is recorded before this check,
        // so Asked counts refused calls too.
        if (Queue.empty())
            return false;
        Files = QStringList{Queue.front()};
        Queue.pop_front();
        return true;
    }
    std::deque<QString> Queue;
    std::vector<TFileDialogSetup> Asked;

private:
    IFileDialogRunner *FPrevious;
};

QStringList VlEntries(const TFormGetMaterial &F)
{
    QStringList out;
    for (int i = 0; i < F.ListBox->count(); ++i)
        out << F.ListBox->item(i)->text();
    return out;
}

// A folder of value lists for each test. File names are appended to Folder directly, which is why
// it ends with a slash.
class ValueList : public ::testing::Test
{
protected:
    ValueList()
    {
        Folder = Settings.Dir(QStringLiteral("texts")) + QLatin1Char('/');
        QDir().mkpath(Folder);
        // EditListDialog and LoadList take no folder; this setting is what leads them to the files
        // the tests write and read.
        Settings.Params()->Paths()->TXT.SetPath(Folder);
    }
    // A failed ASSERT here returns from Write only; the calling test goes on and fails at its own
    // checks.
    void Write(const QString &Name, const QByteArray &Bytes)
    {
        QFile f(Folder + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    // A missing file and an empty one both give an empty array, so a test that expects an empty
    // file has to check its existence as well.
    QByteArray Read(const QString &Name)
    {
        QFile f(Folder + Name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TTempSettings Settings;
    QString Folder;
};

} // namespace

// Each row is decoded, compared, and encoded again in the encoding that was found. The entries
// must survive that second trip in each row, the bytes only where RoundTrip is set.
TEST(ValueListFormat, DecodeAndEncode)
{
    const QByteArray cyr = QByteArray("\xD0\xE0\xE7\xF0\xE0\xE1.|\xCF\xF0\xEE\xE2.\r\n\r\nB\r\n");
    // A break ends an entry, and CR LF counts as one break. So "a\r\r\nb\n\n\rc\r" reads as a,
    // empty, b, empty, empty, c, and the last CR adds no seventh entry.
    const struct
    {
        const char *Name;
        // Rows with zero bytes inside pass an explicit length, since a plain char pointer would
        // end at the first zero: the "a" row in UTF-16 has 2 bytes of mark, 2 of letter and 4 of
        // CR LF, 8 in all. The literal is split before "a" because a hex escape would take that
        // letter as a further digit.
        QByteArray Bytes;
        TValueListEncoding Enc;
        QStringList Entries;
        // False where reading loses something the writer can't give back: the kind of line end, a
        // missing last break, half a UTF-16 unit or a lone surrogate.
        bool RoundTrip;
    } cases[] = {
        {"cp1251", cyr, vleAnsi, {QStringLiteral("Разраб.|Пров."), QString(), QStringLiteral("B")}, true},
        {"utf8 bom", QByteArray("\xEF\xBB\xBF") + QStringLiteral("⌀5\r\nα\r\n").toUtf8(), vleUtf8Bom,
         {QStringLiteral("⌀5"), QStringLiteral("α")}, true},
        {"utf16le bom", QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8), vleUtf16LeBom, {QStringLiteral("a")}, true},
        {"utf16be bom", QByteArray("\xFE\xFF\0b\0\r\0\n", 8), vleUtf16BeBom, {QStringLiteral("b")}, true},
        {"lone ends, no last end", QByteArray("a\nb\rc"), vleAnsi, {"a", "b", "c"}, false},
        {"mixed breaks", QByteArray("a\r\r\nb\n\n\rc\r"), vleAnsi, {"a", "", "b", "", "", "c"}, false},
        {"breaks only", QByteArray("\r\n\r"), vleAnsi, {"", ""}, false},
        {"empty", QByteArray(), vleAnsi, {}, true},
        {"odd utf16", QByteArray("\xFF\xFE" "a", 3), vleUtf16LeBom, {}, false},
        // The file's own mark is the encoding; a mark after it is text.
        {"utf16be mark after the mark", QByteArray("\xFE\xFF\xFE\xFF\0b\0\r\0\n", 10), vleUtf16BeBom,
         {QStringLiteral("\uFEFFb")}, true},
        {"utf8 mark after the mark", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "b\r\n"), vleUtf8Bom,
         {QStringLiteral("\uFEFFb")}, true},
        // Half a surrogate pair alone reads as the replacement character,
        // which writes back; a whole pair stays.
        {"utf16le lone surrogate", QByteArray("\xFF\xFE\xDF\xDF" "a\0\r\0\n\0", 10), vleUtf16LeBom,
         {QStringLiteral("\uFFFDa")}, false},
        {"utf16be surrogate pair", QByteArray("\xFE\xFF\xD8\x3D\xDE\x00\0\r\0\n", 10), vleUtf16BeBom,
         {QStringLiteral("\U0001F600")}, true},
    };
    for (const auto &c : cases) {
        const TValueListFile f = DecodeValueList(c.Bytes);
        EXPECT_EQ(f.Encoding, c.Enc) << c.Name;
        EXPECT_EQ(f.Entries, c.Entries) << c.Name;
        if (c.RoundTrip) {
            EXPECT_EQ(EncodeValueList(f.Entries, f.Encoding), c.Bytes) << c.Name;
        }
        // Whatever was read writes back to the same entries.
        EXPECT_EQ(DecodeValueList(EncodeValueList(f.Entries, f.Encoding)).Entries, f.Entries) << c.Name;
    }
    // A character Windows-1251 lacks: the list goes to UTF-8 with its mark
    // rather than to "?".
    const QByteArray b = EncodeValueList({QStringLiteral("Ø10 ⌀5"), QStringLiteral("ж")}, vleAnsi);
    // The second entry would fit Windows-1251, but a file has a single encoding, so one unfit
    // character moves the whole list.
    EXPECT_TRUE(b.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(DecodeValueList(b).Entries, (QStringList{QStringLiteral("Ø10 ⌀5"), QStringLiteral("ж")}));
}

// At most three parts come out: in "a|b|c|d" the fourth is dropped. Absent parts come back empty.
TEST(ValueListFormat, SplitAtTheSeparator)
{
    const struct
    {
        const char *Entry, *S1, *S2, *S3;
    } cases[] = {
        {"a|b|c|d", "a", "b", "c"}, {"abc", "abc", "", ""}, {"|x", "", "x", ""}, {"a|", "a", "", ""}, {"", "", "", ""},
    };
    for (const auto &c : cases) {
        // Preset to a text that no row expects, so an output the function leaves untouched fails
        // the check.
        QString s1 = "?", s2 = "?", s3 = "?";
        SplitValueListEntry(QString::fromUtf8(c.Entry), s1, s2, s3);
        EXPECT_EQ(s1, QString::fromUtf8(c.S1)) << c.Entry;
        EXPECT_EQ(s2, QString::fromUtf8(c.S2)) << c.Entry;
        EXPECT_EQ(s3, QString::fromUtf8(c.S3)) << c.Entry;
    }
}

// The three texts of EditListDialog work both ways. Going in, title and extension make the file
// name ("Разраб." + ".stm" gives "Разраб..stm"); coming out, all three hold the parts of the
// chosen entry. The flag going in shows or hides the hint label, and coming out tells whether OK
// was chosen.
TEST_F(ValueList, ChoosingGivesUpToThreeLinesAndWritesTheList)
{
    Write(QStringLiteral("Разраб..stm"), QByteArray("one|two|three|four\r\nplain\r\n"));
    const struct
    {
        int Row;
        const char *S1, *S2, *S3;
    } cases[] = {{0, "one", "two", "three"}, {1, "plain", "", ""}};
    for (const auto &c : cases) {
        // Capturing the row by reference works because the callback runs inside the EditListDialog
        // call below, within the same pass of the loop.
        VlOnModal<TFormGetMaterial>([&c](TFormGetMaterial &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Разраб."));
            EXPECT_TRUE(d.LabelHint->isVisibleTo(&d));
            EXPECT_EQ(d.ListBox->currentRow(), 0);
            d.ListBox->setCurrentRow(c.Row);
            d.ButtonOk->click();
        });
        // Set anew on each pass, as the call overwrites them with the parts of the chosen entry.
        QString title = QStringLiteral("Разраб."), ext = QStringLiteral(".stm"),
                filter = QStringLiteral("Данные для штампа (*.stm)|*.stm");
        bool flag = true;
        EditListDialog(title, ext, filter, flag);
        EXPECT_TRUE(flag);
        EXPECT_EQ(title, QString::fromUtf8(c.S1));
        EXPECT_EQ(ext, QString::fromUtf8(c.S2));
        EXPECT_EQ(filter, QString::fromUtf8(c.S3));
    }
}

TEST_F(ValueList, CancelWritesNothingAndReturnsEmptyTexts)
{
    VlOnModal<TFormGetMaterial>([](TFormGetMaterial &d) {
        EXPECT_FALSE(d.LabelHint->isVisibleTo(&d));
        d.ActInsert->trigger();
        QTest::keyClicks(d.EditBox, QStringLiteral("new"));
        QTest::keyClick(d.EditBox, Qt::Key_Return);
        EXPECT_EQ(VlEntries(d), QStringList{"new"});
        // Sent to the list, not the edit box: Esc in an open edit only drops that edit, while here
        // it has to cancel the dialog.
        QTest::keyClick(d.ListBox, Qt::Key_Escape);
    });
    QString title = QStringLiteral("Заготовка текста"), ext = QStringLiteral(".txt"), filter = QStringLiteral("x");
    bool flag = false;
    EditListDialog(title, ext, filter, flag);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(title.isEmpty() && ext.isEmpty() && filter.isEmpty());
    EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("Заготовка текста.txt")));
}

TEST_F(ValueList, OkWritesEvenUnchangedAndAfterOpenUnderTheOpenedTitle)
{
    // Never saved before: OK creates the list.
    VlOnModal<TFormGetMaterial>([](TFormGetMaterial &d) { d.ButtonOk->click(); });
    QString title = QStringLiteral("Формат"), ext = QStringLiteral(".spt"), filter = QStringLiteral("f|*.spt");
    bool flag = false;
    EditListDialog(title, ext, filter, flag);
    EXPECT_TRUE(flag);
    // An empty list has no entry to choose, so OK succeeds with empty texts.
    EXPECT_TRUE(title.isEmpty());
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("Формат.spt")));
    EXPECT_EQ(Read(QStringLiteral("Формат.spt")), QByteArray());

    // "Открыть" of another list, then OK: written under that title with the
    // caller's extension.
    QDir().mkpath(Folder + QStringLiteral("other"));
    // The doubled extension shows that only the last one is cut off: "Зона.spt.spt" gives the
    // title "Зона.spt", and saving adds ".spt" again.
    QFile other(Folder + QStringLiteral("other/Зона.spt.spt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("\xC0\r\n");
    // Closed so that the bytes are on disk before the dialog reads them.
    other.close();
    TValueListFiles files;
    files.Queue.push_back(other.fileName());
    VlOnModal<TFormGetMaterial>([](TFormGetMaterial &d) {
        QTest::keyClick(d.ListBox, Qt::Key_F3);
        EXPECT_EQ(d.Zagolovok, QStringLiteral("Зона.spt"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Зона.spt"));
        EXPECT_EQ(VlEntries(d), QStringList{QStringLiteral("А")});
        d.ButtonOk->click();
    });
    title = QStringLiteral("Формат");
    ext = QStringLiteral(".spt");
    filter = QStringLiteral("f|*.spt");
    EditListDialog(title, ext, filter, flag);
    ASSERT_EQ(files.Asked.size(), 1u);
    EXPECT_EQ(files.Asked[0].Filter, QStringLiteral("f|*.spt"));
    EXPECT_EQ(files.Asked[0].FileName, QStringLiteral("Формат"));
    EXPECT_EQ(title, QStringLiteral("А"));
    // Written to the value list folder, not back into "other" where the list was opened from.
    EXPECT_EQ(Read(QStringLiteral("Зона.spt.spt")), QByteArray("\xC0\r\n"));
}

// The samples are Windows-1251, UTF-8 with a mark and UTF-16 little-endian with a mark. OK without
// any edit must keep the encoding as well as the text. All use the same file name, each pass
// replacing the last file.
TEST_F(ValueList, CyrillicAndMarkedFilesRoundTripByteForByte)
{
    const QByteArray files[] = {
        QByteArray("\xD0\xE0\xE7\xF0\xE0\xE1.\r\n\xCD.\xEA\xEE\xED\xF2\xF0.\r\n"),
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("⌀5|R3\r\nжук\r\n").toUtf8(),
        QByteArray("\xFF\xFE" "A\0\x16\x04\r\0\n\0", 10),
    };
    for (const QByteArray &bytes : files) {
        Write(QStringLiteral("list.stm"), bytes);
        VlOnModal<TFormGetMaterial>([](TFormGetMaterial &d) { d.ButtonOk->click(); });
        QString title = QStringLiteral("list"), ext = QStringLiteral(".stm"), filter;
        bool flag = false;
        EditListDialog(title, ext, filter, flag);
        EXPECT_TRUE(flag);
        EXPECT_EQ(Read(QStringLiteral("list.stm")), bytes);
    }
}

TEST_F(ValueList, AFileThatCannotBeWrittenIsToldAndTheDialogStays)
{
    // A folder in the file's place: no file can be written there.
    QDir().mkpath(Folder + QStringLiteral("blocked.stm"));
    TBoxRecorder boxes;
    VlOnModal<TFormGetMaterial>([&boxes](TFormGetMaterial &d) {
        d.ActInsert->trigger();
        QTest::keyClicks(d.EditBox, QStringLiteral("x"));
        // Clicked while the edit is still open: the typed text must end up in the list even though
        // the write then fails.
        d.ButtonOk->click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("blocked.stm")));
        EXPECT_EQ(VlEntries(d), QStringList{"x"});
        d.ButtonCancel->click();
    });
    QString title = QStringLiteral("blocked"), ext = QStringLiteral(".stm"), filter;
    bool flag = false;
    EditListDialog(title, ext, filter, flag);
    EXPECT_FALSE(flag);
}

// Here the dialog is shown without a modal loop and driven directly. The steps build on each
// other: each block starts from the list and selection the one before it left.
TEST_F(ValueList, KeysOfTheList)
{
    TFormGetMaterial d;
    // Title and extension name the file, so both must be set before LoadList.
    d.Zagolovok = QStringLiteral("keys");
    d.Ext = QStringLiteral(".stm");
    Write(QStringLiteral("keys.stm"), QByteArray("b\r\nA\r\nc\r\n"));
    d.LoadList();
    d.show();
    QApplication::setActiveWindow(&d);
    d.ListBox->setFocus();
    ASSERT_EQ(VlEntries(d), (QStringList{"b", "A", "c"}));

    d.ListBox->setCurrentRow(1);
    // Ctrl+U and Ctrl+D move the entry up or down, and the selection goes with it.
    QTest::keyClick(d.ListBox, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(VlEntries(d), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(d.ListBox->currentRow(), 0);
    QTest::keyClick(d.ListBox, Qt::Key_U, Qt::ControlModifier);   // first: nothing
    EXPECT_EQ(VlEntries(d), (QStringList{"A", "b", "c"}));
    QTest::keyClick(d.ListBox, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(VlEntries(d), (QStringList{"b", "A", "c"}));
    EXPECT_EQ(d.ListBox->currentRow(), 1);

    // Del selects the same place, or the last entry.
    d.ListBox->setCurrentRow(2);
    // Row 2 of three is the last; after the deletion it no longer exists, so the selection falls
    // back to row 1.
    QTest::keyClick(d.ListBox, Qt::Key_Delete);
    EXPECT_EQ(VlEntries(d), (QStringList{"b", "A"}));
    EXPECT_EQ(d.ListBox->currentRow(), 1);

    // Ins adds an empty entry before the selected one and edits it; Enter ends
    // the edit without closing the dialog; the tools wait meanwhile.
    QTest::keyClick(d.ListBox, Qt::Key_Insert);
    EXPECT_TRUE(d.Editing());
    EXPECT_FALSE(d.ActDelete->isEnabled());
    // Inserted directly, since QTest::keyClicks passes characters as Latin-1, which lacks
    // Cyrillic.
    d.EditBox->insert(QStringLiteral("ж|з"));
    QTest::keyClick(d.EditBox, Qt::Key_Return);
    EXPECT_FALSE(d.Editing());
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.ActDelete->isEnabled());
    EXPECT_EQ(VlEntries(d), (QStringList{"b", QStringLiteral("ж|з"), "A"}));
    EXPECT_EQ(d.ListBox->currentRow(), 1);

    // F4 edits in place; Esc drops the edit.
    QTest::keyClick(d.ListBox, Qt::Key_F4);
    ASSERT_TRUE(d.Editing());
    EXPECT_EQ(d.EditBox->text(), QStringLiteral("ж|з"));
    QTest::keyClicks(d.EditBox, QStringLiteral("zzz"));
    QTest::keyClick(d.EditBox, Qt::Key_Escape);
    EXPECT_FALSE(d.Editing());
    EXPECT_EQ(d.ListBox->item(1)->text(), QStringLiteral("ж|з"));

    // Sort: the locale's order, case ignored.
    d.ActSort->trigger();
    EXPECT_EQ(VlEntries(d), (QStringList{"A", "b", QStringLiteral("ж|з")}));

    // F2 saves to the chosen file, the title unchanged.
    TValueListFiles files;
    files.Queue.push_back(Folder + QStringLiteral("copy.stm"));
    QTest::keyClick(d.ListBox, Qt::Key_F2);
    // The separator is saved as ordinary text; an entry is split only when it is chosen.
    EXPECT_EQ(Read(QStringLiteral("copy.stm")), QByteArray("A\r\nb\r\n\xE6|\xE7\r\n"));
    // Unlike opening with F3, which takes over the title of the opened file.
    EXPECT_EQ(d.Zagolovok, QStringLiteral("keys"));
    ASSERT_EQ(files.Asked.size(), 1u);
    EXPECT_TRUE(files.Asked[0].OverwritePrompt);

    // An empty list: F4 and Ins start with one empty entry.
    d.ListBox->clear();
    QTest::keyClick(d.ListBox, Qt::Key_Insert);
    EXPECT_EQ(d.ListBox->count(), 1);
    EXPECT_TRUE(d.Editing());
    d.EndEdit();
    // Ending the edit keeps the new entry even though nothing was typed.
    EXPECT_EQ(d.ListBox->count(), 1);
    d.hide();
}

// One line of the memo is one list item. An inner blank line stays as an empty item, a last line
// break adds none ("7\n" gives just "7"), and OK on an empty memo acts like Esc: false, with the
// list unchanged.
TEST(PositionGroup, LinesAndResults)
{
    const struct
    {
        const char *Typed;   // null: cancelled
        bool Result;
        QStringList After;
    } cases[] = {
        {"", false, {"1", "2"}},
        {nullptr, false, {"1", "2"}},
        {"3\n\n5", true, {"3", "", "5"}},
        {"7\n", true, {"7"}},
    };
    for (const auto &c : cases) {
        // Made anew for each row, since an accepted edit replaces its contents.
        QStringList list{"1", "2"};
        VlOnModal<TForm47_19>([&c](TForm47_19 &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Группа позиций"));
            EXPECT_EQ(d.Memo->toPlainText(), QStringLiteral("1\n2"));
            if (!c.Typed) {
                QTest::keyClick(d.Memo, Qt::Key_Escape);
                return;
            }
            d.Memo->selectAll();
            // textCursor() returns a copy, but removing through it changes the memo's own
            // document, so the old lines are gone before the new text goes in.
            d.Memo->textCursor().removeSelectedText();
            d.Memo->insertPlainText(QString::fromUtf8(c.Typed));
            d.ButtonOk->click();
        });
        EXPECT_EQ(EditPositionGroup(list), c.Result) << (c.Typed ? c.Typed : "esc");
        EXPECT_EQ(list, c.After) << (c.Typed ? c.Typed : "esc");
    }
}
