// The 3D object tree: moves with and without update brackets, conversion of
// points to world coordinates, streaming a tree of 100,000 objects in five
// levels through the binary document and model XML, and registering and
// releasing a million identities.
#include "kernel3d/Kernel3D.h"

#include "platform/Classes.h"

#include "BenchRatio.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace {

// A leaf with a box, as meshes and panels have.
class TBenchBox : public TObject3D
{
    TV_3D_CLASS(TBenchBox)
public:
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override
    {
        Min = VectorTransform(TVector3d(0, 0, 0), M);
        Max = VectorTransform(TVector3d(10, 10, 10), M);
        VectorMin(Min, Max, Min);
        VectorMax(Min, Max, Max);
        return true;
    }
};
TV_3D_CLASS_IMPL(TBenchBox, TObject3D);

class TBenchGroup : public T3DObjectList
{
    TV_3D_CLASS(TBenchGroup)
};
TV_3D_CLASS_IMPL(TBenchGroup, T3DObjectList);

// The flag makes repeated calls harmless: each Tree and BM_Identities call this, yet the two class
// numbers are registered once in the process.
void Register()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    TObject3D::RegisterClass(TBenchBox::StaticClass(), 95001, "BenchBox");
    TObject3D::RegisterClass(TBenchGroup::StaticClass(), 95002, "BenchGroup");
}

// 100,000 objects in five levels: 10 x 10 x 10 x 10 groups and boxes below.
constexpr int kFan = 10;

// Recurses depth first. Levels 0 to 3 make groups and Level 4 makes boxes, so a call with Level 0
// gives 10 + 100 + 1,000 + 10,000 groups and 100,000 boxes. Leaves takes plain pointers without
// ownership, in visiting order, so each run of ten neighbours shares one group.
void Fill(T3DObjectList *L, int Level, std::vector<TObject3D *> &Leaves)
{
    // The bracket is opened and closed at each level, so the brackets of the children nest inside
    // the one of their parent.
    L->BeginUpdate();
    for (int i = 0; i < kFan; ++i) {
        if (Level == 4) {
            auto *b = TObject3D::CreateOwned<TBenchBox>(L);
            b->SetPosition(TVector3d(i, 0, 0));
            Leaves.push_back(b);
        } else {
            auto *g = TObject3D::CreateOwned<TBenchGroup>(L);
            g->SetPosition(TVector3d(0, i * 20.0, 0));
            Fill(g, Level + 1, Leaves);
        }
    }
    L->EndUpdate(true);
}

// The classes have to be registered before Fill creates objects of them, hence the order in the
// constructor. The pointers in Leaves are of use only while DS lives.
struct Tree
{
    TDesigner3D DS;
    std::vector<TObject3D *> Leaves;
    Tree()
    {
        Register();
        Fill(DS.Model(), 0, Leaves);
    }
    // Takes the number from the identity generator, since Leaves would give the boxes alone and
    // leave out the groups that are saved and loaded too. An empty model gives 0.
    int Objects() const { return DS.Model()->Count() ? int(DS.UIDGen()->Count()) - 2 : 0; }
};

void BM_MoveLeaves(benchmark::State &state)
{
    // The argument picks the variant: 0 moves the leaves one by one, 1 puts the ten moves into one
    // update bracket. The tree is built before the timed loop.
    Tree t;
    const bool bracket = state.range(0) != 0;
    // A batch of moves of the 10 leaves of one box group.
    T3DObjectList *group = t.Leaves[0]->Owner();
    for (auto _ : state) {
        if (bracket)
            group->BeginUpdate();
        for (int i = 0; i < group->Count(); ++i)
            group->GetObjectByIndex(i)->Translate(0.001, 0, 0);
        if (bracket)
            group->EndUpdate(true);
    }
    state.SetItemsProcessed(state.iterations() * group->Count());
}
BENCHMARK(BM_MoveLeaves)->Arg(0)->Arg(1);

void BM_PointsToGlobal(benchmark::State &state)
{
    Tree t;
    // Turned before the timing, so that the conversions go through a rotation and not just through
    // shifts.
    for (TObject3D *o : t.Leaves)
        o->RotateZ(0.1);
    for (auto _ : state) {
        TVector3d sum{0, 0, 0};
        // With 100,000 leaves the index wraps ten times in a pass, and neighbouring calls go to
        // different leaves. The sum keeps the conversions from being optimised away.
        for (int i = 0; i < 1000000; ++i)
            sum = sum + t.Leaves[size_t(i % t.Leaves.size())]->ObjectToGlobal(TVector3d(1, 2, 3));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_PointsToGlobal)->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State &state)
{
    Tree t;
    // One stream for all passes, as a file takes the bytes without copying
    // them around while it grows.
    TMemoryStream ms;
    for (auto _ : state) {
        TXBS3D doc(&t.DS);
        doc.SaveObj(t.DS.Model(), doc.ModelNode());
        // Empties the stream, so that Size() below is that of this pass alone.
        ms.SetSize(0);
        doc.SaveToStream(ms);
        benchmark::DoNotOptimize(ms.Size());
    }
    state.SetItemsProcessed(state.iterations() * t.Objects());
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

void BM_LoadDocument(benchmark::State &state)
{
    Tree t;
    TMemoryStream ms;
    {
        // Saved once before the timing; the block ends this document before the loop reads the
        // bytes.
        TXBS3D doc(&t.DS);
        doc.SaveObj(t.DS.Model(), doc.ModelNode());
        doc.SaveToStream(ms);
    }
    for (auto _ : state) {
        // A new designer for each pass, so that the load meets an empty model. Making and
        // destroying it is part of the time.
        TDesigner3D ds;
        // The save, or the pass before, leaves the position behind the data, so each load has to
        // rewind.
        ms.SetPosition(0);
        TXBS3D doc(&ds);
        doc.LoadFromStream(ms);
        doc.LoadToObj(doc.ModelNode(), ds.Model());
        benchmark::DoNotOptimize(ds.Model()->Count());
    }
    state.SetItemsProcessed(state.iterations() * t.Objects());
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

void BM_SaveXml(benchmark::State &state)
{
    Tree t;
    TMemoryStream ms;
    for (auto _ : state) {
        TXml3D xml(&t.DS);
        // Set before SaveObj, and in the same way in BM_LoadXml, so that the text loaded there is
        // the text written here.
        xml.Doc().SetWriteOnDefault(false);
        xml.SaveObj(t.DS.Model(), xml.ModelNode());
        ms.SetSize(0);
        xml.SaveToStream(ms);
        benchmark::DoNotOptimize(ms.Size());
    }
    state.SetItemsProcessed(state.iterations() * t.Objects());
}
BENCHMARK(BM_SaveXml)->Unit(benchmark::kMillisecond);

void BM_LoadXml(benchmark::State &state)
{
    Tree t;
    TMemoryStream ms;
    {
        TXml3D xml(&t.DS);
        xml.Doc().SetWriteOnDefault(false);
        xml.SaveObj(t.DS.Model(), xml.ModelNode());
        xml.SaveToStream(ms);
    }
    for (auto _ : state) {
        TDesigner3D ds;
        ms.SetPosition(0);
        TXml3D xml(&ds);
        xml.LoadFromStream(ms);
        xml.LoadToObj(xml.ModelNode(), ds.Model());
        benchmark::DoNotOptimize(ds.Model()->Count());
    }
    state.SetItemsProcessed(state.iterations() * t.Objects());
}
BENCHMARK(BM_LoadXml)->Unit(benchmark::kMillisecond);

void BM_Identities(benchmark::State &state)
{
    // No Tree is made here, so the classes have to be registered directly.
    Register();
    for (auto _ : state) {
        TDesigner3D ds;
        std::vector<TObject3DPtr> objs;
        objs.reserve(1000000);
        for (int i = 0; i < 1000000; ++i)
            objs.push_back(TObject3D::Create<TBenchBox>(&ds));
        // Releases the million objects while the designer still lives, so that the count read next
        // is the one after the release.
        objs.clear();
        benchmark::DoNotOptimize(ds.UIDGen()->Count());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_Identities)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &) {});
}
