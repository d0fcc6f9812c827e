// Drawing runs on the hand-made cabinet read from its model file, as the
// drafting host makes them: the sheets it makes, their title blocks and
// frames, and what the run tells the user.
#include "CabinetFixture.h"
#include "FakeSheetWindows.h"
#include "KitchenFixture.h"
#include "PanelDrawersTestSupport.h"

#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStrih.h"
#include "drawings/DrawingsCustomDrawing.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsProgress.h"
#include "drawings/DrawingsReplaceWindows.h"
#include "drawings/DrawingsShtamp.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "furniture/FurnBlocks.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cmath>
#include <functional>
#include <map>
#include <set>

extern const char HostProgramDir[];
extern const char WizardProgramDir[];

using namespace drawings;

namespace {

// Every element of every view and layer of a sheet, blocks walked into.
std::vector<TPdElem> SheetElems(const TOblOkn &Sheet)
{
    std::vector<TPdElem> r;
    for (int v = 0; v < Sheet.Count(); ++v)
        for (int l = 0; l < Sheet.Items(v)->Count(); ++l)
            PdCollect(*Sheet.Items(v)->Items(l), r);
    return r;
}

bool HasMebStamp(const TOblOkn &Sheet)
{
    for (const TPdElem &e : SheetElems(Sheet))
        if (e.Kind == ekBlock && e.Text.toLower() == QLatin1String("mebstamp"))
            return true;
    return false;
}

// Answers every question with its default and records the messages.
class TCabinetHost : public IDrawingMakerHost
{
public:
    QStringList Messages;
    // What the user does in the settings window before OK.
    std::function<void(TDrawingMaker &)> OnSettings;
    bool ShowSettings(TDrawingMaker &Maker) override
    {
        IDrawingMakerHost::ShowSettings(Maker);
        if (OnSettings)
            OnSettings(Maker);
        return true;
    }
    void EnableMainWindow(bool) override {}
    int AskButtons(const QString &, const QStringList &) override { return 500; }
    bool AskYesNo(const QString &) override { return true; }
    void ShowMessage(const QString &Text) override { Messages << Text; }
};

class CabinetRun : public DrawingsTest
{
protected:
    CabinetRun()
        : FMstb(DraftState().mstb, 1.0), FHeight(DraftState().ParRazmer80.htxtrn, 5.0),
          FFont(DraftState().ParRazmer80.FontName, QString())
    {
        RegisterFurnitureClasses();
        SetDrawingMakerHost(&FHost);
        SetDrawingWindows(&FWindows);
        Params().ShowParams = false;
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.SaveToLibrary = false;
        set.Specif->FileFormats = 0;
    }
    ~CabinetRun() override
    {
        SetProgramFolders(FSettings.Program, FSettings.Settings);
        FreeDrawingMaker();
        SetDrawingMakerHost(nullptr);
        SetDrawingWindows(nullptr);
    }

    // The cabinet written to a model file and read back as the host reads it.
    void OpenCabinet()
    {
        const QString file = FSettings.Dir("cabinet.q3d");
        cabinet::WriteCabinetFile(file);
        QString error;
        ASSERT_TRUE(FSource.Open(file, error)) << error.toStdString();
    }
    // The kitchen of fifteen cabinets, likewise; Extra changes the model
    // before it is written.
    void OpenKitchen(const std::function<void(std::vector<cabinet::TCabinet> &, TFurnArticle &)> &Extra = {})
    {
        const QString file = FSettings.Dir("kitchen.q3d");
        cabinet::WriteModelFile(file, [&](TDesigner3D &DS, TFurnArticle *A) {
            std::vector<cabinet::TCabinet> c = kitchen::MakeKitchen(DS, A);
            if (Extra)
                Extra(c, *A);
        });
        QString error;
        ASSERT_TRUE(FSource.Open(file, error)) << error.toStdString();
    }
    // The cabinet with Extra's changes.
    void OpenCabinetWith(const std::function<void(cabinet::TCabinet &, TFurnArticle &)> &Extra)
    {
        const QString file = FSettings.Dir("cabinet.q3d");
        cabinet::WriteModelFile(file, [&](TDesigner3D &DS, TFurnArticle *A) {
            cabinet::TCabinet c = cabinet::MakeCabinet(DS, A);
            Extra(c, *A);
        });
        QString error;
        ASSERT_TRUE(FSource.Open(file, error)) << error.toStdString();
    }
    void OpenCabinetOrKitchen(bool Kitchen)
    {
        if (Kitchen)
            OpenKitchen();
        else
            OpenCabinet();
    }
    void Run() { RunOn(FSource); }
    void RunOn(IDrawingSource &Source)
    {
        TDrawingMaker &m = DrawingMaker();
        m.SetSource(&Source);
        m.MakeDrawings(true);
    }
    TFakeSheetWindow *Window(const QString &Caption)
    {
        for (auto &w : FWindows.Items)
            if (w->Caption == Caption)
                return w.get();
        return nullptr;
    }

    TDraftValueScope<double> FMstb;
    TDraftValueScope<double> FHeight;
    TDraftValueScope<QString> FFont;
    TCabinetHost FHost;
    TFakeSheetWindows FWindows;
    TModelFileSource FSource;
};

} // namespace

// The cabinet read back from its file makes its assembly sheets and one
// sheet per distinct part, without a word to the user.
TEST_F(CabinetRun, MakesItsSheets)
{
    OpenCabinet();
    Params().ActiveSet()->Shtamp->ShtampType = shtNone;
    Run();
    EXPECT_EQ(FWindows.Captions(),
              (QStringList{QStringLiteral("Шкаф.000_СБ"), QStringLiteral("Шкаф.000_СБ на Шкаф"),
                           QStringLiteral("Шкаф.001 (Бок левый)"), QStringLiteral("Шкаф.002 (Крышка)"),
                           QStringLiteral("Шкаф.003 (Полка)"), QStringLiteral("Шкаф.004 (Задняя стенка)"),
                           QStringLiteral("Шкаф.005 (Дверь)")}));
    EXPECT_EQ(FHost.Messages, QStringList());
}

// The furniture title block is found from the folder of either program that
// makes drawings, as the build lays them out: every sheet carries it and the
// run says nothing.
TEST_F(CabinetRun, TitleBlockFoundFromEveryProgram)
{
    OpenCabinet();
    Params().ActiveSet()->Shtamp->ShtampType = shtMebShtamp;
    for (const char *dir : {HostProgramDir, WizardProgramDir}) {
        SCOPED_TRACE(dir);
        SetProgramFolders(QString::fromUtf8(dir), FSettings.Settings);
        FWindows.Items.clear();
        FHost.Messages.clear();
        Run();
        ASSERT_EQ(FWindows.Items.size(), 7u);
        for (auto &w : FWindows.Items)
            EXPECT_TRUE(HasMebStamp(w->Sheet())) << w->Caption.toStdString();
        EXPECT_EQ(FHost.Messages, QStringList());
    }
}

// A title block that can not be drawn is told once for the whole run,
// naming the file; the sheets are made all the same (with the furniture
// title block when only the user's is missing).
TEST_F(CabinetRun, MissingTitleBlockToldOnce)
{
    OpenCabinet();
    const QString garbage = FSettings.Dir("garbage.frw");
    WriteFile(garbage, QByteArray("not a fragment"));
    const QString nowhere = FSettings.Dir("nowhere") + QLatin1Char('/');
    QDir().mkpath(nowhere);
    struct Case
    {
        const char *Name;
        TShtampType Kind;
        QString UserFile;
        QString ProgramDir;
        QStringList Expected;   // the message's lines
        bool MebStamp;          // the sheets carry the furniture title block
    } cases[] = {
        {"furniture title block missing", shtMebShtamp, {}, nowhere,
         {QStringLiteral("Файл штампа %1 не найден или не читается: чертежи будут сделаны без штампа.")
              .arg(nowhere + QStringLiteral("MebStamp.frw"))},
         false},
        {"user file missing", shtUser, FSettings.Dir("Мой штамп.frw"), QString::fromUtf8(HostProgramDir),
         {QStringLiteral("Файл штампа %1 не найден или не читается: на чертежах будет мебельный штамп.")
              .arg(FSettings.Dir("Мой штамп.frw"))},
         true},
        {"user file unreadable", shtUser, garbage, QString::fromUtf8(HostProgramDir),
         {QStringLiteral("Файл штампа %1 не найден или не читается: на чертежах будет мебельный штамп.").arg(garbage)},
         true},
        {"no user file, nothing shipped", shtUser, {}, nowhere,
         {QStringLiteral("Не задан файл пользовательского штампа: на чертежах будет мебельный штамп."),
          QStringLiteral("Файл штампа %1 не найден или не читается: чертежи будут сделаны без штампа.")
              .arg(nowhere + QStringLiteral("MebStamp.frw"))},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        SetProgramFolders(c.ProgramDir, FSettings.Settings);
        TCrDrawingShtamp &shtamp = *Params().ActiveSet()->Shtamp;
        shtamp.ShtampType = c.Kind;
        shtamp.UserFileName = c.UserFile;
        FWindows.Items.clear();
        FHost.Messages.clear();
        Run();
        EXPECT_EQ(FHost.Messages, QStringList{c.Expected.join(QLatin1Char('\n'))});
        ASSERT_EQ(FWindows.Items.size(), 7u);
        for (auto &w : FWindows.Items)
            EXPECT_EQ(HasMebStamp(w->Sheet()), c.MebStamp) << w->Caption.toStdString();
    }
}

// "Создавать титульный лист" without a usable fragment: the user is told
// what is missing and no empty title page is made; the other sheets are.
TEST_F(CabinetRun, TitlePageNeedsItsFragment)
{
    OpenCabinet();
    Params().ActiveSet()->Shtamp->ShtampType = shtNone;
    Params().ActiveSet()->TitlePage->Make = true;
    const QString missing = FSettings.Dir("Титул.frw");
    struct Case
    {
        QString Fragment;
        QString Expected;
    } cases[] = {
        {QString(), QStringLiteral("Включено «Создавать титульный лист», но не задано «Имя фрагмента титульного "
                                   "листа»: титульный лист не создан.")},
        {missing, QStringLiteral("Файл фрагмента титульного листа %1 не найден или не читается: титульный лист не "
                                 "создан.")
                      .arg(missing)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Fragment.toStdString());
        Params().ActiveSet()->TitlePage->FragmentFileName = c.Fragment;
        FWindows.Items.clear();
        FHost.Messages.clear();
        Run();
        EXPECT_EQ(FHost.Messages, QStringList{c.Expected});
        EXPECT_EQ(FWindows.Items.size(), 7u);
        for (auto &w : FWindows.Items)
            EXPECT_FALSE(w->Caption.startsWith(QStringLiteral("Титульный лист"))) << w->Caption.toStdString();
    }
}

namespace {

// The box of a sheet's drawing (every drawing view and work layer) on
// paper, millimetres.
TBoundRect2P PaperContent(const TOblOkn &Sheet)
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
            if (first)
                r = TBoundRect2P(a, b);
            else
                r = TBoundRect2P(std::min(r.BottomLeft.xp, a.xp), std::min(r.BottomLeft.yp, a.yp),
                                 std::max(r.TopRight.xp, b.xp), std::max(r.TopRight.yp, b.yp));
            first = false;
        }
    return r;
}

} // namespace

// The sheet frame by the kind of title block: the drawn GOST format
// ("shtA4") frames every sheet in its format view with the drawing inside
// it, and the sheet says it has a frame; the furniture and user title blocks
// are fragments without a frame of the format. The sheets open in windows
// that, as the host's, make their own scale current.
TEST_F(CabinetRun, SheetFrameByTitleBlockKind)
{
    OpenCabinet();
    SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
    const struct
    {
        TShtampType Kind;
        bool Frame;
    } cases[] = {{shtA4, true}, {shtMebShtamp, false}, {shtNone, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TCrDrawingShtamp &shtamp = *Params().ActiveSet()->Shtamp;
        shtamp.ShtampType = c.Kind;
        shtamp.MashFormat = 3;   // A3
        shtamp.MashKratn = 1;
        shtamp.MashOrientHoriz = true;
        THostSheetWindows windows;
        SetDrawingWindows(&windows);
        Run();
        SetDrawingWindows(&FWindows);
        ASSERT_EQ(windows.Items.size(), 7u);
        for (auto &w : windows.Items) {
            SCOPED_TRACE(w->Caption.toStdString());
            const TOblOkn &sheet = w->Sheet();
            std::vector<TPdElem> format;
            for (int l = 0; l < sheet.Items(0)->Count(); ++l)
                PdCollect(*sheet.Items(0)->Items(l), format);
            const auto stamps = PdSelect(format, [](const TPdElem &e) { return e.Kind == ekStamp; });
            EXPECT_EQ(stamps.size(), c.Frame ? 1u : 0u);
            EXPECT_EQ(sheet.EsRamka, c.Frame);
            if (!c.Frame)
                continue;
            // The inner frame of an A3 landscape sheet: 20 mm from the left
            // edge, 5 mm from the others.
            const auto frame = PdSelect(format, [](const TPdElem &e) {
                return e.Kind == ekLin && std::abs(e.P1.xp - 20) < 1e-6 && std::abs(e.P2.xp - 20) < 1e-6;
            });
            EXPECT_FALSE(frame.empty());
            const auto outer = PdSelect(format, [](const TPdElem &e) {
                return e.Kind == ekLin && std::abs(e.P1.xp - 420) < 1e-6 && std::abs(e.P2.xp - 420) < 1e-6;
            });
            EXPECT_FALSE(outer.empty());
            // The drawing lies inside the frame's free area (A3 landscape,
            // first sheet: 25..410 across, 65..273 up), whatever scale the
            // previous sheet's window left current.
            const TBoundRect2P content = PaperContent(sheet);
            EXPECT_GE(content.BottomLeft.xp, 25 - 1e-6);
            EXPECT_GE(content.BottomLeft.yp, 65 - 1e-6);
            EXPECT_LE(content.TopRight.xp, 410 + 1e-6);
            EXPECT_LE(content.TopRight.yp, 273 + 1e-6);
        }
    }
}

// Short band signs read the row of their band in the table under the
// drawing: the side's two kinds of band are 1 and 2, the door's four equal
// bands all 1.
TEST_F(CabinetRun, ShortBandSignsReadTheirTableRows)
{
    OpenCabinet();
    Params().ActiveSet()->Shtamp->ShtampType = shtNone;
    TCreateDrawingsParamsDrawingAdvanced &adv = *Params().ActiveSet()->Drawing->AdvParams;
    adv.ButtsDrawType = bdShort;
    adv.ButtsShowNumber = false;
    Run();
    const struct
    {
        const char *Part;
        std::set<QString> Numbers;
        int Rows;
    } cases[] = {{"Шкаф.001 (Бок левый)", {"1", "2"}, 2}, {"Шкаф.005 (Дверь)", {"1"}, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Part);
        std::set<QString> signs;
        int rows = 0;
        bool found = false;
        for (auto &w : FWindows.Items) {
            if (!w->Caption.startsWith(QString::fromUtf8(c.Part)))
                continue;
            found = true;
            for (const TPdElem &e : SheetElems(w->Sheet())) {
                if (e.Kind == ekText && e.Sign == 35)
                    signs.insert(e.Text);
                // One material cell per row of the band table.
                if (e.Kind == ekText && e.Block == QStringLiteral("Таблица используемых кромок") &&
                    (e.Text == cabinet::BandThick || e.Text == cabinet::BandThin))
                    ++rows;
            }
        }
        ASSERT_TRUE(found) << FWindows.Captions().join("; ").toStdString();
        EXPECT_EQ(signs, c.Numbers);
        EXPECT_EQ(rows, c.Rows);
    }
}

namespace {

// A band sign as the sheet holds it: its texts and whether it has its
// marker (a circle) besides its leader.
struct TReadSign
{
    QStringList Texts;
    bool Marker = false;
    int Lines = 0;
};

void ReadBandSigns(const TOblBufer &B, std::vector<TReadSign> &Out, QStringList &TableNumbers)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        if (!nested)
            continue;
        if (e.nom == ekSpecznak) {
            const int kind = static_cast<const TSpecznak &>(e).nomspc;
            if (kind != 25 && kind != 35)
                continue;
            std::vector<TPdElem> parts;
            PdCollect(*nested, parts);
            TReadSign sign;
            for (const TPdElem &p : parts) {
                if (p.Kind == ekText && !p.Text.isEmpty())
                    sign.Texts << p.Text;
                sign.Marker = sign.Marker || p.Kind == ekOkr;
                sign.Lines += int(p.Kind == ekLin);
            }
            Out.push_back(sign);
        } else if (e.nom == ekBlock && e.BlockName() == QStringLiteral("Таблица используемых кромок")) {
            std::vector<TPdElem> parts;
            PdCollect(*nested, parts);
            for (const TPdElem &p : parts)
                if (p.Kind == ekText)
                    TableNumbers << p.Text;
        } else if (e.nom == ekBlock) {
            ReadBandSigns(*nested, Out, TableNumbers);
        }
    }
}

} // namespace

// The band signs of the cabinet's door and side, made with the drafting
// hooks the programs run with (which rebuild a sign that a view's move
// transforms), with the furniture title block and fitted into the GOST
// format: numbered signs ("Спецзнаки с номерами и расшифровкой под
// чертежом") each with its circle and its number, the numbers counted from
// 1, and the band table under the drawing with a row for each number; signs
// with the bands' designations ("Спецзнаки с обозначениями кромок") each
// with its designation.
TEST_F(CabinetRun, BandSignsWholeWithTheProgramsHooks)
{
    RegisterDraftCommands();
    const auto hooks = qScopeGuard([] { SetDraftHooks(nullptr); });
    // The dimension style the programs start with.
    TDraftValueScope<bool> italic(DraftState().ParRazmer80.Italic, true);
    SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
    OpenCabinet();
    TCreateDrawingsParamsDrawingAdvanced &adv = *Params().ActiveSet()->Drawing->AdvParams;
    const struct
    {
        const char *Name;
        TShtampType Kind;
        int Format;
        bool Horiz;
    } formats[] = {{"furniture title block", shtMebShtamp, 4, false},
                   {"A4 portrait", shtA4, 4, false},
                   {"A3 landscape", shtA4, 3, true},
                   {"A0", shtA4, 0, false}};
    for (const auto &f : formats)
        for (const TButtDrawType kind : {bdShort, bdFull}) {
            SCOPED_TRACE(std::string(f.Name) + (kind == bdShort ? ", numbered" : ", designated"));
            TCrDrawingShtamp &stamp = *Params().ActiveSet()->Shtamp;
            stamp.ShtampType = f.Kind;
            stamp.MashFormat = f.Format;
            stamp.MashKratn = 1;
            stamp.MashOrientHoriz = f.Horiz;
            adv.ButtsDrawType = kind;
            FWindows.Items.clear();
            Run();
            for (const char *part : {"(Дверь)", "(Бок левый)"}) {
                SCOPED_TRACE(part);
                TFakeSheetWindow *w = nullptr;
                for (auto &x : FWindows.Items)
                    if (x->Caption.contains(QString::fromUtf8(part)))
                        w = x.get();
                ASSERT_NE(w, nullptr) << FWindows.Captions().join("; ").toStdString();
                std::vector<TReadSign> signs;
                QStringList table;
                const TOblOkn &sheet = w->Sheet();
                for (int v = 0; v < sheet.Count(); ++v)
                    for (int l = 0; l < sheet.Items(v)->Count(); ++l)
                        ReadBandSigns(*sheet.Items(v)->Items(l), signs, table);
                EXPECT_GE(signs.size(), 2u);
                std::set<QString> numbers;
                for (const TReadSign &s : signs) {
                    EXPECT_GE(s.Lines, 1);
                    if (kind == bdShort) {
                        ASSERT_EQ(s.Texts.size(), 1) << s.Texts.join('|').toStdString();
                        EXPECT_TRUE(s.Marker);
                        numbers.insert(s.Texts[0]);
                    } else {
                        EXPECT_TRUE(s.Texts.contains(QStringLiteral("К1")) || s.Texts.contains(QStringLiteral("К2")))
                            << s.Texts.join('|').toStdString();
                    }
                }
                if (kind == bdShort) {
                    // From 1 without a gap, one table row for each.
                    std::set<QString> expected;
                    for (int k = 1; k <= int(numbers.size()); ++k)
                        expected.insert(QString::number(k));
                    EXPECT_EQ(numbers, expected);
                    for (const QString &n : numbers)
                        EXPECT_TRUE(table.contains(n)) << n.toStdString() << " not in " << table.join('|').toStdString();
                } else {
                    EXPECT_TRUE(table.isEmpty());
                }
            }
        }
}

namespace {

struct TRunSeg
{
    Pnt A, B;
};

// What a band sign must keep clear of on a part sheet, drawing units.
struct TSignsAndDims
{
    std::vector<TRunSeg> SignLines;           // the band signs' leaders and markers
    std::vector<TBoundRect2P> SignBoxes;      // each band sign whole
    std::vector<TRunSeg> DimLines;            // dimension and extension lines
    std::vector<TBoundRect2P> DimTexts;       // dimension texts
};

TBoundRect2P RunElemBox(const TElement &E)
{
    Pnt a, b;
    const_cast<TElement &>(E).Gabarit(a, b);
    return TBoundRect2P(std::min(a.xp, b.xp), std::min(a.yp, b.yp), std::max(a.xp, b.xp), std::max(a.yp, b.yp));
}

void CollectSignsAndDims(const TOblBufer &B, TSignsAndDims &Out)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        if (e.nom == ekSpecznak && nested) {
            const int kind = static_cast<const TSpecznak &>(e).nomspc;
            if (kind != 25 && kind != 35)
                continue;
            bool any = false;
            TBoundRect2P whole;
            for (int k = 0; k < nested->Count(); ++k) {
                const TElement &p = *nested->Items(k);
                Primitiv g;
                p.DaiGeom(g);
                if (p.nom == ekLin)
                    Out.SignLines.push_back(TRunSeg{g.L.pl1, g.L.pl2});
                const TBoundRect2P b = RunElemBox(p);
                whole = any ? TBoundRect2P(std::min(whole.BottomLeft.xp, b.BottomLeft.xp),
                                           std::min(whole.BottomLeft.yp, b.BottomLeft.yp),
                                           std::max(whole.TopRight.xp, b.TopRight.xp),
                                           std::max(whole.TopRight.yp, b.TopRight.yp))
                            : b;
                any = true;
            }
            if (any)
                Out.SignBoxes.push_back(whole);
        } else if (e.nom == ekRazmer && nested) {
            for (int k = 0; k < nested->Count(); ++k) {
                const TElement &p = *nested->Items(k);
                Primitiv g;
                p.DaiGeom(g);
                if (p.nom == ekLin)
                    Out.DimLines.push_back(TRunSeg{g.L.pl1, g.L.pl2});
                else if (p.nom == ekText)
                    Out.DimTexts.push_back(RunElemBox(p));
            }
        } else if (nested && e.nom == ekBlock) {
            CollectSignsAndDims(*nested, Out);
        }
    }
}

double RunCross(const Pnt &O, const Pnt &A, const Pnt &B)
{
    return (A.xp - O.xp) * (B.yp - O.yp) - (A.yp - O.yp) * (B.xp - O.xp);
}

// Crossing or touching, ends included.
bool RunSegsMeet(const TRunSeg &P, const TRunSeg &Q, double Eps)
{
    const auto onSeg = [Eps](const TRunSeg &S, const Pnt &X) {
        const double len = std::hypot(S.B.xp - S.A.xp, S.B.yp - S.A.yp);
        if (len < Eps)
            return std::hypot(X.xp - S.A.xp, X.yp - S.A.yp) <= Eps;
        return std::abs(RunCross(S.A, S.B, X)) / len <= Eps &&
               std::min(S.A.xp, S.B.xp) - Eps <= X.xp && X.xp <= std::max(S.A.xp, S.B.xp) + Eps &&
               std::min(S.A.yp, S.B.yp) - Eps <= X.yp && X.yp <= std::max(S.A.yp, S.B.yp) + Eps;
    };
    const double d1 = RunCross(Q.A, Q.B, P.A), d2 = RunCross(Q.A, Q.B, P.B), d3 = RunCross(P.A, P.B, Q.A),
                 d4 = RunCross(P.A, P.B, Q.B);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return onSeg(Q, P.A) || onSeg(Q, P.B) || onSeg(P, Q.A) || onSeg(P, Q.B);
}

bool RunBoxesMeet(const TBoundRect2P &A, const TBoundRect2P &B)
{
    return A.BottomLeft.xp <= B.TopRight.xp && B.BottomLeft.xp <= A.TopRight.xp &&
           A.BottomLeft.yp <= B.TopRight.yp && B.BottomLeft.yp <= A.TopRight.yp;
}

bool RunSegInBox(const TRunSeg &S, const TBoundRect2P &Box)
{
    const Pnt lo = Box.BottomLeft, hi = Box.TopRight;
    double t0 = 0, t1 = 1;
    const double dx = S.B.xp - S.A.xp, dy = S.B.yp - S.A.yp;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {S.A.xp - lo.xp, hi.xp - S.A.xp, S.A.yp - lo.yp, hi.yp - S.A.yp};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

// The short band signs of every part sheet keep clear of the dimensions: no leader or marker crosses or touches a dimension line, an
// extension line or a dimension's text, and no dimension line runs through a
// sign.
TEST_F(CabinetRun, BandSignsClearOfDimensions)
{
    OpenCabinet();
    {
        const TButtDrawType kind = bdShort;
        Params().ActiveSet()->Shtamp->ShtampType = shtNone;
        TCreateDrawingsParamsDrawingAdvanced &adv = *Params().ActiveSet()->Drawing->AdvParams;
        adv.ButtsDrawType = kind;
        adv.ButtsShowNumber = false;
        Run();
        int sheets = 0;
        size_t signs = 0;
        for (auto &w : FWindows.Items) {
            const TOblOkn &sheet = w->Sheet();
            TSignsAndDims parts;
            for (int v = 0; v < sheet.Count(); ++v)
                for (int l = 0; l < sheet.Items(v)->Count(); ++l)
                    CollectSignsAndDims(*sheet.Items(v)->Items(l), parts);
            if (parts.SignBoxes.empty())
                continue;
            SCOPED_TRACE(w->Caption.toStdString());
            ++sheets;
            signs += parts.SignBoxes.size();
            int faults = 0;
            for (const TRunSeg &s : parts.SignLines) {
                for (const TRunSeg &d : parts.DimLines)
                    if (RunSegsMeet(s, d, 1e-6)) {
                        ++faults;
                        ADD_FAILURE() << "sign line (" << s.A.xp << "," << s.A.yp << ")-(" << s.B.xp << ","
                                      << s.B.yp << ") meets dimension line (" << d.A.xp << "," << d.A.yp << ")-("
                                      << d.B.xp << "," << d.B.yp << ")";
                    }
                for (const TBoundRect2P &t : parts.DimTexts)
                    if (RunSegInBox(s, t))
                        ++faults;
            }
            for (const TBoundRect2P &b : parts.SignBoxes) {
                for (const TRunSeg &d : parts.DimLines)
                    if (RunSegInBox(d, b))
                        ++faults;
                for (const TBoundRect2P &t : parts.DimTexts)
                    if (RunBoxesMeet(b, t))
                        ++faults;
            }
            EXPECT_EQ(faults, 0);
        }
        EXPECT_GE(sheets, 3);
        EXPECT_GE(signs, 8u);
    }
}

// A model with nothing to draw: its article alone, one empty block, or the
// kitchen's fifteen blocks without their panels. The user is told so, naming
// the product and its file, and no sheet is made.
TEST_F(CabinetRun, EmptyModelMakesNoSheet)
{
    const QString file = FSettings.Dir("empty.q3d");
    const struct
    {
        const char *Name;
        int Blocks;
    } cases[] = {{"article only", 0}, {"one empty block", 1}, {"fifteen empty blocks", kitchen::CabinetCount}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        cabinet::WriteModelFile(file, [&](TDesigner3D &DS, TFurnArticle *A) {
            A->SetName(QStringLiteral("Пустое изделие"));
            for (int i = 0; i < c.Blocks; ++i)
                TObject3D::CreateOwned<TFurnBlock>(DS.Model())->SetName(QStringLiteral("Шкаф %1").arg(i + 1));
        });
        QString error;
        ASSERT_TRUE(FSource.Open(file, error)) << error.toStdString();
        ASSERT_EQ(FSource.Model()->Count() >= c.Blocks, true);
        FWindows.Items.clear();
        FHost.Messages.clear();
        Run();
        EXPECT_EQ(FWindows.Captions(), QStringList());
        EXPECT_EQ(FHost.Messages, QStringList{QStringLiteral("В модели «Пустое изделие» (%1) нет ни одного объекта: "
                                                             "чертить нечего, чертежи не созданы.")
                                                  .arg(QDir::toNativeSeparators(file))});
    }
}

namespace {

// The cabinet as the drafting host opens it: a window whose sheets carry
// its identifier, so a later run finds them.
class TCabinetWindow : public TModelFileSource
{
public:
    int UID() const override { return 77; }
    bool IsWindow() const override { return true; }
};

} // namespace

// The cabinet's sheets are open. A run with every output unticked says so
// and closes nothing. A run that makes the parts again closes only the
// windows of the sheets it replaces, each once the host has asked about it,
// and none when the user keeps one open; sheets it does not make stay.
TEST_F(CabinetRun, OpenSheetsClosedOnlyWhenMadeAgain)
{
    const QString file = FSettings.Dir("cabinet.q3d");
    cabinet::WriteCabinetFile(file);
    TCabinetWindow source;
    QString error;
    ASSERT_TRUE(source.Open(file, error)) << error.toStdString();
    Params().ActiveSet()->Shtamp->ShtampType = shtNone;
    RunOn(source);
    const QStringList all = FWindows.Captions();
    ASSERT_EQ(all.size(), 7);

    // Every box of the output information unticked; the sheet format of
    // specifications stays chosen, with no material to list.
    Params().ShowParams = true;
    Params().ActiveSet()->Specif->FileFormats = uint8_t(1u << ffLDW);
    FHost.OnSettings = [](TDrawingMaker &M) {
        for (int i = 0; i < M.AsmObjects().Count(); ++i)
            M.AsmObjects().Items(i)->Checked = false;
        for (int i = 0; i < M.Materials().MaterialList().Count(); ++i) {
            M.Materials().MaterialList().Items(i)->Drawing = false;
            M.Materials().MaterialList().Items(i)->Specific = false;
        }
    };
    RunOn(source);
    EXPECT_EQ(FWindows.Captions(), all);
    EXPECT_EQ(FWindows.Closed, QStringList());
    EXPECT_EQ(FWindows.Asked, QStringList());
    EXPECT_EQ(FHost.Messages, QStringList{QStringLiteral("Ничего не выбрано для создания: ни титульный лист, ни "
                                                         "сборочные чертежи, ни чертежи деталей, ни спецификации. "
                                                         "Открытые чертежи оставлены как есть.")});

    // The parts of the carcass again, every one re-made; the door's and the
    // back panel's sheets and the assembly sheets are not made this time.
    FHost.Messages.clear();
    SetReplaceWindowsDialog([](TReplaceWindowsData &Data) {
        for (int i = 0; i < Data.ObjectsDrawing->Count(); ++i)
            Data.ObjectsDrawing->Items(i)->ReplaceType = rwtReplace;
        return true;
    });
    struct TNoDialog
    {
        ~TNoDialog() { SetReplaceWindowsDialog({}); }
    } noDialog;
    Params().ActiveSet()->Specif->FileFormats = 0;
    FHost.OnSettings = [](TDrawingMaker &M) {
        for (int i = 0; i < M.AsmObjects().Count(); ++i)
            M.AsmObjects().Items(i)->Checked = false;
        for (int i = 0; i < M.Materials().MaterialList().Count(); ++i) {
            TDrawingMaterial &m = *M.Materials().MaterialList().Items(i);
            m.Drawing = m.Name == cabinet::Carcass;
        }
    };
    const QStringList carcass{QStringLiteral("Шкаф.001 (Бок левый)"), QStringLiteral("Шкаф.002 (Крышка)"),
                              QStringLiteral("Шкаф.003 (Полка)")};
    // The user keeps the shelf's changed sheet: nothing is closed or made.
    FWindows.Keep = {QStringLiteral("Шкаф.003 (Полка)")};
    RunOn(source);
    EXPECT_EQ(FWindows.Asked, carcass);
    EXPECT_EQ(FWindows.Closed, QStringList());
    EXPECT_EQ(FWindows.Captions(), all);

    FWindows.Keep.clear();
    FWindows.Asked.clear();
    RunOn(source);
    EXPECT_EQ(FWindows.Asked, carcass);
    EXPECT_EQ(FWindows.Closed, carcass);
    QStringList expected = all;
    for (const QString &c : carcass)
        expected.removeOne(c);
    EXPECT_EQ(FWindows.Captions(), expected + carcass);
    EXPECT_EQ(FHost.Messages, QStringList());
}

namespace {

// Every text a sheet shows: its elements' texts and the lines of its GOST
// title block's cells.
QStringList SheetTexts(const TOblOkn &Sheet)
{
    QStringList r;
    for (const TPdElem &e : SheetElems(Sheet))
        if (e.Kind == ekText)
            r << e.Text;
    for (int i = 0; i < Sheet.ListStampOkn->Count(); ++i)
        for (const QString &line : Sheet.ListStampOkn->Items(i).s)
            if (!line.isEmpty())
                r << line;
    return r;
}

// The two models of the runs below with codes: the product's and one
// block's (kept after its name, past a line break, as a block placed from
// an article file keeps it).
struct TCodedModel
{
    const char *Name;
    bool Kitchen;
    QString Product, Code;
    QString Block, BlockCode;   // the coded block
    int Blocks;                 // block sheets
};

const TCodedModel CodedModels[] = {
    {"cabinet", false, QStringLiteral("Шкаф"), QStringLiteral("ШТ-600"), QStringLiteral("Шкаф"),
     QStringLiteral("ШК-1"), 1},
    {"kitchen", true, QStringLiteral("Кухня"), QStringLiteral("КБ-15"), QStringLiteral("Шкаф 8"),
     QStringLiteral("ШТ-600"), kitchen::CabinetCount},
};

} // namespace

// Each title block names its sheet: the assembly's the product with its
// code and "…000_СБ"; each block's sheet its own block (name and code) and
// "…000_СБ на <block>", never the product's designation; in the drawn GOST
// title block as in the furniture one.
TEST_F(CabinetRun, TitleBlocksNameProductAndBlock)
{
    SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
    for (const TCodedModel &m : CodedModels) {
        SCOPED_TRACE(m.Name);
        const auto code = [&m](TFurnBlock *B, TFurnArticle &A) {
            A.SetCode(m.Code);
            B->SetName(m.Block + QLatin1Char('\r') + m.BlockCode);
        };
        if (m.Kitchen)
            OpenKitchen([&](std::vector<cabinet::TCabinet> &C, TFurnArticle &A) { code(C[7].Block, A); });
        else
            OpenCabinetWith([&](cabinet::TCabinet &C, TFurnArticle &A) { code(C.Block, A); });
        for (TShtampType kind : {shtA4, shtMebShtamp}) {
            SCOPED_TRACE(int(kind));
            Params().ActiveSet()->Shtamp->ShtampType = kind;
            FWindows.Items.clear();
            FHost.Messages.clear();
            Run();
            // A format too small for a sheet is told; nothing else is.
            for (const QString &msg : FHost.Messages)
                EXPECT_TRUE(kind == shtA4 && msg.startsWith(QStringLiteral("Выбранный в «Настройка штампа» формат")))
                    << msg.toStdString();
            const QString assembly = m.Product + QStringLiteral(".000_СБ");
            TFakeSheetWindow *a = Window(assembly);
            ASSERT_TRUE(a) << FWindows.Captions().join("; ").toStdString();
            const QStringList at = SheetTexts(a->Sheet());
            EXPECT_TRUE(at.contains(assembly)) << at.join("|").toStdString();
            EXPECT_TRUE(at.contains(m.Product + QLatin1Char(' ') + m.Code)) << at.join("|").toStdString();

            const QString prefix = assembly + QStringLiteral(" на ");
            int blocks = 0;
            for (auto &w : FWindows.Items) {
                if (!w->Caption.startsWith(prefix))
                    continue;
                SCOPED_TRACE(w->Caption.toStdString());
                ++blocks;
                const QString block = w->Caption.mid(prefix.size());
                const QStringList bt = SheetTexts(w->Sheet());
                EXPECT_TRUE(bt.contains(w->Caption)) << bt.join("|").toStdString();
                EXPECT_FALSE(bt.contains(assembly)) << bt.join("|").toStdString();
                EXPECT_FALSE(bt.contains(m.Product + QLatin1Char(' ') + m.Code)) << bt.join("|").toStdString();
                const QString name = block == m.Block ? m.Block + QLatin1Char(' ') + m.BlockCode : block;
                EXPECT_TRUE(bt.contains(name)) << bt.join("|").toStdString();
            }
            EXPECT_EQ(blocks, m.Blocks);
            EXPECT_TRUE(Window(prefix + m.Block)) << FWindows.Captions().join("; ").toStdString();
        }
    }
}

// The specification sheets get the frame and title block that the run's
// other sheets get: the GOST frame with the drawing inside it and the
// sheet's own designation, or the furniture title block; none when the
// others have none. On the cabinet and the kitchen.
TEST_F(CabinetRun, SpecificationSheetsFramedAsTheOthers)
{
    SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
    for (bool kitchenModel : {false, true}) {
        SCOPED_TRACE(kitchenModel ? "kitchen" : "cabinet");
        if (kitchenModel)
            OpenKitchen();
        else
            OpenCabinet();
        for (TShtampType kind : {shtA4, shtMebShtamp, shtNone}) {
            SCOPED_TRACE(int(kind));
            TCrDrawingShtamp &shtamp = *Params().ActiveSet()->Shtamp;
            shtamp.ShtampType = kind;
            shtamp.MashFormat = 3;   // A3
            shtamp.MashKratn = 1;
            shtamp.MashOrientHoriz = true;
            Params().ActiveSet()->Specif->FileFormats = uint8_t(1u << ffLDW);
            THostSheetWindows windows;
            SetDrawingWindows(&windows);
            FHost.Messages.clear();
            Run();
            SetDrawingWindows(&FWindows);
            int specs = 0;
            for (auto &w : windows.Items) {
                if (!w->Caption.contains(QStringLiteral("Спецификац")))
                    continue;
                SCOPED_TRACE(w->Caption.toStdString());
                ++specs;
                const TOblOkn &sheet = w->Sheet();
                EXPECT_EQ(sheet.EsRamka, kind == shtA4);
                EXPECT_EQ(HasMebStamp(sheet), kind == shtMebShtamp);
                if (kind != shtNone) {
                    EXPECT_TRUE(SheetTexts(sheet).contains(w->Caption)) << SheetTexts(sheet).join("|").toStdString();
                }
                if (kind != shtA4)
                    continue;
                // Inside the free area of its frame (a table over pages:
                // LongSpecificationGoesOverPages): A3 landscape, or the
                // larger format the run's message names for a table wider
                // than that.
                int frames = 0;
                for (const TPdElem &e : SheetElems(sheet))
                    frames += e.Kind == ekStamp;
                if (frames > 1)
                    continue;
                const TListStamp &f = *sheet.ListStampOkn;
                const TShtampDrawer::TSheetFormat format{f.Nomf, f.Kratf, f.Orienf == 0};
                const QString named = QStringLiteral("«%1»: формат %2 (%3), масштаб 1:1")
                                          .arg(w->Caption, TShtampDrawer::FormatName(format),
                                               TShtampDrawer::FormatSizeText(format));
                if (f.Nomf != 3 || f.Kratf != 1 || f.Orienf != 0)
                    EXPECT_TRUE(FHost.Messages.join('\n').contains(named)) << FHost.Messages.join('\n').toStdString();
                else
                    EXPECT_FALSE(FHost.Messages.join('\n').contains(w->Caption));
                const TBoundRect2P area = TShtampDrawer::FormatArea(format.Format, format.Kratn, format.Horiz, 1);
                const TBoundRect2P content = PaperContent(sheet);
                EXPECT_GE(content.BottomLeft.xp, area.BottomLeft.xp - 1e-6);
                EXPECT_GE(content.BottomLeft.yp, area.BottomLeft.yp - 1e-6);
                EXPECT_LE(content.TopRight.xp, area.TopRight.xp + 1e-6);
                EXPECT_LE(content.TopRight.yp, area.TopRight.yp + 1e-6);
            }
            EXPECT_GE(specs, 1);
        }
    }
}

namespace {

// The view's own lines (outline, edges, holes' centre lines): every line
// outside signs, dimensions, title blocks and tables.
void CollectViewLines(const TOblBufer &B, std::vector<TRunSeg> &Out)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        if (e.nom == ekLin) {
            Primitiv g;
            e.DaiGeom(g);
            Out.push_back(TRunSeg{g.L.pl1, g.L.pl2});
        } else if (e.nom == ekBlock && e.NestedBufer()) {
            const QString name = e.BlockName();
            if (name.toLower() != QLatin1String("mebstamp") && !name.startsWith(QStringLiteral("Таблица")))
                CollectViewLines(*e.NestedBufer(), Out);
        }
    }
}

// The numbers of the short band signs.
void CollectSignNumbers(const TOblBufer &B, std::vector<TBoundRect2P> &Out)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        if (!nested)
            continue;
        if (e.nom == ekSpecznak && static_cast<const TSpecznak &>(e).nomspc == 35) {
            for (int k = 0; k < nested->Count(); ++k)
                if (nested->Items(k)->nom == ekText)
                    Out.push_back(RunElemBox(*nested->Items(k)));
        } else if (e.nom == ekBlock) {
            CollectSignNumbers(*nested, Out);
        }
    }
}

} // namespace

// Short band signs stand off the part's outline on every side, as the top
// and right ones always did: no line of the view runs through a sign's
// number, on every part sheet of the cabinet and of the kitchen, with either
// title block.
TEST_F(CabinetRun, BandSignsOffTheOutline)
{
    SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
    TCreateDrawingsParamsDrawingAdvanced &adv = *Params().ActiveSet()->Drawing->AdvParams;
    adv.ButtsDrawType = bdShort;
    adv.ButtsShowNumber = false;
    for (bool kitchenModel : {false, true}) {
        SCOPED_TRACE(kitchenModel ? "kitchen" : "cabinet");
        if (kitchenModel)
            OpenKitchen();
        else
            OpenCabinet();
        for (TShtampType kind : {shtA4, shtMebShtamp}) {
            SCOPED_TRACE(int(kind));
            Params().ActiveSet()->Shtamp->ShtampType = kind;
            FWindows.Items.clear();
            Run();
            size_t signs = 0;
            for (auto &w : FWindows.Items) {
                const TOblOkn &sheet = w->Sheet();
                for (int v = 1; v < sheet.Count(); ++v)
                    for (int l = 0; l < sheet.Items(v)->Count(); ++l) {
                        const TOblBufer &layer = *sheet.Items(v)->Items(l);
                        std::vector<TRunSeg> lines;
                        std::vector<TBoundRect2P> numbers;
                        CollectViewLines(layer, lines);
                        CollectSignNumbers(layer, numbers);
                        signs += numbers.size();
                        for (const TBoundRect2P &n : numbers)
                            for (const TRunSeg &s : lines)
                                EXPECT_FALSE(RunSegInBox(s, n))
                                    << w->Caption.toStdString() << ": line (" << s.A.xp << "," << s.A.yp << ")-("
                                    << s.B.xp << "," << s.B.yp << ") through the number at (" << n.BottomLeft.xp
                                    << "," << n.BottomLeft.yp << ")";
                    }
            }
            EXPECT_GE(signs, kitchenModel ? 100u : 8u);
        }
    }
}

namespace {

// The run's progress window, the user pressing "Отмена" at its Nth report (a
// new value, text or step); the reports after it are counted, as work the
// run did past the press.
class TCancelAtTick : public IDrawingProgress
{
public:
    // Texts, when given, gets each report's text (empty for a value or a step).
    TCancelAtTick(int AAt, int &ATicks, int &AAfter, QStringList *ATexts = nullptr)
        : FAt(AAt), FTicks(ATicks), FAfter(AAfter), FTexts(ATexts)
    {
    }
    void DoProgress(double, bool &Cancel, const QString &Info) override
    {
        if (FTexts)
            *FTexts << Info;
        Tick();
        Cancel = Cancel || Pressed();
    }
    void NextProgress() override
    {
        if (FTexts)
            *FTexts << QString();
        Tick();
    }
    bool Cancel() const override { return Pressed(); }

private:
    bool Pressed() const { return FAt > 0 && FTicks >= FAt; }
    void Tick()
    {
        if (Pressed())
            ++FAfter;
        ++FTicks;
    }
    int FAt;
    int &FTicks;
    int &FAfter;
    QStringList *FTexts;
};

} // namespace

// "Отмена" is honoured wherever the run is: inside an assembly sheet's views,
// between the blocks' sheets, between the part sheets. The run makes one
// window for all its sheets (none of its own per sheet), does at most a few
// reports of work after the press, makes no later sheet, and tells the user
// what was made and what not, as the windows it left show.
TEST_F(CabinetRun, CancelStopsTheRunAndSaysWhatWasMade)
{
    Params().ActiveSet()->Shtamp->ShtampType = shtNone;
    Params().ActiveSet()->Specif->FileFormats = uint8_t(1u << ffLDW);
    for (const bool kitchenModel : {false, true}) {
        SCOPED_TRACE(kitchenModel ? "kitchen" : "cabinet");
        if (kitchenModel)
            OpenKitchen();
        else
            OpenCabinet();
        const auto run = [&](int At, int &Ticks, int &After, int &Opened) {
            Ticks = After = Opened = 0;
            SetDrawingProgressFactory([&](const QString &, int) {
                ++Opened;
                return std::make_unique<TCancelAtTick>(At, Ticks, After);
            });
            FWindows.Items.clear();
            FHost.Messages.clear();
            Run();
            SetDrawingProgressFactory({});
        };
        int total = 0, after = 0, opened = 0;
        run(0, total, after, opened);
        const int sheets = int(FWindows.Items.size());
        ASSERT_EQ(opened, 1);
        ASSERT_EQ(FHost.Messages, QStringList());
        ASSERT_GT(total, 20);
        // The first report; a block sheet's views (the kitchen) or the part
        // sheets (the cabinet); the run's last reports.
        for (const int at : {1, total / 2, total - 2}) {
            SCOPED_TRACE(at);
            int ticks = 0;
            run(at, ticks, after, opened);
            EXPECT_EQ(opened, 1);
            // At most the rest of a view's current stage: the views report
            // every few lines and stop at the first report after the press.
            EXPECT_LE(after, 32);
            int assemblies = 0, specifications = 0, parts = 0;
            for (const QString &c : FWindows.Captions())
                ++(c.contains(QStringLiteral("_СБ"))           ? assemblies
                   : c.contains(QStringLiteral("Спецификац")) ? specifications
                                                               : parts);
            EXPECT_LT(int(FWindows.Items.size()), sheets);
            ASSERT_EQ(FHost.Messages.size(), 1);
            const QStringList report = FHost.Messages[0].split(QLatin1Char('\n'));
            ASSERT_GE(report.size(), 2);
            EXPECT_EQ(report[0], QStringLiteral("Создание чертежей прервано."));
            const QString made = report[1], notMade = report.value(2);
            EXPECT_EQ(report.size(), 3) << FHost.Messages[0].toStdString();
            const auto told = [&](const char *What, int Made, int Planned) {
                const QString what = QString::fromUtf8(What);
                if (Made > 0)
                    EXPECT_TRUE(made.contains(QStringLiteral("%1: %2 из %3").arg(what).arg(Made).arg(Planned)))
                        << made.toStdString();
                else
                    EXPECT_FALSE(made.contains(what)) << made.toStdString();
                if (Made < Planned)
                    EXPECT_TRUE(notMade.contains(QStringLiteral("%1: %2 из %3").arg(what).arg(Planned - Made).arg(Planned)))
                        << notMade.toStdString();
            };
            told("сборочные чертежи", assemblies, kitchenModel ? 16 : 2);
            told("чертежи деталей", parts, kitchenModel ? 61 : 5);
            EXPECT_EQ(made.contains(QStringLiteral("спецификации")), specifications > 0) << made.toStdString();
            EXPECT_EQ(notMade.contains(QStringLiteral("спецификации")), specifications == 0) << notMade.toStdString();
        }
    }
}

// "Отмена" pressed after the last sheet, while the progress window still
// stands: every sheet is made, and the user is told that the press came
// when everything was made already; a run without the press says nothing.
TEST_F(CabinetRun, CancelAfterTheLastSheetIsTold)
{
    Params().ActiveSet()->Shtamp->ShtampType = shtNone;
    OpenCabinet();
    // The press is seen only when the window takes in the user's last input.
    class TLatePress : public IDrawingProgress
    {
    public:
        explicit TLatePress(bool APress) : FPress(APress) {}
        void DoProgress(double, bool &, const QString &) override {}
        void NextProgress() override {}
        bool Cancel() const override { return FPressed; }
        void Settle() override { FPressed = FPress; }

    private:
        bool FPress, FPressed = false;
    };
    size_t sheets = 0;
    for (const bool press : {false, true}) {
        SCOPED_TRACE(press);
        SetDrawingProgressFactory([press](const QString &, int) { return std::make_unique<TLatePress>(press); });
        FWindows.Items.clear();
        FHost.Messages.clear();
        Run();
        SetDrawingProgressFactory({});
        if (!press) {
            sheets = FWindows.Items.size();
            EXPECT_EQ(FHost.Messages, QStringList());
            continue;
        }
        EXPECT_EQ(FWindows.Items.size(), sheets);
        EXPECT_EQ(FHost.Messages, QStringList{QStringLiteral("«Отмена» нажата, когда все чертежи были уже созданы: "
                                                             "создание чертежей завершено полностью.")});
    }
    EXPECT_GE(sheets, 7u);
}

// "Отмена" pressed inside the specification step or the exchange files:
// the run stops between two of its sheets and files (each is written whole
// or not at all, no temporary file is left), and the report counts what was
// written: on the cabinet at every report of those steps, on the kitchen at
// their first, middle and last.
TEST_F(CabinetRun, CancelInsideTheSpecificationsAndExportsLeavesOnlyWholeFiles)
{
    Params().ActiveSet()->Shtamp->ShtampType = shtNone;
    const QString folder = FSettings.Dir("txt") + QStringLiteral("/");
    FSettings.Params()->Paths()->TXT.SetPath(folder);
    TCrDrawingParSpecif &sp = *Params().ActiveSet()->Specif;
    sp.FileFormats = uint8_t((1u << ffLDW) | (1u << ffTXT) | (1u << ffDBF) | (1u << ffXLS) | (1u << ffXML) |
                             (1u << ffExtXLS));
    const QString xmlName = QStringLiteral("спецификация XML"), extName = QStringLiteral("расширенная спецификация XLS");
    const auto files = [&] {
        std::map<QString, QByteArray> r;
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile in(f.filePath());
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            r[f.fileName()] = in.readAll();
        }
        return r;
    };
    const auto isExport = [](const QString &F) {
        return F.endsWith(QStringLiteral(".xml")) || F.endsWith(QStringLiteral("Расширенная спецификация.xlsx"));
    };
    for (const bool kitchenModel : {false, true}) {
        SCOPED_TRACE(kitchenModel ? "kitchen" : "cabinet");
        OpenCabinetOrKitchen(kitchenModel);
        QStringList texts;
        const auto run = [&](int At, int &Ticks, int &After) {
            Ticks = After = 0;
            texts.clear();
            SetDrawingProgressFactory(
                [&](const QString &, int) { return std::make_unique<TCancelAtTick>(At, Ticks, After, &texts); });
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            FWindows.Items.clear();
            FHost.Messages.clear();
            Run();
            SetDrawingProgressFactory({});
        };
        int total = 0, after = 0;
        run(0, total, after);
        ASSERT_EQ(FHost.Messages, QStringList());
        const std::map<QString, QByteArray> whole = files();
        int wholeSheets = 0;
        for (const QString &c : FWindows.Captions())
            wholeSheets += c.contains(QStringLiteral("Спецификац"));
        ASSERT_GT(wholeSheets, 0);
        ASSERT_EQ(std::count_if(whole.begin(), whole.end(), [&](const auto &f) { return isExport(f.first); }), 2);
        // The reports of the specification step (from its first text to the
        // part sheets' first) and of the exchange files (after the last part).
        const int specFirst = int(texts.indexOf(QStringLiteral("Создание спецификаций...")));
        const int specLast = int(texts.indexOf(QStringLiteral("Создание чертежей деталей...")));
        int exportsFirst = 0;
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].startsWith(QStringLiteral("Создано: ")) && texts[i].endsWith(QStringLiteral(" чертежей")))
                exportsFirst = i + 1;
        ASSERT_GT(specFirst, 0);
        ASSERT_GT(specLast, specFirst + 4);
        ASSERT_LT(exportsFirst, total);
        std::vector<int> ats;
        for (const auto &[first, last] : {std::pair(specFirst + 1, specLast), std::pair(exportsFirst + 1, total)})
            if (kitchenModel)
                ats.insert(ats.end(), {first, (first + last) / 2, last});
            else
                for (int at = first; at <= last; ++at)
                    ats.push_back(at);
        for (const int at : ats) {
            SCOPED_TRACE(at);
            int ticks = 0;
            run(at, ticks, after);
            EXPECT_LE(after, 4);
            ASSERT_EQ(FHost.Messages.size(), 1);
            const QStringList report = FHost.Messages[0].split(QLatin1Char('\n'));
            ASSERT_EQ(report.value(0), QStringLiteral("Создание чертежей прервано."));
            const QString made = report.value(1), notMade = report.value(2);
            // Whatever is on the disk is the whole file, byte for byte where
            // the format keeps no time of writing.
            const std::map<QString, QByteArray> left = files();
            int outputs = 0;
            for (const auto &[name, bytes] : left) {
                ASSERT_TRUE(whole.count(name)) << name.toStdString();
                if (!name.endsWith(QStringLiteral(".xlsx")))
                    EXPECT_EQ(bytes, whole.at(name)) << name.toStdString();
                outputs += !isExport(name);
            }
            for (const QString &c : FWindows.Captions())
                outputs += c.contains(QStringLiteral("Спецификац"));
            const int planned = wholeSheets + int(std::count_if(whole.begin(), whole.end(),
                                                                  [&](const auto &f) { return !isExport(f.first); }));
            if (outputs == planned)
                EXPECT_TRUE(made.contains(QStringLiteral("спецификации")) &&
                            !notMade.contains(QStringLiteral("спецификации")))
                    << FHost.Messages[0].toStdString();
            else if (outputs == 0)
                EXPECT_TRUE(notMade.contains(QStringLiteral("спецификации;")) ||
                            notMade.endsWith(QStringLiteral("спецификации.")))
                    << FHost.Messages[0].toStdString();
            else
                EXPECT_TRUE(made.contains(QStringLiteral("спецификации: %1 из %2").arg(outputs).arg(planned)) &&
                            notMade.contains(QStringLiteral("спецификации: %1 из %2").arg(planned - outputs).arg(planned)))
                    << FHost.Messages[0].toStdString();
            for (const QString &e : {xmlName, extName}) {
                const bool written = std::any_of(left.begin(), left.end(), [&](const auto &f) {
                    return isExport(f.first) && f.first.endsWith(e == xmlName ? ".xml" : ".xlsx");
                });
                EXPECT_EQ(made.contains(e), written) << FHost.Messages[0].toStdString();
                EXPECT_EQ(notMade.contains(e), !written) << FHost.Messages[0].toStdString();
            }
        }
    }
}

namespace {

struct TSheetText
{
    QString Text;
    double Height;   // paper millimetres
    TBoundRect2P Box;
};

// A sheet as the test sees it: its frames left to right with the texts of
// their title blocks, and its content.
struct TSheetLook
{
    struct TFrame
    {
        TBoundRect2P Box;
        QStringList Texts;
    };
    std::vector<TFrame> Frames;
    std::vector<TSheetText> Texts;
    std::vector<TBoundRect2P> Boxes;   // every element, texts included
};

void LookInto(const TOblBufer &B, std::vector<TSheetText> &Texts, std::vector<TBoundRect2P> &Boxes)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        if (const TOblBufer *nested = e.NestedBufer()) {
            LookInto(*nested, Texts, Boxes);
            continue;
        }
        const TBoundRect2P box = RunElemBox(e);
        if (e.nom == ekText)
            Texts.push_back({static_cast<const TText &>(e).Tte.txt, static_cast<const TText &>(e).Tte.hsim, box});
        Boxes.push_back(box);
    }
}

TSheetLook LookAt(const TOblOkn &Sheet)
{
    TSheetLook r;
    for (int v = 0; v < Sheet.Count(); ++v) {
        const TOblWid &view = *Sheet.Items(v);
        TDraftValueScope<double> mstb(DraftState().mstb, view.MstbW);
        for (int l = 1; l < view.Count(); ++l) {
            const TOblBufer &layer = *view.Items(l);
            if (v > 0) {
                LookInto(layer, r.Texts, r.Boxes);
                continue;
            }
            for (int i = 0; i < layer.Count(); ++i) {
                const TElement &e = *layer.Items(i);
                if (e.nom != ekStamp)
                    continue;
                TSheetLook::TFrame f{RunElemBox(e), {}};
                std::vector<TSheetText> texts;
                std::vector<TBoundRect2P> boxes;
                if (e.NestedBufer())
                    LookInto(*e.NestedBufer(), texts, boxes);
                for (const TSheetText &t : texts)
                    f.Texts << t.Text;
                r.Frames.push_back(f);
            }
        }
    }
    std::sort(r.Frames.begin(), r.Frames.end(), [](const TSheetLook::TFrame &A, const TSheetLook::TFrame &B) {
        return A.Box.BottomLeft.xp < B.Box.BottomLeft.xp;
    });
    return r;
}

} // namespace

// A user's title block drawn into the format keeps its drawing area: no
// format holds the kitchen's assembly with its numbers apart (they crowd
// below 1:10), so the sheet takes the largest standard scale at which its
// views go into the area, the numbers crowded but at their paper size, and
// only an area too small for any scale of the series shrinks the views with
// their texts. The end message says which.
TEST_F(CabinetRun, UserTitleBlockAreaTakesACrowdedStandardScaleBeforeShrinking)
{
    SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
    OpenKitchen();
    TCrDrawingShtamp &shtamp = *Params().ActiveSet()->Shtamp;
    shtamp.ShtampType = shtUser;
    shtamp.UserFileName = QString::fromLatin1(TShtampDrawer::MebStampFileName);
    shtamp.WriteToGabarits = true;
    // The model's assembly sheet alone.
    Params().ShowParams = true;
    FHost.OnSettings = [](TDrawingMaker &M) {
        for (int i = 0; i < M.AsmObjects().Count(); ++i)
            M.AsmObjects().Items(i)->Checked = M.AsmObjects().Items(i)->DrawingObjType == dotAssembly;
        for (int i = 0; i < M.Materials().MaterialList().Count(); ++i)
            M.Materials().MaterialList().Items(i)->Drawing = false;
    };
    const std::vector<double> &series = TCustomDrawing::StandardScales();
    struct TCase
    {
        double W, H;
        bool Shrunk;
    };
    for (const TCase &c : {TCase{600, 420, false}, TCase{100, 70, true}}) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        shtamp.Gab1X = 10;
        shtamp.Gab1Y = 20;
        shtamp.Gab2X = 10 + c.W;
        shtamp.Gab2Y = 20 + c.H;
        FWindows.Items.clear();
        FHost.Messages.clear();
        Run();
        ASSERT_EQ(FWindows.Items.size(), 1u) << FWindows.Captions().join("; ").toStdString();
        TFakeSheetWindow &w = *FWindows.Items[0];
        QString told;
        for (const QString &m : FHost.Messages)
            for (const QString &line : m.split(QLatin1Char('\n')))
                if (line.startsWith(QStringLiteral("«") + w.Caption + QStringLiteral("» сделан в масштабе 1:")))
                    told = line;
        ASSERT_FALSE(told.isEmpty()) << FHost.Messages.join('\n').toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("с уменьшенными надписями")), c.Shrunk) << told.toStdString();
        const double scale = w.Sheet().Items(1)->MstbW;
        const bool standard =
            std::any_of(series.begin(), series.end(), [&](double s) { return std::abs(s - scale) < 1e-9 * s; });
        EXPECT_EQ(standard, !c.Shrunk) << "1:" << 1 / scale;
        // Below 1:10, where the numbers no longer stand apart.
        EXPECT_LT(scale, 1.0 / 10 - 1e-12);
        // The position numbers (the texts of the leaders' signs) at their
        // paper height, twice the dimension texts', unless shrunk with the
        // views.
        const double height = 2 * DraftState().ParRazmer80.htxtrn, eps = 1e-6;
        int numbers = 0;
        std::function<void(const TOblBufer &, bool)> walk = [&](const TOblBufer &B, bool InSign) {
            for (int i = 0; i < B.Count(); ++i) {
                const TElement &e = *B.Items(i);
                if (const TOblBufer *nested = e.NestedBufer()) {
                    walk(*nested, InSign || e.nom == ekSpecznak);
                    continue;
                }
                if (!InSign || e.nom != ekText)
                    continue;
                ++numbers;
                const double h = static_cast<const TText &>(e).Tte.hsim;
                if (c.Shrunk)
                    EXPECT_LT(h, height - eps);
                else
                    EXPECT_NEAR(h, height, eps);
            }
        };
        for (int v = 1; v < w.Sheet().Count(); ++v)
            for (int l = 1; l < w.Sheet().Items(v)->Count(); ++l)
                walk(*w.Sheet().Items(v)->Items(l), false);
        EXPECT_GE(numbers, 61);
    }
}

// A specification table taller than the GOST format's free area goes over
// pages, not shrunk: its texts keep their paper height, every row stands
// once, each page is a frame of the chosen format with the table's caption,
// header lines and column heads and its own title block ("Лист N" of the
// pages), each page's table inside its frame's area, and a page ends only
// where the next row would not go in. The kitchen's panel table on A4
// portrait takes several pages; the cabinet's stays on one.
TEST_F(CabinetRun, LongSpecificationGoesOverPages)
{
    SetProgramFolders(QString::fromUtf8(HostProgramDir), FSettings.Settings);
    const double H = DraftState().ParRazmer80.htxtrn;
    const QString title = QStringLiteral("Спецификация на панели и профили");
    for (bool kitchenModel : {false, true}) {
        SCOPED_TRACE(kitchenModel ? "kitchen" : "cabinet");
        if (kitchenModel)
            OpenKitchen();
        else
            OpenCabinet();
        TCrDrawingShtamp &shtamp = *Params().ActiveSet()->Shtamp;
        shtamp.ShtampType = shtA4;
        shtamp.MashFormat = 4;
        shtamp.MashKratn = 1;
        shtamp.MashOrientHoriz = false;
        Params().ActiveSet()->Specif->FileFormats = uint8_t(1u << ffLDW);
        THostSheetWindows windows;
        SetDrawingWindows(&windows);
        FHost.Messages.clear();
        Run();
        SetDrawingWindows(&FWindows);
        TFakeSheetWindow *w = nullptr;
        for (auto &i : windows.Items)
            if (i->Caption.endsWith(title))
                w = i.get();
        ASSERT_TRUE(w) << windows.Captions().join("; ").toStdString();
        const TSheetLook look = LookAt(w->Sheet());
        // A4 portrait, or the format the run names for a table wider than
        // its area (the parts' table with the host's columns is).
        const TListStamp &drawn = *w->Sheet().ListStampOkn;
        const TShtampDrawer::TSheetFormat format{drawn.Nomf, drawn.Kratf, drawn.Orienf == 0};
        if (TShtampDrawer::FormatName(format) != TShtampDrawer::FormatName({4, 1, false})) {
            const QString named = QStringLiteral("«%1»: формат %2 (%3), масштаб 1:1")
                                      .arg(w->Caption, TShtampDrawer::FormatName(format), TShtampDrawer::FormatSizeText(format));
            EXPECT_TRUE(FHost.Messages.join('\n').contains(named)) << FHost.Messages.join('\n').toStdString();
        }
        const int pages = int(look.Frames.size());
        if (kitchenModel)
            EXPECT_GE(pages, 3);
        else
            EXPECT_EQ(pages, 1);
        ASSERT_GE(pages, 1);

        const double eps = 1e-6;
        const auto pageOf = [&](const TBoundRect2P &B) {
            const double x = (B.BottomLeft.xp + B.TopRight.xp) / 2;
            for (int p = 0; p < pages; ++p)
                if (x >= look.Frames[size_t(p)].Box.BottomLeft.xp && x <= look.Frames[size_t(p)].Box.TopRight.xp)
                    return p;
            return -1;
        };
        std::vector<TBoundRect2P> areas;
        for (int p = 0; p < pages; ++p) {
            const TSheetLook::TFrame &f = look.Frames[size_t(p)];
            SCOPED_TRACE(p + 1);
            // One format, side by side.
            EXPECT_NEAR(f.Box.Width(), look.Frames[0].Box.Width(), eps);
            EXPECT_NEAR(f.Box.Height(), look.Frames[0].Box.Height(), eps);
            if (p > 0)
                EXPECT_GT(f.Box.BottomLeft.xp, look.Frames[size_t(p) - 1].Box.TopRight.xp);
            const TBoundRect2P a = TShtampDrawer::FormatArea(format.Format, format.Kratn, format.Horiz, p + 1);
            areas.emplace_back(a.BottomLeft.xp + f.Box.BottomLeft.xp, a.BottomLeft.yp, a.TopRight.xp + f.Box.BottomLeft.xp,
                               a.TopRight.yp);
            EXPECT_TRUE(f.Texts.contains(w->Caption)) << f.Texts.join("|").toStdString();
            EXPECT_TRUE(f.Texts.contains(QString::number(p + 1))) << f.Texts.join("|").toStdString();
            if (p == 0)
                EXPECT_TRUE(f.Texts.contains(QString::number(pages))) << f.Texts.join("|").toStdString();
        }
        // Each page's table inside its frame's area.
        std::vector<double> lowest(size_t(pages), INFINITY);
        for (const TBoundRect2P &b : look.Boxes) {
            const int p = pageOf(b);
            ASSERT_GE(p, 0);
            const TBoundRect2P &a = areas[size_t(p)];
            EXPECT_GE(b.BottomLeft.xp, a.BottomLeft.xp - eps);
            EXPECT_GE(b.BottomLeft.yp, a.BottomLeft.yp - eps);
            EXPECT_LE(b.TopRight.xp, a.TopRight.xp + eps);
            EXPECT_LE(b.TopRight.yp, a.TopRight.yp + eps);
            lowest[size_t(p)] = std::min(lowest[size_t(p)], b.BottomLeft.yp);
        }
        // A page ends only where a further row (2 text heights) would not go in.
        for (int p = 0; p + 1 < pages; ++p)
            EXPECT_LT(lowest[size_t(p)] - 2 * H, areas[size_t(p)].BottomLeft.yp) << p + 1;

        // Texts at their paper height (the caption 1.4 of it); the caption
        // and the column heads on every page; the position numbers 1..N once.
        std::vector<int> captions(size_t(pages), 0), heads(size_t(pages), 0);
        std::vector<double> nameLeft(size_t(pages), INFINITY);
        for (const TSheetText &t : look.Texts) {
            const int p = pageOf(t.Box);
            ASSERT_GE(p, 0);
            if (t.Text == title) {
                ++captions[size_t(p)];
                EXPECT_NEAR(t.Height, 1.4 * H, eps);
                continue;
            }
            EXPECT_NEAR(t.Height, H, eps) << t.Text.toStdString();
            if (t.Text == QStringLiteral("Поз."))
                ++heads[size_t(p)];
            if (t.Text == QStringLiteral("Наименование"))
                nameLeft[size_t(p)] = t.Box.BottomLeft.xp;
        }
        std::map<int, int> positions;
        for (const TSheetText &t : look.Texts) {
            bool number = false;
            const int n = t.Text.toInt(&number);
            const int p = pageOf(t.Box);
            if (number && t.Box.BottomLeft.xp < nameLeft[size_t(p)])
                ++positions[n];
        }
        for (int p = 0; p < pages; ++p) {
            EXPECT_EQ(captions[size_t(p)], 1) << p + 1;
            EXPECT_EQ(heads[size_t(p)], 1) << p + 1;
        }
        ASSERT_FALSE(positions.empty());
        const int rows = positions.rbegin()->first;
        EXPECT_EQ(int(positions.size()), rows);
        for (const auto &[n, count] : positions)
            EXPECT_EQ(count, 1) << n;
        if (kitchenModel)
            EXPECT_GE(rows, 40);
    }
}
