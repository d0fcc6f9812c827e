#include "furniture/ParamFasteners.h"

#include "core/KindRegistry.h"
#include "core/UnreadFileGuard.h"
#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnStored.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Triangles3D.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QDir>

#include <cmath>
#include <utility>

namespace {

constexpr int NoOwnColor = 0x1FFFFFFF;
constexpr double Tolerance = 0.001;

// Filled at start-up by the kinds, read from any thread afterwards.
TKindRegistry<TParamFastener::TMaker, pftBox + 1> KindMakers;

// A number no fitting can have: none at all (NaN, an infinity), or a size or
// angle beyond any workshop, whatever type it is stored as. A colour is a
// bit pattern and may be any integer.
bool NoFastenerNumber(const TXBSNode &Node, double Value)
{
    return !std::isfinite(Value) || (!IsStoredSize(Value) && Node.Name() != QByteArrayView("Color"));
}

// Such a number would be read as it stands and build a fitting of no size or
// of none the panels can hold: the member is refused like one whose number
// can't be read. Nested members (hole groups) count too.
void RefuseNoFastenerNumbers(const TXBSNode *Node)
{
    if (const TXBSNode *bad = FindStoredNumber(Node, NoFastenerNumber))
        throw EReadError(Format("%s = %s", QString::fromLatin1(bad->Name()), bad->AsString()));
}

[[noreturn]] void RaiseInvalidType()
{
    throw E3DError(QStringLiteral("Invalid param fastener type"));
}

// A stored kind code; a code the type can't hold raises like an unknown kind.
TParamFastType StoredType(int32_t Code)
{
    if (Code < pftNone || Code > pftBox)
        RaiseInvalidType();
    return static_cast<TParamFastType>(Code);
}

int32_t AttributeInt(const TXmlNode &Node, QByteArrayView Name)
{
    return StrToIntDef(Node.AttributeByName(Name).trimmed(), 0);
}

// A group node of a kind that no reader of a database keeps.
bool IsBoxGroup(const TXBSNode *Node)
{
    return Node->ReadInteger("Class") == pftBox;
}

} // namespace

// --- TParamFastener ---------------------------------------------------------------

TParamFastener::TParamFastener() : FDefaultMaterial(TranslateText(QStringLiteral("Сталь")))
{
}

TParamFastener::~TParamFastener() = default;

void TParamFastener::RegisterKind(TParamFastType Type, TMaker Maker)
{
    if (Type > pftNone && Type < pftBox)
        KindMakers.Register(Type, Maker);
}

TParamFastener::TMaker TParamFastener::KindMaker(TParamFastType Type)
{
    return KindMakers.Find(Type);
}

std::unique_ptr<TParamFastener> TParamFastener::CreateNew(TParamFastType Type)
{
    const TMaker maker = KindMaker(Type);
    if (!maker)
        RaiseInvalidType();
    return maker();
}

std::unique_ptr<TParamFastener> TParamFastener::CreateFromNode(TXBSNode *Node)
{
    if (!Node)
        return nullptr;
    std::unique_ptr<TParamFastener> f = CreateNew(StoredType(Node->ReadInteger("Class")));
    f->LoadFrom(Node);
    return f;
}

std::unique_ptr<TParamFastener> TParamFastener::CreateFromNodeXML(TXmlNode Node)
{
    if (!Node)
        return nullptr;
    std::unique_ptr<TParamFastener> f = CreateNew(StoredType(AttributeInt(Node, "Class")));
    f->LoadFromXML(Node);
    return f;
}

bool TParamFastener::FastenerEqual(const TParamFastener *Fast1, const TParamFastener *Fast2)
{
    return StoredEqual(Fast1, Fast2);
}

void TParamFastener::SetDefaults()
{
    FName.clear();
    FElements.clear();
    FColor = NoOwnColor;
    FPath.clear();
}

void TParamFastener::SaveTo(TXBSNode *Node) const
{
    TXBSObject::SaveTo(Node);
    Node->WriteInteger("Class", FType);
}

void TParamFastener::SaveToNodeXML(TXmlNode Node) const
{
    Node.AttributeAdd("Class", QString::number(int(FType)));
    SaveToXML(Node);
}

void TParamFastener::SaveToXML(TXmlNode Node) const
{
    if (!FName.isEmpty())
        Node.WriteString("Name", FName);
    if (!FElements.isEmpty())
        Node.WriteString("Elements", FElements);
    if (FColor != NoOwnColor)
        Node.WriteString("Color", QLatin1Char('$') + IntToHex(FColor, 8));
    if (!FPath.isEmpty())
        Node.WriteString("Path", FPath);
}

void TParamFastener::LoadFromXML(TXmlNode Node)
{
    FName = Node.ReadString("Name");
    FElements = Node.ReadString("Elements");
    FPath = Node.ReadString("Path");
    FColor = NoOwnColor;
    const QString c = Node.ReadString("Color").trimmed();
    if (!c.isEmpty()) {
        int32_t v = 0;
        bool ok = TryStrToInt(c, v);
        if (!ok)
            v = static_cast<int32_t>(c.toUInt(&ok, 16));   // hexadecimal digits without the "$"
        if (ok)
            FColor = v;
    }
}

std::unique_ptr<TParamFastener> TParamFastener::MakeCopy() const
{
    std::unique_ptr<TParamFastener> copy = CreateNew(FType);
    copy->Assign(this);
    return copy;
}

void TParamFastener::Build(TFastener *AFast)
{
    AFast->SetName(FName);
    AFast->SetColor(static_cast<uint32_t>(FColor));
    AFast->SetDatumMode(FDatumMode);
    AFast->SetParamType(FType);
    AFast->SetParamOffset(FThickness1);
    if (FElements.isEmpty())
        return;
    QStringList lines = FElements.split(QChar(11));
    // A trailing separator ends the last line; it starts no empty one.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    TXBSNode *list = AFast->GetParams()->FindOrCreate("Elements");
    for (const QString &line : lines)
        list->NodeNew(QByteArrayView())->SetAsString(line);
}

void TParamFastener::WriteParData(TXBSNode * /*Node*/) const
{
}

void TParamFastener::ReadParData(const TXBSNode * /*Node*/)
{
}

bool TParamFastener::IsValid() const
{
    return true;
}

void TParamFastener::SetLimitsSize(TModelLimits *Limits) const
{
    Limits->SetWidth(50);
    Limits->SetHeight(50);
    Limits->SetDepth(50);
}

THole *TParamFastener::AddHole(const TVector3d &Dir, THoleDrillMode DrillMode, double X, double Y, double Z,
                               double D, double H)
{
    // Whatever mode it came with: a negative depth is never drilled.
    if (H < -Tolerance) {
        H = FDefaultThroughDepth;
        DrillMode = hdmThrough;
    }
    if (D <= Tolerance || H <= Tolerance)
        return nullptr;
    auto hole = std::make_unique<THole>();
    hole->Position = TVector3d(X, Y, Z);
    hole->Direction = Dir;
    hole->Radius = D / 2;
    hole->Depth = H;
    hole->DrillMode = DrillMode;
    THoleList &holes = FFast->Holes();
    const int firstRot = FFast->FirstRotHole();
    if (firstRot < 0)
        return holes.Insert(holes.Count(), std::move(hole));
    THole *made = holes.Insert(firstRot, std::move(hole));
    // A fixed hole goes before the rotating part and stays out of it.
    if (!FAddingRotated)
        FFast->SetFirstRotatedHole(firstRot + 1);
    return made;
}

THole *TParamFastener::AddRotatedHole(const TVector3d &Dir, THoleDrillMode DrillMode, double X, double Y, double Z,
                                      double D, double H, double Angle)
{
    if (FFast->FirstRotHole() < 0)
        FFast->SetFirstRotatedHole(FFast->Holes().Count());
    FAddingRotated = true;
    THole *hole = nullptr;
    try {
        hole = AddHole(Dir, DrillMode, X, Y, Z, D, H);
    } catch (...) {
        FAddingRotated = false;
        throw;
    }
    FAddingRotated = false;
    if (hole)
        hole->Transform(MakeRotationMatrixZ(FInterfacialAngle - Angle));
    return hole;
}

namespace {

// Fast and BodyList live only while one fitting is made, also when a kind raises.
struct TMakingScope
{
    TFastener *&Fast;
    T3DObjectList *&Bodies;
    ~TMakingScope()
    {
        Fast = nullptr;
        Bodies = nullptr;
    }
};

// The triangles of Mesh, carried to the world, appended as lists of their own.
void AppendBody(TFastener *Fast, TTriMesh *Mesh)
{
    const TMatrix4 world = Mesh->GlobalMatrix();
    for (int i = 0; i < Mesh->TriListsCount(); ++i) {
        const TTriangleList *src = Mesh->GetTriList(i);
        TTriangleList *l = Fast->NewTriList(src->Material() ? src->Material() : Mesh->Material());
        TMaterial *material = l->Material();
        l->Assign(*src);
        l->SetMaterial(material);
        l->Transform(world, true);
    }
    Fast->AddBindings(Mesh, true);
}

} // namespace

T3DPtr<TFastener> TParamFastener::MakeFastener(TDesigner3D *Designer)
{
    T3DPtr<TFastener> fast = TObject3D::Create<TFastener>(Designer);
    T3DPtr<T3DObjectList> bodies = TObject3D::CreateTemp<T3DObjectList>(Designer);
    TMakingScope scope{FFast, FBodyList};
    FFast = fast.get();
    FBodyList = bodies.get();

    fast->SetRotationAngle(FInterfacialAngle);
    fast->Build();
    fast->ClearBindings();
    Build(fast.get());
    for (TObject3D *o : bodies->Enumerate(TTriMesh::StaticClass())) {
        auto *mesh = static_cast<TTriMesh *>(o);
        if (mesh->MaterialName().isEmpty())
            mesh->SetMaterialName(FDefaultMaterial);
        if (mesh->TriCount() == 0)
            mesh->Build();
        AppendBody(fast.get(), mesh);
    }
    fast->MakeFromHoles();

    if (fast->HasParams()) {
        WriteParData(fast->GetParams());
    } else {
        TXBSDoc params("ParData");
        WriteParData(&params);
        if (params.Count() > 0)
            fast->SetAdvParamData(&params);
    }
    fast->Build();
    return fast;
}

TObject3DPtr TParamFastener::MakeObject(TDesigner3D *Designer)
{
    return TObject3DPtr(MakeFastener(Designer).release());
}

T3DPtr<TFastener> TParamFastener::MakeFastener(const TFastener *From, TDesigner3D *Designer)
{
    FDatumMode = From->DatumMode();
    FThickness1 = From->ParamOffset();
    // GetParams only creates a document when there is none.
    if (From->HasParams())
        ReadParData(const_cast<TFastener *>(From)->GetParams());
    return MakeFastener(Designer);
}

// --- TParamFastGroup ----------------------------------------------------------------

TParamFastGroup::TParamFastGroup(TParamFastType AType) : FType(AType)
{
}

TParamFastGroup::~TParamFastGroup() = default;

void TParamFastGroup::SetFastType(TParamFastType AValue)
{
    if (AValue == FType)
        return;
    FItems.clear();
    FType = AValue;
}

TParamFastener *TParamFastGroup::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)].get();
}

void TParamFastGroup::Delete(int Index)
{
    Items(Index);
    FItems.erase(FItems.begin() + Index);
}

TParamFastener *TParamFastGroup::AddNew()
{
    std::unique_ptr<TParamFastener> f = TParamFastener::CreateNew(FType);
    f->SetPath(FName);
    FItems.push_back(std::move(f));
    return FItems.back().get();
}

void TParamFastGroup::Assign(const TParamFastGroup &Source)
{
    TXBSDoc doc("Data");
    Source.SaveTo(&doc);
    LoadFrom(&doc);
    FSelectedIndex = Source.FSelectedIndex;
}

bool TParamFastGroup::FindDuplicate(const TParamFastener *Fastener) const
{
    for (const auto &f : FItems)
        if (TParamFastener::FastenerEqual(f.get(), Fastener))
            return true;
    return false;
}

void TParamFastGroup::Merge(const TParamFastGroup &Group)
{
    // Group may be this very group: every member is its own duplicate.
    const int n = Group.Count();
    for (int i = 0; i < n; ++i) {
        const TParamFastener *f = Group.FItems[size_t(i)].get();
        if (!FindDuplicate(f))
            FItems.push_back(f->MakeCopy());
    }
}

void TParamFastGroup::Merge(TXBSNode *Node)
{
    TParamFastGroup g;
    g.LoadFrom(Node);
    Merge(g);
}

void TParamFastGroup::SaveTo(TXBSNode *Node) const
{
    Node->WriteInteger("Class", FType);
    Node->WriteString("Name", FName);
    for (const auto &f : FItems)
        f->SaveTo(Node->NodeNew("Fastener"));
    for (int i = 0; i < UnreadCount(); ++i)
        Node->NodeNew(QByteArrayView())->Assign(FUnread->Nodes(i));
}

int TParamFastGroup::UnreadCount() const noexcept
{
    return FUnread ? FUnread->Count() : 0;
}

void TParamFastGroup::LoadFrom(TXBSNode *Node)
{
    FItems.clear();
    FUnread.reset();
    FUnreadNotes.clear();
    FType = StoredType(Node->ReadInteger("Class"));
    FName = Node->ReadString("Name");
    const int32_t classHash = TXBSIdentObj::NameHash("Class");
    const int32_t nameHash = TXBSIdentObj::NameHash("Name");
    for (int i = 0; i < Node->Count(); ++i) {
        TXBSNode *child = Node->Nodes(i);
        // Names are matched by hash, as the readers find them.
        if (child->NameHash() == classHash || child->NameHash() == nameHash)
            continue;
        TParamFastener *f = AddNew();   // a kind that can't be made: the whole group is damaged
        try {
            RefuseNoFastenerNumbers(child);
            f->LoadFrom(child);
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            // The other members are still read; this one is kept as stored.
            FItems.pop_back();
            LeaveOut(child, e.Message());
        }
    }
}

void TParamFastGroup::LeaveOut(const TXBSNode *Member, const QString &Reason)
{
    FUnreadNotes << StoredMemberNote(Member, "Name", Reason, [this](TXBSNode *M) {
        RefuseNoFastenerNumbers(M);
        TParamFastener::CreateNew(FType)->LoadFrom(M);
    });
    if (!FUnread)
        FUnread = std::make_unique<TXBSDoc>();
    FUnread->NodeNew(QByteArrayView())->Assign(Member);
}

void TParamFastGroup::SaveToXML(TXmlNode Node) const
{
    Node.AttributeAdd("Class", QString::number(int(FType)));
    Node.AttributeAdd("Name", FName);
    for (const auto &f : FItems)
        f->SaveToXML(Node.NodeNew("Fastener"));
}

void TParamFastGroup::LoadFromXML(TXmlNode Node)
{
    FItems.clear();
    FUnread.reset();
    FUnreadNotes.clear();
    FType = StoredType(AttributeInt(Node, "Class"));
    FName = Node.AttributeByName("Name");
    for (TXmlNode child : Node) {
        TParamFastener *f = AddNew();
        f->LoadFromXML(child);
        // A size written "NaN", "inf" or 1e999 reads as 0 here, and the next
        // save (always the document form) would store 0. The member goes the
        // document form's way instead: its document node, holding the numbers
        // as written, is left out, told and kept. Nested hole groups have kept
        // such members of theirs, and save them into the node.
        TXBSDoc stored;
        f->SaveTo(&stored);
        for (TXmlNode field : child) {
            double v = 0;
            TXBSNode *n = stored.FindNode(field.Name());
            if (n && n->VarType() == varDouble && field.ValueIsNonFinite(v))
                n->SetAsFloat(v);
        }
        try {
            RefuseNoFastenerNumbers(&stored);
        } catch (const Exception &e) {
            FItems.pop_back();
            LeaveOut(&stored, e.Message());
        }
    }
}

// --- TParamFastDB ----------------------------------------------------------------

QString TParamFastDB::LeftOutMessage() const
{
    QStringList notes;
    for (const auto &g : FGroups)
        for (const QString &n : g->UnreadNotes())
            notes << TranslateFormat("%s, группа «%s»", n, g->Name());
    if (notes.isEmpty())
        return QString();
    return TranslateFormat("В базе крепежа \"%s\" есть крепёж, который не удалось прочитать. "
                           "Он не показан и в изделия не попадёт; в файле он остался как был:",
                           QDir::toNativeSeparators(FFileName)) +
           QLatin1Char('\n') + notes.join(QLatin1Char('\n'));
}

TParamFastDB::TParamFastDB() = default;

TParamFastDB::~TParamFastDB() = default;

TParamFastGroup *TParamFastDB::Groups(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FGroups[size_t(Index)].get();
}

void TParamFastDB::Delete(int Index)
{
    Groups(Index);
    FGroups.erase(FGroups.begin() + Index);
}

TParamFastGroup *TParamFastDB::AddGroup(TParamFastType Type, const QString &Name)
{
    auto g = std::make_unique<TParamFastGroup>(Type);
    g->SetName(Name);
    FGroups.push_back(std::move(g));
    return FGroups.back().get();
}

TParamFastGroup *TParamFastDB::FindGroup(const QString &Name) const
{
    const QString key = Name.toLower();
    for (const auto &g : FGroups)
        if (g->Name().toLower() == key)
            return g.get();
    return nullptr;
}

TParamFastGroup *TParamFastDB::FindGroup(const QString &Name, TParamFastType Type) const
{
    const QString key = Name.toLower();
    for (const auto &g : FGroups)
        if (g->Type() == Type && g->Name().toLower() == key)
            return g.get();
    return nullptr;
}

TParamFastGroup *TParamFastDB::FindGroup(TXBSNode *Node) const
{
    // Only the group's name and kind matter; its members are not read.
    const int32_t code = Node->ReadInteger("Class");
    if (code < pftNone || code > pftBox)
        return nullptr;
    return FindGroup(Node->ReadString("Name"), static_cast<TParamFastType>(code));
}

TParamFastGroup *TParamFastDB::FindOrAddGroup(TXBSNode *Node)
{
    if (IsBoxGroup(Node))
        return nullptr;
    auto g = std::make_unique<TParamFastGroup>();
    g->LoadFrom(Node);
    if (TParamFastGroup *found = FindGroup(g->Name(), g->Type()))
        return found;
    FGroups.push_back(std::move(g));
    return FGroups.back().get();
}

void TParamFastDB::LoadFrom(TXBSNode *Node, bool DoClear)
{
    if (DoClear)
        FGroups.clear();
    for (int i = 0; i < Node->Count(); ++i) {
        TXBSNode *child = Node->Nodes(i);
        if (IsBoxGroup(child))
            continue;
        if (DoClear) {
            auto g = std::make_unique<TParamFastGroup>();
            g->LoadFrom(child);
            FGroups.push_back(std::move(g));
        } else if (TParamFastGroup *g = FindGroup(child)) {
            g->Merge(child);
        } else {
            FindOrAddGroup(child);
        }
    }
}

void TParamFastDB::SaveTo(TXBSNode *Node) const
{
    for (const auto &g : FGroups)
        g->SaveTo(Node->NodeNew("Group"));
}

void TParamFastDB::SaveToXML(TXmlNode Node) const
{
    for (const auto &g : FGroups)
        g->SaveToXML(Node.NodeNew("Group"));
}

void TParamFastDB::LoadFromXML(TXmlNode Node)
{
    FGroups.clear();
    for (TXmlNode child : Node) {
        auto g = std::make_unique<TParamFastGroup>();
        g->LoadFromXML(child);
        FGroups.push_back(std::move(g));
    }
}

void TParamFastDB::LoadFromFile(const QString &AFileName)
{
    FFileName = AFileName;
    // Each form is read into a database of its own, so that a form failing
    // half-way leaves nothing of it behind.
    TParamFastDB loaded;
    try {
        TXBSDoc doc("Fasteners");
        doc.LoadFromFile(AFileName);
        loaded.LoadFrom(&doc, true);
        FGroups = std::move(loaded.FGroups);
        FGuard.Loaded(AFileName, false);
        return;
    } catch (...) {
    }
    try {
        TNativeXml xml("Fasteners");
        xml.LoadFromFile(AFileName);
        loaded.LoadFromXML(xml.Root());
        FGroups = std::move(loaded.FGroups);
        FGuard.Loaded(AFileName, false);
        return;
    } catch (...) {
    }
    LoadDefaults();
    // The defaults stand in for a file that is there but can't be read; the
    // next Flush must not write them over it.
    FGuard.Loaded(AFileName, true);
}

void TParamFastDB::AddFromFile(const QString &AFileName)
{
    // The merge works on a copy that replaces the groups only when the whole
    // file was read: a failure leaves the database and its file name as they
    // were (the next Flush must not write a half-merged or replaced database).
    try {
        TXBSDoc doc("Fasteners");
        doc.LoadFromFile(AFileName);
        TParamFastDB merged;
        merged.FGroups.reserve(FGroups.size());
        for (const auto &g : FGroups) {
            auto copy = std::make_unique<TParamFastGroup>(g->Type());
            copy->Assign(*g);
            merged.FGroups.push_back(std::move(copy));
        }
        merged.LoadFrom(&doc, false);
        FGroups = std::move(merged.FGroups);
    } catch (const Exception &e) {
        throw EReadError(TranslateFormat("Не удалось добавить крепеж из файла \"%s\": %s", AFileName, e.Message()));
    }
}

void TParamFastDB::SaveToFile(const QString &AFileName)
{
    TXBSDoc doc("Fasteners");
    SaveTo(&doc);
    doc.SaveToFile(AFileName);
    FGuard.Saved(AFileName);
}

void TParamFastDB::Flush()
{
    if (FFileName.isEmpty())
        return;
    FGuard.CheckOverwrite(FFileName, "Файл крепежа %s не удалось прочитать. Он не перезаписан, чтобы не потерять его "
                                     "содержимое: исправьте или удалите его и повторите.");
    SaveToFile(FFileName);
}

void TParamFastDB::LoadDefaults()
{
    static const struct
    {
        TParamFastType Type;
        const char *Name;
    } Defaults[] = {
        {pftLCorner, "Уголки"},
        {pftScrew, "Евровинты"},
        {pftScrew, "Шурупы"},
        {pftScrew, "Гвозди"},
        {pftShelfPin, "Полкодержатели"},
        {pftPin, "Шканты"},
        {pftMiniFix, "Стяжки"},
        {pftHole, "Отверстия сквозные"},
        {pftBlindHole, "Отверстия глухие"},
        {pftHinge, "Петли"},
        {pftDblMiniFix, "Двойные стяжки"},
        {pftKnobHandle, "Ручки-кнопки"},
        {pftCabHandle, "Ручки-скобы"},
    };
    FGroups.clear();
    for (const auto &d : Defaults)
        AddGroup(d.Type, TranslateText(d.Name));
}
