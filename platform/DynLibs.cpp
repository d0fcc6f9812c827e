#include "platform/DynLibs.h"

#include <QLibrary>

TDynLibrary::TDynLibrary(const QString &FileName) : FFileName(FileName)
{
}

TDynLibrary::~TDynLibrary() = default;   // a loaded library stays mapped until the process ends

bool TDynLibrary::Load()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FLoaded)
        return true;
    if (!FLibrary)
        FLibrary = std::make_unique<QLibrary>(FFileName);
    FLoaded = FLibrary->load();
    return FLoaded;
}

void *TDynLibrary::Proc(const char *Name)
{
    if (!Load())
        return nullptr;
    return reinterpret_cast<void *>(FLibrary->resolve(Name));
}
