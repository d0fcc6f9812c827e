/*
 * Implements the options of a parameter tree that carry a value or a click, the factories that add
 * options to the tree, and storage in two forms, XML and binary XBS. A SetValue or SetMaterial
 * call stores the value and reports it through ValueChanged, while the load methods write the
 * fields directly after the base class has loaded its own part. Both forms use the same keys, so a
 * key renamed in one save or load method must be renamed in its three counterparts. Options()
 * gives the tree and may be null; text then falls back to plain formatting and the material clicks
 * do nothing. Materials and fittings are stored under a nested Value node, and each kind decides
 * what its absence means.
 */
#include "editing/ScriptOptionKinds.h"

#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "editing/ScriptOptionGroup.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Values of the binary form of a type that does not convert (a damaged
// file) count as missing, as the common flags do.
template <class T, class F>
T ReadOr(const TXBSNode *Node, QByteArrayView Name, T Default, F Convert)
{
    // A null Node is accepted and treated like a missing key, so both cases end in Default.
    const TXBSNode *n = Node ? Node->FindNode(Name) : nullptr;
    if (!n)
        return Default;
    // The conversion is tried per key, so one damaged value falls back to its default while its
    // neighbours are still read.
    try {
        return Convert(n);
    } catch (const Exception &) {
        return Default;
    }
}

QString ReadText(const TXBSNode *Node, QByteArrayView Name)
{
    return ReadOr<QString>(Node, Name, QString(), [](const TXBSNode *n) { return n->AsString(); });
}

double ReadNumber(const TXBSNode *Node, QByteArrayView Name)
{
    return ReadOr<double>(Node, Name, 0.0, [](const TXBSNode *n) { return n->AsFloat(); });
}

int32_t ReadInt(const TXBSNode *Node, QByteArrayView Name)
{
    return ReadOr<int32_t>(Node, Name, 0, [](const TXBSNode *n) { return n->AsInteger(); });
}

bool ReadFlag(const TXBSNode *Node, QByteArrayView Name)
{
    return ReadOr<bool>(Node, Name, false, [](const TXBSNode *n) { return n->AsBool(); });
}

QString FormatOf(const TScriptOption &Option, const Variant &Value)
{
    // The tree decides how a value is worded; an option outside a tree uses the Variant's own
    // text.
    return Option.Options() ? Option.Options()->FormatVariant(Value) : Value.AsString();
}

QString DisplayName(const ICustomMaterial *Mt)
{
    // Works on the common material base, so sheet and band options share it; no material gives an
    // empty text.
    return Mt ? MaterialToDisplayName(Mt->Name()) : QString();
}

// The band's nine stored keys, in their order, under either form.
void SaveBand(const IButtMaterial &Band, TXmlNode Node)
{
    // The keys and their types must match those read in TScriptButtMaterialOption::LoadFromXml,
    // and the XBS overload below must write the same set.
    Node.WriteString("Name", Band.Name());
    Node.WriteFloat("Thickness", Band.Thickness());
    Node.WriteFloat("Width", Band.Width());
    Node.WriteBool("Tape", Band.IsTape());
    Node.WriteString("Sign", Band.Sign());
    Node.WriteFloat("Overhung", Band.Overhung());
    Node.WriteInteger("Clip", int32_t(Band.ClipPanel()));
    Node.WriteFloat("Allowance", Band.Allowance());
    Node.WriteBool("SingleCut", Band.SingleCut());
}

void SaveBand(const IButtMaterial &Band, TXBSNode *Node)
{
    Node->WriteString("Name", Band.Name());
    Node->WriteFloat("Thickness", Band.Thickness());
    Node->WriteFloat("Width", Band.Width());
    // The last argument equals what ReadFlag returns for a missing key (for Clip, what ReadInt
    // returns). Keep the two equal, or a key absent from the file would read back as a different
    // value.
    Node->WriteBool("Tape", Band.IsTape(), false);
    Node->WriteString("Sign", Band.Sign());
    Node->WriteFloat("Overhung", Band.Overhung());
    Node->WriteInteger("Clip", int32_t(Band.ClipPanel()), 0);
    Node->WriteFloat("Allowance", Band.Allowance());
    Node->WriteBool("SingleCut", Band.SingleCut(), false);
}

// A clip mode outside the three known ones (a damaged file) reads as none.
TButtClipMode ClipMode(int32_t Value)
{
    return Value == bcmClip || Value == bcmNotClip ? TButtClipMode(Value) : bcmNone;
}

// Carries the stored keys from either loader to MakeBand, so the band is built in one place. The
// initial values equal the defaults of the Read helpers, and Clip stays a raw integer until
// ClipMode has checked it.
struct TBandValues
{
    QString Name, Sign;
    double Thickness = 0, Width = 0, Overhung = 0, Allowance = 0;
    bool Tape = false, SingleCut = false;
    int32_t Clip = 0;
};

// The band is a new temporary material built from the stored values alone; nothing is looked up in
// a material database here, so a band loads with the dimensions it was saved with.
std::shared_ptr<IButtMaterial> MakeBand(const TBandValues &V)
{
    auto band = std::make_shared<TTempButtMaterial>(V.Name);
    band->SetThickness(V.Thickness);
    band->SetWidth(V.Width);
    band->SetIsTape(V.Tape);
    band->SetSign(V.Sign);
    band->SetOverhung(V.Overhung);
    band->SetClipPanel(ClipMode(V.Clip));
    band->SetAllowance(V.Allowance);
    band->SetSingleCut(V.SingleCut);
    return band;
}

} // namespace

// ===========================================================================
// factories of the tree

TScriptStrOption *TScriptOption::NewString(const Variant &AName, const QString &AValue)
{
    // The lambda captures AValue by reference, so it has to run before this call returns. The same
    // holds for the other factories that capture with an ampersand.
    return NewOption<TScriptStrOption>(AName, [&](TScriptStrOption &o) { o.SetValue(AValue); });
}

TScriptBoolOption *TScriptOption::NewBool(const Variant &AName, bool AValue)
{
    return NewOption<TScriptBoolOption>(AName, [&](TScriptBoolOption &o) { o.SetValue(AValue); });
}

TScriptNumberOption *TScriptOption::NewNumber(const Variant &AName, double AValue)
{
    return NewOption<TScriptNumberOption>(AName, [&](TScriptNumberOption &o) { o.SetValue(AValue); });
}

TScriptColorOption *TScriptOption::NewColor(const Variant &AName, int32_t AValue)
{
    return NewOption<TScriptColorOption>(AName, [&](TScriptColorOption &o) { o.SetValue(AValue); });
}

TScriptComboOption *TScriptOption::NewCombo(const Variant &AName, const QString &AValue)
{
    // The items go in first, then index and value are set to the first item, so the pair agrees
    // with the list. An empty text splits into one empty item, which is removed; the list is then
    // empty and index and value are left untouched.
    return NewOption<TScriptComboOption>(AName, [&](TScriptComboOption &o) {
        // One item per line, whatever the line break; a last break ends the
        // last line and adds no empty item.
        QStringList items = AValue.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        // The two-character break stands first in the pattern, otherwise it would count as two
        // breaks. "A\r\nB\n" splits into "A", "B" and an empty text, and dropping the last leaves
        // two items. Just one trailing empty item goes: "A\n\n" keeps "A" and an empty item, and
        // empty lines in the middle stay too.
        if (!items.isEmpty() && items.last().isEmpty())
            items.removeLast();
        o.SetComboItems(items);
        if (!items.isEmpty()) {
            o.SetItemIndex(0);
            o.SetValue(items.first());
        }
    });
}

TScriptSelectorOption *TScriptOption::NewSelector(const Variant &AName, const QString &AValue)
{
    return NewOption<TScriptSelectorOption>(AName, [&](TScriptSelectorOption &o) { o.SetValue(AValue); });
}

TScriptButtonOption *TScriptOption::NewButton(const QString &ACaption)
{
    // A button gets an empty name, since it is identified to the user by its caption.
    return NewOption<TScriptButtonOption>(Variant(), [&](TScriptButtonOption &o) { o.SetCaption(ACaption); });
}

TScriptMaterialOption *TScriptOption::NewMaterial(const Variant &AName)
{
    // Captures this because the default comes from the tree of the option being added to. Without
    // a tree the new option starts with no material.
    return NewOption<TScriptMaterialOption>(AName, [this](TScriptMaterialOption &o) {
        o.SetMaterial(FOptions ? FOptions->GetDefaultFurnMaterial() : nullptr);
    });
}

TScriptButtMaterialOption *TScriptOption::NewButt(const Variant &AName)
{
    return NewOption<TScriptButtMaterialOption>(AName, [this](TScriptButtMaterialOption &o) {
        o.SetMaterial(FOptions ? FOptions->GetDefaultButtMaterial() : nullptr);
    });
}

TScriptFurnitureOption *TScriptOption::NewFurniture(const Variant &AName)
{
    // The tree supplies the implementation of the fitting value. Without a tree the option keeps a
    // null value object, which is why its methods test FValue before using it.
    return NewOption<TScriptFurnitureOption>(AName, [this](TScriptFurnitureOption &o) {
        if (FOptions)
            o.SetValueObject(FOptions->NewFurnitureValue());
    });
}

TScriptOptionGroup *TScriptOption::NewGroup(const Variant &AName)
{
    return NewOption<TScriptOptionGroup>(AName, [](TScriptOptionGroup &) {});
}

TScriptOptionGroup *TScriptOption::NewImage(const Variant &AName, const QString &AImage)
{
    // A picture is not a kind of its own: it is a group whose image name is set.
    return NewOption<TScriptOptionGroup>(AName, [&](TScriptOptionGroup &o) { o.SetImage(AImage); });
}

TScriptLabelOption *TScriptOption::NewLabel(const Variant &AName)
{
    return NewOption<TScriptLabelOption>(AName, [](TScriptLabelOption &) {});
}

TScriptSeparatorOption *TScriptOption::NewSeparator()
{
    return NewOption<TScriptSeparatorOption>(Variant(), [](TScriptSeparatorOption &) {});
}

// ===========================================================================
// button base and fitting value

bool TCustomScriptButtonOption::CanClearValue() const
{
    // The default refuses clearing and ClearValue below does nothing, so a kind that can be
    // emptied must supply both methods.
    return false;
}

void TCustomScriptButtonOption::ClearValue() {}

bool TScriptFurnitureValue::Empty() const
{
    // The name alone decides: a value with other data but no name counts as empty, and the fitting
    // option then offers no clearing.
    return GetName().isEmpty();
}

// ===========================================================================
// text

void TScriptStrOption::SetValue(const QString &AValue)
{
    // Setting the same text again is silent, so a handler that writes the value back does not
    // start an endless round of notifications.
    if (AValue == FValue)
        return;
    FValue = AValue;
    ValueChanged();
}

void TScriptStrOption::SaveToXml(const TXmlNode &Node) const
{
    TScriptOption::SaveToXml(Node);
    // Node is const while writing is not, so a copy of the node handle is made; it writes to the
    // same document node.
    TXmlNode(Node).WriteString("Value", FValue);
}

void TScriptStrOption::LoadFromXml(const TXmlNode &Node)
{
    TScriptOption::LoadFromXml(Node);
    // Assigned to the field rather than through SetValue, so no ValueChanged is raised here. The
    // other kinds load in the same way.
    FValue = Node.ReadString("Value");
}

void TScriptStrOption::SaveToXBS(TXBSNode *Node) const
{
    TScriptOption::SaveToXBS(Node);
    Node->WriteString("Value", FValue);
}

void TScriptStrOption::LoadFromXBS(const TXBSNode *Node)
{
    TScriptOption::LoadFromXBS(Node);
    // ReadText turns a missing or unconvertible value into an empty text, so a damaged key does
    // not stop the rest of the tree from loading.
    FValue = ReadText(Node, "Value");
}

// ===========================================================================
// flag

void TScriptBoolOption::SetValue(bool AValue)
{
    if (AValue == FValue)
        return;
    FValue = AValue;
    ValueChanged();
}

QString TScriptBoolOption::ValueToString() const
{
    // Goes through the tree's formatting, so the wording of true and false is decided there and
    // not by the option.
    return FormatOf(*this, Variant(FValue));
}

void TScriptBoolOption::SaveToXml(const TXmlNode &Node) const
{
    TScriptOption::SaveToXml(Node);
    TXmlNode(Node).WriteBool("Value", FValue);
}

void TScriptBoolOption::LoadFromXml(const TXmlNode &Node)
{
    TScriptOption::LoadFromXml(Node);
    FValue = Node.ReadBool("Value");
}

void TScriptBoolOption::SaveToXBS(TXBSNode *Node) const
{
    TScriptOption::SaveToXBS(Node);
    // The default passed here must stay the one ReadFlag falls back to in LoadFromXBS.
    Node->WriteBool("Value", FValue, false);
}

void TScriptBoolOption::LoadFromXBS(const TXBSNode *Node)
{
    TScriptOption::LoadFromXBS(Node);
    FValue = ReadFlag(Node, "Value");
}

// ===========================================================================
// colour

void TScriptColorOption::SetValue(int32_t AValue)
{
    if (AValue == FValue)
        return;
    FValue = AValue;
    ValueChanged();
}

QString TScriptColorOption::ValueToString() const
{
    // At least six upper-case hexadecimal digits: 255 gives "FF" and is padded to "0000FF".
    // Padding never shortens, so a value above 0xFFFFFF keeps its extra digits; the unsigned cast
    // makes -1 read "FFFFFFFF". The digits follow the stored integer from its highest byte down,
    // with no reordering of colour channels.
    return QString::number(uint32_t(FValue), 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

void TScriptColorOption::SaveToXml(const TXmlNode &Node) const
{
    TScriptOption::SaveToXml(Node);
    TXmlNode(Node).WriteInteger("Value", FValue);
}

void TScriptColorOption::LoadFromXml(const TXmlNode &Node)
{
    TScriptOption::LoadFromXml(Node);
    FValue = Node.ReadInteger("Value");
}

void TScriptColorOption::SaveToXBS(TXBSNode *Node) const
{
    TScriptOption::SaveToXBS(Node);
    Node->WriteInteger("Value", FValue, 0);
}

void TScriptColorOption::LoadFromXBS(const TXBSNode *Node)
{
    TScriptOption::LoadFromXBS(Node);
    FValue = ReadInt(Node, "Value");
}

// ===========================================================================
// number

void TScriptNumberOption::SetValue(double AValue)
{
    if (AValue == FValue)
        return;
    // A whole number is cut toward zero, not rounded: 3.7 is stored as 3 and -3.7 as -3.
    FValue = FWholeNumber ? std::trunc(AValue) : AValue;
    ValueChanged();
}

QString TScriptNumberOption::ValueToString() const
{
    // The tree's number format wins; outside a tree the global FormatSettings apply.
    return Options() ? Options()->FloatToStr(FValue) : ::FloatToStr(FValue, FormatSettings);
}

void TScriptNumberOption::SaveToXml(const TXmlNode &Node) const
{
    TScriptOption::SaveToXml(Node);
    // One writable copy of the handle serves both keys.
    TXmlNode node = Node;
    node.WriteFloat("Value", FValue);
    node.WriteBool("WholeNumber", FWholeNumber);
}

void TScriptNumberOption::LoadFromXml(const TXmlNode &Node)
{
    TScriptOption::LoadFromXml(Node);
    FValue = Node.ReadFloat("Value");
    // The whole-number flag travels with the value. The number is taken exactly as stored, since
    // the cutting belongs to SetValue and is not repeated here.
    FWholeNumber = Node.ReadBool("WholeNumber");
}

void TScriptNumberOption::SaveToXBS(TXBSNode *Node) const
{
    TScriptOption::SaveToXBS(Node);
    Node->WriteFloat("Value", FValue);
    Node->WriteBool("WholeNumber", FWholeNumber, false);
}

void TScriptNumberOption::LoadFromXBS(const TXBSNode *Node)
{
    TScriptOption::LoadFromXBS(Node);
    FValue = ReadNumber(Node, "Value");
    FWholeNumber = ReadFlag(Node, "WholeNumber");
}

// ===========================================================================
// list

void TScriptComboOption::AddItem(const QString &AItem)
{
    // Changed and not ValueChanged: the list grows, but the chosen value and index stay as they
    // were.
    FComboItems.append(AItem);
    Changed();
}

void TScriptComboOption::SetItemIndex(int32_t AValue)
{
    // Index and value are independent fields: this neither looks up the item's text nor checks the
    // index against the list. The caller keeps the two in step, or uses ApplyState. Setting the
    // same index again notifies again.
    FItemIndex = AValue;
    ValueChanged();
}

void TScriptComboOption::SetValue(const QString &AValue)
{
    // Any text is accepted, whether or not it is among the items, and FItemIndex is left alone.
    FValue = AValue;
    ValueChanged();
}

void TScriptComboOption::ApplyState(const QString &AValue, int32_t AItemIndex)
{
    // Both fields are set before the single notification, so a handler sees a matching pair.
    // Calling SetItemIndex and SetValue in turn would notify twice, the first time with a new
    // index beside the old value.
    FValue = AValue;
    FItemIndex = AItemIndex;
    ValueChanged();
}

void TScriptComboOption::SaveToXml(const TXmlNode &Node) const
{
    TScriptOption::SaveToXml(Node);
    TXmlNode node = Node;
    // The chosen text and index are written here, but not the items; whoever builds the option has
    // to supply the list again.
    node.WriteString("Value", FValue);
    node.WriteInteger("ItemIndex", FItemIndex);
}

void TScriptComboOption::LoadFromXml(const TXmlNode &Node)
{
    TScriptOption::LoadFromXml(Node);
    FValue = Node.ReadString("Value");
    FItemIndex = Node.ReadInteger("ItemIndex");
}

void TScriptComboOption::SaveToXBS(TXBSNode *Node) const
{
    TScriptOption::SaveToXBS(Node);
    Node->WriteString("Value", FValue);
    Node->WriteInteger("ItemIndex", FItemIndex, 0);
}

void TScriptComboOption::LoadFromXBS(const TXBSNode *Node)
{
    TScriptOption::LoadFromXBS(Node);
    FValue = ReadText(Node, "Value");
    FItemIndex = ReadInt(Node, "ItemIndex");
}

// ===========================================================================
// button

TScriptButtonOption::TScriptButtonOption(TScriptOption *AOwner) : TCustomScriptButtonOption(AOwner)
{
    // There is no value to edit in a plain button, so it is read-only from creation.
    SetReadOnly(true);
}

void TScriptButtonOption::SetCaption(const QString &AValue)
{
    // A caption is presentation, so Changed is raised and not ValueChanged.
    FCaption = AValue;
    Changed();
}

void TScriptButtonOption::Click()
{
    FOnClick.Call(this);
}

// ===========================================================================
// selector

void TScriptSelectorOption::SetValue(const QString &AValue)
{
    // There is no test for an equal text here, in contrast to the text option: choosing the same
    // value again still notifies.
    FValue = AValue;
    ValueChanged();
}

bool TScriptSelectorOption::CanClearValue() const
{
    // Clearing needs both the permission set on the option and something to clear.
    return FCanClear && !FValue.isEmpty();
}

void TScriptSelectorOption::ClearValue()
{
    // The ValueChanged handler run by SetValue may destroy this option. The weak reference is
    // taken beforehand and asked afterwards, because FOnClearValue is a member and must not be
    // touched once the option is gone.
    const TWeakRef self = NewWeakPtr();
    SetValue(QString());
    if (self->Valid())
        FOnClearValue.Call(this);
}

void TScriptSelectorOption::Click()
{
    // The option does not change its own value on a click; a handler that picks something has to
    // store it with SetValue.
    FOnClick.Call(this);
}

QString TScriptSelectorOption::ValueToString() const
{
    return FormatOf(*this, Variant(FValue));
}

void TScriptSelectorOption::SaveToXml(const TXmlNode &Node) const
{
    TScriptOption::SaveToXml(Node);
    TXmlNode(Node).WriteString("Value", FValue);
}

void TScriptSelectorOption::LoadFromXml(const TXmlNode &Node)
{
    TScriptOption::LoadFromXml(Node);
    FValue = Node.ReadString("Value");
}

void TScriptSelectorOption::SaveToXBS(TXBSNode *Node) const
{
    TScriptOption::SaveToXBS(Node);
    Node->WriteString("Value", FValue);
}

void TScriptSelectorOption::LoadFromXBS(const TXBSNode *Node)
{
    TScriptOption::LoadFromXBS(Node);
    FValue = ReadText(Node, "Value");
}

// ===========================================================================
// sheet material

void TScriptMaterialOption::SetMaterial(std::shared_ptr<IFurnMaterial> AValue)
{
    // Null is allowed and means no material. The object is shared with whoever else holds the
    // pointer, not copied.
    FMt = std::move(AValue);
    ValueChanged();
}

QString TScriptMaterialOption::MaterialName() const
{
    return FMt ? FMt->Name() : QString();
}

void TScriptMaterialOption::SetMaterialName(const QString &AValue)
{
    // Replaces the whole material, not just its name: the new one has thickness 16 and width 0, in
    // the argument order the loaders use. Set the name first and the dimensions after it, or they
    // are lost. A material shared with others is left as it was, and no ValueChanged is raised
    // here.
    FMt = std::make_shared<TTempFurnMaterial>(AValue, 16, 0);
}

double TScriptMaterialOption::Thickness() const
{
    return FMt ? FMt->Thickness() : 0;
}

void TScriptMaterialOption::SetThickness(double AValue)
{
    // Changes the material object itself, so everyone sharing the pointer sees the new thickness.
    // Without a material the call is ignored, and Thickness keeps returning 0.
    if (FMt)
        FMt->SetThickness(AValue);
}

double TScriptMaterialOption::Width() const
{
    return FMt ? FMt->Width() : 0;
}

void TScriptMaterialOption::SetWidth(double AValue)
{
    if (FMt)
        FMt->SetWidth(AValue);
}

void TScriptMaterialOption::SetActive()
{
    // The material is passed on even when it is null.
    if (Options())
        Options()->SetActiveMaterial(FMt);
}

void TScriptMaterialOption::Click()
{
    if (!Options())
        return;
    // The tree does the choosing; a null answer leaves the current material in place and notifies
    // nobody.
    if (std::shared_ptr<IFurnMaterial> mt = Options()->GetFurnMaterial(this))
        SetMaterial(std::move(mt));
}

QString TScriptMaterialOption::ValueToString() const
{
    // The display form of the name; MaterialName gives the name as stored in the material.
    return DisplayName(FMt.get());
}

void TScriptMaterialOption::SaveToXml(const TXmlNode &Node) const
{
    TScriptOption::SaveToXml(Node);
    // No material writes no Value node at all, which keeps it distinct from a material with an
    // empty name.
    if (!FMt)
        return;
    TXmlNode value = TXmlNode(Node).NodeNew("Value");
    value.WriteString("Name", FMt->Name());
    value.WriteFloat("Thickness", FMt->Thickness());
    value.WriteFloat("Width", FMt->Width());
}

void TScriptMaterialOption::LoadFromXml(const TXmlNode &Node)
{
    TScriptOption::LoadFromXml(Node);
    // Without a Value node the material set before loading stays, for example the default given by
    // NewMaterial. The band option behaves differently and drops its band.
    const TXmlNode value = Node.FindNode("Value");
    if (value)
        FMt = std::make_shared<TTempFurnMaterial>(value.ReadString("Name"), value.ReadFloat("Thickness"),
                                                  value.ReadFloat("Width"));
}

void TScriptMaterialOption::SaveToXBS(TXBSNode *Node) const
{
    TScriptOption::SaveToXBS(Node);
    if (!FMt)
        return;
    TXBSNode *value = Node->NodeNew("Value");
    value->WriteString("Name", FMt->Name());
    value->WriteFloat("Thickness", FMt->Thickness());
    value->WriteFloat("Width", FMt->Width());
}

void TScriptMaterialOption::LoadFromXBS(const TXBSNode *Node)
{
    TScriptOption::LoadFromXBS(Node);
    // The same rule as in XML: no Value node, no change. Inside the node a damaged dimension reads
    // as 0, while the name and the other dimension are still taken.
    if (const TXBSNode *value = Node->FindNode("Value"))
        FMt = std::make_shared<TTempFurnMaterial>(ReadText(value, "Name"), ReadNumber(value, "Thickness"),
                                                  ReadNumber(value, "Width"));
}

// ===========================================================================
// edge band

void TScriptButtMaterialOption::SetMaterial(std::shared_ptr<IButtMaterial> AValue)
{
    // A null band is a regular state here: it means the option is empty, and ClearValue relies on
    // it.
    FMt = std::move(AValue);
    ValueChanged();
}

double TScriptButtMaterialOption::Thickness() const
{
    return FMt ? FMt->Thickness() : 0;
}

double TScriptButtMaterialOption::Width() const
{
    return FMt ? FMt->Width() : 0;
}

bool TScriptButtMaterialOption::CanClearValue() const
{
    return FMt != nullptr;
}

void TScriptButtMaterialOption::ClearValue()
{
    // Goes through SetMaterial so that clearing is reported like any other change.
    SetMaterial(nullptr);
}

void TScriptButtMaterialOption::Click()
{
    if (!Options())
        return;
    // As for a sheet material, a null answer keeps the current band; removing it is left to
    // ClearValue.
    if (std::shared_ptr<IButtMaterial> band = Options()->GetButtMaterial(this))
        SetMaterial(std::move(band));
}

QString TScriptButtMaterialOption::ValueToString() const
{
    return DisplayName(FMt.get());
}

void TScriptButtMaterialOption::SaveToXml(const TXmlNode &Node) const
{
    TScriptOption::SaveToXml(Node);
    // The missing Value node is how an option without a band is stored.
    if (FMt)
        SaveBand(*FMt, TXmlNode(Node).NodeNew("Value"));
}

void TScriptButtMaterialOption::LoadFromXml(const TXmlNode &Node)
{
    TScriptOption::LoadFromXml(Node);
    const TXmlNode value = Node.FindNode("Value");
    if (!value) {
        // Absence means a saved empty option, so a default band set when the option was made must
        // not survive loading.
        FMt.reset();
        return;
    }
    TBandValues v;
    v.Name = value.ReadString("Name");
    v.Thickness = value.ReadFloat("Thickness");
    v.Width = value.ReadFloat("Width");
    v.Tape = value.ReadBool("Tape");
    v.Sign = value.ReadString("Sign");
    v.Overhung = value.ReadFloat("Overhung");
    v.Clip = value.ReadInteger("Clip");
    v.Allowance = value.ReadFloat("Allowance");
    v.SingleCut = value.ReadBool("SingleCut");
    // A new band object replaces the old one, so others still holding the former pointer keep
    // their band unchanged.
    FMt = MakeBand(v);
}

void TScriptButtMaterialOption::SaveToXBS(TXBSNode *Node) const
{
    TScriptOption::SaveToXBS(Node);
    if (FMt)
        SaveBand(*FMt, Node->NodeNew("Value"));
}

void TScriptButtMaterialOption::LoadFromXBS(const TXBSNode *Node)
{
    TScriptOption::LoadFromXBS(Node);
    const TXBSNode *value = Node->FindNode("Value");
    // Tested before the Read helpers are used: they accept a null node and would give a nameless
    // band of zero size instead of no band.
    if (!value) {
        FMt.reset();
        return;
    }
    TBandValues v;
    v.Name = ReadText(value, "Name");
    v.Thickness = ReadNumber(value, "Thickness");
    v.Width = ReadNumber(value, "Width");
    v.Tape = ReadFlag(value, "Tape");
    v.Sign = ReadText(value, "Sign");
    v.Overhung = ReadNumber(value, "Overhung");
    v.Clip = ReadInt(value, "Clip");
    v.Allowance = ReadNumber(value, "Allowance");
    v.SingleCut = ReadFlag(value, "SingleCut");
    // The clip mode is still the raw stored integer in v; MakeBand turns an unknown one into
    // bcmNone.
    FMt = MakeBand(v);
}

// ===========================================================================
// fitting

TScriptFurnitureOption::~TScriptFurnitureOption() = default;

void TScriptFurnitureOption::SetValueObject(std::unique_ptr<TScriptFurnitureValue> AValue)
{
    // Takes ownership and destroys the former value object, so pointers to that one become
    // invalid. Nothing is notified.
    FValue = std::move(AValue);
}

void TScriptFurnitureOption::SetValue(const TScriptFurnitureValue *AValue)
{
    // A value can be copied only into an existing value object, so without one the call does
    // nothing. Passing the option's own object is ignored too, as there is nothing to copy.
    if (!FValue || AValue == FValue.get())
        return;
    if (AValue) {
        // The two may be of different implementations: the stored form is
        // what they share.
        TXBSDoc doc;
        // The scratch document itself serves as the value node, so save and load meet at the same
        // level; the extra Value child belongs to the stored option. The source stays untouched
        // and remains the caller's.
        AValue->SaveToXBS(&doc);
        FValue->LoadFromXBS(&doc);
    } else {
        // Null empties the value object but keeps it, so the option can be filled again later.
        FValue->Clear();
    }
    ValueChanged();
}

bool TScriptFurnitureOption::CanClearValue() const
{
    return FValue && !FValue->Empty();
}

void TScriptFurnitureOption::ClearValue()
{
    if (!FValue)
        return;
    // The object is emptied, not released: Click and the load methods need it to stay.
    FValue->Clear();
    ValueChanged();
}

void TScriptFurnitureOption::Click()
{
    // The value object runs the choice and updates itself; its true result is what triggers the
    // notification.
    if (FValue && FValue->Choose())
        ValueChanged();
}

QString TScriptFurnitureOption::ValueToString() const
{
    return FValue ? FValue->GetName() : QString();
}

void TScriptFurnitureOption::SaveToXml(const TXmlNode &Node) const
{
    TScriptOption::SaveToXml(Node);
    // An empty fitting still writes its Value node; only an option without a value object leaves
    // it out.
    if (FValue)
        FValue->SaveTo(TXmlNode(Node).NodeNew("Value"));
}

void TScriptFurnitureOption::LoadFromXml(const TXmlNode &Node)
{
    TScriptOption::LoadFromXml(Node);
    // The node is handed on without a test, so an implementation of the fitting value must cope
    // with an absent one, as when the option was saved without a value object.
    if (FValue)
        FValue->LoadFrom(Node.FindNode("Value"));
}

void TScriptFurnitureOption::SaveToXBS(TXBSNode *Node) const
{
    TScriptOption::SaveToXBS(Node);
    if (FValue)
        FValue->SaveToXBS(Node->NodeNew("Value"));
}

void TScriptFurnitureOption::LoadFromXBS(const TXBSNode *Node)
{
    TScriptOption::LoadFromXBS(Node);
    // FindNode returns null when there is no Value node, and that null reaches the fitting value,
    // which has to accept it.
    if (FValue)
        FValue->LoadFromXBS(Node->FindNode("Value"));
}
