// Materials-file readers over arbitrary bytes. The first byte picks the
// form: bit 0 clear the tagged materials file, set the XML materials file.
// What was read is written back as a tagged file and read again: the bytes
// must then be stable.
#include "FuzzSupport.h"

#include "kernel3d/Materials3D.h"

#include "core/StreamWrapper.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

QByteArray Tagged(const TMaterialList &L)
{
    TExMemStream s;
    L.SaveToStream(s);
    return s.MemStream().ToByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    TMaterialList list;
    if (mode & 1) {
        // The XML reader takes a file name.
        static const QString name = QDir::temp().filePath(QStringLiteral("fuzz_materials_%1.xml").arg(getpid()));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
        f.close();
        try {
            list.LoadFromFileXml(name);
        } catch (const Exception &) {
        }
    } else {
        try {
            TPointerStream p(data, int64_t(size));
            TExStream s(&p);
            list.LoadFromStream(s);
        } catch (const Exception &) {
            // A damaged file raises; the materials read so far stay.
        }
    }
    const QByteArray a = Tagged(list);
    TMaterialList back;
    TPointerStream p(a.constData(), a.size());
    TExStream s(&p);
    back.LoadFromStream(s);
    FuzzCheck(back.Count() == list.Count());
    FuzzCheck(Tagged(back) == a);
    return 0;
}
