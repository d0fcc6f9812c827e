// Byte streams in the manner of the earlier platform: positioned, seekable
// streams that the stored formats are read from and written to.
#pragma once

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream
{
public:
    virtual ~TStream();

    // Read and Write move up to `count` bytes and return how many moved.
    virtual int64_t Read(void *buffer, int64_t count) = 0;
    virtual int64_t Write(const void *buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetSize();
    virtual void SetSize(int64_t newSize);

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    int64_t Size() { return GetSize(); }

    // All-or-nothing transfers: EReadError "Stream read error" and
    // EWriteError "Stream write error" when fewer bytes move.
    void ReadBuffer(void *buffer, int64_t count);
    void WriteBuffer(const void *buffer, int64_t count);
    // Copies `count` bytes from `source` at its position; count 0 copies the
    // whole source from its start. Returns the bytes copied.
    int64_t CopyFrom(TStream &source, int64_t count);
};

// A stream over a block of memory it does not grow.
class TCustomMemoryStream : public TStream
{
public:
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FSize; }
    char *Memory() const { return FMemory; }
    void SaveToStream(TStream &dest);
    void SaveToFile(const QString &fileName);

protected:
    void SetPointer(char *ptr, int64_t size) { FMemory = ptr; FSize = size; }
    char *FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A growable memory stream owning its block.
class TMemoryStream : public TCustomMemoryStream
{
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream &) = delete;
    TMemoryStream &operator=(const TMemoryStream &) = delete;

    int64_t Write(const void *buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;
    void Clear();
    void LoadFromStream(TStream &source);
    void LoadFromFile(const QString &fileName);
    int64_t Capacity() const { return FCapacity; }
    void SetCapacity(int64_t newCapacity);
    QByteArray ToByteArray() const { return QByteArray(FMemory, FSize); }

protected:
    int64_t FCapacity = 0;
};

// A stream over an external buffer of fixed size (reading, or writing in place).
class TPointerStream : public TCustomMemoryStream
{
public:
    TPointerStream(const void *data, int64_t size, bool readOnly = true);
    int64_t Write(const void *buffer, int64_t count) override;

private:
    bool FReadOnly;
};

// A memory stream whose content is 8-bit text; DataString converts it through
// the system code page (Windows-1251).
class TStringStream : public TMemoryStream
{
public:
    TStringStream() = default;
    explicit TStringStream(const QString &text);
    explicit TStringStream(const QByteArray &bytes);
    QString DataString() const { return AnsiToUnicode(ToByteArray()); }
    QByteArray Bytes() const { return ToByteArray(); }
};

// File open modes of the earlier platform.
enum : uint16_t {
    fmCreate = 0xFF00,
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
};

class TInPlaceIo;
class TSaveJournal;

// A file stream. fmCreate creates or truncates. A file whose save in place
// was interrupted gets its old content back first (RecoverInterruptedSave). Share modes are advisory here:
// fmShareDenyWrite and fmShareExclusive take a shared or exclusive lock.
class TFileStream : public TStream
{
public:
    TFileStream(const QString &fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t newSize) override;
    const QString &FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    QString FFileName;
    int FHandle = -1;
};

// Writes a file safely: the bytes go to a temporary file in the folder of
// the file (of its target, for a symbolic link, which stays), and Commit()
// renames it over the file and syncs the folder. The temporary file has no
// name until the rename where the system allows it; a named one is locked
// while in use, and those that interrupted saves left are removed by the
// next save of the file. Destroying the stream without Commit() leaves the
// old file untouched. A file without write permission is not replaced
// (EFCreateError); where the folder takes no new file but the file may be
// written, the file is written in place, unless AllowInPlace is off (a
// writer that still reads the old file): then EFCreateError. In place, the
// new content waits in memory, and Commit() writes it over the file with
// ReplaceContentInPlace, guarded by a recovery copy of the old bytes
// (platform/SaveJournal.h): a save killed at any point leaves the old file
// or the new one. Where the copy can't be made, the save is refused
// (EWriteError naming the copy's folder) and the file is left as it was.
class TSafeFileStream : public TStream
{
public:
    // AllowUnnamedTemp false always uses a named temporary file.
    explicit TSafeFileStream(const QString &fileName, bool AllowUnnamedTemp = true, bool AllowInPlace = true);
    ~TSafeFileStream() override;
    TSafeFileStream(const TSafeFileStream &) = delete;
    TSafeFileStream &operator=(const TSafeFileStream &) = delete;

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t newSize) override;
    // Flushes to disk and renames over the target; EWriteError on failure.
    void Commit();
    // The same with the system calls of a save in place going through Io.
    void Commit(TInPlaceIo &Io);
    const QString &FileName() const { return FFileName; }
    // The file written: FileName with symbolic links followed.
    const QString &TargetName() const { return FTarget; }
    bool InPlace() const noexcept { return FMode == TMode::InPlace; }
    // The temporary file, valid until Commit; -1 when in place.
    int Handle() const noexcept { return FInPlace ? -1 : FHandle; }

private:
    enum class TMode : uint8_t { Unnamed, Named, InPlace };
    QString FFileName;
    QString FTarget;
    QString FTempName;   // a named temporary file to remove unless committed
    int FHandle = -1;
    TMode FMode = TMode::Named;
    bool FCommitted = false;
    std::unique_ptr<TMemoryStream> FInPlace;   // the new content, when in place
};

// The system calls a file written in place goes through; tests give one that
// fails as a full or broken disk does. PWrite, Truncate and Sync return as
// pwrite, ftruncate, fsync and unlink do (-1 with errno on failure).
class TInPlaceIo
{
public:
    virtual ~TInPlaceIo();
    virtual int64_t PWrite(int Fd, const void *Buffer, int64_t Count, int64_t Offset);
    virtual int Truncate(int Fd, int64_t Size);
    virtual int Sync(int Fd);
    virtual int Unlink(const char *Path);
    // 0 when the file may grow to Size bytes: within the process's file size
    // limit, with the room reserved (or, where the file system reserves
    // nothing, free); else the error (EFBIG, ENOSPC ...).
    virtual int Reserve(int Fd, int64_t Size);
};

// Replaces the content of the open file Fd with Size bytes at Data: the old
// content is read first, the room reserved, the new bytes written in one pass
// and synced. When a step fails the old bytes are written back; the result is
// 0 or the error of the failed step. With a Journal, the old bytes also go to
// its recovery copy before the first byte is written, and the copy goes when
// the new content is synced.
int ReplaceContentInPlace(int Fd, const char *Data, int64_t Size, TInPlaceIo &Io, TSaveJournal *Journal = nullptr);
