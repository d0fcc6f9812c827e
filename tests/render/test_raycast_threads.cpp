// The ray caster's workers together: every processor's worker over one tree,
// shadow-map texels filled on first use, supersampling passes, and a
// stop while the workers run (also built under ThreadSanitizer).
#include "RayCastFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

void ShadowedScene(TFakeView &V)
{
    FloorAndBlock(V, Colour(V.Designer, "f", 0xE0E0E0), Colour(V.Designer, "b", 0x2020E0));
    Light(V, {-60, -40, 90}, lsOmni, stShadowMap, 0.4);
    Light(V, {60, -40, 90}, lsSpot, stRayTrace, 0.2)->SetDirection({-6, 4, -9});
}

TEST(RayCastThreads, EveryWorkerGivesTheOneWorkerPicture)
{
    TFakeView one(96, 72), all(96, 72);
    ShadowedScene(one);
    ShadowedScene(all);
    const std::vector<uint32_t> a = Render(one, 1);
    const std::vector<uint32_t> b = Render(all, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(all.Log.filter(QStringLiteral("Thread finished")).size(), std::max(1, TRayCastScene::CPUCount()));
}

// Enough triangles that the records are prepared in pieces and the tree is
// built in tasks, on the render's four workers: the same picture as on one.
TEST(RayCastThreads, ALargeSceneIsPreparedAndBuiltOnTheWorkers)
{
    const auto scene = [](TFakeView &V) {
        TMaterial *m = Colour(V.Designer, "t", 0x30A0E0);
        auto *mesh = TObject3D::CreateOwned<TTriMesh>(V.Designer.Model());
        TTriangleList *l = mesh->NewTriList(m);
        for (int i = 0; i < 110; ++i)
            for (int j = 0; j < 100; ++j)
                l->AddRect({i - 55.0, j - 50.0, double((i * 7 + j * 3) % 5)}, {1, 0, 0}, {0, 1, 0}, false, false);
        mesh->SizeChanged();
        V.Designer.SetAngleX(-35);
        V.Designer.ViewAll(-1, false);
        Light(V, {-60, -40, 90}, lsOmni, stRayTrace, 0.4);
    };
    TFakeView one(GW, GH), four(GW, GH);
    scene(one);
    scene(four);
    const std::vector<uint32_t> a = Render(one, 1, false);
    const std::vector<uint32_t> b = Render(four, 4, false);
    EXPECT_EQ(a, b);
    // Something was drawn: the mesh's steps in several shades.
    EXPECT_GT(std::set<uint32_t>(a.begin(), a.end()).size(), 3u);
}

// Workers with next to nothing to do may be done before they are pinned to
// their processors; the thread that started them keeps every processor.
TEST(RayCastThreads, TheStartingThreadKeepsItsProcessors)
{
    const int before = TRayCastScene::CPUCount();
    for (int i = 0; i < 100; ++i) {
        TFakeView v(1, 1);
        FloorAndBlock(v, Colour(v.Designer, "f", 0xE0E0E0), Colour(v.Designer, "b", 0x2020E0));
        Render(v, 0, false);
        ASSERT_EQ(TRayCastScene::CPUCount(), before) << "render " << i;
    }
}

TEST(RayCastThreads, StopWhileTheWorkersRun)
{
    TFakeView v(160, 120);
    ShadowedScene(v);
    std::vector<int> progress;
    v.Scene = std::make_unique<TRayCastScene>(&v);
    v.Scene->ThreadCount = 4;
    v.Scene->OnProgress = T3DProgressEvent::FromFunction(
        [](void *P, int Value) { static_cast<std::vector<int> *>(P)->push_back(Value); }, &progress);
    v.Scene->AddObjects(v.Designer.Model(), IdentityMatrix);
    v.Scene->Trace();
    // The first progress report comes once a worker has taken a line.
    while (progress.empty() && v.Scene)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (v.Scene)
        v.Scene->Stop();
    v.Scene.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 101), 1);
    EXPECT_EQ(progress.back(), 101);
}

} // namespace
