// Persistent objects: settings and parameter objects whose state is their set
// of published properties, written into a node of a structured binary
// document as one child per member and read back the same way. Copying
// (Assign, Clone) and the text form (AsString) go through that serialisation.
//
// How a class declares its members (Qt's meta-object system):
// - Every persistent class has Q_OBJECT and one line
//       Q_INVOKABLE TMyParams();
//   its virtual constructor, through which Clone (and whoever creates objects
//   by class) makes an object of the dynamic class.
// - A published property is a Q_PROPERTY that can be read and either written
//   or holds an object (a pointer to a QObject subclass, usually READ-only and
//   created by the constructor). Members are stored in this order: the class's
//   own properties in declaration order, then its base class's, up the tree.
// - A public field is a Q_PROPERTY marked DESIGNABLE false (normally with
//   MEMBER). Public fields are stored only when UsePublicFields is set, after
//   all properties, in the same class order.
// - Values by C++ type: bool as Boolean; integers up to 32 bits as a 32-bit
//   integer; a Q_ENUM as its identifier text (a Q_FLAG, being a set, gets a
//   child without value); double and float as a double; TDateTimeValue and
//   TTimeValue as a date-time; QString as text and QByteArray as 8-bit text
//   (Windows-1251); 64-bit integers and characters as a 64-bit integer, which
//   the document format can't save; any other type as a child without value.
//   An enum property without Q_ENUM raises an Exception when saved or loaded
//   (its identifiers would be lost). moc can't generate MEMBER access for a
//   Q_FLAG type: declare such properties with READ and WRITE.
// - An object member that holds no object is written as a child without value
//   and skipped when loading.
#pragma once

#include "platform/Events.h"
#include "platform/SysUtils.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

class TXBSNode;

// A published double that is stored as a date-time (an OLE Automation date).
// Converts to and from TDateTime, so the class uses it as one.
struct TDateTimeValue
{
    TDateTime Value = 0;
    TDateTimeValue() = default;
    TDateTimeValue(TDateTime AValue) : Value(AValue) {}
    operator TDateTime() const { return Value; }
};

// A published time of day (the fraction of a day), stored as a date-time too.
struct TTimeValue
{
    TDateTime Value = 0;
    TTimeValue() = default;
    TTimeValue(TDateTime AValue) : Value(AValue) {}
    operator TDateTime() const { return Value; }
};

Q_DECLARE_METATYPE(TDateTimeValue)
Q_DECLARE_METATYPE(TTimeValue)

class TXBSObject : public QObject, public TObject
{
    Q_OBJECT
public:
    Q_INVOKABLE TXBSObject();
    ~TXBSObject() override;

    // Appends the persisted members to Node as children. Node is not emptied
    // first: callers pass a fresh node.
    virtual void SaveTo(TXBSNode *Node) const;
    // SetDefaults, then the members found among Node's children (by name
    // hash, first occurrence). Node may be null: then only the defaults,
    // nested persistent objects reset as well.
    virtual void LoadFrom(TXBSNode *Node);
    // Copies by saving Source into a temporary document and loading from it:
    // between classes, members of equal name are copied, the rest defaulted.
    // A null Source leaves the defaults.
    virtual void Assign(const TXBSObject *Source);
    // Resets every member to its default; empty here.
    virtual void SetDefaults();

    // A new object of the same dynamic class (virtual constructor) assigned
    // from this one; nested objects are never shared. Raises Exception when
    // the class can't be created through its meta-object.
    std::unique_ptr<TXBSObject> Clone() const;
    // Whether both objects store the same: each is saved into a fresh node
    // of that name and the nodes are compared. Two nulls are equal.
    static bool StoredEqual(const TXBSObject *A, const TXBSObject *B, const char *NodeName = "Node");

    bool UsePublicFields() const noexcept { return FUsePublic; }
    void SetUsePublicFields(bool AValue) noexcept { FUsePublic = AValue; }

    // The object saved into a new document, the document's bytes as text
    // through Windows-1251; assigning loads such a text through LoadFrom.
    QString AsString() const;
    void SetAsString(const QString &AValue);

protected:
    bool FUsePublic = false;
};
