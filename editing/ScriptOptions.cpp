/*
 * Implements the behaviour shared by the options of a tree: ownership, notifications and storage.
 * A value change runs through ValueChanged, which validates, calls the option's value handler and
 * hands over to Changed; that climbs owner by owner until the root raises its own event. Structure
 * changes go straight to the root and ignore the update counter. Weak references taken before
 * handler calls tell the code afterwards whether the option or the tree still exists. The XML and
 * binary forms run in parallel: both write one item per child, and on loading apply an item only
 * where position and name agree.
 */
#include "editing/ScriptOptions.h"

#include "editing/ScriptOptionKinds.h"

#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace {

// Holds the root's update counter for the length of a handler call. The
// handler may free the whole tree; the counter is then not touched.
class TUpdateScope
{
public:
    // A null root is allowed, because a free-standing option has none; both ends of the scope then
    // do nothing.
    explicit TUpdateScope(TScriptOptions *ARoot) : FRoot(ARoot)
    {
        if (FRoot) {
            FRef = FRoot->NewWeakPtr();
            FRoot->BeginUpdate();
        }
    }
    ~TUpdateScope()
    {
        if (FRoot && FRef->Valid())
            FRoot->EndUpdate();
    }
    TUpdateScope(const TUpdateScope &) = delete;
    TUpdateScope &operator=(const TUpdateScope &) = delete;

private:
    TScriptOptions *FRoot;
    TWeakRef FRef;
};

// A saved item belongs to a child when the name stored with it equals the
// child's name as Variants compare ("5" equals 5); an empty text stands for
// an unassigned name.
bool SameName(const QString &Saved, const Variant &Name)
{
    if (Name.IsEmptyOrNull())
        return Saved.isEmpty();
    return Variant(Saved) == Name;
}

// The same for a name kept as UTF-8 text (an XML attribute), without a copy
// when both are texts.
bool SameName(const char *Saved, const Variant &Name)
{
    // An unassigned name is not a string, so it takes the slower path below, where it matches an
    // empty text.
    if (Name.IsString())
        return QAnyStringView::compare(QUtf8StringView(Saved), Name.RawString()) == 0;
    return SameName(QString::fromUtf8(Saved), Name);
}

// A flag of the binary form; a value that is not a Boolean or a number (a
// damaged file) counts as missing, as an unreadable text does in XML.
bool FlagValue(const TXBSNode *n, bool Default)
{
    if (!n)
        return Default;
    // Example: a stored number 2 gives true and 0 gives false, while a value that is neither
    // Boolean nor numeric gives Default.
    if (n->VarType() == varBoolean)
        return n->AsBool();
    const Variant v = n->Value();
    return v.IsNumeric() ? v.AsDouble() != 0 : Default;
}

// The name of a saved binary item against a child's name.
bool SameItemName(const TXBSNode *NameNode, const Variant &Name)
{
    if (!NameNode)
        return Name.IsEmptyOrNull();
    // Two texts are compared as views. A text against another type goes through SameName, so a
    // saved "5" still finds a child named with the number 5.
    if (NameNode->VarType() == varUString) {
        if (Name.IsString())
            return NameNode->TextView() == Name.RawString();
        return SameName(NameNode->TextView().toString(), Name);
    }
    try {
        return SameName(NameNode->Value().AsString(), Name);
    } catch (const Exception &) {
        // A name that cannot be turned into text is treated as an empty one, so a single bad item
        // does not abort the whole load.
        return SameName(QString(), Name);
    }
}

// The keys of an option's binary node, found in one pass over its children
// (the first child of each name, as FindNode finds it).
struct TOptionKeys
{
    const TXBSNode *En = nullptr, *ChildEn = nullptr, *Vis = nullptr, *RO = nullptr, *Items = nullptr,
                   *Name = nullptr;

    // Children are recognised by the hash of their name alone, and the six hashes are computed
    // once per run. A key added here must not share a hash with another one.
    explicit TOptionKeys(const TXBSNode *Node)
    {
        static const int32_t hEn = TXBSIdentObj::NameHash("En"), hChildEn = TXBSIdentObj::NameHash("ChildEn"),
                             hVis = TXBSIdentObj::NameHash("Vis"), hRO = TXBSIdentObj::NameHash("RO"),
                             hItems = TXBSIdentObj::NameHash("Items"), hName = TXBSIdentObj::NameHash("Name");
        const int n = Node->Count();
        for (int i = 0; i < n; ++i) {
            const TXBSNode *c = Node->GetNode(i);
            const int32_t h = c->NameHash();
            const TXBSNode **slot = h == hEn ? &En : h == hChildEn ? &ChildEn : h == hVis ? &Vis : h == hRO ? &RO
                                  : h == hItems ? &Items : h == hName ? &Name : nullptr;
            // An occupied slot is left alone, which makes the first of several equal keys win.
            // Keys that are not found stay null, and the readers take null as missing.
            if (slot && !*slot && c->Ident())
                *slot = c;
        }
    }
};

} // namespace

ICallableMethod::~ICallableMethod() = default;

// Event has precedence: with both set, Callable is not invoked, and with neither set the call does
// nothing.
void TOptionCallback::Call(TScriptOption *Sender) const
{
    // Copies first: the call may free the option holding this callback.
    if (Event) {
        const TOptionEvent event = Event;
        event(Sender);
    } else if (Callable) {
        const std::shared_ptr<ICallableMethod> callable = Callable;
        TObject *const args[] = {Sender};
        callable->Invoke(args);
    }
}

// ===========================================================================
// TScriptOption

TScriptOption::TScriptOption(TScriptOption *AOwner)
    : FOptions(AOwner ? AOwner->FOptions : nullptr), FOwner(AOwner)
{
}

// The order is spelled out because members would otherwise be destroyed in reverse order of
// declaration, which would free the layout first and the children last.
TScriptOption::~TScriptOption()
{
    FPopupMenu.reset();
    FDropDownMenu.reset();
    // The children are moved to a local list before they die, so code that reaches this option
    // during their destruction finds a Count of 0 and not a half-destroyed list.
    auto children = std::move(FChildren);
    FChildren.clear();
    children.clear();
    FLayout.reset();
}

QString TScriptOption::ValueToString() const
{
    return QString();
}

// Pop-up menu, drop-down menu and layout are kept. The notification comes last, when the old
// children are gone and nothing more of this option is needed.
void TScriptOption::Clear()
{
    auto children = std::move(FChildren);
    FChildren.clear();
    children.clear();
    if (FOptions)
        FOptions->NotifyStructureChange();
}

TScriptOption *TScriptOption::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format(SysConst::SListIndexError, Index));
    return FChildren[size_t(Index)].get();
}

TScriptOption *TScriptOption::AddChild(std::unique_ptr<TScriptOption> Option)
{
    // An option takes its root from its owner when it is constructed and keeps it, so accepting
    // one made for another owner would leave it notifying the wrong tree and climbing to the wrong
    // parent.
    if (!Option || Option->FOwner != this)
        throw EInvalidOperation(QStringLiteral("An option joins only the option it was made for"));
    // The raw pointer is taken before the move, which leaves Option null.
    TScriptOption *result = Option.get();
    FChildren.push_back(std::move(Option));
    if (FOptions)
        FOptions->NotifyStructureChange();
    return result;
}

// The object is destroyed inside this call when its owner holds it, so the caller must not use the
// pointer afterwards.
void TScriptOption::DeleteSelf()
{
    TScriptOption *owner = FOwner;
    if (!owner)
        return;
    // A menu is owned through its own pointer and is not in FChildren. The reset destroys this
    // object, hence the immediate return.
    if (owner->FPopupMenu.get() == this) {
        owner->FPopupMenu.reset();
        return;
    }
    if (owner->FDropDownMenu.get() == this) {
        owner->FDropDownMenu.reset();
        return;
    }
    auto &list = owner->FChildren;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto &p) { return p.get() == this; });
    if (it == list.end())
        return;   // not yet joined: whoever made it still holds it
    // Ownership moves to a local before the erase, so the destructor runs at the end of the
    // function, when the owner's list is already consistent again.
    std::unique_ptr<TScriptOption> self = std::move(*it);
    list.erase(it);
}

bool TScriptOption::Validate()
{
    bool ok = true;
    // The call stands to the left of &&, so a failed child does not keep the later ones from being
    // validated. Indexing with a fresh size each turn avoids iterators that a handler changing the
    // list would invalidate.
    for (size_t i = 0; i < FChildren.size(); ++i)
        ok = FChildren[i]->Validate() && ok;
    return ValidateValue() && ok;
}

// Computed by climbing on each call, so flags below are never rewritten. Example: a group with
// ChildrenEnabled false is still enabled itself, but every option beneath it answers false while
// keeping its own Enabled flag.
bool TScriptOption::IsEnabled() const noexcept
{
    return FEnabled && (!FOwner || (FOwner->FChildrenEnabled && FOwner->IsEnabled()));
}

bool TScriptOption::IsVisible() const noexcept
{
    return FVisible && (!FOwner || FOwner->IsVisible());
}

// An editable name counts as user input, so it also goes through validation and the value
// handlers. The weak reference is needed because the structure handler runs first and may free
// this option.
void TScriptOption::SetName(const Variant &AValue)
{
    FName = AValue;
    if (!FNameEditable) {
        if (FOptions)
            FOptions->NotifyStructureChange();
        return;
    }
    const TWeakRef self = NewWeakPtr();
    if (FOptions)
        FOptions->NotifyStructureChange();
    if (self->Valid())
        ValueChanged();
}

// Climbs to the nearest option with a colour of its own. Example: an option at clDefault inside a
// group coloured 255 answers 255; the colour is looked up, not copied, so recolouring the group
// takes effect at once.
int32_t TScriptOption::BackColor() const noexcept
{
    const TScriptOption *o = this;
    while (o->FBackColor == clDefault && o->FOwner)
        o = o->FOwner;
    return o->FBackColor;
}

void TScriptOption::SetBackColor(int32_t AValue)
{
    FBackColor = AValue;
    if (FOptions)
        FOptions->NotifyValueChange();
}

// AField is a member of this option; it is written before the notification so that a handler reads
// the new state, and it is not touched afterwards.
void TScriptOption::SetStructureFlag(bool &AField, bool AValue)
{
    AField = AValue;
    if (FOptions)
        FOptions->NotifyStructureChange();
}

void TScriptOption::SetEnabled(bool AValue)
{
    SetStructureFlag(FEnabled, AValue);
}

void TScriptOption::SetChildrenEnabled(bool AValue)
{
    SetStructureFlag(FChildrenEnabled, AValue);
}

void TScriptOption::SetVisible(bool AValue)
{
    SetStructureFlag(FVisible, AValue);
}

void TScriptOption::SetExpanded(bool AValue)
{
    SetStructureFlag(FExpanded, AValue);
}

// The menu is made with this option as owner, so it belongs to the same root, and changes in its
// entries climb through this option as well. Creating it notifies nobody.
TScriptOption *TScriptOption::PopupMenu()
{
    if (!FPopupMenu)
        FPopupMenu = std::make_unique<TScriptOption>(this);
    return FPopupMenu.get();
}

TScriptOption *TScriptOption::DropDownMenu()
{
    if (!FDropDownMenu)
        FDropDownMenu = std::make_unique<TScriptOption>(this);
    return FDropDownMenu.get();
}

// --- layout ------------------------------------------------------------------

TScriptOptionLayout *TScriptOption::Layout()
{
    if (!FLayout) {
        FLayout = std::make_unique<TScriptOptionLayout>();
        // The event is bound to this option, which also owns the layout, so the layout cannot
        // outlive the receiver of its event.
        FLayout->SetOnLayoutChanged(TNotifyEvent(this, &TScriptOption::LayoutChanged));
    }
    return FLayout.get();
}

void TScriptOption::SetHasLayout(bool AValue)
{
    if (!AValue)
        FLayout.reset();
}

void TScriptOption::SetLayout(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    const TWeakRef self = NewWeakPtr();
    TScriptOptionLayout *layout = Layout();
    layout->SetLeft(ALeft);
    // A handler may free the option (and its layout) on any of these.
    if (!self->Valid())
        return;
    layout->SetTop(ATop);
    if (!self->Valid())
        return;
    layout->SetWidth(AWidth);
    if (!self->Valid())
        return;
    layout->SetHeight(AHeight);
    // This one goes out whatever the four setters reported, so the panel hears of the complete
    // rectangle at least once.
    if (self->Valid() && FOptions)
        FOptions->NotifyStructureChange();
}

void TScriptOption::LayoutChanged(TObject *)
{
    // The root is copied to a local because Changed may free this option, after which FOptions
    // could no longer be read.
    TScriptOptions *root = FOptions;
    // A change handler may free the tree.
    const TWeakRef rootRef = root ? root->NewWeakPtr() : TWeakRef();
    Changed();
    // During an update Changed returns at once, yet the structure notification is still sent. For
    // the root's own layout it is left out here.
    if (root && root != this && rootRef->Valid())
        root->NotifyStructureChange();
}

// --- notifications -----------------------------------------------------------

void TScriptOption::Changed()
{
    TScriptOptions *root = FOptions;
    if (root && root->IsUpdating())
        return;
    // The scope must close before the climb: with the counter still raised, the owner's Changed
    // would return at its first check and the notification would stop at this level.
    const TWeakRef self = NewWeakPtr();
    {
        TUpdateScope scope(root);
        FOnChange.Call(this);
    }
    if (!self->Valid())
        return;
    // An option without an owner is either the root, which raises its own event here, or
    // free-standing with a null root, where the chain simply ends.
    if (FOwner)
        FOwner->Changed();
    else if (root)
        root->NotifyValueChange();
}

void TScriptOption::ValueChanged()
{
    TScriptOptions *root = FOptions;
    if (root && root->IsUpdating())
        return;
    const TWeakRef self = NewWeakPtr();
    {
        TUpdateScope scope(root);
        // The answer does not stop the sequence: OnValueChange runs for a rejected value too, and
        // its handler can read ValueValid to tell the cases apart.
        ValidateValue();
        if (!self->Valid())
            return;
        FOnValueChange.Call(this);
    }
    if (self->Valid())
        Changed();
}

bool TScriptOption::ValidateValue()
{
    // The value counts as valid unless the handler calls SetValueValid(false). If the handler
    // frees the option, the answer is false and the flag is not read.
    FValueValid = true;
    if (!FOnValueValidate.Assigned())
        return true;
    const TWeakRef self = NewWeakPtr();
    FOnValueValidate.Call(this);
    return self->Valid() && FValueValid;
}

// --- persistence -------------------------------------------------------------

void TScriptOption::SaveToXml(const TXmlNode &Node) const
{
    TXmlNode node = Node;
    node.WriteBool("Enabled", FEnabled, true);
    node.WriteBool("ChildrenEnabled", FChildrenEnabled, true);
    node.WriteBool("Visible", FVisible, true);
    node.WriteBool("ReadOnly", FReadOnly, false);
    if (FChildren.empty())
        return;
    // With defaults left out, an unnamed child's item gets no Name attribute; loading treats a
    // missing one and an empty one alike.
    const bool defaults = !node.Document() || node.Document()->WriteOnDefault();
    TXmlNode items = node.NodeNew("Items");
    for (const auto &child : FChildren) {
        // An item is written even for a child with Store false, because loading counts positions.
        // Example: with A, B (not stored) and C, C stays third; without B's item it would be
        // compared with B and lost.
        TXmlNode item = items.NodeNew("Item");
        const QString name = child->FName.IsEmptyOrNull() ? QString() : child->FName.AsString();
        if (defaults || !name.isEmpty())
            item.AttributeAdd("Name", name);
        if (child->FStore)
            child->SaveToXml(item);
    }
}

// Sets the fields directly, so no notification is raised. Flags absent from the file go back to
// their defaults and do not keep their current values.
void TScriptOption::LoadFromXml(const TXmlNode &Node)
{
    // The option's elements in one pass (the first of each name counts).
    TXmlNode enabled, childrenEnabled, visible, readOnly, items;
    for (TXmlNode c : Node) {
        // The keys start with different letters: one comparison each.
        const char *name = c.Handle().name();
        struct
        {
            const char *Key;
            TXmlNode *Slot;
        } key{};
        switch (name[0]) {
        case 'E': key = {"Enabled", &enabled}; break;
        case 'C': key = {"ChildrenEnabled", &childrenEnabled}; break;
        case 'V': key = {"Visible", &visible}; break;
        case 'R': key = {"ReadOnly", &readOnly}; break;
        case 'I': key = {"Items", &items}; break;
        // This continues the outer loop, so key.Slot is set whenever the code below the switch is
        // reached. A new key with an initial already used here needs more than another case.
        default: continue;
        }
        if (!*key.Slot && !std::strcmp(name, key.Key))
            *key.Slot = c;
    }
    // These defaults must equal the ones in SaveToXml: a flag at its default may be left out of
    // the file and is restored only through them.
    FEnabled = enabled.ValueAsBool(true);
    FChildrenEnabled = childrenEnabled.ValueAsBool(true);
    FVisible = visible.ValueAsBool(true);
    FReadOnly = readOnly.ValueAsBool(false);
    if (FChildren.empty() || !items)
        return;
    // Items are matched by position; a name that no longer lines up leaves
    // the child as it is.
    size_t index = 0;
    for (TXmlNode item : items) {
        if (index >= FChildren.size())
            break;
        // The index advances for a mismatch too, so one renamed child does not shift the items
        // after it.
        TScriptOption *child = FChildren[index++].get();
        if (child->FStore && SameName(item.Handle().attribute("Name").value(), child->FName))
            child->LoadFromXml(item);
    }
}

void TScriptOption::SaveToXBS(TXBSNode *Node) const
{
    Node->WriteBool("En", FEnabled, true);
    Node->WriteBool("ChildEn", FChildrenEnabled, true);
    Node->WriteBool("Vis", FVisible, true);
    Node->WriteBool("RO", FReadOnly, false);
    if (FChildren.empty())
        return;
    TXBSNode *items = Node->NodeNew("Items");
    for (const auto &child : FChildren) {
        TXBSNode *item = items->NodeNew(QByteArrayView());
        // The name is stored as a Variant and not as text, and also for children that are not
        // stored, to keep the positions in step with the list.
        item->WriteVariant("Name", child->FName);
        if (child->FStore)
            child->SaveToXBS(item);
    }
}

void TScriptOption::LoadFromXBS(const TXBSNode *Node)
{
    const TOptionKeys keys(Node);
    FEnabled = FlagValue(keys.En, true);
    FChildrenEnabled = FlagValue(keys.ChildEn, true);
    FVisible = FlagValue(keys.Vis, true);
    FReadOnly = FlagValue(keys.RO, false);
    if (FChildren.empty() || !keys.Items)
        return;
    // Surplus items are ignored, and children beyond the last item keep their state.
    const int n = std::min(Count(), keys.Items->Count());
    for (int i = 0; i < n; ++i) {
        TScriptOption *child = FChildren[size_t(i)].get();
        const TXBSNode *item = keys.Items->GetNode(i);
        if (child->FStore && SameItemName(TOptionKeys(item).Name, child->FName))
            child->LoadFromXBS(item);
    }
}

// Works on any option, not just the root: the subtree from here down is written under the
// document's root element.
void TScriptOption::Save(const QString &FileName) const
{
    const QString path = FOptions ? FOptions->AbsolutePath(FileName) : FileName;
    TNativeXml doc("Options");
    doc.SetWriteOnDefault(false);
    doc.SetXmlFormat(xfReadable);
    SaveToXml(doc.Root());
    doc.SaveToFile(path);
}

bool TScriptOption::Load(const QString &FileName)
{
    const QString path = FOptions ? FOptions->AbsolutePath(FileName) : FileName;
    TNativeXml doc("Options");
    // The file is parsed into a separate document first, so a stream error is met before any field
    // of the tree has been changed.
    try {
        doc.LoadFromFile(path);
    } catch (const EStreamError &) {
        return false;
    }
    LoadFromXml(doc.Root());
    return true;
}

// ===========================================================================
// TScriptOptions

TScriptOptions::TScriptOptions() : TScriptOptions(QString()) {}

// The base constructor finds no owner and leaves FOptions null. Pointing it at the object itself
// makes the inherited methods treat the root like other options and lets children made for it
// inherit the root.
TScriptOptions::TScriptOptions(const QString &ACurrentPath) : TScriptOption(nullptr), FCurrentPath(ACurrentPath)
{
    FOptions = this;
}

TScriptOptions::~TScriptOptions() = default;

// A new object on each call, so options starting with the default do not share one material.
std::shared_ptr<IFurnMaterial> TScriptOptions::GetDefaultFurnMaterial()
{
    return std::make_shared<TTempFurnMaterial>(QStringLiteral("ДСП 16"), 16, 0);
}

std::shared_ptr<IButtMaterial> TScriptOptions::GetDefaultButtMaterial()
{
    auto band = std::make_shared<TTempButtMaterial>(QStringLiteral("Кромка бук 0,5"));
    band->SetThickness(0.5);
    band->SetClipPanel(bcmClip);
    return band;
}

QString TScriptOptions::FormatVariant(const Variant &Value)
{
    return Value.AsString();
}

QString TScriptOptions::FloatToStr(double Value)
{
    return ::FloatToStr(Value, FormatSettings);
}

// Example: "0.333333333333333" has 17 characters; less the zero and the separator that leaves 15.
int TScriptOptions::GetDigitsCount()
{
    return int(FloatToStr(1.0 / 3).size()) - 2;
}

std::shared_ptr<IFurnMaterial> TScriptOptions::GetFurnMaterial(TScriptOption *)
{
    return nullptr;
}

std::shared_ptr<IButtMaterial> TScriptOptions::GetButtMaterial(TScriptOption *)
{
    return nullptr;
}

std::unique_ptr<TScriptFurnitureValue> TScriptOptions::NewFurnitureValue()
{
    return nullptr;
}

std::unique_ptr<TObject> TScriptOptions::NewDoorsMaker(TObject *) { return nullptr; }
std::unique_ptr<TObject> TScriptOptions::NewBoxesMaker(TObject *) { return nullptr; }
std::unique_ptr<TObject> TScriptOptions::NewImportExport(TObject *) { return nullptr; }
std::unique_ptr<TObject> TScriptOptions::NewCutPinConnection(TObject *, TObject *) { return nullptr; }

// Example: with the current path "/work", "a.xml" gives "/work/a.xml", and a trailing separator on
// the current path is not doubled. An empty current path returns Path as it is, before the
// character check, and an empty Path gives the folder itself. Parts such as ".." are not resolved.
QString TScriptOptions::AbsolutePath(const QString &Path) const
{
    if (FCurrentPath.isEmpty())
        return Path;
    if (Path.isEmpty())
        return FCurrentPath;
    // The only character a path of this platform may not hold.
    if (Path.contains(QChar(0)) || FCurrentPath.contains(QChar(0)))
        throw EArgumentException(QStringLiteral("Invalid characters in path"));
    if (QDir::isAbsolutePath(Path))
        return Path;
    const QChar sep = QDir::separator();
    return FCurrentPath.endsWith(sep) ? FCurrentPath + Path : FCurrentPath + sep + Path;
}

void TScriptOptions::SaveToNode(TXBSNode *Node) const
{
    SaveToXBS(Node);
}

// The presence of a data block selects the form, so one call reads what either SaveToNode or
// SaveToNodeStream wrote. For a block the change notification comes from the inner call, once.
void TScriptOptions::LoadFromNode(const TXBSNode *Node)
{
    if (Node->DataSize() > 0) {
        LoadFromNodeStream(Node);
        return;
    }
    LoadFromXBS(Node);
    Changed();
}

void TScriptOptions::SaveToNodeStream(TXBSNode *Node) const
{
    TXBSDoc doc;
    doc.SetCompress(true);
    SaveToXBS(&doc);
    std::unique_ptr<TXBSDataStream> stream = Node->GetDataStream();
    doc.SaveToStream(*stream);
}

void TScriptOptions::LoadFromNodeStream(const TXBSNode *Node)
{
    QByteArray bytes(Node->DataSize(), Qt::Uninitialized);
    Node->GetData(bytes.data(), int(bytes.size()));
    TXBSDoc doc;
    doc.SetRawByteStr(bytes);
    // A saved tree is never a block inside a block: such data is damaged, and
    // following it would nest without end.
    if (doc.DataSize() > 0)
        throw EReadError(QStringLiteral("Invalid XBS data: nested data block"));
    // The unpacked document holds no data block at this point, so LoadFromNode takes its plain
    // branch and the two methods do not call each other again.
    LoadFromNode(&doc);
}

void TScriptOptions::NotifyStructureChange()
{
    if (FOnStructureChange) {
        // The event is copied because the handler may replace it or free the tree while it runs;
        // nothing of the root is used after the call.
        const TNotifyEvent event = FOnStructureChange;
        event(this);
    }
}

// This is the root's own event. TScriptOption has a private field of the same name holding the
// option-level callback, which ValueChanged calls.
void TScriptOptions::NotifyValueChange()
{
    if (FOnValueChange) {
        const TNotifyEvent event = FOnValueChange;
        event(this);
    }
}

// Null is ignored, so a material once set can be replaced but not cleared here. Setting the same
// one again still notifies, as nothing is compared.
void TScriptOptions::SetActiveMaterial(std::shared_ptr<IFurnMaterial> AValue)
{
    if (!AValue)
        return;
    FActiveMaterial = std::move(AValue);
    MaterialChanged();
}

void TScriptOptions::SetActiveButtMaterial(std::shared_ptr<IButtMaterial> AValue)
{
    if (!AValue)
        return;
    FActiveButtMaterial = std::move(AValue);
    MaterialChanged();
}

// Shared by both material setters, so a handler cannot tell from the call which of the two
// changed. The update counter is not consulted.
void TScriptOptions::MaterialChanged()
{
    if (FOnMaterialChange) {
        const TNotifyEvent event = FOnMaterialChange;
        event(this);
    }
}
