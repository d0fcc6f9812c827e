// The drafting window's full repaint: RepaintAll of 100,000 lines and arcs on
// a 1920 x 1080 image (goal: within 2x of Qt's painter drawing the same
// lines and arcs straight into an image of that size with the same pens).
#include "BenchRatio.h"

#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "editing/ChildForm.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Fills one drafting window with a fixed random set of figures, then times its repaint against a
// plain QPainter loop over the same set. Scene builds the window on first use and keeps copies of
// the figures; both benchmarks and the picture check in main share that one scene. main registers
// the editor and geometry commands and sets the screen resolution before the first Scene call,
// since building the scene relies on that shared state. If the ink of the two pictures differs too
// much, main returns before any benchmark runs.
constexpr int W = 1920, H = 1080;
constexpr int Lines = 50000, Arcs = 50000;

// A host that asks nothing.
class TQuietHost : public IMainForm
{
public:
    IDynParameters *GetChildParams() override { return nullptr; }
    TActionDataStorage *GetActionDataStorage() override { return nullptr; }
    void OpenDocument(const QString &, int) override {}
    QString GetStatusText() override { return {}; }
    void ShowStatus(const QString &, TInfoMessageKind) override {}
};

struct TScene
{
    // Declared before Window so that it is destroyed after it: the window is given a pointer to
    // this host.
    TQuietHost Host;
    std::unique_ptr<TChild2D> Window;
    // Only figures the layer accepted are kept here, so the peer draws the same set.
    std::vector<LIN> L;
    std::vector<DUGA> A;
};

uint32_t Ink = 0x000000;

TScene &Scene()
{
    static TScene s;
    // Window doubles as the "already built" flag; later calls return at once and do not make the
    // sheet current again.
    if (s.Window)
        return s;
    s.Window = std::make_unique<TChild2D>(&s.Host);
    s.Window->resize(W, H);
    s.Window->PaintBox()->resize(W, H);
    SetCurrentChild2D(s.Window.get());
    s.Window->AutoBinding(false);
    s.Window->MakeSheetCurrent();
    std::mt19937 rng(7);
    // A sheet of 400 x 225 mm at 4.8 pixels a millimetre: everything inside.
    std::uniform_real_distribution<double> x(0, 400), y(0, 225), d(-10, 10), r(0.5, 8), a(0, 6.283);
    TOblBufer *layer = s.Window->OknObl()->TekBufer();
    TPColor c;
    SetPColor(Ink, false, c);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (int i = 0; i < Lines; ++i) {
        const Pnt p{x(rng), y(rng)};
        const LIN l{p, {p.xp + d(rng), p.yp + d(rng)}};
        if (AddLin(layer, c, 2, 0, 0, -1, l))
            s.L.push_back(l);
    }
    for (int i = 0; i < Arcs; ++i) {
        const Pnt o{x(rng), y(rng)};
        // The sweep a2 - a1 lies between 0.3 and about 3.44 radians, so no arc degenerates or
        // closes into a full circle.
        const double rr = r(rng), a1 = a(rng), a2 = a1 + 0.3 + a(rng) / 2;
        DUGA du;
        du.ORN = true;
        du.pl3 = o;
        du.pl1 = {o.xp + rr * std::cos(a1), o.yp + rr * std::sin(a1)};
        du.pl2 = {o.xp + rr * std::cos(a2), o.yp + rr * std::sin(a2)};
        if (AddDug(layer, c, 2, 0, 0, -1, du))
            s.A.push_back(du);
    }
    // The view: 4.8 pixels a millimetre, origin at the sheet's corner.
    TDraftState &st = DraftState();
    st.Xokno = 0;
    st.Yokno = 0;
    // With main's 96 / 25.4 = 3.78 pixels a millimetre the factor is about 1.27.
    st.KFokno = 4.8 / st.PixPerMmX;
    s.Window->ParamCanvas()->SaveParamCanvas();
    return s;
}

// The same figures straight through Qt's painter: background, then every
// line and arc in the thin pen of line type 2.
void PeerDraw(QImage &Img, const TScene &S)
{
    QPainter p(&Img);
    p.fillRect(Img.rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(Qt::NoBrush);
    // DraftToScreen gets only the point and takes the view from shared state, so callers make the
    // sheet current first.
    for (const LIN &l : S.L)
        p.drawLine(DraftToScreen(l.pl1), DraftToScreen(l.pl2));
    for (const DUGA &a : S.A) {
        const QPointF c = DraftToScreen(a.pl3);
        const QPointF s = DraftToScreen(a.pl1);
        const double rad = std::hypot(s.x() - c.x(), s.y() - c.y());
        // Angles come from sheet coordinates, not screen ones, because drawArc counts
        // counter-clockwise as positive although screen y runs down.
        const double a1 = std::atan2(a.pl1.yp - a.pl3.yp, a.pl1.xp - a.pl3.xp);
        double a2 = std::atan2(a.pl2.yp - a.pl3.yp, a.pl2.xp - a.pl3.xp);
        // atan2 wraps at pi: an arc from 3.0 to 4.0 radians reads its end as -2.28, and adding a
        // turn restores the sweep of 1.0.
        if (a2 <= a1)
            a2 += 2 * M_PI;
        // drawArc takes sixteenths of a degree: a sweep of 1 radian becomes 917.
        p.drawArc(QRectF(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad), int(std::lround(a1 * 180 / M_PI * 16)),
                  int(std::lround((a2 - a1) * 180 / M_PI * 16)));
    }
}

int Inked(const QImage &Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(Img.constScanLine(y));
        // The mask drops the alpha byte; any colour but pure white counts as ink. Reading rows as
        // QRgb requires a 32-bit image.
        for (int x = 0; x < Img.width(); ++x)
            n += (row[x] & 0xFFFFFF) != 0xFFFFFF;
    }
    return n;
}

void BM_RepaintAll(benchmark::State &state)
{
    TScene &s = Scene();
    WarmUp([&] { s.Window->RepaintAll(); });
    for (auto _ : state) {
        s.Window->RepaintAll();
        benchmark::DoNotOptimize(s.Window->PaintBox()->Image().constBits());
    }
}
BENCHMARK(BM_RepaintAll)->Unit(benchmark::kMillisecond);

void BM_QPainterDirect(benchmark::State &state)
{
    TScene &s = Scene();
    s.Window->MakeSheetCurrent();
    // Allocated once outside the loop, so only the drawing is timed.
    QImage img(W, H, QImage::Format_RGB32);
    WarmUp([&] { PeerDraw(img, s); });
    for (auto _ : state) {
        PeerDraw(img, s);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_QPainterDirect)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDraftEditor();
    // The sheets draw their line types through the geometry commands, as in
    // the program.
    RegisterGeometryCommands();
    SetDraftScreenResolution(96 / 25.4, 96 / 25.4);
    // The first Scene call happens inside the timed lambda, so the cold figure includes building
    // the scene.
    ColdCall("RepaintAll, 100k lines and arcs, 1920x1080", "BM_RepaintAll", [] {
        Scene();
        Scene().Window->RepaintAll();
    });
    // Both draw the same figures: the inked pixels agree within 3 %.
    {
        TScene &s = Scene();
        s.Window->RepaintAll();
        s.Window->MakeSheetCurrent();
        QImage peer(W, H, QImage::Format_RGB32);
        PeerDraw(peer, s);
        const int ours = Inked(s.Window->PaintBox()->Image()), theirs = Inked(peer);
        std::printf("inked pixels: ours %d, peer %d\n", ours, theirs);
        // The zero test stops two blank pictures from passing as equal. With 200,000 peer pixels
        // the counts may differ by 6,000.
        if (theirs == 0 || std::abs(ours - theirs) > theirs * 3 / 100) {
            std::printf("the two pictures differ\n");
            return 1;
        }
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "RepaintAll vs QPainter, 100k lines and arcs", "BM_RepaintAll", "BM_QPainterDirect", 2.0);
    });
}
