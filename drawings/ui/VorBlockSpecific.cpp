/*
 * Shows the layers and blocks of a model as a tree of check boxes and turns the ticks into a list
 * of block models. AddModel makes one block model per node and files the model's objects into
 * them, a tick is copied into its block model as it changes, and FillModelList folds the unticked
 * ones into an ancestor and gives the list away. The nodes hold bare pointers into FModelList, so
 * the tree is cleared before the block models go. FModelList keeps parents before their children,
 * which the renaming in FillModelList relies on. After FillModelList the frame is empty until the
 * next AddModel.
 */
#include "VorBlockSpecific.h"

#include "core/Localization.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/ObjectList3D.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace drawings;

namespace {

QString BsTr(const char *Text)
{
    return TranslateText(Text);
}

// Looks the set up on each call, so Load and Save work on whichever set is active at that moment.
// An active set with a Specif must exist by then.
TCrDrawingParSpecif &BsSpecif()
{
    return *CreateDrawingsParams().ActiveSet()->Specif;
}

// A furniture block, or a draft block while draft blocks are read as blocks:
// a node of its own at any depth.
bool BsIsBlock(const TObject3D &Obj, bool DraftBlocks)
{
    return Obj.InheritsFrom(TFurnBlock::StaticClass())
        || (DraftBlocks && Obj.InheritsFrom(TDraftBlock::StaticClass()));
}

void BsSetSize(TBlockModel &Block, const TObject3D &Obj)
{
    const TVector3d s = Obj.GSize();
    Block.SetBlockSize(s.x, s.y, s.z);
}

} // namespace

TFrameBlockSpecific::TFrameBlockSpecific(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FrameBlockSpecific"));
    auto *top = new QVBoxLayout(this);
    CheckBoxModelBlock = new QCheckBox(BsTr("Выводить спецификацию по слоям и блокам"), this);
    CheckBoxModelBlock->setObjectName(QStringLiteral("CheckBoxModelBlock"));
    top->addWidget(CheckBoxModelBlock);
    CheckBoxHierarchyBlock = new QCheckBox(BsTr("Создавать список слоев и блоков"), this);
    CheckBoxHierarchyBlock->setObjectName(QStringLiteral("CheckBoxHierarchyBlock"));
    top->addWidget(CheckBoxHierarchyBlock);

    auto *sepRow = new QHBoxLayout;
    LabelSeparator = new QLabel(BsTr("Разделитель между уровнями вложения слоев и блоков"), this);
    LabelSeparator->setObjectName(QStringLiteral("LabelSeparator"));
    eSeparator = new QLineEdit(this);
    eSeparator->setObjectName(QStringLiteral("eSeparator"));
    // The limit holds for setText too: Load shows only the first character of a longer stored
    // separator, and Save then writes back that one character.
    eSeparator->setMaxLength(1);
    eSeparator->setFixedWidth(32);
    LabelSeparator->setBuddy(eSeparator);
    sepRow->addWidget(LabelSeparator);
    sepRow->addWidget(eSeparator);
    sepRow->addStretch(1);
    top->addLayout(sepRow);

    auto *btnRow = new QHBoxLayout;
    btnCheckAll = new QPushButton(BsTr("Выделить все"), this);
    btnCheckAll->setObjectName(QStringLiteral("btnCheckAll"));
    btnCheckAll->setToolTip(BsTr("Выделить все"));
    // Without this, Qt would make the button the default one of a surrounding dialog while it has
    // the focus, and Enter would press it.
    btnCheckAll->setAutoDefault(false);
    btnUnCheckAll = new QPushButton(BsTr("Снять все"), this);
    btnUnCheckAll->setObjectName(QStringLiteral("btnUnCheckAll"));
    btnUnCheckAll->setToolTip(BsTr("Снять выбор"));
    btnUnCheckAll->setAutoDefault(false);
    btnRow->addWidget(btnCheckAll);
    btnRow->addWidget(btnUnCheckAll);
    btnRow->addStretch(1);
    top->addLayout(btnRow);

    VTBlockModel = new QTreeWidget(this);
    VTBlockModel->setObjectName(QStringLiteral("VTBlockModel"));
    VTBlockModel->setColumnCount(1);
    VTBlockModel->setHeaderHidden(true);
    VTBlockModel->setUniformRowHeights(true);
    top->addWidget(VTBlockModel, 1);

    connect(CheckBoxModelBlock, &QCheckBox::toggled, this, [this] { CheckBoxModelBlockClick(); });
    connect(btnCheckAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(btnUnCheckAll, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(VTBlockModel, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Node) { NodeChanged(Node); });
    // The box starts unticked and has sent no toggled signal yet, so the dependent controls are
    // closed here by hand.
    CheckBoxModelBlockClick();
}

// FModelList is destroyed with the members, before the QWidget destructor deletes the child tree,
// so the nodes would otherwise outlive what they point to.
TFrameBlockSpecific::~TFrameBlockSpecific()
{
    // The nodes refer to the block models: take them down first.
    VTBlockModel->clear();
}

// The pointer travels as a quintptr in the node's user data. It is valid only while the block
// model lives, so a node must not be asked after its model is gone. A null node gives null.
TBlockModel *TFrameBlockSpecific::NodeModel(const QTreeWidgetItem *Node) const
{
    return Node ? reinterpret_cast<TBlockModel *>(Node->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// The item is returned without a tree, so filling it sends no itemChanged; the caller has to
// insert it, which also passes on its ownership.
QTreeWidgetItem *TFrameBlockSpecific::NewNode(TBlockModel *Block)
{
    auto *node = new QTreeWidgetItem;
    node->setText(0, Block->Name);
    node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(Block)));
    // A plain check box: the node's mark is its block's alone.
    node->setFlags((node->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    node->setCheckState(0, Block->Checked ? Qt::Checked : Qt::Unchecked);
    return node;
}

void TFrameBlockSpecific::NodeChanged(QTreeWidgetItem *Node)
{
    if (TBlockModel *b = NodeModel(Node))
        b->Checked = Node->checkState(0) == Qt::Checked;
}

// Appends the block model of List before those of the blocks inside it, which gives FModelList its
// parent-first order. Only blocks are looked for here: a layer becomes a node by being a layer
// only at the top level, in AddModel.
QTreeWidgetItem *TFrameBlockSpecific::AddSubtree(T3DObjectList &List, TBlockModel *Parent, bool DraftBlocks)
{
    FModelList.push_back(std::make_unique<TBlockModel>(List.Name(), Parent));
    // The raw pointer stays good while the recursion appends more entries, because the list may
    // move its owning pointers but not the block models themselves.
    TBlockModel *block = FModelList.back().get();
    QTreeWidgetItem *node = NewNode(block);
    for (int i = 0; i < List.Count(); ++i) {
        TObject3D *o = List[i];
        if (!o)
            continue;
        // A block that offers no list of its own cannot be descended into and is filed like a
        // plain object.
        if (BsIsBlock(*o, DraftBlocks) && o->AsList())
            node->addChild(AddSubtree(*o->AsList(), block, DraftBlocks));
        else
            block->Add(o);
    }
    BsSetSize(*block, List);
    return node;
}

void TFrameBlockSpecific::AddModel(T3DObjectList &Model)
{
    TDrawingMaker &maker = FMaker ? *FMaker : DrawingMaker();
    // The top entry takes the name of the maker's article, or the project's order name when the
    // maker has none.
    const QString topName = maker.FurnInfo() ? maker.FurnInfo()->Name() : CreateDrawingsParams().ProjectOrderName;
    VTBlockModel->clear();
    FModelList.clear();
    FModelList.push_back(std::make_unique<TBlockModel>(topName, nullptr));
    TBlockModel *root = FModelList.front().get();
    Load();

    const bool draftBlocks = DraftBlocksAsBlocks();
    // The former state is put back afterwards instead of plain false, so signals a caller had
    // already blocked stay blocked.
    const bool signalsWere = VTBlockModel->blockSignals(true);
    VTBlockModel->setUpdatesEnabled(false);
    QList<QTreeWidgetItem *> tops;
    for (int i = 0; i < Model.Count(); ++i) {
        TObject3D *o = Model[i];
        if (!o)
            continue;
        const bool node = (BsIsBlock(*o, draftBlocks) || o->InheritsFrom(TLayer3D::StaticClass())) && o->AsList();
        if (node)
            tops.append(AddSubtree(*o->AsList(), root, draftBlocks));
        else
            root->Add(o);
    }
    VTBlockModel->addTopLevelItems(tops);
    VTBlockModel->setUpdatesEnabled(true);
    VTBlockModel->blockSignals(signalsWere);

    // The top entry has no node, so the user cannot tick it, though SelectAll does set its mark.
    // FillModelList accepts it as a target whatever the mark says.
    root->Checked = false;
    BsSetSize(*root, Model);
}

void TFrameBlockSpecific::Load()
{
    const TCrDrawingParSpecif &sp = BsSpecif();
    CheckBoxModelBlock->setChecked(sp.ModelBlocksValue);
    CheckBoxHierarchyBlock->setChecked(sp.HierarchyBlock);
    eSeparator->setText(sp.SeparatorBlocks);
    // setChecked sends toggled only when the state changes, so this call covers a box that already
    // had the stored value.
    CheckBoxModelBlockClick();
}

void TFrameBlockSpecific::Save() const
{
    TCrDrawingParSpecif &sp = BsSpecif();
    sp.ModelBlocksValue = CheckBoxModelBlock->isChecked();
    sp.HierarchyBlock = CheckBoxHierarchyBlock->isChecked();
    sp.SeparatorBlocks = eSeparator->text();
}

void TFrameBlockSpecific::CheckBoxModelBlockClick()
{
    const bool on = CheckBoxModelBlock->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{VTBlockModel, eSeparator, LabelSeparator, btnCheckAll,
                                                       btnUnCheckAll, CheckBoxHierarchyBlock})
        w->setEnabled(on);
}

void TFrameBlockSpecific::SelectAll(bool Checked)
{
    // The block models are set directly, the top entry included, because the node changes below
    // are made with signals blocked and never reach NodeChanged.
    for (const auto &b : FModelList)
        b->Checked = Checked;
    const bool signalsWere = VTBlockModel->blockSignals(true);
    for (QTreeWidgetItemIterator it(VTBlockModel); *it; ++it)
        (*it)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
    VTBlockModel->blockSignals(signalsWere);
    VTBlockModel->viewport()->update();
}

void TFrameBlockSpecific::FillModelList(TBlockModelList &ModelList)
{
    // Parents come before their children, so a chain of unchecked blocks
    // ends at its nearest checked ancestor (or the top entry, which has no
    // parent).
    for (QTreeWidgetItemIterator it(VTBlockModel); *it; ++it) {
        TBlockModel *b = NodeModel(*it);
        if (!b || b->Checked)
            continue;
        // With A unticked under the top entry and B unticked inside A, both give their objects to
        // the top entry; with A ticked, B gives them to A. Unticked blocks below the top are
        // passed over as targets, so no objects land in a block that is itself being emptied.
        TBlockModel *target = b->Parent;
        while (target && !target->Checked && target->Parent)
            target = target->Parent;
        if (target)
            target->Add(*b);
        // Comes after Add, which still needs the contents of b. The emptied block model keeps its
        // place in the list, since blocks below it refer to it as their Parent.
        b->FreeModel();
    }

    // The list is the maker's for the whole program: a window shown again
    // refills it.
    VTBlockModel->clear();
    ModelList.clear();
    const size_t count = FModelList.size();
    for (auto &b : FModelList)
        ModelList.push_back(std::move(b));
    // Moving left null pointers behind; dropping them keeps BlockModels from handing those out.
    FModelList.clear();

    // Equal captions: the later entries' names are numbered from 2. A name
    // changed feeds the captions of the entry's descendants, which follow it.
    std::vector<QString> captions(count);
    // The captions are worked out once and refreshed only where a name changes, so the comparisons
    // below need not call Caption() for each pair.
    for (size_t n = 0; n < count; ++n)
        captions[n] = ModelList[n]->Caption();
    const auto below = [](const TBlockModel *Block, const TBlockModel *Ancestor) {
        for (const TBlockModel *a = Block; a; a = a->Parent)
            if (a == Ancestor)
                return true;
        return false;
    };
    for (size_t i = 0; i < count; ++i) {
        // Three entries with equal captions keep the first name and get " (2)" and " (3)" on the
        // next two. The count starts again at 2 for each i.
        int k = 2;
        for (size_t j = i + 1; j < count; ++j) {
            if (captions[j] != captions[i])
                continue;
            // The refresh below can start at j because descendants stand after their ancestor in
            // the list. It includes the renamed entry itself, as below() counts a block as its own
            // ancestor.
            TBlockModel *renamed = ModelList[j].get();
            renamed->Name += QStringLiteral(" (") + QString::number(k++) + QLatin1Char(')');
            for (size_t d = j; d < count; ++d)
                if (below(ModelList[d].get(), renamed))
                    captions[d] = ModelList[d]->Caption();
        }
    }
    Save();
}
