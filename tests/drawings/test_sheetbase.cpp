// The sheet base (build order, fitting into the format, title block choice,
// operations table) and the specification sheets with their printing.
#include "DrawingsTestSupport.h"
#include "FakeSheetWindows.h"
#include "NullDialogs.h"

#include "drawings/DrawingsCustomDrawing.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsSpecificSheet.h"
#include "editing/ChildForm.h"
#include "tools/DrawingsCompanion.h"

#include "core/LibManager.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VtReaderWriter.h"
#include "core/XBSFormat.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/typeText.h"
#include "platform/Classes.h"

#include <QDir>

#include <functional>
#include <map>
#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace drawings;

namespace {

// A sheet whose content is one W x H rectangle at (100, 100) in drawing units
// with a text, a nested text and a dimension, and whose format area is given.
class TBoxSheet : public TCustomDrawing
{
public:
    TBoxSheet(double AW, double AH, const TBoundRect2P &AArea, double AMstb = 1)
        : TCustomDrawing(nullptr), W(AW), H(AH), Area(AArea), Mstb(AMstb)
    {
    }
    double W, H;
    TBoundRect2P Area;
    double Mstb;
    bool Assembly = false;
    int AfterPlaceCalls = 0;

    TBoundRect2P GetDrawingArea() override { return Area; }
    double CalcMstb() override { return Mstb; }
    void AfterPlace() override { ++AfterPlaceCalls; }
    bool IsAssemblySheet() const override { return Assembly; }
    using TCustomDrawing::PutShtampIntoView;
    void DrawViews() override
    {
        TOblBufer &layer = *OblOkn().TekBufer();
        const TPColor c{0, false};
        const double x = 100, y = 100;
        AddLin(&layer, c, 1, 0, 0, 0, LIN{Pnt{x, y}, Pnt{x + W, y}});
        AddLin(&layer, c, 1, 0, 0, 0, LIN{Pnt{x + W, y}, Pnt{x + W, y + H}});
        AddLin(&layer, c, 1, 0, 0, 0, LIN{Pnt{x + W, y + H}, Pnt{x, y + H}});
        AddLin(&layer, c, 1, 0, 0, 0, LIN{Pnt{x, y + H}, Pnt{x, y}});
        AddText(layer, c, QString(), false, 0, 4, 1, 0, 0, Pnt{x + 1, y + 1}, QStringLiteral("A"));
        TDraftValueScope<TOblBufer *> target(DraftState().OutBufer, DraftState().OutBufer);
        TBlock *block = AddBlock(layer, QStringLiteral("B"), false);
        AddText(block->Structur, c, QString(), false, 0, 6, 1, 0, 0, Pnt{x + 2, y + 2}, QStringLiteral("B"));
        auto razmer = std::make_unique<TRazmer>(c);
        razmer->strmm = 5;
        AddLin(&razmer->Structur, c, 1, 0, 0, 0, LIN{Pnt{x, y + 1}, Pnt{x + 1, y + 1}});
        layer.Add(std::move(razmer));
    }

    TOblBufer &Layer() const { return *OblOkn().Items(1)->Items(1); }
    TText &Text() const { return *dynamic_cast<TText *>(Layer().Items(4)); }
    TText &NestedText() const { return *dynamic_cast<TText *>(Layer().Items(5)->NestedBufer()->Items(0)); }
    TRazmer &Razmer() const { return *dynamic_cast<TRazmer *>(Layer().Items(6)); }
};

class SheetBaseTest : public DrawingsTest
{
protected:
    TCrDrawingShtamp &Shtamp() { return *Params().ActiveSet()->Shtamp; }
    // Drawing units of the document's content (view scale 1 here).
    TBoundRect2P Content(TCustomDrawing &Sheet) { return Sheet.GetContentGabarits(); }
};

void ExpectPnt(const Pnt &A, double X, double Y, const char *What)
{
    EXPECT_NEAR(A.xp, X, 1e-6) << What;
    EXPECT_NEAR(A.yp, Y, 1e-6) << What;
}

} // namespace

TEST_F(SheetBaseTest, OperationsColumnsAreAutomaticWithoutFormatFitting)
{
    const char *captions[] = {"№", "Наименование операции", "Ед. изм.", "Объем", "Трудоемкость", "Фамилия", "Подпись"};
    const double widths[] = {0, 77.5, 13, 17, 24, 21, 17};
    for (TShtampType type : {shtNone, shtMebShtamp, shtA4}) {
        Shtamp().ShtampType = type;
        TOutInfoFormatTablesOper format;
        format.Init();
        format.Init();   // refills, never appends
        ASSERT_EQ(format.Count(), 7);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(format.Item(i)->Caption(), QString::fromUtf8(captions[i]));
            EXPECT_EQ(format.Item(i)->Width(), type == shtA4 ? widths[i] : 0) << int(type) << " " << i;
        }
    }
}

// A sheet is built at the largest scale of the standard series not above
// the one asked for; a scale not above zero or no number builds at 1:1.
TEST(SheetBase, ScaleOfTheStandardSeries)
{
    struct Case
    {
        double In, Out;
    };
    for (const Case c : {Case{0.2, 0.2}, {0.12345, 0.1}, {300.0 / 800, 0.25}, {1.0 / 75, 1.0 / 75}, {0.25 - 1e-12, 0.25},
                         {1, 1}, {2.5, 2.5}, {3, 2.5}, {1.5, 1}, {1000, 100}, {0, 1}, {-0.5, 1}, {NAN, 1},
                         {INFINITY, 1}, {0.0004, 0.001}})
        EXPECT_DOUBLE_EQ(TCustomDrawing::SheetScale(c.In), c.Out) << c.In;
}

TEST_F(SheetBaseTest, FittingIntoTheFormat)
{
    Shtamp().ShtampType = shtA4;
    const TBoundRect2P area(10, 20, 410, 320);   // 400 x 300, centre (210, 170)

    // Exactly as wide and lower: not shrunk (the test is strict), centred.
    {
        TBoxSheet sheet(400, 100, area);
        sheet.DrawAction();
        EXPECT_EQ(sheet.OblOkn().Items(1)->MstbW, 1);
        EXPECT_EQ(sheet.Text().Tte.hsim, 4);
        EXPECT_EQ(sheet.Razmer().strmm, 5);
        const TBoundRect2P g = Content(sheet);
        EXPECT_NEAR(g.Width(), 400, 1e-6);
        ExpectPnt(g.Center(), 210, 170, "centred");
        EXPECT_EQ(sheet.AfterPlaceCalls, 1);
    }
    // Twice as wide, equally high: drawn again at 1:2, the scale of the
    // standard series at which it fits; texts and arrows, nested texts
    // included, keep their paper size.
    {
        TBoxSheet sheet(800, 300, area);
        sheet.DrawAction();
        EXPECT_DOUBLE_EQ(sheet.OblOkn().Items(1)->MstbW, 0.5);
        EXPECT_DOUBLE_EQ(sheet.Text().Tte.hsim, 4);
        EXPECT_DOUBLE_EQ(sheet.NestedText().Tte.hsim, 6);
        EXPECT_DOUBLE_EQ(sheet.Razmer().strmm, 5);
        const TBoundRect2P g = Content(sheet);
        EXPECT_NEAR(g.Width(), 400, 1e-6);
        EXPECT_NEAR(g.Height(), 150, 1e-6);
        ExpectPnt(g.Center(), 210, 170, "centred");
    }
    // A format of no size (nothing drawn) leaves the content at its scale.
    {
        TBoxSheet sheet(800, 300, TBoundRect2P());
        sheet.DrawAction();
        EXPECT_EQ(sheet.OblOkn().Items(1)->MstbW, 1);
        EXPECT_EQ(sheet.Text().Tte.hsim, 4);
    }
}

TEST_F(SheetBaseTest, ContentWithoutFittingGoesToTheOriginInDefaultModeOnly)
{
    Shtamp().ShtampType = shtMebShtamp;
    {
        TBoxSheet sheet(50, 30, TBoundRect2P(0, 0, 10, 10), 0.5);
        sheet.DrawAction();
        EXPECT_EQ(sheet.OblOkn().Items(1)->MstbW, 0.5);
        const TBoundRect2P g = Content(sheet);   // sheet units: half the drawing units
        ExpectPnt(g.BottomLeft, 0, 0, "origin");
        EXPECT_NEAR(g.Width(), 25, 1e-6);
    }
    for (TDrawingMode mode : {dmPreview, dmContourEditor}) {
        Params().SetMode(mode);
        TBoxSheet sheet(50, 30, TBoundRect2P(0, 0, 10, 10));
        sheet.DrawAction();
        ExpectPnt(Content(sheet).BottomLeft, 100, 100, "kept");
    }
    Params().SetMode(dmDefault);
    // A scale from CalcMstb not above 0 builds at 1.
    TBoxSheet sheet(50, 30, TBoundRect2P(), 0);
    sheet.DrawAction();
    EXPECT_EQ(sheet.OblOkn().Items(1)->MstbW, 1);
}

TEST_F(SheetBaseTest, EmptyViewsGiveTheZeroRectangleAndStayPut)
{
    Shtamp().ShtampType = shtA4;
    TBoxSheet sheet(0, 0, TBoundRect2P(0, 0, 100, 100));
    // The format view alone holds something: it does not count.
    AddLin(sheet.OblOkn().Items(0)->Items(1), TPColor{0, false}, 1, 0, 0, 0, LIN{Pnt{0, 0}, Pnt{500, 500}});
    sheet.OblOkn().AddWid(2);
    const TBoundRect2P g = sheet.GetContentGabarits();
    EXPECT_TRUE(g.Equals(TBoundRect2P()));
    sheet.FitToArea();
    sheet.PlaceInArea();
    EXPECT_EQ(sheet.OblOkn().Items(1)->MstbW, 1);
    EXPECT_EQ(sheet.OblOkn().Items(2)->MstbW, 2);
    Pnt a, b;
    sheet.OblOkn().Items(0)->Items(1)->GabaritM(a, b);
    ExpectPnt(b, 500, 500, "format view untouched");
}

TEST_F(SheetBaseTest, TitleBlockKindAndFallbacks)
{
    Params().CountInZakaz = 3;
    // A user block that is not there, named without a folder: the program
    // folder is searched, then the furniture block is drawn.
    struct Case
    {
        TShtampType Type;
        const char *User;
        bool Gabarits;
        bool Assembly;
        const char *File;      // the block file handed to the drawer
        bool WriteToGabarits;
    };
    QDir().mkpath(FSettings.Program);
    WriteFile(FSettings.Program + "broken.frw", "not a fragment");
    for (const Case c : {Case{shtNone, "", false, false, "", false},
                         {shtMebShtamp, "", false, false, "MebStamp.frw", false},
                         {shtMebShtamp, "", false, true, "MebStamp.frw", false},
                         {shtA4, "", false, false, "", true},
                         {shtUser, "missing.frw", false, false, "MebStamp.frw", false},
                         {shtUser, "missing.frw", true, true, "MebStamp.frw", false},
                         {shtUser, "", true, false, "MebStamp.frw", false},
                         {shtUser, "broken.frw", true, false, "MebStamp.frw", false}}) {
        Shtamp().ShtampType = c.Type;
        Shtamp().UserFileName = QString::fromUtf8(c.User);
        Shtamp().WriteToGabarits = c.Gabarits;
        TBoxSheet sheet(10, 10, TBoundRect2P());
        sheet.Assembly = c.Assembly;
        sheet.DrawShtamp(2, 3);
        const TShtampDrawer &d = sheet.ShtampDrawer();
        EXPECT_EQ(d.ShtampFile, QString::fromUtf8(c.File)) << int(c.Type) << c.User;
        EXPECT_EQ(d.WriteToGabarits, c.WriteToGabarits) << int(c.Type) << c.User;
        EXPECT_EQ(sheet.OblOkn().Count(), 2) << "no title-block view without a drawn user block";
        if (c.Type != shtNone) {
            EXPECT_EQ(d.ListIndex, 2);
            EXPECT_EQ(d.ListCount, 3);
            EXPECT_EQ(d.CountInZakaz, 3);
            EXPECT_EQ(d.IsAssembly, c.Assembly);
        }
    }
    // A sheet without a title block gets none, whatever the settings say.
    Shtamp().ShtampType = shtMebShtamp;
    TSpecificSheet specif(nullptr);
    specif.DrawShtamp(1, 1);
    EXPECT_TRUE(specif.ShtampDrawer().ShtampFile.isEmpty());
}

TEST_F(SheetBaseTest, AUserBlockInTheFormatGetsAViewOfItsOwn)
{
    TBoxSheet sheet(10, 10, TBoundRect2P());
    sheet.OblOkn().SetNewMstb(0.25);
    AddLin(&sheet.ShtampDrawer().OblBufer(), TPColor{0, false}, 1, 0, 0, 0, LIN{Pnt{50, 60}, Pnt{150, 160}});
    sheet.PutShtampIntoView();
    sheet.PutShtampIntoView();   // built again: the same view, drawn anew
    TOblOkn &okn = sheet.OblOkn();
    ASSERT_EQ(okn.Count(), 3);
    EXPECT_EQ(okn.Vtekwid, 1);   // the view current before is current again
    const TOblWid &view = *okn.Items(2);
    EXPECT_EQ(view.ImjW, QStringLiteral("Штамп"));
    EXPECT_EQ(view.MstbW, 1);
    ASSERT_EQ(view.Items(1)->Count(), 1);
    Pnt a, b;
    view.Items(1)->GabaritM(a, b);
    ExpectPnt(a, 0, 0, "lower left on the origin");
    ExpectPnt(b, 100, 100, "size kept");
    // The next build starts without it: it is no content to fit or move.
    sheet.DrawAction();
    EXPECT_EQ(view.Items(1)->Count(), 0);
}

TEST_F(SheetBaseTest, FormatAndSheetTitleBlocksFollowTheSettings)
{
    struct Case
    {
        TShtampType Type;
        bool Gabarits, InFormat, OnSheet;
    };
    for (const Case c : {Case{shtNone, false, false, false}, {shtMebShtamp, false, false, true},
                         {shtA4, false, true, false}, {shtUser, true, true, false}, {shtUser, false, false, true}}) {
        Shtamp().ShtampType = c.Type;
        Shtamp().WriteToGabarits = c.Gabarits;
        TBoxSheet sheet(10, 10, TBoundRect2P());
        EXPECT_EQ(sheet.IsShtampInFormat(), c.InFormat) << int(c.Type);
        EXPECT_EQ(sheet.IsShtampOnSheet(), c.OnSheet) << int(c.Type);
        sheet.DrawSheetShtamp();
        EXPECT_EQ(sheet.ShtampDrawer().ShtampFile.isEmpty(), !c.OnSheet) << int(c.Type);
    }
}

TEST_F(SheetBaseTest, OperationsTableIsDrawnWithAColumnSetOfItsOwn)
{
    Shtamp().ShtampType = shtNone;
    Params().ActiveSet()->Specif->TablesInBlocks = true;
    TDrawingObj obj(nullptr);
    TBoxSheet sheet(10, 10, TBoundRect2P());
    sheet.DrawingObj = &obj;
    sheet.DrawTableOper();
    EXPECT_FALSE(sheet.HasTableOper());
    EXPECT_EQ(sheet.TableOperSheetDrawer().OblBufer().Count(), 0);

    auto oper = std::make_shared<TSpecificSheet>(nullptr);
    ISpecificTablePtr table = oper->NewTable();
    table->SetColCount(7);
    table->SetRowCount(2);
    table->SetCell(1, 1, QStringLiteral("Сверление"));
    sheet.SetTableOperSheetInterface(oper);
    EXPECT_TRUE(sheet.HasTableOper());
    EXPECT_EQ(oper->DrawingObj, &obj);

    TDraftValueScope<double> scale(DraftState().mstb, 0.5);
    sheet.DrawTableOper();
    EXPECT_EQ(oper->Scalling, 0.5);
    EXPECT_TRUE(oper->GetTablesInBlocks());
    const TOblBufer &drawn = sheet.TableOperSheetDrawer().OblBufer();
    ASSERT_EQ(drawn.Count(), 1);   // one block "Таблица"
    EXPECT_EQ(drawn.Items(0)->nom, ekBlock);
    // The column set is gone with the drawing.
    EXPECT_EQ(oper->ColumnAdapter(), nullptr);
    EXPECT_EQ(oper->Table(0).ColumnAdapter, nullptr);
    // Drawing again replaces, never adds.
    sheet.DrawTableOper();
    EXPECT_EQ(sheet.TableOperSheetDrawer().OblBufer().Count(), 1);
}

// ---------------------------------------------------------------------------
// Specification sheets

namespace {

// The fake windows as the program's sheet windows while the object lives.
class TSheetWindows : public TFakeSheetWindows
{
public:
    TSheetWindows() { SetDrawingWindows(this); }
    ~TSheetWindows() override { SetDrawingWindows(nullptr); }
};

class TRecordingCompanion : public ICompanionRunner
{
public:
    TRecordingCompanion() { SetCompanionRunner(this); }
    ~TRecordingCompanion() override { SetCompanionRunner(nullptr); }
    void RunCompanion(const QString &AProgram, const QString &AFileName) override
    {
        Calls.push_back({AProgram, AFileName});
    }
    std::vector<std::pair<QString, QString>> Calls;
};

class TSheetDialogRunner : public IFileDialogRunner
{
public:
    TSheetDialogRunner() { FOld = SetFileDialogRunner(this); }
    ~TSheetDialogRunner() override { SetFileDialogRunner(FOld); }
    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &) override
    {
        Shown.push_back(Setup.FileName);
        Files = Answer;
        return !Answer.isEmpty();
    }
    QStringList Shown;
    QStringList Answer;   // empty: cancel

private:
    IFileDialogRunner *FOld;
};

class SpecificSheetTest : public DrawingsTest
{
protected:
    // Grid cells of 10 at scale 1.
    TDraftValueScope<double> FTextHeight{DraftState().ParRazmer80.htxtrn, 5.0};

    // A table of 2 columns whose grid is ARows cells of 10 high.
    static void Fill(ISpecificTable &Table, int ARows)
    {
        Table.SetColCount(2);
        Table.SetRowCount(ARows);
    }
    static QByteArray Bytes(TOblOkn &Okn)
    {
        TMemoryStream stream;
        TVtStreamWrapper wrapper(&stream);
        TRWFiles::WriteOblToStream(Okn, wrapper);
        return stream.ToByteArray();
    }
    static TBoundRect2P Box(const TElement &E)
    {
        Pnt a, b;
        const_cast<TElement &>(E).Gabarit(a, b);
        return TBoundRect2P(a, b);
    }
    QString TempDir()
    {
        const QString dir = FSettings.Dir("tmp") + "/";
        QDir().mkpath(dir);
        return dir;
    }
};

} // namespace

TEST_F(SpecificSheetTest, TablesFollowEachOtherOneOffsetApart)
{
    TSpecificSheet sheet(nullptr);
    sheet.SetTablesInBlocks(true);   // one block per table: easy to tell apart
    Fill(*sheet.NewTable(), 10);
    Fill(*sheet.NewTable(), 5);
    sheet.DrawAction();
    const TOblBufer &layer = *sheet.OblOkn().TekBufer();
    ASSERT_EQ(layer.Count(), 2);
    const TBoundRect2P first = Box(*layer.Items(0)), second = Box(*layer.Items(1));
    ASSERT_NEAR(first.Height(), 100, 1e-6);
    ASSERT_NEAR(second.Height(), 50, 1e-6);
    EXPECT_NEAR(second.BottomLeft.yp, 0, 1e-6);
    EXPECT_NEAR(second.TopRight.yp, 50, 1e-6);
    EXPECT_NEAR(first.BottomLeft.yp, 70, 1e-6);
    EXPECT_NEAR(first.TopRight.yp, 170, 1e-6);
    EXPECT_NEAR(first.BottomLeft.xp, 0, 1e-6);
    EXPECT_NEAR(second.BottomLeft.xp, 0, 1e-6);

    // Side by side: tops level, one offset between them. Building again
    // starts from an empty layer.
    sheet.SetHorizOrientation(true);
    sheet.SetTablesOffset(15);
    sheet.DrawAction();
    ASSERT_EQ(layer.Count(), 2);
    const TBoundRect2P a = Box(*layer.Items(0)), b = Box(*layer.Items(1));
    EXPECT_NEAR(a.BottomLeft.xp, 0, 1e-6);
    EXPECT_NEAR(b.BottomLeft.xp, a.TopRight.xp + 15, 1e-6);
    EXPECT_NEAR(a.TopRight.yp, b.TopRight.yp, 1e-6);
    EXPECT_NEAR(a.BottomLeft.yp, 0, 1e-6);
    // The tables keep their cells through the builds.
    EXPECT_EQ(sheet.Table(0).RowCount(), 10);
}

// On a GOST format a framed sheet splits a tall table over pages at its paper
// size. What the chosen format cannot hold at paper size (a table wider than
// the area, or rows a merged range keeps together that are taller than a
// page) goes onto the smallest format that holds it, pages and all, and is
// told with that format; only a table wider than every format is reduced,
// and told so. A4 portrait: the first page's area is 175 by 208, the next
// ones' 175 by 248; cells are 10 high and 10 wide.
TEST_F(SpecificSheetTest, FramedGostSheetGoesOntoAFormatThatHoldsItsTables)
{
    TCrDrawingShtamp &shtamp = *Params().ActiveSet()->Shtamp;
    shtamp.ShtampType = shtA4;
    shtamp.MashFormat = 4;
    shtamp.MashKratn = 1;
    shtamp.MashOrientHoriz = false;
    const TBoundRect2P largest = TShtampDrawer::FormatArea(0, 9, true, 1);
    const int tooWide = int(largest.Width() / 10) + 2;
    struct Case
    {
        const char *Name;
        int Cols, Rows;
        int MergedRows;   // data rows from the first one a range joins
        int Pages;        // 0: not counted
        const char *Moved;   // the format named; empty: the chosen one
        double Reduced;      // 1: nothing reduced
    };
    const Case cases[] = {
        // A head row and 19 rows on the first page, 23 on the next ones.
        {"fits the width", 16, 1 + 50, 0, 3, "", 1},
        // 200 wide: A4 landscape holds it at its paper size.
        {"wider than the area", 20, 1 + 50, 0, 0, "А4 альбомный", 1},
        // 30 rows that may not part, 310 high with the head: A3 portrait.
        {"rows taller than a page", 16, 1 + 1 + 30 + 5, 30, 0, "А3 книжный", 1},
        // Wider than A0×9 landscape: reduced on the chosen format.
        {"wider than every format", tooWide, 1 + 3, 0, 0, "", 175.0 / (10.0 * tooWide)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSpecificSheet sheet(nullptr);
        sheet.Framed = true;
        auto table = std::static_pointer_cast<TSpecificTable>(sheet.NewTable());
        table->SetColCount(c.Cols);
        table->SetRowCount(c.Rows);
        for (int r = 1; r < c.Rows; ++r)
            table->SetCells(0, r, QString::number(r));
        if (c.MergedRows > 0)
            table->MergeCells(1, 2, 1, 1 + c.MergedRows, 0);
        sheet.DrawAction();

        int frames = 0;
        const TOblWid &paper = *sheet.OblOkn().Items(0);
        for (int l = 1; l < paper.Count(); ++l)
            for (int i = 0; i < paper.Items(l)->Count(); ++i)
                frames += paper.Items(l)->Items(i)->nom == ekStamp;
        if (c.Pages > 0)
            EXPECT_EQ(frames, c.Pages);
        // Every row once, at the settings' text height unless reduced.
        std::map<QString, int> rows;
        std::function<void(const TOblBufer &)> collect = [&](const TOblBufer &B) {
            for (int i = 0; i < B.Count(); ++i) {
                const TElement &e = *B.Items(i);
                if (e.NestedBufer())
                    collect(*e.NestedBufer());
                else if (e.nom == ekText) {
                    ++rows[static_cast<const TText &>(e).Tte.txt];
                    EXPECT_NEAR(static_cast<const TText &>(e).Tte.hsim, 5.0 * c.Reduced, 1e-6);
                }
            }
        };
        collect(*sheet.OblOkn().TekBufer());
        for (int r = 1; r < c.Rows; ++r)
            EXPECT_EQ(rows[QString::number(r)], 1) << r;
        const TCustomDrawing::TFormatShortage &f = sheet.FormatShortage();
        const bool moved = *c.Moved != 0;
        EXPECT_EQ(f.Moved, moved);
        EXPECT_EQ(f.Short, moved || c.Reduced < 1);
        EXPECT_NEAR(f.TablesReduced, c.Reduced, 1e-6);
        EXPECT_EQ(f.Format, QString::fromUtf8(c.Moved));
        // The frames are those of the format the sheet was made on.
        const TShtampDrawer::TSheetFormat frame = sheet.ShtampDrawer().FrameFormat();
        EXPECT_EQ(TShtampDrawer::FormatName(frame),
                  moved ? QString::fromUtf8(c.Moved) : TShtampDrawer::FormatName({4, 1, false}));
        const TListStamp &drawn = *sheet.OblOkn().ListStampOkn;
        EXPECT_EQ(TShtampDrawer::FormatName({drawn.Nomf, drawn.Kratf, drawn.Orienf == 0}),
                  TShtampDrawer::FormatName(frame));
    }
}

TEST_F(SpecificSheetTest, TablesAndSheetsTakeTheirOwnersSettings)
{
    TOutInfoFormatTablesOper columns;
    TSpecificSheet sheet(nullptr);
    sheet.NewTable();
    sheet.SetColumnAdapter(&columns);
    sheet.SetTablesInBlocks(true);
    sheet.NewTable();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sheet.Table(i).ColumnAdapter, &columns);
        EXPECT_TRUE(sheet.Table(i).TablesInBlocks);
    }
    EXPECT_EQ(sheet.CountTables(), 2);
    sheet.DeleteTable(0);
    EXPECT_EQ(sheet.CountTables(), 1);
    EXPECT_THROW(sheet.DeleteTable(1), EListError);
    EXPECT_THROW(sheet.GetItem(-1), EListError);

    TDrawingObj obj(nullptr);
    TSheetList list;
    list.DrawingObj = &obj;
    ISheetMaker &maker = list;
    maker.SetTablesInBlocks(true);
    ISpecificSheetPtr a = maker.NewSheet(QStringLiteral("Спецификация"));
    ISpecificSheetPtr b = maker.NewSheet(QStringLiteral("Без окна"), false);
    maker.SetTablesInBlocks(false);   // sheets already made keep theirs
    ASSERT_EQ(list.GetItemsCount(), 2);
    EXPECT_EQ(list.GetItem(0), a);
    EXPECT_THROW(list.GetItem(2), EListError);
    EXPECT_EQ(list.Items[0]->Caption, QStringLiteral("Спецификация"));
    EXPECT_TRUE(list.Items[0]->CreateWnd);
    EXPECT_FALSE(list.Items[1]->CreateWnd);
    EXPECT_TRUE(a->GetTablesInBlocks());
    EXPECT_EQ(list.Items[1]->DrawingObj, &obj);
    EXPECT_FALSE(maker.NewSheet()->GetTablesInBlocks());
}

TEST_F(SpecificSheetTest, AnEmptySheetIsNeitherOpenedNorFiled)
{
    TSheetWindows host;
    ILibraryPtr lib = GetLibManager().CreateLibrary(FSettings.Dir("drawings.qyn"));
    QStringList files;

    TSpecificSheet empty(nullptr);
    empty.Caption = QStringLiteral("Пусто");
    empty.NewTable();   // a table of no cells draws nothing
    empty.DrawSheet();
    empty.SaveToLibrary(*lib, QStringLiteral("Пусто"));
    EXPECT_TRUE(host.Items.empty());
    lib->GetFiles(QString(), files);
    EXPECT_TRUE(files.isEmpty());

    TSpecificSheet sheet(nullptr);
    sheet.Caption = QStringLiteral("Спецификация");
    Fill(*sheet.NewTable(), 2);
    sheet.DrawSheet();
    ASSERT_EQ(host.Items.size(), 1u);
    EXPECT_EQ(host.Items[0]->Caption, QStringLiteral("Спецификация"));
    EXPECT_GT(host.Items[0]->Sheet().TekBufer()->Count(), 0);
}

TEST_F(SpecificSheetTest, WrittenSheetsReadBackToTheSameBytesAlsoFromALibrary)
{
    TSpecificSheet sheet(nullptr);
    ISpecificTablePtr t = sheet.NewTable();
    Fill(*t, 3);
    t->SetCell(0, 0, QStringLiteral("Поз."));
    t->SetCell(1, 2, QStringLiteral("Панель 600×400"));
    t->MergeCells(0, 1, 1, 1, 1);
    t->AddCaptionLine(QStringLiteral("Спецификация на шкаф"));
    t->AddHeaderLine(QStringLiteral("Заказ"), QStringLiteral("123"));
    t->AddFooterLine(QStringLiteral("Кромка 2 мм"));
    Fill(*sheet.NewTable(), 4);
    sheet.SetTablesInBlocks(true);
    sheet.Scalling = 0.5;
    sheet.DrawAction();

    const QString file = FSettings.Dir("specif.ldw");
    sheet.SaveToFile(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    TOblOkn back(QString(), 1.0);
    ASSERT_TRUE(TRWFiles::ReadLDWFromFile(file, &back));
    EXPECT_EQ(Bytes(back), written);

    ILibraryPtr lib = GetLibManager().CreateLibrary(FSettings.Dir("drawings.qyn"));
    lib->CreateDirectory(QStringLiteral("Заказ"));
    lib->SetActivePath(QStringLiteral("Заказ"));
    sheet.SaveToLibrary(*lib, QStringLiteral("Спецификация"));
    lib->Save();
    lib.reset();
    auto reopened = TLibrary::Create();
    ASSERT_TRUE(reopened->LoadLibrary(FSettings.Dir("drawings.qyn"), true));
    std::unique_ptr<TLibStream> stream = reopened->GetFileStream(QStringLiteral("Заказ\\Спецификация.ldw"), fmOpenRead);
    ASSERT_TRUE(stream);
    TOblOkn fromLib(QString(), 1.0);
    ASSERT_TRUE(TRWFiles::ReadLDWFromStream(*stream, &fromLib));
    EXPECT_EQ(Bytes(fromLib), written);
}

TEST_F(SpecificSheetTest, PrintWritesANewFileAndStartsTheCompanion)
{
    TRecordingCompanion companion;
    TSheetDialogRunner dialogs;
    TBoxRecorder boxes;
    const QString tmp = TempDir();
    FSettings.Params()->Paths()->SetWinTempDir(tmp);
    // Whatever stands under the old fixed name is never written through.
    WriteFile(tmp + "SpecificSheet.ldw", "keep");

    TSpecificSheet sheet(nullptr);
    sheet.PrintProgram = QStringLiteral("/opt/print/Kessen10.exe");
    Fill(*sheet.NewTable(), 2);
    sheet.Print();
    sheet.Print();
    ASSERT_EQ(companion.Calls.size(), 2u);
    EXPECT_EQ(companion.Calls[0].first, QStringLiteral("/opt/print/Kessen10.exe"));
    const QString a = companion.Calls[0].second, b = companion.Calls[1].second;
    EXPECT_NE(a, b);
    for (const QString &name : {a, b}) {
        const QFileInfo info(name);
        EXPECT_EQ(info.absolutePath(), QDir(tmp).absolutePath());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("SpecificSheet"))) << name.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".ldw")));
        TOblOkn back(QString(), 1.0);
        EXPECT_TRUE(TRWFiles::ReadLDWFromFile(name, &back));
    }
    QFile kept(tmp + "SpecificSheet.ldw");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    EXPECT_EQ(TSpecificSheet(nullptr).PrintProgram, QStringLiteral("Kessen10.exe"));
}

namespace {

// The main window as far as the companion start sees it.
class TCompanionHost : public IMainForm
{
public:
    TCompanionHost() { SetMainFormIntf(this); }
    ~TCompanionHost() override { SetMainFormIntf(nullptr); }
    IDynParameters *GetChildParams() override { return nullptr; }
    TActionDataStorage *GetActionDataStorage() override { return nullptr; }
    void OpenDocument(const QString &, int) override {}
    QString GetStatusText() override { return {}; }
    void ShowStatus(const QString &, TInfoMessageKind) override {}
    void RunCompanion(const QString &AProgram, const QString &AArgument, int AFlag) override
    {
        Calls << QStringLiteral("%1 %2 %3").arg(AProgram, AArgument).arg(AFlag);
    }
    QStringList Calls;
};

} // namespace

TEST_F(SpecificSheetTest, TheProgramPrintsThroughTheMainWindow)
{
    TCompanionHost host;
    RegisterDrawingsCompanionRunner();
    FSettings.Params()->Paths()->SetWinTempDir(TempDir());
    TSpecificSheet sheet(nullptr);
    Fill(*sheet.NewTable(), 2);
    sheet.Print();
    SetCompanionRunner(nullptr);
    ASSERT_EQ(host.Calls.size(), 1);
    EXPECT_TRUE(host.Calls[0].startsWith(QStringLiteral("Kessen10.exe ") + TempDir() + "SpecificSheet"));
    EXPECT_TRUE(host.Calls[0].endsWith(QStringLiteral(".ldw 0")));
}

TEST_F(SpecificSheetTest, PrintFallsBackToASaveDialog)
{
    const QString tmp = TempDir();
    struct Case
    {
        QString TempFolder;
        QString Error;
        bool Answer;
    };
    const QString chosen = tmp + "chosen.ldw";
    for (const Case &c : {Case{QString(), "Временная папка не найдена.", true},
                          Case{tmp + "gone/", "", true}, Case{QString(), "Временная папка не найдена.", false}}) {
        TRecordingCompanion companion;
        TSheetDialogRunner dialogs;
        TBoxRecorder boxes;
        FSettings.Params()->Paths()->SetWinTempDir(c.TempFolder);
        if (c.Answer)
            dialogs.Answer = QStringList{chosen};
        QFile::remove(chosen);

        TSpecificSheet sheet(nullptr);
        Fill(*sheet.NewTable(), 2);
        sheet.Print();

        ASSERT_EQ(boxes.Texts.size(), 1);
        const QStringList lines = boxes.Texts[0].split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << boxes.Texts[0].toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Ошибка создания временного файла: ")));
        EXPECT_TRUE(lines[0].endsWith(QLatin1Char('.')));
        if (!c.Error.isEmpty())
            EXPECT_EQ(lines[0], QStringLiteral("Ошибка создания временного файла: ") + c.Error + ".");
        EXPECT_EQ(lines[1], QStringLiteral("Сохраните файл в другую папку"));
        EXPECT_EQ(dialogs.Shown, QStringList{"SpecificSheet.ldw"});
        if (c.Answer) {
            ASSERT_EQ(companion.Calls.size(), 1u);
            EXPECT_EQ(companion.Calls[0].first, QStringLiteral("Kessen10.exe"));
            EXPECT_EQ(companion.Calls[0].second, chosen);
            EXPECT_TRUE(QFileInfo(chosen).isFile());
        } else {
            EXPECT_TRUE(companion.Calls.empty());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(tmp + "gone"));
}
