// The comparison of pictures with their golden ones: what floating-point
// differences between builds do to a picture passes, a real fault does not.
#include "GoldenPicture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A 64 x 48 picture: a white ground with a dark red block whose left edge is
// at Left and a blue bar below it.
QImage Picture(int Left, QRgb Block = qRgb(128, 0, 0), int Shift = 0)
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(QRect(Left + Shift, 10 + Shift, 30, 16), QColor(Block));
    p.fillRect(QRect(10 + Shift, 32 + Shift, 40, 6), QColor(0, 0, 200));
    return img;
}

} // namespace

TEST(GoldenCompare, BuildDifferencesPassAndFaultsFail)
{
    const QImage golden = Picture(12);
    QImage rounded = golden;
    rounded.setPixel(20, 20, qRgb(131, 2, 0));   // 3 levels
    QImage edge = golden;
    // A few pixels of the block's left edge a pixel further out.
    for (int y = 12; y < 16; ++y)
        edge.setPixel(11, y, qRgb(128, 0, 0));
    QImage stray = golden;
    stray.setPixel(40, 4, qRgb(128, 0, 0));   // a red pixel far from any red
    const struct
    {
        const char *What;
        QImage Actual;
        bool Matches;
    } cases[] = {
        {"the same picture", golden, true},
        {"a channel 3 levels off", rounded, true},
        {"an edge one pixel further in a few rows", edge, true},
        {"a channel 4 levels off", Picture(12, qRgb(132, 0, 0)), false},
        {"another colour", Picture(12, qRgb(0, 128, 0)), false},
        {"an edge moved by two pixels", Picture(14), false},
        {"a pixel far from its colour", stray, false},
        {"everything one pixel off", Picture(12, qRgb(128, 0, 0), 1), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const TPictureDifference d = ComparePictures(c.Actual, golden);
        EXPECT_EQ(d.Matches(), c.Matches) << d.Wrong << " wrong, " << d.Moved << " moved of " << d.Edges;
    }
}
