/*
 * Packs highlighted elements into blocks, breaks blocks up into their pieces, and runs the tool
 * window in which blocks or assemblies are picked from a tree. The highlight flag of an element
 * links the two: choosing a node sets or clears it, and breaking up goes by the flags, not by the
 * nodes. Init fills the tree, selection and ChooseNode change highlights and node images, and
 * closing runs FormClose, which applies or takes back the marks and empties the tree. Nodes keep a
 * layer number and a path of indices instead of element pointers.
 */
#include "draft2d/editor/KomBlocks.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/HETreeViev.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStruct.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// CurrentLayers has priority, then the view of CurrentOblOkn; null when neither is set, so callers
// must test the result.
TOblWid *KomBlocksView()
{
    TDraftState &s = DraftState();
    if (s.CurrentLayers)
        return s.CurrentLayers;
    return s.CurrentOblOkn ? s.CurrentOblOkn->TekView() : nullptr;
}

TOblBufer *KomBlocksLayer()
{
    TDraftState &s = DraftState();
    // An index past the table and an empty slot are treated alike: both fall back to the buffer of
    // CurrentOblOkn.
    TOblBufer *b = s.TekNomSl < s.LayerTable.size() ? s.LayerTable[s.TekNomSl] : nullptr;
    if (!b && s.CurrentOblOkn)
        b = s.CurrentOblOkn->TekBufer();
    return b;
}

bool KomBlocksIsBlock(const TElement *E)
{
    return E && E->nom == ekBlock && !IsRamka(E);
}

// The window shows what the elements' highlights drew into its image.
void KomBlocksShow()
{
    if (TChild2D *w = CurrentChild2D())
        w->PaintBox()->update();
}

// Breaks up the highlighted blocks of List that hold elements and enters the
// others; only the elements List had at the start are visited (the pieces
// of a block broken up are appended behind them).
void KomBlocksDestroyIn(TOblBufer &List)
{
    // With A, B, C where B is highlighted and holds two pieces, breaking up B gives A, C, p1, p2
    // and count drops from 3 to 2: C is visited at index 1 and the loop stops before p1.
    int count = List.Count();
    int i = 0;
    while (i < count && i < List.Count()) {
        TElement *e = List.Items(i);
        TOblBufer *nested = KomBlocksIsBlock(e) ? e->NestedBufer() : nullptr;
        if (!nested) {
            ++i;
            continue;
        }
        if (e->jrk) {
            // DestroyBlock also returns true for an empty block, which it leaves in place. Without
            // the test for content, count would shrink with nothing removed and the last elements
            // would be missed.
            if (nested->Count() > 0 && DestroyBlock(List, i, false, true)) {
                // The next element has moved to this place.
                --count;
                continue;
            }
        } else {
            KomBlocksDestroyIn(*nested);
        }
        ++i;
    }
}

QIcon KomBlocksImage(int Image)
{
    // 0 listed (a hollow square), 1 chosen (filled blue), 2 marked for breaking up (a red cross).
    QPixmap p(16, 16);
    // A new pixmap has undefined content, so it is cleared before drawing.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (Image) {
    case TFormBlock::ImgListed:
        g.setPen(QPen(Qt::darkGray, 1.5));
        g.drawRect(QRectF(3, 3, 10, 10));
        break;
    case TFormBlock::ImgChosen:
        g.setPen(QPen(Qt::darkBlue, 1.5));
        g.setBrush(QColor(60, 110, 220));
        g.drawRect(QRectF(3, 3, 10, 10));
        break;
    default:
        g.setPen(QPen(QColor(200, 30, 30), 2.5));
        g.drawLine(QPointF(3, 3), QPointF(13, 13));
        g.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    }
    return QIcon(p);
}

// The QPointer turns null by itself when the window's Qt parent destroys it, so no dangling
// pointer is handed out.
QPointer<TFormBlock> &KomBlocksWindow()
{
    static QPointer<TFormBlock> w;
    return w;
}

// The item data of a node: its image (-1 for a layer root).
constexpr int KomBlocksImageRole = Qt::UserRole + 1;

} // namespace

// ---------------------------------------------------------------------------

void CreateBlockFromSelection()
{
    TOblBufer *layer = KomBlocksLayer();
    if (!layer)
        return;
    // The name offered is the layer's block count plus one: with 2 blocks counted it is "3". An
    // emptied input falls back to it as well.
    const QString proposed = QString::number(layer->CountElems()[ekBlock - 1] + 1);
    QString name = proposed;
    // Cancelling leaves here, before an undo step is opened or the layer changed.
    if (!TDialogs::InputQuery(TranslateText("Создание блока"), TranslateText("Введите имя блока"), name))
        return;
    if (name.isEmpty())
        name = proposed;
    TDraftState &s = DraftState();
    TOtkat *undo = CurrentUndoList();
    if (undo)
        undo->Open();
    TBlock *block = nullptr;
    {
        // The block is drawn once it is filled.
        TDraftValueScope<bool> off(s.DrawOff, true);
        TDraftValueScope<TOblBufer *> target(s.OutBufer, s.OutBufer);
        block = AddBlock(*layer, name, false);
        // AddBlock has put the new block last, so the loop stops short of it and the block is not
        // written into itself.
        const int end = layer->Count() - 1;
        for (int i = 0; i < end; ++i) {
            const TElement *e = layer->Items(i);
            if (!e->jrk)
                continue;
            block->Structur.Wrobl(*e);
            // The piece just added is unhighlighted, while the original keeps its flag:
            // DeleteMarkedElems finds the originals by it afterwards.
            if (block->Structur.Count() > 0)
                block->Structur.Items(block->Structur.Count() - 1)->Zaswet(false);
        }
    }
    DeleteMarkedElems(*layer);
    // Taken only now because the deletion moves the block down. With 5 elements, 2 of them
    // highlighted, the block was added at index 5 and ends up at 3.
    const int at = layer->Count() - 1;
    if (undo)
        undo->SetAdres(at, at, layer);
    if (!s.DrawOff)
        block->Draw();
    ClearSelBufer();
    KomBlocksShow();
}

bool DestroyBlock(TOblBufer &Buffer, int Index, bool Ask, bool Undo)
{
    if (Index < 0 || Index >= Buffer.Count())
        return false;
    TElement *e = Buffer.Items(Index);
    if (!KomBlocksIsBlock(e))
        return false;
    if (Ask) {
        // Shows the user which block is meant; the highlight is taken off again after either
        // answer.
        Buffer.Zaswet(Index, true);
        KomBlocksShow();
        TDialogs::MessageID = QStringLiteral("Destroy_block_2d");
        const bool yes =
            TDialogs2D::MsgDlgQuestCheck(TranslateFormat("Разрушить блок \"%s\"?", e->BlockName()));
        TDialogs::MessageID.clear();
        Buffer.Zaswet(Index, false);
        KomBlocksShow();
        if (!yes)
            return false;
    }
    // The pieces are taken from a copy, since the block itself is freed before they are appended.
    // The nested buffer belongs to the copy, which must therefore live until the loop is done.
    std::unique_ptr<TElement> copy;
    e->Copy(copy);
    TOblBufer *nested = copy ? copy->NestedBufer() : nullptr;
    if (!nested || nested->Count() == 0)
        return true;
    TDraftState &s = DraftState();
    // Opened after the early returns, so a declined question or an empty block opens no undo step.
    TOtkat *undo = Undo ? CurrentUndoList() : nullptr;
    if (undo)
        undo->Open();
    {
        TDraftValueScope<bool> quiet(s.QuietMode, true);
        // Not handed to an undo step: the caller's to free.
        std::unique_ptr<TElement> gone = Buffer.Delete(Index);
    }
    // Counted after the deletion, so this is the index of the first piece. A buffer of 4 losing a
    // block of 3 pieces has 3 left; the pieces take 3 to 5, the range given to the undo step.
    const int first = Buffer.Count();
    for (int i = 0; i < nested->Count(); ++i) {
        Buffer.Wrobl(*nested->Items(i));
        if (Buffer.Count() > first + i) {
            TElement *piece = Buffer.Items(Buffer.Count() - 1);
            {
                // The highlight goes off without drawing, so the piece is drawn just once, in its
                // plain look.
                TDraftValueScope<bool> off(s.DrawOff, true);
                piece->Zaswet(false);
            }
            if (!s.DrawOff)
                piece->Draw();
        }
    }
    if (undo) {
        undo->SetAdres(first, Buffer.Count() - 1, &Buffer);
        // Blocks broken up together are undone together.
        if (!Ask)
            undo->AddCount();
    }
    KomBlocksShow();
    return true;
}

void DestroySelectedBlocks(TOblBufer &List)
{
    // Moves the group count on once for the whole call; the single steps below then join one undo
    // group.
    if (TOtkat *undo = CurrentUndoList())
        ++undo->CountOtkat;
    KomBlocksDestroyIn(List);
    if (TChild2D *w = CurrentChild2D())
        w->DrawingState().Valid = false;
}

void ShowBlocksWindow(int Mode)
{
    QPointer<TFormBlock> &w = KomBlocksWindow();
    TChild2D *child = CurrentChild2D();
    QWidget *main = child ? child->window() : QApplication::activeWindow();
    if (main == w)
        main = nullptr;
    if (w)
        w->Init(Mode);
    else
        w = new TFormBlock(main, Mode);
    // At the right edge of the document area, level with its top.
    QMdiArea *area = nullptr;
    // Climbs from the document window until a QMdiArea is met; without one the window stays where
    // the system puts it.
    for (QWidget *p = child ? child->parentWidget() : nullptr; p && !area; p = p->parentWidget())
        area = qobject_cast<QMdiArea *>(p);
    // Shown before it is moved, because the frame's width is known only once the window has been
    // shown. With the area's right edge at 1600 and a frame 270 wide, the window goes to 1330.
    w->show();
    if (area) {
        const QPoint topRight = area->viewport()->mapToGlobal(QPoint(area->viewport()->width(), 0));
        w->move(topRight.x() - w->frameGeometry().width(), topRight.y());
    }
    w->raise();
}

TFormBlock *BlocksWindow()
{
    return KomBlocksWindow().data();
}

void FreeBlocksWindow()
{
    // Deleting does not run FormClose: marks are neither applied nor taken back, and the command
    // is not finished.
    QPointer<TFormBlock> &w = KomBlocksWindow();
    delete w.data();
    w = nullptr;
}

// ---------------------------------------------------------------------------

TFormBlock::TFormBlock(QWidget *Owner, int Mode) : QWidget(Owner, Qt::Tool)
{
    // Closing just hides the window, so ShowBlocksWindow can use it again through Init.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    FTreeEl = new THETreeView(this);
    // NodeElement compares a node's text with the block's name, so a text edited in place would
    // cut the node off from its element.
    FTreeEl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTreeEl->setExpandsOnDoubleClick(false);
    // Keys arrive at the tree and mouse presses at its viewport, so the filter has to sit on both.
    FTreeEl->installEventFilter(this);
    FTreeEl->viewport()->installEventFilter(this);
    layout->addWidget(FTreeEl, 1);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    FButton1 = new QPushButton(TranslateText("ОК"), panel);
    FButton2 = new QPushButton(TranslateText("Отмена"), panel);
    row->addWidget(FButton1);
    row->addWidget(FButton2);
    layout->addWidget(panel);
    connect(FButton1, &QPushButton::clicked, this, [this] {
        // Must be set before close(), which runs closeEvent at once and reads it there.
        FOk = true;
        close();
    });
    connect(FButton2, &QPushButton::clicked, this, [this] { close(); });
    connect(FTreeEl, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Item, int) {
        // FNN is the node under the last mouse press, recorded by eventFilter; a double click
        // counts only if it hits that node and it is the current one.
        if (Item && Item == FNN && Item == FTreeEl->currentItem())
            ChooseNode(Item);
    });
    connect(FTreeEl, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *Current, QTreeWidgetItem *) { SelectionChanged(Current); });
    connect(FTreeEl, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *Item) {
        // Opens a collapsed node again at once, so the tree stays fully unfolded while FDbl is
        // set.
        if (FDbl)
            Item->setExpanded(true);
    });
    resize(260, 420);
    Init(Mode);
}

TFormBlock::~TFormBlock()
{
    // Events of the tree as it goes are not the window's any more.
    FDbl = false;
    FTreeEl->removeEventFilter(this);
    FTreeEl->viewport()->removeEventFilter(this);
    // The tree is a child widget and is freed by the QWidget destructor, after this class's
    // members are gone; a signal arriving then would reach dead state.
    disconnect(FTreeEl, nullptr, this, nullptr);
}

void TFormBlock::Init(int Mode)
{
    // Comes first, as taking back the preview needs the old node and its entry in FRefs, both
    // dropped by FillTree.
    RemovePreview();
    FComand = Mode;
    // What is listed, as opposed to what is done: 15 and 151 both list blocks, 30 lists
    // assemblies.
    FKto = Mode == 151 ? 15 : Mode;
    FNN = nullptr;
    FDbl = false;
    FOk = false;
    // Breaking up goes by the highlights, so one left over from earlier would take its block along
    // unasked. Mode 151 keeps what is already selected.
    if (Mode != 151) {
        UnhighlightView();
        ClearSelBufer();
        KomBlocksShow();
    }
    switch (Mode) {
    case 30:
        setWindowTitle(TranslateText("Разрушение сборок"));
        break;
    case 151:
        setWindowTitle(TranslateText("Выделение блоков"));
        break;
    default:
        setWindowTitle(TranslateText("Разрушение блоков"));
        break;
    }
    if (Mode == 151) {
        FButton1->hide();
        FButton2->setText(QStringLiteral("OK"));
    } else {
        FButton1->show();
        FButton2->setText(TranslateText("Отмена"));
    }
    FillTree();
}

void TFormBlock::FillTree()
{
    FDbl = false;
    // The keys are node addresses, which new nodes may get again, so the entries must go together
    // with the nodes.
    FRefs.clear();
    FTreeEl->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(FTreeEl);
        FTreeEl->clear();
    }
    FPreview = nullptr;
    TOblWid *view = KomBlocksView();
    // Layer 0 is not listed. The number is stored in the node's reference as it is, so NodeElement
    // can use it directly.
    for (int l = 1; view && l < view->Count(); ++l) {
        TOblBufer *layer = view->Items(l);
        if (layer->Count() == 0)
            continue;
        auto *root = new QTreeWidgetItem(QStringList{TranslateText("Слой") + QLatin1Char('-') + layer->ImjS});
        root->setData(0, KomBlocksImageRole, -1);
        FTreeEl->addTopLevelItem(root);
        AddNodes(*layer, root, TNodeRef{l, {}});
        // Deleting an item also takes it out of the tree, so layers with nothing to list do not
        // appear.
        if (root->childCount() == 0)
            delete root;
    }
    FTreeEl->expandAll();
    FTreeEl->setUpdatesEnabled(true);
    if (FTreeEl->topLevelItemCount() > 0)
        FTreeEl->setCurrentItem(FTreeEl->topLevelItem(0));
    FDbl = true;
}

void TFormBlock::AddNodes(TOblBufer &Buffer, QTreeWidgetItem *Parent, const TNodeRef &Where)
{
    for (int i = 0; i < Buffer.Count(); ++i) {
        TElement *e = Buffer.Items(i);
        TNodeRef ref = Where;
        // The path grows by one index per depth: a block at 0 inside the block at 4 of layer 2
        // gets layer 2 and path 4, 0.
        ref.Path.push_back(i);
        if (KomBlocksIsBlock(e)) {
            TOblBufer *nested = e->NestedBufer();
            if (FKto == 15) {
                QTreeWidgetItem *node = AddNode(Parent, e->BlockName(), ref);
                if (nested)
                    AddNodes(*nested, node, ref);
            } else if (nested) {
                // When assemblies are listed, a block gets no node of its own: what is found in it
                // hangs on the same parent, but the path still holds the block's index.
                AddNodes(*nested, Parent, ref);
            }
        } else if (e->nom == ekSborkaM && FKto == 30) {
            AddNode(Parent, e->BlockName(), ref);
        }
    }
}

QTreeWidgetItem *TFormBlock::AddNode(QTreeWidgetItem *Parent, const QString &Text, const TNodeRef &Ref)
{
    auto *node = new QTreeWidgetItem(Parent, QStringList{Text});
    FRefs[node] = Ref;
    SetImage(node, ImgListed);
    return node;
}

int TFormBlock::NodeImage(const QTreeWidgetItem *Node)
{
    if (!Node)
        return -1;
    const QVariant v = Node->data(0, KomBlocksImageRole);
    return v.isValid() ? v.toInt() : -1;
}

void TFormBlock::SetImage(QTreeWidgetItem *Node, int Image)
{
    Node->setData(0, KomBlocksImageRole, Image);
    Node->setIcon(0, Image >= 0 ? KomBlocksImage(Image) : QIcon());
}

TElement *TFormBlock::NodeElement(const QTreeWidgetItem *Node, TOblBufer **Buffer, int *Index) const
{
    // Found again by its place each time: the sheet may have changed meanwhile.
    auto it = FRefs.find(Node);
    TOblWid *view = KomBlocksView();
    if (it == FRefs.end() || !view || it->second.Layer >= view->Count() || it->second.Path.empty())
        return nullptr;
    TOblBufer *buffer = view->Items(it->second.Layer);
    TElement *e = nullptr;
    const std::vector<int> &path = it->second.Path;
    for (size_t k = 0; k < path.size(); ++k) {
        if (!buffer || path[k] >= buffer->Count())
            return nullptr;
        e = buffer->Items(path[k]);
        // Goes down only while indices remain, so that buffer ends as the one that holds the
        // element itself.
        if (k + 1 < path.size())
            buffer = e->NestedBufer();
    }
    // After a change another element may stand at this place; kind and name must still fit the
    // node, or it counts as gone.
    if (!e || (e->nom != ekBlock && e->nom != ekSborkaM) || e->BlockName() != Node->text(0))
        return nullptr;
    if (Buffer)
        *Buffer = buffer;
    if (Index)
        *Index = path.back();
    return e;
}

void TFormBlock::Highlight(QTreeWidgetItem *Node, bool On)
{
    TOblBufer *buffer = nullptr;
    int index = 0;
    if (NodeElement(Node, &buffer, &index)) {
        buffer->Zaswet(index, On);
        KomBlocksShow();
    }
}

void TFormBlock::RemovePreview()
{
    if (FPreview)
        Highlight(FPreview, false);
    FPreview = nullptr;
}

void TFormBlock::SelectionChanged(QTreeWidgetItem *Current)
{
    if (FQuietSelection)
        return;
    RemovePreview();
    // Chosen and marked nodes are not previewed, since their highlight is meant to stay and
    // RemovePreview would take it away.
    if (Current && NodeImage(Current) == ImgListed) {
        Highlight(Current, true);
        FPreview = Current;
    }
}

void TFormBlock::ChooseNode(QTreeWidgetItem *Node)
{
    if (!Node || !Node->parent() || Node != FTreeEl->currentItem())
        return;
    const int image = NodeImage(Node);
    if (image == ImgListed || image == ImgMarked) {
        if (FComand == 151) {
            SetImage(Node, ImgChosen);
        } else {
            // For modes 15 and 30: a listed node becomes marked with its highlight on, a marked
            // one returns to listed with it off.
            Highlight(Node, true);
            if (image == ImgMarked) {
                SetImage(Node, ImgListed);
                Highlight(Node, false);
            } else {
                SetImage(Node, ImgMarked);
            }
        }
    } else if (image == ImgChosen) {
        // Once a node is given up, the blocks around it are no longer chosen as a whole, so their
        // images go back too, up to but without the layer root.
        for (QTreeWidgetItem *n = Node; n && n->parent(); n = n->parent())
            SetImage(n, ImgListed);
    }
    if (FComand == 151) {
        const int now = NodeImage(Node);
        // Only this node's element has its highlight set here; the nodes below take over the image
        // alone.
        Highlight(Node, now != ImgListed);
        std::vector<QTreeWidgetItem *> pending{Node};
        while (!pending.empty()) {
            QTreeWidgetItem *n = pending.back();
            pending.pop_back();
            for (int i = 0; i < n->childCount(); ++i) {
                QTreeWidgetItem *c = n->child(i);
                if (NodeImage(c) >= 0)
                    SetImage(c, now);
                pending.push_back(c);
            }
        }
    }
    // The element stays as chosen: no preview to take back.
    FPreview = nullptr;
}

void TFormBlock::FindEl(const TElement *Picked)
{
    RemovePreview();
    if (!Picked)
        return;
    // Searched depth first from the top of the tree, hence the pushing in reverse. The first node
    // that resolves to the picked element ends the search.
    std::vector<QTreeWidgetItem *> pending;
    for (int i = FTreeEl->topLevelItemCount() - 1; i >= 0; --i)
        pending.push_back(FTreeEl->topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem *n = pending.back();
        pending.pop_back();
        if (n->parent() && NodeElement(n) == Picked) {
            {
                // Selecting the node previews nothing: the pick decides.
                FQuietSelection = true;
                // Without the flag, SelectionChanged would preview the node and change the
                // highlight of the very element picked.
                FTreeEl->setCurrentItem(n);
                FQuietSelection = false;
            }
            SetImage(n, Picked->jrk ? ImgListed : ImgChosen);
            FPreview = nullptr;
            return;
        }
        for (int i = n->childCount() - 1; i >= 0; --i)
            pending.push_back(n->child(i));
    }
}

bool TFormBlock::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FTreeEl && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            FNN = FTreeEl->currentItem();
            ChooseNode(FNN);
            // Reported as handled, so the tree does not act on Enter itself.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    // Only noted here, and the event goes on to the tree. A press on empty space gives null, which
    // no double-clicked item matches.
    if (Watched == FTreeEl->viewport() &&
        (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick))
        FNN = FTreeEl->itemAt(static_cast<QMouseEvent *>(Event)->position().toPoint());
    return QWidget::eventFilter(Watched, Event);
}

void TFormBlock::keyPressEvent(QKeyEvent *Event)
{
    // Catches Esc while the focus is not on the tree, for instance on a button.
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TFormBlock::changeEvent(QEvent *Event)
{
    // A preview lasts only while the window is active; otherwise it would stay on the sheet
    // looking like a real selection.
    if (Event->type() == QEvent::ActivationChange && !isActiveWindow())
        RemovePreview();
    QWidget::changeEvent(Event);
}

void TFormBlock::closeEvent(QCloseEvent *Event)
{
    FormClose(FOk);
    // Reset because the window is used again: closing it by Esc or the title bar must count as a
    // cancel.
    FOk = false;
    QWidget::closeEvent(Event);
}

void TFormBlock::FormClose(bool Ok)
{
    // Must come before the breaking up, or a block that was merely previewed would still be
    // highlighted and be broken up with the marked ones.
    RemovePreview();
    std::vector<QTreeWidgetItem *> marked;
    std::vector<QTreeWidgetItem *> pending;
    for (int i = 0; i < FTreeEl->topLevelItemCount(); ++i)
        pending.push_back(FTreeEl->topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem *n = pending.back();
        pending.pop_back();
        if (NodeImage(n) == ImgMarked)
            marked.push_back(n);
        for (int i = 0; i < n->childCount(); ++i)
            pending.push_back(n->child(i));
    }
    // Mode 151 needs nothing here, as its highlights were set while choosing. A confirmed mode 30
    // also leaves its highlights standing.
    if (FComand == 15 || FComand == 30) {
        if (!Ok) {
            for (QTreeWidgetItem *n : marked)
                Highlight(n, false);
        } else if (FComand == 15 && !marked.empty()) {
            // Every layer listed, as one undo group.
            std::vector<int> layers;
            for (QTreeWidgetItem *n : marked) {
                auto it = FRefs.find(n);
                // Each layer is entered once, since one pass handles all its highlighted blocks:
                // marks on layers 2, 2 and 5 give the list 2, 5.
                if (it != FRefs.end() && std::find(layers.begin(), layers.end(), it->second.Layer) == layers.end())
                    layers.push_back(it->second.Layer);
            }
            TOblWid *view = KomBlocksView();
            if (TOtkat *undo = CurrentUndoList())
                ++undo->CountOtkat;
            for (int l : layers)
                if (view && l < view->Count())
                    KomBlocksDestroyIn(*view->Items(l));
            if (TChild2D *w = CurrentChild2D())
                w->DrawingState().Valid = false;
            KomBlocksShow();
        }
    }
    // Nodes of elements that may go now are of no use.
    FRefs.clear();
    {
        // Signals are blocked so that emptying the tree does not call SelectionChanged for nodes
        // being deleted.
        const QSignalBlocker quiet(FTreeEl);
        FTreeEl->clear();
    }
    if (CurrentChild2D())
        if (TcmCommand *c = CurrentCommand())
            c->SetCmdFinish(true);
    RefreshHost();
}
