/*
 * Checks the wait arithmetic of a threaded timer on plain numbers, then runs real timers against
 * the main thread's event loop. A timer hands its ticks to a TTickCounter, whose handler runs on
 * the main thread while a test pumps events with PumpUntil or PumpFor. A test that doesn't pump
 * therefore sees no tick, which the destruction test relies on. The counter's plain fields need no
 * lock, since the handler and the checks share that thread.
 */
#include "core/ThreadTimer.h"

#include <gtest/gtest.h>

#include "EventLoop.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Handler() binds a raw pointer to this object. The tests declare the counter before its timer, so
// the timer is destroyed first and cannot call into a dead counter.
struct TTickCounter : TObject {
    int Ticks = 0;
    // Set once and not cleared, so a single stray tick among many still shows at the end.
    bool OffMainThread = false;
    TObject *LastSender = nullptr;
    std::function<void()> Extra;
    void Tick(TObject *Sender)
    {
        ++Ticks;
        LastSender = Sender;
        if (std::this_thread::get_id() != MainThreadID())
            OffMainThread = true;
        // Runs last because Extra may free the timer that sent the tick; nothing after it touches
        // Sender.
        if (Extra)
            Extra();
    }
    TNotifyEvent Handler() { return TNotifyEvent(this, &TTickCounter::Tick); }
};

TEST(TimerWait, ClampAndFixedIntervalCompensation)
{
    struct Case {
        uint32_t interval, tookMs;
        uint32_t expectedWait;
    };
    // The first wait is the interval itself; later ones take the tick's time off.
    EXPECT_EQ(TTimerThread::ClampWait(0), 5u);
    // Waits are held between 5 and 120000 ms, both ends included.
    EXPECT_EQ(TTimerThread::ClampWait(4), 5u);
    EXPECT_EQ(TTimerThread::ClampWait(41), 41u);
    EXPECT_EQ(TTimerThread::ClampWait(120000), 120000u);
    EXPECT_EQ(TTimerThread::ClampWait(200000), 120000u);
    // As a 64-bit argument this is 4294967295 and goes to the upper bound. Narrowed to a signed
    // 32-bit number it would be -1 and give 5.
    EXPECT_EQ(TTimerThread::ClampWait(0xFFFFFFFFll), 120000u);
    EXPECT_EQ(TTimerThread::ClampWait(-19), 5u);

    const Case cases[] = {
        {41, 30, 11}, {41, 60, 5}, {41, 0, 41}, {41, 36, 5}, {41, 41, 5}, {0, 3, 5}, {200000, 10, 120000},
    };
    for (const Case &c : cases) {
        // With start 0xFFFFFFF0 and 30 ms taken, the end reads 14; the unsigned difference is
        // still 30, so the wait stays 41 - 30 = 11.
        for (const uint32_t start : {0u, 123456u, 0xFFFFFFF0u}) {   // also across the counter's wrap
            const int64_t next = TTimerThread::NextFixedWait(c.interval, start, start + c.tookMs);
            // The raw result may be negative, as in 41 - 60 = -19. The cast to int64_t comes
            // before the subtraction, since in uint32_t it would give 4294967277.
            EXPECT_EQ(next, int64_t(c.interval) - c.tookMs);
            EXPECT_EQ(TTimerThread::ClampWait(next), c.expectedWait) << c.interval << "/" << c.tookMs;
        }
    }
}

TEST(ThreadedTimer, Defaults)
{
    TThreadedTimer timer;
    EXPECT_EQ(timer.Interval(), 0u);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_TRUE(timer.FixedInterval());
    EXPECT_EQ(timer.Tag(), 0);
    EXPECT_FALSE(timer.OnTimer());
}

TEST(ThreadedTimer, TicksOnTheMainThreadWithTheTimerAsSender)
{
    TTickCounter counter;
    TThreadedTimer timer;
    timer.SetInterval(10);
    timer.SetOnTimer(counter.Handler());
    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return counter.Ticks >= 3; }));
    EXPECT_FALSE(counter.OffMainThread);
    EXPECT_EQ(counter.LastSender, &timer);

    // Without a fixed interval it ticks as well.
    timer.SetFixedInterval(false);
    EXPECT_TRUE(timer.Enabled());
    const int before = counter.Ticks;
    ASSERT_TRUE(PumpUntil([&] { return counter.Ticks >= before + 3; }));
}

TEST(ThreadedTimer, DisablingStopsTicksAndNoHandlerIsFine)
{
    TTickCounter counter;
    TThreadedTimer timer;
    timer.SetInterval(5);
    timer.SetOnTimer(counter.Handler());
    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return counter.Ticks >= 2; }));
    timer.SetEnabled(false);
    // Read after disabling, so the count includes whatever came before. The 60 ms that follow
    // would hold about twelve more ticks.
    const int ticks = counter.Ticks;
    PumpFor(60);
    EXPECT_EQ(counter.Ticks, ticks);

    TThreadedTimer silent;   // enabled without a handler
    silent.SetInterval(5);
    silent.SetEnabled(true);
    PumpFor(30);
}

TEST(ThreadedTimer, IntervalChangeRestartsAnEnabledTimerOnly)
{
    TTickCounter counter;
    TThreadedTimer timer;
    timer.SetOnTimer(counter.Handler());

    timer.SetInterval(10);   // disabled: stays so
    EXPECT_FALSE(timer.Enabled());
    PumpFor(50);
    EXPECT_EQ(counter.Ticks, 0);

    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return counter.Ticks >= 2; }));
    // A long interval only takes effect through a new thread: the old one
    // would keep ticking every 10 ms.
    timer.SetInterval(100000);
    EXPECT_TRUE(timer.Enabled());
    // Pumping 80 ms would let about eight ticks of the old 10 ms period through.
    const int ticks = counter.Ticks;
    PumpFor(80);
    EXPECT_EQ(counter.Ticks, ticks);

    // The running wait of 100 seconds has to be given up at once for these ticks to arrive.
    timer.SetInterval(5);
    ASSERT_TRUE(PumpUntil([&] { return counter.Ticks >= ticks + 2; }));
}

TEST(ThreadedTimer, NoTicksWhileTheApplicationIsTerminating)
{
    TTickCounter counter;
    TThreadedTimer timer;
    timer.SetInterval(5);
    timer.SetOnTimer(counter.Handler());
    SetApplicationTerminated(true);
    timer.SetEnabled(true);
    PumpFor(50);
    SetApplicationTerminated(false);
    EXPECT_EQ(counter.Ticks, 0);
    // The timer stayed enabled throughout, so ticks begin once the flag is cleared, without
    // another SetEnabled.
    ASSERT_TRUE(PumpUntil([&] { return counter.Ticks >= 1; }));
}

TEST(ThreadedTimer, DestroyingWithATickPendingReturnsAndSkipsTheHandler)
{
    TTickCounter counter;
    auto timer = std::make_unique<TThreadedTimer>();
    timer->SetInterval(5);
    timer->SetOnTimer(counter.Handler());
    timer->SetEnabled(true);
    // The main thread is busy: the worker's tick is now waiting in its hand-over.
    std::this_thread::sleep_for(50ms);
    timer.reset();   // a deadlock here is caught by the test's time limit
    EXPECT_EQ(counter.Ticks, 0);
    PumpFor(20);   // nothing left queued for the freed timer
    EXPECT_EQ(counter.Ticks, 0);
}

TEST(ThreadedTimer, AHandlerMayStopOrFreeItsOwnTimer)
{
    TTickCounter counter;
    TThreadedTimer timer;
    timer.SetInterval(5);
    timer.SetOnTimer(counter.Handler());
    counter.Extra = [&] { timer.SetEnabled(false); };
    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return counter.Ticks >= 1; }));
    PumpFor(40);
    EXPECT_EQ(counter.Ticks, 1);
    EXPECT_FALSE(timer.Enabled());

    TTickCounter freeing;
    auto owned = std::make_unique<TThreadedTimer>();
    owned->SetInterval(5);
    owned->SetOnTimer(freeing.Handler());
    // The timer is destroyed while its own handler is still on the stack, so it may not use its
    // members once the handler returns.
    freeing.Extra = [&] { owned.reset(); };
    owned->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return owned == nullptr; }));
    PumpFor(20);
    EXPECT_EQ(freeing.Ticks, 1);
}

} // namespace
