// The fastener library's file readers. The first byte picks the reader:
// bit 0 clear: the head of a fitting file (native header or XML up to its
// "DatumMode", plain or enveloped); a damaged head raises the program's error
// and nothing else, and a head that reads gives a datum mode of the known
// ones or the mark no filter shows.
// bit 0 clear, bit 2 set: the same head read from a file as a folder listing
// reads it (one block first, the rest on demand) gives what the plain
// reading gives.
// bit 0 clear, bit 1 set: a nested fittings list text file; every item it
// gives is a non-empty compound name of one line.
// bit 0 set: an old scheme file ("Schemes.config") moved into the parametric
// base by a load of the library; a file that reads is renamed to its backup,
// one that does not stays byte for byte, and the base loads either way.
#include "FuzzSupport.h"

#include "furniture/FurnPanel.h"
#include "furniture/ParamFasteners.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "tools/FastenerCache.h"
#include "tools/FormFurnListEditor.h"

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
    if (!(mode & 1) && (mode & 2)) {
        const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
        for (const QString &item : ParseFurnListText(text))
            FuzzCheck(!item.isEmpty() && !item.contains(u'\n'));
        return 0;
    }
    if (!(mode & 1) && (mode & 4)) {
        TPointerStream stream(data, int64_t(size));
        TCacheFastFile plain;
        bool plainRead = true;
        try {
            ReadFastFileHead(stream, plain);
        } catch (const Exception &) {
            plainRead = false;
        }
        QTemporaryDir dir;
        const QString name = dir.path() + QStringLiteral("/f.f3d");
        FuzzWriteFile(name, data, size);
        TCacheFastDir folder;
        const TCacheFastFile *listed = folder.AddFile(name);
        FuzzCheck((listed != nullptr) == plainRead);
        if (listed)
            FuzzCheck(listed->FastSetupType == plain.FastSetupType && listed->Code == plain.Code &&
                      listed->ExistItems == plain.ExistItems);
        return 0;
    }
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
