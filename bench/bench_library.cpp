// Model libraries: a library of 5,000 documents and 200 MB in 50 folders,
// made in a temporary folder when the program starts. Opening and listing it,
// reading one document, and saving after one document changed (a save writes
// the whole file anew beside the old one) against copying the same file with
// the kernel's copy_file_range in the same run; adding thousands of documents
// through their streams and saving once, against writing their bytes through
// the safe save. Times are wall-clock: a save and a copy spend most of their
// time in the kernel and on the disk.
#include "core/LibManager.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Folders = 50;
constexpr int PerFolder = 100;
constexpr int64_t TotalBytes = 200ll << 20;

struct TFixture
{
    QTemporaryDir Dir;
    QString File;
    QString CopyFile;
    int64_t FileSize = 0;
    QByteArray ReadDoc;   // what the document read back must hold
};
TFixture *Fx = nullptr;

QString DocPath(int Folder, int Doc)
{
    return QStringLiteral("Папка %1\\Модель %2.q3d").arg(Folder).arg(Doc);
}

void MakeFixture()
{
    Fx = new TFixture;
    Fx->File = Fx->Dir.filePath(QStringLiteral("big.qyn"));
    Fx->CopyFile = Fx->Dir.filePath(QStringLiteral("copy.qyn"));
    std::mt19937 rng(5);
    // One document in ten is small (kept in the mini stream), the others
    // share the rest of the 200 MB.
    const int count = Folders * PerFolder;
    const int small = count / 10;
    const int64_t smallBytes = int64_t(small) * 2048;
    const int64_t largeSize = (TotalBytes - smallBytes) / (count - small);
    QByteArray pool(int(largeSize * 2), Qt::Uninitialized);
    for (char &c : pool)
        c = char(rng());
    auto lib = TLibrary::Create();
    lib->CreateNewLib(Fx->File);
    for (int f = 0; f < Folders; ++f)
        for (int d = 0; d < PerFolder; ++d) {
            const int i = f * PerFolder + d;
            const int64_t size = i % 10 == 0 ? 2048 : largeSize;
            TPointerStream s(pool.constData() + (i * 977) % int(largeSize), size);
            if (f == 17 && d == 33)
                Fx->ReadDoc = QByteArray(pool.constData() + (i * 977) % int(largeSize), int(size));
            lib->AddFromStream(DocPath(f, d), s);
        }
    lib->Save();
    lib.reset();
    // The disk is quiet before anything is measured.
    ::sync();
    struct stat st;
    ::stat(QFile::encodeName(Fx->File).constData(), &st);
    Fx->FileSize = st.st_size;
    std::printf("library: %d documents, %lld bytes\n", count, static_cast<long long>(Fx->FileSize));
}

// Opens the library and lists every folder's files; the count of files.
int64_t OpenAndList()
{
    int64_t files = 0;
    auto lib = TLibrary::Create();
    lib->LoadLibrary(Fx->File, false);
    QStringList dirs;
    lib->GetDirectories(QString(), dirs);
    for (const QString &d : dirs) {
        QStringList list;
        lib->GetFiles(d, list);
        files += list.size();
    }
    return files;
}

void BM_Library_OpenAndList(benchmark::State &state)
{
    int64_t files = 0;
    for (auto _ : state) {
        files += OpenAndList();
    }
    if (files != int64_t(state.iterations()) * Folders * PerFolder)
        state.SkipWithError("listing incomplete");
}

void BM_Library_ReadOneDocument(benchmark::State &state)
{
    ILibraryPtr lib = GetLibManager().OpenLibrary(Fx->File, false);
    QByteArray buf;
    int64_t bytes = 0;
    for (auto _ : state) {
        std::unique_ptr<TLibStream> s = lib->GetFileStream(DocPath(17, 33), fmOpenRead);
        buf.resize(qsizetype(s->Size()));
        s->ReadBuffer(buf.data(), buf.size());
        bytes += buf.size();
    }
    BenchExpect(state, buf == Fx->ReadDoc, "the document read back differs");
    state.SetBytesProcessed(bytes);
}

void BM_Library_SaveAfterOneChange(benchmark::State &state)
{
    ILibraryPtr lib = GetLibManager().OpenLibrary(Fx->File, false);
    int n = 0;
    for (auto _ : state) {
        {
            std::unique_ptr<TLibStream> s = lib->GetFileStream(DocPath(3, 4), fmCreate);
            const QByteArray data = QByteArray::number(++n).repeated(1000);
            s->WriteBuffer(data.constData(), data.size());
        }
        lib->Save();
    }
    lib.reset();
    auto back = TLibrary::Create();
    back->LoadLibrary(Fx->File, true);
    std::unique_ptr<TLibStream> s = back->GetFileStream(DocPath(3, 4), fmOpenRead);
    QByteArray saved(qsizetype(s->Size()), Qt::Uninitialized);
    s->ReadBuffer(saved.data(), saved.size());
    BenchExpect(state, saved == QByteArray::number(n).repeated(1000), "the saved change is not in the file");
    state.SetBytesProcessed(int64_t(state.iterations()) * Fx->FileSize);
}

// The peer: the same file copied in the kernel to a new file and, synced, made
// durable as a save makes its file: the new file synced, renamed over the
// old one, and the folder synced for the rename.
void CopyWithCopyFileRange(bool Sync)
{
    const QByteArray target = QFile::encodeName(Fx->CopyFile);
    const QByteArray temp = target + ".new";
    const int in = ::open(QFile::encodeName(Fx->File).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    struct stat st;
    ::fstat(in, &st);
    for (int64_t left = st.st_size; left > 0;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (n <= 0)
            break;
        left -= n;
    }
    if (Sync)
        ::fsync(out);
    ::close(out);
    ::close(in);
    ::rename(temp.constData(), target.constData());
    if (Sync) {
        const int dir = ::open(QFile::encodeName(Fx->Dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
    }
}

void BM_CopyFileRange_Synced(benchmark::State &state)
{
    for (auto _ : state)
        CopyWithCopyFileRange(true);
    BenchExpect(state, QFileInfo(Fx->CopyFile).size() == QFileInfo(Fx->File).size(), "the copy is incomplete");
    state.SetBytesProcessed(int64_t(state.iterations()) * Fx->FileSize);
}

void BM_CopyFileRange(benchmark::State &state)
{
    for (auto _ : state)
        CopyWithCopyFileRange(false);
    BenchExpect(state, QFileInfo(Fx->CopyFile).size() == QFileInfo(Fx->File).size(), "the copy is incomplete");
    state.SetBytesProcessed(int64_t(state.iterations()) * Fx->FileSize);
}

// Libraries of many small documents in ten folders: adding them one by one,
// saving, opening and listing, and looking documents up by path. One run
// each; the counters give seconds (a lookup: microseconds, the first one in
// a folder: milliseconds).
void BM_Library_ManyDocuments(benchmark::State &state)
{
    using clock = std::chrono::steady_clock;
    auto seconds = [](clock::time_point t) { return std::chrono::duration<double>(clock::now() - t).count(); };
    const int count = int(state.range(0));
    const QString file = Fx->Dir.filePath(QStringLiteral("many.qyn"));
    for (auto _ : state) {
        auto t = clock::now();
        auto lib = TLibrary::Create();
        lib->CreateNewLib(file);
        for (int i = 0; i < count; ++i) {
            TStringStream s(QByteArray::number(i));
            lib->AddFromStream(QStringLiteral("Папка %1\\Модель %2.q3d").arg(i % 10).arg(i), s);
        }
        state.counters["add_s"] = seconds(t);
        t = clock::now();
        lib->Save();
        lib.reset();
        state.counters["save_s"] = seconds(t);
        t = clock::now();
        lib = TLibrary::Create();
        lib->LoadLibrary(file, false);
        QStringList files;
        lib->GetFiles(QStringLiteral("Папка 3"), files);
        state.counters["open_s"] = seconds(t);
        // The first lookup in a folder makes its index.
        t = clock::now();
        lib->FileExists(QStringLiteral("Папка 5\\Модель 5.q3d"));
        state.counters["first_lookup_ms"] = seconds(t) * 1000;
        for (int f = 0; f < 10; ++f)
            lib->FileExists(QStringLiteral("Папка %1\\Модель 0.q3d").arg(f));
        t = clock::now();
        std::mt19937 rng(1);
        for (int i = 0; i < 1000; ++i) {
            const int n = int(rng() % uint32_t(count));
            std::unique_ptr<TLibStream> s = lib->GetFileStream(QStringLiteral("Папка %1\\Модель %2.q3d").arg(n % 10).arg(n), fmOpenRead);
            if (s->Size() <= 0)
                state.SkipWithError("document missing");
        }
        state.counters["lookup_us"] = seconds(t) * 1000;
    }
    QFile::remove(file);
}

// Documents added one by one through their streams to a library held open,
// then one save, against the peer: the same bytes written into one file
// through the safe save (temporary file, sync, rename), as the library's save
// writes its file. One document in three is small (kept in the mini stream).
const QByteArray &AddPool()
{
    static const QByteArray pool = [] {
        std::mt19937 rng(9);
        QByteArray p(1 << 20, Qt::Uninitialized);
        for (char &c : p)
            c = char(rng());
        return p;
    }();
    return pool;
}

std::pair<const char *, int64_t> AddedDoc(int I)
{
    const QByteArray &pool = AddPool();
    const int64_t size = I % 3 == 0 ? 300 + I % 1000 : 4096 + (int64_t(I) * 7919) % 6000;
    return {pool.constData() + (int64_t(I) * 977) % (pool.size() - 16384), size};
}

QString AddedPath(int I)
{
    return QStringLiteral("Папка %1\\Модель %2.q3d").arg(I % 20).arg(I);
}

void BM_Library_AddDocumentsAndSave(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString file = Fx->Dir.filePath(QStringLiteral("added.qyn"));
    for (auto _ : state) {
        ILibraryPtr lib = GetLibManager().CreateLibrary(file);
        for (int i = 0; i < count; ++i) {
            const auto [data, size] = AddedDoc(i);
            std::unique_ptr<TLibStream> s = lib->GetFileStream(AddedPath(i), fmCreate);
            s->WriteBuffer(data, size);
        }
        lib->Save();
    }
    ILibraryPtr lib = GetLibManager().OpenLibrary(file, true);
    bool same = true;
    for (int i : {0, 1, count / 2, count - 1}) {
        std::unique_ptr<TLibStream> s = lib->GetFileStream(AddedPath(i), fmOpenRead);
        const auto [data, size] = AddedDoc(i);
        QByteArray back(qsizetype(s->Size()), Qt::Uninitialized);
        s->ReadBuffer(back.data(), back.size());
        same = same && back == QByteArray(data, qsizetype(size));
    }
    BenchExpect(state, same, "a document read back differs");
}

void BM_SafeSave_AddedDocumentBytes(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString file = Fx->Dir.filePath(QStringLiteral("added.bin"));
    int64_t total = 0;
    for (auto _ : state) {
        TSafeFileStream out(file);
        total = 0;
        for (int i = 0; i < count; ++i) {
            const auto [data, size] = AddedDoc(i);
            out.WriteBuffer(data, size);
            total += size;
        }
        out.Commit();
    }
    BenchExpect(state, QFileInfo(file).size() == total, "the file is incomplete");
}

BENCHMARK(BM_Library_AddDocumentsAndSave)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SafeSave_AddedDocumentBytes)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_Library_ManyDocuments)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);

// Disk times vary: wall-clock times, repeated as every benchmark is.
BENCHMARK(BM_Library_OpenAndList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Library_ReadOneDocument)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Library_SaveAfterOneChange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_CopyFileRange_Synced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_CopyFileRange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MakeFixture();
    {
        // The first open and list, read and save after one change of this
        // fresh process, the library written first.
        const int64_t files = ColdCall("open and list", "BM_Library_OpenAndList", [] { return OpenAndList(); });
        ILibraryPtr lib = GetLibManager().OpenLibrary(Fx->File, false);
        QByteArray buf = ColdCall("read one document", "BM_Library_ReadOneDocument", [&] {
            std::unique_ptr<TLibStream> s = lib->GetFileStream(DocPath(17, 33), fmOpenRead);
            QByteArray b(qsizetype(s->Size()), Qt::Uninitialized);
            s->ReadBuffer(b.data(), b.size());
            return b;
        });
        ColdCall("save after one change", "BM_Library_SaveAfterOneChange", [&] {
            {
                std::unique_ptr<TLibStream> s = lib->GetFileStream(DocPath(3, 4), fmCreate);
                const QByteArray data = QByteArray::number(0).repeated(1000);
                s->WriteBuffer(data.constData(), data.size());
            }
            lib->Save();
        });
        if (files != Folders * PerFolder || buf != Fx->ReadDoc) {
            std::fprintf(stderr, "the first open and read found something else\n");
            return 1;
        }
    }
    const int r = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "Save after one change vs synced copy_file_range", "BM_Library_SaveAfterOneChange",
                       "BM_CopyFileRange_Synced", 1.5);
        PrintTimeRatio(rep, "Save after one change vs copy_file_range, unsynced", "BM_Library_SaveAfterOneChange",
                       "BM_CopyFileRange", 0);
        PrintTimeGoal(rep, "Open and list", "BM_Library_OpenAndList", 100, "ms");
        for (const char *n : {"1000", "4000", "16000"})
            PrintTimeRatio(rep, (std::string("Add ") + n + " documents and save vs safe save").c_str(),
                           (std::string("BM_Library_AddDocumentsAndSave/") + n).c_str(),
                           (std::string("BM_SafeSave_AddedDocumentBytes/") + n).c_str(), std::string(n) == "16000" ? 4 : 0);
    });
    delete Fx;
    return r;
}
