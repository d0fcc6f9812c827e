/*
 * Connects document windows to the main window that hosts them and decides whether a close request
 * may go through. The constructor takes the panel and settings store from the host,
 * AfterConstruction registers the finished window, and activation, title changes and progress are
 * passed on from then. DoCloseAmong and the Qt close event both end in the virtual DoClose, whose
 * action tells whether the window stays. FDestroying, set when the host is told of the
 * destruction, silences later activation and title notices.
 */
#include "editing/ChildForm.h"

#include "core/LibManager.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/XBSFormat.h"
#include "core/ui/MessageDialogs.h"
#include "editing/DynParameters.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMdiArea>

namespace {

// Main thread only: windows are made there.
int ChildCounter = 0;
IMainForm *TheMainForm = nullptr;

} // namespace

IMainForm *MainFormIntf()
{
    return TheMainForm;
}

void SetMainFormIntf(IMainForm *Value) noexcept
{
    TheMainForm = Value;
}

TCustomChild::TCustomChild(IMainForm *AForm, QWidget *Parent) : QWidget(Parent), FMainForm(AForm)
{
    // The counter is never lowered, so a number is not reused after its window is gone.
    FUID = ++ChildCounter;
    if (FMainForm) {
        FParams = FMainForm->GetChildParams();
        FDataStorage = FMainForm->GetActionDataStorage();
    }
    FDrawingInfo = std::make_unique<TXBSDoc>(QByteArrayView("DrawingInfo"));
    setAcceptDrops(true);
}

TCustomChild::~TCustomChild()
{
    // Covers windows whose derived destructor did not make this call; after one that did,
    // FDestroying ends it at once.
    BeforeDestruction();
    FDrawingInfo.reset();
    if (FMainForm)
        FMainForm->UpdateActions();
}

void TCustomChild::BeforeDestruction()
{
    if (FDestroying)
        return;
    // Set before the host is told, so a call that comes back here from ChildDestroying ends at the
    // test above.
    FDestroying = true;
    if (FMainForm)
        FMainForm->ChildDestroying(this);
}

// Kept out of the constructor because virtual calls made there would not reach the overrides of a
// derived window.
void TCustomChild::AfterConstruction()
{
    if (FMainForm)
        FMainForm->ChildCreated(this);
    UpdateSettings();
    MakePopupItems();
    UpdatePopupItems();
}

void TCustomChild::DoActivate()
{
    if (FMainForm)
        FMainForm->UpdateActions();
    if (FParams)
        FParams->Activate();
    UpdateHint();
}

void TCustomChild::MdiActivated()
{
    if (FDestroying)
        return;
    if (FMainForm)
        FMainForm->ChildActivated(this);
    DoActivate();
}

void TCustomChild::DoClose(TCloseAction &Action)
{
    Action = caFree;
    if (!CanBeClosed()) {
        Action = caNone;
        return;
    }
    if (!ContentChanged())
        return;
    const QString library = ExtractLibraryFileName(FFileName);
    // Among other windows closed together, "Нет для всех" too.
    TMsgDlgButtons buttons{mbSave, mbNo, mbCancel};
    if (FAmongOthers)
        buttons.Include(mbNoToAll);
    int answer;
    if (!library.isEmpty()) {
        buttons.Include(mbSaveAs);
        answer = TDialogs::MessageDlg(
            TranslateFormat("Файл \"%s\" открыт из библиотеки %s \r\nСохранить?", windowTitle(), library),
            mtConfirmation, buttons);
    } else {
        answer = TDialogs::MessageDlg(TranslateFormat("Сохранить изменения в файле \"%s\"?", windowTitle()),
                                      mtConfirmation, buttons);
    }
    switch (answer) {
    case mrSave:
        // A save that fails keeps the window. The base SaveToFile returns false, so a window that
        // reports changes must override it to close this way.
        if (!SaveToFile(false, QString()))
            Action = caNone;
        break;
    case mrSaveAs:
        if (!SaveToFile(true, QString()))
            Action = caNone;
        break;
    case mrNo:
        break;
    case mrNoToAll:
        // The answer counts only where the button was offered; otherwise the window stays, as on
        // Cancel.
        FNoToAll = FAmongOthers;
        if (!FNoToAll)
            Action = caNone;
        break;
    default:
        Action = caNone;
        break;
    }
}

void TCustomChild::DoCloseAmong(TCloseAction &Action, bool &NoToAll)
{
    FAmongOthers = true;
    FNoToAll = false;
    // Clears the flag even when DoClose throws, so that a later single close does not offer the
    // button.
    struct TReset
    {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{FAmongOthers};
    DoClose(Action);
    NoToAll = FNoToAll;
}

void TCustomChild::closeEvent(QCloseEvent *Event)
{
    TCloseAction action = caFree;
    DoClose(action);
    if (action == caNone)
        Event->ignore();
    else
        Event->accept();
}

void TCustomChild::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::WindowTitleChange && FMainForm && !FDestroying)
        FMainForm->ChildCaptionChanged(this);
}

void TCustomChild::Show()
{
    QMdiArea *area = nullptr;
    // The area need not be the direct parent: in Qt a subwindow and the viewport lie between.
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QMdiArea *>(w);
    if (!area) {
        QWidget::show();
        return;
    }
    // An area its host keeps from painting (a drawing run) stays so.
    struct TResume
    {
        QMdiArea *Area;
        bool Painted;
        ~TResume()
        {
            if (!Painted)
                return;
            Area->viewport()->setUpdatesEnabled(true);
            Area->viewport()->update();
        }
    } resume{area, area->viewport()->updatesEnabled()};
    // Painting resumes in the destructor of resume, after show() has returned, with one update for
    // the whole viewport.
    area->viewport()->setUpdatesEnabled(false);
    QWidget::show();
}

void TCustomChild::UpdateContent()
{
    if (IMainForm *f = MainFormIntf())
        f->RefreshInterface();
}

void TCustomChild::SaveWindowSize(const TXmlNode &Node)
{
    SaveFormPlacement(this, Node);
}

void TCustomChild::LoadWindowSize(const TXmlNode &Node)
{
    LoadFormPlacement(this, Node);
}

void TCustomChild::ReportProgress(int Percent)
{
    if (FMainForm)
        FMainForm->SetProgress(Percent);
}

void TCustomChild::KeyDown(uint16_t &Key, uint8_t Shift)
{
    // Calling an empty std::function throws, hence the test.
    if (OnHostKey)
        OnHostKey(Key, Shift, true);
}

void TCustomChild::KeyUp(uint16_t &Key, uint8_t Shift)
{
    if (OnHostKey)
        OnHostKey(Key, Shift, false);
}
