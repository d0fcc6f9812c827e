/*
 * Reads and writes compound files, in which storages and streams form a tree and their bytes lie
 * in chains of sectors. On reading, Open or OpenBytes leads to Parse, which loads the sector
 * tables and the directory, and Walk then turns the directory into entries that keep their sector
 * lists for Read and Extents. Damage to the tables throws, while a single bad entry is left out
 * and only sets FDamaged. On writing, WriteCompoundFile gathers the tree in TLayout, gives out the
 * sector numbers in memory and then writes through TOut in that same order. Stream bytes are
 * fetched only at that point, so source readers, descriptors and buffers must stay valid until it
 * returns.
 */
#include "core/CompoundFile.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// These values stand in the tables where a sector number would, so a real sector number must stay
// below DifSect, the smallest of them. Both the reader and the writer refuse files that would
// reach it.
constexpr uint32_t FreeSect = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSect = 0xFFFFFFFD, DifSect = 0xFFFFFFFC;
// Ends a link between directory entries. It has the value of FreeSect but belongs to another
// numbering.
constexpr uint32_t NoStream = 0xFFFFFFFF;
constexpr int HeaderSize = 512, EntrySize = 128, MiniShift = 6;
// Streams shorter than this lie in 64-byte mini sectors, and one of exactly 4096 bytes in ordinary
// sectors. Walk, Read, Extents and the writer all decide by this size, so they must use the same
// comparison.
constexpr int64_t MiniCutoff = 4096;
const uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Values are put together byte by byte, lowest first, so neither the machine's byte order nor the
// alignment of P matters.
uint16_t Get16(const uint8_t *P)
{
    return uint16_t(P[0] | P[1] << 8);
}

uint32_t Get32(const uint8_t *P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

void Put16(uint8_t *P, uint16_t V)
{
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}

void Put32(uint8_t *P, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        P[i] = uint8_t(V >> (8 * i));
}

[[noreturn]] void RaiseDamaged()
{
    throw EStorageError(TranslateText("Файл библиотеки повреждён"));
}

QString ErrText(int Err)
{
    return SystemErrorText(Err);
}

// The format's order of keys (CompoundNameKey): shorter first, then code
// unit by code unit.
bool KeyLess(const QString &A, const QString &B)
{
    // Length decides before the letters do: "B" comes before "AA".
    if (A.size() != B.size())
        return A.size() < B.size();
    for (qsizetype i = 0; i < A.size(); ++i)
        if (A[i] != B[i])
            return A[i].unicode() < B[i].unicode();
    return false;
}

// Gives the sectors to one owner; false, and nothing taken, when one of them
// has an owner already (the chain runs into itself or into another).
bool Claim(std::vector<bool> &Used, const std::vector<uint32_t> &Sectors)
{
    for (size_t i = 0; i < Sectors.size(); ++i) {
        // The numbers must already be within Used, which Chain ensures by checking them against
        // its table. A chain that loops meets its own mark here.
        if (Used[Sectors[i]]) {
            // Takes back the marks made so far, so that a refused stream doesn't block sound ones
            // that come after it.
            for (size_t j = 0; j < i; ++j)
                Used[Sectors[j]] = false;
            return false;
        }
        Used[Sectors[i]] = true;
    }
    return true;
}

} // namespace

QString CompoundNameKey(const QString &Name)
{
    QString key = Name;
    for (QChar &c : key) {
        // Raises one code unit at a time, so the key keeps the length of the name, which KeyLess
        // compares first. Raising the string as a whole could lengthen it, as "ß" becomes "SS".
        const char32_t u = QChar::toUpper(char32_t(c.unicode()));
        if (u <= 0xFFFF)
            c = QChar(char16_t(u));
    }
    return key;
}

bool CompoundNameLess(const QString &A, const QString &B)
{
    return KeyLess(CompoundNameKey(A), CompoundNameKey(B));
}

// ---------------------------------------------------------------------------
// Reading.

void TCompoundReader::Open(int Fd, int64_t FileSize)
{
    // Only the number of the descriptor is kept, and later reads go through it, so it must stay
    // open while the reader is in use.
    FFd = Fd;
    FBytes.clear();
    FFileSize = FileSize;
    Parse();
}

void TCompoundReader::OpenBytes(const QByteArray &Data)
{
    // A negative descriptor is what makes ReadFile take its bytes from FBytes.
    FFd = -1;
    FBytes = Data;
    FFileSize = Data.size();
    Parse();
}

void TCompoundReader::ReadFile(int64_t Pos, void *Buffer, int64_t Count) const
{
    // Compares Count with what is left instead of adding it to Pos, since the sum could overflow
    // on values from a damaged file.
    if (Pos < 0 || Count < 0 || Pos > FFileSize || Count > FFileSize - Pos)
        throw EStorageError(TranslateText("Файл библиотеки повреждён: данные обрываются"));
    if (FFd < 0) {
        std::memcpy(Buffer, FBytes.constData() + Pos, size_t(Count));
        return;
    }
    auto *p = static_cast<char *>(Buffer);
    while (Count > 0) {
        // Reads at a given position without moving the descriptor's own offset. A call may return
        // fewer bytes than asked for, so the loop goes on from where it stopped.
        const ssize_t n = ::pread(FFd, p, size_t(std::min<int64_t>(Count, 1 << 30)), off_t(Pos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EStorageError(ErrText(errno));
        if (n == 0)   // shortened by another program since it was opened
            throw EStorageError(TranslateText("Файл библиотеки изменён другой программой"));
        p += n;
        Pos += n;
        Count -= n;
    }
}

// The sectors of a chain holding Need bytes; false when the chain ends
// early or leaves the table.
bool TCompoundReader::Chain(uint32_t Start, int64_t Need, const std::vector<uint32_t> &Table, std::vector<uint32_t> &Out) const
{
    Out.clear();
    // The sector size is chosen by the address of the table, so callers must pass FMiniFat itself
    // and not a copy.
    const int64_t sector = int64_t(1) << (&Table == &FMiniFat ? MiniShift : FShift);
    // Rounds up: 5000 bytes in sectors of 512 need 10.
    const int64_t count = (Need + sector - 1) / sector;
    // A chain without repeats can't be longer than its table. Checking this first also keeps a
    // false size from reserving a huge list.
    if (count > int64_t(Table.size()))
        return false;
    Out.reserve(size_t(count));
    uint32_t s = Start;
    for (int64_t i = 0; i < count; ++i) {
        // The end and free marks are larger than any index of the table, so a chain that ends
        // early is caught here too.
        if (s >= Table.size())
            return false;
        Out.push_back(s);
        s = Table[s];
    }
    return true;
}

// A whole chain of the FAT (the directory, the mini FAT), at most Limit
// bytes; its sectors are taken in Used.
void TCompoundReader::ReadChain(uint32_t Start, std::vector<uint8_t> &Out, int64_t Limit, std::vector<bool> &Used) const
{
    Out.clear();
    const int64_t sector = int64_t(1) << FShift;
    for (uint32_t s = Start; s != EndOfChain;) {
        // The FAT is cut to the file's sectors before this is called, so the first test also keeps
        // the index into Used in range. The second one stops a chain that loops.
        if (s >= FFat.size() || Used[s])
            RaiseDamaged();
        if (int64_t(Out.size()) + sector > Limit)
            throw EStorageError(TranslateText("В библиотеке слишком много элементов"));
        Used[s] = true;
        const size_t at = Out.size();
        Out.resize(at + size_t(sector));
        // The header takes up the place of one sector, so sector s begins at (s + 1) sectors: with
        // 512 bytes, sector 0 lies at 512.
        ReadFile((int64_t(s) + 1) << FShift, Out.data() + at, sector);
        s = FFat[s];
    }
}

// The order is fixed by what each step needs: the header locates the FAT, the FAT leads to the
// directory and the mini FAT, and the root entry leads to the mini stream. Walk comes last, when
// the sectors of the tables have been marked as taken.
void TCompoundReader::Parse()
{
    FEntries.clear();
    FDamaged = false;
    uint8_t h[HeaderSize];
    if (FFileSize < HeaderSize)
        throw EStorageError(TranslateText("Файл не является библиотекой"));
    ReadFile(0, h, HeaderSize);
    if (std::memcmp(h, Signature, 8) != 0 || Get16(h + 28) != 0xFFFE)
        throw EStorageError(TranslateText("Файл не является библиотекой"));
    const uint16_t major = Get16(h + 26);
    FShift = Get16(h + 30);
    // Only these two pairs of version and sector size are accepted: 3 with 512 bytes and 4 with
    // 4096.
    if (!((major == 3 && FShift == 9) || (major == 4 && FShift == 12)) || Get16(h + 32) != MiniShift
        || Get32(h + 56) != MiniCutoff)
        throw EStorageError(TranslateText("Файл не является библиотекой"));
    FWide = major == 4;
    const int64_t sector = int64_t(1) << FShift;
    if (FFileSize < sector + 1)
        RaiseDamaged();
    // A last sector cut short still counts: its bytes are read as far as they go.
    const int64_t sectors = (FFileSize - sector + sector - 1) / sector;
    if (sectors >= int64_t(DifSect))
        throw EStorageError(TranslateText("Файл библиотеки слишком велик"));
    FSectors = uint32_t(sectors);

    // The FAT: 109 sectors named in the header, the rest in the DIFAT chain.
    const uint32_t fatCount = Get32(h + 44);
    // Bounds the count by the size of the file before memory is reserved for it.
    if (fatCount > FSectors)
        RaiseDamaged();
    std::vector<uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(Get32(h + 76 + 4 * i));
    // The last number of a DIFAT sector links to the next one, which leaves 127 FAT sectors in 512
    // bytes and 1023 in 4096.
    const int perDifat = int(sector / 4) - 1;
    std::vector<uint8_t> buf(static_cast<size_t>(sector));
    // The owner of each sector: the tables first, then the streams.
    std::vector<bool> used(FSectors);
    uint32_t difat = Get32(h + 68);
    while (fatSectors.size() < fatCount) {
        // The mark also ends a DIFAT chain that leads back into itself.
        if (difat >= FSectors || used[difat])
            RaiseDamaged();
        used[difat] = true;
        ReadFile((int64_t(difat) + 1) << FShift, buf.data(), sector);
        for (int i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Get32(buf.data() + 4 * i));
        difat = Get32(buf.data() + 4 * perDifat);
    }
    FFat.clear();
    FFat.reserve(size_t(fatCount) * size_t(sector / 4));
    for (uint32_t s : fatSectors) {
        // Refuses a FAT sector named twice, or one that serves as a DIFAT sector.
        if (s >= FSectors || used[s])
            RaiseDamaged();
        used[s] = true;
        ReadFile((int64_t(s) + 1) << FShift, buf.data(), sector);
        for (int i = 0; i < sector / 4; ++i)
            FFat.push_back(Get32(buf.data() + 4 * i));
    }
    // Entries past the file's sectors lead nowhere.
    if (FFat.size() > FSectors)
        FFat.resize(FSectors);

    ReadChain(Get32(h + 48), FDir, MaxEntries * EntrySize, used);
    // The first entry must be there and be the root (type 5), since the mini stream and the tree
    // are both reached through it.
    if (FDir.size() < size_t(EntrySize) || FDir[66] != 5)
        RaiseDamaged();
    std::memcpy(FClassId, FDir.data() + 80, 16);

    // The mini FAT and the mini stream (the root's data).
    std::vector<uint8_t> miniFat;
    if (Get32(h + 60) != EndOfChain && Get32(h + 64) != 0)
        ReadChain(Get32(h + 60), miniFat, int64_t(FSectors) * sector, used);
    FMiniFat.resize(miniFat.size() / 4);
    for (size_t i = 0; i < FMiniFat.size(); ++i)
        FMiniFat[i] = Get32(miniFat.data() + 4 * i);
    // The upper half of the size is read only in version 4; in version 3 it is ignored.
    const int64_t miniSize = FWide ? int64_t(Get32(FDir.data() + 120)) | int64_t(Get32(FDir.data() + 124)) << 32
                                   : int64_t(Get32(FDir.data() + 120));
    FMiniChain.clear();
    // The tests run in this order on purpose: the size is bounded first, then the chain is built,
    // and only a complete chain is claimed.
    if (miniSize > 0
        && (miniSize > FFileSize || !Chain(Get32(FDir.data() + 116), miniSize, FFat, FMiniChain) || !Claim(used, FMiniChain)))
        RaiseDamaged();
    // Mini sectors beyond the mini stream lead nowhere.
    const int64_t miniSectors = int64_t(FMiniChain.size()) << (FShift - MiniShift);
    // The shift gives the mini sectors in a sector: 9 - 6 = 3, so 8 of them in 512 bytes.
    if (int64_t(FMiniFat.size()) > miniSectors)
        FMiniFat.resize(size_t(miniSectors));
    Walk(used);
}

// Walks the directory tree without recursion: every entry is read once; one
// that cannot be read is left out (with what hangs below it when it is a
// storage), and its siblings are still reached when its links are sound. A
// stream whose chain runs into sectors taken (Used: the tables and the
// streams before it) is left out.
void TCompoundReader::Walk(std::vector<bool> &Used)
{
    // Mini sectors have a numbering of their own, so their owners are kept apart from those in
    // Used.
    std::vector<bool> miniUsed(FMiniFat.size());
    const uint32_t count = uint32_t(FDir.size() / EntrySize);
    std::vector<bool> seen(count);
    // Marked from the start, so that a link leading back to the root counts as damage.
    seen[0] = true;
    FEntries.assign(1, TEntry());
    FEntries[0].IsStorage = true;
    struct TStorage
    {
        int Entry;
        uint32_t Child;
        int Depth;
    };
    // Entry is an index into FEntries and Child a number in the directory. The two differ as soon
    // as an entry is left out or read out of directory order.
    std::vector<TStorage> storages{{0, Get32(FDir.data() + 76), 0}};
    std::vector<uint32_t> chain;
    std::vector<std::pair<uint32_t, bool>> stack;   // (entry, left side done)
    while (!storages.empty()) {
        // Taken as a copy, since the loop below adds to storages and may move its contents.
        const TStorage st = storages.back();
        storages.pop_back();
        // In order: left subtree, the entry, right subtree.
        stack.clear();
        if (st.Child != NoStream)
            stack.push_back({st.Child, false});
        while (!stack.empty()) {
            auto [id, leftDone] = stack.back();
            stack.pop_back();
            // An entry comes off the stack twice, first to send its left side ahead and then to be
            // read itself. Only the first visit checks seen, otherwise the second would be taken
            // for a loop.
            if (id >= count || (!leftDone && seen[id])) {
                FDamaged = true;
                continue;
            }
            const uint8_t *e = FDir.data() + size_t(id) * EntrySize;
            const uint8_t type = e[66];
            // The links of an entry of unknown type are not followed, so siblings reached only
            // through it are left out as well.
            if (type != 1 && type != 2) {
                seen[id] = true;
                FDamaged = true;
                continue;
            }
            if (!leftDone) {
                seen[id] = true;
                // The entry goes back under its left child, which is therefore read first. With B
                // as the root, A on its left and C on its right, the order is A, B, C.
                stack.push_back({id, true});
                if (Get32(e + 68) != NoStream)
                    stack.push_back({Get32(e + 68), false});
                continue;
            }
            // Pushed before the entry is checked, so that a bad name or chain costs this entry
            // alone and not its right side.
            if (Get32(e + 72) != NoStream)
                stack.push_back({Get32(e + 72), false});
            const uint16_t nameBytes = Get16(e + 64);
            // The length is in bytes and includes the closing zero: 4 is a name of one character,
            // 64 one of 31.
            if (nameBytes < 4 || nameBytes > 64 || nameBytes % 2 != 0) {
                FDamaged = true;
                continue;
            }
            TEntry entry;
            entry.Name.resize(nameBytes / 2 - 1);
            for (int i = 0; i < nameBytes / 2 - 1; ++i)
                entry.Name[i] = QChar(Get16(e + 2 * i));
            entry.IsStorage = type == 1;
            entry.Start = Get32(e + 116);
            if (entry.IsStorage) {
                if (st.Depth + 1 > MaxDepth) {
                    FDamaged = true;
                    continue;
                }
                const int index = int(FEntries.size());
                FEntries.push_back(std::move(entry));
                // The parent is looked up again by index, since adding the entry may have moved
                // FEntries.
                FEntries[size_t(st.Entry)].Children.push_back(index);
                // The content of a storage is read after the current tree is done, so the depth of
                // nesting uses this list and not the call stack.
                storages.push_back({index, Get32(e + 76), st.Depth + 1});
                continue;
            }
            entry.Size = FWide ? int64_t(Get32(e + 120)) | int64_t(Get32(e + 124)) << 32 : int64_t(Get32(e + 120));
            const bool mini = entry.Size < MiniCutoff;
            // Claim stands last because it marks sectors, which must happen only for a stream that
            // has passed the other tests. An empty stream has no chain, and its start is not
            // looked at.
            if (entry.Size < 0 || entry.Size > FFileSize
                || (entry.Size > 0
                    && (!Chain(entry.Start, entry.Size, mini ? FMiniFat : FFat, chain) || !Claim(mini ? miniUsed : Used, chain)))) {
                FDamaged = true;
                continue;
            }
            if (entry.Size > 0)
                entry.Sectors = chain;
            const int index = int(FEntries.size());
            FEntries.push_back(std::move(entry));
            FEntries[size_t(st.Entry)].Children.push_back(index);
        }
    }
}

// Returns the number of bytes read, which is less than Count when the stream ends first, and 0 for
// a storage or a position at or past the end. Failures in the file itself throw.
int64_t TCompoundReader::Read(int Index, int64_t Pos, void *Buffer, int64_t Count) const
{
    const TEntry &e = FEntries[size_t(Index)];
    if (e.IsStorage || Pos < 0 || Count <= 0 || Pos >= e.Size)
        return 0;
    Count = std::min(Count, e.Size - Pos);
    const bool mini = e.Size < MiniCutoff;
    // The chain was walked once at the open: reading a stream piece by piece
    // costs no walk from its start each time.
    const std::vector<uint32_t> &chain = e.Sectors;
    const int shift = mini ? MiniShift : FShift;
    const int64_t sector = int64_t(1) << shift;
    auto *out = static_cast<char *>(Buffer);
    for (int64_t done = 0; done < Count;) {
        const int64_t at = Pos + done;
        const size_t i = size_t(at >> shift);
        int64_t off = at & (sector - 1);
        // Sectors in a row are read at once.
        size_t j = i + 1;
        // The run grows until it covers what is left. With 512-byte sectors, an offset of 100 and
        // 1000 bytes to read, two sectors give 924 bytes, so a third is added if it is adjacent.
        while (j < chain.size() && chain[j] == chain[j - 1] + 1 && int64_t(j - i) * sector < Count - done + off)
            ++j;
        const int64_t n = std::min<int64_t>(int64_t(j - i) * sector - off, Count - done);
        if (!mini) {
            ReadFile(((int64_t(chain[i]) + 1) << FShift) + off, out + done, n);
        } else {
            // A mini sector lies inside one sector of the mini stream.
            const int64_t m = (int64_t(chain[i]) << MiniShift) + off;
            // Goes one mini sector at a time: neighbours in the mini stream may lie in ordinary
            // sectors that are far apart in the file.
            const int64_t len = std::min<int64_t>(n, sector - off);
            // Finds the place by way of the mini stream's own chain. With 512-byte sectors, mini
            // sector 9 starts at byte 576, which is 64 bytes into the second sector of that chain.
            const size_t big = size_t(m >> FShift);
            if (big >= FMiniChain.size())
                throw EStorageError(TranslateText("Файл библиотеки повреждён: данные обрываются"));
            ReadFile(((int64_t(FMiniChain[big]) + 1) << FShift) + (m & ((int64_t(1) << FShift) - 1)), out + done, len);
            done += len;
            continue;
        }
        done += n;
    }
    return Count;
}

// Gives the places of a stream in the file as (offset, length) pairs, with adjacent sectors
// joined. False for a storage or a stream kept in mini sectors, whose bytes must be fetched
// through Read.
bool TCompoundReader::Extents(int Index, std::vector<std::pair<int64_t, int64_t>> &Out) const
{
    Out.clear();
    const TEntry &e = FEntries[size_t(Index)];
    if (e.IsStorage || e.Size < MiniCutoff)
        return false;
    const std::vector<uint32_t> &chain = e.Sectors;
    const int64_t sector = int64_t(1) << FShift;
    int64_t left = e.Size;
    for (size_t i = 0; i < chain.size() && left > 0;) {
        size_t j = i + 1;
        while (j < chain.size() && chain[j] == chain[j - 1] + 1)
            ++j;
        // The last piece is cut to the size of the stream, so the filling of its last sector isn't
        // included.
        const int64_t n = std::min<int64_t>(int64_t(j - i) * sector, left);
        Out.push_back({(int64_t(chain[i]) + 1) << FShift, n});
        left -= n;
        i = j;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Writing.

namespace {

// Writes the file from its start, in order, gathering small writes; the
// first error is kept and ends all writing.
class TOut
{
public:
    // Writes at positions counted from 0, whatever the descriptor's own offset is, and doesn't
    // close it.
    explicit TOut(int Fd) : FFd(Fd), FBuf(256 * 1024) {}
    int64_t Pos() const noexcept { return FPos + int64_t(FLen); }
    int Error() const noexcept { return FErr; }

    // After an error further data is dropped without notice, so the caller has to check Error()
    // once it has flushed.
    void Write(const void *Data, int64_t Count)
    {
        auto *p = static_cast<const uint8_t *>(Data);
        while (Count > 0 && FErr == 0) {
            if (FLen == FBuf.size())
                Flush();
            const size_t n = size_t(std::min<int64_t>(Count, int64_t(FBuf.size() - FLen)));
            std::memcpy(FBuf.data() + FLen, p, n);
            FLen += n;
            p += n;
            Count -= int64_t(n);
        }
    }
    void Zeros(int64_t Count)
    {
        static const uint8_t zeros[4096] = {};
        while (Count > 0) {
            const int64_t n = std::min<int64_t>(Count, sizeof zeros);
            Write(zeros, n);
            Count -= n;
        }
    }
    // Copies from another file: small pieces (most documents of a library)
    // through the buffer, large ones in the kernel where it can.
    void Copy(int Src, int64_t SrcPos, int64_t Count)
    {
        if (Count <= SmallCopy) {
            while (Count > 0 && FErr == 0) {
                if (FLen == FBuf.size())
                    Flush();
                const size_t n = size_t(std::min<int64_t>(Count, int64_t(FBuf.size() - FLen)));
                // Reads straight into the free end of the buffer, which saves a copy for small
                // documents.
                const ssize_t r = ::pread(Src, FBuf.data() + FLen, n, off_t(SrcPos));
                if (r < 0 && errno == EINTR)
                    continue;
                // A source that ends early is an error too: the tables have been laid out for the
                // full size, and a short stream would shift the bytes after it.
                if (r <= 0) {
                    FErr = r < 0 ? errno : EIO;
                    return;
                }
                FLen += size_t(r);
                SrcPos += r;
                Count -= r;
            }
            return;
        }
        // The kernel copy writes at FPos, past the buffer, so bytes waiting there must go out
        // first to keep the order.
        Flush();
        loff_t in = SrcPos, out = FPos;
        while (Count > 0 && FErr == 0) {
            // The call moves in and out forward by itself; FPos is advanced by hand to stay equal
            // to out.
            const ssize_t n = ::copy_file_range(Src, &in, FFd, &out, size_t(std::min<int64_t>(Count, 1 << 30)), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0) {
                Count -= n;
                FPos += n;
                continue;
            }
            // These errors would meet a copy through memory as well, so they end the writing.
            // Others may only mean that the kernel can't copy between these files.
            if (n < 0 && (errno == ENOSPC || errno == EIO || errno == EFBIG || errno == EDQUOT)) {
                FErr = errno;
                return;
            }
            break;   // no copies in the kernel here (or the source ends): through memory
        }
        // Goes on from where the kernel copy stopped, since in and Count already reflect what it
        // moved.
        std::vector<uint8_t> buf(size_t(std::min<int64_t>(Count, 1 << 20)));
        while (Count > 0 && FErr == 0) {
            const size_t n = size_t(std::min<int64_t>(Count, int64_t(buf.size())));
            const ssize_t r = ::pread(Src, buf.data(), n, off_t(in));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                FErr = r < 0 ? errno : EIO;
                return;
            }
            Write(buf.data(), r);
            Flush();
            in += r;
            Count -= r;
        }
    }
    void Flush()
    {
        const uint8_t *p = FBuf.data();
        size_t left = FLen;
        while (left > 0 && FErr == 0) {
            const ssize_t n = ::pwrite(FFd, p, left, off_t(FPos));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                FErr = n < 0 ? errno : EIO;
                break;
            }
            p += n;
            left -= size_t(n);
            FPos += n;
        }
        // The buffer is emptied even after an error, when its contents are given up.
        FLen = 0;
    }

private:
    static constexpr int64_t SmallCopy = 64 * 1024;
    int FFd;
    std::vector<uint8_t> FBuf;
    size_t FLen = 0;
    int64_t FPos = 0;
    int FErr = 0;
};

// A directory entry in the making. Its bytes come either from Item (memory or a descriptor) or,
// when Reader is set, from entry number Entry of an open compound file.
struct TNode
{
    const TCompoundItem *Item = nullptr;   // null for the root
    QString Name;
    QString Key;                           // CompoundNameKey of the name
    bool IsStorage = false;
    int64_t Size = 0;
    const TCompoundReader *Reader = nullptr;
    int Entry = -1;
    std::vector<uint32_t> Children;        // node numbers, in the format's order
    uint32_t Left = NoStream, Right = NoStream, Child = NoStream;
    bool Red = false;
    // The first sector, or for a stream below MiniCutoff the first mini sector.
    uint32_t Start = EndOfChain;
};

// Collects the tree as a flat list in which a node's index is its number in the directory. The
// caller puts the root in as node 0 before adding anything. Nodes point at the caller's items,
// which must not move or be freed until the file is written.
class TLayout
{
public:
    std::vector<TNode> Nodes;

    void AddItems(uint32_t Parent, const std::vector<TCompoundItem> &Items, int Depth)
    {
        for (const TCompoundItem &it : Items) {
            TNode n;
            n.Item = &it;
            n.Name = it.Name;
            n.IsStorage = it.IsStorage;
            n.Size = it.IsStorage ? 0 : it.Size;
            n.Reader = it.Reader;
            n.Entry = it.Entry;
            const uint32_t index = Push(Parent, std::move(n));
            // A storage taken from a reader brings its whole content from there, and its own
            // Children list is not used.
            if (it.IsStorage && it.Reader)
                AddEntries(index, *it.Reader, it.Entry, Depth + 1);
            else if (it.IsStorage)
                AddItems(index, it.Children, Depth + 1);
        }
    }

    void AddEntries(uint32_t Parent, const TCompoundReader &Reader, int Entry, int Depth)
    {
        if (Depth > TCompoundReader::MaxDepth)
            throw EStorageError(TranslateText("Слишком глубокая вложенность папок библиотеки"));
        for (int c : Reader.Entry(Entry).Children) {
            const TCompoundReader::TEntry &e = Reader.Entry(c);
            TNode n;
            n.Name = e.Name;
            n.IsStorage = e.IsStorage;
            n.Size = e.Size;
            n.Reader = &Reader;
            n.Entry = c;
            // Nodes are referred to by number and not by reference, because the list moves as it
            // grows.
            const uint32_t index = Push(Parent, std::move(n));
            if (e.IsStorage)
                AddEntries(index, Reader, c, Depth + 1);
        }
    }

    // Gives each storage's children a balanced tree: the middle one is the
    // root of its range; nodes on the deepest level of a tree that is not
    // full are red, so that every path holds as many black ones.
    void Link()
    {
        for (TNode &n : Nodes)
            if (n.IsStorage && !n.Children.empty()) {
                std::vector<uint32_t> &c = n.Children;
                std::sort(c.begin(), c.end(), [&](uint32_t a, uint32_t b) { return KeyLess(Nodes[a].Key, Nodes[b].Key); });
                // After sorting, equal keys are neighbours. Names that differ only in case have
                // the same key and are refused as well.
                for (size_t i = 1; i < c.size(); ++i)
                    if (!KeyLess(Nodes[c[i - 1]].Key, Nodes[c[i]].Key))
                        throw EStorageError(TranslateText("Два элемента библиотеки с одним именем"));
                int height = 0;
                // Finds the smallest height whose full tree holds the children. Five need height 3
                // (7 places), so level 3 is red; three fill height 2 exactly and none is red.
                while ((size_t(1) << height) - 1 < c.size())
                    ++height;
                const bool full = (size_t(1) << height) - 1 == c.size();
                n.Child = Build(c, 0, c.size(), 1, full ? -1 : height);
            }
    }

private:
    uint32_t Push(uint32_t Parent, TNode &&N)
    {
        if (int64_t(Nodes.size()) >= TCompoundReader::MaxEntries)
            throw EStorageError(TranslateText("В библиотеке слишком много элементов"));
        // The directory entry is written with a 32-bit size.
        if (N.Size < 0 || N.Size > int64_t(0xFFFFFFFF))
            throw EStorageError(TranslateText("Элемент библиотеки слишком велик"));
        // The name field has 64 bytes, which is 31 characters and the closing zero.
        if (N.Name.isEmpty() || N.Name.size() > 31)
            throw EStorageError(TranslateText("Недопустимое имя элемента библиотеки"));
        N.Key = CompoundNameKey(N.Name);
        const uint32_t index = uint32_t(Nodes.size());
        Nodes.push_back(std::move(N));
        Nodes[Parent].Children.push_back(index);
        return index;
    }

    // Links the sorted range From to To, without To, and returns its middle node. For five
    // children the root is 2, with 1 and 4 below it; 0 hangs under 1 and 3 under 4, and those two
    // are on the red level.
    uint32_t Build(const std::vector<uint32_t> &C, size_t From, size_t To, int Level, int RedLevel)
    {
        if (From >= To)
            return NoStream;
        const size_t mid = From + (To - From) / 2;
        TNode &n = Nodes[C[mid]];
        n.Red = Level == RedLevel;
        const uint32_t left = Build(C, From, mid, Level + 1, RedLevel);
        const uint32_t right = Build(C, mid + 1, To, Level + 1, RedLevel);
        Nodes[C[mid]].Left = left;
        Nodes[C[mid]].Right = right;
        return C[mid];
    }
};

// Rounds up to whole sectors: 513 bytes with shift 9 give 2, and 0 bytes give 0.
int64_t Sectors(int64_t Bytes, int Shift)
{
    return (Bytes + (int64_t(1) << Shift) - 1) >> Shift;
}

// Writes a stream's bytes from where they lie.
void WriteData(TOut &Out, const TNode &N, std::vector<uint8_t> &Buf)
{
    if (N.Size == 0)
        return;
    if (N.Item && !N.Item->Reader) {
        if (N.Item->Memory)
            Out.Write(N.Item->Memory, N.Size);
        else
            Out.Copy(N.Item->Fd, N.Item->Pos, N.Size);
        return;
    }
    std::vector<std::pair<int64_t, int64_t>> extents;
    const int fd = N.Reader->Fd();
    // Ordinary streams of a reader over a file are copied by position, so large pieces can stay in
    // the kernel. Mini streams and readers over memory go through Read below.
    if (fd >= 0 && N.Reader->Extents(N.Entry, extents)) {
        for (const auto &[pos, len] : extents)
            Out.Copy(fd, pos, len);
        return;
    }
    constexpr int64_t chunk = 1 << 20;
    Buf.resize(size_t(std::min(N.Size, chunk)));
    for (int64_t done = 0; done < N.Size && Out.Error() == 0;) {
        const int64_t n = std::min(N.Size - done, chunk);
        // A short read must not pass, as the sectors after this stream already have their numbers.
        if (N.Reader->Read(N.Entry, done, Buf.data(), n) != n)
            throw EStorageError(TranslateText("Файл библиотеки повреждён: данные обрываются"));
        Out.Write(Buf.data(), n);
        done += n;
    }
}

} // namespace

// Fixes the place of each sector first and then writes the file once from start to end, so nothing
// has to be patched afterwards. An error during writing throws and leaves Fd partly written.
void WriteCompoundFile(int Fd, const std::vector<TCompoundItem> &Items, const uint8_t ClassId[16])
{
    constexpr int shift = 9;
    constexpr int64_t sector = 512;
    TLayout layout;
    TNode root;
    root.Name = QStringLiteral("Root Entry");
    root.IsStorage = true;
    // The root must be node 0, because Walk and the entry loop below take the first directory
    // entry for it.
    layout.Nodes.push_back(std::move(root));
    layout.AddItems(0, Items, 0);
    layout.Link();
    std::vector<TNode> &nodes = layout.Nodes;

    // Sectors: the large streams, the mini stream, the mini FAT, the
    // directory, the FAT, the DIFAT.
    std::vector<uint32_t> fat;
    // Appends a chain of Count sectors to the FAT and returns its first number. With 10 sectors
    // already given out, run(3) adds 11, 12 and the end mark and returns 10. Nothing is added for
    // 0, and the start is then the end mark.
    auto run = [&](int64_t Count) {
        const uint32_t start = uint32_t(fat.size());
        for (int64_t i = 0; i < Count; ++i)
            fat.push_back(i + 1 < Count ? uint32_t(fat.size() + 1) : EndOfChain);
        return Count > 0 ? start : EndOfChain;
    };
    int64_t miniSectors = 0;
    // The writing loop further down must visit the same nodes in the same order, as the numbers
    // given here are their positions in the file.
    for (TNode &n : nodes)
        if (!n.IsStorage && n.Size >= MiniCutoff)
            n.Start = run(Sectors(n.Size, shift));
    std::vector<uint32_t> miniFat;
    for (TNode &n : nodes)
        if (!n.IsStorage && n.Size > 0 && n.Size < MiniCutoff) {
            // Small streams take whole mini sectors: 100 bytes use two, or 128 bytes.
            const int64_t count = Sectors(n.Size, MiniShift);
            n.Start = uint32_t(miniSectors);
            for (int64_t i = 0; i < count; ++i)
                miniFat.push_back(i + 1 < count ? uint32_t(miniSectors + i + 1) : EndOfChain);
            miniSectors += count;
        }
    const int64_t miniBytes = miniSectors << MiniShift;
    // The mini stream is stored as the root's own data, so the root entry carries its start and
    // size.
    nodes[0].Start = run(Sectors(miniBytes, shift));
    nodes[0].Size = miniBytes;
    const int64_t miniFatSectors = Sectors(int64_t(miniFat.size()) * 4, shift);
    const uint32_t miniFatStart = run(miniFatSectors);
    const int64_t dirSectors = Sectors(int64_t(nodes.size()) * EntrySize, shift);
    const uint32_t dirStart = run(dirSectors);
    const int64_t base = int64_t(fat.size());
    int64_t fatSectors = 0, difatSectors = 0;
    // The FAT also lists its own sectors and those of the DIFAT, so its size depends on itself.
    // With 128 other sectors one FAT sector looks enough, but then 129 entries are needed, which
    // takes two; at 130 entries two still suffice and the loop ends. The counts only grow until
    // they settle.
    for (;;) {
        const int64_t f = Sectors((base + fatSectors + difatSectors) * 4, shift);
        // The header names the first 109 FAT sectors, and each DIFAT sector names 127 more: a
        // 110th needs one DIFAT sector.
        const int64_t d = f > 109 ? (f - 109 + 126) / 127 : 0;
        if (f == fatSectors && d == difatSectors)
            break;
        fatSectors = f;
        difatSectors = d;
    }
    if (base + fatSectors + difatSectors >= int64_t(DifSect))
        throw EStorageError(TranslateText("Файл библиотеки слишком велик"));
    // The FAT's sectors start at number base and the DIFAT's follow them. The header and the DIFAT
    // sectors below compute their numbers from this order.
    for (int64_t i = 0; i < fatSectors; ++i)
        fat.push_back(FatSect);
    for (int64_t i = 0; i < difatSectors; ++i)
        fat.push_back(DifSect);
    // Fills the last FAT sector, so that the table comes to whole sectors of 128 entries.
    fat.resize(size_t(fatSectors * (sector / 4)), FreeSect);

    TOut out(Fd);
    uint8_t h[HeaderSize] = {};
    std::memcpy(h, Signature, 8);
    Put16(h + 24, 0x3E);
    Put16(h + 26, 3);
    Put16(h + 28, 0xFFFE);
    Put16(h + 30, shift);
    Put16(h + 32, MiniShift);
    Put32(h + 44, uint32_t(fatSectors));
    Put32(h + 48, dirStart);
    Put32(h + 56, uint32_t(MiniCutoff));
    Put32(h + 60, miniFatStart);
    Put32(h + 64, uint32_t(miniFatSectors));
    // The DIFAT starts right after the FAT; without one the field holds the end mark.
    Put32(h + 68, difatSectors > 0 ? uint32_t(base + fatSectors) : EndOfChain);
    Put32(h + 72, uint32_t(difatSectors));
    for (int i = 0; i < 109; ++i)
        Put32(h + 76 + 4 * i, i < fatSectors ? uint32_t(base + i) : FreeSect);
    out.Write(h, HeaderSize);

    std::vector<uint8_t> buf;
    for (const TNode &n : nodes)
        if (!n.IsStorage && n.Size >= MiniCutoff) {
            WriteData(out, n, buf);
            // Fills the last sector, so that the next stream starts on the sector number given to
            // it.
            out.Zeros(Sectors(n.Size, shift) * sector - n.Size);
        }
    for (const TNode &n : nodes)
        if (!n.IsStorage && n.Size > 0 && n.Size < MiniCutoff) {
            WriteData(out, n, buf);
            // Filled only to a mini sector, since small streams lie close together inside the mini
            // stream.
            out.Zeros((Sectors(n.Size, MiniShift) << MiniShift) - n.Size);
        }
    // Brings the mini stream as a whole up to an ordinary sector: three mini sectors are 192 bytes
    // and get 320 zeros.
    out.Zeros(Sectors(miniBytes, shift) * sector - miniBytes);
    std::vector<uint8_t> table(size_t(std::max(miniFatSectors, dirSectors) * sector));
    // Places past the last mini sector then read as FreeSect, whose bytes are all 0xFF.
    std::fill(table.begin(), table.end(), 0xFF);
    for (size_t i = 0; i < miniFat.size(); ++i)
        Put32(table.data() + 4 * i, miniFat[i]);
    out.Write(table.data(), miniFatSectors * sector);

    table.assign(size_t(dirSectors * sector), 0);
    // A directory sector holds four entries. The unused ones at the end stay zero except for their
    // links, where 0 would point at the root.
    for (int64_t i = int64_t(nodes.size()); i < dirSectors * (sector / EntrySize); ++i) {
        uint8_t *e = table.data() + i * EntrySize;
        Put32(e + 68, NoStream);
        Put32(e + 72, NoStream);
        Put32(e + 76, NoStream);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TNode &n = nodes[i];
        uint8_t *e = table.data() + i * EntrySize;
        for (qsizetype k = 0; k < n.Name.size(); ++k)
            Put16(e + 2 * k, n.Name[k].unicode());
        // Counted in bytes with the closing zero, as Walk expects it: five characters give 12.
        Put16(e + 64, uint16_t((n.Name.size() + 1) * 2));
        e[66] = i == 0 ? 5 : n.IsStorage ? 1 : 2;
        e[67] = n.Red ? 0 : 1;
        Put32(e + 68, n.Left);
        Put32(e + 72, n.Right);
        Put32(e + 76, n.Child);
        if (i == 0)
            std::memcpy(e + 80, ClassId, 16);
        // Only the root and the streams have data of their own; other storages get 0.
        Put32(e + 116, n.IsStorage && i != 0 ? 0 : n.Start);
        Put32(e + 120, uint32_t(n.Size));
    }
    out.Write(table.data(), int64_t(table.size()));

    // The old contents don't matter: the FAT was filled up to whole sectors, so the loop below
    // sets each byte that is written.
    table.resize(size_t(fat.size() * 4));
    for (size_t i = 0; i < fat.size(); ++i)
        Put32(table.data() + 4 * i, fat[i]);
    out.Write(table.data(), int64_t(table.size()));
    // The DIFAT: the FAT sectors past the header's 109, 127 to a sector.
    for (int64_t d = 0; d < difatSectors; ++d) {
        uint8_t s[sector];
        std::memset(s, 0xFF, sizeof s);
        for (int i = 0; i < 127; ++i) {
            // The first DIFAT sector names FAT sectors 109 to 235, the next one starts at 236.
            // Places past the last FAT sector keep the 0xFF filling.
            const int64_t f = 109 + d * 127 + i;
            if (f < fatSectors)
                Put32(s + 4 * i, uint32_t(base + f));
        }
        // The last four bytes link to the next DIFAT sector, in the place where Parse looks for
        // it.
        Put32(s + 508, d + 1 < difatSectors ? uint32_t(base + fatSectors + d + 1) : EndOfChain);
        out.Write(s, sector);
    }
    // The end of the file may still be in the buffer, so it has to be flushed before the error is
    // checked.
    out.Flush();
    if (out.Error())
        throw EStorageError(ErrText(out.Error()));
}
