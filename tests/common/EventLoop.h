// Event-loop helpers for tests that wait for work handed to the main thread.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

// Runs the main thread's event loop until Done() or the deadline; false on timeout.
inline bool PumpUntil(const std::function<bool()> &Done, int TimeoutMs = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the event loop for the given time.
inline void PumpFor(int Ms)
{
    PumpUntil([] { return false; }, Ms);
}
