// Costing answers and the extended specification workbook of the product
// export (the export document itself: DrawingsSpecificPartnerSoftExport.cpp).
#include "drawings/DrawingsSpecificPartnerSoft.h"

#include "core/Localization.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>

namespace drawings {

// ---------------------------------------------------------------------------
// Number texts

QString PSFormatMeasure(double Value)
{
    if (!std::isfinite(Value))
        return QStringLiteral("0");
    QByteArray text = QByteArray::number(Value, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    if (text == "-0")
        text = "0";
    return QString::fromLatin1(text);
}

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

void PsxWriteFloat(TXmlNode Node, QByteArrayView Name, double Value)
{
    Node.NodeNew(Name).SetValueAsFloat(Value);
}

} // namespace

// ---------------------------------------------------------------------------
// Materials and operations

void TPSDataExchangeMaterial::LoadFrom(const TXmlNode &Node)
{
    ID = Node.ReadInteger("ID", 0);
    Name = Node.ReadString("Наименование");
    Code = Node.ReadString("Код");
    MatType = Node.ReadString("Тип");
    CountStr = Node.ReadString("Количество");
    EdIzm = Node.ReadString("ЕдИзм");
    Length = Node.ReadFloat("Длина", 0);
    Width = Node.ReadFloat("Ширина", 0);
    Price = Node.ReadFloat("Цена", 0);
    Cost = Node.ReadFloat("Стоимость", 0);
    Coef = Node.ReadFloat("Коэффициент", 0);
    ModeRound = Node.ReadString("СпособОкругления");
    ValueRound = Node.ReadFloat("ВеличинаОкругления", 0);
    ClassM = Node.ReadString("Класс");
    Sync_External = Node.ReadString("SyncID");
    Note = Node.ReadString("Примечание");
}

void TPSDataExchangeMaterial::WriteTo(TXmlNode Node) const
{
    PsxWriteText(Node, "ID", QString::number(ID));
    PsxWriteText(Node, "Наименование", Name);
    PsxWriteText(Node, "Код", Code);
    PsxWriteText(Node, "Тип", MatType);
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
    FItems.push_back(std::make_unique<TPSDataExchangeMaterial>());
    return *FItems.back();
}

void TPSDataExchangeMaterials::LoadFrom(const TXmlNode &Node)
{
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

void TPSDataExchangeOper::LoadFrom(const TXmlNode &Node)
{
    Name = Node.ReadString("Наименование");
    Code = Node.ReadString("Код");
    CountStr = Node.ReadString("Количество");
    EdIzm = Node.ReadString("ЕдИзм");
    Price = Node.ReadFloat("Цена", 0);
    Cost = Node.ReadFloat("Стоимость", 0);
    Labor = Node.ReadFloat("Трудоемкость", 0);
    ModeRound = Node.ReadString("СпособОкругления");
    ValueRound = Node.ReadFloat("ВеличинаОкругления", 0);
    ClassO = Node.ReadString("Класс");
    Sync_External = Node.ReadString("SyncID");
    Note = Node.ReadString("Примечание");
}

void TPSDataExchangeOper::WriteTo(TXmlNode Node) const
{
    PsxWriteText(Node, "Наименование", Name);
    PsxWriteText(Node, "Код", Code);
    PsxWriteText(Node, "Количество", PSNormalizeCount(CountStr));
    PsxWriteText(Node, "ЕдИзм", EdIzm);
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
    if (Value.isEmpty())
        return;
    TNativeXml doc("PSDataExchange");
    doc.LoadFromBytes(Value.toUtf8());
    TXmlNode root = doc.Root();
    FMaterials.LoadFrom(root.FindNode("Materials"));
    FOpers.LoadFrom(root.FindNode("Opers"));
    FAttendMaterials.LoadFrom(root.FindNode("AttendMaterials"));
    FPrice = root.ReadString("Price");
}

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

QString PsxType(const TXmlNode &Node)
{
    return Node.ReadString("ТипОбъекта");
}

// Block-like containers whose elements' materials count as their own.
// Layers count as well: parts in a layer are parts of the product.
bool PsxIsBlockLike(const QString &Type)
{
    return Type == QStringLiteral("Блок") || Type == QStringLiteral("Составная фурнитура")
        || Type == QStringLiteral("Слой");
}

const QString PsxSemiFinished = QStringLiteral("Полуфабрикат");

// A section: materials summed by name in the order first met.
struct TPsxSection
{
    std::vector<TXmlMaterial> Items;
    QHash<QString, int> Index;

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
    void AddElementMaterials(const TXmlNode &Element, int Depth)
    {
        const QString type = PsxType(Element);
        if (type == PsxSemiFinished)
            return;
        if (PsxIsBlockLike(type)) {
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
    double Total() const
    {
        double sum = 0;
        for (const TXmlMaterial &m : Items)
            sum += m.Price * m.Count;
        return sum;
    }
};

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

void TSpecificXMLtoXLS::WriteSection(const TXmlNode &X, bool IsModel)
{
    const QString name = X.ReadString("Наименование");
    const TXmlNode list = X.FindNode("СписокЭлементов");
    TPsxSection section;
    for (TXmlNode c : list) {
        if (PsxType(c) == PsxSemiFinished || c.ReadString("Наименование") != name)
            section.AddElementMaterials(c, 0);
        else
            section.AddChildren(c.FindNode("СопутствующиеМатериалы"));
    }
    if (!IsModel) {
        TSpecificXLSRow heading;
        heading.Kind = TSpecificXLSRow::rkHeading;
        heading.Name = name;
        heading.Count = X.ReadInteger("Количество", 0);
        heading.Cost = section.Total();
        Rows.push_back(heading);
    }
    for (const TXmlMaterial &m : section.Items)
        Rows.push_back({TSpecificXLSRow::rkMaterial, m.Name, m.Count, m.UnitsOfMeasurement, m.Price, m.Price * m.Count});
    std::vector<TXmlNode> semi;
    PsxCollectSemiFinished(list, semi, 0);
    for (const TXmlNode &s : semi)
        WriteSection(s, false);
}

void TSpecificXMLtoXLS::Fill(const TXmlNode &Root)
{
    Rows.clear();
    const TXmlNode product = Root.FindNode("Изделие");
    ProductName = product.ReadString("Наименование");
    WriteSection(product, true);
    TPsxSection hand;
    hand.AddChildren(product.FindNode("ДобавленоВручную").FindNode("Материалы"));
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
    Fill(Root);
    Write(FileName);
}

void TSpecificXMLtoXLS::Write(const QString &FileName) const
{
    auto fail = [&](const QString &Reason) {
        throw EFCreateError(Format(SysConst::SFCreateErrorEx, FileName, Reason));
    };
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
    auto fillRow = [&](int Row, lxw_format *F) {
        for (int c = 0; c < 5; ++c)
            keep(worksheet_write_blank(ws, lxw_row_t(Row), lxw_col_t(c), F));
    };
    keep(worksheet_set_column(ws, 0, 0, 16000.0 / 256, nullptr));
    keep(worksheet_set_column(ws, 1, 4, 4000.0 / 256, nullptr));
    text(0, 0, TranslateText("Изделие"), nullptr);
    text(0, 1, ProductName, nullptr);
    text(1, 0, TranslateText("Дата создания спецификации"), nullptr);
    text(1, 1, QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), nullptr);
    const QString titles[5] = {TranslateText("Наименование"), TranslateText("Количество"), TranslateText("Ед. изм."),
                               TranslateText("Цена"), TranslateText("Стоимость")};
    for (int c = 0; c < 5; ++c)
        text(2, c, titles[c], header);
    int row = 3;
    for (const TSpecificXLSRow &r : Rows) {
        if (r.Kind == TSpecificXLSRow::rkHeading) {
            fillRow(row, heading);
            text(row, 0, r.Name, heading);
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
    keep(workbook_close(wb));
    if (err != LXW_NO_ERROR)
        fail(QString::fromUtf8(lxw_strerror(err)));
    QFile f(temp);
    if (!f.open(QIODevice::ReadOnly))
        fail(f.errorString());
    const QByteArray bytes = f.readAll();
    const QString dir = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(dir))
        fail(TranslateText("Не удалось создать папку"));
    TSafeFileStream out(FileName);
    out.WriteBuffer(bytes.constData(), bytes.size());
    out.Commit();
}

} // namespace drawings
