#include "draft2d/model/gprdatM.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace {

const QString Board = QStringLiteral("ДСП");
const QString Band = QStringLiteral("Кромка");

TEST(PartsListTest, QuantitiesByMeasure)
{
    TMasDl list;
    list.AddPar(1, Board, 16, 1000000, 4000, 100, 200, 3000, 500, 4);
    list.AddPar(1, Board, 18, 500000, 1000, 0, 0, 1000, 0, 2);
    list.AddPar(2, Band, 2, 0, 0, 0, 0, 0, 0, 0);
    list.AddParAB(Board, 600, 400, 10);   // the first record of the name only
    list.AddParOtw(Board, 1, 2, 3);
    list.AddParOtw(Band, 10, 0, 0);
    list.AddParAB(QStringLiteral("нет"), 1, 1, 1);   // no such record: nothing
    list.Items(1).CountDwer = 2;

    struct Case { int N; double Quantity; } cases[] = {
        {0, 1.5}, {1, 5}, {2, 0.1}, {3, 0.2}, {4, 4.5}, {5, 6}, {8, 2}, {12, 4}, {13, 0.5},
        {22, 6}, {23, 0.6}, {25, 2}, {27, 0.4}, {28, 2}, {30, 3}, {31, 1},
        {7, 0}, {24, 0}, {-1, 0}, {99, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.N);
        EXPECT_NEAR(list.Dai_Kol(Board, c.N), c.Quantity, 1e-12);
    }
    // Measure 6 counts every record's holes, whatever the name.
    EXPECT_EQ(list.Dai_Kol(QStringLiteral("нет"), 6), 16);
    EXPECT_EQ(list.Dai_Kol(QStringLiteral("дсп"), 0), 0);   // names are case-sensitive

    EXPECT_EQ(list.Dai_Tol(Board), 18);   // the last record of the name
    EXPECT_EQ(list.Dai_Tol(QStringLiteral("нет")), 0);
    EXPECT_EQ(list.Items(0).dl, 10);
    EXPECT_EQ(list.Items(0).CountPanel, 1);
    EXPECT_THROW(list.Items(3), EListError);

    // A copy takes the sizes and counts, not the panel bookkeeping.
    list.Items(0).kod = QStringLiteral("K");
    list.Copy(list.Items(0));
    const TZapdl &copy = list.Items(3);
    EXPECT_EQ(copy.a, 600);
    EXPECT_EQ(copy.CountOtwGl, 2);
    EXPECT_EQ(copy.CountKromka, 4);
    EXPECT_TRUE(copy.kod.isEmpty());
    EXPECT_EQ(copy.CountPanel, 0);

    TMasDl empty;
    EXPECT_EQ(empty.Dai_Kol(Board, 0), 0);
    EXPECT_EQ(empty.Dai_Kol(Board, 6), 0);
}

TEST(PartsListTest, HoleCountsOverflowAsErrors)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    TMasDl list;
    list.AddPar(1, Board, 16, 0, 0, 0, 0, 0, 0, 0);
    list.AddParOtw(Board, big, 0, 0);
    // The first count overflows: nothing further is added.
    EXPECT_THROW(list.AddParOtw(Board, 1, 5, 5), ERangeError);
    EXPECT_EQ(list.Items(0).CountOtwGl, 0);
    EXPECT_EQ(list.Dai_Kol(Board, 5), double(big));   // no 32-bit sum here

    list.AddPar(1, Band, 2, 0, 0, 0, 0, 0, 0, 0);
    list.AddParOtw(Band, 1, 0, 0);
    EXPECT_THROW(list.Dai_Kol(Board, 6), ERangeError);
}

// Three holes: a through hole, a blind one on the back and an edge hole that
// was asked for as a through hole.
void Fill(TmaspntOtw &List, double Dx = 0, const QString &Name = QStringLiteral("Конфирмат"))
{
    List.AddOK({10 + Dx, 20}, true, 5, 16, 0, 0, false, true, Name, 1, 3);
    List.AddOK({30 + Dx, 20}, false, 8, 12, 0, 0.5, false, false, Name, 2, 3);
    List.AddOK({0 + Dx, 40}, true, 8, 30, 90, 0, true, true, Name, 3, 4);
}

TEST(HoleListTest, EdgeHolesAreNeverThroughHoles)
{
    TmaspntOtw list;
    Fill(list);
    EXPECT_FALSE(list.Items(2).skw);
    EXPECT_TRUE(list.Items(2).torec);
    EXPECT_TRUE(list.FindP({30.0005, 20}));
    EXPECT_FALSE(list.FindP({30.002, 20}));

    // Front side: the edge hole goes, the through hole stays.
    list.DelOtw(true);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Items(0).skw);
    list.DelOtw(false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_THROW(list.Delete(1), EListError);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);

    TmaspntOtw a;
    Fill(a);
    a.Copy(a);   // onto itself: each point once more
    EXPECT_EQ(a.Count(), 6);
    EXPECT_EQ(a.Items(5).Ugolk, 90);
}

TEST(HoleListTest, ComparingLists)
{
    TmaspntOtw a, b, shifted, renamed;
    Fill(a);
    Fill(b);
    Fill(shifted, 10);
    Fill(renamed, 0, QStringLiteral("Шкант"));
    EXPECT_TRUE(a.SrawniOtw(a, true, 0, 0, 0, 0));
    EXPECT_TRUE(a.SrawniOtw(b, true, 0, 0, 0, 0));
    EXPECT_TRUE(shifted.SrawniOtw(a, true, 10, 0, 0, 0));
    EXPECT_FALSE(shifted.SrawniOtw(a, true, 0, 0, 0, 0));
    EXPECT_FALSE(a.SrawniOtw(renamed, true, 0, 0, 0, 0));
    EXPECT_TRUE(a.SrawniOtw(renamed, false, 0, 0, 0, 0));

    // The order of the points does not matter; each answers for one point.
    TmaspntOtw reversed;
    for (int i = a.Count() - 1; i >= 0; --i) {
        const TpntOtw &p = a.Items(i);
        reversed.AddOK(p.tp2, p.skw, p.diam, p.Gl, p.Ugolk, p.dx, p.torec, p.speredi, p.imjk, p.indk, p.tipk);
    }
    EXPECT_TRUE(a.SrawniOtw(reversed, true, 0, 0, 0, 0));

    TmaspntOtw twice, pair;
    twice.AddO({1, 1}, false, 5, 10, false, true, QString(), 0, 0);
    twice.AddO({1, 1}, false, 5, 10, false, true, QString(), 0, 0);
    pair.AddO({1, 1}, false, 5, 10, false, true, QString(), 0, 0);
    pair.AddO({2, 2}, false, 5, 10, false, true, QString(), 0, 0);
    EXPECT_FALSE(twice.SrawniOtw(pair, false, 0, 0, 0, 0));
    EXPECT_FALSE(pair.SrawniOtw(twice, false, 0, 0, 0, 0));

    // Points close to two partners still pair off when a pairing exists.
    TmaspntOtw near1, near2;
    near1.AddO({0.0016, 0}, false, 5, 10, false, true, QString(), 0, 0);
    near1.AddO({0, 0}, false, 5, 10, false, true, QString(), 0, 0);
    near2.AddO({0.0008, 0}, false, 5, 10, false, true, QString(), 0, 0);
    near2.AddO({0.0024, 0}, false, 5, 10, false, true, QString(), 0, 0);
    EXPECT_TRUE(near2.SrawniOtw(near1, false, 0, 0, 0, 0));

    // The side counts unless this list's point is a through hole.
    TmaspntOtw front, back;
    front.AddO({1, 1}, false, 5, 10, false, true, QString(), 0, 0);
    back.AddO({1, 1}, false, 5, 10, false, false, QString(), 0, 0);
    EXPECT_FALSE(front.SrawniOtw(back, false, 0, 0, 0, 0));

    TmaspntOtw empty1, empty2;
    EXPECT_TRUE(empty1.SrawniOtw(empty2, true, 0, 0, 0, 0));
    EXPECT_FALSE(a.SrawniOtw(empty1, true, 0, 0, 0, 0));
}

// One point: tipk 3, indk 7, at (1.5, -2), diameter 5, depth 12, angle 0,
// offset 0.25, through, not in the edge, on the front.
const char *const OneHole =
    "01000000"
    "03000000" "07000000"
    "000000000000f83f" "00000000000000c0" "0000000000001440" "0000000000002840"
    "0000000000000000" "000000000000d03f"
    "010001";

TEST(HoleListTest, StoredFormIsByteExact)
{
    TmaspntOtw list;
    list.AddOK({1.5, -2}, true, 5, 12, 0, 0.25, false, true, QStringLiteral("not stored"), 7, 3);
    TMemoryStream m;
    TVtStreamWrapper w(&m);
    list.SaveToFile(w);
    EXPECT_EQ(m.ToByteArray(), QByteArray::fromHex(OneHole));
    EXPECT_EQ(m.Size(), 4 + 59);

    // Three points read back, all with the name given to the reader; an edge
    // hole stored as through comes back as not through.
    TmaspntOtw three;
    Fill(three);
    TMemoryStream s;
    TVtStreamWrapper ws(&s);
    three.SaveToFile(ws);
    QByteArray bytes = s.ToByteArray();
    bytes[4 + 2 * 59 + 56] = 1;   // the edge hole's skw byte
    TStringStream in(bytes);
    TVtStreamWrapper r(&in);
    TmaspntOtw back;
    back.LoadFile(r, QStringLiteral("Шкант"));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_TRUE(back.SrawniOtw(three, false, 0, 0, 0, 0));
    EXPECT_EQ(back.Items(1).imjk, QStringLiteral("Шкант"));
    EXPECT_EQ(back.Items(1).dx, 0.5);
    EXPECT_FALSE(back.Items(2).skw);

    // A count past the data: the points read stay. A negative count reads
    // nothing more.
    bytes[0] = char(50);
    bytes.chop(30);
    TStringStream cut(bytes);
    TVtStreamWrapper rc(&cut);
    TmaspntOtw partial;
    EXPECT_THROW(partial.LoadFile(rc, QString()), EReadError);
    EXPECT_EQ(partial.Count(), 2);
    TStringStream negative(QByteArray::fromHex("ffffffff00"));
    TVtStreamWrapper rn(&negative);
    partial.LoadFile(rn, QString());
    EXPECT_EQ(partial.Count(), 2);
    EXPECT_EQ(rn.Position(), 4);
}

TEST(PanelFlagsTest, StartValuesPerThread)
{
    TDraftState &s = DraftState();
    EXPECT_TRUE(s.DrawAllPanels);
    EXPECT_EQ(s.TekParamPaz.TipPaz, 1);
    EXPECT_EQ(s.TekParamPaz, TParamPaz());
    s.SkipFastenerDelete = true;
    bool workerSees = true;
    std::thread([&] { workerSees = DraftState().SkipFastenerDelete; }).join();
    EXPECT_FALSE(workerSees);
    s.SkipFastenerDelete = false;
}

} // namespace
