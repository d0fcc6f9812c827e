// The undo history of a 3D model: 1,000 moves undone and redone, a history of
// 1,000 operations written to and read from its "Undo" section against the
// bare document write and read of the same section (the same nodes made, or
// every value read, through the document alone), and the combined value of a
// property over 10,000 objects.
#include "kernel3d/Kernel3D.h"
#include "kernel3d/ObjectProperties.h"
#include "kernel3d/UndoRedo3D.h"

#include "platform/Classes.h"

#include "BenchRatio.h"

#include <QCoreApplication>

#include <memory>

namespace {

constexpr int kSteps = 1000;
constexpr int kObjects = 10000;
constexpr double kFrameMs = 1000.0 / 60;

// The x coordinate of an object's position.
class TPosXProperty : public TObjectPropertyClassT<TPosXProperty>
{
public:
    TPosXProperty() : TObjectPropertyClassT("TPosXProperty") {}
    Variant GetValue(TObject *Obj) const override { return static_cast<TObject3D *>(Obj)->PositionX(); }
    void SetValue(TObject *Obj, const Variant &V) const override
    {
        static_cast<TObject3D *>(Obj)->SetPositionX(V.AsDouble());
    }
};
const TPosXProperty PosX;

// A model of one object moved kSteps times, each move recorded.
struct TMoves
{
    TDesigner3D DS;
    TUndo3D U{&DS};
    TObject3D *Obj;
    TMoves()
    {
        U.SetMaxUndo(kSteps + 1);
        Obj = TObject3D::CreateOwned<T3DObjectList>(DS.Model());
        for (int i = 1; i <= kSteps; ++i) {
            U.Transforming(Obj, QStringLiteral("Сдвиг"));
            Obj->SetPosition(TVector3d(i, 0, 0));
        }
    }
};

void BM_UndoRedoMoves(benchmark::State &state)
{
    TMoves m;
    auto work = [&] {
        m.U.Undo(kSteps);
        m.U.Redo(kSteps);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, m.Obj->PositionX() == kSteps && m.U.ActiveIndex() == kSteps, "moves replayed");
}

// 1,000 operations of four kinds, over 100 objects; every fourth state
// change carries a data node with the object's keys.
struct THistory
{
    TDesigner3D DS;
    TUndo3D U{&DS};
    QByteArray Bytes;
    THistory()
    {
        U.SetMaxUndo(kSteps + 1);
        std::vector<TObject3D *> objs;
        for (int i = 0; i < 100; ++i)
            objs.push_back(TObject3D::CreateOwned<T3DObjectList>(DS.Model()));
        for (int i = 0; i < kSteps; ++i) {
            TObject3D *o = objs[size_t(i % 100)];
            switch (i % 4) {
            case 0:
                U.Transforming(o, QStringLiteral("Сдвиг"));
                o->Translate(1, 2, 3);
                o->RotateZ(0.1);
                break;
            case 1:
                U.Renaming(o, QStringLiteral("Имя"));
                o->SetName(QStringLiteral("Панель %1").arg(i));
                break;
            case 2:
                U.ChangeProperty(&PosX, o, QString(), double(i));
                break;
            default:
                U.Changing(o);
                break;
            }
        }
        // The first save of the process is the cold figure of the save.
        Bytes = ColdCall("1,000 operations saved", "BM_Undo_Save", [&] {
            TXBSDoc doc;
            U.SaveTo(doc.NodeNew("Undo"));
            return doc.RawByteStr();
        });
    }
};

THistory &History()
{
    static THistory h;
    return h;
}

void BM_Undo_Save(benchmark::State &state)
{
    THistory &h = History();
    QByteArray out;
    auto work = [&] {
        TXBSDoc doc;
        h.U.SaveTo(doc.NodeNew("Undo"));
        out = doc.RawByteStr();
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, out == h.Bytes, "same bytes");
}

// The bare document write of the same section: its nodes made one by one
// through the document (names, values), then the bytes.
void CopyTree(const TXBSNode *Src, TXBSNode *Dst)
{
    for (int i = 0; i < Src->Count(); ++i) {
        const TXBSNode *c = Src->GetNode(i);
        TXBSNode *n = Dst->NodeNew(c->Name());
        if (c->VarType() != varEmpty)
            n->SetValue(c->Value());
        CopyTree(c, n);
    }
}

void BM_XBS_Write(benchmark::State &state)
{
    THistory &h = History();
    TXBSDoc src;
    src.SetRawByteStr(h.Bytes);
    QByteArray out;
    auto work = [&] {
        TXBSDoc doc;
        CopyTree(&src, &doc);
        out = doc.RawByteStr();
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, out == h.Bytes, "same bytes");
}

// Only the bytes of the built tree: what the document itself adds.
void BM_XBS_Serialize(benchmark::State &state)
{
    THistory &h = History();
    TXBSDoc doc;
    doc.SetRawByteStr(h.Bytes);
    QByteArray out;
    auto work = [&] { out = doc.RawByteStr(); };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, out == h.Bytes, "same bytes");
}

void BM_Undo_Load(benchmark::State &state)
{
    THistory &h = History();
    TUndo3D u(&h.DS);
    auto work = [&] {
        TXBSDoc doc;
        doc.SetRawByteStr(h.Bytes);
        u.LoadFrom(doc.FindNode("Undo"));
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, u.OpCount() == h.U.OpCount(), "all operations read");
}

// Every value of a tree read out, as a reader of the section does.
int ReadTree(const TXBSNode *N)
{
    int n = 0;
    for (int i = 0; i < N->Count(); ++i) {
        const TXBSNode *c = N->GetNode(i);
        n += c->Value().IsEmpty() ? 0 : 1;
        n += ReadTree(c);
    }
    return n;
}

// The bare document read of the same bytes: parsed, every value read out.
void BM_XBS_Read(benchmark::State &state)
{
    THistory &h = History();
    int count = 0;
    auto work = [&] {
        TXBSDoc doc;
        doc.SetRawByteStr(h.Bytes);
        count = ReadTree(&doc);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, count > h.U.OpCount(), "all values read");
}

// Only the parse of the bytes into a tree.
void BM_XBS_Parse(benchmark::State &state)
{
    THistory &h = History();
    int count = 0;
    auto work = [&] {
        TXBSDoc doc;
        doc.SetRawByteStr(h.Bytes);
        count = doc.FindNode("Undo")->FindNode("Operations")->Count();
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, count == h.U.OpCount(), "all operations read");
}

void BM_PropertyValue(benchmark::State &state)
{
    TDesigner3D ds;
    TObjectProperty p(&PosX);
    for (int i = 0; i < kObjects; ++i) {
        auto *o = TObject3D::CreateOwned<TObject3D>(ds.Model());
        o->SetPositionX(i % 2 ? 5.0 : 5.0004);
        p.Add(o);
    }
    Variant v;
    auto work = [&] { v = p.Value(); };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, v.IsFloat(), "one combined value");
}

} // namespace

BENCHMARK(BM_UndoRedoMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Undo_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Undo_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_Serialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyValue)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegisterKernel3DClasses();
    TRegisteredPropertiesList::Instance().RegisterProperty(&PosX);
    std::printf("history: %d operations, %lld bytes\n", History().U.OpCount(),
                static_cast<long long>(History().Bytes.size()));
    {
        TUndo3D u(&History().DS);
        ColdCall("1,000 operations loaded", "BM_Undo_Load", [&] {
            TXBSDoc doc;
            doc.SetRawByteStr(History().Bytes);
            u.LoadFrom(doc.FindNode("Undo"));
        });
        if (u.OpCount() != History().U.OpCount())
            return 1;
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        // Each iteration undoes and redoes every move: 2,000 steps.
        const double step = r.Time("BM_UndoRedoMoves") / (2.0 * kSteps);
        if (step > 0)
            std::printf("%-48s %.3g us (goal <= 100 us) %s\n", "one move undone or redone", step * 1000,
                        step <= 0.1 ? "ok" : "ABOVE GOAL");
        PrintTimeRatio(r, "1,000 operations saved vs bare XBS write", "BM_Undo_Save", "BM_XBS_Write", 2.0);
        PrintTimeRatio(r, "1,000 operations loaded vs bare XBS read", "BM_Undo_Load", "BM_XBS_Read", 2.0);
        // Against the bytes alone (a tree already built / no value read): no goal.
        PrintTimeRatio(r, "saved vs serialising the built tree", "BM_Undo_Save", "BM_XBS_Serialize", 0);
        PrintTimeRatio(r, "loaded vs parsing the bytes", "BM_Undo_Load", "BM_XBS_Parse", 0);
        PrintTimeGoal(r, "combined value over 10,000 objects", "BM_PropertyValue", kFrameMs / 10, "ms");
    });
}
