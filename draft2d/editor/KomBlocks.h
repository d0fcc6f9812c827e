// Blocks of the drafting editor: a named block made from the highlighted
// elements of the current layer, blocks broken up again, and the blocks
// window that lists the blocks (or assemblies) of the current view per layer
// for picking them one by one, then selects them or breaks them up. The sheet
// frame block is never listed and never broken up.
#pragma once

#include <QWidget>

#include <unordered_map>
#include <vector>

class QPushButton;
class QTreeWidgetItem;
class TElement;
class THETreeView;
class TOblBufer;

// The block command's step: asks the name ("Создание блока") and moves the
// highlighted elements of the current layer into a new block at its end.
void CreateBlockFromSelection();
// Breaks up the block at Index of Buffer: its nested elements are appended
// to the buffer and the block deleted. With Ask the user confirms first;
// with Undo it is one undo step (several broken up without asking share the
// current undo group). False when declined or not a block; a block with
// nothing nested stays.
bool DestroyBlock(TOblBufer &Buffer, int Index, bool Ask, bool Undo);
// Breaks up every highlighted block of the list that holds elements and
// descends into the blocks that are not highlighted.
void DestroySelectedBlocks(TOblBufer &List);
// Creates or re-initialises the single blocks window and shows it beside
// the main window's document area: 15 break up blocks, 30 break up
// assemblies, 151 select blocks.
void ShowBlocksWindow(int Mode);

// The blocks window (one at a time; see BlocksWindow()): a tool window
// above the main window listing the blocks (or assemblies) of the current
// view under a node per layer. A double click or Enter chooses a node, Esc
// closes as "Отмена".
class TFormBlock : public QWidget
{
public:
    // Node images: listed, chosen (mode 151), marked for breaking up.
    enum : int { ImgListed = 0, ImgChosen = 1, ImgMarked = 2 };

    TFormBlock(QWidget *Owner, int Mode);
    ~TFormBlock() override;

    void Init(int Mode);
    // The element just picked in the sheet: its node selected, its image
    // showing whether it is highlighted (the element pick calls it).
    void FindEl(const TElement *Picked);

    int Comand() const noexcept { return FComand; }
    int Kto() const noexcept { return FKto; }
    THETreeView *TreeEl() const noexcept { return FTreeEl; }
    QPushButton *Button1() const noexcept { return FButton1; }
    QPushButton *Button2() const noexcept { return FButton2; }
    // Chooses the node (a double click or Enter on the selected node).
    void ChooseNode(QTreeWidgetItem *Node);
    // The image of a node (-1 for layer roots).
    static int NodeImage(const QTreeWidgetItem *Node);
    // The element of a node, found again by its place in the current view
    // (null when it is no longer there), with its buffer and index.
    TElement *NodeElement(const QTreeWidgetItem *Node, TOblBufer **Buffer = nullptr, int *Index = nullptr) const;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Where a node's element lies: the layer of the current view and the
    // indices down through the nested buffers.
    struct TNodeRef
    {
        int Layer = 0;
        std::vector<int> Path;
    };
    void FillTree();
    void AddNodes(TOblBufer &Buffer, QTreeWidgetItem *Parent, const TNodeRef &Where);
    QTreeWidgetItem *AddNode(QTreeWidgetItem *Parent, const QString &Text, const TNodeRef &Ref);
    static void SetImage(QTreeWidgetItem *Node, int Image);
    void Highlight(QTreeWidgetItem *Node, bool On);
    void RemovePreview();
    void SelectionChanged(QTreeWidgetItem *Current);
    void FormClose(bool Ok);

    int FComand = 15;
    int FKto = 15;
    bool FDbl = false;
    bool FOk = false;
    bool FQuietSelection = false;
    // The node whose element is highlighted as a preview (IndexJrk).
    QTreeWidgetItem *FPreview = nullptr;
    QTreeWidgetItem *FNN = nullptr;
    std::unordered_map<const QTreeWidgetItem *, TNodeRef> FRefs;
    THETreeView *FTreeEl = nullptr;
    QPushButton *FButton1 = nullptr;
    QPushButton *FButton2 = nullptr;
};

// The blocks window (null when none).
TFormBlock *BlocksWindow();
// Frees the blocks window (a drafting window deactivating or closing).
void FreeBlocksWindow();
