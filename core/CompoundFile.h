// Compound files (structured storage): a FAT file system of 512- or
// 4096-byte sectors holding a tree of storages and streams.
//
// The reader checks the header, the FAT, the directory and every chain before
// anything is handed out, walks the directory without recursion, and reads
// through pread, so that a file shortened by another program gives an error
// instead of a fault. An entry it cannot read is left out and the file is
// marked damaged; a file whose tables cannot be read is refused.
//
// Every sector belongs to one owner at most: a chain that runs into itself,
// into another stream's chain or into the file's own tables (FAT, DIFAT,
// directory, mini FAT, mini stream) is damage, as a loop of the DIFAT is.
//
// The writer lays out a whole new file in one pass: each stream's sectors in
// a row, every write error kept, and each storage's children as a balanced
// tree in the format's order of names, so that no reader walks a chain one
// entry deep per element.
#pragma once

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Failures of the compound file itself; the message is the reason alone.
TV_DECLARE_EXCEPTION(EStorageError, EStreamError);

// The key by which the format compares element names: each UTF-16 code unit
// upper-cased on its own (simple mapping; a unit without one, a surrogate
// among them, stays), so the key is as long as the name ("Straße" keeps its
// six units). Two names are the same element when their keys are equal.
QString CompoundNameKey(const QString &Name);
// The format's order of sibling names: the shorter name first, then the keys
// code unit by code unit.
bool CompoundNameLess(const QString &A, const QString &B);

class TCompoundReader
{
public:
    // Entries beyond this many (a 128 MB directory) are refused as written
    // and as read.
    static constexpr int64_t MaxEntries = 1 << 20;
    // Storages nested deeper than this are taken for damage.
    static constexpr int MaxDepth = 32;

    struct TEntry
    {
        QString Name;
        bool IsStorage = false;
        uint32_t Start = 0;
        int64_t Size = 0;
        std::vector<int> Children;   // storages: entry numbers in the format's order
        std::vector<uint32_t> Sectors;   // streams: the chain, found and checked at the open
    };

    // Reads the file open as Fd (kept open by the caller), FileSize bytes
    // long. EStorageError when it is no compound file or its tables are
    // damaged.
    void Open(int Fd, int64_t FileSize);
    void OpenBytes(const QByteArray &Data);

    const TEntry &Entry(int Index) const { return FEntries[size_t(Index)]; }
    const TEntry &Root() const { return FEntries[0]; }
    // Some entry could not be read and is left out.
    bool Damaged() const noexcept { return FDamaged; }
    const uint8_t *ClassId() const noexcept { return FClassId; }
    int64_t FileSize() const noexcept { return FFileSize; }

    // Reads up to Count bytes of a stream at Pos; EStorageError when the file
    // no longer holds them.
    int64_t Read(int Index, int64_t Pos, void *Buffer, int64_t Count) const;
    // The stream's bytes as ranges of the file (FilePos, Length), when it
    // lies in whole sectors of the file rather than in the mini stream.
    bool Extents(int Index, std::vector<std::pair<int64_t, int64_t>> &Out) const;
    int Fd() const noexcept { return FFd; }
    const QByteArray &Bytes() const noexcept { return FBytes; }

private:
    void Parse();
    void ReadFile(int64_t Pos, void *Buffer, int64_t Count) const;
    bool Chain(uint32_t Start, int64_t Need, const std::vector<uint32_t> &Table, std::vector<uint32_t> &Out) const;
    void ReadChain(uint32_t Start, std::vector<uint8_t> &Out, int64_t Limit, std::vector<bool> &Used) const;
    void Walk(std::vector<bool> &Used);

    int FFd = -1;
    QByteArray FBytes;
    int64_t FFileSize = 0;
    int FShift = 9;
    uint32_t FSectors = 0;
    std::vector<uint32_t> FFat;
    std::vector<uint32_t> FMiniFat;
    std::vector<uint32_t> FMiniChain;   // the mini stream's sectors
    std::vector<uint8_t> FDir;
    std::vector<TEntry> FEntries;       // [0] is the root
    bool FDamaged = false;
    bool FWide = false;                  // 4096-byte sectors: 64-bit stream sizes
    uint8_t FClassId[16] = {};
};

// One element of a compound file to be written: its data lies in a file
// (Fd, Pos), in memory, or in a stream or storage of a file read.
struct TCompoundItem
{
    QString Name;
    bool IsStorage = false;
    int64_t Size = 0;
    int Fd = -1;
    int64_t Pos = 0;
    const char *Memory = nullptr;   // the data, when it is in memory
    const TCompoundReader *Reader = nullptr;
    int Entry = -1;
    std::vector<TCompoundItem> Children;
};

// Writes a whole compound file into Fd (empty, written from 0). Every write
// error, a copy's included, raises EStorageError with its reason.
void WriteCompoundFile(int Fd, const std::vector<TCompoundItem> &Items, const uint8_t ClassId[16]);
