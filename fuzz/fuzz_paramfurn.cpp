// The fittings database file "Furniture.config": the bytes are the file. The
// first byte picks the options: bit 0 starts from a database that already
// holds a fitting. A failed load must keep that list and a flush must then
// leave the file as it is; what was read (the fittings and the nodes kept for
// kinds that can't be made or read) must save and read back to the same
// form, and every fitting read must build (a copy of it, as the door
// builders do) or refuse with an error: rails over a box and profiles over
// a length, their sections from the fragment bytes read.
#include "FuzzSupport.h"

#include "core/XBSFormat.h"
#include "doors/DoorsClasses.h"
#include "doors/ParamFurn.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Kernel3D.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray Saved(TParamFurnDB &DB, const QString &File)
{
    DB.SaveToFile(File);
    return FuzzReadFile(File);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    RegisterDoorClasses();
    static QTemporaryDir dir;
    static const QString file = dir.filePath(QStringLiteral("Furniture.config"));
    static const QString copy = dir.filePath(QStringLiteral("Copy.config"));
    FuzzWriteFile(file, data, size);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    TParamFurnDB db;
    if (mode & 1)
        db.AddNew(TParamFurnCustom::pftPlank)->SetMaterial(QStringLiteral("kept"));
    const int before = db.Count();
    db.LoadFromFile(file);
    FuzzCheck(db.FileName() == file);
    if (db.LoadFailed()) {
        FuzzCheck(db.Count() == before && db.KeptNodeCount() == 0);
        bool refused = false;
        try {
            db.Flush();
        } catch (const EWriteError &) {
            refused = true;
        }
        FuzzCheck(refused && FuzzReadFile(file) == input);
        return 0;
    }
    const QByteArray once = Saved(db, copy);
    TParamFurnDB again;
    again.LoadFromFile(copy);
    FuzzCheck(!again.LoadFailed() && again.Count() == db.Count() && again.KeptNodeCount() == db.KeptNodeCount());
    FuzzCheck(Saved(again, copy) == once);
    TDesigner3D ds;
    for (int i = 0; i < db.Count(); ++i) {
        try {
            const std::unique_ptr<TParamFurnCustom> f = db[i]->MakeCopy();
            if (auto *rail = dynamic_cast<TParamFurnRail *>(f.get()))
                rail->Prepare(ds.Model(), {0, 0, 0}, {300, 20, 40}, true);
            if (auto *profile = dynamic_cast<TParamFurnProfile *>(f.get()))
                profile->Prepare(250);
            if (!f->MakeFurn(&ds))
                f->MakeExtrusion(&ds);
        } catch (const Exception &) {
            // A size the kernel can't build is refused, never a crash.
        }
    }
    return 0;
}
