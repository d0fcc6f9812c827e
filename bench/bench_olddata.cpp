// Older data brought in: the old fastener list read by LoadKrepejDat beside
// the same fields read with the legacy reader alone; an import of that list
// into a base of 2,000 fasteners; the conversion of a legacy sheet of 300
// panels with 10 fasteners each (its panel pass, fastener pass and the
// library cache's hit rate reported apart); the estimate data helper on an
// estimate of 10,000 materials beside pugixml's bare parse and save.
#include "BenchRatio.h"

#include "tools/EstimateDataHelper.h"
#include "tools/OldFastenerLists.h"
#include "tools/VorFastenerImport.h"
#include "tools/VortaToFurn.h"

#include "core/VtReaderWriter.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

namespace {

// The checks follow this constant, but the labels in main spell out 13 x 1,000, so a change here
// needs those texts changed too.
constexpr int SetsPerGroup = 1000;
// Doubles in one set, indexed by group number less one: a set of group 7 has Counts[6] = 7. The
// thirteen add up to 66, so the list holds 66,000 doubles.
const int Counts[13] = {12, 4, 3, 4, 4, 4, 7, 2, 2, 12, 6, 1, 5};

// Input files written once into a temporary folder that is removed with the object. Base stays as
// written; each import works on a fresh copy of it placed in Folder.
struct TFiles
{
    QTemporaryDir Dir;
    QString List, Base, Folder;
    TFiles()
    {
        List = Dir.filePath("old.dat");
        TVtFileWriter w(List);
        // The order and type of these writes are the format. BareRead repeats them field by field,
        // so a field added here must be read there too, or everything after it shifts.
        w.WriteShortString(QStringLiteral("Параметры крепежа VORTA(5)"));
        w.WriteInteger(13);
        for (int g = 1; g <= 13; ++g) {
            w.WriteInteger(g);
            w.WriteBoolean(false);
            w.WriteShortString(QStringLiteral("Группа %1").arg(g));
            w.WriteDouble(2);
            w.WriteInteger(0);
            w.WriteInteger(SetsPerGroup);
            for (int s = 0; s < SetsPerGroup; ++s) {
                w.WriteShortString(QStringLiteral("Набор %1").arg(s));
                w.WriteShortString(QStringLiteral("A-%1").arg(s));
                w.WriteInteger(0);
                w.WriteInteger(Counts[g - 1]);
                // Of the values, only the first tells the sets of a group apart: set 3 of group 3
                // gets 8, 2, 3.
                for (int v = 0; v < Counts[g - 1]; ++v)
                    w.WriteDouble(v == 0 ? 5 + s : v + 1);
            }
        }
        w.Commit();
        // A base of 2,000 fasteners of its own.
        Folder = Dir.filePath("fast");
        QDir().mkpath(Folder);
        TParamFastDB db;
        // The defaults have to supply the group looked up next, and no fasteners of their own,
        // because BM_ImportFastenerBase counts exactly 2,000 from this base.
        db.LoadDefaults();
        TParamFastGroup *g = db.FindGroup(QStringLiteral("Евровинты"));
        for (int i = 0; i < 2000; ++i) {
            // The cast holds only while this group's AddNew makes TScrewFastener objects. d1 runs
            // from 5 to 2,004, so no two of them are alike.
            auto *f = static_cast<TScrewFastener *>(g->AddNew());
            f->SetName(QStringLiteral("Свой %1").arg(i));
            f->d1 = 5 + i;
            f->h = 50;
        }
        Base = Dir.filePath("base.config");
        db.SaveToFile(Base);
    }
};

// Built on the first call, which main makes after the fastener kinds are registered and before
// anything is timed.
TFiles &Files()
{
    static TFiles f;
    return f;
}

// The fields LoadKrepejDat reads, read with the legacy reader alone.
double BareRead(const QString &Name)
{
    TVtFileReader r(Name);
    // Values and text lengths are summed so that the reads yield a result the benchmark can keep
    // alive and check.
    double sum = r.ReadShortString().size();
    const int groups = r.ReadInteger();
    for (int g = 0; g < groups; ++g) {
        sum += r.ReadInteger();
        sum += r.ReadBoolean();
        sum += r.ReadShortString().size();
        sum += r.ReadDouble();
        sum += r.ReadInteger();
        const int sets = r.ReadInteger();
        for (int s = 0; s < sets; ++s) {
            sum += r.ReadShortString().size();
            sum += r.ReadShortString().size();
            r.ReadInteger();
            const int n = r.ReadInteger();
            for (int v = 0; v < n; ++v)
                sum += r.ReadDouble();
        }
    }
    return sum;
}

void BM_LoadKrepejDat(benchmark::State &State)
{
    int sets = 0;
    for (auto _ : State) {
        // A new list each pass, so building and freeing it are part of the time, and nothing
        // carries over into the count.
        TSpisokKrepej l;
        l.LoadKrepejDat(Files().List);
        sets = 0;
        for (int g = 0; g < l.Count(); ++g)
            sets += l.Items(g)->Count();
    }
    BenchExpect(State, sets == 13 * SetsPerGroup, "every set read");
}

void BM_BareFieldReads(benchmark::State &State)
{
    double sum = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(sum = BareRead(Files().List));
    BenchExpect(State, sum > 0, "fields read");
}

// Times the import alone; putting the base back is done with the timer paused.
void BM_ImportFastenerBase(benchmark::State &State)
{
    RegisterParamFastenerKinds();
    const QString config = QDir(Files().Folder).filePath("Fasteners.config");
    TFastenerImporter imp;
    imp.SetDestFolder(Files().Folder);
    bool ok = true;
    for (auto _ : State) {
        State.PauseTiming();
        // QFile::copy does not overwrite, so the file left by the previous import must go first.
        // Otherwise the next pass would start from 14,000 fasteners instead of 2,000.
        QFile::remove(config);
        QFile::copy(Files().Base, config);
        State.ResumeTiming();
        // After a failed import the && skips the remaining ones, and the check below reports it.
        ok = ok && imp.ImportFastenerBase(Files().List, true);
    }
    // Read back from disk, so the check covers what the import saved: 2,000 + 12 x 1,000 = 14,000.
    TParamFastDB db;
    db.LoadFromFile(config);
    // 12 kinds convert (piano hinges do not), each set once.
    int n = 0;
    for (int g = 0; g < db.Count(); ++g)
        n += db.Groups(g)->Count();
    BenchExpect(State, ok && n == 2000 + 12 * SetsPerGroup, "the base and every convertible set");
}

// A row of 300 frontal panels; each joined to the next by 5 euro screws of
// two kinds, listed on both panels (10 fastener entries a panel).
struct TSheet
{
    TOblOkn Sheet{QString(), 1.0};
    TSheet()
    {
        // DrawOff is set for as long as the constructor fills the sheet.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        Sheet.Activate();
        TOblBufer &layer = *Sheet.Items(1)->Items(1);
        std::vector<TBlockM *> panels;
        for (int i = 0; i < 300; ++i) {
            auto m = std::make_unique<TBlockM>(3, TPColor{0x00FF00, false});
            // The step of 20 is more than the thickness of 16, so neighbouring panels do not
            // overlap.
            m->p = Pnt3{0, 0, 20.0 * i};
            m->X = 600;
            m->Y = 400;
            m->Z = 16;
            m->NomerPanel = i + 1;
            m->ParamM.AddNew(QStringLiteral("ЛДСП"), "L16", 16, 0, 1);
            m->MakeRectKontur(0, true);
            // The pointer is noted before the move, since m is null afterwards; the joints below
            // still need the panel.
            panels.push_back(m.get());
            layer.Add(std::move(m));
        }
        // 299 joints of 5 screws give 1,495 screws, each entered on both panels: 2,990 entries.
        // Inner panels get 5 from each side, the first and last only 5.
        for (int i = 0; i + 1 < 300; ++i)
            for (int k = 0; k < 5; ++k)
                for (TBlockM *on : {panels[size_t(i)], panels[size_t(i + 1)]}) {
                    TParamKrepej pk(2);
                    pk.MasParam = {7, 50, 5, double(k % 2)};
                    // Both entries of a screw carry the same number, from 1 (i = 0, k = 0) to
                    // 1,495 (i = 298, k = 4).
                    auto f = std::make_unique<TKrepeg>(i * 5 + k + 1, 1, &pk);
                    // The name alternates together with the last parameter above: k = 0, 2, 4 are
                    // A, and k = 1, 3 are B.
                    f->txt = k % 2 ? QStringLiteral("Евровинт B") : QStringLiteral("Евровинт A");
                    f->tp2 = Pnt{50.0 + 100 * k, 200};
                    // These are the NomerPanel values of the two panels, which count from 1 while
                    // i counts from 0.
                    f->MasP = {i + 1, i + 2};
                    f->MasOtw.AddOK(f->tp2, false, 5, 10, 0, 0, false, on == panels[size_t(i)], f->txt, 0, 2);
                    on->OblKrepPanel.Add(std::move(f));
                }
    }
};

// One sheet serves every conversion, so Convert must leave it fit for the next pass.
TSheet &Sheet()
{
    static TSheet s;
    return s;
}

// The cast gives null for objects that are not fasteners, such as panels, so these add 0.
int CountFasteners(T3DObjectList *L)
{
    int n = 0;
    for (int i = 0; i < L->Count(); ++i)
        n += dynamic_cast<TFastener *>(L->GetObjectByIndex(i)) != nullptr;
    return n;
}

void BM_SheetConversion(benchmark::State &State)
{
    double panels = 0, fasteners = 0, hits = 0, lookups = 0;
    int made = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto ds = std::make_unique<TDesigner3D>();
        State.ResumeTiming();
        {
            // The importer's library fasteners live in the designer: it goes first.
            TLDWImporter imp;
            imp.Convert(Sheet().Sheet, ds->Model());
            // Stops the clock before the figures are read and the importer is destroyed, leaving
            // only its construction and Convert in the time.
            State.PauseTiming();
            panels += imp.PanelPassSeconds();
            fasteners += imp.FastenerPassSeconds();
            hits += imp.FastCache().Hits();
            lookups += imp.FastCache().Lookups();
        }
        made = CountFasteners(ds->Model());
        ds.reset();
        // The timer must be running again at the end of the pass, as the next one begins by
        // pausing it.
        State.ResumeTiming();
    }
    const double n = double(State.iterations());
    // Seconds summed over the passes become milliseconds per pass: 1.0 s over 2 passes gives 500.
    State.counters["panel_pass_ms"] = panels / n * 1e3;
    State.counters["fastener_pass_ms"] = fasteners / n * 1e3;
    // Taken over the lookups of all passes together; no lookups give 0 instead of a division by
    // zero.
    State.counters["cache_hit_rate"] = lookups > 0 ? hits / lookups : 0;
    // Every entry joins two converted panels with its partner: 299 joints x
    // 5 screws, listed on both panels.
    BenchExpect(State, made == 299 * 5 * 2, "every listed screw placed");
}

QByteArray EstimateText()
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Estimate");
    pugi::xml_node order = root.append_child("Order");
    order.append_child("OrderName").text().set("Заказ");
    order.append_child("CreatorName").text().set("Иванов");
    order.append_child("OrderCount").text().set("2");
    pugi::xml_node mats = root.append_child("Materials");
    for (int i = 0; i < 10000; ++i) {
        pugi::xml_node m = mats.append_child("Material");
        m.append_child("Article").text().set(QStringLiteral("A-%1").arg(i).toUtf8().constData());
        m.append_child("Name").text().set(QStringLiteral("Материал %1").arg(i).toUtf8().constData());
        // Formatted by the helper's own function, so that saving can give back the same bytes; i =
        // 3 stands for 0.75.
        m.append_child("CountHand").text().set(EstimateFloatText(i * 0.25).constData());
    }
    struct W : pugi::xml_writer
    {
        QByteArray Out;
        // pugixml may hand over the output in several chunks, so each is appended.
        void write(const void *d, size_t s) override { Out.append(static_cast<const char *>(d), qsizetype(s)); }
    } w;
    // Printing the node, not saving the document, leaves out the XML declaration; format_raw adds
    // no indentation or line breaks. BM_PugiSave prints the same way, which its byte comparison
    // needs.
    root.print(w, "", pugi::format_raw);
    return w.Out;
}

const QByteArray &Estimate()
{
    static const QByteArray t = EstimateText();
    return t;
}

void BM_EstimateLoad(benchmark::State &State)
{
    int n = 0;
    for (auto _ : State) {
        TEstimateDataHelper h(true);
        h.LoadFromString(Estimate());
        n = h.MaterialCount();
    }
    BenchExpect(State, n == 10000, "every material read");
}

void BM_PugiParse(benchmark::State &State)
{
    int n = 0;
    for (auto _ : State) {
        pugi::xml_document d;
        d.load_buffer(Estimate().constData(), size_t(Estimate().size()));
        n = 0;
        // Visits every material and looks up one child, so the pass covers reaching the data as
        // well as parsing it.
        for (pugi::xml_node m : d.document_element().child("Materials").children())
            n += m.child("CountHand") ? 1 : 0;
    }
    BenchExpect(State, n == 10000, "every material parsed");
}

void BM_EstimateSave(benchmark::State &State)
{
    // Loaded once outside the loop: only SaveToString is timed, and it must return the text it was
    // given, byte for byte.
    TEstimateDataHelper h(false);
    h.LoadFromString(Estimate());
    QByteArray out;
    for (auto _ : State)
        out = h.SaveToString(Estimate());
    BenchExpect(State, out == Estimate(), "the same text back");
}

void BM_PugiSave(benchmark::State &State)
{
    QByteArray out;
    // The parse belongs in the loop, because SaveToString is also handed the source text on each
    // pass.
    for (auto _ : State) {
        pugi::xml_document d;
        d.load_buffer(Estimate().constData(), size_t(Estimate().size()));
        struct W : pugi::xml_writer
        {
            QByteArray Out;
            void write(const void *p, size_t s) override { Out.append(static_cast<const char *>(p), qsizetype(s)); }
        } w;
        d.document_element().print(w, "", pugi::format_raw);
        out = std::move(w.Out);
    }
    BenchExpect(State, out == Estimate(), "the same text back");
}

BENCHMARK(BM_LoadKrepejDat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFieldReads)->Unit(benchmark::kMillisecond);
// A fixed number of passes keeps the library from repeating the costly paused set-up until enough
// time has been measured.
BENCHMARK(BM_ImportFastenerBase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetConversion)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EstimateLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RegisterFurnitureClasses();
    RegisterLegacyPanelModel();
    RegisterParamFastenerKinds();
    // Both fixtures are made here so that the first list read and the first conversion are timed
    // without them. The registrations come before, as the base is built from fastener kinds.
    Files();
    Sheet();
    ColdCall("first LoadKrepejDat of 13 x 1,000 sets", "BM_LoadKrepejDat", [] {
        TSpisokKrepej l;
        l.LoadKrepejDat(Files().List);
    });
    ColdCall("first conversion of 300 panels", "BM_SheetConversion", [] {
        // Declared before the importer so that it is destroyed after it, as in BM_SheetConversion.
        TDesigner3D ds;
        TLDWImporter imp;
        imp.Convert(Sheet().Sheet, ds.Model());
    });
    ColdCall("first LoadFromString of 10,000 materials", "BM_EstimateLoad", [] {
        TEstimateDataHelper h(true);
        h.LoadFromString(Estimate());
    });
    // Runs after the cold calls, which have to be the first use of their code in the process. The
    // strings below must match the registered benchmark names.
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "LoadKrepejDat / bare field reads", "BM_LoadKrepejDat", "BM_BareFieldReads", 2.0);
        PrintTimeGoal(rep, "import of 13 x 1,000 sets into 2,000", "BM_ImportFastenerBase", 1000, "ms");
        PrintTimeGoal(rep, "conversion of 300 panels x 10 fasteners", "BM_SheetConversion", 2000, "ms");
        PrintTimeRatio(rep, "estimate LoadFromString / pugixml parse", "BM_EstimateLoad", "BM_PugiParse", 2.0);
        PrintTimeRatio(rep, "estimate SaveToString / pugixml parse and save", "BM_EstimateSave", "BM_PugiSave", 2.0);
    });
}
