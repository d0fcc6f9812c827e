// Loads arbitrary bytes as the settings file, then saves and reloads it: the
// load must never raise or crash (damaged values take their defaults) and a
// second save must give the bytes of the first.
#include "core/DraftModule.h"
#include "core/VorParams.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct TState
{
    QTemporaryDir Temp;
    QString FileName;
    TDraftModuleState Draft;
};

TState &State()
{
    static TState *state = [] {
        auto *s = new TState;
        // Temporary folders only: nothing under the user's profile.
        qputenv("HOME", s->Temp.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (s->Temp.path() + "/.config").toUtf8());
        SetProgramFolders(s->Temp.path() + "/program", s->Temp.path() + "/settings");
        QDir().mkpath(s->Temp.path() + "/settings");
        s->FileName = s->Temp.path() + "/settings/Settings.xml";
        return s;
    }();
    return *state;
}

QByteArray ReadAll(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TState &st = State();
    {
        QFile f(st.FileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TVtParams params(st.FileName, false, &st.Draft);
    params.Reload();
    params.SaveToIni();
    const QByteArray first = ReadAll(st.FileName);
    TVtParams again(st.FileName, false, &st.Draft);
    again.Reload();
    again.SaveToIni();
    if (ReadAll(st.FileName) != first) {
        std::fprintf(stderr, "a reloaded settings file saved to other bytes\n");
        std::abort();
    }
    return 0;
}
