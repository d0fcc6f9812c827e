// The costing of the drafting side: an estimate of 1,000 entries collected
// against a 10,000-item price base with two levels of accompanying items;
// estimates of bases whose accompanying items loop (layers, all with all);
// the base saved and loaded against writing and reading its bytes plainly;
// its dBase item table against a bare table write of the same records; and
// its tree drawn into a QTreeWidget against filling and sorting the widget
// directly.
#include "BenchRatio.h"

#include "draft2d/model/gprdatCena.h"
#include "draft2d/ui/CenaTreeView.h"

#include "core/DBFDat.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// Must equal what TData builds, 10 x 10 x 100 materials: the load, table and first-call checks
// compare their counts with it.
constexpr int kItems = 10000;
// Choose() has 100 subgroups x 10 positions to pick from, so 1,000 is the most it can give without
// repeats: k = 1000 would yield group 0, position 0 again, as k = 0 does.
constexpr int kChosen = 1000;

// 10 top groups of 10 subgroups, 100 materials each. Materials of the first
// tier (the first 60 of a subgroup) take two of the second tier (the next
// 30), which take two of the third (the last 10); every subgroup takes an
// operation per unit of its materials.
struct TData
{
    // Declared before the two bases because both take a reference to it; members are destroyed in
    // reverse, so the context outlives them.
    TCenaContext Ctx;
    TBaza M{1, Ctx};
    TBaza O{2, Ctx};
    QTemporaryDir Dir;

    // Numbers the materials 0 to 9,999 straight through the base, so subgroup G holds numbers G *
    // 100 to G * 100 + 99. Choose() relies on this to name a material without searching for it.
    TData()
    {
        Ctx.TekBazaM = &M;
        Ctx.TekBazaO = &O;
        O.AddNewGruppa(QStringLiteral("Работы"));
        for (int k = 0; k < 100; ++k)
            O.Items(0)->AddNOperacij(QStringLiteral("Операция %1").arg(k), QStringLiteral("O%1").arg(k))->Cena = k;
        int n = 0;
        for (int t = 0; t < 10; ++t) {
            M.AddNewGruppa(QStringLiteral("Раздел %1").arg(t));
            for (int s = 0; s < 10; ++s) {
                TGruppa *g = M.Items(t)->AddGruppaInGruppa(QStringLiteral("Группа %1").arg(s));
                auto e = std::make_unique<TZapisOperacij>();
                // Names one of the 100 operations added to O above: t * 10 + s runs from 0 to 99,
                // one for each subgroup.
                e->imj = QStringLiteral("Операция %1").arg(t * 10 + s);
                e->Kol = 1;
                g->SoputO.Append(std::move(e));
                const int first = n;
                for (int i = 0; i < 100; ++i, ++n) {
                    g->AddNMat(Name(n), QStringLiteral("шт"), 0, 1 + n % 17, 1, QStringLiteral("%1").arg(n));
                    // The record just added is taken from the end of the group's list, so this
                    // line has to follow AddNMat directly.
                    auto *m = static_cast<TZapisMaterial *>(g->Structur.back().get());
                    // The remainders keep both links, next and next + 1, inside the following
                    // tier. With first = 200 and i = 35, 35 % 29 = 6 gives 266 and 267. The
                    // extremes are 88 + 1 = 89 for the second tier and 98 + 1 = 99 for the third.
                    // The last ten get -1 and take nothing, so these links cannot loop.
                    const int next = i < 60 ? first + 60 + (i % 29) : i < 90 ? first + 90 + (i % 9) : -1;
                    if (next >= 0)
                        for (int j = 0; j < 2; ++j) {
                            auto a = std::make_unique<TZapisMaterial>();
                            // The link carries the target's name, not a pointer, so it can refer
                            // to a material that this loop adds only later.
                            a->imj = Name(next + j);
                            a->Kol = 0.5 + j;
                            m->SoputM.Append(std::move(a));
                        }
                }
            }
        }
    }
    // Padded to five digits, so that sorting by text gives the numeric order: 00042 comes before
    // 00100.
    static QString Name(int N) { return QStringLiteral("Материал %1").arg(N, 5, 10, QLatin1Char('0')); }
};

// Built on the first call and then shared by the benchmarks, which must therefore leave the base
// unchanged. main calls it before the first timed call, so that building is in no figure.
TData &D()
{
    static TData d;
    return d;
}

// The chosen entries: first-tier materials spread over the base.
void Choose(TKomplektMaterial &Chosen)
{
    // Successive entries go to successive subgroups, and after each hundred the position moves on
    // by 6. For k = 735 the group is 35 and the position 7 * 6 = 42, so material 3542 is chosen.
    // Positions run from 0 to 54, all in the first tier, so each entry brings both lower tiers
    // with it.
    for (int k = 0; k < kChosen; ++k) {
        const int group = k % 100, i = (k / 100) * 6 % 60;
        Chosen.AddInIzo(D().Ctx, true, TData::Name(group * 100 + i), {}, 1 + k % 3);
    }
}

// The chosen list is made once and calculated again and again; only the two result lists are
// emptied between runs. The counts of an untimed run serve as the reference for the timed ones.
void BM_SoberiSmeta(benchmark::State &state)
{
    TKomplektMaterial chosen;
    Choose(chosen);
    TKomplektMaterial km;
    TKomplektOperacij ko;
    auto run = [&] {
        km.AllClear();
        ko.AllClear();
        chosen.SoberiSmeta(D().Ctx, km, ko);
        return std::make_pair(km.Count(), ko.Count());
    };
    WarmUp(run);
    // Taken after the warm-up, when the chosen list has already been through the calculation, so a
    // repeat that added rows to an earlier result would show up as a difference.
    const auto expected = run();
    for (auto _ : state) {
        // The last estimate is released outside the timing.
        state.PauseTiming();
        km.AllClear();
        ko.AllClear();
        state.ResumeTiming();
        chosen.SoberiSmeta(D().Ctx, km, ko);
        // An estimate holding just the chosen entries would have 1,000 rows and fail the second
        // test; more rows are needed to show that accompanying materials were collected too.
        if (!BenchExpect(state, std::make_pair(km.Count(), ko.Count()) == expected && km.Count() > kChosen,
                         "estimate differs"))
            break;
    }
}

// Bases whose accompanying links loop: 40 materials in 20 layers of two,
// each taking both materials of the next layer and the last layer the first
// again; and N materials each taking all the others. Every material is
// chosen, so each walks the whole loop.
struct TLoopData
{
    TCenaContext Ctx;
    TBaza M{1, Ctx};
    TBaza O{2, Ctx};
    std::vector<QString> Names;

    TLoopData(int Count, bool Layers)
    {
        Ctx.TekBazaM = &M;
        Ctx.TekBazaO = &O;
        M.AddNewGruppa(QStringLiteral("Материалы"));
        TGruppa &g = *M.Items(0);
        for (int i = 0; i < Count; ++i) {
            Names.push_back(QStringLiteral("Материал %1").arg(i));
            g.AddNMat(Names.back(), QStringLiteral("шт"), 0, 1 + i % 7, 1, QString());
        }
        // A second pass, because a link may point forward: Names has to hold all the names before
        // add() indexes it.
        for (int i = 0; i < Count; ++i) {
            // Structur is read by creation number, which holds as long as the group keeps its
            // materials in the order they were added.
            auto *m = static_cast<TZapisMaterial *>(g.Structur[size_t(i)].get());
            auto add = [&](int J) {
                auto a = std::make_unique<TZapisMaterial>();
                a->imj = Names[size_t(J)];
                a->Kol = 1;
                m->SoputM.Append(std::move(a));
            };
            if (Layers) {
                // Materials 2k and 2k + 1 form layer k. With 40 of them, number 5 is in layer 2
                // and takes 6 and 7; numbers 38 and 39 are in layer 19, and (19 + 1) % 20 = 0
                // closes the loop. Count should be even, or the last material has no partner and
                // nothing links to it.
                const int next = (i / 2 + 1) % (Count / 2);
                add(2 * next);
                add(2 * next + 1);
            } else {
                for (int j = 0; j < Count; ++j)
                    if (j != i)
                        add(j);
            }
        }
    }
    // Serialises only the materials base into memory, so the figure shows what the links add to
    // the stored size without touching the disk.
    int64_t StoredSize() const
    {
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        M.SaveFile(w);
        return ms.Size();
    }
    // The estimate of every material: the entries it makes.
    int Cost()
    {
        TKomplektMaterial chosen, km;
        TKomplektOperacij ko;
        for (const QString &n : Names)
            chosen.AddInIzo(Ctx, true, n, {}, 1);
        chosen.SoberiSmeta(Ctx, km, ko);
        // Counts what hangs on the chosen entries after the calculation, not the rows of km. This
        // is where a walk that stops early or goes round twice would change the number.
        int made = 0;
        for (int i = 0; i < chosen.Count(); ++i)
            made += chosen.Items(i)->SoputM.Count();
        return made;
    }
};

void BM_Costing_LoopLayers(benchmark::State &state)
{
    TLoopData d(40, true);
    // Each of the 40 materials should bring the 39 others once and not itself, 1,560 in all. Only
    // two links leave a material directly, so 39 is reached only by following the layers the whole
    // way round.
    const int expected = 40 * 39;
    WarmUp([&] { return d.Cost(); });
    for (auto _ : state)
        if (!BenchExpect(state, d.Cost() == expected, "estimate differs"))
            break;
    state.counters["stored_bytes"] = double(d.StoredSize());
}

void BM_Costing_AllAccompanyAll(benchmark::State &state)
{
    // Each material links straight to the n - 1 others, so the expected totals are 90 for n = 10
    // and 1,560 for n = 40. The latter equals the layered case, but with 1,560 stored links
    // instead of 80.
    const int n = int(state.range(0));
    TLoopData d(n, false);
    WarmUp([&] { return d.Cost(); });
    for (auto _ : state)
        if (!BenchExpect(state, d.Cost() == n * (n - 1), "estimate differs"))
            break;
    state.counters["stored_bytes"] = double(d.StoredSize());
}

// The lookups a calculation builds for its run.
void BM_CenaIndex(benchmark::State &state)
{
    for (auto _ : state) {
        // The index is also destroyed within the iteration, so its release is part of the figure.
        TCenaIndex idx(D().Ctx);
        benchmark::DoNotOptimize(idx.Mat.size());
    }
}

// The base as SaveFile writes it, held in memory: the payload of the plain write and the size a
// saved file is checked against.
QByteArray BaseBytes()
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    D().M.SaveFile(w);
    return ms.ToByteArray();
}

QString FileName(const char *Name)
{
    return D().Dir.filePath(QLatin1String(Name));
}

void BM_Base_Save(benchmark::State &state)
{
    const QString f = FileName("base.dat");
    auto run = [&] { D().M.SaveToFile(f); };
    WarmUp(run);
    for (auto _ : state)
        run();
    // Compares only lengths, and after the loop, since BaseBytes() serialises the whole base once
    // more.
    BenchExpect(state, QFile(f).size() == BaseBytes().size(), "size differs");
}

// The same bytes written as safely: a temporary file synced and renamed.
void BM_Plain_Write(benchmark::State &state)
{
    // Serialised before the timing, so the loop measures writing alone, whereas BM_Base_Save also
    // pays for producing the bytes.
    const QByteArray bytes = BaseBytes();
    const QString f = FileName("plain.dat");
    auto run = [&] {
        TSafeFileStream out(f);
        out.WriteBuffer(bytes.constData(), bytes.size());
        out.Commit();
    };
    WarmUp(run);
    for (auto _ : state)
        run();
}

void BM_Base_Load(benchmark::State &state)
{
    const QString f = FileName("load.dat");
    D().M.SaveToFile(f);
    // Declared before the base that refers to it, so that on leaving the function the base is
    // destroyed first.
    std::unique_ptr<TCenaContext> ctx;
    std::unique_ptr<TBaza> b;
    // The base goes before its context, which it refers to. The new context also makes the
    // material count read by run() that of this load alone.
    auto release = [&] {
        b.reset();
        ctx = std::make_unique<TCenaContext>();
    };
    auto run = [&] {
        b = std::make_unique<TBaza>(1, *ctx);
        b->LoadFromFile(f, 61);
        return ctx->CountMaterial;
    };
    // Warmed up by hand, because run() needs release() before it: until the first release there is
    // no context, and ctx would be dereferenced as null.
    for (int i = 0; i < 2; ++i) {
        release();
        run();
    }
    for (auto _ : state) {
        // The base read before is released outside the timing.
        state.PauseTiming();
        release();
        state.ResumeTiming();
        if (!BenchExpect(state, run() == kItems, "items lost"))
            break;
    }
}

// The file read whole into a buffer of its size.
void BM_Plain_Read(benchmark::State &state)
{
    const QString f = FileName("load.dat");
    // Writes the file itself instead of counting on BM_Base_Load, so that it also works when a
    // filter selects this benchmark alone.
    D().M.SaveToFile(f);
    const QByteArray path = QFile::encodeName(f);
    const size_t size = size_t(QFile(f).size());
    auto run = [&] {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // Left uninitialised: the read fills it.
        std::unique_ptr<char[]> buf(new char[size]);
        size_t done = 0;
        // read() may deliver fewer bytes than asked for, so it is repeated from where it stopped
        // until the whole size is in.
        while (done < size) {
            const ssize_t n = ::read(fd, buf.get() + done, size - done);
            // Covers an error, a file that ends early and a failed open, whose descriptor of -1
            // makes read() return -1. Without it, done would not advance properly and the loop
            // might not end.
            if (n <= 0)
                std::abort();
            done += size_t(n);
        }
        ::close(fd);
        // Handing back a byte of the buffer gives DoNotOptimize something that depends on the
        // read.
        return buf[size - 1];
    };
    WarmUp(run);
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
}

void BM_SaveDBF(benchmark::State &state)
{
    // Creating the table and releasing it are inside the timing, as they are in BM_Dbf_Write, so
    // the two differ only in where the field values come from.
    auto run = [&] {
        TDbfIII t;
        CreateDBFTable(t);
        D().M.SaveDBF(t);
        return t.Count();
    };
    WarmUp(run);
    for (auto _ : state)
        if (!BenchExpect(state, run() == kItems, "records lost"))
            break;
}

// The same records' values ready, written field by field.
void BM_Dbf_Write(benchmark::State &state)
{
    struct TRec
    {
        QString code, name, grp, grpName, unit;
        double price;
    };
    // The values are read back from a table that SaveDBF filled, so both benchmarks write the same
    // records. Record numbers run from 1 to Count() inclusive.
    std::vector<TRec> recs;
    {
        TDbfIII t;
        CreateDBFTable(t);
        D().M.SaveDBF(t);
        for (int i = 1; i <= t.Count(); ++i)
            recs.push_back({t.ReadFieldSym(QStringLiteral("ITEMCODE"), i, true),
                            t.ReadFieldSym(QStringLiteral("ITEMNAME"), i, true),
                            t.ReadFieldSym(QStringLiteral("GRP_CODE"), i, true),
                            t.ReadFieldSym(QStringLiteral("GRP_NAME"), i, true),
                            t.ReadFieldSym(QStringLiteral("UNITNAME"), i, true), t.ReadFieldNum(QStringLiteral("PRICE"), i)});
    }
    auto run = [&] {
        TDbfIII t;
        CreateDBFTable(t);
        for (const TRec &r : recs) {
            // Record number 0 appends a record, and Count() then gives its number for the other
            // five fields. Passing 0 for those too would start a new record for each field.
            t.WriteFieldSym(QStringLiteral("ITEMCODE"), 0, r.code);
            const int32_t n = t.Count();
            t.WriteFieldSym(QStringLiteral("ITEMNAME"), n, r.name);
            t.WriteFieldSym(QStringLiteral("GRP_CODE"), n, r.grp);
            t.WriteFieldSym(QStringLiteral("GRP_NAME"), n, r.grpName);
            t.WriteFieldSym(QStringLiteral("UNITNAME"), n, r.unit);
            t.WriteFieldNum(QStringLiteral("PRICE"), n, r.price);
        }
        return t.Count();
    };
    WarmUp(run);
    for (auto _ : state)
        if (!BenchExpect(state, run() == kItems, "records lost"))
            break;
}

void BM_DrawTree(benchmark::State &state)
{
    QTreeWidget w;
    TCenaTreeWidgetView view(&w);
    auto run = [&] { D().M.DrawTree(view, true); };
    WarmUp(run);
    for (auto _ : state)
        run();
    // Walks from the root to the first section, which must show its 10 subgroups.
    BenchExpect(state, w.topLevelItem(0)->child(0)->childCount() == 10, "tree differs");
}

// The same nodes (texts and the object as data) made and sorted directly.
void BM_TreeWidget_Fill(benchmark::State &state)
{
    QTreeWidget w;
    auto run = [&] {
        // Holds back repainting while the nodes are added and sorted; it is switched on again at
        // the end.
        w.setUpdatesEnabled(false);
        // Deletes the nodes of the previous run, so from the second run on that release is part of
        // the time.
        w.clear();
        auto *root = new QTreeWidgetItem(QStringList{D().M.ImjSklada});
        w.addTopLevelItem(root);
        // A std::function because the lambda calls itself for nested groups. One run makes 1 root,
        // 10 sections, 100 subgroups and 10,000 materials, 10,111 nodes.
        std::function<void(QTreeWidgetItem *, TGruppa &)> add = [&](QTreeWidgetItem *P, TGruppa &G) {
            auto *n = new QTreeWidgetItem(QStringList{G.imj});
            n->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&G)));
            P->addChild(n);
            for (auto &c : G.Structur) {
                // The tip field decides which type the record is cast to, so it has to be tested
                // before either static_cast.
                if (c->tip == tipGruppa) {
                    add(n, static_cast<TGruppa &>(*c));
                    continue;
                }
                const auto &z = static_cast<const TZapis &>(*c);
                auto *i = new QTreeWidgetItem(QStringList{z.imj + QStringLiteral("   [ ") + z.EdIz + QStringLiteral(" ]")});
                i->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(c.get())));
                n->addChild(i);
            }
        };
        for (int i = 0; i < D().M.Count(); ++i)
            add(root, *D().M.Items(i));
        w.collapseAll();
        w.setCurrentItem(root);
        // Sorted once, after all the nodes are in, instead of keeping the order at each insertion.
        w.sortItems(0, Qt::AscendingOrder);
        root->setExpanded(true);
        w.setUpdatesEnabled(true);
    };
    WarmUp(run);
    for (auto _ : state)
        run();
}

BENCHMARK(BM_SoberiSmeta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CenaIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Costing_LoopLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Costing_AllAccompanyAll)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
// The file benchmarks go by wall time, because time spent waiting for the disk does not count as
// CPU time.
BENCHMARK(BM_Base_Save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plain_Write)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Base_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plain_Read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveDBF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dbf_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeWidget_Fill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Lets the program run without a display, while a platform set by the user is kept. It has to
    // come before QApplication, which reads the variable when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // The first calls in this fresh process, the base built first.
        D();
        const QString f = FileName("cold.dat");
        // Writes the file that the next cold call loads, so these two have to stay in this order.
        // Both come before RunWithRatios, whose repeated runs would leave nothing cold to measure.
        ColdCall("base save (25 MB)", "BM_Base_Save", [&] { D().M.SaveToFile(f); });
        TCenaContext ctx;
        TBaza b(1, ctx);
        ColdCall("base load (25 MB)", "BM_Base_Load", [&] { b.LoadFromFile(f, 61); });
        TKomplektMaterial chosen, km;
        TKomplektOperacij ko;
        Choose(chosen);
        ColdCall("SoberiSmeta of 1,000 entries", "BM_SoberiSmeta", [&] { chosen.SoberiSmeta(D().Ctx, km, ko); });
        QTreeWidget w;
        TCenaTreeWidgetView view(&w);
        ColdCall("DrawTree with items", "BM_DrawTree", [&] { D().M.DrawTree(view, true); });
        // Checked after the cold calls, so the tests add nothing to their times; a wrong result
        // ends the program before any benchmark runs.
        if (ctx.CountMaterial != kItems || km.Count() <= kChosen) {
            std::fprintf(stderr, "the first calls made something else\n");
            return 1;
        }
    }
    std::printf("price base: %d materials, %lld bytes stored; estimate of %d entries\n", kItems,
                static_cast<long long>(BaseBytes().size()), kChosen);
    // Results are looked up by benchmark name, so renaming a function above means changing its
    // string here and in the cold calls.
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "SoberiSmeta of 1,000 entries", "BM_SoberiSmeta", 16.7, "ms");
        PrintTimeRatio(rep, "base save vs plain write", "BM_Base_Save", "BM_Plain_Write", 3.0);
        PrintTimeRatio(rep, "base load vs plain read", "BM_Base_Load", "BM_Plain_Read", 3.0);
        PrintTimeRatio(rep, "SaveDBF vs bare table write", "BM_SaveDBF", "BM_Dbf_Write", 1.5);
        PrintTimeRatio(rep, "DrawTree vs filling the widget", "BM_DrawTree", "BM_TreeWidget_Fill", 1.5);
    });
}
