// The door maker's builds, one thread:
// - the preview of one panel door (18 mm, four bands, a handle and a hinge as
//   its parts) into a 900 x 2000 x 600 box, its niche removed afterwards: the
//   maker alone into a cleared model, and the whole work of a preview thread
//   (a designer of its own, the design's copy, the maker);
// - the hand-over of that built model into the view's model of another
//   designer by serialising, as the preview window does when a build ends
//   (the view's model cleared, the built objects saved into a model document
//   and loaded back, the view's model built);
// - the preview window's whole end handler without GL: the same copy, then
//   the colours by class, the build and the fit into the view;
// - three such doors built into a cabinet niche by a full build, through a
//   plain system that lays three boxes, and the checks on that build.
// The goal: a preview thread's work plus the hand-over inside one 60 Hz frame
// (16.7 ms), printed as the fraction of the frame they take. Times are CPU
// times in microseconds.

#include "app/FormDoorPreview.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsMaker.h"

#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Kernel3D.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr double NicheW = 900, NicheH = 2000, NicheD = 600;
constexpr double FrameMicroseconds = 1e6 / 60;

// A sliding system reduced to its boxes: equal doors side by side across the
// opening, as deep as the door.
class TBenchSystem : public TRailsParamsCustom
{
public:
    TBenchSystem() { SetTypeParams(dptRailSlide); }
};

class TBenchRails : public TFurnRailsCustom
{
public:
    static constexpr int Doors = 3;
    static std::unique_ptr<TFurnDrCustom> Create() { return std::make_unique<TBenchRails>(); }
    bool Make() override
    {
        GabaritsDoors().CalcDoorsGabarits(Niche->GabsInside(), Doors, ParamsDoor->GetPreviewDepth());
        return true;
    }
};

struct TCase
{
    TDesigner3D DS;
    TDoorParamsPanels Door;
    TBenchSystem System;
    TDrParamsSetupParams Setup;
    TFurnDrNiche Niche;
    T3DObjectList *Cabinet = nullptr;
    TDoorSetupErrorList Errors;

    TCase()
    {
        RegisterDoorClasses();
        TDoorsMaker::RegisterBuilder(TDrParamsCustom::dptRailSlide, TBenchRails::Create);
        Door.SetDefaults();
        Door.SetName(QStringLiteral("Дверь"));
        Door.Material()->SetMaterialName(QStringLiteral("МДФ"));
        Door.Material()->SetThickness(18);
        Door.SetTextureOrientationVerical(true);
        for (TFurnButt *b : {Door.ButtLeft(), Door.ButtRight(), Door.ButtTop(), Door.ButtBottom()}) {
            b->SetMaterial(QStringLiteral("Кромка 2"));
            b->SetThickness(2);
            b->SetClipPanel(true);
        }
        Door.SetParts({QStringLiteral("Ручка"), QStringLiteral("Петля 110")});
        Setup.SetDefaults();

        // The cabinet's sides, made once by a preview niche of their own.
        TFurnDoorPreview sides;
        sides.Gabarits = TRange3d{{0, 0, 0}, {NicheW, NicheH, NicheD}};
        sides.SetOwner(DS.Model());
        sides.Make();
        Niche.Left = sides.PanelLeft;
        Niche.Right = sides.PanelRight;
        Niche.Top = sides.PanelTop;
        Niche.Bottom = sides.PanelBottom;
        Cabinet = TObject3D::CreateOwned<T3DObjectList>(DS.Model());
    }

    static bool Preview(TDesigner3D &ADS, TDoorParamsCustom *ADoor)
    {
        TDoorsMaker maker;
        maker.Owner = ADS.Model();
        maker.ParamsDoor = ADoor;
        return maker.MakeDoorsPreview(TRange3d{{0, 0, 0}, {NicheW, NicheH, NicheD}});
    }

    // A full build of the three doors into the cabinet; the maker is kept for
    // the checks.
    std::unique_ptr<TDoorsMaker> BuildThree()
    {
        Cabinet->Clear();
        auto maker = std::make_unique<TDoorsMaker>();
        maker->Owner = Cabinet;
        maker->SetNiche(Niche);
        maker->ParamsRails = &System;
        maker->ParamsDoor = &Door;
        maker->SetupParams = &Setup;
        maker->SetupErrorList = &Errors;
        if (!maker->MakeDoors())
            std::abort();
        return maker;
    }
};

TCase &Case()
{
    static TCase c;
    return c;
}

int CountPanels(const T3DObjectList *L)
{
    int n = 0;
    for (TObject3D *o : L->Enumerate(TFurnPanel::StaticClass()))
        n += static_cast<TFurnPanel *>(o)->TriCount() > 0;
    return n;
}

// Whether every panel of the view was given a material to be drawn in (the
// design's own, or one of its kind when it has none).
bool Painted(const TDesigner3D &View)
{
    for (TObject3D *o : View.Model()->Enumerate(TFurnPanel::StaticClass()))
        if (!static_cast<TTriMesh *>(o)->Material())
            return false;
    return true;
}

// The preview window's copy of a built model into its view's model.
void HandOver(TModel3D *Built, TDesigner3D &View)
{
    TModel3D *target = View.Model();
    target->Clear();
    View.UIDGen()->IncCounter(99);
    TXBS3D doc(&View);
    TList3D list;
    for (int i = 0; i < Built->Count(); ++i)
        list.Add(Built->GetObjectByIndex(i));
    doc.SaveList(&list, doc.ModelNode());
    doc.LoadList(doc.ModelNode(), target);
    target->Build();
}

void BM_PreviewDoor(benchmark::State &state)
{
    TCase &c = Case();
    TDesigner3D ds;
    const auto preview = [&] {
        ds.Model()->Clear();
        TCase::Preview(ds, &c.Door);
    };
    WarmUp(preview);
    if (CountPanels(ds.Model()) != 1)
        std::abort();
    for (auto _ : state)
        preview();
}
BENCHMARK(BM_PreviewDoor)->Unit(benchmark::kMicrosecond);

void BM_PreviewThreadWork(benchmark::State &state)
{
    TCase &c = Case();
    const auto work = [&] {
        TDesigner3D ds;
        const std::unique_ptr<TDrParamsCustom> own = c.Door.MakeCopy();
        TCase::Preview(ds, static_cast<TDoorParamsCustom *>(own.get()));
        benchmark::DoNotOptimize(ds.Model()->Count());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
}
BENCHMARK(BM_PreviewThreadWork)->Unit(benchmark::kMicrosecond);

void BM_HandOver(benchmark::State &state)
{
    TCase &c = Case();
    TDesigner3D built, view;
    TCase::Preview(built, &c.Door);
    WarmUp([&] { HandOver(built.Model(), view); });
    if (CountPanels(view.Model()) != 1)
        std::abort();
    for (auto _ : state)
        HandOver(built.Model(), view);
}
BENCHMARK(BM_HandOver)->Unit(benchmark::kMicrosecond);

void BM_WindowEndHandler(benchmark::State &state)
{
    TCase &c = Case();
    TDesigner3D built, view;
    // The fit needs the view's size: the window's at its design size.
    view.SetWindowSize(692, 360);
    TCase::Preview(built, &c.Door);
    WarmUp([&] { TakePreviewModel(built.Model(), view); });
    if (CountPanels(view.Model()) != 1 || !Painted(view))
        std::abort();
    for (auto _ : state)
        TakePreviewModel(built.Model(), view);
}
BENCHMARK(BM_WindowEndHandler)->Unit(benchmark::kMicrosecond);

void BM_ThreeDoorsInANiche(benchmark::State &state)
{
    TCase &c = Case();
    WarmUp([&] { c.BuildThree(); });
    if (CountPanels(c.Cabinet) != TBenchRails::Doors)
        std::abort();
    for (auto _ : state)
        c.BuildThree();
}
BENCHMARK(BM_ThreeDoorsInANiche)->Unit(benchmark::kMicrosecond);

void BM_CheckThreeDoors(benchmark::State &state)
{
    TCase &c = Case();
    const std::unique_ptr<TDoorsMaker> maker = c.BuildThree();
    const auto check = [&] {
        c.Errors.Clear();
        maker->CheckErrors();
    };
    WarmUp(check);
    // Clipped bands, drilled parts, sheet materials and doors that only touch:
    // nothing to report.
    if (c.Errors.Count() != 0)
        std::abort();
    for (auto _ : state)
        check();
}
BENCHMARK(BM_CheckThreeDoors)->Unit(benchmark::kMicrosecond);

void PrintTime(const RatioReporter &R, const char *What, const char *Name)
{
    const double us = R.Time(Name);
    if (us > 0)
        std::printf("%-48s %.1f us\n", What, us);
}

} // namespace

int main(int argc, char **argv)
{
    {
        // The first preview of the process, as the user's first door shows:
        // the thread's work, then the window's end handler; then the first
        // full build of three doors. The cabinet's sides are made first.
        TCase &c = Case();
        TDesigner3D built, view;
        view.SetWindowSize(692, 360);
        ColdCall("preview of one panel door, thread's work", "BM_PreviewThreadWork", [&] {
            const std::unique_ptr<TDrParamsCustom> own = c.Door.MakeCopy();
            TCase::Preview(built, static_cast<TDoorParamsCustom *>(own.get()));
        });
        ColdCall("window's end handler", "BM_WindowEndHandler", [&] { TakePreviewModel(built.Model(), view); });
        ColdCall("three panel doors into a niche, full build", "BM_ThreeDoorsInANiche", [&] { c.BuildThree(); });
        if (CountPanels(view.Model()) != 1 || !Painted(view) || CountPanels(c.Cabinet) != TBenchRails::Doors) {
            std::fprintf(stderr, "the first builds made something else\n");
            return 1;
        }
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        PrintTime(r, "preview of one panel door, maker alone", "BM_PreviewDoor");
        PrintTime(r, "preview of one panel door, thread's work", "BM_PreviewThreadWork");
        PrintTime(r, "hand-over of the built model to the view", "BM_HandOver");
        PrintTime(r, "window's end handler (copy, colour, build, fit)", "BM_WindowEndHandler");
        PrintTime(r, "three panel doors into a niche, full build", "BM_ThreeDoorsInANiche");
        PrintTime(r, "checks on the three-door build", "BM_CheckThreeDoors");
        const double work = r.Time("BM_PreviewThreadWork"), handOver = r.Time("BM_HandOver");
        if (work > 0 && handOver > 0) {
            const double fraction = (work + handOver) / FrameMicroseconds;
            std::printf("%-48s %.4f of a 60 Hz frame (goal < 1) %s\n", "one door: thread's work + hand-over", fraction,
                        fraction < 1 ? "ok" : "ABOVE GOAL");
        }
        const double endHandler = r.Time("BM_WindowEndHandler");
        if (work > 0 && endHandler > 0) {
            const double fraction = (work + endHandler) / FrameMicroseconds;
            std::printf("%-48s %.4f of a 60 Hz frame (goal < 1) %s\n", "one door: thread's work + end handler", fraction,
                        fraction < 1 ? "ok" : "ABOVE GOAL");
        }
    });
}
