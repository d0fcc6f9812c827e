#include "platform/Classes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString OsErrorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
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

int64_t FdRead(int fd, void *buffer, int64_t count)
{
    int64_t done = 0;
    auto *p = static_cast<char *>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd, p + done, size_t(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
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
        if (n <= 0)
            break;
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
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError(QString::fromLatin1(SysConst::SReadError));
}

void TStream::WriteBuffer(const void *buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError(QString::fromLatin1(SysConst::SWriteError));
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
        FHandle = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(Format(SysConst::SFCreateErrorEx, QDir::toNativeSeparators(fileName), OsErrorText(errno)));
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
        throw EFOpenError(Format(SysConst::SFOpenErrorEx, QDir::toNativeSeparators(fileName), OsErrorText(errno)));
    const uint16_t share = mode & 0xF0;
    if (share == fmShareExclusive || share == fmShareDenyWrite) {
        // Advisory: keeps our own writers out while we read.
        int op = (share == fmShareExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        if (::flock(FHandle, op) != 0 && errno == EWOULDBLOCK) {
            int err = errno;
            ::close(FHandle);
            FHandle = -1;
            throw EFOpenError(Format(SysConst::SFOpenErrorEx, QDir::toNativeSeparators(fileName), OsErrorText(err)));
        }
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

TSafeFileStream::TSafeFileStream(const QString &fileName)
    : FFileName(fileName)
{
    const QFileInfo fi(fileName);
    const QString dir = fi.absolutePath();
    for (int attempt = 0; attempt < 100 && FHandle < 0; ++attempt) {
        FTempName = dir + QLatin1Char('/') + QLatin1Char('.') + fi.fileName() + QStringLiteral(".tmp")
                    + QString::number(QRandomGenerator::global()->generate(), 36);
        FHandle = ::open(QFile::encodeName(FTempName).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FHandle < 0 && errno != EEXIST)
            break;
    }
    if (FHandle < 0)
        throw EFCreateError(Format(SysConst::SFCreateErrorEx, QDir::toNativeSeparators(fileName), OsErrorText(errno)));
    // Keep the permissions of the file being replaced.
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0)
        ::fchmod(FHandle, st.st_mode & 07777);
}

TSafeFileStream::~TSafeFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
    if (!FCommitted)
        ::unlink(QFile::encodeName(FTempName).constData());
}

int64_t TSafeFileStream::Read(void *buffer, int64_t count)
{
    return count > 0 ? FdRead(FHandle, buffer, count) : 0;
}

int64_t TSafeFileStream::Write(const void *buffer, int64_t count)
{
    return count > 0 ? FdWrite(FHandle, buffer, count) : 0;
}

int64_t TSafeFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    return FdSeek(FHandle, offset, origin);
}

int64_t TSafeFileStream::GetSize()
{
    return FdSize(FHandle);
}

void TSafeFileStream::SetSize(int64_t newSize)
{
    if (::ftruncate(FHandle, off_t(newSize)) != 0)
        throw EWriteError(QString::fromLatin1(SysConst::SWriteError));
}

void TSafeFileStream::Commit()
{
    if (FCommitted)
        return;
    const bool ok = ::fsync(FHandle) == 0;
    const int closeResult = ::close(FHandle);
    FHandle = -1;
    if (!ok || closeResult != 0
        || ::rename(QFile::encodeName(FTempName).constData(), QFile::encodeName(FFileName).constData()) != 0) {
        int err = errno;
        ::unlink(QFile::encodeName(FTempName).constData());
        FCommitted = true;   // nothing left to clean up
        throw EWriteError(Format(SysConst::SFCreateErrorEx, QDir::toNativeSeparators(FFileName), OsErrorText(err)));
    }
    FCommitted = true;
}
