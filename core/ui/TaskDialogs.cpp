/*
 * Emulates the platform's task dialog with widgets and wraps it in an object with events.
 * TTaskDialog::DoExecute packs its properties into a TASKDIALOGCONFIG; TTaskDialogEmu builds a
 * TTaskForm from it by absolute coordinates, runs it modally and writes the results to the
 * caller's variables. What happens in the window travels outwards as TDN_ notifications through
 * the callback to the TTaskDialog events, and commands travel inwards as TDM_ messages through
 * TTaskForm::Perform to HandleMessage. An exception caught by Guard inside the event loop is kept,
 * raised again in RunForm and mostly becomes a result code in EmulatedTaskDialogIndirect.
 */
#include "core/ui/TaskDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <limits>

ITaskDialogModule::~ITaskDialogModule() = default;

// ---------------------------------------------------------------------------
// A panel of the dialog: a plain area in the window or the form colour,
// optionally with a raised line along its top edge.
class TTaskPanel : public QWidget
{
public:
    TTaskPanel(QWidget *Parent, QPalette::ColorRole Role, bool TopLine) : QWidget(Parent), FTopLine(TopLine)
    {
        // The role names a palette entry, so the panel follows the theme; it shows because the
        // automatic fill is switched on as well.
        setBackgroundRole(Role);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!FTopLine)
            return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width() - 1, 0);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, 1, width() - 1, 1);
    }

private:
    bool FTopLine;
};

namespace {

// Dynamic property with a button's identifier, written when the button is made and read back by
// ButtonId.
constexpr const char *ButtonIdProperty = "TaskButtonId";
// Dynamic property with a label's text as it was given, before links become HTML; SetElementText
// compares a new text with it.
constexpr const char *SourceTextProperty = "TaskText";
// Client width when the configuration gives none; the window may still grow for its buttons.
constexpr int StandardWidth = 454;
// Provisional client height while the window is built, and the least height BuildForm gives it at
// the end.
constexpr int StandardHeight = 80;
constexpr int ButtonWidth = 75;
// Least height of a push button, and both sides of the square expand button.
constexpr int ButtonHeight = 25;
constexpr int FooterIconSize = 24;
// Code of the error LoadIcon raises when an icon cannot be had.
constexpr uint32_t ERROR_RESOURCE_NAME_NOT_FOUND = 1813;

// The platform's captions of the common buttons by identifier.
QString StandardCaption(int Id)
{
    switch (Id) {
    case IDOK:
        return QStringLiteral("OK");
    case IDCANCEL:
        return QStringLiteral("Cancel");
    case IDABORT:
        return QStringLiteral("Abort");
    case IDRETRY:
        return QStringLiteral("&Retry");
    case IDIGNORE:
        return QStringLiteral("&Ignore");
    case IDYES:
        return QStringLiteral("&Yes");
    case IDNO:
        return QStringLiteral("&No");
    case IDCLOSE:
        return QStringLiteral("&Close");
    case IDHELP:
        return QStringLiteral("&Help");
    case 12:
        return QStringLiteral("&All");
    // A button with neither a text nor an identifier listed here is left without a caption.
    default:
        return QString();
    }
}

// Tells the predefined icons from resource identifiers; the predefined ones need no module to load
// from.
bool IsStockIcon(int Id)
{
    return Id == TD_WARNING_ICON || Id == TD_ERROR_ICON || Id == TD_INFORMATION_ICON || Id == TD_SHIELD_ICON;
}

int SystemIconSize()
{
    return QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
}

QIcon StockIcon(int Id)
{
    QStyle *style = QApplication::style();
    switch (Id) {
    case TD_ERROR_ICON:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TD_INFORMATION_ICON:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case TD_SHIELD_ICON: {
        QIcon shield = style->standardIcon(QStyle::SP_VistaShield);
        // A style may have no shield; the warning sign then stands in for it.
        if (!shield.isNull())
            return shield;
        break;
    }
    default:
        break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxWarning);
}

// Task-dialog hyperlinks are <a href="...">text</a> (or <a>text</a>) in
// otherwise plain text; the rest is shown literally.
QString HyperlinkTextToHtml(const QString &Text)
{
    // Group 1 is the target, group 2 the shown text. The lazy match ends at the nearest closing
    // tag, so two links in one text stay two.
    static const QRegularExpression link(QStringLiteral("<a(?:\\s+href\\s*=\\s*\"([^\"]*)\")?\\s*>(.*?)</a>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    // Escaping keeps other markup in the caller's text literal; the anchors and line breaks built
    // here are the HTML that takes effect.
    auto plain = [](const QString &s) {
        return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    };
    QString html;
    // The end of the last link found. The text between links, and the rest after the loop, are
    // taken from here, so no part is lost or doubled.
    qsizetype pos = 0;
    for (auto it = link.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        html += plain(Text.mid(pos, m.capturedStart() - pos));
        const QString inner = m.captured(2);
        // A link without a target, or with an empty one, reports its own text when it is
        // activated.
        const QString href = m.capturedLength(1) > 0 ? m.captured(1) : inner;
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), plain(inner));
        pos = m.capturedEnd();
    }
    html += plain(Text.mid(pos));
    return html;
}

// Width of the text on one line, as the label font draws it.
int SingleLineWidth(const QFont &Font, const QString &Text)
{
    const QFontMetrics fm(Font);
    // The rectangle is so wide that in practice lines end just at the breaks in the text, and the
    // result is the width of the longest one.
    return fm.boundingRect(QRect(0, 0, 10240, 100000), Qt::AlignLeft | Qt::TextWordWrap, Text).width();
}

// Height of the text wrapped at Width. A width of 0 or less is taken as 1, so the measuring
// rectangle is never empty.
int WrappedHeight(const QFont &Font, const QString &Text, int Width)
{
    const QFontMetrics fm(Font);
    return fm.boundingRect(QRect(0, 0, std::max(Width, 1), 100000), Qt::AlignLeft | Qt::TextWordWrap, Text)
        .height();
}

// The text with 8 pixels at each side and 4 above and below. The mnemonic flag keeps the ampersand
// of a caption such as "&Retry" out of the width.
QSize IdealButtonSize(const QAbstractButton *Button)
{
    const QFontMetrics fm(Button->font());
    const QSize text = fm.size(Qt::TextShowMnemonic, Button->text());
    return QSize(text.width() + 16, text.height() + 8);
}

// An object without the property gives 0.
int ButtonId(const QObject *Button)
{
    return Button->property(ButtonIdProperty).toInt();
}

// Suspends painting of the window while its layout changes.
class TUpdatesLock
{
public:
    // Remembers the former state and puts that back, so that an inner lock does not switch
    // painting on while an outer one still holds. The widget must outlive the lock.
    explicit TUpdatesLock(QWidget *W) : FWidget(W), FWas(W->updatesEnabled()) { W->setUpdatesEnabled(false); }
    ~TUpdatesLock() { FWidget->setUpdatesEnabled(FWas); }
    TUpdatesLock(const TUpdatesLock &) = delete;
    TUpdatesLock &operator=(const TUpdatesLock &) = delete;

private:
    QWidget *FWidget;
    bool FWas;
};

} // namespace

// ---------------------------------------------------------------------------
// Choice of the implementation. There is no system task dialog here, so every
// call runs the emulation; the choice is made once like everything else that
// depends on what the system offers.

using TTaskDialogIndirectProc = HRESULT (*)(const TASKDIALOGCONFIG *, int *, int *, int32_t *);

HRESULT CallTaskDialogIndirect(const TASKDIALOGCONFIG *pTaskConfig, int *pnButton, int *pnRadioButton,
                               int32_t *pfVerificationFlagChecked)
{
    static const TTaskDialogIndirectProc proc = &EmulatedTaskDialogIndirect;
    return proc(pTaskConfig, pnButton, pnRadioButton, pfVerificationFlagChecked);
}

// Checks the configuration, sets each output the caller gave to 0 and runs the dialog. The size
// field must match exactly. Results are written after a successful run, so that after a failure
// the outputs still read 0. Exceptions that match none of the handlers pass on to the caller.
HRESULT EmulatedTaskDialogIndirect(const TASKDIALOGCONFIG *pTaskConfig, int *pnButton, int *pnRadioButton,
                                   int32_t *pfVerificationFlagChecked)
{
    if (!pTaskConfig || pTaskConfig->cbSize != TaskDialogConfigSize)
        return E_INVALIDARG;
    if (pnButton)
        *pnButton = 0;
    if (pnRadioButton)
        *pnRadioButton = 0;
    if (pfVerificationFlagChecked)
        *pfVerificationFlagChecked = 0;
    try {
        // The emulation lives for this call; its destructor removes the window on every way out,
        // exceptions included.
        TTaskDialogEmu emu(pTaskConfig, pnButton, pnRadioButton, pfVerificationFlagChecked);
        return emu.Execute();
    } catch (const EOleSysError &e) {
        return e.ErrorCode();
    } catch (const EOSErrorCode &e) {
        // An error without a code is still a failure, never S_OK.
        if (e.ErrorCode() == 0)
            return E_FAIL;
        // The low 16 bits of the system error go into a failure code: 1813 is 0x715 and gives
        // 0x80070715.
        return HRESULT(0x80070000u | (e.ErrorCode() & 0xFFFFu));
    } catch (const EOSError &) {
        return E_FAIL;
    } catch (const std::exception &) {
        return E_UNEXPECTED;
    }
}

// ---------------------------------------------------------------------------
// TTaskForm

TTaskForm::TTaskForm(QWidget *AOwner, TTaskDialogEmu *Dummy)
    : QDialog(AOwner), FTaskDialog(Dummy), FRTL(Dummy && (Dummy->FTaskConfig.dwFlags & TDF_RTL_LAYOUT))
{
    // This turns the text and the controls' own drawing; positions set by hand are mirrored in
    // SetBounds.
    if (FRTL)
        setLayoutDirection(Qt::RightToLeft);
}

// Entry for messages to the window. The test relies on TDM_NAVIGATE_PAGE being the lowest number
// and TDM_UPDATE_ICON the highest: a message outside that range gives 0 and goes no further.
intptr_t TTaskForm::Perform(uint32_t Msg, uintptr_t wParam, intptr_t lParam)
{
    if (Msg < TDM_NAVIGATE_PAGE || Msg > TDM_UPDATE_ICON || !FTaskDialog)
        return 0;
    return FTaskDialog->HandleMessage(Msg, wParam, lParam);
}

// QDialog sends both Esc and the close button here. The result is IDCANCEL even when the dialog
// shows no Cancel button; where closing is not allowed, nothing happens and the window stays open.
void TTaskForm::reject()
{
    // Closing without a button is allowed only for a cancellable dialog.
    if (FTaskDialog && FTaskDialog->CanClose())
        done(IDCANCEL);
}

void TTaskForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier && FTaskDialog) {
        // The help callback may throw, and this runs inside the event loop, hence Guard.
        FTaskDialog->Guard([this] { FTaskDialog->HelpKey(); });
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TTaskForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // must not sound again.
    if (FTaskDialog && !e->spontaneous())
        FTaskDialog->PlaySound();
}

void TTaskForm::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // A resize that arrives before the three panels exist has no effect, as Realign then returns
    // at once.
    if (FTaskDialog)
        FTaskDialog->Realign();
}

// ---------------------------------------------------------------------------
// TTaskDialogEmu

TTaskDialogEmu::TTaskDialogEmu(const TASKDIALOGCONFIG *pTaskConfig, int *pnButton, int *pnRadioButton,
                               int32_t *pfVerificationFlagChecked)
    : FTaskConfig(*pTaskConfig), FButton(pnButton), FRadioButton(pnRadioButton),
      FVerificationFlagChecked(pfVerificationFlagChecked)
{
}

TTaskDialogEmu::~TTaskDialogEmu()
{
    // Takes the child widgets and the timer with it.
    delete FForm;
}

// A negative result of either step ends the sequence before the caller's variables are written.
HRESULT TTaskDialogEmu::Execute()
{
    HRESULT hr = BuildForm();
    if (hr < 0)
        return hr;
    hr = RunForm();
    if (hr < 0)
        return hr;
    StoreResults();
    return S_OK;
}

// Resource number 0 marks a literal text. A resource text without a module gives an empty string,
// which BuildForm treats like a text that was not given.
QString TTaskDialogEmu::ResolveText(const TTaskDialogText &Text) const
{
    if (Text.ResourceId() == 0)
        return Text.Text();
    if (!FTaskConfig.hInstance)
        return QString();
    // A string resource is read into a buffer of 4,096 characters.
    return FTaskConfig.hInstance->LoadString(Text.ResourceId()).left(4095);
}

QString TTaskDialogEmu::TextFromParam(intptr_t lParam) const
{
    if (lParam == 0)
        return QString();
    // The parameter holds either a resource number or an address: 1 to 65535 are numbers, anything
    // else but 0 points to zero-terminated UTF-16 text that must stay valid during the call.
    if (lParam > 0 && lParam < 0x10000)
        return ResolveText(TTaskDialogText::Resource(uint16_t(lParam)));
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(lParam));
}

// Without a callback the answer is 0, the same as S_OK: a clicked button closes the dialog and the
// timer count runs on.
HRESULT TTaskDialogEmu::DoCallback(uint32_t Notification, uintptr_t wParam, intptr_t lParam)
{
    if (!FTaskConfig.pfCallback)
        return 0;
    return FTaskConfig.pfCallback(FForm, Notification, wParam, lParam, FTaskConfig.lpCallbackData);
}

template <class F>
void TTaskDialogEmu::Guard(F &&Fn)
{
    // Outside exec no event loop lies between this call and the caller, so an exception may simply
    // pass.
    if (!FRunning) {
        Fn();
        return;
    }
    // Exceptions must not pass through the window system's event loop: the
    // first one closes the window and RunForm raises it again.
    try {
        Fn();
    } catch (...) {
        if (!FPendingError)
            FPendingError = std::current_exception();
        // The 0 does not reach the caller as a result, since RunForm raises the kept exception
        // instead.
        if (FForm)
            FForm->done(0);
    }
}

// Places a child by left-to-right coordinates. FBounds keeps these, and just the geometry given to
// the widget is mirrored: in a parent 454 wide, a button at x 369 with width 75 goes to 454 - 369
// - 75 = 10 in a right-to-left dialog.
void TTaskDialogEmu::SetBounds(QWidget *W, const QRect &R)
{
    FBounds.insert(W, R);
    QRect physical = R;
    if (FForm && FForm->RTL() && W->parentWidget())
        physical.moveLeft(W->parentWidget()->width() - R.x() - R.width());
    W->setGeometry(physical);
}

// The left-to-right rectangle, on which the layout arithmetic works in both directions. A widget
// not placed through SetBounds gives its real geometry.
QRect TTaskDialogEmu::Bounds(QWidget *W) const
{
    return FBounds.value(W, W->geometry());
}

// Stacks the panels from the bottom up: the buttons, then the details if they have a place of
// their own, and the work area gets the height that is left. Panel heights are taken as they are,
// so a caller changes them first.
void TTaskDialogEmu::Realign()
{
    if (!FForm || !FPanelWorkArea || !FPanelButtons || !FPanelExpand)
        return;
    const int w = FForm->width();
    int bottom = FForm->height();
    const bool expandInButtons = FPanelExpand->parentWidget() == FPanelButtons;
    // isHidden is asked, not isVisible, because no child counts as visible before the window
    // itself is shown, and this already runs during BuildForm.
    if (!FPanelButtons->isHidden()) {
        const int h = FPanelButtons->height();
        FPanelButtons->setGeometry(0, bottom - h, w, h);
        bottom -= h;
        // Here the details panel is a child of the button panel and takes its lower end, in the
        // height ApplyExpanded added for it.
        if (expandInButtons && !FPanelExpand->isHidden())
            FPanelExpand->setGeometry(0, h - FPanelExpand->height(), w, FPanelExpand->height());
    }
    if (!expandInButtons && !FPanelExpand->isHidden()) {
        const int h = FPanelExpand->height();
        FPanelExpand->setGeometry(0, bottom - h, w, h);
        bottom -= h;
    }
    if (FPanelExpand->isHidden())   // keeps its height for the next expansion
        FPanelExpand->resize(w, FPanelExpand->height());
    FPanelWorkArea->setGeometry(0, 0, w, std::max(bottom, 0));
    // A mirrored position depends on the parent's width, which may just have changed, so the
    // stored rectangles are applied again.
    if (FForm->RTL()) {
        for (auto it = FBounds.cbegin(); it != FBounds.cend(); ++it)
            SetBounds(it.key(), it.value());
    }
}

// The fixed size also keeps the user from resizing the window. Realign is called directly because
// a window not yet shown gets its resize event later.
void TTaskDialogEmu::SetFormClientHeight(int Height)
{
    FForm->setFixedSize(FForm->width(), Height);
    Realign();
}

QLabel *TTaskDialogEmu::CreateTextLabel(QWidget *Parent, const QString &Text, bool Links)
{
    auto *label = new QLabel(Parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (Links) {
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The label must not open the target itself: a click goes to the callback as
        // TDN_HYPERLINK_CLICKED.
        label->setOpenExternalLinks(false);
        QObject::connect(label, &QLabel::linkActivated, label,
                         [this](const QString &link) { Guard([&] { HyperlinkClick(link); }); });
    } else {
        label->setTextFormat(Qt::PlainText);
    }
    // Comes after the text format is set, since SetLabelText decides by it whether links are
    // turned into HTML.
    SetLabelText(label, Text);
    return label;
}

void TTaskDialogEmu::SetLabelText(QLabel *Label, const QString &Text)
{
    Label->setProperty(SourceTextProperty, Text);
    Label->setText(Label->textFormat() == Qt::RichText ? HyperlinkTextToHtml(Text) : Text);
}

// The height left for the content when the work area has reached Top: the
// screen's available height less the window's frame, the button panel and
// the margins; never less than a few lines.
int TTaskDialogEmu::ContentRoom(int Top) const
{
    QScreen *screen = FTaskConfig.hwndParent ? FTaskConfig.hwndParent->screen() : QGuiApplication::primaryScreen();
    // Without a screen there is no limit, and the content is not made to scroll.
    if (!screen)
        return std::numeric_limits<int>::max();
    const int frame = 60;   // the title bar and borders a window manager adds
    int rest = Top + 10 + 5 + frame;
    if (FPanelButtons && !FPanelButtons->isHidden())
        rest += FPanelButtons->height();
    // With 1040 pixels available, Top at 60 and a button panel of 46, the rest is 60 + 10 + 5 + 60
    // + 46 = 181 and the content may take 859. The second value, five lines of the form font, wins
    // on a very low screen.
    return std::max(screen->availableGeometry().height() - rest, 5 * QFontMetrics(FForm->font()).height());
}

// Rich text is measured by the label itself, because its text holds tags that must not count. A
// label that cannot tell its height answers with a negative number, taken as 0 here.
int TTaskDialogEmu::LabelHeight(QLabel *Label, int Width) const
{
    if (Label->textFormat() == Qt::RichText)
        return std::max(Label->heightForWidth(Width), 0);
    return WrappedHeight(Label->font(), Label->text(), Width);
}

QIcon TTaskDialogEmu::LoadIcon(bool UseHandle, const QIcon &Handle, int Id, int Size) const
{
    QIcon icon;
    if (UseHandle)
        icon = Handle;
    else if (IsStockIcon(Id))
        icon = StockIcon(Id);
    else if (FTaskConfig.hInstance)
        icon = FTaskConfig.hInstance->LoadIcon(Id, Size);
    // Reached by an empty handle, an identifier that yields no icon, or a resource identifier
    // without a module. During BuildForm the error fails the whole dialog.
    if (icon.isNull())
        throw EOSErrorCode(QStringLiteral("The specified resource name cannot be found in the image file"),
                           ERROR_RESOURCE_NAME_NOT_FOUND);
    return icon;
}

QLabel *TTaskDialogEmu::CreateIcon(QWidget *Parent, bool UseHandle, const QIcon &Handle, int Id, int Size, int X,
                                   int Y)
{
    // An icon that is not asked for gives null and no error: an empty handle, identifier 0, or a
    // resource identifier without a module. One that is asked for but cannot be loaded raises an
    // error in LoadIcon.
    const bool asked = UseHandle ? !Handle.isNull() : Id != 0 && (FTaskConfig.hInstance || IsStockIcon(Id));
    if (!asked)
        return nullptr;
    const int size = Size > 0 ? Size : SystemIconSize();
    const QIcon icon = LoadIcon(UseHandle, Handle, Id, size);
    auto *image = new QLabel(Parent);
    image->setPixmap(icon.pixmap(size, size));
    SetBounds(image, QRect(X, Y, size, size));
    return image;
}

// The wiring shared by push buttons and command links. FButtons is the list HandleMessage searches
// by identifier, so a button left out of it could not be clicked, enabled or marked by a message.
void TTaskDialogEmu::SetupButton(QAbstractButton *Button, int Id)
{
    Button->setProperty(ButtonIdProperty, Id);
    Button->setObjectName(QStringLiteral("Button%1").arg(Id));
    QObject::connect(Button, &QAbstractButton::clicked, Button,
                     [this, Button] { Guard([&] { ButtonClick(Button); }); });
    // The default is matched by identifier. QCommandLinkButton is itself a QPushButton, so the
    // cast serves both kinds.
    if (Id == FTaskConfig.nDefaultButton) {
        FBtnDefault = Button;
        if (auto *push = qobject_cast<QPushButton *>(Button))
            push->setDefault(true);
    }
    // A Cancel button, common or custom, also permits Esc and the close button.
    if (Id == IDCANCEL)
        FCanClose = true;
    FButtons.push_back(Button);
}

// Places a button to the left of the previous one. X comes in as that button's left edge, or as
// the client width for the first, and leaves as the new left edge: at width 454 two buttons of the
// least width stand at 369 and 284.
QPushButton *TTaskDialogEmu::CreatePushButton(int Id, const QString &Caption, int &X)
{
    auto *button = new QPushButton(Caption, FPanelButtons);
    SetupButton(button, Id);
    const QSize ideal = IdealButtonSize(button);
    const int w = std::max(ButtonWidth, ideal.width() + 20);
    const int h = std::max(ButtonHeight, ideal.height());
    X = X - w - 10;
    SetBounds(button, QRect(X, 10, w, h));
    // Buttons are placed leftwards, so in the end this is the leftmost one; BuildForm uses it as
    // the fallback default and to see whether the row fits.
    FBtnLast = button;
    return button;
}

QAbstractButton *TTaskDialogEmu::CreateCommandLink(int Id, const QString &Text, int X, int &Y, int Width)
{
    QString caption = Text;
    QString note;
    // The first line becomes the caption and all after the first line feed the note below it.
    // DoExecute joins Caption and CommandLinkHint in just this form.
    const qsizetype lf = Text.indexOf(QLatin1Char('\n'));
    if (lf >= 0) {
        caption = Text.left(lf).trimmed();
        note = Text.mid(lf + 1).trimmed();
    }
    auto *link = new QCommandLinkButton(caption, note, FPanelWorkArea);
    if (FTaskConfig.dwFlags & TDF_USE_COMMAND_LINKS_NO_ICON)
        link->setIcon(QIcon());
    SetupButton(link, Id);
    const int h = std::max(ButtonHeight + 10, link->heightForWidth(Width));
    SetBounds(link, QRect(X, Y, Width, h));
    // Y leaves as the lower edge of the link, without a gap, so consecutive links touch.
    Y += h;
    return link;
}

// Creates the widgets in an order that matters: x and y are a cursor that runs through the button
// panel and then starts again at 10 in the work area. The button panel comes first because its
// buttons may widen the window, and the texts of the work area must be wrapped to the final width.
HRESULT TTaskDialogEmu::BuildForm()
{
    const TASKDIALOGCONFIG &c = FTaskConfig;
    const uint32_t flags = c.dwFlags;
    const bool footerExpand = flags & TDF_EXPAND_FOOTER_AREA;

    // 1. The window.
    FForm = new TTaskForm(c.hwndParent, this);
    FForm->setObjectName(QStringLiteral("TaskForm"));
    int clientWidth = c.cxWidth != 0 ? int(c.cxWidth) : StandardWidth;
    FForm->setFixedSize(clientWidth, StandardHeight);
    QString title = ResolveText(c.pszWindowTitle);
    if (title.isEmpty())
        title = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    FForm->setWindowTitle(title);
    // Set before the buttons are made, since SetupButton may still turn it on.
    FCanClose = flags & TDF_ALLOW_DIALOG_CANCELLATION;

    // 2.-5. The panels.
    auto createExpandPanel = [&](QWidget *parent) {
        FPanelExpand = new TTaskPanel(parent, footerExpand ? QPalette::Window : QPalette::Base, footerExpand);
        FPanelExpand->setObjectName(QStringLiteral("PanelExpand"));
        FPanelExpand->setGeometry(0, 0, clientWidth, 20);
        FPanelExpand->hide();
    };
    // The details panel needs its parent first: the form here, or the button panel after that has
    // been created.
    if (!footerExpand)
        createExpandPanel(FForm);
    FPanelButtons = new TTaskPanel(FForm, QPalette::Window, true);
    FPanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    FPanelButtons->setGeometry(0, 0, clientWidth, 46);
    if (footerExpand)
        createExpandPanel(FPanelButtons);
    FPanelWorkArea = new TTaskPanel(FForm, QPalette::Base, false);
    FPanelWorkArea->setObjectName(QStringLiteral("PanelWorkArea"));

    // 6.-8. Push buttons, from the right edge leftwards.
    uint32_t common = c.dwCommonButtons;
    // With neither common nor custom buttons the dialog gets an OK button, so that it can be
    // closed.
    if (common == 0 && c.pButtons.empty())
        common = TDCBF_OK_BUTTON;
    const bool commandLinks = flags & (TDF_USE_COMMAND_LINKS | TDF_USE_COMMAND_LINKS_NO_ICON);
    int x = clientWidth;
    int y = 10;
    std::vector<QPushButton *> pushButtons;
    // Ties the flag of a common button to its identifier and to the member that keeps the widget.
    struct TCommon
    {
        uint32_t Flag;
        int Id;
        QPushButton *TTaskDialogEmu::*Field;
    };
    // Listed from right to left as they stand on the screen: Close is at the far right and OK is
    // the leftmost of these.
    static constexpr TCommon commonButtons[] = {
        {TDCBF_CLOSE_BUTTON, IDCLOSE, &TTaskDialogEmu::FBtnClose},
        {TDCBF_CANCEL_BUTTON, IDCANCEL, &TTaskDialogEmu::FBtnCancel},
        {TDCBF_RETRY_BUTTON, IDRETRY, &TTaskDialogEmu::FBtnRetry},
        {TDCBF_NO_BUTTON, IDNO, &TTaskDialogEmu::FBtnNo},
        {TDCBF_YES_BUTTON, IDYES, &TTaskDialogEmu::FBtnYes},
        {TDCBF_OK_BUTTON, IDOK, &TTaskDialogEmu::FBtnOK},
    };
    for (const TCommon &cb : commonButtons) {
        if (common & cb.Flag) {
            this->*cb.Field = CreatePushButton(cb.Id, StandardCaption(cb.Id), x);
            pushButtons.push_back(this->*cb.Field);
        }
    }
    if (!commandLinks) {
        // Backwards, because each button goes to the left of the last: the custom buttons keep
        // their given order and stand left of the common ones.
        for (auto it = c.pButtons.rbegin(); it != c.pButtons.rend(); ++it) {
            QString caption = ResolveText(it->pszButtonText);
            if (it->pszButtonText.IsEmpty())
                caption = StandardCaption(it->nButtonID);
            pushButtons.push_back(CreatePushButton(it->nButtonID, caption, x));
        }
    }
    // Tab order left to right: each button goes before those created earlier.
    for (size_t i = pushButtons.size(); i-- > 1;)
        QWidget::setTabOrder(pushButtons[i], pushButtons[i - 1]);
    if (!pushButtons.empty()) {
        // No push button matched nDefaultButton, so the leftmost takes the part. Command links are
        // made later, and one that matches then replaces it through SetupButton.
        if (!FBtnDefault) {
            FBtnDefault = FBtnLast;
            static_cast<QPushButton *>(FBtnLast)->setDefault(true);
        }
        // QRect::bottom is the last row inside the rectangle, hence the + 1: a button of height 25
        // at 10 ends at 34, the first row below is 35, and with the margin y becomes 45.
        y = Bounds(FBtnLast).bottom() + 1 + 10;
    }

    // 9.-10. The expand button, its label and the details.
    int m = 45;
    const QString expandedInfo = ResolveText(c.pszExpandedInformation);
    if (!expandedInfo.isEmpty()) {
        FExpandedControlText = ResolveText(c.pszExpandedControlText);
        FCollapsedControlText = ResolveText(c.pszCollapsedControlText);
        // A single caption serves both states; there is no label when both are empty.
        if (FExpandedControlText.isEmpty())
            FExpandedControlText = FCollapsedControlText;
        if (FCollapsedControlText.isEmpty())
            FCollapsedControlText = FExpandedControlText;
        FExpandChevron = new QPushButton(QStringLiteral("\\/"), FPanelButtons);
        FExpandChevron->setObjectName(QStringLiteral("ExpandChevron"));
        // A push button in a dialog otherwise becomes the default button while it has the focus,
        // and would take that part from the real one.
        FExpandChevron->setAutoDefault(false);
        SetBounds(FExpandChevron, QRect(10, 10, ButtonHeight, ButtonHeight));
        QObject::connect(FExpandChevron, &QPushButton::clicked, FExpandChevron,
                         [this] { Guard([&] { ExpandClick(); }); });
        const QRect chevron = Bounds(FExpandChevron);
        y = chevron.bottom() + 1 + 10;
        // m is the right edge reached by the expand button, its label and the check box. The push
        // buttons must not start left of it; the window is widened further down if they do.
        m = std::max(m, chevron.right() + 1);
        if (!FCollapsedControlText.isEmpty()) {
            FExpandLabel = new QLabel(FPanelButtons);
            FExpandLabel->setObjectName(QStringLiteral("ExpandLabel"));
            FExpandLabel->setTextFormat(Qt::PlainText);
            FExpandLabel->setWordWrap(true);
            FExpandLabel->setText(FCollapsedControlText);
            const QFont &font = FExpandLabel->font();
            // Room for the larger of the two captions, so that switching between them moves
            // nothing.
            const int w = std::max(SingleLineWidth(font, FCollapsedControlText),
                                   SingleLineWidth(font, FExpandedControlText));
            const int h = std::max(WrappedHeight(font, FCollapsedControlText, w),
                                   WrappedHeight(font, FExpandedControlText, w));
            SetBounds(FExpandLabel, QRect(chevron.right() + 1 + 10, 10, w, h));
            y = std::max(y, 10 + h + 10);
            m = std::max(m, chevron.right() + 1 + 10 + w);
        }
        FDetailedText = new QLabel(FPanelExpand);
        FDetailedText->setObjectName(QStringLiteral("DetailedText"));
        FDetailedText->setTextFormat(Qt::PlainText);
        FDetailedText->setWordWrap(true);
        FDetailedText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Its position and height follow near the end, when the final width is known.
        SetLabelText(FDetailedText, expandedInfo);
    }

    // 11. The verification check box.
    const QString verification = ResolveText(c.pszVerificationText);
    if (!verification.isEmpty()) {
        FCheckBox = new QCheckBox(verification, FPanelButtons);
        FCheckBox->setObjectName(QStringLiteral("CheckBox"));
        FFlagChecked = flags & TDF_VERIFICATION_FLAG_CHECKED;
        // Set before the signal is connected, so the initial state is not reported as a click.
        FCheckBox->setChecked(FFlagChecked);
        QObject::connect(FCheckBox, &QCheckBox::toggled, FCheckBox,
                         [this](bool on) { Guard([&] { VerificationClick(on); }); });
        int h = FCheckBox->sizeHint().height();
        // Without an expand button the check box takes the height of the push button row: y = 45
        // gives h = 25. With one, it gets a row of its own below.
        if (!FExpandChevron) {
            // Shares the row of the push buttons.
            if (y != 10)
                h = y - 20;
            y = 10;
        }
        const int w = SingleLineWidth(FCheckBox->font(), verification) + h + 10;
        SetBounds(FCheckBox, QRect(10, y, w, h));
        m = std::max(m, 10 + w);
        y = y + h + 10;
    }

    // 12. The footer.
    x = 10;
    FFooterIcon = CreateIcon(FPanelButtons, flags & TDF_USE_HICON_FOOTER, c.hFooterIcon, c.pszFooterIcon,
                             FooterIconSize, x, y);
    // The lower end of the icon or the text, whichever reaches further down.
    int footerBottom = y;
    if (FFooterIcon) {
        FFooterIcon->setObjectName(QStringLiteral("FooterIcon"));
        FFooterIconSize = FooterIconSize;
        x = Bounds(FFooterIcon).right() + 1 + 10;
        footerBottom = Bounds(FFooterIcon).bottom() + 1 + 10;
    }
    const QString footer = ResolveText(c.pszFooter);
    if (!footer.isEmpty()) {
        const bool links = flags & TDF_ENABLE_HYPERLINKS;
        QLabel *label = CreateTextLabel(FPanelButtons, footer, links);
        (links ? FFooterText2 : FFooterText1) = label;
        label->setObjectName(links ? QStringLiteral("FooterText2") : QStringLiteral("FooterText1"));
        const int w = clientWidth - x - 10;
        const int h = LabelHeight(label, w);
        SetBounds(label, QRect(x, y, w, h));
        footerBottom = std::max(footerBottom, y + h + 10);
    }
    // An icon without text still keeps its room.
    y = std::max(y, footerBottom);

    // 13.-15. Size of the button panel; widen the window for the buttons.
    if (y != 10)
        FPanelButtons->resize(clientWidth, y);
    // A panel without children is hidden, and Realign then gives its room to the work area. A
    // details panel placed inside counts as a child.
    if (FPanelButtons->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
        FPanelButtons->hide();
    // If the leftmost button stands at 284 and m is 300, the window grows by 16 and the push
    // buttons move right by 16. The expand button and the check box are not in FButtons and stay
    // where they are.
    if (FBtnLast && Bounds(FBtnLast).left() < m) {
        const int d = m - Bounds(FBtnLast).left();
        clientWidth += d;
        for (QAbstractButton *b : FButtons) {
            if (b->parentWidget() == FPanelButtons)
                SetBounds(b, Bounds(b).translated(d, 0));
        }
    }
    FForm->setFixedSize(clientWidth, StandardHeight);

    // 16. The work area and its main icon.
    x = 10;
    y = 10;
    FIcon = CreateIcon(FPanelWorkArea, flags & TDF_USE_HICON_MAIN, c.hMainIcon, c.pszMainIcon, 0, x, y);
    if (FIcon) {
        FIcon->setObjectName(QStringLiteral("Icon"));
        // Kept so that TDM_UPDATE_ICON draws a new icon at the same size.
        FMainIconSize = Bounds(FIcon).width();
        x = Bounds(FIcon).right() + 1 + 10;
    }
    const int textWidth = clientWidth - x - 10;

    // 17. The main instruction.
    const QString mainInstruction = ResolveText(c.pszMainInstruction);
    if (!mainInstruction.isEmpty()) {
        FTitle = CreateTextLabel(FPanelWorkArea, mainInstruction, false);
        FTitle->setObjectName(QStringLiteral("Title"));
        QFont font = FTitle->font();
        // A font set in pixels reports no point size, so the enlargement uses the unit the font
        // has. 9 points become 11.7, rounded to 12.
        if (font.pointSize() > 0)
            font.setPointSize(int(Round(font.pointSize() * 1.3)));
        else
            font.setPixelSize(int(Round(font.pixelSize() * 1.3)));
        FTitle->setFont(font);
        QPalette pal = FTitle->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 90, 206));
        pal.setColor(QPalette::Text, QColor(0, 90, 206));   // the role used on the window-coloured area
        FTitle->setPalette(pal);
        // Measured after the font is set, as the larger letters decide where the lines wrap.
        const int h = LabelHeight(FTitle, textWidth);
        SetBounds(FTitle, QRect(x, y, textWidth, h));
        y = y + h + 10;
    }

    // 18. The content.
    const QString content = ResolveText(c.pszContent);
    if (!content.isEmpty()) {
        y += 5;
        const bool links = flags & TDF_ENABLE_HYPERLINKS;
        QLabel *label = CreateTextLabel(FPanelWorkArea, content, links);
        (links ? FText2 : FText1) = label;
        label->setObjectName(links ? QStringLiteral("Text2") : QStringLiteral("Text1"));
        const int h = LabelHeight(label, textWidth);
        // A content taller than the screen holds beside the rest of the
        // window scrolls, so that the buttons stay on the screen.
        const int room = ContentRoom(y);
        if (h > room) {
            FTextScroll = new QScrollArea(FPanelWorkArea);
            FTextScroll->setObjectName(QStringLiteral("TextScroll"));
            FTextScroll->setFrameShape(QFrame::NoFrame);
            FTextScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            FTextScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            FTextScroll->viewport()->setAutoFillBackground(false);
            // The text is wrapped again for the width beside the scroll bar. The bar is
            // permanently on, so this width holds whatever the text.
            const int w = textWidth - FTextScroll->verticalScrollBar()->sizeHint().width() - 4;
            label->resize(w, LabelHeight(label, w));
            // The scroll area takes the label as its child, so from here on the area, not the
            // label, is placed by SetBounds.
            FTextScroll->setWidget(label);
            SetBounds(FTextScroll, QRect(x, y, textWidth, room));
            y = y + room + 10;
        } else {
            SetBounds(label, QRect(x, y, textWidth, h));
            y = y + h + 10;
        }
    }

    // 19. The progress bar.
    if (flags & (TDF_SHOW_PROGRESS_BAR | TDF_SHOW_MARQUEE_PROGRESS_BAR)) {
        FProgressBar = new QProgressBar(FPanelWorkArea);
        FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
        FProgressBar->setTextVisible(false);
        FProgressBar->setRange(FProgressMin, FProgressMax);
        FProgressBar->setValue(FProgressPos);
        SetMarquee(flags & TDF_SHOW_MARQUEE_PROGRESS_BAR);
        const int h = FProgressBar->sizeHint().height();
        SetBounds(FProgressBar, QRect(x, y, clientWidth - x - 10, h));
        y = y + h + 10;
    }

    // 20. The radio buttons. Checking one here counts as a click.
    for (const TASKDIALOG_BUTTON &rb : c.pRadioButtons) {
        auto *radio = new QRadioButton(ResolveText(rb.pszButtonText), FPanelWorkArea);
        radio->setObjectName(QStringLiteral("Radio%1").arg(rb.nButtonID));
        radio->setProperty(ButtonIdProperty, rb.nButtonID);
        // The signal also fires for the button that loses the mark, hence the test. As it is
        // connected before the default is checked, the default's identifier reaches
        // FRadioButtonResult, and its notification comes before TDN_DIALOG_CONSTRUCTED.
        QObject::connect(radio, &QRadioButton::toggled, radio, [this, radio](bool on) {
            if (on)
                Guard([&] { RadioButtonClick(radio); });
        });
        const int h = radio->sizeHint().height();
        SetBounds(radio, QRect(x, y, textWidth, h));
        FRadioButtons.push_back(radio);
        if (rb.nButtonID == c.nDefaultRadioButton) {
            FRadioBtnFirst = radio;
            radio->setChecked(true);
        }
        y = y + h + 10;
    }
    if (!FRadioButtons.empty()) {
        if (!FRadioBtnFirst)
            FRadioBtnFirst = FRadioButtons.front();
        y += 10;
        if (!FRadioBtnFirst->isChecked() && !(flags & TDF_NO_DEFAULT_RADIO_BUTTON))
            FRadioBtnFirst->setChecked(true);
    }

    // 21. Command links.
    if (commandLinks) {
        for (const TASKDIALOG_BUTTON &b : c.pButtons)
            CreateCommandLink(b.nButtonID, ResolveText(b.pszButtonText), x, y, textWidth);
        if (!c.pButtons.empty())
            y += 10;
    }

    // 22.-24. The details and the height of the window.
    if (FIcon)
        y = std::max(y, Bounds(FIcon).bottom() + 1);
    if (FDetailedText) {
        // In the footer the details start at the panel's own margin; otherwise they line up with
        // the texts of the work area.
        const int left = footerExpand ? 10 : x;
        const int top = footerExpand ? 10 : 0;
        const int w = clientWidth - left - 10;
        const int h = LabelHeight(FDetailedText, w);
        SetBounds(FDetailedText, QRect(left, top, w, h));
        // The hidden panel already has its full height, which is what ApplyExpanded later adds to
        // the window.
        FPanelExpand->resize(clientWidth, top + h + 10);
    }
    y += 5;
    if (!FPanelButtons->isHidden())
        y += FPanelButtons->height();
    // The height of the collapsed dialog; the details are not counted yet.
    FForm->setFixedSize(clientWidth, std::max(StandardHeight, y));
    Realign();

    // 25. Focus and border icons: never minimisable; a close button only for
    // a dialog that may be cancelled.
    Qt::WindowFlags wf = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (FCanClose)
        wf |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Changing the flags hides a window that is already shown, so this has to come before RunForm
    // shows it.
    FForm->setWindowFlags(wf);
    if (!FForm->focusWidget() && FBtnDefault)
        FBtnDefault->setFocus();

    // 26.-28.
    if ((flags & TDF_EXPANDED_BY_DEFAULT) && FExpandChevron)
        ExpandClick();
    // Sent once the widgets exist, so the callback may already send messages. FRunning is still
    // false, and an exception leaves BuildForm directly.
    DoCallback(TDN_DIALOG_CONSTRUCTED, 0, 0);
    if (flags & TDF_CALLBACK_TIMER) {
        // Made here, started in RunForm; as a child of the form it is deleted with it.
        FTimer = new QTimer(FForm);
        FTimer->setInterval(200);
        QObject::connect(FTimer, &QTimer::timeout, FForm, [this] { Guard([&] { TimerTick(); }); });
        FTick.start();
    }
    return S_OK;
}

HRESULT TTaskDialogEmu::RunForm()
{
    DoCallback(TDN_CREATED, 0, 0);
    if (FTimer) {
        // Counts anew, so the time spent in the callbacks before this point is not part of the
        // first TDN_TIMER.
        FTick.start();
        FTimer->start();
    }
    // Centre on the owner or on the screen.
    const QSize frame = FForm->frameGeometry().size();
    QRect area;
    if ((FTaskConfig.dwFlags & TDF_POSITION_RELATIVE_TO_WINDOW) && FTaskConfig.hwndParent)
        area = FTaskConfig.hwndParent->window()->frameGeometry();
    else if (QScreen *screen = FTaskConfig.hwndParent ? FTaskConfig.hwndParent->screen()
                                                      : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Without a screen the area stays invalid and the position is left to the window system.
    if (area.isValid())
        FForm->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));

    // Becomes null if the window is deleted during exec, for example together with its owner.
    // FForm is then cleared before the throw, or the destructor would delete it a second time.
    QPointer<TTaskForm> form = FForm;
    FRunning = true;
    const int result = FForm->exec();
    FRunning = false;
    if (!form) {
        FForm = nullptr;
        throw EOleSysError(QStringLiteral("The task dialog window was destroyed"), E_UNEXPECTED);
    }
    if (FTimer)
        FTimer->stop();
    // Raised here, outside the event loop, in place of a result; TDN_DESTROYED is not sent in that
    // case.
    if (FPendingError) {
        std::exception_ptr e = FPendingError;
        FPendingError = nullptr;
        std::rethrow_exception(e);
    }
    // Taken from exec because closing through reject does not pass ButtonClick, where the member
    // is set otherwise.
    FModalResult = result;
    // The form object still exists during this notification; it is deleted with the emulation.
    DoCallback(TDN_DESTROYED, 0, 0);
    return S_OK;
}

void TTaskDialogEmu::StoreResults()
{
    if (FButton)
        *FButton = FModalResult;
    if (FRadioButton)
        *FRadioButton = FRadioButtonResult;
    // Checked is stored as -1, so a caller should test for non-zero, as DoExecute does.
    if (FVerificationFlagChecked)
        *FVerificationFlagChecked = FFlagChecked ? -1 : 0;
}

void TTaskDialogEmu::PlaySound()
{
    // Only the stock signs for warning, error and information sound; handles, the shield and
    // resource icons stay silent.
    if (FTaskConfig.dwFlags & TDF_USE_HICON_MAIN)
        return;
    const int icon = FTaskConfig.pszMainIcon;
    if (icon == TD_WARNING_ICON || icon == TD_ERROR_ICON || icon == TD_INFORMATION_ICON)
        QApplication::beep();
}

// ---------------------------------------------------------------------------
// Interaction

void TTaskDialogEmu::ButtonClick(QAbstractButton *Button)
{
    const int id = ButtonId(Button);
    // A non-zero answer, such as the S_FALSE TTaskDialog returns when its event refuses, keeps the
    // dialog open.
    if (DoCallback(TDN_BUTTON_CLICKED, uintptr_t(id), 0) != 0)
        return;
    FModalResult = id;
    FForm->done(id);
}

void TTaskDialogEmu::RadioButtonClick(QRadioButton *Button)
{
    const int id = ButtonId(Button);
    DoCallback(TDN_RADIO_BUTTON_CLICKED, uintptr_t(id), 0);
    FRadioButtonResult = id;
}

void TTaskDialogEmu::VerificationClick(bool Checked)
{
    DoCallback(TDN_VERIFICATION_CLICKED, Checked ? 1 : 0, 0);
    FFlagChecked = Checked;
}

void TTaskDialogEmu::HyperlinkClick(const QString &Link)
{
    const QString text = Link;   // zero-terminated for the callback's lifetime
    // The address is good for the duration of the callback; a receiver that needs the text later
    // must copy it, as TTaskDialog does into FURL.
    DoCallback(TDN_HYPERLINK_CLICKED, 0, reinterpret_cast<intptr_t>(text.utf16()));
}

void TTaskDialogEmu::ExpandClick()
{
    ApplyExpanded(!FExpanded, true);
}

// Shows or hides the details by changing the window's height by that of their panel. Expand must
// differ from the present state, which ExpandClick ensures; otherwise the height would be added or
// taken off twice. In the footer the button panel changes by the same amount, so that its own
// controls keep their room.
void TTaskDialogEmu::ApplyExpanded(bool Expand, bool Notify)
{
    {
        TUpdatesLock lock(FForm);
        const int h = FPanelExpand->height();
        const bool inButtons = FPanelExpand->parentWidget() == FPanelButtons;
        FExpandChevron->setText(Expand ? QStringLiteral("/\\") : QStringLiteral("\\/"));
        if (Expand) {
            if (inButtons)
                FPanelButtons->resize(FPanelButtons->width(), FPanelButtons->height() + h);
            // Shown before the height is set, because Realign gives no room to a hidden panel.
            FPanelExpand->show();
            SetFormClientHeight(FForm->height() + h);
        } else {
            FPanelExpand->hide();
            if (inButtons)
                FPanelButtons->resize(FPanelButtons->width(), FPanelButtons->height() - h);
            SetFormClientHeight(FForm->height() - h);
        }
        if (FExpandLabel)
            FExpandLabel->setText(Expand ? FExpandedControlText : FCollapsedControlText);
        FExpanded = Expand;
    }
    // Outside the block, so painting is on again while the callback runs.
    if (Notify)
        DoCallback(TDN_EXPANDO_BUTTON_CLICKED, Expand ? 1 : 0, 0);
}

// Reports the milliseconds since the start or the last reset. Ticks come at about 200, 400 and
// 600; a non-zero answer at 600 makes the next one about 200 again.
void TTaskDialogEmu::TimerTick()
{
    if (DoCallback(TDN_TIMER, uintptr_t(FTick.elapsed()), 0) != 0)
        FTick.restart();
}

void TTaskDialogEmu::HelpKey()
{
    DoCallback(TDN_HELP, 0, 0);
}

// ---------------------------------------------------------------------------
// Messages

void TTaskDialogEmu::SetMarquee(bool On)
{
    FMarquee = On;
    // A range from 0 to 0 makes QProgressBar show an endless busy sign. The stored limits and
    // position stay untouched, so that switching it off can bring them back.
    if (On)
        FProgressBar->setRange(0, 0);
    else {
        FProgressBar->setRange(FProgressMin, FProgressMax);
        // The inner maximum covers an upper limit below the lower one, for which std::clamp is
        // undefined; the lower limit is then used for both.
        FProgressBar->setValue(std::clamp(FProgressPos, FProgressMin, std::max(FProgressMin, FProgressMax)));
    }
}

QLabel *TTaskDialogEmu::ElementLabel(uintptr_t Element) const
{
    switch (Element) {
    case TDE_CONTENT:
        // One of the two labels is made, depending on whether links are enabled; both are null
        // when the dialog was built without a content.
        return FText1 ? FText1 : FText2;
    case TDE_EXPANDED_INFORMATION:
        return FDetailedText;
    case TDE_FOOTER:
        return FFooterText1 ? FFooterText1 : FFooterText2;
    case TDE_MAIN_INSTRUCTION:
        return FTitle;
    default:
        return nullptr;
    }
}

// With Relayout (TDM_SET_ELEMENT_TEXT) the window follows the new height of the text; without it
// (TDM_UPDATE_ELEMENT_TEXT) the text changes within its present rectangle. An element that was not
// built is not added.
void TTaskDialogEmu::SetElementText(uintptr_t Element, const QString &Text, bool Relayout)
{
    QLabel *label = ElementLabel(Element);
    if (!label)
        return;
    if (!Relayout) {
        SetLabelText(label, Text);
        return;
    }
    // Compared with the text as given, since a label with links holds HTML.
    if (label->property(SourceTextProperty).toString() == Text)
        return;
    TUpdatesLock lock(FForm);
    if (FTextScroll && FTextScroll->widget() == label) {
        // A scrolling content keeps its window's size.
        SetLabelText(label, Text);
        label->resize(label->width(), LabelHeight(label, label->width()));
        return;
    }
    const QRect old = Bounds(label);
    SetLabelText(label, Text);
    const int h = LabelHeight(label, old.width());
    // The change in height, negative for a shorter text: from 40 to 60 it is 20, and panel, window
    // and whatever lies below follow by that much.
    const int d = h - old.height();
    SetBounds(label, QRect(old.x(), old.y(), old.width(), h));
    switch (Element) {
    case TDE_EXPANDED_INFORMATION:
        FPanelExpand->resize(FPanelExpand->width(), FPanelExpand->height() + d);
        // A hidden details area only changes its own size; the window takes
        // it on when it is expanded.
        if (!FPanelExpand->isHidden()) {
            if (FPanelExpand->parentWidget() == FPanelButtons)
                FPanelButtons->resize(FPanelButtons->width(), FPanelButtons->height() + d);
            SetFormClientHeight(FForm->height() + d);
        }
        break;
    // The footer is the last row of the button panel, so just the panel and the window grow;
    // details below it are put at the new lower end by Realign.
    case TDE_FOOTER:
        FPanelButtons->resize(FPanelButtons->width(), FPanelButtons->height() + d);
        SetFormClientHeight(FForm->height() + d);
        break;
    default:
        for (QObject *o : FPanelWorkArea->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // What starts below the label's old top moves along. The main icon starts no lower
            // than the title or the content, so it stays.
            if (w && w != label && Bounds(w).top() > old.top())
                SetBounds(w, Bounds(w).translated(0, d));
        }
        SetFormClientHeight(FForm->height() + d);
        break;
    }
    Realign();
}

// Carries out a message to the window. The messages for the progress range and position return the
// former value, the others 0. A message for a control the dialog does not have changes nothing.
intptr_t TTaskDialogEmu::HandleMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam)
{
    switch (Msg) {
    case TDM_NAVIGATE_PAGE:
        return 0;
    case TDM_CLICK_BUTTON: {
        // Works on a copy, as a click runs callbacks that may send further messages. click does
        // nothing on a disabled button.
        const std::vector<QAbstractButton *> buttons = FButtons;
        for (QAbstractButton *b : buttons) {
            if (uintptr_t(ButtonId(b)) == wParam)
                b->click();
        }
        return 0;
    }
    case TDM_SET_MARQUEE_PROGRESS_BAR:
    case TDM_SET_PROGRESS_BAR_MARQUEE:
        if (FProgressBar) {
            SetMarquee(wParam != 0);
            if (Msg == TDM_SET_PROGRESS_BAR_MARQUEE)
                FMarqueeInterval = int(lParam);
        }
        return 0;
    case TDM_SET_PROGRESS_BAR_STATE:
        if (FProgressBar && wParam >= uintptr_t(PBST_NORMAL) && wParam <= uintptr_t(PBST_PAUSED)) {
            FProgressState = int(wParam);
            QPalette pal = FProgressBar->palette();
            // Taken from the application, because the bar's own palette may still hold the red or
            // yellow of an earlier state.
            QColor colour = QApplication::palette().color(QPalette::Highlight);
            if (FProgressState == PBST_ERROR)
                colour = QColor(218, 38, 38);
            else if (FProgressState == PBST_PAUSED)
                colour = QColor(218, 203, 38);
            pal.setColor(QPalette::Highlight, colour);
            FProgressBar->setPalette(pal);
            FProgressBar->setProperty("ProgressState", FProgressState);
        }
        return 0;
    case TDM_SET_PROGRESS_BAR_RANGE: {
        if (!FProgressBar)
            return 0;
        // Both limits share one value, the lower in the low 16 bits and the upper in the next 16:
        // 0 to 100 is 0x640000. lParam is read in the same form.
        const intptr_t previous =
            intptr_t(uint32_t(FProgressMin & 0xFFFF) | (uint32_t(FProgressMax & 0xFFFF) << 16));
        FProgressMin = int(lParam & 0xFFFF);
        FProgressMax = int((lParam >> 16) & 0xFFFF);
        // Applies the new limits at once. A running marquee keeps its own range and takes them on
        // when it is switched off.
        if (!FMarquee)
            SetMarquee(false);
        return previous;
    }
    case TDM_SET_PROGRESS_BAR_POS: {
        if (!FProgressBar)
            return 0;
        const intptr_t previous = FProgressPos;
        // Stored unclamped, so that a range set later can still show it; the limits apply to the
        // displayed value alone.
        FProgressPos = int(wParam);
        if (!FMarquee)
            FProgressBar->setValue(std::clamp(FProgressPos, FProgressMin, std::max(FProgressMin, FProgressMax)));
        return previous;
    }
    case TDM_SET_ELEMENT_TEXT:
        SetElementText(wParam, TextFromParam(lParam), true);
        return 0;
    case TDM_UPDATE_ELEMENT_TEXT:
        SetElementText(wParam, TextFromParam(lParam), false);
        return 0;
    case TDM_CLICK_RADIO_BUTTON:
        // Checking runs RadioButtonClick as a user's click would; a button that is already checked
        // raises no notification.
        for (QRadioButton *r : FRadioButtons) {
            if (uintptr_t(ButtonId(r)) == wParam)
                r->setChecked(true);
        }
        return 0;
    case TDM_ENABLE_BUTTON:
        for (QAbstractButton *b : FButtons) {
            if (uintptr_t(ButtonId(b)) == wParam)
                b->setEnabled(lParam != 0);
        }
        return 0;
    case TDM_ENABLE_RADIO_BUTTON:
        for (QRadioButton *r : FRadioButtons) {
            if (uintptr_t(ButtonId(r)) == wParam)
                r->setEnabled(lParam != 0);
        }
        return 0;
    case TDM_CLICK_VERIFICATION:
        if (FCheckBox) {
            // A real change is reported through VerificationClick; setting the state the box
            // already has is not.
            FCheckBox->setChecked(wParam != 0);
            if (lParam != 0)
                FCheckBox->setFocus();
        }
        return 0;
    case TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE:
        // The shield is an icon on the button; a zero lParam removes it together with any icon the
        // button had.
        for (QAbstractButton *b : FButtons) {
            if (uintptr_t(ButtonId(b)) == wParam)
                b->setIcon(lParam != 0 ? StockIcon(TD_SHIELD_ICON) : QIcon());
        }
        return 0;
    case TDM_UPDATE_ICON: {
        const bool main = wParam == TDIE_ICON_MAIN;
        if (!main && wParam != TDIE_ICON_FOOTER)
            return 0;
        QLabel *image = main ? FIcon : FFooterIcon;
        if (!image)
            return 0;
        // Hiding leaves the icon's room empty, since nothing else is moved.
        image->setVisible(lParam != 0);
        if (lParam != 0) {
            const bool useHandle = FTaskConfig.dwFlags & (main ? TDF_USE_HICON_MAIN : TDF_USE_HICON_FOOTER);
            const int size = main ? FMainIconSize : FFooterIconSize;
            // With handles lParam is the address of a QIcon, copied here, so it needs to last just
            // for the call; otherwise it is an identifier.
            const QIcon handle = useHandle ? *reinterpret_cast<const QIcon *>(lParam) : QIcon();
            const QIcon icon = LoadIcon(useHandle, handle, useHandle ? 0 : int(lParam), size);
            image->setPixmap(icon.pixmap(size, size));
        }
        return 0;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// TTaskDialog

TTaskDialog::TTaskDialog() = default;
TTaskDialog::~TTaskDialog() = default;

bool TTaskDialog::Execute()
{
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    return Execute(parent);
}

bool TTaskDialog::Execute(QWidget *ParentWnd)
{
    return DoExecute(ParentWnd);
}

static int32_t IconValue(TTaskDialogIcon Icon)
{
    // Indexed by the enumeration, so the order must be that of TTaskDialogIcon from 0 to
    // tdiShield. A negative value gives no icon.
    static constexpr int32_t stock[] = {0, TD_WARNING_ICON, TD_ERROR_ICON, TD_INFORMATION_ICON, TD_SHIELD_ICON};
    if (Icon > tdiShield)
        return Icon;   // a resource identifier
    return Icon >= 0 ? stock[Icon] : 0;
}

// Packs the properties into a configuration, runs the dialog and reads the results back. True
// means that the dialog ran and was closed, by Cancel as well; the user's answer is in
// ModalResult. On failure ModalResult is still set, while Button and the verification flag are not
// read back from the outputs.
bool TTaskDialog::DoExecute(QWidget *ParentWnd)
{
    TASKDIALOGCONFIG c;
    c.hwndParent = ParentWnd;
    c.dwFlags = Flags.Bits();
    c.dwCommonButtons = CommonButtons.Bits();
    c.pszContent = Text;
    c.pszMainInstruction = Title;
    c.pszWindowTitle = Caption;
    if (Flags.Contains(tfUseHiconMain))
        c.hMainIcon = CustomMainIcon;
    else
        c.pszMainIcon = IconValue(MainIcon);
    if (Flags.Contains(tfUseHiconFooter))
        c.hFooterIcon = CustomFooterIcon;
    else
        c.pszFooterIcon = IconValue(FooterIcon);
    // Indexed by DefaultButton, so the order must match its enumeration. A default among the
    // dialog's own buttons takes precedence.
    static constexpr int commonIds[] = {IDOK, IDYES, IDNO, IDCANCEL, IDRETRY, IDCLOSE};
    c.nDefaultButton = commonIds[DefaultButton];
    if (TTaskDialogButtonItem *def = Buttons.DefaultButton())
        c.nDefaultButton = def->ModalResult;
    c.pszFooter = FooterText;
    c.pszVerificationText = VerificationText;
    c.pszExpandedInformation = ExpandedText;
    c.pszExpandedControlText = ExpandButtonCaption;
    for (int i = 0; i < Buttons.Count(); ++i) {
        const TTaskDialogButtonItem *b = Buttons.Items(i);
        QString text = b->Caption;
        if (!b->CommandLinkHint.isEmpty())
            text += QLatin1Char('\n') + b->CommandLinkHint;
        c.pButtons.push_back({b->ModalResult, text});
    }
    for (int i = 0; i < RadioButtons.Count(); ++i) {
        const TTaskDialogRadioButtonItem *r = RadioButtons.Items(i);
        c.pRadioButtons.push_back({r->ModalResult, r->Caption});
    }
    if (!Flags.Contains(tfNoDefaultRadioButton)) {
        if (TTaskDialogRadioButtonItem *def = RadioButtons.DefaultButton())
            c.nDefaultRadioButton = def->ModalResult;
    }
    c.pfCallback = &TTaskDialog::Callback;
    // Comes back to the static Callback, which finds this object by it. The call is modal, so the
    // address is needed just until it returns.
    c.lpCallbackData = reinterpret_cast<intptr_t>(this);

    Button = nullptr;
    RadioButton = nullptr;
    FExpanded = false;
    // Handlers may delete either widget while the dialog is open; a guarded pointer then reads
    // null and is passed over.
    QPointer<QWidget> focus = QApplication::focusWidget();
    QPointer<QWidget> parent = ParentWnd;
    // Runs after an exception too, so that FHandle does not keep pointing to a deleted window.
    auto restore = [&] {
        FHandle = nullptr;
        if (parent)
            parent->activateWindow();
        if (focus)
            focus->setFocus();
    };
    int button = 0;
    int radio = 0;
    int32_t verified = 0;
    HRESULT hr;
    try {
        hr = CallTaskDialogIndirect(&c, &button, &radio, &verified);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    ModalResult = button;
    if (hr != S_OK)
        return false;
    Button = Buttons.FindButton(button);
    RadioButton = RadioButtons.FindButton(radio);
    // The flag follows the box both ways, so that a box the user cleared
    // does not read as ticked.
    if (verified)
        Flags.Include(tfVerificationFlagChecked);
    else
        Flags.Exclude(tfVerificationFlagChecked);
    return true;
}

HRESULT TTaskDialog::Callback(TTaskForm *hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t lpRefData)
{
    return reinterpret_cast<TTaskDialog *>(lpRefData)->DoCallback(hwnd, msg, wParam, lParam);
}

// Turns notifications into events and the handlers' answers into result codes; an event without a
// handler gets the permissive S_OK. FHandle is set from TDN_DIALOG_CONSTRUCTED, which comes before
// TDN_CREATED, until TDN_DESTROYED.
HRESULT TTaskDialog::DoCallback(TTaskForm *hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case TDN_CREATED:
        FHandle = hwnd;
        if (OnDialogCreated)
            OnDialogCreated(this);
        return S_OK;
    case TDN_DIALOG_CONSTRUCTED:
        FHandle = hwnd;
        // The configuration has no field for disabled or elevated buttons, so these states are
        // sent as messages once the buttons exist.
        for (int i = 0; i < Buttons.Count(); ++i) {
            const TTaskDialogButtonItem *b = Buttons.Items(i);
            if (!b->Enabled)
                hwnd->Perform(TDM_ENABLE_BUTTON, uintptr_t(b->ModalResult), 0);
            if (b->ElevationRequired)
                hwnd->Perform(TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, uintptr_t(b->ModalResult), 1);
        }
        for (int i = 0; i < RadioButtons.Count(); ++i) {
            const TTaskDialogRadioButtonItem *r = RadioButtons.Items(i);
            if (!r->Enabled)
                hwnd->Perform(TDM_ENABLE_RADIO_BUTTON, uintptr_t(r->ModalResult), 0);
        }
        if (OnDialogConstructed)
            OnDialogConstructed(this);
        return S_OK;
    case TDN_BUTTON_CLICKED: {
        bool canClose = true;
        // Set before the event, so that the handler can already read which button was pressed.
        ModalResult = int(wParam);
        if (OnButtonClicked)
            OnButtonClicked(this, int(wParam), canClose);
        return canClose ? S_OK : S_FALSE;
    }
    case TDN_HYPERLINK_CLICKED:
        FURL = lParam ? QString::fromUtf16(reinterpret_cast<const char16_t *>(lParam)) : QString();
        if (OnHyperlinkClicked)
            OnHyperlinkClicked(this);
        return S_OK;
    case TDN_TIMER: {
        bool reset = false;
        if (OnTimer)
            OnTimer(this, int(wParam), reset);
        // S_FALSE makes TimerTick start its count again.
        return reset ? S_FALSE : S_OK;
    }
    case TDN_DESTROYED:
        if (OnDialogDestroyed)
            OnDialogDestroyed(this);
        FHandle = nullptr;
        return S_OK;
    case TDN_RADIO_BUTTON_CLICKED:
        RadioButton = RadioButtons.FindButton(int(wParam));
        if (OnRadioButtonClicked)
            OnRadioButtonClicked(this);
        return S_OK;
    case TDN_VERIFICATION_CLICKED:
        // The flag follows each click, so handlers see the current state while the dialog is still
        // open.
        if (wParam)
            Flags.Include(tfVerificationFlagChecked);
        else
            Flags.Exclude(tfVerificationFlagChecked);
        if (OnVerificationClicked)
            OnVerificationClicked(this);
        return S_OK;
    case TDN_HELP:
        if (OnHelp)
            OnHelp(this);
        return S_OK;
    case TDN_EXPANDO_BUTTON_CLICKED:
        FExpanded = wParam != 0;
        if (OnExpanded)
            OnExpanded(this);
        return S_OK;
    default:
        return S_OK;
    }
}
