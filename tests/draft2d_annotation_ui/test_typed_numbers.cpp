// Numbers typed key by key into the annotation windows' number boxes: what is
// typed is read as typed (an exponent and a minus included), and what is no
// finite number in the field's range is refused by name, never read as some
// other number.
#include "../draft2d_editor/Child2DHarness.h"
#include "NullDialogs.h"

#include "draft2d/annotation/ui/FormShtrih.h"
#include "draft2d/annotation/ui/FormTT.h"
#include "draft2d/annotation/ui/FormTablica.h"
#include "draft2d/annotation/ui/FormTextParam.h"
#include "draft2d/model/gprdat.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();
const QString NumberError = QStringLiteral("Ошибка при вводе числа");

// Typed keys and the number they must be read as (NaN: no number at all).
const struct
{
    const char *Keys;
    double Read;
} TypedCases[] = {
    {"1e2", 100},  {"2,5e-1", 0.25},     {"1.5E+1", 15}, {"-5", -5},     {"7", 7},
    {"1e999", NotANumber}, {"1e", NotANumber}, {"1e-", NotANumber}, {"2e1e1", NotANumber},
};

// One number box of a window: where the keys go, how it is applied (Enter
// or "ОК"), the value it then holds and the text it then shows.
struct TField
{
    const char *Name;
    double Min, Max;
    QLineEdit *Edit;
    std::function<void()> Apply;
    std::function<double()> Value;
    // After a refusal the box shows the old value back, or keeps what was
    // typed for the user to mend.
    bool ShowsOldValue;
    // The value kept of a number taken (whole degrees, whole counts).
    std::function<double(double)> Kept = [](double V) { return V; };
};

struct TypedNumbers : ::testing::Test, TChild2DFixture
{
    void SetUp() override
    {
        TChild2D *w = NewWindow();
        w->MakeSheetCurrent();
    }
    void TearDown() override { TempBufer().AllClear(); }

    // Types each case into the box and applies it: a number in range is
    // taken as typed; anything else is refused with the field's message and
    // the value stays.
    void Check(const TField &F)
    {
        for (const auto &c : TypedCases) {
            SCOPED_TRACE(std::string(F.Name) + " " + c.Keys);
            const double before = F.Value();
            F.Edit->setFocus();
            F.Edit->clear();
            QTest::keyClicks(F.Edit, QString::fromLatin1(c.Keys));
            ASSERT_EQ(F.Edit->text(), QString::fromLatin1(c.Keys));
            Boxes.Texts.clear();
            F.Apply();
            const bool number = !std::isnan(c.Read);
            const bool taken = number && c.Read >= F.Min && c.Read <= F.Max;
            if (taken) {
                EXPECT_TRUE(Boxes.Texts.isEmpty()) << Boxes.Texts.join('|').toStdString();
                EXPECT_DOUBLE_EQ(F.Value(), F.Kept(c.Read));
                continue;
            }
            ASSERT_EQ(Boxes.Texts.size(), 1);
            if (number)
                EXPECT_TRUE(Boxes.Texts[0].startsWith(QStringLiteral("Значение должно быть в интервале от")))
                    << Boxes.Texts[0].toStdString();
            else
                EXPECT_EQ(Boxes.Texts[0], NumberError);
            EXPECT_EQ(F.Value(), before);
            EXPECT_EQ(F.Edit->text(), F.ShowsOldValue ? FloatToStrTrim(before) : QString::fromLatin1(c.Keys));
        }
    }
};

} // namespace

TEST_F(TypedNumbers, HatchStepAndAngle)
{
    TForm90 f;
    f.show();
    const auto enter = [](QComboBox *C) { return [C] { QTest::keyClick(C->lineEdit(), Qt::Key_Return); }; };
    Check({"step", 0.01, 1000, f.ComboStep->lineEdit(), enter(f.ComboStep), [&f] { return f.stpshto; }, true});
    // The angle is kept in whole degrees.
    Check({"angle", 0, 360, f.ComboAngle->lineEdit(), enter(f.ComboAngle), [&f] { return double(f.nakshto); },
           true, [](double V) { return std::trunc(V); }});
}

TEST_F(TypedNumbers, RequirementsTextHeight)
{
    TFormTT f;
    f.show();
    f.ComboBoxHeight->setEnabled(true);
    QLineEdit *e = f.ComboBoxHeight->lineEdit();
    Check({"height", 1, 1000, e, [e] { QTest::keyClick(e, Qt::Key_Return); }, [&f] { return f.Hstxt; }, false});
    f.reject();
}

TEST_F(TypedNumbers, TableColumnsAndRows)
{
    TFormTablica f;
    f.show();
    for (QLineEdit *e : {f.EditCols, f.EditRows}) {
        const bool cols = e == f.EditCols;
        Check({cols ? "columns" : "rows", 1, 1000, e, [e] { QTest::keyClick(e, Qt::Key_Return); },
               [&f, cols] { return double(cols ? f.Grid().ColCount() : f.Grid().RowCount()); }, true,
               [](double V) { return double(std::lround(V)); }});
    }
}

TEST_F(TypedNumbers, TextParameters)
{
    ASSERT_NE(VtParams, nullptr);
    TVtParamsText &t = *VtParams->Text();
    for (const auto &c : TypedCases) {
        SCOPED_TRACE(c.Keys);
        t.HSimStr = 3.5;
        TFormTextParam d(t);
        d.show();
        d.EditHeight->setFocus();
        d.EditHeight->clear();
        QTest::keyClicks(d.EditHeight, QString::fromLatin1(c.Keys));
        ASSERT_EQ(d.EditHeight->text(), QString::fromLatin1(c.Keys));
        Boxes.Texts.clear();
        d.ButtonOk->click();
        if (std::isnan(c.Read)) {
            EXPECT_EQ(Boxes.Texts, QStringList{NumberError});
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_EQ(d.focusWidget(), d.EditHeight);
            EXPECT_EQ(t.HSimStr, 3.5);
        } else {
            EXPECT_TRUE(Boxes.Texts.isEmpty()) << Boxes.Texts.join('|').toStdString();
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_DOUBLE_EQ(t.HSimStr, c.Read);
        }
    }
}

// A real message box takes the focus, which ends the editing of the size box
// a second time while the refusal is still on the screen: one refused size
// is one message.
TEST_F(TypedNumbers, ARefusedTableSizeIsSaidOnce)
{
    struct TFocusTakingBoxes : TBoxRecorder
    {
        bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Handled) override
        {
            if (QWidget *w = QApplication::focusWidget())
                w->clearFocus();
            return TBoxRecorder::ShowMessageBox(Box, Result, Handled);
        }
    } boxes;
    TFormTablica f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    for (QLineEdit *e : {f.EditCols, f.EditRows}) {
        boxes.Texts.clear();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("1e999"));
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(boxes.Texts, QStringList{NumberError});
        EXPECT_EQ(e->text(), QStringLiteral("4"));
    }
}
