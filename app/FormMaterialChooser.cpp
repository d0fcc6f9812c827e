/*
 * Lets the user pick one entry from a list that narrows as a filter is typed, and returns its
 * index in the unfiltered list. The dialog owns the entries; TChooserModel refers to that same
 * vector and keeps the indices that pass the filter, so a list row has to go through Current()
 * before it means an entry. With an IChooserEditor the entries come from it, and after each
 * accepted add, edit or delete Reload fetches them again, refilters and chooses a new current row.
 */
#include "app/FormMaterialChooser.h"

#include "core/Localization.h"
#include "core/MaterialBase.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The shown entries only: refiltering rebuilds an index vector over texts
// folded once, never the views' rows one by one, so a base of thousands keeps
// up with typing.
class TChooserModel : public QAbstractListModel
{
public:
    explicit TChooserModel(const std::vector<TChooserItem> &Items, QObject *Parent)
        : QAbstractListModel(Parent), FItems(Items)
    {
        Reload();
    }
    int rowCount(const QModelIndex &Parent) const override { return Parent.isValid() ? 0 : int(FShown.size()); }
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= int(FShown.size()))
            return {};
        const TChooserItem &item = FItems[size_t(FShown[size_t(Index.row())])];
        if (Role == Qt::DisplayRole)
            return item.Text;
        if (Role == Qt::ToolTipRole)
            return item.Text;
        if (Role == Qt::DecorationRole && item.Color)
            return Swatch(*item.Color);
        return {};
    }
    // The items changed: fold them again and filter as before.
    void Reload()
    {
        // FKeys runs parallel to FItems, so it has to be rebuilt whenever the vector changes and
        // before SetFilter walks it.
        FKeys.clear();
        FKeys.reserve(FItems.size());
        for (const TChooserItem &item : FItems)
            FKeys.push_back(MaterialFilterKey(item.Text));
        SetFilter(FFilter);
    }
    // FShown ends up holding entry indices in list order: if the keys of entries 1 and 4 contain
    // the typed key, it is {1, 4} and row 1 stands for entry 4. An empty key is contained in any
    // text, so it shows the whole list. The model reset makes an attached view lose its current
    // row, which the caller must set again.
    void SetFilter(const QString &Filter)
    {
        FFilter = Filter;
        const QString key = MaterialFilterKey(Filter);
        beginResetModel();
        FShown.clear();
        for (size_t i = 0; i < FKeys.size(); ++i)
            if (FKeys[i].contains(key))
                FShown.push_back(int(i));
        endResetModel();
    }
    const std::vector<int> &Shown() const { return FShown; }

private:
    // Framed, so that a white or pale material shows on the white list.
    static QPixmap Swatch(uint32_t Color)
    {
        QPixmap p(16, 16);
        // QColor built from a QRgb ignores the alpha byte, so 0x00FF0000 still fills with opaque
        // red.
        p.fill(QColor(QRgb(Color)));
        QPainter painter(&p);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        // A one-pixel outline reaches one pixel past the given width and height, so 15 by 15 runs
        // along the edge of the 16 by 16 pixmap.
        painter.drawRect(0, 0, 15, 15);
        return p;
    }

    // Refers to the dialog's own vector, not a copy: after the dialog assigns new entries, Reload
    // must run, or FKeys and FShown still describe the old ones.
    const std::vector<TChooserItem> &FItems;
    std::vector<QString> FKeys;
    QString FFilter;
    std::vector<int> FShown;
};

IChooserEditor::~IChooserEditor() = default;

// With an Editor the Items argument is ignored and the list is taken from Editor->Items(). Without
// a Parent the active window is used.
TFormMaterialChooser::TFormMaterialChooser(const QString &Caption, std::vector<TChooserItem> Items, QWidget *Parent,
                                           IChooserEditor *Editor)
    : QDialog(Parent ? Parent : QApplication::activeWindow()), FItems(Editor ? Editor->Items() : std::move(Items)),
      FEditor(Editor)
{
    setObjectName(QStringLiteral("FormMaterialChooser"));
    setWindowTitle(Caption);
    EditFilter = new QLineEdit(this);
    EditFilter->setObjectName(QStringLiteral("EditFilter"));
    EditFilter->setPlaceholderText(TranslateText("Поиск"));
    EditFilter->installEventFilter(this);
    ListItems = new QListView(this);
    ListItems->setObjectName(QStringLiteral("ListItems"));
    ListItems->setUniformItemSizes(true);
    ListItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long name gives up its middle: the start and the thickness at its
    // end stay readable, the whole text is in the entry's hint.
    ListItems->setTextElideMode(Qt::ElideMiddle);
    ListItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListItems->setIconSize(QSize(16, 16));
    ListItems->installEventFilter(this);
    FModel = new TChooserModel(FItems, this);
    ListItems->setModel(FModel);
    LabelSwatch = new QLabel(this);
    LabelSwatch->setObjectName(QStringLiteral("LabelSwatch"));
    LabelSwatch->setFixedSize(96, 96);
    LabelSwatch->setFrameShape(QFrame::Box);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(TranslateText("Выбрать"));
    buttons->button(QDialogButtonBox::Cancel)->setText(TranslateText("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormMaterialChooser::AcceptCurrent);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(LabelSwatch);
    if (FEditor) {
        const auto button = [&](const char *Caption, const char *Name, void (TFormMaterialChooser::*Slot)()) {
            auto *b = new QPushButton(TranslateText(Caption), this);
            b->setObjectName(QLatin1String(Name));
            // Push buttons in a QDialog are auto-default, so a focused one would take Enter; with
            // this off, Enter goes to the dialog's default button instead.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, Slot);
            side->addWidget(b);
            return b;
        };
        ButtonAdd = button("Добавить", "ButtonAdd", &TFormMaterialChooser::ButtonAddClick);
        ButtonEdit = button("Изменить", "ButtonEdit", &TFormMaterialChooser::ButtonEditClick);
        ButtonDelete = button("Удалить", "ButtonDelete", &TFormMaterialChooser::ButtonDeleteClick);
    }
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(ListItems, 1);
    middle->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(EditFilter);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    resize(480, 420);

    connect(EditFilter, &QLineEdit::textChanged, this, &TFormMaterialChooser::SetFilter);
    connect(ListItems, &QListView::doubleClicked, this, &TFormMaterialChooser::AcceptCurrent);
    // Connected after setModel, because that call gives the view a new selection model.
    connect(ListItems->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        UpdateSwatch();
        UpdateButtons();
    });
    // The model already shows all entries; this call selects the first one and sets the swatch and
    // buttons, so it needs the widgets above to exist.
    SetFilter(QString());
    EditFilter->setFocus();
}

TFormMaterialChooser::~TFormMaterialChooser() = default;

// The index refers to the entries as last fetched: Items as passed, or Editor->Items() after the
// latest accepted change. Cancelling gives -1 and undoes nothing that Editor has already done.
int TFormMaterialChooser::Choose(const QString &Caption, std::vector<TChooserItem> Items, IChooserEditor *Editor)
{
    TFormMaterialChooser form(Caption, std::move(Items), nullptr, Editor);
    return form.exec() == QDialog::Accepted ? form.Current() : -1;
}

void TFormMaterialChooser::SetFilter(const QString &Filter)
{
    FModel->SetFilter(Filter);
    if (FModel->rowCount(QModelIndex()) > 0)
        ListItems->setCurrentIndex(FModel->index(0));
    // A model reset clears the current row without emitting currentChanged, so when nothing
    // matches these calls are what empties the swatch and disables Edit and Delete.
    UpdateSwatch();
    UpdateButtons();
}

// Index counts in the newly fetched entries. After a delete it names whatever moved into the gap:
// with entry 2 of 5 removed and the order kept, the former entry 3 becomes current. If Index is
// hidden or past the end, the first shown row is taken.
void TFormMaterialChooser::Reload(int Index, bool Written)
{
    FItems = FEditor->Items();
    // An entry just written shows even where the filter would hide it now.
    if (Written && Index >= 0 && Index < int(FItems.size()) && !MaterialMatches(FItems[size_t(Index)].Text, EditFilter->text())) {
        // With signals blocked, clearing the text does not run the dialog's SetFilter. The model
        // gets the empty filter directly and keeps it for its Reload below, which folds the new
        // texts.
        const QSignalBlocker block(EditFilter);
        EditFilter->clear();
        FModel->SetFilter(QString());
    }
    FModel->Reload();
    const auto &shown = Shown();
    const auto at = std::find(shown.begin(), shown.end(), Index);
    if (at != shown.end())
        ListItems->setCurrentIndex(FModel->index(int(at - shown.begin())));
    else if (!shown.empty())
        ListItems->setCurrentIndex(FModel->index(0));
    UpdateSwatch();
    UpdateButtons();
}

void TFormMaterialChooser::UpdateButtons()
{
    if (!FEditor)
        return;
    const bool can = FEditor->CanEdit();
    ButtonAdd->setEnabled(can);
    ButtonEdit->setEnabled(can && Current() >= 0);
    ButtonDelete->setEnabled(can && Current() >= 0);
}

void TFormMaterialChooser::ButtonAddClick()
{
    // Stays -1 if Add reports success without setting it; Reload then keeps the filter and selects
    // the first shown row.
    int index = -1;
    if (FEditor && FEditor->CanEdit() && FEditor->Add(this, Current(), index))
        Reload(index, true);
}

void TFormMaterialChooser::ButtonEditClick()
{
    // CanEdit and the index are tested again here because F2 in the list arrives through
    // eventFilter, whatever the button's state.
    const int index = Current();
    if (FEditor && FEditor->CanEdit() && index >= 0 && FEditor->Edit(this, index))
        Reload(index, true);
}

void TFormMaterialChooser::ButtonDeleteClick()
{
    const int index = Current();
    if (FEditor && FEditor->CanEdit() && index >= 0 && FEditor->Delete(this, index))
        Reload(index, false);
}

const std::vector<int> &TFormMaterialChooser::Shown() const
{
    return FModel->Shown();
}

// Turns the list's row into an entry index through Shown(): row 1 of {1, 4} gives 4. It is -1 when
// there is no current row.
int TFormMaterialChooser::Current() const
{
    const QModelIndex index = ListItems->currentIndex();
    if (!index.isValid() || index.row() >= int(Shown().size()))
        return -1;
    return Shown()[size_t(index.row())];
}

void TFormMaterialChooser::UpdateSwatch()
{
    const int i = Current();
    QPixmap swatch;
    if (i >= 0) {
        const TChooserItem &item = FItems[size_t(i)];
        // The texture comes first; if it is missing or fails to load, the pixmap stays null and
        // the plain colour is used, and with neither the label is cleared.
        if (!item.Texture.isEmpty())
            swatch.load(item.Texture);
        if (swatch.isNull() && item.Color) {
            swatch = QPixmap(LabelSwatch->size());
            swatch.fill(QColor(QRgb(*item.Color)));
        }
    }
    if (swatch.isNull())
        LabelSwatch->clear();
    else
        LabelSwatch->setPixmap(swatch.scaled(LabelSwatch->size(), Qt::KeepAspectRatioByExpanding));
}

void TFormMaterialChooser::AcceptCurrent()
{
    // Nothing shown, nothing chosen: the dialog stays for another filter.
    if (Current() >= 0)
        accept();
}

bool TFormMaterialChooser::eventFilter(QObject *Watched, QEvent *Event)
{
    // The arrows and page keys in the filter move through the list.
    if (Watched == EditFilter && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The event passes through this filter again with ListItems as Watched, matches none
            // of the keys below and reaches the list. Returning true keeps it from the line edit,
            // and focus stays in the filter for more typing.
            QApplication::sendEvent(ListItems, Event);
            return true;
        }
    }
    // Tested for the list alone, so Delete in the filter field still erases text.
    if (Watched == ListItems && Event->type() == QEvent::KeyPress && FEditor) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_F2 || key == Qt::Key_Delete) {
            (this->*(key == Qt::Key_Insert ? &TFormMaterialChooser::ButtonAddClick
                     : key == Qt::Key_F2   ? &TFormMaterialChooser::ButtonEditClick
                                           : &TFormMaterialChooser::ButtonDeleteClick))();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
