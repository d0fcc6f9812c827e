// The model view parameters frame: the record's fields through the controls
// and back, the cases the load leaves alone, bad scales, the hidden blocks
// box, the interface flags, the positions switch and the mask list.
#include "drawings/ui/VorMaskList.h"
#include "drawings/ui/VorModelViewParamsFrame.h"

#include "core/VorParamsSections.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

template <class T>
T *MvfChild(QWidget &W, const char *Name)
{
    T *c = W.findChild<T *>(QString::fromLatin1(Name));
    EXPECT_NE(c, nullptr) << Name;
    return c;
}

TVtModelViewParams MvfSample()
{
    TVtModelViewParams p;
    p.ViewStyle = 3;
    p.HideLinesColor = 0x00123456;
    p.HideLinesStyle = 1;
    p.ShowGabaritSizes = true;
    p.MakeObjectsBlocks = false;
    p.DrawPanelsTextureDirection = true;
    p.DrawMstb = 2.5;
    p.FastDrawStyle = fdsOnlyBody;
    p.FastenerScale = 0.5;
    p.PositionsEnabled = true;
    p.PositionsType = 2;
    p.PositionsForFast = false;
    p.PositionsForDetails = true;
    p.PositionsForAsm = false;
    p.PositionsDeleteDuplicates = true;
    p.PositionsExceptions = QStringList{QStringLiteral("Гвозд?1*"), QStringLiteral("*шуруп*")};
    p.InterWithGagSizes = p.InterWithObjInBlocks = p.InterWithMstbView = p.InterWithMstbFast = true;
    p.InterPositions = p.InterFast = true;
    return p;
}

} // namespace

// Every field of the table comes back as it went in, for each display style.
TEST(ModelViewFrame, MappingRoundTrip)
{
    for (int style : {1, 2, 3}) {
        SCOPED_TRACE(style);
        TFrameModelViewParams f;
        TVtModelViewParams in = MvfSample();
        in.ViewStyle = style;
        f.LoadParams(in);
        TVtModelViewParams out;
        f.SaveParams(out);
        EXPECT_EQ(out.ViewStyle, style);
        EXPECT_EQ(out.HideLinesColor, in.HideLinesColor);
        EXPECT_EQ(out.HideLinesStyle, in.HideLinesStyle);
        EXPECT_EQ(out.ShowGabaritSizes, in.ShowGabaritSizes);
        EXPECT_EQ(out.MakeObjectsBlocks, in.MakeObjectsBlocks);
        EXPECT_EQ(out.DrawPanelsTextureDirection, in.DrawPanelsTextureDirection);
        EXPECT_DOUBLE_EQ(out.DrawMstb, in.DrawMstb);
        EXPECT_EQ(out.FastDrawStyle, in.FastDrawStyle);
        EXPECT_DOUBLE_EQ(out.FastenerScale, in.FastenerScale);
        EXPECT_EQ(out.PositionsEnabled, in.PositionsEnabled);
        EXPECT_EQ(out.PositionsType, in.PositionsType);
        EXPECT_EQ(out.PositionsForFast, in.PositionsForFast);
        EXPECT_EQ(out.PositionsForDetails, in.PositionsForDetails);
        EXPECT_EQ(out.PositionsForAsm, in.PositionsForAsm);
        EXPECT_EQ(out.PositionsDeleteDuplicates, in.PositionsDeleteDuplicates);
        EXPECT_EQ(out.PositionsExceptions, in.PositionsExceptions);
    }
}

// A style the table does not know leaves the buttons as they are: a new
// frame keeps "Без невидимых" down, a loaded one its last style.
TEST(ModelViewFrame, UnknownViewStyleLeavesButtons)
{
    TFrameModelViewParams f;
    TVtModelViewParams p = MvfSample();
    p.ViewStyle = 0;
    f.LoadParams(p);
    EXPECT_TRUE(MvfChild<QToolButton>(f, "BtnNoHidden")->isChecked());
    TVtModelViewParams out;
    f.SaveParams(out);
    EXPECT_EQ(out.ViewStyle, 2);
    p.ViewStyle = 1;
    f.LoadParams(p);
    p.ViewStyle = 7;
    f.LoadParams(p);
    f.SaveParams(out);
    EXPECT_EQ(out.ViewStyle, 1);
}

// Scales: a number with a point or a comma is taken; no number, 0 or a
// value below 0.001 is stored as 0.1.
TEST(ModelViewFrame, ScalesTyped)
{
    struct Case
    {
        const char *Text;
        double Want;
    };
    const Case cases[] = {{"2,5", 2.5}, {"0.25", 0.25}, {"0", 0.1}, {"abc", 0.1}, {"", 0.1}, {"0.0001", 0.1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        TFrameModelViewParams f;
        f.LoadParams(MvfSample());
        MvfChild<QLineEdit>(f, "EditDrawMstb")->setText(QString::fromUtf8(c.Text));
        MvfChild<QLineEdit>(f, "EditFastMstb")->setText(QString::fromUtf8(c.Text));
        TVtModelViewParams out;
        f.SaveParams(out);
        EXPECT_DOUBLE_EQ(out.DrawMstb, c.Want);
        EXPECT_DOUBLE_EQ(out.FastenerScale, c.Want);
    }
}

// Typing into a scale edit: digits and one decimal mark (point or comma);
// a second mark and letters are refused.
TEST(ModelViewFrame, ScaleKeysFiltered)
{
    TFrameModelViewParams f;
    f.LoadParams(MvfSample());
    QLineEdit *e = MvfChild<QLineEdit>(f, "EditDrawMstb");
    e->clear();
    QTest::keyClicks(e, QStringLiteral("1,5.x2"));
    QString t = e->text();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    EXPECT_EQ(t, QStringLiteral("1.52"));
}

// The interface flags hide their controls; with the blocks box hidden the
// record's MakeObjectsBlocks stays as it was.
TEST(ModelViewFrame, InterfaceFlagsHide)
{
    TFrameModelViewParams f;
    TVtModelViewParams p = MvfSample();
    p.InterWithGagSizes = p.InterWithObjInBlocks = p.InterWithMstbView = p.InterWithMstbFast = false;
    p.InterPositions = p.InterFast = false;
    p.MakeObjectsBlocks = false;
    f.LoadParams(p);
    EXPECT_TRUE(MvfChild<QCheckBox>(f, "CheckGabSizes")->isHidden());
    EXPECT_TRUE(MvfChild<QCheckBox>(f, "CheckBoxObjBlocks")->isHidden());
    EXPECT_TRUE(MvfChild<QGroupBox>(f, "GroupBoxMstbView")->isHidden());
    EXPECT_TRUE(MvfChild<QGroupBox>(f, "GroupBoxMstbFast")->isHidden());
    auto *pages = MvfChild<QTabWidget>(f, "PageControlViewParams");
    QWidget *positions = MvfChild<QWidget>(f, "TabSheetPositions"), *fast = MvfChild<QWidget>(f, "TabSheetFast");
    EXPECT_EQ(pages->count(), 1);
    EXPECT_LT(pages->indexOf(positions), 0);
    EXPECT_LT(pages->indexOf(fast), 0);
    MvfChild<QCheckBox>(f, "CheckBoxObjBlocks")->setChecked(true);
    // Shown again, in their order.
    TVtModelViewParams all = MvfSample();
    f.LoadParams(all);
    EXPECT_EQ(pages->indexOf(fast), 1);
    EXPECT_EQ(pages->indexOf(positions), 2);
    f.LoadParams(p);
    MvfChild<QCheckBox>(f, "CheckBoxObjBlocks")->setChecked(true);
    TVtModelViewParams out;
    out.MakeObjectsBlocks = false;
    f.SaveParams(out);
    EXPECT_FALSE(out.MakeObjectsBlocks);
}

// "Ставить позиции" enables the kind, the objects and the duplicates switch.
TEST(ModelViewFrame, SetPositionsEnablesItsGroup)
{
    TFrameModelViewParams f;
    auto *set = MvfChild<QCheckBox>(f, "CheckBoxSetPos");
    for (bool on : {false, true, false}) {
        set->setChecked(on);
        for (const char *n : {"RadioSBPositonsType", "GroupBoxPosFor"})
            EXPECT_EQ(MvfChild<QWidget>(f, n)->isEnabled(), on) << n;
        for (const char *n : {"CheckBoxPosForFast", "CheckBoxPosForDetails", "CheckBoxPosForAsm",
                              "CheckBoxAsmDelDuplicates"})
            EXPECT_EQ(MvfChild<QCheckBox>(f, n)->isEnabled(), on) << n;
    }
}

// The mask list: "+" adds once whatever the case, Enter adds or, after a
// click on a mask, replaces it; "-" deletes and selects the one before.
// Only the user's additions and replacements say a mask was entered.
TEST(ModelViewFrame, MaskList)
{
    TMaskListWidget w;
    int entered = 0;
    QObject::connect(&w, &TMaskListWidget::MaskEntered, [&] { ++entered; });
    w.SetMasks({QStringLiteral("a*")});
    w.SetMasks({});
    EXPECT_EQ(entered, 0);
    QLineEdit *e = w.EditMask();
    e->setText(QStringLiteral("Гвозд?1*"));
    w.ButtonMaskAddClick();
    EXPECT_TRUE(e->text().isEmpty());
    e->setText(QStringLiteral("гВОЗД?1*"));
    w.ButtonMaskAddClick();
    EXPECT_EQ(w.Masks(), QStringList{QStringLiteral("Гвозд?1*")});
    EXPECT_EQ(e->text(), QStringLiteral("гВОЗД?1*"));
    e->setText(QStringLiteral("*шуруп*"));
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(w.Masks(), (QStringList{QStringLiteral("Гвозд?1*"), QStringLiteral("*шуруп*")}));
    w.ListBoxMask()->setCurrentRow(0);
    w.ListBoxMaskClick();
    EXPECT_TRUE(w.EditedItem());
    EXPECT_EQ(e->text(), QStringLiteral("Гвозд?1*"));
    e->setText(QStringLiteral("Саморез*"));
    QTest::keyClick(e, Qt::Key_Enter);
    EXPECT_EQ(w.Masks(), (QStringList{QStringLiteral("Саморез*"), QStringLiteral("*шуруп*")}));
    w.ListBoxMask()->setCurrentRow(1);
    w.ButtonMaskDelClick();
    EXPECT_EQ(w.Masks(), QStringList{QStringLiteral("Саморез*")});
    EXPECT_EQ(w.ListBoxMask()->currentRow(), 0);
    EXPECT_FALSE(w.EditedItem());
    e->clear();
    w.ButtonMaskAddClick();
    EXPECT_EQ(w.Masks().size(), 1);
    // Two additions (the repeat refused) and one replacement.
    EXPECT_EQ(entered, 3);
}
