// Recorders of what the geometry commands draw: strokes in drawing units, the
// pen-down lines of a canvas with the raster operation they were drawn in,
// and the strokes and arcs of a hatch.
#pragma once

#include <gtest/gtest.h>

#include "ScreenFixtures.h"

#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/commands/HatchGen.h"
#include "draft2d/commands/SpecialLine.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <vector>

// The pen-down strokes of a pattern, in drawing units.
class TStrokeRecorder final : public TStrokePlotter
{
public:
    // Each pen-down stroke starts at the point of the call before it, whichever way the pen was,
    // so FLast has to be updated on pen-up moves too. Up to (0,0), down to (5,0), up to (7,0),
    // down to (9,0) records two strokes: (0,0)-(5,0) and (7,0)-(9,0).
    void Plot(bool PenDown, const Pnt &P) override
    {
        if (PenDown)
            Strokes.push_back(LIN{FLast, P});
        FLast = P;
    }
    std::vector<LIN> Strokes;

private:
    Pnt FLast;
};

class THatchRecorder final : public THatchSink
{
public:
    void Stroke(const Pnt &P1, const Pnt &P2) override { Strokes.push_back(LIN{P1, P2}); }
    void Arc(const DUGA &D) override { Arcs.push_back(D); }
    std::vector<LIN> Strokes;
    std::vector<DUGA> Arcs;
};

// A canvas that records its lines and rectangles with the raster operation
// in force.
class TRecordingCanvas final : public QPaintDevice
{
public:
    struct TLine
    {
        QLineF Line;
        bool NotXor = false;
    };

    TRecordingCanvas() : FEngine(this) {}
    ~TRecordingCanvas() override = default;
    // QPaintDevice declares this method const yet wants a mutable engine, and inside a const
    // method FEngine is const as well, hence the cast.
    QPaintEngine *paintEngine() const override { return const_cast<TEngine *>(&FEngine); }

    std::vector<TLine> Lines;
    std::vector<QRectF> Rects;

protected:
    int metric(PaintDeviceMetric M) const override
    {
        switch (M) {
        case PdmWidth:
            return 4000;
        case PdmHeight:
            return 4000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt divides this metric by devicePixelRatioFScale() to get the ratio, so a ratio of 1 is
        // returned as the scale itself.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmWidthMM:
        case PdmHeightMM:
            return 1000;
        default:
            return 0;
        }
    }

private:
    class TEngine final : public QPaintEngine
    {
    public:
        // AllFeatures includes the raster operation modes. Without that feature QPainter refuses
        // to set such a composition mode, and FNotXor would stay false whatever was drawn.
        explicit TEngine(TRecordingCanvas *Owner) : QPaintEngine(QPaintEngine::AllFeatures), FOwner(Owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &S) override
        {
            // The mode in the state counts only when its dirty flag is set. Changes of pen or
            // brush alone leave FNotXor as it was, so it holds for all following lines until the
            // mode changes again.
            if (S.state() & QPaintEngine::DirtyCompositionMode)
                FNotXor = S.compositionMode() == QPainter::RasterOp_NotSourceXorDestination;
        }
        void drawLines(const QLine *L, int N) override
        {
            for (int i = 0; i < N; ++i)
                FOwner->Lines.push_back({QLineF(L[i]), FNotXor});
        }
        void drawLines(const QLineF *L, int N) override
        {
            for (int i = 0; i < N; ++i)
                FOwner->Lines.push_back({L[i], FNotXor});
        }
        // Rectangles are kept without the raster operation; only lines carry it.
        void drawRects(const QRect *R, int N) override
        {
            for (int i = 0; i < N; ++i)
                FOwner->Rects.push_back(QRectF(R[i]));
        }
        void drawRects(const QRectF *R, int N) override
        {
            for (int i = 0; i < N; ++i)
                FOwner->Rects.push_back(R[i]);
        }
        // drawPixmap is pure virtual in QPaintEngine and must be defined. Pixmaps and polygons are
        // dropped, so Lines holds only what arrived through drawLines.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        Type type() const override { return QPaintEngine::User; }

    private:
        TRecordingCanvas *FOwner;
        bool FNotXor = false;
    };
    TEngine FEngine;
};

// The canvas as the thread's drafting target while it lives.
class TRecordingTarget
{
public:
    // The painter is begun before it is published in DraftState, and the destructor withdraws it
    // before ending it, so drawing code never finds an inactive painter there. The destructor
    // leaves null, not an earlier canvas, so keep one target alive at a time.
    TRecordingTarget()
    {
        Painter.begin(&Canvas);
        DraftState().TekCanvas = &Painter;
    }
    ~TRecordingTarget()
    {
        DraftState().TekCanvas = nullptr;
        Painter.end();
    }
    // Declared before Painter so that it is destroyed after it: a QPainter must not outlive its
    // device.
    TRecordingCanvas Canvas;
    QPainter Painter;
};

// A sheet view with the geometry commands registered as the hooks.
class CommandsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        RegisterDraftCommands();
    }
};

// The tolerance is applied to each axis separately and is inclusive. A NaN coordinate fails both
// comparisons and so counts as different.
inline ::testing::AssertionResult SamePnt(const Pnt &A, const Pnt &B, double Tol = 1e-9)
{
    if (std::fabs(A.xp - B.xp) <= Tol && std::fabs(A.yp - B.yp) <= Tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << A.xp << ", " << A.yp << ") is not (" << B.xp << ", " << B.yp
                                         << ")";
}
