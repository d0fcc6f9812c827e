/*
 * Reads, edits and writes small text lists through a modal dialog. DecodeValueList turns bytes
 * into entries and EncodeValueList turns them back, with the encoding found on reading kept in the
 * dialog for the next save. EditListDialog sets the title and extension before LoadList, because
 * the file name is built from them. On OK, accept ends an open in-place edit, writes the list and
 * only then records the chosen entry. FEditIndex tells whether such an edit is open; while it is,
 * the list commands do nothing.
 */
#include "draft2d/editor/GetMaterial.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "platform/MarkedText.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QStringEncoder>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// Serves both to recognise the mark on reading and to write it back; its three bytes match the
// sliced(3) in DecodeValueList.
const char GetMaterialUtf8Bom[] = "\xEF\xBB\xBF";

} // namespace

namespace {

// Calls Take(start, length) for every line of Data[0, n): lines end with
// CR LF, a lone CR or a lone LF; the end of the last line adds no empty line.
template <typename TChar, typename TTake>
void GetMaterialSplitLines(const TChar *Data, qsizetype n, TTake &&Take)
{
    // Start of the line being collected. For "a\r\nb" the CR at 1 gives Take(0, 1), the LF is
    // skipped and start becomes 3; the rest then gives Take(3, 1).
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const TChar c = Data[i];
        if (c != TChar(u'\r') && c != TChar(u'\n'))
            continue;
        Take(start, i - start);
        if (c == TChar(u'\r') && i + 1 < n && Data[i + 1] == TChar(u'\n'))
            ++i;
        start = i + 1;
    }
    // After a closing break, or for empty data, start equals n and nothing more is reported.
    if (start < n)
        Take(start, n - start);
}

// The same over bytes, with the library's vector search for the breaks.
template <typename TTake>
void GetMaterialSplitByteLines(const char *Data, qsizetype n, TTake &&Take)
{
    const char *p = Data;
    const char *end = Data + n;
    const char *lf = nullptr;
    // Tells "not searched yet" from "no LF left", since lf is null in both cases. Without it, a
    // file with lone CR breaks would be scanned to its end again for each line.
    bool lfKnown = false;
    while (p < end) {
        // The next LF is looked for again only once it is passed.
        if (!lfKnown || (lf && lf < p)) {
            lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            lfKnown = true;
        }
        // The CR search stops at the next LF, so each pass handles the nearest break, whichever
        // kind it is.
        const char *stop = lf ? lf : end;
        if (const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(stop - p)))) {
            Take(p - Data, cr - p);
            p = cr + 1;
            if (p == lf) // CR LF is one break
                ++p;
            continue;
        }
        // No CR before stop, so the line runs up to the LF, or to the end of the data when no LF
        // is left.
        Take(p - Data, stop - p);
        if (!lf)
            return;
        p = lf + 1;
    }
}

} // namespace

TValueListFile DecodeValueList(const QByteArray &Bytes)
{
    // Bytes without a known mark, empty input included, keep the default encoding vleAnsi.
    TValueListFile f;
    QString text;
    if (Bytes.startsWith(GetMaterialUtf8Bom)) {
        f.Encoding = vleUtf8Bom;
        // The mark is cut off first, so that it does not end up as a character of the first entry.
        text = DecodeMarkedText(QByteArrayView(Bytes).sliced(3), TTextMark::Utf8);
    } else if (Bytes.startsWith("\xFF\xFE")) {
        f.Encoding = vleUtf16LeBom;
        text = DecodeMarkedText(QByteArrayView(Bytes).sliced(2), TTextMark::Utf16LE);
    } else if (Bytes.startsWith("\xFE\xFF")) {
        f.Encoding = vleUtf16BeBom;
        text = DecodeMarkedText(QByteArrayView(Bytes).sliced(2), TTextMark::Utf16BE);
    } else {
        // The code page maps byte for byte: each line is decoded straight
        // from the file's bytes, with no text of the whole file between.
        const char *data = Bytes.constData();
        const qsizetype n = Bytes.size();
        GetMaterialSplitByteLines(data, n, [&](qsizetype start, qsizetype length) {
            // fromRawData wraps the bytes without copying them, so the wrapper is good only while
            // Bytes lives, and its length, not a closing zero, marks the end of the line.
            f.Entries.append(AnsiToUnicode(QByteArray::fromRawData(data + start, length)));
        });
        return f;
    }
    // Marked text is split after decoding, not before: in UTF-16 a byte equal to LF can be half of
    // another character, as in U+010A.
    const QChar *data = text.constData();
    const qsizetype n = text.size();
    GetMaterialSplitLines(data, n, [&](qsizetype start, qsizetype length) {
        f.Entries.append(QString(data + start, length));
    });
    return f;
}

QByteArray EncodeValueList(const QStringList &Entries, TValueListEncoding Encoding)
{
    QString text;
    // Counts two extra characters per entry for CR LF, so the text is reserved once instead of
    // growing with each append.
    qsizetype size = 0;
    for (const QString &e : Entries)
        size += e.size() + 2;
    text.reserve(size);
    for (const QString &e : Entries) {
        text += e;
        text += QLatin1String("\r\n");
    }
    if (Encoding == vleAnsi) {
        // The test compares the number of question marks before and after. A text with one real
        // "?" and one character the code page lacks gives 2 against 1 and goes to UTF-8; with the
        // real one alone it is 1 against 1 and the bytes are returned.
        QByteArray ansi = UnicodeToAnsi(text);
        // Characters the code page lacks turn into "?" (one for each): such
        // a list goes to UTF-8 with its mark instead.
        if (ansi.count('?') == text.count(QLatin1Char('?')))
            return ansi;
        // Changes just the local copy, so the caller's encoding stays vleAnsi and the next save
        // makes the test again. The switch below then takes its default branch.
        Encoding = vleUtf8Bom;
    }
    switch (Encoding) {
    case vleUtf16LeBom: {
        QStringEncoder enc(QStringConverter::Utf16LE);
        // The encoder is made without the WriteBom flag and adds no mark itself, hence the two
        // bytes in front.
        return QByteArray("\xFF\xFE", 2) + QByteArray(enc.encode(text));
    }
    case vleUtf16BeBom: {
        QStringEncoder enc(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF", 2) + QByteArray(enc.encode(text));
    }
    default: return QByteArray(GetMaterialUtf8Bom) + text.toUtf8();
    }
}

TValueListFile ReadValueList(const QString &FileName)
{
    // No file there (a folder of that name included): an empty list.
    if (!QFileInfo(FileName).isFile())
        return {};
    QFile file(FileName);
    // A file that exists but does not open is an error, unlike a missing one. Taken for an empty
    // list, it could be overwritten with nothing on OK.
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(TranslateFormat("Не удалось прочитать файл %s: %s", FileName, FileReadFailureText(FileName, EReadError(TranslateText("файл не удалось открыть для чтения")))));
    return DecodeValueList(file.readAll());
}

void WriteValueList(const QString &FileName, const QStringList &Entries, TValueListEncoding Encoding)
{
    QSaveFile file(FileName);
    const QByteArray bytes = EncodeValueList(Entries, Encoding);
    // The order matters: commit, which replaces the old file, is reached only when every byte was
    // accepted. If an earlier step fails, the temporary file is dropped and the old list stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EWriteError(TranslateFormat("Не удалось записать файл %s: %s", FileName, FileWriteFailureText(FileName, EWriteError(TranslateText("файл не удалось записать")))));
}

QString ValueListFolder()
{
    // Without settings the folder is an empty string, and a list name built on it is relative to
    // the current directory. No slash is added then, as it would point to the root.
    QString s = VtParams ? VtParams->Paths()->TXT.Path() : QString();
    if (!s.isEmpty() && !s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}

void SplitValueListEntry(const QString &Entry, QString &S1, QString &S2, QString &S3)
{
    QString *out[] = {&S1, &S2, &S3};
    // Works on a copy, so an output may be the same string as Entry.
    QString rest = Entry;
    for (QString *s : out) {
        // "a|b|c|d" gives "a", "b" and "c", and the remaining "d" is dropped. "a" alone gives "a"
        // and two empty texts, because rest is empty from then on.
        const qsizetype k = rest.indexOf(QLatin1Char('|'));
        if (k < 0) {
            *s = rest;
            rest.clear();
        } else {
            *s = rest.left(k);
            rest = rest.mid(k + 1);
        }
    }
}

// ---------------------------------------------------------------------------

TFormGetMaterial::TFormGetMaterial(QWidget *Owner) : TForm(Owner)
{
    setObjectName(QStringLiteral("FormGetMaterial"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A default, which EditListDialog replaces with its caller's filter.
    Filter = QStringLiteral("Данные для штампа (*.stm)|*.stm");

    ToolBar = new QToolBar(this);
    ToolBar->setIconSize(QSize(16, 16));
    auto act = [this](const char *Name, const QString &Hint, QStyle::StandardPixmap Icon, const QKeySequence &Key,
                      void (TFormGetMaterial::*Slot)()) {
        auto *a = new QAction(style()->standardIcon(Icon), Hint, this);
        a->setObjectName(QLatin1String(Name));
        a->setToolTip(Hint);
        // Shown in the hint and the menu; the list's key handler does the work.
        if (!Key.isEmpty())
            a->setToolTip(Hint + QStringLiteral(" (") + Key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        // The portable form is stored because the context menu parses it back into a key sequence.
        // An invalid QVariant stands for an action without a key.
        a->setData(Key.isEmpty() ? QVariant() : QVariant(Key.toString(QKeySequence::PortableText)));
        connect(a, &QAction::triggered, this, Slot);
        ToolBar->addAction(a);
        return a;
    };
    ActOpen = act("ActOpen", QStringLiteral("Открыть"), QStyle::SP_DialogOpenButton, QKeySequence(Qt::Key_F3),
                  &TFormGetMaterial::DoOpen);
    ActSave = act("ActSave", QStringLiteral("Сохранить"), QStyle::SP_DialogSaveButton, QKeySequence(Qt::Key_F2),
                  &TFormGetMaterial::DoSave);
    ToolBar->addSeparator();
    ActEdit = act("ActEdit", QStringLiteral("Редактировать"), QStyle::SP_FileDialogContentsView,
                  QKeySequence(Qt::Key_F4), &TFormGetMaterial::DoEdit);
    ActDelete = act("ActDelete", QStringLiteral("Удалить строку"), QStyle::SP_TrashIcon, QKeySequence(Qt::Key_Delete),
                    &TFormGetMaterial::DoDelete);
    ActInsert = act("ActInsert", QStringLiteral("Добавить строку"), QStyle::SP_FileDialogNewFolder,
                    QKeySequence(Qt::Key_Insert), &TFormGetMaterial::DoInsert);
    ActSort = act("ActSort", QStringLiteral("Сортировать"), QStyle::SP_FileDialogListView, QKeySequence(),
                  &TFormGetMaterial::DoSort);
    ActUp = act("ActUp", QStringLiteral("Переместить вверх"), QStyle::SP_ArrowUp, QKeySequence(Qt::CTRL | Qt::Key_U),
                &TFormGetMaterial::DoUp);
    ActDown = act("ActDown", QStringLiteral("Переместить вниз"), QStyle::SP_ArrowDown,
                  QKeySequence(Qt::CTRL | Qt::Key_D), &TFormGetMaterial::DoDown);

    LabelHint = new QLabel(QStringLiteral("Символ \"|\" - разделитель строк"), this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list's own editors are off; DoEdit lays EditBox over the row instead.
    ListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A child of the viewport, so the rectangles from visualItemRect can be used as its geometry
    // without conversion.
    EditBox = new QLineEdit(ListBox->viewport());
    EditBox->setObjectName(QStringLiteral("EditBox"));
    EditBox->hide();
    // Enter, Esc and the loss of focus in the edit box have to be seen here before the box or the
    // dialog handles them.
    EditBox->installEventFilter(this);
    ListBox->installEventFilter(this);

    ButtonOk = new QPushButton(QStringLiteral("ОК"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormGetMaterial::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormGetMaterial::reject);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // A change of row can scroll the list, so an open edit box is placed again. It follows
    // FEditIndex, not the new current row.
    connect(ListBox, &QListWidget::currentRowChanged, this, [this] {
        if (Editing())
            PlaceEditBox();
    });
    connect(ListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) {
        QMenu menu(this);
        const struct
        {
            // A null Act marks a separator. The texts are translated when the menu is built.
            const char *Text;
            QAction *Act;
        } items[] = {{"Открыть файл", ActOpen}, {"Сохранить файл", ActSave}, {nullptr, nullptr},
                     {"Редактировать", ActEdit}, {"Удалить", ActDelete},      {"Вставить", ActInsert},
                     {"Сортировать", ActSort},   {nullptr, nullptr},          {"Сдвинуть вверх", ActUp},
                     {"Сдвинуть вниз", ActDown}};
        for (const auto &i : items) {
            if (!i.Act) {
                menu.addSeparator();
                continue;
            }
            QAction *a = menu.addAction(i.Act->icon(), TranslateText(i.Text));
            if (i.Act->data().isValid())
                a->setShortcut(QKeySequence(i.Act->data().toString(), QKeySequence::PortableText));
            a->setEnabled(i.Act->isEnabled());
            QAction *target = i.Act;
            // Forwards to the tool bar's action, so both run the same slot; trigger does nothing
            // on a disabled action.
            connect(a, &QAction::triggered, target, &QAction::trigger);
        }
        menu.exec(ListBox->viewport()->mapToGlobal(Pos));
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addSpacing(30 - buttons->spacing());
    buttons->addWidget(ButtonCancel);
    buttons->addStretch();
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 6);
    top->setSpacing(2);
    top->addWidget(ToolBar);
    top->addWidget(LabelHint);
    top->addWidget(ListBox, 1);
    top->addLayout(buttons);
    resize(420, 360);
}

TFormGetMaterial::~TFormGetMaterial() = default;

QString TFormGetMaterial::ListFileName() const
{
    // Title "List" with Ext ".stm" gives "List.stm" in the value-list folder. Ext brings its own
    // dot.
    return ValueListFolder() + Zagolovok + Ext;
}

void TFormGetMaterial::LoadList()
{
    setWindowTitle(Zagolovok);
    // Reading comes before clear, so an exception leaves the rows as they were.
    TValueListFile f = ReadValueList(ListFileName());
    FEncoding = f.Encoding;
    ListBox->clear();
    ListBox->addItems(f.Entries);
    // An empty list has no current row, and accept then gives an empty StrMemo.
    if (ListBox->count() > 0)
        ListBox->setCurrentRow(0);
    LabelHint->setVisible(ShowPanel);
}

bool TFormGetMaterial::SaveList()
{
    // The rows of the list box are the only copy of the entries, so they are collected anew for
    // each write.
    QStringList entries;
    for (int i = 0; i < ListBox->count(); ++i)
        entries << ListBox->item(i)->text();
    try {
        WriteValueList(ListFileName(), entries, FEncoding);
    } catch (const Exception &E) {
        // The exception ends here; accept sees the false and keeps the dialog open, so the edits
        // are not lost.
        TDialogs::ErrBox(E.Message());
        return false;
    }
    return true;
}

void TFormGetMaterial::DoOpen()
{
    if (Editing())
        return;
    TFileDialogSetup s;
    s.Kind = fdkOpen;
    s.Title = TranslateText(QStringLiteral("Открыть"));
    s.InitialDir = ValueListFolder();
    s.FileName = Zagolovok;
    s.Filter = Filter;
    QStringList files;
    int index = 1;
    if (!RunFileDialog(s, files, index) || files.isEmpty())
        return;
    try {
        // Read first: if this throws, title, encoding and rows all stay those of the previous
        // list.
        TValueListFile f = ReadValueList(files.front());
        QString title = QFileInfo(files.front()).fileName();
        const qsizetype k = Ext.isEmpty() ? -1 : title.indexOf(Ext);
        if (k >= 0)
            title.remove(k, Ext.size());
        // Just the title is taken over, not the folder: on OK, SaveList writes to this title in
        // the value-list folder, wherever the file was opened from.
        Zagolovok = title;
        setWindowTitle(Zagolovok);
        FEncoding = f.Encoding;
        ListBox->clear();
        ListBox->addItems(f.Entries);
        if (ListBox->count() > 0)
            ListBox->setCurrentRow(0);
    } catch (const Exception &E) {
        TDialogs::ErrBox(E.Message());
    }
}

void TFormGetMaterial::DoSave()
{
    if (Editing())
        return;
    TFileDialogSetup s;
    s.Kind = fdkSave;
    s.Title = TranslateText(QStringLiteral("Сохранить"));
    s.InitialDir = ValueListFolder();
    s.FileName = Zagolovok;
    s.Filter = Filter;
    s.OverwritePrompt = true;
    QStringList files;
    int index = 1;
    if (!RunFileDialog(s, files, index) || files.isEmpty())
        return;
    QStringList entries;
    for (int i = 0; i < ListBox->count(); ++i)
        entries << ListBox->item(i)->text();
    try {
        // Writes to the chosen file without changing Zagolovok, so OK still saves under the
        // current title.
        WriteValueList(files.front(), entries, FEncoding);
    } catch (const Exception &E) {
        TDialogs::ErrBox(E.Message());
    }
}

void TFormGetMaterial::SetToolsEnabled(bool On)
{
    // DoEdit turns the actions off and EndEdit on again, so the two calls have to stay paired.
    // HandleKey respects this state too.
    for (QAction *a : {ActOpen, ActSave, ActEdit, ActDelete, ActInsert, ActSort, ActUp, ActDown})
        a->setEnabled(On);
}

void TFormGetMaterial::PlaceEditBox()
{
    if (FEditIndex < 0 || FEditIndex >= ListBox->count())
        return;
    const QRect r = ListBox->visualItemRect(ListBox->item(FEditIndex));
    // The box is a little taller than the row so that its frame fits: a row 16 high and a size
    // hint of 20 give 16 + 2 + 5 = 23. It is at least as wide as the viewport.
    EditBox->setGeometry(r.left(), r.top() - 1, std::max(r.width(), ListBox->viewport()->width()),
                         r.height() + 2 + EditBox->sizeHint().height() / 4);
}

bool TFormGetMaterial::Editing() const
{
    return FEditIndex >= 0;
}

void TFormGetMaterial::DoEdit()
{
    if (Editing())
        return;
    // An empty list gets one blank row to edit; the row stays even if the edit is dropped.
    if (ListBox->count() == 0) {
        ListBox->addItem(QString());
        ListBox->setCurrentRow(0);
    }
    if (ListBox->currentRow() < 0)
        ListBox->setCurrentRow(0);
    SetToolsEnabled(false);
    // Opens the edit state. It has to be set before PlaceEditBox, which returns at once for a
    // negative index.
    FEditIndex = ListBox->currentRow();
    // Scrolling comes before placing, because the row's rectangle depends on the scroll position.
    ListBox->scrollToItem(ListBox->item(FEditIndex));
    PlaceEditBox();
    EditBox->setText(ListBox->item(FEditIndex)->text());
    EditBox->show();
    EditBox->setFocus();
    EditBox->selectAll();
}

void TFormGetMaterial::EndEdit()
{
    if (!Editing())
        return;
    const int i = FEditIndex;
    // Cleared before anything else: hiding the box or moving the focus sends it FocusOut, and the
    // event filter would call EndEdit again if Editing() were still true.
    FEditIndex = -1;
    if (i < ListBox->count()) {
        ListBox->item(i)->setText(EditBox->text());
        ListBox->setCurrentRow(i);
    }
    EditBox->hide();
    ListBox->setFocus();
    SetToolsEnabled(true);
}

void TFormGetMaterial::DoDelete()
{
    const int i = ListBox->currentRow();
    if (Editing() || i < 0)
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete ListBox->takeItem(i);
    // The next entry moves into row i and becomes current. After deleting the last of three rows,
    // min(2, 1) picks row 1.
    if (ListBox->count() > 0)
        ListBox->setCurrentRow(std::min(i, ListBox->count() - 1));
}

void TFormGetMaterial::DoInsert()
{
    if (Editing())
        return;
    if (ListBox->count() == 0) {
        ListBox->addItem(QString());
        ListBox->setCurrentRow(0);
    }
    // A single blank row is edited as it is, so that inserting does not leave a second blank one
    // behind.
    const bool onlyEmpty = ListBox->count() == 1 && ListBox->item(0)->text().isEmpty();
    if (!onlyEmpty) {
        // The new row goes in front of the current one, or to the top when there is none. It is
        // made current because DoEdit opens the current row.
        const int i = std::max(ListBox->currentRow(), 0);
        ListBox->insertItem(i, QString());
        ListBox->setCurrentRow(i);
    }
    DoEdit();
}

void TFormGetMaterial::DoSort()
{
    if (Editing())
        return;
    QStringList entries;
    for (int i = 0; i < ListBox->count(); ++i)
        entries << ListBox->item(i)->text();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Entries the collator takes as equal, such as those differing just in case, keep their former
    // order.
    std::stable_sort(entries.begin(), entries.end(),
                     [&collator](const QString &A, const QString &B) { return collator.compare(A, B) < 0; });
    // The row number is kept, not the entry: after sorting, the same position may hold another
    // text. A row of -1 becomes 0.
    const int row = ListBox->currentRow();
    ListBox->clear();
    ListBox->addItems(entries);
    if (ListBox->count() > 0)
        ListBox->setCurrentRow(std::max(0, std::min(row, ListBox->count() - 1)));
}

void TFormGetMaterial::DoUp()
{
    const int i = ListBox->currentRow();
    if (Editing() || i <= 0)
        return;
    // The same item is taken out and put back, so nothing is deleted. The row is set afterwards,
    // as taking the item out can move the current row.
    QListWidgetItem *item = ListBox->takeItem(i);
    ListBox->insertItem(i - 1, item);
    ListBox->setCurrentRow(i - 1);
}

void TFormGetMaterial::DoDown()
{
    const int i = ListBox->currentRow();
    if (Editing() || i < 0 || i >= ListBox->count() - 1)
        return;
    QListWidgetItem *item = ListBox->takeItem(i);
    // The index counts rows after the removal: from row 1 of 3, two rows are left and inserting at
    // 2 puts the item last.
    ListBox->insertItem(i + 1, item);
    ListBox->setCurrentRow(i + 1);
}

void TFormGetMaterial::accept()
{
    // Has to come before SaveList, or text still in the edit box would be missing from the file
    // and from StrMemo.
    EndEdit();
    if (!SaveList())
        return;
    QListWidgetItem *item = ListBox->currentItem();
    StrMemo = item && ListBox->currentRow() >= 0 ? item->text() : QString();
    TForm::accept();
}

bool TFormGetMaterial::HandleKey(QKeyEvent *Event)
{
    // During an in-place edit keys such as Del belong to the edit box.
    if (Editing())
        return false;
    const int key = Event->key();
    // Other modifiers are masked out, so Del or Ins from the numeric keypad, which carries
    // KeypadModifier, counts as unmodified.
    const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QAction *a = nullptr;
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_F2: a = ActSave; break;
        case Qt::Key_F3: a = ActOpen; break;
        case Qt::Key_F4: a = ActEdit; break;
        case Qt::Key_Delete: a = ActDelete; break;
        case Qt::Key_Insert: a = ActInsert; break;
        default: break;
        }
    } else if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_U)
            a = ActUp;
        else if (key == Qt::Key_D)
            a = ActDown;
    }
    // False passes the key on to the usual handling.
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

void TFormGetMaterial::keyPressEvent(QKeyEvent *Event)
{
    // Catches the command keys when the focus is on another control that leaves them unhandled,
    // such as a button; the list's own keys come through eventFilter.
    if (HandleKey(Event))
        return;
    TForm::keyPressEvent(Event);
}

bool TFormGetMaterial::eventFilter(QObject *Watched, QEvent *Event)
{
    // Taken before the list widget sees the key, which could otherwise use it for its own
    // navigation or search.
    if (Watched == ListBox && Event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent *>(Event)))
        return true;
    if (Watched == EditBox) {
        if (Event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(Event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                EndEdit();
                // Consuming Enter ends just the edit; passed on, it could press the default OK
                // button and close the dialog.
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                // Esc drops the edit; the next Esc closes the dialog.
                if (FEditIndex < ListBox->count())
                    EditBox->setText(ListBox->item(FEditIndex)->text());
                // EndEdit stores whatever the box holds, so putting the old text back first is
                // what drops the edit.
                EndEdit();
                return true;
            }
        } else if (Event->type() == QEvent::FocusOut && Editing()) {
            // A click elsewhere keeps the typed text. The event still goes on to the box, which
            // needs it for its own focus handling.
            EndEdit();
        }
    }
    return TForm::eventFilter(Watched, Event);
}

void TFormGetMaterial::showEvent(QShowEvent *Event)
{
    TForm::showEvent(Event);
    ListBox->setFocus();
}

void TFormGetMaterial::resizeEvent(QResizeEvent *Event)
{
    TForm::resizeEvent(Event);
    // The box takes its width from the viewport, so it has to follow a new size.
    if (Editing())
        PlaceEditBox();
}

void EditListDialog(QString &Title, QString &Ext, QString &Filter, bool &Flag)
{
    TFormGetMaterial f(QApplication::activeWindow());
    f.Zagolovok = Title;
    f.Ext = Ext;
    f.Filter = Filter;
    f.ShowPanel = Flag;
    // The inputs are copied into the dialog by now. Clearing them here means that the early
    // returns below leave empty texts and a false Flag.
    Title.clear();
    Ext.clear();
    Filter.clear();
    Flag = false;
    try {
        f.LoadList();
    } catch (const Exception &E) {
        // An unreadable list is told and left alone.
        TDialogs::ErrBox(E.Message());
        return;
    }
    // Accepted implies that SaveList succeeded, since accept returns early otherwise.
    if (f.exec() != QDialog::Accepted)
        return;
    Flag = true;
    // The parameters change their meaning on the way out: a chosen "A|B" gives Title "A", Ext "B"
    // and an empty Filter.
    SplitValueListEntry(f.StrMemo, Title, Ext, Filter);
}
