/*
 * Builds title blocks from constant tables and reads and writes their cells as fixed-size records.
 * InitSt picks a table by template number and expands each row into one owned cell per x span.
 * Name and number are tied together: SetNom works out NomerStamp by comparing the name with the
 * translated template names, so a number that must differ from that result has to be set after
 * SetNom, as AssignFrom does. The stream methods cover single cells; the block's own fields and
 * the number of cells are not written here.
 */
#include "draft2d/model/Lstamp.h"

#include "draft2d/model/OwnedListImpl.h"
#include "draft2d/model/gprdat.h"

#include "core/Localization.h"
#include "core/VtReaderWriter.h"

#include <initializer_list>
#include <utility>

namespace {

// Width of the label field of the stored cell.
constexpr int StampLabelLen = 20;

// Decides what a row's Text becomes: the printed label of a fixed cell or the title of a value
// cell. Both end up in fics_txt, and only the cell's fics flag tells them apart.
enum TCellKind : bool { Value = false, Fixed = true };

// A stretch in millimetres, used for both directions; in a row's Y, From is the lower edge.
struct TSpan
{
    int16_t From;
    int16_t To;
};

// One row of a template: a cell per x span, left to right.
struct TRow
{
    // An initializer_list only refers to its elements and does not own them. The tables and
    // ChangeColumns are at namespace scope, so the elements live as long as the program; a row
    // built from a temporary list would be left dangling.
    std::initializer_list<TSpan> X;
    TSpan Y;
    TCellKind Kind;
    bool Centr;
    // Becomes the cell's kol_str, the number of text lines it holds.
    uint16_t Lines;
    std::array<double, 3> H;
    const char *Text;   // UTF-8, "" for none
    bool Lin = false;
};

// Zero stands for a line count the cell does not offer: the rows using H3 or H35 have Lines = 1,
// so only the first height applies to them.
constexpr std::array<double, 3> H3 = {3, 0, 0};
constexpr std::array<double, 3> H35 = {3.5, 0, 0};
constexpr std::array<double, 3> HB = {3.5, 3.5, 3.5};   // the text documents' usual heights

// The five columns of the change table.
constexpr std::initializer_list<TSpan> ChangeColumns = {{0, 7}, {7, 17}, {17, 40}, {40, 55}, {55, 65}};

// Drawings, first sheet (185 x 55).
const TRow TemplateA[] = {
    {{{0, 17}}, {0, 5}, Fixed, false, 1, H35, "Утв."},
    {{{17, 40}}, {0, 5}, Value, false, 1, H35, "Утвердил"},
    {{{40, 55}}, {0, 5}, Fixed, true, 1, H3, ""},
    {{{55, 65}}, {0, 5}, Value, true, 1, H3, "Дата (утвердил)"},
    {{{65, 135}}, {0, 15}, Value, true, 3, {5, 5, 5}, "Материал", true},
    {{{135, 185}}, {0, 15}, Value, true, 3, {10, 5, 3}, "Индекс предприятия"},
    {{{0, 17}}, {5, 10}, Fixed, false, 1, H35, "Н.контр."},
    {{{17, 40}}, {5, 10}, Value, false, 1, H35, "Н. контроль"},
    {{{40, 55}}, {5, 10}, Fixed, true, 1, H3, ""},
    {{{55, 65}}, {5, 10}, Value, true, 1, H3, "Дата (Н.контроль)"},
    {{{0, 17}}, {10, 15}, Value, false, 1, H35, "Первая графа свободн."},
    {{{17, 40}}, {10, 15}, Value, false, 1, H35, "Вторая графа свободн."},
    {{{40, 55}}, {10, 15}, Fixed, true, 1, H3, ""},
    {{{55, 65}}, {10, 15}, Value, true, 1, H3, "Дата "},
    {{{0, 17}}, {15, 20}, Fixed, false, 1, H3, ""},
    {{{17, 40}}, {15, 20}, Value, false, 1, H35, "Т. контроль"},
    {{{40, 55}}, {15, 20}, Fixed, true, 1, H3, ""},
    {{{55, 65}}, {15, 20}, Value, true, 1, H3, "Дата"},
    {{{65, 135}}, {15, 40}, Value, true, 3, {7, 5, 5}, "Наименование детали"},
    {{{135, 147}}, {15, 20}, Fixed, true, 1, H3, "Лист"},
    {{{147, 155}}, {15, 20}, Value, true, 1, H3, "Лист"},
    {{{155, 172}}, {15, 20}, Fixed, true, 1, H3, "Листов"},
    {{{172, 185}}, {15, 20}, Value, true, 1, H3, "Листов"},
    {{{0, 17}}, {20, 25}, Fixed, false, 1, H35, "Пров."},
    {{{17, 40}}, {20, 25}, Value, false, 1, H35, "Проверил"},
    {{{40, 55}}, {20, 25}, Fixed, true, 1, H3, ""},
    {{{55, 65}}, {20, 25}, Value, true, 1, H3, "Дата (проверил)"},
    {{{135, 140}, {140, 145}, {145, 150}}, {20, 35}, Fixed, true, 1, H3, ""},
    {{{150, 167}}, {20, 35}, Value, true, 1, {5, 0, 0}, "Масса"},
    {{{167, 185}}, {20, 35}, Value, true, 1, {5, 0, 0}, "Масштаб"},
    {{{0, 17}}, {25, 30}, Fixed, false, 1, H35, "Разраб."},
    {{{17, 40}}, {25, 30}, Value, false, 1, H35, "Разработал"},
    {{{40, 55}}, {25, 30}, Fixed, true, 1, H3, ""},
    {{{55, 65}}, {25, 30}, Value, true, 1, H3, "Дата (разработал)"},
    {{{0, 7}}, {30, 35}, Fixed, true, 1, H3, "Изм."},
    {{{7, 17}}, {30, 35}, Fixed, true, 1, H3, "Лист"},
    {{{17, 40}}, {30, 35}, Fixed, true, 1, H3, "N докум."},
    {{{40, 55}}, {30, 35}, Fixed, true, 1, H3, "Подп."},
    {{{55, 65}}, {30, 35}, Fixed, true, 1, H3, "Дата"},
    {ChangeColumns, {35, 40}, Fixed, true, 1, H3, ""},
    {{{135, 150}}, {35, 40}, Fixed, true, 1, H3, "Лит."},
    {{{150, 167}}, {35, 40}, Fixed, true, 1, H3, "Масса"},
    {{{167, 185}}, {35, 40}, Fixed, true, 1, H3, "Масштаб"},
    {ChangeColumns, {40, 45}, Fixed, true, 1, H3, ""},
    {{{65, 185}}, {40, 55}, Value, true, 2, {10, 5, 0}, "Номер детали"},
    {ChangeColumns, {45, 50}, Fixed, true, 1, H3, ""},
    {ChangeColumns, {50, 55}, Fixed, true, 1, H3, ""},
};

// Text documents, first sheet (185 x 40).
const TRow TemplateB[] = {
    {{{0, 17}}, {0, 5}, Fixed, false, 1, HB, "Утв."},
    {{{17, 40}}, {0, 5}, Value, false, 1, HB, "Утвердил"},
    {{{40, 55}, {55, 65}}, {0, 5}, Value, true, 1, HB, ""},
    {{{65, 135}}, {0, 25}, Value, true, 3, {7, 5, 5}, "Наименование детали"},
    {{{135, 185}}, {0, 15}, Value, true, 3, {10, 5, 3.5}, "Индекс предприятия"},
    {{{0, 17}}, {5, 10}, Fixed, false, 1, HB, "Н.контр."},
    {{{17, 40}}, {5, 10}, Value, false, 1, HB, "Н. контроль"},
    {{{40, 55}, {55, 65}}, {5, 10}, Value, true, 1, HB, ""},
    {{{0, 17}}, {10, 15}, Value, false, 1, HB, "Первая графа свободн."},
    {{{17, 40}}, {10, 15}, Value, false, 1, HB, "Вторая графа свободн."},
    {{{40, 55}, {55, 65}}, {10, 15}, Value, true, 1, HB, ""},
    {{{0, 17}}, {15, 20}, Fixed, false, 1, HB, "Пров."},
    {{{17, 40}}, {15, 20}, Value, false, 1, HB, "Проверил"},
    {{{40, 55}, {55, 65}}, {15, 20}, Value, true, 1, HB, ""},
    {{{135, 140}}, {15, 20}, Value, true, 1, HB, "Литера 1"},
    {{{140, 145}}, {15, 20}, Value, true, 1, HB, "Литера 2"},
    {{{145, 150}}, {15, 20}, Value, true, 1, HB, "Литера 3"},
    {{{150, 167}}, {15, 20}, Value, true, 1, HB, "Лист"},
    {{{167, 185}}, {15, 20}, Value, true, 1, HB, "Листов"},
    {{{0, 17}}, {20, 25}, Fixed, false, 1, HB, "Разраб."},
    {{{17, 40}}, {20, 25}, Value, false, 1, HB, "Разработал"},
    {{{40, 55}, {55, 65}}, {20, 25}, Value, true, 1, HB, ""},
    {{{135, 150}}, {20, 25}, Fixed, true, 1, HB, "Лит."},
    {{{150, 167}}, {20, 25}, Fixed, true, 1, HB, "Лист"},
    {{{167, 185}}, {20, 25}, Fixed, true, 1, HB, "Листов"},
    {{{0, 17}}, {25, 30}, Fixed, true, 1, HB, "Изм Лист"},
    {{{17, 40}}, {25, 30}, Fixed, true, 1, HB, "N докум."},
    {{{40, 55}}, {25, 30}, Fixed, true, 1, HB, "Подп."},
    {{{55, 65}}, {25, 30}, Fixed, true, 1, HB, "Дата"},
    {{{65, 185}}, {25, 40}, Value, true, 1, {10, 5, 5}, "Номер детали"},
    {{{0, 17}}, {30, 35}, Value, true, 1, HB, ""},
    {{{17, 40}}, {30, 35}, Fixed, true, 1, HB, ""},
    {{{40, 55}, {55, 65}}, {30, 35}, Value, true, 1, HB, ""},
    {{{0, 17}, {17, 40}, {40, 55}, {55, 65}}, {35, 40}, Value, true, 1, HB, ""},
};

// Later sheets of drawings and of text documents (185 x 15).
const TRow TemplateC[] = {
    {{{0, 7}}, {0, 5}, Fixed, true, 1, H3, "Изм"},
    {{{7, 17}}, {0, 5}, Fixed, true, 1, H3, "Лист"},
    {{{17, 40}}, {0, 5}, Fixed, true, 1, H3, "N докум."},
    {{{40, 55}}, {0, 5}, Fixed, true, 1, H3, "Подп."},
    {{{55, 65}}, {0, 5}, Fixed, true, 1, H3, "Дата"},
    {{{65, 175}}, {0, 15}, Value, true, 1, {10, 0, 0}, "Номер детали"},
    {{{175, 185}}, {0, 8}, Value, true, 1, H35, "Лист"},
    {ChangeColumns, {5, 10}, Fixed, true, 1, H3, ""},
    {ChangeColumns, {10, 15}, Fixed, true, 1, H3, ""},
    {{{175, 185}}, {8, 15}, Fixed, true, 1, H35, "Лист"},
};

// Ordered by template number, entry N - 1 for template N, so the order must agree with the switch
// in InitSt: 1 and 3 are first sheets, 2 and 4 the later ones. The texts are also what
// TranslateText is given, so an edited name needs its translation to follow.
const char *const TemplateNames[] = {
    "Машиностроительный для чертежей и схем первый лист",
    "Машиностроительный для чертежей и схем второй лист",
    "Машиностроительный для текстовых документов первый лист",
    "Машиностроительный для текстовых документов второй лист",
};

// Takes the row count from the array type, so rows can be added to a table without keeping a count
// elsewhere, and tables of different length fit one pair type.
template <size_t N>
std::pair<const TRow *, size_t> Rows(const TRow (&Table)[N])
{
    return {Table, N};
}

} // namespace

// ---------------------------------------------------------------------------
// TMasStamp

void TMasStamp::SaveTo(TVtStreamWrapper &Stream) const
{
    // The stored order is left, top, right, bottom, while the struct declares left, right, top,
    // bottom. LoadFrom must read in exactly this order, since nothing in the record identifies a
    // field.
    Stream.WriteSmallInt(GLeft);
    Stream.WriteSmallInt(GTop);
    Stream.WriteSmallInt(GRight);
    Stream.WriteSmallInt(GBottom);
    Stream.WriteBoolean(fics);
    Stream.WriteBoolean(centr);
    Stream.WriteBoolean(lin);
    Stream.WriteWord(kol_str);
    Stream.WriteDouble(h1);
    Stream.WriteDouble(h2);
    Stream.WriteDouble(h3);
    // The numbers and flags take 8 + 3 + 2 + 24 = 37 of the record's 181 bytes. The remaining 144
    // are 21 for the label and 3 x 41 for the lines, so each text field takes one byte more than
    // its characters.
    Stream.WriteString(fics_txt, StampLabelLen);
    // All three lines are written whatever kol_str says, which keeps every record the same size.
    for (const QString &line : s)
        Stream.WriteString(line, StampLineLen);
}

// Replaces every field of the cell, so nothing of its former content remains.
void TMasStamp::LoadFrom(TVtStreamWrapper &Stream)
{
    GLeft = Stream.ReadSmallInt();
    GTop = Stream.ReadSmallInt();
    GRight = Stream.ReadSmallInt();
    GBottom = Stream.ReadSmallInt();
    fics = Stream.ReadBoolean();
    centr = Stream.ReadBoolean();
    lin = Stream.ReadBoolean();
    kol_str = Stream.ReadWord();
    h1 = Stream.ReadDouble();
    h2 = Stream.ReadDouble();
    h3 = Stream.ReadDouble();
    fics_txt = Stream.ReadString(StampLabelLen);
    for (QString &line : s)
        line = Stream.ReadString(StampLineLen);
}

// ---------------------------------------------------------------------------
// TListStamp

TListStamp::TListStamp(int32_t N) : Orienf(uint8_t(DraftState().StampOrientation))
{
    // Runs after the member defaults are in place, so for a number outside 1 to 4 the block has no
    // cells and an empty name.
    InitSt(N);
}

TListStamp::~TListStamp() = default;

// Although the method is const, the cell it returns can be changed. The reference ends with Clear,
// and so also with InitSt and AssignFrom, which call it.
TMasStamp &TListStamp::Items(int I) const
{
    return OwnedItem(FItems, I);
}

// Each cell has its own heap allocation, so references to earlier cells stay valid when the vector
// grows.
void TListStamp::Add(const TMasStamp &Cell)
{
    FItems.push_back(std::make_unique<TMasStamp>(Cell));
}

// Removes the cells alone; name, number and sheet settings stay as they were.
void TListStamp::Clear()
{
    FItems.clear();
}

// The result is the translated text, not the stored one, so a name is recognised only while it
// equals the current translation.
QString TListStamp::TemplateName(int32_t N)
{
    if (N < 1 || N > 4)
        return QString();
    return TranslateText(QString::fromUtf8(TemplateNames[N - 1]));
}

void TListStamp::InitSt(int32_t N)
{
    Clear();
    // Set before the switch because an unknown N returns from there and must still leave its
    // number in the block.
    NomerStamp = N;
    std::pair<const TRow *, size_t> rows;
    switch (N) {
    case 1: rows = Rows(TemplateA); break;
    case 3: rows = Rows(TemplateB); break;
    case 2:
    case 4: rows = Rows(TemplateC); break;
    default: return;
    }
    // SetNom works out NomerStamp anew from the name, which leads back to N as long as the four
    // translated names differ.
    SetNom(TemplateName(N));
    for (size_t i = 0; i < rows.second; ++i) {
        const TRow &r = rows.first[i];
        // A row with several spans gives cells alike in everything but their x edges: {135, 140},
        // {140, 145}, {145, 150} make three boxes side by side, and a ChangeColumns row makes
        // five.
        for (const TSpan &x : r.X) {
            TMasStamp c;
            c.GLeft = x.From;
            c.GRight = x.To;
            c.GTop = r.Y.From;
            c.GBottom = r.Y.To;
            c.fics = r.Kind == Fixed;
            c.centr = r.Centr;
            c.lin = r.Lin;
            c.kol_str = r.Lines;
            c.h1 = r.H[0];
            c.h2 = r.H[1];
            c.h3 = r.H[2];
            // Labels are translated when the cell is made and kept as plain text, so a later
            // change of language does not alter cells already built.
            if (*r.Text)
                c.fics_txt = TranslateText(QString::fromUtf8(r.Text));
            Add(c);
        }
    }
}

// The number is cleared first, so a name matching no template leaves 0. The comparison is exact,
// including case and spaces, and the lowest matching number wins.
void TListStamp::SetNom(const QString &Name)
{
    ims = Name;
    NomerStamp = 0;
    for (int32_t n = 1; n <= 4; ++n) {
        if (Name == TemplateName(n)) {
            NomerStamp = n;
            break;
        }
    }
}

void TListStamp::AssignFrom(const TListStamp &Source)
{
    // Copying a block onto itself would lose its cells, since Clear empties the list before the
    // loop reads it.
    if (&Source == this)
        return;
    Clear();
    es_stamp1 = Source.es_stamp1;
    Nomf = Source.Nomf;
    Kratf = Source.Kratf;
    Orienf = Source.Orienf;
    SetNom(Source.ims);
    wsp_graf = Source.wsp_graf;
    es_zona = Source.es_zona;
    // Must come after SetNom, which has just overwritten the number. A source with NomerStamp 2
    // and a name of the user's own would otherwise arrive with 0.
    NomerStamp = Source.NomerStamp;
    // Add copies each cell, so the two blocks share none and can be edited separately.
    for (const auto &c : Source.FItems)
        Add(*c);
}
