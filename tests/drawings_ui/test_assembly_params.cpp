// The assembly-drawing frames on the sets of a fresh settings tree: the view
// buttons and their glyphs, the distance between views as typed, the choice
// of objects while it is closed, the interface flags the embedded view
// parameters keep, and the per-block frame's options and column sets.
#include "../drawings/DrawingsTestSupport.h"

#include "core/VorParamsSections.h"
#include "drawings/ui/VorAssemblyParams.h"
#include "drawings/ui/VorModelViewParamsFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace drawings;

namespace {

class AssemblyParams : public DrawingsTest
{
protected:
    TCrDrawingParAssembly &Assembly() { return *Params().ActiveSet()->Assembly; }
    TCrDrawingParAssemblyOnBlock &OnBlocks() { return *Params().ActiveSet()->AssemblyOnBlocks; }

    static QImage Image(const QIcon &Icon) { return Icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }
    static QImage Image(const QPixmap &P) { return P.toImage().convertToFormat(QImage::Format_ARGB32); }
};

uint8_t Views(std::initializer_list<TAssemblyViewType> L)
{
    uint8_t s = 0;
    for (TAssemblyViewType v : L)
        s |= uint8_t(1u << v);
    return s;
}

} // namespace

// The front view is shown and stored whatever the set says; the other
// buttons follow the set both ways, and a click on the front one leaves it
// down while a click on another toggles it.
TEST_F(AssemblyParams, ViewButtonsAndTheFrontView)
{
    const uint8_t cases[] = {0, Views({avLeft, avTop}), Views({avBack, avRight, avBottom, avStandart}),
                             Views({avFront, avStandart})};
    for (uint8_t in : cases) {
        SCOPED_TRACE(int(in));
        TFrameAssemblyParams f;
        Assembly().AsmViews = in;
        f.LoadParams(Assembly());
        const auto buttons = f.ViewButtons();
        EXPECT_TRUE(f.BtnViewFront->isChecked());
        for (int v = avBack; v <= avStandart; ++v)
            EXPECT_EQ(buttons[v]->isChecked(), (in & (1u << v)) != 0) << v;
        TCrDrawingParAssembly out;
        f.SaveParams(out);
        EXPECT_EQ(out.AsmViews, uint8_t(in | Views({avFront})));
    }

    TFrameAssemblyParams f;
    Assembly().AsmViews = Views({avFront});
    f.LoadParams(Assembly());
    QTest::mouseClick(f.BtnViewFront, Qt::LeftButton);
    QTest::mouseClick(f.BtnViewLeft, Qt::LeftButton);
    QTest::mouseClick(f.BtnViewCustom, Qt::LeftButton);
    QTest::mouseClick(f.BtnViewCustom, Qt::LeftButton);
    EXPECT_TRUE(f.BtnViewFront->isChecked());
    f.SaveParams(Assembly());
    EXPECT_EQ(Assembly().AsmViews, Views({avFront, avLeft}));
}

// A button's glyph is picture 1 while it is down and picture 0 while it is
// up, on loading and on every click.
TEST_F(AssemblyParams, ViewGlyphFollowsTheButton)
{
    TFrameAssemblyParams f;
    ASSERT_FALSE(f.ViewPicture(0).isNull());
    ASSERT_FALSE(f.ViewPicture(1).isNull());
    ASSERT_NE(Image(f.ViewPicture(0)), Image(f.ViewPicture(1)));
    const auto glyphOk = [&f] {
        for (QToolButton *b : f.ViewButtons())
            if (Image(b->icon()) != Image(f.ViewPicture(b->isChecked() ? 1 : 0)))
                return false;
        return true;
    };
    Assembly().AsmViews = Views({avTop, avBottom});
    f.LoadParams(Assembly());
    EXPECT_TRUE(glyphOk());
    QTest::mouseClick(f.BtnViewTop, Qt::LeftButton);
    QTest::mouseClick(f.BtnViewBack, Qt::LeftButton);
    QTest::mouseClick(f.BtnViewFront, Qt::LeftButton);
    EXPECT_FALSE(f.BtnViewTop->isChecked());
    EXPECT_TRUE(f.BtnViewBack->isChecked());
    EXPECT_TRUE(glyphOk());
}

// The distance between views: a point or a comma; no number stores 10.
TEST_F(AssemblyParams, ViewOffsetAsTyped)
{
    struct Case
    {
        const char *Text;
        double Want;
    };
    const Case cases[] = {{"", 10}, {"abc", 10}, {" ", 10}, {"2,5", 2.5}, {"12.5", 12.5}, {"0", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        TFrameAssemblyParams f;
        Assembly().ViewOffset = 7;
        f.LoadParams(Assembly());
        EXPECT_EQ(f.EditViewOffset->text(), QStringLiteral("7"));
        f.EditViewOffset->setText(QString::fromUtf8(c.Text));
        f.SaveParams(Assembly());
        EXPECT_DOUBLE_EQ(Assembly().ViewOffset, c.Want);
    }

    // Typed: a comma is the decimal mark, a second mark and letters are refused.
    TFrameAssemblyParams f;
    f.LoadParams(Assembly());
    f.EditViewOffset->clear();
    QTest::keyClicks(f.EditViewOffset, QStringLiteral("1,5.x2,"));
    f.SaveParams(Assembly());
    EXPECT_DOUBLE_EQ(Assembly().ViewOffset, 1.52);
}

// Drawings of all panels close the choice of objects but keep its item,
// which is still what is stored.
TEST_F(AssemblyParams, ObjectChoiceClosedKeepsItsItem)
{
    for (bool forAll : {false, true}) {
        SCOPED_TRACE(forAll);
        TFrameAssemblyParams f;
        Assembly().AssemblyCreate = !forAll;
        Assembly().AssemblyForAllObjects = forAll;
        f.LoadParams(Assembly());
        EXPECT_EQ(f.CheckBoxCreateAssembly->isChecked(), !forAll);
        f.UpdateSelected(false);
        EXPECT_FALSE(f.RadioGroupAssemblyForAll->isEnabled());
        EXPECT_EQ(f.AssemblyForAllItems->checkedId(), forAll ? 0 : 1);
        Assembly().AssemblyForAllObjects = !forAll;
        Assembly().AssemblyCreate = forAll;
        f.SaveParams(Assembly());
        EXPECT_EQ(Assembly().AssemblyForAllObjects, forAll);
        EXPECT_EQ(Assembly().AssemblyCreate, !forAll);
        f.UpdateSelected(true);
        EXPECT_TRUE(f.RadioGroupAssemblyForAll->isEnabled());
    }
}

// Whatever interface flags the set held, loading gives its view parameters
// those of this frame and a fastener scale of 1, the embedded frame shows
// them, and saving keeps them.
TEST_F(AssemblyParams, ViewParametersKeepTheFramesInterface)
{
    TVtModelViewParams &mvp = Assembly().ModelViewParams;
    mvp.InterCaption = QStringLiteral("Вставка");
    mvp.InterWithGagSizes = false;
    mvp.InterWithObjInBlocks = false;
    mvp.InterWithMstbView = false;
    mvp.InterWithMstbFast = true;
    mvp.InterPositions = false;
    mvp.InterFast = false;
    mvp.FastenerScale = 0.25;
    mvp.DrawMstb = 0.5;

    TFrameAssemblyParams f;
    f.LoadParams(Assembly());
    auto *viewScale = f.FrameModelViewParams->findChild<QGroupBox *>(QStringLiteral("GroupBoxMstbView"));
    auto *fastScale = f.FrameModelViewParams->findChild<QGroupBox *>(QStringLiteral("GroupBoxMstbFast"));
    ASSERT_TRUE(viewScale && fastScale);
    EXPECT_FALSE(viewScale->isHidden());
    EXPECT_TRUE(fastScale->isHidden());

    f.SaveParams(Assembly());
    EXPECT_TRUE(mvp.InterCaption.isEmpty());
    EXPECT_TRUE(mvp.InterWithGagSizes);
    EXPECT_TRUE(mvp.InterWithObjInBlocks);
    EXPECT_TRUE(mvp.InterWithMstbView);
    EXPECT_FALSE(mvp.InterWithMstbFast);
    EXPECT_TRUE(mvp.InterPositions);
    EXPECT_TRUE(mvp.InterFast);
    EXPECT_DOUBLE_EQ(mvp.FastenerScale, 1.0);
    EXPECT_DOUBLE_EQ(mvp.DrawMstb, 0.5);
}

// The per-block frame: its page in front, its three options both ways, the
// embedded frame on the same object, and the column buttons on the loaded
// object's three sets (none before a load).
TEST_F(AssemblyParams, OnBlockOptionsAndColumnSets)
{
    TFrameAssemblyOnBlockParams f;
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheetAssembly);
    std::vector<TOutInfoFormat *> opened;
    f.ShowColumns = [&opened](TOutInfoFormat *Format, QWidget *) {
        opened.push_back(Format);
        return true;
    };
    QTest::mouseClick(f.Button4, Qt::LeftButton);
    EXPECT_TRUE(opened.empty());

    TCrDrawingParAssemblyOnBlock &p = OnBlocks();
    p.SpecificOnPanels = true;
    p.SpecificOnAsmFast = false;
    p.SpecificOnProfiles = true;
    p.AsmViews = Views({avTop});
    p.ViewOffset = 25;
    f.LoadParams(p);
    EXPECT_EQ(f.Params(), &p);
    EXPECT_TRUE(f.FrameAssemblyParams->BtnViewTop->isChecked());
    EXPECT_EQ(f.FrameAssemblyParams->EditViewOffset->text(), QStringLiteral("25"));

    f.PageControl->setCurrentWidget(f.TabSheetSpecif);
    QTest::mouseClick(f.Button4, Qt::LeftButton);
    QTest::mouseClick(f.Button5, Qt::LeftButton);
    QTest::mouseClick(f.Button6, Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<TOutInfoFormat *>{&p.SpecifFormatPanels, &p.SpecifFormatFurnAsm,
                                                      &p.SpecifFormatProfiles}));

    f.CheckBoxAssemblyOnBlocksSpecificPanels->setChecked(false);
    f.CheckBoxAssemblyOnBlocksSpecificAsmFast->setChecked(true);
    f.FrameAssemblyParams->BtnViewBottom->setChecked(true);
    f.UpdateSelected(false);
    EXPECT_FALSE(f.FrameAssemblyParams->RadioGroupAssemblyForAll->isEnabled());
    TCrDrawingParAssemblyOnBlock out;
    f.SaveParams(out);
    EXPECT_FALSE(out.SpecificOnPanels);
    EXPECT_TRUE(out.SpecificOnAsmFast);
    EXPECT_TRUE(out.SpecificOnProfiles);
    EXPECT_EQ(out.AsmViews, Views({avFront, avTop, avBottom}));
    EXPECT_DOUBLE_EQ(out.ViewOffset, 25);
}
