/*
 * Lets the user pick the base from which hole dimensions are set out: one of twelve picture
 * buttons, one of three kinds of basing and a numeric value. The constructor fills the controls
 * from the caller's parameter set, and done writes them back only on OK, so Cancel leaves the set
 * as it was. Button ids double as enum values throughout, and Nomer carries the picked picture
 * between a click and the store.
 */
#include "drawings/ui/VorSelectBase.h"

#include "core/Localization.h"
#include "core/ui/MessageDialogs.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorDecimalKeys.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace drawings;

// Keeps a pointer to AData, not a copy, so the set must outlive the dialog.
TFormSelectBase::TFormSelectBase(TCreateDrawingsParamsDrawing &AData, QWidget *AParent)
    : TForm(AParent), FData(&AData)
{
    setObjectName(QStringLiteral("FormSelectBase"));
    setWindowTitle(QStringLiteral("Выбор базы"));

    LabelTitle = new QLabel(QStringLiteral("Задайте базу для простановки размеров до отверстий"), this);

    // The eight corners of the panel's box in two rows, the four corners of
    // the drawn view in a third.
    auto *pictures = new QGridLayout;
    FBases = new QButtonGroup(this);
    FBases->setExclusive(true);
    // The tag is at once the TBaseType value, the button id and the grid place: tag 6 goes to row
    // 1, column 2 and is named SpeedButton7. Reordering the enum would change which picture stands
    // for which base.
    for (int tag = 0; tag < int(SpeedButtons.size()); ++tag) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(tag + 1));
        b->setCheckable(true);
        b->setAutoRaise(false);
        QPixmap glyph;
        LoadBaseType(glyph, TBaseType(tag));
        b->setIcon(QIcon(glyph));
        b->setIconSize(QSize(64, 64));
        FBases->addButton(b, tag);
        pictures->addWidget(b, tag / 4, tag % 4);
        SpeedButtons[size_t(tag)] = b;
    }
    // idClicked comes only from user clicks, not from setChecked, so the constructor has to set
    // Nomer itself below.
    connect(FBases, &QButtonGroup::idClicked, this, [this](int Tag) { Nomer = Tag; });

    RadioGroupBaseType = new QGroupBox(QStringLiteral("Базирование"), this);
    auto *kinds = new QVBoxLayout(RadioGroupBaseType);
    FKinds = new QButtonGroup(this);
    // The order must match TSymmetrBaseType, since the index becomes the radio id and StoreValues
    // casts it back.
    const char *captions[] = {"общая база", "симметричное", "от центра"};
    for (int i = 0; i < 3; ++i) {
        RadioBaseType[size_t(i)] = new QRadioButton(QString::fromUtf8(captions[i]), RadioGroupBaseType);
        FKinds->addButton(RadioBaseType[size_t(i)], i);
        kinds->addWidget(RadioBaseType[size_t(i)]);
    }
    // A switch toggles one button off and another on; reacting only to the second gives one update
    // per switch.
    connect(FKinds, &QButtonGroup::idToggled, this, [this](int, bool On) {
        if (On)
            UpdateEnabled();
    });
    LabelBase = new QLabel(QStringLiteral("База"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    LabelBase->setBuddy(Edit1);
    InstallDecimalKeyFilter(Edit1);
    auto *value = new QHBoxLayout;
    value->addWidget(LabelBase);
    value->addWidget(Edit1);
    value->addStretch(1);

    ButtonOK = new QPushButton(QStringLiteral("ОК"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonHelp = new QPushButton(QStringLiteral("Справка"), this);
    ButtonHelp->setEnabled(false);   // the program has no help viewer
    ButtonOK->setDefault(true);
    // Enter keeps meaning OK even while this button has the focus.
    ButtonCancel->setAutoDefault(false);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonHelp);

    auto *root = new QVBoxLayout(this);
    root->addWidget(LabelTitle);
    root->addLayout(pictures);
    root->addWidget(RadioGroupBaseType);
    root->addLayout(value);
    root->addLayout(buttons);

    // Links each control to the one before it. The disabled help button is left out.
    QWidget *prev = SpeedButtons[0];
    for (QWidget *w : std::initializer_list<QWidget *>{
             SpeedButtons[1], SpeedButtons[2], SpeedButtons[3], SpeedButtons[4], SpeedButtons[5], SpeedButtons[6],
             SpeedButtons[7], SpeedButtons[8], SpeedButtons[9], SpeedButtons[10], SpeedButtons[11], RadioBaseType[0],
             RadioBaseType[1], RadioBaseType[2], Edit1, ButtonOK, ButtonCancel}) {
        setTabOrder(prev, w);
        prev = w;
    }

    // The set's values.
    const int base = int(FData->CurrentBase);
    // A base outside the range checks no button, but Nomer still takes it, so OK without a click
    // writes the same value back.
    if (base >= 0 && base < int(SpeedButtons.size()))
        SpeedButtons[size_t(base)]->setChecked(true);
    Nomer = base;
    const int kind = int(FData->SymmetrBaseType);
    // An unknown kind falls back to the first button, so OK then stores 0 in its place. Checking a
    // button runs UpdateEnabled, which needs LabelBase and Edit1 to exist already.
    RadioBaseType[size_t(kind >= 0 && kind < 3 ? kind : 0)]->setChecked(true);
    Edit1->setText(FloatToStrTrim(FData->SymmetrBaseValue));
    UpdateEnabled();
}

bool TFormSelectBase::Execute(TCreateDrawingsParamsDrawing &Data, QWidget *Parent)
{
    TFormSelectBase dlg(Data, Parent ? Parent : ActiveDialogParent());
    return dlg.exec() == QDialog::Accepted;
}

// Resource names count from 1, so base 0 loads DrawingBase1. A missing picture leaves Glyph null
// and the button without an icon, while one that exists but cannot be read throws, which stops the
// dialog from being built.
void TFormSelectBase::LoadBaseType(QPixmap &Glyph, TBaseType CurrentBase)
{
    Glyph = QPixmap();
    const QString name = QStringLiteral(":/DrawingBase/DrawingBase%1").arg(int(CurrentBase) + 1);
    if (!QFile::exists(name))
        return;
    if (!Glyph.load(name))
        throw Exception(QStringLiteral("Рисунок базы %1 не читается").arg(int(CurrentBase) + 1));
}

int TFormSelectBase::BaseTypeIndex() const
{
    // checkedId is -1 when no button is checked.
    const int id = FKinds->checkedId();
    return id < 0 ? 0 : id;
}

void TFormSelectBase::UpdateEnabled()
{
    // The value can be edited only for sbtValue; for the other kinds its text stays in the
    // disabled field and is still stored on OK.
    const bool symmetric = BaseTypeIndex() == int(sbtValue);
    LabelBase->setEnabled(symmetric);
    Edit1->setEnabled(symmetric);
}

void TFormSelectBase::StoreValues()
{
    FData->CurrentBase = TBaseType(Nomer);
    FData->SymmetrBaseType = TSymmetrBaseType(BaseTypeIndex());
    double v = 0;
    // Text that is not a number stores 0, not the previous value.
    FData->SymmetrBaseValue = TryStrToFloat(Edit1->text(), v, FormatSettings) ? v : 0;
}

void TFormSelectBase::done(int Result)
{
    // Stored before the base call, so the caller's set is already updated when exec returns.
    if (Result == QDialog::Accepted)
        StoreValues();
    TForm::done(Result);
}
