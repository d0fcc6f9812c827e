/*
 * Opens shared libraries with dlopen and looks up their functions with dlsym. A failure in
 * LoadLibrary or GetProcAddress leaves its message in a thread-local string, which
 * LastLibraryError returns. TDynLibrary keeps one handle for its lifetime, and Proc calls Load
 * first, so callers need no separate loading step.
 */
#include "platform/DynLibs.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

thread_local QString LastError;

void TakeError(const char *Fallback)
{
    // dlerror hands out a message once and then clears it, so the text is copied into LastError at
    // once.
    const char *e = dlerror();
    LastError = QString::fromLocal8Bit(e ? e : Fallback);
}

} // namespace

HMODULE LoadLibrary(const QString &FileName)
{
    // Resolving every symbol now reports a broken library here, not at a
    // later call; RTLD_LOCAL keeps its symbols from those of other libraries.
    HMODULE h = FileName.isEmpty() ? nullptr : dlopen(QFile::encodeName(FileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        TakeError("cannot load the library");
    return h;
}

void *GetProcAddress(HMODULE Module, const char *ProcName)
{
    if (!Module) {
        LastError = QStringLiteral("no library");
        return nullptr;
    }
    // Drops an older pending message; if dlsym then yields null without an error, the fallback
    // text is used instead of a stale one.
    dlerror();
    void *p = dlsym(Module, ProcName);
    if (!p)
        TakeError("entry point not found");
    return p;
}

QString LastLibraryError()
{
    return LastError;
}

QString ExecutableFolder()
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QString dir = QFileInfo(exe).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

TDynLibrary::TDynLibrary(const QString &FileName) : FFileName(FileName)
{
}

bool TDynLibrary::Load()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FModule)
        return true;
    const QFileInfo info(FFileName);
    // A bare name gets "./" in front: given a path with a slash, dlopen searches no system
    // folders.
    const QString dir = info.path() + QLatin1Char('/');
    for (const QString &name : {QStringLiteral("lib") + info.fileName() + QStringLiteral(".so"),
                                info.fileName() + QStringLiteral(".so"), info.fileName()}) {
        if (QFileInfo(dir + name).isFile() && (FModule = LoadLibrary(dir + name)))
            return true;
    }
    return false;
}

void *TDynLibrary::Proc(const char *Name)
{
    if (!Load())
        return nullptr;
    return GetProcAddress(FModule, Name);
}
