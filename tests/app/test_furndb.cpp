/*
 * Drives section frames and the fittings database window as real widgets, with dialogs answered
 * from queues and files kept in a temporary folder. The first tests load a rail or an end profile
 * into a frame, click or type, save, and check both the widgets and the fitting; previews are
 * drawn from fragments the tests write and are compared with golden pictures. The later tests
 * store a database file, load a cache from it and open the window on that cache, then judge OK and
 * Cancel by the cache's count, the file's bytes and the updater's counter. Answers and file names
 * must be queued before the click that raises a dialog.
 */
#include "app/FrameFurnRails.h"
#include "app/FurnDBKernel.h"
#include "app/RegistredFurnFrames.h"
#include "core/ui/PaintBoxWMF.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/gprdat.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/Classes.h"

#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include <gtest/gtest.h>

#include <array>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

// ExpectGolden reads its pictures from this folder, and creates it when it writes them.
extern const char AppGoldenDir[];

namespace {

using F = TParamFurnCustom;

// Compares Actual with the golden picture Name (3 levels a channel of
// tolerance); TV_WRITE_GOLDEN=1 writes it instead, and a mismatch leaves
// "<name>.out.png" beside it to be looked at.
void ExpectGolden(const QImage &Actual, const QString &Name)
{
    const QString path = QString::fromUtf8(AppGoldenDir) + QLatin1Char('/') + Name;
    // Both pictures are brought to one 32-bit format without alpha, so the loop compares colour
    // alone.
    const QImage actual = Actual.convertToFormat(QImage::Format_RGB32);
    // The variable is read as a number, so unset, 0 or plain words all mean compare. A writing run
    // returns before the comparison and so says nothing about whether the picture is right.
    if (qEnvironmentVariableIntValue("TV_WRITE_GOLDEN")) {
        QDir().mkpath(QString::fromUtf8(AppGoldenDir));
        ASSERT_TRUE(actual.save(path));
        return;
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
    // A golden file that cannot be read loads as a null image of 0 by 0, so it fails here for a
    // picture with any pixels. ASSERT leaves only this helper; the calling test goes on with the
    // failure recorded.
    ASSERT_EQ(golden.size(), actual.size()) << Name.toStdString();
    int bad = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            // Counts pixels, not channels: one that is off in both red and blue adds 1. Red 200
            // against 203 passes, 200 against 204 does not.
            const QRgb p = actual.pixel(x, y), q = golden.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3 ||
                std::abs(qBlue(p) - qBlue(q)) > 3)
                ++bad;
        }
    // The suffix follows the full name, so a.png leaves a.png.out.png.
    if (bad)
        actual.save(path + QStringLiteral(".out.png"));
    EXPECT_EQ(bad, 0) << Name.toStdString();
}

// A fragment file: a W by H rectangle from the origin, the base point at Base.
QString WriteFragment(const QString &File, double W, double H, Pnt Base)
{
    // The four lines run head to tail and end where they began, because a section has to be a
    // closed outline.
    T2DElemList outline;
    outline.AddLine({0, 0}, {W, 0});
    outline.AddLine({W, 0}, {W, H});
    outline.AddLine({W, H}, {0, H});
    outline.AddLine({0, H}, {0, 0});
    TOblOkn sheet(QString(), 1.0);
    // Activate makes the local sheet the current document. The old pointer is put back before
    // returning, or CurrentOblOkn would point at a destroyed sheet.
    TOblOkn *const previous = DraftState().CurrentOblOkn;
    sheet.Activate();
    TOblBufer frg(TempLayerNumber);
    ElemListToObl(&frg, outline, 1, NoElementColor);
    {
        // The base point reaches the writer through KomPoints[3] and not as an argument. The scope
        // holds the value for the write alone, so it does not leak into the next fragment.
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Base);
        TRWFiles::WriteFrgToFile(frg, File);
    }
    DraftState().CurrentOblOkn = previous;
    return File;
}

// The frames with their protected drawing name in reach.
struct TRailsFrame : TFrmFurnRails
{
    // Built without a parent, so a test can keep the frame on its stack.
    TRailsFrame() : TFrmFurnRails(nullptr) {}
    using TFrmFurnRails::PictureName;
};
struct TProfileEndFrame : TFrmFurnProfileEnd
{
    TProfileEndFrame() : TFrmFurnProfileEnd(nullptr) {}
    using TFrmFurnProfileEnd::PictureName;
};

// Fixture of the frame and preview tests. Each test gets its own folder and its own dialog queues,
// so a name such as rail.frw cannot clash between tests. Members are destroyed in reverse order,
// so the drawing hooks go first.
class SectionFramesTest : public ::testing::Test
{
protected:
    // Runs once for the suite, while the constructor runs for each test and sets the picture
    // folder anew, whatever an earlier test did to it.
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }
    SectionFramesTest() { TFurnDBKernel::SetPictureFolder(TFurnDBKernel::DefaultFolder); }
    QString Path(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    TTempSettings Settings;
    QTemporaryDir Dir;
    TScriptedDialogs Boxes;
    TScriptedFileDialogs Files;
    // Sections draw their lines through the geometry commands, as in the program.
    TDraftHooksScope Hooks{&DraftCommandHooks()};
};

// The centre of the pure red pixels of Image, or (-1, -1) without any.
QPointF RedCentre(const QImage &Image)
{
    // Averaging the coordinates finds the middle of the disc without knowing its radius. The
    // limits let slightly blended pixels in: (230, 40, 40) counts, (255, 128, 128) does not.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QRgb p = Image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    // The count is tested before dividing. Callers check that x is not below 0 before they use a
    // centre.
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

} // namespace

TEST_F(SectionFramesTest, RailPicturesFollowTheKindMountingAndGroove)
{
    // The expected name has three parts: the kind, the mounting side, and _Cut when the groove is
    // set. The pftRailUnivers row shows that this kind shares the top rail's pictures: with Top
    // and Cut both false it gives RailTop_Bottom.
    const struct
    {
        int Code;
        bool Top, Cut;
        const char *Picture;
    } cases[] = {{F::pftRailBottom, false, true, "RailBottom_Bottom_Cut"}, {F::pftRailBottom, true, false, "RailBottom_Top"},
                 {F::pftRailUnivers, false, false, "RailTop_Bottom"},       {F::pftRailTop, true, true, "RailTop_Top_Cut"}};
    for (const auto &c : cases) {
        // The unique pointer keeps ownership and r is just a typed view of it. The cast is
        // unchecked, so each code in the table must be that of a rail.
        auto rail = F::CreateNew(c.Code);
        auto *r = static_cast<TParamFurnRail *>(rail.get());
        r->SetTop(c.Top);
        r->SetCutSetup(c.Cut);
        TRailsFrame frame;
        frame.LoadParams(r);
        EXPECT_EQ(frame.PictureName(), QString::fromLatin1(c.Picture));
        // A name can be spelt as expected and still have no picture behind it, so the lookup is
        // tested too.
        EXPECT_TRUE(TFurnDBKernel::HasImage(frame.PictureName()));
    }
}

TEST_F(SectionFramesTest, UntickingTheGrooveHidesXAndKeepsTheGroove)
{
    auto rail = F::CreateNew(F::pftRailTop);
    auto *r = static_cast<TParamFurnRail *>(rail.get());
    r->SetCutSetup(true);
    r->Setb(20);   // a section the frame accepts
    r->Seth(10);
    // 7 is the value that has to survive while its box is hidden.
    r->Setx(7);
    r->Cut()->FName = QStringLiteral("Паз 4");
    r->Cut()->FDepth = 8;
    r->Cut()->FWidth = 4;
    TRailsFrame frame;
    // Shown first, because Qt reports a child of a hidden window as not visible whatever the frame
    // has decided about it.
    frame.show();
    frame.LoadParams(r);
    // No window drives the frame in this test, so its controls are enabled by hand.
    frame.EnableControls(true);
    QLineEdit *x = frame.Edit(QStringLiteral("x"));
    EXPECT_TRUE(x->isVisible());
    EXPECT_TRUE(frame.ButtonBoxCutChoose->isEnabled());
    EXPECT_EQ(frame.EditCutG->text(), QStringLiteral("8"));
    // click() toggles the box and emits its signals as a user's click would, so the frame's own
    // handler does the hiding.
    frame.CheckBoxCut->click();
    EXPECT_FALSE(x->isVisible());
    EXPECT_FALSE(frame.ButtonBoxCutChoose->isEnabled());
    // The save must clear the flag alone. x is still 7 and the groove keeps its name, so the
    // values are there if the groove is turned on again.
    ASSERT_TRUE(frame.SaveParams());
    EXPECT_FALSE(r->CutSetup());
    EXPECT_DOUBLE_EQ(r->x(), 7);
    EXPECT_EQ(r->Cut()->FName, QStringLiteral("Паз 4"));
    // The section's radios are one group although they stand apart.
    frame.Section().rbFragment->click();
    // Choosing the fragment has to release the other radio and lock b, since the size then comes
    // from the fragment.
    EXPECT_FALSE(frame.Section().rbParam->isChecked());
    EXPECT_FALSE(frame.Edit(QStringLiteral("b"))->isEnabled());
}

TEST_F(SectionFramesTest, OpeningAFragmentFillsTheSectionAndABadOneChangesNothing)
{
    // The base point lies inside the rectangle, away from its edges, so a height measured from it
    // differs from the full 12.
    const QString good = WriteFragment(Path("rail.frw"), 20, 12, Pnt{5, 5});
    // This file opens normally but holds no fragment, so the failure comes from reading its
    // content and not from opening it.
    QFile bad(Path("bad.frw"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no fragment here");
    bad.close();

    auto rail = F::CreateNew(F::pftRailBottom);
    auto *r = static_cast<TParamFurnRail *>(rail.get());
    // A marker: the 3 must still be in the box after the failed load.
    r->Setb(3);
    TRailsFrame frame;
    frame.LoadParams(r);
    // The bad file goes first, while the frame is untouched. One error box, the same radio, the
    // same b and an empty stream together show that a load replaces nothing until it has
    // succeeded.
    Files.Queue = {bad.fileName()};
    frame.BtnSelectClick();
    EXPECT_EQ(Boxes.Texts(mtError).size(), 1);
    EXPECT_TRUE(frame.Section().rbParam->isChecked());
    EXPECT_EQ(frame.Edit(QStringLiteral("b"))->text(), QStringLiteral("3"));
    EXPECT_EQ(r->FragmentStream().GetSize(), 0);

    Files.Queue = {good};
    frame.BtnSelectClick();
    EXPECT_TRUE(frame.Section().rbFragment->isChecked());
    // The full width of the rectangle replaces the 3.
    EXPECT_EQ(frame.Edit(QStringLiteral("b"))->text(), QStringLiteral("20"));
    EXPECT_EQ(frame.Edit(QStringLiteral("h"))->text(), QString::number(r->h()));   // measured from the base point
    EXPECT_GT(r->h(), 0);
    ASSERT_TRUE(frame.SaveParams());
    EXPECT_TRUE(r->FragmentSelected());

    auto profile = F::CreateNew(F::pftProfileEnd);
    auto *p = static_cast<TParamFurnProfileEnd *>(profile.get());
    // T starts at 2, so the 0 expected further down must come from loading the fragment.
    p->SetT(2);
    TProfileEndFrame end;
    end.LoadParams(p);
    Files.Queue = {good};
    end.BtnSelectClick();
    EXPECT_TRUE(end.Section().rbFragment->isChecked());
    EXPECT_EQ(end.Edit(QStringLiteral("T"))->text(), QStringLiteral("0"));
    // X1 is filled from the fragment and locked, as b is on the rail.
    EXPECT_FALSE(end.Edit(QStringLiteral("X1"))->text().isEmpty());
    EXPECT_FALSE(end.Edit(QStringLiteral("X1"))->isEnabled());
}

TEST_F(SectionFramesTest, EndProfileShowsItsGroupsByPurpose)
{
    auto profile = F::CreateNew(F::pftProfileEnd);
    auto *p = static_cast<TParamFurnProfileEnd *>(profile.get());
    // With just the compactor on, the offset group and Sp start hidden and the general picture is
    // shown. One click on the vertical purpose then has to change all three.
    p->SetUseTop(false);
    p->SetUseBottom(false);
    p->SetUseVertical(false);
    p->SetUseCompactor(true);
    p->SetX1(20);   // a section the frame accepts
    p->SetY1(30);
    TProfileEndFrame frame;
    frame.show();
    frame.LoadParams(p);
    EXPECT_FALSE(frame.GroupBoxOffset->isVisible());
    EXPECT_FALSE(frame.Edit(QStringLiteral("Sp"))->isVisible());
    EXPECT_EQ(frame.PictureName(), QStringLiteral("ProfileEndParamsAll"));
    frame.CheckBoxVertical->click();
    EXPECT_TRUE(frame.GroupBoxOffset->isVisible());
    EXPECT_TRUE(frame.Edit(QStringLiteral("Sp"))->isVisible());
    EXPECT_EQ(frame.PictureName(), QStringLiteral("ProfileEndParamsVertical"));
    // Saving must add the vertical purpose without touching its neighbours: the compactor stays on
    // and the top stays off.
    ASSERT_TRUE(frame.SaveParams());
    EXPECT_TRUE(p->UseVertical());
    EXPECT_TRUE(p->UseCompactor());
    EXPECT_FALSE(p->UseTop());
}

TEST_F(SectionFramesTest, ThePreviewMarksTheFragmentsOwnBasePointAndKeepsTheCurrentDocument)
{
    // The same rectangle with its base point at two corners: the disc follows.
    std::vector<QPointF> centres;
    for (const Pnt base : {Pnt{0, 0}, Pnt{20, 12}}) {
        auto rail = F::CreateNew(F::pftRailTop);
        auto *r = static_cast<TParamFurnRail *>(rail.get());
        ASSERT_TRUE(r->LoadFragmentFromFile(WriteFragment(Path("s.frw"), 20, 12, base)));
        // Plays the document the user has open: it is current and has a canvas of its own while
        // the preview is drawn.
        TOblOkn mine(QStringLiteral("Мой"), 2.0);
        TParCanvas canvas;
        mine.AdrParamCanvas = &canvas;
        mine.Activate();
        // Its window looks at a zoomed part of the sheet; the view stays.
        TDraftState &st = DraftState();
        // None of the three values is 0 or 1, so a preview that reset the view to plain defaults
        // would be caught.
        TDraftValueScope<double> x(st.Xokno, -7), y(st.Yokno, -3), k(st.KFokno, 2.5);
        canvas.SaveParamCanvas();
        // Read after SaveParamCanvas, so that the view kept in the canvas is compared as well as
        // the live one.
        const std::array<double, 3> keptView{canvas.XoknoF, canvas.YoknoF, canvas.KFoknoF};
        TPaintBoxWMF box;
        box.resize(300, 200);
        DrawSectionPreview(r->FragmentStream(), box);
        // Three things have to be unchanged after the drawing: the current document, the live view
        // and the view kept in the canvas.
        EXPECT_EQ(DraftState().CurrentOblOkn, &mine);
        // The extra parentheses keep the commas of the type and the braces from splitting the
        // macro's arguments.
        EXPECT_EQ((std::array<double, 3>{st.Xokno, st.Yokno, st.KFokno}), (std::array<double, 3>{-7, -3, 2.5}));
        EXPECT_EQ((std::array<double, 3>{canvas.XoknoF, canvas.YoknoF, canvas.KFoknoF}), keptView);
        ASSERT_FALSE(box.PictureSize().isEmpty());
        // One grab serves both the measured centre and the golden comparison.
        const QImage shot = box.grab().toImage();
        centres.push_back(RedCentre(shot));
        // The base coordinates go into the name, giving section_base_0_0.png and
        // section_base_20_12.png.
        ExpectGolden(shot, QStringLiteral("section_base_%1_%2.png").arg(base.xp).arg(base.yp));
        // mine is destroyed at the end of this pass, so the global pointer is cleared before it
        // can dangle.
        DraftState().CurrentOblOkn = nullptr;
    }
    // Without a disc x is -1. Stopping here keeps the differences below from being taken between
    // two centres that were not found.
    ASSERT_GE(centres[0].x(), 0);
    ASSERT_GE(centres[1].x(), 0);
    // Up is +y in the drawing, down on the screen.
    EXPECT_GT(centres[1].x() - centres[0].x(), 100);
    // The base point moves 20 right and 12 up in the drawing. With one scale for both axes, 100
    // pixels across go with 60 upwards, so a limit of 50 leaves some room.
    EXPECT_LT(centres[1].y() - centres[0].y(), -50);

    // Nothing to draw: an empty box, no message.
    auto empty = F::CreateNew(F::pftRailTop);
    TPaintBoxWMF box;
    DrawSectionPreview(static_cast<TParamFurnRail *>(empty.get())->FragmentStream(), box);
    EXPECT_TRUE(box.PictureSize().isEmpty());
    // Data that cannot be read is treated like no data: the picture stays empty and no box is
    // raised, unlike the frame's file button, which reports a bad file.
    TMemoryStream junk;
    junk.WriteBuffer("junk", 4);
    DrawSectionPreview(junk, box);
    EXPECT_TRUE(box.PictureSize().isEmpty());
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// A section of dashed and dash-dot lines shows them in their line types.
TEST_F(SectionFramesTest, ThePreviewDrawsLinesInTheirLineTypes)
{
    TOblOkn sheet(QString(), 1.0);
    sheet.Activate();
    TOblBufer frg(TempLayerNumber);
    // Closed loops only (a section must close): an outline of main lines, a
    // dashed one inside it and a dash-dot one inside that.
    auto loop = [&](int Type, double X1, double Y1, double X2, double Y2) {
        // The corners go round the rectangle and the remainder joins the last to the first: for i
        // = 3 the line runs from c[3] to c[0], which closes the loop.
        const Pnt c[4] = {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}};
        for (int i = 0; i < 4; ++i)
            AddLin(&frg, TPColor{}, Type, 0, 0, -1, LIN{c[i], c[(i + 1) % 4]});
    };
    // The loops measure 60 by 40, 50 by 30 and 36 by 16, each strictly inside the one before. No
    // two touch, so each line type can be told apart in the picture.
    loop(1, 0, 0, 60, 40);
    loop(3, 5, 5, 55, 35);
    loop(4, 12, 12, 48, 28);
    const QString file = Path("lines.frw");
    {
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{0, 0});
        TRWFiles::WriteFrgToFile(frg, file);
    }
    // Cleared while sheet still exists, so the load and the preview below run with no current
    // document at all.
    DraftState().CurrentOblOkn = nullptr;
    auto rail = F::CreateNew(F::pftRailTop);
    auto *r = static_cast<TParamFurnRail *>(rail.get());
    ASSERT_TRUE(r->LoadFragmentFromFile(file));
    TPaintBoxWMF box;
    // The golden comparison goes pixel by pixel, so the size of the box is part of the expected
    // result.
    box.resize(300, 220);
    DrawSectionPreview(r->FragmentStream(), box);
    ExpectGolden(box.grab().toImage(), QStringLiteral("section_linetypes.png"));
}

// ---------------------------------------------------------------------------
// The fittings database window

#include "app/FormFurnDB.h"
#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"
#include "doors/ParamFurnCache.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {

// Answers the window's request for a fitting material with a string the test sets; the other two
// choosers give null. It registers itself on construction and clears the registration on
// destruction. It puts back null and not an earlier chooser, so the lifetimes of two such objects
// must not overlap.
class TFurnMaterials : public IMaterialChoosers
{
public:
    TFurnMaterials() { TDoorFrameServices::SetMaterials(this); }
    ~TFurnMaterials() override { TDoorFrameServices::SetMaterials(nullptr); }
    QString SelectFurnMaterial() override { return Answer; }
    std::shared_ptr<IFurnMaterial> SelectSheetMaterial(int) override { return nullptr; }
    std::shared_ptr<IButtMaterial> SelectButtMaterial(const TButtSelectOptions &) override { return nullptr; }
    // Name and article in one string, parted by a carriage return.
    QString Answer;
};

// Counts the calls where a flag would do for one, so that a repeated notification shows up too.
struct TCountingUpdater : IFurnDBUpdater
{
    void FurnDBUpdated() override { ++Told; }
    int Told = 0;
};

// A file that cannot be opened gives an empty array, so a removed database compares unequal to any
// saved content.
QByteArray FileBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture of the window tests. It stores a file first and loads the cache from it, so the window
// starts from saved data: six fittings, five of them cylindrical supports and one a stop. Original
// keeps the file's bytes from before any window opened, and is what a cancelled session must leave
// behind.
class FurnDBWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }
    FurnDBWindowTest()
    {
        TFurnDBKernel::SetPictureFolder(TFurnDBKernel::DefaultFolder);
        // Five supports and a fitting of a kind this program does not know,
        // kept as stored.
        TParamFurnDB db;
        // There is no such file yet. The load gives the empty database the name that Flush then
        // writes to.
        db.LoadFromFile(File());
        // The order and the case are mixed, so the sorted list the window shows is a real result
        // and not the stored order.
        for (const char *m : {"Д", "А", "в", "Б", "г"}) {
            TParamFurnCustom *s = db.AddNew(F::pftSupportCylindrical);
            s->SetMaterial(QString::fromUtf8(m));
            // The pointer has the base type, so the number of holes is set by its property name.
            s->setProperty("HolesCount", 2);
        }
        db.AddNew(F::pftStop)->SetMaterial(QStringLiteral("Останов"));
        // Must come before the next two steps, as both the bytes and the cache are read from the
        // disk.
        db.Flush();
        Original = FileBytes(File());
        Cache.Load(Dir.path() + QLatin1Char('/'));
        // Registered after the load, so the first load cannot add to Told.
        Cache.RegisterFurnDBUpdater(Updater);
    }
    QString File() const { return Dir.filePath(QStringLiteral("Furniture.config")); }
    QStringList ListTexts(const TFrmFurnDB &W) const
    {
        QStringList r;
        for (int i = 0; i < W.ComboBoxFurn->count(); ++i)
            r << W.ComboBoxFurn->itemText(i);
        return r;
    }

    TTempSettings Settings;
    QTemporaryDir Dir;
    TScriptedDialogs Boxes;
    TScriptedFileDialogs Files;
    TFurnMaterials Materials;
    TFurnCache Cache;
    std::shared_ptr<TCountingUpdater> Updater = std::make_shared<TCountingUpdater>();
    QByteArray Original;
};

} // namespace

TEST_F(FurnDBWindowTest, TheTreeShowsKindsUnderGroupsThatPassClicksOn)
{
    TFrmFurnDB w(&Cache);
    QTreeWidgetItem *first = w.TreeView->currentItem();
    EXPECT_EQ(first->text(0), QStringLiteral("Опора цилиндрическая"));
    EXPECT_EQ(w.CurFurnType(), F::pftSupportCylindrical);
    // The case is ignored. By plain character codes the small letters would follow all the
    // capitals, giving А, Б, Д, в, г.
    EXPECT_EQ(ListTexts(w), (QStringList{"А", "Б", "в", "г", "Д"}));
    EXPECT_EQ(w.ComboBoxFurn->currentText(), QStringLiteral("А"));
    // Looked up by caption, so the test does not depend on where the group stands in the tree.
    QTreeWidgetItem *profiles = nullptr;
    for (int i = 0; i < w.TreeView->topLevelItemCount(); ++i)
        if (w.TreeView->topLevelItem(i)->text(0) == QStringLiteral("Профили"))
            profiles = w.TreeView->topLevelItem(i);
    ASSERT_NE(profiles, nullptr);
    EXPECT_TRUE(profiles->font(0).bold());
    EXPECT_TRUE(profiles->isExpanded());
    // Emitted by hand in place of a mouse press. The selection must move on to the first kind
    // inside the group.
    emit w.TreeView->itemPressed(profiles, 0);
    EXPECT_EQ(w.TreeView->currentItem()->text(0), QStringLiteral("Профиль оконечный"));
    EXPECT_EQ(w.CurFurnType(), F::pftProfileEnd);
    // Stepping up from a group's first kind passes over the group.
    w.TreeView->setCurrentItem(profiles);
    // The current kind was the first of its group, so arriving at the group counts as a step up
    // and ends on the kind before it.
    EXPECT_EQ(w.TreeView->currentItem()->text(0), QStringLiteral("Планка"));
    // The light's caption is kept as it is stored, with a Latin c.
    w.SelectKind(F::pftLight);
    EXPECT_EQ(w.TreeView->currentItem()->text(0), QStringLiteral("Под") + QLatin1Char('c') + QStringLiteral("ветка"));
    // An empty kind: a disabled list and only "Добавить".
    w.SelectKind(F::pftClip);
    EXPECT_EQ(w.ComboBoxFurn->count(), 0);
    EXPECT_FALSE(w.ComboBoxFurn->isEnabled());
    EXPECT_FALSE(w.ItemEdit->isEnabled());
    EXPECT_FALSE(w.ItemDelete->isEnabled());
    EXPECT_TRUE(w.ItemAdd->isEnabled());
    // Nothing has been changed, so no answer is queued for a question.
    w.reject();
}

TEST_F(FurnDBWindowTest, BrowsingDeletingAndStepping)
{
    TFrmFurnDB w(&Cache);
    w.ButtonNextClick();
    w.ButtonNextClick();
    EXPECT_EQ(w.ComboBoxFurn->currentText(), QStringLiteral("в"));
    // Queued beforehand, because the question is raised inside the click.
    Boxes.Answers = {mrYes};
    w.ItemDeleteClick();
    EXPECT_EQ(Boxes.Texts(mtConfirmation).value(0), QStringLiteral("Удалить фурнитуру \"в\"?"));
    // The next fitting moves into the freed place: of А, Б, г, Д index 2 is now г.
    EXPECT_EQ(w.ComboBoxFurn->currentText(), QStringLiteral("г"));
    w.ButtonNextClick();
    EXPECT_EQ(w.ComboBoxFurn->currentText(), QStringLiteral("Д"));
    EXPECT_FALSE(w.ButtonNext->isEnabled());
    // Three steps lead from Д back to А. The other two show that stepping stops at index 0.
    for (int i = 0; i < 5; ++i)
        w.ButtonPreviousClick();
    EXPECT_EQ(w.ComboBoxFurn->currentIndex(), 0);
    EXPECT_FALSE(w.ButtonPrevious->isEnabled());
    Boxes.Answers = {mrNo};   // "Сохранить изменения?": no
    w.reject();
    // Cancel: the deletion is gone; the reload freed the fittings the
    // selectors showed, so they are told to refill.
    EXPECT_EQ(Cache.ParamDB.Count(), 6);
    EXPECT_EQ(Updater->Told, 1);
}

TEST_F(FurnDBWindowTest, EditingSavesOrCancelsTheFittingNeverTheWindow)
{
    TFrmFurnDB w(&Cache);
    w.show();
    // A copy opens for editing at once and has no material of its own. OK and the tree are locked
    // meanwhile, and Return and Esc act on the fitting instead of the window.
    w.ItemMakeCopyClick();
    ASSERT_TRUE(w.Editing());
    EXPECT_FALSE(w.ButtonOk->isEnabled());
    EXPECT_FALSE(w.TreeView->isEnabled());
    // No material: refused, still editing; Esc drops the copy.
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(Boxes.Texts(mtError), QStringList{QStringLiteral("Выберите материал")});
    EXPECT_TRUE(w.Editing());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.Editing());
    EXPECT_TRUE(w.isVisible());
    // The count is the stored six, so the dropped copy left nothing behind.
    EXPECT_EQ(Cache.ParamDB.Count(), 6);

    // Editing a stored fitting: a new material sorts it elsewhere and it stays shown.
    w.ItemEditClick();
    Materials.Answer = QStringLiteral("Я\rЯ-1");
    Boxes.Answers = {mrYes};   // the name it had goes
    w.ButtonSelectMaterialClick();
    EXPECT_EQ(w.EditArticle->text(), QStringLiteral("Я-1"));
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_FALSE(w.Editing());
    EXPECT_EQ(w.CurFurn()->Material(), QStringLiteral("Я\rЯ-1"));
    // Я sorts after the other names, so the renamed fitting moves to the end of the list and is
    // still the one shown.
    EXPECT_EQ(w.ComboBoxFurn->currentIndex(), w.ComboBoxFurn->count() - 1);

    // A bad number keeps the edit open.
    w.ItemEditClick();
    auto *frame = dynamic_cast<TFrmFurnCustom *>(w.CurrentFrame());
    ASSERT_NE(frame, nullptr);
    QCoreApplication::processEvents();   // the frame's boxes show
    QList<QLineEdit *> boxes = frame->findChildren<QLineEdit *>();
    // The loop ends with the last box that can be typed into. Which field it is does not matter,
    // as long as it takes a number.
    QLineEdit *number = nullptr;
    for (QLineEdit *e : boxes)
        if (!e->isReadOnly() && e->isEnabled() && !e->isHidden())
            number = e;
    ASSERT_NE(number, nullptr);
    // The comma has to be accepted as a decimal mark.
    number->setText(QStringLiteral("12,5"));
    w.ItemSaveClick(true);
    EXPECT_FALSE(w.Editing());
    w.ItemEditClick();
    number->setText(QStringLiteral("abc"));
    // The error about the material is still recorded, so the list is emptied to count this save
    // alone.
    Boxes.Clear();
    w.ItemSaveClick(true);
    EXPECT_TRUE(w.Editing());
    EXPECT_EQ(Boxes.Texts(mtError).size(), 1);
    // Drops the bad number only. The new material and the 12,5 were saved earlier, so closing the
    // window still asks.
    w.ItemSaveClick(false);
    Boxes.Answers = {mrNo};   // "Сохранить изменения?": no
    w.reject();
}

TEST_F(FurnDBWindowTest, OkSavesColoursAndTheFileAndTellsTheSelectorsCancelReloads)
{
    // OK without a change: the same bytes, still saved and told.
    QFile::remove(File());
    {
        TFrmFurnDB w(&Cache);
        w.ShapeColorBlock->SetColor(0x0000FF);
        w.ShapeColorProfile->SetColor(0x00FF00);
        w.ButtonOkClick();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The file was removed beforehand, so these bytes were written by OK. They equal the original
    // although two colours changed, because the colours are kept in the application's settings.
    EXPECT_EQ(FileBytes(File()), Original);
    EXPECT_EQ(Updater->Told, 1);
    const TXBSNode *section = GetAppEnvironment()->Section("ParamFurn", false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->ReadInteger("ColorBlock", 0), 0x0000FF);
    EXPECT_EQ(section->ReadInteger("ColorProfile", 0), 0x00FF00);

    // A change seen by the watcher waits while the window is open.
    {
        TFrmFurnDB w(&Cache);
        w.ItemAddClick();
        Materials.Answer = QStringLiteral("Новая");
        w.ButtonSelectMaterialClick();
        w.ItemSaveClick(true);
        // Kept to show whether a reload took place: a reload would replace the objects, and this
        // pointer would no longer be found in the database.
        TParamFurnCustom *shown = w.CurFurn();
        // Reports a change of the file, and Prepare would then act on it. While the window is open
        // the reload has to wait, so the addition keeps index 6, after the stored 0 to 5.
        Cache.ContentChanged();
        Cache.Prepare();
        EXPECT_EQ(Cache.ParamDB.IndexOf(shown), 6);
        Boxes.Answers = {mrNo};   // "Сохранить изменения?": no
        w.reject();
    }
    EXPECT_EQ(Cache.ParamDB.Count(), 6);   // the addition is gone
    EXPECT_EQ(Updater->Told, 2);           // the reload on Cancel is told too
    EXPECT_EQ(FileBytes(File()), Original);
}

TEST_F(FurnDBWindowTest, ImportsStayUntilOkAndAFailedOneChangesNothing)
{
    TParamFurnDB other;
    other.LoadFromFile(Dir.filePath(QStringLiteral("other.config")));
    other.AddNew(F::pftSupportCylindrical)->SetMaterial(QStringLiteral("Б2"));
    // The import reads a file, so the other database has to be on the disk first.
    other.Flush();
    QFile bad(Dir.filePath(QStringLiteral("VorShFurn.dat")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x01\x02", 2);
    bad.close();

    TFrmFurnDB w(&Cache);
    // The failed import goes first, so anything it had half added would show in the counts that
    // follow.
    Files.Queue = {bad.fileName()};
    w.ButtonImportOldClick();
    EXPECT_EQ(Boxes.Texts(mtError).size(), 1);
    EXPECT_EQ(Cache.ParamDB.Count(), 6);
    Files.Queue = {other.FileName()};
    Boxes.Answers = {mrNo};
    w.ButtonImportNewClick();
    // The five stored supports and the imported one; the stop belongs to another kind and is not
    // listed here.
    EXPECT_EQ(w.ComboBoxFurn->count(), 6);
    EXPECT_EQ(FileBytes(File()), Original);
    Boxes.Answers = {mrNo};   // "Сохранить изменения?": no
    w.reject();
    EXPECT_EQ(Cache.ParamDB.Count(), 6);
}
