/*
 * Keeps the list of sheet materials and edge bands and stores it as XML. Open is the usual way in:
 * it seeds and saves a starter set when the file is absent, otherwise it hands the file's bytes to
 * LoadFromBytes. Loading sorts entries into usable ones and left-out ones whose sizes break the
 * limits. The left-out ones stay apart from Sheets and Bands, so FindSheet and FindBand do not
 * return them, but their original XML is held and SaveToBytes writes it back. LeftOutMessage turns
 * the recorded sizes into text for the user.
 */
#include "core/MaterialBase.h"

#include "core/FieldBounds.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"
#include "platform/SaveJournal.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// SaveToBytes gives the document this root name and LoadFromBytes demands it, so changing it would
// make existing base files fail to load.
constexpr QByteArrayView kRoot = "MaterialBase";

// Any stored number other than skLinear becomes skSheet, so an unknown kind in a file cannot reach
// the code that compares Kind.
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
    // The mask drops anything above 24 bits and the padding keeps leading zeros: 0x0000A0 is
    // written as "0000a0", not "a0".
    Node.WriteString("Color", QString::number(S.Color & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0')));
    Node.WriteString("Texture", S.Texture);
    Node.WriteFloat("Transparency", S.Transparency, -1);
    Node.WriteFloat("Reflection", S.Reflection, -1);
}

// A stored share outside 0..1 (a hand-edited file) is brought into it; one
// that is no number reads as Default.
double ShareOf(double Value, double Default)
{
    return std::isfinite(Value) ? std::clamp(Value, 0.0, 1.0) : Default;
}

// Entries of base files written before colours, transparency and reflection
// were kept take the defaults of what they are.
TSheetMaterialRec ReadSheet(const TXmlNode &Node)
{
    TSheetMaterialRec s;
    s.Name = Node.ReadString("Name");
    s.Article = Node.ReadString("Article");
    s.Thickness = Node.ReadFloat("Thick", 0);
    s.Kind = SheetKindOf(Node.ReadInteger("Kind", skSheet));
    s.Width = Node.ReadFloat("Width", 0);
    // The look is guessed from the name and kind, so both must be read first; it then supplies the
    // defaults for colour, transparency and reflection below.
    const TSheetLook look = GuessSheetLook(s.Name, s.Kind);
    bool ok = false;
    const uint32_t color = Node.ReadString("Color").trimmed().remove(QLatin1Char('#')).toUInt(&ok, 16);
    // An empty or non-hexadecimal text leaves ok false and takes the look's default. "#D9A56B"
    // loses its mark and reads as 0xD9A56B; "FFD9A56B" keeps only its low 24 bits, the same
    // colour.
    s.Color = ok ? color & 0xFFFFFF : DefaultSheetColor(look);
    s.Texture = Node.ReadString("Texture");
    const double transparency = DefaultSheetTransparency(look), reflection = DefaultSheetReflection(look);
    s.Transparency = ShareOf(Node.ReadFloat("Transparency", transparency), transparency);
    s.Reflection = ShareOf(Node.ReadFloat("Reflection", reflection), reflection);
    return s;
}

// The first size of an entry that the choosers' fields would refuse, as
// Field, Value and the text the file holds for it under Element; false when
// every size is within them.
bool BadSize(const TXmlNode &Node, const char *Element, double Value, double Min, bool MinAllowed, double Max,
             const char *Caption, TLeftOutSize &Bad)
{
    // NaN and infinities are refused before the comparisons. MinAllowed decides about the lower
    // limit itself: with Min 0, a thickness of 0 is refused while an overhang of 0 passes.
    if (std::isfinite(Value) && (MinAllowed ? Value >= Min : Value > Min) && Value <= Max)
        return false;
    // The caption is translated here, at load time, so the recorded field name stays in the
    // language that was active then.
    Bad.Field = TranslateText(Caption);
    Bad.Value = Value;
    // A long text is named by its start: the message stays readable.
    const QString stored = Node.ReadString(Element).trimmed();
    Bad.Stored = stored.size() > 40 ? stored.left(40) + QChar(0x2026) : stored;
    return true;
}

// Returns at the first bad size, so an entry with several bad sizes is reported once, by that one.
// Width is checked for linear materials only; a plain sheet is not refused for its width. Material
// is filled in even when the result is false, so Bad is meaningful only after true.
bool SheetOutOfBounds(const TXmlNode &Node, const TSheetMaterialRec &S, TLeftOutSize &Bad)
{
    Bad.Material = MaterialToDisplayName(S.Text());
    return BadSize(Node, "Thick", S.Thickness, 0, false, MaxMaterialThickness, "Толщина", Bad) ||
           (S.Kind == skLinear && BadSize(Node, "Width", S.Width, 0, false, MaxDoorSize, "Ширина", Bad));
}

// A band's width below zero is its "no width" (-1 by default).
bool BandOutOfBounds(const TXmlNode &Node, const TTempButtMaterial &B, TLeftOutSize &Bad)
{
    Bad.Material = MaterialToDisplayName(B.Name());
    // For Width the lower limit is the most negative double, so every finite negative width
    // passes; only the upper limit and the finite check can refuse it.
    return BadSize(Node, "Thick", B.Thickness(), 0, false, MaxMaterialThickness, "Толщина", Bad) ||
           BadSize(Node, "Width", B.Width(), -std::numeric_limits<double>::max(), true, MaxDoorSize, "Ширина", Bad) ||
           BadSize(Node, "Overhung", B.Overhung(), 0, true, MaxMaterialThickness, "Свес", Bad) ||
           BadSize(Node, "Allowance", B.Allowance(), 0, true, MaxMaterialThickness, "Припуск", Bad);
}

} // namespace

// The name outranks the kind: a linear material with "стекл" in its name counts as glass. Mirror
// is tested before glass, so a name containing both stems is a mirror. Case folding makes the test
// independent of letter case.
TSheetLook GuessSheetLook(const QString &Name, TSheetKind Kind)
{
    const QString name = Name.toCaseFolded();
    // Word stems, so that "Зеркало", "зеркальный" and "стеклянная" count too.
    if (name.contains(QStringLiteral("зеркал")) || name.contains(QStringLiteral("mirror")))
        return slMirror;
    if (name.contains(QStringLiteral("стекл")) || name.contains(QStringLiteral("glass")))
        return slGlass;
    return Kind == skLinear ? slLinear : slBoard;
}

// Colours have the 24-bit form that WriteSheet stores. ReadSheet falls back on them for entries
// with no readable colour, so a change here alters how such entries look when loaded.
uint32_t DefaultSheetColor(TSheetLook Look)
{
    switch (Look) {
    case slLinear: return 0xB9BDC2;   // an aluminium profile
    case slGlass: return 0x9FD4D0;    // green-blue glass edge tint
    case slMirror: return 0xC6D0DA;   // silver
    default: return 0xD8C3A0;         // a light wood-coloured board
    }
}

double DefaultSheetTransparency(TSheetLook Look)
{
    return Look == slGlass ? 0.6 : 0;
}

double DefaultSheetReflection(TSheetLook Look)
{
    return Look == slMirror ? 0.8 : Look == slGlass ? 0.1 : 0;
}

void TMaterialBase::Clear()
{
    Sheets.clear();
    Bands.clear();
    LeftOutSheets.clear();
    LeftOutBands.clear();
    LeftOut.clear();
    LeftOutStored.reset();
}

// Sheets are values and copy with their vector, but bands are held by shared pointer: copying that
// vector alone would let an edit in the clone change the original. Each band is therefore rebuilt
// through Assign.
TMaterialBase TMaterialBase::Clone() const
{
    const auto copyBands = [](const std::vector<std::shared_ptr<TTempButtMaterial>> &From) {
        std::vector<std::shared_ptr<TTempButtMaterial>> to;
        to.reserve(From.size());
        for (const auto &b : From) {
            auto band = std::make_shared<TTempButtMaterial>(QString());
            band->Assign(*b);
            to.push_back(band);
        }
        return to;
    };
    TMaterialBase copy;
    copy.Sheets = Sheets;
    copy.Bands = copyBands(Bands);
    copy.LeftOutSheets = LeftOutSheets;
    copy.LeftOutBands = copyBands(LeftOutBands);
    copy.LeftOut = LeftOut;
    // The stored XML is shared, not copied. SaveToBytes only reads it, and loading or clearing
    // replaces or drops the pointer, so neither base changes the other's.
    copy.LeftOutStored = LeftOutStored;
    return copy;
}

// Replaces the whole content, left-out entries included.
void TMaterialBase::Seed()
{
    Clear();
    struct TSeedSheet
    {
        const char *Name;
        double Thick;
        uint32_t Color;
        double Transparency, Reflection;
    };
    static const TSeedSheet sheets[] = {
        {"ДСП бук", 16, 0xD9A56B, 0, 0},
        {"ДСП бук", 18, 0xD9A56B, 0, 0},
        {"ДСП белый", 16, 0xF4F4F0, 0, 0},
        {"ДСП белый", 18, 0xF4F4F0, 0, 0},
        {"ДСП венге", 16, 0x4B3221, 0, 0},
        {"ДСП дуб молочный", 16, 0xE6D8BF, 0, 0},
        {"ДСП орех", 16, 0x8A5A3B, 0, 0},
        {"ДСП серый", 16, 0xA0A0A0, 0, 0},
        {"МДФ", 16, 0xC9A97E, 0, 0},
        {"МДФ", 19, 0xC9A97E, 0, 0},
        {"МДФ", 22, 0xC9A97E, 0, 0},
        {"ДВП белый", 3.2, 0xF0F0F0, 0, 0},
        {"Стекло прозрачное", 4, 0x9FD4D0, 0.6, 0.1},
        {"Стекло матовое", 4, 0xD2E4E2, 0.3, 0.05},
        {"Зеркало", 4, 0xC6D0DA, 0, 0.8},
    };
    for (const auto &s : sheets) {
        TSheetMaterialRec rec;
        rec.Name = QString::fromUtf8(s.Name);
        rec.Thickness = s.Thick;
        rec.Color = s.Color;
        rec.Transparency = s.Transparency;
        rec.Reflection = s.Reflection;
        Sheets.push_back(rec);
    }
    for (const char *kind : {"ПВХ", "ABS"})
        for (double thick : {0.4, 1.0, 2.0}) {
            const QString name = Format("Кромка %s %s", QString::fromUtf8(kind), QString::number(thick));
            auto b = std::make_shared<TTempButtMaterial>(name);
            b->SetThickness(thick);
            b->SetWidth(22);
            // The thickness picks the sign and clipping: 0.4 gives "-" and 1.0 gives "=", both
            // without clipping; 2.0 gives "≡" with bcmClip.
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
    // Left-out entries follow the others as the file held them.
    const auto appendStored = [this](TXmlNode To, const char *List) {
        if (LeftOutStored)
            for (const pugi::xml_node n : LeftOutStored->child(List).children())
                To.Handle().append_copy(n);
    };
    TXmlNode sheets = doc.Root().NodeNew("Sheets");
    for (const auto &s : Sheets)
        WriteSheet(sheets.NodeNew("Sheet"), s);
    appendStored(sheets, "Sheets");
    TXmlNode bands = doc.Root().NodeNew("Bands");
    for (const auto &b : Bands)
        b->SaveToXml(bands.NodeNew("Band"));
    appendStored(bands, "Bands");
    return doc.SaveToBytes();
}

void TMaterialBase::SaveToFile(const QString &FileName) const
{
    // The bytes are complete before the stream is created, so a failure while building them comes
    // before the file is involved.
    const QByteArray data = SaveToBytes();
    TSafeFileStream stream(FileName);
    stream.WriteBuffer(data.constData(), data.size());
    stream.Commit();
}

// Discards the previous content first, so a throw does not bring it back; Open clears whatever was
// read up to then. Each refused entry goes to three places in step: its size to LeftOut, its
// parsed form to LeftOutSheets or LeftOutBands, and its untouched XML to the stored document.
void TMaterialBase::LoadFromBytes(const QByteArray &Data)
{
    Clear();
    TNativeXml doc(kRoot);
    doc.LoadFromBytes(Data);
    if (doc.Root().Name() != kRoot)
        throw EReadError(QStringLiteral("Not a materials base"));
    TLeftOutSize bad;
    auto stored = std::make_shared<pugi::xml_document>();
    pugi::xml_node storedSheets = stored->append_child("Sheets"), storedBands = stored->append_child("Bands");
    for (const TXmlNode &n : doc.Root().FindNode("Sheets"))
        if (n.Name() == "Sheet") {
            TSheetMaterialRec s = ReadSheet(n);
            if (SheetOutOfBounds(n, s, bad)) {
                LeftOut.push_back(bad);
                LeftOutSheets.push_back(std::move(s));
                storedSheets.append_copy(n.Handle());
            } else {
                Sheets.push_back(std::move(s));
            }
        }
    for (const TXmlNode &n : doc.Root().FindNode("Bands"))
        if (n.Name() == "Band") {
            auto b = std::make_shared<TTempButtMaterial>(QString());
            b->LoadFromXml(n);
            if (BandOutOfBounds(n, *b, bad)) {
                LeftOut.push_back(bad);
                LeftOutBands.push_back(b);
                storedBands.append_copy(n.Handle());
            } else {
                Bands.push_back(b);
            }
        }
    // The stored document is kept only when something was left out; SaveToBytes takes a null
    // pointer as nothing to append.
    if (!LeftOut.empty())
        LeftOutStored = std::move(stored);
}

QString TMaterialBase::LeftOutMessage(const QString &FileName) const
{
    if (LeftOut.empty())
        return QString();
    QString text = TranslateFormat("В базе материалов \"%s\" есть материалы с размерами, которых у двери быть не может. "
                                   "Они не показаны и в двери не попадут; в файле они остались:",
                                   FileName);
    // An element that is missing or blank has no stored text, so the parsed value is shown
    // instead: a sheet without "Thick" reads as 0, is refused, and is listed with 0.
    for (const TLeftOutSize &l : LeftOut)
        text += QLatin1Char('\n') + TranslateFormat("«%s»: поле \"%s\" = %s", l.Material, l.Field,
                                                    l.Stored.isEmpty() ? FloatToStr(l.Value, FormatSettings) : l.Stored);
    text += QLatin1Char('\n') +
            TranslateFormat("Толщина, свес и припуск — не больше %s мм (толщина больше нуля), ширина — не больше %s мм.",
                            FloatToStr(MaxMaterialThickness, FormatSettings), FloatToStr(MaxDoorSize, FormatSettings));
    return text;
}

// False does not always mean an empty base: when only saving the seed fails, the seeded materials
// remain, while a failed read leaves everything cleared. True with an empty Error can still hide
// left-out entries, which the caller learns of through LeftOutMessage.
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
        // Must precede opening the file, so that the read below sees the state after recovery.
        RecoverInterruptedSave(FileName);
        QFile f(FileName);
        if (!f.open(QIODevice::ReadOnly))
            throw EReadError(FileDeviceErrorText(f));
        LoadFromBytes(f.readAll());
        return true;
    } catch (const Exception &) {
        Clear();
        Error = TranslateFormat("Не удалось открыть базу материалов \"%s\": файл повреждён или не является базой материалов.",
                                FileName);
        return false;
    }
}

// Exact, case-sensitive match; the first of several equal texts wins, and null means none. The
// pointer leads into the Sheets vector, so adding sheets, clearing or loading can invalidate it.
const TSheetMaterialRec *TMaterialBase::FindSheet(const QString &Text) const
{
    for (const auto &s : Sheets)
        if (s.Text() == Text)
            return &s;
    return nullptr;
}

// The result shares ownership with the base: it outlives a Clear, and changes made through it show
// in the base as long as the band is still there.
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

// Both sides go through the same key, so letter case does not matter and the filter may stand
// anywhere: "БУК" finds "ДСП бук". An empty filter accepts every text.
bool MaterialMatches(const QString &Text, const QString &Filter)
{
    return Filter.isEmpty() || MaterialFilterKey(Text).contains(MaterialFilterKey(Filter));
}
