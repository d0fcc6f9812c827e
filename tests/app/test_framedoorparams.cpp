// The door parameter frame: pages by kind, copies, locking, and the number
// helpers the kinds read their edits with.
#include "app/FrameBoxParts.h"
#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsPanels.h"

#include "FrameTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A kind for the helpers: two number edits (the first named by a label, the
// second on an inner page that is not shown and unnamed), a fitting selector
// stand-in with its view button, and an option button beside the pages.
class TTestNumbersFrame : public TFrame
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets QMetaObject::newInstance call this constructor. The adapter below names its
    // frame only by metaobject, so the QWidget *parent signature has to stay callable that way.
    Q_INVOKABLE explicit TTestNumbersFrame(QWidget *parent = nullptr)
        : TFrame(parent)
    {
        auto *layout = new QVBoxLayout(this);
        Pages = new QTabWidget(this);
        auto *page1 = new QWidget(Pages);
        auto *page2 = new QWidget(Pages);
        Pages->addTab(page1, QStringLiteral("1"));
        Pages->addTab(page2, QStringLiteral("2"));
        auto *caption = new QLabel(QStringLiteral("&Толщина:"), page1);
        EditFloat = new QLineEdit(page1);
        // The buddy link ties the caption to the edit. The apply test expects the name "Толщина"
        // in its messages, without the ampersand and the colon of the caption.
        caption->setBuddy(EditFloat);
        Option = new QPushButton(this);
        // No label has this edit as its buddy, so its error message carries no field name. It sits
        // on the second page, which makes an error here also test the switch of pages.
        EditInt = new QLineEdit(page2);
        Selector = new TSelector(page2);
        layout->addWidget(Pages);
        layout->addWidget(Option);
    }

    // Stands in for the fitting selector: its view button is enabled with
    // every control above it.
    class TSelector : public QWidget, public IEnabledPreview
    {
    public:
        explicit TSelector(QWidget *parent)
            : QWidget(parent)
        {
            Combo = new QLineEdit(this);
            ViewButton = new QPushButton(this);
        }
        void EnabledPreview() override
        {
            ++Calls;
            // The walk starts at the button and goes up through the selector, the page, the tab
            // widget and the frame to the top window. In Qt, enabling a parent also enables the
            // children that were not disabled themselves, so Combo stays locked only if the lock
            // disabled it explicitly.
            for (QWidget *w = ViewButton; w; w = w->parentWidget())
                w->setEnabled(true);
        }
        QLineEdit *Combo;
        QPushButton *ViewButton;
        int Calls = 0;
    };

    QTabWidget *Pages;
    QLineEdit *EditFloat;
    QLineEdit *EditInt;
    QPushButton *Option;
    TSelector *Selector;
};

class TTestNumbersAdapter : public TDoorsFrameAdapter
{
public:
    // The cast relies on GetFrameClass() naming TTestNumbersFrame; change the two together.
    // Params() depends on GetDoorParamsClass() in the same way.
    TTestNumbersFrame *Frame() const { return static_cast<TTestNumbersFrame *>(FFrame); }
    TDoorParamsPanels *Params() const { return static_cast<TDoorParamsPanels *>(FParams.get()); }
    TDrParamsClass GetDoorParamsClass() const override { return &TDoorParamsPanels::staticMetaObject; }
    QString GetTabName() const override { return QStringLiteral("Test"); }

    void SetEnabledDoor(bool Value) override
    {
        // Controls are switched only on a change of state, so a repeated call does not walk them
        // again. The test compares with the old FEnabledDoor, so it has to run before the base
        // call.
        if (Value != FEnabledDoor)
            EnableControls(Frame(), Value);
        TDoorsFrameAdapter::SetEnabledDoor(Value);
    }
    void OnKeyDown(int &Key, Qt::KeyboardModifiers) override
    {
        // Key is passed by reference, and setting it to 0 tells the caller that the key was used.
        // Other keys pass through unchanged.
        if (Key == Qt::Key_F5)
            Key = 0;
    }
    void UpdateControls() override { ++Updates; }

    int Updates = 0;
    bool Fixed = false;

protected:
    void BindFrame() override {}
    void PrepareFrame() override {}
    const QMetaObject *GetFrameClass() const override { return &TTestNumbersFrame::staticMetaObject; }
    // Exempts the option button from locking, but only while a test has set Fixed. The flag must
    // be set before the SetEnabledDoor() call it is meant to affect.
    bool IsControlFixed(QWidget *Control) const override { return Fixed && Control == Frame()->Option; }
    void LoadControls() override
    {
        FloatToEdit(Frame()->EditFloat, Params()->Material()->Thickness());
        Frame()->EditInt->setText(QString::number(Params()->UID()));
    }
    void ApplyControls(QStringList *ErrorList) override
    {
        // The base call gets the error list first; the two read helpers below are not given it
        // themselves.
        TDoorsFrameAdapter::ApplyControls(ErrorList);
        // Both edits are read before either value is stored, and a bad first edit does not stop
        // the second read: the row "1e" / "x" expects a message for each.
        const double t = EditToFloat(Frame()->EditFloat);
        const int uid = EditToInt(Frame()->EditInt);
        Params()->Material()->SetThickness(t);
        Params()->SetUID(uid);
    }

private:
    // The constructor is private, so adapters of this kind are made through
    // TDoorsFrameAdapter::Create, which needs this friendship.
    friend class TDoorsFrameAdapter;
    TTestNumbersAdapter() = default;
};

class FrameDoorParamsTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, while Dialogs is built anew for each test
    // along with the fixture object.
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }

    TRecordingDialogs Dialogs;
};

// Gives the caller sole ownership, so a test can destroy the design while a frame is still loaded.
// The thickness of 18 is what the apply test expects to read back as "18".
std::unique_ptr<TDoorParamsPanels> PanelDesign(const QString &Name)
{
    auto p = std::make_unique<TDoorParamsPanels>();
    p->SetName(Name);
    p->Material()->SetMaterialName(QStringLiteral("ЛДСП\r1001"));
    p->Material()->SetThickness(18);
    return p;
}

} // namespace

TEST_F(FrameDoorParamsTest, InitDoorsMakesOneNamedPagePerKindAndShowsNoneUntilLoaded)
{
    TFrmDoorParams frame;
    frame.InitDoors();
    ASSERT_EQ(frame.PageControl()->count(), 5);
    // Adapters and pages are parallel lists: the loop below uses one index for both, so their
    // sizes must match before it starts.
    ASSERT_EQ(frame.Adapters().size(), size_t(frame.PageControl()->count()));
    QWidget *sheet = frame.PageControl()->widget(0);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("TabTDoorsFrameAdapterPanels"));
    EXPECT_EQ(frame.Adapters()[0]->FrameCustom()->objectName(), QStringLiteral("DoorFrameTFrmDoorParamsPanels"));
    EXPECT_EQ(frame.Adapters()[0]->FrameCustom()->parentWidget(), sheet);
    // Every kind, in the kinds' order, each page under its adapter.
    const QStringList order{QStringLiteral("Панельные"), QStringLiteral("Рамочные"), QStringLiteral("Расстекловка"),
                            QStringLiteral("Распашные"), QStringLiteral("Раздвижные")};
    qsizetype last = -1;
    for (int i = 0; i < frame.PageControl()->count(); ++i) {
        const qsizetype at = order.indexOf(frame.PageControl()->tabText(i));
        // An unknown caption gives -1, which is not above the starting -1 or any later value. Five
        // strictly rising indexes within 0 to 4 can only be 0, 1, 2, 3, 4, so this also proves
        // that no kind is missing or repeated.
        EXPECT_GT(at, last) << frame.PageControl()->tabText(i).toStdString();
        last = at;
        EXPECT_EQ(frame.Adapters()[size_t(i)]->FrameCustom()->parentWidget(), frame.PageControl()->widget(i));
        EXPECT_FALSE(frame.PageControl()->isTabVisible(i));
    }

    EXPECT_EQ(frame.ActiveAdapter(), nullptr);
    EXPECT_EQ(frame.Params(), nullptr);
    EXPECT_FALSE(frame.EnabledDoor());
    QStringList errors{QStringLiteral("old")};
    EXPECT_FALSE(frame.ApplyDoorParams(&errors));
    int key = Qt::Key_F5;
    frame.OnKeyDown(key, Qt::NoModifier);
    // With no active adapter nobody uses up the key, so it comes back as it was.
    EXPECT_EQ(key, Qt::Key_F5);
}

TEST_F(FrameDoorParamsTest, LoadShowsACopyOnItsKindsPageAndNilHidesEveryPage)
{
    // Runs the same steps with the tab bar shown and hidden: the page itself must appear in both
    // modes, and only the bar follows the setting.
    for (const bool tabs : {true, false}) {
        SCOPED_TRACE(tabs);
        TFrmDoorParams frame;
        frame.SetTabsVisible(tabs);
        frame.InitDoors();
        frame.resize(700, 600);
        // isVisible() is true only when every ancestor is shown too, so the frame has to be on
        // screen for the checks below to mean anything.
        frame.show();

        auto design = PanelDesign(QStringLiteral("Дверь"));
        frame.LoadDoorParams(design.get(), true);
        QWidget *sheet = frame.PageControl()->widget(0);
        EXPECT_EQ(frame.PageControl()->currentWidget(), sheet);
        EXPECT_TRUE(frame.PageControl()->isTabVisible(0));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(frame.PageControl()->tabBar()->isVisible(), tabs);
        ASSERT_NE(frame.Params(), nullptr);
        // A different pointer with equal contents is what makes it a copy; neither check is enough
        // alone.
        EXPECT_NE(frame.Params(), design.get());
        EXPECT_TRUE(TDrParamsCustom::DoorsEqual(frame.Params(), design.get()));
        EXPECT_FALSE(frame.EnabledDoor());

        // The copy is the frame's own: the design may go away.
        design.reset();
        EXPECT_EQ(frame.Params()->Name(), QStringLiteral("Дверь"));

        // Starts from a loaded page, so this checks that a null design clears the earlier state,
        // including the frame's own copy.
        frame.LoadDoorParams(nullptr, true);
        EXPECT_FALSE(frame.PageControl()->isTabVisible(0));
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_FALSE(frame.PageControl()->tabBar()->isVisible());
        EXPECT_EQ(frame.Params(), nullptr);
        EXPECT_FALSE(frame.ApplyDoorParams(nullptr));
        EXPECT_FALSE(frame.EnabledDoor());
    }
}

TEST_F(FrameDoorParamsTest, ReadOnlyLocksThePagesAndEditingUnlocksThem)
{
    TFrmDoorParams frame;
    frame.InitDoors();
    auto design = PanelDesign(QStringLiteral("Дверь"));
    // The cast is valid because the panel kind comes first, as the page order test checks.
    auto *panels = static_cast<TDoorsFrameAdapterPanels *>(frame.Adapters()[0].get());
    TFrmDoorParamsPanels *f = panels->Frame();

    // Reads the live state at each call. Comparing the whole vector demands that all five controls
    // agree, among them one in the nested box parts frame. isEnabled() also depends on the
    // ancestors, so a disabled container would show up here as false.
    const auto editable = [f] {
        return std::vector<bool>{f->StringGridMat->isEnabled(), f->StringGridKromFas->isEnabled(),
                                 f->CheckBoxEqualsButts->isEnabled(), f->RadioTextureVertical->isEnabled(),
                                 f->FrmBoxParts->ButtonAdd->isEnabled()};
    };
    // The second argument means read-only here: true locks the page and false unlocks it.
    frame.LoadDoorParams(design.get(), true);
    EXPECT_FALSE(frame.EnabledDoor());
    EXPECT_EQ(editable(), std::vector<bool>(5, false));
    // The user still moves between the frame's own pages.
    EXPECT_TRUE(f->PageControl1->isEnabled());

    frame.LoadDoorParams(design.get(), false);
    EXPECT_TRUE(frame.EnabledDoor());
    EXPECT_EQ(editable(), std::vector<bool>(5, true));

    // Locks the loaded page directly, without a new load.
    frame.SetEnabledDoor(false);
    EXPECT_EQ(editable(), std::vector<bool>(5, false));
    // A read-only load always leaves the frame locked, whatever came before.
    frame.SetEnabledDoor(true);
    frame.LoadDoorParams(design.get(), true);
    EXPECT_EQ(editable(), std::vector<bool>(5, false));
}

TEST_F(FrameDoorParamsTest, ApplyWritesTheCopyAndReportsEveryUnreadableNumber)
{
    QWidget host;
    auto adapter = TDoorsFrameAdapter::Create<TTestNumbersAdapter>(&host);
    TTestNumbersFrame *f = adapter->Frame();
    host.resize(400, 300);
    host.show();
    QApplication::setActiveWindow(&host);
    // hasFocus() is true only in the active window, so the focus checks in the loop cannot work
    // until the host is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    auto design = PanelDesign(QStringLiteral("Дверь"));
    design->SetUID(7);
    // The adapter's flag has the opposite sense to the frame's: true here means enabled.
    adapter->LoadDoorParams(design.get(), true);
    EXPECT_EQ(f->EditFloat->text(), QStringLiteral("18"));
    EXPECT_EQ(f->EditInt->text(), QStringLiteral("7"));

    const QString notANumber = QStringLiteral("Некорректный ввод в поле \"Толщина\".");
    // The limits are inclusive: the row "-10000" is accepted, while "10000,5" gets this message.
    const QString outOfRange = QStringLiteral("Значение поля \"Толщина\" должно быть в интервале от -10000 до 10000.");
    struct TCase
    {
        const char *Float;
        const char *Int;
        QString FloatError;   // empty: read
        bool IntBad;
        double Taken;
    };
    // Either a point or a comma may separate decimals, and spaces around the number are ignored.
    // An empty edit counts as unreadable, not as zero. A number that parses but is far too large,
    // such as "1e308", gets the range message instead. The integer edit refuses "1.5" rather than
    // rounding it.
    const TCase cases[] = {
        {"2.5", "12", {}, false, 2.5},
        {"2,5", "12", {}, false, 2.5},
        {" 19 ", "-3", {}, false, 19},
        {"-10000", "1", {}, false, -10000},
        {"10000,5", "12", outOfRange, false, 10000.5},
        {"abc", "12", notANumber, false, 0},
        {"", "12", notANumber, false, 0},
        {"1.2.3", "12", notANumber, false, 0},
        {"1e308", "12", outOfRange, false, 0},
        {"-99999999", "12", outOfRange, false, 0},
        {"16", "1.5", {}, true, 16},
        {"1e", "x", notANumber, true, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Float) + " / " + c.Int);
        // Returns to the first page, since a bad integer in the row before leaves the second one
        // open. It also means that an integer error has to switch pages for its edit to be seen.
        f->Pages->setCurrentIndex(0);
        f->EditFloat->setText(QString::fromUtf8(c.Float));
        f->EditInt->setText(QString::fromUtf8(c.Int));
        // The stale entry is not in the expected list, so the apply has to empty the list before
        // it adds its own messages.
        QStringList errors{QStringLiteral("left from before")};
        QStringList expected;
        // The float message comes first because ApplyControls() reads that edit first.
        if (!c.FloatError.isEmpty())
            expected << c.FloatError;
        // A field no label names is reported without a name.
        if (c.IntBad)
            expected << QStringLiteral("Некорректный ввод параметров.");
        EXPECT_EQ(adapter->ApplyDoorParams(&errors), expected.isEmpty());
        EXPECT_EQ(errors, expected);
        EXPECT_EQ(IsInvalidInputMarked(f->EditFloat), !c.FloatError.isEmpty());
        EXPECT_EQ(IsInvalidInputMarked(f->EditInt), c.IntBad);
        if (!expected.isEmpty()) {
            // The last bad edit has the focus, on its own page.
            QLineEdit *edit = c.IntBad ? f->EditInt : f->EditFloat;
            EXPECT_TRUE(edit->hasFocus());
            EXPECT_TRUE(f->Pages->currentWidget()->isAncestorOf(edit));
        } else {
            EXPECT_DOUBLE_EQ(adapter->Params()->Material()->Thickness(), c.Taken);
            EXPECT_EQ(adapter->Params()->UID(), QString::fromUtf8(c.Int).toInt());
        }
    }
    // A good number clears the mark; a null list is allowed.
    f->EditFloat->setText(QStringLiteral("16"));
    f->EditInt->setText(QStringLiteral("4"));
    EXPECT_TRUE(adapter->ApplyDoorParams(nullptr));
    EXPECT_FALSE(IsInvalidInputMarked(f->EditFloat));
    EXPECT_FALSE(IsInvalidInputMarked(f->EditInt));
    // The design given to the load is never written.
    EXPECT_DOUBLE_EQ(design->Material()->Thickness(), 18);
}

TEST_F(FrameDoorParamsTest, LockingKeepsFittingViewsUsableAndSkipsFixedControls)
{
    QWidget host;
    auto adapter = TDoorsFrameAdapter::Create<TTestNumbersAdapter>(&host);
    TTestNumbersFrame *f = adapter->Frame();
    auto design = PanelDesign(QStringLiteral("Дверь"));

    // For the adapter false means locked, and the single selector call below comes from this lock.
    adapter->LoadDoorParams(design.get(), false);
    EXPECT_FALSE(adapter->EnabledDoor());
    EXPECT_EQ(f->Selector->Calls, 1);
    EXPECT_TRUE(f->Selector->ViewButton->isEnabled());
    // EnabledPreview() has enabled every parent up to the host again, so Combo and EditFloat can
    // be off only because the lock disabled each of them itself.
    EXPECT_FALSE(f->Selector->Combo->isEnabled());
    EXPECT_FALSE(f->EditFloat->isEnabled());
    EXPECT_FALSE(f->Option->isEnabled());

    // Unlocking asks no selector; a second unlock changes nothing.
    const int updates = adapter->Updates;
    adapter->SetEnabledDoor(true);
    adapter->SetEnabledDoor(true);
    EXPECT_EQ(f->Selector->Calls, 1);
    EXPECT_EQ(adapter->Updates, updates + 1);
    EXPECT_TRUE(f->EditFloat->isEnabled());
    EXPECT_TRUE(f->Selector->Combo->isEnabled());

    // Set while everything is unlocked: the next lock must leave Option as it is and still disable
    // the other controls.
    adapter->Fixed = true;
    adapter->SetEnabledDoor(false);
    EXPECT_TRUE(f->Option->isEnabled());
    EXPECT_FALSE(f->EditInt->isEnabled());

    int key = Qt::Key_F5;
    adapter->OnKeyDown(key, Qt::NoModifier);
    EXPECT_EQ(key, 0);
}

#include "test_framedoorparams.moc"
