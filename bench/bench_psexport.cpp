// The product export for a partner's program beside its peers: the export
// document of a 500-part model against pugixml building and saving the same
// tree, the costing answer's reading against pugixml's and Expat's bare
// parses, and the workbook against libxlsxwriter writing the same cells.
#include "BenchRatio.h"

#include "core/VorParamsLibs.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecificPartnerSoft.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/Classes.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <expat.h>
#include <pugixml.hpp>
#include <xlsxwriter.h>

#include <cstdio>

using namespace drawings;

namespace {

// 10 materials and 5 operations for every object.
QString BpxAnswer()
{
    // A fixed answer in the form TPSDataExchange reads. The quantity has a decimal comma and the
    // prices a point, so a reader of this text meets both.
    QString a = QStringLiteral("<PSDataExchange><Materials>");
    // One arg(i) fills every %1 of a record, so its ID, name and code agree: i = 3 gives ID 3,
    // "Материал 3", C3 and the price 103.5.
    for (int i = 0; i < 10; ++i)
        a += QStringLiteral("<M><ID>%1</ID><Наименование>Материал %1</Наименование><Код>C%1</Код><Количество>1,25</Количество>"
                            "<ЕдИзм>м2</ЕдИзм><Цена>%2</Цена><Стоимость>10</Стоимость></M>")
                 .arg(i)
                 .arg(100.5 + i);
    a += QStringLiteral("</Materials><Opers>");
    for (int i = 0; i < 5; ++i)
        a += QStringLiteral("<O><Наименование>Операция %1</Наименование><Цена>12.5</Цена><Трудоемкость>0.3</Трудоемкость></O>")
                 .arg(i);
    return a + QStringLiteral("</Opers><AttendMaterials/><Price>1000</Price></PSDataExchange>");
}

// Stands in for a costing engine: both calls leave the stream unread and return the same text, so
// no real costing enters the export's time.
class BpxEstimate : public IEstimate
{
public:
    QString Answer = BpxAnswer();
    QString CostPart(TStream &) override { return Answer; }
    QString CostContainer(TStream &) override { return Answer; }
};

class BpxCalvex : public ICalvexLibrary
{
public:
    std::shared_ptr<IEstimate> RunEstimate(const QString &, const QString &, const QString &, uintptr_t) override
    {
        // Each call makes a new estimate, whose initialiser formats the answer again; a call made
        // during a timed export adds that formatting to its time.
        return std::make_shared<BpxEstimate>();
    }
};

// Designer is declared first, so it is destroyed last, after the article made on it. Source points
// back into this object, so a BpxModel must stay where it was constructed.
struct BpxModel
{
    TDesigner3D Designer;
    T3DPtr<TFurnArticle> Article;
    TPSExportSource Source;
    THoleDrilling Drilling;

    BpxModel()
    {
        Article = TObject3D::Create<TFurnArticle>(&Designer);
        Article->SetName(QStringLiteral("Шкаф"));
        // The widths run from 300 to 799, so no two panels have the same contour. Positions count
        // from 1 and names from 0: the first panel has position 1 and the name "Деталь 0".
        for (int i = 0; i < 500; ++i) {
            auto *p = TObject3D::CreateOwned<TFurnPanel>(Designer.Model());
            p->MakeRectangleContour(300 + i, 400);
            p->SetThickness(16);
            p->SetArtPos(QString::number(i + 1));
            p->SetName(QStringLiteral("Деталь %1").arg(i));
            p->Build();
        }
        Source.Designer = &Designer;
        Source.Model = Designer.Model();
        Source.Article = Article.get();
    }
};

BpxModel &BpxTheModel()
{
    // Built at the first call and shared by every later one. That call must come after main has
    // registered the furniture classes; main's equality check makes it, so no timed loop pays for
    // the 500 panels.
    static BpxModel model;
    return model;
}

// The export's document with nothing stored: the library is the target and none is given.
std::unique_ptr<TPSExporter> BpxBuild()
{
    // This changes the active set of the shared parameters, and each call sets the same two values
    // again, so the result does not depend on what ran before.
    TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    set->SaveToLibrary = true;
    set->TxtSaveMode = txtsmToLibrary;
    auto e = std::make_unique<TPSExporter>(CreateDrawingsParams());
    e->ExportToFile(BpxTheModel().Source, &BpxTheModel().Drilling, QStringLiteral("unused.xml"), nullptr);
    // The exporter itself is returned because callers reach the tree through its Document(); they
    // keep it alive for as long as they use the tree.
    return e;
}

// Names and texts flattened first, so that the peer's run only builds.
struct BpxFlat
{
    struct Item
    {
        // 0 for the root element, one more for each level below it. BpxPugiBuild finds a node's
        // parent from this number and the order of the items alone.
        int Depth;
        std::string Name, Text;
        std::vector<std::pair<std::string, std::string>> Attributes;
    };
    std::vector<Item> Items;
    // Adds N and then its subtree, parent before children and siblings in document order.
    // BpxPugiBuild relies on this order: from one item to the next the depth rises by one at most.
    void Take(const pugi::xml_node &N, int Depth)
    {
        Items.push_back({Depth, N.name(), N.text().get(), {}});
        // The attributes must be taken before the recursion below: once a child has been added,
        // Items.back() is no longer this node's item. Text nodes are not visited as children,
        // since N's own text is already in its item.
        for (pugi::xml_attribute a : N.attributes())
            Items.back().Attributes.emplace_back(a.name(), a.value());
        for (pugi::xml_node c = N.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                Take(c, Depth + 1);
    }
};

BpxFlat &BpxTheFlat()
{
    static BpxFlat flat = [] {
        BpxFlat f;
        auto e = BpxBuild();
        // Take copies every name and value into strings, so the exporter and its document can go
        // when the lambda returns.
        f.Take(e->Document()->Root().Handle(), 0);
        return f;
    }();
    return flat;
}

void BpxPugiBuild(pugi::xml_document &Doc)
{
    // Before an item of depth d is added, stack[d] is its parent; stack[0] is the document itself.
    std::vector<pugi::xml_node> stack{Doc};
    for (const BpxFlat::Item &it : BpxTheFlat().Items) {
        // Drops the finished branches so that the parent is last. For depths 0, 1, 2, 1 the stack
        // holds four handles when the last item comes; it is cut to two, the document and the
        // root, and the root gets the new child.
        stack.resize(size_t(it.Depth) + 1);
        pugi::xml_node n = stack.back().append_child(it.Name.c_str());
        for (const auto &[name, value] : it.Attributes)
            n.append_attribute(name.c_str()).set_value(value.c_str());
        // The text goes in ahead of any child elements, which follow as later items. An item
        // without text gets no text node.
        if (!it.Text.empty())
            n.append_child(pugi::node_pcdata).set_value(it.Text.c_str());
        stack.push_back(n);
    }
}

void BM_ExportBuild_500(benchmark::State &state)
{
    // The exporter is a temporary, so freeing it and its document is timed too, as the peer's
    // document is freed inside its loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(BpxBuild());
}
BENCHMARK(BM_ExportBuild_500)->Unit(benchmark::kMillisecond);

void BM_PugixmlBuild_500(benchmark::State &state)
{
    // Makes the flat list before the clock starts; otherwise the first pass would include a whole
    // export.
    BpxTheFlat();
    for (auto _ : state) {
        pugi::xml_document doc;
        BpxPugiBuild(doc);
        benchmark::DoNotOptimize(doc.first_child());
    }
}
BENCHMARK(BM_PugixmlBuild_500)->Unit(benchmark::kMillisecond);

struct BpxStringWriter : pugi::xml_writer
{
    std::string Data;
    // pugixml may hand over its output in several pieces, so each one is appended.
    void write(const void *data, size_t size) override { Data.append(static_cast<const char *>(data), size); }
};

void BM_ExportSave_500(benchmark::State &state)
{
    auto e = BpxBuild();
    for (auto _ : state)
        benchmark::DoNotOptimize(e->Document()->SaveToBytes());
}
BENCHMARK(BM_ExportSave_500)->Unit(benchmark::kMillisecond);

void BM_PugixmlSave_500(benchmark::State &state)
{
    pugi::xml_document doc;
    BpxPugiBuild(doc);
    for (auto _ : state) {
        // A new writer for each pass: a kept one would go on growing with every save and hold its
        // memory from the pass before.
        BpxStringWriter w;
        doc.save(w, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
        benchmark::DoNotOptimize(w.Data);
    }
}
BENCHMARK(BM_PugixmlSave_500)->Unit(benchmark::kMillisecond);

// A costing answer of about 1 MB.
const QString &BpxBigAnswer()
{
    static const QString text = [] {
        QString a = QStringLiteral("<PSDataExchange><Materials>");
        int i = 0;
        // The size is taken in UTF-8, where a Cyrillic letter is two bytes; the QString's own
        // length would count it as one. It is checked once per 200 records: at about 170 bytes
        // each, the loop ends at about 6,000 materials.
        while (a.toUtf8().size() < 1000000 && i < 100000) {
            QString chunk;
            for (int k = 0; k < 200; ++k, ++i)
                chunk += QStringLiteral("<M><ID>%1</ID><Наименование>Материал %1</Наименование><Количество>2,5</Количество>"
                                        "<Цена>%2</Цена></M>")
                             .arg(i)
                             .arg(10.25 + i);
            a += chunk;
        }
        return a + QStringLiteral("</Materials><Opers/><AttendMaterials/><Price>1</Price></PSDataExchange>");
    }();
    return text;
}

void BM_LoadFromString_1MB(benchmark::State &state)
{
    const QString &text = BpxBigAnswer();
    for (auto _ : state) {
        // A new object for each pass, so that every reading starts from an empty one; destroying
        // it is timed as well.
        TPSDataExchange ex;
        ex.LoadFromString(text);
        benchmark::DoNotOptimize(ex.FMaterials.Count());
    }
}
BENCHMARK(BM_LoadFromString_1MB)->Unit(benchmark::kMillisecond);

// The peers parse the UTF-8 text the reader starts from.
void BM_PugixmlParse_1MB(benchmark::State &state)
{
    // Converted once, ahead of the loop, so the peer's time holds the parse and the freeing of its
    // tree, not the conversion.
    const QByteArray utf8 = BpxBigAnswer().toUtf8();
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(utf8.constData(), size_t(utf8.size()));
        benchmark::DoNotOptimize(doc.first_child());
    }
}
BENCHMARK(BM_PugixmlParse_1MB)->Unit(benchmark::kMillisecond);

void BM_ExpatParse_1MB(benchmark::State &state)
{
    const QByteArray utf8 = BpxBigAnswer().toUtf8();
    for (auto _ : state) {
        // A parser that has been given its final piece (the last argument, 1) takes no more input,
        // so each pass makes its own. With no handlers set, Expat only checks the text and builds
        // nothing, which makes it a lower bound rather than an equal task.
        XML_Parser p = XML_ParserCreate("UTF-8");
        XML_Parse(p, utf8.constData(), int(utf8.size()), 1);
        XML_ParserFree(p);
    }
}
BENCHMARK(BM_ExpatParse_1MB)->Unit(benchmark::kMillisecond);

// A product of 2,000 distinct materials.
TNativeXml &BpxWorkbookDoc()
{
    static const std::unique_ptr<TNativeXml> doc = [] {
        QByteArray x = "<Проект><Изделие><Наименование>Шкаф</Наименование><ТипОбъекта>Модель</ТипОбъекта>"
                       "<СписокЭлементов>";
        // The index in the material's name keeps the 2,000 materials distinct. main expects
        // exactly 2,000 rows from them, so equal names here would break that check.
        for (int i = 0; i < 2000; ++i)
            x += "<Объект><ТипОбъекта>Панель</ТипОбъекта><Наименование>Деталь</Наименование><ОсновнойМатериал>"
                 "<Наименование>Материал " +
                 QByteArray::number(i) + "</Наименование><Количество>1.5</Количество><ЕдИзм>м2</ЕдИзм><Цена>" +
                 QByteArray::number(10 + i) + "</Цена></ОсновнойМатериал></Объект>";
        x += "</СписокЭлементов></Изделие></Проект>";
        auto d = std::make_unique<TNativeXml>();
        d->LoadFromBytes(x);
        return d;
    }();
    return *doc;
}

void BM_ExportToXLS_2000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("spec.xlsx"));
    for (auto _ : state)
        TSpecificXMLtoXLS().Convert(BpxWorkbookDoc().Root(), file);
}
// Wall time, here and for the peer: both write files, and waiting for the disk does not show in
// CPU time.
BENCHMARK(BM_ExportToXLS_2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same cells and formats straight into libxlsxwriter, then copied to
// their place as our writer does.
void BM_LibxlsxwriterSameCells_2000(benchmark::State &state)
{
    TSpecificXMLtoXLS rows;
    // The rows are gathered before the loop, so the peer is timed on writing alone, while Convert
    // starts from the XML tree in every pass.
    rows.Fill(BpxWorkbookDoc().Root());
    QTemporaryDir dir;
    const QByteArray temp = QFile::encodeName(dir.filePath(QStringLiteral("bare.xlsx")));
    for (auto _ : state) {
        lxw_workbook *wb = workbook_new(temp.constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Лист1");
        lxw_format *header = workbook_add_format(wb);
        format_set_pattern(header, LXW_PATTERN_SOLID);
        format_set_bg_color(header, 0xC0C0C0);
        // Widths in characters, from 1/256 of a character: 62.5 for the name column and 15.625 for
        // the other four.
        worksheet_set_column(ws, 0, 0, 16000.0 / 256, nullptr);
        worksheet_set_column(ws, 1, 4, 4000.0 / 256, nullptr);
        worksheet_write_string(ws, 0, 0, "Изделие", nullptr);
        worksheet_write_string(ws, 0, 1, "Шкаф", nullptr);
        worksheet_write_string(ws, 1, 0, "Дата создания спецификации", nullptr);
        worksheet_write_string(ws, 1, 1, "01.01.2026", nullptr);
        for (int c = 0; c < 5; ++c)
            worksheet_write_string(ws, 2, lxw_col_t(c), "Наименование", header);
        // Rows 0 and 1 hold the title lines and row 2 the header, so 2,000 materials fill rows 3
        // to 2002.
        lxw_row_t row = 3;
        for (const TSpecificXLSRow &r : rows.Rows) {
            const QByteArray name = r.Name.toUtf8(), units = r.Units.toUtf8();
            worksheet_write_string(ws, row, 0, name.constData(), nullptr);
            worksheet_write_number(ws, row, 1, r.Count, nullptr);
            worksheet_write_string(ws, row, 2, units.constData(), nullptr);
            worksheet_write_number(ws, row, 3, r.Price, nullptr);
            worksheet_write_number(ws, row, 4, r.Cost, nullptr);
            ++row;
        }
        // Writes the file and frees the workbook with its sheet and format; wb, ws and header are
        // invalid from here on, and only now can the file be read.
        workbook_close(wb);
        QFile f(QString::fromLocal8Bit(temp));
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}
BENCHMARK(BM_LibxlsxwriterSameCells_2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must precede the first BpxBuild, which creates the model's furniture objects.
    RegisterFurnitureClasses();
    BpxCalvex calvex;
    TCompanionLibraries::SetCalvex(&calvex);
    CreateDrawingsParams();
    {
        // Results checked equal before timing: the peer's tree is ours, node for node.
        auto e = BpxBuild();
        pugi::xml_document peer;
        // The flat list comes from an export of its own, not from e, so the comparison below also
        // requires two exports of the model to give the same text.
        BpxPugiBuild(peer);
        BpxStringWriter ours, theirs;
        // Both sides print from the root element with the same settings, so one string comparison
        // covers names, attributes, texts and their order.
        e->Document()->Root().Handle().print(ours, "  ", pugi::format_indent);
        peer.first_child().print(theirs, "  ", pugi::format_indent);
        if (ours.Data != theirs.Data) {
            std::fprintf(stderr, "the peer's tree differs from the export's\n");
            return 1;
        }
        TPSDataExchange ex;
        ex.LoadFromString(BpxBigAnswer());
        pugi::xml_document d;
        const QByteArray utf8 = BpxBigAnswer().toUtf8();
        d.load_buffer(utf8.constData(), size_t(utf8.size()));
        const auto n = std::distance(d.child("PSDataExchange").child("Materials").begin(),
                                     d.child("PSDataExchange").child("Materials").end());
        if (ex.FMaterials.Count() != int(n)) {
            std::fprintf(stderr, "materials read %d, pugixml %d\n", ex.FMaterials.Count(), int(n));
            return 1;
        }
        TSpecificXMLtoXLS rows;
        rows.Fill(BpxWorkbookDoc().Root());
        if (rows.Rows.size() != 2000) {
            std::fprintf(stderr, "workbook rows %d, expected 2000\n", int(rows.Rows.size()));
            return 1;
        }
        // The checks above have already made the model and the answer text, so neither is built
        // inside these calls.
        ColdCall("export document of 500 parts", "BM_ExportBuild_500", [] { benchmark::DoNotOptimize(BpxBuild()); });
        ColdCall("1 MB costing answer read", "BM_LoadFromString_1MB", [] {
            TPSDataExchange x;
            x.LoadFromString(BpxBigAnswer());
        });
    }
    // Benchmarks are named here as text: renaming one of the functions means changing its name
    // here and in the ColdCall lines too.
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "export document / pugixml building the same tree, 500 parts", "BM_ExportBuild_500",
                       "BM_PugixmlBuild_500", 2);
        PrintTimeRatio(rep, "export save / pugixml save", "BM_ExportSave_500", "BM_PugixmlSave_500", 1.5);
        PrintTimeRatio(rep, "LoadFromString / pugixml parse, 1 MB", "BM_LoadFromString_1MB", "BM_PugixmlParse_1MB",
                       1.5);
        PrintTimeRatio(rep, "LoadFromString / Expat parse (printed beside), 1 MB", "BM_LoadFromString_1MB",
                       "BM_ExpatParse_1MB", 0);
        PrintTimeRatio(rep, "workbook / libxlsxwriter writing the same cells, 2,000 rows", "BM_ExportToXLS_2000",
                       "BM_LibxlsxwriterSameCells_2000", 2.5);
    });
    // calvex is a local of main, so its pointer is withdrawn before the return destroys it.
    TCompanionLibraries::SetCalvex(nullptr);
    return rc;
}
