// The door parameter frame's fitting pages, offscreen, over a fittings
// database of 500 fittings: switching the shown frame to a frame door with
// fifteen fittings, to a hinged pair with its lock, latch and lifts, to a
// four-door sliding system, and round the three pages; and the refill of 30
// fitting selectors when the database has been saved. A switch is the load of
// the design into its page with the events it posts (layout, painting). The
// goals are absolute: each within one frame at 60 Hz.
#include "BenchRatio.h"

#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsCombo.h"
#include "app/FrameParamFurnSelector.h"
#include "app/FrameRailsParamsOpen.h"
#include "app/FrameRailsParamsSlide.h"
#include "core/DraftModule.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsRailOpen.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurnCache.h"
#include "doors/ParamFurnFragments.h"
#include "doors/ParamFurnKinds.h"
#include "doors/ParamFurnLocks.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "furniture/ParamFastenerKinds.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using F = TParamFurnCustom;
using C = TDoorParamsCombo;
using B = TParamFurnRollerBlock;

constexpr int kFittings = 500;
constexpr int kSelectors = 30;

// The kinds of the database and how many of each: 500 in all.
struct TKindCount
{
    F::TParamFurnType Type;
    int Count;
    const char *Name;
};
const TKindCount Kinds[] = {
    {F::pftProfileEnd, 100, "Профиль"},        {F::pftProfileMask, 40, "Маска"},
    {F::pftProfileSeparator, 10, "Разделитель"}, {F::pftProfileAmortized, 10, "Амортизатор"},
    {F::pftProfileDust, 10, "Пыльник"},         {F::pftRailTop, 20, "Направляющая верхняя"},
    {F::pftRailBottom, 20, "Направляющая нижняя"}, {F::pftRollerBlockUnivers, 100, "Ролик"},
    {F::pftPozitioner, 10, "Позиционер"},       {F::pftStop, 10, "Стопор"},
    {F::pftCastleKey, 50, "Замок"},             {F::pftCastleLock, 40, "Задвижка"},
    {F::pftPlank, 40, "Планка"},                {F::pftLiftTelescopic, 40, "Лифт"},
};

// Settings on a folder of their own with a fittings database in it, loaded
// into the program's cache.
struct TSetup
{
    QTemporaryDir Dir;
    TDraftModuleState Draft;
    std::unique_ptr<TVtParams> Params;

    TSetup()
    {
        QDir().mkpath(Dir.filePath(QStringLiteral("Settings")));
        SetProgramFolders(Dir.path(), Dir.filePath(QStringLiteral("Settings")));
        Params = std::make_unique<TVtParams>(QString(), false, &Draft);
        VtParams = Params.get();
        const QString fittings = Dir.filePath(QStringLiteral("fittings")) + QLatin1Char('/');
        QDir().mkpath(fittings);
        Params->Paths()->FAST.SetPath(fittings);
        TParamFurnDB db;
        int total = 0;
        for (const TKindCount &k : Kinds)
            for (int i = 0; i < k.Count; ++i, ++total) {
                F *f = db.AddNew(k.Type);
                // Numbers out of order, so that the lists are really sorted.
                f->SetMaterial(QStringLiteral("%1 %2\rA-%3").arg(QString::fromUtf8(k.Name)).arg((i * 37) % k.Count).arg(i));
                // Blocks for the outer and the inner rail by turns, as the
                // rails carrying the doors need.
                if (auto *b = dynamic_cast<TParamFurnRollerBlock *>(f))
                    b->SetRollerBlockType(i % 2 ? B::rbtInner : B::rbtOuter);
                if (auto *r = dynamic_cast<TParamFurnRail *>(f))
                    r->SetTop(k.Type == F::pftRailTop);
                if (auto *e = dynamic_cast<TParamFurnProfileEnd *>(f)) {
                    e->SetUseVertical(i % 2 == 0);
                    e->SetUseTop(i % 3 != 1);
                    e->SetUseBottom(i % 3 != 2);
                }
            }
        if (total != kFittings) {
            std::fprintf(stderr, "bench_doorpages: %d fittings, not %d\n", total, kFittings);
            std::exit(1);
        }
        db.SaveToFile(Params->Paths()->FAST.Path() + QStringLiteral("Furniture.config"));
        if (GetFurnCache()->ParamDB.Count() != kFittings) {
            std::fprintf(stderr, "bench_doorpages: the cache holds %d fittings\n", GetFurnCache()->ParamDB.Count());
            std::exit(1);
        }
    }
    ~TSetup()
    {
        FreeFurnCache();
        VtParams = nullptr;
    }
};

// The cache's fitting of a kind, the n-th of that kind.
F *InDB(F::TParamFurnType Type, int N = 0)
{
    TParamFurnDB &db = GetFurnCache()->ParamDB;
    for (int i = 0; i < db.Count(); ++i)
        if (db[i]->FurnType() == Type && N-- == 0)
            return db[i];
    std::fprintf(stderr, "bench_doorpages: no fitting of kind %d\n", int(Type));
    std::exit(1);
}

// Six profiles, six masking profiles, separator, shock absorber and dust
// profile: fifteen fittings.
std::unique_ptr<C> ComboDesign()
{
    auto p = std::make_unique<C>();
    p->SetName(QStringLiteral("Рамка"));
    p->SetupEqualsProfiles = false;
    p->ProfileInsertTopEnabled = p->ProfileInsertCenterEnabled = p->ProfileInsertBottomEnabled = true;
    p->FrameFastSetup = true;
    p->AmortProfileSetup = true;
    p->DustProfileSetup = true;
    for (int s = 0; s < C::psProfileCount; ++s) {
        p->SetProfile(C::TProfileSlot(s), InDB(F::pftProfileEnd, 12 * s));
        p->SetProfileMask(C::TProfileSlot(s), InDB(F::pftProfileMask, s));
    }
    p->CuttingParams()->SetProfile_Separator(InDB(F::pftProfileSeparator));
    p->SetAmortProfile(InDB(F::pftProfileAmortized));
    p->SetDustProfile(InDB(F::pftProfileDust));
    p->Parts = {QStringLiteral("Ручка\rH1"), QStringLiteral("Заглушка")};
    return p;
}

std::unique_ptr<TRailParamsOpen> OpenDesign()
{
    auto p = std::make_unique<TRailParamsOpen>();
    p->SetName(QStringLiteral("Пара распашных"));
    p->DoubleDoors = true;
    p->CastleSetupType = TRailParamsOpen::cstSide;
    p->SetCastle(InDB(F::pftCastleKey, 3));
    p->SetCastlePlank(InDB(F::pftPlank, 1));
    p->SetCastleLock(InDB(F::pftCastleLock, 2));
    p->SetCastleLockPlank(InDB(F::pftPlank, 2));
    p->SetLiftLeft(InDB(F::pftLiftTelescopic, 4));
    p->SetLiftRight(InDB(F::pftLiftTelescopic, 5));
    p->Parts1 = QStringList{QStringLiteral("Ручка\rH1")};
    p->Parts2 = QStringList{QStringLiteral("Ручка\rH1")};
    return p;
}

std::unique_ptr<TRailParamsSlide> SlideDesign()
{
    auto p = std::make_unique<TRailParamsSlide>();
    p->SetName(QStringLiteral("Шкаф-купе"));
    p->DoubleRails = true;
    p->RollerTopOutside = p->RollerTopInside = p->RollerBottomOutside = p->RollerBottomInside = true;
    p->PositionerSetup = true;
    p->StopSetup = true;
    p->SetRailTop(InDB(F::pftRailTop, 1));
    p->SetRailBottom(InDB(F::pftRailBottom, 1));
    for (int g = 0; g < RollerGroupCount; ++g) {
        // Even blocks are outer ones, odd inner ones.
        const int outer = g == rgTopOutside || g == rgBottomOutside ? 0 : 1;
        p->SetFurn(TRailsFrameAdapterSlide::RollerLeft[g], InDB(F::pftRollerBlockUnivers, 4 * g + outer));
        p->SetFurn(TRailsFrameAdapterSlide::RollerRight[g], InDB(F::pftRollerBlockUnivers, 4 * g + 2 + outer));
    }
    p->SetPositioner(InDB(F::pftPozitioner));
    p->SetStop(InDB(F::pftStop));
    p->DoorPositions()->SetSize(4);
    p->DoorParts()->SetSize(4);
    for (int d = 0; d < 4; ++d) {
        p->DoorPositions()->Items(d)->OutSide = d % 2 == 0;
        p->DoorParts()->Items(d) = QStringList{QStringLiteral("Ручка\rH1")};
    }
    return p;
}

// The shown door parameter frame, as the main window holds it, with the
// three designs and a panel door to switch from.
struct TPages
{
    TFrmDoorParams Frame;
    std::unique_ptr<C> Combo = ComboDesign();
    std::unique_ptr<TRailParamsOpen> Open = OpenDesign();
    std::unique_ptr<TRailParamsSlide> Slide = SlideDesign();
    TDoorParamsPanels Panels;

    // Warm: every page shown once, so that the first switch's one-time work
    // (fonts, pictures) is not in the warm figures.
    explicit TPages(bool Warm = true)
    {
        Frame.resize(1100, 800);
        Frame.InitDoors();
        Frame.show();
        QApplication::processEvents();
        if (!Warm)
            return;
        for (const TDrParamsCustom *d : Designs())
            Show(d);
        Show(&Panels);
    }
    std::vector<const TDrParamsCustom *> Designs() const { return {Combo.get(), Open.get(), Slide.get()}; }

    void Show(const TDrParamsCustom *Design)
    {
        Frame.LoadDoorParams(Design, false);
        QApplication::processEvents();
    }
    // The active page holds a copy of Design, and a sliding system's roller
    // selectors kept every block (none was refused by its rail).
    bool Shows(const TDrParamsCustom *Design) const
    {
        const TDrParamsCustom *shown = Frame.Params();
        if (!shown || Stored(*shown) != Stored(*Design))
            return false;
        if (auto *slide = dynamic_cast<TRailsFrameAdapterSlide *>(Frame.ActiveAdapter()))
            for (const auto &g : slide->Frame()->RollerGroups)
                if (!g.Left->Selected() || !g.Right->Selected())
                    return false;
        return true;
    }
    static QByteArray Stored(const TXBSObject &Obj)
    {
        TXBSDoc doc;
        Obj.SaveTo(&doc);
        return doc.RawByteStr();
    }
};

// From the panel page to Design's page.
void SwitchTo(benchmark::State &state, const TDrParamsCustom *(*Pick)(const TPages &))
{
    TPages pages;
    const TDrParamsCustom *design = Pick(pages);
    for (auto _ : state) {
        state.PauseTiming();
        pages.Show(&pages.Panels);
        state.ResumeTiming();
        pages.Show(design);
    }
    if (!pages.Shows(design))
        state.SkipWithError("the page does not show the design");
}

void BM_SwitchToCombo(benchmark::State &state)
{
    SwitchTo(state, [](const TPages &p) -> const TDrParamsCustom * { return p.Combo.get(); });
}
void BM_SwitchToOpen(benchmark::State &state)
{
    SwitchTo(state, [](const TPages &p) -> const TDrParamsCustom * { return p.Open.get(); });
}
void BM_SwitchToSlide(benchmark::State &state)
{
    SwitchTo(state, [](const TPages &p) -> const TDrParamsCustom * { return p.Slide.get(); });
}

// Round the three pages: three switches an iteration, reported per switch.
void BM_BetweenPages(benchmark::State &state)
{
    TPages pages;
    const auto designs = pages.Designs();
    for (auto _ : state)
        for (const TDrParamsCustom *d : designs)
            pages.Show(d);
    if (!pages.Shows(designs.back()))
        state.SkipWithError("the page does not show the design");
}

// 30 selectors as the pages hold them: each offers one kind and shows a
// fitting of the database, one shows a fitting the database lost.
struct TSelectors
{
    std::vector<std::unique_ptr<TFrmParamFurnSelector>> Items;
    std::unique_ptr<F> Gone;

    TSelectors()
    {
        const F::TParamFurnType kinds[kSelectors] = {
            F::pftProfileEnd, F::pftProfileEnd, F::pftProfileEnd, F::pftProfileEnd, F::pftProfileEnd,
            F::pftProfileEnd, F::pftProfileMask, F::pftProfileMask, F::pftProfileMask, F::pftProfileMask,
            F::pftProfileMask, F::pftProfileMask, F::pftProfileSeparator, F::pftProfileAmortized, F::pftProfileDust,
            F::pftRailTop, F::pftRailBottom, F::pftRollerBlockUnivers, F::pftRollerBlockUnivers,
            F::pftRollerBlockUnivers, F::pftRollerBlockUnivers, F::pftRollerBlockUnivers, F::pftRollerBlockUnivers,
            F::pftPozitioner, F::pftStop, F::pftCastleKey, F::pftCastleLock, F::pftPlank, F::pftLiftTelescopic,
            F::pftLiftTelescopic,
        };
        for (int i = 0; i < kSelectors; ++i) {
            auto s = std::make_unique<TFrmParamFurnSelector>();
            s->SetFilter(TParamFurnTypes{kinds[i]});
            if (i == 0) {
                Gone = InDB(kinds[i], 7)->MakeCopy();
                Gone->SetColor(0x336699);
                s->SetSelected(Gone.get());
            } else {
                s->SetSelected(InDB(kinds[i], i % 10));
            }
            Items.push_back(std::move(s));
        }
    }
    // Every selector still shows its choice.
    bool Kept() const
    {
        for (int i = 0; i < kSelectors; ++i) {
            const TFrmParamFurnSelector *s = Items[i].get();
            if (!s->Selected() || s->ComboBox->currentIndex() < 1)
                return false;
        }
        return Items[0]->ComboBox->currentIndex() == 1;
    }
};

// What the cache runs after a save: every listener told, each selector
// refilled from the same database.
void BM_RefillAfterSave(benchmark::State &state)
{
    TSelectors selectors;
    TFurnCache *cache = GetFurnCache();
    for (auto _ : state) {
        // The save's own file change may have marked the cache stale; its
        // reload is the watcher's work, not the refill's.
        state.PauseTiming();
        cache = GetFurnCache();
        const TRegisteredFurnDBUpdaters updaters = cache->Updaters();
        state.ResumeTiming();
        for (const auto &u : updaters)
            u->FurnDBUpdated();
    }
    if (!selectors.Kept())
        state.SkipWithError("a selector lost its choice");
    state.counters["items"] = double(selectors.Items[0]->ComboBox->count());
}

// The save itself with the refill, as the database window runs it (the file
// written safely, by the wall clock).
void BM_SaveAndRefill(benchmark::State &state)
{
    TSelectors selectors;
    for (auto _ : state)
        GetFurnCache()->Flush();
    if (!selectors.Kept())
        state.SkipWithError("a selector lost its choice");
}

BENCHMARK(BM_SwitchToCombo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchToOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchToSlide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BetweenPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillAfterSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndRefill)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintGoal(const RatioReporter &r, const char *What, const char *Name, double Per = 1)
{
    const double t = r.Time(Name) / Per;   // milliseconds
    if (t <= 0)
        return;
    const double ratio = t / (1e3 / 60);
    std::printf("%-52s %7.3f ms  %.3f of a 60 Hz frame %s\n", What, t, ratio, ratio <= 1.0 ? "ok" : "ABOVE GOAL");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDoorClasses();
    RegisterParamFastenerKinds();
    RegisterParamFurnKinds();
    RegisterFragmentFurnKinds();
    TSetup setup;
    {
        // The first switch to each page in this fresh process, from the panel page.
        TPages pages(false);
        pages.Show(&pages.Panels);
        bool shown = true;
        for (const auto &[what, bench, design] :
             {std::tuple{"first switch to a frame door", "BM_SwitchToCombo", pages.Designs()[0]},
              std::tuple{"first switch to a hinged pair", "BM_SwitchToOpen", pages.Designs()[1]},
              std::tuple{"first switch to a sliding system", "BM_SwitchToSlide", pages.Designs()[2]}}) {
            const auto shownDesign = design;   // clang 14 captures no structured binding
            ColdCall(what, bench, [&] { pages.Show(shownDesign); });
            shown = shown && pages.Shows(design);
            pages.Show(&pages.Panels);
        }
        if (!shown) {
            std::fprintf(stderr, "a first switch does not show its design\n");
            return 1;
        }
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        std::printf("CPU time / goal (one 60 Hz frame each)\n");
        PrintGoal(r, "switch to a frame door, 15 fittings", "BM_SwitchToCombo");
        PrintGoal(r, "switch to a hinged pair, lock, latch, lifts", "BM_SwitchToOpen");
        PrintGoal(r, "switch to a 4-door sliding system", "BM_SwitchToSlide");
        PrintGoal(r, "between the three pages, per switch", "BM_BetweenPages", 3);
        PrintGoal(r, "refill of 30 selectors, 500 fittings", "BM_RefillAfterSave");
        PrintGoal(r, "save of 500 fittings with the refill (wall, reported)", "BM_SaveAndRefill");
    });
}
