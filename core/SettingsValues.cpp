/*
 * Turns the text of settings elements into values and back, putting a default in place of text
 * that does not convert or lies out of range. The value readers share one pattern: convert, test,
 * and on failure hand the element to TSettingsReadNotes::Note, provided it holds text. Note finds
 * the innermost open reading through a thread-local pointer, which the constructor and destructor
 * of TSettingsReadNotes link and unlink. TXmlKeyIndex hashes the children of a node once, and its
 * numeric and Boolean reads pass the child found to the same functions. The rest converts lists of
 * lines and blocks of bytes to and from a single text.
 */
#include "core/SettingsValues.h"

#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The reading open on this thread; settings are read on the main thread, but
// tests and tools read theirs on any.
thread_local TSettingsReadNotes *CurrentSettingsNotes = nullptr;

// An element that holds nothing keeps its default without a word, as a
// missing one does.
bool HoldsText(const TXmlNode &Value)
{
    // Blanks and line breaks alone count as nothing, so an element that was merely reformatted is
    // not noted.
    return Value && !Value.ValueAsString().trimmed().isEmpty();
}

} // namespace

// Readings nest: the one open before is remembered in FOuter, and notes go to the innermost.
TSettingsReadNotes::TSettingsReadNotes() noexcept : FOuter(CurrentSettingsNotes)
{
    CurrentSettingsNotes = this;
}

TSettingsReadNotes::~TSettingsReadNotes()
{
    // Restores the reading that was open before, so readings must end in the reverse order of
    // their start and on the thread that opened them.
    CurrentSettingsNotes = FOuter;
}

void TSettingsReadNotes::Note(const TXmlNode &Value)
{
    // Without an open reading the value functions still work; their defaults are just not
    // recorded.
    if (!CurrentSettingsNotes || !Value)
        return;
    // The key's path below the file's root element.
    QStringList path;
    // The walk stops at the element without a parent before adding its name, which is why the
    // root's name is missing from the path.
    for (TXmlNode n = Value; n && n.Parent(); n = n.Parent())
        path.prepend(QString::fromUtf8(n.Name()));
    QString text = Value.ValueAsString().trimmed();
    // Longer texts are cut to 40 characters and an ellipsis, so a misplaced block of data can't
    // fill the note.
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("…");
    CurrentSettingsNotes->FNotes << path.join(QLatin1Char('/')) + QStringLiteral(" = ") + text;
}

int32_t SettingInteger(const TXmlNode &Value, int32_t Default)
{
    // Two defaults tell a converted value from a default put in its place.
    const int32_t v = Value.ValueAsInteger(0);
    // A text that does not convert gives back each default, 0 and then 1; a stored 0 gives 0 both
    // times and is kept. The second conversion runs only when the first gave 0.
    if (v == 0 && Value.ValueAsInteger(1) == 1) {
        if (HoldsText(Value))
            TSettingsReadNotes::Note(Value);
        return Default;
    }
    return v;
}

bool SettingBool(const TXmlNode &Value, bool Default)
{
    // The same test with two defaults: a stored false stays false under both, while a text that is
    // no Boolean follows the default and comes out false, then true.
    const bool v = Value.ValueAsBool(false);
    if (!v && Value.ValueAsBool(true)) {
        if (HoldsText(Value))
            TSettingsReadNotes::Note(Value);
        return Default;
    }
    return v;
}

double SettingFloat(const TXmlNode &Value, double Default)
{
    // NaN as the default makes a failed conversion and a stored NaN fail the same test below. The
    // bound is exclusive: 1e9 itself is refused.
    const double v = Value.ValueAsFloat(std::numeric_limits<double>::quiet_NaN());
    if (std::isfinite(v) && std::fabs(v) < 1e9)
        return v;
    if (HoldsText(Value))
        TSettingsReadNotes::Note(Value);
    return Default;
}

double ValueAsFloatRange(const TXmlNode &Value, double Default, double Min, double Max)
{
    // NaN is passed instead of Default so that a refused value can be told from a real one.
    // Default itself is not held against Min and Max and may lie outside them.
    const double v = SettingFloat(Value, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(v))
        return Default;   // noted already
    if (v >= Min && v <= Max)
        return v;
    // Here the element held a proper number outside the range, so it has text and needs no
    // HoldsText test.
    TSettingsReadNotes::Note(Value);
    return Default;
}

int64_t ValueAsIntRange(const TXmlNode &Value, int64_t Default, int64_t Min, int64_t Max)
{
    int64_t v = 0;
    // A missing element, a failed conversion and a number out of range all fall through to
    // Default; HoldsText then keeps the missing and the blank element out of the notes.
    if (Value && TryStrToInt64(Value.ValueAsString(), v) && v >= Min && v <= Max)
        return v;
    if (HoldsText(Value))
        TSettingsReadNotes::Note(Value);
    return Default;
}

QString ColorFormText(uint32_t Value)
{
    // Padded to eight digits: 0xFF8000 gives "$00FF8000".
    return QLatin1Char('$') + IntToHex(Value, 8);
}

// Empty lines inside the text are kept: "a", CR LF, CR LF, "b" gives "a", "" and "b". A break at
// the very end closes the last line and adds no empty one.
QStringList TextToLines(const QString &Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(Text.mid(start, i - start));
        // The LF of a CR LF pair is stepped over, or it would count as a second break and give an
        // extra empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && Text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // What follows the last break is a line of its own only when it holds something.
    if (start < n)
        lines.append(Text.mid(start));
    return lines;
}

// Closing the last line too keeps a list of one empty line (a lone CR LF) apart from an empty list
// (an empty text) when TextToLines reads it back. A line that itself holds a break comes back as
// several.
QString LinesToText(const QStringList &Lines)
{
    QString text;
    for (const QString &line : Lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

// An element that is present but empty gives an empty list; Default stands in only for a missing
// one.
QStringList ValueAsLines(const TXmlNode &Value, const QStringList &Default)
{
    return Value ? TextToLines(Value.ValueAsString()) : Default;
}

QByteArray ReadBase64(const TXmlNode &Node)
{
    // Line breaks and other characters outside the alphabet are skipped.
    return QByteArray::fromBase64(Node.ValueAsString().toLatin1());
}

void WriteBase64(TXmlNode &Node, const QByteArray &Data)
{
    const QByteArray b64 = Data.toBase64();
    QByteArray text;
    // Room for two bytes per full line of 76: 200 characters reserve 204, which is exact, and 152
    // reserve 156 though they need one break.
    text.reserve(b64.size() + b64.size() / 76 * 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        // Breaks go between lines, so the text neither starts nor ends with one.
        if (i)
            text += "\r\n";
        text += b64.mid(i, 76);
    }
    Node.SetValueAsString(QString::fromLatin1(text));
}

QString LinesToCommaText(const QStringList &Lines)
{
    // Unquoted, a single empty line would give an empty text, which reads back as no lines at all.
    if (Lines.size() == 1 && Lines.first().isEmpty())
        return QStringLiteral("\"\"");
    QString text;
    for (qsizetype k = 0; k < Lines.size(); ++k) {
        const QString &s = Lines.at(k);
        bool quote = false;
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(',')) {
                quote = true;
                break;
            }
        if (k)
            text += QLatin1Char(',');
        // For example the lines a b and c"d become "a b","c""d".
        if (quote) {
            QString q = s;
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            text += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            text += s;
        }
    }
    return text;
}

QStringList CommaTextToLines(const QString &Text)
{
    QStringList lines;
    // A NUL ends the text, as it ends the character strings these lists
    // come from; inside the text it would be neither blank nor part of a
    // word, and the split would stand still on it.
    const qsizetype nul = Text.indexOf(QChar(0));
    const qsizetype n = nul < 0 ? Text.size() : nul;
    // Blanks are the characters 1 to 32; the test includes the end of the text, so the loops using
    // it can't run past it.
    auto blank = [&](qsizetype i) { return i < n && Text.at(i).unicode() >= 1 && Text.at(i).unicode() <= ' '; };
    qsizetype p = 0;
    while (blank(p))
        ++p;
    while (p < n) {
        QString s;
        if (Text.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (Text.at(p) == QLatin1Char('"')) {
                    // A doubled quote inside quotes stands for one quote character; a single one
                    // ends the item. An item whose closing quote is missing runs to the end of the
                    // text.
                    if (p + 1 < n && Text.at(p + 1) == QLatin1Char('"')) {
                        s += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += Text.at(p++);
            }
        } else {
            const qsizetype b = p;
            while (p < n && Text.at(p).unicode() > ' ' && Text.at(p) != QLatin1Char(','))
                ++p;
            s = Text.mid(b, p - b);
        }
        lines.append(s);
        // Blanks after an item are dropped together with at most one comma, so "a b , c" gives
        // three items, and "a,,b" has an empty one in the middle.
        while (blank(p))
            ++p;
        if (p < n && Text.at(p) == QLatin1Char(',')) {
            // A comma at the very end announces one more, empty item: "a," gives "a" and "". The
            // loop would end without adding it.
            if (p + 1 == n)
                lines.append(QString());
            do
                ++p;
            while (blank(p));
        }
    }
    return lines;
}

namespace {

uint32_t NameHash(QByteArrayView Name)
{
    uint32_t h = 2166136261u;   // FNV-1a
    for (char c : Name)
        h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

} // namespace

// The table has at least twice as many slots as there are children (9 children take 32), so a
// probe always meets an empty slot and ends. The names are views of the document's own text, not
// copies.
TXmlKeyIndex::TXmlKeyIndex(const TXmlNode &Node)
{
    FItems.reserve(size_t(Node.NodeCount()));
    for (TXmlNode child : Node)
        FItems.push_back({QByteArrayView(child.Handle().name()), child});
    size_t size = 16;
    while (size < FItems.size() * 2)
        size *= 2;
    FSlots.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t i = 0; i < FItems.size(); ++i) {
        // Of equal names the first child keeps the slot.
        for (size_t k = NameHash(FItems[i].Name) & mask;; k = (k + 1) & mask) {
            if (!FSlots[k]) {
                // The index is stored plus one because 0 marks an empty slot.
                FSlots[k] = uint32_t(i + 1);
                break;
            }
            if (FItems[FSlots[k] - 1].Name == FItems[i].Name)
                break;
        }
    }
}

// Slots are probed from the hash onwards as the constructor filled them; the first empty slot
// proves that the name is absent.
TXmlNode TXmlKeyIndex::FindNode(QByteArrayView Name) const
{
    const size_t mask = FSlots.size() - 1;
    for (size_t k = NameHash(Name) & mask; FSlots[k]; k = (k + 1) & mask)
        if (FItems[FSlots[k] - 1].Name == Name)
            return FItems[FSlots[k] - 1].Node;
    return TXmlNode();
}

int32_t TXmlKeyIndex::ReadInteger(QByteArrayView Name, int32_t Default) const
{
    // A name not found gives an empty node, which reads as Default without a note.
    return SettingInteger(FindNode(Name), Default);
}

bool TXmlKeyIndex::ReadBool(QByteArrayView Name, bool Default) const
{
    return SettingBool(FindNode(Name), Default);
}

double TXmlKeyIndex::ReadFloat(QByteArrayView Name, double Default) const
{
    return SettingFloat(FindNode(Name), Default);
}

QString TXmlKeyIndex::ReadString(QByteArrayView Name, const QString &Default) const
{
    const TXmlNode child = FindNode(Name);
    return child ? child.ValueAsString() : Default;
}

void TXmlKeyIndex::ReadStringTo(QByteArrayView Name, QString &Value) const
{
    const TXmlNode child = FindNode(Name);
    if (!child)
        return;
    const char *text = child.Handle().text().get();
    // The UTF-8 text is compared with the UTF-16 string directly, so a value that still equals its
    // default costs no new string.
    if (!QAnyStringView::equal(QUtf8StringView(text), Value))
        Value = QString::fromUtf8(text);
}
