/*
 * Keeps the remembered answers in a vector in insertion order and finds a key by linear scan.
 * Lookups and edits go through Locate, so Add never makes a second entry for a key; LoadFromXml
 * bypasses it and keeps keys unique with its own set.
 */
#include "core/DialogsSettings.h"

#include "platform/NativeXml.h"

#include <QSet>

#include <algorithm>

std::vector<TDialogsExcludeList::TEntry>::const_iterator TDialogsExcludeList::Locate(const QString &Key) const
{
    return std::find_if(FItems.begin(), FItems.end(), [&](const TEntry &e) { return e.first == Key; });
}

bool TDialogsExcludeList::Find(const QString &Key, int32_t &Value) const
{
    auto it = Locate(Key);
    // On a miss Value keeps what the caller had in it.
    if (it == FItems.end())
        return false;
    Value = it->second;
    return true;
}

bool TDialogsExcludeList::Contains(const QString &Key) const
{
    return Locate(Key) != FItems.end();
}

void TDialogsExcludeList::Add(const QString &Key, int32_t Value)
{
    auto it = Locate(Key);
    // Locate gives a const iterator, so the entry is written through its index; a replaced entry
    // keeps its place in the order.
    if (it != FItems.end())
        FItems[size_t(it - FItems.begin())].second = Value;
    else
        FItems.emplace_back(Key, Value);
}

bool TDialogsExcludeList::Remove(const QString &Key)
{
    auto it = Locate(Key);
    if (it == FItems.end())
        return false;
    FItems.erase(it);
    return true;
}

int TDialogsExcludeList::Clear()
{
    const int n = Count();
    FItems.clear();
    return n;
}

void TDialogsExcludeList::LoadFromXml(const TXmlNode &Node)
{
    FItems.clear();
    // A set of the keys read: a damaged file of many entries must not take
    // quadratic time.
    QSet<QString> seen;
    for (TXmlNode child : Node) {
        const QString key = child.ReadString("Message");
        if (!seen.contains(key)) {
            seen.insert(key);
            FItems.emplace_back(key, child.ReadInteger("Value", 0));
        }
    }
}

void TDialogsExcludeList::SaveToXml(const TXmlNode &Node) const
{
    if (!Node)
        return;
    TXmlNode node = Node;
    // Old entries must go first: left in place, they would precede the new ones, and the next load
    // would take their stale values, since the first of equal keys wins.
    node.DeleteAllNodes();
    // Written directly (not as named values) so that a document that skips
    // default values still stores every entry whole.
    for (const TEntry &e : FItems) {
        TXmlNode item = node.NodeNew("Exclude");
        item.NodeNew("Message").SetValueAsString(e.first);
        item.NodeNew("Value").SetValueAsString(QString::number(e.second));
    }
}
