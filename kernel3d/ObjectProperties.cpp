/*
 * Reads one value out of a whole selection of objects and writes an edit back to each of them. A
 * property instance keeps the object list and its own property data and passes both to the shared
 * class object through GetValue2 and SetValue2, so one class object can serve many instances.
 * Nested properties are built on the first request and start with their owner's objects and
 * events. The registry keeps two views of the same classes, one in registration order for indexes
 * and saved visibility, one sorted by name for lookup, and registration has to update both.
 */
#include "kernel3d/ObjectProperties.h"

#include "core/VtSystem.h"
#include "core/XBSFormat.h"
#include "platform/Classes.h"

#include <algorithm>
#include <cmath>

// Two floating-point answers closer than this show as one value; an editor
// shows sizes to a tenth of a millimetre, so finer differences are noise.
static constexpr double kFloatValueTolerance = 0.001;
// The rounding of a difference of two typed values near the tolerance; far
// below any size an editor shows.
static constexpr double kFloatNoise = 1e-9;

bool TObjectPropertyClass::SupportObjects(const std::vector<TObject *> &ObjList) const
{
    return std::all_of(ObjList.begin(), ObjList.end(), [this](TObject *o) { return Support(o); });
}

std::unique_ptr<TObjectProperty> TObjectPropertyClass::Create() const
{
    return std::make_unique<TObjectProperty>(this);
}

// --- TObjectProperty ---------------------------------------------------------

TObjectProperty::TObjectProperty(const TObjectPropertyClass *AClass) : FClass(AClass) {}

// The owner's nested list takes ownership, so this object must be created with new and not deleted
// by the caller. Objects and events are copied once here; objects added to the owner later do not
// reach it.
TObjectProperty::TObjectProperty(const TObjectPropertyClass *AClass, TObjectProperty *AOwner)
    : TObjectProperty(AClass)
{
    AssignObjects(AOwner);
    FOnChanging = AOwner->FOnChanging;
    FOnChanged = AOwner->FOnChanged;
    AOwner->NestedList().emplace_back(this);
}

TObjectProperty::~TObjectProperty() = default;

void TObjectProperty::AddList(const std::vector<TObject *> &List)
{
    FObjects.reserve(FObjects.size() + List.size());
    for (TObject *o : List)
        Add(o);
}

void TObjectProperty::AssignObjects(const TObjectProperty *Src)
{
    FObjects = Src->FObjects;
}

TObject *TObjectProperty::GetObjects(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FObjects[size_t(Index)];
}

Variant TObjectProperty::Value() const
{
    if (FObjects.empty())
        return Variant::Null();
    size_t i = 0;
    Variant ref;
    for (; i < FObjects.size(); ++i) {
        ref = FClass->GetValue2(FObjects[i], FPropData);
        if (!ref.IsEmptyOrNull())
            break;
    }
    if (i == FObjects.size())
        return Variant();
    // The first filled value decides how the rest are compared. For a float, 10.0 and 10.0005 show
    // as 10.0, while 10.0 and 10.002 give an empty value.
    const bool isFloat = ref.IsFloat();
    for (++i; i < FObjects.size(); ++i) {
        const Variant v = FClass->GetValue2(FObjects[i], FPropData);
        if (v.IsNull())
            continue;
        // 10.001 - 10.0 is a hair below 0.001 in binary; such a difference
        // still counts as one.
        const bool differs =
            isFloat ? !v.IsNumeric() || std::abs(v.AsDouble() - ref.AsDouble()) >= kFloatValueTolerance - kFloatNoise
                    : v.VarType() != ref.VarType() || v != ref;
        if (differs)
            return Variant();
    }
    return ref;
}

void TObjectProperty::SetValue(const Variant &AValue)
{
    // Values of different kinds differ: 3.0 written over the integer 3
    // changes the objects.
    if (VariantEquals(Value(), AValue))
        return;
    if (FOnChanging)
        FOnChanging(this);
    try {
        ApplyValue(AValue);
    } catch (...) {
        // Objects before the failing one already hold the new value, so listeners must hear of the
        // change before the error goes on.
        Changed();
        throw;
    }
    Changed();
}

void TObjectProperty::ApplyValue(const Variant &AValue)
{
    for (TObject *o : FObjects)
        FClass->SetValue2(o, FPropData, AValue);
}

// Only the first object is asked, so the type can be known even where Value is empty because the
// objects differ.
TVarType TObjectProperty::ValueType() const
{
    return FObjects.empty() ? varEmpty : FClass->GetValue2(FObjects.front(), FPropData).VarType();
}

void TObjectProperty::Changed()
{
    if (FOnChanged)
        FOnChanged(this);
}

std::vector<std::unique_ptr<TObjectProperty>> &TObjectProperty::NestedList()
{
    if (!FProps)
        FProps = std::make_unique<std::vector<std::unique_ptr<TObjectProperty>>>();
    return *FProps;
}

int TObjectProperty::PropCount()
{
    // A null list means not built yet, or built with nothing in it; in the second case
    // BuildNestedProps runs again on the next call.
    if (!FProps)
        BuildNestedProps();
    return FProps ? int(FProps->size()) : 0;
}

TObjectProperty *TObjectProperty::GetProperties(int Index)
{
    if (Index < 0 || Index >= PropCount())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return (*FProps)[size_t(Index)].get();
}

// The answer is worked out once and kept, so nested properties added after the first call do not
// change it.
bool TObjectProperty::ContainsProps()
{
    if (!FContainsProps)
        FContainsProps = HasNestedProps();
    return *FContainsProps;
}

void TObjectProperty::SetOnChanging(const TObjectPropertyNotify &AValue)
{
    FOnChanging = AValue;
    if (FProps)
        for (auto &p : *FProps)
            p->SetOnChanging(AValue);
}

void TObjectProperty::SetOnChanged(const TObjectPropertyNotify &AValue)
{
    FOnChanged = AValue;
    if (FProps)
        for (auto &p : *FProps)
            p->SetOnChanged(AValue);
}

bool TObjectProperty::EqualProp(TObjectProperty *Prop1, TObjectProperty *Prop2)
{
    // Property data must agree in type as well as in value. The held objects play no part, so
    // instances over different selections can be equal.
    if (!Prop1 || !Prop2 || Prop1->FClass != Prop2->FClass || Prop1->FPropData != Prop2->FPropData ||
        Prop1->FPropData.VarType() != Prop2->FPropData.VarType() || Prop1->ContainsProps() != Prop2->ContainsProps())
        return false;
    // ContainsProps built the nested lists where there are any.
    if (!Prop1->FProps && !Prop2->FProps)
        return true;
    const int n = Prop1->PropCount();
    if (n != Prop2->PropCount())
        return false;
    for (int i = 0; i < n; ++i)
        if (!EqualProp(Prop1->GetProperties(i), Prop2->GetProperties(i)))
            return false;
    return true;
}

// --- TRegisteredPropertiesList ---------------------------------------------------

TRegisteredPropertiesList &TRegisteredPropertiesList::Instance()
{
    static TRegisteredPropertiesList list;
    return list;
}

void TRegisteredPropertiesList::RegisterProperty(const TObjectPropertyClass *PropClass)
{
    if (!PropClass)
        return;
    FItems.push_back({PropClass, true});
    // The search list is rebuilt here rather than on the first lookup, so
    // that lookups after start-up only read.
    std::pair<QByteArray, const TObjectPropertyClass *> entry{PropClass->ClassName(), PropClass};
    // upper_bound puts a repeated name after the earlier ones, and Find takes the first match with
    // lower_bound, which lets the first registration win. Registering A, B and A again gives A, A,
    // B with the older A in front.
    auto at = std::upper_bound(FSearch.begin(), FSearch.end(), entry,
                               [](const auto &a, const auto &b) { return a.first < b.first; });
    FSearch.insert(at, std::move(entry));
}

const TObjectPropertyClass *TRegisteredPropertiesList::GetProperties(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[size_t(Index)].Class;
}

bool TRegisteredPropertiesList::GetVisibleProperties(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[size_t(Index)].Visible;
}

void TRegisteredPropertiesList::SetVisibleProperties(int Index, bool Value)
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    FItems[size_t(Index)].Visible = Value;
}

const TObjectPropertyClass *TRegisteredPropertiesList::Find(QByteArrayView Name) const noexcept
{
    // Names registered twice answer with the first registration.
    auto at = std::lower_bound(FSearch.begin(), FSearch.end(), Name,
                               [](const auto &a, QByteArrayView n) { return QByteArrayView(a.first) < n; });
    return at != FSearch.end() && QByteArrayView(at->first) == Name ? at->second : nullptr;
}

void TRegisteredPropertiesList::SaveToXBSState(TXBSNode *Node) const
{
    if (!Node)
        return;
    // Old children go first, since loading accepts the node only when its child count equals the
    // number of classes.
    Node->NodesClear();
    for (const Item &it : FItems)
        Node->NodeNew(it.Class->ClassName())->SetAsBool(it.Visible);   // false too: one child per class
}

void TRegisteredPropertiesList::LoadFromXBSState(const TXBSNode *Node)
{
    if (!Node || Node->Count() != Count())
        return;
    // Children are matched by position and their names are not compared, so the registration order
    // is part of the saved format. With three classes, a node of two children is ignored whole.
    for (int i = 0; i < Count(); ++i) {
        const Variant v = Node->GetNode(i)->Value();
        // A damaged entry keeps the state as it was rather than failing the
        // whole settings read.
        FItems[size_t(i)].Visible = v.IsOrdinal() ? v.AsBool() : FItems[size_t(i)].Visible;
    }
}

const TObjectPropertyClass *FindPropertyClass(QByteArrayView Name)
{
    return TRegisteredPropertiesList::Instance().Find(Name);
}
