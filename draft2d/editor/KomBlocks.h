// Blocks of the drafting editor: a named block made from the highlighted
// elements of the current layer, blocks broken up again, and the blocks
// window that lists the blocks (or assemblies) of the current view per layer
// for picking them one by one, then selects them or breaks them up. The sheet
// frame block is never listed and never broken up.
#pragma once

#include <QWidget>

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

// The blocks window (one at a time; see BlocksWindow()).
class TFormBlock : public QWidget
{
public:
    // Node images: listed, chosen (mode 151), marked for breaking up.
    enum : int { ImgListed = 0, ImgChosen = 1, ImgMarked = 2 };

    TFormBlock(QWidget *Owner, int Mode);
    ~TFormBlock() override;

    void Init(int Mode);
    // The element picked last in the sheet: its node selected (message 1152).
    void FindEl();

    int Comand() const noexcept { return FComand; }
    int Kto() const noexcept { return FKto; }
    THETreeView *TreeEl() const noexcept { return FTreeEl; }
    QPushButton *Button1() const noexcept { return FButton1; }
    QPushButton *Button2() const noexcept { return FButton2; }
    // Chooses the node (a double click or Enter).
    void ChooseNode(QTreeWidgetItem *Node);
    // The image of a node (-1 for layer roots).
    static int NodeImage(const QTreeWidgetItem *Node);
    static TElement *NodeElement(const QTreeWidgetItem *Node);

protected:
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void FillTree();
    void FormClose(bool Ok);
    int FComand = 15;
    int FKto = 15;
    bool FDbl = false;
    int FIndexJrk = -1;
    bool FOk = false;
    QTreeWidgetItem *FNN = nullptr;
    THETreeView *FTreeEl = nullptr;
    QPushButton *FButton1 = nullptr;
    QPushButton *FButton2 = nullptr;
};

// The blocks window (null when none).
TFormBlock *BlocksWindow();
// Frees the blocks window (a drafting window deactivating or closing).
void FreeBlocksWindow();
// The element the drafting window picked last, read by the blocks window.
void SetLastPickedElement(TElement *Element);
TElement *LastPickedElement();
