// Runs the same work on two threads that start at once, so that their builds
// overlap: Work(0) on one, Work(1) on the other.
#pragma once

#include <atomic>
#include <thread>

template <class F>
void RunTogether(F &&Work)
{
    std::atomic<int> ready{0};
    auto run = [&](int Index) {
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        Work(Index);
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
}
