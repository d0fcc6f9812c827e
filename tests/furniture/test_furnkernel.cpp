// The panel built through the external solid kernel, against the recording
// fake library beside the tests: what the panel tells the kernel's panel
// builder, and how the face groups of the solid come back as typed lists.
#include "FurnTestUtil.h"

#include "geometry/ContourOffset2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"

#include "../kernel3d/fakes/FakeSundrelAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Fixture for panels built through the recording fake. The panel passes its TElemButtInfo records
// to the kernel as plain pointers, and the log keeps those pointers. Rec reads one back, while
// FaceIndex and ListOf use the order of the logged calls to find the triangle list that came from
// a record. The log and the failure switches live in the fake library, outside the fixture, so
// SetUp has to reset both.
class KernelPanels : public FurnTest
{
protected:
    void SetUp() override
    {
        DS.SetC3D(true);
        // SetC3D may not take effect, so the setting is read back and the test stops here with the
        // kernel's error text; without the kernel the log would stay empty.
        ASSERT_TRUE(DS.C3D()) << C3DErrorText().toStdString();
        Log().clear();
        TearDown();
        P = NewPanel();
        P->SetMaterialName(QStringLiteral("Oak"));
    }
    void TearDown() override
    {
        FakeStats()->NoPanelBuilder = false;
        FakeStats()->NoPanelSolid = false;
        FakeStats()->PanelSolidFails = false;
    }

    static std::vector<TFakePanelCall> &Log() { return FakePanelLog()->Calls; }
    // The calls whose name starts with Prefix.
    static std::vector<TFakePanelCall> Calls(const std::string &Prefix)
    {
        // This is a plain prefix match, so "Cut" also brings "Cut0.Section.Line"; tests that count
        // operations filter again for Op equal to "Cut". The result holds copies, which outlive a
        // later clear of the log.
        std::vector<TFakePanelCall> r;
        for (const TFakePanelCall &c : Log())
            if (c.Op.rfind(Prefix, 0) == 0)
                r.push_back(c);
        return r;
    }
    // No check is made: Data must be a non-null record pointer from the log, and the panel must
    // still hold the record.
    static const TElemButtInfo &Rec(void *Data) { return *static_cast<const TElemButtInfo *>(Data); }
    TMaterial *Mt(const char *Name) { return DS.MtList()->AddMaterial(QString::fromUtf8(Name)); }

    // The triangle list made for a record.
    TTriangleList *ListOf(const TElemButtInfo *R)
    {
        // The fake makes one face group per record, in the order given, each
        // triangle at z = its group's index.
        for (int i = 0; i < P->TriListsCount(); ++i) {
            TTriangleList *l = P->GetTriList(i);
            // Empty lists are skipped before triangle 0 is read. A record that was not logged has
            // index -1, which matches no group, so the result is null.
            if (l->Count() && FaceIndex(R) == int(l->GetTriangle(0).Vertex1.z))
                return l;
        }
        return nullptr;
    }
    // Rebuilds the order of the fake's face groups from the log. A layer, cut or outline record
    // takes its place at its first mention, while Faces adds its two outright. With two layers,
    // two faces and four edges, the layers get 0 and 1, the faces 2 and 3, the edges 4 to 7.
    int FaceIndex(const TElemButtInfo *R)
    {
        std::vector<void *> order;
        for (const TFakePanelCall &c : Log()) {
            const bool keeps = c.Op == "Layer" || c.Op == "Cut" || c.Op.rfind("Outline.", 0) == 0;
            if (c.Op == "Faces") {
                order.push_back(c.Data);
                order.push_back(c.Data2);
            } else if (keeps && c.Data && std::find(order.begin(), order.end(), c.Data) == order.end()) {
                order.push_back(c.Data);
            }
        }
        const auto it = std::find(order.begin(), order.end(), static_cast<const void *>(R));
        return it == order.end() ? -1 : int(it - order.begin());
    }

    TFurnPanel *P = nullptr;
};

} // namespace

TEST_F(KernelPanels, LayersFacesAndOutlineGoToTheKernelAndComeBackTyped)
{
    TFurnPlastic *front = P->Plastics().Add();
    front->SetMaterial(QStringLiteral("Front"));
    front->SetThickness(0.5);
    TFurnPlastic *back = P->Plastics().Add();
    back->SetMaterial(QStringLiteral("Back"));
    back->SetSide(fpfBack);
    back->SetThickness(0.3);
    // No layer of its own, but the outermost front covering.
    TFurnPlastic *film = P->Plastics().Add();
    film->SetMaterial(QStringLiteral("Film"));
    TFurnButt *band = P->Butts().Add();
    band->SetElemIndex(2);
    band->SetThickness(2);
    band->SetMaterial(QStringLiteral("Edge"));
    P->Build();

    // The heights follow the layers: 0 - 0.3 at the back and 16 + 0.5 at the front. The film has
    // no thickness and adds nothing.
    EXPECT_EQ(P->LowZ(), -0.3);
    EXPECT_EQ(P->HighZ(), 16.5);
    std::vector<std::string> ops;
    for (const TFakePanelCall &c : Log())
        ops.push_back(c.Op);
    // The film causes no Layer call, so there are two; both come before Faces, and the outline
    // follows with one line per edge of the rectangle.
    const std::vector<std::string> expected = {"Thickness",     "Layer",        "Layer",        "Faces",
                                               "Outline.Begin", "Outline.Line", "Outline.Line", "Outline.Line",
                                               "Outline.Line",  "Outline.End",  "CreateSolid"};
    EXPECT_EQ(ops, expected);
    EXPECT_EQ(Log()[0].V, 16);
    EXPECT_TRUE(Log()[0].Flag);
    EXPECT_DOUBLE_EQ(Log()[1].V, 0.5);
    EXPECT_TRUE(Log()[1].Flag);
    EXPECT_EQ(Rec(Log()[1].Data).Plastic, 1);
    EXPECT_DOUBLE_EQ(Log()[2].V, 0.3);
    EXPECT_FALSE(Log()[2].Flag);
    EXPECT_EQ(Rec(Log()[2].Data).Plastic, 2);
    const TElemButtInfo &frontFace = Rec(Log()[3].Data), &backFace = Rec(Log()[3].Data2);
    // The faces carry -10 and -11 instead of a covering's number, so the covering shows through
    // the material: Film lies outermost in front, Back is the sole one behind.
    EXPECT_EQ(frontFace.Plastic, -10);
    EXPECT_EQ(frontFace.Material, Mt("Film"));
    EXPECT_EQ(backFace.Plastic, -11);
    EXPECT_EQ(backFace.Material, Mt("Back"));
    EXPECT_TRUE(Log()[4].Flag);
    // The banded edge has moved out by the band.
    bool banded = false;
    for (const TFakePanelCall &c : Calls("Outline.Line")) {
        const TElemButtInfo &r = Rec(c.Data);
        if (r.ElemIndex == 2) {
            banded = true;
            EXPECT_NEAR(c.P[0].y, 402, 1e-9);
            EXPECT_EQ(r.Butt, band);
        }
    }
    // Guards against a loop that met no record for element 2 and so checked nothing about the
    // band.
    EXPECT_TRUE(banded);
    EXPECT_EQ(FakeStats()->BuildUID, P->UID());

    // The solid's face groups: faces, side walls of the layers and of the
    // outline, each with its material and source.
    auto *f = dynamic_cast<TFurnPanelFace *>(ListOf(&frontFace));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Side, fpfFront);
    EXPECT_EQ(f->Plastic, film);
    EXPECT_EQ(f->SourceObject(), film);
    EXPECT_EQ(f->Material(), Mt("Film"));
    auto *b = dynamic_cast<TFurnPanelFace *>(ListOf(&backFace));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Side, fpfBack);
    EXPECT_EQ(b->Plastic, back);
    // The covering is the same as for the back face, but this is the wall around the layer's
    // thickness, hence a side and not a face.
    auto *layer = dynamic_cast<TFurnPanelSide *>(ListOf(&Rec(Log()[2].Data)));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->SourceObject(), back);
    EXPECT_EQ(layer->Material(), Mt("Back"));
    for (const TFakePanelCall &c : Calls("Outline.Line")) {
        auto *side = dynamic_cast<TFurnPanelSide *>(ListOf(&Rec(c.Data)));
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->ElemIndex, Rec(c.Data).ElemIndex);
        EXPECT_EQ(side->SourceObject(), Rec(c.Data).ElemIndex == 2 ? band : nullptr);
    }
}

TEST_F(KernelPanels, CutsGoToTheKernelAndAddedCutsAreAdded)
{
    TFurnCut *pocket = P->Cuts().Add();
    pocket->SetCutType(fctExtrusion);
    pocket->SetThickness(-5);
    pocket->Contour().AddRectangle(T2DPoint{100, 100}, T2DPoint{200, 150});
    TFurnCut *groove = P->Cuts().Add();
    groove->Contour().AddRectangle(T2DPoint{-2, 12}, T2DPoint{2, 17});
    // Two runs that do not meet: two operations.
    groove->Trajectory().AddLine(50, 50, 250, 50);
    groove->Trajectory().AddLine(300, 50, 500, 50);
    TFurnCut *bead = P->Cuts().Add();
    bead->SetName(QStringLiteral("Bead"));
    bead->SetCutMode(fcmAdd);
    bead->Contour().AddRectangle(T2DPoint{-3, 16}, T2DPoint{3, 20});
    bead->Trajectory().AddLine(50, 300, 550, 300);
    P->Build();

    const std::vector<TFakePanelCall> cuts = Calls("Cut");
    std::vector<TFakePanelCall> ops;
    for (const TFakePanelCall &c : cuts)
        if (c.Op == "Cut")
            ops.push_back(c);
    // One pocket, two runs of the groove and one bead make 4. The position in ops matches the
    // number in the call names, "Cut0." to "Cut3.", while the record's Cut counts the panel's cuts
    // from 1, so both groove runs carry 2.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_FALSE(ops[0].Flag);
    EXPECT_EQ(Rec(ops[0].Data).Cut, 1);
    EXPECT_EQ(Rec(ops[0].Data).Material, P->Material());
    EXPECT_EQ(Calls("Cut0.Section.Line").size(), 4u);
    ASSERT_EQ(Calls("Cut0.Depth").size(), 1u);
    // Without a trajectory the cut's thickness goes over as the depth, sign kept.
    EXPECT_EQ(Calls("Cut0.Depth")[0].V, -5);
    EXPECT_TRUE(Calls("Cut0.Trajectory").empty());
    for (int k : {1, 2}) {
        EXPECT_FALSE(ops[size_t(k)].Flag);
        EXPECT_EQ(Rec(ops[size_t(k)].Data).Cut, 2);
        const auto path = Calls("Cut" + std::to_string(k) + ".Trajectory.Line");
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path[0].P[0].x, k == 1 ? 50 : 300);
        EXPECT_EQ(path[0].Data, nullptr);
        EXPECT_EQ(Calls("Cut" + std::to_string(k) + ".Section.Begin").size(), 1u);
    }
    // An added cut is added, with the material its name gives.
    EXPECT_TRUE(ops[3].Flag);
    EXPECT_EQ(Rec(ops[3].Data).Material, Mt("Bead"));

    TTriangleList *l = ListOf(&Rec(ops[3].Data));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(dynamic_cast<TFurnPanelSide *>(l), nullptr);
    EXPECT_EQ(dynamic_cast<TFurnPanelFace *>(l), nullptr);
    EXPECT_EQ(l->SourceObject(), bead);
    EXPECT_EQ(l->Material(), Mt("Bead"));
}

TEST_F(KernelPanels, PlankEndCutStaysBoundAndFollowsItsEdge)
{
    TFurnCut *cut = P->Cuts().Add();
    cut->SetCutType(fctPlankEnd);
    cut->SetIndexOfPanelElem(1);
    cut->Contour().AddRectangle(T2DPoint{-1, 4}, T2DPoint{1, 12});
    // Built, then narrowed (which builds again).
    for (const double width : {600.0, 500.0}) {
        SCOPED_TRACE(width);
        // Drops the calls of the previous build, or the single trajectory expected below would be
        // found twice.
        Log().clear();
        if (width == 600)
            P->Build();
        else
            P->SetContourWidth(width);
        EXPECT_EQ(cut->CutType(), fctPlankEnd);
        EXPECT_EQ(cut->IndexOfPanelElem(), 1);
        ASSERT_EQ(cut->Trajectory().Count(), 1);
        const T2DLine &path = cut->Trajectory().First()->AsLine();
        // Element 1 is the right edge, so the path sits at x = width: 600 first, 500 after
        // narrowing.
        EXPECT_EQ(std::min(path.Pos1.x, path.Pos2.x), width);
        EXPECT_EQ(std::max(path.Pos1.y, path.Pos2.y), 400);
        // The panel lies on the path's left.
        T2DPoint probe;
        // A step of 1 off the path's middle should land inside the contour; a path run backwards
        // would put the probe outside.
        OffsetMidPoint(path, probe, 1);
        EXPECT_TRUE(P->Contour().IsPointInside(probe));
        const auto sent = Calls("Cut0.Trajectory.Line");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].P[0].x, width);
    }
}

TEST_F(KernelPanels, BendLineRunsOnAsFarAsTheBandsReach)
{
    for (const bool fromBack : {false, true}) {
        SCOPED_TRACE(fromBack);
        Log().clear();
        T2DElemList line;
        line.AddLine(0, 0, 300, 0);
        // A quarter circle around (300, 100) with radius 100, counter-clockwise from (300, 0) to
        // (400, 100), so the bend line ends heading straight up.
        line.AddArc(T2DPoint{300, 0}, T2DPoint{400, 100}, T2DPoint{300, 100}, true);
        P->SetBentContour(&line);
        P->SetBent(true);
        P->SetBentDirection(fromBack ? fpfBack : fpfFront);
        // The panel is reused for the second round; without this its bands would pile up to four.
        P->Butts().Clear();
        // Bands on the left (element 3) and the right (element 1) edges.
        TFurnButt *left = P->Butts().Add();
        left->SetElemIndex(3);
        left->SetThickness(2);
        TFurnButt *right = P->Butts().Add();
        right->SetElemIndex(1);
        right->SetThickness(3);
        P->Build();

        EXPECT_EQ(Log()[0].Flag, !fromBack);
        EXPECT_EQ(Calls("BendFromBack").size(), fromBack ? 1u : 0u);
        const auto lines = Calls("Bend.Line");
        const auto arcs = Calls("Bend.Arc");
        // The straight line itself plus one extension at either end. The left band of 2 starts the
        // path at x = -2, and the right band of 3 carries its end from y = 100 to 103.
        ASSERT_EQ(lines.size(), 3u);
        ASSERT_EQ(arcs.size(), 1u);
        // Before the start along the first line, after the end along the
        // arc's end tangent (straight up).
        EXPECT_NEAR(lines[0].P[0].x, -2, 1e-9);
        EXPECT_NEAR(lines[0].P[1].x, 0, 1e-9);
        EXPECT_NEAR(lines[2].P[0].x, 400, 1e-9);
        EXPECT_NEAR(lines[2].P[0].y, 100, 1e-9);
        EXPECT_NEAR(lines[2].P[1].x, 400, 1e-9);
        EXPECT_NEAR(lines[2].P[1].y, 103, 1e-9);
        EXPECT_TRUE(arcs[0].Flag);
    }
}

TEST_F(KernelPanels, BandGroovesAreCutAndProfilesAdded)
{
    TFurnButt *band = P->Butts().Add();
    band->SetElemIndex(0);
    band->SetThickness(1);
    band->SetMaterial(QStringLiteral("Edge"));
    auto profile = std::make_unique<T2DElemList>();
    profile->AddRectangle(T2DPoint{-1, 0}, T2DPoint{0.5, 16});
    band->SetProfile(std::move(profile));
    band->Cut()->Contour().AddRectangle(T2DPoint{-1, 6}, T2DPoint{0, 10});
    P->Build();

    std::vector<TFakePanelCall> ops;
    for (const TFakePanelCall &c : Log())
        if (c.Op == "Cut")
            ops.push_back(c);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_FALSE(ops[0].Flag);
    EXPECT_TRUE(ops[1].Flag);
    for (const TFakePanelCall &op : ops) {
        EXPECT_EQ(Rec(op.Data).Butt, band);
        // The -1 sets these records apart from the outline's, which carry the index of their edge.
        EXPECT_EQ(Rec(op.Data).ElemIndex, -1);
        EXPECT_EQ(Rec(op.Data).Material, Mt("Edge"));
    }
    // Along the band's prepared edge, without the outline's records.
    for (const char *path : {"Cut0.Trajectory.Line", "Cut1.Trajectory.Line"}) {
        const auto l = Calls(path);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].Data, nullptr);
        // Element 0 is the edge with the smallest y, so the expected position is read from the
        // panel's lower bound rather than written as a number.
        EXPECT_NEAR(l[0].P[0].y, P->ContourSizeMin().y, 1e-9);
    }
    auto *side = dynamic_cast<TFurnPanelSide *>(ListOf(&Rec(ops[1].Data)));
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->SourceObject(), band);
    EXPECT_EQ(side->ElemIndex, -1);
}

// A band with a groove but neither thickness nor profile still has its groove cut.
TEST_F(KernelPanels, PlainBandGrooveIsCut)
{
    TFurnButt *band = P->Butts().Add();
    band->SetElemIndex(2);
    band->Cut()->Contour().AddRectangle(T2DPoint{-1, 6}, T2DPoint{4, 10});
    P->Build();
    // No thickness and no profile means no edging, yet the groove must not be skipped along with
    // it.
    EXPECT_FALSE(P->HasEdging());
    std::vector<TFakePanelCall> ops;
    for (const TFakePanelCall &c : Log())
        if (c.Op == "Cut")
            ops.push_back(c);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_FALSE(ops[0].Flag);
    EXPECT_EQ(Rec(ops[0].Data).Butt, band);
    const auto path = Calls("Cut0.Trajectory.Line");
    ASSERT_EQ(path.size(), 1u);
    EXPECT_NEAR(path[0].P[0].y, 400, 1e-9);
}

TEST_F(KernelPanels, WithoutPanelBuilderTheProgramBuildsThePanel)
{
    FakeStats()->NoPanelBuilder = true;
    P->Build();
    EXPECT_TRUE(Log().empty());
    // Nothing was logged, yet there are triangles: the panel fell back on its own build.
    EXPECT_GT(P->TriCount(), 0);
    EXPECT_EQ(P->C3DSolid(), nullptr);
    // A solid of an earlier build does not outlive a build without the kernel.
    FakeStats()->NoPanelBuilder = false;
    P->Build();
    ASSERT_NE(P->C3DSolid(), nullptr);
    FakeStats()->NoPanelBuilder = true;
    P->Build();
    EXPECT_EQ(P->C3DSolid(), nullptr);
    EXPECT_GT(P->TriCount(), 0);
}

TEST_F(KernelPanels, SolidTheKernelCannotMakeIsReported)
{
    struct TSeen
    {
        std::vector<TObject3D *> Bodies;
    } seen;
    // The handler is a plain function with a context pointer, so seen has to outlive it; the reset
    // at the end of the test takes the handler off before seen goes.
    DS.C3DBuildError = TMethod<TObject3D *>::FromFunction(
        [](void *Ctx, TObject3D *Obj) { static_cast<TSeen *>(Ctx)->Bodies.push_back(Obj); }, &seen);
    // A solid that fails its check, and none at all.
    for (bool *flag : {&FakeStats()->PanelSolidFails, &FakeStats()->NoPanelSolid}) {
        seen.Bodies.clear();
        *flag = true;
        // The counter runs on across builds, so a difference of one is checked: the builder is
        // deleted after a failure too.
        const int deleted = FakeStats()->PanelBuildersDeleted;
        P->Build();
        *flag = false;
        ASSERT_EQ(seen.Bodies.size(), 1u);
        EXPECT_EQ(seen.Bodies[0], P);
        EXPECT_EQ(FakeStats()->PanelBuildersDeleted, deleted + 1);
    }
    EXPECT_EQ(P->C3DSolid(), nullptr);
    // Unlike a missing builder, a failed solid does not bring in the program's own build, so no
    // triangles are left.
    EXPECT_EQ(P->TriCount(), 0);
    DS.C3DBuildError = {};
}

// As in the program's own build: a body for the finished part and its
// outline only, an outline without cuts for a crop; every mode sets the
// heights, and a solid of an earlier build in another mode goes.
TEST_F(KernelPanels, ContourModesBuildWhatTheProgramsOwnBuildDoes)
{
    // Body is true for the two part modes, cropped or not. Cuts needs a body and a panel that is
    // no crop, so fcmPart with Crop set gives a body without cuts.
    const struct
    {
        TFurnContourMode Mode;
        bool Crop, Body, Cuts;
    } cases[] = {
        {fcmPart, false, true, true},          {fcmPartContour, false, true, true},
        {fcmDrawing, false, false, false},     {fcmWorkpiece, false, false, false},
        {fcmEditor, false, false, false},      {fcmPartContour, true, true, false},
        {fcmPart, true, true, false},          {fcmDrawing, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << (c.Crop ? ", crop" : ""));
        TFurnPanel *p = NewPanel();
        if (c.Crop) {
            p = TObject3D::CreateOwned<TFurnPanelCrop>(M);
            p->MakeRectangleContour(600, 400);
            p->SetThickness(16);
        }
        TFurnPlastic *cover = p->Plastics().Add();
        cover->SetSide(fpfFront);
        cover->SetThickness(0.5);
        TFurnCut *groove = p->Cuts().Add();
        groove->Contour().AddRectangle(T2DPoint{-2, 12}, T2DPoint{2, 17});
        groove->Trajectory().AddLine(50, 50, 250, 50);
        TFurnButt *band = AddButt(p, 0, 2);
        // Both this groove and the panel's own would log a Cut, so an empty list later means that
        // both were left out.
        band->Cut()->Contour().AddRectangle(T2DPoint{-1, 6}, T2DPoint{1, 10});

        // Built first in a mode that gives a body, so that a mode without one has an old solid to
        // remove.
        p->SetForDrawing(c.Crop ? fcmPartContour : fcmPart);
        p->Build();
        ASSERT_NE(p->C3DSolid(), nullptr);
        // The calls of that first build must go, or its cuts would be counted for the mode under
        // test.
        Log().clear();
        p->SetForDrawing(c.Mode);
        p->Build();
        EXPECT_EQ(p->C3DSolid() != nullptr, c.Body);
        EXPECT_EQ(p->TriCount() > 0, c.Body);
        EXPECT_EQ(!Calls("Cut").empty(), c.Cuts);
        EXPECT_EQ(p->LowZ(), 0);
        // This is 16 + 0.5 from the front covering, expected also in the modes that make no solid.
        EXPECT_DOUBLE_EQ(p->HighZ(), 16.5);
        ASSERT_NE(p->Contours(), nullptr);
        EXPECT_EQ(p->Contours()->Count(), 1);
    }
}
