// dBase tables: loading a table of 100,000 records (a price export: texts,
// numbers, a date and a flag, 100 bytes a record) against a plain read of the
// same file into memory. Loading does that read and keeps the records, so the
// goal is a time at most three times the plain read.
#include "BenchRatio.h"

#include "core/DBFDat.h"
#include "platform/SysUtils.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Records = 100000;

QTemporaryDir *Dir = nullptr;
QString FileName;
int64_t FileSize = 0;

void MakeFile()
{
    Dir = new QTemporaryDir;
    FileName = Dir->filePath(QStringLiteral("prices.dbf"));
    TDbfIII t;
    t.AddDescriptor(QStringLiteral("NAME"), u'C', 50, 0);
    t.AddDescriptor(QStringLiteral("ARTICLE"), u'C', 20, 0);
    t.AddDescriptor(QStringLiteral("KOL"), u'N', 8, 2);
    t.AddDescriptor(QStringLiteral("PRICE"), u'N', 12, 2);
    t.AddDescriptor(QStringLiteral("DAT"), u'D', 8, 0);
    t.AddDescriptor(QStringLiteral("OK"), u'L', 1, 0);
    for (int i = 0; i < Records; ++i) {
        t.WriteFieldSym(QStringLiteral("NAME"), 0, QStringLiteral("Фасад рамочный %1").arg(i));
        t.WriteFieldSym(QStringLiteral("ARTICLE"), i + 1, QStringLiteral("A-%1").arg(i * 7));
        t.WriteFieldNum(QStringLiteral("KOL"), i + 1, i % 17);
        t.WriteFieldNum(QStringLiteral("PRICE"), i + 1, i * 1.25);
        t.WriteFieldData(QStringLiteral("DAT"), i + 1, EncodeDate(2024, 1 + i % 12, 1 + i % 28));
        t.WriteFieldLog(QStringLiteral("OK"), i + 1, i % 3 == 0);
    }
    if (!t.SaveToFile(FileName)) {
        std::fprintf(stderr, "the table could not be written\n");
        std::exit(1);
    }
    FileSize = QFileInfo(FileName).size();
}

void BM_Dbf_Load(benchmark::State &state)
{
    auto load = [] {
        TDbfIII t;
        if (!t.LoadFromFile(FileName) || t.Count() != Records)
            std::abort();
        return t.SpRecord.Massiv(Records - 1)[1];
    };
    WarmUp(load);
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    state.SetBytesProcessed(state.iterations() * FileSize);
}

// The peer: open the file and read it whole into a buffer of its size.
void BM_PlainRead(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(FileName);
    auto read = [&] {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // Left uninitialised: the read fills it.
        std::unique_ptr<char[]> buf(new char[size_t(FileSize)]);
        size_t done = 0;
        while (done < size_t(FileSize)) {
            const ssize_t n = ::read(fd, buf.get() + done, size_t(FileSize) - done);
            if (n <= 0)
                std::abort();
            done += size_t(n);
        }
        ::close(fd);
        return buf[size_t(FileSize) - 2];
    };
    WarmUp(read);
    for (auto _ : state)
        benchmark::DoNotOptimize(read());
    state.SetBytesProcessed(state.iterations() * FileSize);
}

BENCHMARK(BM_Dbf_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    MakeFile();
    std::printf("table: %d records, %lld bytes\n", Records, static_cast<long long>(FileSize));
    {
        // The process's first load, the file written first.
        TDbfIII t;
        if (!ColdCall("dBase load, 100,000 records", "BM_Dbf_Load", [&] { return t.LoadFromFile(FileName); }) ||
            t.Count() != Records)
            return 1;
    }
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "dBase load vs plain read", "BM_Dbf_Load", "BM_PlainRead", 3.0);
    });
    delete Dir;
    return rc;
}
