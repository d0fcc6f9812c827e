// The drawing generator: its settings file (20 setting sets and 500 fastener
// symbols of 4 hole kinds each) loaded and saved, against pugixml parsing and
// walking the same file, and building the same tree and saving it by the same
// temporary-file path (goal: within 2x); the objects of a 10,000-object model
// (2,000 positions, nested layers and blocks) collected, against a walk of the
// model that reads every position (goal: within 3x); and the comparison of a
// panel of 50 holes with its stored drawing information (goal: under 2 ms).
#include "BenchRatio.h"

#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsParams.h"
#include "tools/AutoArrangePositions.h"

#include "core/DraftModule.h"
#include "core/XBSFormat.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/Fasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace drawings;

namespace {

// Holds what the benchmarks share, so that building it stays out of their timings. Entry is made
// from a panel inside PanelDS and is declared after it, so it is destroyed first.
struct TFixture
{
    QTemporaryDir Temp;
    QString FileName;
    // The settings file as first saved. Both saving benchmarks must reproduce it byte for byte.
    QByteArray Bytes;
    std::unique_ptr<TCreateDrawingsParams> Params;
    std::unique_ptr<TDesigner3D> DS;
    // The panels alone, 10 layers x 20 blocks x 50 = 10,000; the fasteners are not counted.
    int Bodies = 0;
    std::unique_ptr<TDesigner3D> PanelDS;
    std::unique_ptr<TDrawingObj> Entry;
    TXBSDoc Stored;
};

// Set by MakeFixture, which must run before any benchmark, and deleted at the end of main.
TFixture *Fx = nullptr;

// A file that cannot be opened gives an empty array, just like an empty file. In the comparisons
// with Bytes that shows up as a difference.
QByteArray ReadAll(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Panels and boolean-free bodies in layers and blocks three deep.
void MakeModel()
{
    Fx->DS = std::make_unique<TDesigner3D>();
    T3DObjectList *m = Fx->DS->Model();
    int n = 0;
    for (int l = 0; l < 10; ++l) {
        auto *layer = TObject3D::CreateOwned<TLayer3D>(m);
        for (int b = 0; b < 20; ++b) {
            auto *block = TObject3D::CreateOwned<TFurnBlock>(layer);
            auto *inner = TObject3D::CreateOwned<TFurnBlock>(block);
            for (int k = 0; k < 50; ++k, ++n) {
                // Odd panels go straight into the block and even ones into the block nested in it,
                // 25 each. The cast gives both branches of the conditional one pointer type.
                auto *p = TObject3D::CreateOwned<TFurnPanel>(k % 2 ? static_cast<T3DObjectList *>(block) : inner);
                // Here n runs on across blocks and layers, so positions 1 to 2000 come round five
                // times: panel 0 and panel 2000 both get "1".
                p->SetArtPos(QString::number(n % 2000 + 1));
                // Five fasteners per block, 1,000 in the model. The expected totals leave them
                // out, so a collection or walk that counted them would fail its check.
                if (k % 10 == 0)
                    TObject3D::CreateOwned<TFastener>(block);
            }
        }
    }
    Fx->Bodies = n;
}

void MakePanel()
{
    Fx->PanelDS = std::make_unique<TDesigner3D>();
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Fx->PanelDS->Model());
    p->MakeRectangleContour(800, 400);
    p->SetThickness(16);
    p->SetArtPos(QStringLiteral("12"));
    p->SetName(QStringLiteral("Боковина"));
    p->SetMaterialName(QStringLiteral("ДСП 16"));
    p->Build();
    // The entry is made once the panel has its contour, thickness, names and built body.
    Fx->Entry = std::make_unique<TDrawingObj>(p);
    for (int i = 0; i < 50; ++i) {
        auto h = std::make_unique<TDrilledHole>(p, nullptr);
        // x runs from 20 to 755 and y from 30 to 270, both below the panel's 800 by 400. The holes
        // start at z = 16, the panel's thickness, and go 12 deep towards z = 0, so they end inside
        // it and are blind.
        h->Position = TVector3d(20 + 15 * i, 30 + (i % 5) * 60, 16);
        h->Direction = TVector3d(0, 0, -1);
        // Every third hole from the first is 8 wide, which makes 17 of 8 and 33 of 5.
        h->SetDiameter(i % 3 ? 5 : 8);
        h->Depth = 12;
        h->DrillMode = hdmBlind;
        Fx->Entry->HoleList.Add(std::move(h));
    }
    // Saved only after the last hole is added, so the stored information has the whole hole list
    // when Compare reads it.
    Fx->Entry->SaveTo(&Fx->Stored);
}

// The order matters: the load needs the file that the save wrote, Bytes must be read before other
// saves, and the two models must exist before their cold calls.
void MakeFixture()
{
    Fx = new TFixture;
    Fx->FileName = Fx->Temp.path() + "/CreateDrawings.xml";
    Fx->Params = std::make_unique<TCreateDrawingsParams>();
    TCreateDrawingsParams &p = *Fx->Params;
    TNativeXml empty;
    // Loading from an empty tree has to leave one set, because 19 clones are added below and
    // BM_Drawings_Load expects 20.
    p.LoadFrom(empty.Root());
    for (int i = 1; i < 20; ++i) {
        p.ParamsSetList.CloneActiveParams();
        // Naming through ActiveSet relies on the clone having become the active set.
        p.ActiveSet()->Name = QStringLiteral("Набор %1").arg(i);
    }
    for (int i = 0; i < 500; ++i) {
        TVtFastSymbol *f = p.FastSymbols.Add();
        // Both %1 take the same number, so symbol 7 is "Крепёж 7\rART-7". The carriage return
        // inside the name is why the pugixml benchmarks parse without parse_eol.
        f->Name = QStringLiteral("Крепёж %1\rART-%1").arg(i);
        for (int k = 0; k < 4; ++k) {
            TVtHoleSymbol *h = f->Add();
            h->Diameter = 5 + k;
            // The four holes get depths 10, 12.5, 15 and 17.5 with diameters 5 to 8, so the file
            // has fractional numbers as well as whole ones.
            h->Depth = 10 + k * 2.5;
            h->Blind = k % 2;
            h->FrontFragment = QStringLiteral("hole%1.frw").arg(k);
            h->ShortName = QStringLiteral("К%1").arg(k);
        }
    }
    ColdCall("drawing settings save", "BM_Drawings_Save", [&] { p.SaveToFile(Fx->FileName); });
    Fx->Bytes = ReadAll(Fx->FileName);
    // Loads into a temporary, so Params keeps the values that later saves must write again.
    ColdCall("drawing settings load", "BM_Drawings_Load", [&] { TCreateDrawingsParams().LoadFromFile(Fx->FileName); });
    MakeModel();
    ColdCall("drawing objects of the model", "BM_Drawings_AddObjects", [&] {
        TDrawingObjects list;
        list.AddObjects(*Fx->DS->Model(), false, false);
    });
    MakePanel();
    ColdCall("panel compare", "BM_Drawings_Compare", [&] { Fx->Entry->Compare(&Fx->Stored); });
}

void BM_Drawings_Load(benchmark::State &state)
{
    int sets = 0, symbols = 0;
    for (auto _ : state) {
        TCreateDrawingsParams p;
        p.LoadFromFile(Fx->FileName);
        sets = p.ParamsSetList.Count();
        symbols = p.FastSymbols.Count();
    }
    // Checked on the last load only: the first set plus 19 clones, and the 500 symbols.
    if (sets != 20 || symbols != 500)
        state.SkipWithError("settings not read back");
}

// Every element visited and its text read, as the settings read them.
size_t Walk(const pugi::xml_node &Node)
{
    size_t n = 0;
    for (pugi::xml_node c = Node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) {
            benchmark::DoNotOptimize(c.text().get());
            n += 1 + Walk(c);
        }
    return n;
}

void BM_Pugixml_ParseAndWalk(benchmark::State &state)
{
    const QByteArray name = QFile::encodeName(Fx->FileName);
    size_t elements = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        // With parse_eol on, pugixml would turn carriage returns in the text into line feeds.
        // Leaving it off keeps the names as they were saved.
        doc.load_file(name.constData(), pugi::parse_default & ~pugi::parse_eol);
        elements = Walk(doc.document_element());
    }
    // A low bar that only catches a failed parse: an unread document has no root element, and the
    // walk then returns 0.
    if (elements < 20 * 100)
        state.SkipWithError("file not parsed");
}

void BM_Drawings_Save(benchmark::State &state)
{
    for (auto _ : state)
        Fx->Params->SaveToFile(Fx->FileName);
    // Params does not change between passes, so any difference from the first save means that the
    // output is not repeatable.
    if (ReadAll(Fx->FileName) != Fx->Bytes)
        state.SkipWithError("the file changed");
}

struct TBytesWriter : pugi::xml_writer
{
    QByteArray Data;
    // pugixml may hand over the output in several pieces, so each one is appended.
    void write(const void *data, size_t size) override
    {
        Data.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    }
};

// Copies elements and plain text in document order. Attributes and other node types are not
// carried over, so a file that had them would fail the byte comparison in BM_Pugixml_BuildAndSave.
void Copy(const pugi::xml_node &From, pugi::xml_node To)
{
    for (pugi::xml_node c = From.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element)
            Copy(c, To.append_child(c.name()));
        else if (c.type() == pugi::node_pcdata)
            To.append_child(pugi::node_pcdata).set_value(c.value());
    }
}

// The same tree built element by element from a parsed copy, then written.
void BM_Pugixml_BuildAndSave(benchmark::State &state)
{
    pugi::xml_document source;
    // Texts of blanks only are kept (the name separator is one blank).
    source.load_buffer(Fx->Bytes.constData(), size_t(Fx->Bytes.size()),
                       (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single);
    for (auto _ : state) {
        pugi::xml_document doc;
        Copy(source.document_element(), doc.append_child(source.document_element().name()));
        TBytesWriter w;
        // The declaration is written by hand and format_no_declaration keeps pugixml from adding
        // its own, so the header matches the settings file exactly.
        w.Data = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        doc.save(w, "  ", pugi::format_no_declaration | pugi::format_indent, pugi::encoding_utf8);
        TSafeFileStream out(Fx->FileName);
        out.WriteBuffer(w.Data.constData(), w.Data.size());
        out.Commit();
    }
    if (ReadAll(Fx->FileName) != Fx->Bytes)
        state.SkipWithError("pugixml wrote another file");
}

void BM_Drawings_AddObjects(benchmark::State &state)
{
    int total = 0, entries = 0;
    for (auto _ : state) {
        TDrawingObjects list;
        list.AddObjects(*Fx->DS->Model(), false, false);
        // Reset in each pass, since only the last pass is checked. There each of the 2,000 entries
        // should stand for five panels, 10,000 in total.
        total = 0;
        for (int i = 0; i < list.Count(); ++i)
            total += list.Items(i)->Count;
        entries = list.Count();
    }
    if (total != Fx->Bodies || entries != 2000)
        state.SkipWithError("objects not collected");
}

// The model walked as the collection walks it, every position read.
int WalkModel(const T3DObjectList &List, size_t &Hash)
{
    int n = 0;
    for (int i = 0; i < List.Count(); ++i) {
        const TObject3D *o = List.GetObjectByIndex(i);
        if (o->InheritsFrom(TSolidBody::StaticClass())) {
            Hash += size_t(qHash(o->ArtPos()));
            ++n;
        } else if (o->List()) {
            n += WalkModel(static_cast<const T3DObjectList &>(*o), Hash);
        }
    }
    return n;
}

void BM_ModelWalk_Positions(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        size_t hash = 0;
        n = WalkModel(*Fx->DS->Model(), hash);
        benchmark::DoNotOptimize(hash);
    }
    if (n != Fx->Bodies)
        state.SkipWithError("model not walked");
}

void BM_Drawings_Compare(benchmark::State &state)
{
    bool same = false;
    for (auto _ : state)
        same = Fx->Entry->Compare(&Fx->Stored);
    // The same-part test of the program is the model tools'; the figure is
    // that of the whole comparison whatever it answers.
    benchmark::DoNotOptimize(same);
    // Reported as 1 or 0 beside the time, and not treated as a failure.
    state.counters["same"] = same;
}

// Benchmarks run in the order registered by default, so the two that read the settings file come
// before the two that write it again.
BENCHMARK(BM_Drawings_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_ParseAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drawings_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_BuildAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drawings_AddObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelWalk_Positions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drawings_Compare)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegisterFurnitureClasses();
    // Registered before MakeFixture, because its last cold call already runs Compare.
    RegisterPositionSamePartTest();
    MakeFixture();
    std::printf("settings file: %lld bytes; model: %d bodies\n", static_cast<long long>(Fx->Bytes.size()), Fx->Bodies);
    // The result is kept so that the fixture can be freed after the last benchmark, which also
    // removes the temporary folder.
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "Drawing settings load vs pugixml parse and walk", "BM_Drawings_Load",
                       "BM_Pugixml_ParseAndWalk", 2.0);
        PrintTimeRatio(rep, "Drawing settings save vs pugixml build and save", "BM_Drawings_Save",
                       "BM_Pugixml_BuildAndSave", 2.0);
        PrintTimeRatio(rep, "Drawing objects vs model walk", "BM_Drawings_AddObjects", "BM_ModelWalk_Positions", 3.0);
        PrintTimeGoal(rep, "Compare of a 50-hole panel", "BM_Drawings_Compare", 2000.0, "us");
    });
    delete Fx;
    return rc;
}
