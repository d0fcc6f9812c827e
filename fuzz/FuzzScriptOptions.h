// The parameter tree the option readers are fuzzed with: options with a
// count and a flag of their own, under names of several types, nested, one
// not stored, one with a pop-up menu, and a group holding one option of every
// kind with a value and a layout.
#pragma once

#include "editing/ScriptOptionGroup.h"
#include "editing/ScriptOptionKinds.h"

#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "platform/NativeXml.h"

// Adds two values to the base option and stores them in both formats. Each override calls the base
// first and then handles its own keys, so the base data is kept too; a key has to be spelled alike
// in the save and load of a format, or the value is lost on the way back.
class TFuzzCountOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    void SaveToXml(const TXmlNode &Node) const override
    {
        TScriptOption::SaveToXml(Node);
        TXmlNode n = Node;
        // The defaults 0 and false are the same ones LoadFromXml passes, so a value equal to its
        // default reads back right whether or not it was stored.
        n.WriteInteger("Count", Count, 0);
        n.WriteBool("On", On, false);
    }
    void LoadFromXml(const TXmlNode &Node) override
    {
        TScriptOption::LoadFromXml(Node);
        Count = Node.ReadInteger("Count", 0);
        On = Node.ReadBool("On", false);
    }
    void SaveToXBS(TXBSNode *Node) const override
    {
        TScriptOption::SaveToXBS(Node);
        Node->WriteInteger("Count", Count);
        Node->WriteBool("On", On);
    }
    void LoadFromXBS(const TXBSNode *Node) override
    {
        TScriptOption::LoadFromXBS(Node);
        Count = Node->ReadInteger("Count");
        On = Node->ReadBool("On");
    }

    int32_t Count = 0;
    bool On = false;
};

// The callback given to NewOption has nothing to set up, so the option keeps Count 0 and On false.
// The returned pointer can serve as the parent of a deeper level.
inline TFuzzCountOption *FuzzOption(TScriptOption *Parent, const Variant &Name)
{
    return Parent->NewOption<TFuzzCountOption>(Name, [](TFuzzCountOption &) {});
}

// SetFuzzKinds finds the options made here by position: the "Kinds" group as the last child of
// Root, and its members by index. New top-level options therefore go before the group, and new
// kinds at its end.
inline void BuildFuzzTree(TScriptOptions &Root)
{
    FuzzOption(&Root, Variant(QStringLiteral("A")));
    TScriptOption *group = FuzzOption(&Root, Variant(int32_t(5)));
    FuzzOption(group, Variant(QStringLiteral("x")));
    FuzzOption(group, Variant(2.5));
    // An option with an empty Variant as its name.
    FuzzOption(&Root, Variant());
    TScriptOption *skip = FuzzOption(&Root, Variant(QStringLiteral("Skip")));
    // The child is added under an option that is not stored, so the tree also has a branch below
    // such an option.
    skip->SetStore(false);
    FuzzOption(skip, Variant(QStringLiteral("inner")));
    TScriptOption *deep = FuzzOption(&Root, Variant(QStringLiteral("Deep")));
    // Each new option becomes the next parent, which gives four levels that all carry the name
    // "Deep".
    for (int i = 0; i < 3; ++i)
        deep = FuzzOption(deep, Variant(QStringLiteral("Deep")));
    FuzzOption(Root.Items(0)->PopupMenu(), Variant(QStringLiteral("Copy")));
    TScriptOptionGroup *kinds = Root.NewGroup(Variant(QStringLiteral("Kinds")));
    kinds->NewString(Variant(QStringLiteral("Str")), QString());
    kinds->NewBool(Variant(QStringLiteral("Bool")), false);
    kinds->NewColor(Variant(QStringLiteral("Color")), 0);
    kinds->NewNumber(Variant(QStringLiteral("Num")), 0);
    // Two choices separated by a line break; SetFuzzKinds later picks "B" with index 1, counted
    // from 0.
    kinds->NewCombo(Variant(QStringLiteral("Combo")), QStringLiteral("A\nB"));
    kinds->NewSelector(Variant(QStringLiteral("Sel")), QString());
    kinds->NewButton(QStringLiteral("Press"));
    kinds->NewMaterial(Variant(QStringLiteral("Mat")));
    kinds->NewButt(Variant(QStringLiteral("Band")));
    kinds->NewFurniture(Variant(QStringLiteral("Furn")));
    kinds->NewLabel(Variant(QStringLiteral("Label")))->SetLayout(1, 2, 3, 4);
    kinds->NewSeparator();
}

// The kinds' values away from their defaults, for the seeds.
inline void SetFuzzKinds(TScriptOptions &Root)
{
    // The casts below are unchecked, so each index must match the order of creation in
    // BuildFuzzTree: 0 is "Str", 4 is "Combo", 8 is "Band". The button at 6 and the material at 7
    // are passed over.
    TScriptOption *kinds = Root.Items(Root.Count() - 1);
    static_cast<TScriptStrOption *>(kinds->Items(0))->SetValue(QStringLiteral("текст"));
    static_cast<TScriptBoolOption *>(kinds->Items(1))->SetValue(true);
    static_cast<TScriptColorOption *>(kinds->Items(2))->SetValue(TScriptOption::clDefault);
    auto *num = static_cast<TScriptNumberOption *>(kinds->Items(3));
    // Set before the value, so the option is already marked as whole when it receives the
    // fractional -3.5.
    num->SetWholeNumber(true);
    num->SetValue(-3.5);
    static_cast<TScriptComboOption *>(kinds->Items(4))->ApplyState(QStringLiteral("B"), 1);
    static_cast<TScriptSelectorOption *>(kinds->Items(5))->SetValue(QStringLiteral("s"));
    auto band = Root.GetDefaultButtMaterial();
    band->SetIsTape(true);
    band->SetSign(QStringLiteral("S"));
    band->SetOverhung(1);
    band->SetAllowance(2);
    band->SetSingleCut(true);
    band->SetWidth(20);
    static_cast<TScriptButtMaterialOption *>(kinds->Items(8))->SetMaterial(band);
}
