// The typed parameter tree of a tool's panel: a root TScriptOptions whose
// descendants are TScriptOption nodes of the kinds a panel shows. The tree
// holds values and the flags a panel needs (enabled, visible, read-only,
// expanded, back colour), raises change notifications, keeps callbacks that
// the panel or a script fires, and stores itself in an XML option file (root
// "Options") or in a node of a structured binary document.
//
// Notifications never nest: while a value or change notification of the tree
// runs, the root counts as updating and further value changes notify nobody
// (structure notifications still fire). A handler may free the option it was
// called for, or the whole tree: the chain stops there without touching it.
//
// Main thread only; nothing in the tree is locked.
#pragma once

#include "editing/ScriptOptionLayout.h"
#include "editing/WeakPtr.h"

#include "platform/Events.h"
#include "platform/Variants.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class IFurnMaterial;
class IButtMaterial;
class TScriptBoolOption;
class TScriptButtMaterialOption;
class TScriptButtonOption;
class TScriptColorOption;
class TScriptComboOption;
class TScriptFurnitureOption;
class TScriptFurnitureValue;
class TScriptLabelOption;
class TScriptMaterialOption;
class TScriptNumberOption;
class TScriptOption;
class TScriptOptionGroup;
class TScriptOptions;
class TScriptSelectorOption;
class TScriptSeparatorOption;
class TScriptStrOption;
class TXBSNode;
class TXmlNode;

using TOptionEvent = TMethod<TScriptOption *>;

// A callable supplied by a script host; the tree invokes it with one value,
// the sender option.
class ICallableMethod
{
public:
    virtual ~ICallableMethod();
    virtual void Invoke(std::span<TObject *const> Args) = 0;
};

// A callback of an option: a method, or else a script host's callable.
struct TOptionCallback
{
    TOptionEvent Event;
    std::shared_ptr<ICallableMethod> Callable;

    TOptionCallback() = default;
    TOptionCallback(const TOptionEvent &AEvent) : Event(AEvent) {}   // implicit, as the conversion
    static TOptionCallback Create(const TOptionEvent &AEvent) { return TOptionCallback(AEvent); }
    // Sets the callable and keeps the event.
    void SetCallable(std::shared_ptr<ICallableMethod> ACallable) { Callable = std::move(ACallable); }

    bool Assigned() const noexcept { return Event.Assigned() || Callable != nullptr; }
    // The event when set (and nothing more), else the callable. Safe when the
    // call frees the object that holds this callback.
    void Call(TScriptOption *Sender) const;
};

class TScriptOption : public TWeakObject
{
public:
    // The colour that means "as the owner" (and, at the root, "the panel's").
    static constexpr int32_t clDefault = 0x1FFFFFFF;

    // An option of AOwner's tree, not yet among its children (see AddChild);
    // without an owner a free-standing option with no root.
    explicit TScriptOption(TScriptOption *AOwner = nullptr);
    // Frees the pop-up menu, the drop-down menu and the children, then every
    // weak pointer to the option answers null.
    ~TScriptOption() override;

    // --- persistence: the flags and "Items"; kinds add their own keys after
    // calling these ---------------------------------------------------------
    virtual void SaveToXml(const TXmlNode &Node) const;
    virtual void LoadFromXml(const TXmlNode &Node);
    virtual void SaveToXBS(TXBSNode *Node) const;
    virtual void LoadFromXBS(const TXBSNode *Node);
    // The value as a panel prints it; empty here.
    virtual QString ValueToString() const;
    // Frees all children, then the structure notification.
    virtual void Clear();

    // --- the tree -------------------------------------------------------------
    int Count() const noexcept { return int(FChildren.size()); }
    // EListError outside 0..Count-1.
    TScriptOption *Items(int Index) const;
    TScriptOption *GetItems(int Index) const { return Items(Index); }
    TScriptOption *Owner() const noexcept { return FOwner; }
    // The root; a free-standing option has none.
    TScriptOptions *Options() const noexcept { return FOptions; }
    // Appends an option made with this one as owner (EInvalidOperation for
    // any other), then the structure notification. Returns the option.
    TScriptOption *AddChild(std::unique_ptr<TScriptOption> Option);
    // Removes the option from its owner, which frees it; no notification. An
    // option without an owner belongs to whoever made it and stays.
    void DeleteSelf();

    // The factories' protocol, for each kind of option: a new option of this
    // option's tree, its name stored directly, its initial value given by
    // SetInitial through the kind's own setter (so a value other than the
    // kind's default notifies, climbing through the owner, before the option
    // joins), then AddChild.
    template <class T, class F>
    T *NewOption(const Variant &AName, F &&SetInitial)
    {
        auto option = std::make_unique<T>(this);
        static_cast<TScriptOption *>(option.get())->FName = AName;
        SetInitial(*option);
        T *result = option.get();
        AddChild(std::move(option));
        return result;
    }

    // The kinds, made by the protocol above (ScriptOptionKinds.cpp).
    TScriptStrOption *NewString(const Variant &AName, const QString &AValue);
    TScriptBoolOption *NewBool(const Variant &AName, bool AValue);
    TScriptNumberOption *NewNumber(const Variant &AName, double AValue);
    TScriptColorOption *NewColor(const Variant &AName, int32_t AValue);
    // AValue: the items, one per line; with items, ItemIndex 0 and the
    // first item as Value.
    TScriptComboOption *NewCombo(const Variant &AName, const QString &AValue);
    TScriptSelectorOption *NewSelector(const Variant &AName, const QString &AValue);
    // No name.
    TScriptButtonOption *NewButton(const QString &ACaption);
    // The root's default material, band or value object.
    TScriptMaterialOption *NewMaterial(const Variant &AName);
    TScriptButtMaterialOption *NewButt(const Variant &AName);
    TScriptFurnitureOption *NewFurniture(const Variant &AName);
    TScriptOptionGroup *NewGroup(const Variant &AName);
    TScriptOptionGroup *NewImage(const Variant &AName, const QString &AImage);
    TScriptLabelOption *NewLabel(const Variant &AName);
    // No name; read-only and disabled.
    TScriptSeparatorOption *NewSeparator();

    // Every child's Validate (all of them), then the own ValidateValue.
    bool Validate();
    // Enabled, and the owner's ChildrenEnabled and IsEnabled.
    bool IsEnabled() const noexcept;
    bool IsVisible() const noexcept;

    // --- properties -------------------------------------------------------------
    const Variant &Name() const noexcept { return FName; }
    // Structure notification; with NameEditable also the value change.
    void SetName(const Variant &AValue);
    bool NameEditable() const noexcept { return FNameEditable; }
    void SetNameEditable(bool AValue) noexcept { FNameEditable = AValue; }
    // The own colour, else the owner's; clDefault at a root left at it.
    int32_t BackColor() const noexcept;
    // Stores, then the root's value notification.
    void SetBackColor(int32_t AValue);
    int32_t Tag() const noexcept { return FTag; }
    void SetTag(int32_t AValue) noexcept { FTag = AValue; }
    TObject *TagObject() const noexcept { return FTagObject; }
    void SetTagObject(TObject *AValue) noexcept { FTagObject = AValue; }
    // These four notify the structure, also when the value does not change.
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool AValue);
    bool ChildrenEnabled() const noexcept { return FChildrenEnabled; }
    void SetChildrenEnabled(bool AValue);
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool AValue);
    bool Expanded() const noexcept { return FExpanded; }
    void SetExpanded(bool AValue);
    bool Store() const noexcept { return FStore; }
    void SetStore(bool AValue) noexcept { FStore = AValue; }
    bool ReadOnly() const noexcept { return FReadOnly; }
    void SetReadOnly(bool AValue) noexcept { FReadOnly = AValue; }
    bool ValueValid() const noexcept { return FValueValid; }
    void SetValueValid(bool AValue) noexcept { FValueValid = AValue; }

    const TOptionCallback &OnChange() const noexcept { return FOnChange; }
    void SetOnChange(const TOptionCallback &AValue) { FOnChange = AValue; }
    const TOptionCallback &OnValueChange() const noexcept { return FOnValueChange; }
    void SetOnValueChange(const TOptionCallback &AValue) { FOnValueChange = AValue; }
    const TOptionCallback &OnValueValidate() const noexcept { return FOnValueValidate; }
    void SetOnValueValidate(const TOptionCallback &AValue) { FOnValueValidate = AValue; }
    // Kept for the host panel; the tree never calls them.
    const TOptionCallback &OnActivate() const noexcept { return FOnActivate; }
    void SetOnActivate(const TOptionCallback &AValue) { FOnActivate = AValue; }
    const TOptionCallback &OnDeactivate() const noexcept { return FOnDeactivate; }
    void SetOnDeactivate(const TOptionCallback &AValue) { FOnDeactivate = AValue; }

    // --- layout in the host panel ---------------------------------------------------
    // Made on first read; every change of it is a change notification of the
    // option and a structure notification of the root.
    TScriptOptionLayout *Layout();
    bool HasLayout() const noexcept { return FLayout != nullptr; }
    // False frees the layout; true does nothing (the next write makes one).
    void SetHasLayout(bool AValue);
    // The reads answer the defaults without a layout and make none.
    int32_t Align() const noexcept { return FLayout ? FLayout->Align() : 0; }
    void SetAlign(int32_t AValue) { Layout()->SetAlign(AValue); }
    int32_t Alignment() const noexcept { return FLayout ? FLayout->Alignment() : 0; }
    void SetAlignment(int32_t AValue) { Layout()->SetAlignment(AValue); }
    bool AlignWithMargins() const noexcept { return FLayout && FLayout->AlignWithMargins(); }
    void SetAlignWithMargins(bool AValue) { Layout()->SetAlignWithMargins(AValue); }
    TScriptMargins Margins() const noexcept { return FLayout ? FLayout->Margins() : TScriptMargins(); }
    void SetMargins(const TScriptMargins &AValue) { Layout()->SetMargins(AValue); }
    void SetMargins(int32_t ALeft, int32_t ARight, int32_t ATop, int32_t ABottom)
    {
        SetMargins(TScriptMargins{ALeft, ARight, ATop, ABottom});
    }
    // Left, Top, Width and Height in this order, then one more structure
    // notification.
    void SetLayout(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);

    // Options owned by this one but not among its children; their children
    // are the entries of its menus. Made on first use.
    bool HasPopupMenu() const noexcept { return FPopupMenu != nullptr; }
    TScriptOption *PopupMenu();
    bool HasDropDownMenu() const noexcept { return FDropDownMenu != nullptr; }
    TScriptOption *DropDownMenu();

    // The option file: root element "Options", defaults left out, readable
    // text; the name is resolved by the root's AbsolutePath.
    void Save(const QString &FileName) const;
    // False when the file is missing, unreadable or not XML, and the tree is
    // left as it was; other errors pass. No notification.
    bool Load(const QString &FileName);

protected:
    // The change notification: OnChange here, then up to the root and the
    // root's value notification.
    void Changed();
    // The value-change sequence every kind's setter ends with: validation,
    // OnValueChange, then Changed.
    void ValueChanged();
    // ValueValid true, then OnValueValidate; answers ValueValid.
    bool ValidateValue();
    // Changed, then (below the root) the root's structure notification.
    void LayoutChanged(TObject *Sender);
    // Enabled without the structure notification, for kinds being made.
    void SetEnabledSilently(bool AValue) noexcept { FEnabled = AValue; }

private:
    friend class TScriptOptions;
    // Stores the flag, then the structure notification.
    void SetStructureFlag(bool &AField, bool AValue);

    TScriptOptions *FOptions;
    std::vector<std::unique_ptr<TScriptOption>> FChildren;
    TScriptOption *FOwner;
    int32_t FTag = 0;
    bool FEnabled = true;
    TOptionCallback FOnChange;
    Variant FName;
    bool FReadOnly = false;
    bool FVisible = true;
    bool FChildrenEnabled = true;
    bool FStore = true;
    bool FExpanded = true;
    TOptionCallback FOnActivate;
    TOptionCallback FOnDeactivate;
    TObject *FTagObject = nullptr;   // not owned
    std::unique_ptr<TScriptOption> FPopupMenu;
    std::unique_ptr<TScriptOption> FDropDownMenu;
    int32_t FBackColor = clDefault;
    TOptionCallback FOnValueChange;
    TOptionCallback FOnValueValidate;
    bool FNameEditable = false;
    bool FValueValid = true;
    std::unique_ptr<TScriptOptionLayout> FLayout;
};

// The root of a tree: its own Options, no owner.
class TScriptOptions : public TScriptOption
{
public:
    TScriptOptions();
    // ACurrentPath: the folder that relative file names are resolved against.
    explicit TScriptOptions(const QString &ACurrentPath);
    ~TScriptOptions() override;

    // What a new material option starts with: a temporary "ДСП 16", 16 thick.
    virtual std::shared_ptr<IFurnMaterial> GetDefaultFurnMaterial();
    // What a new band option starts with: a temporary "Кромка бук 0,5",
    // 0.5 thick, clipping the panel.
    virtual std::shared_ptr<IButtMaterial> GetDefaultButtMaterial();
    // How values print: the Variant as text.
    virtual QString FormatVariant(const Variant &Value);
    // How numbers print: the general format, 15 significant digits, the
    // program's separators.
    virtual QString FloatToStr(double Value);
    // Decimals FloatToStr shows: the length of the text of 1/3, less 2.
    virtual int GetDigitsCount();
    // Ask the user for a material or band for Param; null when none chosen.
    virtual std::shared_ptr<IFurnMaterial> GetFurnMaterial(TScriptOption *Param);
    virtual std::shared_ptr<IButtMaterial> GetButtMaterial(TScriptOption *Param);
    // The value object of a new fitting option; none here.
    virtual std::unique_ptr<TScriptFurnitureValue> NewFurnitureValue();
    // Auxiliary objects for script hosts; none in this program.
    virtual std::unique_ptr<TObject> NewDoorsMaker(TObject *AOwner);
    virtual std::unique_ptr<TObject> NewBoxesMaker(TObject *AOwner);
    virtual std::unique_ptr<TObject> NewImportExport(TObject *AOwner);
    virtual std::unique_ptr<TObject> NewCutPinConnection(TObject *AOwner, TObject *AUndo);

    const QString &CurrentPath() const noexcept { return FCurrentPath; }
    void SetCurrentPath(const QString &AValue) { FCurrentPath = AValue; }
    // Path joined to CurrentPath with the platform's separator; a rooted
    // Path as it stands. EArgumentException "Invalid characters in path".
    QString AbsolutePath(const QString &Path) const;

    // Must be paired; notifications of values stop while above 0.
    void BeginUpdate() noexcept { ++FUpdating; }
    void EndUpdate() noexcept { --FUpdating; }
    bool IsUpdating() const noexcept { return FUpdating > 0; }

    // The structured binary form of the tree, into Node itself.
    void SaveToNode(TXBSNode *Node) const;
    // A node holding a data block reads the document in it; a plain node is
    // read itself, then the root's change notification.
    void LoadFromNode(const TXBSNode *Node);
    // The tree as a compressed document, stored whole as Node's data block.
    void SaveToNodeStream(TXBSNode *Node) const;
    // EReadError for a damaged block, the tree unchanged.
    void LoadFromNodeStream(const TXBSNode *Node);

    // Neither looks at the update counter.
    void NotifyStructureChange();
    void NotifyValueChange();

    // The root's own events (the option-level OnValueChange of the root is
    // reached through TScriptOption).
    const TNotifyEvent &OnStructureChange() const noexcept { return FOnStructureChange; }
    void SetOnStructureChange(const TNotifyEvent &AValue) noexcept { FOnStructureChange = AValue; }
    const TNotifyEvent &OnValueChange() const noexcept { return FOnValueChange; }
    void SetOnValueChange(const TNotifyEvent &AValue) noexcept { FOnValueChange = AValue; }
    const TNotifyEvent &OnMaterialChange() const noexcept { return FOnMaterialChange; }
    void SetOnMaterialChange(const TNotifyEvent &AValue) noexcept { FOnMaterialChange = AValue; }

    const std::shared_ptr<IFurnMaterial> &ActiveMaterial() const noexcept { return FActiveMaterial; }
    // Null is ignored; otherwise stored, then OnMaterialChange.
    void SetActiveMaterial(std::shared_ptr<IFurnMaterial> AValue);
    const std::shared_ptr<IButtMaterial> &ActiveButtMaterial() const noexcept { return FActiveButtMaterial; }
    void SetActiveButtMaterial(std::shared_ptr<IButtMaterial> AValue);

private:
    void MaterialChanged();

    QString FCurrentPath;
    int32_t FUpdating = 0;
    TNotifyEvent FOnStructureChange;
    TNotifyEvent FOnValueChange;
    std::shared_ptr<IFurnMaterial> FActiveMaterial;
    TNotifyEvent FOnMaterialChange;
    std::shared_ptr<IButtMaterial> FActiveButtMaterial;
};
