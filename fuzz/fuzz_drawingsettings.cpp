// The drawing generator's settings file over arbitrary bytes: read as
// "CreateDrawings.xml" (the defaults for what is not XML), written, and read
// and written twice more, which must settle on the same bytes.
#include "FuzzSupport.h"

#include "drawings/DrawingsParams.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using drawings::TCreateDrawingsParams;
    TCreateDrawingsParams params;
    TNativeXml xml("Vorta_Create_Drawings");
    try {
        xml.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Exception &) {
        xml.Clear();   // not XML: the defaults
    }
    params.LoadFrom(xml.Root());
    QByteArray saved = params.SaveToBytes();
    // The first writing may still normalise texts (line ends); after it the
    // file reads back to itself.
    for (int pass = 0; pass < 2; ++pass) {
        TNativeXml in;
        in.LoadFromBytes(saved);
        TCreateDrawingsParams back;
        back.LoadFrom(in.Root());
        const QByteArray again = back.SaveToBytes();
        if (pass == 1)
            FuzzCheck(again == saved);
        saved = again;
    }
    return 0;
}
