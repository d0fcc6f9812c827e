/*
 * Turns a list of fasteners into a two-level check tree and, at the end, turns changed ticks back
 * into choices in a filter. AddFasteners fills the tree first. After that a click goes through
 * itemChanged to VTFastTreeChecked and an entered mask goes to ApplyMasks; both keep the Checked
 * flag inside a node in step with its visible tick. SaveFasteners then compares those flags with
 * the holes and records the differences. FUpdating is the shared guard: Qt reports ticks set by
 * code and by the user through the same signal, so the methods raise it before they touch ticks in
 * the tree.
 */
#include "VorFastHolesVisible.h"

#include "VorMaskList.h"

#include "core/Localization.h"
#include "core/VorParamsLibs.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsParams.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace drawings {

namespace {

// A node of the fastener tree; its item lives and dies with it.
class TFastNode : public QTreeWidgetItem
{
public:
    // Marks the nodes that really are TFastNode; FastItem checks it before its static_cast.
    static constexpr int NodeType = QTreeWidgetItem::UserType + 120;
    // A null Hole makes a fastener node. Its tick here is provisional, since AddFasteners
    // recomputes it from the children.
    TFastNode(TFastHoles *Holes, TFastHole *Hole) : QTreeWidgetItem(NodeType)
    {
        Item.FastHoles = Holes;
        Item.Hole = Hole;
        Item.Checked = Hole ? Hole->Checked : true;
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        setCheckState(0, Item.Checked ? Qt::Checked : Qt::Unchecked);
    }
    TFastItem Item;
};

// The check tree with an incremental search that also finds the holes of
// collapsed fasteners.
class TFastTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

    // Keys typed within the system's keyboard interval build one prefix; a longer pause starts a
    // new one. When no node fits, the current node stays.
    void keyboardSearch(const QString &Search) override
    {
        if (Search.isEmpty())
            return;
        const bool more = FTyped.isValid() && FTyped.elapsed() <= QApplication::keyboardInputInterval();
        FText = more ? FText + Search : Search;
        FTyped.start();

        // The iterator visits every node in tree order, children of collapsed fasteners included,
        // which is why a hidden hole can be found.
        QList<QTreeWidgetItem *> all;
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            all.append(*it);
        if (all.isEmpty())
            return;
        const qsizetype current = currentItem() ? all.indexOf(currentItem()) : -1;
        // A longer prefix may still fit the current node; a new one starts after it.
        const qsizetype from = current < 0 ? 0 : (more ? current : current + 1);
        // The search wraps round and tries each node once. With 5 nodes, node 3 current and a
        // fresh key, from is 4 and the order is 4, 0, 1, 2, 3, so the current node is tried last.
        for (qsizetype k = 0; k < all.size(); ++k) {
            QTreeWidgetItem *node = all[(from + k) % all.size()];
            if (node->text(0).startsWith(FText, Qt::CaseInsensitive)) {
                setCurrentItem(node);
                // scrollToItem also expands a collapsed parent, so a hole found inside it becomes
                // visible.
                scrollToItem(node);
                return;
            }
        }
    }

private:
    QString FText;
    QElapsedTimer FTyped;
};

Qt::CheckState TickOf(bool Checked)
{
    return Checked ? Qt::Checked : Qt::Unchecked;
}

} // namespace

TFrameFastHolesVisible::TFrameFastHolesVisible(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FrameFastHolesVisible"));
    auto *row = new QHBoxLayout(this);

    auto *treeBox = new QGroupBox(TranslateText("Ставить размеры до отверстий под крепеж"), this);
    treeBox->setObjectName(QStringLiteral("GroupBoxFastHoles"));
    FTree = new TFastTree(treeBox);
    FTree->setObjectName(QStringLiteral("VTFastTree"));
    FTree->setHeaderHidden(true);
    FTree->setColumnCount(1);
    FTree->setUniformRowHeights(true);
    FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTree->setExpandsOnDoubleClick(true);
    (new QVBoxLayout(treeBox))->addWidget(FTree);

    QGroupBox *maskBox = nullptr;
    FMasks = TMaskListWidget::InGroupBox(this, maskBox);

    row->addWidget(treeBox, 2);
    row->addWidget(maskBox, 1);

    // The signal comes for any data change of a node, including the frame's own, hence the test of
    // FUpdating.
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Node, int Column) {
        if (!FUpdating && Column == 0)
            VTFastTreeChecked(Node);
    });
    // A mask the user adds or replaces applies at once.
    connect(FMasks, &TMaskListWidget::MaskEntered, this, [this] { ApplyMasks(); });
    setTabOrder(FTree, FMasks->EditMask());
}

// The pointer leads into the node itself and is dead once the tree is cleared or refilled.
TFastItem *TFrameFastHolesVisible::FastItem(QTreeWidgetItem *Node)
{
    if (!Node || Node->type() != TFastNode::NodeType)
        return nullptr;
    return &static_cast<TFastNode *>(Node)->Item;
}

void TFrameFastHolesVisible::AddFasteners(TFastenerList *Fasteners, TCreateDrawingsParamsObjFilter *FastFilter)
{
    FUpdating = true;
    FTree->setUpdatesEnabled(false);
    FTree->clear();
    if (Fasteners) {
        const QStringList &names = Fasteners->FastNames();
        QList<QTreeWidgetItem *> roots;
        roots.reserve(names.size());
        for (const QString &name : names) {
            // A fastener without a hole record still gets a node; having no children, it ends up
            // ticked.
            TFastHoles *holes = Fasteners->FastHoles(name);
            auto *root = new TFastNode(holes, nullptr);
            root->setText(0, MaterialCaption(name));
            if (holes) {
                QList<QTreeWidgetItem *> children;
                children.reserve(holes->Count());
                for (int j = 0; j < holes->Count(); ++j) {
                    auto *child = new TFastNode(holes, holes->Item(j));
                    child->setText(0, holes->Item(j)->ShortName);
                    children.append(child);
                }
                root->addChildren(children);
            }
            // Must follow addChildren, because the fastener's state is read from the children
            // already attached.
            UpdateParentTick(root);
            roots.append(root);
        }
        // The nodes are complete before they enter the tree, so it takes them in one insertion.
        FTree->addTopLevelItems(roots);
    }
    FTree->setUpdatesEnabled(true);
    FMasks->SetMasks(FastFilter ? FastFilter->Exceptions : QStringList());
    FUpdating = false;
}

// Derives a fastener's tick from its holes. Two ticked and one unticked give a mixed box and
// Checked false; only a full set, or no holes at all, gives Checked true.
void TFrameFastHolesVisible::UpdateParentTick(QTreeWidgetItem *Parent)
{
    TFastItem *item = FastItem(Parent);
    if (!item)
        return;
    bool anyTicked = false, anyUnticked = false;
    for (int i = 0; i < Parent->childCount(); ++i) {
        const TFastItem *child = FastItem(Parent->child(i));
        if (!child)
            continue;
        (child->Checked ? anyTicked : anyUnticked) = true;
    }
    Qt::CheckState state = Qt::Checked;
    if (anyTicked && anyUnticked)
        state = Qt::PartiallyChecked;
    else if (anyUnticked)
        state = Qt::Unchecked;
    item->Checked = state == Qt::Checked;
    // The old value is put back instead of false, because callers may already be holding the guard
    // for a longer run of changes.
    const bool was = FUpdating;
    FUpdating = true;
    Parent->setCheckState(0, state);
    FUpdating = was;
}

void TFrameFastHolesVisible::VTFastTreeChecked(QTreeWidgetItem *Node)
{
    TFastItem *item = FastItem(Node);
    if (!item)
        return;
    // Qt turns a click on a mixed box into a full tick, so clicking a mixed fastener ticks all its
    // holes.
    item->Checked = Node->checkState(0) == Qt::Checked;
    if (item->Hole) {
        UpdateParentTick(Node->parent());
        return;
    }
    const bool was = FUpdating;
    // Without the guard each child's change would come back here and recompute the fastener while
    // only part of its holes are done.
    FUpdating = true;
    for (int i = 0; i < Node->childCount(); ++i) {
        QTreeWidgetItem *child = Node->child(i);
        if (TFastItem *c = FastItem(child)) {
            c->Checked = item->Checked;
            child->setCheckState(0, TickOf(item->Checked));
        }
    }
    FUpdating = was;
}

void TFrameFastHolesVisible::ApplyMasks()
{
    // The masks alone, prepared once for the whole tree.
    TCreateDrawingsParamsObjFilter masks("FastFilter", QString());
    // Only masks go into this temporary filter, so the user's recorded choices play no part. The
    // whole list is applied each time: a matching hole ticked by hand since the last run is
    // unticked again.
    masks.Exceptions = FMasks->Masks();
    if (masks.Exceptions.isEmpty())
        return;
    const TObjFilterTest test(&masks);
    const bool was = FUpdating;
    FUpdating = true;
    FTree->setUpdatesEnabled(false);
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = FTree->topLevelItem(i);
        bool changed = false;
        for (int j = 0; j < root->childCount(); ++j) {
            QTreeWidgetItem *node = root->child(j);
            TFastItem *item = FastItem(node);
            // Masks are matched against the full name, although the tree shows the short one.
            if (!item || !item->Hole || !test.Excludes(item->Hole->FullName))
                continue;
            // The flag is set by hand because the guard keeps VTFastTreeChecked from doing it.
            item->Checked = false;
            node->setCheckState(0, Qt::Unchecked);
            changed = true;
        }
        if (changed)
            UpdateParentTick(root);
    }
    FTree->setUpdatesEnabled(true);
    FUpdating = was;
}

void TFrameFastHolesVisible::SaveFasteners(TFastenerList *, TCreateDrawingsParamsObjFilter *FastFilter)
{
    if (!FastFilter)
        return;
    for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
        const TFastItem *item = FastItem(*it);
        // Fastener nodes have no hole and are skipped. A hole unticked by a mask counts as changed
        // just like one unticked by hand. The loaded state is only read, so a second call would
        // record the same differences again.
        if (!item || !item->Hole || item->Checked == item->Hole->Checked)
            continue;
        FastFilter->RecordUserChoice(item->Hole->FullName, item->Checked);
    }
    // Assigned even when the list is empty, which clears the old exceptions.
    FastFilter->Exceptions = FMasks->Masks();
}

} // namespace drawings
