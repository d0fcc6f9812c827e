/*
 * Shows edge-band names as a check list beside a list of masks and passes the changes on to a
 * filter. AddButts fills both lists and keeps the filter pointer, ApplyMasks unticks the matching
 * names when a mask is entered, and SaveButts compares each tick with the state its node was
 * filled with. That filled state lives in the node's item and is not touched by ticking, which is
 * what makes the comparison possible.
 */
#include "VorButtsVisible.h"

#include "VorMaskList.h"

#include "core/Localization.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsParams.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QGroupBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace drawings {

namespace {

// A node of the band list; its item lives and dies with it.
class TButtNode : public QTreeWidgetItem
{
public:
    // Marks the nodes of this class, so that ButtItem can tell them by type() before its
    // static_cast. Qt leaves values from UserType upwards to applications.
    static constexpr int NodeType = QTreeWidgetItem::UserType + 105;
    explicit TButtNode(const QString &Name, bool Checked) : QTreeWidgetItem(NodeType)
    {
        Item.Name = Name;
        Item.Checked = Checked;
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        setText(0, Name);
        setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
    }
    // Checked here is the state at filling; the current one is the node's check state.
    TButtItem Item;
};

} // namespace

TFrameButtsVisible::TFrameButtsVisible(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FrameButtsVisible"));
    auto *row = new QHBoxLayout(this);

    auto *treeBox = new QGroupBox(TranslateText("Ставить обозначения облицовок кромок"), this);
    treeBox->setObjectName(QStringLiteral("GroupBoxButts"));
    FTree = new QTreeWidget(treeBox);
    FTree->setObjectName(QStringLiteral("VTFastTree"));
    FTree->setHeaderHidden(true);
    FTree->setColumnCount(1);
    FTree->setRootIsDecorated(false);
    FTree->setUniformRowHeights(true);
    FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    (new QVBoxLayout(treeBox))->addWidget(FTree);

    // Set by InGroupBox through its reference argument, so that call has to come before the box is
    // put into the row.
    QGroupBox *maskBox = nullptr;
    FMasks = TMaskListWidget::InGroupBox(this, maskBox);

    row->addWidget(treeBox, 2);
    row->addWidget(maskBox, 1);

    // A mask the user adds or replaces applies at once.
    connect(FMasks, &TMaskListWidget::MaskEntered, this, [this] { ApplyMasks(); });
    setTabOrder(FTree, FMasks->EditMask());
}

const TButtItem *TFrameButtsVisible::ButtItem(const QTreeWidgetItem *Node)
{
    if (!Node || Node->type() != TButtNode::NodeType)
        return nullptr;
    return &static_cast<const TButtNode *>(Node)->Item;
}

// Can be called again to refill: the old nodes are deleted with their items, and ticks not yet
// saved are lost. A null AButts leaves the tree empty, a null AFastFilter leaves the mask list
// empty.
void TFrameButtsVisible::AddButts(TButtList *AButts, TCreateDrawingsParamsObjFilter *AFastFilter)
{
    FButts = AButts;
    FFastFilter = AFastFilter;
    FTree->setUpdatesEnabled(false);
    FTree->clear();
    if (FButts) {
        const QStringList names = FButts->ButtNames();
        QList<QTreeWidgetItem *> nodes;
        nodes.reserve(names.size());
        for (const QString &name : names)
            nodes.append(new TButtNode(name, !FButts->UnChecked(name)));
        FTree->addTopLevelItems(nodes);
    }
    FTree->setUpdatesEnabled(true);
    FMasks->SetMasks(FFastFilter ? FFastFilter->Exceptions : QStringList());
}

// Reads the masks from the list widget, so they work before they are saved. Nodes unticked for an
// earlier mask stay so when that mask is replaced.
void TFrameButtsVisible::ApplyMasks()
{
    // The masks alone, prepared once for the whole list.
    TCreateDrawingsParamsObjFilter masks("ButtFilter", QString());
    masks.Exceptions = FMasks->Masks();
    if (masks.Exceptions.isEmpty())
        return;
    const TObjFilterTest test(&masks);
    FTree->setUpdatesEnabled(false);
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = FTree->topLevelItem(i);
        if (node->checkState(0) != Qt::Unchecked && test.Excludes(node->text(0)))
            node->setCheckState(0, Qt::Unchecked);
    }
    FTree->setUpdatesEnabled(true);
}

// Does nothing without a filter. The filled states are not updated here, so a further call reports
// the same differences again until AddButts refills the tree.
void TFrameButtsVisible::SaveButts()
{
    if (!FFastFilter)
        return;
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *node = FTree->topLevelItem(i);
        const TButtItem *item = ButtItem(node);
        const bool checked = node->checkState(0) == Qt::Checked;
        // A band filled as ticked and now unticked is recorded, whether the user or a mask
        // unticked it; one ticked and unticked again within the window is not.
        if (!item || checked == item->Checked)
            continue;
        FFastFilter->RecordUserChoice(item->Name, checked);
    }
    FFastFilter->Exceptions = FMasks->Masks();
}

} // namespace drawings
