// Structured binary documents: a tree of named nodes, each holding one typed
// value or a block of raw bytes, saved in the compact "XBS" byte format with
// optional zlib compression and password.
//
// Nodes live in storage owned by their document: a child is created by its
// parent (NodeNew and the Write operations) and removed by Delete, never by
// `delete`. Node names are 8-bit texts (Windows-1251) shared through the
// document's identifier table; text values are UTF-16.
#pragma once

#include "platform/Classes.h"
#include "platform/Events.h"
#include "platform/Variants.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QObject;
class TXBSDoc;
class TXBSNode;
class TXBSDataStream;

// Called while loading after each node is complete; setting Stop ends the load.
using TXBSNodeLoadEvent = TMethod<TXBSNode *, bool &>;

// One node name, shared by all nodes of a document that bear it.
class TXBSIdentObj : public TObject
{
public:
    explicit TXBSIdentObj(const QByteArray &AName);

    const QByteArray &Name() const noexcept { return FName; }
    int32_t Hash() const noexcept { return FHash; }
    // Position in the owning table (kept current as the table changes), -1
    // when the identifier is in no table.
    int Index() const noexcept { return FIndex; }

    // Rotate left by 7, add the unsigned byte, wrapping at 32 bits.
    static int32_t NameHash(QByteArrayView name) noexcept
    {
        uint32_t h = 0;
        for (char c : name)
            h = ((h << 7) | (h >> 25)) + static_cast<uint8_t>(c);
        return static_cast<int32_t>(h);
    }

private:
    friend class TXBSIdentTable;
    QByteArray FName;
    int32_t FHash;
    int FIndex = -1;
};

// The identifier table of one document, sorted: shorter names first, names of
// equal length by their unsigned bytes. Owns its entries.
class TXBSIdentTable : public TObject
{
public:
    explicit TXBSIdentTable(int ACapacity = 20);
    ~TXBSIdentTable() override;
    TXBSIdentTable(const TXBSIdentTable &) = delete;
    TXBSIdentTable &operator=(const TXBSIdentTable &) = delete;

    // Removes every entry, the empty name included.
    void Clear();
    // Copies every entry of Source as a new identifier.
    void Assign(const TXBSIdentTable &Source);
    // The entry with that exact name, inserted at its sorted place when missing.
    TXBSIdentObj *FindIdent(QByteArrayView Ident);
    // The index of that very entry object, -1 when absent.
    int IndexOfIdent(const TXBSIdentObj *Ident) const noexcept;

    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    int Capacity() const noexcept { return FCapacity; }
    TXBSIdentObj *Items(int Index) const;   // EListError outside 0..Count-1

    // Appends without sorting (the order stored in a file is kept as read).
    TXBSIdentObj *Append(const QByteArray &Name);

private:
    friend class TXBSDoc;
    friend struct TXBSReader;
    void Grow();
    void Reserve(int ACount);
    void Renumber(int From) noexcept;
    // Entries removed by Clear or Assign stay alive until the document knows
    // that no node refers to them any more.
    void PurgeRetired() noexcept { FRetired.clear(); }

    std::vector<std::unique_ptr<TXBSIdentObj>> FItems;
    std::vector<std::unique_ptr<TXBSIdentObj>> FRetired;
    int FCapacity = 0;
    std::array<TXBSIdentObj *, 64> FCache{};   // recent lookups by name hash
};

// A node of a structured binary document.
//
// Nodes are kept to one cache line, as a document may hold millions of them:
// a plain node has no virtual table. Clear and Assign called on a document's
// root still run the document's own versions.
class TXBSNode
{
public:
    ~TXBSNode();
    TXBSNode(const TXBSNode &) = delete;
    TXBSNode &operator=(const TXBSNode &) = delete;

    // Appends a new child named AName to AOwner (same as AOwner->NodeNew).
    static TXBSNode *Create(TXBSNode *AOwner, QByteArrayView AName);

    // --- structure -------------------------------------------------------
    TXBSDoc *Doc() const noexcept { return FDoc; }
    TXBSNode *Owner() const noexcept { return FOwner; }
    // Empty for an unnamed node.
    QByteArray Name() const;
    // Enters the name into the document's table; empty makes the node unnamed.
    void SetName(QByteArrayView AName);
    TXBSIdentObj *Ident() const noexcept { return FIdent; }
    int32_t NameHash() const noexcept { return FIdent ? FIdent->Hash() : 0; }

    int Count() const noexcept { return FCount; }
    int RecursiveCount() const;
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    TXBSNode *GetNode(int Index) const;
    TXBSNode *Nodes(int Index) const { return GetNode(Index); }

    TXBSNode *NodeNew(QByteArrayView AName);
    // First child whose name hash equals that of AName (hash only).
    TXBSNode *FindNode(QByteArrayView AName) const noexcept;
    // The same for a name hash already known (TXBSIdentObj::NameHash).
    TXBSNode *FindNodeByHash(int32_t AHash) const noexcept;
    TXBSNode *FindOrCreate(QByteArrayView AName);
    // Removes this node from its parent and frees it with its subtree (nothing
    // for a root: a document belongs to whoever made it).
    void Delete();
    bool DeleteNode(QByteArrayView AName);
    // Frees all children, keeping value and data.
    void NodesClear();
    // Frees all children, makes the value unassigned, empties the data.
    void Clear();
    bool IsEmpty() const noexcept;
    // Clear, then the source's name, value, data and deep copies of its children.
    void Assign(const TXBSNode *Source);
    // Clear, then deep copies of the source's children only.
    void AssignChildren(const TXBSNode *Source);
    // Depth-first, each child before its own children; exact name text.
    TXBSNode *Search(QByteArrayView AName) const;
    // "/"-separated names followed with FindNode.
    TXBSNode *SearchPath(QByteArrayView NodePath) const;

    // --- value and data --------------------------------------------------
    Variant Value() const;
    void SetValue(const Variant &AValue);   // also empties the data
    TVarType VarType() const noexcept { return static_cast<TVarType>(FVType); }
    // The setters below change the value only (the data stays).
    bool AsBool() const;
    void SetAsBool(bool AValue);
    int32_t AsInteger() const;
    void SetAsInteger(int32_t AValue);
    double AsFloat() const;
    void SetAsFloat(double AValue);
    // The value when it is a number of any kind a node holds: integers of
    // every width, single, double, currency and date. Text, Booleans and no
    // value are none. Checks of stored numbers read them here, so that no
    // number passes a check by the type it was stored as.
    bool NumberValue(double &AValue) const noexcept;
    QString AsString() const;   // empty for null and unassigned
    // The text value in place, without a copy; empty unless the value is text.
    QStringView TextView() const noexcept
    {
        return FVType == varUString && FTextLen > 0
                   ? QStringView(reinterpret_cast<const char16_t *>(FText), qsizetype(FTextLen))
                   : QStringView();
    }
    void SetAsString(const QString &AValue);

    int DataSize() const noexcept { return FData ? FData->Size : 0; }
    // Clears the value and copies Count bytes as the data (Count <= 0: empty).
    void SetData(const void *Buffer, int Count);
    // Count must equal DataSize, else EReadError "Invalid data size".
    void GetData(void *Buffer, int Count) const;
    // A new stream over the data (the value becomes unassigned); the caller
    // owns it and freeing it fixes the data's final size.
    std::unique_ptr<TXBSDataStream> GetDataStream();

    // The node as a whole document, its bytes as text through Windows-1251.
    QString DataString() const;
    void SetDataString(const QString &AValue);

    // --- reading children --------------------------------------------------
    bool ReadBool(QByteArrayView Name) const;
    bool ReadBool(QByteArrayView Name, bool Default) const;
    int32_t ReadInteger(QByteArrayView Name) const;
    int32_t ReadInteger(QByteArrayView Name, int32_t Default) const;
    double ReadFloat(QByteArrayView Name) const;
    double ReadFloat(QByteArrayView Name, double Default) const;
    TDateTime ReadDateTime(QByteArrayView Name) const;
    TDateTime ReadDateTime(QByteArrayView Name, TDateTime Default) const;
    QString ReadString(QByteArrayView Name) const;
    QString ReadString(QByteArrayView Name, const QString &Default) const;
    Variant ReadVariant(QByteArrayView Name) const;
    bool ReadData(QByteArrayView Name, void *Buffer, int Count) const;

    bool GetBool(QByteArrayView Name) const { return ReadBool(Name); }
    int32_t GetInt(QByteArrayView Name) const { return ReadInteger(Name); }
    double GetFloat(QByteArrayView Name) const { return ReadFloat(Name); }
    TDateTime GetDate(QByteArrayView Name) const { return ReadDateTime(Name); }
    QString GetStr(QByteArrayView Name) const { return ReadString(Name); }

    // --- writing children (each write appends a new child) -----------------
    void WriteBool(QByteArrayView Name, bool Value);
    void WriteBool(QByteArrayView Name, bool Value, bool Default);
    void WriteInteger(QByteArrayView Name, int32_t Value);
    void WriteInteger(QByteArrayView Name, int32_t Value, int32_t Default);
    void WriteFloat(QByteArrayView Name, double Value);
    void WriteFloat(QByteArrayView Name, double Value, double Default);
    void WriteDateTime(QByteArrayView Name, TDateTime Value);
    void WriteDateTime(QByteArrayView Name, TDateTime Value, TDateTime Default);
    void WriteString(QByteArrayView Name, const QString &Value);
    void WriteString(QByteArrayView Name, const QString &Value, const QString &Default);
    void WriteVariant(QByteArrayView Name, const Variant &Value);
    void WriteData(QByteArrayView Name, const void *Buffer, int Count);

    void SetBool(QByteArrayView Name, bool Value) { WriteBool(Name, Value); }
    void SetInt(QByteArrayView Name, int32_t Value) { WriteInteger(Name, Value); }
    void SetFloat(QByteArrayView Name, double Value) { WriteFloat(Name, Value); }
    void SetDate(QByteArrayView Name, TDateTime Value) { WriteDateTime(Name, Value); }
    void SetStr(QByteArrayView Name, const QString &Value) { WriteString(Name, Value); }

    // --- replacing a child's value (FindOrCreate) ------------------------------
    void OverwriteBool(QByteArrayView Name, bool Value);
    void OverwriteInteger(QByteArrayView Name, int32_t Value);
    void OverwriteFloat(QByteArrayView Name, double Value);
    void OverwriteDateTime(QByteArrayView Name, TDateTime Value);
    void OverwriteString(QByteArrayView Name, const QString &Value);
    // An unassigned Value changes nothing.
    void OverwriteVariant(QByteArrayView Name, const Variant &Value);

    // --- key queries (values compared for equality; callers check for a
    // missing node before asking it) -----------------------------------------
    TXBSNode *QueryNode(const Variant &KeyValue) const;
    TXBSNode *QueryNode(QByteArrayView KeyName, const Variant &KeyValue) const;
    TXBSNode *QueryNewNode(const Variant &KeyValue, QByteArrayView NodeName);
    TXBSNode *QueryNewNode(QByteArrayView KeyName, const Variant &KeyValue, QByteArrayView NodeName);
    Variant QueryValue(const Variant &KeyValue, QByteArrayView Field) const;

    // --- lists of texts ----------------------------------------------------------
    // Clear, then one unnamed child per text.
    void SaveStrings(const QStringList &Strings);
    // Appends the AsString of every child (Strings is not emptied first).
    void LoadStrings(QStringList &Strings) const;

    // --- measures ------------------------------------------------------------------
    // 0 when the two subtrees are equal.
    static int Compare(const TXBSNode *Node1, const TXBSNode *Node2);
    // 1 per node plus DataScale per data byte and per text character, over the subtree.
    int64_t Complexity(int DataScale) const;
    // Appends a readable dump; nothing when LinesLimit > 0 and Xml already
    // holds more than LinesLimit lines.
    void WriteAsXml(QStringList &Xml, const QString &Ident, int LinesLimit) const;

    // --- whole objects by their published properties (see XBSObject) ------------
    void WriteObject(const QByteArray &name, QObject *obj);
    void ReadObject(const QByteArray &name, QObject *obj);

protected:
    // The root node of a document (ADoc is the document itself).
    explicit TXBSNode(TXBSDoc *ADoc);

private:
    friend class TXBSDoc;
    friend class TXBSDataStream;
    friend struct TXBSStore;
    friend struct TXBSReader;
    friend struct TXBSWriter;
    struct ChildTag {};
    TXBSNode(ChildTag, TXBSDoc *ADoc, TXBSNode *AOwner, TXBSIdentObj *AIdent) noexcept;

    // Texts are UTF-16 code units and data are bytes, each either owned (a heap
    // block freed with the node) or kept in the document's storage (loaded or
    // copied nodes), which lives as long as the document's tree.
    enum : uint8_t { nfTextOwned = 1, nfDataOwned = 2, nfItemsOwned = 4 };
    // A data block: its header, then the bytes.
    struct TData
    {
        int32_t Size;
        int32_t Capacity;
        char *Bytes() noexcept { return reinterpret_cast<char *>(this + 1); }
        const char *Bytes() const noexcept { return reinterpret_cast<const char *>(this + 1); }
    };
    TData *NewDataBlock(int Count, bool Owned);
    void ResizeOwnedData(int64_t ACapacity);
    void ClearValue() noexcept;
    void ClearData() noexcept;
    void NoteOwned() noexcept;
    void SetTextOwned(const char16_t *Units, int Len);
    void SetDataOwned(const void *Buffer, int Count);
    void MakeDataOwned();
    void MakeOwned();
    void StoreValue(const Variant &AValue);   // value only
    QString TextValue() const;
    bool ValueEquals(const Variant &KeyValue) const;
    void ReserveItems(int ACount);
    TXBSNode *NewChild(TXBSIdentObj *AIdent);
    TXBSIdentObj *EnterName(QByteArrayView AName);
    bool IsInSubtreeOf(const TXBSNode *Node) const noexcept;
    void CopyValueFrom(const TXBSNode *Source);   // value and data
    void CopyChildren(const TXBSNode *Source);
    void FreeChildren() noexcept;
    static int CompareValues(const TXBSNode *A, const TXBSNode *B);

    TXBSDoc *FDoc;
    TXBSNode *FOwner;
    TXBSIdentObj *FIdent;
    TXBSNode **FItems = nullptr;
    int32_t FCount = 0;
    int32_t FCapacity = 0;
    union {
        int64_t FInt;
        double FDouble;
        const char *FText;
    };
    uint16_t FVType = varEmpty;
    uint8_t FFlags = 0;
    int32_t FTextLen = 0;
    TData *FData = nullptr;
};

struct TXBSStore;

// A document: the root node of its tree, with the identifier table, the byte
// format options and the storage of all its nodes.
class TXBSDoc : public TObject, public TXBSNode
{
public:
    TXBSDoc();
    explicit TXBSDoc(QByteArrayView RootName);
    ~TXBSDoc() override;

    virtual void SaveToStream(TStream &Stream);
    // Reads at the stream's position; an uncompressed document leaves the
    // position right after its last node record.
    virtual void LoadFromStream(TStream &Stream);
    // Written through a temporary file renamed over the old one.
    virtual void SaveToFile(const QString &FileName);
    virtual void LoadFromFile(const QString &FileName);

    // The largest body a compressed document of Compressed bytes (after its
    // header) inflates to: MaxInflateRatio times that, at least MinInflateRoom
    // and at most 2 GB. Deflate allows 1032 to 1, which lets a file of 1 MB
    // take 1 GB; a larger body reads as damaged ("Invalid XBS data: body too
    // large").
    static constexpr size_t MaxInflateRatio = 64;
    static constexpr size_t MinInflateRoom = size_t(64) << 20;
    static size_t MaxInflatedSize(size_t Compressed) noexcept;

    // Removes the root's children, value and data; the table keeps only the
    // root's name. Compress, Password and Version stay.
    virtual void Clear();
    // Clear, take Source's Compress flag when it is a document, copy the tree.
    virtual void Assign(const TXBSNode *Source);

    // The saved bytes as text through Windows-1251, and back.
    QString DataString() const;
    void SetDataString(const QString &AValue);
    QByteArray RawByteStr() const;
    void SetRawByteStr(const QByteArray &AValue);
    // The identifier table alone, scrambled with a fixed key; assigning it
    // makes the next load resolve names against this table.
    QString HeaderDataString() const;
    void SetHeaderDataString(const QString &AValue);

    TXBSIdentTable &IdentTable() noexcept { return *FIdentTable; }
    const TXBSIdentTable &IdentTable() const noexcept { return *FIdentTable; }

    bool Compress() const noexcept { return FCompress; }
    void SetCompress(bool AValue) noexcept { FCompress = AValue; }
    int32_t Version() const noexcept { return FVersion; }
    void SetVersion(int32_t AValue) noexcept { FVersion = AValue; }
    const QByteArray &Password() const noexcept { return FPassword; }
    void SetPassword(const QByteArray &AValue) { FPassword = AValue; }
    bool HeaderLoaded() const noexcept { return FHeaderLoaded; }

    const TXBSNodeLoadEvent &OnNodeLoaded() const noexcept { return FOnNodeLoaded; }
    void SetOnNodeLoaded(const TXBSNodeLoadEvent &AValue) noexcept { FOnNodeLoaded = AValue; }
    const TNotifyEvent &OnQueryPassword() const noexcept { return FOnQueryPassword; }
    void SetOnQueryPassword(const TNotifyEvent &AValue) noexcept { FOnQueryPassword = AValue; }

private:
    friend class TXBSNode;
    friend class TXBSDataStream;
    friend struct TXBSReader;
    friend struct TXBSWriter;
    void ReleaseNodes(bool KeepRoot) noexcept;
    void ResetTree(bool EmptyTable);
    void AssignFrom(const TXBSNode *Source);

    std::unique_ptr<TXBSIdentTable> FIdentTable;
    bool FCompress = false;
    TXBSNodeLoadEvent FOnNodeLoaded;
    int32_t FVersion = 0;
    QByteArray FPassword;
    TNotifyEvent FOnQueryPassword;
    bool FHeaderLoaded = false;
    std::unique_ptr<TXBSStore> FStore;
};

// The first node at or under Node (depth first, a node before its children)
// holding a number (NumberValue) that Bad refuses; null when none. The walk
// keeps its own stack, so a deep tree costs no call depth.
using TStoredNumberCheck = bool (*)(const TXBSNode &Node, double Value);
const TXBSNode *FindStoredNumber(const TXBSNode *Node, TStoredNumberCheck Bad);

// The first number at or under Node stored as a NaN or an infinity, whatever
// its type; null when none. Readers of user bases refuse such a member, as
// no size, place or count of a fitting can be one.
const TXBSNode *FindNonFiniteNumber(const TXBSNode *Node) noexcept;

// A stream whose memory is the data block of one node. Writing past the end
// grows the block in 8192-byte steps; freeing the stream cuts the block to
// the stream's size.
class TXBSDataStream : public TCustomMemoryStream
{
public:
    explicit TXBSDataStream(TXBSNode *ANode);
    ~TXBSDataStream() override;
    TXBSDataStream(const TXBSDataStream &) = delete;
    TXBSDataStream &operator=(const TXBSDataStream &) = delete;

    int64_t Write(const void *buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;
    TXBSNode *Node() const noexcept { return FNode; }

private:
    void GrowTo(int64_t needed);
    TXBSNode *FNode;
};
