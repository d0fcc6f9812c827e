// The affine transform of a whole drawing into the result buffer (what the
// editor's move, turn and scale commands do on release): 10,000 mixed
// elements, a tenth of them texts and one in twenty composites (blocks,
// hatches, dimensions), each making its transformed copy with ris set. Goal:
// under one 60 Hz frame.
#include "BenchRatio.h"

#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int Elements = 10000;

void AddSquare(TOblBufer &B, const Pnt &P, uint16_t tl)
{
    const Pnt c[4] = {P, P + Pnt{10, 0}, P + Pnt{10, 10}, P + Pnt{0, 10}};
    for (int k = 0; k < 4; ++k)
        AddLin(&B, TPColor{}, tl, 0, 0, 0, LIN{c[k], c[(k + 1) % 4]});
}

void AddLabel(TOblBufer &B, const Pnt &P, int i)
{
    AddText(B, TPColor{}, QString(), false, 0, 3.5, 1, 0, 0, P, QStringLiteral("Панель %1").arg(i));
}

// Elements by i mod 20: 0 a composite (block, hatch, dimension in turn),
// 1 and 2 texts, 3..7 circles and arcs, the rest lines.
void Fill(TOblBufer &Layer)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
    for (int i = 0; i < Elements; ++i) {
        const Pnt P{double(i % 100) * 20, double(i / 100) * 20};
        const int k = i % 20;
        if (k == 0) {
            switch ((i / 20) % 3) {
            case 0: {
                TBlock *b = AddBlock(Layer, QStringLiteral("Б%1").arg(i), false);
                AddSquare(b->Structur, P, 1);
                AddLabel(b->Structur, P + Pnt{1, 1}, i);
                break;
            }
            case 1:
                AddSquare(AddStrih(Layer, TPColor{}, 1, 3, 45)->Structur, P, ltConstruction);
                break;
            default: {
                TRazmer *r = AddRazmer(Layer);
                SetRazmerParams(*r, rzLinear, 0, false, 0, 0, QString(), 10, 0, 0, QString(), QString(), QString());
                AddLin(&r->Structur, TPColor{}, 2, 0, 0, 0, LIN{P, P + Pnt{0, 8}});
                AddLin(&r->Structur, TPColor{}, 2, 0, 0, 0, LIN{P + Pnt{10, 0}, P + Pnt{10, 8}});
                AddLin(&r->Structur, TPColor{}, 2, 1, 1, 0, LIN{P + Pnt{0, 6}, P + Pnt{10, 6}});
                AddLabel(r->Structur, P + Pnt{4, 7}, 10);
                break;
            }
            }
        } else if (k <= 2) {
            AddLabel(Layer, P, i);
        } else if (k <= 5) {
            AddOkr(&Layer, TPColor{}, 1, 0, OKR{P, 3.0 + k});
        } else if (k <= 7) {
            DUGA d;
            d.ORN = true;
            d.pl1 = P + Pnt{5, 0};
            d.pl2 = P + Pnt{0, 5};
            d.pl3 = P;
            AddDug(&Layer, TPColor{}, 1, 0, 0, 0, d);
        } else {
            AddLin(&Layer, TPColor{}, 1, 0, 0, 0, LIN{P, P + Pnt{15, double(k)}});
        }
    }
}

void AffinInto(TOblBufer &Layer, TOblBufer &Out)
{
    TDraftValueScope<TOblBufer *> target(DraftState().OutBufer, &Out);
    for (int i = 0; i < Layer.Count(); ++i)
        Layer.Items(i)->Affin(false, std::numbers::pi / 6, 100, 50, 1.5, Pnt{0, 0}, true);
}

void BM_Affin_10k_Mixed(benchmark::State &state)
{
    TOblBufer layer(1);
    Fill(layer);
    int made = 0;
    for (auto _ : state) {
        TOblBufer out(TempLayerNumber);
        AffinInto(layer, out);
        made = out.Count();
        state.PauseTiming();
        out.AllClear();   // the frees are not the transform's
        state.ResumeTiming();
    }
    BenchExpect(state, layer.Count() == Elements && made == Elements, "not every element was transformed");
}
BENCHMARK(BM_Affin_10k_Mixed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    {
        // The first transform in this fresh process, the layer filled first.
        TOblBufer layer(1), out(TempLayerNumber);
        Fill(layer);
        ColdCall("Affin with ris of 10k mixed elements", "BM_Affin_10k_Mixed", [&] { AffinInto(layer, out); });
        if (out.Count() != Elements)
            return 1;
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Affin with ris of 10k mixed elements into the result buffer", "BM_Affin_10k_Mixed", 16.7,
                      "ms");
    });
}
