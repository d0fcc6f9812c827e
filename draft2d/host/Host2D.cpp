#include "Host2D.h"

#include "HostAutoSaves.h"
#include "HostRecovery.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "core/MessageDialogs.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/VorProgress.h"
#include "draft2d/annotation/ui/FormShtamp.h"
#include "draft2d/annotation/ui/FormSpecif.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomService.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "editing/ActionDataStorage.h"
#include "editing/DynTBXParameters.h"
#include "editing/VirtualKeys.h"
#include "platform/SysUtils.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QProcess>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>

#include <map>
#include <tuple>

namespace {

// The application's style with its standard icons kept once made. Qt's
// sub-window reads the title-bar icons of its system menu from files, and a
// toolbar its extension arrow, every time one is made: a drawing run opens
// dozens of sheet windows, each with its own parameter toolbar. An icon is
// made once for each direction, state and palette it is asked with; the rest
// is the base style's. Used on the GUI thread only.
class TIconCacheStyle : public QProxyStyle
{
public:
    explicit TIconCacheStyle(const QString &Key) : QProxyStyle(Key) {}

    QIcon standardIcon(StandardPixmap Icon, const QStyleOption *Option, const QWidget *Widget) const override
    {
        const TKey key{int(Icon), int(Option ? Option->direction : QGuiApplication::layoutDirection()),
                       Option ? int(Option->state) : -1, Option ? Option->palette.cacheKey() : 0};
        auto it = FIcons.find(key);
        if (it == FIcons.end())
            it = FIcons.emplace(key, QProxyStyle::standardIcon(Icon, Option, Widget)).first;
        return it->second;
    }

private:
    using TKey = std::tuple<int, int, int, qint64>;
    mutable std::map<TKey, QIcon> FIcons;
};

// The program's icon, drawn: a sheet with a framed drawing. Without one the
// sheet windows' title bars showed the toolkit's own logo.
QIcon HostProgramIcon()
{
    QIcon icon;
    for (const int n : {16, 32, 48}) {
        QPixmap pm(n, n);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal u = n / 16.0;
        p.setPen(QPen(QColor(40, 60, 90), u));
        p.setBrush(QColor(250, 250, 245));
        p.drawRect(QRectF(1.5 * u, 0.5 * u, 13 * u, 15 * u));
        p.setPen(QPen(QColor(20, 90, 200), 1.2 * u));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(3.5 * u, 12 * u), QPointF(12.5 * u, 3 * u));
        p.drawEllipse(QPointF(8 * u, 10 * u), 2.5 * u, 2.5 * u);
        p.setPen(QPen(QColor(40, 60, 90), 0.8 * u));
        p.drawLine(QPointF(1.5 * u, 13.5 * u), QPointF(14.5 * u, 13.5 * u));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// The application's style replaced once by the same style keeping its icons.
void CacheStyleIcons()
{
    QStyle *current = QApplication::style();
    if (!current || dynamic_cast<TIconCacheStyle *>(current))
        return;
    const QString name = current->name();
    if (name.isEmpty() || !QStyleFactory::keys().contains(name, Qt::CaseInsensitive))
        return;
    QApplication::setStyle(new TIconCacheStyle(name));
}

// The message line of the status bar. A plain label asks for the width of its
// whole text, and the status bar and the main window grow with it: a long
// message made the window tens of thousands of pixels wide, past the screen,
// and every sheet window opened after it as wide. This one takes the width it
// is given and elides its text into it; the whole text stays in its tooltip.
class TStatusLabel : public QLabel
{
public:
    explicit TStatusLabel(QWidget *Parent) : QLabel(Parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }

    void SetFullText(const QString &Text)
    {
        FFull = Text;
        FFull.replace(QLatin1Char('\n'), QLatin1Char(' '));
        setToolTip(FFull == Elided() ? QString() : FFull);
        setText(Elided());
    }

protected:
    void resizeEvent(QResizeEvent *Event) override
    {
        QLabel::resizeEvent(Event);
        setToolTip(FFull == Elided() ? QString() : FFull);
        setText(Elided());
    }

private:
    QString Elided() const { return fontMetrics().elidedText(FFull, Qt::ElideRight, std::max(width(), 0)); }

    QString FFull;
};

// The groups of the "Команды" menu.
enum TCommandGroup
{
    cgEdit,
    cgTransform,
    cgAnnotation,
    cgService,
    cgCount
};

const char *const CommandGroupCaptions[cgCount] = {"Редактирование", "Перемещение и копирование", "Оформление",
                                                   "Сервис"};

struct TCommandCaption
{
    const char *ClassName;
    const char *Caption;
    TCommandGroup Group;
};

// The Russian names the user sees for the registered commands: the
// context menu's captions where it has one, else a short name of what the
// command does. Commands with no work of their own from a menu (the default
// command, the library stub of the fragment save, the placing of a file
// opened elsewhere) are not listed.
const TCommandCaption CommandCaptions[] = {
    {"TcmEditElem", "Редактировать элемент", cgEdit},
    {"TcmEditLine", "Редактировать отрезок", cgEdit},
    {"TcmEditCircle", "Редактировать окружность", cgEdit},
    {"TcmEditDug", "Редактировать дугу", cgEdit},
    {"TcmEditSpline", "Редактировать сплайн", cgEdit},
    {"TcmEditSpecznak", "Редактировать специальный знак", cgEdit},
    {"TcmEditBitMap", "Редактировать растровое изображение", cgEdit},
    {"TcmRazmEdit", "Редактировать размер", cgEdit},
    {"TcmEditRezNitLin", "Резиновая нить по окну", cgEdit},
    {"TcmEditRezNitPoint", "Резиновая нить по базовой точке", cgEdit},
    {"TcmEditPovorotOs", "Повернуть вокруг оси", cgEdit},
    {"TcmEditChangeLineTypeSelected", "Изменить тип линии и цвет", cgEdit},
    {"TcmStrVspomPostr", "Вспомогательные построения", cgEdit},
    {"TcmOperPovorotSdvig", "Сдвиг и поворот", cgTransform},
    {"TcmOperPovorotTochka", "Повернуть вокруг точки", cgTransform},
    {"TcmOperSimmetr", "Симметрично отобразить", cgTransform},
    {"TcmOperCopyOnPoint", "Копировать по точкам", cgTransform},
    {"TcmOperCopyOnLine", "Копировать по линии", cgTransform},
    {"TcmOperCopyOnCircle", "Копировать по окружности", cgTransform},
    {"TcmOperCopyOnGrid", "Копировать по сетке", cgTransform},
    {"TcmOperPasteOnPoint", "Вставить в точку", cgTransform},
    {"TcmOperSelectKontur", "Выбрать контур", cgAnnotation},
    {"TcmOformShtrih", "Штриховка", cgAnnotation},
    {"TcmInfoDlinaKontur", "Длина контура", cgAnnotation},
    {"TcmOformTextEdit", "Редактировать текст", cgAnnotation},
    {"TcmOformTable", "Таблица", cgAnnotation},
    {"TcmOformTT", "Технические требования", cgAnnotation},
    {"TcmOperSloyRassloenie", "Расслоение изображения", cgAnnotation},
    {"TscmClipboardCopy", "Копировать", cgService},
    {"TscmClipboardCut", "Вырезать", cgService},
    {"TscmClipboardPaste", "Вставить", cgService},
    {"TscmDeleteSelected", "Удалить выделенные элементы", cgService},
    {"TscmFragmentSave", "Сохранить фрагмент", cgService},
    {"TscmFragmentPaste", "Вставить фрагмент", cgService},
    {"TscmSheetPaste", "Вставить чертеж", cgService},
    {"TscmImportSVG", "Вставить рисунок SVG", cgService},
    {"TscmBlockAdd", "Создание блока", cgService},
    {"TscmBlockSelectByName", "Выделение блоков", cgService},
};

// A menu item's work run as a command of the editor: a failure inside it
// ends there with a message (RunCommandGuarded), the host goes on.
template <class F>
auto Guarded(F Work)
{
    return [Work] { RunCommandGuarded(Work); };
}

const TCommandCaption *CaptionOf(const QString &ClassName)
{
    for (const TCommandCaption &c : CommandCaptions)
        if (ClassName == QLatin1String(c.ClassName))
            return &c;
    return nullptr;
}

} // namespace

// What a sheet window holds as its parameter panel: the host's bar, its
// position fields and the window's items are made when the window first
// comes to the front or something puts an item on the panel (Made). Until
// then the decimals, the cursor's position and update locks are kept here
// and handed over when it is made. Main thread only.
class THostParams : public IDynParameters, public IDeferredParams, private IDynPos
{
public:
    explicit THostParams(std::function<TDynTBXParameters *()> Build) : FBuild(std::move(Build)) {}

    TDynTBXParameters &Made()
    {
        if (!FReal) {
            FReal = FBuild();
            FReal->SetDecimalsCount(FDecimals);
            if (IDynPos *pos = FReal->Pos()) {
                pos->SetX(FPos[0]);
                pos->SetY(FPos[1]);
                pos->SetZ(FPos[2]);
            }
            for (int i = 0; i < FLocks; ++i)
                FReal->BeginUpdate();
            std::function<void()> work = std::move(FWhenBuilt);
            FWhenBuilt = nullptr;
            if (work)
                work();
        }
        return *FReal;
    }
    // The window goes: its items are never made.
    void Retire() { FWhenBuilt = nullptr; }

    // IDeferredParams
    bool Built() const override { return FReal != nullptr; }
    void WhenBuilt(std::function<void()> Work) override { FWhenBuilt = std::move(Work); }

    // IDynParameters
    IDynSeparator *AddSeparator() override { return Made().AddSeparator(); }
    IDynButton *AddButton(const QString &Caption) override { return Made().AddButton(Caption); }
    IDynInteger *AddInteger(const QString &Caption, int Value) override { return Made().AddInteger(Caption, Value); }
    IDynFloat *AddFloat(const QString &Caption, double Value) override { return Made().AddFloat(Caption, Value); }
    void Activate() override
    {
        if (FReal)
            FReal->Activate();
    }
    int DecimalsCount() const override { return FReal ? FReal->DecimalsCount() : FDecimals; }
    void BeginUpdate() override
    {
        if (FReal)
            FReal->BeginUpdate();
        else
            ++FLocks;
    }
    void EndUpdate() override
    {
        if (FReal)
            FReal->EndUpdate();
        else if (FLocks > 0)
            --FLocks;
    }
    void SetDecimalsCount(int Value) override
    {
        FDecimals = Value;
        if (FReal)
            FReal->SetDecimalsCount(Value);
    }
    IDynPos *Pos() override { return this; }
    IDynButton *AddPopupTopItem(const QString &Caption) override { return Made().AddPopupTopItem(Caption); }
    IDynButton *AddPopupMiddleItem(const QString &Caption) override { return Made().AddPopupMiddleItem(Caption); }
    IDynButton *AddPopupBottomItem(const QString &Caption) override { return Made().AddPopupBottomItem(Caption); }
    IDynSeparator *AddPopupMiddleSeparator() override { return Made().AddPopupMiddleSeparator(); }
    IDynSeparator *AddPopupBottomSeparator() override { return Made().AddPopupBottomSeparator(); }
    void SetRadioGroup(const std::vector<IDynButton *> &Buttons) override { Made().SetRadioGroup(Buttons); }
    void PopupMenu(int X, int Y) override { Made().PopupMenu(X, Y); }
    void ReleaseItem(IDynControl *Item) override
    {
        if (FReal)
            FReal->ReleaseItem(Item);
    }

private:
    // IDynPos: the panel's position fields once made.
    IDynPos *RealPos() const { return FReal ? FReal->Pos() : nullptr; }
    double X() const override { return RealPos() ? RealPos()->X() : FPos[0]; }
    double Y() const override { return RealPos() ? RealPos()->Y() : FPos[1]; }
    double Z() const override { return RealPos() ? RealPos()->Z() : FPos[2]; }
    void SetX(double Value) override { SetAxis(0, Value); }
    void SetY(double Value) override { SetAxis(1, Value); }
    void SetZ(double Value) override { SetAxis(2, Value); }
    void SetAxis(int Axis, double Value)
    {
        FPos[Axis] = Value;
        IDynPos *pos = RealPos();
        if (!pos)
            return;
        if (Axis == 0)
            pos->SetX(Value);
        else if (Axis == 1)
            pos->SetY(Value);
        else
            pos->SetZ(Value);
    }

    std::function<TDynTBXParameters *()> FBuild;
    std::function<void()> FWhenBuilt;
    TDynTBXParameters *FReal = nullptr;
    int FDecimals = 3;
    int FLocks = 0;
    double FPos[3] = {0, 0, 0};
};

THost2D::TPanel::TPanel() = default;
THost2D::TPanel::~TPanel() = default;

QString THost2D::CommandCaption(const QString &ClassName)
{
    const TCommandCaption *c = CaptionOf(ClassName);
    return c ? TranslateText(c->Caption) : QString();
}

THost2D::THost2D(QWidget *Parent) : QMainWindow(Parent)
{
    CacheStyleIcons();
    setWindowTitle(QStringLiteral("Talvenor 2D"));
    // The sheet windows take the main window's icon.
    setWindowIcon(QApplication::windowIcon().isNull() ? HostProgramIcon() : QApplication::windowIcon());
    FArea = new QMdiArea(this);
    FArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(FArea);
    connect(FArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) { SubWindowActivated(w); });
    FMessage = new TStatusLabel(this);
    statusBar()->addWidget(FMessage, 1);
    FStorage = std::make_unique<TActionDataStorage>(QDir(SettingsFolder()).filePath(QStringLiteral("ActionData2D.xml")));

    QMenu *file = menuBar()->addMenu(TranslateText("Файл"));
    file->addAction(TranslateText("Новый"), QKeySequence::New, this, Guarded([this] { NewSheet(); }));
    file->addAction(TranslateText("Открыть чертеж..."), QKeySequence::Open, this, Guarded([this] { OpenWithDialog(OLDW); }));
    file->addAction(TranslateText("Открыть фрагмент..."), this, Guarded([this] { OpenWithDialog(OFRW); }));
    file->addAction(TranslateText("Сохранить"), QKeySequence::Save, this, Guarded([this] { SaveActive(false); }));
    file->addAction(TranslateText("Сохранить как..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                    Guarded([this] { SaveActive(true); }));
    file->addSeparator();
    // The placing commands of the active window ask for their file themselves.
    QAction *fragment = file->addAction(TranslateText("Вставить фрагмент..."), this, Guarded([this] {
        if (TChild2D *w = ActiveChild())
            w->InsertFragment();
    }));
    QAction *sheet = file->addAction(TranslateText("Вставить чертеж..."), this, Guarded([this] {
        if (TChild2D *w = ActiveChild())
            w->InsertSheet();
    }));
    connect(file, &QMenu::aboutToShow, this, [this, fragment, sheet] {
        fragment->setEnabled(ActiveChild() != nullptr);
        sheet->setEnabled(ActiveChild() != nullptr);
    });
    FFileMenu = file;
    FProgramSeparator = file->addSeparator();
    QAction *closeSheet = file->addAction(TranslateText("Закрыть"), this, [this] {
        if (QMdiSubWindow *w = FArea->activeSubWindow())
            w->close();
    });
    // The keys of the sheet's own window menu, whatever the platform's list says.
    closeSheet->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
    file->addSeparator();
    file->addAction(TranslateText("Выход"), QKeySequence::Quit, this, Guarded([this] { close(); }));

    // Undo and redo of the active sheet, the clipboard and deletion of its selection.
    QMenu *edit = menuBar()->addMenu(TranslateText("Правка"));
    FUndo = edit->addAction(TranslateText("Отменить"), QKeySequence::Undo, this, Guarded([this] { UndoStep(true); }));
    FRedo = edit->addAction(TranslateText("Вернуть"), this, Guarded([this] { UndoStep(false); }));
    FRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    const auto request = [this](const char *Name) {
        return Guarded([this, Name] {
            if (ActiveChild())
                RequestCommand(FindCommandClass(QString::fromLatin1(Name)));
        });
    };
    QAction *copy = edit->addAction(TranslateText("Копировать"), QKeySequence::Copy, this, request("TscmClipboardCopy"));
    QAction *cut = edit->addAction(TranslateText("Вырезать"), QKeySequence::Cut, this, request("TscmClipboardCut"));
    QAction *paste = edit->addAction(TranslateText("Вставить"), QKeySequence::Paste, this, Guarded([this] {
        if (!ActiveChild())
            return;
        // A copy or cut still waiting for its base point has put nothing on
        // the clipboard yet: it goes on, and the message line says what it
        // waits for.
        if (const TcmCommand *c = CurrentCommand();
            c && (c->ClassName() == QLatin1String("TscmClipboardCopy") || c->ClassName() == QLatin1String("TscmClipboardCut"))) {
            ShowStatus(TranslateText("Укажите базовую точку фрагмента"), imkError);
            return;
        }
        RequestCommand(FindCommandClass(QStringLiteral("TscmClipboardPaste")));
    }));
    QAction *remove = edit->addAction(TranslateText("Удалить выделенные элементы"), QKeySequence::Delete, this, Guarded([this] {
        if (ActiveChild())
            TscmDeleteSelected::Run();
    }));
    edit->addSeparator();
    QAction *selectAll = edit->addAction(TranslateText("Выделить все"), QKeySequence::SelectAll, this,
                                         Guarded([this] { SelectAll(); }));
    for (QAction *a : {FUndo, FRedo, copy, cut, paste, remove, selectAll})
        a->setShortcutContext(Qt::WindowShortcut);
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateEditActions(); });
    UpdateEditActions();
    // Shortcuts of disabled actions never fire: the state is brought up to
    // date before every shortcut is matched, whatever changed the sheet.
    qApp->installEventFilter(this);

    FCommandsMenu = menuBar()->addMenu(TranslateText("Команды"));
    connect(FCommandsMenu, &QMenu::aboutToShow, this, [this] { FillCommandsMenu(); });

    MakeWindowMenu();
    SetMainFormIntf(this);
    resize(1100, 750);
    setAcceptDrops(true);
    // The changed sheets are written to the autosave folder every AutoSaveTime minutes.
    FAutoSave = new QTimer(this);
    connect(FAutoSave, &QTimer::timeout, this, [this] { AutoSaveAll(); });
    RestartAutoSave();
}

void THost2D::RestartAutoSave()
{
    const int minutes = VtParams ? VtParams->Main()->AutoSaveTime : 0;
    if (minutes > 0)
        FAutoSave->start(std::chrono::minutes(minutes));
    else
        FAutoSave->stop();
}

void THost2D::AutoSaveAll()
{
    for (TCustomChild *c : EnumChildren()) {
        // A window that fails tells the message line; the others still save.
        try {
            c->ContentChanged();
            c->MakeAutosave();
        } catch (const Exception &e) {
            ShowStatus(TranslateFormat("Ошибка записи в файл %s", e.Message()), imkError);
        } catch (const std::exception &e) {
            ShowStatus(TranslateFormat("Ошибка записи в файл %s", QString::fromLocal8Bit(e.what())), imkError);
        }
    }
}

THost2D::~THost2D()
{
    qApp->removeEventFilter(this);
    // The windows go before the host they report to.
    for (QMdiSubWindow *w : FArea->subWindowList())
        delete w;
    // A normal exit leaves no copy behind to be offered as a crash's.
    if (FAutoSaves)
        FAutoSaves->Remove();
    FreeRetiredPanels();
    SetMainFormIntf(nullptr);
}

QString THost2D::AutoSaveFolder()
{
    if (!VtParams)
        return QString();
    if (!FAutoSaves)
        FAutoSaves = std::make_unique<THostAutoSaves>(VtParams->Paths()->AutoSavePath());
    return FAutoSaves->Folder();
}

int THost2D::RecoverAutoSaves()
{
    if (!VtParams)
        return 0;
    THostAutoSaves::TOrphans orphans = THostAutoSaves::FindOrphans(VtParams->Paths()->AutoSavePath());
    if (orphans.Files.isEmpty())
        return 0;
    QStringList names;
    for (const QString &f : orphans.Files)
        names << THostAutoSaves::TOrphans::CaptionOf(f);
    const TRecoveryAnswer answer = AskRecovery(orphans.Files, names);
    if (answer.Result == mrNo) {
        orphans.Forget();
        return 0;
    }
    if (answer.Result != mrYes) {
        orphans.Keep();
        return 0;
    }
    int opened = 0;
    bool copied = true;
    for (qsizetype i = 0; i < orphans.Files.size(); ++i) {
        // A copy not ticked goes with the others once those are taken over.
        if (size_t(i) >= answer.Chosen.size() || !answer.Chosen[size_t(i)])
            continue;
        const QString &file = orphans.Files[i];
        TChild2D *w = NewHiddenWindow();
        bool read = false;
        QString error;
        try {
            read = w->LoadFrom(file);
        } catch (const Exception &e) {
            error = FileReadFailureText(file, e);
        } catch (const std::bad_alloc &) {
            error = FileReadFailureText(file, EReadError(QString()));
        }
        if (!read) {
            {
                TDraftValueScope<bool> off(DraftState().DrawOff, true);
                w->OknObl()->AllClear();
            }
            w->OknObl()->SetEditOkn(false);
            CloseWindow(w);
            TDialogs::ErrBox(error.isEmpty() ? TranslateFormat("Ошибка в структуре файла %s", file)
                                             : TranslateFormat("Ошибка чтения файла %s: %s", file, error));
            continue;
        }
        // A changed sheet with no file: closing asks, saving asks for a name.
        w->setWindowTitle(THostAutoSaves::TOrphans::CaptionOf(file));
        w->OknObl()->SetEditOkn(true);
        w->Show();
        FArea->setActiveSubWindow(SubWindowOf(w));
        w->ShowAll();
        ++opened;
        // The sheet's copy in this host's folder before the old one goes.
        w->ContentChanged();
        w->MakeAutosave();
        copied = copied && (w->AutoSaveFile().startsWith(AutoSaveFolder()) || w->OknObl()->Pusto());
    }
    if (copied)
        orphans.Forget();
    else
        orphans.Keep();
    UpdateEditActions();
    return opened;
}

void THost2D::FreeRetiredPanels()
{
    for (std::unique_ptr<TPanel> &p : FRetiredPanels) {
        QToolBar *bar = p->Bar;
        p.reset();
        delete bar;
    }
    FRetiredPanels.clear();
}

TChild2D *THost2D::ActiveChild() const
{
    QMdiSubWindow *w = FArea->activeSubWindow();
    return w ? dynamic_cast<TChild2D *>(w->widget()) : nullptr;
}

TChild2D *THost2D::NewWindow(bool DrawWhenSeen)
{
    TChild2D *child = NewHiddenWindow();
    if (DrawWhenSeen)
        child->DrawWhenSeen();
    child->Show();
    QMdiSubWindow *sub = SubWindowOf(child);
    FArea->setActiveSubWindow(sub);
    DropLayoutRequests(sub);
    return child;
}

void THost2D::DropLayoutRequests(QMdiSubWindow *Sub)
{
    // The sub-window and its sheet ask, each in a queued event, to have their
    // layout done again; the sub-window then measures its title bar anew,
    // shortening the title once for every part of the bar. Both layouts are
    // done here, where nothing has changed since the sub-window measured
    // itself on taking the sheet and on being shown.
    if (!Sub)
        return;
    for (QWidget *w : {static_cast<QWidget *>(Sub), Sub->widget()})
        if (w && w->layout()) {
            w->layout()->activate();
            QCoreApplication::removePostedEvents(w, QEvent::LayoutRequest);
        }
}

QMdiSubWindow *THost2D::SubWindowOf(const TChild2D *Window) const
{
    for (QMdiSubWindow *s : FArea->subWindowList())
        if (s->widget() == Window)
            return s;
    return nullptr;
}

TChild2D *THost2D::NewHiddenWindow()
{
    auto *child = new TChild2D(this);
    if (FPendingPanel) {
        FPendingPanel->Child = child;
        FPanels[child] = std::move(FPendingPanel);
    }
    QMdiSubWindow *sub = FArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Once the last sheet has gone, what the windows kept for the next ones
    // goes back to the system: a run's many sheets closed leave the host
    // near where it started.
    connect(sub, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FArea->subWindowList().isEmpty())
                    ReleaseSheetMemory();
            },
            Qt::QueuedConnection);
    });
    // "Закрыть" of the file menu closes the window: its own menu binds no key
    // a second time.
    for (QAction *a : sub->systemMenu()->actions())
        a->setShortcuts({});
    PlaceNewWindow(sub);
    child->AfterConstruction();
    SetCurrentChild2D(child);
    return child;
}

void THost2D::PlaceNewWindow(QMdiSubWindow *Sub)
{
    // Each new window a step below and right of the one before; once a
    // further step would leave the visible area, back to the corner, so that
    // a drawing run's many sheets all stay within reach.
    constexpr int step = 28;
    constexpr int steps = 5;
    const QSize area = FArea->viewport()->size().expandedTo(QSize(320, 240));
    // Room for a few steps is kept even in a small area.
    const QSize size(std::max(std::min(900, area.width() - steps * step), area.width() / 2),
                     std::max(std::min(600, area.height() - steps * step), area.height() / 2));
    Sub->resize(size);
    const int room = std::min(area.width() - size.width(), area.height() - size.height());
    const int places = room / step + 1;
    const int k = FPlacedWindows++ % places;
    Sub->move(k * step, k * step);
}

TChild2D *THost2D::NewSheet()
{
    TChild2D *w = NewWindow();
    w->ShowAll();
    UpdateEditActions();
    return w;
}

void THost2D::EndCommand(TChild2D *Window)
{
    // As Esc: the running command ends (the default one drops the
    // selection); what stays highlighted or gripped goes too.
    uint16_t key = VK_ESCAPE;
    Window->KeyDown(key, 0);
    if (TcmCommand *c = CurrentCommand(); c && !c->IsDefault())
        SetCommand(DefaultCommandClass());
    Window->MakeSheetCurrent();
    ShapeList().Cleer();
    ResetSelectionState();
}

void THost2D::SheetChanged(TChild2D *Window)
{
    Window->OknObl()->SetEditOkn(true);
    SheetRedrawn(Window);
}

void THost2D::SheetRedrawn(TChild2D *Window)
{
    Window->DrawingState().Valid = false;
    Window->RepaintAll();
    Window->PaintBox()->update();
    UpdateEditActions();
}

void THost2D::UndoStep(bool Back)
{
    TChild2D *w = ActiveChild();
    if (!w) {
        UpdateEditActions();
        return;
    }
    EndCommand(w);
    TOtkat *list = Back ? w->Undo() : w->Redo();
    if (!list || list->Count() == 0) {
        UpdateEditActions();
        return;
    }
    // The steps the reversal records in the other list form one group, so
    // that the way back takes them whole as well.
    if (TOtkat *other = Back ? w->Redo() : w->Undo())
        ++other->CountOtkat;
    if (Back)
        list->Get();
    else
        list->Verni();
    // Not marked: the steps tell whether the sheet is back where it was saved.
    SheetRedrawn(w);
}

void THost2D::UpdateEditActions()
{
    TChild2D *w = ActiveChild();
    FUndo->setEnabled(w && w->Undo() && w->Undo()->Count() > 0);
    FRedo->setEnabled(w && w->Redo() && w->Redo()->Count() > 0);
    ShowChangedMark(w);
}

void THost2D::ShowChangedMark(TChild2D *Window)
{
    QMdiSubWindow *sub = Window ? SubWindowOf(Window) : nullptr;
    if (!sub)
        return;
    // On the frame's title only: the window's own title names the file and
    // the autosave copy.
    const QString title = Window->windowTitle() + QStringLiteral("[*]");
    if (sub->windowTitle() != title)
        sub->setWindowTitle(title);
    sub->setWindowModified(Window->SheetEdited());
}

void THost2D::MarkSoon()
{
    if (FMarkQueued)
        return;
    FMarkQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FMarkQueued = false;
            ShowChangedMark(ActiveChild());
        },
        Qt::QueuedConnection);
}

bool THost2D::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::ShortcutOverride && FUndo)
        UpdateEditActions();
    // A click or a key may end a step that changes the sheet.
    if ((Event->type() == QEvent::MouseButtonRelease || Event->type() == QEvent::KeyRelease) && FArea &&
        Watched->isWidgetType() && FArea->isAncestorOf(static_cast<QWidget *>(Watched)))
        MarkSoon();
    // A question or message of a running drawing run (a dialog other than
    // its progress window) has the area painted behind it while it is up.
    if (FGenerating > 0 && (Event->type() == QEvent::Show || Event->type() == QEvent::Hide) &&
        Watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(Watched);
        if (w->isWindow() && qobject_cast<QDialog *>(w) && !dynamic_cast<TFormProgress *>(w)) {
            std::erase_if(FRunDialogs, [w](const QPointer<QWidget> &d) { return !d || d == w; });
            if (Event->type() == QEvent::Show) {
                FRunDialogs.emplace_back(w);
                // One freed while shown sends no hiding of its own.
                if (!w->property("tvRunDialog").toBool()) {
                    w->setProperty("tvRunDialog", true);
                    connect(w, &QObject::destroyed, this, [this, w] {
                        std::erase_if(FRunDialogs, [w](const QPointer<QWidget> &d) { return !d || d == w; });
                        HoldArea();
                    });
                }
            }
            HoldArea();
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void THost2D::HoldArea()
{
    const bool hold = FGenerating > 0 && FRunDialogs.empty();
    QWidget *viewport = FArea->viewport();
    if (viewport->updatesEnabled() != hold)
        return;
    viewport->setUpdatesEnabled(!hold);
    if (!hold)
        viewport->update();
}

void THost2D::EditTitleBlock()
{
    TChild2D *w = ActiveChild();
    if (!w)
        return;
    EndCommand(w);
    if (ShowShtampDialog(false) != QDialog::Rejected)
        SheetChanged(w);
}

void THost2D::EditSpecification()
{
    // The sheets of the table open as windows of this host, fitted once
    // they have their size.
    std::vector<TChild2D *> sheets;
    RunSpecificationForm(QString(), &sheets, [this](int) { return NewWindow(); });
    for (TChild2D *w : sheets)
        w->ShowAll();
    UpdateEditActions();
}

void THost2D::FillCommandsMenu()
{
    FCommandsMenu->clear();
    const bool any = ActiveChild() != nullptr;
    QMenu *groups[cgCount] = {};
    for (int g = 0; g < cgCount; ++g)
        groups[g] = FCommandsMenu->addMenu(TranslateText(CommandGroupCaptions[g]));
    // Every request goes to the active window.
    for (const TCommandCaption &c : CommandCaptions) {
        const TcmCommandClass cls = FindCommandClass(QString::fromLatin1(c.ClassName));
        if (!cls)
            continue;
        QAction *a = groups[c.Group]->addAction(TranslateText(c.Caption), this, Guarded([cls] { RequestCommand(cls); }));
        a->setEnabled(any);
    }
    // The windows of the sheet's annotation beside its commands.
    QMenu *annotation = groups[cgAnnotation];
    annotation->addSeparator();
    annotation->addAction(TranslateText("Формирование основной надписи..."), this, Guarded([this] { EditTitleBlock(); }))
        ->setEnabled(any);
    annotation->addAction(TranslateText("Формирование спецификации..."), this, Guarded([this] { EditSpecification(); }));
    for (QMenu *g : groups)
        g->menuAction()->setVisible(!g->isEmpty());
}

void THost2D::MakeWindowMenu()
{
    FWindowMenu = menuBar()->addMenu(TranslateText("Окно"));
    const auto any = [this] { return !FArea->subWindowList().isEmpty(); };
    QAction *all = FWindowMenu->addAction(TranslateText("Показать всё"), this, Guarded([this] {
        if (TChild2D *w = ActiveChild())
            w->ShowAllForce();
    }));
    QAction *cascade = FWindowMenu->addAction(TranslateText("Каскадом"), this, Guarded([this] { CascadeWindows(); }));
    QAction *tile = FWindowMenu->addAction(TranslateText("Мозаикой"), this, Guarded([this] {
        FArea->tileSubWindows();
        // Each tile shows its whole sheet: the view a window kept from its
        // larger size shows a corner of the sheet, or nothing, in a tile.
        for (QMdiSubWindow *s : FArea->subWindowList())
            if (auto *w = dynamic_cast<TChild2D *>(s->widget()); w && !s->isHidden() && !s->isMinimized())
                w->ShowAllForce();
    }));
    FWindowMenu->addSeparator();
    // Ctrl+Tab of the document area itself goes back to the window active
    // before when pressed quickly, so that it toggles between two: the keys
    // are the host's and walk every window in the order they were opened.
    QAction *next = FWindowMenu->addAction(TranslateText("Следующее окно"), this, [this] { StepWindow(1); });
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    QAction *previous = FWindowMenu->addAction(TranslateText("Предыдущее окно"), this, [this] { StepWindow(-1); });
    previous->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    FWindowMenu->addSeparator();
    // When a window goes (closed, or a file refused before its window was
    // shown) the area brings up the window active last, the one the user was
    // in, and not the next one opened, which sent the next Delete or Ctrl+Z
    // to a sheet the user had not been working on.
    FArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    connect(FWindowMenu, &QMenu::aboutToShow, this, [this, any, all, cascade, tile, next, previous] {
        for (QAction *a : {all, cascade, tile, next, previous})
            a->setEnabled(any());
        FillWindowList();
    });
}

void THost2D::StepWindow(int Step)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *s : FArea->subWindowList(QMdiArea::CreationOrder))
        if (!s->isHidden())
            windows << s;
    if (windows.isEmpty())
        return;
    const qsizetype n = windows.size();
    const qsizetype at = windows.indexOf(FArea->activeSubWindow());
    const qsizetype to = at < 0 ? (Step > 0 ? 0 : n - 1) : ((at + Step) % n + n) % n;
    FArea->setActiveSubWindow(windows[to]);
}

void THost2D::CascadeWindows()
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *s : FArea->subWindowList(QMdiArea::CreationOrder))
        if (!s->isHidden() && !s->isMinimized())
            windows << s;
    if (windows.isEmpty())
        return;
    // The active window last, on top of the stack.
    QMdiSubWindow *active = FArea->activeSubWindow();
    if (windows.removeOne(active))
        windows << active;
    // Each window a title bar below and right of the one before, all of one
    // size: what the steps leave of the area, never less than three
    // quarters of it each way; beyond that the steps start again at the corner.
    const int step = std::max(windows.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr,
                                                                     windows.first()) + 4,
                              20);
    const QSize area = FArea->viewport()->size();
    const int n = int(windows.size());
    const QSize size(std::max(area.width() - (n - 1) * step, area.width() * 3 / 4),
                     std::max(area.height() - (n - 1) * step, area.height() * 3 / 4));
    const int places = std::min(area.width() - size.width(), area.height() - size.height()) / step + 1;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *s = windows[i];
        if (s->isMaximized())
            s->showNormal();
        const int k = i % places;
        s->setGeometry(QRect(QPoint(k * step, k * step), size));
        s->raise();
    }
    FArea->setActiveSubWindow(windows.last());
}

void THost2D::SelectAll()
{
    TChild2D *w = ActiveChild();
    if (!w)
        return;
    // Only the default command selects: a running one ends first.
    if (TcmCommand *c = CurrentCommand(); c && !c->IsDefault())
        SetCommand(DefaultCommandClass());
    w->CommandSelect(stAll);
}

void THost2D::FillWindowList()
{
    delete FWindowList;
    FWindowList = new QActionGroup(FWindowMenu);
    int n = 0;
    for (QMdiSubWindow *sub : FArea->subWindowList(QMdiArea::CreationOrder)) {
        ++n;
        const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        auto *a = new QAction(n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title) : title, FWindowList);
        connect(a, &QAction::triggered, this, [this, sub] { FArea->setActiveSubWindow(sub); });
        a->setCheckable(true);
        a->setChecked(sub == FArea->activeSubWindow());
        FWindowMenu->addAction(a);
    }
}

TChild2D *THost2D::WindowOfFile(const QString &FileName) const
{
    const QFileInfo wanted(FileName);
    const QString canonical = wanted.canonicalFilePath();
    for (QMdiSubWindow *s : FArea->subWindowList())
        if (auto *w = dynamic_cast<TChild2D *>(s->widget()); w && !w->FileName().isEmpty()) {
            if (w->FileName() == FileName)
                return w;
            const QFileInfo open(w->FileName());
            if (canonical.isEmpty() ? open.absoluteFilePath() == wanted.absoluteFilePath()
                                    : open.canonicalFilePath() == canonical)
                return w;
        }
    return nullptr;
}

bool THost2D::OpenFile(const QString &FileName)
{
    // A file has one window: a second one would save over what the first
    // saved. Its window comes to the front as it is.
    if (TChild2D *open = WindowOfFile(FileName)) {
        QMdiSubWindow *sub = SubWindowOf(open);
        if (sub->isMinimized())
            sub->showNormal();
        FArea->setActiveSubWindow(sub);
        ShowStatus(TranslateFormat("Файл \"%s\" уже открыт", QDir::toNativeSeparators(FileName)), imkInfo);
        return true;
    }
    const bool fragment = QFileInfo(FileName).suffix().compare(QLatin1String("frw"), Qt::CaseInsensitive) == 0;
    // The window shows once its file is read: a failure's message has no
    // empty window behind it, and the window gives its number back.
    TChild2D *w = NewHiddenWindow();
    const auto shown = [this, w] {
        w->Show();
        FArea->setActiveSubWindow(SubWindowOf(w));
        w->ShowAll();
    };
    if (!fragment) {
        // The window reads the sheet and tells what went wrong.
        if (!w->LoadFromFile(FileName)) {
            CloseWindow(w);
            ShowStatus(TranslateFormat("Не удалось открыть файл \"%s\"", FileName), imkError);
            return false;
        }
        shown();
        ShowStatus(QString(), imkInfo);
        UpdateEditActions();
        return true;
    }
    bool ok = false;
    QString error;
    try {
        TOblBufer *layer = w->OknObl()->TekBufer();
        TempBufer().AllClear();
        ok = layer && TRWFiles::ReadFrgFromFile(FileName, TempBufer(), false);
        if (ok) {
            TDraftValueScope<bool> off(DraftState().DrawOff, true);
            while (TempBufer().Count() > 0)
                layer->Add(TempBufer().Extract(0));
        }
    } catch (const Exception &e) {
        error = FileReadFailureText(FileName, e);
        ok = false;
    }
    if (!ok) {
        // Told as a damaged sheet is, once the empty window is gone.
        CloseWindow(w);
        const QString structure = TranslateText("Ошибка в структуре файла");
        const QString pending = DraftState().PendingError;
        if (error.isEmpty() && (pending.isEmpty() || pending == structure)) {
            TDialogs::ErrBox(TranslateFormat("Ошибка в структуре файла %s", FileName));
            error = structure;
        } else {
            // A file that could not be opened or read at all: the reason in Russian.
            if (error.isEmpty())
                error = FileReadFailureText(FileName, EReadError(pending));
            TDialogs::ErrBox(TranslateFormat("Ошибка чтения файла %s: %s", FileName, error));
        }
        ShowStatus(TranslateFormat("Не удалось открыть файл \"%s\": %s", FileName, error), imkError);
        return false;
    }
    // The fragment as read is its file: unchanged until edited, saved back
    // to it as a fragment.
    w->FileOpened(FileName);
    shown();
    ShowStatus(QString(), imkInfo);
    return true;
}

void THost2D::CloseWindow(TChild2D *Window)
{
    // Nothing of the failed file is kept: the empty window goes without a
    // question, and its number is free for the next sheet.
    Window->GiveBackNumber();
    delete SubWindowOf(Window);
    // The failed window was the editor's current one from its making: the
    // window in front is again, else the commands of the menus find none.
    if (TChild2D *w = ActiveChild(); w && CurrentChild2D() != w) {
        SetCurrentChild2D(w);
        w->MakeSheetCurrent();
    }
}

void THost2D::OpenWithDialog(int DialogType)
{
    QString name;
    if (OpenFileDialog(TFileDialogType(DialogType), name, false) && !name.isEmpty())
        OpenFile(name);
}

void THost2D::SaveActive(bool AskName)
{
    TChild2D *w = ActiveChild();
    if (!w || !w->OknObl())
        return;
    // The window asks for the name and the format and tells a failed write
    // (a save in the previous format keeps the window's own file name).
    if (w->SaveToFile(AskName, QString()))
        ShowStatus(QString(), imkInfo);
    ShowChangedMark(w);
}

void THost2D::dragEnterEvent(QDragEnterEvent *Event)
{
    if (Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void THost2D::dropEvent(QDropEvent *Event)
{
    // Sheets open in windows of their own; fragments are placed in the active window.
    for (const QUrl &url : Event->mimeData()->urls()) {
        const QString name = url.toLocalFile();
        if (name.isEmpty())
            continue;
        RunCommandGuarded([this, &name] {
            if (QFileInfo(name).suffix().compare(QLatin1String("frw"), Qt::CaseInsensitive) == 0) {
                if (TChild2D *w = ActiveChild())
                    w->InsertFile(name);
                else
                    OpenFile(name);
            } else {
                OpenFile(name);
            }
        });
    }
    Event->acceptProposedAction();
}

std::vector<TCustomChild *> THost2D::EnumChildren()
{
    std::vector<TCustomChild *> r;
    for (QMdiSubWindow *w : FArea->subWindowList())
        if (auto *c = dynamic_cast<TCustomChild *>(w->widget()))
            r.push_back(c);
    return r;
}

IDynParameters *THost2D::GetChildParams()
{
    // Each window its own panel on a toolbar of its own, made when first
    // needed; the active one's shows.
    auto p = std::make_unique<TPanel>();
    TPanel *panel = p.get();
    p->Lazy = std::make_unique<THostParams>([this, panel] { return BuildPanel(*panel); });
    IDynParameters *r = p->Lazy.get();
    FPendingPanel = std::move(p);
    return r;
}

TDynTBXParameters *THost2D::BuildPanel(TPanel &P)
{
    P.Bar = addToolBar(TranslateText("Параметры"));
    P.Bar->setMovable(false);
    // Hidden until its window is the one shown (ShowPanelOf).
    P.Bar->hide();
    // The cursor's read-out, where a position may also be typed: the bar's
    // first item, which the panel keeps shown.
    auto *box = new QWidget(P.Bar);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(4, 0, 8, 0);
    auto *x = new QLineEdit(box);
    auto *y = new QLineEdit(box);
    for (QLineEdit *e : {x, y})
        e->setFixedWidth(90);
    row->addWidget(new QLabel(QStringLiteral("X"), box));
    row->addWidget(x);
    row->addWidget(new QLabel(QStringLiteral("Y"), box));
    row->addWidget(y);
    row->addStretch(1);
    P.Bar->addWidget(box);
    P.Pos = std::make_unique<TDynTBXPos>(x, y, nullptr);
    if (TChild2D *child = P.Child)
        P.Pos->OnChange = [child](TDynTBXPos *) { child->PositionChanged(); };
    P.Params = std::make_unique<TDynTBXParameters>(P.Bar, P.Pos.get());
    return P.Params.get();
}

TActionDataStorage *THost2D::GetActionDataStorage()
{
    return FStorage.get();
}

void THost2D::UpdateActions()
{
    // A requested command starts on the current window once the call that
    // asked for it has returned.
    if (!EditorState().RequestedCommandClass)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A drawing run's sheets become current one after another behind
            // the disabled main window: the command starts once, on the sheet
            // current when the run ends, not on every sheet current at a
            // progress report (each start made that sheet's parameter bar).
            if (FGenerating > 0)
                return;
            TEditorState &st = EditorState();
            const TcmCommandClass c = st.RequestedCommandClass;
            st.RequestedCommandClass = nullptr;
            if (c && CurrentChild2D())
                RunCommandGuarded([c] { SetCommand(c); });
        },
        Qt::QueuedConnection);
}

void THost2D::ChildDestroying(TCustomChild *Child)
{
    if (CurrentChild2D() == Child)
        SetCurrentChild2D(nullptr);
    // A window that closes, its sheet saved, unchanged or thrown away with
    // "Нет", leaves no recovery copy to be offered back after a crash.
    if (auto *w = dynamic_cast<TChild2D *>(Child); w && FAutoSaves && !w->AutoSaveFile().isEmpty()) {
        const QString &folder = FAutoSaves->MadeFolder();
        if (!folder.isEmpty() && w->AutoSaveFile().startsWith(folder) && w->AutoSaveFile() != w->FileName())
            QFile::remove(w->AutoSaveFile());
    }
    auto it = FPanels.find(Child);
    if (it != FPanels.end()) {
        // The bar goes after the window has taken its items off the panel;
        // till then it is hidden, or the bars of windows closed one after
        // another (a run's sheets replaced, "Закрыть все") stand side by side
        // and widen the main window past the screen.
        // Nothing is made any more for the window that goes.
        it->second->Lazy->Retire();
        if (it->second->Bar)
            it->second->Bar->hide();
        FRetiredPanels.push_back(std::move(it->second));
        FPanels.erase(it);
        QMetaObject::invokeMethod(this, [this] { FreeRetiredPanels(); }, Qt::QueuedConnection);
    }
}

void THost2D::ShowPanelOf(TCustomChild *Child)
{
    if (auto it = FPanels.find(Child); it != FPanels.end())
        it->second->Lazy->Made();
    for (auto &[c, p] : FPanels)
        if (p->Bar)
            p->Bar->setVisible(c == Child);
}

void THost2D::ChildActivated(TCustomChild *Child)
{
    ShowPanelOf(Child);
}

void THost2D::SubWindowActivated(QMdiSubWindow *Window)
{
    auto *w = Window ? dynamic_cast<TChild2D *>(Window->widget()) : nullptr;
    if (!w)
        return;
    // The window that loses the focus cancels its command.
    if (TChild2D *old = CurrentChild2D(); old && old != w)
        old->DoDeactivate();
    SetCurrentChild2D(w);
    w->MdiActivated();
    UpdateEditActions();
}

void THost2D::ChildCaptionChanged(TCustomChild *Child)
{
    ShowChangedMark(dynamic_cast<TChild2D *>(Child));
}

void THost2D::OpenDocument(const QString &FileName, int)
{
    // A document library has no window here: the message line names it.
    if (QFileInfo(FileName).suffix().compare(QLatin1String("qyn"), Qt::CaseInsensitive) == 0) {
        ShowStatus(TranslateText("Чертежи записаны в библиотеку %1").arg(QDir::toNativeSeparators(FileName)),
                   imkInfo);
        return;
    }
    OpenFile(FileName);
}

QAction *THost2D::AddFileAction(const QString &Caption, const std::function<void()> &Work)
{
    auto *a = new QAction(Caption, this);
    connect(a, &QAction::triggered, this, Guarded(Work));
    FFileMenu->insertAction(FProgramSeparator, a);
    return a;
}

bool THost2D::DeliverGuarded(const std::function<bool()> &Deliver)
{
    QString text;
    try {
        return Deliver();
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &e) {
        text = CommandFailureText(&e);
    } catch (...) {
        text = CommandFailureText(nullptr);
    }
    if (auto *host = dynamic_cast<THost2D *>(MainFormIntf()))
        host->UnexpectedError(text);
    else
        TDialogs::ErrBox(text);
    return false;
}

void THost2D::UnexpectedError(const QString &Text)
{
    // What the user changed is on disk before anything else is tried: the
    // copies are offered back should the program not survive the message.
    try {
        AutoSaveAll();
    } catch (...) {
    }
    EndFailedCommand();
    TDialogs::ErrBox(Text + QStringLiteral("\n\n") +
                     TranslateText("Изменённые чертежи записаны в копии для восстановления. Сохраните их и, "
                                   "если ошибка повторится, перезапустите программу."));
}

bool THostApplication::notify(QObject *Receiver, QEvent *Event)
{
    return THost2D::DeliverGuarded([&] { return QApplication::notify(Receiver, Event); });
}

void THost2D::RunCompanion(const QString &AProgram, const QString &AFileName, int)
{
    QString program = AProgram;
    if (QFileInfo(program).isRelative())
        program = QDir(QCoreApplication::applicationDirPath()).filePath(program);
    if (!QFileInfo(program).isFile() || !QProcess::startDetached(program, {AFileName}))
        ShowStatus(TranslateText("Не удалось запустить программу %1").arg(QDir::toNativeSeparators(program)), imkError);
}

QString THost2D::GetStatusText()
{
    return FStatusText;
}

void THost2D::ShowStatus(const QString &Text, TInfoMessageKind Kind)
{
    FStatusText = Text;
    static_cast<TStatusLabel *>(FMessage)->SetFullText(Text);
    FMessage->setStyleSheet(Kind == imkError ? QStringLiteral("color: red") : QString());
}

void THost2D::PopupParams(const QPoint &P)
{
    if (TChild2D *w = ActiveChild())
        if (w->Params())
            w->Params()->PopupMenu(P.x(), P.y());
}

void THost2D::SetParamsDigits(int Digits)
{
    if (TChild2D *w = ActiveChild())
        if (w->Params())
            w->Params()->SetDecimalsCount(Digits);
}

void THost2D::BeforeGeneration()
{
    if (FGenerating++ == 0) {
        FRunDialogs.clear();
        FFrontBeforeRun = SubWindowOf(ActiveChild());
    }
    HoldArea();
}

void THost2D::AfterGeneration()
{
    if (FGenerating > 0)
        --FGenerating;
    HoldArea();
    if (FGenerating == 0) {
        KeepFrontOfRun();
        FFrontBeforeRun.clear();
        UpdateActions();
    }
}

void THost2D::KeepFrontOfRun()
{
    // Disabling the main window for the run takes the focus off the sheet in
    // front; enabled and activated again, the window gave it to the first
    // sheet in the focus chain, which the area then made current, so Ctrl+S
    // or Ctrl+W went to a sheet the user had not chosen. The sheet in front
    // takes the focus back first. The sheets a run makes come to the front
    // after this (the drawing links bring them up once the run ends).
    QMdiSubWindow *front = FFrontBeforeRun;
    if (!front || !FArea->subWindowList().contains(front))
        return;
    if (FArea->activeSubWindow() != front)
        FArea->setActiveSubWindow(front);
    if (QWidget *w = front->widget(); w && w->focusPolicy() != Qt::NoFocus)
        w->setFocus(Qt::OtherFocusReason);
}

void THost2D::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::EnabledChange && isEnabled() && FGenerating > 0)
        KeepFrontOfRun();
    QMainWindow::changeEvent(Event);
}

void THost2D::closeEvent(QCloseEvent *Event)
{
    // Every changed sheet is asked first, and the windows go only when none
    // answered "Отмена": the first one keeps them all.
    // With more than one to ask, each question offers "Нет для всех", after
    // which the rest go unasked.
    const QList<QMdiSubWindow *> windows = FArea->subWindowList(QMdiArea::CreationOrder);
    int changed = 0;
    for (QMdiSubWindow *s : windows)
        if (auto *c = dynamic_cast<TCustomChild *>(s->widget()); c && c->ContentChanged())
            ++changed;
    bool noToAll = false;
    for (QMdiSubWindow *s : windows)
        if (auto *c = dynamic_cast<TCustomChild *>(s->widget()); c && !noToAll) {
            TCloseAction action = caFree;
            if (changed > 1)
                c->DoCloseAmong(action, noToAll);
            else
                c->DoClose(action);
            if (action == caNone) {
                Event->ignore();
                return;
            }
        }
    // Answered: the windows go without a second question.
    for (QMdiSubWindow *s : windows)
        delete s;
    Event->accept();
}
