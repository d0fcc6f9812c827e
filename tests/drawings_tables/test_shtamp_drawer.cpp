// The title-block drawer: the drawn sheet frame's cells, the furniture title
// block (the file the build writes and fixtures of our own), user blocks with
// "%n-w" fields, and the free drawing area of the sheet.
#include "PanelDrawersTestSupport.h"

#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStamp.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsShtamp.h"
#include "furniture/FurnArticles.h"

#include <QFile>

#include <cmath>
#include <functional>

// Holds the path as UTF-8 bytes. The declaration stands outside the unnamed namespace and says
// extern because a const array at namespace scope has internal linkage otherwise, and then the
// definition in another unit would not link.
extern const char MebStampFile[];

using namespace drawings;

namespace {

// One text to put into a fixture fragment, filled by brace lists in field order, so new fields
// belong at the end. Values left out keep their defaults: {"T"} is a text at 0, 0 with factor 1.
struct TShtampFixtureText
{
    QString Text;
    double X = 0, Y = 0;
    // Does not move the text when it is placed: X is the left end for 0 and for 1 alike. It
    // matters when the drawer swaps the text, as with 1 the middle stays put.
    uint8_t Anchor = 0;
    double Factor = 1;
};

// The texts of a layer, blocks walked, in order.
void ShtampCollectTexts(const TOblBufer &B, std::vector<const TText *> &Out)
{
    // Depth first: the texts of a nested block come out at the block's own place among its
    // neighbours. The tests pick texts by index, so this order is part of what they check.
    for (int i = 0; i < B.Count(); ++i) {
        const TElement *e = B.Items(i);
        if (e->nom == ekText)
            Out.push_back(static_cast<const TText *>(e));
        else if (const TOblBufer *nested = e->NestedBufer())
            ShtampCollectTexts(*nested, Out);
    }
}

// The pointers lead into B and own nothing. Collect them again after each draw or Clear, as the
// elements behind them may be gone.
std::vector<const TText *> ShtampTexts(const TOblBufer &B)
{
    std::vector<const TText *> r;
    ShtampCollectTexts(B, r);
    return r;
}

// Width of a placed text on paper, millimetres.
double ShtampPaperWidth(const TText &T)
{
    // The length from start point to end point is in drawing units and mstb turns it into
    // millimetres: 80 units at 0.5 are 40 mm. Call it while mstb still has the value the text was
    // drawn with.
    return std::hypot(T.Tte.tk.xp - T.Tte.tp.xp, T.Tte.tk.yp - T.Tte.tp.yp) * DraftState().mstb;
}

} // namespace

// Gives each test a drawer with a product, an order count of 3 and sheet settings with known
// values, but no panel. Tests that draw a panel call PanelObj first; the assembly tests do without
// it and rely on FurnInfo.
class ShtampDrawerTest : public PanelDrawersTest
{
protected:
    ShtampDrawerTest()
    {
        // The drawer gets this same plain pointer below, and the fixture does not delete it.
        Article = TObject3D::CreateOwned<TFurnArticle>(FDesigner.Model());
        Article->SetName(QStringLiteral("Шкаф"));
        Article->SetOrderName(QStringLiteral("Заказ 7"));
        Article->SetCode(QStringLiteral("K-12"));
        TCrDrawingShtamp &s = Shtamp();
        // Five different names, so that a value put into the wrong signature cell or field shows
        // up in the comparisons.
        s.ValRazrab = QStringLiteral("Иванов");
        s.ValProveril = QStringLiteral("Петров");
        s.ValT_Kontr = QStringLiteral("Сидоров");
        s.ValN_Kontr = QStringLiteral("Орлов");
        s.ValUtv = QStringLiteral("Козлов");
        s.ValFirm = QStringLiteral("Мебель");
        s.MashFormat = 4;
        s.MashKratn = 1;
        // %P gives the position padded to three digits and %N the name. Position 12 of the panel
        // below becomes "012-Боковина", with just the first line of its name, and an assembly
        // becomes "000-СБ".
        Params().ActiveSet()->Drawing->FormatNameStamp = QStringLiteral("%P-%N");
        Params().ActiveSet()->Drawing->FormatNameAssembly = QStringLiteral("%P-%N");
        Drawer.FurnInfo = Article;
        Drawer.CountInZakaz = 3;
    }
    // The temporary buffer is shared by all drawing code and outlives the fixture, so it is
    // emptied here for the next test.
    ~ShtampDrawerTest() override { TempBufer().AllClear(); }

    TCrDrawingShtamp &Shtamp() { return *Params().ActiveSet()->Shtamp; }

    // A panel with position 12 of a two-line material, drawn twice.
    TDrawingObj &PanelObj(bool Facing = false)
    {
        // The line breaks matter. The name has two lines, of which the designation takes the
        // first. In the material "\r" parts the name from the article, which gives "ЛДСП Дуб
        // (Артикул ART-77)" in the cells and "ART-77" alone in field 15.
        TFurnPanel *p = Panel();
        p->SetName(QStringLiteral("Боковина\nлевая"));
        p->SetArtPos(QStringLiteral("12"));
        p->SetMaterialName(QStringLiteral("ЛДСП Дуб\rART-77"));
        // A facing makes the drawer write "(облицована пласть)"; without one that text of the
        // fragment is left as it was.
        if (Facing)
            p->Plastics().Add()->SetMaterial(QStringLiteral("Пластик"));
        // The fixture owns the object and the drawer has a plain pointer to it. A second call
        // frees the first object, which is why DrawingObj is set again right after.
        FObj = std::make_unique<TDrawingObj>(p);
        // Multiplied by the order count of 3 this gives the 6 expected in the quantity cells.
        FObj->Count = 2;
        Drawer.DrawingObj = FObj.get();
        return *FObj;
    }

    // A fragment file in the program folder: Fill adds to the layer written.
    QString WriteFragment(const QString &Name, const std::function<void(TOblBufer &)> &Fill, Pnt Base = {})
    {
        TDraftState &s = DraftState();
        // The fragment is written at scale 1, so that its coordinates are millimetres whatever
        // scale the test uses. The scopes put the old values back on return.
        TDraftValueScope<double> scale(s.mstb, 1.0);
        TDraftValueScope<Pnt> base(s.KomPoints[3], Base);
        // Giving OutBufer its own value changes nothing now; the scope is there to restore the
        // pointer if Fill or the writer moves it.
        TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
        TOblBufer b(1);
        Fill(b);
        // Plain joining of strings, so the program folder must end with a separator. The result is
        // a full path; tests of the furniture block cut it down to the file name.
        const QString file = FSettings.Program + Name;
        TRWFiles::WriteFrgToFile(b, file);
        return file;
    }

    // Returns void because ASSERT_TRUE needs that, and a failure leaves this function but not its
    // caller. The size 5 has to agree with the 5 given to TextWidthMstb where tests work out
    // expected widths.
    static void Text(TOblBufer &B, const TShtampFixtureText &T)
    {
        ASSERT_TRUE(AddText(B, TPColor{}, QString(), false, 0, 5, T.Factor, T.Anchor, 0, Pnt{T.X, T.Y}, T.Text));
    }

    // A "mebstamp" block of these texts, then a line.
    QString WriteMebStamp(const QString &Name, int Texts, const QString &BlockName = QStringLiteral("MebStamp"),
                          bool LineAt5 = false)
    {
        return WriteFragment(Name, [&](TOblBufer &B) {
            TBlock *block = AddBlock(B, BlockName, false);
            for (int i = 0; i < Texts; ++i) {
                // The line takes the place of text number 5. With Texts at 8 the block still has
                // seven texts, T0 to T4, T6 and T7, so it can be refused for the line's position
                // but not for a lack of texts.
                if (LineAt5 && i == 5)
                    AddLin(&block->Structur, TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
                else
                    Text(block->Structur, {QStringLiteral("T%1").arg(i), 10.0 * i, 0, 1});
            }
        });
    }

    TShtampDrawer Drawer;
    TFurnArticle *Article = nullptr;
    std::unique_ptr<TDrawingObj> FObj;
    // Drawing is switched off for the life of the fixture, so the tests work on the buffers alone.
    // Both scopes are declared last and so are undone first, before the drawer and its object go.
    TDraftValueScope<bool> FOff{DraftState().DrawOff, true};
    TDraftValueScope<TOblBufer *> FOut{DraftState().OutBufer, DraftState().OutBufer};
};

// ---------------------------------------------------------------------------
// The free drawing area

TEST_F(ShtampDrawerTest, DrawingAreaByKindFormatAndSheet)
{
    struct TCase
    {
        TShtampType Type;
        int Format, Kratn;
        bool Horiz, WriteToGabarits;
        int ListIndex;
        double Mstb;
        TBoundRect2P Area;
    };
    // The frame leaves 25 mm at the left, 10 at the right, 24 at the top and 65 at the bottom, or
    // 25 at the bottom from the second sheet on. All of it is divided by the scale: A3 landscape
    // is 420 x 297 mm, less the margins 410 and 273, and at 0.5 that makes 820 and 546. A multiple
    // repeats the 210 mm side: 3 x 210 - 10 = 620.
    const TCase cases[] = {
        {shtNone, 0, 1, false, false, 1, 1, {0, 0, 210, 297}},
        {shtMebShtamp, 0, 1, false, false, 1, 0.5, {0, 0, 420, 594}},
        {shtA4, 4, 1, false, false, 1, 1, {25, 65, 200, 273}},
        {shtA4, 4, 1, false, false, 2, 1, {25, 25, 200, 273}},
        {shtA4, 4, 1, true, false, 1, 1, {25, 65, 287, 186}},
        {shtA4, 3, 1, true, false, 1, 0.5, {50, 130, 820, 546}},
        {shtA4, 0, 1, true, false, 1, 1, {25, 65, 1179, 817}},
        {shtA4, 4, 3, true, false, 1, 1, {25, 65, 620, 273}},
        // Formats beyond A0..A4 are A4; a multiple below 1 is 1, above 255 is 255.
        {shtA4, 9, 1, false, false, 1, 1, {25, 65, 200, 273}},
        {shtA4, -1, 0, false, false, 1, 1, {25, 65, 200, 273}},
        {shtA4, 4, 300, true, false, 1, 1, {25, 65, 210 * 255 - 10, 273}},
        {shtUser, 0, 1, false, true, 1, 0.5, {60, 140, 390, 540}},
        {shtUser, 0, 1, false, false, 1, 1, {0, 0, 210, 297}},
    };
    for (const TCase &c : cases) {
        TCrDrawingShtamp &s = Shtamp();
        s.ShtampType = c.Type;
        s.MashFormat = c.Format;
        s.MashKratn = c.Kratn;
        s.MashOrientHoriz = c.Horiz;
        s.WriteToGabarits = c.WriteToGabarits;
        // These corners are in millimetres and are set for every case, but they count just for the
        // user block with WriteToGabarits on: 30, 70 at scale 0.5 gives 60, 140. With the flag off
        // the area is the whole 210 x 297 sheet.
        s.Gab1X = 30, s.Gab1Y = 70, s.Gab2X = 195, s.Gab2Y = 270;
        Drawer.ListIndex = c.ListIndex;
        DraftState().mstb = c.Mstb;
        const TBoundRect2P r = Drawer.GetGabarits();
        SCOPED_TRACE(testing::Message() << int(c.Type) << " format " << c.Format << " x" << c.Kratn);
        EXPECT_DOUBLE_EQ(r.BottomLeft.xp, c.Area.BottomLeft.xp);
        EXPECT_DOUBLE_EQ(r.BottomLeft.yp, c.Area.BottomLeft.yp);
        EXPECT_DOUBLE_EQ(r.TopRight.xp, c.Area.TopRight.xp);
        EXPECT_DOUBLE_EQ(r.TopRight.yp, c.Area.TopRight.yp);
    }
}

// ---------------------------------------------------------------------------
// The drawn sheet frame

TEST_F(ShtampDrawerTest, FirstSheetFillsTheCellsOfLayoutOne)
{
    PanelObj();
    TOblOkn doc(QString(), 1);
    // Shown as "1:5" in the scale cell, as 1 / 0.2 = 5. The drawer has to leave the value as it
    // found it.
    DraftState().mstb = 0.2;
    Shtamp().MashFormat = 12;   // read as A4
    Shtamp().MashKratn = 0;     // read as 1
    Drawer.ListCount = 3;
    ASSERT_TRUE(Drawer.DrawShtampA4(doc));

    EXPECT_EQ(DraftState().mstb, 0.2);
    // The frame goes into view 0, yet the document's current view must stay the one it was.
    EXPECT_EQ(doc.Vtekwid, 1);
    const TListStamp &list = *doc.ListStampOkn;
    // A fatal check, since the cells below are read by number and a shorter list would be read
    // past its end.
    ASSERT_EQ(list.Count(), 65);
    EXPECT_EQ(list.Nomf, 4);
    EXPECT_EQ(list.Kratf, 1);
    // 1 stands for portrait here and 0 for landscape, the reverse of MashOrientHoriz.
    EXPECT_EQ(list.Orienf, 1);
    EXPECT_FALSE(list.wsp_graf);
    const struct
    {
        int Cell;
        const char *Title;
        QString Value;
    } cells[] = {
        {31, "Масштаб", "1:5"},          {20, "Лист", "1"},
        {22, "Листов", "3"},             {33, "Разработал", "Иванов"},
        {24, "Проверил", "Петров"},      {15, "Т. контроль", "Сидоров"},
        {7, "Н. контроль", "Орлов"},     {1, "Утвердил", "Козлов"},
        {5, "Индекс предприятия", "Мебель"}, {4, "Материал", "ЛДСП Дуб (Артикул ART-77)"},
        {18, "Наименование детали", "Боковина\nлевая"}, {54, "Номер детали", "012-"},
    };
    // The designation cell 54 holds "012-" without the name, unlike the furniture block's
    // "012-Боковина"; here the name has cell 18 to itself.
    for (const auto &c : cells) {
        EXPECT_EQ(list.Items(c.Cell).fics_txt, QString::fromUtf8(c.Title)) << c.Cell;
        EXPECT_EQ(list.Items(c.Cell).s[0], c.Value) << c.Cell;
    }
    EXPECT_EQ(list.Items(14).fics_txt, QStringLiteral("Т.контр"));

    // The empty title block of portrait A4 went into the sheet's view 0.
    const TOblBufer &layer = *doc.Items(0)->Items(1);
    ASSERT_EQ(layer.Count(), 1);
    ASSERT_EQ(layer.Items(0)->nom, ekStamp);
    const auto &stamp = static_cast<const TStamp &>(*layer.Items(0));
    EXPECT_EQ(stamp.Width, 210);
    EXPECT_EQ(stamp.Height, 297);
    EXPECT_GT(stamp.Structur.Count(), 0);
}

TEST_F(ShtampDrawerTest, LaterSheetsAndAssembliesUseTheirCells)
{
    TOblOkn doc(QString(), 1);
    Shtamp().MashOrientHoriz = true;
    Shtamp().MashKratn = 3;
    Drawer.IsAssembly = true;
    Drawer.ListIndex = 2;
    Drawer.ListCount = 3;
    Drawer.DrawShtampA4(doc);
    const TListStamp &later = *doc.ListStampOkn;
    // Later sheets have a smaller layout of 18 cells with numbers of its own: the designation is
    // in cell 5 here but in cell 54 on the first sheet.
    ASSERT_EQ(later.Count(), 18);
    EXPECT_EQ(later.Items(6).fics_txt, QStringLiteral("Лист"));
    EXPECT_EQ(later.Items(6).s[0], QStringLiteral("2"));
    EXPECT_EQ(later.Items(5).s[0], QStringLiteral("000-СБ"));
    EXPECT_EQ(later.Orienf, 0);
    const auto &stamp = static_cast<const TStamp &>(*doc.Items(0)->Items(1)->Items(0));
    // Three A4 widths side by side: 3 x 210 = 630, with the height still 297.
    EXPECT_EQ(stamp.Width, 630);
    EXPECT_EQ(stamp.Height, 297);

    // Back to the first sheet in the same document. The reference "later" is read again after this
    // call, so DrawShtampA4 must refill the list in place and not put a new one there.
    Drawer.ListIndex = 1;
    Drawer.DrawShtampA4(doc);
    // The product with its code, as the furniture title block names it.
    EXPECT_EQ(later.Items(18).s[0], QStringLiteral("Шкаф K-12"));
    EXPECT_EQ(later.Items(18).s[1], QStringLiteral("Сборочный чертеж"));
    EXPECT_EQ(later.Items(54).s[0], QStringLiteral("000-СБ"));
    EXPECT_TRUE(later.Items(4).s[0].isEmpty());
}

// ---------------------------------------------------------------------------
// The furniture title block

TEST_F(ShtampDrawerTest, BuiltFurnitureBlockIsFilledAndScaledToTheSheet)
{
    // QFile::copy does not overwrite, so this also needs a program folder without a MebStamp.frw.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(MebStampFile), FSettings.Program + "MebStamp.frw"));
    PanelObj(true);
    Drawer.ShtampFile = QStringLiteral("MebStamp.frw");
    AddLin(&Drawer.OblBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {1, 1}});   // cleared first
    DraftState().mstb = 0.5;
    ASSERT_TRUE(Drawer.DrawShtampMebel());

    EXPECT_EQ(DraftState().mstb, 0.5);
    EXPECT_EQ(TempBufer().Count(), 0);
    const TOblBufer &out = Drawer.OblBufer();
    // One element, the block: the line added above is gone. The assembly version keeps such a
    // line, and its test expects two.
    ASSERT_EQ(out.Count(), 1);
    ASSERT_EQ(out.Items(0)->nom, ekBlock);
    EXPECT_EQ(out.Items(0)->BlockName(), QStringLiteral("mebstamp"));
    const std::vector<const TText *> texts = ShtampTexts(out);
    ASSERT_GE(texts.size(), 7u);
    const QString expected[] = {"012-Боковина", "Боковина\nлевая", "(облицована пласть)",
                                "ЛДСП Дуб (Артикул ART-77)", "2", "6", "Иванов"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(texts[size_t(i)]->Tte.txt, expected[i]) << i;
    // The block keeps its 185 x 40 mm on paper: twice that in drawing units.
    const TBoundRect2P box = Drawer.Gabarits();
    EXPECT_NEAR(box.Width(), 370, 1e-6);
    EXPECT_NEAR(box.Height(), 80, 1e-6);
    EXPECT_NEAR(box.BottomLeft.xp, 0, 1e-6);
    EXPECT_NEAR(box.BottomLeft.yp, 0, 1e-6);
    // The designation is centred in the middle column (53..149 mm).
    EXPECT_NEAR((texts[0]->Tte.tp.xp + texts[0]->Tte.tk.xp) / 2 * 0.5, 101, 1e-6);
}

TEST_F(ShtampDrawerTest, LongCellTextsAreNarrowedToTheirCell)
{
    WriteMebStamp(QStringLiteral("M.frw"), 7);
    PanelObj();
    // Sixty wide letters cannot fit the name cell, which is 149 - 53 = 96 mm wide, so the text
    // must come out at exactly 96 with a width factor below 1.
    FObj->Obj()->SetName(QString(60, QChar(u'Ш')));
    Drawer.ShtampFile = QStringLiteral("M.frw");
    ASSERT_TRUE(Drawer.DrawShtampMebel());
    const std::vector<const TText *> texts = ShtampTexts(Drawer.OblBufer());
    ASSERT_GE(texts.size(), 7u);
    EXPECT_NEAR(ShtampPaperWidth(*texts[1]), 96, 1e-6);
    EXPECT_LT(texts[1]->Tte.sug, 1);
    // The middle stays where the fragment's text "T1" from x 10 had it.
    const double middle = 10 + TextWidthMstb({}, false, QStringLiteral("T1"), 5, 1) / 2;
    EXPECT_NEAR((texts[1]->Tte.tp.xp + texts[1]->Tte.tk.xp) / 2, middle, 1e-6);
    // No facing: the fragment's text stays.
    EXPECT_EQ(texts[2]->Tte.txt, QStringLiteral("T2"));
}

TEST_F(ShtampDrawerTest, UnusableFurnitureBlocksDrawNothing)
{
    PanelObj();
    const struct
    {
        const char *Why;
        std::function<QString()> Make;
    } cases[] = {
        {"missing file", [] { return QStringLiteral("none.frw"); }},
        {"other block", [this] { return WriteMebStamp("a.frw", 7, QStringLiteral("stamp")); }},
        {"five texts", [this] { return WriteMebStamp("b.frw", 5); }},
        {"a line among the seven", [this] { return WriteMebStamp("c.frw", 8, QStringLiteral("mebstamp"), true); }},
        {"no block", [this] { return WriteFragment("d.frw", [](TOblBufer &B) { Text(B, {QStringLiteral("T")}); }); }},
    };
    // Each case starts with one line in the buffer, and it must still be there after both calls: a
    // refusal may not clear the layer, change the scale or leave parts in the temporary buffer.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Why);
        // The folder is cut off so that the drawer has to look in the program folder itself.
        Drawer.ShtampFile = QFileInfo(c.Make()).fileName();
        Drawer.Clear();
        AddLin(&Drawer.OblBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {1, 1}});
        DraftState().mstb = 0.25;
        EXPECT_FALSE(Drawer.DrawShtampMebel());
        EXPECT_FALSE(Drawer.DrawShtampMebelAssembly());
        EXPECT_EQ(Drawer.OblBufer().Count(), 1);
        EXPECT_EQ(DraftState().mstb, 0.25);
        EXPECT_EQ(TempBufer().Count(), 0);
    }
    // Without the object or the product there is nothing to fill.
    Drawer.ShtampFile = QFileInfo(WriteMebStamp("ok.frw", 7)).fileName();
    // The file named above is a usable one, so the refusals come from the missing product. It
    // stays null from here on, so checks that need a product belong above.
    Drawer.FurnInfo = nullptr;
    EXPECT_FALSE(Drawer.DrawShtampMebel());
    EXPECT_FALSE(Drawer.DrawShtampMebelAssembly());
    EXPECT_FALSE(Drawer.DrawShtampUser());
}

// The assembly's title block keeps the layer and the fragment's texts that
// it does not fill; its name cell names the product with its code (or
// alone when it has none), never the fragment's placeholder.
TEST_F(ShtampDrawerTest, AssemblyBlockNamesTheProductAndKeepsTheLayer)
{
    Drawer.ShtampFile = QFileInfo(WriteMebStamp("m.frw", 7)).fileName();
    for (const char *code : {"K-12", ""}) {
        SCOPED_TRACE(code);
        Article->SetCode(QString::fromUtf8(code));
        Drawer.Clear();
        AddLin(&Drawer.OblBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {1, 1}});
        ASSERT_TRUE(Drawer.DrawShtampMebelAssembly());
        ASSERT_EQ(Drawer.OblBufer().Count(), 2);
        const std::vector<const TText *> texts = ShtampTexts(Drawer.OblBufer());
        const QString name = *code ? QStringLiteral("Шкаф K-12") : QStringLiteral("Шкаф");
        // "T2" and "T4" are the fragment's own texts, the facing and material places of a panel's
        // block. The "3" is the order count alone, as an assembly has no count of its own to
        // multiply it by.
        const QString expected[] = {"000-СБ", name, "T2", "Сборочный чертеж", "T4", "3", "Иванов"};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(texts[size_t(i)]->Tte.txt, expected[i]) << i;
    }
}

// ---------------------------------------------------------------------------
// User blocks

TEST_F(ShtampDrawerTest, UserFieldsTakeTheirWidthsAndCodes)
{
    Article->SetName(QString(40, QChar(u'Ж')));
    PanelObj();
    // Field 16 is the product name. A width of 40 narrows it to 40 mm, while 0 or a width that is
    // no number leaves it at full width. Without a width, with a negative one, or with a field
    // number that is 0, unknown or no number, the text is not a field and stays as written.
    const TShtampFixtureText fields[] = {
        {"%16-40", 0, 0, 0},     {"%16-0", 0, 10, 0},     {"%16-abc", 0, 20, 0},  {"%16", 0, 30, 0},
        {"%0-10", 0, 40, 0},     {"%16--5", 0, 50, 0},    {"%99-5", 0, 60, 0},    {"%x-5", 0, 70, 0},
        {"%16-40", 100, 80, 1, 0.8},
    };
    Drawer.ShtampFile = WriteFragment("U.frw", [&](TOblBufer &B) {
        // Makes -10, -10 the lower left corner of the fragment. The drawer moves that corner to 0,
        // 0, so the texts shift by a known 10 mm.
        AddLin(&B, TPColor{}, 1, 0, 0, 0, LIN{{-10, -10}, {-9, -10}});
        TBlock *block = AddBlock(B, QStringLiteral("fields"), false);
        for (const TShtampFixtureText &t : fields)
            Text(block->Structur, t);
    });
    DraftState().mstb = 0.5;
    ASSERT_TRUE(Drawer.DrawShtampUser());
    const std::vector<const TText *> t = ShtampTexts(Drawer.OblBufer());
    ASSERT_EQ(t.size(), std::size(fields));
    // The product name's natural width in millimetres. The check after it makes sure that
    // narrowing to 40 is really needed; with a shorter name the widths would prove nothing.
    const double full = TextWidthMstb({}, false, Article->Name(), 5, 1) * 0.5;
    ASSERT_GT(full, 40);
    EXPECT_NEAR(ShtampPaperWidth(*t[0]), 40, 1e-6);
    EXPECT_NEAR(ShtampPaperWidth(*t[1]), full, 1e-6);
    EXPECT_NEAR(ShtampPaperWidth(*t[2]), full, 1e-6);
    for (int i : {0, 1, 2, 8})
        EXPECT_EQ(t[size_t(i)]->Tte.txt, Article->Name()) << i;
    for (int i : {3, 4, 5, 6, 7})
        EXPECT_EQ(t[size_t(i)]->Tte.txt, fields[i].Text) << i;
    // A narrowed text of another width factor is exactly as wide too, and a
    // field anchored at its middle keeps that middle.
    EXPECT_NEAR(ShtampPaperWidth(*t[8]), 40, 1e-6);
    // Worked out in millimetres, then divided by the scale. The text starts at 100, the shift
    // makes that 110, and half the width of the placeholder "%16-40" leads to its middle. The
    // width is the placeholder's, not the name's, since that is the middle to keep.
    const double before = (110 + TextWidthMstb({}, false, QStringLiteral("%16-40"), 5, 0.8) * 0.5 / 2) / 0.5;
    EXPECT_NEAR((t[8]->Tte.tp.xp + t[8]->Tte.tk.xp) / 2, before, 1e-6);
}

TEST_F(ShtampDrawerTest, UserFieldValues)
{
    PanelObj(true);
    // Not a real rectangle: the two corners carry two sizes of the part, 600 x 400 for field 9 and
    // 584 x 400 for field 10.
    Drawer.ObjGabs = TBoundRect2P(600, 400, 584, 400);
    Drawer.ListIndex = 2;
    Drawer.ListCount = 5;
    // A field that has no meaning for an assembly becomes a single blank, so that its code does
    // not show on the sheet.
    const struct
    {
        int Field;
        QString Object;
        QString Assembly;
    } cases[] = {
        {1, "Заказ 7", "Заказ 7"},
        {2, "012-Боковина", "000-СБ"},
        {3, "ЛДСП Дуб (Артикул ART-77)", "Сборочный чертеж"},
        {4, "2", " "},
        {5, "6", "3"},
        {6, "Иванов", "Иванов"},
        {8, "Боковина\nлевая", " "},
        {9, "600x400", " "},
        {10, "584x400", " "},
        {11, "(облицована пласть)", " "},
        {12, "0.5", "0.5"},
        {13, "Заказ 7", "Заказ 7"},
        {14, "K-12", "K-12"},
        {15, "ART-77", "ART-77"},
        {16, "Шкаф", "Шкаф"},
        {17, "12", " "},
        {18, "2", "2"},
        {19, "5", "5"},
        {20, "Петров", "Петров"},
        {21, "Сидоров", "Сидоров"},
        {22, "Орлов", "Орлов"},
        {23, "Козлов", "Козлов"},
        {24, "Мебель", "Мебель"},
    };
    Drawer.ShtampFile = WriteFragment("V.frw", [&](TOblBufer &B) {
        // arg replaces the "%1" and leaves the first percent sign, so field 9 becomes "%9-0". The
        // 0 asks for no narrowing. The texts lie directly in the layer, which shows that fields
        // are found outside blocks too.
        for (const auto &c : cases)
            Text(B, {QStringLiteral("%%1-0").arg(c.Field), 0, 10.0 * c.Field});
    });
    DraftState().mstb = 0.5;
    for (bool assembly : {false, true}) {
        Drawer.IsAssembly = assembly;
        Drawer.Clear();
        ASSERT_TRUE(Drawer.DrawShtampUser());
        const std::vector<const TText *> t = ShtampTexts(Drawer.OblBufer());
        ASSERT_EQ(t.size(), std::size(cases));
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_EQ(t[i]->Tte.txt, assembly ? cases[i].Assembly : cases[i].Object)
                << "field " << cases[i].Field << (assembly ? " assembly" : "");
    }
    // The scale field of a block drawn at full size, and sizes in the
    // texture's order.
    Drawer.IsAssembly = false;
    // This is the drawer's own flag, set apart from the one in the sheet settings. It changes the
    // scale field from "0.5" to "1:2".
    Drawer.WriteToGabarits = true;
    Drawer.TextureOrient = FurnEnums::ftoVertical;
    Drawer.Clear();
    ASSERT_TRUE(Drawer.DrawShtampUser());
    const std::vector<const TText *> t = ShtampTexts(Drawer.OblBufer());
    // Indexes are not field numbers: the table goes from 6 to 8, so t[7] is field 9 and t[10] is
    // field 12. A vertical texture swaps 600x400 to 400x600.
    EXPECT_EQ(t[7]->Tte.txt, QStringLiteral("400x600"));
    EXPECT_EQ(t[10]->Tte.txt, QStringLiteral("1:2"));
}

TEST_F(ShtampDrawerTest, UserBlockScaleFollowsWriteToGabarits)
{
    const QString file = WriteFragment("W.frw", [](TOblBufer &B) {
        AddLin(&B, TPColor{}, 1, 0, 0, 0, LIN{{10, 20}, {50, 20}});
        AddLin(&B, TPColor{}, 1, 0, 0, 0, LIN{{10, 20}, {10, 30}});
    });
    Drawer.ShtampFile = file;   // with its folder: taken as it is
    // The fragment is 40 mm wide, from x 10 to 50. With the flag off it keeps that size on paper,
    // 40 / 0.25 = 160 drawing units; with it on it stays 40 units. Either way its corner at 10, 20
    // moves to 0, 0.
    for (const auto &[full, width] : {std::pair{false, 160.0}, std::pair{true, 40.0}}) {
        Drawer.WriteToGabarits = full;
        Drawer.Clear();
        DraftState().mstb = 0.25;
        ASSERT_TRUE(Drawer.DrawShtampUser());
        EXPECT_EQ(DraftState().mstb, 0.25);
        const TBoundRect2P box = Drawer.Gabarits();
        EXPECT_NEAR(box.BottomLeft.xp, 0, 1e-9) << full;
        EXPECT_NEAR(box.BottomLeft.yp, 0, 1e-9) << full;
        EXPECT_NEAR(box.Width(), width, 1e-9) << full;
    }
    // An empty or missing user block gives nothing.
    Drawer.ShtampFile = WriteFragment("E.frw", [](TOblBufer &) {});
    EXPECT_FALSE(Drawer.DrawShtampUser());
    Drawer.ShtampFile = FSettings.Program + "none.frw";
    EXPECT_FALSE(Drawer.DrawShtampUser());
    // WriteFragment worked at scale 1 since the loop, so this also shows that its scope gave the
    // 0.25 back.
    EXPECT_EQ(DraftState().mstb, 0.25);
}
