// The tree of layers and blocks of the drawing settings window on a model of
// 5,000 panels in 300 nested layers and blocks: the tree built for the model
// (AddModel), and the handover to the drawing maker with every other node
// unchecked (FillModelList), offscreen. Goal: each within one 60 Hz frame.
#include "BenchRatio.h"
#include "TempSettings.h"

#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorBlockSpecific.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

using namespace drawings;

namespace {

constexpr int Layers = 20;
constexpr int BlocksPerLayer = 14;   // 20 layers + 280 blocks = 300 nodes
constexpr int Panels = 5000;

struct TBlockBench
{
    TTempSettings Settings;
    TDesigner3D DS;
    TDrawingMaker Maker;
    std::unique_ptr<TFrameBlockSpecific> Frame;
    int NodeCount = 0;

    TBlockBench()
    {
        RegisterFurnitureClasses();
        CreateDrawingsParams().ProjectOrderName = QStringLiteral("Заказ");
        // Each layer holds a chain of blocks seven deep and seven blocks side
        // by side in its first block; the panels are dealt over the nodes and
        // the model's top.
        std::vector<T3DObjectList *> owners{DS.Model()};
        for (int l = 0; l < Layers; ++l) {
            auto *layer = TObject3D::CreateOwned<TLayer3D>(DS.Model());
            layer->SetName(QStringLiteral("Слой %1").arg(l));
            owners.push_back(layer);
            T3DObjectList *chain = layer;
            T3DObjectList *first = nullptr;
            for (int b = 0; b < BlocksPerLayer; ++b) {
                T3DObjectList *owner = b < BlocksPerLayer / 2 ? chain : first;
                auto *block = TObject3D::CreateOwned<TFurnBlock>(owner);
                block->SetName(QStringLiteral("Блок %1").arg(b % 5));
                owners.push_back(block);
                if (b < BlocksPerLayer / 2)
                    chain = block;
                if (!first)
                    first = block;
            }
        }
        for (int i = 0; i < Panels; ++i) {
            auto *p = TObject3D::CreateOwned<TFurnPanel>(owners[size_t(i) % owners.size()]);
            p->MakeRectangleContour(600, 400);
            p->SetThickness(16);
            p->SetName(QStringLiteral("Панель"));
            p->Build();
        }
        DS.Model()->Build();
        NodeCount = int(owners.size()) - 1;
        Frame = std::make_unique<TFrameBlockSpecific>();
        Frame->SetMaker(&Maker);
    }
};

// Freed before the application ends, so its temporary folders go with it.
std::unique_ptr<TBlockBench> GBench;

TBlockBench &Bench()
{
    if (!GBench)
        GBench = std::make_unique<TBlockBench>();
    return *GBench;
}

// The number of nodes of the tree built.
int AddModel()
{
    TBlockBench &b = Bench();
    b.Frame->AddModel(*b.DS.Model());
    int nodes = 0;
    for (QTreeWidgetItemIterator it(b.Frame->VTBlockModel); *it; ++it)
        ++nodes;
    return nodes;
}

void UncheckHalf()
{
    int n = 0;
    for (QTreeWidgetItemIterator it(Bench().Frame->VTBlockModel); *it; ++it)
        if (n++ % 2 == 1)
            (*it)->setCheckState(0, Qt::Unchecked);
}

// The objects handed over, over all entries.
int Handed(const TBlockModelList &List)
{
    int objects = 0;
    for (const auto &e : List)
        if (e->Model())
            objects += int(e->Model()->size());
    return objects;
}

void BM_AddModel(benchmark::State &state)
{
    const int want = Bench().NodeCount;
    if (!BenchExpect(state, AddModel() == want, "every layer and block is a node"))
        return;
    WarmUp(AddModel);
    for (auto _ : state)
        benchmark::DoNotOptimize(AddModel());
    BenchExpect(state, AddModel() == want, "every layer and block is a node");
}
BENCHMARK(BM_AddModel)->Unit(benchmark::kMillisecond);

void BM_FillModelListHalfUnchecked(benchmark::State &state)
{
    TBlockBench &b = Bench();
    TBlockModelList list;
    int handed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AddModel();
        UncheckHalf();
        state.ResumeTiming();
        b.Frame->FillModelList(list);
        benchmark::DoNotOptimize(list.data());
        state.PauseTiming();
        handed = Handed(list);
        list.clear();
        state.ResumeTiming();
    }
    BenchExpect(state, handed == Panels, "every panel handed over once");
}
BENCHMARK(BM_FillModelListHalfUnchecked)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench();
    ColdCall("Tree of 300 layers and blocks, 5,000 objects", "BM_AddModel", [] { AddModel(); });
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Tree of 300 layers and blocks, 5,000 objects", "BM_AddModel", 16.7, "ms");
        PrintTimeGoal(rep, "Handover with half the nodes unchecked", "BM_FillModelListHalfUnchecked", 16.7, "ms");
    });
    GBench.reset();
    return rc;
}
