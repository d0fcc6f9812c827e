/*
 * Builds and runs the sign parameters window: four one-line editors on the left, three pages of
 * symbol buttons on the right. EditSpecznakTexts fills the fields, runs the window modally and
 * reads the fields back. The first show picks the visible fields from the current command's
 * sub-command, taken as the sign number, so that must be set beforehand. Symbol buttons take no
 * focus, which lets InsertSymbol find the field that holds the caret. A change of text passes
 * through FieldChanged, which cuts it to one line and restyles it.
 */
#include "draft2d/annotation/ui/SpecznakDialog.h"

#include "core/Localization.h"
#include "draft2d/editor/KomText.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/FontRenderer.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The page "Символы", row by row.
const char32_t SignDialogSymbols[] = {
    0x23E4, 0x23E5, 0x25EF, 0x232D, 0x2017, 0x2AFD, 0x23CA, 0x222B, 0x233E, 0x232F, 0x2316, 0x2A30, 0x2197,
    0x21C8, 0x2312, 0x2313, 0x24C2, 0x24C5, 0x24C8, U'M',  U'C',  U'R',  0x25FA, 0x235C, 0x235B, 0x23D4,
    0x23D5, U'Z',  0x2290, 0x2300, 0x2395, 0x00B1, 0x2A2F, 0x00A7, 0x00B0, 0xFFF8, 0x2220, 0x29A3, 0x22B2,
    0x22B3, 0x2264, 0x2265, 0x2248, U'(',  U')',  0x00B9, 0x2731, 0x2260, U'\''};

// The 49 signs of the first page fill exactly seven rows of seven.
constexpr int SignDialogColumns = 7;

// The fields keep one line in the text font of the drafting editor's dialogs.
QFont SignDialogFieldFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    return f;
}

} // namespace

// A page number other than 0, 1 or 2 gives an empty list.
QStringList TForm47_1::SymbolPage(int Page)
{
    QStringList r;
    switch (Page) {
    case 0:
        for (char32_t c : SignDialogSymbols)
            r << QString::fromUcs4(&c, 1);
        break;
    case 1:
        // U+03A2 has no character assigned, so the range of 25 codes gives 24 capitals.
        for (char16_t c = 0x0391; c <= 0x03A9; ++c)
            if (c != 0x03A2)
                r << QString(QChar(c));
        // U+03C2 is the final form of sigma; without it the 24 small letters follow in the same
        // order as the capitals.
        for (char16_t c = 0x03B1; c <= 0x03C9; ++c)
            if (c != 0x03C2)
                r << QString(QChar(c));
        break;
    case 2:
        for (char16_t c = 0x2160; c <= 0x2169; ++c)
            r << QString(QChar(c));
        break;
    default: break;
    }
    return r;
}

// The ranges are tested in turn and a number that matches none gets one field. Sign 5 shows four
// fields, or two in the zone; sign 36 shows three, or two in the zone; signs 20 and 0 show one.
int TForm47_1::VisibleFields(int SignNumber, bool Zone)
{
    if (SignNumber >= 1 && SignNumber <= 11)
        return Zone ? 2 : 4;
    if ((SignNumber >= 12 && SignNumber <= 18) || SignNumber == 47)
        return 2;
    if (SignNumber >= 23 && SignNumber <= 30)
        return 4;
    if (SignNumber >= 35 && SignNumber <= 38)
        return Zone ? 2 : 3;
    if (SignNumber == 41 || SignNumber == 42)
        return 3;
    return 1;
}

TForm47_1::TForm47_1(bool Zone, QWidget *Parent) : QDialog(Parent), FZone(Zone)
{
    setWindowTitle(TranslateText("Параметры спецзнака"));
    auto *main = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    main->addLayout(left, 1);
    for (int i = 0; i < 4; ++i) {
        Labels[size_t(i)] = new QLabel(TranslateText("Текст %1").arg(i + 1), this);
        auto *e = new QTextEdit(this);
        Edits[size_t(i)] = e;
        Labels[size_t(i)]->setBuddy(e);
        e->setFont(SignDialogFieldFont());
        e->setLineWrapMode(QTextEdit::NoWrap);
        e->setWordWrapMode(QTextOption::NoWrap);
        e->setAcceptRichText(false);
        // Tab moves on to the next control instead of entering a tab character in the text.
        e->setTabChangesFocus(true);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // One line of the field's font plus 12 pixels for frame and margins; the scroll bars are
        // off, so a second line would not be seen.
        e->setFixedHeight(QFontMetrics(e->font()).height() + 12);
        TFormText::InstallRichEditPopupMenu(e);
        e->installEventFilter(this);
        connect(e, &QTextEdit::textChanged, this, [this, i] { FieldChanged(i); });
        left->addWidget(Labels[size_t(i)]);
        left->addWidget(e);
    }
    left->addStretch(1);

    auto *right = new QVBoxLayout;
    main->addLayout(right);
    SymbolPages = new QTabWidget(this);
    SymbolPages->setFocusPolicy(Qt::NoFocus);
    SymbolPages->tabBar()->setUsesScrollButtons(false);
    const QString pageNames[] = {TranslateText("Символы"), TranslateText("Греческие"), TranslateText("Римские")};
    QFont symbolFont(DraftingFontFamily());
    for (int p = 0; p < 3; ++p) {
        auto *page = new QWidget(SymbolPages);
        auto *grid = new QGridLayout(page);
        grid->setSpacing(1);
        const QStringList symbols = SymbolPage(p);
        for (int k = 0; k < symbols.size(); ++k) {
            auto *b = new QPushButton(symbols[k], page);
            b->setFont(symbolFont);
            b->setFocusPolicy(Qt::NoFocus);
            // Push buttons in a QDialog are auto-default, and Enter must not press a symbol
            // button.
            b->setAutoDefault(false);
            b->setFixedSize(26, 26);
            connect(b, &QPushButton::clicked, this, [this, s = symbols[k]] { InsertSymbol(s); });
            // Symbols run row by row: index 9 lands in row 1, column 2.
            grid->addWidget(b, k / SignDialogColumns, k % SignDialogColumns);
        }
        // The empty row below takes the spare height and keeps the buttons together at the top.
        grid->setRowStretch(grid->rowCount(), 1);
        SymbolPages->addTab(page, pageNames[p]);
    }
    SymbolPages->setCurrentIndex(0);
    right->addWidget(SymbolPages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOk = new QPushButton(TranslateText("ОК"), this);
    ButtonCancel = new QPushButton(TranslateText("Отмена"), this);
    // Enter on "ОК" (where the last field's Enter leads) confirms.
    ButtonOk->setDefault(true);
    ButtonCancel->setAutoDefault(false);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    right->addLayout(buttons);
}

QString TForm47_1::FieldText(int i) const
{
    return Edits[size_t(i)]->toPlainText();
}

void TForm47_1::SetFieldText(int i, const QString &Text)
{
    // Setting the text emits textChanged, so FieldChanged trims and styles a text set by code just
    // as a typed one.
    Edits[size_t(i)]->setPlainText(Text);
}

void TForm47_1::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The choice of fields is made once; showing the window again leaves fields, focus and caret
    // as they are.
    if (FShown)
        return;
    FShown = true;
    const TcmCommand *c = EditorState().Current.get();
    // Without a current command the number is 0, which gives one field.
    const int n = VisibleFields(c ? c->SubCommand() : 0, FZone);
    for (int i = 0; i < 4; ++i) {
        const bool on = i == 0 || (i == 1 && n > 1) || (i == 2 && n > 2) || (i == 3 && n == 4);
        Edits[size_t(i)]->setVisible(on);
        Labels[size_t(i)]->setVisible(on);
    }
    Edits[0]->setFocus();
    Edits[0]->moveCursor(QTextCursor::End);
}

// Enter goes to the next field if that one is shown, otherwise to the OK button: with two fields,
// Enter in the second finds the third hidden and lands on OK. The four keys handled here are
// swallowed, since Enter would start a new line and Up and Down have nowhere to go in a one-line
// field.
bool TForm47_1::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(Watched, Event);
    const int key = static_cast<QKeyEvent *>(Event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Up && key != Qt::Key_Down)
        return QDialog::eventFilter(Watched, Event);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget *next = ButtonOk;
        for (int i = 0; i < 3; ++i)
            if (Watched == Edits[size_t(i)]) {
                QTextEdit *e = Edits[size_t(i + 1)];
                if (!e->isHidden() && e->isEnabled() && e->focusPolicy() != Qt::NoFocus)
                    next = e;
            }
        next->setFocus();
    }
    return true;
}

// The symbol replaces the selection of the focused field or goes in at its caret. When none of the
// four fields has the focus, nothing is inserted.
void TForm47_1::InsertSymbol(const QString &Symbol)
{
    QWidget *f = QApplication::focusWidget();
    for (QTextEdit *e : Edits)
        if (f == e) {
            QTextCursor c = e->textCursor();
            c.insertText(Symbol);
            e->setTextCursor(c);
            return;
        }
}

void TForm47_1::FieldChanged(int i)
{
    // Cutting and restyling the text change the document and signal again; the flag stops that
    // recursion.
    if (FInChange)
        return;
    FInChange = true;
    QTextEdit *e = Edits[size_t(i)];
    QTextDocument *d = e->document();
    if (d->blockCount() > 1) {
        // A pasted text keeps its first line; the caret goes to its end.
        QTextCursor c(d);
        // A block's length counts its closing separator: "abc" has length 4, so position 3 is the
        // end of the first line. The selection from there also takes in the line break.
        c.setPosition(d->firstBlock().length() - 1);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        e->moveCursor(QTextCursor::End);
    }
    // The text shows in the drafting font with the current text font.
    const Tparraz80 &style = DraftState().ParRazmer80;
    TFormText::RichEditTextChange(e, style.FontName, style.Italic);
    FInChange = false;
}

bool EditSpecznakTexts(bool Zone, QString &Text1, QString &Text2, QString &Text3, QString &Text4)
{
    TForm47_1 form(Zone, QApplication::activeWindow());
    std::array<QString *, 4> texts{&Text1, &Text2, &Text3, &Text4};
    for (int i = 0; i < 4; ++i)
        form.SetFieldText(i, *texts[size_t(i)]);
    bool ok = false;
    {
        TModalDialogScope modal;
        ok = form.exec() == QDialog::Accepted;
    }
    for (int i = 0; i < 4; ++i)
        *texts[size_t(i)] = form.FieldText(i);
    return ok;
}
