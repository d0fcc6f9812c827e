// The fastener library's file readers. The first byte picks the reader:
// bit 0 clear: the head of a fitting file (native header or XML up to its
// "DatumMode", plain or enveloped); a damaged head raises the program's error
// and nothing else, and a head that reads gives a datum mode of the known
// ones or the mark no filter shows.
// bit 0 set: an old scheme file ("Schemes.config") moved into the parametric
// base by a load of the library; a file that reads is renamed to its backup,
// one that does not stays byte for byte, and the base loads either way.
#include "FuzzSupport.h"

#include "furniture/FurnPanel.h"
#include "furniture/ParamFasteners.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "tools/FastenerCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace FormFastenerSelector;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    RegisterFurnitureClasses();
    if (!(mode & 1)) {
        TPointerStream stream(data, int64_t(size));
        TCacheFastFile file;
        try {
            ReadFastFileHead(stream, file);
        } catch (const Exception &) {
            return 0;
        }
        FuzzCheck(file.FastSetupType <= fdmJoint || file.FastSetupType == 0xFF);
        return 0;
    }
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/");
    const QString schemes = folder + QStringLiteral("Schemes.config");
    FuzzWriteFile(schemes, data, size);
    FormFastenerSelector::TFastenerCache cache;
    cache.Load(folder, folder);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (QFile::exists(schemes))
        FuzzCheck(FuzzReadFile(schemes) == bytes);
    else
        FuzzCheck(FuzzReadFile(schemes + QStringLiteral(".backup")) == bytes);
    FuzzCheck(cache.ParamDB().Count() >= 13);
    return 0;
}
