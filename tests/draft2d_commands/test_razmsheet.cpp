// A sheet of dimensions of every kind (linear of every sub-type, radius,
// radius with break, diameter, angular; texts on the line, moved aside and
// on shelves, framed and starred) moved, turned by 90 degrees, mirrored,
// stretched through a window and read as a fragment at 1:2 into a 1:1
// sheet. Each result is checked against the fragment writer's golden bytes
// (tests/draft2d_commands/razm_*.frg; TV_RAZM_WRITE_GOLDEN=1 writes them),
// and by itself: every text upright, every value kept, the texts still there.
#include "RazmFixtures.h"

#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/commands/RazmFormat.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/geom.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The annotation rescale of a fragment read: what the editor's registered
// interface does with dimensions.
class TRazmSheetHooks : public TDraftCommandHooks
{
public:
    // Runs over the top-level elements and rescales only two groups: linear dimensions of
    // sub-types 0 and 4, and plain diameters whose text is not at place 0. Other dimensions stay
    // as they were read.
    void RescaleAnnotations(TOblBufer &Buffer, double OldScale) override
    {
        for (int i = 0; i < Buffer.Count(); ++i) {
            TElement *e = Buffer.Items(i);
            // The kind is tested before the cast below, which is unchecked and valid only for a
            // dimension.
            if (e->nom != ekRazmer)
                continue;
            auto &r = static_cast<TRazmer &>(*e);
            if (r.tiprazm == rzLinear && (r.podtip == 0 || r.podtip == 4))
                RescaleLinearRazm(r, OldScale);
            else if (r.tiprazm == rzDiameter && r.podtip == 0 && r.gde_nadp != 0)
                RescaleRadiusRazm(r, OldScale);
        }
    }
};

// Builds dimensions by the same steps as drawing them: Begin opens an element and prepares its
// texts, then a builder adds lines and texts to its nested buffer through OutBufer.
class RazmSheet : public RazmPlaceTest
{
protected:
    void SetUp() override
    {
        RazmPlaceTest::SetUp();
        FOldHooks = &DraftHooks();
        // The fragment test rescales through the global hooks, so this fixture's own have to be
        // registered first.
        SetDraftHooks(&FHooks);
        DraftState().ParRazmer = Tparraz{};
    }
    void TearDown() override
    {
        // The hooks object is a member, so its pointer must be withdrawn before the fixture is
        // destroyed.
        SetDraftHooks(nullptr);
        RazmPlaceTest::TearDown();
    }

    // A dimension element with its meaning; its nested buffer is the target.
    TRazmer *Begin(int Kind, int Sub, int Place, bool Framed, double Value, const QString &Under = {},
                   int Star = -1)
    {
        TDraftState &s = DraftState();
        // The dimension built before left the output pointing into its own buffer; without this,
        // the next builder step could write into the wrong element.
        s.OutBufer = &Layer;
        TRazmer *r = AddRazmer(Layer);
        // The kind, sub-type and frame are kept twice, in the state and in the element: the
        // placement calls work from the state, while later transforms have just the element.
        s.RazmKind = uint8_t(Kind);
        s.RazmSubKind = uint8_t(Sub);
        s.RazmFramed = Framed;
        SetRazmerParams(*r, uint8_t(Kind), 0, Framed, int8_t(Star), 0, {}, Value, 0.1, -0.05, {}, {}, Under);
        r->podtip = uint8_t(Sub);
        r->gde_nadp = int16_t(Place);
        // A framed text is formatted without deviations, although the element still stores 0.1 and
        // -0.05.
        const QString main =
            FormatRazmText(Kind, {}, 0, Value, Framed ? 0 : 0.1, Framed ? 0 : -0.05, Star, Framed, {}, {}, Under);
        Texts(main, Under);
        return r;
    }
    // Place 1 puts the text on the line, 3 moves it along the line to P5, and other values build a
    // shelf through P5 and P6.
    void Linear(const Pnt &P1, const Pnt &P2, const Pnt &P3, int Sub, int Place, bool Framed = false,
                const QString &Under = {}, int Star = -1, const Pnt &P5 = {}, const Pnt &P6 = {})
    {
        TDraftState &s = DraftState();
        const double value = std::hypot(P2.xp - P1.xp, P2.yp - P1.yp);
        Begin(1, Sub, Place, Framed, value, Under, Star);
        s.KomPoints[1] = P1;
        s.KomPoints[2] = P2;
        s.KomPoints[3] = P3;
        // The record is shared by successive dimensions, so what the last one left here is
        // cleared.
        RazmRecord(rrLine).npr = 0;
        BuildLinearRazmLines(true, Sub, 2, 2);
        // A copy, because OrientRazmLine may swap the ends and the record should keep the line as
        // built unless a branch below needs it turned.
        LIN l = RazmRecord(rrLine).L;
        OrientRazmLine(l);
        if (Place == 1) {
            PlaceRazmText(l);
        } else if (Place == 3) {
            // PlaceLinearRazmText takes its line from the record and not as an argument, so the
            // turned copy has to be stored first.
            RazmRecord(rrLine).L = l;
            s.KomPoints[5] = P5;
            PlaceLinearRazmText(true);
        } else {
            s.KomPoints[5] = P5;
            s.KomPoints[6] = P6;
            BuildRazmShelf(Sub == 3 ? 2 : 1, false, true);
        }
    }
    // Draws the circle and then the line from its rim to the centre by hand, since no line builder
    // is used here; the record is then filled as the shelf builder expects it.
    void Radius(int Kind, const Pnt &C, double R, double Deg, int Place, const Pnt &P5 = {}, const Pnt &P6 = {})
    {
        TDraftState &s = DraftState();
        TRazmer *r = Begin(Kind, 0, Place, false, R);
        (void)r;
        const double a = Deg * std::numbers::pi / 180;
        const Pnt on{C.xp + R * std::cos(a), C.yp + R * std::sin(a)};
        AddOkr(s.OutBufer, s.CurrentColor, 10, -1, OKR{C, R});
        AddLin(s.OutBufer, s.CurrentColor, 2, s.ParRazmer80.strraz, 0, -1, LIN{on, C});
        Primitiv &line = RazmRecord(rrLine);
        line.L = {on, C};
        // Index of the radius line within the nested buffer, where the circle went in at 0.
        line.adres = 1;
        line.pl = on;
        line.O = OKR{C, R};
        if (Place == 2) {
            s.KomPoints[5] = P5;
            s.KomPoints[6] = P6;
            BuildRazmShelf(0, false, true);
        } else {
            LIN l = line.L;
            OrientRazmLine(l);
            PlaceRazmText(l);
        }
    }
    // The value is 2 * R. The line is left to BuildRadiusRazmLine, which needs the centre and
    // circle in the record and the direction point in KomPoints[0] before the call.
    void Diameter(const Pnt &C, double R, const Pnt &Towards, int Place, const Pnt &P5 = {}, const Pnt &P6 = {})
    {
        TDraftState &s = DraftState();
        Begin(5, 0, Place, false, 2 * R, QStringLiteral("2 отв."));
        Primitiv &line = RazmRecord(rrLine);
        line.pl = C;
        line.O = OKR{C, R};
        s.KomPoints[0] = Towards;
        BuildRadiusRazmLine(true);
        LIN l = line.L;
        OrientRazmLine(l);
        if (Place == 1) {
            PlaceRazmText(l);
        } else if (Place == 3) {
            line.L = l;
            s.KomPoints[5] = P5;
            PlaceLinearRazmText(true);
        } else {
            s.KomPoints[5] = P5;
            s.KomPoints[6] = P6;
            BuildRazmShelf(1, false, true);
        }
    }
    void Angular(const DUGA &Arc)
    {
        TDraftState &s = DraftState();
        // The value is kept in degrees, while DugaAngle gives radians; the quarter arc used in
        // BuildSheet comes to 90.
        Begin(2, 0, 1, false, DugaAngle(Arc) * 180 / std::numbers::pi);
        AddDug(s.OutBufer, s.CurrentColor, 2, 1, 1, -1, Arc);
        // The order matters: this fills the record's line, OrientRazmLine turns it and sets the
        // text angle, and the result must be back in the record before the text is placed and
        // added.
        CalcArcRazmAngle(Arc);
        LIN l = RazmRecord(rrLine).L;
        OrientRazmLine(l);
        RazmRecord(rrLine).L = l;
        PlaceArcRazmText(Arc);
        AddRazmText(s.RazmTextAngle);
    }

    // Twelve dimensions in a fixed order. Both the golden bytes and the tests that take item 0 as
    // the first linear dimension depend on it, so additions or swaps change the expected results.
    void BuildSheet()
    {
        Linear({0, 0}, {60, 0}, {60, 20}, 0, 1);
        Linear({0, 40}, {40, 40}, {40, 55}, 1, 1, false, QStringLiteral("A"));
        Linear({0, 80}, {30, 80}, {30, 95}, 2, 3, false, {}, 2, {50, 95});
        Linear({0, 120}, {50, 120}, {50, 130}, 3, 1);
        Linear({0, 160}, {45, 160}, {45, 175}, 4, 2, false, {}, -1, {60, 190}, {90, 191});
        Linear({100, 0}, {100, 50}, {120, 50}, 0, 1, true);
        Linear({100, 80}, {140, 80}, {140, 95}, 0, 2, true, QStringLiteral("B"), 0, {150, 110}, {110, 111});
        Radius(3, {200, 40}, 20, 30, 1);
        Radius(4, {200, 120}, 15, 45, 2, {240, 160}, {270, 161});
        Diameter({280, 40}, 15, {300, 50}, 1);
        Diameter({280, 120}, 10, {290, 120}, 2, {320, 150}, {350, 150});
        Angular(DUGA{true, {370, 0}, {350, 20}, {350, 0}});
    }

    // Every text upright and every dimension holding its texts; the values
    // as built.
    void CheckSheet(const TOblBufer &B, const std::vector<double> &Values)
    {
        // ASSERT, because the loop indexes Values by the element number and would run past its end
        // if the counts differed.
        ASSERT_EQ(size_t(B.Count()), Values.size());
        for (int i = 0; i < B.Count(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(B.Items(i)->nom, ekRazmer);
            const auto &r = static_cast<const TRazmer &>(*B.Items(i));
            // Compared exactly: the value is to be carried over, not measured again from the
            // changed geometry.
            EXPECT_EQ(r.Zna, Values[size_t(i)]);
            int texts = 0;
            for (int j = 0; j < r.Structur.Count(); ++j) {
                if (r.Structur.Items(j)->nom != ekText)
                    continue;
                ++texts;
                double deg = static_cast<const TText *>(r.Structur.Items(j))->Tte.nakstr * 180 / std::numbers::pi;
                // Two remainders, because fmod keeps the sign: -90 gives -90, then 270 after
                // adding 360, and 450 gives 90. The upright range can then be tested as 0 to 90 or
                // 270 to 360.
                deg = std::fmod(std::fmod(deg, 360) + 360, 360);
                EXPECT_TRUE(deg <= 90 + 1e-9 || deg >= 270 - 1e-9 || deg >= 360 - 1e-9) << deg;
            }
            // The conditional takes in the whole "or": one text if there is none below, or for
            // linear sub-type 3, which does not draw it, and two otherwise.
            EXPECT_EQ(texts, r.txtpod.isEmpty() || (r.tiprazm == 1 && r.podtip == 3) ? 1 : 2);
        }
    }
    static std::vector<double> Values(const TOblBufer &B)
    {
        std::vector<double> v;
        for (int i = 0; i < B.Count(); ++i)
            v.push_back(static_cast<const TRazmer &>(*B.Items(i)).Zna);
        return v;
    }
    static QByteArray Bytes(const TOblBufer &B)
    {
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        TRWFiles::WriteFrgToStream(B, w);
        return ms.ToByteArray();
    }
    // In write mode the current result becomes the expected one and nothing is compared, so such a
    // run proves nothing about the bytes.
    static void Golden(const TOblBufer &B, const char *Name)
    {
        const QString path = QStringLiteral(TV_GOLDEN_DIR "/razm_%1.frg").arg(QLatin1String(Name));
        const QByteArray bytes = Bytes(B);
        // The variable counts as soon as it is set, whatever its value, so even 0 makes the files
        // be rewritten.
        if (qEnvironmentVariableIsSet("TV_RAZM_WRITE_GOLDEN")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            return;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // Compared as a bool, so that a difference prints the name and not two whole binary files.
        EXPECT_TRUE(f.readAll() == bytes) << Name;
    }

    TRazmSheetHooks FHooks;
    IDraftHooks *FOldHooks = nullptr;
};

TEST_F(RazmSheet, TransformsRebuildTheDimensions)
{
    BuildSheet();
    // Taken before the transforms, so that the results are measured against the values as built.
    const std::vector<double> values = Values(Layer);
    CheckSheet(Layer, values);
    Golden(Layer, "built");
    TDraftState &s = DraftState();
    // A quarter turn sends a text at 90 degrees to 180, which the rebuild must bring back to
    // reading upright; the mirror is the vertical axis through the origin.
    const struct
    {
        const char *Name;
        std::function<void(TElement &)> Op;
    } ops[] = {
        {"moved", [](TElement &e) { e.Affin(false, 0, 15, -7, 1, Pnt{0, 0}, true); }},
        {"turned", [](TElement &e) { e.Affin(false, std::numbers::pi / 2, 0, 0, 1, Pnt{0, 0}, true); }},
        {"mirrored", [](TElement &e) { e.Summet(false, LIN{{0, 0}, {0, 10}}, true); }},
    };
    for (const auto &op : ops) {
        SCOPED_TRACE(op.Name);
        TOblBufer result(1);
        for (int i = 0; i < Layer.Count(); ++i) {
            // Set again for each element, because rebuilding a dimension may leave the output
            // inside its nested buffer.
            s.OutBufer = &result;
            op.Op(*Layer.Items(i));
        }
        CheckSheet(result, values);
        Golden(result, op.Name);
    }
}

// Geometry and value part company here: the first dimension grows from 60 to 72 on the sheet but
// must go on reading 60.
TEST_F(RazmSheet, StretchKeepsValues)
{
    BuildSheet();
    const std::vector<double> values = Values(Layer);
    TDraftState &s = DraftState();
    TOblBufer result(1);
    // The window takes the right-hand ends of the first column's dimensions.
    s.KomPoints[1] = {20, -10};
    // The window covers x from 20 to 70, so the end at 60 moves while the one at 0 stays.
    s.KomPoints[2] = {70, 200};
    for (int i = 0; i < Layer.Count(); ++i) {
        s.OutBufer = &result;
        Layer.Items(i)->LinRN(true, 12, 0);
    }
    ASSERT_EQ(result.Count(), Layer.Count());
    CheckSheet(result, values);
    // The first dimension's second extension line moved with the window.
    Primitiv p;
    // Item 1 of the structure is the second extension line; its start was at 60 and moves by 12 to
    // 72.
    static_cast<TRazmer *>(result.Items(0))->Structur.Items(1)->DaiGeom(p);
    EXPECT_NEAR(p.L.pl1.xp, 72, 1e-9);
    Golden(result, "stretched");
}

// A linear dimension whose line is stored from the first extension line to
// the second (older files, the drawing generator's lines) comes out of a
// stretch and of a change of scale as the same dimension stored the
// builders' way: its lines (either way round) and its texts where they are.
TEST_F(RazmSheet, StretchAndRescaleWhicheverWayTheLineRuns)
{
    TDraftState &s = DraftState();
    // The aside and shelf points both lie past the right-hand end of the 60 long dimension, so the
    // text is outside its line.
    const struct
    {
        const char *What;
        int Place;
        Pnt P5, P6;
    } places[] = {
        {"text on the line", 1, {}, {}},
        {"text aside", 3, {75, 20}, {}},
        {"text on a shelf", 2, {80, 40}, {110, 41}},
    };
    const struct
    {
        const char *What;
        double BuiltAt;   // the scale the dimensions are built at
        // The dimension R becomes: a stretched copy in Out, or R itself.
        std::function<const TRazmer *(TRazmer &R, TOblBufer &Out)> Op;
    } ops[] = {
        {"stretched", 1,
         [](TRazmer &R, TOblBufer &Out) -> const TRazmer * {
             // The window starts at x = 50, so the end at 60 moves by -40 to 20, while the end at
             // 0 stays.
             DraftState().KomPoints[1] = {50, -10};
             DraftState().KomPoints[2] = {150, 100};
             DraftState().OutBufer = &Out;
             R.LinRN(true, -40, 0);
             // The stretched copy is the last element added. If none was, the null is caught by
             // the assertion below.
             return Out.Count() ? static_cast<const TRazmer *>(Out.Items(Out.Count() - 1)) : nullptr;
         }},
        {"rescaled", 0.5,
         [](TRazmer &R, TOblBufer &) -> const TRazmer * {
             RescaleLinearRazm(R, 0.5);
             return &R;
         }},
    };
    for (const auto &op : ops)
        for (const auto &place : places) {
            SCOPED_TRACE(std::string(op.What) + ", " + place.What);
            Layer.AllClear();
            s.mstb = op.BuiltAt;
            // Two identical dimensions are built; the first stays as it is and the second gets its
            // line reversed, so that any difference afterwards comes from the direction alone.
            for (int i = 0; i < 2; ++i)
                Linear({0, 0}, {60, 0}, {60, 20}, 0, place.Place, false, {}, -1, place.P5, place.P6);
            s.mstb = 1;
            auto &reversed = static_cast<TRazmer &>(*Layer.Items(1));
            const TElement *x = reversed.Structur.Items(2);
            Primitiv p;
            x->DaiGeom(p);
            // The end types are passed in swapped order together with the points, so each arrow
            // stays at its own end and the picture does not change.
            ChangeLin(&reversed.Structur, 2, x->tipl, x->tipks, x->tipns, -1, LIN{p.L.pl2, p.L.pl1});
            TOblBufer result(1);
            const TRazmer *asBuilt = op.Op(static_cast<TRazmer &>(*Layer.Items(0)), result);
            const TRazmer *other = op.Op(reversed, result);
            // The two results must also be different objects, or the comparison would hold by
            // itself.
            ASSERT_TRUE(asBuilt && other && asBuilt != other);
            const TRazmer &a = *asBuilt, &b = *other;
            ASSERT_EQ(a.Structur.Count(), b.Structur.Count());
            EXPECT_EQ(a.Zna, b.Zna);
            for (int i = 0; i < a.Structur.Count(); ++i) {
                SCOPED_TRACE(i);
                const TElement *ea = a.Structur.Items(i), *eb = b.Structur.Items(i);
                ASSERT_EQ(ea->nom, eb->nom);
                Primitiv pa, pb;
                ea->DaiGeom(pa);
                eb->DaiGeom(pb);
                if (ea->nom == ekText) {
                    const StrTxtNew &ta = static_cast<const TText *>(ea)->Tte, &tb = static_cast<const TText *>(eb)->Tte;
                    EXPECT_EQ(ta.txt, tb.txt);
                    EXPECT_TRUE(PntEqual(ta.tp, tb.tp)) << tb.tp.xp << " " << tb.tp.yp;
                } else if (ea->nom == ekLin) {
                    // A line may match either way round, since its stored direction is what the
                    // two dimensions are allowed to differ in; a text has to match in both content
                    // and position.
                    EXPECT_TRUE((PntEqual(pa.L.pl1, pb.L.pl1) && PntEqual(pa.L.pl2, pb.L.pl2)) ||
                                (PntEqual(pa.L.pl1, pb.L.pl2) && PntEqual(pa.L.pl2, pb.L.pl1)))
                        << pb.L.pl1.xp << " " << pb.L.pl1.yp << " " << pb.L.pl2.xp << " " << pb.L.pl2.yp;
                }
            }
        }
}

TEST_F(RazmSheet, FragmentAtHalfScaleIntoFullScale)
{
    TDraftState &s = DraftState();
    // Set before building, because the paper-sized parts, such as arrows and texts, are laid out
    // for the scale in force at that time.
    s.mstb = 0.5;
    BuildSheet();
    const std::vector<double> values = Values(Layer);
    TMemoryStream ms;
    {
        // The inner scope ends the writer before the stream is rewound and read.
        TVtStreamWrapper w(&ms);
        TRWFiles::WriteFrgToStream(Layer, w);
    }
    ms.SetPosition(0);
    s.mstb = 1;
    TOblBufer read(1);
    double mm = 0;
    ASSERT_TRUE(TRWFiles::ReadFrgFromStreamMstb(ms, read, mm));
    // The reader reports the scale the fragment was drawn at, which the rescale needs as the old
    // one.
    EXPECT_EQ(mm, 0.5);
    // Called by hand after the read, with the sheet already at 1:1, so that the dimensions are
    // laid out for the current scale.
    DraftHooks().RescaleAnnotations(read, mm);
    CheckSheet(read, values);
    // The first linear dimension: its line 20 drawing units off at 1:2 is
    // 10 off at 1:1, its arrows and texts paper-sized again.
    const auto &r = static_cast<const TRazmer &>(*read.Items(0));
    Primitiv dim;
    r.Structur.Items(2)->DaiGeom(dim);
    // 20 drawing units at 1:2 are 10 mm on paper, and 10 mm at 1:1 are 10 units again.
    EXPECT_NEAR(dim.L.pl1.yp, 10, 1e-9);
    Golden(read, "fragment");
}

} // namespace
