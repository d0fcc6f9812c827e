#include "core/MaterialBase.h"

#include "core/Localization.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QFile>

namespace {

constexpr QByteArrayView kRoot = "MaterialBase";

TSheetKind SheetKindOf(int32_t Value)
{
    return Value == skLinear ? skLinear : skSheet;
}

void WriteSheet(TXmlNode Node, const TSheetMaterialRec &S)
{
    Node.WriteString("Name", S.Name);
    Node.WriteString("Article", S.Article);
    Node.WriteFloat("Thick", S.Thickness, -1);
    Node.WriteInteger("Kind", S.Kind, -1);
    Node.WriteFloat("Width", S.Width, -1);
    Node.WriteString("Color", QString::number(S.Color & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0')));
    Node.WriteString("Texture", S.Texture);
}

TSheetMaterialRec ReadSheet(const TXmlNode &Node)
{
    TSheetMaterialRec s;
    s.Name = Node.ReadString("Name");
    s.Article = Node.ReadString("Article");
    s.Thickness = Node.ReadFloat("Thick", 0);
    s.Kind = SheetKindOf(Node.ReadInteger("Kind", skSheet));
    s.Width = Node.ReadFloat("Width", 0);
    bool ok = false;
    const uint32_t color = Node.ReadString("Color").toUInt(&ok, 16);
    s.Color = ok ? color & 0xFFFFFF : 0xC8C8C8;
    s.Texture = Node.ReadString("Texture");
    return s;
}

} // namespace

void TMaterialBase::Clear()
{
    Sheets.clear();
    Bands.clear();
}

TMaterialBase TMaterialBase::Clone() const
{
    TMaterialBase copy;
    copy.Sheets = Sheets;
    copy.Bands.reserve(Bands.size());
    for (const auto &b : Bands) {
        auto band = std::make_shared<TTempButtMaterial>(QString());
        band->Assign(*b);
        copy.Bands.push_back(band);
    }
    return copy;
}

void TMaterialBase::Seed()
{
    Clear();
    struct TSeedSheet
    {
        const char *Name;
        const char *Article;
        double Thick;
        uint32_t Color;
        const char *Texture;
    };
    static const TSeedSheet sheets[] = {
        {"ДСП бук", "", 16, 0xD9A56B, ""},
        {"ДСП бук", "", 18, 0xD9A56B, ""},
        {"ДСП белый", "", 16, 0xF4F4F0, ""},
        {"ДСП белый", "", 18, 0xF4F4F0, ""},
        {"ДСП венге", "", 16, 0x4B3221, ""},
        {"ДСП дуб молочный", "", 16, 0xE6D8BF, ""},
        {"ДСП орех", "", 16, 0x8A5A3B, ""},
        {"ДСП серый", "", 16, 0xA0A0A0, ""},
        {"МДФ", "", 16, 0xC9A97E, ""},
        {"МДФ", "", 19, 0xC9A97E, ""},
        {"МДФ", "", 22, 0xC9A97E, ""},
        {"ДВП белый", "", 3.2, 0xF0F0F0, ""},
        {"Стекло прозрачное", "", 4, 0xCFE8E8, ""},
        {"Стекло матовое", "", 4, 0xE0EBEB, ""},
        {"Зеркало", "", 4, 0xD8DEE4, ""},
    };
    for (const auto &s : sheets)
        Sheets.push_back({QString::fromUtf8(s.Name), QString::fromUtf8(s.Article), s.Thick, skSheet, 0, s.Color,
                          QString::fromUtf8(s.Texture)});
    for (const char *kind : {"ПВХ", "ABS"})
        for (double thick : {0.4, 1.0, 2.0}) {
            const QString name = Format("Кромка %s %s", QString::fromUtf8(kind), QString::number(thick));
            auto b = std::make_shared<TTempButtMaterial>(name);
            b->SetThickness(thick);
            b->SetWidth(22);
            b->SetSign(thick < 1 ? QStringLiteral("-") : thick < 2 ? QStringLiteral("=") : QStringLiteral("≡"));
            b->SetClipPanel(thick >= 2 ? bcmClip : bcmNone);
            Bands.push_back(b);
        }
}

QByteArray TMaterialBase::SaveToBytes() const
{
    TNativeXml doc(kRoot);
    doc.SetXmlFormat(xfReadable);
    doc.SetWriteOnDefault(true);
    TXmlNode sheets = doc.Root().NodeNew("Sheets");
    for (const auto &s : Sheets)
        WriteSheet(sheets.NodeNew("Sheet"), s);
    TXmlNode bands = doc.Root().NodeNew("Bands");
    for (const auto &b : Bands)
        b->SaveToXml(bands.NodeNew("Band"));
    return doc.SaveToBytes();
}

void TMaterialBase::SaveToFile(const QString &FileName) const
{
    const QByteArray data = SaveToBytes();
    TSafeFileStream stream(FileName);
    stream.WriteBuffer(data.constData(), data.size());
    stream.Commit();
}

void TMaterialBase::LoadFromBytes(const QByteArray &Data)
{
    Clear();
    TNativeXml doc(kRoot);
    doc.LoadFromBytes(Data);
    if (doc.Root().Name() != kRoot)
        throw EReadError(QStringLiteral("Not a materials base"));
    for (const TXmlNode &n : doc.Root().FindNode("Sheets"))
        if (n.Name() == "Sheet")
            Sheets.push_back(ReadSheet(n));
    for (const TXmlNode &n : doc.Root().FindNode("Bands"))
        if (n.Name() == "Band") {
            auto b = std::make_shared<TTempButtMaterial>(QString());
            b->LoadFromXml(n);
            Bands.push_back(b);
        }
}

bool TMaterialBase::Open(const QString &FileName, QString &Error)
{
    Error.clear();
    try {
        if (!QFile::exists(FileName)) {
            Seed();
            try {
                SaveToFile(FileName);
            } catch (const Exception &e) {
                // Nothing damaged: the seed stays usable, the user learns
                // why it is not kept.
                Error = TranslateFormat("Не удалось сохранить базу материалов \"%s\".", FileName) +
                        QLatin1Char('\n') + e.Message();
                return false;
            }
            return true;
        }
        QFile f(FileName);
        if (!f.open(QIODevice::ReadOnly))
            throw EReadError(f.errorString());
        LoadFromBytes(f.readAll());
        return true;
    } catch (const Exception &) {
        Clear();
        Error = TranslateFormat("Не удалось открыть базу материалов \"%s\": файл повреждён или не является базой материалов.",
                                FileName);
        return false;
    }
}

const TSheetMaterialRec *TMaterialBase::FindSheet(const QString &Text) const
{
    for (const auto &s : Sheets)
        if (s.Text() == Text)
            return &s;
    return nullptr;
}

std::shared_ptr<TTempButtMaterial> TMaterialBase::FindBand(const QString &Text) const
{
    for (const auto &b : Bands)
        if (b->Name() == Text)
            return b;
    return nullptr;
}

QString MaterialFilterKey(const QString &Text)
{
    return Text.toCaseFolded();
}

bool MaterialMatches(const QString &Text, const QString &Filter)
{
    return Filter.isEmpty() || MaterialFilterKey(Text).contains(MaterialFilterKey(Filter));
}
