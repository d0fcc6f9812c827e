/*
 * Asks for the settings of the grid and circle copies in two modal dialogs. Each dialog fills its
 * boxes from the command or the picked arc, checks them when OK is pressed, and writes the command
 * only after every check has passed. The two Show functions at the end are the way in: they call a
 * replacement if one has been set, and otherwise run the dialog itself. A true result means the
 * command holds accepted values.
 */
#include "draft2d/commands/ui/OperCopyDialogs.h"

#include "core/Localization.h"
#include "draft2d/editor/KomOper.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/geom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

QString OcdText(const char *S)
{
    return TranslateText(S);
}

// Refuses the box: the focus goes there with its text selected.
bool OcdRefuse(QLineEdit *Box)
{
    Box->setFocus();
    Box->selectAll();
    // Returning false lets a check refuse and leave in one statement.
    return false;
}

// The caption of the label that names Box (or the combo box it edits).
QString OcdFieldName(const QLineEdit *Box)
{
    // The line edit inside an editable combo box is a child of the combo, while the label's buddy
    // is the combo itself, so the search has to go by the parent.
    const QWidget *owner = qobject_cast<const QComboBox *>(Box->parentWidget()) ? Box->parentWidget() : Box;
    // Depends on each label having its buddy set; without one the name in the error message stays
    // empty.
    for (const QLabel *l : Box->window()->findChildren<QLabel *>())
        if (l->buddy() == owner)
            return l->text().remove(QLatin1Char('&'));
    return QString();
}

// A real of a number box: trimmed, empty reads as 0, comma or point.
bool OcdReal(QLineEdit *Box, double &V, double Min, double Max)
{
    QString t = Box->text().trimmed();
    if (t.isEmpty())
        t = QStringLiteral("0");
    if (!CheckNumberInput(t, V, Min, Max, OcdFieldName(Box)))
        return OcdRefuse(Box);
    return true;
}

// A count box: digits only; left empty it reads "2".
bool OcdCount(QLineEdit *Box, int &V, int Min, int Max)
{
    QString t = Box->text().trimmed();
    if (t.isEmpty()) {
        t = QStringLiteral("2");
        // The default is written back too, so the user sees the number that is used.
        Box->setText(t);
    }
    double d = 0;
    if (!CheckNumberInput(t, d, Min, Max, OcdFieldName(Box)))
        return OcdRefuse(Box);
    // The number was read as a double; rounding avoids losing one where a cast would cut 2.9999
    // down to 2.
    V = int(std::lround(d));
    return true;
}

// Number boxes take digits, a sign, either decimal separator and an
// exponent, so that "1e2" stays as typed (the letter dropped made it 12);
// what does not read, or lies out of range, is refused at OK.
QLineEdit *OcdNumberBox(QWidget *Parent, double Value)
{
    auto *e = new QLineEdit(Parent);
    // The pattern also lets unfinished input such as "-" or "1e" through while typing.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9]*[.,]?[0-9]*([eE][-+]?[0-9]*)?")), e));
    e->setText(FloatToStrTrim(Value));
    return e;
}

// A count combo: the items 2 to 20, digits only, "2" when left empty.
class TOcdCountCombo : public QComboBox
{
public:
    explicit TOcdCountCombo(QWidget *Parent, int Value) : QComboBox(Parent)
    {
        // Must come first: a combo box has no line edit until it is editable, and lineEdit() below
        // would be null.
        setEditable(true);
        for (int i = 2; i <= 20; ++i)
            addItem(QString::number(i));
        lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
        // Set as text, not as an index, so a count outside the list, such as 35, is shown as well.
        setEditText(QString::number(Value));
        // Keeps Enter from adding a typed number to the list.
        setInsertPolicy(QComboBox::NoInsert);
    }

protected:
    void focusOutEvent(QFocusEvent *E) override
    {
        // Filled in before the base class handles the event, so that it already sees the new text.
        if (lineEdit()->text().trimmed().isEmpty())
            setEditText(QStringLiteral("2"));
        QComboBox::focusOutEvent(E);
    }
};

// Empty until a replacement is set, which the Show function takes as a request for the real
// dialog. As a local static it is built on first use, whatever the order of start-up.
std::function<bool(TcmOperCopyOnGrid &)> &OcdGridHook()
{
    static std::function<bool(TcmOperCopyOnGrid &)> h;
    return h;
}

std::function<bool(TcmOperCopyOnCircle &, const TOperCircleDialogData &)> &OcdCircleHook()
{
    static std::function<bool(TcmOperCopyOnCircle &, const TOperCircleDialogData &)> h;
    return h;
}

// Creates both buttons and returns them through the references. OK is the default button, so Enter
// presses it.
void OcdButtons(QDialog *D, QVBoxLayout *Main, QPushButton *&Ok, QPushButton *&Cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    Ok = new QPushButton(OcdText("ОК"), D);
    Cancel = new QPushButton(OcdText("Отмена"), D);
    Ok->setDefault(true);
    Ok->setAutoDefault(true);
    row->addWidget(Ok);
    row->addWidget(Cancel);
    Main->addLayout(row);
    // The slot is virtual, so the click reaches the dialog's own accept(), where the boxes are
    // checked.
    QObject::connect(Ok, &QPushButton::clicked, D, &QDialog::accept);
    QObject::connect(Cancel, &QPushButton::clicked, D, &QDialog::reject);
}

// Runs a dialog modally with the editor told a modal dialog is up.
bool OcdExec(QDialog &D)
{
    // Lives until exec() has returned, so the editor is told for the whole time the dialog is up.
    TModalDialogScope modal;
    return D.exec() == QDialog::Accepted;
}

} // namespace

// ---------------------------------------------------------------------------
// The grid

TFormCopyOnGrid::TFormCopyOnGrid(TcmOperCopyOnGrid &Command, QWidget *Parent) : QDialog(Parent), FCommand(Command)
{
    setWindowTitle(OcdText("Копирование по сетке"));
    auto *main = new QVBoxLayout(this);
    auto *box = new QGroupBox(OcdText("Параметры"), this);
    auto *grid = new QGridLayout(box);
    // The boxes start from the values the command holds now.
    const TParamOtw &p = Command.ParOtw;
    ComboBox1 = new TOcdCountCombo(box, p.kolx);
    EditSx = OcdNumberBox(box, p.dx1);
    ComboBox2 = new TOcdCountCombo(box, p.koly);
    EditSy = OcdNumberBox(box, p.dx2);
    Editf = OcdNumberBox(box, p.fi);
    const std::pair<const char *, QWidget *> rows[] = {
        {"Количество копий по Х", ComboBox1}, {"Расстояние по Х", EditSx}, {"Количество копий по У", ComboBox2},
        {"Расстояние по У", EditSy},          {"Угол поворота фрагмента", Editf},
    };
    int r = 0;
    for (const auto &[caption, w] : rows) {
        auto *l = new QLabel(OcdText(caption), box);
        // The buddy gives the label its keyboard shortcut, and it is also how OcdFieldName finds
        // the caption for a message.
        l->setBuddy(w);
        grid->addWidget(l, r, 0);
        grid->addWidget(w, r, 1);
        ++r;
    }
    main->addWidget(box);
    OcdButtons(this, main, ButtonOk, ButtonCancel);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

bool TFormCopyOnGrid::Apply()
{
    // Everything is read into locals first, so a refused box leaves the command as it was.
    int kx = 0, ky = 0;
    double sx = 0, sy = 0, f = 0;
    // The chain stops at the first box that fails, so the focus stays there and one message is
    // shown. A count of 1 may be typed, although the list starts at 2.
    if (!OcdCount(ComboBox1->lineEdit(), kx, 1, OperMaxGridCount) || !OcdReal(EditSx, sx, -1e11, 1e11) ||
        !OcdCount(ComboBox2->lineEdit(), ky, 1, OperMaxGridCount) || !OcdReal(EditSy, sy, -1e11, 1e11) ||
        !OcdReal(Editf, f, -1e11, 1e11))
        return false;
    // Zero spacing would stack copies on one spot, but it does no harm with a single copy in that
    // direction: count 1 with spacing 0 passes, count 3 with spacing 0 is refused.
    if ((SameReal(sx, 0) && kx > 1) || (SameReal(sy, 0) && ky > 1)) {
        TDialogs2D::MsgDlg(OcdText("Tребуемое построение выполнить невозможно"));
        return OcdRefuse(SameReal(sx, 0) && kx > 1 ? EditSx : EditSy);
    }
    TParamOtw &p = FCommand.ParOtw;
    p.kolx = kx;
    p.koly = ky;
    p.dx1 = sx;
    p.dx2 = sy;
    p.fi = f;
    return true;
}

void TFormCopyOnGrid::accept()
{
    // The dialog stays open while a box is refused.
    if (Apply())
        QDialog::accept();
}

// ---------------------------------------------------------------------------
// The circle or arc

TFormCopyOnCircle::TFormCopyOnCircle(TcmOperCopyOnCircle &Command, const TOperCircleDialogData &Data,
                                     QWidget *Parent)
    : QDialog(Parent), FCommand(Command), FData(Data)
{
    setWindowTitle(OcdText(Data.IsArc ? "Копирование по дуге" : "Копирование по окружности"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Each run starts from no turn and the start of the circle.
    Command.AngleFragm = 0;
    Command.Fi = 0;
    auto *main = new QVBoxLayout(this);
    CheckBoxRotate = new QCheckBox(OcdText("Поворачивать каждую последующую копию"), this);
    CheckBoxRotate->setChecked(Command.Povorot);
    main->addWidget(CheckBoxRotate);
    // Builds one row of caption, number box and unit, and hands the box back through the
    // reference.
    auto angleRow = [&](const char *Caption, QLineEdit *&Box, QWidget *Owner, QLayout *Into) {
        auto *row = new QHBoxLayout;
        auto *l = new QLabel(OcdText(Caption), Owner);
        Box = OcdNumberBox(Owner, 0);
        l->setBuddy(Box);
        row->addWidget(l);
        row->addWidget(Box);
        row->addWidget(new QLabel(OcdText("градусов"), Owner));
        // Only a box layout has addLayout(), so the general layout pointer is cast first.
        if (auto *v = dynamic_cast<QBoxLayout *>(Into))
            v->addLayout(row);
    };
    angleRow("Начальный угол поворота фрагмента", NumEditStartAngle, this, main);
    CheckBoxPoOkr = new QCheckBox(
        OcdText(Data.IsArc ? "Копии размещать равномерно по дуге" : "Копии размещать равномерно по окружности"), this);
    // For an arc even placing starts switched off, whatever the last run left in the command.
    CheckBoxPoOkr->setChecked(!Data.IsArc && Command.Ravn);
    main->addWidget(CheckBoxPoOkr);
    auto *panel = new QVBoxLayout;
    angleRow("Начальный угол копирования", NumEditStartAngleCopy, this, panel);
    {
        auto *row = new QHBoxLayout;
        auto *l = new QLabel(OcdText("Количество копий"), this);
        NumEditCopyCount = new QLineEdit(this);
        NumEditCopyCount->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), NumEditCopyCount));
        NumEditCopyCount->setText(QString::number(Command.KsKopiFr));
        l->setBuddy(NumEditCopyCount);
        row->addWidget(l);
        row->addWidget(NumEditCopyCount);
        panel->addLayout(row);
    }
    CheckBoxPoObrazOkr = new QCheckBox(OcdText("Копии размещать равномерно по образующей окружности"), this);
    CheckBoxPoObrazOkr->setVisible(Data.IsArc);
    panel->addWidget(CheckBoxPoObrazOkr);
    main->addLayout(panel);
    InfoBox = new QGroupBox(OcdText("Для информации"), this);
    {
        auto *g = new QGridLayout(InfoBox);
        EditDN = new QLineEdit(FloatToStrTrim(Data.ArcStartDeg), InfoBox);
        EditDK = new QLineEdit(FloatToStrTrim(Data.ArcEndDeg), InfoBox);
        EditDN->setReadOnly(true);
        EditDK->setReadOnly(true);
        EditDN->setFocusPolicy(Qt::NoFocus);
        EditDK->setFocusPolicy(Qt::NoFocus);
        g->addWidget(new QLabel(OcdText("Начальный угол дуги"), InfoBox), 0, 0);
        g->addWidget(EditDN, 0, 1);
        g->addWidget(new QLabel(OcdText("Конечный угол дуги"), InfoBox), 1, 0);
        g->addWidget(EditDK, 1, 1);
    }
    InfoBox->setVisible(Data.IsArc);
    main->addWidget(InfoBox);
    OcdButtons(this, main, ButtonOk, ButtonCancel);
    // clicked is sent for the user's clicks and not for setChecked(), so the handlers do not set
    // each other off.
    connect(CheckBoxPoOkr, &QCheckBox::clicked, this, [this] { CheckBoxPoOkrClick(); });
    connect(CheckBoxPoObrazOkr, &QCheckBox::clicked, this, [this] { CheckBoxPoObrazOkrClick(); });
    // Called by hand for the same reason: the boxes must match the check box from the start.
    CheckBoxPoOkrClick();
}

void TFormCopyOnCircle::CheckBoxPoOkrClick()
{
    const bool on = CheckBoxPoOkr->isChecked();
    // Switching even placing on clears the other check box and puts the start angle back to the
    // start of the arc, or to 0 for a circle.
    if (on) {
        CheckBoxPoObrazOkr->setChecked(false);
        NumEditStartAngleCopy->setText(FloatToStrTrim(FData.IsArc ? FData.ArcStartDeg : 0));
    }
    // Start angle, count and the second check box apply to even placing, so they are closed to
    // input without it.
    NumEditStartAngleCopy->setEnabled(on);
    NumEditCopyCount->setEnabled(on);
    CheckBoxPoObrazOkr->setEnabled(on);
}

void TFormCopyOnCircle::CheckBoxPoObrazOkrClick()
{
    if (CheckBoxPoObrazOkr->isChecked())
        NumEditStartAngle->setText(QStringLiteral("0"));
}

bool TFormCopyOnCircle::Apply()
{
    double a = 0, fi = 0;
    int count = 0;
    // These boxes are read even while disabled, so they must hold valid numbers for manual placing
    // too.
    if (!OcdReal(NumEditStartAngle, a, -360, 360) || !OcdReal(NumEditStartAngleCopy, fi, -360, 360))
        return false;
    const QString ct = NumEditCopyCount->text().trimmed();
    double c = 0;
    // An empty count is replaced by text that is no number, so it is refused here, whereas the
    // grid dialog would read it as 2.
    if (!CheckNumberInput(ct.isEmpty() ? QStringLiteral("x") : ct, c, 2, OperMaxCopies, OcdFieldName(NumEditCopyCount)))
        return OcdRefuse(NumEditCopyCount);
    count = int(std::lround(c));
    // The start angle is turned into a point on the arc's circle and tested against the arc. For
    // an arc from 0 to 90 degrees, 45 passes and 180 is refused.
    if (FData.IsArc && CheckBoxPoOkr->isChecked()) {
        const double t = fi * std::numbers::pi / 180;
        const double r = PntDistance(FData.Arc.pl3, FData.Arc.pl1);
        const Pnt q{FData.Arc.XDC() + r * std::cos(t), FData.Arc.YDC() + r * std::sin(t)};
        if (!PntOnDuga(q, FData.Arc)) {
            TDialogs2D::MsgDlg(OcdText("Начальный угол копирования должен лежать на дуге"));
            return OcdRefuse(NumEditStartAngleCopy);
        }
    }
    FCommand.AngleFragm = a;
    FCommand.Fi = fi;
    FCommand.KsKopiFr = count;
    // Either check box asks for even placing. RavnDug, which spreads the copies over the sweep of
    // the arc instead of the full circle, needs an arc and the first check box.
    FCommand.Ravn = CheckBoxPoOkr->isChecked() || CheckBoxPoObrazOkr->isChecked();
    FCommand.RavnDug = FData.IsArc && CheckBoxPoOkr->isChecked();
    FCommand.Povorot = CheckBoxRotate->isChecked();
    return true;
}

void TFormCopyOnCircle::accept()
{
    if (Apply())
        QDialog::accept();
}

// ---------------------------------------------------------------------------

bool ShowCopyOnGridDialog(TcmOperCopyOnGrid &Command)
{
    // A replacement stands in for the whole dialog, checks included, so it has to fill the command
    // itself and return true to go on.
    if (OcdGridHook())
        return OcdGridHook()(Command);
    TFormCopyOnGrid f(Command);
    return OcdExec(f);
}

bool ShowCopyOnCircleDialog(TcmOperCopyOnCircle &Command, const TOperCircleDialogData &Data)
{
    if (OcdCircleHook())
        return OcdCircleHook()(Command, Data);
    // The constructor resets both angles in the command, so they are 0 even after a cancel.
    TFormCopyOnCircle f(Command, Data);
    return OcdExec(f);
}

void SetCopyOnGridDialog(std::function<bool(TcmOperCopyOnGrid &)> Show)
{
    // An empty function brings the built-in dialog back.
    OcdGridHook() = std::move(Show);
}

void SetCopyOnCircleDialog(std::function<bool(TcmOperCopyOnCircle &, const TOperCircleDialogData &)> Show)
{
    OcdCircleHook() = std::move(Show);
}
