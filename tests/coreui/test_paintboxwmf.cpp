#include "core/ui/PaintBoxWMF.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPicture>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A shown box gets its resize events (a hidden one only when it shows).
void Resize(TPaintBoxWMF &Box, int W, int H)
{
    if (!Box.isVisible()) {
        Box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Box));
    }
    Box.resize(W, H);
    QApplication::processEvents();
    ASSERT_EQ(Box.size(), QSize(W, H));
}

// A box of W x H holding a picture of that size.
void MakePicture(TPaintBoxWMF &Box, int W, int H, bool Bitmap)
{
    Resize(Box, W, H);
    if (Bitmap) {
        Box.BMP()->fill(Qt::red);
    } else {
        QPainter p(Box.WMF());
        p.fillRect(QRect(0, 0, W, H), Qt::blue);
    }
}

void Wheel(TPaintBoxWMF &Box, QPoint At, int Delta)
{
    QWheelEvent e(At, Box.mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Box, &e);
}

} // namespace

TEST(PaintBoxWMF, FitsEitherKindOfPictureAndRefitsOnResize)
{
    for (bool bitmap : {true, false}) {
        TPaintBoxWMF box;
        MakePicture(box, 100, 50, bitmap);
        EXPECT_EQ(box.PictureSize(), QSize(100, 50));
        Resize(box, 204, 104);   // resizing refits
        EXPECT_DOUBLE_EQ(box.ZoomKoef(), 2.0);
        EXPECT_EQ(box.PictureOffset(), QPoint(2, 2));
        // Drawn from (2, 2) over 200 x 100 pixels, white around it.
        const QImage shot = box.grab().toImage();
        EXPECT_NE(shot.pixelColor(2, 2), QColor(Qt::white)) << bitmap;
        EXPECT_NE(shot.pixelColor(201, 101), QColor(Qt::white)) << bitmap;
        EXPECT_EQ(shot.pixelColor(202, 50), QColor(Qt::white)) << bitmap;
        EXPECT_EQ(shot.pixelColor(100, 102), QColor(Qt::white)) << bitmap;
        EXPECT_EQ(shot.pixelColor(1, 50), QColor(Qt::white)) << bitmap;
    }
    // A picture of 4 units or less is drawn at scale 1 from the corner.
    TPaintBoxWMF small;
    MakePicture(small, 4, 30, true);
    Resize(small, 200, 200);
    EXPECT_DOUBLE_EQ(small.ZoomKoef(), 1.0);
    EXPECT_EQ(small.PictureOffset(), QPoint(0, 0));
    // It zooms from scale 1 and snaps back there, never shrinking to nothing.
    Wheel(small, QPoint(0, 0), 120);
    EXPECT_DOUBLE_EQ(small.ZoomKoef(), 1 / 0.6);
    Wheel(small, QPoint(0, 0), -120);
    Wheel(small, QPoint(0, 0), -120);
    EXPECT_DOUBLE_EQ(small.ZoomKoef(), 1.0);
    // Asking for the other kind replaces the picture.
    small.WMF();
    EXPECT_EQ(small.PictureSize(), QSize(200, 200));
    small.ClearImage();
    EXPECT_EQ(small.PictureSize(), QSize());
    small.grab();
}

TEST(PaintBoxWMF, TinyControlsKeepAPositiveScale)
{
    // A child may be sized down to nothing, as in a collapsed splitter.
    QWidget parent;
    parent.resize(300, 300);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const QSize clients[] = {{0, 0}, {1, 1}, {4, 4}, {3, 200}, {200, 2}, {6, 5}};
    for (bool bitmap : {true, false}) {
        for (const QSize &c : clients) {
            SCOPED_TRACE(testing::Message() << c.width() << "x" << c.height() << (bitmap ? " bitmap" : " drawing"));
            TPaintBoxWMF box(&parent);
            MakePicture(box, 100, 50, bitmap);
            Resize(box, c.width(), c.height());
            EXPECT_GT(box.ZoomKoef(), 0);
            EXPECT_DOUBLE_EQ(box.MinScale(), box.ZoomKoef());
            // The whole picture lies within the control (a pixel at the least).
            EXPECT_LE(100 * box.ZoomKoef(), std::max(c.width(), 1) + 1e-9);
            EXPECT_LE(50 * box.ZoomKoef(), std::max(c.height(), 1) + 1e-9);
            Wheel(box, QPoint(0, 0), 120);
            EXPECT_DOUBLE_EQ(box.ZoomKoef(), box.MinScale() / 0.6);
            Wheel(box, QPoint(0, 0), -120);
            Wheel(box, QPoint(0, 0), -120);
            EXPECT_DOUBLE_EQ(box.ZoomKoef(), box.MinScale());
            box.grab();
        }
    }
}

TEST(PaintBoxWMF, WheelZoomsWithinSevenTimesAndSnapsBack)
{
    TPaintBoxWMF box;
    MakePicture(box, 100, 50, true);
    Resize(box, 204, 104);
    const double fit = box.ZoomKoef();
    // Zooming in about the centre keeps the centre where it is.
    Wheel(box, QPoint(102, 52), 120);
    EXPECT_DOUBLE_EQ(box.ZoomKoef(), fit / 0.6);
    const QPoint o = box.PictureOffset();
    EXPECT_NEAR((102 - o.x()) / box.ZoomKoef(), 50, 0.5);
    for (int i = 0; i < 10; ++i)
        Wheel(box, QPoint(10, 10), 120);
    EXPECT_DOUBLE_EQ(box.ZoomKoef(), 7 * fit);
    for (int i = 0; i < 3; ++i)
        Wheel(box, QPoint(10, 10), -120);
    EXPECT_DOUBLE_EQ(box.ZoomKoef(), 7 * fit * 0.6 * 0.6 * 0.6);
    Wheel(box, QPoint(10, 10), -120);
    EXPECT_DOUBLE_EQ(box.ZoomKoef(), fit);   // below the fit: fitted again
    EXPECT_EQ(box.PictureOffset(), QPoint(2, 2));

    box.SetAllowZoom(false);
    Wheel(box, QPoint(10, 10), 120);
    EXPECT_DOUBLE_EQ(box.ZoomKoef(), fit);
}

TEST(PaintBoxWMF, DragPansRightClickOpensMenuMiddleButtonFits)
{
    TPaintBoxWMF box;
    MakePicture(box, 100, 50, true);
    Resize(box, 204, 104);
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    box.SetPopupMenuMain(&menu);

    // A right-button drag pans and opens no menu.
    QTest::mousePress(&box, Qt::RightButton, {}, QPoint(50, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 45), box.mapToGlobal(QPointF(60, 45)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    QTest::mouseRelease(&box, Qt::RightButton, {}, QPoint(60, 45));
    EXPECT_EQ(box.PictureOffset(), QPoint(12, -3));
    EXPECT_FALSE(menu.isVisible());

    // A drag with a modifier key held does nothing.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(50, 50));
    QMouseEvent shifted(QEvent::MouseMove, QPointF(70, 70), box.mapToGlobal(QPointF(70, 70)), Qt::NoButton,
                        Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&box, &shifted);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(70, 70));
    EXPECT_EQ(box.PictureOffset(), QPoint(12, -3));

    QTest::mouseClick(&box, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(box.PictureOffset(), QPoint(2, 2));

    QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}
