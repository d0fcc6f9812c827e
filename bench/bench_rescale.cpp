// Annotations kept at their paper size when a sheet's scale changes, and the
// text block layout of the text edits:
// - RescaleSheetAnnotations of a sheet with 10,000 free texts, 5,000 special
//   signs (leaders with shelves, text-list leaders, framed texts, note
//   frames, marked leaders and roughness signs, a sixth each) and 500 text
//   blocks of 10 lines, heights following, against measuring the same texts
//   (every text of the sheet, the signs' included) once with TextWidthMstb,
//   the rescale's main cost. Each round rescales 1:1 -> 1:2 or back, so the
//   sheet stays the same; before timing, a round trip is checked to give
//   back every text's height and, at 1:2, the lengths TextWidthMstb gives.
// - LayoutTextBlock of a 2,000-word Russian paragraph in a 175 mm frame with
//   hyphenation, against one 60 Hz frame (16.7 ms).
#include "BenchRatio.h"

#include "draft2d/annotation/Regenerate.h"
#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/TextBlock.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <QGuiApplication>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int FreeTexts = 10000;
constexpr int Signs = 5000;
constexpr int Blocks = 500, BlockLines = 10;

struct TRescaleSheet
{
    std::unique_ptr<TOblOkn> Doc;
    int Round = 0;
};

TRescaleSheet &RescaleSheet()
{
    static TRescaleSheet sheet;
    if (sheet.Doc)
        return sheet;
    TDraftState &st = DraftState();
    st.DrawOff = true;
    st.mstb = 1;
    st.ParRazmer80.htxtrn = 3.5;
    st.ParRazmer80.FontName.clear();
    st.ParRazmer80.Italic = false;
    sheet.Doc = NewOblOkn();
    sheet.Doc->Activate();
    TOblBufer &layer = *sheet.Doc->TekBufer();
    std::mt19937 rng(12106);
    std::uniform_real_distribution<double> u(0, 2000);
    const QStringList words = QString::fromUtf8("Шкаф Дверь Полка 12 Ø8 Кромка ПВХ Ra6,3 Б-Б 1:2 Деталь Корпус")
                                  .split(u' ');
    const auto word = [&] { return words[int(rng() % words.size())]; };
    for (int i = 0; i < FreeTexts; ++i)
        AddText(layer, TPColor{}, QString(), false, 0, i % 3 ? 3.5 : 5, 1, 0, 0, Pnt{u(rng), u(rng)}, word());
    for (int i = 0; i < Blocks; ++i) {
        const Pnt at{u(rng), u(rng)};
        TBlokTxt *b = AddBlokTxt(layer, at, Pnt{at.xp + 175, at.yp}, 7);
        for (int j = 0; j < BlockLines; ++j)
            AddText(b->Structur, TPColor{}, QString(), false, 0, 3.5, 1, 0, 0, Pnt{at.xp, at.yp - 7 * j},
                    word() + QLatin1Char(' ') + word());
    }
    TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
    for (int i = 0; i < Signs; ++i) {
        const Pnt p{u(rng), u(rng)}, q{p.xp + 20, p.yp + 15};
        switch (i % 6) {
        case 0:
            AddSpecznak(layer, 1, p);
            BuildLeaderShelfSign(1, p, q, Pnt{q.xp + 5, q.yp}, word(), word(), QString(), QString(), 1, 0);
            break;
        case 1:
            AddSpecznak(layer, 19, p);
            BuildLeaderTextList(true, p, q, {word(), word(), word()});
            break;
        case 2: {
            AddSpecznak(layer, 21, p);
            const Pnt pts[] = {p, q};
            BuildFramedLeader(true, 21, pts, word());
            break;
        }
        case 3: {
            AddSpecznak(layer, 25, p);
            const Pnt pts[] = {p, q};
            BuildNoteLeader(true, 25, pts, {1, 1}, {word(), word(), QString(), word()});
            break;
        }
        case 4:
            AddSpecznak(layer, 35, p);
            BuildMarkedLeader(SignCode(35), true, p, word(), word(), QStringLiteral("1"), q);
            break;
        default:
            AddSpecznak(layer, 41, p);
            BuildRoughnessSign(SignCode(41), true, p, word(), word(), word(), Pnt{p.xp, p.yp + 10}, 0);
            break;
        }
    }
    return sheet;
}

// Every text of the buffer, nested ones too.
void CollectTexts(const TOblBufer &B, std::vector<const StrTxtNew *> &Out)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement *e = B.Items(i);
        if (e->nom == ekText)
            Out.push_back(&static_cast<const TText *>(e)->Tte);
        else if (const TOblBufer *n = e->NestedBufer())
            CollectTexts(*n, Out);
    }
}

std::vector<const StrTxtNew *> SheetTexts()
{
    std::vector<const StrTxtNew *> texts;
    CollectTexts(*RescaleSheet().Doc->TekBufer(), texts);
    return texts;
}

// One rescale: 1:1 -> 1:2 on even rounds, back on odd ones.
void RescaleRound(TRescaleSheet &S)
{
    const double from = S.Round % 2 ? 0.5 : 1, to = S.Round % 2 ? 1 : 0.5;
    DraftState().mstb = to;
    RescaleSheetAnnotations(*S.Doc, from, true);
    ++S.Round;
}

double MeasureTexts(const std::vector<const StrTxtNew *> &Texts)
{
    double sum = 0;
    for (const StrTxtNew *t : Texts)
        sum += TextWidthMstb(t->FontName, t->Italic, t->txt, t->hsim, t->sug);
    return sum;
}

// A round trip gives every height back, and at 1:2 each text's length is the
// one TextWidthMstb measures.
bool RescaleChecked()
{
    TRescaleSheet &s = RescaleSheet();
    std::vector<double> heights;
    for (const StrTxtNew *t : SheetTexts())
        heights.push_back(t->hsim);
    RescaleRound(s);
    bool ok = true;
    std::vector<const StrTxtNew *> texts = SheetTexts();
    for (const StrTxtNew *t : texts)
        ok = ok && std::fabs(t->dlina - TextWidthMstb(t->FontName, t->Italic, t->txt, t->hsim, t->sug)) < 1e-9;
    RescaleRound(s);
    texts = SheetTexts();
    ok = ok && texts.size() == heights.size();
    for (size_t i = 0; ok && i < texts.size(); ++i)
        ok = std::fabs(texts[i]->hsim - heights[i]) < 1e-9;
    return ok;
}

void BM_RescaleSheet_Ours(benchmark::State &state)
{
    TRescaleSheet &s = RescaleSheet();
    if (!BenchExpect(state, RescaleChecked(), "rescale: heights or lengths differ"))
        return;
    for (auto _ : state)
        RescaleRound(s);
    // Leave the sheet at 1:1 for the peer.
    if (s.Round % 2)
        RescaleRound(s);
    DraftState().mstb = 1;
}
BENCHMARK(BM_RescaleSheet_Ours)->Unit(benchmark::kMillisecond);

void BM_RescaleSheet_TextWidthMstb(benchmark::State &state)
{
    const std::vector<const StrTxtNew *> texts = SheetTexts();
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureTexts(texts));
}
BENCHMARK(BM_RescaleSheet_TextWidthMstb)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The text block layout

QStringList BlockParagraph()
{
    const QStringList vocabulary = QString::fromUtf8(
        "неуказанные предельные отклонения размеров отверстий валов по квалитету четырнадцать "
        "шероховатость поверхностей облицовки не более установленной конструкция соединений "
        "детали корпуса шкафа изготовить из древесностружечной плиты толщиной шестнадцать "
        "миллиметров кромки облицевать пластиком допускается применение клея расплава")
                                       .split(u' ', Qt::SkipEmptyParts);
    std::mt19937 rng(12108);
    QStringList words;
    for (int i = 0; i < 2000; ++i)
        words << vocabulary[int(rng() % vocabulary.size())];
    return {words.join(u' ')};
}

int LayoutBlockOnce(TOblBufer &Layer, const QStringList &Lines)
{
    Layer.AllClear();
    TTextBlockStyle style;
    style.Italic = false;
    style.Height = 3.5;
    style.Step = 7;
    if (!LayoutTextBlock(nullptr, Layer, Lines, style, Pnt{175, 0}, Pnt{0, 0}) || Layer.Count() != 1)
        return 0;
    return Layer.Items(0)->NestedBufer()->Count();
}

void BM_LayoutTextBlock_2000Words(benchmark::State &state)
{
    DraftState().mstb = 1;
    const QStringList lines = BlockParagraph();
    TOblBufer layer(1);
    // Some 100 lines of 175 mm: fewer means the frame was not used.
    if (!BenchExpect(state, LayoutBlockOnce(layer, lines) > 50, "layout: the block was not re-flowed"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutBlockOnce(layer, lines));
}
BENCHMARK(BM_LayoutTextBlock_2000Words)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    RescaleSheet();
    ColdCall("RescaleSheetAnnotations, 10,000 texts, 5,000 signs", "BM_RescaleSheet_Ours",
             [] { RescaleRound(RescaleSheet()); });
    RescaleRound(RescaleSheet());   // back at 1:1
    ColdCall("TextWidthMstb of the same texts (peer)", "BM_RescaleSheet_TextWidthMstb",
             [] { return MeasureTexts(SheetTexts()); });
    {
        TOblBufer layer(1);
        const QStringList lines = BlockParagraph();
        ColdCall("LayoutTextBlock of 2,000 words", "BM_LayoutTextBlock_2000Words",
                 [&] { return LayoutBlockOnce(layer, lines); });
        std::printf("text block lines: %d\n", LayoutBlockOnce(layer, lines));
    }
    std::printf("sheet texts: %d\n", int(SheetTexts().size()));
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "RescaleSheetAnnotations / TextWidthMstb", "BM_RescaleSheet_Ours",
                       "BM_RescaleSheet_TextWidthMstb", 3);
        PrintTimeGoal(rep, "LayoutTextBlock of 2,000 words", "BM_LayoutTextBlock_2000Words", 16.7, "ms");
    });
    RescaleSheet().Doc.reset();
    return rc;
}
