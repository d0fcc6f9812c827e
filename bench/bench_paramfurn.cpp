// Load and save of a fittings database of 1,000 fittings against a plain
// read and write of the same document by the document reader: what the
// fittings' own work (making each kind, reading its properties by name)
// costs on top of parsing the file. Loads are measured in CPU time; saves,
// which both sync the file and its folder, by the wall clock.
#include "BenchRatio.h"

#include "core/XBSFormat.h"
#include "doors/ParamFurn.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Stand-ins for the real kinds, with as many dimensions as a handle or rail.
class TBenchFurnHandle : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double L MEMBER L)
    Q_PROPERTY(double H MEMBER H)
    Q_PROPERTY(double B MEMBER B)
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(double X1 MEMBER X1)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(bool Round MEMBER Round)
    Q_PROPERTY(TParamFurnHole *Hole1 READ Hole1)
public:
    Q_INVOKABLE TBenchFurnHandle() { SetFurnType(pftHandleBracket); }
    TParamFurnHole *Hole1() const noexcept { return FHole.get(); }
    double L = 128, H = 30, B = 12, D = 10, X1 = 0, Y1 = 0;
    bool Round = false;

private:
    std::unique_ptr<TParamFurnHole> FHole = std::make_unique<TParamFurnHole>();
};

class TBenchFurnRail : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double b MEMBER b)
    Q_PROPERTY(double h MEMBER h)
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(bool CutSetup MEMBER CutSetup)
    Q_PROPERTY(bool Top MEMBER Top)
public:
    Q_INVOKABLE TBenchFurnRail()
    {
        SetFurnType(pftRailTop);
        SetMatType(pfmtPogon);
    }
    double b = 40, h = 20, x = 5;
    bool CutSetup = true, Top = false;
};

constexpr int FittingCount = 1000;

struct TFiles {
    QTemporaryDir Dir;
    QString Db = Dir.filePath(QStringLiteral("Furniture.config"));
    QString Out = Dir.filePath(QStringLiteral("Out.config"));

    TFiles()
    {
        TParamFurnCustom::RegisterKind(TParamFurnCustom::pftHandleBracket,
                                       [] { return std::unique_ptr<TParamFurnCustom>(new TBenchFurnHandle); });
        TParamFurnCustom::RegisterKind(TParamFurnCustom::pftRailTop,
                                       [] { return std::unique_ptr<TParamFurnCustom>(new TBenchFurnRail); });
        TParamFurnDB db;
        for (int i = 0; i < FittingCount; ++i) {
            TParamFurnCustom *f = db.AddNew(i % 3 ? TParamFurnCustom::pftHandleBracket : TParamFurnCustom::pftRailTop);
            f->SetMaterial(QStringLiteral("Фурнитура %1\rART-%1").arg(i));
            f->SetColor(i * 77);
            if (auto *h = dynamic_cast<TBenchFurnHandle *>(f)) {
                h->L = 96 + i % 7 * 32;
                h->Hole1()->SetX(i * 0.5);
            }
        }
        db.SaveToFile(Db);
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

} // namespace

BENCHMARK(BM_FurnDBLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FurnDBSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocSave)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    Files();   // the file is written before any timing
    return RunWithRatios(argc, argv, [](const RatioReporter &Rep) {
        PrintRatio(Rep, "fittings DB load vs plain parse", "BM_FurnDBLoad", "BM_DocParse", 0.5);
        PrintRatio(Rep, "fittings DB save vs plain write", "BM_FurnDBSave", "BM_DocSave", 0.5);
    });
}

#include "bench_paramfurn.moc"
