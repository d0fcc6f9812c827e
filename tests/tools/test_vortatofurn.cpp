// Legacy furniture sheets converted into 3D models: sheets built with the
// drafting model's own classes, converted into a designer's model.
#include "tools/VortaToFurn.h"

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatSmeta.h"
#include "draft2d/model/typeStruct.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnClasses.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Kernel3DIDs.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Model3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test fills a legacy sheet, converts it with TLDWImporter and looks at the objects made in a
// designer's model. The fixture supplies one fresh sheet and designer per test. Tests that convert
// more than once create further pairs, so that objects of one conversion are not counted in
// another.
struct LDWSheets : ::testing::Test
{
    TDesigner3D DS;
    TOblOkn Sheet{QString(), 1.0};

    static void SetUpTestSuite()
    {
        // Registration is global, so once for the suite is enough, but it has to come before the
        // first sheet is filled or converted.
        RegisterLegacyPanelModel();
        RegisterFurnitureClasses();
        RegisterParamFastenerKinds();
    }
    void SetUp() override
    {
        // The scope object dies at the end of SetUp, so drawing is switched off just while the
        // sheet is activated.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        Sheet.Activate();
    }

    // The work layer sits under item 1 of the sheet. Item 0 is a different branch, where the
    // estimate test puts its data.
    TOblBufer &Work() { return *Sheet.Items(1)->Items(1); }

    // A rectangular panel of type Tip, W x H at P, Z thick, of material "ЛДСП".
    static TBlockM *Panel(TOblBufer &Layer, int Tip, Pnt3 P, double W = 400, double H = 300, double Z = 16,
                          int Number = 1)
    {
        auto m = std::make_unique<TBlockM>(Tip, TPColor{0x00FF00, false});
        m->p = P;
        m->X = W;
        m->Y = H;
        m->Z = Z;
        m->NomerPanel = Number;
        m->imjpaneli = QStringLiteral("Панель %1").arg(Number);
        // The name and code come out in the model joined by a carriage return, here "ЛДСП\rL16".
        // The row's thickness repeats the panel's Z.
        m->ParamM.AddNew(QStringLiteral("ЛДСП"), "L16", Z, 0, 1);
        // The contour is built from the panel's own size, so X and Y must be set before this call.
        m->MakeRectKontur(0, true);
        // The plain pointer is taken before the move, as m is empty afterwards. The layer owns the
        // panel, so the result is valid as long as the layer keeps it.
        TBlockM *r = m.get();
        Layer.Add(std::move(m));
        return r;
    }

    // Lists the direct children of L without going down into layers or blocks. A panel inside a
    // layer is therefore found by passing that layer, not the model.
    std::vector<TObject3D *> Objects(const T3DObjectList *L) const
    {
        std::vector<TObject3D *> r;
        for (int i = 0; i < L->Count(); ++i)
            r.push_back(L->GetObjectByIndex(i));
        return r;
    }
    template <class T>
    std::vector<T *> All(const T3DObjectList *L) const
    {
        // The cast also accepts classes derived from T, and the order of the list is kept, so
        // tests may rely on indexes.
        std::vector<T *> r;
        for (TObject3D *o : Objects(L))
            if (auto *t = dynamic_cast<T *>(o))
                r.push_back(t);
        return r;
    }
};

TEST_F(LDWSheets, OneWorkLayerGoesStraightIntoTheModelSeveralIntoLayers)
{
    Panel(Work(), 3, Pnt3{0, 0, 0});
    TLDWImporter imp;
    ASSERT_TRUE(imp.Convert(Sheet, DS.Model()));
    // With a single work layer no 3D layer is made, and the panel is a direct child of the model.
    EXPECT_TRUE(All<TLayer3D>(DS.Model()).empty());
    ASSERT_EQ(All<TFurnPanel>(DS.Model()).size(), 1u);

    TDesigner3D ds2;
    TOblOkn two(QString(), 1.0);
    two.Items(1)->ImjW = QStringLiteral("Вид");
    two.Items(1)->Items(1)->ImjS = QStringLiteral("Корпус");
    // The second work layer is what makes the importer create 3D layers, one for each work layer.
    TOblBufer *second = two.Items(1)->AddNS(2, QStringLiteral("Фасады"));
    Panel(*two.Items(1)->Items(1), 3, Pnt3{0, 0, 0});
    Panel(*second, 4, Pnt3{0, 0, 0}, 400, 300, 16, 2);
    TLDWImporter imp2;
    ASSERT_TRUE(imp2.Convert(two, ds2.Model()));
    const std::vector<TLayer3D *> layers = All<TLayer3D>(ds2.Model());
    ASSERT_EQ(layers.size(), 2u);
    // The layer name joins the view's name and the work layer's name with a space: "Вид" and
    // "Корпус" give "Вид Корпус".
    EXPECT_EQ(layers[0]->Name(), QStringLiteral("Вид Корпус"));
    EXPECT_EQ(layers[1]->Name(), QStringLiteral("Вид Фасады"));
    // The joined name is written back to the source too, so a conversion changes the sheet it
    // reads.
    EXPECT_EQ(two.Items(1)->Items(1)->ImjS, QStringLiteral("Вид Корпус"));
    ASSERT_EQ(All<TFurnPanel>(layers[1]).size(), 1u);
    // Panel type 4 becomes a door. Looking in the second layer alone also shows that the panels
    // were not mixed up.
    EXPECT_EQ(All<TFurnPanel>(layers[1])[0]->Kind(), fpkDoor);
}

TEST_F(LDWSheets, AHorizontalPanelIsMovedByItsFamilyOffset)
{
    // Three different coordinates, so that a swapped axis or a wrong sign shows up in the checks.
    TBlockM *m = Panel(Work(), 2, Pnt3{100, 200, 300});
    m->SetOrient(QStringLiteral("H"));
    T2DPoint mn0, mx0;
    {
        // The bounds of the legacy contour are measured before the conversion, since the checks
        // below are for a shift relative to them.
        T2DElemList raw;
        OblToElemList(*m->KonturPaneli(), raw, false, false);
        raw.Gabarits(mn0, mx0);
    }
    TLDWImporter imp;
    ASSERT_TRUE(imp.Convert(Sheet, DS.Model()));
    TFurnPanel *p = All<TFurnPanel>(DS.Model()).at(0);
    T2DPoint mn, mx;
    p->Contour().Gabarits(mn, mx);
    // The contour moves by minus the panel's z and plus its x: with P = (100, 200, 300) that is
    // -300 along x and +100 along y.
    EXPECT_NEAR(mn.x, mn0.x - 300, 1e-9);
    EXPECT_NEAR(mn.y, mn0.y + 100, 1e-9);
    EXPECT_NEAR(mx.x, mx0.x - 300, 1e-9);
    const TVector3d at = p->Position();
    // The position takes P with x and z exchanged, so (100, 200, 300) becomes (300, 200, 100).
    EXPECT_NEAR(at.x, 300, 1e-9);
    EXPECT_NEAR(at.y, 200, 1e-9);
    EXPECT_NEAR(at.z, 100, 1e-9);
    // The legacy "H" maps to the vertical texture, which is easy to take for a mistake. "W" gives
    // the horizontal one.
    EXPECT_EQ(p->TextureOrientation(), ftoVertical);
    EXPECT_EQ(p->MaterialName(), QStringLiteral("ЛДСП\rL16"));
    EXPECT_DOUBLE_EQ(p->Thickness(), 16);
}

TEST_F(LDWSheets, TextureOrientationAndMaterialFallback)
{
    struct
    {
        const char *Orient;
        // The expected result. An empty or unknown letter gives no orientation and is no error.
        TFurnTextureOrientation Want;
    } const cases[] = {{"H", ftoVertical}, {"W", ftoHorizontal}, {"", ftoNone}, {"X", ftoNone}};
    for (const auto &c : cases) {
        // A new designer and sheet for each case, so that the panel at index 0 is the one just
        // converted.
        TDesigner3D ds;
        TOblOkn sheet(QString(), 1.0);
        TBlockM *m = Panel(*sheet.Items(1)->Items(1), 3, Pnt3{0, 0, 0});
        m->SetOrient(QString::fromLatin1(c.Orient));
        // Both name and code are emptied. The material then becomes plain "Unknown", without the
        // carriage return that otherwise joins the two.
        m->ParamM.Items(0).imjM.clear();
        m->ParamM.Items(0).kodM.clear();
        TLDWImporter imp;
        ASSERT_TRUE(imp.Convert(sheet, ds.Model()));
        TFurnPanel *p = All<TFurnPanel>(ds.Model()).at(0);
        EXPECT_EQ(p->TextureOrientation(), c.Want) << c.Orient;
        EXPECT_EQ(p->MaterialName(), QStringLiteral("Unknown"));
    }
}

TEST_F(LDWSheets, BandsAndGroovesOfAPanel)
{
    TBlockM *m = Panel(Work(), 3, Pnt3{0, 0, 0});
    TOblBufer &k = *m->KonturPaneli();
    // Bands go on elements 0 and 1 below, so the contour must have at least two.
    ASSERT_GE(k.Count(), 2);
    // Makes a band that differs from the others in its name and Param2 alone, the two values this
    // test is about.
    auto band = [](const QString &Name, double Param2) {
        auto b = std::make_unique<TKrepeg>(0, 1);
        b->txt = Name;
        b->Dlina = 2;
        b->Diam = 1;
        b->Param2 = Param2;
        b->Tipkr = 1;
        return TKrepegPtr(b.release());
    };
    // A band without a name is dropped in the conversion: two are added here and one butt is
    // expected.
    k.Items(0)->MasKromka.push_back(band(QString(), 0));
    k.Items(1)->MasKromka.push_back(band(QStringLiteral("Кромка"), 2.6));
    auto facing = std::make_unique<TPlastik>(true);
    facing->Speredi = true;
    facing->Mpl = std::make_unique<gprdatMater::TMaterial>(QStringLiteral("Пластик"), "P", 0.5, 0, 1);
    m->OblPlastik.Add(std::move(facing));
    for (int i = 0; i < 2; ++i) {
        auto g = std::make_unique<TPazPanel>();
        g->Param.tipPz = 2;
        g->Param.Width = 4;
        g->Param.Glubina = 8;
        g->Param.Speredi = true;
        g->Param.ImjP = QStringLiteral("Паз %1").arg(i + 1);
        // The groove's path is a straight line from (10, 10) to (10, 200). It must survive as one
        // trajectory element even when the section is dropped.
        AddLin(&g->OBSL, TPColor{}, 1, 0, 0, 0, LIN{Pnt{10, 10}, Pnt{10, 200}});
        m->OblPaz.Add(std::move(g));
    }
    TLDWImporter imp;
    // The limit equals the number of grooves, so the first is converted in full and the second is
    // the one that reaches it.
    imp.SetMaxCuts(2);
    ASSERT_TRUE(imp.Convert(Sheet, DS.Model()));
    TFurnPanel *p = All<TFurnPanel>(DS.Model()).at(0);
    ASSERT_EQ(p->Butts().Count(), 1);
    // The butt refers to contour element 1, the one with the named band, so dropping the unnamed
    // band must not shift the index.
    EXPECT_EQ(p->Butts()[0]->ElemIndex(), 1);
    // Param2 of 2.6 gives index 3, so the fraction is not simply cut off.
    EXPECT_EQ(p->Butts()[0]->CutIndex(), 3);
    EXPECT_EQ(p->Butts()[0]->ButtType(), fbtSheet);
    ASSERT_EQ(p->Plastics().Count(), 1);
    EXPECT_EQ(p->Plastics()[0]->Side(), fpfFront);
    ASSERT_EQ(p->Cuts().Count(), 2);
    T2DPoint mn, mx;
    p->Cuts()[0]->Contour().Gabarits(mn, mx);
    // The section is centred on the path, so a width of 4 runs from -2 to 2. In depth it ends at
    // 16.5, the 16 of the panel plus the 0.5 of the front facing, and starts 8 lower at 8.5.
    EXPECT_NEAR(mn.x, -2, 1e-9);
    EXPECT_NEAR(mx.x, 2, 1e-9);
    EXPECT_NEAR(mn.y, 8.5, 1e-9);
    EXPECT_NEAR(mx.y, 16.5, 1e-9);
    // The second reaches the limit: its path stays, its section goes.
    EXPECT_EQ(p->Cuts()[1]->Contour().Count(), 0);
    EXPECT_EQ(p->Cuts()[1]->Trajectory().Count(), 1);
}

TEST_F(LDWSheets, AnUnknownPanelTypeEndsTheConversionKeepingWhatWasMade)
{
    Panel(Work(), 3, Pnt3{0, 0, 0});
    // Type 12 has no counterpart and stands between two good panels. The first is kept in the
    // model and the third is never reached, hence one panel in the result.
    Panel(Work(), 12, Pnt3{0, 0, 0}, 400, 300, 16, 2);
    Panel(Work(), 3, Pnt3{0, 0, 0}, 400, 300, 16, 3);
    TLDWImporter imp;
    EXPECT_FALSE(imp.Convert(Sheet, DS.Model()));
    EXPECT_EQ(imp.LastError(), QStringLiteral("Invalid panel type"));
    EXPECT_EQ(All<TFurnPanel>(DS.Model()).size(), 1u);
    // The drawing switch has to be back to off after a failed conversion as well, or later work on
    // the sheet would stay undrawn.
    EXPECT_FALSE(DraftState().DrawOff);
}

TEST_F(LDWSheets, AssembliesBlocksLightsAndTheEstimate)
{
    auto smeta = std::make_unique<TSmeta>();
    smeta->KolZak = 2;
    smeta->ImjIzd = QStringLiteral("Шкаф");
    Sheet.Items(0)->Items(1)->Add(std::move(smeta));
    auto s = std::make_unique<TSborkaM>(TPColor{0x0000FF, false});
    s->imj = QStringLiteral("Дверь");
    // The parameter list is filled up to seven entries, so that indexes 4 to 6 set below exist.
    while (s->DopParamSborka.Count() < 7)
        s->DopParamSborka.AddParamR(0);
    // The values 1, 6 and 2 at indexes 4 to 6 together stand for a right-hand door in the check
    // below.
    s->DopParamSborka.SetZna(4, Variant(1.0));
    s->DopParamSborka.SetZna(5, Variant(6.0));
    s->DopParamSborka.SetZna(6, Variant(2.0));
    // The panel is put into the assembly's own structure before the assembly is moved into the
    // layer. After the conversion it must be a child of the block.
    Panel(s->Structur, 4, Pnt3{0, 0, 0});
    Work().Add(std::move(s));
    auto light = std::make_unique<TVtLight>();
    light->Name = QStringLiteral("Лампа");
    light->PosX = 1;
    light->PosY = 2;
    light->PosZ = 3;
    Work().Add(std::move(light));
    TLDWImporter imp;
    ASSERT_TRUE(imp.Convert(Sheet, DS.Model()));
    EXPECT_TRUE(imp.AllowedReflection());
    const std::vector<TFurnBlock *> blocks = All<TFurnBlock>(DS.Model());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->Name(), QStringLiteral("Дверь"));
    EXPECT_EQ(blocks[0]->LumetType(), latDoorRight);
    EXPECT_EQ(All<TFurnPanel>(blocks[0]).size(), 1u);
    const std::vector<TLightSource *> lights = All<TLightSource>(DS.Model());
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0]->LightStyle(), lsOmni);
    // A light keeps its coordinates as they are, unlike the horizontal panel, whose x and z are
    // exchanged.
    EXPECT_EQ(lights[0]->Position(), TVector3d(1, 2, 3));
    // The estimate is XML held as UTF-8 bytes, so the Cyrillic name has to be encoded before the
    // comparison.
    EXPECT_TRUE(imp.EstimateData().contains("<ProductName>" + QStringLiteral("Шкаф").toUtf8() + "</ProductName>"));
}

// A fastener of kind Tipkr numbered N on panel M joining the panels Panels,
// with one face hole at At.
TKrepeg *Fastener(TBlockM &M, int N, int TipIz, int Tipkr, std::vector<int32_t> Panels, Pnt At,
                  std::vector<double> Values, const QString &Name, double Diam = 5, double Depth = 10)
{
    // Tipkr is used twice, for the parameter set here and for the hole entry below, so that the
    // two agree on the kind.
    TParamKrepej pk(Tipkr);
    pk.MasParam = Values;
    auto k = std::make_unique<TKrepeg>(N, TipIz, &pk);
    k->txt = Name;
    k->tp2 = At;
    // The numbers of the panels joined. They must match NomerPanel of panels on the sheet, and a
    // joint of two needs an entry with the same N on both.
    k->MasP = std::move(Panels);
    k->Speredi = true;
    k->MasOtw.AddOK(At, false, Diam, Depth, 0, 0, false, true, Name, 0, Tipkr);
    return M.OblKrepPanel.Add(std::move(k));
}

TEST_F(LDWSheets, LibraryFastenersAreBuiltOncePerConversion)
{
    TBlockM *a = Panel(Work(), 3, Pnt3{0, 0, 0}, 400, 300, 16, 1);
    TBlockM *b = Panel(Work(), 3, Pnt3{0, 0, 100}, 400, 300, 16, 2);
    for (int n : {1, 2}) {
        // The same number n is used on both panels, which is how the two halves of a joint find
        // each other.
        Fastener(*a, n, 1, 2, {1, 2}, Pnt{50.0 * n, 50}, {7, 50, 5, 0}, QStringLiteral("Евровинт"));
        Fastener(*b, n, 1, 2, {1, 2}, Pnt{50.0 * n, 50}, {7, 50, 5, 0}, QStringLiteral("Евровинт"));
    }
    // One without its partner is left out.
    Fastener(*a, 9, 1, 2, {1, 2}, Pnt{300, 50}, {7, 50, 5, 0}, QStringLiteral("Евровинт"));
    TLDWImporter imp;
    ASSERT_TRUE(imp.Convert(Sheet, DS.Model())) << imp.LastError().toStdString();
    // Two joints with an entry on each of two panels make four fasteners. Number 9 exists on one
    // panel alone and adds none.
    const std::vector<TFastener *> f = All<TFastener>(DS.Model());
    // Each joint is listed on both panels: every entry met is converted.
    EXPECT_EQ(f.size(), 4u);
    EXPECT_EQ(imp.FastCache().Count(), 1);
    // All entries have the same name and values, so the first lookup misses and builds the
    // fastener, and every later one must hit.
    EXPECT_EQ(imp.FastCache().Hits(), imp.FastCache().Lookups() - 1);
    for (TFastener *x : f) {
        EXPECT_EQ(x->Name(), QStringLiteral("Евровинт"));
        EXPECT_EQ(x->ParamType(), pftScrew);
        // Two holes, although each legacy entry was given one: the count comes from the fastener
        // that was built.
        EXPECT_EQ(x->Holes().Count(), 2);
    }
}

TEST_F(LDWSheets, HoleGroupsAndHinges)
{
    TBlockM *side = Panel(Work(), 1, Pnt3{0, 0, 0}, 400, 300, 16, 1);
    Fastener(*side, 1, 2, 9, {1}, Pnt{100, 100}, {5, 10}, QStringLiteral("Отв.г 5"));
    // This hinge lists a single panel, so there is no second one to take a mating plane from.
    Fastener(*side, 2, 1, 10, {1}, Pnt{100, 200}, std::vector<double>(12, 1.0), QStringLiteral("Петля"), 35, 12);
    TLDWImporter imp;
    ASSERT_TRUE(imp.Convert(Sheet, DS.Model())) << imp.LastError().toStdString();
    const std::vector<TFastener *> f = All<TFastener>(DS.Model());
    ASSERT_EQ(f.size(), 2u);
    // A plain hole group lies on one face and is left out of the estimate, as there is no part to
    // count. Its hole keeps the diameter 5 and depth 10 of the legacy entry.
    EXPECT_EQ(f[0]->DatumMode(), fdmFace);
    EXPECT_FALSE(f[0]->ForEstimate());
    ASSERT_EQ(f[0]->Holes().Count(), 1);
    EXPECT_DOUBLE_EQ(f[0]->Holes()[0]->Diameter(), 5);
    EXPECT_DOUBLE_EQ(f[0]->Holes()[0]->Depth, 10);
    EXPECT_EQ(f[1]->DatumMode(), fdmFaceFace);
    EXPECT_EQ(f[1]->ParamType(), pftHinge);
    // A hinge on a single panel meets the world plane z = 0.
    const TVector3d at = f[1]->ObjectToGlobal(TVector3d(0, 0, 0));
    EXPECT_NEAR(at.z, 0, 1e-9);
    EXPECT_TRUE(f[1]->HasParams());
}
TEST_F(LDWSheets, EveryRowOfTheFastenerTablePlacesItsKind)
{
    struct TRow
    {
        int TipIz, Tipkr;
        // Tells whether a partner entry is added on the bottom panel. Type and Mode below are the
        // expected results.
        bool TwoPanels;
        std::vector<double> Values;
        TParamFastType Type;
        TFastenerDatumMode Mode;
    };
    // Values differ in length from row to row, as each kind has its own parameters. The last two
    // rows repeat kinds 9 and 3 with another TipIz and expect the same result as with 1.
    const std::vector<TRow> rows{
        {1, 1, true, {10, 5, 12, 20, 6, 13, 0, 0, 0, 0, 0, 0}, pftLCorner, fdmFaceFace},
        {1, 2, true, {7, 50, 5, 0}, pftScrew, fdmFaceButt},
        {1, 5, true, {4, 16, 0, 0}, pftScrew, fdmFaceButt},
        {1, 6, true, {2, 40, 0, 0}, pftScrew, fdmFaceButt},
        {1, 3, false, {5, 12, 7}, pftShelfPin, fdmFaceFace},
        {1, 4, true, {8, 30, 0, 0}, pftPin, fdmFaceButt},
        {1, 7, true, {15, 13, 8, 34, 9, 10, 12}, pftMiniFix, fdmFaceFace},
        {1, 8, false, {5, 16}, pftNone, fdmFace},
        {1, 9, false, {5, 10}, pftNone, fdmFace},
        {1, 10, false, std::vector<double>(12, 1.0), pftHinge, fdmFaceFace},
        {1, 11, false, {10, 12, 24, 13, 8, 5}, pftHinge, fdmFaceFace},
        {1, 13, true, {15, 32, 8, 9, 11}, pftDblMiniFix, fdmFaceEdge},
        {2, 9, false, {5, 10}, pftNone, fdmFace},
        {0, 3, false, {5, 12, 7}, pftShelfPin, fdmFaceFace},
    };
    for (const TRow &r : rows) {
        // Labels a failure with the row's TipIz and Tipkr, for example "1/13".
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(r.TipIz).arg(r.Tipkr).toStdString());
        TDesigner3D ds;
        TOblOkn sheet(QString(), 1.0);
        TOblBufer &work = *sheet.Items(1)->Items(1);
        TBlockM *side = Panel(work, 1, Pnt3{0, 0, 0}, 400, 300, 16, 1);
        TBlockM *bottom = Panel(work, 2, Pnt3{0, 0, 0}, 400, 300, 16, 2);
        // The list must agree with the entries added below: naming panel 2 without an entry there
        // would leave the fastener out.
        const std::vector<int32_t> panels = r.TwoPanels ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{1};
        Fastener(*side, 1, r.TipIz, r.Tipkr, panels, Pnt{100, 100}, r.Values, QStringLiteral("Крепёж"));
        if (r.TwoPanels)
            Fastener(*bottom, 1, 3, r.Tipkr, panels, Pnt{100, 100}, r.Values, QStringLiteral("Крепёж"));
        TLDWImporter imp;
        ASSERT_TRUE(imp.Convert(sheet, ds.Model())) << imp.LastError().toStdString();
        const std::vector<TFastener *> f = All<TFastener>(ds.Model());
        // The partner entry has TipIz 3 and yields no fastener of its own, so a joint counts once.
        // In the library test both halves have TipIz 1 and both are converted.
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0]->Name(), QStringLiteral("Крепёж"));
        EXPECT_EQ(f[0]->ParamType(), r.Type);
        EXPECT_EQ(f[0]->DatumMode(), r.Mode);
    }
}
} // namespace
