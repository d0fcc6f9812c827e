// Reads arbitrary text as SVG path data. What was read is written as path
// data and must read again into as many lines and arcs.
#include "drawings/ui/SVGFormat.h"

#include "platform/SysUtils.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    TSVGPath path;
    TSVGReadContext ctx;
    try {
        path.ParsePathData(text, text + size, ctx);
    } catch (const Exception &) {
        return 0;
    }
    TSVGPath again;
    again.ParsePathData(path.PathData(), ctx);
    FuzzCheck(again.Count() == path.Count());
    return 0;
}
