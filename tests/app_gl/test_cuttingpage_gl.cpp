// The cutting-door page's view in a real GL context: a row of three doors,
// the shared layout's cut across all of them and a cut of its own in the
// second door, the fields in their materials' colours (a field without one
// grey), the cut lines black; compared with the golden picture beside this
// file. The view has a fixed size so that fonts elsewhere change nothing.
#include "app/FormTalvenors.h"
#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsCutting.h"
#include "core/MaterialDB.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsLibrary.h"
#include "editing/Control3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Viewport3D.h"
#include "render/GLControl.h"

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QPainter>

#include "EventLoop.h"
#include "GoldenPicture.h"
#include "PreviewWindow.h"
#include "TempSettings.h"

#include <gtest/gtest.h>

namespace {

constexpr int W = 240, H = 160;

void AddCut(TDoorParamsCuttingDoor *Door, double X1, double Y1, double X2, double Y2)
{
    auto c = std::make_unique<TDoorParamsCuttingDoorCut>();
    c->X1 = X1;
    c->Y1 = Y1;
    c->X2 = X2;
    c->Y2 = Y2;
    Door->Cuts().push_back(std::move(c));
}

QColor Window(uint32_t C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

bool Near(QRgb P, const QColor &C)
{
    return std::abs(qRed(P) - C.red()) < 60 && std::abs(qGreen(P) - C.green()) < 60 && std::abs(qBlue(P) - C.blue()) < 60;
}

} // namespace

TEST(CuttingPageGL, TheDoorsFieldsShowInTheirMaterialsColours)
{
    RegisterDoorClasses();
    TDoorParamsCutting design;
    design.Doors()->SetSize(3);
    design.Doors()->SetWidth(500);
    design.Doors()->SetHeight(1000);
    for (const char *name : {"Стекло", "Зеркало"})
        design.Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QString::fromUtf8(name), 4, -1).get());
    AddCut(design.Doors()->DoorAll(), 0, 0.3, 1, 0.3);
    AddCut(design.Doors()->GetDoor(1), 0.5, 0.3, 0.5, 1);
    // Lower fields glass, upper fields mirror, door 3's upper field none.
    for (int d = 0; d < 3; ++d)
        for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
            for (int r = 0; r < TDoorParamsCuttingDoor::GridRows; ++r)
                design.Doors()->GetDoor(d)->SetMaterial(
                    c, r, r < 30 ? 0 : (d == 2 ? TDoorParamsCuttingDoor::NoCuttingMaterial : 1));

    TFrmDoorParams frame;
    frame.InitDoors();
    TDoorsFrameAdapterCutting *adapter = nullptr;
    for (const auto &a : frame.Adapters())
        if (auto *c = dynamic_cast<TDoorsFrameAdapterCutting *>(a.get()))
            adapter = c;
    ASSERT_NE(adapter, nullptr);
    TFrmDoorParamsCutting *page = adapter->Frame();
    page->MaterialsSource = SeedMaterials;
    page->Control()->setFixedSize(W, H);
    frame.resize(900, 600);
    frame.LoadDoorParams(&design, false);
    frame.show();
    ASSERT_TRUE(PumpUntil([&] { return page->Control()->RCAvailable(); }, 10000));
    PumpFor(50);
    page->ViewAll();

    QImage img;
    page->Control()->DrawPictureToBitmap(img);
    ASSERT_EQ(img.size(), QSize(W, H));
    if (qEnvironmentVariableIsSet("TV_CUTTING_SHOT")) {
        // The page as its user sees it, the view's picture in its place.
        QImage shot = frame.grab().toImage();
        QPainter painter(&shot);
        painter.drawImage(page->Control()->mapTo(&frame, QPoint(0, 0)), img);
        painter.end();
        shot.save(qEnvironmentVariable("TV_CUTTING_SHOT"));
    }
    // Door 1's upper field (mirror), door 3's upper field (no material: grey).
    const auto at = [&](double X, double Y) {
        const T2DPoint p = page->Control()->DS()->ActiveViewport()->ModelToScreen(TVector3d(X, Y, 0));
        return img.pixel(int(p.x), int(p.y));
    };
    EXPECT_TRUE(Near(at(250, 700), Window(page->GetMaterialColor(1)))) << std::hex << at(250, 700);
    EXPECT_TRUE(Near(at(250, 100), Window(page->GetMaterialColor(0)))) << std::hex << at(250, 100);
    EXPECT_TRUE(Near(at(1250, 700), Window(CuttingNoMaterialColor))) << std::hex << at(1250, 700);
    ExpectGolden(img, QStringLiteral("cutting_page_view.png"));
}

// The main window over a library with a cutting design: its tab shows the
// page, and editing the design shows the fields in their colours.
TEST(CuttingPageGL, TheMainWindowEditsACuttingDesign)
{
    RegisterDoorClasses();
    TTempSettings settings;
    const QString file = settings.Dir(QStringLiteral("cutting.qdl"));
    {
        TDoorsLibrary lib;
        TDoorParamsCutting *d = lib.NewDoorCutting();
        d->SetName(QStringLiteral("Витраж"));
        d->Doors()->SetSize(2);
        d->Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QStringLiteral("Стекло"), 4, -1).get());
        AddCut(d->Doors()->DoorAll(), 0, 0.5, 1, 0.5);
        for (int door = 0; door < 2; ++door)
            for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
                for (int r = 0; r < 50; ++r)
                    d->Doors()->GetDoor(door)->SetMaterial(c, r, 0);
        lib.SaveToFile(file);
    }
    TFrmTalvenors w({file});
    w.resize(1280, 800);
    w.show();
    w.TabControlDoorType->setCurrentIndex(2);
    w.aEdit->trigger();
    ASSERT_TRUE(w.Editing());
    auto *adapter = dynamic_cast<TDoorsFrameAdapterCutting *>(w.FrameDoorsParams()->ActiveAdapter());
    ASSERT_NE(adapter, nullptr);
    TFrmDoorParamsCutting *page = adapter->Frame();
    ASSERT_TRUE(PumpUntil([&] { return page->Control()->RCAvailable(); }, 10000));
    PumpFor(100);
    page->ViewAll();
    QImage img;
    page->Control()->DrawPictureToBitmap(img);
    const auto at = [&](double X, double Y) {
        const T2DPoint p = page->Control()->DS()->ActiveViewport()->ModelToScreen(TVector3d(X, Y, 0));
        return img.pixel(int(p.x), int(p.y));
    };
    EXPECT_TRUE(Near(at(250, 250), Window(page->GetMaterialColor(0)))) << std::hex << at(250, 250);
    EXPECT_TRUE(Near(at(750, 750), Window(CuttingNoMaterialColor))) << std::hex << at(750, 750);
    if (qEnvironmentVariableIsSet("TV_CUTTING_WINDOW_SHOT")) {
        QImage shot = w.grab().toImage();
        QPainter painter(&shot);
        painter.drawImage(page->Control()->mapTo(&w, QPoint(0, 0)), img);
        painter.end();
        shot.save(qEnvironmentVariable("TV_CUTTING_WINDOW_SHOT"));
    }
    w.aEditCancel->trigger();
}
