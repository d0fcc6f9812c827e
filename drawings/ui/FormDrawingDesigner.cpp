/*
 * Shows how the elements of a drawing sheet are arranged, with sample drawings in their places,
 * and edits that arrangement. Each page borrows a layout model and builds its own tree of layout
 * objects over the model's parameters, so edits go straight into those parameters. A change of
 * structure calls RebuildTree, which makes the layout objects anew, and then Rebuild, which
 * refreshes the tree widget, the controls and the preview. The selection is a raw pointer into the
 * active page's tree and has to be renewed with it. The drafting state is global: the constructor
 * saves it and the destructor puts it back. Callers add models first, then show one.
 */
#include "FormDrawingDesigner.h"

#include "core/Localization.h"
#include "core/ui/ButtonGroups.h"
#include "core/MessageDialogs.h"
#include "core/VortaResource.h"
#include "core/ui/PaintBoxWMF.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsAlignViews.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPicture>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace drawings;

const char *const DesignerSampleType = "DrawingDesigner";

namespace {

using O = TAlignObjectType;

// The elements that have samples, in the order they are read.
constexpr O SampleOrder[] = {O::oTShtampDrawer,         O::oTContourDrawers,       O::oTPanelBentViewDrawer,
                             O::oTTableFGRDrawer,       O::oTTableHolesCoordDrawer, O::oTCutsViewDrawer,
                             O::oTTableButtsListDrawer, O::oTTablePlasticsListDrawer, O::oTSpecificSheetDrawer};

// The colour the selected element's frames are drawn in.
constexpr uint32_t SelectionColor = 255;
// The gap taken when the gap text is no number.
constexpr double DefaultGap = 10;

// The node data under this role is the address of a layout object as a number. It is valid only
// while the page's current tree of layout objects exists.
constexpr int ItemRole = Qt::UserRole + 1;

// The tree: drags stay inside it, and the form decides what may be dropped
// where and makes the move itself.
class TDesignerTree final : public QTreeWidget
{
public:
    explicit TDesignerTree(TFrmDrawingDesigner &AForm, QWidget *AParent) : QTreeWidget(AParent), FForm(AForm) {}

protected:
    void dragEnterEvent(QDragEnterEvent *Event) override
    {
        if (Event->source() == this)
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *Event) override
    {
        // Asked again at each move, so the cursor shows a refusal as soon as it is over an element
        // that can't take the drop.
        if (Event->source() == this && FForm.CanDrop(Dragged(), Target(Event->position().toPoint())))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dropEvent(QDropEvent *Event) override
    {
        // Both objects are looked up before DropItem runs, because it clears the nodes they are
        // read from.
        TCustomAlignObject *src = Dragged();
        TCustomAlignObject *dest = Target(Event->position().toPoint());
        // The tree is rebuilt from the layout: Qt moves no node itself.
        Event->setDropAction(Qt::IgnoreAction);
        Event->accept();
        if (Event->source() == this && FForm.CanDrop(src, dest))
            FForm.DropItem(src, dest);
    }

private:
    // Pressing a node makes it current before a drag starts, so the current item is the dragged
    // one.
    TCustomAlignObject *Dragged() const { return FForm.ItemOf(currentItem()); }
    TCustomAlignObject *Target(const QPoint &At) const { return FForm.ItemOf(itemAt(At)); }

    TFrmDrawingDesigner &FForm;
};

QToolButton *MakeToggle(const char *Text, QWidget *Parent, QButtonGroup *Group)
{
    auto *b = new QToolButton(Parent);
    b->setText(TranslateText(Text));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Group->addButton(b);
    return b;
}

// Five exclusive toggles in Box laid out as a cross, the centre one checked.
struct TToggleCross
{
    QToolButton *Top, *Bottom, *Left, *Right, *Centre;
};

// Texts come in the order top, bottom, left, right, centre, which differs from the order of the
// grid calls below. Braced initialisation runs left to right, so the buttons also join the group
// in the order of Texts.
TToggleCross MakeToggleCross(QGroupBox *Box, QButtonGroup *Group, const std::array<const char *, 5> &Texts)
{
    Group->setExclusive(true);
    auto *grid = new QGridLayout(Box);
    TToggleCross c{MakeToggle(Texts[0], Box, Group), MakeToggle(Texts[1], Box, Group), MakeToggle(Texts[2], Box, Group),
                   MakeToggle(Texts[3], Box, Group), MakeToggle(Texts[4], Box, Group)};
    grid->addWidget(c.Top, 0, 1);
    grid->addWidget(c.Left, 1, 0);
    grid->addWidget(c.Centre, 1, 1);
    grid->addWidget(c.Right, 1, 2);
    grid->addWidget(c.Bottom, 2, 1);
    // An exclusive group starts with nothing pressed; this gives ApplyParams a checked button from
    // the start.
    c.Centre->setChecked(true);
    return c;
}

QPushButton *MakeButton(const char *Text, const char *Hint, QWidget *Parent)
{
    auto *b = new QPushButton(TranslateText(Text), Parent);
    if (Hint)
        b->setToolTip(TranslateText(Hint));
    // A push button in a dialog is auto-default unless told otherwise and would take Enter while
    // it has the focus, instead of OK.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Gives the resource name under which ReadSample asks for an element's sample; otNone gives an
// empty name. A new element type needs a case here, one in DesignerItemCaption and a place in
// SampleOrder to appear with a sample.
QString DesignerSampleName(TAlignObjectType AType)
{
    switch (AType) {
    case O::oTShtampDrawer: return QStringLiteral("resTShtampDrawer");
    case O::oTContourDrawers: return QStringLiteral("resTContourDrawers");
    case O::oTPanelBentViewDrawer: return QStringLiteral("resTPanelBentViewDrawer");
    case O::oTTableFGRDrawer: return QStringLiteral("resTTableFGRDrawer");
    case O::oTTableHolesCoordDrawer: return QStringLiteral("resTTableHolesCoordDrawer");
    case O::oTCutsViewDrawer: return QStringLiteral("resTCutsViewDrawer");
    case O::oTTableButtsListDrawer: return QStringLiteral("resTTableButtsListDrawer");
    case O::oTSpecificSheetDrawer: return QStringLiteral("resTSpecificSheetDrawer");
    case O::oTTablePlasticsListDrawer: return QStringLiteral("resTTablePlasticsListDrawer");
    case O::otNone: break;
    }
    return QString();
}

// The caption of an element's node in the tree. Groups don't come here: RefreshTree names them
// itself, as only leaves have an object type.
QString DesignerItemCaption(TAlignObjectType AType)
{
    switch (AType) {
    case O::oTShtampDrawer: return TranslateText("Мебельный штамп");
    case O::oTContourDrawers: return TranslateText("Чертеж панели");
    case O::oTPanelBentViewDrawer: return TranslateText("Вид с торца для гнутой панели");
    case O::oTTableFGRDrawer: return TranslateText("Таблица фрагментов отверстий");
    case O::oTTableHolesCoordDrawer: return TranslateText("Таблица координат отверстий");
    case O::oTCutsViewDrawer: return TranslateText("Сечения пазов");
    case O::oTTableButtsListDrawer: return TranslateText("Таблица облицовки кромки");
    case O::oTSpecificSheetDrawer: return TranslateText("Таблица операций");
    case O::oTTablePlasticsListDrawer: return TranslateText("Таблица облицовки пластиком");
    case O::otNone: break;
    }
    return QStringLiteral("None");
}

// The drafting state as it was before the dialog, filled in the constructor and written back in
// the destructor.
struct TFrmDrawingDesigner::TSavedState
{
    double Mstb = 1;
    Pnt BasePoint;
    QString PendingError;
    // The current sheet and its window's view, back whole when the dialog goes.
    std::optional<TDraftViewKeeper> View;
};

// Builds every widget, also the ones kept hidden, because the other methods use them without
// testing for null. The dialog has no page yet when this returns: AddModel and ShowModel have to
// follow.
TFrmDrawingDesigner::TFrmDrawingDesigner(TDesignerSampleSource ASource, QWidget *AParent)
    : QDialog(AParent), FSource(std::move(ASource)), FSaved(std::make_unique<TSavedState>())
{
    // An empty source, as ShowEditor passes, means the samples come from the program's resources.
    if (!FSource)
        FSource = [](const QString &Name, const QString &Type) { return TVortaResource::GetStream(Name, Type); };
    TDraftState &st = DraftState();
    FSaved->Mstb = st.mstb;
    FSaved->BasePoint = st.KomPoints[3];
    FSaved->PendingError = st.PendingError;
    // Made before the dialog draws a sheet of its own, so the keeper holds the editor's view and
    // not a preview's. Being optional, it can be released at a chosen moment in the destructor.
    FSaved->View.emplace();
    // Used for the preview until a sample is read; ReadSample then puts the sample's scale here.
    FDesignMstb = st.mstb;

    setWindowTitle(TranslateText("Расположение элементов на чертеже"));

    PanelPreview = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(PanelPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    FPaintBoxWMF = new TPaintBoxWMF(PanelPreview);
    previewLayout->addWidget(FPaintBoxWMF);

    // The layout's editors.
    PanelList = new QWidget(this);
    auto *list = new QVBoxLayout(PanelList);
    list->setContentsMargins(0, 0, 0, 0);
    TreeViewModel = new TDesignerTree(*this, PanelList);
    TreeViewModel->setHeaderHidden(true);
    TreeViewModel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewModel->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewModel->setDragEnabled(true);
    TreeViewModel->setAcceptDrops(true);
    TreeViewModel->setDropIndicatorShown(true);
    // Keeps drags within the tree. The node move Qt would make in this mode is replaced by
    // TDesignerTree::dropEvent.
    TreeViewModel->setDragDropMode(QAbstractItemView::InternalMove);
    list->addWidget(TreeViewModel, 1);

    auto *moves = new QGridLayout;
    BtnUp = MakeButton("Вверх", "Переместить вверх", PanelList);
    BtnDown = MakeButton("Вниз", "Переместить вниз", PanelList);
    BtnAddGroup = MakeButton("Добавить группу", "Добавить группу", PanelList);
    BtnDelGroup = MakeButton("Удалить группу", "Удалить группу", PanelList);
    moves->addWidget(BtnUp, 0, 0);
    moves->addWidget(BtnDown, 0, 1);
    moves->addWidget(BtnAddGroup, 1, 0);
    moves->addWidget(BtnDelGroup, 1, 1);
    list->addLayout(moves);

    GroupBoxAlign = new QGroupBox(TranslateText("Привязка"), PanelList);
    FAlignGroup = new QButtonGroup(this);
    const TToggleCross align = MakeToggleCross(GroupBoxAlign, FAlignGroup,
        {"К верхнему краю", "К нижнему краю", "К левому краю", "К правому краю", "В центре"});
    BtnAlignTop = align.Top;
    BtnAlignBottom = align.Bottom;
    BtnAlignLeft = align.Left;
    BtnAlignRight = align.Right;
    BtnAlignClient = align.Centre;
    list->addWidget(GroupBoxAlign);

    GroupBoxAlignment = new QGroupBox(TranslateText("Выравнивание"), PanelList);
    FAlignmentGroup = new QButtonGroup(this);
    const TToggleCross alignment = MakeToggleCross(GroupBoxAlignment, FAlignmentGroup,
        {"По верхнему краю", "По нижнему краю", "По левому краю", "По правому краю", "По центру"});
    BtnAlignmentTop = alignment.Top;
    BtnAlignmentBottom = alignment.Bottom;
    BtnAlignmentLeft = alignment.Left;
    BtnAlignmentRight = alignment.Right;
    BtnAlignmentCenter = alignment.Centre;
    list->addWidget(GroupBoxAlignment);

    auto *fields = new QGridLayout;
    LabelPage = new QLabel(TranslateText("Лист"), PanelList);
    ComboPage = new QComboBox(PanelList);
    LabelPage->setBuddy(ComboPage);
    LabelOffset = new QLabel(TranslateText("Зазор между элементами"), PanelList);
    EditOffset = new QLineEdit(QStringLiteral("0"), PanelList);
    LabelOffset->setBuddy(EditOffset);
    // The filter checks typed characters and takes Enter for the gap before the dialog can treat
    // it as OK.
    EditOffset->installEventFilter(this);
    fields->addWidget(LabelPage, 0, 0);
    fields->addWidget(ComboPage, 0, 1);
    fields->addWidget(LabelOffset, 1, 0);
    fields->addWidget(EditOffset, 1, 1);
    list->addLayout(fields);
    LabelPage->setVisible(false);
    ComboPage->setVisible(false);

    TabPages = new QTabBar(this);
    // Choosing a sheet with the mouse leaves the focus where it was.
    TabPages->setFocusPolicy(Qt::NoFocus);

    ButtonOK = new QPushButton(TranslateText("ОК"), this);
    ButtonCancel = new QPushButton(TranslateText("Отмена"), this);
    ButtonReset = MakeButton("Сбросить", nullptr, this);
    // Enter means OK wherever the focus is (the gap takes it for itself).
    ButtonOK->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    ButtonOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonReset);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto *body = new QHBoxLayout;
    body->addWidget(PanelPreview, 1);
    body->addWidget(PanelList);
    auto *main = new QVBoxLayout(this);
    main->addWidget(TabPages);
    main->addLayout(body, 1);
    main->addLayout(buttons);

    // The editors are not offered: the preview with OK and Cancel remains.
    PanelList->setVisible(false);
    // These two lie outside PanelList and have to be hidden on their own. AddModel shows the tab
    // bar again once there is a second page.
    TabPages->setVisible(false);
    ButtonReset->setVisible(false);

    // Each call places its second widget right after the first, so the chain has to be built from
    // front to back. A new control goes in by splitting one of these pairs.
    setTabOrder(TreeViewModel, BtnUp);
    setTabOrder(BtnUp, BtnDown);
    setTabOrder(BtnDown, BtnAddGroup);
    setTabOrder(BtnAddGroup, BtnDelGroup);
    setTabOrder(BtnDelGroup, BtnAlignTop);
    setTabOrder(BtnAlignTop, BtnAlignLeft);
    setTabOrder(BtnAlignLeft, BtnAlignClient);
    setTabOrder(BtnAlignClient, BtnAlignRight);
    setTabOrder(BtnAlignRight, BtnAlignBottom);
    setTabOrder(BtnAlignBottom, BtnAlignmentTop);
    setTabOrder(BtnAlignmentTop, BtnAlignmentLeft);
    setTabOrder(BtnAlignmentLeft, BtnAlignmentCenter);
    setTabOrder(BtnAlignmentCenter, BtnAlignmentRight);
    setTabOrder(BtnAlignmentRight, BtnAlignmentBottom);
    setTabOrder(BtnAlignmentBottom, ComboPage);
    setTabOrder(ComboPage, EditOffset);
    setTabOrder(EditOffset, ButtonReset);
    setTabOrder(ButtonReset, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonReset, &QPushButton::clicked, this, &TFrmDrawingDesigner::ResetPage);
    connect(BtnUp, &QPushButton::clicked, this, &TFrmDrawingDesigner::MoveUp);
    connect(BtnDown, &QPushButton::clicked, this, &TFrmDrawingDesigner::MoveDown);
    connect(BtnAddGroup, &QPushButton::clicked, this, &TFrmDrawingDesigner::AddGroup);
    connect(BtnDelGroup, &QPushButton::clicked, this, &TFrmDrawingDesigner::DeleteGroup);
    // buttonClicked comes from clicks, not from setChecked, so UpdateControls can press buttons
    // without writing parameters back. The combo, tab and tree signals also come from changes made
    // in code and need the FUpdating test.
    for (QButtonGroup *g : {FAlignGroup, FAlignmentGroup})
        connect(g, &QButtonGroup::buttonClicked, this, [this] { ApplyParams(); });
    connect(ComboPage, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            ApplyParams();
    });
    connect(TabPages, &QTabBar::currentChanged, this, [this](int Index) {
        if (!FUpdating && Index >= 0)
            ShowModel(Index);
    });
    // Clearing the tree reports a null node. It is ignored here, because SelectItem would take
    // null as a choice of the whole sheet and redraw while the layout is being changed.
    connect(TreeViewModel, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *Node) {
        if (!FUpdating && Node)
            SelectItem(ItemOf(Node));
    });

    resize(800, 600);
    ButtonOK->setFocus();
}

TFrmDrawingDesigner::~TFrmDrawingDesigner()
{
    // The tree's nodes point into the layouts: gone before them.
    delete TreeViewModel;
    // Cleared so that nothing later in the destruction reaches the deleted widget through the
    // member.
    TreeViewModel = nullptr;
    // The scales go back into parameters that belong to the callers' models, so those models have
    // to outlive the dialog. This must come before the pages are cleared, since the saved values
    // are kept in them.
    for (TPage &p : FPages)
        RestoreMstb(p);
    FPages.clear();
    TDraftState &st = DraftState();
    // The view goes back first, so the three values written after it have the last word.
    FSaved->View.reset();
    st.mstb = FSaved->Mstb;
    st.KomPoints[3] = FSaved->BasePoint;
    st.PendingError = FSaved->PendingError;
}

// Runs the dialog for one layout and returns true when it was accepted. AAlignModel is borrowed,
// and its parameters are what the dialog works on.
bool TFrmDrawingDesigner::ShowEditor(TAlignViewsModel &AAlignModel)
{
    TFrmDrawingDesigner form({}, QApplication::activeWindow());
    form.AddModel(AAlignModel);
    form.ShowModel(0);
    return form.exec() == QDialog::Accepted;
}

// Writes the saved scales back and forgets them, so a second call does nothing. The pointers must
// still be good: ResetPage drops the list instead of calling this.
void TFrmDrawingDesigner::RestoreMstb(TPage &Page)
{
    for (auto &[params, mstb] : Page.ClearedMstb)
        params->MstbItem = mstb;
    Page.ClearedMstb.clear();
}

// Loads the sample of one element type into Drawer. With no stream the drawer is left as it is;
// after a failed read it is emptied, so no half-read sample is shown. Neither case is reported to
// the user.
void TFrmDrawingDesigner::ReadSample(TCustomItemDrawer &Drawer, TAlignObjectType AType)
{
    std::unique_ptr<TStream> stream = FSource(DesignerSampleName(AType), QString::fromLatin1(DesignerSampleType));
    if (!stream)
        return;
    TDraftState &st = DraftState();
    // The read leaves its base point and errors in the drafting state: the
    // editor's are kept.
    TDraftValueScope<Pnt> base(st.KomPoints[3], st.KomPoints[3]);
    TDraftValueScope<QString> error(st.PendingError, st.PendingError);
    TDraftValueScope<bool> off(st.DrawOff, true);
    double mm = 1;
    bool ok = false;
    try {
        ok = TRWFiles::ReadFrgFromStreamMstb(*stream, Drawer.OblBufer(), mm);
    } catch (const Exception &) {
        ok = false;
    }
    // The last sample read successfully sets the preview's scale. If the first in SampleOrder
    // gives 1, a later one gives 10 and the rest fail, the preview is drawn at 10. Reordering
    // SampleOrder can therefore change the preview.
    if (ok)
        FDesignMstb = mm;
    else
        Drawer.Clear();
}

// Gives each leaf of the page a drawer of its own, then fills those whose type has a sample. The
// page's tree must be built already, and ClearedMstb must hold no entries for these parameters: a
// second entry would save the zero as the original scale.
void TFrmDrawingDesigner::MakeSamples(TPage &Page)
{
    Page.Placeholders.clear();
    std::vector<TCustomAlignObject *> leaves;
    // Without a node class the call yields leaves only, which the cast below relies on.
    Page.Tree->GetAllItems(leaves);
    for (TCustomAlignObject *c : leaves) {
        auto &leaf = static_cast<TAlignObject &>(*c);
        // The key is the address of the parameters, not of the layout object. Parameters survive
        // RebuildTree, so it can find the same drawer again without reading the sample anew.
        auto &drawer = Page.Placeholders[&leaf.Params()];
        drawer = std::make_unique<TCustomItemDrawer>();
        leaf.Drawer = drawer.get();
    }
    for (const O type : SampleOrder) {
        // A layout need not hold every type; a type without a leaf is passed over and its sample
        // isn't read.
        TAlignObject *leaf = Page.Tree->FindItem(type);
        if (!leaf)
            continue;
        TAlignObjectParams &params = leaf->Params();
        // Saved before it is zeroed: this pair is the only record RestoreMstb has of the element's
        // scale.
        Page.ClearedMstb.emplace_back(&params, params.MstbItem);
        params.MstbItem = 0;
        ReadSample(*leaf->Drawer, type);
    }
}

// Adds a page for a layout without showing it. The layout is borrowed, while the tree of layout
// objects and the sample drawers belong to the page.
void TFrmDrawingDesigner::AddModel(TAlignViewsModel &AAlignModel)
{
    TPage page;
    page.Model = &AAlignModel;
    page.Tree = std::make_unique<TAlignViewsModel>(&AAlignModel.Params());
    MakeSamples(page);
    // Moving the page, or growing the vector later, leaves the tree and the drawers where they are
    // on the heap. The leaves' drawer pointers and FActiveModel therefore stay good.
    FPages.push_back(std::move(page));
    FModelList.push_back(&AAlignModel);

    // Counted after the page was added, so the first page is number 1.
    const QString caption = TranslateText("Лист") + QLatin1Char(' ') + QString::number(PageCount());
    {
        // The first entry added becomes current and would signal it: the tabs would call ShowModel
        // and the combo ApplyParams before the page is ready.
        const QSignalBlocker tabs(TabPages), combo(ComboPage);
        TabPages->addTab(caption);
        ComboPage->addItem(caption);
    }
    // With a single page there is nothing to choose, so the page selectors stay hidden.
    const bool several = PageCount() > 1;
    TabPages->setVisible(several);
    ComboPage->setVisible(several);
    LabelPage->setVisible(several);
}

// Makes a page the active one and selects its whole layout. An index out of range changes nothing.
void TFrmDrawingDesigner::ShowModel(int Index)
{
    if (Index < 0 || Index >= PageCount())
        return;
    FActivePage = Index;
    FActiveModel = FPages[size_t(Index)].Tree.get();
    {
        // Keeps the tab bar's change signal from calling this method again.
        const QSignalBlocker tabs(TabPages);
        TabPages->setCurrentIndex(Index);
    }
    // ApplyParams reads the gap from this text whichever control called it, so text left from
    // another page would overwrite this page's gap.
    EditOffset->setText(FloatToStr(FActiveModel->Params().ViewsOffset, FormatSettings));
    // The old selection may point into another page's tree, so it is replaced before Rebuild uses
    // it.
    FLastItem = FActiveModel;
    Rebuild();
}

// Makes the layout objects of a page anew after its parameters changed places. Selection and
// drawers are carried over by the addresses of the parameters, which outlast the objects. Call
// Rebuild afterwards: until then the widget's nodes don't match the new objects.
void TFrmDrawingDesigner::RebuildTree(TPage &Page)
{
    // Read before the tree is replaced, because the assignment below destroys the objects these
    // pointers lead to.
    const TCustomAlignObjectParams *selected = FLastItem ? FLastItem->Params() : nullptr;
    const TCustomAlignObjectParams *source = FSrcObj ? FSrcObj->Params() : nullptr;
    Page.Tree = std::make_unique<TAlignViewsModel>(&Page.Model->Params());
    std::vector<TCustomAlignObject *> all;
    Page.Tree->GetAllItems(all, TAlignNodeClass::ancAll);
    // The root is added by hand so that a selection of the whole sheet is found again too.
    all.push_back(Page.Tree.get());
    // If the parameters looked for are gone, these stay null instead of pointing at destroyed
    // objects.
    FLastItem = FSrcObj = FDestObj = nullptr;
    for (TCustomAlignObject *c : all) {
        // Only leaves have a drawer. One whose parameters have no entry gets null, not a new
        // drawer.
        if (!c->List()) {
            auto &leaf = static_cast<TAlignObject &>(*c);
            auto it = Page.Placeholders.find(&leaf.Params());
            leaf.Drawer = it != Page.Placeholders.end() ? it->second.get() : nullptr;
        }
        if (c->Params() == selected)
            FLastItem = c;
        if (c->Params() == source)
            FSrcObj = c;
    }
    // FActiveModel pointed to the tree just destroyed if this page is the active one.
    if (&Page == &FPages[size_t(FActivePage)])
        FActiveModel = Page.Tree.get();
}

// Fills the tree widget anew from the active layout and selects the node of FLastItem. Nodes are
// not reused, so each of them holds the address of a current layout object.
void TFrmDrawingDesigner::RefreshTree()
{
    const QSignalBlocker block(TreeViewModel);
    // A plain flag, not a counter: code between setting and clearing it must not call another
    // method that does the same, or the guard ends early.
    FUpdating = true;
    TreeViewModel->clear();
    if (!FActiveModel) {
        FUpdating = false;
        return;
    }
    auto makeNode = [this](TCustomAlignObject &Item) {
        auto *node = new QTreeWidgetItem;
        node->setText(0, Item.List() ? TranslateText("Группа")
                                     : DesignerItemCaption(static_cast<TAlignObject &>(Item).ObjectType()));
        node->setData(0, ItemRole, QVariant::fromValue(quintptr(&Item)));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The root can't be dragged, as it has no group to leave. Only groups take drops, the root
        // among them.
        if (&Item != FActiveModel)
            flags |= Qt::ItemIsDragEnabled;
        if (Item.List())
            flags |= Qt::ItemIsDropEnabled;
        node->setFlags(flags);
        return node;
    };
    // A std::function, because the lambda has to call itself by name for nested groups.
    std::function<void(TAlignObjectList &, QTreeWidgetItem &)> addChildren = [&](TAlignObjectList &Group,
                                                                                   QTreeWidgetItem &Parent) {
        for (int i = 0; i < Group.Count(); ++i) {
            TCustomAlignObject *c = Group.GetItem(i);
            // A hidden item gets no node, and for a hidden group nothing below it does either.
            if (!c->Show())
                continue;
            QTreeWidgetItem *node = makeNode(*c);
            Parent.addChild(node);
            if (c->List())
                addChildren(c->AsList(), *node);
        }
    };
    QTreeWidgetItem *root = makeNode(*FActiveModel);
    TreeViewModel->addTopLevelItem(root);
    addChildren(*FActiveModel, *root);
    TreeViewModel->expandAll();
    // Null when nothing is selected or the selected item is hidden; the widget's selection is then
    // cleared as well.
    QTreeWidgetItem *selected = NodeOf(FLastItem);
    TreeViewModel->setCurrentItem(selected);
    if (!selected)
        TreeViewModel->clearSelection();
    FUpdating = false;
}

// Searches the nodes depth first for the one holding Item's address. Null for a null item and for
// one that has no node.
QTreeWidgetItem *TFrmDrawingDesigner::NodeOf(const TCustomAlignObject *Item) const
{
    if (!Item)
        return nullptr;
    const quintptr key = quintptr(Item);
    std::function<QTreeWidgetItem *(QTreeWidgetItem *)> find = [&](QTreeWidgetItem *Node) -> QTreeWidgetItem * {
        if (Node->data(0, ItemRole).value<quintptr>() == key)
            return Node;
        for (int i = 0; i < Node->childCount(); ++i)
            if (QTreeWidgetItem *n = find(Node->child(i)))
                return n;
        return nullptr;
    };
    for (int i = 0; i < TreeViewModel->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *n = find(TreeViewModel->topLevelItem(i)))
            return n;
    return nullptr;
}

// The reverse of NodeOf; a null node, such as empty space under the cursor, gives null. The
// address is not checked, so nodes must be cleared or refilled when the layout objects are
// replaced.
TCustomAlignObject *TFrmDrawingDesigner::ItemOf(const QTreeWidgetItem *Node) const
{
    return Node ? reinterpret_cast<TCustomAlignObject *>(Node->data(0, ItemRole).value<quintptr>()) : nullptr;
}

// The group that directly holds Item, searched from the active root. CanDrop climbs the groups
// with it and relies on null at the top.
TAlignObjectList *TFrmDrawingDesigner::OwnerOf(const TCustomAlignObject *Item) const
{
    return FActiveModel && Item ? FActiveModel->FindItemOwner(Item) : nullptr;
}

// Sets the state of the buttons from the selected item and its parameters. It only reads the
// parameters; ApplyParams goes the other way.
void TFrmDrawingDesigner::UpdateControls()
{
    FUpdating = true;
    TCustomAlignObject *item = FLastItem;
    const bool below = item && item != FActiveModel;
    const TAlignObjectList *owner = below ? OwnerOf(item) : nullptr;
    // The place within the group's parameters decides the move buttons. In a group of 3, index 0
    // allows only down (0 < 2), index 1 both, and index 2 only up (2 < 2 fails).
    const int index = owner ? owner->Params().IndexOf(item->Params()) : -1;
    BtnUp->setEnabled(index > 0);
    BtnDown->setEnabled(owner && index >= 0 && index < owner->Params().Count() - 1);
    BtnAddGroup->setEnabled(below);
    BtnDelGroup->setEnabled(below);

    const TAlign align = item ? item->Params()->Align() : TAlign::alNone;
    // Stays null for an alignment that has no button.
    QAbstractButton *dock = nullptr;
    switch (align) {
    case TAlign::alTop: dock = BtnAlignTop; break;
    case TAlign::alBottom: dock = BtnAlignBottom; break;
    case TAlign::alLeft: dock = BtnAlignLeft; break;
    case TAlign::alRight: dock = BtnAlignRight; break;
    case TAlign::alClient: dock = BtnAlignClient; break;
    default: break;
    }
    PressGroupButton(FAlignGroup, dock);
    for (QAbstractButton *b : FAlignGroup->buttons())
        b->setEnabled(below);

    // An element docked to the top or bottom can be justified along the width, one docked left or
    // right along the height. Docked to the top, it offers left, centre and right; docked in the
    // centre, it offers none of the five.
    const bool horiz = below && (align == TAlign::alTop || align == TAlign::alBottom);
    const bool vert = below && (align == TAlign::alLeft || align == TAlign::alRight);
    BtnAlignmentLeft->setEnabled(horiz);
    BtnAlignmentRight->setEnabled(horiz);
    BtnAlignmentTop->setEnabled(vert);
    BtnAlignmentBottom->setEnabled(vert);
    BtnAlignmentCenter->setEnabled(horiz || vert);
    if (horiz) {
        switch (item->Params()->HorizAlign) {
        case TAlignment::taLeftJustify: PressGroupButton(FAlignmentGroup, BtnAlignmentLeft); break;
        case TAlignment::taRightJustify: PressGroupButton(FAlignmentGroup, BtnAlignmentRight); break;
        case TAlignment::taCenter: PressGroupButton(FAlignmentGroup, BtnAlignmentCenter); break;
        }
    } else if (vert) {
        switch (item->Params()->VertAlign) {
        case TVerticalAlignment::taAlignTop: PressGroupButton(FAlignmentGroup, BtnAlignmentTop); break;
        case TVerticalAlignment::taAlignBottom: PressGroupButton(FAlignmentGroup, BtnAlignmentBottom); break;
        case TVerticalAlignment::taVerticalCenter: PressGroupButton(FAlignmentGroup, BtnAlignmentCenter); break;
        }
    }
    // The page choice is offered for single elements, not for groups or the whole sheet.
    ComboPage->setEnabled(below && !item->List());
    FSrcObj = item;
    FUpdating = false;
}

// All three steps read FActiveModel and FLastItem, so both must already point into the current
// layout. If the parameters changed their order or groups, RebuildTree comes first.
void TFrmDrawingDesigner::Rebuild()
{
    RefreshTree();
    UpdateControls();
    RedrawPreview();
}

// Selects an item, or the whole sheet for null. The layout stays the same, so the nodes are kept
// and only the current one, the controls and the preview's frame change.
void TFrmDrawingDesigner::SelectItem(TCustomAlignObject *Item)
{
    FLastItem = Item ? Item : FActiveModel;
    {
        // Setting the current node would signal the change and come back into this method.
        const QSignalBlocker block(TreeViewModel);
        FUpdating = true;
        TreeViewModel->setCurrentItem(NodeOf(FLastItem));
        FUpdating = false;
    }
    UpdateControls();
    RedrawPreview();
}

// Writes the controls into the parameters: docking and justification for the selected item, the
// gap for the whole sheet. With the whole sheet selected only the gap is taken. The order of the
// elements doesn't change, so Rebuild is enough and the layout objects stay.
void TFrmDrawingDesigner::ApplyParams()
{
    if (!FActiveModel)
        return;
    if (FLastItem && FLastItem != FActiveModel) {
        TCustomAlignObjectParams &p = *FLastItem->Params();
        // With no button pressed in a group, no branch matches and the parameter keeps its value.
        QAbstractButton *dock = FAlignGroup->checkedButton();
        if (dock == BtnAlignClient)
            p.SetAlign(TAlign::alClient);
        else if (dock == BtnAlignLeft)
            p.SetAlign(TAlign::alLeft);
        else if (dock == BtnAlignRight)
            p.SetAlign(TAlign::alRight);
        else if (dock == BtnAlignTop)
            p.SetAlign(TAlign::alTop);
        else if (dock == BtnAlignBottom)
            p.SetAlign(TAlign::alBottom);
        QAbstractButton *side = FAlignmentGroup->checkedButton();
        if (side == BtnAlignmentLeft)
            p.HorizAlign = TAlignment::taLeftJustify;
        else if (side == BtnAlignmentRight)
            p.HorizAlign = TAlignment::taRightJustify;
        else if (side == BtnAlignmentTop)
            p.VertAlign = TVerticalAlignment::taAlignTop;
        else if (side == BtnAlignmentBottom)
            p.VertAlign = TVerticalAlignment::taAlignBottom;
        else if (side == BtnAlignmentCenter) {
            // One centre button serves both directions, so both are set. An element centred while
            // docked to the top is then still centred when it is docked to the left.
            p.HorizAlign = TAlignment::taCenter;
            p.VertAlign = TVerticalAlignment::taVerticalCenter;
        }
    }
    QString text = EditOffset->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double gap = text.toDouble(&ok);
    FActiveModel->Params().ViewsOffset = ok && std::isfinite(gap) ? gap : DefaultGap;
    Rebuild();
}

// Swaps the selected item with its neighbour in the same group, Delta being -1 or 1. At either end
// nothing happens: in a group of 3, index 2 with Delta 1 gives 3, which is out of range. Moving to
// another group is DropItem's work.
void TFrmDrawingDesigner::MoveBy(int Delta)
{
    TAlignObjectList *owner = FLastItem && FLastItem != FActiveModel ? OwnerOf(FLastItem) : nullptr;
    if (!owner)
        return;
    TAlignObjectListParams &params = owner->Params();
    const int i = params.IndexOf(FLastItem->Params());
    const int j = i + Delta;
    if (i < 0 || j < 0 || j >= params.Count())
        return;
    params.Exchange(i, j);
    // The selection is found again by its parameters, so pressing the button repeatedly moves the
    // same item on.
    RebuildTree(FPages[size_t(FActivePage)]);
    Rebuild();
}

void TFrmDrawingDesigner::MoveUp() { MoveBy(-1); }
void TFrmDrawingDesigner::MoveDown() { MoveBy(1); }

// Removes the selected group if it is empty. The whole sheet and single elements are ignored, and
// a group with elements gives a message, so no element's parameters are lost.
void TFrmDrawingDesigner::DeleteGroup()
{
    if (!FLastItem || FLastItem == FActiveModel || !FLastItem->List())
        return;
    TAlignObjectListParams &group = FLastItem->AsList().Params();
    if (group.Count() > 0) {
        TDialogs::ErrBox(TranslateText("Нельзя удалить группу с элементами"));
        return;
    }
    TAlignObjectList *owner = OwnerOf(FLastItem);
    if (!owner)
        return;
    // RebuildTree finds the selection by its parameters. Those of the group are about to go, so
    // the selection moves to the owner first.
    FLastItem = owner;
    FSrcObj = FDestObj = nullptr;
    // The nodes go before the layout objects whose addresses they hold.
    TreeViewModel->clear();
    owner->Params().Remove(&group);
    RebuildTree(FPages[size_t(FActivePage)]);
    Rebuild();
}

// Groups are made only by the layouts themselves.
void TFrmDrawingDesigner::AddGroup() {}

// Tells whether Src may be moved into Dest: Dest has to be a group, and the root can't be moved.
// The tree asks while dragging, and DropItem asks again before it changes anything.
bool TFrmDrawingDesigner::CanDrop(const TCustomAlignObject *Src, const TCustomAlignObject *Dest) const
{
    if (!Src || !Dest || !Dest->List() || Src == Dest || Src == FActiveModel)
        return false;
    // Src is in that group already; its place there is changed by MoveBy.
    if (OwnerOf(Src) == Dest)
        return false;
    // Never into itself: Src owns no group on the way up from Dest.
    for (const TCustomAlignObject *o = Dest; o; o = OwnerOf(o))
        if (o == Src)
            return false;
    return true;
}

// Moves Src's parameters to the end of Dest's list and makes the layout objects anew. A refused
// move leaves everything as it was.
void TFrmDrawingDesigner::DropItem(TCustomAlignObject *Src, TCustomAlignObject *Dest)
{
    if (!CanDrop(Src, Dest))
        return;
    // Both references are to parameter lists, not layout objects, so the rebuild below doesn't
    // affect them.
    TAlignObjectListParams &from = OwnerOf(Src)->Params();
    TAlignObjectListParams &to = Dest->AsList().Params();
    auto it = std::find_if(from.Items.begin(), from.Items.end(),
                           [Src](const auto &p) { return p.get() == Src->Params(); });
    if (it == from.Items.end())
        return;
    // Taken out before the erase, which would otherwise destroy the parameters. The object keeps
    // its address, so its sample drawer and the selection are found again after the move.
    std::unique_ptr<TCustomAlignObjectParams> moved = std::move(*it);
    from.Items.erase(it);
    to.Items.push_back(std::move(moved));
    FDestObj = Dest;
    FLastItem = Src;
    TreeViewModel->clear();
    RebuildTree(FPages[size_t(FActivePage)]);
    Rebuild();
}

// Puts the active page's layout back to its default arrangement and gap, then selects the whole
// sheet.
void TFrmDrawingDesigner::ResetPage()
{
    if (!FActiveModel)
        return;
    TPage &page = FPages[size_t(FActivePage)];
    // Nodes and selection hold addresses of layout objects that are replaced below, so they are
    // dropped first.
    TreeViewModel->clear();
    FLastItem = FSrcObj = FDestObj = nullptr;
    // The parameters the scales were taken from are made anew.
    page.ClearedMstb.clear();
    TAlignViewsModelParams &params = page.Model->Params();
    // The default gap is read from a freshly made object, so its value is not repeated here.
    params.ViewsOffset = TAlignViewsModelParams().ViewsOffset;
    params.Init();
    page.Tree = std::make_unique<TAlignViewsModel>(&params);
    FActiveModel = page.Tree.get();
    // RebuildTree wouldn't do: the drawers are filed under the addresses of the old parameters, so
    // the samples are read again for the new ones.
    MakeSamples(page);
    EditOffset->setText(FloatToStr(params.ViewsOffset, FormatSettings));
    FLastItem = FActiveModel;
    Rebuild();
}

// Arranges the samples and puts them on Sheet, then frames the selected item. The order matters:
// the frames need the positions that AlignDrawers has worked out. The caller has to activate the
// sheet first.
void TFrmDrawingDesigner::DrawPreviewSheet(TOblOkn &Sheet)
{
    if (!FActiveModel)
        return;
    FActiveModel->DrawGabarits = true;
    FActiveModel->AlignDrawers();
    FActiveModel->DrawToObl(Sheet);
    if (FLastItem)
        FLastItem->DrawRect(Sheet, SelectionColor);
}

// Draws the active layout on a temporary sheet and turns that into the preview's picture. Without
// an active layout the picture stays empty.
void TFrmDrawingDesigner::RedrawPreview()
{
    FPaintBoxWMF->ClearImage();
    if (FActiveModel) {
        TDraftState &st = DraftState();
        // Activating the previous sheet again would take the preview's
        // transform for its own: the keeper puts the view back instead.
        TDraftViewKeeper keep;
        // Set before the sheet is made and put back after it is gone, since locals end in reverse
        // order; the keeper, declared first, ends last.
        TDraftValueScope<double> scale(st.mstb, FDesignMstb);
        {
            TOblOkn sheet(TranslateText("Предпросмотр чертежа"), FDesignMstb);
            {
                // DrawOff is set only while the sheet is filled; the block ends before the picture
                // is made.
                TDraftValueScope<bool> off(st.DrawOff, true);
                sheet.Activate();
                DrawPreviewSheet(sheet);
            }
            TRWFiles::DrawOblOknToWMF(sheet, *FPaintBoxWMF->WMF());
        }
        FPaintBoxWMF->ShowAll();
    }
    FPaintBoxWMF->update();
}

// Handles keys for the gap field. True means the key is used up; other events and keys go on to
// the dialog and the field.
bool TFrmDrawingDesigner::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == EditOffset && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter applies the gap and stops here, so the default button isn't pressed and the
            // dialog stays open.
            ApplyParams();
            return true;
        }
        const QString text = k->text();
        // Only single printable characters are checked. Backspace, arrows and Ctrl combinations
        // have no printable text and reach the field unchanged.
        if (text.size() == 1 && text[0].isPrint()) {
            // The selection is replaced by the key: the filter sees what stays.
            QString rest = EditOffset->text();
            // With "12,5" in the field, "2,5" selected and 7 typed, the filter gets the rest "1"
            // and position 1.
            if (EditOffset->hasSelectedText())
                rest.remove(EditOffset->selectionStart(), EditOffset->selectedText().size());
            const qsizetype at = EditOffset->hasSelectedText()
                ? EditOffset->selectionStart()
                : EditOffset->cursorPosition();
            // Three outcomes: null drops the key, the same character is left for the field to
            // insert, and a different one is inserted here in its place.
            const QChar c = FilterNumberKeyEx(text[0], false, rest, true, false, at);
            if (c.isNull())
                return true;
            if (c != text[0]) {
                // insert replaces the selected text, just as typing would.
                EditOffset->insert(QString(c));
                return true;
            }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
