// A rail section read from a fragment of 100 elements: the fittings' reading
// (a sheet and scratch layer of its own, the elements converted to a 2D
// contour moved to the base point) against the drafting reader's bare read of
// the same bytes into a layer of an open sheet.
#include "BenchRatio.h"

#include "doors/ParamFurnFragments.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/Classes.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

constexpr int ElementCount = 100;

void Check(bool Ok, const char *What)
{
    if (!Ok) {
        std::fprintf(stderr, "check failed: %s\n", What);
        std::exit(1);
    }
}

// A rounded rail section: a closed outline of 100 lines around (-10, -10).
QByteArray SectionBytes()
{
    T2DElemList outline;
    const auto corner = [](int i) {
        const double a = 2 * std::numbers::pi * i / ElementCount;
        return T2DPoint{-10 + 10 * std::cos(a), -10 + 10 * std::sin(a)};
    };
    for (int i = 0; i < ElementCount; ++i)
        outline.AddLine(corner(i), corner((i + 1) % ElementCount));
    Check(outline.Count() == ElementCount, "100 elements");
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("rail.frw"));
    TOblBufer frg(TempLayerNumber);
    ElemListToObl(&frg, outline, 1, NoElementColor);
    TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{5, 5});
    TRWFiles::WriteFrgToFile(frg, name);
    QFile f(name);
    Check(f.open(QIODevice::ReadOnly), "fragment written");
    return f.readAll();
}

const QByteArray &Bytes()
{
    static const QByteArray b = SectionBytes();
    return b;
}

void BM_ReadContourFromFragment(benchmark::State &State)
{
    double width = 0;
    for (auto _ : State) {
        TPointerStream s(Bytes().constData(), Bytes().size());
        int count = 0;
        TParamFurnFragments::ReadContourFromFragment(
            s,
            [&](T2DElemList &Section) {
                T2DPoint mn, mx;
                Section.Gabarits(mn, mx);
                width = mx.x - mn.x;
                count = Section.Count();
            },
            false);
        Check(count == ElementCount, "section read");
    }
    Check(std::fabs(width - 20) < 1e-9, "section width");
}

void BM_BareFragmentRead(benchmark::State &State)
{
    TOblOkn sheet(QString(), 1.0);
    sheet.Activate();
    TOblBufer layer(TempLayerNumber);
    for (auto _ : State) {
        TPointerStream s(Bytes().constData(), Bytes().size());
        Check(TRWFiles::ReadFrgFromStream(s, layer) && layer.Count() == ElementCount, "fragment read");
    }
}

} // namespace

BENCHMARK(BM_ReadContourFromFragment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFragmentRead)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    Bytes();   // written before any timing
    {
        // The process's first section read.
        TPointerStream s(Bytes().constData(), Bytes().size());
        int count = 0;
        ColdCall("rail section from a fragment", "BM_ReadContourFromFragment", [&] {
            TParamFurnFragments::ReadContourFromFragment(
                s, [&](T2DElemList &Section) { count = Section.Count(); }, false);
        });
        Check(count == ElementCount, "section read");
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &Rep) {
        PrintTimeRatio(Rep, "rail section from a fragment vs bare read", "BM_ReadContourFromFragment",
                       "BM_BareFragmentRead", 1.5);
    });
}
