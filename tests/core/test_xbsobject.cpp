/*
 * Checks how TXBSObject turns Qt properties into named child nodes of a TXBSDoc and back. The
 * small QObject classes at the top are fixtures, each built around one rule: value kinds,
 * enumerations, inheritance, nested objects, name lookup or cloning. A typical test fills a
 * fixture, calls SaveTo, inspects the child names and value types, then loads the document into a
 * second object, often after a trip through raw bytes. Fixture defaults and test values are chosen
 * to differ, so a check can tell a loaded value from a default or a leftover one. The order of the
 * Q_PROPERTY lines matters, because several tests compare child names as ordered lists. The moc
 * include at the end is needed because the Q_OBJECT classes are defined in a .cpp file.
 */
#include "core/XBSFormat.h"
#include "core/XBSObject.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QVariant>

#include <cmath>
#include <memory>

// ---------------------------------------------------------------------------
// Persistent classes of the tests.

class TPanelParams : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(double Width MEMBER Width)
    Q_PROPERTY(QString Name MEMBER Name)
public:
    // Width has no initialiser, so this call gives it its first value. A virtual call made inside
    // a constructor runs the version of the class under construction, never that of a class
    // derived from it.
    Q_INVOKABLE TPanelParams() { SetDefaults(); }
    void SetDefaults() override
    {
        Width = 0;
        Name = QStringLiteral("panel");
    }
    double Width;
    QString Name;
};

// Shares Width with TPanelParams, adds Depth.
class TBoxParams : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(double Depth MEMBER Depth)
    Q_PROPERTY(double Width MEMBER Width)
public:
    Q_INVOKABLE TBoxParams() { SetDefaults(); }
    void SetDefaults() override
    {
        // Assigning from an object that has no Depth must bring back this 10, so tests set Depth
        // to something else first.
        Depth = 10;
        Width = 20;
    }
    double Depth, Width;
};

class TSideHolder : public TXBSObject
{
    Q_OBJECT
public:
    enum TSide { sptTop, sptBottom, sptLeft };
    Q_ENUM(TSide)
    enum class TSmall : uint8_t { smOne = 1, smTwo = 2 };
    Q_ENUM(TSmall)
    enum TOption { opA = 1, opB = 2 };
    // Makes TOptions a QFlags type over TOption, so a property of this type can hold opA and opB
    // together, unlike the single-valued enumerations above.
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

private:
    // Before and After stand on either side of the enumerations on purpose: when Side fails to
    // load, they show how far loading got. Moving these lines changes what
    // UnknownEnumerationIdentifierFails proves.
    Q_PROPERTY(int Before MEMBER Before)
    Q_PROPERTY(TSide Side MEMBER Side)
    Q_PROPERTY(TSmall Small MEMBER Small)
    Q_PROPERTY(int After MEMBER After)
    Q_PROPERTY(TOptions Options READ GetOptions WRITE SetOptions)

public:
    Q_INVOKABLE TSideHolder() { SetDefaults(); }
    void SetDefaults() override
    {
        // Before and After default to negative numbers that no test stores, so a default is never
        // mistaken for a loaded value.
        Before = -1;
        Side = sptLeft;
        Small = TSmall::smOne;
        After = -2;
        Options = opA;
    }
    int Before;
    TSide Side;
    TSmall Small;
    TOptions GetOptions() const { return Options; }
    void SetOptions(TOptions AValue) { Options = AValue; }
    int After;
    TOptions Options;
};

// Enumerations of every width whose values use the top bit.
class TWideEnums : public TXBSObject
{
    Q_OBJECT
public:
    // 200 needs the eighth bit: taken as a signed byte it would be 200 - 256 = -56, which matches
    // no enumerator, and the identifier could not be found.
    enum class TByte : uint8_t { bLow = 1, bHigh = 200 };
    Q_ENUM(TByte)
    enum class TSigned : int8_t { sNeg = -3, sPos = 3 };
    // The opposite case: -3 taken as an unsigned byte would be 253.
    Q_ENUM(TSigned)
    enum class TWord : uint16_t { wLow = 1, wHigh = 60000 };
    // 60000 taken as a signed 16-bit number would be 60000 - 65536 = -5536.
    Q_ENUM(TWord)
    enum class TLong : uint32_t { lLow = 1, lHigh = 0xF0000000u };
    // 0xF0000000 is above the largest signed 32-bit value, so it becomes negative when held in an
    // int.
    Q_ENUM(TLong)

private:
    Q_PROPERTY(TByte Byte MEMBER Byte)
    Q_PROPERTY(TSigned Signed MEMBER Signed)
    Q_PROPERTY(TWord Word MEMBER Word)
    Q_PROPERTY(TLong Long MEMBER Long)

public:
    Q_INVOKABLE TWideEnums() = default;
    TByte Byte = TByte::bLow;
    TSigned Signed = TSigned::sPos;
    TWord Word = TWord::wLow;
    TLong Long = TLong::lLow;
};

// Every value kind the serialiser tells apart, plus members it must skip.
class TAllKinds : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(int I MEMBER I)
    Q_PROPERTY(uint U MEMBER U)
    Q_PROPERTY(short S MEMBER S)
    Q_PROPERTY(uchar B MEMBER B)
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(float F MEMBER F)
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(QByteArray Ansi MEMBER Ansi)
    Q_PROPERTY(TDateTimeValue Stamp MEMBER Stamp)
    Q_PROPERTY(TTimeValue Time MEMBER Time)
    Q_PROPERTY(QVariant Any MEMBER Any)
    Q_PROPERTY(int ReadOnly READ ReadOnly)
public:
    Q_INVOKABLE TAllKinds() = default;
    // The property has no WRITE and is no object pointer, so saving leaves it out; the expected
    // child list in ValueKindsByMemberType has no entry for it.
    int ReadOnly() const { return 42; }
    int I = 0;
    uint U = 0;
    short S = 0;
    uchar B = 0;
    bool Flag = false;
    double D = 0;
    float F = 0;
    QString Text;
    QByteArray Ansi;
    // Stamp and Time are set from plain doubles just as D is, but their property types make them
    // varDate children instead of varDouble.
    TDateTimeValue Stamp;
    TTimeValue Time;
    QVariant Any;
};

class TWithInt64 : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 Big MEMBER Big)
public:
    Q_INVOKABLE TWithInt64() = default;
    qint64 Big = 1;
};

// A base with a property and a public field, and a class derived from it.
class TBaseParams : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(int BaseProp MEMBER BaseProp)
    Q_PROPERTY(int BaseField MEMBER BaseField DESIGNABLE false)
public:
    // The qualified name spells out that this class's version runs. For a TDerivedParams it runs
    // first, before OwnField and OwnProp have values.
    Q_INVOKABLE TBaseParams() { TBaseParams::SetDefaults(); }
    void SetDefaults() override
    {
        BaseProp = 1;
        BaseField = 2;
    }
    // BaseField is marked DESIGNABLE false, which puts it among the public fields: it is saved and
    // loaded only after SetUsePublicFields(true).
    int BaseProp, BaseField;
};

// OwnField is declared before OwnProp, the reverse of the order in which they are saved, so the
// test can see that public fields form a separate group after the properties.
class TDerivedParams : public TBaseParams
{
    Q_OBJECT
    Q_PROPERTY(int OwnField MEMBER OwnField DESIGNABLE false)
    Q_PROPERTY(int OwnProp MEMBER OwnProp)
public:
    Q_INVOKABLE TDerivedParams() { TDerivedParams::SetDefaults(); }
    void SetDefaults() override
    {
        // Without this call, resetting a derived object would leave BaseProp and BaseField at
        // their old values.
        TBaseParams::SetDefaults();
        OwnField = 3;
        OwnProp = 4;
    }
    int OwnField, OwnProp;
};

// A nested persistent object whose own SaveTo and LoadFrom add to the
// generic behaviour, so that the tests see which of them ran.
class TNestedParams : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER Value)
public:
    Q_INVOKABLE TNestedParams() { SetDefaults(); }
    void SetDefaults() override { Value = 7; }
    void SaveTo(TXBSNode *Node) const override
    {
        // The generic part goes first, so the children come out as Value, then Extra. Extra names
        // no property, so generic loading ignores it.
        TXBSObject::SaveTo(Node);
        Node->WriteInteger("Extra", 99);
    }
    void LoadFrom(TXBSNode *Node) override
    {
        TXBSObject::LoadFrom(Node);
        // Loading from a null node is allowed and means a reset, hence the check before FindNode.
        // The flag is set anew on each call, so it reflects the latest load through this method.
        ExtraLoaded = Node && Node->FindNode("Extra");
    }
    int Value;
    // Not a property, so it is neither saved nor reset by SetDefaults. It stays false as long as
    // this class's own LoadFrom has not run.
    bool ExtraLoaded = false;
};

// A plain QObject with a published property and a public field.
class TPlainObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(int Hidden MEMBER Hidden DESIGNABLE false)
public:
    int Count = 0;
    int Hidden = 0;
};

// The object properties have no WRITE: loading fills the object that the getter returns and does
// not replace it.
class TOwnerParams : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(TNestedParams *Nested READ Nested)
    Q_PROPERTY(TPlainObject *Plain READ Plain)
    Q_PROPERTY(TNestedParams *Empty READ Empty)
    Q_PROPERTY(TNestedParams *FieldObj READ FieldObj DESIGNABLE false)
    Q_PROPERTY(int Level MEMBER Level)
public:
    Q_INVOKABLE TOwnerParams() { SetDefaults(); }
    // Resets Level alone. The nested objects exist by the time the constructor body runs, since
    // their member initialisers come first.
    void SetDefaults() override { Level = 0; }
    TNestedParams *Nested() const { return FNested.get(); }
    TPlainObject *Plain() const { return FPlain.get(); }
    // Stands for an object property that holds no object; saving must still produce a child, but
    // one without a value.
    TNestedParams *Empty() const { return nullptr; }
    TNestedParams *FieldObj() const { return FFieldObj.get(); }
    int Level;

private:
    // The owner keeps its nested objects for its whole life: const fixes the pointer, while the
    // object behind it can still change. Each TOwnerParams creates its own set, so two owners
    // never share one.
    const std::unique_ptr<TNestedParams> FNested = std::make_unique<TNestedParams>();
    const std::unique_ptr<TPlainObject> FPlain = std::make_unique<TPlainObject>();
    const std::unique_ptr<TNestedParams> FFieldObj = std::make_unique<TNestedParams>();
};

// Forgot its invokable constructor.
// Two members whose names have the same hash, as children are found.
class TSameHash : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(double dKOuRq MEMBER First)
    Q_PROPERTY(double Mid MEMBER Mid)
    Q_PROPERTY(double DkOuTo MEMBER Second)
public:
    Q_INVOKABLE TSameHash() = default;
    // First and Second are published as dKOuRq and DkOuTo, the two names that collide; Mid sits
    // between them under a name of its own.
    double First = 0, Mid = 0, Second = 0;
};

class TNoConstructor : public TXBSObject
{
    Q_OBJECT
public:
    // C++ code can call this constructor, but without Q_INVOKABLE the meta-object does not list
    // it, so Clone cannot create a new instance and throws.
    TNoConstructor() = default;
};

// ---------------------------------------------------------------------------

namespace {

// Keeps the stored order and any duplicates, so one comparison checks names, count and order
// together. The node must not be null.
QList<QByteArray> ChildNames(const TXBSNode *node)
{
    QList<QByteArray> names;
    for (int i = 0; i < node->Count(); ++i)
        names << node->GetNode(i)->Name();
    return names;
}

// Saves and reloads a document, so that values are seen as the file keeps them.
std::unique_ptr<TXBSDoc> ThroughFile(TXBSDoc &doc)
{
    auto copy = std::make_unique<TXBSDoc>();
    // The bytes stay in memory; no file is touched. RawByteStr throws if the document holds a
    // value that the format cannot store, such as a 64-bit integer. In calls like
    // ThroughFile(doc).get(), the temporary document lives until the end of the full statement,
    // long enough for LoadFrom.
    copy->SetRawByteStr(doc.RawByteStr());
    return copy;
}

} // namespace

TEST(XBSObject, SavesEveryPropertyAndRestoresIt)
{
    TPanelParams p;
    p.Width = 600.0;
    // The default is "panel", so an empty Name after loading proves that the empty text was stored
    // and read, not skipped.
    p.Name = QString();
    TXBSDoc doc;
    p.SaveTo(&doc);
    ASSERT_EQ(ChildNames(&doc), (QList<QByteArray>{"Width", "Name"}));

    auto loaded = ThroughFile(doc);
    EXPECT_EQ(loaded->FindNode("Width")->VarType(), varDouble);
    // An empty text is stored as empty text (type 8), not as "no value".
    EXPECT_TRUE(loaded->FindNode("Name")->Value().IsString());

    TPanelParams q;
    q.LoadFrom(loaded.get());
    EXPECT_EQ(q.Width, 600.0);
    EXPECT_EQ(q.Name, QString());
}

TEST(XBSObject, LoadingStartsFromDefaults)
{
    TPanelParams p;
    p.Width = 5;
    p.Name = QStringLiteral("changed");
    TXBSDoc empty;
    p.LoadFrom(&empty);
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.Name, QStringLiteral("panel"));

    p.Width = 5;
    p.LoadFrom(nullptr);
    EXPECT_EQ(p.Width, 0);

    // Children that name no member are ignored; missing members default.
    TXBSDoc doc;
    doc.WriteFloat("Width", 3);
    doc.WriteString("Unknown", QStringLiteral("x"));
    // The first load already set Name back to "panel"; without this change the last check would
    // pass even if nothing were reset.
    p.Name = QStringLiteral("changed");
    p.LoadFrom(&doc);
    EXPECT_EQ(p.Width, 3);
    EXPECT_EQ(p.Name, QStringLiteral("panel"));
}

TEST(XBSObject, ValueKindsByMemberType)
{
    TAllKinds a;
    a.I = -5;
    // All 32 bits set: stored as a signed integer this is -1, and converting back to uint gives
    // 0xFFFFFFFF again.
    a.U = 0xFFFFFFFFu;
    a.S = -300;
    // Above 127, so a signed byte would turn it into -56.
    a.B = 200;
    a.Flag = true;
    a.D = 0.1;
    a.F = 1.5f;
    a.Text = QStringLiteral("текст");
    // The bytes are in the ANSI encoding; saving turns them into Unicode text and loading turns
    // them back, so the last check compares bytes with bytes.
    a.Ansi = UnicodeToAnsi(QStringLiteral("Дуб"));
    a.Stamp = 45000.25;
    a.Time = 0.75;
    a.Any = 3;
    TXBSDoc doc;
    a.SaveTo(&doc);

    // The read-only integer is not a member; the variant gets a child without value.
    EXPECT_EQ(ChildNames(&doc), (QList<QByteArray>{"I", "U", "S", "B", "Flag", "D", "F", "Text", "Ansi", "Stamp",
                                                   "Time", "Any"}));
    const struct
    {
        const char *name;
        TVarType type;
    } expected[] = {{"I", varInteger},      {"U", varInteger}, {"S", varInteger},   {"B", varInteger},
                    {"Flag", varBoolean},   {"D", varDouble},  {"F", varDouble},    {"Text", varUString},
                    {"Ansi", varUString},   {"Stamp", varDate}, {"Time", varDate},  {"Any", varEmpty}};
    for (const auto &e : expected)
        EXPECT_EQ(doc.FindNode(e.name)->VarType(), e.type) << e.name;
    EXPECT_EQ(doc.FindNode("U")->AsInteger(), -1);
    EXPECT_EQ(doc.FindNode("Ansi")->AsString(), QStringLiteral("Дуб"));

    TAllKinds b;
    b.LoadFrom(ThroughFile(doc).get());
    EXPECT_EQ(b.I, -5);
    EXPECT_EQ(b.U, 0xFFFFFFFFu);
    EXPECT_EQ(b.S, -300);
    EXPECT_EQ(b.B, 200);
    EXPECT_TRUE(b.Flag);
    // 0.1 has no exact binary form, so equality holds only if the full double survives; a detour
    // through float would give about 0.1000000015.
    EXPECT_EQ(b.D, 0.1);
    EXPECT_EQ(b.F, 1.5f);
    EXPECT_EQ(b.Text, a.Text);
    EXPECT_EQ(b.Ansi, a.Ansi);
    EXPECT_EQ(b.Stamp, 45000.25);
    EXPECT_EQ(b.Time, 0.75);
    EXPECT_FALSE(b.Any.isValid());
}

TEST(XBSObject, NegativeZeroWritesBackTheSameBytes)
{
    // A member holding -0 (as a tiny negative number scaled down gives):
    // what is written reads back and writes again to the same bytes.
    TAllKinds a;
    // The smallest double above zero is about 4.9e-324. The quotient, about -1e-325, is less than
    // half of that, so it rounds to zero and keeps its minus sign.
    a.D = -1e-322 / 1000;
    a.F = -0.0f;
    a.Stamp = -0.0;
    a.Time = -0.0;
    TXBSDoc first;
    a.SaveTo(&first);
    // -0.0 == 0.0 is true, so an ordinary comparison would not notice the sign; signbit does. The
    // sign must already be gone in the saved node.
    for (const char *name : {"D", "F", "Stamp", "Time"})
        EXPECT_FALSE(std::signbit(first.FindNode(name)->AsFloat())) << name;
    TAllKinds b;
    b.LoadFrom(ThroughFile(first).get());
    TXBSDoc second;
    b.SaveTo(&second);
    EXPECT_EQ(second.RawByteStr(), first.RawByteStr());
}

TEST(XBSObject, SixtyFourBitMembersCantBeSavedToAFile)
{
    TWithInt64 o;
    o.Big = 1;
    TXBSDoc doc;
    o.SaveTo(&doc);
    EXPECT_EQ(doc.FindNode("Big")->VarType(), varInt64);
    o.Big = 5;
    // Loads straight from the document in memory, since this one cannot be turned into bytes. Big
    // was set to 5 in between, so the 1 must come from the node.
    o.LoadFrom(&doc);
    EXPECT_EQ(o.Big, 1);
    EXPECT_THROW(doc.RawByteStr(), EWriteError);
}

TEST(XBSObject, EnumerationsByIdentifier)
{
    TSideHolder h;
    h.Side = TSideHolder::sptBottom;
    h.Small = TSideHolder::TSmall::smTwo;
    h.Options = TSideHolder::TOptions(TSideHolder::opA) | TSideHolder::opB;
    TXBSDoc doc;
    h.SaveTo(&doc);
    EXPECT_EQ(doc.FindNode("Side")->AsString(), QStringLiteral("sptBottom"));
    EXPECT_EQ(doc.FindNode("Small")->AsString(), QStringLiteral("smTwo"));
    // A set is no enumeration: its child holds nothing.
    EXPECT_EQ(doc.FindNode("Options")->VarType(), varEmpty);

    TSideHolder g;
    // Three values are in play: opB here, opA | opB in the saved object and opA as the default.
    // Ending with opA shows that the member was reset and that nothing was loaded over it.
    g.Options = TSideHolder::opB;
    g.LoadFrom(ThroughFile(doc).get());
    EXPECT_EQ(g.Side, TSideHolder::sptBottom);
    EXPECT_EQ(g.Small, TSideHolder::TSmall::smTwo);
    EXPECT_EQ(g.Options, TSideHolder::TOptions(TSideHolder::opA));
}

TEST(XBSObject, EnumerationsOfEveryWidthKeepTheirValues)
{
    TWideEnums w;
    w.Byte = TWideEnums::TByte::bHigh;
    w.Signed = TWideEnums::TSigned::sNeg;
    w.Word = TWideEnums::TWord::wHigh;
    w.Long = TWideEnums::TLong::lHigh;
    TXBSDoc doc;
    w.SaveTo(&doc);
    EXPECT_EQ(doc.ReadString("Byte"), QStringLiteral("bHigh"));
    EXPECT_EQ(doc.ReadString("Signed"), QStringLiteral("sNeg"));
    EXPECT_EQ(doc.ReadString("Word"), QStringLiteral("wHigh"));
    EXPECT_EQ(doc.ReadString("Long"), QStringLiteral("lHigh"));

    TWideEnums back;
    back.LoadFrom(ThroughFile(doc).get());
    EXPECT_EQ(back.Byte, TWideEnums::TByte::bHigh);
    EXPECT_EQ(back.Signed, TWideEnums::TSigned::sNeg);
    EXPECT_EQ(back.Word, TWideEnums::TWord::wHigh);
    EXPECT_EQ(back.Long, TWideEnums::TLong::lHigh);
}

TEST(XBSObject, UnknownEnumerationIdentifierFails)
{
    TXBSDoc doc;
    doc.WriteInteger("Before", 5);
    doc.WriteString("Side", QStringLiteral("sptMiddle"));
    doc.WriteInteger("After", 6);
    TSideHolder h;
    // 100 is neither stored nor a default. Afterwards Before is 5 from its child, while After is
    // -2 although its child holds 6: defaults are set for the whole object before the first child
    // is read.
    h.Before = 100;
    h.After = 100;
    try {
        h.LoadFrom(&doc);
        // FAIL records the failure and returns from the test, so the handler below sees just what
        // LoadFrom throws.
        FAIL() << "no error";
    } catch (const EPropertyConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid property element: sptMiddle"));
    }
    // Read before the failure: loaded; after it: defaults.
    EXPECT_EQ(h.Before, 5);
    EXPECT_EQ(h.After, -2);
}

TEST(XBSObject, EnumerationStoredAsNumberFails)
{
    TXBSDoc doc;
    // 1 is the numeric value of sptBottom, yet it is refused: the stored value is looked up as an
    // identifier, here the text "1".
    doc.WriteInteger("Side", 1);
    TSideHolder h;
    try {
        h.LoadFrom(&doc);
        FAIL() << "no error";
    } catch (const EPropertyConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid property element: 1"));
    }
}

TEST(XBSObject, AssignAcrossClassesCopiesSharedNames)
{
    TBoxParams box;
    box.Width = 600;
    box.Depth = 550;
    TPanelParams panel;
    panel.Name = QStringLiteral("old");
    // Width exists in both classes and is copied. Depth has no counterpart here and is dropped,
    // and Name, which the box lacks, falls back to its default instead of keeping "old".
    panel.Assign(&box);
    EXPECT_EQ(panel.Width, 600);
    EXPECT_EQ(panel.Name, QStringLiteral("panel"));

    TBoxParams back;
    back.Depth = 1;
    back.Assign(&panel);
    EXPECT_EQ(back.Width, 600);
    EXPECT_EQ(back.Depth, 10);
}

TEST(XBSObject, SavingTwiceLoadsFirstOccurrence)
{
    TPanelParams p;
    p.Width = 1;
    TXBSDoc doc;
    p.SaveTo(&doc);
    p.Width = 2;
    p.SaveTo(&doc);
    // SaveTo appends and does not replace children of the same name: two saves of two properties
    // give Width, Name, Width, Name.
    EXPECT_EQ(doc.Count(), 4);
    TPanelParams q;
    q.LoadFrom(&doc);
    EXPECT_EQ(q.Width, 1);
}

TEST(XBSObject, MembersFoundAmongManyChildren)
{
    // Other children before the member, around the count a node's children
    // are looked through at once; the first of two occurrences counts.
    for (int others : {0, 61, 62, 100}) {
        // Three children follow the others, so the documents hold 3, 64, 65 and 103 children in
        // turn.
        TXBSDoc doc;
        for (int i = 0; i < others; ++i)
            doc.WriteInteger(QByteArray("Other") + QByteArray::number(i), i);
        doc.WriteFloat("Width", 5);
        doc.WriteString("Name", QStringLiteral("first"));
        doc.WriteFloat("Width", 6);
        TPanelParams p;
        p.LoadFrom(&doc);
        EXPECT_EQ(p.Width, 5) << others;
        EXPECT_EQ(p.Name, QStringLiteral("first")) << others;
    }
}

TEST(XBSObject, MembersOfTheSameNameHashTakeTheFirstChild)
{
    // The rest of the test means nothing unless the two names collide, so it stops here if the
    // hash function ever changes.
    ASSERT_EQ(TXBSIdentObj::NameHash("dKOuRq"), TXBSIdentObj::NameHash("DkOuTo"));
    TSameHash s;
    s.First = 1;
    s.Mid = 2;
    s.Second = 3;
    TXBSDoc doc;
    s.SaveTo(&doc);
    // Children are found by hash: both members read the first of the two.
    TSameHash t;
    t.LoadFrom(&doc);
    EXPECT_EQ(t.First, 1);
    EXPECT_EQ(t.Mid, 2);
    // Saving did write 3 into the third child, but looking up DkOuTo stops at the first child with
    // that hash, dKOuRq, which holds 1.
    EXPECT_EQ(t.Second, 1);
}

TEST(XBSObject, PublicFieldsOnlyWithTheSwitch)
{
    TDerivedParams d;
    TXBSDoc plain;
    d.SaveTo(&plain);
    // Own class first, then the base class.
    EXPECT_EQ(ChildNames(&plain), (QList<QByteArray>{"OwnProp", "BaseProp"}));

    // The order becomes properties of both classes, then public fields of both, with the derived
    // class ahead of its base within each group.
    d.SetUsePublicFields(true);
    d.OwnField = 30;
    d.BaseField = 20;
    TXBSDoc full;
    d.SaveTo(&full);
    EXPECT_EQ(ChildNames(&full), (QList<QByteArray>{"OwnProp", "BaseProp", "OwnField", "BaseField"}));

    TDerivedParams e;
    e.LoadFrom(&full);   // switch off: fields stay at their defaults
    EXPECT_EQ(e.OwnField, 3);
    EXPECT_EQ(e.BaseField, 2);
    // The switch belongs to the object that loads and is not taken from the document, so the
    // reader has to turn it on as well.
    e.SetUsePublicFields(true);
    e.LoadFrom(&full);
    EXPECT_EQ(e.OwnField, 30);
    EXPECT_EQ(e.BaseField, 20);
}

TEST(XBSObject, NestedObjects)
{
    TOwnerParams o;
    o.Nested()->Value = 11;
    o.Plain()->Count = 12;
    o.Plain()->Hidden = 13;
    o.FieldObj()->Value = 14;
    // Set on the owner, it has two effects: FieldObj is included, and the Hidden field of the
    // plain object is saved too.
    o.SetUsePublicFields(true);
    TXBSDoc doc;
    o.SaveTo(&doc);

    // A persistent object saves itself (its own SaveTo adds "Extra"); a plain
    // one gets its members, public fields passed on; no object, no value.
    EXPECT_EQ(ChildNames(&doc), (QList<QByteArray>{"Nested", "Plain", "Empty", "Level", "FieldObj"}));
    EXPECT_EQ(ChildNames(doc.FindNode("Nested")), (QList<QByteArray>{"Value", "Extra"}));
    EXPECT_EQ(ChildNames(doc.FindNode("Plain")), (QList<QByteArray>{"Count", "Hidden"}));
    EXPECT_TRUE(doc.FindNode("Empty")->IsEmpty());
    EXPECT_EQ(ChildNames(doc.FindNode("FieldObj")), (QList<QByteArray>{"Value", "Extra"}));

    TOwnerParams p;
    p.SetUsePublicFields(true);
    p.LoadFrom(ThroughFile(doc).get());
    EXPECT_EQ(p.Nested()->Value, 11);
    EXPECT_TRUE(p.Nested()->ExtraLoaded);   // through its own LoadFrom
    EXPECT_EQ(p.Plain()->Count, 12);
    EXPECT_EQ(p.Plain()->Hidden, 13);
    EXPECT_EQ(p.FieldObj()->Value, 14);
    // Saving and loading differ for such an object: its own SaveTo ran and wrote Extra, but
    // loading does not go through its LoadFrom.
    EXPECT_FALSE(p.FieldObj()->ExtraLoaded);   // a field's object: members only

    // A nested persistent object whose child is missing is reset, not kept.
    TXBSDoc partial;
    partial.WriteInteger("Level", 3);
    p.LoadFrom(&partial);
    EXPECT_EQ(p.Level, 3);
    EXPECT_EQ(p.Nested()->Value, 7);
    EXPECT_EQ(p.FieldObj()->Value, 7);
    EXPECT_EQ(p.Plain()->Count, 12);   // not persistent: nothing resets it
}

TEST(XBSObject, CloneIsAnIndependentCopyOfTheDynamicClass)
{
    TOwnerParams o;
    o.Level = 5;
    o.Nested()->Value = 21;
    // Cloning through a reference to the base shows that the class of the copy comes from the
    // object itself, not from the type of the reference.
    const TXBSObject &base = o;
    std::unique_ptr<TXBSObject> c = base.Clone();
    auto *copy = qobject_cast<TOwnerParams *>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Level, 5);
    EXPECT_EQ(copy->Nested()->Value, 21);
    // Equal values alone would also fit a shared nested object; the different pointers and the
    // change below rule that out.
    EXPECT_NE(copy->Nested(), o.Nested());
    copy->Nested()->Value = 1;
    EXPECT_EQ(o.Nested()->Value, 21);

    TNoConstructor n;
    EXPECT_THROW(n.Clone(), Exception);
}

TEST(XBSObject, AsStringRoundTrip)
{
    TPanelParams p;
    p.Width = 123.5;
    p.Name = QStringLiteral("Фасад");
    const QString text = p.AsString();
    // Parsing the text with a separate document shows that AsString yields the document's own text
    // form, which SetAsString can then read.
    TXBSDoc doc;
    doc.SetDataString(text);
    EXPECT_EQ(doc.ReadFloat("Width"), 123.5);

    TPanelParams q;
    q.SetAsString(text);
    EXPECT_EQ(q.Width, 123.5);
    EXPECT_EQ(q.Name, p.Name);
}

TEST(XBSObject, WriteAndReadObjectUseTheGenericRules)
{
    TXBSDoc doc;
    TPlainObject plain;
    plain.Count = 4;
    plain.Hidden = 5;
    doc.WriteObject("Plain", &plain);
    EXPECT_EQ(ChildNames(doc.FindNode("Plain")), (QList<QByteArray>{"Count"}));   // no public fields

    // The object's own SaveTo is not called.
    TNestedParams nested;
    nested.Value = 8;
    doc.WriteObject("Nested", &nested);
    EXPECT_EQ(ChildNames(doc.FindNode("Nested")), (QList<QByteArray>{"Value"}));

    TPlainObject plain2;
    doc.ReadObject("Plain", &plain2);
    EXPECT_EQ(plain2.Count, 4);
    // Hidden was 5 when written, but no child was made for it, so the new object keeps its initial
    // 0.
    EXPECT_EQ(plain2.Hidden, 0);

    TNestedParams nested2;
    // 1 is neither the stored 8 nor the default 7, so the two reads can be told apart: a child
    // that is present gives 8, and a missing one resets the persistent object to 7.
    nested2.Value = 1;
    doc.ReadObject("Nested", &nested2);
    EXPECT_EQ(nested2.Value, 8);
    EXPECT_FALSE(nested2.ExtraLoaded);
    nested2.Value = 1;
    doc.ReadObject("Missing", &nested2);
    EXPECT_EQ(nested2.Value, 7);
}

#include "test_xbsobject.moc"
