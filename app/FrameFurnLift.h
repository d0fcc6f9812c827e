// The frame of the lifts that hold flap doors open: the mechanism's
// dimensions, the holes of its door plate and side mount (as many coordinate
// boxes as each mount has holes) and, for a lever lift, where its knee lies.
#pragma once

#include "app/FrameFurnCustom.h"

class QComboBox;
class QGroupBox;
class QLabel;

class TFrmFurnLift : public TFrmFurnCustom
{
    Q_OBJECT
public:
    explicit TFrmFurnLift(QWidget *parent = nullptr);

    void UpdateImage() override;
    // Show the coordinate boxes of as many holes as each combo says; hidden
    // boxes keep their values and are saved as they are.
    void HoleCountOnDoorChange();
    void HoleCountOnSideChange();

    QComboBox *ComboBoxHoleCountOnDoor = nullptr;
    QComboBox *ComboBoxHoleCountOnSide = nullptr;
    QGroupBox *RadioGroupJointType = nullptr;
    QLabel *ImageAdd = nullptr;

protected:
    void LoadExtra() override;
    void WriteExtra() override;
};
