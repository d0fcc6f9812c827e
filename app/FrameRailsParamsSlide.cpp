/*
 * Builds the parameter page for sliding doors and moves values between its controls and a
 * TRailParamsSlide. The constructor creates the widgets and then connects them;
 * TRailsFrameAdapterSlide binds itself to the frame, fills it in LoadControls and writes it back
 * in ApplyControls. Handlers reach the parameters through FAdapter, so those that need them do
 * nothing useful before BindFrame. Most edits wait for ApplyControls, but the door count and the
 * per-door frames work on the parameters at once. Rail choices drive the rest: UpdateControls
 * passes them on to the picture, the enabled fields and the roller block filters, which
 * UpdateValids refills when their inputs change.
 */
#include "app/FrameRailsParamsSlide.h"

#include "app/DoorKernel.h"
#include "app/FrameBoxParts.h"
#include "app/FrameDoorsPos.h"
#include "app/FrameMaterialSelector.h"
#include "app/FrameParamFurnSelector.h"
#include "app/FrameParamValue.h"
#include "app/RadioGroup.h"
#include "core/Localization.h"
#include "core/VorParamsLibs.h"
#include "doors/ParamFurnCache.h"
#include "doors/ParamFurnRails.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The longest door count the list offers.
constexpr int MaxListedDoors = 10;

// The parent owns the box, so callers keep plain pointers and never delete it. The object name is
// separate from the visible caption and does not change with it.
QGroupBox *NewBox(QWidget *Parent, const QString &Name, const QString &Caption)
{
    auto *b = new QGroupBox(Caption, Parent);
    b->setObjectName(Name);
    return b;
}

// Indexed by roller group and used as the suffix of object names, so the order has to follow the
// TRollerGroup values. The "TopInside" entry, for example, gives "GroupBoxRollerTopInside" and
// "CheckBoxRollerTopInsideEquals".
const char *const RollerGroupNames[RollerGroupCount] = {"TopOutside", "TopInside", "BottomOutside", "BottomInside"};

// A group that is not one of the two top ones counts as a bottom group; callers rely on this
// two-way split and do not check for other values.
bool IsTopGroup(int Group)
{
    return Group == rgTopOutside || Group == rgTopInside;
}

bool IsOutsideGroup(int Group)
{
    return Group == rgTopOutside || Group == rgBottomOutside;
}

// Gives null both for an empty selection and for a fitting that is not a rail, so callers need a
// single null check.
TParamFurnRail *AsRail(TParamFurnCustom *Furn)
{
    return dynamic_cast<TParamFurnRail *>(Furn);
}

} // namespace

// Decides whether a roller block may be offered in one selector, from the plane of the door, the
// role of the rail and the side. It is used as the selector's filter and again to recheck a
// selection already made. It does not look at FurnType, so callers have to keep top and bottom
// blocks apart themselves.
bool RollerBlockValid(TRollerGroup Group, bool LeftSelector, bool SidesEqual, const TParamFurnRail *Rail,
                      const TParamFurnCustom *Candidate)
{
    // The cast of a null candidate is null as well, so an empty candidate, a fitting of another
    // class and a missing rail are all refused before anything is dereferenced.
    const auto *block = dynamic_cast<const TParamFurnRollerBlock *>(Candidate);
    if (!Rail || !block)
        return false;
    // A rail that carries the doors needs blocks made for its plane; a
    // guiding one takes universal blocks too.
    const bool carrying = IsTopGroup(Group) ? Rail->Top() : !Rail->Top();
    const auto type = block->RollerBlockType();
    const auto own = IsOutsideGroup(Group) ? TParamFurnRollerBlock::rbtOuter : TParamFurnRollerBlock::rbtInner;
    // Example for the top outside group: if the top rail's Top() is true it carries, and just
    // rbtOuter passes; if Top() is false it guides, and rbtOuter and rbtUniversal both pass. For
    // the bottom groups the meaning of Top() is reversed.
    const bool typeOk = carrying ? type == own : (type == own || type == TParamFurnRollerBlock::rbtUniversal);
    const auto side = block->RollerBlockLeftRightType();
    // The right selector takes universal and right blocks whatever SidesEqual says. When the sides
    // are equal the left selection stands for both, so a block made for one side would not fit the
    // other and just universal ones pass.
    bool sideOk;
    if (!LeftSelector)
        sideOk = side == TParamFurnRollerBlock::rblrUniversal || side == TParamFurnRollerBlock::rblrRight;
    else if (SidesEqual)
        sideOk = side == TParamFurnRollerBlock::rblrUniversal;
    else
        sideOk = side == TParamFurnRollerBlock::rblrUniversal || side == TParamFurnRollerBlock::rblrLeft;
    return typeOk && sideOk;
}

// Composes the picture name from the number of rails and the Top() flag of each rail. Two rails
// with Top() true above and false below give "KupeTwoDoorVN"; one rail with both flags false gives
// "KupeOneDoorNN".
QString KupeImageName(bool DoubleRails, const TParamFurnRail *Top, const TParamFurnRail *Bottom)
{
    // With either rail missing there is no flag to read, so a fixed picture is used, whatever
    // DoubleRails says.
    if (!Top || !Bottom)
        return QStringLiteral("KupeTwoDoorVN");
    return QStringLiteral("Kupe") + (DoubleRails ? QStringLiteral("TwoDoor") : QStringLiteral("OneDoor")) +
           (Top->Top() ? QLatin1Char('V') : QLatin1Char('N')) + (Bottom->Top() ? QLatin1Char('V') : QLatin1Char('N'));
}

// ---------------------------------------------------------------------------

TFrmRailsParamsSlide::TFrmRailsParamsSlide(QWidget *parent)
    : TFrame(parent)
{
    // Widgets are made first and most signals are connected at the end, so the initial texts,
    // ticks and list items set on the way do not run handlers that touch controls not yet created.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    outer->addWidget(PageControl);
    // Captions are Cyrillic narrow strings and have to go through fromUtf8; reading them as
    // Latin-1 would garble them. Object names are plain ASCII, so QLatin1String is enough there.
    auto addTab = [](QTabWidget *Tabs, const char *Name, const char *Caption) {
        auto *w = new QWidget(Tabs);
        w->setObjectName(QLatin1String(Name));
        Tabs->addTab(w, QString::fromUtf8(Caption));
        return w;
    };
    auto addPage = [this](const char *Name, const char *Caption) {
        return AddScrolledPage(PageControl, QLatin1String(Name), QString::fromUtf8(Caption));
    };
    TabSheetConstruction = addPage("TabSheetConstruction", "Конструкция");
    TabSheetRails = addPage("TabSheetRails", "Направляющие");
    TabSheetKompl = addPage("TabSheetKompl", "Комплектующие");
    TabSheetSetup = addPage("TabSheetSetup", "Установка");
    TabSheetParts = addPage("TabSheetParts", "Составные части");
    TabSheetName = addPage("TabSheetName", "Наименования");

    // "Конструкция"
    {
        auto *page = new QGridLayout(TabSheetConstruction);
        ImageShablon = new QLabel(TabSheetConstruction);
        ImageShablon->setObjectName(QStringLiteral("ImageShablon"));
        page->addWidget(ImageShablon, 0, 0, 2, 1);
        GroupBoxSizes = NewBox(TabSheetConstruction, QStringLiteral("GroupBoxSizes"), QStringLiteral("Размеры"));
        auto *sizes = new QGridLayout(GroupBoxSizes);
        // Holds the addresses of the member pointers, so the loop can assign the members
        // themselves. The order has to match names: entry 0 creates "EditX1" and stores it in
        // EditX1.
        QLineEdit **edits[7] = {&EditX1, &EditX2, &EditX3, &EditX4, &EditX5, &EditY1, &EditY2};
        const char *const names[7] = {"X1", "X2", "X3", "X4", "X5", "Y1", "Y2"};
        for (int i = 0; i < 7; ++i)
            *edits[i] =
                AddNumberRow(sizes, i, 0, QLatin1String(names[i]), QStringLiteral("Edit") + QLatin1String(names[i]));
        page->addWidget(GroupBoxSizes, 0, 1);
        RadioGroupDoubleRails = new TRadioGroup(QStringLiteral("Количество рельсов"),
                                                {QStringLiteral("Один"), QStringLiteral("Два")}, TabSheetConstruction);
        RadioGroupDoubleRails->setObjectName(QStringLiteral("RadioGroupDoubleRails"));
        // Index 1 is the "two" item; the rest of the code tests ItemIndex() == 1 for double rails,
        // so the order of the two items must stay.
        RadioGroupDoubleRails->SetItemIndex(1);
        page->addWidget(RadioGroupDoubleRails, 1, 1, Qt::AlignTop);

        GroupBoxDekor =
            NewBox(TabSheetConstruction, QStringLiteral("GroupBoxDekor"), QStringLiteral("Декоративная планка"));
        auto *dekor = new QGridLayout(GroupBoxDekor);
        CheckBoxDekor = NewCheckBox(GroupBoxDekor, QStringLiteral("CheckBoxDekor"), QStringLiteral("Устанавливать"));
        CheckBoxDekor->setChecked(true);
        dekor->addWidget(CheckBoxDekor, 0, 0, 1, 2);
        RadioGroupDekor = new TRadioGroup(QStringLiteral("Тип"),
                                          {QStringLiteral("Накладная"), QStringLiteral("Вкладная")}, GroupBoxDekor);
        RadioGroupDekor->setObjectName(QStringLiteral("RadioGroupDekor"));
        dekor->addWidget(RadioGroupDekor, 1, 0, 1, 2);
        EditDekorOffset = AddNumberRow(dekor, 2, 0, QStringLiteral("H"), QStringLiteral("EditDekorOffset"));
        ImageDekor = new QLabel(GroupBoxDekor);
        ImageDekor->setObjectName(QStringLiteral("ImageDekor"));
        dekor->addWidget(ImageDekor, 0, 2, 3, 1);
        FrmMaterialSelectorDecorative = new TFrmMaterialSelector(GroupBoxDekor);
        FrmMaterialSelectorDecorative->setObjectName(QStringLiteral("FrmMaterialSelectorDecorative"));
        dekor->addWidget(FrmMaterialSelectorDecorative, 3, 0, 1, 3);
        dekor->setColumnStretch(3, 1);
        page->addWidget(GroupBoxDekor, 2, 0, 1, 2);
        page->setColumnStretch(2, 1);
        page->setRowStretch(3, 1);
    }

    // "Направляющие"
    {
        auto *page = new QVBoxLayout(TabSheetRails);
        PageControlRails = new QTabWidget(TabSheetRails);
        PageControlRails->setObjectName(QStringLiteral("PageControlRails"));
        page->addWidget(PageControlRails);
        TabSheetRailTop = addTab(PageControlRails, "TabSheetRailTop", "Верхняя направляющая");
        TabSheetRailBottom = addTab(PageControlRails, "TabSheetRailBottom", "Нижняя направляющая");
        // These sets choose by fitting type only. Plane and side are narrowed later by
        // RollerBlockValid, once a rail is known.
        const TParamFurnTypes topRollers{TParamFurnCustom::pftRollerBlockUnivers, TParamFurnCustom::pftRollerBlockTop};
        const TParamFurnTypes bottomRollers{TParamFurnCustom::pftRollerBlockUnivers,
                                            TParamFurnCustom::pftRollerBlockBottom};
        // One pass per rail, top first, so both pages get the same layout. The widgets are held in
        // locals and stored in the matching members once they exist.
        for (int r = 0; r < 2; ++r) {
            const bool top = r == 0;
            QWidget *tab = top ? TabSheetRailTop : TabSheetRailBottom;
            const QString which = top ? QStringLiteral("Top") : QStringLiteral("Bottom");
            auto *layout = new QVBoxLayout(tab);
            QGroupBox *box = NewBox(tab, QStringLiteral("GroupBoxRail") + which, QStringLiteral("Направляющая"));
            auto *rail = new QGridLayout(box);
            TFrmParamFurnSelector *sel = NewFurnSelector(
                box, QStringLiteral("FrmParamFurnSelectorRail") + which,
                top ? TParamFurnTypes{TParamFurnCustom::pftRailUnivers, TParamFurnCustom::pftRailTop}
                    : TParamFurnTypes{TParamFurnCustom::pftRailUnivers, TParamFurnCustom::pftRailBottom});
            rail->addWidget(sel, 0, 0, 1, 4);
            QCheckBox *two = NewCheckBox(box, QStringLiteral("CheckBoxRail") + which + QStringLiteral("Two"),
                                         QStringLiteral("Две параллельно"));
            rail->addWidget(two, 1, 0);
            auto *gapLabel = new QLabel(QStringLiteral("Зазор"), box);
            QLineEdit *gap = NewNumberEdit(box, QStringLiteral("EditRail") + which + QStringLiteral("Offset"));
            // Both pages say "Зазор": the report names the rail.
            gap->setAccessibleName(top ? QStringLiteral("Зазор верхней направляющей")
                                       : QStringLiteral("Зазор нижней направляющей"));
            rail->addWidget(gapLabel, 1, 1, Qt::AlignRight);
            rail->addWidget(gap, 1, 2, Qt::AlignLeft);
            QCheckBox *saw = NewCheckBox(box, QStringLiteral("CheckBoxCut") + which + QStringLiteral("Saw"),
                                         QStringLiteral("Проходной паз"));
            rail->addWidget(saw, 2, 0);
            rail->setColumnStretch(3, 1);
            layout->addWidget(box);
            // The members have to be set before the constructor ends: GroupRail and the Two
            // handlers use them without checking for null.
            if (top) {
                GroupBoxRailTop = box;
                FrmParamFurnSelectorRailTop = sel;
                CheckBoxRailTopTwo = two;
                EditRailTopOffset = gap;
                CheckBoxCutTopSaw = saw;
            } else {
                GroupBoxRailBottom = box;
                FrmParamFurnSelectorRailBottom = sel;
                CheckBoxRailBottomTwo = two;
                EditRailBottomOffset = gap;
                CheckBoxCutBottomSaw = saw;
            }
            // One above the other: side by side the boxes cut the fittings'
            // names short on a page of the usual width.
            auto *groups = new QVBoxLayout();
            // Walks the outside group and the value right after it, so the inside group of a rail
            // must directly follow its outside group in TRollerGroup.
            for (int g = top ? rgTopOutside : rgBottomOutside, end = g + 2; g < end; ++g) {
                TRollerGroupControls &c = RollerGroups[g];
                const QString name = QLatin1String(RollerGroupNames[g]);
                c.Box = NewBox(tab, QStringLiteral("GroupBoxRoller") + name,
                               IsOutsideGroup(g) ? QStringLiteral("Роликовый блок для внешней двери")
                                                 : QStringLiteral("Роликовый блок для внутренней двери"));
                auto *gl = new QVBoxLayout(c.Box);
                c.Left = NewFurnSelector(c.Box, QStringLiteral("FrmParamFurnSelectorRoller") + name,
                                         top ? topRollers : bottomRollers);
                c.NoneHint = new QLabel(c.Box);
                c.NoneHint->setObjectName(QStringLiteral("LabelRollerNone") + name);
                c.NoneHint->setWordWrap(true);
                // Hidden until UpdateValids has looked through the database and knows whether the
                // box has anything to offer.
                c.NoneHint->setVisible(false);
                c.Setup = NewCheckBox(c.Box, QStringLiteral("CheckBoxRoller") + name, QStringLiteral("Устанавливать"));
                c.Right = NewFurnSelector(c.Box,
                                          QStringLiteral("FrmParamFurnSelectorRoller") + name + QStringLiteral("Right"),
                                          top ? topRollers : bottomRollers);
                c.Equals = NewCheckBox(c.Box, QStringLiteral("CheckBoxRoller") + name + QStringLiteral("Equals"),
                                       QStringLiteral("Левый и правый одинаковые"));
                gl->addWidget(c.Left);
                gl->addWidget(c.NoneHint);
                gl->addWidget(c.Setup);
                gl->addWidget(c.Right);
                gl->addWidget(c.Equals);
                gl->addStretch(1);
                groups->addWidget(c.Box);
                // clicked is sent for user clicks and not for setChecked, so loading a design does
                // not run this handler; UpdateControls calls RollerGroupClick itself afterwards.
                // The group is captured by value because the loop variable changes and goes away.
                connect(c.Setup, &QCheckBox::clicked, this, [this, g] { RollerGroupClick(g); });
                connect(c.Equals, &QCheckBox::clicked, this, [this, g] { RollerGroupClick(g); });
            }
            layout->addLayout(groups);
            layout->addStretch(1);
        }
    }

    // "Комплектующие"
    {
        // The boxes one above the other, each selector as wide as the page.
        auto *page = new QVBoxLayout(TabSheetKompl);
        // Builds one fitting box and hands its controls back through references to the member
        // pointers, so the positioner and the stop cannot drift apart in layout.
        auto makeBox = [this, page](const char *Name, const char *Caption, const char *Selector,
                                    const TParamFurnTypes &Filter, const char *Check, const QStringList &Counts,
                                    TFrmParamFurnSelector *&Sel, QCheckBox *&Setup, TRadioGroup *&Rail,
                                    TRadioGroup *&Count) {
            QGroupBox *box = NewBox(TabSheetKompl, QLatin1String(Name), QString::fromUtf8(Caption));
            auto *l = new QVBoxLayout(box);
            Sel = NewFurnSelector(box, QLatin1String(Selector), Filter);
            Setup = NewCheckBox(box, QLatin1String(Check), QStringLiteral("Устанавливать"));
            Rail = new TRadioGroup(
                QStringLiteral("Где устанавливать"),
                {QStringLiteral("На верхней направляющей"), QStringLiteral("На нижней направляющей")}, box);
            Rail->setObjectName(QLatin1String(Check) + QStringLiteral("Rail"));
            // The first string of Counts is the caption of the group and the others are its
            // choices: the positioner's three strings give one caption and two buttons.
            Count = new TRadioGroup(Counts.at(0), Counts.mid(1), box);
            Count->setObjectName(QLatin1String(Check) + QStringLiteral("Count"));
            l->addWidget(Sel);
            l->addWidget(Setup);
            l->addWidget(Rail);
            l->addWidget(Count);
            l->addStretch(1);
            page->addWidget(box);
            return box;
        };
        GroupBoxPositioner = makeBox(
            "GroupBoxPositioner", "Позиционер", "FrmParamFurnSelectorPositioner", {TParamFurnCustom::pftPozitioner},
            "CheckBoxPositioner",
            {QStringLiteral("Количество на дверь"), QStringLiteral("Один"), QStringLiteral("Два")},
            FrmParamFurnSelectorPositioner, CheckBoxPositioner, RadioGroupPositionerRail, RadioGroupPositionerCount);
        GroupBoxStop =
            makeBox("GroupBoxStop", "Останов", "FrmParamFurnSelectorStop", {TParamFurnCustom::pftStop}, "CheckBoxStop",
                    {QStringLiteral("Количество"), QStringLiteral("Одна пара"), QStringLiteral("Две пары")},
                    FrmParamFurnSelectorStop, CheckBoxStop, RadioGroupStopRail, RadioGroupStopCount);
        page->addStretch(1);
    }

    // "Установка"
    {
        auto *page = new QGridLayout(TabSheetSetup);
        auto *countLabel = new QLabel(QStringLiteral("Количество дверей"), TabSheetSetup);
        ComboBoxDoorsCount = new QComboBox(TabSheetSetup);
        ComboBoxDoorsCount->setObjectName(QStringLiteral("ComboBoxDoorsCount"));
        // The number is stored as item data too, and the page reads the data, not the index. Three
        // doors sit at index 2 with data 3, and a count appended above the limit has an index
        // unrelated to its value.
        for (int i = 1; i <= MaxListedDoors; ++i)
            ComboBoxDoorsCount->addItem(QString::number(i), i);
        countLabel->setBuddy(ComboBoxDoorsCount);
        page->addWidget(countLabel, 0, 0);
        page->addWidget(ComboBoxDoorsCount, 0, 1, Qt::AlignLeft);

        PanelDoorSize = NewBox(TabSheetSetup, QStringLiteral("PanelDoorSize"), QStringLiteral("Размер дверей"));
        auto *size = new QGridLayout(PanelDoorSize);
        EditDoorWidth = AddNumberRow(size, 0, 0, QStringLiteral("Ширина двери"), QStringLiteral("EditDoorWidth"));
        EditDoorWidth->setText(QStringLiteral("500"));
        size->setColumnStretch(2, 1);
        page->addWidget(PanelDoorSize, 1, 0, 1, 2);

        GroupBoxPerekitie =
            NewBox(TabSheetSetup, QStringLiteral("GroupBoxPerekitie"), QStringLiteral("Перекрытие дверей"));
        auto *over = new QGridLayout(GroupBoxPerekitie);
        EditPerekrytieDverey = NewNumberEdit(GroupBoxPerekitie, QStringLiteral("EditPerekrytieDverey"));
        EditPerekrytieDverey->setText(QStringLiteral("25"));
        EditPerekrytieDverey->setAccessibleName(QStringLiteral("Перекрытие дверей"));
        over->addWidget(EditPerekrytieDverey, 0, 0, Qt::AlignLeft);
        CheckBoxPerekrytie = NewCheckBox(GroupBoxPerekitie, QStringLiteral("CheckBoxPerekrytie"),
                                         QStringLiteral("Перекрытие дверей равно ширине вертикального профиля"));
        CheckBoxPerekrytie->setEnabled(false);
        over->addWidget(CheckBoxPerekrytie, 1, 0);
        page->addWidget(GroupBoxPerekitie, 2, 0, 1, 2);

        GroupBoxCutRails = NewBox(TabSheetSetup, QStringLiteral("GroupBoxCutRails"),
                                  QStringLiteral("Подрезка направляющих относительно боковин при установке дверей"));
        auto *cut = new QGridLayout(GroupBoxCutRails);
        for (int i = 0; i < 2; ++i) {
            auto *picture = new QLabel(GroupBoxCutRails);
            picture->setObjectName(QStringLiteral("ImageCutRails%1").arg(i + 1));
            TDoorKernel::LoadImageR(picture,
                                    i == 0 ? QStringLiteral("KupeRailsCutSide") : QStringLiteral("KupeRailsCutAngle"));
            // Each picture spans two columns, 0-1 and 2-3, so the size row below fits under the
            // first one and column 4 is left to take up the spare width.
            cut->addWidget(picture, 0, i * 2, 1, 2);
        }
        EditCutRailsSize = AddNumberRow(cut, 1, 0, QStringLiteral("Z"), QStringLiteral("EditCutRailsSize"));
        EditCutRailsSize->setText(QStringLiteral("0"));
        cut->setColumnStretch(4, 1);
        page->addWidget(GroupBoxCutRails, 3, 0, 1, 2);

        FrmDoorsPos = new TFrmDoorsPos(TabSheetSetup);
        FrmDoorsPos->setObjectName(QStringLiteral("FrmDoorsPos"));
        page->addWidget(FrmDoorsPos, 4, 0, 1, 3);
        page->setColumnStretch(2, 1);
        page->setRowStretch(5, 1);
    }

    // "Составные части"
    {
        auto *page = new QHBoxLayout(TabSheetParts);
        auto *doors = NewBox(TabSheetParts, QStringLiteral("GroupBoxParts"), QStringLiteral("Дверь"));
        auto *dl = new QVBoxLayout(doors);
        ListBoxParts = new QListWidget(doors);
        ListBoxParts->setObjectName(QStringLiteral("ListBoxParts"));
        dl->addWidget(ListBoxParts);
        doors->setMaximumWidth(160);
        FrmBoxParts = new TFrmBoxParts(TabSheetParts);
        FrmBoxParts->setObjectName(QStringLiteral("FrmBoxParts"));
        page->addWidget(doors);
        // The stretch factor gives the remaining width to the part editor, while the door list
        // beside it stays within 160 pixels.
        page->addWidget(FrmBoxParts, 1);
    }

    // "Наименования"
    {
        auto *page = new QGridLayout(TabSheetName);
        EditNameRailTop =
            AddNumberRow(page, 0, 0, QStringLiteral("Направляющая верхняя"), QStringLiteral("EditNameRailTop"));
        EditNameRailBottom =
            AddNumberRow(page, 1, 0, QStringLiteral("Направляющая нижняя"), QStringLiteral("EditNameRailBottom"));
        // These two fields take names, not numbers, so their width limit is lifted and they can
        // grow with the stretched column.
        for (QLineEdit *e : {EditNameRailTop, EditNameRailBottom})
            e->setMaximumWidth(QWIDGETSIZE_MAX);
        page->setColumnStretch(1, 1);
        page->setRowStretch(2, 1);
    }

    // Reads the Equals ticks of the roller groups and writes to every selector on the page except
    // the material one, so it has to come after both the rail and the fitting pages are built.
    SetSelectorLabels();

    // The door frames offer a positioner only when one is selected, so a new choice has to reach
    // them.
    FrmParamFurnSelectorPositioner->OnChangeItem = [this](TParamFurnCustom *) { UpdateDoorsPos(); };
    // A new rail changes more than its own box: the door picture, the EditX5 field and the roller
    // block filters all depend on it, hence the full update.
    for (TFrmParamFurnSelector *rail : {FrmParamFurnSelectorRailTop, FrmParamFurnSelectorRailBottom})
        rail->OnChangeItem = [this](TParamFurnCustom *) { UpdateControlsStand(); };

    connect(RadioGroupDoubleRails, &TRadioGroup::Clicked, this, &TFrmRailsParamsSlide::UpdateControlsStand);
    connect(RadioGroupDekor, &TRadioGroup::Clicked, this, &TFrmRailsParamsSlide::UpdateControlsStand);
    // Unlike clicked, currentIndexChanged is sent for changes made in code as well, so code that
    // fills the list has to block signals or expect the doors to be resized. The same holds for
    // the parts list and currentRowChanged.
    connect(ComboBoxDoorsCount, &QComboBox::currentIndexChanged, this, &TFrmRailsParamsSlide::ComboBoxDoorsCountChange);
    connect(CheckBoxDekor, &QCheckBox::clicked, this, &TFrmRailsParamsSlide::CheckBoxDekorClick);
    connect(CheckBoxPositioner, &QCheckBox::clicked, this, &TFrmRailsParamsSlide::CheckBoxPositionerClick);
    connect(CheckBoxStop, &QCheckBox::clicked, this, &TFrmRailsParamsSlide::CheckBoxStopClick);
    connect(CheckBoxRailTopTwo, &QCheckBox::clicked, this, &TFrmRailsParamsSlide::CheckBoxRailTopTwoClick);
    connect(CheckBoxRailBottomTwo, &QCheckBox::clicked, this, &TFrmRailsParamsSlide::CheckBoxRailBottomTwoClick);
    connect(CheckBoxPerekrytie, &QCheckBox::clicked, this, &TFrmRailsParamsSlide::CheckBoxPerekrytieClick);
    connect(ListBoxParts, &QListWidget::currentRowChanged, this, &TFrmRailsParamsSlide::ListBoxPartsClick);
}

// Sets the captions that are chosen in code. It runs again after a language change and after every
// click in a roller group, because the roller captions depend on the Equals tick.
void TFrmRailsParamsSlide::SetSelectorLabels()
{
    FrmParamFurnSelectorPositioner->LabelParam->setText(TranslateText("Позиционер"));
    FrmParamFurnSelectorStop->LabelParam->setText(TranslateText("Останов"));
    FrmParamFurnSelectorRailTop->LabelParam->setText(TranslateText("Направляющая"));
    FrmParamFurnSelectorRailBottom->LabelParam->setText(TranslateText("Направляющая"));
    for (int g = 0; g < RollerGroupCount; ++g) {
        // With identical sides the left selector describes both blocks, so the side is dropped
        // from the caption.
        const bool same = RollerGroups[g].Equals->isChecked();
        RollerGroups[g].Left->LabelParam->setText(same ? TranslateText("Роликовый блок") : TranslateText("Левый"));
        RollerGroups[g].Right->LabelParam->setText(same ? TranslateText("Роликовый блок") : TranslateText("Правый"));
    }
}

// The door list holds translated words too, so it is rebuilt; this puts the selection back on the
// first door.
void TFrmRailsParamsSlide::GTTranslate()
{
    SetSelectorLabels();
    UpdatePartsList();
}

// Entry point for signals that need a full refresh. It does nothing until an adapter is bound,
// since the refresh rules belong to the adapter.
void TFrmRailsParamsSlide::UpdateControlsStand()
{
    if (FAdapter)
        FAdapter->UpdateControls();
}

// Reads the selector and not the stored parameters, so a rail just picked counts before it is
// applied. Outside and inside groups of one page share the same rail; the result is null while
// none is selected.
const TParamFurnRail *TFrmRailsParamsSlide::GroupRail(int Group) const
{
    return AsRail((IsTopGroup(Group) ? FrmParamFurnSelectorRailTop : FrmParamFurnSelectorRailBottom)->Selected());
}

// Resizes the doors in the parameters at once, without waiting for ApplyControls, because the
// position frames and the part editor work on those objects. Everything that shows doors is then
// rebuilt from the new size.
void TFrmRailsParamsSlide::ComboBoxDoorsCountChange()
{
    TRailParamsSlide *p = FAdapter ? FAdapter->Params() : nullptr;
    if (!p)
        return;
    const int count = ComboBoxDoorsCount->currentData().toInt();
    p->DoorPositions()->SetSize(count);
    // Takes the size the positions ended up with and not the requested count, so positions and
    // parts stay the same length.
    p->DoorParts()->SetSize(p->DoorPositions()->Size());
    FrmDoorsPos->UpdateList(p->DoorPositions());
    UpdatePartsList();
    UpdateDoorsPos();
}

// Rebuilds the door list from the parts in the parameters and then shows the selected door.
// Without an adapter or parameters the list ends up empty.
void TFrmRailsParamsSlide::UpdatePartsList()
{
    TRailParamsSlide *p = FAdapter ? FAdapter->Params() : nullptr;
    {
        // clear, addItem and setCurrentRow can each change the current row; with signals blocked
        // the part editor is not switched while the list is half built.
        const QSignalBlocker block(ListBoxParts);
        ListBoxParts->clear();
        const int doors = p ? p->DoorParts()->Size() : 0;
        for (int i = 1; i <= doors; ++i)
            ListBoxParts->addItem(TranslateText("Дверь") + QLatin1Char(' ') + QString::number(i));
        // On an empty list there is no row to select and the current row stays -1, which
        // ListBoxPartsClick treats as no door.
        ListBoxParts->setCurrentRow(0);
    }
    // Called by hand because the signal was blocked. It must run even if the row is still 0, as
    // the parts object behind that row may be a different one now.
    ListBoxPartsClick();
}

// Gives the part editor a pointer to the selected door's parts inside the parameters. The pointer
// is not a copy, so after the doors are resized or the parameters are replaced this has to run
// again.
void TFrmRailsParamsSlide::ListBoxPartsClick()
{
    TRailParamsSlide *p = FAdapter ? FAdapter->Params() : nullptr;
    const int row = ListBoxParts->currentRow();
    // The upper bound matters as well as -1: the list widget and the parts are separate
    // containers, and a row past the end would index outside the parts.
    if (!p || row < 0 || row >= p->DoorParts()->Size()) {
        FrmBoxParts->SetParams(nullptr);
        return;
    }
    FrmBoxParts->SetParams(&p->DoorParts()->Items(row));
}

// Passes the page's state on to the door position frames: double or single rails, locked or not,
// and whether a positioner can be set. Without an adapter the frames count as unlocked.
void TFrmRailsParamsSlide::UpdateDoorsPos()
{
    const bool enabled = !FAdapter || FAdapter->EnabledDoor();
    FrmDoorsPos->DoubleDoors(RadioGroupDoubleRails->ItemIndex() == 1);
    // The door frames edit the copy directly: a locked design keeps them locked.
    for (TFrmDoorPos *f : FrmDoorsPos->DoorFrames())
        f->setEnabled(enabled);
    // Both conditions are needed: a selected positioner with the tick off is not installed, and a
    // tick without a selection has nothing to install.
    FrmDoorsPos->EnablePositioner(FrmParamFurnSelectorPositioner->Selected() && CheckBoxPositioner->isChecked());
}

// Brings the roller selectors in line with the rails in three passes: refill the filters whose
// inputs changed, show or hide the hint of each group, then drop selections that no longer pass.
// The last pass has to use the same rule as the filter, or a selector could keep a block it does
// not offer.
void TFrmRailsParamsSlide::UpdateValids()
{
    // While loading, rails and blocks are set one after another. Checking in between would compare
    // the new blocks with a rail or a tick of the previous design and clear valid selections.
    if (FLoading)
        return;
    // Each fill sorts the database's blocks: the page's handlers ask for this
    // many times a change, most of them with nothing changed.
    for (int g = 0; g < RollerGroupCount; ++g)
        for (bool left : {true, false}) {
            const int key = ValidsKey(g);
            // An unchanged key skips just the refill; the hints and the check of the selections
            // below still run on every call.
            if (FValidsKey[g][left] == key)
                continue;
            // Recorded before the filter is set, so if the refill led back here the same selector
            // would not be filled a second time.
            FValidsKey[g][left] = key;
            TFrmParamFurnSelector *s = left ? RollerGroups[g].Left : RollerGroups[g].Right;
            // The rail and the Equals tick are read each time the filter is asked, not captured,
            // so the filter never works with an old rail. The group and side are captured by value
            // because the loops move on.
            s->SetOnValidProc([this, g, left](TParamFurnCustom *Furn) {
                return RollerBlockValid(TRollerGroup(g), left, RollerGroups[g].Equals->isChecked(), GroupRail(g), Furn);
            });
        }
    // A box with nothing to offer says why.
    TParamFurnList blocks(false);
    // Fetched once for all groups, with top, bottom and universal blocks together; the loop below
    // picks those that belong to each group.
    GetFurnCache()->ParamDB.GetListByTypes(
        {TParamFurnCustom::pftRollerBlockUnivers, TParamFurnCustom::pftRollerBlockTop,
         TParamFurnCustom::pftRollerBlockBottom},
        blocks);
    for (int g = 0; g < RollerGroupCount; ++g) {
        const TParamFurnRail *rail = GroupRail(g);
        // The type test repeats the selector's own type filter. Without it an outer block for the
        // bottom rail could count as an offer for the top outside group, since RollerBlockValid
        // does not compare fitting types.
        const auto own = IsTopGroup(g) ? TParamFurnCustom::pftRollerBlockTop : TParamFurnCustom::pftRollerBlockBottom;
        bool any = false;
        // Asks for the left selector, which stands for both sides when they are equal, and stops
        // at the first match. Without a rail nothing passes, so the hint then asks the user to
        // choose one.
        for (int i = 0; i < blocks.Count() && !any; ++i)
            any = (blocks[i]->FurnType() == own || blocks[i]->FurnType() == TParamFurnCustom::pftRollerBlockUnivers) &&
                  RollerBlockValid(TRollerGroup(g), true, RollerGroups[g].Equals->isChecked(), rail, blocks[i]);
        QLabel *hint = RollerGroups[g].NoneHint;
        if (!rail)
            hint->setText(TranslateText("Роликовые блоки подбираются к направляющей: выберите её."));
        else
            hint->setText(TranslateFormat("В базе фурнитуры нет роликовых блоков для направляющей \"%s\".",
                                          MaterialCaption(rail->Material())));
        hint->setVisible(!any);
    }
    for (int g = 0; g < RollerGroupCount; ++g)
        for (bool left : {true, false}) {
            TFrmParamFurnSelector *s = left ? RollerGroups[g].Left : RollerGroups[g].Right;
            // Examples: going from a guiding to a carrying rail drops a block of type
            // rbtUniversal, ticking Equals drops a left block from the left selector, and clearing
            // the rail drops every block of its groups.
            if (s->Selected() && !RollerBlockValid(TRollerGroup(g), left, RollerGroups[g].Equals->isChecked(),
                                                   GroupRail(g), s->Selected()))
                s->SetSelected(nullptr);
        }
}

// -1 is outside the range of ValidsKey, which gives 0 to 5, so the next UpdateValids refills every
// selector even if the rails and ticks are the same as before.
void TFrmRailsParamsSlide::ResetValids()
{
    for (auto &k : FValidsKey)
        k[0] = k[1] = -1;
}

// Packs what the filter depends on into one number: the rail (0 none, 1 Top() false, 2 Top() true)
// times 2, plus 1 for Equals. A rail with Top() true and the tick set gives 2 * 2 + 1 = 5. Two
// different rails with the same Top() share a key, which is right because RollerBlockValid reads
// nothing else from the rail. Anything new the filter comes to depend on must be added here.
int TFrmRailsParamsSlide::ValidsKey(int Group) const
{
    const TParamFurnRail *rail = GroupRail(Group);
    return (rail ? (rail->Top() ? 2 : 1) : 0) * 2 + (RollerGroups[Group].Equals->isChecked() ? 1 : 0);
}

// Applies the two ticks of a group: Setup governs the whole group and Equals the right selector
// within it. Captions and filters follow, since both depend on Equals.
void TFrmRailsParamsSlide::RollerGroupClick(int Group)
{
    TRollerGroupControls &c = RollerGroups[Group];
    const bool setup = c.Setup->isChecked();
    TDoorKernel::EnableComponents(c.Left, setup);
    c.Equals->setEnabled(setup);
    // The right selector is disabled but not cleared when the sides are identical, so its block is
    // there again once the tick is removed.
    TDoorKernel::EnableComponents(c.Right, setup && !c.Equals->isChecked());
    SetSelectorLabels();
    UpdateValids();
}

namespace {

// A box whose "Устанавливать" enables everything else in it.
void EnableBoxByCheck(QGroupBox *Box, QCheckBox *Check)
{
    TDoorKernel::EnableComponents(Box, Check->isChecked());
    // The tick sits inside the box it controls and is disabled along with it. Without this line a
    // box switched off could not be switched on again.
    Check->setEnabled(true);
}

} // namespace

void TFrmRailsParamsSlide::CheckBoxDekorClick()
{
    EnableBoxByCheck(GroupBoxDekor, CheckBoxDekor);
}

// The tick also decides whether the door frames offer a positioner, so they are refreshed after
// the box.
void TFrmRailsParamsSlide::CheckBoxPositionerClick()
{
    EnableBoxByCheck(GroupBoxPositioner, CheckBoxPositioner);
    UpdateDoorsPos();
}

// The door frames do not depend on the stop, so updating its box is enough here.
void TFrmRailsParamsSlide::CheckBoxStopClick()
{
    EnableBoxByCheck(GroupBoxStop, CheckBoxStop);
}

// The gap has a meaning only between two parallel rails. Its text stays when the field is
// disabled, so ticking again brings back the same number.
void TFrmRailsParamsSlide::CheckBoxRailTopTwoClick()
{
    EditRailTopOffset->setEnabled(CheckBoxRailTopTwo->isChecked());
}

void TFrmRailsParamsSlide::CheckBoxRailBottomTwoClick()
{
    EditRailBottomOffset->setEnabled(CheckBoxRailBottomTwo->isChecked());
}

// The relation is reversed compared with the other ticks: when the overlap equals the profile
// width there is nothing to type, so the tick disables the field.
void TFrmRailsParamsSlide::CheckBoxPerekrytieClick()
{
    EditPerekrytieDverey->setEnabled(!CheckBoxPerekrytie->isChecked());
}

// ---------------------------------------------------------------------------

bool TRailParamsSlide::*const TRailsFrameAdapterSlide::RollerSetup[RollerGroupCount] = {
    &TRailParamsSlide::RollerTopOutside, &TRailParamsSlide::RollerTopInside, &TRailParamsSlide::RollerBottomOutside,
    &TRailParamsSlide::RollerBottomInside};
// Pointers to members let one loop load or save any group, as in p->*RollerEquals[g]. This table,
// RollerSetup, RollerLeft and RollerRight share one index with RollerGroups, so a change in the
// order of TRollerGroup has to be made in all of them.
bool TRailParamsSlide::*const TRailsFrameAdapterSlide::RollerEquals[RollerGroupCount] = {
    &TRailParamsSlide::RollerTopOutsideEquals, &TRailParamsSlide::RollerTopInsideEquals,
    &TRailParamsSlide::RollerBottomOutsideEquals, &TRailParamsSlide::RollerBottomInsideEquals};
const TRailParamsSlide::TSlideFurn TRailsFrameAdapterSlide::RollerLeft[RollerGroupCount] = {
    TRailParamsSlide::sfRollerBlockTopOutside, TRailParamsSlide::sfRollerBlockTopInside,
    TRailParamsSlide::sfRollerBlockBottomOutside, TRailParamsSlide::sfRollerBlockBottomInside};
// The right block has a slot of its own, separate from the left one, which is what allows it to be
// kept while the sides are marked as identical.
const TRailParamsSlide::TSlideFurn TRailsFrameAdapterSlide::RollerRight[RollerGroupCount] = {
    TRailParamsSlide::sfRollerBlockTopOutsideRight, TRailParamsSlide::sfRollerBlockTopInsideRight,
    TRailParamsSlide::sfRollerBlockBottomOutsideRight, TRailParamsSlide::sfRollerBlockBottomInsideRight};

// Translated on each call, so the caption follows a change of language when it is asked for again.
QString TRailsFrameAdapterSlide::TabName()
{
    return TranslateText("Раздвижные");
}

// Gives the frame its way back to the parameters. Handlers use whichever adapter was bound last,
// so this has to happen before LoadControls, which calls handlers that go through FAdapter.
void TRailsFrameAdapterSlide::BindFrame()
{
    Frame()->FAdapter = this;
}

// Fills the page from the parameters. Filter checks are held back while the values go in one by
// one, and a single UpdateControls at the end sets pictures, filters and visibility from the
// complete state.
void TRailsFrameAdapterSlide::LoadControls()
{
    TFrmRailsParamsSlide *f = Frame();
    TRailParamsSlide *p = Params();
    if (!p) {
        // The part editor and the door frames refer to objects inside the parameters, so with none
        // at hand they are detached instead of being left on the previous design.
        f->FrmBoxParts->SetParams(nullptr);
        f->FrmDoorsPos->UpdateList(nullptr);
        return;
    }
    f->FLoading = true;
    // Forces the selectors to be refilled for this load; otherwise a design with the same kind of
    // rails and ticks as the last one would keep the earlier lists.
    f->ResetValids();
    // Goes back to the first pages on the first load only, so later reloads leave the user on the
    // page they were working on.
    if (FFirstLoadParams) {
        f->PageControl->setCurrentIndex(0);
        f->PageControlRails->setCurrentIndex(0);
    }
    FloatToEdit(f->EditPerekrytieDverey, p->PerekrytieDverey);
    {
        // A count above the list (a design from elsewhere) is listed on its
        // own, so that loading never trims the doors; a system has at least
        // one door, so a design without any shows one.
        const QSignalBlocker block(f->ComboBoxDoorsCount);
        // Removes the extra entry an earlier load may have added. After a design with 14 doors the
        // list has an eleventh item at index 10 with data 14; it is taken out here so that the
        // list ends at 10 again.
        while (f->ComboBoxDoorsCount->count() > MaxListedDoors)
            f->ComboBoxDoorsCount->removeItem(MaxListedDoors);
        const int count = std::max(p->DoorsCount(), 1);
        if (count > MaxListedDoors)
            f->ComboBoxDoorsCount->addItem(QString::number(count), count);
        // Looked up by data, because the index is not the count: 3 doors are at index 2, and 14
        // doors would be at index 10. The item is sure to exist, as counts up to the limit are
        // listed and a larger one was just added.
        f->ComboBoxDoorsCount->setCurrentIndex(f->ComboBoxDoorsCount->findData(count));
    }
    // The signal was blocked above, so the handler is called directly. It also has to run when the
    // count is the same as before, because the door frames and part list must move to the new
    // parameters.
    f->ComboBoxDoorsCountChange();
    f->CheckBoxPerekrytie->setChecked(p->PerekrytieEqualsProfileHeight);
    FloatToEdit(f->EditDoorWidth, p->DoorWidthOneRail);
    FloatToEdit(f->EditCutRailsSize, p->CutRailsSize);
    f->RadioGroupDoubleRails->SetItemIndex(p->DoubleRails ? 1 : 0);

    // The two arrays run in parallel, so a size added to one needs its counterpart at the same
    // place in the other.
    QLineEdit *sizes[7] = {f->EditX1, f->EditX2, f->EditX3, f->EditX4, f->EditX5, f->EditY1, f->EditY2};
    const double values[7] = {p->X1, p->X2, p->X3, p->X4, p->X5, p->Y1, p->Y2};
    for (int i = 0; i < 7; ++i)
        FloatToEdit(sizes[i], values[i]);

    f->CheckBoxDekor->setChecked(p->DecorativePanel);
    f->RadioGroupDekor->SetItemIndex(p->DecorativePanelInsert ? 1 : 0);
    FloatToEdit(f->EditDekorOffset, p->DecorativePanelOffset);
    f->CheckBoxDekorClick();

    f->FrmParamFurnSelectorRailTop->SetSelected(p->RailTop());
    f->CheckBoxRailTopTwo->setChecked(p->RailTopTwo);
    FloatToEdit(f->EditRailTopOffset, p->RailTopOffset);
    f->FrmParamFurnSelectorRailBottom->SetSelected(p->RailBottom());
    f->CheckBoxRailBottomTwo->setChecked(p->RailBottomTwo);
    FloatToEdit(f->EditRailBottomOffset, p->RailBottomOffset);
    // Both sides are loaded even when Equals is set, so that the stored right block is not lost
    // when the page is applied again.
    for (int g = 0; g < RollerGroupCount; ++g) {
        TFrmRailsParamsSlide::TRollerGroupControls &c = f->RollerGroups[g];
        c.Setup->setChecked(p->*RollerSetup[g]);
        c.Equals->setChecked(p->*RollerEquals[g]);
        c.Left->SetSelected(p->Furn(RollerLeft[g]));
        c.Right->SetSelected(p->Furn(RollerRight[g]));
    }
    f->CheckBoxCutTopSaw->setChecked(p->RailTopCutSaw);
    f->CheckBoxCutBottomSaw->setChecked(p->RailBottomCutSaw);

    f->FrmParamFurnSelectorPositioner->SetSelected(p->Positioner());
    f->CheckBoxPositioner->setChecked(p->PositionerSetup);
    // The top rail is the first choice, so true maps to index 0 here, and likewise for the single
    // item below. This is the opposite of DoubleRails, where true is index 1; ApplyControls has to
    // mirror both.
    f->RadioGroupPositionerRail->SetItemIndex(p->PositionerOnTopRail ? 0 : 1);
    f->RadioGroupPositionerCount->SetItemIndex(p->PositionerOneItem ? 0 : 1);
    f->FrmParamFurnSelectorStop->SetSelected(p->Stop());
    f->CheckBoxStop->setChecked(p->StopSetup);
    f->RadioGroupStopRail->SetItemIndex(p->StopOnTopRail ? 0 : 1);
    f->RadioGroupStopCount->SetItemIndex(p->StopOneItem ? 0 : 1);

    f->FrmMaterialSelectorDecorative->SetMaterial(p->DecorativeMaterial());
    f->EditNameRailTop->setText(p->NameRailTop);
    f->EditNameRailBottom->setText(p->NameRailBottom);
    // Has to be cleared before UpdateControls, or UpdateValids would return at once and leave the
    // filters and hints from the previous state.
    f->FLoading = false;
    UpdateControls();
    FFirstLoadParams = false;
}

// Writes the page back into the parameters, mirroring LoadControls field by field. A value loaded
// there and missed here, or mapped to another index, would change a design by merely opening and
// applying it.
void TRailsFrameAdapterSlide::ApplyControls(QStringList *ErrorList)
{
    TDoorsFrameAdapter::ApplyControls(ErrorList);
    TFrmRailsParamsSlide *f = Frame();
    TRailParamsSlide *p = Params();
    if (!p)
        return;
    // Sizes are checked where the user can change them: a box that is hidden
    // or disabled by the options is kept as it is.
    const auto size = [&](QLineEdit *Edit, TFieldRange Range) {
        // Example: with two rails the door width box is hidden, so a width of 0 is not held to
        // Positive there; with one rail it is visible and the range applies.
        return EditToFloat(Edit, FieldInUse(Edit, f) ? Range : TFieldRange::Any);
    };
    p->PerekrytieDverey = size(f->EditPerekrytieDverey, TFieldRange::NonNegative);
    // Positions first and parts after them, as in ComboBoxDoorsCountChange, so that both keep the
    // same length.
    p->DoorPositions()->SetSize(f->ComboBoxDoorsCount->currentData().toInt());
    p->DoorParts()->SetSize(p->DoorPositions()->Size());
    p->PerekrytieEqualsProfileHeight = f->CheckBoxPerekrytie->isChecked();
    p->DoorWidthOneRail = size(f->EditDoorWidth, TFieldRange::Positive);
    p->CutRailsSize = size(f->EditCutRailsSize, TFieldRange::NonNegative);
    p->DoubleRails = f->RadioGroupDoubleRails->ItemIndex() == 1;
    // Set-backs and gaps: a negative one would put the doors or rails out
    // of the niche; the inner plane needs a depth.
    p->X1 = size(f->EditX1, TFieldRange::NonNegative);
    p->X2 = size(f->EditX2, TFieldRange::NonNegative);
    // The one set-back here that may not be 0. The field is enabled with two rails only, so a
    // single-rail design is not held to this range.
    p->X3 = size(f->EditX3, TFieldRange::Positive);
    p->X4 = size(f->EditX4, TFieldRange::NonNegative);
    p->X5 = size(f->EditX5, TFieldRange::NonNegative);
    p->Y1 = size(f->EditY1, TFieldRange::NonNegative);
    p->Y2 = size(f->EditY2, TFieldRange::NonNegative);
    p->DecorativePanel = f->CheckBoxDekor->isChecked();
    p->DecorativePanelInsert = f->RadioGroupDekor->ItemIndex() == 1;
    p->DecorativePanelOffset = size(f->EditDekorOffset, TFieldRange::NonNegative);

    // Saves one group through the same member tables LoadControls reads, so both directions stay
    // in step.
    auto applyGroup = [&](int g) {
        const TFrmRailsParamsSlide::TRollerGroupControls &c = f->RollerGroups[g];
        p->*RollerSetup[g] = c.Setup->isChecked();
        p->*RollerEquals[g] = c.Equals->isChecked();
        p->SetFurn(RollerLeft[g], c.Left->Selected());
        // Kept even when the sides are identical: unticking brings it back.
        p->SetFurn(RollerRight[g], c.Right->Selected());
    };
    p->SetRailTop(f->FrmParamFurnSelectorRailTop->Selected());
    p->RailTopTwo = f->CheckBoxRailTopTwo->isChecked();
    p->RailTopOffset = size(f->EditRailTopOffset, TFieldRange::NonNegative);
    p->RailTopCutSaw = f->CheckBoxCutTopSaw->isChecked();
    applyGroup(rgTopOutside);
    applyGroup(rgTopInside);
    p->SetRailBottom(f->FrmParamFurnSelectorRailBottom->Selected());
    p->RailBottomTwo = f->CheckBoxRailBottomTwo->isChecked();
    p->RailBottomOffset = size(f->EditRailBottomOffset, TFieldRange::NonNegative);
    p->RailBottomCutSaw = f->CheckBoxCutBottomSaw->isChecked();
    applyGroup(rgBottomOutside);
    applyGroup(rgBottomInside);

    p->SetPositioner(f->FrmParamFurnSelectorPositioner->Selected());
    p->PositionerSetup = f->CheckBoxPositioner->isChecked();
    // Index 0 is the top rail, and for the count below the single item, the reverse of the mapping
    // in LoadControls.
    p->PositionerOnTopRail = f->RadioGroupPositionerRail->ItemIndex() == 0;
    p->PositionerOneItem = f->RadioGroupPositionerCount->ItemIndex() == 0;
    p->SetStop(f->FrmParamFurnSelectorStop->Selected());
    p->StopSetup = f->CheckBoxStop->isChecked();
    p->StopOnTopRail = f->RadioGroupStopRail->ItemIndex() == 0;
    p->StopOneItem = f->RadioGroupStopCount->ItemIndex() == 0;
    p->SetDecorativeMaterial(f->FrmMaterialSelectorDecorative->Material());
    p->NameRailTop = f->EditNameRailTop->text();
    p->NameRailBottom = f->EditNameRailBottom->text();
}

// Derives pictures, enabled states and visibility from what the controls hold now, not from the
// stored parameters, so it can run after any click before the page is applied.
void TRailsFrameAdapterSlide::UpdateControls()
{
    TFrmRailsParamsSlide *f = Frame();
    const bool twoRails = f->RadioGroupDoubleRails->ItemIndex() == 1;
    // Either group of a rail gives the same result; the outside one is used as its representative.
    // Both pointers may be null while no rail is chosen.
    const TParamFurnRail *top = f->GroupRail(rgTopOutside);
    const TParamFurnRail *bottom = f->GroupRail(rgBottomOutside);
    TDoorKernel::LoadImageR(f->ImageShablon, KupeImageName(twoRails, top, bottom));
    TDoorKernel::LoadImageR(f->ImageDekor, f->RadioGroupDekor->ItemIndex() == 1
                                               ? QStringLiteral("DecorativePanelInsert")
                                               : QStringLiteral("DecorativePanelAddon"));
    // The handlers below enable fields according to their ticks, so in a locked design they are
    // skipped; running them would unlock parts of the page.
    if (FEnabledDoor) {
        f->CheckBoxDekorClick();
        f->CheckBoxRailTopTwoClick();
        f->CheckBoxRailBottomTwoClick();
        f->EditX3->setEnabled(twoRails);
        // The field is open only for a chosen bottom rail whose Top() is false, the case in which
        // that rail carries the doors. Without a rail it stays disabled.
        f->EditX5->setEnabled(bottom && !bottom->Top());
        // Each call ends in UpdateValids, so it runs several times in a row here; the stored keys
        // keep the selectors from being refilled every time.
        for (int g = 0; g < RollerGroupCount; ++g)
            f->RollerGroupClick(g);
        f->CheckBoxPositionerClick();
        f->CheckBoxStopClick();
        f->CheckBoxPerekrytieClick();
        f->UpdateValids();
    }
    // Exactly one of the two boxes is shown: doors on two rails overlap, while a door on a single
    // rail needs a width. Hidden values keep their text.
    f->GroupBoxPerekitie->setVisible(twoRails);
    f->PanelDoorSize->setVisible(!twoRails);
    // Runs for a locked design too, because it is what passes the lock on to the door frames.
    f->UpdateDoorsPos();
}

void TRailsFrameAdapterSlide::SetEnabledDoor(bool Value)
{
    TFrmRailsParamsSlide *f = Frame();
    // Switches the controls only when the state really changes. Repeating it with true would
    // enable fields that the ticks and rails had disabled.
    if (Value != FEnabledDoor) {
        for (QWidget *tab : {f->TabSheetSetup, f->TabSheetConstruction, f->TabSheetRails})
            EnableControls(tab, Value);
        // The rail pages can still be switched in a locked design.
        f->PageControlRails->setEnabled(true);
        // Enabling the inner tab control comes after TabSheetRails was switched and before its two
        // pages are. In another order the lock would either cover the tabs again or be lifted from
        // the fields on them.
        EnableControls(f->PageControlRails, true);
        for (QWidget *tab :
             {f->TabSheetRailTop, f->TabSheetRailBottom, f->TabSheetKompl, f->TabSheetParts, f->TabSheetName})
            EnableControls(tab, Value);
    }
    // Called last and on every call, since the comparison above needs FEnabledDoor to hold the
    // previous state still.
    TDoorsFrameAdapter::SetEnabledDoor(Value);
}
