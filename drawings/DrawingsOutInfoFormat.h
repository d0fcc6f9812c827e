// Column formats of the generator's output tables: an ordered list of columns
// of fixed kinds, each with a translated caption, the user's short caption,
// visibility and width. Every table kind fills its default columns (Init);
// the stored form keeps order, short captions, visibility and widths, and a
// read always yields exactly the kind's default columns.
#pragma once

#include "drawings/DrawingsTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TXmlNode;

namespace drawings {

enum TOutInfoColumnType : uint8_t {
    ctNumber, ctDescription, ctUserProperty1, ctUserProperty2, ctUserProperty3,
    actPosition, actName, actDetail, actArticul, actCount, actCountInProduc,
    octPosition, octName, octDetail, octMaterial, octArticul, octThickness, octCount, octCountInProduc,
    octZagotovka, octDetalBezOblic, octGotovayaDetal, octPaz,
    octOblicovkeL1Art, octOblicovkaL1, octOblicovkeL2Art, octOblicovkaL2,
    octOblicovkeW1Art, octOblicovkaW1, octOblicovkeW2Art, octOblicovkaW2, octOblicovkaLLWW,
    octPlasticTop, octPlasticTopArt, octPlasticBottom, octPlasticBottomArt, octOrient,
    gctObozn, gctNil,
    bctPosition, bctMaterial, bctArticul, bctSign, bctThickness, bctLength, bctWidth, bctOverhung,
    bctButtType, bctClipPanel, bctCutIndex, bctCount,
    pctPosition, pctMaterial, pctArticul, pctThickness,
};
constexpr int OutInfoColumnTypeCount = pctThickness + 1;

// The stored name of a kind ("octPosition"); the kind of a name, false when
// none has it.
const char *OutInfoColumnTypeName(TOutInfoColumnType Value) noexcept;
bool OutInfoColumnTypeByName(const QString &Name, TOutInfoColumnType &Value) noexcept;

enum TOutInfoFormatItemColumnFormat : uint8_t { cfNone, cfInt, cfFloat, cfString };

class TOutInfoFormatItem
{
public:
    TOutInfoColumnType Column = ctNumber;
    QString CaptionOrig;     // the full, translated caption
    QString ShortCaption;
    bool Visible = true;
    bool isHideEmpty = false;
    bool isEmpty = false;    // set by the table export
    TOutInfoFormatItemColumnFormat ColFormat = cfNone;
    int Index = 0;           // the position in the kind's default order
    int RowCount = 1;
    int ColCount = 1;

    const QString &Caption() const noexcept { return ShortCaption.isEmpty() ? CaptionOrig : ShortCaption; }
    double Width() const noexcept { return FWidth; }
    // A negative width is kept as 0 (automatic).
    void SetWidth(double Value) noexcept { FWidth = Value < 0 ? 0 : Value; }
    double WidthCol() const noexcept { return ColCount ? FWidth / ColCount : FWidth; }

    std::unique_ptr<TOutInfoFormatItem> CreateCopy() const { return std::make_unique<TOutInfoFormatItem>(*this); }
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;

private:
    double FWidth = 0;
};

// Called with a visible column and its index among the visible columns.
using TOutInfoFormatItemAction = std::function<void(TOutInfoFormatItem &Item, int VisibleIndex)>;

class TOutInfoFormat
{
public:
    TOutInfoFormat() = default;
    virtual ~TOutInfoFormat();
    TOutInfoFormat(const TOutInfoFormat &) = delete;
    TOutInfoFormat &operator=(const TOutInfoFormat &) = delete;

    // The kind's default columns (the base: none).
    virtual void Init();
    // The contour editor's tables size themselves: every width 0.
    virtual void SetPreviewParams(TDrawingMode Mode);

    int Count() const noexcept { return int(FItems.size()); }
    // Null outside 0..Count-1.
    TOutInfoFormatItem *Item(int Index) const noexcept;
    TOutInfoFormatItem *AddNew();
    TOutInfoFormatItem *InsertNew(int Index);
    void Delete(int Index);
    void Clear() noexcept { FItems.clear(); }
    void AddNumberColumn(bool AVisible);
    void DeleteNumberColumn();
    void Assign(const TOutInfoFormat &Source);
    TOutInfoFormatItem *ItemByCaption(const QString &Caption) const noexcept;
    TOutInfoFormatItem *ItemByColumn(TOutInfoColumnType Column) const noexcept;
    int VisibleCount() const noexcept;
    TOutInfoFormatItem *VisibleItem(int N) const noexcept;
    // The visible column holding sub-column N (each counts ColCount).
    TOutInfoFormatItem *VisibleColItem(int N) const noexcept;
    int MaxRowCount() const noexcept;
    // Width when the active set's title block is drawn into the sheet format, else 0.
    static double GetAutoWidth(double Width);
    void DoAction(const TOutInfoFormatItemAction &Action) const;

    // Unknown column names are skipped (see the source).
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;

    // Appends a default column (the kinds' Init).
    TOutInfoFormatItem *Add(TOutInfoColumnType Column, const char *Caption, bool AVisible,
                            TOutInfoFormatItemColumnFormat Format, const char *Suffix = nullptr);

private:
    std::vector<std::unique_ptr<TOutInfoFormatItem>> FItems;
};

#define TV_OUTINFO_KIND(Name)                                                                                          \
    class Name : public TOutInfoFormat                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        Name() { Init(); }                                                                                             \
        void Init() override;                                                                                          \
    };
TV_OUTINFO_KIND(TOutInfoFormatPanel)
TV_OUTINFO_KIND(TOutInfoFormatAssembly)
TV_OUTINFO_KIND(TOutInfoFormatAssemblyOnBlock)
TV_OUTINFO_KIND(TOutInfoFormatGOST)
TV_OUTINFO_KIND(TOutInfoFormatButts)
TV_OUTINFO_KIND(TOutInfoFormatSpecifButts)
TV_OUTINFO_KIND(TOutInfoFormatPlastics)
TV_OUTINFO_KIND(TOutInfoFormatPanelDeliveryList)
TV_OUTINFO_KIND(TOutInfoFormatAssemblyDeliveryList)
TV_OUTINFO_KIND(TOutInfoFormatHierarchyBlock)
#undef TV_OUTINFO_KIND

} // namespace drawings
