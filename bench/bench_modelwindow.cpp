// The model window's files on the 200,000-triangle cabinet (meshes that keep their triangles): its save and its
// autosave (document built from the window, safe write) against the bare
// write of the same document bytes through the same safe write; its load
// beside the bare read of that file into a designer; and the model summary
// against one 60 Hz frame. Each save checks the bytes equal to the bare ones.
#include "../tests/common/FakeGLContextSystem.h"

#include "render/window/Child3D.h"

#include "core/VorParams.h"
#include "core/VorParamsPaths.h"

#include "furniture/FurnPanel.h"
#include "kernel3d/ImportedMesh.h"
#include "kernel3d/Kernel3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"

#include "BenchCabinet.h"
#include "BenchRatio.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

struct TScene
{
    QTemporaryDir Dir;
    // Settings of their own: the autosave folder is the temporary one.
    std::unique_ptr<TVtParams> Settings = [this] {
        SetProgramFolders(Dir.path() + "/", Dir.path() + "/");
        auto p = std::make_unique<TVtParams>(QString(), false);
        p->Paths()->TEMP.SetPath(Dir.path() + "/");
        VtParams = p.get();
        return p;
    }();
    TFakeContextSystem *Sys = new TFakeContextSystem;
    TGLContextGroup Group{std::unique_ptr<IGLContextSystem>(Sys)};
    std::unique_ptr<TCustomChild3D> Window;
    int Triangles = 0;

    TScene()
    {
        RegisterKernel3DClasses();
        RegisterFurnitureClasses();
        Window = std::make_unique<TCustomChild3D>(nullptr, nullptr, &Group);
        Window->Control3D()->SetViewport(800, 600);
        Triangles = MakeBenchCabinet<TImportedMesh>(*Window->DS(), 200, 25, 20, false);
    }
    QString File(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
};

// Freed before the application: the window is a widget.
std::unique_ptr<TScene> GScene;

TScene &Scene()
{
    if (!GScene)
        GScene = std::make_unique<TScene>();
    return *GScene;
}

QByteArray ReadAll(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The document the window writes, built once, written bare.
void BM_SaveBare(benchmark::State &state)
{
    TScene &s = Scene();
    TXBS3DFile doc(s.Window->DS());
    doc.SetVersion(kXBS3DVersion);
    s.Window->SaveToXBSDoc(doc, false, false, true);
    const QString name = s.File("bare.q3d");
    auto work = [&] { SaveModelFile(name, [&](TStream &S) { doc.SaveToStream(S); }); };
    WarmUp(work);
    for (auto _ : state)
        work();
    state.counters["triangles"] = s.Triangles;
}

void BM_SaveWindow(benchmark::State &state)
{
    TScene &s = Scene();
    const QString name = s.File("window.q3d");
    auto work = [&] { s.Window->SaveToXBS(name, 0, false, false, false); };
    WarmUp(work);
    for (auto _ : state)
        work();
    const QByteArray bare = ReadAll(s.File("bare.q3d"));
    BenchExpect(state, bare.isEmpty() || ReadAll(name) == bare, "the window wrote other bytes");
}

void BM_Autosave(benchmark::State &state)
{
    TScene &s = Scene();
    auto work = [&] {
        s.Window->UndoChanged(nullptr);   // something changed since the last one
        s.Window->MakeAutosave();
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, QFile::exists(s.Window->AutoSaveFile()), "no autosave written");
}

void BM_LoadBare(benchmark::State &state)
{
    TScene &s = Scene();
    const QString name = s.File("load.q3d");
    s.Window->SaveToXBS(name, 0, false, false, true);
    TDesigner3D ds;
    auto work = [&] {
        ds.Model()->Clear();
        TXBS3DFile doc(&ds);
        doc.RestoreID = true;
        doc.LoadFromFile(name);
        doc.LoadList(doc.ModelNode(), ds.Model());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, ds.Model()->Count() == 200, "the bare read lost panels");
}

void BM_LoadWindow(benchmark::State &state)
{
    TScene &s = Scene();
    const QString name = s.File("load.q3d");
    s.Window->SaveToXBS(name, 0, false, false, true);
    TCustomChild3D &w = *s.Window;
    TCustomChild3D reader(nullptr, nullptr, &s.Group);
    reader.Control3D()->SetViewport(800, 600);
    auto work = [&] { reader.LoadFrom(name); };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, reader.Model()->Count() == w.Model()->Count(), "the window lost panels");
}

void BM_ModelState(benchmark::State &state)
{
    TScene &s = Scene();
    TModelState m;
    auto work = [&] { m.Update(s.Window->Model()); };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, m.TriMeshCount == 200 && m.ElemsExists, "the summary missed meshes");
}

BENCHMARK(BM_SaveBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Autosave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelState)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // The window's first save, load and summary in this fresh process,
        // the cabinet built first.
        TScene &s = Scene();
        const QString name = s.File("cold.q3d");
        ColdCall("save of the cabinet", "BM_SaveWindow", [&] { s.Window->SaveToXBS(name, 0, false, false, true); });
        TCustomChild3D reader(nullptr, nullptr, &s.Group);
        reader.Control3D()->SetViewport(800, 600);
        ColdCall("load of the cabinet", "BM_LoadWindow", [&] { reader.LoadFrom(name); });
        TModelState m;
        ColdCall("model summary of the cabinet", "BM_ModelState", [&] { m.Update(reader.Model()); });
        if (reader.Model()->Count() != s.Window->Model()->Count() || m.TriMeshCount != 200) {
            std::fprintf(stderr, "the first save and load lost panels\n");
            return 1;
        }
    }
    const int r = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "save of the cabinet vs bare write", "BM_SaveWindow", "BM_SaveBare", 1.5);
        PrintTimeRatio(rep, "autosave of the cabinet vs bare write", "BM_Autosave", "BM_SaveBare", 1.5);
        PrintTimeRatio(rep, "load of the cabinet vs bare read", "BM_LoadWindow", "BM_LoadBare", 0);
        PrintTimeGoal(rep, "model summary of the cabinet", "BM_ModelState", 1000.0 / 60, "ms");
    });
    GScene.reset();
    return r;
}
