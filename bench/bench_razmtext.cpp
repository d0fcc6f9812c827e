// Dimension texts: 10,000 dimensions of mixed kinds rebuilt after an affine
// map of their layer (against the same elements transformed whole, as
// without the dimension builders), LookupTolerance 10,000 times on a table
// of 30 ranges and 200 fields (against reading the file's bytes 10,000
// times), and FormatRazmText of 100,000 values with quality and deviations
// (against the bare value formatted with FloatToStrDigits).
#include "BenchRatio.h"

#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/commands/Dopusk.h"
#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/commands/RazmFormat.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"

#include "core/VorParams.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Times three parts of the dimension code, each against a simpler peer. main installs a text
// measure, writes a synthetic tolerance table, checks a few results and stores reference totals
// before the benchmarks run. A benchmark that has an expected value compares the result of its
// last pass with it. The layer, the table folder, the values and the references are function
// statics, made on first use and shared by the checks, cold calls and timed loops. The draft state
// is shared too, so the order of steps in main matters.
constexpr int RazmCount = 10000;
constexpr int LookupCount = 10000;
constexpr int FormatCount = 100000;

double BenchMeasure(const QString &, bool, const QString &Text, double Height)
{
    // A width that depends on length and height alone keeps fonts out of the timing: "25.0" at
    // height 3.5 gives 4 * 3.5 * 0.6 = 8.4.
    return Text.size() * Height * 0.6;
}

// Linear dimensions on the line and on shelves, radius and diameter ones.
TOblBufer &RazmLayer()
{
    // Built once, on the first call, so later passes time the transform and not the construction.
    static std::unique_ptr<TOblBufer> layer = [] {
        auto b = std::make_unique<TOblBufer>(1);
        TDraftState &s = DraftState();
        s.DrawOff = true;
        // The fixed seed gives the same positions and lengths in each run, so timings stay
        // comparable.
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> x(0, 1000), y(0, 700), l(10, 80);
        for (int i = 0; i < RazmCount; ++i) {
            const Pnt p{x(rng), y(rng)};
            const double len = l(rng);
            TRazmer *r = AddRazmer(*b);
            const int kind = i % 4;
            // The records are shared by all dimensions. Both texts and the line are cleared for
            // each one, or it would start with what the previous dimension left there.
            auto &t1 = RazmRecord(rrText1).tt;
            t1 = {};
            t1.txt = QString::number(len, 'f', 1);
            t1.dlina = MeasureRazmText(t1.txt);
            RazmRecord(rrText2).tt = {};
            AdjustRazmTextGap();
            Primitiv &line = RazmRecord(rrLine);
            line = {};
            line.adres = -1;
            if (kind < 2) {
                s.RazmKind = 1;
                SetRazmerParams(*r, 1, 0, false, -1, 0, {}, len, 0, 0, {}, {}, {});
                r->gde_nadp = int16_t(kind == 0 ? 1 : 2);
                s.KomPoints[1] = p;
                s.KomPoints[2] = {p.xp + len, p.yp};
                s.KomPoints[3] = {p.xp + len, p.yp + 10};
                BuildLinearRazmLines(true, 0, 2, 2);
                // A copy is oriented for placing the text, so the line held in the record stays as
                // it was built.
                LIN dl = line.L;
                OrientRazmLine(dl);
                if (kind == 0) {
                    PlaceRazmText(dl);
                } else {
                    // The shelf is 30 long and starts 10 right of the middle and 30 above. With p
                    // = (100, 200) and len = 40 it runs from (130, 230) to (160, 230).
                    s.KomPoints[5] = {p.xp + len / 2 + 10, p.yp + 30};
                    s.KomPoints[6] = {p.xp + len / 2 + 40, p.yp + 30};
                    BuildRazmShelf(1, false, true);
                }
            } else if (kind == 2) {
                s.RazmKind = 5;
                SetRazmerParams(*r, 5, 0, false, -1, 0, {}, len, 0, 0, {}, {}, {});
                r->gde_nadp = 1;
                line.pl = p;
                // len serves as the diameter here, so the radii run from 5 to 40.
                line.O = OKR{p, len / 2};
                s.KomPoints[0] = {p.xp + 10, p.yp + 3};
                BuildRadiusRazmLine(true);
                LIN dl = line.L;
                OrientRazmLine(dl);
                PlaceRazmText(dl);
            } else {
                s.RazmKind = 3;
                SetRazmerParams(*r, 3, 0, false, -1, 0, {}, len, 0, 0, {}, {}, {});
                r->gde_nadp = 1;
                const Pnt on{p.xp + len / 2, p.yp};
                AddOkr(s.OutBufer, s.CurrentColor, 10, -1, OKR{p, len / 2});
                AddLin(s.OutBufer, s.CurrentColor, 2, 1, 0, -1, LIN{on, p});
                LIN dl{on, p};
                OrientRazmLine(dl);
                PlaceRazmText(dl);
            }
        }
        return b;
    }();
    return *layer;
}

int TransformLayer(bool Builders)
{
    TDraftState &s = DraftState();
    static TDraftCommandHooks hooks;
    class TStandIn : public TDraftCommandHooks
    {
    public:
        bool RazmerBuildersAvailable() override { return false; }
    };
    static TStandIn standIn;
    // Both variants run the same loop below and differ just in the answer of
    // RazmerBuildersAvailable, so the time difference comes from that choice.
    TDraftHooksScope scope(Builders ? static_cast<IDraftHooks *>(&hooks) : &standIn);
    TOblBufer &layer = RazmLayer();
    TOblBufer out(1);
    for (int i = 0; i < layer.Count(); ++i) {
        // Set again before each element, so that every copy goes to out whatever the previous call
        // left in the shared state.
        s.OutBufer = &out;
        // The map turns by pi / 6, which is 30 degrees. The returned count equals RazmCount when
        // each dimension yields exactly one element.
        layer.Items(i)->Affin(false, std::numbers::pi / 6, 5, 7, 1, Pnt{0, 0}, true);
    }
    return out.Count();
}

// What the last run of a benchmark made against the reference of set-up.
template <class T>
void RazmBenchCheck(benchmark::State &St, const T &Got, const T &Want)
{
    // Needs operator== alone. Exact comparison suits the double sum too, because the reference
    // comes from the same additions in the same order.
    if (!(Got == Want))
        St.SkipWithError("the result differs from the reference");
}

void BM_Rebuild_Ours(benchmark::State &St)
{
    int n = 0;
    for (auto _ : St)
        benchmark::DoNotOptimize(n = TransformLayer(true));
    RazmBenchCheck(St, n, RazmCount);
}
BENCHMARK(BM_Rebuild_Ours)->Unit(benchmark::kMillisecond);

void BM_Rebuild_Whole(benchmark::State &St)
{
    int n = 0;
    for (auto _ : St)
        benchmark::DoNotOptimize(n = TransformLayer(false));
    RazmBenchCheck(St, n, RazmCount);
}
BENCHMARK(BM_Rebuild_Whole)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The tolerance table

QTemporaryDir &TableDir()
{
    // The folder has to outlive all lookups and file reads; as a static it is removed when the
    // process ends.
    static QTemporaryDir dir;
    return dir;
}

void WriteTable()
{
    // Layout: two 4-byte counts, 30 range bounds, 200 names of 6 bytes, then 30 pairs of
    // deviations for each field. That makes 8 + 240 + 1,200 + 96,000 = 97,448 bytes, the size
    // BM_Lookup_ReadBytes expects.
    QByteArray b;
    auto putInt = [&](int32_t v) { b.append(reinterpret_cast<const char *>(&v), 4); };
    auto putDouble = [&](double v) { b.append(reinterpret_cast<const char *>(&v), 8); };
    const int n = 30, m = 200;
    putInt(n);
    putInt(m);
    // The bounds grow as 3, 12, 27 and so on up to 2700, which is why LookupAll keeps its sizes
    // below 2700.
    for (int i = 0; i < n; ++i)
        putDouble(3.0 * (i + 1) * (i + 1));
    // Names are padded with spaces to a fixed 6 bytes, "f7" getting four of them; a different
    // width would shift all the deviations behind.
    for (int f = 0; f < m; ++f)
        b.append(QByteArray("f") + QByteArray::number(f).leftJustified(5, ' '));
    for (int f = 0; f < m; ++f)
        for (int i = 0; i < n; ++i) {
            // Each cell gets its own pair, so a lookup in a neighbouring range or field shows.
            // Field 3, range 1 holds 4 and -9.5.
            putDouble(f + i);
            putDouble(-(f + i) - 5.5);
        }
    QFile file(TableDir().filePath(QStringLiteral("DOPUSK.WIN")));
    file.open(QIODevice::WriteOnly);
    file.write(b);
    SetProgramFolders(TableDir().path() + QStringLiteral("/"));
}

double LookupAll()
{
    double sum = 0;
    for (int i = 0; i < LookupCount; ++i) {
        double up = 0, lo = 0;
        // Fields and sizes cycle with different periods, so consecutive lookups hit different
        // cells: i = 203 asks for f3 at size 203.
        LookupTolerance(QStringLiteral("f%1").arg(i % 200), double(i % 2700), up, lo);
        sum += up - lo;
    }
    return sum;
}

qsizetype ReadAllBytes()
{
    qsizetype sum = 0;
    const QString path = TableDir().filePath(QStringLiteral("DOPUSK.WIN"));
    for (int i = 0; i < LookupCount; ++i) {
        // The file is opened afresh on each pass, which is the cost a lookup would have if it kept
        // nothing in memory.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        sum += f.readAll().size();
    }
    return sum;
}

double &LookupReference()
{
    static double v = 0;
    return v;
}

void BM_Lookup_Ours(benchmark::State &St)
{
    double v = 0;
    for (auto _ : St)
        benchmark::DoNotOptimize(v = LookupAll());
    RazmBenchCheck(St, v, LookupReference());
}
BENCHMARK(BM_Lookup_Ours)->Unit(benchmark::kMillisecond);

void BM_Lookup_ReadBytes(benchmark::State &St)
{
    qsizetype v = 0;
    for (auto _ : St)
        benchmark::DoNotOptimize(v = ReadAllBytes());
    RazmBenchCheck(St, v, qsizetype(LookupCount) * (8 + 8 * 30 + 6 * 200 + 16 * 30 * 200));
}
BENCHMARK(BM_Lookup_ReadBytes)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Formatting

const std::vector<double> &FormatValues()
{
    static const std::vector<double> v = [] {
        std::vector<double> r;
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> d(1, 2600);
        for (int i = 0; i < FormatCount; ++i)
            r.push_back(d(rng));
        return r;
    }();
    return v;
}

qsizetype FormatOurs()
{
    qsizetype n = 0;
    // Cleared first, so that main can tell from an empty text afterwards that none of the values
    // raised an error.
    DraftState().RazmErrorText.clear();
    for (double v : FormatValues())
        n += FormatRazmText(1, QStringLiteral("f7"), 0, v, 0, 0, -1, false, {}, {}, {}).size();
    return n;
}

qsizetype FormatBare()
{
    qsizetype n = 0;
    for (double v : FormatValues())
        n += FloatToStrDigits(1, v).size();
    return n;
}

qsizetype &FormatReference()
{
    static qsizetype v = 0;
    return v;
}

void BM_Format_Ours(benchmark::State &St)
{
    qsizetype v = 0;
    for (auto _ : St)
        benchmark::DoNotOptimize(v = FormatOurs());
    RazmBenchCheck(St, v, FormatReference());
}
BENCHMARK(BM_Format_Ours)->Unit(benchmark::kMillisecond);

void BM_Format_Bare(benchmark::State &St)
{
    for (auto _ : St)
        benchmark::DoNotOptimize(FormatBare());
}
BENCHMARK(BM_Format_Bare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Must come before the first RazmLayer call, which measures its texts while it builds the
    // layer.
    SetRazmTextMeasure(BenchMeasure);
    DraftState().DrawOff = true;
    WriteTable();
    // Results equal before timing: every dimension makes one copy either
    // way; the lookups see the table; the texts carry the value.
    if (TransformLayer(true) != RazmCount || TransformLayer(false) != RazmCount)
        return 1;
    double up = 0, lo = 0;
    // Size 5 lies between the bounds 3 and 12, so it takes range 1 of f3. The stored 4 and -9.5
    // come back divided by 1000, as 0.004 and -0.0095.
    LookupTolerance(QStringLiteral("f3"), 5, up, lo);
    if (up != 0.004 || std::fabs(lo + 0.0095) > 1e-12)
        return 1;
    // One decimal digit is asked for, yet a whole value must come out as "25" without a trailing
    // zero, directly followed by the field name.
    if (!FormatRazmText(1, QStringLiteral("f7"), 0, 25, 0, 0, -1, false, {}, {}, {}).startsWith(QStringLiteral("25f7")))
        return 1;
    // Stored before any benchmark runs, since the checks there compare with these totals.
    LookupReference() = LookupAll();
    FormatReference() = FormatOurs();
    if (!DraftState().RazmErrorText.isEmpty())
        return 1;
    ColdCall("10,000 dimensions rebuilt", "BM_Rebuild_Ours", [] { TransformLayer(true); });
    ColdCall("10,000 tolerance lookups", "BM_Lookup_Ours", [] { LookupAll(); });
    ColdCall("100,000 dimension texts", "BM_Format_Ours", [] { FormatOurs(); });
    // Benchmarks are looked up by name, so renaming a function means changing the strings here and
    // in the cold calls. The last argument is the highest accepted ratio of the first time to the
    // second.
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "Rebuild vs transform whole", "BM_Rebuild_Ours", "BM_Rebuild_Whole", 2);
        PrintTimeRatio(rep, "LookupTolerance vs reading the file", "BM_Lookup_Ours", "BM_Lookup_ReadBytes", 2);
        PrintTimeRatio(rep, "FormatRazmText vs FloatToStrDigits", "BM_Format_Ours", "BM_Format_Bare", 10);
    });
}
