// A main for the fuzz targets without libFuzzer: runs the target once over
// every file named on the command line (folders: every file in them), so that
// the ordinary test build compiles the targets and replays their seed corpora
// under its sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);

namespace {

void RunFile(const std::filesystem::path &File, int &Count)
{
    std::ifstream in(File, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    ++Count;
}

} // namespace

int main(int argc, char **argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    RunFile(entry.path(), count);
        } else if (std::filesystem::exists(arg)) {
            RunFile(arg, count);
        }
    }
    // The empty input always runs: every reader must survive it.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::printf("%d inputs replayed\n", count + 1);
    return 0;
}
