/*
 * These tests pin down the byte layout and the behaviour of a tree document whose nodes carry a
 * name, a value or raw data, and children. A saved document is four magic bytes, a flags byte (1
 * compressed, 2 password), a table of names, then one record per node with the parent before its
 * children: name index, child count, type byte, payload. The tests either build the expected bytes
 * with Bytes and compare them, or save with RawByteStr and load the result into a second document
 * with SetRawByteStr. Because an unassigned value loads as null, a built tree usually goes through
 * AsLoaded before Compare sees it next to a loaded one. The later tests feed cut, false or very
 * deep input and check which exception comes and what part of the tree remains.
 */
#include "core/XBSFormat.h"

#include "XBSBytes.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <zlib.h>

namespace {

QByteArray Saved(const TXBSDoc &doc)
{
    return doc.RawByteStr();
}

// The record bytes of a document saved without password: after the table.
QByteArray Records(const TXBSDoc &doc)
{
    QByteArray all = Saved(doc);
    // Past the four magic bytes and the flags byte. With a table of just the empty name, the
    // records start at 5 + 4 + 4 = 13. This works on uncompressed documents only, since
    // compression packs everything from here on.
    int pos = 5;
    int32_t n;
    // Copied rather than cast, because the position after names of odd length is not aligned for
    // an int32.
    std::memcpy(&n, all.constData() + pos, 4);
    pos += 4;
    for (int i = 0; i < n; ++i) {
        int32_t len;
        std::memcpy(&len, all.constData() + pos, 4);
        pos += 4 + len;
    }
    return all.mid(pos);
}

std::unique_ptr<TXBSDoc> Reloaded(const TXBSDoc &doc)
{
    // The copy gets no password, so a protected document would come back as its chain of first
    // children only. Callers pass unprotected ones.
    auto copy = std::make_unique<TXBSDoc>();
    copy->SetRawByteStr(doc.RawByteStr());
    return copy;
}

// A node's subtree as it reads back from the file: unassigned values come
// back as null, so this is what a loaded tree is compared with.
std::unique_ptr<TXBSDoc> AsLoaded(const TXBSNode *node)
{
    // Assign takes the subtree with its root name but leaves the password behind, so the reload
    // inside Reloaded is never stopped by a password check, even when the node comes from a
    // protected document.
    TXBSDoc copy;
    copy.Assign(node);
    return Reloaded(copy);
}

// A document exercising every value kind, data, nesting and repeated names.
void FillSample(TXBSDoc &doc)
{
    doc.SetName("Library");
    // The three integers cover both stored widths: 3 fits one unsigned byte, while 100000 and -5
    // need four bytes.
    doc.WriteInteger("Version", 3);
    doc.WriteInteger("Big", 100000);
    doc.WriteInteger("Neg", -5);
    doc.WriteBool("On", true);
    // False equals the usual default and would be skipped. Naming true as the default makes the
    // node appear.
    doc.WriteBool("Off", false, true);
    doc.WriteFloat("Width", 600.5);
    doc.WriteDateTime("When", 45000.25);
    doc.WriteString("Caption", QStringLiteral("Дверь"));
    // Created by hand, because WriteString leaves out an empty text when no other default is
    // given.
    doc.NodeNew("Empty")->SetAsString(QString());
    doc.NodeNew("Null")->SetValue(Variant::Null());
    // The length is passed as 4 since the data starts with a zero byte, and the literal's own
    // closing zero must not be stored.
    const char raw[] = "\x00\x01\x02\xFF";
    doc.WriteData("Raw", raw, 4);
    TXBSNode *doors = doc.NodeNew("Doors");
    for (int i = 0; i < 5; ++i) {
        TXBSNode *d = doors->NodeNew("Door");
        d->WriteInteger("Id", i + 1);
        d->WriteString("Name", QStringLiteral("door %1").arg(i));
        // At i = 0 this writes 0.0, which still makes a node: WriteFloat without a default skips
        // nothing.
        d->NodeNew("Profile")->NodeNew("Section")->WriteFloat("R", i * 0.5);
    }
}

} // namespace

// ===========================================================================
// Exact bytes

TEST(XBSFormat, NewDocumentSavesAsEmptyNameTableAndOneNullRecord)
{
    TXBSDoc doc;
    // The unnamed root stores index -1 and not the index of the empty name that stands in the
    // table. No children and type 0 complete its nine bytes.
    const QByteArray expected = Bytes().header().table({QByteArray()}).record(-1, 0, 0);
    EXPECT_EQ(Saved(doc).toHex(' '), expected.toHex(' '));
}

// The stored width follows the number and not the type of the variant: 0 to 255 takes type 3 and
// one byte, other values here take type 4 and four bytes. An int16 of 200 therefore comes back as
// a byte, and the unsigned 0xFFFFFFFF comes back as -1, because the four bytes are read as signed.
TEST(XBSFormat, IntegerValuesChooseOneOrFourBytes)
{
    struct Case
    {
        Variant value;
        QByteArray payload;   // type byte and payload
        TVarType readBack;
        int32_t asInteger;
    };
    const std::vector<Case> cases = {
        {Variant(int32_t(0)), Bytes().u8(3).u8(0), varByte, 0},
        {Variant(int32_t(255)), Bytes().u8(3).u8(255), varByte, 255},
        {Variant(int32_t(256)), Bytes().u8(4).i32(256), varInteger, 256},
        {Variant(int32_t(-1)), Bytes().u8(4).i32(-1), varInteger, -1},
        {Variant(int16_t(200)), Bytes().u8(3).u8(200), varByte, 200},
        {Variant(uint32_t(0xFFFFFFFFu)), Bytes().u8(4).i32(-1), varInteger, -1},
        {Variant(uint8_t(7)), Bytes().u8(3).u8(7), varByte, 7},
    };
    for (const Case &c : cases) {
        TXBSDoc doc;
        doc.SetValue(c.value);
        // Only the first 8 bytes of the root record, index and child count, are taken from the
        // builder. The case supplies the type byte itself, so left(8) drops the builder's type 0.
        EXPECT_EQ(Records(doc).toHex(' '), (Bytes().record(-1, 0, 0).b.left(8) + c.payload).toHex(' '))
            << c.value.AsString().toStdString();
        auto back = Reloaded(doc);
        EXPECT_EQ(back->VarType(), c.readBack);
        EXPECT_EQ(back->AsInteger(), c.asInteger);
    }
}

// Booleans live in the type byte alone (1 false, 2 true) and so does empty text (8). Singles,
// doubles and currency all become type 5 and read back as double, while a date keeps its own type
// 9.
TEST(XBSFormat, ValueKindsRoundTripWithTheirTypeBytes)
{
    struct Case
    {
        Variant value;
        int type;
        TVarType readBack;
    };
    const std::vector<Case> cases = {
        {Variant(false), 1, varBoolean},
        {Variant(true), 2, varBoolean},
        {Variant(1.5), 5, varDouble},
        {Variant(2.5f), 5, varDouble},
        {Variant::FromCurrencyScaled(12345), 5, varDouble},
        {Variant::FromDateTime(45000.5), 9, varDate},
        {Variant(QStringLiteral("ab")), 6, varUString},
        {Variant(QString()), 8, varUString},
        {Variant::Null(), 0, varNull},
        {Variant(), 0, varNull},
    };
    for (const Case &c : cases) {
        TXBSDoc doc;
        doc.SetValue(c.value);
        // Offset 8 is the type byte of the root record, after the 4 bytes of name index and 4 of
        // child count.
        EXPECT_EQ(uint8_t(Records(doc).at(8)), c.type) << c.value.AsString().toStdString();
        auto back = Reloaded(doc);
        EXPECT_EQ(back->VarType(), c.readBack);
        // Null and unassigned both load as null, so an unassigned original could not match. For
        // these two the type check above is enough.
        if (!c.value.IsEmptyOrNull()) {
            EXPECT_TRUE(back->Value() == c.value) << c.value.AsString().toStdString();
        }
    }
    TXBSDoc text;
    text.SetValue(Variant(QStringLiteral("ab")));
    // The count is in UTF-16 units, not bytes: "ab" stores 2 and is followed by four bytes, low
    // byte first.
    EXPECT_EQ(Records(text).mid(8).toHex(' '), Bytes().u8(6).i32(2).u8('a').u8(0).u8('b').u8(0).b.toHex(' '));
    TXBSDoc currency;
    currency.SetValue(Variant::FromCurrencyScaled(12345));
    // Currency is held scaled by 10000, so 12345 stands for 1.2345 and is stored as that double.
    EXPECT_DOUBLE_EQ(Reloaded(currency)->AsFloat(), 1.2345);
}

TEST(XBSFormat, EmptyTextAndNullSurviveAReload)
{
    TXBSDoc doc;
    doc.NodeNew("e")->SetAsString(QString());
    doc.NodeNew("n");
    // Before saving the node is unassigned and IsEmpty is true. After the reload it holds null,
    // for which IsEmpty is false, so code that tells the two apart sees a difference after a load.
    EXPECT_TRUE(doc.FindNode("n")->IsEmpty());
    auto back = Reloaded(doc);
    const TXBSNode *e = back->FindNode("e");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->VarType(), varUString);
    EXPECT_TRUE(e->AsString().isEmpty());
    const TXBSNode *n = back->FindNode("n");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->VarType(), varNull);
    EXPECT_FALSE(n->IsEmpty());   // a null counts as a value
    EXPECT_TRUE(n->AsString().isEmpty());
}

// Shorter names come first, and names of equal length go by unsigned byte: "Z" (5A), "a" (61),
// then C0. A signed comparison would put C0 in front of "Z" and shift every index behind it.
TEST(XBSFormat, IdentifierTableIsSortedByLengthThenUnsignedBytes)
{
    TXBSDoc doc;
    for (const char *n : {"abc", "a", "\xC0", "Z", "ab"})
        doc.NodeNew(n);
    // The table is sorted but the records keep the order in which the children were added: "abc"
    // has index 5, "a" 2, C0 3, "Z" 1 and "ab" 4.
    const QByteArray expected =
        Bytes().header().table({QByteArray(), "Z", "a", "\xC0", "ab", "abc"}).record(-1, 5, 0)
        .record(5, 0, 0).record(2, 0, 0).record(3, 0, 0).record(1, 0, 0).record(4, 0, 0);
    EXPECT_EQ(Saved(doc).toHex(' '), expected.toHex(' '));
    // Saving has renumbered the identifiers, so an identifier's own index now agrees with its
    // place in the sorted table.
    EXPECT_EQ(doc.IdentTable().IndexOfIdent(doc.GetNode(0)->Ident()), 5);
    EXPECT_EQ(doc.GetNode(0)->Ident()->Index(), 5);
}

TEST(XBSFormat, IdentifierTableGrowsByTheListRule)
{
    TXBSIdentTable table(0);
    // A new table already holds one entry, which is why 100 added names give a count of 101 below.
    EXPECT_EQ(table.Count(), 1);
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        // The decimal texts "0" to "99" are all different, so each lookup adds one identifier.
        table.FindIdent(QByteArray::number(i));
        if (capacities.empty() || capacities.back() != table.Capacity())
            capacities.push_back(table.Capacity());
    }
    // Steps of 4 up to a capacity of 8, of 16 up to 64, and of a quarter above that: 5 + 4 = 9, 9
    // + 16 = 25, and later 73 + 18 = 91 and 91 + 22 = 113.
    EXPECT_EQ(capacities, (std::vector<int>{5, 9, 25, 41, 57, 73, 91, 113}));
    EXPECT_EQ(table.Count(), 101);
    for (int i = 0; i < table.Count(); ++i)
        EXPECT_EQ(table.Items(i)->Index(), i);
}

TEST(XBSFormat, WrongMagicIsReportedInHexAndEmptiesTheTree)
{
    TXBSDoc doc("Root");
    doc.WriteInteger("x", 5);
    try {
        // The length is given because the bytes end in a zero. The first four, read low byte
        // first, are 0x04034B50, and the message prints them without the leading zero.
        doc.SetRawByteStr(QByteArray("\x50\x4B\x03\x04\x14\x00", 6));
        FAIL() << "no error";
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Wrong XBS header: 4034B50"));
    }
    // The old child is gone although the load failed: a document does not keep its former content
    // when the header is wrong.
    EXPECT_EQ(doc.Count(), 0);
}

TEST(XBSFormat, CompressedDocumentKeepsTheHeaderPlain)
{
    TXBSDoc doc;
    FillSample(doc);
    doc.SetCompress(true);
    const QByteArray bytes = Saved(doc);
    // The magic and the flags byte stay readable, as the reader needs the flags to know that the
    // rest is packed. The table of names is already inside the zlib stream.
    EXPECT_EQ(bytes.left(5).toHex(' '), QByteArray("01 00 00 ff 01"));
    EXPECT_EQ(uint8_t(bytes[5]), 0x78);   // zlib stream
    TXBSDoc back;
    back.SetRawByteStr(bytes);
    EXPECT_TRUE(back.Compress());
    EXPECT_EQ(TXBSNode::Compare(AsLoaded(&doc).get(), &back), 0);

    // Loading takes the compression setting from the file, so a document that was compressed
    // before is switched back by a plain file.
    doc.SetCompress(false);
    back.SetRawByteStr(Saved(doc));
    EXPECT_FALSE(back.Compress());
}

// A thread's compressed saves share one deflate stream: a large body, then
// small ones, then a large one again are each the bytes zlib's one-call
// compress2 makes of them.
TEST(XBSFormat, CompressedSavesInARowAreZlibsBytes)
{
    // The number of values also seeds the generator, so both documents with 6000 values are
    // identical and the last save has to repeat the bytes of the first. State left in the shared
    // stream by the saves between them would show there.
    const auto doc = [](int Values) {
        auto d = std::make_unique<TXBSDoc>("D");
        uint32_t seed = uint32_t(Values);
        for (int i = 0; i < Values; ++i) {
            seed = seed * 1103515245u + 12345u;
            d->WriteFloat("v", double(seed % 1000) / 8.0);
        }
        return d;
    };
    for (int values : {6000, 1, 20, 0, 300, 6000}) {
        const auto d = doc(values);
        d->SetCompress(false);
        const QByteArray plain = Saved(*d);
        d->SetCompress(true);
        const QByteArray packed = Saved(*d);
        // The buffer must have the worst-case size before the call. compress2 then sets len to the
        // real size, and the buffer is cut to it before the comparison.
        uLongf len = compressBound(uLong(plain.size() - 5));
        QByteArray want(int(len), '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(want.data()), &len,
                            reinterpret_cast<const Bytef *>(plain.constData() + 5), uLong(plain.size() - 5),
                            Z_DEFAULT_COMPRESSION),
                  Z_OK);
        want.truncate(int(len));
        // The five header bytes are left out on both sides, since they are not compressed and
        // their flags differ.
        EXPECT_EQ(packed.mid(5), want) << values << " values";
    }
}

TEST(XBSFormat, LargeCompressedDocumentWithDataAfterIt)
{
    // Big enough to take the one-call inflate where it is built in.
    TXBSDoc doc("Big");
    uint32_t seed = 12345;
    for (int i = 0; i < 6000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Dividing by 7 fills the low bits of the doubles, so they pack badly. The 6000 records of
        // 17 bytes make about 102,000 plain bytes, and the result stays above the 32 KB demanded
        // below.
        doc.WriteFloat("v", double(seed) / 7.0);
    }
    doc.SetCompress(true);
    TMemoryStream ms;
    doc.SaveToStream(ms);
    const int64_t docSize = ms.Size();
    ASSERT_GT(docSize, 32 * 1024);
    ms.WriteBuffer("NEXT", 4);

    ms.SetPosition(0);
    TXBSDoc back;
    back.LoadFromStream(ms);
    // The load must stop exactly at the end of its zlib stream and not swallow "NEXT", even if
    // input was read ahead in larger pieces.
    EXPECT_EQ(ms.Position(), docSize);
    EXPECT_EQ(TXBSNode::Compare(&back, AsLoaded(&doc).get()), 0);

    // Cut short or damaged: the zlib error, as from a stream.
    const QByteArray bytes = ms.ToByteArray().left(docSize);
    try {
        back.SetRawByteStr(bytes.left(docSize - 100));
        FAIL() << "loaded";
    } catch (const EZDecompressionError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unexpected end of compressed data"));
    }
    // Sixty bytes in the middle are overwritten while the length stays right. Where the decoder
    // notices depends on the data, so any Exception will do here.
    QByteArray damaged = bytes;
    for (int i = 200; i < 260; ++i)
        damaged[i] = char(0xFF);
    EXPECT_THROW(back.SetRawByteStr(damaged), Exception);
}

// A small file must not inflate into more memory than any real document
// takes: the inflated body is bounded by a multiple of the file with room
// for small files, beyond which the file reads as damaged.
TEST(XBSFormat, InflatedBodyIsBoundedByTheFileSize)
{
    const size_t room = TXBSDoc::MaxInflatedSize(0);
    // The room for small files is at least 16 MiB. At 1 MiB of file the bound is exactly the ratio
    // times the size, so the room is a minimum and is not added on top. The bound also never
    // passes INT32_MAX.
    EXPECT_GE(room, size_t(16) << 20);
    EXPECT_EQ(TXBSDoc::MaxInflatedSize(1 << 20), size_t(TXBSDoc::MaxInflateRatio) << 20);
    EXPECT_LE(TXBSDoc::MaxInflatedSize(size_t(1) << 40), size_t(INT32_MAX));

    // Zeros inflate about a thousandfold.
    struct Case
    {
        size_t zeros;
        bool loads;
    };
    // The 4096 bytes either side of the room cover what is not zeros: a table of 18 bytes, a root
    // record of 9 and eight records of 13 make 131 bytes, so the first body still fits and the
    // second does not.
    for (const Case &c : {Case{room - 4096, true}, Case{room + 4096, false}}) {
        SCOPED_TRACE(c.zeros);
        TXBSDoc doc("Z");
        // The zeros are spread over eight nodes because the room is at least 16 MiB and one data
        // block may not exceed that. A single block would already be refused by the writer.
        const QByteArray chunk(qsizetype(c.zeros / 8), '\0');
        for (int i = 0; i < 8; ++i)
            doc.NodeNew("d")->SetData(chunk.constData(), int(chunk.size()));
        doc.SetCompress(true);
        const QByteArray bytes = Saved(doc);
        // Makes sure the fixed room is what limits this file. If the packed size times the ratio
        // were larger than the room, the ratio would set the bound and the two cases would no
        // longer sit on either side of it.
        ASSERT_LT(size_t(bytes.size()) * TXBSDoc::MaxInflateRatio, room);
        TXBSDoc back;
        if (c.loads) {
            back.SetRawByteStr(bytes);
            EXPECT_EQ(back.Count(), 8);
            EXPECT_EQ(back.GetNode(7)->DataSize(), chunk.size());
            continue;
        }
        try {
            back.SetRawByteStr(bytes);
            FAIL() << "loaded";
        } catch (const EReadError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid XBS data: body too large"));
        }
    }
}

// ===========================================================================
// Password

namespace {
// Siblings with subtrees at every level, so that a reader going past the
// chain of first children shows.
void FillChain(TXBSDoc &doc)
{
    // The tree is a(b(c=7, c2(c3=8)), b2(e=9)), d(f=1). The values differ so that a wrong leaf
    // can't pass for c.
    TXBSNode *a = doc.NodeNew("a");
    TXBSNode *b = a->NodeNew("b");
    b->NodeNew("c")->SetAsInteger(7);
    b->NodeNew("c2")->NodeNew("c3")->SetAsInteger(8);
    a->NodeNew("b2")->NodeNew("e")->SetAsInteger(9);
    doc.NodeNew("d")->NodeNew("f")->SetAsInteger(1);
}

// Only the root and the chain a/b/c (the names may be unscrambled wrongly).
void ExpectOnlyFirstChildChain(const TXBSDoc &doc)
{
    // RecursiveCount leaves out the node it is called on, so the three are a, b and c.
    EXPECT_EQ(doc.RecursiveCount(), 3);
    // A failed ASSERT returns from this helper only and the calling test goes on. It guards the
    // GetNode calls below, which throw on a missing index.
    ASSERT_EQ(doc.Count(), 1);
    const TXBSNode *a = doc.GetNode(0);
    ASSERT_EQ(a->Count(), 1);
    ASSERT_EQ(a->GetNode(0)->Count(), 1);
    EXPECT_EQ(a->GetNode(0)->GetNode(0)->AsInteger(), 7);
}

struct PasswordAsker
{
    QByteArray answer;
    int calls = 0;
    void Ask(TObject *sender)
    {
        ++calls;
        // The event passes the loading document as its sender. Setting the password on it during
        // the call is how the handler answers, and the load then goes on with it.
        static_cast<TXBSDoc *>(sender)->SetPassword(answer);
    }
};
} // namespace

// With flag 2 the names are scrambled and a record holding a hash of the password stands between
// the table and the root record. A load whose hash check fails raises no error but keeps a small
// part of the tree, so callers can't tell a wrong password by an exception.
TEST(XBSFormat, PasswordScramblesNamesAndGuardsTheTree)
{
    TXBSDoc doc("Root");
    FillChain(doc);
    doc.SetPassword("secret");
    const QByteArray bytes = Saved(doc);
    EXPECT_EQ(uint8_t(bytes[4]), 2);
    EXPECT_FALSE(bytes.contains("Root"));

    TXBSDoc right;
    right.SetPassword("secret");
    right.SetRawByteStr(bytes);
    EXPECT_EQ(right.Password(), QByteArray("secret"));
    EXPECT_EQ(TXBSNode::Compare(AsLoaded(&doc).get(), &right), 0);
    EXPECT_EQ(right.Name(), QByteArray("Root"));

    // Wrong password, none, or a record without the hash marker: only the
    // chain of first children, with a handler or without.
    const QByteArray hashRecord = QByteArray(8, '\0') + char(4);
    const int at = bytes.indexOf(hashRecord);
    ASSERT_GT(at, 0);
    QByteArray noMarker = bytes;
    noMarker[at + 8] = char(5);   // no hash follows: its 4 bytes start the root record
    noMarker.remove(at + 9, 4);
    struct Case
    {
        const char *name;
        // The last field is the password the document holds after the load. A wrong or missing one
        // is replaced by "-", while a file without the marker leaves the right one in place.
        QByteArray password, file, after;
    } cases[] = {
        {"wrong", "guess", bytes, "-"},
        {"none", "", bytes, "-"},
        {"no marker", "secret", noMarker, "secret"},
    };
    for (const Case &c : cases) {
        for (const bool handler : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (handler ? " with handler" : ""));
            TXBSDoc doc2;
            doc2.SetPassword(c.password);
            struct Counter
            {
                int loaded = 0;
                void Loaded(TXBSNode *, bool &) { ++loaded; }
            } counter;
            if (handler)
                doc2.SetOnNodeLoaded(TXBSNodeLoadEvent(&counter, &Counter::Loaded));
            doc2.SetRawByteStr(c.file);
            EXPECT_EQ(doc2.Password(), c.after);
            ExpectOnlyFirstChildChain(doc2);
            // The handler sees the root too: a, b, c and the root make 4.
            EXPECT_EQ(counter.loaded, handler ? 4 : 0);
        }
    }

    // No password: asked for one.
    TXBSDoc asked;
    PasswordAsker asker{"secret"};
    asked.SetOnQueryPassword(TNotifyEvent(&asker, &PasswordAsker::Ask));
    asked.SetRawByteStr(bytes);
    EXPECT_EQ(asker.calls, 1);
    EXPECT_EQ(TXBSNode::Compare(AsLoaded(&doc).get(), &asked), 0);
    // The first answer stayed in the document, so the second load checks that password and the
    // handler is not called again.
    asked.SetRawByteStr(bytes);   // has one now
    EXPECT_EQ(asker.calls, 1);
}

// The password bytes are folded in with a shift of 7: 97 * 128 + 98 = 12514 for "ab". The hash
// record comes before the root record, and the root itself is not scrambled.
TEST(XBSFormat, PasswordRecordBytes)
{
    TXBSDoc doc;
    doc.SetPassword("ab");
    // "" at index 0 has no bytes to scramble; hash of "ab" = (0x61 << 7) + 0x62.
    const QByteArray expected = Bytes().header(2).table({QByteArray()}).i32(0).i32(0).u8(4)
                                    .i32((0x61 << 7) + 0x62).record(-1, 0, 0);
    EXPECT_EQ(Saved(doc).toHex(' '), expected.toHex(' '));

    TXBSDoc named("x");
    named.SetPassword("ab");
    // "x" sits at index 1: 'x' ^ ('a' + 12 + 3).
    const QByteArray bytes = Saved(named);
    // The first name byte lies behind the header (5), the table count (4), the length of "" (4)
    // and the length of "x" (4), at offset 17. In numbers it is 0x78 ^ 0x70 = 0x08.
    EXPECT_EQ(uint8_t(bytes[5 + 4 + 4 + 4]), uint8_t('x' ^ uint8_t('a' + 15)));
}

// A password set on the document matters only when the file has flag 2. Otherwise nothing is
// checked and the password stays for the next save.
TEST(XBSFormat, DocumentWithPasswordSetReadsAnUnprotectedFileIntact)
{
    TXBSDoc plain("Root");
    plain.WriteInteger("Value", 3);
    TXBSDoc doc;
    doc.SetPassword("secret");
    doc.SetRawByteStr(Saved(plain));
    EXPECT_EQ(doc.Name(), QByteArray("Root"));
    EXPECT_EQ(doc.ReadInteger("Value"), 3);
    EXPECT_EQ(doc.Password(), QByteArray("secret"));
}

// ===========================================================================
// Write, read and overwrite operations

TEST(XBSFormat, WriteOperationsSkipDefaults)
{
    struct Case
    {
        const char *what;
        std::function<void(TXBSNode &)> write;
        bool adds;
    };
    // Floats within 1e-12 of the default count as equal: 1.0000000000001 is 1e-13 away and is
    // skipped, 1.00000000001 is 1e-11 away and is written. Null is a value and gets a node,
    // unassigned is not, and empty data gets one as well.
    const std::vector<Case> cases = {
        {"WriteInteger 0", [](TXBSNode &n) { n.WriteInteger("k", 0); }, false},
        {"WriteInteger 1", [](TXBSNode &n) { n.WriteInteger("k", 1); }, true},
        {"WriteInteger = default", [](TXBSNode &n) { n.WriteInteger("k", 4, 4); }, false},
        {"WriteInteger 0 != default", [](TXBSNode &n) { n.WriteInteger("k", 0, 4); }, true},
        {"WriteBool false", [](TXBSNode &n) { n.WriteBool("k", false); }, false},
        {"WriteBool false != default", [](TXBSNode &n) { n.WriteBool("k", false, true); }, true},
        {"WriteFloat 0", [](TXBSNode &n) { n.WriteFloat("k", 0); }, true},
        {"WriteFloat within 1e-12", [](TXBSNode &n) { n.WriteFloat("k", 1.0000000000001, 1.0); }, false},
        {"WriteFloat beyond 1e-12", [](TXBSNode &n) { n.WriteFloat("k", 1.00000000001, 1.0); }, true},
        {"WriteDateTime", [](TXBSNode &n) { n.WriteDateTime("k", 0); }, true},
        {"WriteDateTime = default", [](TXBSNode &n) { n.WriteDateTime("k", 5.5, 5.5); }, false},
        {"WriteString empty", [](TXBSNode &n) { n.WriteString("k", QString()); }, false},
        {"WriteString empty = default", [](TXBSNode &n) { n.WriteString("k", QString(), QString()); }, false},
        {"WriteString empty != default", [](TXBSNode &n) { n.WriteString("k", QString(), QStringLiteral("x")); }, true},
        {"WriteVariant unassigned", [](TXBSNode &n) { n.WriteVariant("k", Variant()); }, false},
        {"WriteVariant null", [](TXBSNode &n) { n.WriteVariant("k", Variant::Null()); }, true},
        {"WriteData empty", [](TXBSNode &n) { n.WriteData("k", nullptr, 0); }, true},
        {"SetInt 0", [](TXBSNode &n) { n.SetInt("k", 0); }, false},
        {"SetStr", [](TXBSNode &n) { n.SetStr("k", QStringLiteral("v")); }, true},
    };
    for (const Case &c : cases) {
        TXBSDoc doc;
        c.write(doc);
        EXPECT_EQ(doc.Count(), c.adds ? 1 : 0) << c.what;
    }
}

// Write adds a node each time, even under a name that exists, and Read returns the first match. To
// change a value, use Overwrite, which sets the first match in place and adds a node only if there
// is none.
TEST(XBSFormat, WritesAppendAndReadsTakeTheFirst)
{
    TXBSDoc doc;
    doc.WriteInteger("n", 5);
    doc.WriteInteger("n", 6);
    EXPECT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.ReadInteger("n"), 5);
    doc.OverwriteInteger("n", 9);
    EXPECT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.GetNode(0)->AsInteger(), 9);

    EXPECT_EQ(doc.ReadInteger("missing"), 0);
    EXPECT_EQ(doc.ReadInteger("missing", 42), 42);
    EXPECT_EQ(doc.ReadString("missing", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(doc.ReadBool("missing"));
    // Without a node the variant is unassigned and not null, so a caller can tell a missing node
    // from a stored null.
    EXPECT_TRUE(doc.ReadVariant("missing").IsEmpty());
    EXPECT_EQ(doc.ReadFloat("missing", 2.5), 2.5);

    doc.OverwriteString("s", QStringLiteral("a"));
    doc.OverwriteString("s", QStringLiteral("b"));
    EXPECT_EQ(doc.ReadString("s"), QStringLiteral("b"));
    doc.OverwriteVariant("s", Variant());   // unassigned: nothing
    EXPECT_EQ(doc.ReadString("s"), QStringLiteral("b"));
    doc.OverwriteDateTime("t", 3.25);
    EXPECT_EQ(doc.FindNode("t")->VarType(), varDate);
    EXPECT_EQ(doc.ReadDateTime("t"), 3.25);
    doc.OverwriteBool("b", true);
    doc.OverwriteFloat("f", 1.5);
    EXPECT_TRUE(doc.GetBool("b"));
    EXPECT_EQ(doc.GetFloat("f"), 1.5);
}

TEST(XBSFormat, DataAndValueSetters)
{
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("n");
    n->SetAsInteger(5);
    n->SetData("abc", 3);
    EXPECT_TRUE(n->Value().IsEmpty());   // SetData clears the value
    EXPECT_EQ(n->DataSize(), 3);
    n->SetAsInteger(6);                  // As-setters keep the data
    EXPECT_EQ(n->DataSize(), 3);
    char buf[3];
    // GetData wants the exact size of the block and not just a large enough buffer, so 2 against 3
    // throws. ReadData on a node that exists has the same rule, as the end of this test shows.
    EXPECT_THROW(n->GetData(buf, 2), EReadError);
    EXPECT_TRUE(doc.ReadData("n", buf, 3));
    EXPECT_EQ(QByteArray(buf, 3), QByteArray("abc"));
    // A missing node gives false, while a wrong size on an existing node throws.
    EXPECT_FALSE(doc.ReadData("none", buf, 3));
    // A value wins over data in the file.
    EXPECT_EQ(Reloaded(doc)->FindNode("n")->DataSize(), 0);
    // SetValue drops the data, unlike the As-setters above. A node that must hold only a value
    // should be set this way.
    n->SetValue(Variant(int32_t(1)));
    EXPECT_EQ(n->DataSize(), 0);
    try {
        doc.WriteData("d", "xy", 2);
        doc.ReadData("d", buf, 3);
        FAIL();
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid data size"));
    }
}

// While the stream lives, DataSize reports the reserved room in steps of 8192, and the real length
// is in the stream's Size. Freeing the stream cuts the block to that length, so read the data only
// after the stream is gone.
TEST(XBSFormat, DataStreamGrowsInStepsAndIsCutOnFree)
{
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("blob");
    n->SetAsString(QStringLiteral("gone"));
    {
        // Opening the stream already clears the value, before anything is written.
        auto s = n->GetDataStream();
        EXPECT_TRUE(n->Value().IsEmpty());
        EXPECT_EQ(s->Size(), 0);
        s->WriteBuffer("0123456789", 10);
        EXPECT_EQ(n->DataSize(), 8192);
        // 10 + 8183 = 8193, one byte more than the first step, so the room grows to 16384.
        std::vector<char> more(8183, 'x');
        s->WriteBuffer(more.data(), int64_t(more.size()));   // 8193 bytes in all
        EXPECT_EQ(n->DataSize(), 16384);
        s->SetPosition(2);
        s->WriteBuffer("AB", 2);   // in place
        EXPECT_EQ(s->Size(), 8193);
    }
    EXPECT_EQ(n->DataSize(), 8193);
    // The stream ended with the block above. Before that DataSize was 16384, and asking for 8193
    // bytes would have been refused for the wrong size.
    std::vector<char> got(8193);
    n->GetData(got.data(), 8193);
    EXPECT_EQ(QByteArray(got.data(), 6), QByteArray("01AB45"));
    EXPECT_EQ(got.back(), 'x');
    {
        // A new stream starts at the front of the existing data and keeps it.
        auto s = n->GetDataStream();
        char head[4];
        s->ReadBuffer(head, 4);
        EXPECT_EQ(QByteArray(head, 4), QByteArray("01AB"));
        // Leaves "01A". The stream opened after the reload appends one "Z" to it, which gives the
        // four bytes checked last.
        s->SetSize(3);
    }
    EXPECT_EQ(n->DataSize(), 3);
    // Loaded data is extended the same way.
    auto back = Reloaded(doc);
    {
        auto s = back->FindNode("blob")->GetDataStream();
        s->Seek(0, TSeekOrigin::soEnd);
        s->WriteBuffer("Z", 1);
    }
    char four[4];
    back->FindNode("blob")->GetData(four, 4);
    EXPECT_EQ(QByteArray(four, 4), QByteArray("01AZ"));
}

TEST(XBSFormat, NamesStructureAndSearch)
{
    TXBSDoc doc;
    TXBSNode *a = doc.NodeNew("A");
    TXBSNode *b = a->NodeNew("B");
    b->NodeNew("C")->SetAsInteger(1);
    doc.NodeNew("C")->SetAsInteger(2);
    EXPECT_EQ(doc.RecursiveCount(), 4);
    EXPECT_EQ(doc.SearchPath("A/B/C")->AsInteger(), 1);
    EXPECT_EQ(doc.SearchPath("A/X/C"), nullptr);
    // Search goes depth first: the C under A/B comes before the later child C.
    EXPECT_EQ(doc.Search("C")->AsInteger(), 1);
    EXPECT_EQ(doc.Search("c"), nullptr);
    EXPECT_EQ(b->Owner(), a);
    EXPECT_EQ(b->Doc(), &doc);

    // "BA" and "A\xC1" share a name hash: FindNode can't tell them apart, Search can.
    ASSERT_EQ(TXBSIdentObj::NameHash("BA"), TXBSIdentObj::NameHash("A\xC1"));
    TXBSDoc h;
    // This node has to come first. FindNode stops at the first equal hash, so with the order
    // reversed it would return the right node by chance.
    h.NodeNew("A\xC1")->SetAsInteger(1);
    h.NodeNew("BA")->SetAsInteger(2);
    EXPECT_EQ(h.FindNode("BA")->AsInteger(), 1);
    EXPECT_EQ(h.Search("BA")->AsInteger(), 2);

    // An empty name means no identifier at all, so Ident may be null on any node and must be
    // checked before use.
    b->SetName("");
    EXPECT_TRUE(b->Name().isEmpty());
    EXPECT_EQ(b->Ident(), nullptr);

    try {
        doc.GetNode(5);
        FAIL();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (5)"));
    }
    // Deleting takes the whole subtree A, B and C with it. The second call finds nothing and
    // returns false without an error.
    EXPECT_TRUE(doc.DeleteNode("A"));
    EXPECT_FALSE(doc.DeleteNode("A"));
    EXPECT_EQ(doc.RecursiveCount(), 1);
    // FindOrCreate returns the existing C here, and Delete removes the node from its parent, so
    // the pointer must not be used afterwards.
    doc.FindOrCreate("C")->Delete();
    EXPECT_EQ(doc.Count(), 0);
    // Slots of deleted nodes are reused.
    for (int i = 0; i < 3; ++i)
        doc.NodeNew("n")->NodeNew("m");
    doc.NodesClear();
    EXPECT_EQ(doc.Count(), 0);
}

// Clear empties the tree but keeps the root name and the settings: compression, password and
// version. Assign to a document takes over the name and compression of the source but not its
// password, and drops its own old names from the table.
TEST(XBSFormat, ClearAndAssignKeepTheTableToTheNamesInUse)
{
    TXBSDoc doc("Root");
    FillSample(doc);
    doc.SetCompress(true);
    doc.SetPassword("pw");
    doc.SetVersion(7);
    doc.Clear();
    EXPECT_EQ(doc.Count(), 0);
    EXPECT_EQ(doc.Name(), QByteArray("Library"));
    EXPECT_EQ(doc.IdentTable().Count(), 1);
    EXPECT_TRUE(doc.Compress());
    EXPECT_EQ(doc.Password(), QByteArray("pw"));
    EXPECT_EQ(doc.Version(), 7);

    TXBSDoc src("Src");
    src.WriteInteger("x", 1);
    src.SetCompress(true);
    src.SetPassword("other");
    TXBSDoc dst("Old");
    dst.WriteInteger("old", 1);
    dst.Assign(&src);
    EXPECT_EQ(dst.Name(), QByteArray("Src"));
    EXPECT_TRUE(dst.Compress());
    EXPECT_TRUE(dst.Password().isEmpty());
    // Just "x" and "Src" remain: neither "old" nor an entry for the empty name is there.
    ASSERT_EQ(dst.IdentTable().Count(), 2);
    EXPECT_EQ(dst.IdentTable().Items(0)->Name(), QByteArray("x"));
    EXPECT_EQ(dst.IdentTable().Items(1)->Name(), QByteArray("Src"));
    EXPECT_EQ(TXBSNode::Compare(&src, &dst), 0);
}

TEST(XBSFormat, AssignCopiesSubtreesAcrossAndWithinDocuments)
{
    TXBSDoc src;
    FillSample(src);
    TXBSDoc dst;
    TXBSNode *slot = dst.NodeNew("Slot");
    // Assign replaces the name as well as the content, so the node stops being "Slot".
    slot->Assign(src.FindNode("Doors"));
    EXPECT_EQ(slot->Name(), QByteArray("Doors"));
    EXPECT_EQ(TXBSNode::Compare(slot, src.FindNode("Doors")), 0);
    src.Clear();   // the copy doesn't depend on the source's storage
    EXPECT_EQ(slot->GetNode(4)->ReadString("Name"), QStringLiteral("door 4"));

    // From a node of its own subtree.
    TXBSNode *door = slot->GetNode(1);
    // The source is a child of the target. Its content must be copied before the target's old
    // children are freed, or the copy would read released nodes.
    slot->Assign(door);
    EXPECT_EQ(slot->Name(), QByteArray("Door"));
    EXPECT_EQ(slot->ReadInteger("Id"), 2);
    // The same with the root as the target: the document takes on the content of its own child.
    dst.Assign(dst.FindNode("Door"));
    EXPECT_EQ(dst.ReadInteger("Id"), 2);

    TXBSDoc other;
    FillSample(other);
    TXBSNode *holder = dst.NodeNew("Holder");
    holder->SetAsInteger(3);
    // AssignChildren takes the children and clears the value, but keeps the target's own name.
    holder->AssignChildren(other.FindNode("Doors"));
    EXPECT_EQ(holder->Count(), 5);
    EXPECT_TRUE(holder->Value().IsEmpty());
    EXPECT_EQ(holder->Name(), QByteArray("Holder"));
}

// QueryNode with one argument compares the children's own values. With a name it compares the
// value below each child under that name. QueryNewNode adds a child when neither gives a match.
TEST(XBSFormat, QueriesMatchValues)
{
    TXBSDoc doc;
    TXBSNode *a = doc.NodeNew("Item");
    a->SetAsString(QStringLiteral("alpha"));
    a->WriteInteger("Size", 10);
    TXBSNode *b = doc.NodeNew("Item");
    b->SetAsInteger(20);
    b->WriteString("Code", QStringLiteral("B"));
    b->WriteInteger("Size", 11);

    EXPECT_EQ(doc.QueryNode(Variant(QStringLiteral("alpha"))), a);
    // The first child holds the text "alpha". Comparing it with a number must count as unequal and
    // let the search go on, not raise an error.
    EXPECT_EQ(doc.QueryNode(Variant(int32_t(20))), b);
    EXPECT_EQ(doc.QueryNode(Variant(20.0)), b);
    EXPECT_EQ(doc.QueryNode("Size", Variant(int32_t(11))), b);
    EXPECT_EQ(doc.QueryNode("Code", Variant()), a);   // missing counts as unassigned
    EXPECT_EQ(doc.QueryNode(Variant(QStringLiteral("none"))), nullptr);
    EXPECT_EQ(doc.QueryValue(Variant(int32_t(20)), "Code").AsString(), QStringLiteral("B"));
    EXPECT_TRUE(doc.QueryValue(Variant(int32_t(21)), "Code").IsEmpty());

    // A match is returned as it is, and the name "New" is used only when a node has to be made.
    EXPECT_EQ(doc.QueryNewNode(Variant(int32_t(20)), "New"), b);
    TXBSNode *c = doc.QueryNewNode(Variant(int32_t(30)), "New");
    EXPECT_EQ(c->Name(), QByteArray("New"));
    EXPECT_EQ(c->AsInteger(), 30);
    // In the form with a name, the new node gets a child "Size" with the value looked for, so that
    // the same query would find it next time.
    TXBSNode *d = doc.QueryNewNode("Size", Variant(int32_t(12)), "Other");
    EXPECT_EQ(d->ReadInteger("Size"), 12);
    EXPECT_EQ(doc.Count(), 4);
}

// Every kind of number a node can hold is a number to the checks of stored
// values, whatever its width; texts, Booleans and no value are none. A NaN
// typed as a date is found like one typed as a double.
TEST(XBSFormat, NumbersOfEveryStoredTypeReachTheChecks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        Variant Value;
        double Number;
    } numbers[] = {
        {Variant(int8_t(-5)), -5},
        {Variant(uint8_t(200)), 200},
        {Variant(int16_t(-30000)), -30000},
        {Variant(uint16_t(60000)), 60000},
        {Variant(int32_t(2000000000)), 2e9},
        {Variant(uint32_t(4000000000u)), 4e9},
        {Variant(int64_t(-5000000000)), -5e9},
        {Variant(uint64_t(6000000000u)), 6e9},
        {Variant(1.5f), 1.5},
        {Variant(2.25), 2.25},
        {Variant::FromCurrencyScaled(123456), 12.3456},
        {Variant::FromDateTime(45000.5), 45000.5},
    };
    TXBSDoc doc("Root");
    for (const auto &c : numbers) {
        SCOPED_TRACE(c.Value.AsString().toStdString());
        TXBSNode *n = doc.NodeNew("N");
        n->SetValue(c.Value);
        double v = 0;
        ASSERT_TRUE(n->NumberValue(v));
        EXPECT_DOUBLE_EQ(v, c.Number);
    }
    // The text "16" is not converted, and true does not count as 1. On false the output variable
    // keeps its old 7, so callers may set a fallback before the call.
    for (const Variant &none : {Variant(QStringLiteral("16")), Variant(true), Variant(), Variant::Null()}) {
        TXBSNode *n = doc.NodeNew("N");
        n->SetValue(none);
        double v = 7;
        EXPECT_FALSE(n->NumberValue(v));
        EXPECT_EQ(v, 7);
    }
    EXPECT_EQ(FindNonFiniteNumber(&doc), nullptr);
    // The test function stops the search at the first node it accepts. Of the numbers above only
    // 6000000000 is greater than 5e9.
    EXPECT_EQ(FindStoredNumber(&doc, [](const TXBSNode &, double V) { return V > 5e9; })->AsString(), "6000000000");

    // Found below other nodes, the first in document order.
    TXBSNode *deep = doc.NodeNew("Group")->NodeNew("Member");
    deep->NodeNew("D")->SetValue(Variant::FromDateTime(nan));
    deep->NodeNew("S")->SetValue(Variant(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(FindNonFiniteNumber(&doc), deep->FindNode("D"));
    // With a finite number in D the search moves on to S, so infinity in a single is caught just
    // as NaN in a date.
    deep->FindNode("D")->SetAsFloat(1);
    EXPECT_EQ(FindNonFiniteNumber(&doc), deep->FindNode("S"));
}

// A list is stored as unnamed children, one per text, empty ones included so that positions
// survive. Saving clears the node's own value, and loading appends to the list passed in without
// emptying it.
TEST(XBSFormat, StringListsRoundTrip)
{
    TXBSDoc doc;
    doc.WriteInteger("gone", 1);
    TXBSNode *list = doc.NodeNew("List");
    list->SetAsInteger(4);
    list->SaveStrings({QStringLiteral("one"), QString(), QStringLiteral("три")});
    EXPECT_TRUE(list->Value().IsEmpty());
    ASSERT_EQ(list->Count(), 3);
    EXPECT_TRUE(list->GetNode(0)->Name().isEmpty());
    QStringList out{QStringLiteral("kept")};
    Reloaded(doc)->FindNode("List")->LoadStrings(out);
    EXPECT_EQ(out, (QStringList{QStringLiteral("kept"), QStringLiteral("one"), QString(), QStringLiteral("три")}));
}

// The result is more than a sign. Data is compared first, then the value, the number of children
// and the children in order, with -2 for values that have no order between them. Different data
// sizes or child counts give their difference.
TEST(XBSFormat, CompareOrdersDataValuesAndChildren)
{
    // All pairs are made in one document, so the nodes pile up under the same name. Compare works
    // on the two pointers, and the siblings do no harm.
    auto node = [](TXBSDoc &d, const std::function<void(TXBSNode &)> &f) {
        TXBSNode *n = d.NodeNew("n");
        f(*n);
        return n;
    };
    TXBSDoc d;
    struct Case
    {
        std::function<void(TXBSNode &)> a, b;
        int expected;
    };
    // For data, sizes 5 and 2 give 3, and none against one byte gives -1. With equal sizes "abc"
    // before "abd" gives 1, while the integers 1 and 2 give -1, so don't read the sign as one
    // common order. Numbers compare across types: 3.0 against 2 gives 1.
    const std::vector<Case> cases = {
        {[](TXBSNode &n) { n.SetData("abc", 3); }, [](TXBSNode &n) { n.SetData("abc", 3); }, 0},
        {[](TXBSNode &n) { n.SetData("abcde", 5); }, [](TXBSNode &n) { n.SetData("ab", 2); }, 3},
        {[](TXBSNode &n) { n.SetData("abc", 3); }, [](TXBSNode &n) { n.SetData("abd", 3); }, 1},
        {[](TXBSNode &n) { n.SetAsInteger(1); }, [](TXBSNode &n) { n.SetData("x", 1); }, -1},
        {[](TXBSNode &n) { n.SetAsInteger(1); }, [](TXBSNode &n) { n.SetAsInteger(2); }, -1},
        {[](TXBSNode &n) { n.SetAsFloat(3); }, [](TXBSNode &n) { n.SetAsInteger(2); }, 1},
        {[](TXBSNode &n) { n.SetAsString(QStringLiteral("b")); }, [](TXBSNode &n) { n.SetAsString(QStringLiteral("a")); }, 1},
        {[](TXBSNode &n) { n.SetAsString(QStringLiteral("x")); }, [](TXBSNode &n) { n.SetAsInteger(2); }, -2},
        {[](TXBSNode &n) { n.SetValue(Variant::Null()); }, [](TXBSNode &n) { n.SetAsInteger(2); }, -2},
        {[](TXBSNode &n) { n.NodeNew("a"); n.NodeNew("b"); n.NodeNew("c"); }, [](TXBSNode &n) { n.NodeNew("a"); }, 2},
        {[](TXBSNode &n) { n.WriteInteger("a", 1); n.WriteInteger("b", 5); },
         [](TXBSNode &n) { n.WriteInteger("a", 1); n.WriteInteger("b", 7); }, -1},
        {[](TXBSNode &n) { n.NodeNew("a")->WriteInteger("deep", 9); n.WriteInteger("b", 1); },
         [](TXBSNode &n) { n.NodeNew("a")->WriteInteger("deep", 8); n.WriteInteger("b", 0); }, 1},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(TXBSNode::Compare(node(d, cases[i].a), node(d, cases[i].b)), cases[i].expected) << "case " << i;

    TXBSDoc s;
    FillSample(s);
    EXPECT_EQ(TXBSNode::Compare(AsLoaded(&s).get(), Reloaded(s).get()), 0);
    EXPECT_EQ(TXBSNode::Compare(&s, Reloaded(s).get()), -2);   // unassigned against null
}

TEST(XBSFormat, ComplexityCountsNodesDataAndText)
{
    TXBSDoc doc;
    doc.WriteString("t", QStringLiteral("abcd"));
    doc.WriteData("d", "xyz", 3);
    doc.NodeNew("g")->WriteInteger("i", 1);
    // The weight 0 leaves just the nodes: the root, t, d, g and i. A weight of 2 counts each
    // character and each data byte twice, so 5 + 8 + 6 = 19.
    EXPECT_EQ(doc.Complexity(0), 5);
    EXPECT_EQ(doc.Complexity(2), 5 + 2 * 4 + 2 * 3);
}

TEST(XBSFormat, WriteAsXmlDumpsNamesValuesAndHexData)
{
    TXBSDoc doc("Root");
    doc.WriteInteger("Count", 3);
    TXBSNode *g = doc.NodeNew("Group");
    QByteArray data;
    // 40 bytes make 80 hex digits, four more than fit on a line of 76, so the dump needs a second
    // line. Hex lines carry neither the prefix nor the indentation.
    for (int i = 0; i < 40; ++i)
        data.append(char(0xA0 + (i % 16)));
    g->SetData(data.constData(), int(data.size()));
    g->NodeNew("Empty");
    QStringList xml;
    doc.WriteAsXml(xml, QStringLiteral("-"), 0);
    const QString hex = QString::fromLatin1(data.toHex().toUpper());
    EXPECT_EQ(xml, (QStringList{
                       QStringLiteral("-<Root>"),
                       QStringLiteral("-  <Count>"),
                       QStringLiteral("-    3"),
                       QStringLiteral("-  </Count>"),
                       QStringLiteral("-  <Group>"),
                       hex.left(76),
                       hex.mid(76),
                       QStringLiteral("-    <Empty>"),
                       QStringLiteral("-    </Empty>"),
                       QStringLiteral("-  </Group>"),
                       QStringLiteral("-</Root>"),
                   }));
    // The limit is compared with the length of the list before the dump starts: 3 entries against
    // 2 add nothing, 3 against 3 add the 11 lines although the list then passes the limit.
    QStringList limited{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    doc.WriteAsXml(limited, QString(), 2);
    EXPECT_EQ(limited.size(), 3);
    doc.WriteAsXml(limited, QString(), 3);   // not above the limit yet: the whole dump
    EXPECT_EQ(limited.size(), 3 + 11);
}

// ===========================================================================
// Streams, text forms and files

TEST(XBSFormat, DocumentFollowedByOtherDataInOneStream)
{
    TXBSDoc first("First");
    FillSample(first);
    TXBSDoc second("Second");
    second.WriteString("s", QStringLiteral("x"));
    second.SetCompress(true);

    TMemoryStream ms;
    first.SaveToStream(ms);
    ms.WriteBuffer("TAIL", 4);
    second.SaveToStream(ms);
    ms.WriteBuffer("END", 3);
    const QByteArray all = ms.ToByteArray();

    auto check = [&](TStream &in) {
        // Writing left the memory stream at its end.
        in.SetPosition(0);
        TXBSDoc a;
        a.LoadFromStream(in);
        EXPECT_EQ(TXBSNode::Compare(&a, AsLoaded(&first).get()), 0);
        char tail[4];
        in.ReadBuffer(tail, 4);
        EXPECT_EQ(QByteArray(tail, 4), QByteArray("TAIL"));
        TXBSDoc b;
        b.LoadFromStream(in);
        EXPECT_EQ(b.ReadString("s"), QStringLiteral("x"));
        char end[3];
        in.ReadBuffer(end, 3);
        EXPECT_EQ(QByteArray(end, 3), QByteArray("END"));
    };
    check(ms);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.bin"));
    {
        // The inner block closes the file, so that its bytes are written out before the stream
        // below opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(all);
    }
    TFileStream fs(path, fmOpenRead);
    check(fs);
}

TEST(XBSFormat, TextFormsRoundTrip)
{
    TXBSDoc doc;
    FillSample(doc);
    TXBSDoc back;
    back.SetDataString(doc.DataString());
    EXPECT_EQ(TXBSNode::Compare(AsLoaded(&doc).get(), &back), 0);
    // Saving the loaded document again gives the same bytes, so names, order and value widths are
    // all stable after one round.
    EXPECT_EQ(back.RawByteStr(), doc.RawByteStr());

    // A node's text form is a whole document with that node as root.
    const TXBSNode *door = doc.FindNode("Doors")->GetNode(2);
    TXBSDoc holder;
    TXBSNode *target = holder.NodeNew("x");
    target->SetDataString(door->DataString());
    EXPECT_EQ(target->Name(), QByteArray("Door"));
    EXPECT_EQ(TXBSNode::Compare(target, AsLoaded(door).get()), 0);
}

// The table can be handed over apart from the document. A document that has been given one uses it
// for the next load in place of the table in the stream, and the table is then used up.
TEST(XBSFormat, SeparateIdentifierTable)
{
    TXBSDoc doc("Model");
    doc.WriteInteger("Alpha", 1);
    doc.WriteInteger("Beta", 2);
    doc.SetPassword("pw");
    const QString header = doc.HeaderDataString();
    const QByteArray body = doc.RawByteStr();

    // The header is the table scrambled with the fixed key.
    const QByteArray hb = UnicodeToAnsi(header);
    // The count stays readable while the names are scrambled: "", "Beta", "Alpha" and "Model" make
    // 4.
    EXPECT_EQ(hb.left(4), Bytes().i32(4).b);
    EXPECT_FALSE(hb.contains("Alpha"));

    // With the header, names resolve against it and the password is not checked.
    TXBSDoc back;
    back.SetHeaderDataString(header);
    EXPECT_TRUE(back.HeaderLoaded());
    back.SetPassword("wrong");
    back.SetRawByteStr(body);
    // The separate table serves one load only, so another load would again depend on the password.
    EXPECT_FALSE(back.HeaderLoaded());
    EXPECT_EQ(back.Password(), QByteArray("wrong"));
    EXPECT_EQ(back.Name(), QByteArray("Model"));
    EXPECT_EQ(back.ReadInteger("Alpha"), 1);
    EXPECT_EQ(back.ReadInteger("Beta"), 2);

    // Name indexes are taken against the kept table, not the stream's:
    // "", "Beta", "Alpha", "Model" against "", "Mod1", "Delta", "Gamma".
    TXBSDoc plain("Model");
    plain.WriteInteger("Alpha", 1);
    plain.WriteInteger("Beta", 2);
    TXBSDoc other("Mod1");
    other.WriteInteger("Gamma", 1);
    other.WriteInteger("Delta", 2);
    TXBSDoc renamed;
    // Sorting puts "Model" at index 3, "Alpha" at 2 and "Beta" at 1. In the other table these are
    // "Gamma", "Delta" and "Mod1", so a table of the wrong document gives wrong names without any
    // error.
    renamed.SetHeaderDataString(other.HeaderDataString());
    renamed.SetRawByteStr(plain.RawByteStr());
    EXPECT_EQ(renamed.Name(), QByteArray("Gamma"));
    EXPECT_EQ(renamed.ReadInteger("Delta"), 1);
    EXPECT_EQ(renamed.ReadInteger("Mod1"), 2);
}

TEST(XBSFormat, SaveToFileKeepsTheOldFileWhenSavingFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lib.xbs"));
    TXBSDoc good;
    FillSample(good);
    good.SaveToFile(path);

    TXBSDoc bad;
    FillSample(bad);
    // The file format has no type for a 64-bit integer. The value sits deep in the fourth door, so
    // the writer has already put out many records when it meets it.
    bad.FindNode("Doors")->GetNode(3)->NodeNew("Big")->SetValue(Variant(int64_t(1) << 40));
    try {
        bad.SaveToFile(path);
        FAIL() << "saved";
    } catch (const EWriteError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unsupported variant type 14"));
    }
    TXBSDoc back;
    back.LoadFromFile(path);
    EXPECT_EQ(TXBSNode::Compare(AsLoaded(&good).get(), &back), 0);
    // A failed save must leave no partial file beside the old one, so hidden files are listed too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lib.xbs")});

    // Into a plain stream the bytes before the failing node stay.
    TMemoryStream ms;
    // SaveToStream has no such protection. The header and the records before the bad node are
    // already in the stream, and a caller must discard them.
    EXPECT_THROW(bad.SaveToStream(ms), EWriteError);
    EXPECT_GT(ms.Size(), 5);
    EXPECT_LT(ms.Size(), int64_t(good.RawByteStr().size()));
}

TEST(XBSFormat, WriterRefusesBlocksTheReaderWouldReject)
{
    const int limit = 16 * 1024 * 1024;
    TXBSDoc text;
    // One more character than the limit. Text is limited by its count of characters, data by its
    // count of bytes.
    text.NodeNew("t")->SetAsString(QString(limit + 1, QLatin1Char('a')));
    EXPECT_THROW(text.RawByteStr(), EWriteError);
    TXBSDoc data;
    std::vector<char> big(size_t(limit) + 1);
    TXBSNode *d = data.NodeNew("d");
    d->SetData(big.data(), limit);
    // Exactly 16 MiB is still allowed. The sum is the header, a table with "" and "d", the root
    // record, and the child's record with its four-byte count and the data.
    EXPECT_EQ(data.RawByteStr().size(), 5 + (4 + 4 + 4 + 1) + 9 + (9 + 4 + limit));
    d->SetData(big.data(), limit + 1);
    try {
        data.RawByteStr();
        FAIL() << "saved";
    } catch (const EWriteError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid XBS data: size 16777217 too large"));
    }

    TXBSDoc names;
    // Names of 1024 bytes are the longest allowed, the same limit at which the reader refuses a
    // table entry.
    names.NodeNew(QByteArray(1024, 'n'))->SetAsInteger(1);
    EXPECT_EQ(Reloaded(names)->ReadInteger(QByteArray(1024, 'n')), 1);
    names.NodeNew(QByteArray(1025, 'n'));
    EXPECT_THROW(names.RawByteStr(), EWriteError);
}

// ===========================================================================
// Loading events and damaged input

TEST(XBSFormat, OnNodeLoadedCanStopTheLoad)
{
    TXBSDoc src;
    TXBSNode *a = src.NodeNew("a");
    a->NodeNew("a1");
    a->NodeNew("stop");
    a->NodeNew("a3");
    src.NodeNew("b");
    struct Handler
    {
        QList<QByteArray> seen;
        void Loaded(TXBSNode *n, bool &stop)
        {
            seen.append(n->Name());
            if (n->Name() == "stop")
                stop = true;
        }
    } h;
    TXBSDoc doc;
    doc.SetOnNodeLoaded(TXBSNodeLoadEvent(&h, &Handler::Loaded));
    doc.SetRawByteStr(src.RawByteStr());
    EXPECT_EQ(h.seen, (QList<QByteArray>{"a1", "stop", "a", ""}));
    EXPECT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc.GetNode(0)->Count(), 2);
}

TEST(XBSFormat, OddRecordsReadAsSpecified)
{
    // Unknown type: no payload, children follow; negative text count: empty text.
    const QByteArray bytes = Bytes().header().table({"a"}).record(-1, 2, 0)
        .record(0, 1, 42).record(-1, 0, 3).u8(9)
        .record(0, 0, 6).i32(-3);
    TXBSDoc doc;
    doc.SetRawByteStr(bytes);
    ASSERT_EQ(doc.Count(), 2);
    EXPECT_TRUE(doc.GetNode(0)->Value().IsEmpty());
    EXPECT_EQ(doc.GetNode(0)->GetNode(0)->AsInteger(), 9);
    EXPECT_EQ(doc.GetNode(1)->VarType(), varUString);
    EXPECT_TRUE(doc.GetNode(1)->AsString().isEmpty());
}

// Counts in the file are only claims. A count must not lead to a large allocation before the bytes
// are there, so a huge count ends as a plain read error, while negative data or table counts and
// name indexes outside the table give ERangeError.
TEST(XBSFormat, LyingCountsFailCleanly)
{
    // 0x1000001 is 16777217, one above the limit of 16 MiB. The size check comes before the bytes
    // are asked for, so the message names the size and not the end of the stream.
    const QByteArray bigText = Bytes().header().table({}).record(-1, 0, 6).i32(0x1000001);
    const QByteArray bigData = Bytes().header().table({}).record(-1, 0, 7).i32(0x1000001);
    // The text announces 1000 characters and holds one. The data case announces 10 bytes and holds
    // 3.
    const QByteArray shortText = Bytes().header().table({}).record(-1, 0, 6).i32(1000).u8('a').u8(0);
    const QByteArray shortData = Bytes().header().table({}).record(-1, 0, 7).i32(10).raw("abc");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString message;   // empty: only the type is checked
        bool range;
    };
    const QString readError = QStringLiteral("Stream read error");
    const std::vector<Case> cases = {
        {"text above 16M", bigText, QStringLiteral("Invalid XBS data: size 16777217 too large"), false},
        {"data above 16M", bigData, QStringLiteral("Invalid XBS data: size 16777217 too large"), false},
        {"text beyond the end", shortText, readError, false},
        {"data beyond the end", shortData, readError, false},
        {"negative data count", Bytes().header().table({}).record(-1, 0, 7).i32(-1), QString(), true},
        {"negative table count", Bytes().header().i32(-1), QString(), true},
        {"name index beyond the table", Bytes().header().table({"a"}).record(1, 0, 0), QString(), true},
        {"name index of a child", Bytes().header().table({"a"}).record(0, 1, 0).record(7, 0, 0), QString(), true},
        {"huge table count", Bytes().header().i32(0x7FFFFFFF).i32(1), readError, false},
        {"huge child count", Bytes().header().table({}).record(-1, 0x7FFFFFFF, 0).record(-1, 0, 0), readError, false},
        {"identifier too long", Bytes().header().i32(1).i32(1025), QStringLiteral("Invalid XBS table: identifier length too long (1025)"), false},
        {"cut inside the magic", QByteArray("\x01\x00", 2), readError, false},
        {"cut after the flags", Bytes().header(), readError, false},
        {"cut inside a header", Bytes().header().table({}).i32(-1).i32(0), readError, false},
        {"cut inside an integer", Bytes().header().table({}).record(-1, 0, 4).u8(1), readError, false},
        {"cut zlib stream", Bytes().header(1).u8(0x78).u8(0x9C).u8(0x63), QStringLiteral("Unexpected end of compressed data"), false},
    };
    for (const Case &c : cases) {
        TXBSDoc doc;
        try {
            doc.SetRawByteStr(c.bytes);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const ERangeError &) {
            // This handler stands before the one for Exception, since C++ takes the first that
            // fits. The other way round a range error could end up below and fail the case.
            EXPECT_TRUE(c.range) << c.what;
        } catch (const Exception &e) {
            EXPECT_FALSE(c.range) << c.what << ": " << e.what();
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.Message(), c.message) << c.what;
            }
        }
    }
}

TEST(XBSFormat, LyingChildCountsKeepWhatWasRead)
{
    // A chain of records each announcing millions of children, cut: every
    // level is kept and the read fails at the end of the input, not at the
    // first count the bytes cannot hold.
    {
        const int depth = 20000;
        Bytes b;
        b.header().table({"n"});
        for (int i = 0; i < depth; ++i)
            b.record(0, 0x1000000, 0);
        TXBSDoc doc;
        // Unlike a wrong magic, an error among the records leaves the nodes read so far in the
        // document. The root is not counted, hence depth - 1.
        EXPECT_THROW(doc.SetRawByteStr(b.b), EReadError);
        EXPECT_EQ(doc.RecursiveCount(), depth - 1);
    }
    // The root lies (100 children, 2 present), so its first child, whose
    // count is true, gets no room in advance: its children still all come,
    // in order, the grandchild's too.
    {
        Bytes b;
        b.header().table({"n", "v"}).record(0, 100, 0).record(0, 40, 0);
        for (int i = 0; i < 40; ++i) {
            // The children carry 0 to 39 so that a lost or swapped node shows. Number 20 has three
            // children of its own with the values 100 to 102.
            b.record(1, i == 20 ? 3 : 0, 4).i32(i);
            for (int k = 0; i == 20 && k < 3; ++k)
                b.record(1, 0, 4).i32(100 + k);
        }
        // The second and last child of the root. After it the reader still expects 98 more and
        // runs into the end of the input.
        b.record(0, 0, 4).i32(-1);
        TXBSDoc doc;
        EXPECT_THROW(doc.SetRawByteStr(b.b), EReadError);
        ASSERT_EQ(doc.Count(), 2);
        const TXBSNode *first = doc.GetNode(0);
        ASSERT_EQ(first->Count(), 40);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(first->GetNode(i)->AsInteger(), i);
        ASSERT_EQ(first->GetNode(20)->Count(), 3);
        EXPECT_EQ(first->GetNode(20)->GetNode(2)->AsInteger(), 102);
        EXPECT_EQ(doc.GetNode(1)->AsInteger(), -1);
    }
}

// Each prefix of a plain, a compressed and a protected file is loaded into a fresh document. A
// prefix may load or throw an Exception; any other exception type, or a crash, fails the test.
TEST(XBSFormat, EveryTruncationFailsCleanlyOrLoads)
{
    TXBSDoc sample("Root");
    FillSample(sample);
    std::vector<QByteArray> files;
    files.push_back(sample.RawByteStr());
    sample.SetCompress(true);
    files.push_back(sample.RawByteStr());
    sample.SetCompress(false);
    sample.SetPassword("pw");
    files.push_back(sample.RawByteStr());

    for (const QByteArray &file : files) {
        int loaded = 0;
        for (int len = 0; len <= file.size(); ++len) {
            TXBSDoc doc;
            // Bit 2 of the flags byte tells that the file is protected, so the password is set
            // just for that one.
            doc.SetPassword(file.at(4) & 2 ? "pw" : "");
            try {
                doc.SetRawByteStr(file.left(len));
                ++loaded;
            } catch (const Exception &) {
            }
        }
        EXPECT_GE(loaded, 1);   // at least the whole file
        TXBSDoc whole;
        whole.SetPassword(file.at(4) & 2 ? "pw" : "");
        whole.SetRawByteStr(file);
        // AsLoaded works although the sample now has a password, because Assign does not copy it.
        EXPECT_EQ(TXBSNode::Compare(&whole, AsLoaded(&sample).get()), 0);
    }
}

// The readers of fittings and door designs look for numbers that are none at
// any depth of what they read, which the file decides: the search must find
// one below a chain far deeper than the stack holds frames, in a child so
// that an overflow fails the test instead of ending the run.
TEST(XBSFormat, NumbersThatAreNoneAreFoundAtAnyDepth)
{
    const int depth = 300000;
    Bytes b;
    b.header().table({"n"});
    for (int i = 0; i < depth; ++i)
        b.record(0, 1, 0);
    b.record(0, 0, 5).f64(std::numeric_limits<double>::quiet_NaN());
    TXBSDoc doc;
    doc.SetRawByteStr(b.b);
    // In this style the child process starts the test program anew and runs this test from its
    // beginning, so the deep document is built there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const TXBSNode *found = FindNonFiniteNumber(&doc);
            std::exit(found && found->Count() == 0 && std::isnan(found->AsFloat()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Found before its siblings' children, as each node comes before its own.
    TXBSDoc tree;
    // In document order the nodes are a, b, x, inf, c and nan. The infinity is met before the NaN
    // under c, and a search started at one node looks only at that node and below.
    TXBSNode *first = tree.NodeNew("a");
    first->NodeNew("b")->WriteFloat("x", 1.0);
    first->WriteFloat("inf", std::numeric_limits<double>::infinity());
    tree.NodeNew("c")->WriteFloat("nan", std::numeric_limits<double>::quiet_NaN());
    ASSERT_NE(FindNonFiniteNumber(&tree), nullptr);
    EXPECT_EQ(FindNonFiniteNumber(&tree)->Name(), QByteArray("inf"));
    EXPECT_EQ(FindNonFiniteNumber(tree.GetNode(1))->Name(), QByteArray("nan"));
    EXPECT_EQ(FindNonFiniteNumber(first->GetNode(0)), nullptr);
}

TEST(XBSFormat, DeepNestingNeedsNoRecursion)
{
    // One chain of 300,000 nodes: a recursive reader, writer or destructor
    // would run out of stack long before its end.
    const int depth = 300000;
    Bytes b;
    b.header().table({"n"});
    // Each of these records takes 9 bytes. The size is known, so the buffer is reserved once.
    b.b.reserve(b.b.size() + qsizetype(depth) * 9 + 16);
    for (int i = 0; i < depth; ++i)
        b.record(0, 1, 0);
    b.record(0, 0, 3).u8(1);
    TXBSDoc doc;
    doc.SetRawByteStr(b.b);
    EXPECT_EQ(doc.RecursiveCount(), depth);
    // Complexity counts the root, RecursiveCount does not, so the two differ by one on the same
    // tree.
    EXPECT_EQ(doc.Complexity(0), depth + 1);
    TXBSDoc copy;
    // Copying, comparing and saving must cope with the depth as well. The copy's table holds only
    // "n", so its bytes equal the input.
    copy.Assign(&doc);
    EXPECT_EQ(TXBSNode::Compare(&doc, &copy), 0);
    EXPECT_EQ(copy.RawByteStr(), b.b);
    // No such name exists, so the search has to walk the whole chain before it gives up.
    EXPECT_NE(doc.Search("missing"), doc.GetNode(0));
    // Frees the other 300,000 nodes below the root in one call, which tests the release of a deep
    // subtree apart from the destructor of the document.
    doc.GetNode(0)->Delete();
    EXPECT_EQ(doc.Count(), 0);
}
