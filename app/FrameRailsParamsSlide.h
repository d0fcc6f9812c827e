// The page of sliding door systems: the sizes of the system, the top and
// bottom rails with the roller blocks of the outer and inner doors, the
// positioner, the stop, the decorative plank, the number of doors with their
// positions, the door width or overlap, the rail cut, each door's parts and
// the rails' names. The number of doors, the door positions and the part
// lists change the adapter's copy at once; the rest reaches it on Apply.
#pragma once

#include "app/FrameDoorParams.h"
#include "doors/DoorsRailSlide.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QTabWidget;
class TFrmBoxParts;
class TFrmDoorsPos;
class TFrmMaterialSelector;
class TFrmParamFurnSelector;
class TParamFurnRail;
class TRadioGroup;
class TRailsFrameAdapterSlide;

// The four roller groups: the blocks of the outer and of the inner doors on
// the top rail, then on the bottom rail.
enum TRollerGroup { rgTopOutside, rgTopInside, rgBottomOutside, rgBottomInside, RollerGroupCount };

// Whether Candidate may stand in a selector of Group: it is a roller block,
// the group's rail (Rail) is chosen, its kind suits the rail and the door
// plane, and its side suits the selector (LeftSelector) with the group's
// sides made identical or not (SidesEqual).
bool RollerBlockValid(TRollerGroup Group, bool LeftSelector, bool SidesEqual, const TParamFurnRail *Rail,
                      const TParamFurnCustom *Candidate);
// The construction picture: "Kupe", "OneDoor" or "TwoDoor", then "V" or "N"
// for the top and the bottom rail's Top flag; "KupeTwoDoorVN" when either
// rail is missing.
QString KupeImageName(bool DoubleRails, const TParamFurnRail *Top, const TParamFurnRail *Bottom);

class TFrmRailsParamsSlide : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmRailsParamsSlide(QWidget *parent = nullptr);

    // A roller group: the left selector, "Устанавливать", the right
    // selector and "Левый и правый одинаковые".
    struct TRollerGroupControls
    {
        QGroupBox *Box = nullptr;
        TFrmParamFurnSelector *Left = nullptr;
        // Why the lists offer no block (hidden while they offer one).
        QLabel *NoneHint = nullptr;
        QCheckBox *Setup = nullptr;
        TFrmParamFurnSelector *Right = nullptr;
        QCheckBox *Equals = nullptr;
    };

    void GTTranslate() override;

    TRailsFrameAdapterSlide *FAdapter = nullptr;
    // True while the adapter loads the controls.
    bool FLoading = false;

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetConstruction = nullptr;
    QWidget *TabSheetRails = nullptr;
    QWidget *TabSheetKompl = nullptr;
    QWidget *TabSheetSetup = nullptr;
    QWidget *TabSheetParts = nullptr;
    QWidget *TabSheetName = nullptr;

    QLabel *ImageShablon = nullptr;
    QGroupBox *GroupBoxSizes = nullptr;
    QLineEdit *EditX1 = nullptr;
    QLineEdit *EditX2 = nullptr;
    QLineEdit *EditX3 = nullptr;
    QLineEdit *EditX4 = nullptr;
    QLineEdit *EditX5 = nullptr;
    QLineEdit *EditY1 = nullptr;
    QLineEdit *EditY2 = nullptr;
    TRadioGroup *RadioGroupDoubleRails = nullptr;
    QGroupBox *GroupBoxDekor = nullptr;
    QCheckBox *CheckBoxDekor = nullptr;
    TRadioGroup *RadioGroupDekor = nullptr;
    QLineEdit *EditDekorOffset = nullptr;
    QLabel *ImageDekor = nullptr;
    TFrmMaterialSelector *FrmMaterialSelectorDecorative = nullptr;

    QTabWidget *PageControlRails = nullptr;
    QWidget *TabSheetRailTop = nullptr;
    QWidget *TabSheetRailBottom = nullptr;
    QGroupBox *GroupBoxRailTop = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorRailTop = nullptr;
    QCheckBox *CheckBoxRailTopTwo = nullptr;
    QLineEdit *EditRailTopOffset = nullptr;
    QCheckBox *CheckBoxCutTopSaw = nullptr;
    QGroupBox *GroupBoxRailBottom = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorRailBottom = nullptr;
    QCheckBox *CheckBoxRailBottomTwo = nullptr;
    QLineEdit *EditRailBottomOffset = nullptr;
    QCheckBox *CheckBoxCutBottomSaw = nullptr;
    TRollerGroupControls RollerGroups[RollerGroupCount];

    QGroupBox *GroupBoxPositioner = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorPositioner = nullptr;
    QCheckBox *CheckBoxPositioner = nullptr;
    TRadioGroup *RadioGroupPositionerRail = nullptr;
    TRadioGroup *RadioGroupPositionerCount = nullptr;
    QGroupBox *GroupBoxStop = nullptr;
    TFrmParamFurnSelector *FrmParamFurnSelectorStop = nullptr;
    QCheckBox *CheckBoxStop = nullptr;
    TRadioGroup *RadioGroupStopRail = nullptr;
    TRadioGroup *RadioGroupStopCount = nullptr;

    QComboBox *ComboBoxDoorsCount = nullptr;
    QGroupBox *PanelDoorSize = nullptr;
    QLineEdit *EditDoorWidth = nullptr;
    QGroupBox *GroupBoxPerekitie = nullptr;
    QLineEdit *EditPerekrytieDverey = nullptr;
    QCheckBox *CheckBoxPerekrytie = nullptr;
    QGroupBox *GroupBoxCutRails = nullptr;
    QLineEdit *EditCutRailsSize = nullptr;
    TFrmDoorsPos *FrmDoorsPos = nullptr;

    QListWidget *ListBoxParts = nullptr;
    TFrmBoxParts *FrmBoxParts = nullptr;

    QLineEdit *EditNameRailTop = nullptr;
    QLineEdit *EditNameRailBottom = nullptr;

public slots:
    void UpdateControlsStand();
    // The number of doors changes the copy's positions and part lists at once.
    void ComboBoxDoorsCountChange();
    void UpdatePartsList();
    void ListBoxPartsClick();
    void UpdateDoorsPos();
    // Offers each roller selector only the blocks that suit its group and
    // drops a chosen block that no longer does. A selector is refilled only
    // when what its blocks are checked against changed since its last fill
    // here (the group's rail and "Левый и правый одинаковые").
    void UpdateValids();
    // The next UpdateValids refills every roller selector (a load filled
    // them on the way, against controls not all loaded yet).
    void ResetValids();
    void CheckBoxDekorClick();
    void CheckBoxPositionerClick();
    void CheckBoxStopClick();
    void CheckBoxRailTopTwoClick();
    void CheckBoxRailBottomTwoClick();
    void CheckBoxPerekrytieClick();
    // "Устанавливать" or "Левый и правый одинаковые" of a roller group.
    void RollerGroupClick(int Group);

public:
    // The rail chosen on a group's rail page, or null.
    const TParamFurnRail *GroupRail(int Group) const;

private:
    void SetSelectorLabels();
    // What each roller selector (group, left / right) was last filled
    // against by UpdateValids; -1: refill.
    int ValidsKey(int Group) const;
    int FValidsKey[RollerGroupCount][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
};

class TRailsFrameAdapterSlide : public TDoorsFrameAdapter
{
public:
    TFrmRailsParamsSlide *Frame() const noexcept { return static_cast<TFrmRailsParamsSlide *>(FFrame); }
    TRailParamsSlide *Params() const noexcept { return static_cast<TRailParamsSlide *>(FParams.get()); }

    static TDrParamsClass DoorParamsClass() { return &TRailParamsSlide::staticMetaObject; }
    // "Раздвижные" (translated).
    static QString TabName();
    TDrParamsClass GetDoorParamsClass() const override { return DoorParamsClass(); }
    QString GetTabName() const override { return TabName(); }

    void SetEnabledDoor(bool Value) override;
    void UpdateControls() override;

    // The stored places of a group's flags and blocks.
    static bool TRailParamsSlide::*const RollerSetup[RollerGroupCount];
    static bool TRailParamsSlide::*const RollerEquals[RollerGroupCount];
    static const TRailParamsSlide::TSlideFurn RollerLeft[RollerGroupCount];
    static const TRailParamsSlide::TSlideFurn RollerRight[RollerGroupCount];

protected:
    void BindFrame() override;
    void PrepareFrame() override {}
    const QMetaObject *GetFrameClass() const override { return &TFrmRailsParamsSlide::staticMetaObject; }
    void LoadControls() override;
    void ApplyControls(QStringList *ErrorList) override;

private:
    friend class TDoorsFrameAdapter;
    TRailsFrameAdapterSlide() = default;
};
