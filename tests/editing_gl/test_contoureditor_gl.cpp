// The contour editor in a model view shown in a real context: a panel's
// contour edited by toolkit mouse and key events, the view's pictures
// compared with the golden pictures beside this file.
#include "editing/ContourDrawTools.h"
#include "editing/ContourEditor.h"
#include "editing/ActionView.h"
#include "editing/Control3D.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Viewport3D.h"

#include <QImage>
#include <QScreen>
#include <QKeyEvent>
#include <QMouseEvent>

#include "EventLoop.h"
#include "GoldenPicture.h"

#include <gtest/gtest.h>

namespace {
constexpr int W = 200, H = 150;

struct ContourEditorGL : ::testing::Test
{
    std::unique_ptr<TControl3D> C;
    TFurnPanel *Panel = nullptr;

    void SetUp() override
    {
        RegisterFurnitureClasses();
        C = std::make_unique<TControl3D>();
        C->setFixedSize(W, H);
        C->show();
        ASSERT_TRUE(PumpUntil([&] { return C->RCAvailable(); }, 10000));
        TDesigner3D *ds = C->DS();
        Panel = TObject3D::CreateOwned<TFurnPanel>(ds->Model());
        T2DElemList c;
        c.AddLine(0, 0, 600, 0);
        c.AddLine(600, 0, 600, 400);
        c.AddArc(T2DPoint{600, 400}, T2DPoint{0, 400}, T2DPoint{300, 400}, true);
        c.AddLine(0, 400, 0, 0);
        Panel->SetContour(c);
        Panel->RotateX(M_PI / 2);
        // Blue contour lines over the grey edges of the model.
        Panel->SetColor(0xFF0000);
        ds->ActiveViewport()->SetDrawMode(dmLines);
        ds->Model()->Build();
        C->ViewAll();
        C->ActionOptions()->CapturePoints = true;
        C->SetActionClass(TActionClass::Of<TContourEditorAction>());
        ASSERT_NE(Ed(), nullptr);
        Ed()->AnimateCamera = false;
        Ed()->Edit(Panel, &Panel->Contour());
    }
    TContourEditorAction *Ed() const { return dynamic_cast<TContourEditorAction *>(C->CurAction()); }
    void Mouse(QEvent::Type T, const T2DPoint &P, Qt::MouseButton B, Qt::MouseButtons Held)
    {
        const TPoint w = Ed()->ContourToScreenPoint(P);
        const QPointF q(w.X, w.Y);
        QMouseEvent e(T, q, C->mapToGlobal(q), B, Held, Qt::NoModifier);
        QCoreApplication::sendEvent(C.get(), &e);
    }
    void Click(const T2DPoint &P)
    {
        Mouse(QEvent::MouseMove, P, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton);
        // Never the second click of a double click.
        PumpFor(600);
    }
    // The view as shown, the editor's drawing included.
    QImage Picture()
    {
        C->PaintNow();
        PumpFor(100);
        return C->screen()->grabWindow(C->winId()).toImage();
    }
};
} // namespace

TEST_F(ContourEditorGL, APanelContourDrawnInItsPlaneAndALineAddedByTheMouse)
{
    ExpectGolden(Picture(), QStringLiteral("contour_editor_start.png"));
    // A diagonal of the panel from corner to corner, both ends snapped.
    ASSERT_NE(Ed()->AddLine(), nullptr);
    const T2DPoint a = T2DPoint{0, 0} * Ed()->ContMatrix(), b = T2DPoint{600, 400} * Ed()->ContMatrix();
    Click(a);
    Click(b);
    ASSERT_EQ(Ed()->EditContour()->Count(), 5);
    ExpectGolden(Picture(), QStringLiteral("contour_editor_line.png"));
    // Sizes: lengths on dimension lines beside the lines, the arc's radius.
    Ed()->ShowElemSizes = true;
    ExpectGolden(Picture(), QStringLiteral("contour_editor_sizes.png"));
    Ed()->ShowElemSizes = false;
    // Escape leaves the tool, Ctrl+Enter finishes: the panel has the line in
    // its own coordinates.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(C.get(), &esc);
    QKeyEvent fin(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::sendEvent(C.get(), &fin);
    EXPECT_EQ(Ed(), nullptr);
    ASSERT_EQ(Panel->Contour().Count(), 5);
    const T2DLine &l = Panel->Contour().Last()->AsLine();
    EXPECT_NEAR(Distance2D(l.Pos1, T2DPoint{0, 0}), 0, 1e-6);
    EXPECT_NEAR(Distance2D(l.Pos2, T2DPoint{600, 400}), 0, 1e-6);
}
