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
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// The shown entries only: refiltering rebuilds an index vector, never the
// views' rows one by one, so a base of thousands keeps up with typing.
class TChooserModel : public QAbstractListModel
{
public:
    explicit TChooserModel(const std::vector<TChooserItem> &Items, QObject *Parent)
        : QAbstractListModel(Parent), FItems(Items)
    {
        SetFilter(QString());
    }
    int rowCount(const QModelIndex &Parent) const override { return Parent.isValid() ? 0 : int(FShown.size()); }
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= int(FShown.size()))
            return {};
        const TChooserItem &item = FItems[size_t(FShown[size_t(Index.row())])];
        if (Role == Qt::DisplayRole)
            return item.Text;
        if (Role == Qt::DecorationRole && item.Color)
            return QColor(QRgb(*item.Color));
        return {};
    }
    void SetFilter(const QString &Filter)
    {
        beginResetModel();
        FShown.clear();
        for (size_t i = 0; i < FItems.size(); ++i)
            if (MaterialMatches(FItems[i].Text, Filter))
                FShown.push_back(int(i));
        endResetModel();
    }
    const std::vector<int> &Shown() const { return FShown; }

private:
    const std::vector<TChooserItem> &FItems;
    std::vector<int> FShown;
};

TFormMaterialChooser::TFormMaterialChooser(const QString &Caption, std::vector<TChooserItem> Items, QWidget *Parent)
    : QDialog(Parent ? Parent : QApplication::activeWindow()), FItems(std::move(Items))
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
    connect(ListItems->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFormMaterialChooser::UpdateSwatch);
    SetFilter(QString());
    EditFilter->setFocus();
}

TFormMaterialChooser::~TFormMaterialChooser() = default;

int TFormMaterialChooser::Choose(const QString &Caption, std::vector<TChooserItem> Items)
{
    TFormMaterialChooser form(Caption, std::move(Items));
    return form.exec() == QDialog::Accepted ? form.Current() : -1;
}

void TFormMaterialChooser::SetFilter(const QString &Filter)
{
    FModel->SetFilter(Filter);
    if (FModel->rowCount(QModelIndex()) > 0)
        ListItems->setCurrentIndex(FModel->index(0));
    UpdateSwatch();
}

const std::vector<int> &TFormMaterialChooser::Shown() const
{
    return FModel->Shown();
}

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
            QApplication::sendEvent(ListItems, Event);
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
