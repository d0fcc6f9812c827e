// Documents built, transformed, edited and undone on two threads at once
// (run under ThreadSanitizer in the threads suite).
#include <gtest/gtest.h>

#include "DraftFixtures.h"

#include <thread>

namespace {

// A document's lines after a placement, a deletion and undoing both, with
// a highlight and grips on the way; the layer's x coordinates in order.
std::vector<double> DraftWork(int Seed)
{
    TRecordingHooks hooks;
    TDraftHooksScope scope(&hooks);
    TOblOkn doc(QString(), 1 + Seed);
    doc.Activate();
    TOblBufer &layer = *doc.GetBufer(1);
    for (int i = 0; i < 200; ++i)
        layer.Add(MakeLine(i + Seed, 0, i, 1));
    TempBufer().CopyObl(layer);
    doc.OblOtkat->CountOtkat = 1;
    TransformTempBufer({1000, 0}, {0, 0}, true, 0.5, 2);
    TempBufer().AllClear();

    doc.OblOtkat->CountOtkat = 2;
    doc.OblOtkat->Open();
    for (int i = 150; i > 0; i -= 3)
        layer.Delete(i);
    doc.OblOtkat->AddCount();
    doc.OblOtkat->es = false;
    layer.Zaswet(0, true);
    ShapeList().Add({1, 1});
    ShapeList().Cleer();

    std::vector<double> xs;
    for (int i = 0; i < layer.Count(); ++i)
        xs.push_back(LineAt(layer, i).xl2());
    doc.OblOtkat->Get();   // the deletion
    doc.OblOtkat->Get();   // the placement, as one group
    for (int i = 0; i < layer.Count(); ++i)
        xs.push_back(LineAt(layer, i).xl1());
    doc.OblVozwrat->Verni();
    xs.push_back(layer.Count());
    return xs;
}

std::vector<double> OnThread(int Seed)
{
    std::vector<double> r;
    std::thread t([&] { r = DraftWork(Seed); });
    t.join();
    return r;
}

TEST(DraftThreads, TwoDocumentsAtOnceAsEachAlone)
{
    const std::vector<double> alone[2] = {OnThread(0), OnThread(1)};
    ASSERT_EQ(alone[0].back(), 201);   // one redo step: one line back
    std::vector<double> together[2];
    std::atomic<int> ready{0};
    auto run = [&](int i) {
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        together[i] = DraftWork(i);
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_EQ(together[0], alone[0]);
    EXPECT_EQ(together[1], alone[1]);
}

} // namespace
