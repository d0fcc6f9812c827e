// Sheet borders drawn from title-block lists: the golden element lists of the
// four forms over formats, orientations, multiplicities and the auxiliary
// columns; the sheet size cut to whole millimetres; the format label; cell
// texts compressed but never stretched or mirrored; the repeated
// designation; the lines that count; and the roughness mark.
#include "ShtampFixture.h"
#include "TempSettings.h"

#include "draft2d/model/FontRenderer.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <numbers>
#include <thread>

namespace {

class Shtamp : public ::testing::Test
{
protected:
    TTempSettings Settings;
};

QString ShtampGoldenFile()
{
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/golden/shtamp_borders.txt");
}

bool ShtampNear(double A, double B)
{
    return std::fabs(A - B) < 1e-6;
}

} // namespace

// Every element of the border in order, for a table of sheets; the cell
// texts filled so that each cell shows its lines. Regenerate with
// TV_UPDATE_GOLDEN=1 after a deliberate change, and read the difference.
TEST_F(Shtamp, GoldenBorders)
{
    struct Case
    {
        int Form, Nomf, Kratf, Orienf;
    };
    std::vector<Case> cases;
    for (int form = 1; form <= 4; ++form)
        for (const Case &c : {Case{form, 0, 1, 0}, Case{form, 1, 1, 1}, Case{form, 2, 1, 0}, Case{form, 3, 1, 1},
                              Case{form, 4, 1, 1}, Case{form, 4, 2, 1}, Case{form, 4, 10, 0}, Case{form, 3, 2, 0}})
            cases.push_back(c);
    QStringList out;
    for (const Case &c : cases) {
        for (const bool columns : {false, true}) {
            TShtampSheet sheet(c.Form, c.Nomf, c.Kratf, c.Orienf, columns);
            int n = 0;
            for (int i = 0; i < sheet.List().Count(); ++i) {
                TMasStamp &cell = sheet.List().Items(i);
                if (cell.fics)
                    continue;
                ++n;
                for (int k = 0; k < cell.kol_str; ++k)
                    cell.s[size_t(k)] = QStringLiteral("Т%1-%2").arg(n).arg(k + 1);
            }
            const TOblBufer &b = sheet.Draw();
            out << QStringLiteral("== form %1 A%2 x%3 %4 %5 (%6 x %7)")
                       .arg(c.Form)
                       .arg(c.Nomf)
                       .arg(c.Kratf)
                       .arg(c.Orienf ? "portrait" : "landscape", columns ? "columns" : "plain")
                       .arg(sheet.Stamp->Width)
                       .arg(sheet.Stamp->Height);
            ShtampDigest(b, out);
        }
    }
    const QByteArray got = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (qEnvironmentVariableIsSet("TV_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(ShtampGoldenFile()).absolutePath());
        QFile f(ShtampGoldenFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(got);
        return;
    }
    QFile f(ShtampGoldenFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ShtampGoldenFile().toStdString();
    const QStringList want = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QStringList have = QString::fromUtf8(got).split(QLatin1Char('\n'));
    // The first difference, with its case, rather than two walls of text.
    QString section;
    for (qsizetype i = 0; i < std::min(want.size(), have.size()); ++i) {
        if (have[i].startsWith(QStringLiteral("==")))
            section = have[i];
        ASSERT_EQ(have[i].toStdString(), want[i].toStdString()) << "line " << i + 1 << " of " << section.toStdString();
    }
    EXPECT_EQ(have.size(), want.size());
}

// The segments of the sheet edge and the frame, independently of the golden
// file: the size is cut to whole millimetres first.
TEST_F(Shtamp, SheetSizeCutToWholeMillimetres)
{
    TShtampSheet sheet(1, 4, 1, 0, true);
    const TOblBufer &b = sheet.DrawSized(297.9, 210.4);
    const std::vector<LIN> thin = ShtampLinesOf(b, 2);
    const std::vector<LIN> thick = ShtampLinesOf(b, 1);
    ASSERT_GE(thin.size(), 4u);
    ASSERT_GE(thick.size(), 4u);
    const double edge[4][4] = {{0, 0, 297, 0}, {297, 0, 297, 210}, {297, 210, 0, 210}, {0, 210, 0, 0}};
    const double frame[4][4] = {{20, 5, 292, 5}, {292, 5, 292, 205}, {292, 205, 20, 205}, {20, 205, 20, 5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(ShtampNear(thin[size_t(i)].pl1.xp, edge[i][0]) && ShtampNear(thin[size_t(i)].pl1.yp, edge[i][1]) &&
                    ShtampNear(thin[size_t(i)].pl2.xp, edge[i][2]) && ShtampNear(thin[size_t(i)].pl2.yp, edge[i][3]))
            << "edge " << i;
        EXPECT_TRUE(ShtampNear(thick[size_t(i)].pl1.xp, frame[i][0]) && ShtampNear(thick[size_t(i)].pl1.yp, frame[i][1]) &&
                    ShtampNear(thick[size_t(i)].pl2.xp, frame[i][2]) && ShtampNear(thick[size_t(i)].pl2.yp, frame[i][3]))
            << "frame " << i;
    }
    // The title block stands 190 from the right edge of the cut width.
    bool found = false;
    for (const LIN &l : thick)
        found = found || (ShtampNear(l.pl1.xp, 107 + 7) && ShtampNear(l.pl1.yp, 35) && ShtampNear(l.pl2.yp, 60));
    EXPECT_TRUE(found);
}

TEST_F(Shtamp, FormatLabelCarriesTheMultiplicity)
{
    struct Case
    {
        int Nomf, Kratf;
        const char *Raw;
    };
    const Case cases[] = {
        {4, 1, "Формат A4"},  {4, 2, "Формат A4\\322"}, {3, 9, "Формат A3\\329"},
        {4, 10, "Формат A4\\3210"}, {0, 1, "Формат A0"},
    };
    for (const Case &c : cases) {
        TShtampSheet sheet(1, c.Nomf, c.Kratf, 0, false);
        const TOblBufer &b = sheet.Draw();
        const QString want = TFontRenderer::ConvertText(QString::fromUtf8(c.Raw));
        int found = 0;
        for (const StrTxtNew *t : ShtampTexts(b))
            if (t->txt == want) {
                ++found;
                EXPECT_DOUBLE_EQ(t->tp.yp, 1);
                EXPECT_DOUBLE_EQ(t->hsim, 3.5);
                EXPECT_EQ(t->gde_tp, 1);
            }
        EXPECT_EQ(found, 1) << c.Raw;
    }
}

// The lines a cell shows, how they are fitted into it, and whether the
// designation is repeated in its box.
TEST_F(Shtamp, CellTexts)
{
    const QString longText(60, QChar(u'Ш'));
    struct Case
    {
        const char *Name;
        int Form;
        std::array<QString, 3> Lines;
        int Texts;         // texts of the designation cell on the sheet
        bool Compressed;   // its first text narrower than at factor 1
    };
    const Case cases[] = {
        {"one line, drawing: cell and box", 1, {"АБВ.123", "", ""}, 2, false},
        {"two lines, drawing: both twice", 1, {"АБВ", "123", ""}, 4, false},
        {"text document: no box", 3, {"АБВ.123", "", ""}, 1, false},
        {"following drawing sheet: box", 2, {"АБВ.123", "", ""}, 2, false},
        {"following text sheet: no box", 4, {"АБВ.123", "", ""}, 1, false},
        {"first line empty: nothing", 1, {"", "123", ""}, 0, false},
        {"third without second: nothing", 1, {"АБВ", "", "X"}, 0, false},
        {"wider than the cell: compressed", 3, {longText, "", ""}, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TShtampSheet sheet(c.Form, 4, 1, 1, false);
        TMasStamp &cell = sheet.Cell("Номер детали");
        cell.s = c.Lines;
        const TOblBufer &b = sheet.Draw();
        std::vector<const StrTxtNew *> mine;
        for (const StrTxtNew *t : ShtampTexts(b))
            if (t->txt == cell.s[0] || (!cell.s[1].isEmpty() && t->txt == cell.s[1]))
                mine.push_back(t);
        ASSERT_EQ(int(mine.size()), c.Texts);
        if (mine.empty())
            continue;
        const StrTxtNew &t = *mine.front();
        EXPECT_GT(t.sug, 0);
        EXPECT_LE(t.sug, 1);
        if (c.Compressed) {
            EXPECT_LT(t.sug, 1);
            // The compressed text fills the cell less its two margins.
            const double w = StampTextWidth(t.txt, t.hsim) * t.sug;
            EXPECT_NEAR(w, cell.GRight - cell.GLeft - 4, 1e-6);
        } else {
            EXPECT_EQ(t.sug, 1);
        }
    }
}

// A cell narrower than its margins shows nothing instead of a mirrored text.
TEST_F(Shtamp, NarrowCellShowsNoText)
{
    TShtampSheet sheet(1, 4, 1, 1, false);
    TMasStamp &cell = sheet.Cell("Номер детали");
    cell.GRight = int16_t(cell.GLeft + 3);
    cell.s = {QStringLiteral("АБВ"), QString(), QString()};
    const TOblBufer &b = sheet.Draw();
    for (const StrTxtNew *t : ShtampTexts(b)) {
        EXPECT_GT(t->sug, 0) << t->txt.toStdString();
        if (t->nakstr == 0) {
            EXPECT_NE(t->txt, QStringLiteral("АБВ"));
        }
    }
}

// Where the repeated designation goes: at 180 degrees in the upper left box,
// or at 90 degrees in the upper right one, always beside its box.
TEST_F(Shtamp, DesignationFollowsItsBox)
{
    struct Case
    {
        const char *Name;
        int Nomf, Kratf, Orienf;
        bool UpperRight;
    };
    const Case cases[] = {
        {"A4 portrait", 4, 1, 1, false},
        {"A3 landscape", 3, 1, 0, false},
        {"A3 portrait", 3, 1, 1, true},
        {"A4 x 2 portrait", 4, 2, 1, true},
        {"A4 x 2 landscape", 4, 2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TShtampSheet sheet(1, c.Nomf, c.Kratf, c.Orienf, false);
        sheet.Cell("Номер детали").s = {QStringLiteral("АБВ"), QString(), QString()};
        const TOblBufer &b = sheet.Draw();
        const double W = sheet.Stamp->Width, H = sheet.Stamp->Height;
        const StrTxtNew *turned = nullptr;
        for (const StrTxtNew *t : ShtampTexts(b))
            if (t->txt == QStringLiteral("АБВ") && t->nakstr != 0)
                turned = t;
        ASSERT_TRUE(turned);
        const double w = StampTextWidth(QStringLiteral("АБВ"), turned->hsim);
        // The box's vertical edge segments of the right and left placements.
        bool rightBox = false, leftBox = false;
        for (const LIN &l : ShtampLinesOf(b, 1)) {
            rightBox = rightBox || (ShtampNear(l.pl1.xp, W - 19) && ShtampNear(l.pl2.yp, H - 75));
            leftBox = leftBox || (ShtampNear(l.pl1.xp, 90) && ShtampNear(l.pl1.yp, H - 19) && ShtampNear(l.pl2.yp, H - 5));
        }
        EXPECT_EQ(rightBox, c.UpperRight);
        EXPECT_EQ(leftBox, !c.UpperRight);
        if (c.UpperRight) {
            EXPECT_DOUBLE_EQ(turned->nakstr, std::numbers::pi / 2);
            EXPECT_NEAR(turned->tp.xp, W - 7, 1e-9);
            EXPECT_NEAR(turned->tp.yp, H - 73 + (65 - w) / 2, 1e-9);
        } else {
            EXPECT_DOUBLE_EQ(turned->nakstr, std::numbers::pi);
            EXPECT_NEAR(turned->tp.xp, 88 - (65 - w) / 2, 1e-9);
            EXPECT_NEAR(turned->tp.yp, H - 8, 1e-9);
        }
    }
}

TEST_F(Shtamp, DrawingSwitchesTheTextSettingsToItalic)
{
    ASSERT_TRUE(VtParams);
    VtParams->Text()->Italic = false;
    TShtampSheet sheet(3, 4, 1, 1, false);
    sheet.Draw();
    EXPECT_TRUE(VtParams->Text()->Italic);
}

// The roughness mark of each kind: its sign number and anchor, thick and
// thin lines, the circle, and the value text.
TEST_F(Shtamp, RoughnessKinds)
{
    struct Case
    {
        int Kind;
        int Thick, Thin, Circles;
    };
    const Case cases[] = {{1, 2, 0, 0}, {2, 2, 12, 0}, {3, 3, 12, 0}, {4, 2, 12, 1}, {5, 3, 0, 0}, {6, 2, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Kind);
        TShtampSheet sheet(1, 4, 1, 1, false);
        TOblBufer &b = sheet.Draw();
        TDraftValueScope<TOblBufer *> target(sheet.s.OutBufer, &b);
        DrawRoughnessSign(c.Kind, QStringLiteral("6,3"), 210, 297);
        EXPECT_EQ(sheet.s.OutBufer, &b);
        const TElement *e = b.Items(b.Count() - 1);
        ASSERT_EQ(e->nom, ekSpecznak);
        const auto *sign = static_cast<const TSpecznak *>(e);
        EXPECT_EQ(sign->nomspc, c.Kind);
        const TOblBufer &n = *e->NestedBufer();
        EXPECT_EQ(int(ShtampLinesOf(n, 1).size()), c.Thick);
        EXPECT_EQ(int(ShtampLinesOf(n, 2).size()), c.Thin);
        int circles = 0;
        for (int i = 0; i < n.Count(); ++i)
            circles += n.Items(i)->nom == ekOkr;
        EXPECT_EQ(circles, c.Circles);
        const std::vector<LIN> thick = ShtampLinesOf(n, 1);
        ASSERT_FALSE(thick.empty());
        EXPECT_TRUE(ShtampNear(thick[0].pl1.xp, 178) && ShtampNear(thick[0].pl1.yp, 267));
        EXPECT_TRUE(ShtampNear(thick[0].pl2.xp, 185.35) && ShtampNear(thick[0].pl2.yp, 282));
        const std::vector<const StrTxtNew *> texts = ShtampTexts(n);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->txt, QStringLiteral("6,3"));
        EXPECT_DOUBLE_EQ(texts[0]->hsim, 7);
        EXPECT_DOUBLE_EQ(texts[0]->tp.yp, 279);
        const double w = StampTextWidth(QStringLiteral("6,3"), 7);
        EXPECT_NEAR(texts[0]->tp.xp, w / 2 > 7 ? 178 - w : 178 - w / 2 - 7, 1e-9);
    }
}

// The drawing generator draws borders on its worker threads: a worker's
// border is the main thread's, and the worker leaves the text settings alone.
TEST_F(Shtamp, SameBorderOnAWorkerThread)
{
    const auto draw = [] {
        TShtampSheet sheet(1, 3, 1, 0, true);
        sheet.Cell("Номер детали").s = {QStringLiteral("АБВ.001"), QStringLiteral("СБ"), QString()};
        QStringList out;
        ShtampDigest(sheet.Draw(), out);
        return out;
    };
    VtParams->Text()->Italic = false;
    QStringList worker;
    std::thread t([&] { worker = draw(); });
    t.join();
    EXPECT_FALSE(VtParams->Text()->Italic);
    const QStringList main = draw();
    EXPECT_TRUE(VtParams->Text()->Italic);
    ASSERT_FALSE(main.isEmpty());
    EXPECT_EQ(worker, main);
}
