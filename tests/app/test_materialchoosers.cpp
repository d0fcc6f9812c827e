#include "app/FormMaterialChooser.h"
#include "app/MaterialChoosers.h"

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "../coreui/DialogDriver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Types as the keyboard does, Cyrillic too (the key codes know Latin only).
void Type(QWidget *W, const QString &Text)
{
    for (const QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TChooserItem Item(const char *Text)
{
    return {QString::fromUtf8(Text), 0x808080u, QString()};
}

class MaterialChoosersTest : public ::testing::Test
{
protected:
    MaterialChoosersTest()
        : Choosers([this] { return BaseFile; }, [] { return QString(); })
    {
        BaseFile = Dir.filePath(QStringLiteral("base.xml"));
    }

    // Runs Action on the chooser once it shows.
    template <class F>
    void OnChooser(F Action)
    {
        Watcher = std::make_unique<TOnDialogShown>([Action](QDialog *D) {
            auto *form = qobject_cast<TFormMaterialChooser *>(D);
            ASSERT_NE(form, nullptr);
            Action(form);
        });
    }

    QTemporaryDir Dir;
    QString BaseFile;
    TRecordingDialogs Dialogs;
    TMaterialChoosers Choosers;
    std::unique_ptr<TOnDialogShown> Watcher;
};

} // namespace

TEST(MaterialChooserForm, FilterFollowsTypingAndEnterChoosesTheCurrentEntry)
{
    TFormMaterialChooser form(QStringLiteral("t"), {Item("ДСП бук"), Item("МДФ"), Item("ДСП Бук светлый"), Item("Зеркало")});
    form.show();
    EXPECT_EQ(form.Shown(), (std::vector<int>{0, 1, 2, 3}));
    Type(form.EditFilter, QStringLiteral("БУК"));
    EXPECT_EQ(form.Shown(), (std::vector<int>{0, 2}));
    QTest::keyClick(form.EditFilter, Qt::Key_Down);
    EXPECT_EQ(form.Current(), 2);
    Type(form.EditFilter, QStringLiteral("x"));
    EXPECT_TRUE(form.Shown().empty());
    // Nothing shown: Enter chooses nothing and the dialog stays.
    QTest::keyClick(form.EditFilter, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(form.EditFilter, Qt::Key_Backspace);
    QTest::keyClick(form.EditFilter, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Current(), 0);
}

TEST_F(MaterialChoosersTest, ChoosingASheetGivesItsTextAndThickness)
{
    // The base is seeded on first use.
    OnChooser([](TFormMaterialChooser *F) {
        Type(F->EditFilter, QStringLiteral("мдф"));
        ASSERT_EQ(F->Shown().size(), 3u);
        QTest::keyClick(F->EditFilter, Qt::Key_Down);
        QTest::keyClick(F->EditFilter, Qt::Key_Return);
    });
    const auto mt = Choosers.SelectSheetMaterial(1);
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(mt->Name(), QStringLiteral("МДФ"));
    EXPECT_EQ(mt->Thickness(), 19);
    EXPECT_TRUE(QFile::exists(BaseFile));
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(MaterialChoosersTest, DoubleClickChoosesABandAndEscCancels)
{
    OnChooser([](TFormMaterialChooser *F) {
        Type(F->EditFilter, QStringLiteral("abs 2"));
        ASSERT_EQ(F->Shown().size(), 1u);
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
    EXPECT_EQ(Choosers.Base().FindBand(QStringLiteral("Кромка ABS 2"))->Thickness(), 2);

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
        f.write("<MaterialBase><Sheets>");
    }
    OnChooser([](TFormMaterialChooser *F) {
        EXPECT_TRUE(F->Shown().empty());
        F->reject();
    });
    EXPECT_EQ(Choosers.SelectSheetMaterial(1), nullptr);
    EXPECT_EQ(Choosers.SelectSheetMaterial(1), nullptr);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(BaseFile));
    EXPECT_FALSE(Dialogs.Boxes[0].Text.contains(QStringLiteral("Invalid XML")));
}

TEST_F(MaterialChoosersTest, ConvertButtCopiesTheBandIntoThePanelBand)
{
    const struct {
        TButtClipMode Mode;
        bool Clip;
    } cases[] = {{bcmNone, true}, {bcmClip, true}, {bcmNotClip, false}};
    for (const auto &c : cases) {
        TTempButtMaterial src(QStringLiteral("Кромка\rK1"));
        src.SetThickness(2);
        src.SetWidth(22);
        src.SetSign(QStringLiteral("="));
        src.SetOverhung(0.5);
        src.SetAllowance(1);
        src.SetClipPanel(c.Mode);
        TFurnButt butt;
        Choosers.ConvertButt(butt, src, nullptr);
        EXPECT_EQ(butt.Material(), src.Name());
        EXPECT_EQ(butt.Thickness(), 2);
        EXPECT_EQ(butt.Width(), 22);
        EXPECT_EQ(butt.Sign(), QStringLiteral("="));
        EXPECT_EQ(butt.Overhung(), 0.5);
        EXPECT_EQ(butt.Allowance(), 1);
        EXPECT_EQ(butt.ClipPanel(), c.Clip) << int(c.Mode);
    }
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
    files.Queue = {good, damaged, QString()};
    TMaterialBaseLibrary library;
    QString path = QStringLiteral("/old/base.xml");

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
