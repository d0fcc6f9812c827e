// Translation catalogues (.mo) over arbitrary bytes: a damaged or foreign
// file must give false and an empty catalogue, a sound one its texts.
#include "core/Localization.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMoCatalogue cat;
    const bool ok = cat.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!ok && cat.Count() != 0)
        std::abort();
    (void)cat.Lookup(QStringLiteral("Ошибка"));
    (void)cat.Lookup(QString());
    return 0;
}
