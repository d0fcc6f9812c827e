#include "core/LibStorage.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrnoText(int err)
{
    return SystemErrorText(err);
}

[[noreturn]] void RaiseErrno(int err)
{
    throw EStorageError(ErrnoText(err));
}

QString BusyText()
{
    return TranslateText("Файл занят другой программой");
}

QByteArray Encoded(const QString &Path)
{
    return QFile::encodeName(Path);
}

// An open file descriptor that closes itself.
class TFd
{
public:
    explicit TFd(int fd = -1) noexcept : FFd(fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const noexcept { return FFd; }
    int Release() noexcept { return std::exchange(FFd, -1); }
    void Reset(int fd = -1) noexcept
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }

private:
    int FFd;
};

bool SameInode(const QByteArray &Path, int Fd)
{
    struct stat a, b;
    return ::stat(Path.constData(), &a) == 0 && ::fstat(Fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens and locks the file; the lock is on the file the name leads to when
// it is taken (a writer may have put a new file in its place meanwhile).
int OpenLocked(const QString &FileName, bool Write)
{
    const QByteArray path = Encoded(FileName);
    for (int attempt = 0; attempt < 8; ++attempt) {
        TFd fd(::open(path.constData(), (Write ? O_RDWR : O_RDONLY) | O_CLOEXEC));
        if (fd.Get() < 0)
            RaiseErrno(errno);
        struct stat st;
        if (::fstat(fd.Get(), &st) != 0)
            RaiseErrno(errno);
        if (S_ISDIR(st.st_mode))
            RaiseErrno(EISDIR);
        if (::flock(fd.Get(), (Write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw EStorageError(BusyText());
            RaiseErrno(errno);
        }
        if (SameInode(path, fd.Get()))
            return fd.Release();
    }
    throw EStorageError(BusyText());
}

// The existing file of that name locked for writing, -1 when there is none:
// replacing a file another program holds would pull it from under it.
int LockExisting(const QString &FileName)
{
    return QFileInfo::exists(FileName) ? OpenLocked(FileName, true) : -1;
}

// 0 when written, else the error.
int PWriteAllErr(int Fd, const void *Buffer, int64_t Count, int64_t Pos)
{
    auto *p = static_cast<const char *>(Buffer);
    while (Count > 0) {
        const ssize_t n = ::pwrite(Fd, p, size_t(std::min<int64_t>(Count, 1 << 30)), off_t(Pos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        p += n;
        Pos += n;
        Count -= n;
    }
    return 0;
}

void PWriteAll(int Fd, const void *Buffer, int64_t Count, int64_t Pos)
{
    if (const int err = PWriteAllErr(Fd, Buffer, Count, Pos))
        RaiseErrno(err);
}

// Closes the last descriptor of a file a save has replaced. That frees the
// file's space, which for a large file takes a while: it is done aside,
// nobody waits for it.
void CloseReplaced(int Fd)
{
    if (Fd < 0)
        return;
    try {
        std::thread([Fd] { ::close(Fd); }).detach();
    } catch (const std::system_error &) {
        ::close(Fd);
    }
}

constexpr int64_t CopyChunk = 4 << 20;
// Data of an element is held in memory up to this size, and all such data
// up to the budget; beyond, it goes to the scratch file.
constexpr int64_t MemoryElement = 64 * 1024;
constexpr int64_t MemoryBudget = 128 << 20;

QString ChangedText()
{
    return TranslateText("Файл библиотеки изменён другой программой");
}

} // namespace

// ---------------------------------------------------------------------------

// Data written since the file was read: in the scratch file at Offset, or,
// while it is small, in memory (a library gaining thousands of documents
// then writes each document's bytes once, into the saved file).
struct TLibStorage::TData
{
    int64_t Offset = 0;
    int64_t Size = 0;
    int64_t Capacity = 0;
    bool InMemory = false;
    std::vector<char> Memory;   // Capacity bytes when InMemory
};

struct TLibStorage::TState
{
    std::vector<TElem> Elems;
    QHash<QString, int> Index;
    int RemovedFromFile = 0;
    int64_t ScratchEnd = 0;
    int64_t MemoryUsed = 0;
};

TLibStorage::TLibStorage() = default;

TLibStorage::~TLibStorage()
{
    Close();
    if (FScratch >= 0)
        ::close(FScratch);
}

QString TLibStorage::Key(const QString &Name)
{
    return CompoundNameKey(Name);
}

bool TLibStorage::ValidName(const QString &Name)
{
    if (Name.isEmpty() || Name.size() > MaxElementName)
        return false;
    for (QChar c : Name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c.unicode() < 32)
            return false;
    return true;
}

TLibStorage::TElem *TLibStorage::Find(const QString &Name)
{
    EnsureTable();
    const auto it = FIndex.constFind(Key(Name));
    return it == FIndex.cend() ? nullptr : &FElems[size_t(*it)];
}

const TLibStorage::TElem *TLibStorage::Find(const QString &Name) const
{
    const_cast<TLibStorage *>(this)->EnsureTable();
    const auto it = FIndex.constFind(Key(Name));
    return it == FIndex.cend() ? nullptr : &FElems[size_t(*it)];
}

bool TLibStorage::CanWrite(const QString &FileName)
{
    const QByteArray path = Encoded(FileName);
    TFd fd(::open(path.constData(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // A file made read-only stays so for every user, as the safe save has it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
}

void TLibStorage::SetIdentity(int Fd) noexcept
{
    struct stat st;
    if (Fd >= 0 && ::fstat(Fd, &st) == 0) {
        FDev = uint64_t(st.st_dev);
        FIno = uint64_t(st.st_ino);
    } else {
        FDev = 0;
        FIno = 0;
    }
}

void TLibStorage::CloseReader() noexcept
{
    FReader.reset();
}

TLibStorage::TStamp TLibStorage::Stamp(int Fd)
{
    TStamp t;
    struct stat st;
    if (Fd >= 0 && ::fstat(Fd, &st) == 0) {
        t.Size = st.st_size;
        t.MTime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return t;
}

// A file another program has written, shortened or grown since it was read
// or written here is not written back mixed with what it now holds.
void TLibStorage::CheckUnchanged() const
{
    auto same = [](const TStamp &A, const TStamp &B) { return A.Size == B.Size && A.MTime == B.MTime; };
    if ((FFd >= 0 && !same(Stamp(FFd), FFdStamp)) || (FSrcFd >= 0 && FSrcFd != FFd && !same(Stamp(FSrcFd), FSrcStamp)))
        throw EStorageError(ChangedText());
}

// Reads the compound file open as Fd (or the bytes held when Fd < 0).
void TLibStorage::OpenReader(int Fd, const QByteArray &Bytes)
{
    auto reader = std::make_unique<TCompoundReader>();
    if (Fd >= 0) {
        const TStamp t = Stamp(Fd);
        if (t.Size <= 0)
            throw EStorageError(TranslateText("Файл пуст и не является библиотекой"));
        reader->Open(Fd, t.Size);
    } else {
        reader->OpenBytes(Bytes);
    }
    std::memcpy(FClassId, reader->ClassId(), sizeof FClassId);
    FReader = std::move(reader);
    FElems.clear();
    FIndex.clear();
    FRemovedFromFile = 0;
    FTableLoaded = false;
    LoadTable();
}

void TLibStorage::EnsureTable()
{
    if (!FTableLoaded && FReader)
        LoadTable();
}

bool TLibStorage::ReadDirect(const QString &Name, QByteArray &Data)
{
    if (!IsStream(Name))
        return false;
    Data = ReadAll(Name);
    return true;
}

void TLibStorage::LoadTable()
{
    FTableLoaded = true;
    FElems.clear();
    FIndex.clear();
    FRemovedFromFile = 0;
    const std::vector<int> &children = FReader->Root().Children;
    FElems.reserve(children.size());
    for (int c : children) {
        TElem e;
        e.Name = FReader->Entry(c).Name;
        e.FileIndex = c;
        e.IsStorage = FReader->Entry(c).IsStorage;
        const QString key = Key(e.Name);
        if (FIndex.contains(key))
            continue;   // a damaged directory may repeat a name: the first counts
        FIndex.insert(key, int(FElems.size()));
        FElems.push_back(std::move(e));
    }
}

int64_t TLibStorage::FileSize(int Index)
{
    if (!FReader || Index < 0)
        throw EStorageError(TranslateText("Файл библиотеки повреждён"));
    const TCompoundReader::TEntry &e = FReader->Entry(Index);
    return e.IsStorage ? -2 : e.Size;
}

void TLibStorage::Open(const QString &FileName, bool Write)
{
    Close();
    TFd fd(OpenLocked(FileName, Write));
    OpenReader(fd.Get());
    FFileName = FileName;
    FFd = fd.Release();
    FSrcFd = FFd;
    FFdStamp = FSrcStamp = Stamp(FFd);
    FWritable = Write;
    FOpen = true;
    SetIdentity(FFd);
}

void TLibStorage::OpenBytes(const QByteArray &Data)
{
    Close();
    if (Data.isEmpty())
        throw EStorageError(TranslateText("Файл пуст и не является библиотекой"));
    OpenReader(-1, Data);
    FWritable = false;
    FOpen = true;
}

void TLibStorage::Create(const QString &FileName, const std::vector<std::pair<QString, QByteArray>> &Streams)
{
    Close();
    std::memset(FClassId, 0, sizeof FClassId);
    TFd old(LockExisting(FileName));
    FFileName = FileName;
    FOpen = true;
    FWritable = true;
    TFd lock;
    try {
        for (const auto &[name, data] : Streams) {
            CreateStream(name);
            WriteAt(name, 0, data.constData(), data.size());
        }
        lock.Reset(WriteNewFile(FileName));
    } catch (const EStorageError &) {
        Close();
        FFileName.clear();
        throw;
    } catch (const EStreamError &e) {
        Close();
        FFileName.clear();
        throw EStorageError(ErrorReasonText(e));
    }
    old.Reset();
    Reopen(lock.Release());
}

// Reads the file just written (Fd, holding the writer's lock) in place of the
// files held until now; the storage is closed when it cannot.
void TLibStorage::Reopen(int Fd)
{
    if (FFd != FSrcFd)
        CloseReplaced(FFd);   // a file saved earlier: replaced now
    FFd = Fd;
    try {
        CloseReader();
        if (FSrcFd != FFd)
            CloseReplaced(FSrcFd);
        FSrcFd = FFd;
        OpenReader(FFd);
        FFdStamp = FSrcStamp = Stamp(FFd);
        ResetScratch();
        SetIdentity(FFd);
    } catch (...) {
        Close();
        throw;
    }
}

void TLibStorage::Close() noexcept
{
    CloseReader();
    if (FSrcFd >= 0 && FSrcFd != FFd)
        ::close(FSrcFd);
    FSrcFd = -1;
    if (FFd >= 0)
        ::close(FFd);   // and the lock with it
    FFd = -1;
    FElems.clear();
    FIndex.clear();
    FRemovedFromFile = 0;
    FOpen = false;
    FWritable = false;
    SetIdentity(-1);
    ResetScratch();
}

bool TLibStorage::SetWrite(bool Write)
{
    if (!FOpen || FFd < 0)
        return false;
    if (!Write) {
        if (FWritable)
            ::flock(FFd, LOCK_SH | LOCK_NB);
        FWritable = false;
        return false;
    }
    if (FWritable)
        return true;
    const QByteArray path = Encoded(FFileName);
    struct stat st;
    if (::access(path.constData(), W_OK) != 0 || ::stat(path.constData(), &st) != 0
        || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || !SameInode(path, FFd))
        return false;
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        ::flock(FFd, LOCK_SH | LOCK_NB);
        return false;
    }
    FWritable = true;
    return true;
}

// ---------------------------------------------------------------------------

QStringList TLibStorage::StreamNames() const
{
    const_cast<TLibStorage *>(this)->EnsureTable();
    QStringList out;
    auto *self = const_cast<TLibStorage *>(this);
    for (const TElem &e : FElems) {
        if (e.Removed)
            continue;
        if (!e.Data && e.FileIndex >= 0) {
            int64_t s;
            try {
                s = self->FileSize(e.FileIndex);
            } catch (const EStorageError &) {
                continue;   // a child that cannot be opened is no stream to read
            }
            if (s == -2)
                continue;
        }
        out.append(e.Name);
    }
    return out;
}

bool TLibStorage::Exists(const QString &Name) const
{
    return Find(Name) != nullptr;
}

bool TLibStorage::IsStream(const QString &Name) const
{
    return Size(Name) >= 0;
}

int64_t TLibStorage::Size(const QString &Name) const
{
    const TElem *e = Find(Name);
    if (!e)
        return -1;
    if (e->Data)
        return e->Data->Size;
    try {
        const int64_t s = const_cast<TLibStorage *>(this)->FileSize(e->FileIndex);
        return s < 0 ? -1 : s;
    } catch (const EStorageError &) {
        return -1;
    }
}

void TLibStorage::CreateStream(const QString &Name)
{
    if (!FOpen || !FWritable)
        throw EStorageError(TranslateText("Библиотека не открыта для записи"));
    if (!ValidName(Name))
        throw EStorageError(TranslateText("Недопустимое имя элемента библиотеки"));
    Delete(Name);
    TElem e;
    e.Name = Name;
    e.Data = std::make_shared<TData>();
    FIndex.insert(Key(Name), int(FElems.size()));
    FElems.push_back(std::move(e));
}

bool TLibStorage::Delete(const QString &Name)
{
    EnsureTable();
    const auto it = FIndex.constFind(Key(Name));
    if (it == FIndex.cend())
        return false;
    TElem &e = FElems[size_t(*it)];
    e.Removed = true;
    e.Data.reset();
    if (e.FileIndex >= 0)
        ++FRemovedFromFile;
    FIndex.erase(it);
    return true;
}

int64_t TLibStorage::ReadAt(const QString &Name, int64_t Pos, void *Buffer, int64_t Count)
{
    TElem *e = Find(Name);
    if (!e || Pos < 0 || Count <= 0)
        return 0;
    if (e->Data) {
        const int64_t n = std::min(Count, e->Data->Size - Pos);
        if (n <= 0)
            return 0;
        DataRead(*e->Data, Pos, Buffer, n);
        return n;
    }
    if (!FReader || e->IsStorage)
        return 0;
    return FReader->Read(e->FileIndex, Pos, Buffer, Count);
}

QByteArray TLibStorage::ReadAll(const QString &Name)
{
    const int64_t size = Size(Name);
    if (size < 0)
        throw EStorageError(TranslateText("Элемент библиотеки не найден"));
    // A stream of the file cannot hold more than its file; data written here
    // is as long as it was written.
    const TElem *e = Find(Name);
    const int64_t limit = e && e->Data ? size : FReader ? FReader->FileSize() : 0;
    if (size > limit || size > int64_t(std::numeric_limits<qsizetype>::max() / 2))
        throw EStorageError(TranslateText("Файл библиотеки повреждён: данные обрываются"));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (ReadAt(Name, 0, out.data(), size) != size)
        throw EStorageError(TranslateText("Файл библиотеки повреждён: данные обрываются"));
    return out;
}

int64_t TLibStorage::ScratchAlloc(int64_t Size)
{
    if (FScratch < 0) {
        const QByteArray dir = Encoded(QDir::tempPath());
        FScratch = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (FScratch < 0) {
            QByteArray tmpl = dir + "/tvlibXXXXXX";
            FScratch = ::mkostemp(tmpl.data(), O_CLOEXEC);
            if (FScratch < 0)
                RaiseErrno(errno);
            ::unlink(tmpl.constData());
        }
    }
    const int64_t off = (FScratchEnd + 4095) & ~int64_t(4095);
    FScratchEnd = off + Size;
    return off;
}

void TLibStorage::ScratchRead(int64_t Offset, void *Buffer, int64_t Count)
{
    auto *p = static_cast<char *>(Buffer);
    while (Count > 0) {
        const ssize_t n = ::pread(FScratch, p, size_t(std::min<int64_t>(Count, 1 << 30)), off_t(Offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseErrno(errno);
        if (n == 0) {   // a hole at the end: zeros
            std::memset(p, 0, size_t(Count));
            return;
        }
        p += n;
        Offset += n;
        Count -= n;
    }
}

void TLibStorage::ScratchWrite(int64_t Offset, const void *Buffer, int64_t Count)
{
    PWriteAll(FScratch, Buffer, Count, Offset);
}

void TLibStorage::DataRead(const TData &D, int64_t Pos, void *Buffer, int64_t Count)
{
    if (D.InMemory)
        std::memcpy(Buffer, D.Memory.data() + Pos, size_t(Count));
    else
        ScratchRead(D.Offset + Pos, Buffer, Count);
}

void TLibStorage::DataWrite(TData &D, int64_t Pos, const void *Buffer, int64_t Count)
{
    if (D.InMemory)
        std::memcpy(D.Memory.data() + Pos, Buffer, size_t(Count));
    else
        ScratchWrite(D.Offset + Pos, Buffer, Count);
}

void TLibStorage::ResetScratch() noexcept
{
    if (FScratch >= 0 && ::ftruncate(FScratch, 0) != 0) {
        ::close(FScratch);
        FScratch = -1;
    }
    FScratchEnd = 0;
    FMemoryUsed = 0;
}

// Gives the element data of its own (in memory or in the scratch file) with
// room for Need bytes, copying what it holds (unless Keep is off), and marks
// it changed.
TLibStorage::TData &TLibStorage::Own(TElem &E, int64_t Need, bool Keep)
{
    E.Saved = false;
    if (E.Data && E.Data->Capacity >= Need)
        return *E.Data;
    const int64_t size = !Keep ? 0 : E.Data ? E.Data->Size : FileSize(E.FileIndex);
    if (size < 0)
        throw EStorageError(TranslateText("Элемент библиотеки не является документом"));
    // Room grows by doubling; in memory it starts at what is asked (most
    // documents are written at once), in the scratch file at a page.
    const int64_t grown = std::max({Need, size, E.Data ? E.Data->Capacity * 2 : size});
    int64_t cap = grown;
    auto data = std::make_shared<TData>();
    data->Size = size;
    if (grown <= MemoryElement && FMemoryUsed + grown <= MemoryBudget) {
        data->InMemory = true;
        data->Memory.resize(size_t(cap));
        FMemoryUsed += cap;
        if (size > 0 && ReadAt(E.Name, 0, data->Memory.data(), size) != size)
            throw EStorageError(TranslateText("Файл библиотеки повреждён: данные обрываются"));
    } else {
        cap = std::max<int64_t>(grown, 4096);
        data->Offset = ScratchAlloc(cap);
        std::vector<char> buf(size_t(std::min<int64_t>(size, CopyChunk)));
        for (int64_t done = 0; done < size;) {
            const int64_t n = std::min<int64_t>(size - done, CopyChunk);
            if (ReadAt(E.Name, done, buf.data(), n) != n)
                throw EStorageError(TranslateText("Файл библиотеки повреждён: данные обрываются"));
            ScratchWrite(data->Offset + done, buf.data(), n);
            done += n;
        }
    }
    data->Capacity = cap;
    E.Data = std::move(data);
    return *E.Data;
}

void TLibStorage::WriteAt(const QString &Name, int64_t Pos, const void *Buffer, int64_t Count)
{
    TElem *e = Find(Name);
    if (!e || !FWritable)
        throw EStorageError(TranslateText("Элемент библиотеки не найден"));
    if (Pos < 0 || Count < 0 || Pos > std::numeric_limits<int64_t>::max() / 2 - Count)
        throw EStorageError(TranslateText("Ошибка записи в файл библиотеки"));
    if (Count == 0)
        return;
    if (Pos > Size(Name))
        Truncate(Name, Pos);
    TData &d = Own(*e, Pos + Count);
    DataWrite(d, Pos, Buffer, Count);
    d.Size = std::max(d.Size, Pos + Count);
}

void TLibStorage::Truncate(const QString &Name, int64_t NewSize)
{
    TElem *e = Find(Name);
    if (!e || !FWritable || NewSize < 0)
        throw EStorageError(TranslateText("Ошибка записи в файл библиотеки"));
    TData &d = Own(*e, NewSize, NewSize > 0);
    if (NewSize > d.Size) {
        // What lies between may be old bytes of this extent: a grown stream reads zeros.
        static const char zeros[65536] = {};
        for (int64_t p = d.Size; p < NewSize;) {
            const int64_t n = std::min<int64_t>(NewSize - p, sizeof zeros);
            DataWrite(d, p, zeros, n);
            p += n;
        }
    }
    d.Size = NewSize;
}

bool TLibStorage::Modified() const
{
    if (!FTableLoaded)
        return false;
    if (FRemovedFromFile > 0)
        return true;
    for (const TElem &e : FElems)
        if (!e.Removed && e.Data && !e.Saved)
            return true;
    return false;
}

// ---------------------------------------------------------------------------

void TLibStorage::WriteFile(int Fd)
{
    EnsureTable();
    std::vector<TCompoundItem> items;
    items.reserve(FElems.size());
    for (const TElem &e : FElems) {
        if (e.Removed)
            continue;
        TCompoundItem it;
        it.Name = e.Name;
        if (e.Data) {
            it.Size = e.Data->Size;
            if (e.Data->InMemory) {
                it.Memory = e.Data->Memory.data();
            } else {
                it.Fd = FScratch;
                it.Pos = e.Data->Offset;
            }
        } else {
            const TCompoundReader::TEntry &f = FReader->Entry(e.FileIndex);
            it.IsStorage = f.IsStorage;
            it.Size = f.Size;
            it.Reader = FReader.get();
            it.Entry = e.FileIndex;
        }
        items.push_back(std::move(it));
    }
    WriteCompoundFile(Fd, items, FClassId);
}

// Writes the whole file beside FileName and renames it over; returns a
// descriptor of the new file holding the writer's lock.
int TLibStorage::WriteNewFile(const QString &FileName)
{
    TFd lock;
    try {
        TSafeFileStream out(FileName, true, false);
        WriteFile(out.Handle());
        // The new file is locked before it takes the name, so that no other
        // writer finds it free.
        lock.Reset(::dup(out.Handle()));
        if (lock.Get() < 0 || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0)
            RaiseErrno(errno);
        out.Commit();
    } catch (const EStorageError &) {
        throw;
    } catch (const EStreamError &e) {
        throw EStorageError(ErrorReasonText(e));
    }
    return lock.Release();
}

void TLibStorage::Commit()
{
    if (!FOpen || !FWritable || FFd < 0)
        throw EStorageError(TranslateText("Библиотека не открыта для записи"));
    CheckUnchanged();
    TFd lock(WriteNewFile(FFileName));
    // The new file is in place and this storage holds its lock. Its
    // unchanged elements are the same bytes as in the file read so far, so
    // that file is still read (reading the new one would cost a parse of
    // its whole directory) until the data written since it was read grows
    // past a quarter of it: then the new file is read, and the old one and
    // the scratch data go.
    if (FSrcFd >= 0 && FReader && FScratchEnd + FMemoryUsed <= FReader->FileSize() / 4) {
        if (FFd != FSrcFd)
            CloseReplaced(FFd);   // a file saved earlier: replaced now
        FFd = lock.Release();
        std::vector<TElem> elems;
        elems.reserve(FElems.size());
        FIndex.clear();
        for (TElem &e : FElems)
            if (!e.Removed) {
                e.Saved = true;
                FIndex.insert(Key(e.Name), int(elems.size()));
                elems.push_back(std::move(e));
            }
        FElems = std::move(elems);
        FRemovedFromFile = 0;
        FFdStamp = Stamp(FFd);
        SetIdentity(FFd);
        return;
    }
    Reopen(lock.Release());
}

void TLibStorage::SaveCopy(const QString &FileName)
{
    if (!FOpen)
        throw EStorageError(TranslateText("Библиотека не открыта"));
    CheckUnchanged();
    TFd old(LockExisting(FileName));
    TFd copy(WriteNewFile(FileName));   // its lock goes at once
}

std::shared_ptr<const TLibStorage::TState> TLibStorage::Snapshot() const
{
    const_cast<TLibStorage *>(this)->EnsureTable();
    auto s = std::make_shared<TState>();
    s->Elems = FElems;
    s->Index = FIndex;
    s->RemovedFromFile = FRemovedFromFile;
    s->ScratchEnd = FScratchEnd;
    s->MemoryUsed = FMemoryUsed;
    return s;
}

void TLibStorage::Restore(const std::shared_ptr<const TState> &State)
{
    if (!State)
        return;
    FElems = State->Elems;
    FIndex = State->Index;
    FRemovedFromFile = State->RemovedFromFile;
    // Data written since lies past the table's: its room is free again, so
    // that saves failing in a row do not grow the scratch file.
    FScratchEnd = std::min(FScratchEnd, State->ScratchEnd);
    FMemoryUsed = std::min(FMemoryUsed, State->MemoryUsed);
}
