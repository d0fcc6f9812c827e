// The door library file: loading and saving a library of 500 designs (panel
// doors with their material, bands and parts, and cutting doors with two
// layouts of cut lines, material grids and two materials) against the bare
// document doing the same file work: parsing the same file into its node
// tree, and writing that tree to a file. The library's extra is making the
// designs from the nodes and back. The files lie in a temporary folder (in
// the page cache after the warm-up); every benchmark runs its work twice
// before measuring and checks what it read or wrote on every run. Loads are
// measured in CPU time; saves, which both sync the file and its folder, by
// the wall clock, since most of a save is the wait for the disk.
#include "BenchRatio.h"

#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDesigns = 500;

void FillLibrary(TDoorsLibrary &Lib)
{
    const TTempFurnMaterial glass(QStringLiteral("Стекло матовое\r4-M"), 4, 0),
        mirror(QStringLiteral("Зеркало серебро\r4-Z"), 4, 0);
    for (int i = 0; i < kDesigns; ++i) {
        if (i % 2 == 0) {
            TDoorParamsPanels *p = Lib.NewDoorPanels();
            p->SetName(QStringLiteral("Панельная %1").arg(i));
            p->Material()->SetMaterialName(QStringLiteral("МДФ %1\rM-%2").arg(16 + i % 4).arg(i));
            p->Material()->SetThickness(16 + i % 4);
            p->SetTextureOrientationVerical(i % 4 == 0);
            for (TFurnButt *b : {p->ButtLeft(), p->ButtRight(), p->ButtTop(), p->ButtBottom()}) {
                b->SetMaterial(QStringLiteral("Кромка ПВХ 2 мм"));
                b->SetThickness(2);
                b->SetWidth(22);
            }
            p->SetParts({QStringLiteral("Ручка"), QStringLiteral("Доводчик")});
        } else {
            TDoorParamsCutting *c = Lib.NewDoorCutting();
            c->SetName(QStringLiteral("Расстекловка %1").arg(i));
            c->Doors()->SetSize(2);
            for (int d = 0; d < 2; ++d) {
                TDoorParamsCuttingDoor *door = c->Doors()->GetDoor(d);
                door->AddCutLine(T2DPoint{250.0 + i % 7, 0}, T2DPoint{250.0 + i % 7, 1000});
                door->AddCutLine(T2DPoint{0, 400}, T2DPoint{250, 400});
                T2DElemList field;
                field.AddRectangle(0, 0, 250, 1000);
                door->ApplyMaterial(field, uint8_t(d));
            }
            c->Materials()->AddMaterial(&glass);
            c->Materials()->AddMaterial(&mirror);
        }
    }
}

struct Inputs
{
    QTemporaryDir dir;
    QString file;      // the library as saved
    QString copy;      // written by the measured saves
    TDoorsLibrary lib;
    TXBSDoc doc;       // the same file parsed
    qint64 bytes = 0;

    Inputs()
    {
        FillLibrary(lib);
        file = dir.filePath(QStringLiteral("library.qdl"));
        copy = dir.filePath(QStringLiteral("copy.qdl"));
        // The first save and load of the process are the cold figures.
        ColdCall("library save, 500 designs", "BM_Library_Save", [&] { lib.SaveToFile(file); });
        TDoorsLibrary back;
        const bool read = ColdCall("library load, 500 designs", "BM_Library_Load", [&] { return back.LoadFromFile(file); });
        doc.LoadFromFile(file);
        bytes = QFileInfo(file).size();
        // Like for like: the library reads back what the document holds,
        // and both write the same bytes.
        if (!read || back.Count() != kDesigns || doc.Count() != kDesigns + 2)
            Fail("the library does not read back");
        back.SaveToFile(copy);
        const QByteArray a = Bytes(copy);
        doc.SaveToFile(copy);
        if (a != Bytes(file))
            Fail("the library does not write back what it read");
        if (a != Bytes(copy))
            Fail("the library and the document write different files");
    }
    static QByteArray Bytes(const QString &Name)
    {
        QFile f(Name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    [[noreturn]] static void Fail(const char *What)
    {
        std::fprintf(stderr, "bench_doors: %s\n", What);
        std::exit(1);
    }
};

Inputs &In()
{
    static Inputs in;
    return in;
}

void Counters(benchmark::State &state)
{
    state.SetBytesProcessed(state.iterations() * In().bytes);
    state.counters["designs"] = kDesigns;
}

void BM_Library_Load(benchmark::State &state)
{
    TDoorsLibrary lib;
    auto work = [&] {
        if (!lib.LoadFromFile(In().file))
            Inputs::Fail("load failed");
        benchmark::DoNotOptimize(lib.Count());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, lib.Count() == kDesigns, "the designs loaded differ");
    Counters(state);
}

void BM_Document_Parse(benchmark::State &state)
{
    TXBSDoc doc;
    auto work = [&] {
        doc.Clear();
        doc.LoadFromFile(In().file);
        benchmark::DoNotOptimize(doc.Count());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, doc.Count() == kDesigns + 2, "the nodes parsed differ");
    Counters(state);
}

void BM_Library_Save(benchmark::State &state)
{
    TDoorsLibrary &lib = In().lib;
    auto work = [&] { lib.SaveToFile(In().copy); };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, Inputs::Bytes(In().copy) == Inputs::Bytes(In().file), "the saved file differs");
    Counters(state);
}

void BM_Document_Save(benchmark::State &state)
{
    TXBSDoc &doc = In().doc;
    auto work = [&] { doc.SaveToFile(In().copy); };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, Inputs::Bytes(In().copy) == Inputs::Bytes(In().file), "the saved file differs");
    Counters(state);
}

BENCHMARK(BM_Library_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Document_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Document_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegisterDoorClasses();
    In();
    std::printf("door library: %d designs, %lld bytes\n", kDesigns, static_cast<long long>(In().bytes));
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        std::printf("speed of the library / speed of the bare document (0.5 = twice its time); loads CPU time,\n"
                    "saves wall-clock time, both sides syncing the file and its folder\n");
        PrintRatio(r, "library load vs document parse", "BM_Library_Load", "BM_Document_Parse", 0.5);
        PrintRatio(r, "library save vs document save", "BM_Library_Save", "BM_Document_Save", 0.5);
    });
}
