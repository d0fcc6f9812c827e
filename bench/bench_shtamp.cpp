// Sheet borders and specification sheets:
// - DrawStampAndFrame of an A0 first sheet with the auxiliary columns and
//   every cell filled (goal: under 1/10 of a 60 Hz frame, 1.67 ms);
// - a repaint of the title-block editor's preview with every cell filled,
//   offscreen (goal: under a quarter frame, 4.17 ms);
// - a specification of 500 rows drawn onto its sheets with their drafting
//   windows made offscreen, against adding the same texts and lines to bare
//   layers with AddText and AddLin (goal: within 3x); the same drawing into
//   bare documents beside it gives the windows' share.
#include "BenchRatio.h"

#include "draft2d/annotation/KomShtamp.h"
#include "draft2d/annotation/KomSpecific.h"
#include "draft2d/annotation/ui/FormShtamp.h"
#include "draft2d/annotation/ui/FormSpecif.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeText.h"
#include "editing/ChildForm.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Draws the same sheets over and over through the program's own drawing routines, which work on
// the global draft state: the output layer, the current document and the drawing-off flag are set
// in scopes around the calls. main sets up the host, the editor and the geometry commands, then
// makes one cold call per case, which builds the shared objects. The window case's cold call also
// fills the record that gives the three specification cases their expected count and the peer its
// input. Those three must agree on the count of lines and texts before timing starts.
class TQuietHost : public IMainForm
{
public:
    IDynParameters *GetChildParams() override { return nullptr; }
    TActionDataStorage *GetActionDataStorage() override { return nullptr; }
    void OpenDocument(const QString &, int) override {}
    QString GetStatusText() override { return {}; }
    void ShowStatus(const QString &, TInfoMessageKind) override {}
};

// Gives each line of a cell its own text: a cell at index 3 with two lines ends in 3.1 and 3.2.
// Cells with fics set keep what they have. c.s is indexed and not grown here, so it must already
// have room for kol_str strings.
void FillCells(TListStamp &L)
{
    for (int i = 0; i < L.Count(); ++i) {
        TMasStamp &c = L.Items(i);
        if (c.fics)
            continue;
        for (int k = 0; k < c.kol_str; ++k)
            c.s[size_t(k)] = QStringLiteral("Текст ячейки %1.%2").arg(i).arg(k + 1);
    }
}

// The A0 sheet: its document and title block, drawn into again and again.
struct TA0Sheet
{
    TA0Sheet()
    {
        Doc = NewOblOkn();
        Doc->Activate();
        TListStamp &l = *Doc->ListStampOkn;
        // InitSt comes before the fields and the cell texts are set, so that nothing it sets up
        // can undo them.
        l.InitSt(1);
        l.Nomf = 0;
        l.Kratf = 1;
        l.Orienf = 0;
        l.wsp_graf = true;
        FillCells(l);
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        Stamp = AddStamp(*Doc->Items(0)->Items(1), l);
        // Leaves no output layer behind, so later drawing cannot land in this stamp; Draw sets its
        // own target for the length of a call.
        DraftState().OutBufer = nullptr;
    }
    // Empties the stamp's structure and draws it anew, so the count returned is that of one
    // drawing and can be compared between calls. Both scopes put the global state back on return.
    int Draw()
    {
        TDraftState &s = DraftState();
        TDraftValueScope<bool> off(s.DrawOff, true);
        TDraftValueScope<TOblBufer *> target(s.OutBufer, &Stamp->Structur);
        Stamp->Structur.AllClear();
        DrawStampAndFrame(*Doc->ListStampOkn, Stamp->Width, Stamp->Height);
        return Stamp->Structur.Count();
    }
    std::unique_ptr<TOblOkn> Doc;
    TStamp *Stamp = nullptr;
};

TA0Sheet &A0()
{
    static TA0Sheet s;
    return s;
}

// The first drawing's count is the reference. A round that gives another count ends the loop,
// since its time would no longer be comparable.
void BM_DrawStampAndFrame(benchmark::State &state)
{
    TA0Sheet &s = A0();
    const int want = s.Draw();
    WarmUp([&] { s.Draw(); });
    for (auto _ : state)
        if (!BenchExpect(state, s.Draw() == want, "element count changed"))
            break;
}
BENCHMARK(BM_DrawStampAndFrame)->Unit(benchmark::kMillisecond);

// The preview of the editor on a sheet whose cells are all filled.
struct TPreview
{
    TPreview()
    {
        Doc = NewOblOkn();
        Doc->Activate();
        FillCells(*Doc->ListStampOkn);
        Form = std::make_unique<TFormShtamp>(false);
        Form->resize(700, 520);
        Form->show();
        // The image takes the paint box's size after the form is resized and shown, when the
        // layout has been applied; it is not resized later.
        Image = QImage(Form->PaintBox1->size(), QImage::Format_RGB32);
    }
    // Paints straight into the image without going through the event loop, so no waiting for paint
    // events is timed.
    void Paint()
    {
        QPainter p(&Image);
        Form->PaintBox1->PaintTo(p);
    }
    std::unique_ptr<TOblOkn> Doc;
    std::unique_ptr<TFormShtamp> Form;
    QImage Image;
};

// Made on first use; gone before the application object.
std::unique_ptr<TPreview> PreviewHolder;

TPreview &Preview()
{
    // Qt needs widgets to be destroyed while QApplication still exists. A function static, as used
    // for the A0 sheet, would outlive main's application object, so main resets this holder
    // instead.
    if (!PreviewHolder)
        PreviewHolder = std::make_unique<TPreview>();
    return *PreviewHolder;
}

void BM_ShtampPreview(benchmark::State &state)
{
    TPreview &p = Preview();
    // Other cases may have made their own documents current since the preview was built, so its
    // document is made current again before painting.
    p.Doc->Activate();
    WarmUp([&] { p.Paint(); });
    for (auto _ : state)
        p.Paint();
}
BENCHMARK(BM_ShtampPreview)->Unit(benchmark::kMillisecond);

// The specification: 500 rows in sections, some wrapping.
struct TSpec
{
    TSpec()
    {
        // The loop below writes rows 0 to 499 by index, so the default size must be at least 500.
        // Rows past them stay blank, and Last is asked of the rows themselves rather than assumed.
        Rows.resize(SpecDefaultRows);
        for (int i = 0; i < 500; ++i) {
            TSpecRow &r = Rows[size_t(i)];
            // Rows 0, 50, ... 450 are section titles: ten of them, numbered 1 to 7 and then 1 to 3
            // again. The other 490 rows are items.
            if (i % 50 == 0) {
                r[SpecNameColumn] = SpecSectionTitle(1 + (i / 50) % 7);
                continue;
            }
            r[0] = QStringLiteral("A4");
            r[SpecPositionColumn] = QString::number(i);
            r[SpecDesignationColumn] = QStringLiteral("АБВГ.%1.000 ГОСТ 17473-80").arg(i);
            // Row 7 gets the long name and row 8 the short one. Row 350 divides by 7 as well, but
            // it has already become a section title.
            r[SpecNameColumn] = i % 7 == 0 ? QStringLiteral("Панель боковая левая с кромкой по периметру %1").arg(i)
                                           : QStringLiteral("Деталь %1").arg(i);
            r[SpecQuantityColumn] = QString::number(i % 9 + 1);
        }
        Last = SpecLastRow(Rows);
        Source = std::make_unique<TListStamp>(3);
        FillCells(*Source);
        // The same 3.5 goes to the sheet count, the windows and the bare documents. With different
        // values the sides could split the rows differently and their counts would no longer
        // agree.
        Sheets = SpecSheetCount(Rows, Last, 3.5);
    }
    TSpecRows Rows;
    int Last = 0;
    int Sheets = 0;
    std::unique_ptr<TListStamp> Source;
};

TSpec &Spec()
{
    static TSpec s;
    return s;
}

// What the sheets hold, as records to add again.
struct TRecorded
{
    // Holds just what differs between recorded lines; PeerAdd passes fixed values for the end
    // types and the thickness.
    struct TLine
    {
        TPColor C;
        int Type;
        LIN L;
    };
    struct TTextRec
    {
        TPColor C;
        StrTxtNew T;
    };
    std::vector<std::vector<TLine>> Lines;   // per layer
    std::vector<std::vector<TTextRec>> Texts;
    size_t Count = 0;
};

// Appends to R and never clears it, so recording the same sheets twice would double the peer's
// work and the expected count. Only the cold call in main passes a record.
void Record(const TOblBufer &B, TRecorded &R)
{
    // Both lists grow by one entry per layer, even when the layer has no lines or no texts, so
    // that one index finds both in PeerAdd.
    R.Lines.emplace_back();
    R.Texts.emplace_back();
    for (int i = 0; i < B.Count(); ++i) {
        const TElement *e = B.Items(i);
        if (e->nom == ekLin)
            R.Lines.back().push_back({e->ColorEl, e->tipl, static_cast<const TLin *>(e)->Tli});
        else if (e->nom == ekText)
            R.Texts.back().push_back({e->ColorEl, static_cast<const TText *>(e)->Tte});
        // The test gives 1 or 0, so other kinds of element add nothing. It has to stay the same as
        // the one in CountPlain, because the two totals are compared.
        R.Count += e->nom == ekLin || e->nom == ekText;
    }
}

// Looks at the buffer's own elements and does not go into nested ones, just as Record does.
size_t CountPlain(const TOblBufer &B)
{
    size_t n = 0;
    for (int i = 0; i < B.Count(); ++i)
        n += B.Items(i)->nom == ekLin || B.Items(i)->nom == ekText;
    return n;
}

// The sheets in windows; the count of lines and texts drawn.
size_t SheetsInWindows(TSpec &S, TRecorded *R = nullptr)
{
    TListStamp copied(1);
    // The title block is copied anew each round and the copying is timed with the windows;
    // SheetsInDocuments passes the source itself.
    copied.AssignFrom(*S.Source);
    std::vector<TChild2D *> windows = OpenSpecificationSheets(S.Rows, S.Last, 3.5, S.Sheets, copied, "Спецификация");
    size_t n = 0;
    for (TChild2D *w : windows) {
        const TOblOkn &d = *w->OknObl();
        // The cast relies on the stamp being the first element of this layer. If the drawing order
        // changed, the pointer would be to some other kind of element.
        const TStamp *stamp = static_cast<const TStamp *>(d.Items(0)->Items(1)->Items(0));
        // The stamp keeps its content in a buffer of its own and the rest lies in the document's
        // current buffer, so both are counted.
        n += CountPlain(stamp->Structur) + CountPlain(*d.TekBufer());
        if (R) {
            Record(stamp->Structur, *R);
            Record(*d.TekBufer(), *R);
        }
        // The windows are this function's to delete. d and stamp point into the window, so
        // counting and recording must be finished first.
        delete w;
    }
    return n;
}

// The same drawing into bare documents (no windows).
size_t SheetsInDocuments(TSpec &S)
{
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    size_t n = 0;
    int j = 1;
    // DrawSpecificationSheet returns the row the next sheet starts with, so j must grow on each
    // pass for the loop to end. k serves only to mark the first sheet.
    for (int k = 1; j <= S.Last; ++k) {
        auto doc = NewOblOkn();
        // Declared after doc, so the current document is put back before this one is destroyed at
        // the end of the pass.
        TDraftValueScope<TOblOkn *> sheet(st.CurrentOblOkn, doc.get());
        j = DrawSpecificationSheet(*doc, *S.Source, S.Rows, j, S.Last, k == 1, 3.5);
        const TStamp *stamp = static_cast<const TStamp *>(doc->Items(0)->Items(1)->Items(0));
        n += CountPlain(stamp->Structur) + CountPlain(*doc->TekBufer());
    }
    return n;
}

// The peer: the recorded lines and texts added to bare layers.
size_t PeerAdd(const TRecorded &R)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    size_t n = 0;
    for (size_t l = 0; l < R.Lines.size(); ++l) {
        TOblBufer layer(1);
        // The 0, 0 and -1 stand for the end types and thickness, which the record does not keep.
        // The sides are compared by count, so this does not affect the check.
        for (const TRecorded::TLine &x : R.Lines[l])
            AddLin(&layer, x.C, x.Type, 0, 0, -1, x.L);
        for (const TRecorded::TTextRec &x : R.Texts[l])
            AddText(layer, x.C, x.T.FontName, x.T.Italic, x.T.nakstr, x.T.hsim, x.T.sug, x.T.gde_tp, 0, x.T.tp,
                    x.T.txt);
        n += size_t(layer.Count());
    }
    return n;
}

// Empty until main's cold call for the windows has run. Without it the expected count would be 0
// and the specification cases would report a changed count.
TRecorded &Recorded()
{
    static TRecorded r;
    return r;
}

void BM_SpecSheetsWindows(benchmark::State &state)
{
    TSpec &s = Spec();
    const size_t want = Recorded().Count;
    // No record is passed here or in the loop: recording would grow the shared record and add its
    // copying to the time.
    WarmUp([&] { SheetsInWindows(s); });
    for (auto _ : state)
        if (!BenchExpect(state, SheetsInWindows(s) == want, "element count changed"))
            break;
}
BENCHMARK(BM_SpecSheetsWindows)->Unit(benchmark::kMillisecond);

void BM_SpecSheetsDocuments(benchmark::State &state)
{
    TSpec &s = Spec();
    const size_t want = Recorded().Count;
    WarmUp([&] { SheetsInDocuments(s); });
    for (auto _ : state)
        if (!BenchExpect(state, SheetsInDocuments(s) == want, "element count changed"))
            break;
}
BENCHMARK(BM_SpecSheetsDocuments)->Unit(benchmark::kMillisecond);

// Making and destroying the bare layers is part of the peer's time, as deleting the windows is
// part of the other side's.
void BM_SpecSheetsPeer(benchmark::State &state)
{
    const TRecorded &r = Recorded();
    WarmUp([&] { PeerAdd(r); });
    for (auto _ : state)
        if (!BenchExpect(state, PeerAdd(r) == r.Count, "element count changed"))
            break;
}
BENCHMARK(BM_SpecSheetsPeer)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin when the application object is made, so this comes first. It
    // replaces any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TQuietHost host;
    SetMainFormIntf(&host);
    RegisterDraftEditor();
    // The sheets draw their line types through the geometry commands, as in
    // the program.
    RegisterGeometryCommands();
    // 96 dots per inch over 25.4 mm is about 3.78 pixels per millimetre on both axes, so results
    // do not depend on the machine's screen.
    SetDraftScreenResolution(96 / 25.4, 96 / 25.4);

    ColdCall("DrawStampAndFrame, A0 with columns, all cells", "BM_DrawStampAndFrame", [] { A0().Draw(); });
    ColdCall("title-block preview repaint", "BM_ShtampPreview", [] { Preview().Paint(); });
    ColdCall("500-row specification onto windows", "BM_SpecSheetsWindows",
             [] { SheetsInWindows(Spec(), &Recorded()); });
    // The three sides make the same lines and texts.
    {
        const size_t ours = Recorded().Count, bare = SheetsInDocuments(Spec()), peer = PeerAdd(Recorded());
        std::printf("%d sheets; lines and texts: windows %zu, documents %zu, peer %zu\n", Spec().Sheets, ours, bare,
                    peer);
        // The test for 0 catches the case where all sides drew nothing and would agree trivially.
        if (ours == 0 || ours != bare || ours != peer) {
            std::printf("the sides differ\n");
            return 1;
        }
    }
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        // A 60 Hz frame lasts 1000 / 60 ms, so a tenth of it is 1000 / 600; the quarter frame
        // below is 1000 / 240.
        PrintTimeGoal(rep, "DrawStampAndFrame A0, all cells", "BM_DrawStampAndFrame", 1000.0 / 600, "ms");
        PrintTimeGoal(rep, "title-block preview repaint", "BM_ShtampPreview", 1000.0 / 240, "ms");
        PrintTimeRatio(rep, "500-row specification, windows vs bare adds", "BM_SpecSheetsWindows",
                       "BM_SpecSheetsPeer", 3.0);
        PrintTimeRatio(rep, "500-row specification, documents vs bare adds", "BM_SpecSheetsDocuments",
                       "BM_SpecSheetsPeer", 0);
        const double win = rep.Time("BM_SpecSheetsWindows"), doc = rep.Time("BM_SpecSheetsDocuments");
        // Without a time for the windows the division has no meaning. With 30 ms in windows and 24
        // ms in documents the line shows 20.0 %.
        if (win > 0)
            std::printf("%-48s %.1f %%\n", "windows' share of the specification", 100.0 * (win - doc) / win);
    });
    std::fflush(stdout);
    PreviewHolder.reset();
    // The host is a local of main, so the global pointer to it is cleared before it goes.
    SetMainFormIntf(nullptr);
    return rc;
}
