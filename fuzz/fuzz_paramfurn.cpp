// The fittings database file "Furniture.config": the bytes are the file. The
// first byte picks the options: bit 0 starts from a database that already
// holds a fitting. A failed load must keep that list and a flush must then
// leave the file as it is; what was read (the fittings and the nodes kept for
// kinds that can't be made) must save and read back to the same form. Every
// fitting read is also built, sections from fragment bytes included.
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

// Stands in for the handle kind while none is registered: numbers and a hole.
class TFuzzFurnHandle : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double L MEMBER L)
    Q_PROPERTY(bool Top MEMBER Top)
    Q_PROPERTY(TParamFurnHole *Hole1 READ Hole1)
public:
    Q_INVOKABLE TFuzzFurnHandle() { SetFurnType(pftHandleBracket); }
    TParamFurnHole *Hole1() const noexcept { return FHole.get(); }
    double L = 0;
    bool Top = false;

private:
    std::unique_ptr<TParamFurnHole> FHole = std::make_unique<TParamFurnHole>();
};

// Each fitting as a block and as an extruded body: rails over a box, profiles
// over a length.
void BuildAll(const TParamFurnDB &DB)
{
    TDesigner3D ds;
    for (int i = 0; i < DB.Count(); ++i) {
        TParamFurnCustom *f = DB[i];
        if (auto *rail = dynamic_cast<TParamFurnRail *>(f))
            rail->Prepare(ds.Model(), {0, 0, 0}, {300, 20, 40}, true);
        if (auto *profile = dynamic_cast<TParamFurnProfile *>(f))
            profile->Prepare(250);
        f->MakeFurn(&ds);
        f->MakeExtrusion(&ds);
    }
}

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
    if (!TParamFurnCustom::KindMaker(TParamFurnCustom::pftHandleBracket))
        TParamFurnCustom::RegisterKind(TParamFurnCustom::pftHandleBracket,
                                       [] { return std::unique_ptr<TParamFurnCustom>(new TFuzzFurnHandle); });
    static QTemporaryDir dir;
    static const QString file = dir.filePath(QStringLiteral("Furniture.config"));
    static const QString copy = dir.filePath(QStringLiteral("Copy.config"));
    FuzzWriteFile(file, data, size);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    TParamFurnDB db;
    if (mode & 1)
        db.AddNew(TParamFurnCustom::pftRailTop)->SetMaterial(QStringLiteral("kept"));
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
    BuildAll(db);
    const QByteArray once = Saved(db, copy);
    TParamFurnDB again;
    again.LoadFromFile(copy);
    FuzzCheck(!again.LoadFailed() && again.Count() == db.Count() && again.KeptNodeCount() == db.KeptNodeCount());
    FuzzCheck(Saved(again, copy) == once);
    return 0;
}

#include "fuzz_paramfurn.moc"
