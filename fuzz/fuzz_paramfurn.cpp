// The fittings database file "Furniture.config": the bytes are the file. The
// first byte picks the options: bit 0 starts from a database that already
// holds a fitting. A failed load must keep that list and a flush must then
// leave the file as it is; what was read (the fittings and the nodes kept for
// kinds that can't be made) must save and read back to the same form.
#include "FuzzSupport.h"

#include "core/XBSFormat.h"
#include "doors/ParamFurn.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Two kinds stand in for the real ones: one with numbers and a hole, one
// derived without properties of its own.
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

class TFuzzFurnRailTop : public TParamFurnCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TFuzzFurnRailTop() { SetFurnType(pftRailTop); }
};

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
    TParamFurnCustom::RegisterKind(TParamFurnCustom::pftHandleBracket,
                                   [] { return std::unique_ptr<TParamFurnCustom>(new TFuzzFurnHandle); });
    TParamFurnCustom::RegisterKind(TParamFurnCustom::pftRailTop,
                                   [] { return std::unique_ptr<TParamFurnCustom>(new TFuzzFurnRailTop); });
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
    const QByteArray once = Saved(db, copy);
    TParamFurnDB again;
    again.LoadFromFile(copy);
    FuzzCheck(!again.LoadFailed() && again.Count() == db.Count() && again.KeptNodeCount() == db.KeptNodeCount());
    FuzzCheck(Saved(again, copy) == once);
    return 0;
}

#include "fuzz_paramfurn.moc"
