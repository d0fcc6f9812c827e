/*
 * Sorts a tree widget level by level and turns it into a flat list of lines and back, the number
 * of leading blanks being an item's depth. The file methods are thin layers over that list: saving
 * writes what GetItemList returns, loading passes the lines read to SetItemList, which replaces
 * the whole tree. Sorting takes the items out and puts the same objects back, so pointers to them
 * stay valid.
 */
#include "draft2d/editor/HETreeViev.h"

#include "core/Localization.h"
#include "draft2d/editor/GetMaterial.h"
#include "platform/SysUtils.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace {

// Sorts the items of one level in place (stable: equal items keep their order).
void HETreeSortItems(QList<QTreeWidgetItem *> &Items, const THETreeView::TCompare &Compare)
{
    // Only a negative result means "before"; a zero gives false both ways round, which is what
    // lets the stable sort keep equal items in order.
    std::stable_sort(Items.begin(), Items.end(),
                     [&](const QTreeWidgetItem *A, const QTreeWidgetItem *B) { return Compare(A, B) < 0; });
}

// The expanded state of a subtree survives taking its items out and back.
void HETreeCollectExpanded(QTreeWidgetItem *Item, std::vector<QTreeWidgetItem *> &Expanded)
{
    // The state is kept by the view, not the item, so this has to run while the items are still in
    // the tree.
    if (Item->isExpanded())
        Expanded.push_back(Item);
    for (int i = 0; i < Item->childCount(); ++i)
        HETreeCollectExpanded(Item->child(i), Expanded);
}

void HETreeAddLines(const QTreeWidgetItem *Item, int Level, QStringList &List)
{
    List << QString(Level, QLatin1Char(' ')) + Item->text(0);
    for (int i = 0; i < Item->childCount(); ++i)
        HETreeAddLines(Item->child(i), Level + 1, List);
}

[[noreturn]] void HETreeLevelError()
{
    throw EConvertError(TranslateText("Неверный уровень TreeNode"));
}

} // namespace

THETreeView::THETreeView(QWidget *Parent) : QTreeWidget(Parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
}

void THETreeView::SetItemBold(QTreeWidgetItem *Node, bool Bold)
{
    if (!Node)
        return;
    // font() returns a copy, so the changed font must be set back; its other properties are kept.
    QFont f = Node->font(0);
    f.setBold(Bold);
    Node->setFont(0, f);
}

bool THETreeView::IsItemBold(const QTreeWidgetItem *Node) const
{
    return Node && Node->font(0).bold();
}

void THETreeView::SetSortType(TSortType Value)
{
    if (FSortType == Value)
        return;
    FSortType = Value;
    // stData without a handler leaves the order alone, whereas stBoth without one still sorts by
    // the texts.
    const bool byData = (Value == TSortType::stData || Value == TSortType::stBoth) && FOnCompare;
    const bool byText = Value == TSortType::stText || Value == TSortType::stBoth;
    if (byData || byText)
        AlphaSort();
}

bool THETreeView::AlphaSort()
{
    return CustomSort(nullptr);
}

bool THETreeView::CustomSort(const TCompare &Compare)
{
    // Without a comparison: the compare handler when there is one, else the
    // texts the locale's way.
    const TCompare compare = Compare ? Compare
                             : FOnCompare
                                 ? FOnCompare
                                 : TCompare([](const QTreeWidgetItem *A, const QTreeWidgetItem *B) {
                                       return QString::localeAwareCompare(A->text(0), B->text(0));
                                   });
    QTreeWidgetItem *current = currentItem();
    std::vector<QTreeWidgetItem *> expanded;
    for (int i = 0; i < topLevelItemCount(); ++i)
        HETreeCollectExpanded(topLevelItem(i), expanded);
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    QList<QTreeWidgetItem *> top;
    // Taking from the front keeps the old order in the list, on which the stable sort relies for
    // equal items.
    while (topLevelItemCount() > 0)
        top << takeTopLevelItem(0);
    HETreeSortItems(top, compare);
    addTopLevelItems(top);
    // Then every node's children, in the tree's order.
    std::vector<QTreeWidgetItem *> pending(top.rbegin(), top.rend());
    while (!pending.empty()) {
        QTreeWidgetItem *item = pending.back();
        pending.pop_back();
        if (item->childCount() == 0)
            continue;
        QList<QTreeWidgetItem *> children = item->takeChildren();
        HETreeSortItems(children, compare);
        item->addChildren(children);
        // Pushed in reverse, so the first child is popped next.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    // Expanding works only on items that are in a view, hence after all levels are back.
    for (QTreeWidgetItem *item : expanded)
        item->setExpanded(true);
    if (current)
        setCurrentItem(current);
    setUpdatesEnabled(updates);
    return true;
}

QStringList THETreeView::GetItemList() const
{
    QStringList list;
    for (int i = 0; i < topLevelItemCount(); ++i)
        HETreeAddLines(topLevelItem(i), 0, list);
    return list;
}

void THETreeView::SetItemList(const QStringList &List)
{
    // Sorting waits until the whole list stands, also when a line is refused.
    struct TSortOff
    {
        THETreeView &Tree;
        TSortType Saved;
        ~TSortOff() { Tree.FSortType = Saved; }
    } sortOff{*this, FSortType};
    FSortType = TSortType::stNone;
    clear();
    // The open nodes from the root down, with their levels.
    std::vector<std::pair<int, QTreeWidgetItem *>> path;
    for (const QString &line : List) {
        // A line holding just character 26 ends the list. The size test comes first because an
        // empty line has no character to look at.
        if (line.size() == 1 && line.at(0).unicode() == 26)
            break;
        int level = 0;
        while (level < line.size() && (line.at(level) == QLatin1Char(' ') || line.at(level) == QLatin1Char('\t')))
            ++level;
        const QString text = line.mid(level);
        // With no line before it a line counts as following level 0, so the first one may stand at
        // level 0 or 1.
        const int previous = path.empty() ? 0 : path.back().first;
        if (level > previous + 1)
            HETreeLevelError();
        // With levels 0, 1, 2 open, a line of level 1 drops the 2, finds the 1 and drops it too,
        // leaving the item of level 0 as the parent.
        if (!path.empty() && level <= previous) {
            // Up to the sibling of the same level.
            while (!path.empty() && path.back().first > level)
                path.pop_back();
            // Reached when the list starts at level 1 and a line of level 0 follows: nothing is
            // left open to be its sibling. Items already added stay in the tree.
            if (path.empty() || path.back().first != level)
                HETreeLevelError();
            path.pop_back();
        }
        auto *item = new QTreeWidgetItem(QStringList{text});
        if (path.empty())
            addTopLevelItem(item);
        else
            path.back().second->addChild(item);
        path.emplace_back(level, item);
    }
}

void THETreeView::SaveToFile(const QString &FileName) const
{
    WriteValueList(FileName, GetItemList(), vleAnsi);
}

void THETreeView::LoadFromFile(const QString &FileName)
{
    // Checked before anything is cleared, so a missing file leaves the tree as it was.
    if (!QFile::exists(FileName))
        throw EFOpenError(Format(QString::fromLatin1(SysConst::SFOpenErrorEx), FileName, QString()));
    const QStringList lines = ReadValueList(FileName).Entries;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    struct TUpdatesBack
    {
        THETreeView &Tree;
        bool On;
        // Runs also when SetItemList throws, so a bad line does not leave the tree without
        // repainting.
        ~TUpdatesBack() { Tree.setUpdatesEnabled(On); }
    } back{*this, updates};
    SetItemList(lines);
}
