#include "platform/Threads.h"

#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Captured during static initialisation, which runs on the thread that
// starts the program.
const std::thread::id gMainThreadID = std::this_thread::get_id();

std::atomic<bool> gApplicationTerminated{false};

thread_local TThread *tlsCurrentThread = nullptr;

struct TSyncRequest {
    std::function<void()> Method;
    TThread *Thread = nullptr;
    bool Done = false;       // Method has run (or raised)
    bool Released = false;   // the caller may go on without waiting for Done
    std::exception_ptr Error;
};

// One lock and one condition for all hand-overs and thread ends: the main
// thread waits for "a hand-over arrived or a thread finished" in one place.
std::mutex gSyncLock;
std::condition_variable gSyncCV;
std::deque<std::shared_ptr<TSyncRequest>> gSyncQueue;
// Hand-overs running on the main thread, innermost last.
std::vector<std::shared_ptr<TSyncRequest>> gSyncRunning;

// Wakes the main thread's event loop so that it runs the queue.
void PostSyncWakeUp()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
}

void ApplyPriority(TThreadPriority Priority)
{
    int nice = 0;
    switch (Priority) {
    case tpIdle: nice = 19; break;
    case tpLowest: nice = 5; break;
    case tpLower: nice = 2; break;
    default: return;
    }
    // Per-thread on Linux; a failure only leaves the priority as it was.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

} // namespace

// ---------------------------------------------------------------------------
// TEvent

TEvent::TEvent(bool ManualReset, bool InitialState)
    : FHandle(eventfd(InitialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK)), FManualReset(ManualReset)
{
    if (FHandle < 0)
        throw EOSError(QStringLiteral("Cannot create event: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
}

TEvent::~TEvent()
{
    ::close(FHandle);
}

void TEvent::SetEvent()
{
    const uint64_t one = 1;
    // Only fails when the counter is near overflow, i.e. already signalled.
    (void)!::write(FHandle, &one, sizeof one);
}

void TEvent::ResetEvent()
{
    uint64_t value;
    (void)!::read(FHandle, &value, sizeof value);
}

TWaitResult TEvent::WaitFor(uint32_t Timeout)
{
    using Clock = std::chrono::steady_clock;
    const bool infinite = Timeout == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : Timeout);
    for (;;) {
        int ms = -1;
        if (!infinite) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            ms = static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
        }
        pollfd p{FHandle, POLLIN, 0};
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno != EINTR)
            return TWaitResult::wrError;
        if (r > 0) {
            if (FManualReset)
                return TWaitResult::wrSignaled;
            // Another waiter may have taken the signal between poll and read.
            uint64_t value;
            if (::read(FHandle, &value, sizeof value) == static_cast<ssize_t>(sizeof value))
                return TWaitResult::wrSignaled;
        }
        if (!infinite && Clock::now() >= deadline)
            return TWaitResult::wrTimeout;
    }
}

// ---------------------------------------------------------------------------
// TThread

TThread::TThread() = default;

TThread::~TThread()
{
    // A thread that frees itself runs this on its own thread, already detached.
    if (tlsCurrentThread == this)
        return;
    Terminate();
    WaitFor();
}

void TThread::Start()
{
    std::lock_guard<std::mutex> guard(FThreadLock);
    if (FThread.joinable() || FFinished.load())
        return;
    FThread = std::thread(&TThread::ThreadProc, this);
}

void TThread::ThreadProc()
{
    {
        // Start() holds the lock until FThread is stored.
        std::lock_guard<std::mutex> guard(FThreadLock);
    }
    tlsCurrentThread = this;
    ApplyPriority(FPriority);
    try {
        if (!Terminated())
            Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    try {
        DoTerminate();
    } catch (...) {
        if (!FFatalException)
            FFatalException = std::current_exception();
    }
    if (FreeOnTerminate) {
        {
            std::lock_guard<std::mutex> guard(FThreadLock);
            FThread.detach();
        }
        FFinished.store(true);
        delete this;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gSyncLock);
        FFinished.store(true);
    }
    // Nothing of this object may be touched from here on: a waiting main
    // thread may free it at once.
    gSyncCV.notify_all();
}

void TThread::DoTerminate()
{
    if (OnTerminate)
        Synchronize([this] { OnTerminate(this); });
}

void TThread::Join()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> guard(FThreadLock);
        if (FThread.joinable())
            t = std::move(FThread);
    }
    if (t.joinable())
        t.join();
}

int TThread::WaitFor()
{
    if (tlsCurrentThread == this)
        return FReturnValue;   // a thread can't wait for itself
    {
        std::lock_guard<std::mutex> guard(FThreadLock);
        if (!FThread.joinable())
            return FReturnValue;   // never started, or already joined
    }
    std::unique_lock<std::mutex> lock(gSyncLock);
    if (IsMainThread()) {
        // The main thread may be inside a hand-over of this very thread (a
        // tick handler that stops its timer): let the thread go on, or it
        // would wait for us while we wait for it.
        bool released = false;
        for (const auto &r : gSyncRunning)
            if (r->Thread == this && !r->Done) {
                r->Released = true;
                released = true;
            }
        if (released)
            gSyncCV.notify_all();
        while (!FFinished.load()) {
            if (!gSyncQueue.empty()) {
                lock.unlock();
                CheckSynchronize();
                lock.lock();
                continue;
            }
            gSyncCV.wait(lock);
        }
    } else {
        gSyncCV.wait(lock, [this] { return FFinished.load(); });
    }
    lock.unlock();
    Join();
    return FReturnValue;
}

void TThread::Synchronize(TThread *AThread, const std::function<void()> &Method)
{
    if (IsMainThread()) {
        Method();
        return;
    }
    auto request = std::make_shared<TSyncRequest>();
    request->Method = Method;
    request->Thread = AThread;
    {
        std::lock_guard<std::mutex> lock(gSyncLock);
        gSyncQueue.push_back(request);
    }
    gSyncCV.notify_all();
    PostSyncWakeUp();

    std::unique_lock<std::mutex> lock(gSyncLock);
    gSyncCV.wait(lock, [&] { return request->Done || request->Released; });
    if (request->Done && request->Error)
        std::rethrow_exception(request->Error);
}

bool CheckSynchronize()
{
    if (!IsMainThread())
        return false;
    bool ran = false;
    for (;;) {
        std::shared_ptr<TSyncRequest> request;
        {
            std::lock_guard<std::mutex> lock(gSyncLock);
            if (gSyncQueue.empty())
                break;
            request = std::move(gSyncQueue.front());
            gSyncQueue.pop_front();
            gSyncRunning.push_back(request);
        }
        ran = true;
        std::exception_ptr error;
        try {
            request->Method();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(gSyncLock);
            request->Error = error;
            request->Done = true;
            gSyncRunning.erase(std::find(gSyncRunning.begin(), gSyncRunning.end(), request));
        }
        gSyncCV.notify_all();
    }
    return ran;
}

// ---------------------------------------------------------------------------

std::thread::id MainThreadID() noexcept
{
    return gMainThreadID;
}

bool IsMainThread() noexcept
{
    return std::this_thread::get_id() == gMainThreadID;
}

uint32_t GetTickCount() noexcept
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool ApplicationTerminated() noexcept
{
    return gApplicationTerminated.load();
}

void SetApplicationTerminated(bool Value) noexcept
{
    gApplicationTerminated.store(Value);
}
