#include "app/FrameFurnRails.h"
#include "app/FurnDBKernel.h"
#include "app/RegistredFurnFrames.h"
#include "core/ui/PaintBoxWMF.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/Classes.h"

#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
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

namespace {

using F = TParamFurnCustom;

// A fragment file: a W by H rectangle from the origin, the base point at Base.
QString WriteFragment(const QString &File, double W, double H, Pnt Base)
{
    T2DElemList outline;
    outline.AddLine({0, 0}, {W, 0});
    outline.AddLine({W, 0}, {W, H});
    outline.AddLine({W, H}, {0, H});
    outline.AddLine({0, H}, {0, 0});
    TOblOkn sheet(QString(), 1.0);
    TOblOkn *const previous = DraftState().CurrentOblOkn;
    sheet.Activate();
    TOblBufer frg(TempLayerNumber);
    ElemListToObl(&frg, outline, 1, NoElementColor);
    {
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Base);
        TRWFiles::WriteFrgToFile(frg, File);
    }
    DraftState().CurrentOblOkn = previous;
    return File;
}

// The frames with their protected drawing name in reach.
struct TRailsFrame : TFrmFurnRails
{
    TRailsFrame() : TFrmFurnRails(nullptr) {}
    using TFrmFurnRails::PictureName;
};
struct TProfileEndFrame : TFrmFurnProfileEnd
{
    TProfileEndFrame() : TFrmFurnProfileEnd(nullptr) {}
    using TFrmFurnProfileEnd::PictureName;
};

class SectionFramesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }
    SectionFramesTest() { TFurnDBKernel::SetPictureFolder(TFurnDBKernel::DefaultFolder); }
    QString Path(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    TTempSettings Settings;
    QTemporaryDir Dir;
    TScriptedDialogs Boxes;
    TScriptedFileDialogs Files;
};

// The centre of the pure red pixels of Image, or (-1, -1) without any.
QPointF RedCentre(const QImage &Image)
{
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
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

} // namespace

TEST_F(SectionFramesTest, RailPicturesFollowTheKindMountingAndGroove)
{
    const struct
    {
        int Code;
        bool Top, Cut;
        const char *Picture;
    } cases[] = {{F::pftRailBottom, false, true, "RailBottom_Bottom_Cut"}, {F::pftRailBottom, true, false, "RailBottom_Top"},
                 {F::pftRailUnivers, false, false, "RailTop_Bottom"},       {F::pftRailTop, true, true, "RailTop_Top_Cut"}};
    for (const auto &c : cases) {
        auto rail = F::CreateNew(c.Code);
        auto *r = static_cast<TParamFurnRail *>(rail.get());
        r->SetTop(c.Top);
        r->SetCutSetup(c.Cut);
        TRailsFrame frame;
        frame.LoadParams(r);
        EXPECT_EQ(frame.PictureName(), QString::fromLatin1(c.Picture));
        EXPECT_TRUE(TFurnDBKernel::HasImage(frame.PictureName()));
    }
}

TEST_F(SectionFramesTest, UntickingTheGrooveHidesXAndKeepsTheGroove)
{
    auto rail = F::CreateNew(F::pftRailTop);
    auto *r = static_cast<TParamFurnRail *>(rail.get());
    r->SetCutSetup(true);
    r->Setx(7);
    r->Cut()->FName = QStringLiteral("Паз 4");
    r->Cut()->FDepth = 8;
    r->Cut()->FWidth = 4;
    TRailsFrame frame;
    frame.show();
    frame.LoadParams(r);
    frame.EnableControls(true);
    QLineEdit *x = frame.Edit(QStringLiteral("x"));
    EXPECT_TRUE(x->isVisible());
    EXPECT_TRUE(frame.ButtonBoxCutChoose->isEnabled());
    EXPECT_EQ(frame.EditCutG->text(), QStringLiteral("8"));
    frame.CheckBoxCut->click();
    EXPECT_FALSE(x->isVisible());
    EXPECT_FALSE(frame.ButtonBoxCutChoose->isEnabled());
    ASSERT_TRUE(frame.SaveParams());
    EXPECT_FALSE(r->CutSetup());
    EXPECT_DOUBLE_EQ(r->x(), 7);
    EXPECT_EQ(r->Cut()->FName, QStringLiteral("Паз 4"));
    // The section's radios are one group although they stand apart.
    frame.Section().rbFragment->click();
    EXPECT_FALSE(frame.Section().rbParam->isChecked());
    EXPECT_FALSE(frame.Edit(QStringLiteral("b"))->isEnabled());
}

TEST_F(SectionFramesTest, OpeningAFragmentFillsTheSectionAndABadOneChangesNothing)
{
    const QString good = WriteFragment(Path("rail.frw"), 20, 12, Pnt{5, 5});
    QFile bad(Path("bad.frw"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no fragment here");
    bad.close();

    auto rail = F::CreateNew(F::pftRailBottom);
    auto *r = static_cast<TParamFurnRail *>(rail.get());
    r->Setb(3);
    TRailsFrame frame;
    frame.LoadParams(r);
    Files.Queue = {bad.fileName()};
    frame.BtnSelectClick();
    EXPECT_EQ(Boxes.Texts(mtError).size(), 1);
    EXPECT_TRUE(frame.Section().rbParam->isChecked());
    EXPECT_EQ(frame.Edit(QStringLiteral("b"))->text(), QStringLiteral("3"));
    EXPECT_EQ(r->FragmentStream().GetSize(), 0);

    Files.Queue = {good};
    frame.BtnSelectClick();
    EXPECT_TRUE(frame.Section().rbFragment->isChecked());
    EXPECT_EQ(frame.Edit(QStringLiteral("b"))->text(), QStringLiteral("20"));
    EXPECT_EQ(frame.Edit(QStringLiteral("h"))->text(), QString::number(r->h()));   // measured from the base point
    EXPECT_GT(r->h(), 0);
    ASSERT_TRUE(frame.SaveParams());
    EXPECT_TRUE(r->FragmentSelected());

    auto profile = F::CreateNew(F::pftProfileEnd);
    auto *p = static_cast<TParamFurnProfileEnd *>(profile.get());
    p->SetT(2);
    TProfileEndFrame end;
    end.LoadParams(p);
    Files.Queue = {good};
    end.BtnSelectClick();
    EXPECT_TRUE(end.Section().rbFragment->isChecked());
    EXPECT_EQ(end.Edit(QStringLiteral("T"))->text(), QStringLiteral("0"));
    EXPECT_FALSE(end.Edit(QStringLiteral("X1"))->text().isEmpty());
    EXPECT_FALSE(end.Edit(QStringLiteral("X1"))->isEnabled());
}

TEST_F(SectionFramesTest, EndProfileShowsItsGroupsByPurpose)
{
    auto profile = F::CreateNew(F::pftProfileEnd);
    auto *p = static_cast<TParamFurnProfileEnd *>(profile.get());
    p->SetUseTop(false);
    p->SetUseBottom(false);
    p->SetUseVertical(false);
    p->SetUseCompactor(true);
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
        TOblOkn mine(QStringLiteral("Мой"), 1.0);
        mine.Activate();
        TPaintBoxWMF box;
        box.resize(300, 200);
        DrawSectionPreview(r->FragmentStream(), box);
        EXPECT_EQ(DraftState().CurrentOblOkn, &mine);
        ASSERT_FALSE(box.PictureSize().isEmpty());
        const QImage shot = box.grab().toImage();
        centres.push_back(RedCentre(shot));
        DraftState().CurrentOblOkn = nullptr;
    }
    ASSERT_GE(centres[0].x(), 0);
    ASSERT_GE(centres[1].x(), 0);
    // Up is +y in the drawing, down on the screen.
    EXPECT_GT(centres[1].x() - centres[0].x(), 100);
    EXPECT_LT(centres[1].y() - centres[0].y(), -50);

    // Nothing to draw: an empty box, no message.
    auto empty = F::CreateNew(F::pftRailTop);
    TPaintBoxWMF box;
    DrawSectionPreview(static_cast<TParamFurnRail *>(empty.get())->FragmentStream(), box);
    EXPECT_TRUE(box.PictureSize().isEmpty());
    TMemoryStream junk;
    junk.WriteBuffer("junk", 4);
    DrawSectionPreview(junk, box);
    EXPECT_TRUE(box.PictureSize().isEmpty());
    EXPECT_TRUE(Boxes.Boxes.empty());
}
