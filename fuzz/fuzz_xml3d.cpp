// Object trees read from model XML. The first byte picks the options: bit 0
// wraps the rest in the "QV80" envelope first (so that the XML behind it is
// reached; without the bit the bytes are read as they come, an envelope of
// their own included), bit 1 restores stored identities, bits 2-3 the reader
// (the model root, a list of the model, free objects, the text alone).
#include "FuzzKernel3D.h"

#include "platform/Classes.h"
#include "platform/ZLib.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (mode & 1)
        bytes = QByteArray("QV80") + ZCompress(bytes.constData(), bytes.size());
    TDesigner3D ds;
    TXml3D xml(&ds);
    xml.SetRestoreID(mode & 2);
    TList3D free;
    try {
        TPointerStream in(bytes.constData(), bytes.size());
        switch ((mode >> 2) & 3) {
        case 0:
            xml.LoadFromStream(in);
            xml.LoadToObj(xml.ModelNode(), ds.Model());
            break;
        case 1:
            xml.LoadFromStream(in);
            xml.LoadList(xml.Root(), ds.Model());
            break;
        case 2:
            xml.LoadFromStream(in);
            xml.LoadList(xml.ModelNode(), &free);
            break;
        default:
            (void)xml.GetXMLString(in);
            break;
        }
    } catch (const Exception &) {
    }
    free.FreeAndClear();
    return 0;
}
