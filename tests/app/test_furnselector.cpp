/*
 * Exercises the drop-down list that offers fittings from the shared cache, narrowed by a set of
 * kinds and an optional test. The fixture writes a small database into a temporary settings folder
 * and empties the cache, so the first use in a test loads that file. A selector keeps its own copy
 * of the choice, and the list is refilled when the filter, the test or the cache changes; each
 * refill ends by telling OnChangeItem. A file changed on disk first just marks the cache as stale,
 * and the reload happens at the next GetFurnCache call. Tests that count notifications therefore
 * attach their listener after the set-up calls.
 */
#include "app/DoorKernel.h"
#include "app/FormFurnPreview.h"
#include "app/FrameParamFurnSelector.h"

#include <gtest/gtest.h>

#include "EventLoop.h"
#include "FurnCacheTestSupport.h"
#include "FrameTestSupport.h"
#include "TempSettings.h"

#include "core/MaterialDB.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "doors/ParamFurnCache.h"
#include "doors/ParamFurnFragments.h"
#include "doors/ParamFurnKinds.h"
#include "doors/ParamFurnProfiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace {

using F = TParamFurnCustom;

// The text of entry 0. Fittings start at index 1, so an index in the list can be passed to
// ItemFurn as it is.
const QString NoChoice = QStringLiteral("[Фурнитура не выбрана]");

// Every code a fitting can be made of.
std::vector<int> CreatableTypes()
{
    // Codes without a maker are skipped. The kinds must already be registered, as SetUp does
    // first, or the list would lack them.
    std::vector<int> types;
    for (int t = 1; t <= F::LastType; ++t)
        if (F::KindMaker(t))
            types.push_back(t);
    return types;
}

QStringList Texts(const TFrmParamFurnSelector &S)
{
    QStringList out;
    for (int i = 0; i < S.ComboBox->count(); ++i)
        out << S.ComboBox->itemText(i);
    return out;
}

// Records what OnChangeItem is told: the material of the choice, or nothing.
struct TChanges
{
    // Replaces the listener the selector had. The callback keeps a pointer to this object, so it
    // must stay alive and in place while the selector can still report a change.
    void Attach(TFrmParamFurnSelector &S)
    {
        S.OnChangeItem = [this](F *Furn) {
            // Stores the name and not the fitting, because the pointer may refer to an object that
            // a later change or reload frees. An empty optional means no choice, which differs
            // from a fitting with an empty name.
            Told.push_back(Furn ? std::optional<QString>(Furn->Material()) : std::nullopt);
        };
    }
    std::vector<std::optional<QString>> Told;
};

class FurnSelector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The kinds come first because the database below is built from their makers. The cache
        // outlives a single test, so it is emptied here for the next use to read this test's
        // folder.
        RegisterParamFurnKinds();
        RegisterFragmentFurnKinds();
        FreeFurnCache();
        const QString dir = FSettings.Dir(QStringLiteral("fittings"));
        QDir().mkpath(dir);
        FSettings.Params()->Paths()->FAST.SetPath(dir);
        // Read back from the settings, since file names are appended to it directly and the stored
        // form is the one the program itself uses.
        Folder = FSettings.Params()->Paths()->FAST.Path();
        // One fitting of every kind, named by its code, and a few end
        // profiles whose names sort differently by code point and by language.
        TParamFurnDB db;
        // The code is padded to two digits, so code 7 becomes "kind 07" and the order of the texts
        // matches the order of the codes.
        for (int t : CreatableTypes())
            db.AddNew(t)->SetMaterial(QStringLiteral("kind %1").arg(t, 2, 10, QLatin1Char('0')));
        for (const char *m : {"яблоко", "Ёлка", "апельсин", "Банан"})
            db.AddNew(F::pftProfileEnd)->SetMaterial(QString::fromUtf8(m));
        db.SaveToFile(Folder + QStringLiteral("Furniture.config"));
    }
    void TearDown() override { FreeFurnCache(); }

    // Gives the cache's own object, not a copy: a change made through it alters the shared
    // database, and the pointer is no longer valid after a reload.
    static F *InDB(const QString &Material) { return FurnInCache(Material); }
    bool WaitUntilWatched() { return WaitUntilFurnFolderWatched(Folder); }

    TTempSettings FSettings;
    QString Folder;
};

// The database holds a fitting of each creatable kind, so the single entry shows that a selector
// without a filter offers nothing, rather than everything.
TEST_F(FurnSelector, ANewSelectorOffersOnlyNoChoice)
{
    TFrmParamFurnSelector s;
    EXPECT_EQ(Texts(s), QStringList{NoChoice});
    EXPECT_EQ(s.ComboBox->currentIndex(), 0);
    EXPECT_EQ(s.Selected(), nullptr);
    EXPECT_FALSE(s.SpeedButtonInfo->isEnabled());
    EXPECT_EQ(s.SpeedButtonInfo->toolTip(), QStringLiteral("Просмотр параметров"));
    EXPECT_FALSE(s.ComboBox->isEditable());

    // Setting the test fills, and the fill ends telling the (empty) choice.
    TChanges changes;
    changes.Attach(s);
    s.SetOnValidProc([](F *) { return true; });
    ASSERT_EQ(changes.Told.size(), 1u);
    EXPECT_FALSE(changes.Told[0].has_value());
}

TEST_F(FurnSelector, ListsTheKindsOfItsFilterInTheLanguagesOrder)
{
    TFrmParamFurnSelector s;
    TChanges changes;
    changes.Attach(s);
    s.SetFilter({F::pftProfileEnd});
    // By code point Ё (U+0401) would come before Б (U+0411), and the small а (U+0430) after it.
    // The expected order follows the alphabet and ignores case, with the Latin name last.
    EXPECT_EQ(Texts(s), (QStringList{NoChoice, "апельсин", "Банан", "Ёлка", "яблоко", "kind 32"}));
    EXPECT_EQ(changes.Told.size(), 1u);
    // The same set again fills nothing.
    s.SetFilter({F::pftProfileEnd});
    EXPECT_EQ(changes.Told.size(), 1u);

    // Every kind lists its own fitting alone.
    for (int t : CreatableTypes()) {
        SCOPED_TRACE(t);
        s.SetFilter({F::TParamFurnType(t)});
        // An end profile has the empty choice, four named fittings and its "kind 32", which makes
        // 6. The other kinds have the empty choice and one fitting.
        const int expected = t == F::pftProfileEnd ? 6 : 2;
        ASSERT_EQ(s.ComboBox->count(), expected);
        EXPECT_EQ(s.ItemFurn(1)->FurnType(), t);
    }
    // Two kinds together.
    s.SetFilter({F::pftStop, F::pftPozitioner});
    EXPECT_EQ(Texts(s), (QStringList{NoChoice, "kind 07", "kind 08"}));
}

TEST_F(FurnSelector, TheChoiceIsFoundOrListedAsMissing)
{
    // The long names (a material with its article) show whole in the hints.
    F *apple = InDB(QStringLiteral("яблоко"));
    // Renames the cache's own entry, so the copies made from it below still match the database
    // until a case changes them.
    apple->SetMaterial(JoinMaterialName(QStringLiteral("яблоко"), QStringLiteral("A-1")));
    const QString appleText = MaterialToDisplayName(apple->Material());
    // Change alters the copy that is handed to the selector, while the database stays as it is. A
    // null Valid means that the selector gets no test.
    struct TCase
    {
        const char *Name;
        std::function<void(F &)> Change;
        TParamFurnTypes Filter;
        std::function<bool(F *)> Valid;
        int Index;         // the entry selected
        bool Missing;      // shown as "[Нет в базе] …" at index 1
    };
    // A choice that is found sits at its sorted place: after the empty choice, апельсин, Банан and
    // Ёлка, яблоко has index 4. One that is not found is put in at index 1, ahead of the sorted
    // fittings.
    const TCase cases[] = {
        {"stored alike", [](F &) {}, {F::pftProfileEnd}, nullptr, 4, false},
        {"another option", [](F &f) { auto &p = static_cast<TParamFurnProfileEnd &>(f); p.SetUseTop(!p.UseTop()); },
         {F::pftProfileEnd}, nullptr, 1, true},
        {"another colour", [](F &f) { f.SetColor(0x123456); }, {F::pftProfileEnd}, nullptr, 1, true},
        {"rejected by the test", [](F &) {}, {F::pftProfileEnd},
         [](F *f) { return !f->Material().startsWith(QStringLiteral("яблоко")); }, 1, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFrmParamFurnSelector s;
        s.SetFilter(c.Filter);
        if (c.Valid)
            s.SetOnValidProc(c.Valid);
        std::unique_ptr<F> mine = apple->MakeCopy();
        c.Change(*mine);
        TChanges changes;
        // Attached after the filter and the test are set, as both of those refill the list and
        // would add notifications of their own.
        changes.Attach(s);
        s.SetSelected(mine.get());
        EXPECT_EQ(s.ComboBox->currentIndex(), c.Index);
        ASSERT_EQ(changes.Told.size(), 1u);
        // The frame holds a copy of its own, stored alike.
        ASSERT_NE(s.Selected(), nullptr);
        EXPECT_NE(s.Selected(), mine.get());
        EXPECT_TRUE(F::FurnEqual(s.Selected(), mine.get()));
        // A choice missing from the list is still a choice: the listener gets its material and not
        // an empty value.
        EXPECT_EQ(changes.Told[0], apple->Material());
        EXPECT_EQ(s.ComboBox->itemText(1).startsWith(QStringLiteral("[Нет в базе] ")), c.Missing);
        if (c.Missing) {
            EXPECT_EQ(s.ComboBox->itemText(1), QStringLiteral("[Нет в базе] ") + appleText);
        }
        EXPECT_EQ(s.ComboBox->toolTip(), s.ComboBox->currentText());
        EXPECT_EQ(s.ComboBox->itemData(c.Index, Qt::ToolTipRole).toString(), s.ComboBox->currentText());

        // A filter without the choice's kind drops it.
        s.SetFilter({F::pftProfileMask});
        EXPECT_EQ(s.ComboBox->currentIndex(), 0);
        EXPECT_EQ(s.Selected(), nullptr);
        ASSERT_EQ(changes.Told.size(), 2u);
        EXPECT_FALSE(changes.Told[1].has_value());
    }
}

// The choice is matched by stored content and not by address, so of two equal fittings the first
// in the list is taken, even when the second was passed in.
TEST_F(FurnSelector, EqualTextsAreBothListedAndTheFirstIsChosen)
{
    // The duplicate goes into the cache before the selector is filled, so the fill already sees
    // both entries.
    TParamFurnDB &db = GetFurnCache()->ParamDB;
    db.AddNew(F::pftStop)->SetMaterial(QStringLiteral("kind 08"));
    TFrmParamFurnSelector s;
    s.SetFilter({F::pftStop});
    ASSERT_EQ(Texts(s), (QStringList{NoChoice, "kind 08", "kind 08"}));
    s.SetSelected(db[db.Count() - 1]);
    EXPECT_EQ(s.ComboBox->currentIndex(), 1);
    EXPECT_EQ(s.ItemFurn(1), InDB(QStringLiteral("kind 08")));
}

// Goes through the kinds with one selector. Each new filter drops the choice of the previous kind,
// so the button's state has to be worked out anew every time.
TEST_F(FurnSelector, ThePickIsCopiedAndTheViewButtonFollowsTheKind)
{
    TFrmParamFurnSelector s;
    TChanges changes;
    changes.Attach(s);
    for (int t : CreatableTypes()) {
        SCOPED_TRACE(t);
        s.SetFilter({F::TParamFurnType(t)});
        s.ComboBox->setCurrentIndex(s.ComboBox->count() - 1);
        // Setting the index from code does not send activated, which Qt keeps for a choice by the
        // user, so the test sends it itself.
        emit s.ComboBox->activated(s.ComboBox->currentIndex());
        ASSERT_NE(s.Selected(), nullptr);
        EXPECT_NE(s.Selected(), s.ItemFurn(s.ComboBox->currentIndex()));
        EXPECT_EQ(changes.Told.back(), s.Selected()->Material());
        // These three kinds have nothing to view, so the button stays off for them even though a
        // fitting is chosen.
        const bool nothingToShow = t == F::pftRodHolder || t == F::pftStop || t == F::pftPozitioner;
        EXPECT_EQ(s.SpeedButtonInfo->isEnabled(), !nothingToShow);
    }
    // Back to no choice.
    s.ComboBox->setCurrentIndex(0);
    emit s.ComboBox->activated(0);
    EXPECT_EQ(s.Selected(), nullptr);
    EXPECT_FALSE(changes.Told.back().has_value());
    EXPECT_FALSE(s.SpeedButtonInfo->isEnabled());
}

TEST_F(FurnSelector, InALockedPageOnlyTheViewButtonWorks)
{
    QWidget page;
    // An extra level between the page and the selector: a widget cannot be enabled inside a
    // disabled parent, so the button depends on this one as well.
    QWidget *group = new QWidget(&page);
    auto *s = new TFrmParamFurnSelector(group);
    s->SetFilter({F::pftProfileEnd});
    s->SetSelected(InDB(QStringLiteral("Банан")));
    // The page locks every control below it, then lets the views work.
    TDoorKernel::EnableComponents(&page, false);
    // Has to run after the lock, because it re-enables the button and the parents above it while
    // leaving the list disabled.
    s->EnabledPreview();
    EXPECT_TRUE(s->SpeedButtonInfo->isEnabled());
    EXPECT_TRUE(group->isEnabled());
    EXPECT_FALSE(s->ComboBox->isEnabled());

    // Nothing to show: the button stays off.
    s->SetSelected(nullptr);
    s->EnabledPreview();
    EXPECT_FALSE(s->SpeedButtonInfo->isEnabled());
}

// Two selectors watch the same save: one holds a fitting that stays as it was, the other one whose
// entry gets a new colour. Both are told once, but the second no longer finds its copy in the
// database.
TEST_F(FurnSelector, ASaveRefillsAndTellsTheNewChoice)
{
    TFurnCache *cache = GetFurnCache();
    // The watch has to be running before the save, or the change in the folder awaited further
    // down might be missed.
    ASSERT_TRUE(WaitUntilWatched());
    TFrmParamFurnSelector kept, changed;
    for (TFrmParamFurnSelector *s : {&kept, &changed})
        s->SetFilter({F::pftProfileEnd});
    kept.SetSelected(InDB(QStringLiteral("Банан")));
    changed.SetSelected(InDB(QStringLiteral("Ёлка")));
    TChanges keptChanges, changedChanges;
    keptChanges.Attach(kept);
    changedChanges.Attach(changed);

    // The database window's OK: an entry changed, one added, then saved.
    InDB(QStringLiteral("Ёлка"))->SetColor(0x00FF00);
    cache->ParamDB.AddNew(F::pftProfileEnd)->SetMaterial(QStringLiteral("дыня"));
    // The lists are refilled within this call, so the results can be checked without running the
    // event loop.
    cache->Flush();
    ASSERT_EQ(keptChanges.Told.size(), 1u);
    EXPECT_EQ(keptChanges.Told[0], QStringLiteral("Банан"));
    EXPECT_EQ(kept.ComboBox->currentText(), QStringLiteral("Банан"));
    EXPECT_EQ(Texts(kept), (QStringList{NoChoice, "апельсин", "Банан", "дыня", "Ёлка", "яблоко", "kind 32"}));
    ASSERT_EQ(changedChanges.Told.size(), 1u);
    EXPECT_EQ(changedChanges.Told[0], QStringLiteral("Ёлка"));
    // The selector still holds Ёлка in its old colour, which no longer equals the stored one, so
    // it is listed as missing right after the empty choice.
    EXPECT_EQ(changed.ComboBox->currentIndex(), 1);
    EXPECT_EQ(changed.ComboBox->currentText(), QStringLiteral("[Нет в базе] Ёлка"));

    // The save is a change in the folder too: the next use reloads the
    // database, and the lists follow onto the new fittings.
    ASSERT_TRUE(PumpUntil([&] { return cache->ReloadFlag(); }, 5000));
    // The reload takes place inside this call and brings the second notification.
    GetFurnCache();
    EXPECT_EQ(keptChanges.Told.size(), 2u);
    // Compares addresses: after the reload the entry must point to the new object, since the old
    // one is gone.
    EXPECT_EQ(kept.ItemFurn(kept.ComboBox->currentIndex()), InDB(QStringLiteral("Банан")));
}

TEST_F(FurnSelector, AFileRewrittenFromOutsideReachesTheLists)
{
    TFurnCache *cache = GetFurnCache();
    ASSERT_TRUE(WaitUntilWatched());
    TFrmParamFurnSelector s;
    s.SetFilter({F::pftStop});
    ASSERT_EQ(s.ComboBox->count(), 2);

    // A second database object writes the file, so the cache can learn of the change from the
    // folder alone.
    TParamFurnDB other;
    other.AddNew(F::pftStop)->SetMaterial(QStringLiteral("новый упор"));
    other.SaveToFile(Folder + QStringLiteral("Furniture.config"));
    // The notice of a changed folder arrives through the event loop, which is therefore run until
    // the flag is set, for 5000 ms at most.
    ASSERT_TRUE(PumpUntil([&] { return cache->ReloadFlag(); }, 5000));
    // Another window asks for the fittings: the reload frees the old ones,
    // and the list has let go of them.
    GetFurnCache();
    EXPECT_EQ(Texts(s), (QStringList{NoChoice, "новый упор"}));
    s.ComboBox->setCurrentIndex(1);
    emit s.ComboBox->activated(1);
    ASSERT_NE(s.Selected(), nullptr);
    EXPECT_EQ(s.Selected()->Material(), QStringLiteral("новый упор"));
}

TEST_F(FurnSelector, AListenerAskingForTheFittingsDuringAFillSeesNoFreedOnes)
{
    TFurnCache *cache = GetFurnCache();
    TFrmParamFurnSelector s;
    s.SetFilter({F::pftStop});
    // The change handler asks the cache while it is stale: the reload comes
    // from inside the fill, which then runs once more over the new fittings.
    int calls = 0;
    // The cache is made stale in the first call alone; doing so in each call would start one
    // reload after another. The nested fill brings the second call, hence the expected count of 2.
    s.OnChangeItem = [&](F *) {
        if (calls++ == 0) {
            cache->ContentChanged();
            GetFurnCache();
        }
    };
    s.SetSelected(InDB(QStringLiteral("kind 08")));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(s.ItemFurn(1), InDB(QStringLiteral("kind 08")));
    EXPECT_EQ(s.ComboBox->currentIndex(), 1);
}

// Opens the view with the button's handler, which does not return until the dialog closes. The
// checks on the open dialog therefore run from a timer inside its loop.
TEST_F(FurnSelector, TheViewButtonShowsTheChoiceLocked)
{
    // A handle, and an end profile (whose frame also draws its section).
    const struct
    {
        F::TParamFurnType Type;
        const char *Material;
        bool HasFrame;
    } cases[] = {
        {F::pftHandleBracket, "kind 09", true},
        {F::pftProfileEnd, "Банан", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Material);
        TFrmParamFurnSelector s;
        s.SetFilter({c.Type});
        s.SetSelected(InDB(QString::fromUtf8(c.Material)));
        ASSERT_TRUE(s.SpeedButtonInfo->isEnabled());
        QString title;
        bool shown = false, framed = false;
        // The dialog runs its own loop: look for it from there and close it.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *form = qobject_cast<TFrmFurnPreview *>(w);
                if (!form || !form->isVisible())
                    continue;
                // Stopped first, so that no further tick examines the same dialog.
                poll.stop();
                shown = true;
                title = form->windowTitle();
                EXPECT_TRUE(TParamFurnCustom::FurnEqual(form->Furn(), s.Selected()));
                if (TFrame *frame = form->CurrentFrame()) {
                    framed = true;
                    // The view is for reading alone, so each widget inside the frame must be
                    // disabled, not just the frame's own input boxes.
                    for (QWidget *child : frame->findChildren<QWidget *>())
                        EXPECT_FALSE(child->isEnabled()) << child->objectName().toStdString();
                }
                // Ends the dialog's loop and lets SpeedButtonInfoClick below return.
                form->reject();
            }
        });
        poll.start();
        s.SpeedButtonInfoClick();
        EXPECT_TRUE(shown);
        EXPECT_EQ(framed, c.HasFrame);
        EXPECT_EQ(title, QStringLiteral("Просмотр фурнитуры: ") + QString::fromUtf8(c.Material));
        // Looking changes nothing.
        EXPECT_TRUE(F::FurnEqual(s.Selected(), InDB(QString::fromUtf8(c.Material))));
    }
}

} // namespace
