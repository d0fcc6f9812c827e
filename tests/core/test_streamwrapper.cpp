/*
 * Pins down the tagged binary format that TExStream and its memory, file and string variants write
 * and read. A value is a one-byte tag followed by its payload, if it has one, so the tests compare
 * written bytes with hex text, or feed hex text to a reader and check the value or the exception.
 * Values can be grouped in blocks between F3 and F4, and in named, versioned sections between F0
 * and F1 whose bodies may be compressed. Values carry no names, so reads must follow the order of
 * the writes, while sections are looked up by name.
 */
#include "core/StreamWrapper.h"

#include "platform/ZLib.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Stand-ins with the layouts of the geometry values.
struct TestPoint
{
    double x, y;
};
struct TestVec3
{
    double x, y, z;
};
struct TestQuat
{
    TestVec3 ImagPart;
    double RealPart;
};
struct TestMatrix
{
    double m[16];
};
struct TestRect
{
    double Left, Bottom, Right, Top;
};
struct TestVec3f
{
    float x, y, z;
};

QByteArray Hex(const char *hex)
{
    // fromHex skips characters that are not hex digits, so the spaces in the test data only mark
    // where tags, counts and payloads begin.
    return QByteArray::fromHex(hex);
}

QByteArray Bytes(TExMemStream &s)
{
    return s.MemStream().ToByteArray();
}

QByteArray Utf16(const QString &s)
{
    // Takes the two-byte units in host order and leaves out the terminating zero. The expected
    // bytes have the low byte first, so "A" must come out as 41 00.
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

// A reader over fixed bytes.
struct Reader
{
    // Members are built in the order of their declaration: mem points into bytes and ex points to
    // mem, so reordering them would use an object before it exists. The bytes member also keeps
    // the data alive when a temporary from Hex is passed in.
    explicit Reader(const QByteArray &data) : bytes(data), mem(bytes.constData(), bytes.size()), ex(&mem) {}
    QByteArray bytes;
    TPointerStream mem;
    TExStream ex;
};

// The message of the exception of type E that f raises.
template <class E = Exception, class F>
std::string MessageOf(F &&f)
{
    // Only E and types derived from it are caught. Another exception leaves the function and fails
    // the test, so the exception type is checked along with the text.
    try {
        f();
    } catch (const E &e) {
        return e.Message().toStdString();
    }
    // Reached when f returns normally; the text matches no expected message, so a missing
    // exception shows up as a failed comparison.
    return "<no exception>";
}

} // namespace

// --- encoding ---------------------------------------------------------------

TEST(ExStreamEncoding, ValuesHaveTheirTagsAndPayloads)
{
    struct Case
    {
        const char *name;
        std::function<void(TExStream &)> write;
        QByteArray bytes;
    };
    const TGUID guid{0x04030201, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16}};
    // Numbers are stored low byte first, and a string's count is in characters, not bytes: "Ab"
    // gives A3, the count 02000000, then 4100 6200. An empty string is the single tag A0, but an
    // empty ASCII text keeps its tag C0 and a zero count. An array is B3, the tag of its element
    // type, the count, and then the elements without tags of their own.
    const Case cases[] = {
        {"empty string", [](TExStream &s) { s.WriteString(QString()); }, Hex("A0")},
        {"string", [](TExStream &s) { s.WriteString(QStringLiteral("Ab")); }, Hex("A3 02000000 4100 6200")},
        {"bool then end", [](TExStream &s) { s.WriteBool(true); s.WriteEnd(); }, Hex("A4 A5 F4")},
        {"false", [](TExStream &s) { s.WriteBool(false); }, Hex("A5")},
        {"byte", [](TExStream &s) { s.WriteByte(0xFE); }, Hex("A1 FE")},
        {"integer", [](TExStream &s) { s.WriteInteger(-2); }, Hex("A2 FEFFFFFF")},
        {"object id", [](TExStream &s) { s.WriteObjectID(0x01020304); }, Hex("B1 04030201")},
        {"float", [](TExStream &s) { s.WriteFloat(1.0); }, Hex("A6 000000000000F03F")},
        {"double", [](TExStream &s) { s.WriteDouble(-2.0); }, Hex("A7 00000000000000C0")},
        {"ascii", [](TExStream &s) { s.WriteASCII("ab"); }, Hex("C0 02000000 6162")},
        {"empty ascii", [](TExStream &s) { s.WriteASCII(QByteArray()); }, Hex("C0 00000000")},
        {"guid", [&](TExStream &s) { s.WriteGUID(guid); }, Hex("B2 0102030405060708090A0B0C0D0E0F10")},
        {"null raw", [](TExStream &s) { s.WriteNullRaw(); }, Hex("B0 A2 00000000")},
        {"raw", [](TExStream &s) { s.WriteRaw("xyz", 3); }, Hex("B0 A2 03000000 78797A")},
        {"begin", [](TExStream &s) { s.WriteBegin(); }, Hex("F3")},
        {"bare tag", [](TExStream &s) { s.WriteDT(0x5C); }, Hex("5C")},
        {"point", [](TExStream &s) { s.WritePoint(TestPoint{1, 2}); },
         Hex("A8 000000000000F03F 0000000000000040")},
        {"int array", [](TExStream &s) { const int32_t a[] = {1, -1}; s.WriteIntArray(a); },
         Hex("B3 A2 02000000 01000000 FFFFFFFF")},
        {"empty int array", [](TExStream &s) { s.WriteIntArray(nullptr, 0); }, Hex("B3 A2 00000000")},
        {"vector3f array", [](TExStream &s) { const TestVec3f a[] = {{1, 0, -2}}; s.WriteVector3fArray(a); },
         Hex("B3 AE 01000000 0000803F 00000000 000000C0")},
    };
    // Each case gets a fresh stream, so no bytes carry over. Both sides are compared as spaced
    // hex, which makes a mismatch readable in the test output.
    for (const Case &c : cases) {
        TExMemStream s;
        c.write(s);
        EXPECT_EQ(Bytes(s).toHex(' '), c.bytes.toHex(' ')) << c.name;
    }
}

TEST(ExStreamEncoding, GeometryValuesKeepMemoryOrder)
{
    TExMemStream s;
    const TestVec3 v{1, 2, 3};
    const TestQuat q{{4, 5, 6}, 7};
    TestMatrix m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = i;
    const TestRect r{-1, -2, 3, 4};
    s.WriteVector(v);
    s.WriteQuaternion(q);
    s.WriteMatrix(m);
    s.WriteRect(r);
    const QByteArray b = Bytes(s);
    // One tag byte precedes each value, which puts the tags at 0, 25 (1 + 24), 58 (25 + 1 + 32)
    // and 187 (58 + 1 + 128). The offsets below build on these sums and shift if a payload changes
    // its size.
    ASSERT_EQ(b.size(), 1 + 24 + 1 + 32 + 1 + 128 + 1 + 32);
    EXPECT_EQ(uint8_t(b[0]), 0xA9);
    EXPECT_EQ(uint8_t(b[25]), 0xAA);
    EXPECT_EQ(uint8_t(b[58]), 0xAB);
    EXPECT_EQ(uint8_t(b[187]), 0xAF);
    double d;
    std::memcpy(&d, b.constData() + 26 + 24, 8);   // RealPart follows ImagPart
    EXPECT_EQ(d, 7.0);
    // The matrix payload starts at 59, right after its tag, so element 15 lies at 59 + 120 = 179
    // and shows that the elements stay in memory order.
    std::memcpy(&d, b.constData() + 59 + 15 * 8, 8);
    EXPECT_EQ(d, 15.0);
    std::memcpy(&d, b.constData() + 188 + 8, 8);   // Left, Bottom, Right, Top
    EXPECT_EQ(d, -2.0);
}

// --- round trips ------------------------------------------------------------

TEST(ExStreamReading, EveryValueReadsBackAsWritten)
{
    TExMemStream s;
    const TGUID guid{0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    TestMatrix m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = i * 0.5;
    const TestVec3 va[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const TestVec3f fa[2] = {{1.5f, 2.5f, 3.5f}, {-1, -2, -3}};
    s.WriteByte(200);
    s.WriteInteger(-123456);
    s.WriteObjectID(77);
    s.WriteString(QStringLiteral("Дверь ⅓"));
    s.WriteString(QString());
    // These bytes lie above 7F, so the test also shows that the text comes back byte for byte,
    // without any conversion.
    s.WriteASCII("\xC4\xE2\xE5\xF0\xFC");
    s.WriteBool(true);
    s.WriteBool(false);
    s.WriteFloat(0.25);
    s.WriteDouble(-1e300);
    s.WritePoint(TestPoint{3, 4});
    s.WriteVector(TestVec3{5, 6, 7});
    s.WriteQuaternion(TestQuat{{0, 1, 0}, 0.5});
    s.WriteMatrix(m);
    s.WriteRect(TestRect{0, 1, 2, 3});
    s.WriteGUID(guid);
    s.WriteRaw("abc", 3);
    s.WriteVectorArray(va);
    s.WriteVector3fArray(fa);
    s.WriteBegin();
    s.WriteInteger(5);

    // Goes back to the first value. From here each read has to match the write at the same place
    // above, because a typed read checks the tag it finds.
    s.Restart();
    EXPECT_EQ(s.ReadByte(), 200);
    EXPECT_EQ(s.ReadInteger(), -123456);
    EXPECT_EQ(s.ReadObjectID(), 77);
    EXPECT_EQ(s.ReadString(), QStringLiteral("Дверь ⅓"));
    EXPECT_EQ(s.ReadString(), QString());
    EXPECT_EQ(s.ReadASCII(), QByteArray("\xC4\xE2\xE5\xF0\xFC"));
    EXPECT_TRUE(s.ReadBool());
    EXPECT_FALSE(s.ReadBool());
    EXPECT_EQ(s.ReadFloat(), 0.25);
    EXPECT_EQ(s.ReadDouble(), -1e300);
    const auto p = s.ReadPoint<TestPoint>();
    EXPECT_EQ(p.y, 4);
    const auto v = s.ReadVector<TestVec3>();
    EXPECT_EQ(v.z, 7);
    const auto q = s.ReadQuaternion<TestQuat>();
    EXPECT_EQ(q.RealPart, 0.5);
    EXPECT_EQ(q.ImagPart.y, 1);
    // Compares the raw bytes of all sixteen doubles, so the payload must be copied exactly and not
    // merely come close.
    EXPECT_EQ(std::memcmp(s.ReadMatrix<TestMatrix>().m, m.m, sizeof m), 0);
    EXPECT_EQ(s.ReadRect<TestRect>().Top, 3);
    EXPECT_EQ(s.ReadGUID(), guid);
    char raw[3];
    s.ReadRaw(raw, 3);
    EXPECT_EQ(QByteArray(raw, 3), QByteArray("abc"));
    TestVec3 vb[3];
    s.ReadVectorArray(vb);
    EXPECT_EQ(vb[2].x, 7);
    TestVec3f fb[2];
    s.ReadVector3fArray(fb);
    EXPECT_EQ(fb[0].y, 2.5f);
    // A begin mark in front of a value is passed over by a typed read.
    EXPECT_EQ(s.ReadInteger(), 5);
    EXPECT_TRUE(s.Eof());
}

TEST(ExStreamReading, BeginMarksInFrontOfAValueArePassedOver)
{
    // Both F3 bytes are dropped and A2 2A000000 gives 42. ReadVariant differs: it rejects a begin
    // mark.
    Reader r(Hex("F3 F3 A2 2A000000"));
    EXPECT_EQ(r.ex.ReadInteger(), 42);
}

TEST(ExStreamReading, ReadMemStreamReplacesContentAndKeepsPosition)
{
    TExMemStream s;
    s.WriteRaw("hello", 5);
    s.WriteNullRaw();
    s.Restart();
    TMemoryStream m;
    m.WriteBuffer("0123456789", 10);
    m.SetPosition(3);
    s.ReadMemStream(m);
    EXPECT_EQ(m.ToByteArray(), QByteArray("hello"));
    // Position 3 still lies within the five new bytes, so it is kept. The next block is empty,
    // which leaves no room for it, and the position becomes 0.
    EXPECT_EQ(m.Position(), 3);
    s.ReadMemStream(m);
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
}

// --- blocks -----------------------------------------------------------------

TEST(ExStreamBlocks, SkipPassesOverUnreadFieldsAndNestedBlocks)
{
    // F3, integer 5, a 3-character string, a nested block, end; then the next value.
    QByteArray b = Hex("F3 A2 05000000 A3 03000000") + Utf16(QStringLiteral("abc")) +
                   Hex("F3 A1 01 A5 F4 A5 F4 A2 63000000");
    Reader r(b);
    r.ex.ReadBegin();
    // The F4 of the nested block closes only that block. Skipping goes on over the A5 behind it
    // and stops after the second F4, so the next value is A2 63000000, which is 99.
    r.ex.SkipUpToTheEnd(false);
    EXPECT_EQ(r.ex.ReadInteger(), 99);
}

TEST(ExStreamBlocks, NewerFieldsOfEveryKindAreSkipped)
{
    TExMemStream s;
    s.WriteBegin();
    s.WriteInteger(1);   // the field the reader knows
    // Fields of a newer writer, every kind the writer produces.
    s.WriteString(QStringLiteral("x"));
    s.WriteString(QString());
    s.WriteByte(1);
    s.WriteObjectID(2);
    s.WriteFloat(1);
    s.WriteDouble(2);
    s.WritePoint(TestPoint{});
    s.WriteVector(TestVec3{});
    s.WriteQuaternion(TestQuat{});
    s.WriteMatrix(TestMatrix{});
    s.WriteRect(TestRect{});
    s.WriteGUID(TGUID{});
    s.WriteASCII("ascii");
    s.WriteRaw("raw", 3);
    const int32_t ia[] = {1, 2, 3};
    s.WriteIntArray(ia);
    const TestVec3 va[] = {{}, {}};
    s.WriteVectorArray(va);
    const TestVec3f fa[] = {{}, {}, {}};
    s.WriteVector3fArray(fa);
    s.WriteBegin();
    s.WriteBool(true);
    s.WriteEnd();
    s.WriteEnd();
    s.WriteInteger(-7);

    s.Restart();
    s.ReadBegin();
    EXPECT_EQ(s.ReadInteger(), 1);
    // The reader knows only the first field. The skip has to know the payload size behind each of
    // the tags above, since one wrong length would make it take payload bytes for tags and miss
    // the end mark. A new kind of value that can be written inside a block therefore needs a place
    // in the skip and in this list.
    s.SkipUpToTheEnd(false);
    EXPECT_EQ(s.ReadInteger(), -7);
}

TEST(ExStreamBlocks, UnknownTagsRaiseUnlessSilent)
{
    const QByteArray b = Hex("D5 A2 01000000 A5 F4 A2 02000000");
    Reader loud(b);
    // The skip starts without ReadBegin, as if the begin mark had already been read. The unknown
    // tag comes first, and the message names it in hex.
    EXPECT_EQ(MessageOf<ERWError>([&] { loud.ex.SkipUpToTheEnd(false); }), "Unknown data type D5");
    Reader silent(b);
    // In silent mode the D5 byte alone is passed over and the next byte is taken as a tag again.
    // The skip then goes over integer 1 and false, ends at F4, and leaves integer 2.
    silent.ex.SkipUpToTheEnd(true);
    EXPECT_EQ(silent.ex.ReadInteger(), 2);
    // Sections don't belong inside blocks.
    Reader f0(Hex("F0"));
    EXPECT_EQ(MessageOf<ERWError>([&] { f0.ex.SkipUpToTheEnd(false); }), "Unknown data type F0");
    // Array elements of unknown size can't be passed over.
    Reader arr(Hex("B3 D7 01000000 00 F4"));
    EXPECT_EQ(MessageOf<ERWError>([&] { arr.ex.SkipUpToTheEnd(false); }), "Unknown data type D7");
}

TEST(ExStreamBlocks, DeepNestingDoesNotExhaustTheStack)
{
    // Two million levels would overflow the call stack if the skip called itself for each nested
    // block, so the depth has to be kept in some other way.
    const int depth = 2'000'000;
    QByteArray b(depth, char(0xF3));
    // One end mark more than there are begin marks: the skip counts as being inside a block
    // already, and the extra F4 closes that one.
    b += QByteArray(depth + 1, char(0xF4));
    b += Hex("A2 09000000");
    Reader r(b);
    r.ex.SkipUpToTheEnd(false);
    EXPECT_EQ(r.ex.ReadInteger(), 9);
    // Unclosed: runs into the end of the stream.
    Reader open(QByteArray(depth, char(0xF3)));
    EXPECT_THROW(open.ex.SkipUpToTheEnd(false), EReadError);
}

// --- hostile counts -----------------------------------------------------------

TEST(ExStreamUntrusted, CountsBeyondTheStreamFailBeforeAllocating)
{
    struct Case
    {
        const char *name;
        const char *hex;
        std::function<void(TExStream &)> read;
    };
    // The counts are chosen at the edges. FFFFFF7F is 2147483647, the largest 32-bit value, and
    // 00000040 is 2^30 characters, whose byte size of 2^31 no longer fits a signed 32-bit integer.
    // Negative counts must fail in the same way as counts that are too large, both when reading
    // and when skipping. The raw size 00000004 is 67108864, exactly the limit, so it passes the
    // size check and fails because the bytes aren't there.
    const Case cases[] = {
        {"string count", "A3 FFFFFF7F 4100", [](TExStream &s) { s.ReadString(); }},
        {"negative string count", "A3 FFFFFFFF", [](TExStream &s) { s.ReadString(); }},
        {"variant string count", "A3 00000040", [](TExStream &s) { s.ReadVariant(); }},
        {"ascii length", "C0 FFFFFF7F 41", [](TExStream &s) { s.ReadASCII(); }},
        {"negative ascii length", "C0 00000080", [](TExStream &s) { s.ReadASCII(); }},
        {"raw size", "B0 A2 00000004 00", [](TExStream &s) { TMemoryStream m; s.ReadMemStream(m); }},
        {"attached raw size", "B0 A2 00000004", [](TExStream &s) { s.ReadStream(); }},
        {"skipped string", "A3 FFFFFF7F F4", [](TExStream &s) { s.SkipUpToTheEnd(false); }},
        {"skipped negative string", "A3 FEFFFFFF F4", [](TExStream &s) { s.SkipUpToTheEnd(false); }},
        {"skipped ascii", "C0 10000000 F4", [](TExStream &s) { s.SkipUpToTheEnd(false); }},
        {"skipped raw", "B0 A2 00000004 F4", [](TExStream &s) { s.SkipUpToTheEnd(false); }},
        {"skipped array", "B3 AB FFFFFF7F F4", [](TExStream &s) { s.SkipUpToTheEnd(false); }},
        {"skipped negative array", "B3 A9 FFFFFFFF F4", [](TExStream &s) { s.SkipUpToTheEnd(false); }},
        {"skipped matrix", "AB 00 F4", [](TExStream &s) { s.SkipUpToTheEnd(false); }},
    };
    for (const Case &c : cases) {
        Reader r(Hex(c.hex));
        EXPECT_EQ(MessageOf<EReadError>([&] { c.read(r.ex); }), "Stream read error") << c.name;
    }
    // Above the raw limit the size itself is the error.
    Reader big(Hex("B0 A2 01000004"));
    // 01000004 is 67108865, one above the limit. The size check comes before the check against the
    // stream, so the error is ERWError and not EReadError.
    EXPECT_EQ(MessageOf<ERWError>([&] { TMemoryStream m; big.ex.ReadMemStream(m); }),
              "Data size is too large 67108865 bytes");
    Reader bigSkip(Hex("B0 A2 00000010 F4"));
    // 00000010 stands for 268435456. Skipping a raw block applies the same limit as reading it.
    EXPECT_EQ(MessageOf<ERWError>([&] { bigSkip.ex.SkipUpToTheEnd(false); }),
              "Data size is too large 268435456 bytes");
}

TEST(ExStreamUntrusted, LyingCountsInsideCompressedSectionsFailAtTheEndOfData)
{
    // Body: a string claiming 2^30 characters, an ASCII text and a raw block
    // claiming more than the data holds.
    for (const char *body : {"A3 00000040 41004200", "C0 FFFFFF7F 414243", "B0 A2 0000F003 00"}) {
        const QByteArray raw = Hex(body);
        TExMemStream s;
        s.WriteSectionBegin(QStringLiteral("Z"), 1, true);
        // While a section is open, Stream() leads to its body. Writing there directly puts in the
        // bytes as they are, which the typed writers would not do with a count that doesn't match
        // the data.
        s.Stream()->WriteBuffer(raw.constData(), raw.size());
        s.WriteSectionEnd();
        ASSERT_TRUE(s.OpenSection(QStringLiteral("Z")));
        // The first byte picks the read that fits the tag, so the failure comes from the count and
        // not from a wrong tag. The raw size 0000F003 is 66060288, below the limit of 67108864, so
        // the size check lets it through.
        EXPECT_THROW(
            {
                if (uint8_t(raw[0]) == 0xA3)
                    s.ReadString();
                else if (uint8_t(raw[0]) == 0xC0)
                    s.ReadASCII();
                else
                    s.ReadStream();
            },
            EStreamError)
            << body;
        // Closing must still work after a failed read, when the body has not been read to its end.
        s.CloseSection();
    }
}

// --- sections -----------------------------------------------------------------

TEST(ExStreamSections, PlainSectionHasTheStoredLayout)
{
    TExMemStream s;
    s.WriteSectionBegin(QStringLiteral("Model"), 3, false);
    EXPECT_EQ(s.SectVer(), 3);
    s.WriteInteger(7);
    s.WriteSectionEnd();
    const QByteArray expected = Hex("F0 A3 05000000") + Utf16(QStringLiteral("Model")) +
                                Hex("A2 0C000000 A2 03000000 A5 A2 07000000 F1");
    // The stored size counts everything behind the size field: version 5, flag 1, integer 5 and
    // end mark 1 make 12, or 0C. The flag A5 marks the body as not compressed.
    EXPECT_EQ(Bytes(s).toHex(' '), expected.toHex(' '));
    // With no section open, the version reads as the largest 32-bit integer.
    EXPECT_EQ(s.SectVer(), 2147483647);

    ASSERT_TRUE(s.OpenSection(QStringLiteral("Model")));
    EXPECT_EQ(s.SectVer(), 3);
    EXPECT_EQ(s.ReadInteger(), 7);
    s.CloseSection();
    EXPECT_EQ(s.SectVer(), 2147483647);
}

TEST(ExStreamSections, MissingSectionGivesFalseAndLeavesNoneOpen)
{
    TExMemStream s;
    s.WriteSectionBegin(QStringLiteral("A"), 1, false);
    s.WriteInteger(1);
    s.WriteSectionEnd();
    s.WriteSectionBegin(QString(), 2, true);
    s.WriteInteger(2);
    s.WriteSectionEnd();
    // A search that finds nothing has gone through both sections, the compressed one included, and
    // must not leave the last one it looked at open.
    EXPECT_FALSE(s.OpenSection(QStringLiteral("B")));
    EXPECT_FALSE(s.SectionOpened());
    EXPECT_EQ(s.SectVer(), 2147483647);
    // The unnamed section is found too.
    ASSERT_TRUE(s.OpenSection(QString()));
    EXPECT_EQ(s.ReadInteger(), 2);
    s.CloseSection();
    // Plain values after the sections end the search.
    s.WriteInteger(5);
    EXPECT_FALSE(s.OpenSection(QStringLiteral("C")));
    // So does a damaged size.
    Reader bad(Hex("F0 A3 01000000 5800 A2 FFFFFF7F"));
    // The section is named "X" and claims 2147483647 bytes. The search for "Y" has to get past it,
    // finds that the size doesn't fit, and gives false instead of raising.
    EXPECT_FALSE(bad.ex.OpenSection(QStringLiteral("Y")));
    EXPECT_FALSE(bad.ex.SectionOpened());
}

TEST(ExStreamSections, CompressedSectionRoundTrip)
{
    TExMemStream s;
    s.WriteInteger(-1);   // a prefix the search starts after
    // OpenSection starts its search here. Without this the search would meet the plain integer
    // first, and plain values end it.
    s.SectionHeaderPos = s.MemStream().Position();
    s.WriteSectionBegin(QStringLiteral("Mesh"), 5, true);
    for (int i = 0; i < 5000; ++i) {
        s.WriteInteger(i);
        s.WriteString(QStringLiteral("item %1").arg(i));
    }
    s.WriteSectionEnd();
    const QByteArray b = Bytes(s);
    // Header: F0, name (A3 + 4 + 8), size, version, flag A4, then the zlib stream.
    const int flagAt = 5 + 1 + 1 + 4 + 8 + 5 + 5;
    // The first 5 in flagAt is the prefix integer; the header fields add 24, so the flag is at 29.
    // A4 means that the body is compressed.
    EXPECT_EQ(uint8_t(b[flagAt]), 0xA4);
    EXPECT_EQ(uint8_t(b[flagAt + 1]), 0x78);   // zlib header
    EXPECT_EQ(uint8_t(b.back()), 0xF1);
    int32_t size;
    std::memcpy(&size, b.constData() + flagAt - 9, 4);
    // The size value sits at 29 - 9 = 20, behind its own tag, and counts the bytes from 24 to the
    // end of the section, including F1.
    EXPECT_EQ(size, b.size() - (flagAt - 9 + 4));
    // Uncompressed, the values alone take 137780 bytes: an integer is 5 bytes, and "item 1000" is
    // 5 + 18. Staying below 100000 shows that the body really was packed.
    EXPECT_LT(b.size(), 5000 * 20);

    ASSERT_TRUE(s.OpenSection(QStringLiteral("Mesh")));
    EXPECT_EQ(s.SectVer(), 5);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_FALSE(s.Eof());
        ASSERT_EQ(s.ReadInteger(), i);
        ASSERT_EQ(s.ReadString(), QStringLiteral("item %1").arg(i));
    }
    // The end here is that of the section's body. The stream itself still holds the end mark F1.
    EXPECT_TRUE(s.Eof());
    // Restart goes back to the start of the section's body.
    s.Restart();
    EXPECT_EQ(s.ReadInteger(), 0);
    s.CloseSection();
}

TEST(ExStreamSections, FileOfPlainAndCompressedSectionsOpensInAnyOrder)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("sections.bin"));
    {
        // The writer lives in its own scope, so the file is closed before it is opened for
        // reading.
        TExFileStream w(name, fmCreate);
        for (int k = 0; k < 4; ++k) {
            // Odd sections are compressed, even ones plain, so a search has to step over both
            // kinds to reach a later section.
            w.WriteSectionBegin(QStringLiteral("S%1").arg(k), 10 + k, k % 2 == 1);
            w.WriteString(QStringLiteral("section %1").arg(k));
            w.WriteBegin();
            w.WriteInteger(k);
            w.WriteDouble(k * 1.5);
            w.WriteEnd();
            // Nothing is written at this point. WriteSectionEnd is the next write operation and
            // puts the attached bytes into the section ahead of its end mark.
            TMemoryStream *m = w.WriteStream();
            m->WriteBuffer("attached", 8);
            w.WriteSectionEnd();
        }
    }
    TExFileStream r(name, fmOpenRead | fmShareDenyWrite);
    // Goes backwards, forwards and to section 3 twice, so a search can't depend on where the
    // previous section left the stream.
    for (int k : {3, 0, 2, 1, 3}) {
        ASSERT_TRUE(r.OpenSection(QStringLiteral("S%1").arg(k))) << k;
        EXPECT_EQ(r.SectVer(), 10 + k);
        EXPECT_EQ(r.ReadString(), QStringLiteral("section %1").arg(k));
        r.ReadBegin();
        EXPECT_EQ(r.ReadInteger(), k);
        // Passes over the double, which this reader never asks for, and the end mark, so the
        // attached block comes next.
        r.SkipUpToTheEnd(false);
        EXPECT_EQ(r.ReadStream()->ToByteArray(), QByteArray("attached"));
        r.CloseSection();
    }
    EXPECT_FALSE(r.OpenSection(QStringLiteral("S4")));
}

TEST(ExStreamSections, MisuseIsReported)
{
    TExMemStream s;
    EXPECT_EQ(MessageOf<ERWError>([&] { s.WriteSectionEnd(); }), "Section has not been opened");
    s.WriteSectionBegin(QStringLiteral("A"), 1, false);
    EXPECT_EQ(MessageOf<ERWError>([&] { s.WriteSectionBegin(QStringLiteral("B"), 1, false); }),
              "Section has been already opened");
    // A section that is being written counts as open, so it has to be ended before any section can
    // be read.
    EXPECT_EQ(MessageOf<ERWError>([&] { s.OpenSection(QStringLiteral("A")); }),
              "Section has been already opened");
    s.WriteSectionEnd();
    s.CloseSection();   // nothing open: no effect
    // The refused calls above must leave no trace: section A is still complete and can be found.
    EXPECT_TRUE(s.OpenSection(QStringLiteral("A")));
}

// --- attached stream ------------------------------------------------------------

TEST(ExStreamAttached, WrittenByTheNextWriteOperation)
{
    TExMemStream s;
    // WriteStream hands out a buffer that the caller fills. The next write puts it out as a raw
    // block first, and then its own value.
    s.WriteStream()->WriteBuffer("ab", 2);
    EXPECT_EQ(Bytes(s).size(), 0);
    s.WriteInteger(1);
    EXPECT_EQ(Bytes(s).toHex(' '), Hex("B0 A2 02000000 6162 A2 01000000").toHex(' '));
}

TEST(ExStreamAttached, DroppedUnwrittenOnDestruction)
{
    TMemoryStream dest;
    {
        TExStream s(&dest);
        // No write follows, so the two bytes never reach dest. Code that attaches data must write
        // something afterwards, if only the end of a section.
        s.WriteStream()->WriteBuffer("ab", 2);
    }
    EXPECT_EQ(dest.Size(), 0);
}

TEST(ExStreamAttached, ReadStreamIsNeverWrittenIntoTheReadersStream)
{
    TExMemStream s;
    s.WriteSectionBegin(QStringLiteral("A"), 1, false);
    s.WriteInteger(3);
    s.WriteSectionEnd();
    const int64_t rawAt = s.MemStream().Position();
    s.WriteRaw("data", 4);
    const QByteArray before = Bytes(s);

    // Steps back to the raw block behind the section, so that an attached stream has been read
    // before the section is opened.
    s.MemStream().SetPosition(rawAt);
    TMemoryStream *m = s.ReadStream();
    ASSERT_TRUE(s.OpenSection(QStringLiteral("A")));
    EXPECT_EQ(s.ReadInteger(), 3);
    s.CloseSection();
    // Opening and closing a section must not put out the stream that was read, as a write would do
    // with one from WriteStream. Comparing all bytes would reveal even an overwrite of the same
    // length.
    EXPECT_EQ(Bytes(s), before);
    // Still valid: only the next ReadStream replaces it.
    EXPECT_EQ(m->ToByteArray(), QByteArray("data"));
}

// --- variants -------------------------------------------------------------------

TEST(ExStreamVariant, KindsWriteAsTheirValues)
{
    struct Case
    {
        const char *name;
        Variant value;
        QByteArray bytes;
        Variant readBack;
    };
    // Several kinds share one tag, so the original kind can be lost. Unassigned, null and empty
    // text all become A0 and come back as null; integers other than byte become a 32-bit A2;
    // single and currency come back as double. The currency value 25000 is scaled by 10000 and is
    // stored as 2.5.
    const Case cases[] = {
        {"unassigned", Variant(), Hex("A0"), Variant::Null()},
        {"null", Variant::Null(), Hex("A0"), Variant::Null()},
        {"empty text", Variant(QString()), Hex("A0"), Variant::Null()},
        {"text", Variant(QStringLiteral("z")), Hex("A3 01000000 7A00"), Variant(QStringLiteral("z"))},
        {"smallint", Variant(int16_t(-3)), Hex("A2 FDFFFFFF"), Variant(int32_t(-3))},
        {"integer", Variant(int32_t(100000)), Hex("A2 A0860100"), Variant(int32_t(100000))},
        {"shortint", Variant(int8_t(-1)), Hex("A2 FFFFFFFF"), Variant(int32_t(-1))},
        {"word", Variant(uint16_t(65535)), Hex("A2 FFFF0000"), Variant(int32_t(65535))},
        {"longword", Variant(uint32_t(7)), Hex("A2 07000000"), Variant(int32_t(7))},
        {"byte", Variant(uint8_t(200)), Hex("A1 C8"), Variant(uint8_t(200))},
        {"single", Variant(0.5f), Hex("A6 000000000000E03F"), Variant(0.5)},
        {"double", Variant(2.0), Hex("A7 0000000000000040"), Variant(2.0)},
        {"currency", Variant::FromCurrencyScaled(25000), Hex("A7 0000000000000440"), Variant(2.5)},
        {"true", Variant(true), Hex("A4"), Variant(true)},
        {"false", Variant(false), Hex("A5"), Variant(false)},
    };
    for (const Case &c : cases) {
        TExMemStream s;
        s.WriteVariant(c.value);
        EXPECT_EQ(Bytes(s).toHex(' '), c.bytes.toHex(' ')) << c.name;
        s.Restart();
        const Variant v = s.ReadVariant();
        // The type is compared as well as the value, so a change in how kinds are widened is
        // noticed even where two values count as equal.
        EXPECT_EQ(v.VarType(), c.readBack.VarType()) << c.name;
        EXPECT_TRUE(v == c.readBack) << c.name;
    }
}

TEST(ExStreamVariant, UnsupportedKindsAndTags)
{
    TExMemStream s;
    EXPECT_EQ(MessageOf<ERWError>([&] { s.WriteVariant(Variant::FromDateTime(45000.5)); }),
              "Unsupported variant type 7");
    EXPECT_EQ(MessageOf<ERWError>([&] { s.WriteVariant(Variant(int64_t(1))); }),
              "Unsupported variant type 14");
    // An unsupported kind is refused before its first byte, so the stream stays usable after the
    // exception.
    EXPECT_EQ(Bytes(s).size(), 0);

    // An end mark in front of the value is passed over once.
    Reader end(Hex("F4 A2 05000000"));
    EXPECT_TRUE(end.ex.ReadVariant() == Variant(int32_t(5)));
    Reader vec(Hex("A9"));
    EXPECT_EQ(MessageOf<ERWError>([&] { vec.ex.ReadVariant(); }), "Unsupported data type A9");
    Reader begin(Hex("F3 A2 05000000"));
    EXPECT_EQ(MessageOf<ERWError>([&] { begin.ex.ReadVariant(); }), "Unsupported data type F3");
}

// --- errors ---------------------------------------------------------------------

TEST(ExStreamErrors, WrongTagsNameExpectedAndFound)
{
    struct Case
    {
        const char *hex;
        std::function<void(TExStream &)> read;
        const char *message;
    };
    // Where two tags are accepted, the message names just one: A5 for a bool, though A4 is valid
    // too, and A3 for a string, though A0 is. Begin marks are passed over first, so F3 F3 A6
    // reports A6. For arrays the element tag is checked and then the count, which must equal the
    // length of the target.
    const Case cases[] = {
        {"A2 00000000", [](TExStream &s) { s.ReadBool(); }, "Wrong data type. Expected A5 but found A2"},
        {"A1 00", [](TExStream &s) { s.ReadString(); }, "Wrong data type. Expected A3 but found A1"},
        {"A7 00", [](TExStream &s) { s.ReadInteger(); }, "Wrong data type. Expected A2 but found A7"},
        {"F3 F3 A6", [](TExStream &s) { s.ReadDouble(); }, "Wrong data type. Expected A7 but found A6"},
        {"A2", [](TExStream &s) { s.ReadBegin(); }, "Wrong data type. Expected F3 but found A2"},
        {"A9", [](TExStream &s) { s.ReadQuaternion<TestQuat>(); }, "Wrong data type. Expected AA but found A9"},
        {"A0", [](TExStream &s) { s.ReadASCII(); }, "Wrong data type. Expected C0 but found A0"},
        {"B3 AE 01000000", [](TExStream &s) { TestVec3 v[1]; s.ReadVectorArray(v); },
         "Wrong data type. Expected A9 but found AE"},
        {"B3 A9 02000000", [](TExStream &s) { TestVec3 v[1]; s.ReadVectorArray(v); }, "Invalid array size"},
        {"B3 AE FFFFFFFF", [](TExStream &s) { TestVec3f v[1]; s.ReadVector3fArray(v); }, "Invalid array size"},
        {"B0 A2 02000000 0000", [](TExStream &s) { char b[3]; s.ReadRaw(b, 3); }, "Invalid raw data size"},
        {"B0 A2 01000004", [](TExStream &s) { s.ReadRaw(nullptr, 0x4000001); },
         "Data size is too large 67108865 bytes"},
    };
    for (const Case &c : cases) {
        Reader r(Hex(c.hex));
        EXPECT_EQ(MessageOf<ERWError>([&] { c.read(r.ex); }), c.message) << c.hex;
    }
    // The tag is printed without a leading zero, so 0F appears as F.
    EXPECT_EQ(ERWError::CreateWrongDT(0xB2, 0x0F).Message(), "Wrong data type. Expected B2 but found F");
}

TEST(ExStreamErrors, RawWritesAreBounded)
{
    TExMemStream s;
    // The size is checked before the pointer is used and before a tag is written, so null is
    // enough here and the stream stays empty.
    EXPECT_EQ(MessageOf<ERWError>([&] { s.WriteRaw(nullptr, 0x4000001); }),
              "Data size is too large 67108865 bytes");
    EXPECT_EQ(Bytes(s).size(), 0);
}

TEST(ExStream, RawBlocksOfNoSizeHoldNoBytes)
{
    // A size of 0 or less is stored as it is, without bytes.
    TExMemStream s;
    s.WriteBegin();
    s.WriteRaw("x", -1);
    s.WriteRaw("x", 0);
    s.WriteInteger(5);
    s.WriteEnd();
    s.WriteRaw(nullptr, -3);
    s.WriteInteger(6);
    const QByteArray b = Bytes(s);
    // The sizes -1 and -3 are stored unchanged, as FFFFFFFF and FDFFFFFF, and the next tag follows
    // at once. A reader that took them as byte counts would lose its place.
    EXPECT_EQ(b.toHex(' '), Hex("F3 B0 A2 FFFFFFFF B0 A2 00000000 A2 05000000 A5 F4 B0 A2 FDFFFFFF A2 06000000").toHex(' '));

    // Readers take such a block as empty: skipped, read or read into a stream.
    Reader r(b);
    r.ex.ReadBegin();
    r.ex.SkipUpToTheEnd(false);
    TMemoryStream m;
    m.WriteBuffer("old", 3);
    r.ex.ReadMemStream(m);
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(r.ex.ReadInteger(), 6);
    // Cuts off the begin mark, so that the first raw block can be read directly.
    Reader r2(b.mid(1));
    // No bytes are copied for these sizes, so no target is needed; the size asked for is the one
    // that was stored.
    r2.ex.ReadRaw(nullptr, -1);
    r2.ex.ReadRaw(nullptr, 0);
    EXPECT_EQ(r2.ex.ReadInteger(), 5);
}

TEST(ExStreamErrors, EndOfStreamInsideAValue)
{
    Reader r(Hex("A2 0100"));
    EXPECT_EQ(MessageOf<EReadError>([&] { r.ex.ReadInteger(); }), "Stream read error");
}

// Every prefix of a valid stream either reads or fails with an exception.
TEST(ExStreamErrors, TruncationAtEveryOffsetIsAnError)
{
    TExMemStream w;
    w.WriteSectionBegin(QStringLiteral("P"), 1, false);
    w.WriteBegin();
    w.WriteString(QStringLiteral("name"));
    w.WriteASCII("ascii");
    w.WriteQuaternion(TestQuat{});
    w.WriteRaw("rawdata", 7);
    w.WriteEnd();
    w.WriteVariant(Variant(3.5));
    w.WriteSectionEnd();
    w.WriteSectionBegin(QStringLiteral("C"), 2, true);
    // The header of section C ends here and its compressed body begins. The loop below needs this
    // place to tell which cuts may still give a full read.
    const int64_t zlibAt = w.MemStream().Position();
    const TestVec3 va[] = {{1, 2, 3}, {4, 5, 6}};
    w.WriteVectorArray(va);
    w.WriteString(QStringLiteral("compressed"));
    w.WriteSectionEnd();
    const QByteArray full = Bytes(w);

    // Gives false when a section isn't found and raises when a value is cut off. Either way the
    // read counts as incomplete.
    auto readAll = [](TExStream &s) {
        if (!s.OpenSection(QStringLiteral("P")))
            return false;
        s.ReadBegin();
        s.ReadString();
        // Only the first field is read by name; the ASCII text, the quaternion and the raw block
        // go through the skip, so cuts inside them test that path.
        s.SkipUpToTheEnd(false);
        s.ReadVariant();
        s.CloseSection();
        if (!s.OpenSection(QStringLiteral("C")))
            return false;
        TestVec3 v[2];
        s.ReadVectorArray(v);
        s.ReadString();
        s.CloseSection();
        return true;
    };
    {
        Reader r(full);
        EXPECT_TRUE(readAll(r.ex));
    }
    // Starts at 0, the empty stream, and stops one byte short of the full length, which was read
    // above.
    for (int n = 0; n < full.size(); ++n) {
        Reader r(full.left(n));
        bool complete = false;
        try {
            complete = readAll(r.ex);
        } catch (const Exception &) {
        }
        // Inflating may give every value before the end of the zlib stream;
        // everywhere else a cut is an error.
        if (complete) {
            EXPECT_GT(n, zlibAt);
        }
    }
}

// --- owned streams and messages -----------------------------------------------

TEST(ExStreamOwned, StringAndFileStreamsHoldTheirBytes)
{
    TExStrStream s;
    s.WriteASCII("\xC4");
    EXPECT_EQ(s.StrStream().Bytes(), Hex("C0 01000000 C4"));

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f.bin"));
    {
        // The file stream is destroyed at the end of this scope, so its bytes are in the file
        // before QFile opens it.
        TExFileStream f(name, fmCreate);
        f.WriteInteger(12);
    }
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Hex("A2 0C000000"));
    // Opening for reading doesn't create the file; the constructor itself raises.
    EXPECT_THROW(TExFileStream(dir.filePath(QStringLiteral("missing")), fmOpenRead), EStreamError);
}

TEST(ExStreamMessages, AppendAndClear)
{
    TExMemStream s;
    EXPECT_TRUE(s.Messages().empty());
    // Messages are kept in the order they were added, apart from the values in the stream, and
    // stay until ClearMsgs.
    s.AppendMsg(QStringLiteral("first"), rwmkInfo);
    s.AppendMsg(QStringLiteral("second"), rwmkError);
    ASSERT_EQ(s.Messages().size(), 2u);
    EXPECT_EQ(s.Messages()[1].Text, QStringLiteral("second"));
    EXPECT_EQ(s.Messages()[1].Kind, rwmkError);
    s.ClearMsgs();
    EXPECT_TRUE(s.Messages().empty());
}
