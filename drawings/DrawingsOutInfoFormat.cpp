/*
 * Builds the default column lists of the output tables and merges the user's stored settings into
 * them. Each kind's Init empties the list and appends its columns through Add, which gets each one
 * numbered by AddNew. LoadFrom then reorders and adjusts those defaults, so it needs a filled list
 * to work on; on an empty one it yields nothing. SaveTo writes the columns in their present order
 * under names from ColumnNames, which LoadFrom turns back into kinds. Lookups by visible position
 * skip hidden columns, so their indexes differ from those of Item.
 */
#include "drawings/DrawingsOutInfoFormat.h"

#include "drawings/DrawingsParams.h"

#include "core/Localization.h"
#include "platform/NativeXml.h"

#include <algorithm>

namespace drawings {

namespace {

// Indexed by the enum value, so the order must follow TOutInfoColumnType exactly: actPosition is 5
// and octPosition 11 in both. A name missing at the end would leave a null pointer. The names are
// also the stored form, so changing one makes columns saved under it unknown to LoadFrom.
const char *const ColumnNames[OutInfoColumnTypeCount] = {
    "ctNumber", "ctDescription", "ctUserProperty1", "ctUserProperty2", "ctUserProperty3",
    "actPosition", "actName", "actDetail", "actArticul", "actCount", "actCountInProduc",
    "octPosition", "octName", "octDetail", "octMaterial", "octArticul", "octThickness", "octCount", "octCountInProduc",
    "octZagotovka", "octDetalBezOblic", "octGotovayaDetal", "octPaz",
    "octOblicovkeL1Art", "octOblicovkaL1", "octOblicovkeL2Art", "octOblicovkaL2",
    "octOblicovkeW1Art", "octOblicovkaW1", "octOblicovkeW2Art", "octOblicovkaW2", "octOblicovkaLLWW",
    "octPlasticTop", "octPlasticTopArt", "octPlasticBottom", "octPlasticBottomArt", "octOrient",
    "gctObozn", "gctNil",
    "bctPosition", "bctMaterial", "bctArticul", "bctSign", "bctThickness", "bctLength", "bctWidth", "bctOverhung",
    "bctButtType", "bctClipPanel", "bctCutIndex", "bctCount",
    "pctPosition", "pctMaterial", "pctArticul", "pctThickness",
};

} // namespace

const char *OutInfoColumnTypeName(TOutInfoColumnType Value) noexcept
{
    // A value past the last kind gives an empty string rather than null, so the result can be
    // turned into a QString directly.
    return Value < OutInfoColumnTypeCount ? ColumnNames[Value] : "";
}

// Compares exactly, case included. Value is written only on success, so the caller's old value
// survives an unknown name.
bool OutInfoColumnTypeByName(const QString &Name, TOutInfoColumnType &Value) noexcept
{
    for (int i = 0; i < OutInfoColumnTypeCount; ++i)
        if (Name == QLatin1String(ColumnNames[i])) {
            Value = TOutInfoColumnType(i);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// TOutInfoFormatItem

void TOutInfoFormatItem::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    // The kind is stored by name, so stored columns survive a renumbering of the enum. The full
    // caption, cell format and spans are not written, because they come back from Init.
    n.WriteString("UID", QString::fromLatin1(OutInfoColumnTypeName(Column)));
    n.WriteString("ShortCaption", ShortCaption);
    n.WriteBool("Visible", Visible, true);
    n.WriteBool("isHideEmpty", isHideEmpty);
    n.WriteFloat("Width", Width());
}

// Reads only the user's settings; which column they belong to has been settled by
// TOutInfoFormat::LoadFrom. A missing entry means visible, not hidden when empty, and automatic
// width.
void TOutInfoFormatItem::LoadFrom(const TXmlNode &Node)
{
    ShortCaption = Node.ReadString("ShortCaption");
    Visible = Node.ReadBool("Visible", true);
    isHideEmpty = Node.ReadBool("isHideEmpty", false);
    SetWidth(Node.ReadFloat("Width", 0));
}

// ---------------------------------------------------------------------------
// TOutInfoFormat

TOutInfoFormat::~TOutInfoFormat() = default;

// Emptying first lets a derived Init run again without doubling its columns.
void TOutInfoFormat::Init()
{
    Clear();
}

void TOutInfoFormat::SetPreviewParams(TDrawingMode Mode)
{
    // In other modes the widths stay as they are.
    if (Mode == dmContourEditor)
        for (auto &item : FItems)
            item->SetWidth(0);
}

TOutInfoFormatItem *TOutInfoFormat::Item(int Index) const noexcept
{
    return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
}

TOutInfoFormatItem *TOutInfoFormat::AddNew()
{
    auto item = std::make_unique<TOutInfoFormatItem>();
    // Taken before the push, so it equals the new column's position. LoadFrom uses it to place
    // columns that the stored form lacks.
    item->Index = Count();
    FItems.push_back(std::move(item));
    // The format keeps ownership. Columns are allocated singly, so the pointer stays valid when
    // the list grows and ends with the column's removal.
    return FItems.back().get();
}

TOutInfoFormatItem *TOutInfoFormat::InsertNew(int Index)
{
    // Out-of-range positions go to the nearest end: with four columns, -3 becomes 0 and 99 becomes
    // 4.
    Index = std::clamp(Index, 0, Count());
    auto it = FItems.insert(FItems.begin() + Index, std::make_unique<TOutInfoFormatItem>());
    // Every column is renumbered, so Index then follows the present order of the list.
    for (int i = 0; i < Count(); ++i)
        FItems[size_t(i)]->Index = i;
    return it->get();
}

void TOutInfoFormat::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FItems.erase(FItems.begin() + Index);
}

void TOutInfoFormat::AddNumberColumn(bool AVisible)
{
    TOutInfoFormatItem *item = InsertNew(0);
    item->Column = ctNumber;
    item->CaptionOrig = TranslateText("№");
    item->ColFormat = cfInt;
    item->Visible = AVisible;
}

void TOutInfoFormat::DeleteNumberColumn()
{
    // Removes whatever column is first, without checking its kind. Call it only while the column
    // from AddNumberColumn is still at the front.
    Delete(0);
}

void TOutInfoFormat::Assign(const TOutInfoFormat &Source)
{
    // Without this test, assigning a format to itself would clear the very columns it is about to
    // copy.
    if (&Source == this)
        return;
    FItems.clear();
    // Each column is copied, so later changes to one format do not reach the other.
    for (const auto &item : Source.FItems)
        FItems.push_back(item->CreateCopy());
}

TOutInfoFormatItem *TOutInfoFormat::ItemByCaption(const QString &Caption) const noexcept
{
    // Matches the full caption, suffix included, and not the user's short one. The first match
    // wins.
    for (const auto &item : FItems)
        if (item->CaptionOrig == Caption)
            return item.get();
    return nullptr;
}

TOutInfoFormatItem *TOutInfoFormat::ItemByColumn(TOutInfoColumnType Column) const noexcept
{
    // The first match wins, which matters where a kind occurs twice: in the GOST table gctNil
    // finds the first of its two columns.
    for (const auto &item : FItems)
        if (item->Column == Column)
            return item.get();
    return nullptr;
}

int TOutInfoFormat::VisibleCount() const noexcept
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto &i) { return i->Visible; }));
}

TOutInfoFormatItem *TOutInfoFormat::VisibleItem(int N) const noexcept
{
    if (N < 0)
        return nullptr;
    // N drops only on visible columns, because the test on Visible comes first. With shown,
    // hidden, shown and N = 1, the third column is returned.
    for (const auto &item : FItems)
        if (item->Visible && N-- == 0)
            return item.get();
    return nullptr;
}

// Walks the visible columns, taking off the sub-columns of each one passed. In the panel delivery
// list, N = 5 is 1 after the four single columns, which falls in the two-part quantity column; N =
// 6 gives the finished part column.
TOutInfoFormatItem *TOutInfoFormat::VisibleColItem(int N) const noexcept
{
    if (N < 0)
        return nullptr;
    for (const auto &item : FItems) {
        if (!item->Visible)
            continue;
        if (N < item->ColCount)
            return item.get();
        // A negative ColCount would otherwise raise N and move the search away from its target.
        N -= std::max(item->ColCount, 0);
    }
    return nullptr;
}

int TOutInfoFormat::MaxRowCount() const noexcept
{
    // Hidden columns do not add header rows; with none visible the result is 0.
    int result = 0;
    for (const auto &item : FItems)
        if (item->Visible)
            result = std::max(result, item->RowCount);
    return result;
}

double TOutInfoFormat::GetAutoWidth(double Width)
{
    return CreateDrawingsParams().ActiveSet()->Shtamp->NeedWriteToFormat() ? Width : 0;
}

void TOutInfoFormat::DoAction(const TOutInfoFormatItemAction &Action) const
{
    int n = 0;
    // Action may change the column it gets, although this method is const. It must not add or
    // remove columns, since the loop is walking the list.
    for (const auto &item : FItems)
        if (item->Visible)
            Action(*item, n++);
}

void TOutInfoFormat::SaveTo(const TXmlNode &Node) const
{
    TXmlNode node = Node;
    // Old items go first, so saving twice into one node does not pile up columns.
    node.DeleteAllNodes();
    // From version 2 on, LoadFrom matches columns by kind instead of by caption.
    node.WriteInteger("FormatVersion", 2);
    // Hidden columns are written too, because the order of the items carries the order of the
    // columns.
    for (const auto &item : FItems)
        item->SaveTo(node.NodeNew("Item"));
}

void TOutInfoFormat::LoadFrom(const TXmlNode &Node)
{
    const int version = Node.ReadInteger("FormatVersion", 0);
    // A node without a version reads as 0 and leaves the present columns untouched.
    if (version < 1)
        return;
    // The defaults move to work; each stored item takes its column from there into result, so
    // result ends up in the stored order.
    std::vector<std::unique_ptr<TOutInfoFormatItem>> work = std::move(FItems), result;
    FItems.clear();
    TOutInfoColumnType column = ctNumber;
    for (TXmlNode child : Node) {
        if (child.Name() != "Item")
            continue;
        if (TXmlNode uid = child.FindNode("UID")) {
            QString name = uid.ValueAsString();
            // Neither name is in ColumnNames, so without this mapping the description column would
            // be skipped as unknown and lose its settings.
            if (name == QLatin1String("octDescription") || name == QLatin1String("actDescription"))
                name = QStringLiteral("ctDescription");
            // A kind this program does not know: the column is passed over.
            if (!OutInfoColumnTypeByName(name, column))
                continue;
        }
        const QString caption = child.ReadString("Caption");
        auto match = work.end();
        if (version >= 2)
            match = std::find_if(work.begin(), work.end(), [&](const auto &i) { return i->Column == column; });
        else if (!caption.isEmpty())
            match = std::find_if(work.begin(), work.end(), [&](const auto &i) { return i->CaptionOrig == caption; });
        // Either this table has no such column or an earlier item has already taken it, so a
        // repeated item changes nothing.
        if (match == work.end())
            continue;
        (*match)->LoadFrom(child);
        result.push_back(std::move(*match));
        // The moved-from entry is now null and must leave work, or the next search would
        // dereference it.
        work.erase(match);
    }
    // The defaults left over go to their default places, in their default
    // order (first to last, so that each lands after the ones before it).
    for (auto &item : work) {
        // The position is capped by the current length. With defaults A, B, C, D and stored D, A,
        // the leftovers B (1) and C (2) give first D, B, A and then D, B, C, A.
        const size_t at = std::min(size_t(std::max(item->Index, 0)), result.size());
        result.insert(result.begin() + qsizetype(at), std::move(item));
    }
    FItems = std::move(result);
}

TOutInfoFormatItem *TOutInfoFormat::Add(TOutInfoColumnType Column, const char *Caption, bool AVisible,
                                        TOutInfoFormatItemColumnFormat Format, const char *Suffix)
{
    TOutInfoFormatItem *item = AddNew();
    item->Column = Column;
    item->CaptionOrig = TranslateText(Caption);
    // The suffix is added after translation, so one translated caption serves all four edges. It
    // also keeps their captions distinct for lookups by caption.
    if (Suffix)
        item->CaptionOrig += QString::fromUtf8(Suffix);
    item->Visible = AVisible;
    item->ColFormat = Format;
    return item;
}

// ---------------------------------------------------------------------------
// The table kinds

namespace {

// Makes the column two header rows high and two sub-columns wide; VisibleColItem and WidthCol
// divide it accordingly.
void Span2(TOutInfoFormatItem *Item)
{
    Item->RowCount = 2;
    Item->ColCount = 2;
}

} // namespace

// The panel rows of a specification; on a block sheet only five are shown.
static void InitPanelColumns(TOutInfoFormat &F, bool OnBlock)
{
    auto AddFn = [](TOutInfoFormat &F, TOutInfoColumnType C, const char *Caption, bool V,
                    TOutInfoFormatItemColumnFormat Fmt, const char *Suffix) { return F.Add(C, Caption, V, Fmt, Suffix); };
    // Both variants get the same columns in the same order and differ only in what is visible at
    // first.
    const bool shown = !OnBlock;
    AddFn(F, ctNumber, "№", false, cfInt, nullptr);
    AddFn(F, octPosition, "Поз.", true, cfString, nullptr);
    AddFn(F, octName, "Наименование", true, cfString, nullptr);
    AddFn(F, octDetail, "Код детали", false, cfString, nullptr);
    AddFn(F, octMaterial, "Материал", false, cfString, nullptr);
    AddFn(F, octArticul, "Артикул", false, cfString, nullptr);
    AddFn(F, octThickness, "Толщина", false, cfFloat, nullptr);
    AddFn(F, octCount, "Кол-во", true, cfInt, nullptr);
    Span2(AddFn(F, octZagotovka, "Заготовка", true, cfFloat, nullptr));
    Span2(AddFn(F, octDetalBezOblic, "Деталь без облиц.", shown, cfFloat, nullptr));
    Span2(AddFn(F, octGotovayaDetal, "Готовая деталь", shown, cfFloat, nullptr));
    AddFn(F, octPaz, "Паз", shown, cfString, nullptr);
    AddFn(F, octOblicovkeL1Art, "Артикул", false, cfString, "[L1]");
    AddFn(F, octOblicovkaL1, "Обозначение", shown, cfString, "[L1]");
    AddFn(F, octOblicovkeL2Art, "Артикул", false, cfString, "[L2]");
    AddFn(F, octOblicovkaL2, "Обозначение", shown, cfString, "[L2]");
    AddFn(F, octOblicovkeW1Art, "Артикул", false, cfString, "[W1]");
    AddFn(F, octOblicovkaW1, "Обозначение", shown, cfString, "[W1]");
    AddFn(F, octOblicovkeW2Art, "Артикул", false, cfString, "[W2]");
    AddFn(F, octOblicovkaW2, "Обозначение", shown, cfString, "[W2]");
    // The combined edging column is shown exactly where the four separate ones are hidden, and the
    // other way round.
    AddFn(F, octOblicovkaLLWW, "Облицовка", OnBlock, cfString, "[LLWW]");
    AddFn(F, octPlasticTop, "Пластик (лицевая)", false, cfString, nullptr);
    AddFn(F, octPlasticTopArt, "Пластик (лицевая) Арт.", false, cfString, nullptr);
    AddFn(F, octPlasticBottom, "Пластик (нелицевая)", false, cfString, nullptr);
    AddFn(F, octPlasticBottomArt, "Пластик (нелицевая) Арт.", false, cfString, nullptr);
    AddFn(F, octOrient, "Ориентация", false, cfString, nullptr);
    AddFn(F, ctUserProperty1, "Свойство1", false, cfString, nullptr);
    AddFn(F, ctUserProperty2, "Свойство2", false, cfString, nullptr);
    AddFn(F, ctUserProperty3, "Свойство3", false, cfString, nullptr);
    AddFn(F, ctDescription, "Примечание", shown, cfString, nullptr);
}

// The constructor runs this too. Calling it again restores the defaults and drops the user's
// order, short captions and widths.
void TOutInfoFormatPanel::Init()
{
    TOutInfoFormat::Init();
    InitPanelColumns(*this, false);
}

void TOutInfoFormatAssemblyOnBlock::Init()
{
    TOutInfoFormat::Init();
    InitPanelColumns(*this, true);
}

void TOutInfoFormatAssembly::Init()
{
    TOutInfoFormat::Init();
    Add(ctNumber, "№", false, cfInt);
    Add(actPosition, "Поз.", true, cfString);
    Add(actName, "Наименование", true, cfString);
    Add(actDetail, "Код детали", false, cfString);
    Add(actArticul, "Артикул", false, cfString);
    Add(actCount, "Кол-во", true, cfInt);
    Add(ctUserProperty1, "Свойство1", false, cfString);
    Add(ctUserProperty2, "Свойство2", false, cfString);
    Add(ctUserProperty3, "Свойство3", false, cfString);
    Add(ctDescription, "Примечание", true, cfString);
}

void TOutInfoFormatGOST::Init()
{
    TOutInfoFormat::Init();
    // Two columns share gctNil and differ only in caption. On reading, the first stored gctNil
    // takes the first one left, so these two keep their mutual order.
    Add(gctNil, "Ф-т", true, cfNone);
    Add(gctNil, "Зона", true, cfNone);
    Add(octPosition, "Поз.", true, cfNone);
    Add(gctObozn, "Обозначение", true, cfNone);
    Add(octName, "Наименование", true, cfNone);
    Add(octCount, "Кол-во", true, cfNone);
    Add(ctDescription, "Примеч.", true, cfNone);
}

void TOutInfoFormatButts::Init()
{
    TOutInfoFormat::Init();
    // These defaults give the visible columns 124 in all (65 + 19 + 15 + 11 + 14). A stored item
    // overrides its column's width, and one without a width makes it automatic.
    Add(bctMaterial, "Наименование облиц.", true, cfNone)->SetWidth(65);
    Add(bctSign, "Обозн.", true, cfNone)->SetWidth(19);
    Add(bctThickness, "Толщина", true, cfNone)->SetWidth(15);
    Add(bctWidth, "Ширина", false, cfNone)->SetWidth(15);
    Add(bctOverhung, "Свес", false, cfNone)->SetWidth(11);
    Add(bctButtType, "Лента", false, cfNone)->SetWidth(13);
    Add(bctClipPanel, "Подрез", true, cfNone)->SetWidth(11);
    Add(bctCutIndex, "Отрез", true, cfNone)->SetWidth(14);
}

// No widths are set here, so every column starts at 0, the automatic width.
void TOutInfoFormatSpecifButts::Init()
{
    TOutInfoFormat::Init();
    Add(ctNumber, "№", false, cfInt);
    Add(bctPosition, "Поз.", true, cfString);
    Add(bctMaterial, "Наименование облиц.", false, cfString);
    Add(bctArticul, "Артикул", false, cfString);
    Add(bctSign, "Обозн.", true, cfString);
    Add(bctCount, "Кол-во", true, cfInt);
    Add(bctLength, "Длина", true, cfFloat);
    Add(bctWidth, "Ширина", true, cfFloat);
    Add(bctThickness, "Толщина", true, cfFloat);
    Add(ctDescription, "Примечание", true, cfString);
}

void TOutInfoFormatPlastics::Init()
{
    TOutInfoFormat::Init();
    Add(pctPosition, "Поз.", true, cfString);
    Add(pctMaterial, "Материал", true, cfString);
    Add(pctArticul, "Артикул", true, cfString);
    Add(pctThickness, "Толщина", true, cfFloat);
}

void TOutInfoFormatPanelDeliveryList::Init()
{
    TOutInfoFormat::Init();
    Add(octPosition, "Поз.", true, cfString);
    Add(octMaterial, "Материал", true, cfString);
    Add(octName, "Наименование", true, cfString);
    Add(octDetail, "Код детали", true, cfString);
    // The two spanning columns bring the table to eight sub-columns, 4 single ones plus 2 x 2, and
    // MaxRowCount to 2.
    Span2(Add(octCountInProduc, "Количество", true, cfInt));
    Span2(Add(octGotovayaDetal, "Готовая деталь", true, cfFloat));
}

void TOutInfoFormatAssemblyDeliveryList::Init()
{
    TOutInfoFormat::Init();
    Add(ctNumber, "№", false, cfInt);
    Add(actPosition, "Поз.", true, cfString);
    Add(actName, "Наименование", true, cfString);
    // With the number column hidden, this one holds sub-columns 2 and 3.
    Span2(Add(actCountInProduc, "Количество", true, cfInt));
}

void TOutInfoFormatHierarchyBlock::Init()
{
    TOutInfoFormat::Init();
    Add(actName, "Наименование", true, cfString);
}

} // namespace drawings
