/*
 * Lets the user pick a parametric fastener, a fitting file, a fragment or a scheme from the
 * library tree, and edit the parametric base on the way. RunSelector runs the window and copies
 * its choice out on OK. Inside, a tab change or an edit of the base goes through UpdateContent:
 * the parametric section is rebuilt, ChangeEvent makes CacheChanged reset TFastTreeModel, and
 * SelectActiveFile looks for FActiveFile again. SelectionChanged then updates the choice, the
 * buttons and the preview. The model holds bare pointers to cache nodes, so it must be reset
 * whenever those nodes are rebuilt.
 */
#include "tools/FormFastenerSelector.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/ui/MessageDialogs.h"
#include "editing/Control3D.h"
#include "editing/DoorFrameServices.h"
#include "furniture/FurnArticles.h"
#include "furniture/Fasteners.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"
#include "tools/FastTreeImages.h"
#include "tools/FormFastenerEditor.h"
#include "tools/FormParamFastEditors.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <unordered_map>

namespace FormFastenerSelector {

namespace {

// Remembered for the program's run.
QString LastFile;
// RunSelector sets this together with LastFile when the window is accepted, so the two fit each
// other. LastPreview is kept by the destructor instead, after Cancel as well.
TViewGroupType LastTab = vgtParams;
bool LastPreview = false;

// The window's node in the settings (a name without the namespace, which
// an element name could not hold).
const QByteArray SettingsKey = QByteArrayLiteral("TFrmFastenerSelector");

// In the order of TViewGroupType: the constructor adds the tabs from this array, and tab indexes
// are cast to that enum.
const char *const TabCaptions[4] = {"Параметрические", "Произвольные", "Фрагменты", "Схемы крепежа"};

// The "Создать" items: caption and the kind of group each makes.
const struct {
    const char *Caption;
    TParamFastType Type;
} NewGroupItems[] = {
    {"Шканты", pftPin},           {"Уголки", pftLCorner},        {"Евровинты", pftScrew},
    {"Полкодержатели", pftShelfPin}, {"Петли", pftHinge},        {"Петли 180 градусов", pftHinge180},
    {"Сквозные отверстия", pftHole}, {"Глухие отверстия", pftBlindHole}, {"Стяжки", pftMiniFix},
    {"Двойные стяжки", pftDblMiniFix}, {"Ручки-кнопки", pftKnobHandle}, {"Ручки-скобы", pftCabHandle},
    {"Группу схем", pftJoint},
};

TParamFastFilter Without(TParamFastFilter Filter, TParamFastType Type)
{
    return Filter.Exclude(Type);
}

} // namespace

// ---------------------------------------------------------------------------
// The rules of the window, apart from it

TFastFilter CompleteFastFilter(TFastFilter Filter)
{
    // Either of the two placements brings in the other: a filter of fdmBox alone comes back with
    // fdmParallelFaces too.
    if (Filter.Contains(fdmParallelFaces) || Filter.Contains(fdmBox))
        return Filter.Include(fdmParallelFaces).Include(fdmBox);
    return Filter;
}

// Decides which tabs are shown and which one opens. The rules run in order, and a later one may
// override an earlier choice. With an empty Filter, a ParamFilter of pftJoint alone and no active
// model file, Active goes to vgtParams, then to vgtFiles; both are hidden by then, and the last
// step moves it to vgtSchemes.
TSelectorTabs SelectorTabs(TFastFilter Filter, TParamFastFilter ParamFilter, const QString &ActiveFile,
                           TViewGroupType Remembered)
{
    TSelectorTabs t;
    t.Active = Remembered;
    // Only a model file's extension chooses a file tab: a parametric path may
    // hold a point ("Евровинты\7.5x50").
    static const QRegularExpression modelExt(QStringLiteral("\\.f[^.\\\\/]*3d$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = modelExt.match(ActiveFile);
    const bool byFile = m.hasMatch();
    // For "a.fr3d" the match is ".fr3d", which means the fragments tab; another extension of the
    // pattern, such as ".f3d", means the files tab.
    if (byFile)
        t.Active = m.captured().compare(QStringLiteral(".fr3d"), Qt::CaseInsensitive) == 0 ? vgtFragments : vgtFiles;
    if (Filter.IsEmpty()) {
        t.Active = vgtParams;
        t.Visible[vgtFiles] = t.Visible[vgtFragments] = false;
    }
    if (Without(ParamFilter, pftJoint).IsEmpty()) {
        // The tab the active file names stays.
        if (!byFile)
            t.Active = vgtFiles;
        t.Visible[vgtParams] = false;
        if (Filter.Exclude(fdmJoint).IsEmpty())
            t.Visible[vgtFiles] = t.Visible[vgtFragments] = false;
    }
    t.Visible[vgtSchemes] = ParamFilter.Contains(pftJoint);
    // Reached when the chosen tab is hidden. The loop runs to its end, so the last visible tab
    // wins; with none visible Active stays as it was.
    if (!t.Visible[t.Active])
        for (int i = 0; i < 4; ++i)
            if (t.Visible[i])
                t.Active = TViewGroupType(i);
    return t;
}

QString ProposeGroupName(const TParamFastDB &DB, TParamFastType Type)
{
    const char *base;
    switch (Type) {
    case pftScrew: base = "Евровинты"; break;
    case pftMiniFix: base = "Стяжки"; break;
    case pftPin: base = "Шканты"; break;
    case pftHinge: base = "Петли"; break;
    case pftHole: base = "Сквозные отверстия"; break;
    case pftBlindHole: base = "Глухие отверстия"; break;
    case pftLCorner: base = "Уголки"; break;
    case pftShelfPin: base = "Полкодержатели"; break;
    case pftDblMiniFix: base = "Двойные стяжки"; break;
    case pftKnobHandle: base = "Ручки-кнопки"; break;
    case pftCabHandle: base = "Ручки-скобы"; break;
    case pftJoint: base = "Схемы"; break;
    case pftBox: base = "Секции"; break;
    default: base = "Крепеж"; break;
    }
    const QString name = TranslateText(base);
    // The bare name is tried first, then numbers from 1: if "Шканты" and "Шканты1" exist, the
    // proposal is "Шканты2".
    QString result = name;
    for (int i = 1; DB.FindGroup(result); ++i)
        result = name + QString::number(i);
    return result;
}

int NaturalCompare(const QString &A, const QString &B)
{
    // The interface language's order, digit runs as numbers, case ignored.
    // Made once: the window is used from the interface thread only.
    static const QCollator collator = [] {
        // Numeric mode puts "7x50" before "10x50", where a plain text comparison would do the
        // reverse.
        QCollator c(LanguageLocale());
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int r = collator.compare(A, B);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

bool FastTreeLess(const TCacheFast *A, const TCacheFast *B)
{
    // Nodes with children come before leaves, whatever their names. Nodes with equal names compare
    // as neither less, and the stable sort in Children keeps their cache order.
    const bool dirA = dynamic_cast<const TCacheFastDir *>(A) != nullptr;
    const bool dirB = dynamic_cast<const TCacheFastDir *>(B) != nullptr;
    if (dirA != dirB)
        return dirA;
    return NaturalCompare(A->Name, B->Name) < 0;
}

// ---------------------------------------------------------------------------
// The tree's model: one level of a node is read and sorted when first asked.

class TFastTreeModel : public QAbstractItemModel
{
public:
    // Must run after nodes under the shown root were rebuilt, since both maps are keyed by node
    // addresses and the view's indexes carry them too. The reset makes the view drop its old
    // indexes; Children then lists each level anew on demand.
    void SetRoot(TCacheFastDir *Root, TFastFilter Filter, TParamFastFilter ParamFilter, bool HideEmptyDirs)
    {
        beginResetModel();
        FRoot = Root;
        FFilter = Filter;
        FParamFilter = ParamFilter;
        FHideEmptyDirs = HideEmptyDirs;
        FChildren.clear();
        FParent.clear();
        endResetModel();
    }

    TCacheFast *Item(const QModelIndex &Index) const { return static_cast<TCacheFast *>(Index.internalPointer()); }

    QModelIndex index(int Row, int Column, const QModelIndex &Parent) const override
    {
        // An invalid Parent stands for the root, which has no index of its own. A leaf fails the
        // cast and so has no rows.
        TCacheFastDir *dir = Parent.isValid() ? dynamic_cast<TCacheFastDir *>(Item(Parent)) : FRoot;
        if (!dir || Column != 0)
            return {};
        const std::vector<TCacheFast *> &c = Children(dir);
        return Row >= 0 && Row < int(c.size()) ? createIndex(Row, 0, c[Row]) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex &Index) const override
    {
        if (!Index.isValid())
            return {};
        const auto p = FParent.find(Item(Index));
        if (p == FParent.end() || p->second == FRoot)
            return {};
        // The parent's row is its place among its own siblings, so the lookup goes one level
        // higher. The entry exists, as the parent's level was listed before an index below it
        // could be made.
        TCacheFastDir *grand = FParent.at(p->second);
        const std::vector<TCacheFast *> &c = Children(grand);
        const auto it = std::find(c.begin(), c.end(), p->second);
        return createIndex(int(it - c.begin()), 0, p->second);
    }
    int rowCount(const QModelIndex &Parent) const override
    {
        TCacheFastDir *dir = Parent.isValid() ? dynamic_cast<TCacheFastDir *>(Item(Parent)) : FRoot;
        return dir ? int(Children(dir).size()) : 0;
    }
    int columnCount(const QModelIndex &) const override { return 1; }
    // With FHideEmptyDirs unset every directory reports children, and an empty one merely opens to
    // nothing. With it set the children are read if need be, and a directory with no visible ones
    // loses its expander but not its row.
    bool hasChildren(const QModelIndex &Parent) const override
    {
        if (!Parent.isValid())
            return FRoot != nullptr;
        auto *dir = dynamic_cast<TCacheFastDir *>(Item(Parent));
        if (!dir)
            return false;
        // A folder not read yet shows its expander; reading waits for the user.
        if (!FHideEmptyDirs && !dir->Loaded())
            return true;
        return !Children(dir).empty() || !FHideEmptyDirs;
    }
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        if (!Index.isValid())
            return {};
        if (Role == Qt::DisplayRole)
            return Item(Index)->Name;
        if (Role == Qt::DecorationRole) {
            bool ext = false;
            const int image = FastTreeImageIndex(Item(Index), ext);
            return FastTreeIcon(image, ext);
        }
        return {};
    }

private:
    // Gives the visible children of Dir in display order, worked out once per SetRoot. Dir->List()
    // may read the disk, so a level should be asked for only when it is needed. FParent is filled
    // in the same pass, so a node's parent is known before its index can exist.
    const std::vector<TCacheFast *> &Children(TCacheFastDir *Dir) const
    {
        auto it = FChildren.find(Dir);
        if (it != FChildren.end())
            return it->second;
        // One pass over the children (what GetVisibleItem gives one by one).
        std::vector<TCacheFast *> c;
        for (const auto &child : Dir->List())
            if (TCacheFastDir::IsVisible(child.get(), FFilter, FParamFilter)) {
                c.push_back(child.get());
                FParent[child.get()] = Dir;
            }
        std::stable_sort(c.begin(), c.end(), FastTreeLess);
        return FChildren.emplace(Dir, std::move(c)).first->second;
    }

    TCacheFastDir *FRoot = nullptr;
    TFastFilter FFilter;
    TParamFastFilter FParamFilter;
    bool FHideEmptyDirs = false;
    // Mutable because Qt's const queries fill both maps on demand. References returned by Children
    // stay valid while other levels are added, since an unordered_map does not move its elements;
    // SetRoot ends them.
    mutable std::unordered_map<TCacheFastDir *, std::vector<TCacheFast *>> FChildren;
    mutable std::unordered_map<TCacheFast *, TCacheFastDir *> FParent;
};

// ---------------------------------------------------------------------------
// TFrmFastenerSelector

TFrmFastenerSelector::TFrmFastenerSelector(TFastenerCache *CacheFastDir, TFastFilter Filter,
                                           TParamFastFilter ParamFilter, const QString &ActiveFile, QWidget *Parent)
    : QDialog(Parent), FCacheFastDir(CacheFastDir), FFilter(CompleteFastFilter(Filter)), FParamFilter(ParamFilter),
      FModel(std::make_unique<TFastTreeModel>())
{
    setObjectName(QStringLiteral("FrmFastenerSelector"));
    setWindowTitle(TranslateText("Выбор фурнитуры, фрагментов и схем"));
    setMinimumSize(300, 400);
    resize(650, 462);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto *layout = new QVBoxLayout(this);
    auto *toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FParams = toolbar->addAction(TranslateText("Параметры"));
    FParams->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    FNewMenu = new QMenu(this);
    for (const auto &item : NewGroupItems) {
        QAction *a = FNewMenu->addAction(TranslateText(item.Caption));
        a->setData(int(item.Type));
        a->setVisible(ParamFilter.Contains(item.Type));
        connect(a, &QAction::triggered, this, [this, t = item.Type] { NewGroup(t); });
    }
    // Each opening shows the kinds of the current tab.
    connect(FNewMenu, &QMenu::aboutToShow, this, [this] {
        const TParamFastFilter f = CurrentParamFilter();
        for (QAction *a : FNewMenu->actions())
            a->setVisible(f.Contains(TParamFastType(a->data().toInt())));
    });
    FNew = toolbar->addAction(TranslateText("Создать"));
    FNew->setMenu(FNewMenu);
    if (auto *b = qobject_cast<QToolButton *>(toolbar->widgetForAction(FNew)))
        b->setPopupMode(QToolButton::InstantPopup);
    FRename = toolbar->addAction(TranslateText("Переименовать"));
    FRename->setShortcut(QKeySequence(Qt::Key_F2));
    FDelete = toolbar->addAction(TranslateText("Удалить"));
    FDelete->setToolTip(TranslateText("Удалить группу"));
    FDelete->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    toolbar->addSeparator();
    FImport = toolbar->addAction(TranslateText("Импорт"));
    FImport->setToolTip(TranslateText("Добавить фурнитуру из файла"));
    FExport = toolbar->addAction(TranslateText("Экспорт"));
    FExport->setToolTip(TranslateText("Экспорт фурнитуры в файл"));
    for (QAction *a : {FParams, FRename, FDelete})
        a->setShortcutContext(Qt::WindowShortcut);
    layout->addWidget(toolbar);

    FTabs = new QTabBar(this);
    for (const char *c : TabCaptions)
        FTabs->addTab(TranslateText(c));
    layout->addWidget(FTabs);

    FTree = new QTreeView(this);
    FTree->setObjectName(QStringLiteral("VirtualFastTree"));
    FTree->setHeaderHidden(true);
    FTree->setModel(FModel.get());
    // A right click selects; the menu is for fasteners and groups only.
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        const QModelIndex i = FTree->indexAt(At);
        if (i.isValid())
            FTree->setCurrentIndex(i);
        TCacheFast *item = FocusedItem();
        if (!dynamic_cast<TCacheFastParam *>(item) && !dynamic_cast<TCacheFastGroup *>(item))
            return;
        QMenu menu(this);
        menu.addActions({FParams, FRename, FDelete});
        menu.exec(FTree->viewport()->mapToGlobal(At));
    });
    // The preview sits under the tree, below a splitter, hidden at first.
    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setChildrenCollapsible(false);
    FSplitter->addWidget(FTree);
    FPreviewPanel = new QWidget(FSplitter);
    FPreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    auto *previewLayout = new QVBoxLayout(FPreviewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    FSplitter->addWidget(FPreviewPanel);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setSizes({250, 201});
    FPreviewPanel->hide();
    layout->addWidget(FSplitter, 1);

    auto *bottom = new QHBoxLayout;
    FPreviewBox = new QCheckBox(TranslateText("Просмотр"), this);
    bottom->addWidget(FPreviewBox);
    auto *buttons = new QDialogButtonBox(this);
    bottom->addWidget(buttons, 1);
    FOk = buttons->addButton(TranslateText("ОК"), QDialogButtonBox::AcceptRole);
    buttons->addButton(TranslateText("Отмена"), QDialogButtonBox::RejectRole);
    FOk->setDefault(true);
    FOk->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addLayout(bottom);
    if (VtParams)
        LoadFormPlacement(this, VtParams->GetFormParams(SettingsKey));
    SetPreviewVisible(LastPreview);
    connect(FPreviewBox, &QCheckBox::toggled, this, &TFrmFastenerSelector::SetPreviewVisible);

    // Added before SetActiveGroupType below, which fills the tree by invoking this very event;
    // otherwise the model would have no root at first.
    FCacheFastDir->ChangeEvent.Add(TNotifyEvent(this, &TFrmFastenerSelector::CacheChanged));

    FActiveFile = ActiveFile.isEmpty() ? LastFile : ActiveFile;
    // ActiveFile is passed, not FActiveFile: with no file from the caller the tab comes from
    // LastTab, which was stored together with LastFile. The tabs are then shown or hidden first,
    // as SetActiveGroupType ignores a hidden one.
    const TSelectorTabs tabs = SelectorTabs(FFilter, FParamFilter, ActiveFile, LastTab);
    for (int i = 0; i < 4; ++i)
        FTabs->setTabVisible(i, tabs.Visible[i]);

    connect(FParams, &QAction::triggered, this, &TFrmFastenerSelector::EditParams);
    connect(FRename, &QAction::triggered, this, &TFrmFastenerSelector::RenameGroup);
    connect(FDelete, &QAction::triggered, this, &TFrmFastenerSelector::DeleteGroup);
    connect(FImport, &QAction::triggered, this, &TFrmFastenerSelector::ImportBase);
    connect(FExport, &QAction::triggered, this, &TFrmFastenerSelector::ExportBase);
    connect(FTree, &QTreeView::doubleClicked, this, &TFrmFastenerSelector::DoubleClicked);
    SetActiveGroupType(tabs.Active);
    // Connected last, so that hiding tabs above does not run this handler on a window still being
    // set up.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int Index) {
        SetActiveGroupType(Index);
        SelectionChanged();
    });
}

TFrmFastenerSelector::~TFrmFastenerSelector()
{
    LastPreview = PreviewVisible();
    if (VtParams)
        SaveFormPlacement(this, VtParams->GetFormParams(SettingsKey));
    // The cache can outlive the window, and its next ChangeEvent would otherwise call into a
    // destroyed object.
    FCacheFastDir->ChangeEvent.Remove(TNotifyEvent(this, &TFrmFastenerSelector::CacheChanged));
    // FModel is a member and goes before the QDialog base deletes the tree widget, so the view
    // lets go of the model first.
    FTree->setModel(nullptr);
}

TParamFastFilter TFrmFastenerSelector::CurrentParamFilter() const
{
    // The parametric and scheme tabs show the same section of the cache, and this filter is what
    // separates them. Schemes stay off the parametric tab even when FParamFilter allows them.
    return FActiveGroupType == vgtSchemes ? TParamFastFilter{pftJoint} : Without(FParamFilter, pftJoint);
}

void TFrmFastenerSelector::SetActiveGroupType(int Index)
{
    if (Index < 0 || Index > 3 || !FTabs->isTabVisible(Index))
        return;
    FActiveGroupType = TViewGroupType(Index);
    {
        // Without the block, setCurrentIndex would raise currentChanged and enter this method
        // again through the constructor's handler.
        const QSignalBlocker block(FTabs);
        FTabs->setCurrentIndex(Index);
    }
    // Tab 3 gives 3 % 3 = 0, so the schemes use the first section, as tab 0 does; tabs 1 and 2
    // take their own. FActiveGroup and FActiveGroupType must be set before UpdateContent, as
    // CacheChanged builds the tree from them.
    FActiveGroup = dynamic_cast<TCacheFastDir *>(FCacheFastDir->List()[Index % 3].get());
    const bool groups = Index == vgtParams || Index == vgtSchemes;
    FNew->setVisible(groups);
    FRename->setVisible(groups);
    FDelete->setVisible(groups);
    FImport->setVisible(Index == vgtParams);
    FExport->setVisible(Index == vgtParams);
    UpdateContent();
}

void TFrmFastenerSelector::UpdateContent()
{
    // The section is rebuilt before the event, so that CacheChanged lists the new nodes. A model
    // reset clears the current row without raising currentChanged, so the final SelectionChanged
    // is needed to clear the choice and the buttons when the old node was not found again.
    FCacheFastDir->RefreshParams();
    FCacheFastDir->ChangeEvent.Invoke(nullptr);
    SelectionChanged();
}

void TFrmFastenerSelector::CacheChanged(TObject *)
{
    // The tree's selection goes with the model; what was chosen is found again.
    const QString active = FActiveFile;
    FModel->SetRoot(FActiveGroup, FFilter, CurrentParamFilter(), FActiveGroupType == vgtParams);
    // The old connection is dropped first, or each run would add one more and SelectionChanged
    // would be called several times per move.
    disconnect(FTree->selectionModel(), nullptr, this, nullptr);
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFrmFastenerSelector::SelectionChanged);
    FActiveFile = active;
    if (!LastFile.isEmpty() || !FActiveFile.isEmpty())
        SelectActiveFile(QModelIndex());
}

// Looks for the node whose Path is FActiveFile and makes it current, opening only the branch that
// can hold it, so unrelated folders stay unread. The first directory whose path is a prefix
// decides; the search does not come back to its siblings. On false a branch may be left expanded.
bool TFrmFastenerSelector::SelectActiveFile(const QModelIndex &Parent)
{
    for (int r = 0; r < FModel->rowCount(Parent); ++r) {
        const QModelIndex i = FModel->index(r, 0, Parent);
        TCacheFast *item = FModel->Item(i);
        if (item->Path == FActiveFile) {
            FTree->scrollTo(i);
            FTree->setCurrentIndex(i);
            return true;
        }
        auto *dir = dynamic_cast<TCacheFastDir *>(item);
        if (!dir)
            continue;
        const QString path = dynamic_cast<TCacheFastGroup *>(dir) ? dir->Path : dir->Folder();
        if (path.isEmpty())
            continue;
        // The separator is part of the test, so the group "Шканты" does not claim "Шканты1\8x30".
        // The second prefix serves parametric paths, which have a backslash after the group.
        const QString prefix = path.endsWith(u'/') || path.endsWith(u'\\') ? path : path + u'/';
        const QString groupPrefix = path + u'\\';
        if (FActiveFile.startsWith(prefix) || FActiveFile.startsWith(groupPrefix)) {
            FTree->expand(i);
            return SelectActiveFile(i);
        }
    }
    return false;
}

TCacheFast *TFrmFastenerSelector::FocusedItem() const
{
    const QModelIndex i = FTree->currentIndex();
    return i.isValid() ? FModel->Item(i) : nullptr;
}

TCacheFastGroup *TFrmFastenerSelector::FocusedGroup() const
{
    return dynamic_cast<TCacheFastGroup *>(FocusedItem());
}

// Copies the current row into the three fields that RunSelector hands out. A group, a folder or no
// row clears them, which keeps OK disabled. FParamFastener points into the base and is set only
// for a parametric fastener.
void TFrmFastenerSelector::SelectionChanged()
{
    TCacheFast *item = FocusedItem();
    if (auto *f = dynamic_cast<TCacheFastFile *>(item)) {
        FActiveFile = f->Path;
        FCode = f->Code;
        FParamFastener = nullptr;
    } else if (auto *p = dynamic_cast<TCacheFastParam *>(item)) {
        FActiveFile = p->Path;
        FCode = ExtractMaterialArticle(p->Param->Name());
        FParamFastener = p->Param;
    } else {
        FActiveFile.clear();
        FCode.clear();
        FParamFastener = nullptr;
    }
    const bool group = FocusedGroup() != nullptr;
    FParams->setEnabled(group || dynamic_cast<TCacheFastParam *>(item) || dynamic_cast<TCacheFastFile *>(item));
    FNew->setEnabled(FActiveGroupType == vgtParams || FActiveGroupType == vgtSchemes);
    FRename->setEnabled(group);
    FDelete->setEnabled(group);
    FOk->setEnabled(!FActiveFile.isEmpty());
    UpdatePreview();
}

// The 3D view exists only while the preview is shown: showing creates it, hiding deletes it, and a
// null FPreview tells UpdatePreview to do nothing.
void TFrmFastenerSelector::SetPreviewVisible(bool Value)
{
    {
        const QSignalBlocker block(FPreviewBox);
        FPreviewBox->setChecked(Value);
    }
    if (Value == PreviewVisible())
        return;
    if (!Value) {
        FPreviewPanel->hide();
        delete FPreview;
        FPreview = nullptr;
        return;
    }
    FPreview = new TControl3D(FPreviewPanel);
    FPreview->setObjectName(QStringLiteral("Preview"));
    FPreviewPanel->layout()->addWidget(FPreview);
    FPreview->SetProjection(p3dIsometric);
    FPreview->DS()->SetPerspective(false);
    FPreview->DS()->SetDrawMode(dmShadeAndLines);
    FPreview->DS()->SetAngleX(20);
    FPreview->DS()->SetAngleY(-20);
    // A view made now has missed an earlier SetMtList, so the kept list is added here; SetMtList
    // itself serves a view that already exists.
    if (FMtList && FAddMaterials)
        FPreview->DS()->MtList()->AddList(*FMtList);
    FPreviewPanel->show();
    UpdatePreview();
}

void TFrmFastenerSelector::SetMtList(const TMaterialList *MtList, bool AddToPreview)
{
    FMtList = MtList;
    FAddMaterials = AddToPreview;
    if (FMtList && FAddMaterials && FPreview) {
        FPreview->DS()->MtList()->AddList(*FMtList);
        UpdatePreview();
    }
}

// A parametric fastener is built in the view's model, a file is opened into it, and with neither
// the view stays empty. FParamFastener is tested first, because for a parametric choice
// FActiveFile is set as well but names no file.
void TFrmFastenerSelector::UpdatePreview()
{
    if (!FPreview)
        return;
    FPreview->ClearModel();
    if (FParamFastener) {
        // A copy: the thicknesses of the preview must not reach the base,
        // which the next save would write.
        std::unique_ptr<TParamFastener> copy = FParamFastener->MakeCopy();
        copy->SetThickness1(16);
        copy->SetThickness2(16);
        TFastener *f = FPreview->Model()->Add(copy->MakeFastener(FPreview->DS()));
        f->Build();
    } else if (!FActiveFile.isEmpty()) {
        TLoadResult result;
        FPreview->OpenFile(FActiveFile, result);
        // The loop only finds the first TModelLimits; it is freed afterwards, so nothing leaves
        // the model while it is being enumerated.
        TObject3D *limits = nullptr;
        for (TObject3D *o : FPreview->Model()->Enumerate(TModelLimits::StaticClass())) {
            limits = o;
            break;
        }
        if (limits)
            limits->Free();
    }
    FPreview->DS()->ViewAll(-1, false);
    FPreview->Invalidate();
}

void TFrmFastenerSelector::DoubleClicked()
{
    // FActiveFile is empty on a group or folder. A group then opens its parameters; for a plain
    // folder EditParams finds no group and returns.
    if (!FActiveFile.isEmpty())
        accept();
    else
        FParams->trigger();
}

// A file goes to the hole size editor, a fastener opens its group with itself selected, and a
// group row opens the group with index -1, no selection.
void TFrmFastenerSelector::EditParams()
{
    TCacheFast *item = FocusedItem();
    if (auto *f = dynamic_cast<TCacheFastFile *>(item)) {
        if (TFrmFastenerEditor::Edit(f->Path))
            UpdatePreview();
        return;
    }
    TParamFastener *fastener = nullptr;
    TCacheFastGroup *group = FocusedGroup();
    if (auto *p = dynamic_cast<TCacheFastParam *>(item)) {
        fastener = p->Param;
        // The node holds no link to its group, so the group is taken from the parent row. An
        // invalid parent gives null, which the next test turns away.
        group = dynamic_cast<TCacheFastGroup *>(FModel->Item(FTree->currentIndex().parent()));
    }
    if (!group || !group->Group)
        return;
    TParamFastGroup &g = *group->Group;
    int index = -1;
    for (int i = 0; i < g.Count(); ++i)
        if (g.Items(i) == fastener)
            index = i;
    g.SetSelectedIndex(index);
    const bool edited = g.Type() == pftJoint ? TFrmSchemeEditor::Edit(g, this) : EditParamFastGroup(g);
    if (edited)
        BaseChanged();
}

void TFrmFastenerSelector::BaseChanged()
{
    // UpdateContent replaces the parametric nodes, so a node pointer taken before this call, such
    // as the one from FocusedGroup, must not be used after it. A caller that wants a certain node
    // selected sets FActiveFile first.
    FCacheFastDir->ParamDB().Flush();
    UpdateContent();
}

void TFrmFastenerSelector::NewGroup(TParamFastType Type)
{
    TParamFastDB &db = FCacheFastDir->ParamDB();
    QString name = ProposeGroupName(db, Type);
    if (!TDialogs::InputQuery(TranslateText("Имя группы"), TranslateText("Имя группы"), name))
        return;
    if (db.FindGroup(name)) {
        TDialogs::ErrBox(TranslateFormat("Группа %s уже существует", name));
        return;
    }
    db.AddGroup(Type, name);
    // A group's Path is its name, so SelectActiveFile finds the new group by this.
    // SelectionChanged then clears FActiveFile again, as a group cannot be the window's answer.
    FActiveFile = name;
    BaseChanged();
}

void TFrmFastenerSelector::RenameGroup()
{
    TCacheFastGroup *g = FocusedGroup();
    if (!g || !g->Group)
        return;
    QString name = g->Group->Name();
    if (!TDialogs::InputQuery(TranslateText("Имя группы"), TranslateText("Имя группы"), name))
        return;
    g->Group->SetName(name);
    FActiveFile = name;
    BaseChanged();
}

void TFrmFastenerSelector::DeleteGroup()
{
    TCacheFastGroup *g = FocusedGroup();
    if (!g || !g->Group)
        return;
    if (TDialogs::MessageDlg(TranslateFormat("Удалить группу %s", g->Group->Name()), mtConfirmation, {mbYes, mbNo}) !=
        mrYes)
        return;
    TParamFastDB &db = FCacheFastDir->ParamDB();
    // Delete takes an index, so the group is looked up by its address. The loop must end at once,
    // because g->Group is no longer usable and the later indexes have moved.
    for (int i = 0; i < db.Count(); ++i)
        if (db.Groups(i) == g->Group) {
            db.Delete(i);
            break;
        }
    BaseChanged();
}

namespace {

QList<TFileDialogFilter> BaseFileTypes()
{
    TFileDialogFilter f;
    f.Name = QStringLiteral("config");
    f.FilterName = TranslateText("Файл базы фурнитуры");
    f.Filter = QStringLiteral("*.config");
    return {f};
}

} // namespace

void TFrmFastenerSelector::ImportBase()
{
    QString file;
    if (!TDialogs::ExecDialog(BaseFileTypes(), file, TranslateText("Открытие файла"), dcOpen, FCacheFastDir->Path))
        return;
    // Import alters the base and so ends with BaseChanged; ExportBase only writes the base out and
    // leaves the tree as it is.
    FCacheFastDir->ParamDB().AddFromFile(file);
    BaseChanged();
}

void TFrmFastenerSelector::ExportBase()
{
    QString file;
    if (!TDialogs::ExecDialog(BaseFileTypes(), file, TranslateText("Сохранение файла"), dcSave, FCacheFastDir->Path))
        return;
    FCacheFastDir->ParamDB().SaveToFile(file);
}

void TFrmFastenerSelector::ResetRemembered()
{
    LastFile.clear();
    LastTab = vgtParams;
    LastPreview = false;
}

namespace {

// Runs one modal selection. On OK the results are copied out before the window is destroyed; Param
// still points into the cache's base and lasts only as long as its group keeps it. On Cancel
// ActiveFile is cleared, Code and Param stay as the caller had them, and the remembered file and
// tab do not change.
bool RunSelector(TFastenerCache *Cache, QString &ActiveFile, QString &Code, const TParamFastener *&Param,
                 TFastFilter Filter, TParamFastFilter ParamFilter, const TMaterialList *MtList, bool AddMaterials)
{
    // The first opening reads the library's tree and starts the preview,
    // which takes a moment: the user sees the program busy until the window
    // is up.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Takes the busy cursor off exactly once: normally from the timer, otherwise from the
    // destructor, as when the window's constructor throws. Override cursors stack, so a second
    // restore could remove one set elsewhere.
    struct TBusy
    {
        bool On = true;
        void End()
        {
            if (std::exchange(On, false))
                QApplication::restoreOverrideCursor();
        }
        ~TBusy() { End(); }
    } busy;
    TFrmFastenerSelector form(Cache, Filter, ParamFilter, ActiveFile, ActiveDialogParent());
    form.SetMtList(MtList, AddMaterials);
    // A zero timer fires once exec's event loop runs. The captured busy is declared before form
    // and so outlives it; with form as the context, the call is dropped if the form goes first.
    QTimer::singleShot(0, &form, [&busy, Cache] {
        busy.End();
        // Members the base could not read are missing from the tree: the
        // user hears which, and that the file keeps them.
        if (const QString text = Cache->TakeLeftOutMessage(); !text.isEmpty())
            TDialogs::MessageDlg(text, mtWarning, {mbOK});
    });
    if (form.exec() != QDialog::Accepted) {
        ActiveFile.clear();
        return false;
    }
    ActiveFile = form.ActiveFile();
    Code = form.Code();
    Param = form.ParamFastener();
    LastFile = ActiveFile;
    LastTab = form.ActiveGroupType();
    return true;
}

} // namespace

bool TFrmFastenerSelector::ChooseFastener(QString &ActiveFile, QString &Code, const TParamFastener *&Param,
                                          TFastFilter Filter, TParamFastFilter ParamFilter,
                                          const TMaterialList *MtList)
{
    return RunSelector(GetFastenerCache(), ActiveFile, Code, Param, Filter, ParamFilter, MtList, true);
}

bool TFrmFastenerSelector::ChooseFastenerFile(QString &ActiveFile, QString &Code, TFastFilter Filter,
                                              const TMaterialList *MtList)
{
    const TParamFastener *param = nullptr;
    return ChooseFastener(ActiveFile, Code, param, Filter, {}, MtList);
}

const TParamFastener *TFrmFastenerSelector::ChooseParamFastener(QString &ActiveFastener, TParamFastFilter Filter)
{
    QString code;
    const TParamFastener *param = nullptr;
    // The empty file filter hides both file tabs, which leaves parametric choices only. On Cancel
    // null is returned and ActiveFastener comes back empty.
    return ChooseFastener(ActiveFastener, code, param, {}, Filter) ? param : nullptr;
}

bool TFrmFastenerSelector::SelectFastener(QString &ActiveFile, QString &Code, const TParamFastener *&Param,
                                          TFastFilter Filter, TParamFastFilter ParamFilter,
                                          const TMaterialList *MtList)
{
    return RunSelector(FCacheFastDir, ActiveFile, Code, Param, Filter, ParamFilter, MtList, false);
}

// ---------------------------------------------------------------------------

namespace {

class TSelectorFastenerChooser : public IFastenerChooser
{
public:
    bool ChooseFastener(QString &ActiveFile, QString &Code, const TParamFastFilter &ParamFilter,
                        const TFastFilter &Filter, const TParamFastener *&ParamFast) override
    {
        // The interface lists the parametric filter before the file filter and ChooseFastener the
        // other way round, so the two change places here.
        return TFrmFastenerSelector::ChooseFastener(ActiveFile, Code, ParamFast, Filter, ParamFilter);
    }
};

} // namespace

void InstallFastenerChooser()
{
    // Static, because SetFasteners is given its address and the object must stay alive after this
    // function returns; a repeated call passes the same object.
    static TSelectorFastenerChooser chooser;
    TDoorFrameServices::SetFasteners(&chooser);
}

} // namespace FormFastenerSelector
