// Russian hyphenation and text fitting against their peers:
// - HyphenateWord over the 10,000 words of a Russian technical text against
//   libhyphen (hnj_hyphen_hyphenate2) with the Russian patterns of hyphen-ru;
//   each side gets the words in its own form, made before timing (UTF-16 for
//   ours, KOI8-R, the patterns' code page, for libhyphen). The two follow
//   different rules (syllable patterns against Liang's patterns), so their
//   break points are checked for validity and their agreement is printed,
//   not required.
// - FitTextLines of those words at 175 mm (height 3.5 mm) against Qt's
//   QTextLayout breaking the same paragraphs in the same font (the drafting
//   font, registered with the application's font table) at the same width
//   in ems; both line counts are checked to be close.
#include "BenchRatio.h"
#include "BenchDraftFont.h"

#include "draft2d/annotation/TextFit.h"
#include "draft2d/model/FontRenderer.h"

#include <QFont>
#include <QGuiApplication>
#include <QStringEncoder>
#include <QTextLayout>

#ifdef TV_HAVE_LIBHYPHEN
#include <hyphen.h>
#endif

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int WordCount = 10000;
constexpr int WordsPerParagraph = 50;
constexpr double PixelSize = 14;   // the em of both sides in the fitting, in pixels

// A technical text made of the vocabulary of drawings' requirements, in a
// fixed pseudo-random order: lower-case words without ё, so that both sides
// see only letters they split.
const QStringList &Words()
{
    static const QStringList words = [] {
        const QStringList vocabulary = QString::fromUtf8(
            "неуказанные предельные отклонения размеров отверстий валов по квалитету четырнадцать "
            "шероховатость поверхностей облицовки не более установленной конструкция соединений "
            "объявлена в спецификации подъезд к изделию свободный детали корпуса шкафа изготовить "
            "из древесностружечной плиты толщиной шестнадцать миллиметров кромки облицевать "
            "пластиком кромочным материалом допускается применение клея расплава сборку производить "
            "после окончательной отделки фасадов поверхность покрыть лаком в два слоя с промежуточной "
            "шлифовкой размеры для справок маркировать краской на нелицевой стороне упаковка согласно "
            "требованиям транспортирование допускается всеми видами транспорта крепежные изделия "
            "установить в соответствии с чертежом петли регулировать после навески дверей зазоры "
            "между фасадами выдержать равномерными отклонение от плоскостности не должно превышать "
            "половины миллиметра на длине одного метра углы скруглить радиусом заусенцы удалить "
            "острые кромки притупить отверстия под конфирматы сверлить по кондуктору")
                                             .split(u' ', Qt::SkipEmptyParts);
        std::mt19937 rng(12107);
        QStringList out;
        out.reserve(WordCount);
        for (int i = 0; i < WordCount; ++i)
            out << vocabulary[int(rng() % vocabulary.size())];
        return out;
    }();
    return words;
}

// ---------------------------------------------------------------------------
// Hyphenation

// The break points of every word: after which letter a line may break.
using TBreaks = std::vector<std::vector<int>>;

int OursHyphenate(TBreaks *Breaks)
{
    THyphenParts r;
    int parts = 0;
    for (const QString &w : Words()) {
        HyphenateWord(w, r);
        parts += r.Count;
        if (Breaks) {
            std::vector<int> b;
            int pos = 0;
            for (int i = 0; i + 1 < r.Count; ++i)
                b.push_back(pos += r.Parts[size_t(i)]);
            Breaks->push_back(std::move(b));
        }
    }
    return parts;
}

#ifdef TV_HAVE_LIBHYPHEN
struct TPeer
{
    HyphenDict *Dict = nullptr;
    std::vector<QByteArray> Words;   // KOI8-R
    std::vector<char> Hyphens;
    TPeer()
    {
        Dict = hnj_hyphen_load(TV_HYPHEN_RU_DIC);
        QStringEncoder koi8("KOI8-R");
        size_t longest = 0;
        for (const QString &w : ::Words()) {
            Words.push_back(koi8.encode(w));
            longest = std::max(longest, size_t(Words.back().size()));
        }
        Hyphens.resize(longest + 5);
    }
    ~TPeer()
    {
        if (Dict)
            hnj_hyphen_free(Dict);
    }
};

TPeer &Peer()
{
    static TPeer p;
    return p;
}

int PeerHyphenate(TBreaks *Breaks)
{
    TPeer &p = Peer();
    int parts = 0;
    for (const QByteArray &w : p.Words) {
        char **rep = nullptr;
        int *pos = nullptr, *cut = nullptr;
        hnj_hyphen_hyphenate2(p.Dict, w.constData(), int(w.size()), p.Hyphens.data(), nullptr, &rep, &pos, &cut);
        std::vector<int> b;
        for (int i = 0; i + 1 < int(w.size()); ++i)
            if (p.Hyphens[size_t(i)] & 1) {
                ++parts;
                if (Breaks)
                    b.push_back(i + 1);
            }
        ++parts;
        if (Breaks)
            Breaks->push_back(std::move(b));
        if (rep) {
            for (int i = 0; i < int(w.size()); ++i)
                free(rep[i]);
            free(rep);
            free(pos);
            free(cut);
        }
    }
    return parts;
}
#endif

// Every break inside its word, ascending.
bool ValidBreaks(const TBreaks &B)
{
    if (B.size() != size_t(Words().size()))
        return false;
    for (size_t i = 0; i < B.size(); ++i) {
        int last = 0;
        for (int p : B[i]) {
            if (p <= last || p >= Words()[int(i)].size())
                return false;
            last = p;
        }
    }
    return true;
}

void BM_HyphenateWord_Ours(benchmark::State &state)
{
    TBreaks breaks;
    OursHyphenate(&breaks);
    BenchExpect(state, ValidBreaks(breaks), "break points inside the words");
    int parts = 0;
    for (auto _ : state) {
        parts = OursHyphenate(nullptr);
        benchmark::DoNotOptimize(parts);
    }
    state.counters["parts"] = parts;
}

#ifdef TV_HAVE_LIBHYPHEN
void BM_HyphenateWord_LibHyphen(benchmark::State &state)
{
    if (!BenchExpect(state, Peer().Dict != nullptr, "the Russian patterns load"))
        return;
    TBreaks breaks;
    PeerHyphenate(&breaks);
    BenchExpect(state, ValidBreaks(breaks), "break points inside the words");
    int parts = 0;
    for (auto _ : state) {
        parts = PeerHyphenate(nullptr);
        benchmark::DoNotOptimize(parts);
    }
    state.counters["parts"] = parts;
}
#endif

// ---------------------------------------------------------------------------
// Fitting

// Paragraphs of 50 words, each an input line that starts a paragraph.
const QStringList &Paragraphs()
{
    static const QStringList paragraphs = [] {
        QStringList out;
        for (int i = 0; i < WordCount; i += WordsPerParagraph)
            out << QStringLiteral("   ") + Words().mid(i, WordsPerParagraph).join(u' ');
        return out;
    }();
    return paragraphs;
}

// The text height that gives the drafting layout Qt's em of PixelSize
// pixels, and the width that is 175 mm at 3.5 mm in that unit.
double OurHeight()
{
    return DraftHeightForEm(PixelSize);
}
double FitWidth()
{
    return 175.0 / 3.5 * OurHeight();
}

QFont PeerFont()
{
    return DraftPeerFont(PixelSize);
}

int OursFit()
{
    QStringList lines = Paragraphs();
    FitTextLines(lines, OurHeight(), FitWidth());
    return int(lines.size());
}

int PeerFit()
{
    const QFont font = PeerFont();
    const double width = FitWidth();
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    int lines = 0;
    for (const QString &p : Paragraphs()) {
        QTextLayout layout(p, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

void BM_FitTextLines_Ours(benchmark::State &state)
{
    const int want = PeerFit();
    int got = 0;
    for (auto _ : state) {
        got = OursFit();
        benchmark::DoNotOptimize(got);
    }
    // Ours breaks inside words and keeps room for the italic slant: a few
    // per cent off Qt's count either way.
    BenchExpect(state, std::abs(got - want) <= want / 10, "about as many lines as QTextLayout");
    state.counters["lines"] = got;
}

void BM_FitTextLines_QTextLayout(benchmark::State &state)
{
    int got = 0;
    for (auto _ : state) {
        got = PeerFit();
        benchmark::DoNotOptimize(got);
    }
    state.counters["lines"] = got;
}

BENCHMARK(BM_HyphenateWord_Ours)->Unit(benchmark::kMillisecond);
#ifdef TV_HAVE_LIBHYPHEN
BENCHMARK(BM_HyphenateWord_LibHyphen)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_FitTextLines_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitTextLines_QTextLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    RegisterDraftingFontWithGdi();
    Words();
    ColdCall("HyphenateWord of 10,000 words", "BM_HyphenateWord_Ours", [] { return OursHyphenate(nullptr); });
#ifdef TV_HAVE_LIBHYPHEN
    ColdCall("libhyphen of 10,000 words (peer, with loading)", "BM_HyphenateWord_LibHyphen",
             [] { return PeerHyphenate(nullptr); });
    {
        // How often the two rules agree on a word's break points.
        TBreaks ours, peer;
        OursHyphenate(&ours);
        PeerHyphenate(&peer);
        int same = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            same += ours[i] == peer[i];
        std::printf("words with the same break points as libhyphen: %d of %d\n", same, int(ours.size()));
    }
#endif
    Paragraphs();
    ColdCall("FitTextLines of 10,000 words at 175 mm", "BM_FitTextLines_Ours", OursFit);
    ColdCall("QTextLayout of 10,000 words (peer)", "BM_FitTextLines_QTextLayout", PeerFit);
    std::printf("lines: ours %d, QTextLayout %d\n", OursFit(), PeerFit());
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "HyphenateWord of 10,000 words / libhyphen", "BM_HyphenateWord_Ours",
                       "BM_HyphenateWord_LibHyphen", 1);
        PrintTimeRatio(rep, "FitTextLines at 175 mm / QTextLayout", "BM_FitTextLines_Ours",
                       "BM_FitTextLines_QTextLayout", 2);
    });
}
