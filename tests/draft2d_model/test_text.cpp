/*
 * Checks text elements: how they are created and measured, mirrored, moved and turned, found,
 * replaced and saved. Texts are added to Buf, and edits asked to produce a new element put it into
 * Out, which the shared drafting state names as the output buffer. The checks mostly compare a
 * text's start tp, end tk, slope and width, which have to agree with each other after every edit.
 * Replacing works on a document's layer with its undo buffer, and saving is compared byte by byte.
 */
#include "draft2d/model/typeText.h"

#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/geom.h"

#include "DraftBytes.h"
#include "DraftFixtures.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

class TextTest : public DraftModelTest
{
protected:
    // Adds a text and returns it by taking the last element, as AddText appends. The element
    // belongs to Buf.
    TText &Add(const QString &T, double Angle = 0, double Height = 5, const Pnt &At = {10, 20}, double ScaleX = 1)
    {
        EXPECT_TRUE(AddText(Buf, TPColor{0x123456, false}, {}, false, Angle, Height, ScaleX, 3, 0, At, T));
        return *static_cast<TText *>(Buf.Items(Buf.Count() - 1));
    }
    TText &Result(int i = 0) { return *static_cast<TText *>(Out.Items(i)); }
    static void ExpectNear(const Pnt &A, const Pnt &B)
    {
        EXPECT_NEAR(A.xp, B.xp, 1e-9);
        EXPECT_NEAR(A.yp, B.yp, 1e-9);
    }

    TOblBufer Buf{1};
    TOblBufer Out{2};
    // Declared after Out, so it is gone before the buffer it points to.
    TDraftValueScope<TOblBufer *> ToOut{DraftState().OutBufer, &Out};
};

TEST_F(TextTest, AddTextChecksAndMeasures)
{
    // A height of 1e300 and a width factor of 0 are not refused but replaced, by 5 and 1; a NaN
    // height also becomes 5.
    TText &t = Add("Деталь", Pi / 6, 1e300, {10, 20}, 0);
    EXPECT_EQ(t.nom, ekText);
    EXPECT_EQ(t.tipl, ltMain);
    EXPECT_EQ(t.tolst, -1);
    EXPECT_EQ(t.Tte.hsim, 5.0);
    EXPECT_EQ(t.Tte.sug, 1.0);
    EXPECT_EQ(t.Tte.kolsim, 6);
    EXPECT_EQ(t.Tte.gde_tp, 3);
    EXPECT_GT(t.Tte.dlina, 0);
    EXPECT_DOUBLE_EQ(t.Tte.dlina, TextWidthMstb({}, false, "Деталь", 5, 1));
    // The end point lies one text width from the start along the slope, here 30 degrees.
    ExpectNear(t.Tte.tk, {10 + t.Tte.dlina * std::cos(Pi / 6), 20 + t.Tte.dlina * std::sin(Pi / 6)});
    EXPECT_EQ(Add("x", 0, std::nan("")).Tte.hsim, 5.0);

    // Unlike a bad height, a bad coordinate refuses the text, whichever axis or sign it has.
    const Pnt bad[] = {{2e11, 0}, {0, -2e11}, {std::nan(""), 0}};
    for (const Pnt &p : bad)
        EXPECT_FALSE(AddText(Buf, {}, {}, false, 0, 5, 1, 0, 0, p, "x"));
    EXPECT_FALSE(AddText(Buf, {}, {}, false, 0, 5, 1, 0, 0, {}, QString()));
    const int before = Buf.Count();
    // InsertText accepts the empty string that AddText has just refused.
    EXPECT_TRUE(InsertText(Buf, 0, {}, {}, false, 0, 5, 1, 0, 0, {}, QString()));
    EXPECT_EQ(Buf.Count(), before + 1);
}

TEST_F(TextTest, LineTypeChangesFollowTheHeight)
{
    struct TCase
    {
        double Height;
        int tl;
        bool Applies;
    };
    // Type -1 applies to texts of either height, 2 to the 3.5 one but not the 10, and 1 the other
    // way round, with -10 treated like 10. Type 5 doesn't apply to the 3.5 text.
    const TCase cases[] = {{3.5, -1, true}, {10, -1, true}, {3.5, 2, true}, {10, 2, false},
                           {10, 1, true},   {3.5, 1, false}, {-10, 1, true}, {3.5, 5, false}};
    for (const TCase &c : cases) {
        TText &t = Add("a", 0, c.Height);
        // No row asks for type 7, so a match can't come from the element's own line type and must
        // follow from the height.
        t.tipl = 7;
        EXPECT_EQ(t.NewTL_Color(c.tl, TPColor{0x00FF00, false}), c.Applies) << c.Height << " " << c.tl;
        EXPECT_EQ(t.ColorEl.Color == 0x00FF00, c.Applies);
    }
}

TEST_F(TextTest, MirroredTextsStayReadable)
{
    TText &t = Add("Ab12");
    Pnt ll, ur;
    t.Gabarit(ll, ur);
    const double w = t.Tte.dlina;

    // About a horizontal line: still level, starting at the mirrored box's
    // lower left corner.
    t.Summet(false, LIN{{0, 0}, {1, 0}}, true);
    ASSERT_EQ(Out.Count(), 1);
    EXPECT_NEAR(Result().Tte.nakstr, 0, 1e-9);
    ExpectNear(Result().Tte.tp, {ll.xp, -ur.yp});

    // About a vertical line: starts at the mirrored end of its baseline.
    t.Summet(false, LIN{{0, 0}, {0, 1}}, true);
    EXPECT_NEAR(Result(1).Tte.nakstr, 0, 1e-9);
    // The baseline ran from x = 10 to 10 + w. Its image runs from -10 to -10 - w, and the left end
    // becomes the start, so the text still reads left to right.
    ExpectNear(Result(1).Tte.tp, {-10 - w, 20});

    // A sloped text mirrored about a line parallel to it takes the mirrored
    // box's place exactly.
    TText &s = Add("Ab12", Pi / 6, 5, {0, 0});
    const LIN axis{{0, 3}, {std::cos(Pi / 6), 3 + std::sin(Pi / 6)}};
    const TTextCorners c = TextExtent({}, false, "Ab12", Pi / 6, 5, 1, 0, 0, 0);
    // With false as the last argument the element itself changes, which is why the checks below
    // read s and not Out.
    s.Summet(false, axis, false);
    EXPECT_NEAR(s.Tte.nakstr, Pi / 6, 1e-9);
    const TTextCorners m = TextExtent({}, false, "Ab12", s.Tte.nakstr, 5, 1, s.Tte.tp.xp, s.Tte.tp.yp, 0);
    // The reflection swaps the two long sides of the box: the old upper corners land where the new
    // lower ones must be.
    Pnt ul = c.UL, ur2 = c.UR;
    MirrorPnt(ul, axis);
    MirrorPnt(ur2, axis);
    ExpectNear(m.LL, ul);
    ExpectNear(m.LR, ur2);
    // The corner terms reduce to m.LL, so the end is expected one width along the slope from the
    // lower left corner.
    ExpectNear(s.Tte.tk, m.LR - (m.LR - m.LL) + Pnt{w * std::cos(Pi / 6), w * std::sin(Pi / 6)});
}

TEST_F(TextTest, TransformsKeepHeightAndPlaceTheStart)
{
    TText &t = Add("Вид А", 0, 3.5);
    // The base point {10, 20} is the text's own start, so it lands exactly on (100, 0). The scale
    // of 2 leaves the height at 3.5.
    t.Affin(false, Pi / 2, 100, 0, 2, {10, 20}, true);
    ASSERT_EQ(Out.Count(), 1);
    EXPECT_NEAR(Result().Tte.nakstr, Pi / 2, 1e-9);
    EXPECT_EQ(Result().Tte.hsim, 3.5);
    ExpectNear(Result().Tte.tp, {100, 0});

    // A text of no width still turns.
    TText &z = Add("x");
    // With the end on the start the two points give no direction, so the new slope can't be taken
    // from them.
    z.Tte.dlina = 0;
    z.Tte.tk = z.Tte.tp;
    z.Affin(false, Pi / 2, 0, 0, 1, {0, 0}, true);
    EXPECT_NEAR(Result(1).Tte.nakstr, Pi / 2, 1e-9);

    // The window edits move the start; a turn keeps the slope.
    t.LinRN(true, 1, 2);
    ExpectNear(Result(2).Tte.tp, {11, 22});
    // The start is 20 above the centre (10, 0); a quarter turn puts it 20 to the left, at (-10,
    // 0).
    t.UglRN({10, 0}, Pi / 2, true);
    ExpectNear(Result(3).Tte.tp, {-10, 0});
    EXPECT_EQ(Result(3).Tte.nakstr, 0);
    // Moves the start 5 further from the centre along the radius, from distance 20 to 25.
    t.RadRN({10, 0}, 5);
    ExpectNear(Result(4).Tte.tp, {10, 25});
    t.LinRN(false, 1, 2);   // a preview only
    EXPECT_EQ(Out.Count(), 5);
}

TEST_F(TextTest, MirroredTextKeepsItsSlopeUnderAnIdentity)
{
    // A mirrored text (negative width factor) runs from tp backwards to tk.
    TText &m = Add("Ab12", 0, 5, {10, 20}, -1);
    ASSERT_LT(m.Tte.tk.xp, m.Tte.tp.xp);
    // The direction from tp to tk is half a turn off the stored slope of 0, so a slope taken
    // straight from the points would turn the text over here.
    m.Affin(false, 0, 0, 0, 1, {0, 0}, true);
    ASSERT_EQ(Out.Count(), 1);
    EXPECT_NEAR(Result().Tte.nakstr, 0, 1e-9);
    ExpectNear(Result().Tte.tp, {10, 20});
    ExpectNear(Result().Tte.tk, m.Tte.tk);
    // Turned by a quarter it turns by a quarter.
    m.Affin(false, Pi / 2, 0, 0, 1, {10, 20}, true);
    EXPECT_NEAR(Result(1).Tte.nakstr, Pi / 2, 1e-9);
    ExpectNear(Result(1).Tte.tp, {0, 0});
}

TEST_F(TextTest, FindAndBoundsUseTheTurnedBox)
{
    TText &t = Add("Ab12", Pi / 2, 5, {0, 0});
    const TTextCorners c = TextExtent({}, false, "Ab12", Pi / 2, 5, 1, 0, 0, 0);
    Pnt p1, p2;
    t.Gabarit(p1, p2);
    ExpectNear(p1, {std::min(c.UL.xp, c.LL.xp), std::min(c.LL.yp, c.LR.yp)});
    ExpectNear(p2, {std::max(c.UL.xp, c.LL.xp), std::max(c.LL.yp, c.LR.yp)});

    double dist = -1;
    Pnt foot;
    int index = 0;
    // After a quarter turn the baseline runs up the y axis and the top of the letters faces
    // smaller x, so height is measured along x.
    const double height = c.LL.xp - c.UL.xp;
    const Pnt mid = MidPnt(c.LL, c.LR);
    struct TCase
    {
        Pnt P;
        double Dist;
    };
    const TCase cases[] = {
        {{mid.xp - height / 2, mid.yp}, 0},                                         // inside
        {{mid.xp - height - 0.0005, mid.yp}, 0},                                    // just over the top
        {{mid.xp + 3, mid.yp}, 3},                                                  // below the baseline
        {{mid.xp - height - 2, mid.yp}, 2},                                         // above the top
    };
    for (const TCase &k : cases) {
        t.Find({}, k.P, dist, foot, index);
        EXPECT_NEAR(dist, k.Dist, 1e-9);
        // Wherever the text is hit, the point given back is its start.
        ExpectNear(foot, {0, 0});
    }
}

TEST_F(TextTest, ReplaceTextIsOneUndoStep)
{
    TOblOkn doc(QString(), 1);
    doc.Activate();
    TOblBufer &layer = *doc.GetBufer(1);
    for (const char *s : {"Болт М8", "ВИНТ м8 и м8", "гайка"})
        ASSERT_TRUE(AddText(layer, {}, {}, true, 0, 5, 1, 0, 2, {1, 2}, QString::fromUtf8(s)));
    TReplaceTextData data;
    data.FindText = QStringLiteral("м8");
    data.ReplaceText = QStringLiteral("M10");
    data.ReplacedObjects = {roText};
    // The document keeps ownership of the undo buffer; the data only points to it.
    data.Undo = doc.OblOtkat.get();

    // Finding only reports.
    EXPECT_FALSE(layer.ReplaceText(data, false));
    // Results count texts, not hits: the second text holds the word twice but gives one result.
    // Letter case is ignored.
    ASSERT_EQ(data.ReplaceCount(), 2);
    EXPECT_EQ(data.Results(1).New, "ВИНТ M10 и M10");
    EXPECT_EQ(doc.OblOtkat->Count(), 0);

    data.NewFind();
    data.FindText = QStringLiteral("М8");
    data.ReplaceText = QStringLiteral("M10");
    EXPECT_TRUE(layer.ReplaceText(data, true));
    ASSERT_EQ(layer.Count(), 3);
    // Fetches the element anew at each call, so it shows what is in the slot after a replace or an
    // undo.
    const auto text = [&](int i) { return static_cast<TText *>(layer.Items(i))->Tte; };
    EXPECT_EQ(text(0).txt, "Болт M10");
    EXPECT_EQ(text(1).txt, "ВИНТ M10 и M10");
    EXPECT_EQ(text(1).zerk, 0);
    EXPECT_TRUE(text(1).Italic);
    EXPECT_EQ(text(2).txt, "гайка");
    // Each changed text has its own entry, so two Get calls are needed to bring both back.
    EXPECT_EQ(doc.OblOtkat->Count(), 2);
    doc.OblOtkat->Get();
    doc.OblOtkat->Get();
    EXPECT_EQ(text(0).txt, "Болт М8");
    EXPECT_EQ(text(1).txt, "ВИНТ м8 и м8");

    // No find text, or texts not asked for: nothing.
    data.NewFind();
    EXPECT_FALSE(layer.ReplaceText(data, true));
    // The letter does occur in the third text, so only the choice of groups keeps it from being
    // found.
    data.FindText = QStringLiteral("г");
    data.ReplacedObjects = {roShtamp};
    EXPECT_FALSE(layer.ReplaceText(data, true));
    EXPECT_EQ(data.ReplaceCount(), 0);
}

TEST_F(TextTest, SavesTheTextRecordOfEachVersion)
{
    TText t(TPColor{0x00112233, true});
    StrTxtNew &s = t.Tte;
    // Doesn't match the two characters of the text: the record must carry the stored count as it
    // is.
    s.kolsim = 3;
    s.zerk = -1;
    s.gde_tp = 2;
    s.nakstr = 0.5;
    s.hsim = 3.5;
    s.sug = 1.25;
    s.tp = {1, 2};
    s.tk = {3, 4};
    s.dlina = 6.5;
    s.txt = QStringLiteral("⌀5");
    s.FontName = QStringLiteral("GostVorta");
    s.Italic = true;
    auto head = [](TBytes &b) {
        b.U16(25).I32(83).I32(0x00112233).U8(1).U16(3).I16(-1).U8(2);
        return &b;
    };
    auto tail = [](TBytes &b) { b.F64(0.5).F64(3.5).F64(1.25).Pt(1, 2).Pt(3, 4).F64(6.5); };
    TBytes v100;
    tail(*head(v100));
    // Version 100 ends with the text, the italic flag and the font name; version 81 has a fixed
    // field of 255 bytes for the text and neither of the others.
    v100.Utf8(QStringLiteral("⌀5")).U8(1).Utf8(QStringLiteral("GostVorta"));
    TBytes v81;
    head(v81)->I16(75);
    tail(v81);
    const QByteArray old = UnicodeToOldText(QStringLiteral("⌀5")).toLatin1();
    // The diameter sign has no Latin-1 character, so the old form spells it as an escape before
    // the 5.
    ASSERT_EQ(old, "\\295");
    v81.Fixed(255, old);
    for (const auto &[version, want] : {std::pair{100, v100.B}, std::pair{81, v81.B}}) {
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        t.SaveToFile(w, version);
        EXPECT_EQ(ms.ToByteArray().toHex(), want.toHex()) << version;
    }
}

} // namespace
