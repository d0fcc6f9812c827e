// The fitting kinds: every registered kind built once with its holes, which
// a preview does for the fittings of a door within a frame; and load and
// save of a fittings database of 1,000 fittings of all kinds against a
// plain read and write of the same document by the document reader: what
// the fittings' own work (making each kind, reading its properties by name)
// costs on top of parsing the file. Builds and loads are measured in CPU
// time; saves, which both sync the file and its folder, by the wall clock.
#include "BenchRatio.h"

#include "../tests/doors/FurnKindSamples.h"

#include "core/XBSFormat.h"
#include "doors/DoorsClasses.h"
#include "doors/ParamFurn.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int FittingCount = 1000;

struct TFiles {
    QTemporaryDir Dir;
    QString Db = Dir.filePath(QStringLiteral("Furniture.config"));
    QString Out = Dir.filePath(QStringLiteral("Out.config"));

    TFiles()
    {
        RegisterDoorClasses();
        const auto kinds = RegisteredKinds();
        TParamFurnDB db;
        for (int i = 0; i < FittingCount; ++i) {
            std::unique_ptr<TParamFurnCustom> f = kinds[size_t(i) % kinds.size()]->MakeCopy();
            SetSampleValues(f.get(), 10 + i % 50);
            db.Add(std::move(f));
        }
        // The first save of the process is the cold figure of the save.
        ColdCall("fittings DB save, 1,000 fittings", "BM_FurnDBSave", [&] { db.SaveToFile(Db); });
    }
};

TFiles &Files()
{
    static TFiles f;
    return f;
}

void Check(bool Ok, const char *What)
{
    if (!Ok) {
        std::fprintf(stderr, "check failed: %s\n", What);
        std::exit(1);
    }
}

void BM_FurnDBLoad(benchmark::State &State)
{
    for (auto _ : State) {
        TParamFurnDB db;
        db.LoadFromFile(Files().Db);
        Check(db.Count() == FittingCount, "fittings loaded");
        benchmark::DoNotOptimize(db.Count());
    }
}

void BM_DocParse(benchmark::State &State)
{
    for (auto _ : State) {
        TXBSDoc doc;
        doc.LoadFromFile(Files().Db);
        Check(doc.Count() == FittingCount, "nodes parsed");
        benchmark::DoNotOptimize(doc.Count());
    }
}

// The floor under the load: making (and freeing) the same fittings, each
// with its nested objects, without reading a property.
void BM_FurnMakeOnly(benchmark::State &State)
{
    TXBSDoc doc;
    doc.LoadFromFile(Files().Db);
    std::vector<int> codes;
    for (int i = 0; i < doc.Count(); ++i)
        codes.push_back(doc.GetNode(i)->ReadInteger("FurnType"));
    for (auto _ : State) {
        TParamFurnList list;
        for (int code : codes)
            list.Add(TParamFurnCustom::CreateNew(code));
        Check(list.Count() == FittingCount, "fittings made");
        benchmark::DoNotOptimize(list.Count());
    }
}

void BM_FurnDBSave(benchmark::State &State)
{
    TParamFurnDB db;
    db.LoadFromFile(Files().Db);
    for (auto _ : State)
        db.SaveToFile(Files().Out);
    TXBSDoc a, b;
    a.LoadFromFile(Files().Db);
    b.LoadFromFile(Files().Out);
    Check(TXBSNode::Compare(&a, &b) == 0, "saved the same document");
}

void BM_DocSave(benchmark::State &State)
{
    TXBSDoc doc;
    doc.LoadFromFile(Files().Db);
    for (auto _ : State)
        doc.SaveToFile(Files().Out);
    TXBSDoc b;
    b.LoadFromFile(Files().Out);
    Check(TXBSNode::Compare(&doc, &b) == 0, "saved the same document");
}

// Every registered kind, each built once (a block with its bodies and
// holes, or the extrusion of the kinds made as one).
void BM_AllKindsBuild(benchmark::State &State)
{
    RegisterDoorClasses();
    auto kinds = RegisteredKinds();
    for (auto &f : kinds)
        SetSampleValues(f.get(), 20);
    TDesigner3D ds;
    const auto buildAll = [&] {
        int made = 0;
        for (auto &f : kinds) {
            if (T3DPtr<TFurnBlock> block = f->MakeFurn(&ds))
                made += block->Count() > 0 || block->Name() == f->Material();
            else
                made += f->MakeExtrusion(&ds)->TriListsCount() > 0;
        }
        return made;
    };
    WarmUp(buildAll);
    for (auto _ : State)
        if (!BenchExpect(State, buildAll() == int(kinds.size()), "every kind built"))
            break;
    State.counters["kinds"] = double(kinds.size());
}

} // namespace

BENCHMARK(BM_AllKindsBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FurnDBLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FurnMakeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FurnDBSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocSave)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    Files();   // the file is written before any timing
    {
        TParamFurnDB db;
        ColdCall("fittings DB load, 1,000 fittings", "BM_FurnDBLoad", [&] { db.LoadFromFile(Files().Db); });
        Check(db.Count() == FittingCount, "fittings loaded");
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &Rep) {
        PrintTimeGoal(Rep, "all kinds built once, with their holes", "BM_AllKindsBuild", 16.7, "ms");
        PrintTimeRatio(Rep, "fittings DB load vs plain parse", "BM_FurnDBLoad", "BM_DocParse", 2);
        PrintTimeRatio(Rep, "making the fittings alone vs plain parse", "BM_FurnMakeOnly", "BM_DocParse", 2);
        PrintTimeRatio(Rep, "fittings DB save vs plain write", "BM_FurnDBSave", "BM_DocSave", 2);
    });
}

