// Specification tables written as .spc, .txt, .dbf and .xlsx files and read
// back by independent means: the bytes and code page of the text files, the
// dBase header and records, the workbook's archive with its sheet XML.
#include "DrawingsTestSupport.h"
#include "NullDialogs.h"

#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/DrawingsSpecifExport.h"
#include "drawings/DrawingsSpecificClasses.h"

#include "core/DBFDat.h"
#include "core/LibManager.h"
#include "draft2d/model/gprdat.h"
#include "platform/SysUtils.h"
#include "platform/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>
#include <zlib.h>

#include <map>

using namespace drawings;

namespace {

// A file that cannot be opened gives an empty array, not a failure here. The callers' own checks
// then fail on the missing content.
QByteArray SxeRead(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a file in the system's encoding (UTF-8, no byte-order mark)
// with CR LF line ends; every line must end with CR LF.
QStringList SxeLines(const QString &Name)
{
    const QByteArray bytes = SxeRead(Name);
    // EXPECT and not ASSERT: the fatal macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    TTextEncoding encoding;
    QStringList lines = DecodeText(bytes, encoding).split(QStringLiteral("\r\n"));
    // DecodeText reports the encoding it found through its second argument. UTF-8 with a
    // byte-order mark has a value of its own, Utf8Bom, so a mark at the start fails this check.
    EXPECT_EQ(encoding, TTextEncoding::Utf8);
    // The split leaves an empty item after the last line end: "a\r\nb\r\n" gives "a", "b" and "".
    // Without this step every expected list would need a trailing empty string.
    lines.removeLast();
    return lines;
}

// The entries of a zip archive, inflated.
std::map<std::string, QByteArray> SxeUnzip(const QByteArray &Z)
{
    std::map<std::string, QByteArray> out;
    // Zip numbers are little-endian. The cast to uint8_t comes first because char may be signed: a
    // byte of 0xC8 would otherwise widen to a negative number and spoil the upper bits.
    auto u16 = [&](qsizetype At) { return uint32_t(uint8_t(Z[At])) | uint32_t(uint8_t(Z[At + 1])) << 8; };
    auto u32 = [&](qsizetype At) { return u16(At) | u16(At + 2) << 16; };
    qsizetype eocd = -1;
    // The end record is at least 22 bytes long and may be followed by a comment, so the search
    // starts at the last place it can begin and runs back. An array shorter than 22 bytes starts
    // with a negative index, the loop does not run, and the result is an empty map.
    for (qsizetype i = Z.size() - 22; i >= 0; --i)
        if (u32(i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0)
        return out;
    // The end record holds the number of entries at offset 10 and the start of the central
    // directory at offset 16.
    const uint32_t entries = u16(eocd + 10);
    qsizetype at = u32(eocd + 16);
    for (uint32_t e = 0; e < entries; ++e) {
        if (u32(at) != 0x02014b50)
            break;
        // Sizes come from the central directory because a local header may hold zeros when the
        // writer put them after the data.
        const uint32_t method = u16(at + 10), csize = u32(at + 20), usize = u32(at + 24);
        const uint32_t nlen = u16(at + 28), xlen = u16(at + 30), clen = u16(at + 32), local = u32(at + 42);
        const std::string name = Z.mid(at + 46, nlen).toStdString();
        // The data follows the local header: 30 fixed bytes, then the name and the extra field.
        // Both lengths are read from the local header itself, as its extra field may differ in
        // length from the one in the central directory.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        QByteArray bytes;
        if (method == 0) {
            bytes = Z.mid(data, csize);
        } else {
            // The buffer gets its full size beforehand, so that one inflate call with Z_FINISH can
            // write the whole entry.
            bytes.resize(usize);
            z_stream zs{};
            // Negative window bits mean raw deflate data: zip entries carry no zlib header or
            // checksum, and a positive value would make inflate look for them.
            inflateInit2(&zs, -15);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Z.constData() + data));
            zs.avail_in = csize;
            zs.next_out = reinterpret_cast<Bytef *>(bytes.data());
            zs.avail_out = usize;
            inflate(&zs, Z_FINISH);
            inflateEnd(&zs);
        }
        out[name] = bytes;
        // A central record is 46 fixed bytes plus name, extra field and comment; leaving one of
        // them out would miss the next signature and end the loop early.
        at += 46 + nlen + xlen + clen;
    }
    return out;
}

// What a workbook holds, read from its parts.
struct TSxeCell
{
    // SxeWorkbook also sets "blank" for a cell that has no value; Text is then empty and Number 0,
    // while the style fields are still filled.
    std::string Type;   // "s" shared text, "n" number
    QString Text;
    double Number = 0;
    // True only if both the left and the bottom edge are thin; the other two edges are not looked
    // at.
    bool Border = false;
    // Empty if the cell's style gives no alignment.
    std::string HAlign, VAlign;
};
struct TSxeSheet
{
    QString Name;
    std::map<std::string, TSxeCell> Cells;   // by reference "A1"
    // Kept in the order of the sheet XML, so a comparison with an expected list also checks the
    // order in which the merges were written.
    std::vector<std::string> Merges;
};

// Resolves the indirections of the format: a cell's shared text is an index into
// sharedStrings.xml, and its style is an index into cellXfs, which in turn points into the
// borders. A part that the archive lacks becomes an empty array through the map's operator[], so
// the document stays empty and the result has fewer sheets or cells.
std::vector<TSxeSheet> SxeWorkbook(const QString &File)
{
    auto parts = SxeUnzip(SxeRead(File));
    std::vector<TSxeSheet> sheets;
    // These documents must live as long as the node lists below, since a pugi::xml_node is only a
    // handle into its document.
    pugi::xml_document book, strings, styles;
    book.load_buffer(parts["xl/workbook.xml"].constData(), size_t(parts["xl/workbook.xml"].size()));
    strings.load_buffer(parts["xl/sharedStrings.xml"].constData(), size_t(parts["xl/sharedStrings.xml"].size()));
    styles.load_buffer(parts["xl/styles.xml"].constData(), size_t(parts["xl/styles.xml"].size()));
    // Texts in file order, because cells refer to them by position.
    std::vector<QString> shared;
    for (pugi::xml_node si : strings.child("sst").children("si"))
        shared.push_back(QString::fromUtf8(si.child("t").text().get()));
    std::vector<pugi::xml_node> borders, xfs;
    for (pugi::xml_node b : styles.child("styleSheet").child("borders").children("border"))
        borders.push_back(b);
    for (pugi::xml_node x : styles.child("styleSheet").child("cellXfs").children("xf"))
        xfs.push_back(x);
    // The n-th sheet of the workbook is taken from sheetN.xml, counted from 1. The relationship
    // part is not read, so this relies on the writer numbering its parts in sheet order.
    int index = 1;
    for (pugi::xml_node s : book.child("workbook").child("sheets").children("sheet")) {
        TSxeSheet sheet;
        sheet.Name = QString::fromUtf8(s.attribute("name").value());
        const std::string part = "xl/worksheets/sheet" + std::to_string(index++) + ".xml";
        pugi::xml_document ws;
        ws.load_buffer(parts[part].constData(), size_t(parts[part].size()));
        pugi::xml_node root = ws.child("worksheet");
        for (pugi::xml_node row : root.child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c")) {
                TSxeCell cell;
                // In the sheet XML a cell without a type attribute is a number.
                cell.Type = c.attribute("t") ? c.attribute("t").value() : "n";
                // Tested before the type, so a styled cell without a value is not taken for the
                // number 0 or for shared text 0.
                if (!c.child("v"))
                    cell.Type = "blank";
                else if (cell.Type == "s")
                    cell.Text = shared.at(size_t(c.child("v").text().as_int()));
                else
                    cell.Number = c.child("v").text().as_double();
                // A cell without a style attribute reads as 0, which is the first entry of
                // cellXfs.
                const size_t style = size_t(c.attribute("s").as_int());
                if (style < xfs.size()) {
                    const pugi::xml_node xf = xfs[style];
                    const size_t b = size_t(xf.attribute("borderId").as_int());
                    if (b < borders.size()) {
                        const pugi::xml_node left = borders[b].child("left");
                        cell.Border = std::string(left.attribute("style").value()) == "thin" &&
                                      std::string(borders[b].child("bottom").attribute("style").value()) == "thin";
                    }
                    cell.HAlign = xf.child("alignment").attribute("horizontal").value();
                    cell.VAlign = xf.child("alignment").attribute("vertical").value();
                }
                sheet.Cells[c.attribute("r").value()] = cell;
            }
        for (pugi::xml_node m : root.child("mergeCells").children("mergeCell"))
            sheet.Merges.push_back(m.attribute("ref").value());
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

// Gives each test a fresh temporary folder, a small table with every kind of content the exporters
// place (header pairs, caption, cells, footer) and access to the active specification settings.
class SpecifExports : public DrawingsTest
{
protected:
    // Returns a reference into the active parameter set, so what a test changes here is what the
    // exporters work with. There must be an active set with a Specif.
    TCrDrawingParSpecif &Specif() { return *Params().ActiveSet()->Specif; }

    // A GOST-like table: a header row and two rows, one with a band code.
    static std::unique_ptr<TSpecificTable> Table(const QString &Subject = QStringLiteral("ЛДСП белый"))
    {
        auto t = std::make_unique<TSpecificTable>(3, 3);
        // The band code "L$1$L$1$" tells the formats apart: text files hold it as "L1L1", while
        // the workbook keeps it as it stands.
        const char *cells[3][3] = {{"Поз.", "Наименование", "Кол-во"}, {"1", "Полка", "L$1$L$1$"}, {"2", "Дно", "4"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                t->SetCells(c, r, QString::fromUtf8(cells[r][c]));
        t->AddCaptionLine(QStringLiteral("Спецификация на ") + Subject);
        t->AddHeaderLine(QStringLiteral("Заказ"), QStringLiteral("123"));
        t->AddHeaderLine(QStringLiteral("Изделие"), QStringLiteral("Шкаф"));
        t->AddFooterLine(QStringLiteral("1 - Кромка(2мм)"));
        // Becomes the sheet name in a workbook with a sheet per table.
        t->TableName = QStringLiteral("Панели");
        return t;
    }

    // Removed with everything in it when the fixture is destroyed, so no test meets files of
    // another.
    QTemporaryDir FDir;
    QString File(const char *Name) const { return FDir.filePath(QString::fromUtf8(Name)); }
};

} // namespace

TEST_F(SpecifExports, SpcFilesNewAndAppended)
{
    Specif().AddGOSTMater = false;
    auto t = Table();
    const QString spc = File("out/a.spc");   // the folder is made
    TTableSpecifExport::SaveToSPC(*t, spc, false);
    TTableSpecifExport::SaveToSPC(*t, spc, true);
    const QStringList rows{"1\tПолка\tL1L1", "2\tДно\t4"};
    // The title line stands once although the table was saved twice, and neither the headings
    // "Поз.", "Наименование", "Кол-во" nor the caption are written.
    const QStringList both = QStringList{"*Таблица Vorta v60*"} + rows + rows;
    EXPECT_EQ(SxeLines(spc), both);
    // Readable on this system as it stands.
    EXPECT_TRUE(SxeRead(spc).contains(QStringLiteral("Полка").toUtf8()));

    // Appending to a file that is not there yet: no title line.
    const QString fresh = File("b.spc");
    TTableSpecifExport::SaveToSPC(*t, fresh, true);
    EXPECT_EQ(SxeLines(fresh), rows);

    // The GOST section line of a material, then three empty lines.
    Specif().AddGOSTMater = true;
    // Saving without appending replaces the file: the rows of the previous call are not in the
    // expected list.
    TTableSpecifExport::SaveToSPC(*t, fresh, false);
    // The section line holds the bare material, although the table carries it only inside the
    // caption "Спецификация на ЛДСП белый".
    const QStringList gost = QStringList{"*Таблица Vorta v60*", "\t\t\t\tЛДСП белый\t\t"} + rows +
                             QStringList{"", "", ""};
    EXPECT_EQ(SxeLines(fresh), gost);
}

TEST_F(SpecifExports, TwoTablesInOneTextFileWithTheSeparator)
{
    auto t = Table();
    auto u = Table(QStringLiteral("МДФ"));
    // Without a footer the two empty lines around it remain, which is the only difference in
    // layout between the lists below.
    u->Footer.clear();
    const QString txt = File("spec.txt");
    TTableSpecifExport::SaveToTXT(*t, nullptr, QStringLiteral("-----"), false, txt);
    TTableSpecifExport::SaveToTXT(*u, nullptr, QStringLiteral("-----"), true, txt);
    // The caption whole, as the sheet shows it.
    const QStringList one{"Заказ\t123", "Изделие\tШкаф", "Спецификация на ЛДСП белый", "Поз.\tНаименование\tКол-во",
                          "1\tПолка\tL1L1", "2\tДно\t4", "", "1 - Кромка(2мм)", "", "-----", ""};
    const QStringList two{"Заказ\t123", "Изделие\tШкаф", "Спецификация на МДФ", "Поз.\tНаименование\tКол-во",
                          "1\tПолка\tL1L1", "2\tДно\t4", "", "", "-----", ""};
    EXPECT_EQ(SxeLines(txt), one + two);

    // A file written earlier keeps its encoding when appended to, the new
    // lines in it too; text that is no valid UTF-8 is Windows-1251.
    struct Case
    {
        const char *Name;
        // Bytes the file must still start with after appending. Empty for the first two cases,
        // where startsWith is then true for any content and the encoding check does the work.
        QByteArray Mark;
        TTextEncoding Encoding;
    };
    const Case cases[] = {
        {"cp1251.txt", {}, TTextEncoding::Ansi},
        {"utf8.txt", {}, TTextEncoding::Utf8},
        {"utf8bom.txt", "\xEF\xBB\xBF", TTextEncoding::Utf8Bom},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = File(c.Name);
        {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The existing line is Cyrillic on purpose: plain ASCII has the same bytes in
            // Windows-1251 and UTF-8, so the first two cases could not be told apart.
            f.write(EncodeText(QStringLiteral("Начало\r\n"), c.Encoding));
        }
        TTableSpecifExport::SaveToTXT(*u, nullptr, QString(), true, name);
        const QByteArray bytes = SxeRead(name);
        EXPECT_TRUE(bytes.startsWith(c.Mark));
        TTextEncoding read;
        const QStringList lines = DecodeText(bytes, read).split(QStringLiteral("\r\n"));
        // The whole file is decoded at once, so table lines added in another encoding would show
        // up here or as garbled text in the next check.
        EXPECT_EQ(read, c.Encoding);
        EXPECT_EQ(lines.mid(0, 4), (QStringList{"Начало", "Заказ\t123", "Изделие\tШкаф", "Спецификация на МДФ"}));
    }

    // The name part of the file loses the characters no file name may hold.
    TTableSpecifExport::SaveToTXT(*u, nullptr, QString(), false, File("a:b?.txt"));
    EXPECT_TRUE(QFile::exists(File("a_b_.txt")));
}

TEST_F(SpecifExports, DbaseFieldsTakeTheirValuesByColumnKind)
{
    // A reference into the settings; the visibility set here is what both FillTable and SaveToDBF
    // work with.
    TOutInfoFormat &cols = Specif().OutInfoFormatPanel;
    for (int i = 0; i < cols.Count(); ++i) {
        TOutInfoFormatItem *item = cols.Item(i);
        item->Visible = item->Column == octPosition || item->Column == octMaterial || item->Column == octCount ||
                        item->Column == octZagotovka || item->Column == octOblicovkaL1 ||
                        item->Column == octPlasticBottomArt || item->Column == ctUserProperty3;
        // The panel below gets no material, so this column is empty and is left out of the filled
        // table.
        item->isHideEmpty = item->Column == octMaterial;
    }
    TSpecifObjList rows;
    auto p = std::make_unique<TSpecifPanel>();
    p->Position = QStringLiteral("1");
    p->Count = 3;
    // The quarter shows the rounding: 600.25 is expected back as 600.3, one decimal, although the
    // field has room for two.
    p->GabRaspilWidth = 600.25;
    p->GabRaspilHeight = 400;
    // Two bands on the same side of the panel share one field, their signs joined in this order as
    // "=;#".
    for (const char *sign : {"=", "#"}) {
        auto b = std::make_unique<TSpecifButt>();
        b->SetSign(QString::fromUtf8(sign));
        b->OnSide = true;
        p->ButtsTop.Add(std::move(b));
    }
    rows.Add(std::move(p));
    TSpecificTable t;
    TTableSpecifExport::FillTable(t, rows, ffDBF, cols, false);
    // The empty material column went; the size pair is two columns.
    ASSERT_EQ(t.RowCount(), 3);
    // Seven columns are visible; the hidden material takes one away and the length and width pair
    // adds one: 7 - 1 + 1 = 7.
    ASSERT_EQ(t.ColCount(), 7);

    const QString dbf = File("spec.dbf");
    TTableSpecifExport::SaveToDBF(t, nullptr, false, dbf);
    TTableSpecifExport::SaveToDBF(t, nullptr, true, dbf);   // a second record appended

    // The header as the file holds it: field names, types, lengths, decimals.
    const QByteArray bytes = SxeRead(dbf);
    ASSERT_GT(bytes.size(), 32);
    // Bytes 8 and 9 of a dBase header hold its length, low byte first.
    const int headerLen = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    struct TField
    {
        QString Name;
        char Tip;
        int Len, Dec;
        // Lets EXPECT_EQ compare whole vectors of fields.
        bool operator==(const TField &) const = default;
    };
    std::vector<TField> fields;
    // Field descriptors are 32 bytes each, follow a fixed part of 32 bytes and end at a carriage
    // return.
    for (int at = 32; at + 32 <= headerLen && bytes[at] != '\r'; at += 32)
        fields.push_back({QString::fromLatin1(bytes.mid(at, 11).constData()), bytes[at + 11],
                          uint8_t(bytes[at + 16]), uint8_t(bytes[at + 17])});
    // There are eight fields for seven table columns: MATERIAL keeps its field even though its
    // column was left out, and reads back as an empty text below. This keeps the record layout
    // independent of the data.
    EXPECT_EQ(fields, (std::vector<TField>{{"POZ", 'C', 80, 0},
                                           {"MATERIAL", 'C', 80, 0},
                                           {"COUNT", 'N', 20, 0},
                                           {"LENGTHZ", 'N', 20, 2},
                                           {"WIDTHZ", 'N', 20, 2},
                                           {"KROMKAL1", 'C', 80, 0},
                                           {"PLASTICBOTT", 'C', 80, 0},
                                           {"USERPROPER3", 'C', 80, 0}}));
    // Must differ from PLASTICBOTT, the field of the article column. Both names are cut to fit 11
    // characters, and a plain cut would make them equal.
    EXPECT_EQ(TTableSpecifExport::DbfFieldName(octPlasticBottom, 0, false), QStringLiteral("PLASTICBOTM"));

    TDbfIII db;
    ASSERT_TRUE(db.LoadFromFile(dbf));
    ASSERT_EQ(db.Count(), 2);
    // Records count from 1. The appended one holds the same values as the first.
    for (int rec = 1; rec <= 2; ++rec) {
        EXPECT_EQ(db.ReadFieldSym("POZ", rec, true), QStringLiteral("1"));
        EXPECT_EQ(db.ReadFieldNum("COUNT", rec), 3);
        EXPECT_DOUBLE_EQ(db.ReadFieldNum("LENGTHZ", rec), 600.3);
        EXPECT_DOUBLE_EQ(db.ReadFieldNum("WIDTHZ", rec), 400);
        EXPECT_EQ(db.ReadFieldSym("KROMKAL1", rec, true), QStringLiteral("=;#"));
        EXPECT_EQ(db.ReadFieldSym("MATERIAL", rec, true), QString());
    }

    // A table filled otherwise: fields in column order, -1 for what is no number.
    TSpecificTable hand(3, 2);
    // Row 0 is left for headings; only row 1 becomes a record, hence the count of 1 below.
    hand.SetCells(0, 1, QStringLiteral("7"));
    hand.SetCells(1, 1, QStringLiteral("Полка"));
    hand.SetCells(2, 1, QStringLiteral("много"));
    // Exactly three columns are made visible to match the table's three, since the fields take its
    // columns in order.
    for (int i = 0; i < cols.Count(); ++i)
        cols.Item(i)->Visible = cols.Item(i)->Column == octPosition || cols.Item(i)->Column == octName ||
                                cols.Item(i)->Column == octCount;
    const QString other = File("hand.dbf");
    TTableSpecifExport::SaveToDBF(hand, nullptr, false, other);
    TDbfIII db2;
    ASSERT_TRUE(db2.LoadFromFile(other));
    ASSERT_EQ(db2.Count(), 1);
    EXPECT_EQ(db2.ReadFieldSym("NAME", 1, true), QStringLiteral("Полка"));
    EXPECT_EQ(db2.ReadFieldNum("COUNT", 1), -1);
}

TEST_F(SpecifExports, WorkbookSheetsCellsMergesAndBorders)
{
    auto t = Table();
    // Looks partly like a number but must stay text, unlike "1.5" set next, which must become one.
    t->SetCells(1, 2, QStringLiteral("10X20"));
    t->SetCells(0, 2, QStringLiteral("1.5"));
    // The arguments give first column, first row, last column, last row. Table row 0 is sheet row
    // 4, so this merge comes out as A4:B4.
    t->MergeCells(0, 0, 1, 0, 0);   // two columns: merged
    // Column 2, rows 1 to 2, would be C5:C6. No such merge is expected: C5 ends up blank and its
    // "L$1$L$1$" takes the place of the "4" in C6.
    t->MergeCells(2, 1, 2, 2, 0);   // one column: its text moves down
    auto small = std::make_unique<TSpecificTable>(2, 1);
    small->SetCells(0, 0, QStringLiteral("А"));
    small->AddCaptionLine(QStringLiteral("Узкая"));
    small->TableName = QStringLiteral("Очень длинное имя листа, длиннее тридцати одного знака: да");

    // An existing file of that name is replaced.
    const QString name = QStringLiteral("Проект");
    TSaveToXLS xls(name, FDir.path());
    EXPECT_EQ(xls.FileName, FDir.filePath(QStringLiteral("Проект.xlsx")));
    {
        QFile f(xls.FileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    xls.Save(*t);
    // The same object gathers the tables: after this call the file holds both sheets.
    xls.Save(*small);
    const auto book = SxeWorkbook(xls.FileName);
    ASSERT_EQ(book.size(), 2u);
    // Each sheet named as its table, without a number of its own.
    EXPECT_EQ(book[0].Name, QStringLiteral("Панели"));
    // Cut to 31 characters, the longest sheet name Excel accepts.
    EXPECT_EQ(book[1].Name, QStringLiteral("Очень длинное имя листа, длинне"));
    EXPECT_EQ(book[1].Name.size(), 31);

    const TSxeSheet &s = book[0];
    // Header pairs, the caption, the table from row 4, the footer.
    EXPECT_EQ(s.Cells.at("A1").Text, QStringLiteral("Заказ"));
    EXPECT_EQ(s.Cells.at("B1").Text, QStringLiteral("123"));
    EXPECT_EQ(s.Cells.at("B1").HAlign, "left");
    EXPECT_EQ(s.Cells.at("B1").VAlign, "center");
    EXPECT_EQ(s.Cells.at("A3").Text, QStringLiteral("Спецификация на ЛДСП белый"));
    EXPECT_EQ(s.Cells.at("A4").Text, QStringLiteral("Поз."));
    EXPECT_TRUE(s.Cells.at("A4").Border);
    EXPECT_EQ(s.Cells.at("A4").HAlign, "center");
    // The cell was set as the text "1"; texts that read as numbers are stored as numbers, so that
    // a spreadsheet can calculate with them.
    EXPECT_EQ(s.Cells.at("A5").Type, "n");
    EXPECT_EQ(s.Cells.at("A5").Number, 1);
    EXPECT_EQ(s.Cells.at("A6").Number, 1.5);
    EXPECT_EQ(s.Cells.at("B6").Type, "s");
    EXPECT_EQ(s.Cells.at("B6").Text, QStringLiteral("10X20"));
    EXPECT_EQ(s.Cells.at("C5").Type, "blank");
    EXPECT_EQ(s.Cells.at("C6").Text, QStringLiteral("L$1$L$1$"));
    EXPECT_TRUE(s.Cells.at("C6").Border);
    EXPECT_EQ(s.Cells.at("A7").Text, QStringLiteral("1 - Кромка(2мм)"));
    // Values of the header pairs span B to D, caption and footer A to D. The table has only three
    // columns, so these spans reach one column past it.
    const std::vector<std::string> merges{"B1:D1", "B2:D2", "A3:D3", "A4:B4", "A7:D7"};
    EXPECT_EQ(s.Merges, merges);
    // A two-column table still merges its caption over four columns.
    EXPECT_EQ(book[1].Merges, std::vector<std::string>{"A1:D1"});

    // A name met again is told apart by the sheet's number, within 31 characters.
    xls.Save(*t);
    xls.Save(*small);
    const auto more = SxeWorkbook(xls.FileName);
    ASSERT_EQ(more.size(), 4u);
    // The number is the sheet's place in the workbook, not a count of repeats: this is the second
    // "Панели" but the third sheet.
    EXPECT_EQ(more[2].Name, QStringLiteral("Панели (3)"));
    // The name is cut further to make room for the suffix: 27 characters and the four of " (4)"
    // make 31.
    EXPECT_EQ(more[3].Name, QStringLiteral("Очень длинное имя листа, дл (4)"));
    EXPECT_EQ(more[3].Name.size(), 31);
}

TEST_F(SpecifExports, WorkbookOnOneSheetAndAfterAFailure)
{
    // Tables now follow one another on a single sheet, which takes the file's name instead of the
    // table's.
    Specif().OutPutXLSinOneSheet = true;
    auto t = Table();
    TSaveToXLS xls(QStringLiteral("Заказ 5"), FDir.path());
    xls.Save(*t);
    xls.Save(*t);
    const auto book = SxeWorkbook(xls.FileName);
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].Name, QStringLiteral("Заказ 5"));
    // Seven rows per table, one empty row between.
    EXPECT_EQ(book[0].Cells.at("A9").Text, QStringLiteral("Заказ"));
    EXPECT_EQ(book[0].Cells.count("A8"), 0u);
    // Each table counts its seven rows and one empty row after it: 2 * (7 + 1) = 16.
    EXPECT_EQ(xls.CountRow, 16);

    // A folder that cannot be made: one message, then nothing.
    {
        // An ordinary file takes the name "plain", so a folder "plain/sub" cannot be created
        // beneath it.
        QFile f(File("plain"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Must exist before the failing save, so that the message lands in Texts.
    TBoxRecorder boxes;
    TSaveToXLS bad(QStringLiteral("x"), File("plain/sub"));
    bad.Save(*t);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Ошибка записи файла ") + bad.FileName + QStringLiteral(": ")));
    EXPECT_TRUE(bad.IsError);
    // With IsError set, a further save adds no message; otherwise an export of many tables would
    // repeat it for each one.
    bad.Save(*t);
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_FALSE(QFile::exists(bad.FileName));
}

TEST_F(SpecifExports, TextAndDbaseFilesIntoTheDrawingsLibrary)
{
    auto t = Table();
    ILibraryPtr lib = GetLibManager().CreateLibrary(File("drawings.qyn"));
    lib->CreateDirectory(QStringLiteral("Заказ"));
    // The exporters get only a disk path, so the folder inside the library comes from this active
    // path.
    lib->SetActivePath(QStringLiteral("Заказ"));
    TCreateDrawingsParamsSet &set = *Params().ActiveSet();
    // Stays on for all three cases; only TxtSaveMode varies where the files go.
    set.SaveToLibrary = true;
    const struct
    {
        TTxtSaveMode Mode;
        bool InLibrary, OnDisk;
    } cases[] = {{txtsmToLibrary, true, false}, {txtsmToAll, true, true}, {txtsmToDisk, false, true}};
    int n = 0;
    for (const auto &c : cases) {
        set.TxtSaveMode = c.Mode;
        // A new name for each case, so that a file left by an earlier case cannot pass for one of
        // this case.
        const QString base = QStringLiteral("spec%1").arg(++n);
        const QString txt = FDir.filePath(base + QStringLiteral(".txt"));
        const QString dbf = FDir.filePath(base + QStringLiteral(".dbf"));
        TTableSpecifExport::SaveToTXT(*t, lib.get(), QString(), false, txt);
        TTableSpecifExport::SaveToDBF(*t, lib.get(), false, dbf);
        EXPECT_EQ(QFile::exists(txt), c.OnDisk) << n;
        EXPECT_EQ(QFile::exists(dbf), c.OnDisk);
        const QString inner = QStringLiteral("Заказ\\") + base;
        // Fatal, because the code below opens this entry and uses its stream.
        ASSERT_EQ(lib->FileExists(inner + QStringLiteral(".txt")), c.InLibrary) << n;
        EXPECT_EQ(lib->FileExists(inner + QStringLiteral(".dbf")), c.InLibrary);
        if (!c.InLibrary)
            continue;
        // The library's text is the bytes a disk file gets.
        std::unique_ptr<TLibStream> s = lib->GetFileStream(inner + QStringLiteral(".txt"), 0);
        // Sized from the stream, so that one read takes the whole entry.
        QByteArray bytes(qsizetype(s->Size()), '\0');
        s->ReadBuffer(bytes.data(), bytes.size());
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.mid(0, 3), (QStringList{"Заказ\t123", "Изделие\tШкаф", "Спецификация на ЛДСП белый"}));
    }
}
