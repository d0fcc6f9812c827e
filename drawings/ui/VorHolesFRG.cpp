/*
 * Lets the user give holes, or whole fasteners, a name and drawing fragments, working on a private
 * copy of the symbols that is written back only on acceptance. Control runs from left to right: a
 * tab picks a list, the list a fastener, and ShowFastSymbol shows either its holes or its own
 * fragment, depending on FForFastTable. The list items carry raw pointers into the copy, so
 * whatever removes or imports symbols must rebuild the lists with FillFastLists. FFilling silences
 * the selection handlers meanwhile. Edits go straight into the current symbol, after which its
 * controls are usually shown anew.
 */
#include "VorHolesFRG.h"

#include "drawings/ui/VorDialogButtons.h"
#include "core/Localization.h"
#include "core/VorFileDialog.h"
#include "core/VorParamsLibs.h"
#include "core/ui/PaintBoxWMF.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsSymbols.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using drawings::TVtFastSymbol;
using drawings::TVtFastSymbols;
using drawings::TVtHoleSymbol;

namespace {

// Largest difference at which two sizes still count as equal: 5 and 5.0004 match, 5 and 5.002 do
// not.
constexpr double HolesKindAccuracy = 0.001;
constexpr int HolesPictureSize = 96;
const THoleFragmentSide HolesSides[3] = {hfsFront, hfsBack, hfsTorec};

// Two holes are of one kind when the blind flag, the diameter and the depth all agree;
// HoleFragmentChoices offers fragments only between such holes.
bool HolesSameKind(const TVtHoleSymbol &A, const TVtHoleSymbol &B)
{
    return A.Blind == B.Blind && std::abs(A.Diameter - B.Diameter) < HolesKindAccuracy &&
           std::abs(A.Depth - B.Depth) < HolesKindAccuracy;
}

// Without choices the box is a plain edit: the arrow goes.
void HolesSetChoices(QComboBox *Combo, const QStringList &Items, const QString &Text)
{
    const QSignalBlocker block(Combo);
    Combo->clear();
    Combo->addItems(Items);
    // Must come after addItems: filling an empty combo makes its first entry current and puts it
    // in the edit, which would show a suggestion as if it were the stored name.
    Combo->setEditText(Text);
    Combo->setStyleSheet(Items.isEmpty()
                             ? QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"
                                              "QComboBox::down-arrow { image: none; }")
                             : QString());
}

QToolButton *HolesSmallButton(const QString &Text, const QString &Hint, QWidget *Parent)
{
    auto *b = new QToolButton(Parent);
    b->setText(Text);
    b->setToolTip(Hint);
    return b;
}

} // namespace

// Returns a reference into the hole, so one call serves for reading and for assigning a side's
// fragment. Any side other than back and end face gives the front one.
QString &HoleFragment(TVtHoleSymbol &Hole, THoleFragmentSide Side)
{
    switch (Side) {
    case hfsBack: return Hole.BackFragment;
    case hfsTorec: return Hole.TorecFragment;
    default: return Hole.FrontFragment;
    }
}

const QString &HoleFragment(const TVtHoleSymbol &Hole, THoleFragmentSide Side)
{
    // The cast only lets both overloads share one switch; nothing is written, and the result is
    // const again.
    return HoleFragment(const_cast<TVtHoleSymbol &>(Hole), Side);
}

// Suggests fragment names already used for the same side of the same kind of hole in other
// fasteners. If the current name is "a" and the others hold "a", "b", an empty name, "b" and "c",
// the result is "b", "c", in the order found.
QStringList HoleFragmentChoices(const TVtFastSymbols &Symbols, const TVtHoleSymbol &Hole, THoleFragmentSide Side)
{
    const QString &current = HoleFragment(Hole, Side);
    QStringList result;
    QSet<QString> seen;
    for (int i = 0; i < Symbols.Count(); ++i) {
        const TVtFastSymbol *fast = Symbols.Items(i);
        // The hole's own fastener is left out entirely, even where it has another hole of the same
        // kind.
        if (fast == Hole.Parent)
            continue;
        for (int j = 0; j < fast->Count(); ++j) {
            const TVtHoleSymbol *h = fast->Items(j);
            if (!HolesSameKind(*h, Hole))
                continue;
            const QString &name = HoleFragment(*h, Side);
            if (name.isEmpty() || name == current || seen.contains(name))
                continue;
            seen.insert(name);
            result << name;
        }
    }
    return result;
}

// Gives the diameter alone for a through hole and adds the depth for a blind one, as in D=5 and
// D=5x12 when FloatToStrRazmer prints bare digits.
QString HoleSymbolCaption(const TVtHoleSymbol &Hole)
{
    QString text = QStringLiteral("D=") + FloatToStrRazmer(Hole.Diameter);
    if (Hole.Blind)
        text += QStringLiteral("x") + FloatToStrRazmer(Hole.Depth);
    return text;
}

// ---------------------------------------------------------------------------

TFormHolesFRG::TFormHolesFRG(TVtFastSymbols *FastSymbols, bool ForFastTable, QWidget *Parent)
    : QDialog(Parent), FFastSymbolsAdr(FastSymbols), FFastSymbols(std::make_unique<TVtFastSymbols>()),
      FForFastTable(ForFastTable)
{
    // A null source leaves the copy empty, and the dialog still opens with empty lists.
    if (FFastSymbolsAdr)
        FFastSymbols->Assign(*FFastSymbolsAdr);
    setWindowTitle(ForFastTable ? TranslateText("Условные обозначения крепежа")
                                : TranslateText("Условные обозначения отверстий крепежа"));

    // Left: the fasteners of the model and all fasteners.
    PageControlFast = new QTabWidget(this);
    TabModel = new QWidget;
    ListModel = new QListWidget(TabModel);
    (new QVBoxLayout(TabModel))->addWidget(ListModel);
    TabAll = new QWidget;
    ListAll = new QListWidget(TabAll);
    // Several fasteners can be marked here because DeleteSelected works on this list; the model
    // list keeps single selection.
    ListAll->setSelectionMode(QAbstractItemView::ExtendedSelection);
    (new QVBoxLayout(TabAll))->addWidget(ListAll);
    PageControlFast->addTab(TabModel, TranslateText("Обозначения в текущей модели"));
    PageControlFast->addTab(TabAll, TranslateText("Все обозначения"));
    for (QListWidget *l : {ListModel, ListAll})
        l->setSortingEnabled(true);

    PopupAll = new QMenu(this);
    ActionDelete = PopupAll->addAction(TranslateText("Удалить"));
    ActionDeleteUnassigned = PopupAll->addAction(TranslateText("Удалить не назначенные"));
    PopupAll->addSeparator();
    ActionImport = PopupAll->addAction(TranslateText("Считать с базы крепежа"));
    connect(ActionDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
    connect(ActionDeleteUnassigned, &QAction::triggered, this, [this] { DeleteUnassigned(); });
    connect(ActionImport, &QAction::triggered, this, [this] { ImportFromFastDB(); });
    ListAll->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListAll, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // Only this action needs a selection; the other two work on the whole set.
        ActionDelete->setEnabled(!ListAll->selectedItems().isEmpty());
        PopupAll->popup(ListAll->viewport()->mapToGlobal(At));
    });
    // Mouse presses on an item view arrive at its viewport, not at the list itself, so the filter
    // has to sit there.
    ListAll->viewport()->installEventFilter(this);

    connect(ListModel, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *Item) {
        if (FFilling)
            return;
        // Set before ShowFastSymbol, since FillHoleList reads it to decide which holes to list.
        FHolesInAll = false;
        ShowFastSymbol(ItemFast(Item));
    });
    connect(ListAll, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *Item) {
        if (FFilling)
            return;
        FHolesInAll = true;
        ShowFastSymbol(ItemFast(Item));
    });
    connect(PageControlFast, &QTabWidget::currentChanged, this, [this] {
        if (!FFilling)
            ShowPageFirst();
    });

    // Right: the fastener's name over its holes or its own fragment.
    LabelFast = new QLabel(TranslateText("Крепеж"), this);
    LabelFast->setText(LabelFast->text() + QStringLiteral(":"));
    LabelFastName = new QLabel(this);
    PageControlRight = new QStackedWidget(this);
    // Both pages are built whatever the mode, so the code that fills or destroys them need not ask
    // which one is in use.
    PageHoles = MakeHolesPage();
    PageFast = MakeFastPage();
    PageControlRight->addWidget(PageHoles);
    PageControlRight->addWidget(PageFast);
    PageControlRight->setCurrentWidget(ForFastTable ? PageFast : PageHoles);

    auto *right = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(LabelFast);
    nameRow->addWidget(LabelFastName, 1);
    right->addLayout(nameRow);
    right->addWidget(PageControlRight, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(PageControlFast, 2);
    top->addLayout(right, 3);

    QHBoxLayout *buttons = MakeOkCancelRow(this, ButtonOK, ButtonCancel);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);

    // Reading order: the lists, the hole page, the buttons.
    QList<QWidget *> order{PageControlFast, ListModel, ListAll};
    // Only controls of the page on show enter the chain; the other page stays hidden for the life
    // of the dialog.
    if (ForFastTable) {
        order << ComboFastFragment << ButtonFastClear << ButtonFastFile;
    } else {
        order << ListHoles << EditShortName << ButtonCopy << ButtonPaste;
        for (THoleFragmentSide s : HolesSides)
            order << ComboFragment[s] << ButtonClear[s] << ButtonFile[s];
    }
    order << ButtonOK << ButtonCancel;
    // Links neighbours pair by pair from the front. It runs after the layouts are in place because
    // setTabOrder works only between widgets of one window.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    PageControlFast->setMinimumWidth(300);
    resize(940, 540);
    PageControlFast->setCurrentWidget(TabModel);
    // Comes last, because it selects the first fastener and so writes to the controls on the
    // right, which must exist by then.
    FillFastLists();
}

TFormHolesFRG::~TFormHolesFRG()
{
    // The controls go before the symbols their handlers read.
    FCurFastSymbol = nullptr;
    FCurHoleSymbol = nullptr;
    // Lists can report a change of current item while they are being destroyed; this makes the
    // handlers return at once.
    FFilling = true;
    ListAll->viewport()->removeEventFilter(this);
    // The filter compares the watched object with these line edits, so it is taken off while they
    // still exist.
    for (QComboBox *c : ComboFragment)
        c->lineEdit()->removeEventFilter(this);
    // Deleted by hand because the base class would remove the child widgets only after this
    // class's members, the copied symbols among them, are gone.
    delete PageControlFast;
    delete PageControlRight;
}

QWidget *TFormHolesFRG::MakeHolesPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);

    ListHoles = new QListWidget(page);
    ListHoles->setSortingEnabled(true);
    connect(ListHoles, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *Item) {
        if (!FFilling)
            ShowHoleSymbol(ItemHole(Item));
    });
    auto *holesBox = new QVBoxLayout;
    holesBox->addWidget(new QLabel(TranslateText("Список отверстий"), page));
    holesBox->addWidget(ListHoles, 1);
    grid->addLayout(holesBox, 0, 0);

    auto *fields = new QGridLayout;
    EditShortName = new QLineEdit(page);
    // textEdited comes only from the user's typing, so the setText in ShowHoleSymbol is not stored
    // back as an edit.
    connect(EditShortName, &QLineEdit::textEdited, this, [this](const QString &Text) { ShortNameEdited(Text); });
    EditDiameter = new QLineEdit(page);
    EditDiameter->setReadOnly(true);
    EditDepth = new QLineEdit(page);
    EditDepth->setReadOnly(true);
    fields->addWidget(new QLabel(TranslateText("Условное наименование отверстия"), page), 0, 0, 1, 2);
    fields->addWidget(EditShortName, 1, 0, 1, 2);
    fields->addWidget(new QLabel(TranslateText("Диаметр"), page), 2, 0);
    fields->addWidget(EditDiameter, 2, 1);
    fields->addWidget(new QLabel(TranslateText("Глубина"), page), 3, 0);
    fields->addWidget(EditDepth, 3, 1);
    ButtonCopy = new QPushButton(TranslateText("Копировать параметры"), page);
    ButtonPaste = new QPushButton(TranslateText("Вставить параметры"), page);
    // Push buttons in a dialog are auto-default, and Enter would otherwise trigger one of these
    // when it has the focus.
    for (QPushButton *b : {ButtonCopy, ButtonPaste})
        b->setAutoDefault(false);
    connect(ButtonCopy, &QPushButton::clicked, this, [this] { CopyParams(); });
    connect(ButtonPaste, &QPushButton::clicked, this, [this] { PasteParams(); });
    fields->addWidget(ButtonCopy, 4, 0, 1, 2);
    fields->addWidget(ButtonPaste, 5, 0, 1, 2);
    fields->setRowStretch(6, 1);
    grid->addLayout(fields, 0, 1);

    auto *panels = new QHBoxLayout;
    panels->addWidget(MakeFragmentPanel(hfsFront, TranslateText("Фрагмент (лицевая сторона)")));
    panels->addWidget(MakeFragmentPanel(hfsBack, TranslateText("Фрагмент (обратная сторона)")));
    panels->addWidget(MakeFragmentPanel(hfsTorec, TranslateText("Фрагмент (торцевая сторона)")));
    grid->addLayout(panels, 1, 0, 1, 2);
    return page;
}

// Builds the controls of one side and stores them in the arrays under Side. The handlers capture
// Side by value, so the same methods serve all three panels.
QWidget *TFormHolesFRG::MakeFragmentPanel(THoleFragmentSide Side, const QString &Title)
{
    auto *box = new QGroupBox(Title);
    auto *layout = new QGridLayout(box);
    QComboBox *combo = ComboFragment[Side] = new QComboBox(box);
    combo->setEditable(true);
    // Keeps typed text out of the drop-down, whose entries are to come from HoleFragmentChoices
    // alone.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumContentsLength(8);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->lineEdit()->installEventFilter(this);
    // activated is sent for a choice by the user, not when ShowFragment refills the box, so
    // refilling stores nothing.
    connect(combo, &QComboBox::activated, this, [this, Side] { StoreFragmentText(Side); });
    ButtonClear[Side] = HolesSmallButton(QStringLiteral("X"), TranslateText("Удалить"), box);
    ButtonFile[Side] = HolesSmallButton(QStringLiteral("..."), TranslateText("Выбрать файл"), box);
    connect(ButtonClear[Side], &QToolButton::clicked, this, [this, Side] { ClearFragment(Side); });
    connect(ButtonFile[Side], &QToolButton::clicked, this, [this, Side] { ChooseFragment(Side); });
    Picture[Side] = new QLabel(box);
    Picture[Side]->setFixedSize(HolesPictureSize, HolesPictureSize);
    Picture[Side]->setAlignment(Qt::AlignCenter);
    Picture[Side]->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(combo, 0, 0);
    layout->addWidget(ButtonClear[Side], 0, 1);
    layout->addWidget(ButtonFile[Side], 0, 2);
    layout->addWidget(Picture[Side], 1, 0, 1, 3, Qt::AlignCenter);
    return box;
}

QWidget *TFormHolesFRG::MakeFastPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(TranslateText("Фрагмент"), page);
    auto *grid = new QGridLayout(box);
    ComboFastFragment = new QComboBox(box);
    ComboFastFragment->setEditable(true);
    ComboFastFragment->setInsertPolicy(QComboBox::NoInsert);
    HolesSetChoices(ComboFastFragment, {}, QString());
    ButtonFastClear = HolesSmallButton(QStringLiteral("X"), TranslateText("Удалить"), box);
    ButtonFastFile = HolesSmallButton(QStringLiteral("..."), TranslateText("Выбрать файл"), box);
    connect(ButtonFastClear, &QToolButton::clicked, this, [this] { ClearFastFragment(); });
    connect(ButtonFastFile, &QToolButton::clicked, this, [this] { ChooseFastFragment(); });
    grid->addWidget(ComboFastFragment, 0, 0);
    grid->addWidget(ButtonFastClear, 0, 1);
    grid->addWidget(ButtonFastFile, 0, 2);
    layout->addWidget(box);
    Preview = new TPaintBoxWMF(page);
    Preview->setMinimumSize(200, 200);
    layout->addWidget(Preview, 1);
    return page;
}

// The item holds the address as a number in UserRole. It is valid only while the symbol exists in
// FFastSymbols; a null item, meaning no selection, gives null.
TVtFastSymbol *TFormHolesFRG::ItemFast(const QListWidgetItem *Item)
{
    return Item ? reinterpret_cast<TVtFastSymbol *>(Item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

TVtHoleSymbol *TFormHolesFRG::ItemHole(const QListWidgetItem *Item)
{
    return Item ? reinterpret_cast<TVtHoleSymbol *>(Item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

QListWidget *TFormHolesFRG::CurrentFastList() const
{
    return PageControlFast->currentWidget() == TabAll ? ListAll : ListModel;
}

// Rebuilds both lists from the copy and selects the first fastener of the visible tab, so an
// earlier selection is lost. Needed after each deletion or import.
void TFormHolesFRG::FillFastLists()
{
    FFilling = true;
    // The symbols these point to may just have been deleted, so they are dropped before anything
    // can read them.
    FCurFastSymbol = nullptr;
    FCurHoleSymbol = nullptr;
    for (QListWidget *l : {ListModel, ListAll}) {
        // Sorting is off while filling, so the items are ordered once at the end and not at each
        // insertion.
        l->setSortingEnabled(false);
        l->clear();
    }
    for (int i = 0; i < FFastSymbols->Count(); ++i) {
        TVtFastSymbol *fast = FFastSymbols->Items(i);
        const QString caption = MaterialCaption(fast->Name);
        auto add = [&](QListWidget *List) {
            auto *item = new QListWidgetItem(caption, List);
            item->setData(Qt::UserRole, QVariant::fromValue(quintptr(fast)));
        };
        add(ListAll);
        // The model list is a subset: a fastener used in the model has an item in both lists, each
        // pointing to the same symbol.
        if (fast->InModel)
            add(ListModel);
    }
    for (QListWidget *l : {ListModel, ListAll}) {
        l->setSortingEnabled(true);
        l->sortItems();
    }
    FFilling = false;
    ShowPageFirst();
}

void TFormHolesFRG::ShowPageFirst()
{
    QListWidget *list = CurrentFastList();
    FHolesInAll = list == ListAll;
    QListWidgetItem *first = list->count() > 0 ? list->item(0) : nullptr;
    {
        // With the signal blocked the explicit call below is the only one. That call is needed
        // anyway, as no signal would come if the first item were already current.
        const QSignalBlocker block(list);
        list->setCurrentItem(first);
    }
    ShowFastSymbol(ItemFast(first));
}

// Accepts null, which empties the name and leaves the right side blank and disabled.
void TFormHolesFRG::ShowFastSymbol(TVtFastSymbol *Fast)
{
    FCurFastSymbol = Fast;
    LabelFastName->setText(Fast ? MaterialCaption(Fast->Name) : QString());
    if (FForFastTable) {
        ShowFastFragment();
        return;
    }
    FillHoleList();
}

void TFormHolesFRG::FillHoleList()
{
    FFilling = true;
    ListHoles->setSortingEnabled(false);
    ListHoles->clear();
    if (FCurFastSymbol)
        for (int i = 0; i < FCurFastSymbol->Count(); ++i) {
            TVtHoleSymbol *hole = FCurFastSymbol->Items(i);
            // For a fastener with three holes, one of them in the model, the model tab lists one
            // hole and the full tab lists three.
            if (!FHolesInAll && !hole->InModel)
                continue;
            auto *item = new QListWidgetItem(HoleSymbolCaption(*hole), ListHoles);
            item->setData(Qt::UserRole, QVariant::fromValue(quintptr(hole)));
        }
    ListHoles->setSortingEnabled(true);
    // Items are ordered by caption text and not by size, so D=10 stands before D=5; the first in
    // that order is then selected.
    ListHoles->sortItems();
    QListWidgetItem *first = ListHoles->count() > 0 ? ListHoles->item(0) : nullptr;
    // FFilling is still set here, so the hole is shown once, by the call at the end.
    ListHoles->setCurrentItem(first);
    FFilling = false;
    ShowHoleSymbol(ItemHole(first));
}

// Makes Hole current and loads every control from it; null empties and disables them. The editing
// methods also call it with the unchanged current hole to refresh the view after a change.
void TFormHolesFRG::ShowHoleSymbol(TVtHoleSymbol *Hole)
{
    FCurHoleSymbol = Hole;
    const bool on = Hole != nullptr;
    for (QWidget *w : std::initializer_list<QWidget *>{EditShortName, EditDiameter, ButtonCopy, ButtonPaste})
        w->setEnabled(on);
    for (THoleFragmentSide s : HolesSides)
        for (QWidget *w : std::initializer_list<QWidget *>{ComboFragment[s], ButtonClear[s], ButtonFile[s]})
            w->setEnabled(on);
    EditDiameter->setText(on ? FloatToStrRazmer(Hole->Diameter) : QString());
    // Kept out of the loop above because the depth applies only to a blind hole; for a through one
    // the field is empty and disabled.
    EditDepth->setEnabled(on && Hole->Blind);
    EditDepth->setText(on && Hole->Blind ? FloatToStrRazmer(Hole->Depth) : QString());
    EditShortName->setText(on ? Hole->GetShortName() : QString());
    for (THoleFragmentSide s : HolesSides)
        ShowFragment(s);
}

void TFormHolesFRG::ShowFragment(THoleFragmentSide Side)
{
    QLabel *picture = Picture[Side];
    if (!FCurHoleSymbol) {
        HolesSetChoices(ComboFragment[Side], {}, QString());
        picture->clear();
        return;
    }
    const QString &name = HoleFragment(*FCurHoleSymbol, Side);
    // Worked out anew each time, since the list leaves out the current name and depends on what
    // other fasteners hold at the moment.
    HolesSetChoices(ComboFragment[Side], HoleFragmentChoices(*FFastSymbols, *FCurHoleSymbol, Side), name);
    // Sized to the inside of the frame, so the picture fits the label without scaling.
    QImage image(picture->contentsRect().size(), QImage::Format_RGB32);
    // The file is tried only when there is a name and a usable image. If no preview can be made,
    // the label is cleared, so the picture of the hole shown before does not remain.
    if (!name.isEmpty() && !image.isNull() && TRWFiles::GetFilePreviewBMP(name, image))
        picture->setPixmap(QPixmap::fromImage(image));
    else
        picture->clear();
}

void TFormHolesFRG::ShowFastFragment()
{
    const QString name = FCurFastSymbol ? FCurFastSymbol->FragmentFileName : QString();
    for (QWidget *w :
         std::initializer_list<QWidget *>{ComboFastFragment, ButtonFastClear, ButtonFastFile})
        w->setEnabled(FCurFastSymbol != nullptr);
    HolesSetChoices(ComboFastFragment, {}, name);
    // The preview is read straight into the paint box's own metafile, and ShowAll follows only on
    // success. No name or a failed read takes the clearing branch.
    if (!name.isEmpty() && TRWFiles::GetFilePreviewWMF(name, *Preview->WMF()))
        Preview->ShowAll();
    else
        Preview->ClearImage();
    Preview->update();
}

void TFormHolesFRG::ShortNameEdited(const QString &Text)
{
    if (!FCurHoleSymbol)
        return;
    // A text equal to the automatic name is stored as empty, so the hole keeps no name of its own.
    // If the automatic name were "M6", typing "M6" would store nothing and "M6a" would store
    // "M6a". Without a parent the text is stored as typed.
    const QString automatic =
        FCurHoleSymbol->Parent ? TVtHoleSymbol::GetShortNameExt(FCurHoleSymbol->Parent->Name, true) : QString();
    // The form is not refreshed here, because setText would throw the cursor to the end while the
    // user is typing.
    FCurHoleSymbol->ShortName = Text == automatic ? QString() : Text;
}

void TFormHolesFRG::StoreFragmentText(THoleFragmentSide Side)
{
    if (!FCurHoleSymbol)
        return;
    HoleFragment(*FCurHoleSymbol, Side) = ComboFragment[Side]->currentText();
    // The refresh also renews the suggestions: the new name leaves the list, and the old one may
    // appear if another fastener uses it.
    ShowHoleSymbol(FCurHoleSymbol);
}

void TFormHolesFRG::ClearFragment(THoleFragmentSide Side)
{
    if (!FCurHoleSymbol)
        return;
    HoleFragment(*FCurHoleSymbol, Side).clear();
    ShowHoleSymbol(FCurHoleSymbol);
}

void TFormHolesFRG::ChooseFragment(THoleFragmentSide Side)
{
    if (!FCurHoleSymbol)
        return;
    // The dialog works on a copy of the name, so cancelling leaves the symbol as it was.
    QString name = HoleFragment(*FCurHoleSymbol, Side);
    if (!OpenFileDialog(OFRW, name, false))
        return;
    HoleFragment(*FCurHoleSymbol, Side) = name;
    ShowHoleSymbol(FCurHoleSymbol);
}

void TFormHolesFRG::ClearFastFragment()
{
    if (!FCurFastSymbol)
        return;
    FCurFastSymbol->FragmentFileName.clear();
    ShowFastFragment();
}

void TFormHolesFRG::ChooseFastFragment()
{
    if (!FCurFastSymbol)
        return;
    QString name = FCurFastSymbol->FragmentFileName;
    if (!OpenFileDialog(OFFRW_Picture, name, false))
        return;
    FCurFastSymbol->FragmentFileName = name;
    ShowFastFragment();
}

void TFormHolesFRG::CopyParams()
{
    if (!FCurHoleSymbol)
        return;
    // A separate object, not a pointer to the source, so the copied values survive later edits to
    // that hole and even the deletion of its fastener.
    FClipHoleSymbol = std::make_unique<TVtHoleSymbol>();
    FClipHoleSymbol->Assign(*FCurHoleSymbol);
}

void TFormHolesFRG::PasteParams()
{
    if (!FCurHoleSymbol || !FClipHoleSymbol)
        return;
    // Only the name and the three fragments are taken; diameter, depth and the blind flag stay the
    // target's own. The stored name is copied, not the displayed one, so an empty name stays
    // empty.
    FCurHoleSymbol->ShortName = FClipHoleSymbol->ShortName;
    for (THoleFragmentSide s : HolesSides)
        HoleFragment(*FCurHoleSymbol, s) = HoleFragment(*FClipHoleSymbol, s);
    ShowHoleSymbol(FCurHoleSymbol);
}

void TFormHolesFRG::DeleteSelected()
{
    // Fasteners used in the model are passed over silently, so a mixed selection loses only the
    // others.
    QSet<const TVtFastSymbol *> doomed;
    for (const QListWidgetItem *item : ListAll->selectedItems())
        if (const TVtFastSymbol *fast = ItemFast(item); fast && !fast->InModel)
            doomed.insert(fast);
    // Leaving here keeps the lists and the selection untouched when nothing can be deleted.
    if (doomed.isEmpty())
        return;
    // Runs backwards because a deletion shifts the later entries down. To delete entries 1 and 2
    // of four it removes 2, then 1; going forwards, the old entry 2 would move to 1 and be
    // skipped.
    for (int i = FFastSymbols->Count() - 1; i >= 0; --i)
        if (doomed.contains(FFastSymbols->Items(i)))
            FFastSymbols->Delete(i);
    // The list items still hold addresses of deleted symbols until this call, so nothing that
    // reads them may be put in between.
    FillFastLists();
}

void TFormHolesFRG::DeleteUnassigned()
{
    for (int i = FFastSymbols->Count() - 1; i >= 0; --i) {
        const TVtFastSymbol *fast = FFastSymbols->Items(i);
        // Both conditions must hold: an empty fastener that occurs in the model stays.
        if (!fast->InModel && fast->IsEmpty())
            FFastSymbols->Delete(i);
    }
    FillFastLists();
}

void TFormHolesFRG::ImportFromFastDB()
{
    // The import changes the set these pointers lead into, so they are dropped beforehand and
    // FillFastLists chooses a new current fastener.
    FCurFastSymbol = nullptr;
    FCurHoleSymbol = nullptr;
    FFastSymbols->ImportHolesFromFastDB();
    FillFastLists();
}

bool TFormHolesFRG::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonPress && Watched == ListAll->viewport()) {
        // A right click acts on the item under the pointer.
        auto *mouse = static_cast<QMouseEvent *>(Event);
        // An item that is already selected is left alone, so a right click inside a multiple
        // selection keeps it whole for the menu; any other item becomes the sole selection.
        if (mouse->button() == Qt::RightButton)
            if (QListWidgetItem *item = ListAll->itemAt(mouse->position().toPoint()); item && !item->isSelected())
                ListAll->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    } else if (Event->type() == QEvent::KeyPress) {
        // Enter in a fragment box takes its text and keeps the dialog open.
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            for (THoleFragmentSide s : HolesSides)
                if (ComboFragment[s] && Watched == ComboFragment[s]->lineEdit()) {
                    StoreFragmentText(s);
                    // Returning true stops the key before the line edit sees it, so it cannot
                    // travel on to the dialog, where Enter presses the default button.
                    return true;
                }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Accepting and rejecting both end here. The copy is assigned before the base call, so the
// caller's symbols are up to date when exec returns.
void TFormHolesFRG::done(int Result)
{
    if (Result == QDialog::Accepted && FFastSymbolsAdr)
        FFastSymbolsAdr->Assign(*FFastSymbols);
    QDialog::done(Result);
}

// Runs the window modally in hole mode. True means HoleSymbols now holds the edits; on false it is
// unchanged.
bool TFormHolesFRG::GetHolesFRG(TVtFastSymbols *HoleSymbols)
{
    TFormHolesFRG form(HoleSymbols, false, QApplication::activeWindow());
    return form.exec() == QDialog::Accepted;
}

// Same contract as GetHolesFRG, but the right side edits one fragment for the whole fastener
// instead of its holes.
bool TFormHolesFRG::GetFastFRG(TVtFastSymbols *HoleSymbols)
{
    TFormHolesFRG form(HoleSymbols, true, QApplication::activeWindow());
    return form.exec() == QDialog::Accepted;
}
