/*
 * Runs a folder and file watcher against real temporary folders, and checks the two functions that
 * read and compare file states. The watcher notices changes on a worker thread and hands its calls
 * to the main thread, so a test changes the disk, pumps the event loop and then looks at a
 * counter. Because arming and delivery both take time, a positive check repeats its change until a
 * call comes, while a negative check first lets earlier calls run out and then compares the count
 * with that baseline. The state comparison is tested apart from the thread, with one changed field
 * at a time against each filter bit.
 */
#include "core/ThumbListView.h"

#include <gtest/gtest.h>

#include "EventLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Handler() hands out a pointer to this object, so the counter has to outlive the watcher. The
// tests declare it before the watcher, which makes it the later of the two to be destroyed.
struct TChangeCounter {
    int Changes = 0;
    bool OffMainThread = false;
    void Changed()
    {
        // Plain fields without a lock are enough while calls arrive on the main thread. The flag
        // stays set once a single call has come from another thread.
        ++Changes;
        if (std::this_thread::get_id() != MainThreadID())
            OffMainThread = true;
    }
    TDirThread::TDirEvent Handler() { return TDirThread::TDirEvent(this, &TChangeCounter::Changed); }
};

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failed open is
// recorded as a failure, but the calling test goes on.
void WriteFile(const QString &Name, const QByteArray &Data)
{
    QFile f(Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
}

// The watch is armed on the worker some time after construction; repeat a
// change until the first one is seen.
bool RepeatUntilSeen(const TChangeCounter &Counter, const std::function<void(int)> &Change)
{
    // Counts from the moment of the call, so the same counter can serve several phases of one
    // test.
    const int before = Counter.Changes;
    int round = 0;
    return PumpUntil([&] {
        if (Counter.Changes > before)
            return true;
        // The round number lets the change differ each time. A creation needs that: new0.txt is
        // created once, and writing it again would only rewrite it, so the next round makes
        // new1.txt.
        Change(round++);
        PumpFor(20);
        return Counter.Changes > before;
    });
}

// Lets the calls of earlier changes arrive (they come in bursts), so that a
// test can then tell that a further change caused none. Returns the count.
int Settle(const TChangeCounter &Counter)
{
    // Stops after a 60 ms pump that brought no further call, or after about a second if calls keep
    // coming.
    QElapsedTimer t;
    t.start();
    int last;
    do {
        last = Counter.Changes;
        PumpFor(60);
    } while (Counter.Changes != last && t.elapsed() < 1000);
    return Counter.Changes;
}

// ---------------------------------------------------------------------------

TEST(FileState, ChangeTestFollowsTheFilterBits)
{
    // The fields are filled in declaration order. Each case below sets one field to a value that
    // differs from this one, such as size 101 against 100, so an unexpected answer points at a
    // single field.
    const TFileState base{1, 100, 0, 0100644, 1000, 2000, 3000};
    struct Case {
        void (*change)(TFileState &);
        // 0xFFFFFFFF marks the file that vanished: it counts under any filter, even 0. The other
        // cases hold the one bit that must be set.
        uint32_t changedUnder;   // the filter bits under which it counts
        const char *what;
    };
    const Case cases[] = {
        {[](TFileState &s) { s = TFileState{}; }, 0xFFFFFFFF, "vanished"},
        {[](TFileState &s) { s.Attributes = 0100444; }, 0x4, "attributes"},
        {[](TFileState &s) { s.SizeLow = 101; }, 0x8, "size low"},
        {[](TFileState &s) { s.SizeHigh = 1; }, 0x8, "size high"},
        {[](TFileState &s) { s.LastWriteTime = 1001; }, 0x10, "last write"},
        {[](TFileState &s) { s.LastAccessTime = 3001; }, 0x20, "last access"},
        {[](TFileState &s) { s.CreationTime = 2001; }, 0x40, "creation"},
        {[](TFileState &) {}, 0, "nothing"},
    };
    for (const Case &c : cases) {
        TFileState changed = base;
        c.change(changed);
        for (const uint32_t bit : {0x0u, 0x1u, 0x2u, 0x4u, 0x8u, 0x10u, 0x20u, 0x40u, 0x100u}) {
            // For the attributes case (0x4), bit 0x4 gives 0x4 & 0x4 and expects a change, while
            // bit 0x8 gives 0 and expects none.
            const bool expected = c.changedUnder == 0xFFFFFFFF || (bit & c.changedUnder) != 0;
            EXPECT_EQ(FileStateChanged(base, changed, bit), expected) << c.what << " filter " << bit;
            // The comparison has to be symmetric: a file that appears counts just like one that
            // vanishes.
            EXPECT_EQ(FileStateChanged(changed, base, bit), expected) << c.what << " filter " << bit;
        }
        // 0x17F is all the bits of the loop together, so whatever differs from the base must show.
        EXPECT_EQ(FileStateChanged(base, changed, 0x17F), c.changedUnder != 0) << c.what;
    }
    const TFileState absent{};
    EXPECT_FALSE(FileStateChanged(absent, absent, 0x17F));
}

TEST(FileState, ReadsTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("a.bin"));
    const TFileState missing = GetFileState(name);
    EXPECT_EQ(missing.Exists, 0);
    EXPECT_EQ(missing.SizeLow, 0u);
    EXPECT_EQ(missing.LastWriteTime, 0u);
    EXPECT_EQ(GetFileState(QString()).Exists, 0);

    WriteFile(name, QByteArray(300, 'x'));
    const TFileState s = GetFileState(name);
    EXPECT_EQ(s.Exists, 1);
    EXPECT_EQ(s.SizeLow, 300u);
    EXPECT_EQ(s.SizeHigh, 0u);
    EXPECT_NE(s.LastWriteTime, 0u);
    // chmod alters the mode but leaves the modification time, which lets the two fields be told
    // apart.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0400), 0);
    const TFileState ro = GetFileState(name);
    EXPECT_NE(ro.Attributes, s.Attributes);
    EXPECT_EQ(ro.LastWriteTime, s.LastWriteTime);
}

TEST(DirThread, FolderOfFile)
{
    // The cut is at the last separator of either kind. A file directly under the root keeps the
    // slash as its folder, and a bare name has an empty folder.
    const struct {
        const char *file, *folder;
    } cases[] = {
        {"/a/b/c.txt", "/a/b"}, {"/c.txt", "/"}, {"c.txt", ""}, {"a\\b\\c.txt", "a\\b"}, {"/a/b\\c", "/a/b"},
        {"/a/b/", "/a/b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDirThread::FolderOfFile(QString::fromUtf8(c.file)), QString::fromUtf8(c.folder)) << c.file;
}

// ---------------------------------------------------------------------------

TEST(DirThread, FolderModeSeesNewFilesOnTheMainThread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TChangeCounter counter;
    TDirThread watcher(dir.path(), QString(), false, FILE_NOTIFY_CHANGE_FILE_NAME, counter.Handler());
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) {
        WriteFile(dir.filePath(QStringLiteral("new%1.txt").arg(i)), "x");
    }));
    EXPECT_FALSE(counter.OffMainThread);

    // A folder is not a file name: with only bit 0x1 its creation goes unseen.
    const int settled = Settle(counter);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // Time for an unwanted call to arrive; without pumping, the count could not change and the
    // check would prove nothing.
    PumpFor(100);
    EXPECT_EQ(counter.Changes, settled);
}

TEST(DirThread, SubtreeFollowsFoldersCreatedLater)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("old/deep")));
    TChangeCounter counter;
    // 0x53 is 0x40 + 0x10 + 0x02 + 0x01, so creation and last-write times count beside the name
    // bits.
    TDirThread watcher(dir.path(), QString(), true, 0x53, counter.Handler());
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) {
        WriteFile(dir.filePath(QStringLiteral("old/deep/f%1").arg(i)), "x");
    }));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("later/inner")));
    // Lets the calls caused by the new folders arrive before RepeatUntilSeen takes its starting
    // count.
    PumpFor(50);
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) {
        WriteFile(dir.filePath(QStringLiteral("later/inner/g%1").arg(i)), "x");
    }));
}

TEST(DirThread, SubtreeKeepsFollowingAMovedFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
    TChangeCounter counter;
    TDirThread watcher(dir.path(), QString(), true, FILE_NOTIFY_CHANGE_FILE_NAME, counter.Handler());
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) {
        WriteFile(dir.filePath(QStringLiteral("a/b/f%1").arg(i)), "x");
    }));
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("a"), QStringLiteral("c")));
    PumpFor(50);
    // A folder made inside the moved one must be found under its new path.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("c/b/new")));
    PumpFor(50);
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) {
        WriteFile(dir.filePath(QStringLiteral("c/b/new/g%1").arg(i)), "x");
    }));
}

TEST(DirThread, WithoutSubtreeSubfoldersAreNotWatched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    TChangeCounter counter;
    TDirThread watcher(dir.path(), QString(), false, FILE_NOTIFY_CHANGE_FILE_NAME, counter.Handler());
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) {
        WriteFile(dir.filePath(QStringLiteral("top%1").arg(i)), "x");
    }));
    const int settled = Settle(counter);
    WriteFile(dir.filePath(QStringLiteral("sub/hidden")), "x");
    PumpFor(100);
    EXPECT_EQ(counter.Changes, settled);
}

TEST(DirThread, SingleFileWithLastWriteFilter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("watched.dat"));
    WriteFile(name, "first");
    TChangeCounter counter;
    // An empty folder and a file name select single-file mode.
    TDirThread watcher(QString(), name, false, FILE_NOTIFY_CHANGE_LAST_WRITE, counter.Handler());

    // Rewritten.
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) {
        std::this_thread::sleep_for(5ms);   // a new modification time
        WriteFile(name, QByteArray("rewrite ") + QByteArray::number(i));
    }));
    EXPECT_FALSE(counter.OffMainThread);

    // Attributes only: unchanged last-write time, no call. Another file of the
    // folder changing is not this file either.
    int settled = Settle(counter);
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0400), 0);
    WriteFile(dir.filePath(QStringLiteral("other.dat")), "other");
    PumpFor(150);
    EXPECT_EQ(counter.Changes, settled);

    // Deleted.
    ASSERT_TRUE(QFile::remove(name));
    // A deletion counts although the filter asks for the last-write time alone, as a file that
    // vanishes differs under any filter.
    ASSERT_TRUE(PumpUntil([&] { return counter.Changes > settled; }));

    // Created again, as a save through a temporary file does it.
    settled = Settle(counter);
    const QString temp = dir.filePath(QStringLiteral("watched.tmp"));
    WriteFile(temp, "second");
    // QFile::rename does not replace an existing file, so this step relies on the removal above.
    ASSERT_TRUE(QFile::rename(temp, name));
    ASSERT_TRUE(PumpUntil([&] { return counter.Changes > settled; }));
}

TEST(DirThread, SingleFileWithAttributeFilterSeesChmod)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("watched.dat"));
    WriteFile(name, "x");
    const QByteArray path = QFile::encodeName(name);
    TChangeCounter counter;
    // Folder-name and security bits are dropped in single-file mode.
    TDirThread watcher(QString(), name, true, FILE_NOTIFY_CHANGE_ATTRIBUTES | 0x102, counter.Handler());
    // Alternating 0400 and 0600 makes each round a real change of mode; setting the same mode
    // twice would leave the state equal.
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) { ::chmod(path.constData(), (i % 2) ? 0600 : 0400); }));
}

TEST(DirThread, MissingFolderEndsSilently)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TChangeCounter counter;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder"));
    TDirThread a(missing, QString(), true, 0x53, counter.Handler());
    // Three ways to have nothing to watch: a missing folder, a file in a missing folder, and a
    // name whose folder part is empty. Each worker must end by itself, without calling the
    // handler.
    TDirThread b(QString(), missing + QStringLiteral("/file.txt"), false, 0x10, counter.Handler());
    TDirThread c(QString(), QStringLiteral("no-folder-part.txt"), false, 0x10, counter.Handler());
    ASSERT_TRUE(PumpUntil([&] { return a.Finished() && b.Finished() && c.Finished(); }));
    EXPECT_EQ(a.FatalException(), nullptr);
    EXPECT_EQ(counter.Changes, 0);
}

TEST(DirThread, DeletedFolderEndsTheWatch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TChangeCounter counter;
    TDirThread watcher(folder, QString(), false, FILE_NOTIFY_CHANGE_FILE_NAME, counter.Handler());
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) {
        WriteFile(folder + QStringLiteral("/f%1").arg(i), "x");
    }));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(PumpUntil([&] { return watcher.Finished(); }));
}

TEST(DirThread, DestructionIsPromptAlsoWithAChangePending)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TChangeCounter counter;
    {
        auto watcher = std::make_unique<TDirThread>(dir.path(), QString(), false, FILE_NOTIFY_CHANGE_FILE_NAME,
                                                    counter.Handler());
        watcher.reset();   // idle in its wait; a hang is caught by the test's time limit
    }

    auto watcher = std::make_unique<TDirThread>(dir.path(), QString(), false, FILE_NOTIFY_CHANGE_FILE_NAME,
                                                counter.Handler());
    ASSERT_TRUE(RepeatUntilSeen(counter, [&](int i) {
        WriteFile(dir.filePath(QStringLiteral("p%1").arg(i)), "x");
    }));
    const int settled = Settle(counter);
    // The main thread doesn't serve the queue: the change waits in its hand-over.
    WriteFile(dir.filePath(QStringLiteral("pending")), "x");
    // Sleeps instead of pumping, so the worker has time to notice the file while its call cannot
    // be delivered.
    std::this_thread::sleep_for(100ms);
    watcher.reset();
    EXPECT_EQ(counter.Changes, settled);   // not delivered to a watcher going away
    // The first check covers a call made during destruction, this second one a call still queued,
    // which would otherwise run for a watcher that is gone.
    PumpFor(20);
    EXPECT_EQ(counter.Changes, settled);
}

} // namespace
