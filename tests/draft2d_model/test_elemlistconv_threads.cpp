// Drafting elements converted to element lists and back, and fragment files
// read into lists, on four threads at once, as the preview's build threads
// do (run under ThreadSanitizer in the threads suite): each gives the result
// of a conversion made alone.
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/typeStruct.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

void Flatten(const T2DElemList &L, std::vector<double> &Out)
{
    for (const T2DElement *e : L) {
        Out.push_back(e->ElType());
        Out.push_back(e->Color());
        if (e->IsList()) {
            Flatten(e->AsList(), Out);
            continue;
        }
        T2DPoint a, b;
        e->Gabarits(a, b);
        Out.insert(Out.end(), {a.x, a.y, b.x, b.y});
        if (e->IsArc())
            Out.push_back(e->AsArc().ArcDir);
    }
}

// A layer of blocks of lines, arcs and circles, by layer or coloured,
// through a nested list, back into drafting elements in the thread's colour
// of line type 1, and into a flat list again.
std::vector<double> ConvertWork(int Seed, const QString &Fragment)
{
    TDraftState &s = DraftState();
    s.DrawOff = true;
    s.LineTypeColors[1] = {uint32_t(0x100 * (Seed + 1)), false};
    TOblBufer layer(1);
    for (int b = 0; b < 30; ++b) {
        auto blk = std::make_unique<TBlock>(TPColor{0, true}, "b", false);
        for (int i = 0; i < 20; ++i) {
            const double x = Seed * 1000 + b * 20 + i;
            const TPColor c = i % 2 ? TPColor{0, true} : TPColor{uint32_t(i), false};
            blk->Structur.Add(std::make_unique<TLin>(c, 1, 0, 0, -1, LIN{{x, 0}, {x, 1.0 + i}}));
            blk->Structur.Add(std::make_unique<TDug>(c, 1, 0, 0, -1, DUGA{i % 3 == 0, {x + 1, 0}, {x, 1}, {x, 0}}));
            blk->Structur.Add(std::make_unique<TOkr>(c, i % 4 ? 1 : 2, 0, OKR{{x, x}, 1.0 + i}));
        }
        layer.Add(std::move(blk));
    }
    std::vector<double> out;
    T2DElemList nested;
    OblToElemList(layer, nested, true, true);
    Flatten(nested, out);
    TOblBufer back(1);
    ElemListToObl(&back, nested, 1, NoElementColor);
    T2DElemList flat;
    OblToElemList(back, flat, false, false);
    Flatten(flat, out);
    T2DElemList frg;
    EXPECT_TRUE(FragmentToElemList(Fragment, frg, Seed % 2 == 0));
    EXPECT_EQ(frg.Count(), Seed % 2 == 0 ? 67 : 101);   // main lines only: a third are thin
    Flatten(frg, out);
    return out;
}

// A fragment of lines of two line types and an arc about the base point.
QString WriteFragment(const QTemporaryDir &Dir)
{
    const QString name = Dir.filePath("section.frw");
    TDraftState &s = DraftState();
    TDraftValueScope<bool> off(s.DrawOff, true);
    TDraftValueScope<Pnt> base(s.KomPoints[3], Pnt{10, 20});
    TOblBufer frg(TempLayerNumber);
    for (int i = 0; i < 100; ++i)
        frg.Add(std::make_unique<TLin>(TPColor{0, true}, i % 3 ? 1 : 2, 0, 0, -1, LIN{{10.0 + i, 20}, {11.0 + i, 25}}));
    frg.Add(std::make_unique<TDug>(TPColor{0xFF, false}, 1, 0, 0, -1, DUGA{true, {20, 20}, {0, 20}, {10, 20}}));
    TRWFiles::WriteFrgToFile(frg, name);
    return name;
}

TEST(ElemListConvThreads, FourThreadsAsEachAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fragment = WriteFragment(dir);
    std::vector<double> alone[4], together[4];
    for (int i = 0; i < 4; ++i) {
        std::thread t([&, i] { alone[i] = ConvertWork(i, fragment); });
        t.join();
    }
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < 4)
                std::this_thread::yield();
            for (int k = 0; k < 3; ++k) {
                together[i] = ConvertWork(i, fragment);
                if (together[i] != alone[i])
                    break;
            }
        });
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(alone[i].size(), 500u);
        EXPECT_EQ(together[i], alone[i]);
    }
}

} // namespace
