// Sheet and fragment files: a sheet of 100,000 lines read and written against
// reading and writing its bytes alone (the same file, the same safe save),
// and read once cold, first thing in a fresh process; its lines read as plain
// records into a flat array, the cost of a layer that kept them so; a
// sheet of 10,000 texts; a 200-element profile fragment read from a stream,
// alone and on four threads at once; the bitmap preview of a 10,000-element
// sheet at 256 x 256.
#include "BenchRatio.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <QFile>
#include <QtEndian>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// A sheet file of N lines (texts when Texts), written once.
QString SheetFile(int N, bool Texts)
{
    const QString name = Dir().filePath(QStringLiteral("s%1%2.ldw").arg(N).arg(Texts ? "t" : ""));
    if (QFile::exists(name))
        return name;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TOblOkn doc(QString(), 1);
    TOblBufer &l = *doc.Items(1)->Items(1);
    for (int i = 0; i < N; ++i) {
        if (Texts)
            AddText(l, TPColor{}, QString(), false, 0, 3.5, 1, 0, 0, Pnt{double(i % 100) * 50, double(i / 100) * 5},
                    QStringLiteral("Деталь %1").arg(i));
        else
            AddLin(&l, TPColor{0x0000FF, false}, 1, 0, 0, 0, LIN{{double(i % 300), double(i / 300)},
                                                                   {double(i % 300) + 7, double(i / 300) + 3}});
    }
    TRWFiles::WriteOblToFile(doc, name);
    return name;
}

int LinesOf(const TOblOkn &Doc)
{
    return Doc.Items(1)->Items(1)->Count();
}

void BM_ReadSheet_Ours(benchmark::State &state)
{
    const QString name = SheetFile(100000, false);
    auto work = [&] {
        TOblOkn doc(QString(), 1);
        TRWFiles::ReadLDWFromFile(name, &doc);
        return LinesOf(doc);
    };
    WarmUp(work);
    int n = 0;
    for (auto _ : state)
        n = work();
    BenchExpect(state, n == 100000, "not every line was read");
}
BENCHMARK(BM_ReadSheet_Ours)->Unit(benchmark::kMillisecond);

void BM_ReadSheet_Bytes(benchmark::State &state)
{
    const QString name = SheetFile(100000, false);
    auto work = [&] {
        TVtFileReader r(name);
        TMemoryStream m;
        m.LoadFromStream(*r.Stream());
        return m.Size();
    };
    WarmUp(work);
    int64_t n = 0;
    for (auto _ : state)
        n = work();
    BenchExpect(state, n == QFile(name).size(), "not every byte was read");
}
BENCHMARK(BM_ReadSheet_Bytes)->Unit(benchmark::kMillisecond);

// What a layer keeping its lines as plain records would cost: the bytes read
// as above, then the line records walked and each decoded into one record of
// a flat array (colour by layer and the short-line check left out). Set-up
// finds where the sheet's run of line records starts; the walk is timed.
struct TLinRecord
{
    LIN L;
    double Width;
    uint32_t Color;
    bool ByLayer;
    uint16_t Tl, Tns, Tks;
};

void BM_ReadSheet_FlatRecords(benchmark::State &state)
{
    constexpr int N = 100000, Header = 6, Body = 51;
    const QString name = SheetFile(N, false);
    int64_t start = -1;
    {
        QFile f(name);
        f.open(QIODevice::ReadOnly);
        const QByteArray b = f.readAll();
        const auto tipAt = [&](int64_t At) { return qFromLittleEndian<uint16_t>(b.constData() + At); };
        for (int64_t at = 0; start < 0 && at + int64_t(N) * (Header + Body) <= b.size(); ++at) {
            int k = 0;
            while (k < N && tipAt(at + int64_t(k) * (Header + Body)) == tagLin)
                ++k;
            if (k == N)
                start = at;
        }
    }
    if (start < 0) {
        state.SkipWithError("the sheet holds no run of line records");
        return;
    }
    std::vector<TLinRecord> lines;
    auto work = [&] {
        TVtFileReader r(name);
        TMemoryStream m;
        m.LoadFromStream(*r.Stream());
        const auto *d = reinterpret_cast<const uint8_t *>(m.Memory());
        // The store keeps its memory from one read to the next, as the
        // element store keeps its blocks.
        lines.clear();
        for (int64_t at = start; at + Header + Body <= m.Size(); at += Header + Body) {
            if (qFromLittleEndian<uint16_t>(d + at) != tagLin)
                break;
            const uint8_t *r = d + at + Header;
            TLinRecord l;
            l.Tl = qFromLittleEndian<uint16_t>(r);
            l.Tns = qFromLittleEndian<uint16_t>(r + 2);
            l.Tks = qFromLittleEndian<uint16_t>(r + 4);
            std::memcpy(&l.Width, r + 6, 8);
            l.Color = qFromLittleEndian<uint32_t>(r + 14);
            l.ByLayer = r[18] != 0;
            std::memcpy(&l.L.pl1.xp, r + 19, 8);
            std::memcpy(&l.L.pl1.yp, r + 27, 8);
            std::memcpy(&l.L.pl2.xp, r + 35, 8);
            std::memcpy(&l.L.pl2.yp, r + 43, 8);
            lines.push_back(l);
        }
        return int(lines.size());
    };
    WarmUp(work);
    int n = 0;
    for (auto _ : state)
        n = work();
    BenchExpect(state, n == N, "not every line was read");
}
BENCHMARK(BM_ReadSheet_FlatRecords)->Unit(benchmark::kMillisecond);

// Both writes sync through the safe save: they are timed by the wall clock,
// which counts the waits on the disk that the thread's CPU time leaves out.
void BM_WriteSheet_Ours(benchmark::State &state)
{
    TOblOkn doc(QString(), 1);
    TRWFiles::ReadLDWFromFile(SheetFile(100000, false), &doc);
    const QString out = Dir().filePath(QStringLiteral("w.ldw"));
    WarmUp([&] { TRWFiles::WriteOblToFile(doc, out); });
    for (auto _ : state)
        TRWFiles::WriteOblToFile(doc, out);
    QFile a(out), b(SheetFile(100000, false));
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    BenchExpect(state, a.readAll() == b.readAll(), "the sheet written differs");
}
BENCHMARK(BM_WriteSheet_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteSheet_Bytes(benchmark::State &state)
{
    QFile f(SheetFile(100000, false));
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    const QString out = Dir().filePath(QStringLiteral("b.ldw"));
    auto work = [&] {
        TVtFileWriter w(out);
        w.WriteBlock(bytes.constData(), int32_t(bytes.size()));
        w.Commit();
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, QFile(out).size() == bytes.size(), "not every byte was written");
}
BENCHMARK(BM_WriteSheet_Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadSheetTexts(benchmark::State &state)
{
    const QString name = SheetFile(10000, true);
    int n = 0;
    auto work = [&] {
        TOblOkn doc(QString(), 1);
        TRWFiles::ReadLDWFromFile(name, &doc);
        n = LinesOf(doc);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, n == 10000, "not every text was read");
}
BENCHMARK(BM_ReadSheetTexts)->Unit(benchmark::kMillisecond);

// A profile section: 200 lines and arcs along a closed outline.
const QByteArray &Profile()
{
    static const QByteArray bytes = [] {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        TOblBufer b(TempLayerNumber);
        for (int i = 0; i < 100; ++i) {
            AddLin(&b, TPColor{}, 1, 0, 0, 0, LIN{{double(i), 0}, {double(i) + 1, 0.5}});
            DUGA d;
            d.pl1 = {double(i), 5};
            d.pl2 = {double(i) + 1, 5};
            d.pl3 = {double(i) + 0.5, 4};
            AddDug(&b, TPColor{}, 1, 0, 0, 0, d);
        }
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        TRWFiles::WriteFrgToStream(b, w);
        return ms.ToByteArray();
    }();
    return bytes;
}

int ReadProfile()
{
    TOblBufer b(TempLayerNumber);
    TStringStream in(Profile());
    TRWFiles::ReadFrgFromStream(in, b);
    return b.Count();
}

void BM_ReadProfile(benchmark::State &state)
{
    WarmUp(ReadProfile);
    int n = 0;
    for (auto _ : state)
        n = ReadProfile();
    BenchExpect(state, n == 200, "not every element was read");
}
BENCHMARK(BM_ReadProfile)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Four threads each reading the profile as often as one does above.
void BM_ReadProfile4Threads(benchmark::State &state)
{
    WarmUp(ReadProfile);
    std::atomic<int> bad{0};
    for (auto _ : state) {
        std::vector<std::thread> t;
        for (int k = 0; k < 4; ++k)
            t.emplace_back([&] {
                if (ReadProfile() != 200)
                    ++bad;
            });
        for (std::thread &x : t)
            x.join();
    }
    BenchExpect(state, bad == 0, "not every element was read");
}
BENCHMARK(BM_ReadProfile4Threads)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same single read in a thread of its own, so that the comparison with
// four carries the same thread start.
void BM_ReadProfile1Thread(benchmark::State &state)
{
    WarmUp(ReadProfile);
    int n = 0;
    for (auto _ : state) {
        std::thread t([&] { n = ReadProfile(); });
        t.join();
    }
    BenchExpect(state, n == 200, "not every element was read");
}
BENCHMARK(BM_ReadProfile1Thread)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: the sheet's recorded picture shown fitted and centred.
QImage PreviewThroughPicture(const QString &Name, QSize Size)
{
    QImage bmp(Size, QImage::Format_RGB32);
    QPicture pic;
    if (!TRWFiles::GetFilePreviewWMF(Name, pic))
        return {};
    const QRect r = pic.boundingRect();
    int w = Size.width(), h = r.height() * Size.width() / r.width();
    if (double(Size.width()) / r.width() > double(Size.height()) / r.height()) {
        h = Size.height();
        w = r.width() * Size.height() / r.height();
    }
    TRWFiles::GetFilePreviewBMP(Name, bmp);   // for the background
    const QColor fon = bmp.pixelColor(0, 0);
    bmp.fill(fon);
    QPainter p(&bmp);
    p.translate((Size.width() - w) / 2, (Size.height() - h) / 2);
    p.scale(double(w) / r.width(), double(h) / r.height());
    p.drawPicture(0, 0, pic);
    p.resetTransform();
    p.setPen(fon);
    p.drawPoint(0, 0);
    return bmp;
}

void BM_PreviewBMP(benchmark::State &state)
{
    const QString name = SheetFile(10000, false);
    const QImage ref = PreviewThroughPicture(name, QSize(256, 256));
    QImage bmp(256, 256, QImage::Format_RGB32);
    bool ok = false;
    WarmUp([&] { ok = TRWFiles::GetFilePreviewBMP(name, bmp); });
    for (auto _ : state)
        ok = TRWFiles::GetFilePreviewBMP(name, bmp);
    BenchExpect(state, ok, "no preview");
    BenchExpect(state, bmp == ref, "the preview differs from its picture shown fitted");
}
BENCHMARK(BM_PreviewBMP)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The sheet is written by a child process, so that this one reads it
    // cold, as a user opening a sheet after start-up: nothing of the
    // drafting model run yet. The child leaves the file in the folder this
    // process made (and removes at its end).
    const QString name = Dir().filePath(QStringLiteral("s100000.ldw"));
    if (const pid_t child = fork(); child == 0) {
        SheetFile(100000, false);
        _exit(QFile::exists(name) ? 0 : 1);
    } else if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    if (!QFile::exists(name)) {
        std::fprintf(stderr, "FAILED the child could not write the sheet\n");
        return 1;
    }
    const int cold = ColdCall("read a sheet of 100,000 lines", "BM_ReadSheet_Ours", [&] {
        TOblOkn doc(QString(), 1);
        TRWFiles::ReadLDWFromFile(name, &doc);
        return LinesOf(doc);
    });
    if (cold != 100000) {
        std::fprintf(stderr, "FAILED the cold read did not read every line\n");
        return 1;
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "read a sheet of 100,000 lines / its bytes", "BM_ReadSheet_Ours", "BM_ReadSheet_Bytes",
                       5);
        PrintTimeRatio(rep, "lines as flat records / the bytes", "BM_ReadSheet_FlatRecords", "BM_ReadSheet_Bytes", 5);
        PrintTimeRatio(rep, "write a sheet of 100,000 lines / its bytes", "BM_WriteSheet_Ours",
                       "BM_WriteSheet_Bytes", 3);
        PrintTimeGoal(rep, "read a sheet of 10,000 texts", "BM_ReadSheetTexts", 1000, "ms");
        PrintTimeGoal(rep, "read a 200-element profile fragment", "BM_ReadProfile", 833, "us");
        PrintTimeRatio(rep, "profile read on four threads / on one", "BM_ReadProfile4Threads", "BM_ReadProfile1Thread",
                       1.5);
        PrintTimeGoal(rep, "bitmap preview 256x256 of 10,000 lines", "BM_PreviewBMP", 16.7, "ms");
    });
}
