// The panel door: the design's defaults, its stored form (key order pinned by
// a golden byte fixture), reading back what older nodes hold, and the doors
// the builder makes in their boxes with its progress reports.
#include "doors/DoorsDoorPanels.h"

#include "core/XBSFormat.h"
#include "doors/DoorsLibrary.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/Classes.h"

#include "../furniture/FurnTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// The document StoredFormKeepsKeyOrderByteForByte writes, pinned byte for
// byte so that no change of the writers reorders or reshapes the keys.
const char GoldenHex[] =
    "010000ff001600000000000000030000004d617403000000554944040000004e616d6504000000547970650500000050"
    "6172747305000000546869636b0500000057696474680700000042757474546f7008000000427574744c656674080000"
    "004d6174657269616c080000004f76657268756e6709000000416c6c6f77616e63650900000042757474526967687409"
    "000000546869636b6e6573730a00000042757474426f74746f6d0b000000457175616c7342757474730b000000506963"
    "7475726546696c650c0000004d6174657269616c4e616d650e0000004973436f6e737472756374696f6e120000005465"
    "78747572654f7269656e746174696f6e19000000546578747572654f7269656e746174696f6e5665726963616cffffff"
    "ff0d000000001500000000000000020a0000000400000000120000000000000006080000001c04140424040d0041002d"
    "00310032000e000000000000000500000000000032400700000000000000050000000000000000140000000000000006"
    "0b000000660074006f0056006500720074006900630061006c0010000000000000000203000000000000000605000000"
    "14043204350440044c041100000000000000081300000000000000020200000000000000030704000000000000000301"
    "09000000030000000006000000000000000500000000000000000b000000000000000500000000000000000c00000000"
    "0000000500000000000000000d000000030000000006000000000000000500000000000000000b000000000000000500"
    "000000000000000c000000000000000500000000000000000800000004000000000100000000000000060a0000001a04"
    "40043e043c043a04300420001f041204250406000000000000000500000000000000400b000000000000000500000000"
    "000000000c000000000000000500000000000000000f000000030000000006000000000000000500000000000000000b"
    "000000000000000500000000000000000c00000000000000050000000000000000050000000000000006110000002004"
    "430447043a0430042c0022001f04350442043b044f0420003100310030002200";

QByteArray DocBytes(TXBSDoc &Doc)
{
    TMemoryStream s;
    Doc.SaveToStream(s);
    return QByteArray(static_cast<const char *>(s.Memory()), static_cast<qsizetype>(s.Size()));
}

struct DoorPanelsTest : ::testing::Test
{
    DoorPanelsTest() { RegisterDoorPanelsKind(); }

    // Every kind of value the design stores set away from its default.
    static void Fill(TDoorParamsPanels &P)
    {
        P.SetName(QStringLiteral("Дверь"));
        P.SetUID(7);
        P.SetTextureOrientationVerical(true);
        P.Material()->SetMaterialName(QStringLiteral("МДФ\rA-12"));
        P.Material()->SetThickness(18);
        P.Material()->SetTextureOrientation(ftoVertical);
        P.SetEqualsButts(true);
        P.ButtTop()->SetMaterial(QStringLiteral("Кромка ПВХ"));
        P.ButtTop()->SetThickness(2);
        P.SetParts({QStringLiteral("Ручка"), QStringLiteral("Петля 110")});
    }
};

} // namespace

TEST_F(DoorPanelsTest, NewDesignCarriesMaterialDefaultsAndItsOwnName)
{
    TDoorParamsPanels p;
    EXPECT_EQ(p.TypeParams(), TDrParamsCustom::dptDoorPanels);
    // A fresh design builds doors of the default sheet, not of no thickness.
    EXPECT_EQ(p.Material()->MaterialName(), QStringLiteral("ДСП бук"));
    EXPECT_EQ(p.Material()->Thickness(), 16);
    EXPECT_EQ(p.Material()->Width(), 0);
    EXPECT_EQ(p.GetPreviewDepth(), 16);
    for (TFurnButt *b : {p.ButtLeft(), p.ButtRight(), p.ButtTop(), p.ButtBottom()}) {
        EXPECT_TRUE(b->Material().isEmpty());
        EXPECT_EQ(b->ElemIndex(), -1);
    }
    EXPECT_TRUE(p.Parts().isEmpty());

    // So does one the user makes in a library, named after its kind.
    TDoorsLibrary lib;
    TDoorParamsPanels *made = lib.NewItem<TDoorParamsPanels>();
    EXPECT_EQ(made->Name(), QStringLiteral("Новая конструкция панельных дверей"));
    EXPECT_EQ(made->Material()->MaterialName(), QStringLiteral("ДСП бук"));
    EXPECT_EQ(made->GetPreviewDepth(), 16);

    // The defaults name the kind and leave material, bands and parts alone.
    p.Material()->SetThickness(19);
    p.ButtLeft()->SetMaterial(QStringLiteral("Кромка"));
    p.SetParts({QStringLiteral("Ручка")});
    p.SetDefaults();
    EXPECT_EQ(p.Name(), QStringLiteral("Новая конструкция панельных дверей"));
    EXPECT_EQ(p.GetPreviewDepth(), 19);
    EXPECT_EQ(p.ButtLeft()->Material(), QStringLiteral("Кромка"));
    EXPECT_EQ(p.Parts().size(), 1);

    // Setting the material copies it.
    TDoorMaterialCustom m;
    m.SetMaterialName(QStringLiteral("МДФ"));
    m.SetThickness(22);
    p.SetMaterial(&m);
    m.SetThickness(1);
    EXPECT_EQ(p.Material()->MaterialName(), QStringLiteral("МДФ"));
    EXPECT_EQ(p.GetPreviewDepth(), 22);
}

// Stored libraries hold a panel design's keys in this order: its own
// properties, the common ones, "Type", the four bands, then the parts.
TEST_F(DoorPanelsTest, StoredFormKeepsKeyOrderByteForByte)
{
    TDoorParamsPanels p;
    Fill(p);
    TXBSDoc doc;
    p.SaveTo(&doc);
    EXPECT_EQ(furntest::Dump(&doc),
              "TextureOrientationVerical = true\n"
              "Material\n"
              "  MaterialName = МДФ\rA-12\n"
              "  Thickness = 18\n"
              "  Width = 0\n"
              "  TextureOrientation = ftoVertical\n"
              "EqualsButts = true\n"
              "Name = Дверь\n"
              "PictureFile = \n"
              "IsConstruction = true\n"
              "UID = 7\n"
              "Type = 1\n"
              "ButtLeft\n"
              "  Thick = 0\n"
              "  Overhung = 0\n"
              "  Allowance = 0\n"
              "ButtRight\n"
              "  Thick = 0\n"
              "  Overhung = 0\n"
              "  Allowance = 0\n"
              "ButtTop\n"
              "  Mat = Кромка ПВХ\n"
              "  Thick = 2\n"
              "  Overhung = 0\n"
              "  Allowance = 0\n"
              "ButtBottom\n"
              "  Thick = 0\n"
              "  Overhung = 0\n"
              "  Allowance = 0\n"
              "Parts = Ручка,\"Петля 110\"\n");
    EXPECT_EQ(DocBytes(doc).toHex(), QByteArray(GoldenHex));
}

TEST_F(DoorPanelsTest, ReadsBackThroughTheKindFactoryAndCopies)
{
    TDoorParamsPanels p;
    Fill(p);
    // Names with a comma, a quote and a space survive the comma text.
    p.SetParts({QStringLiteral("Ручка, хром"), QStringLiteral("Знак \"A\""), QStringLiteral("Петля")});
    TXBSDoc doc;
    p.SaveTo(&doc);
    std::unique_ptr<TDrParamsCustom> r = TDrParamsCustom::CreateDoorFromNode(&doc);
    auto *q = qobject_cast<TDoorParamsPanels *>(r.get());
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(&p, q));
    EXPECT_EQ(q->Parts(), p.Parts());
    EXPECT_EQ(q->ButtTop()->Material(), QStringLiteral("Кромка ПВХ"));
    EXPECT_EQ(q->Material()->TextureOrientation(), ftoVertical);
    EXPECT_EQ(q->GetPreviewDepth(), 18);

    std::unique_ptr<TDrParamsCustom> c = p.MakeCopy();
    ASSERT_NE(qobject_cast<TDoorParamsPanels *>(c.get()), nullptr);
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(&p, c.get()));
    // The copy owns its parts of its own.
    qobject_cast<TDoorParamsPanels *>(c.get())->ButtTop()->SetThickness(1);
    EXPECT_EQ(p.ButtTop()->Thickness(), 2);
    EXPECT_FALSE(TDrParamsCustom::DoorsEqual(&p, c.get()));
}

TEST_F(DoorPanelsTest, MissingNodesReadAsEmptyAndDefaults)
{
    // Only the kind: the kind's name and the material defaults.
    TXBSDoc bare;
    bare.WriteInteger("Type", 1);
    std::unique_ptr<TDrParamsCustom> r = TDrParamsCustom::CreateDoorFromNode(&bare);
    auto *q = qobject_cast<TDoorParamsPanels *>(r.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Name(), QStringLiteral("Новая конструкция панельных дверей"));
    EXPECT_TRUE(q->IsConstruction());
    EXPECT_EQ(q->Material()->MaterialName(), QStringLiteral("ДСП бук"));
    EXPECT_EQ(q->GetPreviewDepth(), 16);

    // Loading over a used design leaves nothing of it where the node is silent.
    TDoorParamsPanels p;
    Fill(p);
    auto profile = std::make_unique<T2DElemList>();
    profile->AddLine(0, 0, 1, 0);
    p.ButtLeft()->SetProfile(std::move(profile));
    p.ButtLeft()->SetMaterial(QStringLiteral("Профиль"));
    p.LoadFrom(&bare);
    for (TFurnButt *b : {p.ButtLeft(), p.ButtRight(), p.ButtTop(), p.ButtBottom()}) {
        EXPECT_TRUE(b->Material().isEmpty());
        EXPECT_EQ(b->Profile(), nullptr);
    }
    EXPECT_TRUE(p.Parts().isEmpty());
    EXPECT_EQ(p.Material()->Thickness(), 16);
}

// A damaged file: the bands' sizes, the cut of a band and the sheet's
// thickness that are no numbers or beyond any workshop read as defaults.
TEST_F(DoorPanelsTest, StoredValuesThatAreNoSizesReadAsDefaults)
{
    TDoorParamsPanels p;
    Fill(p);
    p.ButtLeft()->Cut()->SetThickness(3);
    p.ButtLeft()->Cut()->Contour().AddLine(0, 0, 10, 0);
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e308}) {
        SCOPED_TRACE(bad);
        TXBSDoc doc;
        p.SaveTo(&doc);
        auto set = [bad](TXBSNode *Node, const char *Key) { Node->FindOrCreate(Key)->SetAsFloat(bad); };
        for (const char *butt : {"ButtLeft", "ButtRight", "ButtTop", "ButtBottom"})
            for (const char *key : {"Thick", "Width", "Overhung", "Allowance"})
                set(doc.FindNode(butt), key);
        set(doc.FindNode("ButtLeft")->FindNode("FurnCut"), "Thickness");
        set(doc.FindNode("Material"), "Thickness");
        set(doc.FindNode("Material"), "Width");

        TDoorParamsPanels back;
        back.LoadFrom(&doc);
        for (const TFurnButt *b : {back.ButtLeft(), back.ButtRight(), back.ButtTop(), back.ButtBottom()}) {
            EXPECT_EQ(b->Thickness(), 0);
            EXPECT_EQ(b->Width(), -1);
            EXPECT_EQ(b->Overhung(), 0);
            EXPECT_EQ(b->Allowance(), 0);
        }
        EXPECT_EQ(back.ButtLeft()->Cut()->Thickness(), 0);
        EXPECT_EQ(back.Material()->Thickness(), 16);
        EXPECT_EQ(back.Material()->Width(), 0);
    }
}

// ---------------------------------------------------------------------------
// Building panel doors into door boxes.

namespace {

struct TReport
{
    double Progress;
    QString Info;
};

struct PanelDoorBuildTest : DoorPanelsTest
{
    PanelDoorBuildTest() { RegisterFurnitureClasses(); }

    TDesigner3D DS;
    TDoorParamsPanels Params;
    TFurnDoorPanels Builder;
    std::vector<TReport> Reports;
    int CancelAt = -1;

    // The builder wired to the design, the model and the report log; Doors
    // boxes across the front 900 x 2000 of a 600 deep niche.
    void Start(int Doors)
    {
        Builder.ParamsBase = &Params;
        Builder.SetOwner(DS.Model());
        Builder.OnProgress = [this](double Progress, bool &Cancel, const QString &Info) {
            Reports.push_back({Progress, Info});
            Cancel = int(Reports.size()) - 1 == CancelAt;
        };
        Builder.GabaritsDoors().CalcDoorsGabarits(TRange3d{{0, 0, 0}, {900, 2000, 600}}, Doors,
                                                  Params.GetPreviewDepth());
    }

    template <class T>
    static std::vector<T *> Children(const T3DObjectList *L)
    {
        std::vector<T *> r;
        for (int i = 0; i < L->Count(); ++i)
            if (auto *x = dynamic_cast<T *>((*L)[i]))
                r.push_back(x);
        return r;
    }
    // The block of door I and its one panel.
    TFurnPanel *DoorPanel(int I)
    {
        TAnimBlock3D *b = Builder.GabaritsDoors()[I]->DoorBlock;
        EXPECT_NE(b, nullptr);
        if (!b)
            return nullptr;
        std::vector<TFurnPanel *> p = Children<TFurnPanel>(b);
        EXPECT_EQ(p.size(), 1u);
        return p.empty() ? nullptr : p.front();
    }
};

} // namespace

TEST_F(PanelDoorBuildTest, EachBoxGetsADoorOfTheDesignFillingIt)
{
    Fill(Params);
    Params.ButtLeft()->SetMaterial(QStringLiteral("Кромка 0,4"));
    Params.ButtLeft()->SetThickness(0.4);
    Params.ButtRight()->SetMaterial(QStringLiteral("Кромка 0,4"));
    Params.ButtBottom()->SetMaterial(QStringLiteral("Кромка 2"));
    Params.ButtTop()->SetMaterial(QString()); // no band on the top edge
    Start(3);
    ASSERT_TRUE(Builder.Make());

    // Three door blocks inside the builder's own block, named after the design.
    ASSERT_EQ(Children<TAnimBlock3D>(Builder.Owner()).size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TGabaritsDoor &box = *Builder.GabaritsDoors()[i];
        EXPECT_EQ(box.DoorBlock->Name(), QStringLiteral("Дверь"));
        TFurnPanel *p = DoorPanel(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Name(), QStringLiteral("Дверь"));
        EXPECT_EQ(p->MaterialName(), QStringLiteral("МДФ\rA-12"));
        EXPECT_EQ(p->Thickness(), 18);
        EXPECT_EQ(p->TextureOrientation(), ftoVertical);
        // The panel stands at the box's corner, as wide and high as the box;
        // its thickness runs to the front of the niche.
        const TVector3d at = p->ObjectToGlobal(TVector3d(0, 0, 0));
        EXPECT_NEAR(at.x, 300 * i, 1e-9);
        EXPECT_NEAR(at.y, 0, 1e-9);
        EXPECT_NEAR(at.z, 582, 1e-9);
        EXPECT_NEAR(p->ContourWidth(), 300, 1e-9);
        EXPECT_NEAR(p->ContourHeight(), 2000, 1e-9);
        EXPECT_NEAR(box.Gabs.Min.z, 582, 1e-9);

        // Bands with a material go on left (3), right (1) and bottom (0).
        std::vector<std::pair<int, QString>> bands;
        for (int k = 0; k < p->Butts().Count(); ++k)
            bands.emplace_back(p->Butts().Butts(k)->ElemIndex(), p->Butts().Butts(k)->Material());
        EXPECT_EQ(bands, (std::vector<std::pair<int, QString>>{{3, QStringLiteral("Кромка 0,4")},
                                                                {1, QStringLiteral("Кромка 0,4")},
                                                                {0, QStringLiteral("Кромка 2")}}));

        // The extra parts: empty fittings at the door's centre, new identities.
        std::vector<TFastener *> parts = Children<TFastener>(box.DoorBlock);
        ASSERT_EQ(parts.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(parts[k]->Name(), Params.Parts()[k]);
            EXPECT_EQ(parts[k]->MaterialName(), Params.Parts()[k]);
            const TVector3d c = parts[k]->ObjectToGlobal(TVector3d(0, 0, 0));
            EXPECT_NEAR(c.x, 300 * i + 150, 1e-6);
            EXPECT_NEAR(c.y, 1000, 1e-6);
            EXPECT_NEAR(c.z, 591, 1e-6);
            EXPECT_NE(parts[k]->FastID(), 0);
            EXPECT_EQ(parts[k]->Holes().Count(), 0);
        }
        EXPECT_NE(parts[0]->FastID(), parts[1]->FastID());
    }
}

TEST_F(PanelDoorBuildTest, NewDesignBuildsDefaultSheetDoorsWithoutFindings)
{
    // The material defaults: no zero-thick doors and so nothing for the checks.
    Params.SetDefaults();
    Params.Material()->SetMaterialName(QString());
    Start(2);
    ASSERT_TRUE(Builder.Make());
    TFurnPanel *p = DoorPanel(1);
    ASSERT_NE(p, nullptr);
    // Without a material name the builder's sheet text stays.
    EXPECT_EQ(p->MaterialName(), QStringLiteral("ДСП бук 16"));
    EXPECT_EQ(p->Thickness(), 16);
    EXPECT_EQ(p->TextureOrientation(), ftoHorizontal);
    EXPECT_EQ(p->Butts().Count(), 0);
    // Unbanded, the door fills its box: the front 16 mm of the niche.
    TVector3d mn, mx;
    p->GetGlobalGabarits(mn, mx);
    const TVector3d want[2] = {{450, 0, 584}, {900, 2000, 600}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(mn[k], want[0][k], 1e-6) << k;
        EXPECT_NEAR(mx[k], want[1][k], 1e-6) << k;
    }
    EXPECT_TRUE(Children<TFastener>(Builder.GabaritsDoors()[1]->DoorBlock).empty());

    TDoorSetupErrorList errors;
    Builder.SetupErrorList = &errors;
    EXPECT_TRUE(Builder.FindErrors());
    EXPECT_EQ(errors.Count(), 0);

    // A design of no thickness is what the checks report (here into a
    // draft block, as the build options may ask).
    TFurnDoorPanels zero;
    Params.Material()->SetThickness(0);
    zero.ParamsBase = &Params;
    zero.MakeDraftBlock = true;
    zero.SetOwner(DS.Model());
    zero.GabaritsDoors().CalcDoorsGabarits(TRange3d{{0, 0, 0}, {900, 2000, 600}}, 1, 0);
    ASSERT_TRUE(zero.Make());
    EXPECT_NE(dynamic_cast<TDraftBlock *>(zero.GabaritsDoors()[0]->DoorBlock), nullptr);
    zero.SetupErrorList = &errors;
    zero.FindErrors();
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.ExistsHardErrors());

    // A builder without a panel door design refuses instead of crashing.
    TFurnDoorPanels none;
    none.SetOwner(DS.Model());
    none.GabaritsDoors().CalcDoorsGabarits(TRange3d{{0, 0, 0}, {900, 2000, 600}}, 1, 16);
    EXPECT_THROW(none.Make(), Exception);
}

TEST_F(PanelDoorBuildTest, ReportsEachDoorAndStopsWhenCancelled)
{
    struct TCase
    {
        int Doors, CancelAt;
        bool Result;
        int Built;
        std::vector<double> Progress;
    };
    const TCase cases[] = {
        {3, -1, true, 3, {100.0 / 3, 200.0 / 3, 100, 100}},
        {3, 0, false, 1, {100.0 / 3}},
        {3, 2, false, 3, {100.0 / 3, 200.0 / 3, 100}},
        {0, -1, true, 0, {100}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Doors << " doors, cancel at " << c.CancelAt);
        TDesigner3D ds;
        TFurnDoorPanels b;
        b.ParamsBase = &Params;
        b.SetOwner(ds.Model());
        std::vector<TReport> reports;
        b.OnProgress = [&](double Progress, bool &Cancel, const QString &Info) {
            reports.push_back({Progress, Info});
            Cancel = int(reports.size()) - 1 == c.CancelAt;
        };
        b.GabaritsDoors().CalcDoorsGabarits(TRange3d{{0, 0, 0}, {900, 2000, 600}}, c.Doors, 16);
        EXPECT_EQ(b.Make(), c.Result);
        EXPECT_EQ(int(Children<TAnimBlock3D>(b.Owner()).size()), c.Built);
        ASSERT_EQ(reports.size(), c.Progress.size());
        for (size_t k = 0; k < reports.size(); ++k) {
            EXPECT_NEAR(reports[k].Progress, c.Progress[k], 1e-9);
            const bool last = c.Result && k + 1 == reports.size();
            EXPECT_EQ(reports[k].Info, last ? QStringLiteral("Двери созданы") : QStringLiteral("Создание дверей"));
        }
    }
}
