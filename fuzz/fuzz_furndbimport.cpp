// The old fittings list "VorShFurn.dat": the bytes are the file. Reading and
// converting either fail with an error or give fittings, each of which must
// save and read back to the same stored form.
#include "core/XBSObject.h"
#include "doors/DoorsClasses.h"
#include "doors/FurnDBImporter.h"
#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        RegisterDoorClasses();
        return true;
    }();
    (void)registered;
    try {
        TFurnDBImporter importer;
        importer.ReadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        for (const auto &furn : importer.Convert()) {
            auto again = TParamFurnCustom::CreateNew(furn->FurnType());
            again->SetAsString(furn->AsString());
            if (!TXBSObject::StoredEqual(furn.get(), again.get()))
                __builtin_trap();
        }
    } catch (const Exception &) {
    }
    return 0;
}
