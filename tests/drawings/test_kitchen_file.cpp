// Drawing runs on a user's kitchen read from its file (fifteen cabinets,
// 400 to 1100 mm wide, some widths repeated, 20 mm apart; its bands carry a
// material and a thickness but no designation), numbered as the drafting
// host numbers a model before its run (equal parts share a number), with the
// settings a fresh set holds: what the band signs and the position numbers
// show on the sheets.
#include "CabinetFixture.h"
#include "FakeSheetWindows.h"
#include "PanelDrawersTestSupport.h"
#include "TableCells.h"

#include "core/Options3D.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/annotation/Specznak.h"
#include "drawings/DrawingsCustomDrawing.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsShtamp.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "furniture/FastenersDrilling.h"
#include "tools/NewArrangePositions.h"


#include <algorithm>
#include <cmath>
#include <map>
#include <set>

extern const char DrawingsGoldenDir[];
extern const char HostProgramDir[];

using namespace drawings;

namespace {

// Numbers the model as the host's position check does before a run.
class TKitchenHost : public IDrawingMakerHost
{
public:
    QStringList Messages;
    bool CheckPositions(THoleDrilling &Drilling, TModel3D &Model) override
    {
        Drilling.DrillHoles();
        NewArrangePositions::TAutoPositionMaker maker(&Drilling, Model.DS() ? Model.DS()->Environment() : nullptr);
        TList3D list;
        NewArrangePositions::TAutoPositionMaker::FillArrangeListFromObjectList(&Model, list);
        TFurnPositionOptions options{};
        options.SetDefault();
        maker.SetOptions(options);
        maker.SetArrangeMode(apmNew);
        return maker.Arrange(list, nullptr);
    }
    void EnableMainWindow(bool) override {}
    int AskButtons(const QString &, const QStringList &) override { return 500; }
    bool AskYesNo(const QString &) override { return true; }
    void ShowMessage(const QString &Text) override { Messages << Text; }
};

class KitchenFile : public DrawingsTest
{
protected:
    KitchenFile()
        : FMstb(DraftState().mstb, 1.0), FHeight(DraftState().ParRazmer80.htxtrn, 5.0),
          FArrow(DraftState().ParRazmer80.strrazmm, 5.0), FItalic(DraftState().ParRazmer80.Italic, true)
    {
        RegisterFurnitureClasses();
        SetDrawingMakerHost(&FHost);
        SetDrawingWindows(&FWindows);
        SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
        Params().ShowParams = false;
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.SaveToLibrary = false;
        set.Specif->FileFormats = 0;
        QString error;
        const QString file = QString::fromUtf8(DrawingsGoldenDir) + QStringLiteral("/../models/kitchen-15-cabinets.q3d");
        EXPECT_TRUE(FSource.Open(file, error)) << error.toStdString();
    }
    ~KitchenFile() override
    {
        SetProgramFolders(FSettings.Program, FSettings.Settings);
        FreeDrawingMaker();
        SetDrawingMakerHost(nullptr);
        SetDrawingWindows(nullptr);
    }
    void Run()
    {
        FWindows.Items.clear();
        TDrawingMaker &m = DrawingMaker();
        m.SetSource(&FSource);
        m.MakeDrawings(true);
    }
    void PositionsType(int Type)
    {
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        for (TCrDrawingParAssembly *a : {static_cast<TCrDrawingParAssembly *>(set.Assembly.get()),
                                          static_cast<TCrDrawingParAssembly *>(set.AssemblyOnBlocks.get())})
            a->ModelViewParams.PositionsType = Type;
    }

    TDraftValueScope<double> FMstb, FHeight, FArrow;
    TDraftValueScope<bool> FItalic;
    TKitchenHost FHost;
    TFakeSheetWindows FWindows;
    TModelFileSource FSource;
};

double Dist(const Pnt &A, const Pnt &B)
{
    return std::hypot(A.xp - B.xp, A.yp - B.yp);
}

// A band sign as a sheet holds it, on paper: its texts and its leader (the
// line with the arrow at the edge).
struct TBandSign
{
    QStringList Texts;
    double Leader = -1;
};

void ReadSigns(const TOblBufer &B, double Scale, std::vector<TBandSign> &Out)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        if (!nested)
            continue;
        const int kind = e.nom == ekSpecznak ? static_cast<const TSpecznak &>(e).nomspc : 0;
        if (kind != 25 && kind != 35) {
            ReadSigns(*nested, Scale, Out);
            continue;
        }
        TBandSign s;
        for (const TPdElem &p : PdElems(*nested)) {
            if (p.Kind == ekText && !p.Text.isEmpty())
                s.Texts << p.Text;
            if (p.Kind == ekLin && p.StartEnd == 1)
                s.Leader = std::max(s.Leader, Dist(p.P1, p.P2) * Scale);
        }
        Out.push_back(s);
    }
}

} // namespace

// Signs with the bands' designations name bands that have none by their
// material (whose name carries the thickness here); numbered signs read
// their rows of the band table. Every sign stands on a leader that shows
// beyond its arrow (5 mm) and stays near its edge.
TEST_F(KitchenFile, BandSignsNameTheirBands)
{
    const std::set<QString> names{QStringLiteral("Кромка ПВХ Белая 2"), QStringLiteral("Кромка ПВХ Белая 0.4")};
    for (const TButtDrawType kind : {bdFull, bdShort}) {
        SCOPED_TRACE(kind == bdFull ? "designations" : "numbers");
        Params().ActiveSet()->Drawing->AdvParams->ButtsDrawType = kind;
        Run();
        size_t signs = 0;
        for (auto &w : FWindows.Items) {
            const TOblOkn &sheet = w->Sheet();
            for (int v = 0; v < sheet.Count(); ++v) {
                std::vector<TBandSign> read;
                for (int l = 0; l < sheet.Items(v)->Count(); ++l)
                    ReadSigns(*sheet.Items(v)->Items(l), sheet.Items(v)->MstbW, read);
                for (const TBandSign &s : read) {
                    SCOPED_TRACE(w->Caption.toStdString() + ": " + s.Texts.join('|').toStdString());
                    ++signs;
                    ASSERT_EQ(s.Texts.size(), 1);
                    if (kind == bdFull)
                        EXPECT_TRUE(names.count(s.Texts[0]));
                    else
                        EXPECT_TRUE(s.Texts[0] == QLatin1String("1") || s.Texts[0] == QLatin1String("2"));
                    EXPECT_GE(s.Leader, 5.0 + 1.0);
                    EXPECT_LE(s.Leader, 60.0);
                }
            }
        }
        EXPECT_GE(signs, 80u);
    }
}

namespace {

struct TKSeg
{
    Pnt A, B;
};

TBoundRect2P KBox(const TElement &E)
{
    Pnt a, b;
    const_cast<TElement &>(E).Gabarit(a, b);
    return TBoundRect2P(std::min(a.xp, b.xp), std::min(a.yp, b.yp), std::max(a.xp, b.xp), std::max(a.yp, b.yp));
}

TBoundRect2P KJoin(const TBoundRect2P &A, const TBoundRect2P &B)
{
    return TBoundRect2P(std::min(A.BottomLeft.xp, B.BottomLeft.xp), std::min(A.BottomLeft.yp, B.BottomLeft.yp),
                        std::max(A.TopRight.xp, B.TopRight.xp), std::max(A.TopRight.yp, B.TopRight.yp));
}

// A position number of a view: its text with its circle or shelf (not its
// leader), the leader, the circle's centre and radius, and the block of
// the part it stands in.
struct TKNumber
{
    QString Text, Part;
    TBoundRect2P Box;
    bool HasLeader = false;
    TKSeg Leader;
    Pnt Centre;
    double Radius = 0;
};

// What a view holds: its numbers and the extent of each part's lines (the
// dimensions left out).
struct TKView
{
    double Scale = 1;
    std::vector<TKNumber> Numbers;
    std::map<QString, TBoundRect2P> Parts;
};

void ReadView(const TOblBufer &B, const QString &Block, bool InDim, TKView &Out)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        const int kind = e.nom == ekSpecznak ? static_cast<const TSpecznak &>(e).nomspc : 0;
        if (nested && (kind == 19 || kind == 47 || kind == 36 || kind == 52)) {
            TKNumber n;
            n.Part = Block;
            bool any = false;
            for (int k = 0; k < nested->Count(); ++k) {
                const TElement &p = *nested->Items(k);
                Primitiv g;
                p.DaiGeom(g);
                if (p.nom == ekLin && !n.HasLeader) {
                    n.HasLeader = true;
                    n.Leader = TKSeg{g.L.pl1, g.L.pl2};
                    continue;
                }
                if (p.nom == ekText)
                    n.Text = g.tt.txt;
                if (p.nom == ekOkr) {
                    n.Centre = g.O.pl1;
                    n.Radius = g.O.RO;
                }
                n.Box = any ? KJoin(n.Box, KBox(p)) : KBox(p);
                any = true;
            }
            if (any)
                Out.Numbers.push_back(n);
            continue;
        }
        if (nested) {
            ReadView(*nested, e.nom == ekBlock ? e.BlockName() : Block, InDim || e.nom == ekRazmer, Out);
            continue;
        }
        if (!InDim && e.nom == ekLin && !Block.isEmpty()) {
            const TBoundRect2P b = KBox(e);
            auto it = Out.Parts.find(Block);
            Out.Parts[Block] = it == Out.Parts.end() ? b : KJoin(it->second, b);
        }
    }
}

std::vector<TKView> ReadViews(const TOblOkn &Sheet)
{
    std::vector<TKView> r;
    for (int v = 0; v < Sheet.Count(); ++v) {
        TKView view;
        view.Scale = Sheet.Items(v)->MstbW > 0 ? Sheet.Items(v)->MstbW : 1;
        for (int l = 0; l < Sheet.Items(v)->Count(); ++l)
            ReadView(*Sheet.Items(v)->Items(l), QString(), false, view);
        r.push_back(std::move(view));
    }
    return r;
}

bool KOverlap(const TBoundRect2P &A, const TBoundRect2P &B, double Eps)
{
    return A.BottomLeft.xp < B.TopRight.xp - Eps && B.BottomLeft.xp < A.TopRight.xp - Eps &&
           A.BottomLeft.yp < B.TopRight.yp - Eps && B.BottomLeft.yp < A.TopRight.yp - Eps;
}

std::string KBoxText(const TBoundRect2P &B)
{
    return "(" + std::to_string(B.BottomLeft.xp) + "," + std::to_string(B.BottomLeft.yp) + ")-(" +
           std::to_string(B.TopRight.xp) + "," + std::to_string(B.TopRight.yp) + ")";
}

} // namespace

// In every style of position numbers each number of the assembly and block
// sheets stands apart from the others; numbers in circles without leaders
// stand on or beside their own part (the door, the shelf and the back of a
// cabinet share a middle; the sides of two cabinets 20 mm apart are 2 mm
// apart at 1:10). Fitted into the GOST format from A4 portrait, circles
// that would only find room a few circles off their parts take the sheet
// to a larger scale or format instead (they stood in clusters over other
// parts on A3 at 1:40), and every view stays at a scale of the series.
TEST_F(KitchenFile, PositionNumbersApartInEveryStyle)
{
    struct Case
    {
        const char *Name;
        int Style;
        bool FromA4;
    } cases[] = {{"leaders", 0, false},
                 {"circles", 1, false},
                 {"shelves", 2, false},
                 {"circles fitted from A4 portrait", 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const int style = c.Style;
        PositionsType(style);
        if (c.FromA4) {
            TCrDrawingShtamp &s = *Params().ActiveSet()->Shtamp;
            s.ShtampType = shtA4;
            s.MashFormat = 4;
            s.MashKratn = 1;
            s.MashOrientHoriz = false;
        }
        Run();
        size_t numbers = 0, onParts = 0;
        for (auto &w : FWindows.Items)
            for (const TKView &v : ReadViews(w->Sheet())) {
                SCOPED_TRACE(w->Caption.toStdString() + " at 1:" + std::to_string(1 / v.Scale));
                if (c.FromA4 && !v.Numbers.empty()) {
                    const std::vector<double> &series = TCustomDrawing::StandardScales();
                    EXPECT_TRUE(std::any_of(series.begin(), series.end(),
                                            [&](double S) { return std::abs(v.Scale / S - 1) < 1e-9; }));
                }
                const double eps = 0.01 / v.Scale;
                for (size_t i = 0; i < v.Numbers.size(); ++i) {
                    const TKNumber &a = v.Numbers[i];
                    ++numbers;
                    for (size_t j = i + 1; j < v.Numbers.size(); ++j) {
                        const TKNumber &b = v.Numbers[j];
                        const bool apart = style == 1 ? Dist(a.Centre, b.Centre) >= a.Radius + b.Radius - eps
                                                      : !KOverlap(a.Box, b.Box, eps);
                        EXPECT_TRUE(apart) << a.Text.toStdString() << " " << KBoxText(a.Box) << " and "
                                           << b.Text.toStdString() << " " << KBoxText(b.Box);
                    }
                    if (style != 1)
                        continue;
                    EXPECT_FALSE(a.HasLeader);
                    const auto part = v.Parts.find(a.Part);
                    if (part == v.Parts.end())
                        continue;
                    ++onParts;
                    // The circle meets its part's extent.
                    const TBoundRect2P &p = part->second;
                    const double dx = std::max({p.BottomLeft.xp - a.Centre.xp, 0.0, a.Centre.xp - p.TopRight.xp});
                    const double dy = std::max({p.BottomLeft.yp - a.Centre.yp, 0.0, a.Centre.yp - p.TopRight.yp});
                    EXPECT_LE(std::hypot(dx, dy), a.Radius + eps)
                        << a.Text.toStdString() << " at (" << a.Centre.xp << "," << a.Centre.yp << ") off "
                        << a.Part.toStdString() << " " << KBoxText(p);
                }
            }
        EXPECT_GE(numbers, 60u);
        if (style == 1)
            EXPECT_GE(onParts, 60u);
    }
}

namespace {

// The band signs of a layer (their lines and texts) and the texts of its
// dimensions.
struct TKMarks
{
    std::vector<std::pair<QString, std::vector<TKSeg>>> SignLines;
    std::vector<std::pair<QString, TBoundRect2P>> SignTexts;
    std::vector<TBoundRect2P> DimTexts;
};

void ReadMarks(const TOblBufer &B, TKMarks &Out)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        if (!nested)
            continue;
        const int kind = e.nom == ekSpecznak ? static_cast<const TSpecznak &>(e).nomspc : 0;
        if (e.nom == ekRazmer) {
            for (int k = 0; k < nested->Count(); ++k)
                if (nested->Items(k)->nom == ekText)
                    Out.DimTexts.push_back(KBox(*nested->Items(k)));
        } else if (kind == 25 || kind == 35) {
            QString name;
            std::vector<TKSeg> lines;
            for (int k = 0; k < nested->Count(); ++k) {
                const TElement &p = *nested->Items(k);
                Primitiv g;
                p.DaiGeom(g);
                if (p.nom == ekLin)
                    lines.push_back(TKSeg{g.L.pl1, g.L.pl2});
                if (p.nom == ekText) {
                    name += g.tt.txt;
                    Out.SignTexts.emplace_back(g.tt.txt, KBox(p));
                }
            }
            Out.SignLines.emplace_back(name, std::move(lines));
        } else {
            ReadMarks(*nested, Out);
        }
    }
}

} // namespace

// A band sign with no room between the contour and the dimension rows stands
// beyond them, its leader across their lines but never through their
// numbers, nor its text over them, in both kinds of sign, on the parts
// fitted into A4 portrait (the doors' leaders ran through "716" and "1096").
TEST_F(KitchenFile, BandSignsKeepOffTheDimensionNumbers)
{
    TCreateDrawingsParamsSet &set = *Params().ActiveSet();
    set.Assembly->AssemblyCreate = false;
    set.Shtamp->ShtampType = shtA4;
    set.Shtamp->MashFormat = 4;
    set.Shtamp->MashKratn = 1;
    set.Shtamp->MashOrientHoriz = false;
    for (const TButtDrawType kind : {bdFull, bdShort}) {
        SCOPED_TRACE(kind == bdFull ? "designations" : "numbers");
        set.Drawing->AdvParams->ButtsDrawType = kind;
        Run();
        size_t signs = 0;
        for (auto &w : FWindows.Items) {
            const TOblOkn &sheet = w->Sheet();
            for (int v = 0; v < sheet.Count(); ++v) {
                TKMarks m;
                // Texts measure their extent at the sheet's scale.
                TDraftValueScope<double> mstb(DraftState().mstb, sheet.Items(v)->MstbW > 0 ? sheet.Items(v)->MstbW : 1);
                for (int l = 0; l < sheet.Items(v)->Count(); ++l)
                    ReadMarks(*sheet.Items(v)->Items(l), m);
                // A tenth of a millimetre on paper.
                const double eps = 0.1 / (sheet.Items(v)->MstbW > 0 ? sheet.Items(v)->MstbW : 1);
                for (TBoundRect2P d : m.DimTexts) {
                    d = TBoundRect2P(d.BottomLeft.xp + eps, d.BottomLeft.yp + eps, d.TopRight.xp - eps,
                                     d.TopRight.yp - eps);
                    for (const auto &[name, lines] : m.SignLines)
                        for (const TKSeg &s : lines)
                            EXPECT_FALSE(tablecells::Crosses(s.A, s.B, d.BottomLeft, d.TopRight))
                                << w->Caption.toStdString() << ": the leader of " << name.toStdString()
                                << " through a dimension's text " << KBoxText(d);
                    for (const auto &[text, box] : m.SignTexts)
                        EXPECT_FALSE(KOverlap(box, d, 0))
                            << w->Caption.toStdString() << ": " << text.toStdString() << " over a dimension's text "
                            << KBoxText(d);
                }
                signs += m.SignLines.size();
            }
        }
        EXPECT_GE(signs, 80u);
    }
}
