/*
 * Runs the dialog in which the text of a dimension is put together: value, precision, surrounding
 * texts, quality and deviations. The presenter holds the state in its View; Sync writes the View
 * into the widgets and TakeBoxes reads the typed values back. Handlers that change the presenter
 * finish with Sync, and FSyncing keeps the signals raised by Sync from coming back as user input.
 * The event filter gives Enter and loss of focus their meaning, and done checks the boxes before
 * the dialog may close. The dimension itself is written by ShowRazmInputDialog, after an accepted
 * dialog.
 */
#include "draft2d/ui/Form81.h"

#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/ui/Form811.h"
#include "draft2d/ui/FormParRazm.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "platform/SysUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

constexpr int Form81HelpContext = 81;

// The pattern also lets unfinished input such as "-" or "1e" stand, so Form81ReadNumber has the
// last word on whether a box holds a number.
QLineEdit *Form81NumberBox(QWidget *Owner)
{
    auto *e = new QLineEdit(Owner);
    // Digits, a sign, one decimal separator (comma or point) and an
    // exponent: what is typed stays as typed, and a number that does not
    // read (1e999) is refused by name instead of losing its "e".
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[+-]?[0-9]*[.,]?[0-9]*([eE][+-]?[0-9]*)?")), e));
    return e;
}

// Comma and point both count as the separator, whatever the system's locale: "2,5" reads as 2.5.
// An infinite result is refused like text that is no number.
bool Form81ReadNumber(const QLineEdit *E, double &V)
{
    QString t = E->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return TryStrToFloat(t, V, InvariantFormatSettings()) && std::isfinite(V);
}

// Fifteen significant digits hide the binary rounding: 0.1 + 0.2 shows as 0.3, not as
// 0.30000000000000004.
QString Form81Number(double V)
{
    return QString::number(V, 'g', 15);
}

QSpinBox *Form81Spin(QWidget *Owner, int Min, int Max)
{
    auto *s = new QSpinBox(Owner);
    s->setRange(Min, Max);
    return s;
}

QToolButton *Form81Toggle(QWidget *Owner, const char *Text, const char *Hint)
{
    auto *b = new QToolButton(Owner);
    b->setText(TranslateText(Text));
    b->setToolTip(TranslateText(Hint));
    b->setCheckable(true);
    return b;
}

} // namespace

// The signals are connected before the first Sync, which therefore relies on FSyncing to keep its
// own changes out of the handlers.
TForm81::TForm81(bool EditCommand, QWidget *Parent) : QDialog(Parent), Presenter(EditCommand)
{
    setWindowTitle(TranslateText("Формирование размерной надписи"));
    setProperty("HelpContext", Form81HelpContext);
    NumZna = Form81NumberBox(this);
    NumZna->setToolTip(TranslateText("Значение"));
    ZnaGra = Form81Spin(this, 0, 359);
    ZnaMin = Form81Spin(this, 0, 59);
    ZnaSec = Form81Spin(this, 0, 59);
    EditTPered = new QLineEdit(this);
    EditTPered->setMaxLength(40);
    EditTPered->setToolTip(TranslateText("Текст перед размером"));
    EditTPosle = new QLineEdit(this);
    EditTPosle->setMaxLength(40);
    EditTPosle->setToolTip(TranslateText("Текст после размера"));
    EditTPod = new QLineEdit(this);
    EditTPod->setMaxLength(80);
    EditTPod->setToolTip(TranslateText("Текст под размером"));
    EditZvezda = new QLineEdit(this);
    EditZvezda->setMaxLength(4);
    EditZvezda->setToolTip(TranslateText("Звезда"));
    // Allows an optional minus and digits, a lone "-" included; whether the entry is acceptable is
    // decided by the presenter in LeaveStar.
    EditZvezda->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), this));
    CBTosLRaz = new QComboBox(this);
    // The position in the list is the precision handed to the presenter, so the items must stay in
    // this order. The same holds for the angular list below.
    CBTosLRaz->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    CBTosLRaz->setToolTip(TranslateText("Точность"));
    CBTosURaz = new QComboBox(this);
    CBTosURaz->addItems({TranslateText("град."), TranslateText("мин."), TranslateText("сек.")});
    CBTosURaz->setToolTip(TranslateText("Точность"));
    LabelKv = new QLabel(TranslateText("Квалитет"), this);
    EditKv = new QLineEdit(this);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(TranslateText("Выбрать..."));
    LabelVd = new QLabel(this);
    LabelNd = new QLabel(this);
    NumEditVd = Form81NumberBox(this);
    NumEditNd = Form81NumberBox(this);
    // Each part of an angular deviation carries its own sign, because a spin box has no -0: minus
    // 30 minutes is entered as 0 degrees and -30 minutes.
    VdGra = Form81Spin(this, -359, 359);
    VdMin = Form81Spin(this, -59, 59);
    VdSec = Form81Spin(this, -59, 59);
    NdGra = Form81Spin(this, -359, 359);
    NdMin = Form81Spin(this, -59, 59);
    NdSec = Form81Spin(this, -59, 59);
    SBDiam = Form81Toggle(this, "\u2300", "Размер со знаком диаметра");
    SBRezba = Form81Toggle(this, "M", "Резьбовой размер");
    SBPozDop = Form81Toggle(this, "\u2316", "Позиционный допуск");
    SBFaska = Form81Toggle(this, "\u00d745\u00b0", "Размер для фаски");
    SpeedButtonParR = new QToolButton(this);
    SpeedButtonParR->setText(QStringLiteral("..."));
    SpeedButtonParR->setToolTip(TranslateText("Параметры размеров"));
    CheckAvto = new QCheckBox(TranslateText("Авторазмещение"), this);
    CheckPolka = new QCheckBox(TranslateText("Полка"), this);
    ButtonOk = new QPushButton(TranslateText("ОК"), this);
    ButtonCancel = new QPushButton(TranslateText("Отмена"), this);

    auto *grid = new QGridLayout;
    int row = 0;
    // Puts the label in column 0 and the widgets from column 1 on, then moves to the next row; row
    // is shared with the lines placed by hand below.
    auto addRow = [&](const QString &Label, std::initializer_list<QWidget *> W) {
        if (!Label.isEmpty())
            grid->addWidget(new QLabel(Label, this), row, 0);
        int col = 1;
        for (QWidget *w : W)
            grid->addWidget(w, row, col++);
        ++row;
    };
    addRow(TranslateText("Значение"), {NumZna, ZnaGra, ZnaMin, ZnaSec});
    addRow(TranslateText("Точность"), {CBTosLRaz, CBTosURaz});
    addRow(TranslateText("Текст перед размером"), {EditTPered});
    addRow(TranslateText("Текст после размера"), {EditTPosle});
    addRow(TranslateText("Текст под размером"), {EditTPod});
    addRow(TranslateText("Звезда"), {EditZvezda});
    // Placed by hand because these labels are members that Sync hides or gives new captions. The
    // last widget of each line advances row.
    grid->addWidget(LabelKv, row, 0);
    grid->addWidget(EditKv, row, 1);
    grid->addWidget(SpeedButton1, row++, 2);
    grid->addWidget(LabelVd, row, 0);
    grid->addWidget(NumEditVd, row, 1);
    grid->addWidget(VdGra, row, 2);
    grid->addWidget(VdMin, row, 3);
    grid->addWidget(VdSec, row++, 4);
    grid->addWidget(LabelNd, row, 0);
    grid->addWidget(NumEditNd, row, 1);
    grid->addWidget(NdGra, row, 2);
    grid->addWidget(NdMin, row, 3);
    grid->addWidget(NdSec, row++, 4);
    auto *attrs = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(SBDiam), static_cast<QWidget *>(SBRezba),
                       static_cast<QWidget *>(SBPozDop), static_cast<QWidget *>(SBFaska),
                       static_cast<QWidget *>(SpeedButtonParR)})
        attrs->addWidget(w);
    attrs->addStretch();
    auto *checks = new QHBoxLayout;
    checks->addWidget(CheckAvto);
    checks->addWidget(CheckPolka);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(attrs);
    main->addLayout(checks);
    main->addLayout(buttons);

    // Tab goes down the form.
    QWidget *order[] = {NumZna, ZnaGra, ZnaMin, ZnaSec, CBTosLRaz, CBTosURaz, EditTPered, EditTPosle, EditTPod,
                        EditZvezda, EditKv, SpeedButton1, NumEditVd, VdGra, VdMin, VdSec, NumEditNd, NdGra, NdMin,
                        NdSec, SBDiam, SBRezba, SBPozDop, SBFaska, SpeedButtonParR, CheckAvto, CheckPolka, ButtonOk,
                        ButtonCancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The tab list doubles as the list of watched widgets: one left out of it would get neither
    // the Enter handling nor the checks on leaving a box.
    for (QWidget *w : order)
        w->installEventFilter(this);

    connect(ButtonOk, &QPushButton::clicked, this, &TForm81::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &TForm81::reject);
    // One handler for the four attribute buttons. The typed values are taken before the setter
    // runs, because the Sync after it fills the boxes from the View and would otherwise discard
    // them.
    auto attr = [this](QToolButton *B, void (TRazmInputPresenter::*Set)(bool)) {
        connect(B, &QToolButton::toggled, this, [this, Set](bool Down) {
            if (FSyncing)
                return;
            TakeBoxes();
            (Presenter.*Set)(Down);
            Sync();
        });
    };
    attr(SBDiam, &TRazmInputPresenter::SetDiam);
    attr(SBRezba, &TRazmInputPresenter::SetRezba);
    attr(SBFaska, &TRazmInputPresenter::SetFaska);
    attr(SBPozDop, &TRazmInputPresenter::SetPozDop);
    connect(CheckAvto, &QCheckBox::toggled, this, [this](bool On) {
        if (!FSyncing) {
            Presenter.SetAvto(On);
            Sync();
        }
    });
    connect(CheckPolka, &QCheckBox::toggled, this, [this](bool On) {
        if (!FSyncing) {
            Presenter.SetPolka(On);
            Sync();
        }
    });
    // The index is -1 when the list has no current item, which is no precision.
    connect(CBTosLRaz, &QComboBox::currentIndexChanged, this, [this](int I) {
        if (!FSyncing && I >= 0) {
            Presenter.SetLinPrecision(I);
            Sync();
        }
    });
    connect(CBTosURaz, &QComboBox::currentIndexChanged, this, [this](int I) {
        if (!FSyncing && I >= 0) {
            Presenter.SetAngPrecision(I);
            Sync();
        }
    });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ChooseQuality(); });
    connect(SpeedButtonParR, &QToolButton::clicked, this, [this] {
        if (!Presenter.EditCommand())
            ShowParRazmDialog(false);
    });
    // The parameter dialog is not available while an existing dimension is edited; the click
    // handler above tests the same condition.
    SpeedButtonParR->setEnabled(!EditCommand);

    // Sync and the choice of focus both read the View, so the presenter has to be opened first.
    Presenter.Open();
    Sync();
    if (Presenter.View.Focus == TRazmInputView::fcDegrees)
        ZnaGra->setFocus();
    else if (Presenter.View.Focus == TRazmInputView::fcValue)
        NumZna->setFocus();
}

// Setting a widget raises the same signals as a user's click, and hiding the focused one sends a
// FocusOut. FSyncing must stay set until the last widget is filled, or those handlers would change
// the presenter halfway through.
void TForm81::Sync()
{
    FSyncing = true;
    const TRazmInputView &v = Presenter.View;
    // The two precisions are read from the drawing's dimension parameters, not from the View.
    const Tparraz &st = DraftState().ParRazmer;
    NumZna->setVisible(v.ValueVisible);
    // A value typed that does not read stays as typed, for Enter and "ОК" to
    // refuse by name, instead of the last good value put back unseen when
    // the box is left.
    double typed;
    if (v.ValueVisible && (NumZna->text().trimmed().isEmpty() || Form81ReadNumber(NumZna, typed)))
        NumZna->setText(Form81Number(v.Value));
    ZnaGra->setVisible(v.AngleVisible);
    ZnaMin->setVisible(v.AngleVisible && v.MinVisible);
    ZnaSec->setVisible(v.AngleVisible && v.SecVisible);
    ZnaGra->setValue(int(v.Angle.Deg));
    ZnaMin->setValue(int(v.Angle.Min));
    ZnaSec->setValue(int(v.Angle.Sec));
    CBTosLRaz->setVisible(v.LinPrecisionVisible);
    CBTosURaz->setVisible(v.AngPrecisionVisible);
    // A stored precision beyond the list shows as its last item: 5 selects "3". Without the limit
    // the list would have no selection.
    CBTosLRaz->setCurrentIndex(std::min<int>(st.toslraz, 3));
    CBTosURaz->setCurrentIndex(std::min<int>(st.tosuraz, 2));
    EditTPered->setText(v.Before);
    EditTPosle->setText(v.After);
    EditTPod->setText(v.Under);
    EditZvezda->setText(v.Star);
    LabelKv->setVisible(v.QualityVisible);
    EditKv->setVisible(v.QualityVisible);
    EditKv->setText(v.Quality);
    SpeedButton1->setVisible(v.ChooseVisible);
    SpeedButton1->setEnabled(v.ChooseEnabled);
    LabelVd->setVisible(v.UpperVisible);
    NumEditVd->setVisible(v.UpperVisible);
    LabelVd->setText(v.UpperCaption);
    NumEditVd->setText(Form81Number(v.Upper));
    LabelNd->setVisible(v.LowerVisible);
    NumEditNd->setVisible(v.LowerVisible);
    LabelNd->setText(v.LowerCaption);
    NumEditNd->setText(Form81Number(v.Lower));
    for (QLineEdit *e : {NumEditVd, NumEditNd}) {
        // Read-only boxes still let their text be selected and copied, but Qt does not grey them
        // by itself, so the colour is set here. TakeBoxes and done look at the same flag to pass
        // these boxes over.
        e->setReadOnly(v.DeviationsReadOnly);
        QPalette p = e->palette();
        p.setColor(QPalette::Text, v.DeviationsReadOnly ? palette().color(QPalette::Disabled, QPalette::Text)
                                                       : palette().color(QPalette::Active, QPalette::Text));
        e->setPalette(p);
    }
    for (QSpinBox *s : {VdGra, VdMin, VdSec, NdGra, NdMin, NdSec})
        s->setVisible(v.AngleDeviationsVisible);
    VdGra->setValue(int(v.AngleUpper.Deg));
    VdMin->setValue(int(v.AngleUpper.Min));
    VdSec->setValue(int(v.AngleUpper.Sec));
    NdGra->setValue(int(v.AngleLower.Deg));
    NdMin->setValue(int(v.AngleLower.Min));
    NdSec->setValue(int(v.AngleLower.Sec));
    SBDiam->setChecked(v.DiamDown);
    SBRezba->setChecked(v.RezbaDown);
    SBFaska->setChecked(v.FaskaDown);
    SBPozDop->setChecked(v.PozDown);
    SBDiam->setEnabled(v.DiamEnabled);
    SBRezba->setEnabled(v.RezbaEnabled);
    SBFaska->setEnabled(v.FaskaEnabled);
    CheckAvto->setChecked(v.AvtoChecked);
    CheckAvto->setEnabled(v.AvtoEnabled);
    CheckPolka->setChecked(v.PolkaChecked);
    FSyncing = false;
}

// Brings the View up to date with what has been typed. A number that does not read leaves the
// former value in place without a message; refusing it is up to the callers. The star is not taken
// here, as it goes through LeaveStar.
void TForm81::TakeBoxes()
{
    TRazmInputView &v = Presenter.View;
    double x = 0;
    if (v.ValueVisible && Form81ReadNumber(NumZna, x))
        v.Value = x;
    v.Quality = EditKv->text();
    // A deviation shown for information must not be handed back as if it had been typed, hence the
    // test for read-only.
    if (v.UpperVisible && !NumEditVd->isReadOnly() && Form81ReadNumber(NumEditVd, x))
        Presenter.LeaveUpper(x);
    if (v.LowerVisible && !NumEditNd->isReadOnly() && Form81ReadNumber(NumEditNd, x))
        Presenter.LeaveLower(x);
    v.Before = EditTPered->text();
    v.After = EditTPosle->text();
    v.Under = EditTPod->text();
    // Minutes and seconds hidden by the chosen precision keep the View's values instead of what
    // their boxes happen to hold. isVisible is also false while the whole dialog is hidden, so
    // this has to run before it closes.
    v.Angle = {double(ZnaGra->value()), double(ZnaMin->isVisible() ? ZnaMin->value() : v.Angle.Min),
               double(ZnaSec->isVisible() ? ZnaSec->value() : v.Angle.Sec)};
    v.AngleUpper = {double(VdGra->value()), double(VdMin->value()), double(VdSec->value())};
    v.AngleLower = {double(NdGra->value()), double(NdMin->value()), double(NdSec->value())};
}

// Returns false after a refused entry, with the box emptied and focused again, so that the caller
// can stop.
bool TForm81::LeaveStar()
{
    QString error;
    if (Presenter.LeaveStar(EditZvezda->text(), error))
        return true;
    // Emptied before the message appears: when the message takes the focus away, the FocusOut
    // branch then finds no text and does not report the same error twice.
    EditZvezda->clear();
    TDialogs::ErrBox(error);
    EditZvezda->setFocus();
    return false;
}

// The presenter checks the typed size first and returns the one to look up; an unusable size gets
// a message and no fits dialog.
void TForm81::ChooseQuality()
{
    QString size, error;
    if (!Presenter.ChooseQuality(NumZna->text(), size, error)) {
        TDialogs::ErrBox(error);
        NumZna->setFocus();
        return;
    }
    // What was typed so far must be in the View before QualityChosen and Sync, or Sync would put
    // the old values back.
    TakeBoxes();
    QString field;
    if (ShowFitsDialog(size, field, this)) {
        Presenter.QualityChosen(field);
        Sync();
    }
}

// Moves on the way Tab does, but also passes over read-only line edits, which Tab would stop at.
// The focus chain is a ring, so when no other widget qualifies the walk ends at From and the focus
// stays there.
void TForm81::FocusNext(QWidget *From)
{
    QWidget *w = From->nextInFocusChain();
    while (w && w != From) {
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !(edit && edit->isReadOnly()))
            break;
        w = w->nextInFocusChain();
    }
    if (w)
        w->setFocus(Qt::TabFocusReason);
}

bool TForm81::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *w = qobject_cast<QWidget *>(Watched);
    if (Event->type() == QEvent::KeyPress && w) {
        auto *k = static_cast<QKeyEvent *>(Event);
        const bool angleBox = qobject_cast<QSpinBox *>(w) != nullptr;
        // The degree, minute and second boxes hold whole numbers, so separators are swallowed
        // before they reach the box.
        if (angleBox && (k->text() == QLatin1String(".") || k->text() == QLatin1String(",")))
            return true;
        // Enter in an input moves to the next one. Buttons and check boxes are excepted and keep
        // their usual key handling.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !qobject_cast<QPushButton *>(w) &&
            !qobject_cast<QToolButton *>(w) && !qobject_cast<QCheckBox *>(w)) {
            auto *edit = qobject_cast<QLineEdit *>(w);
            double x;
            // Number boxes are recognised by their validator. The star box has one too but follows
            // its own rules, so it is left to LeaveStar.
            if (edit && edit->validator() && edit != EditZvezda && !Form81ReadNumber(edit, x)) {
                TDialogs::ErrBox(TranslateText("Ошибка при вводе числа"));
                return true;
            }
            if (w == EditZvezda && !LeaveStar())
                return true;
            // ApplyQualityInput works on the View, so the boxes are read first; the Sync after it
            // shows the outcome.
            TakeBoxes();
            if (w == EditKv || w == NumZna) {
                Presenter.ApplyQualityInput();
                Sync();
            }
            FocusNext(w);
            // The key is consumed here, otherwise the dialog would take Enter as a press of its
            // default button and close.
            return true;
        }
    }
    // A FocusOut caused by Sync hiding a box is not the user leaving it.
    if (Event->type() == QEvent::FocusOut && w && !FSyncing) {
        if (w == EditZvezda && !EditZvezda->text().isEmpty()) {
            QString error;
            if (!Presenter.LeaveStar(EditZvezda->text(), error)) {
                // The box is emptied and takes the focus back once the
                // message is shown.
                EditZvezda->clear();
                // Queued so that the current change of focus ends first; setting the focus back at
                // once would be overridden as it moves on. error is captured by value because the
                // local one is gone by then.
                QMetaObject::invokeMethod(this, [this, error] {
                    TDialogs::ErrBox(error);
                    EditZvezda->setFocus();
                }, Qt::QueuedConnection);
            }
        } else if (w == EditZvezda) {
            // An emptied star box is reported as well, so that the presenter does not keep the
            // star entered earlier.
            QString error;
            Presenter.LeaveStar(QString(), error);
        } else if (w == EditKv || w == NumZna) {
            // Leaving a box shows no message for an unreadable number: TakeBoxes passes it over,
            // Sync lets the text stand, and Enter or done refuses it.
            TakeBoxes();
            Presenter.ApplyQualityInput();
            Sync();
        } else if (w == NumEditVd || w == NumEditNd) {
            // Without a Sync the text stays as typed: "0,10" is not rewritten as 0.1 until the
            // next one.
            TakeBoxes();
        }
    }
    // The event is passed on, so the widget still does its own work on losing the focus.
    return QDialog::eventFilter(Watched, Event);
}

// Accepting, cancelling and Esc all end up here, and returning early keeps the dialog open.
// Cancelling skips the checks, but the boxes are still read and the presenter closed.
void TForm81::done(int Result)
{
    if (Result == QDialog::Accepted && !EditZvezda->text().isEmpty() && !LeaveStar())
        return;
    if (Result == QDialog::Accepted) {
        // A box that does not read as a finite number keeps the dialog, as
        // Enter in it does, rather than keeping the old value unseen.
        const TRazmInputView &v = Presenter.View;
        // Each box is paired with whether it is in use. A hidden or read-only one is not checked,
        // since the user could not correct it and the dialog could not be accepted.
        const std::pair<QLineEdit *, bool> boxes[] = {
            {NumZna, v.ValueVisible},
            {NumEditVd, v.UpperVisible && !NumEditVd->isReadOnly()},
            {NumEditNd, v.LowerVisible && !NumEditNd->isReadOnly()}};
        for (const auto &[box, used] : boxes) {
            double x;
            if (used && !Form81ReadNumber(box, x)) {
                TDialogs::ErrBox(TranslateText("Ошибка при вводе числа"));
                box->setFocus();
                box->selectAll();
                return;
            }
        }
    }
    // Read while the dialog is still on the screen: QDialog::done hides it, and TakeBoxes decides
    // by isVisible whether minutes and seconds count.
    TakeBoxes();
    Presenter.Close();
    QDialog::done(Result);
}

// E is changed just when the dialog was accepted. The presenter is part of the dialog, so its
// result has to be applied before f goes out of scope.
bool ShowRazmInputDialog(TRazmer &E, bool EditCommand, QWidget *Parent)
{
    TForm81 f(EditCommand, Parent);
    const bool ok = f.exec() == QDialog::Accepted;
    f.hide();
    if (ok)
        ApplyRazmInput(f.Presenter, E);
    return ok;
}
