// Project lists (".qprj") of 10,000, 100,000 and 1,000,000 entries loaded.
// A list of more than MaxFiles entries is refused; its reading stops one
// entry past the bound, so the time and the memory of a load must grow no
// further past 100,000 entries. The peer parses the same file whole with
// pugixml (the document reader under the lists), which is what a load cost
// before it stopped at the bound; past the bound, like for like, it also
// parses a list of the 100,001 entries our load reads. Beside the times, the
// peak resident memory a load adds, each measured once in a fresh process of
// its own.
#include "BenchRatio.h"

#include "core/CreateProject.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int Sizes[] = {10000, 100000, 1000000};
// The entries a load of a longer list reads: the peer's like-for-like file.
constexpr int ReadPastBound = TProjectFile::MaxFiles + 1;

QTemporaryDir *Dir = nullptr;

QString ListFile(int Entries)
{
    return Dir->filePath(QStringLiteral("list%1.qprj").arg(Entries));
}

// Entries of the form the program writes.
void MakeFiles()
{
    Dir = new QTemporaryDir;
    for (const int n : {Sizes[0], Sizes[1], ReadPastBound, Sizes[2]}) {
        QFile f(ListFile(n));
        if (!f.open(QIODevice::WriteOnly))
            std::exit(1);
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document>\n  <DataProject>\n    <ListFiles>\n");
        QByteArray entry;
        for (int i = 0; i < n; ++i) {
            entry = "      <File>\n        <Type>0</Type>\n        <Name>Модели/Шкаф " + QByteArray::number(i) +
                    ".q3d</Name>\n        <SubName/>\n        <Sign>ШК." + QByteArray::number(i) +
                    "</Sign>\n        <Note/>\n        <Comment/>\n        <Count>" + QByteArray::number(1 + i % 4) +
                    "</Count>\n      </File>\n";
            f.write(entry);
        }
        f.write("    </ListFiles>\n    <CuttingInfo/>\n  </DataProject>\n</Document>\n");
    }
}

// True when the load gave what a list of that many entries gives.
bool Loaded(int Entries)
{
    TProjectFile p(nullptr);
    if (!p.LoadFromFile(ListFile(Entries)))
        return false;
    const bool beyond = Entries > TProjectFile::MaxFiles;
    return p.CutAtLimit() == beyond && p.Count() == (beyond ? TProjectFile::MaxFiles + 1 : Entries);
}

void BM_ProjectList_Load(benchmark::State &state)
{
    const int n = int(state.range(0));
    bool ok = true;
    WarmUp([&] { ok = ok && Loaded(n); });
    for (auto _ : state)
        ok = ok && Loaded(n);
    BenchExpect(state, ok, "the list read is not the file's");
}

void BM_PugiParse(benchmark::State &state)
{
    const std::string path = QFile::encodeName(ListFile(int(state.range(0)))).toStdString();
    auto parse = [&] {
        pugi::xml_document doc;
        return bool(doc.load_file(path.c_str()));
    };
    bool ok = true;
    WarmUp([&] { ok = ok && parse(); });
    for (auto _ : state)
        ok = ok && parse();
    BenchExpect(state, ok, "the file does not parse");
}

BENCHMARK(BM_ProjectList_Load)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiParse)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(ReadPastBound)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

long ResidentKB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// In a process started by PeakMB: the one load (or the peer's parse) of the
// file named, and the peak resident memory it added printed in MB.
int MeasurePeak(const char *File, bool Peer)
{
    const long before = ResidentKB();
    bool ok;
    if (Peer) {
        pugi::xml_document doc;
        ok = bool(doc.load_file(File));
    } else {
        TProjectFile p(nullptr);
        ok = p.LoadFromFile(QFile::decodeName(File));
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%.1f\n", ok ? double(ru.ru_maxrss - before) / 1024 : -1.0);
    return ok ? 0 : 1;
}

// The peak resident memory one load of the list of Entries adds, measured in
// a fresh process of this program (a process that has loaded before keeps
// freed heap resident for the next load); -1 when it failed.
double PeakMB(int Entries, bool Peer)
{
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return -1;
    self[len] = 0;
    const std::string cmd = std::string("TV_PROJECTLIST_PEAK='") + QFile::encodeName(ListFile(Entries)).constData() +
                            "' TV_PROJECTLIST_PEER=" + (Peer ? "1" : "0") + " '" + self + "'";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    double mb = -1;
    if (std::fscanf(p, "%lf", &mb) != 1)
        mb = -1;
    pclose(p);
    return mb;
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *file = std::getenv("TV_PROJECTLIST_PEAK"))
        return MeasurePeak(file, std::getenv("TV_PROJECTLIST_PEER") && std::getenv("TV_PROJECTLIST_PEER")[0] == '1');
    MakeFiles();
    if (!ColdOnly())
        for (const int n : Sizes)
            std::printf("%7d entries: peak memory added by a load %.1f MB, by the peer's parse %.1f MB\n", n,
                        PeakMB(n, false), PeakMB(n, true));
    if (!ColdCall("project list load, 100,000 entries", "BM_ProjectList_Load/100000", [] { return Loaded(100000); }))
        return 1;
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintRatio(rep, "project list load vs pugixml parse, 10,000", "BM_ProjectList_Load/10000", "BM_PugiParse/10000",
                   0);
        PrintRatio(rep, "project list load vs pugixml parse, 100,000", "BM_ProjectList_Load/100000",
                   "BM_PugiParse/100000", 0);
        // Not like for like: ours reads 100,001 of the entries the peer parses.
        PrintRatio(rep, "project list load vs pugixml parse, 1,000,000 (whole file)", "BM_ProjectList_Load/1000000",
                   "BM_PugiParse/1000000", 0);
        PrintRatio(rep, "project list load of 1,000,000 vs pugixml parse of the 100,001 entries it reads",
                   "BM_ProjectList_Load/1000000", "BM_PugiParse/100001", 0);
    });
    delete Dir;
    return rc;
}
