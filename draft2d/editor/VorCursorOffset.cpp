/*
 * Builds the offset dialog in code, evaluates the formulas typed into it and hands the results out
 * through three free functions. One form serves three kinds: the constructor picks the captions
 * and hides or shows the third box, and later code goes by that box's state instead of a stored
 * kind. The keys and the OK button meet in accept(), which closes the form only when the shown
 * boxes evaluate. Ask runs the form modally and copies the values out only after OK, so a
 * cancelled dialog leaves the caller's variables as they were.
 */
#include "draft2d/editor/VorCursorOffset.h"

#include "core/Calc.h"
#include "core/Localization.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <numbers>

TFormCursorOffset::TFormCursorOffset(TKind Kind, QWidget *Parent) : TForm(Parent)
{
    setWindowTitle(QStringLiteral("Введите значение или формулу"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    const bool polar = Kind == okPolar;
    // The captions also serve the error message: accept strips the equals sign and the blanks, so
    // "Dx= " is reported as "Dx".
    Label1 = new QLabel(polar ? QStringLiteral("L =") : QStringLiteral("Dx= "), this);
    Label2 = new QLabel(polar ? QStringLiteral("Fi =") : QStringLiteral("Dy= "), this);
    // Made for every kind and merely hidden when not needed, so the tab order, the event filter
    // and accept need no null tests.
    Label3 = new QLabel(QStringLiteral("Dz= "), this);
    EditDx = new QLineEdit(QStringLiteral("0"), this);
    EditDy = new QLineEdit(QStringLiteral("0"), this);
    EditDz = new QLineEdit(QStringLiteral("0"), this);
    EditDx->setObjectName(QStringLiteral("EditDx"));
    EditDy->setObjectName(QStringLiteral("EditDy"));
    EditDz->setObjectName(QStringLiteral("EditDz"));
    LabelHint = new QLabel(QStringLiteral("Новая точка рассчитывается относительно текущего положения курсора"), this);
    LabelHint->setWordWrap(true);
    LabelError = new QLabel(this);
    LabelError->setStyleSheet(QStringLiteral("color: red"));
    LabelError->setWordWrap(true);
    LabelError->hide();
    ButtonOk = new QPushButton(QStringLiteral("ОК"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormCursorOffset::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormCursorOffset::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(EditDx, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(EditDy, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(EditDz, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(LabelHint);
    top->addWidget(LabelError);
    top->addLayout(buttons);
    // The window keeps to the layout's size hint: it grows by itself when LabelError appears, and
    // the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    const bool show3D = Kind == okOffset3D;
    Label3->setVisible(show3D);
    EditDz->setVisible(show3D);

    // Reading order.
    setTabOrder(EditDx, EditDy);
    setTabOrder(EditDy, EditDz);
    setTabOrder(EditDz, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);
    // The filter sees Enter before the box does. Without it Enter in Dx would reach the default
    // button and accept the dialog before the other values are typed.
    for (QLineEdit *e : {EditDx, EditDy, EditDz})
        e->installEventFilter(this);
    ButtonOk->installEventFilter(this);
    ButtonCancel->installEventFilter(this);
    EditDx->setFocus();
    EditDx->selectAll();
}

bool TFormCursorOffset::Dz() const
{
    // isHidden reports the explicit hide or show set in the constructor, so the answer is right
    // even before the dialog is on screen, when isVisible would still be false.
    return !EditDz->isHidden();
}

bool TFormCursorOffset::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        // Key_Return is the main key, Key_Enter the one on the keypad. A handled key returns true,
        // which keeps it from also pressing the default button.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (k->modifiers() & Qt::ControlModifier) {
                accept();
                return true;
            }
            if (Watched == EditDx) {
                EditDy->setFocus();
                EditDy->selectAll();
                return true;
            }
            // Without a third box this test fails and Enter in Dy falls through to the accept
            // below.
            if (Watched == EditDy && Dz()) {
                EditDz->setFocus();
                EditDz->selectAll();
                return true;
            }
            if (Watched == EditDy || Watched == EditDz) {
                accept();
                return true;
            }
        }
    }
    return TForm::eventFilter(Watched, Event);
}

void TFormCursorOffset::accept()
{
    QLineEdit *failed = nullptr;
    QString failedName;
    // Each result goes through v, so a member changes only when its own box evaluates. With
    // "10*2+5" in Dx and a Dy that fails, dx is already 25 while the dialog stays open; that does
    // not matter, since Ask reads the members only after OK.
    double v = 0;
    if (TryCalcFormula(EditDx->text(), v))
        dx = v;
    else {
        failed = EditDx;
        failedName = Label1->text().remove(QLatin1Char('=')).trimmed();
    }
    if (TryCalcFormula(EditDy->text(), v))
        dy = v;
    else {
        failed = EditDy;
        failedName = Label2->text().remove(QLatin1Char('=')).trimmed();
    }
    if (Dz()) {
        if (TryCalcFormula(EditDz->text(), v))
            dz = v;
        else {
            failed = EditDz;
            failedName = Label3->text().remove(QLatin1Char('=')).trimmed();
        }
    }
    if (failed) {
        LabelError->setText(TranslateText("Не удалось вычислить значение %1").arg(failedName));
        LabelError->show();
        failed->setFocus();
        failed->selectAll();
        return;
    }
    TForm::accept();
}

namespace {

// C is null for the kinds with two values; dz is then not handed out.
bool Ask(TFormCursorOffset::TKind Kind, double &A, double &B, double *C)
{
    TFormCursorOffset f(Kind);
    if (f.exec() != QDialog::Accepted)
        return false;
    A = f.dx;
    B = f.dy;
    if (C)
        *C = f.dz;
    return true;
}

} // namespace

bool AskOffset(double &Dx, double &Dy)
{
    return Ask(TFormCursorOffset::okOffset, Dx, Dy, nullptr);
}

bool AskPolarOffset(double &L, double &Fi)
{
    // On cancel the function must leave before the conversion, because Fi still holds the caller's
    // own value.
    if (!Ask(TFormCursorOffset::okPolar, L, Fi, nullptr))
        return false;
    // Degrees to radians: a typed 90 comes out as about 1.5708.
    Fi = Fi * std::numbers::pi / 180;
    return true;
}

bool AskOffset3D(double &Dx, double &Dy, double &Dz)
{
    return Ask(TFormCursorOffset::okOffset3D, Dx, Dy, &Dz);
}
