/*
 * Builds and runs the lift editor on top of the common frame: a table describes the plain boxes,
 * and the constructor adds the section limits, two hole counts, the knee position and a second
 * picture. LoadExtra copies the counts from FParams into the combos and WriteExtra copies them
 * back. Between the two, the combos decide which coordinate rows are seen. Both methods cast
 * FParams without a check, so it must be a TParamFurnLiftCustom by the time they run.
 */
#include "app/FrameFurnLift.h"

#include "app/FurnDBKernel.h"
#include "doors/ParamFurnLocks.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The names T1 to T4 and X1 to Y4 are looked up again as text by the two count handlers, so a box
// renamed here must be renamed there too.
const TFurnFrameSpec kLift{
    &TParamFurnLiftCustom::staticMetaObject,
    {{"LiftType", "Назначение", {"Универсальный", "Внутренний", "Внешний"}}},
    {{"X"}, {"Y"}, {"Xp"}, {"Yp"}, {"S"}, {"L"}, {"T1"}, {"T2"}, {"T3"}, {"T4"},
     {"X1"}, {"Y1"}, {"X2"}, {"Y2"}, {"X3"}, {"Y3"}, {"X4"}, {"Y4"}},
    {{"Hole1", "D1", "H1"}, {"Hole2", "D2", "H2"}, {"Hole3", "D3", "H3"}},
    "LiftMain"};
// Kept out of kLift because it is placed after the hole counts and is hidden for lifts that are
// not TParamFurnLiftHinge.
const TFurnChoiceSpec kJoint{"JointType", "Расположение колен", {"Вглубь шкафа", "К петле", "От петли"}};
// The position of an entry is also its value: the code reads currentIndex as the number of holes,
// so the list must start at 0 and have no gaps.
const QStringList kCounts{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                          QStringLiteral("4")};
} // namespace

TFrmFurnLift::TFrmFurnLift(QWidget *parent) : TFrmFurnCustom(kLift, parent)
{
    auto *sizes = new QGridLayout;
    AddNumber("MinSizeSection3Lift",
              QStringLiteral("Минимальный размер секции, при котором необходима установка трех лифтов"), sizes);
    AddNumber("MinHeightSection", QStringLiteral("Минимальная высота секции"), sizes);
    FControls->addLayout(sizes);
    auto *box = new QGroupBox(QStringLiteral("Количество отверстий"), this);
    box->setObjectName(QStringLiteral("GroupBoxHoleCount"));
    auto *grid = new QGridLayout(box);
    ComboBoxHoleCountOnDoor = AddCombo(QStringLiteral("HoleCountOnDoor"), QStringLiteral("На двери"), kCounts, grid);
    ComboBoxHoleCountOnSide =
        AddCombo(QStringLiteral("HoleCountOnSide"), QStringLiteral("На боковине"), kCounts, grid);
    FControls->addWidget(box);
    AddChoice(kJoint);
    // The group is found by its object name. If the name no longer matched, the pointer would be
    // null and LoadExtra would crash on it.
    RadioGroupJointType = findChild<QGroupBox *>(QStringLiteral("RadioGroupJointType"));
    ImageAdd = new QLabel(this);
    ImageAdd->setObjectName(QStringLiteral("ImageAdd"));
    ImageAdd->setAlignment(Qt::AlignCenter);
    FPictures->addWidget(ImageAdd);
    connect(ComboBoxHoleCountOnDoor, &QComboBox::currentIndexChanged, this, &TFrmFurnLift::HoleCountOnDoorChange);
    connect(ComboBoxHoleCountOnSide, &QComboBox::currentIndexChanged, this, &TFrmFurnLift::HoleCountOnSideChange);
    // A fresh frame shows no hole coordinates.
    HoleCountOnDoorChange();
    HoleCountOnSideChange();
}

void TFrmFurnLift::HoleCountOnDoorChange()
{
    // With index 2, T1 and T2 are shown and T3 and T4 hidden. An empty combo gives -1, which hides
    // all four.
    const int count = ComboBoxHoleCountOnDoor->currentIndex();
    for (int i = 1; i <= 4; ++i)
        SetRowVisible(Edit(QStringLiteral("T%1").arg(i)), count >= i);
}

void TFrmFurnLift::HoleCountOnSideChange()
{
    const int count = ComboBoxHoleCountOnSide->currentIndex();
    for (int i = 1; i <= 4; ++i) {
        // A side hole has two coordinates, so a count of 3 shows X1 to X3 and Y1 to Y3.
        SetRowVisible(Edit(QStringLiteral("X%1").arg(i)), count >= i);
        SetRowVisible(Edit(QStringLiteral("Y%1").arg(i)), count >= i);
    }
}

void TFrmFurnLift::LoadExtra()
{
    auto *lift = static_cast<TParamFurnLiftCustom *>(FParams);
    // A stored count outside 0 to 4, say 7, leaves the combo empty instead of showing a wrong
    // number.
    ComboBoxHoleCountOnDoor->setCurrentIndex(lift->HoleCountOnDoor >= 0 && lift->HoleCountOnDoor <= 4
                                                 ? lift->HoleCountOnDoor
                                                 : -1);
    ComboBoxHoleCountOnSide->setCurrentIndex(lift->HoleCountOnSide >= 0 && lift->HoleCountOnSide <= 4
                                                 ? lift->HoleCountOnSide
                                                 : -1);
    // The combo signals only when its index changes, so loading a lift with the same count as the
    // last one would not run the handlers; they are called directly.
    HoleCountOnDoorChange();
    HoleCountOnSideChange();
    RadioGroupJointType->setVisible(qobject_cast<TParamFurnLiftHinge *>(FParams) != nullptr);
}

void TFrmFurnLift::WriteExtra()
{
    auto *lift = static_cast<TParamFurnLiftCustom *>(FParams);
    // A count the lists do not hold (a damaged store) is kept.
    if (ComboBoxHoleCountOnDoor->currentIndex() >= 0)
        lift->HoleCountOnDoor = ComboBoxHoleCountOnDoor->currentIndex();
    if (ComboBoxHoleCountOnSide->currentIndex() >= 0)
        lift->HoleCountOnSide = ComboBoxHoleCountOnSide->currentIndex();
}

void TFrmFurnLift::UpdateImage()
{
    TFrmFurnCustom::UpdateImage();
    TFurnDBKernel::LoadImageR(ImageAdd, QStringLiteral("LiftAdd"));
}
