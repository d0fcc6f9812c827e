// A specification sheet of 10 tables of 500 rows laid out and written as a
// sheet file: the layout (every table drawn, moved and copied into the
// sheet) and the writing, each alone and together.
#include "BenchRatio.h"

#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecificSheet.h"

#include "core/VtReaderWriter.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "platform/Classes.h"

#include <QCoreApplication>

#include <memory>

using namespace drawings;

namespace {

// Ten tables of 500 rows and 8 columns give 40,000 cells, each filled with a text of its own row,
// so no run lays out an empty grid.
constexpr int BssTables = 10, BssRows = 500, BssCols = 8;

// Gives a sheet whose tables are filled but not yet drawn. DrawAction is left to the caller, so
// each benchmark can decide whether the layout falls inside its timing.
std::unique_ptr<TSpecificSheet> BssSheet()
{
    auto sheet = std::make_unique<TSpecificSheet>(nullptr);
    for (int t = 0; t < BssTables; ++t) {
        ISpecificTablePtr table = sheet->NewTable();
        table->SetColCount(BssCols);
        table->SetRowCount(BssRows);
        table->AddCaptionLine(QStringLiteral("Спецификация на шкаф %1").arg(t + 1));
        table->AddHeaderLine(QStringLiteral("Заказ"), QStringLiteral("123"));
        for (int r = 0; r < BssRows; ++r) {
            table->SetCell(0, r, QString::number(r + 1));
            for (int c = 1; c < BssCols; ++c)
                table->SetCell(c, r, QStringLiteral("Деталь %1-%2").arg(r).arg(c * 37 % 101));
        }
        table->MergeCells(1, 0, 3, 0, 1);
    }
    return sheet;
}

int64_t BssWrite(TSpecificSheet &Sheet)
{
    // Writing to memory keeps the disk out of the measured time; the stream's final size is the
    // only result handed back.
    TMemoryStream stream;
    TVtStreamWrapper wrapper(&stream);
    TRWFiles::WriteOblToStream(Sheet.OblOkn(), wrapper);
    return stream.Size();
}

void BM_SpecSheet_BuildAndWrite_10x500(benchmark::State &state)
{
    int64_t size = 0;
    for (auto _ : state) {
        // Each iteration needs a sheet that has not been drawn yet, so filling it, and freeing it
        // below, are done with the clock stopped.
        state.PauseTiming();
        std::unique_ptr<TSpecificSheet> sheet = BssSheet();
        state.ResumeTiming();
        sheet->DrawAction();
        size = BssWrite(*sheet);
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    BenchExpect(state, size > 0, "a sheet file written");
}
BENCHMARK(BM_SpecSheet_BuildAndWrite_10x500)->Unit(benchmark::kMillisecond);

void BM_SpecSheet_Build_10x500(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TSpecificSheet> sheet = BssSheet();
        state.ResumeTiming();
        sheet->DrawAction();
        count = sheet->OblOkn().TekBufer()->Count();
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    // A lower bound only: the drawn sheet must hold more than 10 * 500 = 5,000 elements, which a
    // sheet missing its tables would not reach.
    BenchExpect(state, count > BssTables * BssRows, "every table on the sheet");
}
BENCHMARK(BM_SpecSheet_Build_10x500)->Unit(benchmark::kMillisecond);

void BM_SpecSheet_Write_10x500(benchmark::State &state)
{
    // One sheet is drawn before the loop and written again in every iteration, so the layout costs
    // nothing here.
    std::unique_ptr<TSpecificSheet> sheet = BssSheet();
    sheet->DrawAction();
    int64_t size = 0;
    for (auto _ : state)
        size = BssWrite(*sheet);
    BenchExpect(state, size > 0, "a sheet file written");
}
BENCHMARK(BM_SpecSheet_Write_10x500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CreateDrawingsParams();
    DraftState().mstb = 1;
    DraftState().ParRazmer80.htxtrn = 3.5;
    // Unlike the benchmark of the same name, this call also includes filling the sheet, as nothing
    // pauses the clock inside the lambda.
    ColdCall("specification sheet of 10 x 500 rows built and written", "BM_SpecSheet_BuildAndWrite_10x500", [] {
        std::unique_ptr<TSpecificSheet> sheet = BssSheet();
        sheet->DrawAction();
        BssWrite(*sheet);
    });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "specification sheet of 10 tables of 500 rows built and written",
                      "BM_SpecSheet_BuildAndWrite_10x500", 500, "ms");
    });
}
