/*
 * Starts a model XML document with its version numbers and sections, and lets the inherited stream
 * methods do the reading and writing while file helpers open or replace the disk file. Lights go
 * from their own section straight into a designer's list.
 */
#include "kernel3d/FileFormatX3D.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"

namespace FileFormatX3D {

void TXml3D::WriteHeader()
{
    SetCompress(true);
    Doc().SetWriteOnDefault(false);
    Doc().SetXmlFormat(xfCompact);
    Root().SetName("Document");
    Root().WriteInteger("VersionMajor", kXBS3DVersionMajor, 0);
    Root().WriteInteger("VersionMinor", kXBS3DVersion, 0);
    // The returned nodes are dropped on purpose: the calls create the missing sections, so in a
    // new document they stand in this order whichever is filled first.
    ThumbnailNode();
    ArticleNode();
    EstimateNode();
    FurnListNode();
    ModelNode();
}

void TXml3D::LoadLights(TDesigner3D *Designer)
{
    TXmlNode objs = Root().FindNode("Lights").FindNode("Objs");
    if (objs && Designer && Designer->ActiveRoot())
        LoadList(objs, Designer->ActiveRoot());
}

QString TXml3D::GetXMLString(const QString &FileName)
{
    std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
    return GetXMLString(*s);
}

void TXml3D::SaveToFile(const QString &FileName)
{
    SaveModelFile(FileName, [this](TStream &s) { SaveToStream(s); });
}

void TXml3D::LoadFromFile(const QString &FileName)
{
    std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
    LoadFromStream(*s);
}

} // namespace FileFormatX3D
