#include "platform/Classes.h"

#include "platform/OsError.h"
#include "platform/SaveJournal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

QString OsErrorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A file error of kind E that keeps the system's error code.
template <class E>
class EWithOsError : public E, public TOsErrorCode
{
public:
    EWithOsError(const QString &Msg, int Err) : E(Msg), TOsErrorCode(Err) {}
};

template <class E>
[[noreturn]] void RaiseFileError(const char *Fmt, const QString &FileName, int Err)
{
    throw EWithOsError<E>(Format(Fmt, QDir::toNativeSeparators(FileName), OsErrorText(Err)), Err);
}

int64_t SeekTarget(int64_t pos, int64_t size, int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning: return offset;
    case TSeekOrigin::soCurrent: return pos + offset;
    case TSeekOrigin::soEnd: return size + offset;
    }
    return pos;
}

// The system's code of the last file transfer on this thread that moved
// fewer bytes than asked because the system refused it (0 at the end of a
// file): ReadBuffer and WriteBuffer pass it on with their error.
thread_local int LastTransferError = 0;

// Both keep the system's reason in LastTransferError when the transfer stops
// short of Count for one.
int64_t FdRead(int fd, void *buffer, int64_t count)
{
    int64_t done = 0;
    auto *p = static_cast<char *>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd, p + done, size_t(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            LastTransferError = n < 0 ? errno : 0;
            break;
        }
        done += n;
    }
    return done;
}

int64_t FdWrite(int fd, const void *buffer, int64_t count)
{
    int64_t done = 0;
    auto *p = static_cast<const char *>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd, p + done, size_t(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing and says nothing: the disk is full.
            LastTransferError = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

int64_t FdSeek(int fd, int64_t offset, TSeekOrigin origin)
{
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd, off_t(offset), whence);
    return r < 0 ? -1 : int64_t(r);
}

int64_t FdSize(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

} // namespace

// ---------------------------------------------------------------------------

TStream::~TStream() = default;

int64_t TStream::GetSize()
{
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError(QStringLiteral("Stream does not support changing its size"));
}

void TStream::ReadBuffer(void *buffer, int64_t count)
{
    LastTransferError = 0;
    if (count > 0 && Read(buffer, count) != count) {
        if (const int err = std::exchange(LastTransferError, 0))
            throw EWithOsError<EReadError>(QString::fromLatin1(SysConst::SReadError), err);
        throw EReadError(QString::fromLatin1(SysConst::SReadError));
    }
}

void TStream::WriteBuffer(const void *buffer, int64_t count)
{
    LastTransferError = 0;
    if (count > 0 && Write(buffer, count) != count) {
        // The system's reason goes with the error, so that a window can tell
        // a full disk in the user's language.
        if (const int err = std::exchange(LastTransferError, 0))
            throw EWithOsError<EWriteError>(QString::fromLatin1(SysConst::SWriteError), err);
        throw EWriteError(QString::fromLatin1(SysConst::SWriteError));
    }
}

int64_t TStream::CopyFrom(TStream &source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const int64_t total = count;
    char buf[65536];
    while (count > 0) {
        int64_t n = std::min<int64_t>(count, sizeof buf);
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        count -= n;
    }
    return total;
}

// ---------------------------------------------------------------------------

int64_t TCustomMemoryStream::Read(void *buffer, int64_t count)
{
    if (count <= 0 || FPosition >= FSize || FPosition < 0)
        return 0;
    int64_t n = std::min(count, FSize - FPosition);
    std::memcpy(buffer, FMemory + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPosition = SeekTarget(FPosition, FSize, offset, origin);
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream &dest)
{
    dest.WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const QString &fileName)
{
    TSafeFileStream f(fileName);
    SaveToStream(f);
    f.Commit();
}

// ---------------------------------------------------------------------------

TMemoryStream::~TMemoryStream()
{
    std::free(FMemory);
}

void TMemoryStream::SetCapacity(int64_t newCapacity)
{
    if (newCapacity == FCapacity)
        return;
    if (newCapacity <= 0) {
        std::free(FMemory);
        FMemory = nullptr;
        FCapacity = 0;
        return;
    }
    void *p = std::realloc(FMemory, size_t(newCapacity));
    if (!p)
        throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
    FMemory = static_cast<char *>(p);
    FCapacity = newCapacity;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        newSize = 0;
    if (newSize > FCapacity) {
        // Grow geometrically so that appending byte by byte stays linear.
        int64_t cap = std::max<int64_t>(newSize, FCapacity + FCapacity / 2);
        cap = (cap + 8191) & ~int64_t(8191);
        SetCapacity(cap);
    }
    FSize = newSize;
    if (FPosition > FSize)
        FPosition = FSize;
}

int64_t TMemoryStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0 || FPosition < 0)
        return 0;
    int64_t end = FPosition + count;
    if (end > FSize) {
        int64_t pos = FPosition;
        SetSize(end);
        FPosition = pos;
    }
    std::memcpy(FMemory + FPosition, buffer, size_t(count));
    FPosition = end;
    return count;
}

void TMemoryStream::Clear()
{
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream &source)
{
    source.SetPosition(0);
    int64_t n = source.Size();
    SetSize(n);
    FPosition = 0;
    if (n > 0)
        source.ReadBuffer(FMemory, n);
}

void TMemoryStream::LoadFromFile(const QString &fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

// ---------------------------------------------------------------------------

TPointerStream::TPointerStream(const void *data, int64_t size, bool readOnly)
    : FReadOnly(readOnly)
{
    SetPointer(const_cast<char *>(static_cast<const char *>(data)), size);
}

int64_t TPointerStream::Write(const void *buffer, int64_t count)
{
    if (FReadOnly || count <= 0 || FPosition < 0 || FPosition >= FSize)
        return 0;
    int64_t n = std::min(count, FSize - FPosition);
    std::memcpy(FMemory + FPosition, buffer, size_t(n));
    FPosition += n;
    return n;
}

// ---------------------------------------------------------------------------

TStringStream::TStringStream(const QString &text)
    : TStringStream(UnicodeToAnsi(text))
{
}

TStringStream::TStringStream(const QByteArray &bytes)
{
    WriteBuffer(bytes.constData(), bytes.size());
    FPosition = 0;
}

// ---------------------------------------------------------------------------

TFileStream::TFileStream(const QString &fileName, uint16_t mode)
    : FFileName(fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
        // Emptied only after a recovery copy of an interrupted save is dealt
        // with: put back later, it would overwrite what is written now.
        FHandle = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (FHandle < 0)
            RaiseFileError<EFCreateError>(SysConst::SFCreateErrorEx, fileName, errno);
        TInPlaceIo io;
        int err = RecoverInterruptedSaveOf(FHandle, io);
        struct stat st;
        if (!err && ::fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(FHandle, 0) != 0)
            err = errno;
        if (err) {
            ::close(FHandle);
            FHandle = -1;
            RaiseFileError<EFCreateError>(SysConst::SFCreateErrorEx, fileName, err);
        }
        return;
    }
    int flags = O_CLOEXEC;
    switch (mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    FHandle = ::open(path.constData(), flags);
    if (FHandle < 0)
        RaiseFileError<EFOpenError>(SysConst::SFOpenErrorEx, fileName, errno);
    const uint16_t share = mode & 0xF0;
    if (share == fmShareExclusive || share == fmShareDenyWrite) {
        // Advisory: keeps our own writers out while we read.
        int op = (share == fmShareExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        if (::flock(FHandle, op) != 0 && errno == EWOULDBLOCK) {
            int err = errno;
            ::close(FHandle);
            FHandle = -1;
            RaiseFileError<EFOpenError>(SysConst::SFOpenErrorEx, fileName, err);
        }
    }
    // A file left half written by an interrupted save is not read as if sound.
    TInPlaceIo io;
    if (const int err = RecoverInterruptedSaveOf(FHandle, io)) {
        ::close(FHandle);
        FHandle = -1;
        RaiseFileError<EFOpenError>(SysConst::SFOpenErrorEx, fileName, err);
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void *buffer, int64_t count)
{
    return count > 0 ? FdRead(FHandle, buffer, count) : 0;
}

int64_t TFileStream::Write(const void *buffer, int64_t count)
{
    return count > 0 ? FdWrite(FHandle, buffer, count) : 0;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    return FdSeek(FHandle, offset, origin);
}

int64_t TFileStream::GetSize()
{
    return FdSize(FHandle);
}

void TFileStream::SetSize(int64_t newSize)
{
    if (::ftruncate(FHandle, off_t(newSize)) != 0)
        throw EWriteError(QString::fromLatin1(SysConst::SWriteError));
}

// ---------------------------------------------------------------------------

namespace {

[[noreturn]] void RaiseCreateError(const QString &fileName, int err)
{
    RaiseFileError<EFCreateError>(SysConst::SFCreateErrorEx, fileName, err);
}

QByteArray Encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The file a save really writes: symbolic links are followed, so that the
// link stays and its target gets the new content. A dangling link names the
// file to create.
QString FollowLinks(const QString &fileName)
{
    QString path = QFileInfo(fileName).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(Encoded(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char buf[4096];
        const ssize_t n = ::readlink(Encoded(path).constData(), buf, sizeof buf);
        if (n < 0 || size_t(n) >= sizeof buf)
            RaiseCreateError(fileName, n < 0 ? errno : ENAMETOOLONG);
        const QString link = QFile::decodeName(QByteArray(buf, n));
        path = QDir::cleanPath(QDir::isAbsolutePath(link) ? link : QFileInfo(path).absolutePath() + QLatin1Char('/') + link);
    }
    RaiseCreateError(fileName, ELOOP);
}

// 0 when the file may be written, else why not. The permission bits are
// checked for every user: a file the user made read-only is not replaced,
// not even by root.
int WriteDenied(const char *path, const struct stat &st)
{
    if (::access(path, W_OK) != 0)
        return errno;
    auto bit = [](bool set) { return set ? 0 : EACCES; };
    const uid_t uid = ::geteuid();
    if (uid == st.st_uid)
        return bit(st.st_mode & S_IWUSR);
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)) + 1);
    const int n = ::getgroups(int(groups.size()) - 1, groups.data());
    groups.resize(size_t(std::max(n, 0)));
    groups.push_back(::getegid());
    if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
        return bit(st.st_mode & S_IWGRP);
    return bit(st.st_mode & S_IWOTH);
}

// A write lock on the whole file, held while a save uses its temporary file:
// it tells live temporaries from those of saves that were interrupted (the
// lock ends with the process). Open-file-description locks don't meet the
// flock() locks that readers take.
enum class TLock { Taken, Busy, Unsupported };

TLock LockTemp(int fd)
{
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return TLock::Taken;
    return errno == EAGAIN || errno == EACCES ? TLock::Busy : TLock::Unsupported;
}

bool SameFile(const char *path, int fd)
{
    struct stat a, b;
    return ::stat(path, &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString TempPrefix(const QString &target)
{
    const QFileInfo fi(target);
    return QLatin1Char('.') + fi.fileName() + QStringLiteral(".tmp");
}

// Removes temporaries of earlier saves of this file that were interrupted:
// only regular files that nobody holds locked.
void RemoveStaleTemps(const QString &target)
{
    const QString dir = QFileInfo(target).absolutePath();
    const QString prefix = TempPrefix(target);
    // Unsorted: the folder may be large.
    for (QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System); it.hasNext();) {
        it.next();
        const QString name = it.fileName();
        if (!name.startsWith(prefix))
            continue;
        const QStringView tail = QStringView(name).mid(prefix.size());
        if (tail.isEmpty() || !std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'z'); }))
            continue;
        const QByteArray path = Encoded(dir + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockTemp(fd) == TLock::Taken && SameFile(path.constData(), fd))
            ::unlink(path.constData());
        ::close(fd);
    }
}

} // namespace

TSafeFileStream::TSafeFileStream(const QString &fileName, bool AllowUnnamedTemp, bool AllowInPlace)
    : FFileName(fileName), FTarget(FollowLinks(fileName))
{
    const QByteArray target = Encoded(FTarget);
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            RaiseCreateError(fileName, EISDIR);
        if (const int denied = WriteDenied(target.constData(), old))
            RaiseCreateError(fileName, denied);
    }

    // The content a save interrupted in place left goes first: saved by a
    // rename now, the file would otherwise keep the torn bytes.
    if (exists)
        RecoverInterruptedSave(FTarget);
    RemoveStaleTemps(FTarget);
    const QString dir = QFileInfo(FTarget).absolutePath();
    int err = 0;
    // An unnamed temporary file outlives nothing; it gets a name only for the
    // rename at the end (linked through /proc).
    if (AllowUnnamedTemp && ::access("/proc/self/fd", X_OK) == 0) {
        FHandle = ::open(Encoded(dir).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (FHandle >= 0) {
            FMode = TMode::Unnamed;
            LockTemp(FHandle);
        } else {
            err = errno;
        }
    }
    for (int attempt = 0; attempt < 100 && FHandle < 0; ++attempt) {
        FTempName = dir + QLatin1Char('/') + TempPrefix(FTarget)
                    + QString::number(QRandomGenerator::global()->generate(), 36);
        const QByteArray temp = Encoded(FTempName);
        FHandle = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FHandle < 0) {
            err = errno;
            if (err != EEXIST)
                break;
            continue;
        }
        // Another save cleaning up may have taken it for a stale one before
        // the lock was on it: then it is gone, and we take another name.
        if (LockTemp(FHandle) == TLock::Busy || !SameFile(temp.constData(), FHandle)) {
            ::close(FHandle);
            FHandle = -1;
            err = EEXIST;
            continue;
        }
        FMode = TMode::Named;
    }
    if (FHandle < 0) {
        FTempName.clear();
        // A folder that takes no new file, over a file that may be written:
        // write it in place, as a save always did before.
        if (AllowInPlace && exists && (err == EACCES || err == EPERM)) {
            // Opened now, so that a file that can't be written is refused
            // before the work of a save; it is written only by Commit.
            FHandle = ::open(target.constData(), O_RDWR | O_CLOEXEC);
            if (FHandle < 0)
                RaiseCreateError(fileName, errno);
            FMode = TMode::InPlace;
            FInPlace = std::make_unique<TMemoryStream>();
            return;
        }
        RaiseCreateError(fileName, err);
    }
    // Keep the permissions of the file being replaced.
    if (exists)
        ::fchmod(FHandle, old.st_mode & 07777);
}

TSafeFileStream::~TSafeFileStream()
{
    if (!FCommitted && !FTempName.isEmpty())
        ::unlink(Encoded(FTempName).constData());
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TSafeFileStream::Read(void *buffer, int64_t count)
{
    if (FInPlace)
        return FInPlace->Read(buffer, count);
    return count > 0 ? FdRead(FHandle, buffer, count) : 0;
}

int64_t TSafeFileStream::Write(const void *buffer, int64_t count)
{
    if (FInPlace)
        return FInPlace->Write(buffer, count);
    return count > 0 ? FdWrite(FHandle, buffer, count) : 0;
}

int64_t TSafeFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (FInPlace)
        return FInPlace->Seek(offset, origin);
    return FdSeek(FHandle, offset, origin);
}

int64_t TSafeFileStream::GetSize()
{
    if (FInPlace)
        return FInPlace->Size();
    return FdSize(FHandle);
}

void TSafeFileStream::SetSize(int64_t newSize)
{
    if (FInPlace)
        FInPlace->SetSize(newSize);
    else if (::ftruncate(FHandle, off_t(newSize)) != 0)
        throw EWriteError(QString::fromLatin1(SysConst::SWriteError));
}

void TSafeFileStream::Commit()
{
    TInPlaceIo io;
    Commit(io);
}

void TSafeFileStream::Commit(TInPlaceIo &Io)
{
    if (FCommitted)
        return;
    int err = 0;
    QString copyFolder;   // where the recovery copy could not be made
    if (FInPlace) {
        TSaveJournal journal(FHandle, FTarget);
        err = ReplaceContentInPlace(FHandle, FInPlace->Memory(), FInPlace->Size(), Io, &journal);
        if (err && journal.Failed())
            copyFolder = journal.Folder().isEmpty() ? QStringLiteral("~/.cache") : journal.Folder();
        FInPlace.reset();
    } else if (::fsync(FHandle) != 0) {
        err = errno;
    }
    if (!err && FMode == TMode::Unnamed) {
        // Linking needs a name that is free; the lock stays on the inode, so
        // a save interrupted right here leaves a temporary that the next
        // save removes.
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(FHandle);
        const QString dir = QFileInfo(FTarget).absolutePath();
        for (int attempt = 0; attempt < 100; ++attempt) {
            FTempName = dir + QLatin1Char('/') + TempPrefix(FTarget)
                        + QString::number(QRandomGenerator::global()->generate(), 36);
            if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, Encoded(FTempName).constData(), AT_SYMLINK_FOLLOW) == 0) {
                err = 0;
                break;
            }
            err = errno;
            FTempName.clear();
            if (err != EEXIST)
                break;
        }
    }
    if (!err && FMode != TMode::InPlace
        && ::rename(Encoded(FTempName).constData(), Encoded(FTarget).constData()) != 0)
        err = errno;
    if (!err) {
        FTempName.clear();   // it is the file now
        // The rename itself reaches the disk only with its folder.
        const int dirFd = ::open(Encoded(QFileInfo(FTarget).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            if (::fsync(dirFd) != 0 && errno == EIO)
                err = EIO;
            ::close(dirFd);
        }
    }
    if (::close(FHandle) != 0 && !err)
        err = errno;
    FHandle = -1;
    FCommitted = true;
    if (!FTempName.isEmpty())
        ::unlink(Encoded(FTempName).constData());
    FTempName.clear();
    if (err && !copyFolder.isEmpty())
        throw EWithOsError<EWriteError>(Format(SysConst::SRecoveryCopyErrorEx, QDir::toNativeSeparators(FFileName),
                                               QDir::toNativeSeparators(copyFolder), OsErrorText(err)),
                                        err);
    if (err)
        RaiseFileError<EWriteError>(SysConst::SFCreateErrorEx, FFileName, err);
}

// ---------------------------------------------------------------------------

TInPlaceIo::~TInPlaceIo() = default;

int64_t TInPlaceIo::PWrite(int Fd, const void *Buffer, int64_t Count, int64_t Offset)
{
    return ::pwrite(Fd, Buffer, size_t(Count), off_t(Offset));
}

int TInPlaceIo::Truncate(int Fd, int64_t Size)
{
    return ::ftruncate(Fd, off_t(Size));
}

int TInPlaceIo::Sync(int Fd)
{
    return ::fsync(Fd);
}

int TInPlaceIo::Unlink(const char *Path)
{
    return ::unlink(Path);
}

int TInPlaceIo::Reserve(int Fd, int64_t Size)
{
    struct rlimit lim;
    if (::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && uint64_t(Size) > lim.rlim_cur)
        return EFBIG;
    if (Size <= 0)
        return 0;
    int r;
    do
        r = ::fallocate(Fd, FALLOC_FL_KEEP_SIZE, 0, off_t(Size));
    while (r != 0 && errno == EINTR);
    if (r == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // Nothing reserved: the free room must at least hold what the file grows by.
    struct stat st;
    struct statvfs vfs;
    if (::fstat(Fd, &st) != 0 || ::fstatvfs(Fd, &vfs) != 0)
        return errno;
    const int64_t grows = Size - int64_t(st.st_blocks) * 512;
    return grows > 0 && uint64_t(grows) > uint64_t(vfs.f_bavail) * vfs.f_frsize ? ENOSPC : 0;
}

namespace {


} // namespace

int ReplaceContentInPlace(int Fd, const char *Data, int64_t Size, TInPlaceIo &Io, TSaveJournal *Journal)
{
    // Before the old bytes are read: a copy an interrupted save left puts
    // them back first.
    if (Journal) {
        if (const int err = Journal->Lock(Io))
            return err;
    }
    const int64_t oldSize = FdSize(Fd);
    if (oldSize < 0)
        return errno;
    std::vector<char> old(static_cast<size_t>(oldSize));
    for (int64_t done = 0; done < oldSize;) {
        const ssize_t n = ::pread(Fd, old.data() + done, size_t(std::min<int64_t>(oldSize - done, 1 << 30)), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;   // changed underneath: nothing to put back
        done += n;
    }
    if (const int err = Io.Reserve(Fd, Size))
        return err;
    if (Journal) {
        if (const int err = Journal->Keep(old.data(), oldSize, Io))
            return err;
    }
    int err = WriteAll(Io, Fd, Data, Size, 0);
    if (!err && Size < oldSize && Io.Truncate(Fd, Size) != 0)
        err = errno;
    if (!err && Io.Sync(Fd) != 0)
        err = errno;
    if (!err && Journal)
        err = Journal->Drop(Io);
    // The old bytes fit where they were, room or not. Their copy goes only
    // once they are back on the disk.
    if (err && WriteAll(Io, Fd, old.data(), oldSize, 0) == 0 && Io.Truncate(Fd, oldSize) == 0 && Io.Sync(Fd) == 0
        && Journal)
        Journal->Drop(Io);
    return err;
}
