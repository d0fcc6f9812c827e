/*
 * Edits the current dimension style in a modal form. The constructor fills the controls from
 * ReadParRazm, and accept gathers them into a new TParRazmValues for WriteParRazm, which may name
 * a number box it refuses. Most lists carry their value as the position of the chosen entry, so
 * the order in which entries are added is part of the data.
 */
#include "draft2d/ui/FormParRazm.h"

#include "draft2d/commands/KomRazmerParam.h"

#include "core/Localization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

constexpr int HelpContext = 80;

// The items are only suggestions: another number can be typed, and NoInsert keeps it out of the
// list. The pattern also lets through an empty text, a lone sign or "1e", so a text that passes it
// is not yet a number.
QComboBox *NumberBox(QWidget *Owner, const QStringList &Items)
{
    auto *b = new QComboBox(Owner);
    b->setEditable(true);
    b->addItems(Items);
    b->setInsertPolicy(QComboBox::NoInsert);
    // Digits, a sign, one decimal separator (comma or point) and an
    // exponent: the number is checked as typed when the form is closed.
    b->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[+-]?[0-9]*[.,]?[0-9]*([eE][+-]?[0-9]*)?")), b));
    return b;
}

} // namespace

// Draws on a 48 by 16 transparent pixmap with the dimension line running from the tip at (6, 8) to
// x = 46. Kinds other than 1 to 3 get the point.
QPixmap TFormParRazm::ArrowPicture(int Kind)
{
    constexpr int W = 48, H = 16;
    QPixmap pm(W, H);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.2));
    const QPointF tip(6, H / 2.0);
    p.drawLine(tip, QPointF(W - 2, H / 2.0));
    // Each stroke is 14 long and leans 12 degrees off the line, which is about 13.7 along it and
    // 2.9 across, so kind 1 ends near (19.7, 5.1) and (19.7, 10.9).
    const double a = 12 * std::numbers::pi / 180, len = 14;
    switch (Kind) {
    case 1:   // two strokes from the tip
        p.drawLine(tip, tip + QPointF(len * std::cos(a), -len * std::sin(a)));
        p.drawLine(tip, tip + QPointF(len * std::cos(a), len * std::sin(a)));
        break;
    case 2: {   // the arrow outside, pointing back at the end
        // The head has its point at x = 20 and opens back to about x = 6.3, while the line is
        // carried on past the tip to x = 2.
        const QPointF e(tip.x() + len, tip.y());
        p.drawLine(tip, QPointF(tip.x() - 4, tip.y()));
        p.drawLine(e, e - QPointF(len * std::cos(a), -len * std::sin(a)));
        p.drawLine(e, e - QPointF(len * std::cos(a), len * std::sin(a)));
        break;
    }
    case 3:   // a slash through the end
        p.drawLine(tip + QPointF(-5, 5), tip + QPointF(5, -5));
        break;
    default:   // a point
        p.setBrush(Qt::black);
        p.drawEllipse(tip, 2.5, 2.5);
        break;
    }
    return pm;
}

TFormParRazm::TFormParRazm(bool ForExisting, QWidget *Parent) : QDialog(Parent), FForExisting(ForExisting)
{
    setWindowTitle(TranslateText("Параметры размеров"));
    setProperty("HelpContext", HelpContext);
    const TParRazmValues v = ReadParRazm();

    ComboBox1 = new QComboBox(this);
    ComboBox1->setIconSize(QSize(48, 16));
    // Entries have a picture and no text. Position 0 stands for MinArrowKind, so ArrowIndex is an
    // offset from that kind and not the kind itself.
    for (int k = MinArrowKind; k <= MaxArrowKind; ++k)
        ComboBox1->addItem(QIcon(ArrowPicture(k)), QString());
    ComboBox1->setCurrentIndex(v.ArrowIndex);

    ComboBox2 = NumberBox(this, {QStringLiteral("3.5"), QStringLiteral("5"), QStringLiteral("7")});
    ComboBox2->setEditText(v.TextHeight);

    // KakKw is the position in this list, from 0 for both quality and deviations to 3 for neither;
    // reordering the entries would change what a stored value means.
    ComboBox4 = new QComboBox(this);
    for (const char *t : {"Квалитет и допуски", "Квалитет", "Допуски", "Ничего"})
        ComboBox4->addItem(TranslateText(QString::fromUtf8(t)));
    ComboBox4->setCurrentIndex(v.KakKw);

    ComboBox5 = NumberBox(this, {QStringLiteral("5.0"), QStringLiteral("2.0"), QStringLiteral("1.5")});
    ComboBox5->setEditText(v.ArrowSize);

    cbFont = new QComboBox(this);
    cbFont->addItem(TranslateText("По умолчанию"));
    cbFont->addItems(QFontDatabase::families());
    // The search ignores case and gives -1 for a font that is not in the list. Such a font shows
    // as the default entry 0, and OK then hands over an empty name.
    const int font = v.FontName.isEmpty() ? -1 : cbFont->findText(v.FontName, Qt::MatchFixedString);
    cbFont->setCurrentIndex(font > 0 ? font : 0);

    cbItalic = new QCheckBox(TranslateText("Курсив"), this);
    cbItalic->setChecked(v.Italic);

    // The position equals the number of decimals shown, so the entries must stay consecutive from
    // 0.
    ComboboxTL = new QComboBox(this);
    ComboboxTL->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    ComboboxTL->setCurrentIndex(v.LinearDecimals);
    ComboboxTU = new QComboBox(this);
    for (const char *t : {"град.", "мин.", "сек."})
        ComboboxTU->addItem(TranslateText(QString::fromUtf8(t)));
    ComboboxTU->setCurrentIndex(v.AngularPrecision);

    PanelAll = new QWidget(this);
    CheckBoxAll = new QCheckBox(TranslateText("Применить ко всем текущим размерам"), PanelAll);
    auto *panel = new QVBoxLayout(PanelAll);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(CheckBoxAll);
    // When the panel is hidden the check box keeps its initial unchecked state, so accept passes
    // ApplyToAll as false.
    PanelAll->setVisible(ForExisting);

    auto *buttons = new QDialogButtonBox(this);
    ButtonOk = buttons->addButton(TranslateText("ОК"), QDialogButtonBox::AcceptRole);
    ButtonCancel = buttons->addButton(TranslateText("Отмена"), QDialogButtonBox::RejectRole);
    ButtonOk->setDefault(true);
    ButtonOk->setAutoDefault(true);
    // Although the base class slot is named here, accept is virtual, so the call arrives in
    // TFormParRazm::accept and the values are written.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(TranslateText("Тип стрелки"), ComboBox1);
    form->addRow(TranslateText("Высота размерной надписи"), ComboBox2);
    form->addRow(TranslateText("Написание допусков и квалитета"), ComboBox4);
    form->addRow(TranslateText("Размер стрелки"), ComboBox5);
    form->addRow(TranslateText("Шрифт"), cbFont);
    form->addRow(QString(), cbItalic);
    form->addRow(TranslateText("Точность вычисления линейных размеров"), ComboboxTL);
    form->addRow(TranslateText("Точность вычисления угловых размеров"), ComboboxTU);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(PanelAll);
    all->addWidget(buttons);

    // Tab runs down the form.
    QWidget *order[] = {ComboBox1, ComboBox2, ComboBox4, ComboBox5, cbFont, cbItalic,
                        ComboboxTL, ComboboxTU, CheckBoxAll, ButtonOk, ButtonCancel};
    // setTabOrder links two widgets at a time, so the 11 controls need 10 calls; the bound i + 1
    // keeps the last pair inside the array.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    ComboBox1->setFocus();
}

// The two number boxes are passed on as typed, without conversion. Only a None result goes on to
// QDialog::accept; the early returns leave the form open with the other entries as the user set
// them.
void TFormParRazm::accept()
{
    TParRazmValues v;
    v.ArrowIndex = ComboBox1->currentIndex();
    v.TextHeight = ComboBox2->currentText();
    v.KakKw = ComboBox4->currentIndex();
    v.ArrowSize = ComboBox5->currentText();
    // Entry 0 is a translated caption and not a font, so it is passed on as an empty name, the
    // same form the constructor reads back as the default.
    v.FontName = cbFont->currentIndex() <= 0 ? QString() : cbFont->currentText();
    v.Italic = cbItalic->isChecked();
    v.LinearDecimals = ComboboxTL->currentIndex();
    v.AngularPrecision = ComboboxTU->currentIndex();
    v.ApplyToAll = CheckBoxAll->isChecked();
    switch (WriteParRazm(v, FForExisting)) {
    case TParRazmField::ArrowSize:
        ComboBox5->setFocus();
        return;
    case TParRazmField::TextHeight:
        ComboBox2->setFocus();
        return;
    case TParRazmField::None:
        break;
    }
    QDialog::accept();
}

// The result of exec is not needed, because accept has written the values before the form closes.
void ShowParRazmDialog(bool ForExisting)
{
    TFormParRazm form(ForExisting);
    form.exec();
}
