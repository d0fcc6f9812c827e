/*
 * Runs a periodic callback from a worker thread that sleeps on an event and hands each tick to the
 * main thread through Synchronize. A running thread keeps the interval and mode it was built with,
 * so changing either setting on an enabled timer destroys the thread and builds a new one, which
 * starts a full wait again.
 */
#include "core/ThreadTimer.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TTimerThread

TTimerThread::TTimerThread(TThreadedTimer *AOwner, uint32_t AInterval, bool AFixed)
    : FOwner(AOwner), FInterval(AInterval), FFixed(AFixed)
{
    Start();
}

TTimerThread::~TTimerThread()
{
    Terminate();
    // Set after Terminate, so that the woken loop finds the flag and leaves instead of waiting
    // again.
    FStop.SetEvent();
    // Runs a tick hand-over that is pending meanwhile (it sees Terminated and
    // skips the handler), so stopping never deadlocks.
    WaitFor();
}

uint32_t TTimerThread::ClampWait(int64_t Wait) noexcept
{
    return static_cast<uint32_t>(std::clamp<int64_t>(Wait, MinWait, MaxWait));
}

int64_t TTimerThread::NextFixedWait(uint32_t Interval, uint32_t TickStart, uint32_t TickEnd) noexcept
{
    // Unsigned subtraction stays right when the tick counter wraps: 0xFFFFFFF0 to 0x10 gives 32.
    const uint32_t took = TickEnd - TickStart;
    // Negative when the handler overran: interval 100 and 130 taken give -30, which ClampWait
    // raises to MinWait.
    return static_cast<int64_t>(Interval) - static_cast<int64_t>(took);
}

void TTimerThread::Execute()
{
    int64_t wait = FInterval;
    while (!Terminated()) {
        if (FStop.WaitFor(ClampWait(wait)) != TWaitResult::wrTimeout)
            continue;
        if (FFixed) {
            const uint32_t start = GetTickCount();
            Tick();
            wait = NextFixedWait(FInterval, start, GetTickCount());
        } else {
            // The wait stays at the full interval here, so handler time adds to the period: 1000
            // plus a 200 ms handler ticks about every 1200 ms.
            Tick();
        }
    }
}

void TTimerThread::Tick()
{
    if (Terminated())
        return;
    // Checked again on the main thread: a tick still queued when the timer is
    // being stopped must not reach a handler that is going away.
    Synchronize([this] {
        if (!Terminated())
            FOwner->Timer();
    });
}

// ---------------------------------------------------------------------------
// TThreadedTimer

TThreadedTimer::TThreadedTimer() = default;

TThreadedTimer::~TThreadedTimer()
{
    SetEnabled(false);
}

void TThreadedTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FTimerThread.reset();
    FEnabled = Value;
    if (Value)
        FTimerThread = std::make_unique<TTimerThread>(this, FInterval, FFixedInterval);
}

void TThreadedTimer::SetInterval(uint32_t Value)
{
    if (Value == FInterval)
        return;
    const bool wasEnabled = FEnabled;
    SetEnabled(false);
    FInterval = Value;
    SetEnabled(wasEnabled);
}

void TThreadedTimer::SetFixedInterval(bool Value)
{
    if (Value == FFixedInterval)
        return;
    FTimerThread.reset();
    FFixedInterval = Value;
    if (FEnabled)
        FTimerThread = std::make_unique<TTimerThread>(this, FInterval, FFixedInterval);
}

void TThreadedTimer::Timer()
{
    if (FEnabled && FOnTimer && !ApplicationTerminated())
        FOnTimer(this);
}
