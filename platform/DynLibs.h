// Shared libraries loaded by name at run time, the earlier platform's
// LoadLibrary / GetProcAddress: the companion libraries of the suite.
#pragma once

#include <QString>

#include <memory>
#include <mutex>

class QLibrary;

class TDynLibrary
{
public:
    // FileName without suffix: "<folder>/Orlane" finds "libOrlane.so" or "Orlane.so".
    explicit TDynLibrary(const QString &FileName);
    ~TDynLibrary();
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
    std::unique_ptr<QLibrary> FLibrary;
    std::mutex FLock;
    bool FLoaded = false;
};
