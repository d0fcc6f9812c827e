// The stored forms of 3D values (vectors, planes, quaternions, matrices) and
// of identity lists. The first byte picks the carrier: 0 a structured binary
// document, 1 XML, 2 a plain byte stream; the rest is read as that carrier
// and every reader of it runs on what is found.
#include "FuzzKernel3D.h"

#include "geometry/Geometry3DQueries.h"
#include "geometry/Geometry3DStorage.h"
#include "geometry/VectorListsLib.h"

#include "core/XBSFormat.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <cstddef>
#include <cstdint>

namespace {

void FromXBS(TXBSDoc &doc, TDesigner3D &ds)
{
    TVector3d v;
    TPlane p;
    TQuaternion q;
    TMatrix4 m = IdentityMatrix;
    LoadVectorFromXBS(&doc, v);
    ReadVectorXBS(&doc, "Pos", v);
    ReadVectorXBSDef(&doc, "Size", TVector3d(1, 1, 1), v);
    LoadPlaneFromXBS(doc.FindNode("Plane"), p);
    ReadQuaternionXBS(&doc, "Rot", q);
    try {
        ReadMatrixXBS(&doc, "Matrix", m);
    } catch (const Exception &) {
    }
    TPlaneList planes;
    planes.LoadFromXBS(doc.FindNode("Planes"));
    TUIDList ids(ds.UIDGen());
    ids.LoadFromXBS(doc.FindNode("IDs"));
    ids.Pack();
}

void FromXml(TNativeXml &xml, TDesigner3D &ds)
{
    TXmlNode root = xml.Root();
    TVector3d v;
    TPlane p;
    LoadVectorFromXml(root, v);
    ReadVectorXml(root, "Pos", v);
    LoadPlaneFromXml(root.FindNode("Plane"), p);
    TPlaneList planes;
    planes.LoadFromXml(root.FindNode("Planes"));
    TUIDList ids(ds.UIDGen());
    ids.LoadFromXml(root.FindNode("IDs"));
    for (int i = 0; i < ids.Count(); ++i)
        (void)ids.GetObject(i);
}

void FromStream(TStream &s)
{
    for (int i = 0; i < 64; ++i) {
        switch (ReadStreamByte(s) % 4) {
        case 0: (void)ReadStreamInt(s); break;
        case 1: (void)ReadStreamVector(s); break;
        case 2: (void)ReadStreamString(s); break;
        default: (void)ReadStreamByte(s); break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TDesigner3D ds;
    // A few registered objects for the identity lists to find.
    for (int i = 0; i < 3; ++i)
        TObject3D::CreateOwned<T3DObjectList>(ds.Model());
    try {
        if (mode == 0) {
            TXBSDoc doc;
            doc.SetRawByteStr(bytes);
            FromXBS(doc, ds);
        } else if (mode == 1) {
            TNativeXml xml;
            xml.LoadFromBytes(bytes);
            FromXml(xml, ds);
        } else {
            TPointerStream s(bytes.constData(), bytes.size());
            FromStream(s);
        }
    } catch (const Exception &) {
    }
    return 0;
}
