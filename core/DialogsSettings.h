// The answers the user chose not to be asked for again ("Больше не
// спрашивать"), by message key, and their stored form: the "Dialogs" section
// of the settings file.
//
//   <Dialogs>
//     <Exclude><Message>key</Message><Value>6</Value></Exclude>
//     ...
//   </Dialogs>
//
// QtCore only, so that the settings object can load and save the section
// without the windows; TDialogs keeps the program's one list.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class TXmlNode;

class TDialogsExcludeList
{
public:
    using TEntry = std::pair<QString, int32_t>;

    // Keys match exactly (case-sensitive).
    bool Find(const QString &Key, int32_t &Value) const;
    bool Contains(const QString &Key) const;
    // Adds the key, or replaces its value when it is there.
    void Add(const QString &Key, int32_t Value);
    // False when the key was not there.
    bool Remove(const QString &Key);
    // Empties the list; returns the number of entries it held.
    int Clear();
    int Count() const noexcept { return int(FItems.size()); }
    bool IsEmpty() const noexcept { return FItems.empty(); }
    // Entries in the order they were added.
    const std::vector<TEntry> &Entries() const noexcept { return FItems; }

    // Replaces the list with the entries under Node: every child element,
    // whatever its name, gives "Message" (empty when missing) and "Value" (0
    // when missing or not a number); of two equal keys the first wins. An
    // absent node gives an empty list.
    void LoadFromXml(const TXmlNode &Node);
    // Removes every child of Node and writes one "Exclude" element per entry.
    void SaveToXml(const TXmlNode &Node) const;

private:
    std::vector<TEntry>::const_iterator Locate(const QString &Key) const;
    std::vector<TEntry> FItems;
};
