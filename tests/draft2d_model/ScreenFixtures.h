// A sheet window of the tests: the view at 4 pixels per millimetre on an
// image target, and the program's settings object for the tests that need
// the main thread's settings.
#pragma once

#include "DraftFixtures.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "draft2d/model/DraftScreen.h"

#include <memory>

class ScreenTest : public DraftModelTest
{
protected:
    void SetUp() override { View(200, 401); }
    void TearDown() override
    {
        TDraftState &s = DraftState();
        s.PixPerMmX = s.PixPerMmY = 96 / 25.4;
        s.PaintHeight = 0;
        s.OknoMin = s.OknoMax = Pnt{};
        s.Xlsk = s.Ylsk = 0;
        s.OrthoSnapped = false;
        s.TekCanvas = nullptr;
        DraftModelTest::TearDown();
    }
    // A paint box of W x H pixels at 4 pixels per millimetre, lower left at
    // (X, Y), zoom and scale as given.
    static void View(int W, int H, double Zoom = 1, double X = 0, double Y = 0, double Scale = 1)
    {
        TDraftState &s = DraftState();
        s.PixPerMmX = s.PixPerMmY = 4;
        s.PaintHeight = H - 1;
        s.Xokno = X;
        s.Yokno = Y;
        s.KFokno = Zoom;
        s.mstb = Scale;
        s.OknoMmX = W / 4.0;
        s.OknoMmY = (H - 1) / 4.0;
        UpdateWindowBounds();
    }
};

// The program's settings object for the scope (settings are read on the main
// thread only).
class TSettingsScope
{
public:
    TSettingsScope() : FParams(std::make_unique<TVtParams>(QString(), false)), FOld(VtParams) { VtParams = FParams.get(); }
    ~TSettingsScope() { VtParams = FOld; }
    TVtParams &operator*() const { return *FParams; }
    TVtParams *operator->() const { return FParams.get(); }

private:
    std::unique_ptr<TVtParams> FParams;
    TVtParams *FOld;
};

// Pixels of an image that differ between two images.
inline int ChangedPixels(const QImage &A, const QImage &B)
{
    int n = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            n += A.pixel(x, y) != B.pixel(x, y);
    return n;
}
