// Furniture panels built on worker threads, as door previews build them:
// each thread with a designer of its own, all at once.
#include "../kernel3d/MeshChecks.h"

#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The triangle count shows a mesh divided differently, and the volume shows a changed shape that
// happens to keep the same count.
struct TPanelResult
{
    int Triangles = 0;
    double Volume = 0;
    bool operator==(const TPanelResult &) const = default;
};

// A banded, covered, profiled panel with grooves and pockets that cross.
TPanelResult BuildPanel(int Seed)
{
    TDesigner3D ds;
    auto p = TObject3D::Create<TFurnPanel>(&ds);
    T2DElemList c;
    // The outline is 601 wide for seed 1 and 602 for seed 2, so the two threads work towards
    // different volumes.
    c.AddRoundRect(0, 0, 600 + Seed, 400, 30);
    p->SetContour(c);
    p->SetThickness(16);
    p->Plastics().Add()->SetThickness(0.5);
    TFurnButt *b = p->Butts().Add();
    b->SetElemIndex(0);
    b->SetThickness(2);
    b = p->Butts().Add();
    b->SetElemIndex(2);
    auto prof = std::make_unique<T2DElemList>();
    prof->AddRectangle(T2DPoint{-3, 2}, T2DPoint{0.5, 14});
    // The profile is handed over by move, so prof must not be used after this.
    b->SetProfile(std::move(prof));
    for (int k = 0; k < 16; ++k) {
        TFurnCut *cut = p->Cuts().Add();
        // Every fourth cut (k = 0, 4, 8, 12) is a groove and the other twelve are round pockets.
        // Some overlap: pocket 3 is centred at x = 150 with radius 8 and reaches 158, while groove
        // 4 runs along x = 160 and starts at 156.
        if (k % 4) {
            cut->SetCutType(fctExtrusion);
            cut->Contour().AddCircle(60 + 30 * k, 60 + 10 * (k % 3), 8);
            cut->SetThickness(-5);
        } else {
            cut->Trajectory().AddLine(40 + 30 * k, 40, 40 + 30 * k, 360);
            cut->Contour().AddRectangle(T2DPoint{-4, 12}, T2DPoint{4, 20});
        }
    }
    p->Build();
    return {p->TriCount(), meshcheck::MeshVolume({p.get()})};
}

} // namespace

TEST(PanelThreads, PanelsBuildOnWorkerThreadsAsAlone)
{
    const TPanelResult alone[2] = {BuildPanel(1), BuildPanel(2)};
    ASSERT_GT(alone[0].Triangles, 0);
    TPanelResult together[2][3];
    std::atomic<int> ready{0};
    auto run = [&](int Index) {
        // Each thread reports in and waits for the other, so that neither finishes its builds
        // before the second has started. Exactly two threads must run this, as one alone would
        // wait forever.
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        // Each thread fills only its own row, and seed Index + 1 matches the reference
        // alone[Index].
        for (TPanelResult &r : together[Index])
            r = BuildPanel(Index + 1);
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    for (int t = 0; t < 2; ++t)
        for (const TPanelResult &r : together[t]) {
            EXPECT_EQ(r.Triangles, alone[t].Triangles) << "thread " << t;
            EXPECT_DOUBLE_EQ(r.Volume, alone[t].Volume) << "thread " << t;
        }
}
