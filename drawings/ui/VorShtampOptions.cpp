/*
 * Two modal dialogs edit one title block that belongs to the caller. Each constructor copies the
 * stored fields into its controls, and each done copies them back only for an accepted result, so
 * cancelling has nothing to undo. The title block is kept by plain pointer and must outlive the
 * dialog. Both Execute functions build the dialog on the stack, so its controls are gone when they
 * return and the results are found in the title block alone.
 */
#include "drawings/ui/VorShtampOptions.h"

#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/ui/MessageDialogs.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorDecimalKeys.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace drawings;

namespace {

// Returned by value, so that each constructor can keep the buttons in its own fields and put the
// row at the bottom of its own layout.
struct TShtDialogButtons
{
    QPushButton *OK, *Cancel, *Help;
    QHBoxLayout *Layout;
};

// The clicks go to accept and reject, and QDialog passes both on to the virtual done, which is
// where the dialogs store their values.
TShtDialogButtons ShtMakeButtons(QDialog *Dlg)
{
    TShtDialogButtons r{};
    r.OK = new QPushButton(QStringLiteral("ОК"), Dlg);
    r.Cancel = new QPushButton(QStringLiteral("Отмена"), Dlg);
    r.Help = new QPushButton(QStringLiteral("Справка"), Dlg);
    r.Help->setEnabled(false);   // the program has no help viewer
    r.OK->setDefault(true);
    // Without auto-default, Enter pressed while this button has the focus goes to the default
    // button "ОК"; the space bar still presses "Отмена".
    r.Cancel->setAutoDefault(false);
    QObject::connect(r.OK, &QPushButton::clicked, Dlg, &QDialog::accept);
    QObject::connect(r.Cancel, &QPushButton::clicked, Dlg, &QDialog::reject);
    // The row has no parent yet. The caller has to add it to its root layout, which then owns it.
    r.Layout = new QHBoxLayout;
    r.Layout->addStretch(1);
    r.Layout->addWidget(r.OK);
    r.Layout->addWidget(r.Cancel);
    r.Layout->addWidget(r.Help);
    return r;
}

// The button is only checkable; that one of several stays down is up to the QButtonGroup the
// caller puts it in.
QToolButton *ShtPictureButton(const QString &Name, const QString &Picture, QWidget *Parent)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setCheckable(true);
    b->setIcon(QIcon(QPixmap(Picture)));   // a missing picture leaves an empty glyph
    b->setIconSize(QSize(32, 32));
    return b;
}

// A coordinate typed in the user's locale; what is not a number keeps Value.
void ShtReadCoordinate(const QLineEdit *Edit, double &Value)
{
    // Parsed into a local first, so whatever a failed call leaves there never reaches Value.
    double v = 0;
    if (TryStrToFloat(Edit->text(), v, FormatSettings))
        Value = v;
}

} // namespace

// ===========================================================================
// TFormShtampOptions

TFormShtampOptions::TFormShtampOptions(TCrDrawingShtamp &AShtamp, QWidget *AParent)
    : TForm(AParent), FShtamp(&AShtamp)
{
    setObjectName(QStringLiteral("FormShtampOptions"));
    setWindowTitle(QStringLiteral("Настройка штампа"));

    auto *formatLabel = new QLabel(QStringLiteral("Формат"), this);
    // The position in this list is the number kept in MashFormat: index 3 is "А3". Reordering the
    // items or inserting one before the end would change the meaning of numbers already stored.
    ComboBoxFormat = new QComboBox(this);
    ComboBoxFormat->setObjectName(QStringLiteral("ComboBoxFormat"));
    // The letter is the Cyrillic А.
    ComboBoxFormat->addItems({QStringLiteral("А0"), QStringLiteral("А1"), QStringLiteral("А2"), QStringLiteral("А3"),
                              QStringLiteral("А4")});
    formatLabel->setBuddy(ComboBoxFormat);
    auto *kratnLabel = new QLabel(QStringLiteral("Кратность"), this);
    SpinEditKratn = new QSpinBox(this);
    SpinEditKratn->setObjectName(QStringLiteral("SpinEditKratn"));
    SpinEditKratn->setRange(1, 9);
    // Arrows only: the number is never typed.
    if (auto *edit = SpinEditKratn->findChild<QLineEdit *>())
        edit->setReadOnly(true);
    kratnLabel->setBuddy(SpinEditKratn);

    auto *orient = new QGroupBox(QStringLiteral("Ориентация"), this);
    auto *orientRow = new QHBoxLayout(orient);
    SpeedButtonOrientG = ShtPictureButton(QStringLiteral("SpeedButtonOrientG"),
                                           QStringLiteral(":/DrawingsUI/ShtampOrientG.png"), orient);
    SpeedButtonOrientV = ShtPictureButton(QStringLiteral("SpeedButtonOrientV"),
                                           QStringLiteral(":/DrawingsUI/ShtampOrientV.png"), orient);
    // In an exclusive group, checking one button releases the other, and a click on the checked
    // one does not release it. One of the two is therefore down once the constructor has checked
    // its choice, and done can read SpeedButtonOrientG alone.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(SpeedButtonOrientG);
    group->addButton(SpeedButtonOrientV);
    orientRow->addWidget(SpeedButtonOrientG);
    orientRow->addWidget(SpeedButtonOrientV);
    orientRow->addStretch(1);

    const TShtDialogButtons buttons = ShtMakeButtons(this);
    ButtonOK = buttons.OK;
    ButtonCancel = buttons.Cancel;
    ButtonHelp = buttons.Help;

    auto *grid = new QGridLayout;
    grid->addWidget(formatLabel, 0, 0);
    grid->addWidget(ComboBoxFormat, 0, 1);
    grid->addWidget(kratnLabel, 1, 0);
    grid->addWidget(SpinEditKratn, 1, 1);
    auto *root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addWidget(orient);
    root->addLayout(buttons.Layout);

    // Each call puts its second widget after its first, so the pairs are chained from top to
    // bottom and a new control has to be linked in at its place. The help button is left out
    // because a disabled button takes no focus.
    setTabOrder(ComboBoxFormat, SpinEditKratn);
    setTabOrder(SpinEditKratn, SpeedButtonOrientG);
    setTabOrder(SpeedButtonOrientG, SpeedButtonOrientV);
    setTabOrder(SpeedButtonOrientV, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    // A stored format outside the list selects nothing: with five items, 0 to 4 are shown and 5
    // gives -1. That -1 is what done tests before it writes the format.
    ComboBoxFormat->setCurrentIndex(FShtamp->MashFormat >= 0 && FShtamp->MashFormat < ComboBoxFormat->count()
                                        ? FShtamp->MashFormat
                                        : -1);
    // QSpinBox clamps to its range of 1 to 9, so a stored 0 is shown as 1 and a stored 12 as 9,
    // and "ОК" writes the shown number back.
    SpinEditKratn->setValue(FShtamp->MashKratn);
    (FShtamp->MashOrientHoriz ? SpeedButtonOrientG : SpeedButtonOrientV)->setChecked(true);
}

// Blocks until the dialog is closed. done has run by the time exec returns, so on true Shtamp
// already holds the new values.
bool TFormShtampOptions::Execute(TCrDrawingShtamp &Shtamp, QWidget *Parent)
{
    TFormShtampOptions dlg(Shtamp, Parent ? Parent : ActiveDialogParent());
    return dlg.exec() == QDialog::Accepted;
}

// Buttons, Escape and the window's close box all end here with their result code, which makes it
// the one place to store values. They are stored before the inherited done closes the dialog.
void TFormShtampOptions::done(int Result)
{
    if (Result == QDialog::Accepted) {
        // A format the list does not hold stays as it was.
        if (ComboBoxFormat->currentIndex() >= 0)
            FShtamp->MashFormat = ComboBoxFormat->currentIndex();
        FShtamp->MashKratn = SpinEditKratn->value();
        FShtamp->MashOrientHoriz = SpeedButtonOrientG->isChecked();
    }
    TForm::done(Result);
}

// ===========================================================================
// TFormUserShtamp

TFormUserShtamp::TFormUserShtamp(TCrDrawingShtamp &AShtamp, QWidget *AParent) : TForm(AParent), FShtamp(&AShtamp)
{
    setObjectName(QStringLiteral("FormUserShtamp"));
    setWindowTitle(QStringLiteral("Настройка пользовательского формата"));

    auto *fileGroup = new QGroupBox(QStringLiteral("Имя фрагмента штампа"), this);
    auto *fileRow = new QHBoxLayout(fileGroup);
    FilenameEdit = new QLineEdit(fileGroup);
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    ButtonFile = new QToolButton(fileGroup);
    ButtonFile->setText(QStringLiteral("..."));
    fileRow->addWidget(FilenameEdit, 1);
    fileRow->addWidget(ButtonFile);
    connect(ButtonFile, &QToolButton::clicked, this, [this] { ChooseFile(); });

    ShtampWriteToGab = new QCheckBox(QStringLiteral("Вписать чертеж в рамку"), this);

    auto *zone = new QGroupBox(QStringLiteral("Зона изображения"), this);
    auto *zoneGrid = new QGridLayout(zone);
    ImageZone = new QLabel(zone);
    ImageZone->setPixmap(QPixmap(QStringLiteral(":/DrawingsUI/UserShtampZone.png")));
    auto *corner2 = new QLabel(QStringLiteral("X2, Y2"), zone);
    auto *corner1 = new QLabel(QStringLiteral("X1, Y1"), zone);
    auto *note = new QLabel(QStringLiteral("(0, 0) - Базовая точка фрагмента"), zone);
    // Takes the field by reference to the pointer, so that creating the edit also sets the member
    // (EditX1 and so on) that the rest of the class uses.
    const auto coordinate = [zone](QLineEdit *&Edit, const char *Name) {
        Edit = new QLineEdit(zone);
        Edit->setObjectName(QString::fromLatin1(Name));
        // Whole millimetres: digits only, no mark and no sign.
        InstallDecimalKeyFilter(Edit, false);
        return Edit;
    };
    auto *coords = new QGridLayout;
    // Each entry ties a caption and an object name to the address of the member that receives the
    // edit; its index is also the grid row. Both texts go through fromLatin1, so they must stay
    // Latin.
    const struct { const char *Caption, *Name; QLineEdit **Edit; } edits[] = {
        {"X1", "EditX1", &EditX1}, {"Y1", "EditY1", &EditY1}, {"X2", "EditX2", &EditX2}, {"Y2", "EditY2", &EditY2}};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QString::fromLatin1(edits[i].Caption), zone);
        QLineEdit *edit = coordinate(*edits[i].Edit, edits[i].Name);
        label->setBuddy(edit);
        coords->addWidget(label, i, 0);
        coords->addWidget(edit, i, 1);
    }
    // The captions stand where the corners are on the picture: X2, Y2 above it at the right, X1,
    // Y1 below it at the left.
    zoneGrid->addWidget(corner2, 0, 0, Qt::AlignRight);
    zoneGrid->addWidget(ImageZone, 1, 0);
    zoneGrid->addWidget(corner1, 2, 0, Qt::AlignLeft);
    zoneGrid->addLayout(coords, 1, 1);
    zoneGrid->addWidget(note, 3, 0, 1, 2);

    const TShtDialogButtons buttons = ShtMakeButtons(this);
    ButtonOK = buttons.OK;
    ButtonCancel = buttons.Cancel;
    ButtonHelp = buttons.Help;

    auto *root = new QVBoxLayout(this);
    root->addWidget(fileGroup);
    root->addWidget(ShtampWriteToGab);
    root->addWidget(zone);
    root->addLayout(buttons.Layout);

    setTabOrder(FilenameEdit, ButtonFile);
    setTabOrder(ButtonFile, ShtampWriteToGab);
    setTabOrder(ShtampWriteToGab, EditX1);
    setTabOrder(EditX1, EditY1);
    setTabOrder(EditY1, EditX2);
    setTabOrder(EditX2, EditY2);
    setTabOrder(EditY2, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    FilenameEdit->setText(FShtamp->UserFileName);
    ShtampWriteToGab->setChecked(FShtamp->WriteToGabarits);
    EditX1->setText(FloatToStrTrim(FShtamp->Gab1X));
    EditY1->setText(FloatToStrTrim(FShtamp->Gab1Y));
    EditX2->setText(FloatToStrTrim(FShtamp->Gab2X));
    EditY2->setText(FloatToStrTrim(FShtamp->Gab2Y));
}

void TFormUserShtamp::Execute(TCrDrawingShtamp &Shtamp, QWidget *Parent, const std::function<void()> &AfterClose)
{
    {
        // The inner block destroys the dialog before AfterClose is called, so the callback runs
        // with the title block final and the window gone.
        TFormUserShtamp dlg(Shtamp, Parent ? Parent : ActiveDialogParent());
        dlg.exec();
    }
    // Calling an empty std::function throws, and empty is the default argument.
    if (AfterClose)
        AfterClose();
}

// The chosen name goes only into FilenameEdit; the title block gets it in done, so "Отмена" drops
// it too.
void TFormUserShtamp::ChooseFile()
{
    // This runs from a button click, and an exception must not travel up through Qt's event loop,
    // so it is shown as a message here.
    try {
        QString name = FilenameEdit->text();
        if (OpenFileDialog(OFRW, name, false) && !name.isEmpty())
            FilenameEdit->setText(name);
    } catch (const Exception &E) {
        TDialogs::ErrBox(E.Message());
    }
}

void TFormUserShtamp::done(int Result)
{
    if (Result == QDialog::Accepted) {
        FShtamp->WriteToGabarits = ShtampWriteToGab->isChecked();
        FShtamp->UserFileName = FilenameEdit->text();
        // Each coordinate is read on its own. With Gab1X 10 and Gab2X 200, "25" in EditX1 and text
        // that does not parse in EditX2 give 25 and 200: the bad field keeps its old number and
        // does not hold back the others or the closing.
        ShtReadCoordinate(EditX1, FShtamp->Gab1X);
        ShtReadCoordinate(EditY1, FShtamp->Gab1Y);
        ShtReadCoordinate(EditX2, FShtamp->Gab2X);
        ShtReadCoordinate(EditY2, FShtamp->Gab2Y);
    }
    TForm::done(Result);
}
