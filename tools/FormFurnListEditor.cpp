/*
 * Edits a list of compound names in a two-column table and converts it to and from text. Edit runs
 * the dialog over a caller's list: SetItems splits each compound name into name and article cells,
 * and Items joins them again when the user accepts. Rows added by the chooser or from a file both
 * go through AddItem, so they are split the same way. ParseFurnListText and FurnListText hold the
 * file format and know nothing of the table. The table is the only state, and it keeps at least
 * one row, which may be blank.
 */
#include "tools/FormFurnListEditor.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "core/ui/MessageDialogs.h"
#include "editing/DoorFrameServices.h"
#include "platform/Classes.h"
#include "tools/HelperControls.h"
#include "platform/SaveJournal.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QList<TFileDialogFilter> TextFileTypes()
{
    TFileDialogFilter f;
    f.Name = QStringLiteral("txt");
    f.FilterName = TranslateText("Текстовые файлы");
    f.Filter = QStringLiteral("*.txt");
    return {f};
}

} // namespace

QStringList ParseFurnListText(const QByteArray &Text)
{
    QStringList items;
    // Splitting at the line feed leaves the carriage return of a CR LF file on each line, and
    // trimmed() takes it off. "A\r\nB\r\n" splits into "A\r", "B\r" and an empty piece, which
    // gives two items.
    for (const QString &raw : QString::fromUtf8(Text).split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.isEmpty())
            items << DisplayToMaterialName(line);
    }
    return items;
}

QByteArray FurnListText(const QStringList &Items)
{
    QByteArray text;
    for (const QString &item : Items) {
        // Every item the list keeps is written: one without an article as
        // its name alone, which reads back as that item.
        const QString name = ExtractMaterialName(item), article = ExtractMaterialArticle(item);
        if (!name.isEmpty())
            text += MaterialToDisplayName(JoinMaterialName(name, article)).toUtf8() + "\r\n";
    }
    return text;
}

TFrmFurnListEditor::TFrmFurnListEditor(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("FrmFurnListEditor"));
    setWindowTitle(TranslateText("Список вложенной фурнитуры"));
    resize(554, 290);
    auto *layout = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(TranslateText("&Файл"));
    FOpen = file->addAction(TranslateText("Открыть"));
    FSave = file->addAction(TranslateText("Сохранить"));
    layout->setMenuBar(menu);

    FGrid = new TParamStringGrid(this);
    FGrid->setObjectName(QStringLiteral("FurnGrid"));
    FGrid->setColumnCount(2);
    FGrid->setHorizontalHeaderLabels({TranslateText("Наименование"), TranslateText("Артикул")});
    FGrid->verticalHeader()->hide();
    // Cells are not typed into: names come from the chooser, a file or SetItems, so each row stays
    // a pair that AddItem or SetItems has split.
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setRowCount(1);
    layout->addWidget(FGrid, 1);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(TranslateText("Добавить"), this);
    auto *del = new QPushButton(TranslateText("Удалить"), this);
    auto *ok = new QPushButton(TranslateText("ОК"), this);
    auto *cancel = new QPushButton(TranslateText("Отмена"), this);
    // Push buttons in a dialog are auto-default, so one with the focus would take Enter from OK.
    add->setAutoDefault(false);
    del->setAutoDefault(false);
    ok->setDefault(true);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TFrmFurnListEditor::AddCommand);
    connect(del, &QPushButton::clicked, this, &TFrmFurnListEditor::DeleteCommand);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FOpen, &QAction::triggered, this, [this] {
        QString name;
        if (TDialogs::ExecDialog(TextFileTypes(), name, TranslateText("Открыть"), dcOpen, QString()))
            OpenFile(name);
    });
    connect(FSave, &QAction::triggered, this, [this] {
        QString name;
        if (TDialogs::ExecDialog(TextFileTypes(), name, TranslateText("Сохранить"), dcSave, QString()))
            SaveFile(name);
    });
}

// The form works on its own copy in the table, so a cancelled dialog leaves the caller's List as
// it was.
bool TFrmFurnListEditor::Edit(QStringList &List)
{
    TFrmFurnListEditor form(ActiveDialogParent());
    form.SetItems(List);
    if (form.exec() != QDialog::Accepted)
        return false;
    List = form.Items();
    return true;
}

void TFrmFurnListEditor::SetItems(const QStringList &List)
{
    // Dropping to zero rows first discards the old cells. An empty list still gets one blank row,
    // which Items leaves out because it has no name.
    FGrid->setRowCount(0);
    FGrid->setRowCount(std::max<int>(List.size(), 1));
    for (int i = 0; i < List.size(); ++i) {
        FGrid->SetCell(i, 0, ExtractMaterialName(List[i]));
        FGrid->SetCell(i, 1, ExtractMaterialArticle(List[i]));
    }
}

QStringList TFrmFurnListEditor::Items() const
{
    QStringList r;
    for (int i = 0; i < FGrid->rowCount(); ++i)
        if (!FGrid->Cell(i, 0).isEmpty())
            r << JoinMaterialName(FGrid->Cell(i, 0), FGrid->Cell(i, 1));
    return r;
}

void TFrmFurnListEditor::AddItem(const QString &Compound)
{
    if (Compound.isEmpty())
        return;
    const int row = FGrid->AddRow({ExtractMaterialName(Compound), ExtractMaterialArticle(Compound)});
    FGrid->setCurrentCell(row, 0);
}

void TFrmFurnListEditor::AddCommand()
{
    QString chosen;
    // If nothing is chosen the string stays empty, and AddItem ignores an empty name, so no blank
    // row appears.
    CallChooser([&] { chosen = TDoorFrameServices::Materials().SelectFurnMaterial(); });
    AddItem(chosen);
}

void TFrmFurnListEditor::DeleteCommand()
{
    const int row = FGrid->currentRow();
    if (row < 0)
        return;
    // The last row is blanked rather than removed, so the table never runs out of rows.
    if (FGrid->rowCount() == 1) {
        FGrid->SetCell(0, 0, QString());
        FGrid->SetCell(0, 1, QString());
    } else
        FGrid->DeleteRow(row);
}

void TFrmFurnListEditor::OpenFile(const QString &FileName)
{
    // Recovery has to come before the open, so that the file read is the one it leaves in place.
    RecoverInterruptedSave(FileName);
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        TDialogs::ErrBox(TranslateFormat("Не удалось открыть файл %s: %s", FileName, FileDeviceErrorText(f)));
        return;
    }
    // Items read are added to those already in the table; nothing is cleared first.
    for (const QString &item : ParseFurnListText(f.readAll()))
        AddItem(item);
}

bool TFrmFurnListEditor::SaveFile(const QString &FileName) const
{
    QStringList rows;
    // Blank rows are gathered too; FurnListText drops whatever has no name, so the file holds the
    // same rows as Items.
    for (int i = 0; i < FGrid->rowCount(); ++i)
        rows << JoinMaterialName(FGrid->Cell(i, 0), FGrid->Cell(i, 1));
    const QByteArray text = FurnListText(rows);
    try {
        TSafeFileStream s(FileName);
        s.WriteBuffer(text.constData(), text.size());
        // Commit comes after the whole text is written. An exception from opening, writing or
        // committing is shown to the user and returned as false.
        s.Commit();
    } catch (const std::exception &e) {
        TDialogs::ErrBox(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TFrmFurnListEditor::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    const int w = FGrid->viewport()->width();
    // The two widths add up to one pixel less than the viewport: for 401 pixels, 200 and 401 - 200
    // - 1 = 200.
    FGrid->setColumnWidth(0, w / 2);
    FGrid->setColumnWidth(1, w - w / 2 - 1);
}
