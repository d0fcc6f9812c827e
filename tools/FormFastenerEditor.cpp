/*
 * Lets the user change the diameters and depths of the holes in a fitting model beside a 3D view
 * of it. LoadFile opens the model and gives row i of the grid to FHoles[i], a changed cell sends
 * the whole table back into the holes through ApplyTable, and SaveFile applies it once more and
 * writes the file. FHoles only points at holes inside the editor's model, so it holds for the
 * model last loaded. Edits alter the model at once but reach the disk only through SaveFile.
 */
#include "tools/FormFastenerEditor.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/ui/MessageDialogs.h"
#include "core/VorParamsLibs.h"
#include "editing/Control3D.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "tools/HelperControls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Only digits, separators and control keys reach the cells.
class TNumberDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The filter goes on the cell's own editor, as that widget gets the keys. The cast is needed
    // because createEditor is const, while an event filter must be a non-const object.
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(Parent, Option, Index);
        w->installEventFilter(const_cast<TNumberDelegate *>(this));
        return w;
    }
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent *>(Event)->text();
            // Returning true swallows the key. Backspace, Enter and the like carry no text or a
            // non-printing one and pass on to the base class, which ends the edit where needed.
            // The minus has a test of its own, whatever KeyCharIsCorrect says of it.
            if (!t.isEmpty() && t[0].isPrint() && (t[0] == u'-' || !TFloatEdit::KeyCharIsCorrect(t[0])))
                return true;
        }
        return QStyledItemDelegate::eventFilter(Watched, Event);
    }
};

} // namespace

TFrmFastenerEditor::TFrmFastenerEditor(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("FrmFastenerEditor"));
    resize(492, 423);
    auto *layout = new QVBoxLayout(this);
    auto *middle = new QHBoxLayout;
    FEditor = new TControl3D(this);
    FEditor->setObjectName(QStringLiteral("Editor"));
    FEditor->DS()->SetPerspective(false);
    middle->addWidget(FEditor, 1);
    FGrid = new QTableWidget(this);
    FGrid->setObjectName(QStringLiteral("ParGrid"));
    FGrid->setColumnCount(2);
    FGrid->setHorizontalHeaderLabels({QStringLiteral("D"), QStringLiteral("H")});
    FGrid->verticalHeader()->hide();
    FGrid->setColumnWidth(0, 60);
    FGrid->setColumnWidth(1, 60);
    FGrid->setFixedWidth(140);
    // The grid does not take ownership of a delegate, so it is also made the parent, which deletes
    // it.
    FGrid->setItemDelegate(new TNumberDelegate(FGrid));
    middle->addWidget(FGrid);
    layout->addLayout(middle, 1);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(TranslateText("ОК"), this);
    auto *cancel = new QPushButton(TranslateText("Отмена"), this);
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // ApplyTable only reads the cells, so this handler does not set itself off again.
    connect(FGrid, &QTableWidget::cellChanged, this, &TFrmFastenerEditor::CellChanged);
    connect(FGrid, &QTableWidget::currentCellChanged, this, &TFrmFastenerEditor::RowSelected);
}

TFrmFastenerEditor::~TFrmFastenerEditor() = default;

bool TFrmFastenerEditor::Edit(const QString &FileName)
{
    TFrmFastenerEditor form(ActiveDialogParent());
    QString err;
    if (!form.LoadFile(FileName, err)) {
        TDialogs::ErrBox(err);
        return false;
    }
    if (form.exec() != QDialog::Accepted)
        return false;
    form.SaveFile();
    return true;
}

bool TFrmFastenerEditor::LoadFile(const QString &FileName, QString &ErrMsg)
{
    TLoadResult result;
    FEditor->OpenFile(FileName, result);
    if (!result.Result) {
        ErrMsg = result.ErrMsg.isEmpty() ? TranslateFormat("Не удалось открыть файл %s", FileName) : result.ErrMsg;
        return false;
    }
    FFileName = FileName;
    setWindowTitle(MaterialCaption(FEditor->Article()->NameWithCode()));
    FEditor->DS()->SetAngleX(-20);
    FEditor->DS()->SetAngleY(20);
    FEditor->DS()->ViewAll(-1, false);
    TList3D list;
    FEditor->Model()->GetObjectsList(TFastenerHole::StaticClass(), &list);
    FHoles.clear();
    for (int i = 0; i < list.Count(); ++i)
        FHoles.push_back(static_cast<TFastenerHole *>(list[i]));
    // Filling the cells would otherwise raise cellChanged after each one, and ApplyTable would run
    // on a half-filled table.
    const QSignalBlocker block(FGrid);
    // Going through zero rows drops the cells of an earlier file. A model without holes still gets
    // one blank row, which ApplyTable passes over because FHoles is empty.
    FGrid->setRowCount(0);
    FGrid->setRowCount(std::max<int>(int(FHoles.size()), 1));
    for (int i = 0; i < int(FHoles.size()); ++i) {
        FGrid->setItem(i, 0, new QTableWidgetItem(FloatToTextDigits(FHoles[i]->Hole().Diameter())));
        FGrid->setItem(i, 1, new QTableWidgetItem(FloatToTextDigits(FHoles[i]->Hole().Depth)));
    }
    return true;
}

void TFrmFastenerEditor::ApplyTable()
{
    for (int i = 0; i < int(FHoles.size()) && i < FGrid->rowCount(); ++i) {
        THole &h = FHoles[i]->Hole();
        const QTableWidgetItem *d = FGrid->item(i, 0), *depth = FGrid->item(i, 1);
        // A cell without an item gives an empty string, and the hole's present size is the
        // fallback. Both sizes are set before Build is called.
        h.SetDiameter(TextToFloatDef(d ? d->text().trimmed() : QString(), h.Diameter()));
        h.Depth = TextToFloatDef(depth ? depth->text().trimmed() : QString(), h.Depth);
        FHoles[i]->Build();
    }
    FEditor->Invalidate();
}

void TFrmFastenerEditor::SaveFile()
{
    ApplyTable();
    // The highlight of the current row is not the file's.
    for (TFastenerHole *h : FHoles)
        h->SetSelected(false);
    FEditor->SaveFile(FFileName);
}

void TFrmFastenerEditor::CellChanged()
{
    ApplyTable();
}

void TFrmFastenerEditor::RowSelected()
{
    // Without a current row this is -1, which equals no index, so every hole loses its highlight.
    const int r = FGrid->currentRow();
    for (int i = 0; i < int(FHoles.size()); ++i)
        FHoles[i]->SetSelected(i == r);
    FEditor->Invalidate();
}
