// The product export for a partner's program: costing answers, the costing
// requests a scripted costing library sees, the export document and its
// workbook.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsSpecificPartnerSoft.h"

#include "core/VorParamsLibs.h"
#include "core/XBSFormat.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Streaming3D.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFile>
#include <QDate>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <clocale>
#include <functional>

using namespace drawings;

// The golden test reads partner_export.xml from this folder, and writes it there first when
// TV_UPDATE_GOLDEN is 1. The declaration stands outside the unnamed namespace because inside it
// the name would have internal linkage and would not match an outside definition.
extern const char DrawingsGoldenDir[];

namespace {

// ---------------------------------------------------------------------------
// Costing answers

TEST(PartnerExchange, ReadsAndWritesTheAnswerElements)
{
    // The list items carry arbitrary tags here (Anything, Other, Op, X), so the reader has to take
    // every child of a list as an item whatever it is called. Numbers mix the comma and the point
    // to check that both separators are understood.
    const QString answer = QStringLiteral(
        "<?xml version=\"1.0\"?><PSDataExchange>"
        "<Materials><Anything><ID>7</ID><Наименование>ЛДСП</Наименование><Код>L16</Код>"
        "<Количество>2,5</Количество><ЕдИзм>м2</ЕдИзм><Длина>1200</Длина><Ширина>600</Ширина>"
        "<Цена>1234567.891</Цена><Стоимость>10</Стоимость><Коэффициент>1,25</Коэффициент></Anything>"
        "<Other><Наименование>Второй</Наименование></Other></Materials>"
        "<Opers><Op><Наименование>Распил</Наименование><Цена>1.23456</Цена><Трудоемкость>16.0</Трудоемкость>"
        "<Количество>3.5</Количество></Op></Opers>"
        "<AttendMaterials><X><Наименование>Клей</Наименование></X></AttendMaterials>"
        "<Price>99,90</Price></PSDataExchange>");
    TPSDataExchange ex;
    ex.LoadFromString(answer);
    ASSERT_EQ(ex.FMaterials.Count(), 2);
    const TPSDataExchangeMaterial &m = ex.FMaterials.Items(0);
    EXPECT_EQ(m.ID, 7);
    EXPECT_EQ(m.Name, QStringLiteral("ЛДСП"));
    EXPECT_EQ(m.Length, 1200);
    EXPECT_EQ(m.Width, 600);
    // The text was "1,25", so the comma is read as a decimal separator.
    EXPECT_DOUBLE_EQ(m.Coef, 1.25);
    EXPECT_EQ(ex.FMaterials.Items(1).Name, QStringLiteral("Второй"));
    ASSERT_EQ(ex.FOpers.Count(), 1);
    ASSERT_EQ(ex.FAttendMaterials.Count(), 1);
    EXPECT_EQ(ex.FPrice, QStringLiteral("99,90"));   // kept as received

    // Writing normalises what reading tolerated: items get fixed tags per list, and numbers get a
    // point and lose trailing zeros, as 16.0 becomes 16. Prices show both rounding limits, three
    // decimals (1.23456 gives 1.235) and eight significant digits (1234567.891 gives 1234567.9).
    const QString written = ex.WriteToString();
    for (const char *part : {"<Материал>", "<СдельнаяОперация>", "<СопутствующийМатериал>",
                             "<Количество>2.5</Количество>", "<Цена>1234567.9</Цена>", "<Цена>1.235</Цена>",
                             "<Трудоемкость>16</Трудоемкость>", "<Количество>3.5</Количество>",
                             "<Price>99,90</Price>", "<ID>7</ID>", "<Коэффициент>1.25</Коэффициент>"})
        EXPECT_TRUE(written.contains(QString::fromUtf8(part))) << part;
    // The sizes were read into Length and Width above but are not written, so a round trip through
    // WriteToString loses them.
    EXPECT_FALSE(written.contains(QStringLiteral("<Длина>")));
    EXPECT_FALSE(written.contains(QStringLiteral("<Ширина>")));
    EXPECT_FALSE(written.contains(QStringLiteral("<Толщина>")));   // not a panel's material

    // Read back: the same lists and price.
    TPSDataExchange again;
    again.LoadFromString(written);
    EXPECT_EQ(again.FMaterials.Count(), 2);
    EXPECT_EQ(again.FOpers.Count(), 1);
    EXPECT_EQ(again.FAttendMaterials.Count(), 1);
    // CountStr holds the count as text. The source had "2,5", so the point here shows that the
    // second object read the normalised form.
    EXPECT_EQ(again.FMaterials.Items(0).CountStr, QStringLiteral("2.5"));
    EXPECT_EQ(again.FPrice, ex.FPrice);
}

TEST(PartnerExchange, EmptyAndMissingParts)
{
    TPSDataExchange ex;
    // An empty text is accepted as an answer with nothing in it. The scripted library relies on
    // this, since it returns an empty string when a test sets no Answer.
    ex.LoadFromString(QString());
    EXPECT_EQ(ex.FMaterials.Count(), 0);
    EXPECT_EQ(ex.FOpers.Count(), 0);
    EXPECT_EQ(ex.FAttendMaterials.Count(), 0);
    EXPECT_TRUE(ex.FPrice.isEmpty());
    // A text with lists read anew: the old ones go.
    ex.LoadFromString(QStringLiteral("<PSDataExchange><Materials><M/></Materials></PSDataExchange>"));
    // An element without any children still counts as one material.
    EXPECT_EQ(ex.FMaterials.Count(), 1);
    ex.LoadFromString(QStringLiteral("<PSDataExchange/>"));
    EXPECT_EQ(ex.FMaterials.Count(), 0);
    // Text that is not XML throws, unlike the empty string, which loads quietly.
    EXPECT_THROW(ex.LoadFromString(QStringLiteral("no xml")), Exception);
    // A declared entity is never expanded.
    ex.LoadFromString(QStringLiteral("<!DOCTYPE a [<!ENTITY x \"boom\">]><PSDataExchange><Price>&x;</Price>"
                                     "</PSDataExchange>"));
    EXPECT_FALSE(ex.FPrice.contains(QStringLiteral("boom")));
}

TEST(PartnerExchange, PanelMaterialThickness)
{
    // Thickness is rounded to three decimals and written without trailing zeros: 1.23456 gives
    // 1.235 and 0.0005 goes up to 0.001. A negative value that rounds to nothing must come out as
    // "0", not "-0".
    struct Case
    {
        double Thickness;
        const char *Text;
    } cases[] = {{16.0, "16"}, {1.23456, "1.235"}, {0.0005, "0.001"}, {-0.0001, "0"}, {18.1, "18.1"}};
    for (const Case &c : cases) {
        TNativeXml doc("m");
        TPSDataExchangeMaterial m;
        // The thickness is written only for a panel's material, so without this flag the node
        // would be absent and ReadString would have nothing to return.
        m.isPanel = true;
        m.Thickness = c.Thickness;
        m.WriteTo(doc.Root());
        EXPECT_EQ(doc.Root().ReadString("Толщина"), QString::fromUtf8(c.Text)) << c.Thickness;
    }
}

TEST(PartnerExchange, PlainDecimalNumbers)
{
    // The second argument of FloatToPlainDecimal is a count of significant digits, not of
    // decimals: with 8, 123456789 becomes 123456790 and 1234567.891 becomes 1234567.9. Very large
    // and very small values must be spelled out without an exponent, negative zero loses its sign,
    // and the binary noise of 0.1 + 0.2 disappears.
    struct Case
    {
        double Value;
        const char *Text;
    } cases[] = {{1234567.891, "1234567.9"}, {1e20, "100000000000000000000"}, {1.5e-7, "0.00000015"},
                 {0.0, "0"}, {-0.0, "0"}, {-2.5, "-2.5"}, {123456789.0, "123456790"}, {0.1 + 0.2, "0.3"}};
    for (const Case &c : cases)
        EXPECT_EQ(FloatToPlainDecimal(c.Value, 8), QByteArray(c.Text)) << c.Value;
}

// ---------------------------------------------------------------------------
// A scripted costing library

struct Request
{
    // True when the request came through CostContainer, false when it came through CostPart.
    bool Container = false;
    // Kept apart from the text so that a request with an empty EstimateData node can be told from
    // one without the node.
    bool HasEstimateData = false;
    QString EstimateData;
    QString FurnInfoName;
    // These three vectors run in parallel: index i in each describes the i-th ObjectInfo node of
    // the request, in document order.
    std::vector<int> PositionCounts;
    std::vector<bool> HasHoles;
    std::vector<QString> Names;
};

// Stands in for the costing library on the far side of the stream. It decodes each request with
// the same TXBS3D reader the program has, records what it found, and then fails or answers as the
// test scripted. Tests set the public fields before an export and inspect Requests, Host and
// Releases afterwards.
class FakeEstimate : public IEstimate
{
public:
    std::vector<Request> Requests;
    // Counts Release calls, so that a test can require exactly one per export, also when the
    // export fails.
    int Releases = 0;
    IHostMainWindow *Host = nullptr;
    // Makes part requests throw while container requests still succeed.
    bool FailParts = false;
    // Returned for any hand-added text, whatever the argument says.
    QString HandAdded;
    // Builds the answer from the decoded request, which lets a test reply differently to parts and
    // containers. Left empty, it makes every answer an empty string.
    std::function<QString(const Request &)> Answer;

    void AttachHost(IHostMainWindow *AHost) override { Host = AHost; }
    QString CostPart(TStream &Stream) override { return Cost(Stream, false); }
    QString CostContainer(TStream &Stream) override { return Cost(Stream, true); }
    QString CostHandAdded(const QString &) override { return HandAdded; }
    void Release() override { ++Releases; }

private:
    // Both request kinds share one stream format and differ only in the entry point used, so the
    // kind has to be passed in as a flag.
    QString Cost(TStream &Stream, bool Container)
    {
        TXBS3D doc(nullptr, "ObjectList");
        doc.LoadFromStream(Stream);
        Request r;
        r.Container = Container;
        const TXBSNode *info = doc.FindNode("ModelInfo");
        if (info) {
            // FurnInfoName and EstimateData are optional and leave their defaults when absent. In
            // each ObjectInfo below, PositionCount and ObjectFullName are required, because their
            // nodes are used without a check.
            if (const TXBSNode *n = info->FindNode("FurnInfoName"))
                r.FurnInfoName = n->AsString();
            if (const TXBSNode *e = info->FindNode("EstimateData")) {
                r.HasEstimateData = true;
                r.EstimateData = e->AsString();
            }
            for (int i = 0; i < info->Count(); ++i) {
                const TXBSNode *oi = info->GetNode(i);
                if (oi->Name() != "ObjectInfo")
                    continue;
                r.PositionCounts.push_back(oi->FindNode("PositionCount")->AsInteger());
                // Only the presence of the list is recorded, so an empty hole list still counts as
                // true.
                r.HasHoles.push_back(oi->FindNode("DrilledHoleList") != nullptr);
                r.Names.push_back(oi->FindNode("ObjectFullName")->AsString());
            }
        }
        // The request is stored before the scripted failure is thrown, so a failing request is
        // still visible to the test.
        Requests.push_back(r);
        if (FailParts && !Container)
            throw Exception(QStringLiteral("costing failed"));
        return Answer ? Answer(r) : QString();
    }
};

// Hands out the same FakeEstimate on each RunEstimate call. Requests and Releases therefore add up
// over several exports in one test unless the test clears them.
class FakeCalvex : public ICalvexLibrary
{
public:
    std::shared_ptr<FakeEstimate> Estimate = std::make_shared<FakeEstimate>();
    // Makes RunEstimate throw ECompanionLibError, the way a costing library that cannot be found
    // shows itself to the exporter.
    bool Missing = false;
    std::shared_ptr<IEstimate> RunEstimate(const QString &, const QString &, const QString &, uintptr_t) override
    {
        if (Missing)
            throw ECompanionLibError(QStringLiteral("no library"));
        return Estimate;
    }
};

// Has no behaviour of its own; a test only compares its address with the one the estimate received
// in AttachHost.
class HostWindow : public IHostMainWindow
{
};

// Builds a part's answer with one material, one operation and a price of 100. Count is text so
// that a test can pass a comma, as in "0,24", while Price goes through QString::number, which
// always uses a point. An empty Attend still leaves an empty AttendMaterials element.
QString MaterialAnswer(const QString &Name, const QString &Count, double Price, const QString &Attend = QString())
{
    QString a = QStringLiteral("<PSDataExchange><Materials><Material><Наименование>%1</Наименование>"
                               "<Количество>%2</Количество><ЕдИзм>м2</ЕдИзм><Цена>%3</Цена></Material></Materials>"
                               "<Opers><O><Наименование>Распил</Наименование><Цена>12.5</Цена></O></Opers>")
                    .arg(Name, Count, QString::number(Price));
    a += QStringLiteral("<AttendMaterials>");
    if (!Attend.isEmpty())
        a += QStringLiteral("<A><Наименование>%1</Наименование><Количество>1</Количество><Цена>2</Цена></A>").arg(Attend);
    a += QStringLiteral("</AttendMaterials><Price>100</Price></PSDataExchange>");
    return a;
}

// ---------------------------------------------------------------------------
// The model

class PartnerExport : public DrawingsTest
{
protected:
    // Furniture classes are registered before any object is created. The order count of 2 doubles
    // every quantity in the fixture's tests: a panel standing once is exported as 2, and one
    // standing three times as 6.
    PartnerExport()
    {
        RegisterFurnitureClasses();
        // This stores a pointer to a member of the fixture in shared state, so the destructor has
        // to clear it or later tests would reach a dead object.
        TCompanionLibraries::SetCalvex(&FCalvex);
        Params().CountInZakaz = 2;
        FArticle = TObject3D::Create<TFurnArticle>(&FDesigner);
        FArticle->SetName(QStringLiteral("Шкаф"));
        FArticle->SetCode(QStringLiteral("ART-1"));
        FArticle->SetOrderName(QStringLiteral("Заказ 5"));
        FArticle->SetOrderCode(QStringLiteral("Z-5"));
        FSource.Designer = &FDesigner;
        FSource.Model = FDesigner.Model();
        // FSource holds plain pointers into FDesigner and FArticle, so the fixture has to keep
        // both alive for as long as FSource is used.
        FSource.Article = FArticle.get();
        FSource.EstimateData = QByteArrayLiteral("<Estimate/>");
    }
    ~PartnerExport() override
    {
        TCompanionLibraries::SetCalvex(nullptr);
        // BuildSmallModel turns this setting on. It outlives the fixture, so it is reset here to
        // keep one test from changing the next.
        SetDraftBlocksAsBlocks(false);
    }

    // Adds a 600 x 400 x 16 panel to Owner, which owns it; the returned pointer is only for
    // further changes. Panels with equal position and name are exported as one row, so pass a
    // different Pos to keep them apart. After changing the contour or adding bands, facings or
    // cuts, call Build again.
    TFurnPanel *Panel(T3DObjectList *Owner, const QString &Pos, const QString &Name = QStringLiteral("Полка"))
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
        p->MakeRectangleContour(600, 400);
        p->SetThickness(16);
        p->SetArtPos(Pos);
        p->SetName(Name);
        p->Build();
        return p;
    }
    // With Elements given, the fitting becomes a composite one: each name is a child node under
    // "Elements" in the parameters, and the export nests an assembly with one entry per name.
    // Without them it stays a plain fitting and no "Elements" node is made.
    TFastener *Fastener(T3DObjectList *Owner, const QString &Name, const QStringList &Elements, bool ForEstimate)
    {
        auto *f = TObject3D::CreateOwned<TFastener>(Owner);
        f->SetName(Name);
        f->SetForEstimate(ForEstimate);
        if (!Elements.isEmpty()) {
            TXBSNode *el = f->GetParams()->NodeNew("Elements");
            for (const QString &e : Elements)
                el->NodeNew("E")->SetAsString(e);
        }
        return f;
    }
    // Adds a hole to the drilling data, not to the panel itself, so it reaches the document only
    // because FDrilling is passed to the exporter. Holes are exported in the order they were
    // added.
    void Drill(TFurnPanel *P, const TVector3d &Pos, double Diameter, double Depth, bool Blind)
    {
        // One body entry collects all holes of a panel; looking it up first makes a second call
        // for the same panel extend that entry instead of starting another.
        TBodyDrillInfo *info = FDrilling.Bodies.FindBodyInfo(P);
        if (!info)
            info = FDrilling.Bodies.Add(P);
        auto h = std::make_unique<TDrilledHole>(P, nullptr);
        h->Position = Pos;
        // The hole runs along -Z. Callers start it at z = 16, the face of a 16 thick panel, so a
        // depth of 12 stops inside the panel and 16 goes right through.
        h->Direction = TVector3d{0, 0, -1};
        h->SetDiameter(Diameter);
        h->Depth = Depth;
        h->DrillMode = Blind ? hdmBlind : hdmThrough;
        // The hole list takes ownership here, and h is null afterwards.
        info->Holes.Add(std::move(h));
    }

    // The small model of the golden document: a panel with a band, two
    // holes, a groove and a facing; an assembly; a composite fitting marked
    // for the estimate; a layer with a panel; a semi-finished product.
    void BuildSmallModel()
    {
        T3DObjectList *model = FDesigner.Model();
        // The carriage return separates name and code: this text is exported as the name "Бок" and
        // the code "B-16".
        TFurnPanel *p = Panel(model, QStringLiteral("1"), QStringLiteral("Бок\rB-16"));
        TFurnButt *b = p->Butts().Add();
        b->SetElemIndex(0);
        b->SetThickness(2);
        b->SetWidth(-1);
        b->SetMaterial(QStringLiteral("Кромка ПВХ\rK2"));
        b->SetSign(QStringLiteral("A"));
        TFurnPlastic *f = p->Plastics().Add();
        f->SetMaterial(QStringLiteral("Пластик"));
        // The facing adds to the sheet in the exported total thickness: 16 + 0.8 gives the 16.8
        // that the golden test expects, while the main material stays at 16.
        f->SetThickness(0.8);
        f->SetSide(fpfFront);
        TFurnCut *c = p->Cuts().Add();
        c->SetName(QStringLiteral("Паз1"));
        c->SetSign(QStringLiteral("П"));
        // Panel() already built the bare panel, so it is built again now that it has a band, a
        // facing and a groove.
        p->Build();
        // The blind hole comes first and the through hole second; the golden test reads them by
        // index in this order.
        Drill(p, TVector3d{100, 50, 16}, 8, 12, true);
        Drill(p, TVector3d{300, 200, 16}, 5, 16, false);
        auto *asmb = TObject3D::CreateOwned<TFurnAsm>(model);
        asmb->SetName(QStringLiteral("Ящик"));
        asmb->SetArtPos(QStringLiteral("5"));
        Panel(asmb, QStringLiteral("6"), QStringLiteral("Дно"));
        Fastener(model, QStringLiteral("Стяжка"), {QStringLiteral("Винт"), QStringLiteral("Гайка")}, true);
        auto *layer = TObject3D::CreateOwned<TLayer3D>(model);
        layer->SetName(QStringLiteral("Слой 2"));
        Panel(layer, QStringLiteral("2"), QStringLiteral("Полка"));
        SetDraftBlocksAsBlocks(true);
        auto *semi = TObject3D::CreateOwned<TDraftBlock>(model);
        semi->SetName(QStringLiteral("Фасад"));
        Panel(semi, QStringLiteral("3"), QStringLiteral("Рамка"));
    }

    // Runs one complete XML export with a new exporter and returns the bytes written. Repeated
    // calls in a test overwrite the same out.xml. The open check is an EXPECT because the fatal
    // ASSERT macros work only in functions returning void.
    QByteArray Export()
    {
        TPSExporter exporter(Params());
        const QString file = FDir.filePath(QStringLiteral("out.xml"));
        exporter.ExportToFile(FSource, &FDrilling, file, nullptr);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    FakeCalvex FCalvex;
    TDesigner3D FDesigner;
    T3DPtr<TFurnArticle> FArticle;
    TPSExportSource FSource;
    THoleDrilling FDrilling;
    QTemporaryDir FDir;
};

TEST_F(PartnerExport, GoldenDocumentOfASmallModel)
{
    BuildSmallModel();
    // Containers get one operation and a price but no material; every part gets the same sheet
    // material with a comma in its count. The golden file depends on these answers as much as on
    // the model, so changing either means rewriting it.
    FCalvex.Estimate->Answer = [](const Request &r) {
        return r.Container ? QStringLiteral("<PSDataExchange><Opers><O><Наименование>Сборка изделия</Наименование>"
                                            "</O></Opers><Price>1500.5</Price></PSDataExchange>")
                           : MaterialAnswer(QStringLiteral("ЛДСП 16"), QStringLiteral("0,24"), 350.25,
                                            QStringLiteral("Клей"));
    };
    FCalvex.Estimate->HandAdded = MaterialAnswer(QStringLiteral("Доставка"), QStringLiteral("1"), 500);
    const QByteArray doc = Export();
    const QString path = QDir(QString::fromUtf8(DrawingsGoldenDir)).filePath(QStringLiteral("partner_export.xml"));
    // In update mode the file is written first and then compared with itself, so a difference
    // shows up only in the changed golden file, not as a failed test. The inner scope closes the
    // output before it is opened for reading below.
    if (qEnvironmentVariableIntValue("TV_UPDATE_GOLDEN") == 1) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(doc);
    }
    QFile golden(path);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "TV_UPDATE_GOLDEN=1 writes it";
    EXPECT_EQ(QString::fromUtf8(doc), QString::fromUtf8(golden.readAll()));
    // The export opens one link to the costing library for all its requests and releases it
    // exactly once.
    EXPECT_EQ(FCalvex.Estimate->Releases, 1);

    // The parts the table of the document names.
    TNativeXml xml;
    xml.LoadFromBytes(doc);
    TXmlNode root = xml.Root();
    EXPECT_EQ(root.Name(), QByteArray("Проект"));
    EXPECT_EQ(root.AttributeByName("Наименование"), QStringLiteral("Заказ 5"));
    EXPECT_EQ(root.AttributeByName("Номер"), QStringLiteral("Z-5"));
    EXPECT_TRUE(root.HasAttribute("Версия"));
    TXmlNode product = root.FindNode("Изделие");
    EXPECT_EQ(product.ReadString("Наименование"), QStringLiteral("Шкаф"));
    EXPECT_EQ(product.ReadString("Количество"), QStringLiteral("2"));
    EXPECT_EQ(product.ReadString("Артикул"), QStringLiteral("ART-1"));
    TXmlNode list = product.FindNode("СписокЭлементов");
    TXmlNode side = list.FindNode("Объект");
    EXPECT_EQ(side.ReadString("ТипОбъекта"), QStringLiteral("Панель"));
    EXPECT_EQ(side.ReadString("Наименование"), QStringLiteral("Бок"));
    EXPECT_EQ(side.ReadString("Код"), QStringLiteral("B-16"));
    EXPECT_EQ(side.ReadString("ОбщаяТолщина"), QStringLiteral("16.8"));
    TXmlNode holes = side.FindNode("Отверстия");
    ASSERT_EQ(holes.NodeCount(), 2);
    EXPECT_EQ(holes.Nodes(0).ReadString("Тип"), QStringLiteral("Глухое"));
    EXPECT_EQ(holes.Nodes(0).ReadString("Глубина"), QStringLiteral("12"));
    EXPECT_EQ(holes.Nodes(1).ReadString("Тип"), QStringLiteral("Сквозное"));
    // A depth is written for blind holes only; for a through hole the node is left out rather than
    // left empty.
    EXPECT_FALSE(holes.Nodes(1).FindNode("Глубина"));
    TXmlNode cuts = side.FindNode("СписокПазов");
    ASSERT_EQ(cuts.NodeCount(), 1);
    EXPECT_EQ(cuts.Nodes(0).ReadString("Название"), QStringLiteral("Паз1"));
    EXPECT_EQ(cuts.Nodes(0).ReadString("Обозначение"), QStringLiteral("П"));
    // The facing was put on the front, which is side 1. Side 2 has none, yet its node must be
    // present and empty.
    EXPECT_EQ(side.FindNode("ОблицовкаПласти1").NodeCount(), 1);
    EXPECT_TRUE(side.FindNode("ОблицовкаПласти2"));
    EXPECT_EQ(side.FindNode("ОблицовкаПласти2").NodeCount(), 0);
    EXPECT_EQ(side.FindNode("ОсновнойМатериал").ReadString("Толщина"), QStringLiteral("16"));
    // The answer said "0,24"; the document carries it with a point.
    EXPECT_EQ(side.FindNode("ОсновнойМатериал").ReadString("Количество"), QStringLiteral("0.24"));
    // The composite fitting: a row and a nested assembly of its elements.
    int compositeRows = 0, nestedAsm = 0;
    for (TXmlNode n : list) {
        if (n.Name() == QByteArray("Объект") && n.ReadString("ТипОбъекта") == QStringLiteral("Составная фурнитура"))
            ++compositeRows;
        // The name is compared as well, so that another assembly in the list is not counted as the
        // fitting's.
        if (n.Name() == QByteArray("Сборка") && n.ReadString("Наименование") == QStringLiteral("Стяжка")) {
            ++nestedAsm;
            EXPECT_EQ(n.FindNode("СписокЭлементов").NodeCount(), 2);
        }
    }
    EXPECT_EQ(compositeRows, 1);
    EXPECT_EQ(nestedAsm, 1);
    EXPECT_TRUE(list.FindNode("Слой"));
    EXPECT_TRUE(list.FindNode("Полуфабрикат"));
    TXmlNode hand = product.FindNode("ДобавленоВручную");
    EXPECT_EQ(hand.FindNode("Материалы").NodeCount(), 1);
}

// Checks which requests are sent rather than the document. Three equal panels at position 4 in an
// order of 2 give one part request with a count of 3 x 2 = 6, and the block's two panels give one
// container request with counts of 2 each.
TEST_F(PartnerExport, RequestsCarryEstimateDataOnceAndOrderCounts)
{
    T3DObjectList *model = FDesigner.Model();
    // One part standing three times at one position, in an order of two.
    for (int i = 0; i < 3; ++i)
        Panel(model, QStringLiteral("4"));
    auto *block = TObject3D::CreateOwned<TFurnBlock>(model);
    block->SetName(QStringLiteral("Тумба"));
    Panel(block, QStringLiteral("8"));
    Panel(block, QStringLiteral("9"));
    HostWindow host;
    FSource.HostMainWindow = &host;
    Export();
    const FakeEstimate &e = *FCalvex.Estimate;
    EXPECT_EQ(e.Host, &host);
    int withData = 0;
    bool sawPart = false, sawBlock = false;
    for (const Request &r : e.Requests) {
        // The flag adds 0 or 1, so withData ends as the number of requests that carried estimate
        // data.
        withData += r.HasEstimateData;
        if (!r.Container && r.PositionCounts.size() == 1 && r.PositionCounts[0] == 6) {
            sawPart = true;
            // Nothing was drilled in this test, so a part request carries the hole list even when
            // it is empty. The block's container request below must leave it out.
            EXPECT_TRUE(r.HasHoles[0]);
        }
        if (r.Container && r.PositionCounts.size() == 2) {
            sawBlock = true;
            EXPECT_EQ(r.PositionCounts, (std::vector<int>{2, 2}));
            EXPECT_EQ(r.HasHoles, (std::vector<bool>{false, false}));
        }
    }
    EXPECT_EQ(withData, 1);
    ASSERT_FALSE(e.Requests.empty());
    // Together with the count of one, this fixes the rule that the estimate data travels with the
    // first request and with no later one.
    EXPECT_TRUE(e.Requests.front().HasEstimateData);   // the model's first request
    EXPECT_EQ(e.Requests.front().EstimateData, QStringLiteral("<Estimate/>"));
    EXPECT_TRUE(sawPart);
    EXPECT_TRUE(sawBlock);
    EXPECT_EQ(e.Releases, 1);
}

// Every request of either export names the article with its code, as the
// drawing run's object list does.
TEST_F(PartnerExport, RequestsNameTheArticleWithItsCode)
{
    Panel(FDesigner.Model(), QStringLiteral("1"));
    auto *block = TObject3D::CreateOwned<TFurnBlock>(FDesigner.Model());
    Panel(block, QStringLiteral("2"));
    for (bool xls : {false, true}) {
        // Both passes share one FakeEstimate, so the requests of the XML pass must go before the
        // workbook pass is checked.
        FCalvex.Estimate->Requests.clear();
        TPSExporter exporter(Params());
        if (xls)
            exporter.ExportToXLSFile(FSource, &FDrilling, FDir.filePath(QStringLiteral("out.xls")), nullptr);
        else
            Export();
        // Two panels and at least one container have to be costed; without this minimum the loop
        // below could pass on an empty list.
        ASSERT_GE(FCalvex.Estimate->Requests.size(), 3u) << xls;
        for (const Request &r : FCalvex.Estimate->Requests)
            EXPECT_EQ(r.FurnInfoName, QStringLiteral("Шкаф\rART-1")) << xls;
    }
    // With no code the article is named without the separator, not with a trailing carriage
    // return.
    FArticle->SetCode(QString());
    FCalvex.Estimate->Requests.clear();
    Export();
    ASSERT_FALSE(FCalvex.Estimate->Requests.empty());
    EXPECT_EQ(FCalvex.Estimate->Requests.front().FurnInfoName, QStringLiteral("Шкаф"));
}

TEST_F(PartnerExport, FailuresAndMissingLibrary)
{
    Panel(FDesigner.Model(), QStringLiteral("1"));
    // An error of the costing library reaches the caller; the link is released once.
    FCalvex.Estimate->FailParts = true;
    TPSExporter exporter(Params());
    EXPECT_THROW(exporter.ExportToFile(FSource, &FDrilling, FDir.filePath(QStringLiteral("x.xml")), nullptr),
                 Exception);
    EXPECT_EQ(FCalvex.Estimate->Releases, 1);
    // The failure comes before anything is stored, so no partial document is left behind.
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("x.xml"))));

    // Without a costing library every element is still written, empty.
    FCalvex.Missing = true;
    const QByteArray doc = Export();
    TNativeXml xml;
    xml.LoadFromBytes(doc);
    TXmlNode obj = xml.Root().FindNode("Изделие").FindNode("СписокЭлементов").FindNode("Объект");
    ASSERT_TRUE(obj);
    EXPECT_TRUE(obj.FindNode("СписокОпераций"));
    EXPECT_TRUE(obj.FindNode("СопутствующиеМатериалы"));
    // The main material comes from the costing answer alone, so its node is absent here, while the
    // list nodes are written even when empty.
    EXPECT_FALSE(obj.FindNode("ОсновнойМатериал"));
    EXPECT_TRUE(obj.FindNode("СписокКромок1"));
    EXPECT_TRUE(obj.FindNode("ОблицовкаПласти1"));
    EXPECT_TRUE(obj.FindNode("ОблицовкаПласти2"));
    EXPECT_EQ(xml.Root().FindNode("Изделие").ReadString("Цена"), QString());
}

// Four objects in the model give three rows, because the two panels equal in position and name
// merge. Rows keep the order of the model, which is why they can be checked by index.
TEST_F(PartnerExport, NamesPositionsAndKinds)
{
    T3DObjectList *model = FDesigner.Model();
    Panel(model, QStringLiteral("1"), QStringLiteral("Полка"));
    Panel(model, QStringLiteral("1"), QStringLiteral("Полка"));
    auto *kit = TObject3D::CreateOwned<TAsmKit>(model);
    kit->SetName(QStringLiteral("Комплект"));
    auto *asmb = TObject3D::CreateOwned<TFurnAsm>(model);
    asmb->SetName(QStringLiteral("Сборка\rS1"));
    asmb->SetLumetType(latDoorLeft);
    const QByteArray doc = Export();
    TNativeXml xml;
    xml.LoadFromBytes(doc);
    TXmlNode list = xml.Root().FindNode("Изделие").FindNode("СписокЭлементов");
    std::vector<TXmlNode> objects;
    for (TXmlNode n : list)
        if (n.Name() == QByteArray("Объект"))
            objects.push_back(n);
    ASSERT_EQ(objects.size(), 3u);
    // The panel at two places: one row, 2 x the order count.
    EXPECT_EQ(objects[0].ReadString("Количество"), QStringLiteral("4"));
    // The panel's name has no carriage return, so its code is empty.
    EXPECT_EQ(objects[0].ReadString("Код"), QString());
    EXPECT_EQ(objects[1].ReadString("ТипОбъекта"), QStringLiteral("Комплект сборок"));
    EXPECT_EQ(objects[2].ReadString("ТипОбъекта"), QStringLiteral("Сборка"));
    EXPECT_EQ(objects[2].ReadString("Наименование"), QStringLiteral("Сборка"));
    EXPECT_EQ(objects[2].ReadString("Код"), QStringLiteral("S1"));
    EXPECT_EQ(objects[2].ReadString("ТипДляLumet"), QStringLiteral("Дверь левая"));
}

// The array index is the numeric Lumet type, so the order of the names matters. Numbers just
// outside the table, -1 and 12, give an empty string instead of failing.
TEST(PartnerExportNames, TypeAndLumetTables)
{
    const char *lumet[] = {"Нет", "По умолчанию", "Дверь левая", "Дверь правая", "Дверь откидная",
                           "Дверь подъемная", "Дверь купе левая", "Дверь купе правая", "Ящик", "Опора",
                           "Ручка", "Фасад"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(TPSExporter::LumetTypeName(i), QString::fromUtf8(lumet[i])) << i;
    EXPECT_EQ(TPSExporter::LumetTypeName(12), QString());
    EXPECT_EQ(TPSExporter::LumetTypeName(-1), QString());

    // This is a plain TEST without the PartnerExport fixture, so it has to register the classes
    // itself before creating objects.
    RegisterFurnitureClasses();
    TDesigner3D ds;
    T3DObjectList *m = ds.Model();
    struct Case
    {
        TObject3D *Obj;
        const char *Type;
    } cases[] = {
        {m, "Модель"},
        {TObject3D::CreateOwned<TLayer3D>(m), "Слой"},
        {TObject3D::CreateOwned<TAsmKit>(m), "Комплект сборок"},
        {TObject3D::CreateOwned<TFurnAsm>(m), "Сборка"},
        {TObject3D::CreateOwned<TDraftBlock>(m), "Полуфабрикат"},
        {TObject3D::CreateOwned<TFurnBlock>(m), "Блок"},
        {TObject3D::CreateOwned<TFurnPanel>(m), "Панель"},
        {TObject3D::CreateOwned<TFastener>(m), "Фурнитура"},
        {TObject3D::CreateOwned<TModelLimits>(m), "Габаритная рамка"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TPSExporter::ObjectTypeName(c.Obj), QString::fromUtf8(c.Type)) << c.Type;
    auto *fixing = TObject3D::CreateOwned<TFurnBlock>(m);
    // The same class gives two type names: a TFurnBlock is a "Блок" until its datum mode is face
    // to face, which makes it a composite fitting.
    fixing->SetDatumMode(fdmFaceFace);
    EXPECT_EQ(TPSExporter::ObjectTypeName(fixing), QStringLiteral("Составная фурнитура"));

    QString name, code;
    // Both halves are trimmed around the carriage return.
    TPSExporter::SplitNameCode(QStringLiteral(" Винт \r 4x16 "), name, code);
    EXPECT_EQ(name, QStringLiteral("Винт"));
    EXPECT_EQ(code, QStringLiteral("4x16"));
    TPSExporter::SplitNameCode(QStringLiteral("Винт"), name, code);
    // The variables still held "4x16" from the call before, so this also checks that a name
    // without a separator clears the code.
    EXPECT_EQ(code, QString());
}

TEST_F(PartnerExport, CommaLocaleKeepsPoints)
{
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the string the pointer
    // refers to.
    const std::string saved = old ? old : "C";
    const QLocale oldQt;
    QLocale::setDefault(QLocale(QLocale::Russian));
    // Qt and the C library keep separate locales, so both are switched. If the system lacks this
    // one, setlocale returns null and changes nothing, and the test then covers only the Qt side.
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    TFurnPanel *p = Panel(FDesigner.Model(), QStringLiteral("1"));
    p->MakeRectangleContour(600.5, 400.25);
    p->Build();
    Drill(p, TVector3d{100.5, 50.25, 16}, 8, 12.5, true);
    const QByteArray doc = Export();
    // Both locales are put back before the checks, so a failed expectation cannot leave them
    // switched for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(oldQt);
    // Either side of the panel may be exported as its length, so one of the two values is enough.
    EXPECT_TRUE(doc.contains("<Длина>600.5</Длина>") || doc.contains("<Длина>400.25</Длина>"));
    EXPECT_TRUE(doc.contains("<Глубина>12.5</Глубина>"));
    EXPECT_FALSE(doc.contains("600,5"));
    EXPECT_FALSE(doc.contains("12,5"));
}

// The last argument of ExportToFile, the library, is null throughout. Saving to the library only
// then writes nothing and raises no error, while saving to all still produces the file.
TEST_F(PartnerExport, StorageBySetSwitches)
{
    Panel(FDesigner.Model(), QStringLiteral("1"));
    TCreateDrawingsParamsSet *set = Params().ActiveSet();
    set->SaveToLibrary = true;
    set->TxtSaveMode = txtsmToLibrary;
    const QString file = FDir.filePath(QStringLiteral("lib.xml"));
    TPSExporter exporter(Params());
    exporter.ExportToFile(FSource, &FDrilling, file, nullptr);
    EXPECT_FALSE(QFile::exists(file));   // no library given: nothing stored at all
    // The same exporter is used again, so it must read the switches at each export and not keep
    // those from its construction.
    set->TxtSaveMode = txtsmToAll;
    exporter.ExportToFile(FSource, &FDrilling, file, nullptr);
    EXPECT_TRUE(QFile::exists(file));
}

// ---------------------------------------------------------------------------
// The workbook

QByteArray ProductXml(const QByteArray &Elements, const QByteArray &Hand = QByteArray())
{
    // Wraps element rows and hand-added materials in the smallest project the workbook code is
    // tested with. The hand-added list is present even when Hand is empty, which is the case that
    // must produce no section.
    return "<Проект><Изделие><Наименование>Шкаф</Наименование><ТипОбъекта>Модель</ТипОбъекта>"
           "<Количество>1</Количество><СписокЭлементов>" + Elements + "</СписокЭлементов><ДобавленоВручную>"
           "<Материалы>" + Hand + "</Материалы></ДобавленоВручную></Изделие></Проект>";
}

// Makes a panel element with one main material and, if Attend is given, one attendant material of
// count 1 and price 3. Count and Price go in as text, so a caller can choose the decimal
// separator.
QByteArray Part(const char *Name, const char *Material, const char *Count, const char *Price,
                const char *Attend = nullptr)
{
    QByteArray s = QByteArray("<Объект><ТипОбъекта>Панель</ТипОбъекта><Наименование>") + Name +
                   "</Наименование><ОсновнойМатериал><Наименование>" + Material + "</Наименование><Количество>" +
                   Count + "</Количество><ЕдИзм>м2</ЕдИзм><Цена>" + Price + "</Цена></ОсновнойМатериал>";
    s += "<СопутствующиеМатериалы>";
    if (Attend)
        s += QByteArray("<СопутствующийМатериал><Наименование>") + Attend +
             "</Наименование><Количество>1</Количество><Цена>3</Цена></СопутствующийМатериал>";
    return s + "</СопутствующиеМатериалы></Объект>";
}

// The part of a workbook row the tests compare. For a heading, Count is the number of products and
// Cost the sum of its section.
struct RowView
{
    bool Heading;
    QString Name;
    double Count;
    double Cost;
};

// Fills the rows in memory from the XML without writing a workbook, so the sums can be checked
// without a spreadsheet reader.
std::vector<RowView> Rows(const QByteArray &Xml)
{
    TNativeXml doc;
    doc.LoadFromBytes(Xml);
    TSpecificXMLtoXLS x;
    x.Fill(doc.Root());
    std::vector<RowView> r;
    for (const TSpecificXLSRow &row : x.Rows)
        r.push_back({row.Kind == TSpecificXLSRow::rkHeading, row.Name, row.Count, row.Cost});
    return r;
}

TEST(PartnerWorkbook, SumsMaterialsBySection)
{
    // A plain block does not open a section, so its ЛДСП joins the product's own materials; the
    // semi-finished product inside it does. That product holds a child with its own name, Фасад,
    // whose main material must be left out.
    const QByteArray semi = "<Блок><ТипОбъекта>Блок</ТипОбъекта><Наименование>Тумба</Наименование><СписокЭлементов>" +
                            Part("Дно", "ЛДСП", "1", "10") +
                            "<Полуфабрикат><ТипОбъекта>Полуфабрикат</ТипОбъекта><Наименование>Фасад</Наименование>"
                            "<Количество>3</Количество><СписокЭлементов>" +
                            Part("Рамка", "МДФ", "2", "5") + Part("Фасад", "Лишний", "9", "9", "Петля") +
                            "</СписокЭлементов></Полуфабрикат></СписокЭлементов></Блок>";
    const QByteArray xml = ProductXml(Part("Бок", "ЛДСП", "0,5", "10") + Part("Бок", "ЛДСП", "1.5", "10", "Клей") +
                                      Part("Крышка", "ДСП", "1", "4") + semi);
    const std::vector<RowView> rows = Rows(xml);
    ASSERT_EQ(rows.size(), 6u);
    // The product's materials, summed, in the order first met.
    EXPECT_EQ(rows[0].Name, QStringLiteral("ЛДСП"));
    // 0.5 + 1.5 from the two sides and 1 from inside the block make 3, and at a price of 10 the
    // cost is 30.
    EXPECT_DOUBLE_EQ(rows[0].Count, 3.0);
    EXPECT_DOUBLE_EQ(rows[0].Cost, 30.0);
    EXPECT_EQ(rows[1].Name, QStringLiteral("Клей"));
    EXPECT_EQ(rows[2].Name, QStringLiteral("ДСП"));
    // The semi-finished product: its heading, then only its own materials; a
    // child named like it adds only its attendant materials.
    EXPECT_TRUE(rows[3].Heading);
    EXPECT_EQ(rows[3].Name, QStringLiteral("Фасад"));
    EXPECT_EQ(rows[3].Count, 3);
    // МДФ costs 2 x 5 and the attendant Петля 1 x 3, so the section costs 13. This is for one
    // piece: the count of 3 is shown in the heading but not multiplied in, and the 9 x 9 of the
    // child named like the product is absent.
    EXPECT_DOUBLE_EQ(rows[3].Cost, 2 * 5 + 1 * 3);
    EXPECT_EQ(rows[4].Name, QStringLiteral("МДФ"));
    EXPECT_EQ(rows[5].Name, QStringLiteral("Петля"));
}

TEST(PartnerWorkbook, HandAddedAndEmpty)
{
    std::vector<RowView> rows = Rows(ProductXml(Part("Бок", "ЛДСП", "1", "10")));
    ASSERT_EQ(rows.size(), 1u);   // no "Добавлено вручную" without materials
    // The second material has an empty name and must be dropped, which leaves three rows: the
    // panel's material, the heading and the delivery.
    const QByteArray hand = "<Материал><Наименование>Доставка</Наименование><Количество>1</Количество>"
                            "<Цена>500</Цена></Материал><Материал><Наименование></Наименование></Материал>";
    rows = Rows(ProductXml(Part("Бок", "ЛДСП", "1", "10"), hand));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[1].Heading);
    EXPECT_EQ(rows[1].Name, QStringLiteral("Добавлено вручную"));
    EXPECT_DOUBLE_EQ(rows[1].Cost, 500);
    EXPECT_EQ(rows[2].Name, QStringLiteral("Доставка"));
}

TEST(PartnerWorkbook, FileReadBackBySpreadsheetReader)
{
    // The system's interpreter, where Debian's reader is installed.
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    TTempSettings settings;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("spec.xlsx"));
    TNativeXml doc;
    doc.LoadFromBytes(ProductXml(Part("Бок", "ЛДСП", "2", "10")));
    // The date is written in Russian whatever the process locale.
    const QLocale before;
    // The default locale is set to US English on purpose, so that a date following it would differ
    // from the dd.MM.yyyy text expected in the last check.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    TSpecificXMLtoXLS().Convert(doc.Root(), file);
    QLocale::setDefault(before);
    QProcess p;
    // The script prints six lines that the checks below read by position: sheet name, row 1,
    // header cells with fill, first material, column widths, and row 2 last. With -c, the file
    // name arrives as sys.argv[1].
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import openpyxl,sys\n"
                                    "wb=openpyxl.load_workbook(sys.argv[1]);ws=wb.active\n"
                                    "print(wb.sheetnames[0]);print(ws['A1'].value, ws['B1'].value)\n"
                                    "print(ws['A3'].value, ws['E3'].value, ws['A3'].fill.fgColor.rgb)\n"
                                    "print(ws['A4'].value, ws['B4'].value, ws['C4'].value, ws['D4'].value, ws['E4'].value)\n"
                                    "print(round(ws.column_dimensions['A'].width,1), round(ws.column_dimensions['B'].width,1))\n"
                                    "print(ws['A2'].value, ws['B2'].value)\n"),
                     file});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A failed run whose error output names openpyxl is treated as a missing module and skips the
    // test; any other failure falls through to the exit code check.
    if (p.exitCode() != 0 && QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("openpyxl")))
        GTEST_SKIP() << "openpyxl is not installed";
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
    const QStringList lines = out.split(QChar('\n'));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Лист1"));
    EXPECT_EQ(lines[1], QStringLiteral("Изделие Шкаф"));
    // Only the last six digits of the fill colour are compared, so an alpha prefix in front of
    // them does not matter.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Наименование Стоимость ")) && lines[2].endsWith(QStringLiteral("C0C0C0")))
        << lines[2].toStdString();
    // The row holds name, count, unit, price and cost, with the cost worked out as 2 x 10 = 20.
    EXPECT_EQ(lines[3], QStringLiteral("ЛДСП 2 м2 10 20"));
    // The width of column A may come back slightly different from what was set, so anything from
    // 62.0 to 63.9 is accepted.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("62.")) || lines[4].startsWith(QStringLiteral("63.")))
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("Дата создания спецификации ") + today);
}

} // namespace
