// Drilled holes read back from stored lists: the first byte picks the form
// (bit 0: XML text, else a structured binary document), the rest is the
// document whose root children are the holes. What is read is stored and
// read once more, which must give the same holes.
#include "FuzzSupport.h"

#include "core/XBSFormat.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>

namespace {

void CheckSame(const TDrillHoleList &A, const TDrillHoleList &B)
{
    FuzzCheck(A.Count() == B.Count());
    for (int i = 0; i < A.Count(); ++i)
        FuzzCheck(A[i]->DrillMode == B[i]->DrillMode && (A[i]->Contour() == nullptr) == (B[i]->Contour() == nullptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TDrillHoleList list, again;
    try {
        if (data[0] & 1) {
            TNativeXml xml;
            xml.LoadFromBytes(bytes);
            list.LoadFromXml(xml.Root());
            TNativeXml out;
            list.SaveToXml(out.Root());
            again.LoadFromXml(out.Root());
        } else {
            TXBSDoc doc;
            doc.SetRawByteStr(bytes);
            list.LoadFromXBS(&doc);
            TXBSDoc out;
            list.SaveToXBS(&out);
            again.LoadFromXBS(&out);
        }
    } catch (const Exception &) {
        // A damaged document or value is an error; nothing else may happen.
        return 0;
    }
    CheckSame(list, again);
    return 0;
}
