// The element store under the layers: elements that outlive the thread that
// made them or are freed on another one, elements freed and made while a
// thread ends, blocks kept by a thread given back, and layers large enough
// for the store's large blocks and lists, read and written again; the
// readers over streams not in memory.
#include "draft2d/model/ElemStore.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define TV_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_TEST_LEAK_CHECK 1
#endif
#endif
#ifdef TV_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include "DraftFixtures.h"
#include "RWFixtures.h"

namespace {

using ElemStoreTest = DraftModelTest;

LIN LineNo(int I)
{
    return LIN{{double(I % 500), double(I / 500)}, {double(I % 500) + 3, double(I / 500) + 1}};
}

std::unique_ptr<TOblBufer> Lines(int N)
{
    auto l = std::make_unique<TOblBufer>(1);
    for (int i = 0; i < N; ++i)
        AddLin(l.get(), TPColor{uint32_t(i), false}, 1, 0, 0, 0, LineNo(i));
    return l;
}

// Every line where Lines(N) put it.
void ExpectLines(const TOblBufer &L, int N)
{
    ASSERT_EQ(L.Count(), N);
    for (int i = 0; i < N; ++i) {
        const auto *e = dynamic_cast<const TLin *>(L.Items(i));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->Tli.pl1, LineNo(i).pl1) << i;
        EXPECT_EQ(e->Tli.pl2, LineNo(i).pl2) << i;
        EXPECT_EQ(e->ColorEl.Color, uint32_t(i)) << i;
    }
}

TEST_F(ElemStoreTest, ElementsOutliveTheirThreadAndAreFreedOnAnyThread)
{
    // Made on a thread that ends before they are used and freed here
    // (more than one large block's worth, so that blocks of both sizes are
    // left with live elements when the thread's store goes).
    std::unique_ptr<TOblBufer> made;
    std::thread([&] { made = Lines(30000); }).join();
    ExpectLines(*made, 30000);

    // Made here, freed on another thread while this one goes on cutting
    // from the same block.
    std::unique_ptr<TOblBufer> first = Lines(100), second;
    std::thread([&] { first.reset(); }).join();
    second = Lines(100);
    ExpectLines(*second, 100);
    std::thread([&] { made.reset(); }).join();
    second.reset();
    ExpectLines(*Lines(5000), 5000);
}

// A thread filling its blocks with elements it frees each time: blocks cut
// again once empty still go when their elements do (the leak check at the
// end of the run sees any that would not).
TEST_F(ElemStoreTest, BlocksCutAgainAreLetGoWithTheirElements)
{
    std::thread([] {
        // Each freed before the next is made: a block is full of freed
        // elements each time the thread needs a new one.
        for (int i = 0; i < 3000; ++i)
            ExpectLines(*Lines(1), 1);
        for (int round = 0; round < 5; ++round)
            ExpectLines(*Lines(1000 + 37 * round), 1000 + 37 * round);
    }).join();
}

// A layer of a thread-local object made before the thread's store: its
// elements are freed, and a new one made, after the store has gone.
struct TLateLayer
{
    std::unique_ptr<TOblBufer> Layer;
    ~TLateLayer()
    {
        if (!Layer)
            return;
        AddLin(Layer.get(), TPColor{}, 1, 0, 0, 0, LineNo(7));
        Layer.reset();
    }
};
thread_local TLateLayer LateLayer;

TEST_F(ElemStoreTest, ElementsFreedAndMadeAfterTheThreadsStoreIsGone)
{
    bool made = false;
    std::thread([&] {
        // The thread's drafting state first, then the layer's holder, then
        // the store (with the first element): they go in reverse order.
        DraftState();
        TLateLayer &late = LateLayer;
        late.Layer = std::make_unique<TOblBufer>(1);
        for (int i = 0; i < 1000; ++i)
            AddLin(late.Layer.get(), TPColor{}, 1, 0, 0, 0, LineNo(i));
        made = late.Layer->Count() == 1000;
    }).join();
    EXPECT_TRUE(made);
}

// A large list is looked for among the blocks the thread keeps, past the
// small ones, whose links stay unreadable to the address checker.
TEST_F(ElemStoreTest, LargeListsTakenPastKeptSmallBlocks)
{
    std::thread([] {
        Lines(3000).reset();   // small blocks emptied: kept by the thread
        for (int round = 0; round < 2; ++round) {
            void *p = ElemStore::AllocateList(ElemStore::MinListBytes);
            std::memset(p, round, ElemStore::MinListBytes);
            ElemStore::FreeList(p, ElemStore::MinListBytes);
        }
        ExpectLines(*Lines(3000), 3000);
    }).join();
}

// A thread that gives back the blocks it keeps (its documents closed) keeps
// the elements still alive, in its current block too, and makes its next
// ones in fresh blocks; the block of the live ones goes with them (the leak
// check at the end of the run sees it if not).
TEST_F(ElemStoreTest, KeptBlocksGivenBackSpareTheLiveElements)
{
    std::thread([] {
        std::unique_ptr<TOblBufer> gone = Lines(30000);
        std::unique_ptr<TOblBufer> alive = Lines(100);
        gone.reset();
        EXPECT_GT(ElemStore::KeptBytes(), 0u);
        ElemStore::ReleaseKept();
        EXPECT_EQ(ElemStore::KeptBytes(), 0u);
        ExpectLines(*alive, 100);
        ExpectLines(*Lines(5000), 5000);
        alive.reset();
        ElemStore::ReleaseKept();
        EXPECT_EQ(ElemStore::KeptBytes(), 0u);
    }).join();
}

#ifdef TV_TEST_LEAK_CHECK
// Exits with a bit set for each check that fails: the kept blocks of a
// living thread reported, a lost element not reported, or the process not
// clean once it is freed.
[[noreturn]] static void LeakChecksOfTheStore()
{
    int failed = 0;
    std::thread([&failed] {
        Lines(3000).reset();   // a chain of emptied small blocks, kept
        if (__lsan_do_recoverable_leak_check() != 0)
            failed |= 1;
    }).join();

    // One element lost by a thread that then ends (its pointer kept where
    // the checker does not read it).
    constexpr uintptr_t mask = 0x5a5a5a5a5a5a5a5a;
    uintptr_t hidden = 0;
    std::thread([&hidden] {
        hidden = reinterpret_cast<uintptr_t>(ElemStore::Allocate(64)) ^ mask;
        Lines(3000).reset();
    }).join();
    if (__lsan_do_recoverable_leak_check() == 0)
        failed |= 2;
    ElemStore::Free(reinterpret_cast<void *>(hidden ^ mask), 64);
    if (__lsan_do_recoverable_leak_check() != 0)
        failed |= 4;
    std::_Exit(failed);
}
#endif

// The blocks a thread keeps are in sight of the leak checker, and an
// element nobody holds is still found. Checked in a process of its own,
// where nothing else is in hand; the leak report it prints is expected.
TEST_F(ElemStoreTest, KeptBlocksAreSeenByTheLeakCheckerLostElementsAreNot)
{
#ifndef TV_TEST_LEAK_CHECK
    GTEST_SKIP() << "no leak checker in this build";
#else
    if (const char *o = std::getenv("ASAN_OPTIONS"); o && std::strstr(o, "detect_leaks=0"))
        GTEST_SKIP() << "leak checking is off";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LeakChecksOfTheStore(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(ElemStoreTest, LargeLayersEditedReadAndWrittenAgain)
{
    // Enough elements for large blocks and a list beyond MinListBytes.
    constexpr int N = 40000;
    static_assert(N * sizeof(void *) > ElemStore::MinListBytes);
    std::unique_ptr<TOblBufer> l = Lines(N);
    std::vector<std::unique_ptr<TElement>> out = l->TakeOutRange(100, 300);
    ASSERT_EQ(out.size(), 300u);
    ASSERT_EQ(l->Count(), N - 300);
    for (int i = 0; i < 300; ++i)
        l->Insert(100 + i, std::move(out[size_t(i)]));
    ExpectLines(*l, N);

    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TOblOkn doc(QString(), 1);
    TOblBufer &layer = *doc.Items(1)->Items(1);
    for (int i = 0; i < N; ++i) {
        const LIN s = LineNo(i);
        if (i % 3 == 0)
            AddLin(&layer, TPColor{uint32_t(i), false}, uint16_t(i % 9), 1, 2, 0.5, s);
        else if (i % 3 == 1)
            AddOkr(&layer, TPColor{uint32_t(i), false}, 8, 0.7, OKR{s.pl1, 2.5});
        else
            AddDug(&layer, TPColor{uint32_t(i), false}, 1, 0, 0, 0, DUGA{i % 2 == 0, s.pl1, s.pl2, {s.pl1.xp, s.pl2.yp}});
    }
    TMemoryStream first;
    TVtStreamWrapper w(&first);
    TRWFiles::WriteOblToStream(doc, w);
    const QByteArray bytes = first.ToByteArray();
    // Read twice: the second read takes the blocks the first one left.
    for (int round = 0; round < 2; ++round) {
        TOblOkn back(QString(), 1);
        TStringStream in(bytes);
        ASSERT_TRUE(TRWFiles::ReadLDWFromStream(in, &back)) << DraftState().PendingError.toStdString();
        ASSERT_EQ(back.Items(1)->Items(1)->Count(), N);
        TMemoryStream again;
        TVtStreamWrapper w2(&again);
        TRWFiles::WriteOblToStream(back, w2);
        EXPECT_TRUE(again.ToByteArray() == bytes) << round;
    }
}

// Records that a panel record ends (no panel model is registered here to
// read it), then more: a record stream read from a file reads what one in
// memory reads and is left where the memory one is (after the panel
// record's header).
TEST_F(ElemStoreTest, RecordStreamsOutsideMemoryReadAsInMemory)
{
    TBytes b;
    LineRec(b, 1, 0, 0x0000FF, 0, 0, 5, 0);
    Rec(b, 2, 39).U16(1).F64(0).I32(0x00FF00).U8(0).Pt(1, 2).F64(3);
    const int64_t unknownEnd = b.B.size() + 6;
    Rec(b, 20, 0);
    LineRec(b, 1, 0, 0, 0, 0, 7, 0);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("records.bin"));
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer(b.B.constData(), b.B.size());
    }

    TOblBufer fromMemory(TempLayerNumber), fromFile(TempLayerNumber);
    TStringStream ms(b.B);
    TVtStreamWrapper m(&ms);
    ASSERT_TRUE(TRWFiles::ReadOblFromStream(m, fromMemory, 100));
    TFileStream fs(name, fmOpenRead);
    TVtStreamWrapper f(&fs);
    ASSERT_TRUE(TRWFiles::ReadOblFromStream(f, fromFile, 100));
    EXPECT_EQ(ms.Position(), unknownEnd);
    EXPECT_EQ(fs.Position(), unknownEnd);
    ASSERT_EQ(fromFile.Count(), 2);
    ASSERT_EQ(fromMemory.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fromFile.Items(i)->nom, fromMemory.Items(i)->nom);
        EXPECT_EQ(fromFile.Items(i)->ColorEl, fromMemory.Items(i)->ColorEl);
    }
    const auto *o = dynamic_cast<const TOkr *>(fromFile.Items(1));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->TOk.pl1, (Pnt{1, 2}));
    EXPECT_EQ(o->TOk.RO, 3);
}

} // namespace
