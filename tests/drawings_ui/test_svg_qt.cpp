// The import against Qt's own SVG rendering: each fixture drawn by Qt and
// the imported elements drawn at the same scale must cover the same pixels
// within two pixels of line position.
#include "drawings/ui/SVGImportExport2D.h"

#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Typebuf.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

QString SvgQtFixtureDir()
{
    // The folder is found from this source file's path as compiled, so the test needs the source
    // tree in place when it runs.
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/svg");
}

// Pixels darker than middle grey.
std::vector<bool> SvgQtInk(const QImage &Img)
{
    // Pixels are stored row by row, index y * width + x; SvgQtStray indexes both masks the same
    // way, so they must share one size.
    std::vector<bool> ink(size_t(Img.width() * Img.height()));
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            ink[size_t(y * Img.width() + x)] = qGray(Img.pixel(x, y)) < 128;
    return ink;
}

// Inked pixels of A with no inked pixel of B within Radius (in x and y).
int SvgQtStray(const std::vector<bool> &A, const std::vector<bool> &B, int W, int H, int Radius, int &Total)
{
    int stray = 0;
    Total = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!A[size_t(y * W + x)])
                continue;
            ++Total;
            bool near = false;
            // The window is a square, 5 by 5 pixels for Radius 2, so a diagonal offset of (2, 2)
            // still counts as near. Both loops stop at the first hit.
            for (int dy = -Radius; dy <= Radius && !near; ++dy)
                for (int dx = -Radius; dx <= Radius && !near; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    // The bounds are tested before the index is formed; otherwise x = -1 would
                    // read the end of the previous row.
                    near = xx >= 0 && yy >= 0 && xx < W && yy < H && B[size_t(yy * W + xx)];
                }
            if (!near)
                ++stray;
        }
    return stray;
}

} // namespace

TEST(SVGImportQt, FixturesMatchQtRendering)
{
    const QStringList files = QDir(SvgQtFixtureDir()).entryList({QStringLiteral("*.svg")}, QDir::Files);
    // Without this an empty or missing folder would pass, as the loop would never run.
    ASSERT_GE(files.size(), 4);
    const double k = 4;   // pixels per user unit
    for (const QString &f : files) {
        SCOPED_TRACE(f.toStdString());
        const QString name = SvgQtFixtureDir() + QLatin1Char('/') + f;
        QSvgRenderer qt(name);
        ASSERT_TRUE(qt.isValid());
        const QRectF box = qt.viewBoxF();
        const int W = int(box.width() * k), H = int(box.height() * k);
        QImage want(W, H, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, and leftovers could count as ink.
        want.fill(Qt::white);
        {
            QPainter p(&want);
            qt.render(&p, QRectF(0, 0, W, H));
        }

        TOblBufer layer(1);
        TSVGImporter2D imp(&layer);
        ASSERT_TRUE(imp.LoadFromFile(name));
        const double s = imp.SVGRoot().Scale;
        // Millimetres with y up back to the picture's pixels.
        auto px = [&](const T2DPoint &P) {
            // Multiplying by the scale turns millimetres into user units. With scale 2 and a box
            // at the origin, (100, -50) becomes (200, 100) units, then pixel (800.5, 400.5); the
            // half aims at the pixel's centre.
            return QPointF((P.x * s - box.x()) * k + 0.5, (-P.y * s - box.y()) * k + 0.5);
        };
        T2DElemList elems;
        OblToElemList(layer, elems, false, false);
        ASSERT_GT(elems.Count(), 0);
        QImage got(W, H, QImage::Format_RGB32);
        got.fill(Qt::white);
        {
            QPainter p(&got);
            // Width 0 is a cosmetic pen, one pixel wide at any scale.
            p.setPen(QPen(Qt::black, 0));
            for (int i = 0; i < elems.Count(); ++i) {
                const T2DElement &e = *elems.Objects(i);
                QPolygonF line;
                // A line needs only its two ends; other elements are drawn as 256 chords between
                // evenly spaced parameters from 0 to 1.
                const int steps = e.IsLine() ? 1 : 256;
                for (int j = 0; j <= steps; ++j) {
                    T2DPoint q{0, 0};
                    ASSERT_TRUE(e.PointOn(double(j) / steps, q));
                    line << px(q);
                }
                p.drawPolyline(line);
            }
        }
        const std::vector<bool> a = SvgQtInk(want), b = SvgQtInk(got);
        int totalA = 0, totalB = 0;
        // The first count finds geometry the import lost or misplaced, the second finds geometry
        // it added.
        const int strayA = SvgQtStray(a, b, W, H, 2, totalA);
        const int strayB = SvgQtStray(b, a, W, H, 2, totalB);
        // Two blank pictures would have no stray pixels, so Qt's must hold real ink.
        EXPECT_GT(totalA, 100);
        EXPECT_EQ(strayA, 0) << "of " << totalA << " pixels drawn by Qt";
        EXPECT_EQ(strayB, 0) << "of " << totalB << " pixels imported";
        if (strayA || strayB) {
            want.save(QDir::temp().filePath(QStringLiteral("svgqt-want-") + f + QStringLiteral(".png")));
            got.save(QDir::temp().filePath(QStringLiteral("svgqt-got-") + f + QStringLiteral(".png")));
        }
    }
}
