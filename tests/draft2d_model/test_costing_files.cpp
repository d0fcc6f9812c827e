// Price item records and the streams of items, groups and bases.
#include "CostingFixtures.h"
#include "DraftBytes.h"

#include "draft2d/model/gprdatCenaD.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QStringEncoder>

#include <vector>

#include <gtest/gtest.h>

namespace {

QByteArray Ansi(const QString &S)
{
    return QStringEncoder("windows-1251").encode(S);
}

// A reader over a copy of Bytes.
struct TReader
{
    // Writing leaves the position at the end, so it is set back to 0 for the first read. The
    // wrapper is built on the address of ms, so ms has to stay declared before w, and a TReader is
    // used where it was created.
    explicit TReader(const QByteArray &Bytes)
    {
        ms.Write(Bytes.constData(), Bytes.size());
        w.Seek(0);
    }
    TMemoryStream ms;
    TVtStreamWrapper w{&ms};
};

// Saving takes no version: the bytes have the layout that LoadFile reads as version 61. Comparing
// two such streams compares all stored content of two bases, including the order of groups and
// items.
QByteArray SavedBase(const TBaza &B)
{
    return Written([&](TVtStreamWrapper &s) { B.SaveFile(s); });
}

} // namespace

// Fixes the byte layout of each record by building the expected bytes by hand. A field of N
// characters takes N + 1 bytes because of its length byte. The two material and the two operation
// layouts differ only in the width of the leading names and codes, 255 or 40, and share the tail.
TEST(CostingFiles, RecordLayouts)
{
    TZapisMaterial61 m;
    m.imj = QStringLiteral("Дуб");
    m.kod = QStringLiteral("42");
    m.kodG = QStringLiteral("G1");
    m.EdIz = QStringLiteral("м2");
    m.FF = QStringLiteral("M0*2");
    m.Cena = 12.5;
    m.Kol = 1;
    m.KolHand = -2;
    m.Kf = 1.25;
    TBytes tail;
    // The tail takes 11 + 11 + 256 + 4 * 8 = 310 bytes. With two long fields of 256 the newer
    // record has 822 bytes, with two of 41 the older one has 392.
    tail.Fixed(10, "G1").Fixed(10, Ansi(QStringLiteral("м2"))).Fixed(255, "M0*2").F64(12.5).F64(1).F64(-2).F64(1.25);
    TBytes m61, m60;
    m61.Fixed(255, Ansi(QStringLiteral("Дуб"))).Fixed(255, "42");
    m60.Fixed(40, Ansi(QStringLiteral("Дуб"))).Fixed(40, "42");
    m61.B += tail.B;
    m60.B += tail.B;
    EXPECT_EQ(Written([&](TVtStreamWrapper &s) { m.SaveTo(s); }), m61.B);
    // The older layout is the base class of the newer one, and the cast picks its SaveTo. This
    // works only while SaveTo is not virtual.
    EXPECT_EQ(Written([&](TVtStreamWrapper &s) { static_cast<const TZapisMaterial60 &>(m).SaveTo(s); }), m60.B);
    EXPECT_EQ(m61.B.size(), TZapisMaterial61::Size);
    EXPECT_EQ(m60.B.size(), TZapisMaterial60::Size);

    TZapisOperacij61 o;
    o.imjM = QStringLiteral("Плиты");
    o.imj = QStringLiteral("Распил");
    o.ParamPanel = 29;
    o.Cena = 30;
    TBytes otail;
    // Here the price comes first of the numbers and the panel parameter last. The sizes are 3 *
    // 256 + 306 = 1074 bytes and 3 * 41 + 306 = 429.
    otail.Fixed(10, "").Fixed(10, "").Fixed(255, "").F64(30).F64(0).F64(0).I32(29);
    TBytes o61, o60;
    o61.Fixed(255, Ansi(o.imjM)).Fixed(255, Ansi(o.imj)).Fixed(255, "");
    o60.Fixed(40, Ansi(o.imjM)).Fixed(40, Ansi(o.imj)).Fixed(40, "");
    o61.B += otail.B;
    o60.B += otail.B;
    EXPECT_EQ(Written([&](TVtStreamWrapper &s) { o.SaveTo(s); }), o61.B);
    EXPECT_EQ(Written([&](TVtStreamWrapper &s) { static_cast<const TZapisOperacij60 &>(o).SaveTo(s); }), o60.B);
    EXPECT_EQ(o61.B.size(), TZapisOperacij61::Size);
    EXPECT_EQ(o60.B.size(), TZapisOperacij60::Size);

    TKomplektMFilNew km;
    km.imj = QStringLiteral("Клей");
    km.EdIz = QStringLiteral("кг");
    km.Kol = 2;
    km.Kf = 1;
    TBytes kmb;
    kmb.Fixed(255, Ansi(km.imj)).Fixed(255, Ansi(km.EdIz)).F64(2).F64(0).F64(0).F64(1);
    EXPECT_EQ(Written([&](TVtStreamWrapper &s) { km.SaveTo(s); }), kmb.B);
    EXPECT_EQ(kmb.B.size(), TKomplektMFilNew::Size);
    TOperacijFilNew ko;
    ko.imj = QStringLiteral("Сверление");
    ko.ParamPanel = 5;
    ko.Cena = 3;
    TBytes kob;
    // In this record the order is the other way round: the panel parameter precedes the numbers
    // and the price closes them.
    kob.Fixed(255, Ansi(ko.imj)).Fixed(255, "").I32(5).F64(0).F64(0).F64(3);
    EXPECT_EQ(Written([&](TVtStreamWrapper &s) { ko.SaveTo(s); }), kob.B);
    EXPECT_EQ(kob.B.size(), TOperacijFilNew::Size);

    // Read back, every record gives its fields.
    TReader r(kob.B);
    TOperacijFilNew back;
    back.LoadFrom(r.w);
    EXPECT_EQ(back.imj, ko.imj);
    EXPECT_EQ(back.ParamPanel, 5);
    EXPECT_EQ(back.Cena, 3);

    // Long names are cut to the field.
    TZapisMaterial61 longName;
    longName.imj = QString(300, QLatin1Char('x'));
    TReader r61(Written([&](TVtStreamWrapper &s) { longName.SaveTo(s); }));
    TZapisMaterial61 b61;
    b61.LoadFrom(r61.w);
    EXPECT_EQ(b61.imj.size(), 255);
    // The same 300 characters go out through the older layout and are read back through it, so
    // only 40 remain.
    TReader r60(Written([&](TVtStreamWrapper &s) { static_cast<const TZapisMaterial60 &>(longName).SaveTo(s); }));
    TZapisMaterial61 b60;
    static_cast<TZapisMaterial60 &>(b60).LoadFrom(r60.w);
    EXPECT_EQ(b60.imj.size(), 40);
}

TEST(CostingFiles, MaterialItemRoundTrip)
{
    TZapisMaterial m;
    m.imj = QStringLiteral("ЛДСП");
    m.kod = QStringLiteral("L");
    m.kodG = QStringLiteral("G");
    m.EdIz = QStringLiteral("м2");
    m.FF = QStringLiteral("M0");
    m.Cena = 1;
    m.Kol = 2;
    m.KolHand = 3;
    m.Kf = 4;
    // NomPaket and InBM are set here to show that they are not stored: the item read back has 0
    // and a null pointer. A link is an address in memory and has to be set again after loading.
    m.NomPaket = 7;
    m.InBM = &m;
    m.ParamM.SetZna(0, 2.5);
    m.ParamM.SetZna(1, QStringLiteral("текст"));
    SoputMat(m.SoputM, QStringLiteral(" Кромка "), 2)->Kf = 3;
    SoputMat(m.SoputM, QStringLiteral("Клей"), 0.5);
    SoputOp(m.SoputO, QStringLiteral(" Распил "), 1, 30)->ParamPanel = 4;
    // The sum is 4 + 822 for the kind and the record, 4 + 1644 for two materials, 4 + 1074 for one
    // operation, and 4 + 212 for the parameters, 3768 bytes in all. A parameter takes 53 bytes: an
    // integer, a number and a 40-character text with its length byte.
    const QByteArray bytes = Written([&](TVtStreamWrapper &s) { m.SaveFile(s); });
    // tip, record, counts and bare records, the four parameters.
    EXPECT_EQ(bytes.size(), 4 + 822 + 4 + 2 * 822 + 4 + 1074 + 4 + 4 * (4 + 8 + 41));

    TReader r(bytes);
    // The kind in front of an item is read by the caller, and LoadFile starts behind it. Leaving
    // this read out would shift all fields by four bytes.
    EXPECT_EQ(r.w.ReadInteger(), tipMaterial);
    TZapisMaterial back;
    back.LoadFile(r.w, 61);
    EXPECT_TRUE(r.w.Eof());
    // Saving the loaded item again and comparing the bytes checks the stored fields together,
    // including those not named below.
    EXPECT_EQ(Written([&](TVtStreamWrapper &s) { back.SaveFile(s); }), bytes);
    EXPECT_EQ(back.NomPaket, 0);
    EXPECT_EQ(back.InBM, nullptr);
    EXPECT_EQ(back.ParamM.Items(1).znas, QStringLiteral("текст"));
    // A material keeps its entries' names as stored; an operation trims them.
    EXPECT_EQ(back.SoputM.Items(0)->imj, QStringLiteral(" Кромка "));
    EXPECT_EQ(back.SoputO.Items(0)->imj, QStringLiteral(" Распил "));
    EXPECT_EQ(back.SoputO.Items(0)->ParamPanel, 4);

    TZapisOperacij op;
    op.imj = QStringLiteral("Распил");
    SoputMat(op.SoputM, QStringLiteral(" Клей "), 1);
    SoputOp(op.SoputO, QStringLiteral(" Упаковка "), 1);
    const QByteArray ob = Written([&](TVtStreamWrapper &s) { op.SaveFile(s); });
    TReader ro(ob);
    ro.w.ReadInteger();
    TZapisOperacij opBack;
    opBack.LoadFile(ro.w, 61);
    EXPECT_EQ(opBack.SoputM.Items(0)->imj, QStringLiteral("Клей"));
    EXPECT_EQ(opBack.SoputO.Items(0)->imj, QStringLiteral("Упаковка"));
}

TEST(CostingFiles, BaseRoundTripKeepsTheStoredOrder)
{
    TCostingBases t;
    // Plus an item after the subgroups of Плиты.
    AddMat(*t.M.Items(0), QStringLiteral("Щит"), {}, 1);
    // The stored order of the children of Плиты is Кромка, ЛДСП, Щит. Loading puts each subgroup
    // at the front and each item at the end, which gives ЛДСП, Кромка, Щит.
    const QByteArray bytes = SavedBase(t.M);

    TCenaContext ctx;
    TBaza back(1, ctx);
    TReader r(bytes);
    back.LoadFile(r.w, 61);
    ASSERT_EQ(back.Count(), 2);
    TGruppa *plity = back.Items(0);
    // Subgroups come back in reverse order, items after them in theirs.
    ASSERT_EQ(plity->Count(), 3);
    EXPECT_EQ(plity->Items(0)->imj, QStringLiteral("ЛДСП"));
    EXPECT_EQ(plity->Items(1)->imj, QStringLiteral("Кромка"));
    EXPECT_EQ(plity->Items(2)->imj, QStringLiteral("Щит"));
    EXPECT_EQ(static_cast<TGruppa *>(plity->Items(1))->fullimj, QStringLiteral("Плиты/Кромка"));
    EXPECT_EQ(plity->SoputO.Items(0)->imj, QStringLiteral("Упаковка"));
    EXPECT_EQ(plity->SoputO.Items(0)->Cena, 7);
    TZapisMaterial *l16 = back.Find_TowarImj(QStringLiteral("ЛДСП 16"));
    ASSERT_NE(l16, nullptr);
    EXPECT_EQ(l16->SoputM.Items(0)->imj, QStringLiteral("Кромка ПВХ"));
    EXPECT_EQ(l16->kod, QStringLiteral("L16"));
    // The three items of the fixture, ЛДСП 16, Кромка ПВХ and Клей, and the added Щит.
    EXPECT_EQ(ctx.CountMaterial, 4);
    // A second save and load restores the first order.
    TCenaContext ctx2;
    TBaza again(1, ctx2);
    TReader r2(SavedBase(back));
    again.LoadFile(r2.w, 61);
    // Only the second round can be compared byte for byte, as the first one has the subgroups
    // turned round.
    EXPECT_EQ(SavedBase(again), bytes);
}

TEST(CostingFiles, RepeatedTopGroupsReadIntoTheFirst)
{
    // Top groups A, B, A: the second A's body goes into A, not into B.
    TCenaContext ctx;
    TBaza src(1, ctx);
    src.AddNewGruppa(QStringLiteral("A"));
    src.AddNewGruppa(QStringLiteral("B"));
    AddMat(*src.Items(0), QStringLiteral("a1"), {}, 1);
    AddMat(*src.Items(1), QStringLiteral("b1"), {}, 1);
    QByteArray bytes = SavedBase(src);
    TBaza second(1, ctx);
    // The name differs in case from the first group, so the match on loading must ignore case.
    second.AddNewGruppa(QStringLiteral("a"));
    AddMat(*second.Items(0), QStringLiteral("a2"), {}, 1);
    // The first four bytes are the base's own group count. They are dropped here, and the count in
    // the joined stream is raised to 3, so that the second base's group follows as a third one.
    const QByteArray tail = SavedBase(second).mid(4);
    bytes.replace(0, 4, TBytes().I32(3).B);
    bytes += tail;

    TBaza back(1, ctx);
    TReader r(bytes);
    back.LoadFile(r.w, 61);
    ASSERT_EQ(back.Count(), 2);
    ASSERT_EQ(back.Items(0)->Count(), 2);
    EXPECT_EQ(back.Items(0)->Items(1)->imj, QStringLiteral("a2"));
    EXPECT_EQ(back.Items(1)->Count(), 1);
}

// Builds a version 60 stream by hand and reads it as 60, 61 and 62. The version alone tells the
// reader how long a record is, for the bytes carry no mark of it.
TEST(CostingFiles, Version60Streams)
{
    // One top group holding a material of the older layout.
    TZapisMaterial61 rec;
    rec.imj = QStringLiteral(" Дуб ");
    rec.EdIz = QStringLiteral("м2");
    rec.Cena = 9;
    TBytes b;
    // In order: one top group, its kind, its name, no accompanying materials or operations, one
    // child, and the child's kind.
    b.I32(1).I32(1).Fixed(255, Ansi(QStringLiteral("Плиты"))).I32(0).I32(0).I32(1).I32(2);
    b.B += Written([&](TVtStreamWrapper &s) { static_cast<const TZapisMaterial60 &>(rec).SaveTo(s); });
    b.I32(0).I32(0).I32(0);   // no accompanying items, no parameters
    TCenaContext ctx;
    TBaza back(1, ctx);
    TReader r(b.B);
    back.LoadFile(r.w, 60);
    TZapisMaterial *m = back.Find_TowarImj(QStringLiteral("Дуб"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->imj, QStringLiteral("Дуб"));
    EXPECT_EQ(m->Cena, 9);
    // Read as version 61 the same bytes are damaged: an error, what was read stays.
    TBaza wrong(1, ctx);
    // Each attempt gets its own reader, because the one before has moved the position. As version
    // 61 the material needs 822 bytes, but only 392 + 12 = 404 are left, so the read fails after
    // the group has been created. Version 62 is refused with a different error, a range error.
    TReader r2(b.B);
    EXPECT_THROW(wrong.LoadFile(r2.w, 61), EReadError);
    EXPECT_EQ(wrong.Count(), 1);
    TReader r3(b.B);
    EXPECT_THROW(wrong.LoadFile(r3.w, 62), ERangeError);
}

TEST(CostingFiles, DamagedStreams)
{
    TCostingBases t;
    const QByteArray good = SavedBase(t.M);
    // Loads straight from a stream, where a failed read keeps the part already taken in.
    // LoadFromFile behaves differently and leaves the base as it was; the last test of these files
    // covers that.
    auto load = [](const QByteArray &Bytes, TBaza &Into) {
        TReader r(Bytes);
        Into.LoadFile(r.w, 61);
    };
    {
        // More top groups announced than present: the stream was cut, what
        // was read stays.
        QByteArray b = good;
        b.replace(0, 4, TBytes().I32(5).B);
        TCenaContext ctx;
        TBaza back(1, ctx);
        EXPECT_THROW(load(b, back), EReadError);
        EXPECT_EQ(back.Count(), 2);
    }
    {
        // Cut inside the second group: the first stays.
        TCenaContext ctx;
        TBaza back(1, ctx);
        // The last ten bytes belong to Фурнитура. The count is still 2 because the cut group stays
        // in the base too.
        EXPECT_THROW(load(good.left(good.size() - 10), back), EReadError);
        EXPECT_EQ(back.Count(), 2);
        EXPECT_NE(back.Find_TowarImj(QStringLiteral("ЛДСП 16")), nullptr);
    }
    {
        // An unknown child kind ends the read; the children before it stay.
        TBytes b;
        // G announces three children. The first is the empty group S, the second has the kind 7,
        // which ends the read, so T behind it is not reached.
        b.I32(1).I32(1).Fixed(255, "G").I32(0).I32(0).I32(3).I32(1).Fixed(255, "S").I32(0).I32(0).I32(0).I32(7);
        b.I32(1).Fixed(255, "T").I32(0).I32(0).I32(0);
        TCenaContext ctx;
        TBaza back(1, ctx);
        try {
            load(b.B, back);
            FAIL() << "no error";
        } catch (const EReadError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в структуре файла"));
        }
        ASSERT_EQ(back.Count(), 1);
        ASSERT_EQ(back.Items(0)->Count(), 1);
        EXPECT_EQ(back.Items(0)->Items(0)->imj, QStringLiteral("S"));
    }
    {
        // Counts beyond the bytes left are refused before anything is read.
        TBytes b;
        // The count stands where the number of accompanying entries is expected, and the stream
        // ends right after it.
        b.I32(1).I32(1).Fixed(255, "G").I32(0x7fffffff);
        TCenaContext ctx;
        TBaza back(1, ctx);
        EXPECT_THROW(load(b.B, back), EReadError);
        TBytes c;
        // A negative number of children is not an error: it reads as none, and the load succeeds.
        c.I32(1).I32(1).Fixed(255, "G").I32(0).I32(0).I32(-5);
        TBaza back2(1, ctx);
        EXPECT_NO_THROW(load(c.B, back2));
    }
    {
        // Groups nested past the cap.
        TBytes b;
        b.I32(1).I32(1).Fixed(255, "G");
        // The loop runs MaxGruppaDepth + 2 times and nests one group deeper each time. Each pass
        // writes the two empty lists of the current group, its single child's kind and the child's
        // name; the three zeros after the loop close the innermost group. Apart from the depth the
        // stream is well formed.
        for (int i = 0; i <= MaxGruppaDepth + 1; ++i)
            b.I32(0).I32(0).I32(1).I32(1).Fixed(255, "S");
        b.I32(0).I32(0).I32(0);
        TCenaContext ctx;
        TBaza back(1, ctx);
        EXPECT_THROW(load(b.B, back), EReadError);
    }
}

TEST(CostingFiles, BaseFiles)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("база.dat"));
    TCostingBases t;
    t.M.SaveToFile(name);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), SavedBase(t.M));
    TCenaContext ctx;
    TBaza back(1, ctx);
    back.LoadFromFile(name, 61);
    // Only the sizes can be equal here, since one load reverses the subgroups.
    EXPECT_EQ(SavedBase(back).size(), SavedBase(t.M).size());
    // The folder does not exist, so saving must throw. The listing after it shows that the earlier
    // file is the only one in the directory.
    EXPECT_ANY_THROW(t.M.SaveToFile(dir.filePath(QStringLiteral("нет/база.dat"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("база.dat")});
}

// A file that is not one base stream to its last byte (zeros, a count of 0
// and junk, a sound base with junk behind it, an item whose price is NaN and
// quantity infinite) is refused, and the base
// already held stays; a sound file takes the place of what was held.
TEST(CostingFiles, DamagedBaseFilesAreRefused)
{
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("база.bas"));
    TCostingBases t;
    t.M.SaveToFile(sound);
    TCenaContext ctx;
    TBaza held(1, ctx);
    held.AddNewGruppa(QStringLiteral("Прежняя"));
    held.LoadFromFile(sound, 61);
    TCenaContext freshCtx;
    TBaza fresh(1, freshCtx);
    fresh.LoadFromFile(sound, 61);
    // Equal bytes for a base that held a group before and for an empty one mean that the load
    // replaced the content and did not add to it.
    EXPECT_EQ(SavedBase(held), SavedBase(fresh));
    TGruppa *g = nullptr;
    EXPECT_FALSE(held.FindGruppa(QStringLiteral("Прежняя"), g));
    const QByteArray before = SavedBase(held);
    for (const char *name :
         {"price-base-all-zero-bytes.bas", "price-base-count-0-then-junk.bas", "price-base-sound-then-5k-junk.bas",
          "price-base-cut-after-group-name.bas", "price-base-cut-after-group-lists.bas",
          "price-base-announces-2-groups-holds-1.bas", "price-base-price-nan-quantity-inf.bas"}) {
        SCOPED_TRACE(name);
        const QString file = QStringLiteral(TV_GOLDEN_DIR "/damaged/") + QString::fromLatin1(name);
        // Without this check a missing file could pass for a refused one.
        ASSERT_TRUE(QFile::exists(file));
        try {
            held.LoadFromFile(file, 61);
            // Unlike FAIL, this does not leave the test, so the comparison with the earlier
            // content still runs and the remaining files are tried.
            ADD_FAILURE() << "read as a base";
        } catch (const EReadError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в структуре файла"));
        }
        EXPECT_EQ(SavedBase(held), before);
        EXPECT_NE(held.Find_TowarImj(QStringLiteral("ЛДСП 16")), nullptr);
    }
    QFile f(sound);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // A sound base with one byte more, one less, cut after its first group's
    // name, or after the whole first group of the two it announces.
    const qsizetype second = bytes.indexOf(Ansi(QStringLiteral("Фурнитура"))) - 1 - 4;
    ASSERT_GT(second, 0);
    // 4 + 4 + 256 covers the group count, the first group's kind and its name field. The last case
    // ends exactly between two groups, where only the announced count of 2 shows that something is
    // absent.
    const std::vector<QByteArray> cuts = {bytes + '\0', bytes.left(bytes.size() - 1), bytes.left(4 + 4 + 256),
                                          bytes.left(second)};
    for (const QByteArray &damaged : cuts) {
        SCOPED_TRACE(damaged.size());
        const QString file = dir.filePath(QStringLiteral("другая.bas"));
        QFile out(file);
        // Truncating matters because the same file is written again with shorter content, and
        // closing it before the load puts all bytes on disk.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(damaged);
        out.close();
        try {
            held.LoadFromFile(file, 61);
            ADD_FAILURE() << "read as a base";
        } catch (const EReadError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в структуре файла"));
        }
        EXPECT_EQ(SavedBase(held), before);
    }
}
