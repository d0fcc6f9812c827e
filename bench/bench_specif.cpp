// Specifications: rows made from a 2,000-panel cabinet against building the
// same working copies in the three contour modes alone; a 5,000-row panel
// table filled and drawn against adding its texts and grid lines directly;
// its exports against shapelib's dBase writer, libxlsxwriter's own writing of
// the same cells and the safe save of the same bytes.
#include "BenchRatio.h"

#include "core/DBFDat.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecifExport.h"
#include "drawings/DrawingsSpecificClasses.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/Classes.h"

#include <QCoreApplication>
#include <cmath>
#include <QFile>
#include <QTemporaryDir>

#include <shapefil.h>
#include <xlsxwriter.h>

using namespace drawings;

namespace {

// Times the making of specification rows, the filling and drawing of a table, and its exports,
// each beside a plainer way to get comparable output from the same data. The cabinet and the long
// row list are made on first use and shared, while each table case fills its own table through
// BspFilled. Files in the temporary directory tie some cases together: the shapelib case reads
// ours.dbf, and the case that saves the same bytes reads ours.spc and ours.txt, so the exports
// must run first, as they are registered. main checks widths before anything is timed.
struct TBspCabinet
{
    TDesigner3D Designer;
    std::vector<TFurnPanel *> Panels;
};

TBspCabinet &BspCabinet()
{
    // Made once and never deleted, so no model is torn down after main returns. The furniture
    // classes are registered before the first panel is created.
    static TBspCabinet *c = [] {
        RegisterFurnitureClasses();
        auto *cab = new TBspCabinet;
        for (int i = 0; i < 2000; ++i) {
            auto *p = TObject3D::CreateOwned<TFurnPanel>(cab->Designer.Model());
            // Widths run from 300 to 799 and heights from 200 to 599; panel 100 is 400 by 500. The
            // pair repeats only after 2,000 panels, so no two here have the same size.
            p->MakeRectangleContour(300 + i % 500, 200 + (i * 7) % 400);
            p->SetThickness(16);
            p->SetArtPos(QString::number(i + 1));
            // 400 different names, each on five panels, while the position numbers are all
            // different.
            p->SetName(QStringLiteral("Панель ") + QString::number(i % 400));
            p->SetTextureOrientation(i % 3 == 0 ? ftoVertical : ftoHorizontal);
            for (int e = 0; e < 4; ++e) {
                TFurnButt *b = p->Butts().Add();
                b->SetElemIndex(e);
                // Edges 0 and 2 get the 0.4 band, edges 1 and 3 the 2 band, and edge 0 alone is of
                // the sheet type, so every panel has both thicknesses and both types.
                b->SetThickness(e % 2 ? 2 : 0.4);
                b->SetMaterial(e % 2 ? QStringLiteral("Кромка ПВХ 2\rK2") : QStringLiteral("Кромка 0.4\rK04"));
                b->SetButtType(e == 0 ? fbtSheet : fbtTape);
            }
            for (const TFurnPanelFaceType side : {fpfFront, fpfBack}) {
                TFurnPlastic *f = p->Plastics().Add();
                f->SetMaterial(QStringLiteral("Пластик\rHPL"));
                f->SetThickness(0.8);
                f->SetSide(side);
            }
            p->Cuts().Add()->SetName(QStringLiteral("Паз 4x8"));
            // Build comes last, once the contour, bands, facings and cut are all set, so that the
            // built panel takes them in.
            p->Build();
            cab->Panels.push_back(p);
        }
        return cab;
    }();
    return *c;
}

// Makes a fresh list on each call, setting only the object in each record and leaving the other
// fields at their defaults.
std::unique_ptr<TSpecifObjList> BspRows()
{
    auto list = std::make_unique<TSpecifObjList>();
    for (TFurnPanel *p : BspCabinet().Panels) {
        TSpecifObjData d;
        d.Obj = p;
        list->AddObject(d);
    }
    return list;
}

// Builds one temporary copy of each panel three times, once per contour mode, and adds up the
// widths of the ordered contours. The sum keeps the work from being optimised away and is also
// what main compares with the rows.
double BspCrops()
{
    double sum = 0;
    for (TFurnPanel *p : BspCabinet().Panels) {
        T3DPtr<TFurnPanelCrop> copy = TObject3D::CreateTemp<TFurnPanelCrop>(p->DS());
        copy->Assign(p);
        // The copy gets the panel's global matrix as its local one, so it carries the whole
        // placement itself without hanging under the panel's parent.
        copy->SetLocalMatrix(p->GlobalMatrix());
        for (const TFurnContourMode m : {fcmDrawing, fcmWorkpiece, fcmPartContour}) {
            // The mode has to be set before Build, and Build has to run again for each mode; the
            // contour is read only after that.
            copy->SetForDrawing(m);
            copy->Build();
            T2DElemList ordered;
            copy->FindOrderedContour(ordered);
            // Both points start at zero so that an empty contour adds a width of 0.
            T2DPoint lo{0, 0}, hi{0, 0};
            if (ordered.Count())
                ordered.Gabarits(lo, hi);
            sum += hi.x - lo.x;
        }
    }
    return sum;
}

void BM_AddObject_2000(benchmark::State &state)
{
    // The returned list is destroyed within each round, so freeing the rows is timed along with
    // making them.
    for (auto _ : state)
        benchmark::DoNotOptimize(BspRows());
}
BENCHMARK(BM_AddObject_2000)->Unit(benchmark::kMillisecond);

void BM_CropsThreeModes_2000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BspCrops());
}
BENCHMARK(BM_CropsThreeModes_2000)->Unit(benchmark::kMillisecond);

// A 5,000-row list of panel rows with bands on their sides.
TSpecifObjList &BspTableRows()
{
    static TSpecifObjList *rows = [] {
        auto *l = new TSpecifObjList;
        for (int i = 0; i < 5000; ++i) {
            auto p = std::make_unique<TSpecifPanel>();
            p->Position = QString::number(i + 1);
            p->Name = QStringLiteral("Панель ") + QString::number(i);
            p->Material = QStringLiteral("ЛДСП белый 16\r1001");
            p->Count = 1 + i % 4;
            p->Thickness = 16;
            // All three sizes of a row are equal, so the choice of size column does not change the
            // text. Row 750 is 350 by 350: 300 + 50 and 200 + 150.
            p->GabRaspilWidth = p->GabDetailWidth = p->GabDetailNotKromkaWidth = 300 + i % 700;
            p->GabRaspilHeight = p->GabDetailHeight = p->GabDetailNotKromkaHeight = 200 + i % 300;
            // Each list takes ownership of what is added, so the top and left sides need a band
            // object each. Rows alternate between the two materials.
            for (TSpecifButtList *s : {&p->ButtsTop, &p->ButtsLeft}) {
                auto b = std::make_unique<TSpecifButt>();
                b->SetMaterial(i % 2 ? QStringLiteral("Кромка A\rKA") : QStringLiteral("Кромка B\rKB"));
                b->SetThickness(2);
                b->SetSign(QStringLiteral("="));
                b->OnSide = true;
                s->Add(std::move(b));
            }
            l->Add(std::move(p));
        }
        return l;
    }();
    return *rows;
}

// Returns the active parameter set's own column list, not a copy, after turning two columns on.
// The change stays for the whole run, and a second call alters nothing more.
TOutInfoFormat &BspColumns()
{
    TOutInfoFormat &f = CreateDrawingsParams().ActiveSet()->Specif->OutInfoFormatPanel;
    for (int i = 0; i < f.Count(); ++i)
        if (f.Item(i)->Column == octOblicovkaLLWW || f.Item(i)->Column == octMaterial)
            f.Item(i)->Visible = true;
    return f;
}

// An export case and its counterpart must ask for the same format, so that both write the same
// cells.
std::unique_ptr<TSpecificTable> BspFilled(TSpecifFileFormat Format)
{
    auto t = std::make_unique<TSpecificTable>();
    t->AddCaptionLine(QStringLiteral("Спецификация на ЛДСП белый 16"));
    t->AddHeaderLine(QStringLiteral("Заказ"), QStringLiteral("123"));
    t->AddHeaderLine(QStringLiteral("Изделие"), QStringLiteral("Шкаф"));
    TTableSpecifExport::FillTable(*t, BspTableRows(), Format, BspColumns(), false);
    return t;
}

void BM_FillTableAndDraw_5000(benchmark::State &state)
{
    for (auto _ : state) {
        // The table is filled inside the loop here; the export cases fill theirs once before the
        // loop and time the writing alone.
        auto t = BspFilled(ffLDW);
        t->Draw();
        benchmark::DoNotOptimize(t->OblBufer().Count());
    }
}
BENCHMARK(BM_FillTableAndDraw_5000)->Unit(benchmark::kMillisecond);

// The texts and lines the table drew, to be added again directly.
struct TBspDrawn
{
    // This name hides the drafting element's TText inside the struct, which is why the cast in
    // BspDrawn is written with ::TText.
    struct TText
    {
        QString Text;
        Pnt Start;
        double Height, Factor;
        uint8_t Align;
    };
    std::vector<TText> Texts;
    std::vector<LIN> Lines;
};

const TBspDrawn &BspDrawn()
{
    static TBspDrawn *d = [] {
        auto *r = new TBspDrawn;
        // The same format as in the timed case, so the record holds what that case draws. Elements
        // other than texts and lines are left out.
        auto t = BspFilled(ffLDW);
        t->Draw();
        const TOblBufer &b = t->OblBufer();
        for (int i = 0; i < b.Count(); ++i) {
            if (b.Items(i)->nom == ekText) {
                const auto *x = static_cast<const ::TText *>(b.Items(i));
                r->Texts.push_back({x->Tte.txt, x->Tte.tp, x->Tte.hsim, x->Tte.sug, x->Tte.gde_tp});
            } else if (b.Items(i)->nom == ekLin) {
                r->Lines.push_back(static_cast<const TLin *>(b.Items(i))->Tli);
            }
        }
        return r;
    }();
    return *d;
}

void BM_AddTextsAndLinesDirectly_5000(benchmark::State &state)
{
    const TBspDrawn &d = BspDrawn();
    // Font and slant come from the global style and not from the record, which keeps only the
    // position, size, alignment and wording of each text.
    const Tparraz80 &style = DraftState().ParRazmer80;
    for (auto _ : state) {
        TOblBufer layer(DrawerLayerNumber);
        // All lines go in first and then all texts; the order in which the table mixed them is not
        // kept.
        for (const LIN &l : d.Lines)
            AddLin(&layer, DraftState().CurrentColor, 2, 0, 0, 0, l);
        for (const TBspDrawn::TText &t : d.Texts)
            AddText(layer, DraftState().CurrentColor, style.FontName, style.Italic, 0, t.Height, t.Factor, t.Align, 0,
                    t.Start, t.Text);
        benchmark::DoNotOptimize(layer.Count());
    }
}
BENCHMARK(BM_AddTextsAndLinesDirectly_5000)->Unit(benchmark::kMillisecond);

QTemporaryDir &BspDir()
{
    // Made on first use and shared by all file cases. The directory is removed with its files when
    // statics are destroyed at exit.
    static QTemporaryDir dir;
    return dir;
}

void BM_SaveToDBF_5000(benchmark::State &state)
{
    auto t = BspFilled(ffDBF);
    const QString name = BspDir().filePath(QStringLiteral("ours.dbf"));
    // Each round writes over the same file. The last one stays behind for BM_ShapelibDBF_5000 to
    // read.
    for (auto _ : state)
        TTableSpecifExport::SaveToDBF(*t, nullptr, false, name);
}
BENCHMARK(BM_SaveToDBF_5000)->Unit(benchmark::kMillisecond);

// The same fields and records through shapelib, the texts in the same code page.
void BM_ShapelibDBF_5000(benchmark::State &state)
{
    auto t = BspFilled(ffDBF);
    TDbfIII ours;
    // Needs the file left by BM_SaveToDBF_5000, which is registered earlier. Taking the field list
    // from it gives the peer the same names, types, widths and decimals.
    ours.LoadFromFile(BspDir().filePath(QStringLiteral("ours.dbf")));
    const QByteArray name = QFile::encodeName(BspDir().filePath(QStringLiteral("peer.dbf")));
    for (auto _ : state) {
        DBFHandle h = DBFCreate(name.constData());
        for (const TDeskriptor &f : ours.SpDeskriptor)
            DBFAddField(h, f.Name.toLatin1().constData(), f.Tip == 'N' ? FTDouble : FTString, f.Dlina, f.Tos);
        // Records are matched with the last rows of the table, so any rows above them are skipped.
        // With 5,001 rows and 5,000 records, first is 1 and row 1 becomes record 0.
        const int first = t->RowCount() - ours.Count();
        // Columns stop at the shorter of the file's field list and the table's width, so neither
        // is indexed past its end.
        for (int r = first; r < t->RowCount(); ++r)
            for (int c = 0; c < int(ours.SpDeskriptor.size()) && c < t->ColCount(); ++c) {
                const QString &text = t->Cells(c, r);
                if (ours.SpDeskriptor[size_t(c)].Tip == 'N')
                    DBFWriteDoubleAttribute(h, r - first, c, text.toDouble());
                else
                    DBFWriteStringAttribute(h, r - first, c, UnicodeToOem(text).constData());
            }
        DBFClose(h);
    }
}
BENCHMARK(BM_ShapelibDBF_5000)->Unit(benchmark::kMillisecond);

void BM_SaveToXLSX_5000(benchmark::State &state)
{
    auto t = BspFilled(ffXLS);
    for (auto _ : state) {
        // A new writer each round, so its setup is timed, as making the workbook is in the bare
        // case.
        TSaveToXLS xls(QStringLiteral("ours"), BspDir().path());
        xls.Save(*t);
    }
}
BENCHMARK(BM_SaveToXLSX_5000)->Unit(benchmark::kMillisecond);

// libxlsxwriter's own writing of the same cells: values, one bordered
// format, the merged header and caption lines.
void BM_LibxlsxwriterBare_5000(benchmark::State &state)
{
    auto t = BspFilled(ffXLS);
    const QByteArray name = QFile::encodeName(BspDir().filePath(QStringLiteral("peer.xlsx")));
    for (auto _ : state) {
        lxw_workbook *wb = workbook_new(name.constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "(1)");
        lxw_format *border = workbook_add_format(wb);
        format_set_border(border, LXW_BORDER_THIN);
        // Counts the sheet rows used above the table. The two header lines and one caption of
        // BspFilled take rows 0 to 2, so if nothing else is added table row 0 lands in row 3.
        int row = 0;
        for (int i = 0; i < t->Header.size(); ++i, ++row) {
            worksheet_write_string(ws, lxw_row_t(row), 0, t->HeaderName(i).toUtf8().constData(), nullptr);
            worksheet_merge_range(ws, lxw_row_t(row), 1, lxw_row_t(row), 3, t->HeaderValue(i).toUtf8().constData(),
                                  nullptr);
        }
        // The comma joins the row step to the write, so both belong to the loop's single statement
        // and each caption gets a row of its own.
        for (const QString &c : t->Caption)
            worksheet_merge_range(ws, lxw_row_t(row), 0, lxw_row_t(row), 3, c.toUtf8().constData(), nullptr), ++row;
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c) {
                const QString &text = t->Cells(c, r);
                bool ok = false;
                const double v = text.toDouble(&ok);
                if (ok)
                    worksheet_write_number(ws, lxw_row_t(row + r), lxw_col_t(c), v, border);
                else
                    worksheet_write_string(ws, lxw_row_t(row + r), lxw_col_t(c), text.toUtf8().constData(), border);
            }
        // The library assembles and writes the file here and frees the workbook with its sheets
        // and formats, so this belongs inside the loop and nothing is freed separately.
        workbook_close(wb);
    }
}
BENCHMARK(BM_LibxlsxwriterBare_5000)->Unit(benchmark::kMillisecond);

void BM_SaveToSPCAndTXT_5000(benchmark::State &state)
{
    auto t = BspFilled(ffTXT);
    const QString spc = BspDir().filePath(QStringLiteral("ours.spc"));
    const QString txt = BspDir().filePath(QStringLiteral("ours.txt"));
    for (auto _ : state) {
        // One round writes both files, and the counterpart below also saves two, so the ratio
        // compares pairs.
        TTableSpecifExport::SaveToSPC(*t, spc, false);
        TTableSpecifExport::SaveToTXT(*t, nullptr, QString(), false, txt);
    }
}
BENCHMARK(BM_SaveToSPCAndTXT_5000)->Unit(benchmark::kMillisecond);

void BM_SafeSaveSameBytes_5000(benchmark::State &state)
{
    BspFilled(ffTXT);
    auto read = [](const QString &N) {
        QFile f(N);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // Both files come from BM_SaveToSPCAndTXT_5000 and are read once before the loop, so that only
    // the writing is timed.
    const QByteArray spc = read(BspDir().filePath(QStringLiteral("ours.spc")));
    const QByteArray txt = read(BspDir().filePath(QStringLiteral("ours.txt")));
    // The pairs hold pointers, so the byte arrays themselves are not copied into the list each
    // round.
    for (auto _ : state)
        for (const auto &[bytes, name] : {std::pair{&spc, "peer.spc"}, std::pair{&txt, "peer.txt"}}) {
            TSafeFileStream out(BspDir().filePath(QString::fromLatin1(name)));
            out.WriteBuffer(bytes->constData(), bytes->size());
            out.Commit();
        }
}
BENCHMARK(BM_SafeSaveSameBytes_5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CreateDrawingsParams();
    {
        // Results checked equal before timing: the rows' three widths, turned
        // back where the texture turned them, are the crops' widths.
        auto rows = BspRows();
        double widths = 0;
        for (int i = 0; i < rows->Count(); ++i)
            if ((*rows)[i]->ObjType == otPanel) {
                // Each panel row gives three terms, one for each mode that BspCrops builds. A 300
                // by 200 panel turned in its row reads 200 by 300, so its height of 300 is the
                // term to add.
                const TSpecifCustomPanel &p = (*rows)[i]->AsCustomPanel();
                widths += p.IsRotated ? p.GabRaspilHeight + p.GabDetailNotKromkaHeight + p.GabDetailHeight
                                      : p.GabRaspilWidth + p.GabDetailNotKromkaWidth + p.GabDetailWidth;
            }
        const double crops = BspCrops();
        // The tolerance is relative, a millionth of the sum: for a sum of 3,000,000 the two may
        // differ by 3.
        if (std::fabs(widths - crops) > 1e-6 * crops) {
            std::fprintf(stderr, "rows' widths %.3f differ from the crops' %.3f\n", widths, crops);
            return 1;
        }
        ColdCall("rows of a 2,000-panel cabinet", "BM_AddObject_2000", [] { benchmark::DoNotOptimize(BspRows()); });
        // Nothing before this has asked for the 5,000 rows, so this first call makes them as well
        // as the table.
        ColdCall("5,000-row table filled and drawn", "BM_FillTableAndDraw_5000", [] {
            auto t = BspFilled(ffLDW);
            t->Draw();
        });
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        // Both names in each pair must match the registered functions, and the first is the one
        // measured against the second.
        PrintTimeRatio(rep, "AddObject / crops in three modes, 2,000 panels", "BM_AddObject_2000",
                       "BM_CropsThreeModes_2000", 1.5);
        PrintTimeRatio(rep, "FillTable + Draw / texts and lines added directly, 5,000 rows",
                       "BM_FillTableAndDraw_5000", "BM_AddTextsAndLinesDirectly_5000", 1.5);
        PrintTimeRatio(rep, "SaveToDBF / shapelib, 5,000 rows", "BM_SaveToDBF_5000", "BM_ShapelibDBF_5000", 2);
        PrintTimeRatio(rep, "TSaveToXLS / bare libxlsxwriter, 5,000 rows", "BM_SaveToXLSX_5000",
                       "BM_LibxlsxwriterBare_5000", 2.5);
        PrintTimeRatio(rep, "SaveToSPC + SaveToTXT / safe save of the bytes", "BM_SaveToSPCAndTXT_5000",
                       "BM_SafeSaveSameBytes_5000", 1.5);
    });
}
