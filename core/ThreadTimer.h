// A timer whose period a worker thread measures and whose tick handler runs
// on the main thread. It waits on an event rather than sleeping, so disabling
// takes effect at once.
#pragma once

#include "platform/Events.h"
#include "platform/Threads.h"

#include <cstdint>
#include <memory>

class TThreadedTimer;

class TTimerThread : public TThread
{
public:
    // Starts at once, at normal priority.
    TTimerThread(TThreadedTimer *AOwner, uint32_t AInterval, bool AFixed);
    ~TTimerThread() override;

    // Waits are kept within 5 ms (no spinning at interval 0) and 120000 ms.
    static constexpr uint32_t MinWait = 5;
    static constexpr uint32_t MaxWait = 120000;
    static uint32_t ClampWait(int64_t Wait) noexcept;
    // With a fixed interval the time a tick took is taken off the next wait,
    // so ticks keep the period; the result may be negative (then clamped).
    // Ticks are GetTickCount values, so a wrap between them is harmless.
    static int64_t NextFixedWait(uint32_t Interval, uint32_t TickStart, uint32_t TickEnd) noexcept;

protected:
    void Execute() override;

private:
    void Tick();

    TThreadedTimer *FOwner;
    uint32_t FInterval;
    TEvent FStop;   // auto-reset, set on destruction
    bool FFixed;
};

class TThreadedTimer : public TObject
{
public:
    // Disabled, interval 0, fixed interval on.
    TThreadedTimer();
    ~TThreadedTimer() override;

    uint32_t Interval() const noexcept { return FInterval; }
    // A different value restarts an enabled timer with it; a disabled one
    // stays disabled.
    void SetInterval(uint32_t Value);

    const TNotifyEvent &OnTimer() const noexcept { return FOnTimer; }
    void SetOnTimer(const TNotifyEvent &Value) { FOnTimer = Value; }

    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool Value);

    int32_t Tag() const noexcept { return FTag; }
    void SetTag(int32_t Value) noexcept { FTag = Value; }

    bool FixedInterval() const noexcept { return FFixedInterval; }
    void SetFixedInterval(bool Value);

private:
    friend class TTimerThread;
    // The tick, on the main thread.
    void Timer();

    uint32_t FInterval = 0;
    TNotifyEvent FOnTimer;
    std::unique_ptr<TTimerThread> FTimerThread;   // present exactly while enabled
    bool FEnabled = false;
    int32_t FTag = 0;
    bool FFixedInterval = true;
};
