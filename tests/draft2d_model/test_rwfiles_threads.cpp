// Fragment streams read on four threads at once, many times, while the main
// thread reads a sheet and draws a preview (run under ThreadSanitizer in the
// threads suite): every result equals the read made alone.
#include "draft2d/model/RWFiles.h"

#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <QPicture>

#include <gtest/gtest.h>

#include "RWFixtures.h"

#include <thread>

namespace {

// What a fragment read gives: the elements written back, the base point,
// the scale and the error text.
struct TFrgResult
{
    QByteArray Records;
    Pnt Base;
    double Scale = 0;
    bool Ok = false;
    QString Error;
    friend bool operator==(const TFrgResult &, const TFrgResult &) = default;
};

TFrgResult ReadOnce(const QByteArray &Bytes)
{
    TFrgResult r;
    TOblBufer buf(TempLayerNumber);
    TStringStream in(Bytes);
    r.Ok = TRWFiles::ReadFrgFromStreamMstb(in, buf, r.Scale);
    r.Base = DraftState().KomPoints[3];
    r.Error = DraftState().PendingError;
    TMemoryStream out;
    TVtStreamWrapper w(&out);
    TRWFiles::WriteOblRecords(buf, w, LdwCurrentVersion);
    r.Records = out.ToByteArray();
    return r;
}

// A profile section: a closed outline of lines and arcs, a hatch and a text.
QByteArray ProfileFragment(int Seed)
{
    TBytes b = FrgHeader(100, Seed, -Seed, 1 + Seed % 3);
    for (int i = 0; i < 40; ++i)
        LineRec(b, 1, 0, 0x0000FF, i, Seed, i + 1, Seed + (i % 2));
    Rec(b, 6, 1).U16(2).F64(3).I32(0).U8(1).I16(45);
    LineRec(b, 10, 0, 0, 0, 0, 10, 0, 100, true);
    return b.B;
}

TEST(RWFilesThreads, FragmentReadsOnFourThreadsAreReadsMadeAlone)
{
    std::vector<QByteArray> inputs;
    std::vector<TFrgResult> alone;
    for (int i = 0; i < 4; ++i)
        inputs.push_back(ProfileFragment(i));
    // A damaged stream among them: its error must stay its own.
    inputs.push_back(ProfileFragment(9).left(900));
    for (const QByteArray &in : inputs)
        alone.push_back(ReadOnce(in));
    ASSERT_TRUE(alone[0].Ok);
    ASSERT_FALSE(alone[4].Ok);

    TOblOkn sheet(QString(), 1);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(AddLin(sheet.Items(1)->Items(1), TPColor{}, 1, 0, 0, 0, LIN{{0, double(i)}, {100, double(i)}}));
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    TRWFiles::WriteOblToStream(sheet, w);
    const QByteArray sheetBytes = ms.ToByteArray();

    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < 25; ++n) {
                const size_t k = size_t((t + n) % int(inputs.size()));
                if (!(ReadOnce(inputs[k]) == alone[k]))
                    ++mismatches[size_t(t)];
            }
        });
    for (int n = 0; n < 10; ++n) {
        TOblOkn doc(QString(), 1);
        TStringStream in(sheetBytes);
        EXPECT_TRUE(TRWFiles::ReadLDWFromStream(in, &doc));
        QPicture pic;
        TRWFiles::DrawOblOknToWMF(doc, pic);
        EXPECT_EQ(pic.boundingRect().width(), 2000);
        TMemoryStream again;
        TVtStreamWrapper w2(&again);
        TRWFiles::WriteOblToStream(doc, w2);
        EXPECT_EQ(again.ToByteArray(), sheetBytes);
    }
    for (std::thread &t : threads)
        t.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

} // namespace
