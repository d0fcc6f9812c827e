// Sheets fitted into the GOST format ("Вписать в формат по ГОСТ") on the
// hand-made cabinet and on the kitchen of fifteen cabinets, read back from
// their model files as the drafting host reads them: every sheet at a scale
// of the standard series, the largest at which it fits, its leaders at
// their paper size, and one word to the user when the chosen format holds a
// sheet only below the readable scale.
#include "CabinetFixture.h"
#include "FakeSheetWindows.h"
#include "KitchenFixture.h"
#include "SheetViewBoxes.h"
#include "PanelDrawersTestSupport.h"
#include "TableCells.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsAssemblyOnBlock.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnArticles.h"
#include "tools/NewArrangePositions.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <tuple>
#include <typeinfo>

extern const char HostProgramDir[];
extern const char DrawingsGoldenDir[];

using namespace drawings;

namespace {

bool InSeries(double Scale)
{
    for (double s : TCustomDrawing::StandardScales())
        if (std::abs(Scale / s - 1) < 1e-9)
            return true;
    return false;
}

std::string ScaleText(double Scale)
{
    return "1:" + std::to_string(1 / Scale);
}

// The box of a sheet's drawing (every drawing view and work layer) on
// paper, millimetres.
TBoundRect2P Content(const TOblOkn &Sheet)
{
    TBoundRect2P r;
    bool first = true;
    for (int v = 1; v < Sheet.Count(); ++v)
        for (int l = 1; l < Sheet.Items(v)->Count(); ++l) {
            const TOblBufer &layer = *Sheet.Items(v)->Items(l);
            if (layer.Count() == 0)
                continue;
            TDraftValueScope<double> mstb(DraftState().mstb, Sheet.Items(v)->MstbW);
            Pnt a, b;
            layer.Gabarit(a, b);
            r = first ? TBoundRect2P(a, b)
                      : TBoundRect2P(std::min(r.BottomLeft.xp, a.xp), std::min(r.BottomLeft.yp, a.yp),
                                     std::max(r.TopRight.xp, b.xp), std::max(r.TopRight.yp, b.yp));
            first = false;
        }
    return r;
}

bool Inside(const TBoundRect2P &Inner, const TBoundRect2P &Outer)
{
    const double e = 1e-6;
    return Inner.BottomLeft.xp >= Outer.BottomLeft.xp - e && Inner.BottomLeft.yp >= Outer.BottomLeft.yp - e &&
           Inner.TopRight.xp <= Outer.TopRight.xp + e && Inner.TopRight.yp <= Outer.TopRight.yp + e;
}

// The parts of Model numbered as the drafting host numbers them before a
// run (its position check window: new positions only, by its own
// comparison, with the position settings of the program): equal parts take
// one number, so the sides of every cabinet share one and cabinets of one
// width share theirs.
bool NumberAsTheHostDoes(TModel3D &Model, THoleDrilling *Drilling)
{
    NewArrangePositions::TAutoPositionMaker maker(Drilling, Model.DS() ? Model.DS()->Environment() : nullptr);
    TList3D list;
    NewArrangePositions::TAutoPositionMaker::FillArrangeListFromObjectList(&Model, list);
    maker.SetOptions(VtParams->FurnPositions());
    maker.SetArrangeMode(apmNew);
    maker.SetCheckForWrongArtPos(true);
    return maker.Arrange(list, nullptr);
}

// A run's host that numbers the model as the drafting host's window does.
class TNumberingMakerHost : public TQuietMakerHost
{
public:
    bool CheckPositions(THoleDrilling &Drilling, TModel3D &Model) override
    {
        Drilling.DrillHoles();
        return NumberAsTheHostDoes(Model, &Drilling);
    }
};

class FormatFit : public DrawingsTest
{
protected:
    FormatFit()
        : FMstb(DraftState().mstb, 1.0), FHeight(DraftState().ParRazmer80.htxtrn, 5.0),
          FFont(DraftState().ParRazmer80.FontName, QString())
    {
        RegisterFurnitureClasses();
        // The program's settings as a fresh install reads them.
        FSettings.Params()->Reload();
        SetDrawingMakerHost(&FHost);
        SetDrawingWindows(&FWindows);
        SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
        Params().ShowParams = false;
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.SaveToLibrary = false;
        set.Specif->FileFormats = 0;
        Format(shtA4, 4, 1, false);
    }
    ~FormatFit() override
    {
        SetProgramFolders(FSettings.Program, FSettings.Settings);
        FreeDrawingMaker();
        SetDrawingMakerHost(nullptr);
        SetDrawingWindows(nullptr);
    }

    void Format(TShtampType Kind, int Format, int Kratn, bool Horiz)
    {
        TCrDrawingShtamp &s = *Params().ActiveSet()->Shtamp;
        s.ShtampType = Kind;
        s.MashFormat = Format;
        s.MashKratn = Kratn;
        s.MashOrientHoriz = Horiz;
    }

    void Open(bool Kitchen)
    {
        const QString file = FSettings.Dir(Kitchen ? "kitchen.q3d" : "cabinet.q3d");
        if (Kitchen)
            kitchen::WriteKitchenFile(file);
        else
            cabinet::WriteCabinetFile(file);
        QString error;
        ASSERT_TRUE(FSource.Open(file, error)) << error.toStdString();
    }

    // A model file as it stands (read as the drafting host reads it).
    void OpenFile(const QString &File)
    {
        QString error;
        ASSERT_TRUE(FSource.Open(File, error)) << error.toStdString();
    }

    void Run()
    {
        FWindows.Items.clear();
        FHost.Messages.clear();
        TDrawingMaker &m = DrawingMaker();
        m.SetSource(&FSource);
        m.MakeDrawings(true);
    }

    TDraftValueScope<double> FMstb;
    TDraftValueScope<double> FHeight;
    TDraftValueScope<QString> FFont;
    TNumberingMakerHost FHost;
    THostSheetWindows FWindows;
    TModelFileSource FSource;
};

} // namespace

// Every sheet of the cabinet and of the kitchen on A3 portrait: a scale of
// the standard series and the drawing inside the frame's free area. The
// cabinet's sheets fit at a readable scale and nothing is said; the
// kitchen's assembly does not, so the run makes it on a larger format and
// says so once, naming the format and the scale; run again on that format,
// the sheet comes out at that scale and nothing is said.
TEST_F(FormatFit, StandardScalesAndLargerFormatToldOnce)
{
    struct Case
    {
        const char *Name;
        bool Kitchen;
        bool Told;
    } cases[] = {{"cabinet", false, false}, {"kitchen", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Open(c.Kitchen);
        Format(shtA4, 3, 1, false);
        Run();
        const size_t sheets = FWindows.Items.size();
        ASSERT_GE(sheets, 7u);
        double asmScale = 0;
        QString asmFormat;
        for (auto &w : FWindows.Items) {
            SCOPED_TRACE(w->Caption.toStdString());
            const double scale = w->Sheet().Items(1)->MstbW;
            EXPECT_TRUE(InSeries(scale)) << ScaleText(scale);
            const TListStamp &f = *w->Sheet().ListStampOkn;
            EXPECT_TRUE(Inside(Content(w->Sheet()), TShtampDrawer::FormatArea(f.Nomf, f.Kratf, f.Orienf == 0, 1)));
            if (w->Caption.endsWith(QStringLiteral("СБ"))) {
                asmScale = scale;
                asmFormat = TShtampDrawer::FormatName({f.Nomf, f.Kratf, f.Orienf == 0}) + QStringLiteral(" (") +
                            TShtampDrawer::FormatSizeText({f.Nomf, f.Kratf, f.Orienf == 0}).chopped(3);
            } else
                EXPECT_EQ(TShtampDrawer::FormatName({f.Nomf, f.Kratf, f.Orienf == 0}),
                          TShtampDrawer::FormatName({3, 1, false}));
        }
        if (!c.Told) {
            EXPECT_TRUE(FHost.Messages.isEmpty()) << FHost.Messages.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(FHost.Messages.size(), 1);
        const QString text = FHost.Messages[0];
        // Only the kitchen's own assembly is too large for A3.
        EXPECT_EQ(text.count(QStringLiteral("«")), 2) << text.toStdString();   // with «Настройка штампа»
        EXPECT_TRUE(text.contains(QStringLiteral("СБ»: формат ") + asmFormat + QStringLiteral(" мм), масштаб 1:") +
                                  QString::number(1 / asmScale, 'g', 6)))
            << text.toStdString();
        EXPECT_GE(asmScale, TCustomDrawing::ReadableScale * (1 - 1e-9));
        // On the format named the assembly comes out as the run made it.
        const int at = text.indexOf(QStringLiteral("формат А"));
        ASSERT_GE(at, 0) << text.toStdString();
        const int format = text.mid(at + 8, 1).toInt();
        const int kratn = text.mid(at + 9, 1) == QStringLiteral("×") ? text.mid(at + 10, 1).toInt() : 1;
        const bool horiz = text.mid(at).section(',', 0, 0).contains(QStringLiteral("альбомный"));
        Format(shtA4, format, kratn, horiz);
        Run();
        EXPECT_TRUE(FHost.Messages.isEmpty()) << FHost.Messages.join('\n').toStdString();
        ASSERT_EQ(FWindows.Items.size(), sheets);
        for (auto &w : FWindows.Items) {
            SCOPED_TRACE(w->Caption.toStdString());
            EXPECT_GE(w->Sheet().Items(1)->MstbW, TCustomDrawing::ReadableScale * (1 - 1e-9));
            EXPECT_TRUE(Inside(Content(w->Sheet()), TShtampDrawer::FormatArea(format, kratn, horiz, 1)));
            if (w->Caption.endsWith(QStringLiteral("СБ")))
                EXPECT_EQ(w->Sheet().Items(1)->MstbW, asmScale);
        }
    }
}

// The cabinet on A4 portrait with every column of the parts' table shown
// (330 mm against the area's 175 mm): the block's sheet is made on a
// format that holds the table at its paper size, and the run says so,
// naming the sheet and that format; on that format the sheet is not named
// again.
TEST_F(FormatFit, WideTableGoesOntoAFormatThatHoldsIt)
{
    Open(false);
    TOutInfoFormatAssemblyOnBlock &columns = Params().ActiveSet()->AssemblyOnBlocks->SpecifFormatPanels;
    for (int i = 0; i < columns.Count(); ++i)
        columns.Item(i)->Visible = true;
    Format(shtA4, 4, 1, false);
    Run();
    const auto blockLine = [&] {
        for (const QString &m : FHost.Messages)
            for (const QString &line : m.split('\n'))
                if (line.contains(QStringLiteral("СБ на ")))
                    return line;
        return QString();
    };
    const QString line = blockLine();
    ASSERT_FALSE(line.isEmpty()) << FHost.Messages.join('\n').toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("уменьшен"))) << line.toStdString();
    const int at = line.indexOf(QStringLiteral("формат А"));
    ASSERT_GE(at, 0) << line.toStdString();
    const int format = line.mid(at + 8, 1).toInt();
    const int kratn = line.mid(at + 9, 1) == QStringLiteral("×") ? line.mid(at + 10, 1).toInt() : 1;
    const bool horiz = line.mid(at).section(',', 0, 0).contains(QStringLiteral("альбомный"));
    EXPECT_LT(format, 4);
    Format(shtA4, format, kratn, horiz);
    Run();
    EXPECT_TRUE(blockLine().isEmpty()) << FHost.Messages.join('\n').toStdString();
}

namespace {

class FormatFitSheets : public PanelDrawersTest
{
protected:
    FormatFitSheets()
    {
        // The settings the drafting host starts with (its table columns).
        SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
        FArticle = TObject3D::CreateTemp<TFurnArticle>(&FDesigner);
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        for (TCrDrawingParAssembly *a : {static_cast<TCrDrawingParAssembly *>(set.Assembly.get()),
                                          static_cast<TCrDrawingParAssembly *>(set.AssemblyOnBlocks.get())}) {
            a->AsmViews = uint8_t((1u << avFront) | (1u << avLeft) | (1u << avTop) | (1u << avStandart));
            TVtModelViewParams &v = a->ModelViewParams;
            v.ShowGabaritSizes = true;
            v.PositionsEnabled = true;
            v.PositionsForDetails = true;
            v.PositionsType = 0;
        }
    }
    ~FormatFitSheets() override { SetProgramFolders(FSettings.Program, FSettings.Settings); }

    // The sheet of the model (Block null) or of a block at the scale Mstb
    // asks for, with the title block kind Kind (A3 portrait unless Format
    // and Horiz say otherwise; multiplicity Kratn).
    std::unique_ptr<TCustomDrawing> Sheet(TObject3D *Block, TShtampType Kind, double Mstb, int Format = 3,
                                          bool Horiz = false, int Kratn = 1)
    {
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.Shtamp->ShtampType = Kind;
        set.Shtamp->MashFormat = Format;
        set.Shtamp->MashKratn = Kratn;
        set.Shtamp->MashOrientHoriz = Horiz;
        set.Assembly->ModelViewParams.DrawMstb = Mstb;
        set.AssemblyOnBlocks->ModelViewParams.DrawMstb = Mstb;
        FObj = std::make_unique<TDrawingObj>(Block ? Block : FDesigner.Model());
        FObj->DrawingObjType = Block ? dotAssemblyOnBlock : dotAssembly;
        FObj->FurnInfo = FArticle.get();
        std::unique_ptr<TCustomDrawing> sheet;
        if (Block)
            sheet = std::make_unique<TDrawingAssemblyOnBlock>(FObj.get());
        else
            sheet = std::make_unique<TDrawingAssembly>(FObj.get());
        sheet->DrawAction();
        return sheet;
    }

    T3DPtr<TFurnArticle> FArticle;
    std::unique_ptr<TDrawingObj> FObj;
};

} // namespace

// The assembly sheets of the cabinet, of the kitchen and of the kitchen's
// first, ninth and last cabinet fitted into A3: whatever scale the settings
// ask for, the sheet takes the largest standard scale at which it fits. A
// block's sheet is scaled by its own views: a cabinet of the kitchen comes
// out as large as the lone cabinet of its width would. The kitchen's
// assembly, which A3 portrait holds at no readable scale, goes onto the
// smallest larger format that does.
TEST_F(FormatFitSheets, LargestStandardScaleThatFits)
{
    struct Case
    {
        const char *Name;
        bool Kitchen;
        int Block;   // -1: the model's sheet
        double MinScale;
        bool Moved;
    } cases[] = {
        {"cabinet", false, -1, 1.0 / 10, false},
        {"cabinet's block", false, 0, 1.0 / 50, false},
        {"kitchen", true, -1, 1.0 / 50, true},
        {"kitchen's first cabinet", true, 0, 1.0 / 50, false},
        {"kitchen's ninth cabinet", true, 8, 1.0 / 50, false},
        {"kitchen's last cabinet", true, 14, 1.0 / 50, false},
    };
    const std::vector<double> &series = TCustomDrawing::StandardScales();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<cabinet::TCabinet> cabinets;
        if (c.Kitchen)
            cabinets = kitchen::MakeKitchen(FDesigner, FArticle.get());
        else
            cabinets.push_back(cabinet::MakeCabinet(FDesigner, FArticle.get()));
        TObject3D *block = c.Block < 0 ? nullptr : cabinets[size_t(c.Block)].Block;
        double first = 0;
        TBoundRect2P area;
        for (double asked : {1.0, 0.1, 1.0 / 300}) {
            SCOPED_TRACE(asked);
            const std::unique_ptr<TCustomDrawing> sheet = Sheet(block, shtA4, asked);
            const double scale = sheet->OblOkn().Items(1)->MstbW;
            EXPECT_TRUE(InSeries(scale)) << ScaleText(scale);
            EXPECT_GE(scale, c.MinScale * (1 - 1e-9)) << ScaleText(scale);
            EXPECT_EQ(sheet->FormatShortage().Moved, c.Moved);
            const TShtampDrawer::TSheetFormat f = sheet->ShtampDrawer().FrameFormat();
            area = TShtampDrawer::FormatArea(f.Format, f.Kratn, f.Horiz, 1);
            EXPECT_TRUE(Inside(Content(sheet->OblOkn()), area));
            if (first == 0)
                first = scale;
            EXPECT_EQ(scale, first);
        }
        // The next larger scale of the series does not fit.
        const auto it = std::find_if(series.begin(), series.end(), [&](double s) { return std::abs(s / first - 1) < 1e-9; });
        ASSERT_NE(it, series.end());
        if (it == series.begin())
            continue;
        const std::unique_ptr<TCustomDrawing> larger = Sheet(block, shtNone, *(it - 1));
        const TBoundRect2P g = Content(larger->OblOkn());
        // The stacked arrangement may be narrower than the usual one.
        if (!c.Moved)
            EXPECT_TRUE(g.Width() > area.Width() || g.Height() > area.Height())
                << ScaleText(*(it - 1)) << " " << g.Width() << " x " << g.Height();
    }
}

namespace {

// Every element of Layer and of the blocks it holds (indented), by kind
// and by the size of its box, rounded to 0.01 of the layer's units: what a
// sheet holds whatever it was moved by.
std::multiset<std::string> Elements(const TOblBufer &Layer)
{
    std::multiset<std::string> r;
    for (int i = 0; i < Layer.Count(); ++i) {
        TElement &e = *Layer.Items(i);
        Pnt a, b;
        e.Gabarit(a, b);
        r.insert(std::string(typeid(e).name()) + " " + std::to_string(std::lround((b.xp - a.xp) * 100)) + " x " +
                 std::to_string(std::lround((b.yp - a.yp) * 100)));
        if (const TOblBufer *nested = e.NestedBufer())
            for (const std::string &n : Elements(*nested))
                r.insert("  " + n);
    }
    return r;
}

} // namespace

// The views of a fitted sheet are projected once and written again at each
// later scale tried: the kitchen's assembly fitted into A0×2 and its first
// cabinet fitted into A3, each made at the second or a later scale tried,
// hold line for line, number for number and leader for leader what the
// same sheet drawn at that scale alone holds.
TEST_F(FormatFitSheets, ViewsProjectedOnceDrawAsProjectedAtTheirScale)
{
    const std::vector<cabinet::TCabinet> cabinets = kitchen::MakeKitchen(FDesigner, FArticle.get());
    struct Case
    {
        const char *Name;
        TObject3D *Block;
        int Format, Kratn;
        bool Horiz;
    } cases[] = {{"assembly on A0x2", nullptr, 0, 2, true}, {"first cabinet on A3", cabinets[0].Block, 3, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TCustomDrawing> fitted = Sheet(c.Block, shtA4, 1, c.Format, c.Horiz, c.Kratn);
        const double scale = fitted->OblOkn().Items(1)->MstbW;
        // The same sheet with no title block, drawn at that scale alone:
        // the block's tables stand under its views there, beside them on
        // the fitted sheet, at their paper size both.
        const std::unique_ptr<TCustomDrawing> alone = Sheet(c.Block, shtNone, scale);
        const std::multiset<std::string> got = Elements(*fitted->OblOkn().TekBufer()),
                                         want = Elements(*alone->OblOkn().TekBufer());
        EXPECT_GT(got.size(), 60u);
        std::vector<std::string> missing, extra;
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
        EXPECT_TRUE(missing.empty()) << missing.size() << ", first: " << missing.front();
        EXPECT_TRUE(extra.empty()) << extra.size() << ", first: " << extra.front();
    }
}

// A kitchen of 30 cabinets (30.75 m) fitted from A4 portrait: no format up
// to A0×3 holds it at a readable scale with its numbers apart, A0×4
// landscape does at 1:10. It goes there, its drawing inside that format's
// area, and the run's line names the format, the scale and why A4 did not
// do (it stayed on A4, shrunk to 1:135.13, told "1:inf").
TEST_F(FormatFitSheets, LongKitchenGoesOntoTheFormatThatHoldsIt)
{
    kitchen::MakeKitchen(FDesigner, FArticle.get(), 30);
    const std::unique_ptr<TCustomDrawing> sheet = Sheet(nullptr, shtA4, 1, 4, false);
    const TCustomDrawing::TFormatShortage &told = sheet->FormatShortage();
    const TShtampDrawer::TSheetFormat f = sheet->ShtampDrawer().FrameFormat();
    EXPECT_TRUE(told.Moved);
    EXPECT_FALSE(told.ViewsShrunk);
    EXPECT_EQ(TShtampDrawer::FormatName(f).toStdString(), "А0×4 альбомный");
    EXPECT_EQ(ScaleText(sheet->OblOkn().Items(1)->MstbW), ScaleText(0.1));
    EXPECT_TRUE(Inside(Content(sheet->OblOkn()), TShtampDrawer::FormatArea(f.Format, f.Kratn, f.Horiz, 1)));
    EXPECT_EQ(TDrawingMaker::FormatShortageText(QStringLiteral("Кухня.000_СБ"), *sheet).toStdString(),
              "«Кухня.000_СБ»: формат А0×4 альбомный (3364×1189 мм), масштаб 1:10 — на А4 книжный его виды не "
              "помещаются и в "
              "масштабе 1:50");
}

// A kitchen of 60 cabinets (106.5 m) fitted into A0×9 landscape, the
// largest format: its numbers stand apart at 1:10 only, where no format
// holds it. It stays on A0×9 at the largest scale of the series that holds
// it, numbers crowded but at their paper size, and the run's line says so
// in one sentence: the format, its size, the scale and why.
TEST_F(FormatFitSheets, KitchenNoFormatHoldsIsToldWithRealNumbers)
{
    kitchen::MakeKitchen(FDesigner, FArticle.get(), 60);
    const std::unique_ptr<TCustomDrawing> on9 = Sheet(nullptr, shtA4, 1, 0, true, 9);
    const TCustomDrawing::TFormatShortage &told = on9->FormatShortage();
    const TShtampDrawer::TSheetFormat f = on9->ShtampDrawer().FrameFormat();
    const double scale = on9->OblOkn().Items(1)->MstbW;
    EXPECT_FALSE(told.Moved);
    EXPECT_FALSE(told.ViewsShrunk);
    EXPECT_TRUE(InSeries(scale)) << ScaleText(scale);
    EXPECT_EQ(TShtampDrawer::FormatName(f).toStdString(), "А0×9 альбомный");
    EXPECT_TRUE(Inside(Content(on9->OblOkn()), TShtampDrawer::FormatArea(f.Format, f.Kratn, f.Horiz, 1)));
    EXPECT_TRUE(told.OnLargest);
    EXPECT_EQ(TDrawingMaker::FormatShortageText(QStringLiteral("Кухня.000_СБ"), *on9).toStdString(),
              "«Кухня.000_СБ»: формат А0×9 альбомный (7569×1189 мм), масштаб 1:" +
                  QString::number(1 / scale, 'g', 6).toStdString() +
                  " — ни один формат до А0×9 не вмещает его в масштабе до 1:50 с номерами позиций врозь, поэтому он "
                  "сделан на наибольшем формате в наибольшем масштабе, в котором помещаются его виды" +
                  (told.Crowded ? ", и номера его позиций местами налезают друг на друга." : "."));
}

namespace {

// The character heights of the texts of Layer's elements From to To (not
// included), those inside composites too.
void TextHeights(const TOblBufer &Layer, int From, int To, std::vector<double> &Out)
{
    for (int i = From; i < To; ++i) {
        TElement &e = *Layer.Items(i);
        if (const auto *t = dynamic_cast<const TText *>(&e))
            Out.push_back(t->Tte.hsim);
        if (const TOblBufer *nested = e.NestedBufer())
            TextHeights(*nested, 0, nested->Count(), Out);
    }
}

// The paper box of Layer's elements From to To (not included) in a view of
// scale Mstb.
TBoundRect2P PaperBox(const TOblBufer &Layer, int From, int To, double Mstb)
{
    TDraftValueScope<double> mstb(DraftState().mstb, Mstb);
    TBoundRect2P r;
    bool first = true;
    for (int i = From; i < To; ++i) {
        Pnt a, b;
        Layer.Items(i)->Gabarit(a, b);
        if (PntEqual(a, b))
            continue;
        const TBoundRect2P g = TBoundRect2P(a, b) * Mstb;
        r = first ? g
                  : TBoundRect2P(std::min(r.BottomLeft.xp, g.BottomLeft.xp), std::min(r.BottomLeft.yp, g.BottomLeft.yp),
                                 std::max(r.TopRight.xp, g.TopRight.xp), std::max(r.TopRight.yp, g.TopRight.yp));
        first = false;
    }
    return r;
}

bool Apart(const TBoundRect2P &A, const TBoundRect2P &B)
{
    const double e = 1e-6;
    return A.TopRight.xp <= B.BottomLeft.xp + e || B.TopRight.xp <= A.BottomLeft.xp + e ||
           A.TopRight.yp <= B.BottomLeft.yp + e || B.TopRight.yp <= A.BottomLeft.yp + e;
}

} // namespace

// Block sheets of the cabinet and of the kitchen's cabinets fitted into A4
// and larger formats: the views at a scale of the series inside the frame's
// area and clear of the tables, which stand in the area at their paper size;
// every text, the tables' and the views' (numbers, dimensions), has the
// height it has on the sheet drawn at that scale without a format. A table
// wider than the area itself (the parts' table, 194 mm, against A4
// portrait's 175 mm; with every column wider than A2) takes the sheet onto
// a larger format, at its paper size still, and the sheet reports it.
TEST_F(FormatFitSheets, TablesKeepTheirPaperSizeBesideTheViews)
{
    struct Case
    {
        const char *Name;
        bool Kitchen;
        int Block;
        int Format;
        bool Horiz;
        bool AllColumns;   // every column of the parts' table shown
        bool Moved;
    } cases[] = {
        // The parts' table with the host's columns is 194 mm wide.
        {"cabinet's block on A4", false, 0, 4, false, false, true},
        {"cabinet's block on A4, every column", false, 0, 4, false, true, true},
        {"cabinet's block on A2 landscape, every column", false, 0, 2, true, true, true},
        {"cabinet's block on A3", false, 0, 3, false, false, false},
        {"kitchen's first cabinet on A4", true, 0, 4, false, false, true},
        {"kitchen's ninth cabinet on A3", true, 8, 3, false, false, false},
        {"kitchen's last cabinet on A4, every column", true, 14, 4, false, true, true},
    };
    const auto sorted = [](std::vector<double> V) {
        for (double &v : V)
            v = std::round(v * 1e6) / 1e6;
        std::sort(V.begin(), V.end());
        return V;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<cabinet::TCabinet> cabinets;
        if (c.Kitchen)
            cabinets = kitchen::MakeKitchen(FDesigner, FArticle.get());
        else
            cabinets.push_back(cabinet::MakeCabinet(FDesigner, FArticle.get()));
        TOutInfoFormatAssemblyOnBlock &columns = Params().ActiveSet()->AssemblyOnBlocks->SpecifFormatPanels;
        for (int i = 0; i < columns.Count(); ++i)
            columns.Item(i)->Visible = c.AllColumns || TOutInfoFormatAssemblyOnBlock().Item(i)->Visible;
        TObject3D *cabinet = cabinets[size_t(c.Block)].Block;
        const std::unique_ptr<TCustomDrawing> sheet = Sheet(cabinet, shtA4, 1, c.Format, c.Horiz);
        auto &block = dynamic_cast<TDrawingAssemblyOnBlock &>(*sheet);
        const TShtampDrawer::TSheetFormat format = sheet->ShtampDrawer().FrameFormat();
        const TBoundRect2P area = TShtampDrawer::FormatArea(format.Format, format.Kratn, format.Horiz, 1);
        const double scale = sheet->OblOkn().Items(1)->MstbW;
        EXPECT_TRUE(InSeries(scale)) << ScaleText(scale);
        EXPECT_GE(scale, TCustomDrawing::ReadableScale * (1 - 1e-9)) << ScaleText(scale);
        const TCustomDrawing::TFormatShortage &told = sheet->FormatShortage();
        EXPECT_EQ(told.TablesReduced, 1);
        EXPECT_EQ(told.Moved, c.Moved);
        EXPECT_EQ(told.Short, c.Moved);
        EXPECT_FALSE(told.ViewsShrunk);
        if (!c.Moved)
            EXPECT_EQ(TShtampDrawer::FormatName(format), TShtampDrawer::FormatName({c.Format, 1, c.Horiz}));

        // The tables stand last on the sheet's layer as their own layers
        // hold them.
        const TOblBufer &layer = *sheet->OblOkn().TekBufer();
        int end = layer.Count();
        std::vector<TBoundRect2P> tables;
        std::vector<double> heights;
        for (TSpecificTable *t : {block.SpecificTablePanels.get(), block.SpecificTableProfiles.get(),
                                  block.SpecificTableAsmFast.get()}) {
            if (t->RowCount() == 0 || !t->Visible())
                continue;
            SCOPED_TRACE(t->Caption.join(' ').toStdString());
            const int count = t->OblBufer().Count();
            end -= count;
            tables.push_back(PaperBox(t->OblBufer(), 0, count, scale));
            EXPECT_TRUE(Inside(tables.back(), area));
            TextHeights(t->OblBufer(), 0, count, heights);
        }
        ASSERT_GE(tables.size(), 1u);
        const TBoundRect2P views = PaperBox(layer, 0, end, scale);
        EXPECT_TRUE(Inside(views, area));
        for (size_t i = 0; i < tables.size(); ++i) {
            EXPECT_TRUE(Apart(views, tables[i])) << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_TRUE(Apart(tables[i], tables[j])) << i << " " << j;
        }
        TextHeights(layer, 0, end, heights);

        // The same sheet at that scale without a format.
        const std::unique_ptr<TCustomDrawing> plain = Sheet(cabinet, shtNone, scale);
        const TOblBufer &plainLayer = *plain->OblOkn().TekBufer();
        std::vector<double> plainHeights;
        TextHeights(plainLayer, 0, plainLayer.Count(), plainHeights);
        EXPECT_EQ(sorted(heights), sorted(plainHeights));
    }
}

namespace {

// The GOST format a sheet's drawn frame has.
TShtampDrawer::TSheetFormat FrameFormat(const TOblOkn &Sheet)
{
    const TListStamp &s = *Sheet.ListStampOkn;
    return {s.Nomf, s.Kratf, s.Orienf == 0};
}

// The smallest character height of the texts of a sheet's drawing views
// (those inside composites too), paper millimetres; 0: none.
double SmallestText(const TOblOkn &Sheet)
{
    double r = 0;
    for (int v = 1; v < Sheet.Count(); ++v)
        for (int l = 1; l < Sheet.Items(v)->Count(); ++l) {
            const TOblBufer &layer = *Sheet.Items(v)->Items(l);
            std::vector<double> heights;
            TextHeights(layer, 0, layer.Count(), heights);
            for (double h : heights)
                r = r == 0 ? h : std::min(r, h);
        }
    return r;
}

} // namespace

// The cabinet and the kitchen fitted into A4 portrait, A3 landscape and
// A0×2 landscape, and made with the furniture title block: every view of
// every sheet at a scale of the standard series, no text smaller than the
// run's text height, no text of a table outside its cell (the
// specifications' tables too). A fitted sheet lies inside the free area of
// its own frame, which is the chosen format unless the run's message names
// the sheet with a larger one and why the chosen one did not do; the named
// format and scale are the sheet's, at a readable scale. The kitchen's
// assembly, numbered by the host (every side one number), holds A0
// landscape and A0×2 at 1:10 with its numbers apart: it goes onto A0 from
// the smaller formats and stays on A0×2.
TEST_F(FormatFit, EverySheetAtAStandardScaleOnAFormatThatHoldsIt)
{
    struct Case
    {
        const char *Name;
        TShtampType Kind;
        int Format, Kratn;
        bool Horiz;
        const char *KitchenAssembly;   // its format; null: not fitted
        double KitchenScale;
    } cases[] = {
        {"A4 portrait", shtA4, 4, 1, false, "А0 альбомный", 1.0 / 10},
        {"A3 landscape", shtA4, 3, 1, true, "А0 альбомный", 1.0 / 10},
        {"A0x2 landscape", shtA4, 0, 2, true, "А0×2 альбомный", 1.0 / 10},
        {"furniture title block", shtMebShtamp, 4, 1, false, nullptr, 0},
    };
    // The specification sheets too: their tables are checked with the others.
    Params().ActiveSet()->Specif->FileFormats = uint8_t(1u << ffLDW);
    for (bool kitchen : {false, true}) {
        Open(kitchen);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kitchen ? "kitchen, " : "cabinet, ") + c.Name);
            Format(c.Kind, c.Format, c.Kratn, c.Horiz);
            Run();
            ASSERT_GE(FWindows.Items.size(), 7u);
            // "«name»: формат А3 альбомный (420×297 мм), масштаб 1:20 — на А4 книжный …"
            // per moved sheet, why it moved named with the chosen format.
            const QString chosen = TShtampDrawer::FormatName({c.Format, c.Kratn, c.Horiz});
            QMap<QString, QPair<QString, QString>> moved;
            for (const QString &m : FHost.Messages) {
                EXPECT_FALSE(m.contains(QStringLiteral("уменьшен"))) << m.toStdString();
                for (const QString &line : m.split('\n')) {
                    const int at = line.indexOf(QStringLiteral("»: формат "));
                    if (line.startsWith(QStringLiteral("«")) && at > 0) {
                        const QStringList rest = line.mid(at + 10).split(QStringLiteral(", масштаб "));
                        ASSERT_EQ(rest.size(), 2) << line.toStdString();
                        const QStringList why = rest[1].split(QStringLiteral(" — на ") + chosen + QLatin1Char(' '));
                        ASSERT_EQ(why.size(), 2) << line.toStdString();
                        moved[line.mid(1, at - 1)] = {rest[0].section(QStringLiteral(" ("), 0, 0), why[0]};
                    }
                }
            }
            EXPECT_TRUE(c.Kind == shtA4 || moved.isEmpty());
            for (auto &w : FWindows.Items) {
                SCOPED_TRACE(w->Caption.toStdString());
                const TOblOkn &sheet = w->Sheet();
                for (int v = 1; v < sheet.Count(); ++v)
                    EXPECT_TRUE(InSeries(sheet.Items(v)->MstbW)) << v << " " << ScaleText(sheet.Items(v)->MstbW);
                EXPECT_EQ(tablecells::TextsOutsideCells(sheet).join("; ").toStdString(), "");
                const double smallest = SmallestText(sheet);
                if (smallest > 0)
                    EXPECT_GE(smallest, 2.5 - 1e-6);
                if (c.Kind != shtA4)
                    continue;
                const TShtampDrawer::TSheetFormat f = FrameFormat(sheet);
                if (kitchen && w->Caption.endsWith(QStringLiteral("СБ"))) {
                    EXPECT_EQ(TShtampDrawer::FormatName(f).toStdString(), c.KitchenAssembly);
                    EXPECT_EQ(ScaleText(sheet.Items(1)->MstbW), ScaleText(c.KitchenScale));
                }
                // A specification over pages stands beside its first frame
                // (LongSpecificationGoesOverPages).
                if (!w->Caption.contains(QStringLiteral("Спецификация")))
                    EXPECT_TRUE(Inside(Content(sheet), TShtampDrawer::FormatArea(f.Format, f.Kratn, f.Horiz, 1)))
                        << TShtampDrawer::FormatName(f).toStdString();
                const auto it = moved.find(w->Caption);
                if (it == moved.end()) {
                    EXPECT_EQ(TShtampDrawer::FormatName(f), TShtampDrawer::FormatName({c.Format, c.Kratn, c.Horiz}));
                    continue;
                }
                EXPECT_EQ(TShtampDrawer::FormatName(f), it->first);
                const double scale = sheet.Items(1)->MstbW;
                EXPECT_EQ(it->second.toStdString(), "1:" + QString::number(1 / scale, 'g', 6).toStdString());
                EXPECT_GE(scale, TCustomDrawing::ReadableScale * (1 - 1e-9));
                moved.erase(it);
            }
            EXPECT_TRUE(moved.isEmpty()) << moved.firstKey().toStdString();
        }
    }
}

// The cabinet's door (596 by 716) fitted into A4 portrait with the text
// height the host starts with: numbered band signs take the room the signs
// need beside the part and their table the room it needs under it, and the
// views keep the largest scale the rest allows. Without signs it is 1:4;
// with them 1:10, since each sign's leader shows beyond its 5 mm arrow (with
// the leader hidden under the arrow the door held 1:5).
TEST_F(FormatFit, BandSignsTakeTheRoomTheyNeed)
{
    DraftState().ParRazmer80.htxtrn = 3.5;
    Open(false);
    Format(shtA4, 4, 1, false);
    const struct
    {
        TButtDrawType Signs;
        double Scale;
    } cases[] = {{bdNone, 1.0 / 4}, {bdShort, 1.0 / 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Signs));
        Params().ActiveSet()->Drawing->AdvParams->ButtsDrawType = c.Signs;
        Run();
        const auto door = std::find_if(FWindows.Items.begin(), FWindows.Items.end(),
                                       [](auto &w) { return w->Caption.contains(QStringLiteral("(Дверь)")); });
        ASSERT_NE(door, FWindows.Items.end()) << FWindows.Captions().join("; ").toStdString();
        const TOblOkn &sheet = (*door)->Sheet();
        EXPECT_NEAR(sheet.Items(1)->MstbW, c.Scale, 1e-9) << ScaleText(sheet.Items(1)->MstbW);
        const TShtampDrawer::TSheetFormat f = FrameFormat(sheet);
        EXPECT_EQ(TShtampDrawer::FormatName(f), TShtampDrawer::FormatName({4, 1, false}));
        EXPECT_TRUE(Inside(Content(sheet), TShtampDrawer::FormatArea(4, 1, false, 1)));
        EXPECT_EQ(tablecells::TextsOutsideCells(sheet).join("; ").toStdString(), "");
    }
}

namespace {

// The kitchen a user drew, not made by the tests: 15 cabinets in 11.5 m,
// 400 to 1100 mm wide, some widths repeated, 20 mm apart.
QString UsersKitchenFile()
{
    return QString::fromUtf8(DrawingsGoldenDir) + QStringLiteral("/../models/kitchen-15-cabinets.q3d");
}

// The format names of the GOST formats from A4 up in the order the run
// tries them from A4 portrait, as an index of how far a sheet went.
int FormatRank(const TShtampDrawer::TSheetFormat &F)
{
    const std::vector<TShtampDrawer::TSheetFormat> all = TCustomDrawing::LargerFormats({4, 1, false});
    for (size_t i = 0; i < all.size(); ++i)
        if (TShtampDrawer::FormatName(all[i]) == TShtampDrawer::FormatName(F))
            return int(i) + 1;
    return 0;
}

// The sheet window whose caption ends with Tail.
TFakeSheetWindow *WindowEndingWith(const THostSheetWindows &W, const QString &Tail)
{
    for (auto &w : W.Items)
        if (w->Caption.endsWith(Tail))
            return w.get();
    return nullptr;
}

} // namespace

// The user's kitchen numbered by the host before the run, as a fresh
// install does (the sides of every cabinet one number, equal parts of
// cabinets of one width one), fitted into A0×2 landscape, A3 landscape
// and A4 portrait. A number that several parts share need not stand apart
// from itself: the assembly keeps A0×2 at 1:10 (it went onto A0×3 at 1:5,
// told that its numbers crowd on A0×2 at every readable scale), and from
// the smaller formats it goes no further than A0×2, its numbers apart.
TEST_F(FormatFit, UsersKitchenNumberedByTheHostKeepsItsFormat)
{
    OpenFile(UsersKitchenFile());
    struct Case
    {
        const char *Name;
        int Format, Kratn;
        bool Horiz;
    } cases[] = {{"A0x2 landscape", 0, 2, true}, {"A3 landscape", 3, 1, true}, {"A4 portrait", 4, 1, false}};
    const TShtampDrawer::TSheetFormat a0x2{0, 2, true};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Format(shtA4, c.Format, c.Kratn, c.Horiz);
        Run();
        // The host's numbering: the 30 sides share one number.
        QMap<QString, int> uses;
        const auto walk = [&](const T3DObjectList &L, const auto &Self) -> void {
            for (int i = 0; i < L.Count(); ++i) {
                TObject3D *o = L[i];
                if (dynamic_cast<TFurnPanel *>(o))
                    ++uses[o->ArtPos()];
                else if (auto *list = dynamic_cast<T3DObjectList *>(o))
                    Self(*list, Self);
            }
        };
        walk(*FSource.Model(), walk);
        EXPECT_FALSE(uses.contains(QString()));
        EXPECT_GE(*std::max_element(uses.begin(), uses.end()), 30);
        TFakeSheetWindow *assembly = WindowEndingWith(FWindows, QStringLiteral("СБ"));
        ASSERT_NE(assembly, nullptr) << FWindows.Captions().join("; ").toStdString();
        const TOblOkn &sheet = assembly->Sheet();
        const TShtampDrawer::TSheetFormat f = FrameFormat(sheet);
        const double scale = sheet.Items(1)->MstbW;
        const std::string told = FHost.Messages.join('\n').toStdString();
        EXPECT_TRUE(InSeries(scale)) << ScaleText(scale);
        EXPECT_TRUE(Inside(Content(sheet), TShtampDrawer::FormatArea(f.Format, f.Kratn, f.Horiz, 1)));
        EXPECT_EQ(told.find("налезают"), std::string::npos) << told;
        EXPECT_EQ(told.find("мельче"), std::string::npos) << told;
        if (c.Kratn == 2) {
            EXPECT_EQ(TShtampDrawer::FormatName(f).toStdString(), "А0×2 альбомный") << told;
            EXPECT_EQ(ScaleText(scale), ScaleText(0.1));
        } else {
            EXPECT_LE(FormatRank(f), FormatRank(a0x2)) << TShtampDrawer::FormatName(f).toStdString();
            EXPECT_GE(scale, TCustomDrawing::ReadableScale * (1 - 1e-9)) << ScaleText(scale);
        }
        if (c.Format != 3)
            continue;
        // Block sheets ("…СБ на Шкаф 3") stay on A3 landscape, at a
        // readable scale of the series.
        int blocks = 0;
        for (auto &w : FWindows.Items) {
            if (!w->Caption.contains(QStringLiteral("СБ на ")))
                continue;
            ++blocks;
            const TOblOkn &b = w->Sheet();
            EXPECT_EQ(TShtampDrawer::FormatName(FrameFormat(b)).toStdString(), "А3 альбомный") << w->Caption.toStdString();
            EXPECT_TRUE(InSeries(b.Items(1)->MstbW)) << w->Caption.toStdString();
            EXPECT_GE(b.Items(1)->MstbW, TCustomDrawing::ReadableScale * (1 - 1e-9)) << w->Caption.toStdString();
        }
        EXPECT_EQ(blocks, 15) << FWindows.Captions().join("; ").toStdString();
    }
}

// Long rows of cabinets of a few repeated widths, 20 mm apart, numbered by
// the host and fitted with a fresh install's settings: 30 cabinets (about
// 19 m) from A4 portrait, 60 (about 38 m) from A0×9 landscape.
// However the numbers do, the assembly is drawn at a scale of the standard
// series with its texts at their paper size, inside the area of the format
// it is made on (never the chosen one with its views shrunk, 1:135.13 and
// 1:267.13 before), and its line, when there is one, says in one sentence
// which format, how large, at what scale and why.
TEST_F(FormatFit, LongRowsOfRepeatedWidthsStayOnTheSeries)
{
    struct Case
    {
        int Cabinets;
        int Format, Kratn;
        bool Horiz;
    } cases[] = {{30, 4, 1, false}, {60, 0, 9, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Cabinets);
        const QString file = FSettings.Dir(QStringLiteral("row%1.q3d").arg(c.Cabinets));
        kitchen::WriteRepeatedRowFile(file, c.Cabinets);
        OpenFile(file);
        ASSERT_TRUE(NumberAsTheHostDoes(*FSource.Model(), nullptr));
        Format(shtA4, c.Format, c.Kratn, c.Horiz);
        TDrawingObj obj(FSource.Model());
        obj.DrawingObjType = dotAssembly;
        obj.FurnInfo = FSource.Article();
        TDrawingAssembly sheet(&obj);
        sheet.DrawAction();
        const TOblOkn &okn = sheet.OblOkn();
        const TShtampDrawer::TSheetFormat f = sheet.ShtampDrawer().FrameFormat();
        const TCustomDrawing::TFormatShortage &told = sheet.FormatShortage();
        for (int v = 1; v < okn.Count(); ++v)
            EXPECT_TRUE(InSeries(okn.Items(v)->MstbW)) << ScaleText(okn.Items(v)->MstbW);
        EXPECT_FALSE(told.ViewsShrunk);
        EXPECT_GE(SmallestText(okn), 2.5 - 1e-6);
        EXPECT_TRUE(Inside(Content(okn), TShtampDrawer::FormatArea(f.Format, f.Kratn, f.Horiz, 1)))
            << TShtampDrawer::FormatName(f).toStdString();
        const QString line = TDrawingMaker::FormatShortageText(QStringLiteral("Кухня_СБ"), sheet);
        if (line.isEmpty()) {
            // Nothing to tell: the chosen format holds it readably.
            EXPECT_EQ(TShtampDrawer::FormatName(f), TShtampDrawer::FormatName({c.Format, c.Kratn, c.Horiz}));
            EXPECT_GE(okn.Items(1)->MstbW, TCustomDrawing::ReadableScale * (1 - 1e-9));
            continue;
        }
        const QString scale = QStringLiteral("масштаб 1:") + QString::number(1 / okn.Items(1)->MstbW, 'g', 6);
        EXPECT_TRUE(line.startsWith(QStringLiteral("«Кухня_СБ»: формат ") + TShtampDrawer::FormatName(f) + " (" +
                                    TShtampDrawer::FormatSizeText(f) + "), " + scale + QStringLiteral(" — ")))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("; "))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("мельче"))) << line.toStdString();
    }
}

namespace {

struct TLeg
{
    Pnt A, B;
};

double SegDist(const Pnt &P, const TLeg &S)
{
    const double dx = S.B.xp - S.A.xp, dy = S.B.yp - S.A.yp, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((P.xp - S.A.xp) * dx + (P.yp - S.A.yp) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(P.xp - S.A.xp - t * dx, P.yp - S.A.yp - t * dy);
}

double Orient(const Pnt &O, const Pnt &A, const Pnt &B)
{
    return (A.xp - O.xp) * (B.yp - O.yp) - (A.yp - O.yp) * (B.xp - O.xp);
}

// How near two segments come (0 where they cross).
double LegsDist(const TLeg &P, const TLeg &Q)
{
    const double d1 = Orient(Q.A, Q.B, P.A), d2 = Orient(Q.A, Q.B, P.B), d3 = Orient(P.A, P.B, Q.A),
                 d4 = Orient(P.A, P.B, Q.B);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return 0;
    return std::min({SegDist(P.A, Q), SegDist(P.B, Q), SegDist(Q.A, P), SegDist(Q.B, P)});
}

// How near a segment comes to a box (0 where it enters it).
double LegBoxDist(const TLeg &L, const TBoundRect2P &B)
{
    const Pnt c[4] = {B.BottomLeft, {B.TopRight.xp, B.BottomLeft.yp}, B.TopRight, {B.BottomLeft.xp, B.TopRight.yp}};
    const auto inside = [&](const Pnt &P) {
        return P.xp >= B.BottomLeft.xp && P.xp <= B.TopRight.xp && P.yp >= B.BottomLeft.yp && P.yp <= B.TopRight.yp;
    };
    if (inside(L.A) || inside(L.B))
        return 0;
    double r = std::numeric_limits<double>::max();
    for (int i = 0; i < 4; ++i)
        r = std::min(r, LegsDist(L, TLeg{c[i], c[(i + 1) % 4]}));
    return r;
}

// A block sheet's leaders and the parts of its dimensions, paper
// millimetres: each dimension's lines (dimension and extension lines), its
// arrows (the box of each arrowhead drawn at a line's end) and its texts.
struct TDimsAndLeaders
{
    std::vector<std::pair<QString, TLeg>> Leaders;   // number, leader
    std::vector<TLeg> Lines;
    std::vector<TBoundRect2P> Arrows, Texts;
    std::vector<TLeg> Outline;                       // the views' own lines
};

void ReadDimsAndLeaders(const TOblBufer &B, double S, bool InDim, TDimsAndLeaders &Out)
{
    const auto paper = [S](const Pnt &P) { return Pnt{P.xp * S, P.yp * S}; };
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        if (e.nom == ekSpecznak && nested && !InDim) {
            // A position number: its first line is its leader.
            QString text;
            std::optional<TLeg> leader;
            for (int k = 0; k < nested->Count(); ++k) {
                Primitiv g;
                nested->Items(k)->DaiGeom(g);
                if (nested->Items(k)->nom == ekLin && !leader)
                    leader = TLeg{paper(g.L.pl1), paper(g.L.pl2)};
                if (nested->Items(k)->nom == ekText)
                    text = g.tt.txt;
            }
            if (leader && !text.isEmpty())
                Out.Leaders.emplace_back(text, *leader);
            continue;
        }
        if (nested) {
            ReadDimsAndLeaders(*nested, S, InDim || e.nom == ekRazmer, Out);
            continue;
        }
        if (!InDim) {
            if (e.nom == ekLin) {
                Primitiv g;
                e.DaiGeom(g);
                Out.Outline.push_back(TLeg{paper(g.L.pl1), paper(g.L.pl2)});
            }
            continue;
        }
        if (e.nom == ekLin) {
            Primitiv g;
            e.DaiGeom(g);
            const TLeg l{paper(g.L.pl1), paper(g.L.pl2)};
            Out.Lines.push_back(l);
            const double len = std::hypot(l.B.xp - l.A.xp, l.B.yp - l.A.yp);
            const double arrow = DraftState().ParRazmer80.strrazmm;
            if (len <= 0)
                continue;
            const double ux = (l.B.xp - l.A.xp) / len, uy = (l.B.yp - l.A.yp) / len;
            const double along = std::min(len, arrow), half = along * std::tan(12 * std::numbers::pi / 180);
            for (const auto &[end, dir, on] : {std::tuple{l.A, 1.0, e.tipns != 0}, std::tuple{l.B, -1.0, e.tipks != 0}}) {
                if (!on)
                    continue;
                const Pnt base{end.xp + dir * ux * along, end.yp + dir * uy * along};
                const double xs[] = {end.xp, base.xp - uy * half, base.xp + uy * half};
                const double ys[] = {end.yp, base.yp + ux * half, base.yp - ux * half};
                Out.Arrows.emplace_back(*std::min_element(xs, xs + 3), *std::min_element(ys, ys + 3),
                                        *std::max_element(xs, xs + 3), *std::max_element(ys, ys + 3));
            }
        } else if (e.nom == ekText) {
            Pnt a, b;
            const_cast<TElement &>(e).Gabarit(a, b);
            Out.Texts.emplace_back(std::min(a.xp, b.xp) * S, std::min(a.yp, b.yp) * S, std::max(a.xp, b.xp) * S,
                                   std::max(a.yp, b.yp) * S);
        }
    }
}

// The pieces of L outside Box.
std::vector<TLeg> Outside(const TLeg &L, const TBoundRect2P &Box)
{
    double t0 = 0, t1 = 1;
    const double dx = L.B.xp - L.A.xp, dy = L.B.yp - L.A.yp;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {L.A.xp - Box.BottomLeft.xp, Box.TopRight.xp - L.A.xp, L.A.yp - Box.BottomLeft.yp,
                         Box.TopRight.yp - L.A.yp};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return {L};
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 >= t1)
        return {L};
    const auto at = [&](double T) { return Pnt{L.A.xp + T * dx, L.A.yp + T * dy}; };
    std::vector<TLeg> r;
    if (t0 > 0)
        r.push_back(TLeg{L.A, at(t0)});
    if (t1 < 1)
        r.push_back(TLeg{at(t1), L.B});
    return r;
}

} // namespace

// The user's kitchen numbered by the host, every block sheet fitted into
// A3 landscape with a fresh install's settings, numbers on a shelf and in
// a circle at the leader's end: each sheet takes the largest scale of the
// series at which its views and numbers fit apart (the 750 mm cabinet came
// out at 1:25 beside its neighbours' 1:20, its copies of the sides' and
// the bottom's numbers stacked in rows on both sides of its front view),
// and no leader touches a dimension's line, arrow or text (leaders ran
// through the arrows of a width and across extension lines at their ends);
// a leader to a number under a view crosses the width's dimension line
// square on, away from its ends.
TEST_F(FormatFit, UsersKitchenBlocksAtTheirScaleLeadersOffTheDimensions)
{
    OpenFile(UsersKitchenFile());
    Format(shtA4, 3, 1, true);
    for (const int style : {0, 2}) {
        SCOPED_TRACE(style == 0 ? "numbers on a shelf" : "numbers in a circle");
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        for (TCrDrawingParAssembly *a : {static_cast<TCrDrawingParAssembly *>(set.Assembly.get()),
                                          static_cast<TCrDrawingParAssembly *>(set.AssemblyOnBlocks.get())})
            a->ModelViewParams.PositionsType = style;
        Run();
        std::map<int, double> scales;   // by cabinet
        size_t leaders = 0, crossings = 0;
        for (auto &w : FWindows.Items) {
            const int at = int(w->Caption.indexOf(QStringLiteral("СБ на Шкаф ")));
            if (at < 0)
                continue;
            SCOPED_TRACE(w->Caption.toStdString());
            const TOblOkn &sheet = w->Sheet();
            EXPECT_EQ(TShtampDrawer::FormatName(FrameFormat(sheet)).toStdString(), "А3 альбомный");
            scales[w->Caption.mid(at + 11).toInt()] = sheet.Items(1)->MstbW;
            TDimsAndLeaders read;
            for (int v = 1; v < sheet.Count(); ++v) {
                const double s = sheet.Items(v)->MstbW;
                TDraftValueScope<double> mstb(DraftState().mstb, s);
                for (int l = 0; l < sheet.Items(v)->Count(); ++l)
                    ReadDimsAndLeaders(*sheet.Items(v)->Items(l), s, false, read);
            }
            EXPECT_FALSE(read.Lines.empty());
            EXPECT_FALSE(read.Arrows.empty());
            EXPECT_FALSE(read.Texts.empty());
            // Touching: closer than a thin line's width. A leader may cross
            // a dimension line square on, away from its ends, to a number
            // beyond the dimensions (where the row above the view does not
            // hold it); never along one, nor at an end. Where a dimension's
            // line runs over a view (an extension line from a point within
            // the view's outline, along its edge), a leader leaving its part
            // crosses it with the view's own line: only what lies outside
            // the views counts.
            const double touch = 0.25;
            std::vector<TBoundRect2P> views;
            for (const TBoundRect2P &v : sheetviews::ViewBoxesOf(read.Outline, touch))
                views.emplace_back(v.BottomLeft.xp - touch, v.BottomLeft.yp - touch, v.TopRight.xp + touch,
                                   v.TopRight.yp + touch);
            const auto inView = [&](const Pnt &P) {
                return std::any_of(views.begin(), views.end(), [&](const TBoundRect2P &v) {
                    return P.xp > v.BottomLeft.xp && P.xp < v.TopRight.xp && P.yp > v.BottomLeft.yp && P.yp < v.TopRight.yp;
                });
            };
            for (const auto &[number, l] : read.Leaders) {
                ++leaders;
                const std::string n = number.toStdString();
                for (const TLeg &d : read.Lines) {
                    std::vector<TLeg> pieces{d};
                    for (const TBoundRect2P &v : views) {
                        std::vector<TLeg> next;
                        for (const TLeg &p : pieces)
                            for (const TLeg &o : Outside(p, v))
                                next.push_back(o);
                        pieces = std::move(next);
                    }
                    const double lx = l.B.xp - l.A.xp, ly = l.B.yp - l.A.yp, dx = d.B.xp - d.A.xp, dy = d.B.yp - d.A.yp;
                    const double cross = lx * dy - ly * dx;
                    const double ll = std::hypot(lx, ly), dl = std::hypot(dx, dy);
                    if (LegsDist(l, d) == 0 && std::fabs(cross) > 0) {
                        // Crossing: where, and how steeply.
                        const double t = ((d.A.xp - l.A.xp) * dy - (d.A.yp - l.A.yp) * dx) / cross;
                        const Pnt at{l.A.xp + t * lx, l.A.yp + t * ly};
                        if (inView(at))
                            continue;
                        ++crossings;
                        EXPECT_GE(std::fabs(cross) / (ll * dl), std::sin(std::numbers::pi / 3))
                            << "the leader of " << n << " crosses a dimension line aslant at (" << at.xp << "," << at.yp << ")";
                        EXPECT_GE(std::min(std::hypot(at.xp - d.A.xp, at.yp - d.A.yp), std::hypot(at.xp - d.B.xp, at.yp - d.B.yp)), 1.0)
                            << "the leader of " << n << " crosses a dimension line at its end (" << at.xp << "," << at.yp << ")";
                        continue;
                    }
                    for (const TLeg &p : pieces)
                        EXPECT_GE(LegsDist(l, p), touch) << "the leader of " << n << " touches a dimension line near ("
                                                         << p.A.xp << "," << p.A.yp << ")";
                }
                for (const TBoundRect2P &b : read.Arrows)
                    EXPECT_GE(LegBoxDist(l, b), touch) << "the leader of " << n << " on a dimension's arrow";
                for (const TBoundRect2P &b : read.Texts)
                    EXPECT_GE(LegBoxDist(l, b), touch) << "the leader of " << n << " on a dimension's text";
            }
        }
        ASSERT_EQ(scales.size(), 15u);
        EXPECT_GE(leaders, 60u);
        std::cout << "[          ] " << leaders << " leaders, " << crossings
                  << " of them across a dimension line to a number beyond it\n";
        // 1:20 holds the widest cabinet (1100 mm); every narrower one
        // (400 to 1050 mm, all of one height and depth) is held at it or
        // larger.
        for (const auto &[cabinet, scale] : scales) {
            EXPECT_TRUE(InSeries(scale)) << cabinet;
            EXPECT_GE(scale, (1 - 1e-9) / 20) << "cabinet " << cabinet << " at " << ScaleText(scale);
        }
    }
}
