// The specification pass of a drawing run: rows grouped into captioned
// tables, the block tree's captions and sizes, the .spc file and the names of
// the files each format writes.
#include "FakeDrawingSource.h"
#include "FakeSheetWindows.h"
#include "PanelDrawersTestSupport.h"

#include "core/LibManager.h"
#include "core/VorParams.h"
#include "core/XBSFormat.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsLinks.h"
#include "core/VorParamsPaths.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsMaker.h"
#include "furniture/FurnArticles.h"
#include "drawings/DrawingsSpecifications.h"
#include "drawings/DrawingsSpecificClasses.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace drawings;

namespace {

// The tests share one parameter set and one drawing maker reached through global functions. Each
// test picks its formats and options through Sp(), lets the maker or a table maker run, and then
// looks at the tables, at the files in Folder or at the windows opened.
class SpecifPassTest : public PanelDrawersTest
{
protected:
    // The text documents path points into the test's own folder, which is created first.
    // FileFormats starts at 0, so a test that chooses no format must find the folder empty.
    SpecifPassTest()
    {
        Folder = FSettings.Dir("txt") + QStringLiteral("/");
        QDir().mkpath(Folder);
        FSettings.Params()->Paths()->TXT.SetPath(Folder);
        Params().ActiveSet()->Drawing->FormatNameSpecif = QStringLiteral("%N");
        Sp().FileFormats = 0;
    }
    // The maker, the editor callback and the window factory are global and would outlive the test.
    // The callback and the factory refer to locals of the test body that are gone by now, so both
    // are reset before another test can reach them.
    ~SpecifPassTest() override
    {
        FreeDrawingMaker();
        SetSpecificationEditor(nullptr);
        SetDrawingWindows(nullptr);
    }

    // Returns a reference into the active parameter set, so a change made through it is seen by
    // the code under test at once. Column set addresses taken from it are also what the tables'
    // Format pointers are compared with.
    TCrDrawingParSpecif &Sp() { return *Params().ActiveSet()->Specif; }

    // Row picks the kind of row, and that kind decides the table: in the panel tables TSpecifPanel
    // rows go to the panel table and TSpecifKromka rows to the facing table. The list takes
    // ownership of the new row.
    template <class Row>
    void AddRow(TSpecifObjList &List, const QString &Name, const QString &Material, const QString &Pos = QString())
    {
        auto r = std::make_unique<Row>();
        r->Name = Name;
        r->Material = Material;
        r->Position = Pos;
        List.Add(std::move(r));
    }

    // (table name | caption | header lines | column set) of each table.
    QStringList Describe(const TSpecifTables &Tables) const
    {
        QStringList out;
        TCrDrawingParSpecif &sp = *CreateDrawingsParams().ActiveSet()->Specif;
        for (const TSpecifTableEntry &e : Tables) {
            // A column set is recognised by its address, not by its contents, so two sets with
            // equal columns are still told apart. A pointer to some other set shows as "?" and
            // fails the comparison.
            QString fmt = e.Format == &sp.OutInfoFormatPanel                  ? QStringLiteral("Panel")
                          : e.Format == &sp.OutInfoFormatSpecifButts          ? QStringLiteral("SpecifButts")
                          : e.Format == &sp.OutInfoFormatAssembly             ? QStringLiteral("Assembly")
                          : e.Format == &sp.OutInfoFormatPanelDeliveryList    ? QStringLiteral("PanelDelivery")
                          : e.Format == &sp.OutInfoFormatAssemblyDeliveryList ? QStringLiteral("AssemblyDelivery")
                          : e.Format == &sp.OutInfoFormatHierarchyBlock       ? QStringLiteral("Hierarchy")
                                                                              : QStringLiteral("?");
            out << e.Table->TableName + " | " + e.Table->Caption.join("/") + " | " + e.Table->Header.join(";") +
                       " | " + fmt;
        }
        return out;
    }

    // The row index of the first cell holding Text, -1 when none does.
    static int RowOf(const TSpecificTable &T, const QString &Text)
    {
        // Rows are the outer loop, so the topmost row wins when the text occurs more than once.
        // The whole cell must equal Text; a part of it is not enough.
        for (int r = 0; r < T.RowCount(); ++r)
            for (int c = 0; c < T.ColCount(); ++c)
                if (T.Cells(c, r) == Text)
                    return r;
        return -1;
    }

    // The file is read without text translation, which keeps the \r\n pairs that some tests look
    // for. A file that can't be opened gives a marker text, so the failure message shows the
    // reason.
    static QString ReadText(const QString &Name)
    {
        QFile f(Name);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return QString::fromUtf8(f.readAll());
    }

    // Hidden files are listed too, so a stray file whose name starts with a dot would also fail
    // the comparisons. Subfolders are not listed.
    QStringList Files() const
    {
        QStringList l = QDir(Folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        return l;
    }

    QString Folder;
};

} // namespace

TEST_F(SpecifPassTest, BlockSizeAndCaption)
{
    TBlockModel root(QStringLiteral("Шкаф"), nullptr);
    TBlockModel layer(QStringLiteral("Корпус"), &root);
    TBlockModel door(QStringLiteral("Дверь"), &layer);
    // The separator is set after the three blocks were made and still appears in their captions,
    // so it is not fixed at construction.
    Sp().SeparatorBlocks = QStringLiteral(" / ");
    EXPECT_EQ(root.Caption(), QStringLiteral("Шкаф"));
    EXPECT_EQ(door.Caption(), QStringLiteral("Шкаф / Корпус / Дверь"));
    EXPECT_EQ(door.Separator, QStringLiteral(" / "));

    // Sizes are written with two decimals and rounded: 2100.456 becomes 2100.46.
    door.SetBlockSize(600, 2100.456, 18);
    EXPECT_EQ(door.BlockSize, QStringLiteral("600.00 x 2100.46 x 18.00 мм"));

    // A copy keeps the objects, the size, the check and the separator; a
    // freed list takes no objects from others.
    door.Checked = false;
    auto copy = door.MakeCopy();
    EXPECT_EQ(copy->Name, door.Name);
    // The copy hangs under the same parent object; the chain above the block is not copied with
    // it.
    EXPECT_EQ(copy->Parent, &layer);
    EXPECT_EQ(copy->BlockSize, door.BlockSize);
    EXPECT_FALSE(copy->Checked);
    EXPECT_EQ(copy->Separator, door.Separator);
    ASSERT_NE(copy->Model(), nullptr);
    // After FreeModel the block has no object list at all, which differs from an empty one. Adding
    // such a block to another must cope with the null and leave the target empty.
    layer.FreeModel();
    EXPECT_EQ(layer.Model(), nullptr);
    root.Add(layer);
    EXPECT_TRUE(root.Model()->empty());
}

// The tables of one panel row list with the split by material on and off:
// names, captions, header lines and column sets of both lists; a material
// with only facing rows gets only a facing table.
TEST_F(SpecifPassTest, PanelTablesBySplit)
{
    TMaterials mats;
    // The name has blanks around it and a second part after \r. Table names and captions are
    // expected to show only the trimmed first part, "ЛДСП Белый".
    mats.Add(QStringLiteral(" ЛДСП Белый \rW980"));
    mats.Add(QStringLiteral("Пластик"));
    // Clearing Specific takes the material out of the specification, so the "Витрина" panel made
    // of it must appear in no table.
    mats.Add(QStringLiteral("Стекло"))->Specific = false;
    // The same list goes through three runs below, so MakePanelTables must leave the rows in it,
    // unlike EmitAssembly, which empties its lists.
    TSpecifObjList rows;
    AddRow<TSpecifPanel>(rows, QStringLiteral("Бок"), QStringLiteral(" ЛДСП Белый \rW980"));
    AddRow<TSpecifKromka>(rows, QStringLiteral("Облицовка"), QStringLiteral(" ЛДСП Белый \rW980"));
    AddRow<TSpecifKromka>(rows, QStringLiteral("Накладка"), QStringLiteral("Пластик"));
    AddRow<TSpecifPanel>(rows, QStringLiteral("Витрина"), QStringLiteral("Стекло"));

    // The header lines keep their labels even when there is nothing to put after the equals sign.
    const QString head = QStringLiteral("Заказ=;Изделие=;Артикул изделия=");
    struct Case
    {
        bool Split;
        QStringList Display, DBase;
    };
    // With the split on, the board gives a panel table and a facing table, and the plastic, which
    // has no panel rows, gives a facing table alone: three in all. With the split off, all panel
    // rows share one table and all facing rows another, under general names.
    const Case cases[] = {
        {true,
         {"ЛДСП Белый | Спецификация на ЛДСП Белый | " + head + " | Panel",
          "листовые облицовки кромок ЛДСП Белый | Спецификация на листовые облицовки кромок ЛДСП Белый | " + head +
              " | SpecifButts",
          "листовые облицовки кромок Пластик | Спецификация на листовые облицовки кромок Пластик | " + head +
              " | SpecifButts"},
         {"ЛДСП Белый | Спецификация на ЛДСП Белый | " + head + " | Panel",
          "листовые облицовки кромок ЛДСП Белый | Спецификация на листовые облицовки кромок ЛДСП Белый | " + head +
              " | SpecifButts",
          "листовые облицовки кромок Пластик | Спецификация на листовые облицовки кромок Пластик | " + head +
              " | SpecifButts"}},
        {false,
         {"панели и профили | Спецификация на панели и профили | " + head + " | Panel",
          "листовые облицовки | Спецификация на листовые облицовки | " + head + " | SpecifButts"},
         {"панели и профили | Спецификация на панели и профили | " + head + " | Panel",
          "листовые облицовки | Спецификация на листовые облицовки | " + head + " | SpecifButts"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Split);
        Sp().IsTableSplitMaterial = c.Split;
        TSpecifTables display, dbase;
        TSpecifTablesMaker maker(display, dbase, nullptr);
        maker.MakePanelTables(rows, mats);
        EXPECT_EQ(Describe(display), c.Display);
        EXPECT_EQ(Describe(dbase), c.DBase);
        // The unlisted material's row is in no table.
        for (const auto &e : display)
            EXPECT_EQ(RowOf(*e.Table, QStringLiteral("Витрина")), -1);
    }

    // The project specification: no facing tables, the delivery column set.
    TSpecifTables display, dbase;
    TSpecifTablesMaker project(display, dbase, nullptr);
    project.ProjectMode = true;
    project.MakePanelTables(rows, mats);
    // The last case left the split off, hence the general table name. In project mode only the
    // table for display gets the delivery columns; its dBase counterpart keeps the normal panel
    // columns.
    EXPECT_EQ(Describe(display),
              QStringList{"панели и профили | Спецификация на панели и профили | " + head + " | PanelDelivery"});
    EXPECT_EQ(Describe(dbase), QStringList{"панели и профили | Спецификация на панели и профили | " + head + " | Panel"});
}

// By position: every positioned row (by position) before every other row (by
// name); P and Q are emptied.
TEST_F(SpecifPassTest, PositionedAssemblyRowsFirst)
{
    // List p holds the rows with a position and q those without. Positions compare as numbers, so
    // "3" comes before "12", which a comparison of texts would reverse. The rows of q follow by
    // name, "Анкер" before "Петля".
    Sp().SortAssemblyType = sstPosit;
    TSpecifObjList p, q;
    AddRow<TSpecifAssembly>(p, QStringLiteral("Ручка"), QString(), QStringLiteral("12"));
    AddRow<TSpecifAssembly>(p, QStringLiteral("Ящик"), QString(), QStringLiteral("3"));
    AddRow<TSpecifAssembly>(q, QStringLiteral("Петля"), QString());
    AddRow<TSpecifAssembly>(q, QStringLiteral("Анкер"), QString());
    TSpecifTables display, dbase;
    TSpecifTablesMaker maker(display, dbase, nullptr);
    maker.EmitAssembly(QStringLiteral("сборки"), p, q, 1);
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(q.Count(), 0);
    ASSERT_EQ(display.size(), 1u);
    ASSERT_EQ(dbase.size(), 1u);
    EXPECT_EQ(Describe(display), QStringList{"сборки | Спецификация на сборки | Заказ=;Изделие=;Артикул изделия= | "
                                             "Assembly"});
    const TSpecificTable &t = *display[0].Table;
    const int yashik = RowOf(t, "Ящик"), ruchka = RowOf(t, "Ручка"), anker = RowOf(t, "Анкер"),
              petlya = RowOf(t, "Петля");
    // RowOf gives -1 for a missing text. Once the first index is known to be at least 0, the
    // rising chain of comparisons below also proves that the other three rows were found.
    ASSERT_GE(yashik, 0);
    EXPECT_LT(yashik, ruchka);
    EXPECT_LT(ruchka, anker);
    EXPECT_LT(anker, petlya);

    // No rows: no table.
    maker.EmitAssembly(QStringLiteral("сборки"), p, q, 1);
    // Both lists were emptied by the first call, so this second call has no rows, and the number
    // of tables must stay at one.
    EXPECT_EQ(display.size(), 1u);
}

// The .spc file: the first table creates it, the later ones append.
TEST_F(SpecifPassTest, SpcCreatedThenAppended)
{
    // FileFormats is a bit mask in which each format's enum value is the number of its bit.
    Sp().FileFormats = uint8_t(1u << ffGOST);
    // The split gives each material its own table. Two tables are needed here, since a single one
    // would never reach the appending branch.
    Sp().IsTableSplitMaterial = true;
    TMaterials mats;
    mats.Add(QStringLiteral("Дуб"));
    mats.Add(QStringLiteral("Бук"));
    TSpecifObjList rows;
    AddRow<TSpecifPanel>(rows, QStringLiteral("Полка"), QStringLiteral("Дуб"));
    AddRow<TSpecifPanel>(rows, QStringLiteral("Дно"), QStringLiteral("Бук"));
    const QString spc = Folder + QStringLiteral("a.spc");
    // The file exists before the first run, so a maker that appended from the start would keep the
    // old text and fail the check for "stale".
    WriteFile(spc, "stale content of an earlier run\r\n");

    // Each run uses a new maker with the same file name. The flag to append belongs to the maker,
    // so the second run starts the file again and every row still occurs once, not twice.
    for (int run = 0; run < 2; ++run) {
        TSpecifTables display, dbase;
        TSpecifTablesMaker maker(display, dbase, nullptr);
        maker.SpcFileName = spc;
        maker.MakePanelTables(rows, mats);
        // The flag is set once the first table has been written, which sends the following tables
        // of this maker to the end of the same file.
        EXPECT_TRUE(maker.SpcAppend);
        const QString text = ReadText(spc);
        EXPECT_FALSE(text.contains(QStringLiteral("stale")));
        EXPECT_EQ(text.count(QStringLiteral("Полка")), 1) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("Дно")), 1);
        EXPECT_LT(text.indexOf(QStringLiteral("Полка")), text.indexOf(QStringLiteral("Дно")));
    }
}

// The files of the text, dBase and spreadsheet formats: names with and
// without blocks, one text file or many, and the end line of each block.
TEST_F(SpecifPassTest, OutputNamesPerFormat)
{
    // Makes a table of one column and two rows, with cells addressed as column, then row. The word
    // "строка" in the cell marks the table's own row, so the text output can be checked by
    // counting it.
    auto table = [](const QString &Name, const QString &Block) {
        TSpecifTableEntry e;
        e.Table = std::make_unique<TSpecificTable>(1, 2);
        e.Table->TableName = Name;
        e.Table->BlockName = Block;
        e.Table->AddCaptionLine(QStringLiteral("Спецификация на ") + Name);
        e.Table->SetCells(0, 1, QStringLiteral("строка ") + Name);
        return e;
    };
    // Each entry owns its table through a unique pointer, so the two lists can't share tables and
    // each gets its own pair.
    auto lists = [&](bool Blocks, TSpecifTables &Display, TSpecifTables &DBase) {
        TCrDrawingParSpecif &sp = *CreateDrawingsParams().ActiveSet()->Specif;
        for (TSpecifTables *l : {&Display, &DBase}) {
            l->push_back(table(QStringLiteral("панели и профили"), Blocks ? QStringLiteral("Шкаф") : QString()));
            l->back().Format = &sp.OutInfoFormatPanel;
            l->push_back(table(QStringLiteral("сборки"), Blocks ? QStringLiteral("Шкаф_Ящик") : QString()));
            l->back().Format = &sp.OutInfoFormatAssembly;
        }
    };
    Sp().FileFormats = uint8_t((1u << ffTXT) | (1u << ffDBF) | (1u << ffXLS));
    struct Case
    {
        bool Blocks, OneFile;
        QStringList Files;
    };
    // Without blocks a text file is named after its table's caption, and with blocks after the
    // block. A dBase file has the table's name, or the block's name followed by the caption. The
    // workbook is a single file in all four cases, and the one-file option affects only the text
    // output.
    const Case cases[] = {
        {false, false,
         {"Спецификации.xlsx", "Спецификация на панели и профили.txt", "Спецификация на сборки.txt",
          "панели и профили.dbf", "сборки.dbf"}},
        {false, true, {"Спецификации.txt", "Спецификации.xlsx", "панели и профили.dbf", "сборки.dbf"}},
        {true, false,
         {"Спецификации.xlsx", "Спецификация на Шкаф.txt", "Спецификация на Шкаф_Ящик.txt",
          "Шкаф Спецификация на панели и профили.dbf", "Шкаф_Ящик Спецификация на сборки.dbf"}},
        {true, true,
         {"Спецификации.txt", "Спецификации.xlsx", "Шкаф Спецификация на панели и профили.dbf",
          "Шкаф_Ящик Спецификация на сборки.dbf"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.Blocks).arg(c.OneFile).toStdString());
        // The folder is emptied and made again, so that files of the previous case can't hide a
        // missing one or show up as extra.
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        Sp().ModelBlocksValue = c.Blocks;
        Sp().OutPutTXTinOneFile = c.OneFile;
        TSpecifTables display, dbase;
        lists(c.Blocks, display, dbase);
        DrawingMaker().SaveSpecifications(display, dbase);
        QStringList expected = c.Files;
        // Both lists are sorted by the same string comparison, so the order in which the folder
        // lists its files doesn't matter.
        expected.sort();
        QStringList files = Files();
        files.sort();
        EXPECT_EQ(files, expected) << files.join(" | ").toStdString();
        if (c.OneFile) {
            const QString text = ReadText(Folder + QStringLiteral("Спецификации.txt"));
            // Each of the two tables contributes one marked row. A higher count would mean that
            // the dBase list was written to the text file as well.
            EXPECT_EQ(text.count(QStringLiteral("строка")), 2) << text.toStdString();
            if (c.Blocks) {
                EXPECT_TRUE(text.contains(QStringLiteral("Конец блока Шкаф\r\n\r\n")));
                EXPECT_TRUE(text.endsWith(QStringLiteral("Конец блока Шкаф_Ящик\r\n\r\n")));
                // The line break belongs to the searched text: without it "Шкаф" would also match
                // the start of "Шкаф_Ящик". The first block must be closed before the row of the
                // second one begins.
                EXPECT_LT(text.indexOf(QStringLiteral("Конец блока Шкаф\r\n")),
                          text.indexOf(QStringLiteral("строка сборки")));
            } else {
                EXPECT_FALSE(text.contains(QStringLiteral("Конец блока")));
            }
        }
    }
}

// A block without objects makes no tables of its own, only the list of its
// checked descendants; every table of a block carries its caption and size.
TEST_F(SpecifPassTest, BlocksWithoutObjects)
{
    Sp().HierarchyBlock = true;
    Sp().SeparatorBlocks = QStringLiteral("_");
    TDrawingMaker &m = DrawingMaker();
    auto &list = m.ModelList();
    list.push_back(std::make_unique<TBlockModel>(QStringLiteral("Шкаф"), nullptr));
    // The vector holds unique pointers, so this raw pointer stays valid when later blocks make the
    // vector grow. The children need it as their parent.
    TBlockModel *root = list.back().get();
    root->SetBlockSize(1, 2, 3);
    list.push_back(std::make_unique<TBlockModel>(QStringLiteral("Ящик"), root));
    list.push_back(std::make_unique<TBlockModel>(QStringLiteral("Скрытый"), root));
    list.back()->Checked = false;
    TSpecifTables display, dbase;
    m.MakeBlockSpecifications(display, dbase);
    // The maker works on one block at a time through its current model; after the pass none may be
    // left set.
    EXPECT_EQ(m.Model(), nullptr);
    // Only the root gives a table. "Ящик" has neither objects nor descendants, and the unchecked
    // block is left out.
    ASSERT_EQ(display.size(), 1u);
    ASSERT_EQ(dbase.size(), 1u);
    const TSpecificTable &t = *display[0].Table;
    EXPECT_EQ(t.TableName, QStringLiteral("список слоев и блоков"));
    EXPECT_EQ(t.BlockName, QStringLiteral("Шкаф"));
    EXPECT_EQ(t.Caption, QStringList{QStringLiteral("Список слоев и блоков")});
    // For a block the header shows the block's caption as the product, and its size takes the
    // place of the article line.
    EXPECT_EQ(t.Header, (QStringList{QStringLiteral("Заказ="), QStringLiteral("Изделие=Шкаф"),
                                     QStringLiteral("Габариты блока=") + root->BlockSize}));
    // One row is the column title and the other the checked child. The child is listed by its full
    // caption, which includes its parent.
    ASSERT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.Cells(0, 0), QStringLiteral("Наименование блока"));
    EXPECT_EQ(t.Cells(0, 1), QStringLiteral("Шкаф_Ящик"));
}

// The GOST pass splits by material whatever the user's setting, writes the
// .spc file and gives both settings back; the tables of the chosen formats
// follow the user's setting.
TEST_F(SpecifPassTest, GostPassSplitsAndRestores)
{
    TFurnPanel *p = Panel();
    p->SetName(QStringLiteral("Бок"));
    p->Build();
    TDrawingMaker &m = DrawingMaker();
    m.DrawingObjects().AddObjects(*FDesigner.Model(), false, false);
    m.Materials().AddMaterials(*FDesigner.Model(), false);
    // The split makes panel tables by material, so without a material meant for the specification
    // the .spc file would get no panel rows and the later checks would say little.
    ASSERT_GT(m.Materials().MaterialList().SpecificCount(), 0);
    const uint8_t formats = uint8_t((1u << ffGOST) | (1u << ffTXT));
    Sp().FileFormats = formats;
    Sp().IsTableSplitMaterial = false;
    // The editor stand-in lays the file out on two sheets.
    TFakeSheetWindows windows;
    SetDrawingWindows(&windows);
    QStringList edited;
    QStringList stampName;
    QString stampCode;
    SetSpecificationEditor([&](const QString &FileName, const std::function<IDrawingWindow *(int)> &NewWindow,
                               const QStringList &Name, const QString &Designation) {
        edited << QFileInfo(FileName).fileName();
        stampName = Name;
        stampCode = Designation;
        return NewWindow(1) && NewWindow(2);
    });
    m.MakeSpecifications();
    // The editor is called exactly once, after the file is named. Only the name without the folder
    // is compared.
    EXPECT_EQ(edited, QStringList{QStringLiteral("Спецификации.spc")});
    // The title block's editor opens with the product and its code.
    if (m.FurnInfo()) {
        const QString code = m.FurnInfo()->Code().trimmed();
        // The first line of the title block is the product's name, followed by a space and the
        // code when there is one. With an empty code no trailing blank may be left.
        EXPECT_EQ(stampName.value(0), code.isEmpty() ? m.FurnInfo()->Name() : m.FurnInfo()->Name() + ' ' + code);
        EXPECT_EQ(stampName.value(1), QStringLiteral("Спецификация"));
        EXPECT_FALSE(stampCode.isEmpty());
    }
    // Both windows come from the factory passed to the editor. Their captions are the file's base
    // name with the sheet number behind it, and they are marked as specification drawings.
    ASSERT_EQ(windows.Items.size(), 2u);
    EXPECT_EQ(windows.Items[0]->Caption, QStringLiteral("Спецификации Лист_1"));
    EXPECT_EQ(windows.Items[1]->Caption, QStringLiteral("Спецификации Лист_2"));
    EXPECT_EQ(TDrawingForms::GetChildDrawingObjType(*windows.Items[1]), int(dotSpecific));
    EXPECT_EQ(Sp().FileFormats, formats);
    EXPECT_FALSE(Sp().IsTableSplitMaterial);
    QStringList files = Files();
    files.sort();
    // The text file has the general table name and not a material's name, which shows that the
    // forced split applied to the .spc file alone.
    EXPECT_EQ(files, (QStringList{QStringLiteral("Спецификации.spc"), QStringLiteral("Спецификация на панели и профили.txt")}));
    const QString spc = ReadText(Folder + QStringLiteral("Спецификации.spc"));
    EXPECT_TRUE(spc.contains(QStringLiteral("Бок"))) << spc.toStdString();
}

// Sheets: one per table, one per block, or one for all; each opened as a
// window with its name when there is no drawings library.
TEST_F(SpecifPassTest, SheetsPerTableBlockOrAll)
{
    TFakeSheetWindows windows;
    SetDrawingWindows(&windows);
    Sp().FileFormats = uint8_t(1u << ffLDW);
    struct Case
    {
        bool Blocks, OneSheet;
        QStringList Captions;
    };
    // Three tables are made, two in block "Шкаф" and one in "Шкаф_Ящик". That gives three sheets
    // by table, two by block and one when all go onto a single sheet. The window caption follows
    // the same choice between table, block and general name.
    const Case cases[] = {
        {false, false, {"Спецификация на панели и профили", "Спецификация на сборки", "Спецификация на крепеж"}},
        {true, false, {"Спецификация на Шкаф", "Спецификация на Шкаф_Ящик"}},
        {true, true, {"Спецификации"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.Blocks).arg(c.OneSheet).toStdString());
        windows.Items.clear();
        Sp().ModelBlocksValue = c.Blocks;
        Sp().OutPutLDWinOneFile = c.OneSheet;
        TSpecifTables display, dbase;
        const char *names[][2] = {{"панели и профили", "Шкаф"}, {"сборки", "Шкаф"}, {"крепеж", "Шкаф_Ящик"}};
        for (auto &n : names) {
            TSpecifTableEntry e;
            e.Table = std::make_unique<TSpecificTable>(2, 2);
            e.Table->TableName = QString::fromUtf8(n[0]);
            // The block name is left empty when blocks are off, so these tables look like those of
            // a run over the whole model.
            e.Table->BlockName = c.Blocks ? QString::fromUtf8(n[1]) : QString();
            e.Table->SetCells(0, 0, QStringLiteral("Наименование"));
            e.Table->SetCells(0, 1, e.Table->TableName);
            e.Format = &Sp().OutInfoFormatPanel;
            display.push_back(std::move(e));
        }
        // The dBase list is empty on purpose: sheets are drawn from the display list alone.
        DrawingMaker().SaveSpecifications(display, dbase);
        QStringList captions;
        for (auto &w : windows.Items)
            captions << w->Caption;
        EXPECT_EQ(captions, c.Captions) << captions.join(" | ").toStdString();
    }
}

// The GOST pass gives the settings back also when a writer fails.
TEST_F(SpecifPassTest, GostPassRestoresOnFailure)
{
    TFurnPanel *p = Panel();
    p->Build();
    TDrawingMaker &m = DrawingMaker();
    m.DrawingObjects().AddObjects(*FDesigner.Model(), false, false);
    m.Materials().AddMaterials(*FDesigner.Model(), false);
    // The text documents folder lies below a plain file: nothing can be written.
    WriteFile(Folder + QStringLiteral("plain"), "x");
    FSettings.Params()->Paths()->TXT.SetPath(Folder + QStringLiteral("plain/sub/"));
    const uint8_t formats = uint8_t((1u << ffGOST) | (1u << ffTXT));
    Sp().FileFormats = formats;
    Sp().IsTableSplitMaterial = false;
    // The exception must reach the caller. Giving the settings back on the way out must not
    // swallow it, and both values have to be the user's again when it arrives.
    EXPECT_ANY_THROW(m.MakeSpecifications());
    EXPECT_EQ(Sp().FileFormats, formats);
    EXPECT_FALSE(Sp().IsTableSplitMaterial);
}

// A workbook bound for the library goes through a temporary file of its own
// that is gone afterwards; with "to the library" alone nothing is on disk.
TEST_F(SpecifPassTest, WorkbookIntoTheLibrary)
{
    const auto leftovers = [] {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("Specif*.xlsx")}, QDir::Files);
    };
    // The temporary folder is compared before and after, so files left there by other runs don't
    // fail the test.
    const QStringList before = leftovers();
    Params().ShowParams = false;
    // The library's folder must exist before the library is opened. The path and the save modes
    // are also set first, because OpenDrawingsLibrary takes no arguments and works from the
    // parameters.
    QDir().mkpath(FSettings.Dir("lib"));
    Params().LibPath = FSettings.Dir("lib") + QStringLiteral("/drawings.qyn");
    TCreateDrawingsParamsSet &set = *Params().ActiveSet();
    set.SaveToLibrary = true;
    set.TxtSaveMode = txtsmToLibrary;
    Sp().FileFormats = uint8_t(1u << ffXLS);
    TDrawingMaker &m = DrawingMaker();
    m.OpenDrawingsLibrary();
    TSpecifTables display, dbase;
    display.push_back({std::make_unique<TSpecificTable>(1, 1), &Sp().OutInfoFormatPanel});
    display.back().Table->TableName = QStringLiteral("панели и профили");
    m.SaveSpecifications(display, dbase);
    // With the mode "to library" the workbook must not appear in the text documents folder either.
    EXPECT_TRUE(Files().isEmpty()) << Files().join(" | ").toStdString();
    EXPECT_EQ(leftovers(), before);
    ILibraryPtr lib = GetLibManager().OpenLibrary(Params().LibPath, false);
    ASSERT_TRUE(lib);
    QStringList files;
    lib->GetFiles(lib->GetActivePath(), files);
    // The workbook must be the only entry at the library's active path, under the same name it
    // would have on disk.
    EXPECT_EQ(files, QStringList{QStringLiteral("Спецификации.xlsx")}) << lib->GetActivePath().toStdString();
}

// The exchange exports: the XML description and the extended workbook, each
// only when its format is chosen.
TEST_F(SpecifPassTest, ExportsByFormat)
{
    Panel()->Build();
    TFakeDrawingSource source(FDesigner.Model(), nullptr, 5, false);
    TDrawingMaker &m = DrawingMaker();
    m.SetSource(&source);
    m.MakeExports();
    // No format is chosen yet, since the fixture starts with none, so the first call must write
    // nothing. The second call uses the same maker and model, and only the format bits differ.
    EXPECT_TRUE(Files().isEmpty());
    Sp().FileFormats = uint8_t((1u << ffXML) | (1u << ffExtXLS));
    m.MakeExports();
    QStringList files = Files();
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("Расширенная спецификация.xlsx"), QStringLiteral("Спецификации.xml")}))
        << files.join(" | ").toStdString();
}

// A block with a panel: its tables carry the block's caption and size in
// their header lines and as block name; the hierarchy list comes first.
TEST_F(SpecifPassTest, BlockTablesCarryTheBlock)
{
    TFurnPanel *p = Panel();
    p->SetName(QStringLiteral("Дно"));
    p->SetMaterialName(QStringLiteral("ДСП"));
    p->Build();
    Sp().SeparatorBlocks = QStringLiteral("_");
    TDrawingMaker &m = DrawingMaker();
    // The materials are collected from the whole model once, before the blocks are worked through;
    // the panel tables take their materials from this list.
    m.Materials().AddMaterials(*FDesigner.Model(), false);
    auto &list = m.ModelList();
    list.push_back(std::make_unique<TBlockModel>(QStringLiteral("Шкаф"), nullptr));
    list.push_back(std::make_unique<TBlockModel>(QStringLiteral("Ящик"), list[0].get()));
    // The panel goes only into the child block. The root has no objects and adds no table, which
    // is why a single table is expected.
    list[1]->Add(p);
    list[1]->SetBlockSize(400, 150, 500);
    TSpecifTables display, dbase;
    m.MakeBlockSpecifications(display, dbase);
    ASSERT_EQ(display.size(), 1u);
    ASSERT_EQ(dbase.size(), 1u);
    for (const TSpecifTables *l : {&display, &dbase}) {
        const TSpecificTable &t = *(*l)[0].Table;
        EXPECT_EQ(t.TableName, QStringLiteral("панели и профили"));
        EXPECT_EQ(t.BlockName, QStringLiteral("Шкаф_Ящик"));
        // The product line holds the child's full caption with its parent in front, and the size
        // is the one set on the child.
        EXPECT_EQ(t.Header, (QStringList{QStringLiteral("Заказ="), QStringLiteral("Изделие=Шкаф_Ящик"),
                                         QStringLiteral("Габариты блока=400.00 x 150.00 x 500.00 мм")}));
        EXPECT_GE(RowOf(t, QStringLiteral("Дно")), 0);
    }
    // The source model keeps its panel; the maker is left without a model.
    EXPECT_EQ(FDesigner.Model()->Count(), 1);
    EXPECT_EQ(m.Model(), nullptr);
}

// Fastener and assembly rows from the model: estimate fasteners only, an
// assembly is a row and is not entered, hidden objects are left out; one
// table for all or separate tables of assemblies and fasteners.
TEST_F(SpecifPassTest, FastenerAndAssemblyTables)
{
    T3DObjectList *model = FDesigner.Model();
    // Owner can be the model or an assembly, which lets the same helper place a fastener inside an
    // assembly. The object is returned so that the caller can hide it.
    auto fastener = [](T3DObjectList *Owner, const QString &Name, bool Estimate) {
        auto *f = TObject3D::CreateOwned<TFastener>(Owner);
        f->SetName(Name);
        f->SetForEstimate(Estimate);
        return f;
    };
    fastener(model, QStringLiteral("Конфирмат"), true);
    fastener(model, QStringLiteral("Шкант"), false);
    fastener(model, QStringLiteral("Скрытый винт"), true)->SetVisible(false);
    auto *asm3 = TObject3D::CreateOwned<TFurnAsm>(model);
    asm3->SetName(QStringLiteral("Направляющие"));
    fastener(asm3, QStringLiteral("Винт направляющей"), true);

    TFakeDrawingSource source(FDesigner.Model(), nullptr, 5, false);
    TDrawingMaker &m = DrawingMaker();
    // The objects reach the maker through its source here; the test makes no AddObjects call of
    // its own.
    m.SetSource(&source);
    struct Case
    {
        bool AsmFast;
        QStringList Names;
        std::vector<QStringList> Rows;
    };
    // With the common table on, "Конфирмат" and "Направляющие" stand in one table. With it off,
    // the assemblies come first and the fasteners get a second table, each holding only its own
    // row.
    const Case cases[] = {
        {true, {"крепеж, фурнитуру, сборки"}, {{"Конфирмат", "Направляющие"}}},
        {false, {"сборки", "крепеж, фурнитуру"}, {{"Направляющие"}, {"Конфирмат"}}},
    };
    // Each name is missing for a different reason: the first is not meant for the estimate, the
    // second is hidden, and the third lies inside an assembly, which is listed as a whole.
    const QStringList absent{"Шкант", "Скрытый винт", "Винт направляющей"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.AsmFast);
        Sp().ForAsmFast = c.AsmFast;
        Sp().ForAssembly = Sp().ForFastener = true;
        TSpecifTables display, dbase;
        m.MakeSpecifications(m.DrawingObjects(), display, dbase);
        QStringList names;
        for (const auto &e : display)
            names << e.Table->TableName;
        // The loop below uses the table's index for c.Rows and for dbase, so the test has to stop
        // here if the number of tables is wrong.
        ASSERT_EQ(names, c.Names) << names.join(" | ").toStdString();
        ASSERT_EQ(dbase.size(), display.size());
        for (size_t i = 0; i < display.size(); ++i) {
            EXPECT_EQ(dbase[i].Format, &Sp().OutInfoFormatAssembly);
            for (const QString &row : c.Rows[i])
                EXPECT_GE(RowOf(*display[i].Table, row), 0) << row.toStdString();
            for (const QString &row : absent)
                EXPECT_EQ(RowOf(*display[i].Table, row), -1) << row.toStdString();
        }
    }
}
