// The native model document: a model of 10,000 objects saved and loaded
// through the document (magic, header, sections, object streaming) against
// the bare structured binary document writing and reading the same main
// document bytes, compressed, as the file holds them. No thumbnail.
#include "kernel3d/Kernel3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/XBS3DFile.h"

#include "platform/Classes.h"

#include "BenchRatio.h"

#include <QCoreApplication>

namespace {

constexpr int kGroups = 100;
constexpr int kPerGroup = 99;   // with the groups: 10,000 objects
// Each group counts as an object too: 100 * (99 + 1) = 10,000. The load check compares against
// this total, while the "10,000 objects" labels in main are plain text and have to be changed by
// hand with it.
constexpr int kObjects = kGroups * (kPerGroup + 1);

// Built once and shared by the saving benchmarks. The top level of the model holds nothing but
// groups, which LoadedObjects relies on when it casts what it reads back.
struct Model
{
    TDesigner3D DS;
    Model()
    {
        RegisterKernel3DClasses();
        DS.Model()->BeginUpdate();
        for (int g = 0; g < kGroups; ++g) {
            auto *l = TObject3D::CreateOwned<T3DObjectList>(DS.Model());
            l->SetName(QStringLiteral("Группа %1").arg(g));
            for (int i = 0; i < kPerGroup; ++i) {
                auto *b = TObject3D::CreateOwned<TSolidBody>(l);
                b->SetName(QStringLiteral("Деталь %1").arg(i));
                b->SetPosition(TVector3d(i * 10.5, g * 3.25, 0.5));
                b->SetMaterialName(i % 2 ? QStringLiteral("ДСП") : QStringLiteral("МДФ"));
                b->SetMaterialWidth(16);
            }
        }
        DS.Model()->EndUpdate();
    }
};

// The model is built on the first call. main calls this before the cold measurements, so that
// building the objects isn't counted in the first save.
Model &Shared()
{
    static Model m;
    return m;
}

// Used both for the reference bytes and inside the timed save, so the two outputs can be compared
// byte for byte.
void Fill(TXBS3DFile &Doc)
{
    Doc.WriteHeader();
    Doc.SaveList(Shared().DS.Model(), Doc.ModelNode());
}

// The main document bytes of a saved model (after the magic and the header).
QByteArray MainDocument(const QByteArray &File)
{
    TXBS3DFile doc(nullptr);
    // With only the header loaded, the stream stops where the main document begins, and its
    // position is the offset to cut at.
    doc.LoadHeaderOnly = true;
    TPointerStream in(File.constData(), File.size());
    doc.LoadFromStream(in);
    return File.mid(int(in.Position()));
}

QByteArray SavedFile()
{
    TXBS3DFile doc(&Shared().DS);
    Fill(doc);
    TMemoryStream ms;
    doc.SaveToStream(ms);
    return ms.ToByteArray();
}

void BM_ModelSave(benchmark::State &state)
{
    const QByteArray reference = SavedFile();
    TMemoryStream ms;
    auto work = [&] {
        TXBS3DFile doc(&Shared().DS);
        Fill(doc);
        // The stream is reused between passes. Emptying it leaves one document in it at the end,
        // which the comparison with the reference needs.
        ms.SetSize(0);
        doc.SaveToStream(ms);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    // Checked once after the loop, on the output of the last pass, so the comparison costs no
    // measured time.
    BenchExpect(state, ms.ToByteArray() == reference, "model bytes");
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ModelSave)->Unit(benchmark::kMillisecond);

void BM_BareSave(benchmark::State &state)
{
    const QByteArray file = SavedFile();
    const QByteArray main = MainDocument(file);
    TXBSDoc doc;
    // The document is filled once, outside the timed work, so that only the writing is measured.
    doc.SetRawByteStr(main);
    TMemoryStream ms;
    auto work = [&] {
        ms.SetSize(0);
        doc.SaveToStream(ms);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, ms.ToByteArray() == main, "document bytes");
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BareSave)->Unit(benchmark::kMillisecond);

// Loads a saved model into a designer of its own; the objects made.
int LoadedObjects(const QByteArray &File)
{
    TDesigner3D ds;
    TXBS3DFile doc(&ds);
    TPointerStream in(File.constData(), File.size());
    doc.LoadFromStream(in);
    doc.LoadList(doc.ModelNode(), ds.Model());
    int loaded = 0;
    // A group adds itself and its children: 1 + 99, a hundred times over, gives kObjects. Deeper
    // levels are not counted, as the model has none.
    for (int g = 0; g < ds.Model()->Count(); ++g)
        loaded += 1 + static_cast<T3DObjectList *>(ds.Model()->GetObjectByIndex(g))->Count();
    return loaded;
}

void BM_ModelLoad(benchmark::State &state)
{
    const QByteArray file = SavedFile();
    int loaded = 0;
    auto work = [&] { loaded = LoadedObjects(file); };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, loaded == kObjects, "objects read");
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond);

void BM_BareLoad(benchmark::State &state)
{
    const QByteArray main = MainDocument(SavedFile());
    int nodes = 0;
    auto work = [&] {
        TXBSDoc doc;
        TPointerStream in(main.constData(), main.size());
        doc.LoadFromStream(in);
        // The "Model" node has one child per group, so a complete read gives kGroups. Only this
        // top level is counted.
        nodes = doc.FindNode("Model")->Count();
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, nodes == kGroups, "nodes read");
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BareLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first save and load of this fresh process, the model built first.
    Shared();
    // The bytes of the cold save are kept as the input of the cold load below.
    const QByteArray file = ColdCall("model save, 10,000 objects", "BM_ModelSave", SavedFile);
    // A wrong object count ends the program with an error before any benchmark runs.
    if (ColdCall("model load, 10,000 objects", "BM_ModelLoad", [&] { return LoadedObjects(file); }) != kObjects)
        return 1;
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        // The names repeat those of the registered benchmark functions, so renaming a function
        // means changing them here too.
        PrintTimeRatio(rep, "model save / bare document write", "BM_ModelSave", "BM_BareSave", 1.5);
        PrintTimeRatio(rep, "model load / bare document read", "BM_ModelLoad", "BM_BareLoad", 1.5);
    });
}
