// The delivery list of a project: model files of a project list (nested
// lists, counts multiplied) turned into stamped tables and written as text,
// sheets and workbooks, with the project's structure and information tables
// in front.
#include "FolderPaths.h"
#include "FakeSheetWindows.h"
#include "PanelDrawersTestSupport.h"

#include "core/CreateProject.h"
#include "core/LibManager.h"
#include "core/VorParamsPaths.h"
#include "core/XBSFormat.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsMaker.h"
#include "furniture/FurnArticles.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QVariantList>

using namespace drawings;

namespace {

// Records the run's notifications and messages; OnCheck runs inside each
// product's position check, where the host's event loop turns.
class TDlHost : public IDrawingMakerHost
{
public:
    QStringList Calls, Messages;
    int Opened = 0;
    // Per position check: the process maker's source was the product's.
    std::vector<bool> SourceSeen;
    std::function<void()> OnCheck;

    void BeforeGeneration() override { Calls << QStringLiteral("Before"); }
    void AfterGeneration() override { Calls << QStringLiteral("After"); }
    void AfterGenerationRefresh() override { Calls << QStringLiteral("Refresh"); }
    void EnableMainWindow(bool Enable) override { Calls << (Enable ? QStringLiteral("Enable") : QStringLiteral("Disable")); }
    bool CheckPositions(THoleDrilling &Drilling, TModel3D &Model) override
    {
        // What the program's link asks for the position check window.
        IDrawingSource *source = DrawingMaker().Source();
        SourceSeen.push_back(source && source->Model() == &Model && !source->IsWindow());
        if (OnCheck)
            OnCheck();
        return IDrawingMakerHost::CheckPositions(Drilling, Model);
    }
    void ShowMessage(const QString &Text) override { Messages << Text; }
    std::unique_ptr<IDrawingSource> OpenModelFile(const QString &FileName, QString &Error) override
    {
        ++Opened;
        return IDrawingMakerHost::OpenModelFile(FileName, Error);
    }
};

struct TDlPanel
{
    const char *Name;
    const char *Material;
    const char *Pos;
};

class DeliveryTest : public PanelDrawersTest
{
protected:
    DeliveryTest() : Paths(std::make_shared<TFolderPaths>(FSettings.Dir("work")))
    {
        Txt = FSettings.Dir("work/txt") + QStringLiteral("/");
        QDir().mkpath(Txt);
        FSettings.Params()->Paths()->TXT.SetPath(Txt);
        SetDrawingMakerHost(&Host);
        SetDrawingWindows(&Windows);
        Params().ShowParams = false;
        Params().SetMode(dmSpecifProject);
        Params().ActiveSet()->SaveToLibrary = false;
        Params().ActiveSet()->TitlePage->Make = false;
        Sp().FileFormats = uint8_t(1u << ffTXT);
        Sp().OutPutTXTinOneFile = true;
        Sp().ForAsmFast = true;
    }
    ~DeliveryTest() override
    {
        FreeDrawingMaker();
        SetDrawingMakerHost(nullptr);
        SetDrawingWindows(nullptr);
        SetDraftBlocksAsBlocks(false);
    }

    TCrDrawingParSpecif &Sp() { return *Params().ActiveSet()->Specif; }
    QString Models() { return Paths->GetModelsPath(); }
    QString Projects() { return Paths->GetProjectsPath(); }

    // A model file of panels (and one estimate fitting) under an article.
    void WriteModel(const QString &Name, const QString &Article, std::initializer_list<TDlPanel> Panels,
                    bool Fitting = false)
    {
        TDesigner3D ds;
        for (const TDlPanel &p : Panels) {
            auto *panel = TObject3D::CreateOwned<TFurnPanel>(ds.Model());
            panel->MakeRectangleContour(600, 400);
            panel->SetThickness(16);
            panel->SetName(QString::fromUtf8(p.Name));
            panel->SetMaterialName(QString::fromUtf8(p.Material));
            panel->SetArtPos(QString::fromUtf8(p.Pos));
            panel->Build();
        }
        if (Fitting) {
            auto *f = TObject3D::CreateOwned<TFastener>(ds.Model());
            f->SetName(QStringLiteral("Конфирмат"));
            f->SetForEstimate(true);
        }
        TXBS3DFile doc(&ds);
        doc.WriteHeader();
        auto article = TObject3D::CreateTemp<TFurnArticle>(&ds);
        article->SetName(Article);
        article->SaveToXBS(doc.ArticleNode());
        ds.Model()->SaveToXBS(doc.ModelParNode());
        doc.SaveList(ds.Model(), doc.ModelNode());
        doc.SaveToFile(Models() + Name);
    }

    // A project list of entries (name, designation, count).
    void WriteProject(const QString &Name, std::initializer_list<std::tuple<const char *, const char *, int>> Entries)
    {
        TProjectFile p(Paths);
        for (const auto &[name, sign, count] : Entries) {
            const int i = p.AddItem(QString::fromUtf8(name), QString(), QString::fromUtf8(sign));
            p.Items(i)->SetCountFile(count);
        }
        p.SaveToFile(Projects() + Name);
    }

    // The list of the project file Name through the published method.
    void Run(const QString &Name, const QString &ProjectName = QStringLiteral("Кухня"), bool DrawMaterial = false,
             bool Structure = false)
    {
        TProjectFile project(Paths);
        ASSERT_TRUE(project.LoadFromFile(Projects() + Name));
        ASSERT_TRUE(CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDeliveryList"),
                                           {ProjectName, QStringLiteral("З-17"), QVariant::fromValue(&project),
                                            DrawMaterial, Structure}));
    }

    QStringList ReadLines(const QString &Name) const
    {
        QFile f(Txt + Name);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<missing ") + Name + QLatin1Char('>')};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    }

    // The header lines among Lines whose name is one of Names, in order.
    static QStringList HeaderLines(const QStringList &Lines, const QStringList &Names)
    {
        QStringList r;
        for (const QString &l : Lines)
            if (Names.contains(l.section(QLatin1Char('\t'), 0, 0)))
                r << l;
        return r;
    }

    // The files of the text folder and of the folder above it.
    QStringList TextFiles() const
    {
        QStringList r = QDir(Txt).entryList(QDir::Files, QDir::Name);
        for (const QString &f : QDir(Txt + QStringLiteral("..")).entryList(QDir::Files))
            r << QStringLiteral("../") + f;
        return r;
    }

    std::shared_ptr<TFolderPaths> Paths;
    QString Txt;
    TDlHost Host;
    TFakeSheetWindows Windows;
};

const QString kList = QStringLiteral("Комплектовочная ведомость_Кухня");

} // namespace

// The structure table first, then the information table of the top project
// and of each nested one (later siblings before earlier ones), then the
// products in project order; the structure indents nested entries by four
// spaces, the information tables count products and nested projects.
TEST_F(DeliveryTest, ProjectTablesLeadTheList)
{
    WriteModel(QStringLiteral("a.q3d"), QStringLiteral("Шкаф"), {{"Бок", "ЛДСП", "1"}});
    WriteModel(QStringLiteral("b.q3d"), QStringLiteral("Тумба"), {{"Дно", "ЛДСП", "1"}});
    WriteModel(QStringLiteral("c.q3d"), QStringLiteral("Полка"), {{"Полка", "МДФ", "1"}});
    WriteProject(QStringLiteral("s1.qprj"), {{"b.q3d", "B-1", 1}});
    WriteProject(QStringLiteral("s2.qprj"), {{"c.q3d", "C-1", 2}});
    WriteProject(QStringLiteral("top.qprj"), {{"a.q3d", "A-1", 1}, {"s1.qprj", "S1", 1}, {"s2.qprj", "S2", 1}});
    Run(QStringLiteral("top.qprj"), QStringLiteral("Кухня"), false, true);

    const QStringList lines = ReadLines(kList + QStringLiteral(".txt"));
    EXPECT_EQ(HeaderLines(lines, {QStringLiteral("Структура проекта"), QStringLiteral("Информация о проекте"),
                                  QStringLiteral("Изделие")}),
              (QStringList{"Структура проекта\tКухня", "Информация о проекте\tКухня", "Информация о проекте\tS2",
                           "Информация о проекте\tS1", "Изделие\tШкаф", "Изделие\tТумба", "Изделие\tПолка"}))
        << lines.join("\n").toStdString();

    const QStringList structure{"Наименование\tКоличество\tОбозначение", "a.q3d\t1\tA-1", "s1.qprj\t1\tS1",
                                "    b.q3d\t1\tB-1", "s2.qprj\t1\tS2", "    c.q3d\t2\tC-1"};
    const qsizetype at = lines.indexOf(structure.front());
    ASSERT_GE(at, 0) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.mid(at, structure.size()), structure);

    // Each information table: its date (in Russian, whatever the process
    // locale) and counts follow its header line.
    const QString date = QFileInfo(Projects() + "top.qprj").lastModified().date().toString(QStringLiteral("dd.MM.yyyy"));
    struct Case
    {
        QString Header;
        QString Date;
        int Products, Nested;
    };
    const Case cases[] = {
        {"Информация о проекте\tКухня", date, 1, 2},
        {"Информация о проекте\tS1", date, 1, 0},
        {"Информация о проекте\tS2", date, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Header.toStdString());
        const qsizetype h = lines.indexOf(c.Header);
        ASSERT_GE(h, 0);
        const QStringList rows = lines.mid(h + 1, 3);
        EXPECT_EQ(rows, (QStringList{"Дата создания\t" + c.Date,
                                     "Количество изделий в проекте\t" + QString::number(c.Products),
                                     "Количество вложенных проектов\t" + QString::number(c.Nested)}));
    }
}

// A product that a nested list holds three times: its header says 3 and its
// rows count 3 times their number in the product.
TEST_F(DeliveryTest, ProductCountMultipliesQuantities)
{
    WriteModel(QStringLiteral("a.q3d"), QStringLiteral("Шкаф"), {{"Бок", "ЛДСП", "1"}, {"Бок", "ЛДСП", "1"}}, true);
    WriteProject(QStringLiteral("s.qprj"), {{"a.q3d", "A-1", 1}});
    WriteProject(QStringLiteral("top.qprj"), {{"s.qprj", "S", 3}});
    Run(QStringLiteral("top.qprj"));

    const QStringList lines = ReadLines(kList + QStringLiteral(".txt"));
    EXPECT_EQ(HeaderLines(lines, {QStringLiteral("Количество"), QStringLiteral("Обозначение в проекте")}),
              (QStringList{"Обозначение в проекте\tA-1", "Количество\t3"}))
        << lines.join("\n").toStdString();
    auto row = [&lines](const QString &Name) {
        for (const QString &l : lines)
            if (l.split(QLatin1Char('\t')).contains(Name))
                return l.split(QLatin1Char('\t'));
        return QStringList();
    };
    // In the product and in all.
    const QStringList side = row(QStringLiteral("Бок"));
    ASSERT_FALSE(side.isEmpty()) << lines.join("\n").toStdString();
    EXPECT_EQ(side.mid(side.indexOf(QStringLiteral("Бок")) + 1).mid(1, 2), (QStringList{"2", "6"}))
        << side.join("|").toStdString();
    const QStringList fitting = row(QStringLiteral("Конфирмат"));
    ASSERT_FALSE(fitting.isEmpty()) << lines.join("\n").toStdString();
    EXPECT_EQ(fitting.mid(fitting.indexOf(QStringLiteral("Конфирмат")) + 1, 2), (QStringList{"1", "3"}))
        << fitting.join("|").toStdString();
    // The count is the list's own: the parameters keep theirs.
    EXPECT_EQ(Params().CountInZakaz, 0);
}

// Stamping by each product's own tables: the product header lines on its
// first table only, the group heading on each delivery table; a product
// without tables takes none; groups follow the products, project tables
// alone.
TEST_F(DeliveryTest, StampingFollowsEachProductsTables)
{
    TSpecifTables tables;
    auto add = [&](TOutInfoFormat *Format, const QString &Name) {
        auto t = std::make_unique<TSpecificTable>(1, 1);
        t->AddCaptionLine(QStringLiteral("Спецификация на ") + Name);
        t->AddHeaderLine(QStringLiteral("Изделие"), QStringLiteral("старое"));
        t->TableName = Name;
        tables.push_back({std::move(t), Format});
    };
    TOutInfoFormat *panels = &Sp().OutInfoFormatPanelDeliveryList;
    TOutInfoFormat *assemblies = &Sp().OutInfoFormatAssemblyDeliveryList;
    add(panels, "ЛДСП");
    add(panels, "МДФ");
    add(assemblies, "крепеж");
    add(assemblies, "крепеж");
    std::vector<TTableHeader> headers{{"a", "Шкаф", "A-1", 2, 3}, {"b", "Пустой", "B-1", 1, 0}, {"c", "../x", "C-1", 1, 1}};
    delivery::StampTables(tables, headers, QStringLiteral("З-17"), QStringLiteral("Кухня"), true);

    const QStringList product{"Заказ=З-17", "Проект=Кухня", "Изделие=Шкаф", "Обозначение в проекте=A-1",
                              "Количество=2"};
    const QStringList expected[] = {
        product + QStringList{"=Панели и профили"},
        {"=Панели и профили"},
        {"=Крепеж, фурнитура, сборки"},
        {"Заказ=З-17", "Проект=Кухня", "Изделие=../x", "Обозначение в проекте=C-1", "Количество=1",
         "=Крепеж, фурнитура, сборки"},
    };
    const QString blocks[] = {"Шкаф", "Шкаф", "Шкаф", "../x"};
    for (size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tables[i].Table->Header, expected[i]);
        EXPECT_TRUE(tables[i].Table->Caption.isEmpty());
        EXPECT_EQ(tables[i].Table->BlockName, blocks[i]);
    }

    delivery::InsertProjectTables(tables, *std::make_unique<TProjectFile>(Paths), false, QStringLiteral("Кухня"));
    auto describe = [](const std::vector<TDeliveryGroup> &G) {
        QStringList r;
        for (const TDeliveryGroup &g : G)
            r << QStringLiteral("%1-%2 %3").arg(g.First).arg(g.Last).arg(g.Name);
        return r;
    };
    EXPECT_EQ(describe(delivery::Groups(tables, headers, 1)),
              (QStringList{"0-1 Структура проекта", "1-4 Шкаф", "4-5 .._x"}));
}

// Names cleaned before they name files: no separators, never dots alone.
TEST_F(DeliveryTest, NamesAreCleanedForFiles)
{
    const std::pair<QString, QString> cases[] = {
        {"../x", ".._x"}, {"..", "__"}, {"", "_"}, {"a/b:c", "a_b_c"}, {"Шкаф 1", "Шкаф 1"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(delivery::CleanName(in), out) << in.toStdString();
}

// Without isDrawMaterial a material shows only on the first row of a run of
// equal names, the run going on across panel tables; other tables and the
// title rows keep theirs.
TEST_F(DeliveryTest, RepeatedMaterialShownOnce)
{
    const int kinds[] = {octPosition * 2, octMaterial * 2, octName * 2};
    auto panelTable = [&](std::initializer_list<const char *> Materials) {
        auto t = std::make_unique<TSpecificTable>(3, 2);
        t->ColKinds.assign(std::begin(kinds), std::end(kinds));
        t->SetCells(1, 0, QStringLiteral("Материал"));
        for (const char *m : Materials) {
            const int r = t->RowCount();
            t->SetRowCount(r + 1);
            t->SetCells(0, r, QString::number(r));
            t->SetCells(1, r, QString::fromUtf8(m));
        }
        return t;
    };
    for (const bool draw : {false, true}) {
        SCOPED_TRACE(draw);
        TSpecifTables tables;
        tables.push_back({panelTable({"ЛДСП", "ЛДСП"}), &Sp().OutInfoFormatPanelDeliveryList});
        tables.push_back({panelTable({"ЛДСП"}), &Sp().OutInfoFormatAssemblyDeliveryList});
        tables.push_back({panelTable({"ЛДСП", "МДФ", "МДФ"}), &Sp().OutInfoFormatPanelDeliveryList});
        std::vector<TTableHeader> headers{{"a", "Шкаф", "", 1, 2}, {"b", "Тумба", "", 1, 1}};
        delivery::StampTables(tables, headers, QString(), QStringLiteral("Кухня"), draw);
        auto column = [&](size_t T) {
            QStringList r;
            for (int i = 0; i < tables[T].Table->RowCount(); ++i)
                r << tables[T].Table->Cells(1, i);
            return r;
        };
        if (draw) {
            EXPECT_EQ(column(0), (QStringList{"Материал", "", "ЛДСП", "ЛДСП"}));
            EXPECT_EQ(column(2), (QStringList{"Материал", "", "ЛДСП", "МДФ", "МДФ"}));
        } else {
            EXPECT_EQ(column(0), (QStringList{"Материал", "", "ЛДСП", ""}));
            EXPECT_EQ(column(2), (QStringList{"Материал", "", "", "МДФ", ""}));
        }
        EXPECT_EQ(column(1), (QStringList{"Материал", "", "ЛДСП"}));
    }
}

// The list's name and the text files it writes: an empty project name, one
// file for all or one per product group, a product named to climb out of
// the text folder.
TEST_F(DeliveryTest, TextFilesNamedByListAndGroup)
{
    WriteModel(QStringLiteral("a.q3d"), QStringLiteral("Шкаф"), {{"Бок", "ЛДСП", "1"}});
    WriteModel(QStringLiteral("b.q3d"), QStringLiteral("../x"), {{"Дно", "ЛДСП", "1"}});
    WriteProject(QStringLiteral("top.qprj"), {{"a.q3d", "", 1}, {"b.q3d", "", 1}});
    struct Case
    {
        QString Project;
        bool OneFile;
        QStringList Files;
    };
    const Case cases[] = {
        {"", true, {"Комплектовочная ведомость_Проект без имени.txt"}},
        {"Кухня", false, {"Комплектовочная ведомость_Кухня_.._x.txt", "Комплектовочная ведомость_Кухня_Шкаф.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Project.toStdString());
        QDir(Txt).removeRecursively();
        QDir().mkpath(Txt);
        Sp().OutPutTXTinOneFile = c.OneFile;
        Run(QStringLiteral("top.qprj"), c.Project);
        EXPECT_EQ(TextFiles(), c.Files);
    }
    const QStringList lines = ReadLines(QStringLiteral("Комплектовочная ведомость_Кухня_.._x.txt"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Изделие\t../x"))) << lines.join("\n").toStdString();
}

// Sheets: one per group (the project tables alone, then each product) or
// one for all, named by the list.
TEST_F(DeliveryTest, SheetPerGroupOrOneForAll)
{
    WriteModel(QStringLiteral("a.q3d"), QStringLiteral("Шкаф"), {{"Бок", "ЛДСП", "1"}}, true);
    WriteModel(QStringLiteral("b.q3d"), QStringLiteral("Тумба"), {{"Дно", "ЛДСП", "1"}});
    WriteProject(QStringLiteral("top.qprj"), {{"a.q3d", "", 1}, {"b.q3d", "", 1}});
    Sp().FileFormats = uint8_t(1u << ffLDW);
    for (const bool one : {false, true}) {
        SCOPED_TRACE(one);
        Windows.Items.clear();
        Sp().OutPutLDWinOneFile = one;
        Run(QStringLiteral("top.qprj"), QStringLiteral("Кухня"), false, true);
        const QStringList groups{"Структура проекта", "Информация о проекте", "Шкаф", "Тумба"};
        EXPECT_EQ(Windows.Captions(), one ? QStringList{kList} : groups);
    }
}

// Model files that can not be read are skipped, one message naming them all;
// the others keep their own names and counts, each passing the closing steps
// with the process maker showing it as the run's source.
TEST_F(DeliveryTest, UnreadableProductsSkippedWithOneMessage)
{
    WriteModel(QStringLiteral("a.q3d"), QStringLiteral("Шкаф"), {{"Бок", "ЛДСП", "1"}});
    WriteModel(QStringLiteral("c.q3d"), QStringLiteral("Тумба"), {{"Дно", "ЛДСП", "1"}});
    // An empty file; a model document broken off inside a tag; a file the
    // list names that is not there.
    const std::pair<const char *, QByteArray> damaged[] = {
        {"b.q3d", QByteArray()},
        {"d.q3d", "<?xml version=\"1.0\"?>\n<Model><Objects><"},
    };
    for (const auto &[name, bytes] : damaged) {
        QFile f(Models() + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    WriteProject(QStringLiteral("top.qprj"), {{"a.q3d", "A", 1},
                                              {"b.q3d", "B", 5},
                                              {"gone.q3d", "G", 1},
                                              {"c.q3d", "C", 2},
                                              {"d.q3d", "D", 1}});
    Run(QStringLiteral("top.qprj"));

    // One message, one line per model left out, each with its reason in
    // the program's words.
    ASSERT_EQ(Host.Messages.size(), 1);
    const QStringList message = Host.Messages[0].split(QLatin1Char('\n'));
    ASSERT_EQ(message.size(), 4) << Host.Messages[0].toStdString();
    EXPECT_EQ(message[0], QStringLiteral("Изделия пропущены: не удалось прочитать файлы моделей"));
    const struct
    {
        const char *File, *Reason;
    } reasons[] = {{"b.q3d", "Ошибка в структуре XML-документа (позиция "},
                   {"gone.q3d", "файл не найден"},
                   {"d.q3d", "Ошибка в структуре XML-документа (позиция "}};
    for (size_t i = 0; i < std::size(reasons); ++i) {
        const QString line = message[qsizetype(i) + 1];
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.startsWith(QDir::toNativeSeparators(Models() + QString::fromUtf8(reasons[i].File)) + ": "));
        EXPECT_TRUE(line.contains(QString::fromUtf8(reasons[i].Reason)));
        EXPECT_FALSE(line.contains(QStringLiteral("offset")));
        EXPECT_FALSE(line.contains(QLatin1Char('\r')));
    }
    const QStringList lines = ReadLines(kList + QStringLiteral(".txt"));
    EXPECT_EQ(HeaderLines(lines, {QStringLiteral("Изделие"), QStringLiteral("Количество")}),
              (QStringList{"Изделие\tШкаф", "Количество\t1", "Изделие\tТумба", "Количество\t2"}));
    const QStringList once{"Before", "Disable", "Enable", "After", "Refresh"};
    EXPECT_EQ(Host.Calls, once + once);
    EXPECT_EQ(Host.SourceSeen, (std::vector<bool>{true, true}));
    EXPECT_EQ(DrawingMaker().Source(), nullptr);

    // The project's information counts the products listed: the two read.
    Run(QStringLiteral("top.qprj"), QStringLiteral("Кухня"), false, true);
    const QStringList info = ReadLines(kList + QStringLiteral(".txt"));
    const qsizetype h = info.indexOf(QStringLiteral("Информация о проекте\tКухня"));
    ASSERT_GE(h, 0) << info.join("\n").toStdString();
    EXPECT_EQ(info.value(h + 2), QStringLiteral("Количество изделий в проекте\t2"));
}

// When no product can be read (none readable, or the list names a file that
// is nowhere) there is nothing to list: no structure sheet, no file, and
// the one message says why.
TEST_F(DeliveryTest, NoProductReadMakesNothing)
{
    {
        QFile f(Models() + QStringLiteral("b.q3d"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("QV85 not a model at all");
    }
    WriteProject(QStringLiteral("bad.qprj"), {{"b.q3d", "B", 1}});
    WriteProject(QStringLiteral("gone.qprj"), {{"gone.q3d", "G", 1}});
    Sp().FileFormats = uint8_t((1u << ffTXT) | (1u << ffLDW));
    for (const char *name : {"bad.qprj", "gone.qprj"}) {
        SCOPED_TRACE(name);
        Host.Messages.clear();
        Windows.Items.clear();
        Run(QString::fromUtf8(name), QStringLiteral("Кухня"), false, true);
        EXPECT_EQ(Host.Messages.size(), 1) << Host.Messages.join("\n").toStdString();
        EXPECT_TRUE(Windows.Items.empty());
        EXPECT_EQ(TextFiles(), QStringList());
    }
}

// The models of a list kept in a folder of its own: a relative name found
// beside the list, an absolute name as it stands.
TEST_F(DeliveryTest, ModelsFoundBesideTheListOrByAbsoluteName)
{
    const QString job = FSettings.Dir("job") + QLatin1Char('/');
    QDir().mkpath(job);
    WriteModel(QStringLiteral("a.q3d"), QStringLiteral("Шкаф"), {{"Бок", "ЛДСП", "1"}});
    WriteModel(QStringLiteral("b.q3d"), QStringLiteral("Тумба"), {{"Дно", "ЛДСП", "1"}});
    ASSERT_TRUE(QFile::rename(Models() + QStringLiteral("a.q3d"), job + QStringLiteral("cabinet.q3d")));
    ASSERT_TRUE(QFile::rename(Models() + QStringLiteral("b.q3d"), job + QStringLiteral("stand.q3d")));
    {
        TProjectFile p(Paths);
        p.AddItem(QStringLiteral("cabinet.q3d"), QString(), QStringLiteral("A"));
        p.AddItem(job + QStringLiteral("stand.q3d"), QString(), QStringLiteral("B"));
        p.SaveToFile(job + QStringLiteral("job.qprj"));
    }
    TProjectFile project(Paths);
    ASSERT_TRUE(project.LoadFromFile(job + QStringLiteral("job.qprj")));
    ASSERT_TRUE(CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDeliveryList"),
                                       {QStringLiteral("Кухня"), QString(), QVariant::fromValue(&project), false,
                                        false}));
    EXPECT_TRUE(Host.Messages.isEmpty()) << Host.Messages.join("\n").toStdString();
    const QStringList lines = ReadLines(kList + QStringLiteral(".txt"));
    EXPECT_EQ(HeaderLines(lines, {QStringLiteral("Изделие")}),
              (QStringList{"Изделие\tШкаф", "Изделие\tТумба"}));
}

// The published methods called again while the list is made (from a modal
// window of a product) return at once.
TEST_F(DeliveryTest, CallWhileInProgressReturnsAtOnce)
{
    WriteModel(QStringLiteral("a.q3d"), QStringLiteral("Шкаф"), {{"Бок", "ЛДСП", "1"}});
    WriteProject(QStringLiteral("top.qprj"), {{"a.q3d", "", 1}, {"a.q3d", "", 1}});
    TProjectFile again(Paths);
    ASSERT_TRUE(again.LoadFromFile(Projects() + QStringLiteral("top.qprj")));
    int nested = 0;
    Host.OnCheck = [&] {
        // Once: a list that did not return would come here again.
        if (nested++ > 0)
            return;
        EXPECT_TRUE(CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDeliveryList"),
                                           {QString(), QString(), QVariant::fromValue(&again), false, true}));
        EXPECT_TRUE(CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDrawings"), {true}));
    };
    Run(QStringLiteral("top.qprj"));
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(Host.Opened, 2);
    EXPECT_EQ(TextFiles(), QStringList{kList + QStringLiteral(".txt")});
    EXPECT_FALSE(CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDeliveryList"), {QString()}));
}

// Into the project's library: each group's sheet and the workbook under the
// active folder; the workbook's temporary file is gone.
TEST_F(DeliveryTest, LibraryHoldsSheetsAndWorkbook)
{
    WriteModel(QStringLiteral("a.q3d"), QStringLiteral("Шкаф"), {{"Бок", "ЛДСП", "1"}});
    WriteProject(QStringLiteral("top.qprj"), {{"a.q3d", "", 1}});
    const QString lib = FSettings.Dir("work/project.qyn");
    Params().ProjectDrawings = true;
    Params().LibPath = lib;
    Params().ActivePath = QStringLiteral("Кухня\\");
    Params().ActiveSet()->SaveToLibrary = true;
    Params().ActiveSet()->TxtSaveMode = txtsmToLibrary;
    Sp().FileFormats = uint8_t((1u << ffLDW) | (1u << ffXLS));
    const QStringList tempBefore = QDir::temp().entryList({QStringLiteral("Delivery*.xlsx")}, QDir::Files);
    Run(QStringLiteral("top.qprj"));

    ILibraryPtr back = GetLibManager().OpenLibrary(lib, true);
    ASSERT_TRUE(back);
    QStringList files;
    back->GetFiles(QStringLiteral("Кухня\\"), files);
    files.sort();
    EXPECT_EQ(files, (QStringList{kList + QStringLiteral(".xlsx"), QStringLiteral("Шкаф.ldw")}));
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("Delivery*.xlsx")}, QDir::Files), tempBefore);
    EXPECT_TRUE(Windows.Items.empty());
}
