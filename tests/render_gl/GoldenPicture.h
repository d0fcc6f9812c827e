// Pictures of the real-context tests compared with the golden pictures kept
// beside them. Tolerance: 3 levels per channel, so that rounding of another
// Mesa passes; a misplaced edge or a wrong colour does not.
#pragma once

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

#ifndef TV_GOLDEN_DIR
#error "TV_GOLDEN_DIR names the folder of the golden pictures"
#endif

// Pixels of two pictures of one size that differ by more than 3 levels in a channel.
inline int DifferentPixels(const QImage &A, const QImage &B)
{
    const QImage a = A.convertToFormat(QImage::Format_RGB32), b = B.convertToFormat(QImage::Format_RGB32);
    int bad = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3 ||
                std::abs(qBlue(p) - qBlue(q)) > 3)
                ++bad;
        }
    return bad;
}

// Compares with the golden picture Name; TV_WRITE_GOLDEN=1 writes it instead.
inline void ExpectGolden(const QImage &Actual, const QString &Name)
{
    const QString path = QStringLiteral(TV_GOLDEN_DIR "/") + Name;
    if (qEnvironmentVariableIntValue("TV_WRITE_GOLDEN")) {
        ASSERT_TRUE(Actual.save(path));
        return;
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    ASSERT_EQ(Actual.size(), golden.size());
    EXPECT_EQ(DifferentPixels(Actual, golden), 0) << Name.toStdString();
}
