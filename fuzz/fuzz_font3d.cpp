// The stroke font reader over arbitrary bytes: a font read is written back
// and read again into a fresh font, which must give the same strokes.
#include "kernel3d/Font3D.h"

#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TNativeXml xml("Font");
    try {
        xml.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size)));
    } catch (const Exception &) {
        return 0;
    }
    TFont3D font;
    font.LoadFromXml(xml);
    TNativeXml out;
    font.SaveToXml(out);
    TNativeXml again;
    again.LoadFromBytes(out.SaveToBytes());
    TFont3D back;
    back.LoadFromXml(again);
    for (int i = 0; i < TFont3D::SymbolCount; ++i)
        if (back.GetSymbol(uint8_t(i))->Lines().Count() != font.GetSymbol(uint8_t(i))->Lines().Count())
            std::abort();
    return 0;
}
