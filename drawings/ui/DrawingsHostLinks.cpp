#include "drawings/ui/VorDrawingsMain.h"
#include "drawings/ui/DrawingsHostLinks.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "draft2d/annotation/ui/FormSpecif.h"
#include "draft2d/editor/Child2DForm.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsSpecifications.h"
#include "editing/ChildForm.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace {

using drawings::IDrawingMakerHost;
using drawings::IDrawingSource;
using drawings::IDrawingWindow;
using drawings::IDrawingWindows;

// A drafting window seen as a sheet window; a child object of the window, so
// it goes with it.
class THostSheetWindow : public QObject, public IDrawingWindow
{
public:
    explicit THostSheetWindow(TChild2D *AChild) : QObject(AChild), FChild(AChild)
    {
        setObjectName(LinkName());
    }
    static QString LinkName() { return QStringLiteral("drawingSheetLink"); }
    static THostSheetWindow *Of(TChild2D *Child)
    {
        for (QObject *o : Child->children())
            if (o->objectName() == LinkName())
                if (auto *w = dynamic_cast<THostSheetWindow *>(o))
                    return w;
        return new THostSheetWindow(Child);
    }

    TChild2D *Child() const noexcept { return FChild; }
    TOblOkn &Sheet() override { return *FChild->OknObl(); }
    TXBSNode &DrawingInfo() override { return FChild->DrawingInfo(); }
    QString FileName() const override
    {
        return FChild->FileName().isEmpty() ? FChild->windowTitle() : FChild->FileName();
    }
    // The sheet is drawn when its window is first seen: of a run's dozens of
    // sheets, each on top of the one before, only the few left uncovered are
    // drawn while the run goes on, the others when the user brings them up.
    void Activate() override
    {
        FChild->Show();
        FChild->ActivateChild();
        FChild->ShowAllWhenSeen();
    }

private:
    TChild2D *FChild;
};

// While a run makes its sheets, the sheet windows of the main window are not
// drawn: the progress window's event processing would otherwise draw every
// sheet as it opens, each then covered by the next, which took longer than
// making them. The main window is disabled behind the modal progress window
// meanwhile. The sheets left on top are drawn before any question or message
// of the run and when it ends.
class TSheetAreaFreeze : public QObject
{
public:
    QPointer<QWidget> MainWindow;
    // Between the run's start and end only.
    bool InRun = false;

    void Freeze()
    {
        if (!InRun || FFrozen || !MainWindow || !qApp)
            return;
        qApp->installEventFilter(this);
        FFrozen = true;
    }
    void Thaw()
    {
        if (!FFrozen)
            return;
        FFrozen = false;
        if (qApp)
            qApp->removeEventFilter(this);
        if (MainWindow)
            for (QWidget *w : MainWindow->findChildren<QWidget *>())
                if (dynamic_cast<TDraftPaintBox *>(w))
                    w->update();
    }

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override
    {
        if (Event->type() != QEvent::Paint || !Object->isWidgetType() || !MainWindow)
            return false;
        auto *box = dynamic_cast<TDraftPaintBox *>(Object);
        return box && MainWindow->isAncestorOf(box);
    }

private:
    bool FFrozen = false;
};

TSheetAreaFreeze &SheetAreas()
{
    static TSheetAreaFreeze f;
    return f;
}

class THostDrawingWindows : public IDrawingWindows
{
public:
    std::function<TChild2D *()> NewWindow;

    IDrawingWindow *CreateWindow(const QString &Caption) override
    {
        SheetAreas().Freeze();
        TChild2D *w = NewWindow ? NewWindow() : nullptr;
        if (!w)
            return nullptr;
        w->setWindowTitle(Caption);
        Made.push_back(w);
        return THostSheetWindow::Of(w);
    }
    // The windows a run made, in the order it made them.
    std::vector<QPointer<TChild2D>> Made;
    // The run's sheets come in front of the windows open before it, its
    // first sheet (the assembly) on top and active. While the run lasts the
    // main window is disabled and the area activates nothing, so the window
    // active before the run would stay in front.
    void BringMadeToFront()
    {
        QMdiSubWindow *first = nullptr;
        for (auto it = Made.rbegin(); it != Made.rend(); ++it) {
            auto *sub = *it ? qobject_cast<QMdiSubWindow *>((*it)->parentWidget()) : nullptr;
            if (!sub)
                continue;
            sub->raise();
            first = sub;
        }
        Made.clear();
        if (first && first->mdiArea())
            first->mdiArea()->setActiveSubWindow(first);
    }
    std::vector<IDrawingWindow *> Windows() override
    {
        std::vector<IDrawingWindow *> r;
        if (IMainForm *host = MainFormIntf())
            for (TCustomChild *c : host->EnumChildren())
                if (auto *w = dynamic_cast<TChild2D *>(c))
                    r.push_back(THostSheetWindow::Of(w));
        return r;
    }
    void CloseWindow(IDrawingWindow *Window) override
    {
        auto *link = dynamic_cast<THostSheetWindow *>(Window);
        if (!link)
            return;
        // A sheet made again replaces its window without asking to save it.
        TChild2D *w = link->Child();
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            delete sub;
        else
            delete w;
    }
    bool QueryCloseWindow(IDrawingWindow *Window) override
    {
        auto *link = dynamic_cast<THostSheetWindow *>(Window);
        if (!link)
            return true;
        // The window's own question on closing: a sheet edited since it was
        // made or saved asks to be saved first (one left as made goes unasked).
        if (!link->Child()->SheetEdited())
            return true;
        TCloseAction action = caFree;
        link->Child()->DoClose(action);
        return action != caNone;
    }
};

THostDrawingWindows &Windows();

class THostMakerLink : public IDrawingMakerHost
{
public:
    TDrawingHostServices Services;

    void BeforeGeneration() override
    {
        Windows().Made.clear();
        SheetAreas().InRun = true;
        if (IMainForm *host = MainFormIntf())
            host->BeforeGeneration();
    }
    void AfterGeneration() override
    {
        if (IMainForm *host = MainFormIntf())
            host->AfterGeneration();
        SheetAreas().InRun = false;
        SheetAreas().Thaw();
        Windows().BringMadeToFront();
    }
    void AfterGenerationRefresh() override
    {
        if (IMainForm *host = MainFormIntf())
            host->AfterGenerationRefresh();
    }
    void OpenDocument(const QString &FileName, bool Activate) override
    {
        if (IMainForm *host = MainFormIntf())
            host->OpenDocument(FileName, Activate ? 1 : 0);
    }
    void EnableMainWindow(bool Enable) override
    {
        if (Services.MainWindow) {
            Services.MainWindow->setEnabled(Enable);
            if (Enable)
                Services.MainWindow->activateWindow();
        }
    }
    IHostMainWindow *HostMainWindow() override
    {
        IMainForm *host = MainFormIntf();
        return host ? host->HostMainWindow() : nullptr;
    }
    int AskButtons(const QString &Text, const QStringList &Buttons) override
    {
        SheetAreas().Thaw();
        return TDialogs::MessageDlg(Text, mtConfirmation, Buttons, 0);
    }
    bool AskYesNo(const QString &Text) override
    {
        SheetAreas().Thaw();
        return TDialogs::MsgDlgYesNo(Text, mtConfirmation);
    }
    void ShowNotice(const QString &Text) override
    {
        SheetAreas().Thaw();
        TDialogs::MsgBoxCheck(Text);
    }
    void ShowMessage(const QString &Text) override
    {
        SheetAreas().Thaw();
        IDrawingMakerHost::ShowMessage(Text);
    }
    void ShowError(const QString &Text) override
    {
        SheetAreas().Thaw();
        IDrawingMakerHost::ShowError(Text);
    }
    QString ChooseLibrary(const QString &Proposed) override
    {
        SheetAreas().Thaw();
        QString name = Proposed;
        return ChooseSaveFileDialog(SBLNDr, name) ? name : QString();
    }
    bool ShowSettings(drawings::TDrawingMaker &Maker) override
    {
        SheetAreas().Thaw();
        return ShowDrawingsMainForm(Maker);
    }
    bool CheckPositions(THoleDrilling &HoleDrilling, TModel3D &Model) override
    {
        SheetAreas().Thaw();
        if (!Services.CheckPositions)
            return IDrawingMakerHost::CheckPositions(HoleDrilling, Model);
        IDrawingSource *source = drawings::DrawingMaker().Source();
        return Services.CheckPositions(HoleDrilling, Model, source ? source->Undo3D() : nullptr);
    }
};

THostDrawingWindows &Windows()
{
    static THostDrawingWindows windows;
    return windows;
}

THostMakerLink &MakerLink()
{
    static THostMakerLink link;
    return link;
}

// The GOST sheets of a run: the editor lays the specification out into the
// sheet windows the run gives it.
bool RunGOSTEditor(const QString &FileName, const std::function<IDrawingWindow *(int Index)> &NewWindow,
                   const QStringList &Name, const QString &Designation)
{
    return RunSpecificationForm(
        FileName, nullptr,
        [&NewWindow](int Index) -> TChild2D * {
            auto *link = dynamic_cast<THostSheetWindow *>(NewWindow(Index));
            return link ? link->Child() : nullptr;
        },
        TSpecStampTexts{Name, Designation});
}

} // namespace

void RegisterDrawingHostLinks(TDrawingHostServices Services)
{
    Windows().NewWindow = Services.NewWindow;
    SheetAreas().MainWindow = Services.MainWindow;
    MakerLink().Services = std::move(Services);
    drawings::SetDrawingWindows(&Windows());
    drawings::SetDrawingMakerHost(&MakerLink());
    drawings::SetSpecificationEditor(&RunGOSTEditor);
}

void UnregisterDrawingHostLinks()
{
    drawings::SetSpecificationEditor({});
    drawings::SetDrawingMakerHost(nullptr);
    drawings::SetDrawingWindows(nullptr);
    Windows().NewWindow = nullptr;
    SheetAreas().InRun = false;
    SheetAreas().Thaw();
    SheetAreas().MainWindow = nullptr;
    MakerLink().Services = {};
}
