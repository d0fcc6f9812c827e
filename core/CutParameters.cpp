/*
 * Builds the cut and edge lists, searches the cuts and moves the whole catalogue between memory
 * and one XML root. The file methods pass through the same SaveTo and LoadFrom that work on nodes.
 * FFileName is shared by all of them: a load or save with a name sets it, and ReOpen and the
 * SaveToFile without a name depend on it, so a named call has to come first.
 */
#include "core/CutParameters.h"

#include "platform/NativeXml.h"

#include <QFile>

// The cut is made here and its pointer is const, so Cut() gives the same object, never null, for
// the edging's whole life.
TEdgingParams::TEdgingParams() : FCut(std::make_unique<TCutParams>())
{
}

TEdgingParams::~TEdgingParams() = default;

TCutDocument::TCutDocument() : TXmlObjList(TCutParams::staticMetaObject)
{
}

TCutParams *TCutDocument::Find(const QString &Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FName == Name)
            return Items(i);
    return nullptr;
}

TCutParams *TCutDocument::FindBySign(const QString &Sign) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FSign == Sign)
            return Items(i);
    return nullptr;
}

TEdgingDocument::TEdgingDocument() : TXmlObjList(TEdgingParams::staticMetaObject)
{
}

TCutEdgeDocument::TCutEdgeDocument()
    : FEdges(std::make_unique<TEdgingDocument>()), FCuts(std::make_unique<TCutDocument>())
{
}

TCutEdgeDocument::~TCutEdgeDocument() = default;

void TCutEdgeDocument::SaveTo(const TXmlNode &Node) const
{
    if (!Node)
        return;
    FCuts->SaveTo(TXmlNode(Node).NodeNew("Cuts"));
    FEdges->SaveTo(TXmlNode(Node).NodeNew("Edges"));
}

void TCutEdgeDocument::LoadFrom(const TXmlNode &Node)
{
    TXmlNode node(Node);
    FCuts->LoadFrom(node.NodeFindOrCreate("Cuts"));
    FEdges->LoadFrom(node.NodeFindOrCreate("Edges"));
}

void TCutEdgeDocument::LoadFromFile(const QString &AFileName)
{
    // Set before anything can fail, so after a failed load ReOpen tries this same file again.
    FFileName = AFileName;
    if (!QFile::exists(AFileName)) {
        TNativeXml empty("CutEdge");
        empty.SaveToFile(AFileName);
    }
    TNativeXml doc("CutEdge");
    doc.LoadFromFile(AFileName);
    LoadFrom(doc.Root());
}

void TCutEdgeDocument::ReOpen()
{
    LoadFromFile(FFileName);
}

void TCutEdgeDocument::SaveToFile(const QString &AFileName)
{
    FFileName = AFileName;
    TNativeXml doc("CutEdge");
    SaveTo(doc.Root());
    doc.SetXmlFormat(xfReadable);
    doc.SaveToFile(AFileName);
}

void TCutEdgeDocument::SaveToFile()
{
    SaveToFile(FFileName);
}
