#include "platform/Classes.h"
#include "platform/ZLib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <utility>
#include <vector>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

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
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_STREQ(buf, "cdef");
    // Writing past the end grows and leaves no garbage in between reads.
    m.SetPosition(10);
    m.WriteBuffer("x", 1);
    EXPECT_EQ(m.Size(), 11);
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
        f.SetSize(3);
    }
    EXPECT_EQ(ReadAll(name), QByteArray("123"));
    TFileStream r(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(r.Size(), 3);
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

QStringList FilesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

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
    std::vector<char *> argv{const_cast<char *>(exe.constData())};
    for (const QByteArray &a : Args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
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
        EXPECT_EQ(FilesIn(dir.path()).size(), unnamed ? 1 : 2);

        // The next save removes what the killed one left, but not the
        // temporary file of a save still going on.
        TSafeFileStream live(name, false);
        live.WriteBuffer("live", 4);
        Save(name, "new");
        EXPECT_EQ(ReadAll(name), QByteArray("new"));
        EXPECT_EQ(FilesIn(dir.path()).size(), 2);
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
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesIn(dir.filePath(QStringLiteral("real"))).size(), 2);
}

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
        WriteFile(name, old);
        ::chmod(file.constData(), 0666);
        ::chmod(QFile::encodeName(sub).constData(), 0555);
        QList<QByteArray> args = c.Args;
        const int status = RunSavePeer(args);
        ::chmod(QFile::encodeName(sub).constData(), 0755);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
            GTEST_SKIP() << "the peer could make a file in " << qPrintable(sub);
        if (c.Signal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), c.Signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), c.Exit);
        }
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
    int Writes = 0;

    int Reserve(int Fd, int64_t Size) override
    {
        return Size > Room && !LieAboutRoom ? ENOSPC : TInPlaceIo::Reserve(Fd, Size);
    }
    int64_t PWrite(int Fd, const void *Buffer, int64_t Count, int64_t Offset) override
    {
        ++Writes;
        if (Offset >= Room) {
            errno = ENOSPC;
            return -1;
        }
        return TInPlaceIo::PWrite(Fd, Buffer, std::min(Count, Room - Offset), Offset);
    }
    int Sync(int Fd) override
    {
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
    for (auto c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(name, old);
        const QByteArray bytes = Pseudorandom(c.NewSize, 4);
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(ReplaceContentInPlace(fd, bytes.constData(), bytes.size(), c.Disk), c.Error);
        ::close(fd);
        EXPECT_EQ(ReadAll(name), c.Error ? old : bytes);
        EXPECT_EQ(c.Disk.Writes > 0, c.Written);
    }
}

TEST(ZLibStreams, RoundTripThroughStreamsAndOneShot)
{
    const QByteArray data = Pseudorandom(300000, 1);
    TMemoryStream packed;
    packed.WriteBuffer("HDR", 3);
    {
        TZCompressionStream z(packed);
        // Odd chunk sizes exercise the buffer boundaries.
        for (int pos = 0; pos < data.size(); pos += 7777)
            z.WriteBuffer(data.constData() + pos, std::min<int>(7777, data.size() - pos));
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
        EXPECT_EQ(u.Read(&extra, 1), 0);   // end of the zlib stream
    }
    EXPECT_EQ(back, data);
    // The source stands right after the zlib stream.
    char tail[4];
    packed.ReadBuffer(tail, 4);
    EXPECT_EQ(QByteArray(tail, 4), QByteArray("TAIL"));

    const QByteArray one = ZCompress(data.constData(), data.size());
    int64_t consumed = 0;
    EXPECT_EQ(ZDecompress(one.constData(), one.size(), INT64_MAX, &consumed), data);
    EXPECT_EQ(consumed, one.size());
}

TEST(ZLibStreams, DamagedAndTruncatedDataRaise)
{
    const QByteArray data = Pseudorandom(50000, 2);
    QByteArray one = ZCompress(data.constData(), data.size());
    EXPECT_THROW(ZDecompress(one.constData(), one.size() / 2), EZDecompressionError);
    EXPECT_THROW(ZDecompress(one.constData(), one.size(), 1000), EZDecompressionError);
    one[10] = char(one[10] ^ 0x55);
    one[11] = char(one[11] ^ 0x55);
    EXPECT_THROW(ZDecompress(one.constData(), one.size()), EZLibError);

    TPointerStream src(one.constData(), one.size() / 2);
    TZDecompressionStream u(src);
    QByteArray back(data.size(), Qt::Uninitialized);
    EXPECT_THROW(u.ReadBuffer(back.data(), back.size()), EStreamError);
}
