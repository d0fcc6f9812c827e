// The dimension base dialog: the set's base, kind and value in the controls,
// the enable rule, what "ОК" and "Отмена" store, and the base pictures.
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorSelectBase.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using drawings::TBaseType;
using drawings::TCreateDrawingsParamsDrawing;
using drawings::TSymmetrBaseType;
using drawings::bt2DLeftBottom;
using drawings::bt2DRightBottom;
using drawings::bt2DRightTop;
using drawings::btBackBottomLeft;
using drawings::sbtCenter;
using drawings::sbtNone;
using drawings::sbtValue;

// Each base presses its own button (bt2DLeftBottom the tenth); each kind its
// radio item, with "База" open only for the symmetric kind.
TEST(SelectBase, OpensOnTheSet)
{
    for (int base = 0; base < 12; ++base) {
        TCreateDrawingsParamsDrawing data;
        data.CurrentBase = TBaseType(base);
        TFormSelectBase dlg(data);
        EXPECT_EQ(dlg.Nomer, base);
        for (int b = 0; b < 12; ++b)
            EXPECT_EQ(dlg.SpeedButtons[size_t(b)]->isChecked(), b == base) << base << " " << b;
    }
    TCreateDrawingsParamsDrawing data;
    data.CurrentBase = bt2DLeftBottom;
    TFormSelectBase tenth(data);
    auto *button = tenth.findChild<QToolButton *>(QStringLiteral("SpeedButton10"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isChecked());

    for (TSymmetrBaseType kind : {sbtNone, sbtValue, sbtCenter}) {
        data.SymmetrBaseType = kind;
        data.SymmetrBaseValue = 12.5;
        TFormSelectBase dlg(data);
        EXPECT_TRUE(dlg.RadioBaseType[kind]->isChecked()) << kind;
        EXPECT_EQ(dlg.Edit1->isEnabled(), kind == sbtValue) << kind;
        EXPECT_EQ(dlg.LabelBase->isEnabled(), kind == sbtValue) << kind;
        double shown = 0;
        EXPECT_TRUE(TryStrToFloat(dlg.Edit1->text(), shown, FormatSettings));
        EXPECT_EQ(shown, 12.5);
    }
    // The rule follows the radio items.
    TFormSelectBase dlg(data);
    dlg.RadioBaseType[sbtValue]->click();
    EXPECT_TRUE(dlg.Edit1->isEnabled());
    dlg.RadioBaseType[sbtNone]->click();
    EXPECT_FALSE(dlg.Edit1->isEnabled());
    EXPECT_FALSE(dlg.ButtonHelp->isEnabled());
}

// "ОК" stores the clicked base, the kind and the value (an empty value as 0);
// "Отмена" stores nothing.
TEST(SelectBase, StoresOnOkOnly)
{
    TCreateDrawingsParamsDrawing data;
    data.SymmetrBaseValue = 7;
    {
        TFormSelectBase dlg(data);
        dlg.SpeedButtons[5]->click();
        dlg.RadioBaseType[sbtCenter]->click();
        dlg.ButtonCancel->click();
    }
    EXPECT_EQ(data.CurrentBase, btBackBottomLeft);
    EXPECT_EQ(data.SymmetrBaseType, sbtNone);
    EXPECT_EQ(data.SymmetrBaseValue, 7);

    struct Case { const char *Keys; double Value; };
    const Case cases[] = {{"", 0}, {"1x2,5.1", 12.51}, {"40", 40}, {"2,5e-1", 0.25}, {"1E+2", 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Keys);
        TFormSelectBase dlg(data);
        dlg.SpeedButtons[10]->click();
        EXPECT_EQ(dlg.Nomer, 10);
        dlg.RadioBaseType[sbtValue]->click();
        dlg.Edit1->clear();
        QTest::keyClicks(dlg.Edit1, QString::fromLatin1(c.Keys));
        dlg.ButtonOK->click();
        EXPECT_EQ(data.CurrentBase, bt2DRightTop);
        EXPECT_EQ(data.SymmetrBaseType, sbtValue);
        EXPECT_DOUBLE_EQ(data.SymmetrBaseValue, c.Value);
    }

    // Enter in the value closes with "ОК".
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TFormSelectBase *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->SpeedButtons[0]->click();
        QTest::keyClick(dlg->Edit1, Qt::Key_Return);
    });
    EXPECT_TRUE(TFormSelectBase::Execute(data));
    EXPECT_EQ(data.CurrentBase, btBackBottomLeft);
}

// The twelve pictures are in the program; a base without one gives an empty
// bitmap and no error, also over a bitmap that held a picture.
TEST(SelectBase, LoadBaseType)
{
    for (int base = 0; base < 12; ++base) {
        QPixmap glyph;
        TFormSelectBase::LoadBaseType(glyph, TBaseType(base));
        EXPECT_FALSE(glyph.isNull()) << base;
    }
    QPixmap glyph;
    TFormSelectBase::LoadBaseType(glyph, bt2DRightBottom);
    ASSERT_FALSE(glyph.isNull());
    EXPECT_NO_THROW(TFormSelectBase::LoadBaseType(glyph, TBaseType(12)));
    EXPECT_TRUE(glyph.isNull());
    EXPECT_EQ(glyph.width(), 0);
    EXPECT_EQ(glyph.height(), 0);

    TCreateDrawingsParamsDrawing data;
    TFormSelectBase dlg(data);
    for (QToolButton *b : dlg.SpeedButtons)
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
}
