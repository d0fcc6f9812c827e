/*
 * Measures and draws one text on two worker threads while the main thread measures it too, and
 * expects the width taken beforehand from all three and equal run counts from the workers.
 */
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/typeText.h"
#include "draft2d/model/Typebuf.h"

#include <gtest/gtest.h>

#include <thread>

// Build threads measure texts while the main thread draws: each thread has
// its own renderer, faces and run hook.
TEST(LetteringThreads, ThreadsMeasureAndDrawWithTheirOwnFonts)
{
    const QString t = QStringLiteral("Чертёж 1:2 ±0,1 !1;2! &3Ra;;&");
    const double here = TFontRenderer::TextWidth(nullptr, false, 0, 5, 1, t, {});
    ASSERT_GT(here, 0);
    double widths[2] = {0, 0};
    int runs[2] = {0, 0};
    auto work = [&](int k) {
        int n = 0;
        // The hook refers to the local n, so it must be cleared before this lambda returns.
        TextRunHook() = [&](const T2DMatrix &, const QString &, double) { ++n; };
        TOblBufer buf(1);
        for (int i = 0; i < 50; ++i) {
            // A failed ASSERT returns from the lambda alone; widths[k] and runs[k] then stay 0 and
            // the checks after the joins fail.
            ASSERT_TRUE(AddText(buf, {}, {}, i % 2, 0, 5, 1, 0, 0, {double(i), 0}, t));
            TFontRenderer::DrawText(nullptr, false, 0.3, 5, 1, 0, 0, t, QStringLiteral("DejaVu Sans"), &buf);
        }
        widths[k] = TFontRenderer::TextWidth(nullptr, false, 0, 5, 1, t, {});
        runs[k] = n;
        TextRunHook() = nullptr;
    };
    std::thread a(work, 0), b(work, 1);
    for (int i = 0; i < 50; ++i)
        EXPECT_DOUBLE_EQ(TFontRenderer::TextWidth(nullptr, true, 0, 5, 1, t, {}), here);
    // The workers fill the arrays without a lock, so both joins must come before the reads.
    a.join();
    b.join();
    EXPECT_DOUBLE_EQ(widths[0], here);
    EXPECT_DOUBLE_EQ(widths[1], here);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GT(runs[0], 0);
    EXPECT_FALSE(TextRunHook());
}
