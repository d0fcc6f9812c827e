/*
 * Shows one door design at a time on the page of its kind and turns the texts of the page's fields
 * into checked numbers. The frame holds one adapter per kind, picks the first whose design class
 * fits the given design and passes loading, applying, keys and locking on to it. Loading gives the
 * adapter its own copy of the design and fills the controls; applying collects error texts, and an
 * empty list means success. The field readers report a fault in three ways at once: a coloured
 * field, the focus and a text in that list. InitDoors must run before the first design is loaded,
 * as without adapters no design finds a page.
 */
#include "app/FrameDoorParams.h"

#include "app/DoorKernel.h"
#include "app/FrameDoorParamsCombo.h"
#include "app/FrameDoorParamsCutting.h"
#include "app/FrameDoorParamsPanels.h"
#include "app/FrameRailsParamsOpen.h"
#include "app/FrameRailsParamsSlide.h"
#include "core/Localization.h"
#include "core/VorParamsLibs.h"
#include "platform/SysUtils.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QPalette>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The kinds of door design in the order of their pages; a kind joins the
// table when its page is built.
struct TAdapterKind
{
    // Used only for the object name of the page; the kind of a design is decided by the adapter's
    // GetDoorParamsClass.
    const char *ClassName;
    std::unique_ptr<TDoorsFrameAdapter> (*Create)(QWidget *Parent);
};

// Gives each adapter class a creating function of the same signature, so that the table can hold
// plain function pointers.
template <class T>
std::unique_ptr<TDoorsFrameAdapter> MakeAdapter(QWidget *Parent)
{
    return TDoorsFrameAdapter::Create<T>(Parent);
}

// The row order is the order of the tabs and also the order in which LoadDoorParams tries the
// classes. If one kind's design class derives from another's, the derived one must come first.
const TAdapterKind AdapterKinds[] = {
    {"TDoorsFrameAdapterPanels", &MakeAdapter<TDoorsFrameAdapterPanels>},
    {"TDoorsFrameAdapterCombo", &MakeAdapter<TDoorsFrameAdapterCombo>},
    {"TDoorsFrameAdapterCutting", &MakeAdapter<TDoorsFrameAdapterCutting>},
    {"TRailsFrameAdapterOpen", &MakeAdapter<TRailsFrameAdapterOpen>},
    {"TRailsFrameAdapterSlide", &MakeAdapter<TRailsFrameAdapterSlide>},
};

// The colour is itself the record of a fault: IsInvalidInputMarked knows a marked field by it
// alone. A field that had this base colour for another reason would count as marked.
const QColor InvalidInputColor = QColor::fromRgb(TDoorKernel::BadValueColor);

} // namespace

// ---------------------------------------------------------------------------

TFrmDoorParams::TFrmDoorParams(QWidget *AOwner)
    : TFrame(AOwner)
{
    setObjectName(QStringLiteral("FrmDoorParams"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPageControl = new QTabWidget(this);
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(FPageControl);
}

TFrmDoorParams::~TFrmDoorParams()
{
    // The adapters free their copies before the pages take their frames.
    FAdapterList.clear();
}

// To be called once; a second call would add another set of pages and adapters.
void TFrmDoorParams::InitDoors()
{
    for (const TAdapterKind &kind : AdapterKinds) {
        auto *sheet = new QWidget(FPageControl);
        sheet->setObjectName(QStringLiteral("Tab") + QLatin1String(kind.ClassName));
        // The tab starts without a title because the title comes from the adapter, and the adapter
        // needs the sheet to build its frame in.
        const int index = FPageControl->addTab(sheet, QString());
        FAdapterList.push_back(kind.Create(sheet));
        FPageControl->setTabText(index, FAdapterList.back()->GetTabName());
    }
    SetEnabledDoor(false);
    // Hides every page until a design is loaded.
    UpdatePages(nullptr);
}

void TFrmDoorParams::LoadDoorParams(const TDrParamsCustom *Params, bool ReadOnly)
{
    // Reset first, so that a null design, or one no adapter takes, leaves no active page and makes
    // Params return null.
    FActiveAdapter = nullptr;
    if (Params) {
        for (const auto &a : FAdapterList)
            if (Params->metaObject()->inherits(a->GetDoorParamsClass())) {
                FActiveAdapter = a.get();
                break;
            }
    }
    QWidget *active = nullptr;
    if (FActiveAdapter) {
        FActiveAdapter->LoadDoorParams(Params, !ReadOnly);
        // The sheet made in InitDoors is the frame's parent, and it is the sheet that the page
        // control knows as its page.
        active = FActiveAdapter->FrameCustom()->parentWidget();
    }
    UpdatePages(active);
}

void TFrmDoorParams::UpdatePages(QWidget *Active)
{
    // The active page first, so that hiding the others never moves the
    // current page onto another kind.
    if (Active) {
        FPageControl->setTabVisible(FPageControl->indexOf(Active), true);
        FPageControl->setCurrentWidget(Active);
    }
    for (int i = 0; i < FPageControl->count(); ++i)
        if (FPageControl->widget(i) != Active)
            FPageControl->setTabVisible(i, false);
    // At most one tab is left visible at this point, so the strip works as a title and is
    // pointless when no page is shown.
    const bool tabs = FTabsVisible && Active;
    FPageControl->tabBar()->setVisible(tabs);
    // Without its tab strip the page control would take Tab's focus to the
    // hidden strip, and the focus would seem stuck where it was.
    FPageControl->setFocusPolicy(tabs ? Qt::TabFocus : Qt::NoFocus);
}

// Without an active adapter the result is false but no text is added, so an empty error list does
// not by itself mean success to the caller.
bool TFrmDoorParams::ApplyDoorParams(QStringList *ErrorList)
{
    return FActiveAdapter ? FActiveAdapter->ApplyDoorParams(ErrorList) : false;
}

TDrParamsCustom *TFrmDoorParams::Params() const
{
    return FActiveAdapter ? FActiveAdapter->ParamsCustom() : nullptr;
}

void TFrmDoorParams::OnKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (FActiveAdapter)
        FActiveAdapter->OnKeyDown(Key, Shift);
}

bool TFrmDoorParams::EnabledDoor() const
{
    return FActiveAdapter ? FActiveAdapter->EnabledDoor() : false;
}

// Without an active adapter the value is dropped, not kept for later; each load sets the state
// anew from its ReadOnly argument.
void TFrmDoorParams::SetEnabledDoor(bool Value)
{
    if (FActiveAdapter)
        FActiveAdapter->SetEnabledDoor(Value);
}

void TFrmDoorParams::SetTabsVisible(bool Value)
{
    FTabsVisible = Value;
    // Passes the page already shown, so only the strip and the focus policy change.
    UpdatePages(FActiveAdapter ? FActiveAdapter->FrameCustom()->parentWidget() : nullptr);
}

void TFrmDoorParams::GTTranslate()
{
    for (const auto &a : FAdapterList) {
        const int index = FPageControl->indexOf(a->FrameCustom()->parentWidget());
        if (index >= 0)
            FPageControl->setTabText(index, a->GetTabName());
    }
}

// ---------------------------------------------------------------------------

TDoorsFrameAdapter::TDoorsFrameAdapter() = default;
TDoorsFrameAdapter::~TDoorsFrameAdapter() = default;

void TDoorsFrameAdapter::InitFrame(QWidget *Parent)
{
    FFirstLoadParams = true;
    // Matches the state of newly made widgets, so that a first SetEnabledDoor(false) counts as a
    // change and really locks the controls.
    FEnabledDoor = true;
    const QMetaObject *cls = GetFrameClass();
    // Creation by meta-object needs a constructor marked Q_INVOKABLE that takes a QWidget pointer;
    // without one the result is null and the exception below is thrown.
    QObject *obj = cls->newInstance(Q_ARG(QWidget *, Parent));
    FFrame = qobject_cast<TFrame *>(obj);
    if (!FFrame) {
        delete obj;
        throw EInvalidOperation(QStringLiteral("Invalid door frame class %1").arg(QLatin1String(cls->className())));
    }
    FFrame->setObjectName(QStringLiteral("DoorFrame") + QLatin1String(cls->className()));
    // A layout already on the parent is reused, since a widget can have only one.
    QLayout *layout = Parent->layout();
    if (!layout) {
        layout = new QVBoxLayout(Parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(FFrame);
    BindFrame();
    // Runs here and again at each load, so an override must bear being repeated on the same frame.
    PrepareFrame();
}

void TDoorsFrameAdapter::LoadDoorParams(const TDrParamsCustom *Params, bool AEnabledDoor)
{
    // The copy is made before the old one goes, so a failed copy keeps the
    // frame on the design it shows.
    std::unique_ptr<TDrParamsCustom> copy = Params ? Params->MakeCopy() : nullptr;
    FParams = std::move(copy);
    // The marks of the design shown before are no findings of this one.
    ClearInvalidInputMarks(FFrame);
    PrepareFrame();
    LoadControls();
    // Not covered by the next call, which updates the controls only when the locked state changes.
    // Going from one read-only design to another, this is the only update.
    UpdateControls();
    SetEnabledDoor(AEnabledDoor);
}

bool TDoorsFrameAdapter::ApplyDoorParams(QStringList *ErrorList)
{
    // Takes the texts when the caller wants none, because the result is still judged by whether
    // any were added.
    QStringList temp;
    FErrorList = ErrorList ? ErrorList : &temp;
    try {
        ApplyControls(FErrorList);
    } catch (...) {
        // The pointer must not outlive this call: it may refer to the local list, and AddError
        // would write through it later.
        FErrorList = nullptr;
        throw;
    }
    const bool ok = FErrorList->isEmpty();
    FErrorList = nullptr;
    return ok;
}

void TDoorsFrameAdapter::OnKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Key);
    Q_UNUSED(Shift);
}

void TDoorsFrameAdapter::SetEnabledDoor(bool Value)
{
    if (Value != FEnabledDoor) {
        FEnabledDoor = Value;
        UpdateControls();
    }
    // Done even when the value did not change, since an UpdateControls during a load may have just
    // disabled these views again.
    if (!FEnabledDoor && FFrame) {
        // Parameter views of fittings stay usable in a locked frame.
        const QList<QWidget *> children = FFrame->findChildren<QWidget *>();
        for (QWidget *w : children)
            if (auto *p = dynamic_cast<IEnabledPreview *>(w))
                p->EnabledPreview();
    }
}

// A control reported as fixed here is skipped by EnableControls together with everything inside
// it. By default there are none.
bool TDoorsFrameAdapter::IsControlFixed(QWidget *Control) const
{
    Q_UNUSED(Control);
    return false;
}

void TDoorsFrameAdapter::ApplyControls(QStringList *ErrorList)
{
    // Starts each apply with an empty list. An override that skips this step lets texts already in
    // the caller's list count as a failure.
    if (ErrorList)
        ErrorList->clear();
}

void TDoorsFrameAdapter::AddError(const QString &Text)
{
    if (FErrorList)
        FErrorList->append(Text);
}

void TDoorsFrameAdapter::EnableControls(QWidget *Container, bool Enabled)
{
    if (!Container)
        return;
    const QObjectList children = Container->children();
    for (QObject *o : children) {
        // Child windows such as dialogs and menus are passed over. The container's own state is
        // not touched, only that of the widgets below it.
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || IsControlFixed(w))
            continue;
        EnableControls(w, Enabled);
        w->setEnabled(Enabled);
    }
}

int TDoorsFrameAdapter::EditToInt(QLineEdit *Edit)
{
    int32_t value = 0;
    if (TryStrToInt(Edit->text(), value)) {
        ClearInvalidInput(Edit);
        return value;
    }
    FlagInvalid(Edit, TFieldNumber::NotANumber);
    // Zero is also a valid reading, so only the recorded error tells the two cases apart.
    return 0;
}

double TDoorsFrameAdapter::EditToFloat(QLineEdit *Edit)
{
    // Any sets no rule about the sign, but the size is still checked against MaxDoorSize.
    return EditToFloat(Edit, TFieldRange::Any);
}

double TDoorsFrameAdapter::EditToFloat(QLineEdit *Edit, TFieldRange Range)
{
    double value = 0;
    const TFieldNumber read = ReadFieldNumber(Edit->text(), value);
    if (read == TFieldNumber::OutOfRange) {
        // ReadFieldNumber left value at 0, which could pass the range check and give no text, so a
        // number beyond the model limit is passed to get the message about the bounds.
        FieldError(Edit, FieldRangeError(FieldCaption(Edit), MaxModelSize * 2, Range));
        return 0;
    }
    if (read != TFieldNumber::Ok) {
        FlagInvalid(Edit, read);
        return 0;
    }
    const QString error = FieldRangeError(FieldCaption(Edit), value, Range);
    if (error.isEmpty())
        ClearInvalidInput(Edit);
    else
        FieldError(Edit, error);
    // A number that reads but breaks the range is still returned: "-5" in a Positive field records
    // an error and gives -5, while an unreadable text gives 0.
    return value;
}

int TDoorsFrameAdapter::EditToInt(QLineEdit *Edit, int Min, int Max)
{
    int32_t value = 0;
    if (!TryStrToInt(Edit->text(), value)) {
        // A number beyond the bounds (1e12, which no integer holds) is told
        // as such, not as a text that does not read.
        double v = 0;
        // With bounds 1 to 10, 1e12 fails as an integer but reads as a number outside them, so the
        // bounds are named. A fraction such as 2.5 lies inside them and is reported as incorrect
        // input. The negated test also counts a NaN as outside.
        if (TryTextToFloat(Edit->text(), v) && !(v >= Min && v <= Max))
            FieldError(Edit, FieldIntervalError(FieldCaption(Edit), Min, Max));
        else
            FlagInvalid(Edit, TFieldNumber::NotANumber);
        return 0;
    }
    if (value < Min || value > Max)
        FieldError(Edit, FieldIntervalError(FieldCaption(Edit), Min, Max));
    else
        ClearInvalidInput(Edit);
    return value;
}

void TDoorsFrameAdapter::FieldError(QLineEdit *Edit, const QString &Text)
{
    MarkInvalidInput(Edit);
    // Each reported fault moves the focus, so after several the last field reported has it.
    SetFocusControl(Edit);
    AddError(Text);
}

void TDoorsFrameAdapter::FloatToEdit(QLineEdit *Edit, double Value)
{
    Edit->setText(FloatToStr(Value, FormatSettings));
}

void TDoorsFrameAdapter::FlagInvalid(QLineEdit *Edit, TFieldNumber Reason)
{
    MarkInvalidInput(Edit);
    SetFocusControl(Edit);
    const QString caption = FieldCaption(Edit);
    // The other messages name the field, so one without a caption gets the general text.
    if (caption.isEmpty())
        AddError(TranslateText("Некорректный ввод параметров."));
    else if (Reason == TFieldNumber::OutOfRange)
        AddError(FieldIntervalError(caption, -MaxModelSize, MaxModelSize));
    else
        AddError(TranslateFormat("Некорректный ввод в поле \"%s\".", caption));
}

// Value is written only on Ok; on the other results the caller's variable keeps what it held.
TFieldNumber ReadFieldNumber(const QString &Text, double &Value)
{
    double v = 0;
    if (!TryTextToFloat(Text, v))
        return TFieldNumber::NotANumber;
    if (!std::isfinite(v) || std::abs(v) > MaxModelSize)
        return TFieldNumber::OutOfRange;
    Value = v;
    return TFieldNumber::Ok;
}

QString FieldCaption(const QWidget *Field)
{
    if (!Field)
        return QString();
    QString caption;
    // The whole window is searched, because a label need not share a parent with the field it is
    // the buddy of.
    const QList<QLabel *> labels = Field->window()->findChildren<QLabel *>();
    for (const QLabel *label : labels)
        if (label->buddy() == Field) {
            caption = label->text();
            break;
        }
    // The accessible name is returned as it stands, without the clean-up done on label texts.
    if (caption.isEmpty())
        return Field->accessibleName();
    // "&&" shows one ampersand, a single one marks the accelerator.
    caption.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    // "&Width :" has become "Width :" here; removing the colon leaves a space at the end, hence
    // the second trim on return.
    caption = caption.trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

bool FieldInUse(const QWidget *Field, const QWidget *Frame)
{
    if (!Field || !Field->isEnabled())
        return false;
    // Tests for explicit hiding, so fields in a window not yet shown still count as used. Pages of
    // a stacked widget are exempt, since the stack hides those that are not current; pages of a
    // tab widget sit in such a stack too. Frame itself is not tested.
    for (const QWidget *w = Field; w && w != Frame && !w->isWindow(); w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return false;
    return true;
}

QString FieldRangeError(const QString &Caption, double Value, TFieldRange Range)
{
    // For Positive, 0 is outside and 0.1 inside; for NonNegative, 0 is inside.
    const bool inside = Range == TFieldRange::Any || (Range == TFieldRange::Positive ? Value > 0 : Value >= 0);
    const bool bounded = std::abs(Value) <= MaxDoorSize;
    if (inside && bounded)
        return QString();
    if (Caption.isEmpty())
        return TranslateText("Некорректный ввод параметров.");
    // Size is reported before sign: a negative number beyond the limit gets the interval, whose
    // lower end is 0 for both signed rules.
    if (!bounded)
        return FieldIntervalError(Caption, Range == TFieldRange::Any ? -MaxDoorSize : 0, MaxDoorSize);
    switch (Range) {
    case TFieldRange::Positive:
        return TranslateFormat("Значение поля \"%s\" должно быть больше 0.", Caption);
    case TFieldRange::NonNegative:
        return TranslateFormat("Значение поля \"%s\" не может быть отрицательным.", Caption);
    // Not reached with a fault: Any is always inside, and a value too large has returned above.
    case TFieldRange::Any:
        break;
    }
    return QString();
}

bool IsInvalidInputMarked(const QLineEdit *Edit)
{
    return Edit && Edit->palette().color(QPalette::Base) == InvalidInputColor;
}

void MarkInvalidInput(QLineEdit *Edit)
{
    if (!Edit)
        return;
    QPalette pal = Edit->palette();
    pal.setColor(QPalette::Base, InvalidInputColor);
    Edit->setPalette(pal);
    // The mark tells of the text that was read: any new text, typed or
    // loaded, takes it away. One watch per field.
    static const char *const Watched = "tvInvalidInputWatched";
    // The property keeps a field marked again and again from gathering connections. The field is
    // also the connection's context, so the connection ends with it.
    if (!Edit->property(Watched).toBool()) {
        Edit->setProperty(Watched, true);
        QObject::connect(Edit, &QLineEdit::textChanged, Edit, [Edit] { ClearInvalidInput(Edit); });
    }
}

void ClearInvalidInput(QLineEdit *Edit)
{
    // An empty palette returns the field to its inherited colours. Unmarked fields are left alone,
    // so a palette of their own survives.
    if (IsInvalidInputMarked(Edit))
        Edit->setPalette(QPalette());
}

void ClearInvalidInputMarks(QWidget *Container)
{
    if (Container)
        for (QLineEdit *e : Container->findChildren<QLineEdit *>())
            ClearInvalidInput(e);
}

void SetFocusControl(QWidget *Control)
{
    if (!Control)
        return;
    // Outer pages first, so that each inner page control is on screen when
    // its own page is chosen.
    QList<QWidget *> chain;
    // Collects the ancestors up to, but not including, the window, with the outermost first.
    for (QWidget *w = Control; w && !w->isWindow(); w = w->parentWidget())
        chain.prepend(w);
    for (QWidget *w : chain) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                QWidget *page = tabs->widget(i);
                if (page == Control || page->isAncestorOf(Control)) {
                    tabs->setCurrentIndex(i);
                    break;
                }
            }
        } else if (auto *stack = qobject_cast<QStackedWidget *>(w)) {
            // This is the tab widget's inner stack, whose page was chosen through the tab widget
            // just before. Turning it directly would bypass the tab widget.
            if (qobject_cast<QTabWidget *>(stack->parentWidget()))
                continue;
            for (int i = 0; i < stack->count(); ++i) {
                QWidget *page = stack->widget(i);
                if (page == Control || page->isAncestorOf(Control)) {
                    stack->setCurrentIndex(i);
                    break;
                }
            }
        }
    }
    // Comes last, because a control on a page that is not shown cannot take the focus at once.
    Control->setFocus(Qt::OtherFocusReason);
}
