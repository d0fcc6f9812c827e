/*
 * Shows a tree of nodes in a QTreeWidget for callers who know just ICenaTreeView. A TNode is the
 * QTreeWidgetItem pointer itself, and the object and image index travel in the item's data under
 * two roles, so no separate table has to be kept. Nodes therefore become invalid after Clear.
 */
#include "draft2d/ui/CenaTreeView.h"

#include <QTreeWidget>

TCenaTreeWidgetView::TCenaTreeWidgetView(QTreeWidget *Tree, const QList<QIcon> &Images)
    : FTree(Tree), FImages(Images)
{
}

void TCenaTreeWidgetView::BeginUpdate()
{
    // The outermost call alone saves the state and switches updates off, so nested pairs do not
    // overwrite FWasEnabled with false.
    if (FLocks++ == 0) {
        FWasEnabled = FTree->updatesEnabled();
        FTree->setUpdatesEnabled(false);
    }
}

void TCenaTreeWidgetView::EndUpdate()
{
    // A surplus call is ignored, and a tree that was not updating before stays that way.
    if (FLocks > 0 && --FLocks == 0)
        FTree->setUpdatesEnabled(FWasEnabled);
}

void TCenaTreeWidgetView::Clear()
{
    FTree->clear();
}

ICenaTreeView::TNode TCenaTreeWidgetView::AddChild(TNode Parent, const QString &Text, TElGruppa *Data, int Image)
{
    // Filled before it joins the tree: no change is signalled per field.
    auto *item = new QTreeWidgetItem(QStringList{Text});
    // The pointer is kept as a plain integer: the node does not own the object.
    item->setData(0, DataRole, QVariant::fromValue(reinterpret_cast<quintptr>(Data)));
    item->setData(0, ImageRole, Image);
    SetIcon(item, Image);
    if (Parent)
        Item(Parent)->addChild(item);
    else
        FTree->addTopLevelItem(item);
    return item;
}

ICenaTreeView::TNode TCenaTreeWidgetView::Parent(TNode Node) const
{
    // Null for a top level node.
    return Item(Node)->parent();
}

QString TCenaTreeWidgetView::Text(TNode Node) const
{
    return Item(Node)->text(0);
}

TElGruppa *TCenaTreeWidgetView::Data(TNode Node) const
{
    return reinterpret_cast<TElGruppa *>(Item(Node)->data(0, DataRole).value<quintptr>());
}

int TCenaTreeWidgetView::Image(TNode Node) const
{
    return Item(Node)->data(0, ImageRole).toInt();
}

void TCenaTreeWidgetView::SetImage(TNode Node, int Image)
{
    Item(Node)->setData(0, ImageRole, Image);
    SetIcon(Item(Node), Image);
}

void TCenaTreeWidgetView::SetIcon(QTreeWidgetItem *Item, int Image) const
{
    // An index without a picture, such as -1, removes the icon.
    if (Image >= 0 && Image < FImages.size())
        Item->setIcon(0, FImages.at(Image));
    else if (!Item->icon(0).isNull())
        Item->setIcon(0, QIcon());
}

void TCenaTreeWidgetView::SortAll()
{
    FTree->sortItems(0, Qt::AscendingOrder);
}

void TCenaTreeWidgetView::CollapseAll()
{
    FTree->collapseAll();
}

void TCenaTreeWidgetView::ExpandAll()
{
    FTree->expandAll();
}

void TCenaTreeWidgetView::Expand(TNode Node)
{
    Item(Node)->setExpanded(true);
}

void TCenaTreeWidgetView::Select(TNode Node)
{
    FTree->setCurrentItem(Item(Node));
}
