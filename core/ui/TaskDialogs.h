// Task dialogs: the window every message box of the program is.
//
// A task dialog is described by a TASKDIALOGCONFIG (caption, main instruction,
// content, custom and common buttons, command links, radio buttons, a
// verification check box, an expandable details area, a footer, icons, a
// progress bar, a timer and a notification callback) and answers the TDM_*
// messages while it is open. CallTaskDialogIndirect runs one; there is no
// system task dialog on this platform, so it always runs the emulation
// (TTaskDialogEmu, a window of ordinary widgets laid out to fixed sizes and
// margins). TTaskDialog is the component the rest of the program uses.
//
// Main thread only.
#pragma once

#include "platform/Events.h"
#include "platform/SysUtils.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class TTaskForm;
class TTaskPanel;

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
inline constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);

// Flags (dwFlags).
inline constexpr uint32_t TDF_ENABLE_HYPERLINKS = 0x0001;
inline constexpr uint32_t TDF_USE_HICON_MAIN = 0x0002;
inline constexpr uint32_t TDF_USE_HICON_FOOTER = 0x0004;
inline constexpr uint32_t TDF_ALLOW_DIALOG_CANCELLATION = 0x0008;
inline constexpr uint32_t TDF_USE_COMMAND_LINKS = 0x0010;
inline constexpr uint32_t TDF_USE_COMMAND_LINKS_NO_ICON = 0x0020;
inline constexpr uint32_t TDF_EXPAND_FOOTER_AREA = 0x0040;
inline constexpr uint32_t TDF_EXPANDED_BY_DEFAULT = 0x0080;
inline constexpr uint32_t TDF_VERIFICATION_FLAG_CHECKED = 0x0100;
inline constexpr uint32_t TDF_SHOW_PROGRESS_BAR = 0x0200;
inline constexpr uint32_t TDF_SHOW_MARQUEE_PROGRESS_BAR = 0x0400;
inline constexpr uint32_t TDF_CALLBACK_TIMER = 0x0800;
inline constexpr uint32_t TDF_POSITION_RELATIVE_TO_WINDOW = 0x1000;
inline constexpr uint32_t TDF_RTL_LAYOUT = 0x2000;
inline constexpr uint32_t TDF_NO_DEFAULT_RADIO_BUTTON = 0x4000;
inline constexpr uint32_t TDF_CAN_BE_MINIMIZED = 0x8000;

// Common buttons (dwCommonButtons).
inline constexpr uint32_t TDCBF_OK_BUTTON = 0x01;
inline constexpr uint32_t TDCBF_YES_BUTTON = 0x02;
inline constexpr uint32_t TDCBF_NO_BUTTON = 0x04;
inline constexpr uint32_t TDCBF_CANCEL_BUTTON = 0x08;
inline constexpr uint32_t TDCBF_RETRY_BUTTON = 0x10;
inline constexpr uint32_t TDCBF_CLOSE_BUTTON = 0x20;

// Button identifiers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;
inline constexpr int IDHELP = 9;

// Notifications sent to the callback.
inline constexpr uint32_t TDN_CREATED = 0;
inline constexpr uint32_t TDN_NAVIGATED = 1;
inline constexpr uint32_t TDN_BUTTON_CLICKED = 2;
inline constexpr uint32_t TDN_HYPERLINK_CLICKED = 3;
inline constexpr uint32_t TDN_TIMER = 4;
inline constexpr uint32_t TDN_DESTROYED = 5;
inline constexpr uint32_t TDN_RADIO_BUTTON_CLICKED = 6;
inline constexpr uint32_t TDN_DIALOG_CONSTRUCTED = 7;
inline constexpr uint32_t TDN_VERIFICATION_CLICKED = 8;
inline constexpr uint32_t TDN_HELP = 9;
inline constexpr uint32_t TDN_EXPANDO_BUTTON_CLICKED = 10;

// Messages the open dialog answers (TTaskForm::Perform).
inline constexpr uint32_t TDM_NAVIGATE_PAGE = 0x465;
inline constexpr uint32_t TDM_CLICK_BUTTON = 0x466;
inline constexpr uint32_t TDM_SET_MARQUEE_PROGRESS_BAR = 0x467;
inline constexpr uint32_t TDM_SET_PROGRESS_BAR_STATE = 0x468;
inline constexpr uint32_t TDM_SET_PROGRESS_BAR_RANGE = 0x469;
inline constexpr uint32_t TDM_SET_PROGRESS_BAR_POS = 0x46A;
inline constexpr uint32_t TDM_SET_PROGRESS_BAR_MARQUEE = 0x46B;
inline constexpr uint32_t TDM_SET_ELEMENT_TEXT = 0x46C;
inline constexpr uint32_t TDM_CLICK_RADIO_BUTTON = 0x46E;
inline constexpr uint32_t TDM_ENABLE_BUTTON = 0x46F;
inline constexpr uint32_t TDM_ENABLE_RADIO_BUTTON = 0x470;
inline constexpr uint32_t TDM_CLICK_VERIFICATION = 0x471;
inline constexpr uint32_t TDM_UPDATE_ELEMENT_TEXT = 0x472;
inline constexpr uint32_t TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE = 0x473;
inline constexpr uint32_t TDM_UPDATE_ICON = 0x474;

// Elements of TDM_SET_ELEMENT_TEXT / TDM_UPDATE_ELEMENT_TEXT and TDM_UPDATE_ICON.
inline constexpr uintptr_t TDE_CONTENT = 0;
inline constexpr uintptr_t TDE_EXPANDED_INFORMATION = 1;
inline constexpr uintptr_t TDE_FOOTER = 2;
inline constexpr uintptr_t TDE_MAIN_INSTRUCTION = 3;
inline constexpr uintptr_t TDIE_ICON_MAIN = 0;
inline constexpr uintptr_t TDIE_ICON_FOOTER = 1;

// Progress bar states.
inline constexpr int PBST_NORMAL = 1;
inline constexpr int PBST_ERROR = 2;
inline constexpr int PBST_PAUSED = 3;

// Stock icons.
inline constexpr int TD_WARNING_ICON = 0xFFFF;
inline constexpr int TD_ERROR_ICON = 0xFFFE;
inline constexpr int TD_INFORMATION_ICON = 0xFFFD;
inline constexpr int TD_SHIELD_ICON = 0xFFFC;

inline constexpr uint32_t TaskDialogConfigSize = 96;

// A failure of the operating system, with its error code (a missing icon
// resource and the like).
class EOSErrorCode : public EOSError
{
public:
    EOSErrorCode(const QString &Msg, uint32_t Code) : EOSError(Msg), FErrorCode(Code) {}
    uint32_t ErrorCode() const noexcept { return FErrorCode; }

private:
    uint32_t FErrorCode;
};

// A failure that carries its own HRESULT.
class EOleSysError : public Exception
{
public:
    EOleSysError(const QString &Msg, HRESULT Code) : Exception(Msg), FErrorCode(Code) {}
    HRESULT ErrorCode() const noexcept { return FErrorCode; }

private:
    HRESULT FErrorCode;
};

// The module a configuration takes resources from (its hInstance): string
// resources for text fields given by identifier, icons by identifier.
class ITaskDialogModule
{
public:
    virtual ~ITaskDialogModule();
    // Null when the module has no such string.
    virtual QString LoadString(uint16_t Id) = 0;
    // Null when the module has no such icon. Size 0: the system icon size.
    virtual QIcon LoadIcon(int Id, int Size) = 0;
};

// A text field of the configuration: a string, the identifier of a string
// resource of the configuration's module (1 to 0xFFFF), or nothing.
class TTaskDialogText
{
public:
    TTaskDialogText() = default;
    TTaskDialogText(const QString &AText) : FText(AText) {}
    TTaskDialogText(const char *AText) : FText(QString::fromUtf8(AText)) {}
    static TTaskDialogText Resource(uint16_t AId)
    {
        TTaskDialogText t;
        t.FId = AId;
        return t;
    }
    bool IsEmpty() const noexcept { return FId == 0 && FText.isEmpty(); }
    uint16_t ResourceId() const noexcept { return FId; }
    const QString &Text() const noexcept { return FText; }

private:
    QString FText;
    uint16_t FId = 0;
};

struct TASKDIALOG_BUTTON
{
    int32_t nButtonID = 0;
    TTaskDialogText pszButtonText;
};

// The notification callback: the dialog window, the notification, its two
// parameters and the configuration's reference data. Texts passed in lParam
// (hyperlinks) point to zero-terminated UTF-16.
using PFTASKDIALOGCALLBACK = HRESULT (*)(TTaskForm *hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                         intptr_t lpRefData);

struct TASKDIALOGCONFIG
{
    uint32_t cbSize = TaskDialogConfigSize;
    QWidget *hwndParent = nullptr;
    ITaskDialogModule *hInstance = nullptr;
    uint32_t dwFlags = 0;
    uint32_t dwCommonButtons = 0;
    TTaskDialogText pszWindowTitle;
    QIcon hMainIcon;           // with TDF_USE_HICON_MAIN
    int32_t pszMainIcon = 0;   // otherwise: a stock icon or a resource identifier
    TTaskDialogText pszMainInstruction;
    TTaskDialogText pszContent;
    std::vector<TASKDIALOG_BUTTON> pButtons;
    int32_t nDefaultButton = 0;
    std::vector<TASKDIALOG_BUTTON> pRadioButtons;
    int32_t nDefaultRadioButton = 0;
    TTaskDialogText pszVerificationText;
    TTaskDialogText pszExpandedInformation;
    TTaskDialogText pszExpandedControlText;
    TTaskDialogText pszCollapsedControlText;
    QIcon hFooterIcon;           // with TDF_USE_HICON_FOOTER
    int32_t pszFooterIcon = 0;   // otherwise: a stock icon or a resource identifier
    TTaskDialogText pszFooter;
    PFTASKDIALOGCALLBACK pfCallback = nullptr;
    intptr_t lpCallbackData = 0;
    uint32_t cxWidth = 0;   // client width in pixels; 0: the standard width
};

// Runs a task dialog. The three results may each be null; nothing is written
// through a null one. S_OK when the dialog ran.
HRESULT CallTaskDialogIndirect(const TASKDIALOGCONFIG *pTaskConfig, int *pnButton, int *pnRadioButton,
                               int32_t *pfVerificationFlagChecked);
// The emulation's entry: E_INVALIDARG for a record whose cbSize is not 96;
// failures inside come back as HRESULTs.
HRESULT EmulatedTaskDialogIndirect(const TASKDIALOGCONFIG *pTaskConfig, int *pnButton, int *pnRadioButton,
                                   int32_t *pfVerificationFlagChecked);

// The emulated task dialog: builds a TTaskForm from a copy of the
// configuration, runs it modally, sends the notifications and answers the
// messages.
class TTaskDialogEmu : public TObject
{
public:
    TTaskDialogEmu(const TASKDIALOGCONFIG *pTaskConfig, int *pnButton, int *pnRadioButton,
                   int32_t *pfVerificationFlagChecked);
    ~TTaskDialogEmu() override;
    TTaskDialogEmu(const TTaskDialogEmu &) = delete;
    TTaskDialogEmu &operator=(const TTaskDialogEmu &) = delete;

    HRESULT Execute();

    TTaskForm *Form() const noexcept { return FForm; }
    // The answer to a TDM_* message.
    intptr_t HandleMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam);

    // Interaction, called by the window.
    void ButtonClick(QAbstractButton *Button);
    void RadioButtonClick(QRadioButton *Button);
    void VerificationClick(bool Checked);
    void HyperlinkClick(const QString &Link);
    void ExpandClick();
    void TimerTick();
    void HelpKey();
    bool CanClose() const noexcept { return FCanClose; }
    bool Expanded() const noexcept { return FExpanded; }

protected:
    virtual HRESULT BuildForm();
    virtual HRESULT RunForm();
    virtual void StoreResults();

private:
    friend class TTaskForm;
    QString ResolveText(const TTaskDialogText &Text) const;
    QString TextFromParam(intptr_t lParam) const;
    HRESULT DoCallback(uint32_t Notification, uintptr_t wParam, intptr_t lParam);
    // Runs an interaction handler; a failure closes the window and is raised
    // again once the modal run has returned.
    template <class F>
    void Guard(F &&Fn);
    QPushButton *CreatePushButton(int Id, const QString &Caption, int &X);
    QAbstractButton *CreateCommandLink(int Id, const QString &Text, int X, int &Y, int Width);
    void SetupButton(QAbstractButton *Button, int Id);
    QLabel *CreateIcon(QWidget *Parent, bool UseHandle, const QIcon &Handle, int Id, int Size, int X, int Y);
    QIcon LoadIcon(bool UseHandle, const QIcon &Handle, int Id, int Size) const;
    QLabel *CreateTextLabel(QWidget *Parent, const QString &Text, bool Links);
    void SetLabelText(QLabel *Label, const QString &Text);
    int LabelHeight(QLabel *Label, int Width) const;
    int ContentRoom(int Top) const;
    void SetElementText(uintptr_t Element, const QString &Text, bool Relayout);
    QLabel *ElementLabel(uintptr_t Element) const;
    void SetFormClientHeight(int Height);
    void SetMarquee(bool On);
    void PlaySound();
    void ApplyExpanded(bool Expand, bool Notify);

    // Positions in left-to-right coordinates; mirrored for right-to-left.
    void SetBounds(QWidget *W, const QRect &R);
    QRect Bounds(QWidget *W) const;
    void Realign();

    TTaskForm *FForm = nullptr;   // owned (deleted in the destructor)
    TTaskPanel *FPanelWorkArea = nullptr;
    TTaskPanel *FPanelButtons = nullptr;
    QLabel *FIcon = nullptr;
    QLabel *FTitle = nullptr;
    QLabel *FText1 = nullptr;
    QLabel *FText2 = nullptr;
    QScrollArea *FTextScroll = nullptr;   // holds the content when it is too tall for the screen
    QTimer *FTimer = nullptr;
    QProgressBar *FProgressBar = nullptr;
    QRadioButton *FRadioBtnFirst = nullptr;
    TTaskPanel *FPanelExpand = nullptr;
    QLabel *FDetailedText = nullptr;
    QPushButton *FExpandChevron = nullptr;
    QLabel *FExpandLabel = nullptr;
    QCheckBox *FCheckBox = nullptr;
    QPushButton *FBtnOK = nullptr;
    QPushButton *FBtnYes = nullptr;
    QPushButton *FBtnNo = nullptr;
    QPushButton *FBtnCancel = nullptr;
    QPushButton *FBtnRetry = nullptr;
    QPushButton *FBtnClose = nullptr;
    QAbstractButton *FBtnLast = nullptr;
    QAbstractButton *FBtnDefault = nullptr;
    QLabel *FFooterIcon = nullptr;
    QLabel *FFooterText1 = nullptr;
    QLabel *FFooterText2 = nullptr;
    TASKDIALOGCONFIG FTaskConfig;
    int *FButton = nullptr;
    int *FRadioButton = nullptr;
    int32_t *FVerificationFlagChecked = nullptr;
    int FModalResult = 0;
    int FRadioButtonResult = 0;
    bool FFlagChecked = false;
    bool FCanClose = false;

    bool FExpanded = false;
    bool FRunning = false;
    bool FMarquee = false;
    QString FExpandedControlText;
    QString FCollapsedControlText;
    int FProgressMin = 0;
    int FProgressMax = 100;
    int FProgressPos = 0;
    int FProgressState = PBST_NORMAL;
    int FMarqueeInterval = 0;
    int FMainIconSize = 0;
    int FFooterIconSize = 0;
    QElapsedTimer FTick;
    std::vector<QAbstractButton *> FButtons;   // push buttons and command links
    std::vector<QRadioButton *> FRadioButtons;
    QHash<QWidget *, QRect> FBounds;
    std::exception_ptr FPendingError;
};

// The window of an emulated task dialog.
class TTaskForm : public QDialog
{
    Q_OBJECT
public:
    // Dummy is the emulator the window belongs to (not owned).
    TTaskForm(QWidget *AOwner, TTaskDialogEmu *Dummy);

    TTaskDialogEmu *TaskDialog() const noexcept { return FTaskDialog; }
    bool RTL() const noexcept { return FRTL; }
    // Answers a TDM_* message; 0 for any other.
    intptr_t Perform(uint32_t Msg, uintptr_t wParam, intptr_t lParam);

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    TTaskDialogEmu *FTaskDialog;
    bool FRTL;
};

// ---------------------------------------------------------------------------
// The task-dialog component.

template <class E>
class TTaskDialogSet
{
public:
    constexpr TTaskDialogSet() noexcept = default;
    constexpr TTaskDialogSet(std::initializer_list<E> L) noexcept
    {
        for (E e : L)
            FBits |= 1u << e;
    }
    static constexpr TTaskDialogSet FromBits(uint32_t Bits) noexcept
    {
        TTaskDialogSet s;
        s.FBits = Bits;
        return s;
    }
    constexpr bool Contains(E e) const noexcept { return (FBits >> e) & 1u; }
    constexpr void Include(E e) noexcept { FBits |= 1u << e; }
    constexpr void Exclude(E e) noexcept { FBits &= ~(1u << e); }
    constexpr uint32_t Bits() const noexcept { return FBits; }
    friend constexpr bool operator==(TTaskDialogSet a, TTaskDialogSet b) noexcept { return a.FBits == b.FBits; }

private:
    uint32_t FBits = 0;
};

// In the order of the TDF_* bits.
enum TTaskDialogFlag : uint8_t {
    tfEnableHyperlinks, tfUseHiconMain, tfUseHiconFooter, tfAllowDialogCancellation, tfUseCommandLinks,
    tfUseCommandLinksNoIcon, tfExpandFooterArea, tfExpandedByDefault, tfVerificationFlagChecked,
    tfShowProgressBar, tfShowMarqueeProgressBar, tfCallbackTimer, tfPositionRelativeToWindow, tfRtlLayout,
    tfNoDefaultRadioButton, tfCanBeMinimized
};
using TTaskDialogFlags = TTaskDialogSet<TTaskDialogFlag>;

// In the order of the TDCBF_* bits.
enum TTaskDialogCommonButton : uint8_t { tcbOk, tcbYes, tcbNo, tcbCancel, tcbRetry, tcbClose };
using TTaskDialogCommonButtons = TTaskDialogSet<TTaskDialogCommonButton>;

// Main and footer icons; a value above tdiShield is a resource identifier.
using TTaskDialogIcon = int;
inline constexpr TTaskDialogIcon tdiNone = 0;
inline constexpr TTaskDialogIcon tdiWarning = 1;
inline constexpr TTaskDialogIcon tdiError = 2;
inline constexpr TTaskDialogIcon tdiInformation = 3;
inline constexpr TTaskDialogIcon tdiShield = 4;

class TTaskDialogBaseButtonItem
{
public:
    virtual ~TTaskDialogBaseButtonItem() = default;
    QString Caption;
    int ModalResult = 0;   // the button's identifier
    bool Default = false;
    bool Enabled = true;
    int Index = 0;
};

class TTaskDialogButtonItem : public TTaskDialogBaseButtonItem
{
public:
    // Shown as the note of a command link.
    QString CommandLinkHint;
    bool ElevationRequired = false;
};

class TTaskDialogRadioButtonItem : public TTaskDialogBaseButtonItem
{
};

template <class Item>
class TTaskDialogButtons
{
public:
    // New items take FirstResult + their index as identifier.
    explicit TTaskDialogButtons(int FirstResult) : FFirstResult(FirstResult) {}
    Item *Add()
    {
        auto item = std::make_unique<Item>();
        item->Index = Count();
        item->ModalResult = FFirstResult + item->Index;
        FItems.push_back(std::move(item));
        return FItems.back().get();
    }
    int Count() const noexcept { return int(FItems.size()); }
    Item *Items(int Index) const
    {
        if (Index < 0 || Index >= Count())
            RaiseListIndexError(Index);
        return FItems[size_t(Index)].get();
    }
    Item *FindButton(int ModalResult) const noexcept
    {
        for (const auto &i : FItems)
            if (i->ModalResult == ModalResult)
                return i.get();
        return nullptr;
    }
    Item *DefaultButton() const noexcept
    {
        for (const auto &i : FItems)
            if (i->Default)
                return i.get();
        return nullptr;
    }
    void Clear() noexcept { FItems.clear(); }

private:
    int FFirstResult;
    std::vector<std::unique_ptr<Item>> FItems;
};

class TTaskDialog : public TObject
{
public:
    TTaskDialog();
    ~TTaskDialog() override;
    TTaskDialog(const TTaskDialog &) = delete;
    TTaskDialog &operator=(const TTaskDialog &) = delete;

    // Runs the dialog parented to the active window.
    bool Execute();
    bool Execute(QWidget *ParentWnd);

    QString Caption;            // window title
    QString Title;              // main instruction
    QString Text;               // content
    QString FooterText;
    QString VerificationText;
    QString ExpandedText;
    QString ExpandButtonCaption;
    TTaskDialogFlags Flags = {tfAllowDialogCancellation};
    TTaskDialogCommonButtons CommonButtons = {tcbOk, tcbCancel};
    TTaskDialogCommonButton DefaultButton = tcbOk;
    TTaskDialogIcon MainIcon = tdiInformation;
    TTaskDialogIcon FooterIcon = tdiNone;
    QIcon CustomMainIcon;     // with tfUseHiconMain
    QIcon CustomFooterIcon;   // with tfUseHiconFooter
    TTaskDialogButtons<TTaskDialogButtonItem> Buttons{100};
    TTaskDialogButtons<TTaskDialogRadioButtonItem> RadioButtons{200};

    // After a run: the identifier of the button that closed the dialog, the
    // custom button and the radio button chosen (null when none).
    int ModalResult = 0;
    TTaskDialogButtonItem *Button = nullptr;
    TTaskDialogRadioButtonItem *RadioButton = nullptr;
    // While the dialog is open: its window (messages go to its Perform).
    TTaskForm *Handle() const noexcept { return FHandle; }
    bool Expanded() const noexcept { return FExpanded; }
    // The link of the last hyperlink click.
    const QString &URL() const noexcept { return FURL; }

    // OnButtonClicked: (Sender, ModalResult, CanClose); clearing CanClose keeps
    // the dialog open. OnTimer: (Sender, milliseconds, Reset).
    TMethod<TObject *, int, bool &> OnButtonClicked;
    TMethod<TObject *, int, bool &> OnTimer;
    TNotifyEvent OnDialogCreated;
    TNotifyEvent OnDialogConstructed;
    TNotifyEvent OnDialogDestroyed;
    TNotifyEvent OnRadioButtonClicked;
    TNotifyEvent OnHyperlinkClicked;
    TNotifyEvent OnVerificationClicked;
    TNotifyEvent OnExpanded;
    TNotifyEvent OnHelp;

protected:
    virtual bool DoExecute(QWidget *ParentWnd);

private:
    static HRESULT Callback(TTaskForm *hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t lpRefData);
    HRESULT DoCallback(TTaskForm *hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

    TTaskForm *FHandle = nullptr;
    bool FExpanded = false;
    QString FURL;
};
