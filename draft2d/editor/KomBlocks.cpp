#include "draft2d/editor/KomBlocks.h"

#include "draft2d/editor/HETreeViev.h"

#include <QPushButton>

void CreateBlockFromSelection() {}
bool DestroyBlock(TOblBufer &, int, bool, bool) { return false; }
void DestroySelectedBlocks(TOblBufer &) {}
void ShowBlocksWindow(int) {}

TFormBlock::TFormBlock(QWidget *Owner, int Mode) : QWidget(Owner) { FComand = Mode; }
TFormBlock::~TFormBlock() = default;
void TFormBlock::Init(int Mode) { FComand = Mode; }
void TFormBlock::FindEl() {}
void TFormBlock::ChooseNode(QTreeWidgetItem *) {}
int TFormBlock::NodeImage(const QTreeWidgetItem *) { return -1; }
TElement *TFormBlock::NodeElement(const QTreeWidgetItem *) { return nullptr; }
void TFormBlock::closeEvent(QCloseEvent *Event) { QWidget::closeEvent(Event); }
void TFormBlock::keyPressEvent(QKeyEvent *Event) { QWidget::keyPressEvent(Event); }
void TFormBlock::changeEvent(QEvent *Event) { QWidget::changeEvent(Event); }
void TFormBlock::FillTree() {}
void TFormBlock::FormClose(bool) {}

TFormBlock *BlocksWindow() { return nullptr; }
void FreeBlocksWindow() {}
static TElement *KomBlocksLastPicked = nullptr;
void SetLastPickedElement(TElement *Element) { KomBlocksLastPicked = Element; }
TElement *LastPickedElement() { return KomBlocksLastPicked; }
