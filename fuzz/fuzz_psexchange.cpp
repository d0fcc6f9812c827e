// Costing answers read from arbitrary text: any text either reads or raises,
// and an answer that read writes itself out and reads back to the same lists
// and the same text.
#include "FuzzSupport.h"

#include "drawings/DrawingsSpecificPartnerSoft.h"
#include "platform/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using drawings::TPSDataExchange;
    TPSDataExchange ex;
    try {
        ex.LoadFromString(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Exception &) {
        return 0;
    }
    const QString text = ex.WriteToString();
    TPSDataExchange back;
    back.LoadFromString(text);
    FuzzCheck(back.FMaterials.Count() == ex.FMaterials.Count());
    FuzzCheck(back.FOpers.Count() == ex.FOpers.Count());
    FuzzCheck(back.FAttendMaterials.Count() == ex.FAttendMaterials.Count());
    FuzzCheck(back.WriteToString() == text);
    return 0;
}
