// The fittings database window keeps nothing from being thrown away without a
// question, refuses a second fitting of a kind under one name, takes a typed
// name, keeps one value of each default colour, opens large enough and stays
// on the screen; the fitting frames refuse sizes no fitting can have.
#include "app/FormFurnDB.h"
#include "app/FrameDoorParams.h"
#include "app/FrameFurnCustom.h"
#include "app/FurnDBKernel.h"
#include "app/RegistredFurnFrames.h"
#include "core/AppEnvironment.h"
#include "core/VorParams.h"
#include "core/XBSFormat.h"
#include "doors/ParamFurnCache.h"
#include "doors/ParamFurnHangers.h"
#include "furniture/ParamFastenerKinds.h"
#include "platform/NativeXml.h"

#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

using F = TParamFurnCustom;
// Stands for "no colour", yet it is stored and read back like any other value.
constexpr uint32_t kNoColor = 0x1FFFFFFF;
// Compared as a whole, so a new wording in the window has to be repeated here.
const QString kSaveQuestion = QStringLiteral("Сохранить изменения в базе фурнитуры?");

QByteArray FileBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture with three cylindrical supports and one stop, so a count of 4 means nothing was gained
// or lost. The file is flushed before the cache loads from the same folder. Cache.ParamDB then
// shows what is held in memory, while Original and Stored() speak for the disk, which lets a test
// tell a pending change from a saved one.
class FurnDBChecksTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }
    FurnDBChecksTest()
    {
        TFurnDBKernel::SetPictureFolder(TFurnDBKernel::DefaultFolder);
        TParamFurnDB db;
        db.LoadFromFile(File());
        for (const char *m : {"А", "Б", "В"})
            db.AddNew(F::pftSupportCylindrical)->SetMaterial(QString::fromUtf8(m));
        db.AddNew(F::pftStop)->SetMaterial(QStringLiteral("Останов"));
        db.Flush();
        Original = FileBytes(File());
        Cache.Load(Dir.path() + QLatin1Char('/'));
    }
    QString File() const { return Dir.filePath(QStringLiteral("Furniture.config")); }
    // Loads the file into a fresh database, so the count is that of the disk whatever the cache
    // holds.
    int Stored() const
    {
        TParamFurnDB db;
        db.LoadFromFile(File());
        return db.Count();
    }
    // Types Text into the material row's box as the user would.
    static void Type(QLineEdit *Box, const QString &Text)
    {
        // The box is cleared with a key as well, since QLineEdit emits textEdited for typing but
        // not for setText.
        Box->selectAll();
        QTest::keyClick(Box, Qt::Key_Delete);
        // Key by key with the text each key gives (Cyrillic has no key code here).
        for (QChar c : Text) {
            // The key is unknown, but the box inserts the text the event carries. sendEvent
            // delivers at once, so the event can live on the stack; a posted one would have to be
            // on the heap.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Box, &press);
        }
    }

    TTempSettings Settings;
    QTemporaryDir Dir;
    TScriptedDialogs Boxes;
    TScriptedFileDialogs Files;
    TFakeMaterialChoosers Materials;
    TFurnCache Cache;
    QByteArray Original;
};

} // namespace

TEST_F(FurnDBChecksTest, CancelAsksOnlyWhenSomethingWouldBeLost)
{
    TParamFurnDB other;
    other.LoadFromFile(Dir.filePath(QStringLiteral("other.config")));
    other.AddNew(F::pftSupportCylindrical)->SetMaterial(QStringLiteral("Г"));
    // The import case reads this file, so it has to be on the disk before the table is run.
    other.Flush();
    // Act does something to an open window, and Asked tells whether closing it afterwards must
    // raise the save question.
    struct TCase
    {
        const char *Name;
        std::function<void(TFrmFurnDB &)> Act;
        bool Asked;
    };
    // The question depends on whether data differs, not on whether an edit was opened. A cancelled
    // addition and an edit saved as it was therefore ask nothing, while a default colour does,
    // although it belongs to no fitting.
    const TCase cases[] = {
        {"nothing done", [](TFrmFurnDB &) {}, false},
        {"an addition cancelled", [](TFrmFurnDB &w) {
             w.ItemAddClick();
             w.ItemSaveClick(false);
         }, false},
        {"a fitting saved unchanged", [](TFrmFurnDB &w) {
             w.ItemEditClick();
             w.ItemSaveClick(true);
         }, false},
        {"a fitting changed", [](TFrmFurnDB &w) {
             w.ItemEditClick();
             // The signal is emitted by hand after the colour is set, so the change arrives as a
             // user's choice would.
             w.ShapeColor->SetColor(0x00FF00);
             emit w.ShapeColor->ColorChosen(0x00FF00);
             w.ItemSaveClick(true);
         }, true},
        {"a fitting deleted", [this](TFrmFurnDB &w) {
             // This answers the deletion's own question. The answer to the save question is queued
             // later, by the loop.
             Boxes.Answers = {mrYes};
             w.ItemDeleteClick();
         }, true},
        {"an import done", [&](TFrmFurnDB &w) {
             Files.Queue = {other.FileName()};
             Boxes.Answers = {mrNo};
             w.ButtonImportNewClick();
         }, true},
        {"a default colour changed", [](TFrmFurnDB &w) { w.ShapeColorProfile->SetColor(0x0000FF); }, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a new window on the same cache, so a change that was not undone would
        // also upset the counts of the next case.
        TFrmFurnDB w(&Cache);
        w.show();
        c.Act(w);
        // Each case has to finish its own edit first, because the save question concerns the
        // window as a whole.
        ASSERT_FALSE(w.Editing());
        // Act may have raised boxes itself, such as the deletion's question. Emptying the list
        // leaves what the Cancel button raises.
        Boxes.Clear();
        Boxes.Answers = {mrNo};
        w.ButtonCancel->click();
        // The whole list is compared, so a second question fails the case just as an absent one
        // does.
        EXPECT_EQ(Boxes.Texts(mtConfirmation), c.Asked ? QStringList{kSaveQuestion} : QStringList{});
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Rejected);
        // No (or nothing to ask): every change is gone.
        EXPECT_EQ(Cache.ParamDB.Count(), 4);
        EXPECT_EQ(FileBytes(File()), Original);
    }
}

TEST_F(FurnDBChecksTest, EveryWayOutAsksCancelStaysAndYesSaves)
{
    TFrmFurnDB w(&Cache);
    w.show();
    // One deletion leaves a pending change, so each way out below has something to lose.
    Boxes.Answers = {mrYes};
    w.ItemDeleteClick();
    ASSERT_EQ(Cache.ParamDB.Count(), 3);
    // The lambdas share one window, which works because each attempt is answered so that the
    // window stays open.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Esc", [&] { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"the close box", [&] { w.close(); }},
        {"Отмена", [&] { w.ButtonCancel->click(); }},
    };
    for (const auto &[name, way] : ways) {
        SCOPED_TRACE(name);
        Boxes.Clear();
        // Cancel neither saves nor drops. The window stays and the count is still 3, so the next
        // way out meets the same pending change.
        Boxes.Answers = {mrCancel};
        way();
        EXPECT_EQ(Boxes.Texts(mtConfirmation), QStringList{kSaveQuestion});
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(Cache.ParamDB.Count(), 3);
    }
    // Yes makes even Esc end as OK does: the result is Accepted and the file now holds the three
    // fittings left.
    Boxes.Answers = {mrYes};
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), 3);
}

TEST_F(FurnDBChecksTest, NamesAreTypedAndUniqueWithinAKind)
{
    TFrmFurnDB w(&Cache);
    w.show();
    ASSERT_EQ(w.ComboBoxFurn->currentText(), QStringLiteral("А"));
    // Typed, not only chosen from the materials base.
    w.ItemEditClick();
    Type(w.EditMaterial, QStringLiteral("Опора 100"));
    Type(w.EditArticle, QStringLiteral("OP-100"));
    w.ItemSaveClick(true);
    EXPECT_TRUE(Boxes.Texts(mtError).isEmpty()) << Boxes.Texts(mtError).join(' ').toStdString();
    ASSERT_FALSE(w.Editing());
    // Name and article are stored as one string with a carriage return between them.
    EXPECT_EQ(w.CurFurn()->Material(), QStringLiteral("Опора 100\rOP-100"));

    // A name and article another fitting of the kind has, in other letters'
    // case, is refused and the edit goes on.
    w.ItemAddClick();
    // The case is changed in Cyrillic for the name and in Latin for the article, so the comparison
    // has to ignore it in both alphabets.
    Type(w.EditMaterial, QStringLiteral("оПОРА 100"));
    Type(w.EditArticle, QStringLiteral("op-100"));
    w.ItemSaveClick(true);
    EXPECT_EQ(Boxes.Texts(mtError), QStringList{QStringLiteral("Фурнитура с таким наименованием уже существует.\n"
                                                               "Измените наименование!")});
    EXPECT_TRUE(w.Editing());
    // Another article makes it another fitting.
    Type(w.EditArticle, QStringLiteral("OP-101"));
    w.ItemSaveClick(true);
    EXPECT_FALSE(w.Editing());
    // Four were stored and one was added; the first edit renamed a fitting and added none.
    EXPECT_EQ(Cache.ParamDB.Count(), 5);
    // A choice from the materials base still fills both boxes; a name taken
    // by an existing fitting is refused there too.
    w.ItemEditClick();
    // This material has no article, so the choice must empty that box and not leave the old
    // article beside a new name. In capitals it is the name of the stored Б.
    Materials.Items = {QStringLiteral("б")};
    Boxes.Answers = {mrYes};
    w.ButtonSelectMaterialClick();
    EXPECT_EQ(w.EditMaterial->text(), QStringLiteral("б"));
    EXPECT_TRUE(w.EditArticle->text().isEmpty());
    Boxes.Clear();
    w.ItemSaveClick(true);
    EXPECT_EQ(Boxes.Texts(mtError).size(), 1);
    // Gives up the refused edit, so that another kind can be selected next.
    w.ItemSaveClick(false);
    // The same name in another kind is no clash.
    w.SelectKind(F::pftStop);
    w.ItemEditClick();
    Type(w.EditMaterial, QStringLiteral("а"));
    Boxes.Clear();
    w.ItemSaveClick(true);
    EXPECT_TRUE(Boxes.Texts(mtError).isEmpty());
    EXPECT_FALSE(w.Editing());
    Boxes.Answers = {mrNo};
    w.reject();
}

// A new rail: a name typed is replaced by a choice from the materials base
// only when the user says so, and a width no rail can have is refused with
// the field named while the edit goes on.
TEST_F(FurnDBChecksTest, ARailKeepsItsNameAndRefusesAWidthNoRailHas)
{
    TFrmFurnDB w(&Cache);
    w.show();
    w.SelectKind(F::pftRailTop);
    // The fixture stores no rails, so this addition is the first fitting of its kind.
    w.ItemAddClick();
    ASSERT_TRUE(w.Editing());
    Type(w.EditMaterial, QStringLiteral("Рельс 1"));
    // Expected twice with the same words: first answered No, and at the end Yes. The second time
    // also shows that the saved rail still has its typed name.
    const QString question = QStringLiteral("Заменить наименование фурнитуры \"Рельс 1\" на \"ДСП серый\"?");
    Materials.Items = {QStringLiteral("ДСП серый")};
    Boxes.Answers = {mrNo};
    w.ButtonSelectMaterialClick();
    EXPECT_EQ(Boxes.Texts(mtConfirmation), QStringList{question});
    EXPECT_EQ(w.EditMaterial->text(), QStringLiteral("Рельс 1"));

    auto *frame = dynamic_cast<TFrmFurnCustom *>(w.CurrentFrame());
    ASSERT_NE(frame, nullptr);
    // The box is looked up as b, while the error texts below use its label, B.
    QLineEdit *width = frame->Edit(QStringLiteral("b"));
    ASSERT_NE(width, nullptr);
    // 1e9 is read as a number in exponent form and then refused for its size. 10000,5 is half a
    // unit past the limit and uses a comma as its decimal mark.
    const struct
    {
        const char *Text;
        const char *Error;
    } widths[] = {{"1e9", "Значение поля \"B\" должно быть в интервале от 0 до 10000."},
                  {"10000,5", "Значение поля \"B\" должно быть в интервале от 0 до 10000."}};
    for (const auto &c : widths) {
        Boxes.Clear();
        width->setText(QString::fromUtf8(c.Text));
        w.ItemSaveClick(true);
        // The user is told in two ways: the text names the field, and the box itself is marked.
        EXPECT_EQ(Boxes.Texts(mtError), QStringList{QString::fromUtf8(c.Error)}) << c.Text;
        EXPECT_TRUE(w.Editing());
        EXPECT_TRUE(IsInvalidInputMarked(width));
    }
    // Both sizes have to be valid now, because a rail's height must be above 0 as well.
    width->setText(QStringLiteral("40"));
    frame->Edit(QStringLiteral("h"))->setText(QStringLiteral("8"));
    w.ItemSaveClick(true);
    // The message of the last refused width is still in the list, so one text is allowed. That the
    // save worked is shown by the end of editing on the next line.
    EXPECT_TRUE(Boxes.Texts(mtError).isEmpty() || Boxes.Texts(mtError).size() == 1) << Boxes.Texts(mtError).join(' ').toStdString();
    ASSERT_FALSE(w.Editing());
    EXPECT_EQ(w.CurFurn()->Material(), QStringLiteral("Рельс 1"));
    // CurFurn gives the base type, so the width is read by its property name.
    EXPECT_DOUBLE_EQ(w.CurFurn()->property("b").toDouble(), 40);

    // Said yes to, the chosen name goes in.
    w.ItemEditClick();
    Boxes.Clear();
    Boxes.Answers = {mrYes};
    Materials.Items = {QStringLiteral("ДСП серый")};
    w.ButtonSelectMaterialClick();
    EXPECT_EQ(Boxes.Texts(mtConfirmation), QStringList{question});
    EXPECT_EQ(w.EditMaterial->text(), QStringLiteral("ДСП серый"));
    // Drops the accepted name along with the edit. The rail itself was saved earlier, so closing
    // still asks and needs an answer.
    w.ItemSaveClick(false);
    Boxes.Answers = {mrNo};
    w.reject();
}

TEST_F(FurnDBChecksTest, AKindLeftEmptyKeepsItsFrameSound)
{
    // The frame still shows the last working copy when its kind's list runs
    // empty; the copy must outlive that (the rail frame reads it to draw).
    TFrmFurnDB w(&Cache);
    w.show();
    w.SelectKind(F::pftRailTop);
    ASSERT_EQ(w.ComboBoxFurn->count(), 0);
    w.ItemAddClick();
    // Drops the working copy, which was the sole rail, and leaves the list empty while the frame
    // is still on show.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.Editing());
    EXPECT_EQ(w.ComboBoxFurn->count(), 0);
    // update() only schedules a repaint. The frame paints, and reads its fitting, when events are
    // next handled, which may be well after the copy was dropped.
    w.CurrentFrame()->update();
    w.SelectKind(F::pftStop);
    ASSERT_EQ(w.ComboBoxFurn->count(), 1);
    // The first answer goes to the deletion and the second to the save question raised by reject.
    Boxes.Answers = {mrYes, mrNo};
    w.ItemDeleteClick();
    EXPECT_EQ(w.ComboBoxFurn->count(), 0);
    w.reject();
    // The answer No brings the deleted stop back, so all four are there again.
    EXPECT_EQ(Cache.ParamDB.Count(), 4);
}

TEST_F(FurnDBChecksTest, DefaultColoursAreReplacedNotAppended)
{
    // Returns a function that sets both colours. The values are captured by copy, because the
    // parameters are gone by the time it runs.
    const auto colours = [](uint32_t Block, uint32_t Profile) {
        return [Block, Profile](TFrmFurnDB &w) {
            w.ShapeColorBlock->SetColor(Block);
            w.ShapeColorProfile->SetColor(Profile);
        };
    };
    // A value, another one, then the default ("no colour") again.
    const std::pair<uint32_t, uint32_t> steps[] = {{0x0000FF, 0x00FF00}, {0x123456, 0x00FF00}, {kNoColor, kNoColor}};
    // Each pass saves over what the pass before left in the settings, so values that were appended
    // would be counted as 2 from the second pass on. That pass changes the block colour alone and
    // must not double the profile colour either.
    for (const auto &[block, profile] : steps) {
        {
            // The window is gone before the settings are read, so the checks see what was stored
            // and not what a widget holds.
            TFrmFurnDB w(&Cache);
            colours(block, profile)(w);
            w.ButtonOkClick();
            ASSERT_EQ(w.result(), QDialog::Accepted);
        }
        const TXBSNode *section = GetAppEnvironment()->Section("ParamFurn", false);
        ASSERT_NE(section, nullptr);
        // The entries are counted by name, since reading a value returns one number and would not
        // reveal a repeated entry.
        int blocks = 0, profiles = 0;
        for (int i = 0; i < section->Count(); ++i) {
            // The comparison yields 1 or 0, which is added to the count.
            blocks += section->GetNode(i)->Name() == "ColorBlock";
            profiles += section->GetNode(i)->Name() == "ColorProfile";
        }
        EXPECT_EQ(blocks, 1);
        EXPECT_EQ(profiles, 1);
        // The cast makes both sides unsigned for the comparison.
        EXPECT_EQ(uint32_t(section->ReadInteger("ColorBlock", 0)), block);
        EXPECT_EQ(uint32_t(section->ReadInteger("ColorProfile", 0)), profile);
        // A second window has to show the same colours, so "no colour" must come back as itself
        // and not as 0.
        TFrmFurnDB again(&Cache);
        EXPECT_EQ(again.ShapeColorBlock->Color(), block);
        EXPECT_EQ(again.ShapeColorProfile->Color(), profile);
        again.reject();
    }
}

TEST_F(FurnDBChecksTest, FirstOpeningShowsEveryKindsFrameWhole)
{
    // A 1600 x 1000 screen less the window's frame and the task bar.
    const QSize room(1584, 920);
    TFrmFurnDB w(&Cache);
    // The room is passed in, so the result can be tested for a screen other than the one the test
    // runs on.
    const QSize size = w.PreferredSize(room);
    EXPECT_LE(size.width(), room.width());
    EXPECT_LE(size.height(), room.height());
    // Shown first: the test screen is smaller than the one measured for,
    // and a window is kept on its screen until the user takes it (a key).
    w.show();
    QTest::keyClick(&w, Qt::Key_Shift);
    w.resize(size);
    QCoreApplication::processEvents();
    auto *scroll = w.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    for (int code = 1; code <= 43; ++code) {
        w.SelectKind(code);
        // A code that leaves another kind selected, or a kind without a frame, has nothing to
        // measure and is passed over.
        if (w.CurFurnType() != code || !w.CurrentFrame())
            continue;
        SCOPED_TRACE(code);
        QCoreApplication::processEvents();
        // The hint is the space the frame's layout asks for. A frame at least that large, with
        // both scroll bars hidden, is seen whole.
        const QSize hint = w.CurrentFrame()->sizeHint();
        EXPECT_GE(w.CurrentFrame()->width(), hint.width());
        EXPECT_GE(w.CurrentFrame()->height(), hint.height());
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    }
    w.reject();
}

TEST_F(FurnDBChecksTest, PlacementIsRememberedAndKeptOnTheScreen)
{
    // Positions below are relative to this area, whose corner need not be (0, 0), for example
    // beside a task bar on the left.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TFrmFurnDB w(&Cache);
        w.show();
        w.resize(520, 430);
        w.move(screen.topLeft() + QPoint(30, 20));
        // The placement must be remembered even though the window was left through Cancel.
        w.reject();
    }
    {
        TFrmFurnDB w(&Cache);
        // The size is already restored by the constructor, so it is checked before the window is
        // shown, and the position after.
        EXPECT_EQ(w.size(), QSize(520, 430));
        w.show();
        EXPECT_EQ(w.pos(), screen.topLeft() + QPoint(30, 20));
        w.reject();
    }
    // A placement from a larger screen, or one moved off it: the window is
    // brought back whole.
    TXmlNode node = VtParams->GetFormParams(QByteArrayLiteral("TFrmFurnDB"));
    // Written straight into the stored placement, before the window that reads it is built. On a
    // screen of 800 by 600 this gives a left edge at 1700 and a width of 1500, so the window has
    // to be made smaller as well as moved.
    node.NodeFindOrCreate("Left").SetValueAsString(QString::number(screen.width() + 900));
    node.NodeFindOrCreate("Top").SetValueAsString(QString::number(screen.height() + 500));
    node.NodeFindOrCreate("Width").SetValueAsString(QString::number(screen.width() + 700));
    node.NodeFindOrCreate("Height").SetValueAsString(QString::number(screen.height() + 300));
    TFrmFurnDB w(&Cache);
    w.show();
    // frameGeometry includes the title bar and the borders, so it is not enough for the inner area
    // to fit.
    EXPECT_TRUE(screen.contains(w.frameGeometry())) << w.frameGeometry().x() << ',' << w.frameGeometry().y() << ' '
                                                    << w.frameGeometry().width() << 'x'
                                                    << w.frameGeometry().height();
    w.reject();
}

// ---------------------------------------------------------------------------

namespace {

// A fitting frame's boxes given texts (box name, text) on top of valid
// sizes, and the one error SaveParams reports.
struct TFrameCase
{
    const char *Name;
    int Code;
    // Changes the fitting before the frame loads it, for states such as the size of the clip's
    // hole.
    std::function<void(TParamFurnCustom &)> Fitting;
    // Typed in this order after the frame's own size boxes have been filled with 10.
    std::vector<std::pair<const char *, const char *>> Texts;
    const char *Error;   // null: saved
};

} // namespace

TEST(FurnFrameRanges, SizesNoFittingCanHaveAreRefusedWithTheFieldNamed)
{
    // These tests have no fixture, so they register the frames and set the picture folder
    // themselves.
    RegisterFrameTestClasses();
    TFurnDBKernel::SetPictureFolder(TFurnDBKernel::DefaultFolder);
    const auto none = [](TParamFurnCustom &) {};
    // Size boxes a row does not name hold 10. The limits are inclusive at 10000, so 10001 is
    // refused. The two slot rows each break one rule: X2 of 25 exceeds X1 of 20, and Y2 of 8 plus
    // T of 16 makes 24 against Y1 of 20. Their remaining fields are 0, so the other rule stays
    // satisfied.
    const TFrameCase cases[] = {
        {"rail without height", F::pftRailTop, none, {{"h", "0"}}, "Значение поля \"H\" должно быть больше 0."},
        {"rail of negative width", F::pftRailBottom, none, {{"b", "-5"}},
         "Значение поля \"B\" должно быть больше 0."},
        {"rail, valid", F::pftRailTop, none, {}, nullptr},
        {"rail a kilometre wide", F::pftRailTop, none, {{"b", "1e6"}},
         "Значение поля \"B\" должно быть в интервале от 0 до 10000."},
        {"plank longer than any niche", F::pftPlank, none, {{"L", "10001"}},
         "Значение поля \"L\" должно быть в интервале от 0 до 10000."},
        {"sealing profile shifted a kilometre", F::pftProfileSeparator, none, {{"CompactorOffset", "-1e6"}},
         "Значение поля \"Сдвиг\" должно быть в интервале от -10000 до 10000."},
        {"roller out of its panel", F::pftRollerBlockTop, none, {{"X1", "-1"}},
         "Значение поля \"X1\" не может быть отрицательным."},
        {"plank without length", F::pftPlank, none, {{"L", "0"}}, "Значение поля \"L\" должно быть больше 0."},
        {"saddle height", F::pftSaddle, none, {{"Height", "-3"}}, "Значение поля \"Высота\" должно быть больше 0."},
        {"end profile's slot deeper than the section", F::pftProfileEnd, none,
         {{"X1", "20"}, {"X2", "25"}, {"Y2", "0"}, {"T", "0"}},
         "Значение поля \"X2\" не может быть больше значения поля \"X1\"."},
        {"end profile's slot below the section", F::pftProfileEnd, none,
         {{"Y1", "20"}, {"Y2", "8"}, {"T", "16"}, {"X2", "0"}},
         "Сумма значений полей \"Y2\" и \"T\" не может быть больше значения поля \"Y1\"."},
        {"sealing profile shifted back", F::pftProfileSeparator, none, {{"CompactorOffset", "-2"}}, nullptr},
        {"drilled hole without depth", F::pftClip,
         [](TParamFurnCustom &f) {
             // The hole is an object of its own, reached through a property of the fitting. With a
             // diameter of 5 it counts as drilled, so a depth of 0 is refused.
             auto *hole = qobject_cast<THoleFastener *>(f.property("Hole").value<QObject *>());
             hole->d = 5;
             hole->h = 0;
         },
         {}, "Значение поля \"H\" должно быть больше 0."},
        {"undrilled hole", F::pftClip,
         [](TParamFurnCustom &f) {
             auto *hole = qobject_cast<THoleFastener *>(f.property("Hole").value<QObject *>());
             // A diameter of 0 means there is no hole, so the same depth of 0 is accepted.
             hole->d = 0;
             hole->h = 0;
         },
         {}, nullptr},
    };
    for (const TFrameCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew for each case, so the errors collected below belong to this case alone.
        TRecordingDialogs dialogs;
        // Declared before the frame and therefore destroyed after it, so the fitting outlives the
        // frame that was given a plain pointer to it.
        std::unique_ptr<TParamFurnCustom> furn = F::CreateNew(c.Code);
        // Has to run before LoadParams, which takes the fitting's values into the frame.
        c.Fitting(*furn);
        std::unique_ptr<TFrame> frame(CreateFurnFrame(c.Code, nullptr));
        auto *custom = dynamic_cast<TFrmFurnCustom *>(frame.get());
        ASSERT_NE(custom, nullptr);
        custom->LoadParams(furn.get());
        // Every typed size valid first.
        for (QLineEdit *e : custom->findChildren<QLineEdit *>())
            if (!e->isReadOnly() && e->objectName().startsWith(QLatin1String("Edit")))
                e->setText(QStringLiteral("10"));
        QLineEdit *last = nullptr;
        for (const auto &[box, text] : c.Texts) {
            last = custom->Edit(QString::fromUtf8(box));
            ASSERT_NE(last, nullptr) << box;
            last->setText(QString::fromUtf8(text));
        }
        const bool saved = custom->SaveParams();
        QStringList errors;
        for (const TRecordedBox &b : dialogs.Boxes)
            errors << b.Text;
        // A case without an error text has to save; if it does not, the collected messages are
        // printed as the reason.
        if (!c.Error) {
            EXPECT_TRUE(saved) << errors.join(' ').toStdString();
            continue;
        }
        EXPECT_FALSE(saved);
        // The full list is compared, so the first bad field must stop the check with one message
        // and not start a row of them.
        EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.Error)});
    }
}

TEST(FurnFrameRanges, LockHolesNeedADiameterAndADepth)
{
    RegisterFrameTestClasses();
    TFurnDBKernel::SetPictureFolder(TFurnDBKernel::DefaultFolder);
    TRecordingDialogs dialogs;
    std::unique_ptr<TParamFurnCustom> furn = F::CreateNew(F::pftCastleLock);
    std::unique_ptr<TFrame> frame(CreateFurnFrame(F::pftCastleLock, nullptr));
    auto *custom = dynamic_cast<TFrmFurnCustom *>(frame.get());
    custom->LoadParams(furn.get());
    // Valid lengths for the lock itself, so the one fault left to find is in the grid.
    for (const char *box : {"L1", "L2"})
        custom->Edit(QString::fromUtf8(box))->setText(QStringLiteral("40"));
    auto *count = custom->findChild<QComboBox *>(QStringLiteral("ComboBoxHoleCount"));
    auto *grid = custom->findChild<QTableWidget *>(QStringLiteral("StringGridHoles"));
    ASSERT_TRUE(count && grid);
    // Chosen before the cells are filled, as the test then works with two holes, in rows 0 and 1.
    count->setCurrentIndex(2);
    // Positions either side of the lock's middle are fine; row 2's depth is not.
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 4; ++c)
            grid->item(r, c)->setText(QStringLiteral("-6"));
    // Columns 3 and 4 hold the sizes, which must be above 0, so they are overwritten with 8. The
    // -6 stays in columns 1 and 2, where a position may be negative.
    for (int r = 0; r < 2; ++r)
        for (int c = 3; c <= 4; ++c)
            grid->item(r, c)->setText(QStringLiteral("8"));
    // Row 1, column 4 is the depth of the second hole. The message therefore says H2, and the cell
    // becomes the current one so that the user lands on it.
    grid->item(1, 4)->setText(QStringLiteral("0"));
    EXPECT_FALSE(custom->SaveParams());
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, QStringLiteral("Значение поля \"H2\" должно быть больше 0."));
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 4);
    // Correcting this one cell is enough, which shows that the negative positions were accepted
    // all along.
    grid->item(1, 4)->setText(QStringLiteral("12"));
    EXPECT_TRUE(custom->SaveParams());
}
