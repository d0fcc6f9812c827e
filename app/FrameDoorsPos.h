// The doors of a sliding system side by side: for each, the rail plane it
// runs in, its handles and whether it gets a positioner. Each door's frame
// edits its position in the design directly.
#pragma once

#include "core/ui/Forms.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QWidget;
class TRailParamsSlideDoorPos;
class TRailParamsSlideDoorPositions;

class TFrmDoorPos : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmDoorPos(QWidget *parent = nullptr);

    TRailParamsSlideDoorPos *Params() const noexcept { return FParams; }
    // Edits AValue in place (not copied; may be null).
    void SetParams(TRailParamsSlideDoorPos *AValue);
    int Number() const noexcept { return FNumber; }
    void SetNumber(int AValue);
    bool ShowDoorPos() const;
    void SetShowDoorPos(bool AValue);
    // Stores the four controls into the position.
    void SaveParams();

    void GTTranslate() override;

    QLabel *LabelNumber = nullptr;
    QWidget *PanelDoorPos = nullptr;
    QRadioButton *BtnInside = nullptr;
    QRadioButton *BtnOutside = nullptr;
    QButtonGroup *GroupDoorPos = nullptr;
    QCheckBox *cbLeft = nullptr;
    QLabel *LabelHandles = nullptr;
    QCheckBox *cbRight = nullptr;
    QCheckBox *cbCloser = nullptr;

private:
    void ShowNumber();

    TRailParamsSlideDoorPos *FParams = nullptr;
    int FNumber = 0;
};

class TFrmDoorsPos : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmDoorsPos(QWidget *parent = nullptr);

    // One door frame per position of List (null: none), numbered from 1.
    void UpdateList(TRailParamsSlideDoorPositions *List);
    // Shows or hides the rail plane choice of every door.
    void DoubleDoors(bool Value);
    // Enables or disables the positioner option of every door.
    void EnablePositioner(bool Value);
    void SaveParams();
    // The door frames, left to right.
    QList<TFrmDoorPos *> DoorFrames() const;

    QGroupBox *GroupBoxDoorPos = nullptr;

private:
    QHBoxLayout *FRow = nullptr;
};
