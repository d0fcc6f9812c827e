// The private clipboard within the process: 10,000 drafting lines copied and
// pasted through the system clipboard (offscreen), against writing and
// reading the same records through the fragment stream of the sheet files
// (the format's own cost). Both results are checked equal before timing.
#include "BenchRatio.h"

#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <QGuiApplication>

#include <random>

namespace {

constexpr int ClipElems = 10000;

TOblBufer &ClipSource()
{
    static TOblBufer buf(TempLayerNumber);
    if (buf.Count() > 0)
        return buf;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 2000);
    for (int i = 0; i < ClipElems; ++i)
        AddLin(&buf, TPColor{}, 1 + i % 2, 0, 0, 0, LIN{{u(rng), u(rng)}, {u(rng), u(rng)}});
    return buf;
}

int ClipOurs()
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TOblBufer back(TempLayerNumber);
    ExtClipboard().SaveObjectsFRW(ClipSource());
    ExtClipboard().LoadObjectsFRW(back);
    return back.Count();
}

int ClipFragmentStream()
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TMemoryStream ms;
    {
        TVtStreamWrapper w(&ms);
        TRWFiles::WriteFrgToStream(ClipSource(), w);
    }
    ms.SetPosition(0);
    TOblBufer back(TempLayerNumber);
    TRWFiles::ReadFrgFromStream(ms, back);
    return back.Count();
}

void BM_Clip_Ours(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state)
        n = ClipOurs();
    BenchExpect(state, n == ClipElems, "not every element pasted");
}
BENCHMARK(BM_Clip_Ours)->Unit(benchmark::kMillisecond);

void BM_Clip_FragmentStream(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state)
        n = ClipFragmentStream();
    BenchExpect(state, n == ClipElems, "not every element read");
}
BENCHMARK(BM_Clip_FragmentStream)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterExtClipboardFormats();
    ClipSource();
    // The first copy and paste of this fresh process, checked against the peer.
    const int ours = ColdCall("Copy and paste of 10k lines, clipboard", "BM_Clip_Ours", [] { return ClipOurs(); });
    if (ours != ClipFragmentStream()) {
        std::fprintf(stderr, "the clipboard and the fragment stream disagree\n");
        return 1;
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "Clipboard copy+paste vs fragment stream, 10k", "BM_Clip_Ours", "BM_Clip_FragmentStream", 2);
    });
}
