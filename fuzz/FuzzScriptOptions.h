// The parameter tree the option readers are fuzzed with: options with a
// count and a flag of their own, under names of several types, nested, one
// not stored, one with a pop-up menu.
#pragma once

#include "editing/ScriptOptions.h"

#include "core/XBSFormat.h"
#include "platform/NativeXml.h"

class TFuzzCountOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    void SaveToXml(const TXmlNode &Node) const override
    {
        TScriptOption::SaveToXml(Node);
        TXmlNode n = Node;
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

inline TFuzzCountOption *FuzzOption(TScriptOption *Parent, const Variant &Name)
{
    return Parent->NewOption<TFuzzCountOption>(Name, [](TFuzzCountOption &) {});
}

inline void BuildFuzzTree(TScriptOptions &Root)
{
    FuzzOption(&Root, Variant(QStringLiteral("A")));
    TScriptOption *group = FuzzOption(&Root, Variant(int32_t(5)));
    FuzzOption(group, Variant(QStringLiteral("x")));
    FuzzOption(group, Variant(2.5));
    FuzzOption(&Root, Variant());
    TScriptOption *skip = FuzzOption(&Root, Variant(QStringLiteral("Skip")));
    skip->SetStore(false);
    FuzzOption(skip, Variant(QStringLiteral("inner")));
    TScriptOption *deep = FuzzOption(&Root, Variant(QStringLiteral("Deep")));
    for (int i = 0; i < 3; ++i)
        deep = FuzzOption(deep, Variant(QStringLiteral("Deep")));
    FuzzOption(Root.Items(0)->PopupMenu(), Variant(QStringLiteral("Copy")));
}
