/*
 * Edits the numbered text of a drawing's technical requirements in a dialog and puts it back on
 * the sheet. The constructor takes the lines from an existing element of the current drawing, or
 * starts with one numbered line; after that the memo holds the text, read through Lines and
 * replaced through SetLines. A remembered line count shows when lines have gone and numbers must
 * be redone, and a kept copy of the lines shows whether closing has to ask. Place removes the old
 * element, places the new text and tries to leave one undo step for both.
 */
#include "draft2d/annotation/ui/FormTT.h"
#include "draft2d/annotation/ui/NumberKeys.h"
#include "draft2d/annotation/ui/ToolBarOverflow.h"

#include "draft2d/annotation/KomTT.h"
#include "draft2d/annotation/TextFit.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "platform/SysUtils.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Looks through each layer of the document's first item and stops at the first stamp element.
// Items(0) is used without a test, so the document must hold at least one item.
bool FormTTHasStamp(TOblOkn &Doc)
{
    TOblWid *v = Doc.Items(0);
    for (int l = 0; l < v->Count(); ++l) {
        TOblBufer *b = v->Items(l);
        for (int i = 0; i < b->Count(); ++i)
            if (b->Items(i)->nom == ekStamp)
                return true;
    }
    return false;
}

} // namespace

TFormTT::TFormTT(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(TranslateText(QStringLiteral("Технические требования")));
    auto *root = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    root->setMenuBar(menu);
    QMenu *file = menu->addMenu(TranslateText(QStringLiteral("Файл")));
    QMenu *format = menu->addMenu(TranslateText(QStringLiteral("Формат")));
    MenuTemplates = menu->addMenu(TranslateText(QStringLiteral("Шаблоны")));
    for (const char *t : {"Материалы", "Размеры", "Поверхность", "Расположение", "Настройка", "Качество",
                          "Испытания", "Маркировка", "Транспортировка", "Эксплуатация", "Документы"})
        MenuTemplates->addAction(TranslateText(QString::fromUtf8(t)));
    MenuTemplates->setEnabled(false);

    auto *tools = new QToolBar(this);
    root->addWidget(tools);
    const auto action = [this](const char *Hint) {
        auto *a = new QAction(TranslateText(QString::fromUtf8(Hint)), this);
        a->setToolTip(a->text());
        return a;
    };
    ActNew = action("Начать новый документ");
    ActOpen = action("Загрузить из файла");
    ActSave = action("Сохранить в текстовый файл");
    ActInsertNumber = action("Вставить номер пункта");
    ActDeleteNumber = action("Удалить номер пункта");
    ActPlace = action("Разместить на чертеже");
    // The file commands by the platform's pictures, their names as hints:
    // the numbering and placing commands keep their words, and the whole
    // bar fits the editor's width.
    ActNew->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ActOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    ActSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    for (QAction *a : {ActNew, ActOpen, ActSave, ActInsertNumber, ActDeleteNumber, ActPlace})
        tools->addAction(a);
    QAction *open = file->addAction(TranslateText(QStringLiteral("Открыть")));
    QAction *save = file->addAction(TranslateText(QStringLiteral("Сохранить")));
    ActExit = file->addAction(TranslateText(QStringLiteral("Выход")));
    ActDos = format->addAction(QStringLiteral("DOS"));
    ActWindows = format->addAction(QStringLiteral("Windows"));

    auto *heightRow = new QHBoxLayout;
    heightRow->addWidget(new QLabel(TranslateText(QStringLiteral("Высота текста")), this));
    ComboBoxHeight = new QComboBox(this);
    ComboBoxHeight->setEditable(true);
    ComboBoxHeight->addItems({"5.0", "3.5", "7.0", "10.0"});
    ComboBoxHeight->setCurrentIndex(0);
    // The filter goes on the inner line edit because that widget, not the combo box, receives the
    // typed keys. It also has to follow the creation of the combo box, which eventFilter
    // dereferences for every event.
    ComboBoxHeight->lineEdit()->installEventFilter(this);
    heightRow->addWidget(ComboBoxHeight);
    NoPlacingLabel = new QLabel(this);
    NoPlacingLabel->setVisible(false);
    heightRow->addWidget(NoPlacingLabel);
    heightRow->addStretch(1);
    root->addLayout(heightRow);

    Memo = new QPlainTextEdit(this);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->installEventFilter(this);
    root->addWidget(Memo, 1);
    StatusLabel = new QLabel(this);
    root->addWidget(StatusLabel);
    resize(640, 420);
    MakeToolBarOverflowMenu(tools);
    WidenForToolBar(this, tools);

    connect(ActNew, &QAction::triggered, this, [this] { NewDocument(); });
    const auto doOpen = [this] {
        TFileDialogSetup setup;
        setup.Kind = fdkOpen;
        setup.Title = TranslateText(QStringLiteral("Ввод документа"));
        setup.Filter = TranslateText(QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы(*.*)|*.*"));
        QStringList files;
        int index = 1;
        if (RunFileDialog(setup, files, index) && !files.isEmpty())
            OpenFile(files.first());
    };
    const auto doSave = [this] { SaveWithDialog(); };
    connect(ActOpen, &QAction::triggered, this, doOpen);
    connect(open, &QAction::triggered, this, doOpen);
    connect(ActSave, &QAction::triggered, this, doSave);
    connect(save, &QAction::triggered, this, doSave);
    connect(ActInsertNumber, &QAction::triggered, this, [this] { InsertNumber(); });
    connect(ActDeleteNumber, &QAction::triggered, this, [this] { DeleteNumber(); });
    connect(ActPlace, &QAction::triggered, this, [this] { Place(); });
    connect(ActExit, &QAction::triggered, this, [this] { reject(); });
    connect(ActDos, &QAction::triggered, this, [this] { DosConvert(); });
    // Picking a height moves the focus to the memo, and that focus change makes eventFilter check
    // the value.
    connect(ComboBoxHeight, &QComboBox::activated, this, [this] { Memo->setFocus(); });
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { MemoChange(); });
    connect(Memo, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });

    // Opening.
    CountPoz = 1;
    TOblOkn *doc = DraftState().CurrentOblOkn;
    const bool stamp = doc && FormTTHasStamp(*doc);
    ActPlace->setEnabled(stamp);
    ComboBoxHeight->setEnabled(stamp);
    if (!stamp) {
        // The lines go above the title block, laid out by its sheet size:
        // without one there is nowhere to place them, and the user is told so.
        const QString why = TranslateText(QStringLiteral("Разместить на чертеже нельзя: на листе нет основной надписи формата по ГОСТ"));
        ActPlace->setToolTip(why);
        ComboBoxHeight->setToolTip(why);
        NoPlacingLabel->setText(why);
        NoPlacingLabel->setVisible(true);
    }
    QStringList lines;
    if (doc) {
        // The requirements are looked for in layer 1 only, so a document with a single layer
        // counts as having none.
        TOblBufer *layer = doc->Items(0)->Count() > 1 ? doc->Items(0)->Items(1) : nullptr;
        for (int i = 0; layer && i < layer->Count(); ++i) {
            TElement *e = layer->Items(i);
            if (e->nom != ekTextrb)
                continue;
            es_TT = true;
            // Place later searches the layer for this same pointer to remove the old element. Only
            // the first match is taken, and only the texts directly inside it become lines.
            FRequirements = e;
            const TOblBufer &n = *e->NestedBufer();
            for (int k = 0; k < n.Count(); ++k)
                if (n.Items(k)->nom == ekText)
                    lines << static_cast<const TText *>(n.Items(k))->Tte.txt;
            break;
        }
    }
    if (es_TT)
        SetLines(lines, 0, 0);
    else
        SetLines({TTNumberPrefix(1)}, 0, 7);
    CountStrMemo = int(Lines().size());
    // Read back from the memo rather than copied from the source list, so that TextChanged
    // compares like with like: a list with one empty string, for example, comes back as an empty
    // list. The starting number alone does not count as a change.
    FKeptLines = Lines();
    StatusLabel->setText(QStringLiteral("1:8"));
    Memo->setFocus();
}

// An exact comparison, so a single added space counts. NewDocument leaves the kept lines alone, so
// clearing a loaded text that way is a change as well.
bool TFormTT::TextChanged() const
{
    return Lines() != FKeptLines;
}

// False covers an empty text, a cancelled dialog and a failed write alike; reject relies on this
// to stay open unless the file was written.
bool TFormTT::SaveWithDialog()
{
    if (Lines().isEmpty())
        return false;
    QString name;
    if (!SaveFileDialog(STXT, name, 1) || name.isEmpty())
        return false;
    return SaveFile(name);
}

// With a stamp on the sheet, saving means placing, and Place closes the dialog itself as accepted.
// Without one the text goes to a file and the dialog closes as rejected once that succeeds. Cancel
// leaves everything open.
void TFormTT::reject()
{
    if (!TextChanged()) {
        QDialog::reject();
        return;
    }
    switch (TDialogs::MessageDlg(TranslateText(QStringLiteral("Сохранить изменения в технических требованиях?")),
                                 mtConfirmation, {mbSave, mbNo, mbCancel})) {
    case mrSave:
        if (ActPlace->isEnabled())
            Place();
        else if (SaveWithDialog())
            QDialog::reject();
        break;
    case mrNo:
        QDialog::reject();
        break;
    default:
        break;
    }
}

TFormTT::~TFormTT() = default;

// Splitting an empty string would give one empty line, hence the separate return. An empty memo
// therefore has zero lines but still one text block, so a caret block number can equal the line
// count; callers test for that before indexing.
QStringList TFormTT::Lines() const
{
    const QString text = Memo->toPlainText();
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

// Replacing the text emits textChanged, and FChanging keeps MemoChange from answering it and
// renumbering again. It also resets the cursor and the memo's own undo history, so callers pass
// the caret position they want back.
void TFormTT::SetLines(const QStringList &Lines, int CaretLine, int CaretColumn)
{
    FChanging = true;
    Memo->setPlainText(Lines.join(QLatin1Char('\n')));
    FChanging = false;
    const QTextBlock b = Memo->document()->findBlockByNumber(std::max(0, CaretLine));
    if (b.isValid()) {
        QTextCursor c(b);
        // A block's length includes its separator, so length minus one is the end of the text: for
        // "abc" the length is 4, and a wanted column 7 becomes 3.
        c.setPosition(b.position() + std::min(CaretColumn, b.length() - 1));
        Memo->setTextCursor(c);
    }
    CountStrMemo = int(Lines.size());
}

int TFormTT::CaretLine() const
{
    return Memo->textCursor().blockNumber();
}

void TFormTT::UpdateStatus()
{
    const QTextCursor c = Memo->textCursor();
    StatusLabel->setText(QStringLiteral("%1:%2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
}

// Renumbers only when the line count has dropped. Deleting the second of three lines compares 2
// with the stored 3 and calls TTRenumber; typing within a line or adding one only updates the
// count. The memo is rewritten only if a number really changed, which spares its undo history.
void TFormTT::MemoChange()
{
    if (FChanging)
        return;
    QStringList lines = Lines();
    if (lines.size() < CountStrMemo) {
        const QStringList before = lines;
        TTRenumber(lines);
        if (lines != before) {
            const QTextCursor c = Memo->textCursor();
            SetLines(lines, c.blockNumber(), c.positionInBlock());
        }
    }
    CountStrMemo = int(lines.size());
}

void TFormTT::NewDocument()
{
    SetLines({TTNumberPrefix(1)}, 0, 7);
    CountPoz = 1;
}

// The file is read before anything is touched, so a read error leaves the text and the kept lines
// as they were.
void TFormTT::OpenFile(const QString &FileName)
{
    try {
        const QStringList lines = ReadTextLines(FileName);
        CountPoz = 1;
        SetLines(lines, 0, 0);
        FKeptLines = Lines();
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
    }
}

bool TFormTT::SaveFile(const QString &FileName)
{
    const QStringList lines = Lines();
    if (lines.isEmpty())
        return false;
    try {
        WriteTextLines(FileName, lines);
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
        return false;
    }
    // Reached only after a successful write, so a failed save still counts as changed text on
    // closing.
    FKeptLines = lines;
    return true;
}

// Does nothing on a line that already has a number or in an empty memo. The caret ends up behind
// the line's text, ready for typing.
void TFormTT::InsertNumber()
{
    const QTextCursor c = Memo->textCursor();
    QStringList lines = Lines();
    const int n = c.blockNumber();
    if (n >= lines.size() || TTIsNumbered(lines[n]))
        return;
    TTInsertNumber(lines, n);
    SetLines(lines, n, int(lines[n].size()));
}

void TFormTT::DeleteNumber()
{
    const QTextCursor c = Memo->textCursor();
    QStringList lines = Lines();
    const int n = c.blockNumber();
    if (n >= lines.size() || !TTIsNumbered(lines[n]))
        return;
    TTDeleteNumber(lines, n);
    SetLines(lines, n, 0);
}

// Converts the whole text, not a selection. Repainting is off meanwhile, and the caret returns to
// its line and column.
void TFormTT::DosConvert()
{
    setUpdatesEnabled(false);
    QStringList lines = Lines();
    TTDosToWindows(lines);
    const QTextCursor c = Memo->textCursor();
    SetLines(lines, c.blockNumber(), c.positionInBlock());
    setUpdatesEnabled(true);
}

bool TFormTT::CheckHeight()
{
    double v = 0;
    if (!CheckNumberInput(ComboBoxHeight->currentText(), v, 1, 1000))
        return false;
    Hstxt = v;
    return true;
}

// The order matters: the old element leaves inside an opened undo step before the new text is
// placed, so that a failed placing can bring it back.
void TFormTT::Place()
{
    QStringList lines = Lines();
    if (lines.isEmpty())
        return;
    TDraftState &s = DraftState();
    TOblOkn *doc = s.CurrentOblOkn;
    TOtkat *undo = CurrentUndoList();
    bool opened = false;
    if (es_TT && FRequirements && doc) {
        TOblBufer *layer = doc->Items(0)->Count() > 1 ? doc->Items(0)->Items(1) : nullptr;
        int at = -1;
        // at stays -1 when the element is no longer in the layer; then nothing is deleted and no
        // undo step is opened here.
        for (int i = 0; layer && i < layer->Count(); ++i)
            if (layer->Items(i) == FRequirements)
                at = i;
        if (at >= 0) {
            if (undo) {
                undo->Open();
                opened = true;
            }
            layer->Delete(at);
            if (undo)
                undo->es = false;
            FRequirements = nullptr;
        }
    }
    double h = 5.0;
    if (CheckNumberInput(ComboBoxHeight->currentText(), h, 2, 100))
        Hstxt = h;
    else
        Hstxt = h = 5.0;
    // Counted after the deletion and before the placing, so a count of exactly one more proves
    // that placing added a single step. With 4 steps here and 5 afterwards, the record at index 4
    // is merged; any other count leaves the list alone.
    const int steps = undo ? undo->Count() : 0;
    PlaceTechRequirements(lines, h);
    if (!s.PendingError.isEmpty()) {
        // The old requirements come back before the message.
        if (opened && undo)
            undo->GetOO();
        TDialogs2D::MsgDlg(TranslateText(QStringLiteral("Тех.требования не разместить на чертеже автоматически")));
    } else if (opened && undo && undo->Count() == steps + 1) {
        // One step: the old lines out, the new ones in.
        const TElOtkat &added = undo->Items(undo->Count() - 1);
        // The values are copied out first because added refers to the record that Delete is about
        // to remove.
        const int a1 = added.adr1;
        const int a2 = added.adr2;
        TOblBufer *obl = added.OblA;
        undo->Delete(undo->Count() - 1, false);
        undo->SetAdres(a1, a2, obl);
    }
    // Ends the dialog without going through reject, so no question about changed text comes up.
    done(Accepted);
}

bool TFormTT::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ComboBoxHeight->lineEdit() && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            CheckHeight();
            // Enter is consumed after the check, so neither the line edit nor the dialog acts on
            // it.
            return true;
        }
        if (NumberKeyRefused(*static_cast<QLineEdit *>(Watched), *k))
            return true;
    }
    if (Watched == Memo) {
        // A refused height sends the focus back to the combo box. The check is skipped while the
        // box is disabled, since it could not take the focus and its value could not be corrected.
        if (Event->type() == QEvent::FocusIn && ComboBoxHeight->isEnabled() && !CheckHeight()) {
            ComboBoxHeight->setFocus();
            return false;
        }
        if (Event->type() == QEvent::KeyRelease || Event->type() == QEvent::MouseButtonPress)
            UpdateStatus();
    }
    return QDialog::eventFilter(Watched, Event);
}

// Runs the dialog modally. True comes from Place; a text merely saved to a file still gives false.
bool ShowTechRequirements()
{
    TFormTT form;
    return form.exec() == QDialog::Accepted;
}
