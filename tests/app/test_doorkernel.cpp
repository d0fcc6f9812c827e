// The editor frames' control operations: enabling groups of controls, typed
// numbers with feedback, focus through tab pages and the fitting choice.
#include "app/DoorKernel.h"
#include "furniture/ParamFastenerKinds.h"
#include "platform/SysUtils.h"

#include "FrameTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Registers itself as the fastener chooser for its own lifetime, keeps what SelectFast hands it
// and answers with Choice. The destructor sets the service back to null, not to an earlier
// chooser, so two of these must not overlap.
class TStartFileChooser : public IFastenerChooser
{
public:
    TStartFileChooser() { TDoorFrameServices::SetFasteners(this); }
    ~TStartFileChooser() override { TDoorFrameServices::SetFasteners(nullptr); }
    bool ChooseFastener(QString &ActiveFile, QString &, const TParamFastFilter &ParamFilter, const TFastFilter &,
                        const TParamFastener *&ParamFast) override
    {
        Given = ActiveFile;
        GivenFilter = ParamFilter;
        // The pointer is lent, not given: the fastener belongs to the test and must outlive the
        // call. A null Choice returns false, as if nothing was picked.
        ParamFast = Choice;
        return Choice != nullptr;
    }
    // Starts as a text no test expects, so a call with an empty path can be told from no call at
    // all.
    QString Given = QStringLiteral("unset");
    TParamFastFilter GivenFilter;
    const TParamFastener *Choice = nullptr;
};

} // namespace

TEST(DoorKernelTest, EnableComponentsReachesEveryDepthButTheContainer)
{
    // Each control is switched on its own (explicitly disabled), not through its parent.
    const auto off = [](const QWidget *W) { return W->testAttribute(Qt::WA_ForceDisabled); };
    QWidget panel;
    auto *inner = new QWidget(&panel);
    auto *deep = new QCheckBox(inner);
    auto *edit = new QLineEdit(&panel);
    TDoorKernel::EnableComponents(&panel, false);
    EXPECT_FALSE(off(&panel));
    for (const QWidget *w : {inner, static_cast<QWidget *>(deep), static_cast<QWidget *>(edit)})
        EXPECT_TRUE(off(w));
    TDoorKernel::EnableComponents(&panel, true);
    // isEnabled() also looks at the ancestors, so this holds only if inner was switched on as well
    // as deep.
    EXPECT_TRUE(deep->isEnabled());

    TDoorKernel::EnableComponentsSelf(&panel, false);
    EXPECT_TRUE(off(&panel));
    TDoorKernel::EnableControlAndParent(deep);
    EXPECT_TRUE(deep->isEnabled());
    EXPECT_TRUE(panel.isEnabled());
    // Enabling runs up the chain from deep to inner to panel; edit, a sibling off that chain,
    // stays explicitly disabled.
    EXPECT_TRUE(off(edit));
}

TEST(DoorKernelTest, TypedNumbersGiveFeedbackAndFocusTheirPage)
{
    const QChar oldSep = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    QTabWidget tabs;
    // The first page added becomes the current one, so edit starts on a hidden page and a jump to
    // index 1 shows that focus was moved.
    tabs.addTab(new QWidget, QStringLiteral("Первая"));
    auto *page = new QWidget;
    auto *edit = new QLineEdit(page);
    tabs.addTab(page, QStringLiteral("Вторая"));
    tabs.show();
    ASSERT_EQ(tabs.currentIndex(), 0);

    edit->setText(QStringLiteral("12,5"));
    EXPECT_EQ(TDoorKernel::GetTextValue(edit), 12.5);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QApplication::palette(edit).color(QPalette::Base));
    EXPECT_EQ(tabs.currentIndex(), 0);

    edit->setText(QStringLiteral("abc"));
    // Text that is no number reads as 0, so the colour and the page switch are what tell it from a
    // typed 0.
    EXPECT_EQ(TDoorKernel::GetTextValue(edit), 0);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 255, 255));
    EXPECT_EQ(tabs.currentIndex(), 1);

    // A good number must also clear the mark left by "abc".
    edit->setText(QStringLiteral("3,25"));
    EXPECT_EQ(TDoorKernel::GetTextValue(edit), 3.25);
    EXPECT_NE(edit->palette().color(QPalette::Base), QColor(0, 255, 255));
    FormatSettings.DecimalSeparator = oldSep;
}

TEST(DoorKernelTest, SelectFastStartsAtTheCurrentFittingAndCopiesTheChoice)
{
    RegisterFrameTestClasses();
    TRecordingDialogs dialogs;
    TStartFileChooser chooser;
    // With no current fitting the chooser is still asked, starting from an empty path.
    EXPECT_EQ(TDoorKernel::SelectFast(nullptr, {pftHinge}), nullptr);
    EXPECT_EQ(chooser.Given, QString());
    EXPECT_EQ(chooser.GivenFilter, TParamFastFilter{pftHinge});

    THingeFastener hinge;
    hinge.SetName(QStringLiteral("Петля"));
    hinge.SetPath(QStringLiteral("lib/hinges"));
    chooser.Choice = &hinge;
    const std::unique_ptr<TParamFastener> got = TDoorKernel::SelectFast(&hinge, {});
    EXPECT_EQ(chooser.Given, QStringLiteral("lib/hinges/Петля"));
    ASSERT_NE(got, nullptr);
    // The result has to be a separate object: hinge lives on the stack, and the unique_ptr would
    // delete it.
    EXPECT_NE(got.get(), &hinge);
    EXPECT_EQ(got->Name(), QStringLiteral("Петля"));
}

TEST(DoorKernelTest, MissingPicturesLeaveTheImageEmpty)
{
    QLabel image;
    // Old text makes the clearing visible; a fresh label would pass without it.
    image.setText(QStringLiteral("old"));
    TDoorKernel::LoadImageR(&image, QString());
    EXPECT_TRUE(image.text().isEmpty());
    TDoorKernel::LoadImageR(&image, QStringLiteral("NO_SUCH_PICTURE"));
    EXPECT_TRUE(image.pixmap().isNull());
}
