// The remembered dialog answers ("Dialogs" section of the settings file) over
// arbitrary XML: read, written back and read again, which must give the same
// list.
#include "core/DialogsSettings.h"

#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TDialogsExcludeList list;
    try {
        TNativeXml xml;
        xml.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        TXmlNode dialogs = xml.Root().FindNode("Dialogs");
        list.LoadFromXml(dialogs ? dialogs : xml.Root());
    } catch (const Exception &) {
        return 0;   // not XML
    }
    TNativeXml out;
    list.SaveToXml(out.Root().NodeNew("Dialogs"));
    TNativeXml in;
    in.LoadFromBytes(out.SaveToBytes());
    TDialogsExcludeList back;
    back.LoadFromXml(in.Root().FindNode("Dialogs"));
    if (back.Entries() != list.Entries())
        std::abort();
    return 0;
}
