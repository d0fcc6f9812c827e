// Object properties: an editable value (name, position number, size ...) that
// several selected objects share. A property class knows, for one kind of
// value, whether an object supports it and how to read and write it on one
// object; a property instance binds a class to a list of objects, shows their
// combined value and writes a new value to all of them with change events.
// The registry lists the classes in order, remembers which are shown, and
// finds a class by its stored name (how a stored property edit of the undo
// history finds its class again).
#pragma once

#include "platform/Events.h"
#include "platform/Variants.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class TXBSNode;
class TObjectProperty;
class TRenderer;

enum TPropertyUndoMode { pumNone = 0, pumValue = 1, pumData = 2 };

using TObjectPropertyNotify = TMethod<TObjectProperty *>;

// The class reference of a property: a stateless singleton holding the
// class-level operations and making instances. Derive concrete classes from
// TObjectPropertyClassT (below), which answers ReadOnly from what they override.
class TObjectPropertyClass
{
public:
    explicit TObjectPropertyClass(QByteArray AClassName) : FClassName(std::move(AClassName)) {}
    virtual ~TObjectPropertyClass() = default;
    TObjectPropertyClass(const TObjectPropertyClass &) = delete;
    TObjectPropertyClass &operator=(const TObjectPropertyClass &) = delete;

    // The name stored with a property edit ("Prop") and looked up again.
    const QByteArray &ClassName() const noexcept { return FClassName; }

    virtual QString GetName() const { return QString(); }
    virtual bool Support(TObject * /*Obj*/) const { return false; }
    // True when every object is supported (true for an empty list).
    virtual bool SupportObjects(const std::vector<TObject *> &ObjList) const;
    virtual bool SupportList(TObject * /*Obj*/, const std::vector<TObject *> & /*List*/) const { return false; }
    virtual Variant GetValue(TObject * /*Obj*/) const { return Variant(); }
    virtual Variant GetValue2(TObject *Obj, const Variant & /*PropData*/) const { return GetValue(Obj); }
    virtual void SetValue(TObject * /*Obj*/, const Variant & /*Value*/) const {}
    virtual void SetValue2(TObject *Obj, const Variant & /*PropData*/, const Variant &Value) const
    {
        SetValue(Obj, Value);
    }
    // True when the class writes neither through SetValue nor SetValue2.
    virtual bool ReadOnly() const noexcept = 0;
    // A new instance of this class without objects.
    virtual std::unique_ptr<TObjectProperty> Create() const;

private:
    QByteArray FClassName;
};

// Base of concrete property classes: D is the class itself. ReadOnly is true
// when D (or a class between) overrides neither SetValue nor SetValue2.
template <class D, class Base = TObjectPropertyClass>
class TObjectPropertyClassT : public Base
{
public:
    using Base::Base;
    bool ReadOnly() const noexcept override
    {
        return std::is_same_v<decltype(&D::SetValue), decltype(&TObjectPropertyClass::SetValue)> &&
               std::is_same_v<decltype(&D::SetValue2), decltype(&TObjectPropertyClass::SetValue2)>;
    }
};

class TObjectProperty : public TObject
{
public:
    explicit TObjectProperty(const TObjectPropertyClass *AClass);
    // A nested property: takes the owner's objects and events and enters the
    // owner's nested list (which owns it).
    TObjectProperty(const TObjectPropertyClass *AClass, TObjectProperty *AOwner);
    ~TObjectProperty() override;
    TObjectProperty(const TObjectProperty &) = delete;
    TObjectProperty &operator=(const TObjectProperty &) = delete;

    const TObjectPropertyClass *PropClass() const noexcept { return FClass; }

    // --- objects (not owned) ---------------------------------------------
    virtual void Add(TObject *Obj) { FObjects.push_back(Obj); }
    void AddList(const std::vector<TObject *> &List);
    void AssignObjects(const TObjectProperty *Src);
    TObject *GetObjects(int Index) const;
    TObject *Objects(int Index) const { return GetObjects(Index); }
    const std::vector<TObject *> &ObjectList() const noexcept { return FObjects; }
    int Count() const noexcept { return int(FObjects.size()); }
    TObject *FirstObject() const noexcept { return FObjects.empty() ? nullptr : FObjects.front(); }
    // True when every object is of that class or derives from it.
    template <class C>
    bool CheckObjClass() const
    {
        for (TObject *o : FObjects)
            if (!dynamic_cast<C *>(o))
                return false;
        return true;
    }

    const Variant &PropData() const noexcept { return FPropData; }
    void SetPropData(const Variant &AValue) { FPropData = AValue; }
    TPropertyUndoMode UndoMode() const noexcept { return FUndoMode; }
    void SetUndoMode(TPropertyUndoMode AValue) noexcept { FUndoMode = AValue; }

    // --- value -------------------------------------------------------------
    // Null without objects; empty when the objects' values differ (floats
    // within 0.001 count as equal) or all are empty or Null.
    virtual Variant Value() const;
    // Nothing when the combined value already equals AValue; else OnChanging,
    // every object written, then OnChanged (also when a write raises).
    virtual void SetValue(const Variant &AValue);
    // Writes every object without comparison or events.
    void ApplyValue(const Variant &AValue);
    virtual TVarType ValueType() const;
    virtual bool ReadOnly() const { return FClass->ReadOnly(); }
    virtual bool DisableEditor() const { return false; }
    virtual QString Name() const { return FClass->GetName(); }
    void Changed();

    // --- nested properties ----------------------------------------------------
    int PropCount();
    TObjectProperty *GetProperties(int Index);
    TObjectProperty *Properties(int Index) { return GetProperties(Index); }
    bool HasNestedProps() { return PropCount() > 0; }
    bool ContainsProps();

    const TObjectPropertyNotify &OnChanging() const noexcept { return FOnChanging; }
    const TObjectPropertyNotify &OnChanged() const noexcept { return FOnChanged; }
    // Also set on every nested property, recursively.
    void SetOnChanging(const TObjectPropertyNotify &AValue);
    void SetOnChanged(const TObjectPropertyNotify &AValue);

    // A hook to draw extra marks in the 3D view.
    virtual void AdvancedDraw3D(TRenderer * /*Render*/) {}

    static bool EqualProp(TObjectProperty *Prop1, TObjectProperty *Prop2);

protected:
    // Fills the nested list; the base has none (frees the list).
    virtual void BuildNestedProps() { FProps.reset(); }
    // The nested list, made when missing (for BuildNestedProps overrides).
    std::vector<std::unique_ptr<TObjectProperty>> &NestedList();

private:
    const TObjectPropertyClass *FClass;
    std::vector<TObject *> FObjects;
    Variant FPropData;
    TPropertyUndoMode FUndoMode = pumValue;
    std::unique_ptr<std::vector<std::unique_ptr<TObjectProperty>>> FProps;
    std::optional<bool> FContainsProps;
    TObjectPropertyNotify FOnChanging, FOnChanged;
};

// The property classes in registration order with their visibility. Filled at
// start-up, then only read (lookups from several threads need no lock).
class TRegisteredPropertiesList : public TObject
{
public:
    TRegisteredPropertiesList() = default;

    // The process-wide registry.
    static TRegisteredPropertiesList &Instance();

    void RegisterProperty(const TObjectPropertyClass *PropClass);
    int Count() const noexcept { return int(FItems.size()); }
    const TObjectPropertyClass *GetProperties(int Index) const;
    bool GetVisibleProperties(int Index) const;
    void SetVisibleProperties(int Index, bool Value);
    // (class name, class) pairs sorted by name.
    const std::vector<std::pair<QByteArray, const TObjectPropertyClass *>> &GetSearchList() const noexcept
    {
        return FSearch;
    }
    const TObjectPropertyClass *Find(QByteArrayView Name) const noexcept;

    void SaveToXBSState(TXBSNode *Node) const;
    // Only a node with exactly one child per registered class is read.
    void LoadFromXBSState(const TXBSNode *Node);

private:
    struct Item
    {
        const TObjectPropertyClass *Class;
        bool Visible;
    };
    std::vector<Item> FItems;
    std::vector<std::pair<QByteArray, const TObjectPropertyClass *>> FSearch;
};

// The registered class of that class name, or nil.
const TObjectPropertyClass *FindPropertyClass(QByteArrayView Name);
