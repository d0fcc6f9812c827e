/*
 * Builds and drives the settings page for swing doors: placement, offsets, hinges, lock and latch,
 * lifts and door parts. The frame creates the widgets and passes clicks to its adapter, so clicks
 * have no effect until BindFrame has linked the two. In the adapter, LoadControls copies
 * parameters into the widgets, ApplyControls copies them back, and UpdateControls derives
 * captions, pictures, the offset page and the enabled state from what the boxes show now. The
 * offset pages come from tables indexed by page number, and OffsetTargets ties each of their edits
 * to a parameter.
 */
#include "app/FrameRailsParamsOpen.h"

#include "app/DoorKernel.h"
#include "app/FrameBoxParts.h"
#include "app/FrameParamFastenerSelector.h"
#include "app/FrameParamFurnSelector.h"
#include "app/FrameParamValue.h"
#include "app/RadioGroup.h"
#include "core/Localization.h"
#include "doors/ParamFurnLocks.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Wide enough for four digits and a separator.
constexpr int OffsetEditWidth = 56;

QLabel *NewImage(QWidget *Parent, const QString &Name)
{
    auto *l = new QLabel(Parent);
    l->setObjectName(Name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Where each offset page puts its three edits around its picture (row and
// column of a 3×3 grid whose middle holds the picture), their names and
// what each edits.
struct TOffsetEditPlace
{
    // Becomes the edit's object name and, with "Label" appended, that of its caption: edTop1 and
    // edTop1Label.
    const char *Name;
    int Row, Column;
    const char *Caption;
};

// The page number indexes this table, the pictures, the places and the adapter's OffsetTargets,
// and it is also the page's index in PageControlOffset. A page that is added or moved has to
// change in all of them together.
const char *const OffsetPageNames[TFrmRailsParamsOpen::OffsetPageCount] = {
    "TabOffsetV", "TabSheetV_Right", "TabOffsetH", "TabSheetH_Bottom", "TabOffsetVDbl", "TabOffsetHDbl"};
const char *const OffsetPictures[TFrmRailsParamsOpen::OffsetPageCount] = {
    "RailOpenOffsetV",        "RailOpenOffsetV_Right", "RailOpenOffsetH",
    "RailOpenOffsetH_Bottom", "RailOpenOffsetVDouble", "RailOpenOffsetHDouble"};

const char *const CaptionTop = "Отступ сверху";
const char *const CaptionBottom = "Отступ снизу";
const char *const CaptionLeft = "Отступ слева";
const char *const CaptionRight = "Отступ справа";
const char *const CaptionGap = "Зазор между дверями";

// The order of the three edits within a page must match OffsetTargets. Page 3 lists top, left and
// right here and T, L, R there; swapping two entries in one table alone would store the left
// offset as the top one.
const TOffsetEditPlace OffsetPlaces[TFrmRailsParamsOpen::OffsetPageCount][3] = {
    {{"edTop1", 0, 1, CaptionTop}, {"edRight1", 1, 2, CaptionRight}, {"edBottom1", 2, 1, CaptionBottom}},
    {{"edTop4", 0, 1, CaptionTop}, {"edLeft4", 1, 0, CaptionLeft}, {"edBottom4", 2, 1, CaptionBottom}},
    {{"edLeft1", 1, 0, CaptionLeft}, {"edBottom2", 2, 1, CaptionBottom}, {"edRight2", 1, 2, CaptionRight}},
    {{"edTop3", 0, 1, CaptionTop}, {"edLeft3", 1, 0, CaptionLeft}, {"edRight4", 1, 2, CaptionRight}},
    {{"edTop2", 0, 1, CaptionTop}, {"edGap1", 1, 2, CaptionGap}, {"edBottom3", 2, 1, CaptionBottom}},
    {{"edLeft2", 1, 0, CaptionLeft}, {"edGap2", 2, 1, CaptionGap}, {"edRight3", 1, 2, CaptionRight}},
};

// Indexed by the button's id, which is also the number of the placement in SetupType.
const char *const SetupPictures[3] = {"RailOpenSetupAddSide", "RailOpenSetupAddCenter", "RailOpenSetupInside"};
const char *const SetupHints[3] = {"Накладные на боковины", "Накладные наполовину", "Вкладные"};

// A picture of the pages' own set as an icon (empty when missing).
QPixmap DoorPicture(const char *Name)
{
    return QPixmap(QStringLiteral(":/Doors/") + QLatin1String(Name));
}

} // namespace

// Builds a picture name from orientation, side and positioning. A vertical door with item 2 placed
// by coordinates gives CastleDoorVertRightOffset; a horizontal one with item 2 and centring gives
// CastleDoorHorizBottomCenter. An item outside 0 to 2, such as -1 for no choice, leaves the side
// out: CastleDoorVertCenter.
QString CastleImageName(bool Horizontal, int SetupItem, bool ByCoordinates)
{
    static const char *const Horiz[3] = {"Left", "Right", "Bottom"};
    static const char *const Vert[3] = {"Top", "Bottom", "Right"};
    QString name = QStringLiteral("CastleDoor") + (Horizontal ? QStringLiteral("Horiz") : QStringLiteral("Vert"));
    if (SetupItem >= 0 && SetupItem < 3)
        name += QLatin1String(Horizontal ? Horiz[SetupItem] : Vert[SetupItem]);
    return name + (ByCoordinates ? QStringLiteral("Offset") : QStringLiteral("Center"));
}

// ---------------------------------------------------------------------------

TFrmRailsParamsOpen::TFrmRailsParamsOpen(QWidget *parent)
    : TFrame(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    outer->addWidget(PageControl);
    auto addTab = [this](const char *Name, const char *Caption) {
        return AddScrolledPage(PageControl, QLatin1String(Name), QString::fromUtf8(Caption));
    };
    // The first tab has index 0, the one LoadControls brings to the front.
    TabSheetSetup = addTab("TabSheetSetup", "Установка");
    TabSheetHinge = addTab("TabSheetHinge", "Петли");
    TabSheetCastle = addTab("TabSheetCastle", "Замок");
    TabSheetLift = addTab("TabSheetLift", "Лифт");
    TabSheetParts = addTab("TabSheetParts", "Составные части");

    // "Установка"
    {
        auto *page = new QVBoxLayout(TabSheetSetup);
        CheckBoxTwo = NewCheckBox(TabSheetSetup, QStringLiteral("CheckBoxTwo"), QStringLiteral("Дверь двойная"));
        cbHorizontal =
            NewCheckBox(TabSheetSetup, QStringLiteral("cbHorizontal"), QStringLiteral("Дверь горизонтальная"));
        CheckBoxLeftTopAxis =
            NewCheckBox(TabSheetSetup, QStringLiteral("CheckBoxLeftTopAxis"), QStringLiteral("Ось крепления слева"));
        page->addWidget(CheckBoxTwo);
        page->addWidget(cbHorizontal);
        page->addWidget(CheckBoxLeftTopAxis);

        GroupBoxSetupType = new QGroupBox(QStringLiteral("Расположение дверей"), TabSheetSetup);
        GroupBoxSetupType->setObjectName(QStringLiteral("GroupBoxSetupType"));
        auto *setup = new QGridLayout(GroupBoxSetupType);
        auto *buttons = new QHBoxLayout();
        GroupSetupType = new QButtonGroup(this);
        GroupSetupType->setExclusive(true);
        // Addresses of the three members, so that the loop can fill each one as it creates the
        // button.
        QToolButton **places[3] = {&SpeedButton_1, &SpeedButton_2, &SpeedButton_3};
        for (int i = 0; i < 3; ++i) {
            auto *b = new QToolButton(GroupBoxSetupType);
            b->setObjectName(QStringLiteral("SpeedButton_%1").arg(i + 1));
            b->setCheckable(true);
            b->setIcon(DoorPicture(SetupPictures[i]));
            // The icon takes the picture's own size; at the default icon size it would be scaled
            // down.
            b->setIconSize(DoorPicture(SetupPictures[i]).size());
            b->setToolTip(QString::fromUtf8(SetupHints[i]));
            b->setAccessibleName(QString::fromUtf8(SetupHints[i]));
            // The id carries the meaning: LoadControls finds the button by the number of
            // SetupType, and ApplyControls casts the checked id back to it.
            GroupSetupType->addButton(b, i);
            buttons->addWidget(b);
            *places[i] = b;
        }
        SpeedButton_1->setChecked(true);
        buttons->addStretch(1);
        setup->addLayout(buttons, 0, 0, 1, 4);
        auto *labelDx = new QLabel(QStringLiteral("dx"), GroupBoxSetupType);
        EditDx = NewNumberEdit(GroupBoxSetupType, QStringLiteral("EditDx"));
        labelDx->setBuddy(EditDx);
        auto *labelDy = new QLabel(QStringLiteral("dy"), GroupBoxSetupType);
        EditDy = NewNumberEdit(GroupBoxSetupType, QStringLiteral("EditDy"));
        labelDy->setBuddy(EditDy);
        setup->addWidget(labelDx, 1, 0);
        setup->addWidget(EditDx, 1, 1);
        setup->addWidget(labelDy, 1, 2);
        setup->addWidget(EditDy, 1, 3);
        // Column 4 is empty and takes the spare width, which keeps dx and dy together at the left.
        setup->setColumnStretch(4, 1);
        page->addWidget(GroupBoxSetupType);

        GroupBoxOffset = new QGroupBox(QStringLiteral("Отступ от габаритов"), TabSheetSetup);
        GroupBoxOffset->setObjectName(QStringLiteral("GroupBoxOffset"));
        auto *offs = new QVBoxLayout(GroupBoxOffset);
        PageControlOffset = new QStackedWidget(GroupBoxOffset);
        PageControlOffset->setObjectName(QStringLiteral("PageControlOffset"));
        // Pages are added in number order, so the stack's current index can be used as the page
        // number in UpdateControls and ApplyControls.
        for (int p = 0; p < OffsetPageCount; ++p)
            PageControlOffset->addWidget(NewOffsetPage(p));
        offs->addWidget(PageControlOffset);
        page->addWidget(GroupBoxOffset);
        page->addStretch(1);
    }

    // "Петли"
    {
        auto *page = new QVBoxLayout(TabSheetHinge);
        FrmParamFastenerSelectorHinge = new TFrmParamFastenerSelector(TabSheetHinge);
        FrmParamFastenerSelectorHinge->setObjectName(QStringLiteral("FrmParamFastenerSelectorHinge"));
        FrmParamFastenerSelectorHingeSecond = new TFrmParamFastenerSelector(TabSheetHinge);
        FrmParamFastenerSelectorHingeSecond->setObjectName(QStringLiteral("FrmParamFastenerSelectorHingeSecond"));
        page->addWidget(FrmParamFastenerSelectorHinge);
        page->addWidget(FrmParamFastenerSelectorHingeSecond);

        auto *steps = new QWidget(TabSheetHinge);
        auto *grid = new QGridLayout(steps);
        grid->setContentsMargins(0, 0, 0, 0);
        EditSag = AddNumberRow(grid, 0, 0, QStringLiteral("Кратность шага петель"), QStringLiteral("EditSag"));
        EditOtstup =
            AddNumberRow(grid, 1, 0, QStringLiteral("Минимальный отступ от края"), QStringLiteral("EditOtstup"));
        CheckBoxOtsMinFix =
            NewCheckBox(steps, QStringLiteral("CheckBoxOtsMinFix"), QStringLiteral("Фиксировать значение отступа"));
        // Row 2 is left free by the number rows around it; column 1 puts the box under their
        // edits.
        grid->addWidget(CheckBoxOtsMinFix, 2, 1);
        EditSS = AddNumberRow(grid, 3, 0, QStringLiteral("Сдвиг петель"), QStringLiteral("EditSS"));
        grid->setColumnStretch(2, 1);
        page->addWidget(steps);

        auto *counts = new QGroupBox(QStringLiteral("Количество петель по высоте двери"), TabSheetHinge);
        counts->setObjectName(QStringLiteral("GroupBoxHingeCount"));
        auto *cg = new QGridLayout(counts);
        cg->addWidget(new QLabel(QStringLiteral("Высота дверей"), counts), 0, 0);
        cg->addWidget(new QLabel(QStringLiteral("Количество петель"), counts), 1, 0);
        // Column by column, so that Tab goes from a height to its count.
        for (int i = 0; i < 3; ++i) {
            EditDoorHeightSize[i] = NewNumberEdit(counts, QStringLiteral("EditDoorHeightSize%1").arg(i + 1));
            EditDoorHeightSize[i]->setAccessibleName(QStringLiteral("Высота дверей %1").arg(i + 1));
            EditDoorHeightHingeCount[i] =
                NewNumberEdit(counts, QStringLiteral("EditDoorHeightHingeCount%1").arg(i + 1));
            EditDoorHeightHingeCount[i]->setAccessibleName(QStringLiteral("Количество петель %1").arg(i + 1));
            // Pair i stands in column i + 1, the height above its hinge count, because column 0
            // holds the two captions.
            cg->addWidget(EditDoorHeightSize[i], 0, i + 1);
            cg->addWidget(EditDoorHeightHingeCount[i], 1, i + 1);
        }
        cg->setColumnStretch(4, 1);
        page->addWidget(counts);
        page->addStretch(1);
    }

    // "Замок"
    {
        auto *page = new QHBoxLayout(TabSheetCastle);
        GroupBoxCastle = new QGroupBox(QStringLiteral("Замок"), TabSheetCastle);
        GroupBoxCastle->setObjectName(QStringLiteral("GroupBoxCastle"));
        auto *castle = new QVBoxLayout(GroupBoxCastle);
        CheckBoxCastleSetup =
            NewCheckBox(GroupBoxCastle, QStringLiteral("CheckBoxCastleSetup"), QStringLiteral("Устанавливать"));
        castle->addWidget(CheckBoxCastleSetup);
        FCastleSelectors = new QVBoxLayout();
        FrmParamFurnSelectorCastle = NewFurnSelector(GroupBoxCastle, QStringLiteral("FrmParamFurnSelectorCastle"),
                                                     {TParamFurnCustom::pftCastleKey});
        FrmParamFurnSelectorCastlePlank = NewFurnSelector(
            GroupBoxCastle, QStringLiteral("FrmParamFurnSelectorCastlePlank"), {TParamFurnCustom::pftPlank});
        FCastleSelectors->addWidget(FrmParamFurnSelectorCastle);
        FCastleSelectors->addWidget(FrmParamFurnSelectorCastlePlank);
        castle->addLayout(FCastleSelectors);
        auto *radios = new QHBoxLayout();
        // The three items start without text. Their captions depend on the door's orientation, and
        // UpdateControls fills them in.
        RadioGroupCastleSetupType =
            new TRadioGroup(QStringLiteral("Место расположения"), {QString(), QString(), QString()}, GroupBoxCastle, 2);
        RadioGroupCastleSetupType->setObjectName(QStringLiteral("RadioGroupCastleSetupType"));
        RadioGroupCastlePositionCenter =
            new TRadioGroup(QStringLiteral("Способ позиционирования"),
                            {QStringLiteral("По центру грани"), QStringLiteral("По координатам")}, GroupBoxCastle);
        RadioGroupCastlePositionCenter->setObjectName(QStringLiteral("RadioGroupCastlePositionCenter"));
        radios->addWidget(RadioGroupCastleSetupType);
        radios->addWidget(RadioGroupCastlePositionCenter);
        castle->addLayout(radios);
        // Its two captions depend on the orientation as well. UpdateControls sets them and shows
        // the group for a double door alone.
        RadioGroupCastleSetupOnLeftTopDoor = new TRadioGroup(QStringLiteral("На какой двери устанавливать замок"),
                                                             {QString(), QString()}, GroupBoxCastle, 2);
        RadioGroupCastleSetupOnLeftTopDoor->setObjectName(QStringLiteral("RadioGroupCastleSetupOnLeftTopDoor"));
        castle->addWidget(RadioGroupCastleSetupOnLeftTopDoor);

        // A grid of six columns: the pictures are in row 0, and each coordinate takes two columns
        // of row 1, caption then edit. X lies under the position picture in columns 0 and 1, Z and
        // Z min under the depth picture in columns 2 to 5.
        auto *pictures = new QGridLayout();
        ImageCastlePos = NewImage(GroupBoxCastle, QStringLiteral("ImageCastlePos"));
        ImageCastleDepth = NewImage(GroupBoxCastle, QStringLiteral("ImageCastleDepth"));
        TDoorKernel::LoadImageR(ImageCastleDepth, QStringLiteral("CastleDoorDepth"));
        pictures->addWidget(ImageCastlePos, 0, 0, 1, 2);
        pictures->addWidget(ImageCastleDepth, 0, 2, 1, 4);
        // Creates one caption and edit at Column and Column + 1 and returns the edit for its
        // member. The hint is the accessible name, since a bare "X" would not tell the lock's box
        // from the latch's.
        auto addCoordinate = [&](const char *Caption, const char *Name, const char *Hint, int Column) {
            auto *label = new QLabel(QString::fromUtf8(Caption), GroupBoxCastle);
            QLineEdit *e = NewNumberEdit(GroupBoxCastle, QLatin1String(Name), OffsetEditWidth);
            e->setText(QStringLiteral("0"));
            e->setAccessibleName(QString::fromUtf8(Hint));
            pictures->addWidget(label, 1, Column, Qt::AlignRight);
            pictures->addWidget(e, 1, Column + 1, Qt::AlignLeft);
            return e;
        };
        EditCastleOffset = addCoordinate("X", "EditCastleOffset", "Замок: X", 0);
        EditCastleZ = addCoordinate("Z", "EditCastleZ", "Замок: Z", 2);
        EditCastleZmin = addCoordinate("Z min", "EditCastleZmin", "Замок: Z min", 4);
        castle->addLayout(pictures);
        castle->addStretch(1);
        page->addWidget(GroupBoxCastle, 3);

        GroupBoxCastleLock = new QGroupBox(QStringLiteral("Задвижка"), TabSheetCastle);
        GroupBoxCastleLock->setObjectName(QStringLiteral("GroupBoxCastleLock"));
        auto *lock = new QVBoxLayout(GroupBoxCastleLock);
        CheckBoxCastleLockSetup =
            NewCheckBox(GroupBoxCastleLock, QStringLiteral("CheckBoxCastleLockSetup"), QStringLiteral("Устанавливать"));
        lock->addWidget(CheckBoxCastleLockSetup);
        FCastleLockSelectors = new QVBoxLayout();
        FrmParamFurnSelectorCastleLock = NewFurnSelector(
            GroupBoxCastleLock, QStringLiteral("FrmParamFurnSelectorCastleLock"), {TParamFurnCustom::pftCastleLock});
        FrmParamFurnSelectorCastleLockPlank = NewFurnSelector(
            GroupBoxCastleLock, QStringLiteral("FrmParamFurnSelectorCastleLockPlank"), {TParamFurnCustom::pftPlank});
        FCastleLockSelectors->addWidget(FrmParamFurnSelectorCastleLock);
        FCastleLockSelectors->addWidget(FrmParamFurnSelectorCastleLockPlank);
        lock->addLayout(FCastleLockSelectors);
        ImageCastleLock = NewImage(GroupBoxCastleLock, QStringLiteral("ImageCastleLock"));
        TDoorKernel::LoadImageR(ImageCastleLock, QStringLiteral("CastleLockDoor"));
        lock->addWidget(ImageCastleLock);
        auto *lockX = new QHBoxLayout();
        lockX->addWidget(new QLabel(QStringLiteral("X"), GroupBoxCastleLock));
        EditCastleLockOffset =
            NewNumberEdit(GroupBoxCastleLock, QStringLiteral("EditCastleLockOffset"), OffsetEditWidth);
        EditCastleLockOffset->setText(QStringLiteral("0"));
        EditCastleLockOffset->setAccessibleName(QStringLiteral("Задвижка: X"));
        lockX->addWidget(EditCastleLockOffset);
        lockX->addStretch(1);
        lock->addLayout(lockX);
        GroupBoxCastleLockPlace = new QGroupBox(QStringLiteral("Место установки"), GroupBoxCastleLock);
        GroupBoxCastleLockPlace->setObjectName(QStringLiteral("GroupBoxCastleLockPlace"));
        auto *place = new QVBoxLayout(GroupBoxCastleLockPlace);
        CheckBoxCastleLockSetupTop = NewCheckBox(GroupBoxCastleLockPlace, QStringLiteral("CheckBoxCastleLockSetupTop"),
                                                 QStringLiteral("Слева/Сверху"));
        CheckBoxCastleLockSetupBottom = NewCheckBox(
            GroupBoxCastleLockPlace, QStringLiteral("CheckBoxCastleLockSetupBottom"), QStringLiteral("Справа/Снизу"));
        CheckBoxCastleLockSetupTop->setChecked(true);
        CheckBoxCastleLockSetupBottom->setChecked(true);
        place->addWidget(CheckBoxCastleLockSetupTop);
        place->addWidget(CheckBoxCastleLockSetupBottom);
        lock->addWidget(GroupBoxCastleLockPlace);
        lock->addStretch(1);
        page->addWidget(GroupBoxCastleLock, 2);
    }

    // "Лифт"
    {
        auto *page = new QVBoxLayout(TabSheetLift);
        GroupBoxLifts = new QGroupBox(QStringLiteral("Лифты"), TabSheetLift);
        GroupBoxLifts->setObjectName(QStringLiteral("GroupBoxLifts"));
        FLifts = new QVBoxLayout(GroupBoxLifts);
        CheckBoxLiftLeftSetup = NewCheckBox(GroupBoxLifts, QStringLiteral("CheckBoxLiftLeftSetup"),
                                            QStringLiteral("Устанавливать левый лифт"));
        CheckBoxLiftRightSetup = NewCheckBox(GroupBoxLifts, QStringLiteral("CheckBoxLiftRightSetup"),
                                             QStringLiteral("Устанавливать правый лифт"));
        // Both sides offer the same two kinds of lift.
        const TParamFurnTypes lifts{TParamFurnCustom::pftLiftTelescopic, TParamFurnCustom::pftLiftHinge};
        FrmParamFurnSelectorLiftLeft =
            NewFurnSelector(GroupBoxLifts, QStringLiteral("FrmParamFurnSelectorLiftLeft"), lifts);
        FrmParamFurnSelectorLiftRight =
            NewFurnSelector(GroupBoxLifts, QStringLiteral("FrmParamFurnSelectorLiftRight"), lifts);
        FLifts->addWidget(CheckBoxLiftLeftSetup);
        FLifts->addWidget(FrmParamFurnSelectorLiftLeft);
        FLifts->addWidget(CheckBoxLiftRightSetup);
        FLifts->addWidget(FrmParamFurnSelectorLiftRight);
        page->addWidget(GroupBoxLifts);
        page->addStretch(1);
    }

    // "Составные части"
    {
        auto *page = new QHBoxLayout(TabSheetParts);
        GroupBoxParts = new QGroupBox(QStringLiteral("Дверь"), TabSheetParts);
        GroupBoxParts->setObjectName(QStringLiteral("GroupBoxParts"));
        auto *doors = new QVBoxLayout(GroupBoxParts);
        ListBoxParts = new QListWidget(GroupBoxParts);
        ListBoxParts->setObjectName(QStringLiteral("ListBoxParts"));
        doors->addWidget(ListBoxParts);
        GroupBoxParts->setMaximumWidth(160);
        FrmBoxParts = new TFrmBoxParts(TabSheetParts);
        FrmBoxParts->setObjectName(QStringLiteral("FrmBoxParts"));
        page->addWidget(GroupBoxParts);
        page->addWidget(FrmBoxParts, 1);
    }

    // Has to follow the building of all the tabs, because it writes to the label inside each of
    // the eight selectors.
    SetSelectorLabels();

    // The signal is clicked and not toggled: setChecked does not emit it, so LoadControls can set
    // these boxes one after another without running UpdateControls each time on half-loaded
    // values.
    for (QCheckBox *c : {CheckBoxTwo, cbHorizontal, CheckBoxLeftTopAxis, CheckBoxCastleSetup, CheckBoxCastleLockSetup,
                         CheckBoxLiftLeftSetup, CheckBoxLiftRightSetup})
        connect(c, &QCheckBox::clicked, this, &TFrmRailsParamsOpen::UpdateControlsStand);
    // The group for which door carries the lock is left out, as no picture, caption or enabled
    // state in UpdateControls depends on its choice.
    for (TRadioGroup *r : {RadioGroupCastleSetupType, RadioGroupCastlePositionCenter})
        connect(r, &TRadioGroup::Clicked, this, &TFrmRailsParamsOpen::UpdateControlsStand);
    connect(ListBoxParts, &QListWidget::currentRowChanged, this, &TFrmRailsParamsOpen::ListBoxPartsClick);
}

// Builds one page from the tables: the picture in the middle cell of a 3×3 grid and three
// captioned edits in the cells around it. Each edit is stored under its page and its position in
// the table, which is how the adapter later finds it through OffsetEdit.
QWidget *TFrmRailsParamsOpen::NewOffsetPage(int Page)
{
    auto *page = new QWidget(PageControlOffset);
    page->setObjectName(QLatin1String(OffsetPageNames[Page]));
    auto *grid = new QGridLayout(page);
    QLabel *image = NewImage(page, QStringLiteral("ImageOffset"));
    TDoorKernel::LoadImageR(image, QLatin1String(OffsetPictures[Page]));
    FOffsetImages[Page] = image;
    // The edits in the order the page lists them, so that Tab walks them so.
    for (int i = 0; i < 3; ++i) {
        const TOffsetEditPlace &place = OffsetPlaces[Page][i];
        QLineEdit *e = NewNumberEdit(page, QLatin1String(place.Name), OffsetEditWidth);
        e->setMaxLength(4);
        e->setAccessibleName(QString::fromUtf8(place.Caption));
        // Each edit shows the name its messages give it, above it.
        auto *cell = new QVBoxLayout();
        cell->setSpacing(1);
        auto *label = new QLabel(QString::fromUtf8(place.Caption), page);
        label->setObjectName(QLatin1String(place.Name) + QStringLiteral("Label"));
        label->setBuddy(e);
        label->setAlignment(Qt::AlignCenter);
        cell->addWidget(label, 0, Qt::AlignHCenter);
        cell->addWidget(e, 0, Qt::AlignHCenter);
        grid->addLayout(cell, place.Row, place.Column, Qt::AlignCenter);
        FOffsetEdits[Page][i] = e;
    }
    grid->addWidget(image, 1, 1);
    // The empty fourth column takes the spare width, so the edits stay close to the picture.
    grid->setColumnStretch(3, 1);
    return page;
}

// The selectors are reused frames whose inner label has no caption of its own for this page. The
// texts are set here from code, once at building and again after a change of language.
void TFrmRailsParamsOpen::SetSelectorLabels()
{
    FrmParamFastenerSelectorHinge->LabelParam->setText(TranslateText("Обычные"));
    FrmParamFastenerSelectorHingeSecond->LabelParam->setText(TranslateText("К средней стойке"));
    FrmParamFurnSelectorCastle->LabelParam->setText(TranslateText("Замок"));
    FrmParamFurnSelectorCastlePlank->LabelParam->setText(TranslateText("Планка замка"));
    FrmParamFurnSelectorCastleLock->LabelParam->setText(TranslateText("Задвижка"));
    FrmParamFurnSelectorCastleLockPlank->LabelParam->setText(TranslateText("Планка задвижки"));
    FrmParamFurnSelectorLiftLeft->LabelParam->setText(TranslateText("Лифт левый"));
    FrmParamFurnSelectorLiftRight->LabelParam->setText(TranslateText("Лифт правый"));
}

// UpdateControls is needed as well as the labels, since it sets the captions that depend on
// orientation and rebuilds the translated door list.
void TFrmRailsParamsOpen::GTTranslate()
{
    SetSelectorLabels();
    if (FAdapter)
        FAdapter->UpdateControls();
}

// Before BindFrame there is no adapter, and a click then changes nothing beyond the box itself.
void TFrmRailsParamsOpen::UpdateControlsStand()
{
    if (FAdapter)
        FAdapter->UpdateControls();
}

// Gives the parts editor the parts of the selected door. It passes the address of Parts1 or Parts2
// inside the adapter's parameters, not a copy. Without an adapter or parameters it passes null.
void TFrmRailsParamsOpen::ListBoxPartsClick()
{
    TRailParamsOpen *p = FAdapter ? FAdapter->Params() : nullptr;
    if (!p) {
        FrmBoxParts->SetParams(nullptr);
        return;
    }
    // Row 1 is the second door; row 0, and also -1 for no selection, leads to the first.
    FrmBoxParts->SetParams(ListBoxParts->currentRow() == 1 ? &p->Parts2 : &p->Parts1);
}

// Rebuilds the door list with one or two entries and selects the first door. Since UpdateControls
// ends here, a click on one of the boxes connected to it also takes the list back to door 1.
void TFrmRailsParamsOpen::UpdatePartsList()
{
    {
        // Clearing and filling change the current row, and each change would call
        // ListBoxPartsClick on an unfinished list. The signals are held back within this block,
        // and the call after it runs once on the complete list.
        const QSignalBlocker block(ListBoxParts);
        ListBoxParts->clear();
        // Read from the check box and not from the parameters, so the list follows a click before
        // the settings are applied.
        const int doors = CheckBoxTwo->isChecked() ? 2 : 1;
        for (int i = 1; i <= doors; ++i)
            ListBoxParts->addItem(TranslateText("Дверь") + QLatin1Char(' ') + QString::number(i));
        ListBoxParts->setCurrentRow(0);
    }
    ListBoxPartsClick();
}

// ---------------------------------------------------------------------------

const char TRailsFrameAdapterOpen::OffsetTargets[TFrmRailsParamsOpen::OffsetPageCount][3] = {
    {'T', 'R', 'B'}, {'T', 'L', 'B'}, {'L', 'B', 'R'}, {'T', 'L', 'R'}, {'T', 'G', 'B'}, {'L', 'G', 'R'},
};

QString TRailsFrameAdapterOpen::TabName()
{
    return TranslateText("Распашные");
}

// Gives the frame its way back to this adapter; the frame's slots and GTTranslate test this
// pointer before they use it.
void TRailsFrameAdapterOpen::BindFrame()
{
    Frame()->FAdapter = this;
}

// Maps a letter from OffsetTargets to a field of the parameters and returns a reference, so that
// LoadControls can read through it and ApplyControls can assign through it. Letters other than L,
// R, T and B, which in the table means G, lead to the gap between the doors. Params() must not be
// null here; both callers return early when it is.
double &TRailsFrameAdapterOpen::OffsetOf(char Target) const
{
    TRailParamsOpen *p = Params();
    switch (Target) {
    case 'L':
        return p->OffsLeft;
    case 'R':
        return p->OffsRight;
    case 'T':
        return p->OffsTop;
    case 'B':
        return p->OffsBottom;
    default:
        return p->OffsDoors;
    }
}

// Copies the parameters into the widgets. It does not choose the offset page, the captions or the
// enabled state; those come from UpdateControls, which reads the boxes set here.
void TRailsFrameAdapterOpen::LoadControls()
{
    TFrmRailsParamsOpen *f = Frame();
    TRailParamsOpen *p = Params();
    f->PageControl->setCurrentIndex(0);
    // With no parameters the parts editor is given null, so that it lets go of the previous ones,
    // and the other widgets keep their values.
    if (!p) {
        f->FrmBoxParts->SetParams(nullptr);
        return;
    }
    // The range test also guards the lookup: the group has buttons for these three placements, and
    // button() returns null for another id.
    if (p->SetupType >= stAddSide && p->SetupType <= stInside) {
        f->GroupSetupType->button(int(p->SetupType))->setChecked(true);
    } else {
        // A placement taken from the cabinet has no button: none is down, so
        // that Apply keeps it.
        f->GroupSetupType->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for this loop and restored after it. With no button down checkedId() is -1, which
        // ApplyControls takes as "leave SetupType alone".
        for (QAbstractButton *b : f->GroupSetupType->buttons())
            b->setChecked(false);
        f->GroupSetupType->setExclusive(true);
    }
    FloatToEdit(f->EditDx, p->SetupParamX);
    FloatToEdit(f->EditDy, p->SetupParamY);
    // Every page shows the current values.
    for (int page = 0; page < TFrmRailsParamsOpen::OffsetPageCount; ++page)
        for (int i = 0; i < 3; ++i)
            FloatToEdit(f->OffsetEdit(page, i), OffsetOf(OffsetTargets[page][i]));

    f->CheckBoxTwo->setChecked(p->DoubleDoors);
    f->cbHorizontal->setChecked(p->SetupHorizontal);
    f->CheckBoxLeftTopAxis->setChecked(p->LeftTopAxis);
    // The filter is set before the hinges are loaded. Setting it drops a held fastener of another
    // kind, while SetParamFast does not test the kind, so a stored fastener is shown as it is. In
    // the opposite order a stored one of another kind would be dropped, and the next Apply would
    // write null.
    const TParamFastFilter hinges{pftHinge};
    f->FrmParamFastenerSelectorHinge->SetFastParamFilter(hinges);
    f->FrmParamFastenerSelectorHingeSecond->SetFastParamFilter(hinges);
    f->FrmParamFastenerSelectorHinge->SetParamFast(p->Hinge());
    f->FrmParamFastenerSelectorHingeSecond->SetParamFast(p->HingeSecond());
    FloatToEdit(f->EditSag, p->HingeStep);
    FloatToEdit(f->EditOtstup, p->HingeOffsEnd);
    f->CheckBoxOtsMinFix->setChecked(p->HingeOffsFixed);
    FloatToEdit(f->EditSS, p->HingeOffs);
    // The three separate fields of each kind are gathered into arrays so that one loop can fill
    // the pairs of height and count.
    const double sizes[3] = {p->DoorHeightSize1, p->DoorHeightSize2, p->DoorHeightSize3};
    const int counts[3] = {p->DoorHeightHingeCount1, p->DoorHeightHingeCount2, p->DoorHeightHingeCount3};
    for (int i = 0; i < 3; ++i) {
        FloatToEdit(f->EditDoorHeightSize[i], sizes[i]);
        f->EditDoorHeightHingeCount[i]->setText(QString::number(counts[i]));
    }

    f->CheckBoxCastleSetup->setChecked(p->CastleSetup);
    // The selector keeps its own copy. A fitting that is missing from the database is still listed
    // as an extra entry, so loading and applying does not lose it.
    f->FrmParamFurnSelectorCastle->SetSelected(p->Castle());
    f->FrmParamFurnSelectorCastlePlank->SetSelected(p->CastlePlank());
    // The item's position is the number of the enum value; ApplyControls casts it back.
    f->RadioGroupCastleSetupType->SetItemIndex(int(p->CastleSetupType));
    // Item 0 is centring and item 1 is coordinates, so the flag and the index run in opposite
    // directions. The next group works the same way, with the left or upper door as item 0.
    f->RadioGroupCastlePositionCenter->SetItemIndex(p->CastlePositionCenter ? 0 : 1);
    f->RadioGroupCastleSetupOnLeftTopDoor->SetItemIndex(p->CastleSetupOnLeftTopDoor ? 0 : 1);
    FloatToEdit(f->EditCastleOffset, p->CastleOffset);
    FloatToEdit(f->EditCastleZ, p->CastleZ);
    FloatToEdit(f->EditCastleZmin, p->CastleZmin);
    f->CheckBoxCastleLockSetup->setChecked(p->CastleLockSetup);
    f->FrmParamFurnSelectorCastleLock->SetSelected(p->CastleLock());
    f->FrmParamFurnSelectorCastleLockPlank->SetSelected(p->CastleLockPlank());
    FloatToEdit(f->EditCastleLockOffset, p->CastleLockOffset);
    f->CheckBoxCastleLockSetupTop->setChecked(p->CastleLockSetupLeftTop);
    f->CheckBoxCastleLockSetupBottom->setChecked(p->CastleLockSetupRightBottom);
    f->CheckBoxLiftLeftSetup->setChecked(p->LiftLeftSetup);
    f->CheckBoxLiftRightSetup->setChecked(p->LiftRightSetup);
    f->FrmParamFurnSelectorLiftLeft->SetSelected(p->LiftLeft());
    f->FrmParamFurnSelectorLiftRight->SetSelected(p->LiftRight());
    // Reached when there were parameters to load; the early return above leaves the flag as it
    // was.
    FFirstLoadParams = false;
}

// Writes the widgets back into the parameters, field by field, after the base class has done its
// part. Fields that the widgets cannot express, such as a placement without a button or offsets
// that are not on the visible page, keep their stored values.
void TRailsFrameAdapterOpen::ApplyControls(QStringList *ErrorList)
{
    TDoorsFrameAdapter::ApplyControls(ErrorList);
    TFrmRailsParamsOpen *f = Frame();
    TRailParamsOpen *p = Params();
    if (!p)
        return;
    // The id is -1 when no button is down, and the stored placement then stays.
    const int setup = f->GroupSetupType->checkedId();
    if (setup >= 0)
        p->SetupType = TRailParamsOpenSetupType(setup);
    // Distances inwards and gaps: a negative one would put a door edge into
    // or beyond the cabinet's side. An inside door may stand proud of the
    // front (dy below 0). A box the options disable is kept as it is.
    const auto size = [&](QLineEdit *Edit, TFieldRange Range) {
        // The range applies to a box in use, and other boxes are read with no limit. With the lock
        // switched off, for example, a negative Z in its disabled box does not stand in the way of
        // applying the other settings.
        return EditToFloat(Edit, FieldInUse(Edit, f) ? Range : TFieldRange::Any);
    };
    p->SetupParamX = size(f->EditDx, TFieldRange::NonNegative);
    p->SetupParamY = EditToFloat(f->EditDy);
    p->DoubleDoors = f->CheckBoxTwo->isChecked();
    p->SetupHorizontal = f->cbHorizontal->isChecked();
    p->LeftTopAxis = f->CheckBoxLeftTopAxis->isChecked();
    // Only the page on show: the others hold what the user cannot see.
    const int page = f->PageControlOffset->currentIndex();
    // The same parameter appears on several pages: the top offset is on pages 0, 1, 3 and 4.
    // Writing every page would let an old value from a hidden page replace the one just typed.
    // Page 4 writes top, gap and bottom, and the left and right offsets stay as stored.
    if (page >= 0 && page < TFrmRailsParamsOpen::OffsetPageCount)
        for (int i = 0; i < 3; ++i)
            OffsetOf(OffsetTargets[page][i]) = size(f->OffsetEdit(page, i), TFieldRange::NonNegative);

    // A null from a selector means that no hinge is chosen, and it is passed on as such.
    p->SetHinge(f->FrmParamFastenerSelectorHinge->ParamFast());
    p->SetHingeSecond(f->FrmParamFastenerSelectorHingeSecond->ParamFast());
    p->HingeOffs = size(f->EditSS, TFieldRange::NonNegative);
    p->HingeStep = size(f->EditSag, TFieldRange::NonNegative);
    p->HingeOffsEnd = size(f->EditOtstup, TFieldRange::NonNegative);
    p->HingeOffsFixed = f->CheckBoxOtsMinFix->isChecked();
    // Hinges by door length: a length above 0 and a count a door can carry.
    p->DoorHeightSize1 = size(f->EditDoorHeightSize[0], TFieldRange::Positive);
    // The counts do not go through the lambda above, so their limits of 0 and MaxHingesPerDoor
    // hold whether the box is enabled or not.
    p->DoorHeightHingeCount1 = EditToInt(f->EditDoorHeightHingeCount[0], 0, MaxHingesPerDoor);
    p->DoorHeightSize2 = size(f->EditDoorHeightSize[1], TFieldRange::Positive);
    p->DoorHeightHingeCount2 = EditToInt(f->EditDoorHeightHingeCount[1], 0, MaxHingesPerDoor);
    p->DoorHeightSize3 = size(f->EditDoorHeightSize[2], TFieldRange::Positive);
    p->DoorHeightHingeCount3 = EditToInt(f->EditDoorHeightHingeCount[2], 0, MaxHingesPerDoor);

    p->CastleSetup = f->CheckBoxCastleSetup->isChecked();
    p->SetCastle(f->FrmParamFurnSelectorCastle->Selected());
    const int castleType = f->RadioGroupCastleSetupType->ItemIndex();
    // With no item selected the index is negative, which is not an enum value, so the stored type
    // is kept.
    if (castleType >= 0)
        p->CastleSetupType = TRailParamsOpen::TRailParamsOpenCastleSetupType(castleType);
    // Anything but item 0, including no selection, is stored as positioning by coordinates.
    p->CastlePositionCenter = f->RadioGroupCastlePositionCenter->ItemIndex() == 0;
    p->CastleSetupOnLeftTopDoor = f->RadioGroupCastleSetupOnLeftTopDoor->ItemIndex() == 0;
    p->CastleOffset = size(f->EditCastleOffset, TFieldRange::NonNegative);
    p->CastleZ = size(f->EditCastleZ, TFieldRange::NonNegative);
    p->CastleZmin = size(f->EditCastleZmin, TFieldRange::NonNegative);
    p->SetCastlePlank(f->FrmParamFurnSelectorCastlePlank->Selected());

    p->CastleLockSetup = f->CheckBoxCastleLockSetup->isChecked();
    p->SetCastleLock(f->FrmParamFurnSelectorCastleLock->Selected());
    p->SetCastleLockPlank(f->FrmParamFurnSelectorCastleLockPlank->Selected());
    p->CastleLockOffset = size(f->EditCastleLockOffset, TFieldRange::NonNegative);
    p->CastleLockSetupLeftTop = f->CheckBoxCastleLockSetupTop->isChecked();
    p->CastleLockSetupRightBottom = f->CheckBoxCastleLockSetupBottom->isChecked();

    // The lift settings are stored for a vertical door too, although their group is disabled then,
    // so a choice made earlier survives a change of orientation.
    p->LiftLeftSetup = f->CheckBoxLiftLeftSetup->isChecked();
    p->SetLiftLeft(f->FrmParamFurnSelectorLiftLeft->Selected());
    p->LiftRightSetup = f->CheckBoxLiftRightSetup->isChecked();
    p->SetLiftRight(f->FrmParamFurnSelectorLiftRight->Selected());
}

// Brings the frame in line with its own check boxes and with FEnabledDoor, without writing the
// values into the parameters. The order matters throughout: a whole group is enabled or disabled
// first, and the exceptions inside it are set afterwards, because a later call for the group would
// overwrite them.
void TRailsFrameAdapterOpen::UpdateControls()
{
    TFrmRailsParamsOpen *f = Frame();
    const bool twin = f->CheckBoxTwo->isChecked();
    const bool horiz = f->cbHorizontal->isChecked();
    const bool axis = f->CheckBoxLeftTopAxis->isChecked();
    const bool enabled = FEnabledDoor;

    // Orientation is decided first, then the number of doors, and the axis counts for a single
    // door alone. A vertical single door with the axis box cleared gets opVRight; with two doors
    // the axis box makes no difference, hence its being disabled below.
    int page;
    if (horiz)
        page =
            twin ? TFrmRailsParamsOpen::opHDouble : (axis ? TFrmRailsParamsOpen::opH : TFrmRailsParamsOpen::opHBottom);
    else
        page =
            twin ? TFrmRailsParamsOpen::opVDouble : (axis ? TFrmRailsParamsOpen::opV : TFrmRailsParamsOpen::opVRight);
    f->PageControlOffset->setCurrentIndex(page);

    f->CheckBoxLeftTopAxis->setEnabled(!twin && enabled);
    // One box serves both orientations: checked, it means the left side for a vertical door and
    // the top for a horizontal one.
    f->CheckBoxLeftTopAxis->setText(TranslateText(horiz ? "Ось крепления сверху" : "Ось крепления слева"));

    // This covers the whole group, including the check box that switches the lock on. The next
    // line enables that box again; without it a lock that is switched off could not be switched
    // back on.
    EnableControls(f->GroupBoxCastle, f->CheckBoxCastleSetup->isChecked() && enabled);
    f->CheckBoxCastleSetup->setEnabled(enabled);
    // The info buttons were locked along with the group. EnabledPreview releases them, so that the
    // chosen fitting can still be looked at.
    f->FrmParamFurnSelectorCastle->EnabledPreview();
    f->FrmParamFurnSelectorCastlePlank->EnabledPreview();
    // The latch needs a double door as well, both for its settings and for its own switch, so
    // clearing the double door box locks the whole group.
    EnableControls(f->GroupBoxCastleLock, f->CheckBoxCastleLockSetup->isChecked() && twin && enabled);
    f->CheckBoxCastleLockSetup->setEnabled(twin && enabled);
    f->FrmParamFurnSelectorCastleLock->EnabledPreview();
    f->FrmParamFurnSelectorCastleLockPlank->EnabledPreview();
    // Opens the whole group first for a horizontal door. The calls further down then lock the
    // selector of each side whose lift is not switched on.
    if (horiz)
        EnableControls(f->GroupBoxLifts, enabled);

    // The captions change with the orientation, but the items keep their positions, so the stored
    // type stays a plain index: item 0 reads "Слева" for a horizontal door and "Сверху" for a
    // vertical one.
    if (horiz) {
        f->RadioGroupCastleSetupType->SetItems(
            {TranslateText("Слева"), TranslateText("Справа"), TranslateText("Сбоку")});
        f->RadioGroupCastleSetupOnLeftTopDoor->SetItems({TranslateText("На верхней"), TranslateText("На нижней")});
    } else {
        f->RadioGroupCastleSetupType->SetItems(
            {TranslateText("Сверху"), TranslateText("Снизу"), TranslateText("Сбоку")});
        f->RadioGroupCastleSetupOnLeftTopDoor->SetItems({TranslateText("На левой"), TranslateText("На правой")});
    }
    TDoorKernel::LoadImageR(f->ImageCastlePos, CastleImageName(horiz, f->RadioGroupCastleSetupType->ItemIndex(),
                                                               f->RadioGroupCastlePositionCenter->ItemIndex() == 1));
    // With a single door there is nothing to choose between, so the question is hidden.
    f->RadioGroupCastleSetupOnLeftTopDoor->setVisible(twin);

    // A selector is usable when its side's lift is switched on and the design is not locked.
    EnableControls(f->FrmParamFurnSelectorLiftLeft, f->CheckBoxLiftLeftSetup->isChecked() && enabled);
    EnableControls(f->FrmParamFurnSelectorLiftRight, f->CheckBoxLiftRightSetup->isChecked() && enabled);
    // Has to come after the two calls for the selectors, which look at the switches and not at the
    // orientation and would open a selector again for a vertical door.
    if (!horiz)
        // Lifts carry flap doors only.
        EnableControls(f->GroupBoxLifts, false);
    // Comes after the last change to the lift group, which would otherwise lock the info buttons
    // again.
    f->FrmParamFurnSelectorLiftLeft->EnabledPreview();
    f->FrmParamFurnSelectorLiftRight->EnabledPreview();
    // The list depends on the double door box, so it is rebuilt with each update.
    f->UpdatePartsList();
}

// Locks or unlocks the page for editing. The tabs are walked when the state differs from the
// current one, so repeated calls with the same value leave the widgets alone and go straight to
// the base class.
void TRailsFrameAdapterOpen::SetEnabledDoor(bool Value)
{
    TFrmRailsParamsOpen *f = Frame();
    if (Value != FEnabledDoor) {
        // Each tab is switched as a whole, without regard to the check boxes; the finer state,
        // such as the lock's group with its switch off, is the work of UpdateControls.
        for (QWidget *tab : {f->TabSheetSetup, f->TabSheetHinge, f->TabSheetCastle, f->TabSheetLift, f->TabSheetParts})
            EnableControls(tab, Value);
        // The placement pictures stay readable in a locked design: the
        // buttons and the boxes above them within the page; the boxes' other
        // controls keep their own locks.
        for (QAbstractButton *b : f->GroupSetupType->buttons())
            for (QWidget *w = b; w && w != f; w = w->parentWidget())
                w->setEnabled(true);
    }
    // Called for an unchanged value too, and after the comparison above, which needs the previous
    // state in FEnabledDoor.
    TDoorsFrameAdapter::SetEnabledDoor(Value);
}
