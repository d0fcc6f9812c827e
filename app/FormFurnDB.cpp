/*
 * Lets the user browse the fittings base by category and add, copy, edit, delete or import
 * fittings. Choosing a category builds the frame for its kind and fills the list; choosing a
 * fitting makes a working copy, which the frame and the material row then edit. Saving an edit
 * assigns the copy back to its entry, while adding, deleting and importing change the shared base
 * at once. The cache is held from construction until OK releases and flushes it, or until the
 * changes are dropped. FCurFurn points into the base, so the list is refilled after entries
 * change.
 */
#include "app/FormFurnDB.h"

#include "app/DoorKernel.h"
#include "app/FrameFurnInterface.h"
#include "app/RegistredFurnFrames.h"
#include "core/AppEnvironment.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/VorParamsSections.h"
#include "core/XBSFormat.h"
#include "core/ui/Forms.h"
#include "core/ui/VorParamsUI.h"
#include "platform/NativeXml.h"
#include "core/ui/VorFileDialog.h"
#include "doors/FurnDBImporter.h"
#include "doors/ParamFurnCache.h"
#include "editing/DoorFrameServices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

using F = TParamFurnCustom;
// Marks a swatch or fitting without a colour. It lies above the 24 bits a drawn colour uses, so no
// real colour equals it, and below 2^31, so it survives the casts to int when it is stored.
constexpr uint32_t kNoColor = 0x1FFFFFFF;

// The category tree: a group (caption, no code) holds the codes after it
// up to the next entry with a caption of its own.
struct TCategoryNode
{
    // Kept untranslated; the tree passes it through TranslateText when it is built.
    const char *Group;   // null: a category of its own
    // Must not be empty: an entry without a caption shows its first code, and a group without
    // children would no longer count as a group.
    std::vector<int> Codes;
};

// The order here is the order in the tree. The first entry has to be a group, because the tree
// opens on the first child of its first top-level item.
const TCategoryNode kCategories[] = {
    {"Опоры", {F::pftSupportCylindrical, F::pftSupportKitchen, F::pftSupportWheel}},
    {nullptr, {F::pftClip}},
    {"Подвески",
     {F::pftSuspensionFrontWall, F::pftSuspensionRearWall, F::pftSuspensionCutOnRear, F::pftSuspensionPlankOnSide,
      F::pftSuspensionCornetOnCover, F::pftSuspensionHingeOnSide}},
    {nullptr, {F::pftSaddle}},
    {"Штанги",
     {F::pftRodTubeCircle, F::pftRodTubeEllipseSide, F::pftRodTubeEllipseTop, F::pftRodTelescopic,
      F::pftRodHolder}},
    {nullptr, {F::pftLight}},
    {"Замки", {F::pftCastleKey, F::pftCastleLock}},
    {nullptr, {F::pftPlank}},
    {"Профили",
     {F::pftProfileEnd, F::pftProfileSeparator, F::pftProfileConnector, F::pftProfileAmortized, F::pftProfileDust,
      F::pftProfileMask}},
    {"Направляющие", {F::pftRailTop, F::pftRailBottom}},
    {"Ролики", {F::pftRollerBlockTop, F::pftRollerBlockBottom}},
    {nullptr, {F::pftPozitioner}},
    {nullptr, {F::pftStop}},
    {"Лифты", {F::pftLiftTelescopic, F::pftLiftHinge}},
};

// Holds the kind's code on category items. Groups do not set it, so reading it from a group gives
// 0, which must not be taken for a code.
constexpr int kCodeRole = Qt::UserRole;

// Tells a group by its children alone; null is no group, so callers may pass a missing item.
bool IsGroup(const QTreeWidgetItem *Node)
{
    return Node && Node->childCount() > 0;
}

// A category, or null, comes back unchanged, so the result can be used without asking first what
// the item was.
QTreeWidgetItem *FirstCategory(QTreeWidgetItem *Node)
{
    return IsGroup(Node) ? Node->child(0) : Node;
}

bool WithArticle()
{
    // Without the program's parameters the articles are shown.
    return VtParams ? VtParams->Main()->MaterialNameWithArticul : true;
}

QIcon Icon(QWidget *W, QStyle::StandardPixmap P)
{
    return W->style()->standardIcon(P);
}

} // namespace

// ---------------------------------------------------------------------------

TColorSwatch::TColorSwatch(QWidget *Parent) : QToolButton(Parent)
{
    setFixedSize(36, 22);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] {
        // The marker for no colour means nothing to the colour dialog, so the choice then starts
        // from white.
        uint32_t c = FColor == kNoColor ? 0xFFFFFF : FColor;
        if (SelectColor(c)) {
            // SetColor itself emits nothing. Only a choice made by the user emits ColorChosen, so
            // filling the swatch from a fitting does not write back into that fitting.
            SetColor(c);
            emit ColorChosen(c);
        }
    });
}

void TColorSwatch::SetColor(uint32_t Value)
{
    FColor = Value;
    setToolTip(Value == kNoColor ? TranslateText("Без цвета") : QString());
    update();
}

void TColorSwatch::paintEvent(QPaintEvent *Event)
{
    QToolButton::paintEvent(Event);
    QPainter p(this);
    // drawRect paints its outline one pixel beyond the width and height, hence 5 against 4. In the
    // 36 by 22 button the rectangle is 27 by 13 and its outline covers columns 4 to 31, leaving
    // four pixels free on each side.
    const QRect r = rect().adjusted(4, 4, -5, -5);
    if (FColor == kNoColor) {
        // No colour of its own: crossed out.
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(r);
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    }
    // Red is in the low byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
    p.fillRect(r, QColor(int(FColor & 0xFF), int((FColor >> 8) & 0xFF), int((FColor >> 16) & 0xFF)));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(r);
}

// ---------------------------------------------------------------------------

TFrmFurnDB::TFrmFurnDB(TFurnCache *CacheFurnDir, QWidget *Parent)
    : QDialog(Parent), FCacheFurnDir(CacheFurnDir), FParamDB(&CacheFurnDir->ParamDB)
{
    setObjectName(QStringLiteral("FrmFurnDB"));
    setWindowTitle(TranslateText("База фурнитуры"));
    setMinimumSize(300, 400);
    // Paired with exactly one Release, either in ButtonOkClick or in DropChanges. FHeld records
    // whether that Release is still owed.
    FCacheFurnDir->Hold();
    FHeld = true;

    auto *root = new QVBoxLayout(this);
    auto *splitter = new QSplitter(this);
    root->addWidget(splitter, 1);

    TreeView = new QTreeWidget(splitter);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    // The tree is kept fully open: with no decoration, no expandable items and no expanding on
    // double click, a group cannot be folded.
    TreeView->setRootIsDecorated(false);
    TreeView->setItemsExpandable(false);
    TreeView->setExpandsOnDoubleClick(false);
    TreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setIndentation(14);

    auto *right = new QWidget(splitter);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(4, 0, 0, 0);
    auto *bars = new QHBoxLayout;
    auto *tools = new QToolBar(right);
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tools->setIconSize(QSize(20, 20));
    ItemAdd = tools->addAction(Icon(this, QStyle::SP_FileIcon), TranslateText("Добавить"));
    ItemMakeCopy = tools->addAction(Icon(this, QStyle::SP_FileDialogNewFolder), TranslateText("Создать копию"));
    tools->addSeparator();
    ItemDelete = tools->addAction(Icon(this, QStyle::SP_TrashIcon), TranslateText("Удалить"));
    tools->addSeparator();
    ItemEdit = tools->addAction(Icon(this, QStyle::SP_FileDialogDetailedView), TranslateText("Редактировать"));
    tools->addSeparator();
    ItemSave = tools->addAction(Icon(this, QStyle::SP_DialogSaveButton), TranslateText("Сохранить"));
    ItemCancel = tools->addAction(Icon(this, QStyle::SP_DialogCancelButton), TranslateText("Отменить"));
    // The item actions show their pictures with hints; Save and Cancel their texts too.
    for (QAction *a : {ItemAdd, ItemMakeCopy, ItemDelete, ItemEdit})
        a->setToolTip(a->text());
    for (QAction *a : {ItemSave, ItemCancel})
        if (auto *b = qobject_cast<QToolButton *>(tools->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bars->addWidget(tools, 1);
    bars->addWidget(new QLabel(TranslateText("Штучная"), right));
    ShapeColorBlock = new TColorSwatch(right);
    ShapeColorBlock->setObjectName(QStringLiteral("ShapeColorBlock"));
    bars->addWidget(ShapeColorBlock);
    bars->addSpacing(8);
    bars->addWidget(new QLabel(TranslateText("Погонаж"), right));
    ShapeColorProfile = new TColorSwatch(right);
    ShapeColorProfile->setObjectName(QStringLiteral("ShapeColorProfile"));
    bars->addWidget(ShapeColorProfile);
    rl->addLayout(bars);

    PanelList = new QWidget(right);
    auto *ll = new QHBoxLayout(PanelList);
    ll->setContentsMargins(0, 0, 0, 0);
    ComboBoxFurn = new QComboBox(PanelList);
    ComboBoxFurn->setObjectName(QStringLiteral("ComboBoxFurn"));
    // Long material names are cut with an ellipsis; the tooltip shows them whole.
    ComboBoxFurn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxFurn->setMinimumContentsLength(20);
    ll->addWidget(ComboBoxFurn, 1);
    ButtonPrevious = new QToolButton(PanelList);
    ButtonPrevious->setText(QStringLiteral("<"));
    ButtonNext = new QToolButton(PanelList);
    ButtonNext->setText(QStringLiteral(">"));
    ll->addWidget(ButtonPrevious);
    ll->addWidget(ButtonNext);
    rl->addWidget(PanelList);

    PanelMaterial = new QWidget(right);
    auto *ml = new QHBoxLayout(PanelMaterial);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(new QLabel(TranslateText("Материал"), PanelMaterial));
    // The fitting's name and article are typed, or taken from the materials
    // base with "...".
    EditMaterial = new QLineEdit(PanelMaterial);
    EditMaterial->setObjectName(QStringLiteral("EditMaterial"));
    ml->addWidget(EditMaterial, 2);
    ButtonSelectMaterial = new QToolButton(PanelMaterial);
    ButtonSelectMaterial->setText(QStringLiteral("..."));
    ml->addWidget(ButtonSelectMaterial);
    ml->addWidget(new QLabel(TranslateText("Артикул"), PanelMaterial));
    EditArticle = new QLineEdit(PanelMaterial);
    EditArticle->setObjectName(QStringLiteral("EditArticle"));
    ml->addWidget(EditArticle, 1);
    ml->addWidget(new QLabel(TranslateText("Цвет"), PanelMaterial));
    ShapeColor = new TColorSwatch(PanelMaterial);
    ShapeColor->setObjectName(QStringLiteral("ShapeColor"));
    ml->addWidget(ShapeColor);
    rl->addWidget(PanelMaterial);

    auto *scroll = new QScrollArea(right);
    // Kept so that PreferredSize can force a minimum size on it for a moment; the cast there
    // relies on it being a QScrollArea.
    FFrameScroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *area = new QWidget(scroll);
    area->setObjectName(QStringLiteral("PanelFrame"));
    FFrameArea = new QVBoxLayout(area);
    FFrameArea->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(area);
    rl->addWidget(scroll, 1);
    splitter->setStretchFactor(1, 1);

    auto *bottom = new QHBoxLayout;
    auto *import = new QToolButton(this);
    import->setText(TranslateText("Импорт"));
    import->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(import);
    ItemImportNew = menu->addAction(TranslateText("Из базы фурнитуры Vorta 9"));
    ItemImportOld = menu->addAction(TranslateText("Из базы фурнитуры VORTA-Шкаф 8"));
    import->setMenu(menu);
    bottom->addWidget(import);
    bottom->addStretch(1);
    ButtonOk = new QPushButton(TranslateText("ОК"), this);
    // Enter presses OK while the list is browsed. During an edit OK is disabled and keyPressEvent
    // takes Enter for saving the fitting.
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(TranslateText("Отмена"), this);
    ButtonCancel->setAutoDefault(false);
    bottom->addWidget(ButtonOk);
    bottom->addWidget(ButtonCancel);
    root->addLayout(bottom);

    connect(ItemAdd, &QAction::triggered, this, &TFrmFurnDB::ItemAddClick);
    connect(ItemMakeCopy, &QAction::triggered, this, &TFrmFurnDB::ItemMakeCopyClick);
    connect(ItemDelete, &QAction::triggered, this, &TFrmFurnDB::ItemDeleteClick);
    connect(ItemEdit, &QAction::triggered, this, &TFrmFurnDB::ItemEditClick);
    connect(ItemSave, &QAction::triggered, this, [this] { ItemSaveClick(true); });
    connect(ItemCancel, &QAction::triggered, this, [this] { ItemSaveClick(false); });
    connect(ButtonPrevious, &QToolButton::clicked, this, &TFrmFurnDB::ButtonPreviousClick);
    connect(ButtonNext, &QToolButton::clicked, this, &TFrmFurnDB::ButtonNextClick);
    // activated comes only from the user's choice, not from setCurrentIndex. Code that moves the
    // list itself therefore has to call ComboBoxFurnChange and UpdateListButtons.
    connect(ComboBoxFurn, &QComboBox::activated, this, [this] {
        ComboBoxFurnChange();
        UpdateListButtons();
    });
    connect(ButtonSelectMaterial, &QToolButton::clicked, this, &TFrmFurnDB::ButtonSelectMaterialClick);
    // textEdited, unlike textChanged, is silent on setText, so LoadEditFurn can fill both boxes in
    // turn without a half-filled name and article reaching the working copy.
    for (QLineEdit *e : {EditMaterial, EditArticle})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (FEditFurn)
                FEditFurn->SetMaterial(TypedMaterial());
        });
    connect(ShapeColor, &TColorSwatch::ColorChosen, this, [this](uint32_t C) {
        if (FEditFurn)
            FEditFurn->SetColor(int(C));
    });
    connect(ItemImportNew, &QAction::triggered, this, &TFrmFurnDB::ButtonImportNewClick);
    connect(ItemImportOld, &QAction::triggered, this, &TFrmFurnDB::ButtonImportOldClick);
    connect(ButtonOk, &QPushButton::clicked, this, &TFrmFurnDB::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFrmFurnDB::reject);
    // Connected before the tree is built; BuildCategoryTree blocks the signal and calls the
    // handler once itself.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, &TFrmFurnDB::TreeViewChange);
    // A group is not selectable, so a press on it is passed on to its first category here.
    connect(TreeView, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *Node) {
        if (IsGroup(Node))
            TreeView->setCurrentItem(Node->child(0));
    });

    // Runs while there is no frame yet and sets the visibility of the bars and panels; building
    // the tree then loads the first kind.
    SetEditMode(false);
    BuildCategoryTree();
    // The default colours.
    if (TAppEnvironment *env = GetAppEnvironment()) {
        // Missing values read as the marker for no colour, so the swatches start crossed out.
        const TXBSNode *section = env->Section("ParamFurn", true);
        ShapeColorBlock->SetColor(uint32_t(section->ReadInteger("ColorBlock", int(kNoColor))));
        ShapeColorProfile->SetColor(uint32_t(section->ReadInteger("ColorProfile", int(kNoColor))));
    }
    // The values Modified compares with. They are read back from the swatches, so opening the
    // window alone never counts as a change.
    FColorBlockLoaded = ShapeColorBlock->Color();
    FColorProfileLoaded = ShapeColorProfile->Color();
    // The placement of the last opening, else a size that shows every kind.
    if (VtParams && VtParams->GetFormParams(this).ReadInteger("Width", 0) > 0) {
        LoadWindowSize(*VtParams, this);
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The window's frame and title take some room of the screen too.
        resize(PreferredSize(screen->availableGeometry().size() - QSize(16, 48)));
    }
    // Whole on the screen it opens on, whatever the remembered placement.
    KeepWindowOnScreen(this);
    // The tree as wide as its captions, the rest for the fittings; neither
    // side folds away.
    if (auto *splitter = qobject_cast<QSplitter *>(TreeView->parentWidget())) {
        splitter->setChildrenCollapsible(false);
        // Replaces the sizes set while the tree was built, as the window has its real width only
        // now. The right side gets at least 1, even when the window is no wider than the tree.
        splitter->setSizes({TreeView->minimumWidth(), std::max(1, width() - TreeView->minimumWidth())});
    }
    TreeView->setFocus();
}

// Measures by building every kind's frame once, so it costs as much as opening all categories in
// turn. The result is at least 1000 by 680, unless Room is smaller.
QSize TFrmFurnDB::PreferredSize(const QSize &Room)
{
    // The largest frame, each kind's filled with a new fitting (its drawings
    // shown), with the window's other rows around it.
    QSize largest(0, 0);
    for (const TCategoryNode &n : kCategories)
        for (int code : n.Codes) {
            std::unique_ptr<TParamFurnCustom> furn;
            try {
                // A kind that cannot be created is left out of the measurement and does not keep
                // the window from opening.
                furn = F::CreateNew(code);
            } catch (const Exception &) {
                continue;
            }
            std::unique_ptr<TFrame> frame(CreateFurnFrame(TParamFurnType(code), nullptr));
            if (!frame)
                continue;
            // Loaded before measuring, since the contents can change the size the frame asks for.
            if (IFrameFurn *i = FurnFrameInterface(frame.get()))
                i->LoadParams(furn.get());
            // Width and height grow separately: frames of 600 by 300 and 400 by 500 give 600 by
            // 500, which may be larger than either of them.
            largest = largest.expandedTo(frame->sizeHint());
            // The frame goes before the fitting it was loaded from, which is freed at the end of
            // this pass.
            frame.reset();
        }
    const int bars = 2 * static_cast<QScrollArea *>(FFrameScroll)->frameWidth() + 4;
    // A scroll area does not ask for the full size of what it holds, so the largest frame is set
    // as its minimum while the window's size hint is taken. Without the reset two lines on, the
    // user could not make the window smaller than that.
    FFrameScroll->setMinimumSize(largest + QSize(bars, bars));
    const QSize want = sizeHint().expandedTo(QSize(1000, 680));
    FFrameScroll->setMinimumSize(0, 0);
    // For example, a hint of 1100 by 620 becomes 1100 by 680, and in a room of 1024 by 720 it ends
    // as 1024 by 680.
    return want.boundedTo(Room);
}

TFrmFurnDB::~TFrmFurnDB()
{
    // The placement is kept however the window was closed, after Cancel too.
    if (VtParams)
        SaveWindowSize(*VtParams, this);
    // Closed without OK or Cancel (the program ends): nothing is kept.
    if (!FClosed)
        DropChanges();
}

bool TFrmFurnDB::ViewFurnBase()
{
    TFrmFurnDB form(GetFurnCache(), QApplication::activeWindow());
    form.setWindowTitle(TranslateText("База фурнитуры"));
    // True only when OK was pressed and its save went through, as accept is called nowhere else
    // here.
    return form.exec() == QDialog::Accepted;
}

void TFrmFurnDB::BuildCategoryTree()
{
    // Clearing and filling the tree would otherwise send current-item changes for a half-built
    // tree.
    const QSignalBlocker block(TreeView);
    TreeView->clear();
    QFont bold = TreeView->font();
    bold.setBold(true);
    int widest = 0;
    const QFontMetrics fm(TreeView->font());
    const auto category = [&](int Code, QTreeWidgetItem *Parent) {
        auto *item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(TreeView);
        item->setText(0, F::CategoryName(Code));
        item->setData(0, kCodeRole, Code);
        item->setSizeHint(0, QSize(-1, 25));
        // Captions inside a group start one indentation further right, so their width counts that
        // much more.
        widest = std::max(widest, fm.horizontalAdvance(item->text(0)) + (Parent ? TreeView->indentation() : 0));
    };
    for (const TCategoryNode &n : kCategories) {
        if (!n.Group) {
            category(n.Codes.front(), nullptr);
            continue;
        }
        // Groups are headings: bold, greyed, never collapsed; a click
        // goes on to their first category.
        auto *group = new QTreeWidgetItem(TreeView);
        group->setText(0, TranslateText(n.Group));
        group->setFont(0, bold);
        group->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        // Enabled but not selectable: the heading still reacts to a press, which moves on to its
        // first child.
        group->setFlags(Qt::ItemIsEnabled);
        group->setSizeHint(0, QSize(-1, 25));
        for (int code : n.Codes)
            category(code, group);
    }
    TreeView->expandAll();
    // Leaves the user some play: with a widest caption of 180 pixels the tree can be 240 to 380
    // wide.
    TreeView->setMinimumWidth(widest + 60);
    TreeView->setMaximumWidth(widest + 200);
    if (auto *splitter = qobject_cast<QSplitter *>(TreeView->parentWidget()))
        splitter->setSizes({widest + 60, width() - widest - 60});
    TreeView->setCurrentItem(TreeView->topLevelItem(0)->child(0));
    // The blocked signal did not reach the handler, so the first kind's frame and list are loaded
    // by this direct call.
    TreeViewChange(TreeView->currentItem(), nullptr);
}

void TFrmFurnDB::SelectKind(int FurnType)
{
    // Groups are skipped because their missing code reads as 0 and could match a real kind. A code
    // that is not in the tree leaves the selection as it is.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if (!IsGroup(*it) && (*it)->data(0, kCodeRole).toInt() == FurnType) {
            TreeView->setCurrentItem(*it);
            return;
        }
}

void TFrmFurnDB::TreeViewChange(QTreeWidgetItem *Node, QTreeWidgetItem *Previous)
{
    if (IsGroup(Node)) {
        // Arrow keys step over a group; anything else lands on its first category.
        QTreeWidgetItem *to = FirstCategory(Node);
        // Coming from the group's own first child means moving up, so the target is the item above
        // the heading, for instance the last category of the group before. At the very top nothing
        // is above and the first child stays current.
        if (Previous == Node->child(0))
            if (QTreeWidgetItem *above = TreeView->itemAbove(Node))
                to = FirstCategory(above);
        // Calls this handler again with a category; that inner call does the loading.
        TreeView->setCurrentItem(to);
        return;
    }
    // Remembers the loaded category, so that losing the current item selects it again, and coming
    // back to it does not rebuild the frame and lose the place in the list.
    QTreeWidgetItem *const old = FActiveNode;
    if (Node)
        FActiveNode = Node;
    else if (old)
        TreeView->setCurrentItem(old);
    if (!FActiveNode || FActiveNode == old)
        return;
    // Cleared before the refill, which would otherwise look for a fitting of the previous kind.
    FCurFurn = nullptr;
    ReleaseFrame();
    FCurFurnType = TParamFurnType(FActiveNode->data(0, kCodeRole).toInt());
    FCurrentFrame = CreateFurnFrame(FCurFurnType, FFrameArea->parentWidget());
    // A kind may have no frame, and a frame no interface, so other methods test both pointers
    // before use.
    if (FCurrentFrame) {
        FFrameArea->addWidget(FCurrentFrame);
        FCurrentFrameInt = FurnFrameInterface(FCurrentFrame);
    }
    FillFurnList();
    // The refill ends edit mode itself only when the kind has fittings. With an empty list this
    // call is what disables the controls of the new frame.
    SetEditMode(false);
}

void TFrmFurnDB::ReleaseFrame()
{
    // The interface belongs to the frame, so its pointer is dropped before the frame is deleted.
    FCurrentFrameInt = nullptr;
    if (FCurrentFrame) {
        delete FCurrentFrame;
        FCurrentFrame = nullptr;
    }
}

// Rebuilds the list from the base and selects FCurFurn, or the nearest position when that is null
// or gone. With a fitting in the list it also makes a new working copy and ends edit mode, so
// callers that want to edit call SetEditMode(true) afterwards.
void TFrmFurnDB::FillFurnList()
{
    // Read before the list is cleared, which resets the index.
    const int remembered = ComboBoxFurn->currentIndex();
    QStringList lines;
    std::vector<TParamFurnCustom *> objects;
    TParamFurnTypes types{FCurFurnType};
    FParamDB->GetListByTypes(types, lines, objects, WithArticle());
    // Sorted by text as the user's language compares, case ignored.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorts positions instead of the texts, so that each text keeps its object: the lines "b",
    // "A", "c" give the order 1, 0, 2. Equal texts stay in the order of the base.
    std::vector<int> order(size_t(lines.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int A, int B) { return collator.compare(lines[A], lines[B]) < 0; });
    {
        const QSignalBlocker block(ComboBoxFurn);
        ComboBoxFurn->clear();
        for (int i : order) {
            // The items hold plain pointers into the base, valid only while their entries live.
            // After a deletion the list must be filled again before anything reads them.
            ComboBoxFurn->addItem(lines[i], QVariant::fromValue(static_cast<void *>(objects[size_t(i)])));
            ComboBoxFurn->setItemData(ComboBoxFurn->count() - 1, lines[i], Qt::ToolTipRole);
        }
    }
    if (ComboBoxFurn->count() == 0) {
        // The frame keeps showing (and holding) the last working copy.
        FCurFurn = nullptr;
        if (FCurrentFrameInt)
            FCurrentFrameInt->UpdateImage();
    } else {
        int at = -1;
        for (int i = 0; i < ComboBoxFurn->count(); ++i)
            if (ComboBoxFurn->itemData(i).value<void *>() == FCurFurn)
                at = i;
        // Deleting position 2 of five leaves four, so position 2 now selects the fitting that
        // followed. Deleting the last one, position 4, is clamped to 3, and no earlier position
        // (-1) becomes 0.
        if (at < 0)
            at = std::clamp(remembered, 0, ComboBoxFurn->count() - 1);
        ComboBoxFurn->setCurrentIndex(at);
        // setCurrentIndex does not fire activated, so the selected fitting is loaded by hand.
        ComboBoxFurnChange();
    }
    UpdateListButtons();
}

void TFrmFurnDB::UpdateListButtons()
{
    // The index is -1 for an empty list, which disables both arrows.
    const int i = ComboBoxFurn->currentIndex();
    ButtonPrevious->setEnabled(i > 0);
    ButtonNext->setEnabled(i >= 0 && i < ComboBoxFurn->count() - 1);
    const bool has = FCurFurn != nullptr;
    ItemMakeCopy->setEnabled(has);
    ItemDelete->setEnabled(has);
    ItemEdit->setEnabled(has);
    ComboBoxFurn->setEnabled(has);
}

void TFrmFurnDB::ComboBoxFurnChange()
{
    // Cleared first, so an index outside the list leaves no current fitting behind.
    FCurFurn = nullptr;
    const int i = ComboBoxFurn->currentIndex();
    if (i < 0 || i >= ComboBoxFurn->count())
        return;
    SetEditMode(false);
    FCurFurn = static_cast<TParamFurnCustom *>(ComboBoxFurn->itemData(i).value<void *>());
    // The frame is bound to the new copy before the old one goes.
    const std::unique_ptr<TParamFurnCustom> previous = std::move(FEditFurn);
    // Everything typed goes into this copy. The entry in the base stays untouched until
    // ItemSaveClick assigns the copy to it, and choosing the fitting again throws unsaved edits
    // away.
    FEditFurn = FCurFurn->MakeCopy();
    LoadEditFurn();
}

void TFrmFurnDB::LoadEditFurn()
{
    const QString material = FEditFurn->Material();
    EditMaterial->setText(ExtractMaterialName(material));
    EditMaterial->setToolTip(EditMaterial->text());
    // Shows the beginning of a long name instead of its end.
    EditMaterial->setCursorPosition(0);
    EditArticle->setText(ExtractMaterialArticle(material));
    ShapeColor->SetColor(uint32_t(FEditFurn->Color()));
    // Comes last: from here on the frame works on this copy, which has to outlive that binding.
    if (FCurrentFrameInt)
        FCurrentFrameInt->LoadParams(FEditFurn.get());
}

void TFrmFurnDB::ButtonPreviousClick()
{
    if (ComboBoxFurn->count() == 0)
        return;
    ComboBoxFurn->setCurrentIndex(std::max(0, ComboBoxFurn->currentIndex() - 1));
    ComboBoxFurnChange();
    UpdateListButtons();
}

void TFrmFurnDB::ButtonNextClick()
{
    if (ComboBoxFurn->count() == 0)
        return;
    ComboBoxFurn->setCurrentIndex(std::min(ComboBoxFurn->count() - 1, ComboBoxFurn->currentIndex() + 1));
    ComboBoxFurnChange();
    UpdateListButtons();
}

// Switches between browsing and editing. While editing, the tree, the list, OK and Cancel are out
// of reach, so neither the kind nor the fitting can change under the working copy, and the edit
// has to be saved or cancelled first.
void TFrmFurnDB::SetEditMode(bool Value)
{
    FEditing = Value;
    TreeView->setEnabled(!Value);
    for (QAction *a : {ItemAdd, ItemMakeCopy, ItemDelete, ItemEdit})
        a->setVisible(!Value);
    ItemSave->setVisible(Value);
    ItemCancel->setVisible(Value);
    PanelMaterial->setVisible(Value);
    PanelList->setVisible(!Value);
    ButtonOk->setEnabled(!Value);
    ButtonCancel->setEnabled(!Value);
    if (FCurrentFrame) {
        // The general switch runs first, so that the frame's own EnableControls has the last word
        // on its controls.
        TDoorKernel::EnableComponents(FCurrentFrame, Value);
        if (FCurrentFrameInt)
            FCurrentFrameInt->EnableControls(Value);
    }
    // Editing starts in the frame's first box.
    if (Value && FCurrentFrame)
        if (QWidget *first = FCurrentFrame->nextInFocusChain(); first && FCurrentFrame->isAncestorOf(first))
            first->setFocus(Qt::TabFocusReason);
}

void TFrmFurnDB::ItemEditClick()
{
    if (FCurFurn)
        SetEditMode(true);
}

void TFrmFurnDB::ItemAddClick()
{
    // Tells ItemSaveClick that the entry exists only because of this edit: cancelling deletes it
    // again, and saving counts as a change even if nothing was altered.
    FNewItem = true;
    // The entry joins the base before it is edited. Setting it as current makes the refill find
    // and select it and make its working copy.
    FCurFurn = FParamDB->AddNew(FCurFurnType);
    FillFurnList();
    // Has to follow the refill, which ends with edit mode off.
    SetEditMode(true);
}

void TFrmFurnDB::ItemMakeCopyClick()
{
    if (!FCurFurn)
        return;
    FNewItem = true;
    std::unique_ptr<TParamFurnCustom> copy = FCurFurn->MakeCopy();
    // The copy starts without a name or article, and saving refuses an empty name, so the user has
    // to give it one of its own.
    copy->SetMaterial(QString());
    FCurFurn = FParamDB->Add(std::move(copy));
    FillFurnList();
    SetEditMode(true);
}

void TFrmFurnDB::ItemDeleteClick()
{
    if (!FCurFurn)
        return;
    if (!TDialogs::MsgDlgYesNo(TranslateText("Удалить фурнитуру") + QStringLiteral(" \"") +
                                   FCurFurn->MaterialFormat() + QStringLiteral("\"?"),
                               mtConfirmation))
        return;
    const int at = FParamDB->IndexOf(FCurFurn);
    // The pointer is dropped before its entry goes; the refill then selects by position instead.
    // The frame is bound to the working copy, not to the entry, so it can stay.
    FCurFurn = nullptr;
    if (at >= 0) {
        FParamDB->Delete(at);
        FModified = true;
    }
    FillFurnList();
}

QString TFrmFurnDB::TypedMaterial() const
{
    // Blanks at the ends are cut, so they cannot make two otherwise equal names differ.
    return JoinMaterialName(EditMaterial->text().trimmed(), EditArticle->text().trimmed());
}

// Compares name and article, ignoring case, among fittings of the current kind. The same name with
// another article is free, and so is the same pair in another kind.
bool TFrmFurnDB::NameTaken(const QString &Material) const
{
    const QString name = ExtractMaterialName(Material), article = ExtractMaterialArticle(Material);
    for (int i = 0; i < FParamDB->Count(); ++i) {
        const TParamFurnCustom *f = FParamDB->Items(i);
        // The edited entry itself is skipped, otherwise saving it under its old name would be
        // refused.
        if (f == FCurFurn || f->FurnType() != FCurFurnType)
            continue;
        const QString m = f->Material();
        if (ExtractMaterialName(m).compare(name, Qt::CaseInsensitive) == 0 &&
            ExtractMaterialArticle(m).compare(article, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A swatch set back to the colour it was loaded with no longer counts as changed, while FModified
// stays set once a change was made.
bool TFrmFurnDB::Modified() const
{
    return FModified || ShapeColorBlock->Color() != FColorBlockLoaded ||
           ShapeColorProfile->Color() != FColorProfileLoaded;
}

// Ends an edit by keeping or dropping the working copy. A refused save returns early, with edit
// mode, the copy and FNewItem as they were, so the user can correct the input and try again.
void TFrmFurnDB::ItemSaveClick(bool Save)
{
    if (!FEditing)
        return;
    if (Save) {
        if (FEditFurn)
            FEditFurn->SetMaterial(TypedMaterial());
        // The article may stay empty; the name may not.
        if (!FEditFurn || ExtractMaterialName(FEditFurn->Material()).isEmpty()) {
            TDialogs::ErrBox(TranslateText("Выберите материал"));
            EditMaterial->setFocus();
            return;
        }
        // Fittings of a kind are told apart by name and article, as designs
        // of a library are by name.
        if (NameTaken(FEditFurn->Material())) {
            TDialogs::ErrBox(TranslateText("Фурнитура с таким наименованием уже существует.") + QLatin1Char('\n') +
                             TranslateText("Измените наименование!"));
            EditMaterial->setFocus();
            EditMaterial->selectAll();
            return;
        }
        try {
            // The frame writes its controls into the copy here, before the copy is compared and
            // assigned. When it refuses, the edit goes on.
            if (!FCurrentFrameInt || !FCurrentFrameInt->SaveParams())
                return;
        } catch (const Exception &e) {
            TDialogs::ErrBox(e.Message());
            return;
        }
        // Compared before the assignment, after which the two would be alike. Saving an old
        // fitting without any change leaves the base unmodified.
        if (FNewItem || !F::FurnEqual(FCurFurn, FEditFurn.get()))
            FModified = true;
        // Assigned in place, so the entry keeps its address and the refill finds it again.
        FCurFurn->Assign(FEditFurn.get());
    } else if (FNewItem && FCurFurn) {
        // Takes back the entry that adding or copying had put into the base. Cancelling the edit
        // of an older fitting needs no undo, since only the copy was changed.
        const int at = FParamDB->IndexOf(FCurFurn);
        FCurFurn = nullptr;
        if (at >= 0)
            FParamDB->Delete(at);
    }
    // Sorts a renamed fitting into its new place and, after a cancel, replaces the edited copy
    // with a new one.
    FillFurnList();
    // Still needed when the cancelled fitting was the only one of its kind: the refill of an empty
    // list does not end edit mode.
    SetEditMode(false);
    FNewItem = false;
    ComboBoxFurn->setFocus();
}

void TFrmFurnDB::ButtonSelectMaterialClick()
{
    if (!FEditFurn)
        return;
    QString m;
    try {
        m = TDoorFrameServices::Materials().SelectFurnMaterial();
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
        return;
    }
    // An empty text means nothing was chosen, and the typed name stays.
    if (m.isEmpty())
        return;
    // The chosen item names the fitting: a name already typed or kept goes
    // only when the user agrees.
    const QString typed = TypedMaterial();
    // No question is asked when the name box is empty or the chosen material is the one already
    // there.
    if (!ExtractMaterialName(typed).isEmpty() && typed != m &&
        !TDialogs::MsgDlgYesNo(TranslateFormat("Заменить наименование фурнитуры \"%s\" на \"%s\"?",
                                               MaterialCaption(typed), MaterialCaption(m)),
                               mtConfirmation))
        return;
    // Written to the copy directly, because setText below does not fire textEdited.
    FEditFurn->SetMaterial(m);
    EditMaterial->setText(ExtractMaterialName(m));
    EditMaterial->setToolTip(EditMaterial->text());
    EditArticle->setText(ExtractMaterialArticle(m));
}

void TFrmFurnDB::ButtonImportNewClick()
{
    QString file;
    if (!OpenFileDialog(OFurnNew, file, false))
        return;
    // Saved only by OK, like every other change of the window.
    if (TFurnDBImporter::ImportNew(file, *FParamDB, false)) {
        // Set only when the import reports success, and before the refill, so closing the window
        // then asks whether to save.
        FModified = true;
        FillFurnList();
    }
}

void TFrmFurnDB::ButtonImportOldClick()
{
    QString file;
    if (!OpenFileDialog(OFurnOld, file, false))
        return;
    if (TFurnDBImporter::Import(file, *FParamDB, false)) {
        FModified = true;
        FillFurnList();
    }
}

void TFrmFurnDB::ButtonOkClick()
{
    if (FEditing)
        return;
    try {
        if (TAppEnvironment *env = GetAppEnvironment()) {
            TXBSNode *section = env->Section("ParamFurn", true);
            // Replaced in place: a second child of the name would never be read.
            section->OverwriteInteger("ColorBlock", int(ShapeColorBlock->Color()));
            section->OverwriteInteger("ColorProfile", int(ShapeColorProfile->Color()));
            env->Flush();
        }
        // The hold is given up before the flush, and FHeld follows at once, so the handler below
        // can tell whether the failure came before or after the release.
        FCacheFurnDir->Release();
        FHeld = false;
        FCacheFurnDir->Flush();
    } catch (const Exception &e) {
        // A failed flush takes the hold again, as the window stays open with its changes. If the
        // settings failed first, the hold was never released, and a second one would stay
        // unpaired.
        if (!FHeld) {
            FCacheFurnDir->Hold();
            FHeld = true;
        }
        TDialogs::ErrBox(e.Message());
        return;
    }
    // Set before closing, so the destructor does not drop what was just saved.
    FClosed = true;
    accept();
}

void TFrmFurnDB::DropChanges()
{
    // Makes a second call harmless: after Cancel the destructor finds the window closed and does
    // nothing.
    if (FClosed)
        return;
    FClosed = true;
    // The frame is bound to the working copy, so it has to go before the copy is freed below.
    ReleaseFrame();
    FCurFurn = nullptr;
    FEditFurn.reset();
    if (FHeld) {
        FCacheFurnDir->Release();
        FHeld = false;
    }
    FCacheFurnDir->ContentChanged();
    FCacheFurnDir->Prepare();
}

void TFrmFurnDB::reject()
{
    // Esc while a fitting is edited cancels that edit, not the window.
    if (FEditing) {
        ItemSaveClick(false);
        return;
    }
    // Deciding on Modified means that closing an unchanged window asks nothing.
    if (Modified()) {
        const int answer = TDialogs::MessageDlg(TranslateText("Сохранить изменения в базе фурнитуры?"), mtConfirmation,
                                                {mbYes, mbNo, mbCancel});
        if (answer == mrYes) {
            // As OK; a save that fails keeps the window and the changes.
            ButtonOkClick();
            return;
        }
        // Cancel, or any answer other than No, keeps the window open with its changes.
        if (answer != mrNo)
            return;
    }
    DropChanges();
    QDialog::reject();
}

void TFrmFurnDB::keyPressEvent(QKeyEvent *Event)
{
    // Without this QDialog would hand Enter to the default button OK, which is disabled during an
    // edit, and the key would do nothing.
    if (FEditing && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)) {
        ItemSaveClick(true);
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFrmFurnDB::closeEvent(QCloseEvent *Event)
{
    // Closing is refused while a fitting is edited; otherwise it cancels.
    if (FEditing) {
        Event->ignore();
        return;
    }
    // QDialog answers a close by calling reject, so the question about unsaved changes is asked
    // there, and the window stays when the user cancels it.
    QDialog::closeEvent(Event);
}
