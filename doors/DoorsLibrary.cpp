#include "doors/DoorsLibrary.h"

#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>

TDoorsLibrary::TDoorsLibrary() : FDoc(std::make_unique<TXBSDoc>()) {}

TDoorsLibrary::~TDoorsLibrary() = default;

TDrParamsCustom *TDoorsLibrary::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)].get();
}

int TDoorsLibrary::IndexOf(const TDrParamsCustom *Item) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Item)
            return static_cast<int>(i);
    return -1;
}

TDrParamsCustom *TDoorsLibrary::Add(std::unique_ptr<TDrParamsCustom> Item)
{
    FItems.push_back(std::move(Item));
    return FItems.back().get();
}

void TDoorsLibrary::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    FItems.erase(FItems.begin() + Index);
}

void TDoorsLibrary::Clear() noexcept
{
    FItems.clear();
}

// --- files ---------------------------------------------------------------------------------------

bool TDoorsLibrary::LoadFromFile(const QString &FileName)
{
    Clear();
    const QFileInfo info(FileName);
    if (!info.exists())
        return false;
    const QString ext = info.suffix().toLower();
    if (ext == QLatin1String("qdl")) {
        bool result = true;
        FDoc->Clear();
        try {
            FDoc->LoadFromFile(FileName);
        } catch (const EStreamError &) {
            // A damaged or unreadable file: the designs read before the damage.
            result = false;
        }
        LoadFromRoot(FDoc.get());
        FIsChanged = false;
        return result;
    }
    if (ext == QLatin1String("dat")) {
        TDoorsImporter importer;
        const bool result = importer.LoadLibraryFromFile(FileName, this);
        FIsChanged = true;
        return result;
    }
    return false;
}

void TDoorsLibrary::LoadFromRoot(TXBSNode *Node)
{
    // All designs of the node or none: a design that fails to load leaves
    // the library as it was.
    std::vector<std::unique_ptr<TDrParamsCustom>> read;
    const int n = Node->Count();
    for (int i = 0; i < n; ++i)
        if (std::unique_ptr<TDrParamsCustom> door = TDrParamsCustom::CreateDoorFromNode(Node->GetNode(i)))
            read.push_back(std::move(door));
    FNextUID = Node->ReadInteger("UID");
    FItems.reserve(FItems.size() + read.size());
    for (auto &door : read)
        FItems.push_back(std::move(door));
}

void TDoorsLibrary::WriteDesigns(TXBSNode *Node)
{
    Node->WriteInteger("UID", FNextUID);
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto &a, const auto &b) {
        return QString::compare(a->Name(), b->Name(), Qt::CaseSensitive) < 0;
    });
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->SaveTo(Node->NodeNew(QByteArray("Node") + QByteArray::number(qulonglong(i))));
}

void TDoorsLibrary::SaveToRoot(TXBSNode *Node)
{
    Node->NodesClear();
    WriteDesigns(Node);
}

void TDoorsLibrary::SaveToFile(const QString &FileName)
{
    FDoc->Clear();
    // The file is written with the document's defaults, whatever the last
    // file read into the document asked for.
    FDoc->SetCompress(false);
    FDoc->SetPassword(QByteArray());
    FDoc->SetName("DoorsLibrary");
    FDoc->WriteInteger("Version", 1);
    WriteDesigns(FDoc.get());
    FDoc->SaveToFile(FileName);
}

// --- new designs ---------------------------------------------------------------------------------

TDrParamsCustom *TDoorsLibrary::FindItem(const QString &Name, TDrParamsClass ItemClass) const
{
    const QString key = Name.toLower();
    for (const auto &item : FItems)
        if (item->metaObject()->inherits(ItemClass) && item->Name().toLower() == key)
            return item.get();
    return nullptr;
}

TDrParamsCustom *TDoorsLibrary::NewItem(TDrParamsClass ItemClass)
{
    std::unique_ptr<QObject> made(ItemClass ? ItemClass->newInstance() : nullptr);
    auto *door = qobject_cast<TDrParamsCustom *>(made.get());
    if (!door || door->metaObject() != ItemClass)
        throw EInvalidOperation(Format("Class %s can't be created as a door design",
                                       ItemClass ? ItemClass->className() : "(none)"));
    made.release();
    std::unique_ptr<TDrParamsCustom> item(door);
    item->SetUID(FNextUID++);
    item->SetDefaults();
    if (FindItem(item->Name(), ItemClass)) {
        const QString base = item->Name();
        QString name;
        for (int i = 1;; ++i) {
            name = base + QLatin1Char(' ') + QString::number(i);
            if (!FindItem(name, ItemClass))
                break;
        }
        item->SetName(name);
    }
    return Add(std::move(item));
}

TDoorParamsPanels *TDoorsLibrary::NewDoorPanels()
{
    return NewItem<TDoorParamsPanels>();
}

TDoorParamsCutting *TDoorsLibrary::NewDoorCutting()
{
    return NewItem<TDoorParamsCutting>();
}

// --- TDoorsImporter ------------------------------------------------------------------------------

bool TDoorsImporter::LoadLibraryFromFile(const QString &, TDoorsLibrary *)
{
    return false;
}

bool TDoorsImporter::LoadParamsFromFile(const QString &, std::unique_ptr<TDoorParamsCustom> &)
{
    return false;
}

bool TDoorsImporter::SupportFormat(const QString &)
{
    return false;
}
