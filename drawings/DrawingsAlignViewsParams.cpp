/*
 * Keeps the placement tree of a drawing sheet in memory, moves it to and from XML by enumerator
 * names, and builds the trees of two built-in pages. A group owns its children, so saving, loading
 * and searching recurse from a page through nested groups down to the leaves. SaveTo and LoadFrom
 * share their element names, which must change together. A page differs on reading: it takes its
 * offset from the node but keeps the tree it already has. The presets rely on SetAlign running
 * before the two alignments are set.
 */
#include "drawings/DrawingsAlignViewsParams.h"

#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>

namespace drawings {

namespace {

// The position of a name is the numeric value of its enumerator, so the order here must follow the
// enum declarations. Inserting an enumerator without its name would make the later ones read and
// write as their neighbours.
constexpr std::array AlignNames{"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
constexpr std::array AlignmentNames{"taLeftJustify", "taRightJustify", "taCenter"};
constexpr std::array VerticalNames{"taAlignTop", "taAlignBottom", "taVerticalCenter"};
constexpr std::array ObjectTypeNames{"otNone", "oTShtampDrawer", "oTContourDrawers", "oTPanelBentViewDrawer",
                                     "oTTableFGRDrawer", "oTTableHolesCoordDrawer", "oTCutsViewDrawer",
                                     "oTTableButtsListDrawer", "oTSpecificSheetDrawer", "oTTablePlasticsListDrawer"};

// Compares bytes exactly, case included, and leaves V untouched when nothing matches. For example,
// "alLeft" matches index 3 and gives TAlign::alLeft, while "ALLEFT" returns false.
template <class E, size_t N>
bool ByName(const std::array<const char *, N> &Names, QByteArrayView S, E &V)
{
    for (size_t i = 0; i < N; ++i)
        if (S == QByteArrayView(Names[i])) {
            V = E(i);
            return true;
        }
    return false;
}

QByteArray Text(const TXmlNode &Node, const char *Name)
{
    return Node.FindNode(Name).ValueAsString().toUtf8();
}

} // namespace

// at() throws std::out_of_range for a value past the table, such as one cast from a bad integer,
// instead of reading beyond it.
QByteArray AlignName(TAlign V) { return AlignNames.at(size_t(V)); }
QByteArray AlignmentName(TAlignment V) { return AlignmentNames.at(size_t(V)); }
QByteArray VerticalAlignmentName(TVerticalAlignment V) { return VerticalNames.at(size_t(V)); }
QByteArray AlignObjectTypeName(TAlignObjectType V) { return ObjectTypeNames.at(size_t(V)); }
bool AlignByName(QByteArrayView S, TAlign &V) { return ByName(AlignNames, S, V); }
bool AlignmentByName(QByteArrayView S, TAlignment &V) { return ByName(AlignmentNames, S, V); }
bool VerticalAlignmentByName(QByteArrayView S, TVerticalAlignment &V) { return ByName(VerticalNames, S, V); }
bool AlignObjectTypeByName(QByteArrayView S, TAlignObjectType &V) { return ByName(ObjectTypeNames, S, V); }

// ---------------------------------------------------------------------------
// TCustomAlignObjectParams

TCustomAlignObjectParams::~TCustomAlignObjectParams() = default;

// Changes just the axis that the side belongs to. On a fresh node, alRight turns HorizAlign from
// taCenter into taRightJustify and leaves VertAlign at taVerticalCenter. alNone and alCustom
// change neither axis. A caller that wants other alignments must set them after this call.
void TCustomAlignObjectParams::SetAlign(TAlign Value) noexcept
{
    FAlign = Value;
    switch (Value) {
    case TAlign::alTop: VertAlign = TVerticalAlignment::taAlignTop; break;
    case TAlign::alBottom: VertAlign = TVerticalAlignment::taAlignBottom; break;
    case TAlign::alLeft: HorizAlign = TAlignment::taLeftJustify; break;
    case TAlign::alRight: HorizAlign = TAlignment::taRightJustify; break;
    case TAlign::alClient:
        HorizAlign = TAlignment::taCenter;
        VertAlign = TVerticalAlignment::taVerticalCenter;
        break;
    default: break;
    }
}

// A page passes the cast too, since it derives from the list class.
TAlignObjectListParams &TCustomAlignObjectParams::AsList()
{
    if (auto *l = dynamic_cast<TAlignObjectListParams *>(this))
        return *l;
    throw EConvertError(QStringLiteral("Invalid class typecast"));
}

TAlignObjectParams &TCustomAlignObjectParams::AsObject()
{
    if (auto *o = dynamic_cast<TAlignObjectParams *>(this))
        return *o;
    throw EConvertError(QStringLiteral("Invalid class typecast"));
}

void TCustomAlignObjectParams::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    n.WriteString("Align", QString::fromLatin1(AlignName(FAlign)));
    n.WriteString("HorizAlign", QString::fromLatin1(AlignmentName(HorizAlign)));
    n.WriteString("VertAlign", QString::fromLatin1(VerticalAlignmentName(VertAlign)));
}

void TCustomAlignObjectParams::LoadFrom(const TXmlNode &Node)
{
    // The alignments first: a stored Align goes through the setter, which
    // would otherwise be undone by the stored alignments (the writer puts
    // them after it, with the values the setter left).
    TAlignment h;
    // h is assigned only when the lookup succeeds, so it must not be read outside the if. An
    // unknown name keeps the current alignment.
    if (AlignmentByName(Text(Node, "HorizAlign"), h))
        HorizAlign = h;
    TVerticalAlignment v;
    if (VerticalAlignmentByName(Text(Node, "VertAlign"), v))
        VertAlign = v;
    TAlign a;
    if (AlignByName(Text(Node, "Align"), a))
        FAlign = a;
}

// ---------------------------------------------------------------------------
// TAlignObjectParams

void TAlignObjectParams::SaveTo(const TXmlNode &Node) const
{
    // The base part writes its three elements into the same node, so a leaf's own elements sit
    // beside them.
    TCustomAlignObjectParams::SaveTo(Node);
    TXmlNode n = Node;
    n.WriteString("ObjectType", QString::fromLatin1(AlignObjectTypeName(ObjectType)));
    n.WriteFloat("MstbItem", MstbItem);
}

void TAlignObjectParams::LoadFrom(const TXmlNode &Node)
{
    TCustomAlignObjectParams::LoadFrom(Node);
    TAlignObjectType t;
    // A leaf made by the group reader keeps otNone when the type is unknown, and it still stays in
    // the tree.
    if (AlignObjectTypeByName(Text(Node, "ObjectType"), t))
        ObjectType = t;
    if (Node.FindNode("MstbItem"))
        MstbItem = Node.ReadFloat("MstbItem", MstbItem);
}

// ---------------------------------------------------------------------------
// TAlignObjectListParams

TAlignObjectListParams *TAlignObjectListParams::AddGroup()
{
    // The group owns the new node and the caller gets a plain pointer. Growing the vector moves
    // the owners and not the nodes, so the pointer holds until the node is removed or the list is
    // cleared.
    Items.push_back(std::make_unique<TAlignObjectListParams>());
    return static_cast<TAlignObjectListParams *>(Items.back().get());
}

TAlignObjectParams *TAlignObjectListParams::AddObject(TAlignObjectType AObjectType)
{
    Items.push_back(std::make_unique<TAlignObjectParams>(AObjectType));
    return static_cast<TAlignObjectParams *>(Items.back().get());
}

// Compares addresses among the direct children; nodes inside nested groups are not found.
int TAlignObjectListParams::IndexOf(const TCustomAlignObjectParams *Value) const noexcept
{
    for (int i = 0; i < Count(); ++i)
        if (Items[size_t(i)].get() == Value)
            return i;
    return -1;
}

// Erasing destroys the node and its subtree, so pointers into it dangle afterwards. A pointer that
// is not a direct child changes nothing.
void TAlignObjectListParams::Remove(const TCustomAlignObjectParams *Value)
{
    if (const int i = IndexOf(Value); i >= 0)
        Items.erase(Items.begin() + i);
}

// Item() returns null outside the range, which serves as the check for both indexes. The message
// names the first bad one: with three children, (1, 3) reports 3 and (-1, 5) reports -1. The swap
// exchanges owners, so pointers to the nodes stay valid.
void TAlignObjectListParams::Exchange(int Index1, int Index2)
{
    if (!Item(Index1) || !Item(Index2))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Item(Index1) ? Index2 : Index1));
    std::swap(Items[size_t(Index1)], Items[size_t(Index2)]);
}

TAlignObjectParams *TAlignObjectListParams::FindItem(TAlignObjectType AObjType) const noexcept
{
    for (const auto &item : Items) {
        // List() decides which static_cast is valid, so a class that returns true here must derive
        // from TAlignObjectListParams. A group without a match does not end the search; the next
        // sibling is tried.
        if (item->List()) {
            if (TAlignObjectParams *found = static_cast<TAlignObjectListParams &>(*item).FindItem(AObjType))
                return found;
        } else if (static_cast<TAlignObjectParams &>(*item).ObjectType == AObjType) {
            return static_cast<TAlignObjectParams *>(item.get());
        }
    }
    return nullptr;
}

void TAlignObjectListParams::SaveTo(const TXmlNode &Node) const
{
    TCustomAlignObjectParams::SaveTo(Node);
    TXmlNode items = TXmlNode(Node).NodeFindOrCreate("Items");
    // The element name records the kind of node, which the reader needs to choose the class before
    // it can load the child. Document order keeps the order of Items.
    for (const auto &item : Items)
        item->SaveTo(items.NodeNew(item->List() ? "GroupItem" : "Item"));
}

void TAlignObjectListParams::LoadFrom(const TXmlNode &Node)
{
    TCustomAlignObjectParams::LoadFrom(Node);
    // Cleared before the check below, so a node without "Items" gives an empty group and not the
    // previous children.
    Items.clear();
    const TXmlNode items = Node.FindNode("Items");
    if (!items)
        return;
    for (TXmlNode child : items) {
        std::unique_ptr<TCustomAlignObjectParams> item;
        if (child.Name() == "GroupItem") {
            // A tree deeper than any layout needs is passed over rather than
            // read without bound.
            if (FLoadDepth >= MaxLoadDepth)
                continue;
            auto group = std::make_unique<TAlignObjectListParams>();
            // A page reads at depth 0, so its direct groups get 1. A group at depth 64 is still
            // read with its leaves, but the groups inside it are skipped.
            group->FLoadDepth = FLoadDepth + 1;
            item = std::move(group);
        } else if (child.Name() == "Item") {
            item = std::make_unique<TAlignObjectParams>();
        } else {
            continue;
        }
        item->LoadFrom(child);
        // The depth counts for one read, so it is reset to let a later LoadFrom on this child
        // start from 0.
        item->FLoadDepth = 0;
        // alNone and alCustom name no side to stack against, so such a child becomes alTop.
        // SetAlign then also replaces the stored VertAlign with taAlignTop, while HorizAlign stays
        // as read.
        if (item->Align() == TAlign::alNone || item->Align() == TAlign::alCustom)
            item->SetAlign(TAlign::alTop);
        Items.push_back(std::move(item));
    }
}

// ---------------------------------------------------------------------------
// TAlignViewsModelParams

TAlignViewsModelParams::~TAlignViewsModelParams() = default;

void TAlignViewsModelParams::SaveTo(const TXmlNode &Node) const
{
    TXmlNode n = Node;
    // The base class reuses an existing "Items" element and appends to it, so a second save into
    // the same node would double the children without this.
    n.DeleteAllNodes();
    n.WriteFloat("ViewsOffset", ViewsOffset, 0);
    TAlignObjectListParams::SaveTo(Node);
}

void TAlignViewsModelParams::LoadFrom(const TXmlNode &Node)
{
    ViewsOffset = Node.ReadFloat("ViewsOffset", 10);
    // The stored tree is parsed and set aside: a page keeps its own layout.
    TAlignObjectListParams stored;
    // Loads into the local list and not into this page, so the page's Items and alignments stay as
    // they were and the parsed tree is dropped on return.
    stored.LoadFrom(Node);
}

// Since LoadFrom leaves the tree alone, the offset, page count and page index are what this page
// takes from Source.
void TAlignViewsModelParams::Assign(const TAlignViewsModelParams &Source)
{
    TNativeXml xml;
    Source.SaveTo(xml.Root());
    LoadFrom(xml.Root());
    ViewsOffset = Source.ViewsOffset;
    PagesCount = Source.PagesCount;
    // Must follow PagesCount, because the setter checks against it: index 2 set while the count is
    // still 1 would be stored as 1.
    SetPageIndex(Source.PageIndex());
}

// ---------------------------------------------------------------------------
// Presets

namespace {

using O = TAlignObjectType;
using A = TAlign;
using H = TAlignment;
using V = TVerticalAlignment;

// Returns the node so that calls can be nested or a field set on the result.
template <class T>
T *Place(T *Node, A Align, H Horiz, V Vert)
{
    // First, because SetAlign overwrites an alignment: the table group with alTop would otherwise
    // lose a different vertical value given by the caller.
    Node->SetAlign(Align);
    Node->HorizAlign = Horiz;
    Node->VertAlign = Vert;
    return Node;
}

// Clearing the children lets Init run again without doubling the tree. A count of 2 makes page
// index 2 acceptable to SetPageIndex.
void PresetRoot(TAlignViewsModelParams &Page)
{
    Page.Items.clear();
    Page.PagesCount = 2;
    Place(&Page, A::alClient, H::taCenter, V::taVerticalCenter);
}

} // namespace

// Builds a right-hand group with tables above the title block, and a second group with the
// contours and the remaining drawers under them. Each object type except otNone occurs once, so
// FindItem finds them all on this page.
void TAlignViewsTemplate1::TPage1::Init()
{
    PresetRoot(*this);
    TAlignObjectListParams *right = Place(AddGroup(), A::alRight, H::taRightJustify, V::taAlignBottom);
    TAlignObjectListParams *tables = Place(right->AddGroup(), A::alTop, H::taRightJustify, V::taAlignTop);
    Place(tables->AddObject(O::oTTableFGRDrawer), A::alTop, H::taCenter, V::taAlignTop);
    Place(tables->AddObject(O::oTTableHolesCoordDrawer), A::alTop, H::taCenter, V::taAlignTop);
    // Place returns the leaf, so its scale is set in the same statement. The other leaves keep 0,
    // the sheet scale.
    Place(tables->AddObject(O::oTCutsViewDrawer), A::alTop, H::taCenter, V::taAlignTop)->MstbItem = 1;
    Place(right->AddObject(O::oTShtampDrawer), A::alBottom, H::taRightJustify, V::taAlignBottom);
    TAlignObjectListParams *views = Place(AddGroup(), A::alRight, H::taRightJustify, V::taAlignTop);
    Place(views->AddObject(O::oTContourDrawers), A::alTop, H::taCenter, V::taAlignTop);
    TAlignObjectListParams *below = Place(views->AddGroup(), A::alTop, H::taCenter, V::taAlignTop);
    for (O t : {O::oTPanelBentViewDrawer, O::oTTableButtsListDrawer, O::oTTablePlasticsListDrawer,
                O::oTSpecificSheetDrawer})
        Place(below->AddObject(t), A::alTop, H::taCenter, V::taAlignTop);
}

// This page has no oTContourDrawers leaf, so FindItem returns null for that type and callers must
// allow for it. The three tables share one group, where they are set against the right side, while
// the other leaves hang directly on the page.
void TAlignViewsTemplate1::TPage2::Init()
{
    PresetRoot(*this);
    for (O t : {O::oTSpecificSheetDrawer, O::oTTableButtsListDrawer, O::oTTablePlasticsListDrawer})
        Place(AddObject(t), A::alTop, H::taCenter, V::taAlignTop);
    TAlignObjectListParams *tables = Place(AddGroup(), A::alTop, H::taCenter, V::taAlignTop);
    Place(tables->AddObject(O::oTTableFGRDrawer), A::alRight, H::taRightJustify, V::taAlignTop);
    Place(tables->AddObject(O::oTTableHolesCoordDrawer), A::alRight, H::taRightJustify, V::taAlignTop);
    Place(tables->AddObject(O::oTCutsViewDrawer), A::alRight, H::taRightJustify, V::taAlignTop)->MstbItem = 1;
    Place(AddObject(O::oTPanelBentViewDrawer), A::alTop, H::taCenter, V::taAlignTop);
    Place(AddObject(O::oTShtampDrawer), A::alBottom, H::taRightJustify, V::taAlignBottom);
}

} // namespace drawings
