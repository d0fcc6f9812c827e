// A second program that changes a model library and saves it with files
// limited to 16 KB, so that the save dies (SIGXFSZ) in the middle of writing
// its new file, as a program killed half-way would.
//
//   library_peer killed-save <library>   removes "c.ldw", adds a 64 KB
//                                        "big.q3d" and saves
//
// A program of its own rather than a fork of the test: a child forked from a
// process with other threads may find a lock of theirs taken for ever.
#include "core/LibManager.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3 || std::strcmp(argv[1], "killed-save") != 0) {
        std::fprintf(stderr, "usage: library_peer killed-save <library>\n");
        return 2;
    }
    struct rlimit lim = {16 * 1024, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, SIG_DFL);
    try {
        ILibraryPtr lib = GetLibManager().OpenLibrary(QString::fromLocal8Bit(argv[2]), false);
        lib->DeleteFile(QStringLiteral("c.ldw"));
        TStringStream data(QByteArray(64 * 1024, 'x'));
        lib->AddFromStream(QStringLiteral("big.q3d"), data);
        lib->Save();
    } catch (...) {
        return 1;
    }
    return 0;   // the save was expected to die
}
