// Drawing tables and hatches: a 100 x 100 table built into its block against
// adding the same texts and lines directly; the hatch step's work over a
// contour of 5,000 elements holding 200 texts (the hatch built from the
// contour and drawn, as the step does before recording its undo step)
// against one 60 Hz frame; and a separated
// file of 1,000 rows by 20 cells read against libcsv reading the same file
// with the same separator.
#include "BenchRatio.h"

#include "draft2d/annotation/KomShtrih.h"
#include "draft2d/annotation/KomTablica.h"
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <csv.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// --- The table ---------------------------------------------------------------

TTableGrid &BtGrid()
{
    // Made on first use and held by a pointer that is not freed, so no destructor runs during
    // exit, after the application object is gone.
    static TTableGrid *g = [] {
        auto *grid = new TTableGrid(100, 100);
        // Cells are numbered from 1, column first. The factor r % 7 + 1 varies the texts between
        // rows: row 6, column 100 reads 6.700, while row 7, column 100 reads 7.100.
        for (int r = 1; r <= 100; ++r)
            for (int c = 1; c <= 100; ++c)
                grid->SetCell(c, r, QStringLiteral("Яч %1.%2").arg(r).arg(c * (r % 7 + 1)));
        return grid;
    }();
    return *g;
}

TTableTextStyle BtStyle()
{
    TTableTextStyle s;
    s.Height = 3.5;
    s.Italic = true;
    s.ScaleX = 1;
    return s;
}

// What the build makes, to be added directly by the peer.
struct TBtElements
{
    // Inside this struct the name hides the drafting element of the same name, which is why
    // BtElements writes ::TText for the latter.
    struct TText
    {
        QString Text;
        Pnt Start;
    };
    std::vector<TText> Texts;
    std::vector<LIN> Lines;
    int Count = 0;
};

const TBtElements &BtElements()
{
    static TBtElements *e = [] {
        auto *r = new TBtElements;
        // The table is built once and its elements are read back, so the direct adds get exactly
        // the texts, positions and lines that BuildTable produced, without working out any layout.
        TOblBufer buf(TempLayerNumber);
        BuildTable(buf, BtGrid(), QStringLiteral("Таблица 100 x 100"), BtStyle());
        // BuildTable leaves a single block in the buffer; the texts and lines are in the block's
        // own nested buffer.
        const TOblBufer &b = *buf.Items(0)->NestedBufer();
        for (int i = 0; i < b.Count(); ++i) {
            if (b.Items(i)->nom == ekText) {
                const auto *t = static_cast<const ::TText *>(b.Items(i));
                r->Texts.push_back({t->Tte.txt, t->Tte.tp});
            } else if (b.Items(i)->nom == ekLin) {
                r->Lines.push_back(static_cast<const TLin *>(b.Items(i))->Tli);
            }
        }
        // Counts every element, whatever its kind. Should the block come to hold something other
        // than texts and lines, the direct adds would fall short of this and their check would
        // fail.
        r->Count = b.Count();
        return r;
    }();
    return *e;
}

void BM_BuildTable_100x100(benchmark::State &state)
{
    // Taken before the loop, so that the first use, which builds a table to read back, is not
    // timed.
    const int expected = BtElements().Count;
    for (auto _ : state) {
        TOblBufer buf(TempLayerNumber);
        BuildTable(buf, BtGrid(), QStringLiteral("Таблица 100 x 100"), BtStyle());
        if (!BenchExpect(state, buf.Count() == 1 && buf.Items(0)->NestedBufer()->Count() == expected,
                         "the table's block lost elements"))
            break;
    }
}
BENCHMARK(BM_BuildTable_100x100)->Unit(benchmark::kMillisecond);

void BM_AddTextsAndLinesDirectly_100x100(benchmark::State &state)
{
    const TBtElements &e = BtElements();
    const TTableTextStyle st = BtStyle();
    TDraftState &s = DraftState();
    // Set for the whole benchmark and put back when the scope ends, so other benchmarks see the
    // drafting state as it was.
    TDraftValueScope<bool> off(s.DrawOff, true);
    for (auto _ : state) {
        TOblBufer buf(TempLayerNumber);
        for (const TBtElements::TText &t : e.Texts)
            AddText(buf, s.LineTypeColors[2], st.FontName, st.Italic, 0, st.Height, st.ScaleX, 0, 0, t.Start, t.Text);
        for (const LIN &l : e.Lines)
            AddLin(&buf, s.LineTypeColors[1], 1, 0, 0, -1, l);
        if (!BenchExpect(state, buf.Count() == e.Count, "the direct adds lost elements"))
            break;
    }
}
BENCHMARK(BM_AddTextsAndLinesDirectly_100x100)->Unit(benchmark::kMillisecond);

// --- The hatch ---------------------------------------------------------------

// An image the drafting code draws into.
class TBtPaintBox : public IDraftPaintBox
{
public:
    // Image is declared before Painter, so it is constructed first and destroyed last. The painter
    // is ended in the destructor's body, while the image it paints on still exists.
    TBtPaintBox() : Image(1200, 900, QImage::Format_RGB32) { Painter.begin(&Image); }
    ~TBtPaintBox() override { Painter.end(); }
    int Width() const override { return Image.width(); }
    int Height() const override { return Image.height(); }
    QPainter *Canvas() override { return &Painter; }
    QImage Image;
    QPainter Painter;
};

// A 200 mm square contour of 4,800 line pieces around 200 texts.
TOblBufer &BtContour()
{
    static TOblBufer *c = [] {
        auto *b = new TOblBufer(TempLayerNumber);
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        // 1,200 pieces on each side of 200 mm make a piece 1/6 mm long.
        const int perSide = 1200;
        const double a = 10, len = 200, d = len / perSide;
        for (int side = 0; side < 4; ++side)
            for (int k = 0; k < perSide; ++k) {
                // Both ends are computed from k, not by adding up steps, so rounding does not pile
                // up along a side.
                const double t0 = k * d, t1 = (k + 1) * d;
                LIN l;
                // The sides follow one another round the square, each piece starting where the one
                // before it ended. Side 2, for instance, starts at (210, 210), where side 1 stops,
                // and runs back towards x = 10.
                switch (side) {
                case 0: l = LIN{Pnt{a + t0, a}, Pnt{a + t1, a}}; break;
                case 1: l = LIN{Pnt{a + len, a + t0}, Pnt{a + len, a + t1}}; break;
                case 2: l = LIN{Pnt{a + len - t0, a + len}, Pnt{a + len - t1, a + len}}; break;
                default: l = LIN{Pnt{a, a + len - t0}, Pnt{a, a + len - t1}}; break;
                }
                AddLin(b, TPColor{}, 1, 0, 0, -1, l);
            }
        // Ten columns 18 mm apart and twenty rows 9 mm apart put the texts' points between 20 and
        // 182 in x and 20 and 191 in y, inside the square from 10 to 210.
        for (int i = 0; i < 200; ++i)
            AddText(*b, TPColor{}, QString(), true, 0, 2.5, 1, 0, 0, Pnt{20 + (i % 10) * 18.0, 20 + (i / 10) * 9.0},
                    QStringLiteral("Т%1").arg(i));
        for (int i = 0; i < b->Count(); ++i)
            b->Items(i)->jrk = true;
        return b;
    }();
    return *c;
}

// The hatch step's work on the temporary buffer holding the contour: the
// hatch built into the current layer and drawn; its boundary count.
int BtHatchStep()
{
    TDraftState &s = DraftState();
    // The hatch goes to whichever layer is current, so callers point the current layer at a buffer
    // of their own first.
    TOblBufer *layer = s.LayerTable[s.TekNomSl];
    TStrih *h = BuildHatch(*layer, TempBufer());
    // No hatch gives a count of 0, which the callers' comparison with the expected count reports
    // as a failure.
    if (!h)
        return 0;
    h->Draw();
    return h->Structur.Count();
}

void BtFillContour()
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // The contour is copied anew for each step because the step leaves the temporary buffer empty;
    // BtContour itself stays unchanged.
    TempBufer().CopyObl(BtContour());
    for (int i = 0; i < TempBufer().Count(); ++i)
        TempBufer().Items(i)->jrk = true;
}

void BM_MakeHatchStep_5000(benchmark::State &state)
{
    TDraftState &s = DraftState();
    TOblBufer layer(1);
    TDraftValueScope<uint16_t> nom(s.TekNomSl, uint16_t(1));
    // Slot 1 of the layer table points at the local buffer meanwhile. The scopes are declared
    // after the buffer and so end before it, which puts the old pointer back before the buffer is
    // destroyed.
    TDraftValueScope<TOblBufer *> table(s.LayerTable[1], &layer);
    // The 4,800 contour pieces count once and each text adds four boundary elements: 4,800 + 800 =
    // 5,600.
    const int expected = 4800 + 200 * 4;
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the hatch of the preceding iteration; otherwise the layer would hold more than the
        // one element checked below.
        layer.AllClear();
        BtFillContour();
        state.ResumeTiming();
        // The order matters: the hatch step runs first, and only then are the layer and the
        // emptied temporary buffer counted.
        if (!BenchExpect(state, BtHatchStep() == expected && layer.Count() == 1 && TempBufer().Count() == 0,
                         "the hatch lost boundary elements"))
            break;
    }
}
BENCHMARK(BM_MakeHatchStep_5000)->Unit(benchmark::kMillisecond);

// --- The separated file ----------------------------------------------------------

QTemporaryDir &BtDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString &BtSeparatedFile()
{
    // The file is written on the first call and its name kept, so both readers get the same bytes.
    static const QString name = [] {
        std::vector<QStringList> rows;
        for (int r = 0; r < 1000; ++r) {
            QStringList row;
            for (int c = 0; c < 20; ++c)
                row << (c % 5 == 0 ? QStringLiteral("Деталь %1").arg(r * 20 + c) : QString::number(r * 31 + c * 7));
            rows.push_back(row);
        }
        const QString n = BtDir().filePath(QStringLiteral("table.txt"));
        WriteSeparatedFile(n, rows, QLatin1Char(';'));
        return n;
    }();
    return name;
}

// libcsv's reading: every field's bytes, rows as records.
struct TBtCsvRows
{
    std::vector<std::vector<std::string>> Rows;
    std::vector<std::string> Row;
};

void BtCsvField(void *Data, size_t Len, void *Out)
{
    // The field comes as a pointer and a length, so the length must be passed on and no
    // terminating zero relied on.
    static_cast<TBtCsvRows *>(Out)->Row.emplace_back(static_cast<const char *>(Data), Len);
}

void BtCsvRow(int, void *Out)
{
    auto *o = static_cast<TBtCsvRows *>(Out);
    o->Rows.push_back(std::move(o->Row));
    // A moved-from vector is valid but its contents are unspecified, so it is cleared before the
    // next row is gathered.
    o->Row.clear();
}

TBtCsvRows BtLibcsvRead(const QString &Name)
{
    TBtCsvRows out;
    std::FILE *f = std::fopen(QFile::encodeName(Name).constData(), "rb");
    // A file that cannot be opened gives no rows, which fails the callers' row checks.
    if (!f)
        return out;
    csv_parser p;
    csv_init(&p, 0);
    csv_set_delim(&p, ';');
    char buf[65536];
    size_t n = 0;
    // The parser keeps its state between calls, so a field or row cut at the end of a 64 KB piece
    // is carried on in the next one.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        csv_parse(&p, buf, n, BtCsvField, BtCsvRow, &out);
    // Ends the parse and hands over a last row that has no line break after it; it must come
    // before csv_free.
    csv_fini(&p, BtCsvField, BtCsvRow, &out);
    csv_free(&p);
    std::fclose(f);
    return out;
}

void BM_ReadSeparatedFile_1000x20(benchmark::State &state)
{
    const QString &name = BtSeparatedFile();
    for (auto _ : state) {
        const std::vector<QStringList> rows = ReadSeparatedFile(name, QLatin1Char(';'));
        if (!BenchExpect(state, rows.size() == 1000 && rows.back().size() == 20, "the rows are not all there"))
            break;
    }
}
BENCHMARK(BM_ReadSeparatedFile_1000x20)->Unit(benchmark::kMillisecond);

// The peer keeps raw bytes, while ReadSeparatedFile returns decoded strings, so the ratio includes
// the cost of decoding.
void BM_LibcsvRead_1000x20(benchmark::State &state)
{
    const QString &name = BtSeparatedFile();
    for (auto _ : state) {
        const TBtCsvRows rows = BtLibcsvRead(name);
        // Every cell ends with the separator: libcsv gives an empty field after it.
        if (!BenchExpect(state, rows.Rows.size() == 1000 && rows.Rows.back().size() == 21, "libcsv lost rows"))
            break;
    }
}
BENCHMARK(BM_LibcsvRead_1000x20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    RegisterDraftCommands();
    // The box and the view live until main returns, so the hatches drawn in the cold call and in
    // the benchmarks have a canvas. The box is declared first and so outlives the view.
    TBtPaintBox box;
    TParCanvas view;
    view.NewPaint(&box);
    view.LoadParamCanvas();
    {
        // Results checked equal before timing: the libcsv fields (without the
        // empty one after the last separator), decoded from the code page,
        // are ours.
        const std::vector<QStringList> ours = ReadSeparatedFile(BtSeparatedFile(), QLatin1Char(';'));
        const TBtCsvRows peer = BtLibcsvRead(BtSeparatedFile());
        bool same = ours.size() == peer.Rows.size();
        for (size_t r = 0; same && r < ours.size(); ++r) {
            // The size is checked before the cells, and the loops stop at the first difference, so
            // no index goes past the end of a shorter peer row.
            same = peer.Rows[r].size() == size_t(ours[r].size()) + 1 && peer.Rows[r].back().empty();
            for (int c = 0; same && c < ours[r].size(); ++c)
                same = AnsiToUnicode(QByteArray::fromStdString(peer.Rows[r][size_t(c)])) == ours[r][c];
        }
        if (!same) {
            std::fprintf(stderr, "the separated file reads differently from libcsv\n");
            return 1;
        }
        const TBtElements &e = BtElements();
        // 10,000 cell texts and the title, with 202 lines. The direct adds are taken from this
        // table, so a table with elements missing would make the peer's work too small and the
        // ratio meaningless.
        if (e.Texts.size() != 100 * 100 + 1 || e.Lines.size() != 1 + 100 + 101) {
            std::fprintf(stderr, "the table has %zu texts and %zu lines\n", e.Texts.size(), e.Lines.size());
            return 1;
        }
        ColdCall("100 x 100 table built", "BM_BuildTable_100x100", [] {
            TOblBufer buf(TempLayerNumber);
            BuildTable(buf, BtGrid(), QStringLiteral("Таблица 100 x 100"), BtStyle());
        });
        ColdCall("separated file 1,000 x 20 read", "BM_ReadSeparatedFile_1000x20",
                 [] { benchmark::DoNotOptimize(ReadSeparatedFile(BtSeparatedFile(), QLatin1Char(';'))); });
        ColdCall("hatch step, 5,000 elements, 200 texts", "BM_MakeHatchStep_5000", [] {
            TDraftState &s = DraftState();
            TOblBufer layer(1);
            TDraftValueScope<uint16_t> nom(s.TekNomSl, uint16_t(1));
            TDraftValueScope<TOblBufer *> table(s.LayerTable[1], &layer);
            // The clock is not paused here: the cold time includes copying the contour and, on
            // this first use, building it.
            BtFillContour();
            if (BtHatchStep() != 4800 + 200 * 4)
                std::fprintf(stderr, "the hatch lost boundary elements\n");
        });
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "BuildTable / AddText + AddLin, 100 x 100", "BM_BuildTable_100x100",
                       "BM_AddTextsAndLinesDirectly_100x100", 2);
        // One frame at 60 Hz lasts 1000 / 60, about 16.7 ms.
        PrintTimeGoal(rep, "hatch step (build + draw), 5,000 elements, 200 texts", "BM_MakeHatchStep_5000", 16.7, "ms");
        PrintTimeRatio(rep, "ReadSeparatedFile / libcsv, 1,000 x 20", "BM_ReadSeparatedFile_1000x20",
                       "BM_LibcsvRead_1000x20", 2);
    });
}
