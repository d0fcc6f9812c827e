// Edge-list readers over arbitrary bytes. The first byte picks the form:
// bits 0-1: 0 the raw stream of "Edges" blobs, 1 a structured binary
// document whose root holds the edges, 2 XML. What was read is written back
// in each form and read again to the same edges and, after one pass, the
// same bytes; then the editing operations run over it.
#include "FuzzSupport.h"

#include "kernel3d/Edges3D.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray DocBytes(const T3DEdgeList &L)
{
    TXBSDoc doc;
    L.SaveTo(&doc);
    return doc.RawByteStr();
}

void LoadDoc(T3DEdgeList &L, const QByteArray &B)
{
    TXBSDoc doc;
    TPointerStream p(B.constData(), B.size());
    doc.LoadFromStream(p);
    L.LoadFrom(&doc);
}

QByteArray XmlBytes(const T3DEdgeList &L)
{
    TNativeXml xml("Edges");
    L.SaveToXml(xml.Root());
    return xml.SaveToBytes();
}

void LoadXml(T3DEdgeList &L, const QByteArray &B)
{
    TNativeXml xml;
    xml.LoadFromBytes(B);
    L.LoadFromXml(xml.Root());
}

// Every edge but a grid comes back, with as many vertices.
void CheckSameShape(const T3DEdgeList &Read, const T3DEdgeList &Written)
{
    int i = 0;
    for (const T3DEdge &e : Written) {
        if (e.EdgeType() == T3DEdge::e3tGrid)
            continue;
        FuzzCheck(i < Read.Count() && Read[i].EdgeType() == e.EdgeType() && Read[i].Count() == e.Count());
        ++i;
    }
    FuzzCheck(i == Read.Count());
}

// A form writes, reads back the same edges, and after one pass (XML text
// turns a value that is no number into none) writes the same bytes again.
void CheckFormReadsBack(const T3DEdgeList &L, QByteArray (*Save)(const T3DEdgeList &),
                        void (*Load)(T3DEdgeList &, const QByteArray &))
{
    T3DEdgeList once(nullptr), twice(nullptr);
    Load(once, Save(L));
    CheckSameShape(once, L);
    const QByteArray a = Save(once);
    Load(twice, a);
    FuzzCheck(Save(twice) == a);
}

} // namespace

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
    CheckFormReadsBack(list, DocBytes, LoadDoc);
    CheckFormReadsBack(list, XmlBytes, LoadXml);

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
