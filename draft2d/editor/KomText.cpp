/*
 * Runs the dialog for entering drawing text and formats the text shown in it. The constructor
 * builds the controls and fills them either from the text records in PickedList() (edit mode) or
 * from the current text parameters in VtParams (new text). Each change of text, font, slant or
 * alignment goes through TextChanged, which aligns the lines, shows or hides the line step and
 * calls RichEditTextChange to set the fonts again. The Es_ flags note which properties are common
 * to the edited lines or were set by the user. accept() checks the fields first and writes the
 * results back to PickedList() or VtParams afterwards, so a failed check leaves both as they were
 * at that point.
 */
#include "draft2d/editor/KomText.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "draft2d/editor/GetMaterial.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "platform/SysUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The symbol pages, row by row.
const char16_t KomTextSymbols[] = u"\u23E4\u23E5\u25EF\u232D\u2017\u2AFD\u23CA"
                                  u"\u222B\u233E\u232F\u2316\u2A30\u2197\u21C8"
                                  u"\u2312\u2313\u24C2\u24C5\u24C8MC"
                                  u"R\u25FA\u235C\u235B\u23D4\u23D5Z"
                                  u"\u2290\u2300\u2395\u00B1\u2A2F\u00A7\u00B0"
                                  u"\uFFF8\u2220\u29A3\u22B2\u22B3\u2264\u2265"
                                  u"\u2248()\u00B9\u2731\u2260'";

// Capitals first, then small letters. Each range spans 25 code points and loses one: U+03A2 is
// unassigned and U+03C2 is the final sigma. That leaves 24 + 24 = 48 signs, so on a page of 8
// columns the small letters begin on a row of their own, the fourth.
QString KomTextGreek()
{
    QString s;
    for (char16_t c = 0x0391; c <= 0x03A9; ++c)
        if (c != 0x03A2)
            s += QChar(c);
    for (char16_t c = 0x03B1; c <= 0x03C9; ++c)
        if (c != 0x03C2)
            s += QChar(c);
    return s;
}

// Ten single-character numerals, U+2160 (one) to U+2169 (ten), so each takes one button and one
// position in the text.
QString KomTextRoman()
{
    QString s;
    for (char16_t c = 0x2160; c <= 0x2169; ++c)
        s += QChar(c);
    return s;
}

// An empty name stands for the drafting font, as does its own name in any letter case.
// ChosenFontName() returns the empty form for the first entry of the font list.
bool KomTextIsDraftingFont(const QString &Name)
{
    return Name.isEmpty() || Name.compare(QStringLiteral("GostVorta"), Qt::CaseInsensitive) == 0;
}

// The family that shows the drafting font in window controls.
QString KomTextDraftingFamily()
{
    // Registration comes before the family name is asked for. RichEditTextChange passes here on
    // text changes, so this has to bear being repeated.
    RegisterDraftingFontWithGdi();
    return DraftingFontFamily();
}

// A number typed by the user: comma or point, surrounding blanks ignored.
bool KomTextParse(const QString &Text, double &Value)
{
    QString s = Text.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.isEmpty())
        return false;
    bool ok = false;
    Value = s.toDouble(&ok);
    return ok && std::isfinite(Value);
}

QString KomTextNumber(double Value)
{
    return FloatToStrTrim(Value);
}

// Compares with an absolute tolerance, so that rounding noise in stored reals does not make equal
// lines look mixed in the dialog.
bool KomTextSame(double A, double B)
{
    return std::fabs(A - B) < 1e-9;
}

// Degrees in a radian. Angles are stored in radians and shown in degrees: multiply to show, divide
// to store.
constexpr double KomTextDeg = 180.0 / std::numbers::pi;

// The picture of an alignment button: text lines flush left, centred or
// flush right.
QIcon KomTextAlignIcon(int Align, const QColor &Color)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Color, 1.5));
    const int widths[] = {14, 9, 12, 7};
    for (int i = 0; i < 4; ++i) {
        const int w = widths[i];
        // For the bar of width 9 the start is 1 when flush left, (16 - 9) / 2 = 3 when centred and
        // 15 - 9 = 6 when flush right, where it ends at 15. The four bars lie at y = 3, 6, 9 and
        // 12.
        const int x = Align == 0 ? 1 : Align == 1 ? (16 - w) / 2 : 15 - w;
        const int y = 3 + 3 * i;
        p.drawLine(x, y, x + w, y);
    }
    return QIcon(pm);
}

// The lines of a text edit as the dialog counts them.
QStringList KomTextLines(const QTextEdit *E)
{
    // Empty lines are kept: "a", a blank line and "b" give three entries, and an empty text gives
    // one empty entry. Both accept() and SaveToFile() split the text here, so a file and the
    // drawing get the same lines.
    QString s = E->toPlainText();
    s.replace(QChar::LineSeparator, QLatin1Char('\n'));
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s.split(QLatin1Char('\n'));
}

// Keeps a control's redraw off and its signals blocked for a scope, and
// puts both back whatever happens.
class TKomTextFreeze
{
public:
    // FUpdates is read in the initialiser list, before the body turns updates off. The document
    // needs a blocker of its own, because blocking the control does not silence the signals of its
    // document.
    explicit TKomTextFreeze(QTextEdit *E)
        : FEdit(E), FUpdates(E->updatesEnabled()), FBlockEdit(E), FBlockDoc(E->document())
    {
        E->setUpdatesEnabled(false);
    }
    ~TKomTextFreeze()
    {
        // This body runs before the members are destroyed, so the redraw is allowed again while
        // the signals are still blocked. The repaint asked for here is done later by the event
        // loop.
        FEdit->setUpdatesEnabled(FUpdates);
        FEdit->viewport()->update();
    }
    TKomTextFreeze(const TKomTextFreeze &) = delete;
    TKomTextFreeze &operator=(const TKomTextFreeze &) = delete;

private:
    QTextEdit *FEdit;
    bool FUpdates;
    QSignalBlocker FBlockEdit;
    QSignalBlocker FBlockDoc;
};

} // namespace

// ---------------------------------------------------------------------------

struct TFormText::TPrivate
{
    QButtonGroup *Align = nullptr;
    bool Loading = false;
    bool Resized = false;
};

// Pages are 0 symbols, 1 Greek and 2 Roman, in the order of the tabs; another number gives an
// empty string. One character makes one button.
QString TFormText::SymbolPageChars(int Page)
{
    switch (Page) {
    case 0: return QString::fromUtf16(KomTextSymbols);
    case 1: return KomTextGreek();
    case 2: return KomTextRoman();
    default: return {};
    }
}

TFormText::TFormText(QWidget *Owner, bool AEdit) : TForm(Owner), FEdit(AEdit), d(new TPrivate)
{
    setWindowTitle(QStringLiteral("Ввод текста"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("FormText"));

    // Text parameters.
    auto *params = new QGroupBox(QStringLiteral("Параметры текста"), this);
    ComboFont = new QComboBox(params);
    ComboFont->setObjectName(QStringLiteral("ComboFont"));
    ComboFont->setMaxVisibleItems(20);
    // Index 0 has to stay the default entry: ChosenFontName() turns it into an empty name, and the
    // filling code selects it for the drafting font.
    ComboFont->addItem(TranslateText(QStringLiteral("По умолчанию")));
    ComboFont->addItems(QFontDatabase::families());
    EditHeight = new QLineEdit(params);
    EditHeight->setObjectName(QStringLiteral("EditHeight"));
    EditSug = new QLineEdit(params);
    EditSug->setObjectName(QStringLiteral("EditSug"));
    EditNaklon = new QLineEdit(params);
    EditNaklon->setObjectName(QStringLiteral("EditNaklon"));
    CheckItalic = new QCheckBox(QStringLiteral("Курсив"), params);
    CheckItalic->setObjectName(QStringLiteral("CheckItalic"));
    auto *labelFont = new QLabel(QStringLiteral("Шрифт"), params);
    auto *labelHeight = new QLabel(QStringLiteral("Высота символов"), params);
    auto *labelSug = new QLabel(QStringLiteral("Сужение"), params);
    auto *labelNaklon = new QLabel(QStringLiteral("Наклон строки"), params);
    labelFont->setBuddy(ComboFont);
    labelHeight->setBuddy(EditHeight);
    labelSug->setBuddy(EditSug);
    labelNaklon->setBuddy(EditNaklon);
    for (QLineEdit *e : {EditHeight, EditSug, EditNaklon})
        e->setMaximumWidth(70);
    auto *pg = new QGridLayout(params);
    pg->setContentsMargins(6, 2, 6, 2);
    pg->setVerticalSpacing(2);
    pg->addWidget(labelFont, 0, 0);
    pg->addWidget(ComboFont, 0, 1, 1, 3);
    pg->addWidget(CheckItalic, 0, 4, 1, 2);
    pg->addWidget(labelHeight, 1, 0);
    pg->addWidget(EditHeight, 1, 1);
    pg->addWidget(labelSug, 1, 2);
    pg->addWidget(EditSug, 1, 3);
    pg->addWidget(labelNaklon, 1, 4);
    pg->addWidget(EditNaklon, 1, 5);

    // Tool row.
    auto tool = [this](const char *Name, const QString &Hint, const QString &Text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(Name));
        b->setToolTip(Hint);
        b->setText(Text);
        b->setAutoRaise(true);
        return b;
    };
    ButtonLoad = tool("ButtonLoad", QStringLiteral("Взять из текстового файла"), QString());
    ButtonSave = tool("ButtonSave", QStringLiteral("Сохранить в текстовый файл"), QString());
    ButtonLeft = tool("ButtonLeft", QStringLiteral("По левому краю"), QString());
    ButtonCenter = tool("ButtonCenter", QStringLiteral("По центру"), QString());
    ButtonRight = tool("ButtonRight", QStringLiteral("По правому краю"), QString());
    {
        const QColor ink = palette().color(QPalette::ButtonText);
        int a = 0;
        for (QToolButton *b : {ButtonLeft, ButtonCenter, ButtonRight})
            b->setIcon(KomTextAlignIcon(a++, ink));
    }
    ButtonList = tool("ButtonList", QStringLiteral("Выбор из списка"), QString());
    ButtonLoad->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    ButtonSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ButtonList->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    d->Align = new QButtonGroup(this);
    // None pressed is allowed: mixed alignments of the edited lines.
    d->Align->setExclusive(false);
    // The ids 0, 1 and 2 for left, centre and right are the values that accept() stores as the
    // alignment.
    int id = 0;
    for (QToolButton *b : {ButtonLeft, ButtonCenter, ButtonRight}) {
        b->setCheckable(true);
        d->Align->addButton(b, id++);
    }
    LabelStep = new QLabel(QStringLiteral("Шаг строк"), this);
    EditStep = new QLineEdit(this);
    EditStep->setObjectName(QStringLiteral("EditStep"));
    EditStep->setMaximumWidth(70);
    LabelStep->setBuddy(EditStep);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(2);
    for (QToolButton *b : {ButtonLoad, ButtonSave})
        tools->addWidget(b);
    tools->addSpacing(8);
    for (QToolButton *b : {ButtonLeft, ButtonCenter, ButtonRight})
        tools->addWidget(b);
    tools->addSpacing(8);
    tools->addWidget(ButtonList);
    tools->addStretch();
    tools->addWidget(LabelStep);
    tools->addWidget(EditStep);

    // The text.
    auto *textBox = new QGroupBox(QStringLiteral("Текст"), this);
    RichEdit = new QTextEdit(textBox);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    // Pasted text comes in plain, since the look is set for the whole document by
    // RichEditTextChange.
    RichEdit->setAcceptRichText(false);
    // A line on the screen is a line of the drawing text. Wrapping would show breaks that accept()
    // does not make.
    RichEdit->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of putting a tab character into the text.
    RichEdit->setTabChangesFocus(true);
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(20);
        RichEdit->setFont(f);
    }
    InstallRichEditPopupMenu(RichEdit);
    auto *tl = new QVBoxLayout(textBox);
    tl->setContentsMargins(4, 2, 4, 4);
    tl->addWidget(RichEdit);

    // Symbol pages.
    PageSymbols = new QTabWidget(this);
    PageSymbols->setObjectName(QStringLiteral("PageSymbols"));
    const QString family = KomTextDraftingFamily();
    const char *pageNames[] = {"Символы", "Греческие", "Римские"};
    for (int p = 0; p < 3; ++p) {
        auto *page = new QWidget(PageSymbols);
        auto *g = new QGridLayout(page);
        g->setContentsMargins(2, 2, 2, 2);
        g->setSpacing(1);
        const QString chars = SymbolPageChars(p);
        const int cols = p == 0 ? 7 : 8;
        for (int i = 0; i < chars.size(); ++i) {
            auto *b = new QToolButton(page);
            b->setText(chars.mid(i, 1));
            QFont f(family);
            f.setPixelSize(15);
            b->setFont(f);
            b->setFixedSize(24, 22);
            // Clicking a symbol does not take the focus away from the text or from a field being
            // edited; InsertAtCaret moves it to the text itself.
            b->setFocusPolicy(Qt::NoFocus);
            const QString s = chars.mid(i, 1);
            connect(b, &QToolButton::clicked, this, [this, s] { InsertAtCaret(s); });
            // Filled row by row: with 7 columns, character 9 goes to row 1, column 2. The stretch
            // added after the loop takes up the spare space, so the buttons stay packed at the top
            // left.
            g->addWidget(b, i / cols, i % cols);
        }
        g->setRowStretch(g->rowCount(), 1);
        g->setColumnStretch(cols, 1);
        PageSymbols->addTab(page, QString::fromUtf8(pageNames[p]));
    }

    LabelError = new QLabel(this);
    LabelError->setObjectName(QStringLiteral("LabelError"));
    LabelError->setStyleSheet(QStringLiteral("color: red"));
    LabelError->setWordWrap(true);
    LabelError->hide();
    ButtonOk = new QPushButton(QStringLiteral("ОК"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // OK is the default button, and automatic defaults are off on both, so the focus on Cancel
    // does not make Cancel the default in its place.
    ButtonOk->setDefault(true);
    ButtonOk->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormText::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormText::reject);

    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(params);
    left->addLayout(tools);
    left->addWidget(textBox, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(PageSymbols, 1);
    right->addWidget(LabelError);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    right->addLayout(buttons);
    auto *top = new QHBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->addLayout(left, 1);
    top->addLayout(right);

    setMinimumSize(600, 270);
    resize(700, 270);
    // A running command that is a TTextFormSizeHolder keeps the size between openings, and
    // accept() writes it back. The minimum wins over a smaller stored value: 500 by 300 opens as
    // 600 by 300. With no command the cast gives null and the size above stays.
    if (auto *holder = dynamic_cast<TTextFormSizeHolder *>(EditorState().Current.get()))
        resize(std::max(holder->FormWidth, 600), std::max(holder->FormHeight, 270));

    // Reading order.
    setTabOrder(ComboFont, CheckItalic);
    setTabOrder(CheckItalic, EditHeight);
    setTabOrder(EditHeight, EditSug);
    setTabOrder(EditSug, EditNaklon);
    setTabOrder(EditNaklon, EditStep);
    setTabOrder(EditStep, RichEdit);
    setTabOrder(RichEdit, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);


    // Filling.
    d->Loading = true;
    // Stands in for the current parameters when VtParams is null, so the filling below needs no
    // further checks.
    TVtParamsText defaults;
    const TVtParamsText &t = VtParams ? *VtParams->Text() : defaults;
    const TOblPrimitiv &list = PickedList();
    if (FEdit) {
        CountStr = list.TextBlock;
        std::vector<StrTxtNew> lines;
        // Entries for which Elements(i) is set are passed over. accept() filters the list in the
        // same way, which is what makes line i of the editor match record i there.
        for (int i = 0; i < list.Count(); ++i)
            if (!list.Elements(i))
                lines.push_back(list.Records(i).tt);
        QStringList texts;
        for (const StrTxtNew &l : lines)
            texts << l.txt;
        RichEdit->setPlainText(texts.join(QLatin1Char('\n')));
        QTextCursor c = RichEdit->textCursor();
        c.movePosition(QTextCursor::End);
        RichEdit->setTextCursor(c);

        // Tells whether a property is the same in all the lines. An empty list gives false, so
        // lines.front() is read below only when there is a first line. The result goes into the
        // Es_ flag: true shows the common value, false leaves the field blank or undecided.
        auto allSame = [&lines](auto Get) {
            for (const StrTxtNew &l : lines)
                if (!(Get(l) == Get(lines.front())))
                    return false;
            return !lines.empty();
        };
        auto allSameReal = [&lines](auto Get) {
            for (const StrTxtNew &l : lines)
                if (!KomTextSame(Get(l), Get(lines.front())))
                    return false;
            return !lines.empty();
        };
        if ((Es_Naprstr = allSame([](const StrTxtNew &l) { return l.gde_tp; }))) {
            // 1 is centred, 2 flush right, and another value counts as flush left. With mixed
            // alignments this branch is skipped and no button is pressed.
            const int a = lines.front().gde_tp;
            (a == 1 ? ButtonCenter : a == 2 ? ButtonRight : ButtonLeft)->setChecked(true);
        }
        if ((Es_Hsim = allSameReal([](const StrTxtNew &l) { return l.hsim; })))
            EditHeight->setText(KomTextNumber(lines.front().hsim));
        if ((Es_FontName = allSame([](const StrTxtNew &l) { return l.FontName; }))) {
            const QString name = lines.front().FontName;
            if (KomTextIsDraftingFont(name)) {
                ComboFont->setCurrentIndex(0);
            } else {
                int i = ComboFont->findText(name, Qt::MatchFixedString);
                if (i < 0) {
                    // A font this machine lacks stays the lines' font.
                    ComboFont->addItem(name);
                    i = ComboFont->count() - 1;
                }
                ComboFont->setCurrentIndex(i);
            }
        } else {
            // No entry selected means mixed fonts. accept() then leaves the font of each record
            // alone.
            ComboFont->setCurrentIndex(-1);
        }
        if ((Es_Italic = allSame([](const StrTxtNew &l) { return l.Italic; }))) {
            CheckItalic->setChecked(lines.front().Italic);
        } else {
            // The third state stands for a mix of slanted and upright lines. It is switched on for
            // this case alone, so otherwise the box has two states.
            CheckItalic->setTristate(true);
            CheckItalic->setCheckState(Qt::PartiallyChecked);
        }
        if ((Es_Sug = allSameReal([](const StrTxtNew &l) { return l.sug; })))
            EditSug->setText(KomTextNumber(lines.front().sug));
        if ((Es_NakStr = allSameReal([](const StrTxtNew &l) { return l.nakstr; })))
            EditNaklon->setText(KomTextNumber(lines.front().nakstr * KomTextDeg));
        EditStep->setText(KomTextNumber(t.Step));
    } else {
        // The suggested line step is twice the symbol height: a height of 5 gives a step of 10.
        EditStep->setText(KomTextNumber(2 * t.HSimStr));
        EditHeight->setText(KomTextNumber(t.HSimStr));
        CheckItalic->setChecked(t.Italic);
        EditSug->setText(KomTextNumber(t.Suzhenie));
        // The angle is rounded to whole degrees for display: 0.5236 radians is 30.0002 degrees and
        // shows as 30. Edit mode shows the angle unrounded, so that confirming does not turn
        // existing lines.
        EditNaklon->setText(KomTextNumber(std::round(t.UgolNaklon * KomTextDeg)));
        // A parameter font that this machine lacks falls back to the default entry. In edit mode
        // such a font is added to the list instead, since existing lines use it.
        int i = KomTextIsDraftingFont(t.FontName) ? 0 : ComboFont->findText(t.FontName, Qt::MatchFixedString);
        ComboFont->setCurrentIndex(i < 0 ? 0 : i);
        const int a = t.Napravlen;
        (a == 1 ? ButtonCenter : a == 2 ? ButtonRight : ButtonLeft)->setChecked(true);
    }
    d->Loading = false;

    // Handlers.
    connect(RichEdit, &QTextEdit::textChanged, this, [this] { TextChanged(); });
    // The handlers are connected after the filling, so values put in by the constructor do not
    // count as choices of the user and do not raise the Es_ flags.
    connect(ComboFont, &QComboBox::currentIndexChanged, this, [this] {
        if (d->Loading)
            return;
        Es_FontName = true;
        TextChanged();
    });
    connect(CheckItalic, &QCheckBox::stateChanged, this, [this] {
        if (d->Loading)
            return;
        Es_Italic = true;
        TextChanged();
    });
    connect(CheckItalic, &QCheckBox::clicked, this, [this] {
        // A grayed box becomes a plain one once the user chose.
        if (CheckItalic->isTristate() && CheckItalic->checkState() != Qt::PartiallyChecked)
            CheckItalic->setTristate(false);
    });
    // The group is not exclusive, so this handler keeps one button pressed after a click. Clicking
    // the pressed button would release it; the loop presses it again.
    connect(d->Align, &QButtonGroup::idClicked, this, [this](int Id) {
        int k = 0;
        for (QToolButton *b : {ButtonLeft, ButtonCenter, ButtonRight})
            b->setChecked(k++ == Id);
        Es_Naprstr = true;
        TextChanged();
    });
    // textEdited comes from typing and not from setText, so values filled in by the program leave
    // these flags alone.
    connect(EditHeight, &QLineEdit::textEdited, this, [this] { Es_Hsim = true; });
    connect(EditSug, &QLineEdit::textEdited, this, [this] { Es_Sug = true; });
    connect(EditNaklon, &QLineEdit::textEdited, this, [this] { Es_NakStr = true; });
    connect(EditHeight, &QLineEdit::editingFinished, this, [this] {
        double h = 0;
        // Half-typed or out-of-range input is ignored here without a message; accept() applies the
        // same limits and reports the error.
        if (!KomTextParse(EditHeight->text(), h) || h < -1000 || h > 1000)
            return;
        if (VtParams)
            VtParams->Text()->HSimStr = h;
        // The step follows the height only while its field is hidden, that is for a single line.
        // Once it is shown, a step the user may have typed is not overwritten.
        if (!EditStep->isVisible())
            EditStep->setText(KomTextNumber(2 * h));
    });
    for (QLineEdit *e : {EditHeight, EditSug, EditNaklon, EditStep})
        connect(e, &QLineEdit::textEdited, LabelError, &QLabel::hide);
    connect(ButtonList, &QToolButton::clicked, this, [this] { ChooseBlank(); });
    connect(ButtonLoad, &QToolButton::clicked, this, [this] { LoadFromFile(); });
    connect(ButtonSave, &QToolButton::clicked, this, [this] { SaveToFile(); });

    TextChanged();
    // The step field follows the mode until the text changes.
    LabelStep->setVisible(CountStr);
    EditStep->setVisible(CountStr);
    RichEdit->setFocus();
}

TFormText::~TFormText()
{
    // Frees the private struct alone; the button group in it has the form as its parent and is
    // deleted with it.
    delete d;
}

void TFormText::showEvent(QShowEvent *Event)
{
    TForm::showEvent(Event);
    RichEdit->setFocus();
}

// Index 0 (default font) and index -1 (mixed fonts) both give an empty name, so a caller that must
// tell them apart has to look at the index, as accept() does.
QString TFormText::ChosenFontName() const
{
    const int i = ComboFont->currentIndex();
    return i <= 0 ? QString() : ComboFont->itemText(i);
}

// Brings the window in line with the text after a change. Alignment is set before
// RichEditTextChange is called, because that method reads it back from the editor and spreads it
// over the document. With no button pressed the lines are shown flush left, but the records keep
// their own alignments.
void TFormText::TextChanged()
{
    Qt::Alignment a = Qt::AlignLeft;
    if (ButtonCenter->isChecked())
        a = Qt::AlignHCenter;
    else if (ButtonRight->isChecked())
        a = Qt::AlignRight;
    {
        // Changing the block format makes the document report a change, which would call
        // TextChanged again without end. Both the editor and its document are therefore silenced
        // for this scope.
        QSignalBlocker block(RichEdit);
        QSignalBlocker blockDoc(RichEdit->document());
        QTextCursor c(RichEdit->document());
        c.select(QTextCursor::Document);
        QTextBlockFormat f;
        f.setAlignment(a);
        c.mergeBlockFormat(f);
    }
    // A line step has a meaning from two lines on, so the field is shown from then on and accept()
    // checks it then.
    const bool several = RichEdit->document()->blockCount() >= 2;
    LabelStep->setVisible(several);
    EditStep->setVisible(several);
    ButtonOk->setEnabled(!RichEdit->document()->isEmpty());
    // An undecided italic box counts as upright for the display.
    RichEditTextChange(RichEdit, ChosenFontName(), CheckItalic->checkState() == Qt::Checked);
}

// Selected text is kept, not replaced: dropping the selection leaves the insertion point where the
// caret stood. The insertion itself triggers TextChanged, which restores the caret it saved; the
// cursor set afterwards puts the caret behind the inserted text.
void TFormText::InsertAtCaret(const QString &Text)
{
    QTextCursor c = RichEdit->textCursor();
    c.clearSelection();
    c.insertText(Text);
    RichEdit->setTextCursor(c);
    RichEdit->setFocus();
}

void TFormText::ChooseBlank()
{
    QString title = TranslateText(QStringLiteral("Заготовка текста"));
    QString ext = QStringLiteral(".txt");
    QString filter = title + QStringLiteral(" (*.txt)|*.txt");
    bool flag = false;
    // title goes in as the caption and comes back as the text to insert when flag is set. With
    // flag still false the text stays as it was.
    EditListDialog(title, ext, filter, flag);
    if (flag)
        InsertAtCaret(title);
}

void TFormText::LoadFromFile()
{
    QString name;
    if (!OpenFileDialog(OTXT, name, false) || name.isEmpty())
        return;
    try {
        // The file is read completely before the editor is touched, so a read error leaves the
        // present text in place. setPlainText replaces the whole text and drops its undo history.
        const TValueListFile f = ReadValueList(name);
        RichEdit->setPlainText(f.Entries.join(QLatin1Char('\n')));
    } catch (const Exception &E) {
        TDialogs::ErrBox(E.Message());
    }
}

void TFormText::SaveToFile()
{
    QString name;
    if (!SaveFileDialog(STXT, name, 1) || name.isEmpty())
        return;
    try {
        WriteValueList(name, KomTextLines(RichEdit), vleAnsi);
    } catch (const Exception &E) {
        TDialogs::ErrBox(E.Message());
    }
}

// Limits are inclusive. On failure the message names the field and its range, the focus goes to
// the field and its text is selected for retyping. Value may already hold the rejected number, so
// callers must stop on false.
bool TFormText::CheckField(QLineEdit *Edit, const QString &Caption, double Min, double Max, double &Value)
{
    if (KomTextParse(Edit->text(), Value) && Value >= Min && Value <= Max)
        return true;
    LabelError->setText(TranslateFormat(QStringLiteral("Поле «%s»: нужно число от %s до %s"), TranslateText(Caption),
                                        KomTextNumber(Min), KomTextNumber(Max)));
    LabelError->show();
    Edit->setFocus();
    Edit->selectAll();
    return false;
}

// Checks all the fields before storing anything, so that a return on an error leaves no
// half-applied change. Each failed check keeps the dialog open.
void TFormText::accept()
{
    // A pending field edit ends first.
    RichEdit->setFocus();
    if (RichEdit->document()->isEmpty())
        return;

    // Fields that are written must hold numbers; in edit mode an empty
    // field of mixed values is left as it is.
    double h = 0, sug = 1, nak = 0, step = 0;
    // True when a text block is edited: its lines are rebuilt from one record and may change in
    // number. Separate texts keep their number of records.
    const bool block = FEdit && CountStr;
    // A new text needs all its fields. In edit mode a field is checked if its value was common, if
    // the user typed in it or if it holds text. Lines of heights 3.5 and 5 leave the height blank,
    // and the blank passes.
    auto needed = [this](bool Flag, const QLineEdit *E) {
        return !FEdit || Flag || !E->text().trimmed().isEmpty();
    };
    if (needed(Es_Hsim, EditHeight) && !CheckField(EditHeight, QStringLiteral("Высота символов"), -1000, 1000, h))
        return;
    if (needed(Es_Sug, EditSug) && !CheckField(EditSug, QStringLiteral("Сужение"), -10, 10, sug))
        return;
    if (needed(Es_NakStr, EditNaklon) && !CheckField(EditNaklon, QStringLiteral("Наклон строки"), -360, 360, nak))
        return;
    // isVisibleTo asks whether the field would show within the form, whether or not the form
    // itself is on the screen. A block stores its step even when cut down to one line, so it is
    // checked then too.
    if ((EditStep->isVisibleTo(this) || block) &&
        !CheckField(EditStep, QStringLiteral("Шаг строк"), -10000, 10000, step))
        return;
    if (!FEdit && ComboFont->currentIndex() < 0) {
        LabelError->setText(TranslateText(QStringLiteral("Выберите шрифт")));
        LabelError->show();
        ComboFont->setFocus();
        return;
    }
    // Parsed again because the checks above may have been skipped. The results tell a real number
    // from a field left blank, and a blank one must not write the initial value of its variable.
    const bool hOk = KomTextParse(EditHeight->text(), h);
    const bool sugOk = KomTextParse(EditSug->text(), sug);
    const bool nakOk = KomTextParse(EditNaklon->text(), nak);
    const bool italicKnown = CheckItalic->checkState() != Qt::PartiallyChecked;
    const bool italic = CheckItalic->checkState() == Qt::Checked;
    const bool fontKnown = ComboFont->currentIndex() >= 0;
    const QString font = ChosenFontName();
    const bool alignKnown = ButtonLeft->isChecked() || ButtonCenter->isChecked() || ButtonRight->isChecked();
    const uint8_t align = ButtonCenter->isChecked() ? 1 : ButtonRight->isChecked() ? 2 : 0;
    const double nakRad = nak / KomTextDeg;

    if (auto *holder = dynamic_cast<TTextFormSizeHolder *>(EditorState().Current.get())) {
        holder->FormWidth = width();
        holder->FormHeight = height();
    }

    TVtParamsText *t = VtParams ? VtParams->Text() : nullptr;
    if (!FEdit) {
        // For a new text just the parameters are stored here; the typed lines stay in RichEdit.
        // The step is left alone when its field is hidden, so a single line does not change the
        // step used for several.
        if (t) {
            t->HSimStr = h;
            t->Italic = italic;
            t->Suzhenie = sug;
            t->UgolNaklon = nakRad;
            if (EditStep->isVisibleTo(this))
                t->Step = step;
            t->Napravlen = align;
            t->FontName = font;
        }
    } else {
        TOblPrimitiv &list = PickedList();
        const QStringList lines = KomTextLines(RichEdit);
        // The records are copied out first because AllClear() below empties the list they come
        // from.
        std::vector<Primitiv> items;
        for (int i = 0; i < list.Count(); ++i)
            if (!list.Elements(i))
                items.push_back(list.Records(i));
        if (block) {
            if (!items.empty()) {
                // The first record is the pattern for the whole block. It takes each value that is
                // known, and a property left undecided keeps the first record's value; every line
                // is then a copy that differs in text and length. An empty list adds nothing.
                Primitiv r = items.front();
                if (alignKnown)
                    r.tt.gde_tp = align;
                if (hOk)
                    r.tt.hsim = h;
                if (italicKnown)
                    r.tt.Italic = italic;
                if (sugOk)
                    r.tt.sug = sug;
                if (nakOk)
                    r.tt.nakstr = nakRad;
                if (fontKnown)
                    r.tt.FontName = font;
                if (t)
                    t->Step = step;
                list.AllClear();
                for (const QString &line : lines) {
                    Primitiv p = r;
                    p.tt.txt = line;
                    // The length field has 16 bits. Without the limit a line of 65536 characters
                    // would be stored with length 0.
                    p.tt.kolsim = uint16_t(std::min<qsizetype>(line.size(), 65535));
                    list.Add(p);
                }
                // Set after the list was cleared and filled, so that it again counts as one text
                // block.
                list.TextBlock = true;
            }
        } else {
            for (size_t i = 0; i < items.size(); ++i) {
                StrTxtNew &tt = items[i].tt;
                // Line i goes to record i. With three records and two lines the third record gets
                // an empty text; with four lines the fourth is not used.
                tt.txt = i < size_t(lines.size()) ? lines[qsizetype(i)] : QString();
                tt.kolsim = uint16_t(std::min<qsizetype>(tt.txt.size(), 65535));
                // Both conditions are needed: the flag says that the property was common or was
                // set by the user, and the second test that the control now holds a definite
                // value. Heights 3.5 and 5 with the field left blank stay as they are; typing 7
                // makes both 7.
                if (Es_Naprstr && alignKnown)
                    tt.gde_tp = align;
                if (Es_Hsim && hOk)
                    tt.hsim = h;
                if (Es_Italic && italicKnown)
                    tt.Italic = italic;
                if (Es_FontName && fontKnown)
                    tt.FontName = font;
                if (Es_Sug && sugOk)
                    tt.sug = sug;
                if (Es_NakStr && nakOk)
                    tt.nakstr = nakRad;
            }
            // Read before AllClear() and put back once the list is filled, so that the rebuilding
            // does not change what kind of list it is.
            const bool wasBlock = list.TextBlock;
            list.AllClear();
            for (const Primitiv &p : items)
                list.Add(p);
            list.TextBlock = wasBlock;
        }
    }
    TForm::accept();
}

void TFormText::keyPressEvent(QKeyEvent *Event)
{
    // Ctrl+A selects the whole text from wherever the key lands unhandled
    // (a number field keeps it for itself).
    if (Event->matches(QKeySequence::SelectAll)) {
        RichEdit->setFocus();
        RichEdit->selectAll();
        return;
    }
    TForm::keyPressEvent(Event);
}

bool TFormText::eventFilter(QObject *Watched, QEvent *Event)
{
    return TForm::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

bool TFormText::Edit(const QString &Caption)
{
    if (TcmCommand *c = EditorState().Current.get())
        c->SetCmdFinish(false);
    TFormText f(QApplication::activeWindow(), true);
    f.setWindowTitle(Caption);
    f.CountStr = PickedList().TextBlock;
    f.LabelStep->setVisible(f.CountStr);
    f.EditStep->setVisible(f.CountStr);
    const bool ok = f.exec() == QDialog::Accepted;
    f.hide();
    return ok;
}

// Sets one font over the whole text and, if that is not the drafting font, gives the special
// symbols the drafting font again. Selection, scroll position and undo history are kept through
// this. The freeze blocks the signals, so the method can be called from a textChanged handler
// without starting itself again.
void TFormText::RichEditTextChange(QTextEdit *E, const QString &AFontName, bool AItalic)
{
    if (!E)
        return;
    const bool drafting = KomTextIsDraftingFont(AFontName);
    const QString family = drafting ? KomTextDraftingFamily() : AFontName;
    QTextDocument *doc = E->document();
    TKomTextFreeze freeze(E);

    QTextCursor caret = E->textCursor();
    // Anchor and position are saved apart, so that a selection comes back with its caret at the
    // same end.
    const int anchor = caret.anchor();
    const int position = caret.position();
    const int hScroll = E->horizontalScrollBar()->value();
    const int vScroll = E->verticalScrollBar()->value();

    // The editor's own font takes the same 18 pixels as the text formats set below.
    QFont base = E->font();
    base.setPixelSize(18);
    E->setFont(base);

    // Formatting is no step of its own for undo: it joins the user's last
    // edit, or leaves no undo behind when there was none.
    const bool hadUndo = doc->isUndoAvailable();
    // With nothing to join, nothing is recorded at all: a fresh text's
    // formatting would only be thrown away afterwards.
    const bool recordOff = !hadUndo && !doc->isRedoAvailable() && doc->isUndoRedoEnabled();
    if (recordOff)
        doc->setUndoRedoEnabled(false);
    // No layout while the formats change: a null page makes the layout skip
    // every change, and giving the page back lays the text out once, from
    // the top and lazily beyond the view, as a text that is set anew.
    const QSizeF page = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    QTextCursor c(doc);
    if (hadUndo)
        c.joinPreviousEditBlock();
    else
        c.beginEditBlock();
    c.select(QTextCursor::Document);
    QTextCharFormat fmt;
    QFont f(family);
    f.setPixelSize(18);
    f.setItalic(AItalic);
    // All font properties are marked as set, so nothing of an earlier font shows through when the
    // format replaces the old one.
    fmt.setFont(f, QTextCharFormat::FontPropertiesAll);
    c.setCharFormat(fmt);
    QTextBlockFormat bf;
    // E->alignment() is that of the caret's line. It can serve for the whole document because
    // TextChanged has just given all lines the same one.
    bf.setAlignment(E->alignment());
    c.mergeBlockFormat(bf);

    if (!drafting) {
        QTextCharFormat sym;
        QFont sf(KomTextDraftingFamily());
        sf.setPixelSize(18);
        sf.setItalic(AItalic);
        sym.setFont(sf, QTextCharFormat::FontPropertiesAll);
        // Runs of symbols, one format call each; a block break counts as one
        // position.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            // Positions stay valid during the loop, since only formats change and no characters.
            // In a block that starts at position 10, symbols at indexes 1 and 2 give i = 1 and j =
            // 3: the cursor selects 11 to 13, and the search goes on at index 3.
            const QString s = b.text();
            const int start = b.position();
            for (int i = 0; i < s.size();) {
                if (!TFontRenderer::IsSpecialSymbol(s[i])) {
                    ++i;
                    continue;
                }
                int j = i + 1;
                while (j < s.size() && TFontRenderer::IsSpecialSymbol(s[j]))
                    ++j;
                c.setPosition(start + i);
                c.setPosition(start + j, QTextCursor::KeepAnchor);
                c.setCharFormat(sym);
                i = j;
            }
        }
    }
    c.endEditBlock();
    // Recording goes back on if it was switched off above. The other branch is reached when there
    // was no undo step, but redo steps existed or recording was off already; the formatting step
    // is then removed so that undo does not offer it.
    if (recordOff)
        doc->setUndoRedoEnabled(true);
    else if (!hadUndo)
        doc->clearUndoRedoStacks(QTextDocument::UndoStack);

    doc->setPageSize(page);
    // The lines down to the old view's bottom are laid out before the view
    // goes back there.
    if (QAbstractTextDocumentLayout *layout = doc->documentLayout())
        layout->hitTest(QPointF(0, vScroll + E->viewport()->height()), Qt::FuzzyHit);

    // The first call sets both ends to the anchor, and the second moves the caret end alone, which
    // rebuilds the selection in its old direction.
    caret.setPosition(anchor);
    caret.setPosition(position, QTextCursor::KeepAnchor);
    E->setTextCursor(caret);
    // New typing takes the format of the text.
    E->setCurrentCharFormat(fmt);
    // The scroll bars come last, because setting the cursor can scroll the view to the caret.
    E->horizontalScrollBar()->setValue(hScroll);
    E->verticalScrollBar()->setValue(vScroll);
}

void TFormText::RichEditPopupMenu(QTextEdit *E, const QPoint &GlobalPos)
{
    if (!E)
        return;
    // The caller owns the menu that Qt creates, so the pointer deletes it on return.
    std::unique_ptr<QMenu> menu(E->createStandardContextMenu(E->viewport()->mapFromGlobal(GlobalPos)));
    if (!menu)
        return;
    // Qt's object names of the standard actions serve as keys, which do not depend on the language
    // of the menu. An action that is not in the table keeps Qt's own text.
    static const struct
    {
        const char *Object, *Text;
    } names[] = {
        {"edit-undo", "Отменить"},   {"edit-redo", "Повторить"},  {"edit-cut", "Вырезать"},
        {"edit-copy", "Копировать"}, {"edit-paste", "Вставить"},  {"edit-delete", "Удалить"},
        {"select-all", "Выделить все"},
    };
    for (QAction *a : menu->actions())
        for (const auto &n : names)
            if (a->objectName() == QLatin1String(n.Object))
                a->setText(TranslateText(QString::fromUtf8(n.Text)));
    menu->exec(GlobalPos);
}

// Call it once for an editor: a second call would connect a second handler and open the menu
// twice.
void TFormText::InstallRichEditPopupMenu(QTextEdit *E)
{
    if (!E)
        return;
    E->setContextMenuPolicy(Qt::CustomContextMenu);
    // E is also the context object, so the connection ends with the editor and the captured
    // pointer cannot outlive it. For a scroll area the reported position is in viewport
    // coordinates, hence the mapping through the viewport.
    QObject::connect(E, &QWidget::customContextMenuRequested, E,
                     [E](const QPoint &Pos) { RichEditPopupMenu(E, E->viewport()->mapToGlobal(Pos)); });
}
