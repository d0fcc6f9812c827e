#include "platform/Classes.h"
#include "platform/ZLib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

QByteArray ReadAll(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QByteArray Pseudorandom(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(rng() % 7);   // compressible, but not trivially
    return b;
}

} // namespace

TEST(MemoryStream, ReadWriteSeekAndShortReads)
{
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.Size(), 6);
    EXPECT_EQ(m.Position(), 6);
    m.SetPosition(2);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_STREQ(buf, "cdef");
    // Writing past the end grows and leaves no garbage in between reads.
    m.SetPosition(10);
    m.WriteBuffer("x", 1);
    EXPECT_EQ(m.Size(), 11);
    m.SetPosition(9);
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
    try {
        m.SetPosition(10);
        m.ReadBuffer(buf, 2);
        FAIL();
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
    }
}

TEST(PointerStream, ReadOnlyRefusesWrites)
{
    const char data[] = "hello";
    TPointerStream p(data, 5);
    EXPECT_THROW(p.WriteBuffer("x", 1), EWriteError);
    char buf[5];
    p.ReadBuffer(buf, 5);
    EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);
}

TEST(FileStream, CreateOpenAndErrors)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.bin"));
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("12345", 5);
        f.SetSize(3);
    }
    EXPECT_EQ(ReadAll(name), QByteArray("123"));
    TFileStream r(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(r.Size(), 3);
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("missing")), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("no/such/dir/x")), fmCreate), EFCreateError);
}

TEST(SafeFileStream, OldFileSurvivesUntilCommit)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("doc.xbs"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    {
        TSafeFileStream s(name);
        s.WriteBuffer("new content", 11);
        EXPECT_EQ(ReadAll(name), QByteArray("old"));
        // destroyed without Commit: as if the save failed half-way
    }
    EXPECT_EQ(ReadAll(name), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    {
        TSafeFileStream s(name);
        s.WriteBuffer("new", 3);
        s.Commit();
    }
    EXPECT_EQ(ReadAll(name), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ZLibStreams, RoundTripThroughStreamsAndOneShot)
{
    const QByteArray data = Pseudorandom(300000, 1);
    TMemoryStream packed;
    packed.WriteBuffer("HDR", 3);
    {
        TZCompressionStream z(packed);
        // Odd chunk sizes exercise the buffer boundaries.
        for (int pos = 0; pos < data.size(); pos += 7777)
            z.WriteBuffer(data.constData() + pos, std::min<int>(7777, data.size() - pos));
        z.Finish();
    }
    packed.WriteBuffer("TAIL", 4);
    const QByteArray bytes = packed.ToByteArray();
    EXPECT_EQ(uint8_t(bytes[3]), 0x78);   // RFC 1950 header after our own bytes

    packed.SetPosition(3);
    QByteArray back(data.size(), Qt::Uninitialized);
    {
        TZDecompressionStream u(packed);
        u.ReadBuffer(back.data(), back.size());
        char extra;
        EXPECT_EQ(u.Read(&extra, 1), 0);   // end of the zlib stream
    }
    EXPECT_EQ(back, data);
    // The source stands right after the zlib stream.
    char tail[4];
    packed.ReadBuffer(tail, 4);
    EXPECT_EQ(QByteArray(tail, 4), QByteArray("TAIL"));

    const QByteArray one = ZCompress(data.constData(), data.size());
    int64_t consumed = 0;
    EXPECT_EQ(ZDecompress(one.constData(), one.size(), INT64_MAX, &consumed), data);
    EXPECT_EQ(consumed, one.size());
}

TEST(ZLibStreams, DamagedAndTruncatedDataRaise)
{
    const QByteArray data = Pseudorandom(50000, 2);
    QByteArray one = ZCompress(data.constData(), data.size());
    EXPECT_THROW(ZDecompress(one.constData(), one.size() / 2), EZDecompressionError);
    EXPECT_THROW(ZDecompress(one.constData(), one.size(), 1000), EZDecompressionError);
    one[10] = char(one[10] ^ 0x55);
    one[11] = char(one[11] ^ 0x55);
    EXPECT_THROW(ZDecompress(one.constData(), one.size()), EZLibError);

    TPointerStream src(one.constData(), one.size() / 2);
    TZDecompressionStream u(src);
    QByteArray back(data.size(), Qt::Uninitialized);
    EXPECT_THROW(u.ReadBuffer(back.data(), back.size()), EStreamError);
}
