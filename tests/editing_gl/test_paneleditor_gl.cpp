// The panel editor in a model view shown in a real context: a banded panel
// with its band signs (each a tick from its side and the band's sign),
// compared with the golden picture beside this file.
#include "editing/Control3D.h"
#include "editing/PanelEditor.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Viewport3D.h"

#include <QImage>
#include <QScreen>

#include "EventLoop.h"
#include "PanelGeneratorScope.h"
#include "GoldenPicture.h"

#include <gtest/gtest.h>

TEST(PanelEditorGL, BandedPanelShowsItsBandSigns)
{
    RegisterFurnitureClasses();
    const TPanelGeneratorScope generator;
    auto C = std::make_unique<TControl3D>();
    C->setFixedSize(200, 150);
    C->show();
    ASSERT_TRUE(PumpUntil([&] { return C->RCAvailable(); }, 10000));
    TDesigner3D *ds = C->DS();
    ds->SetAnimateTime(0);
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(ds->Model());
    panel->MakeRectangleContour(600, 400);
    panel->SetThickness(16);
    panel->RotateX(M_PI / 2);
    panel->SetColor(0xFF0000);
    // Two bands on the bottom side, one on the right.
    for (int elem : {0, 0, 1}) {
        TFurnButt *b = panel->Butts().Add();
        b->SetElemIndex(elem);
        b->SetMaterial(QStringLiteral("Кромка"));
        b->SetThickness(2);
        b->SetSign(QStringLiteral("К"));
    }
    ds->ActiveViewport()->SetDrawMode(dmLines);
    ds->Model()->Build();
    C->ViewAll();
    ds->Model()->SetSelectedObj(panel);
    C->SetActionClass(TActionClass::Of<TFurnPanelEditor>());
    auto *ed = dynamic_cast<TFurnPanelEditor *>(C->CurAction());
    ASSERT_NE(ed, nullptr);
    ASSERT_EQ(ed->ButtData().Count(), 3);
    C->PaintNow();
    PumpFor(100);
    ExpectGolden(C->screen()->grabWindow(C->winId()).toImage(), QStringLiteral("panel_editor_signs.png"));
    C->SetActionClass(TActionClass());
}
