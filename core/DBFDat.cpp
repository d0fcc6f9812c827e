/*
 * Keeps a whole dBase table in memory: loading reads header, descriptors and records, the field
 * methods work on the raw record bytes, and saving writes everything out again. A record starts
 * with its deletion mark, followed by the fields at the offsets in FOffset. The readers and
 * writers look up the field first, then the record, and only then convert the text. Ordinary
 * failures leave a code in KodErr, which the next call resets, so it must be checked at once;
 * values out of range and files too short for their records raise instead.
 */
#include "core/DBFDat.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/ReadError.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

constexpr int DbfHeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr int NameSize = 11;
// Also the largest number the one-byte DeckriptorCount can hold.
constexpr int MaxFields = 255;
constexpr char HeaderEnd = 0x0D;
constexpr char FileEnd = 0x1A;

// Checked for fields added by AddDescriptor, not for those read from a file. A loaded field of
// another kind keeps its place and its bytes, but no read or write method will match it.
bool KnownTip(char Tip)
{
    return Tip == 'C' || Tip == 'D' || Tip == 'N' || Tip == 'L';
}

// Blanks and control characters around a text go, as the earlier Trim did.
QString TrimControls(const QString &S)
{
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= ' ')
        ++b;
    while (e > b && S[e - 1].unicode() <= ' ')
        --e;
    return S.mid(b, e - b);
}

// The result has exactly Width bytes, which StoreField relies on when it copies into a record:
// "AB" at width 4 becomes "AB" and two blanks, "ABCDE" becomes "ABCD".
QByteArray Padded(QByteArray Bytes, int Width)
{
    if (Bytes.size() > Width)
        Bytes.truncate(Width);
    else if (Bytes.size() < Width)
        Bytes.append(Width - Bytes.size(), ' ');
    return Bytes;
}

// The sort key of a text as a number: the first point or comma is the
// decimal separator; empty text is 0.
bool KeyNumber(const QString &Text, double &Num)
{
    if (Text.isEmpty()) {
        Num = 0;
        return true;
    }
    QString s = Text;
    // Only the first separator is changed: "1,5" becomes "1.5", while in "1,234,5" the second
    // comma stays.
    for (QChar &c : s)
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            c = QLatin1Char('.');
            break;
        }
    return TryStrToFloat(s, Num, InvariantFormatSettings());
}

} // namespace

// ---------------------------------------------------------------------------

QString TRecordList::Ctr(int32_t Index) const
{
    // A negative index turns into a huge size_t and so fails the same test as one past the end.
    // Before the first sort there are no keys, and every index gives empty text.
    return size_t(Index) < FCtr.size() ? FCtr[size_t(Index)] : QString();
}

double TRecordList::Num(int32_t Index) const
{
    return size_t(Index) < FNum.size() ? FNum[size_t(Index)] : 0.0;
}

void TRecordList::AddBlank()
{
    FBytes.resize(FBytes.size() + size_t(FSize), ' ');
    ++FCount;
    // The sort keys run parallel to the records. Once they exist, a new record needs its own, here
    // empty text and 0, or the next sort by another field would read past their end.
    if (!FCtr.empty()) {
        FCtr.emplace_back();
        FNum.push_back(0);
    }
}

void TRecordList::Resize(int ASize)
{
    if (ASize == FSize)
        return;
    std::vector<char> bytes(size_t(FCount) * size_t(ASize), ' ');
    const size_t keep = size_t(std::min(ASize, FSize));
    // Massiv still has to step by the old record size here, so FSize changes only after the
    // copying. A record that grows keeps its bytes and gets blanks at the end; one that shrinks
    // loses its tail.
    for (int32_t i = 0; i < FCount; ++i)
        std::memcpy(bytes.data() + size_t(i) * size_t(ASize), Massiv(i), keep);
    FBytes = std::move(bytes);
    FSize = ASize;
}

void TRecordList::Clear(int ASize)
{
    FBytes.clear();
    FCount = 0;
    FSize = ASize;
    FCtr.clear();
    FNum.clear();
}

// ---------------------------------------------------------------------------

TDbfIII::TDbfIII() = default;
TDbfIII::~TDbfIII() = default;

// The one place where descriptors, offsets, header lengths and record size grow, so that they stay
// in step. Both limits are tested before anything changes, because the header stores the lengths
// in 16 bits.
void TDbfIII::AppendField(const TDeskriptor &D)
{
    if (SpDeskriptor.size() >= size_t(MaxFields))
        RaiseRangeError();
    // Offset 0 is the deletion mark, so fields of 10 and 5 bytes lie at offsets 1 and 11 and make
    // a record of 16.
    const int offset = FOffset.empty() ? 1 : FOffset.back() + SpDeskriptor.back().Dlina;
    const int record = std::max<int>(Zagolovok.DlRecord, offset) + D.Dlina;
    if (record > 0xFFFF || Zagolovok.DlZagol + DescriptorSize > 0xFFFF)
        RaiseRangeError();
    SpDeskriptor.push_back(D);
    FOffset.push_back(offset);
    Zagolovok.DlRecord = uint16_t(record);
    Zagolovok.DlZagol = uint16_t(Zagolovok.DlZagol + DescriptorSize);
    Zagolovok.DeckriptorCount = uint8_t(SpDeskriptor.size());
    // Records already in the table are widened too, with blanks at their end.
    SpRecord.Resize(record);
}

void TDbfIII::AddDescriptor(const QString &Name, QChar Tip, int Dlina, int Tos)
{
    KodErr = dbfOk;
    const QChar up = Tip.toUpper();
    // Cutting a wider character down to a char could produce a known letter: U+0143 would become
    // 0x43, which is "C". Anything outside ASCII therefore becomes zero and is refused as an
    // unknown kind.
    const char tip = up.unicode() < 0x80 ? char(up.unicode()) : '\0';
    if (!KnownTip(tip)) {
        KodErr = dbfErrTip;
        return;
    }
    // Dates and logical values have a fixed width, so whatever Dlina the caller gave is replaced
    // before the range test below. Only a number keeps its decimals.
    switch (tip) {
    case 'C': Tos = 0; break;
    case 'D': Dlina = 8; Tos = 0; break;
    case 'L': Dlina = 1; Tos = 0; break;
    default: break;
    }
    // Both values are stored in one byte each; without this test a width of 256 would become 0.
    if (Dlina < 0 || Dlina > 255 || Tos < 0 || Tos > 255)
        RaiseRangeError();
    if (tip == 'N' && Dlina < Tos) {
        KodErr = dbfErrTos;
        return;
    }
    // Cut before comparing, since the file holds no more: two names that differ only from the
    // twelfth character on count as duplicates. FindField stops at the first match, so a second
    // field of that name could never be reached.
    const QString name = Name.toUpper().left(NameSize);
    for (const TDeskriptor &d : SpDeskriptor)
        if (d.Name == name) {
            KodErr = dbfErrDupName;
            return;
        }
    AppendField(TDeskriptor{name, tip, uint8_t(Dlina), uint8_t(Tos)});
}

// --- files ---------------------------------------------------------------------

namespace {

struct TFileHeader
{
    uint8_t Version;
    uint8_t Data[3];
    int32_t Count;
    uint16_t DlZagol;
    uint16_t DlRecord;
    int Fields;
};

// The header of a table file; false when the header length can't hold a
// descriptor area (the field count is taken from it).
bool ReadHeader(TStream &S, TFileHeader &H)
{
    uint8_t b[DbfHeaderSize];
    S.ReadBuffer(b, DbfHeaderSize);
    H.Version = b[0];
    std::memcpy(H.Data, b + 1, 3);
    H.Count = qFromLittleEndian<int32_t>(b + 4);
    H.DlZagol = qFromLittleEndian<uint16_t>(b + 8);
    H.DlRecord = qFromLittleEndian<uint16_t>(b + 10);
    // The upper bound leaves room for up to 31 extra bytes after 255 descriptors. At its limit of
    // 8224 the division below still gives 255 fields, at the lower limit of 33 it gives 0.
    if (H.DlZagol < DbfHeaderSize + 1 || H.DlZagol > DbfHeaderSize + 1 + MaxFields * DescriptorSize + DescriptorSize - 1)
        return false;
    // A header of 97 bytes gives 96 / 32 - 1 = 2 fields; bytes beyond a whole descriptor are
    // ignored.
    H.Fields = (H.DlZagol - 1) / DescriptorSize - 1;
    return true;
}

TDeskriptor ReadDescriptor(TStream &S)
{
    uint8_t b[DescriptorSize];
    S.ReadBuffer(b, DescriptorSize);
    const auto *name = reinterpret_cast<const char *>(b);
    TDeskriptor d;
    // A name that fills all 11 bytes has no closing zero, so the length search is bounded. Upper
    // case is needed because FindField compares with an upper-case name.
    d.Name = AnsiToUnicode(QByteArray(name, qsizetype(strnlen(name, NameSize)))).toUpper();
    d.Tip = char(b[11]);
    d.Dlina = b[16];
    d.Tos = b[17];
    return d;
}

} // namespace

// The old contents go first, so a false result leaves an empty table without fields. False means
// no file, one that can't be opened, or a header that makes no sense; records reaching past the
// end of the file raise an error instead.
bool TDbfIII::LoadFromFile(const QString &NameFile)
{
    SpDeskriptor.clear();
    FOffset.clear();
    Zagolovok = TZagolovok();
    SpRecord.Clear(1);
    KodErr = dbfOk;
    if (!QFileInfo(NameFile).isFile())
        return false;
    std::unique_ptr<TFileStream> f;
    try {
        f = std::make_unique<TFileStream>(NameFile, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError &) {
        return false;
    }
    const int64_t size = f->Size();
    TFileHeader h;
    if (size < DbfHeaderSize || !ReadHeader(*f, h) || h.Count < 0)
        return false;

    std::vector<TDeskriptor> fields;
    // Starts at 1 for the deletion mark.
    int sum = 1;
    for (int i = 0; i < h.Fields; ++i) {
        fields.push_back(ReadDescriptor(*f));
        sum += fields.back().Dlina;
    }
    // The records must hold the fields they are said to have.
    if (h.DlRecord < sum)
        return false;
    // Computed in 64 bits, as count times length can exceed 32. A longer file is accepted, since
    // an end mark may follow the records.
    if (h.DlZagol + int64_t(h.Count) * h.DlRecord > size)
        RaiseReadError();

    Zagolovok.Version = h.Version;
    std::memcpy(Zagolovok.Data, h.Data, 3);
    for (const TDeskriptor &d : fields)
        AppendField(d);
    // AppendField has counted up the lengths from the fields alone. The file's own may be larger,
    // and its record length is the step from one record to the next, so they are put back before
    // the records are read.
    Zagolovok.DlZagol = h.DlZagol;
    Zagolovok.DlRecord = h.DlRecord;
    SpRecord.Clear(h.DlRecord);

    // The descriptors may end before the header does, so the records are found by the header
    // length and not by reading on.
    f->SetPosition(h.DlZagol);
    std::vector<char> &bytes = SpRecord.FBytes;
    bytes.resize(size_t(h.Count) * h.DlRecord);
    f->ReadBuffer(bytes.data(), int64_t(bytes.size()));
    // Deleted records are dropped.
    size_t kept = 0;
    for (int32_t i = 0; i < h.Count; ++i) {
        const char *rec = bytes.data() + size_t(i) * h.DlRecord;
        if (*rec == '*')
            continue;
        // Kept records close up over the dropped ones in place: with the second of three deleted,
        // the third moves to slot 1 and two remain. The target is never ahead of the source, so no
        // unread record is overwritten.
        if (kept != size_t(i))
            std::memmove(bytes.data() + kept * h.DlRecord, rec, h.DlRecord);
        ++kept;
    }
    bytes.resize(kept * h.DlRecord);
    SpRecord.FCount = int32_t(kept);
    Zagolovok.Count = int32_t(kept);
    return true;
}

// Adds the fields of another table to those already here and takes over its version and date, but
// none of its records. The total is tested before the first field is added. Names are not compared
// with the existing ones.
void TDbfIII::LoadDeskriptorFromFile(const QString &NameFile)
{
    TFileStream f(NameFile, fmOpenRead | fmShareDenyWrite);
    TFileHeader h;
    if (!ReadHeader(f, h))
        RaiseReadError();
    std::vector<TDeskriptor> fields;
    for (int i = 0; i < h.Fields; ++i)
        fields.push_back(ReadDescriptor(f));
    if (SpDeskriptor.size() + fields.size() > size_t(MaxFields))
        RaiseRangeError();
    Zagolovok.Version = h.Version;
    std::memcpy(Zagolovok.Data, h.Data, 3);
    for (const TDeskriptor &d : fields)
        AppendField(d);
}

bool TDbfIII::SaveToFile(const QString &NameFile)
{
    KodErr = dbfOk;
    const QFileInfo fi(NameFile);
    const bool valid = !NameFile.isEmpty() && !fi.fileName().isEmpty() && fi.absoluteDir().exists() && !fi.isDir();
    std::unique_ptr<TSafeFileStream> f;
    try {
        // Only opening is guarded and answered with a message. An error while writing goes on to
        // the caller, before Commit is reached.
        if (valid)
            f = std::make_unique<TSafeFileStream>(NameFile);
    } catch (const EStreamError &) {
    }
    if (!f) {
        TDialogs::MsgBox(valid ? TranslateText("Файл занят другим приложением") : TranslateText("Недопустимое имя файла"));
        return false;
    }

    int y = 0, m = 0, d = 0;
    DecodeDate(Date(), y, m, d);
    // The year is stored as a count from 1900, so 2000 becomes 100.
    Zagolovok.Data[0] = uint8_t(y - 1900);
    Zagolovok.Data[1] = uint8_t(m);
    Zagolovok.Data[2] = uint8_t(d);
    Zagolovok.Count = SpRecord.Count();
    // The header as written: a loaded header may have been longer.
    Zagolovok.DlZagol = uint16_t(DbfHeaderSize + 1 + DescriptorSize * SpDeskriptor.size());
    Zagolovok.DeckriptorCount = uint8_t(SpDeskriptor.size());

    QByteArray head(DbfHeaderSize, '\0');
    head[0] = char(Zagolovok.Version);
    std::memcpy(head.data() + 1, Zagolovok.Data, 3);
    qToLittleEndian<int32_t>(Zagolovok.Count, head.data() + 4);
    qToLittleEndian<uint16_t>(Zagolovok.DlZagol, head.data() + 8);
    qToLittleEndian<uint16_t>(Zagolovok.DlRecord, head.data() + 10);
    for (const TDeskriptor &fd : SpDeskriptor) {
        char b[DescriptorSize] = {};
        const QByteArray name = UnicodeToAnsi(fd.Name).left(NameSize);
        std::memcpy(b, name.constData(), size_t(name.size()));
        b[11] = fd.Tip;
        b[16] = char(fd.Dlina);
        b[17] = char(fd.Tos);
        head.append(b, DescriptorSize);
    }
    head.append(HeaderEnd);
    f->WriteBuffer(head.constData(), head.size());
    const std::vector<char> &bytes = SpRecord.FBytes;
    f->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    f->WriteBuffer(&FileEnd, 1);
    f->Commit();
    return true;
}

// --- field values ------------------------------------------------------------------

int TDbfIII::FindField(const QString &NameField, char Tip, int32_t ErrTip)
{
    KodErr = dbfOk;
    const QString name = NameField.toUpper();
    for (size_t i = 0; i < SpDeskriptor.size(); ++i)
        if (SpDeskriptor[i].Name == name) {
            if (SpDeskriptor[i].Tip != Tip) {
                KodErr = ErrTip;
                return -1;
            }
            return int(i);
        }
    KodErr = dbfErrNoField;
    return -1;
}

// Record numbers start at 1, while Massiv counts from 0.
const char *TDbfIII::ReadRecord(int32_t NomRec)
{
    if (NomRec < 1 || NomRec > SpRecord.Count()) {
        KodErr = dbfErrRecord;
        return nullptr;
    }
    return SpRecord.Massiv(NomRec - 1);
}

// A number of 0 or less appends a blank record, so each such write makes another one; to fill
// several fields of a new record, pass 0 once and then its number. The pointer holds only until
// the next append, which may move the bytes.
char *TDbfIII::WriteRecord(int32_t NomRec)
{
    if (NomRec <= 0) {
        SpRecord.AddBlank();
        Zagolovok.Count = SpRecord.Count();
        return SpRecord.Massiv(SpRecord.Count() - 1);
    }
    if (NomRec > SpRecord.Count()) {
        KodErr = dbfErrRecord;
        return nullptr;
    }
    return SpRecord.Massiv(NomRec - 1);
}

QByteArray TDbfIII::FieldBytes(const char *Rec, int Field) const
{
    return QByteArray(Rec + FOffset[size_t(Field)], SpDeskriptor[size_t(Field)].Dlina);
}

void TDbfIII::StoreField(char *Rec, int Field, const QByteArray &Bytes)
{
    const QByteArray b = Padded(Bytes, SpDeskriptor[size_t(Field)].Dlina);
    std::memcpy(Rec + FOffset[size_t(Field)], b.constData(), size_t(b.size()));
}

QString TDbfIII::ReadFieldSym(const QString &NameField, int32_t NomRec, bool IsOEM)
{
    const int f = FindField(NameField, 'C', dbfErrNotSym);
    const char *rec = f >= 0 ? ReadRecord(NomRec) : nullptr;
    if (!rec)
        return QString();
    const QByteArray b = FieldBytes(rec, f);
    return TrimControls(IsOEM ? OemToUnicode(b) : AnsiToUnicode(b));
}

void TDbfIII::WriteFieldSym(const QString &NameField, int32_t NomRec, const QString &Txt)
{
    const int f = FindField(NameField, 'C', dbfErrNotSym);
    // The record is asked for only once the field is known, so a wrong name doesn't leave a blank
    // record behind.
    char *rec = f >= 0 ? WriteRecord(NomRec) : nullptr;
    if (!rec)
        return;
    // Fitted as 8-bit text first, so that the field takes the characters
    // the system code page has.
    const QByteArray ansi = Padded(UnicodeToAnsi(Txt), SpDeskriptor[size_t(f)].Dlina);
    StoreField(rec, f, UnicodeToOem(AnsiToUnicode(ansi)));
}

// The text is read as year, month, day: "20000131" is 31 January 2000. Without such a field or
// record the result is today, and only KodErr shows the difference.
TDateTime TDbfIII::ReadFieldData(const QString &NameField, int32_t NomRec)
{
    const int f = FindField(NameField, 'D', dbfErrNotSym);
    const char *rec = f >= 0 ? ReadRecord(NomRec) : nullptr;
    if (!rec)
        return Date();
    const QString s = OemToUnicode(FieldBytes(rec, f));
    return EncodeDate(StrToInt(s.mid(0, 4)), StrToInt(s.mid(4, 2)), StrToInt(s.mid(6, 2)));
}

void TDbfIII::WriteFieldData(const QString &NameField, int32_t NomRec, TDateTime D)
{
    const int f = FindField(NameField, 'D', dbfErrNotSym);
    if (f < 0)
        return;
    int y = 0, m = 0, d = 0;
    DecodeDate(D, y, m, d);
    char *rec = WriteRecord(NomRec);
    if (!rec)
        return;
    // Month and day are filled to two digits, so 5 January 2000 is stored as "20000105", the
    // layout ReadFieldData cuts apart.
    const QString text = QStringLiteral("%1%2%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
    StoreField(rec, f, UnicodeToOem(text));
}

double TDbfIII::ReadFieldNum(const QString &NameField, int32_t NomRec)
{
    const int f = FindField(NameField, 'N', dbfErrNotNum);
    const char *rec = f >= 0 ? ReadRecord(NomRec) : nullptr;
    if (!rec)
        return 0;
    const QString s = TrimControls(OemToUnicode(FieldBytes(rec, f)));
    // A blank field is 0, and so is a missing field or record; KodErr is set only for the missing
    // ones.
    return s.isEmpty() ? 0.0 : StrToFloat(s, InvariantFormatSettings());
}

void TDbfIII::WriteFieldNum(const QString &NameField, int32_t NomRec, double Num)
{
    const int f = FindField(NameField, 'N', dbfErrNotNum);
    if (f < 0)
        return;
    const TDeskriptor &d = SpDeskriptor[size_t(f)];
    QByteArray text;
    // Right-aligned to the field's width: with width 6 and 2 decimals 3.14159 gives two blanks and
    // "3.14", while 12345.678 needs 8 characters and is stored as six asterisks.
    if (std::isfinite(Num))
        text = FormatFS(InvariantFormatSettings(), QStringLiteral("%*.*f"), int(d.Dlina), int(d.Tos), Num).toLatin1();
    // A number that does not fit is marked, never cut to another number.
    if (!std::isfinite(Num) || text.size() > d.Dlina)
        text = QByteArray(d.Dlina, '*');
    if (char *rec = WriteRecord(NomRec))
        StoreField(rec, f, text);
}

bool TDbfIII::ReadFieldLog(const QString &NameField, int32_t NomRec)
{
    const int f = FindField(NameField, 'L', dbfErrNotLog);
    const char *rec = f >= 0 ? ReadRecord(NomRec) : nullptr;
    if (!rec)
        return false;
    // Only a capital T is true; a blank field or any other letter is false.
    return TrimControls(OemToUnicode(FieldBytes(rec, f))) == QLatin1String("T");
}

void TDbfIII::WriteFieldLog(const QString &NameField, int32_t NomRec, bool Log)
{
    const int f = FindField(NameField, 'L', dbfErrNotLog);
    char *rec = f >= 0 ? WriteRecord(NomRec) : nullptr;
    if (rec)
        StoreField(rec, f, Log ? "T" : "F");
}

// --- sorting -----------------------------------------------------------------------------

void TDbfIII::SortField(const QString &NameField)
{
    KodErr = dbfOk;
    if (SpDeskriptor.empty()) {
        KodErr = dbfErrNoField;
        return;
    }
    TRecordList &r = SpRecord;
    const int32_t n = r.Count();
    bool numbers = true;
    if (NameField.toUpper() == SpDeskriptor[0].Name) {
        r.FCtr.assign(size_t(n), QString());
        r.FNum.assign(size_t(n), 0.0);
        for (int32_t i = 0; i < n; ++i) {
            QString &text = r.FCtr[size_t(i)];
            text = TrimControls(OemToUnicode(FieldBytes(r.Massiv(i), 0)));
            // One text that is no number switches the whole sort to text: "10" and "9" alone sort
            // as 9, 10, but with "9a" among them the order is "10", "9", "9a".
            if (numbers)
                numbers = KeyNumber(text, r.FNum[size_t(i)]);
            if (!numbers)
                r.FNum[size_t(i)] = 0;
        }
    } else if (r.FCtr.empty()) {
        return;   // no keys yet: every record is equal
    } else {
        numbers = r.FByNum;
    }
    r.FByNum = numbers;
    // Sorted as indexes so that records and both keys can follow one order: keys 3, 1, 2 give 1,
    // 2, 0, meaning that the record at index 1 comes first.
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (numbers)
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return r.FNum[size_t(a)] < r.FNum[size_t(b)]; });
    else
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return r.FCtr[size_t(a)] < r.FCtr[size_t(b)]; });

    std::vector<char> bytes(r.FBytes.size());
    std::vector<QString> ctr(static_cast<size_t>(n));
    std::vector<double> num(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t from = order[size_t(i)];
        std::memcpy(bytes.data() + size_t(i) * size_t(r.FSize), r.Massiv(from), size_t(r.FSize));
        // Moving the text out is possible because each index occurs in the order exactly once.
        ctr[size_t(i)] = std::move(r.FCtr[size_t(from)]);
        num[size_t(i)] = r.FNum[size_t(from)];
    }
    r.FBytes = std::move(bytes);
    r.FCtr = std::move(ctr);
    r.FNum = std::move(num);
}
