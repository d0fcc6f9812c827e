// How the settings sections store their values (the rules every section of
// "Settings.xml" follows): integers as decimal text ("$" with hexadecimal
// digits read too), Booleans "Y"/"N", floats with at most 8 significant
// digits, colours as integers or as "$" with 8 hexadecimal digits, lists of
// lines as one text with CR LF after each line, blocks of bytes as Base64 in
// lines of 76 characters. A missing element, or a value that does not convert
// or lies outside its range, reads as the key's default: a file edited by hand
// never stops the program from starting.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "platform/NativeXml.h"

// The child elements of a node by name (the first of each name), for sections
// that read many keys: each is then found without a walk over the children.
// Valid while the node's children are not changed.
class TXmlKeyIndex
{
public:
    explicit TXmlKeyIndex(const TXmlNode &Node);
    // The child of that name, or no node.
    TXmlNode FindNode(QByteArrayView Name) const;
    // The named reads of TXmlNode, by the same rules.
    QString ReadString(QByteArrayView Name, const QString &Default = QString()) const;
    // Value := the child's text when there is one (Value is the default);
    // nothing is converted when the text equals Value already.
    void ReadStringTo(QByteArrayView Name, QString &Value) const;
    int32_t ReadInteger(QByteArrayView Name, int32_t Default = 0) const;
    bool ReadBool(QByteArrayView Name, bool Default = false) const;
    double ReadFloat(QByteArrayView Name, double Default = 0) const;

private:
    struct TItem
    {
        QByteArrayView Name;
        TXmlNode Node;
    };
    std::vector<TItem> FItems;
    // Open addressing: indexes into FItems plus one, 0 for an empty slot.
    std::vector<uint32_t> FSlots;
};

// Writes the keys of a section into its element, emptied first, each as a
// new child: a rewritten section never looks its keys up again.
class TXmlKeyWriter
{
public:
    explicit TXmlKeyWriter(const TXmlNode &Node) : FNode(Node) { FNode.DeleteAllNodes(); }
    TXmlNode Node() const { return FNode; }
    TXmlNode NodeNew(QByteArrayView Name) { return FNode.NodeNew(Name); }
    void WriteString(QByteArrayView Name, const QString &Value) { FNode.NodeNew(Name).SetValueAsString(Value); }
    void WriteInteger(QByteArrayView Name, int32_t Value) { FNode.NodeNew(Name).SetValueAsInteger(Value); }
    void WriteBool(QByteArrayView Name, bool Value) { FNode.NodeNew(Name).SetValueAsBool(Value); }
    void WriteFloat(QByteArrayView Name, double Value) { FNode.NodeNew(Name).SetValueAsFloat(Value); }

private:
    TXmlNode FNode;
};

// What a reading of the settings put defaults in place of: while one is open
// on a thread (one reading, on the thread that reads), every value read
// through the functions below that the file holds but that is no value of
// its key (a text that does not convert, a number that is none, a number out
// of its key's range) is noted with its key and the text the file holds.
class TSettingsReadNotes
{
public:
    TSettingsReadNotes() noexcept;
    ~TSettingsReadNotes();
    TSettingsReadNotes(const TSettingsReadNotes &) = delete;
    TSettingsReadNotes &operator=(const TSettingsReadNotes &) = delete;

    // One line per value: "Furniture/Gabarits/Width = NaN".
    const QStringList &Notes() const noexcept { return FNotes; }
    // Notes the element's value as read as its default (nothing when no
    // reading is open on this thread).
    static void Note(const TXmlNode &Value);

private:
    QStringList FNotes;
    TSettingsReadNotes *FOuter;
};

// The value of an element by the rules above: its default, noted, for a
// text that is no value of the kind. A floating value that is no number or
// beyond 1e9 in size is no setting of any key (sizes, steps, scales).
int32_t SettingInteger(const TXmlNode &Value, int32_t Default);
bool SettingBool(const TXmlNode &Value, bool Default);
double SettingFloat(const TXmlNode &Value, double Default);
template <class N>
int32_t ReadSettingInteger(const N &Node, QByteArrayView Name, int32_t Default)
{
    return SettingInteger(Node.FindNode(Name), Default);
}
template <class N>
bool ReadSettingBool(const N &Node, QByteArrayView Name, bool Default)
{
    return SettingBool(Node.FindNode(Name), Default);
}
template <class N>
double ReadSettingFloat(const N &Node, QByteArrayView Name, double Default)
{
    return SettingFloat(Node.FindNode(Name), Default);
}

// Reads take a node or a TXmlKeyIndex of it (anything with FindNode); writes
// a node or a TXmlKeyWriter.

// The integer of the element when it converts and lies in Min..Max, else Default.
int64_t ValueAsIntRange(const TXmlNode &Value, int64_t Default, int64_t Min, int64_t Max);
template <class N>
int64_t ReadIntRange(const N &Node, QByteArrayView Name, int64_t Default, int64_t Min, int64_t Max)
{
    return ValueAsIntRange(Node.FindNode(Name), Default, Min, Max);
}
// The floating value of the element when it converts and lies in Min..Max,
// else Default (noted, as above).
double ValueAsFloatRange(const TXmlNode &Value, double Default, double Min, double Max);
template <class N>
double ReadFloatRange(const N &Node, QByteArrayView Name, double Default, double Min, double Max)
{
    return ValueAsFloatRange(Node.FindNode(Name), Default, Min, Max);
}
// A colour kept as a plain (signed 32-bit) integer, or as "$" and 8
// hexadecimal digits (the colour form); both read alike.
template <class N>
uint32_t ReadColor(const N &Node, QByteArrayView Name, uint32_t Default)
{
    return uint32_t(SettingInteger(Node.FindNode(Name), int32_t(Default)));
}
template <class N>
uint32_t ReadColorForm(const N &Node, QByteArrayView Name, uint32_t Default)
{
    return ReadColor(Node, Name, Default);
}
template <class N>
void WriteColor(N &Node, QByteArrayView Name, uint32_t Value)
{
    Node.WriteInteger(Name, int32_t(Value));
}
QString ColorFormText(uint32_t Value);
template <class N>
void WriteColorForm(N &Node, QByteArrayView Name, uint32_t Value)
{
    Node.WriteString(Name, ColorFormText(Value));
}

// Lines split at CR LF, CR or LF (an empty text gives no line).
QStringList TextToLines(const QString &Text);
QString LinesToText(const QStringList &Lines);
QStringList ValueAsLines(const TXmlNode &Value, const QStringList &Default);
template <class N>
QStringList ReadLines(const N &Node, QByteArrayView Name, const QStringList &Default = {})
{
    return ValueAsLines(Node.FindNode(Name), Default);
}
template <class N>
void WriteLines(N &Node, QByteArrayView Name, const QStringList &Lines)
{
    Node.WriteString(Name, LinesToText(Lines));
}

// Base64 of the element's own text, broken into lines of 76 characters.
QByteArray ReadBase64(const TXmlNode &Node);
void WriteBase64(TXmlNode &Node, const QByteArray &Data);

// The comma-separated form of a list of lines: items holding a space, comma,
// quote or control character are quoted (quotes doubled); reading also
// splits at unquoted spaces.
QString LinesToCommaText(const QStringList &Lines);
QStringList CommaTextToLines(const QString &Text);

