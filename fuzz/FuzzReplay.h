// The replay program's table of fuzz targets (generated at configure time
// from the fuzz_*.cpp files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

struct TFuzzReplayTarget
{
    const char *Name;
    int (*Run)(const uint8_t *Data, size_t Size);
    // The target's one-time set-up, as libFuzzer calls it; null if none.
    int (*Init)(int *Argc, char ***Argv);
};

extern const TFuzzReplayTarget FuzzReplayTargets[];
extern const size_t FuzzReplayTargetCount;
