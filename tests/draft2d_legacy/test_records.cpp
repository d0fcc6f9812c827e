// The stored records of legacy furniture objects: golden bytes put together
// by hand from the layouts, and the panel, item and assembly readers.
#include "LegacyFixtures.h"

#include "platform/SysUtils.h"

#include <cmath>
#include <limits>

namespace {

// Checks the stored records in both directions: bytes composed field by field with TBytes are
// compared with what the writers produce, and are fed to the readers, whose objects are then
// inspected. The order of the chained TBytes calls is the order of the fields in the record.
// PanelBytes turns a TPanelSpec and a version number into one panel record, so a test changes just
// the spec fields it is about. ReadPanel passes such a record to ReadPanelRecord and also requires
// that it is consumed to its last byte. Damage shows up either as an EReadError or as a text in
// the shared DraftState().PendingError, which tests clear before provoking it.
const QString Panel = QStringLiteral("Боковина");

// A fastener record of the current form.
TBytes &KrepegRecord(TBytes &B, int32_t Nom, const QString &Txt, int32_t Tipkr, int32_t DlOB)
{
    // The constants are the values that FixedRecordsHaveTheirGoldenBytes sets on a TKrepegFile, so
    // a change here has to be made there as well.
    return B.I32(Nom)
        .Pt(1, 2)
        .F64(3)
        .Pt(4, 5)
        .I32(7)
        .U8(1)
        .I32(Tipkr)
        .F64(30)
        .F64(8)
        .Fixed(255, Cp1251(Txt))
        .F64(0.5)
        .F64(2)
        .F64(0.25)
        .I32(DlOB)
        .I32(0)
        .I32(0);
}

TBytes &ParamItem(TBytes &B, int32_t Tip, double Value, const QString &Text)
{
    // An item takes 4 + 8 + 41 = 53 bytes: Fixed writes one byte more than the capacity it is
    // given. Number and text are both present whatever the type says, so a record can call an item
    // a number and still carry a text.
    return B.I32(Tip).F64(Value).Fixed(40, Cp1251(Text));
}

// What a panel record holds, to put its bytes together for a version.
struct TPanelSpec
{
    // The defaults give a valid vertical panel, 400 wide, 600 high and 16 thick. The contour
    // buffer has to suit the type: type 1 goes with buffer 1, and the horizontal door test uses
    // buffer 2.
    int32_t Nomer = 7;
    int32_t Tip = 1;
    QString Name = Panel;
    double X = 400, Y = 600, Z = 16;
    int Contour = 1;   // buffer 0..2 that gets the rectangle
    bool Material = true;
    int32_t MaterialType = 1;
    int Fasteners = 0;
    // The count as written to the record. It may exceed the 20 values that PanelBytes puts out at
    // most, which is how a damaged record is made.
    int32_t FastenerParams = 2;
    int Grooves = 0;
    int Facings = 0;
    // When false, the tag, the count and the facings themselves are all left out.
    bool FacingTag = true;
    std::vector<std::pair<int32_t, QString>> Params;   // text items after the six defaults
    int32_t PositionKind = 2;                           // the type the record gives the position
    QString Position = QStringLiteral("12");
    int32_t ParamCount = -1;                            // -1: as many as given
    double HoleX = 50, HoleY = 60, HoleDiam = 8, HoleDepth = 30;   // the fasteners' one hole
};

QByteArray PanelBytes(const TPanelSpec &S, int V)
{
    TBytes b;
    // A rectangle is four lines, so the chosen buffer gets the count 4 and the others 0. With
    // Contour -1 all three stay 0.
    const int32_t contour[3] = {S.Contour == 0 ? 4 : 0, S.Contour == 1 ? 4 : 0, S.Contour == 2 ? 4 : 0};
    b.I32(S.Nomer).I32(S.Tip).Pt(10, 20).F64(30).F64(S.X).F64(S.Y).F64(S.Z).F64(1.5);
    b.F64(0).F64(0).F64(0).F64(2.5).U8(1);
    // Here begin the eleven Int32 counts that close the header: one for materials, three for
    // contours and seven more below.
    b.I32(S.Material ? 1 : 0).I32(contour[0]).I32(contour[1]).I32(contour[2]);
    // The fasteners are counted in the first of these five places from version 70 on and in the
    // second before that.
    if (V >= 70)
        b.I32(S.Fasteners).I32(0).I32(0).I32(0).I32(0);
    else
        b.I32(0).I32(S.Fasteners).I32(0).I32(0).I32(0);
    b.I32(0).I32(0);
    if (V >= 60)
        b.Fixed(255, Cp1251(S.Name));
    for (int k = 0; k < 3; ++k)
        if (contour[k]) {
            const double w = S.X, h = S.Y;
            NestedLine(b, {{0, 0}, {w, 0}});
            NestedLine(b, {{w, 0}, {w, h}});
            NestedLine(b, {{w, h}, {0, h}});
            NestedLine(b, {{0, h}, {0, 0}});
        }
    for (int i = 0; i < S.Fasteners; ++i) {
        // Written as -1, -2 and so on, so that reading also has to turn the numbers positive.
        KrepegRecord(b, -(i + 1), QStringLiteral("Шкант"), 3, 0);
        if (V >= 70) {
            b.I32(1).I32(1).I32(i).Pt(S.HoleX, S.HoleY).F64(S.HoleDiam).F64(S.HoleDepth).F64(0).F64(0);
            b.U8(0).U8(0).U8(1);
            // The declared count goes out unchanged while the loop stops at 20 values. With 21 the
            // record therefore promises one value more than it holds.
            b.I32(S.FastenerParams);
            for (int p = 0; p < S.FastenerParams && p < 20; ++p)
                b.F64(p + 0.5);
        }
    }
    // The code comes before the name, then the thickness. The type field exists from version 51
    // on.
    if (S.Material) {
        b.Fixed(255, Cp1251(QStringLiteral("Дуб"))).Fixed(255, Cp1251(QStringLiteral("ЛДСП"))).F64(16);
        if (V >= 51)
            b.I32(S.MaterialType);
    }
    if (V >= 61) {
        b.I32(S.Grooves);
        for (int i = 0; i < S.Grooves; ++i) {
            // The groove's own name and its contour's name share one field, joined by "=", and the
            // reader has to split them again.
            b.I32(4).Fixed(255, Cp1251(QStringLiteral("Паз=Контур"))).Fixed(10, "P1");
            b.F64(300).F64(4).F64(8).F64(10).F64(0).U8(1);
            if (V >= 75)
                b.I32(3);
            // I32 returns the same TBytes, so the count 1 is written before the line it announces.
            NestedLine(b.I32(1), {{0, 0}, {300, 0}});
            if (V >= 70)
                NestedLine(b.I32(1), {{0, 2}, {300, 2}});
            // Strictly above 70, unlike the neighbouring conditions: a version 70 record has the
            // second contour but not this count, and 71 has both.
            if (V > 70)
                b.I32(0);
        }
        if (S.FacingTag) {
            b.Fixed(4, "QVPL").I32(S.Facings);
            for (int i = 0; i < S.Facings; ++i) {
                b.U8(1).Pt(1, 2).F64(3);
                b.Fixed(255, {}).Fixed(255, Cp1251(QStringLiteral("Пластик белый"))).F64(0.8).I32(2);
                if (V >= 76)
                    b.Fixed(255, "W");
                if (V >= 70)
                    b.I32(0);
            }
        }
    }
    if (V >= 70) {
        const int32_t n = S.ParamCount >= 0 ? S.ParamCount : int32_t(6 + S.Params.size());
        b.I32(n);
        // Six default items whose places matter: the second is the orientation, the third the
        // position, the fourth the visible count 3 and the fifth the width 700 used for a sheet
        // material.
        ParamItem(b, 1, 5, {});
        ParamItem(b, 2, 0, QStringLiteral("W"));
        ParamItem(b, S.PositionKind, 0, S.Position);
        ParamItem(b, 1, 3, {});
        ParamItem(b, 1, 700, {});
        ParamItem(b, 1, 2, {});
        for (const auto &[t, text] : S.Params)
            ParamItem(b, t, 0, text);
    }
    return b.B;
}

// Reads a panel record; the stream must end exactly after it.
TBlockM *ReadPanel(TOblBufer &Target, const QByteArray &Bytes, int V, bool Old = false)
{
    TMemoryStream ms;
    ms.Write(Bytes.constData(), Bytes.size());
    // Writing leaves the position at the end of the data, so without this step the reader would
    // find nothing.
    ms.SetPosition(0);
    TVtStreamWrapper s(&ms);
    TBlockM *b = ReadPanelRecord(s, Target, V, Old, NestedLines());
    // Catches a reader that skips or adds a field even when the panel itself looks right. It is an
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_EQ(ms.Position(), ms.Size()) << "record not consumed whole";
    return b;
}

// The record R read from Bytes and written again.
template <class R>
QByteArray Reread(const QByteArray &Bytes)
{
    // Works for a record type that can be built empty and has LoadFrom and SaveTo. Getting the
    // same bytes back shows that no stored field was lost on the way through the object.
    TMemoryStream ms;
    ms.Write(Bytes.constData(), Bytes.size());
    ms.SetPosition(0);
    TVtStreamWrapper r(&ms);
    R x;
    x.LoadFrom(r);
    EXPECT_EQ(ms.Position(), ms.Size());
    return Written([&](TVtStreamWrapper &w) { x.SaveTo(w); });
}

} // namespace

using RecordTest = LegacyTest;

TEST_F(RecordTest, FixedRecordsHaveTheirGoldenBytes)
{
    TblockMFile h;
    h.Nomer = 3;
    h.Tip = 2;
    h.p = {1, 2, 3};
    h.X = 4;
    h.Y = 5;
    h.Z = 6;
    h.Rkr1 = 7;
    h.fix = 8;
    h.fiy = 9;
    h.fiz = 10;
    h.Par4 = 11;
    h.edt = true;
    // Eleven different values, 100 to 110, so that two swapped counts would change the bytes.
    for (int i = 0; i < 11; ++i)
        h.dlina[size_t(i)] = 100 + i;
    TBytes hb;
    hb.I32(3).I32(2).Pt(1, 2).F64(3).F64(4).F64(5).F64(6).F64(7).F64(8).F64(9).F64(10).F64(11).U8(1);
    for (int i = 0; i < 11; ++i)
        hb.I32(100 + i);
    // 141 bytes: two Int32, eleven doubles, one flag byte and eleven Int32. The fields are packed,
    // with no padding after the flag.
    ASSERT_EQ(hb.B.size(), TblockMFile::Size);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { h.SaveTo(w); }), hb.B);

    TblockMFileO o;
    o.Nomer = 1;
    o.Tip = 3;
    o.imj = QStringLiteral("ДСП");
    o.tl = 16;
    // The last of nine counts, hence the eight zeros before the 9 in the expected bytes.
    o.dlOblRasklad = 9;
    TBytes ob;
    ob.I32(1).I32(3).Pt(0, 0).F64(0).F64(0).F64(0).F64(0).Fixed(255, Cp1251(o.imj)).F64(16).U8(0);
    for (int i = 0; i < 8; ++i)
        ob.I32(0);
    ob.I32(9);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { o.SaveTo(w); }), ob.B);

    TKrepegFile k;
    k.nom = -4;
    k.tp = {1, 2, 3};
    k.tp2 = {4, 5};
    k.TipIz = 7;
    k.Speredi = true;
    k.Tipkr = 9;
    k.Dlina = 30;
    k.Diam = 8;
    k.txt = QStringLiteral("Шкант");
    k.Param1 = 0.5;
    k.Param2 = 2;
    k.ugol = 0.25;
    TBytes kb;
    KrepegRecord(kb, -4, k.txt, 9, 0);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { k.SaveTo(w); }), kb.B);

    // The old fastener record is shorter: after the flag come the length and the angle directly,
    // with no kind, diameter or name.
    TKrepegFileOld ko;
    ko.nom = 2;
    ko.Dlina = 12;
    ko.ugol = 1;
    ko.dlOB = 1;
    TBytes kob;
    kob.I32(2).Pt(0, 0).F64(0).Pt(0, 0).I32(0).U8(0).F64(12).F64(1).I32(1).I32(0).I32(0);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { ko.SaveTo(w); }), kob.B);

    TParamPazPanel g;
    g.tipPz = 4;
    g.ImjP = QStringLiteral("Паз");
    g.Obozn = QStringLiteral("П-1");
    g.Width = 4;
    g.Glubina = 8;
    g.Speredi = true;
    TBytes gb;
    gb.I32(4).Fixed(255, Cp1251(g.ImjP)).Fixed(10, Cp1251(g.Obozn)).F64(0).F64(4).F64(8).F64(0).F64(0).U8(1);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { g.SaveTo(w); }), gb.B);

    // Each reads back to what was written.
    EXPECT_EQ(Reread<TblockMFile>(hb.B), hb.B);
    EXPECT_EQ(Reread<TblockMFileO>(ob.B), ob.B);
    EXPECT_EQ(Reread<TKrepegFile>(kb.B), kb.B);
    EXPECT_EQ(Reread<TKrepegFileOld>(kob.B), kob.B);
    EXPECT_EQ(Reread<TParamPazPanel>(gb.B), gb.B);
}

TEST_F(RecordTest, FurnitureItemWritesAndReadsByVersion)
{
    TVtFurniture f(12, 13, 5);
    f.imjf = QStringLiteral("Ручка");
    f.kodf = QStringLiteral("Р-128");
    f.kolf = 2.5;
    // The constructor's 12 and 13 already fill two places, so this third value makes the stored
    // count 3.
    f.MasParam.push_back(96);
    TBytes want;
    // The second field is 8 for each parameter plus 18, which makes 42 here. These first six bytes
    // are cut off before the body goes to the reader.
    want.U16(22).I32(8 * 3 + 18).U16(5).Fixed(255, Cp1251(f.imjf)).Fixed(255, Cp1251(f.kodf)).F64(2.5);
    want.I32(3).F64(12).F64(13).F64(96);
    const QByteArray bytes = Written([&](TVtStreamWrapper &w) { f.SaveToFile(w, 100); });
    ASSERT_EQ(bytes, want.B);

    struct TCase
    {
        int Version;
        QByteArray Body;   // after the header
        double Kol;
        std::vector<double> Params;
    };
    // Type, name and code, 2 + 256 + 256 bytes, are shared by all cases, so the bodies differ from
    // the quantity onwards.
    const QByteArray head = bytes.mid(6, 2 + 256 + 256);
    auto body = [&](const std::function<void(TBytes &)> &Rest) {
        TBytes b;
        b.B = head;
        Rest(b);
        return b.B;
    };
    // Params is what MasParam must hold afterwards. Places the record does not fill are 0: no
    // stored values give {0, 0}, and a single 9 gives {9, 0}.
    const TCase cases[] = {
        {100, bytes.mid(6), 2.5, {12, 13, 96}},
        // Older items: the quantity as an Int32, then the count.
        {60, body([](TBytes &b) { b.I32(3).I32(2).F64(12).F64(13); }), 3, {12, 13}},
        {60, body([](TBytes &b) { b.I32(4).I32(0); }), 4, {0, 0}},
        // A Double quantity in an older file is still told apart.
        {60, body([](TBytes &b) { b.F64(1.5).I32(1).F64(9); }), 1.5, {9, 0}},
        // One parameter: the array keeps its two places.
        {61, body([](TBytes &b) { b.F64(1).I32(1).F64(9); }), 1, {9, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Version);
        TMemoryStream ms;
        ms.Write(c.Body.constData(), c.Body.size());
        ms.SetPosition(0);
        TVtStreamWrapper r(&ms);
        TVtFurniture *g = ReadFurnitureRecord(r, Layer(), c.Version);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->tipfur, 5);
        EXPECT_EQ(g->imjf, f.imjf);
        EXPECT_EQ(g->kolf, c.Kol);
        EXPECT_EQ(g->MasParam, c.Params);
        EXPECT_EQ(ms.Position(), ms.Size());
    }
    // A count beyond the data raises before taking memory for it.
    const QByteArray huge = body([](TBytes &b) { b.F64(1).I32(0x7FFFFFFF).F64(1); });
    TMemoryStream ms;
    ms.Write(huge.constData(), huge.size());
    ms.SetPosition(0);
    TVtStreamWrapper r(&ms);
    EXPECT_THROW(ReadFurnitureRecord(r, Layer(), 100), EReadError);
}

TEST_F(RecordTest, AssemblyRoundTripsAndAnEmptyOneWritesNothing)
{
    TSborkaM empty(TPColor{1, false});
    EXPECT_TRUE(Written([&](TVtStreamWrapper &w) { empty.SaveToFile(w, 100); }).isEmpty());

    TSborkaM a(TPColor{1, false});
    a.vers = 1;
    a.imj = QStringLiteral("Шкаф");
    a.kod = QStringLiteral("Ш-1");
    a.s = 2;
    a.dl = 3;
    a.kolS = 4;
    a.t3 = {5, 6, 7};
    a.t2 = {8, 9};
    a.fiz = 0.5;
    a.SetPozicij(QStringLiteral("15"));
    a.SetCountVidim(2);
    AddLin(&a.Structur, TPColor{1, false}, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}});
    // The line's bytes come from its own writer, so this test fixes the assembly's fields around
    // the line and not the layout of the line.
    const QByteArray line = Written([&](TVtStreamWrapper &w) { a.Structur.Items(0)->SaveToFile(w, 100); });
    TBytes want;
    want.U16(30).I32(1).I32(1).Fixed(255, Cp1251(a.imj)).Fixed(255, Cp1251(a.kod)).F64(2).F64(3).I32(4);
    want.Pt(5, 6).F64(7).Pt(8, 9).F64(0).F64(0).F64(0.5);
    want.B += line;
    // Eight parameter items close the record. The third carries the position "15" and the fourth
    // the visible count 2; the rest are empty defaults.
    want.I32(8);
    ParamItem(want, 1, 0, {});
    ParamItem(want, 2, 0, {});
    ParamItem(want, 2, 0, QStringLiteral("15"));
    ParamItem(want, 1, 2, {});
    for (int i = 0; i < 4; ++i)
        ParamItem(want, 1, 0, {});
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { a.SaveToFile(w, 100); }), want.B);

    // Read back with the tests' nested form: name, code, sizes and the
    // parameters come back; quantity, points and angles are not taken.
    TBytes in;
    // Leaves out the first six bytes and takes the 600 bytes up to the structure. The stored line
    // is then replaced by the nested test form, and the last 4 + 8 · 53 = 428 bytes, the
    // parameters, are put back behind it.
    in.B = want.B.mid(6, 4 + 256 + 256 + 8 + 8 + 4 + 24 + 16 + 24);
    NestedLine(in, {{0, 0}, {10, 0}});
    in.B += want.B.right(4 + 8 * (4 + 8 + 41));
    TMemoryStream ms;
    ms.Write(in.B.constData(), in.B.size());
    ms.SetPosition(0);
    TVtStreamWrapper r(&ms);
    // OutBufer is shared state, so its value is kept to show that reading an assembly leaves it as
    // it was.
    TOblBufer *before = DraftState().OutBufer;
    TSborkaM *b = ReadSborkaRecord(r, Layer(), 100, 1, NestedLines());
    EXPECT_EQ(DraftState().OutBufer, before);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ms.Position(), ms.Size());
    EXPECT_EQ(b->imj, a.imj);
    EXPECT_EQ(b->kod, a.kod);
    EXPECT_EQ(b->s, 2);
    EXPECT_EQ(b->dl, 3);
    EXPECT_EQ(b->kolS, 1);
    EXPECT_EQ(b->t3, Pnt3{});
    EXPECT_EQ(b->Structur.Count(), 1);
    EXPECT_EQ(b->GetPozicij(), QStringLiteral("15"));
    EXPECT_EQ(b->CountVidim, 2);
}

TEST_F(RecordTest, GrooveAndFacingWritersKeepTheirOlderLayouts)
{
    TPazPanel g;
    g.Param.tipPz = 4;
    g.Param.ImjP = QStringLiteral("Паз");
    g.imjO = QStringLiteral("Контур");
    g.Filenka = 9;   // not written
    AddLin(&g.OB, TPColor{1, false}, 1, 0, 0, -1, LIN{{0, 0}, {5, 0}});
    const QByteArray line = Written([&](TVtStreamWrapper &w) { g.OB.Items(0)->SaveToFile(w, 71); });
    // The writer joins both names with "=" in the stored field, so the expected bytes come from a
    // copy and g itself keeps them apart.
    TParamPazPanel joined = g.Param;
    joined.ImjP = QStringLiteral("Паз=Контур");
    TBytes want;
    want.B = Written([&](TVtStreamWrapper &w) { joined.SaveTo(w); });
    want.I32(1);
    want.B += line;
    // Two empty counts end a version 71 groove: its second contour and the list that versions
    // above 70 add.
    want.I32(0).I32(0);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { g.SaveToFile(w, 71); }), want.B);

    TOblPlastik list;
    auto pl = std::make_unique<TPlastik>(false);
    pl->tp = {1, 2, 3};
    // The material has the code "К1", but the expected record holds an empty string in the code's
    // place. The name, the thickness 0.8 and the type 2 are stored.
    pl->Mpl = std::make_unique<gprdatMater::TMaterial>(QStringLiteral("Пластик"), QStringLiteral("К1"), 0.8, 0, 2);
    list.Add(std::move(pl));
    TBytes fw;
    fw.Fixed(4, "QVPL").I32(1).U8(0).Pt(1, 2).F64(3).Fixed(255, {}).Fixed(255, Cp1251(QStringLiteral("Пластик")));
    // At version 75 the material type is followed directly by the closing zero, as the orientation
    // text comes in with version 76.
    fw.F64(0.8).I32(2).I32(0);
    EXPECT_EQ(Written([&](TVtStreamWrapper &w) { list.SaveToFile(w, 75); }), fw.B);
}

TEST_F(RecordTest, PanelRecordsReadByVersion)
{
    // Material names before the type field carry the comment and thickness.
    for (int v : {50, 51, 55}) {
        SCOPED_TRACE(v);
        TPanelSpec s;
        TBlockM *b = ReadPanel(Layer(), PanelBytes(s, v), v);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->ParamM.Count(), 1);
        // Version 51 already stores the type and still gets the joined name, built from name, code
        // and thickness: "ЛДСП", "Дуб" and 16. Version 55 keeps the plain name.
        EXPECT_EQ(b->ParamM.Items(0).imjM, v <= 51 ? QStringLiteral("ЛДСП Дуб 16") : QStringLiteral("ЛДСП"));
        EXPECT_EQ(b->ParamM.Items(0).kodM, QStringLiteral("Дуб"));
        EXPECT_EQ(b->imjpaneli, v >= 60 ? Panel : QStringLiteral("Вертикальная"));
        EXPECT_EQ(b->Y, 600);
    }

    // Before version 70 a wide contour of a sheet material turns the panel
    // to "W", and the width comes from Y.
    {
        TPanelSpec s;
        // Wider than high, 800 against 600, which together with material type 2 is what turns the
        // panel.
        s.X = 800;
        s.MaterialType = 2;
        TBlockM *b = ReadPanel(Layer(), PanelBytes(s, 65), 65);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetOrient(), QStringLiteral("W"));
        EXPECT_EQ(b->ParamM.Items(0).whM, 600);
        EXPECT_EQ(b->p, (Pnt3{10, 20, 30}));
        EXPECT_EQ(b->Par4, 2.5);
        EXPECT_TRUE(b->edtP);
    }

    // From version 70: fasteners with holes and parameters, grooves, facings
    // and the extra parameters (width of a sheet material from item 4).
    for (int v : {70, 71, 75, 76}) {
        SCOPED_TRACE(v);
        TPanelSpec s;
        s.MaterialType = 2;
        s.Fasteners = 2;
        s.Grooves = 1;
        s.Facings = 1;
        Hooks.Calls.clear();
        TBlockM *b = ReadPanel(Layer(), PanelBytes(s, v), v);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->OblKrepPanel.Count(), 2);
        // The second fastener, stored with the number -2.
        const TKrepeg &k = *b->OblKrepPanel.Items(1);
        EXPECT_EQ(k.nom(), 2);   // negative numbers read as their absolute value
        EXPECT_EQ(k.MasCount, 2);
        EXPECT_EQ(k.MasParamKr, (std::vector<double>{0.5, 1.5}));
        ASSERT_EQ(k.MasOtw.Count(), 1);
        // A hole stores no name of its own in the record; it takes over the name of its fastener.
        EXPECT_EQ(k.MasOtw.Items(0).imjk, QStringLiteral("Шкант"));
        EXPECT_NE(k.HoleBody(0), nullptr);
        ASSERT_EQ(b->OblPaz.Count(), 1);
        const TPazPanel &g = *b->OblPaz.Items(0);
        EXPECT_EQ(g.Param.ImjP, QStringLiteral("Паз"));
        EXPECT_EQ(g.imjO, QStringLiteral("Контур"));
        EXPECT_EQ(g.Filenka, v >= 75 ? 3 : 0);
        EXPECT_EQ(g.OBSL.Count(), 1);
        ASSERT_EQ(b->OblPlastik.Count(), 1);
        const TPlastik &f = *b->OblPlastik.Items(0);
        EXPECT_EQ(f.tp, (Pnt3{1, 2, 3}));
        EXPECT_EQ(f.Mpl->tipM, 2);
        // Without the orientation text, which version 76 introduced, a facing falls back to "H".
        EXPECT_EQ(f.MBP->GetOrient(), v >= 76 ? QStringLiteral("W") : QStringLiteral("H"));
        EXPECT_EQ(b->GetOrient(), QStringLiteral("W"));
        // The position and visible count are taken from version 72 on.
        EXPECT_EQ(b->GetPozicij(), v >= 72 ? QStringLiteral("12") : QString());
        EXPECT_EQ(b->CountVidim, v >= 72 ? 3 : -1);
        EXPECT_EQ(b->ParamM.Items(0).whM, 700);
    }
}

TEST_F(RecordTest, PanelRecordsThatMakeNoPanel)
{
    const int before = Layer().Count();
    struct TCase
    {
        const char *Name;
        TPanelSpec Spec;
        int Version;
    };
    // Fasteners and grooves are included because their bytes must still be read past when the
    // panel is dropped; otherwise the next record would start in the wrong place.
    TPanelSpec negative;
    negative.Nomer = -1;
    negative.Fasteners = 1;
    negative.Grooves = 1;
    TPanelSpec wrongBuffer;   // a vertical panel with only a frontal contour
    wrongBuffer.Contour = 0;
    TPanelSpec noContour;
    noContour.Contour = -1;
    const TCase cases[] = {{"negative number", negative, 76}, {"other buffer", wrongBuffer, 70},
                           {"no contour", noContour, 65}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadPanel(Layer(), PanelBytes(c.Spec, c.Version), c.Version), nullptr);
        // Nothing may stay behind in the target buffer when the reader returns null.
        EXPECT_EQ(Layer().Count(), before);
    }
}

TEST_F(RecordTest, DoorTypesAndDefaultNames)
{
    TPanelSpec s;
    // Type 5 is stored for a horizontal door and becomes type 2 in memory. With the name empty,
    // the door's default name shows that the original type was still looked at.
    s.Tip = 5;
    s.Name.clear();
    s.Contour = 2;
    TBlockM *b = ReadPanel(Layer(), PanelBytes(s, 65), 65);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Tip, 2);
    EXPECT_EQ(b->imjpaneli, QStringLiteral("Дверь горизонтальная"));
    EXPECT_EQ(b->GetOrient(), QStringLiteral("W"));
}

TEST_F(RecordTest, DamagedCountsLeaveTheStructureError)
{
    TPanelSpec many;
    many.Params.assign(5, {2, QStringLiteral("x")});   // 11 items
    TPanelSpec badParams;
    badParams.Fasteners = 1;
    // One more than the 20 values written, so the reader must reject the count itself and not wait
    // for the data to run out.
    badParams.FastenerParams = 21;
    for (const TPanelSpec &s : {many, badParams}) {
        // The error text is shared and would otherwise still hold the message of the previous
        // round.
        DraftState().PendingError.clear();
        const QByteArray bytes = PanelBytes(s, 70);
        TMemoryStream ms;
        ms.Write(bytes.constData(), bytes.size());
        ms.SetPosition(0);
        TVtStreamWrapper r(&ms);
        // Called directly and not through ReadPanel, because a reader that gives up on a bad count
        // need not reach the end of the stream.
        TBlockM *b = ReadPanelRecord(r, Layer(), 70, false, NestedLines());
        EXPECT_EQ(DraftState().PendingError, QStringLiteral("Ошибка в структуре файла"));
        EXPECT_NE(b, nullptr);   // the panel read so far stays
    }
    // A stream cut inside the record raises the read error.
    const QByteArray cut = PanelBytes(TPanelSpec{}, 76).chopped(3);
    TMemoryStream ms;
    ms.Write(cut.constData(), cut.size());
    ms.SetPosition(0);
    TVtStreamWrapper r(&ms);
    EXPECT_THROW(ReadPanelRecord(r, Layer(), 76, false, NestedLines()), EReadError);
}

TEST_F(RecordTest, HolesThatAreNoNumbersAreDamage)
{
    // A hole whose place or size is no number matched no body entry, and
    // the description of its body was written through null.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct TCase
    {
        const char *Name;
        double X, Y, Diam, Depth;
    } const cases[] = {{"diameter NaN", 50, 60, nan, 30}, {"depth NaN", 50, 60, 8, nan},
                       {"x NaN", nan, 60, 8, 30},         {"y infinite", 50, inf, 8, 30},
                       {"depth infinite", 50, 60, 8, inf}};
    // One value per case is no finite number and the others keep their usual 50, 60, 8 and 30. A
    // comparison with NaN is false even against itself, so a search by equality cannot find such a
    // hole.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPanelSpec s;
        s.Fasteners = 1;
        s.HoleX = c.X;
        s.HoleY = c.Y;
        s.HoleDiam = c.Diam;
        s.HoleDepth = c.Depth;
        DraftState().PendingError.clear();
        const QByteArray bytes = PanelBytes(s, 76);
        TMemoryStream ms;
        ms.Write(bytes.constData(), bytes.size());
        ms.SetPosition(0);
        TVtStreamWrapper r(&ms);
        TBlockM *b = ReadPanelRecord(r, Layer(), 76, false, NestedLines());
        EXPECT_EQ(DraftState().PendingError, QStringLiteral("Ошибка в структуре файла"));
        ASSERT_NE(b, nullptr);
        // The fastener with the bad hole is dropped as a whole, while the panel itself stays.
        EXPECT_EQ(b->OblKrepPanel.Count(), 0);
    }

    // The body description of such a hole, set directly, is kept without a crash; no
    // body is made for it.
    auto k = Fastener(1);
    // Puts the NaN place and diameter straight into the hole list, past the checks made while
    // reading a record.
    k->MasOtw.AddOK({nan, 0}, false, nan, 10, 0, 0, false, true, QStringLiteral("Шкант"), 0, 1);
    THoleBodySpec body;
    body.Radius = 4;
    k->SetHoleBodySpec(0, body);
    EXPECT_EQ(k->HoleBody(0), nullptr);
    k->SetHoleBodySpec(0, body);   // the entry before is replaced
}

TEST_F(RecordTest, TheElementsOwnListSaysWhetherAnExtraParameterIsANumberOrAText)
{
    // A record that calls the position a number: the position steps after
    // the extra parameters wrote a text into a number and failed.
    struct TCase
    {
        const char *Name;
        int32_t Kind;
        QString Position, Expected;
    } const cases[] = {{"number, empty", 1, QString(), QString()},
                       {"number, with text", 1, QStringLiteral("7"), QStringLiteral("7")},
                       {"unknown type", 9, QString(), QString()},
                       {"text", 2, QStringLiteral("3"), QStringLiteral("3")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPanelSpec s;
        s.PositionKind = c.Kind;
        s.Position = c.Position;
        // Declared outside the assertion because ASSERT_NO_THROW runs its statement in a scope of
        // its own.
        TBlockM *b = nullptr;
        ASSERT_NO_THROW(b = ReadPanel(Layer(), PanelBytes(s, 76), 76));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetPozicij(), c.Expected);
        // The item stays a text even where the record said 1 or 9: the stored kind does not
        // override the type in the panel's own list.
        EXPECT_EQ(b->DopParamPanel.Items(dpPozicij).tip, TPM::tipText);
    }
}

TEST_F(RecordTest, AMissingFacingTagRewinds)
{
    // The tag takes five bytes with its length. The first tail is long enough to be read as a tag
    // and does not match; the second ends before a whole tag could be read. The explicit sizes
    // keep the zero bytes in the data.
    for (const QByteArray &after : {QByteArray("\x14\x00\x01\x00\x00\x00", 6), QByteArray("QV", 2)}) {
        TPanelSpec s;
        s.FacingTag = false;
        const QByteArray bytes = PanelBytes(s, 65) + after;
        TMemoryStream ms;
        ms.Write(bytes.constData(), bytes.size());
        ms.SetPosition(0);
        TVtStreamWrapper r(&ms);
        TBlockM *b = ReadPanelRecord(r, Layer(), 65, false, NestedLines());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->OblPlastik.Count(), 0);
        // The reader must stand where the tag would have begun, so that the whole tail is left for
        // the next record.
        EXPECT_EQ(ms.Position(), bytes.size() - after.size());
    }
}

TEST_F(RecordTest, OldLayoutGroupsOnlyReferToTheirFasteners)
{
    TBytes b;
    b.I32(4).I32(1).Pt(0, 0).F64(0).F64(400).F64(600).F64(16).Fixed(255, Cp1251(QStringLiteral("ДСП"))).F64(18);
    // After the flag come nine counts: three for the contours, with the rectangle in the middle
    // one, and six for the fastener groups on the next line.
    b.U8(0).I32(0).I32(4).I32(0);
    b.I32(1).I32(1).I32(0).I32(0).I32(0).I32(1);   // corner, screw, band
    NestedLine(b, {{0, 0}, {400, 0}});
    NestedLine(b, {{400, 0}, {400, 600}});
    NestedLine(b, {{400, 600}, {0, 600}});
    NestedLine(b, {{0, 600}, {0, 0}});
    // The fasteners follow in the order of the groups: -3 is the corner, 5 the screw and 8 the
    // band. Each has one nested line of its own.
    for (int32_t nom : {-3, 5, 8})
        NestedLine(b.I32(nom).Pt(0, 0).F64(0).Pt(1, 1).I32(0).U8(1).F64(10).F64(0).I32(1).I32(0).I32(0),
                   {{0, 0}, {1, 1}});
    TBlockM *p = ReadPanel(Layer(), b.B, 60, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ParamM.Items(0).imjM, QStringLiteral("ДСП"));
    EXPECT_EQ(p->ParamM.Items(0).tlM, 18);
    ASSERT_EQ(p->OblUgol1.Count(), 1);
    EXPECT_EQ(p->OblUgol1.Items(0)->nom(), 3);
    EXPECT_EQ(p->OblVint1.Items(0)->nom(), 5);
    ASSERT_EQ(p->OblRasklad.Count(), 1);
    // The band does not keep its stored 8 but is numbered 1, and it gets a default name because
    // the old record has none.
    EXPECT_EQ(p->OblRasklad.Items(0)->nom(), 1);
    EXPECT_EQ(p->OblRasklad.Items(0)->txt, QStringLiteral("Кромка"));

    // A fastener owned elsewhere and listed in a group survives the panel.
    TOblKrep owner;
    // owner keeps the fastener alive and Add hands back a plain pointer, which the panel's group
    // then lists without owning it.
    TKrepeg *k = owner.Add(Fastener(42));
    p->OblPetli1.Add(k);
    p->OblKrepOld.Extract(0).reset();   // taken over: the group keeps only a reference
    // The corner group may still hold the address of a fastener destroyed one line above, so
    // clearing must drop its entries without following them.
    p->OblUgol1.Clear();
    Layer().AllClear();
    // Clearing the layer destroyed the panel together with its groups; reading 42 here shows that
    // the listed fastener was not deleted with them.
    EXPECT_EQ(owner.Items(0)->nom(), 42);
}
