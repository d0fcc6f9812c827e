// Every rubber figure the dimension edit draws is drawn again to take it
// off: on a canvas that records its not-xor lines, each line has been drawn
// an even number of times when the command has ended, whatever grip was
// dragged and wherever the command was left.
#include "RazmEditFixture.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QImage>
#include <QPainterPath>

#include <map>
#include <tuple>

namespace {

// A canvas that counts its not-xor lines, by their pixel ends either way.
class TRazmRubberCanvas final : public QPaintDevice
{
public:
    TRazmRubberCanvas() : FEngine(this) {}
    // QPainter asks a const device for a non-const engine, hence the cast; the engine writes its
    // counts back through the owner pointer.
    QPaintEngine *paintEngine() const override { return const_cast<TEngine *>(&FEngine); }

    std::map<std::tuple<int, int, int, int>, int> Counts;
    int Total = 0;

    // The ends are rounded to an eighth of a pixel, so tiny floating-point differences still give
    // one key, and the smaller end goes first, so direction does not matter. A line from (10, 0)
    // to (0, 0) gives (80, 0) and (0, 0), which are swapped into the key {0, 0, 80, 0}.
    void Add(const QLineF &L)
    {
        auto a = std::make_pair(int(std::lround(L.x1() * 8)), int(std::lround(L.y1() * 8)));
        auto b = std::make_pair(int(std::lround(L.x2() * 8)), int(std::lround(L.y2() * 8)));
        if (b < a)
            std::swap(a, b);
        ++Counts[{a.first, a.second, b.first, b.second}];
        ++Total;
    }
    // A not-xor line drawn twice restores the pixels beneath it, so a key with an odd count is a
    // line still on the screen.
    int Odd() const
    {
        int n = 0;
        for (const auto &[k, c] : Counts)
            n += c % 2;
        return n;
    }

protected:
    int metric(PaintDeviceMetric M) const override
    {
        switch (M) {
        case PdmWidth:
        case PdmHeight: return 4000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmWidthMM:
        case PdmHeightMM: return 1000;
        default: return 0;
        }
    }

private:
    class TEngine final : public QPaintEngine
    {
    public:
        // With all features claimed, QPainter accepts the raster operation modes and hands figures
        // over without emulating them.
        explicit TEngine(TRazmRubberCanvas *Owner) : QPaintEngine(QPaintEngine::AllFeatures), FOwner(Owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        // The mode is read only when its dirty flag is set; between such calls FNotXor keeps its
        // last value.
        void updateState(const QPaintEngineState &S) override
        {
            if (S.state() & QPaintEngine::DirtyCompositionMode)
                FNotXor = S.compositionMode() == QPainter::RasterOp_NotSourceXorDestination;
        }
        void drawLines(const QLine *L, int N) override
        {
            for (int i = 0; i < N && FNotXor; ++i)
                FOwner->Add(QLineF(L[i]));
        }
        void drawLines(const QLineF *L, int N) override
        {
            for (int i = 0; i < N && FNotXor; ++i)
                FOwner->Add(L[i]);
        }
        // N points give N - 1 edges, and every mode but the polyline adds the closing one: four
        // points make three lines as a polyline and four as a polygon.
        void drawPolygon(const QPointF *P, int N, PolygonDrawMode Mode) override
        {
            if (!FNotXor || N < 2)
                return;
            for (int i = 0; i + 1 < N; ++i)
                FOwner->Add(QLineF(P[i], P[i + 1]));
            if (Mode != PolylineMode)
                FOwner->Add(QLineF(P[N - 1], P[0]));
        }
        // The top and bottom edges stand for the whole rectangle, since each drawing of it adds
        // both once.
        void drawRects(const QRectF *R, int N) override
        {
            for (int i = 0; i < N && FNotXor; ++i) {
                FOwner->Add(QLineF(R[i].topLeft(), R[i].topRight()));
                FOwner->Add(QLineF(R[i].bottomLeft(), R[i].bottomRight()));
            }
        }
        // Curves are flattened to segments; the same path drawn again yields the same segments and
        // so the same keys.
        void drawPath(const QPainterPath &Path) override
        {
            if (!FNotXor)
                return;
            for (const QPolygonF &poly : Path.toSubpathPolygons())
                for (int i = 0; i + 1 < poly.size(); ++i)
                    FOwner->Add(QLineF(poly[i], poly[i + 1]));
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        Type type() const override { return QPaintEngine::User; }

    private:
        TRazmRubberCanvas *FOwner;
        bool FNotXor = false;
    };
    TEngine FEngine;
};

} // namespace

TEST_F(RazmEditTest, EveryRubberFigureIsDrawnAnEvenNumberOfTimes)
{
    struct TCase
    {
        const char *What;
        Pnt Pick, Grip;
        int Clicks;   // confirmed points after the grip before Esc
    };
    // The grips follow from the dimensions built in the loop: the radius point is the centre (230,
    // 50) plus 20 at 45 degrees, 14.142 each way. The (0, 0) of the moved text is only a
    // placeholder, replaced before the click.
    const TCase cases[] = {
        {"origin", {30, 120}, {0, 100}, 0},
        {"line, then the next grip", {30, 120}, {60, 120}, 1},
        {"text moved", {30, 120}, {0, 0}, 0},
        {"diameter turned", {160, 50}, {170, 50}, 0},
        {"radius point", {240, 60}, {244.142, 64.142}, 0},
        {"arc", {0, 30}, {20, 0}, 0},
        {"arc, then its shelf", {0, 30}, {20, 0}, 1},
        {"extension line", {0, 30}, {40, 0}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from fresh dimensions, so an earlier drag cannot have shifted the
        // grips.
        Layer().AllClear();
        Linear({0, 100}, {60, 100}, {60, 120});
        Diameter({150, 50}, 20, {170, 50});
        RadiusOnArc(DUGA{true, {250, 50}, {230, 70}, {230, 50}}, 45);
        Angular({{40, 0}, {25, 0}}, {{0, 40}, {0, 25}}, {0, 0}, {14, 14});
        TRazmRubberCanvas canvas;
        QPainter painter(&canvas);
        TDraftState &s = DraftState();
        Start();
        // Swapped in after the command starts, so counting begins with the pick.
        QPainter *old = s.TekCanvas;
        s.TekCanvas = &painter;
        Click(c.Pick);
        ASSERT_TRUE(Editing());
        Pnt grip = c.Grip;
        if (QString::fromUtf8(c.What) == QStringLiteral("text moved"))
            grip = Texts(Dim(0)).at(0)->Tte.tp;
        Click(grip);
        for (int i = 1; i <= 4; ++i)
            Move(grip + Pnt{2.0 * i, 3.0 * i});
        // With no confirmed points Esc arrives in the middle of the first drag; with one, the
        // moves go on so that the following step draws its rubber too.
        for (int k = 0; k < c.Clicks; ++k) {
            Click(grip + Pnt{10, 15});
            for (int i = 1; i <= 3; ++i)
                Move(grip + Pnt{10 + 2.0 * i, 15 - 3.0 * i});
        }
        // Esc comes while the recording canvas is still in place, so the drawings that take the
        // last figure off are counted.
        Esc();
        // The old painter goes back before the local one ends and is destroyed, or the state would
        // keep a dangling pointer.
        s.TekCanvas = old;
        painter.end();
        // Without this check a run that drew no not-xor lines would pass, as Odd() is then 0 as
        // well.
        EXPECT_GT(canvas.Total, 0);
        EXPECT_EQ(canvas.Odd(), 0);
    }
}

// After an edit is done the dimension is drawn anew with its grips; Esc then
// leaves the window as a fresh drawing of the sheet shows it.
TEST_F(RazmEditTest, ScreenAfterAnEditAndEsc)
{
    Linear({0, 0}, {60, 0}, {60, 20});
    Answer = [](TRazmInputPresenter &P) { P.View.Before = QStringLiteral("2x"); };
    // Pass 0 rewrites the text; pass 1 drags the line's end from y = 20 to 30 + 5 * 1 = 35 on the
    // same dimension, as the sheet is not cleared between them.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        Start();
        Click({30, 20});
        if (way == 0)
            TextButton();
        else
            Drag({60, 20}, {60, 30 + 5.0 * way});
        // Moves after the finished edit, with no grip clicked again, must leave no trace either.
        Move({100, 100});
        Move({110, 90});
        Esc();
        // A deep copy, taken before the repaint redraws the paint box that it is compared with.
        const QImage after = W->PaintBox()->Image().copy();
        W->RepaintAll();
        EXPECT_TRUE(after == W->PaintBox()->Image());
    }
}
