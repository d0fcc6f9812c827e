/*
 * Claims one folder per running host through a lock file beside it, and collects the copies that
 * ended hosts left. Both sides take the lock through LockOf without waiting, and whoever gets it
 * owns the folder until the QLockFile object is destroyed. Folder makes the claim on demand and
 * keeps it in FFolder and FLock; Remove undoes both. FindOrphans passes the locks it took to the
 * TOrphans it returns, so those folders stay closed to other hosts until that object lets go.
 */
#include "HostAutoSaves.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString FolderPrefix = QStringLiteral("Talvenor2D-");

const QRegularExpression &OldStyleName()
{
    static const QRegularExpression re(QStringLiteral("^AutoSave\\d+_.*\\.ldw$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A lock another process holds is never taken for stale by its age: only a
// holder that is gone (the system freed its lock) makes a lock stale.
std::unique_ptr<QLockFile> LockOf(const QString &Folder)
{
    auto lock = std::make_unique<QLockFile>(Folder + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

THostAutoSaves::THostAutoSaves(const QString &Root) : FRoot(Root)
{
    if (!FRoot.isEmpty() && !FRoot.endsWith(QLatin1Char('/')))
        FRoot += QLatin1Char('/');
}

// Defaulted here because the header only forward-declares QLockFile, and unique_ptr needs the
// complete type to delete it. The same holds for the special members of TOrphans below.
THostAutoSaves::~THostAutoSaves() = default;

QString THostAutoSaves::Folder()
{
    // Only success is remembered: after a failure FFolder is still empty, so the next call tries
    // again.
    if (!FFolder.isEmpty() || FRoot.isEmpty())
        return FFolder;
    QDir root(FRoot);
    if (!root.mkpath(QStringLiteral(".")))
        return QString();
    const qint64 pid = QCoreApplication::applicationPid();
    // Process numbers are reused, so the second number tells hosts apart: if "Talvenor2D-412-1" is
    // left from an earlier process 412, the new one gets "Talvenor2D-412-2".
    for (int n = 1; n <= 100; ++n) {
        const QString name = FolderPrefix + QStringLiteral("%1-%2").arg(pid).arg(n);
        const QString path = root.filePath(name);
        // The lock first: a folder is never seen without its live owner's lock.
        std::unique_ptr<QLockFile> lock = LockOf(path);
        // A lock held elsewhere only rules out this number; another error, such as a missing write
        // permission, ends the search.
        if (!lock->tryLock(0)) {
            if (lock->error() == QLockFile::LockFailedError)
                continue;
            return QString();
        }
        // An earlier host of the same number left this one: it stays for recovery.
        if (QFileInfo::exists(path))
            continue;
        if (!root.mkdir(name))
            return QString();
        // The lock moves into the member only once the folder exists. On the earlier exits the
        // local lock goes out of scope and is released.
        FLock = std::move(lock);
        FFolder = path + QLatin1Char('/');
        return FFolder;
    }
    return QString();
}

void THostAutoSaves::Remove()
{
    if (FFolder.isEmpty())
        return;
    // The folder goes before the lock, so that nobody takes it half-removed.
    QDir(FFolder).removeRecursively();
    FLock.reset();
    FFolder.clear();
}

THostAutoSaves::TOrphans::TOrphans() = default;
THostAutoSaves::TOrphans::~TOrphans() = default;
THostAutoSaves::TOrphans::TOrphans(TOrphans &&) noexcept = default;
THostAutoSaves::TOrphans &THostAutoSaves::TOrphans::operator=(TOrphans &&) noexcept = default;

QString THostAutoSaves::TOrphans::CaptionOf(const QString &File)
{
    // "AutoSave3_Plan.ldw" gives "Plan"; a name without the prefix loses only its extension.
    QString name = QFileInfo(File).fileName();
    static const QRegularExpression prefix(QStringLiteral("^AutoSave\\d+_"), QRegularExpression::CaseInsensitiveOption);
    name.remove(prefix);
    if (name.endsWith(QLatin1String(".ldw"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

void THostAutoSaves::TOrphans::Forget()
{
    // Old-style copies lie directly in the root, outside FFolders, so they have to be deleted one
    // by one. Keep comes last, so the folders are removed while their locks are still held.
    for (const QString &f : Files)
        QFile::remove(f);
    for (const QString &d : FFolders)
        QDir(d).removeRecursively();
    Keep();
}

void THostAutoSaves::TOrphans::Keep()
{
    FLocks.clear();
    FFolders.clear();
    Files.clear();
}

THostAutoSaves::TOrphans THostAutoSaves::FindOrphans(const QString &Root)
{
    TOrphans r;
    QDir root(Root);
    if (Root.isEmpty() || !root.exists())
        return r;
    QFileInfoList copies;
    for (const QFileInfo &d : root.entryInfoList({FolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = d.absoluteFilePath();
        std::unique_ptr<QLockFile> lock = LockOf(path);
        // A running host holds its lock.
        if (!lock->tryLock(0))
            continue;
        const QFileInfoList sheets = QDir(path).entryInfoList({QStringLiteral("*.ldw")}, QDir::Files);
        if (sheets.isEmpty()) {
            QDir(path).removeRecursively();
            continue;
        }
        copies += sheets;
        r.FFolders << path;
        r.FLocks.push_back(std::move(lock));
    }
    // Locks of hosts gone before they made their folder.
    for (const QFileInfo &f : root.entryInfoList({FolderPrefix + QStringLiteral("*.lock")}, QDir::Files)) {
        // Cuts the five characters of ".lock". Taking the lock and dropping the temporary object
        // at once deletes the leftover file; if a live host holds it, tryLock fails and the file
        // stays.
        const QString folder = f.absoluteFilePath().chopped(5);
        if (!QFileInfo::exists(folder))
            LockOf(folder)->tryLock(0);
    }
    for (const QFileInfo &f : root.entryInfoList(QDir::Files))
        if (OldStyleName().match(f.fileName()).hasMatch())
            copies << f;
    // Sorts over all folders and the old-style copies together; copies with equal times keep the
    // order they were listed in.
    std::stable_sort(copies.begin(), copies.end(), [](const QFileInfo &A, const QFileInfo &B) {
        return A.lastModified() < B.lastModified();
    });
    for (const QFileInfo &f : copies)
        r.Files << f.absoluteFilePath();
    return r;
}
