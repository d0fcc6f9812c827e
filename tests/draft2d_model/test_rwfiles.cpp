#include "draft2d/model/RWFiles.h"

#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatCenaD.h"
#include "draft2d/model/gprdatSmeta.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "geometry/Geometry2DElemList.h"
#include "core/LibManager.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "draft2d/commands/DraftCommandHooks.h"

#include <gtest/gtest.h>

#include "DraftFixtures.h"
#include "GoldenPicture.h"
#include "RWFixtures.h"

namespace {

const QString StructureError = QStringLiteral("Ошибка в структуре файла");

class RWFilesTest : public DraftModelTest
{
protected:
    void SetUp() override
    {
        TDraftState &s = DraftState();
        s.PendingError.clear();
        s.KomPoints[3] = {10, 20};
        s.mstb = 2;
        s.ParRazmer80.strrazmm = 5;
    }
};

QByteArray FragmentBytes(const TOblBufer &B)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    TRWFiles::WriteFrgToStream(B, w);
    return ms.ToByteArray();
}

QByteArray SheetBytes(TOblOkn &Doc, int Version = LdwCurrentVersion)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    TRWFiles::WriteOblToStream(Doc, w, Version);
    return ms.ToByteArray();
}

// Equal bytes; else where they first differ.
void ExpectSameBytes(const QByteArray &A, const QByteArray &B)
{
    if (A == B)
        return;
    qsizetype i = 0;
    while (i < A.size() && i < B.size() && A[i] == B[i])
        ++i;
    ADD_FAILURE() << "sizes " << A.size() << " and " << B.size() << ", first difference at " << i;
}

bool ReadFragment(const QByteArray &Bytes, TOblBufer &Into, double *Scale = nullptr)
{
    TStringStream ms(Bytes);
    double mm = 0;
    const bool ok = TRWFiles::ReadFrgFromStreamMstb(ms, Into, mm);
    if (Scale)
        *Scale = mm;
    return ok;
}

bool ReadSheet(const QByteArray &Bytes, TOblOkn &Doc)
{
    TStringStream ms(Bytes);
    return TRWFiles::ReadLDWFromStream(ms, &Doc);
}

const TLin *FileLineAt(const TOblBufer &B, int I)
{
    return I < B.Count() ? dynamic_cast<const TLin *>(B.Items(I)) : nullptr;
}

TEST_F(RWFilesTest, FragmentIsWrittenAsLaidOutAndReadsBackToTheSameBytes)
{
    TOblBufer buf(TempLayerNumber);
    ASSERT_TRUE(AddLin(&buf, TPColor{0x0000FF, false}, 8, 0, 0, 0.5, LIN{{0, 0}, {30, 40}}));
    const QByteArray bytes = FragmentBytes(buf);
    ExpectSameBytes(bytes, OneLineFragment());

    DraftState().KomPoints[3] = {};
    TOblBufer back(TempLayerNumber);
    double mm = 0;
    ASSERT_TRUE(ReadFragment(bytes, back, &mm));
    EXPECT_EQ(mm, 2);
    EXPECT_EQ(DraftState().KomPoints[3], (Pnt{10, 20}));
    const TLin *l = FileLineAt(back, 0);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Tli, (LIN{{0, 0}, {30, 40}}));
    EXPECT_EQ(l->tolst, 0.5);
    ExpectSameBytes(FragmentBytes(back), bytes);
}

TEST_F(RWFilesTest, EmptyAndForeignFragments)
{
    TOblBufer buf(TempLayerNumber);
    EXPECT_TRUE(FragmentBytes(buf).isEmpty());

    // Nothing at all fails at the magic.
    EXPECT_FALSE(ReadFragment(QByteArray(), buf));
    EXPECT_EQ(DraftState().PendingError, StructureError);

    // A sheet, or bytes of any other kind, read as a fragment are refused
    // with the structure error, and nothing is left of the buffer.
    TBytes sheet = FileHeader("*VORTA*LDW*", QStringLiteral("Лист"), 100, {});
    LineRec(sheet, 1, 0, 0, 0, 0, 1, 1);
    QByteArray random(3000, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    for (const QByteArray &foreign : {sheet.B, random}) {
        ASSERT_TRUE(AddLin(&buf, TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {1, 1}}));
        EXPECT_FALSE(ReadFragment(foreign, buf));
        EXPECT_EQ(buf.Count(), 0);
        EXPECT_EQ(DraftState().PendingError, StructureError);
    }

    // A fragment with its header and no records is a sound empty one.
    EXPECT_TRUE(ReadFragment(FrgHeader(100, 3, 4, 2, 40).B, buf));
    EXPECT_EQ(buf.Count(), 0);
    EXPECT_TRUE(DraftState().PendingError.isEmpty());
}

TEST_F(RWFilesTest, HeaderLengthsAndVersions)
{
    struct TCase
    {
        uint16_t Length;
        double Scale;   // p[3] when it is read, else 1 for 0
    };
    for (const TCase c : {TCase{40, 2}, TCase{80, 2}, TCase{96, 2}, TCase{16, 1}}) {
        SCOPED_TRACE(c.Length);
        TBytes b = FrgHeader(100, 3, 4, 2, c.Length);
        LineRec(b, 1, 0, 0, 0, 0, 5, 5);
        TOblBufer buf(TempLayerNumber);
        double mm = 0;
        ASSERT_TRUE(ReadFragment(b.B, buf, &mm));
        EXPECT_EQ(mm, c.Scale);
        EXPECT_EQ(buf.Count(), 1);
    }
    {
        TStringStream ms(FrgHeader(100, 1, 2, 3, 40).B);
        TVtStreamWrapper r(&ms);
        r.Seek(164);
        TZagLdw h;
        h.LoadFrom(r, r.ReadWord());
        EXPECT_EQ(h.p[2], 3);
        EXPECT_EQ(h.p[4], 0);
        EXPECT_EQ(h.p[5], 0);
    }

    // Every layout version: Word counts up to 80, texts in the form of the version.
    for (int v : {35, 50, 51, 60, 61, 65, 70, 71, 75, 76, 81, 100}) {
        SCOPED_TRACE(v);
        TBytes b = FrgHeader(uint16_t(v), 0, 0, 1);
        LineRec(b, 1, 0, 0x00FF00, 1, 1, 9, 1, v);
        StrTxtNew t;
        t.txt = QStringLiteral("Ось А-1");
        t.hsim = 3.5;
        t.sug = 1;
        t.tp = {2, 3};
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        t.SaveTo(w, v);
        Rec(b, 25, 83, v).I32(0x000080).U8(0);
        b.B += ms.ToByteArray();
        TOblBufer buf(TempLayerNumber);
        ASSERT_TRUE(ReadFragment(b.B, buf)) << DraftState().PendingError.toStdString();
        ASSERT_EQ(buf.Count(), 2);
        ASSERT_TRUE(FileLineAt(buf, 0));
        const auto *text = dynamic_cast<const TText *>(buf.Items(1));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->Tte.txt, t.txt);
        EXPECT_EQ(text->Tte.tp, t.tp);
        EXPECT_EQ(text->ColorEl.Color, 0x000080u);
    }
    TBytes old = FrgHeader(34, 0, 0, 1);
    LineRec(old, 1, 0, 0, 0, 0, 5, 5, 34);
    TOblBufer buf(TempLayerNumber);
    EXPECT_FALSE(ReadFragment(old.B, buf));
    EXPECT_EQ(DraftState().PendingError, StructureError);
}

TEST_F(RWFilesTest, HeadersWithImpossibleScalesAreDamaged)
{
    // A scale that is no number, infinite or negative (or a base point that
    // is no number) comes from no written file: the read fails as damaged,
    // the buffer stays empty and the drafting state keeps its scale and base
    // point. A scale of 0 reads as 1:1.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct TCase
    {
        const char *Name;
        double X, Y, Scale;
        bool Sound;
        double Read;   // the scale read when sound
    } const cases[] = {
        {"scale 2", 3, 4, 2, true, 2},       {"scale 0", 3, 4, 0, true, 1},
        {"scale NaN", 3, 4, nan, false, 0},  {"scale infinite", 3, 4, inf, false, 0},
        {"scale -inf", 3, 4, -inf, false, 0}, {"scale negative", 3, 4, -2, false, 0},
        {"base x NaN", nan, 4, 2, false, 0}, {"base y infinite", 3, inf, 2, false, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraftState &st = DraftState();
        st.mstb = 2;
        st.KomPoints[3] = {10, 20};
        TBytes b = FrgHeader(100, c.X, c.Y, c.Scale);
        LineRec(b, 1, 0, 0, 0, 0, 5, 5);
        TOblBufer buf(TempLayerNumber);
        double mm = -1;
        EXPECT_EQ(ReadFragment(b.B, buf, &mm), c.Sound);
        if (c.Sound) {
            EXPECT_EQ(mm, c.Read);
            EXPECT_EQ(buf.Count(), 1);
            EXPECT_EQ(st.KomPoints[3], (Pnt{c.X, c.Y}));
            continue;
        }
        EXPECT_EQ(st.PendingError, StructureError);
        EXPECT_EQ(buf.Count(), 0);
        EXPECT_EQ(st.KomPoints[3], (Pnt{10, 20}));
        EXPECT_TRUE(std::isfinite(mm));
    }

    // The sheet's scale the same way; a sheet keeps the drafting scale it
    // found when its own is refused.
    for (const TCase &c : cases) {
        if (c.X != 3 || c.Y != 4)
            continue;
        SCOPED_TRACE(std::string("sheet ") + c.Name);
        TDraftState &st = DraftState();
        st.mstb = 2;
        st.PendingError.clear();
        TBytes b = FileHeader("*VORTA*LDW*", QStringLiteral("Лист"), 100, {1, 0, 0, 0, 0, c.Scale, 5, 0});
        ViewRec(b, 0, 2, 1, 0, 0, QStringLiteral("Вид0"));
        TOblOkn doc(QStringLiteral("Лист"), 1);
        EXPECT_EQ(ReadSheet(b.B, doc), c.Sound);
        EXPECT_EQ(st.mstb, c.Sound ? c.Read : 2);
        EXPECT_EQ(st.PendingError.isEmpty(), c.Sound);
    }

    // A view placed by values that are no numbers is damage too.
    for (const double v : {nan, inf}) {
        DraftState().PendingError.clear();
        TBytes b = FileHeader("*VORTA*LDW*", QStringLiteral("Лист"), 100, {1, 0, 0, 0, 0, 1, 5, 0});
        ViewRec(b, 0, 2, v, 0, 0, QStringLiteral("Вид0"));
        TOblOkn doc(QStringLiteral("Лист"), 1);
        EXPECT_FALSE(ReadSheet(b.B, doc));
        EXPECT_EQ(DraftState().PendingError, StructureError);
    }
}

// A document whose names and states are the test's own.
void NameDocument(TOblOkn &Doc)
{
    Doc.SaveNameIzdelie = QStringLiteral("Шкаф");
    Doc.SaveNameZakaz = QStringLiteral("Заказ 7");
    for (int v = 0; v < Doc.Count(); ++v) {
        TOblWid &w = *Doc.Items(v);
        w.ImjW = QStringLiteral("Вид") + QString::number(v);
        w.SostW = v == 1 ? 1 : 2;
        for (int j = 0; j < w.Count(); ++j) {
            w.Items(j)->ImjS = QStringLiteral("Слой") + QString::number(j);
            // Layer 0 reads with the colour of line type 0, whatever is stored.
            w.Items(j)->Color = j == 0 ? DraftState().LineTypeColors[0].Color : 0x102030u + uint32_t(j);
            w.Items(j)->SostS = 2;
        }
    }
}

TEST_F(RWFilesTest, SheetIsWrittenInTheRecordOrderAndReadsBackToTheSameBytes)
{
    TOblOkn doc(QStringLiteral("Лист"), 2);
    NameDocument(doc);
    doc.Items(1)->XskW = 7;
    ASSERT_TRUE(AddLin(doc.Items(1)->Items(1), TPColor{0x0000FF, true}, 8, 0, 0, 0.5, LIN{{0, 0}, {30, 40}}));
    TDraftState &s = DraftState();
    s.KFokno = 1.5;
    s.Xlsk = 1;
    s.Ylsk = 2;
    s.Xokno = 3;
    s.Yokno = 4;

    TBytes e = FileHeader("*VORTA*LDW*", QStringLiteral("Лист редактора Vorta"), 100,
                          {1.5, 1, 2, 3, 4, 2, 5, -1, 0, 0});
    for (int v = 0; v < 2; ++v) {
        ViewRec(e, uint16_t(v), v == 1 ? 1 : 2, v == 1 ? 2 : 1, v == 1 ? 7 : 0, 0,
                QStringLiteral("Вид") + QString::number(v));
        for (int j = 0; j < 2; ++j) {
            LayerRec(e, uint16_t(j), 2, j == 0 ? s.LineTypeColors[0].Color : 0x102031u,
                     QStringLiteral("Слой") + QString::number(j));
            if (v == 0 && j == 1)
                EmptySmetaRec(e, QStringLiteral("Заказ 7"), QStringLiteral("Шкаф"));
        }
    }
    TBytes again = e;
    LineRec(e, 8, 0.5, 0x0000FF, 0, 0, 30, 40, 100, true);
    const QByteArray bytes = SheetBytes(doc);
    ExpectSameBytes(bytes, e.B);
    // Read back, the line has its layer's colour.
    LineRec(again, 8, 0.5, 0x102031, 0, 0, 30, 40, 100, true);

    TOblOkn back(QString(), 1);
    ASSERT_TRUE(ReadSheet(bytes, back));
    EXPECT_EQ(s.mstb, 2);
    EXPECT_FALSE(back.EsRamka);
    EXPECT_EQ(back.SaveNameIzdelie, QStringLiteral("Шкаф"));
    EXPECT_EQ(back.Vtekwid, 1);
    ExpectSameBytes(SheetBytes(back), again.B);
    // The previous generation differs in the version only, without texts.
    QByteArray v81 = again.B;
    v81[162] = char(81);
    ExpectSameBytes(SheetBytes(back, 81), v81);
}

TEST_F(RWFilesTest, EveryKindRoundTripsByteForByte)
{
    TOblBufer buf(TempLayerNumber);
    AddEveryFragmentKind(buf);
    ASSERT_EQ(buf.Count(), 12);
    const QByteArray frg = FragmentBytes(buf);
    TOblBufer back(TempLayerNumber);
    ASSERT_TRUE(ReadFragment(frg, back)) << DraftState().PendingError.toStdString();
    ASSERT_EQ(back.Count(), buf.Count());
    ExpectSameBytes(FragmentBytes(back), frg);

    // A sheet adds its own kinds: title block with its cells, multi-line
    // text and an estimate with entries, in view 0.
    TOblOkn doc(QStringLiteral("Лист"), 1);
    NameDocument(doc);
    AddEveryFragmentKind(*doc.Items(1)->Items(1));
    AddSheetKinds(doc);
    ASSERT_EQ(doc.Items(0)->Items(1)->Count(), 3);
    const QByteArray ldw = SheetBytes(doc);
    TOblOkn doc2(QString(), 1);
    ASSERT_TRUE(ReadSheet(ldw, doc2)) << DraftState().PendingError.toStdString();
    ExpectSameBytes(SheetBytes(doc2), ldw);
}

// Texts keep the length they were measured with at their view's scale: a
// sheet saved while another scale is current reads back to the same bytes,
// and a text whose stored end point does not match its length is measured
// again, at its view's scale (not the sheet's), whatever the current one.
TEST_F(RWFilesTest, TextsReadAtTheirViewsScale)
{
    TOblOkn doc(QStringLiteral("Лист"), 1);
    NameDocument(doc);
    doc.AddWid(0.5);
    TOblBufer &layer = *doc.Items(2)->Items(1);
    TDraftState &st = DraftState();
    {
        TDraftValueScope<double> view(st.mstb, 0.5);
        AddText(layer, TPColor{}, QString(), false, 0, 5, 1, 0, 0, Pnt{10, 20}, QStringLiteral("Полка 568"));
        AddText(layer, TPColor{}, QString(), false, 0.5, 5, 1, 0, 0, Pnt{30, 40}, QStringLiteral("250 150"));
    }
    ASSERT_EQ(layer.Count(), 2);
    const StrTxtNew first = static_cast<TText *>(layer.Items(0))->Tte;
    const StrTxtNew second = static_cast<TText *>(layer.Items(1))->Tte;
    ASSERT_GT(first.dlina, 0);
    // The second's end point damaged: past its length.
    static_cast<TText *>(layer.Items(1))->Tte.tk = Pnt{1e6, -1e6};
    st.mstb = 1;
    const QByteArray ldw = SheetBytes(doc);

    st.mstb = 3;   // a window of another scale is current
    TOblOkn back(QString(), 1);
    ASSERT_TRUE(ReadSheet(ldw, back)) << st.PendingError.toStdString();
    EXPECT_DOUBLE_EQ(st.mstb, 1);   // the sheet's scale is current after it
    ASSERT_GE(back.Count(), 3);
    const TOblBufer &read = *back.Items(2)->Items(1);
    ASSERT_EQ(read.Count(), 2);
    const StrTxtNew &a = static_cast<const TText *>(read.Items(0))->Tte;
    const StrTxtNew &b = static_cast<const TText *>(read.Items(1))->Tte;
    EXPECT_EQ(a.dlina, first.dlina);
    EXPECT_EQ(a.tk.xp, first.tk.xp);
    EXPECT_EQ(a.tk.yp, first.tk.yp);
    EXPECT_NEAR(b.dlina, second.dlina, 1e-9 * second.dlina);
    EXPECT_NEAR(b.tk.xp, second.tk.xp, 1e-6);
    EXPECT_NEAR(b.tk.yp, second.tk.yp, 1e-6);
}

// Reads a sheet of view records V0, V1 and then Body.
bool ReadSheetBody(const TBytes &Body, TOblOkn &Doc, int Version = 100)
{
    TBytes b = FileHeader("*VORTA*LDW*", QStringLiteral("Лист"), uint16_t(Version), {1, 0, 0, 0, 0, 1, 5, 0});
    b.B += Body.B;
    return ReadSheet(b.B, Doc);
}

TEST_F(RWFilesTest, RecordRulesOfTheLoop)
{
    {
        // Layer 255 swallows what follows on its level; construction lines
        // of sheets keep no width of their own.
        TBytes b;
        ViewRec(b, 0, 2, 1, 0, 0, QStringLiteral("A"));
        ViewRec(b, 1, 2, 1, 0, 0, QStringLiteral("B"));
        LayerRec(b, 1, 2, 0x00FF00, QStringLiteral("   "));
        LineRec(b, 0, 0, 0, 0, 0, 5, 0);
        LayerRec(b, 255, 2, 0, QStringLiteral("x"));
        LineRec(b, 1, 0, 0, 0, 0, 5, 0);
        TOblOkn doc(QString(), 1);
        ASSERT_TRUE(ReadSheetBody(b, doc));
        const TOblBufer &l1 = *doc.Items(1)->Items(1);
        ASSERT_EQ(l1.Count(), 1);
        EXPECT_EQ(l1.Items(0)->tolst, -1);
        EXPECT_EQ(l1.ImjS, QStringLiteral("Слой1"));
        EXPECT_EQ(l1.Color, 0x00FF00u);
        EXPECT_TRUE(doc.EsRamka);
    }
    {
        // Three views: the third appended with its scale; state 1 of view 0
        // leaves the current view.
        TBytes b;
        ViewRec(b, 0, 1, 1, 0, 0, QStringLiteral("A"));
        ViewRec(b, 1, 2, 1, 0, 0, QStringLiteral("B"));
        ViewRec(b, 2, 2, 0.25, 0, 0, QStringLiteral("C"));
        LayerRec(b, 5, 2, 0, QStringLiteral("Новый"));
        TOblOkn doc(QString(), 1);
        ASSERT_TRUE(ReadSheetBody(b, doc));
        ASSERT_EQ(doc.Count(), 3);
        EXPECT_EQ(doc.Items(2)->MstbW, 0.25);
        EXPECT_EQ(doc.Items(2)->ImjW, QStringLiteral("C"));
        EXPECT_EQ(doc.Vtekwid, 1);
        ASSERT_EQ(doc.Items(2)->Count(), 3);
        EXPECT_EQ(doc.Items(2)->Items(2)->ImjS, QStringLiteral("Новый"));
    }
    {
        // Fragment: construction lines dropped; a hatch of count 0 is
        // consumed without a hatch; a dimension without drawing dropped.
        TBytes b = FrgHeader(100, 0, 0, 1);
        LineRec(b, 0, 0, 0, 0, 0, 5, 0);
        Rec(b, 6, 0).U16(1).F64(3).I32(0).U8(0).I16(45);
        Rec(b, 29, 1).U8(0).F64(0).U8(1).U8(0).U8(0).U8(0).U8(0).U8(0).I16(0).Fixed(4, "").F64(5).F64(0).F64(0);
        b.Fixed(255, "").Fixed(255, "").Fixed(255, "");
        Rec(b, 0, 0);
        LineRec(b, 1, 0, 0, 0, 0, 5, 0);
        TOblBufer buf(TempLayerNumber);
        ASSERT_TRUE(ReadFragment(b.B, buf));
        ASSERT_EQ(buf.Count(), 1);
        EXPECT_EQ(FileLineAt(buf, 0)->Tli.pl2, (Pnt{5, 0}));
    }
}

TEST_F(RWFilesTest, SheetRecordsInFragmentsAreDropped)
{
    TBytes b = FrgHeader(100, 0, 0, 1);
    // A model header as written (44 bytes), a multi-line text with a
    // nested line, a view and a title-block element with a nested line.
    Rec(b, 21, 44).F64(1).F64(2).F64(3).F64(4).I32(0).I32(1).I32(1);
    Rec(b, 12, 1);
    LineRec(b, 1, 0, 0, 0, 0, 1, 1);
    ViewRec(b, 0, 1, 1, 0, 0, QStringLiteral("A"));
    Rec(b, 8, 1).U8(0).U8(3).U8(1).U8(1).U8(1).U8(0).U8(0);
    LineRec(b, 1, 0, 0, 0, 0, 2, 2);
    LineRec(b, 1, 0, 0, 0, 0, 3, 3);
    // A light before any panel takes the colour of line type 1.
    Rec(b, 31, 0).U8(1).Fixed(255, "L").F64(1).F64(2).F64(3);
    for (int i = 0; i < 6; ++i)
        b.F64(0);
    b.F64(0).F64(0).F64(-1);
    for (int i = 0; i < 4; ++i)
        b.I32(0);
    for (int i = 0; i < 6; ++i)
        b.F64(0);
    TOblBufer buf(TempLayerNumber);
    ASSERT_TRUE(ReadFragment(b.B, buf)) << DraftState().PendingError.toStdString();
    ASSERT_EQ(buf.Count(), 2);
    EXPECT_EQ(FileLineAt(buf, 0)->Tli.pl2, (Pnt{3, 3}));
    const auto *light = dynamic_cast<const TVtLight *>(buf.Items(1));
    ASSERT_TRUE(light);
    EXPECT_EQ(light->ColorEl, DraftState().LineTypeColors[1]);
    EXPECT_EQ(light->DirZ, -1);
}

TEST_F(RWFilesTest, DamagedStreamsGiveTheStructureError)
{
    auto deep = [](int Levels) {
        TBytes b = FrgHeader(100, 0, 0, 1);
        for (int i = 0; i < Levels; ++i)
            Rec(b, 115, 1).Fixed(255, "B");
        return LineRec(b, 1, 0, 0, 0, 0, 1, 1).B;
    };
    TBytes truncated = FrgHeader(100, 0, 0, 1);
    LineRec(truncated, 1, 0, 0, 0, 0, 1, 1);
    truncated.B.chop(3);
    TBytes raster = FrgHeader(100, 0, 0, 1);
    Rec(raster, 24, 0).Pt(0, 0).I32(1 << 30).F64(1).F64(1);
    TBytes bigBmp = FrgHeader(100, 0, 0, 1);
    TBytes bmp;
    bmp.U8('B').U8('M').I32(54).I32(0).I32(54).I32(40).I32(100000).I32(100000).U16(1).U16(24);
    bmp.B += QByteArray(54 - bmp.B.size(), '\0');
    Rec(bigBmp, 24, 0).Pt(0, 0).I32(int32_t(bmp.B.size())).F64(1).F64(1);
    bigBmp.B += bmp.B;
    TBytes table = FrgHeader(100, 0, 0, 1);
    Rec(table, 16, 0).U16(0);
    for (int i = 0; i < 10; ++i)
        table.I32(1000000);
    TBytes cells = FrgHeader(100, 0, 0, 1);
    Rec(cells, 18, INT32_MAX).Fixed(255, "x");
    // A block that announces five lines and holds two, at the end of the
    // bytes or with a few bytes more (less than a record header); a cut
    // inside the header of a nested record or of a top-level one.
    const auto block = [](int Lines) {
        TBytes b = FrgHeader(100, 0, 0, 1);
        Rec(b, 115, 5).Fixed(255, "B");
        for (int i = 0; i < Lines; ++i)
            LineRec(b, 1, 0, 0, 0, 0, i + 1, 1);
        return b;
    };
    TBytes shortBlock = block(2), shortBlockPlus = block(2);
    shortBlockPlus.U16(1).U8(0);
    TBytes nestedHeaderCut = block(5);
    nestedHeaderCut.B.chop(51 + 2);
    TBytes topHeaderCut = block(5);
    Rec(topHeaderCut, 1, 51).B.chop(3);

    for (const QByteArray &bytes : {deep(MaxRecordDepth + 1), truncated.B, raster.B, bigBmp.B, table.B, cells.B,
                                    shortBlock.B, shortBlockPlus.B, nestedHeaderCut.B, topHeaderCut.B}) {
        TOblBufer buf(TempLayerNumber);
        EXPECT_FALSE(ReadFragment(bytes, buf));
        EXPECT_EQ(DraftState().PendingError, StructureError);
    }
    {
        // The whole block reads; a cut between two top-level records cannot
        // be told from an end.
        TOblBufer buf(TempLayerNumber);
        EXPECT_TRUE(ReadFragment(block(5).B, buf));
        TBytes two = block(5);
        LineRec(two, 1, 0, 0, 0, 0, 9, 9);
        EXPECT_TRUE(ReadFragment(two.B, buf));
        EXPECT_EQ(buf.Count(), 2);
    }
    TOblBufer buf(TempLayerNumber);
    EXPECT_TRUE(ReadFragment(deep(MaxRecordDepth - 1), buf));

    // Record streams alike.
    TBytes rs;
    LineRec(rs, 1, 0, 0, 0, 0, 1, 1);
    rs.B.chop(1);
    TStringStream ms(rs.B);
    TVtStreamWrapper r(&ms);
    EXPECT_FALSE(TRWFiles::ReadOblFromStream(r, buf, 100));
    EXPECT_EQ(DraftState().PendingError, StructureError);

    // Sheets: states above 255 and more than 256 layers are reported, what
    // was read kept.
    TBytes state;
    ViewRec(state, 0, 2, 1, 0, 0, QStringLiteral("A"));
    ViewRec(state, 1, 2, 1, 0, 0, QStringLiteral("B"));
    LineRec(state, 1, 0, 0, 0, 0, 1, 1);
    LayerRec(state, 1, 256, 0, QStringLiteral("x"));
    TOblOkn doc(QString(), 1);
    EXPECT_FALSE(ReadSheetBody(state, doc));
    EXPECT_EQ(DraftState().PendingError, StructureError);
    EXPECT_EQ(doc.Items(1)->Items(1)->Count(), 1);
    TBytes layers;
    ViewRec(layers, 0, 2, 1, 0, 0, QStringLiteral("A"));
    ViewRec(layers, 1, 2, 1, 0, 0, QStringLiteral("B"));
    for (int i = 0; i < 300; ++i)
        LayerRec(layers, 300, 2, 0, QStringLiteral("L"));
    EXPECT_FALSE(ReadSheetBody(layers, doc));
    EXPECT_EQ(doc.Items(1)->Count(), 256);
    // A sheet that ends inside a record raises the stream error; inside a
    // record's header, or before a block's last record, the structure error.
    TBytes cut;
    LineRec(cut, 1, 0, 0, 0, 0, 1, 1);
    cut.B.chop(2);
    EXPECT_THROW(ReadSheetBody(cut, doc), EReadError);
    TBytes headerCut;
    LineRec(headerCut, 1, 0, 0, 0, 0, 1, 1);
    Rec(headerCut, 1, 51).B.chop(1);
    EXPECT_FALSE(ReadSheetBody(headerCut, doc));
    EXPECT_EQ(DraftState().PendingError, StructureError);
    TBytes blockCut;
    Rec(blockCut, 115, 3).Fixed(255, "B");
    LineRec(blockCut, 1, 0, 0, 0, 0, 1, 1);
    EXPECT_FALSE(ReadSheetBody(blockCut, doc));
    EXPECT_EQ(DraftState().PendingError, StructureError);
    // A foreign magic clears the document and gives False without a message.
    EXPECT_FALSE(ReadSheet(OneLineFragment(), doc));
    EXPECT_TRUE(DraftState().PendingError.isEmpty());
    EXPECT_EQ(doc.Count(), 2);
}

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TBytes &TextRec(TBytes &b, double Height, double X)
{
    Rec(b, 25, 83).I32(0).U8(0).U16(1).I16(0).U8(0).F64(0).F64(Height).F64(1).Pt(X, 0).Pt(0, 0).F64(0);
    return b.I32(1).U8('A').U8(0).I32(0);
}

// A spline of N points whose point Bad (when below 50) is no number.
TBytes &SplineRec(TBytes &b, uint16_t N, int Bad)
{
    Rec(b, 13, 1).U16(1).F64(0).I32(0).U8(0).U16(0).U16(N);
    for (int axis = 0; axis < 2; ++axis)
        for (int i = 0; i < 50; ++i)
            b.F64(i == Bad ? NaN : i);
    return LineRec(b, 1, 0, 0, 0, 0, 1, 1);
}

TBytes &RazmerRec(TBytes &b, double Value)
{
    Rec(b, 29, 1).U8(0).F64(0).U8(1).U8(0).U8(0).U8(0).U8(0).U8(0).I16(0).Fixed(4, "").F64(Value).F64(0).F64(0);
    b.Fixed(255, "").Fixed(255, "").Fixed(255, "");
    return LineRec(b, 1, 0, 0, 0, 0, 1, 1);
}

TBytes &LightRec(TBytes &b, double X)
{
    Rec(b, 31, 0).U8(1).Fixed(255, "L").F64(X).F64(2).F64(3);
    for (int i = 0; i < 9; ++i)
        b.F64(0);
    for (int i = 0; i < 4; ++i)
        b.I32(0);
    for (int i = 0; i < 6; ++i)
        b.F64(0);
    return b;
}

} // namespace

// What no writer puts is a damaged file, however it reads: an unknown kind,
// a count other than its kind's, a negative one or one past the bytes, a
// record of the sheet's structure inside a composite, a number that places
// or sizes an element and is none. Each case is a sound line, the damage,
// and another sound line.
TEST_F(RWFilesTest, RecordsNoWriterPutsAreRefused)
{
    using TBody = std::function<void(TBytes &)>;
    const std::vector<std::pair<const char *, TBody>> damaged = {
        {"point kind", [](TBytes &b) { Rec(b, 4, 0); }},
        {"kind 14", [](TBytes &b) { Rec(b, 14, 0); }},
        {"unknown kind", [](TBytes &b) { Rec(b, 0xBEEF, 51).B += QByteArray(51, '\0'); }},
        {"line of 50 bytes", [](TBytes &b) { Rec(b, 1, 50).B += QByteArray(51, '\0'); }},
        {"circle of 0 bytes", [](TBytes &b) { Rec(b, 2, 0).B += QByteArray(39, '\0'); }},
        {"layer of count 2", [](TBytes &b) { Rec(b, 110, 2).U16(1).U16(2).I32(0).Fixed(255, "L"); }},
        {"filler of count 1", [](TBytes &b) { Rec(b, 0, 1); }},
        {"block of count -1",
         [](TBytes &b) {
             Rec(b, 115, -1).Fixed(255, "B");
             LineRec(b, 1, 0, 0, 0, 0, 3, 3);
         }},
        {"block past the bytes",
         [](TBytes &b) {
             Rec(b, 115, 1 << 20).Fixed(255, "B");
             LineRec(b, 1, 0, 0, 0, 0, 3, 3);
         }},
        {"title-block cells of count -2", [](TBytes &b) { Rec(b, 18, -2).Fixed(255, "T"); }},
        {"layer inside a block",
         [](TBytes &b) {
             Rec(b, 115, 2).Fixed(255, "B");
             LineRec(b, 1, 0, 0, 0, 0, 3, 3);
             LayerRec(b, 1, 2, 0, QStringLiteral("L"));
         }},
        {"view inside a hatch",
         [](TBytes &b) {
             Rec(b, 6, 1).U16(1).F64(3).I32(0).U8(0).I16(45);
             ViewRec(b, 0, 2, 1, 0, 0, QStringLiteral("V"));
         }},
        {"line end", [](TBytes &b) { LineRec(b, 1, 0, 0, 0, 0, NaN, 3); }},
        {"line width", [](TBytes &b) { LineRec(b, 1, Inf, 0, 0, 0, 3, 3); }},
        {"circle radius", [](TBytes &b) { Rec(b, 2, 39).U16(1).F64(0).I32(0).U8(0).Pt(0, 0).F64(Inf); }},
        {"arc centre",
         [](TBytes &b) { Rec(b, 3, 68).U16(1).U16(0).U16(0).F64(0).I32(0).U8(0).U8(0).Pt(1, 0).Pt(0, 1).Pt(NaN, 0); }},
        {"text height", [](TBytes &b) { TextRec(b, NaN, 0); }},
        {"text point", [](TBytes &b) { TextRec(b, 5, -Inf); }},
        {"hatch step",
         [](TBytes &b) {
             Rec(b, 6, 1).U16(1).F64(NaN).I32(0).U8(0).I16(45);
             LineRec(b, 1, 0, 0, 0, 0, 3, 3);
         }},
        {"sign point",
         [](TBytes &b) {
             Rec(b, 7, 1).U16(3).Pt(NaN, 0);
             LineRec(b, 1, 0, 0, 0, 0, 3, 3);
         }},
        {"spline point", [](TBytes &b) { SplineRec(b, 4, 3); }},
        {"dimension value", [](TBytes &b) { RazmerRec(b, NaN); }},
        {"text block step",
         [](TBytes &b) {
             Rec(b, 19, 1).Pt(0, 0).Pt(10, 0).F64(Inf);
             TextRec(b, 5, 0);
         }},
        {"picture scale", [](TBytes &b) { Rec(b, 24, 0).Pt(0, 0).I32(0).F64(1).F64(NaN); }},
        // Finite numbers no element can hold: read on, the element was lost.
        {"line at x = 1e12", [](TBytes &b) { LineRec(b, 1, 0, 0, 1e12, 0, 3, 3); }},
        {"construction line at 9e86", [](TBytes &b) { LineRec(b, 0, 0, 0, 0, 9e86, 3, 3); }},
        {"circle of radius 0", [](TBytes &b) { Rec(b, 2, 39).U16(1).F64(0).I32(0).U8(0).Pt(0, 0).F64(0); }},
        {"circle of radius 1e12", [](TBytes &b) { Rec(b, 2, 39).U16(1).F64(0).I32(0).U8(0).Pt(0, 0).F64(1e12); }},
        {"arc centre at 1e12",
         [](TBytes &b) { Rec(b, 3, 68).U16(1).U16(0).U16(0).F64(0).I32(0).U8(0).U8(0).Pt(1, 0).Pt(0, 1).Pt(1e12, 0); }},
        {"text 1.5e212 high", [](TBytes &b) { TextRec(b, 1.5e212, 0); }},
        {"text at x = 1e12", [](TBytes &b) { TextRec(b, 5, 1e12); }},
        {"picture at x = 1e12", [](TBytes &b) { Rec(b, 24, 0).Pt(1e12, 0).I32(0).F64(1).F64(1); }},
        {"light position", [](TBytes &b) { LightRec(b, NaN); }},
    };
    for (const auto &[name, body] : damaged) {
        SCOPED_TRACE(name);
        TBytes b = FrgHeader(100, 0, 0, 1);
        LineRec(b, 1, 0, 0, 0, 0, 1, 1);
        body(b);
        LineRec(b, 1, 0, 0, 0, 0, 2, 2);
        TOblBufer buf(TempLayerNumber);
        EXPECT_FALSE(ReadFragment(b.B, buf));
        EXPECT_EQ(DraftState().PendingError, StructureError);
        // A sheet, and the clipboard's record stream, alike.
        TBytes sheet;
        ViewRec(sheet, 0, 2, 1, 0, 0, QStringLiteral("A"));
        ViewRec(sheet, 1, 2, 1, 0, 0, QStringLiteral("B"));
        LayerRec(sheet, 1, 2, 0, QStringLiteral("L"));
        body(sheet);
        TOblOkn doc(QString(), 1);
        EXPECT_FALSE(ReadSheetBody(sheet, doc));
        EXPECT_EQ(DraftState().PendingError, StructureError);
        TBytes stream;
        body(stream);
        TStringStream ms(stream.B);
        TVtStreamWrapper r(&ms);
        EXPECT_FALSE(TRWFiles::ReadOblFromStream(r, buf, 100));
    }

    // What the writers put reads: the same kinds with sound numbers, a
    // spline's unused points whatever they hold, and any count in the
    // Word-count records of the older generation.
    TBytes sound = FrgHeader(100, 0, 0, 1);
    TextRec(sound, 5, 0);
    SplineRec(sound, 4, 7);
    RazmerRec(sound, 12);
    LightRec(sound, 1);
    Rec(sound, 18, 0).Fixed(255, "T").B += QByteArray(181, '\0');
    TOblBufer buf(TempLayerNumber);
    EXPECT_TRUE(ReadFragment(sound.B, buf)) << DraftState().PendingError.toStdString();
    EXPECT_EQ(buf.Count(), 4);
    TBytes old = FrgHeader(70, 0, 0, 1);
    Rec(old, 1, 0, 70).U16(1).U16(0).U16(0).F64(0).I32(0).U8(0).Pt(0, 0).Pt(4, 4);
    Rec(old, 110, 3, 70).U16(1).U16(2).I32(0).Fixed(255, "L");
    EXPECT_TRUE(ReadFragment(old.B, buf)) << DraftState().PendingError.toStdString();
    EXPECT_EQ(buf.Count(), 1);
}

TEST_F(RWFilesTest, FilesGoThroughTheSafeSave)
{
    QTemporaryDir dir;
    const QString ldw = dir.filePath(QStringLiteral("Лист.ldw"));
    const QString frw = dir.filePath(QStringLiteral("Профиль.frw"));
    TOblOkn doc(QString(), 1);
    NameDocument(doc);
    ASSERT_TRUE(AddLin(doc.Items(1)->Items(1), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {1, 1}}));
    TRWFiles::WriteOblToFile(doc, ldw);
    TRWFiles::WriteFrgToFile(*doc.Items(1)->Items(1), frw);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);   // no temporary left
    TOblOkn back(QString(), 1);
    ASSERT_TRUE(TRWFiles::ReadLDWFromFile(ldw, &back));
    ExpectSameBytes(SheetBytes(back), SheetBytes(doc));
    TOblBufer buf(TempLayerNumber);
    double mm = 0;
    ASSERT_TRUE(TRWFiles::ReadFrgFromFileMstb(frw, buf, mm));
    EXPECT_EQ(buf.Count(), 1);

    // The editor's insertion: into the temporary buffer, on the current layer.
    TOblOkn editor(QString(), 1);
    editor.Activate();
    editor.TekBufer()->Color = 0x00AA00;
    ASSERT_TRUE(TRWFiles::ReadFrgFromFile(frw, TempBufer(), false));
    ASSERT_EQ(TempBufer().Count(), 1);
    EXPECT_EQ(TempBufer().Items(0)->AdresObl, editor.TekBufer());
    EXPECT_FALSE(TRWFiles::ReadFrgFromFile(dir.filePath(QStringLiteral("нет.frw")), TempBufer(), false));
    EXPECT_EQ(TempBufer().Count(), 0);
    EXPECT_FALSE(DraftState().PendingError.isEmpty());

    // A sheet kept as a document of a model library.
    const QString libName = dir.filePath(QStringLiteral("lib.qyn"));
    GetLibManager().CreateLibrary(libName)->Save();
    const QString inLib = libName + QStringLiteral("\\\\Лист.ldw");
    TRWFiles::WriteOblToFile(doc, inLib);
    TOblOkn fromLib(QString(), 1);
    ASSERT_TRUE(TRWFiles::ReadLDWFromFile(inLib, &fromLib));
    ExpectSameBytes(SheetBytes(fromLib), SheetBytes(doc));
}

// ---------------------------------------------------------------------------
// Estimate

TEST_F(RWFilesTest, EstimateRecords)
{
    // Written while another document is current: the written one's names.
    TOblOkn current(QString(), 1), written(QString(), 1);
    current.SaveNameIzdelie = QStringLiteral("Чужое");
    written.SaveNameIzdelie = QStringLiteral("Своё");
    written.SaveNameZakaz = QStringLiteral("З");
    DraftState().CurrentOblOkn = &current;
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    {
        TSmetaWriteScope scope(&written);
        WriteNewSmeta(w, QStringLiteral("x"), 100);
    }
    TBytes e;
    EmptySmetaRec(e, QStringLiteral("З"), QStringLiteral("Своё"));
    ExpectSameBytes(ms.ToByteArray(), e.B);
    DraftState().CurrentOblOkn = nullptr;

    // The version text chooses the layout: the old one here holds a
    // material and an operation priced by the reciprocal.
    auto old = [](const QString &Vers) {
        TBytes b;
        b.Fixed(255, Ansi(Vers)).I32(2).Fixed(255, "Z").Fixed(255, "I").F64(1.5);
        b.I32(1).I32(1).I32(0).I32(0).I32(0).I32(0);
        TMemoryStream m;
        TVtStreamWrapper mw(&m);
        TKomplektMFilNew km;
        km.imj = QStringLiteral("ДСП");
        km.Kol = 2;
        km.Cena = 100;
        km.Kf = 1;
        km.SaveTo(mw);
        mw.WriteShortString(QStringLiteral("Группа"));
        mw.WriteInteger(1);
        TOperacijFilNew op;
        op.imj = QStringLiteral("Распил");
        op.Cena = 4;
        op.SaveTo(mw);
        b.B += m.ToByteArray();
        return b.B;
    };
    for (const QString &v : {QStringLiteral("60"), QStringLiteral("Вариант61"), QStringLiteral("")}) {
        SCOPED_TRACE(v.toStdString());
        TStringStream in(old(v));
        TVtStreamWrapper r(&in);
        TSmeta s;
        ReadSmetaRecord(r, s);
        EXPECT_TRUE(r.Eof());
        EXPECT_EQ(s.KolZak, 2);
        EXPECT_EQ(s.Kf, 1.5);
        ASSERT_EQ(s.Material->Count(), 1);
        ASSERT_EQ(s.Operacij->Count(), 1);
        EXPECT_EQ(s.Operacij->Items(0)->Cena, 0.25);
        EXPECT_EQ(s.Operacij->Items(0)->imjM, QStringLiteral("Группа"));
    }
    // Current layouts: "Вариант60" reads version-60 entries, others 61.
    for (const QString &v : {QStringLiteral("Вариант601"), QStringLiteral("X60"), QStringLiteral("Вариант60")}) {
        SCOPED_TRACE(v.toStdString());
        TSmeta src;
        src.Material->AddNM(TCenaContext(), QStringLiteral("ДСП"), QStringLiteral("K"), QStringLiteral("м2"), 1, 0, 5,
                            1);
        TMemoryStream m;
        TVtStreamWrapper mw(&m);
        src.SaveToFile(mw, 100);
        QByteArray bytes = m.ToByteArray().mid(6);
        TBytes head;
        head.Fixed(255, Ansi(v));
        bytes.replace(0, 256, head.B);
        TStringStream in(bytes);
        TVtStreamWrapper r(&in);
        TSmeta s;
        if (v == QStringLiteral("Вариант60")) {
            // A version-60 item is laid out differently: it is not what was written.
            EXPECT_ANY_THROW({
                ReadSmetaRecord(r, s);
                if (!r.Eof())
                    throw EReadError(QStringLiteral("left"));
            });
            continue;
        }
        ReadSmetaRecord(r, s);
        EXPECT_TRUE(r.Eof());
        ASSERT_TRUE(s.DaiSm());
        EXPECT_EQ(s.Material->Items(0)->kod, QStringLiteral("K"));
    }

    // Copies are independent of their source.
    auto src = std::make_unique<TSmeta>();
    src->Material->AddNM(TCenaContext(), QStringLiteral("A"), QString(), QString(), 1, 0, 1, 1);
    src->Material->AddNM(TCenaContext(), QStringLiteral("B"), QString(), QString(), 1, 0, 1, 1);
    src->DopZatrat->AddNO(QString(), QStringLiteral("Доставка"), QString(), 0, 1, 0, 100);
    std::unique_ptr<TElement> copy;
    src->Copy(copy);
    auto *c = dynamic_cast<TSmeta *>(copy.get());
    ASSERT_TRUE(c);
    copy.reset();
    ASSERT_EQ(src->Material->Count(), 2);
    EXPECT_EQ(src->Material->Items(1)->imj, QStringLiteral("B"));
    EXPECT_EQ(src->DopZatrat->Items(0)->Cena, 100);
    src->AllClear();
    EXPECT_FALSE(src->DaiSm());
}

// The reader keeps no estimate without entries: its count and factor would
// come back as the new estimate's (1 and 1.0), and a sheet written, read and
// written again would change. Such an estimate is written as the new one, in
// its place at the end of the sheet's working layer; one with entries is
// written where it stands.
TEST_F(RWFilesTest, AnEstimateWithoutEntriesIsWrittenAsItReadsBack)
{
    for (const bool withEntries : {false, true}) {
        SCOPED_TRACE(withEntries ? "with entries" : "without entries");
        TOblOkn doc(QStringLiteral("Лист"), 1);
        NameDocument(doc);
        TOblBufer &layer = *doc.Items(0)->Items(1);
        ASSERT_TRUE(AddLin(&layer, TPColor{0x0000FF, false}, 1, 0, 0, 0, LIN{{0, 0}, {30, 40}}));
        auto *estimate = static_cast<TSmeta *>(layer.Items(layer.Add(std::make_unique<TSmeta>())));
        estimate->KolZak = 503316480;
        estimate->Kf = 0;
        if (withEntries)
            estimate->Material->AddNM(TCenaContext(), QStringLiteral("ДСП"), QString(), QStringLiteral("м2"), 1, 0, 5, 1);
        ASSERT_TRUE(AddLin(&layer, TPColor{0x0000FF, false}, 1, 0, 0, 0, LIN{{5, 0}, {35, 40}}));
        const QByteArray first = SheetBytes(doc);

        TOblOkn back(QString(), 1);
        ASSERT_TRUE(ReadSheet(first, back));
        const TOblBufer &read = *back.Items(0)->Items(1);
        ASSERT_EQ(read.Count(), withEntries ? 3 : 2);
        if (withEntries) {
            const auto *kept = dynamic_cast<const TSmeta *>(read.Items(1));
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->KolZak, 503316480);
            EXPECT_EQ(kept->Kf, 0.0);
        }
        EXPECT_EQ(back.SaveNameIzdelie, doc.SaveNameIzdelie);
        ExpectSameBytes(SheetBytes(back), first);

        if (!withEntries) {
            // What a sheet without any estimate is written as.
            layer.TakeOut(1);
            ExpectSameBytes(SheetBytes(doc), first);
        }
    }
}

// ---------------------------------------------------------------------------
// Previews

TEST_F(RWFilesTest, PreviewsKeepTheStateAndFitThePicture)
{
    TDraftHooksScope hooks(&DraftCommandHooks());
    TDraftState &s = DraftState();
    TOblOkn doc(QString(), 1);
    ASSERT_TRUE(AddLin(doc.Items(1)->Items(1), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {100, 50}}));
    s.mstb = 3;
    s.KFokno = 7;
    QPicture pic;
    TRWFiles::DrawOblOknToWMF(doc, pic);
    EXPECT_EQ(pic.boundingRect(), QRect(0, 0, 2000, 1000));
    EXPECT_EQ(s.mstb, 3);
    EXPECT_EQ(s.KFokno, 7);
    EXPECT_EQ(s.TekCanvas, nullptr);

    // An extent of a single point gives an empty picture.
    TOblOkn point(QString(), 1);
    ASSERT_TRUE(AddOkr(point.Items(1)->Items(1), TPColor{}, 1, 0, OKR{{5, 5}, 1e-5}));
    QPicture empty;
    TRWFiles::DrawOblOknToWMF(point, empty);
    EXPECT_TRUE(empty.isNull());

    // Files: a fragment drawn into a small bitmap; other extensions leave it.
    QTemporaryDir dir;
    const QString frw = dir.filePath(QStringLiteral("p.frw"));
    TOblBufer buf(TempLayerNumber);
    ASSERT_TRUE(AddLin(&buf, TPColor{0x0000FF, false}, 1, 0, 0, 0, LIN{{0, 0}, {40, 0}}));
    ASSERT_TRUE(AddLin(&buf, TPColor{0x0000FF, false}, 1, 0, 0, 0, LIN{{40, 0}, {40, 20}}));
    TRWFiles::WriteFrgToFile(buf, frw);
    TOblOkn editor(QString(), 0.5);
    editor.Activate();
    const double scale = s.mstb;
    QImage bmp(64, 64, QImage::Format_RGB32);
    ASSERT_TRUE(TRWFiles::GetFilePreviewBMP(frw, bmp));
    EXPECT_EQ(s.CurrentOblOkn, &editor);
    EXPECT_EQ(s.mstb, scale);
    EXPECT_EQ(s.LayerTable[1], editor.Items(1)->Items(1));
    ExpectGolden(bmp, QStringLiteral("preview_fragment.png"));
    QPicture kept;
    TRWFiles::DrawOblOknToWMF(doc, kept);
    EXPECT_FALSE(TRWFiles::GetFilePreviewWMF(dir.filePath(QStringLiteral("a.txt")), kept));
    EXPECT_EQ(kept.boundingRect(), QRect(0, 0, 2000, 1000));
}

// The bitmap preview draws the sheet straight into the bitmap; its lines,
// circles and arcs must give the pixels of the recorded picture shown fitted
// and centred, whatever the bitmap's shape. (Lettering is drawn as on the
// screen, not as the picture's playback lays its text out again.)
TEST_F(RWFilesTest, TheBitmapPreviewIsItsPictureShownFitted)
{
    TDraftHooksScope hooks(&DraftCommandHooks());
    QTemporaryDir dir;
    const QString ldw = dir.filePath(QStringLiteral("s.ldw"));
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        TOblOkn doc(QString(), 1);
        TOblBufer &l = *doc.Items(1)->Items(1);
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(AddLin(&l, TPColor{uint32_t(0x0000FF + i * 0x030500), false}, 1 + i % 3, 0, 0, 0,
                               LIN{{i * 1.7, std::fmod(i * 7.3, 40.0)}, {i * 1.7 + 9, std::fmod(i * 3.1, 40.0)}}));
        ASSERT_TRUE(AddLin(&l, TPColor{}, 1, 0, 0, 0, LIN{{20, 20}, {20.01, 20}}));
        ASSERT_TRUE(AddOkr(&l, TPColor{0x00FF00, false}, 1, 0, OKR{{50, 20}, 12}));
        ASSERT_TRUE(AddDug(&l, TPColor{0xFF0000, false}, 1, 0, 0, -1, DUGA{true, {90, 20}, {70, 20}, {80, 20}}));
        TRWFiles::WriteOblToFile(doc, ldw);
    }
    for (const QSize size : {QSize(256, 256), QSize(300, 120), QSize(90, 200)}) {
        QImage ours(size, QImage::Format_RGB32);
        ASSERT_TRUE(TRWFiles::GetFilePreviewBMP(ldw, ours));

        QPicture pic;
        ASSERT_TRUE(TRWFiles::GetFilePreviewWMF(ldw, pic));
        const QRect r = pic.boundingRect();
        QImage shown(size, QImage::Format_RGB32);
        shown.fill(ours.pixel(0, 0));
        {
            int w = size.width(), h = r.height() * size.width() / r.width();
            if (double(size.width()) / r.width() > double(size.height()) / r.height()) {
                h = size.height();
                w = r.width() * size.height() / r.height();
            }
            QPainter p(&shown);
            p.translate((size.width() - w) / 2, (size.height() - h) / 2);
            p.scale(double(w) / r.width(), double(h) / r.height());
            p.drawPicture(0, 0, pic);
            p.resetTransform();
            p.setPen(QColor(ours.pixel(0, 0)));
            p.drawPoint(0, 0);
        }
        EXPECT_EQ(ours, shown) << size.width() << "x" << size.height();
        QImage blank(size, QImage::Format_RGB32);
        blank.fill(ours.pixel(0, 0));
        EXPECT_NE(ours, blank) << "nothing drawn";
    }
}

TEST_F(RWFilesTest, AContourIsDrawnLikeItsDraftingLines)
{
    TDraftState &s = DraftState();
    TOblOkn editor(QString(), 0.5);
    editor.Activate();
    T2DElemList contour;
    contour.AddLine({0, 0}, {100, 50});
    QPicture pic;
    TRWFiles::DrawContourToWMF(contour, pic);
    EXPECT_EQ(pic.boundingRect(), QRect(0, 0, 2000, 1000));
    EXPECT_EQ(s.CurrentOblOkn, &editor);
    EXPECT_EQ(s.LayerTable[1], editor.Items(1)->Items(1));
    EXPECT_EQ(editor.Items(1)->Items(1)->Count(), 0);

    T2DElemList none;
    QPicture empty;
    TRWFiles::DrawContourToWMF(none, empty);
    EXPECT_TRUE(empty.isNull());
}

} // namespace

