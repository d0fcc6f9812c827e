// SVG import: a 5 MB file (100,000 path commands, half of them cubics, in
// nested groups with transforms) read into a drafting layer against Qt's
// QSvgRenderer loading the same file; 100,000 cubics approximated at quality
// 50 against QPainterPath::toSubpathPolygons of the same curves, with both
// polylines' largest distance to the exact curves printed.
#include "BenchRatio.h"

#include "drawings/ui/SVGCurve.h"
#include "drawings/ui/SVGImportExport2D.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typeStruct.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

// MakeFile does not use this count: its loops give 10 * 10 * 50 = 5,000 paths of CommandsPerPath
// commands, which makes 100,000. Change them together, along with the id p4999 that QtLoads looks
// for.
constexpr int Commands = 100000;
constexpr int CommandsPerPath = 20;
constexpr int Cubics = 100000;

struct TCubic
{
    double x[4], y[4];
};

// A pure function of the index, so both approximators get identical curves. The start points lie
// on a grid of 40 units and the size s runs from 5 to 34. For i = 0, s is 5 and the points are (0,
// 0), (5, -15), (10, 10) and (15, 5).
TCubic NthCubic(int i)
{
    const double bx = (i % 100) * 40, by = (i / 100 % 100) * 40, s = 5 + i % 30;
    return {{bx, bx + s, bx + 2 * s, bx + 3 * s}, {by, by + s * ((i % 7) - 3), by - s * ((i % 5) - 2), by + s}};
}

// The file: 5,000 paths of 20 commands (lines and cubics in turn) in groups
// three deep, every group moved and turned by a matrix. Sets the lines that
// the import must give.
QByteArray MakeFile(int &Lines)
{
    // The viewBox has the same numbers as the size in millimetres, so one user unit is one
    // millimetre; QtLoads checks this same viewBox.
    QByteArray f = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000mm\" "
                   "height=\"4000mm\" viewBox=\"0 0 4000 4000\" fill=\"none\" stroke=\"black\">\n";
    f.reserve(6 << 20);
    Lines = 0;
    // Left at its default quality. The expected count holds only while the importer approximates
    // with the same settings, and in the path's own coordinates, before the groups' matrices.
    TSVGCurveApproximation approx;
    int path = 0;
    char buf[256];
    for (int a = 0; a < 10; ++a) {
        f += "<g transform=\"matrix(0.998 0.0523 -0.0523 0.998 " + QByteArray::number(a) + " 0)\">\n";
        for (int b = 0; b < 10; ++b) {
            f += "<g transform=\"matrix(1 0 0 1 0 " + QByteArray::number(b * 0.5) + ")\">\n";
            // The path number runs on through all the groups, so the ids are unique, from p0 to
            // p4999.
            for (int c = 0; c < 50; ++c, ++path) {
                f += "<g transform=\"matrix(1 0 0 1 0.25 0.125)\"><path id=\"p" + QByteArray::number(path) +
                     "\" d=\"";
                // Coordinates as the file gives them back (six decimals), so
                // that the expected count comes from the same curves.
                auto r6 = [](double v) { return std::round(v * 1e6) / 1e6; };
                // Paths start on a grid of 70 columns: path 71 is in column 1 of row 1 and starts
                // at (55.123456, 55.654321). The last one, 4999, is in column 29 of row 71, still
                // inside the viewBox.
                double cx = r6((path % 70) * 55.123456), cy = r6((path / 70) * 55.654321);
                std::snprintf(buf, sizeof buf, "M %.6f %.6f", cx, cy);
                f += buf;
                // The move counts as the first command, so k starts at 1: odd k gives 10 lines and
                // even k gives 9 cubics, 20 commands in all.
                for (int k = 1; k < CommandsPerPath; ++k) {
                    if (k % 2) {
                        cx = r6(cx + 2.123456);
                        cy = r6(cy + 1.654321);
                        std::snprintf(buf, sizeof buf, " L %.6f,%.6f", cx, cy);
                        ++Lines;
                    } else {
                        const double x1 = r6(cx + 1.111111), y1 = r6(cy + 2.222222), x2 = r6(cx + 2.333333),
                                     y2 = r6(cy - 1.444444), x3 = r6(cx + 3.555555), y3 = r6(cy + 0.666666);
                        std::snprintf(buf, sizeof buf, " C %.6f,%.6f %.6f,%.6f %.6f,%.6f", x1, y1, x2, y2, x3, y3);
                        approx.Clear();
                        approx.Curve(cx, cy, x1, y1, x2, y2, x3, y3);
                        // Only pieces with different ends are counted, so the import is expected
                        // to leave out pieces of zero length.
                        for (size_t i = 1; i < approx.Points().size(); ++i)
                            if (approx.Points()[i].x != approx.Points()[i - 1].x ||
                                approx.Points()[i].y != approx.Points()[i - 1].y)
                                ++Lines;
                        // The end of the cubic is the start of the next command, as in the path
                        // data, where commands give no start point.
                        cx = x3;
                        cy = y3;
                    }
                    f += buf;
                }
                f += "\"/></g>\n";
            }
            f += "</g>\n";
        }
        f += "</g>\n";
    }
    f += "</svg>\n";
    return f;
}

struct TFileFixture
{
    QTemporaryDir Dir;
    QString Name;
    int Lines = 0;
    qint64 Size = 0;
    // If the file cannot be opened nothing is written and no error is raised here; the import
    // check in main then ends the run.
    TFileFixture()
    {
        Name = Dir.filePath(QStringLiteral("big.svg"));
        const QByteArray bytes = MakeFile(Lines);
        QFile f(Name);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        Size = bytes.size();
    }
};

TFileFixture &File()
{
    static TFileFixture f;
    return f;
}

// Goes down into nested blocks and counts what they hold, not the blocks themselves, so the result
// does not depend on how the import groups the paths.
int CountLines(const TOblBufer &B)
{
    int n = 0;
    for (int i = 0; i < B.Count(); ++i)
        if (const auto *b = dynamic_cast<const TBlock *>(B.Items(i)))
            n += CountLines(b->Structur);
        else
            ++n;
    return n;
}

bool ImportFile(TOblBufer &Layer)
{
    TSVGImporter2D imp(&Layer);
    return imp.LoadFromFile(File().Name);
}

void BM_SVGImport_5MB(benchmark::State &state)
{
    {
        // The full check is made once on a layer of its own, before timing, so that counting the
        // lines does not add to the measured time.
        TOblBufer layer(1);
        if (!BenchExpect(state, ImportFile(layer) && CountLines(layer) == File().Lines, "import differs"))
            return;
    }
    WarmUp([] {
        TOblBufer layer(1);
        ImportFile(layer);
    });
    for (auto _ : state) {
        // The layer is made and destroyed inside the loop, so the time includes freeing the
        // imported elements.
        TOblBufer layer(1);
        benchmark::DoNotOptimize(ImportFile(layer));
    }
}
BENCHMARK(BM_SVGImport_5MB)->Unit(benchmark::kMillisecond);

// Looking for the last path's id shows that the renderer has read the file to its end, not just
// its header. The timed loop calls load alone.
bool QtLoads(QSvgRenderer &R)
{
    return R.load(File().Name) && R.isValid() && R.elementExists(QStringLiteral("p4999")) &&
           R.viewBoxF() == QRectF(0, 0, 4000, 4000);
}

void BM_QSvgRenderer_5MB(benchmark::State &state)
{
    {
        QSvgRenderer r;
        if (!BenchExpect(state, QtLoads(r), "Qt does not load the file"))
            return;
    }
    WarmUp([] {
        QSvgRenderer r;
        QtLoads(r);
    });
    for (auto _ : state) {
        QSvgRenderer r;
        benchmark::DoNotOptimize(r.load(File().Name));
    }
}
BENCHMARK(BM_QSvgRenderer_5MB)->Unit(benchmark::kMillisecond);

size_t OurCubics()
{
    TSVGCurveApproximation a;
    a.SetQuality(50);
    size_t points = 0;
    for (int i = 0; i < Cubics; ++i) {
        const TCubic c = NthCubic(i);
        // Points gather in the approximator until cleared; without this each curve's count would
        // include those of the curves before it.
        a.Clear();
        a.Curve(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3]);
        points += a.Points().size();
    }
    return points;
}

size_t QtCubics()
{
    size_t points = 0;
    for (int i = 0; i < Cubics; ++i) {
        const TCubic c = NthCubic(i);
        QPainterPath p(QPointF(c.x[0], c.y[0]));
        p.cubicTo(c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3]);
        for (const QPolygonF &poly : p.toSubpathPolygons())
            points += size_t(poly.size());
    }
    return points;
}

// Set by main before the benchmarks run. Each benchmark repeats its pass once and compares the
// total, so a value still at zero would be reported as a difference.
size_t OurPoints = 0, QtPoints = 0;

void BM_SVGCubics_100k(benchmark::State &state)
{
    if (!BenchExpect(state, OurCubics() == OurPoints, "points differ"))
        return;
    WarmUp(OurCubics);
    for (auto _ : state)
        benchmark::DoNotOptimize(OurCubics());
}
BENCHMARK(BM_SVGCubics_100k)->Unit(benchmark::kMillisecond);

void BM_QtCubics_100k(benchmark::State &state)
{
    if (!BenchExpect(state, QtCubics() == QtPoints, "points differ"))
        return;
    WarmUp(QtCubics);
    for (auto _ : state)
        benchmark::DoNotOptimize(QtCubics());
}
BENCHMARK(BM_QtCubics_100k)->Unit(benchmark::kMillisecond);

double SegDistance(double px, double py, const QPointF &A, const QPointF &B)
{
    const double dx = B.x() - A.x(), dy = B.y() - A.y(), l = dx * dx + dy * dy;
    // The point is projected on the line and t is clamped to the segment. From (0, 0) to (10, 0),
    // the point (13, 4) gives t = 1.3, clamped to 1, and a distance of hypot(3, 4) = 5. A segment
    // of zero length takes t = 0, the distance to A.
    double t = l > 0 ? ((px - A.x()) * dx + (py - A.y()) * dy) / l : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - A.x() - t * dx, py - A.y() - t * dy);
}

// The largest distance of the exact curve (sampled finely) to the polyline.
double Deviation(const TCubic &c, const QPolygonF &Poly)
{
    double worst = 0;
    for (int s = 0; s <= 400; ++s) {
        const double t = s / 400.0, u = 1 - t;
        // The Bernstein weights of a cubic, which add up to 1; at t = 0.5 they are 0.125, 0.375,
        // 0.375 and 0.125.
        const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
        const double x = w[0] * c.x[0] + w[1] * c.x[1] + w[2] * c.x[2] + w[3] * c.x[3];
        const double y = w[0] * c.y[0] + w[1] * c.y[1] + w[2] * c.y[2] + w[3] * c.y[3];
        // With fewer than two points there is no segment and this huge value is returned, so a
        // missing polyline shows plainly in the printed result.
        double best = 1e300;
        for (int i = 1; i < Poly.size(); ++i)
            best = std::min(best, SegDistance(x, y, Poly[i - 1], Poly[i]));
        worst = std::max(worst, best);
    }
    return worst;
}

void PrintDeviations()
{
    double ours = 0, qt = 0;
    TSVGCurveApproximation a;
    // Each curve is sampled at 401 points against every segment of two polylines, so 1,000 of the
    // 100,000 curves are enough work here.
    for (int i = 0; i < Cubics; i += 100) {
        const TCubic c = NthCubic(i);
        a.Clear();
        a.Curve(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3]);
        QPolygonF mine;
        for (const T2DPoint &p : a.Points())
            mine << QPointF(p.x, p.y);
        ours = std::max(ours, Deviation(c, mine));
        QPainterPath p(QPointF(c.x[0], c.y[0]));
        p.cubicTo(c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3]);
        qt = std::max(qt, Deviation(c, p.toSubpathPolygons().value(0)));
    }
    std::printf("largest distance to the exact curves (every 100th cubic, 5 to 35 units long): "
                "ours %.3f, QPainterPath %.3f\n",
                ours, qt);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first; it lets the run do without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The first call of File() makes and writes the file, so that work is over before the cold
    // import is timed.
    std::printf("file: %.2f MB, %d path commands, %d lines imported\n", double(File().Size) / (1 << 20), Commands,
                File().Lines);
    {
        TOblBufer layer(1);
        const bool ok = ColdCall("SVG 5 MB into a layer", "BM_SVGImport_5MB", [&] { return ImportFile(layer); });
        if (!ok || CountLines(layer) != File().Lines)
            return 1;
    }
    // Both reference totals must be set before RunWithRatios, as the benchmarks compare with them.
    OurPoints = OurCubics();
    QtPoints = QtCubics();
    std::printf("100k cubics: %zu points ours, %zu QPainterPath\n", OurPoints, QtPoints);
    PrintDeviations();
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "SVG 5 MB into a layer / QSvgRenderer load", "BM_SVGImport_5MB", "BM_QSvgRenderer_5MB",
                       2);
        PrintTimeRatio(rep, "100k cubics at quality 50 / QPainterPath polygons", "BM_SVGCubics_100k",
                       "BM_QtCubics_100k", 0);
    });
}
