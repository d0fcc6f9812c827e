/*
 * Holds named materials for a renderer and carries them to and from a tagged binary stream, XBS
 * nodes and XML. The list owns its materials by name, and its loaders go through AddMaterial, so
 * loading a name that is already present overwrites that material in place and pointers to it stay
 * valid. Changing the path, the colour switch or the retry flag through its setter drops the
 * texture held by the material; the loaders use these setters for that reason. Between BeginUpdate
 * and EndUpdate, AddMaterial reports no new materials. The binary form depends on field order, the
 * other two on field names.
 */
#include "kernel3d/Materials3D.h"

#include "core/StreamWrapper.h"
#include "core/XBSFormat.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"
#include "platform/ReadFailure.h"

#include <cmath>

// --- TMaterial ---------------------------------------------------------------

TMaterial::TMaterial(const QString &AName) : FName(AName)
{
    SetDefaults();
}

TMaterial::~TMaterial() = default;

// The name is not touched. The repeat sizes of 1000 and the ambient light of 0.5 are also what the
// XBS and XML loaders assume for missing values, so these defaults must change together.
void TMaterial::SetDefaults()
{
    FDiffuseColor = 0x00FF00;
    FColorUse = false;
    SetPath(QString());
    FAmbientLight = 0.5f;
    FMirror = FTransparent = FShiness = FBright = 0;
    FTexDX = FTexDY = 0;
    FTexSX = FTexSY = 1000;
    FAngle = 0;
    FStretch = false;
    FRetry = false;
}

void TMaterial::SetColorUse(bool AValue)
{
    // The texture is dropped only on a real change, so setting the same value again costs no
    // reload. SetPath and SetRetry follow the same rule.
    if (AValue != FColorUse) {
        FColorUse = AValue;
        FTexture.reset();
    }
}

void TMaterial::SetPath(const QString &AValue)
{
    if (AValue != FPath) {
        FPath = AValue;
        FTexture.reset();
    }
}

void TMaterial::SetRetry(bool AValue)
{
    if (AValue != FRetry) {
        FRetry = AValue;
        FTexture.reset();
    }
}

// Copies everything except the name, which is the key in the owning list. Path, retry and colour
// switch go through their setters, so the target keeps its texture when all three already match.
void TMaterial::Assign(const TMaterial *Src)
{
    if (!Src || Src == this)
        return;
    FStretch = Src->FStretch;
    SetRetry(Src->FRetry);
    FDiffuseColor = Src->FDiffuseColor;
    FAmbientLight = Src->FAmbientLight;
    // A negative value or one above 3 becomes 0.5: 3.5 is replaced, 3 stays.
    if (FAmbientLight < 0 || FAmbientLight > 3)
        FAmbientLight = 0.5f;
    FBright = Src->FBright;
    FShiness = Src->FShiness;
    FMirror = Src->FMirror;
    FTransparent = Src->FTransparent;
    SetPath(Src->FPath);
    FAngle = Src->FAngle;
    FTexDX = Src->FTexDX;
    FTexDY = Src->FTexDY;
    FTexSX = Src->FTexSX;
    FTexSY = Src->FTexSY;
    SetColorUse(Src->FColorUse);
}

// Keeps the ambient light above 0 and up to 3: both 0 and 4 become 0.5. The loaders assign the
// field directly and rely on this check.
void TMaterial::CheckAmbient() noexcept
{
    // Also catches a stored NaN.
    if (!(FAmbientLight > 0 && FAmbientLight <= 3))
        FAmbientLight = 0.5f;
}

// The values carry no names, so their order is the format and LoadFrom must read them in the same
// order. A new value can only go at the end, where a reader that does not know it can skip it.
void TMaterial::SaveTo(TExStream &Stream) const
{
    Stream.WriteBool(FColorUse);
    // The colour's 32 bits travel as a signed number and are cast back on loading, so a set top
    // bit survives.
    Stream.WriteInteger(static_cast<int32_t>(FDiffuseColor));
    Stream.WriteString(FPath);
    Stream.WriteDouble(FAmbientLight);
    Stream.WriteDouble(FTransparent);
    Stream.WriteDouble(FMirror);
    Stream.WriteDouble(FShiness);
    Stream.WriteDouble(FBright);
    Stream.WriteBool(FRetry);
    Stream.WriteBool(FStretch);
    Stream.WriteDouble(FTexDX);
    Stream.WriteDouble(FTexDY);
    Stream.WriteDouble(FTexSX);
    // Older readers take the fourth texture value as the offset's y again;
    // the repeat height follows at the end, where they skip it.
    Stream.WriteDouble(FTexDY);
    Stream.WriteDouble(FAngle);
    Stream.WriteDouble(FTexSY);
}

void TMaterial::LoadFrom(TExStream &Stream)
{
    SetColorUse(Stream.ReadBool());
    FDiffuseColor = static_cast<uint32_t>(Stream.ReadInteger());
    SetPath(Stream.ReadString());
    FAmbientLight = float(Stream.ReadDouble());
    CheckAmbient();   // at once: a damaged block may end before the rest
    FTransparent = float(Stream.ReadDouble());
    FMirror = float(Stream.ReadDouble());
    FShiness = float(Stream.ReadDouble());
    FBright = float(Stream.ReadDouble());
    SetRetry(Stream.ReadBool());
    FStretch = Stream.ReadBool();
    FTexDX = float(Stream.ReadDouble());
    FTexDY = float(Stream.ReadDouble());
    FTexSX = float(Stream.ReadDouble());
    // SaveTo writes the y offset twice, so for its blocks this second read repeats the value just
    // loaded. It still has to be read, or the angle would be taken from the wrong place.
    FTexDY = float(Stream.ReadDouble());
    FAngle = float(Stream.ReadDouble());
    // Blocks of older writers end here (the repeat height then stays). The
    // next tag is looked at only where the stream can step back: inside a
    // compressed section the value is left to the caller's skip.
    TStream *s = Stream.Stream();
    // A negative size marks a stream that cannot step back. The repeat height then keeps its
    // earlier value, which is 1000 for a newly made material.
    if (s->Size() < 0 || Stream.Eof())
        return;
    const int64_t pos = s->Position();
    const uint8_t dt = Stream.ReadDT();
    // Reading the tag consumes it, so the position is put back for ReadDouble, which expects to
    // find the tag itself. Any other tag also stays unread for the caller.
    s->SetPosition(pos);
    if (dt == TExStream::dtDouble)
        FTexSY = float(Stream.ReadDouble());
}

void TMaterial::SaveToXBS(TXBSNode *Node) const
{
    if (!Node)
        return;
    Node->WriteBool("UseColor", FColorUse, false);
    Node->WriteInteger("Color", static_cast<int32_t>(FDiffuseColor), 0);
    Node->WriteFloat("AmbientLight", FAmbientLight);
    Node->WriteFloat("Transparency", FTransparent);
    Node->WriteFloat("Reflection", FMirror);
    Node->WriteFloat("Shiness", FShiness);
    Node->WriteFloat("Brightness", FBright);
    Node->WriteString("Texture", FPath, QString());
    Node->WriteBool("TexRetry", FRetry, false);
    Node->WriteBool("TexStretch", FStretch, false);
    Node->WriteFloat("TexDx", FTexDX);
    Node->WriteFloat("TexDy", FTexDY);
    // A repeat size of 1000 is left out and LoadFromXBS supplies it again; 250 would be written.
    if (std::abs(FTexSX - 1000.0) >= 1e-12)
        Node->WriteFloat("TexSx", FTexSX);
    if (std::abs(FTexSY - 1000.0) >= 1e-12)
        Node->WriteFloat("TexSy", FTexSY);
    Node->WriteFloat("Angle", FAngle);
}

// A value missing from the node is set to its default, so loading over an existing material leaves
// nothing of its old settings except the name.
void TMaterial::LoadFromXBS(const TXBSNode *Node)
{
    if (!Node)
        return;
    SetColorUse(Node->ReadBool("UseColor", false));
    FDiffuseColor = static_cast<uint32_t>(Node->ReadInteger("Color", 0));
    FAmbientLight = float(Node->ReadFloat("AmbientLight", 0.5));
    FTransparent = float(Node->ReadFloat("Transparency", 0));
    FMirror = float(Node->ReadFloat("Reflection", 0));
    FShiness = float(Node->ReadFloat("Shiness", 0));
    FBright = float(Node->ReadFloat("Brightness", 0));
    SetPath(Node->ReadString("Texture", QString()));
    SetRetry(Node->ReadBool("TexRetry", false));
    FStretch = Node->ReadBool("TexStretch", false);
    FTexDX = float(Node->ReadFloat("TexDx", 0));
    FTexDY = float(Node->ReadFloat("TexDy", 0));
    FTexSX = float(Node->ReadFloat("TexSx", 1000));
    FTexSY = float(Node->ReadFloat("TexSy", 1000));
    FAngle = float(Node->ReadFloat("Angle", 0));
    CheckAmbient();
}

void TMaterial::SaveToXml(TXmlNode Node) const
{
    if (!Node)
        return;
    Node.WriteBool("UseColor", FColorUse, false);
    Node.WriteInteger("Color", static_cast<int32_t>(FDiffuseColor), 0);
    Node.WriteFloat("AmbientLight", FAmbientLight, 0);
    Node.WriteFloat("Transparency", FTransparent, 0);
    Node.WriteFloat("Reflection", FMirror, 0);
    Node.WriteFloat("Shiness", FShiness, 0);
    Node.WriteFloat("Brightness", FBright, 0);
    Node.WriteString("Texture", FPath, QString());
    Node.WriteBool("TexRetry", FRetry, false);
    Node.WriteBool("TexStretch", FStretch, false);
    Node.WriteFloat("TexDx", FTexDX, 0);
    Node.WriteFloat("TexDy", FTexDY, 0);
    Node.WriteFloat("TexSx", FTexSX, 1000);
    Node.WriteFloat("TexSy", FTexSY, 1000);
    Node.WriteFloat("Angle", FAngle, 0);
}

void TMaterial::LoadFromXml(TXmlNode Node)
{
    if (!Node)
        return;
    SetColorUse(Node.ReadBool("UseColor", false));
    FDiffuseColor = static_cast<uint32_t>(Node.ReadInteger("Color", 0));
    FAmbientLight = float(Node.ReadFloat("AmbientLight", 0.5));
    FTransparent = float(Node.ReadFloat("Transparency", 0));
    FMirror = float(Node.ReadFloat("Reflection", 0));
    FShiness = float(Node.ReadFloat("Shiness", 0));
    FBright = float(Node.ReadFloat("Brightness", 0));
    SetPath(Node.ReadString("Texture", QString()));
    SetRetry(Node.ReadBool("TexRetry", false));
    FStretch = Node.ReadBool("TexStretch", false);
    FTexDX = float(Node.ReadFloat("TexDx", 0));
    FTexDY = float(Node.ReadFloat("TexDy", 0));
    FTexSX = float(Node.ReadFloat("TexSx", 1000));
    FTexSY = float(Node.ReadFloat("TexSy", 1000));
    FAngle = float(Node.ReadFloat("Angle", 0));
    CheckAmbient();
}

// --- TMaterialList --------------------------------------------------------------------

TMaterialList::TMaterialList(TRenderer *ARender) : FRender(ARender) {}

TMaterialList::~TMaterialList() = default;

TMaterial *TMaterialList::Find(const QString &Name) const
{
    auto it = FItems.find(Name);
    return it == FItems.end() ? nullptr : it->second.get();
}

// Returns the material of that name, making it if needed. All nameless materials share the one
// entry "Noname", so a later one overwrites an earlier one when both are loaded.
TMaterial *TMaterialList::AddMaterial(const QString &Name)
{
    const QString name = Name.isEmpty() ? QStringLiteral("Noname") : Name;
    TMaterial *mt = Find(name);
    if (!mt) {
        auto owned = std::make_unique<TMaterial>(name);
        mt = owned.get();
        FItems.emplace(name, std::move(owned));
        // The handler sees the new material with its default values: AddCopy and the loaders fill
        // it in only after this call returns.
        if (FUpdateCount == 0)
            NotifyOnAdd(mt);
    }
    // Applies to materials found as well as new ones, so an existing one with a bad ambient light
    // is repaired here.
    if (!(mt->AmbientLight() > 0 && mt->AmbientLight() <= 3))
        mt->SetAmbientLight(0.5f);
    return mt;
}

// Mt must not be null. A material of the same name is overwritten; if Mt itself is in this list,
// Assign sees the same object and does nothing.
TMaterial *TMaterialList::AddCopy(const TMaterial *Mt)
{
    TMaterial *mt = AddMaterial(Mt->MaterialName());
    mt->Assign(Mt);
    return mt;
}

void TMaterialList::AddList(const TMaterialList &List)
{
    if (&List == this)
        return;
    BeginUpdate();
    try {
        for (const auto &[name, mt] : List.FItems)
            AddMaterial(name)->Assign(mt.get());
    } catch (...) {
        // The count must come down on failure too, or later additions would go unreported.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Destroys the material, so pointers obtained from Find or Materials dangle afterwards. An unknown
// name does nothing.
void TMaterialList::Remove(const QString &Name)
{
    FItems.erase(Name);
}

void TMaterialList::Clear()
{
    FItems.clear();
}

void TMaterialList::RemoveUnused()
{
    TDesigner3D *ds = FRender ? FRender->Designer() : nullptr;
    TModel3D *model = ds ? ds->Model() : nullptr;
    // Without a model nothing can be told to be unused, so everything is kept.
    if (!model)
        return;
    // Names are collected first because erasing an entry inside the loop would invalidate its
    // iterator.
    std::vector<QString> unused;
    for (const auto &[name, mt] : FItems)
        if (!model->IsMaterialUse(mt.get()))
            unused.push_back(name);
    for (const QString &name : unused)
        FItems.erase(name);
}

void TMaterialList::NotifyOnAdd(TMaterial *Mt)
{
    if (FOnAdd)
        FOnAdd(Mt);
}

// The pointers are not owned. The vector is a copy, so the list may grow while a caller walks it,
// but a removed material leaves a dangling pointer behind.
std::vector<TMaterial *> TMaterialList::Materials() const
{
    std::vector<TMaterial *> r;
    r.reserve(FItems.size());
    for (const auto &[name, mt] : FItems)
        r.push_back(mt.get());
    return r;
}

void TMaterialList::SaveToStream(TExStream &Stream) const
{
    Stream.WriteString(QStringLiteral("Materials"));
    Stream.WriteInteger(1);
    Stream.WriteInteger(Count());
    for (const auto &[name, mt] : FItems) {
        Stream.WriteString(name);
        // The begin and end marks let a reader leave the block early and still find the next name.
        Stream.WriteBegin();
        mt->SaveTo(Stream);
        Stream.WriteEnd();
    }
}

void TMaterialList::LoadFromStream(TExStream &Stream)
{
    // Checked before anything is added, so a foreign stream leaves the list as it was.
    if (Stream.ReadString() != QLatin1String("Materials"))
        throw ERWError(QStringLiteral("Wrong file signature"));
    Stream.ReadInteger();   // version
    const int32_t n = Stream.ReadInteger();
    // Every material takes bytes of the stream, so a damaged count ends
    // with a read error, not with a long loop.
    for (int32_t i = 0; i < n; ++i) {
        const QString name = Stream.ReadString();
        Stream.ReadBegin();
        AddMaterial(name)->LoadFrom(Stream);
        // Skips whatever LoadFrom left unread, such as a repeat height it could not look ahead to.
        // The next read then starts at the next material's name.
        Stream.SkipUpToTheEnd(false);
    }
}

bool TMaterialList::SaveToFile(const QString &FileName) const
{
    try {
        TSafeFileStream file(FileName);
        {
            TExStream stream(&file);
            SaveToStream(stream);
        }
        file.Commit();
        return true;
    } catch (const EStreamError &) {
        return false;
    }
}

bool TMaterialList::LoadFromFile(const QString &FileName)
{
    try {
        TExFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
        // Materials read before a failure stay in the list, even though the result is false.
        LoadFromStream(stream);
        return true;
    } catch (...) {
        ReadFailureMessage();   // missing or damaged: false; anything else passes on
        return false;
    }
}

bool TMaterialList::SaveToFileXml(const QString &FileName) const
{
    TNativeXml doc("Materials");
    doc.SetXmlFormat(xfCompact);
    doc.SetFloatSignificantDigits(6);
    // Leaves out values equal to the default passed with them. The version is written because its
    // 1 differs from the default 0.
    doc.SetWriteOnDefault(false);
    TXmlNode root = doc.Root();
    root.WriteInteger("Version", 1, 0);
    TXmlNode list = root.NodeNew("List");
    for (const auto &[name, mt] : FItems) {
        TXmlNode n = list.NodeNew("Material");
        n.WriteString("Name", name);
        mt->SaveToXml(n);
    }
    doc.SaveToFile(FileName);
    return true;
}

bool TMaterialList::LoadFromFileXml(const QString &FileName)
{
    TNativeXml doc("Materials");
    try {
        // The whole document is parsed before the list is touched, so an unreadable file changes
        // nothing.
        doc.LoadFromFile(FileName);
    } catch (...) {
        ReadFailureMessage();
        return false;
    }
    TXmlNode list = doc.Root().FindNode("List");
    // A document without a List node counts as an empty library, not as a failure.
    if (!list)
        return true;
    BeginUpdate();
    try {
        for (TXmlNode n : list)
            AddMaterial(n.ReadString("Name"))->LoadFromXml(n);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return true;
}

void TMaterialList::SaveToXBS(TXBSNode *Node, const TObject3D *Filter) const
{
    if (!Node)
        return;
    for (const auto &[name, mt] : FItems) {
        // With a filter only the materials that object uses are written; a null filter writes all
        // of them.
        if (Filter && !Filter->IsMaterialUse(mt.get()))
            continue;
        TXBSNode *n = Node->NodeNew("Material");
        n->WriteString("Name", name);
        mt->SaveToXBS(n);
    }
}

void TMaterialList::LoadFromXBS(const TXBSNode *Node)
{
    if (!Node)
        return;
    BeginUpdate();
    try {
        // Each child node is taken as a material whatever its own name, so the node must hold
        // nothing else.
        for (int i = 0; i < Node->Count(); ++i) {
            const TXBSNode *n = Node->GetNode(i);
            AddMaterial(n->ReadString("Name"))->LoadFromXBS(n);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
