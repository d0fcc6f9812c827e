// The frame "Ставить обозначения облицовок кромок": which edge-band materials
// of the model get marks on drawings (or rows in the specification), as a
// check list beside a list of exclusion masks. Only what the user changed is
// written back into the band filter of the setting set.
#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class QTreeWidget;
class QTreeWidgetItem;
class TMaskListWidget;

namespace drawings {

class TButtList;
class TCreateDrawingsParamsObjFilter;

// One band material of the list and the state its node was filled with.
struct TButtItem
{
    QString Name;
    bool Checked = false;
};

class TFrameButtsVisible : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameButtsVisible(QWidget *AParent = nullptr);

    // Shows the band names of AButts, ticked unless its filter leaves them
    // out, and the masks of AFastFilter. Neither is owned; both must live
    // until SaveButts.
    void AddButts(TButtList *AButts, TCreateDrawingsParamsObjFilter *AFastFilter);
    // Writes the nodes whose tick differs from the filled one into the
    // filter's user lists (appended), then the masks into its exceptions.
    void SaveButts();

    // Unticks every band whose name matches a mask; masks never tick.
    void ApplyMasks();

    QTreeWidget *VTFastTree() const noexcept { return FTree; }
    TMaskListWidget *MaskList() const noexcept { return FMasks; }
    // The item of a node of the tree, null for anything else.
    static const TButtItem *ButtItem(const QTreeWidgetItem *Node);

private:
    TButtList *FButts = nullptr;
    TCreateDrawingsParamsObjFilter *FFastFilter = nullptr;
    QTreeWidget *FTree = nullptr;
    TMaskListWidget *FMasks = nullptr;
};

} // namespace drawings
