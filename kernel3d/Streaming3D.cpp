/*
 * Converts trees of 3D objects to binary or XML nodes and back, using a table that ties each
 * registered class to a number and a text name. Saving writes the class key, then the object's own
 * data, then an Objs node holding one Obj child per contained object, handled by the same
 * recursion. Loading looks up the class first, creates the instance, fills it and descends into
 * Objs, while a per-reader depth counter limits the nesting. The table fills itself on first use,
 * which also sets the layer class that the binary reader may swap for another. XML text can also
 * be stored compressed behind a four-byte mark, which reading detects by itself.
 */
#include "kernel3d/Streaming3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Pyramid3D.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/ImportedMesh.h"
#include "kernel3d/Light3D.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "platform/ZLib.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char kEnvelope[4] = {'Q', 'V', '8', '0'};
// Upper bound of an inflated model XML text: damaged data never makes us
// allocate without limit.
constexpr int64_t kMaxXmlSize = int64_t(1) << 30;

// Counts the nesting of LoadToObj calls.
struct TDepthGuard
{
    int &Depth;
    explicit TDepthGuard(int &ADepth) : Depth(ADepth)
    {
        // A destructor does not run for an object whose constructor throws, so the count is taken
        // back by hand. At depth 1000 the next level makes 1001, restores 1000 and throws; the
        // outer guards then unwind to 0 and the reader can be used again.
        if (++Depth > kMax3DTreeDepth) {
            --Depth;
            throw EReadError(QStringLiteral("The object tree is nested too deeply"));
        }
    }
    ~TDepthGuard() { --Depth; }
};

QString ClassName(const T3DObjectClass *Cls)
{
    return QString::fromLatin1(Cls ? Cls->Name : "nil");
}
} // namespace

const T3DObjectClass *TXBS3D::LayerClass = nullptr;

// --- registry ------------------------------------------------------------------

// The kernel's own classes come first, before any module adds its own.
T3DRegisteredClasses::T3DRegisteredClasses()
{
    // Order matters where numbers repeat: the model and the list both write 1000, and the search
    // by number returns the first match, so 1000 reads back as TModel3D. Their XML names differ
    // and stay distinct.
    Add(TModel3D::StaticClass(), 1000, "Model");
    Add(T3DObjectList::StaticClass(), 1000, "List");
    Add(TLayer3D::StaticClass(), 1002, "Layer");
    TXBS3D::LayerClass = TLayer3D::StaticClass();
    Add(T3DObjectClone::StaticClass(), 1003, "Clone");
    Add(TLightSource::StaticClass(), 1006, "Light");
    Add(TCSGOperation::StaticClass(), 1004, "Bool");
    Add(TSolidBody::StaticClass(), 2000, "Solid");
    Add(T2DTrajectoryBody::StaticClass(), 2001, "Trajectory");
    Add(T2DRotationBody::StaticClass(), 2002, "Rotation");
    Add(TSphere3D::StaticClass(), 2003, "Sphere");
    Add(TExtrusionBody::StaticClass(), 2004, "Extrusion");
    Add(TPyramid3D::StaticClass(), 2005, "Pyramid");
    Add(TAuxLine3D::StaticClass(), 6000, "AuxLine");
    Add(TLine3D::StaticClass(), 8001, "Line");
    Add(TCircle3D::StaticClass(), 8002, "Circle");
    Add(TAxis3D::StaticClass(), 8004, "Axis");
    Add(TContour3D::StaticClass(), 8100, "Contour");
    Add(TSize3D::StaticClass(), 9000, "Size");
    Add(TImportedMesh::StaticClass(), 10000, "ImportedMesh");
}

T3DRegisteredClasses &T3DRegisteredClasses::Instance()
{
    // Built on the first call, which the language makes thread-safe; the constructor's
    // registrations therefore run exactly once.
    static T3DRegisteredClasses instance;
    return instance;
}

void RegisterKernel3DClasses()
{
    T3DRegisteredClasses::Instance();
}

void T3DRegisteredClasses::Add(const T3DObjectClass *Class3D, int StreamID, QByteArrayView XmlName)
{
    // The size before push_back is the index the new entry will get. try_emplace leaves an
    // existing key alone: a class first added at index 5 and again at 20 keeps 5 for writing,
    // while entry 20 is found only by its number or name.
    FByClass.try_emplace(Class3D, FList.size());
    FList.push_back(T3DClassRegisterInfo{Class3D, StreamID, XmlName.toByteArray()});
}

const T3DObjectClass *T3DRegisteredClasses::Get3DClass(int StreamID) const
{
    for (const auto &e : FList)
        if (e.StreamID == StreamID)
            return e.Class3D;
    // LoadList catches this exception type to skip unknown objects, so throwing another type here
    // would end the whole load instead.
    throw E3DUnknownObj(Format("class %d have not been registered", StreamID));
}

const T3DObjectClass *T3DRegisteredClasses::Get3DClass(QByteArrayView XmlName) const
{
    for (const auto &e : FList)
        if (e.XmlName == XmlName)
            return e.Class3D;
    throw E3DError(Format("class %s have not been registered", QString::fromUtf8(XmlName)));
}

// Matches the exact class, not its ancestors. The result points into FList and can dangle after a
// later Add, so it must not be kept.
const T3DClassRegisterInfo *T3DRegisteredClasses::FindClass(const T3DObjectClass *Class3D) const noexcept
{
    const auto it = FByClass.find(Class3D);
    return it == FByClass.end() ? nullptr : &FList[it->second];
}

int T3DRegisteredClasses::GetStreamID(const T3DObjectClass *Class3D) const
{
    if (const T3DClassRegisterInfo *e = FindClass(Class3D))
        return e->StreamID;
    throw E3DError(Format("class %s have not been registered", ClassName(Class3D)));
}

QByteArray T3DRegisteredClasses::GetXmlName(const T3DObjectClass *Class3D) const
{
    if (const T3DClassRegisterInfo *e = FindClass(Class3D))
        return e->XmlName;
    throw E3DError(Format("class %s have not been registered", ClassName(Class3D)));
}

bool T3DRegisteredClasses::IsRegistered(const T3DObjectClass *Class3D) const noexcept
{
    return FindClass(Class3D) != nullptr;
}

// --- TXBS3D ----------------------------------------------------------------------

TXBS3D::TXBS3D(TDesigner3D *ADS) : FDS(ADS)
{
    SetVersion(13);
}

TXBS3D::TXBS3D(TDesigner3D *ADS, QByteArrayView RootName) : TXBSDoc(RootName), FDS(ADS)
{
    SetVersion(13);
}

void TXBS3D::SaveObj(const TObject3D *Obj, TXBSNode *Node)
{
    // The lookup throws for an unregistered class before anything is written to Node.
    Node->WriteInteger("Type", T3DRegisteredClasses::Instance().GetStreamID(Obj->ClassType()));
    Obj->SaveToXBS(Node);
    if (Obj->List())
        SaveList(static_cast<const T3DObjectList *>(Obj), Node->NodeNew("Objs"));
    // Runs after the children are written, so an override sees the complete node.
    ObjectSaved(Obj, Node);
}

void TXBS3D::SaveList(const T3DObjectList *List, TXBSNode *Parent)
{
    for (int i = 0; i < List->Count(); ++i)
        SaveObj(List->GetObjectByIndex(i), Parent->NodeNew("Obj"));
}

void TXBS3D::SaveList(const TList3D *List, TXBSNode *Parent)
{
    for (TObject3D *o : *List)
        SaveObj(o, Parent->NodeNew("Obj"));
}

void TXBS3D::SaveListGCS(const TList3D *List, TXBSNode *Parent)
{
    for (TObject3D *o : *List) {
        TXBSNode *n = Parent->NodeNew("Obj");
        SaveObj(o, n);
        if (o->Owner() && !o->Owner()->IsDefaultTransform()) {
            const TMatrix4 m = o->GlobalMatrix();
            // Stored as the raw bytes of TMatrix4, which makes its layout part of the document
            // format; LoadListGCS reads the same number of bytes back.
            n->WriteData("GMatrix", &m, sizeof(m));
        }
    }
}

const T3DObjectClass *TXBS3D::GetObjectClass(const TXBSNode *Node, const T3DObjectList *Owner)
{
    const T3DObjectClass *cls = T3DRegisteredClasses::Instance().Get3DClass(Node->ReadInteger("Type", 0));
    // With ReplaceNonRootLayersOnly set, a layer directly in the designer's model keeps its class,
    // while one inside another list is replaced. Without a designer there is no model to compare
    // with, so the exception does not apply.
    if (LayerClass && cls == LayerClass && LayerReplacementClass &&
        !(ReplaceNonRootLayersOnly && FDS && Owner == FDS->Model()))
        cls = LayerReplacementClass;
    return cls;
}

// Has two ownership modes. With Owner, the object belongs to it, Placed points to it and the
// returned pointer is empty; without Owner, the returned pointer owns the object and Placed stays
// null.
TObject3DPtr TXBS3D::MakeFor(const TXBSNode *Node, T3DObjectList *Owner, TObject3D *&Placed)
{
    const int storedID = Node->ReadInteger("ID", 0);
    const int uid = RestoreID ? storedID : 0;
    const T3DObjectClass *cls = GetObjectClass(Node, Owner);
    Placed = nullptr;
    TObject3DPtr obj;
    TObject3D *o;
    if (Owner) {
        o = Placed = cls->CreateOwnedID(Owner, uid);
    } else {
        obj = cls->CreateID(FDS, uid);
        o = obj.get();
    }
    // The stored ID is recorded even when RestoreID is off and 0 was passed at creation. It is set
    // before loading so that LoadFromXBS and ObjectLoaded can already use it.
    o->SetOldUID(storedID);
    LoadToObj(Node, o);
    return obj;
}

TObject3D *TXBS3D::LoadObj(const TXBSNode *Node, T3DObjectList *Owner)
{
    if (!Owner)
        throw E3DError(QStringLiteral("Can not create 3d object outside DS"));
    TObject3D *placed;
    // The returned pointer is empty because Owner is set, so dropping it destroys nothing.
    MakeFor(Node, Owner, placed);
    return placed;
}

TObject3DPtr TXBS3D::LoadFreeObj(const TXBSNode *Node)
{
    TObject3D *placed;
    return MakeFor(Node, nullptr, placed);
}

TObject3D *TXBS3D::LoadToObj(const TXBSNode *Node, TObject3D *Obj)
{
    // Comes before BeginUpdate, so a refusal for depth leaves no update open.
    TDepthGuard guard(FDepth);
    Obj->BeginUpdate();
    try {
        Obj->LoadFromXBS(Node);
        if (Obj->List())
            if (const TXBSNode *objs = Node->FindNode("Objs"))
                LoadList(objs, static_cast<T3DObjectList *>(Obj));
        // Called once the object and its children are in place, but still inside the update
        // bracket.
        ObjectLoaded(Obj, Node);
    } catch (...) {
        Obj->EndUpdate(true);
        throw;
    }
    Obj->EndUpdate(true);
    return Obj;
}

void TXBS3D::LoadList(const TXBSNode *Parent, T3DObjectList *List)
{
    List->BeginUpdate();
    try {
        // Loading appends, so existing objects count too: 10 present and 5 stored reserve 15.
        List->SetCapacity(List->Count() + Parent->Count());
        for (int i = 0; i < Parent->Count(); ++i) {
            const TXBSNode *n = Parent->GetNode(i);
            if (IgnoreUnknownObjects) {
                try {
                    LoadObj(n, List);
                } catch (const E3DUnknownObj &e) {
                    // Only this child is skipped and the loop goes on; the text of the latest skip
                    // replaces any earlier one. The class lookup in MakeFor comes before creation,
                    // so an unknown number leaves no partial object in List.
                    FUnknownObjectInfo = e.Message();
                }
            } else {
                LoadObj(n, List);
            }
        }
    } catch (...) {
        List->EndUpdate(true);
        throw;
    }
    List->EndUpdate(true);
}

void TXBS3D::LoadList(const TXBSNode *Parent, TList3D *List)
{
    // IgnoreUnknownObjects is not consulted at this level, so an unknown class ends the loop with
    // the earlier objects already in List. Lists nested inside these objects still honour it.
    for (int i = 0; i < Parent->Count(); ++i)
        List->Add(LoadFreeObj(Parent->GetNode(i)).release());
}

void TXBS3D::LoadListGCS(const TXBSNode *Parent, TList3D *List)
{
    for (int i = 0; i < Parent->Count(); ++i) {
        const TXBSNode *n = Parent->GetNode(i);
        TObject3DPtr o = LoadFreeObj(n);
        if (const TXBSNode *g = n->FindNode("GMatrix")) {
            TMatrix4 m;
            g->GetData(&m, sizeof(m));
            // A free object has no owner to place it, so its saved global matrix becomes its local
            // one. This must follow LoadFreeObj, which would otherwise overwrite it with the
            // stored local data.
            o->SetLocalMatrix(m);
        }
        List->Add(o.release());
    }
}

// --- TXml3D -------------------------------------------------------------------------

TXml3D::TXml3D(TDesigner3D *ADS, QByteArrayView RootName) : FDS(ADS), FDoc(std::make_unique<TNativeXml>(RootName)) {}

TXml3D::~TXml3D() = default;

void TXml3D::SaveToStream(TStream &Stream)
{
    if (!FCompress) {
        FDoc->SaveToStream(Stream);
        return;
    }
    // The mark goes to the stream uncompressed, ahead of the compressor, because ReadEnvelope must
    // recognise it before inflating anything.
    Stream.WriteBuffer(kEnvelope, 4);
    const QByteArray xml = FDoc->SaveToBytes();
    TZCompressionStream z(Stream);
    z.WriteBuffer(xml.constData(), xml.size());
    z.Finish();
}

QByteArray TXml3D::ReadEnvelope(TStream &Stream)
{
    const int64_t start = Stream.Position();
    char magic[4] = {};
    // A stream with fewer than four bytes left counts as plain text.
    const bool enveloped = Stream.Read(magic, 4) == 4 && std::memcmp(magic, kEnvelope, 4) == 0;
    if (!enveloped)
        Stream.SetPosition(start);
    QByteArray data;
    const int64_t size2 = Stream.Size();
    if (size2 >= 0) {
        // Counts from after the mark: a 1000-byte enveloped stream read from 0 leaves 996. A
        // position beyond the end gives a negative rest, which is clamped to an empty result
        // below.
        const int64_t rest = size2 - Stream.Position();
        if (rest > kMaxXmlSize)
            throw EReadError(QString::fromLatin1(SysConst::SReadError));
        data.resize(qsizetype(std::max<int64_t>(rest, 0)));
        Stream.ReadBuffer(data.data(), data.size());
    } else {
        // A stream of unknown size is read to its end, within the bound.
        char buf[65536];
        for (int64_t n; (n = Stream.Read(buf, sizeof(buf))) > 0;) {
            // Checked before appending, so the buffer does not grow past the limit.
            if (data.size() + n > kMaxXmlSize)
                throw EReadError(QString::fromLatin1(SysConst::SReadError));
            data.append(buf, qsizetype(n));
        }
    }
    if (!enveloped)
        return data;
    // The limit applies again to the inflated size, since a small compressed body can expand far
    // beyond what was read.
    return ZDecompress(data.constData(), data.size(), kMaxXmlSize);
}

void TXml3D::LoadFromStream(TStream &Stream)
{
    // The format is taken from the data, so Compress need not match it and is left unchanged.
    FDoc->LoadFromBytes(ReadEnvelope(Stream));
}

QString TXml3D::GetXMLString(TStream &Stream)
{
    // Only converts the text; the document held in FDoc is not touched.
    QByteArray xml = ReadEnvelope(Stream);
    // The writer puts a byte-order mark first; text without one is kept whole.
    if (xml.startsWith("\xEF\xBB\xBF"))
        xml.remove(0, 3);
    return QString::fromUtf8(xml);
}

void TXml3D::SaveObj(const TObject3D *Obj, TXmlNode Node)
{
    const QByteArray name = T3DRegisteredClasses::Instance().GetXmlName(Obj->ClassType());
    Node.NodeNew("Type").SetValueAsString(QString::fromUtf8(name));
    Obj->SaveToXml(Node);
    if (Obj->List())
        SaveList(static_cast<const T3DObjectList *>(Obj), Node.NodeNew("Objs"));
}

void TXml3D::SaveList(const T3DObjectList *List, TXmlNode Parent)
{
    for (int i = 0; i < List->Count(); ++i)
        SaveObj(List->GetObjectByIndex(i), Parent.NodeNew("Obj"));
}

void TXml3D::SaveList(const TList3D *List, TXmlNode Parent)
{
    for (TObject3D *o : *List)
        SaveObj(o, Parent.NodeNew("Obj"));
}

TObject3D *TXml3D::LoadObj(TXmlNode Node, T3DObjectList *Owner)
{
    if (!Owner)
        throw E3DError(QStringLiteral("Can not create 3d object outside DS"));
    const int uid = FRestoreID ? Node.ReadInteger("ID", 0) : 0;
    // Unlike the binary reader, this one has no layer replacement, no skipping of unknown classes
    // and no record of the old ID.
    const T3DObjectClass *cls = T3DRegisteredClasses::Instance().Get3DClass(Node.ReadString("Type").toUtf8());
    TObject3D *o = cls->CreateOwnedID(Owner, uid);
    LoadToObj(Node, o);
    return o;
}

TObject3DPtr TXml3D::LoadFreeObj(TXmlNode Node)
{
    const int uid = FRestoreID ? Node.ReadInteger("ID", 0) : 0;
    const T3DObjectClass *cls = T3DRegisteredClasses::Instance().Get3DClass(Node.ReadString("Type").toUtf8());
    TObject3DPtr o = cls->CreateID(FDS, uid);
    LoadToObj(Node, o.get());
    return o;
}

TObject3D *TXml3D::LoadToObj(TXmlNode Node, TObject3D *Obj)
{
    // Same order as in TXBS3D: depth check, update bracket, own data, then children. EndUpdate
    // runs on both the normal and the failing path, so the calls stay paired.
    TDepthGuard guard(FDepth);
    Obj->BeginUpdate();
    try {
        Obj->LoadFromXml(Node);
        if (Obj->List())
            if (TXmlNode objs = Node.FindNode("Objs"))
                LoadList(objs, static_cast<T3DObjectList *>(Obj));
    } catch (...) {
        Obj->EndUpdate(true);
        throw;
    }
    Obj->EndUpdate(true);
    return Obj;
}

void TXml3D::LoadList(TXmlNode Parent, T3DObjectList *List)
{
    // Opens no update of its own; when called from LoadToObj, the list is already inside one.
    for (TXmlNode n : Parent)
        LoadObj(n, List);
}

void TXml3D::LoadList(TXmlNode Parent, TList3D *List)
{
    // release passes ownership out of the smart pointer, so the objects outlive the loop and the
    // caller must free them.
    for (TXmlNode n : Parent)
        List->Add(LoadFreeObj(n).release());
}
