// Hinged and sliding systems through the main window: a design added on its
// page, filled with fittings from the database, saved into the library file
// and read back whole; and the keys of editing (Enter applies, Escape
// cancels) wherever on a fitting page the focus is.
#include "app/FormTalvenors.h"
#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsCombo.h"
#include "app/FrameParamFurnSelector.h"
#include "app/FrameRailsParamsOpen.h"
#include "app/FrameRailsParamsSlide.h"
#include "core/VorParamsPaths.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsLibrary.h"
#include "doors/DoorsRailOpen.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurnCache.h"
#include "doors/ParamFurnFragments.h"
#include "doors/ParamFurnKinds.h"
#include "doors/ParamFurnLocks.h"
#include "doors/ParamFurnRails.h"

#include "FrameTestSupport.h"
#include "TempSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

using F = TParamFurnCustom;
using S = TRailParamsSlide;

// Positions in TabControlDoorType, counted from 0. They must follow the order of its tabs, because
// the tab chosen decides which kind of design is added.
constexpr int ComboTab = 1;
constexpr int OpenTab = 3;
constexpr int SlideTab = 4;

// Turns a whole design into bytes, so that two designs can be compared in everything they store
// and not only in the fields a test names.
QByteArray Stored(const TXBSObject &Obj)
{
    TXBSDoc doc;
    Obj.SaveTo(&doc);
    return doc.RawByteStr();
}

void Pick(TFrmParamFurnSelector *Sel, const QString &Text)
{
    const int i = Sel->ComboBox->findText(Text);
    // Index 0 is the empty entry and findText gives -1 for an unknown name, so anything below 1
    // means the fitting is not offered.
    ASSERT_GE(i, 1) << Text.toStdString();
    Sel->ComboBox->setCurrentIndex(i);
    // Qt emits activated only for a choice made by the user, and setCurrentIndex alone does not
    // count as one. It is emitted by hand so that the page reacts as it would to a real pick.
    emit Sel->ComboBox->activated(i);
}

void Check(QCheckBox *Box)
{
    // A click sends the same signals as the user's mouse, which setChecked does not do in full.
    // The test comes first because clicking a checked box would clear it.
    if (!Box->isChecked())
        Box->click();
}

class RailsWorkflowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterFrameTestClasses();
        RegisterParamFurnKinds();
        RegisterFragmentFurnKinds();
    }

    RailsWorkflowTest()
    {
        // The fittings cache is shared by the whole process. It is dropped before this fixture
        // writes its database and again at the end, so no test works with fittings read for
        // another one.
        FreeFurnCache();
        const QString dir = Settings.Dir(QStringLiteral("fittings"));
        QDir().mkpath(dir);
        Settings.Params()->Paths()->FAST.SetPath(dir);
        TParamFurnDB db;
        // There are two lifts so that a mix-up of left and right shows. The single plank is used
        // twice on purpose, once for the lock and once for the latch.
        const std::pair<F::TParamFurnType, const char *> fittings[] = {
            {F::pftCastleKey, "Замок З1"},       {F::pftPlank, "Планка П1"},
            {F::pftCastleLock, "Задвижка Д1"},   {F::pftLiftTelescopic, "Лифт Л1"},
            {F::pftLiftTelescopic, "Лифт Л2"},   {F::pftPozitioner, "Позиционер"},
            {F::pftStop, "Стопор"},
        };
        for (const auto &[type, name] : fittings)
            db.AddNew(type)->SetMaterial(QString::fromUtf8(name));
        // Rails that carry the doors take blocks made for their plane.
        for (bool outer : {true, false}) {
            // All the blocks are of the same fitting type and differ only in their block type. The
            // universal one added after the loop keeps the type a new block starts with.
            auto *block = static_cast<TParamFurnRollerBlock *>(db.AddNew(F::pftRollerBlockUnivers));
            block->SetRollerBlockType(outer ? TParamFurnRollerBlock::rbtOuter : TParamFurnRollerBlock::rbtInner);
            block->SetMaterial(outer ? QStringLiteral("Ролик внешний") : QStringLiteral("Ролик внутренний"));
        }
        db.AddNew(F::pftRollerBlockUnivers)->SetMaterial(QStringLiteral("Ролик универсальный"));
        // В1 carries the doors from above, В2 only guides them.
        const std::tuple<F::TParamFurnType, bool, const char *> rails[] = {
            {F::pftRailTop, true, "Направляющая В1"},
            {F::pftRailTop, false, "Направляющая В2"},
            {F::pftRailBottom, false, "Направляющая Н1"},
        };
        for (const auto &[type, top, name] : rails) {
            auto *rail = static_cast<TParamFurnRail *>(db.AddNew(type));
            // The flag does not say where the rail is mounted: both В1 and В2 are top rails, and
            // only В1 has it set. It decides which blocks the roller lists offer.
            rail->SetTop(top);
            rail->SetMaterial(QString::fromUtf8(name));
        }
        // The database object ends with the constructor. What the pages offer comes from this
        // file, found through the path set above.
        db.SaveToFile(Settings.Params()->Paths()->FAST.Path() + QStringLiteral("Furniture.config"));
    }
    ~RailsWorkflowTest() override { FreeFurnCache(); }

    // The page follows the active adapter, so the door type tab must be chosen before this is
    // called.
    static TFrame *Page(TFrmTalvenors &W) { return W.FrameDoorsParams()->ActiveAdapter()->FrameCustom(); }

    // Adds a design of the tab's kind, fills it by Fill, saves it and the
    // library; a window on the file shows the same design, locked.
    void AddSaveReopen(int Tab, const std::function<void(TFrame *)> &Fill,
                       const std::function<void(const TDrParamsCustom *)> &Expect)
    {
        const QString file = Settings.Dir(QStringLiteral("Системы.qdl"));
        QByteArray saved;
        {
            // The first window lives in its own block and is gone before the second one opens, so
            // the two share nothing but the file.
            TFrmTalvenors w{QStringList()};
            w.TabControlDoorType->setCurrentIndex(Tab);
            w.aAddNew->trigger();
            ASSERT_TRUE(w.Editing());
            Fill(Page(w));
            w.EditDoorName->setText(QStringLiteral("Система"));
            w.aEditSave->trigger();
            // Saving ends editing only when the page could be applied. A value or fitting that was
            // refused in Fill therefore stops the test here.
            ASSERT_FALSE(w.Editing()) << "the page did not apply";
            ASSERT_NE(w.ActiveParamsAddr(), nullptr);
            Expect(w.ActiveParamsAddr());
            // Taken from the saved design before the file is written, as the measure for what is
            // read back.
            saved = Stored(*w.ActiveParamsAddr());
            w.DoorLibrary()->SaveToFile(file);
        }
        TFrmTalvenors w{QStringList()};
        ASSERT_TRUE(w.LoadLibrary(file));
        w.TabControlDoorType->setCurrentIndex(Tab);
        ASSERT_NE(w.ActiveParams(), nullptr);
        // Compares all that is stored, including what Expect does not look at. Expect runs again
        // afterwards to show that the loaded fields also have their meaning, and to name the one
        // that differs.
        EXPECT_EQ(Stored(*w.ActiveParams()), saved);
        Expect(w.ActiveParams());
        // A loaded design is shown but cannot be changed until editing is started, hence the page
        // is disabled while the edit action is enabled.
        EXPECT_FALSE(w.FrameDoorsParams()->EnabledDoor());
        EXPECT_TRUE(w.aEdit->isEnabled());
    }

    TTempSettings Settings;
    TRecordingDialogs Dialogs;
};

} // namespace

TEST_F(RailsWorkflowTest, AHingedPairWithLockAndLiftsSurvivesTheLibrarysFile)
{
    AddSaveReopen(
        OpenTab,
        [](TFrame *Page) {
            auto *f = qobject_cast<TFrmRailsParamsOpen *>(Page);
            ASSERT_NE(f, nullptr);
            Check(f->CheckBoxTwo);
            // One number is typed with a comma and the other with a point, and both must be read.
            // Values such as 1.25 and 55.5 are exact in binary, so they can be compared without a
            // tolerance.
            f->EditSS->setText(QStringLiteral("1,25"));
            f->EditCastleOffset->setText(QStringLiteral("55.5"));
            Check(f->CheckBoxCastleSetup);
            Pick(f->FrmParamFurnSelectorCastle, QStringLiteral("Замок З1"));
            Pick(f->FrmParamFurnSelectorCastlePlank, QStringLiteral("Планка П1"));
            Check(f->CheckBoxCastleLockSetup);
            Pick(f->FrmParamFurnSelectorCastleLock, QStringLiteral("Задвижка Д1"));
            Pick(f->FrmParamFurnSelectorCastleLockPlank, QStringLiteral("Планка П1"));
            Check(f->CheckBoxLiftLeftSetup);
            Check(f->CheckBoxLiftRightSetup);
            Pick(f->FrmParamFurnSelectorLiftLeft, QStringLiteral("Лифт Л1"));
            Pick(f->FrmParamFurnSelectorLiftRight, QStringLiteral("Лифт Л2"));
        },
        [](const TDrParamsCustom *Design) {
            const auto *p = qobject_cast<const TRailParamsOpen *>(Design);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->Name(), QStringLiteral("Система"));
            EXPECT_TRUE(p->DoubleDoors);
            EXPECT_EQ(p->HingeOffs, 1.25);
            EXPECT_EQ(p->CastleOffset, 55.5);
            const std::pair<const F *, const char *> fittings[] = {
                {p->Castle(), "Замок З1"},         {p->CastlePlank(), "Планка П1"},
                {p->CastleLock(), "Задвижка Д1"},  {p->CastleLockPlank(), "Планка П1"},
                {p->LiftLeft(), "Лифт Л1"},        {p->LiftRight(), "Лифт Л2"},
            };
            // This check is run twice, on the design just saved and on the one read from the file.
            // The pointer is tested first, because a fitting that was lost is null.
            for (const auto &[furn, name] : fittings) {
                ASSERT_NE(furn, nullptr) << name;
                EXPECT_EQ(furn->Material(), QString::fromUtf8(name));
            }
        });
}

TEST_F(RailsWorkflowTest, AFourDoorSlidingSystemSurvivesTheLibrarysFile)
{
    AddSaveReopen(
        SlideTab,
        [](TFrame *Page) {
            auto *f = qobject_cast<TFrmRailsParamsSlide *>(Page);
            ASSERT_NE(f, nullptr);
            // The rail is picked before the rollers, since it decides which blocks their lists
            // offer.
            Pick(f->FrmParamFurnSelectorRailTop, QStringLiteral("Направляющая В1"));
            Pick(f->FrmParamFurnSelectorRailBottom, QStringLiteral("Направляющая Н1"));
            for (int g = 0; g < RollerGroupCount; ++g) {
                Check(f->RollerGroups[g].Setup);
                // The outside groups take the outer block and the others the inner one. В1 carries
                // the doors, so the universal block is not offered and a block of the right plane
                // has to be named.
                const bool outer = g == rgTopOutside || g == rgBottomOutside;
                Pick(f->RollerGroups[g].Left, outer ? QStringLiteral("Ролик внешний") : QStringLiteral("Ролик внутренний"));
            }
            Check(f->CheckBoxPositioner);
            Pick(f->FrmParamFurnSelectorPositioner, QStringLiteral("Позиционер"));
            Check(f->CheckBoxStop);
            Pick(f->FrmParamFurnSelectorStop, QStringLiteral("Стопор"));
            // The index is looked up by the text, because it is not the count itself: with a list
            // that starts at 1, the entry 4 stands at index 3.
            f->ComboBoxDoorsCount->setCurrentIndex(f->ComboBoxDoorsCount->findText(QStringLiteral("4")));
            f->EditX1->setText(QStringLiteral("12,5"));
            f->EditPerekrytieDverey->setText(QStringLiteral("27.5"));
        },
        [](const TDrParamsCustom *Design) {
            const auto *p = qobject_cast<const S *>(Design);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->DoorsCount(), 4);
            EXPECT_EQ(p->DoorParts()->Size(), 4);
            EXPECT_EQ(p->X1, 12.5);
            EXPECT_EQ(p->PerekrytieDverey, 27.5);
            // Only two of the roller groups are named here. The others are covered by the
            // comparison of the stored bytes.
            const std::pair<S::TSlideFurn, const char *> fittings[] = {
                {S::sfRailTop, "Направляющая В1"},   {S::sfRailBottom, "Направляющая Н1"},
                {S::sfRollerBlockTopOutside, "Ролик внешний"}, {S::sfRollerBlockBottomInside, "Ролик внутренний"},
                {S::sfPositioner, "Позиционер"},     {S::sfStop, "Стопор"},
            };
            for (const auto &[which, name] : fittings) {
                ASSERT_NE(p->Furn(which), nullptr) << name;
                EXPECT_EQ(p->Furn(which)->Material(), QString::fromUtf8(name));
            }
        });
}

// Enter applies and editing goes on; Escape drops what was applied. The
// key starts on a field of the page: a number, a check box, a fitting list.
TEST_F(RailsWorkflowTest, EnterAppliesAndEscapeCancelsFromEveryKindOfField)
{
    struct TCase
    {
        const char *What;
        int Tab;
        std::function<QWidget *(TFrame *)> Change;   // changes a value, gives the field
        // Must be false for a new design, true after Enter and false again after Escape. A value
        // equal to the default would prove nothing.
        std::function<bool(const TDrParamsCustom *)> Changed;
    };
    const auto open = [](TFrame *P) { return qobject_cast<TFrmRailsParamsOpen *>(P); };
    const auto slide = [](TFrame *P) { return qobject_cast<TFrmRailsParamsSlide *>(P); };
    const auto asOpen = [](const TDrParamsCustom *D) { return qobject_cast<const TRailParamsOpen *>(D); };
    const auto asSlide = [](const TDrParamsCustom *D) { return qobject_cast<const S *>(D); };
    const TCase cases[] = {
        {"frame door, number", ComboTab,
         [](TFrame *P) -> QWidget * {
             auto *f = qobject_cast<TFrmDoorParamsCombo *>(P);
             f->EditSeparateValueFrame->setText(QStringLiteral("9,5"));
             return f->EditSeparateValueFrame;
         },
         [](const TDrParamsCustom *D) { return qobject_cast<const TDoorParamsCombo *>(D)->SeparateValueFrame == 9.5; }},
        {"hinged, number", OpenTab,
         [&](TFrame *P) -> QWidget * {
             open(P)->EditCastleOffset->setText(QStringLiteral("77,5"));
             return open(P)->EditCastleOffset;
         },
         [&](const TDrParamsCustom *D) { return asOpen(D)->CastleOffset == 77.5; }},
        {"hinged, check box", OpenTab,
         [&](TFrame *P) -> QWidget * {
             // A plain click toggles the box, so this relies on a new design having one door. The
             // check made before editing starts confirms that.
             open(P)->CheckBoxTwo->click();
             return open(P)->CheckBoxTwo;
         },
         [&](const TDrParamsCustom *D) { return asOpen(D)->DoubleDoors; }},
        {"hinged, fitting", OpenTab,
         [&](TFrame *P) -> QWidget * {
             Check(open(P)->CheckBoxCastleSetup);
             Pick(open(P)->FrmParamFurnSelectorCastle, QStringLiteral("Замок З1"));
             return open(P)->FrmParamFurnSelectorCastle->ComboBox;
         },
         [&](const TDrParamsCustom *D) { return asOpen(D)->Castle() != nullptr; }},
        {"sliding, number", SlideTab,
         [&](TFrame *P) -> QWidget * {
             slide(P)->EditX1->setText(QStringLiteral("31.5"));
             return slide(P)->EditX1;
         },
         [&](const TDrParamsCustom *D) { return asSlide(D)->X1 == 31.5; }},
        {"sliding, fitting", SlideTab,
         [&](TFrame *P) -> QWidget * {
             Pick(slide(P)->FrmParamFurnSelectorRailTop, QStringLiteral("Направляющая В1"));
             return slide(P)->FrmParamFurnSelectorRailTop->ComboBox;
         },
         [&](const TDrParamsCustom *D) { return asSlide(D)->Furn(S::sfRailTop) != nullptr; }},
        {"sliding, door count", SlideTab,
         [&](TFrame *P) -> QWidget * {
             QComboBox *c = slide(P)->ComboBoxDoorsCount;
             c->setCurrentIndex(c->findText(QStringLiteral("4")));
             return c;
         },
         [&](const TDrParamsCustom *D) { return asSlide(D)->DoorsCount() == 4; }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case has a window of its own, so neither an edit nor the focus is carried over from
        // the case before.
        TFrmTalvenors w{QStringList()};
        w.show();
        QApplication::setActiveWindow(&w);
        // Keyboard focus needs an active window. Without the wait setFocus might not take effect
        // yet, and focusWidget could be null.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.TabControlDoorType->setCurrentIndex(c.Tab);
        w.aAddNew->trigger();
        w.EditDoorName->setText(QStringLiteral("Система"));
        // The design is saved once without the change, which gives Escape a state to go back to.
        // Editing is then started anew on that saved design.
        w.aEditSave->trigger();
        ASSERT_FALSE(w.Editing());
        ASSERT_FALSE(c.Changed(w.ActiveParams()));

        w.aEdit->trigger();
        ASSERT_TRUE(w.Editing());
        QWidget *field = c.Change(Page(w));
        // A disabled widget takes neither focus nor keys, so the case would fail for the wrong
        // reason.
        ASSERT_TRUE(field->isEnabled());
        field->setFocus();
        // The key is sent to the field and not to the window. It must get through whatever the
        // line edit, check box or list does with Return itself.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(w.Editing());
        EXPECT_TRUE(c.Changed(w.ActiveParams()));
        // Applying may have moved the focus, so Escape goes to the widget that has it now, as a
        // real key would. The field is used when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : field, Qt::Key_Escape);
        EXPECT_FALSE(w.Editing());
        // Escape goes back to the state before editing began, not to the last Enter, so even the
        // value already applied is gone.
        EXPECT_FALSE(c.Changed(w.ActiveParams()));
    }
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// The blocks a roller list offers follow the rail of its group, whether the
// rail changes on the page or with the design shown.
TEST_F(RailsWorkflowTest, RollerListsFollowTheRailOnThePageAndAcrossDesigns)
{
    TFrmDoorParams frame;
    frame.InitDoors();
    TRailsFrameAdapterSlide *adapter = nullptr;
    for (const auto &a : frame.Adapters())
        if (auto *s = dynamic_cast<TRailsFrameAdapterSlide *>(a.get()))
            adapter = s;
    ASSERT_NE(adapter, nullptr);
    TFrmRailsParamsSlide *f = adapter->Frame();
    const auto offered = [&] {
        QStringList out;
        const QComboBox *c = f->RollerGroups[rgTopOutside].Left->ComboBox;
        // Starts at 1 to leave out the empty entry.
        for (int i = 1; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    // Gives the fitting that the shared cache holds, or null when the name is not there. The cache
    // keeps ownership, so the pointer is good only until the cache is freed. The cast at the end
    // is needed because both returns of the lambda must have the same type.
    const auto railOf = [](const QString &Name) {
        TParamFurnDB &db = GetFurnCache()->ParamDB;
        for (int i = 0; i < db.Count(); ++i)
            if (db[i]->Material() == Name)
                return db[i];
        return static_cast<F *>(nullptr);
    };
    // The list under test belongs to the top outside group, so the inner block is in neither
    // answer. A rail that only guides the doors adds the universal block to the outer one.
    const QStringList carried{QStringLiteral("Ролик внешний")};
    const QStringList guided{QStringLiteral("Ролик внешний"), QStringLiteral("Ролик универсальный")};
    S carrying, guiding;
    carrying.SetRailTop(railOf(QStringLiteral("Направляющая В1")));
    guiding.SetRailTop(railOf(QStringLiteral("Направляющая В2")));
    // The expected list changes with each step, so a list left over from the step before fails at
    // once. Both ways of changing the rail, loading a design and picking on the page, are tried in
    // both directions.
    const struct
    {
        const char *What;
        std::function<void()> Do;
        QStringList Offered;
    } steps[] = {
        {"a carrying rail loaded", [&] { frame.LoadDoorParams(&carrying, false); }, carried},
        {"a guiding rail loaded", [&] { frame.LoadDoorParams(&guiding, false); }, guided},
        {"the carrying one again", [&] { frame.LoadDoorParams(&carrying, false); }, carried},
        {"the guiding one picked", [&] { Pick(f->FrmParamFurnSelectorRailTop, QStringLiteral("Направляющая В2")); }, guided},
        {"the carrying one picked", [&] { Pick(f->FrmParamFurnSelectorRailTop, QStringLiteral("Направляющая В1")); }, carried},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        EXPECT_EQ(offered(), step.Offered);
    }
}

// Tab reaches every field of every inner page of the three fitting pages:
// none is left out of the chain or traps the focus.
TEST_F(RailsWorkflowTest, TabReachesEveryFieldOfEveryInnerPage)
{
    TFrmDoorParams frame;
    frame.resize(1100, 800);
    frame.InitDoors();
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    TDoorParamsCombo combo;
    TRailParamsOpen open;
    S slide;
    // Each design brings up its own page when loaded, and the function beside it finds the inner
    // tabs on that page.
    const std::pair<const TDrParamsCustom *, std::function<QTabWidget *(TFrame *)>> pages[] = {
        {&combo, [](TFrame *P) { return qobject_cast<TFrmDoorParamsCombo *>(P)->PageControlMain; }},
        {&open, [](TFrame *P) { return qobject_cast<TFrmRailsParamsOpen *>(P)->PageControl; }},
        {&slide, [](TFrame *P) { return qobject_cast<TFrmRailsParamsSlide *>(P)->PageControl; }},
    };
    for (const auto &[design, tabsOf] : pages) {
        frame.LoadDoorParams(design, false);
        QTabWidget *tabs = tabsOf(frame.ActiveAdapter()->FrameCustom());
        for (int t = 0; t < tabs->count(); ++t) {
            SCOPED_TRACE((design->metaObject()->className() + QStringLiteral(" / ") + tabs->tabText(t)).toStdString());
            tabs->setCurrentIndex(t);
            // Lets the change of tab take effect before the fields are collected by what is
            // visible and enabled.
            QApplication::processEvents();
            // Radio buttons of a group take the focus through their checked one.
            QList<QWidget *> fields;
            // Collects only the fields Tab is meant to stop at. Hidden or disabled ones, those
            // without Tab focus and those that hand their focus to a proxy are left out, or they
            // would be reported as missed.
            for (QWidget *w : tabs->currentWidget()->findChildren<QWidget *>())
                if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w)) &&
                    w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                    fields << w;
            if (fields.isEmpty())
                continue;
            // The focus chain is a ring, so any field would do as the start. Tab may leave the
            // inner page and come back to it.
            fields.first()->setFocus(Qt::TabFocusReason);
            QSet<QWidget *> reached;
            // The limit of 400 presses ends the loop when a widget holds the focus or a field is
            // not in the chain. Otherwise it stops once all are found: with three fields in a row,
            // the third is recorded on the third pass.
            for (int k = 0; k < 400 && reached.size() < fields.size(); ++k) {
                // The focus is recorded before the key is pressed, so the first field counts as
                // reached too. Other widgets on the way are passed over.
                if (fields.contains(QApplication::focusWidget()))
                    reached << QApplication::focusWidget();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            // Checks the fields one by one, so that a failure names each field that was missed and
            // not just how many.
            for (QWidget *w : fields)
                EXPECT_TRUE(reached.contains(w)) << w->objectName().toStdString();
        }
    }
}
