// Element-list readers over arbitrary bytes. The first byte picks the form:
// bits 0-1: 0 the tagged stream, 1 the binary node data, 2 XML; bit 2 runs the
// contour operations (chaining, closedness, orientation, point tests) on what
// was read. Every list read is written back and read again: the stream form
// must then be byte-stable at once, the node form after one more round (it
// keeps top-level colours only).
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DIO.h"

#include "core/StreamWrapper.h"
#include "core/XBSFormat.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

QByteArray StreamBytes(const T2DElemList &L)
{
    TExMemStream s;
    WriteElemListToStream(s, L);
    return s.MemStream().ToByteArray();
}

QByteArray NodeBytes(const T2DElemList &L)
{
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("C");
    SaveElemListToXBS(n, L);
    QByteArray d(n->DataSize(), Qt::Uninitialized);
    n->GetData(d.data(), int(d.size()));
    return d;
}

void LoadNode(const QByteArray &Bytes, T2DElemList &L)
{
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("C");
    n->SetData(Bytes.constData(), int(Bytes.size()));
    LoadElemListFromXBS(n, L, true);
}

void StreamRoundTrip(const T2DElemList &L)
{
    const QByteArray a = StreamBytes(L);
    TPointerStream p(a.constData(), a.size());
    TExStream s(&p);
    T2DElemList back;
    Check(ReadElemListFromStream(s, back, true) == 0);
    Check(StreamBytes(back) == a);
}

void NodeRoundTrip(const T2DElemList &L)
{
    T2DElemList once, twice;
    LoadNode(NodeBytes(L), once);
    const QByteArray a = NodeBytes(once);
    LoadNode(a, twice);
    Check(NodeBytes(twice) == a);
}

void ContourOperations(T2DElemList &L)
{
    T2DPoint mn, mx;
    L.Gabarits(mn, mx);
    (void)L.IsClosedContour();
    (void)L.IsContourRectangle();
    (void)L.IsClockOtherWise();
    (void)L.IsPointInside(Middle2D(mn, mx));
    (void)L.IsInContour(L);
    (void)L.ClosestPoint(mn);
    const int n = L.Count();
    T2DElemList copy;
    copy.AddList(L, true);
    T2DElemList dest;
    copy.FindContour(dest, true);
    Check(copy.Count() + dest.Count() == n);
    L.OrderContours(false);
    Check(L.Count() == n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    T2DElemList list;
    try {
        switch (mode & 3) {
        case 0: {
            TPointerStream p(data, int64_t(size));
            TExStream s(&p);
            ReadElemListFromStream(s, list, true);
            break;
        }
        case 1: {
            TXBSDoc doc;
            TXBSNode *n = doc.NodeNew("C");
            n->SetData(data, int(size));
            LoadElemListFromXBS(n, list, true);
            break;
        }
        default: {
            TNativeXml xml;
            xml.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
            LoadElemListFromXml(xml.Root(), list, true);
            break;
        }
        }
    } catch (const Exception &) {
        // Damaged input is reported as an exception; what was read stays.
    }
    StreamRoundTrip(list);
    NodeRoundTrip(list);
    if (mode & 4)
        ContourOperations(list);
    return 0;
}
