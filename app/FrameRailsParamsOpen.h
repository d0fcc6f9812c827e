// The page of hinged door systems: how one door or a pair hangs in the niche
// (placement, hinge side, offsets from the niche), the hinges and their count
// by door height, the lock, the latch of a pair, the lifts of flap doors and
// each door's extra parts. Option controls change only the page; Apply writes
// them into the adapter's copy, except the part lists, which are edited in the
// copy directly.
#pragma once

#include "app/FrameDoorParams.h"
#include "doors/DoorsRailOpen.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TFrmBoxParts;
class TFrmParamFastenerSelector;
class TFrmParamFurnSelector;
class TRadioGroup;
class TRailsFrameAdapterOpen;

// The name of the lock picture: "CastleDoor", "Horiz" or "Vert", the edge of
// the chosen place (SetupItem 0, 1, 2; none outside them), then "Offset" when
// placed by coordinates, else "Center".
QString CastleImageName(bool Horizontal, int SetupItem, bool ByCoordinates);

class TFrmRailsParamsOpen : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmRailsParamsOpen(QWidget *parent = nullptr);

    // The offset pages, in the order of PageControlOffset.
    enum TOffsetPage { opV, opVRight, opH, opHBottom, opVDouble, opHDouble, OffsetPageCount };
    // The three edits of a page, in its order (the property each edits:
    // OffsetTargets).
    QLineEdit *OffsetEdit(int Page, int Index) const { return FOffsetEdits[Page][Index]; }

    void GTTranslate() override;

    TRailsFrameAdapterOpen *FAdapter = nullptr;

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetSetup = nullptr;
    QWidget *TabSheetHinge = nullptr;
    QWidget *TabSheetCastle = nullptr;
    QWidget *TabSheetLift = nullptr;
    QWidget *TabSheetParts = nullptr;

    QCheckBox *CheckBoxTwo = nullptr;
    QCheckBox *cbHorizontal = nullptr;
    QCheckBox *CheckBoxLeftTopAxis = nullptr;
    QGroupBox *GroupBoxSetupType = nullptr;
    QToolButton *SpeedButton_1 = nullptr;
    QToolButton *SpeedButton_2 = nullptr;
    QToolButton *SpeedButton_3 = nullptr;
    QButtonGroup *GroupSetupType = nullptr;
    QLineEdit *EditDx = nullptr;
    QLineEdit *EditDy = nullptr;
    QGroupBox *GroupBoxOffset = nullptr;
    QStackedWidget *PageControlOffset = nullptr;
    QWidget *FOffsetPages[OffsetPageCount] = {};
    QLabel *FOffsetImages[OffsetPageCount] = {};

    TFrmParamFastenerSelector *FrmParamFastenerSelectorHinge = nullptr;
    TFrmParamFastenerSelector *FrmParamFastenerSelectorHingeSecond = nullptr;
    QLineEdit *EditSag = nullptr;
    QLineEdit *EditOtstup = nullptr;
    QCheckBox *CheckBoxOtsMinFix = nullptr;
    QLineEdit *EditSS = nullptr;
    QLineEdit *EditDoorHeightSize[3] = {};
    QLineEdit *EditDoorHeightHingeCount[3] = {};

    QGroupBox *GroupBoxCastle = nullptr;
    QCheckBox *CheckBoxCastleSetup = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorCastle = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorCastlePlank = nullptr;
    TRadioGroup *RadioGroupCastleSetupType = nullptr;
    TRadioGroup *RadioGroupCastlePositionCenter = nullptr;
    TRadioGroup *RadioGroupCastleSetupOnLeftTopDoor = nullptr;
    QLabel *ImageCastlePos = nullptr;
    QLineEdit *EditCastleOffset = nullptr;
    QLabel *ImageCastleDepth = nullptr;
    QLineEdit *EditCastleZ = nullptr;
    QLineEdit *EditCastleZmin = nullptr;
    QGroupBox *GroupBoxCastleLock = nullptr;
    QCheckBox *CheckBoxCastleLockSetup = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorCastleLock = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorCastleLockPlank = nullptr;
    QLabel *ImageCastleLock = nullptr;
    QLineEdit *EditCastleLockOffset = nullptr;
    QGroupBox *GroupBoxCastleLockPlace = nullptr;
    QCheckBox *CheckBoxCastleLockSetupTop = nullptr;
    QCheckBox *CheckBoxCastleLockSetupBottom = nullptr;

    QGroupBox *GroupBoxLifts = nullptr;
    QCheckBox *CheckBoxLiftLeftSetup = nullptr;
    QCheckBox *CheckBoxLiftRightSetup = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorLiftLeft = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorLiftRight = nullptr;

    QGroupBox *GroupBoxParts = nullptr;
    QListWidget *ListBoxParts = nullptr;
    TFrmBoxParts *FrmBoxParts = nullptr;

public slots:
    void UpdateControlsStand();
    void ListBoxPartsClick();
    void UpdatePartsList();

private:
    QWidget *NewOffsetPage(int Page);
    void SetSelectorLabels();

    QLineEdit *FOffsetEdits[OffsetPageCount][3] = {};
    // Where the fitting selectors go in their boxes.
    QVBoxLayout *FCastleSelectors = nullptr;
    QVBoxLayout *FCastleLockSelectors = nullptr;
    QVBoxLayout *FLifts = nullptr;
};

class TRailsFrameAdapterOpen : public TDoorsFrameAdapter
{
public:
    TFrmRailsParamsOpen *Frame() const noexcept { return static_cast<TFrmRailsParamsOpen *>(FFrame); }
    TRailParamsOpen *Params() const noexcept { return static_cast<TRailParamsOpen *>(FParams.get()); }

    static TDrParamsClass DoorParamsClass() { return &TRailParamsOpen::staticMetaObject; }
    // "Распашные" (translated).
    static QString TabName();
    TDrParamsClass GetDoorParamsClass() const override { return DoorParamsClass(); }
    QString GetTabName() const override { return TabName(); }

    void SetEnabledDoor(bool Value) override;
    void UpdateControls() override;

    // The offset property each edit of a page writes: 'L'eft, 'R'ight,
    // 'T'op, 'B'ottom or the 'G'ap between the doors.
    static const char OffsetTargets[TFrmRailsParamsOpen::OffsetPageCount][3];

protected:
    void BindFrame() override;
    void PrepareFrame() override {}
    const QMetaObject *GetFrameClass() const override { return &TFrmRailsParamsOpen::staticMetaObject; }
    void LoadControls() override;
    void ApplyControls(QStringList *ErrorList) override;

private:
    friend class TDoorsFrameAdapter;
    TRailsFrameAdapterOpen() = default;

    double &OffsetOf(char Target) const;
};
