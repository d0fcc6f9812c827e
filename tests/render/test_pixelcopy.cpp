// The pixel copy of a view: its bounds, and its release while a ray-cast
// scene's worker still writes into it. Runs under ThreadSanitizer too.
#include "render/GLControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(GLPixelCopy, PixelsAndLinesStayInsideTheCopy)
{
    TGLPixelCopy copy;
    EXPECT_EQ(copy.GetPixel(0, 0), 0x0000FFu);   // no copy: pure red
    copy.SetPixel(0, 0, 0x123456);
    copy.FillLine(0, 0x123456);
    copy.Allocate(4, 3);
    ASSERT_EQ(copy.Size(), 36);
    copy.SetPixel(1, 2, 0x563412);
    EXPECT_EQ(copy.GetPixel(1, 2), 0x563412u);
    EXPECT_EQ(copy.Data()[(2 * 4 + 1) * 3], 0x12);   // R first
    for (int y : {-1, 3}) {
        copy.FillLine(y, 0xFFFFFF);
        copy.SetPixel(0, y, 0xFFFFFF);
        EXPECT_EQ(copy.GetPixel(0, y), 0x0000FFu);
    }
    copy.SetPixel(4, 0, 0xFFFFFF);
    copy.FillLine(0, 0x00FF00);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(copy.GetPixel(x, 0), 0x00FF00u);
    int white = 0;
    for (int i = 0; i < copy.Size(); ++i)
        white += copy.Data()[i] == 0xFF;
    EXPECT_EQ(white, 4);   // only row 0's green bytes
    copy.Release();
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.GetPixel(1, 2), 0x0000FFu);
}

namespace {
// A worker that fills the copy's lines until it is stopped.
class TLineWriter : public IRayCastScene
{
public:
    TLineWriter(TGLPixelCopy &ACopy, int &ACopyAtStop) : Copy(ACopy), CopyAtStop(ACopyAtStop)
    {
        Worker = std::thread([this] {
            for (uint32_t c = 0; !Stop.load(); ++c) {
                for (int y = 0; y < Copy.Height(); ++y)
                    Copy.FillLine(y, c);
                Copy.SetPixel(1, 1, Copy.GetPixel(0, 0));
                Rounds.fetch_add(1);
            }
        });
    }
    ~TLineWriter() override { StopAndWait(); }
    void StopAndWait() override
    {
        if (!Worker.joinable())
            return;
        CopyAtStop = Copy.Size();
        Stop.store(true);
        Worker.join();
    }
    TGLPixelCopy &Copy;
    int &CopyAtStop;
    std::thread Worker;
    std::atomic<bool> Stop{false};
    std::atomic<int> Rounds{0};
};
} // namespace

TEST(GLPixelCopy, ReleaseStopsTheWritingSceneFirst)
{
    TGLPixelCopy copy;
    copy.Allocate(320, 240);
    int copyAtStop = -1;
    auto scene = std::make_unique<TLineWriter>(copy, copyAtStop);
    TLineWriter *w = scene.get();
    copy.SetScene(std::move(scene));
    while (w->Rounds.load() < 3)
        std::this_thread::yield();
    copy.Release();
    EXPECT_EQ(copyAtStop, 320 * 240 * 3);
    EXPECT_EQ(copy.Scene(), nullptr);
    EXPECT_TRUE(copy.Empty());

    // A copy that goes with a scene still running stops it too.
    copyAtStop = -1;
    {
        TGLPixelCopy other;
        other.Allocate(64, 48);
        other.SetScene(std::make_unique<TLineWriter>(other, copyAtStop));
    }
    EXPECT_EQ(copyAtStop, 64 * 48 * 3);
}
