/*
 * Exercises the memory, pointer, file and zlib streams, and above all how a file is saved without
 * losing its old content. TSafeFileStream writes elsewhere until Commit, and where the folder
 * takes no new file it overwrites in place, guarded by a recovery copy in the cache folder. Tests
 * that need a save to die, or to run without rights to the folder, start a separate save peer and
 * judge its wait status, its output and the files it leaves. The test environment must set the
 * cache folder before the tests run, since this process and the peers share it.
 */
#include "platform/Classes.h"
#include "platform/SaveJournal.h"
#include "platform/ZLib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <functional>
#include <spawn.h>
#include <utility>
#include <vector>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the raw bytes through QFile, so it does not set off the recovery that opening a
// TFileStream does. If the file can't be opened the test is marked failed and the result is empty.
QByteArray ReadAll(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Saves in place keep their recovery copies in the user's cache folder: here
// a folder of the run's own, open to the peer that saves as another user.
class TCacheFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ::chmod(QFile::encodeName(FDir.path()).constData(), 0777);
        // The peers are started with this process's environment, so they inherit the setting and
        // both sides look for recovery copies in the same place.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(FDir.path()));
    }

private:
    // Removes the folder and any copies left in it when GoogleTest deletes the environment.
    QTemporaryDir FDir;
};

// The initialiser runs before main, so the environment is registered before any test starts.
// GoogleTest owns the object, and the pointer only serves to make the call happen.
const auto *const CacheFolder = ::testing::AddGlobalTestEnvironment(new TCacheFolder);

// The same seed gives the same bytes in every run, so a failure can be repeated. Different seeds
// give contents that can be told apart as old and new.
QByteArray Pseudorandom(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(rng() % 7);   // compressible, but not trivially
    return b;
}

} // namespace

TEST(MemoryStream, ReadWriteSeekAndShortReads)
{
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.Size(), 6);
    EXPECT_EQ(m.Position(), 6);
    m.SetPosition(2);
    char buf[8] = {};
    // Read is allowed to come up short: from position 2 of 6 bytes, a request for 8 returns 4.
    // ReadBuffer below raises instead.
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_STREQ(buf, "cdef");
    // Writing past the end grows and leaves no garbage in between reads.
    m.SetPosition(10);
    // The position was 10 with only 6 bytes stored, so this write first fills the gap and then
    // adds one byte, giving a size of 11.
    m.WriteBuffer("x", 1);
    EXPECT_EQ(m.Size(), 11);
    // Two bytes are left here and three are asked for.
    m.SetPosition(9);
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
    try {
        m.SetPosition(10);
        m.ReadBuffer(buf, 2);
        FAIL();
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
    }
}

TEST(PointerStream, ReadOnlyRefusesWrites)
{
    const char data[] = "hello";
    // The length of 5 leaves out the terminating zero of the literal.
    TPointerStream p(data, 5);
    EXPECT_THROW(p.WriteBuffer("x", 1), EWriteError);
    char buf[5];
    p.ReadBuffer(buf, 5);
    EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);
}

TEST(FileStream, CreateOpenAndErrors)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.bin"));
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("12345", 5);
        // Cuts the file behind the third byte, although the stream's position was already at 5.
        f.SetSize(3);
    }
    EXPECT_EQ(ReadAll(name), QByteArray("123"));
    TFileStream r(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(r.Size(), 3);
    // The two failures have different exception types: opening something that isn't there, and
    // creating where the folder doesn't exist.
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("missing")), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("no/such/dir/x")), fmCreate), EFCreateError);
}

TEST(SafeFileStream, OldFileSurvivesUntilCommit)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.xbs"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    {
        TSafeFileStream s(name);
        s.WriteBuffer("new content", 11);
        EXPECT_EQ(ReadAll(name), QByteArray("old"));
        // destroyed without Commit: as if the save failed half-way
    }
    EXPECT_EQ(ReadAll(name), QByteArray("old"));
    // Hidden files are counted too, since a temporary file may have a name starting with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    {
        TSafeFileStream s(name);
        s.WriteBuffer("new", 3);
        s.Commit();
    }
    EXPECT_EQ(ReadAll(name), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

namespace {

// Sorted by name, so that results can be compared as whole lists. The System flag also brings in
// entries such as broken links.
QStringList FilesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    // A fatal assertion leaves only this helper. The calling test goes on, already marked as
    // failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A complete save, Commit included. The flag chooses between an unnamed and a named temporary
// file, so a test can cover both ways.
void Save(const QString &name, const QByteArray &bytes, bool unnamed = true)
{
    TSafeFileStream s(name, unnamed);
    s.WriteBuffer(bytes.constData(), bytes.size());
    s.Commit();
}


} // namespace

namespace {

// Runs the save peer (tests/platform_peer) with Args; its wait status.
int RunSavePeer(const QList<QByteArray> &Args)
{
    const QByteArray exe = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/save_peer"));
    // posix_spawn wants pointers to non-const char but doesn't change the strings. The array
    // points into exe and Args, which must therefore stay alive until the call returns, and it has
    // to end with a null pointer.
    std::vector<char *> argv{const_cast<char *>(exe.constData())};
    for (const QByteArray &a : Args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // On failure the result is -1, which on Linux counts neither as a normal exit nor as death by
    // a signal, so the callers' checks fail.
    if (::posix_spawn(&pid, exe.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

TEST(SafeFileStream, InterruptedSavesLeaveNoTemporaryFile)
{
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("doc.xbs"));
        WriteFile(name, "old");
        // Killed part-way through a save.
        const int status = RunSavePeer({"interrupted", QFile::encodeName(name), "1048576", unnamed ? "1" : "0"});
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(ReadAll(name), QByteArray("old"));
        // An unnamed temporary file vanishes with its process. A named one stays beside the
        // document after the kill, hence two files.
        EXPECT_EQ(FilesIn(dir.path()).size(), unnamed ? 1 : 2);

        // The next save removes what the killed one left, but not the
        // temporary file of a save still going on.
        TSafeFileStream live(name, false);
        live.WriteBuffer("live", 4);
        Save(name, "new");
        EXPECT_EQ(ReadAll(name), QByteArray("new"));
        // The document and the temporary file of the live save. The one from the killed peer must
        // be gone by now, and a third file would mean it was kept.
        EXPECT_EQ(FilesIn(dir.path()).size(), 2);
        // The last commit wins, even though another save replaced the file after this one had
        // begun.
        live.Commit();
        EXPECT_EQ(ReadAll(name), QByteArray("live"));
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("doc.xbs")});
    }
}

TEST(SafeFileStream, SavingOverALinkWritesItsTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString real = dir.filePath(QStringLiteral("real/doc.xbs"));
    const QString link = dir.filePath(QStringLiteral("doc.xbs"));
    const QString chain = dir.filePath(QStringLiteral("chain.xbs"));
    const QString dangling = dir.filePath(QStringLiteral("new.xbs"));
    WriteFile(real, "old");
    // A relative target is resolved from the folder of the link, not from the current directory.
    // The second link points to the first by its full path, and the third to a file that doesn't
    // exist yet.
    ASSERT_EQ(::symlink("real/doc.xbs", QFile::encodeName(link).constData()), 0);   // relative
    ASSERT_EQ(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(chain).constData()), 0);
    ASSERT_EQ(::symlink("real/made.xbs", QFile::encodeName(dangling).constData()), 0);
    ::chmod(QFile::encodeName(real).constData(), 0640);

    Save(link, "new");
    Save(chain, "newer", false);
    Save(dangling, "made");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(chain).isSymLink());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(ReadAll(real), QByteArray("newer"));
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("real/made.xbs"))), QByteArray("made"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    // The target was saved twice, and a newly made file must take over the permissions of the one
    // it replaces.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Just doc.xbs and made.xbs: the temporary files of the three saves are gone from the target's
    // folder as well.
    EXPECT_EQ(FilesIn(dir.filePath(QStringLiteral("real"))).size(), 2);
}

// Renaming over a file needs write permission on the folder only, so a read-only file would be
// replaced unless its own permissions are looked at. The error has to name the file and give the
// system's reason.
TEST(SafeFileStream, ReadOnlyFileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.xbs"));
    WriteFile(name, "old");
    ::chmod(QFile::encodeName(name).constData(), 0444);
    try {
        Save(name, "new");
        FAIL() << "saved";
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("doc.xbs"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << e.what();
    }
    EXPECT_EQ(ReadAll(name), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir.path()).size(), 1);
}

TEST(SafeFileStream, FolderWithoutRoomForATemporaryFileIsWrittenInPlace)
{
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    // Three cases in one folder that takes no new files: a writable file is overwritten in place,
    // a read-only one is refused, and a missing one can't be made.
    const QString name = sub + QStringLiteral("/doc.xbs");
    const QString readOnly = sub + QStringLiteral("/ro.xbs");
    const QString missing = sub + QStringLiteral("/missing.xbs");
    WriteFile(name, "old content");
    WriteFile(readOnly, "old");
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(name).constData(), 0666);
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    ::chmod(QFile::encodeName(sub).constData(), 0555);
    const int status = RunSavePeer({"folder", QFile::encodeName(name), QFile::encodeName(readOnly),
                                    QFile::encodeName(missing)});
    ASSERT_TRUE(WIFEXITED(status));
    const int rc = WEXITSTATUS(status);
    ::chmod(QFile::encodeName(sub).constData(), 0755);
    // The folder was opened again above, before any skip, so that it can be listed and removed in
    // either case.
    if (rc == 91)
        GTEST_SKIP() << "an ordinary user can't reach " << qPrintable(sub);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadAll(name), QByteArray("new"));
    EXPECT_EQ(ReadAll(readOnly), QByteArray("old"));
    EXPECT_EQ(FilesIn(sub).size(), 2);
}


TEST(SafeFileStream, InPlaceSaveKeepsTheOldFileUntilTheWholeContentFits)
{
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString name = sub + QStringLiteral("/doc.xbs");
    const QByteArray file = QFile::encodeName(name);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QByteArray old(20000, 'o');
    // The third argument is the size of the new content, which consists of 'n' bytes. With a limit
    // of 65536, 300000 can't be written, while 30000 and 5000 can. The last case also shows that
    // the file is shortened, as otherwise old 'o' bytes would follow the new ones.
    const struct
    {
        const char *Name;
        QList<QByteArray> Args;   // after the file name
        int Signal, Exit;          // how the peer ends
        bool Saved;
    } cases[] = {
        {"killed before the commit", {"killed", file, "300000"}, SIGKILL, 0, false},
        {"larger than the file limit", {"limited", file, "300000", "65536"}, 0, 3, false},
        {"larger", {"limited", file, "30000", "65536"}, 0, 0, true},
        {"smaller", {"limited", file, "5000", "65536"}, 0, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ::chmod(QFile::encodeName(sub).constData(), 0755);
        // The file is rewritten while the folder is open, then the folder is locked again, so each
        // case starts from the same 20000 old bytes.
        WriteFile(name, old);
        ::chmod(file.constData(), 0666);
        ::chmod(QFile::encodeName(sub).constData(), 0555);
        QList<QByteArray> args = c.Args;
        const int status = RunSavePeer(args);
        ::chmod(QFile::encodeName(sub).constData(), 0755);
        // Exit code 4 means the folder didn't hold the peer back, for instance because it runs
        // with root's rights. The save in place would then not be tested at all.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
            GTEST_SKIP() << "the peer could make a file in " << qPrintable(sub);
        if (c.Signal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), c.Signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), c.Exit);
        }
        // Either all of the new content or all of the old, never a mixture.
        EXPECT_EQ(ReadAll(name), c.Saved ? QByteArray(c.Args[2].toInt(), 'n') : old);
        EXPECT_EQ(FilesIn(sub), QStringList{QStringLiteral("doc.xbs")});
    }
}

namespace {

// A disk with room for Room bytes of the file: a write beyond fails with
// ENOSPC, and so does a reservation, unless LieAboutRoom; the first sync
// fails with SyncError when that is set.
class TFullDisk : public TInPlaceIo
{
public:
    TFullDisk(int64_t ARoom, bool ALieAboutRoom, int ASyncError)
        : Room(ARoom), LieAboutRoom(ALieAboutRoom), SyncError(ASyncError) {}

    int64_t Room;
    bool LieAboutRoom;
    int SyncError;
    // Counts attempts, including those that fail, so zero proves that the file was never touched.
    int Writes = 0;

    int Reserve(int Fd, int64_t Size) override
    {
        // The lie stands for a file system that grants the reservation and still runs out during
        // the writes.
        return Size > Room && !LieAboutRoom ? ENOSPC : TInPlaceIo::Reserve(Fd, Size);
    }
    int64_t PWrite(int Fd, const void *Buffer, int64_t Count, int64_t Offset) override
    {
        ++Writes;
        if (Offset >= Room) {
            errno = ENOSPC;
            return -1;
        }
        // A write across the limit is cut short, as on a real disk. With Room 200000, 5000 bytes
        // at offset 198000 store 2000, and the next write at 200000 gets ENOSPC.
        return TInPlaceIo::PWrite(Fd, Buffer, std::min(Count, Room - Offset), Offset);
    }
    int Sync(int Fd) override
    {
        // The exchange clears the error as it is read, so it strikes once and the syncs after it
        // go through.
        if (const int err = std::exchange(SyncError, 0)) {
            errno = err;
            return -1;
        }
        return TInPlaceIo::Sync(Fd);
    }
};

} // namespace

TEST(SafeFileStream, InPlaceWriteFailingPutsTheOldBytesBack)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.xbs"));
    const QByteArray old = Pseudorandom(100000, 3);
    // The old file has 100000 bytes. In the first case the reservation is refused before any
    // write. In the second it is granted, and the writes stop at 200000. In the fourth the content
    // fills the room exactly, which must still succeed.
    const struct
    {
        const char *Name;
        int NewSize;
        TFullDisk Disk;
        int Error;
        bool Written;   // anything written before the failure
    } cases[] = {
        {"no room for the new content", 300000, {200000, false, 0}, ENOSPC, false},
        {"the disk fills up half-way", 300000, {200000, true, 0}, ENOSPC, true},
        {"the sync fails", 50000, {INT64_MAX, false, EIO}, EIO, true},
        {"room enough, larger", 300000, {300000, false, 0}, 0, true},
        {"room enough, smaller", 50000, {100000, false, 0}, 0, true},
    };
    // Taken by value because the disk changes while it is used: it counts writes and gives up its
    // sync error.
    for (auto c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(name, old);
        const QByteArray bytes = Pseudorandom(c.NewSize, 4);
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Returns 0 or the system's error code. The old bytes must be back in the file by the time
        // an error is returned.
        EXPECT_EQ(ReplaceContentInPlace(fd, bytes.constData(), bytes.size(), c.Disk), c.Error);
        ::close(fd);
        EXPECT_EQ(ReadAll(name), c.Error ? old : bytes);
        EXPECT_EQ(c.Disk.Writes > 0, c.Written);
    }
}

namespace {

// Runs the save peer with Args, its standard output and error going to Out
// and Err; its wait status.
int RunSavePeerTo(const QList<QByteArray> &Args, const QString &Out, const QString &Err)
{
    const QByteArray exe = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/save_peer"));
    std::vector<char *> argv{const_cast<char *>(exe.constData())};
    for (const QByteArray &a : Args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    const QByteArray out = QFile::encodeName(Out), err = QFile::encodeName(Err);
    // The redirections are carried out in the child, so this process keeps its own output.
    // Truncating makes each run start with empty files, and no text of an earlier run is mistaken
    // for the current one.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, exe.constData(), &actions, nullptr, argv.data(), environ);
    // Released before the result is looked at, so it also happens when the start failed.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// The file as the program reads it: through a file stream, which puts back
// what an interrupted save left.
QByteArray ReadThroughStream(const QString &Name)
{
    // Opening does the recovery, so the size asked for next is that of the restored file. Compare
    // ReadAll, which shows the bytes as the killed save left them.
    TFileStream f(Name, fmOpenRead | fmShareDenyWrite);
    QByteArray bytes(int(f.Size()), Qt::Uninitialized);
    f.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

QStringList RecoveryCopies()
{
    // The folder follows from the cache setting in force at the time of the call. A folder not
    // made yet gives an empty list.
    return QDir(SaveJournalFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Makes exactly Bytes bytes: the 12 held back are the length of the closing tag with its line
// break. The cut may fall inside an item, which does no harm where the content is only compared
// byte by byte.
QByteArray SettingsText(int Bytes, int Seed)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n";
    for (int i = 0; text.size() < Bytes - 12; ++i)
        text += "  <Item Name=\"Key" + QByteArray::number(i) + "\" Value=\"" + QByteArray::number(i * Seed % 9973) +
                "\"/>\n";
    return text.left(Bytes - 12) + "</Settings>\n";
}

// A folder that takes no new file (for the peer, which is not root) with a
// file in it that may be written, and the peer's output beside it.
class TLockedFolder
{
public:
    // A temporary folder is made for its owner alone, so it is opened to let a peer running as
    // another user reach what is inside. The content and output files lie outside the locked
    // folder, which would not take them.
    TLockedFolder()
    {
        ::chmod(QFile::encodeName(FDir.path()).constData(), 0755);
        QDir(FDir.path()).mkdir(QStringLiteral("locked"));
        Sub = FDir.filePath(QStringLiteral("locked"));
        Name = Sub + QStringLiteral("/doc");
        Content = FDir.filePath(QStringLiteral("content"));
        Out = FDir.filePath(QStringLiteral("out"));
        Err = FDir.filePath(QStringLiteral("err"));
    }
    // The folder must be writable again before the member FDir removes it, and members are
    // destroyed after this body has run.
    ~TLockedFolder() { ::chmod(QFile::encodeName(Sub).constData(), 0755); }

    // The file with Old in it, and New waiting for the peer.
    void Reset(const QByteArray &Old, const QByteArray &New)
    {
        ::chmod(QFile::encodeName(Sub).constData(), 0755);
        // The folder has to be open while the file is made. The file then gets write permission
        // for everyone and the folder loses its own, which leaves the peer no way but to save in
        // place.
        WriteFile(Name, Old);
        ::chmod(QFile::encodeName(Name).constData(), 0666);
        ::chmod(QFile::encodeName(Sub).constData(), 0555);
        WriteFile(Content, New);
        ::chmod(QFile::encodeName(Content).constData(), 0644);
    }
    // The peer's output replaces that of the run before, so it must be read before the next call.
    int Run(const QList<QByteArray> &Args) { return RunSavePeerTo(Args, Out, Err); }
    QTemporaryDir FDir;
    QString Sub, Name, Content, Out, Err;
};

} // namespace

// A save in place killed at any step leaves the old file or the new one once
// the file is opened again: killed while writing the recovery copy, while
// overwriting the file, after writing it and before removing the copy, and
// while putting the old bytes back.
TEST(SafeFileStream, KilledInPlaceSaveLeavesTheOldOrTheNewFile)
{
    const struct
    {
        const char *Kind;
        QByteArray Old, New;
    } kinds[] = {
        {"door library", Pseudorandom(180000, 11), Pseudorandom(190000, 12)},
        {"sheet", Pseudorandom(60000, 21), Pseudorandom(41000, 22)},
        {"fragment", Pseudorandom(3000, 31), Pseudorandom(3000, 32)},
        {"settings file", SettingsText(25000, 7), SettingsText(26000, 13)},
        {"fittings database", Pseudorandom(120000, 41), Pseudorandom(118000, 42)},
        {"price base", Pseudorandom(300000, 51), Pseudorandom(300000, 52)},
        {"fastener base", Pseudorandom(50000, 61), Pseudorandom(80000, 62)},
        {"empty file filled", QByteArray(), Pseudorandom(10000, 71)},
        {"file emptied", Pseudorandom(10000, 81), QByteArray()},
    };
    TLockedFolder f;
    // Kills for each kind of file (TV_SAVE_KILLS asks for more): a start of
    // the peer or a fork of it costs far more than a save under the
    // sanitizers.
    const QByteArray perKind = qEnvironmentVariableIsSet("TV_SAVE_KILLS") ? qgetenv("TV_SAVE_KILLS") : "6";
    // The peer gets the file, the number of kills and then a pair of content files for each kind.
    // Its report names a kind by its place in this list, so the order must match kinds.
    QList<QByteArray> args{"kills", QFile::encodeName(f.Name), "1", perKind};
    for (size_t k = 0; k < std::size(kinds); ++k) {
        // Side 0 is the old content and side 1 the new.
        for (int side = 0; side < 2; ++side) {
            const QString content = f.FDir.filePath(QStringLiteral("content%1-%2").arg(k).arg(side));
            WriteFile(content, side ? kinds[k].New : kinds[k].Old);
            ::chmod(QFile::encodeName(content).constData(), 0644);
            args.push_back(QFile::encodeName(content));
        }
    }
    // Only sets up the file and the permissions. The real contents come from the files named in
    // args.
    f.Reset(QByteArray(), QByteArray());
    const int status = f.Run(args);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "the peer could make a file in " << qPrintable(f.Sub);
    ASSERT_EQ(WEXITSTATUS(status), 0) << ReadAll(f.Err).constData();

    int kills = 0, old = 0, saved = 0, torn = 0;
    // Counted from 1, as in the peer's kill lines. It is filled from the "steps" line of a kind,
    // which therefore has to come before that kind's "kill" lines.
    std::vector<int> unlinkStep(std::size(kinds), 0);
    std::vector<std::set<QByteArray>> killedIn(std::size(kinds));
    // The piece after the last line break is empty and matches neither form, so it is passed over.
    for (const QByteArray &line : ReadAll(f.Out).split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w[0] == "steps" && w.size() > 2) {
            const size_t k = size_t(w[1].toInt());
            ASSERT_LT(k, std::size(kinds));
            SCOPED_TRACE(kinds[k].Kind);
            const QList<QByteArray> steps = w.mid(2);
            // The copy is written and synced with its folder before the file
            // is touched, and goes after the file is synced.
            const qsizetype firstFile = std::find_if(steps.begin(), steps.end(), [](const QByteArray &s) {
                                            return s.startsWith("file-");
                                        }) - steps.begin();
            const qsizetype unlink = steps.indexOf("unlink");
            // Also fails if either step is missing. Without an unlink its index is -1, and without
            // a file step firstFile equals the length of the list.
            ASSERT_LT(firstFile, unlink);
            EXPECT_TRUE(steps.mid(0, firstFile).contains("copy-sync"));
            EXPECT_TRUE(steps.mid(0, firstFile).contains("folder-sync"));
            EXPECT_EQ(steps[unlink - 1], "file-sync");
            // If the unlink is at index 9 it is step 10. A kill before step 10 still finds the
            // copy, so the old content comes back. A kill before step 11 comes after the removal,
            // so the new content stands.
            unlinkStep[k] = int(unlink) + 1;
        } else if (w[0] == "kill" && w.size() == 7) {
            const size_t k = size_t(w[1].toInt());
            ASSERT_LT(k, std::size(kinds));
            SCOPED_TRACE(testing::Message() << kinds[k].Kind << ": killed before step " << w[2].constData() << " "
                                            << w[3].constData() << ", restore killed " << w[4].constData() << " times");
            ++kills;
            // Each killed restore counts as a kill of its own.
            kills += w[4].toInt();
            killedIn[k].insert(w[3]);
            if (w[4].toInt() > 0)
                killedIn[k].insert("restore");
            // Only once the copy is gone does the new content stand.
            EXPECT_EQ(w[5], w[2].toInt() > unlinkStep[k] ? "new" : "old");
            (w[5] == "old" ? old : w[5] == "new" ? saved : torn) += 1;
            EXPECT_EQ(w[6], "0");   // no copy left behind
        }
    }
    std::printf("in-place saves killed %d times: %d old, %d new, %d torn\n", kills, old, saved, torn);
    EXPECT_EQ(torn, 0);
    // Killed while writing the copy, overwriting the file, before removing
    // the copy, and while putting the old bytes back.
    std::set<QByteArray> all;
    for (size_t k = 0; k < std::size(kinds); ++k) {
        SCOPED_TRACE(kinds[k].Kind);
        EXPECT_TRUE(killedIn[k].count("copy-write"));
        EXPECT_TRUE(killedIn[k].count("unlink"));
        // Emptying a file only truncates it, so no write to the file can be interrupted there.
        if (!kinds[k].New.isEmpty()) {
            EXPECT_TRUE(killedIn[k].count("file-write"));
        }
        // The remaining steps are too rare to be hit in every kind with few kills, so it is enough
        // that some kind was killed at each.
        all.insert(killedIn[k].begin(), killedIn[k].end());
    }
    for (const char *step : {"copy-sync", "folder-sync", "file-truncate", "file-sync", "restore"})
        EXPECT_TRUE(all.count(step)) << step;
}

// A recovery copy whose save is still going on (its lock taken) is left
// alone; one whose file was replaced by another since is dropped.
TEST(SafeFileStream, RecoveryCopyIsLeftToItsLiveSaveAndDroppedForAReplacedFile)
{
    TLockedFolder f;
    const QByteArray oldBytes = Pseudorandom(40000, 5), newBytes = Pseudorandom(40000, 6);
    const QByteArray file = QFile::encodeName(f.Name), content = QFile::encodeName(f.Content);
    // Killed half-way through overwriting the file.
    auto killHalfWay = [&] {
        f.Reset(oldBytes, newBytes);
        // Runs with the new content and dies at a file write, leaving a mixture of both contents
        // and a recovery copy behind.
        const int status = f.Run({"inplace", file, content, "1000", "file-write:20"});
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
            return false;
        EXPECT_TRUE(WIFSIGNALED(status));
        return true;
    };
    if (!killHalfWay())
        GTEST_SKIP() << "the peer could make a file in " << qPrintable(f.Sub);
    ASSERT_EQ(RecoveryCopies().size(), 1);
    const QByteArray half = ReadAll(f.Name);
    // Makes sure that the kill really came after some of the file was overwritten, as otherwise
    // the restore below would prove nothing.
    ASSERT_NE(half, oldBytes);
    {
        const QByteArray copy = QFile::encodeName(SaveJournalFolder() + QLatin1Char('/') + RecoveryCopies().value(0));
        const int held = ::open(copy.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // Plays the save that is still running. A flock belongs to one opening of the file, so it
        // also holds off the stream's own attempt on the copy within this same process.
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        EXPECT_EQ(ReadThroughStream(f.Name), half);
        EXPECT_EQ(RecoveryCopies().size(), 1);
        ::close(held);
    }
    // Closing the descriptor released the lock, so this opening takes the copy, puts the old bytes
    // back and removes it.
    EXPECT_EQ(ReadThroughStream(f.Name), oldBytes);
    EXPECT_TRUE(RecoveryCopies().isEmpty());

    // Replaced by a save through a new file: the copy no longer belongs to it.
    ASSERT_TRUE(killHalfWay());
    ::chmod(QFile::encodeName(f.Sub).constData(), 0755);
    const QString other = f.Sub + QStringLiteral("/other");
    WriteFile(other, "replaced");
    // The name now leads to a different file, though the path is the same. Restoring by path alone
    // would overwrite "replaced" with the old bytes. The rename needs the folder writable, hence
    // the change of permissions before it.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), file.constData()), 0);
    EXPECT_EQ(ReadThroughStream(f.Name), QByteArray("replaced"));
    EXPECT_TRUE(RecoveryCopies().isEmpty());

    // Written anew through a file stream: the copy is dealt with first, so
    // that it never overwrites what is written now.
    ASSERT_TRUE(killHalfWay());
    ::chmod(QFile::encodeName(f.Sub).constData(), 0755);
    {
        TFileStream w(f.Name, fmCreate);
        w.WriteBuffer("made anew", 9);
    }
    EXPECT_TRUE(RecoveryCopies().isEmpty());
    // Opening once more shows that nothing is left to bring the old bytes back.
    EXPECT_EQ(ReadThroughStream(f.Name), QByteArray("made anew"));
}

// Where the cache folder takes no recovery copy, a save in place is refused
// with the folder named, and the file keeps its old content.
TEST(SafeFileStream, InPlaceSaveWithoutRoomForItsRecoveryCopyIsRefused)
{
    TLockedFolder f;
    QTemporaryDir cache;
    // Kept so that the later tests get the run's own cache folder again.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    ::chmod(QFile::encodeName(cache.path()).constData(), 0555);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QByteArray oldBytes = Pseudorandom(5000, 8);
    f.Reset(oldBytes, "new");
    const int status = f.Run({"inplace", QFile::encodeName(f.Name), QFile::encodeName(f.Content), "100000", "0"});
    // Put back right after the run, before any assertion or skip can leave the test.
    qputenv("XDG_CACHE_HOME", saved);
    ::chmod(QFile::encodeName(cache.path()).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "the peer could make a file in " << qPrintable(f.Sub);
    // Exit code 3 is a save that was refused with an error, as opposed to a peer that was killed
    // or that could make a file.
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const QByteArray message = ReadAll(f.Err);
    EXPECT_TRUE(message.contains(QFile::encodeName(cache.path() + QStringLiteral("/Talvenors/saves")))) << message.constData();
    // The message has to name both the folder that failed and the file being saved, since the two
    // lie in different places.
    EXPECT_TRUE(message.contains(QFile::encodeName(f.Name))) << message.constData();
    EXPECT_EQ(ReadAll(f.Name), oldBytes);
}

TEST(ZLibStreams, RoundTripThroughStreamsAndOneShot)
{
    const QByteArray data = Pseudorandom(300000, 1);
    TMemoryStream packed;
    packed.WriteBuffer("HDR", 3);
    {
        // Compression starts behind the three bytes already written. The 300000 bytes go in as 39
        // pieces, the last of 4474.
        TZCompressionStream z(packed);
        // Odd chunk sizes exercise the buffer boundaries.
        for (int pos = 0; pos < data.size(); pos += 7777)
            z.WriteBuffer(data.constData() + pos, std::min<int>(7777, data.size() - pos));
        // Writes out what is still buffered and the end of the zlib stream. It has to come before
        // TAIL is written to the same stream.
        z.Finish();
    }
    packed.WriteBuffer("TAIL", 4);
    const QByteArray bytes = packed.ToByteArray();
    EXPECT_EQ(uint8_t(bytes[3]), 0x78);   // RFC 1950 header after our own bytes

    packed.SetPosition(3);
    QByteArray back(data.size(), Qt::Uninitialized);
    {
        TZDecompressionStream u(packed);
        u.ReadBuffer(back.data(), back.size());
        char extra;
        // Returns 0 although the four bytes of TAIL follow, so the end is found from the zlib data
        // and not from the end of the source.
        EXPECT_EQ(u.Read(&extra, 1), 0);   // end of the zlib stream
    }
    EXPECT_EQ(back, data);
    // The source stands right after the zlib stream.
    char tail[4];
    // By now the decompressor is gone, and whatever it read beyond its own data must have been
    // given back to the source.
    packed.ReadBuffer(tail, 4);
    EXPECT_EQ(QByteArray(tail, 4), QByteArray("TAIL"));

    const QByteArray one = ZCompress(data.constData(), data.size());
    int64_t consumed = 0;
    // INT64_MAX puts no practical limit on the unpacked size. The number of bytes consumed lets a
    // caller find what follows the packed data.
    EXPECT_EQ(ZDecompress(one.constData(), one.size(), INT64_MAX, &consumed), data);
    EXPECT_EQ(consumed, one.size());
}

TEST(ZLibStreams, DamagedAndTruncatedDataRaise)
{
    const QByteArray data = Pseudorandom(50000, 2);
    QByteArray one = ZCompress(data.constData(), data.size());
    // Half of the input ends before the zlib stream does, which must raise and not return the part
    // already unpacked.
    EXPECT_THROW(ZDecompress(one.constData(), one.size() / 2), EZDecompressionError);
    // The third argument caps the unpacked size. 50000 bytes don't fit in 1000, and the result is
    // an error, not a shortened array.
    EXPECT_THROW(ZDecompress(one.constData(), one.size(), 1000), EZDecompressionError);
    // Flips bits inside the compressed data. Even if it still decodes to something, the checksum
    // at the end of a zlib stream no longer matches.
    one[10] = char(one[10] ^ 0x55);
    one[11] = char(one[11] ^ 0x55);
    EXPECT_THROW(ZDecompress(one.constData(), one.size()), EZLibError);

    // The same through the stream classes, with data that is both altered and cut in half.
    // ReadBuffer has to raise whichever of the two it meets first.
    TPointerStream src(one.constData(), one.size() / 2);
    TZDecompressionStream u(src);
    QByteArray back(data.size(), Qt::Uninitialized);
    EXPECT_THROW(u.ReadBuffer(back.data(), back.size()), EStreamError);
}
