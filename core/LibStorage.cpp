#include "core/LibStorage.h"

#include "core/Localization.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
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

template <class T>
struct TGUnref
{
    void operator()(T *p) const noexcept
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T>
using TGPtr = std::unique_ptr<T, TGUnref<T>>;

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

// ---------------------------------------------------------------------------
// The sink libgsf writes the new compound file into: a file descriptor written
// at the output's position. Data that lies in the mapped old file (unchanged
// elements, handed over by libgsf without a copy) is copied from file to file
// in the kernel.

struct TFdSink
{
    GsfOutput Base;
    int Fd;
    int SrcFd;
    const uint8_t *Map;
    int64_t MapSize;
    int Err;
    // Small writes (libgsf writes its tables a few bytes at a time) gather
    // here until they stop following each other.
    uint8_t *Buf;
    size_t BufCap;
    size_t BufLen;
    int64_t BufPos;
};

struct TFdSinkClass
{
    GsfOutputClass Base;
};

GType fd_sink_get_type();

gboolean FdSinkClose(GsfOutput *)
{
    return TRUE;
}

gboolean FdSinkSeek(GsfOutput *, gsf_off_t, GSeekType)
{
    return TRUE;   // the base keeps the position; writes go there
}

// 0 when copied, else the error (-1: the copy made no progress).
int CopyRange(int Src, int64_t SrcPos, int Dst, int64_t DstPos, int64_t Count)
{
    loff_t in = SrcPos, out = DstPos;
    while (Count > 0) {
        const ssize_t n = ::copy_file_range(Src, &in, Dst, &out, size_t(std::min<int64_t>(Count, 1 << 30)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return -1;
        Count -= n;
    }
    return 0;
}

int FdSinkFlush(TFdSink *Sink)
{
    if (Sink->BufLen == 0)
        return 0;
    const int err = PWriteAllErr(Sink->Fd, Sink->Buf, int64_t(Sink->BufLen), Sink->BufPos);
    Sink->BufLen = 0;
    return err;
}

gboolean FdSinkWrite(GsfOutput *Output, size_t Count, const guint8 *Data)
{
    auto *sink = reinterpret_cast<TFdSink *>(Output);
    const int64_t pos = Output->cur_offset;
    int err = -1;
    const bool mapped = sink->Map && sink->SrcFd >= 0 && Data >= sink->Map && Count <= uint64_t(sink->MapSize)
                        && uint64_t(Data - sink->Map) <= uint64_t(sink->MapSize) - Count;
    if (!mapped && Count < sink->BufCap / 4) {
        if (sink->BufLen > 0 && (pos != sink->BufPos + int64_t(sink->BufLen) || sink->BufLen + Count > sink->BufCap))
            err = FdSinkFlush(sink);
        else
            err = 0;
        if (err == 0) {
            if (sink->BufLen == 0)
                sink->BufPos = pos;
            std::memcpy(sink->Buf + sink->BufLen, Data, Count);
            sink->BufLen += Count;
            return TRUE;
        }
    } else {
        err = FdSinkFlush(sink);
        if (err == 0 && mapped) {
            err = CopyRange(sink->SrcFd, Data - sink->Map, sink->Fd, pos, int64_t(Count));
            // File systems without in-kernel copies get the bytes written; a
            // full disk stays an error.
            if (err != 0 && err != ENOSPC && err != EIO && err != EFBIG && err != EDQUOT)
                err = -1;
        } else if (err == 0) {
            err = -1;
        }
        if (err == -1)
            err = PWriteAllErr(sink->Fd, Data, int64_t(Count), pos);
    }
    if (err == 0)
        return TRUE;
    sink->Err = err;
    gsf_output_set_error(Output, err, "%s", std::strerror(err));
    return FALSE;
}

void fd_sink_init(TFdSink *Sink)
{
    Sink->Fd = -1;
    Sink->SrcFd = -1;
    Sink->Map = nullptr;
    Sink->MapSize = 0;
    Sink->Err = 0;
    Sink->Buf = nullptr;
    Sink->BufCap = 0;
    Sink->BufLen = 0;
    Sink->BufPos = 0;
}

void fd_sink_class_init(TFdSinkClass *Class)
{
    Class->Base.Close = FdSinkClose;
    Class->Base.Seek = FdSinkSeek;
    Class->Base.Write = FdSinkWrite;
}

GType fd_sink_get_type()
{
    static gsize type = 0;
    if (g_once_init_enter(&type)) {
        const GType t = g_type_register_static_simple(
            GSF_OUTPUT_TYPE, g_intern_static_string("TvLibFdSink"), sizeof(TFdSinkClass),
            reinterpret_cast<GClassInitFunc>(+[](gpointer c, gpointer) { fd_sink_class_init(static_cast<TFdSinkClass *>(c)); }),
            sizeof(TFdSink),
            reinterpret_cast<GInstanceInitFunc>(+[](GTypeInstance *i, gpointer) { fd_sink_init(reinterpret_cast<TFdSink *>(i)); }),
            GTypeFlags(0));
        g_once_init_leave(&type, t);
    }
    return GType(type);
}

QString GsfErrorText(const GError *Err, const QString &Fallback)
{
    return Err && Err->message ? QString::fromUtf8(Err->message) : Fallback;
}

// Sub-storages of a file are copied as they are; deeper nesting than this is
// taken for damage.
constexpr int MaxStorageDepth = 32;
constexpr int64_t CopyChunk = 4 << 20;

void CopyStream(GsfInput *In, GsfOutput *Out)
{
    const gsf_off_t size = gsf_input_size(In);
    if (gsf_input_seek(In, 0, G_SEEK_SET))
        throw EStorageError(QStringLiteral("Stream read error"));
    for (gsf_off_t done = 0; done < size;) {
        const size_t n = size_t(std::min<gsf_off_t>(size - done, CopyChunk));
        const guint8 *p = gsf_input_read(In, n, nullptr);
        if (!p)
            throw EStorageError(QStringLiteral("Stream read error"));
        if (!gsf_output_write(Out, n, p))
            throw EStorageError(GsfErrorText(gsf_output_error(Out), QStringLiteral("Stream write error")));
        done += gsf_off_t(n);
    }
}

void CopyStorage(GsfInfile *In, GsfOutfile *Out, int Depth)
{
    if (Depth > MaxStorageDepth)
        throw EStorageError(QStringLiteral("Storage nested too deeply"));
    const int n = gsf_infile_num_children(In);
    for (int i = 0; i < n; ++i) {
        const char *name = gsf_infile_name_by_index(In, i);
        TGPtr<GsfInput> child(gsf_infile_child_by_index(In, i));
        if (!child || !name)
            throw EStorageError(QStringLiteral("Damaged storage"));
        const bool dir = GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
        TGPtr<GsfOutput> out(gsf_outfile_new_child(Out, name, dir));
        if (!out)
            throw EStorageError(QStringLiteral("Stream write error"));
        if (dir)
            CopyStorage(GSF_INFILE(child.get()), GSF_OUTFILE(out.get()), Depth + 1);
        else
            CopyStream(child.get(), out.get());
        if (!gsf_output_close(out.get()))
            throw EStorageError(GsfErrorText(gsf_output_error(out.get()), QStringLiteral("Stream write error")));
    }
}

} // namespace

// ---------------------------------------------------------------------------

struct TLibStorage::TData
{
    int64_t Offset = 0;
    int64_t Size = 0;
    int64_t Capacity = 0;
};

struct TLibStorage::TState
{
    std::vector<TElem> Elems;
    QHash<QString, int> Index;
    int RemovedFromFile = 0;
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
    return Name.toUpper();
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

void TLibStorage::Unmap() noexcept
{
    for (GsfInput *c : FChildren)
        if (c)
            g_object_unref(c);
    FChildren.clear();
    FChildSizes.clear();
    if (FInfile)
        g_object_unref(FInfile);
    FInfile = nullptr;
    if (FInput)
        g_object_unref(FInput);
    FInput = nullptr;
    if (FMap)
        ::munmap(const_cast<uint8_t *>(FMap), size_t(FMapSize));
    FMap = nullptr;
    FMapSize = 0;
    FBytes.clear();
}

void TLibStorage::OpenInput(GsfInput *Input)
{
    FInput = Input;
    GError *err = nullptr;
    FInfile = gsf_infile_msole_new(FInput, &err);
    if (!FInfile) {
        const QString text = GsfErrorText(err, QStringLiteral("No compound file"));
        if (err)
            g_error_free(err);
        throw EStorageError(text);
    }
    std::memset(FClassId, 0, sizeof FClassId);
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(FInfile), FClassId);
    // The table of elements is made when first needed: libgsf gives each
    // name by walking its list of children, so all of them cost a walk per
    // element, and opening a library to browse it needs only its tree.
    FElems.clear();
    FIndex.clear();
    FRemovedFromFile = 0;
    FTableLoaded = false;
}

void TLibStorage::EnsureTable()
{
    if (!FTableLoaded && FInfile)
        LoadTable();
}

bool TLibStorage::ReadDirect(const QString &Name, QByteArray &Data)
{
    if (FTableLoaded || !FInfile) {
        if (!IsStream(Name))
            return false;
        Data = ReadAll(Name);
        return true;
    }
    const QByteArray name = Name.toUtf8();
    TGPtr<GsfInput> child(gsf_infile_child_by_name(FInfile, name.constData()));
    if (!child || (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0)) {
        // Not under that exact name: the table knows names in any case.
        EnsureTable();
        return ReadDirect(Name, Data);
    }
    const int64_t size = gsf_input_size(child.get());
    if (size < 0 || size > std::max<int64_t>(FMapSize, FBytes.size()))
        throw EStorageError(QStringLiteral("Stream read error"));
    Data = QByteArray(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !gsf_input_read(child.get(), size_t(size), reinterpret_cast<guint8 *>(Data.data())))
        throw EStorageError(QStringLiteral("Stream read error"));
    return true;
}

void TLibStorage::LoadTable()
{
    FTableLoaded = true;
    FElems.clear();
    FIndex.clear();
    FRemovedFromFile = 0;
    const int n = std::max(gsf_infile_num_children(FInfile), 0);
    FChildren.assign(size_t(n), nullptr);
    FChildSizes.assign(size_t(n), -1);
    FElems.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const char *name = gsf_infile_name_by_index(FInfile, i);
        if (!name)
            continue;
        TElem e;
        e.Name = QString::fromUtf8(name);
        e.FileIndex = i;
        const QString key = Key(e.Name);
        if (FIndex.contains(key))
            continue;   // a damaged directory may repeat a name: the first counts
        FIndex.insert(key, int(FElems.size()));
        FElems.push_back(std::move(e));
    }
    // Sub-storages are told apart when first asked (opening every child
    // here would walk every chain of a large file).
}

GsfInput *TLibStorage::Child(int Index)
{
    if (Index < 0 || size_t(Index) >= FChildren.size() || !FInfile)
        return nullptr;
    GsfInput *&c = FChildren[size_t(Index)];
    if (!c)
        c = gsf_infile_child_by_index(FInfile, Index);
    return c;
}

int64_t TLibStorage::FileSize(int Index)
{
    GsfInput *c = Child(Index);
    if (!c)
        throw EStorageError(QStringLiteral("Damaged storage"));
    int64_t &s = FChildSizes[size_t(Index)];
    if (s < 0)
        s = GSF_IS_INFILE(c) && gsf_infile_num_children(GSF_INFILE(c)) >= 0 ? -2 : int64_t(gsf_input_size(c));
    return s;
}

void TLibStorage::Open(const QString &FileName, bool Write)
{
    Close();
    TFd fd(OpenLocked(FileName, Write));
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        RaiseErrno(errno);
    if (st.st_size <= 0)
        throw EStorageError(QStringLiteral("No compound file (empty)"));
    void *map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd.Get(), 0);
    if (map == MAP_FAILED)
        RaiseErrno(errno);
    FMap = static_cast<const uint8_t *>(map);
    FMapSize = st.st_size;
    try {
        OpenInput(gsf_input_memory_new(FMap, FMapSize, FALSE));
    } catch (...) {
        Unmap();
        throw;
    }
    FFileName = FileName;
    FFd = fd.Release();
    FSrcFd = FFd;
    FWritable = Write;
    FOpen = true;
    SetIdentity(FFd);
}

void TLibStorage::OpenBytes(const QByteArray &Data)
{
    Close();
    FBytes = Data;
    if (FBytes.isEmpty())
        throw EStorageError(QStringLiteral("No compound file (empty)"));
    try {
        OpenInput(gsf_input_memory_new(reinterpret_cast<const guint8 *>(FBytes.constData()), FBytes.size(), FALSE));
    } catch (...) {
        Unmap();
        throw;
    }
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
        throw EStorageError(e.Message());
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
        Unmap();
        if (FSrcFd != FFd)
            CloseReplaced(FSrcFd);
        FSrcFd = FFd;
        struct stat st;
        if (::fstat(FFd, &st) != 0)
            RaiseErrno(errno);
        void *map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, FFd, 0);
        if (map == MAP_FAILED)
            RaiseErrno(errno);
        FMap = static_cast<const uint8_t *>(map);
        FMapSize = st.st_size;
        OpenInput(gsf_input_memory_new(FMap, FMapSize, FALSE));
        ResetScratch();
        SetIdentity(FFd);
    } catch (...) {
        Close();
        throw;
    }
}

void TLibStorage::Close() noexcept
{
    Unmap();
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
        throw EStorageError(QStringLiteral("Storage is not open for writing"));
    if (!ValidName(Name))
        throw EStorageError(QStringLiteral("Invalid element name"));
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
        ScratchRead(e->Data->Offset + Pos, Buffer, n);
        return n;
    }
    const int64_t size = FileSize(e->FileIndex);
    const int64_t n = std::min(Count, size - Pos);
    if (n <= 0)
        return 0;
    GsfInput *c = Child(e->FileIndex);
    if (gsf_input_seek(c, Pos, G_SEEK_SET) || !gsf_input_read(c, size_t(n), static_cast<guint8 *>(Buffer)))
        throw EStorageError(QStringLiteral("Stream read error"));
    return n;
}

QByteArray TLibStorage::ReadAll(const QString &Name)
{
    const int64_t size = Size(Name);
    if (size < 0)
        throw EStorageError(QStringLiteral("No such stream"));
    // A stream cannot hold more than its file (or the scratch data written).
    const int64_t limit = std::max<int64_t>(FMap ? FMapSize : FBytes.size(), FScratchEnd);
    if (size > limit || size > int64_t(std::numeric_limits<qsizetype>::max() / 2))
        throw EStorageError(QStringLiteral("Stream read error"));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (ReadAt(Name, 0, out.data(), size) != size)
        throw EStorageError(QStringLiteral("Stream read error"));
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

void TLibStorage::ResetScratch() noexcept
{
    if (FScratch >= 0 && ::ftruncate(FScratch, 0) != 0) {
        ::close(FScratch);
        FScratch = -1;
    }
    FScratchEnd = 0;
}

// Gives the element data of its own in the scratch file with room for Need
// bytes, copying what it holds (unless Keep is off), and marks it changed.
TLibStorage::TData &TLibStorage::Own(TElem &E, int64_t Need, bool Keep)
{
    E.Saved = false;
    if (E.Data && E.Data->Capacity >= Need)
        return *E.Data;
    const int64_t size = !Keep ? 0 : E.Data ? E.Data->Size : FileSize(E.FileIndex);
    if (size < 0)
        throw EStorageError(QStringLiteral("Not a stream"));
    const int64_t cap = std::max({Need, size, E.Data ? E.Data->Capacity * 2 : size, int64_t(4096)});
    auto data = std::make_shared<TData>();
    data->Offset = ScratchAlloc(cap);
    data->Capacity = cap;
    data->Size = size;
    std::vector<char> buf(size_t(std::min<int64_t>(size, CopyChunk)));
    for (int64_t done = 0; done < size;) {
        const int64_t n = std::min<int64_t>(size - done, CopyChunk);
        if (ReadAt(E.Name, done, buf.data(), n) != n)
            throw EStorageError(QStringLiteral("Stream read error"));
        ScratchWrite(data->Offset + done, buf.data(), n);
        done += n;
    }
    E.Data = std::move(data);
    return *E.Data;
}

void TLibStorage::WriteAt(const QString &Name, int64_t Pos, const void *Buffer, int64_t Count)
{
    TElem *e = Find(Name);
    if (!e || !FWritable)
        throw EStorageError(QStringLiteral("No such stream"));
    if (Pos < 0 || Count < 0 || Pos > std::numeric_limits<int64_t>::max() / 2 - Count)
        throw EStorageError(QStringLiteral("Stream write error"));
    if (Count == 0)
        return;
    if (Pos > Size(Name))
        Truncate(Name, Pos);
    TData &d = Own(*e, Pos + Count);
    ScratchWrite(d.Offset + Pos, Buffer, Count);
    d.Size = std::max(d.Size, Pos + Count);
}

void TLibStorage::Truncate(const QString &Name, int64_t NewSize)
{
    TElem *e = Find(Name);
    if (!e || !FWritable || NewSize < 0)
        throw EStorageError(QStringLiteral("Stream write error"));
    TData &d = Own(*e, NewSize, NewSize > 0);
    if (NewSize > d.Size) {
        // What lies between may be old bytes of this extent: a grown stream reads zeros.
        static const char zeros[65536] = {};
        for (int64_t p = d.Size; p < NewSize;) {
            const int64_t n = std::min<int64_t>(NewSize - p, sizeof zeros);
            ScratchWrite(d.Offset + p, zeros, n);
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
    TGPtr<GsfOutput> sink(GSF_OUTPUT(g_object_new(fd_sink_get_type(), nullptr)));
    auto *s = reinterpret_cast<TFdSink *>(sink.get());
    s->Fd = Fd;
    s->SrcFd = FSrcFd;
    s->Map = FMap;
    s->MapSize = FMapSize;
    std::vector<uint8_t> sinkBuffer(256 * 1024);
    s->Buf = sinkBuffer.data();
    s->BufCap = sinkBuffer.size();
    TGPtr<GsfOutfile> outfile(gsf_outfile_msole_new(sink.get()));
    if (!outfile)
        throw EStorageError(QStringLiteral("Stream write error"));
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(outfile.get()), FClassId);
    auto failed = [&](GsfOutput *o) {
        if (s->Err)
            RaiseErrno(s->Err);
        throw EStorageError(GsfErrorText(gsf_output_error(o), QStringLiteral("Stream write error")));
    };
    // libgsf keeps the children of a storage in a list sorted by the
    // format's order of names (length first, then without case), inserting
    // each new one in order: taken from the last to the first, each goes
    // to the front at once, where any other order would cost a walk of
    // the list for every element.
    EnsureTable();
    std::vector<const TElem *> order;
    order.reserve(FElems.size());
    for (const TElem &e : FElems)
        if (!e.Removed)
            order.push_back(&e);
    std::vector<QString> keys(FElems.size());
    for (const TElem *e : order)
        keys[size_t(e - FElems.data())] = e->Name.toUpper();
    std::sort(order.begin(), order.end(), [&](const TElem *a, const TElem *b) {
        const QString &ka = keys[size_t(a - FElems.data())], &kb = keys[size_t(b - FElems.data())];
        if (ka.size() != kb.size())
            return ka.size() > kb.size();
        return ka > kb;
    });
    std::vector<char> buf;
    for (const TElem *pe : order) {
        const TElem &e = *pe;
        const QByteArray name = e.Name.toUtf8();
        const int64_t size = e.Data ? e.Data->Size : FileSize(e.FileIndex);
        const bool dir = size == -2;
        TGPtr<GsfOutput> out(gsf_outfile_new_child(outfile.get(), name.constData(), dir));
        if (!out)
            failed(GSF_OUTPUT(outfile.get()));
        if (dir) {
            CopyStorage(GSF_INFILE(Child(e.FileIndex)), GSF_OUTFILE(out.get()), 1);
        } else if (e.Data) {
            buf.resize(size_t(std::min<int64_t>(size, CopyChunk)));
            for (int64_t done = 0; done < size;) {
                const int64_t n = std::min<int64_t>(size - done, CopyChunk);
                ScratchRead(e.Data->Offset + done, buf.data(), n);
                if (!gsf_output_write(out.get(), size_t(n), reinterpret_cast<const guint8 *>(buf.data())))
                    failed(out.get());
                done += n;
            }
        } else {
            try {
                CopyStream(Child(e.FileIndex), out.get());
            } catch (const EStorageError &) {
                if (s->Err)
                    RaiseErrno(s->Err);
                throw;
            }
        }
        if (!gsf_output_close(out.get()))
            failed(out.get());
    }
    if (!gsf_output_close(GSF_OUTPUT(outfile.get())))
        failed(GSF_OUTPUT(outfile.get()));
    if (const int err = FdSinkFlush(s))
        RaiseErrno(err);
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
        throw EStorageError(e.Message());
    }
    return lock.Release();
}

void TLibStorage::Commit()
{
    if (!FOpen || !FWritable || FFd < 0)
        throw EStorageError(QStringLiteral("Storage is not open for writing"));
    TFd lock(WriteNewFile(FFileName));
    // The new file is in place and this storage holds its lock. Its
    // unchanged elements are the same bytes as in the file read so far, so
    // that file is still read (reading the new one would cost a parse of
    // its whole directory) until the data written since it was read grows
    // past a quarter of it: then the new file is read, and the old one and
    // the scratch data go.
    if (FSrcFd >= 0 && FScratchEnd <= FMapSize / 4) {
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
        SetIdentity(FFd);
        return;
    }
    Reopen(lock.Release());
}

void TLibStorage::SaveCopy(const QString &FileName)
{
    if (!FOpen)
        throw EStorageError(QStringLiteral("Storage is not open"));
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
    return s;
}

void TLibStorage::Restore(const std::shared_ptr<const TState> &State)
{
    if (!State)
        return;
    FElems = State->Elems;
    FIndex = State->Index;
    FRemovedFromFile = State->RemovedFromFile;
}
