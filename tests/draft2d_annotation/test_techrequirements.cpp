#include "draft2d/annotation/TextFit.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "core/VorParamsSections.h"

#include "TempSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

// A current sheet (drawing off) whose sheet view's layer 1 holds the title
// block of form Form on format Nomf (0 A0 .. 4 A4) of multiplicity Kratf;
// view 1 stays current, as in a drafting window.
struct TSheet
{
    TSheet(int Form, int Nomf, int Kratf, int Orienf, bool WithStamp = true)
    {
        Doc = NewOblOkn();
        Doc->Activate();
        TListStamp &list = *Doc->ListStampOkn;
        list.InitSt(Form);
        list.Nomf = uint8_t(Nomf);
        list.Kratf = uint8_t(Kratf);
        list.Orienf = uint8_t(Orienf);
        if (WithStamp) {
            TDraftValueScope<TOblBufer *> target(s.OutBufer, nullptr);
            Stamp = AddStamp(*Layer(), list);
        }
    }

    TOblBufer *Layer() const { return Doc->Items(0)->Items(1); }
    // The texts of the placed composite, in order.
    std::vector<const TText *> Texts() const
    {
        std::vector<const TText *> out;
        const TElement *e = Layer()->Items(Layer()->Count() - 1);
        if (e->nom != ekTextrb)
            return out;
        const TOblBufer &nested = *e->NestedBufer();
        for (int i = 0; i < nested.Count(); ++i)
            out.push_back(static_cast<const TText *>(nested.Items(i)));
        return out;
    }

    TDraftState &s = DraftState();
    TDraftValueScope<bool> Off{s.DrawOff, true};
    std::unique_ptr<TOblOkn> Doc;
    TStamp *Stamp = nullptr;
};

// Paragraphs of one line each (a paragraph starts with three blanks).
QStringList Numbered(int Count)
{
    QStringList l;
    for (int i = 1; i <= Count; ++i)
        l << QStringLiteral("   %1. Требование").arg(i);
    return l;
}

class PlaceTechRequirementsTest : public ::testing::Test
{
protected:
    void SetUp() override { DraftState().PendingError.clear(); }
    void TearDown() override { DraftState().PendingError.clear(); }
    TTempSettings Settings;
};

} // namespace

TEST_F(PlaceTechRequirementsTest, ColumnsByFormAndFormat)
{
    // Height 3.5: a pitch of 7. First sheets (forms 1, 3) stand on 90 with
    // Height - 120 for column 1, and column 2 (on 20) holds 7 lines more than
    // column 1; following sheets stand on 40 with Height - 50, 1 line more.
    struct Case
    {
        const char *Name;
        int Form, Nomf, Kratf, Orienf;
        int Lines;
        int Column1;   // lines placed in column 1, the rest in column 2
        double X1, Y1, X2;
    };
    const Case cases[] = {
        // A4 portrait 210 x 297: (297 - 120) / 7 = 25 lines at x 210 - 15 - 165.
        {"A4, form 1, one column", 1, 4, 1, 1, 25, 25, 30, 90, 0},
        // A3 landscape 420 x 297: 25 + 5 lines, columns at 420 - 190 and 420 - 375.
        {"A3, form 1, two columns", 1, 3, 1, 0, 30, 25, 230, 90, 45},
        {"A3, form 1, full second column", 1, 3, 1, 0, 57, 25, 230, 90, 45},
        // Form 3 is a first sheet too.
        {"A3, form 3", 3, 3, 1, 0, 10, 10, 230, 90, 0},
        // Following sheets: (297 - 50) / 7 = 35 lines, 1 more in column 2.
        {"A3, form 2", 2, 3, 1, 0, 36, 35, 230, 40, 45},
        {"A3, form 4", 4, 3, 1, 0, 3, 3, 230, 40, 0},
        // A4 of multiplicity 3 is 630 wide: fitted to 175, at 630 - 190.
        {"A4 x 3, form 2", 2, 4, 3, 0, 5, 5, 440, 40, 0},
        // A1 landscape 841 x 594: (594 - 120) / 7 = 67.
        {"A1, form 1", 1, 1, 1, 0, 70, 67, 651, 90, 466},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSheet sheet(c.Form, c.Nomf, c.Kratf, c.Orienf);
        const int before = sheet.Layer()->Count();
        const int steps = sheet.Doc->OblOtkat->Count();
        QStringList lines = Numbered(c.Lines);
        PlaceTechRequirements(lines, 3.5);
        EXPECT_TRUE(DraftState().PendingError.isEmpty()) << qPrintable(DraftState().PendingError);
        ASSERT_EQ(sheet.Layer()->Count(), before + 1);
        EXPECT_EQ(sheet.Doc->OblOtkat->Count(), steps + 1);
        const std::vector<const TText *> t = sheet.Texts();
        ASSERT_EQ(int(t.size()), c.Lines);
        // The first line of a column of k lines stands (k - 1) pitches above
        // its bottom, the last on it.
        EXPECT_DOUBLE_EQ(t[0]->Tte.tp.xp, c.X1);
        EXPECT_DOUBLE_EQ(t[0]->Tte.tp.yp, c.Y1 + (c.Column1 - 1) * 7.0);
        EXPECT_DOUBLE_EQ(t[size_t(c.Column1 - 1)]->Tte.tp.yp, c.Y1);
        EXPECT_EQ(t[0]->Tte.txt, lines[0]);
        if (c.Column1 < c.Lines) {
            const int k2 = c.Lines - c.Column1;
            EXPECT_DOUBLE_EQ(t[size_t(c.Column1)]->Tte.tp.xp, c.X2);
            EXPECT_DOUBLE_EQ(t[size_t(c.Column1)]->Tte.tp.yp, 20 + (k2 - 1) * 7.0);
            EXPECT_DOUBLE_EQ(t.back()->Tte.tp.yp, 20);
        }
        for (const TText *e : t) {
            EXPECT_EQ(e->Tte.hsim, 3.5);
            EXPECT_EQ(e->Tte.gde_tp, 0);
            EXPECT_TRUE(e->Tte.Italic);
            EXPECT_EQ(e->Tte.sug, 1.0);
        }
        // The sheet view was current for the work only.
        EXPECT_EQ(sheet.Doc->Vtekwid, 1);
    }
}

TEST_F(PlaceTechRequirementsTest, TooManyLinesOrNoneOrNoTitleBlockPlaceNothing)
{
    struct Case
    {
        const char *Name;
        int Form, Nomf, Kratf, Orienf;
        int Lines;
        bool WithStamp;
        const char *Error;
    };
    const Case cases[] = {
        // A4 of multiplicity 1 never takes a second column.
        {"A4 over one column", 1, 4, 1, 1, 26, true, "остаток > 0"},
        {"A3 over two columns", 1, 3, 1, 0, 25 + 32 + 1, true, "остаток > 0"},
        {"A3, form 2, over two columns", 2, 3, 1, 0, 35 + 36 + 1, true, "остаток > 0"},
        {"no lines", 1, 3, 1, 0, 0, true, "Файл пуст"},
        {"no title block", 1, 3, 1, 0, 5, false, "На листе нет штампа"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSheet sheet(c.Form, c.Nomf, c.Kratf, c.Orienf, c.WithStamp);
        const int before = sheet.Layer()->Count();
        const int steps = sheet.Doc->OblOtkat->Count();
        QStringList lines = Numbered(c.Lines);
        PlaceTechRequirements(lines, 3.5);
        EXPECT_EQ(DraftState().PendingError, QString::fromUtf8(c.Error));
        EXPECT_EQ(sheet.Layer()->Count(), before);
        EXPECT_EQ(sheet.Doc->OblOtkat->Count(), steps);
        EXPECT_EQ(sheet.Doc->Vtekwid, 1);
        DraftState().PendingError.clear();
    }
}

TEST_F(PlaceTechRequirementsTest, NoCurrentSheetPlacesNothing)
{
    TDraftValueScope<TOblOkn *> none(DraftState().CurrentOblOkn, nullptr);
    QStringList lines{"1. Требование"};
    PlaceTechRequirements(lines, 3.5);
    EXPECT_FALSE(DraftState().PendingError.isEmpty());
}

TEST_F(PlaceTechRequirementsTest, A4FitsTo165AndTheSettingsKeepWidthFactorAndItalic)
{
    TVtParamsText &text = *Settings.Params()->Text();
    text.Suzhenie = 0.7;
    text.Italic = false;
    TSheet sheet(1, 4, 1, 1);
    // One long paragraph: every line of more than one word fits 165 less the
    // slant of italic 3.5.
    QString para;
    for (int i = 0; i < 30; ++i)
        para += QStringLiteral("поверхность детали ");
    QStringList lines{para};
    PlaceTechRequirements(lines, 3.5);
    ASSERT_TRUE(DraftState().PendingError.isEmpty()) << qPrintable(DraftState().PendingError);
    EXPECT_EQ(text.Suzhenie, 1.0);
    EXPECT_TRUE(text.Italic);
    const std::vector<const TText *> t = sheet.Texts();
    ASSERT_EQ(t.size(), size_t(lines.size()));
    ASSERT_GT(t.size(), 2u);
    double widest = 0;
    for (const TText *e : t)
        widest = std::max(widest, TextWidthMstb({}, false, e->Tte.txt, 3.5, 1.0));
    EXPECT_LE(widest, 165 - 3.5 / std::tan(75 * M_PI / 180));
    EXPECT_GT(widest, 150);
}

TEST_F(PlaceTechRequirementsTest, TallTextsTakeTheMainLineColour)
{
    auto &colours = DraftState().LineTypeColors;
    TDraftValueScope<std::array<TPColor, 11>> kept(colours, colours);
    colours[1] = {0x0000FF, false};
    colours[2] = {0x00FF00, false};
    for (double h : {5.0, 5.5}) {
        TSheet sheet(1, 3, 1, 0);
        QStringList lines{"1. Требование", "", "2. Требование"};
        PlaceTechRequirements(lines, h);
        const std::vector<const TText *> t = sheet.Texts();
        // The empty line keeps its place but adds no text.
        ASSERT_EQ(t.size(), 2u);
        EXPECT_DOUBLE_EQ(t[0]->Tte.tp.yp - t[1]->Tte.tp.yp, 4 * h);
        EXPECT_EQ(t[0]->ColorEl.Color, h > 5 ? 0x0000FFu : 0x00FF00u) << h;
    }
}
