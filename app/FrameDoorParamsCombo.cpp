/*
 * Builds the editor page for one kind of door and moves a design between its controls and the
 * parameter object. The frame's constructor creates the widgets page by page, then wires filters
 * and click handlers once they exist. LoadControls fills the widgets from the adapter's copy of
 * the design, and ApplyControls reads them back in the same slot order. Clicks reach the adapter
 * through FAdapter, where UpdateControls decides which controls are usable. Several tables and
 * button ids are tied together by position alone, so their orders must change together.
 */
#include "app/FrameDoorParamsCombo.h"

#include "app/DoorKernel.h"
#include "app/FrameBoxParts.h"
#include "app/FrameParamFastenerSelector.h"
#include "app/FrameParamFurnSelector.h"
#include "app/FrameParamValue.h"
#include "core/ui/ButtonGroups.h"
#include "core/Localization.h"
#include "doors/ParamFurnProfiles.h"
#include "furniture/ParamFasteners.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using TCombo = TDoorParamsCombo;
using F = TParamFurnCustom;

// The assembly buttons in the order of the frame types, with their glyphs
// and hints.
struct TFrameTypeButton
{
    // Object name given to the button; it passes through QLatin1String, so it must stay within
    // Latin-1.
    const char *Name;
    // Picture name handed to TDoorKernel::PictureR when the button is built, and also listed by
    // PictureNames.
    const char *Picture;
    // UTF-8 text, decoded with fromUtf8 because it holds Cyrillic letters and a degree sign.
    // NewGlyphButton uses it both as the tooltip and as the accessible name.
    const char *Hint;
};
// A row's position is the value of the frame type it stands for: it becomes the button's id, which
// ApplyControls casts back to the enum. Row 2, the 45° assembly, is stored as frame type 2. A
// reordered or inserted row must be matched in the enum, in typeButtons of BuildFramePage and in
// FrameTypeButton.
const TFrameTypeButton FrameTypeButtons[] = {
    {"sbFrameFullVert", "ComboFrameFullVert", "Вертикальные профили на всю высоту двери"},
    {"sbFrameFullHoriz", "ComboFrameFullHoriz", "Горизонтальные профили на всю ширину двери"},
    {"sbFrameAngle45", "ComboFrameAngle45", "Профили соединяются под углом 45°"},
    {"sbFrameOnlyVert", "ComboFrameOnlyVert", "Только вертикальные профили"},
    {"sbFrameOnlyHoriz", "ComboFrameOnlyHoriz", "Только горизонтальные профили"},
};
// Picked by index in BuildFramePage: 0 for the mirror button, 1 for the cut button.
const char *const ProfileTypePictures[] = {"ComboProfileForMirror", "ComboCutForDSP"};

constexpr int GlyphButtonSize = 40;
constexpr int NumberEditWidth = 64;

// A number field; Caption names it in the findings of an Apply.
QLineEdit *NewNumberEdit(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    // FieldCaption falls back to this name when no label has the field as its buddy. Most number
    // fields here stand beside labels without a buddy, so without it their findings could not say
    // which field is wrong.
    e->setAccessibleName(Caption);
    e->setFixedWidth(NumberEditWidth);
    return e;
}

QGroupBox *NewGroup(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *g = new QGroupBox(Caption, Parent);
    g->setObjectName(QLatin1String(Name));
    return g;
}

QCheckBox *NewCheck(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *c = new QCheckBox(Caption, Parent);
    c->setObjectName(QLatin1String(Name));
    return c;
}

// Makes a checkable picture button and registers it in Group with the next free id, counting from
// 0. The calling order therefore fixes the ids: the first button of a group gets 0, the second 1.
// The button must still be placed in a layout by the caller.
QToolButton *NewGlyphButton(QWidget *Parent, const char *Name, const char *Picture, const QString &Hint,
                            QButtonGroup *Group)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QLatin1String(Name));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setToolTip(Hint);
    b->setAccessibleName(Hint);
    b->setFixedSize(GlyphButtonSize, GlyphButtonSize);
    const QPixmap glyph = TDoorKernel::PictureR(QLatin1String(Picture));
    b->setIcon(QIcon(glyph));
    // A missing picture gives a null pixmap of size 0 by 0; the fallback keeps a normal icon size
    // for the button.
    b->setIconSize(glyph.isNull() ? QSize(32, 32) : glyph.size());
    // The id is the number of buttons already in the group. Left out, Qt would assign negative
    // ids, and the test for type >= 0 in ApplyControls would never store the chosen frame type.
    Group->addButton(b, Group->buttons().size());
    return b;
}

TFrmParamFurnSelector *NewSelector(QWidget *Parent, const char *Name)
{
    auto *s = new TFrmParamFurnSelector(Parent);
    s->setObjectName(QLatin1String(Name));
    return s;
}

// Unlike the other helpers, this one also adds the new widget to Layout, so the calls in
// BuildNamesPage set the order of the rows.
TFrmParamValue *NewValue(QWidget *Parent, QLayout *Layout, const char *Name, const QString &Caption)
{
    auto *v = new TFrmParamValue(Parent);
    v->setObjectName(QLatin1String(Name));
    v->LabelParam->setText(Caption);
    Layout->addWidget(v);
    return v;
}

// A label naming the field beside it.
QLabel *NewLabel(QWidget *Parent, const QString &Text, QWidget *Buddy = nullptr)
{
    auto *l = new QLabel(Text, Parent);
    // A buddy label takes precedence over the accessible name in FieldCaption. Labels such as
    // "Тонкий <" or the repeated "Свес" are therefore made without one, as they would name the
    // field poorly in an error.
    if (Buddy)
        l->setBuddy(Buddy);
    return l;
}

// Gives null both for a null Furn and for a fitting of another class, so callers test the result
// before asking for its uses.
const TParamFurnProfileEnd *AsEnd(const F *Furn)
{
    return qobject_cast<const TParamFurnProfileEnd *>(Furn);
}

} // namespace

// ---------------------------------------------------------------------------

TFrmDoorParamsCombo::TFrmDoorParamsCombo(QWidget *parent)
    : TFrame(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    outer->addWidget(PageControlMain);
    // Each page scrolls, so that the page fits beside the preview on a small
    // screen; the scroll boxes stay usable in a locked frame.
    const auto addPage = [this](QWidget *&Page, const char *Name, const QString &Caption) {
        auto *scroll = new QScrollArea(PageControlMain);
        scroll->setObjectName(QStringLiteral("ScrollBox") + QLatin1String(Name));
        // Lets the page grow with the scroll area; otherwise it would keep its own size and the
        // stretches in the layouts would have no effect.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        Page = new QWidget(scroll);
        Page->setObjectName(QLatin1String(Name));
        scroll->setWidget(Page);
        PageControlMain->addTab(scroll, Caption);
    };
    addPage(TabSheetFrame, "TabSheetFrame", QStringLiteral("Рамка"));
    addPage(TabSheetAdd, "TabSheetAdd", QStringLiteral("Дополнения"));
    addPage(TabSheetComplect, "TabSheetComplect", QStringLiteral("Комплектующие"));
    addPage(TabSheetNames, "TabSheetNames", QStringLiteral("Наименования"));
    addPage(TabSheetParts, "TabSheetParts", QStringLiteral("Составные части"));
    BuildFramePage();
    BuildAddPage();
    BuildComplectPage();
    BuildNamesPage();
    auto *parts = new QVBoxLayout(TabSheetParts);
    FrmBoxParts = new TFrmBoxParts(TabSheetParts);
    FrmBoxParts->setObjectName(QStringLiteral("FrmBoxParts"));
    parts->addWidget(FrmBoxParts);
    // The selectors on the frame, additions and fittings pages get their captions, filters and
    // handlers here, so a selector added to a Build method needs an entry in SetupSelectors too.
    SetupSelectors();
}

void TFrmDoorParamsCombo::BuildFramePage()
{
    auto *page = new QVBoxLayout(TabSheetFrame);
    auto *top = new QHBoxLayout();
    page->addLayout(top);

    GroupBoxFrameType = NewGroup(TabSheetFrame, "GroupBoxFrameType", QStringLiteral("Как собирать рамку"));
    FrameTypeGroup = new QButtonGroup(GroupBoxFrameType);
    FrameTypeGroup->setExclusive(true);
    auto *typeRow = new QHBoxLayout(GroupBoxFrameType);
    // Addresses of the members that the loop below fills, in the same order as FrameTypeButtons.
    // With a different order a member would point to a button with another type's picture and id,
    // and UpdateControls would enable the wrong fields.
    QToolButton **typeButtons[] = {&sbFrameFullVert, &sbFrameFullHoriz, &sbFrameAngle45, &sbFrameOnlyVert,
                                   &sbFrameOnlyHoriz};
    for (size_t i = 0; i < std::size(FrameTypeButtons); ++i) {
        const TFrameTypeButton &b = FrameTypeButtons[i];
        *typeButtons[i] = NewGlyphButton(GroupBoxFrameType, b.Name, b.Picture, QString::fromUtf8(b.Hint), FrameTypeGroup);
        typeRow->addWidget(*typeButtons[i]);
    }
    typeRow->addStretch(1);
    top->addWidget(GroupBoxFrameType);

    GroupBoxSeparateFrame = NewGroup(TabSheetFrame, "GroupBoxSeparateFrame", QStringLiteral("Граничная толщина материала"));
    auto *sepRow = new QHBoxLayout(GroupBoxSeparateFrame);
    EditSeparateValueFrame = NewNumberEdit(GroupBoxSeparateFrame, "EditSeparateValueFrame",
                                           QStringLiteral("Граничная толщина материала"));
    sepRow->addWidget(NewLabel(GroupBoxSeparateFrame, QStringLiteral("Тонкий <")));
    sepRow->addWidget(EditSeparateValueFrame);
    sepRow->addWidget(NewLabel(GroupBoxSeparateFrame, QStringLiteral("≥")));
    sepRow->addWidget(NewLabel(GroupBoxSeparateFrame, QStringLiteral("Толстый")));
    sepRow->addStretch(1);
    top->addWidget(GroupBoxSeparateFrame);

    GroupBoxZagl = NewGroup(TabSheetFrame, "GroupBoxZagl", QStringLiteral("Заглубления профилей"));
    auto *zagl = new QGridLayout(GroupBoxZagl);
    int depthColumn = 0;
    // Each call fills one grid column, the check box in row 0 and its depth field in row 1, then
    // moves depthColumn on. Caption is the short text beside the box, while Field is the full name
    // that an error shows.
    const auto addDepth = [&](QCheckBox *&Check, QLineEdit *&Edit, const char *CheckName, const char *EditName,
                              const QString &Caption, const QString &Field) {
        Check = NewCheck(GroupBoxZagl, CheckName, Caption);
        Edit = NewNumberEdit(GroupBoxZagl, EditName, Field);
        zagl->addWidget(Check, 0, depthColumn);
        zagl->addWidget(Edit, 1, depthColumn);
        ++depthColumn;
    };
    addDepth(CheckBoxZaglVerh, EditZaglVerh, "CheckBoxZaglVerh", "EditZaglVerh", QStringLiteral("Верхнего"),
             QStringLiteral("Заглубление верхнего профиля"));
    addDepth(CheckBoxZaglSred, EditZaglSred, "CheckBoxZaglSred", "EditZaglSred", QStringLiteral("Среднего"),
             QStringLiteral("Заглубление среднего профиля"));
    addDepth(CheckBoxZaglNiz, EditZaglNiz, "CheckBoxZaglNiz", "EditZaglNiz", QStringLiteral("Нижнего"),
             QStringLiteral("Заглубление нижнего профиля"));
    // After three calls depthColumn is 3, an empty column past the last field. It takes the spare
    // width, so the depth fields stay together on the left.
    zagl->setColumnStretch(depthColumn, 1);
    page->addWidget(GroupBoxZagl);

    CheckBoxEqualsProfiles = NewCheck(TabSheetFrame, "CheckBoxEqualsProfiles",
                                      QStringLiteral("Профили для тонкого и толстого материала одинаковые"));
    page->addWidget(CheckBoxEqualsProfiles);

    // Kept for the stored value; the builders do not read it.
    GroupBoxProfileType = NewGroup(TabSheetFrame, "GroupBoxProfileType",
                                   QStringLiteral("Если вставки ДСП и зеркало, то для вертикальных профилей:"));
    ProfileTypeGroup = new QButtonGroup(GroupBoxProfileType);
    ProfileTypeGroup->setExclusive(true);
    auto *ptRow = new QHBoxLayout(GroupBoxProfileType);
    sbProfileForMirror = NewGlyphButton(GroupBoxProfileType, "sbProfileForMirror", ProfileTypePictures[0],
                                        QStringLiteral("Использовать уплотнитель"), ProfileTypeGroup);
    sbCutForDSP = NewGlyphButton(GroupBoxProfileType, "sbCutForDSP", ProfileTypePictures[1],
                                 QStringLiteral("Фрезеровать вставку"), ProfileTypeGroup);
    ptRow->addWidget(sbProfileForMirror);
    ptRow->addWidget(sbCutForDSP);
    // Hidden but still live: LoadControls presses one of its buttons and ApplyControls reads it
    // back, so the stored choice survives an edit. Removing the group would need another way to
    // carry that value.
    GroupBoxProfileType->setVisible(false);
    page->addWidget(GroupBoxProfileType);

    PageControl1 = new QTabWidget(TabSheetFrame);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheetProfiles = new QWidget(PageControl1);
    TabSheetProfiles->setObjectName(QStringLiteral("TabSheetProfiles"));
    TabSheetMask = new QWidget(PageControl1);
    TabSheetMask->setObjectName(QStringLiteral("TabSheetMask"));
    PageControl1->addTab(TabSheetProfiles, QStringLiteral("Профили"));
    PageControl1->addTab(TabSheetMask, QStringLiteral("Маскировочные профили"));
    page->addWidget(PageControl1, 1);

    auto *profiles = new QVBoxLayout(TabSheetProfiles);
    // Builds one group of three selectors and hands them back through the reference parameters.
    // Names must be ordered vertical, top, bottom, as must the selector arguments.
    const auto addSet = [](QWidget *Page, QVBoxLayout *Layout, QGroupBox *&Group, const char *GroupName,
                           const QString &Caption, TFrmParamFurnSelector *&Vert, TFrmParamFurnSelector *&Top,
                           TFrmParamFurnSelector *&Bottom, const char *const Names[3]) {
        Group = NewGroup(Page, GroupName, Caption);
        auto *l = new QVBoxLayout(Group);
        Vert = NewSelector(Group, Names[0]);
        Top = NewSelector(Group, Names[1]);
        Bottom = NewSelector(Group, Names[2]);
        for (QWidget *w : {static_cast<QWidget *>(Vert), static_cast<QWidget *>(Top), static_cast<QWidget *>(Bottom)})
            l->addWidget(w);
        Layout->addWidget(Group);
    };
    const char *const highNames[3] = {"FrmProfileHighVert", "FrmProfileHighTop", "FrmProfileHighBottom"};
    const char *const lowNames[3] = {"FrmProfileLowVert", "FrmProfileLowTop", "FrmProfileLowBottom"};
    addSet(TabSheetProfiles, profiles, GroupBoxProfilesHigh, "GroupBoxProfilesHigh",
           QStringLiteral("Профили для толстого материала"), FrmProfileHighVert, FrmProfileHighTop,
           FrmProfileHighBottom, highNames);
    addSet(TabSheetProfiles, profiles, GroupBoxProfilesLow, "GroupBoxProfilesLow",
           QStringLiteral("Профили для тонкого материала"), FrmProfileLowVert, FrmProfileLowTop, FrmProfileLowBottom,
           lowNames);
    profiles->addStretch(1);

    // Each masking profile with its overhang beside it.
    auto *masks = new QVBoxLayout(TabSheetMask);
    // Both name tables are indexed by profile slot: first vertical, top and bottom for thick
    // material, then the same three for thin. LoadControls and ApplyControls cast the same index
    // to TProfileSlot, so this order has to agree with that enum.
    static const char *const maskNames[TCombo::psProfileCount] = {
        "FrmMaskHighVert", "FrmMaskHighTop", "FrmMaskHighBottom", "FrmMaskLowVert", "FrmMaskLowTop", "FrmMaskLowBottom"};
    static const char *const overhungNames[TCombo::psProfileCount] = {
        "EditOverhungHighVert", "EditOverhungHighTop", "EditOverhungHighBottom",
        "EditOverhungLowVert",  "EditOverhungLowTop",  "EditOverhungLowBottom"};
    const QString sides[3] = {QStringLiteral("вертикальные"), QStringLiteral("верхний"), QStringLiteral("нижний")};
    for (int set = 0; set < 2; ++set) {
        QGroupBox *&group = set == 0 ? GroupBoxMaskHigh : GroupBoxMaskLow;
        group = NewGroup(TabSheetMask, set == 0 ? "GroupBoxMaskHigh" : "GroupBoxMaskLow",
                         set == 0 ? QStringLiteral("Профили для толстого материала")
                                  : QStringLiteral("Профили для тонкого материала"));
        auto *grid = new QGridLayout(group);
        for (int side = 0; side < 3; ++side) {
            // Maps set and side to one slot number from 0 to 5. The top profile for thin material
            // has set 1 and side 1, giving 1 * 3 + 1 = 4, which is FrmMaskLowTop and
            // EditOverhungLowTop.
            const int slot = set * 3 + side;
            FrmMask[slot] = NewSelector(group, maskNames[slot]);
            // The visible label is the same "Свес" in six rows, so the full caption is composed
            // for error messages. Slot 4 is named "Свес (верхний, тонкий материал)".
            const QString field = QStringLiteral("Свес (%1, %2)")
                                      .arg(sides[side], set == 0 ? QStringLiteral("толстый материал")
                                                                 : QStringLiteral("тонкий материал"));
            EditOverhung[slot] = NewNumberEdit(group, overhungNames[slot], field);
            grid->addWidget(FrmMask[slot], side, 0);
            grid->addWidget(NewLabel(group, QStringLiteral("Свес")), side, 1);
            grid->addWidget(EditOverhung[slot], side, 2);
        }
        grid->setColumnStretch(0, 1);
        masks->addWidget(group);
    }
    masks->addStretch(1);
}

void TFrmDoorParamsCombo::BuildAddPage()
{
    auto *page = new QVBoxLayout(TabSheetAdd);
    GroupBoxSeparateValues = NewGroup(TabSheetAdd, "GroupBoxSeparateValues",
                                      QStringLiteral("Граничные толщины материалов"));
    auto *row = new QHBoxLayout(GroupBoxSeparateValues);
    EditSeparateValueLow = NewNumberEdit(GroupBoxSeparateValues, "EditSeparateValueLow",
                                         QStringLiteral("Граничная толщина тонкого и среднего материала"));
    EditSeparateValueHigh = NewNumberEdit(GroupBoxSeparateValues, "EditSeparateValueHigh",
                                          QStringLiteral("Граничная толщина среднего и толстого материала"));
    row->addWidget(NewLabel(GroupBoxSeparateValues, QStringLiteral("Тонкий <")));
    row->addWidget(EditSeparateValueLow);
    row->addWidget(NewLabel(GroupBoxSeparateValues, QStringLiteral("≤ Средний <")));
    row->addWidget(EditSeparateValueHigh);
    row->addWidget(NewLabel(GroupBoxSeparateValues, QStringLiteral("≤ Толстый")));
    row->addStretch(1);
    page->addWidget(GroupBoxSeparateValues);

    GroupBoxAddProfiles = NewGroup(TabSheetAdd, "GroupBoxAddProfiles",
                                   QStringLiteral("Дополнительные профили (уплотнители)"));
    auto *add = new QVBoxLayout(GroupBoxAddProfiles);
    // Each row pairs an "Устанавливать" box with its selector, and UpdateControls enables the
    // selector from that box. The row's group box is not kept in a member, since nothing later
    // needs to reach it directly.
    const auto addRow = [&](QCheckBox *&Check, TFrmParamFurnSelector *&Sel, const char *GroupName,
                            const char *CheckName, const char *SelName, const QString &Caption) {
        QGroupBox *g = NewGroup(GroupBoxAddProfiles, GroupName, Caption);
        auto *l = new QHBoxLayout(g);
        Check = NewCheck(g, CheckName, QStringLiteral("Устанавливать"));
        Sel = NewSelector(g, SelName);
        l->addWidget(Check);
        l->addWidget(Sel, 1);
        add->addWidget(g);
    };
    addRow(CheckBoxProfilesDSP_Add_Setup, FrmProfileAddHigh, "GroupBoxAddHigh", "CheckBoxProfilesDSP_Add_Setup",
           "FrmProfileAddHigh", QStringLiteral("Для толстого материала"));
    addRow(CheckBoxProfilesMiddleDSP_Add_Setup, FrmProfileAddMiddle, "GroupBoxAddMiddle",
           "CheckBoxProfilesMiddleDSP_Add_Setup", "FrmProfileAddMiddle", QStringLiteral("Для среднего материала"));
    addRow(CheckBoxProfilesMirror_Add_Setup, FrmProfileAddLow, "GroupBoxAddLow", "CheckBoxProfilesMirror_Add_Setup",
           "FrmProfileAddLow", QStringLiteral("Для тонкого материала"));
    // Stored with the design and written back as loaded; the builders place
    // sealing profiles on both.
    CheckBoxAddSetupSide = NewCheck(GroupBoxAddProfiles, "CheckBoxAddSetupSide", QStringLiteral("По краям"));
    CheckBoxAddSetupSplit = NewCheck(GroupBoxAddProfiles, "CheckBoxAddSetupSplit", QStringLiteral("По разделителям"));
    // The two boxes are never added to a layout and only carry values. ApplyControls still reads
    // them, so they must exist and be filled by LoadControls before an Apply.
    CheckBoxAddSetupSide->setVisible(false);
    CheckBoxAddSetupSplit->setVisible(false);
    page->addWidget(GroupBoxAddProfiles);

    GroupBoxSeparator = NewGroup(TabSheetAdd, "GroupBoxSeparator", QStringLiteral("Профиль разделительный"));
    auto *sep = new QVBoxLayout(GroupBoxSeparator);
    FrmProfileSeparator = NewSelector(GroupBoxSeparator, "FrmProfileSeparator");
    sep->addWidget(FrmProfileSeparator);
    page->addWidget(GroupBoxSeparator);
    page->addStretch(1);
}

void TFrmDoorParamsCombo::BuildComplectPage()
{
    auto *page = new QVBoxLayout(TabSheetComplect);

    GroupBoxFrameFast = NewGroup(TabSheetComplect, "GroupBoxFrameFast", QStringLiteral("Крепеж рамки"));
    auto *fast = new QGridLayout(GroupBoxFrameFast);
    CheckBoxFrameFast = NewCheck(GroupBoxFrameFast, "CheckBoxFrameFast", QStringLiteral("Устанавливать"));
    FrmFrameFast = new TFrmParamFastenerSelector(GroupBoxFrameFast);
    FrmFrameFast->setObjectName(QStringLiteral("FrmFrameFast"));
    // The grid has three columns in row 2: radio groups, picture and dimensions. The selector in
    // row 1 spans them all, and the picture's column takes the spare width.
    fast->addWidget(CheckBoxFrameFast, 0, 0, 1, 2);
    fast->addWidget(FrmFrameFast, 1, 0, 1, 3);
    const auto radioGroup = [&](QGroupBox *&Group, QRadioButton *&A, QRadioButton *&B, const char *Name,
                                const QString &Caption, const char *NameA, const QString &TextA, const char *NameB,
                                const QString &TextB) {
        Group = NewGroup(GroupBoxFrameFast, Name, Caption);
        auto *l = new QVBoxLayout(Group);
        A = new QRadioButton(TextA, Group);
        A->setObjectName(QLatin1String(NameA));
        B = new QRadioButton(TextB, Group);
        B->setObjectName(QLatin1String(NameB));
        // Each call makes its own button group, so the count pair and the basing pair are chosen
        // independently. ApplyControls then needs to read only the first button of a pair, because
        // the second is its opposite.
        auto *g = new QButtonGroup(Group);
        g->addButton(A);
        g->addButton(B);
        l->addWidget(A);
        l->addWidget(B);
    };
    radioGroup(RadioGroupFastCount, RadioFastOne, RadioFastTwo, "RadioGroupFastCount",
               QStringLiteral("Количество крепежа"), "RadioFastOne", QStringLiteral("Один"), "RadioFastTwo",
               QStringLiteral("Два"));
    radioGroup(RadioGroupFastBase, RadioFastSymmetr, RadioFastOffset, "RadioGroupFastBase",
               QStringLiteral("Базирование крепежа"), "RadioFastSymmetr", QStringLiteral("Симметрично"),
               "RadioFastOffset", QStringLiteral("Указанием"));
    auto *radios = new QVBoxLayout();
    radios->addWidget(RadioGroupFastCount);
    radios->addWidget(RadioGroupFastBase);
    radios->addStretch(1);
    fast->addLayout(radios, 2, 0);
    ImageFast = new QLabel(GroupBoxFrameFast);
    ImageFast->setObjectName(QStringLiteral("ImageFast"));
    // Reserves room for the picture before UpdateControls loads the first one, so that the layout
    // does not collapse to nothing there.
    ImageFast->setMinimumSize(200, 120);
    fast->addWidget(ImageFast, 2, 1);
    auto *dims = new QGridLayout();
    EditFastL = NewNumberEdit(GroupBoxFrameFast, "EditFastL", QStringLiteral("L"));
    EditFastX = NewNumberEdit(GroupBoxFrameFast, "EditFastX", QStringLiteral("X"));
    // Here the label is the field's buddy, so FieldCaption takes its text, "L", before looking at
    // the accessible name.
    dims->addWidget(NewLabel(GroupBoxFrameFast, QStringLiteral("L"), EditFastL), 0, 0);
    dims->addWidget(EditFastL, 0, 1);
    dims->addWidget(NewLabel(GroupBoxFrameFast, QStringLiteral("X"), EditFastX), 1, 0);
    dims->addWidget(EditFastX, 1, 1);
    dims->setRowStretch(2, 1);
    fast->addLayout(dims, 2, 2);
    fast->setColumnStretch(1, 1);
    page->addWidget(GroupBoxFrameFast);

    GroupBoxAmort = NewGroup(TabSheetComplect, "GroupBoxAmort", QStringLiteral("Амортизационный профиль"));
    auto *amort = new QVBoxLayout(GroupBoxAmort);
    CheckBoxAmortProfileSetup = NewCheck(GroupBoxAmort, "CheckBoxAmortProfileSetup", QStringLiteral("Устанавливать"));
    FrmAmortProfile = NewSelector(GroupBoxAmort, "FrmAmortProfile");
    CheckBoxAmortProfileSetupAlways = NewCheck(GroupBoxAmort, "CheckBoxAmortProfileSetupAlways",
                                               QStringLiteral("Ставить с обеих сторон каждой двери"));
    CheckBoxAmortProfileSetupSide = NewCheck(GroupBoxAmort, "CheckBoxAmortProfileSetupSide",
                                             QStringLiteral("Ставить при соударениях с боковыми перегородками"));
    CheckBoxAmortProfileSetupDoors = NewCheck(GroupBoxAmort, "CheckBoxAmortProfileSetupDoors",
                                              QStringLiteral("Ставить при соударениях дверей между собой"));
    // Nested inside GroupBoxAmort, so that switching the whole profile off with EnableControls on
    // the outer group reaches these boxes as well.
    GroupBoxAmortCalc = NewGroup(GroupBoxAmort, "GroupBoxAmortCalc", QStringLiteral("Учет толщины профиля"));
    auto *calc = new QVBoxLayout(GroupBoxAmortCalc);
    CheckBoxAmortCalcOverlap = NewCheck(GroupBoxAmortCalc, "CheckBoxAmortCalcOverlap",
                                        QStringLiteral("В перекрытии дверей"));
    CheckBoxAmortCalcSection = NewCheck(GroupBoxAmortCalc, "CheckBoxAmortCalcSection",
                                        QStringLiteral("При соударении с боковыми перегородками"));
    CheckBoxAmortCalcKickDoors = NewCheck(GroupBoxAmortCalc, "CheckBoxAmortCalcKickDoors",
                                          QStringLiteral("При соударении между собой"));
    for (QWidget *w : {CheckBoxAmortCalcOverlap, CheckBoxAmortCalcSection, CheckBoxAmortCalcKickDoors})
        calc->addWidget(w);
    // The list mixes check boxes, a selector and a group box. A braced list in a range-based for
    // needs one common element type, hence the casts; the shorter list above holds check boxes
    // only and does without them.
    for (QWidget *w : {static_cast<QWidget *>(CheckBoxAmortProfileSetup), static_cast<QWidget *>(FrmAmortProfile),
                       static_cast<QWidget *>(CheckBoxAmortProfileSetupAlways),
                       static_cast<QWidget *>(CheckBoxAmortProfileSetupSide),
                       static_cast<QWidget *>(CheckBoxAmortProfileSetupDoors),
                       static_cast<QWidget *>(GroupBoxAmortCalc)})
        amort->addWidget(w);
    page->addWidget(GroupBoxAmort);

    GroupBoxDust = NewGroup(TabSheetComplect, "GroupBoxDust", QStringLiteral("Пылезащитный профиль"));
    auto *dust = new QHBoxLayout(GroupBoxDust);
    CheckBoxDustProfileSetup = NewCheck(GroupBoxDust, "CheckBoxDustProfileSetup", QStringLiteral("Устанавливать"));
    FrmDustProfile = NewSelector(GroupBoxDust, "FrmDustProfile");
    dust->addWidget(CheckBoxDustProfileSetup);
    dust->addWidget(FrmDustProfile, 1);
    page->addWidget(GroupBoxDust);
    page->addStretch(1);
}

void TFrmDoorParamsCombo::BuildNamesPage()
{
    auto *page = new QVBoxLayout(TabSheetNames);
    FrmNameVert = NewValue(TabSheetNames, page, "FrmNameVert", QStringLiteral("Вертикальный"));
    FrmNameTop = NewValue(TabSheetNames, page, "FrmNameTop", QStringLiteral("Верхний"));
    FrmNameBottom = NewValue(TabSheetNames, page, "FrmNameBottom", QStringLiteral("Нижний"));
    FrmNameAmort = NewValue(TabSheetNames, page, "FrmNameAmort", QStringLiteral("Амортизационный"));
    FrmNameDust = NewValue(TabSheetNames, page, "FrmNameDust", QStringLiteral("Пылезащитный"));
    FrmNameInsert = NewValue(TabSheetNames, page, "FrmNameInsert", QStringLiteral("Вставки"));
    FrmNameSeparate = NewValue(TabSheetNames, page, "FrmNameSeparate", QStringLiteral("Разделительный"));
    FrmNameCompactor = NewValue(TabSheetNames, page, "FrmNameCompactor", QStringLiteral("Уплотнительный"));
    page->addStretch(1);
}

// Gives each selector its caption, the fitting types it may offer and, where needed, a finer test,
// then connects the option controls. It must run after the widgets are built, and once only, since
// a second run would connect the handlers twice.
void TFrmDoorParamsCombo::SetupSelectors()
{
    const TParamFurnTypes ends{F::pftProfileEnd};
    // Turns a member function such as UseTop into a filter for a selector. The filter rejects a
    // fitting that is not an end profile, because AsEnd then gives null, and otherwise answers
    // with that member. The pointer type is const noexcept, so a member without noexcept will not
    // bind to it.
    const auto end = [](bool (TParamFurnProfileEnd::*Use)() const noexcept) {
        return [Use](F *Furn) {
            const TParamFurnProfileEnd *e = AsEnd(Furn);
            return e && (e->*Use)();
        };
    };
    // Passing nullptr as Valid sets no extra test, and the selector is left with its type filter
    // alone, as for the masking, amortising and dust profiles.
    const auto setup = [](TFrmParamFurnSelector *S, const QString &Caption, const TParamFurnTypes &Filter,
                          TFrmParamFurnSelector::TFrmParamFurnSelectorValidProc Valid) {
        S->LabelParam->setText(Caption);
        S->SetFilter(Filter);
        if (Valid)
            S->SetOnValidProc(std::move(Valid));
    };
    const QString vert = QStringLiteral("Вертикальные");
    const QString topCaption = QStringLiteral("Верхний");
    const QString bottomCaption = QStringLiteral("Нижний");
    const QString profile = QStringLiteral("Профиль");
    for (TFrmParamFurnSelector *s : {FrmProfileHighVert, FrmProfileLowVert})
        setup(s, vert, ends, end(&TParamFurnProfileEnd::UseVertical));
    for (TFrmParamFurnSelector *s : {FrmProfileHighTop, FrmProfileLowTop})
        setup(s, topCaption, ends, end(&TParamFurnProfileEnd::UseTop));
    for (TFrmParamFurnSelector *s : {FrmProfileHighBottom, FrmProfileLowBottom})
        setup(s, bottomCaption, ends, end(&TParamFurnProfileEnd::UseBottom));
    for (TFrmParamFurnSelector *s : {FrmProfileAddHigh, FrmProfileAddMiddle, FrmProfileAddLow})
        setup(s, profile, ends, end(&TParamFurnProfileEnd::UseCompactor));
    // Accepts two sorts of fitting: a separator profile outright, and an end profile only when it
    // serves as neither top nor bottom. An end profile with UseTop true is refused, even if
    // UseBottom is false. Furn's type is read directly, so the test needs a fitting that is not
    // null.
    setup(FrmProfileSeparator, profile, {F::pftProfileEnd, F::pftProfileSeparator}, [](F *Furn) {
        const TParamFurnProfileEnd *e = AsEnd(Furn);
        return Furn->FurnType() == F::pftProfileSeparator || (e && !e->UseTop() && !e->UseBottom());
    });
    setup(FrmAmortProfile, profile, {F::pftProfileAmortized}, nullptr);
    setup(FrmDustProfile, profile, {F::pftProfileDust}, nullptr);
    // Slots 0 and 3 are vertical, 1 and 4 top, 2 and 5 bottom, so slot % 3 picks the caption; slot
    // 5 gives 2, "Нижний".
    const QString maskCaptions[3] = {vert, topCaption, bottomCaption};
    for (int slot = 0; slot < TCombo::psProfileCount; ++slot)
        setup(FrmMask[slot], maskCaptions[slot % 3], {F::pftProfileMask}, nullptr);
    FrmFrameFast->LabelParam->setText(QStringLiteral("Крепеж рамки"));
    FrmFrameFast->SetFastParamFilter({pftScrew, pftMiniFix, pftPin, pftDblMiniFix});

    // Mitred corners take one profile all round: the top and bottom follow
    // the vertical one.
    const auto follow = [this](TFrmParamFurnSelector *Top, TFrmParamFurnSelector *Bottom) {
        return [this, Top, Bottom](F *Furn) {
            if (!sbFrameAngle45->isChecked())
                return;
            Top->SetSelected(Furn);
            Bottom->SetSelected(Furn);
        };
    };
    // Thick and thin sets follow separately: a new vertical profile for thick material leaves the
    // thin set as it is.
    FrmProfileHighVert->OnChangeItem = follow(FrmProfileHighTop, FrmProfileHighBottom);
    FrmProfileLowVert->OnChangeItem = follow(FrmProfileLowTop, FrmProfileLowBottom);

    connect(FrameTypeGroup, &QButtonGroup::buttonClicked, this, &TFrmDoorParamsCombo::UpdateControlsStand);
    // Connected to clicked rather than toggled, because setChecked emits toggled but not clicked.
    // LoadControls can thus fill the boxes one by one without running a handler on a half-filled
    // frame.
    connect(CheckBoxEqualsProfiles, &QCheckBox::clicked, this, &TFrmDoorParamsCombo::UpdateControlsStand);
    for (QRadioButton *r : {RadioFastOne, RadioFastTwo, RadioFastSymmetr, RadioFastOffset})
        connect(r, &QRadioButton::clicked, this, &TFrmDoorParamsCombo::UpdateControlsStand);
    // Pairs each option box with its handler. The three amortising placement boxes have handlers
    // that also change one another; the rest lead straight to UpdateControlsStand. A new option
    // box that controls others needs a row here.
    const std::pair<QCheckBox *, void (TFrmDoorParamsCombo::*)()> clicks[] = {
        {CheckBoxZaglVerh, &TFrmDoorParamsCombo::CheckBoxZaglVerhClick},
        {CheckBoxZaglSred, &TFrmDoorParamsCombo::CheckBoxZaglSredClick},
        {CheckBoxZaglNiz, &TFrmDoorParamsCombo::CheckBoxZaglNizClick},
        {CheckBoxProfilesDSP_Add_Setup, &TFrmDoorParamsCombo::CheckBoxProfilesDSP_Add_SetupClick},
        {CheckBoxProfilesMiddleDSP_Add_Setup, &TFrmDoorParamsCombo::CheckBoxProfilesMiddleDSP_Add_SetupClick},
        {CheckBoxProfilesMirror_Add_Setup, &TFrmDoorParamsCombo::CheckBoxProfilesMirror_Add_SetupClick},
        {CheckBoxFrameFast, &TFrmDoorParamsCombo::CheckBoxFrameFastClick},
        {CheckBoxAmortProfileSetup, &TFrmDoorParamsCombo::CheckBoxAmortProfileSetupClick},
        {CheckBoxAmortProfileSetupAlways, &TFrmDoorParamsCombo::CheckBoxAmortProfileSetupAlwaysClick},
        {CheckBoxAmortProfileSetupSide, &TFrmDoorParamsCombo::CheckBoxAmortProfileSetupSideClick},
        {CheckBoxAmortProfileSetupDoors, &TFrmDoorParamsCombo::CheckBoxAmortProfileSetupDoorsClick},
        {CheckBoxDustProfileSetup, &TFrmDoorParamsCombo::CheckBoxDustProfileSetupClick},
    };
    for (const auto &[box, slot] : clicks)
        connect(box, &QCheckBox::clicked, this, slot);
}

// The reverse of the ids given in BuildFramePage, from a frame type to its button. A value outside
// the five known types, for instance 7 from stored data, gives null instead of reading past the
// array.
QToolButton *TFrmDoorParamsCombo::FrameTypeButton(TCombo::TDoorParamsComboFrameType AType) const
{
    QToolButton *const buttons[] = {sbFrameFullVert, sbFrameFullHoriz, sbFrameAngle45, sbFrameOnlyVert,
                                    sbFrameOnlyHoriz};
    const int i = int(AType);
    return i >= 0 && i < int(std::size(buttons)) ? buttons[i] : nullptr;
}

// Composes the picture name from the two radio choices: one fastener with an offset gives
// "Combo1Offset", two placed symmetrically give "Combo2Symmetr". PictureNames goes through the
// same function, so both use one spelling.
QString TFrmDoorParamsCombo::FastenerPictureName(bool AOne, bool ASymmetric)
{
    return QStringLiteral("Combo%1%2").arg(AOne ? 1 : 2).arg(ASymmetric ? QStringLiteral("Symmetr")
                                                                        : QStringLiteral("Offset"));
}

// Collects the names used by this frame: four fastener pictures from the two flags, then the five
// assembly glyphs and the two profile type glyphs, eleven in total. A picture added to either
// table is included without a change here.
QStringList TFrmDoorParamsCombo::PictureNames()
{
    QStringList names;
    for (bool one : {true, false})
        for (bool symmetric : {true, false})
            names << FastenerPictureName(one, symmetric);
    for (const TFrameTypeButton &b : FrameTypeButtons)
        names << QLatin1String(b.Picture);
    for (const char *p : ProfileTypePictures)
        names << QLatin1String(p);
    return names;
}

// Common end of the option handlers. Without an adapter there is no design to follow, so a click
// then changes only the control itself.
void TFrmDoorParamsCombo::UpdateControlsStand()
{
    if (FAdapter)
        FAdapter->UpdateControls();
}

// Needs no state of its own: Qt toggles the box before it emits clicked, so UpdateControls already
// sees the new choice.
void TFrmDoorParamsCombo::CheckBoxZaglVerhClick()
{
    UpdateControlsStand();
}

void TFrmDoorParamsCombo::CheckBoxZaglSredClick()
{
    UpdateControlsStand();
}

void TFrmDoorParamsCombo::CheckBoxZaglNizClick()
{
    UpdateControlsStand();
}

void TFrmDoorParamsCombo::CheckBoxProfilesDSP_Add_SetupClick()
{
    UpdateControlsStand();
}

void TFrmDoorParamsCombo::CheckBoxProfilesMiddleDSP_Add_SetupClick()
{
    UpdateControlsStand();
}

void TFrmDoorParamsCombo::CheckBoxProfilesMirror_Add_SetupClick()
{
    UpdateControlsStand();
}

void TFrmDoorParamsCombo::CheckBoxFrameFastClick()
{
    UpdateControlsStand();
}

void TFrmDoorParamsCombo::CheckBoxAmortProfileSetupClick()
{
    UpdateControlsStand();
}

// The placement options exclude each other; setChecked does not click, so
// the boxes unchecked here do not react in turn.
void TFrmDoorParamsCombo::CheckBoxAmortProfileSetupAlwaysClick()
{
    // Placing the profile on both sides of each door covers the two narrower choices, so they are
    // cleared. Their earlier state is not remembered: with both on, turning this box on and then
    // off again leaves all three off.
    CheckBoxAmortProfileSetupSide->setChecked(false);
    CheckBoxAmortProfileSetupDoors->setChecked(false);
    if (FAdapter)
        FAdapter->UpdateAmortChecks();
}

void TFrmDoorParamsCombo::CheckBoxAmortProfileSetupSideClick()
{
    // Only the "always" choice is cleared. The side and door choices may both be on, so neither of
    // their handlers touches the other box.
    CheckBoxAmortProfileSetupAlways->setChecked(false);
    if (FAdapter)
        FAdapter->UpdateAmortChecks();
}

void TFrmDoorParamsCombo::CheckBoxAmortProfileSetupDoorsClick()
{
    CheckBoxAmortProfileSetupAlways->setChecked(false);
    if (FAdapter)
        FAdapter->UpdateAmortChecks();
}

void TFrmDoorParamsCombo::CheckBoxDustProfileSetupClick()
{
    UpdateControlsStand();
}

// ---------------------------------------------------------------------------

QString TDoorsFrameAdapterCombo::TabName()
{
    return TranslateText("Рамочные");
}

// Gives the frame its way back to the adapter. From here on, clicks on the option controls reach
// UpdateControls and UpdateAmortChecks.
void TDoorsFrameAdapterCombo::BindFrame()
{
    Frame()->FAdapter = this;
}

// Names the controls that EnableControls must leave alone, whether it is locking, unlocking or
// switching a group off. Because PageControl1 is on the list, SetEnabledDoor has to name its two
// inner pages separately.
bool TDoorsFrameAdapterCombo::IsControlFixed(QWidget *Control) const
{
    const TFrmDoorParamsCombo *f = Frame();
    // The assembly buttons stay usable in a locked frame; the inner pages
    // stay browsable (their contents are locked on their own); a fitting's
    // view button follows its choice.
    if (Control == f->GroupBoxFrameType || Control == f->PageControl1)
        return true;
    // Both conditions are needed: the name picks the view button, and the parent's class limits
    // the exception to buttons sitting directly in a fitting selector.
    return Control->objectName() == QLatin1String("SpeedButtonInfo") &&
           qobject_cast<TFrmParamFurnSelector *>(Control->parentWidget());
}

// Fills the widgets from the adapter's copy. The assembly button is pressed before the profiles
// are selected, since the follow handlers set up in SetupSelectors look at it. What is enabled is
// not decided here but in UpdateControls.
void TDoorsFrameAdapterCombo::LoadControls()
{
    TFrmDoorParamsCombo *f = Frame();
    TCombo *p = Params();
    if (!p) {
        // The parts frame was given a pointer into the design by an earlier load, so it is told to
        // let go when there is no design. The other widgets hold values of their own and are left
        // as they are.
        f->FrmBoxParts->SetParams(nullptr);
        return;
    }
    const TAdvCuttingParams *c = p->CuttingParams();
    // Only the first design shown moves the tabs to their first pages; later loads keep the page
    // the user is on. The flag is cleared at the end of a full load, so a call without a design
    // does not use it up.
    if (FFirstLoadParams) {
        f->PageControlMain->setCurrentIndex(0);
        f->PageControl1->setCurrentIndex(0);
    }
    PressGroupButton(f->FrameTypeGroup, f->FrameTypeButton(p->FrameType));
    // A value that is neither of the two known types presses no button. ApplyControls then finds
    // both unchecked and keeps the stored value.
    PressGroupButton(f->ProfileTypeGroup, p->SetupProfileType == TCombo::sptProfileForMirror ? f->sbProfileForMirror
                                     : p->SetupProfileType == TCombo::sptCutForDSP    ? f->sbCutForDSP
                                                                                      : nullptr);

    FloatToEdit(f->EditSeparateValueLow, c->SeparateValueLow);
    FloatToEdit(f->EditSeparateValueHigh, c->SeparateValueHigh);
    FloatToEdit(f->EditSeparateValueFrame, p->SeparateValueFrame);
    FloatToEdit(f->EditZaglVerh, p->ProfileInsertTop);
    FloatToEdit(f->EditZaglSred, p->ProfileInsertCenter);
    FloatToEdit(f->EditZaglNiz, p->ProfileInsertBottom);
    // Listed in slot order, to match EditOverhung: entry 4 is the thin material's top overhang and
    // goes into EditOverhungLowTop. ApplyControls has the same list as pointers, and the two must
    // stay in step.
    const double overhungs[TCombo::psProfileCount] = {p->Overhung_Mask_High_Vert, p->Overhung_Mask_High_Top,
                                                       p->Overhung_Mask_High_Bottom, p->Overhung_Mask_Low_Vert,
                                                       p->Overhung_Mask_Low_Top, p->Overhung_Mask_Low_Bottom};
    for (int slot = 0; slot < TCombo::psProfileCount; ++slot)
        FloatToEdit(f->EditOverhung[slot], overhungs[slot]);
    FloatToEdit(f->EditFastL, p->FrameFastL);
    FloatToEdit(f->EditFastX, p->FrameFastX);

    // setChecked does not run the click handlers, so the stored flags appear exactly as saved. The
    // rule that the placement options exclude one another is applied on a click, not on loading.
    f->CheckBoxEqualsProfiles->setChecked(p->SetupEqualsProfiles);
    f->CheckBoxZaglVerh->setChecked(p->ProfileInsertTopEnabled);
    f->CheckBoxZaglSred->setChecked(p->ProfileInsertCenterEnabled);
    f->CheckBoxZaglNiz->setChecked(p->ProfileInsertBottomEnabled);
    f->CheckBoxProfilesDSP_Add_Setup->setChecked(c->Profile_High_Setup);
    f->CheckBoxProfilesMiddleDSP_Add_Setup->setChecked(c->Profile_Middle_Setup);
    f->CheckBoxProfilesMirror_Add_Setup->setChecked(c->Profile_Low_Setup);
    f->CheckBoxAddSetupSide->setChecked(c->Profile_Add_Setup_Side);
    f->CheckBoxAddSetupSplit->setChecked(c->Profile_Add_Setup_Split);
    f->CheckBoxFrameFast->setChecked(p->FrameFastSetup);
    (p->FrameFastOne ? f->RadioFastOne : f->RadioFastTwo)->setChecked(true);
    (p->FrameFastBaseSymmetr ? f->RadioFastSymmetr : f->RadioFastOffset)->setChecked(true);
    f->CheckBoxAmortProfileSetup->setChecked(p->AmortProfileSetup);
    f->CheckBoxAmortProfileSetupAlways->setChecked(p->AmortProfileSetupAlways);
    f->CheckBoxAmortProfileSetupSide->setChecked(p->AmortProfileSetupSide);
    f->CheckBoxAmortProfileSetupDoors->setChecked(p->AmortProfileSetupDoors);
    f->CheckBoxAmortCalcOverlap->setChecked(p->AmortProfileCalcOverlap);
    f->CheckBoxAmortCalcSection->setChecked(p->AmortProfileCalcSection);
    f->CheckBoxAmortCalcKickDoors->setChecked(p->AmortProfileCalcKickDoors);
    f->CheckBoxDustProfileSetup->setChecked(p->DustProfileSetup);

    // Each vertical before its top and bottom, which may follow it.
    TFrmParamFurnSelector *const profiles[TCombo::psProfileCount] = {
        f->FrmProfileHighVert, f->FrmProfileHighTop, f->FrmProfileHighBottom,
        f->FrmProfileLowVert,  f->FrmProfileLowTop,  f->FrmProfileLowBottom};
    for (int slot = 0; slot < TCombo::psProfileCount; ++slot) {
        // Slots run vertical, top, bottom within each set. If selecting slot 0 makes slots 1 and 2
        // follow under a 45° assembly, the next two rounds still put the stored top and bottom
        // profiles in place.
        profiles[slot]->SetSelected(p->Profile(TCombo::TProfileSlot(slot)));
        f->FrmMask[slot]->SetSelected(p->ProfileMask(TCombo::TProfileSlot(slot)));
    }
    f->FrmProfileSeparator->SetSelected(c->Profile_Separator());
    f->FrmProfileAddHigh->SetSelected(c->Profile_High());
    f->FrmProfileAddMiddle->SetSelected(c->Profile_Middle());
    f->FrmProfileAddLow->SetSelected(c->Profile_Low());
    f->FrmAmortProfile->SetSelected(p->AmortProfile());
    f->FrmDustProfile->SetSelected(p->DustProfile());
    f->FrmFrameFast->SetParamFast(p->FrameFast());

    f->FrmNameVert->SetValue(p->Name_Profile_Vert);
    f->FrmNameTop->SetValue(p->Name_Profile_Top);
    f->FrmNameBottom->SetValue(p->Name_Profile_Bottom);
    f->FrmNameAmort->SetValue(p->Name_Profile_Amort);
    f->FrmNameDust->SetValue(p->Name_Profile_Dust);
    f->FrmNameInsert->SetValue(c->Name_Panel_Insert);
    f->FrmNameSeparate->SetValue(c->Name_Profile_Separate);
    f->FrmNameCompactor->SetValue(c->Name_Profile_Compactor);
    // The parts frame works on the list inside the adapter's copy, and ApplyControls accordingly
    // has no step for it. The pointer is valid only while that copy lives, so it has to be set
    // again whenever the copy is replaced.
    f->FrmBoxParts->SetParams(&p->Parts);
    FFirstLoadParams = false;
}

// Writes the widgets into the copy, field by field and without stopping at the first bad one, so
// that one Apply reports them together. The base call comes first because it clears ErrorList;
// made later, it would wipe the findings gathered here.
void TDoorsFrameAdapterCombo::ApplyControls(QStringList *ErrorList)
{
    TDoorsFrameAdapter::ApplyControls(ErrorList);
    TFrmDoorParamsCombo *f = Frame();
    TCombo *p = Params();
    if (!p)
        return;
    TAdvCuttingParams *c = p->CuttingParams();
    // checkedId is -1 when no button is pressed, which happens when the loaded frame type had no
    // button; the stored type is then kept. Otherwise the id is the enum value, so a pressed third
    // button has id 2 and stores type 2.
    const int type = f->FrameTypeGroup->checkedId();
    if (type >= 0)
        p->FrameType = TCombo::TDoorParamsComboFrameType(type);
    p->SetupEqualsProfiles = f->CheckBoxEqualsProfiles->isChecked();
    if (f->sbProfileForMirror->isChecked())
        p->SetupProfileType = TCombo::sptProfileForMirror;
    else if (f->sbCutForDSP->isChecked())
        p->SetupProfileType = TCombo::sptCutForDSP;

    // Every field is read, so that each bad one is coloured and named; the
    // insert depths too, checked or not.
    c->SeparateValueLow = EditToFloat(f->EditSeparateValueLow);
    // The result is stored even when the field was flagged: "12,5" stores 12.5, while "abc" stores
    // 0 and adds a finding. After a failed Apply the copy may therefore hold such zeros, and the
    // finding is what tells them from a typed 0.
    c->SeparateValueHigh = EditToFloat(f->EditSeparateValueHigh);
    // No TFieldRange is passed for any field of this frame, so a negative number is taken as
    // typed, within the general size limit.
    p->SeparateValueFrame = EditToFloat(f->EditSeparateValueFrame);
    p->ProfileInsertTop = EditToFloat(f->EditZaglVerh);
    p->ProfileInsertCenter = EditToFloat(f->EditZaglSred);
    p->ProfileInsertBottom = EditToFloat(f->EditZaglNiz);
    // The same slot order as in LoadControls, but holding addresses, so that the loop can write
    // each field into its own member.
    double *const overhungs[TCombo::psProfileCount] = {&p->Overhung_Mask_High_Vert, &p->Overhung_Mask_High_Top,
                                                        &p->Overhung_Mask_High_Bottom, &p->Overhung_Mask_Low_Vert,
                                                        &p->Overhung_Mask_Low_Top, &p->Overhung_Mask_Low_Bottom};
    for (int slot = 0; slot < TCombo::psProfileCount; ++slot)
        *overhungs[slot] = EditToFloat(f->EditOverhung[slot]);
    p->FrameFastL = EditToFloat(f->EditFastL);
    p->FrameFastX = EditToFloat(f->EditFastX);

    TFrmParamFurnSelector *const profiles[TCombo::psProfileCount] = {
        f->FrmProfileHighVert, f->FrmProfileHighTop, f->FrmProfileHighBottom,
        f->FrmProfileLowVert,  f->FrmProfileLowTop,  f->FrmProfileLowBottom};
    // The index is cast to TProfileSlot, so the profile and mask tables must follow that enum.
    // Under a 45° assembly the disabled top and bottom selectors are read like the others.
    for (int slot = 0; slot < TCombo::psProfileCount; ++slot) {
        p->SetProfile(TCombo::TProfileSlot(slot), profiles[slot]->Selected());
        p->SetProfileMask(TCombo::TProfileSlot(slot), f->FrmMask[slot]->Selected());
    }
    c->SetProfile_Separator(f->FrmProfileSeparator->Selected());
    c->SetProfile_High(f->FrmProfileAddHigh->Selected());
    c->SetProfile_Middle(f->FrmProfileAddMiddle->Selected());
    c->SetProfile_Low(f->FrmProfileAddLow->Selected());
    p->SetAmortProfile(f->FrmAmortProfile->Selected());
    p->SetDustProfile(f->FrmDustProfile->Selected());
    p->SetFrameFast(f->FrmFrameFast->ParamFast());
    // The last bad field has the focus; bring it into its page's view.
    if (QWidget *focused = f->focusWidget())
        for (QWidget *w = focused->parentWidget(); w; w = w->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(w))
                scroll->ensureWidgetVisible(focused);

    // The boxes are read whether or not they are enabled. An insert depth greyed out by the
    // assembly type keeps its check mark and its number in the design, and both are back when the
    // user returns to an assembly that uses them.
    p->ProfileInsertTopEnabled = f->CheckBoxZaglVerh->isChecked();
    p->ProfileInsertCenterEnabled = f->CheckBoxZaglSred->isChecked();
    p->ProfileInsertBottomEnabled = f->CheckBoxZaglNiz->isChecked();
    c->Profile_High_Setup = f->CheckBoxProfilesDSP_Add_Setup->isChecked();
    c->Profile_Middle_Setup = f->CheckBoxProfilesMiddleDSP_Add_Setup->isChecked();
    c->Profile_Low_Setup = f->CheckBoxProfilesMirror_Add_Setup->isChecked();
    c->Profile_Add_Setup_Side = f->CheckBoxAddSetupSide->isChecked();
    c->Profile_Add_Setup_Split = f->CheckBoxAddSetupSplit->isChecked();
    p->FrameFastSetup = f->CheckBoxFrameFast->isChecked();
    // One flag stands for each radio pair: true is the first button, and false means the second,
    // since a group with a choice made always has one of them checked.
    p->FrameFastOne = f->RadioFastOne->isChecked();
    p->FrameFastBaseSymmetr = f->RadioFastSymmetr->isChecked();
    p->AmortProfileSetup = f->CheckBoxAmortProfileSetup->isChecked();
    p->AmortProfileSetupAlways = f->CheckBoxAmortProfileSetupAlways->isChecked();
    p->AmortProfileSetupSide = f->CheckBoxAmortProfileSetupSide->isChecked();
    p->AmortProfileSetupDoors = f->CheckBoxAmortProfileSetupDoors->isChecked();
    p->AmortProfileCalcOverlap = f->CheckBoxAmortCalcOverlap->isChecked();
    p->AmortProfileCalcSection = f->CheckBoxAmortCalcSection->isChecked();
    p->AmortProfileCalcKickDoors = f->CheckBoxAmortCalcKickDoors->isChecked();
    p->DustProfileSetup = f->CheckBoxDustProfileSetup->isChecked();

    p->Name_Profile_Vert = f->FrmNameVert->Value();
    p->Name_Profile_Top = f->FrmNameTop->Value();
    p->Name_Profile_Bottom = f->FrmNameBottom->Value();
    p->Name_Profile_Amort = f->FrmNameAmort->Value();
    p->Name_Profile_Dust = f->FrmNameDust->Value();
    c->Name_Panel_Insert = f->FrmNameInsert->Value();
    c->Name_Profile_Separate = f->FrmNameSeparate->Value();
    c->Name_Profile_Compactor = f->FrmNameCompactor->Value();
}

// Derives the usable controls afresh from the options, so it may be called any number of times and
// after any change. Where a whole group is switched with EnableControls, the finer rules for its
// members come afterwards, because the group call overwrites their state.
void TDoorsFrameAdapterCombo::UpdateControls()
{
    TFrmDoorParamsCombo *f = Frame();
    TDoorKernel::LoadImageR(f->ImageFast, TFrmDoorParamsCombo::FastenerPictureName(f->RadioFastOne->isChecked(),
                                                                                   f->RadioFastSymmetr->isChecked()));
    // The picture above follows the radio buttons even in a locked frame, but the rest must stop
    // here: the calls below would otherwise enable controls that SetEnabledDoor has just locked.
    if (!FEnabledDoor)
        return;

    const bool fullVert = f->sbFrameFullVert->isChecked();
    const bool angle45 = f->sbFrameAngle45->isChecked();
    const bool onlyHoriz = f->sbFrameOnlyHoriz->isChecked();
    // The top and bottom depths apply only to vertical profiles of full height, the middle one to
    // every assembly except horizontal profiles only. With 45° corners, for example, just the
    // middle box is usable.
    f->CheckBoxZaglVerh->setEnabled(fullVert);
    f->CheckBoxZaglNiz->setEnabled(fullVert);
    f->CheckBoxZaglSred->setEnabled(!onlyHoriz);
    // A depth field needs its box both checked and enabled. With horizontal profiles only, a
    // middle box that is still checked is disabled, and its field is disabled with it.
    for (const auto &[check, edit] : {std::pair{f->CheckBoxZaglVerh, f->EditZaglVerh},
                                      std::pair{f->CheckBoxZaglSred, f->EditZaglSred},
                                      std::pair{f->CheckBoxZaglNiz, f->EditZaglNiz}})
        edit->setEnabled(check->isChecked() && check->isEnabled());

    // When both thicknesses share one set of profiles, the thin set and the thickness that
    // separates the two have no use.
    const bool equal = f->CheckBoxEqualsProfiles->isChecked();
    EnableControls(f->GroupBoxProfilesLow, !equal);
    EnableControls(f->GroupBoxSeparateFrame, !equal);
    // These four lines must follow the group call above, which would turn the thin set's top and
    // bottom selectors on again. With 45° corners and separate sets, each set is left with its
    // vertical selector; with equal sets, only the thick one is.
    f->FrmProfileHighTop->setEnabled(!angle45);
    f->FrmProfileHighBottom->setEnabled(!angle45);
    f->FrmProfileLowTop->setEnabled(!angle45 && !equal);
    f->FrmProfileLowBottom->setEnabled(!angle45 && !equal);

    f->FrmProfileAddHigh->setEnabled(f->CheckBoxProfilesDSP_Add_Setup->isChecked());
    f->FrmProfileAddMiddle->setEnabled(f->CheckBoxProfilesMiddleDSP_Add_Setup->isChecked());
    f->FrmProfileAddLow->setEnabled(f->CheckBoxProfilesMirror_Add_Setup->isChecked());
    f->FrmDustProfile->setEnabled(f->CheckBoxDustProfileSetup->isChecked());
    const bool amort = f->CheckBoxAmortProfileSetup->isChecked();
    EnableControls(f->GroupBoxAmort, amort);
    // The group call has just switched this box as well. Without this line, clearing it would
    // disable it, and the user could not turn the profile on again.
    f->CheckBoxAmortProfileSetup->setEnabled(true);
    // Skipped when the profile is off, since UpdateAmortChecks does not look at that box and would
    // enable the placement boxes again.
    if (amort)
        UpdateAmortChecks();
    EnableControls(f->GroupBoxFrameFast, f->CheckBoxFrameFast->isChecked());
    // Restored for the same reason as the amortising box: it is the switch for its own group.
    f->CheckBoxFrameFast->setEnabled(true);

    f->EditFastX->setEnabled(f->RadioFastOffset->isChecked());
    f->EditFastL->setEnabled(f->RadioFastTwo->isChecked());
}

// Sets the placement and thickness boxes from the three placement choices. It checks neither the
// lock nor the main amortising box: UpdateControls does so before calling, and the click handlers
// can only start from a box that is enabled.
void TDoorsFrameAdapterCombo::UpdateAmortChecks()
{
    TFrmDoorParamsCombo *f = Frame();
    const bool always = f->CheckBoxAmortProfileSetupAlways->isChecked();
    const bool side = f->CheckBoxAmortProfileSetupSide->isChecked();
    const bool doors = f->CheckBoxAmortProfileSetupDoors->isChecked();
    f->CheckBoxAmortProfileSetupSide->setEnabled(!always);
    f->CheckBoxAmortProfileSetupDoors->setEnabled(!always);
    // Overlap and side collision matter when the profile is placed at the sides, door collision
    // when it is placed between doors. With only the side choice on, the first two boxes are
    // enabled and the third is not; "always" enables all three.
    f->CheckBoxAmortCalcOverlap->setEnabled(side || always);
    f->CheckBoxAmortCalcSection->setEnabled(side || always);
    f->CheckBoxAmortCalcKickDoors->setEnabled(doors || always);
}

void TDoorsFrameAdapterCombo::SetEnabledDoor(bool Value)
{
    // Walks the pages only when the state really changes; at this point FEnabledDoor still holds
    // the previous state, so the comparison has to come before the base call.
    if (Value != FEnabledDoor) {
        TFrmDoorParamsCombo *f = Frame();
        // The two inner pages are listed beside the page that holds them because their page
        // control is exempt in IsControlFixed. The tab widgets and scroll areas are not listed, so
        // a viewed design can still be browsed.
        for (QWidget *page : {f->TabSheetFrame, f->TabSheetProfiles, f->TabSheetMask, f->TabSheetAdd,
                              f->TabSheetComplect, f->TabSheetNames, f->TabSheetParts})
            EnableControls(page, Value);
    }
    TDoorsFrameAdapter::SetEnabledDoor(Value);
}
