/*
 * Shows a row of small panels, one for each door position in a list, where the user sets handles,
 * closer and the inside or outside track. UpdateList rebuilds the panels and hands each one a
 * pointer to its list element, which the panel does not own. A click writes straight into that
 * element, while SaveParams writes the state of all controls at once. The list must therefore
 * outlive the panels or be replaced through another UpdateList call.
 */
#include "app/FrameDoorsPos.h"

#include "core/Localization.h"
#include "doors/DoorsRailSlide.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmDoorPos::TFrmDoorPos(QWidget *parent)
    : TFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    LabelNumber = new QLabel(this);
    LabelNumber->setObjectName(QStringLiteral("LabelNumber"));
    LabelNumber->setAlignment(Qt::AlignCenter);
    QFont bold = LabelNumber->font();
    bold.setBold(true);
    LabelNumber->setFont(bold);
    layout->addWidget(LabelNumber);

    PanelDoorPos = new QWidget(this);
    PanelDoorPos->setObjectName(QStringLiteral("PanelDoorPos"));
    auto *posLayout = new QHBoxLayout(PanelDoorPos);
    posLayout->setContentsMargins(0, 0, 0, 0);
    BtnInside = new QRadioButton(QStringLiteral("Внутри"), PanelDoorPos);
    BtnInside->setObjectName(QStringLiteral("BtnInside"));
    BtnOutside = new QRadioButton(QStringLiteral("Снаружи"), PanelDoorPos);
    BtnOutside->setObjectName(QStringLiteral("BtnOutside"));
    // Gives the pair a defined state before SetParams is called.
    BtnOutside->setChecked(true);
    GroupDoorPos = new QButtonGroup(this);
    GroupDoorPos->addButton(BtnInside);
    GroupDoorPos->addButton(BtnOutside);
    posLayout->addWidget(BtnInside);
    posLayout->addWidget(BtnOutside);
    layout->addWidget(PanelDoorPos);

    auto *handles = new QHBoxLayout();
    // The two handle boxes have no caption and share the label between them, so each gets an
    // accessible name to tell left from right.
    cbLeft = new QCheckBox(this);
    cbLeft->setObjectName(QStringLiteral("cbLeft"));
    cbLeft->setAccessibleName(QStringLiteral("Ручка слева"));
    LabelHandles = new QLabel(QStringLiteral("Ручки"), this);
    LabelHandles->setAlignment(Qt::AlignCenter);
    cbRight = new QCheckBox(this);
    cbRight->setObjectName(QStringLiteral("cbRight"));
    cbRight->setAccessibleName(QStringLiteral("Ручка справа"));
    handles->addWidget(cbLeft);
    handles->addWidget(LabelHandles, 1);
    handles->addWidget(cbRight);
    layout->addLayout(handles);
    cbCloser = new QCheckBox(QStringLiteral("Позиционер"), this);
    cbCloser->setObjectName(QStringLiteral("cbCloser"));
    layout->addWidget(cbCloser);

    // The handlers listen to clicked, which setChecked does not emit, so filling the boxes in
    // SetParams does not write back into the parameters. Without parameters a click changes only
    // the box.
    connect(cbLeft, &QCheckBox::clicked, this, [this](bool On) {
        if (FParams)
            FParams->HandleLeft = On;
    });
    connect(cbRight, &QCheckBox::clicked, this, [this](bool On) {
        if (FParams)
            FParams->HandleRight = On;
    });
    connect(cbCloser, &QCheckBox::clicked, this, [this](bool On) {
        if (FParams)
            FParams->Closer = On;
    });
    connect(BtnInside, &QRadioButton::clicked, this, [this] {
        if (FParams)
            FParams->OutSide = false;
    });
    connect(BtnOutside, &QRadioButton::clicked, this, [this] {
        if (FParams)
            FParams->OutSide = true;
    });
    ShowNumber();
}

// Stores the pointer and shows the element's values. With null the panel is detached, and the
// controls keep what they showed before.
void TFrmDoorPos::SetParams(TRailParamsSlideDoorPos *AValue)
{
    FParams = AValue;
    if (!FParams)
        return;
    (FParams->OutSide ? BtnOutside : BtnInside)->setChecked(true);
    cbLeft->setChecked(FParams->HandleLeft);
    cbRight->setChecked(FParams->HandleRight);
    cbCloser->setChecked(FParams->Closer);
}

void TFrmDoorPos::SetNumber(int AValue)
{
    FNumber = AValue;
    ShowNumber();
}

// Joins the translated word and the number, so door 1 reads "Дверь 1" in Russian; it runs again on
// a new number or language.
void TFrmDoorPos::ShowNumber()
{
    LabelNumber->setText(TranslateText("Дверь") + QLatin1Char(' ') + QString::number(FNumber));
}

bool TFrmDoorPos::ShowDoorPos() const
{
    // isHidden reports the panel's own setting; isVisible would also be false while a parent
    // window is not shown yet.
    return !PanelDoorPos->isHidden();
}

void TFrmDoorPos::SetShowDoorPos(bool AValue)
{
    // Only the buttons disappear: OutSide keeps its value, and SaveParams still writes it from the
    // hidden buttons.
    PanelDoorPos->setVisible(AValue);
}

// Copies every control, including states set from code, which the click handlers do not see.
void TFrmDoorPos::SaveParams()
{
    if (!FParams)
        return;
    FParams->OutSide = BtnOutside->isChecked();
    FParams->HandleLeft = cbLeft->isChecked();
    FParams->HandleRight = cbRight->isChecked();
    FParams->Closer = cbCloser->isChecked();
}

void TFrmDoorPos::GTTranslate()
{
    ShowNumber();
}

// ---------------------------------------------------------------------------

TFrmDoorsPos::TFrmDoorsPos(QWidget *parent)
    : TFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GroupBoxDoorPos = new QGroupBox(QStringLiteral("Расположение дверей"), this);
    GroupBoxDoorPos->setObjectName(QStringLiteral("GroupBoxDoorPos"));
    FRow = new QHBoxLayout(GroupBoxDoorPos);
    // The closing stretch keeps the doors packed to the left.
    FRow->addStretch(1);
    layout->addWidget(GroupBoxDoorPos);
}

QList<TFrmDoorPos *> TFrmDoorsPos::DoorFrames() const
{
    // The panels are looked up among the group box's direct children and not kept in a separate
    // list, so they must be created with that box as parent.
    return GroupBoxDoorPos->findChildren<TFrmDoorPos *>(Qt::FindDirectChildrenOnly);
}

// Rebuilds the row from scratch; a null list leaves it empty. New panels start with the track
// buttons shown and the closer enabled, so DoubleDoors and EnablePositioner have to be called
// again afterwards.
void TFrmDoorsPos::UpdateList(TRailParamsSlideDoorPositions *List)
{
    QList<TFrmDoorPos *> old = DoorFrames();
    // Deleting a widget also takes it out of its parent and layout, so only the stretch is left in
    // FRow. With three doors the inserts then go to 0, 1 and 2, and the stretch ends at 3.
    for (qsizetype i = old.size() - 1; i >= 0; --i)
        delete old[i];
    const int count = List ? List->Size() : 0;
    for (int i = 0; i < count; ++i) {
        auto *f = new TFrmDoorPos(GroupBoxDoorPos);
        f->setObjectName(QStringLiteral("FrmDoorPos%1").arg(i));
        f->SetNumber(i + 1);
        f->SetParams(List->Items(i));
        // Before the closing stretch, after the doors already there.
        FRow->insertWidget(i, f);
    }
}

void TFrmDoorsPos::DoubleDoors(bool Value)
{
    for (TFrmDoorPos *f : DoorFrames())
        f->SetShowDoorPos(Value);
}

void TFrmDoorsPos::EnablePositioner(bool Value)
{
    // Only the access to the box changes; its tick stays and is still saved.
    for (TFrmDoorPos *f : DoorFrames())
        f->cbCloser->setEnabled(Value);
}

void TFrmDoorsPos::SaveParams()
{
    for (TFrmDoorPos *f : DoorFrames())
        f->SaveParams();
}
