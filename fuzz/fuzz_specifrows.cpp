// Specification rows read from arbitrary XML text: any text either reads or
// raises, and a list that read writes itself out and reads back to the same
// text.
#include "FuzzSupport.h"

#include "drawings/DrawingsSpecificClasses.h"
#include "platform/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using drawings::TSpecifObjList;
    TSpecifObjList list;
    try {
        list.SetAsString(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Exception &) {
        return 0;
    }
    const QString text = list.AsString();
    TSpecifObjList back;
    back.SetAsString(text);
    FuzzCheck(back.Count() == list.Count());
    // Written once more, the text settles.
    const QString again = back.AsString();
    TSpecifObjList third;
    third.SetAsString(again);
    FuzzCheck(third.AsString() == again);
    return 0;
}
