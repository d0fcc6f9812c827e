// The XML document layer of the system: a document with one root element and
// element nodes holding named child values ("<Width>600</Width>"), written as
// UTF-8 with the XML declaration, indented or compact.
//
// Nodes are light handles (like the element they stand for, they stay valid
// as long as the element lives in its document); a default-constructed handle
// is "no node": reading from it gives defaults and writing to it does nothing.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <memory>

class TStream;
class TNativeXml;

enum TXmlFormat : uint8_t {
    xfCompact,    // no whitespace between elements
    xfReadable,   // one element per line, children indented by two spaces;
                  // compact when nested more than 64 levels deep
};

class TXmlNode
{
public:
    TXmlNode() noexcept = default;

    explicit operator bool() const noexcept { return !FNode.empty(); }
    bool Assigned() const noexcept { return !FNode.empty(); }
    friend bool operator==(const TXmlNode &a, const TXmlNode &b) noexcept { return a.FNode == b.FNode; }

    TNativeXml *Document() const noexcept { return FDoc; }
    TXmlNode Parent() const noexcept;

    // Element names are UTF-8.
    QByteArray Name() const;
    void SetName(QByteArrayView AName);

    // --- child elements -----------------------------------------------------
    int NodeCount() const noexcept;
    // EListError "List index out of bounds (%d)" outside 0..NodeCount-1.
    TXmlNode Nodes(int Index) const;
    // Appends a new child element.
    TXmlNode NodeNew(QByteArrayView AName);
    // The first child element of that name, appended when there is none.
    TXmlNode NodeFindOrCreate(QByteArrayView AName);
    // The first child element of that name (direct children only), or no node.
    TXmlNode FindNode(QByteArrayView AName) const noexcept;
    // EListError outside 0..NodeCount-1.
    void NodeDelete(int Index);
    // Removes this element from its parent; the handle becomes empty.
    void Delete() noexcept;
    void DeleteAllNodes() noexcept;
    // Removes children, text and attributes; the name stays.
    void Clear() noexcept;
    // Removes every node more than MaxDepth levels below this element (its
    // children are 1 level below); true when there was any.
    bool CutDeeperThan(int MaxDepth) noexcept;

    // Child elements in order: for (TXmlNode child : node) ...
    class Iterator
    {
    public:
        Iterator(pugi::xml_node n, TNativeXml *doc) noexcept : FNode(n), FDoc(doc) {}
        TXmlNode operator*() const noexcept { return TXmlNode(FNode, FDoc); }
        Iterator &operator++() noexcept
        {
            FNode = FNode.next_sibling();
            while (FNode && FNode.type() != pugi::node_element)
                FNode = FNode.next_sibling();
            return *this;
        }
        bool operator!=(const Iterator &o) const noexcept { return FNode != o.FNode; }

    private:
        pugi::xml_node FNode;
        TNativeXml *FDoc;
    };
    Iterator begin() const noexcept;
    Iterator end() const noexcept { return Iterator(pugi::xml_node(), FDoc); }

    // --- the element's own text --------------------------------------------
    QString ValueAsString() const;
    void SetValueAsString(const QString &AValue);
    // The text as a value by the rules of the named reads below; ADefault
    // when there is no node or the text does not convert.
    double ValueAsFloat(double ADefault = 0) const;
    int32_t ValueAsInteger(int32_t ADefault = 0) const;
    bool ValueAsBool(bool ADefault = false) const;
    // True when the text is a number that no double holds finitely ("NaN",
    // "inf", "-Infinity", 1e999): ValueAsFloat gives the default for it, so
    // a reader that must not put another number in its place asks here.
    // AValue receives NaN or the infinity of the text's sign.
    bool ValueIsNonFinite(double &AValue) const;
    // The text of a value as the named writes below put it.
    void SetValueAsFloat(double AValue);
    void SetValueAsInteger(int32_t AValue);
    void SetValueAsBool(bool AValue);

    // --- named child values ---------------------------------------------------
    // Each value is the text of the first child element of that name (created
    // when missing). A write is skipped when the document's WriteOnDefault is
    // off and the value equals the default. Reads give the default when the
    // element is missing or its text does not convert.
    void WriteFloat(QByteArrayView AName, double AValue, double ADefault = 0);
    double ReadFloat(QByteArrayView AName, double ADefault = 0) const;
    void WriteInteger(QByteArrayView AName, int32_t AValue, int32_t ADefault = 0);
    int32_t ReadInteger(QByteArrayView AName, int32_t ADefault = 0) const;
    // Written "Y"/"N"; read by the first character: T, Y, 1 true; F, N, 0 false.
    void WriteBool(QByteArrayView AName, bool AValue, bool ADefault = false);
    bool ReadBool(QByteArrayView AName, bool ADefault = false) const;
    void WriteString(QByteArrayView AName, const QString &AValue, const QString &ADefault = QString());
    QString ReadString(QByteArrayView AName, const QString &ADefault = QString()) const;

    // --- attributes -------------------------------------------------------------
    // Empty when the attribute is missing.
    QString AttributeByName(QByteArrayView AName) const;
    bool HasAttribute(QByteArrayView AName) const noexcept;
    // Sets the attribute, adding it when missing.
    void AttributeAdd(QByteArrayView AName, const QString &AValue);

    pugi::xml_node Handle() const noexcept { return FNode; }
    // The node of a handle met while walking the tree directly.
    static TXmlNode FromHandle(pugi::xml_node N, TNativeXml *Doc = nullptr) noexcept { return TXmlNode(N, Doc); }

private:
    friend class TNativeXml;
    TXmlNode(pugi::xml_node n, TNativeXml *doc) noexcept : FNode(n), FDoc(doc) {}
    bool SkipDefault(bool isDefault) const noexcept;
    void WriteText(QByteArrayView AName, const QByteArray &utf8);
    // Replaces the element's own text.
    void SetText(const QByteArray &utf8);
    // Text of the named child, null when it is missing.
    const char *ChildText(QByteArrayView AName) const noexcept;

    pugi::xml_node FNode;
    TNativeXml *FDoc = nullptr;
};

// Depth of the deepest node below Node (Node itself 0), counted without
// recursion, stopping once Limit is passed.
int XmlTreeDepth(pugi::xml_node Node, int Limit);

class TNativeXml
{
public:
    // An empty document whose root element is named ARootName.
    explicit TNativeXml(QByteArrayView ARootName = "root");
    ~TNativeXml();
    TNativeXml(const TNativeXml &) = delete;
    TNativeXml &operator=(const TNativeXml &) = delete;

    TXmlNode Root() noexcept;
    // Empties the document, keeping an empty root element of the same name.
    void Clear();

    // Loading replaces the document. A missing file raises EFOpenError;
    // text that is not a well-formed document with a root element raises
    // EReadError, and the document is then cleared.
    void LoadFromFile(const QString &AFileName);
    void LoadFromStream(TStream &AStream);   // from the stream's position to its end
    void LoadFromBytes(const QByteArray &AData);
    // The file is written to a temporary file and renamed over the old one.
    void SaveToFile(const QString &AFileName);
    void SaveToStream(TStream &AStream);
    QByteArray SaveToBytes();

    // When off, named values equal to their defaults are not written.
    bool WriteOnDefault() const noexcept { return FWriteOnDefault; }
    void SetWriteOnDefault(bool AValue) noexcept { FWriteOnDefault = AValue; }
    TXmlFormat XmlFormat() const noexcept { return FXmlFormat; }
    void SetXmlFormat(TXmlFormat AValue) noexcept { FXmlFormat = AValue; }
    // Significant digits of written floating-point values (1..15).
    int FloatSignificantDigits() const noexcept { return FFloatSignificantDigits; }
    void SetFloatSignificantDigits(int AValue) noexcept;
    // When on, floating-point values are written in plain decimal notation
    // (still rounded to the significant digits, no trailing zeros) and never
    // in exponent form.
    bool FloatNoExponent() const noexcept { return FFloatNoExponent; }
    void SetFloatNoExponent(bool AValue) noexcept { FFloatNoExponent = AValue; }

private:
    void EnsureRoot(QByteArrayView ARootName);
    static unsigned LoadOptions() noexcept;
    // Raises EReadError (and empties the document) unless the parse gave one root.
    void CheckLoaded(const pugi::xml_parse_result &res, const QByteArray &rootName);

    pugi::xml_document FDoc;
    bool FWriteOnDefault = true;
    TXmlFormat FXmlFormat = xfReadable;
    int FFloatSignificantDigits = 8;
    bool FFloatNoExponent = false;
};

// AValue rounded to Digits significant digits in plain decimal notation with a
// point: no exponent, no trailing zeros, "0" for zero.
QByteArray FloatToPlainDecimal(double AValue, int Digits);
