// Shared libraries loaded by name at run time, the earlier platform's
// LoadLibrary / GetProcAddress over dlopen: the companion libraries of the
// suite and the solid-modelling kernel.
#pragma once

#include <QString>

#include <mutex>

using HMODULE = void *;

// Loads the library at FileName (a path; no search of system folders).
// Null on failure, with the reason in LastLibraryError.
HMODULE LoadLibrary(const QString &FileName);
// Null when the library has no such entry point (LastLibraryError tells why).
void *GetProcAddress(HMODULE Module, const char *ProcName);
// The system's message for the last failed call of this thread.
QString LastLibraryError();
// The folder of the running program file, with a trailing '/'.
QString ExecutableFolder();

// A library loaded on first use and kept until the process ends.
class TDynLibrary
{
public:
    // FileName without suffix: "<folder>/Orlane" finds "libOrlane.so" or "Orlane.so".
    explicit TDynLibrary(const QString &FileName);
    TDynLibrary(const TDynLibrary &) = delete;
    TDynLibrary &operator=(const TDynLibrary &) = delete;

    // Loads the library unless it is loaded; a failed load is tried again on
    // the next call. Safe from any thread.
    bool Load();
    // The exported function of that name; null when the library is not loaded
    // or has no such export.
    void *Proc(const char *Name);
    const QString &FileName() const noexcept { return FFileName; }

private:
    QString FFileName;
    std::mutex FLock;
    HMODULE FModule = nullptr;
};
