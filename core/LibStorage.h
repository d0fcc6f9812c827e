// The compound file under a model library, as the library sees it: the
// elements of its root storage by name, each either still in the file or
// written since the last save.
//
// The file is read with pread, never through a mapping that a file shortened
// by another program would turn into a fault. Nothing is ever written into
// the open file:
// data written since the last save waits in memory while it is small, else in
// a scratch file of the system's temporary folder, and a save (Commit) writes a complete new compound file
// beside the old one, copying the unchanged elements from it, and renames it
// over the old file. A failed or interrupted save leaves the old file and this
// model as they were. An open writer holds an exclusive flock() on the file
// (and takes the new file's lock before the rename); readers hold a shared one.
//
// Element names compare as the compound-file format has it: without letter
// case. Not thread-safe: its library serialises the calls.
#pragma once

#include "core/CompoundFile.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TLibStorage
{
public:
    // The longest element name the format stores (UTF-16 code units).
    static constexpr int MaxElementName = 31;

    TLibStorage();
    ~TLibStorage();
    TLibStorage(const TLibStorage &) = delete;
    TLibStorage &operator=(const TLibStorage &) = delete;

    // Whether the file can be opened for writing now: it may be written and no
    // other writer or reader holds it.
    static bool CanWrite(const QString &FileName);
    // Opens the file, locked for writing (exclusive) or for reading (shared).
    // EStorageError with the reason when it cannot be opened, is locked by
    // another program or is no compound file.
    void Open(const QString &FileName, bool Write);
    // A new compound file holding the given streams, written at once and
    // opened for writing; an existing file of that name is replaced unless
    // another program holds it.
    void Create(const QString &FileName, const std::vector<std::pair<QString, QByteArray>> &Streams = {});
    // Reads a compound file held in memory (never written).
    void OpenBytes(const QByteArray &Data);
    void Close() noexcept;
    // Takes (Write) or gives up the writer's lock on the open file; true
    // when the storage may now be written. The lock is not taken when the
    // file may not be written, another program holds it, or another file
    // has taken its name since it was read.
    bool SetWrite(bool Write);

    bool IsOpen() const noexcept { return FOpen; }
    bool Writable() const noexcept { return FWritable; }
    const QString &FileName() const noexcept { return FFileName; }
    // The open file on disk (device and inode; 0 when none), for telling
    // whether two names lead to one library.
    uint64_t FileDevice() const noexcept { return FDev.load(); }
    uint64_t FileInode() const noexcept { return FIno.load(); }

    // --- elements of the root storage --------------------------------------
    // Names of the stream elements, the file's first (in its order), then the
    // new ones in the order they were made.
    QStringList StreamNames() const;
    bool Exists(const QString &Name) const;
    bool IsStream(const QString &Name) const;
    // -1 when there is no such stream.
    int64_t Size(const QString &Name) const;
    // A new empty stream (an existing element of that name is replaced).
    // EStorageError when the name cannot be stored.
    void CreateStream(const QString &Name);
    // False when there is no such element.
    bool Delete(const QString &Name);
    // Reads up to Count bytes at Pos; returns how many were read.
    int64_t ReadAt(const QString &Name, int64_t Pos, void *Buffer, int64_t Count);
    // Writes at Pos, growing the stream; EStorageError on failure.
    void WriteAt(const QString &Name, int64_t Pos, const void *Buffer, int64_t Count);
    void Truncate(const QString &Name, int64_t NewSize);
    // The whole stream; EStorageError when it is longer than the file
    // could hold or cannot be read.
    QByteArray ReadAll(const QString &Name);
    // The same for one stream read right after opening, without making the
    // table of all elements; false when there is no such stream.
    bool ReadDirect(const QString &Name, QByteArray &Data);
    // Elements written or deleted since the file was read.
    bool Modified() const;
    // Some element of the file could not be read and is left out.
    bool Damaged() const noexcept { return FReader && FReader->Damaged(); }
    // Whether an element is a valid element name of the format.
    static bool ValidName(const QString &Name);

    // --- saving ------------------------------------------------------------
    // Writes the elements into a new compound file and puts it in place of
    // the open one, which this storage then reads. EStorageError (and nothing
    // changed) on failure, also when another program has changed the file
    // since it was read.
    void Commit();
    // Writes the elements into FileName (replaced when it exists and nobody
    // holds it) and leaves this storage as it is.
    void SaveCopy(const QString &FileName);

    // The element table, to be put back when a save that changed it fails.
    struct TState;
    std::shared_ptr<const TState> Snapshot() const;
    void Restore(const std::shared_ptr<const TState> &State);

private:
    struct TData;
    struct TElem
    {
        QString Name;
        int FileIndex = -1;            // entry of the file read, -1 when new
        bool IsStorage = false;        // a sub-storage (kept as it is)
        bool Removed = false;
        std::shared_ptr<TData> Data;   // written since the file was read
        bool Saved = false;            // Data is what the file on disk holds
    };
    static QString Key(const QString &Name);
    TElem *Find(const QString &Name);
    const TElem *Find(const QString &Name) const;
    void LoadTable();
    void EnsureTable();
    void Reopen(int Fd);
    void OpenReader(int Fd, const QByteArray &Bytes = {});
    int64_t FileSize(int Index);
    TData &Own(TElem &E, int64_t Need, bool Keep = true);
    void WriteFile(int Fd);
    int WriteNewFile(const QString &FileName);
    void CheckUnchanged() const;
    void ScratchRead(int64_t Offset, void *Buffer, int64_t Count);
    void ScratchWrite(int64_t Offset, const void *Buffer, int64_t Count);
    void DataRead(const TData &D, int64_t Pos, void *Buffer, int64_t Count);
    void DataWrite(TData &D, int64_t Pos, const void *Buffer, int64_t Count);
    int64_t ScratchAlloc(int64_t Size);
    void ResetScratch() noexcept;
    void SetIdentity(int Fd) noexcept;
    void CloseReader() noexcept;

    // What a file looked like when this storage read or wrote it.
    struct TStamp
    {
        int64_t Size = -1;
        int64_t MTime = 0;
    };
    static TStamp Stamp(int Fd);

    QString FFileName;
    bool FOpen = false;
    bool FWritable = false;
    int FFd = -1;                      // the file on disk, locked
    int FSrcFd = -1;                   // the file read (FFd, or the one a save replaced)
    TStamp FFdStamp, FSrcStamp;
    std::unique_ptr<TCompoundReader> FReader;   // reads FSrcFd (or bytes held in memory)
    std::vector<TElem> FElems;
    QHash<QString, int> FIndex;        // Key(name) -> FElems index
    int FRemovedFromFile = 0;
    bool FTableLoaded = false;
    int FScratch = -1;
    int64_t FScratchEnd = 0;
    int64_t FMemoryUsed = 0;           // element data held in memory since the scratch was emptied
    std::atomic<uint64_t> FDev{0};
    std::atomic<uint64_t> FIno{0};
    uint8_t FClassId[16] = {};
};
