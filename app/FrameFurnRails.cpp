/*
 * Implements two editor frames, for rails and for end profiles, whose section is given either by
 * numbers or by a drawn fragment loaded from a file. LoadExtra copies the parameter object into
 * the controls, and WriteExtra copies the radio and check box states back. Between them, rule
 * methods enable or hide boxes according to those controls. A loaded fragment and a chosen groove
 * do not wait for WriteExtra: they go into the object behind FParams at once. Handlers that can
 * run without a matching object test FParams with qobject_cast first, while the load and write
 * methods rely on its type.
 */
#include "app/FrameFurnRails.h"

#include "app/FurnDBKernel.h"
#include "app/FormCutParams.h"
#include "core/CutParameters.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/ui/PaintBoxWMF.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The table is built on the first call and shared by all rail frames after that. Its box names are
// the keys used by Edit() below, so b, h and x must stay as they are.
const TFurnFrameSpec &RailSpec()
{
    static const TFurnFrameSpec spec{&TParamFurnRail::staticMetaObject,
                                     {},
                                     {{"b", "B", TFieldRange::Positive}, {"h", "H", TFieldRange::Positive}, {"x", "X"}},
                                     {},
                                     "RailTop_Top"};
    return spec;
}

// X1 and Y1 must be positive because CheckExtra measures the other section sizes against them.
const TFurnFrameSpec &ProfileEndSpec()
{
    static const TFurnFrameSpec spec{&TParamFurnProfileEnd::staticMetaObject,
                                     {},
                                     {{"X1", nullptr, TFieldRange::Positive},
                                      {"X2"},
                                      {"Y1", nullptr, TFieldRange::Positive},
                                      {"Y2"},
                                      {"T"},
                                      {"Sp"},
                                      {"Hp"},
                                      {"Ha"},
                                      {"Sa"}},
                                     {},
                                     "ProfileEndParamsAll"};
    return spec;
}

// The "Тип профиля" group: the numbers' radio above the frame's boxes, the
// fragment's radio and preview under them.
QGroupBox *SectionGroup(QWidget *Owner, QVBoxLayout *Controls, std::unique_ptr<TFurnSectionControls> &Section,
                        QVBoxLayout *&ParamPlace)
{
    auto *box = new QGroupBox(TranslateText("Тип профиля"), Owner);
    box->setObjectName(QStringLiteral("GroupBoxProfileType"));
    ParamPlace = new QVBoxLayout;
    auto *fragment = new QVBoxLayout;
    // The controls are put into two separate layouts so that the numbers' radio can stand outside
    // the group box while the fragment's part stays within it.
    Section = std::make_unique<TFurnSectionControls>(Owner, ParamPlace, fragment);
    auto *l = new QVBoxLayout(box);
    l->addLayout(fragment);
    // ParamPlace goes to the very top of the column and is also handed back, so that a caller with
    // something else to put first can move it.
    Controls->insertLayout(0, ParamPlace);
    Controls->addWidget(box, 1);
    return box;
}

// These boxes only display values of the chosen groove; WriteExtra does not read them.
QLineEdit *ReadOnlyBox(QWidget *Owner, const QString &Name)
{
    auto *e = new QLineEdit(Owner);
    e->setObjectName(Name);
    e->setReadOnly(true);
    e->setFixedWidth(72);
    return e;
}

} // namespace

// ---------------------------------------------------------------------------

TFrmFurnRails::TFrmFurnRails(QWidget *parent) : TFrmFurnCustom(RailSpec(), parent)
{
    auto *mount = new QGroupBox(TranslateText("Способ крепления"), this);
    mount->setObjectName(QStringLiteral("RadioGroupType"));
    auto *ml = new QHBoxLayout(mount);
    RadioGroupType = new QButtonGroup(mount);
    for (const char *t : {"Сверху", "Снизу"}) {
        auto *r = new QRadioButton(TranslateText(t), mount);
        // The group's size before the button is added serves as its id, so the first button gets 0
        // and the second 1. Loading, writing and PictureName all take 0 to mean the top mounting,
        // so the order of the captions matters.
        RadioGroupType->addButton(r, RadioGroupType->buttons().size());
        ml->addWidget(r);
    }
    // Without a checked button checkedId would be -1, which PictureName and WriteExtra would treat
    // as the bottom mounting.
    RadioGroupType->button(0)->setChecked(true);
    FControls->insertWidget(0, mount);
    QVBoxLayout *paramPlace = nullptr;
    SectionGroup(this, FControls, FSection, paramPlace);
    // The numbers' radio stands over the numbers.
    FControls->removeItem(paramPlace);
    // SectionGroup put this layout at 0 and pushed the mounting group to 1. Taking it out moves
    // the group back to 0, and inserting at 1 gives the order mounting, radio, numbers. The
    // removal only detaches the layout, so it can be used again.
    FControls->insertLayout(1, paramPlace);

    CheckBoxCut = new QCheckBox(TranslateText("Крепление в паз"), this);
    CheckBoxCut->setObjectName(QStringLiteral("CheckBoxCut"));
    FControls->addWidget(CheckBoxCut);
    GroupBoxCut = new QGroupBox(TranslateText("Паз"), this);
    GroupBoxCut->setObjectName(QStringLiteral("GroupBoxCut"));
    auto *cl = new QGridLayout(GroupBoxCut);
    cl->addWidget(new QLabel(TranslateText("Наименование:"), GroupBoxCut), 0, 0);
    LabelCutName = new QLabel(GroupBoxCut);
    LabelCutName->setObjectName(QStringLiteral("LabelCutName"));
    LabelCutName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cl->addWidget(LabelCutName, 0, 1, 1, 3);
    EditCutG = ReadOnlyBox(GroupBoxCut, QStringLiteral("EditCutG"));
    EditCutH = ReadOnlyBox(GroupBoxCut, QStringLiteral("EditCutH"));
    cl->addWidget(new QLabel(QStringLiteral("G"), GroupBoxCut), 1, 0, Qt::AlignRight);
    cl->addWidget(EditCutG, 1, 1);
    cl->addWidget(new QLabel(QStringLiteral("H"), GroupBoxCut), 1, 2, Qt::AlignRight);
    cl->addWidget(EditCutH, 1, 3);
    ButtonBoxCutChoose = new QPushButton(TranslateText("Выбор"), GroupBoxCut);
    ButtonBoxCutChoose->setObjectName(QStringLiteral("ButtonBoxCutChoose"));
    cl->addWidget(ButtonBoxCutChoose, 2, 0, 1, 2, Qt::AlignLeft);
    FControls->addWidget(GroupBoxCut);
    // The box starts unticked, and x is shown only for a rail set in a groove.
    SetRowVisible(Edit(QStringLiteral("x")), false);

    // idClicked and clicked come from the user's clicks, not from setChecked, so LoadExtra has to
    // apply the rules itself.
    connect(RadioGroupType, &QButtonGroup::idClicked, this, [this] { UpdateImage(); });
    connect(FSection->Group, &QButtonGroup::idClicked, this, [this] { ApplySectionRule(); });
    connect(CheckBoxCut, &QCheckBox::clicked, this, [this] {
        UpdateImage();
        ApplyCutRule();
    });
    connect(FSection->BtnSelect, &QToolButton::clicked, this, &TFrmFurnRails::BtnSelectClick);
    connect(FSection->SpeedButtonSave, &QToolButton::clicked, this, &TFrmFurnRails::SpeedButtonSaveClick);
    connect(ButtonBoxCutChoose, &QPushButton::clicked, this, &TFrmFurnRails::ButtonBoxCutChooseClick);
}

// Defined here, where TFurnSectionControls is a complete type, because destroying the unique_ptr
// in FSection needs that.
TFrmFurnRails::~TFrmFurnRails() = default;

QString TFrmFurnRails::PictureName() const
{
    // The class of the rail gives the first part and the radio the second, independently of each
    // other. A TParamFurnRailBottom mounted from below in a groove gives RailBottom_Bottom_Cut.
    // With no object loaded the cast yields null and the name starts with RailTop.
    QString name = qobject_cast<const TParamFurnRailBottom *>(FParams) ? QStringLiteral("RailBottom")
                                                                          : QStringLiteral("RailTop");
    name += RadioGroupType->checkedId() == 0 ? QStringLiteral("_Top") : QStringLiteral("_Bottom");
    if (CheckBoxCut->isChecked())
        name += QStringLiteral("_Cut");
    return name;
}

void TFrmFurnRails::UpdateImage()
{
    // Without a rail the preview is cleared, so the section of the previous one does not stay on
    // screen.
    if (auto *rail = qobject_cast<TParamFurnRail *>(FParams))
        DrawSectionPreview(rail->FragmentStream(), *FSection->Preview);
    else
        FSection->Preview->ClearImage();
    TFrmFurnCustom::UpdateImage();
}

void TFrmFurnRails::ApplySectionRule()
{
    // With a fragment chosen, b and h are locked but stay visible, since they then show the extent
    // of the loaded section.
    const bool numbers = !FSection->FragmentChosen();
    Edit(QStringLiteral("b"))->setEnabled(numbers);
    Edit(QStringLiteral("h"))->setEnabled(numbers);
}

void TFrmFurnRails::ApplyCutRule()
{
    const bool cut = CheckBoxCut->isChecked();
    // The search takes in all descendants, so captions and the choose button are greyed along with
    // the boxes, while the group box itself is left alone.
    for (QWidget *w : GroupBoxCut->findChildren<QWidget *>())
        w->setEnabled(cut);
    SetRowVisible(Edit(QStringLiteral("x")), cut);
}

void TFrmFurnRails::ShowCut()
{
    // G shows the depth of the groove and H its width; the values are read from the rail's own
    // cut, so this must run after any change to it.
    const TCutParams *cut = static_cast<TParamFurnRail *>(FParams)->Cut();
    LabelCutName->setText(cut->FName);
    EditCutG->setText(FloatToStr(cut->FDepth, FormatSettings));
    EditCutH->setText(FloatToStr(cut->FWidth, FormatSettings));
}

void TFrmFurnRails::LoadExtra()
{
    auto *rail = static_cast<TParamFurnRail *>(FParams);
    // Each control is set before the rule that reads it: the section choice before
    // ApplySectionRule, the groove box before ApplyCutRule. Swapped, the boxes would follow the
    // state of the rail shown before.
    RadioGroupType->button(rail->Top() ? 0 : 1)->setChecked(true);
    FSection->SetFragmentChosen(rail->FragmentSelected());
    ApplySectionRule();
    CheckBoxCut->setChecked(rail->CutSetup());
    ApplyCutRule();
    ShowCut();
}

void TFrmFurnRails::WriteExtra()
{
    auto *rail = static_cast<TParamFurnRail *>(FParams);
    // Only the choices are written here. The fragment and the groove are already in the rail, put
    // there when the user picked them.
    rail->SetTop(RadioGroupType->checkedId() == 0);
    rail->SetFragmentSelected(FSection->FragmentChosen());
    rail->SetCutSetup(CheckBoxCut->isChecked());
}

void TFrmFurnRails::EnableControls(bool Enable)
{
    // The rules must not run while the frame is being disabled, since they would switch some boxes
    // on again. On enabling they are run so that boxes locked by the section or groove choice end
    // up locked.
    if (!Enable)
        return;
    ApplySectionRule();
    ApplyCutRule();
}

void TFrmFurnRails::BtnSelectClick()
{
    auto *rail = qobject_cast<TParamFurnRail *>(FParams);
    // The lambda does the actual loading into the rail. If OpenFragment returns false, the boxes
    // and pictures are left as they were.
    if (!rail || !FSection->OpenFragment(this, [rail](const QString &F) { return rail->LoadFragmentFromFile(F); }))
        return;
    // The section's extent, shown as it is loaded.
    Edit(QStringLiteral("b"))->setText(FloatToStr(rail->b(), FormatSettings));
    Edit(QStringLiteral("h"))->setText(FloatToStr(rail->h(), FormatSettings));
    ApplySectionRule();
    UpdateImage();
}

void TFrmFurnRails::SpeedButtonSaveClick()
{
    if (auto *rail = qobject_cast<TParamFurnRail *>(FParams))
        TFurnSectionControls::SaveFragment([rail](const QString &F) { return rail->SaveFragmentToFile(F); });
}

void TFrmFurnRails::ButtonBoxCutChooseClick()
{
    auto *rail = qobject_cast<TParamFurnRail *>(FParams);
    if (!rail || !VtParams)
        return;
    // The groove document is reopened before each choice; if that fails, the error is shown and
    // the rail keeps its present groove.
    TCutEdgeDocument *doc = VtParams->CutEdgeDoc();
    try {
        doc->ReOpen();
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
        return;
    }
    // A null result means nothing was chosen, and the method leaves before saving the document or
    // touching the rail.
    TCutParams *chosen = TFrmCutParams::ChooseCutBox(*doc->Cuts());
    if (!chosen)
        return;
    // A failed save is reported but does not cancel the choice: the groove is still assigned to
    // the rail below.
    try {
        doc->SaveToFile();
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
    }
    // The values go into the rail's own cut object, so the rail does not hold on to a pointer into
    // the document's list.
    rail->Cut()->Assign(*chosen);
    ShowCut();
}

// ---------------------------------------------------------------------------

TFrmFurnProfileEnd::TFrmFurnProfileEnd(QWidget *parent) : TFrmFurnCustom(ProfileEndSpec(), parent)
{
    // SectionGroup needs somewhere to return this layout, but here it already stands at the top
    // and is not moved.
    QVBoxLayout *paramPlace = nullptr;
    SectionGroup(this, FControls, FSection, paramPlace);
    auto *purpose = new QGroupBox(TranslateText("Назначение"), this);
    purpose->setObjectName(QStringLiteral("GroupBoxPurpose"));
    auto *pl = new QVBoxLayout(purpose);
    // The outer lambda may capture by reference because it is used only within the constructor.
    // The inner one outlives it and so captures just this.
    const auto check = [&](const char *Text, const char *Name) {
        auto *c = new QCheckBox(TranslateText(Text), purpose);
        c->setObjectName(QString::fromLatin1(Name));
        pl->addWidget(c);
        connect(c, &QCheckBox::clicked, this, [this] { Refresh(); });
        return c;
    };
    // Ticking any of these four boxes by hand runs Refresh, while setChecked in LoadExtra does
    // not, so a half-loaded state is never applied.
    CheckBoxCompactor = check("Уплотнительный", "CheckBoxCompactor");
    CheckBoxVertical = check("Вертикальный", "CheckBoxVertical");
    CheckBoxTop = check("Верхний", "CheckBoxTop");
    CheckBoxBottom = check("Нижний", "CheckBoxBottom");
    FControls->addWidget(purpose);
    GroupBoxOffset = new QGroupBox(TranslateText("Сдвиг уплотнительного профиля"), this);
    GroupBoxOffset->setObjectName(QStringLiteral("GroupBoxOffset"));
    auto *ol = new QGridLayout(GroupBoxOffset);
    // The sealing profile may be shifted either way.
    AddNumber("CompactorOffset", TranslateText("Сдвиг"), ol, -1, TFieldRange::Any);
    FControls->addWidget(GroupBoxOffset);

    connect(FSection->Group, &QButtonGroup::idClicked, this, [this] { Refresh(); });
    connect(FSection->BtnSelect, &QToolButton::clicked, this, &TFrmFurnProfileEnd::BtnSelectClick);
    connect(FSection->SpeedButtonSave, &QToolButton::clicked, this, &TFrmFurnProfileEnd::SpeedButtonSaveClick);
}

TFrmFurnProfileEnd::~TFrmFurnProfileEnd() = default;

QString TFrmFurnProfileEnd::PictureName() const
{
    // The vertical picture goes with the four extra rows that Refresh shows for the same check
    // box.
    return CheckBoxVertical->isChecked() ? QStringLiteral("ProfileEndParamsVertical")
                                         : QStringLiteral("ProfileEndParamsAll");
}

void TFrmFurnProfileEnd::UpdateImage()
{
    TFrmFurnCustom::UpdateImage();
    if (auto *p = qobject_cast<TParamFurnProfileEnd *>(FParams))
        DrawSectionPreview(p->FragmentStream(), *FSection->Preview);
    else
        FSection->Preview->ClearImage();
}

void TFrmFurnProfileEnd::Refresh()
{
    const bool numbers = !FSection->FragmentChosen();
    // These five sizes describe the section and are locked together when a fragment replaces them.
    // Sp, Sa, Hp and Ha are not part of it and depend only on the vertical box.
    for (const char *n : {"X1", "X2", "Y1", "Y2", "T"})
        Edit(QString::fromLatin1(n))->setEnabled(numbers);
    const bool vertical = CheckBoxVertical->isChecked();
    for (const char *n : {"Sp", "Sa", "Hp", "Ha"})
        SetRowVisible(Edit(QString::fromLatin1(n)), vertical);
    // The sealing box alone does not bring up the offset: with only CheckBoxCompactor ticked the
    // group stays hidden. Any one of top, bottom or vertical shows it. Hiding does not clear the
    // value.
    GroupBoxOffset->setVisible(CheckBoxTop->isChecked() || CheckBoxBottom->isChecked() || vertical);
    // The picture name depends on the vertical box, so the image is redrawn after each change of
    // state.
    UpdateImage();
}

void TFrmFurnProfileEnd::LoadExtra()
{
    auto *p = static_cast<TParamFurnProfileEnd *>(FParams);
    CheckBoxTop->setChecked(p->UseTop());
    CheckBoxBottom->setChecked(p->UseBottom());
    CheckBoxVertical->setChecked(p->UseVertical());
    CheckBoxCompactor->setChecked(p->UseCompactor());
    FSection->SetFragmentChosen(p->FragmentSelected());
    // Called once, after all the controls are set, because it reads the section choice and three
    // of the check boxes together.
    Refresh();
}

bool TFrmFurnProfileEnd::CheckExtra()
{
    // X1 stands for the whole set of section sizes, since Refresh enables and disables the five
    // together. When it is not in use, there is nothing to compare.
    if (!NumberInUse("X1"))
        return true;
    // Equal values pass: with X1 at 20, an X2 of 20 is accepted and 21 is refused.
    if (NumberRead("X2") > NumberRead("X1"))
        return FieldError(Edit(QStringLiteral("X2")),
                          TranslateText("Значение поля \"X2\" не может быть больше значения поля \"X1\"."));
    // With Y1 at 30 and Y2 at 25, a T of 5 just fits, while 6 makes 31 and is refused. The error
    // is put on T, although lowering Y2 or raising Y1 would also cure it.
    if (NumberRead("Y2") + NumberRead("T") > NumberRead("Y1"))
        return FieldError(Edit(QStringLiteral("T")),
                          TranslateText("Сумма значений полей \"Y2\" и \"T\" не может быть больше значения поля \"Y1\"."));
    return true;
}

void TFrmFurnProfileEnd::WriteExtra()
{
    auto *p = static_cast<TParamFurnProfileEnd *>(FParams);
    p->SetUseTop(CheckBoxTop->isChecked());
    p->SetUseBottom(CheckBoxBottom->isChecked());
    p->SetUseVertical(CheckBoxVertical->isChecked());
    p->SetUseCompactor(CheckBoxCompactor->isChecked());
    p->SetFragmentSelected(FSection->FragmentChosen());
}

void TFrmFurnProfileEnd::EnableControls(bool Enable)
{
    // Refresh sets the enabled state of the section boxes, so running it while disabling would
    // unlock them again.
    if (Enable)
        Refresh();
}

void TFrmFurnProfileEnd::BtnSelectClick()
{
    auto *p = qobject_cast<TParamFurnProfileEnd *>(FParams);
    if (!p || !FSection->OpenFragment(this, [p](const QString &F) { return p->LoadFragmentFromFile(F); }))
        return;
    // The box names double as Qt property names of the profile. A name that matched no property
    // would give an invalid value and show as 0 without an error, so both sides must be renamed
    // together.
    for (const char *n : {"X1", "X2", "Y1", "Y2", "T"})
        Edit(QString::fromLatin1(n))->setText(FloatToStr(p->property(n).toDouble(), FormatSettings));
    Refresh();
}

void TFrmFurnProfileEnd::SpeedButtonSaveClick()
{
    // With no profile loaded there is no fragment to save, and the click does nothing.
    if (auto *p = qobject_cast<TParamFurnProfileEnd *>(FParams))
        TFurnSectionControls::SaveFragment([p](const QString &F) { return p->SaveFragmentToFile(F); });
}
