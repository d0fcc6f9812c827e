// The parametric fastener database read from a file: the bytes are the file,
// read as a document, else as XML, else giving the default groups. The first
// byte picks the options: bit 0 merges the file into the default groups
// (AddFromFile) instead of loading it; a failed merge must leave the groups
// as they were, and a flush after a failed load must leave the file as it is.
// What was read must save and read back to the same form.
#include "FuzzSupport.h"

#include "core/XBSFormat.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFasteners.h"
#include "platform/SysUtils.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray Saved(const TParamFastDB &DB)
{
    TXBSDoc doc("Fasteners");
    DB.SaveTo(&doc);
    return doc.RawByteStr();
}

QByteArray Reloaded(const QByteArray &Bytes)
{
    TXBSDoc doc;
    doc.SetRawByteStr(Bytes);
    TParamFastDB db;
    db.LoadFrom(&doc, true);
    return Saved(db);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    // The replaying main calls no initialiser: registering is done once.
    RegisterFurnitureClasses();
    static QTemporaryDir dir;
    static const QString file = dir.filePath(QStringLiteral("Fasteners.xbs"));
    FuzzWriteFile(file, data, size);
    TParamFastDB db;
    if (mode & 1) {
        db.LoadDefaults();
        const QByteArray before = Saved(db);
        try {
            db.AddFromFile(file);
        } catch (const Exception &) {
            FuzzCheck(Saved(db) == before && db.FileName().isEmpty());
        }
    } else {
        db.LoadFromFile(file);
        FuzzCheck(db.FileName() == file);
        if (db.LoadFailed()) {
            bool refused = false;
            try {
                db.Flush();
            } catch (const EWriteError &) {
                refused = true;
            }
            FuzzCheck(refused &&
                      FuzzReadFile(file) == QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        }
    }
    // Groups of code 14 read from XML are dropped by the first reload.
    const QByteArray once = Reloaded(Saved(db));
    FuzzCheck(Reloaded(once) == once);
    return 0;
}
