// A second program that saves a file through the safe save in a folder that
// takes no new file, so that the file is written in place, and dies or runs
// out of room on the way.
//
//   save_peer killed <file> <bytes>            writes <bytes> bytes "n" and is
//                                               killed before the commit
//   save_peer limited <file> <bytes> <limit>   the same with files limited to
//                                               <limit> bytes, then commits
//   save_peer interrupted <file> <bytes> <unnamed 0|1>
//                                               an ordinary save (temporary
//                                               file) killed before the commit
//   save_peer folder <file> <read-only file> <missing file>
//                                               in the folder that takes no new
//                                               file: <file> is saved in place,
//                                               the other two are refused
//   save_peer inplace <file> <content file> <piece> <kill at>
//                                               saves the bytes of <content
//                                               file> in place, writing at most
//                                               <piece> bytes a call, and kills
//                                               itself before system call number
//                                               <kill at> of the save (0: never)
//   save_peer restore <file> <piece> <kill at>  puts back the old content of an
//                                               interrupted save, the same way
//                                               (<kill at>: a number, or
//                                               <step>:<number> to count only
//                                               the steps of that kind)
//   save_peer kills <file> <seed> <kills> <old> <new> [<old> <new> ...]
//                                               for each pair of content files,
//                                               saves <new> over <old> in place
//                                               killed at <kills> steps (and
//                                               some restores killed too), each
//                                               followed by an ordinary open;
//                                               prints "steps <pair> <step>..."
//                                               once, then for each kill "kill
//                                               <pair> <step number> <step>
//                                               <restores killed> old|new|torn
//                                               <copies left>"
//
// "inplace" and "restore" write a line to the standard output before each
// system call that changes a file: its number and what it does ("copy-write",
// "file-write", "copy-sync", "file-sync", "folder-sync", "file-truncate",
// "unlink"). A refused save writes its message to the standard error.
//
// Exit codes: 0 saved, 3 the save was refused (EWriteError), 4 the file was
// not written in place, 5 another error; "folder": 1-4 the step that went
// wrong, 91 the folder is out of the ordinary user's reach. Run as root, it
// becomes the user "nobody" first (except "interrupted"), so that the
// folder's permissions apply.
// A program of its own rather than a fork of the test: a child forked from a
// process with other threads may find a lock of theirs taken for ever.
#include "platform/Classes.h"
#include "platform/SaveJournal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void SaveBytes(const QString &Name, const QByteArray &Bytes)
{
    TSafeFileStream s(Name);
    s.WriteBuffer(Bytes.constData(), Bytes.size());
    s.Commit();
}

int Interrupted(const char *File, int Bytes, bool Unnamed)
{
    TSafeFileStream s(QString::fromLocal8Bit(File), Unnamed);
    const QByteArray chunk(Bytes, 'x');
    s.WriteBuffer(chunk.constData(), chunk.size());
    ::raise(SIGKILL);
    return 5;
}

int Folder(const char *File, const char *ReadOnly, const char *Missing)
{
    if (::access(File, W_OK) != 0)
        return 91;
    try {
        TSafeFileStream s(QString::fromLocal8Bit(File));
        if (!s.InPlace())
            return 1;
        s.WriteBuffer("new", 3);
        s.Commit();
    } catch (const Exception &) {
        return 2;
    }
    try {
        SaveBytes(QString::fromLocal8Bit(ReadOnly), "new");
        return 3;
    } catch (const EFCreateError &) {
    }
    try {
        SaveBytes(QString::fromLocal8Bit(Missing), "new");
        return 4;
    } catch (const EFCreateError &) {
    }
    return 0;
}

// The system calls of a save in place, logged, in pieces, and the process
// killed before call number KillAt (of the calls of kind KillStep, when
// given: "file-write" ...).
class TKillingIo : public TInPlaceIo
{
public:
    TKillingIo(int64_t APiece, const QByteArray &AKillStep, int AKillAt, ino_t AFile)
        : Piece(APiece), KillStep(AKillStep), KillAt(AKillAt), File(AFile) {}

    int64_t PWrite(int Fd, const void *Buffer, int64_t Count, int64_t Offset) override
    {
        Step(Fd, "write");
        return TInPlaceIo::PWrite(Fd, Buffer, std::min(Count, Piece), Offset);
    }
    int Truncate(int Fd, int64_t Size) override
    {
        Step(Fd, "truncate");
        return TInPlaceIo::Truncate(Fd, Size);
    }
    // A kill leaves what was written to the system's cache: the order of the
    // steps matters here, not that they reach the disk.
    int Sync(int Fd) override
    {
        Step(Fd, "sync");
        return 0;
    }
    int Unlink(const char *Path) override
    {
        Step(-1, "unlink");
        return TInPlaceIo::Unlink(Path);
    }

private:
    void Step(int Fd, const char *What)
    {
        QByteArray kind;
        struct stat st;
        if (Fd >= 0 && ::fstat(Fd, &st) == 0)
            kind = S_ISDIR(st.st_mode) ? "folder-" : st.st_ino == File ? "file-" : "copy-";
        kind += What;
        const QByteArray line = QByteArray::number(++Calls) + ' ' + kind + '\n';
        if (::write(1, line.constData(), size_t(line.size())) != line.size())
            std::_Exit(7);
        if ((KillStep.isEmpty() || KillStep == kind) && ++Counted == KillAt)
            ::raise(SIGKILL);
    }

    int64_t Piece;
    QByteArray KillStep;
    int KillAt;
    ino_t File;
    int Calls = 0, Counted = 0;
};

ino_t InodeOf(const char *File)
{
    struct stat st;
    return ::stat(File, &st) == 0 ? st.st_ino : 0;
}

QByteArray ReadFile(const char *Name, bool &Ok)
{
    QFile in(QString::fromLocal8Bit(Name));
    Ok = in.open(QIODevice::ReadOnly);
    return Ok ? in.readAll() : QByteArray();
}

// <kill at>: a number, or <step>:<number>.
void ParseKill(const char *Arg, QByteArray &Step, int &At)
{
    const QByteArray a(Arg);
    const qsizetype colon = a.lastIndexOf(':');
    Step = colon < 0 ? QByteArray() : a.left(colon);
    At = a.mid(colon + 1).toInt();
}

int SaveInPlace(const char *File, const QByteArray &Bytes, int64_t Piece, const QByteArray &KillStep, int KillAt)
{
    TKillingIo io(Piece, KillStep, KillAt, InodeOf(File));
    try {
        TSafeFileStream s(QString::fromLocal8Bit(File));
        if (!s.InPlace())
            return 4;
        s.WriteBuffer(Bytes.constData(), Bytes.size());
        s.Commit(io);
    } catch (const EWriteError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 5;
    }
    return 0;
}

int InPlace(const char *File, const char *Content, int64_t Piece, const char *Kill)
{
    bool ok = false;
    const QByteArray bytes = ReadFile(Content, ok);
    if (!ok)
        return 5;
    QByteArray step;
    int at = 0;
    ParseKill(Kill, step, at);
    return SaveInPlace(File, bytes, Piece, step, at);
}

int Restore(const char *File, int64_t Piece, const char *Kill)
{
    QByteArray step;
    int at = 0;
    ParseKill(Kill, step, at);
    TKillingIo io(Piece, step, at, InodeOf(File));
    return RecoverInterruptedSave(QString::fromLocal8Bit(File), io) == 0 ? 0 : 3;
}

// Runs Work in a child whose standard output goes to Out; its wait status.
template <class F>
int InChild(int Out, F Work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(Out, 1);
        std::_Exit(Work());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

bool Killed(int Status)
{
    return WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL;
}

// Many saves of each pair of contents killed at chosen steps, each followed
// by an ordinary open of the file. One process forks them all: a start of
// this program costs far more than a save.
int Kills(const char *File, unsigned Seed, int PerPair, char **Pairs, int PairCount)
{
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const QString name = QString::fromLocal8Bit(File);
    std::mt19937 rng(Seed);
    auto reset = [&](const QByteArray &Bytes) {
        const int fd = ::open(File, O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool ok = fd >= 0 && ::write(fd, Bytes.constData(), size_t(Bytes.size())) == Bytes.size();
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    for (int pair = 0; pair < PairCount; ++pair) {
        bool ok1 = false, ok2 = false;
        const QByteArray oldBytes = ReadFile(Pairs[2 * pair], ok1), newBytes = ReadFile(Pairs[2 * pair + 1], ok2);
        if (!ok1 || !ok2 || !reset(oldBytes))
            return 5;
        const int64_t piece = std::max<int64_t>(512, std::max(oldBytes.size(), newBytes.size()) / 24);

        // Once through, to learn the steps.
        int pipeFd[2];
        if (::pipe2(pipeFd, O_CLOEXEC) != 0)
            return 5;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFd[1], 1);
            std::_Exit(SaveInPlace(File, newBytes, piece, QByteArray(), 0));
        }
        ::close(pipeFd[1]);
        QByteArray log;
        char buf[4096];
        for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) != 0;)
            if (n > 0)
                log.append(buf, n);
            else if (errno != EINTR)
                break;
        ::close(pipeFd[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 5;
        QList<QByteArray> steps;
        for (const QByteArray &line : log.split('\n'))
            if (const qsizetype at = line.indexOf(' '); at > 0)
                steps.push_back(line.mid(at + 1));
        if (steps.isEmpty())
            return 5;
        std::printf("steps %d %s\n", pair, steps.join(' ').constData());

        // The first write of the copy and of the file, its truncation, the
        // removal of the copy and the last step; then the first and last steps of each kind
        // and any others, at random.
        const int firstFileWrite = int(steps.indexOf("file-write")) + 1;
        std::set<int> points{1, int(steps.indexOf("unlink")) + 1, int(steps.size())};
        if (firstFileWrite > 0)
            points.insert(firstFileWrite);
        if (const qsizetype truncate = steps.indexOf("file-truncate"); truncate >= 0)
            points.insert(int(truncate) + 1);
        std::vector<int> bounds;
        for (qsizetype i = 0; i < steps.size(); ++i)
            if (i == 0 || steps[i] != steps[i - 1] || i + 1 == steps.size() || steps[i + 1] != steps[i])
                bounds.push_back(int(i) + 1);
        std::shuffle(bounds.begin(), bounds.end(), rng);
        for (size_t i = 0; i < bounds.size() && points.size() < size_t(PerPair) * 2 / 3; ++i)
            points.insert(bounds[i]);
        while (points.size() < std::min<size_t>(size_t(steps.size()), size_t(PerPair)))
            points.insert(int(rng() % steps.size()) + 1);
        for (const int killAt : points) {
            if (!reset(oldBytes))
                return 5;
            status = InChild(devNull, [&] { return SaveInPlace(File, newBytes, piece, QByteArray(), killAt); });
            if (!Killed(status))
                return 8;
            // Killed while overwriting the file: the restore too is killed at
            // some of its steps before the file is opened.
            int restores = 0;
            if (killAt == firstFileWrite && pair % 3 == 0) {
                for (int restoreAt = 1 + int(rng() % 3);; restoreAt += 1 + int(rng() % 12)) {
                    TKillingIo io(piece, QByteArray(), restoreAt, InodeOf(File));
                    status = InChild(devNull, [&] { return RecoverInterruptedSave(name, io) == 0 ? 0 : 3; });
                    if (!Killed(status))
                        break;
                    ++restores;
                }
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    return 9;
            }
            // The file as the program opens it.
            QByteArray now;
            try {
                TFileStream f(name, fmOpenRead | fmShareDenyWrite);
                now.resize(f.Size());
                f.ReadBuffer(now.data(), now.size());
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 5;
            }
            const qsizetype copies = QDir(SaveJournalFolder()).entryList(QDir::Files | QDir::Hidden).size();
            std::printf("kill %d %d %s %d %s %d\n", pair, killAt, steps[killAt - 1].constData(), restores,
                        now == oldBytes ? "old" : now == newBytes ? "new" : "torn", int(copies));
        }
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

// Every kill forks this program; recording where each block was allocated
// would cost most of the time of a fork.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=0";
}

namespace {

bool BecomeNobody()
{
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "inplace") == 0)
        return BecomeNobody() ? InPlace(argv[2], argv[3], std::atoll(argv[4]), argv[5]) : 6;
    if (argc == 5 && std::strcmp(argv[1], "restore") == 0)
        return BecomeNobody() ? Restore(argv[2], std::atoll(argv[3]), argv[4]) : 6;
    if (argc >= 7 && argc % 2 == 1 && std::strcmp(argv[1], "kills") == 0)
        return BecomeNobody() ? Kills(argv[2], unsigned(std::atoi(argv[3])), std::atoi(argv[4]), argv + 5, (argc - 5) / 2)
                              : 6;
    if (argc == 5 && std::strcmp(argv[1], "interrupted") == 0)
        return Interrupted(argv[2], std::atoi(argv[3]), std::atoi(argv[4]) != 0);
    const bool folder = argc == 5 && std::strcmp(argv[1], "folder") == 0;
    if (folder) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 6;
        return Folder(argv[2], argv[3], argv[4]);
    }
    const bool killed = argc == 4 && std::strcmp(argv[1], "killed") == 0;
    const bool limited = argc == 5 && std::strcmp(argv[1], "limited") == 0;
    if (!killed && !limited) {
        std::fprintf(stderr, "usage: save_peer killed <file> <bytes> | limited <file> <bytes> <limit> | "
                             "interrupted <file> <bytes> <unnamed> | folder <file> <read-only> <missing> | "
                             "inplace <file> <content> <piece> <kill at> | restore <file> <piece> <kill at>\n");
        return 2;
    }
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 6;
    if (limited) {
        const struct rlimit lim = {rlim_t(std::atoll(argv[4])), RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    try {
        TSafeFileStream s(QString::fromLocal8Bit(argv[2]));
        if (!s.InPlace())
            return 4;
        const QByteArray bytes(std::atoi(argv[3]), 'n');
        // In pieces, as a document is written.
        for (int at = 0; at < bytes.size(); at += 4096)
            s.WriteBuffer(bytes.constData() + at, std::min<int>(4096, bytes.size() - at));
        if (killed)
            ::raise(SIGKILL);
        s.Commit();
    } catch (const EWriteError &) {
        return 3;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 5;
    }
    return 0;
}
