#include "doors/DoorsLibrary.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"

#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "furniture/FurnStored.h"
#include "platform/ReadFailure.h"
#include "platform/SysUtils.h"

#include "platform/Classes.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

TDoorsLibrary::TDoorsLibrary() : FKept(std::make_unique<TXBSDoc>()) {}

TDoorsLibrary::~TDoorsLibrary() = default;

TDrParamsCustom *TDoorsLibrary::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)];
}

int TDoorsLibrary::IndexOf(const TDrParamsCustom *Item) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == Item)
            return static_cast<int>(i);
    return -1;
}

TDrParamsCustom *TDoorsLibrary::Add(std::unique_ptr<TDrParamsCustom> Item)
{
    FItems.reserve(FItems.size() + 1);
    TEntry e;
    e.Design = std::move(Item);
    FEntries.push_back(std::move(e));
    FItems.push_back(FEntries.back().Design.get());
    return FItems.back();
}

void TDoorsLibrary::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    const TDrParamsCustom *door = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    FEntries.erase(
        std::find_if(FEntries.begin(), FEntries.end(), [door](const TEntry &e) { return e.Design.get() == door; }));
}

void TDoorsLibrary::Clear() noexcept
{
    FItems.clear();
    FEntries.clear();
    FKept->NodesClear();
    FSheetNotes.clear();
}

// --- files ---------------------------------------------------------------------------------------

namespace {

// Designs nest a few levels (a design, its doors, their cuts and parts);
// a library deeper than this is no library of designs.
constexpr int MaxStoredDepth = 256;

bool TreeDeeperThan(const TXBSNode *Root, int MaxDepth)
{
    // Without recursion: the depth is what is in question.
    std::vector<std::pair<const TXBSNode *, int>> stack{{Root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > MaxDepth)
            return true;
        for (int i = 0; i < node->Count(); ++i)
            if (node->GetNode(i)->Count() > 0)
                stack.emplace_back(node->GetNode(i), depth + 1);
    }
    return false;
}

// Every record of the library is written under a name ("UID", "NodeN").
bool EveryRecordNamed(const TXBSNode *Root)
{
    for (int i = 0; i < Root->Count(); ++i)
        if (Root->GetNode(i)->Name().isEmpty())
            return false;
    return true;
}

} // namespace

bool TDoorsLibrary::LoadFromFile(const QString &FileName)
{
    Clear();
    const QFileInfo info(FileName);
    if (!info.exists())
        return false;
    const QString ext = info.suffix().toLower();
    if (ext == QLatin1String("qdl")) {
        bool result = true;
        auto doc = std::make_unique<TXBSDoc>();
        try {
            TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
            doc->LoadFromStream(f);
            // A structure the reader takes only in part (a count that reads
            // as none leaves the rest of the file unread; a record without
            // a name, which no design is found in; records nested beyond any
            // design) is damage too: the library read from it would be
            // saved over the file as if it were the whole.
            if (f.Position() != f.Size() || !EveryRecordNamed(doc.get()) ||
                TreeDeeperThan(doc.get(), MaxStoredDepth)) {
                Clear();
                FIsChanged = false;
                return false;
            }
        } catch (...) {
            // A damaged or unreadable file: the designs read before the damage.
            ReadFailureMessage();
            result = false;
        }
        TXBSNode *root = doc.get();
        if (result) {
            ReadRoot(root, std::move(doc));
        } else {
            // The design the damage cut short may fail to read (a property
            // cut to no value): the file is still damaged, not a design of
            // its own to name, and the library stays as it was.
            try {
                ReadRoot(root, std::move(doc));
            } catch (...) {
                ReadFailureMessage();
            }
        }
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

namespace {

// The UID a kept design holds, when it holds one as a number.
std::optional<int32_t> StoredUID(const TXBSNode *Node)
{
    const TXBSNode *uid = Node->FindNode("UID");
    if (!uid)
        return std::nullopt;
    try {
        return uid->AsInteger();
    } catch (const Exception &) {
        return std::nullopt;   // not read as a design, so no reason to refuse it
    }
}

// The class a design of that stored kind derives from, as far as this
// program knows it without the kind's class.
TDrParamsClass KindBase(int32_t Type)
{
    switch (Type) {
    case TDrParamsCustom::dptDoorPanels:
    case TDrParamsCustom::dptDoorCombo:
    case TDrParamsCustom::dptDoorCutting:
        return &TDoorParamsCustom::staticMetaObject;
    case TDrParamsCustom::dptRailOpen:
    case TDrParamsCustom::dptRailSlide:
        return &TRailsParamsCustom::staticMetaObject;
    default:
        return &TDrParamsCustom::staticMetaObject;
    }
}

// The keys of the sizes a design reads with their defaults in place of a
// stored value that is no size (StoredSize).
bool SizeKey(QByteArrayView Name)
{
    for (const char *key : {"Thickness", "Thick", "Width", "Height", "Overhung", "Allowance", "DX", "DY", "X1", "Y1",
                            "X2", "Y2"})
        if (Name == QByteArrayView(key))
            return true;
    return false;
}

// A number a design would read as another: none at all (NaN, an infinity)
// or a size beyond any workshop. Numbers of every stored type count, as the
// designs read them all.
bool NumberReadAsOther(const TXBSNode &Node, double Value)
{
    if (!std::isfinite(Value))
        return true;
    if (!SizeKey(Node.Name()))
        return false;
    return !IsStoredSize(Value);
}

// A door sheet (a material node) of no thickness builds doors of none. Files
// of the earlier program hold such designs (a new design's sheet had no
// thickness there), so the library still opens: the caller is told.
bool SheetOfNoThickness(const TXBSNode &Node, double Value)
{
    return Value <= 0 && Node.Name() == QByteArrayView("Thickness") && Node.Owner() &&
           Node.Owner()->FindNode("MaterialName");
}

// A design would read a number that is none (NaN, an infinity) or a size
// beyond any workshop as a default (a thickness of 16) and be saved so over
// the user's file: it is refused, naming the field and what is stored.
void RefuseNumbersReadAsOthers(const TXBSNode *Design)
{
    if (const TXBSNode *bad = FindStoredNumber(Design, NumberReadAsOther))
        throw EReadError(Format("%s = %s", QString::fromLatin1(bad->Name()), bad->AsString()));
}

} // namespace

void TDoorsLibrary::LoadFromRoot(TXBSNode *Node)
{
    ReadRoot(Node, nullptr);
}

void TDoorsLibrary::ReadRoot(TXBSNode *Node, std::unique_ptr<TXBSDoc> Owned)
{
    // All designs of the node or none: a design that fails to load leaves
    // the library as it was. The nodes to keep are copied once every design
    // has been read, unless the library may keep the document they are in.
    std::vector<TEntry> read;
    QStringList notes;
    const int n = Node->Count();
    for (int i = 0; i < n; ++i) {
        TXBSNode *child = Node->GetNode(i);
        TEntry e;
        try {
            e.Design = TDrParamsCustom::CreateDoorFromNode(child);
            // Designs of kinds without a class are kept as stored.
            if (e.Design) {
                RefuseNumbersReadAsOthers(child);
                if (const TXBSNode *sheet = FindStoredNumber(child, SheetOfNoThickness))
                    notes << TranslateFormat("Конструкция \"%s\": %s = %s", e.Design->Name(),
                                                   QString::fromLatin1(sheet->Name()), sheet->AsString());
            }
        } catch (Exception &E) {
            // The error keeps its type; its text names the design, when its
            // name reads as text.
            QString name;
            try {
                name = child->ReadString("Name");
            } catch (const Exception &) {
            }
            E.SetMessage(TranslateFormat("Конструкция \"%s\": %s", name, ErrorReasonText(E)));
            throw;
        }
        if (e.Design) {
            read.push_back(std::move(e));
        } else if (const int32_t type = child->ReadInteger("Type"); type != 0) {
            // A kind no class is registered for: saving the library must not
            // lose it.
            e.Kept = child;
            e.KeptType = type;
            e.KeptName = child->ReadString("Name");
            e.KeptUID = StoredUID(child);
            read.push_back(std::move(e));
        }
    }
    FNextUID = Node->ReadInteger("UID");
    FSheetNotes << notes;
    FEntries.reserve(FEntries.size() + read.size());
    FItems.reserve(FItems.size() + read.size());
    const bool adopt = Owned && FKept->Count() == 0;
    if (adopt) {
        // The kept nodes stay where they were read; the rest of the document
        // is let go, down to the bare nodes.
        size_t k = 0;
        for (int i = 0; i < n; ++i) {
            TXBSNode *child = Node->GetNode(i);
            while (k < read.size() && !read[k].Kept)
                ++k;
            if (k < read.size() && read[k].Kept == child)
                ++k;
            else
                child->Clear();
        }
    }
    for (TEntry &e : read) {
        if (e.Design) {
            FItems.push_back(e.Design.get());
        } else if (!adopt) {
            TXBSNode *copy = FKept->NodeNew(QByteArrayView());
            copy->Assign(e.Kept);
            copy->SetName(QByteArrayView());   // named by its place when written
            e.Kept = copy;
        }
        FEntries.push_back(std::move(e));
    }
    if (adopt)
        FKept = std::move(Owned);
}

void TDoorsLibrary::WriteDesigns(TXBSNode *Node)
{
    Node->WriteInteger("UID", FNextUID);
    std::stable_sort(FEntries.begin(), FEntries.end(), [](const TEntry &a, const TEntry &b) {
        return QString::compare(a.Name(), b.Name(), Qt::CaseSensitive) < 0;
    });
    FItems.clear();
    for (const TEntry &e : FEntries)
        if (e.Design)
            FItems.push_back(e.Design.get());
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const QByteArray name = QByteArray("Node") + QByteArray::number(qulonglong(i));
        TXBSNode *child = Node->NodeNew(name);
        if (FEntries[i].Design) {
            FEntries[i].Design->SaveTo(child);
        } else {
            child->Assign(FEntries[i].Kept);
            child->SetName(name);
        }
    }
}

void TDoorsLibrary::SaveToRoot(TXBSNode *Node)
{
    Node->NodesClear();
    WriteDesigns(Node);
}

void TDoorsLibrary::SaveToFile(const QString &FileName)
{
    // A new document each time: the file is written with the document's
    // defaults and the same name table, whatever the last file read into the
    // document held (its compression, password or names).
    TXBSDoc doc("DoorsLibrary");
    doc.WriteInteger("Version", 1);
    WriteDesigns(&doc);
    doc.SaveToFile(FileName);
}

// --- new designs ---------------------------------------------------------------------------------

TDrParamsCustom *TDoorsLibrary::FindItem(const QString &Name, TDrParamsClass ItemClass) const
{
    const QString key = Name.toLower();
    for (TDrParamsCustom *item : FItems)
        if (item->metaObject()->inherits(ItemClass) && item->Name().toLower() == key)
            return item;
    return nullptr;
}

bool TDoorsLibrary::NameTaken(const QString &Name, TDrParamsClass ItemClass, TDrParamsCustom::TDrParamsType Kind) const
{
    if (FindItem(Name, ItemClass))
        return true;
    // A kept design counts as a design of its kind would: for that kind and
    // for the classes its kind derives from.
    const QString key = Name.toLower();
    for (const TEntry &e : FEntries)
        if (e.Kept && (e.KeptType == Kind || KindBase(e.KeptType)->inherits(ItemClass)) && e.KeptName.toLower() == key)
            return true;
    return false;
}

bool TDoorsLibrary::UIDTaken(int32_t UID) const noexcept
{
    for (const TEntry &e : FEntries)
        if (e.Kept && e.KeptUID == UID)
            return true;
    return false;
}

QString TDoorsLibrary::FreeNumberedName(const QString &Base, TDrParamsClass ItemClass,
                                        TDrParamsCustom::TDrParamsType Kind) const
{
    // One pass marks the numbers the names of the class hold: "Base N" with N
    // written as QString::number writes it. With n names, one of 1 … n+1 is
    // free.
    const QString prefix = (Base + QLatin1Char(' ')).toLower();
    const size_t n = FEntries.size();
    std::vector<bool> taken(n + 2, false);
    auto mark = [&](const QString &Name) {
        const QString lower = Name.toLower();
        const qsizetype digits = lower.size() - prefix.size();
        if (digits < 1 || digits > 10 || lower[prefix.size()] == u'0' || !lower.startsWith(prefix))
            return;
        size_t number = 0;
        for (qsizetype i = prefix.size(); i < lower.size(); ++i) {
            if (lower[i] < u'0' || lower[i] > u'9')
                return;
            number = number * 10 + size_t(lower[i].unicode() - u'0');
        }
        if (number < taken.size())
            taken[number] = true;
    };
    for (const TEntry &e : FEntries) {
        if (e.Design ? e.Design->metaObject()->inherits(ItemClass)
                     : e.KeptType == Kind || KindBase(e.KeptType)->inherits(ItemClass))
            mark(e.Name());
    }
    // The check of the number found stays the rule; the pass only skips the
    // numbers it is sure of.
    for (size_t i = 1;; ++i) {
        if (i < taken.size() && taken[i])
            continue;
        const QString name = Base + QLatin1Char(' ') + QString::number(i);
        if (!NameTaken(name, ItemClass, Kind))
            return name;
    }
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
    // Identifiers wrap around at the end of their range rather than
    // overflow; the kept designs hold only a few of them.
    int32_t uid;
    do {
        uid = FNextUID;
        FNextUID = int32_t(uint32_t(FNextUID) + 1u);
    } while (UIDTaken(uid));
    item->SetUID(uid);
    item->SetDefaults();
    const TDrParamsCustom::TDrParamsType kind = item->TypeParams();
    if (NameTaken(item->Name(), ItemClass, kind))
        item->SetName(FreeNumberedName(item->Name(), ItemClass, kind));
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
