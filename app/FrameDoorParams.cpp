#include "app/FrameDoorParams.h"

#include "core/Localization.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The kinds of door design in the order of their pages. A kind joins the
// table when its page is built.
struct TAdapterKind
{
    const char *ClassName;
    std::unique_ptr<TDoorsFrameAdapter> (*Create)(QWidget *Parent);
};

const std::vector<TAdapterKind> &AdapterKinds()
{
    static const std::vector<TAdapterKind> kinds = {};
    return kinds;
}

} // namespace

// ---------------------------------------------------------------------------

TFrmDoorParams::TFrmDoorParams(QWidget *AOwner)
    : TFrame(AOwner)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPageControl = new QTabWidget(this);
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(FPageControl);
}

TFrmDoorParams::~TFrmDoorParams()
{
    // The adapters free their copies; pages and frames go with the widgets.
    FAdapterList.clear();
}

void TFrmDoorParams::InitDoors()
{
}

void TFrmDoorParams::LoadDoorParams(const TDrParamsCustom *Params, bool ReadOnly)
{
    FParamsAddr = Params;
    Q_UNUSED(ReadOnly);
}

bool TFrmDoorParams::ApplyDoorParams(QStringList *ErrorList)
{
    TDoorsFrameAdapter *a = ActiveAdapter();
    return a ? a->ApplyDoorParams(ErrorList) : false;
}

TDrParamsCustom *TFrmDoorParams::Params() const
{
    TDoorsFrameAdapter *a = ActiveAdapter();
    return a ? a->ParamsCustom() : nullptr;
}

void TFrmDoorParams::OnKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (TDoorsFrameAdapter *a = ActiveAdapter())
        a->OnKeyDown(Key, Shift);
}

bool TFrmDoorParams::EnabledDoor() const
{
    TDoorsFrameAdapter *a = ActiveAdapter();
    return a ? a->EnabledDoor() : false;
}

void TFrmDoorParams::SetEnabledDoor(bool Value)
{
    if (TDoorsFrameAdapter *a = ActiveAdapter())
        a->SetEnabledDoor(Value);
}

void TFrmDoorParams::SetTabsVisible(bool Value)
{
    FTabsVisible = Value;
}

TDoorsFrameAdapter *TFrmDoorParams::ActiveAdapter() const
{
    return nullptr;
}

void TFrmDoorParams::GTTranslate()
{
}

void TFrmDoorParams::UpdatePages()
{
}

// ---------------------------------------------------------------------------

TDoorsFrameAdapter::TDoorsFrameAdapter() = default;
TDoorsFrameAdapter::~TDoorsFrameAdapter() = default;

void TDoorsFrameAdapter::InitFrame(QWidget *Parent)
{
    Q_UNUSED(Parent);
}

void TDoorsFrameAdapter::LoadDoorParams(const TDrParamsCustom *Params, bool AEnabledDoor)
{
    FParams = Params ? Params->MakeCopy() : nullptr;
    Q_UNUSED(AEnabledDoor);
}

bool TDoorsFrameAdapter::ApplyDoorParams(QStringList *ErrorList)
{
    QStringList temp;
    FErrorList = ErrorList ? ErrorList : &temp;
    ApplyControls(FErrorList);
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
    FEnabledDoor = Value;
}

bool TDoorsFrameAdapter::IsControlFixed(QWidget *Control) const
{
    Q_UNUSED(Control);
    return false;
}

void TDoorsFrameAdapter::ApplyControls(QStringList *ErrorList)
{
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
    Q_UNUSED(Container);
    Q_UNUSED(Enabled);
}

int TDoorsFrameAdapter::EditToInt(QLineEdit *Edit)
{
    Q_UNUSED(Edit);
    return 0;
}

double TDoorsFrameAdapter::EditToFloat(QLineEdit *Edit)
{
    Q_UNUSED(Edit);
    return 0;
}

void TDoorsFrameAdapter::FloatToEdit(QLineEdit *Edit, double Value)
{
    Edit->setText(FloatToStr(Value, FormatSettings));
}

void TDoorsFrameAdapter::FlagInvalid(QLineEdit *Edit)
{
    Q_UNUSED(Edit);
}

void SetFocusControl(QWidget *Control)
{
    if (Control)
        Control->setFocus();
}
