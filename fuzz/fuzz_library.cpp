// Model libraries over arbitrary bytes: the compound file is opened as a
// library, its tree walked and every document read; a damaged file must give
// ELibraryError, never a crash, a hang or unbounded memory. With bit 0 of the
// mode the library is opened for writing, changed and saved, and the saved
// file must open again.
#include "core/LibManager.h"
#include "core/LibStorage.h"

#include "FuzzSupport.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

QTemporaryDir &Temp()
{
    static QTemporaryDir *dir = new QTemporaryDir;
    return *dir;
}

int64_t ReadAllDocuments(ILibrary &Lib)
{
    int64_t total = 0;
    std::function<void(const QString &)> walk = [&](const QString &Path) {
        QStringList dirs, files;
        Lib.GetDirectories(Path, dirs);
        Lib.GetFiles(Path, files);
        for (const QString &f : files) {
            const QString path = Path.isEmpty() ? f : Path + QLatin1Char('\\') + f;
            try {
                std::unique_ptr<TLibStream> s = Lib.GetFileStream(path, fmOpenRead);
                char buf[4096];
                for (int64_t n; (n = s->Read(buf, sizeof buf)) > 0;)
                    total += n;
            } catch (const ELibraryError &) {
            } catch (const EReadError &) {
            }
        }
        for (const QString &d : dirs)
            walk(Path.isEmpty() ? d : Path + QLatin1Char('\\') + d);
    };
    walk(QString());
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(Data, Size, mode))
        return 0;
    const QString file = Temp().filePath(QStringLiteral("fuzz.qyn"));
    FuzzWriteFile(file, Data, Size);
    // The storage alone, from memory.
    try {
        TLibStorage st;
        st.OpenBytes(QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size)));
        for (const QString &name : st.StreamNames())
            try {
                FuzzCheck(st.ReadAll(name).size() == st.Size(name));
            } catch (const EStorageError &) {
            }
    } catch (const EStorageError &) {
    }
    try {
        auto lib = TLibrary::Create();
        lib->LoadLibrary(file, !(mode & 1));
        ReadAllDocuments(*lib);
        if (mode & 1) {
            TStringStream doc(QByteArray(5000, 'x'));
            lib->AddFromStream(QStringLiteral("Новая\\doc.q3d"), doc);
            lib->Save();
            lib.reset();
            auto again = TLibrary::Create();
            again->LoadLibrary(file, true);
            FuzzCheck(again->FileExists(QStringLiteral("Новая\\doc.q3d")));
            ReadAllDocuments(*again);
        }
    } catch (const ELibraryError &) {
    }
    return 0;
}
