// Companion libraries of the suite are shared libraries loaded at run time:
// the counterparts of LoadLibrary and GetProcAddress, over dlopen.
#pragma once

#include <QString>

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
