#include "platform/SaveJournal.h"

#include "platform/Classes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The copy: magic, the file's inode, the old size, the length of the path,
// a CRC-32 of all the rest; then the path and the old bytes.
constexpr char kMagic[8] = {'T', 'V', 'S', 'A', 'V', 'E', '1', '\n'};
constexpr int64_t kHeaderSize = 32;
constexpr uint32_t kMaxPath = 4096;
constexpr int64_t kChunk = 1 << 20;

class TFd
{
public:
    explicit TFd(int Fd) noexcept : FFd(Fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const noexcept { return FFd; }
    int Release() noexcept { return std::exchange(FFd, -1); }

private:
    int FFd;
};

bool SameFile(const char *Path, int Fd)
{
    struct stat a, b;
    return ::stat(Path, &a) == 0 && ::fstat(Fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path of the open file with every link followed; empty for a file
// without a name.
QByteArray CanonicalOf(int Fd, const QString &FileName)
{
    struct stat st;
    if (::fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0)
        return {};
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", Fd);
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link, buf, sizeof buf);
    if (n > 0 && size_t(n) < sizeof buf && buf[0] == '/')
        return QByteArray(buf, n);
    if (FileName.isEmpty())
        return {};
    char *real = ::realpath(QFile::encodeName(FileName).constData(), nullptr);
    if (!real)
        return {};
    QByteArray path(real);
    std::free(real);
    return SameFile(path.constData(), Fd) ? path : QByteArray();
}

QByteArray JournalPath(const QString &Folder, const QByteArray &Canonical)
{
    return QFile::encodeName(Folder) + '/' + QCryptographicHash::hash(Canonical, QCryptographicHash::Sha1).toHex() +
           ".old";
}

// 0, or why the folder and those above it can't be made.
int MakeFolder(const QByteArray &Path)
{
    for (qsizetype at = 1; at <= Path.size(); ++at) {
        if (at < Path.size() && Path[at] != '/')
            continue;
        const QByteArray part = Path.left(at);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st;
    if (::stat(Path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int SyncFolder(const QString &Folder, TInPlaceIo &Io)
{
    const TFd dir(::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return errno;
    if (Io.Sync(dir.Get()) != 0 && errno != EINVAL && errno != EROFS)
        return errno;
    return 0;
}


int ReadAll(int Fd, char *Data, int64_t Size, int64_t At)
{
    for (int64_t done = 0; done < Size;) {
        const ssize_t n = ::pread(Fd, Data + done, size_t(std::min<int64_t>(Size - done, 1 << 30)), off_t(At + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

uint32_t Crc(uint32_t Crc, const char *Data, int64_t Size)
{
    return uint32_t(::crc32_z(Crc, reinterpret_cast<const Bytef *>(Data), size_t(Size)));
}

int RemoveCopy(const QByteArray &Path, const QString &Folder, TInPlaceIo &Io)
{
    if (Io.Unlink(Path.constData()) != 0 && errno != ENOENT)
        return errno;
    // Gone for good only with its folder: else a power cut could bring back
    // a copy of bytes the file no longer has.
    return SyncFolder(Folder, Io);
}

// Puts the old bytes of the copy at Path (open at Journal, locked) back in
// their file, then removes the copy. A copy that is cut or damaged, or whose
// file is gone or was replaced by another (a save by rename), is removed.
// Expected, when given, is the file's path: a copy of another file that
// happens to share the name is left alone.
int RestoreLocked(int Journal, const QByteArray &Path, const QString &Folder, const QByteArray &Expected, TInPlaceIo &Io)
{
    struct stat js;
    if (::fstat(Journal, &js) != 0)
        return errno;
    char h[kHeaderSize];
    bool sound = js.st_size >= kHeaderSize && ReadAll(Journal, h, kHeaderSize, 0) == 0 &&
                 std::memcmp(h, kMagic, sizeof kMagic) == 0;
    const uint64_t ino = sound ? qFromLittleEndian<quint64>(h + 8) : 0;
    const int64_t oldSize = sound ? int64_t(qFromLittleEndian<quint64>(h + 16)) : -1;
    const uint32_t pathLen = sound ? qFromLittleEndian<quint32>(h + 24) : 0;
    sound = sound && oldSize >= 0 && pathLen > 0 && pathLen <= kMaxPath &&
            js.st_size == kHeaderSize + int64_t(pathLen) + oldSize;
    QByteArray path;
    if (sound) {
        path.resize(pathLen);
        sound = ReadAll(Journal, path.data(), pathLen, kHeaderSize) == 0;
    }
    std::vector<char> buf;
    if (sound) {
        buf.resize(size_t(std::min<int64_t>(kChunk, std::max<int64_t>(oldSize, 1))));
        uint32_t crc = Crc(Crc(0, h, 28), path.constData(), pathLen);
        const int64_t from = kHeaderSize + pathLen;
        for (int64_t done = 0; sound && done < oldSize;) {
            const int64_t n = std::min<int64_t>(oldSize - done, int64_t(buf.size()));
            sound = ReadAll(Journal, buf.data(), n, from + done) == 0;
            crc = Crc(crc, buf.data(), n);
            done += n;
        }
        sound = sound && crc == qFromLittleEndian<quint32>(h + 28);
    }
    // Cut short: the save died writing the copy, before touching the file.
    if (!sound)
        return RemoveCopy(Path, Folder, Io);
    if (!Expected.isEmpty() && path != Expected)
        return 0;
    struct stat ts;
    if (::stat(path.constData(), &ts) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return RemoveCopy(Path, Folder, Io);
        return errno;
    }
    // Saved since by a new file in its place, or removed and made anew.
    if (!S_ISREG(ts.st_mode) || uint64_t(ts.st_ino) != ino)
        return RemoveCopy(Path, Folder, Io);
    const TFd file(::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0)
        return errno;
    if (!SameFile(path.constData(), file.Get()))
        return EAGAIN;
    const int64_t from = kHeaderSize + pathLen;
    for (int64_t done = 0; done < oldSize;) {
        const int64_t n = std::min<int64_t>(oldSize - done, int64_t(buf.size()));
        if (const int err = ReadAll(Journal, buf.data(), n, from + done))
            return err;
        if (const int err = WriteAll(Io, file.Get(), buf.data(), n, done))
            return err;
        done += n;
    }
    if (Io.Truncate(file.Get(), oldSize) != 0 || Io.Sync(file.Get()) != 0)
        return errno;
    return RemoveCopy(Path, Folder, Io);
}

int RecoverAt(const QByteArray &Canonical, TInPlaceIo &Io)
{
    if (Canonical.isEmpty())
        return 0;
    const QString folder = SaveJournalFolder();
    if (folder.isEmpty())
        return 0;
    const QByteArray path = JournalPath(folder, Canonical);
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return 0;
    const TFd journal(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (journal.Get() < 0)
        return 0;
    // Locked: its save is still going on (or another program is restoring).
    if (::flock(journal.Get(), LOCK_EX | LOCK_NB) != 0 || !SameFile(path.constData(), journal.Get()))
        return 0;
    return RestoreLocked(journal.Get(), path, folder, Canonical, Io);
}

} // namespace

int WriteAll(TInPlaceIo &Io, int Fd, const char *Data, int64_t Size, int64_t At)
{
    for (int64_t done = 0; done < Size;) {
        const int64_t n = Io.PWrite(Fd, Data + done, std::min<int64_t>(Size - done, 1 << 30), At + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        done += n;
    }
    return 0;
}

QString SaveJournalFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/Talvenors/saves");
}

int RecoverInterruptedSave(const QString &FileName)
{
    TInPlaceIo io;
    return RecoverInterruptedSave(FileName, io);
}

int RecoverInterruptedSave(const QString &FileName, TInPlaceIo &Io)
{
    const TFd fd(::open(QFile::encodeName(FileName).constData(), O_PATH | O_CLOEXEC));
    if (fd.Get() < 0)
        return 0;
    return RecoverAt(CanonicalOf(fd.Get(), FileName), Io);
}

int RecoverInterruptedSaveOf(int Fd, TInPlaceIo &Io)
{
    return RecoverAt(CanonicalOf(Fd, QString()), Io);
}

// ---------------------------------------------------------------------------

TSaveJournal::TSaveJournal(int Fd, const QString &FileName) : FFd(Fd), FFileName(FileName) {}

TSaveJournal::~TSaveJournal()
{
    if (FJournal < 0)
        return;
    // Locked but never written (the save failed before): nothing to keep.
    if (!FKept && SameFile(FPath.constData(), FJournal))
        ::unlink(FPath.constData());
    ::close(FJournal);
}

int TSaveJournal::Fail(int Err)
{
    FFailed = true;
    return Err;
}

int TSaveJournal::Lock(TInPlaceIo &Io)
{
    FCanonical = CanonicalOf(FFd, FFileName);
    FFolder = SaveJournalFolder();
    if (FCanonical.isEmpty())
        return ENOENT;
    if (FFolder.isEmpty())
        return Fail(ENOENT);
    if (const int err = MakeFolder(QFile::encodeName(FFolder)))
        return Fail(err);
    FPath = JournalPath(FFolder, FCanonical);
    for (int attempt = 0; attempt < 16; ++attempt) {
        TFd journal(::open(FPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (journal.Get() < 0)
            return Fail(errno);
        // Another save of this file waits here for the first to end.
        while (::flock(journal.Get(), LOCK_EX) != 0)
            if (errno != EINTR)
                return Fail(errno);
        // Removed by whoever held it before us: make it anew.
        if (!SameFile(FPath.constData(), journal.Get()))
            continue;
        struct stat st;
        if (::fstat(journal.Get(), &st) != 0)
            return Fail(errno);
        if (st.st_size == 0) {
            FJournal = journal.Release();
            return 0;
        }
        // Left by a save that was interrupted: its old bytes go back first.
        if (const int err = RestoreLocked(journal.Get(), FPath, FFolder, FCanonical, Io))
            return err;
        if (SameFile(FPath.constData(), journal.Get()))
            return Fail(EEXIST);
    }
    return Fail(EBUSY);
}

int TSaveJournal::Keep(const char *Old, int64_t Size, TInPlaceIo &Io)
{
    struct stat st;
    if (FJournal < 0 || ::fstat(FFd, &st) != 0)
        return Fail(FJournal < 0 ? EBADF : errno);
    QByteArray head(kHeaderSize, '\0');
    std::memcpy(head.data(), kMagic, sizeof kMagic);
    qToLittleEndian<quint64>(quint64(st.st_ino), head.data() + 8);
    qToLittleEndian<quint64>(quint64(Size), head.data() + 16);
    qToLittleEndian<quint32>(quint32(FCanonical.size()), head.data() + 24);
    uint32_t crc = Crc(0, head.constData(), 28);
    crc = Crc(crc, FCanonical.constData(), FCanonical.size());
    for (int64_t done = 0; done < Size; done += kChunk)
        crc = Crc(crc, Old + done, std::min<int64_t>(Size - done, kChunk));
    qToLittleEndian<quint32>(crc, head.data() + 28);
    head += FCanonical;
    int err = WriteAll(Io, FJournal, head.constData(), head.size(), 0);
    if (!err)
        err = WriteAll(Io, FJournal, Old, Size, head.size());
    if (!err && Io.Sync(FJournal) != 0)
        err = errno;
    if (!err)
        err = SyncFolder(FFolder, Io);
    if (err) {
        // No half copy stays behind: the file is not touched.
        ::unlink(FPath.constData());
        return Fail(err);
    }
    FKept = true;
    return 0;
}

int TSaveJournal::Drop(TInPlaceIo &Io)
{
    if (FJournal < 0)
        return 0;
    const int err = RemoveCopy(FPath, FFolder, Io);
    ::close(FJournal);
    FJournal = -1;
    return err;
}
