// Door previews as the preview window runs them: each update starts a thread
// of its own that copies the design it is given, builds it into a model of
// its own with the door maker and keeps its own progress and setup errors,
// while the main thread goes on editing its copy of the design and starting
// further updates. Every result must equal the one the same copy gives when
// built alone; under ThreadSanitizer any state the builds share without a
// lock shows as a race. The window itself then does the same with its build
// threads, its progress reports and the hand-over of the latest build.
#include "doors/DoorsMaker.h"

#include "app/FormDoorPreview.h"
#include "doors/DoorsDoorPanels.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Kernel3D.h"
#include "editing/Control3D.h"

#include <QCheckBox>
#include <QProgressBar>

#include "../doors/DoorKindSamples.h"
#include "EventLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <thread>
#include <vector>

namespace {

struct TPreviewResult
{
    QByteArray Document;
    int Reports = 0;
    int Stages = 0;
    int Errors = 0;
    bool operator==(const TPreviewResult &) const = default;
};

void CountStage(void *Count, TObject *)
{
    ++*static_cast<int *>(Count);
}

// The model as a document, the fittings' random identities numbered instead.
QByteArray ModelDocument(TDesigner3D &DS)
{
    int id = 0;
    for (TObject3D *o : DS.Model()->Enumerate(TFastener::StaticClass()))
        static_cast<TFastener *>(o)->SetFastID(++id);
    TXBS3D doc(&DS);
    doc.SaveList(DS.Model(), doc.ModelNode());
    return doc.RawByteStr();
}

// The work of one preview thread; the model is left in DS.
TPreviewResult BuildPreview(const TDrParamsCustom &Given, TDesigner3D &ds)
{
    TPreviewResult r;
    const std::unique_ptr<TDrParamsCustom> own = Given.MakeCopy();
    TDoorSetupErrorList errors;
    TDoorsMaker maker;
    maker.Owner = ds.Model();
    TDoorKindSamples::HandPreview(maker, own.get());
    maker.OnProgress = [&r](double, bool &, const QString &) { ++r.Reports; };
    maker.OnNextProgress = TNotifyEvent::FromFunction(CountStage, &r.Stages);
    maker.SetupErrorList = &errors;
    maker.DeleteGabPanels = false;
    maker.MakeDoorsPreview(TRange3d{{0, 0, 0}, {900, 2000, 600}});
    r.Errors = errors.Count();
    r.Document = ModelDocument(ds);
    return r;
}

TPreviewResult BuildPreview(const TDrParamsCustom &Given)
{
    TDesigner3D ds;
    return BuildPreview(Given, ds);
}

// The user's next edit of the design.
void Edit(TDoorParamsPanels &Design, int Step)
{
    Design.SetName(QStringLiteral("Дверь %1").arg(Step));
    Design.Material()->SetThickness(16 + Step % 4);
    Design.SetTextureOrientationVerical(Step % 2);
    Design.ButtTop()->SetThickness(0.5 + Step % 3);
    Design.SetParts(QStringList(Step % 3 + 1, QStringLiteral("Ручка")));
}

// Classes, triangles and materials of a model's meshes, in order.
std::vector<std::pair<QString, int>> Shape(const T3DObjectList *M)
{
    std::vector<std::pair<QString, int>> meshes;
    for (TObject3D *o : M->Enumerate(TTriMesh::StaticClass()))
        meshes.emplace_back(static_cast<TTriMesh *>(o)->MaterialName(), static_cast<TTriMesh *>(o)->TriCount());
    return meshes;
}

// The user's next edit of a design of any kind: its name, and a value its
// build reads.
void EditKind(TDrParamsCustom &Design, int Step)
{
    Design.SetName(QStringLiteral("Конструкция %1").arg(Step));
    if (auto *p = qobject_cast<TDoorParamsPanels *>(&Design))
        p->Material()->SetThickness(16 + Step % 4);
    else if (auto *f = qobject_cast<TDoorParamsCombo *>(&Design))
        f->FrameType = TDoorParamsCombo::TDoorParamsComboFrameType(Step % 5);
    else if (auto *c = qobject_cast<TDoorParamsCutting *>(&Design))
        c->Doors()->GetDoor(0)->AddCutLine(T2DPoint{100.0 + Step, 0}, T2DPoint{100.0 + Step, 1000});
    else if (auto *h = qobject_cast<TRailParamsOpen *>(&Design))
        h->DoubleDoors = Step % 2;
    else if (auto *r = qobject_cast<TRailParamsSlide *>(&Design))
        r->DoorPositions()->SetSize(2 + Step % 3);
}

} // namespace

// A preview of each of the five kinds at once, each on a thread of its own,
// while the main thread edits the designs; each gives what its copy gives
// built alone, and what it built survives the window's hand-over copy.
TEST(DoorPreviews, EveryKindBuildsOnAWorkerThreadWhileItsDesignIsEdited)
{
    RegisterDoorClasses();
    TDoorKindSamples samples;
    const std::vector<const TDrParamsCustom *> kinds = samples.All();
    std::vector<std::unique_ptr<TDrParamsCustom>> handed;
    std::vector<TPreviewResult> results(kinds.size());
    std::vector<std::thread> threads;
    for (size_t k = 0; k < kinds.size(); ++k) {
        handed.push_back(kinds[k]->MakeCopy());
        threads.emplace_back([&results, k, given = handed.back().get()] { results[k] = BuildPreview(*given); });
    }
    for (int step = 0; step < 10; ++step)
        for (const TDrParamsCustom *k : kinds) {
            auto *design = const_cast<TDrParamsCustom *>(k);
            EditKind(*design, step);
            const std::unique_ptr<TDrParamsCustom> copy = design->MakeCopy();
            ASSERT_TRUE(TDrParamsCustom::DoorsEqual(copy.get(), design));
        }
    for (std::thread &t : threads)
        t.join();

    for (size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(TDoorKindSamples::Name(int(k)));
        TDesigner3D built;
        const TPreviewResult alone = BuildPreview(*handed[k], built);
        EXPECT_EQ(results[k], alone);
        EXPECT_EQ(alone.Stages, 1);
        // The niche's four panels and the kind's own bodies survive the
        // hand-over, each of its class and name and drawn (it colours them by
        // class, and the view's own accuracy may draw arcs finer).
        const auto bodies = [](const TModel3D *M) {
            std::vector<std::tuple<std::string, QString, bool>> r;
            for (TObject3D *o : M->Enumerate(TTriMesh::StaticClass()))
                r.emplace_back(typeid(*o).name(), o->Name(), static_cast<TTriMesh *>(o)->TriCount() > 0);
            return r;
        };
        const auto made = bodies(built.Model());
        EXPECT_GT(made.size(), 4u);
        TDesigner3D view;
        TakePreviewModel(built.Model(), view);
        EXPECT_EQ(bodies(view.Model()), made);
    }
}

TEST(DoorPreviews, BuildOnWorkerThreadsWhileTheDesignIsEdited)
{
    RegisterDoorClasses();
    TDoorParamsPanels design;
    design.SetDefaults();
    for (TFurnButt *b : {design.ButtLeft(), design.ButtRight(), design.ButtTop(), design.ButtBottom()}) {
        b->SetMaterial(QStringLiteral("Кромка 2"));
        b->SetThickness(2);
    }

    constexpr int Updates = 4;
    std::vector<std::unique_ptr<TDrParamsCustom>> handed;
    std::vector<TPreviewResult> results(Updates);
    std::vector<std::thread> threads;
    for (int i = 0; i < Updates; ++i) {
        Edit(design, i);
        // The window hands each build a copy of its own.
        handed.push_back(design.MakeCopy());
        threads.emplace_back([&results, i, given = handed.back().get()] { results[size_t(i)] = BuildPreview(*given); });
    }
    // Editing goes on while they build.
    for (int i = Updates; i < Updates + 20; ++i) {
        Edit(design, i);
        const std::unique_ptr<TDrParamsCustom> copy = design.MakeCopy();
        ASSERT_TRUE(TDrParamsCustom::DoorsEqual(copy.get(), &design));
    }
    for (std::thread &t : threads)
        t.join();

    for (int i = 0; i < Updates; ++i) {
        SCOPED_TRACE(i);
        const TPreviewResult alone = BuildPreview(*handed[size_t(i)]);
        EXPECT_EQ(results[size_t(i)], alone);
        EXPECT_EQ(alone.Reports, 2);
        EXPECT_EQ(alone.Stages, 1);
        if (i > 0) {
            EXPECT_NE(results[size_t(i)].Document, results[size_t(i) - 1].Document);
        }
    }
}

TEST(DoorPreviews, TheWindowShowsTheLatestUpdateWhileTheDesignIsEdited)
{
    RegisterDoorClasses();
    TDoorParamsPanels design;
    design.SetDefaults();
    TFormPreviewDoor w(nullptr);

    // Updates follow each other faster than the builds end; the design is
    // edited between them and while they build. Halfway, one build is shown
    // while the later ones run.
    constexpr int Updates = 6;
    std::unique_ptr<TDrParamsCustom> last;
    for (int i = 0; i < Updates; ++i) {
        Edit(design, i);
        w.UpdateDoor(&design, nullptr);
        last = design.MakeCopy();
        Edit(design, i + 10);
        if (i == Updates / 2) {
            ASSERT_TRUE(PumpUntil([&] { return w.ShownGeneration() > 0; }, 20000));
        }
    }
    for (int i = Updates; i < Updates + 20; ++i) {
        Edit(design, i);
        const std::unique_ptr<TDrParamsCustom> copy = design.MakeCopy();
        ASSERT_TRUE(TDrParamsCustom::DoorsEqual(copy.get(), &design));
    }
    ASSERT_TRUE(PumpUntil([&] { return w.RunningBuilds() == 0; }, 30000));
    EXPECT_EQ(w.ShownGeneration(), w.Generation());
    EXPECT_EQ(w.ProgressBar->value(), 0);

    // The view holds what the latest update's copy gives built alone and
    // handed over the same way.
    TDesigner3D built;
    const TPreviewResult alone = BuildPreview(*last, built);
    TDesigner3D view;
    TakePreviewModel(built.Model(), view);
    // Identities differ (the view has taken earlier builds); classes,
    // triangles and materials do not.
    EXPECT_EQ(Shape(w.Control()->Model()), Shape(view.Model()));
    int fittings = 0;
    for (TObject3D *o : w.Control()->Model()->Enumerate(TFastener::StaticClass()))
        fittings += o != nullptr;
    EXPECT_EQ(fittings, (Updates - 1) % 3 + 1);
    EXPECT_EQ(w.SetupErrorList().Count(), alone.Errors);
    // The door of the latest update's thickness among the niche's 16 mm panels.
    int doors = 0;
    for (TObject3D *o : w.Control()->Model()->Enumerate(TFurnPanel::StaticClass()))
        doors += static_cast<TFurnPanel *>(o)->Thickness() == 16 + (Updates - 1) % 4;
    EXPECT_EQ(doors, 1);
}
