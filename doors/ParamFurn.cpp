#include "doors/ParamFurn.h"

#include "core/KindRegistry.h"
#include "core/AppEnvironment.h"
#include "core/Localization.h"
#include "core/UnreadFileGuard.h"
#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "furniture/FurnBlocks.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/ContourExtrusion.h"
#include "geometry/GeomConsts.h"
#include "kernel3d/Kernel3DIDs.h"
#include "kernel3d/Object3D.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

constexpr int NoOwnColor = 0x1FFFFFFF;

// The code's key, as a load finds it among a fitting's children.
const int32_t FurnTypeHash = TXBSIdentObj::NameHash("FurnType");

// Filled at start-up, read by any thread afterwards.
TKindRegistry<TParamFurnCustom::TMaker, TParamFurnCustom::LastType + 1> KindMakers;

// The category names are catalogue keys: "Подcветка" holds a Latin "c".
const char *const CategoryTexts[TParamFurnCustom::LastType + 1] = {
    "Лифт (Базовый класс)",
    "Направляющие универсальные",
    "Направляющие верхние",
    "Направляющие нижние",
    "Ролик универсальный",
    "Ролик верхний",
    "Ролик нижний",
    "Позиционер",
    "Останов",
    "Ручка скоба",
    "Ручка кнопка",
    "Ручка раковина круглая",
    "Ручка раковина прямоугольная",
    "Опора",
    "Опора цилиндрическая",
    "Опора кухонная",
    "Опора колесная",
    "Подвеска",
    "Подвеска перед задней стенкой",
    "Подвеска за задней стенкой",
    "Подвеска чашка на задней стенке",
    "Подвеска пластина на боковине",
    "Подвеска уголок на крышке",
    "Подвеска шарнир на боковине",
    "Подпятник",
    "Штанга трубчатая круглая",
    "Штанга трубчатая овальная к боковинам",
    "Штанга трубчатая овальная к полке",
    "Штанга выдвижная",
    "Подcветка",
    "Замок",
    "Планка",
    "Профиль оконечный",
    "Профиль разделительный (составные двери)",
    "Профиль соединительный (задние стенки)",
    "Профиль амортизационный",
    "Профиль пылезащитный",
    "Лифт телескопический",
    "Лифт шарнирный",
    "Клипса",
    "Замок",
    "Задвижка",
    "Штангодержатель",
    "Профиль маскировочный",
};

[[noreturn]] void RaiseInvalidType()
{
    throw E3DError(QStringLiteral("Invalid param Furn type"));
}

bool Creatable(int Type) noexcept
{
    return Type > TParamFurnCustom::pftNone && Type <= TParamFurnCustom::LastType &&
           Type != TParamFurnCustom::pftSupportCustom && Type != TParamFurnCustom::pftSuspensionCustom;
}

// The environment's colour of the "ParamFurn" section. Builds run on preview
// threads too, so the shared document is only read here: a missing section
// reads as the default without being created.
int EnvironmentColor(const TObject3D *AFurn, QByteArrayView Key)
{
    TAppEnvironment *env = AFurn->Environment();
    if (!env)
        return NoOwnColor;
    const TXBSNode *section = env->Section("ParamFurn", false);
    return section ? section->ReadInteger(Key, NoOwnColor) : NoOwnColor;
}

// Own colour over the environment's; black means "no colour".
uint32_t BuildColor(int Own, int Environment)
{
    int c = Environment;
    if (Own != NoOwnColor)
        c = Own;
    if (c == 0)
        c = NoOwnColor;
    return static_cast<uint32_t>(c);
}

} // namespace

// ---------------------------------------------------------------------------
// TParamFurnCustom

TParamFurnCustom::TParamFurnCustom() = default;
TParamFurnCustom::~TParamFurnCustom() = default;

void TParamFurnCustom::RegisterKind(TParamFurnType Type, TMaker Maker)
{
    if (Creatable(Type))
        KindMakers.Register(Type, Maker);
}

TParamFurnCustom::TMaker TParamFurnCustom::KindMaker(int Type)
{
    return Creatable(Type) ? KindMakers.Find(size_t(Type)) : nullptr;
}

std::unique_ptr<TParamFurnCustom> TParamFurnCustom::CreateNew(int AType)
{
    const TMaker maker = KindMaker(AType);
    if (!maker)
        RaiseInvalidType();
    return maker();
}

std::unique_ptr<TParamFurnCustom> TParamFurnCustom::CreateFromNode(TXBSNode *Node)
{
    if (!Node)
        return nullptr;
    // A stored fitting names its kind; one this program cannot make comes
    // from a damaged file (or a later version), which the user is told.
    const int type = Node->ReadInteger("FurnType", pftNone);
    if (!KindMaker(type))
        throw E3DError(TranslateFormat(
            "Фурнитура неизвестного вида (код %d): запись повреждена или сделана более новой версией программы.", type));
    std::unique_ptr<TParamFurnCustom> f = CreateNew(type);
    f->LoadFrom(Node);
    return f;
}

const char *TParamFurnCustom::CategoryText(int AType) noexcept
{
    return AType >= 0 && AType <= LastType ? CategoryTexts[AType] : "";
}

QString TParamFurnCustom::CategoryName(int AType)
{
    return CreateNew(AType)->GetCategoryName();
}

QString TParamFurnCustom::GetCategoryName() const
{
    return TranslateText(CategoryText(FFurnType));
}

bool TParamFurnCustom::FurnEqual(const TParamFurnCustom *Furn1, const TParamFurnCustom *Furn2)
{
    return StoredEqual(Furn1, Furn2, "Furn");
}

void TParamFurnCustom::SaveTo(TXBSNode *Node) const
{
    TXBSObject::SaveTo(Node);
    Node->WriteInteger("FurnType", FFurnType);
}

void TParamFurnCustom::LoadFrom(TXBSNode *Node)
{
    TXBSObject::LoadFrom(Node);
    // A node without a code keeps the kind's own: saved as 0 it would be
    // dropped by the next load of the database.
    const TXBSNode *type = Node ? Node->FindNodeByHash(FurnTypeHash) : nullptr;
    if (!type)
        return;
    const int32_t code = type->AsInteger();
    if (code >= pftNone && code <= LastType)
        FFurnType = static_cast<TParamFurnType>(code);
}

std::unique_ptr<TParamFurnCustom> TParamFurnCustom::MakeCopy(const TParamFurnCustom *Source)
{
    if (!Source)
        return nullptr;
    std::unique_ptr<TXBSObject> copy = Source->Clone();
    return std::unique_ptr<TParamFurnCustom>(static_cast<TParamFurnCustom *>(copy.release()));
}

T3DPtr<TFurnBlock> TParamFurnCustom::MakeFurn(TDesigner3D *DS)
{
    T3DPtr<TFurnBlock> block = TObject3D::Create<TFurnBlock>(DS);
    Build(block.get());
    block->Build();
    return block;
}

T3DPtr<TExtrusionBody> TParamFurnCustom::MakeExtrusion(TDesigner3D *DS)
{
    T3DPtr<TExtrusionBody> body = TObject3D::Create<TExtrusionBody>(DS);
    BuildExtrusion(body.get());
    body->Build();
    return body;
}

void TParamFurnCustom::Build(T3DObjectList *AFurn)
{
    AFurn->SetName(FMaterial);
    AFurn->SetColor(BuildColor(FColor, EnvironmentColor(AFurn, "ColorBlock")));
    if (auto *block = dynamic_cast<TFurnBlock *>(AFurn))
        block->SetDatumMode(FDatumMode);
}

void TParamFurnCustom::BuildExtrusion(TExtrusionBody *AFurn)
{
    AFurn->SetName(FMaterial);
    AFurn->SetMaterialWidth(100.0);
    AFurn->SetColor(BuildColor(FColor, EnvironmentColor(AFurn, "ColorProfile")));
    AFurn->SetMaterialName(FMaterial);
}

QString TParamFurnCustom::MaterialFormat() const
{
    return MaterialToDisplayName(FMaterial);
}

QString TParamFurnCustom::MaterialFormatWithoutArt() const
{
    return ExtractMaterialName(FMaterial);
}

void TParamFurnCustom::PlaceHole(T3DObjectList *AOwner, THoleFastener *AHole, const TVector3d &APosition,
                                 const TVector3d &ADirection, double AThroughDepth)
{
    if (!AHole || std::fabs(AHole->d) < GeomAccuracy)
        return;
    TFastener *f = AOwner->Add(AHole->MakeFastener(AOwner->DS()));
    f->SetPosition(APosition);
    if (f->Holes().Count() > 0) {
        THole *hole = f->Holes()[0];
        hole->Direction = ADirection;
        if (hole->DrillMode == hdmThrough)
            hole->Depth = AThroughDepth;
    }
    f->MakeFromHoles();
    f->Build();
}

// ---------------------------------------------------------------------------
// TParamFurnHole

TParamFurnHole::TParamFurnHole()
{
    FHole.h = 0;
}

TParamFurnHole::~TParamFurnHole() = default;

// ---------------------------------------------------------------------------
// TParamFurnList

TParamFurnList::TParamFurnList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects)
{
}

TParamFurnList::~TParamFurnList()
{
    Clear();
}

TParamFurnCustom *TParamFurnList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)];
}

int TParamFurnList::IndexOf(const TParamFurnCustom *Item) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == Item)
            return int(i);
    return -1;
}

TParamFurnCustom *TParamFurnList::Add(std::unique_ptr<TParamFurnCustom> Item)
{
    // A list sharing its items would keep the pointer of a fitting freed on
    // return.
    if (!FOwnsObjects)
        throw EListError(QStringLiteral("A list that shares its items can't take one over"));
    FItems.push_back(Item.get());
    return Item.release();
}

void TParamFurnList::Add(TParamFurnCustom *Item)
{
    FItems.push_back(Item);
}

void TParamFurnList::Delete(int Index)
{
    TParamFurnCustom *item = Items(Index);
    FItems.erase(FItems.begin() + Index);
    if (FOwnsObjects)
        delete item;
    // The kept nodes after it stay after the fitting that was before it.
    for (TKeptNode &k : FKept)
        if (k.Before > Index)
            --k.Before;
}

void TParamFurnList::Clear() noexcept
{
    std::vector<TParamFurnCustom *> items;
    items.swap(FItems);
    if (FOwnsObjects)
        for (TParamFurnCustom *item : items)
            delete item;
    FKept.clear();
    FKeptDoc.reset();
}

void TParamFurnList::TakeItems(TParamFurnList &Source) noexcept
{
    Clear();
    FItems.swap(Source.FItems);
    KeepNodes(std::move(Source.FKeptDoc), std::move(Source.FKept));
}

void TParamFurnList::KeepNodes(std::unique_ptr<TXBSDoc> Doc, std::vector<TKeptNode> Nodes) noexcept
{
    FKept = std::move(Nodes);
    FKeptDoc = std::move(Doc);
}

void TParamFurnList::SaveItems(TXBSNode *Root) const
{
    size_t kept = 0;
    auto saveKeptBefore = [&](int Index) {
        for (; kept < FKept.size() && FKept[kept].Before <= Index; ++kept)
            Root->NodeNew("Fastener")->Assign(FKept[kept].Node);
    };
    for (int i = 0; i < Count(); ++i) {
        saveKeptBefore(i);
        FItems[size_t(i)]->SaveTo(Root->NodeNew("Fastener"));
    }
    saveKeptBefore(Count());
}

void TParamFurnList::GetListByTypes(const TParamFurnTypes &Types, TParamFurnList &List) const
{
    for (TParamFurnCustom *item : FItems)
        if (Types.Contains(item->FurnType()))
            List.Add(item);
}

void TParamFurnList::GetListByTypes(const TParamFurnTypes &Types, QStringList &Lines,
                                    std::vector<TParamFurnCustom *> &Objects, bool AWithArt) const
{
    TParamFurnList view(false);
    GetListByTypes(Types, view);
    view.FillStringList(Lines, Objects, AWithArt);
}

void TParamFurnList::FillStringList(QStringList &Lines, std::vector<TParamFurnCustom *> &Objects,
                                    bool AWithArt) const
{
    for (TParamFurnCustom *item : FItems) {
        Lines.append(AWithArt ? item->MaterialFormat() : item->MaterialFormatWithoutArt());
        Objects.push_back(item);
    }
}

// ---------------------------------------------------------------------------
// TParamFurnDB

TParamFurnCustom *TParamFurnDB::AddNew(int AType)
{
    return Add(TParamFurnCustom::CreateNew(AType));
}

bool TParamFurnDB::FindDuplicate(const TParamFurnCustom *Original) const
{
    for (int i = 0; i < Count(); ++i)
        if (TParamFurnCustom::FurnEqual(Items(i), Original))
            return true;
    return false;
}

namespace {

// The maker of the class that makes the fitting of a stored node, null when
// none here does. A code that is no number names no kind either.
TParamFurnCustom::TMaker NodeKindMaker(const TXBSNode *Node)
{
    const TXBSNode *type = Node->FindNodeByHash(FurnTypeHash);
    try {
        return TParamFurnCustom::KindMaker(type ? type->AsInteger() : TParamFurnCustom::pftNone);
    } catch (const Exception &) {
        return nullptr;
    }
}

bool IsFastenerNode(const TXBSNode *Node)
{
    const TXBSIdentObj *ident = Node->Ident();
    return ident && ident->Name() == "Fastener";
}

} // namespace

void TParamFurnDB::LoadFromFile(const QString &AFileName)
{
    FFileName = AFileName;
    // Read into a list of its own, so that a failed load keeps the fittings.
    TParamFurnDB loaded;
    try {
        auto doc = std::make_unique<TXBSDoc>();
        doc->LoadFromFile(AFileName);
        std::vector<TKeptNode> kept;
        QStringList notes;
        for (int i = 0; i < doc->Count(); ++i) {
            TXBSNode *node = doc->GetNode(i);
            if (!IsFastenerNode(node))
                continue;
            // A fitting of a kind this program can't make (one of a later
            // version, one not registered) goes back into the file as it came.
            const TParamFurnCustom::TMaker maker = NodeKindMaker(node);
            if (!maker) {
                kept.push_back({node, loaded.Count()});
                continue;
            }
            const auto read = [maker](TXBSNode *Node) {
                // A size stored as NaN or an infinity would be listed, built
                // with no size and saved back as 0 from the editor.
                if (const TXBSNode *bad = FindNonFiniteNumber(Node))
                    throw EReadError(Format("%s = %s", QString::fromLatin1(bad->Name()), bad->AsString()));
                std::unique_ptr<TParamFurnCustom> f = maker();
                f->LoadFrom(Node);
                return f;
            };
            try {
                loaded.Add(read(node));
            } catch (const Exception &e) {
                // A node of a known kind that can't be read is kept as it is
                // stored too: dropping it would lose the user's fitting with
                // the next save.
                kept.push_back({node, loaded.Count()});
                notes << StoredMemberNote(node, "Material", e.Message(), [&read](TXBSNode *N) { read(N); });
            } catch (...) {
                kept.push_back({node, loaded.Count()});
                notes << StoredMemberNote(node, "Material", TranslateText("не прочитана"), [&read](TXBSNode *N) { read(N); });
            }
        }
        if (!kept.empty())
            loaded.KeepNodes(std::move(doc), std::move(kept));
        loaded.FUnreadNotes = std::move(notes);
    } catch (...) {
        // A file that is there but can't be read must not be written over by
        // the next Flush with what this list holds.
        FGuard.Loaded(AFileName, true);
        if (!QFileInfo::exists(AFileName))
            FUnreadNotes.clear();
        return;
    }
    FGuard.Loaded(AFileName, false);
    TakeItems(loaded);
    FUnreadNotes = std::move(loaded.FUnreadNotes);
}

QString TParamFurnDB::LeftOutMessage() const
{
    if (FUnreadNotes.isEmpty())
        return QString();
    return TranslateFormat("В базе фурнитуры \"%s\" есть фурнитура, которую не удалось прочитать. "
                           "Она не показана и в двери не попадёт; в файле она осталась как была:",
                           QDir::toNativeSeparators(FFileName)) +
           QLatin1Char('\n') + FUnreadNotes.join(QLatin1Char('\n'));
}

void TParamFurnDB::SaveToFile(const QString &AFileName)
{
    TXBSDoc doc;
    SaveItems(&doc);
    doc.SaveToFile(AFileName);
    FGuard.Saved(AFileName);
}

void TParamFurnDB::Flush()
{
    if (FFileName.isEmpty())
        return;
    FGuard.CheckOverwrite(FFileName, "Файл фурнитуры %s не удалось прочитать. Он не перезаписан, чтобы не потерять "
                                     "его содержимое: исправьте или удалите его и повторите.");
    SaveToFile(FFileName);
}
