// Costing answers and the extended specification workbook of the product
// export (the export document itself: DrawingsSpecificPartnerSoftExport.cpp).
#include "drawings/DrawingsSpecificPartnerSoft.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace drawings {

// ---------------------------------------------------------------------------
// Number texts

QString PSFormatMeasure(double Value)
{
    // Infinity and NaN have no decimal text, so both are written as "0".
    if (!std::isfinite(Value))
        return QStringLiteral("0");
    // QByteArray::number ignores the locale, so the mark is a point. The value is rounded to three
    // decimals first and stripped afterwards: 12.5 becomes "12.500" and then "12.5". For 1200 the
    // loop stops at the point in "1200.", so the zeros of the whole part survive and only the
    // point is cut.
    QByteArray text = QByteArray::number(Value, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    // A small negative value rounds to a signed zero: -0.0004 gives "-0.000", which is stripped to
    // "-0".
    if (text == "-0")
        text = "0";
    return QString::fromLatin1(text);
}

// Works on the text alone. Nothing is parsed or checked, so a text that is no number passes
// through with only its commas changed.
QString PSNormalizeCount(const QString &Value)
{
    QString s = Value;
    s.replace(QChar(','), QChar('.'));
    return s;
}

namespace {

void PsxWriteText(TXmlNode Node, QByteArrayView Name, const QString &Value)
{
    Node.NodeNew(Name).SetValueAsString(Value);
}

// The number's text follows the settings of the document that owns Node, unlike PSFormatMeasure,
// which fixes three decimals itself.
void PsxWriteFloat(TXmlNode Node, QByteArrayView Name, double Value)
{
    Node.NodeNew(Name).SetValueAsFloat(Value);
}

} // namespace

// ---------------------------------------------------------------------------
// Materials and operations

namespace {

// One pass over a value node's children: each value is the text of the first
// child of its name (as FindNode would find it), read as a string or a number.
struct TPsxField
{
    const char *Name;
    // One of the three targets is set per entry; PsxReadFields tries them in this order. They
    // point into the object being loaded, which has to outlive the read.
    QString *Text;
    double *Number;
    int32_t *Integer;
};

// Tries a quick parse that does not depend on the locale, and leaves whatever it can't take whole
// to ValueAsFloat, whose default here is 0.
double PsxNumber(const pugi::xml_node &N)
{
    const char *t = N.text().get();
    const size_t len = std::strlen(t);
    // The plain case read at once: a point or a comma as the decimal mark.
    if (len > 0 && len < 64) {
        // No terminating zero is needed: from_chars gets the end of the text as a pointer. Texts
        // of 64 characters or more skip this buffer.
        char buf[64];
        std::memcpy(buf, t, len);
        for (size_t i = 0; i < len; ++i)
            if (buf[i] == ',')
                buf[i] = '.';
        double v = 0;
        const auto r = std::from_chars(buf, buf + len, v);
        // The whole text must be consumed: "12 x" stops after 12 and goes to the fallback.
        // from_chars also accepts "inf" and "nan", hence the test for a finite value.
        if (r.ec == std::errc() && r.ptr == buf + len && std::isfinite(v))
            return v;
    }
    return TXmlNode::FromHandle(N).ValueAsFloat(0);
}

// Walks the children once and looks each name up in the table. A field whose child is absent keeps
// its value, so callers reset the object first. The table may hold at most 64 entries, one bit of
// the mask each.
void PsxReadFields(const TXmlNode &Node, TPsxField *Fields, size_t Count)
{
    uint64_t seen = 0;
    for (pugi::xml_node c = Node.Handle().first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char *name = c.name();
        for (size_t i = 0; i < Count; ++i) {
            // A field already filled is passed over, so a second child of the same name changes
            // nothing, even when the first one was empty.
            if ((seen >> i) & 1u || std::strcmp(name, Fields[i].Name) != 0)
                continue;
            seen |= uint64_t(1) << i;
            const TPsxField &f = Fields[i];
            if (f.Text)
                *f.Text = QString::fromUtf8(c.text().get());
            else if (f.Number)
                *f.Number = PsxNumber(c);
            else if (f.Integer)
                *f.Integer = TXmlNode::FromHandle(c, Node.Document()).ValueAsInteger(0);
            break;
        }
    }
}

} // namespace

// The reset to defaults comes first because PsxReadFields leaves absent fields alone; without it a
// reused object would keep values of an earlier answer. It also clears isPanel and Thickness,
// which no child sets.
void TPSDataExchangeMaterial::LoadFrom(const TXmlNode &Node)
{
    *this = TPSDataExchangeMaterial();
    TPsxField fields[] = {
        {"ID", nullptr, nullptr, &ID},
        {"Наименование", &Name, nullptr, nullptr},
        {"Код", &Code, nullptr, nullptr},
        {"Тип", &MatType, nullptr, nullptr},
        {"Количество", &CountStr, nullptr, nullptr},
        {"ЕдИзм", &EdIzm, nullptr, nullptr},
        {"Длина", nullptr, &Length, nullptr},
        {"Ширина", nullptr, &Width, nullptr},
        {"Цена", nullptr, &Price, nullptr},
        {"Стоимость", nullptr, &Cost, nullptr},
        {"Коэффициент", nullptr, &Coef, nullptr},
        {"СпособОкругления", &ModeRound, nullptr, nullptr},
        {"ВеличинаОкругления", nullptr, &ValueRound, nullptr},
        {"Класс", &ClassM, nullptr, nullptr},
        {"SyncID", &Sync_External, nullptr, nullptr},
        {"Примечание", &Note, nullptr, nullptr},
    };
    PsxReadFields(Node, fields, std::size(fields));
}

// Prices, costs and the coefficient are written as floats under the document's settings, while the
// thickness goes through PSFormatMeasure. The thickness appears only after the exporter has set
// isPanel on its copy of the material.
void TPSDataExchangeMaterial::WriteTo(TXmlNode Node) const
{
    PsxWriteText(Node, "ID", QString::number(ID));
    PsxWriteText(Node, "Наименование", Name);
    PsxWriteText(Node, "Код", Code);
    PsxWriteText(Node, "Тип", MatType);
    // The stored text may carry a decimal comma; "2,5" leaves as "2.5" while CountStr itself stays
    // as received.
    PsxWriteText(Node, "Количество", PSNormalizeCount(CountStr));
    PsxWriteText(Node, "ЕдИзм", EdIzm);
    PsxWriteFloat(Node, "Цена", Price);
    PsxWriteFloat(Node, "Стоимость", Cost);
    PsxWriteFloat(Node, "Коэффициент", Coef);
    if (isPanel)
        PsxWriteText(Node, "Толщина", PSFormatMeasure(Thickness));
    PsxWriteText(Node, "СпособОкругления", ModeRound);
    PsxWriteFloat(Node, "ВеличинаОкругления", ValueRound);
    PsxWriteText(Node, "Класс", ClassM);
    PsxWriteText(Node, "SyncID", Sync_External);
    PsxWriteText(Node, "Примечание", Note);
}

TPSDataExchangeMaterial &TPSDataExchangeMaterials::Add()
{
    // Each item has its own allocation, so a returned reference stays valid while the list grows,
    // until Clear.
    FItems.push_back(std::make_unique<TPSDataExchangeMaterial>());
    return *FItems.back();
}

void TPSDataExchangeMaterials::LoadFrom(const TXmlNode &Node)
{
    // The old items go first, so loading replaces the list instead of appending to it.
    Clear();
    for (TXmlNode child : Node)
        Add().LoadFrom(child);
}

void TPSDataExchangeMaterials::WriteTo(TXmlNode Node) const
{
    const QByteArrayView name = FIsAttend ? QByteArrayView("СопутствующийМатериал") : QByteArrayView("Материал");
    for (const auto &m : FItems)
        m->WriteTo(Node.NodeNew(name));
}

// Like a material, an operation is reset before reading so that nothing of an earlier load remains
// in fields the node does not have.
void TPSDataExchangeOper::LoadFrom(const TXmlNode &Node)
{
    *this = TPSDataExchangeOper();
    TPsxField fields[] = {
        {"Наименование", &Name, nullptr, nullptr},
        {"Код", &Code, nullptr, nullptr},
        {"Количество", &CountStr, nullptr, nullptr},
        {"ЕдИзм", &EdIzm, nullptr, nullptr},
        {"Цена", nullptr, &Price, nullptr},
        {"Стоимость", nullptr, &Cost, nullptr},
        {"Трудоемкость", nullptr, &Labor, nullptr},
        {"СпособОкругления", &ModeRound, nullptr, nullptr},
        {"ВеличинаОкругления", nullptr, &ValueRound, nullptr},
        {"Класс", &ClassO, nullptr, nullptr},
        {"SyncID", &Sync_External, nullptr, nullptr},
        {"Примечание", &Note, nullptr, nullptr},
    };
    PsxReadFields(Node, fields, std::size(fields));
}

void TPSDataExchangeOper::WriteTo(TXmlNode Node) const
{
    PsxWriteText(Node, "Наименование", Name);
    PsxWriteText(Node, "Код", Code);
    PsxWriteText(Node, "Количество", PSNormalizeCount(CountStr));
    PsxWriteText(Node, "ЕдИзм", EdIzm);
    // Unlike a material's, these three values are fixed at three decimals: a price of 0.12345 is
    // written as "0.123".
    PsxWriteText(Node, "Цена", PSFormatMeasure(Price));
    PsxWriteText(Node, "Стоимость", PSFormatMeasure(Cost));
    PsxWriteText(Node, "Трудоемкость", PSFormatMeasure(Labor));
    PsxWriteText(Node, "СпособОкругления", ModeRound);
    PsxWriteFloat(Node, "ВеличинаОкругления", ValueRound);
    PsxWriteText(Node, "Класс", ClassO);
    PsxWriteText(Node, "SyncID", Sync_External);
    PsxWriteText(Node, "Примечание", Note);
}

TPSDataExchangeOper &TPSDataExchangeOpers::Add()
{
    // As with materials, the separate allocation keeps earlier references valid when the vector
    // moves its pointers.
    FItems.push_back(std::make_unique<TPSDataExchangeOper>());
    return *FItems.back();
}

void TPSDataExchangeOpers::LoadFrom(const TXmlNode &Node)
{
    Clear();
    for (TXmlNode child : Node)
        Add().LoadFrom(child);
}

void TPSDataExchangeOpers::WriteTo(TXmlNode Node, QByteArrayView ChildName) const
{
    for (const auto &o : FItems)
        o->WriteTo(Node.NodeNew(ChildName));
}

// ---------------------------------------------------------------------------
// The answer

void TPSDataExchange::LoadFromString(const QString &Value)
{
    // The early return lets a fresh object stand for an empty answer: no materials, no operations,
    // an empty price.
    if (Value.isEmpty())
        return;
    TNativeXml doc("PSDataExchange");
    // Parsing is finished before a list is touched, so a text that can't be parsed raises its
    // error while the old contents are still whole.
    doc.LoadFromBytes(Value.toUtf8());
    TXmlNode root = doc.Root();
    FMaterials.LoadFrom(root.FindNode("Materials"));
    FOpers.LoadFrom(root.FindNode("Opers"));
    FAttendMaterials.LoadFrom(root.FindNode("AttendMaterials"));
    FPrice = root.ReadString("Price");
}

// Uses the node names LoadFromString looks for, so the result can be read back. Length and width
// of materials don't survive that round trip, since WriteTo leaves them out.
QString TPSDataExchange::WriteToString() const
{
    TNativeXml doc("PSDataExchange");
    doc.SetWriteOnDefault(true);
    doc.SetFloatNoExponent(true);
    TXmlNode root = doc.Root();
    FMaterials.WriteTo(root.NodeNew("Materials"));
    FOpers.WriteTo(root.NodeNew("Opers"));
    FAttendMaterials.WriteTo(root.NodeNew("AttendMaterials"));
    root.NodeNew("Price").SetValueAsString(FPrice);
    return QString::fromUtf8(doc.SaveToBytes());
}

// ---------------------------------------------------------------------------
// The workbook

namespace {

// The texts compared with this result are the ones the exporter writes from ObjectTypeName; a type
// renamed there must be renamed here too.
QString PsxType(const TXmlNode &Node)
{
    return Node.ReadString("ТипОбъекта");
}

// Block-like containers whose elements' materials count as their own.
// Layers count as well: parts in a layer are parts of the product.
bool PsxIsBlockLike(const QString &Type)
{
    // "Полуфабрикат" is not in this list: the callers test for it separately, because a
    // semi-finished product gets a section of its own.
    return Type == QStringLiteral("Блок") || Type == QStringLiteral("Составная фурнитура")
        || Type == QStringLiteral("Слой");
}

const QString PsxSemiFinished = QStringLiteral("Полуфабрикат");

// A section: materials summed by name in the order first met.
struct TPsxSection
{
    std::vector<TXmlMaterial> Items;
    // Maps a name to its position in Items. Items is only ever appended to, so stored positions
    // stay right.
    QHash<QString, int> Index;

    // The name alone decides what is merged. The first occurrence sets the unit and the price,
    // later ones add only their quantity: 2 and then 3 of one name give a single row of 5.
    void AddMaterial(const TXmlNode &Node)
    {
        const QString name = Node.ReadString("Наименование");
        if (name.isEmpty())
            return;
        const double count = Node.ReadFloat("Количество", 0);
        auto it = Index.constFind(name);
        if (it != Index.constEnd()) {
            Items[size_t(*it)].Count += count;
            return;
        }
        Index.insert(name, int(Items.size()));
        Items.push_back({name, count, Node.ReadString("ЕдИзм"), Node.ReadFloat("Цена", 0)});
    }
    void AddChildren(const TXmlNode &List)
    {
        for (TXmlNode m : List)
            AddMaterial(m);
    }
    // Takes a plain element's main and attendant materials, and descends into block-like
    // containers. Quantities are added as they stand in the document; the element's own
    // "Количество" is not multiplied in.
    void AddElementMaterials(const TXmlNode &Element, int Depth)
    {
        const QString type = PsxType(Element);
        // Skipped here because PsxCollectSemiFinished finds the same node and WriteSection gives
        // it its own section; adding it here would count its materials twice.
        if (type == PsxSemiFinished)
            return;
        if (PsxIsBlockLike(type)) {
            // Bounds the recursion. WriteContainer refuses to write containers nested beyond 256
            // levels, so its documents stay within this limit.
            if (Depth > 256)
                return;
            for (TXmlNode c : Element.FindNode("СписокЭлементов"))
                AddElementMaterials(c, Depth + 1);
            return;
        }
        if (TXmlNode main = Element.FindNode("ОсновнойМатериал"))
            AddMaterial(main);
        AddChildren(Element.FindNode("СопутствующиеМатериалы"));
    }
    // Computed from the rows as they are now, so it has to be called after the last material was
    // added.
    double Total() const
    {
        double sum = 0;
        for (const TXmlMaterial &m : Items)
            sum += m.Price * m.Count;
        return sum;
    }
};

// Looks through block-like containers but does not enter a semi-finished product it has found: the
// WriteSection call for that product collects the ones nested inside it.
void PsxCollectSemiFinished(const TXmlNode &List, std::vector<TXmlNode> &Found, int Depth)
{
    if (Depth > 256)
        return;
    for (TXmlNode c : List) {
        const QString type = PsxType(c);
        if (type == PsxSemiFinished)
            Found.push_back(c);
        else if (PsxIsBlockLike(type))
            PsxCollectSemiFinished(c.FindNode("СписокЭлементов"), Found, Depth + 1);
    }
}

} // namespace

// Writes one section and then, by recursion, a section for each semi-finished product below it.
// Materials are summed completely before the first row is pushed, because the heading carries
// their total.
void TSpecificXMLtoXLS::WriteSection(const TXmlNode &X, bool IsModel)
{
    const QString name = X.ReadString("Наименование");
    const TXmlNode list = X.FindNode("СписокЭлементов");
    TPsxSection section;
    for (TXmlNode c : list) {
        // An element named like its own section gives only its attendant materials; its main
        // material is left out. The type is tested first so that a semi-finished product sharing
        // the section's name still goes to AddElementMaterials, which skips it.
        if (PsxType(c) == PsxSemiFinished || c.ReadString("Наименование") != name)
            section.AddElementMaterials(c, 0);
        else
            section.AddChildren(c.FindNode("СопутствующиеМатериалы"));
    }
    // The model gets no heading row; its name stands in the workbook's header as ProductName.
    if (!IsModel) {
        TSpecificXLSRow heading;
        heading.Kind = TSpecificXLSRow::rkHeading;
        heading.Name = name;
        heading.Count = X.ReadInteger("Количество", 0);
        // The total covers this section's own materials. Nested semi-finished products show theirs
        // under their own headings.
        heading.Cost = section.Total();
        Rows.push_back(heading);
    }
    for (const TXmlMaterial &m : section.Items)
        Rows.push_back({TSpecificXLSRow::rkMaterial, m.Name, m.Count, m.UnitsOfMeasurement, m.Price, m.Price * m.Count});
    // Collected after the own rows are out, so nested sections follow their parent in the order of
    // the document.
    std::vector<TXmlNode> semi;
    PsxCollectSemiFinished(list, semi, 0);
    for (const TXmlNode &s : semi)
        WriteSection(s, false);
}

void TSpecificXMLtoXLS::Fill(const TXmlNode &Root)
{
    // Lets one object be filled again without keeping rows of the previous document.
    Rows.clear();
    const TXmlNode product = Root.FindNode("Изделие");
    ProductName = product.ReadString("Наименование");
    WriteSection(product, true);
    TPsxSection hand;
    hand.AddChildren(product.FindNode("ДобавленоВручную").FindNode("Материалы"));
    // The heading appears only when there are hand-added materials. Its Count stays 0, which Write
    // takes as "leave the quantity cell blank".
    if (!hand.Items.empty()) {
        TSpecificXLSRow heading;
        heading.Kind = TSpecificXLSRow::rkHeading;
        heading.Name = TranslateText("Добавлено вручную");
        heading.Cost = hand.Total();
        Rows.push_back(heading);
        for (const TXmlMaterial &m : hand.Items)
            Rows.push_back({TSpecificXLSRow::rkMaterial, m.Name, m.Count, m.UnitsOfMeasurement, m.Price, m.Price * m.Count});
    }
}

void TSpecificXMLtoXLS::Convert(const TXmlNode &Root, const QString &FileName)
{
    // Fill must come first: Write takes its data from ProductName and Rows alone.
    Fill(Root);
    Write(FileName);
}

// Builds the book in a temporary folder, reads the finished file back and only then opens the
// target, so errors of the workbook library are known before FileName is touched.
void TSpecificXMLtoXLS::Write(const QString &FileName) const
{
    // Always throws, so the code after each check may rely on the condition it tested.
    auto fail = [&](const QString &Reason) {
        throw EFCreateError(Format(SysConst::SFCreateErrorEx, FileName, Reason));
    };
    // Removes its folder when it goes out of scope, also on an exception. The file object further
    // down is declared later and so is destroyed, and closed, before the folder is deleted.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        fail(TranslateText("Не удалось создать временную папку"));
    const QString temp = tmp.filePath(QStringLiteral("book.xlsx"));
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook *wb = workbook_new(tempName.constData());
    if (!wb)
        fail(TranslateText("Не удалось создать книгу"));
    lxw_worksheet *ws = workbook_add_worksheet(wb, QStringLiteral("Лист1").toUtf8().constData());
    // Palette colours 22 (silver) of the header and 15 (aqua) of the headings.
    lxw_format *header = workbook_add_format(wb);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_bg_color(header, 0xC0C0C0);
    lxw_format *heading = workbook_add_format(wb);
    format_set_pattern(heading, LXW_PATTERN_SOLID);
    format_set_bg_color(heading, 0x00FFFF);

    lxw_error err = LXW_NO_ERROR;
    // Keeps the first error and lets the writing go on, so that workbook_close is still reached
    // and frees the book.
    auto keep = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    };
    auto text = [&](int Row, int Col, const QString &S, lxw_format *F) {
        keep(worksheet_write_string(ws, lxw_row_t(Row), lxw_col_t(Col), S.toUtf8().constData(), F));
    };
    auto number = [&](int Row, int Col, double V, lxw_format *F) {
        keep(worksheet_write_number(ws, lxw_row_t(Row), lxw_col_t(Col), V, F));
    };
    // A blank cell with a format carries the fill, so the colour runs through all five columns. It
    // must precede the row's texts and numbers, which replace some of these cells.
    auto fillRow = [&](int Row, lxw_format *F) {
        for (int c = 0; c < 5; ++c)
            keep(worksheet_write_blank(ws, lxw_row_t(Row), lxw_col_t(c), F));
    };
    // worksheet_set_column counts in characters: 16000 / 256 is 62.5 for the names and 4000 / 256
    // is 15.625 for the other four columns.
    keep(worksheet_set_column(ws, 0, 0, 16000.0 / 256, nullptr));
    keep(worksheet_set_column(ws, 1, 4, 4000.0 / 256, nullptr));
    text(0, 0, TranslateText("Изделие"), nullptr);
    text(0, 1, ProductName, nullptr);
    text(1, 0, TranslateText("Дата создания спецификации"), nullptr);
    // The date is stored as text in the form of the interface language, not as a date cell.
    text(1, 1, LanguageLocale().toString(QDate::currentDate(), QLocale::ShortFormat), nullptr);
    const QString titles[5] = {TranslateText("Наименование"), TranslateText("Количество"), TranslateText("Ед. изм."),
                               TranslateText("Цена"), TranslateText("Стоимость")};
    for (int c = 0; c < 5; ++c)
        text(2, c, titles[c], header);
    // Rows 0 and 1 hold the product and the date, row 2 the titles.
    int row = 3;
    for (const TSpecificXLSRow &r : Rows) {
        if (r.Kind == TSpecificXLSRow::rkHeading) {
            fillRow(row, heading);
            text(row, 0, r.Name, heading);
            // A heading without a count keeps the blank filled cell instead of showing 0.
            if (r.Count != 0)
                number(row, 1, r.Count, heading);
            number(row, 4, r.Cost, heading);
        } else {
            text(row, 0, r.Name, nullptr);
            number(row, 1, r.Count, nullptr);
            text(row, 2, r.Units, nullptr);
            number(row, 3, r.Price, nullptr);
            number(row, 4, r.Cost, nullptr);
        }
        ++row;
    }
    // Writes the file and frees the book together with its sheet and formats, so none of these
    // pointers may be used afterwards. Its result counts like that of the cell writes.
    keep(workbook_close(wb));
    if (err != LXW_NO_ERROR)
        fail(QString::fromUtf8(lxw_strerror(err)));
    QFile f(temp);
    if (!f.open(QIODevice::ReadOnly))
        fail(FileDeviceErrorText(f));
    const QByteArray bytes = f.readAll();
    const QString dir = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(dir))
        fail(TranslateText("Не удалось создать папку"));
    // The target is opened only now, when the complete book is in memory and its folder exists.
    TSafeFileStream out(FileName);
    out.WriteBuffer(bytes.constData(), bytes.size());
    out.Commit();
}

} // namespace drawings
