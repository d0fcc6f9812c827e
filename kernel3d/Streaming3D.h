// The class registry of streamable 3D objects and the writers and readers of
// object trees in structured binary documents (TXBS3D) and XML (TXml3D).
#pragma once

#include "core/XBSFormat.h"
#include "kernel3d/Kernel3DIDs.h"
#include "platform/NativeXml.h"

#include <QByteArray>
#include <unordered_map>
#include <vector>

// Object trees are read recursively; a damaged document nested deeper than
// this is refused instead of running out of stack.
inline constexpr int kMax3DTreeDepth = 1000;

struct T3DClassRegisterInfo
{
    const T3DObjectClass *Class3D;
    int32_t StreamID;
    QByteArray XmlName;
};

// Entries are only appended; lookups take the first match in registration
// order, so the first registration of a class decides what is written for
// it and later ones are aliases that are only read. Classes are registered
// at start-up, before worker threads run; after that the table is only read,
// so lookups from several threads need no lock (and keep no cache).
class T3DRegisteredClasses : public TObject
{
public:
    // The process-wide table; filled at start-up, read-only afterwards.
    static T3DRegisteredClasses &Instance();

    void Add(const T3DObjectClass *Class3D, int StreamID, QByteArrayView XmlName);
    // E3DUnknownObj "class %d have not been registered".
    const T3DObjectClass *Get3DClass(int StreamID) const;
    // E3DError "class %s have not been registered".
    const T3DObjectClass *Get3DClass(QByteArrayView XmlName) const;
    int GetStreamID(const T3DObjectClass *Class3D) const;
    QByteArray GetXmlName(const T3DObjectClass *Class3D) const;
    bool IsRegistered(const T3DObjectClass *Class3D) const noexcept;
    int Count() const noexcept { return int(FList.size()); }

private:
    T3DRegisteredClasses();
    const T3DClassRegisterInfo *FindClass(const T3DObjectClass *Class3D) const noexcept;
    std::vector<T3DClassRegisterInfo> FList;
    // Class -> index of its first registration.
    std::unordered_map<const T3DObjectClass *, size_t> FByClass;
};

// Registers the kernel's own classes (model, list, clone); every further
// class is registered by the module that defines it. Safe to call again.
void RegisterKernel3DClasses();

class TXBS3D : public TXBSDoc
{
public:
    explicit TXBS3D(TDesigner3D *ADS);
    TXBS3D(TDesigner3D *ADS, QByteArrayView RootName);

    TDesigner3D *DS() const noexcept { return FDS; }
    bool RestoreID = false;
    bool IgnoreUnknownObjects = false;
    const QString &UnknownObjectInfo() const noexcept { return FUnknownObjectInfo; }
    const T3DObjectClass *LayerReplacementClass = nullptr;
    bool ReplaceNonRootLayersOnly = false;
    // The class of layers, which the layer module sets when it registers.
    static const T3DObjectClass *LayerClass;

    TXBSNode *ModelNode() { return FindOrCreate("Model"); }
    TXBSNode *FurnNode() { return FindOrCreate("FurnList"); }

    void SaveObj(const TObject3D *Obj, TXBSNode *Node);
    void SaveList(const T3DObjectList *List, TXBSNode *Parent);
    void SaveList(const TList3D *List, TXBSNode *Parent);
    void SaveListGCS(const TList3D *List, TXBSNode *Parent);
    // Made in Owner (owned there) or, without owner, free: the result is
    // then owned by the caller (see LoadFreeObj).
    TObject3D *LoadObj(const TXBSNode *Node, T3DObjectList *Owner);
    TObject3DPtr LoadFreeObj(const TXBSNode *Node);
    TObject3D *LoadToObj(const TXBSNode *Node, TObject3D *Obj);
    void LoadList(const TXBSNode *Parent, T3DObjectList *List);
    // Free objects appended to List; the caller owns them (FreeAndClear).
    void LoadList(const TXBSNode *Parent, TList3D *List);
    void LoadListGCS(const TXBSNode *Parent, TList3D *List);

    virtual const T3DObjectClass *GetObjectClass(const TXBSNode *Node, const T3DObjectList *Owner);
    virtual void ObjectSaved(const TObject3D *, TXBSNode *) {}
    virtual void ObjectLoaded(TObject3D *, const TXBSNode *) {}

private:
    TObject3DPtr MakeFor(const TXBSNode *Node, T3DObjectList *Owner, TObject3D *&Placed);
    TDesigner3D *FDS;
    QString FUnknownObjectInfo;
    int FDepth = 0;
};

class TXml3D : public TObject
{
public:
    explicit TXml3D(TDesigner3D *ADS, QByteArrayView RootName = "root");
    ~TXml3D() override;

    TDesigner3D *DS() const noexcept { return FDS; }
    TNativeXml &Doc() noexcept { return *FDoc; }
    bool RestoreID() const noexcept { return FRestoreID; }
    void SetRestoreID(bool AValue) noexcept { FRestoreID = AValue; }
    bool Compress() const noexcept { return FCompress; }
    void SetCompress(bool AValue) noexcept { FCompress = AValue; }
    TXmlNode Root() noexcept { return FDoc->Root(); }
    TXmlNode ModelNode() { return Root().NodeFindOrCreate("Model"); }
    TXmlNode FurnNode() { return Root().NodeFindOrCreate("FurnList"); }

    void SaveToStream(TStream &Stream);
    void LoadFromStream(TStream &Stream);
    QString GetXMLString(TStream &Stream);

    void SaveObj(const TObject3D *Obj, TXmlNode Node);
    void SaveList(const T3DObjectList *List, TXmlNode Parent);
    void SaveList(const TList3D *List, TXmlNode Parent);
    TObject3D *LoadObj(TXmlNode Node, T3DObjectList *Owner);
    TObject3DPtr LoadFreeObj(TXmlNode Node);
    TObject3D *LoadToObj(TXmlNode Node, TObject3D *Obj);
    void LoadList(TXmlNode Parent, T3DObjectList *List);
    void LoadList(TXmlNode Parent, TList3D *List);

    virtual void SaveToFile(const QString &) {}
    virtual void LoadFromFile(const QString &) {}

private:
    // The XML text of Stream from its position, inflated when enveloped.
    QByteArray ReadEnvelope(TStream &Stream);
    TDesigner3D *FDS;
    std::unique_ptr<TNativeXml> FDoc;
    int FDepth = 0;
    bool FRestoreID = false;
    bool FCompress = false;
};
