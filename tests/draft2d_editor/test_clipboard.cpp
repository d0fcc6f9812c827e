// The private clipboard within the process (the offscreen clipboard): what a
// copy puts there and replaces, the FRW payload's bytes, element lists
// round-tripping with base point (0, 0), the text-height question when a
// fragment meets another scale, and 3D objects placed back relative to "Pos".
#include "NullDialogs.h"

#include "draft2d/editor/KomOper.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "core/VtReaderWriter.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "platform/Classes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace {

const TPColor ClipBlack{};

class ClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterExtClipboardFormats();
        Doc.Activate();
        TempBufer().AllClear();
        QGuiApplication::clipboard()->setText(QStringLiteral("text of another program"));
        SetRescaleBufferProc([this](TOblBufer &, double OldScale, bool TextsOnly, bool ScaleTexts) {
            Rescales.push_back({OldScale, TextsOnly, ScaleTexts});
        });
    }
    void TearDown() override
    {
        SetRescaleBufferProc(nullptr);
        TempBufer().AllClear();
        QGuiApplication::clipboard()->clear();
    }
    static QByteArray Payload()
    {
        const QMimeData *m = QGuiApplication::clipboard()->mimeData();
        return m ? m->data(ExtClipboardMimeType(cfExtFRW)) : QByteArray();
    }
    static void SetPayload(const QByteArray &Bytes)
    {
        auto *m = new QMimeData;
        m->setData(ExtClipboardMimeType(cfExtFRW), Bytes);
        QGuiApplication::clipboard()->setMimeData(m);
    }
    static double DoubleAt(const QByteArray &B, int Offset)
    {
        double d = 0;
        std::memcpy(&d, B.constData() + Offset, 8);
        return d;
    }
    void TwoLines(TOblBufer &B)
    {
        ASSERT_TRUE(AddLin(&B, ClipBlack, 1, 0, 0, 0, LIN{{1, 2}, {3, 4}}));
        ASSERT_TRUE(AddLin(&B, ClipBlack, 2, 0, 0, 0, LIN{{5, 6}, {7, 8}}));
    }

    struct TRescale
    {
        double Old;
        bool TextsOnly, ScaleTexts;
    };
    std::vector<TRescale> Rescales;
    TDraftValueScope<bool> Off{DraftState().DrawOff, true};
    TDraftValueScope<double> Scale{DraftState().mstb, 1.0};
    TOblOkn Doc{QString(), 1};
};

} // namespace

TEST_F(ClipboardTest, EmptyCopyLeavesTheClipboard)
{
    TOblBufer empty(TempLayerNumber);
    EXPECT_FALSE(ExtClipboard().SaveObjectsFRW(empty));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("text of another program"));
    EXPECT_FALSE(ExtClipboard().IsFRWor3DAvailable());
}

// A copy replaces the whole clipboard: only the private format remains, and
// its bytes are the base point, the scale and the records exactly as the
// fragment writer makes them.
TEST_F(ClipboardTest, CopyReplacesTheClipboardWithTheExactPayload)
{
    TOblBufer buf(TempLayerNumber);
    TwoLines(buf);
    DraftState().KomPoints[3] = Pnt{12.5, -3};
    DraftState().mstb = 2;
    ASSERT_TRUE(ExtClipboard().SaveObjectsFRW(buf));

    const QMimeData *m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->formats(), QStringList{ExtClipboardMimeType(cfExtFRW)});
    EXPECT_TRUE(ExtClipboard().IsFRWAvailable());
    EXPECT_TRUE(ExtClipboard().Is2DAvailable());
    EXPECT_FALSE(ExtClipboard().Is3DAvailable());

    const QByteArray p = Payload();
    ASSERT_GT(p.size(), 24);
    EXPECT_EQ(DoubleAt(p, 0), 12.5);
    EXPECT_EQ(DoubleAt(p, 8), -3);
    EXPECT_EQ(DoubleAt(p, 16), 2);
    TMemoryStream records;
    {
        TVtStreamWrapper w(&records);
        TRWFiles::WriteOblRecords(buf, w, LdwCurrentVersion);
    }
    EXPECT_EQ(p.mid(24), records.ToByteArray());
}

// Pasting reads the base point and the records back; zero bytes after the
// records (a system that rounds its blocks up) change nothing.
TEST_F(ClipboardTest, PasteReadsBackAndIgnoresTrailingZeros)
{
    TOblBufer buf(TempLayerNumber);
    TwoLines(buf);
    DraftState().KomPoints[3] = Pnt{4, 5};
    ASSERT_TRUE(ExtClipboard().SaveObjectsFRW(buf));
    for (int pad : {0, 7, 64}) {
        SetPayload(Payload() + QByteArray(pad, '\0'));
        DraftState().KomPoints[3] = Pnt{};
        TOblBufer back(TempLayerNumber);
        ASSERT_TRUE(ExtClipboard().LoadObjectsFRW(back)) << pad;
        ASSERT_EQ(back.Count(), 2) << pad;
        EXPECT_EQ(DraftState().KomPoints[3].xp, 4);
        EXPECT_EQ(DraftState().KomPoints[3].yp, 5);
        Pnt a, b;
        back.Items(1)->Gabarit(a, b);
        EXPECT_DOUBLE_EQ(a.xp, 5);
        EXPECT_DOUBLE_EQ(b.yp, 8);
        EXPECT_EQ(back.Items(1)->tipl, 2);
    }
}

// A payload whose records do not read answers false with the reader's
// error; a payload shorter than its header raises to the caller.
TEST_F(ClipboardTest, DamagedPayload)
{
    TOblBufer back(TempLayerNumber);
    QByteArray head(24, '\0');
    double one = 1;
    std::memcpy(head.data() + 16, &one, 8);
    QByteArray bad = head;
    bad.append("\x19\x00\xff\xff\xff\x7f\x01\x02", 8);   // a text record that ends at once
    SetPayload(bad);
    EXPECT_FALSE(ExtClipboard().LoadObjectsFRW(back));
    EXPECT_FALSE(DraftState().PendingError.isEmpty());
    SetPayload(QByteArray(10, 'x'));
    EXPECT_ANY_THROW(ExtClipboard().LoadObjectsFRW(back));
    DraftState().PendingError.clear();
}

TEST_F(ClipboardTest, MissingFormatIsShownAsClipboardError)
{
    TBoxRecorder boxes;
    TOblBufer back(TempLayerNumber);
    EXPECT_FALSE(ExtClipboard().LoadObjectsFRW(back));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Ошибка буфера обмена Windows: Can not get clipboard data"));
}

// Element lists go out with base point (0, 0) and come back unchanged,
// wherever the editor's own base point stood.
TEST_F(ClipboardTest, ElementListRoundTrip)
{
    T2DElemList list;
    list.Add(std::make_unique<T2DLine>(T2DPoint{1, 2}, T2DPoint{30, 4}));
    list.Add(std::make_unique<T2DCircle>(T2DPoint{-5, 6}, 2.5));
    DraftState().KomPoints[3] = Pnt{100, 200};
    ExtClipboard().SaveObjects2D(list);
    const QByteArray p = Payload();
    ASSERT_GT(p.size(), 24);
    EXPECT_EQ(DoubleAt(p, 0), 0);
    EXPECT_EQ(DoubleAt(p, 8), 0);
    EXPECT_EQ(DraftState().KomPoints[3].xp, 100);

    T2DElemList back;
    ExtClipboard().LoadObjects2D(back);
    ASSERT_EQ(back.Count(), 2);
    auto *l = dynamic_cast<T2DLine *>(back.Objects(0));
    auto *c = dynamic_cast<T2DCircle *>(back.Objects(1));
    ASSERT_TRUE(l && c);
    EXPECT_DOUBLE_EQ(l->Pos1.x, 1);
    EXPECT_DOUBLE_EQ(l->Pos2.x, 30);
    EXPECT_DOUBLE_EQ(l->Pos2.y, 4);
    EXPECT_DOUBLE_EQ(c->Center.x, -5);
    EXPECT_DOUBLE_EQ(c->CirRadius, 2.5);
}

// Copied at one scale, pasted at another: the question about text heights
// only when texts are there, the annotations rescaled from the copying scale
// (all of them, not texts alone), and the fragment's base point kept.
TEST_F(ClipboardTest, ScaleQuestion)
{
    struct Case
    {
        double CopyScale, PasteScale;
        bool Texts;
        int Answer;
        bool Asked, Rescaled, ScaleTexts;
    };
    const Case cases[] = {
        {1, 1, true, mrYes, false, false, false},
        {1, 2, false, mrYes, false, true, false},
        {1, 2, true, mrYes, true, true, true},
        {2, 1, true, mrNo, true, true, false},
    };
    for (const Case &c : cases) {
        TOblBufer buf(TempLayerNumber);
        TwoLines(buf);
        if (c.Texts)
            ASSERT_TRUE(AddText(buf, ClipBlack, QString(), false, 0, 3.5, 1, 0, 0, Pnt{0, 0}, QStringLiteral("Т")));
        DraftState().mstb = c.CopyScale;
        DraftState().KomPoints[3] = Pnt{7, 8};
        ASSERT_TRUE(ExtClipboard().SaveObjectsFRW(buf));
        DraftState().mstb = c.PasteScale;
        Rescales.clear();
        TBoxRecorder boxes(c.Answer);
        TOblBufer back(TempLayerNumber);
        ASSERT_TRUE(ExtClipboard().LoadObjectsFRW(back));
        EXPECT_EQ(boxes.Texts, c.Asked ? QStringList{QStringLiteral("Масштабировать высоту текста?")} : QStringList())
            << c.CopyScale << " " << c.PasteScale;
        ASSERT_EQ(Rescales.size(), c.Rescaled ? 1u : 0u);
        if (c.Rescaled) {
            EXPECT_EQ(Rescales[0].Old, c.CopyScale);
            EXPECT_FALSE(Rescales[0].TextsOnly);
            EXPECT_EQ(Rescales[0].ScaleTexts, c.ScaleTexts);
        }
        EXPECT_EQ(DraftState().KomPoints[3].xp, 7);
        EXPECT_EQ(DraftState().KomPoints[3].yp, 8);
    }
}

TEST_F(ClipboardTest, PasswordIsEightHexDigitsOfThisRun)
{
    const QByteArray p = ExtClipboardPassword();
    EXPECT_EQ(p.size(), 8);
    bool ok = false;
    p.toUInt(&ok, 16);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ExtClipboardPassword(), p);
}
