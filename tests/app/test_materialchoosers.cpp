/*
 * Drives the material chooser, the entry dialog it opens and the library calls that hand out
 * materials and groove names, with real key and mouse events. The fixture keeps the base file in a
 * temporary folder and lets the choosers ask for its path through a callback, so a test moves to
 * another base by assigning a string. A selecting call returns only when its dialog closes, so a
 * test first arms a watcher that will work the dialog from inside, and only then makes the call.
 * Results are checked in what the call returns, in the message boxes recorded on the way, and in
 * the base file read back from disk.
 */
#include "app/FormMaterialChooser.h"
#include "app/FormMaterialChooserEntry.h"
#include "app/MaterialChoosers.h"
#include "core/CutParameters.h"

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "../coreui/DialogDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Types as the keyboard does, Cyrillic too (the key codes know Latin only).
void Type(QWidget *W, const QString &Text)
{
    // Each UTF-16 unit goes as its own click, with the character carried in the event's text and
    // the key code left unknown. A character outside the basic plane would arrive as two halves.
    for (const QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Items made here differ in their text alone, so what the filter keeps can depend on nothing else.
TChooserItem Item(const char *Text)
{
    return {QString::fromUtf8(Text), 0x808080u, QString()};
}

// Members are destroyed in reverse order: the watcher goes first, then the choosers, whose
// callback reads BaseFile. Keep BaseFile and Dir declared above Choosers, so that they outlive it.
class MaterialChoosersTest : public ::testing::Test
{
protected:
    // The first callback captures the fixture and reads BaseFile at each call. That is why the
    // path may be set in the body, after Choosers is built, and changed again in the middle of a
    // test. Nothing is created at that path here.
    MaterialChoosersTest()
        : Choosers([this] { return BaseFile; }, [] { return QString(); })
    {
        BaseFile = Dir.filePath(QStringLiteral("base.xml"));
    }

    // Runs Action on the chooser once it shows.
    template <class F>
    void OnChooser(F Action)
    {
        // The watcher stays armed until it is replaced or reset, so one call here can serve
        // several openings of the chooser. Action has to close the form, or the selecting call
        // that opened it would not return. A dialog of another class fails the assertion, which
        // leaves only this lambda, not the test.
        Watcher = std::make_unique<TOnDialogShown>([Action](QDialog *D) {
            auto *form = qobject_cast<TFormMaterialChooser *>(D);
            ASSERT_NE(form, nullptr);
            Action(form);
        });
    }

    // Runs the steps on the dialogs as they show, one step per dialog (the
    // entry dialog opens inside the chooser's step).
    void OnDialogs(std::vector<std::function<void(QDialog *)>> Steps)
    {
        // The queue is held by a shared pointer so that copies of the lambda take steps from the
        // same queue rather than each from its own.
        auto steps = std::make_shared<std::deque<std::function<void(QDialog *)>>>(Steps.begin(), Steps.end());
        Watcher = std::make_unique<TOnDialogShown>([steps](QDialog *D) {
            ASSERT_FALSE(steps->empty()) << "an unexpected dialog: " << D->metaObject()->className();
            // The step is copied out and popped before it runs, because running it may re-enter
            // this lambda. When the chooser's step clicks the add button, the entry dialog shows
            // before that step has returned, and it must find its own step at the front of the
            // queue.
            const auto step = steps->front();
            steps->pop_front();
            step(D);
        });
    }

    QTemporaryDir Dir;
    QString BaseFile;
    // Records message boxes in Boxes in the order they were raised; a test that expects a question
    // puts the replies in Answers beforehand.
    TRecordingDialogs Dialogs;
    TMaterialChoosers Choosers;
    std::unique_ptr<TOnDialogShown> Watcher;
};

} // namespace

TEST(MaterialChooserForm, FilterFollowsTypingAndEnterChoosesTheCurrentEntry)
{
    // Entries 0 and 2 hold the same word in different case, so typing it in capitals checks that
    // the filter ignores case for Cyrillic too.
    TFormMaterialChooser form(QStringLiteral("t"), {Item("ДСП бук"), Item("МДФ"), Item("ДСП Бук светлый"), Item("Зеркало")});
    form.show();
    EXPECT_EQ(form.Shown(), (std::vector<int>{0, 1, 2, 3}));
    Type(form.EditFilter, QStringLiteral("БУК"));
    EXPECT_EQ(form.Shown(), (std::vector<int>{0, 2}));
    // Shown and Current speak in indexes of the full list, not in rows. With 0 and 2 left by the
    // filter, Down goes from entry 0 to entry 2, though that is row 1 on the screen.
    QTest::keyClick(form.EditFilter, Qt::Key_Down);
    EXPECT_EQ(form.Current(), 2);
    Type(form.EditFilter, QStringLiteral("x"));
    EXPECT_TRUE(form.Shown().empty());
    // Nothing shown: Enter chooses nothing and the dialog stays.
    QTest::keyClick(form.EditFilter, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    // Backspace brings entries 0 and 2 back, but the earlier move to 2 was lost when the list
    // became empty: the first shown entry is current again, so Enter gives 0.
    QTest::keyClick(form.EditFilter, Qt::Key_Backspace);
    QTest::keyClick(form.EditFilter, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Current(), 0);
}

TEST_F(MaterialChoosersTest, ChoosingASheetGivesItsTextAndThickness)
{
    // The base is seeded on first use.
    OnChooser([](TFormMaterialChooser *F) {
        // Three seeded sheets hold this text and the first is current, so a single Down reaches
        // the second, which is the one 19 thick.
        Type(F->EditFilter, QStringLiteral("мдф"));
        ASSERT_EQ(F->Shown().size(), 3u);
        QTest::keyClick(F->EditFilter, Qt::Key_Down);
        QTest::keyClick(F->EditFilter, Qt::Key_Return);
    });
    const auto mt = Choosers.SelectSheetMaterial(1);
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(mt->Name(), QStringLiteral("МДФ"));
    EXPECT_EQ(mt->Thickness(), 19);
    // The path had no file before the call. Seeding has to write one, and do so without any
    // message.
    EXPECT_TRUE(QFile::exists(BaseFile));
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(MaterialChoosersTest, DoubleClickChoosesABandAndEscCancels)
{
    OnChooser([](TFormMaterialChooser *F) {
        Type(F->EditFilter, QStringLiteral("abs 2"));
        ASSERT_EQ(F->Shown().size(), 1u);
        // visualRect gives viewport coordinates, so the clicks below go to the viewport and not to
        // the list itself. Index 0 is a row of the filtered list, which has only one left.
        const QRect r = F->ListItems->visualRect(F->ListItems->model()->index(0, 0));
        // A double click comes after the first press, as from a real mouse.
        QTest::mouseClick(F->ListItems->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(F->ListItems->viewport(), Qt::LeftButton, {}, r.center());
    });
    TButtSelectOptions options;
    InitButtSelectOptions(options, true, false);
    const auto band = Choosers.SelectButtMaterial(options);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Name(), QStringLiteral("Кромка ABS 2"));
    EXPECT_EQ(band->Thickness(), 2);
    // A copy: changing it leaves the base alone.
    band->SetThickness(5);
    // The band is looked up in the base itself, which must still say 2 after the returned one was
    // set to 5.
    EXPECT_EQ(Choosers.Base().FindBand(QStringLiteral("Кромка ABS 2"))->Thickness(), 2);

    // Escape is pressed once in the list and once in the filter, since each has focus at times and
    // neither may keep the key for itself. A cancelled choice is null where a material is returned
    // and an empty string where a text is.
    OnChooser([](TFormMaterialChooser *F) { QTest::keyClick(F->ListItems, Qt::Key_Escape); });
    EXPECT_EQ(Choosers.SelectButtMaterial(options), nullptr);
    OnChooser([](TFormMaterialChooser *F) { QTest::keyClick(F->EditFilter, Qt::Key_Escape); });
    EXPECT_EQ(Choosers.SelectFurnMaterial(), QString());
}

TEST_F(MaterialChoosersTest, DamagedBaseIsReportedOnceAndTheChooserStillOpens)
{
    {
        QFile f(BaseFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both elements are left open, so the file cannot be parsed. Because it exists, it must
        // not be taken for a first use and seeded over.
        f.write("<MaterialBase><Sheets>");
    }
    OnChooser([](TFormMaterialChooser *F) {
        EXPECT_TRUE(F->Shown().empty());
        // Nothing written over the user's damaged file.
        EXPECT_FALSE(F->ButtonAdd->isEnabled());
        F->reject();
    });
    EXPECT_EQ(Choosers.SelectSheetMaterial(1), nullptr);
    // The same watcher closes the second chooser. The base is still damaged, yet the message must
    // not come again, hence one box for two calls.
    EXPECT_EQ(Choosers.SelectSheetMaterial(1), nullptr);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(BaseFile));
    // The message names the file but must not pass on the parser's own wording.
    EXPECT_FALSE(Dialogs.Boxes[0].Text.contains(QStringLiteral("Invalid XML")));
}

TEST_F(MaterialChoosersTest, BaseDialogTakesAGoodFileAndReportsADamagedOne)
{
    TMaterialBase seeded;
    seeded.Seed();
    const QString good = Dir.filePath(QStringLiteral("good.xml"));
    seeded.SaveToFile(good);
    const QString damaged = Dir.filePath(QStringLiteral("damaged.xml"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a base");
    }
    TScriptedFileDialogs files;
    // The scripted file dialog gives these answers in order, one per call: a good base, a damaged
    // one, and an empty name, which stands for a cancelled dialog.
    files.Queue = {good, damaged, QString()};
    TMaterialBaseLibrary library;
    QString path = QStringLiteral("/old/base.xml");

    // The path is both input and output. It goes in as the dialog's starting name, which is why
    // Asked holds the old path, and it changes only on success: after the damaged file and the
    // cancel below it still names the good base.
    EXPECT_TRUE(library.ShowFormOpenBase(Dir.path(), QStringLiteral("ru"), 0, path));
    EXPECT_EQ(path, good);
    EXPECT_EQ(files.Asked.back().FileName, QStringLiteral("/old/base.xml"));
    EXPECT_FALSE(library.ShowFormOpenBase(Dir.path(), QStringLiteral("ru"), 0, path));
    EXPECT_FALSE(library.ShowFormOpenBase(Dir.path(), QStringLiteral("ru"), 0, path));
    EXPECT_EQ(path, good);
    // Only the damaged file was reported, in the user's words.
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(damaged));
    for (const char *internal : {"ShowFormOpenBase", "Orlane", "Invalid XML"})
        EXPECT_FALSE(Dialogs.Boxes[0].Text.contains(QLatin1String(internal))) << internal;

    // The choosers follow the newly named base.
    BaseFile = good;
    EXPECT_EQ(Choosers.Base().Sheets, seeded.Sheets);
}

// ---------------------------------------------------------------------------
// Keeping the base's entries from the chooser.

namespace {

// A Max of 0 means no upper bound, which is what the cases below rely on when they leave it out.
TEntryField NumberField(const char *Value, TEntryField::TRule Rule, bool Required = false, double Max = 0)
{
    TEntryField f;
    f.Max = Max;
    f.Caption = QStringLiteral("Толщина");
    f.Kind = TEntryField::efNumber;
    f.Rule = Rule;
    f.Required = Required;
    f.Value = QString::fromUtf8(Value);
    return f;
}

// EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. On a dialog of another class the result is null.
TFormMaterialEntry *Entry(QDialog *D)
{
    auto *form = qobject_cast<TFormMaterialEntry *>(D);
    EXPECT_NE(form, nullptr) << D->metaObject()->className();
    return form;
}

// Replaces the whole text without key events. In the sheet dialog the indexes used here are 0
// name, 1 article, 2 thickness, 3 kind, 4 width and 5 colour. The kind is a combo box, so the cast
// would fail for it and the tests set its index directly.
void SetField(TFormMaterialEntry *E, int Index, const QString &Text)
{
    auto *edit = qobject_cast<QLineEdit *>(E->Editors[size_t(Index)]);
    ASSERT_NE(edit, nullptr);
    edit->setText(Text);
}

// The cast is unchecked, so the index must be that of a line edit; 3 in the sheet dialog is not.
QString FieldText(TFormMaterialEntry *E, int Index)
{
    return static_cast<QLineEdit *>(E->Editors[size_t(Index)])->text();
}

// Loads the file into a new base, so that what a test finds has come from the disk and not from
// the chooser's memory. A file that does not open is recorded as a failure with its error text.
TMaterialBase ReadBack(const QString &File)
{
    TMaterialBase base;
    QString error;
    EXPECT_TRUE(base.Open(File, error)) << error.toStdString();
    return base;
}

} // namespace

TEST(MaterialEntryFields, EachFaultNamesItsField)
{
    using F = TEntryField;
    // Value is compared only in rows whose Error is empty; in the others it has no effect. The
    // rows show that a comma and a point both work, that blanks around the number are dropped, and
    // that an empty optional field is good and counts as 0. Max is inclusive and bounds the size
    // whatever the sign: 100 passes, while -100,5 fails even under nrAny.
    const struct {
        TEntryField Field;
        const char *Error;   // "" when the value is good
        double Value;
    } cases[] = {
        {NumberField("1,5", F::nrPositive), "", 1.5},
        {NumberField(" 1.5 ", F::nrPositive), "", 1.5},
        {NumberField("", F::nrPositive), "", 0},
        {NumberField("", F::nrPositive, true), "Заполните поле \"Толщина\".", 0},
        {NumberField("abc", F::nrAny), "Поле \"Толщина\": введите число.", 0},
        {NumberField("1.2.3", F::nrAny), "Поле \"Толщина\": введите число.", 0},
        {NumberField("0", F::nrPositive), "Поле \"Толщина\": значение должно быть больше нуля.", 0},
        {NumberField("0", F::nrNotNegative), "", 0},
        {NumberField("-0,5", F::nrNotNegative), "Поле \"Толщина\": значение не может быть отрицательным.", -0.5},
        {NumberField("-0,5", F::nrAny), "", -0.5},
        {NumberField("100", F::nrPositive, false, 100), "", 100},
        {NumberField("1e9", F::nrPositive, false, 100), "Поле \"Толщина\": значение не может быть больше 100.", 1e9},
        {NumberField("-100,5", F::nrAny, false, 100), "Поле \"Толщина\": значение не может быть больше 100.", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field.Value.toStdString());
        // 7 is neither of the expected results, so the check below also proves that the function
        // writes the index both ways: 1 for the faulty second field, -1 when all are good.
        int bad = 7;
        // A good field before it is passed over; the bad one is named.
        const std::vector<TEntryField> fields{NumberField("2", F::nrPositive), c.Field};
        EXPECT_EQ(CheckEntryFields(fields, bad), QString::fromUtf8(c.Error));
        EXPECT_EQ(bad, *c.Error ? 1 : -1);
        if (!*c.Error) {
            EXPECT_DOUBLE_EQ(c.Field.Number(), c.Value);
        }
    }
    TEntryField color;
    color.Caption = QStringLiteral("Цвет");
    color.Kind = TEntryField::efColor;
    // A colour is six hex digits in either case, with or without the leading sign; five digits or
    // a G are refused. Only the first row spells out std::pair, because the list takes its element
    // type from it.
    for (const auto &[text, good] : {std::pair{"#a0B0c0", true}, {"A0B0C0", true}, {"A0B0C", false}, {"A0B0CG", false}}) {
        color.Value = QString::fromLatin1(text);
        int bad = 0;
        EXPECT_EQ(CheckEntryFields({color}, bad).isEmpty(), good) << text;
    }
}

TEST_F(MaterialChoosersTest, SheetsAreAddedEditedAndDeletedFromTheChooserAndWrittenAtOnce)
{
    // Added from the current entry: its values are the start.
    OnDialogs({
        [](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            Type(f->EditFilter, QStringLiteral("мдф"));
            QTest::keyClick(f->EditFilter, Qt::Key_Down);
            // The click returns only after the entry dialog has closed, so the whole second step
            // runs here. The three matches then become four, as the new name still holds the
            // filter's text.
            f->ButtonAdd->click();
            // The new entry is current; Enter chooses it.
            EXPECT_EQ(f->Shown().size(), 4u);
            QTest::keyClick(f->EditFilter, Qt::Key_Return);
        },
        [](QDialog *D) {
            TFormMaterialEntry *e = Entry(D);
            EXPECT_EQ(FieldText(e, 0), QStringLiteral("МДФ"));
            EXPECT_EQ(FieldText(e, 2), QStringLiteral("19"));
            // The blanks are there to be trimmed: the name expected below has none.
            SetField(e, 0, QStringLiteral("  МДФ белый "));
            SetField(e, 1, QStringLiteral("W-1"));
            SetField(e, 2, QStringLiteral("18,5"));
            QTest::keyClick(e->Editors[2], Qt::Key_Return);
        },
    });
    const auto mt = Choosers.SelectSheetMaterial(1);
    ASSERT_NE(mt, nullptr);
    // Name and article make one text joined by a carriage return, and this joined text is the key
    // FindSheet takes.
    EXPECT_EQ(mt->Name(), QStringLiteral("МДФ белый\rW-1"));
    EXPECT_EQ(mt->Thickness(), 18.5);
    ASSERT_NE(ReadBack(BaseFile).FindSheet(QStringLiteral("МДФ белый\rW-1")), nullptr);

    // A bad value is named and the dialog stays with what was typed; Esc
    // in the chooser afterwards keeps the written change.
    OnDialogs({
        [](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            // The filter looks at the article as well as the name.
            Type(f->EditFilter, QStringLiteral("w-1"));
            ASSERT_EQ(f->Shown().size(), 1u);
            QTest::keyClick(f->ListItems, Qt::Key_F2);
            // The filter no longer holds the edited entry: it is cleared, the
            // entry stays current.
            EXPECT_EQ(f->EditFilter->text(), QString());
            EXPECT_EQ(f->Shown().size(), 16u);
            // The 15 seeded sheets and the added one make 16, and the addition went to the end,
            // hence index 15.
            EXPECT_EQ(f->Current(), 15);
            QTest::keyClick(f->EditFilter, Qt::Key_Escape);
        },
        [this](QDialog *D) {
            TFormMaterialEntry *e = Entry(D);
            SetField(e, 2, QStringLiteral("толстый"));
            QTest::keyClick(e->Editors[2], Qt::Key_Return);
            EXPECT_TRUE(e->isVisible());
            // The boxes have not been cleared since the test began, so a count of one also shows
            // that the addition above raised none.
            ASSERT_EQ(Dialogs.Boxes.size(), 1u);
            EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Поле \"Толщина\": введите число."));
            EXPECT_EQ(FieldText(e, 2), QStringLiteral("толстый"));
            // A linear material needs its width.
            static_cast<QComboBox *>(e->Editors[3])->setCurrentIndex(skLinear);
            SetField(e, 2, QStringLiteral("19.5"));
            QTest::keyClick(e->Editors[2], Qt::Key_Return);
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(Dialogs.Boxes.back().Text, QStringLiteral("Заполните поле \"Ширина\"."));
            SetField(e, 4, QStringLiteral("60"));
            // The article is part of the key, so this edit renames the entry while it changes its
            // values.
            SetField(e, 1, QStringLiteral("W-2"));
            QTest::keyClick(e->Editors[2], Qt::Key_Return);
        },
    });
    EXPECT_EQ(Choosers.SelectSheetMaterial(1), nullptr);
    const TMaterialBase written = ReadBack(BaseFile);
    // The old key must be gone: an edit replaces the record and does not leave the former one
    // beside it.
    EXPECT_EQ(written.FindSheet(QStringLiteral("МДФ белый\rW-1")), nullptr);
    const TSheetMaterialRec *edited = written.FindSheet(QStringLiteral("МДФ белый\rW-2"));
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->Thickness, 19.5);
    EXPECT_EQ(edited->Kind, skLinear);
    EXPECT_EQ(edited->Width, 60);

    // Deleting asks first.
    Dialogs.Boxes.clear();
    // The button's question gets No and the entry stays; the Delete key's question gets Yes and it
    // goes. Both ways of deleting must therefore ask.
    Dialogs.Answers = {mrNo, mrYes};
    OnDialogs({[](QDialog *D) {
        auto *f = qobject_cast<TFormMaterialChooser *>(D);
        Type(f->EditFilter, QStringLiteral("w-2"));
        f->ButtonDelete->click();
        EXPECT_EQ(f->Shown().size(), 1u);
        QTest::keyClick(f->ListItems, Qt::Key_Delete);
        EXPECT_TRUE(f->Shown().empty());
        f->reject();
    }});
    // This call offers the sheets of the same base, so the sheet edited above is found here too.
    EXPECT_EQ(Choosers.SelectFurnMaterial(), QString());
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    // The question shows the carriage return of the key as a readable article in brackets.
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Удалить \"МДФ белый (Артикул W-2)\" из базы материалов?"));
    EXPECT_EQ(ReadBack(BaseFile).FindSheet(QStringLiteral("МДФ белый\rW-2")), nullptr);
    EXPECT_EQ(ReadBack(BaseFile).Sheets.size(), 15u);
}

// A sheet a kilometre thick would be written to the base at once and build
// an ordinary door: "Добавить" refuses it with the field named and writes
// nothing.
TEST_F(MaterialChoosersTest, ASheetThickerThanAnyDoorIsRefused)
{
    OnDialogs({
        [](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            f->ButtonAdd->click();
            f->reject();
        },
        [this](QDialog *D) {
            TFormMaterialEntry *e = Entry(D);
            SetField(e, 0, QStringLiteral("Плита"));
            // The first value shows that exponent notation is read as a number and then refused
            // for its size; the second lies just over the bound of 100. The boxes are cleared on
            // each turn so that each value has to raise its own.
            for (const char *text : {"1e9", "100,5"}) {
                Dialogs.Boxes.clear();
                SetField(e, 2, QString::fromLatin1(text));
                QTest::keyClick(e->Editors[2], Qt::Key_Return);
                EXPECT_TRUE(e->isVisible()) << text;
                ASSERT_EQ(Dialogs.Boxes.size(), 1u) << text;
                EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Поле \"Толщина\": значение не может быть больше 100."));
            }
            // A linear sheet's width has the bound of a door.
            static_cast<QComboBox *>(e->Editors[3])->setCurrentIndex(skLinear);
            // The thickness is made good again first, otherwise it would still be the field named
            // and the width would not be reached.
            SetField(e, 2, QStringLiteral("16"));
            SetField(e, 4, QStringLiteral("10001"));
            QTest::keyClick(e->Editors[2], Qt::Key_Return);
            EXPECT_EQ(Dialogs.Boxes.back().Text, QStringLiteral("Поле \"Ширина\": значение не может быть больше 10000."));
            e->reject();
        },
    });
    EXPECT_EQ(Choosers.SelectSheetMaterial(1), nullptr);
    // Nothing written means either no file at all or a file without this sheet.
    EXPECT_TRUE(!QFile::exists(BaseFile) || ReadBack(BaseFile).FindSheet(QStringLiteral("Плита")) == nullptr);
}

TEST_F(MaterialChoosersTest, ABandNamedTwiceIsRefusedAndAFailedWriteLosesNothing)
{
    // The base lies in a folder that turns into a file once it is open, so
    // that no write can succeed there.
    const QString folder = Dir.filePath(QStringLiteral("base"));
    ASSERT_TRUE(QDir().mkpath(folder));
    BaseFile = folder + QStringLiteral("/base.xml");
    ASSERT_EQ(Choosers.Base().Bands.size(), 6u);
    // Opening the base has just seeded it. These bytes are checked at the end to be present, which
    // proves that the folder could be written to until the test blocked it.
    const QByteArray before = [&] {
        QFile f(BaseFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    OnDialogs({
        [](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            f->ButtonAdd->click();
            f->reject();
        },
        [&](QDialog *D) {
            TFormMaterialEntry *e = Entry(D);
            // The name alone, without an article, equals the key of a seeded band, so it is
            // refused before any write is tried.
            SetField(e, 0, QStringLiteral("Кромка ABS 2"));
            QTest::keyClick(e->Editors[0], Qt::Key_Return);
            EXPECT_TRUE(e->isVisible());
            ASSERT_EQ(Dialogs.Boxes.size(), 1u);
            EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Облицовка \"Кромка ABS 2\" уже есть в базе материалов."));

            // With an article the key is new, so the next Enter gets past the duplicate check and
            // reaches the write.
            SetField(e, 1, QStringLiteral("K-9"));
            // This takes the base file away with the folder. A plain file then gets the folder's
            // name, so nothing can be created beneath that path.
            QDir(folder).removeRecursively();
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            QTest::keyClick(e->Editors[0], Qt::Key_Return);
            EXPECT_TRUE(e->isVisible());
            ASSERT_EQ(Dialogs.Boxes.size(), 2u);
            EXPECT_TRUE(Dialogs.Boxes[1].Text.startsWith(
                QStringLiteral("Не удалось сохранить базу материалов \"%1\".\n").arg(BaseFile)));
            EXPECT_EQ(Dialogs.Boxes[1].DlgType, mtError);
            // After the failed write the dialog still holds what was typed, so the user can try
            // again without entering it anew.
            EXPECT_EQ(FieldText(e, 1), QStringLiteral("K-9"));

            // The way cleared, the same values go in.
            QFile::remove(folder);
            ASSERT_TRUE(QDir().mkpath(folder));
            QTest::keyClick(e->Editors[0], Qt::Key_Return);
            EXPECT_FALSE(e->isVisible());
        },
    });
    TButtSelectOptions options;
    InitButtSelectOptions(options, true, false);
    EXPECT_EQ(Choosers.SelectButtMaterial(options), nullptr);
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    const TMaterialBase back = ReadBack(BaseFile);
    // The old file went with the folder, so the six seeded bands can only have come from memory: a
    // save writes the whole base, not just the change. Seven and not eight shows that the failed
    // attempt left no extra entry behind.
    ASSERT_EQ(back.Bands.size(), 7u);
    const auto added = back.FindBand(QStringLiteral("Кромка ABS 2\rK-9"));
    ASSERT_NE(added, nullptr);
    // Started from the current entry, the first one: its other values stay.
    EXPECT_EQ(added->Width(), 22);
    EXPECT_EQ(added->Thickness(), 0.4);
    EXPECT_EQ(added->Sign(), QStringLiteral("-"));
    EXPECT_EQ(Choosers.Base().Bands.size(), 7u);
    EXPECT_FALSE(before.isEmpty());
}

// A sheet of the base file a kilometre thick (written by hand or by another
// program) is not offered, so no door is built with it: the user is told
// once, naming it and its field, and an edit keeps it in the file.
TEST_F(MaterialChoosersTest, ASheetOfTheFileThickerThanAnyDoorIsNotOfferedAndStaysInTheFile)
{
    {
        QFile f(BaseFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<MaterialBase><Sheets>"
                "<Sheet><Name>ДСП серый</Name><Thick>1E9</Thick></Sheet>"
                "<Sheet><Name>МДФ</Name><Thick>16</Thick></Sheet>"
                "</Sheets></MaterialBase>");
    }
    OnDialogs({
        [](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            // Of the two sheets only the one 16 thick is offered. Unlike a damaged file, this base
            // can still be added to.
            ASSERT_EQ(f->Shown().size(), 1u);
            EXPECT_TRUE(f->ButtonAdd->isEnabled());
            f->ButtonAdd->click();
            f->reject();
        },
        [](QDialog *D) {
            TFormMaterialEntry *e = Entry(D);
            // Only the name is changed, so the other values come from the current entry and the
            // new sheet passes the thickness check.
            SetField(e, 0, QStringLiteral("ДСП белый"));
            QTest::keyClick(e->Editors[0], Qt::Key_Return);
        },
    });
    EXPECT_EQ(Choosers.SelectSheetMaterial(1), nullptr);
    OnChooser([](TFormMaterialChooser *F) {
        EXPECT_EQ(F->Shown().size(), 2u);
        F->reject();
    });
    EXPECT_EQ(Choosers.SelectSheetMaterial(1), nullptr);
    // The chooser was opened twice and the base was written in between, yet the warning came only
    // once.
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].DlgType, mtWarning);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(QDir::toNativeSeparators(BaseFile)));
    // The value is quoted as the file spells it, 1E9, so the user can find it there.
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(QStringLiteral("«ДСП серый»: поле \"Толщина\" = 1E9")))
        << Dialogs.Boxes[0].Text.toStdString();
    const TMaterialBase back = ReadBack(BaseFile);
    EXPECT_NE(back.FindSheet(QStringLiteral("ДСП белый")), nullptr);
    // Reading the rewritten file sets the sheet aside again with its thickness intact, so the save
    // made by the addition carried it along.
    ASSERT_EQ(back.LeftOutSheets.size(), 1u);
    EXPECT_EQ(back.LeftOutSheets[0].Thickness, 1e9);
}

// ---------------------------------------------------------------------------
// Groove and pocket names, and the base as the library's interfaces.

TEST_F(MaterialChoosersTest, GrooveAndPocketNamesComeFromTheGrooveDocument)
{
    TCutEdgeDocument doc;
    // The rows give two grooves and one pocket. The repeated name counts once although its two
    // types differ, the empty name is dropped, and the pocket appears only in the list of pockets.
    const struct {
        const char *Name;
        TCutType Type;
    } cuts[] = {{"Паз 4", ctRectangle}, {"Выемка 10", ctPocket}, {"Паз 4", ctQuarter}, {"", ctRectangle},
                {"Четверть", ctQuarter}};
    for (const auto &c : cuts) {
        auto *cut = static_cast<TCutParams *>(doc.Cuts()->AddNew());
        cut->FName = QString::fromUtf8(c.Name);
        cut->FCutType = c.Type;
    }
    // The library calls below get only the folder, and look for the document in it under this
    // name.
    doc.SaveToFile(Dir.filePath(QStringLiteral("CutEdge.xml")));

    TMaterialBaseLibrary library;
    OnChooser([](TFormMaterialChooser *F) {
        EXPECT_EQ(F->windowTitle(), QStringLiteral("Выбор паза"));
        EXPECT_EQ(F->Shown().size(), 2u);   // each name once, none empty, no pocket
        Type(F->EditFilter, QStringLiteral("ЧЕТ"));
        QTest::keyClick(F->EditFilter, Qt::Key_Return);
    });
    EXPECT_EQ(library.GetCutName(Dir.path(), QStringLiteral("ru"), 0), QStringLiteral("Четверть"));
    OnChooser([](TFormMaterialChooser *F) {
        EXPECT_EQ(F->Shown().size(), 1u);
        QTest::keyClick(F->EditFilter, Qt::Key_Return);
    });
    EXPECT_EQ(library.GetPocketName(Dir.path(), QStringLiteral("ru"), 0), QStringLiteral("Выемка 10"));
    OnChooser([](TFormMaterialChooser *F) { F->reject(); });
    EXPECT_EQ(library.GetPocketName(Dir.path(), QStringLiteral("ru"), 0), QString());
    EXPECT_TRUE(Dialogs.Boxes.empty());

    // A damaged document is told and chooses nothing.
    const QString damaged = Dir.filePath(QStringLiteral("damaged"));
    QDir().mkpath(damaged);
    {
        QFile f(damaged + QStringLiteral("/CutEdge.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<CutEdge><Cuts>");
    }
    // The last watcher would quietly dismiss a chooser that did open. It is removed because a
    // damaged document should bring up a message and no chooser.
    Watcher.reset();
    EXPECT_EQ(library.GetCutName(damaged, QStringLiteral("ru"), 0), QString());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.startsWith(QStringLiteral("Не удалось открыть документ пазов")));
}

TEST_F(MaterialChoosersTest, TheLibraryInterfacesHandOutTheBase)
{
    // Makes the fixture's choosers the library the interfaces come from, and undoes it even when
    // an ASSERT leaves the test early. The interfaces are released before the library is cleared.
    // The handles taken below are declared after this object, so they are gone before its
    // destructor runs.
    struct TInstall
    {
        explicit TInstall(ITessickLibrary *Lib) { TCompanionLibraries::SetTessick(Lib); }
        ~TInstall()
        {
            ReleaseTessickIntf();
            TCompanionLibraries::SetTessick(nullptr);
        }
    } install(&Choosers);

    const auto sheets = GetTessickMaterialIntf();
    const auto bands = GetTessickButtIntf();
    ASSERT_NE(sheets, nullptr);
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(sheets->MtCount(), 15);
    EXPECT_EQ(bands->MtCount(), 6);
    const auto band = bands->FindButtMaterial(QStringLiteral("Кромка ABS 2"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Thickness(), 2);
    band->SetThickness(9);   // a copy
    // Index 5 is the last of the six bands and the same one that was found by name, so it shows
    // whether the change to 9 reached the base.
    EXPECT_EQ(bands->GetButtMaterial(5)->Thickness(), 2);
    // The search takes the whole name; a beginning shared by several bands finds nothing.
    EXPECT_EQ(bands->FindButtMaterial(QStringLiteral("Кромка")), nullptr);
    // Valid indexes run from 0 to 5, so these two lie just outside either end.
    EXPECT_THROW(bands->GetButtMaterial(6), EListError);
    EXPECT_THROW(bands->GetButtMaterial(-1), EListError);

    // The interfaces follow the base: a damaged file is told once and gives
    // no entries; nothing is raised.
    {
        QFile f(Dir.filePath(QStringLiteral("other.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This is well-formed XML with another root element, so it is refused for not being a base
        // rather than for its syntax.
        f.write("<Other/>");
    }
    // The two interfaces are not fetched again: those already held must notice the new path at
    // their next call. Three calls follow and only one message may come of them.
    BaseFile = Dir.filePath(QStringLiteral("other.xml"));
    EXPECT_EQ(bands->MtCount(), 0);
    EXPECT_EQ(sheets->MtCount(), 0);
    EXPECT_EQ(bands->FindButtMaterial(QStringLiteral("Кромка ABS 2")), nullptr);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(BaseFile));
    for (const char *internal : {"Tessick", "GetTessickIntf", "InitTessickDll"})
        EXPECT_FALSE(Dialogs.Boxes[0].Text.contains(QLatin1String(internal))) << internal;
}

// Editing a sheet in its dialog keeps what the dialog has no field for (the
// glass's transparency and reflection); a colour left empty is the colour of
// what the material is, not one grey for all.
TEST_F(MaterialChoosersTest, AnEditedGlassStaysTransparentAndAnEmptyColourIsItsKinds)
{
    OnDialogs({
        [](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            Type(f->EditFilter, QStringLiteral("стекло прозрачное"));
            ASSERT_EQ(f->Shown().size(), 1u);
            QTest::keyClick(f->ListItems, Qt::Key_F2);
            QTest::keyClick(f->EditFilter, Qt::Key_Escape);
        },
        [](QDialog *D) {
            TFormMaterialEntry *e = Entry(D);
            // The new article changes the key, so the lookup below can only find the record
            // written by this edit.
            SetField(e, 1, QStringLiteral("G-4"));
            // Field 5 is the colour. Left empty it is accepted, and the record gets the default
            // for glass.
            SetField(e, 5, QString());
            QTest::keyClick(e->Editors[2], Qt::Key_Return);
        },
    });
    EXPECT_EQ(Choosers.SelectSheetMaterial(1), nullptr);
    const TMaterialBase written = ReadBack(BaseFile);
    const TSheetMaterialRec *glass = written.FindSheet(QStringLiteral("Стекло прозрачное\rG-4"));
    ASSERT_NE(glass, nullptr);
    // Neither value has a field in the dialog, so both must be carried over from the record being
    // edited.
    EXPECT_DOUBLE_EQ(glass->Transparency, 0.6);
    EXPECT_DOUBLE_EQ(glass->Reflection, 0.1);
    EXPECT_EQ(glass->Color, DefaultSheetColor(slGlass));
}
