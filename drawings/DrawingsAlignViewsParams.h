// The stored placement rules of a panel drawing sheet: a tree of groups and
// leaves (sheet elements), each stacked against a side of its group and
// aligned across it; and the built-in page layouts.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

class TXmlNode;

namespace drawings {

enum class TAlignObjectType : uint8_t {
    otNone, oTShtampDrawer, oTContourDrawers, oTPanelBentViewDrawer, oTTableFGRDrawer, oTTableHolesCoordDrawer,
    oTCutsViewDrawer, oTTableButtsListDrawer, oTSpecificSheetDrawer, oTTablePlasticsListDrawer,
};
enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum class TVerticalAlignment : uint8_t { taAlignTop, taAlignBottom, taVerticalCenter };

// The identifiers the stored form uses ("alTop", "taCenter", "oTShtampDrawer");
// false for an unknown one.
QByteArray AlignName(TAlign V);
QByteArray AlignmentName(TAlignment V);
QByteArray VerticalAlignmentName(TVerticalAlignment V);
QByteArray AlignObjectTypeName(TAlignObjectType V);
bool AlignByName(QByteArrayView S, TAlign &V);
bool AlignmentByName(QByteArrayView S, TAlignment &V);
bool VerticalAlignmentByName(QByteArrayView S, TVerticalAlignment &V);
bool AlignObjectTypeByName(QByteArrayView S, TAlignObjectType &V);

class TAlignObjectParams;
class TAlignObjectListParams;

class TCustomAlignObjectParams
{
public:
    virtual ~TCustomAlignObjectParams();

    TAlign Align() const noexcept { return FAlign; }
    // alTop/alBottom set the vertical alignment to that side, alLeft/alRight
    // the horizontal one, alClient both to the centre.
    void SetAlign(TAlign Value) noexcept;
    TAlignment HorizAlign = TAlignment::taCenter;
    TVerticalAlignment VertAlign = TVerticalAlignment::taVerticalCenter;

    virtual bool List() const noexcept { return false; }
    // EInvalidCast when the node is not of that kind.
    TAlignObjectListParams &AsList();
    TAlignObjectParams &AsObject();

    virtual void SaveTo(const TXmlNode &Node) const;
    // Elements that are missing leave the values as they are.
    virtual void LoadFrom(const TXmlNode &Node);

protected:
    // How deep the node being read lies below the page (groups deeper than
    // MaxLoadDepth are passed over).
    int FLoadDepth = 0;
    friend class TAlignObjectListParams;

private:
    TAlign FAlign = TAlign::alTop;
};

// A sheet element.
class TAlignObjectParams : public TCustomAlignObjectParams
{
public:
    explicit TAlignObjectParams(TAlignObjectType AObjectType = TAlignObjectType::otNone) : ObjectType(AObjectType) {}
    TAlignObjectType ObjectType;
    double MstbItem = 0;   // 0: the sheet scale

    void SaveTo(const TXmlNode &Node) const override;
    void LoadFrom(const TXmlNode &Node) override;
};

class TAlignObjectListParams : public TCustomAlignObjectParams
{
public:
    // Stored groups nested deeper than this below a page are skipped on reading.
    static constexpr int MaxLoadDepth = 64;

    bool List() const noexcept override { return true; }
    int Count() const noexcept { return int(Items.size()); }
    TCustomAlignObjectParams *Item(int Index) const noexcept
    {
        return Index >= 0 && Index < Count() ? Items[size_t(Index)].get() : nullptr;
    }
    TAlignObjectListParams *AddGroup();
    TAlignObjectParams *AddObject(TAlignObjectType AObjectType);
    int IndexOf(const TCustomAlignObjectParams *Value) const noexcept;
    void Remove(const TCustomAlignObjectParams *Value);
    void Exchange(int Index1, int Index2);
    // The first leaf of that type, depth first; null when none.
    TAlignObjectParams *FindItem(TAlignObjectType AObjType) const noexcept;

    void SaveTo(const TXmlNode &Node) const override;
    void LoadFrom(const TXmlNode &Node) override;

    std::vector<std::unique_ptr<TCustomAlignObjectParams>> Items;
};

// The root group of one page layout.
class TAlignViewsModelParams : public TAlignObjectListParams
{
public:
    TAlignViewsModelParams() = default;
    virtual ~TAlignViewsModelParams() override;
    // The layout's own tree (the base: empty).
    virtual void Init() { Items.clear(); }

    double ViewsOffset = 10;   // paper millimetres
    int PagesCount = 1;
    int PageIndex() const noexcept { return FPageIndex; }
    // A value outside 1..PagesCount stores 1.
    void SetPageIndex(int Value) noexcept { FPageIndex = Value <= 0 || Value > PagesCount ? 1 : Value; }

    // Replaces the node's children.
    void SaveTo(const TXmlNode &Node) const override;
    // Reads ViewsOffset (10 when absent); the stored tree is read and set aside
    // (the page keeps its own tree).
    void LoadFrom(const TXmlNode &Node) override;
    // Source's stored form read into this page, then its offset and pages.
    void Assign(const TAlignViewsModelParams &Source);

private:
    int FPageIndex = 1;
};

// The page layouts offered for one sheet page; nothing of it is stored.
class TAlignViewsModelsParams
{
public:
    int Count() const noexcept { return int(Items.size()); }
    TAlignViewsModelParams *Item(int Index) const noexcept
    {
        return Index >= 0 && Index < Count() ? Items[size_t(Index)].get() : nullptr;
    }
    void LoadFrom(const TXmlNode &) {}
    void SaveTo(const TXmlNode &) const {}
    std::vector<std::unique_ptr<TAlignViewsModelParams>> Items;
};

// The built-in layouts of the first and second page of a panel drawing (the
// two templates build the same trees).
namespace TAlignViewsTemplate1 {
class TPage1 : public TAlignViewsModelParams
{
public:
    TPage1() { Init(); }
    void Init() override;
};
class TPage2 : public TAlignViewsModelParams
{
public:
    TPage2() { Init(); }
    void Init() override;
};
} // namespace TAlignViewsTemplate1
namespace TAlignViewsTemplate2 {
class TPage1 : public TAlignViewsTemplate1::TPage1
{
};
class TPage2 : public TAlignViewsTemplate1::TPage2
{
};
} // namespace TAlignViewsTemplate2

} // namespace drawings
