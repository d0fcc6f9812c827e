// Fittings in model documents: 1,000 instances of 10 library fittings (each a
// mesh of about 150 triangles with four holes, a quarter of them turned to
// their own opening angle) saved into a model document and loaded back. Ours
// writes each fitting's description once under "FurnList" and the instances
// share it; the peer is the same instances with a description each (the form
// a document without "FurnList" gets). Both loads are checked to give the
// same triangles, holes and placements as the model saved. Every benchmark
// runs its work twice before measuring; the ratios are of CPU time, and the
// document sizes are printed with them.
#include "BenchRatio.h"

#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Streaming3D.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int Kinds = 10, Instances = 1000;

// A hinge-like fitting: a round cup and a plate of fine circles, four holes,
// the plate turning.
void MakeKind(TDesigner3D &DS, TFastener &F, int Kind)
{
    T3DObjectList *model = TObject3D::CreateOwned<T3DObjectList>(DS.Model());
    auto *cup = TObject3D::CreateOwned<TExtrusionBody>(model);
    cup->Contour().AddCircle(T2DPoint{0, 0}, 17.5 + Kind * 0.1);
    cup->SetThickness(-12);
    cup->Build();
    T3DObjectList *arm = TObject3D::CreateOwned<T3DObjectList>(model);
    auto *plate = TObject3D::CreateOwned<TExtrusionBody>(arm);
    plate->Contour().AddRoundRect(20, -10, 60 + Kind, 10, 8);
    plate->SetThickness(2);
    plate->Build();
    for (int i = 0; i < 4; ++i) {
        auto *h = TObject3D::CreateOwned<TFastenerHole>(i < 2 ? model : arm);
        h->SetPosition({i < 2 ? -5.0 + 10 * i : 30.0 + 15 * (i - 2), 0, 0});
        h->RotateX(Pi);
        h->Hole().Radius = i < 2 ? 17.5 : 2;
        h->Hole().Depth = i < 2 ? 12 : 10;
    }
    TList3D rotated;
    rotated.Add(arm);
    F.SetName(QStringLiteral("Hinge %1").arg(Kind));
    F.SetCodeNumber(QStringLiteral("H-%1").arg(Kind));
    F.MakeFromModel(model, &rotated);
    model->Free();
}

struct Scene
{
    TDesigner3D DS;
    QByteArray Shared, Own;   // the two documents
    int Triangles = 0, Holes = 0;

    Scene()
    {
        RegisterFurnitureClasses();
        TDesigner3D lib;
        std::vector<T3DPtr<TFastener>> kinds;
        for (int k = 0; k < Kinds; ++k) {
            kinds.push_back(TObject3D::Create<TFastener>(&lib));
            MakeKind(lib, *kinds.back(), k);
        }
        for (int i = 0; i < Instances; ++i) {
            auto *f = TObject3D::CreateOwned<TFastener>(DS.Model());
            f->Assign(kinds[size_t(i % Kinds)].get());
            f->SetPosition({double(i % 40) * 100, double(i / 40) * 100, 0});
            if (i % 4 == 1)
                f->SetRotationAngle(0.3 + 0.001 * i);
            f->Build();
            Triangles += f->TriCount();
            Holes += f->Holes().Count();
        }
        Shared = Save(true);
        Own = Save(false);
    }

    QByteArray Save(bool Share)
    {
        TXBS3D doc(&DS);
        if (Share)
            doc.FurnNode();
        doc.SaveList(DS.Model(), doc.ModelNode());
        return doc.RawByteStr();
    }

    // The loaded model holds what was saved: the same counts, and the same
    // vertices after each fitting turns to its own angle.
    bool Same(TDesigner3D &Other) const
    {
        TModel3D *a = DS.Model(), *b = Other.Model();
        if (a->Count() != b->Count())
            return false;
        for (int i = 0; i < a->Count(); ++i) {
            auto *fa = static_cast<TFastener *>(a->GetObjectByIndex(i));
            auto *fb = dynamic_cast<TFastener *>(b->GetObjectByIndex(i));
            if (!fb || fb->TriCount() != fa->TriCount() || fb->Holes().Count() != fa->Holes().Count())
                return false;
            fb->Build();
            if (!IsEqualVectors(fa->Position(), fb->Position()))
                return false;
            for (int l = 0; l < fa->TriListsCount(); ++l)
                for (int t = 0; t < fa->GetTriList(l)->Count(); ++t)
                    if (!IsEqualVectors((*fa->GetTriList(l))[t].Vertex3, (*fb->GetTriList(l))[t].Vertex3))
                        return false;
            for (int h = 0; h < fa->Holes().Count(); ++h)
                if (!fa->Holes()[h]->CompareHole(*fb->Holes()[h]))
                    return false;
        }
        return true;
    }
};

Scene &TheScene()
{
    static Scene s;
    return s;
}

void Load(const QByteArray &Bytes, TDesigner3D &DS)
{
    TXBS3D doc(&DS);
    doc.SetRawByteStr(Bytes);
    doc.LoadList(doc.ModelNode(), DS.Model());
}

void CheckLoad(const QByteArray &Bytes, const char *What)
{
    TDesigner3D ds;
    Load(Bytes, ds);
    if (!TheScene().Same(ds)) {
        std::fprintf(stderr, "%s: the loaded model differs from the saved one\n", What);
        std::exit(1);
    }
}

void SaveBench(benchmark::State &State, bool Share)
{
    Scene &s = TheScene();
    WarmUp([&] { benchmark::DoNotOptimize(s.Save(Share)); });
    for (auto _ : State)
        benchmark::DoNotOptimize(s.Save(Share));
    State.counters["bytes"] = double((Share ? s.Shared : s.Own).size());
}

void LoadBench(benchmark::State &State, bool Share)
{
    Scene &s = TheScene();
    const QByteArray &bytes = Share ? s.Shared : s.Own;
    CheckLoad(bytes, Share ? "shared" : "own");
    WarmUp([&] {
        TDesigner3D ds;
        Load(bytes, ds);
    });
    for (auto _ : State) {
        State.PauseTiming();
        auto ds = std::make_unique<TDesigner3D>();
        State.ResumeTiming();
        Load(bytes, *ds);
        State.PauseTiming();
        ds.reset();
        State.ResumeTiming();
    }
}

void BM_SaveShared(benchmark::State &State) { SaveBench(State, true); }
void BM_SaveOwnDescriptions(benchmark::State &State) { SaveBench(State, false); }
void BM_LoadShared(benchmark::State &State) { LoadBench(State, true); }
void BM_LoadOwnDescriptions(benchmark::State &State) { LoadBench(State, false); }

BENCHMARK(BM_SaveShared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOwnDescriptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadShared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOwnDescriptions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &Rep) {
        const Scene &s = TheScene();
        std::printf("%d instances of %d fittings, %d triangles and %d holes in all\n", Instances, Kinds, s.Triangles,
                    s.Holes);
        std::printf("document with shared descriptions: %lld bytes; with a description each: %lld bytes (%.1fx)\n",
                    (long long)s.Shared.size(), (long long)s.Own.size(), double(s.Own.size()) / double(s.Shared.size()));
        PrintRatio(Rep, "save, shared vs own descriptions", "BM_SaveShared", "BM_SaveOwnDescriptions", 1);
        PrintRatio(Rep, "load, shared vs own descriptions", "BM_LoadShared", "BM_LoadOwnDescriptions", 1);
    });
}
