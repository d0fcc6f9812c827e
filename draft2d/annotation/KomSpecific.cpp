/*
 * Edits, stores and draws a specification table held as rows of seven strings. A section is not
 * stored as such: it is a row whose name cell equals a translated section title, and sorting,
 * numbering and underlining all find it through SpecSection. Row numbers passed in and out are
 * 1-based, while the vector is indexed from 0. Drawing goes sheet by sheet: each call lays out
 * rows from J and returns the next J, which the caller passes to the following sheet. The same
 * routine with a null buffer counts the sheets, so counting and drawing break at the same rows.
 */
#include "draft2d/annotation/KomSpecific.h"

#include "draft2d/annotation/KomShtamp.h"
#include "draft2d/annotation/KomTT.h"
#include "draft2d/annotation/TextFit.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeText.h"

#include "core/Localization.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The order is the section numbering: entry k is section k + 1, and SpecSortColumn splits the list
// after the fourth.
const char *const SpecSectionTitles[] = {
    "Документация", "Комплексы", "Сборочные единицы", "Детали", "Стандартные изделия", "Материалы",
    "Прочие изделия",
};

// Written as the first line of new files and compared whole when reading, so a changed character
// here makes existing files unrecognised.
const QString &SpecHeader60()
{
    static const QString s = QStringLiteral("*Таблица Vorta v60*");
    return s;
}

const QString &SpecHeader35()
{
    static const QString s = QStringLiteral("*Таблица Vorta*");
    return s;
}

struct TSpecColumnPlace
{
    double X;
    double Width;
};
// Start and width of the columns on the sheet; column 5 is centred on 178.
constexpr TSpecColumnPlace SpecColumnPlaces[SpecColumnCount] = {
    {21, 6}, {27, 6}, {33, 8}, {41, 70}, {111, 63}, {173, 10}, {184, 22},
};

// Table texts: the text settings' font, italic, colour of line type 1.
void SpecText(TOblBufer *Out, const QString &Text, double X, double Y, double Height, double Factor, double Angle)
{
    // X and Y are sheet measures and are divided by the scale, so the table keeps its size on
    // paper: X = 24.75 at mstb 2 is placed at 12.375. Height is passed on undivided.
    TDraftState &s = DraftState();
    if (!Out || Text.isEmpty())
        return;
    AddText(*Out, s.LineTypeColors[1], TextSettingsFitStyle().FontName, true, Angle, Height, Factor, 1, 0,
            Pnt{X / s.mstb, Y / s.mstb}, Text);
}

void SpecLine(TOblBufer *Out, int LineType, double X1, double Y1, double X2, double Y2)
{
    TDraftState &s = DraftState();
    if (!Out)
        return;
    LIN l;
    l.pl1 = {X1 / s.mstb, Y1 / s.mstb};
    l.pl2 = {X2 / s.mstb, Y2 / s.mstb};
    AddLin(Out, s.LineTypeColors[size_t(LineType)], LineType, 0, 0, -1, l);
}

// The line length of the designation and name columns: one more than the
// letters "o" that fill the column at the height.
int SpecLineLength(double Width, double Height)
{
    const double o = StampTextWidth(QStringLiteral("o"), Height);
    // Without a usable letter width the probe below would run to its limit, so the 20 characters
    // of the narrow columns are used.
    if (o <= 0)
        return 20;
    QString probe;
    // If each letter adds 2.5, a width of 70 is reached at k = 28 and the result is 29.
    // SpecWrapText breaks at index N - 1 or before, so a broken line of ordinary words then holds
    // at most 28 characters.
    for (int k = 1; k < 1000; ++k) {
        probe += QLatin1Char('o');
        if (StampTextWidth(probe, Height) >= Width)
            return k + 1;
    }
    return 1000;
}

} // namespace

// The sort is stable, so rows with equal texts keep their table order. Texts are compared as
// strings, not numbers: "10" comes before "2".
void TSpisokStrok::Sort(int Column)
{
    std::stable_sort(MasStr.begin(), MasStr.end(), [Column](const auto &A, const auto &B) {
        return QString::compare(A->Text.value(Column), B->Text.value(Column), Qt::CaseSensitive) < 0;
    });
}

// A cell holding just a blank is not empty, so such a row still counts in SpecLastRow and is
// numbered and sorted.
bool SpecRowEmpty(const TSpecRow &Row)
{
    return std::all_of(Row.begin(), Row.end(), [](const QString &s) { return s.isEmpty(); });
}

int SpecLastRow(const TSpecRows &Rows)
{
    for (int i = int(Rows.size()); i > 0; --i)
        if (!SpecRowEmpty(Rows[size_t(i - 1)]))
            return i;
    return 0;
}

// The match is exact and uses the current translation, so another letter case or an outer blank
// gives 0 and the row is treated as an ordinary one.
int SpecSection(const QString &Name)
{
    for (int i = 1; i <= 7; ++i)
        if (Name == SpecSectionTitle(i))
            return i;
    return 0;
}

QString SpecSectionTitle(int Section)
{
    if (Section < 1 || Section > 7)
        return {};
    return TranslateText(QString::fromUtf8(SpecSectionTitles[Section - 1]));
}

int SpecSortColumn(int Section)
{
    return Section <= 4 ? SpecDesignationColumn : SpecNameColumn;
}

// Rows above the first title stay where they are. With a title in row 1 and designations "B",
// empty, "A" in rows 2 to 4, the result is title, "A", "B", empty.
void SpecSortSections(TSpecRows &Rows)
{
    const int last = SpecLastRow(Rows);
    int t = 0;
    while (t < last) {
        const int section = SpecSection(Rows[size_t(t)][SpecNameColumn]);
        if (section == 0) {
            ++t;
            continue;
        }
        // The section's rows are t + 1 up to but not including end, which is the next title or the
        // row count in use.
        int end = t + 1;
        while (end < last && SpecSection(Rows[size_t(end)][SpecNameColumn]) == 0)
            ++end;
        TSpisokStrok list;
        for (int i = t + 1; i < end; ++i) {
            const TSpecRow &r = Rows[size_t(i)];
            if (SpecRowEmpty(r))
                continue;
            auto row = std::make_unique<TStrokaSpec>();
            for (const QString &c : r)
                row->Text << c;
            list.MasStr.push_back(std::move(row));
        }
        // The list holds copies of at most end - t - 1 rows, so writing it back from t + 1 cannot
        // reach the next title.
        list.Sort(SpecSortColumn(section));
        int i = t + 1;
        for (const auto &row : list.MasStr) {
            for (int c = 0; c < SpecColumnCount; ++c)
                Rows[size_t(i)][size_t(c)] = row->Text[c];
            ++i;
        }
        // Skipped empty rows left their places to be filled here; otherwise old texts would remain
        // below the sorted ones as duplicates.
        for (; i < end; ++i)
            Rows[size_t(i)] = TSpecRow{};
        t = end;
    }
}

// With Start 5 and Step 5, filled rows get 5, 10, 15, and an empty row between them uses up no
// number. Existing positions are overwritten. If row First is itself a title, nothing is numbered.
void SpecSetPositions(TSpecRows &Rows, int First, int Start, int Step)
{
    const int last = SpecLastRow(Rows);
    int n = Start;
    for (int j = std::max(First, 1); j <= last; ++j) {
        TSpecRow &r = Rows[size_t(j - 1)];
        if (SpecSection(r[SpecNameColumn]) != 0)
            break;
        if (SpecRowEmpty(r))
            continue;
        r[SpecPositionColumn] = QString::number(n);
        n += Step;
    }
}

int SpecRepeatedPosition(const TSpecRows &Rows, int From)
{
    const int last = SpecLastRow(Rows);
    // Row 1 has no earlier row, so the search starts at row 2 at the earliest. Rows up to From
    // still count as earlier ones: for positions 1, 2, 1, 2, From = 0 gives 3, From = 3 gives 4
    // and From = 4 gives 0. Passing the result back in walks through the repeats.
    for (int j = std::max(From + 1, 2); j <= last; ++j) {
        const QString &p = Rows[size_t(j - 1)][SpecPositionColumn];
        if (p.isEmpty())
            continue;
        for (int i = 1; i < j; ++i)
            if (Rows[size_t(i - 1)][SpecPositionColumn] == p)
                return j;
    }
    return 0;
}

// Empty rows between filled ones are written as seven TABs, which keeps the row numbers when the
// file is read again.
QByteArray EncodeSpcFile(const TSpecRows &Rows)
{
    QStringList lines{SpecHeader60()};
    const int last = SpecLastRow(Rows);
    for (int j = 0; j < last; ++j) {
        QString line;
        for (const QString &c : Rows[size_t(j)])
            line += c + QLatin1Char('\t');
        lines << line;
    }
    return EncodeTextLines(lines);
}

int DecodeSpcFile(const QByteArray &Bytes, TSpecRows &Rows)
{
    // The header is checked before Rows is touched, so a caller that gets 0 still has its table.
    const QStringList lines = DecodeTextLines(Bytes);
    if (lines.isEmpty())
        return 0;
    int version = 0;
    if (lines[0] == SpecHeader35())
        version = 35;
    else if (lines[0] == SpecHeader60())
        version = 60;
    else
        return 0;
    const QChar sep = version == 35 ? QLatin1Char('|') : QLatin1Char('\t');
    for (TSpecRow &r : Rows)
        r = TSpecRow{};
    // A file longer than the table makes it grow.
    const size_t need = size_t(lines.size() - 1);
    // The table grows but is not shrunk: a short file leaves empty rows after its last line.
    if (Rows.size() < need)
        Rows.resize(need);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        TSpecRow &r = Rows[size_t(i - 1)];
        qsizetype from = 0;
        // A line with fewer fields leaves the remaining cells empty, as they were cleared above.
        // Text after the seventh separator is not read, which also drops the nothing after the
        // closing TAB.
        for (int n = 0; n < SpecColumnCount; ++n) {
            const qsizetype k = line.indexOf(sep, from);
            r[size_t(n)] = line.mid(from, k < 0 ? -1 : k - from);
            if (k < 0)
                break;
            from = k + 1;
        }
    }
    return version;
}

// For "Болт М6 ГОСТ 7798" and N = 13 the blank at index 12 is found first, but the text before it
// ends in "ГОСТ", so the cut moves back to index 7. The lines are "Болт М6" and "ГОСТ 7798".
QStringList SpecWrapText(const QString &Text, int N)
{
    QStringList out;
    QString rest = Text;
    N = std::max(N, 1);
    while (true) {
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        if (blank < 0 || rest.size() <= N) {
            out << rest;
            break;
        }
        // Starting no earlier than the first blank ensures the backward walk meets one before
        // index 0. A first word longer than N therefore goes out whole on its own line.
        qsizetype i = std::max<qsizetype>(N - 1, blank);
        while (rest[i] != QLatin1Char(' '))
            --i;
        const QString before = rest.left(i);
        qsizetype cut = i;
        for (const char16_t *word : {u"ГОСТ", u"ОСТ", u"ТУ"}) {
            if (before.endsWith(QString::fromUtf16(word))) {
                // The word goes to the next line with its number, unless it
                // begins the rest: then it stays, so that every line consumes text.
                const qsizetype k = before.lastIndexOf(QLatin1Char(' '));
                if (k > 0)
                    cut = k;
                break;
            }
        }
        out << rest.left(cut);
        // The blank at the cut belongs to neither line; skipping it also shortens the rest on each
        // pass, so the loop ends.
        rest = rest.mid(cut + 1);
    }
    return out;
}

// 27 rows give 1 sheet, 28 to 57 give 2, and 58 gives 31 / 30 + 1 + 1 = 3.
int SpecSheetCountUnwrapped(int Last)
{
    if (Last <= 27)
        return 1;
    return (Last - 27) / 30 + 1 + ((Last - 27) % 30 > 0 ? 1 : 0);
}

// An empty table still takes one sheet, as the loop body runs before the test. It ends because
// each call places at least one row while J is within Last.
int SpecSheetCount(const TSpecRows &Rows, int Last, double Height)
{
    int sheets = 0;
    int j = 1;
    do {
        j = DrawSpecificationTable(Rows, j, Last, sheets == 0, Height, nullptr);
        ++sheets;
    } while (j <= Last);
    return sheets;
}

int DrawSpecificationTable(const TSpecRows &Rows, int J, int Last, bool First, double Height, TOblBufer *Out)
{
    // The grid's lower edge, higher on the first sheet; both the vertical lines and the row limit
    // follow from it.
    const double b = First ? 45 : 20;
    if (Out) {
        SpecLine(Out, 1, 20, 277, 205, 277);
        const double pi2 = std::numbers::pi / 2;
        SpecText(Out, TranslateText(QStringLiteral("Формат")), 24.75, 278, 3.5, 0.75, pi2);
        SpecText(Out, TranslateText(QStringLiteral("Зона")), 30.75, 278, 3.5, 1, pi2);
        SpecText(Out, TranslateText(QStringLiteral("Поз.")), 37.75, 278, 3.5, 1, pi2);
        SpecText(Out, TranslateText(QStringLiteral("Обозначение")), 55, 282, 5, 1, 0);
        SpecText(Out, TranslateText(QStringLiteral("Наименование")), 119, 282, 5, 1, 0);
        SpecText(Out, TranslateText(QStringLiteral("Кол.")), 180.5, 278.5, 5, 1, pi2);
        SpecText(Out, TranslateText(QStringLiteral("Приме-")), 186, 286, 3.5, 1, 0);
        SpecText(Out, TranslateText(QStringLiteral("чание")), 186, 279, 3.5, 1, 0);
        for (const double x : {26.0, 32.0, 40.0, 110.0, 173.0, 183.0})
            SpecLine(Out, 1, x, 292, x, b);
        for (double y = 269; y - 8 >= b; y -= 8)
            SpecLine(Out, 2, 20, y, 205, y);
    }

    const int wide = SpecLineLength(SpecColumnPlaces[SpecDesignationColumn].Width, Height);
    const int wideName = SpecLineLength(SpecColumnPlaces[SpecNameColumn].Width, Height);
    // Texts stand 1.5 above the row lines, which start at 269 and share the step of 8.
    double y = 270.5;
    // Unwrapped rows start at 270.5, 262.5 and so on: with b = 45 the limit 61 admits 27 of them,
    // with b = 20 the limit 36 admits 30, the figures SpecSheetCountUnwrapped uses. Room is tested
    // before a row starts, so a wrapped row is not split between sheets.
    while (y > b + 16 && J <= Last) {
        const TSpecRow &row = Rows[size_t(J - 1)];
        double bottom = y;
        for (int c = 0; c < SpecColumnCount; ++c) {
            const QString text = row[size_t(c)].trimmed();
            // The quantity is kept on one line and so does not lower the bottom of its row.
            if (c == SpecQuantityColumn) {
                if (Out && !text.isEmpty()) {
                    const double w = StampTextWidth(text, Height);
                    const double f = w + 2 > 10 ? 10 / (w + 2) : 1.0;
                    SpecText(Out, text, 178 - w / 2, y, Height, f, 0);
                }
                continue;
            }
            const int n = c == SpecDesignationColumn ? wide : c == SpecNameColumn ? wideName : 20;
            const QStringList lines = text.isEmpty() ? QStringList{QString()} : SpecWrapText(text, n);
            const TSpecColumnPlace &place = SpecColumnPlaces[c];
            double ly = y;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                ly = y - 8.0 * double(i);
                if (!Out || lines[i].isEmpty())
                    continue;
                const double w = StampTextWidth(lines[i], Height);
                // Two units are kept free beside the text: in the column 70 wide, a width of 68
                // stays as it is, and 78 is narrowed by 70 / 80 = 0.875.
                const double f = w + 2 > place.Width ? place.Width / (w + 2) : 1.0;
                SpecText(Out, lines[i], place.X, ly, Height, f, 0);
                // The whole cell text is tested, not the line, so a title that wraps is underlined
                // on all its lines.
                if (c == SpecNameColumn && SpecSection(text) != 0)
                    SpecLine(Out, 2, place.X, ly - 0.5, place.X + w * f, ly - 0.5);
            }
            bottom = std::min(bottom, ly);
        }
        // The cell with the most lines sets the row height; the next row starts one step below its
        // last line.
        y = bottom - 8;
        ++J;
    }
    return J;
}

// A list may hold its titles as written in the code or already translated, so both forms are
// accepted. The result is an index from 0, and -1 when no cell matches.
int SpecStampCell(const TListStamp &List, const QString &Title)
{
    const QString translated = TranslateText(Title);
    for (int i = 0; i < List.Count(); ++i) {
        const TMasStamp &c = List.Items(i);
        if (!c.fics && (c.fics_txt == Title || c.fics_txt == translated))
            return i;
    }
    return -1;
}

void SpecSheetStamp(const TListStamp &Source, bool First, TListStamp &Dest)
{
    Dest.InitSt(First ? 3 : 4);
    Dest.Nomf = 4;
    Dest.Kratf = 1;
    Dest.Orienf = 1;
    Dest.wsp_graf = false;
    for (int i = 0; i < Source.Count(); ++i) {
        const TMasStamp &c = Source.Items(i);
        if (c.fics)
            continue;
        for (int k = 0; k < Dest.Count(); ++k) {
            TMasStamp &d = Dest.Items(k);
            if (!d.fics && d.fics_txt == c.fics_txt) {
                d.s = c.s;
                break;
            }
        }
    }
}

QString SpecSheetCaption(const TListStamp &List, const QString &Default)
{
    const auto joined = [&List](const char *Title) {
        const int k = SpecStampCell(List, QString::fromUtf8(Title));
        if (k < 0)
            return QString();
        const TMasStamp &c = List.Items(k);
        return (c.s[0] + QLatin1Char(' ') + c.s[1] + QLatin1Char(' ') + c.s[2]).simplified();
    };
    // A missing cell gives an empty part and trimming removes the joining blank, so Default is
    // used just when both parts are empty.
    const QString caption = (joined("Номер детали") + QLatin1Char(' ') + joined("Наименование детали")).trimmed();
    return caption.isEmpty() ? Default : caption;
}

// Doc must have views 0 and 1 and its own stamp list, which is overwritten here. The block is
// added first because the frame is drawn from its Width and Height.
int DrawSpecificationSheet(TOblOkn &Doc, const TListStamp &Source, const TSpecRows &Rows, int J, int Last,
                           bool First, double Height)
{
    TDraftState &s = DraftState();
    TListStamp &list = *Doc.ListStampOkn;
    SpecSheetStamp(Source, First, list);
    TOblBufer *const oldTarget = s.OutBufer;
    Doc.SetTekwid(0);
    TStamp *stamp = AddStamp(*Doc.Items(0)->Items(1), list);
    DrawStampAndFrame(list, stamp->Width, stamp->Height);
    Doc.SetTekwid(1);
    // Put back after the last view switch, so the caller's target holds whatever the steps above
    // set. The table gets its buffer as an argument and does not depend on it.
    s.OutBufer = oldTarget;
    return DrawSpecificationTable(Rows, J, Last, First, Height, Doc.TekBufer());
}
