// The 3D model document window on a recording host: its options (what a
// click selects, projections in the contour editor), its default tool's keys,
// the parameter-tree root's number format, the model summary, and the
// window's commands: keys, cursor moves, visibility and layers.
#include "Child3DHarness.h"

#include "core/DraftModule.h"
#include "core/VorParamsSections.h"
#include "editing/ContourEditor.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "render/GLRenderer.h"

#include <QContextMenuEvent>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

constexpr double kPiForTest = 3.14159265358979323846;

// Googletest builds a new fixture object for each test, so each one starts with its own window,
// host, settings folder and list of recorded boxes. The window is the last member of the harness
// and is therefore destroyed first, while the host and the context group it was given still exist.
struct Child3D : ::testing::Test, TChild3DFixture
{
    // Runs once, before the first fixture object of the suite is built, so the furniture classes
    // are registered by the time a window exists.
    static void SetUpTestSuite() { RegisterFurnitureClasses(); }
    TModel3D *Model() const { return Window->Model(); }
    T3DActionOptions *Options() const { return Window->ActionOptions(); }
    // K is a copy that the window may change in place, so the returned value tells who took the
    // key: 0 means it was consumed, the same code means it was passed on. Key(37) gives 0 when the
    // cursor step is taken, Key(65) gives 65.
    uint16_t Key(uint16_t K, uint8_t Shift = 0)
    {
        Window->KeyDown(K, Shift);
        return K;
    }
};

} // namespace

TEST_F(Child3D, WindowsAreNumberedAndStartWithTheirDefaultTool)
{
    // Read after the fixture has made its window, so n is that window's own number. The test
    // compares with n and n + 1 instead of fixed numbers because windows made by earlier tests in
    // the same process count too.
    const int n = TCustomChild3D::WindowCount();
    EXPECT_EQ(Window->objectName(), QStringLiteral("Window3D_%1").arg(n));
    TCustomChild3D second(&Host, nullptr, &Group);
    EXPECT_EQ(second.objectName(), QStringLiteral("Window3D_%1").arg(n + 1));
    EXPECT_EQ(second.Control3D()->objectName(), QStringLiteral("Viewer3D"));

    ASSERT_NE(dynamic_cast<window::TDefaultAction *>(Window->CurAction()), nullptr);
    // Pointer equality: the tool works on the window's options object itself, so a later change of
    // the options needs no copying to the tool.
    EXPECT_EQ(Window->CurAction()->Options(), Options());
    EXPECT_TRUE(Window->DS()->CoordinateSystemVisible());
    // The window's own materials are there, and "~" names never reach the library.
    EXPECT_NE(Window->DS()->MtList()->Find(QStringLiteral("~$$$SelectedPlane$$$")), nullptr);
    EXPECT_NE(Window->DS()->MtList()->Find(QStringLiteral("~$$$Fasteners$$$")), nullptr);
    EXPECT_EQ(Window->Article()->FileType(), fftModel);
    EXPECT_FALSE(Window->ContentChanged());
}

TEST_F(Child3D, ProjectionCannotBeSetToNone)
{
    EXPECT_THROW(Options()->SetProjection3d(p3dNone), E3DError);
    Options()->SetProjection3d(p3dTop);
    EXPECT_EQ(Options()->Projection3d(), p3dTop);
}

TEST_F(Child3D, WhatAClickSelects)
{
    // The tree is model, layer, block, panel; the loose body, the construction line and the frame
    // lie directly in the model. Each object belongs to the owner it is created with, so the test
    // deletes none of them.
    auto *layer = TObject3D::CreateOwned<TLayer3D>(Model());
    auto *block = TObject3D::CreateOwned<TFurnBlock>(layer);
    auto *panel = TObject3D::CreateOwned<TSolidBody>(block);
    auto *loose = TObject3D::CreateOwned<TSolidBody>(Model());
    auto *aux = TObject3D::CreateOwned<TAuxLine3D>(Model());
    auto *limits = TObject3D::CreateOwned<TModelLimits>(Model());
    struct TCase
    {
        const char *What;
        bool TopLevel, LayerSelectable, Aux;
        TObject3D *Picked, *Expected;
    } cases[] = {
        {"panel in a block in a layer", true, true, false, panel, block},
        {"the same, inner objects", false, true, false, panel, panel},
        {"unselectable layer, top level", true, false, false, panel, nullptr},
        {"unselectable layer, inner", false, false, false, panel, nullptr},
        {"object of the model", true, true, false, loose, loose},
        {"construction line", true, true, false, aux, nullptr},
        {"construction line when asked for", true, true, true, aux, aux},
        {"gabarit frame", true, true, true, limits, nullptr},
        {"layer", true, true, true, layer, nullptr},
        {"the model", true, true, true, Model(), nullptr},
        {"nothing", true, true, true, nullptr, nullptr},
    };
    // Each row sets all three switches, so no row depends on the one before. In the first row the
    // climb from the panel goes up to the block and stops below the layer; in the second, with top
    // level off, the panel itself is the answer. An unselectable layer blocks both ways.
    for (const TCase &c : cases) {
        Options()->SetSelectTopLevelObjects(c.TopLevel);
        Options()->SelectAuxObjects = c.Aux;
        layer->SetSelectable(c.LayerSelectable);
        EXPECT_EQ(Options()->GetSelectObj(c.Picked), c.Expected) << c.What;
    }
    // A hidden owner hides what it holds.
    Options()->SetSelectTopLevelObjects(true);
    // The layer is made selectable and top-level selection is on, as in the first row that gave
    // the block, so the null below can come only from the hidden block.
    layer->SetSelectable(true);
    block->SetVisible(false);
    EXPECT_EQ(Options()->GetSelectObj(panel), nullptr);
}

TEST_F(Child3D, DefaultToolEscClearsAPickAndOtherwisePassesOn)
{
    auto *a = TObject3D::CreateOwned<TSolidBody>(Model());
    auto *b = TObject3D::CreateOwned<TSolidBody>(Model());
    a->SetSelected(true);
    b->SetHighlighted(true);
    // The base handling of Esc leaves a shown picture: it must not see a consumed key.
    Window->Control3D()->SetDrawFromBitmap(true);
    // The key must be a variable, because the tool reports that it took the key by setting it to
    // 0. Here Esc has a selection and a highlight to clear, so it stops there and the picture
    // stays.
    uint16_t k = 27;
    Window->CurAction()->OnKeyDown(Window.get(), k, 0);
    EXPECT_EQ(k, 0);
    EXPECT_FALSE(a->Selected());
    EXPECT_FALSE(b->Highlighted());
    EXPECT_TRUE(Window->Control3D()->DrawFromBitmap());
    // The first press left 0 in k, so the code is put in again. With no pick left to clear, this
    // Esc gets through to the base handling, which leaves the picture.
    k = 27;
    Window->CurAction()->OnKeyDown(Window.get(), k, 0);
    EXPECT_FALSE(Window->Control3D()->DrawFromBitmap());
}

TEST_F(Child3D, DefaultToolSpaceAndTabSwitchModes)
{
    // A reference to the shared settings, not a copy: the tool flips the flag there, and the test
    // reads the result through the same reference. The window's options change only when
    // UpdateSettings runs.
    TVtParamsGL &gl = *VtParams->GLPar();
    gl.SelectFasteners = true;
    uint16_t k = 32;
    Window->CurAction()->OnKeyDown(Window.get(), k, 0);
    EXPECT_EQ(k, 0);
    EXPECT_FALSE(gl.SelectFasteners);
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_EQ(Boxes.Texts[0], QStringLiteral("Крепеж не подсвечивается автоматически"));
    EXPECT_EQ(Boxes.Keys[0], QStringLiteral("SelectFasteners"));
    EXPECT_TRUE(Host.Log.contains(QStringLiteral("SettingsChanged")));
    // The host re-applies the settings: the options follow.
    Window->UpdateSettings();
    EXPECT_FALSE(Options()->HighlightFasteners());

    // Tab with nothing selected flips the selection inside blocks.
    gl.SelectObjectsInsideBlocks = false;
    k = 9;
    Window->CurAction()->OnKeyDown(Window.get(), k, 0);
    EXPECT_EQ(k, 0);
    EXPECT_TRUE(gl.SelectObjectsInsideBlocks);
    EXPECT_EQ(Boxes.Texts.last(), QStringLiteral("Выделяются панели в блоках"));
    EXPECT_EQ(Boxes.Keys.last(), QStringLiteral("SelectBlocks"));

    // Tab on a selected part of a block moves the selection to the block.
    auto *block = TObject3D::CreateOwned<TFurnBlock>(Model());
    auto *panel = TObject3D::CreateOwned<TSolidBody>(block);
    panel->SetSelected(true);
    auto *tool = static_cast<window::TDefaultAction *>(Window->CurAction());
    // No mouse event arrives in this test, so the object under the cursor is set by hand. The tool
    // must move it along with the selection, from the panel to the block, or the next Tab would
    // start from a part that is no longer selected.
    tool->SetObjUnderCursor(panel);
    k = 9;
    tool->OnKeyDown(Window.get(), k, 0);
    EXPECT_EQ(k, 0);
    EXPECT_FALSE(panel->Selected());
    EXPECT_TRUE(block->Selected());
    EXPECT_EQ(tool->ObjUnderCursor(), block);
    // Again at the top: a selection stays, the key is not consumed, the mode stays.
    k = 9;
    // The block lies directly in the model, so there is no higher block to move to. Because
    // something is selected, Tab must not fall back to flipping the mode either, and the code 9
    // comes back untouched.
    tool->OnKeyDown(Window.get(), k, 0);
    EXPECT_EQ(k, 9);
    EXPECT_TRUE(gl.SelectObjectsInsideBlocks);
}

TEST_F(Child3D, ParameterTreesFormatWithTheSettingsDecimals)
{
    // Two decimals apply to real numbers and are rounded, not cut: 1/3 gives 0.33 and 2/3 gives
    // 0.67. Integers keep their plain form, booleans become words and a null value becomes an
    // empty string.
    VtParams->Main()->DigitsCount = 2;
    std::unique_ptr<TScriptOptions> root = Options()->CreateScriptOptions();
    ASSERT_NE(dynamic_cast<TVortaScriptOptions *>(root.get()), nullptr);
    EXPECT_EQ(root->FloatToStr(1.0 / 3), QStringLiteral("0.33"));
    EXPECT_EQ(root->GetDigitsCount(), 2);
    EXPECT_EQ(root->FormatVariant(Variant(true)), QStringLiteral("Да"));
    EXPECT_EQ(root->FormatVariant(Variant(false)), QStringLiteral("Нет"));
    EXPECT_EQ(root->FormatVariant(Variant::Null()), QString());
    EXPECT_EQ(root->FormatVariant(Variant(int32_t(-7))), QStringLiteral("-7"));
    EXPECT_EQ(root->FormatVariant(Variant(2.0 / 3)), QStringLiteral("0.67"));
    // Without the library: the box, no material.
    EXPECT_EQ(root->GetFurnMaterial(nullptr), nullptr);
    EXPECT_EQ(Boxes.Texts.last(), QStringLiteral("Нет доступа к базе материалов"));
    // A fitting value keeps its description through a copy.
    std::unique_ptr<TScriptFurnitureValue> a = root->NewFurnitureValue(), b = root->NewFurnitureValue();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->Empty());
    a->SetFileName(QStringLiteral("hinge.f3d"));
    a->SetName(QStringLiteral("Петля"));
    // Both values were created separately and empty, so whatever b holds afterwards came through
    // this call.
    a->SaveToCopy(*b);
    EXPECT_EQ(b->FileName(), QStringLiteral("hinge.f3d"));
    EXPECT_EQ(b->Name(), QStringLiteral("Петля"));
    EXPECT_FALSE(b->Empty());
}

TEST_F(Child3D, ModelSummary)
{
    TModelState s;
    s.Update(Model());
    EXPECT_EQ(s.TriMeshCount, 0);
    EXPECT_FALSE(s.ElemsExists);
    EXPECT_FALSE(s.InvisibleObjects);

    TObject3D::CreateOwned<TModelLimits>(Model());
    s.Update(Model());
    // The frame is counted as a triangle mesh but not as an element, so a model holding only a
    // frame still has no elements.
    EXPECT_EQ(s.TriMeshCount, 1);
    EXPECT_EQ(s.ModelLimitsCount, 1);
    EXPECT_FALSE(s.ElemsExists);

    auto *block = TObject3D::CreateOwned<TFurnBlock>(Model());
    block->SetDatumMode(fdmBox);
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(block);
    // A hidden panel is still counted in PanelCount; its being hidden shows only in
    // InvisibleObjects.
    panel->SetVisible(false);
    TObject3D::CreateOwned<TAuxLine3D>(Model());
    // Set by the caller, not worked out from the model: Update has to leave it as it is, which is
    // checked below.
    s.IsDrawing = true;
    s.Update(Model());
    EXPECT_TRUE(s.BlockExists);
    EXPECT_TRUE(s.FurnitureExists);
    EXPECT_TRUE(s.PanelExists);
    EXPECT_EQ(s.PanelCount, 1);
    EXPECT_TRUE(s.SolidBodyExists);
    EXPECT_TRUE(s.AuxExists);
    EXPECT_TRUE(s.ElemsExists);
    EXPECT_TRUE(s.InvisibleObjects);
    EXPECT_TRUE(s.IsDrawing);
    // The counts start over at each Update. The frame gave 1 before, and the new objects bring the
    // total to 2; adding onto the old count would have given 3.
    EXPECT_EQ(s.TriMeshCount, 2);

    // The window's copy is rebuilt after a change.
    EXPECT_EQ(Window->ModelState()->PanelCount, 1);
    TObject3D::CreateOwned<TFurnPanel>(Model());
    // Creating an object directly does not refresh the window's summary, so the old count of 1 is
    // still returned. Code that changes the model this way must call ModelStateChanged before it
    // relies on the summary.
    EXPECT_EQ(Window->ModelState()->PanelCount, 1);
    Window->ModelStateChanged();
    EXPECT_EQ(Window->ModelState()->PanelCount, 2);
}

TEST_F(Child3D, KeysOfTheWindow)
{
    // The handler gets the key by reference and could consume it; this one only notes presses and
    // leaves the code alone, so a key that reaches it comes back unchanged.
    QList<uint16_t> passed;
    Window->OnHostKey = [&passed](uint16_t &K, uint8_t, bool Down) {
        if (Down)
            passed << K;
    };
    // F4 reaches neither the tool's consumption nor the host.
    EXPECT_EQ(Key(115), 115);
    EXPECT_TRUE(passed.isEmpty());
    // Any other key reaches the host unchanged.
    EXPECT_EQ(Key(65), 65);
    EXPECT_EQ(passed, QList<uint16_t>{65});
    // Keypad plus and minus zoom by 1.05 and are consumed.
    const double s = Window->DS()->Scale();
    EXPECT_EQ(Key(107), 0);
    EXPECT_NEAR(Window->DS()->Scale(), s * 1.05, 1e-9 * s);
    EXPECT_EQ(Key(109), 0);
    // Minus has to divide by the factor that plus multiplied by. Multiplying by 0.95 instead would
    // end at 1.05 * 0.95 = 0.9975 of the old scale, far outside the tolerance.
    EXPECT_NEAR(Window->DS()->Scale(), s, 1e-9 * s);
    // Still only the 65 from above: the two zoom keys were consumed before the host could see
    // them.
    EXPECT_EQ(passed.size(), 1);
}

TEST_F(Child3D, CursorKeysStepAlongTheScreenAxes)
{
    TDesigner3D *ds = Window->DS();
    // With the grid on, its step is the distance one cursor key moves the point, here 50 model
    // units.
    Options()->GridEnabled = true;
    Options()->GridSize = 50;
    TBaseAction *tool = Window->CurAction();
    for (TProjection3d view : {p3dTop, p3dFront, p3dLeft, p3dBottom}) {
        Options()->SetProjection3d(view);
        ds->Camera()->SetFixedProjection(false);
        // Starting from the origin makes the length of the new position equal to the length of the
        // step.
        tool->SetPos3(TVector3d(0, 0, 0));
        const T2DPoint s0 = ds->ModelToScreen(TVector3d(0, 0, 0));
        EXPECT_EQ(Key(37), 0);
        const TVector3d p = tool->Pos3();
        EXPECT_NEAR(p.Length(), 50, 1e-6) << int(view);
        // The step went left on the screen, along one model axis.
        EXPECT_LT(ds->ModelToScreen(p).x, ds->ModelToScreen(TVector3d(0, 0, 0)).x + 1e-6) << int(view);
        (void)s0;
        // Together with the length of 50 this proves that only one coordinate changed. A slanted
        // step such as (30, 40, 0) also has length 50, but its sum is 70.
        EXPECT_NEAR(std::abs(p.x) + std::abs(p.y) + std::abs(p.z), 50, 1e-6) << int(view);
        Key(39);
        EXPECT_NEAR(tool->Pos3().Length(), 0, 1e-6) << int(view);
    }
    // A step that leaves the view shifts the view: the point ends inside it.
    Options()->SetProjection3d(p3dTop);
    ds->Camera()->SetFixedProjection(false);
    tool->SetPos3(TVector3d(0, 0, 0));
    Options()->GridSize = 1e5;
    Key(39);
    const T2DPoint s = ds->ModelToScreen(tool->Pos3());
    // The harness makes the view 400 pixels wide. A step of 100000 units to the right would end
    // far outside, so the view is shifted until the point lies 10 pixels inside the right edge, at
    // x = 390.
    EXPECT_NEAR(s.x, 400 - 10, 1.0);
}

TEST_F(Child3D, NewLayersTakeTheModelOnce)
{
    auto *limits = Window->GetModelLimits(false);
    auto *a = TObject3D::CreateOwned<TSolidBody>(Model());
    auto *b = TObject3D::CreateOwned<TSolidBody>(Model());
    TLayer3D *l1 = Window->NewLayer();
    EXPECT_EQ(l1->Name(), QStringLiteral("Слой1"));
    EXPECT_EQ(limits->Owner(), Model());
    // Only the two bodies move into the first layer, in their old order; the frame stays with the
    // model. Later layers find no loose objects left, so the third one is empty.
    ASSERT_EQ(l1->Count(), 2);
    EXPECT_EQ(l1->GetObjectByIndex(0), a);
    EXPECT_EQ(l1->GetObjectByIndex(1), b);
    EXPECT_TRUE(l1->Active());
    TLayer3D *l2 = Window->NewLayer();
    EXPECT_EQ(l2->Name(), QStringLiteral("Слой2"));
    TLayer3D *l3 = Window->NewLayer();
    EXPECT_EQ(l3->Name(), QStringLiteral("Слой3"));
    EXPECT_EQ(l3->Count(), 0);
    EXPECT_EQ(Window->GetLayersList(nullptr), 3);
    EXPECT_TRUE(Window->ContentChanged());
    // Each layer is one step: undoing the first puts the objects back.
    Window->UndoLast();
    // The steps are undone in reverse order, the first layer last. The bodies are moved back, not
    // made anew, so a and b still point to them; the layer pointers are not used after this.
    Window->UndoLast();
    Window->UndoLast();
    EXPECT_EQ(Window->GetLayersList(nullptr), 0);
    EXPECT_EQ(a->Owner(), Model());
    EXPECT_EQ(b->Owner(), Model());
    EXPECT_NE(dynamic_cast<window::TDefaultAction *>(Window->CurAction()), nullptr);
}

TEST_F(Child3D, VisibilityCommands)
{
    auto *limits = Window->GetModelLimits(false);
    auto *block = TObject3D::CreateOwned<TFurnBlock>(Model());
    auto *picked = TObject3D::CreateOwned<TSolidBody>(block);
    auto *sibling = TObject3D::CreateOwned<TSolidBody>(block);
    auto *loose = TObject3D::CreateOwned<TSolidBody>(Model());
    auto *aux = TObject3D::CreateOwned<TAuxLine3D>(Model());
    auto *light = TObject3D::CreateOwned<TLightSource>(Model());
    picked->SetSelected(true);
    // The block is not selected itself, but it has to stay visible because a hidden owner would
    // hide the picked body too. Its other child and the loose body are hidden, while the
    // construction line and the frame are left alone.
    Window->HideNonselectedObjects();
    EXPECT_TRUE(block->Visible());
    EXPECT_TRUE(picked->Visible());
    EXPECT_FALSE(sibling->Visible());
    EXPECT_FALSE(loose->Visible());
    EXPECT_TRUE(aux->Visible());
    EXPECT_TRUE(limits->Visible());
    EXPECT_TRUE(Window->IsThereInvisibleObjs());
    EXPECT_TRUE(Window->ModelState()->InvisibleObjects);

    // Hidden by hand to show that MakeAllVisible brings back the bodies but not a light source.
    // That command also drops the selection, so HideSelection below acts on the loose body alone.
    light->SetVisible(false);
    Window->MakeAllVisible();
    EXPECT_TRUE(sibling->Visible());
    EXPECT_TRUE(loose->Visible());
    EXPECT_FALSE(light->Visible());
    EXPECT_FALSE(picked->Selected());

    loose->SetSelected(true);
    Window->HideSelection();
    EXPECT_FALSE(loose->Visible());
    Window->SetLimitsVisible(false);
    EXPECT_FALSE(Window->LimitsVisible());
    EXPECT_FALSE(limits->Visible());
}

namespace {

// Moves the cursor by fixed offsets, or is cancelled.
class TOffsets : public ICursorOffsetDialogs
{
public:
    // The answer of both dialogs. They fill in the offsets even when it is false, so a window that
    // ignored the answer would move the cursor and be noticed.
    bool Confirm = true;
    int Asked2D = 0, Asked3D = 0;
    bool CursorOffset2DDialog(double &Dx, double &Dy) override
    {
        ++Asked2D;
        Dx = 10;
        Dy = 20;
        return Confirm;
    }
    bool CursorOffset3DDialog(double &Dx, double &Dy, double &Dz) override
    {
        ++Asked3D;
        Dx = 10;
        Dy = 20;
        Dz = 30;
        return Confirm;
    }
};

// A library that knows one material and counts the questions.
class TOneMaterialLibrary : public IVtLibrary
{
public:
    // The names in the order they were asked for, so a test sees both which materials led to a
    // question and which did not.
    QStringList Asked;
    IFurnMaterialBase *MaterialsBase() override { return nullptr; }
    bool HasMaterialService() override { return false; }
    std::shared_ptr<IFurnMaterial> ActiveMaterial() override { return nullptr; }
    std::shared_ptr<IFurnMaterial> ChooseMaterial(int) override { return nullptr; }
    bool HasButtService() override { return false; }
    std::shared_ptr<IButtMaterial> ActiveButt() override { return nullptr; }
    std::shared_ptr<IButtMaterial> ChooseButt(const TButtSelectOptions &) override { return nullptr; }
    QString MaterialDescription(const QString &Name) override
    {
        Asked << Name;
        // An empty description stands for a material this library does not know.
        if (Name != QStringLiteral("Дуб"))
            return QString();
        return QStringLiteral("<Material><UseColor>True</UseColor><Color>255</Color></Material>");
    }
};

} // namespace

TEST_F(Child3D, TypedCursorOffsets)
{
    TOffsets dialogs;
    // The dialogs are set for the class, not for one window, and this object lives on the stack.
    // The pointer is therefore taken back at the end of the test, before the object goes.
    TCustomChild3D::SetOffsetDialogs(&dialogs);
    TBaseAction *tool = Window->CurAction();
    tool->SetPos3(TVector3d(1, 2, 3));
    Window->CursorMoveDxDyDz();
    EXPECT_EQ(dialogs.Asked3D, 1);
    EXPECT_NEAR((tool->Pos3() - TVector3d(11, 22, 33)).Length(), 0, 1e-9);
    // In a fixed view the offset runs along the screen's right and up.
    Options()->SetProjection3d(p3dFront);
    TCamera3D *cam = Window->DS()->Camera();
    const TVector3d start = tool->Pos3();
    Window->CursorMoveDxDyDz();
    EXPECT_EQ(dialogs.Asked2D, 1);
    // The 2D dialog gives only two numbers, so the expected point is built from the camera's own
    // axes: 10 along its right direction and 20 along its up direction, whichever model axes these
    // are.
    const TVector3d expected = start + cam->RightDirection() * 10 + cam->UpDirection() * 20;
    EXPECT_NEAR((tool->Pos3() - expected).Length(), 0, 1e-9);
    dialogs.Confirm = false;
    Window->CursorMoveDxDyDz();
    EXPECT_NEAR((tool->Pos3() - expected).Length(), 0, 1e-9);
    TCustomChild3D::SetOffsetDialogs(nullptr);
}

TEST_F(Child3D, GabaritFrame)
{
    TVtParamsMebelGabarits &g = *VtParams->Mebel()->Gabarits();
    g.Width = 800;
    g.Height = 720;
    g.Depth = 560;
    g.Color = 0x123456;
    // A body is put into the model first, so that index 0 below shows the frame being inserted
    // ahead of existing objects and not merely added to an empty model.
    TObject3D::CreateOwned<TSolidBody>(Model());
    TModelLimits *l = Window->GetModelLimits(true);
    EXPECT_EQ(l->Name(), QStringLiteral("Габаритная рамка"));
    EXPECT_EQ(Model()->IndexOf(l), 0);
    EXPECT_EQ(l->Width(), 800);
    EXPECT_EQ(Window->Undo()->UCount(), 1);
    // A second request returns the existing frame and records no further undo step.
    EXPECT_EQ(Window->GetModelLimits(true), l);
    EXPECT_EQ(Window->Undo()->UCount(), 1);

    g.Width = 900;
    // Changing the settings alone does not touch the frame; this call carries them over as one
    // undo step. Undoing it restores the width of 800 on the same object, so l stays valid.
    Window->UpdateGabarits(true);
    EXPECT_EQ(l->Width(), 900);
    EXPECT_EQ(l->Color(), 0x123456u);
    EXPECT_EQ(Window->Undo()->UCount(), 2);
    Window->UndoLast();
    EXPECT_EQ(l->Width(), 800);
    EXPECT_TRUE(Window->LimitsVisible());
}

TEST_F(Child3D, ArticleNamesFromTheEstimate)
{
    Window->SetEstimateData(QByteArray("<Doc><Order><ProductName>Шкаф</ProductName>"
                                       "<ProductArticle>Ш-1</ProductArticle><OrderName>Заказ 5</OrderName>"
                                       "</Order></Doc>"));
    Window->AssignArticleNameFromEstimate();
    EXPECT_EQ(Window->Article()->Name(), QStringLiteral("Шкаф"));
    EXPECT_EQ(Window->Article()->Code(), QStringLiteral("Ш-1"));
    EXPECT_EQ(Window->Article()->OrderName(), QStringLiteral("Заказ 5"));
    // The name, the code and the order name are assigned together and make a single undo step.
    EXPECT_EQ(Window->Undo()->UCount(), 1);
    // The same names again record nothing; damaged data is ignored.
    Window->AssignArticleNameFromEstimate();
    EXPECT_EQ(Window->Undo()->UCount(), 1);
    // The elements are never closed, so this is not well-formed XML, and the names assigned
    // earlier must survive it.
    Window->SetEstimateData(QByteArray("<Doc><Order>"));
    Window->AssignArticleNameFromEstimate();
    EXPECT_EQ(Window->Article()->Name(), QStringLiteral("Шкаф"));
}

TEST_F(Child3D, MaterialsComeFromTheLibraryExceptInternalOnes)
{
    TOneMaterialLibrary lib;
    // Set before any material is added, because the description is asked for during AddMaterial.
    // The library is a local object and the host outlives the test body, so the pointer is cleared
    // at the end.
    Host.Library = &lib;
    TMaterial *oak = Window->DS()->MtList()->AddMaterial(QStringLiteral("Дуб"));
    EXPECT_EQ(oak->DiffuseColor(), 255u);
    Window->DS()->MtList()->AddMaterial(QStringLiteral("Сосна"));
    Window->DS()->MtList()->AddMaterial(QStringLiteral("~Служебный"));
    EXPECT_EQ(lib.Asked, (QStringList{"Дуб", "Сосна"}));
    Host.Library = nullptr;
}

TEST_F(Child3D, SavingAndClosingNeedAToolThatCanStop)
{
    EXPECT_TRUE(Window->CanBeSaved());
    EXPECT_TRUE(Window->CanBeClosed());
    // An empty action class leaves the window without a tool that could agree to stop, so saving
    // is refused until the default tool is back.
    Window->SetActionClass(TActionClass());
    EXPECT_FALSE(Window->CanBeSaved());
    Window->SetDefaultAction();
    EXPECT_TRUE(Window->CanBeSaved());
}

TEST_F(Child3D, InTheContourEditor)
{
    Window->SetActionClass(TActionClass::Of<TContourEditorAction>());
    ASSERT_TRUE(Window->Is2DEditor());
    TContourEditorAction *ed = Window->Editor2D();
    EXPECT_EQ(ed->BtnImages()->Line, 187);
    EXPECT_EQ(ed->BtnImages()->Cir2Tangent, 292);
    EXPECT_EQ(ed->SelectedLineColor, Window->DS()->SelectionLinesColor());
    // No projection in the editor, and none can be set.
    EXPECT_EQ(Options()->Projection3d(), p3dNone);
    // The reverse of the ordinary window: there p3dNone is refused and p3dTop accepted, while here
    // even p3dTop throws.
    EXPECT_THROW(Options()->SetProjection3d(p3dTop), E3DError);
    // While the editor is active, the window's answer about undo has to agree with the editor's
    // own.
    EXPECT_EQ(Window->CanUndo(), ed->CanUndo());
    Window->SetDefaultAction();
    EXPECT_FALSE(Window->Is2DEditor());
}

TEST_F(Child3D, SettingsReachTheViewAndTheTools)
{
    TDraftModuleState &draft = DraftModuleState();
    // The drafting state is shared beyond this window, so a copy is kept and put back once the
    // checks that depend on it are done.
    const TDraftModuleState saved = draft;
    TVtParamsGL &gl = *VtParams->GLPar();
    auto *aux = TObject3D::CreateOwned<TAuxLine3D>(Model());
    auto *own = TObject3D::CreateOwned<TAuxLine3D>(Model());
    // One line has the view's current colour for construction lines, the other a colour of its
    // own. When the setting changes, only the first may follow; the second must keep 0x010203.
    aux->SetColor(Window->DS()->AuxLinesColor());
    own->SetColor(0x010203);
    draft.LineTypeColors[0].Color = 0x0000FF;
    draft.ZoomFactor = 1.5;
    draft.OrthoZone = 10;
    VtParams->Drawing()->GridStep = 0.001;
    VtParams->Drawing()->SetShowGrig(true);
    VtParams->Main()->DigitsCount = 4;
    gl.UndoCount = 7;
    gl.SelectObjectsInsideBlocks = true;
    gl.SelectFasteners = false;
    Window->UpdateSettings();
    EXPECT_EQ(aux->Color(), 0x0000FFu);
    EXPECT_EQ(own->Color(), 0x010203u);
    EXPECT_EQ(Options()->ScaleFactor(), 1.5);
    // The setting is in degrees and the option in radians: 10 degrees become about 0.1745.
    EXPECT_NEAR(Options()->OrthoAngle, 10 * kPiForTest / 180, 1e-12);
    // A grid finer than 0.005 is never shown.
    EXPECT_FALSE(Options()->GridEnabled);
    EXPECT_EQ(Window->Undo()->MaxUndo(), 7);
    // The setting and the option have opposite senses: selecting inside blocks means not selecting
    // top-level objects.
    EXPECT_FALSE(Options()->SelectTopLevelObjects());
    EXPECT_FALSE(Options()->HighlightFasteners());
    EXPECT_TRUE(Options()->BindingTypes.Contains(bptEnd));
    EXPECT_TRUE(Options()->BindingTypes.Contains(bptCorner));
    draft = saved;

    // The default texture, software rendering and the antialiasing level the
    // view took (an unknown level asks for none).
    gl.DefaultTexture = QStringLiteral("wood.jpg");
    gl.SoftwareRendering = true;
    // Each pair holds the level asked for and the level taken. The level taken is also written
    // back into the settings, so asking for 9 leaves 0 there, and the loop has to set SmoothModel
    // anew each time.
    for (const auto &[asked, taken] : {std::pair{3, 3}, std::pair{9, 0}, std::pair{-1, 0}, std::pair{0, 0}}) {
        gl.SmoothModel = asked;
        Window->UpdateSettings();
        EXPECT_EQ(Window->Control3D()->FSAALevel(), taken) << asked;
        EXPECT_EQ(gl.SmoothModel, taken) << asked;
    }
    EXPECT_TRUE(Window->Control3D()->SoftwareRendering());
    // The name has to reach both the renderer and the material list, since each keeps a default
    // texture of its own.
    EXPECT_EQ(Window->Control3D()->Render()->DefaultTexture(), QStringLiteral("wood.jpg"));
    EXPECT_EQ(Window->DS()->MtList()->DefaultTextureFileName(), QStringLiteral("wood.jpg"));
}

TEST_F(Child3D, TheMenuKeyOpensTheMenuWhereTheToolLastSawTheMouse)
{
    // The tool remembers this position in the view's pixels. The key event below carries only (-1,
    // -1), so the menu's place can come from nowhere else; it is then mapped to screen
    // coordinates.
    Window->CurAction()->OnMouseMoveEvent(nullptr, 0, 30, 40);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
    // sendEvent delivers the event before it returns, so its acceptance and the host's log can be
    // checked at once.
    QCoreApplication::sendEvent(Window->Control3D(), &key);
    EXPECT_TRUE(key.isAccepted());
    EXPECT_EQ(Host.Log.count(QStringLiteral("PopupParams")), 1);
    EXPECT_EQ(Host.LastPopup, Window->Control3D()->mapToGlobal(QPoint(30, 40)));
    // A right click is the tool's to answer, not the window's.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(Window->Control3D(), &mouse);
    EXPECT_EQ(Host.Log.count(QStringLiteral("PopupParams")), 1);
}
