// Panel records read through the sheet reader: its record loop reads their
// nested records, old fastener names are rebuilt, hinges without a drawing
// get their symbol, old grooves their axis lines, bands their sign texts.
#include "draft2d/model/RWFiles.h"

#include "draft2d/model/DraftHooks.h"

#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "LegacyFixtures.h"
#include "RWFixtures.h"

namespace {

// What a test panel record holds besides its contour.
struct TPanelSpec
{
    // The default writes the newer form: one fastener group with parameter lists, then the extra
    // parameters. Tests of older forms lower it.
    int Version = 76;
    std::vector<TKrepegFile> Fasteners;                   // one group (from 70) or the five in order (below)
    // Must add up to Fasteners.size(): the header takes its counts from here, while the records
    // are written from Fasteners.
    std::array<int, 5> Groups{};                          // below 70: fasteners per group
    // Indexed by fastener without a bounds check, so from 70 each fastener needs an entry, even an
    // empty one.
    std::vector<std::vector<double>> Params;              // from 70: per fastener
    std::vector<TKrepegFile> Bands;
    // Required once Bands is not empty, as it is called for each band without a test, and calling
    // an empty std::function throws.
    std::function<void(TBytes &)> BandSign;               // the records of a band's drawing
    // Left empty, it means a panel without a groove, not a groove without a drawing.
    std::function<void(TBytes &)> GrooveTrace;            // one record: a groove's drawing
    std::vector<TPM> Extra;                               // from 70: the extra parameters
};

TBytes &Line(TBytes &b, int Version, double X1, double Y1, double X2, double Y2)
{
    return LineRec(b, 1, 0, 0x0000FF, X1, Y1, X2, Y2, Version);
}

// Lets the fixtures use the model's own SaveTo methods: Write fills a memory stream, whose bytes
// are then appended to b.
void Put(TBytes &b, const std::function<void(TVtStreamWrapper &)> &Write)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    Write(w);
    b.B += ms.ToByteArray();
}

// A sheet of one vertical panel (a 400 x 600 contour of four lines) in the
// current panel layout.
QByteArray PanelSheet(const TPanelSpec &S)
{
    const int v = S.Version;
    TBytes b = FileHeader("*VORTA*LDW*", QStringLiteral("Лист"), uint16_t(v), {1, 0, 0, 0, 0, 1, 5, -1, 0, 0});
    ViewRec(b, 0, 2, 1, 0, 0, QStringLiteral("0"), v);
    ViewRec(b, 1, 1, 1, 0, 0, QStringLiteral("1"), v);
    LayerRec(b, 0, 2, 0, QStringLiteral("0"), v);
    Rec(b, 21, 44, v).F64(1).F64(2).F64(3).F64(4).I32(0).I32(1).I32(1);
    Rec(b, 200, 0, v);
    LayerRec(b, 1, 1, 0x00FF00, QStringLiteral("1"), v);
    Rec(b, 20, 0, v);
    TblockMFile h;
    h.Nomer = 1;
    h.Tip = 1;
    h.X = 400;
    h.Y = 600;
    h.Z = 16;
    // Slot 2 counts the four contour lines written below, slots 4 to 8 the fasteners and slot 9
    // the bands. A count that differs from the records that follow would make the reader take one
    // record for another.
    h.dlina = {1, 0, 4, 0, 0, 0, 0, 0, 0, int32_t(S.Bands.size()), 0};
    // From this version slot 4 alone holds the fastener count; before it, slots 4 to 8 hold one
    // count per group, so a single hinge (group 3) sets slot 7.
    if (v >= lvNewFasteners)
        h.dlina[4] = int32_t(S.Fasteners.size());
    else
        for (int g = 0; g < 5; ++g)
            h.dlina[size_t(4 + g)] = S.Groups[size_t(g)];
    // The name follows the header directly and exists only from lvPanelName; an empty one is still
    // written.
    Put(b, [&](TVtStreamWrapper &w) {
        h.SaveTo(w);
        if (v >= lvPanelName)
            w.WriteShortString(QString());
    });
    Line(b, v, 0, 0, 400, 0);
    Line(b, v, 400, 0, 400, 600);
    Line(b, v, 400, 600, 0, 600);
    Line(b, v, 0, 600, 0, 0);
    // Old files store the fasteners of the five groups one after another with nothing between
    // them; only the header's counts tell the groups apart.
    for (size_t i = 0; i < S.Fasteners.size(); ++i) {
        Put(b, [&](TVtStreamWrapper &w) { S.Fasteners[i].SaveTo(w); });
        if (v >= lvNewFasteners)
            Put(b, [&](TVtStreamWrapper &w) {
                // An empty hole list stands between the fastener and its parameters.
                TmaspntOtw().SaveToFile(w);
                const std::vector<double> &p = S.Params[i];
                // The count is written as it is, even 0, which lets a test produce a count that
                // the reader refuses.
                w.WriteInteger(int32_t(p.size()));
                for (double x : p)
                    w.WriteDouble(x);
            });
    }
    // The records BandSign writes must match the band's dlOB, since nothing else written here
    // gives their number.
    for (const TKrepegFile &k : S.Bands) {
        Put(b, [&](TVtStreamWrapper &w) { k.SaveTo(w); });
        S.BandSign(b);
    }
    Put(b, [&](TVtStreamWrapper &w) {
        TParamM m;
        m.imj = QStringLiteral("ЛДСП");
        m.tl = 16;
        m.SaveTo(w);
        w.WriteInteger(1);
    });
    // From this version the groove count is present even when it is 0.
    if (v >= lvGrooves) {
        b.I32(S.GrooveTrace ? 1 : 0);
        if (S.GrooveTrace) {
            Put(b, [&](TVtStreamWrapper &w) {
                TParamPazPanel g;
                g.ImjP = QStringLiteral("Паз");
                g.Width = 4;
                g.Glubina = 8;
                g.SaveTo(w);
            });
            if (v >= lvFilenka)
                b.I32(0);
            // The groove's drawing is one record. If it is a block, the elements nested in it are
            // not counted here.
            b.I32(1);
            S.GrooveTrace(b);
            if (v >= lvNewFasteners)
                b.I32(0);
            // Strictly greater, unlike the test above: version 70 itself has one zero after the
            // drawing, later versions have two.
            if (v > lvNewFasteners)
                b.I32(0);
        }
    }
    if (v >= lvNewFasteners)
        Put(b, [&](TVtStreamWrapper &w) {
            // Each item carries its type, its number and its text, whichever of the two values the
            // type uses.
            w.WriteInteger(int32_t(S.Extra.size()));
            for (const TPM &p : S.Extra) {
                w.WriteInteger(p.tip);
                w.WriteDouble(p.znar);
                w.WriteString40(p.znas);
            }
        });
    Line(b, v, 0, 0, 10, 10);   // an element after the panel
    return b.B;
}

class SheetPanelTest : public LegacyTest
{
protected:
    // Reads Bytes into a new sheet and returns the first element of its panel layer, or null if
    // the layer is empty or starts with something else. The pointer belongs to Sheet, so the next
    // Read makes it invalid. Ok is the result expected of the reader, not a result of this method.
    const TBlockM *Read(const QByteArray &Bytes, bool Ok = true)
    {
        Sheet = std::make_unique<TOblOkn>(QString(), 1);
        TStringStream in(Bytes);
        // An EXPECT, because the fatal ASSERT macros of GoogleTest can't be used in a function
        // that returns a value; callers check the pointer themselves.
        EXPECT_EQ(TRWFiles::ReadLDWFromStream(in, Sheet.get()), Ok) << DraftState().PendingError.toStdString();
        const TOblBufer &l = *Sheet->Items(1)->Items(1);
        return l.Count() > 0 ? dynamic_cast<const TBlockM *>(l.Items(0)) : nullptr;
    }
    std::unique_ptr<TOblOkn> Sheet;
};

// The default sizes are the source of the "8*30" in the rebuilt names expected below.
TKrepegFile Krepeg(int TipIz, int Tipkr, const QString &Name, double Diam = 8, double Dlina = 30)
{
    TKrepegFile k;
    k.nom = 1;
    k.TipIz = TipIz;
    k.Tipkr = Tipkr;
    k.txt = Name;
    k.Diam = Diam;
    k.Dlina = Dlina;
    return k;
}

TEST_F(SheetPanelTest, PanelRecordsReadThroughTheRecordLoop)
{
    TPanelSpec s;
    const TBlockM *p = Read(PanelSheet(s));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->WorkObl1.Count(), 4);
    // Exactly two elements show that the panel took its own nested records and no more: one too
    // few would leave a contour line on the layer, one too many would swallow the last line.
    EXPECT_EQ(Sheet->Items(1)->Items(1)->Count(), 2);   // the panel and the line after it
    // Matches the third of the four reals 1, 2, 3, 4 in the sheet's record 21, not the panel's own
    // depth of 16.
    EXPECT_EQ(Sheet->GabZ, 3);

    // A fastener parameter count outside 1..20 is a damaged file: the sheet
    // read says so and keeps what it read.
    TPanelSpec bad;
    bad.Fasteners = {Krepeg(0, 1, QStringLiteral("Шкант"))};
    // One fastener with an empty list stores the count 0, just below the allowed range.
    bad.Params = {{}};
    const TBlockM *q = Read(PanelSheet(bad), false);
    // The panel is on the layer even though the read failed.
    ASSERT_TRUE(q);
    EXPECT_EQ(DraftState().PendingError, QStringLiteral("Ошибка в структуре файла"));
}

TEST_F(SheetPanelTest, OldFastenerNamesAreRebuilt)
{
    struct TCase
    {
        int Version;
        int Group;   // 0 angles, 1 screws, 2 dowels, 3 hinges, 4 shelf holders
        TKrepegFile K;
        QString Expected;
    };
    const QString prefix = QStringLiteral("Шканты 8*30 ");
    // The dowel cases with prefix show that only leading copies of the generated text go: two
    // copies before "RAL" leave "RAL", while a copy after "RAL " stays in the name.
    const TCase cases[] = {
        {60, 3, Krepeg(10, 0, QString()), QStringLiteral("Петли дверные наружные")},
        {60, 3, Krepeg(1, 0, QStringLiteral("обычные")), QStringLiteral("Петли дверные")},
        {65, 3, Krepeg(30, 0, QString()), QStringLiteral("Петли дверные внутренние")},
        {65, 3, Krepeg(30, 0, QStringLiteral("Blum")), QStringLiteral("Blum")},
        {60, 0, Krepeg(1, 0, QStringLiteral("Без комментария")), QStringLiteral("Уголки")},
        {60, 1, Krepeg(2, 0, QStringLiteral("x")), QStringLiteral("Шурупы 8*30 x")},
        {65, 1, Krepeg(0, 0, QString()), QStringLiteral("Гвозди 8*30")},
        {65, 2, Krepeg(1, 0, prefix + prefix + QStringLiteral("RAL")), QStringLiteral("RAL")},
        {65, 2, Krepeg(1, 0, QStringLiteral("RAL ") + prefix + QStringLiteral("x")),
         QStringLiteral("RAL ") + prefix + QStringLiteral("x")},
        {60, 2, Krepeg(6, 0, QString()), QStringLiteral("Эксцентрики")},
        {60, 4, Krepeg(3, 0, QStringLiteral("DS"), 8, 450), QStringLiteral("Направляющие DS 450")},
        // The older program's names with two blanks after the group word.
        {60, 4, Krepeg(3, 0, QString(), 8, 450), QStringLiteral("Направляющие  450")},
        {60, 3, Krepeg(2, 0, QStringLiteral("X")), QStringLiteral("Петли рояльные  X")},
        {65, 3, Krepeg(2, 0, QString()), QStringLiteral("Петли рояльные")},
        {60, 3, Krepeg(2, 0, QStringLiteral("По умолчанию")), QStringLiteral("Петли рояльные")},
    };
    // The names as the record reader leaves them, before the post-read
    // processing converts the groups.
    struct TNoConversion : IDraftHooks
    {
        void MergePanelHoles(bool, TOblOkn *, TOblBufer *, int) override {}
    } noConversion;
    // Stays in force for every Read in the loop. With the conversion running, the old groups would
    // come back empty, as ReadSheetsNumberAndConvertTheirFasteners expects.
    TDraftHooksScope scope(&noConversion);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Expected.toStdString());
        TPanelSpec s;
        s.Version = c.Version;
        s.Fasteners = {c.K};
        s.Groups[size_t(c.Group)] = 1;
        const TBlockM *p = Read(PanelSheet(s));
        ASSERT_TRUE(p);
        // The order must be that of TCase::Group, which also picks the header slot in PanelSheet.
        const TOblKrepRef *groups[] = {&p->OblUgol1, &p->OblVint1, &p->OblSkant1, &p->OblPetli1, &p->OblPolkoder1};
        ASSERT_EQ(groups[c.Group]->Count(), 1);
        EXPECT_EQ(groups[c.Group]->Items(0)->txt, c.Expected);
    }
}

TEST_F(SheetPanelTest, ExtraParametersTakeTheStoredTypes)
{
    // The panel's own list: real, text, text, real, real, real.
    TPanelSpec s;
    s.Extra = {{TPM::tipReal, 2, {}},        {TPM::tipText, 0, QStringLiteral("W")}, {TPM::tipText, 0, {}},
               {TPM::tipReal, 3, {}},        {TPM::tipText, 0, QStringLiteral("720")},
               {TPM::tipText, 0, QStringLiteral("7")}, {TPM::tipReal, 9, {}}};
    const TBlockM *p = Read(PanelSheet(s));
    ASSERT_TRUE(p);
    const TSPM &d = p->DopParamPanel;
    ASSERT_EQ(d.Count(), 6);   // the seventh stored item is dropped
    EXPECT_EQ(d.Items(0).tip, TPM::tipReal);
    EXPECT_EQ(d.Items(0).znar, 2);
    EXPECT_EQ(d.Items(1).znas, QStringLiteral("W"));
    // Items 4 and 5 are real in the panel's own list but stored as text. The stored type wins, and
    // the text is not turned into a number: "720" leaves znar at 0.
    for (int i : {4, 5}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.Items(i).tip, TPM::tipText);
        EXPECT_EQ(d.Items(i).znar, 0);
        EXPECT_EQ(d.Items(i).znas, s.Extra[size_t(i)].znas);
    }

    // More than ten is a damaged file.
    s.Extra.resize(11);
    // Seven items were accepted above and cut to six; eleven make the read itself fail.
    Read(PanelSheet(s), false);
    EXPECT_EQ(DraftState().PendingError, QStringLiteral("Ошибка в структуре файла"));
}

TEST_F(SheetPanelTest, HingesWithoutDrawingGetTheirSymbol)
{
    // Cups 35 across, 32 apart, 20 from the edge; the third one unless m[11] is 0.
    std::vector<double> m(12, 0);
    // Twelve values are the least that give a symbol, index 11 being the last one used.
    m[4] = 32;
    m[5] = 20;
    m[9] = 35;
    for (const auto &[third, circles] : {std::pair{1.0, 3}, std::pair{0.0, 2}}) {
        m[11] = third;
        TPanelSpec s;
        s.Version = 70;
        TKrepegFile k = Krepeg(0, 10, QStringLiteral("Петля"));
        k.tp2 = {100, 50};
        s.Fasteners = {k};
        s.Params = {m};
        const TBlockM *p = Read(PanelSheet(s));
        ASSERT_TRUE(p);
        ASSERT_EQ(p->OblKrepPanel.Count(), 1);
        const TOblBufer &ob = p->OblKrepPanel.Items(0)->OB;
        ASSERT_EQ(ob.Count(), 1);
        EXPECT_EQ(ob.Items(0)->BlockName(), QStringLiteral("Petli"));
        const TOblBufer &sym = *ob.Items(0)->NestedBufer();
        // Each cup adds three elements, the first of them its circle: 9 for three cups, 6 for two.
        ASSERT_EQ(sym.Count(), circles * 3);
        const auto *c = dynamic_cast<const TOkr *>(sym.Items(0));
        ASSERT_TRUE(c);
        // From the hinge point (100, 50), 20 along x and half of the 32 spacing back along y: 100
        // + 20 = 120, 50 - 16 = 34.
        EXPECT_EQ(c->TOk.pl1, (Pnt{120, 34}));
        EXPECT_EQ(c->TOk.RO, 17.5);
    }
    // Fewer than 12 parameters: no symbol.
    TPanelSpec s;
    s.Version = 70;
    s.Fasteners = {Krepeg(0, 10, QStringLiteral("Петля"))};
    s.Params = {{1, 2, 3}};
    const TBlockM *p = Read(PanelSheet(s));
    ASSERT_TRUE(p);
    // The fastener itself is kept; only its drawing stays empty.
    EXPECT_EQ(p->OblKrepPanel.Items(0)->OB.Count(), 0);
}

TEST_F(SheetPanelTest, OldGroovesGetAxisLinesAndBandsTheirTexts)
{
    TPanelSpec s;
    s.Version = 65;
    s.GrooveTrace = [](TBytes &b) {
        // A block of the groove's two long sides and its two ends.
        Rec(b, 115, 4, 65).Fixed(255, "Паз");
        // The long sides run in opposite directions at y 10 and y 14. The axis expected below lies
        // midway, at (10 + 14) / 2 = 12, and runs from x 0 to 300.
        Line(b, 65, 0, 10, 300, 10);
        Line(b, 65, 300, 14, 0, 14);
        Line(b, 65, 0, 10, 0, 14);
        Line(b, 65, 300, 10, 300, 14);
    };
    TKrepegFile band = Krepeg(1, 0, QStringLiteral("ПВХ|2"));
    // One drawing record: the block below, whose line and two texts are nested in it.
    band.dlOB = 1;
    s.Bands = {band};
    s.BandSign = [](TBytes &b) {
        Rec(b, 7, 3, 65).U16(25).Pt(5, 5);
        Line(b, 65, 5, 5, 20, 20);
        for (const char *t : {"A$12345678B", "C$012345678D"}) {
            Rec(b, 25, 83, 65).I32(0).U8(0);
            Put(b, [&](TVtStreamWrapper &w) {
                StrTxtNew x;
                x.txt = QString::fromUtf8(t);
                // Different heights show which of the two texts the band's values were taken from.
                x.hsim = QByteArray(t).startsWith('C') ? 3.5 : 2.5;
                x.sug = 1;
                x.SaveTo(w, 65);
            });
        }
    };
    const TBlockM *p = Read(PanelSheet(s));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->OblPaz.Count(), 1);
    const TOblBufer &axes = p->OblPaz.Items(0)->OBSL;
    ASSERT_EQ(axes.Count(), 1);
    const auto *a = dynamic_cast<const TLin *>(axes.Items(0));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Tli, (LIN{{0, 12}, {300, 12}}));
    EXPECT_EQ(a->tipl, 2);

    ASSERT_EQ(p->OblRasklad.Count(), 1);
    const TKrepeg &k = *p->OblRasklad.Items(0);
    // The bar in the stored name has become a blank.
    EXPECT_EQ(k.txt, QStringLiteral("ПВХ 2"));
    // The band's two points are the ends of the line in its sign.
    EXPECT_EQ(k.tp2, (Pnt{5, 5}));
    EXPECT_EQ(k.tp22, (Pnt{20, 20}));
    EXPECT_EQ(k.hsum, 3.5);
    // Item kind 1: the second text, its "$" and nine characters after it taken out.
    EXPECT_EQ(k.Uslimj, QStringLiteral("CD"));
}

} // namespace

namespace {

// After the read: fasteners numbered from 1 and listing their panel; the
// old groups of files before version 70 converted into the panel's list.
TEST_F(SheetPanelTest, ReadSheetsNumberAndConvertTheirFasteners)
{
    struct TCase
    {
        int Version;
        int TipIz, Tipkr;
        QString Name;
        int ExpectTipkr;
        QString ExpectName;
        bool Edge;
    };
    const QString screw = QStringLiteral("Евровинт");
    const QString through = QStringLiteral("Отв.сквозные(8мм)");
    // Before 70 the expected Tipkr follows from the old type and name; from 70 the stored one is
    // kept, such as 4 or 11. Names are rebuilt in the cases up to 61 and kept from 65 on.
    const TCase cases[] = {
        {51, 1, 0, screw, 2, QStringLiteral("Евровинты 8*30 Евровинт"), false},
        {60, 0, 0, screw, 2, QStringLiteral("Евровинты 8*30 Евровинт"), true},
        {61, 6, 0, QStringLiteral("Сквозное"), 8, through, false},
        {65, 6, 0, QStringLiteral("Сквозное"), 8, QStringLiteral("Сквозное"), false},
        {65, 1, 0, screw, 2, screw, false},
        {70, 1, 2, screw, 2, screw, false},
        {75, 1, 4, screw, 4, screw, false},
        {76, 0, 11, screw, 11, screw, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Version) + " " + c.Name.toStdString());
        TPanelSpec s;
        s.Version = c.Version;
        TKrepegFile k = Krepeg(c.TipIz, c.Tipkr, c.Name);
        // A number other than 1, so that the 1 expected below can only come from the renumbering.
        k.nom = 42;
        k.tp2 = {100, 300};
        s.Fasteners = {k};
        if (c.Version >= lvNewFasteners)
            s.Params = {{0, 0}};
        else
            s.Groups[1] = 1;
        const TBlockM *p = Read(PanelSheet(s));
        ASSERT_TRUE(p);
        ASSERT_EQ(p->OblKrepPanel.Count(), 1);
        EXPECT_EQ(p->OblVint1.Count(), 0);
        EXPECT_EQ(p->OblKrepOld.Count(), 0);
        const TKrepeg &f = *p->OblKrepPanel.Items(0);
        EXPECT_EQ(f.nom(), 1);
        // The panel's own number, 1 in the header PanelSheet writes.
        EXPECT_EQ(f.MasP, (std::vector<int32_t>{1}));
        EXPECT_EQ(f.Tipkr, c.ExpectTipkr);
        EXPECT_EQ(f.txt, c.ExpectName);
        // Only converted fasteners are checked for a hole; from 70 the file brings its own hole
        // list, which PanelSheet leaves empty.
        if (c.Version < lvNewFasteners) {
            ASSERT_EQ(f.MasOtw.Count(), 1);
            // The position is the same in every case, so the difference comes from the old type:
            // TipIz 0 gives an edge hole, 1 and 6 do not.
            EXPECT_EQ(f.MasOtw.Items(0).torec, c.Edge);
            EXPECT_EQ(f.MasCount, FastenerParamCount(f.Tipkr));
        }
    }
}

} // namespace
