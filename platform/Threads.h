// Worker threads with a synchronous hand-over to the main thread, events, and
// the millisecond tick count.
//
// Worker threads never call into the rest of the system directly: they hand a
// function to the main thread with Synchronize and wait until it has run. The
// main thread runs pending hand-overs from its event loop and while it waits
// for a thread to end (WaitFor), so stopping a thread that is blocked in a
// hand-over never deadlocks.
#pragma once

#include "platform/Events.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// "Wait without a time limit".
inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

enum class TWaitResult { wrSignaled, wrTimeout, wrError };

// An auto-reset or manual-reset event. A signalled auto-reset event releases
// one wait and becomes non-signalled again; a manual-reset one stays
// signalled until ResetEvent. Handle() is a descriptor that polls readable
// while the event is signalled, so that a thread can block on an event and a
// system notification at once (it must then consume an auto-reset event with
// WaitFor(0)).
class TEvent
{
public:
    explicit TEvent(bool ManualReset = false, bool InitialState = false);
    ~TEvent();
    TEvent(const TEvent &) = delete;
    TEvent &operator=(const TEvent &) = delete;

    void SetEvent();
    void ResetEvent();
    // Timeout in milliseconds, INFINITE for no limit.
    TWaitResult WaitFor(uint32_t Timeout = INFINITE);

    int Handle() const noexcept { return FHandle; }

private:
    int FHandle;
    bool FManualReset;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread. A derived class overrides Execute and calls Start() at the
// end of its own constructor (the thread must not run before the object is
// complete). A derived class whose Execute uses its own members stops the
// thread in its own destructor (Terminate, wake it, WaitFor): by the time the
// base destructor runs those members are gone.
class TThread : public TObject
{
public:
    TThread();
    ~TThread() override;
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;

    void Start();
    // Asks Execute to finish; it polls Terminated().
    void Terminate() noexcept { FTerminated.store(true); }
    bool Terminated() const noexcept { return FTerminated.load(); }
    bool Finished() const noexcept { return FFinished.load(); }

    // Waits until the thread has ended and returns ReturnValue. On the main
    // thread pending hand-overs keep running meanwhile; a hand-over of this
    // very thread that is running further up the main thread's stack is let
    // go, so that a thread can be stopped from inside its own hand-over.
    int WaitFor();

    // A scheduling hint, applied when the thread starts; only priorities below
    // normal take effect (raising needs privileges).
    TThreadPriority Priority() const noexcept { return FPriority; }
    void SetPriority(TThreadPriority Value) noexcept { FPriority = Value; }

    // Set before Start: the thread deletes itself after Execute and
    // OnTerminate. Nobody may touch or wait for such a thread once started.
    bool FreeOnTerminate = false;
    // Runs on the main thread after Execute, with the thread as sender.
    TNotifyEvent OnTerminate;

    // The exception that ended Execute, if any.
    std::exception_ptr FatalException() const noexcept { return FFatalException; }
    int ReturnValue() const noexcept { return FReturnValue; }

    // Runs Method on the main thread and waits until it has run; an exception
    // it raises is raised again in the caller. On the main thread Method runs
    // at once. AThread (may be null) is the thread on whose behalf the call is
    // made (see WaitFor).
    static void Synchronize(TThread *AThread, const std::function<void()> &Method);

protected:
    virtual void Execute() = 0;
    // Calls OnTerminate on the main thread.
    virtual void DoTerminate();

    void Synchronize(const std::function<void()> &Method) { Synchronize(this, Method); }
    void SetReturnValue(int Value) noexcept { FReturnValue = Value; }

private:
    void ThreadProc();
    void Join();

    std::thread FThread;
    std::mutex FThreadLock;   // guards FThread (start, join, detach)
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    TThreadPriority FPriority = tpNormal;
    std::exception_ptr FFatalException;
    int FReturnValue = 0;
};

// Runs the hand-overs that worker threads queued. Called by the main thread's
// event loop (a hand-over posts a wake-up to the application object) and by
// WaitFor; does nothing on any other thread. Returns whether anything ran.
bool CheckSynchronize();

// The thread that started the program.
std::thread::id MainThreadID() noexcept;
bool IsMainThread() noexcept;

// Milliseconds since an arbitrary start, monotonic, wrapping at 2^32.
uint32_t GetTickCount() noexcept;

// The application is terminating: set by the program's main window when it
// closes, consulted by timers so that no tick runs into a closing program.
bool ApplicationTerminated() noexcept;
void SetApplicationTerminated(bool Value) noexcept;
