// The legacy panel model: copying a panel, deleting one of many panels with
// their shared fasteners, and reading fastener records.
#include "BenchRatio.h"

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/Unit3DDat.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <vector>

namespace {

// Fastener f is numbered Number * 1000 + f, so fastener 3 of panel 2 is 2003. Numbers stay
// distinct between panels as long as a panel has at most 1000 fasteners; the deletion benchmark
// relies on this to share only the ones it chooses.
std::unique_ptr<TBlockM> Panel(int Number, int Fasteners, int Holes)
{
    auto b = std::make_unique<TBlockM>(1, TPColor{0xFF, false});
    b->NomerPanel = Number;
    b->X = 600;
    b->Y = 400;
    b->Z = 16;
    AddRect(&b->WorkObl1, 0xFF, false, 1, Pnt{0, 0}, Pnt{600, 400});
    // This becomes item 0 of ParamM, which CopiedPanel later hands to both facings.
    b->ParamM.AddNew(QStringLiteral("ЛДСП"), QString(), 16, 0, 1);
    for (int f = 0; f < Fasteners; ++f) {
        // The buffer owns the fastener and k only points at it, so the lines and holes below are
        // added to the stored object itself.
        TKrepeg *k = b->OblKrepPanel.Add(std::make_unique<TKrepeg>(Number * 1000 + f, 0));
        k->txt = QStringLiteral("Конфирмат");
        AddLin(&k->OB, TPColor{}, 2, 0, 0, -1, LIN{{10.0 * f, 0}, {10.0 * f, 20}});
        for (int h = 0; h < Holes; ++h)
            b->AddMBKr(*k, Pnt{10.0 * f, 5.0 * h}, 5, 10, 0, 0, false, false, true, k->txt, h, 1);
    }
    return b;
}

// 50 fasteners of 10 holes, 4 grooves and 2 facings.
std::unique_ptr<TBlockM> CopiedPanel()
{
    std::unique_ptr<TBlockM> b = Panel(1, 50, 10);
    // The grooves lie at y = 0, 50, 100 and 150 across the full width. Each has a second line, 2
    // higher, in its other buffer, so a copy has two buffers per groove to carry over.
    for (int g = 0; g < 4; ++g) {
        TPazPanel *p = b->OblPaz.Add(std::make_unique<TPazPanel>());
        AddLin(&p->OB, TPColor{}, 2, 0, 0, -1, LIN{{0, 50.0 * g}, {600, 50.0 * g}});
        AddLin(&p->OBSL, TPColor{}, 2, 0, 0, -1, LIN{{0, 50.0 * g + 2}, {600, 50.0 * g + 2}});
    }
    // Needs the parameter entry that Panel added; one facing is added for each value of the flag.
    b->AddPlastik(true, b->ParamM.Items(0));
    b->AddPlastik(false, b->ParamM.Items(0));
    return b;
}

void BM_PanelCopy(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // The hooks are global. They are set before the first panel is built and taken away again at
    // the end, so the next benchmark starts without them.
    RegisterLegacyPanelModel();
    std::unique_ptr<TBlockM> b = CopiedPanel();
    std::unique_ptr<TBlockM> c;
    WarmUp([&] { c = b->CopyPanel(); });
    for (auto _ : state) {
        c = b->CopyPanel();
        benchmark::DoNotOptimize(c.get());
        state.PauseTiming();
        // Freed while the timer is stopped, so the next assignment has no old panel to destroy
        // inside the timed part.
        c.reset();
        state.ResumeTiming();
    }
    // The loop leaves c empty, so one more copy is made for the check, which looks at the last
    // hole of the last fastener as well as the counts.
    c = b->CopyPanel();
    BenchExpect(state, c->OblKrepPanel.Count() == 50 && c->OblKrepPanel.Items(49)->HoleBody(9) && c->OblPaz.Count() == 4
                           && c->OblPlastik.Count() == 2,
                "the copy is not whole");
    SetLegacyHooks(nullptr);
}
BENCHMARK(BM_PanelCopy)->Unit(benchmark::kMicrosecond);

// One of 500 panels of 20 fasteners deleted by the user: each of its
// fasteners has a twin in another panel, which loses it.
void BM_DeleteOneOf500(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    RegisterLegacyPanelModel();
    TOblOkn doc(QString(), 1);
    doc.Activate();
    TOblBufer &layer = *doc.TekView()->Items(1);
    // Panel n sits at index n - 1, so panel 1, the one deleted, is at index 0.
    for (int n = 1; n <= 500; ++n)
        layer.Add(Panel(n, 20, 0));
    // Gives fastener f of the first panel a twin with the same number in the panel at index 1 +
    // 20f, that is 1, 21 and so on up to 381. The 20 twins land in 20 different panels. The first
    // panel must be complete and at index 0 when this runs.
    auto twins = [&] {
        const TBlockM &first = static_cast<const TBlockM &>(*layer.Items(0));
        for (int f = 0; f < 20; ++f)
            static_cast<TBlockM &>(*layer.Items(1 + f * 20))
                .OblKrepPanel.Add(std::make_unique<TKrepeg>(first.OblKrepPanel.Items(f)->nom(), 0));
    };
    auto count = [&] {
        int n = 0;
        for (int i = 0; i < layer.Count(); ++i)
            n += static_cast<const TBlockM &>(*layer.Items(i)).OblKrepPanel.Count();
        return n;
    };
    twins();
    bool ok = true;
    for (auto _ : state) {
        {
            // The flag marks the deletion as the user's and covers Delete alone; it is back to its
            // old value before the panel is taken out of the layer.
            TDraftValueScope<bool> user(DraftState().DeletePanelFasteners, true);
            layer.Items(0)->Delete();
        }
        // Extract hands over ownership, and the reset destroys the panel while the timer still
        // runs, so the cost of freeing it is part of the result.
        std::unique_ptr<TElement> gone = layer.Extract(0);
        gone.reset();
        state.PauseTiming();
        // Before the deletion there are 500 * 20 + 20 = 10,020 fasteners. Losing the panel's own
        // 20 and their 20 twins leaves 9980, which is 499 * 20. One failed iteration keeps ok
        // false to the end.
        ok = ok && count() == 499 * 20;
        // Restores the starting state with the same fastener numbers. The panel goes in first
        // because twins reads them from index 0.
        layer.Insert(0, Panel(1, 20, 0));
        twins();
        state.ResumeTiming();
    }
    BenchExpect(state, ok, "the shared fasteners were not all removed");
    // doc is a local object, so the global pointer to it is cleared before it goes.
    DraftState().CurrentOblOkn = nullptr;
    SetLegacyHooks(nullptr);
}
BENCHMARK(BM_DeleteOneOf500)->Unit(benchmark::kMicrosecond);

constexpr int Records = 10000;

// A version-70 panel record of 10,000 fasteners of two holes each (no hole
// bodies to build: depth 0), and where its fastener records start.
QByteArray FastenerPanel(int &Start)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    TblockMFile h;
    h.Nomer = 1;
    h.Tip = 3;
    h.dlina[0] = 1;
    // The header carries the fastener count, so it must equal the number of records the loop below
    // writes.
    h.dlina[4] = Records;
    h.SaveTo(w);
    w.WriteShortString(QStringLiteral("Панель"));
    // Taken after the header and name, so the plain reader can seek straight to the first fastener
    // record.
    Start = w.Position();
    for (int i = 0; i < Records; ++i) {
        TKrepegFile k;
        k.nom = i;
        k.tp = {1, 2, 3};
        k.tp2 = {4, 5};
        k.Tipkr = 3;
        k.Dlina = 30;
        k.Diam = 8;
        k.txt = QStringLiteral("Шкант 8*30");
        k.SaveTo(w);
        TmaspntOtw holes;
        holes.AddOK(Pnt{1, 1}, false, 8, 0, 0, 0, false, true, k.txt, 0, 1);
        holes.AddOK(Pnt{2, 1}, false, 8, 0, 0, 0, false, true, k.txt, 1, 1);
        holes.SaveToFile(w);
        // The count goes before its values and must match the three doubles that follow; the plain
        // reader sizes its array from it.
        w.WriteInteger(3);
        for (double v : {1.0, 2.0, 3.0})
            w.WriteDouble(v);
    }
    TParamM m;
    m.SaveTo(w);
    w.WriteInteger(1);
    w.WriteInteger(0);   // grooves
    w.WriteInteger(0);   // extra parameters
    return ms.ToByteArray();
}

// Reads the panel record into Target; the bytes read.
int ReadPanel(const QByteArray &Bytes, TOblBufer &Target)
{
    TMemoryStream ms;
    ms.Write(Bytes.constData(), Bytes.size());
    // Writing leaves the position at the end of the stream, so it is moved back before reading.
    ms.SetPosition(0);
    TVtStreamWrapper r(&ms);
    // A panel without contour is dropped at the end, after the whole read.
    ReadPanelRecord(r, Target, 70, false, {});
    // The stream was read from 0, so the final position is the number of bytes used. The caller
    // compares it with the full size to see that the reader reached the end.
    return int(ms.Position());
}

void BM_ReadFasteners_Ours(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    RegisterLegacyPanelModel();
    int start;
    const QByteArray bytes = FastenerPanel(start);
    // One target serves all iterations: the panel has no contour and is dropped after each read,
    // so nothing piles up.
    TOblBufer target(TempLayerNumber);
    int read = 0;
    auto work = [&] { read = ReadPanel(bytes, target); };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, read == bytes.size(), "not every record was read");
    target.AllClear();
    SetLegacyHooks(nullptr);
}
BENCHMARK(BM_ReadFasteners_Ours)->Unit(benchmark::kMillisecond);

// A plain value for one hole. The fields need not follow the order in the stream, because the
// reader fills them one by one.
struct TPlainHole
{
    int32_t tipk, indk;
    double x, y, diam, gl, ugol, dx;
    bool skw, torec, speredi;
};

struct TPlainFastener
{
    int32_t nom, TipIz, Tipkr;
    double tp[3], tp2[2], Dlina, Diam, Param1, Param2, ugol;
    bool Speredi;
    QString txt;
    std::vector<TPlainHole> Holes;
    std::vector<double> Params;
};

void BM_ReadFasteners_Plain(benchmark::State &state)
{
    int start;
    const QByteArray bytes = FastenerPanel(start);
    std::vector<TPlainFastener> out;
    auto work = [&] {
        TMemoryStream ms;
        ms.Write(bytes.constData(), bytes.size());
        // Skips the header and name, so this side reads the fastener records and nothing else of
        // the panel.
        ms.SetPosition(start);
        TVtStreamWrapper r(&ms);
        // Clearing keeps the vector's capacity, so after the warm-up it need not grow again. The
        // strings and inner vectors of each fastener are still freed and made anew.
        out.clear();
        for (int i = 0; i < Records; ++i) {
            TPlainFastener f;
            f.nom = r.ReadInteger();
            for (double &v : f.tp)
                v = r.ReadDouble();
            for (double &v : f.tp2)
                v = r.ReadDouble();
            f.TipIz = r.ReadInteger();
            f.Speredi = r.ReadBoolean();
            f.Tipkr = r.ReadInteger();
            f.Dlina = r.ReadDouble();
            f.Diam = r.ReadDouble();
            f.txt = r.ReadShortString();
            f.Param1 = r.ReadDouble();
            f.Param2 = r.ReadDouble();
            f.ugol = r.ReadDouble();
            // Three integers of the record are read and dropped; without this the hole count would
            // be taken from the wrong place.
            for (int k = 0; k < 3; ++k)
                r.ReadInteger();
            const int32_t n = r.ReadInteger();
            for (int32_t h = 0; h < n; ++h) {
                TPlainHole o;
                o.tipk = r.ReadInteger();
                o.indk = r.ReadInteger();
                // The order of the pointers is the order of the doubles in the stream, so it
                // cannot be rearranged freely.
                for (double *v : {&o.x, &o.y, &o.diam, &o.gl, &o.ugol, &o.dx})
                    *v = r.ReadDouble();
                o.skw = r.ReadBoolean();
                o.torec = r.ReadBoolean();
                o.speredi = r.ReadBoolean();
                f.Holes.push_back(o);
            }
            // The vector must have its size before the array read, which fills the elements it
            // already has.
            f.Params.resize(size_t(r.ReadInteger()));
            r.ReadDoubleArray(f.Params);
            out.push_back(std::move(f));
        }
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    // The records follow each other without markers, so the last one is tested: a field missed
    // earlier would shift everything after it.
    BenchExpect(state, out.size() == size_t(Records) && out.back().Holes.size() == 2 && out.back().Params.size() == 3,
                "not every record was read");
}
BENCHMARK(BM_ReadFasteners_Plain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    {
        // The first copy and read in this fresh process, their inputs made first.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        RegisterLegacyPanelModel();
        std::unique_ptr<TBlockM> b = CopiedPanel();
        // ColdCall passes on the lambda's result, so the copy is kept and checked below, outside
        // the measured call.
        const std::unique_ptr<TBlockM> c = ColdCall("TBlockM copy", "BM_PanelCopy", [&] { return b->CopyPanel(); });
        int start;
        const QByteArray bytes = FastenerPanel(start);
        TOblBufer target(TempLayerNumber);
        const int read = ColdCall("reading 10,000 fastener records", "BM_ReadFasteners_Ours",
                                  [&] { return ReadPanel(bytes, target); });
        // Clean-up comes before the check, so the layer is emptied and the hooks are removed even
        // when main returns 1.
        target.AllClear();
        SetLegacyHooks(nullptr);
        if (c->OblKrepPanel.Count() != 50 || read != bytes.size())
            return 1;
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "TBlockM copy: 50 fasteners x 10 holes, 4 grooves, 2 facings", "BM_PanelCopy", 167, "us");
        PrintTimeGoal(rep, "delete one of 500 panels x 20 fasteners (shared removal)", "BM_DeleteOneOf500", 4170,
                      "us");
        PrintTimeRatio(rep, "reading 10,000 fastener records with holes", "BM_ReadFasteners_Ours",
                       "BM_ReadFasteners_Plain", 3);
    });
}
