// The model XML document: the sections of the native model document in XML
// (root "Document"), written in the "QV80" envelope (a zlib stream of the
// whole text) when Compress is set and read in either form.
//
// It extends the kernel's object-tree XML reader of the same name, hence the
// namespace named after this unit.
#pragma once

#include "kernel3d/Streaming3D.h"

namespace FileFormatX3D {

class TXml3D : public ::TXml3D
{
public:
    explicit TXml3D(TDesigner3D *ADS) : ::TXml3D(ADS, "Document") {}

    // Compressed, defaults left out, compact; "VersionMajor" 10 and
    // "VersionMinor" 13, then "Thumbnail", "Article", "Estimate", "FurnList",
    // "Model" in this order.
    void WriteHeader();

    // Sections, created when missing.
    TXmlNode ArticleNode() { return Root().NodeFindOrCreate("Article"); }
    TXmlNode EstimateNode() { return Root().NodeFindOrCreate("Estimate"); }
    TXmlNode FurnListNode() { return Root().NodeFindOrCreate("FurnList"); }
    TXmlNode LightsNode() { return Root().NodeFindOrCreate("Lights"); }
    TXmlNode ThumbnailNode() { return Root().NodeFindOrCreate("Thumbnail"); }
    TXmlNode UndoNode() { return Root().NodeFindOrCreate("Undo"); }
    // Created when Create, else found or no node.
    TXmlNode CameraNode(bool Create) { return Create ? Root().NodeFindOrCreate("Camera") : Root().FindNode("Camera"); }

    // The objects under "Lights" / "Objs" into the designer's active root
    // list; nothing without "Objs".
    void LoadLights(TDesigner3D *Designer);
    // The XML text of a model XML file, inflated when enveloped.
    QString GetXMLString(const QString &FileName);
    using ::TXml3D::GetXMLString;

    // A disk file is written through a temporary file renamed over it.
    void SaveToFile(const QString &FileName) override;
    void LoadFromFile(const QString &FileName) override;
};

} // namespace FileFormatX3D
