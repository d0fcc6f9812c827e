/*
 * Keeps the sections of an ini file in order, each with its raw lines, and finds sections and keys
 * through hash maps from folded name to position. Loading decodes the bytes, splits them into
 * lines and passes them to SetStrings; UpdateFile takes the reverse path through GetStrings.
 * Whatever shifts positions or changes the folding clears a map's Valid flag, and the next lookup
 * rebuilds that map. Of equal names the first one is found, both for sections and for keys.
 */
#include "core/VorIniFiles.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// The name part of a key line; null when the line holds no "=".
QString LineName(const QString &Line)
{
    // A line "=5" gives an empty name that is not null and so counts as a key; callers test
    // isNull, not isEmpty.
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : Line.left(eq);
}

QString Folded(const QString &Name, bool CaseSensitive)
{
    return CaseSensitive ? Name : Name.toCaseFolded();
}

} // namespace

// Names -> the first position that bears them, rebuilt lazily after removals
// and case changes. Lookups find the first of equal names. (A named type, as
// the file's classes hold it.)
struct TVtIniNameIndex
{
    QHash<QString, int> Map;
    bool Valid = true;

    // Keeps the earlier position when the name is already there. While the map is invalid nothing
    // is noted, because the rebuild goes over all entries anyway.
    void Note(const QString &Key, int Pos)
    {
        if (Valid && !Map.contains(Key))
            Map.insert(Key, Pos);
    }
};

// A section's lines as they are written: "name=value" for keys, any other
// line unchanged.
struct TVtIniFile::TSection
{
    QString Name;
    QStringList Lines;
    TVtIniNameIndex Keys;

    // Gives the position in Lines, or -1. With the lines "a=1", "note", "B=2" and case ignored,
    // the map holds a at 0 and b at 2, while "note" has no name and is left out.
    int FindKey(const QString &Ident, bool CaseSensitive)
    {
        if (!Keys.Valid) {
            Keys.Map.clear();
            // Must be set before the loop, since Note ignores entries while the flag is off.
            Keys.Valid = true;
            for (int i = 0; i < Lines.size(); ++i) {
                const QString name = LineName(Lines[i]);
                if (!name.isNull())
                    Keys.Note(Folded(name, CaseSensitive), i);
            }
        }
        return Keys.Map.value(Folded(Ident, CaseSensitive), -1);
    }
    void Append(const QString &Line, bool CaseSensitive)
    {
        const QString name = LineName(Line);
        // The size before the append is the new line's position, so noting has to come first.
        if (!name.isNull())
            Keys.Note(Folded(name, CaseSensitive), int(Lines.size()));
        Lines.append(Line);
    }
};

struct TVtIniFile::TIndex : TVtIniNameIndex
{
};

TVtIniFile::TVtIniFile(const QString &AFileName, TIniEncoding AEncoding)
    : TCustomIniFile(AFileName), FIndex(std::make_unique<TIndex>()), FEncoding(AEncoding)
{
    if (AFileName.isEmpty() || !QFile::exists(AFileName))
        return;
    TMemoryStream data;
    data.LoadFromFile(AFileName);
    LoadFromBytes(data.ToByteArray());
}

TVtIniFile::~TVtIniFile() = default;

void TVtIniFile::Clear()
{
    FSections.clear();
    FIndex->Map.clear();
    FIndex->Valid = true;
}

QString TVtIniFile::HashKey(const QString &Name) const
{
    return Folded(Name, FCaseSensitive);
}

void TVtIniFile::RebuildSectionIndex()
{
    FIndex->Map.clear();
    FIndex->Valid = true;
    for (int i = 0; i < int(FSections.size()); ++i)
        FIndex->Note(HashKey(FSections[size_t(i)]->Name), i);
}

// The pointer stays good while other sections are added, as the vector holds owning pointers and
// not the sections themselves; erasing the section ends it.
TVtIniFile::TSection *TVtIniFile::FindSection(const QString &Name)
{
    if (!FIndex->Valid)
        RebuildSectionIndex();
    const auto it = FIndex->Map.constFind(HashKey(Name));
    return it == FIndex->Map.constEnd() ? nullptr : FSections[size_t(*it)].get();
}

// Does not look for an existing section of that name: a repeated header gets a section of its own,
// written back but not found by name while the first one exists.
TVtIniFile::TSection *TVtIniFile::AddSection(const QString &Name)
{
    auto s = std::make_unique<TSection>();
    s->Name = Name;
    FIndex->Note(HashKey(Name), int(FSections.size()));
    FSections.push_back(std::move(s));
    return FSections.back().get();
}

void TVtIniFile::SetCaseSensitive(bool Value)
{
    if (Value == FCaseSensitive)
        return;
    FCaseSensitive = Value;
    FIndex->Valid = false;
    for (auto &s : FSections)
        s->Keys.Valid = false;
}

QString TVtIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default)
{
    TSection *s = FindSection(Section);
    if (!s)
        return Default;
    const int i = s->FindKey(Ident, FCaseSensitive);
    if (i < 0)
        return Default;
    const QString &line = s->Lines[i];
    // The value starts after the first "=", so "a=b=c" gives "b=c"; spaces around it are kept.
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void TVtIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    TSection *s = FindSection(Section);
    if (!s)
        s = AddSection(Section);
    const QString line = Ident + QLatin1Char('=') + Value;
    // With the check off the line is appended even if the key exists, and reads go on finding the
    // older line; a bulk writer has to bring names that are new to the section.
    const int i = FDisableCheck ? -1 : s->FindKey(Ident, FCaseSensitive);
    if (i >= 0)
        s->Lines[i] = line;
    else
        s->Append(line, FCaseSensitive);
}

double TVtIniFile::ReadFloat(const QString &Section, const QString &Ident, double Default)
{
    QString s = ReadString(Section, Ident, QString());
    if (s.isEmpty())
        return Default;
    // "1,5" becomes "1.5". With both signs the comma counts: "1.234,5" turns into "1.234.5", which
    // is no number.
    qsizetype sep = s.indexOf(QLatin1Char(','));
    if (sep < 0)
        sep = s.indexOf(QLatin1Char('.'));
    if (sep >= 0)
        s[sep] = QLatin1Char('.');
    // A stored form: read the same whatever the program's separator.
    static const TFormatSettings invariant = TFormatSettings::Invariant();
    return StrToFloat(s, invariant);
}

void TVtIniFile::ReadSection(const QString &Section, QStringList &Strings)
{
    Strings.clear();
    if (TSection *s = FindSection(Section))
        for (const QString &line : std::as_const(s->Lines)) {
            const QString name = LineName(line);
            if (!name.isNull())
                Strings.append(name);
        }
}

void TVtIniFile::ReadSections(QStringList &Strings)
{
    Strings.clear();
    for (const auto &s : FSections)
        Strings.append(s->Name);
}

void TVtIniFile::ReadSectionValues(const QString &Section, QStringList &Strings)
{
    Strings.clear();
    if (TSection *s = FindSection(Section))
        Strings = s->Lines;
}

void TVtIniFile::EraseSection(const QString &Section)
{
    TSection *s = FindSection(Section);
    if (!s)
        return;
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (it->get() == s) {
            FSections.erase(it);
            break;
        }
    // Later sections have moved up by one. A further section of the same name, if there is one, is
    // found from now on.
    FIndex->Valid = false;
}

void TVtIniFile::DeleteKey(const QString &Section, const QString &Ident)
{
    TSection *s = FindSection(Section);
    if (!s)
        return;
    const int i = s->FindKey(Ident, FCaseSensitive);
    if (i < 0)
        return;
    s->Lines.removeAt(i);
    // Positions after the line have shifted. With "a=1" and "a=2" present, deleting "a" once makes
    // reads return "2".
    s->Keys.Valid = false;
}

void TVtIniFile::GetStrings(QStringList &List) const
{
    QStringList out;
    for (const auto &s : FSections) {
        out.append(QLatin1Char('[') + s->Name + QLatin1Char(']'));
        out.append(s->Lines);
        out.append(QString());
    }
    List = std::move(out);
}

void TVtIniFile::SetStrings(const QStringList &List)
{
    Clear();
    TSection *current = nullptr;
    for (const QString &line : List) {
        // Empty lines and those starting with ";" are not kept, so a later UpdateFile writes the
        // file without them.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = AddSection(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Spaces are trimmed around the name but not in the value: " a = 1" is stored as "a= 1".
        current->Append(eq < 0 ? line : line.left(eq).trimmed() + QLatin1Char('=') + line.mid(eq + 1),
                        FCaseSensitive);
    }
}

void TVtIniFile::LoadFromBytes(const QByteArray &Data)
{
    qsizetype skip = 0;
    auto starts = [&Data](const char *bom, qsizetype n) { return Data.startsWith(QByteArrayView(bom, n)); };
    TIniEncoding detected = ieAnsi;
    if (starts("\xEF\xBB\xBF", 3))
        detected = ieUTF8, skip = 3;
    else if (starts("\xFF\xFE", 2))
        detected = ieUTF16LE, skip = 2;
    else if (starts("\xFE\xFF", 2))
        detected = ieUTF16BE, skip = 2;
    // Once detected, the encoding is stored, so UpdateFile writes the same one and a second load
    // on this object no longer detects.
    if (FEncoding == ieNone)
        FEncoding = detected;
    else if (detected != FEncoding)
        skip = 0;   // a given encoding holds; only its own mark is skipped

    const QByteArrayView body = QByteArrayView(Data).sliced(skip);
    QString text;
    switch (FEncoding) {
    case ieUTF8:
        text = QString::fromUtf8(body);
        break;
    case ieUTF16LE:
        text = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(body);
        break;
    case ieUTF16BE:
        text = QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless)(body);
        break;
    default:
        text = AnsiToUnicode(body.toByteArray());
        break;
    }
    // Line breaks are CR LF, CR or LF; a break at the very end ends the last line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Takes the lone CRs left over after the pairs; in the reverse order each CR LF would give two
    // breaks.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    SetStrings(lines);
}

void TVtIniFile::UpdateFile()
{
    QStringList lines;
    GetStrings(lines);
    QString text;
    for (const QString &line : std::as_const(lines))
        text += line + QLatin1String("\r\n");
    QByteArray bytes;
    switch (FEncoding) {
    case ieUTF8:
        bytes = "\xEF\xBB\xBF" + text.toUtf8();
        break;
    case ieUTF16LE:
        // The encoder adds no mark by itself with default flags, so the mark is put in front.
        bytes = QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringEncoder::Utf16LE)(text);
        break;
    case ieUTF16BE:
        bytes = QByteArray("\xFE\xFF", 2) + QStringEncoder(QStringEncoder::Utf16BE)(text);
        break;
    default:
        bytes = UnicodeToAnsi(text);
        break;
    }
    TSafeFileStream out(FileName());
    out.WriteBuffer(bytes.constData(), bytes.size());
    out.Commit();
}
