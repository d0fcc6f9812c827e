// The page "Слои и блоки" of the drawing settings window: whether the
// specification is made per layer and per block, whether the list of layers
// and blocks is made, the separator between the nesting levels, and the
// model's layers and blocks as a tree with check boxes.
//
// Each node stands for one block model (the objects of that layer or block's
// specification); the frame owns them, together with the top entry for the
// whole model, until FillModelList hands them to the drawing maker. The
// objects of an unchecked block go up to its nearest checked ancestor.
#pragma once

#include "drawings/DrawingsSpecifications.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class T3DObjectList;

namespace drawings {
class TDrawingMaker;
}

class TFrameBlockSpecific : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameBlockSpecific(QWidget *AParent = nullptr);
    ~TFrameBlockSpecific() override;

    // The maker whose article names the top entry; null (the start) is the
    // process's maker.
    void SetMaker(drawings::TDrawingMaker *AMaker) noexcept { FMaker = AMaker; }

    // Rebuilds the block models and the tree for Model (its direct children:
    // furniture blocks, layers and, while draft blocks are read as blocks,
    // draft blocks become nodes; other objects go to the top entry), after
    // Load.
    void AddModel(T3DObjectList &Model);
    // The three settings of the page from or into the active set.
    void Load();
    void Save() const;
    // Empties ModelList and moves every block model into it (the frame keeps
    // none), after the objects of each unchecked node went up to its nearest
    // checked ancestor or the top entry; names that would give equal
    // captions get " (2)", " (3)" …; then Save.
    void FillModelList(drawings::TBlockModelList &ModelList);
    // Every block model and node checked or unchecked.
    void SelectAll(bool Checked);
    // The tree and its controls are open exactly while the specification per
    // layer and block is asked for.
    void CheckBoxModelBlockClick();

    // The block models the frame holds, the top entry first.
    const drawings::TBlockModelList &BlockModels() const noexcept { return FModelList; }
    // The block model of a node.
    drawings::TBlockModel *NodeModel(const QTreeWidgetItem *Node) const;

    QCheckBox *CheckBoxModelBlock = nullptr;
    QCheckBox *CheckBoxHierarchyBlock = nullptr;
    QLabel *LabelSeparator = nullptr;
    QLineEdit *eSeparator = nullptr;
    QPushButton *btnCheckAll = nullptr, *btnUnCheckAll = nullptr;
    QTreeWidget *VTBlockModel = nullptr;

private:
    // The node of List's block model and the nodes below it.
    QTreeWidgetItem *AddSubtree(T3DObjectList &List, drawings::TBlockModel *Parent, bool DraftBlocks);
    QTreeWidgetItem *NewNode(drawings::TBlockModel *Block);
    void NodeChanged(QTreeWidgetItem *Node);

    drawings::TDrawingMaker *FMaker = nullptr;
    drawings::TBlockModelList FModelList;
};
