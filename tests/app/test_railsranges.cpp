// Sizes of the hinged and sliding system pages that would build impossible
// geometry are refused on Apply with the field named, marked and shown, as an
// unreadable number is; the sliding system has one to ten doors.
#include "app/FrameDoorParams.h"
#include "app/FrameRailsParamsOpen.h"
#include "app/FrameRailsParamsSlide.h"
#include "app/RadioGroup.h"
#include "doors/DoorsRailOpen.h"
#include "doors/DoorsRailSlide.h"

#include "FrameTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One bad value: what the design starts with, the field and its text, and
// the one finding Apply reports.
template <class TFrm, class TParams>
struct TRangeCase
{
    const char *Name;
    // Runs on a design that already has its defaults, before it is loaded, so a case states only
    // the option its field depends on.
    std::function<void(TParams &)> Design;
    std::function<QLineEdit *(TFrm &)> Field;
    const char *Text;
    const char *Error;
};

// Picks the adapter by its dynamic type and not by its place in the list. The result is borrowed
// from the frame, and is null when no adapter has that type.
template <class TAdapter>
TAdapter *AdapterOf(TFrmDoorParams &Frame)
{
    for (const auto &a : Frame.Adapters())
        if (auto *k = dynamic_cast<TAdapter *>(a.get()))
            return k;
    return nullptr;
}

// The field is marked and its page is the one shown.
void ExpectShown(QLineEdit *Field)
{
    EXPECT_TRUE(IsInvalidInputMarked(Field));
    // A page's parent is the stack inside the QTabWidget, so the tab widget itself is the
    // grandparent. The walk goes on to the top, so with nested tabs every level must show the page
    // that holds the field. Visibility would not do as a test, since the frame is never shown
    // here.
    for (QWidget *w = Field; w; w = w->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        if (tabs && tabs->indexOf(w) >= 0) {
            EXPECT_EQ(tabs->currentWidget(), w) << tabs->objectName().toStdString();
        }
    }
}

class RailsRangeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }
    // The adapters are looked up in each test, so the frame sets up its doors before any test body
    // runs.
    RailsRangeTest() { Frame.InitDoors(); }

    bool Apply()
    {
        // Each call starts from an empty list, so the comparison sees the findings of this Apply
        // alone.
        Errors.clear();
        return Frame.ApplyDoorParams(&Errors);
    }

    TRecordingDialogs Dialogs;
    TFakeMaterialChoosers Choosers;
    TFrmDoorParams Frame;
    QStringList Errors;
};

} // namespace

TEST_F(RailsRangeTest, SlidingSizesOutOfTheNicheAreRefused)
{
    using TCase = TRangeCase<TFrmRailsParamsSlide, TRailParamsSlide>;
    const auto none = [](TRailParamsSlide &) {};
    // There are two kinds of limit. Most fields refuse only negative values, while X3 and the door
    // width must be above 0 and are therefore tried with 0 itself. Where a field depends on an
    // option, the case sets it first, such as a single rail for the door width.
    const TCase cases[] = {
        {"door zone in front of the niche", none, [](auto &f) { return f.EditX2; }, "-500",
         "Значение поля \"X2\" не может быть отрицательным."},
        {"rail in front of the niche", none, [](auto &f) { return f.EditX1; }, "-1",
         "Значение поля \"X1\" не может быть отрицательным."},
        {"inner plane without depth", none, [](auto &f) { return f.EditX3; }, "0",
         "Значение поля \"X3\" должно быть больше 0."},
        {"gap above the doors", none, [](auto &f) { return f.EditY1; }, "-12",
         "Значение поля \"Y1\" не может быть отрицательным."},
        {"overlap", none, [](auto &f) { return f.EditPerekrytieDverey; }, "-30",
         "Значение поля \"Перекрытие дверей\" не может быть отрицательным."},
        {"door width of one rail", [](TRailParamsSlide &p) { p.DoubleRails = false; },
         [](auto &f) { return f.EditDoorWidth; }, "0", "Значение поля \"Ширина двери\" должно быть больше 0."},
        {"rail cut", none, [](auto &f) { return f.EditCutRailsSize; }, "-5",
         "Значение поля \"Z\" не может быть отрицательным."},
        {"second rail's gap", [](TRailParamsSlide &p) { p.RailBottomTwo = true; },
         [](auto &f) { return f.EditRailBottomOffset; }, "-2",
         "Значение поля \"Зазор нижней направляющей\" не может быть отрицательным."},
    };
    auto *adapter = AdapterOf<TRailsFrameAdapterSlide>(Frame);
    ASSERT_NE(adapter, nullptr);
    TFrmRailsParamsSlide *f = adapter->Frame();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRailParamsSlide design;
        design.SetDefaults();   // two rails, as a new design has
        c.Design(design);
        // The frame is shared by all the cases. Loading a fresh design puts good values back over
        // the bad text of the case before, which would otherwise be reported again.
        Frame.LoadDoorParams(&design, false);
        // The untouched design has to apply first. Only then does the single error below surely
        // come from the one field that is changed.
        ASSERT_TRUE(Apply()) << Errors.join(QLatin1Char('\n')).toStdString();
        QLineEdit *field = c.Field(*f);
        field->setText(QString::fromUtf8(c.Text));
        EXPECT_FALSE(Apply());
        // The whole list is compared, so a second finding caused by the same value fails the case
        // as much as a wrong text does.
        EXPECT_EQ(Errors, QStringList{QString::fromUtf8(c.Error)});
        ExpectShown(field);
    }
    // A box the options disable is not held against the design.
    TRailParamsSlide one;
    one.SetDefaults();
    one.DoubleRails = false;
    Frame.LoadDoorParams(&one, false);
    // With one rail X3 is disabled. The same 0 that was refused above must now pass, because Apply
    // leaves a disabled field out of its range checks.
    ASSERT_FALSE(f->EditX3->isEnabled());
    f->EditX3->setText(QStringLiteral("0"));
    EXPECT_TRUE(Apply()) << Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RailsRangeTest, SlidingSystemsHaveOneToTenDoors)
{
    auto *adapter = AdapterOf<TRailsFrameAdapterSlide>(Frame);
    TFrmRailsParamsSlide *f = adapter->Frame();
    TRailParamsSlide design;
    design.SetDefaults();
    // A new design counts 0 doors, which the list does not offer. The page shows 1 in its place,
    // and Apply writes that 1 into the design along with one door part.
    ASSERT_EQ(design.DoorsCount(), 0);
    Frame.LoadDoorParams(&design, false);
    QStringList items;
    for (int i = 0; i < f->ComboBoxDoorsCount->count(); ++i)
        items << f->ComboBoxDoorsCount->itemText(i);
    EXPECT_EQ(items, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(f->ComboBoxDoorsCount->currentText(), QStringLiteral("1"));
    ASSERT_TRUE(Apply());
    // The applied values are read from the adapter. The local design was only the source for
    // loading.
    EXPECT_EQ(adapter->Params()->DoorsCount(), 1);
    EXPECT_EQ(adapter->Params()->DoorParts()->Size(), 1);
}

TEST_F(RailsRangeTest, HingedSizesOutOfTheCabinetAreRefused)
{
    using TCase = TRangeCase<TFrmRailsParamsOpen, TRailParamsOpen>;
    const auto none = [](TRailParamsOpen &) {};
    // Indexes count from 0 and the labels from 1, so EditDoorHeightHingeCount[2] is reported as
    // number 3. The hinge count has an upper limit too: 1e12 is a readable number but does not fit
    // a 32-bit integer, so it has to be refused by its range and not wrap into some small count.
    const TCase cases[] = {
        {"door edge beyond the side", none, [](auto &f) { return f.EditDx; }, "-1",
         "Значение поля \"dx\" не может быть отрицательным."},
        {"offset", none, [](auto &f) { return f.OffsetEdit(TFrmRailsParamsOpen::opV, 0); }, "-2",
         "Значение поля \"Отступ сверху\" не может быть отрицательным."},
        {"gap of a pair", [](TRailParamsOpen &p) { p.DoubleDoors = true; },
         [](auto &f) { return f.OffsetEdit(TFrmRailsParamsOpen::opVDouble, 1); }, "-3",
         "Значение поля \"Зазор между дверями\" не может быть отрицательным."},
        {"hinge step", none, [](auto &f) { return f.EditSag; }, "-32",
         "Значение поля \"Кратность шага петель\" не может быть отрицательным."},
        {"door length", none, [](auto &f) { return f.EditDoorHeightSize[0]; }, "0",
         "Значение поля \"Высота дверей 1\" должно быть больше 0."},
        {"hinge count", none, [](auto &f) { return f.EditDoorHeightHingeCount[2]; }, "-1",
         "Значение поля \"Количество петель 3\" должно быть в интервале от 0 до 10."},
        {"hinge count beyond the integers", none, [](auto &f) { return f.EditDoorHeightHingeCount[0]; }, "1e12",
         "Значение поля \"Количество петель 1\" должно быть в интервале от 0 до 10."},
        {"lock position", none, [](auto &f) { return f.EditCastleOffset; }, "-10",
         "Значение поля \"Замок: X\" не может быть отрицательным."},
    };
    auto *adapter = AdapterOf<TRailsFrameAdapterOpen>(Frame);
    ASSERT_NE(adapter, nullptr);
    TFrmRailsParamsOpen *f = adapter->Frame();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRailParamsOpen design;
        design.SetDefaults();
        c.Design(design);
        Frame.LoadDoorParams(&design, false);
        // As for the sliding page, the defaults must apply before one field is spoilt. This also
        // covers the case that turns on the pair of doors.
        ASSERT_TRUE(Apply()) << Errors.join(QLatin1Char('\n')).toStdString();
        QLineEdit *field = c.Field(*f);
        field->setText(QString::fromUtf8(c.Text));
        EXPECT_FALSE(Apply());
        EXPECT_EQ(Errors, QStringList{QString::fromUtf8(c.Error)});
        ExpectShown(field);
    }
}
