#include "app/FormTalvenors.h"

#include "app/AppIcons.h"
#include "app/AppProviders.h"
#include "app/FormSplashScreen.h"
#include "app/FrameDoorParams.h"
#include "app/MaterialChoosers.h"
#include "app/StarterCatalogue.h"
#include "app/TalvenorState.h"
#include "core/AppEnvironment.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/MessageList.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "core/XBSFormat.h"
#include "core/ui/FormAbout.h"
#include "core/ui/VorParamsUI.h"
#include "doors/DoorsLibrary.h"
#include "doors/ParamFurnCache.h"
#include "platform/Classes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// The kinds in tab order, with their captions.
struct TKindTab
{
    TDrParamsCustom::TDrParamsType Type;
    const char *Caption;
};
const TKindTab KindTabs[TFrmTalvenors::KindCount] = {
    {TDrParamsCustom::dptDoorPanels, "Панельные"},  {TDrParamsCustom::dptDoorCombo, "Рамочные"},
    {TDrParamsCustom::dptDoorCutting, "Расстекловка"}, {TDrParamsCustom::dptRailOpen, "Распашные"},
    {TDrParamsCustom::dptRailSlide, "Раздвижные"},
};

const char *const DefaultSkin = TTalvenorState::DefaultSkin;

// The live main windows, for the language switch.
QList<QPointer<TFrmTalvenors>> &MainWindows()
{
    static QList<QPointer<TFrmTalvenors>> list;
    return list;
}

void LanguageSwitched(bool)
{
    for (const QPointer<TFrmTalvenors> &w : MainWindows())
        if (w) {
            w->GTTranslate();
            if (w->FrameDoorsParams())
                TranslateWidgetTree(w->FrameDoorsParams());
        }
}

// Lists are sorted as the interface language sorts, letter case ignored.
QCollator ListCollator()
{
    QCollator c(LanguageLocale());
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

// A long name shortened in the middle, so that its start and its end (where
// "копия 2" stands) both show.
QString ShownName(const QString &Name)
{
    const int max = TFrmTalvenors::MaxShownNameLength;
    if (Name.size() <= max)
        return Name;
    const int head = (max - 1) / 2;
    return Name.left(head) + QChar(0x2026) + Name.right(max - 1 - head);
}

// Gives each item of a menu (or of the menu bar) a mnemonic of its own: the
// first letter of a word that no other item has taken, else any free letter.
// Texts come without mnemonics from the catalogue, in whatever language.
void AssignMnemonics(const QList<QAction *> &Actions)
{
    QSet<QChar> used;
    for (QAction *a : Actions) {
        if (a->isSeparator())
            continue;
        QString text = a->text();
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        int pick = -1;
        for (int pass = 0; pass < 2 && pick < 0; ++pass)
            for (int i = 0; i < text.size() && pick < 0; ++i) {
                const QChar ch = text[i];
                const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
                if (ch.isLetterOrNumber() && (pass == 1 || wordStart) && !used.contains(ch.toLower()))
                    pick = i;
            }
        if (pick >= 0) {
            used.insert(text[pick].toLower());
            text.insert(pick, QLatin1Char('&'));
        }
        text.replace(QStringLiteral("\x01"), QStringLiteral("&&"));
        a->setText(text);
    }
}

// Runs an action's work; a failure is shown to the user, never thrown into
// the event loop.
template <class F>
void Guarded(F &&Work)
{
    try {
        Work();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        TDialogs::ErrBox(ErrorReasonText(e));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// FormCreate

TFrmTalvenors::TFrmTalvenors(const QStringList &Arguments, QWidget *Parent)
    : QMainWindow(Parent)
{
    setObjectName(QStringLiteral("FrmTalvenors"));
    RegisterDoorClasses();
    for (int i = 0; i < KindCount; ++i)
        if (const TDrParamsCustom::TMaker make = TDrParamsCustom::KindMaker(KindTabs[i].Type))
            FKindClasses[i] = make()->metaObject();
    FStartStyleName = QApplication::style() ? QApplication::style()->name() : QString();
    FCurrentSkinName = QString::fromLatin1(DefaultSkin);

    CreateSettings();
    // What a new user lacks of the starter catalogue is installed before
    // anything reads the groove document or the fittings.
    InstallStarterCatalogue(StarterFolder(), StarterTargetsOfSettings());
    FApplTitle = TranslateText("Talvenors");

    CreateActions();
    CreateMenus();
    CreateControls();
    GTTranslate();
    MainWindows().append(this);
    TLocalization::RegisterSwitchHook(&LanguageSwitched, TLocalization::hoForms);

    FXBSDoc = std::make_unique<TXBSDoc>();
    LoadStateFile(StateFileName());
    resize(740, 712);
    PlaceWindow();
    KeepWindowOnScreen(this);

    FActiveDoorClass = FKindClasses[0];
    FFrameDoorsParams->LoadDoorParams(nullptr, true);
    FDoorLibrary = std::make_unique<TDoorsLibrary>();
    // The switch is no file name (file names here may begin with "/" too).
    const auto argument = std::find_if(Arguments.begin(), Arguments.end(), [](const QString &a) { return !NoLogoSwitch({a}); });
    // Without a library named the program starts with an empty one.
    const QString library = argument != Arguments.end() ? *argument : QString();
    bool loaded = false;
    if (!library.isEmpty()) {
        // The splash window stays on top while the window is made: a box
        // now could come up behind it, so it waits for the window.
        FCreating = true;
        loaded = LoadLibrary(library);
        FCreating = false;
    }
    if (!loaded)
        FillDoorsList(false);
    UpdateCaption();
    FFirstActivate = true;
    EndEditDoor();
    UpdateItemActions();

    // A copy an earlier run left behind waits for the user's answer before
    // this run writes or removes one.
    FAutoSaveArmed = !QFileInfo::exists(AutoSaveFileName());
    FAutoSaveTimer = new QTimer(this);
    const int minutes = VtParams->Main()->AutoSaveTime > 0 ? VtParams->Main()->AutoSaveTime : 3;
    FAutoSaveTimer->setInterval(minutes * 60 * 1000);
    connect(FAutoSaveTimer, &QTimer::timeout, this, [this] { Guarded([this] { UpdateAutoSave(); }); });
    FAutoSaveTimer->start();
    // While a design is edited its page is looked at every few seconds: the
    // copy is written only when what it holds has changed.
    FEditAutoSaveTimer = new QTimer(this);
    FEditAutoSaveTimer->setInterval(EditAutoSaveSeconds * 1000);
    connect(FEditAutoSaveTimer, &QTimer::timeout, this, [this] {
        if (Editing())
            Guarded([this] { UpdateAutoSave(); });
    });
}

TFrmTalvenors::~TFrmTalvenors()
{
    MainWindows().removeAll(QPointer<TFrmTalvenors>(this));
    MainWindows().removeAll(QPointer<TFrmTalvenors>());
    FFormPreviewDoor.reset();
    // The controls, the working copy and the library go before the settings
    // they were made with.
    delete takeCentralWidget();
    FActiveParams.reset();
    FDoorLibrary.reset();
    FXBSDoc.reset();
    if (FVtParamsCreateBySelf) {
        // The settings file is written as the object goes.
        VtParams = nullptr;
        FOwnParams.reset();
    }
}

void TFrmTalvenors::CreateSettings()
{
    if (VtParams) {
        // A host made the settings: it owns them and set the language.
        FVtParamsCreateBySelf = false;
        return;
    }
    const QString folder = SettingsFolder();
    FOwnParams = std::make_unique<TVtParams>(folder + QStringLiteral("Settings.xml"), true);
    VtParams = FOwnParams.get();
    VtParams->Reload();
    CreateAppEnvironment(folder + QStringLiteral("Environment.xbs"), true);
    TLocalization::SetLanguage(VtParams->Main()->ActiveLanguage);
    VtParams->Paths()->GTTranslate();
    QCoreApplication::setApplicationName(TranslateText("Talvenors 10"));
    FVtParamsCreateBySelf = true;
}

QString TFrmTalvenors::StateFileName()
{
    const QString folder = VtParams ? VtParams->Paths()->DocSet() : SettingsFolder();
    return folder + QStringLiteral("Talvenor.xml");
}

void TFrmTalvenors::CreateActions()
{
    auto make = [this](const char *Name, std::function<void()> Work) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, [Work = std::move(Work)] { Guarded(Work); });
        addAction(a);
        return a;
    };
    aNewLib = make("aNewLib", [this] { aNewLibExecute(); });
    aNewLib->setIcon(AppIcon(TAppIcon::New));
    aNewLib->setShortcut(QKeySequence(QKeySequence::New));
    aOpenLib = make("aOpenLib", [this] { aOpenLibExecute(); });
    aOpenLib->setIcon(AppIcon(TAppIcon::Open));
    aOpenLib->setShortcut(QKeySequence(QKeySequence::Open));
    aSaveLib = make("aSaveLib", [this] { aSaveLibExecute(); });
    aSaveLib->setIcon(AppIcon(TAppIcon::Save));
    aSaveLib->setShortcut(QKeySequence(QKeySequence::Save));
    aSaveAsLib = make("aSaveAsLib", [this] { aSaveAsLibExecute(); });
    aSaveAsLib->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    aExit = make("aExit", [this] { close(); });
    aExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    aAddNew = make("aAddNew", [this] { aAddNewExecute(); });
    aAddNew->setIcon(AppIcon(TAppIcon::Add));
    aMakeCopy = make("aMakeCopy", [this] { aMakeCopyExecute(); });
    aMakeCopy->setIcon(AppIcon(TAppIcon::Copy));
    aMakeCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    aEdit = make("aEdit", [this] { aEditExecute(); });
    aEdit->setIcon(AppIcon(TAppIcon::Edit));
    aEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    aDelete = make("aDelete", [this] { aDeleteExecute(); });
    aDelete->setIcon(AppIcon(TAppIcon::Delete));
    // The Delete key alone too, as in every list a user deletes from; the
    // name field and the frame are locked while it is enabled.
    aDelete->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    aChangeFastDir = make("aChangeFastDir", [this] { aChangeFastDirExecute(); });
    aChangeDoorDir = make("aChangeDoorDir", [this] { aChangeDoorDirExecute(); });
    aChangeMtBasePath = make("aChangeMtBasePath", [this] { aChangeMtBasePathExecute(); });
    aFurnDB = make("aFurnDB", [this] { aFurnDBExecute(); });
    aPreview = new QAction(this);
    aPreview->setObjectName(QStringLiteral("aPreview"));
    aPreview->setCheckable(true);
    aPreview->setIcon(AppIcon(TAppIcon::Preview));
    aPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(aPreview, &QAction::triggered, this, [this](bool checked) { Guarded([&] { aPreviewExecute(checked); }); });
    addAction(aPreview);
    aAbout = make("aAbout", [] { TFormAbout::ShowForm(); });
    aEditApply = make("aEditApply", [this] { aEditApplyExecute(); });
    aEditApply->setIcon(AppIcon(TAppIcon::Apply));
    aEditSave = make("aEditSave", [this] { aEditSaveExecute(); });
    aEditSave->setIcon(AppIcon(TAppIcon::Save));
    aEditCancel = make("aEditCancel", [this] { aEditCancelExecute(); });
    aEditCancel->setIcon(AppIcon(TAppIcon::Cancel));
    // In no menu: the save key of the editing step. Enabled only while
    // editing, when aSaveLib (the same key) is not.
    aSaveEdited = make("aSaveEdited", [this] { aSaveEditedExecute(); });
    aSaveEdited->setShortcut(QKeySequence(QKeySequence::Save));
    aSaveEdited->setEnabled(false);
}

void TFrmTalvenors::CreateMenus()
{
    mRecentFiles = new QMenu(this);
    mRecentFiles->setObjectName(QStringLiteral("mRecentFiles"));
    connect(mRecentFiles, &QMenu::aboutToShow, this, [this] { mRecentFilesPopup(); });

    mFile = menuBar()->addMenu(QString());
    mFile->setObjectName(QStringLiteral("mFile"));
    mFile->addAction(aNewLib);
    mFile->addAction(aOpenLib);
    mFile->addMenu(mRecentFiles);
    mFile->addAction(aSaveLib);
    mFile->addAction(aSaveAsLib);
    mFile->addSeparator();
    mFile->addAction(aExit);

    mEdit = menuBar()->addMenu(QString());
    mEdit->setObjectName(QStringLiteral("mEdit"));
    mEdit->addAction(aAddNew);
    mEdit->addAction(aMakeCopy);
    mEdit->addAction(aEdit);
    mEdit->addSeparator();
    mEdit->addAction(aDelete);

    mSettings = menuBar()->addMenu(QString());
    mSettings->setObjectName(QStringLiteral("mSettings"));
    mSettings->addAction(aChangeFastDir);
    mSettings->addAction(aChangeDoorDir);
    mSettings->addAction(aChangeMtBasePath);
    mSettings->addSeparator();
    mSettings->addAction(aFurnDB);
    mSettings->addSeparator();
    mSettings->addAction(aPreview);
    mSkins = mSettings->addMenu(QString());
    mSkins->setObjectName(QStringLiteral("mSkins"));
    connect(mSkins, &QMenu::aboutToShow, this, [this] { SpTBXSubmenuItem7Popup(); });

    mHelp = menuBar()->addMenu(QString());
    mHelp->setObjectName(QStringLiteral("mHelp"));
    mHelp->addAction(aAbout);
}

void TFrmTalvenors::CreateControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);

    // The main toolbar on the left, the editing toolbar on the right.
    auto *bars = new QHBoxLayout;
    bars->setSpacing(0);
    ToolBarMain = new QToolBar(central);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setIconSize(QSize(20, 20));
    ToolBarMain->addAction(aNewLib);
    ButtonOpen = new QToolButton(ToolBarMain);
    ButtonOpen->setObjectName(QStringLiteral("ButtonOpen"));
    ButtonOpen->setDefaultAction(aOpenLib);
    ButtonOpen->setMenu(mRecentFiles);
    ButtonOpen->setPopupMode(QToolButton::MenuButtonPopup);
    ButtonOpen->setIconSize(QSize(20, 20));
    ToolBarMain->addWidget(ButtonOpen);
    ToolBarMain->addAction(aSaveLib);
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(aAddNew);
    ToolBarMain->addAction(aMakeCopy);
    ToolBarMain->addAction(aEdit);
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(aDelete);
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(aPreview);
    ToolBarEdit = new QToolBar(central);
    ToolBarEdit->setObjectName(QStringLiteral("ToolBarEdit"));
    ToolBarEdit->setIconSize(QSize(20, 20));
    ToolBarEdit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBarEdit->addAction(aEditApply);
    ToolBarEdit->addAction(aEditSave);
    ToolBarEdit->addAction(aEditCancel);
    bars->addWidget(ToolBarMain);
    bars->addStretch(1);
    bars->addWidget(ToolBarEdit);
    layout->addLayout(bars);

    TabControlDoorType = new QTabBar(central);
    TabControlDoorType->setObjectName(QStringLiteral("TabControlDoorType"));
    TabControlDoorType->setExpanding(false);
    TabControlDoorType->setDrawBase(true);
    for (int i = 0; i < KindCount; ++i)
        TabControlDoorType->addTab(QString());
    connect(TabControlDoorType, &QTabBar::currentChanged, this, [this] { Guarded([this] { TabControlDoorTypeChange(); }); });
    layout->addWidget(TabControlDoorType);

    auto *row = new QHBoxLayout;
    LabelDoorName = new QLabel(central);
    LabelDoorName->setObjectName(QStringLiteral("LabelDoorName"));
    ComboDoorsList = new QComboBox(central);
    ComboDoorsList->setObjectName(QStringLiteral("ComboDoorsList"));
    ComboDoorsList->setMaxVisibleItems(20);
    ComboDoorsList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboDoorsList->setMinimumContentsLength(30);
    connect(ComboDoorsList, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { ComboDoorsListChange(); }); });
    EditDoorName = new QLineEdit(central);
    EditDoorName->setObjectName(QStringLiteral("EditDoorName"));
    EditDoorName->hide();
    LabelDoorIsDoor = new QLabel(central);
    LabelDoorIsDoor->setObjectName(QStringLiteral("LabelDoorIsDoor"));
    LabelDoorIsDoor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelDoorIsDoor->setMinimumWidth(60);
    LabelDoorName->setBuddy(ComboDoorsList);
    row->addWidget(LabelDoorName);
    row->addWidget(ComboDoorsList, 1);
    row->addWidget(EditDoorName, 1);
    row->addWidget(LabelDoorIsDoor);
    layout->addLayout(row);

    Panel22 = new QWidget(central);
    Panel22->setObjectName(QStringLiteral("Panel22"));
    auto *panelLayout = new QVBoxLayout(Panel22);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    FFrameDoorsParams = new TFrmDoorParams(Panel22);
    FFrameDoorsParams->setObjectName(QStringLiteral("FFrameDoorsParams"));
    FFrameDoorsParams->SetTabsVisible(false);
    FFrameDoorsParams->InitDoors();
    panelLayout->addWidget(FFrameDoorsParams, 1);
    LabelNoPage = new QLabel(Panel22);
    LabelNoPage->setObjectName(QStringLiteral("LabelNoPage"));
    LabelNoPage->setAlignment(Qt::AlignCenter);
    LabelNoPage->setWordWrap(true);
    LabelNoPage->hide();
    panelLayout->addWidget(LabelNoPage, 1);
    layout->addWidget(Panel22, 1);

    setCentralWidget(central);
}

void TFrmTalvenors::GTTranslate()
{
    auto set = [](QAction *a, const char *Text) { a->setText(TranslateText(Text)); };
    set(aNewLib, "Новая");
    set(aOpenLib, "Открыть...");
    set(aSaveLib, "Сохранить");
    set(aSaveAsLib, "Сохранить как...");
    set(aExit, "Выход");
    set(aAddNew, "Добавить");
    set(aMakeCopy, "Создать копию");
    set(aEdit, "Редактировать");
    set(aDelete, "Удалить");
    set(aChangeFastDir, "Выбрать папку с фурнитурой");
    set(aChangeDoorDir, "Выбрать папку с библиотеками дверей");
    set(aChangeMtBasePath, "Указать путь к базе материалов");
    set(aFurnDB, "База фурнитуры");
    set(aPreview, "Предварительный просмотр");
    set(aAbout, "О программе");
    set(aEditApply, "Применить");
    set(aEditSave, "Сохранить");
    set(aEditCancel, "Отмена");
    mFile->setTitle(TranslateText("Файл"));
    mEdit->setTitle(TranslateText("Правка"));
    mSettings->setTitle(TranslateText("Настройки"));
    mHelp->setTitle(TranslateText("Помощь"));
    mRecentFiles->setTitle(TranslateText("Последние библиотеки"));
    mSkins->setTitle(TranslateText("Стиль интерфейса"));
    for (int i = 0; i < KindCount; ++i)
        TabControlDoorType->setTabText(i, TranslateText(KindTabs[i].Caption));
    LabelDoorName->setText(TranslateText("Наименование шаблона"));
    LabelNoPage->setText(TranslateText("Редактирование дверей этого вида пока недоступно."));
    AssignMnemonics(menuBar()->actions());
    for (QMenu *m : {mFile, mEdit, mSettings, mHelp})
        AssignMnemonics(m->actions());
    AssignMnemonics(mSkins->actions());
    FApplTitle = TranslateText("Talvenors");
    UpdateCaption();
}

void TFrmTalvenors::PlaceWindow()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect r = screen->availableGeometry();
    move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
    if (FNeedShowPreview && QGuiApplication::screens().size() == 1) {
        // The preview takes the rest of the work area on the right.
        SetFrameGeometry(this, TileWorkArea(r, frameGeometry().width()).Main);
    } else {
        // The whole work area, the window's frame included.
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TFrmTalvenors::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (FFirstActivate) {
        FFirstActivate = false;
        // After the window is up, so that the preview comes beside it.
        QTimer::singleShot(0, this, [this] {
            Guarded([this] { FormActivate(); });
            // Its modal messages run their own event loops: a question queued
            // beside them would open over one and hide its text.
            FActivated = true;
            if (std::exchange(FOfferAfterActivate, false))
                Guarded([this] { OfferAutoSave(); });
        });
    }
}

void TFrmTalvenors::FormActivate()
{
    if (!FPendingError.isEmpty())
        TDialogs::ErrBox(std::exchange(FPendingError, QString()));
    // What reading the settings had to leave out, once the window is up.
    if (FVtParamsCreateBySelf && !VtParams->Messages().IsEmpty()) {
        QStringList notes;
        for (const TInfoMessage &m : VtParams->Messages())
            notes << m.Text;
        TDialogs::MessageDlg(notes.join(QLatin1Char('\n')), mtWarning, {mbOK});
    }
    // A damaged materials base is told now, once, not first when a chooser
    // opens: the preview would show its materials in guessed colours until
    // then without a word.
    if (FVtParamsCreateBySelf)
        ProgramMaterialChoosers().CanEdit();
    // Fittings the base could not read are missing from every list: the
    // user hears which, and that the file keeps them.
    if (FVtParamsCreateBySelf)
        if (const QString text = GetFurnCache()->LeftOutMessage(); !text.isEmpty())
            TDialogs::MessageDlg(text, mtWarning, {mbOK});
    if (FNeedShowPreview && !aPreview->isChecked() && aPreview->isEnabled())
        aPreview->trigger();
}

void TFrmTalvenors::OfferAutoSaveAfterStart()
{
    if (FActivated)
        OfferAutoSave();
    else
        FOfferAfterActivate = true;
}

bool TFrmTalvenors::Editing() const
{
    return aEditApply->isVisible();
}

bool TFrmTalvenors::KindHasPage() const
{
    if (!FActiveDoorClass)
        return false;
    for (const auto &a : FFrameDoorsParams->Adapters())
        if (FActiveDoorClass->inherits(a->GetDoorParamsClass()))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// The library

bool TFrmTalvenors::LoadLibrary(const QString &FileName)
{
    // The file is read into a library of its own: one that cannot be read
    // leaves the open library, its title and its designs as they were.
    auto library = std::make_unique<TDoorsLibrary>();
    bool result = FileName.isEmpty();
    QString reason;
    if (!FileName.isEmpty()) {
        try {
            result = library->LoadFromFile(FileName);
        } catch (const Exception &e) {
            reason = ErrorReasonText(e);
        }
    }
    if (!result) {
        QString msg = TranslateFormat("Не удалось открыть библиотеку дверей \"%s\".", QDir::toNativeSeparators(FileName));
        if (reason.isEmpty())
            reason = !QFileInfo::exists(FileName)
                         ? SystemErrorText(ENOENT)
                         : TranslateText("Файл повреждён, записан не до конца или не является библиотекой дверей.");
        msg += QLatin1Char('\n') + reason;
        if (FCreating)
            FPendingError = msg;
        else
            TDialogs::ErrBox(msg);
        return false;
    }
    AddRecentFile(FileName);
    RememberLibraryFolder(FileName);
    const bool changed = library->IsChanged();
    const QStringList sheets = library->SheetNotes();
    InstallLibrary(std::move(library), FileName, changed);
    UpdateAutoSave();
    // Designs of the earlier program may hold a sheet of no thickness: they
    // stay as stored, and the user learns which build doors of none.
    if (!sheets.isEmpty()) {
        const QString msg = TranslateFormat("В библиотеке дверей \"%s\" есть конструкции, лист которых не имеет толщины; "
                                            "двери по ним получатся без толщины, пока лист не выбран заново:",
                                            QDir::toNativeSeparators(FileName)) +
                            QLatin1Char('\n') + sheets.join(QLatin1Char('\n'));
        if (FCreating)
            FPendingError = msg;
        else
            TDialogs::MessageDlg(msg, mtWarning, {mbOK});
    }
    return true;
}

void TFrmTalvenors::InstallLibrary(std::unique_ptr<TDoorsLibrary> Library, const QString &FileName, bool Changed)
{
    FActiveParamsAddr = nullptr;
    FActiveParams.reset();
    FDoorLibrary = std::move(Library);
    FDoorLibFileName = FileName;
    FillDoorsList(false);
    UpdateCaption();
    FDoorLibrary->SetIsChanged(Changed);
    UpdateLibActions(Editing());
    UpdateItemActions();
}

void TFrmTalvenors::RememberLibraryFolder(const QString &FileName)
{
    // The open and save dialogs start where the user last took a library.
    if (!FileName.isEmpty() && VtParams && VtParams->Paths()->SavePath())
        VtParams->Paths()->DOORS.SavePath = QFileInfo(FileName).absolutePath() + QLatin1Char('/');
}

void TFrmTalvenors::UpdateCaption()
{
    if (FDoorLibFileName.isEmpty())
        setWindowTitle(FApplTitle);
    else
        setWindowTitle(FApplTitle + QStringLiteral(" - [") + ShownName(QFileInfo(FDoorLibFileName).fileName()) +
                       QLatin1Char(']'));
}

void TFrmTalvenors::FillDoorsList(bool MarkChanged)
{
    struct TEntry
    {
        QString Name;
        TDrParamsCustom *Item;
    };
    std::vector<TEntry> entries;
    if (FActiveDoorClass)
        for (int i = 0; i < FDoorLibrary->Count(); ++i) {
            TDrParamsCustom *item = FDoorLibrary->Items(i);
            if (item->metaObject()->inherits(FActiveDoorClass))
                entries.push_back({item->Name(), item});
        }
    const QCollator collator = ListCollator();
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const TEntry &a, const TEntry &b) { return collator.compare(a.Name, b.Name) < 0; });
    {
        const QSignalBlocker block(ComboDoorsList);
        ComboDoorsList->clear();
        FListItems.clear();
        int selected = entries.empty() ? -1 : 0;
        for (const TEntry &e : entries) {
            if (e.Item == FActiveParamsAddr)
                selected = int(FListItems.size());
            ComboDoorsList->addItem(ShownName(e.Name));
            ComboDoorsList->setItemData(ComboDoorsList->count() - 1, e.Name, Qt::ToolTipRole);
            FListItems.push_back(e.Item);
        }
        ComboDoorsList->setCurrentIndex(selected);
    }
    ComboDoorsListChange();
    if (MarkChanged)
        FDoorLibrary->SetIsChanged(true);
    UpdateLibActions(Editing());
    UpdateItemActions();
    if (MarkChanged)
        UpdateAutoSave();
}

void TFrmTalvenors::ComboDoorsListChange()
{
    FActiveParams.reset();
    const int index = ComboDoorsList->currentIndex();
    if (index < 0 || index >= int(FListItems.size())) {
        FActiveParamsAddr = nullptr;
    } else {
        FActiveParamsAddr = FListItems[size_t(index)];
        FActiveParams = FActiveParamsAddr->MakeCopy();
    }
    FFrameDoorsParams->LoadDoorParams(FActiveParams.get(), true);
    const bool page = KindHasPage();
    FFrameDoorsParams->setVisible(page);
    LabelNoPage->setVisible(!page);
    UpdatePreview();
    ComboDoorsList->setToolTip(FActiveParamsAddr ? FActiveParamsAddr->Name() : QString());
    LabelDoorIsDoor->setText(index < 0 ? QStringLiteral("0 / 0")
                                       : QStringLiteral("%1 / %2").arg(index + 1).arg(ComboDoorsList->count()));
    UpdateItemActions();
}

void TFrmTalvenors::TabControlDoorTypeChange()
{
    const int tab = TabControlDoorType->currentIndex();
    FActiveDoorClass = tab >= 0 && tab < KindCount ? FKindClasses[size_t(tab)] : nullptr;
    FillDoorsList(false);
}

void TFrmTalvenors::UpdateLibActions(bool AEditing)
{
    for (QAction *a : {aNewLib, aOpenLib, aEdit, aDelete, aMakeCopy, aAddNew})
        a->setEnabled(!AEditing);
    mRecentFiles->setEnabled(!AEditing && !FListOpenDoorLibs.isEmpty());
    const bool save = !AEditing && FDoorLibrary && FDoorLibrary->IsChanged();
    aSaveLib->setEnabled(save);
    // A library of a file is saved under another name whether changed or
    // not; a new one once it holds something.
    aSaveAsLib->setEnabled(save || (!AEditing && !FDoorLibFileName.isEmpty()));
    if (aSaveEdited)
        aSaveEdited->setEnabled(AEditing);
}

void TFrmTalvenors::UpdateItemActions()
{
    const bool editing = Editing();
    const bool item = !editing && ComboDoorsList->count() > 0 && FActiveParams;
    // Designs of a kind whose page is not built yet can be seen and deleted,
    // not edited.
    const bool page = KindHasPage();
    aDelete->setEnabled(item);
    aEdit->setEnabled(item && page);
    aMakeCopy->setEnabled(item && page);
    aAddNew->setEnabled(!editing && page);
}

void TFrmTalvenors::AddRecentFile(const QString &FileName)
{
    TVtParamsMain::AddFileToListExt(FileName, FListOpenDoorLibs, MaxRecentFiles);
    mRecentFiles->setEnabled(!Editing() && !FListOpenDoorLibs.isEmpty());
}

bool TFrmTalvenors::FormCloseQuery()
{
    if (Editing())
        return false;
    if (!FDoorLibrary->IsChanged())
        return true;
    const int answer = TDialogs::MessageDlg(TranslateFormat("Сохранить изменения в библиотеке %s", FDoorLibFileName),
                                            mtConfirmation, {mbYes, mbNo, mbCancel});
    if (answer == mrNo)
        return true;
    if (answer != mrYes)
        return false;
    // The changes are given up only by No: a save that failed or was
    // cancelled keeps the window and the library as they are.
    bool saved = false;
    Guarded([&] { saved = aSaveLibExecute(); });
    return saved && !FDoorLibrary->IsChanged();
}

void TFrmTalvenors::aNewLibExecute()
{
    if (FormCloseQuery())
        LoadLibrary(QString());
}

void TFrmTalvenors::aOpenLibExecute()
{
    if (!FormCloseQuery())
        return;
    QString file;
    if (OpenFileDialog(ODoors, file, false))
        LoadLibrary(file);
}

bool TFrmTalvenors::aSaveLibExecute()
{
    if (!aSaveLib->isEnabled())
        return false;
    if (QFileInfo(FDoorLibFileName).suffix().toLower() != QLatin1String("qdl"))
        return aSaveAsLibExecute();
    return SaveLibrary();
}

bool TFrmTalvenors::aSaveAsLibExecute()
{
    if (!aSaveAsLib->isEnabled())
        return false;
    // An imported library is offered under its name as a door library file.
    QString file;
    if (!FDoorLibFileName.isEmpty()) {
        const QFileInfo info(FDoorLibFileName);
        file = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".qdl");
    }
    if (!SaveFileDialog(SDoors, file, 1))
        return false;
    return SaveLibraryToFile(file);
}

bool TFrmTalvenors::SaveLibrary()
{
    return SaveLibraryToFile(FDoorLibFileName);
}

bool TFrmTalvenors::SaveLibraryToFile(const QString &FileName)
{
    try {
        FDoorLibrary->SaveToFile(FileName);
    } catch (const Exception &e) {
        // The file on disk is as it was; the library keeps its changes. The
        // system's reason is told in the program's language.
        TDialogs::ErrBox(TranslateFormat("Не удалось сохранить библиотеку дверей \"%s\".",
                                         QDir::toNativeSeparators(FileName)) +
                         QLatin1Char('\n') + ErrorReasonText(e));
        return false;
    }
    FDoorLibFileName = FileName;
    UpdateCaption();
    FDoorLibrary->SetIsChanged(false);
    UpdateLibActions(Editing());
    AddRecentFile(FileName);
    RememberLibraryFolder(FileName);
    UpdateAutoSave();
    return true;
}

// ---------------------------------------------------------------------------
// Autosave

QString TFrmTalvenors::AutoSaveFileName()
{
    if (!VtParams)
        return QString();
    QString folder = VtParams->Paths()->AutoSavePath();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("AutoSaveDoors.qdl");
}

QByteArray TFrmTalvenors::AutoSaveContent()
{
    TXBSDoc doc("DoorsLibrary");
    // The design under edit goes in as its page holds it, applied or not
    // (a crash must not take the cuts drawn since); its item is put back at
    // once.
    TDrParamsCustom *edited = EditedDesign();
    TDrParamsCustom *item = edited ? FActiveParamsAddr : nullptr;
    std::unique_ptr<TDrParamsCustom> kept;
    if (item) {
        kept = item->MakeCopy();
        item->Assign(edited);
    }
    try {
        FDoorLibrary->SaveToRoot(&doc);
    } catch (...) {
        if (item)
            item->Assign(kept.get());
        throw;
    }
    if (item)
        item->Assign(kept.get());
    doc.WriteInteger("Version", 1);
    doc.WriteString("AutoSaveOf", FDoorLibFileName);
    return doc.RawByteStr();
}

TDrParamsCustom *TFrmTalvenors::EditedDesign() const
{
    if (!Editing() || !FActiveParams || !FActiveParamsAddr)
        return nullptr;
    const TDoorsFrameAdapter *a = FFrameDoorsParams->ActiveAdapter();
    TDrParamsCustom *page = FFrameDoorsParams->Params();
    if (page && a && a->HasUnsavedChanges() && page->metaObject() == FActiveParams->metaObject())
        return page;
    return FAppliedInEdit ? FActiveParams.get() : nullptr;
}

void TFrmTalvenors::UpdateAutoSave()
{
    if (!FAutoSaveArmed || !FDoorLibrary)
        return;
    if (!FDoorLibrary->IsChanged() && !EditedDesign()) {
        RemoveAutoSave();
        return;
    }
    const QString file = AutoSaveFileName();
    if (file.isEmpty())
        return;
    try {
        const QByteArray bytes = AutoSaveContent();
        if (bytes == FAutoSaveBytes && QFileInfo::exists(file))
            return;
        QDir().mkpath(QFileInfo(file).absolutePath());
        TSafeFileStream stream(file);
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.Commit();
        FAutoSaveBytes = bytes;
    } catch (const Exception &) {
        // The copy on disk stays as it was; the next time tries again. The
        // user is not interrupted for a copy of work that is still open.
    }
}

void TFrmTalvenors::RemoveAutoSave()
{
    if (!FAutoSaveArmed)
        return;
    const QString file = AutoSaveFileName();
    if (!file.isEmpty())
        QFile::remove(file);
    FAutoSaveBytes.clear();
}

void TFrmTalvenors::OfferAutoSave()
{
    if (FAutoSaveArmed)
        return;
    const QString file = AutoSaveFileName();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        FAutoSaveArmed = true;
        return;
    }
    std::unique_ptr<TDoorsLibrary> library;
    QString original;
    try {
        TXBSDoc doc;
        doc.LoadFromFile(file);
        original = doc.ReadString("AutoSaveOf", QString());
        library = std::make_unique<TDoorsLibrary>();
        library->LoadFromRoot(&doc);
    } catch (const Exception &) {
        // A copy that cannot be read has nothing to give back.
        library.reset();
    }
    const QString name = original.isEmpty() ? TranslateText("Новая библиотека") : QDir::toNativeSeparators(original);
    const int answer = !library || Editing()
                           ? int(mrNo)
                           : TDialogs::MessageDlg(TranslateFormat("Изменения библиотеки дверей \"%s\" не были "
                                                                  "сохранены: программа была закрыта аварийно. "
                                                                  "Восстановить их из автоматически сохранённой "
                                                                  "копии?",
                                                                  name),
                                                  mtConfirmation, {mbYes, mbNo});
    if (answer == mrYes) {
        // The library as it was left: unsaved, under its own file's name,
        // so that Save writes it there.
        FAutoSaveArmed = true;
        InstallLibrary(std::move(library), original, true);
        UpdateAutoSave();
    } else if (answer == mrNo) {
        FAutoSaveArmed = true;
        RemoveAutoSave();
    }
    // A box closed without an answer leaves the copy to the next start;
    // this window then neither writes nor removes one.
}

// ---------------------------------------------------------------------------
// Designs

void TFrmTalvenors::aAddNewExecute()
{
    if (!aAddNew->isEnabled() || !FActiveDoorClass)
        return;
    FChangedBeforeNew = FDoorLibrary->IsChanged();
    FActiveParamsAddr = FDoorLibrary->NewItem(FActiveDoorClass);
    FillDoorsList(true);
    BeginEditDoor(true);
}

void TFrmTalvenors::aMakeCopyExecute()
{
    if (!aMakeCopy->isEnabled() || !FActiveParams)
        return;
    FChangedBeforeNew = FDoorLibrary->IsChanged();
    TDrParamsCustom *copy = FDoorLibrary->NewItem(FActiveParams->metaObject());
    // The copy is a design of its own: it keeps the identity the library
    // gave it, not the one of the design it was copied from.
    const int uid = copy->UID();
    copy->Assign(FActiveParams.get());
    copy->SetUID(uid);
    copy->SetName(FActiveParams->Name() + QLatin1Char(' ') + TranslateText("копия"));
    FActiveParamsAddr = copy;
    FillDoorsList(true);
    BeginEditDoor(true);
}

void TFrmTalvenors::aEditExecute()
{
    if (aEdit->isEnabled() && FActiveParams)
        BeginEditDoor(false);
}

void TFrmTalvenors::aDeleteExecute()
{
    if (!aDelete->isEnabled() || !FActiveParamsAddr)
        return;
    if (!TDialogs::MsgDlgYesNo(TranslateFormat("Удалить конструкцию \"%s\" из библиотеки?", FActiveParamsAddr->Name()),
                               mtConfirmation))
        return;
    const int index = FDoorLibrary->IndexOf(FActiveParamsAddr);
    FActiveParamsAddr = nullptr;
    FActiveParams.reset();
    if (index >= 0)
        FDoorLibrary->Delete(index);
    FillDoorsList(true);
}

void TFrmTalvenors::BeginEditDoor(bool NewDoor)
{
    if (!FActiveParams)
        return;
    FNewDoor = NewDoor;
    FAppliedInEdit = false;
    EditDoorName->setText(FActiveParams->Name());
    ComboDoorsList->hide();
    EditDoorName->show();
    FFrameDoorsParams->SetEnabledDoor(true);
    aEditApply->setVisible(true);
    aEditSave->setVisible(true);
    aEditCancel->setVisible(true);
    UpdateLibActions(true);
    UpdateItemActions();
    TabControlDoorType->setEnabled(false);
    EditDoorName->setFocus();
    EditDoorName->selectAll();
    if (FEditAutoSaveTimer)
        FEditAutoSaveTimer->start();
}

void TFrmTalvenors::EndEditDoor()
{
    FAppliedInEdit = false;
    if (FEditAutoSaveTimer)
        FEditAutoSaveTimer->stop();
    EditDoorName->hide();
    ComboDoorsList->show();
    FFrameDoorsParams->SetEnabledDoor(false);
    aEditApply->setVisible(false);
    aEditSave->setVisible(false);
    aEditCancel->setVisible(false);
    UpdateLibActions(false);
    UpdateItemActions();
    TabControlDoorType->setEnabled(true);
}

bool TFrmTalvenors::ApplyDoor()
{
    if (!FActiveParams || !FFrameDoorsParams->Params())
        return false;
    QStringList errors;
    const QString name = EditDoorName->text();
    const QString key = name.toLower();
    // A design without a name could be neither told apart nor found.
    const bool blank = name.trimmed().isEmpty();
    bool unique = true;
    for (int i = 0; i < FDoorLibrary->Count() && unique; ++i) {
        const TDrParamsCustom *item = FDoorLibrary->Items(i);
        if (item != FActiveParamsAddr && item->metaObject()->inherits(FActiveParams->metaObject()) &&
            item->Name().toLower() == key)
            unique = false;
    }
    bool result = false;
    if (blank) {
        errors.append(TranslateText("Не задано наименование.") + QLatin1Char('\n') +
                      TranslateText("Введите наименование!"));
    } else if (unique) {
        QStringList frameErrors;
        FFrameDoorsParams->Params()->SetName(name);
        result = FFrameDoorsParams->ApplyDoorParams(&frameErrors);
        errors += frameErrors;
        if (result) {
            FActiveParams->Assign(FFrameDoorsParams->Params());
            UpdatePreview();
            FAppliedInEdit = true;
            UpdateAutoSave();
        }
    } else {
        errors.append(TranslateText("Элемент с таким наименованием уже существует.") + QLatin1Char('\n') +
                      TranslateText("Измените наименование!"));
    }
    if (!errors.isEmpty()) {
        const QCollator collator = ListCollator();
        std::sort(errors.begin(), errors.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        errors.removeDuplicates();
        TDialogs::ErrBox(errors.join(QLatin1Char('\n')));
    }
    return result;
}

void TFrmTalvenors::aEditApplyExecute()
{
    if (Editing())
        ApplyDoor();
}

void TFrmTalvenors::aEditSaveExecute()
{
    if (!Editing() || !ApplyDoor())
        return;
    EndEditDoor();
    FActiveParamsAddr->Assign(FActiveParams.get());
    FillDoorsList(true);
}

void TFrmTalvenors::aSaveEditedExecute()
{
    if (!Editing())
        return;
    // Apply and store the design; a refused Apply keeps the editing step.
    aEditSaveExecute();
    if (Editing())
        return;
    aSaveLibExecute();
}

void TFrmTalvenors::aEditCancelExecute()
{
    if (!Editing())
        return;
    // Work the page holds is thrown away only when the user says so: Yes
    // saves as "Сохранить" does (a refused apply keeps the editing), Cancel
    // goes on editing.
    if (const TDoorsFrameAdapter *a = FFrameDoorsParams->ActiveAdapter(); a && a->HasUnsavedChanges()) {
        const int answer =
            TDialogs::MessageDlg(TranslateText("Сохранить изменения?"), mtConfirmation, {mbYes, mbNo, mbCancel});
        if (answer == mrYes) {
            aEditSaveExecute();
            return;
        }
        if (answer != mrNo)
            return;
    }
    EndEditDoor();
    if (FNewDoor) {
        // Nothing of the design stays: the library is as changed as it was
        // before the Add or Copy, so no save is asked for a library the
        // user did not change.
        const int index = FDoorLibrary->IndexOf(FActiveParamsAddr);
        FActiveParamsAddr = nullptr;
        FActiveParams.reset();
        if (index >= 0)
            FDoorLibrary->Delete(index);
        FNewDoor = false;
        FDoorLibrary->SetIsChanged(FChangedBeforeNew);
        FillDoorsList(false);
        UpdateLibActions(false);
    }
    ComboDoorsListChange();
    // The copy on disk follows: a cancelled design (or an edit given up)
    // leaves nothing to recover, the library's own earlier changes stay.
    UpdateAutoSave();
}

// ---------------------------------------------------------------------------
// Settings, windows of other parts, About

void TFrmTalvenors::aChangeFastDirExecute()
{
    ChangeFolder(VtParams->Paths()->FAST);
}

void TFrmTalvenors::aChangeDoorDirExecute()
{
    ChangeFolder(VtParams->Paths()->DOORS);
}

void TFrmTalvenors::ChangeFolder(TVtParamsPath &Entry)
{
    QString path = Entry.Path();
    if (TDialogs::SelectPath(Entry.Descr, path))
        Entry.SetPath(path);
}

void TFrmTalvenors::aChangeMtBasePathExecute()
{
    TVtParamsPath &entry = VtParams->Paths()->MtBase;
    QString path = entry.Path();
    if (ShowMaterialBaseDialog(path))
        entry.SetPath(path);
}

void TFrmTalvenors::aFurnDBExecute()
{
    TAppProviders::ViewFurnBase();
}

void TFrmTalvenors::aPreviewExecute(bool Checked)
{
    if (Checked) {
        if (FFormPreviewDoor)
            return;
        std::unique_ptr<IFormPreviewDoor> preview =
            TAppProviders::CreatePreview(FXBSDoc->FindOrCreate("PreviewParams"), this);
        if (!preview) {
            const QSignalBlocker block(aPreview);
            aPreview->setChecked(false);
            return;
        }
        FFormPreviewDoor = std::move(preview);
        FFormPreviewDoor->OnUpdateView = [this] { Guarded([this] { UpdatePreview(); }); };
        FFormPreviewDoor->OnClose = [this] { PreviewFormClose(); };
        QWidget *w = FFormPreviewDoor->Window();
        w->show();
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (screens.size() <= 1) {
            if (QScreen *s = QGuiApplication::primaryScreen()) {
                // Side by side, frames included: this window at the left edge.
                const int own = isMaximized() ? normalGeometry().width() : frameGeometry().width();
                const TWindowTiling tiles = TileWorkArea(s->availableGeometry(), own);
                SetFrameGeometry(this, tiles.Main);
                SetFrameGeometry(w, tiles.Preview);
            }
        } else {
            // The monitor that is not the primary one.
            QScreen *other = screens[0] == QGuiApplication::primaryScreen() ? screens[1] : screens[0];
            SetFrameGeometry(w, other->availableGeometry());
        }
        KeepWindowOnScreen(w);
        UpdatePreview();
    } else if (FFormPreviewDoor) {
        FFormPreviewDoor->SaveToRoot(FXBSDoc->FindOrCreate("PreviewParams"));
        ClosePreview();
    }
}

void TFrmTalvenors::ClosePreview()
{
    std::unique_ptr<IFormPreviewDoor> preview = std::move(FFormPreviewDoor);
    if (!preview)
        return;
    // Closed by this window: no word back from it.
    preview->OnClose = nullptr;
    preview->Window()->close();
}

void TFrmTalvenors::PreviewFormClose()
{
    const QSignalBlocker block(aPreview);
    aPreview->setChecked(false);
    // The window may be inside its own close handler: it goes later. Should
    // this window go first, the preview goes with it as its child.
    if (FFormPreviewDoor) {
        IFormPreviewDoor *preview = FFormPreviewDoor.release();
        QTimer::singleShot(0, this, [preview] { delete preview; });
    }
}

void TFrmTalvenors::UpdatePreview()
{
    // Without a design the preview shows the empty niche, not the design
    // shown last (deleted, or of another kind).
    if (FFormPreviewDoor)
        FFormPreviewDoor->UpdateDoor(FFrameDoorsParams->Params(), FDoorLibrary.get());
}

// ---------------------------------------------------------------------------
// Recent files and skins

void TFrmTalvenors::mRecentFilesPopup()
{
    mRecentFiles->clear();
    for (const QString &file : FListOpenDoorLibs) {
        QString caption = QDir::toNativeSeparators(file);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = mRecentFiles->addAction(caption);
        connect(a, &QAction::triggered, this, [this, file] { Guarded([&] { RecentFileClick(file); }); });
    }
}

void TFrmTalvenors::RecentFileClick(const QString &FileName)
{
    if (FormCloseQuery())
        LoadLibrary(FileName);
}

void TFrmTalvenors::SpTBXSubmenuItem7Popup()
{
    mSkins->clear();
    delete SkinGroup;
    // One style of many: the items are shown and checked as radio items.
    SkinGroup = new QActionGroup(mSkins);
    SkinGroup->setExclusive(true);
    QStringList names{QString::fromLatin1(DefaultSkin)};
    names += QStyleFactory::keys();
    for (const QString &name : names) {
        const QString caption = name == QLatin1String(DefaultSkin) ? TranslateText("По умолчанию") : name;
        QAction *a = mSkins->addAction(caption);
        a->setCheckable(true);
        SkinGroup->addAction(a);
        a->setChecked(name.compare(FCurrentSkinName, Qt::CaseInsensitive) == 0);
        connect(a, &QAction::triggered, this, [this, name] { SkinItemClick(name); });
    }
    AssignMnemonics(mSkins->actions());
}

void TFrmTalvenors::SkinItemClick(const QString &Name)
{
    if (Name.compare(FCurrentSkinName, Qt::CaseInsensitive) == 0)
        return;
    if (Name == QLatin1String(DefaultSkin)) {
        if (!FStartStyleName.isEmpty())
            QApplication::setStyle(FStartStyleName);
        FCurrentSkinName = Name;
        return;
    }
    for (const QString &key : QStyleFactory::keys())
        if (key.compare(Name, Qt::CaseInsensitive) == 0 && QApplication::setStyle(key)) {
            FCurrentSkinName = key;
            return;
        }
}

// ---------------------------------------------------------------------------
// The state file

void TFrmTalvenors::LoadStateFile(const QString &FileName)
{
    TTalvenorState state;
    LoadStateDocument(FileName, *FXBSDoc, state);
    LoadState(state);
}

void TFrmTalvenors::LoadState(const TTalvenorState &State)
{
    FListOpenDoorLibs = State.RecentFiles;
    // The open dialog starts where the last library was taken.
    if (!FListOpenDoorLibs.isEmpty() && VtParams && VtParams->Paths()->DOORS.SavePath.isEmpty() &&
        QFileInfo(FListOpenDoorLibs.constFirst()).absoluteDir().exists())
        RememberLibraryFolder(FListOpenDoorLibs.constFirst());
    FNeedShowPreview = State.NeedShowPreview;
    // A skin is taken only when the program knows it.
    SkinItemClick(State.CurrentSkinName);
    mRecentFiles->setEnabled(!Editing() && !FListOpenDoorLibs.isEmpty());
}

void TFrmTalvenors::SaveStateFile(const QString &FileName)
{
    FXBSDoc->Clear();
    FXBSDoc->SetName("Talvenors");
    SaveState(FXBSDoc.get());
    FXBSDoc->SaveToFile(FileName);
}

void TFrmTalvenors::SaveState(TXBSNode *Root)
{
    TTalvenorState state;
    state.RecentFiles = FListOpenDoorLibs;
    state.NeedShowPreview = bool(FFormPreviewDoor);
    state.CurrentSkinName = FCurrentSkinName;
    state.SaveToRoot(Root);
    if (FFormPreviewDoor)
        FFormPreviewDoor->SaveToRoot(Root->FindOrCreate("PreviewParams"));
}

// ---------------------------------------------------------------------------
// Closing and keys

void TFrmTalvenors::closeEvent(QCloseEvent *Event)
{
    // Closed from the task bar while minimised: the question comes up on the
    // restored window.
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    bool allowed = false;
    Guarded([&] { allowed = FormCloseQuery(); });
    if (!allowed) {
        Event->ignore();
        return;
    }
    Guarded([this] { FormClose(); });
    Event->accept();
}

void TFrmTalvenors::FormClose()
{
    // A state file that cannot be written is reported; the window closes
    // all the same.
    Guarded([this] {
        const QString file = StateFileName();
        try {
            SaveStateFile(file);
        } catch (const Exception &e) {
            TDialogs::ErrBox(TranslateFormat("Не удалось сохранить файл \"%s\".", QDir::toNativeSeparators(file)) +
                             QLatin1Char('\n') + ErrorReasonText(e));
        }
    });
    ClosePreview();
    // The library was saved, or its changes given up: the copy has served.
    RemoveAutoSave();
}

void TFrmTalvenors::keyPressEvent(QKeyEvent *Event)
{
    // While a design is edited, Enter applies and Escape cancels, once no
    // field took the key for itself.
    if (Editing() && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const int key = Event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            Event->accept();
            (key == Qt::Key_Escape ? aEditCancel : aEditApply)->trigger();
            return;
        }
    }
    // AltGr types characters; it is never a shortcut.
    if (!(Event->modifiers() & Qt::GroupSwitchModifier)) {
        int key = Event->key();
        FFrameDoorsParams->OnKeyDown(key, Event->modifiers());
        if (key == 0) {
            Event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(Event);
}
