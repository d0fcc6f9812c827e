// A main for the fuzz targets without libFuzzer: runs the named target once
// over every file named after it (folders: every file in them), so that the
// ordinary test build compiles the targets and replays their seed corpora
// under its sanitizers.
#include "FuzzReplay.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

void RunFile(const TFuzzReplayTarget &Target, const std::filesystem::path &File, int &Count)
{
    std::ifstream in(File, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Target.Run(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    ++Count;
}

} // namespace

int main(int argc, char **argv)
{
    const TFuzzReplayTarget *target = nullptr;
    for (size_t i = 0; argc > 1 && i < FuzzReplayTargetCount; ++i)
        if (std::strcmp(FuzzReplayTargets[i].Name, argv[1]) == 0)
            target = &FuzzReplayTargets[i];
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay <target> [files or folders]...\ntargets:");
        for (size_t i = 0; i < FuzzReplayTargetCount; ++i)
            std::fprintf(stderr, " %s", FuzzReplayTargets[i].Name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (target->Init)
        target->Init(&argc, &argv);
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    RunFile(*target, entry.path(), count);
        } else if (std::filesystem::exists(arg)) {
            RunFile(*target, arg, count);
        }
    }
    // The empty input always runs: every reader must survive it.
    target->Run(nullptr, 0);
    std::printf("%d inputs replayed\n", count + 1);
    return 0;
}
