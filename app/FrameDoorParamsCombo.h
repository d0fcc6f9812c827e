// The page of frame doors: profiles round a filling of sheet material. How
// the frame is assembled, the profiles for thick and thin fillings with their
// masking profiles, the sealing and separating profiles, the corner fasteners,
// the cushioning and dust profiles, the names of what is built and the extra
// parts. Profiles are chosen from the fittings database; Apply writes every
// control into the adapter's copy.
#pragma once

#include "app/FrameDoorParams.h"
#include "doors/DoorsDoorCombo.h"

// Forward declarations are enough for these types, because the page and its adapter name them only
// through pointers. A source file that calls their methods has to include the real headers itself.
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TDoorsFrameAdapterCombo;
class TFrmBoxParts;
class TFrmParamFastenerSelector;
class TFrmParamFurnSelector;
class TFrmParamValue;

// The widgets are public because the adapter reads and fills them from outside the class. Fields
// start null, so a pointer may be used only after the code that builds its tab has run.
class TFrmDoorParamsCombo : public TFrame
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets QMetaObject::newInstance create the page from nothing but its meta object,
    // which is what the adapter's GetFrameClass hands out. Renaming the class is harmless to that,
    // but changing the parameter type would break such a call.
    Q_INVOKABLE explicit TFrmDoorParamsCombo(QWidget *parent = nullptr);

    // The assembly button of a frame type, and the type of a button (-1 for none).
    QToolButton *FrameTypeButton(TDoorParamsCombo::TDoorParamsComboFrameType AType) const;
    // The name of the corner fastener picture for the two choices.
    static QString FastenerPictureName(bool AOne, bool ASymmetric);
    // The pictures the page loads, all of them.
    static QStringList PictureNames();

    // A plain pointer that starts null and owns nothing. Code reached from a control's signal
    // should allow for a page that has no adapter yet.
    TDoorsFrameAdapterCombo *FAdapter = nullptr;

    // The tab control and its sheets are children in Qt's object tree, so the parent widget
    // deletes them and these pointers must not be deleted separately.
    QTabWidget *PageControlMain = nullptr;
    QWidget *TabSheetFrame = nullptr;
    QWidget *TabSheetAdd = nullptr;
    QWidget *TabSheetComplect = nullptr;
    QWidget *TabSheetNames = nullptr;
    QWidget *TabSheetParts = nullptr;

    // "Рамка"
    QGroupBox *GroupBoxFrameType = nullptr;
    // A button group draws nothing and takes no part in the layout. It is exclusive by default, so
    // checking one assembly button releases the others in the group.
    QButtonGroup *FrameTypeGroup = nullptr;
    QToolButton *sbFrameFullVert = nullptr;
    QToolButton *sbFrameFullHoriz = nullptr;
    QToolButton *sbFrameAngle45 = nullptr;
    QToolButton *sbFrameOnlyVert = nullptr;
    QToolButton *sbFrameOnlyHoriz = nullptr;
    QCheckBox *CheckBoxEqualsProfiles = nullptr;
    QGroupBox *GroupBoxProfileType = nullptr;
    QButtonGroup *ProfileTypeGroup = nullptr;
    QToolButton *sbProfileForMirror = nullptr;
    QToolButton *sbCutForDSP = nullptr;
    QGroupBox *GroupBoxSeparateFrame = nullptr;
    QLineEdit *EditSeparateValueFrame = nullptr;
    QGroupBox *GroupBoxZagl = nullptr;
    QCheckBox *CheckBoxZaglVerh = nullptr;
    QLineEdit *EditZaglVerh = nullptr;
    QCheckBox *CheckBoxZaglSred = nullptr;
    QLineEdit *EditZaglSred = nullptr;
    QCheckBox *CheckBoxZaglNiz = nullptr;
    QLineEdit *EditZaglNiz = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheetProfiles = nullptr;
    QWidget *TabSheetMask = nullptr;
    QGroupBox *GroupBoxProfilesHigh = nullptr;
    TFrmParamFurnSelector *FrmProfileHighVert = nullptr;
    TFrmParamFurnSelector *FrmProfileHighTop = nullptr;
    TFrmParamFurnSelector *FrmProfileHighBottom = nullptr;
    QGroupBox *GroupBoxProfilesLow = nullptr;
    TFrmParamFurnSelector *FrmProfileLowVert = nullptr;
    TFrmParamFurnSelector *FrmProfileLowTop = nullptr;
    TFrmParamFurnSelector *FrmProfileLowBottom = nullptr;
    QGroupBox *GroupBoxMaskHigh = nullptr;
    QGroupBox *GroupBoxMaskLow = nullptr;
    // Masking profiles and their overhangs, in TDoorParamsCombo::TProfileSlot order.
    TFrmParamFurnSelector *FrmMask[TDoorParamsCombo::psProfileCount] = {};
    // Runs parallel to FrmMask: index i is the overhang of the masking profile at index i. Both
    // arrays take their size from psProfileCount, so a slot added to the enumeration lengthens
    // both, and its two widgets then have to be created as well.
    QLineEdit *EditOverhung[TDoorParamsCombo::psProfileCount] = {};

    // "Дополнения"
    QGroupBox *GroupBoxSeparateValues = nullptr;
    QLineEdit *EditSeparateValueLow = nullptr;
    QLineEdit *EditSeparateValueHigh = nullptr;
    QGroupBox *GroupBoxAddProfiles = nullptr;
    QCheckBox *CheckBoxProfilesDSP_Add_Setup = nullptr;
    TFrmParamFurnSelector *FrmProfileAddHigh = nullptr;
    QCheckBox *CheckBoxProfilesMiddleDSP_Add_Setup = nullptr;
    TFrmParamFurnSelector *FrmProfileAddMiddle = nullptr;
    QCheckBox *CheckBoxProfilesMirror_Add_Setup = nullptr;
    TFrmParamFurnSelector *FrmProfileAddLow = nullptr;
    QCheckBox *CheckBoxAddSetupSide = nullptr;
    QCheckBox *CheckBoxAddSetupSplit = nullptr;
    QGroupBox *GroupBoxSeparator = nullptr;
    TFrmParamFurnSelector *FrmProfileSeparator = nullptr;

    // "Комплектующие"
    QGroupBox *GroupBoxFrameFast = nullptr;
    QCheckBox *CheckBoxFrameFast = nullptr;
    TFrmParamFastenerSelector *FrmFrameFast = nullptr;
    QGroupBox *RadioGroupFastCount = nullptr;
    QRadioButton *RadioFastOne = nullptr;
    QRadioButton *RadioFastTwo = nullptr;
    QGroupBox *RadioGroupFastBase = nullptr;
    QRadioButton *RadioFastSymmetr = nullptr;
    QRadioButton *RadioFastOffset = nullptr;
    QLabel *ImageFast = nullptr;
    QLineEdit *EditFastL = nullptr;
    QLineEdit *EditFastX = nullptr;
    QGroupBox *GroupBoxAmort = nullptr;
    QCheckBox *CheckBoxAmortProfileSetup = nullptr;
    TFrmParamFurnSelector *FrmAmortProfile = nullptr;
    QCheckBox *CheckBoxAmortProfileSetupAlways = nullptr;
    QCheckBox *CheckBoxAmortProfileSetupSide = nullptr;
    QCheckBox *CheckBoxAmortProfileSetupDoors = nullptr;
    QGroupBox *GroupBoxAmortCalc = nullptr;
    QCheckBox *CheckBoxAmortCalcOverlap = nullptr;
    QCheckBox *CheckBoxAmortCalcSection = nullptr;
    QCheckBox *CheckBoxAmortCalcKickDoors = nullptr;
    QGroupBox *GroupBoxDust = nullptr;
    QCheckBox *CheckBoxDustProfileSetup = nullptr;
    TFrmParamFurnSelector *FrmDustProfile = nullptr;

    // "Наименования"
    TFrmParamValue *FrmNameVert = nullptr;
    TFrmParamValue *FrmNameTop = nullptr;
    TFrmParamValue *FrmNameBottom = nullptr;
    TFrmParamValue *FrmNameAmort = nullptr;
    TFrmParamValue *FrmNameDust = nullptr;
    TFrmParamValue *FrmNameInsert = nullptr;
    TFrmParamValue *FrmNameSeparate = nullptr;
    TFrmParamValue *FrmNameCompactor = nullptr;

    // "Составные части"
    TFrmBoxParts *FrmBoxParts = nullptr;

public slots:
    // Public so that the adapter can call them as well as Qt's signals. A handler that takes no
    // argument has to read the state of its check box from the widget itself.
    void UpdateControlsStand();
    void CheckBoxZaglVerhClick();
    void CheckBoxZaglSredClick();
    void CheckBoxZaglNizClick();
    void CheckBoxProfilesDSP_Add_SetupClick();
    void CheckBoxProfilesMiddleDSP_Add_SetupClick();
    void CheckBoxProfilesMirror_Add_SetupClick();
    void CheckBoxFrameFastClick();
    void CheckBoxAmortProfileSetupClick();
    void CheckBoxAmortProfileSetupAlwaysClick();
    void CheckBoxAmortProfileSetupSideClick();
    void CheckBoxAmortProfileSetupDoorsClick();
    void CheckBoxDustProfileSetupClick();

private:
    // Each builder is meant for one run per page: a second run would create a second set of
    // widgets and leave these fields pointing at the newer one.
    void BuildFramePage();
    void BuildAddPage();
    void BuildComplectPage();
    void BuildNamesPage();
    void SetupSelectors();
};

// Connects the frame door parameters with their page: the static members describe the kind without
// an instance, and the overrides serve the base class, which drives the page through its virtual
// calls.
class TDoorsFrameAdapterCombo : public TDoorsFrameAdapter
{
public:
    // The cast is unchecked. It holds as long as GetFrameClass names TFrmDoorParamsCombo, so the
    // two must be changed together; the result is null while FFrame is null.
    TFrmDoorParamsCombo *Frame() const noexcept { return static_cast<TFrmDoorParamsCombo *>(FFrame); }
    // Gives a borrowed pointer into FParams, which stays the owner. Don't keep it across a change
    // of FParams; the unchecked cast relies on DoorParamsClass naming the same type.
    TDoorParamsCombo *Params() const noexcept { return static_cast<TDoorParamsCombo *>(FParams.get()); }

    // Static, so the class of the parameters can be asked for before an adapter exists. The
    // virtual GetDoorParamsClass forwards here, which keeps the two answers the same.
    static TDrParamsClass DoorParamsClass() { return &TDoorParamsCombo::staticMetaObject; }
    // "Рамочные" (translated).
    static QString TabName();
    TDrParamsClass GetDoorParamsClass() const override { return DoorParamsClass(); }
    QString GetTabName() const override { return TabName(); }

    void SetEnabledDoor(bool Value) override;
    void UpdateControls() override;
    // The placement options of the cushioning profile that depend on the others.
    void UpdateAmortChecks();

protected:
    void BindFrame() override;
    // Deliberately empty in this adapter: the override satisfies the base class's call without
    // adding a step between binding the page and loading its controls.
    void PrepareFrame() override {}
    bool IsControlFixed(QWidget *Control) const override;
    // Has to name the same class that Frame() casts to, and that class needs its invokable
    // constructor to be created through this meta object.
    const QMetaObject *GetFrameClass() const override { return &TFrmDoorParamsCombo::staticMetaObject; }
    void LoadControls() override;
    void ApplyControls(QStringList *ErrorList) override;

private:
    // The constructor is private, so the befriended base class is the one outside place that can
    // create this adapter. Code elsewhere has to go through it.
    friend class TDoorsFrameAdapter;
    TDoorsFrameAdapterCombo() = default;
};
