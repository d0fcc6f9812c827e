// The text dialog's formatter and the value-list files:
// - RichEditTextChange over 1,000 lines holding drafting symbols, set in a
//   font other than the drafting font (every symbol run gets the drafting
//   font), against QTextEdit::setPlainText of the same text; goal: ≤ 3×;
// - a value list of 10,000 Cyrillic entries read and written in
//   Windows-1251, against QStringDecoder / QStringEncoder on the same bytes
//   alone; goal: ≤ 3×.
// Each run checks the results equal the peer's before timing.
#include "draft2d/editor/GetMaterial.h"
#include "draft2d/editor/KomText.h"
#include "draft2d/model/FontRenderer.h"

#include "BenchRatio.h"

#include <QApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace {

// The text is built on the first call and shared after that, so the editor, the peer and the check
// all work from the same 1,000 lines. The join puts a newline between lines only, so the last line
// has none.
QString TextOfLines()
{
    static const QString text = [] {
        QStringList lines;
        for (int i = 0; i < 1000; ++i)
            lines << QStringLiteral("Отверстие \u2300%1 \u00B10,1 R%2 \u0391\u03B2 \u2160 глубина %3").arg(i).arg(i % 7).arg(i % 13);
        return lines.join(QLatin1Char('\n'));
    }();
    return text;
}

// One editor serves the cold call and every iteration of our benchmark. It is made on first use
// because a QWidget needs a living QApplication, which a namespace-level object would come before.
QTextEdit &Edit()
{
    static std::unique_ptr<QTextEdit> e = [] {
        auto p = std::make_unique<QTextEdit>();
        p->setAcceptRichText(false);
        // Wrap mode and size are the same as in the peer's editor, so neither side gets an easier
        // layout.
        p->setLineWrapMode(QTextEdit::NoWrap);
        p->resize(700, 200);
        p->setPlainText(TextOfLines());
        return p;
    }();
    return *e;
}

// Must differ from DraftingFontFamily(), since FormattedRight tells the two kinds of run apart by
// family alone.
const QString Font = QStringLiteral("DejaVu Serif");

// The whole text must come through formatting unchanged; the fonts are then checked character by
// character on the first line only.
bool FormattedRight(QTextEdit &E)
{
    if (E.toPlainText() != TextOfLines())
        return false;
    const QString drafting = DraftingFontFamily();
    const QString s = E.document()->firstBlock().text();
    QTextCursor c(E.document());
    for (int i = 0; i < s.size(); ++i) {
        // charFormat() gives the format of the character before the cursor, so position i + 1
        // reads character i. The first block starts at position 0, which lets an index in s serve
        // as a document position.
        c.setPosition(i + 1);
        const bool sym = TFontRenderer::IsSpecialSymbol(s[i]);
        // Fails both ways: on a symbol in another font and on an ordinary character in the
        // drafting font.
        if ((c.charFormat().font().family() == drafting) != sym)
            return false;
    }
    return true;
}

void BM_RichEditTextChange_Ours(benchmark::State &state)
{
    QTextEdit &e = Edit();
    // The comma operator formats first and checks second. The calls after this one work on a
    // document that is already formatted.
    if (!BenchExpect(state, (TFormText::RichEditTextChange(&e, Font, false), FormattedRight(e)), "symbols in the drafting font"))
        return;
    WarmUp([&] { TFormText::RichEditTextChange(&e, Font, false); });
    for (auto _ : state)
        TFormText::RichEditTextChange(&e, Font, false);
}

void BM_RichEditTextChange_SetPlainText(benchmark::State &state)
{
    QTextEdit e;
    e.setLineWrapMode(QTextEdit::NoWrap);
    e.resize(700, 200);
    const QString text = TextOfLines();
    WarmUp([&] { e.setPlainText(text); });
    for (auto _ : state)
        e.setPlainText(text);
    if (e.toPlainText() != text)
        state.SkipWithError("text differs");
}

QStringList ListEntries()
{
    static const QStringList entries = [] {
        QStringList l;
        for (int i = 0; i < 10000; ++i)
            l << QStringLiteral("Разработал Иванов И.И. %1|Проверил Петров П.П.|Утв.").arg(i);
        return l;
    }();
    return entries;
}

// These bytes come from our own encoder. The independent check is in BM_ValueListWrite_Encoder,
// which compares them with Qt's encoding of PeerText.
QByteArray ListBytes()
{
    static const QByteArray bytes = EncodeValueList(ListEntries(), vleAnsi);
    return bytes;
}

// Each entry ends in CR LF, the last one too: the join fills the gaps and the appended pair closes
// the list, so entries A and B give A CR LF B CR LF.
QString PeerText()
{
    return ListEntries().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void BM_ValueListRead_Ours(benchmark::State &state)
{
    const QByteArray bytes = ListBytes();
    if (!BenchExpect(state, DecodeValueList(bytes).Entries == ListEntries(), "entries read back"))
        return;
    WarmUp([&] { benchmark::DoNotOptimize(DecodeValueList(bytes)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeValueList(bytes));
}

void BM_ValueListRead_Decoder(benchmark::State &state)
{
    const QByteArray bytes = ListBytes();
    QStringDecoder probe("windows-1251");
    // Whether Qt knows this code page depends on how it was built, so isValid() is asked first and
    // nothing is decoded without it.
    if (!BenchExpect(state, probe.isValid() && QString(probe.decode(bytes)) == PeerText(), "decoder agrees"))
        return;
    auto run = [&] {
        // A decoder keeps state between calls, so each run starts with a new one.
        QStringDecoder dec("windows-1251");
        // decode() returns a lazy result, and the conversion happens on assignment to QString.
        // With auto here the loop would time almost nothing.
        QString s = dec.decode(bytes);
        benchmark::DoNotOptimize(s);
    };
    WarmUp(run);
    for (auto _ : state)
        run();
}

void BM_ValueListWrite_Ours(benchmark::State &state)
{
    const QStringList entries = ListEntries();
    if (!BenchExpect(state, EncodeValueList(entries, vleAnsi) == ListBytes(), "bytes"))
        return;
    WarmUp([&] { benchmark::DoNotOptimize(EncodeValueList(entries, vleAnsi)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeValueList(entries, vleAnsi));
}

void BM_ValueListWrite_Encoder(benchmark::State &state)
{
    const QString text = PeerText();
    QStringEncoder probe("windows-1251");
    if (!BenchExpect(state, probe.isValid() && QByteArray(probe.encode(text)) == ListBytes(), "encoder agrees"))
        return;
    auto run = [&] {
        QStringEncoder enc("windows-1251");
        // The QByteArray type matters here too: the assignment is what runs the encoding.
        QByteArray b = enc.encode(text);
        benchmark::DoNotOptimize(b);
    };
    WarmUp(run);
    for (auto _ : state)
        run();
}

BENCHMARK(BM_RichEditTextChange_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichEditTextChange_SetPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueListRead_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueListRead_Decoder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueListWrite_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueListWrite_Encoder)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable while QApplication is constructed, so it must be set before that. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDraftingFontWithGdi();
    // The cold calls must come before RunWithRatios, or the benchmarks would have made the first
    // call already.
    ColdCall("Formatting 1,000 lines with symbols", "BM_RichEditTextChange_Ours",
             [] { TFormText::RichEditTextChange(&Edit(), Font, false); });
    ColdCall("Value list of 10,000 entries read", "BM_ValueListRead_Ours",
             [] { return DecodeValueList(ListBytes()).Entries.size(); });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "RichEditTextChange vs setPlainText", "BM_RichEditTextChange_Ours",
                       "BM_RichEditTextChange_SetPlainText", 3.0);
        PrintTimeRatio(rep, "value list read vs QStringDecoder", "BM_ValueListRead_Ours", "BM_ValueListRead_Decoder", 3.0);
        PrintTimeRatio(rep, "value list write vs QStringEncoder", "BM_ValueListWrite_Ours", "BM_ValueListWrite_Encoder",
                       3.0);
    });
}
