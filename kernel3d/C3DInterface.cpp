/*
 * Finds the solid-modelling library on disk, checks its interface version and keeps the outcome
 * for the whole process. A step that fails ends the load with its own error text, and Loaded is
 * set only after the last check has passed. The three accessors at the end read one shared result,
 * so whichever is called first pays for the load.
 */
#include "kernel3d/C3DInterface.h"

#include "platform/DynLibs.h"
#include "platform/SysUtils.h"

#include <QDir>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QString ExceptionClassName(const std::exception &E)
{
    int status = 0;
    // __cxa_demangle allocates the name with malloc, so it must be released with free, not delete.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(E).name());
}

const TC3DLoadResult &ProcessLibrary()
{
    // Loaded once, then only read: safe from any thread.
    static const TC3DLoadResult Result = LoadC3DLibrary(ExecutableFolder());
    return Result;
}

} // namespace

TC3DLoadResult LoadC3DLibrary(const QString &ProgramFolder)
{
    TC3DLoadResult r;
    try {
        // Only the program's own folder is searched: a library of that name
        // in the current folder is never picked up.
        QString folder = ProgramFolder;
        if (folder.isEmpty() || QDir::isRelativePath(folder)) {
            r.ErrorText = QStringLiteral("LoadLibraryEx failed. The program folder is unknown");
            return r;
        }
        // With or without a trailing slash, "/opt/app" gives "/opt/app/C3D/libSundrel.so".
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        const QString path = folder + QStringLiteral("C3D/") + QLatin1String(C3DLibraryName);
        HMODULE h = LoadLibrary(path);
        if (!h) {
            r.ErrorText = QStringLiteral("LoadLibraryEx failed. ") + LastLibraryError();
            return r;
        }
        // Stored before the entry points are checked, so a result with Loaded false can still
        // carry a module handle.
        r.Module = h;
        const auto init = reinterpret_cast<TInitC3DAPI>(GetProcAddress(h, "InitC3DAPI"));
        const auto version = reinterpret_cast<TGetC3DVersion>(GetProcAddress(h, "GetC3DVersion"));
        if (!init || !version) {
            r.ErrorText = QStringLiteral("Failed to find entry points for InitC3DAPI or GetC3DVersion");
            return r;
        }
        IC3DAPI *api = init();
        // The version is asked only after InitC3DAPI has returned an object; on a mismatch that
        // object is not passed on and API stays null.
        if (!api || version() != C3DInterfaceVersion) {
            r.ErrorText = QStringLiteral("Failed to init C3DApi. Incorrect version");
            return r;
        }
        r.API = api;
        r.Loaded = true;
    } catch (const Exception &e) {
        r.API = nullptr;
        r.Loaded = false;
        r.ErrorText = QStringLiteral("Failed to init C3D. Exception: ") + ExceptionClassName(e) + QLatin1Char(' ') +
                      e.Message();
    }
    return r;
}

bool LoadC3DAPI()
{
    return ProcessLibrary().Loaded;
}

IC3DAPI *GetC3DAPI()
{
    return ProcessLibrary().API;
}

QString C3DErrorText()
{
    return ProcessLibrary().ErrorText;
}
