// The cutting door builder: fields and separating profiles from the cut
// layouts, checked against areas, lengths and positions worked out by hand
// from the door's size and the profile's section; fields that touch at a
// corner built apart; mitres where a higher layer meets a lower one; mirrored layouts of doors beyond the design's count;
// sealing profiles; the editor's flat strips; the progress reports; and the
// door maker's preview of a cutting design with the hand-over copy of what it
// built.
#include "doors/DoorsFurnDoorCutting.h"

#include "core/MaterialDB.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsMaker.h"
#include "doors/ParamFurnProfiles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Streaming3D.h"

#include "../furniture/FurnTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The builder's own separator: an end profile 11 wide, its slot 10 deep, so
// that a panel stops 1 short of a cut line.
constexpr double SepX1 = 11;
constexpr double PanelSetBack = 1;

struct TCutSpec
{
    double X1, Y1, X2, Y2;
    int Layer = 0;
    bool InMM = false;
};

struct TReport
{
    double Progress;
    QString Info;
};

struct CuttingBuildTest : FurnTest
{
    CuttingBuildTest() { RegisterDoorClasses(); }

    TDoorParamsCutting Params;
    TFurnDoorCutting Builder;
    TTempFurnMaterial Glass{QStringLiteral("Стекло 4"), 4, 0};
    TTempFurnMaterial Board{QStringLiteral("ДСП 16"), 16, 0};
    std::vector<TReport> Reports;

    // A design of ADoors layouts on the reference door 500 x 1000, glass
    // everywhere unless painted otherwise.
    void Design(int ADoors)
    {
        Params.Doors()->SetSize(ADoors);
        Params.Doors()->SetWidth(500);
        Params.Doors()->SetHeight(1000);
        Params.Materials()->AddMaterial(&Glass);
        Params.Materials()->AddMaterial(&Board);
        for (int i = 0; i < ADoors; ++i)
            Paint(i, 0, 0, 500, 1000, 0);
    }
    // A fresh model, material list and design of ADoors layouts.
    void Redesign(int ADoors)
    {
        M->Clear();
        Params.Doors()->SetSize(0);
        Params.Materials()->Clear();
        Builder.GabaritsDoors().Clear();
        Design(ADoors);
    }
    void Paint(int ADoor, double X0, double Y0, double X1, double Y1, uint8_t AMaterial)
    {
        T2DElemList r;
        r.AddRectangle(X0, Y0, X1, Y1);
        Params.Doors()->GetDoor(ADoor)->ApplyMaterial(r, AMaterial);
    }
    void AddCut(int ADoor, const TCutSpec &C)
    {
        auto cut = std::make_unique<TDoorParamsCuttingDoorCut>();
        cut->X1 = C.X1;
        cut->Y1 = C.Y1;
        cut->X2 = C.X2;
        cut->Y2 = C.Y2;
        cut->X1_InMM = cut->X2_InMM = cut->Y1_InMM = cut->Y2_InMM = C.InMM;
        cut->LayerInd = C.Layer;
        Params.Doors()->GetDoor(ADoor)->Cuts().push_back(std::move(cut));
    }
    // Boxes of 500 x 1000 (or ABoxW x ABoxH) side by side, 4 deep at z
    // 100..104, framed by AFrame on every side when given (as a frame door
    // leaves them).
    bool Build(int ABoxes, TParamFurnProfileEnd *AFrame = nullptr, double AInsert = 0, double ABoxW = 500,
               double ABoxH = 1000)
    {
        Builder.ParamsBase = &Params;
        Builder.SetOwner(M);
        Builder.OnProgress = [this](double Progress, bool &, const QString &Info) {
            Reports.push_back({Progress, Info});
        };
        Builder.GabaritsDoors().CalcDoorsGabarits(TRange3d{{0, 0, 0}, {ABoxW * ABoxes, ABoxH, 104}}, ABoxes, 4);
        for (int i = 0; i < ABoxes; ++i) {
            TGabaritsDoor &box = *Builder.GabaritsDoors()[i];
            box.Profile_Vert = box.Profile_Top = box.Profile_Bottom = AFrame;
            box.FrameInsert = T2DRect{AInsert, AInsert, AInsert, AInsert};
        }
        return Builder.Make();
    }
    template <class T>
    std::vector<T *> Made(int ABox, const QString &AName) const
    {
        std::vector<T *> r;
        for (TObject3D *o : Builder.GabaritsDoors()[ABox]->MoveObjects())
            if (auto *x = dynamic_cast<T *>(o); x && x->Name() == AName)
                r.push_back(x);
        return r;
    }
    std::vector<TFurnPanel *> Fields(int ABox) const { return Made<TFurnPanel>(ABox, QStringLiteral("NAME_INSERT")); }
    std::vector<TExtrusionBody *> Profiles(int ABox) const
    {
        return Made<TExtrusionBody>(ABox, QStringLiteral("NAME_SEPARATE_PROFILE"));
    }
};

// The area enclosed by a panel's or a section's outlines, holes taken off.
double ContourArea(const T2DElemList &AContour)
{
    TContoursList c;
    c.AddAndOrder(AContour);
    double a = 0;
    for (int i = 0; i < c.Count(); ++i)
        a += furntest::SignedArea(*c.Contour(i));
    return std::abs(a);
}

TRange3d WorldBox(const TObject3D *O)
{
    TRange3d r{};
    O->GetGlobalGabarits(r.Min, r.Max);
    return r;
}

} // namespace

// Layouts on a 500 x 1000 door without frame profiles: the fields tile the
// door face less a strip 2 wide along every cut (1 on each side), the
// separating profiles run the cuts' lengths with their section, and every
// body is closed and oriented.
TEST_F(CuttingBuildTest, FieldsAndProfilesTileTheDoorFace)
{
    struct TCase
    {
        const char *Name;
        std::vector<TCutSpec> Cuts;
        int Fields;
        int Profiles;
        // The panels' area and the profiles' length, both sides counted.
        double Area;
        double ProfileLength;
        // A frame profile 8 deep with the filling 3 in it: the cuts' profiles
        // stop 5 inside the box's edges.
        bool Framed = false;
    };
    const double W = 500, H = 1000;
    // A cut across split in N parts end to end, as the split tool leaves it.
    const auto inParts = [](int N) {
        std::vector<TCutSpec> parts;
        for (int k = 0; k < N; ++k)
            parts.push_back({double(k) / N, 0.5, double(k + 1) / N, 0.5});
        return parts;
    };
    const TCase cases[] = {
        {"no cuts", {}, 1, 0, W * H, 0},
        // Built as the one cut, also when each part is shorter than a sliver.
        {"one cut across in four parts", inParts(4), 2, 2, W * H - 2 * PanelSetBack * W, 2 * W},
        {"one cut across in twenty parts of 25", inParts(20), 2, 2, W * H - 2 * PanelSetBack * W, 2 * W},
        {"a cut of 25 is ignored", {{100, 500, 125, 500, 0, true}}, 1, 0, W * H, 0},
        {"one cut across", {{0, 0.5, 1, 0.5}}, 2, 2, W * H - 2 * PanelSetBack * W, 2 * W},
        // The vertical line runs through; the horizontal halves stop at its
        // profile.
        {"two crossing cuts of layer 0",
         {{0, 0.5, 1, 0.5}, {0.5, 0, 0.5, 1}},
         4,
         8,
         W * H - 2 * PanelSetBack * (W + H) + 4 * PanelSetBack * PanelSetBack,
         2 * (H + W - 2 * SepX1)},
        // Layer 1 stops at the layer-0 profile.
        {"a layer-1 cut across a layer-0 cut",
         {{0, 0.5, 1, 0.5}, {0.5, 0, 0.5, 1, 1}},
         4,
         6,
         W * H - 2 * PanelSetBack * (W + H) + 4 * PanelSetBack * PanelSetBack,
         2 * (W + H - 2 * SepX1)},
        {"a cut beyond the door is clipped", {{-0.5, 0.25, 1.5, 0.25}}, 2, 2, W * H - 2 * PanelSetBack * W, 2 * W},
        {"a cut of a negative layer is dropped", {{0, 0.5, 1, 0.5, -1}}, 1, 0, W * H, 0},
        {"one cut across a framed box", {{0, 0.5, 1, 0.5}}, 2, 2, W * H - 2 * PanelSetBack * W, 2 * (W - 2 * 5), true},
    };
    TParamFurnProfileEnd frame;
    frame.SetX1(20);
    frame.SetX2(8);
    frame.SetY1(30);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Redesign(1);
        for (const TCutSpec &cut : c.Cuts)
            AddCut(0, cut);
        ASSERT_TRUE(Build(1, c.Framed ? &frame : nullptr, 3));

        const std::vector<TFurnPanel *> fields = Fields(0);
        const std::vector<TExtrusionBody *> profiles = Profiles(0);
        ASSERT_EQ(int(fields.size()), c.Fields);
        ASSERT_EQ(int(profiles.size()), c.Profiles);
        double area = 0, panelVolume = 0;
        for (const TFurnPanel *p : fields) {
            EXPECT_EQ(p->MaterialName(), Glass.Name());
            EXPECT_DOUBLE_EQ(p->Thickness(), 4);
            area += ContourArea(p->Contour());
            panelVolume += meshcheck::MeshVolume({p});
            // Centred in the box's depth.
            const TRange3d b = WorldBox(p);
            EXPECT_NEAR(b.Min.z, 100, 1e-6);
            EXPECT_NEAR(b.Max.z, 104, 1e-6);
            EXPECT_GE(b.Min.x, -1e-6);
            EXPECT_LE(b.Max.x, W + 1e-6);
        }
        EXPECT_NEAR(area, c.Area, 1e-3);
        EXPECT_NEAR(panelVolume, 4 * c.Area, 1e-2);
        double length = 0, profileVolume = 0, section = 0;
        for (const TExtrusionBody *b : profiles) {
            length += b->Thickness();
            section = ContourArea(b->Contour());
            profileVolume += meshcheck::MeshVolume({b});
        }
        EXPECT_NEAR(length, c.ProfileLength, 1e-3);
        EXPECT_NEAR(profileVolume, section * c.ProfileLength, 1e-2);
        for (const TFurnPanel *p : fields)
            EXPECT_EQ(meshcheck::MeshWatertight({p}), "") << p->Name().toStdString();
        for (const TExtrusionBody *b : profiles)
            EXPECT_EQ(meshcheck::MeshWatertight({b}), "");
    }
}

// A layer-1 cut meeting a slanting layer-0 cut: its profiles stop on the
// layer-0 profile's side, cut along it, and never enter it.
TEST_F(CuttingBuildTest, HigherLayerProfilesAreMitredOnTheLowerOne)
{
    Design(1);
    // From (0, 300) to (500, 700), and the vertical x = 250.
    AddCut(0, {0, 0.3, 1, 0.7});
    AddCut(0, {0.5, 0, 0.5, 1, 1});
    ASSERT_TRUE(Build(1));
    EXPECT_EQ(Fields(0).size(), 4u);

    const T2DPoint a{0, 300}, d{500.0 / std::hypot(500, 400), 400.0 / std::hypot(500, 400)};
    auto fromSlant = [&](const TVector3d &v) { return std::abs(Cross2D(d, T2DPoint{v.x - a.x, v.y - a.y})); };
    int upper = 0;
    for (const TExtrusionBody *b : Profiles(0)) {
        const TRange3d box = WorldBox(b);
        if (box.Max.x - box.Min.x > 2 * SepX1 + 1e-3)
            continue;   // the slanting layer-0 profile
        ++upper;
        EXPECT_EQ(meshcheck::MeshWatertight({b}), "");
        double nearest = 1e9, yLow = 1e9, yHigh = -1e9;
        for (const T3DTriangle &t : meshcheck::WorldTriangles({b}))
            for (const TVector3d &v : {t.Vertex1, t.Vertex2, t.Vertex3}) {
                const double dist = fromSlant(v);
                nearest = std::min(nearest, dist);
                if (std::abs(dist - SepX1) < 1e-3) {
                    yLow = std::min(yLow, v.y);
                    yHigh = std::max(yHigh, v.y);
                }
            }
        EXPECT_NEAR(nearest, SepX1, 1e-3);
        // The end follows the slant across the profile's width.
        EXPECT_NEAR(yHigh - yLow, SepX1 * 400 / 500, 1e-3);
    }
    EXPECT_EQ(upper, 4);
}

// With mirroring, a two-door design fills four doors as layouts 0, 1, then 1
// and 0 mirrored, cuts and material grids alike.
TEST_F(CuttingBuildTest, DoorsBeyondTheDesignUseMirroredLayouts)
{
    Design(2);
    // Door 0: a cut at a quarter, board on its narrow left side; door 1: a
    // cut at three fifths, board on its wide left side.
    AddCut(0, {0.25, 0, 0.25, 1});
    Paint(0, 0, 0, 125, 1000, 1);
    AddCut(1, {0.6, 0, 0.6, 1});
    Paint(1, 0, 0, 300, 1000, 1);
    Builder.MirrorMissingDoors = true;
    ASSERT_TRUE(Build(4));

    struct TExpect
    {
        double CutX;
        // The material of the field left of the cut.
        const TTempFurnMaterial *Left;
    };
    const TExpect expect[] = {{125, &Board}, {300, &Board}, {200, &Glass}, {375, &Glass}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::vector<TFurnPanel *> fields = Fields(i);
        ASSERT_EQ(fields.size(), 2u);
        for (const TFurnPanel *p : fields) {
            const TRange3d b = WorldBox(p);
            const double x0 = b.Min.x - 500 * i, x1 = b.Max.x - 500 * i;
            const bool left = x0 < 1e-6;
            EXPECT_NEAR(left ? x1 : x0, left ? expect[i].CutX - PanelSetBack : expect[i].CutX + PanelSetBack, 1e-6);
            const TTempFurnMaterial *other = expect[i].Left == &Board ? &Glass : &Board;
            EXPECT_EQ(p->MaterialName(), (left ? expect[i].Left : other)->Name());
        }
    }
}

// Sealing profiles run inside every edge of a field whose thickness has a
// placed profile (a 4 mm glass takes the low one), the field itself set back
// by the sealing's depth; the editor shows the separating profiles as flat
// 160 thick panels and makes no sealing.
TEST_F(CuttingBuildTest, SealingProfilesAndTheEditorsStrips)
{
    struct TCase
    {
        const char *Name;
        bool ForEditor;
        bool LowSetup;
        int Compactors;
        int ProfileBodies;
        int ProfilePanels;
    };
    const TCase cases[] = {
        {"sealing placed", false, true, 8, 2, 0},
        {"sealing not placed", false, false, 0, 2, 0},
        {"editor", true, true, 0, 0, 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDesigner3D ds;
        TDoorParamsCutting params;
        params.Doors()->SetSize(1);
        params.Materials()->AddMaterial(&Glass);
        T2DElemList all;
        all.AddRectangle(0, 0, 500, 1000);
        params.Doors()->GetDoor(0)->ApplyMaterial(all, 0);
        auto cut = std::make_unique<TDoorParamsCuttingDoorCut>();
        cut->Y1 = cut->Y2 = 0.5;
        cut->X2 = 1;
        params.Doors()->GetDoor(0)->Cuts().push_back(std::move(cut));

        TAdvCuttingParams cp;
        cp.Name_Panel_Insert = QStringLiteral("Поле");
        cp.Name_Profile_Separate = QStringLiteral("Разделитель");
        cp.Name_Profile_Compactor = QStringLiteral("Уплотнитель");
        TParamFurnProfileEnd sep, seal;
        sep.SetX1(11);
        sep.SetX2(10);
        sep.SetY1(15);
        seal.SetX1(3);
        seal.SetX2(2);
        seal.SetY1(5);
        cp.SetProfile_Separator(&sep);
        cp.SetProfile_Low(&seal);
        cp.Profile_Low_Setup = c.LowSetup;
        TDoorParamsCombo frame;
        frame.CuttingParams()->Assign(&cp);

        TFurnDoorCutting b;
        b.ParamsBase = &params;
        b.SetOwner(ds.Model());
        b.SetFrameFilling(&frame, false);
        b.ForEditor = c.ForEditor;
        b.ForPreview = c.ForEditor;
        TAnimBlock3D *block = b.MakeDoor(TRange3d{{0, 0, 0}, {500, 1000, 4}}, 0, nullptr);
        ASSERT_NE(block, nullptr);
        int bodies = 0, strips = 0, fields = 0;
        std::vector<double> sealLengths;
        double fieldArea = 0;
        for (int i = 0; i < block->Count(); ++i) {
            const TObject3D *o = block->GetObjectByIndex(i);
            bodies += o->Name() == cp.Name_Profile_Separate;
            if (o->Name() == cp.Name_Panel_Insert) {
                ++fields;
                fieldArea += ContourArea(static_cast<const TFurnPanel *>(o)->Contour());
            }
            if (o->Name() == cp.Name_Profile_Compactor)
                sealLengths.push_back(static_cast<const TExtrusionBody *>(o)->Thickness());
            if (o->Name() == QStringLiteral("ProfilePanel")) {
                ++strips;
                const auto *p = static_cast<const TFurnPanel *>(o);
                EXPECT_DOUBLE_EQ(p->Thickness(), 160);
                EXPECT_EQ(p->MaterialName(), QStringLiteral("ДСП бук 16"));
                EXPECT_NEAR(ContourArea(p->Contour()), 500 * 11, 1e-6);
            }
        }
        EXPECT_EQ(fields, 2);
        EXPECT_EQ(bodies, c.ProfileBodies);
        EXPECT_EQ(strips, c.ProfilePanels);
        ASSERT_EQ(int(sealLengths.size()), c.Compactors);
        // Fields 1 inside the door's edges and 2 from the cut with a sealing
        // profile (the editor's too), each sealed 2 further in: 494 across,
        // 493 up.
        std::sort(sealLengths.begin(), sealLengths.end());
        for (size_t i = 0; i < sealLengths.size(); ++i)
            EXPECT_NEAR(sealLengths[i], i < 4 ? 493 : 494, 1e-6);
        EXPECT_NEAR(fieldArea, c.LowSetup ? 2 * 498.0 * 497.0 : 500.0 * 1000 - 2 * 500, 1e-6);
    }
}

// The first report may cancel before anything is built; otherwise each box
// gets its door and the last report closes the build.
TEST_F(CuttingBuildTest, ReportsAndCancel)
{
    Design(1);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        M->Clear();
        Reports.clear();
        Builder.GabaritsDoors().Clear();
        Builder.ParamsBase = &Params;
        Builder.SetOwner(M);
        Builder.OnProgress = [&](double Progress, bool &Cancel, const QString &Info) {
            Reports.push_back({Progress, Info});
            Cancel = cancel;
        };
        Builder.GabaritsDoors().CalcDoorsGabarits(TRange3d{{0, 0, 0}, {1000, 1000, 4}}, 2, 4);
        EXPECT_EQ(Builder.Make(), !cancel);
        ASSERT_EQ(Reports.size(), cancel ? 1u : 2u);
        EXPECT_EQ(Reports[0].Info, QStringLiteral("Создание боковых панелей"));
        EXPECT_EQ(Reports[0].Progress, 0);
        EXPECT_EQ(Builder.Owner()->Count(), cancel ? 0 : 2);
        if (!cancel) {
            EXPECT_EQ(Reports[1].Info, QStringLiteral("Дверь создана"));
            EXPECT_EQ(Reports[1].Progress, 100);
        }
    }
}

// The door maker previews a cutting design through the registered builder;
// the preview window's copy of the built model holds the same bodies.
TEST_F(CuttingBuildTest, PreviewBuildsCuttingDoorsThatSurviveTheHandOverCopy)
{
    Design(2);
    AddCut(0, {0, 0.5, 1, 0.5});
    AddCut(0, {0.5, 0, 0.5, 1});
    AddCut(1, {0, 0.3, 1, 0.7});
    AddCut(1, {0.5, 0, 0.5, 1, 1});
    ASSERT_NE(TDoorsMaker::BuilderClass(TDrParamsCustom::dptDoorCutting), nullptr);
    TDoorsMaker maker;
    maker.Owner = M;
    maker.ParamsCutting = &Params;
    ASSERT_TRUE(maker.MakeDoorsPreview(TRange3d{{0, 0, 0}, {1000, 1000, 500}}));

    auto census = [](const T3DObjectList *Root, int &Panels, int &Bodies, double &Volume) {
        Panels = Bodies = 0;
        std::vector<const TTriMesh *> meshes;
        for (TObject3D *o : Root->Enumerate(TFurnPanel::StaticClass())) {
            ++Panels;
            meshes.push_back(static_cast<const TTriMesh *>(o));
        }
        for (TObject3D *o : Root->Enumerate(TExtrusionBody::StaticClass())) {
            ++Bodies;
            meshes.push_back(static_cast<const TTriMesh *>(o));
        }
        Volume = meshcheck::MeshVolume(meshes);
    };
    int panels = 0, bodies = 0;
    double volume = 0;
    census(M, panels, bodies, volume);
    EXPECT_EQ(panels, 8);
    EXPECT_EQ(bodies, 8 + 6);
    EXPECT_GT(volume, 0);

    TDesigner3D view;
    RegisterFurnitureClasses();
    {
        TXBS3D doc(&view);
        TList3D list;
        for (int i = 0; i < M->Count(); ++i)
            list.Add(M->GetObjectByIndex(i));
        doc.SaveList(&list, doc.ModelNode());
        doc.LoadList(doc.ModelNode(), view.Model());
    }
    view.Model()->Build();
    int copiedPanels = 0, copiedBodies = 0;
    double copiedVolume = 0;
    census(view.Model(), copiedPanels, copiedBodies, copiedVolume);
    EXPECT_EQ(copiedPanels, panels);
    EXPECT_EQ(copiedBodies, bodies);
    EXPECT_NEAR(copiedVolume, volume, 1e-6 * volume);
}

// A box with no width or no height (a niche squeezed to nothing) gives its
// door block and no field, even with cuts and the shared layout's own door.
TEST_F(CuttingBuildTest, BoxesOfNoSizeGiveNoFields)
{
    Design(1);
    AddCut(0, {0, 0, 1, 1});
    AddCut(0, {0, 1, 1, 0, 5});
    Builder.ParamsBase = &Params;
    Builder.SetOwner(M);
    for (const TRange3d &box : {TRange3d{{0, 0, 0}, {0, 1000, 4}}, TRange3d{{0, 0, 0}, {500, 0, 4}}}) {
        SCOPED_TRACE(box.Width());
        for (const int index : {0, -1}) {
            TAnimBlock3D *block = Builder.MakeDoor(box, index, nullptr);
            ASSERT_NE(block, nullptr);
            for (int i = 0; i < block->Count(); ++i)
                EXPECT_NE(block->GetObjectByIndex(i)->Name(), QStringLiteral("NAME_INSERT"));
        }
    }
}

// The shared layout is drawn over the whole row: its cuts cross every door
// they reach, at their place in the row.
TEST_F(CuttingBuildTest, TheSharedLayoutRunsAcrossTheRow)
{
    Design(2);
    AddCut(-1, {0, 0.5, 1, 0.5});
    AddCut(-1, {0.75, 0, 0.75, 1});
    ASSERT_TRUE(Build(2));
    EXPECT_EQ(Fields(0).size(), 2u);
    ASSERT_EQ(Fields(1).size(), 4u);
    // Door 1's vertical profiles stand on either side of x = 750 of the row.
    int vertical = 0;
    for (const TExtrusionBody *b : Profiles(1)) {
        const TRange3d box = WorldBox(b);
        if (box.Height() < 400)
            continue;
        ++vertical;
        EXPECT_NEAR(std::min(std::abs(box.Min.x - 750), std::abs(box.Max.x - 750)), 0, 1e-6);
        EXPECT_NEAR(box.Width(), SepX1, 1e-6);
    }
    EXPECT_EQ(vertical, 4);
}

// A field on cells of no material, or of an index the design has no
// material for (a damaged file), is made of the design's default material.
// Two crossing diagonals, one of them split in parts: the door keeps its four
// triangles in their materials (glass left and right, board top and bottom),
// where the parts once parted nothing and the door came out in one material.
TEST_F(CuttingBuildTest, ASplitDiagonalKeepsItsFieldsAndTheirMaterials)
{
    for (const int parts : {1, 10, 100}) {
        SCOPED_TRACE(parts);
        Redesign(1);
        TDoorParamsCuttingDoor *door = Params.Doors()->GetDoor(0);
        door->ApplyMaterial(std::vector<T2DPoint>{{0, 0}, {500, 0}, {250, 500}}, 1);
        door->ApplyMaterial(std::vector<T2DPoint>{{0, 1000}, {250, 500}, {500, 1000}}, 1);
        AddCut(0, {0, 1, 1, 0});
        for (int k = 0; k < parts; ++k)
            AddCut(0, {double(k) / parts, double(k) / parts, double(k + 1) / parts, double(k + 1) / parts});
        ASSERT_TRUE(Build(1));
        std::map<QString, int> byMaterial;
        for (const TFurnPanel *p : Fields(0))
            ++byMaterial[p->MaterialName()];
        EXPECT_EQ(byMaterial, (std::map<QString, int>{{Glass.Name(), 2}, {Board.Name(), 2}}));
    }
}

TEST_F(CuttingBuildTest, FieldsWithoutAMaterialTakeTheDefault)
{
    for (const uint8_t value : {TDoorParamsCuttingDoor::NoCuttingMaterial, uint8_t(9)}) {
        SCOPED_TRACE(int(value));
        Redesign(1);
        Paint(0, 0, 0, 500, 1000, value);
        ASSERT_TRUE(Build(1));
        const std::vector<TFurnPanel *> fields = Fields(0);
        ASSERT_EQ(fields.size(), 1u);
        const TDoorMaterialCustom *d = Params.Materials()->DefaultMaterial();
        EXPECT_EQ(fields[0]->MaterialName(), d->MaterialName());
        EXPECT_DOUBLE_EQ(fields[0]->Thickness(), d->Thickness());
    }
}

// Ends in millimetres are those of the reference door the editor draws on:
// built into doors of another size they land where the same ends given as
// fractions do, at the row's edge and inside it, on the shared layout and on
// a door's own, and every door gets the editor's fields with their materials
// (upper halves glass, lower halves board).
TEST_F(CuttingBuildTest, EndsInMillimetresLandWhereTheirFractionsDo)
{
    struct TCase
    {
        const char *Name;
        int Door;
        TCutSpec Fraction, MM;
        // The fields of each of the three doors, as the editor splits them.
        int Fields[3];
    };
    const TCase cases[] = {
        {"across the row to its right edge", -1, {0, 0.5, 1, 0.5}, {0, 500, 1500, 500, 0, true}, {2, 2, 2}},
        {"across the row to a door's edge", -1, {0, 0.5, 2.0 / 3, 0.5}, {0, 500, 1000, 500, 0, true}, {2, 2, 1}},
        {"ending inside the last door", -1, {0, 0.5, 5.0 / 6, 0.5}, {0, 500, 1250, 500, 0, true}, {2, 2, 1}},
        {"across one door", 1, {0, 0.5, 1, 0.5}, {0, 500, 500, 500, 0, true}, {1, 2, 1}},
        {"inside one door", 1, {0.5, 0.25, 0.5, 0.75}, {250, 250, 250, 750, 0, true}, {1, 1, 1}},
    };
    // The niche's doors are 800 x 1600, the reference ones 500 x 1000.
    const double BoxW = 800, BoxH = 1600;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::vector<std::pair<double, QString>>> built[2];
        for (int variant = 0; variant < 2; ++variant) {
            M->Clear();
            Params.Doors()->SetSize(0);
            Params.Materials()->Clear();
            Builder.GabaritsDoors().Clear();
            Params.Doors()->DoorAll()->Cuts().clear();
            Design(3);
            for (int d = 0; d < 3; ++d)
                Paint(d, 0, 0, 500, 500, 1);
            AddCut(c.Door, variant == 0 ? c.Fraction : c.MM);
            ASSERT_TRUE(Build(3, nullptr, 0, BoxW, BoxH));
            for (int d = 0; d < 3; ++d) {
                std::vector<std::pair<double, QString>> fields;
                for (const TFurnPanel *f : Fields(d))
                    fields.push_back({std::round(WorldBox(f).Center().y), f->MaterialName()});
                std::sort(fields.begin(), fields.end());
                EXPECT_EQ(int(fields.size()), c.Fields[d]) << "door " << d << (variant ? " in mm" : "");
                if (fields.size() == 2) {
                    EXPECT_EQ(fields[0].second, Board.Name());
                    EXPECT_EQ(fields[1].second, Glass.Name());
                }
                built[variant].push_back(fields);
            }
        }
        EXPECT_EQ(built[0], built[1]);
    }
}

namespace {

// The part of the convex polygon APoly at distance ADist or more on the side
// ASide (+1 left, -1 right) of the line through A and B.
std::vector<T2DPoint> ClipBySide(const std::vector<T2DPoint> &APoly, const T2DPoint &A, const T2DPoint &B, int ASide,
                                 double ADist)
{
    const double len = std::hypot(B.x - A.x, B.y - A.y);
    auto f = [&](const T2DPoint &p) { return ASide * Cross2D(B - A, p - A) / len - ADist; };
    std::vector<T2DPoint> r;
    for (size_t i = 0; i < APoly.size(); ++i) {
        const T2DPoint &p = APoly[i], &q = APoly[(i + 1) % APoly.size()];
        const double fp = f(p), fq = f(q);
        if (fp >= 0)
            r.push_back(p);
        if ((fp < 0) != (fq < 0))
            r.push_back(p + (q - p) * (fp / (fp - fq)));
    }
    return r;
}

// The closed polygon P as lines added to AList.
void AddOutline(T2DElemList &AList, const std::vector<T2DPoint> &P)
{
    for (size_t k = 0; k < P.size(); ++k)
        AList.AddLine(P[k], P[(k + 1) % P.size()]);
}

double PolygonArea(const std::vector<T2DPoint> &P)
{
    T2DElemList l;
    AddOutline(l, P);
    return furntest::SignedArea(l);
}

} // namespace

// Cuts from edge to edge that make fields touching only at a corner (crossing
// diagonals, cuts meeting at a point of the door's edge, at its corner or at
// its middle, several through one point): every field is the part of the
// door between its cut lines stopped 1 short of each, with the material
// painted on it, and nothing else is built. Neighbours across a cut get
// different materials, so a field taken for its neighbour's shows.
TEST_F(CuttingBuildTest, FieldsTouchingAtACornerAreBuiltApart)
{
    struct TCase
    {
        const char *Name;
        std::vector<TCutSpec> Cuts;
        // The lines the fields lie between, when the cuts are parts of them.
        std::vector<TCutSpec> Lines = {};
    };
    const double W = 500, H = 1000;
    const std::vector<TCutSpec> diagonals{{0, 0, 1, 1}, {1, 0, 0, 1}};
    const TCase cases[] = {
        {"two diagonals crossing", diagonals},
        {"a V from a point of the bottom edge", {{0.5, 0, 0, 1}, {0.5, 0, 1, 1}}},
        {"corners cut off, meeting on the bottom edge", {{0, 0.5, 0.5, 0}, {0.5, 0, 1, 0.5}}},
        {"a diamond on the edges' middles", {{0.5, 0, 1, 0.5}, {1, 0.5, 0.5, 1}, {0.5, 1, 0, 0.5}, {0, 0.5, 0.5, 0}}},
        {"a fan from a corner", {{0, 0, 1, 0.6}, {0, 0, 0.3, 1}, {0, 0, 1, 1}}},
        {"three cuts through one point", {{0, 0, 1, 1}, {1, 0, 0, 1}, {0.5, 0, 0.5, 1}}},
        {"cuts drawn the other way", {{1, 1, 0, 0}, {0, 1, 1, 0}, {0.5, 1, 0.5, 0}}},
        {"the diagonals as four cuts from the middle",
         {{0.5, 0.5, 0, 0}, {0.5, 0.5, 1, 0}, {0.5, 0.5, 1, 1}, {0.5, 0.5, 0, 1}},
         diagonals},
        {"the diagonals as four cuts to the middle",
         {{0, 0, 0.5, 0.5}, {1, 0, 0.5, 0.5}, {1, 1, 0.5, 0.5}, {0, 1, 0.5, 0.5}},
         diagonals},
        {"a cross as four cuts from the middle",
         {{0.5, 0.5, 0, 0.5}, {0.5, 0.5, 1, 0.5}, {0.5, 0.5, 0.5, 0}, {0.5, 0.5, 0.5, 1}},
         {{0, 0.5, 1, 0.5}, {0.5, 0, 0.5, 1}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Redesign(1);
        // The cells of the lines, each stopped 1 short of every line, and
        // painted glass or board by the parity of the lines it lies left of.
        struct TField
        {
            std::vector<T2DPoint> Poly;
            QString Material;
            int Built = 0;
        };
        std::vector<TField> expected;
        const std::vector<TCutSpec> &lines = c.Lines.empty() ? c.Cuts : c.Lines;
        const size_t n = lines.size();
        for (unsigned sides = 0; sides < (1u << n); ++sides) {
            std::vector<T2DPoint> poly{{0, 0}, {W, 0}, {W, H}, {0, H}};
            for (size_t i = 0; i < n && !poly.empty(); ++i) {
                const TCutSpec &s = lines[i];
                poly = ClipBySide(poly, {s.X1 * W, s.Y1 * H}, {s.X2 * W, s.Y2 * H}, (sides >> i) & 1 ? 1 : -1,
                                  PanelSetBack);
            }
            if (poly.size() < 3 || PolygonArea(poly) < 1)
                continue;
            const uint8_t mat = uint8_t(std::popcount(sides) % 2);
            Params.Doors()->GetDoor(0)->ApplyMaterial(poly, mat);
            expected.push_back({poly, mat ? Board.Name() : Glass.Name()});
        }
        for (const TCutSpec &cut : c.Cuts)
            AddCut(0, cut);
        ASSERT_TRUE(Build(1));

        double builtArea = 0, expectedArea = 0;
        for (const TField &f : expected)
            expectedArea += PolygonArea(f.Poly);
        for (const TFurnPanel *p : Fields(0)) {
            const double area = ContourArea(p->Contour());
            builtArea += area;
            // The mean of its corners lies inside a convex field.
            T2DPoint mid{0, 0};
            int corners = 0;
            for (const T2DElement *e : p->Contour())
                if (e->IsLine()) {
                    mid = mid + e->AsLine().Pos1;
                    ++corners;
                }
            ASSERT_GT(corners, 2);
            mid = mid * (1.0 / corners) + T2DPoint{p->PositionX(), p->PositionY()};
            TField *match = nullptr;
            for (TField &f : expected) {
                T2DElemList l;
                AddOutline(l, f.Poly);
                if (l.IsPointInside(mid))
                    match = &f;
            }
            ASSERT_NE(match, nullptr) << "a field round (" << mid.x << ", " << mid.y << ") of " << area;
            ++match->Built;
            EXPECT_NEAR(area, PolygonArea(match->Poly), 1e-3) << "round (" << mid.x << ", " << mid.y << ")";
            EXPECT_EQ(p->MaterialName(), match->Material) << "round (" << mid.x << ", " << mid.y << ")";
            EXPECT_EQ(meshcheck::MeshWatertight({p}), "");
        }
        for (const TField &f : expected)
            EXPECT_EQ(f.Built, 1) << "the field of " << PolygonArea(f.Poly);
        EXPECT_NEAR(builtArea, expectedArea, 1e-2);
    }
}

// Strips whose remainder is fields touching at a corner, the strips drawn
// either way round and listed in either order: each field is its own outer
// contour, never one contour through the corner or a hole in another.
TEST(CuttingFields, FieldsTouchingAtACornerComeApart)
{
    struct TCase
    {
        const char *Name;
        // Strips as polygons on the door 500 x 1000.
        std::vector<std::vector<T2DPoint>> Strips;
        std::vector<double> Fields;
    };
    const TCase cases[] = {
        {"two quarters across",
         {{{0, 500}, {250, 500}, {250, 1000}, {0, 1000}}, {{250, 0}, {500, 0}, {500, 500}, {250, 500}}},
         {125000, 125000}},
        {"two corners meeting on the edge", {{{250, 0}, {500, 500}, {500, 1000}, {0, 1000}, {0, 500}}}, {62500, 62500}},
        {"three strips meeting where two fields touch",
         {{{0, 400}, {250, 400}, {250, 1000}, {0, 1000}},
          {{250, 0}, {500, 0}, {500, 400}, {250, 400}},
          {{250, 400}, {500, 400}, {500, 700}}},
         {100000, 112500}},
    };
    for (const TCase &c : cases)
        for (int variant = 0; variant < 8; ++variant) {
            SCOPED_TRACE(::testing::Message() << c.Name << ", variant " << variant);
            std::vector<T2DElemList> lists(c.Strips.size());
            for (size_t i = 0; i < c.Strips.size(); ++i) {
                std::vector<T2DPoint> p = c.Strips[i];
                if (variant >> i & 1)
                    std::reverse(p.begin(), p.end());
                AddOutline(lists[i], p);
            }
            std::vector<const T2DElemList *> strips;
            for (const T2DElemList &l : lists)
                strips.push_back(&l);
            if (variant & 4)
                std::reverse(strips.begin(), strips.end());
            TContoursList fields;
            TFurnDoorCutting::CuttingFields(500, 1000, strips, fields);
            std::vector<double> areas;
            for (int i = 0; i < fields.Count(); ++i) {
                EXPECT_EQ(fields.Contour(i)->Level(), 0);
                areas.push_back(std::abs(furntest::SignedArea(*fields.Contour(i))));
            }
            std::sort(areas.begin(), areas.end());
            ASSERT_EQ(areas.size(), c.Fields.size());
            for (size_t i = 0; i < areas.size(); ++i)
                EXPECT_NEAR(areas[i], c.Fields[i], 1e-3);
        }
}
