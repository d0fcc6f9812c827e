// Older single-file libraries (.qyf) over arbitrary bytes, imported into a
// library: a damaged file gives ELibraryError with nothing imported, never a
// crash, a hang or a read outside the file.
#include "core/LibManager.h"

#include "FuzzSupport.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

struct TState
{
    QTemporaryDir Temp;
    std::shared_ptr<TLibrary> Lib;
};

TState &State()
{
    static TState *state = [] {
        auto *s = new TState;
        s->Lib = TLibrary::Create();
        s->Lib->CreateNewLib(s->Temp.filePath(QStringLiteral("target.qyn")));
        return s;
    }();
    return *state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TState &st = State();
    const QString file = st.Temp.filePath(QStringLiteral("fuzz.qyf"));
    FuzzWriteFile(file, Data, Size);
    try {
        st.Lib->LoadLibraryFromQYF(file);
        FuzzCheck(!st.Lib->IsChanged());
    } catch (const ELibraryError &e) {
        // A damaged file is refused as a whole; an error while adding (a
        // tree too deep) ends the import with what came before unsaved.
        if (e.Message().startsWith(QStringLiteral("Ошибка в структуре файла")))
            FuzzCheck(!st.Lib->IsChanged());
        st.Lib->Undo().RevertChanges();
    }
    // Start the next input from an empty library again.
    QStringList dirs, files;
    st.Lib->GetDirectories(QString(), dirs);
    st.Lib->GetFiles(QString(), files);
    if (!dirs.isEmpty() || !files.isEmpty()) {
        // Every name the import gave must lead back to its object.
        for (const QString &d : dirs)
            st.Lib->DeleteDirectory(d);
        for (const QString &f : files)
            st.Lib->DeleteFile(f);
        st.Lib->Save();
    }
    return 0;
}
