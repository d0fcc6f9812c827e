/*
 * Lets the user edit the kinds of cut and pick one of them. The dialog works on its own copy,
 * FCutList, and shows the kinds of one type at a time: Rebuild collects them into FActiveCuts,
 * whose index is the grid row. Cell texts travel from the delegate through AcceptCellText to
 * SetCutCell and come back through CutCellText. The chosen type lives in GCurrentType and is
 * shared by all openings of the dialog. Nothing reaches the caller's document until Commit, which
 * ShowCutDialog calls after an accepted dialog.
 */
#include "app/FormCutParams.h"

#include "core/Calc.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/ui/VorParamsUI.h"
#include "draft2d/model/RWFiles.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The current type outlives the dialog: the user comes back to the kinds he
// worked on last.
TCutType GCurrentType = ctNone;

// The type buttons in order; the last two stand in reverse order of their types.
constexpr TCutType kButtonTypes[] = {ctQuarter, ctRectangle, ctButtEnd,  ctFlatFaceA,     ctFlatFaceLA,
                                     ctFlatFaceLL, ctRounding, ctFreeForm, ctFreeFormDepth, ctPocket};

const char *TypeCaption(TCutType Type)
{
    switch (Type) {
    case ctQuarter: return "Четверть";
    case ctRectangle: return "Прямоугольный паз";
    case ctButtEnd: return "Паз в торце";
    case ctFlatFaceA: return "Скос под углом";
    case ctFlatFaceLA: return "Скос со смещением";
    case ctFlatFaceLL: return "Скос по двум размерам";
    case ctRounding: return "Скругление";
    case ctFreeForm: return "Произвольный профиль";
    case ctFreeFormDepth: return "Профиль на глубину";
    case ctPocket: return "Выемка";
    default: return "";
    }
}

// The one mapping from a column to its number, used for both reading and writing. Null means the
// column holds text or is unknown, and the callers test for it.
double *NumberField(TCutParams &Cut, int Column)
{
    switch (Column) {
    case cttWidth: return &Cut.FWidth;
    case cttDepth: return &Cut.FDepth;
    case cttOffset: return &Cut.FOffset;
    case cttOffset2: return &Cut.FOffset2;
    case cttAngle: return &Cut.FAngle;
    case cttRadius: return &Cut.FRadius;
    default: return nullptr;
    }
}

// Compares addresses, not values, so two kinds with equal parameters are still told apart.
int IndexOf(const TCutDocument &List, const TCutParams *Cut)
{
    for (int i = 0; i < List.Count(); ++i)
        if (List.Items(i) == Cut)
            return i;
    return -1;
}

// The cell editor: a line edit, with a button for the name (read-only, picked
// from the materials base) and the fragment file.
class TCutCellEditor : public QWidget
{
public:
    TCutCellEditor(QWidget *Parent, bool ReadOnly, bool Button) : QWidget(Parent)
    {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        Edit = new QLineEdit(this);
        Edit->setReadOnly(ReadOnly);
        Edit->setFrame(false);
        l->addWidget(Edit, 1);
        if (Button) {
            Btn = new QToolButton(this);
            Btn->setText(QStringLiteral("..."));
            // A button that took the focus would draw it away from the line edit, and the view
            // closes an editor that loses focus.
            Btn->setFocusPolicy(Qt::NoFocus);
            l->addWidget(Btn);
        }
        // The view gives the focus to the editor widget as a whole; the proxy passes it on to the
        // line edit so that typing works at once.
        setFocusProxy(Edit);
    }
    QLineEdit *Edit = nullptr;
    QToolButton *Btn = nullptr;
};

class TCutCellDelegate : public QStyledItemDelegate
{
public:
    explicit TCutCellDelegate(TFrmCutParams *Dialog) : QStyledItemDelegate(Dialog), FDialog(Dialog) {}

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &Index) const override
    {
        const int col = Index.column(), row = Index.row();
        auto *ed = new TCutCellEditor(Parent, col == cttName, col == cttName || col == cttFragment);
        if (ed->Btn) {
            QLineEdit *edit = ed->Edit;
            TFrmCutParams *dialog = FDialog;
            // The editor is the context object, so the connection ends when the view destroys it.
            // Row and column are those the editor was opened for. Either choice merely fills the
            // line edit; the kind itself changes when the editor is committed.
            QObject::connect(ed->Btn, &QToolButton::clicked, ed, [edit, dialog, col, row] {
                if (col == cttName) {
                    const QString name = dialog->ChooseName(row);
                    if (!name.isEmpty())
                        edit->setText(name);
                } else {
                    QString file = edit->text();
                    if (OpenFileDialog(OFRW, file, false))
                        edit->setText(file);
                }
            });
        }
        return ed;
    }
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        auto *ed = static_cast<TCutCellEditor *>(Editor);
        ed->Edit->setText(Index.data(Qt::EditRole).toString());
        ed->Edit->selectAll();
    }
    void setModelData(QWidget *Editor, QAbstractItemModel *, const QModelIndex &Index) const override
    {
        auto *ed = static_cast<TCutCellEditor *>(Editor);
        // Goes past the model on purpose: the dialog changes the kind first and then rewrites the
        // cell from it, so the grid shows the stored value and not the raw text.
        FDialog->AcceptCellText(Index.row(), Index.column(), ed->Edit->text());
    }
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        if (Index.column() != cttFragment || Index.data().toString().isEmpty()) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        // An invalid index carries no text, so this paints just the cell's background and
        // selection, over which the picture is then drawn.
        QStyledItemDelegate::paint(Painter, Option, QModelIndex());
        const QString file = Index.data().toString();
        auto it = FPreviews.find(file);
        if (it == FPreviews.end()) {
            QImage img;
            if (!TRWFiles::GetFilePreviewBMP(file, img))
                img = QImage();
            // A file without a preview is stored too, as a null image, so that it is not opened
            // again at each repaint; its cell shows the file name instead.
            it = FPreviews.insert(file, img);
        }
        if (it->isNull()) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        // The picture fits the cell with its proportions kept: in a cell of 80 by 40, one of 200
        // by 100 becomes 80 by 40 and one of 100 by 100 becomes 40 by 40, centred.
        const QImage scaled = it->scaled(Option.rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QPoint at = Option.rect.center() - QPoint(scaled.width() / 2, scaled.height() / 2);
        Painter->drawImage(at, scaled);
    }

private:
    TFrmCutParams *FDialog;
    mutable QHash<QString, QImage> FPreviews;   // a file read once per opening
};

} // namespace

// Decides both what the grid shows and what CutKindsComplete demands, so a column added here also
// becomes a required one. The tests use the numeric values of TCutType and depend on its
// numbering: value 5, for example, shows the offset and the angle beside the name and sign, and
// value 6 the two offsets.
bool CutColumnShown(TCutType Type, int Column)
{
    const int t = int(Type);
    switch (Column) {
    case cttName:
    case cttSign: return true;
    case cttWidth: return t >= 1 && t <= 3;
    case cttDepth: return (t >= 1 && t <= 3) || t == 9 || t == 10;
    case cttOffset: return t == 2 || t == 3 || t == 5 || t == 6 || t == 8;
    case cttOffset2: return t == 6;
    case cttAngle: return t == 4 || t == 5;
    case cttRadius: return t == 7;
    case cttFragment: return t == 8 || t == 10;
    default: return false;
    }
}

QString CutColumnCaption(TCutType Type, int Column)
{
    static const char *const captions[CutColumnCount] = {"Название",     "Обозначение",  "Ширина (H)",
                                                         "Глубина (G)",  "Смещение (dx)", "Смещение (B)",
                                                         "Угол (Fi)",    "Радиус (R)",    "Фрагмент"};
    if (Column == cttOffset && Type == ctFreeForm)
        return TranslateText("Смещение (dy)");
    // The range is checked before the array is read; a column outside it gets an empty caption.
    return Column >= 0 && Column < CutColumnCount ? TranslateText(captions[Column]) : QString();
}

QString CutCellText(const TCutParams &Cut, int Column)
{
    switch (Column) {
    case cttName: return Cut.FName;
    case cttSign: return Cut.FSign;
    case cttFragment: return Cut.FFragment;
    default: break;
    }
    // The cast is there to share NumberField with the writing side; the number is just read here.
    const double *v = NumberField(const_cast<TCutParams &>(Cut), Column);
    if (!v)
        return QString();
    // Zero and negative numbers show as an empty cell, which CutKindsComplete takes for a missing
    // value. The offset of a free form is the exception: there 0 or -5 is a real value, is shown
    // and counts as filled.
    if (*v <= 0 && !(Column == cttOffset && Cut.FCutType == ctFreeForm))
        return QString();
    return FloatToTextDigits(*v);
}

// Looks at the kinds of the given type alone and at the columns shown for it, so an unused number
// of a kind does not matter. With no kind of that type the answer is true.
bool CutKindsComplete(const TCutDocument &Cuts, TCutType Type)
{
    for (int i = 0; i < Cuts.Count(); ++i) {
        const TCutParams *cut = Cuts.Items(i);
        if (cut->FCutType != Type)
            continue;
        for (int c = 0; c < CutColumnCount; ++c)
            if (CutColumnShown(Type, c) && CutCellText(*cut, c).isEmpty())
                return false;
    }
    return true;
}

void SetCutCell(TCutParams &Cut, int Column, const QString &Text)
{
    switch (Column) {
    case cttName: Cut.FName = Text; return;
    case cttSign:
        // An empty text leaves the old sign in place, so a kind that has a sign cannot lose it
        // through the grid.
        if (!Text.isEmpty())
            Cut.FSign = Text;
        return;
    case cttFragment: Cut.FFragment = Text; return;
    default: break;
    }
    // A decimal comma is taken as the point the formulas read.
    double value = 0;
    // The text is tried as typed first and with commas replaced second. If neither can be
    // calculated, the number keeps its old value.
    if (double *v = NumberField(Cut, Column);
        v && (TryCalcFormula(Text, value) || TryCalcFormula(QString(Text).replace(QLatin1Char(','), QLatin1Char('.')), value)))
        *v = value;
}

// Builds the controls first and selects the type last, since SelectType runs Rebuild, which uses
// the grid, the trajectory buttons and both lower buttons.
TFrmCutParams::TFrmCutParams(const TCutDocument &ACutList, bool ShowTrajectory, TCutTypeFilter Mask, int TrajMode,
                             QWidget *Parent)
    : QDialog(Parent), FCutList(std::make_unique<TCutDocument>())
{
    setObjectName(QStringLiteral("FrmCutParams"));
    setWindowTitle(TranslateText("Параметры пазов"));
    setWindowFlag(Qt::Tool);
    setMinimumSize(729, 600);
    FCutList->Assign(ACutList);

    auto *root = new QVBoxLayout(this);
    auto *typeBox = new QGroupBox(TranslateText("Профиль паза"), this);
    // Two rows of five, so that the captions show whole.
    auto *typeRow = new QGridLayout(typeBox);
    int placed = 0;
    FTypes = new QButtonGroup(this);
    FTypes->setExclusive(true);
    for (int i = 0; i < int(std::size(kButtonTypes)); ++i) {
        const TCutType t = kButtonTypes[i];
        // A mask of 0 offers all the types; otherwise a type needs its bit set.
        if (Mask != 0 && !(Mask & CutTypeBit(t)))
            continue;
        auto *b = new QToolButton(typeBox);
        b->setCheckable(true);
        b->setText(TranslateText(TypeCaption(t)));
        b->setToolTip(b->text());
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        b->setMinimumHeight(48);
        // The button's id is the type's own value, so a click and a lookup by type need no table.
        FTypes->addButton(b, int(t));
        // Counts the buttons really placed, so types left out by the mask leave no gaps: with
        // placed at 7 the button goes to row 1, column 2.
        typeRow->addWidget(b, placed / 5, placed % 5);
        ++placed;
    }
    root->addWidget(typeBox);

    FTrajBox = new QGroupBox(TranslateText("Траектория паза"), this);
    auto *trajRow = new QHBoxLayout(FTrajBox);
    static const char *const trajTexts[] = {"Вдоль контура панели", "На элемент контура", "Произвольная"};
    for (const char *t : trajTexts) {
        auto *r = new QRadioButton(TranslateText(t), FTrajBox);
        FTraj.push_back(r);
        trajRow->addWidget(r);
    }
    FTrajBox->setVisible(ShowTrajectory);
    root->addWidget(FTrajBox);

    FGrid = new QTableWidget(0, CutColumnCount, this);
    FGrid->setItemDelegate(new TCutCellDelegate(this));
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With CurrentChanged among the triggers, moving to a cell opens its editor at once, without a
    // further click or key.
    FGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setMinimumSectionSize(85);
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    root->addWidget(FGrid, 1);

    auto *bottom = new QHBoxLayout;
    auto *add = new QPushButton(TranslateText("Добавить"), this);
    FDelete = new QPushButton(TranslateText("Удалить"), this);
    FOk = new QPushButton(TranslateText("ОК"), this);
    auto *cancel = new QPushButton(TranslateText("Отмена"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of these in place of OK.
    for (QPushButton *b : {add, FDelete, cancel})
        b->setAutoDefault(false);
    FOk->setDefault(true);
    bottom->addWidget(add);
    bottom->addWidget(FDelete);
    bottom->addStretch(1);
    bottom->addWidget(FOk);
    bottom->addWidget(cancel);
    root->addLayout(bottom);

    auto *aAdd = new QAction(TranslateText("Добавить"), this);
    aAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    auto *aDelete = new QAction(TranslateText("Удалить"), this);
    aDelete->setShortcut(QKeySequence::Delete);
    // Limits the key to the grid's own focus. While a cell editor has the focus, Delete removes
    // characters there and not the selected kinds.
    aDelete->setShortcutContext(Qt::WidgetShortcut);
    FGrid->addAction(aAdd);
    FGrid->addAction(aDelete);
    addAction(aAdd);
    connect(aAdd, &QAction::triggered, this, &TFrmCutParams::AddKind);
    connect(aDelete, &QAction::triggered, this, &TFrmCutParams::DeleteSelected);
    connect(add, &QPushButton::clicked, this, &TFrmCutParams::AddKind);
    connect(FDelete, &QPushButton::clicked, this, &TFrmCutParams::DeleteSelected);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // idClicked comes from a user's click and not from setChecked, so the call in SelectType does
    // not lead back here.
    connect(FTypes, &QButtonGroup::idClicked, this, [this](int Id) { SelectType(TCutType(Id)); });
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });

    if (VtParams)
        LoadWindowSize(*VtParams, this);

    // The remembered type when it is offered, else the first offered one.
    TCutType start = GCurrentType == ctNone ? kButtonTypes[0] : GCurrentType;
    // The remembered type may be missing under the present mask. If rounding was used last and
    // just ctButtEnd is offered, the dialog starts with ctButtEnd, and SelectType then remembers
    // that type in its place.
    if (!FTypes->button(int(start)) && !FTypes->buttons().isEmpty())
        start = TCutType(FTypes->id(TypeButtons().front()));
    // Set before the type, because Rebuild checks this choice against the type and may move it
    // back to the first item.
    SetTrajectoryItem(TrajMode);
    SelectType(start);
}

// The size is saved however the dialog was closed, on cancel too.
TFrmCutParams::~TFrmCutParams()
{
    if (VtParams)
        SaveWindowSize(*VtParams, this);
}

// Follows kButtonTypes and skips the types without a button, so the front element is the first
// offered type.
std::vector<QAbstractButton *> TFrmCutParams::TypeButtons() const
{
    std::vector<QAbstractButton *> out;
    for (TCutType t : kButtonTypes)
        if (QAbstractButton *b = FTypes->button(int(t)))
            out.push_back(b);
    return out;
}

TCutType TFrmCutParams::CurrentType()
{
    return GCurrentType;
}

void TFrmCutParams::SelectType(TCutType Type)
{
    if (QAbstractButton *b = FTypes->button(int(Type)))
        b->setChecked(true);
    // Has to be set before Rebuild, which reads the type from this variable and takes no argument.
    GCurrentType = Type;
    Rebuild();
}

int TFrmCutParams::TrajectoryItem() const
{
    for (size_t i = 0; i < FTraj.size(); ++i)
        if (FTraj[i]->isChecked())
            return int(i);
    return 0;
}

void TFrmCutParams::SetTrajectoryItem(int Item)
{
    // An unknown item falls back to the first one, so that one button is always checked after this
    // call.
    if (Item < 0 || Item >= int(FTraj.size()))
        Item = 0;
    FTraj[size_t(Item)]->setChecked(true);
}

// Refills the grid from FCutList for the current type. It must run after each change of the type
// or of the set of kinds, since the other methods turn a grid row into a kind through FActiveCuts.
void TFrmCutParams::Rebuild()
{
    const TCutType type = GCurrentType;
    FUpdating = true;
    FGrid->setUpdatesEnabled(false);
    FGrid->clearContents();
    FActiveCuts.clear();
    FTrajBox->setEnabled(type != ctPocket);
    for (int c = 0; c < CutColumnCount; ++c) {
        FGrid->setHorizontalHeaderItem(c, new QTableWidgetItem(CutColumnCaption(type, c)));
        FGrid->setColumnHidden(c, !CutColumnShown(type, c));
    }
    // The free trajectory is offered only for the types that can follow it.
    const bool freeTraj = type == ctRectangle || type == ctFreeForm || type == ctFreeFormDepth;
    // Read before the button is hidden. With the free trajectory (2) chosen, a change to ctQuarter
    // moves the choice to 0, while ctRectangle keeps it at 2.
    const int traj = TrajectoryItem();
    FTraj[2]->setVisible(freeTraj);
    SetTrajectoryItem(traj == 2 && !freeTraj ? 0 : traj);
    for (int i = 0; i < FCutList->Count(); ++i)
        if (FCutList->Items(i)->FCutType == type)
            FActiveCuts.push_back(FCutList->Items(i));
    const bool pictures = type == ctFreeForm || type == ctFreeFormDepth;
    // The types with a fragment picture need taller rows for it. The height is set before the rows
    // are created, so they take it from the start.
    FGrid->verticalHeader()->setDefaultSectionSize(pictures ? 40 : 24);
    FGrid->setRowCount(int(FActiveCuts.size()));
    for (int r = 0; r < int(FActiveCuts.size()); ++r)
        for (int c = 0; c < CutColumnCount; ++c)
            FGrid->setItem(r, c, new QTableWidgetItem(CutCellText(*FActiveCuts[size_t(r)], c)));
    // The last shown sized column takes the remaining width.
    int stretch = cttName;
    // The last match wins: with both width and depth shown, depth stretches. The search starts at
    // the width, so the name is the fallback and the sign is passed over.
    for (int c = cttWidth; c < CutColumnCount; ++c)
        if (CutColumnShown(type, c))
            stretch = c;
    for (int c = 0; c < CutColumnCount; ++c)
        FGrid->horizontalHeader()->setSectionResizeMode(c, c == stretch ? QHeaderView::Stretch
                                                                         : QHeaderView::Interactive);
    // Needs the header items and hidden flags set above, because it measures the captions of the
    // visible columns.
    FitColumns();
    FGrid->setUpdatesEnabled(true);
    FUpdating = false;
    if (!FActiveCuts.empty()) {
        // Makes the cell current without touching the selection; selectRow then selects the whole
        // row, so the row that Commit reads and the one the user sees marked agree.
        FGrid->setCurrentCell(0, cttName, QItemSelectionModel::NoUpdate);
        FGrid->selectRow(0);
    }
    // Called directly as well, because the signal comes just when the current cell changes, and an
    // empty list, for one, may raise none.
    UpdateButtons();
}

void TFrmCutParams::FitColumns()
{
    const QFontMetrics fm(FGrid->font());
    for (int c = 0; c < CutColumnCount; ++c) {
        if (FGrid->isColumnHidden(c))
            continue;
        int w = fm.horizontalAdvance(FGrid->horizontalHeaderItem(c)->text());
        for (int r = 0; r < FGrid->rowCount(); ++r)
            if (const QTableWidgetItem *it = FGrid->item(r, c))
                w = std::max(w, fm.horizontalAdvance(it->text()));
        // Adds 15 for the margins and keeps at least 85: a widest text of 60 pixels gives 85, one
        // of 100 gives 115.
        FGrid->setColumnWidth(c, std::max(85, w + 15));
    }
}

void TFrmCutParams::UpdateButtons()
{
    // Both buttons depend on a current row that stands for a kind: OK returns that kind and Delete
    // falls back on it.
    const bool focused = FGrid->currentRow() >= 0 && FGrid->currentRow() < int(FActiveCuts.size());
    FOk->setEnabled(focused);
    FDelete->setEnabled(focused);
}

void TFrmCutParams::AddKind()
{
    auto *cut = static_cast<TCutParams *>(FCutList->AddNew());
    // The type must be set before Rebuild, which lists just the kinds of the current type and
    // would leave the new one out.
    cut->FCutType = GCurrentType;
    Rebuild();
    // Rebuild keeps the document's order, so the kind just added is looked for in the last row.
    const int last = FGrid->rowCount() - 1;
    FGrid->setCurrentCell(last, cttName);
    FGrid->setFocus();
}

void TFrmCutParams::DeleteSelected()
{
    std::vector<int> rows;
    for (const QModelIndex &i : FGrid->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // With nothing selected, the row holding the cursor is deleted instead.
    if (rows.empty() && FGrid->currentRow() >= 0)
        rows.push_back(FGrid->currentRow());
    std::sort(rows.rbegin(), rows.rend());
    // FActiveCuts is not changed in this loop, so the row numbers stay good throughout. The place
    // in the document is looked up anew for each row, because every deletion shifts the kinds
    // behind it.
    for (int r : rows)
        if (r >= 0 && r < int(FActiveCuts.size()))
            if (const int at = IndexOf(*FCutList, FActiveCuts[size_t(r)]); at >= 0)
                FCutList->Delete(at);
    // Needed even if nothing else changed: until it runs, FActiveCuts still lists the kinds just
    // removed.
    Rebuild();
}

void TFrmCutParams::AcceptCellText(int Row, int Column, const QString &Text)
{
    if (Row < 0 || Row >= int(FActiveCuts.size()))
        return;
    TCutParams *cut = FActiveCuts[size_t(Row)];
    // Checks a sign just when it is new and not empty, so committing an untouched cell brings no
    // message. A duplicate is reported once and stored all the same: the message warns and does
    // not refuse.
    if (Column == cttSign && !Text.isEmpty() && Text != cut->FSign) {
        for (int i = 0; i < FCutList->Count(); ++i)
            if (FCutList->Items(i) != cut && FCutList->Items(i)->FSign == Text) {
                TDialogs::MsgBox(TranslateText("Паз с таким обозначением уже существует"));
                break;
            }
    }
    SetCutCell(*cut, Column, Text);
    // The cell is filled from the kind and not from Text, so a formula is replaced by its result,
    // and a text that was refused gives way to the old value.
    if (QTableWidgetItem *it = FGrid->item(Row, Column))
        it->setText(CutCellText(*cut, Column));
    FitColumns();
}

// Returns the picked name without storing it; the cell editor takes it and AcceptCellText stores
// it later. An empty result means nothing was picked, and the editor then keeps its text. A
// duplicate brings a message, but the name is still returned.
QString TFrmCutParams::ChooseName(int Row)
{
    if (Row < 0 || Row >= int(FActiveCuts.size()))
        return QString();
    const TCutParams *cut = FActiveCuts[size_t(Row)];
    const bool pocket = cut->FCutType == ctPocket;
    const QString name = pocket ? GetPocketNameLib() : GetCutNameLib();
    if (name.isEmpty())
        return name;
    // Only another kind carrying the name is a duplicate: picking the name the
    // edited kind already has is no conflict.
    for (int i = 0; i < FCutList->Count(); ++i)
        if (FCutList->Items(i) != cut && FCutList->Items(i)->FName == name) {
            TDialogs::MsgBox(TranslateText(pocket ? "Выемка с таким названием уже существует"
                                                  : "Паз с таким названием уже существует"));
            break;
        }
    return name;
}

void TFrmCutParams::accept()
{
    // An editor still open takes its text first.
    if (QWidget *focus = FGrid->focusWidget(); focus && FGrid->isAncestorOf(focus))
        focus->clearFocus();
    // accept is a slot and can be reached without the button, so the button's state is tested here
    // too.
    if (!FOk->isEnabled())
        return;
    // Covers the kinds of the type on show. Unfinished kinds of another type do not hold the
    // dialog back.
    if (!CutKindsComplete(*FCutList, GCurrentType)) {
        TDialogs::MsgBox(TranslateText("Введите все параметры пазов"));
        return;
    }
    QDialog::accept();
}

TCutParams *TFrmCutParams::Commit(TCutDocument &ACutList, int &TrajMode) const
{
    const int row = FGrid->currentRow();
    // The place is found before the copy, while the pointer can still be matched. FActiveCuts
    // points into the dialog's own list, so the kind is carried over by its index: if row 1 shows
    // document item 4, the caller gets item 4 of ACutList.
    const int at = row >= 0 && row < int(FActiveCuts.size()) ? IndexOf(*FCutList, FActiveCuts[size_t(row)]) : -1;
    ACutList.Assign(*FCutList);
    TrajMode = TrajectoryItem();
    // The returned kind belongs to the caller's document and so outlives the dialog.
    return at >= 0 && at < ACutList.Count() ? ACutList.Items(at) : nullptr;
}

TCutParams *TFrmCutParams::ShowCutDialog(TCutDocument &ACutList, bool ShowTrajectory, TCutTypeFilter Mask,
                                         int &TrajMode)
{
    TFrmCutParams dialog(ACutList, ShowTrajectory, Mask, TrajMode);
    // On cancel neither ACutList nor TrajMode has been touched, since the dialog edited its own
    // copy.
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return dialog.Commit(ACutList, TrajMode);
}

TCutParams *TFrmCutParams::ChooseCut(TCutDocument &ACutList, TCutTrajectoryMode &TrajMode)
{
    int traj = int(TrajMode);
    TCutParams *cut = ShowCutDialog(ACutList, true, 0, traj);
    // The mode is written back just when a kind was chosen, so a null result leaves the caller's
    // mode as it was.
    if (cut)
        TrajMode = TCutTrajectoryMode(traj);
    return cut;
}

TCutParams *TFrmCutParams::ChooseCut(TCutDocument &ACutList, TCutTypeFilter Filter)
{
    // The trajectory box is hidden in this form, so the item that comes back is dropped.
    int traj = 0;
    return ShowCutDialog(ACutList, false, Filter, traj);
}

TCutParams *TFrmCutParams::ChooseCutBox(TCutDocument &ACutList)
{
    return ChooseCut(ACutList, CutTypeBit(ctRectangle));
}

TCutParams *TFrmCutParams::ChooseCutCabinet(TCutDocument &ACutList)
{
    // Offers two buttons; if the remembered type is neither of them, the dialog opens on
    // ctQuarter, which comes first in kButtonTypes.
    return ChooseCut(ACutList, CutTypeBit(ctQuarter) | CutTypeBit(ctRectangle));
}

TCutParams *TFrmCutParams::ChooseEdgeCut(TCutDocument &ACutList)
{
    return ChooseCut(ACutList, CutTypeBit(ctButtEnd));
}

TCutParams *TFrmCutParams::ChooseCabinetAngle(TCutDocument &ACutList)
{
    return ChooseCut(ACutList, CutTypeBit(ctFlatFaceA));
}
