// A table of makers by kind code, filled at start-up and read from any thread
// afterwards (previews load and build on worker threads). Callers decide which
// codes may be registered; codes outside the table give no maker.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

template <class TMaker, std::size_t N>
class TKindRegistry
{
public:
    void Register(std::size_t Code, TMaker Maker) noexcept
    {
        if (Code < N)
            FMakers[Code].store(Maker, std::memory_order_release);
    }
    TMaker Find(std::size_t Code) const noexcept
    {
        return Code < N ? FMakers[Code].load(std::memory_order_acquire) : nullptr;
    }

private:
    std::array<std::atomic<TMaker>, N> FMakers{};
};
