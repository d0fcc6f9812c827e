/*
 * Checks worker threads, hand-overs to the main thread, events, the tick counter and the
 * application's terminated flag. The thread running the tests acts as the main thread, so a worker
 * calling Synchronize blocks until that thread serves it, either while PumpUntil runs the event
 * loop or while WaitFor blocks. Results set inside a hand-over are plain variables, since the main
 * thread both writes and reads them, while flags set directly by a worker body are atomic.
 */
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include "EventLoop.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A thread running a function; stops itself on destruction.
class TFnThread : public TThread
{
public:
    explicit TFnThread(std::function<void(TFnThread &)> Body, bool StartNow = true) : FBody(std::move(Body))
    {
        // The body is already stored by the initialiser list at this point, so Execute can call it
        // as soon as the thread starts.
        if (StartNow)
            Start();
    }
    ~TFnThread() override
    {
        // Stopping here, not in the base destructor, keeps FBody alive until Execute has returned;
        // members are destroyed before the base destructor runs. Terminate must come first, or a
        // body that loops until Terminated would never end and WaitFor would block.
        Terminate();
        WaitFor();
    }
    using TThread::SetReturnValue;
    using TThread::Synchronize;

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(TFnThread &)> FBody;
};

TEST(Threads, SynchronizeRunsOnTheMainThreadFromTheEventLoop)
{
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    TFnThread thread([&](TFnThread &self) {
        self.Synchronize([&] { ranOn = std::this_thread::get_id(); });
        done = true;   // only after the hand-over has run
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(ranOn, MainThreadID());
    EXPECT_TRUE(IsMainThread());
}

TEST(Threads, SynchronizeOnTheMainThreadRunsAtOnce)
{
    bool ran = false;
    TThread::Synchronize(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(CheckSynchronize());   // nothing was queued
}

TEST(Threads, SynchronizeRaisesTheHandOversErrorInTheWorker)
{
    std::atomic<bool> caught{false};
    TFnThread thread([&](TFnThread &self) {
        try {
            self.Synchronize([] { throw std::runtime_error("on main"); });
        } catch (const std::runtime_error &) {
            caught = true;
        }
    });
    // No event loop is pumped here, so this wait also serves the hand-over. The exception thrown
    // on the main thread travels back through Synchronize and is caught in the worker body.
    thread.WaitFor();
    EXPECT_TRUE(caught);
}

TEST(Threads, WaitForRunsPendingHandOversSoStoppingNeverDeadlocks)
{
    int handOvers = 0;
    std::atomic<bool> entered{false};
    auto thread = std::make_unique<TFnThread>([&](TFnThread &self) {
        entered = true;
        while (!self.Terminated())
            self.Synchronize([&] { ++handOvers; });
    });
    // Without this wait the thread could be told to stop before its loop begins, and no hand-over
    // would be made.
    while (!entered)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);   // the worker now sits in a hand-over
    // No event loop ran: only WaitFor can serve it (a deadlock here is caught
    // by the test's time limit).
    thread.reset();
    EXPECT_GE(handOvers, 1);
}

TEST(Threads, AThreadCanBeStoppedFromInsideItsOwnHandOver)
{
    std::unique_ptr<TFnThread> thread;
    std::atomic<int> rounds{0};
    bool stopped = false;
    thread = std::make_unique<TFnThread>(
        [&](TFnThread &self) {
            while (!self.Terminated()) {
                ++rounds;
                self.Synchronize([&] {
                    // Handler on the main thread frees the thread it serves.
                    thread.reset();
                    stopped = true;
                });
            }
        },
        false);
    // Starting after the assignment means the pointer already owns the thread when the first round
    // begins.
    thread->Start();
    ASSERT_TRUE(PumpUntil([&] { return stopped; }));
    EXPECT_EQ(thread, nullptr);
    // The destructor sets the terminated flag during the first hand-over, so the loop condition
    // fails when the worker returns to it and no second round starts.
    EXPECT_EQ(rounds.load(), 1);
}

TEST(Threads, OnTerminateRunsOnTheMainThreadAndFreeOnTerminateDeletes)
{
    struct TProbe : TObject {
        std::thread::id CalledOn;
        TObject *Sender = nullptr;
        void Terminated(TObject *S) { CalledOn = std::this_thread::get_id(); Sender = S; }
    } probe;
    struct TSelfFreeing : TThread {
        // Points to a flag outside the object, so it can still be read after the thread has
        // deleted itself.
        std::atomic<bool> *Deleted;
        explicit TSelfFreeing(std::atomic<bool> *D) : Deleted(D) {}
        ~TSelfFreeing() override { *Deleted = true; }
        void Execute() override { SetReturnValue(7); }
    };
    std::atomic<bool> deleted{false};
    auto *thread = new TSelfFreeing(&deleted);
    // The address is saved now because the object is gone by the time it is compared; the pointer
    // is never dereferenced afterwards.
    TObject *const sender = thread;
    // Both settings are made before Start, since a body this short could finish before they took
    // effect.
    thread->FreeOnTerminate = true;
    thread->OnTerminate = TNotifyEvent(&probe, &TProbe::Terminated);
    thread->Start();
    ASSERT_TRUE(PumpUntil([&] { return deleted.load(); }));
    EXPECT_EQ(probe.CalledOn, MainThreadID());
    EXPECT_EQ(probe.Sender, sender);
}

TEST(Threads, ExecuteErrorIsKeptAndReturnValueReported)
{
    TFnThread failing([](TFnThread &) { throw std::runtime_error("boom"); });
    // The worker's exception does not come out of WaitFor; it is held in FatalException.
    failing.WaitFor();
    EXPECT_TRUE(failing.Finished());
    EXPECT_TRUE(failing.FatalException() != nullptr);

    TFnThread ok([](TFnThread &self) { self.SetReturnValue(42); });
    EXPECT_EQ(ok.WaitFor(), 42);
    EXPECT_EQ(ok.WaitFor(), 42);   // a second wait returns at once
    EXPECT_EQ(ok.FatalException(), nullptr);

    TFnThread never([](TFnThread &) {}, false);
    EXPECT_EQ(never.WaitFor(), 0);   // never started: nothing to wait for
}

TEST(Threads, WaitForFromAnotherWorker)
{
    TFnThread slow([](TFnThread &) { std::this_thread::sleep_for(30ms); });
    std::atomic<bool> waited{false};
    // Declared after slow, so it is destroyed first and slow outlives the thread that waits on it.
    TFnThread waiter([&](TFnThread &) {
        slow.WaitFor();
        waited = true;
    });
    waiter.WaitFor();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(slow.Finished());
}

// ---------------------------------------------------------------------------

TEST(Events, AutoResetReleasesOneWait)
{
    TEvent e;
    EXPECT_EQ(e.WaitFor(0), TWaitResult::wrTimeout);
    e.SetEvent();
    e.SetEvent();   // still one signal
    EXPECT_EQ(e.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(e.WaitFor(0), TWaitResult::wrTimeout);

    // The first argument selects manual reset and the second the initial state, so this auto-reset
    // event starts signalled and the first wait uses that signal up.
    TEvent initially(false, true);
    EXPECT_EQ(initially.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(initially.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Events, ManualResetStaysSignalledUntilReset)
{
    TEvent e(true, false);
    e.SetEvent();
    EXPECT_EQ(e.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(e.WaitFor(10), TWaitResult::wrSignaled);
    e.ResetEvent();
    EXPECT_EQ(e.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Events, WaitHonoursTheTimeoutAndWakesOnSignal)
{
    TEvent e;
    const uint32_t start = GetTickCount();
    EXPECT_EQ(e.WaitFor(30), TWaitResult::wrTimeout);
    // Unsigned subtraction stays right when the counter wraps: from 4294967290 to 24 gives 30.
    EXPECT_GE(GetTickCount() - start, 30u);

    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        e.SetEvent();
    });
    EXPECT_EQ(e.WaitFor(INFINITE), TWaitResult::wrSignaled);
    setter.join();
}

TEST(Events, EachSignalReleasesExactlyOneOfSeveralWaiters)
{
    TEvent e;
    std::atomic<int> released{0};
    std::thread a([&] { if (e.WaitFor(300) == TWaitResult::wrSignaled) ++released; });
    std::thread b([&] { if (e.WaitFor(300) == TWaitResult::wrSignaled) ++released; });
    // Gives both threads time to block. One takes the signal, and the other runs into its 300 ms
    // timeout, which ends the test without a second signal.
    std::this_thread::sleep_for(30ms);
    e.SetEvent();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 1);
}

TEST(TickCount, IsMonotonicAndCountsMilliseconds)
{
    // Read against the standard monotonic clock around the same sleep, so
    // that a loaded machine makes both longer alike.
    const auto c0 = std::chrono::steady_clock::now();
    const uint32_t a = GetTickCount();
    std::this_thread::sleep_for(25ms);
    const uint32_t b = GetTickCount();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - c0);
    EXPECT_GE(b - a, 25u);
    // Ticks are whole milliseconds, so their difference can exceed the truncated elapsed time by
    // one: from 10.9 to 36.0 the ticks differ by 26, while 25.1 ms truncates to 25.
    EXPECT_LE(int64_t(b - a), int64_t(ms.count()) + 1);
}

TEST(ApplicationState, TerminatedFlag)
{
    EXPECT_FALSE(ApplicationTerminated());
    SetApplicationTerminated(true);
    EXPECT_TRUE(ApplicationTerminated());
    // Clears the flag again so that it does not stay set for tests that run later in the same
    // process.
    SetApplicationTerminated(false);
    EXPECT_FALSE(ApplicationTerminated());
}

} // namespace
