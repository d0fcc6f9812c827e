// Option objects kept in XML through their published properties: each
// property is one child element named after it, holding its value as text.
//
// A class declares its members as TXBSObject does (core/XBSObject.h): Q_OBJECT,
// a Q_INVOKABLE default constructor, Q_PROPERTYs that can be read and either
// written or hold an object; a Q_ENUM is stored by its identifier. Values:
// integers as decimal text, characters and 64-bit integers as the decimal text
// of their number, Booleans "true"/"false", doubles with at most 8 significant
// digits and "." as separator, date-times as "yyyy-MM-ddTHH:mm:ss", texts as
// they are; a held TXmlObject writes into its own element, any other kind
// leaves the element empty.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TXmlNode;

class TXmlObject : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE TXmlObject();
    ~TXmlObject() override;

    // Writes every member into the element of its name under Node, found or
    // created (so elements of other names stay).
    virtual void SaveTo(const TXmlNode &Node) const;
    // SetDefaults, then every member whose element exists (exact name). Text
    // that does not convert raises EConvertError ("Cannot convert value to
    // bool", "... to float", the integer message), an integer outside its
    // type raises ERangeError; an unknown enumeration identifier leaves the
    // member as it is. A held TXmlObject without an element gets SetDefaults.
    // With Lenient set, such values keep their defaults instead of raising.
    virtual void LoadFrom(const TXmlNode &Node);
    // Source saved into a temporary document, then loaded from it.
    virtual void Assign(const TXmlObject &Source);
    virtual void SetDefaults();

    // Values that don't convert default instead of raising (files a user may
    // have edited by hand, read at start-up). Applies to held objects too.
    bool Lenient() const noexcept { return FLenient; }
    void SetLenient(bool AValue) noexcept { FLenient = AValue; }

protected:
    bool FLenient = false;
};

// An owning list of TXmlObject items of one class. The list class may name
// its items and its root element in its declaration:
//     Q_CLASSINFO("XmlItem", "Groove")    // default "Item"
//     Q_CLASSINFO("XmlRoot", "Grooves")   // for a file of its own
class TXmlObjList : public TXmlObject
{
    Q_OBJECT
public:
    // Items are made through ItemClass's invokable constructor and must
    // derive from TXmlObject.
    explicit TXmlObjList(const QMetaObject &ItemClass);
    ~TXmlObjList() override;

    // Appends one element per item, in order, named by XmlItem.
    void SaveTo(const TXmlNode &Node) const override;
    // Empties the list, then one item per child element, whatever its name.
    void LoadFrom(const TXmlNode &Node) override;
    void Assign(const TXmlObject &Source) override;
    void SetDefaults() override { Clear(); }

    int Count() const noexcept { return int(FItems.size()); }
    // EListError outside 0..Count-1.
    TXmlObject *Items(int Index) const;
    template <class T>
    T *Item(int Index) const { return static_cast<T *>(Items(Index)); }
    // Takes ownership; EInvalidOperation when the item is not of the list's class.
    TXmlObject *Add(std::unique_ptr<TXmlObject> Item);
    // A new item of the list's class, appended.
    TXmlObject *AddNew();
    void Delete(int Index);
    void Clear() noexcept { FItems.clear(); }

    const QMetaObject &ItemClass() const noexcept { return *FItemClass; }
    QByteArray ItemName() const;   // XmlItem, or "Item"
    QByteArray RootName() const;   // XmlRoot, or empty

private:
    std::unique_ptr<TXmlObject> NewItem() const;

    const QMetaObject *FItemClass;
    std::vector<std::unique_ptr<TXmlObject>> FItems;
};
