// Special signs built into a sheet layer, per family, against adding the
// same lines, circles, arcs and texts directly with AddLin, AddOkr, AddDug
// and AddText (the element constructors the builders end in): 10,000 signs a
// round, each side into an emptied layer. The peer's elements are those of
// one built sign, taken before timing; both sides' layers are checked to
// hold the same elements (kinds, points, texts) before timing.
#include "BenchRatio.h"

#include "draft2d/annotation/Specznak.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <QGuiApplication>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes each sign of one table, builds it many times into a layer, and times that against adding
// the sign's own elements one by one. The builders take no target layer: AddSpecznak puts the sign
// into the layer first, and the builder called right after it draws into that sign through the
// global output layer. SignElements takes the elements out of one such sign, PeerAdd replays them,
// and SameElements compares the two layers before the timed loop. SignBenchState must run before
// any of this, since the builders read the global draft state.
constexpr int SignsPerRound = 10000;

// Number and Anchor go to AddSpecznak, while Build has its arguments written out again. A changed
// anchor or number therefore has to be changed in both places.
struct TSignFamilyCase
{
    const char *Name;
    int Number;
    Pnt Anchor;
    std::function<void()> Build;
};

// The position in this list is the benchmark's argument, so a case put in the middle renumbers the
// ones after it. main's cold calls use index 0.
const std::vector<TSignFamilyCase> &SignFamilyCases()
{
    static const std::vector<TSignFamilyCase> cases = {
        {"1", 1, {-30, -30}, [] { BuildLeaderShelfSign(1, {-30, -30}, {0, 0}, {5, 0}, "A1", "Б2", "", "", 1, 0); }},
        {"5", 5, {-30, -20}, [] { BuildLeaderShelfSign(5, {-30, -20}, {0, 0}, {5, 0}, "A", "B", "C", "D", 4, 0); }},
        {"19", 19, {-20, -20}, [] { BuildLeaderTextList(true, {-20, -20}, {0, 0}, {"1", "", "33"}); }},
        {"20", 20, {-20, -10}, [] {
             const Pnt p[] = {{-20, -10}, {-10, 0}, {0, 0}};
             BuildFramedLeader(true, 20, p, "12");
         }},
        {"25", 25, {-20, -20}, [] {
             const Pnt p[] = {{-20, -20}, {0, 0}};
             BuildNoteLeader(true, 25, p, {1, 1}, {"&2&", "12", "Ш$(8)$", "4"});
         }},
        {"31", 31, {0, 0}, [] { BuildCircleCallout(true, {0, 0}, {10, 0}, "A", {50, 30}, {30, 30}); }},
        {"32", 32, {0, 0}, [] { BuildOutlineSign(true, 32, {0, 0}, {10, 30}, "A", {50, 40}, {30, 40}); }},
        {"35", 35, {40, 30}, [] { BuildMarkedLeader(SignCode(35), true, {40, 30}, "C", "B", "1", {0, 0}); }},
        {"37", 37, {40, -30}, [] { BuildMarkedLeader(SignCode(37), true, {40, -30}, "", "B", "2", {0, 0}); }},
        {"39", 39, {0, 0}, [] { BuildViewArrow(true, {0, 0}, "a", 2.3); }},
        {"40", 40, {0, 0}, [] {
             const Pnt p[] = {{0, 0}, {30, 0}, {30, 30}};
             BuildSectionLine(true, p, Pnt{40, 15}, "В");
         }},
        {"42", 42, {0, 0}, [] { BuildRoughnessSign(SignCode(42), true, {0, 0}, "3", "2", "1", {-10, 0}, M_PI / 2); }},
        {"47", 47, {-20, -20}, [] {
             BuildLeaderShelfSign(47, {-20, -20}, {0, 0}, {5, 0}, "A", "B", "", "", 1, 0);
             // A second leader to the common point {0, 0}. It goes to the current output layer, so
             // it must follow the builder while this sign is still the target.
             TDraftState &st = DraftState();
             AddLin(st.OutBufer, st.LineTypeColors[2], 2, 1, 0, -1, LIN{{-30, -5}, {0, 0}});
         }},
        {"48", 48, {1, 2}, [] { BuildPointMark(48, {1, 2}); }},
        {"51", 51, {0, 0}, [] { BuildTriangleLine(51, {0, 0}, 0.5); }},
        {"52", 52, {0, 0}, [] { BuildCircledText(true, {0, 0}, "12"); }},
    };
    return cases;
}

// Sets the global values that sign sizes and fonts depend on, so no case inherits them from
// another. No scope restores them, and drawing stays off for the rest of the process. The document
// is made and activated on the first call only.
void SignBenchState()
{
    TDraftState &st = DraftState();
    st.DrawOff = true;
    st.mstb = 1;
    st.ParRazmer80.htxtrn = 3.5;
    st.ParRazmer80.FontName.clear();
    st.ParRazmer80.Italic = false;
    static std::unique_ptr<TOblOkn> doc = [] {
        auto d = NewOblOkn();
        d->Activate();
        return d;
    }();
}

// The nested elements of one built sign, copied: what the peer adds.
std::vector<std::unique_ptr<TElement>> SignElements(const TSignFamilyCase &C)
{
    TOblBufer layer(1);
    {
        // Sets the output layer to its own present value: the point is the restoring on exit.
        // Otherwise the pointer could be left aimed into the local layer, which is gone after this
        // function.
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        AddSpecznak(layer, C.Number, C.Anchor);
        C.Build();
    }
    std::vector<std::unique_ptr<TElement>> els;
    TOblBufer &n = *layer.Items(0)->NestedBufer();
    // Extract hands each element over to the vector, so the elements outlive the temporary layer.
    // Taking from the front keeps the order in which they were built, which SameElements relies
    // on.
    while (n.Count() > 0)
        els.push_back(n.Extract(0));
    return els;
}

// Emptying the layer belongs to the timed work here and in PeerAdd, so both sides pay for freeing
// the previous round.
void OursBuild(TOblBufer &Layer, const TSignFamilyCase &C)
{
    Layer.AllClear();
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
    for (int i = 0; i < SignsPerRound; ++i) {
        AddSpecznak(Layer, C.Number, C.Anchor);
        C.Build();
    }
}

// Adds the elements straight to the layer with no sign around them: a sign of 4 elements gives
// 40,000 items here against 10,000 signs in OursBuild.
void PeerAdd(TOblBufer &Layer, const std::vector<std::unique_ptr<TElement>> &Els)
{
    Layer.AllClear();
    for (int i = 0; i < SignsPerRound; ++i)
        for (const auto &e : Els)
            switch (e->nom) {
            case ekLin:
                AddLin(&Layer, e->ColorEl, e->tipl, e->tipns, e->tipks, e->tolst, static_cast<const TLin &>(*e).Tli);
                break;
            case ekOkr:
                AddOkr(&Layer, e->ColorEl, e->tipl, e->tolst, static_cast<const TOkr &>(*e).TOk);
                break;
            case ekDug:
                AddDug(&Layer, e->ColorEl, e->tipl, e->tipns, e->tipks, e->tolst, static_cast<const TDug &>(*e).Tdu);
                break;
            case ekText: {
                const StrTxtNew &t = static_cast<const TText &>(*e).Tte;
                AddText(Layer, e->ColorEl, t.FontName, t.Italic, t.nakstr, t.hsim, t.sug, t.gde_tp, t.zerk, t.tp, t.txt);
                break;
            }
            // A kind with no case is dropped, which leaves the peer's layer short, and
            // SameElements then fails on the count. A builder that starts using a new kind needs a
            // case here.
            default: break;
            }
}

// The elements of the first sign of Ours equal the first ones the peer added.
bool SameElements(const TOblBufer &Ours, const TOblBufer &Peer, size_t Count)
{
    // One item per sign on our side, Count items per sign on the peer's. Passing this also means
    // that Items(0) below exists.
    if (Ours.Count() != SignsPerRound || Peer.Count() != int(Count) * SignsPerRound)
        return false;
    const TOblBufer &n = *Ours.Items(0)->NestedBufer();
    if (n.Count() != int(Count))
        return false;
    for (int i = 0; i < n.Count(); ++i) {
        // The peer's first Count elements are its first copy of the sign in the same order, so one
        // index serves both.
        const TElement &a = *n.Items(i), &b = *Peer.Items(i);
        if (a.nom != b.nom || a.tipl != b.tipl || a.tipns != b.tipns || a.tipks != b.tipks)
            return false;
        Pnt a1, a2, b1, b2;
        // Gabarit is not const, hence the casts. Comparing the two points it gives works for
        // lines, circles, arcs and texts alike, without reading each kind's own fields.
        const_cast<TElement &>(a).Gabarit(a1, a2);
        const_cast<TElement &>(b).Gabarit(b1, b2);
        if (!a1.Equals(b1) || !a2.Equals(b2))
            return false;
        if (a.nom == ekText && static_cast<const TText &>(a).Tte != static_cast<const TText &>(b).Tte)
            return false;
    }
    return true;
}

void BM_BuildSigns_Ours(benchmark::State &state)
{
    SignBenchState();
    const TSignFamilyCase &c = SignFamilyCases()[size_t(state.range(0))];
    TOblBufer ours(1), peer(1);
    const auto els = SignElements(c);
    OursBuild(ours, c);
    PeerAdd(peer, els);
    if (!BenchExpect(state, SameElements(ours, peer, els.size()), "signs: the built sign differs from the peer's"))
        return;
    // Frees the peer's elements, needed only for the check, before the loop starts.
    peer.AllClear();
    for (auto _ : state)
        OursBuild(ours, c);
    state.SetLabel(c.Name);
}

// Makes no comparison of its own; the same sign is checked in BM_BuildSigns_Ours.
void BM_BuildSigns_AddElements(benchmark::State &state)
{
    SignBenchState();
    const TSignFamilyCase &c = SignFamilyCases()[size_t(state.range(0))];
    TOblBufer peer(1);
    const auto els = SignElements(c);
    for (auto _ : state)
        PeerAdd(peer, els);
    state.SetLabel(c.Name);
}

// Runs while the benchmarks are being registered, before main and before the application object
// exists. The table must therefore be a function static, and making it must not build any sign.
void SignFamilyArgs(benchmark::internal::Benchmark *b)
{
    for (size_t i = 0; i < SignFamilyCases().size(); ++i)
        b->Arg(int64_t(i));
}

BENCHMARK(BM_BuildSigns_Ours)->Apply(SignFamilyArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSigns_AddElements)->Apply(SignFamilyArgs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    SignBenchState();
    {
        const TSignFamilyCase &c = SignFamilyCases()[0];
        // Both cold calls use this layer, so the peer's call also frees the signs left by the
        // first one.
        TOblBufer layer(1);
        ColdCall("10,000 signs 1 built", "BM_BuildSigns_Ours/0", [&] { OursBuild(layer, c); });
        const auto els = SignElements(c);
        ColdCall("their elements added (peer)", "BM_BuildSigns_AddElements/0", [&] { PeerAdd(layer, els); });
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        const auto &cases = SignFamilyCases();
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string what = std::string("10,000 signs ") + cases[i].Name + " / AddLin, AddOkr, AddText";
            // The library names a case by function and argument, so these must be put together the
            // same way: index 2 gives BM_BuildSigns_Ours/2, which is sign 19.
            const std::string ours = "BM_BuildSigns_Ours/" + std::to_string(i);
            const std::string peer = "BM_BuildSigns_AddElements/" + std::to_string(i);
            PrintTimeRatio(rep, what.c_str(), ours.c_str(), peer.c_str(), 3);
        }
    });
}
