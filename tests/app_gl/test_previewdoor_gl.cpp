// The door preview window shown in a real GL context: a panel door built on
// the preview's thread into a niche and drawn by the window's view, compared
// with the golden picture beside this file (within the tolerance of
// GoldenPicture.h), and a frame door with a glass filling handed to the view as
// a build's model is. The view has a fixed size, so that the toolbar's fonts do
// not change the picture.
#include "app/FormDoorPreview.h"
#include "app/FrameDoorParams.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsMaker.h"
#include "doors/DoorsRailOpen.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnParts.h"
#include "editing/Control3D.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "render/GLControl.h"

#include <QImage>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "EventLoop.h"
#include "GoldenPicture.h"
#include "PreviewWindow.h"
#include "../doors/WardrobeDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int W = 160, H = 120;

// A shade of the colour RGB (0xRRGGBB) under the view's white lights: the
// channels keep their ratios within a tenth.
bool ShadeOf(QRgb P, uint32_t RGB)
{
    const double r = (RGB >> 16) & 0xFF, g = (RGB >> 8) & 0xFF, b = RGB & 0xFF;
    const auto ratio = [](double A, double B) { return A / std::max(B, 1.0); };
    return std::abs(ratio(qRed(P), qGreen(P)) - ratio(r, g)) < 0.1 * ratio(r, g) &&
           std::abs(ratio(qGreen(P), qBlue(P)) - ratio(g, b)) < 0.1 * ratio(g, b);
}

// Shows the window with a panel door built into a 600 x 900 x 500 niche,
// drawn with lines so that the door's and the niche's edges show.
void ShowPanelDoor(TFormPreviewDoor &w, bool Bands)
{
    ShowPreviewWindow(w, W, H, "600", "900", "500");
    if (::testing::Test::HasFatalFailure())
        return;
    TDoorParamsPanels door;
    door.SetDefaults();
    door.Material()->SetMaterialName(QStringLiteral("МДФ"));
    door.Material()->SetThickness(19);
    if (Bands)
        for (TFurnButt *b : {door.ButtLeft(), door.ButtRight(), door.ButtTop(), door.ButtBottom()}) {
            b->SetMaterial(QStringLiteral("Кромка 2"));
            b->SetThickness(2);
        }
    ShowDesign(w, door);
}
// A drag of Button in the real window through B to C.
void DragIn(QWindow *Win, Qt::MouseButton Button, QPoint A, QPoint B, QPoint C)
{
    QTest::mousePress(Win, Button, {}, A);
    QTest::mouseMove(Win, B);
    QTest::mouseMove(Win, C);
    QTest::mouseRelease(Win, Button, {}, C);
}
} // namespace

TEST(PreviewDoorGL, APanelDoorInMDFInItsNicheMatchesTheGolden)
{
    RegisterDoorClasses();
    TFormPreviewDoor w(nullptr);
    ShowPanelDoor(w, true);
    if (HasFatalFailure())
        return;

    QImage img;
    w.Control()->DrawPictureToBitmap(img);
    ASSERT_EQ(img.size(), QSize(W, H));
    // The door fills the middle in the MDF's colour of the base, the white
    // background the corners.
    EXPECT_TRUE(ShadeOf(img.pixel(W / 2, H / 2), 0xC9A97E)) << std::hex << img.pixel(W / 2, H / 2);
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255));
    ExpectGolden(img, QStringLiteral("panel_door_mdf.png"));
}

// A hinged frame door whose filling is clear glass, built whole by the door
// maker and handed to the preview's view as a build's model is: the frame's
// profiles, the glass (the niche's beech seen through it) and the niche each
// in their own colours.
TEST(PreviewDoorGL, AFrameDoorWithAGlassFillingMatchesTheGolden)
{
    TWardrobeDesign wardrobe;
    TRailParamsOpen hinged;
    hinged.SetDefaults();
    THingeFastener hinge;
    hinge.SetDefaults();
    hinged.SetHinge(&hinge);
    TDoorParamsCutting glass;
    glass.SetDefaults();
    glass.Doors()->SetSize(1);
    TTempFurnMaterial clear(QStringLiteral("Стекло прозрачное"), 4, 0);
    glass.Materials()->AddMaterial(&clear);
    TDoorParamsCuttingDoor *d = glass.Doors()->GetDoor(0);
    for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
        for (int row = 0; row < TDoorParamsCuttingDoor::GridRows; ++row)
            d->SetMaterial(c, row, 0);

    TDesigner3D built;
    TFurnDoorPreview sides;
    sides.Gabarits = TRange3d{{0, 0, 0}, {600, 900, 500}};
    sides.SetOwner(built.Model());
    sides.Make();
    TFurnDrNiche niche;
    niche.Left = sides.PanelLeft;
    niche.Right = sides.PanelRight;
    niche.Top = sides.PanelTop;
    niche.Bottom = sides.PanelBottom;
    TDoorsMaker maker;
    maker.SetNiche(niche);
    maker.Owner = TObject3D::CreateOwned<TFurnBlock>(built.Model());
    maker.ParamsRails = &hinged;
    maker.ParamsDoor = &wardrobe.Frame;
    maker.ParamsCutting = &glass;
    maker.SetupParams = &wardrobe.Setup;
    ASSERT_TRUE(maker.MakeDoors());
    // A full build records its niche as a limits object; a preview build has
    // none.
    std::vector<TObject3D *> limits;
    for (TObject3D *o : built.Model()->Enumerate(TModelLimits::StaticClass()))
        limits.push_back(o);
    for (TObject3D *o : limits)
        o->Free();

    TFormPreviewDoor w(nullptr);
    ShowPreviewWindow(w, W, H, "600", "900", "500");
    if (HasFatalFailure())
        return;
    TakePreviewModel(built.Model(), *w.Control()->DS(), SeedMaterials());
    QImage img;
    w.Control()->DrawPictureToBitmap(img);
    ASSERT_EQ(img.size(), QSize(W, H));
    ExpectGolden(img, QStringLiteral("frame_door_glass.png"));
}

TEST(PreviewDoorGL, ANicheOfTheLargestAcceptedSizeIsSeenWhole)
{
    RegisterDoorClasses();
    TFormPreviewDoor w(nullptr);
    w.Control()->setFixedSize(W, H);
    w.show();
    ASSERT_TRUE(PumpUntil([&] { return w.Control()->RCAvailable(); }, 10000));

    const QString largest = QString::number(MaxModelSize, 'f', 0);
    for (QLineEdit *e : {w.EditWidth, w.EditHeight, w.EditDepth})
        e->setText(largest);
    w.ButtonApply->click();
    ASSERT_EQ(w.Depth(), MaxModelSize);
    TDoorParamsPanels door;
    door.SetDefaults();
    w.UpdateDoor(&door, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return w.RunningBuilds() == 0 && w.ShownGeneration() == w.Generation(); }, 20000));

    QImage img;
    w.Control()->DrawPictureToBitmap(img);
    ASSERT_EQ(img.size(), QSize(W, H));
    // Drawn, and nothing of it reaches the edges of the view.
    EXPECT_NE(img.pixel(W / 2, H / 2), qRgb(255, 255, 255));
    int edge = 0;
    for (int x = 0; x < W; ++x)
        edge += (img.pixel(x, 0) != qRgb(255, 255, 255)) + (img.pixel(x, H - 1) != qRgb(255, 255, 255));
    for (int y = 0; y < H; ++y)
        edge += (img.pixel(0, y) != qRgb(255, 255, 255)) + (img.pixel(W - 1, y) != qRgb(255, 255, 255));
    EXPECT_EQ(edge, 0);
}

// The user drags the shown door with the left button in the real window: the
// view turns as the camera's own rotation computes, and the turned picture
// matches its golden one.
TEST(PreviewDoorGL, DraggingTheViewTurnsTheDoor)
{
    RegisterDoorClasses();
    TFormPreviewDoor w(nullptr);
    ShowPanelDoor(w, false);
    if (HasFatalFailure())
        return;

    TDesigner3D *ds = w.Control()->DS();
    TDesigner3D twin;
    twin.SetWindowSize(ds->Width(), ds->Height());
    twin.Camera()->Assign(ds->Camera());
    const QPoint a(40, 60), b(70, 60), c(100, 70);
    twin.Camera()->RotateCamera(TPoint{b.x(), b.y()}, TPoint{c.x(), c.y()}, false);

    DragIn(w.Control()->GLWindow(), Qt::LeftButton, a, b, c);
    EXPECT_NEAR(ds->AngleX(), twin.AngleX(), 1e-9);
    EXPECT_NEAR(ds->AngleY(), twin.AngleY(), 1e-9);
    EXPECT_NE(ds->AngleY(), -20);

    QImage img;
    w.Control()->DrawPictureToBitmap(img);
    ASSERT_EQ(img.size(), QSize(W, H));
    ExpectGolden(img, QStringLiteral("panel_door_dragged.png"));
}

// A right click in the real window opens the view's context menu; a right
// drag pans and opens none.
TEST(PreviewDoorGL, ARightClickInTheWindowOpensTheViewsMenu)
{
    RegisterDoorClasses();
    TFormPreviewDoor w(nullptr);
    ShowPanelDoor(w, false);
    if (HasFatalFailure())
        return;
    QWindow *win = w.Control()->GLWindow();
    const double moveX = w.Control()->DS()->MoveX();
    DragIn(win, Qt::RightButton, {40, 60}, {70, 60}, {100, 70});
    QCoreApplication::processEvents();
    EXPECT_NE(w.Control()->DS()->MoveX(), moveX);
    EXPECT_FALSE(w.PopupMenu->isVisible());

    // Not taken for the second click of a double click with the drag's release.
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(0);
    QTest::mouseClick(win, Qt::RightButton, {}, QPoint(60, 50));
    hints->setMouseDoubleClickInterval(interval);
    EXPECT_TRUE(PumpUntil([&] { return w.PopupMenu->isVisible(); }, 2000));
    EXPECT_EQ(w.PopupMenu->pos(), win->mapToGlobal(QPoint(60, 50)));
    if (qEnvironmentVariableIsSet("TV_SHOT"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("TV_SHOT"));
    w.PopupMenu->hide();
}
