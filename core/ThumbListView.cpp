#include "core/ThumbListView.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// What to ask the kernel for. A single file is judged by its state record
// afterwards, so its folder is watched for everything that can touch it,
// including its appearing and vanishing; a subtree needs folder creations to
// extend itself.
uint32_t WatchMask(uint32_t Filter, bool FileMode, bool Subtree)
{
    uint32_t mask = IN_EXCL_UNLINK | IN_ONLYDIR;
    if (FileMode || Subtree
        || (Filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_CREATION)))
        mask |= kNameEvents;
    if (Filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        mask |= IN_MODIFY;
    // Time stamps set explicitly (utime) show up as attribute events.
    if (Filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS
                  | FILE_NOTIFY_CHANGE_SECURITY))
        mask |= IN_ATTRIB;
    if (Filter & FILE_NOTIFY_CHANGE_LAST_ACCESS)
        mask |= IN_ACCESS;
    return mask;
}

// Whether one event is a change the filter asks about (folder mode).
bool EventMatches(uint32_t Event, uint32_t Filter)
{
    if (Event & IN_Q_OVERFLOW)
        return true;   // events were lost: assume the worst
    if (Event & kNameEvents) {
        const uint32_t names = (Event & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
        if (Filter & names)
            return true;
        if ((Event & (IN_CREATE | IN_MOVED_TO)) && (Filter & FILE_NOTIFY_CHANGE_CREATION))
            return true;
    }
    if ((Event & IN_MODIFY) && (Filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)))
        return true;
    if ((Event & IN_ATTRIB)
        && (Filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS
                      | FILE_NOTIFY_CHANGE_SECURITY)))
        return true;
    if ((Event & IN_ACCESS) && (Filter & FILE_NOTIFY_CHANGE_LAST_ACCESS))
        return true;
    return false;
}

uint64_t Nanoseconds(const statx_timestamp &t)
{
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + t.tv_nsec;
}

bool IsDirectoryEntry(const std::string &Parent, const dirent *Entry)
{
    if (Entry->d_type == DT_DIR)
        return true;
    if (Entry->d_type != DT_UNKNOWN)
        return false;   // symbolic links to folders are not followed
    struct stat st;
    const std::string path = Parent + '/' + Entry->d_name;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The watches of one thread: descriptor -> folder path.
class TWatchSet
{
public:
    TWatchSet(int Fd, uint32_t Mask) : FFd(Fd), FMask(Mask) {}

    int Add(const std::string &Path)
    {
        const int wd = inotify_add_watch(FFd, Path.c_str(), FMask);
        if (wd >= 0)
            FPaths[wd] = Path;
        return wd;
    }

    // Path and everything below it. Iterative, so a deep tree can't exhaust
    // the stack. A folder met twice in one walk (a loop through a bind mount)
    // is not entered again; one that was watched already (moved within the
    // tree) gets its new path. Folders that can't be watched (vanished
    // meanwhile, watch limit) are skipped. Returns the descriptor of Path
    // itself, or -1.
    int AddTree(const std::string &Path)
    {
        int top = -1;
        bool first = true;
        std::unordered_set<int> seen;
        std::vector<std::string> pending{Path};
        while (!pending.empty()) {
            std::string dir = std::move(pending.back());
            pending.pop_back();
            const int wd = inotify_add_watch(FFd, dir.c_str(), FMask);
            if (first)
                top = wd;
            first = false;
            if (wd < 0 || !seen.insert(wd).second)
                continue;
            FPaths[wd] = dir;
            DIR *d = ::opendir(dir.c_str());
            if (!d)
                continue;
            while (const dirent *e = ::readdir(d)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                    continue;
                if (IsDirectoryEntry(dir, e))
                    pending.push_back(dir + '/' + e->d_name);
            }
            ::closedir(d);
        }
        return top;
    }

    const std::string *PathOf(int Wd) const
    {
        const auto it = FPaths.find(Wd);
        return it == FPaths.end() ? nullptr : &it->second;
    }
    void Forget(int Wd) { FPaths.erase(Wd); }

private:
    int FFd;
    uint32_t FMask;
    std::unordered_map<int, std::string> FPaths;
};

} // namespace

// ---------------------------------------------------------------------------

TFileState GetFileState(const QString &FileName)
{
    TFileState s{};
    struct statx sx;
    const QByteArray path = QFile::encodeName(FileName);
    if (path.isEmpty() || ::statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return s;
    s.Exists = 1;
    s.SizeLow = static_cast<uint32_t>(sx.stx_size);
    s.SizeHigh = static_cast<uint32_t>(sx.stx_size >> 32);
    s.Attributes = sx.stx_mode;
    s.LastWriteTime = Nanoseconds(sx.stx_mtime);
    s.CreationTime = (sx.stx_mask & STATX_BTIME) ? Nanoseconds(sx.stx_btime) : 0;
    s.LastAccessTime = Nanoseconds(sx.stx_atime);
    return s;
}

bool FileStateChanged(const TFileState &Old, const TFileState &New, uint32_t Filter) noexcept
{
    if (Old.Exists != New.Exists)
        return true;
    if ((Filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) && Old.Attributes != New.Attributes)
        return true;
    if ((Filter & FILE_NOTIFY_CHANGE_SIZE) && (Old.SizeLow != New.SizeLow || Old.SizeHigh != New.SizeHigh))
        return true;
    if ((Filter & FILE_NOTIFY_CHANGE_LAST_WRITE) && Old.LastWriteTime != New.LastWriteTime)
        return true;
    if ((Filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) && Old.LastAccessTime != New.LastAccessTime)
        return true;
    if ((Filter & FILE_NOTIFY_CHANGE_CREATION) && Old.CreationTime != New.CreationTime)
        return true;
    return false;
}

// ---------------------------------------------------------------------------
// TDirThread

TDirThread::TDirThread(const QString &ADirectory, const QString &AFileName, bool ASubtree, uint32_t ANotifyFilter,
                       const TDirEvent &AEvent)
    : prDirectory(ADirectory), prFileName(AFileName), prSubtree(ASubtree), prNotifyFilter(ANotifyFilter),
      prEvent(AEvent)
{
    SetPriority(tpLower);
    Start();
}

TDirThread::~TDirThread()
{
    Terminate();
    prKillEvent.SetEvent();
    // A change hand-over pending meanwhile is run (and skipped) by WaitFor.
    WaitFor();
}

QString TDirThread::FolderOfFile(const QString &FileName)
{
    const qsizetype i = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    if (i < 0)
        return QString();
    if (i == 0)
        return FileName.left(1);
    return FileName.left(i);
}

void TDirThread::Notify()
{
    if (Terminated())
        return;
    Synchronize([this] {
        if (!Terminated() && prEvent)
            prEvent();
    });
}

void TDirThread::Execute()
{
    const bool fileMode = !prFileName.isEmpty();
    QString folder = prDirectory;
    bool subtree = prSubtree;
    uint32_t filter = prNotifyFilter;
    TFileState state{};
    QByteArray baseName;
    if (fileMode) {
        folder = FolderOfFile(prFileName);
        subtree = false;
        filter &= ~(FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SECURITY);
        state = GetFileState(prFileName);
        const qsizetype i = std::max(prFileName.lastIndexOf(u'/'), prFileName.lastIndexOf(u'\\'));
        baseName = QFile::encodeName(prFileName.mid(i + 1));
    }
    const std::string root = QFile::encodeName(folder).toStdString();
    if (root.empty())
        return;

    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    TWatchSet watches(fd, WatchMask(filter, fileMode, subtree));
    const int rootId = subtree ? watches.AddTree(root) : watches.Add(root);
    if (rootId < 0) {
        ::close(fd);
        return;
    }

    alignas(inotify_event) char buffer[16 * 1024];
    bool running = true;
    while (running) {
        pollfd fds[2] = {{prKillEvent.Handle(), POLLIN, 0}, {fd, POLLIN, 0}};
        const int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if ((fds[0].revents & POLLIN) || Terminated())
            break;
        if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))
            break;
        if (!(fds[1].revents & POLLIN))
            continue;

        bool relevant = false;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                break;   // drained (EAGAIN)
            }
            for (ssize_t pos = 0; pos < n;) {
                const auto *ev = reinterpret_cast<const inotify_event *>(buffer + pos);
                pos += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                if (ev->mask & IN_IGNORED) {
                    // The folder went away (deleted, unmounted): a root that
                    // can't be watched any more ends the thread.
                    if (ev->wd == rootId)
                        running = false;
                    watches.Forget(ev->wd);
                    continue;
                }
                if (subtree && (ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) && ev->len > 0)
                    if (const std::string *parent = watches.PathOf(ev->wd))
                        watches.AddTree(*parent + '/' + ev->name);
                if (fileMode) {
                    if ((ev->mask & IN_Q_OVERFLOW) || (ev->len > 0 && baseName == ev->name))
                        relevant = true;
                } else if (EventMatches(ev->mask, filter)) {
                    relevant = true;
                }
            }
        }
        if (!relevant)
            continue;
        if (fileMode) {
            const TFileState now = GetFileState(prFileName);
            const bool changed = FileStateChanged(state, now, filter);
            state = now;
            if (changed)
                Notify();
        } else {
            Notify();
        }
    }
    ::close(fd);
}
