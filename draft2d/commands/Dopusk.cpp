/*
 * Parses the binary tolerance table, keeps one parsed copy per thread, and answers from it for a
 * single field and size or for the whole fits dialog. Both LookupTolerance and BuildFitsTables go
 * through CurrentDopuskTable, which stats the file at each call and parses it again only when the
 * path or stamp differs. The pointer they get leads into the thread's cache, so a later call may
 * replace what it shows. Hole values are not looked up: they are the shaft pair negated, with
 * upper and lower exchanged.
 */
#include "draft2d/commands/Dopusk.h"

#include "draft2d/model/gprdat.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cmath>
#include <cstring>

namespace {

const char *const DopuskFileName = "DOPUSK.WIN";
constexpr int DopuskNameBytes = 6;

int32_t DopuskInt(const char *P)
{
    // Copied by memcpy because the six-byte names leave later values at offsets that need not be
    // aligned.
    int32_t v;
    std::memcpy(&v, P, 4);
    return v;
}

double DopuskDouble(const char *P)
{
    double v;
    std::memcpy(&v, P, 8);
    return v;
}

// The table last read on this thread and the file state it came from.
struct TDopuskCache
{
    QString Path;
    // The file's state when it was read: size, inode, modification and
    // change times to the nanosecond.
    std::array<int64_t, 6> Stamp{};
    bool Valid = false;
    TDopuskTable Table;
};

// One stat of Path: False when it is no regular file.
bool DopuskStamp(const QString &Path, std::array<int64_t, 6> &Stamp)
{
    struct stat st;
    if (::stat(QFile::encodeName(Path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    Stamp = {int64_t(st.st_size), int64_t(st.st_ino), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec),
             int64_t(st.st_ctim.tv_sec), int64_t(st.st_ctim.tv_nsec)};
    return true;
}

TDopuskCache &DopuskCache()
{
    thread_local TDopuskCache cache;
    return cache;
}

// "0.###;-0.###;0" with the current decimal separator.
QString DopuskPairNumber(double V)
{
    // Rounding comes before the zero test, so -0.0004 gives "0" and not a signed zero.
    const double r = SimpleRoundTo(V, -3);
    if (r == 0)
        return QStringLiteral("0");
    QString s = FloatToStrF(std::fabs(r), TFloatFormat::ffFixed, 15, 3, FormatSettings);
    // 0.250 becomes "0.25"; 12.000 loses its zeros up to the separator, then the separator, and
    // gives "12".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(FormatSettings.DecimalSeparator))
        s.chop(1);
    return r < 0 ? QLatin1Char('-') + s : s;
}

QString DopuskNegated(const QString &S)
{
    if (S == QLatin1String("0"))
        return S;
    return S.startsWith(QLatin1Char('-')) ? S.mid(1) : QLatin1Char('-') + S;
}

} // namespace

int TDopuskTable::RangeOf(double Size) const
{
    // A size equal to a bound belongs to that bound's range: with bounds 3, 6, 10, size 6 gives 1,
    // 6.1 gives 2 and 11 gives -1. The first match wins, so the bounds must ascend.
    for (size_t i = 0; i < Bounds.size(); ++i)
        if (!(Size > Bounds[i]))
            return int(i);
    return -1;
}

bool ReadDopuskTable(const QByteArray &Bytes, TDopuskTable &Table)
{
    // Emptied first, so a refused file leaves no rows of an earlier table.
    Table = {};
    if (Bytes.size() < 8)
        return false;
    const char *p = Bytes.constData();
    const int64_t n = DopuskInt(p);
    const int64_t m = DopuskInt(p + 4);
    if (n < 0 || m < 0)
        return false;
    // The counts are held against the file's size one by one before any
    // product is formed: two counts near 2^31 would overflow 16·n·m.
    const int64_t size = Bytes.size();
    if (n > size / 8 || m > size / DopuskNameBytes)
        return false;
    // Layout: two 4-byte counts, n bounds of 8 bytes, m names of 6, then n·m pairs of 16. For n =
    // 2 and m = 3 that is 8 + 16 + 18 + 96 = 138 bytes. Dividing the rest by 16 and n avoids the
    // product; bytes beyond the pairs are accepted.
    const int64_t rest = size - 8 - 8 * n - DopuskNameBytes * m;
    if (rest < 0 || (n != 0 && m > rest / 16 / n))
        return false;
    const char *b = p + 8;
    Table.Bounds.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i)
        Table.Bounds[size_t(i)] = DopuskDouble(b + 8 * i);
    const char *names = b + 8 * n;
    Table.Names.reserve(size_t(m));
    for (int64_t f = 0; f < m; ++f) {
        QString name = AnsiToUnicode(QByteArray(names + DopuskNameBytes * f, DopuskNameBytes));
        while (name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        Table.Names.push_back(name);
    }
    const char *pairs = names + DopuskNameBytes * m;
    Table.Pairs.resize(size_t(n * m));
    for (int64_t k = 0; k < n * m; ++k)
        Table.Pairs[size_t(k)] = {DopuskDouble(pairs + 16 * k), DopuskDouble(pairs + 16 * k + 8)};
    return true;
}

QString DopuskFilePath()
{
    const QString folder = ProgramFolder();
    const QString exact = folder + QLatin1String(DopuskFileName);
    std::array<int64_t, 6> stamp;
    if (DopuskStamp(exact, stamp))
        return exact;
    // Without QDir::CaseSensitive the name filter ignores case, so "dopusk.win" is listed too; the
    // first match is taken.
    const QStringList found = QDir(folder).entryList({QLatin1String(DopuskFileName)}, QDir::Files);
    for (const QString &name : found)
        if (name.compare(QLatin1String(DopuskFileName), Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(name);
    return {};
}

const TDopuskTable *CurrentDopuskTable()
{
    TDopuskCache &c = DopuskCache();
    // The usual name takes one stat; another case of it a look at the folder.
    QString path = ProgramFolder() + QLatin1String(DopuskFileName);
    std::array<int64_t, 6> stamp;
    if (!DopuskStamp(path, stamp)) {
        path = DopuskFilePath();
        if (path.isEmpty() || !DopuskStamp(path, stamp)) {
            c = {};
            return nullptr;
        }
    }
    if (path != c.Path || stamp != c.Stamp) {
        // Cleared before the open: if that fails, Path stays empty and the next call tries again.
        // A damaged file is remembered with its stamp and Valid false, so it is not parsed again
        // until it changes.
        c = {};
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        // The counts decide what is read: never more than the file holds.
        c.Valid = ReadDopuskTable(f.readAll(), c.Table);
        c.Path = path;
        c.Stamp = stamp;
    }
    return c.Valid ? &c.Table : nullptr;
}

void LookupTolerance(const QString &Name, double Size, double &Upper, double &Lower)
{
    Upper = Lower = 0;
    QString name = Name;
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (name.isEmpty())
        return;
    const QString lower = name.toLower();
    // One upper-case letter is enough to make the name a hole field: "H7" differs from "h7", which
    // is then the row looked up.
    const bool hole = lower != name;
    TDraftState &st = DraftState();
    const TDopuskTable *t = CurrentDopuskTable();
    if (!t) {
        st.RazmErrorText = TranslateText("Файл допусков не создан");
        return;
    }
    const int range = t->RangeOf(Size);
    if (range < 0) {
        st.RazmErrorText = TranslateText("Допусков для данного размера нет в файле допусков.");
        return;
    }
    int field = -1;
    for (size_t f = 0; f < t->Names.size(); ++f)
        if (t->Names[f] == lower) {
            field = int(f);
            break;
        }
    if (field < 0) {
        st.RazmErrorText = TranslateText("Нет указанного квалитета");
        return;
    }
    const auto &pair = t->Pair(field, range);
    // Micrometres to millimetres. For H7 with a stored h7 pair of 0 and -21, the values 0 and
    // -0.021 become 0 and 0.021, and the swap gives Upper 0.021, Lower 0. Zeros are not negated,
    // which avoids -0.
    double up = pair[0] / 1000, lo = pair[1] / 1000;
    if (hole) {
        if (up != 0)
            up = -up;
        if (lo != 0)
            lo = -lo;
        if (lo > up)
            std::swap(up, lo);
    }
    Upper = up;
    Lower = lo;
}

TFitsTables BuildFitsTables(const QString &SizeText)
{
    TFitsTables r;
    r.SizeLabel = TranslateText("Значение размера") + QStringLiteral(" = ") + SizeText + QLatin1Char(' ') +
                  TranslateText("мм") + QLatin1Char('.');
    double size = 0;
    QString t = SizeText.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    TryStrToFloat(t, size, InvariantFormatSettings());
    const TDopuskTable *table = CurrentDopuskTable();
    if (!table) {
        r.NoTable = true;
        return r;
    }
    const int range = table->RangeOf(size);
    if (range < 0) {
        r.OutOfRange = true;
        return r;
    }
    r.RangeText = TranslateText("До") + QLatin1Char(' ') + FloatToStr(table->Bounds[size_t(range)], FormatSettings);
    for (size_t f = 0; f < table->Names.size(); ++f) {
        const auto &pair = table->Pair(int(f), range);
        const QString a = DopuskPairNumber(pair[0]), b = DopuskPairNumber(pair[1]);
        // Tested on the rounded text. The field is left out of both lists, so Shaft and Hole keep
        // the same indices.
        if (a == QLatin1String("0") && b == QLatin1String("0"))
            continue;
        r.Shaft.push_back({table->Names[f], a + QLatin1Char(' ') + b});
        // The negated lower deviation comes first: shaft "-20 -41" gives hole "41 20".
        r.Hole.push_back({table->Names[f].toUpper(), DopuskNegated(b) + QLatin1Char(' ') + DopuskNegated(a)});
    }
    return r;
}
