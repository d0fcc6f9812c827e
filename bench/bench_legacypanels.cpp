// Legacy panels drawing, turning and renumbering themselves: the picture of
// a rotated panel and of a sheet of them, a selection turned a quarter, the
// post-read processing of an old sheet against reading it, and the contour
// trimmed by its bands.
#include "BenchRatio.h"

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/Unit3DDat.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include "RWFixtures.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// A vertical panel 600 x 400 turned a little, 50 fasteners with symbols, 4
// grooves and 2 facings.
std::unique_ptr<TBlockM> RotatedPanel(int Number)
{
    // The result has to be complete enough for NewDraw: size, place, contour, material, fasteners,
    // grooves and facings are all set here, and no picture is drawn yet. Number keeps the panels
    // of a sheet apart, both in place and in their fastener numbers.
    auto b = std::make_unique<TBlockM>(1, TPColor{0xFF, false});
    b->NomerPanel = Number;
    b->X = 600;
    b->Y = 400;
    b->Z = 16;
    // Each panel stands 700 further along the third coordinate than the one before, so the panels
    // of a sheet do not share one place.
    b->p = {0, 0, 700.0 * Number};
    b->fiy = 0.3;
    AddRect(&b->WorkObl1, 0xFF, false, 1, Pnt{0, 0}, Pnt{600, 400});
    b->ParamM.AddNew(QStringLiteral("ЛДСП"), QString(), 16, 0, 1);
    for (int f = 0; f < 50; ++f) {
        // Fifty numbers from Number * 100 on: panel 1 has 100 to 149 and panel 2 has 200 to 249,
        // so no number occurs twice. Add returns a plain pointer to the element the buffer now
        // owns.
        TKrepeg *k = b->OblKrepPanel.Add(std::make_unique<TKrepeg>(Number * 100 + f, 0));
        k->txt = QStringLiteral("Конфирмат");
        AddOkr(&k->OB, TPColor{}, 1, -1, OKR{{10.0 * f + 5, 20}, 2.5});
        AddLin(&k->OB, TPColor{}, 2, 0, 0, -1, LIN{{10.0 * f, 20}, {10.0 * f + 10, 20}});
        // Uses the point and text of the symbol above, so that both describe the same fastener.
        b->AddMBKr(*k, Pnt{10.0 * f + 5, 20}, 5, 10, 0, 0, false, false, true, k->txt, 0, 1);
    }
    for (int g = 0; g < 4; ++g) {
        TPazPanel *p = b->OblPaz.Add(std::make_unique<TPazPanel>());
        // The grooves run the whole width at heights 60, 110, 160 and 210, inside the 400 of the
        // panel.
        AddLin(&p->OB, TPColor{}, 3, 0, 0, -1, LIN{{0, 50.0 * g + 60}, {600, 50.0 * g + 60}});
    }
    // Both facings, one for each value of the flag, take the material added above, so ParamM must
    // not be empty here.
    b->AddPlastik(true, b->ParamM.Items(0));
    b->AddPlastik(false, b->ParamM.Items(0));
    return b;
}

void BM_NewDrawRotated(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    RegisterLegacyPanelModel();
    std::unique_ptr<TBlockM> b = RotatedPanel(1);
    WarmUp([&] { b->NewDraw(); });
    for (auto _ : state) {
        b->NewDraw();
        benchmark::DoNotOptimize(b->Structur.Count());
    }
    // Checks the last drawing: at least four elements, and a box with a positive height.
    BenchExpect(state, b->Structur.Count() >= 4 && b->tv.yp > b->tn.yp, "no picture");
    // Leaves no hooks set for the benchmark that comes next; each one here registers the panel
    // model for itself.
    SetLegacyHooks(nullptr);
}
BENCHMARK(BM_NewDrawRotated)->Unit(benchmark::kMicrosecond);

void BM_RedrawSheet500(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    RegisterLegacyPanelModel();
    TOblOkn doc(QString(), 1);
    TOblBufer &layer = *doc.Items(1)->Items(1);
    for (int i = 0; i < 500; ++i)
        layer.Add(RotatedPanel(i + 1));
    WarmUp([&] { RedrawPanelsOfSheet(doc); });
    for (auto _ : state)
        RedrawPanelsOfSheet(doc);
    // Looks at the last panel, so a redraw that stopped early would show.
    BenchExpect(state, static_cast<TBlockM *>(layer.Items(499))->Structur.Count() >= 4, "not drawn");
    SetLegacyHooks(nullptr);
}
BENCHMARK(BM_RedrawSheet500)->Unit(benchmark::kMillisecond);

// 200 vertical panels turned a quarter: each becomes horizontal.
void BM_AffinTurn200(benchmark::State &state)
{
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    RegisterLegacyPanelModel();
    std::vector<std::unique_ptr<TBlockM>> panels;
    for (int i = 0; i < 200; ++i) {
        panels.push_back(RotatedPanel(i + 1));
        // Takes back the turn of 0.3 that RotatedPanel gives, so that a quarter turn brings the
        // panel exactly to the horizontal.
        panels.back()->fiy = 0;
    }
    TOblBufer out(TempLayerNumber);
    // The turned panels land in this buffer. The scope is declared after it, so it ends before the
    // buffer is destroyed.
    TDraftValueScope<TOblBufer *> into(st.OutBufer, &out);
    auto work = [&] {
        // The same panels are turned on every pass and have to come out horizontal each time, so
        // this call must leave the sources as they were.
        for (auto &p : panels)
            p->Affin(false, std::numbers::pi / 2, 0, 0, 1, Pnt{0, 0}, true);
    };
    // Empties the buffer after each warm-up call; otherwise the first timed pass would find more
    // than 200 panels and fail the check.
    WarmUp([&] {
        work();
        out.AllClear();
    });
    for (auto _ : state) {
        work();
        state.PauseTiming();
        // Evaluated before the buffer is cleared, since clearing destroys the panel it looks at.
        bool ok = out.Count() == 200 && static_cast<TBlockM *>(out.Items(199))->Tip == 2;
        out.AllClear();
        state.ResumeTiming();
        if (!ok)
            state.SkipWithError("not every panel turned horizontal");
    }
    SetLegacyHooks(nullptr);
}
BENCHMARK(BM_AffinTurn200)->Unit(benchmark::kMillisecond);

// A sheet of version 65: 500 vertical panels of 20 fasteners each in the
// old groups (screws, dowels, shelf supports), joined in pairs.
QByteArray OldSheet()
{
    // Goes to all the record writers below, which have to agree on one version for the sheet to be
    // readable.
    const int v = 65;
    TBytes b = FileHeader("*VORTA*LDW*", QStringLiteral("Лист"), uint16_t(v), {1, 0, 0, 0, 0, 1, 5, -1, 0, 0});
    ViewRec(b, 0, 2, 1, 0, 0, QStringLiteral("0"), v);
    ViewRec(b, 1, 1, 1, 0, 0, QStringLiteral("1"), v);
    LayerRec(b, 0, 2, 0, QStringLiteral("0"), v);
    Rec(b, 21, 44, v).F64(1).F64(2).F64(3).F64(4).I32(0).I32(1).I32(1);
    Rec(b, 200, 0, v);
    LayerRec(b, 1, 1, 0x00FF00, QStringLiteral("1"), v);
    // Lets the model's own types write themselves to a memory stream and appends the bytes, so
    // that the records follow each other in the order of the calls.
    auto put = [&](const std::function<void(TVtStreamWrapper &)> &Write) {
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        Write(w);
        b.B += ms.ToByteArray();
    };
    for (int p = 0; p < 500; ++p) {
        Rec(b, 20, 0, v);
        TblockMFile h;
        h.Nomer = p + 1;
        h.Tip = 1;
        h.X = 400;
        h.Y = 600;
        h.Z = 16;
        // The 10, 6 and 4 among these counts add up to the 20 fasteners written below; a change to
        // one calls for a change to the other.
        h.dlina = {1, 0, 4, 0, 0, 10, 6, 0, 4, 0, 0};
        put([&](TVtStreamWrapper &w) {
            h.SaveTo(w);
            w.WriteShortString(QString());
        });
        // The four lines go round the 400 x 600 panel, each starting where the one before ended.
        LineRec(b, 1, 0, 0xFF, 0, 0, 400, 0, v);
        LineRec(b, 1, 0, 0xFF, 400, 0, 400, 600, v);
        LineRec(b, 1, 0, 0xFF, 400, 600, 0, 600, v);
        LineRec(b, 1, 0, 0xFF, 0, 600, 0, 0, v);
        for (int f = 0; f < 20; ++f) {
            TKrepegFile k;
            // Integer division gives p = 0 and 1 the numbers 1 to 20, and p = 2 and 3 the numbers
            // 21 to 40. The last pair ends at 249 * 20 + 20 = 5,000, so 10,000 fasteners share
            // 5,000 numbers.
            k.nom = (p / 2) * 20 + f + 1;   // the two panels of a pair share their numbers
            k.TipIz = p % 2 ? -1 : 1;
            k.Diam = 5;
            k.Dlina = 30;
            k.tp2 = {20.0 * f + 10, 300};
            k.txt = QStringLiteral("Крепёж");
            put([&](TVtStreamWrapper &w) { k.SaveTo(w); });
        }
        put([&](TVtStreamWrapper &w) {
            TParamM m;
            m.imj = QStringLiteral("ЛДСП");
            m.tl = 16;
            m.SaveTo(w);
            w.WriteInteger(1);
        });
        b.I32(0);
    }
    return b.B;
}

// The reader's after-read calls turned off: the plain read.
struct TNoPostRead : IDraftHooks
{
    void PostProcessSheet(TOblOkn *, TOblBufer *, int32_t &, int) override {}
    void MergePanelHoles(bool, TOblOkn *, TOblBufer *, int) override {}
};

// Returns the number of fasteners read, or -1 if the reading failed, which stays distinct from a
// sheet without any. With Post false the empty hooks are in force until the function returns.
int ReadOld(const QByteArray &Bytes, TOblOkn &Sheet, bool Post)
{
    // Declared before the scope that points at it, so that it outlives the scope.
    TNoPostRead none;
    std::optional<TDraftHooksScope> scope;
    if (!Post)
        scope.emplace(&none);
    TStringStream in(Bytes);
    if (!TRWFiles::ReadLDWFromStream(in, &Sheet))
        return -1;
    int n = 0;
    TOblBufer &l = *Sheet.Items(1)->Items(1);
    // Counts the converted and the old fasteners together, so the sum does not depend on whether
    // the processing after the read has run.
    for (int i = 0; i < l.Count(); ++i)
        if (l.Items(i)->nom == ekBlockM)
            n += static_cast<TBlockM *>(l.Items(i))->OblKrepPanel.Count() +
                 static_cast<TBlockM *>(l.Items(i))->OblKrepOld.Count();
    return n;
}

void BM_ReadOldSheet(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    RegisterLegacyPanelModel();
    const QByteArray bytes = OldSheet();
    int n = 0;
    for (auto _ : state) {
        TOblOkn sheet(QString(), 1);
        n = ReadOld(bytes, sheet, false);
        state.PauseTiming();
        // Emptied while the clock stands, so that freeing 500 panels is not counted as reading.
        sheet.AllClear();
        state.ResumeTiming();
    }
    // 500 panels with 20 fasteners each; a failed read, with -1, does not pass either.
    BenchExpect(state, n == 10000, "not every fastener read");
    SetLegacyHooks(nullptr);
}
BENCHMARK(BM_ReadOldSheet)->Unit(benchmark::kMillisecond);

void BM_PostReadOldSheet(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    RegisterLegacyPanelModel();
    const QByteArray bytes = OldSheet();
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TOblOkn sheet(QString(), 1);
        // Each pass needs a sheet that still holds its old fasteners, so it is read afresh with
        // the after-read hooks off and outside the timing.
        ReadOld(bytes, sheet, false);
        state.ResumeTiming();
        int32_t counter = 0;
        // The two steps that ReadOld kept from running, renumbering first and then merging.
        RenumberPanelsAfterRead(&sheet, true, counter, 65);
        MergePanelHoles(true, &sheet, nullptr, 65);
        state.PauseTiming();
        kept = 0;
        TOblBufer &l = *sheet.Items(1)->Items(1);
        // Counts only OblKrepPanel, so a fastener left among the old ones makes the check below
        // fail. The cast needs no test of the kind, as OldSheet puts nothing but panels into this
        // layer.
        for (int i = 0; i < l.Count(); ++i)
            kept += static_cast<TBlockM *>(l.Items(i))->OblKrepPanel.Count();
        sheet.AllClear();
        state.ResumeTiming();
    }
    BenchExpect(state, kept == 10000, "not every fastener converted");
    SetLegacyHooks(nullptr);
}
BENCHMARK(BM_PostReadOldSheet)->Unit(benchmark::kMillisecond);

// A staircase outline of 1,000 edges (499 steps of 10 and two long sides)
// with a band on every fifth edge: every joint a right angle.
std::unique_ptr<TBlockM> ManyEdgedPanel()
{
    auto b = std::make_unique<TBlockM>(3, TPColor{0, false});
    std::vector<Pnt> v{{0, 0}};
    // Each step adds two corners, so with the start and the closing corner below there are 1 + 2 *
    // 499 + 1 = 1,000 of them.
    for (int i = 0; i < 499; ++i) {
        v.push_back({v.back().xp + 10, v.back().yp});
        v.push_back({v.back().xp, v.back().yp + 10});
    }
    // The stairs end at (4990, 4990). This corner, (0, 4990), gives the long top side, and the
    // wrap in the next loop gives the long left side back to (0, 0).
    v.push_back({0, v.back().yp});
    for (size_t i = 0; i < v.size(); ++i)
        AddLin(&b->WorkObl0, TPColor{0, false}, 1, 0, 0, -1, LIN{v[i], v[(i + 1) % v.size()]});
    for (size_t i = 0; i < v.size(); i += 5) {
        auto k = std::make_unique<TKrepeg>(0, 0);
        const Pnt a = v[i], c = v[(i + 1) % v.size()];
        // The middle of the edge shows which one the band belongs to: for i = 0, the edge from (0,
        // 0) to (10, 0), it is (5, 0). Dlina is the amount by which the trimming moves the edge.
        k->tp2 = {(a.xp + c.xp) / 2, (a.yp + c.yp) / 2};
        k->Dlina = 2;
        b->OblRasklad.Add(std::move(k));
    }
    // Called only after all 200 bands are in place.
    b->NewKromka();
    return b;
}

// The trimmed outline is one closed chain of 1,000 edges.
bool TrimmedWhole(const TOblBufer &Out)
{
    // Trimming may move the edges but not add or drop one; the count is tested first, so the casts
    // below run on a full outline.
    if (Out.Count() != 1000)
        return false;
    for (int i = 0; i < Out.Count(); ++i) {
        const LIN &a = static_cast<const TLin *>(Out.Items(i))->Tli;
        // The index wraps, so the end of the last edge is compared with the start of the first,
        // and an open chain fails.
        const LIN &b = static_cast<const TLin *>(Out.Items((i + 1) % Out.Count()))->Tli;
        if (std::abs(a.pl2.xp - b.pl1.xp) > 1e-6 || std::abs(a.pl2.yp - b.pl1.yp) > 1e-6)
            return false;
    }
    return true;
}

void BM_UrezaliNew1000(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    RegisterLegacyPanelModel();
    std::unique_ptr<TBlockM> b = ManyEdgedPanel();
    TOblBufer out(TempLayerNumber);
    WarmUp([&] { b->UrezaliNew(b->WorkObl0, out, 1); });
    // The buffer is not cleared between the calls, so the final check for 1,000 edges holds only
    // if each call replaces what the last one left.
    for (auto _ : state)
        b->UrezaliNew(b->WorkObl0, out, 1);
    Pnt lo, hi;
    out.GabaritM(lo, hi);
    // The bottom edge (banded) moved up by 2; the chain closed.
    BenchExpect(state, TrimmedWhole(out) && std::abs(lo.yp - 2) < 1e-9, "not trimmed");
    SetLegacyHooks(nullptr);
}
BENCHMARK(BM_UrezaliNew1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    {
        // The first calls in this fresh process, their inputs made first.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        RegisterLegacyPanelModel();
        // The input is made outside the cold call, so that only the first drawing is measured.
        std::unique_ptr<TBlockM> b = RotatedPanel(1);
        ColdCall("NewDraw of a rotated panel", "BM_NewDrawRotated", [&] {
            b->NewDraw();
            return b->Structur.Count();
        });
        const QByteArray bytes = OldSheet();
        TOblOkn sheet(QString(), 1);
        // Read without the after-read steps, because the cold call below is to run them itself.
        ReadOld(bytes, sheet, false);
        // Gets the counter the renumbering has advanced. A value that is not positive means that
        // no panel was numbered, and main then returns 1 without running the benchmarks.
        const int kept = ColdCall("post-read processing of a version-65 sheet", "BM_PostReadOldSheet", [&] {
            int32_t counter = 0;
            RenumberPanelsAfterRead(&sheet, true, counter, 65);
            MergePanelHoles(true, &sheet, nullptr, 65);
            return counter;
        });
        std::unique_ptr<TBlockM> m = ManyEdgedPanel();
        TOblBufer out(TempLayerNumber);
        ColdCall("UrezaliNew of 1,000 edges", "BM_UrezaliNew1000", [&] {
            m->UrezaliNew(m->WorkObl0, out, 1);
            return out.Count();
        });
        // The sheet is emptied while the hooks are still set; they are taken off after it.
        sheet.AllClear();
        SetLegacyHooks(nullptr);
        if (kept <= 0)
            return 1;
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "NewDraw: rotated panel, 50 fasteners, 4 grooves, 2 facings", "BM_NewDrawRotated", 1670,
                      "us");
        PrintTimeGoal(rep, "RedrawPanelsOfSheet: 500 such panels", "BM_RedrawSheet500", 500, "ms");
        PrintTimeGoal(rep, "Affin: 200 panels turned by pi/2", "BM_AffinTurn200", 100, "ms");
        // The limit of 1 means that the processing after the read may take no longer than the read
        // itself.
        PrintTimeRatio(rep, "post-read processing of a version-65 sheet (500 panels, 10,000 fasteners) to its read",
                       "BM_PostReadOldSheet", "BM_ReadOldSheet", 1);
        // 16,670 microseconds are one frame at 60 Hz; the goal for a single NewDraw above is a
        // tenth of it.
        PrintTimeGoal(rep, "UrezaliNew: 1,000 edges, 200 banded", "BM_UrezaliNew1000", 16670, "us");
    });
}
