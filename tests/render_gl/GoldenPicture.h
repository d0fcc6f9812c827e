// Pictures of the real-context tests compared with the golden pictures kept
// beside them. The comparison holds in every build (Debug and Release, one
// Mesa or another) and still catches a real fault:
// - a channel may differ by ChannelTolerance levels, the rounding of another
//   Mesa or of another optimisation of our own floating-point code;
// - a pixel that differs more counts as a moved edge when the golden picture
//   holds its colour within one pixel of its place and the picture holds the
//   golden's colour within one pixel too: an edge that floating-point
//   differences moved by one pixel. Such pixels may make up at most
//   MovedEdgeShare of the golden's edge pixels (those beside a pixel of
//   another colour), so that a whole picture shifted by one pixel fails;
// - any other differing pixel fails: a wrong colour, an edge moved by two
//   pixels or more, a part missing or added.
#pragma once

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

#ifndef TV_GOLDEN_DIR
#error "TV_GOLDEN_DIR names the folder of the golden pictures"
#endif

namespace golden {

// Levels per channel that rounding may change.
inline constexpr int ChannelTolerance = 3;
// The share of the golden's edge pixels that may lie one pixel off.
inline constexpr double MovedEdgeShare = 0.25;

inline bool Near(QRgb P, QRgb Q)
{
    return std::abs(qRed(P) - qRed(Q)) <= ChannelTolerance && std::abs(qGreen(P) - qGreen(Q)) <= ChannelTolerance &&
           std::abs(qBlue(P) - qBlue(Q)) <= ChannelTolerance;
}

// True when Img holds a colour near C at (x, y) or one of its eight neighbours.
inline bool NearAround(const QImage &Img, int x, int y, QRgb C)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int u = x + dx, v = y + dy;
            if (u >= 0 && v >= 0 && u < Img.width() && v < Img.height() && Near(Img.pixel(u, v), C))
                return true;
        }
    return false;
}

// True when a neighbour of (x, y) in Img has a colour not near its own.
inline bool EdgeAt(const QImage &Img, int x, int y)
{
    const QRgb c = Img.pixel(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int u = x + dx, v = y + dy;
            if (u >= 0 && v >= 0 && u < Img.width() && v < Img.height() && !Near(Img.pixel(u, v), c))
                return true;
        }
    return false;
}

} // namespace golden

// How two pictures of one size differ.
struct TPictureDifference
{
    int Wrong = 0;   // pixels that differ and are no moved edge
    int Moved = 0;   // pixels of an edge moved by one pixel
    int Edges = 0;   // edge pixels of the golden picture

    // Within the tolerance described above.
    bool Matches() const { return Wrong == 0 && Moved <= MovedEdgeShare * Edges; }
    static constexpr double MovedEdgeShare = golden::MovedEdgeShare;
};

inline TPictureDifference ComparePictures(const QImage &Actual, const QImage &Golden)
{
    using namespace golden;
    const QImage a = Actual.convertToFormat(QImage::Format_RGB32), g = Golden.convertToFormat(QImage::Format_RGB32);
    TPictureDifference d;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = g.pixel(x, y);
            d.Edges += golden::EdgeAt(g, x, y);
            if (Near(p, q))
                continue;
            if (NearAround(g, x, y, p) && NearAround(a, x, y, q))
                ++d.Moved;
            else
                ++d.Wrong;
        }
    return d;
}

// Pixels of two pictures of one size that differ by more than the tolerance
// of a channel.
inline int DifferentPixels(const QImage &A, const QImage &B)
{
    const QImage a = A.convertToFormat(QImage::Format_RGB32), b = B.convertToFormat(QImage::Format_RGB32);
    int bad = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            bad += !golden::Near(a.pixel(x, y), b.pixel(x, y));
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
    const TPictureDifference d = ComparePictures(Actual, golden);
    EXPECT_TRUE(d.Matches()) << Name.toStdString() << ": " << d.Wrong << " pixels wrong, " << d.Moved
                             << " of an edge moved by one pixel (at most " << int(d.MovedEdgeShare * d.Edges)
                             << " of " << d.Edges << " edge pixels)";
}
