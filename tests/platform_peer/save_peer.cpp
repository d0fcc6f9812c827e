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
//
// Exit codes: 0 saved, 3 the save was refused (EWriteError), 4 the file was
// not written in place, 5 another error; "folder": 1-4 the step that went
// wrong, 91 the folder is out of the ordinary user's reach. Run as root, it
// becomes the user "nobody" first (except "interrupted"), so that the
// folder's permissions apply.
// A program of its own rather than a fork of the test: a child forked from a
// process with other threads may find a lock of theirs taken for ever.
#include "platform/Classes.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>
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

} // namespace

int main(int argc, char **argv)
{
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
                             "interrupted <file> <bytes> <unnamed> | folder <file> <read-only> <missing>\n");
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
