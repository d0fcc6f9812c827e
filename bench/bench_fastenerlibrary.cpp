// The fastener library's first listing: 2,000 fitting files (half native,
// half XML, some of 5 MB) read into a folder node, against plain reads of the
// same head bytes of the same files (what any listing must read at least).
// The file size must not matter: the large files add nothing to either side.
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "tools/FastenerCache.h"
#include "tools/FormFastenerSelector.h"
#include "editing/Control3D.h"
#include "kernel3d/Model3D.h"

#include "BenchRatio.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <vector>

using namespace FormFastenerSelector;

namespace {

constexpr int FileCount = 2000;
constexpr int LargeEvery = 100;   // every 100th file of each form is 5 MB
constexpr qint64 LargeSize = 5 << 20;

struct TLibrary {
    QTemporaryDir Dir;
    // Each file and how many of its first bytes its head takes.
    std::vector<std::pair<QString, qint64>> Heads;
};

TLibrary *Library()
{
    static TLibrary *lib = [] {
        auto *l = new TLibrary;
        const QString folder = l->Dir.path() + "/";
        for (int i = 0; i < FileCount / 2; ++i) {
            const bool large = i % LargeEvery == 0;
            // Native: the header, then a main document (a large data block).
            const QString native = folder + QString("n%1.f3d").arg(i);
            TXBS3DFile doc(nullptr);
            TXBSNode *a = doc.ArticleNode();
            a->WriteString("Name", QString("Петля %1\rH-%1").arg(i));
            a->WriteInteger("DatumMode", 2);
            a->NodeNew("Furniture")->SetAsBool(true);
            doc.NodeNew("Model")->WriteString("Body", QString(large ? int(LargeSize / 2) : 200, u'x'));
            doc.SaveToFile(native);
            {
                TFileStream s(native, fmOpenRead);
                TXBS3DFile head(nullptr);
                head.LoadHeaderOnly = true;
                head.LoadFromStream(s);
                l->Heads.push_back({native, s.Position()});
            }
            // XML: the article first, then the model.
            const QString xml = folder + QString("x%1.f3d").arg(i);
            QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document><Article><Name>Ручка " +
                              QByteArray::number(i) + "&#13;R-" + QByteArray::number(i) +
                              "</Name><Code>R</Code><DatumMode>1</DatumMode>";
            const qint64 head = text.size();
            text += "<LAngle>1.5</LAngle></Article><Model>";
            text += QByteArray(large ? LargeSize : 400, 'y');
            text += "</Model></Document>";
            QFile f(xml);
            f.open(QIODevice::WriteOnly);
            f.write(text);
            l->Heads.push_back({xml, head});
        }
        return l;
    }();
    return lib;
}

void BM_ListFolder(benchmark::State &State)
{
    TLibrary *lib = Library();
    int listed = 0;
    for (auto _ : State) {
        TCacheFastDir dir;
        dir.LoadFolder(lib->Dir.path());
        listed = int(dir.List().size());
        benchmark::DoNotOptimize(listed);
    }
    if (listed != FileCount)
        State.SkipWithError("not every file was listed");
}

void BM_PlainHeadReads(benchmark::State &State)
{
    TLibrary *lib = Library();
    qint64 total = 0;
    for (auto _ : State) {
        total = 0;
        for (const auto &[name, size] : lib->Heads) {
            QFile f(name);
            f.open(QIODevice::ReadOnly);
            total += f.read(size).size();
        }
        benchmark::DoNotOptimize(total);
    }
    if (total == 0)
        State.SkipWithError("nothing was read");
}

// The selector's refill after a save of the base: 100 groups of 20, the
// parametric section rebuilt, the tree refilled and sorted, the chosen entry
// found again. One 60 Hz frame is the goal.
void BM_SelectorRefill(benchmark::State &State)
{
    RegisterParamFastenerKinds();
    QTemporaryDir dir;
    FormFastenerSelector::TFastenerCache cache;
    cache.Load(dir.path() + "/", dir.path() + "/");
    TParamFastDB &db = cache.ParamDB();
    db.Clear();
    for (int g = 0; g < 100; ++g) {
        TParamFastGroup *group = db.AddGroup(pftScrew, QString("Группа %1").arg(g));
        for (int i = 0; i < 20; ++i)
            group->AddNew()->SetName(QString("Винт %1x%2").arg(g).arg(i));
    }
    const QString active = "Группа 99\\Винт 99x19";
    TFrmFastenerSelector form(&cache, {}, {pftScrew}, active);
    for (auto _ : State)
        form.SetActiveGroupType(vgtParams);
    BenchExpect(State, form.ActiveFile() == active && form.Tree()->model()->rowCount() == 100, "reselected");
}

// The preview's update on a selection change: the chosen fastener's fitting
// made from a copy and fitted into the view (offscreen: the model work, not
// the painting). One 60 Hz frame is the goal.
void BM_PreviewUpdate(benchmark::State &State)
{
    RegisterParamFastenerKinds();
    QTemporaryDir dir;
    FormFastenerSelector::TFastenerCache cache;
    cache.Load(dir.path() + "/", dir.path() + "/");
    TParamFastGroup *group = cache.ParamDB().AddGroup(pftHinge, "Мои петли");
    for (int i = 0; i < 2; ++i) {
        auto *h = static_cast<THingeFastener *>(group->AddNew());
        h->SetName(QString("Петля %1").arg(i));
        h->D = 35;
        h->H = 12 + i;
        h->D1 = 8;
        h->H1 = 10;
        h->Y1 = 9.5;
        h->X1 = 22.5;
    }
    TFrmFastenerSelector form(&cache, {}, {pftHinge}, "Мои петли\\Петля 0");
    form.SetPreviewVisible(true);
    QModelIndex groupIndex;
    for (int r = 0; r < form.Tree()->model()->rowCount(); ++r)
        if (form.Tree()->model()->index(r, 0).data().toString() == "Мои петли")
            groupIndex = form.Tree()->model()->index(r, 0);
    int i = 0;
    QString last = form.ActiveFile();
    int changes = 0;
    for (auto _ : State) {
        form.Tree()->setCurrentIndex(form.Tree()->model()->index(++i % 2, 0, groupIndex));
        changes += form.ActiveFile() != last;
        last = form.ActiveFile();
    }
    BenchExpect(State, changes == i && form.ParamFastener() != nullptr && form.Preview()->Model()->Count() == 1,
                "each change shown");
}

BENCHMARK(BM_SelectorRefill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHeadReads)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    {
        // The first listing in this fresh process, the files written first
        // (so in the page cache, as the warm runs read them).
        TLibrary *lib = Library();
        TCacheFastDir dir;
        ColdCall("first listing of 2,000 fitting files", "BM_ListFolder", [&] { dir.LoadFolder(lib->Dir.path()); });
        if (int(dir.List().size()) != FileCount)
            return 1;
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "first listing / plain head reads", "BM_ListFolder", "BM_PlainHeadReads", 2.0);
        PrintTimeGoal(rep, "selector refill, 100 groups of 20", "BM_SelectorRefill", 16.7, "ms");
        PrintTimeGoal(rep, "preview update on a selection change", "BM_PreviewUpdate", 16.7, "ms");
    });
}
