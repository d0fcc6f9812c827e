// The frame "Ставить размеры до отверстий под крепеж": the fasteners of the
// model, each with its kinds of holes, as a check tree (a fastener ticked,
// unticked or mixed by its holes) beside a list of name masks. Only the holes
// the user changed are written back into the fastener filter.
#pragma once

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class TMaskListWidget;

namespace drawings {

class TCreateDrawingsParamsObjFilter;
class TFastenerList;
class TFastHole;
class TFastHoles;

// What one node of the tree stands for: a fastener (Hole null) or one kind of
// its holes, and the node's current tick.
struct TFastItem
{
    TFastHoles *FastHoles = nullptr;
    TFastHole *Hole = nullptr;
    bool Checked = false;
};

class TFrameFastHolesVisible : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameFastHolesVisible(QWidget *AParent = nullptr);

    // Builds the tree from the list's fasteners (not owned; they must live
    // until SaveFasteners) and shows the filter's masks. The masks are not
    // applied here: the holes come ticked as the list loaded them.
    void AddFasteners(TFastenerList *Fasteners, TCreateDrawingsParamsObjFilter *FastFilter);
    // Every hole whose tick differs from its loaded state is appended to
    // the filter's user lists (and its first occurrence taken out of the
    // other); then the filter's exceptions take the masks. The hole entries
    // are left as they are.
    void SaveFasteners(TFastenerList *Fasteners, TCreateDrawingsParamsObjFilter *FastFilter);

    // Unticks every hole whose full name matches a mask; masks never tick.
    void ApplyMasks();
    // The user ticked or unticked Node: a hole updates its fastener, a
    // fastener passes its tick to all its holes.
    void VTFastTreeChecked(QTreeWidgetItem *Node);

    QTreeWidget *VTFastTree() const noexcept { return FTree; }
    TMaskListWidget *MaskList() const noexcept { return FMasks; }
    // The item of a node of the tree, null for anything else.
    static TFastItem *FastItem(QTreeWidgetItem *Node);

private:
    void UpdateParentTick(QTreeWidgetItem *Parent);

    QTreeWidget *FTree = nullptr;
    TMaskListWidget *FMasks = nullptr;
    // Set while the frame itself changes ticks or loads masks.
    bool FUpdating = false;
};

} // namespace drawings
