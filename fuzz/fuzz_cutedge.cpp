// Reads arbitrary bytes as the groove and edge-cut document. What was read,
// saved and read again must save to the same bytes.
#include "core/CutParameters.h"

#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        TNativeXml xml("CutEdge");
        xml.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        TCutEdgeDocument doc;
        doc.LoadFrom(xml.Root());
        TNativeXml once("CutEdge"), twice("CutEdge");
        doc.SaveTo(once.Root());
        TCutEdgeDocument again;
        again.LoadFrom(once.Root());
        again.SaveTo(twice.Root());
        if (once.SaveToBytes() != twice.SaveToBytes())
            __builtin_trap();
    } catch (const Exception &) {
    }
    return 0;
}
