// Edge-list readers over arbitrary bytes. The first byte picks the form:
// bits 0-1: 0 the raw stream of "Edges" blobs, 1 a structured binary
// document whose root holds the edges, 2 XML. What was read is written back
// in the raw form and read again (byte-stable at once), then the editing
// operations run over it.
#include "FuzzSupport.h"

#include "kernel3d/Edges3D.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    T3DEdgeList list(nullptr);
    try {
        switch (mode & 3) {
        case 0: {
            TPointerStream p(data, int64_t(size));
            list.LoadFromStream(p);
            break;
        }
        case 1: {
            TXBSDoc doc;
            TPointerStream p(data, int64_t(size));
            doc.LoadFromStream(p);
            list.LoadFrom(&doc);
            break;
        }
        default: {
            TNativeXml xml;
            xml.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
            list.LoadFromXml(xml.Root());
            break;
        }
        }
    } catch (const Exception &) {
        // Damaged input raises; the edges read so far stay.
    }
    // The raw form reads back every edge it writes (grids are not written).
    const QByteArray a = FuzzSavedBytes(list);
    T3DEdgeList back(nullptr);
    TPointerStream p(a.constData(), a.size());
    back.LoadFromStream(p);
    FuzzCheck(FuzzSavedBytes(back) == a);

    T2DElemList contour;
    list.ConvertToContour(contour);
    for (int i = 0; i < list.Count(); ++i)
        list.TransformToArc(i);
    list.InvertDirection();
    // A bounded split: the pieces of a long edge are at most this many.
    double total = 0;
    for (const T3DEdge &e : list)
        total += e.Length();
    if (total < 1e4)
        list.SubdivideEdges(mode & 4 ? 1.0 : 0.0);
    return 0;
}
