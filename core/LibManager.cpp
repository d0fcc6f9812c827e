// The library manager and the library path names.
#include "core/LibManager.h"

#include "core/LibStorage.h"
#include "core/Localization.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

#include <sys/stat.h>

QString NormalizeLibPath(const QString &Path)
{
    QString out;
    out.reserve(Path.size());
    for (QChar c : Path) {
        if (c == u'/')
            c = u'\\';
        if (c == u'\\' && (out.isEmpty() || out.back() == u'\\'))
            continue;
        out.append(c);
    }
    if (out.endsWith(u'\\'))
        out.chop(1);
    return out;
}

namespace {

// Whether NormalizeLibPath would change the path.
bool NeedsNormalizing(const QString &Path)
{
    return Path.contains(QLatin1Char('/')) || Path.startsWith(QLatin1Char('\\')) || Path.endsWith(QLatin1Char('\\'))
           || Path.contains(QLatin1String("\\\\"));
}

} // namespace

QString LibPathKey(const QString &Name)
{
    return (NeedsNormalizing(Name) ? NormalizeLibPath(Name) : Name).toCaseFolded();
}

bool SameLibPath(const QString &A, const QString &B)
{
    // Names of the tree are compared often and are already in their form.
    if (!NeedsNormalizing(A) && !NeedsNormalizing(B))
        return A.compare(B, Qt::CaseInsensitive) == 0;
    return NormalizeLibPath(A).compare(NormalizeLibPath(B), Qt::CaseInsensitive) == 0;
}

namespace {

qsizetype LibSeparator(const QString &Name)
{
    return Name.size() < 2 ? -1 : Name.indexOf(QLatin1String(LibPathSeparator), 1);
}

} // namespace

QString ExtractLibraryFileName(const QString &Name)
{
    const qsizetype p = LibSeparator(Name);
    return p < 0 ? QString() : Name.left(p);
}

QString ExtractLibraryInnerPath(const QString &Name)
{
    const qsizetype p = LibSeparator(Name);
    return p < 0 ? Name : Name.mid(p + 2);
}

ILibrary::~ILibrary() = default;

// ---------------------------------------------------------------------------

namespace {

// Device and inode of an existing file; false when there is none.
bool FileIdentity(const QString &FileName, uint64_t &Dev, uint64_t &Ino)
{
    struct stat st;
    if (FileName.isEmpty() || ::stat(QFile::encodeName(FileName).constData(), &st) != 0)
        return false;
    Dev = uint64_t(st.st_dev);
    Ino = uint64_t(st.st_ino);
    return true;
}

QString AbsoluteName(const QString &FileName)
{
    return FileName.isEmpty() ? QString() : QFileInfo(FileName).absoluteFilePath();
}

} // namespace

TLibManager::TLibManager() = default;
TLibManager::~TLibManager() = default;

void TLibManager::Add(TLibrary *Lib)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    FList.push_back({Lib, QString()});
}

void TLibManager::Remove(TLibrary *Lib)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    FList.erase(std::remove_if(FList.begin(), FList.end(), [Lib](const TEntry &e) { return e.Lib == Lib; }), FList.end());
}

void TLibManager::SetName(TLibrary *Lib, const QString &FileName)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    for (TEntry &e : FList)
        if (e.Lib == Lib)
            e.Name = AbsoluteName(FileName);
}

bool TLibManager::Matches(const TEntry &Entry, const QString &Absolute, bool Exists, uint64_t Dev, uint64_t Ino)
{
    if (!Entry.Name.isEmpty() && Entry.Name == Absolute)
        return true;
    // Another name of the same file (a link, or letter case on a file
    // system that ignores it) is the same library; on a file system that
    // tells letter case apart, two names differing in case are two files.
    const TLibStorage &st = Entry.Lib->Storage();
    return Exists && st.FileInode() != 0 && st.FileDevice() == Dev && st.FileInode() == Ino;
}

std::shared_ptr<TLibrary> TLibManager::Find(const QString &FileName, bool *Closing)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    uint64_t dev = 0, ino = 0;
    const bool exists = FileIdentity(FileName, dev, ino);
    const QString absolute = AbsoluteName(FileName);
    for (const TEntry &e : FList)
        if (Matches(e, absolute, exists, dev, ino)) {
            if (auto lib = e.Lib->weak_from_this().lock())
                return lib;
            // Its last holder let it go and it is closing.
            if (Closing)
                *Closing = true;
        }
    return nullptr;
}

bool TLibManager::SameFile(const QString &FileName, TLibrary *Lib)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    uint64_t dev = 0, ino = 0;
    const bool exists = FileIdentity(FileName, dev, ino);
    const QString absolute = AbsoluteName(FileName);
    for (const TEntry &e : FList)
        if (e.Lib == Lib)
            return Matches(e, absolute, exists, dev, ino);
    return false;
}

ILibraryPtr TLibManager::FindOpenLib(const QString &FileName)
{
    return Find(FileName);
}

std::shared_ptr<TLibrary> TLibManager::Open(const QString &FileName, bool ReadOnlyOpen)
{
    // Finding and opening are one step, so that two threads asking for one
    // file get one library. A library of that file that is closing on
    // another thread still holds the file: its close is waited for.
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(FMutex);
            bool closing = false;
            if (auto lib = Find(FileName, &closing))
                return lib;
            if (!closing) {
                if (!QFileInfo(FileName).isFile())
                    throw ELibraryError(TranslateFormat("Библиотека %s не найдена", FileName));
                auto lib = TLibrary::Create(this);
                lib->LoadLibrary(FileName, ReadOnlyOpen);
                return lib;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

ILibraryPtr TLibManager::OpenLibrary(const QString &FileName, bool ReadOnlyOpen)
{
    return Open(FileName, ReadOnlyOpen);
}

ILibraryPtr TLibManager::CreateLibrary(const QString &FileName)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    auto lib = TLibrary::Create(this);
    lib->CreateNewLib(FileName);
    return lib;
}

bool TLibManager::FileExists(const QString &FileName)
{
    const QString libFile = ExtractLibraryFileName(FileName);
    if (libFile.isEmpty())
        return QFileInfo::exists(FileName);
    if (!QFileInfo(libFile).isFile())
        return false;
    const std::shared_ptr<TLibrary> lib = Open(libFile, false);
    return lib->FileExists(ExtractLibraryInnerPath(FileName));
}

bool TLibManager::GetFullPathInLib(QString &APath)
{
    const QString libFile = ExtractLibraryFileName(APath);
    if (libFile.isEmpty())
        return false;
    if (!QFileInfo(libFile).isFile())
        throw ELibraryError(TranslateFormat("Библиотека %s не найдена", libFile));
    const std::shared_ptr<TLibrary> lib = Open(libFile, false);
    QString inner = ExtractLibraryInnerPath(APath);
    if (!lib->GetFullPath(inner))
        return false;
    APath = libFile + QLatin1String(LibPathSeparator) + inner;
    return true;
}

std::unique_ptr<TStream> TLibManager::OpenFileStream(const QString &FileName, uint16_t Mode)
{
    const QString libFile = ExtractLibraryFileName(FileName);
    if (libFile.isEmpty())
        return std::make_unique<TFileStream>(FileName, Mode == 0 ? uint16_t(fmOpenRead | fmShareDenyWrite) : Mode);
    if (!QFileInfo(libFile).isFile())
        throw ELibraryError(TranslateFormat("Библиотека %s не найдена", libFile));
    const std::shared_ptr<TLibrary> lib = Open(libFile, false);
    return lib->GetFileStream(ExtractLibraryInnerPath(FileName), Mode);
}

int TLibManager::Count()
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    return int(FList.size());
}

TLibManager &GetLibManager()
{
    // Never destroyed: libraries still held while the program ends leave it
    // in their own time.
    static TLibManager *manager = new TLibManager;
    return *manager;
}
