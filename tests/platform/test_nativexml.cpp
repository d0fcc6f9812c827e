/*
 * Builds XML documents in memory, writes them out and reads them back, checking both the exact
 * text and the values the nodes return. A TNativeXml holds the tree and its settings, such as
 * layout and float digits, while TXmlNode values act as handles on elements in it. Most tests
 * write through the root node and read through the same node. The later ones pass the document
 * through a stream, a byte array or a file into a second TNativeXml. The last tests use very deep
 * nesting to check that removal and indentation don't depend on the depth.
 */
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace {

// Saves in the layout the document is set to at that moment. The declaration check is not fatal,
// so on a mismatch the same number of bytes is still cut off and the caller's comparison fails as
// well.
QByteArray Body(TNativeXml &doc)
{
    // The bytes after the declaration.
    QByteArray b = doc.SaveToBytes();
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    EXPECT_TRUE(b.startsWith(decl));
    return b.mid(decl.size());
}

TEST(NativeXml, ReadableAndCompactLayouts)
{
    TNativeXml doc("Settings");
    TXmlNode main = doc.Root().NodeNew("Main");
    main.WriteInteger("Width", 600);
    main.WriteString("Name", QStringLiteral("Дверь"));
    doc.Root().NodeNew("Empty");
    // The readable layout indents two spaces a level, puts a space before the slash of an empty
    // element and ends with a line break. The compact one has none of these.
    EXPECT_EQ(Body(doc), QByteArray("\n<Settings>\n  <Main>\n    <Width>600</Width>\n    <Name>Дверь</Name>\n"
                                    "  </Main>\n  <Empty />\n</Settings>\n"));
    doc.SetXmlFormat(xfCompact);
    EXPECT_EQ(Body(doc), QByteArray("<Settings><Main><Width>600</Width><Name>Дверь</Name></Main><Empty/></Settings>"));
}

TEST(NativeXml, FloatTextHasLimitedSignificantDigits)
{
    // Eight significant digits is the default. 123456789 has nine, so it is rounded to 1.2345679
    // and takes an exponent, while 12345678 just fits and stays plain.
    struct {
        double Value;
        const char *Text;
    } const cases[] = {
        {1.0 / 3, "0.33333333"}, {0, "0"}, {-2.5, "-2.5"}, {1e20, "1E20"}, {-1.5e-7, "-1.5E-7"},
        {123456789.0, "1.2345679E8"}, {12345678.0, "12345678"}, {600, "600"},
    };
    TNativeXml doc;
    for (const auto &c : cases) {
        doc.Root().WriteFloat("v", c.Value);
        EXPECT_EQ(doc.Root().FindNode("v").ValueAsString(), QString::fromLatin1(c.Text)) << c.Value;
    }
    // With two digits, 1/3 becomes 0.33 at the next write.
    doc.SetFloatSignificantDigits(2);
    doc.Root().WriteFloat("v", 1.0 / 3);
    EXPECT_EQ(doc.Root().ReadString("v"), QStringLiteral("0.33"));
}

TEST(NativeXml, NamedValuesOverwriteTheirElement)
{
    TNativeXml doc;
    TXmlNode r = doc.Root();
    r.WriteInteger("A", 1);
    r.WriteInteger("A", 2);
    EXPECT_EQ(r.NodeCount(), 1);
    EXPECT_EQ(r.ReadInteger("A"), 2);
}

TEST(NativeXml, WriteOnDefaultOffLeavesDefaultsOut)
{
    TNativeXml doc;
    // With this off, a value equal to its default makes no element. The default is the last
    // argument where given, so 5 with default 5 is left out and 4 with default 5 is written.
    doc.SetWriteOnDefault(false);
    TXmlNode r = doc.Root();
    r.WriteFloat("F", 0);
    r.WriteInteger("I", 5, 5);
    r.WriteBool("B", false);
    r.WriteString("S", QString());
    EXPECT_EQ(r.NodeCount(), 0);
    r.WriteFloat("F", 0.5);
    r.WriteInteger("I", 4, 5);
    r.WriteBool("B", true);
    r.WriteString("S", QStringLiteral("x"));
    EXPECT_EQ(r.NodeCount(), 4);

    TNativeXml all;   // writes defaults unless told otherwise
    all.Root().WriteFloat("F", 0);
    EXPECT_EQ(all.Root().ReadString("F"), QStringLiteral("0"));
}

TEST(NativeXml, ReadersFallBackToDefaults)
{
    TNativeXml doc;
    TXmlNode r = doc.Root();
    // A comma is accepted as the decimal separator, whatever the writer itself uses.
    r.WriteString("comma", QStringLiteral("1,5"));
    r.WriteString("junk", QStringLiteral("abc"));
    // A dollar sign marks hexadecimal: 1 * 16 + 15 = 31.
    r.WriteString("hex", QStringLiteral("$1F"));
    r.WriteString("exp", QStringLiteral("2.5E-3"));
    EXPECT_DOUBLE_EQ(r.ReadFloat("comma"), 1.5);
    EXPECT_DOUBLE_EQ(r.ReadFloat("exp"), 0.0025);
    // Text that is present but not a number gives the caller's default, just as a missing element
    // does.
    EXPECT_EQ(r.ReadFloat("junk", 7), 7);
    EXPECT_EQ(r.ReadFloat("missing"), 0);
    EXPECT_EQ(r.ReadFloat("missing", -1), -1);
    EXPECT_EQ(r.ReadInteger("hex"), 31);
    EXPECT_EQ(r.ReadInteger("junk", 9), 9);
    EXPECT_EQ(r.ReadInteger("missing"), 0);
    EXPECT_EQ(r.ReadString("missing", QStringLiteral("d")), QStringLiteral("d"));
}

TEST(NativeXml, BooleansByFirstCharacter)
{
    struct {
        const char *Text;
        int Expected;   // -1: the default
    } const cases[] = {
        {"Y", 1}, {"yes", 1}, {"T", 1}, {"true", 1}, {"1", 1}, {"N", 0},  {"no", 0},
        {"F", 0}, {"false", 0}, {"0", 0}, {"", -1},  {"x", -1}, {"2", -1},
    };
    TNativeXml doc;
    TXmlNode r = doc.Root();
    for (const auto &c : cases) {
        r.WriteString("b", QString::fromLatin1(c.Text));
        // Both defaults are tried, so that a text which falls back can be told from one with a
        // fixed answer. For "2" the result must follow def, for "no" it must not.
        for (bool def : {false, true}) {
            const bool expected = c.Expected < 0 ? def : c.Expected == 1;
            EXPECT_EQ(r.ReadBool("b", def), expected) << c.Text;
        }
    }
    r.WriteBool("w", true);
    EXPECT_EQ(r.ReadString("w"), QStringLiteral("Y"));
    r.WriteBool("w", false);
    EXPECT_EQ(r.ReadString("w"), QStringLiteral("N"));
}

TEST(NativeXml, ChildElementsAndAttributes)
{
    TNativeXml doc;
    TXmlNode r = doc.Root();
    TXmlNode a = r.NodeNew("A");
    r.NodeNew("B").NodeNew("Deep");
    r.NodeNew("A").SetValueAsString(QStringLiteral("second"));
    EXPECT_EQ(r.NodeCount(), 3);
    // Two handles compare equal when they stand for the same element.
    EXPECT_EQ(r.FindNode("A"), a);                  // the first of that name
    EXPECT_FALSE(r.FindNode("Deep"));               // direct children only
    // The count of 1 is the child Deep, which shows that the existing B was found and no new one
    // made.
    EXPECT_EQ(r.NodeFindOrCreate("B").NodeCount(), 1);
    EXPECT_EQ(r.NodeFindOrCreate("C").Name(), QByteArray("C"));
    EXPECT_EQ(r.NodeCount(), 4);
    // Four children make 0 to 3 the valid indexes, so both neighbours of that range must raise.
    EXPECT_THROW(r.Nodes(4), EListError);
    EXPECT_THROW(r.Nodes(-1), EListError);
    EXPECT_THROW(r.NodeDelete(4), EListError);

    QByteArray names;
    for (TXmlNode n : r)
        names += n.Name();
    EXPECT_EQ(names, QByteArray("ABAC"));

    r.NodeDelete(0);
    EXPECT_EQ(r.Nodes(0).Name(), QByteArray("B"));
    EXPECT_EQ(r.Nodes(0).Parent(), r);

    // The handle is taken again because its first element has just been deleted. B, A and C
    // remain, and index 1 is the A holding "second".
    a = r.Nodes(1);
    a.AttributeAdd("Name", QStringLiteral("Полка"));
    a.AttributeAdd("Name", QStringLiteral("Шкаф"));   // replaces
    EXPECT_EQ(a.AttributeByName("Name"), QStringLiteral("Шкаф"));
    EXPECT_TRUE(a.HasAttribute("Name"));
    EXPECT_TRUE(a.AttributeByName("Other").isEmpty());
    EXPECT_EQ(a.ValueAsString(), QStringLiteral("second"));
    // Clear drops the attributes and the text, but the element stays in its parent.
    a.Clear();
    EXPECT_FALSE(a.HasAttribute("Name"));
    EXPECT_TRUE(a.ValueAsString().isEmpty());

    r.DeleteAllNodes();
    EXPECT_EQ(r.NodeCount(), 0);
}

TEST(NativeXml, MissingNodeIsHarmless)
{
    // A default-constructed handle stands for no element. Reads give the default, writes do
    // nothing and NodeNew returns another empty handle, so chained calls need no check in between.
    TXmlNode none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.NodeCount(), 0);
    EXPECT_EQ(none.ReadFloat("x", 2), 2);
    none.WriteFloat("x", 1);
    EXPECT_FALSE(none.NodeNew("y"));
    EXPECT_FALSE(none.FindNode("y"));
}

TEST(NativeXml, RoundTripThroughStreamKeepsTextsAndLineEnds)
{
    TNativeXml doc("Doc");
    // XML parsers turn a literal CR LF into a single LF, so the carriage returns survive only if
    // the writer escapes them.
    doc.Root().WriteString("Recent", QStringLiteral("a.ddf\r\nб.ddf\r\n"));
    doc.Root().WriteString("Esc", QStringLiteral("<&>\"'"));
    TMemoryStream ms;
    doc.SaveToStream(ms);

    TNativeXml back;
    // Saving left the position behind the written text.
    ms.SetPosition(0);
    back.LoadFromStream(ms);
    EXPECT_EQ(back.Root().Name(), QByteArray("Doc"));
    EXPECT_EQ(back.Root().ReadString("Recent"), QStringLiteral("a.ddf\r\nб.ddf\r\n"));
    EXPECT_EQ(back.Root().ReadString("Esc"), QStringLiteral("<&>\"'"));
}

TEST(NativeXml, DamagedInputRaisesReadErrorAndClears)
{
    // In order: nothing at all, a wrong closing tag, no element, a declaration without a root, and
    // two roots. After each failure the root keeps its name but loses its children, so no
    // half-read tree remains.
    const QByteArray bad[] = {"", "<a><b></a>", "just text", "<?xml version=\"1.0\"?>", "<a></a><b></b>"};
    for (const QByteArray &b : bad) {
        TNativeXml doc("Keep");
        doc.Root().WriteInteger("x", 1);
        EXPECT_THROW(doc.LoadFromBytes(b), EReadError) << b.constData();
        EXPECT_EQ(doc.Root().Name(), QByteArray("Keep"));
        EXPECT_EQ(doc.Root().NodeCount(), 0);
    }
}

TEST(NativeXml, FilesAreReplacedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("Settings.xml"));
    TNativeXml doc("Settings");
    doc.Root().WriteFloat("Scale", 1.25);
    doc.SaveToFile(name);
    doc.Root().WriteFloat("Scale", 2.5);
    doc.SaveToFile(name);
    // A leftover temporary or backup file from the second save would show up in this list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Settings.xml")});

    TNativeXml back;
    back.LoadFromFile(name);
    EXPECT_DOUBLE_EQ(back.Root().ReadFloat("Scale"), 2.5);
    EXPECT_THROW(back.LoadFromFile(dir.filePath(QStringLiteral("missing.xml"))), EStreamError);
}

// Elements nested Depth deep under <Root><Deep>, each "<a>" holding the next.
QByteArray Nested(int Depth)
{
    QByteArray b = "<Root><Deep>";
    // A level costs 7 bytes, 3 to open and 4 to close. For a million levels that is about 7 MB,
    // reserved once instead of grown step by step.
    b.reserve(Depth * 7 + 40);
    for (int i = 0; i < Depth; ++i)
        b += "<a>";
    b += "x";
    for (int i = 0; i < Depth; ++i)
        b += "</a>";
    return b + "</Deep><Flat>1</Flat></Root>";
}

TEST(NativeXml, DeeplyNestedElementsAreRemovedWithoutRecursion)
{
    // Deep enough to overflow the stack of a removal that recurses.
    const QByteArray deep = Nested(1000000);
    const struct
    {
        const char *Name;
        std::function<void(TNativeXml &)> Remove;
    } cases[] = {
        {"Clear", [](TNativeXml &d) { d.Root().Clear(); }},
        {"DeleteAllNodes", [](TNativeXml &d) { d.Root().DeleteAllNodes(); }},
        {"Delete", [](TNativeXml &d) { d.Root().FindNode("Deep").Delete(); }},
        {"NodeDelete", [](TNativeXml &d) { d.Root().NodeDelete(0); }},
        {"Clear of a node inside", [](TNativeXml &d) { d.Root().FindNode("Deep").Nodes(0).Clear(); }},
        {"Load over it", [](TNativeXml &d) { d.LoadFromBytes("<Root/>"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TNativeXml doc;
        doc.LoadFromBytes(deep);
        c.Remove(doc);
        // Had the nesting survived, the text would be about 7 MB. What may remain is the
        // declaration, the root and a few short elements.
        EXPECT_LT(doc.SaveToBytes().size(), 200);
    }
}

TEST(NativeXml, IndentationStaysBoundedWhateverTheDepth)
{
    TNativeXml doc;
    doc.LoadFromBytes(Nested(3000));
    doc.SetXmlFormat(xfReadable);
    const QByteArray readable = doc.SaveToBytes();
    doc.SetXmlFormat(xfCompact);
    const QByteArray compact = doc.SaveToBytes();
    // Indenting by depth would need some 9 MB here.
    EXPECT_LT(readable.size(), 2 * compact.size());
    TNativeXml back;
    back.LoadFromBytes(readable);
    back.SetXmlFormat(xfCompact);
    // Indentation must not become part of the content. If it were read back as text, the two
    // compact forms would differ.
    EXPECT_EQ(back.SaveToBytes(), compact);
}

} // namespace
