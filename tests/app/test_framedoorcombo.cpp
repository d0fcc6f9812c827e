// The frame door page: its controls, the profiles each selector offers, what
// a design loads and Apply writes back, the enabling rules, the fastener
// pictures and the locked page.
#include "app/DoorKernel.h"
#include "app/FormTalvenors.h"
#include "app/FrameBoxParts.h"
#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsCombo.h"
#include "app/FrameParamFastenerSelector.h"
#include "app/FrameParamFurnSelector.h"
#include "app/FrameParamValue.h"

#include <gtest/gtest.h>

#include "FrameTestSupport.h"
#include "FurnCacheTestSupport.h"
#include "TempSettings.h"

#include "core/VorParamsPaths.h"
#include "doors/DoorsLibrary.h"
#include "doors/ParamFurnCache.h"
#include "doors/ParamFurnFragments.h"
#include "doors/ParamFurnKinds.h"
#include "doors/ParamFurnProfiles.h"
#include "furniture/ParamFastenerKinds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

using F = TParamFurnCustom;
using C = TDoorParamsCombo;
// The entry of a selector that holds no fitting. The offer test expects it first in each list and
// compares whole strings, so it must match the page's text exactly.
const QString NoChoice = QStringLiteral("[Фурнитура не выбрана]");

// One database row for the fixture. The flags go unchanged to SetUseVertical, SetUseTop,
// SetUseBottom and SetUseCompactor, and the expected lists of the offer test follow from them, so
// changing a flag here changes what that test must expect.
struct TEndProfile
{
    // UTF-8 text that becomes the fitting's material, which is also the key InDB and Pick look it
    // up by, so names must stay distinct.
    const char *Name;
    bool Vertical, Top, Bottom, Compactor;
};
// End profiles, each fit for some places of the frame.
const TEndProfile EndProfiles[] = {
    {"Вертикальный В1", true, false, false, false},
    {"Горизонт Г1", false, true, true, false},
    {"Верх Т1", false, true, false, false},
    {"Низ Н1", false, false, true, false},
    {"Уплотнитель У1", false, false, false, true},
    {"Универсальный", true, true, true, false},
};

// Returns the entries in the order the combo box shows them, with the no-choice entry included, so
// a comparison checks the order as well as the contents.
QStringList Texts(const TFrmParamFurnSelector *S)
{
    QStringList out;
    for (int i = 0; i < S->ComboBox->count(); ++i)
        out << S->ComboBox->itemText(i);
    return out;
}

// Picks the entry of that text as the user does.
void Pick(TFrmParamFurnSelector *S, const QString &Text)
{
    // A missing text gives -1. The fatal assertion then leaves only this helper, not the test that
    // called it, so the test runs on with the old choice and may report further failures.
    const int i = S->ComboBox->findText(Text);
    ASSERT_GE(i, 0) << Text.toStdString();
    S->ComboBox->setCurrentIndex(i);
    // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so it is
    // emitted by hand. The index is set first so that a handler reading the current entry finds
    // the new one.
    emit S->ComboBox->activated(i);
}

// With nothing selected the result is an empty string instead of a null dereference, so a
// comparison with a profile name simply fails.
QString Picked(const TFrmParamFurnSelector *S)
{
    return S->Selected() ? S->Selected()->Material() : QString();
}

// Gives each test its own fittings file, an emptied fittings cache and a freshly built door frame.
// Tests load a design through Edit, work the controls through Fr, and call Frame.ApplyDoorParams
// to write the controls back into the object that Edit returned.
class ComboFrameTest : public ::testing::Test
{
protected:
    // Runs once, before the first fixture object is constructed, because the constructor already
    // creates fittings by their kind.
    static void SetUpTestSuite()
    {
        RegisterFrameTestClasses();
        RegisterParamFurnKinds();
        RegisterFragmentFurnKinds();
    }

    // The order matters: empty the cache, point the settings at the temporary folder, write the
    // database there, and only then build the page, so that the page meets this test's fittings.
    ComboFrameTest()
    {
        // The cache is shared by the tests of the process, so it is emptied first. Otherwise
        // fittings left by an earlier test could be found in place of those written below.
        FreeFurnCache();
        const QString dir = Settings.Dir(QStringLiteral("fittings"));
        QDir().mkpath(dir);
        Settings.Params()->Paths()->FAST.SetPath(dir);
        TParamFurnDB db;
        for (const TEndProfile &e : EndProfiles) {
            // AddNew is asked for an end profile, and only that makes this unchecked cast valid.
            // The kind passed and the class named here have to change together.
            auto *p = static_cast<TParamFurnProfileEnd *>(db.AddNew(F::pftProfileEnd));
            p->SetMaterial(QString::fromUtf8(e.Name));
            p->SetUseVertical(e.Vertical);
            p->SetUseTop(e.Top);
            p->SetUseBottom(e.Bottom);
            p->SetUseCompactor(e.Compactor);
        }
        // One fitting of each further kind, so a selector that filters by kind has exactly one to
        // offer. The connector is in none of the expected lists, which shows that unwanted kinds
        // are left out.
        const std::pair<F::TParamFurnType, const char *> others[] = {
            {F::pftProfileSeparator, "Разделитель Р1"}, {F::pftProfileAmortized, "Амортизатор А1"},
            {F::pftProfileDust, "Пыльник П1"},          {F::pftProfileMask, "Маска М1"},
            {F::pftProfileConnector, "Соединитель"},
        };
        for (const auto &[type, name] : others)
            db.AddNew(type)->SetMaterial(QString::fromUtf8(name));
        // The file name is appended with no separator between, so this relies on Path() ending in
        // one. Saving has to come before InitDoors, so that the file exists when the page is
        // built.
        db.SaveToFile(Settings.Params()->Paths()->FAST.Path() + QStringLiteral("Furniture.config"));

        // Builds the adapters that the loop below searches. The combo adapter must be among them,
        // since its frame is taken straight after the loop.
        Frame.InitDoors();
        for (const auto &a : Frame.Adapters())
            if (auto *combo = dynamic_cast<TDoorsFrameAdapterCombo *>(a.get()))
                Adapter = combo;
        // Adapter and Fr are borrowed pointers. Frame holds the adapters, so neither may be
        // deleted here or used after Frame is gone.
        Fr = Adapter->Frame();
    }
    // The destructor body runs before the members are destroyed, so the cache is emptied while
    // Frame and Settings still exist.
    ~ComboFrameTest() override { FreeFurnCache(); }

    // Hands out the cached fitting itself, so callers pass the pointer on and do not delete it. To
    // alter a fitting, take MakeCopy first, as FullDesign does.
    static F *InDB(const QString &Material) { return FurnInCache(Material); }

    // A design with every value away from its default and every fitting set,
    // one of them a profile the database does not hold.
    std::unique_ptr<C> FullDesign()
    {
        auto p = std::make_unique<C>();
        p->SetName(QStringLiteral("Рамка"));
        // An assembly other than ftAngle45 is needed here: with mitred corners the top and bottom
        // take the vertical profile, and the different profiles set below would not survive the
        // page.
        p->FrameType = C::ftOnlyVert;
        // Equal profiles are switched on although the thin places below get other profiles than
        // the thick ones. The round trip therefore also checks that the page keeps the thin
        // choices and does not overwrite them with the thick.
        p->SetupEqualsProfiles = true;
        p->SetupProfileType = C::sptCutForDSP;
        p->ProfileInsertTopEnabled = true;
        p->ProfileInsertTop = 2.5;
        p->ProfileInsertCenterEnabled = true;
        p->ProfileInsertCenter = 1.25;
        p->ProfileInsertBottomEnabled = true;
        p->ProfileInsertBottom = 3;
        // The six overhangs all differ, so two fields crossed on loading or applying show up as an
        // unequal design.
        p->Overhung_Mask_High_Vert = 1.5;
        p->Overhung_Mask_High_Top = 2.5;
        p->Overhung_Mask_High_Bottom = 3.5;
        p->Overhung_Mask_Low_Vert = 4.5;
        p->Overhung_Mask_Low_Top = 5.5;
        p->Overhung_Mask_Low_Bottom = 6.5;
        p->FrameFastSetup = true;
        p->FrameFastOne = true;
        p->FrameFastBaseSymmetr = true;
        p->FrameFastL = 32.5;
        p->FrameFastX = 7.25;
        p->AmortProfileSetup = true;
        p->AmortProfileSetupSide = true;
        p->AmortProfileCalcSection = false;
        p->AmortProfileCalcOverlap = true;
        p->AmortProfileCalcKickDoors = false;
        p->DustProfileSetup = true;
        p->Name_Profile_Vert = QStringLiteral("Профиль вертикальный");
        p->Name_Profile_Top = QStringLiteral("Профиль верхний");
        p->Name_Profile_Bottom = QStringLiteral("Профиль нижний");
        p->Name_Profile_Amort = QStringLiteral("Амортизатор");
        p->Name_Profile_Dust = QStringLiteral("Щетка");
        p->SeparateValueFrame = 7.5;
        // Each string is one part, and the carriage return inside the first does not divide it:
        // the page is expected to list two entries for these two strings.
        p->Parts = {QStringLiteral("Ручка\rH1"), QStringLiteral("Заглушка")};
        TAdvCuttingParams *c = p->CuttingParams();
        c->SeparateValueLow = 4.5;
        c->SeparateValueHigh = 10.25;
        c->Profile_High_Setup = true;
        c->Profile_Middle_Setup = true;
        c->Profile_Add_Setup_Side = false;
        c->Profile_Add_Setup_Split = false;
        c->Name_Panel_Insert = QStringLiteral("Вставка");
        c->Name_Profile_Separate = QStringLiteral("Разделитель");
        c->Name_Profile_Compactor = QStringLiteral("Уплотнитель");

        // Recolouring the copy makes it differ from the database fitting of the same material, so
        // the selector is expected to show it with the mark "[Нет в базе]" before its name.
        std::unique_ptr<F> gone = InDB(QStringLiteral("Универсальный"))->MakeCopy();
        gone->SetColor(0x336699);
        // The copy is destroyed when this function returns, so the design must not be left
        // pointing at it; the setter has to keep a fitting of its own. The same holds for the
        // screw below.
        p->SetProfile(C::psHighVert, gone.get());
        p->SetProfile(C::psHighTop, InDB(QStringLiteral("Верх Т1")));
        p->SetProfile(C::psHighBottom, InDB(QStringLiteral("Низ Н1")));
        p->SetProfile(C::psLowVert, InDB(QStringLiteral("Вертикальный В1")));
        p->SetProfile(C::psLowTop, InDB(QStringLiteral("Горизонт Г1")));
        // The same profile serves the thin top and the thin bottom, which is allowed because it is
        // flagged for both places.
        p->SetProfile(C::psLowBottom, InDB(QStringLiteral("Горизонт Г1")));
        // Walks the slots as integers, so the slot values must run from 0 without gaps up to
        // psProfileCount.
        for (int s = 0; s < C::psProfileCount; ++s)
            p->SetProfileMask(C::TProfileSlot(s), InDB(QStringLiteral("Маска М1")));
        c->SetProfile_Separator(InDB(QStringLiteral("Разделитель Р1")));
        // Only the thick and thin compactors are given. The middle one stays empty although its
        // setup flag is on, and the locked-page test relies on that selector having nothing
        // chosen.
        c->SetProfile_High(InDB(QStringLiteral("Уплотнитель У1")));
        c->SetProfile_Low(InDB(QStringLiteral("Уплотнитель У1")));
        p->SetAmortProfile(InDB(QStringLiteral("Амортизатор А1")));
        p->SetDustProfile(InDB(QStringLiteral("Пыльник П1")));
        TScrewFastener screw;
        screw.SetName(QStringLiteral("Винт 4x16"));
        p->SetFrameFast(&screw);
        return p;
    }

    // Loads the design unlocked and returns the object the page edits, which is what Apply
    // changes; Design is const and serves as the untouched reference. Ask for the object again
    // after each load instead of keeping an older pointer.
    C *Edit(const C *Design)
    {
        Frame.LoadDoorParams(Design, false);
        return Adapter->Params();
    }

    // Members are built in this order and destroyed in reverse, so the temporary settings and the
    // recorded dialogs are in place before Frame exists and outlast it.
    TTempSettings Settings;
    TRecordingDialogs Dialogs;
    TFrmDoorParams Frame;
    TDoorsFrameAdapterCombo *Adapter = nullptr;
    TFrmDoorParamsCombo *Fr = nullptr;
};

// Compares the visible texts with literals, so a caption changed on the page has to be changed
// here as well. The object name is added to the failure message because several controls share a
// caption such as "Устанавливать".
TEST_F(ComboFrameTest, EveryControlCarriesItsCaption)
{
    EXPECT_EQ(Adapter->GetTabName(), QStringLiteral("Рамочные"));
    const QStringList pages{"Рамка", "Дополнения", "Комплектующие", "Наименования", "Составные части"};
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(Fr->PageControlMain->tabText(i), pages[i]);
    EXPECT_EQ(Fr->PageControl1->tabText(0), QStringLiteral("Профили"));
    EXPECT_EQ(Fr->PageControl1->tabText(1), QStringLiteral("Маскировочные профили"));

    // The common base class lets check boxes and radio buttons share one table.
    const std::pair<QAbstractButton *, const char *> buttons[] = {
        {Fr->CheckBoxEqualsProfiles, "Профили для тонкого и толстого материала одинаковые"},
        {Fr->CheckBoxZaglVerh, "Верхнего"},
        {Fr->CheckBoxZaglSred, "Среднего"},
        {Fr->CheckBoxZaglNiz, "Нижнего"},
        {Fr->CheckBoxProfilesDSP_Add_Setup, "Устанавливать"},
        {Fr->CheckBoxProfilesMiddleDSP_Add_Setup, "Устанавливать"},
        {Fr->CheckBoxProfilesMirror_Add_Setup, "Устанавливать"},
        {Fr->CheckBoxFrameFast, "Устанавливать"},
        {Fr->RadioFastOne, "Один"},
        {Fr->RadioFastTwo, "Два"},
        {Fr->RadioFastSymmetr, "Симметрично"},
        {Fr->RadioFastOffset, "Указанием"},
        {Fr->CheckBoxAmortProfileSetup, "Устанавливать"},
        {Fr->CheckBoxAmortProfileSetupAlways, "Ставить с обеих сторон каждой двери"},
        {Fr->CheckBoxAmortProfileSetupSide, "Ставить при соударениях с боковыми перегородками"},
        {Fr->CheckBoxAmortProfileSetupDoors, "Ставить при соударениях дверей между собой"},
        {Fr->CheckBoxAmortCalcOverlap, "В перекрытии дверей"},
        {Fr->CheckBoxAmortCalcSection, "При соударении с боковыми перегородками"},
        {Fr->CheckBoxAmortCalcKickDoors, "При соударении между собой"},
        {Fr->CheckBoxDustProfileSetup, "Устанавливать"},
    };
    for (const auto &[button, text] : buttons)
        EXPECT_EQ(button->text(), QString::fromUtf8(text)) << button->objectName().toStdString();

    const std::pair<QGroupBox *, const char *> groups[] = {
        {Fr->GroupBoxFrameType, "Как собирать рамку"},
        {Fr->GroupBoxProfileType, "Если вставки ДСП и зеркало, то для вертикальных профилей:"},
        {Fr->GroupBoxSeparateFrame, "Граничная толщина материала"},
        {Fr->GroupBoxZagl, "Заглубления профилей"},
        {Fr->GroupBoxProfilesHigh, "Профили для толстого материала"},
        {Fr->GroupBoxProfilesLow, "Профили для тонкого материала"},
        {Fr->GroupBoxSeparateValues, "Граничные толщины материалов"},
        {Fr->GroupBoxAddProfiles, "Дополнительные профили (уплотнители)"},
        {Fr->GroupBoxSeparator, "Профиль разделительный"},
        {Fr->GroupBoxFrameFast, "Крепеж рамки"},
        {Fr->RadioGroupFastCount, "Количество крепежа"},
        {Fr->RadioGroupFastBase, "Базирование крепежа"},
        {Fr->GroupBoxAmort, "Амортизационный профиль"},
        {Fr->GroupBoxAmortCalc, "Учет толщины профиля"},
        {Fr->GroupBoxDust, "Пылезащитный профиль"},
    };
    for (const auto &[group, text] : groups)
        EXPECT_EQ(group->title(), QString::fromUtf8(text)) << group->objectName().toStdString();
    // The window is not shown in this test, so isVisible would be false for every control.
    // isHidden is true for a child only when it was hidden explicitly, which is what is meant
    // here.
    EXPECT_TRUE(Fr->GroupBoxProfileType->isHidden());
    EXPECT_TRUE(Fr->CheckBoxAddSetupSide->isHidden());
    EXPECT_TRUE(Fr->CheckBoxAddSetupSplit->isHidden());
    EXPECT_EQ(Fr->sbProfileForMirror->toolTip(), QStringLiteral("Использовать уплотнитель"));
    EXPECT_EQ(Fr->sbCutForDSP->toolTip(), QStringLiteral("Фрезеровать вставку"));
    // Each string is an object name and a title joined by a colon. The boxes are looked up by
    // object name, so renaming the object breaks the test even if the title stays.
    for (const char *sub : {"GroupBoxAddHigh:Для толстого материала", "GroupBoxAddMiddle:Для среднего материала",
                            "GroupBoxAddLow:Для тонкого материала"}) {
        const QStringList parts = QString::fromUtf8(sub).split(u':');
        auto *g = Fr->findChild<QGroupBox *>(parts[0]);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->title(), parts[1]);
    }

    // The six end profile selectors are all listed, while two of the six masking slots stand for
    // the rest.
    const std::pair<TFrmParamFurnSelector *, const char *> selectors[] = {
        {Fr->FrmProfileHighVert, "Вертикальные"}, {Fr->FrmProfileHighTop, "Верхний"},
        {Fr->FrmProfileHighBottom, "Нижний"},     {Fr->FrmProfileLowVert, "Вертикальные"},
        {Fr->FrmProfileLowTop, "Верхний"},        {Fr->FrmProfileLowBottom, "Нижний"},
        {Fr->FrmMask[C::psHighVert], "Вертикальные"}, {Fr->FrmMask[C::psLowBottom], "Нижний"},
        {Fr->FrmProfileAddHigh, "Профиль"},       {Fr->FrmProfileAddMiddle, "Профиль"},
        {Fr->FrmProfileAddLow, "Профиль"},        {Fr->FrmProfileSeparator, "Профиль"},
        {Fr->FrmAmortProfile, "Профиль"},         {Fr->FrmDustProfile, "Профиль"},
    };
    for (const auto &[s, text] : selectors)
        EXPECT_EQ(s->LabelParam->text(), QString::fromUtf8(text)) << s->objectName().toStdString();
    EXPECT_EQ(Fr->FrmFrameFast->LabelParam->text(), QStringLiteral("Крепеж рамки"));
    for (TParamFastType t : {pftScrew, pftMiniFix, pftPin, pftDblMiniFix})
        EXPECT_TRUE(Fr->FrmFrameFast->FastParamFilter().Contains(t)) << int(t);
    // The hinge stands for the kinds that must not pass. Without this check a filter that lets
    // everything through would satisfy the loop above.
    EXPECT_FALSE(Fr->FrmFrameFast->FastParamFilter().Contains(pftHinge));

    const std::pair<TFrmParamValue *, const char *> names[] = {
        {Fr->FrmNameVert, "Вертикальный"},      {Fr->FrmNameTop, "Верхний"},
        {Fr->FrmNameBottom, "Нижний"},          {Fr->FrmNameAmort, "Амортизационный"},
        {Fr->FrmNameDust, "Пылезащитный"},      {Fr->FrmNameInsert, "Вставки"},
        {Fr->FrmNameSeparate, "Разделительный"}, {Fr->FrmNameCompactor, "Уплотнительный"},
    };
    for (const auto &[v, text] : names)
        EXPECT_EQ(v->LabelParam->text(), QString::fromUtf8(text));
    // Every label of the number fields, "Свес" beside each masking profile.
    QStringList labels;
    // findChildren searches the whole tree, so labels inside nested frames are counted too. That
    // is why "Свес" must be found exactly six times: vertical, top and bottom, each for thick and
    // thin material.
    for (const QLabel *l : Fr->findChildren<QLabel *>())
        labels << l->text();
    for (const char *text : {"Тонкий <", "≥", "Толстый", "L", "X"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(labels.count(QStringLiteral("Свес")), 6);

    // The assembly buttons form one exclusive group, as do the hidden ones.
    EXPECT_TRUE(Fr->FrameTypeGroup->exclusive());
    ASSERT_EQ(Fr->FrameTypeGroup->buttons().size(), 5);
    // Each button's group id must equal its enum value, so an id can stand for a frame type and
    // back. A button outside the group would give -1. The loop needs the five values to be
    // consecutive.
    for (int t = C::ftFullVert; t <= C::ftOnlyHoriz; ++t)
        EXPECT_EQ(Fr->FrameTypeGroup->id(Fr->FrameTypeButton(C::TDoorParamsComboFrameType(t))), t);
    EXPECT_TRUE(Fr->ProfileTypeGroup->exclusive());
    EXPECT_EQ(Fr->ProfileTypeGroup->buttons().size(), 2);
}

TEST_F(ComboFrameTest, EveryPictureThePageLoadsIsThere)
{
    const QStringList names = TFrmDoorParamsCombo::PictureNames();
    // The count is fixed so that a name dropped from the list is noticed; the loop below can only
    // check names that are still in it. Adding a picture means raising this number.
    EXPECT_EQ(names.size(), 11);
    for (const QString &n : names)
        EXPECT_FALSE(TDoorKernel::PictureR(n).isNull()) << n.toStdString();
    for (QToolButton *b : {Fr->sbFrameFullVert, Fr->sbFrameAngle45, Fr->sbCutForDSP})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
}

TEST_F(ComboFrameTest, EachSelectorOffersTheProfilesFitForItsPlace)
{
    // The lists follow from the fixture's flags: "Универсальный" is flagged vertical, top and
    // bottom, so it appears in all three sorts of place, while "Уплотнитель У1" has none of these
    // and appears only for compactors and the separator. The order is by name, not by creation:
    // "Верх Т1" was added after "Горизонт Г1" but comes first.
    const struct
    {
        TFrmParamFurnSelector *Selector;
        QStringList Offered;
    } cases[] = {
        {Fr->FrmProfileHighVert, {"Вертикальный В1", "Универсальный"}},
        {Fr->FrmProfileLowVert, {"Вертикальный В1", "Универсальный"}},
        {Fr->FrmProfileHighTop, {"Верх Т1", "Горизонт Г1", "Универсальный"}},
        {Fr->FrmProfileLowBottom, {"Горизонт Г1", "Низ Н1", "Универсальный"}},
        {Fr->FrmProfileAddMiddle, {"Уплотнитель У1"}},
        // A separating profile, or an end profile for neither top nor bottom.
        {Fr->FrmProfileSeparator, {"Вертикальный В1", "Разделитель Р1", "Уплотнитель У1"}},
        {Fr->FrmAmortProfile, {"Амортизатор А1"}},
        {Fr->FrmDustProfile, {"Пыльник П1"}},
        {Fr->FrmMask[C::psLowTop], {"Маска М1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Selector->objectName().toStdString());
        EXPECT_EQ(Texts(c.Selector), QStringList{NoChoice} + c.Offered);
    }
}

TEST_F(ComboFrameTest, ADesignLoadedAndAppliedStaysTheSame)
{
    // Kept unchanged as the reference. The page works on the object returned by Edit, so after
    // Apply the two can be compared.
    const std::unique_ptr<C> design = FullDesign();
    C *copy = Edit(design.get());
    EXPECT_EQ(Fr->PageControlMain->currentIndex(), 0);
    EXPECT_TRUE(Fr->sbFrameOnlyVert->isChecked());
    EXPECT_TRUE(Fr->sbCutForDSP->isChecked());
    double shown = 0;
    // The field is read back as a number instead of being compared as text, so the check does not
    // depend on which decimal separator the page writes.
    ASSERT_EQ(ReadFieldNumber(Fr->EditSeparateValueFrame->text(), shown), TFieldNumber::Ok);
    EXPECT_EQ(shown, 7.5);
    EXPECT_EQ(Fr->FrmProfileHighVert->ComboBox->currentText(), QStringLiteral("[Нет в базе] Универсальный"));
    EXPECT_EQ(Picked(Fr->FrmProfileLowTop), QStringLiteral("Горизонт Г1"));
    EXPECT_EQ(Fr->FrmFrameFast->ParamFast()->Name(), QStringLiteral("Винт 4x16"));
    EXPECT_EQ(Fr->FrmNameDust->Value(), QStringLiteral("Щетка"));
    EXPECT_EQ(Fr->FrmBoxParts->ListBox->count(), 2);
    EXPECT_TRUE(Fr->RadioFastOne->isChecked());
    EXPECT_TRUE(Fr->RadioFastSymmetr->isChecked());

    QStringList errors;
    ASSERT_TRUE(Frame.ApplyDoorParams(&errors)) << errors.join(u'\n').toStdString();
    // Apply rewrites the object from the controls, so equality means each value made the trip into
    // its control and out again. A value that is lost or lands in the wrong control makes the
    // designs differ.
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(copy, design.get()));

    // The other choice of each pair, and the defaults, apply as well.
    const auto defaults = std::make_unique<C>();
    // Loading over the full design also shows that none of its values linger: whatever a control
    // failed to reset would be applied into the defaults.
    Edit(defaults.get());
    ASSERT_TRUE(Frame.ApplyDoorParams(&errors));
    // The object is fetched again because copy was obtained from the earlier load.
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(Adapter->Params(), defaults.get()));
}

TEST_F(ComboFrameTest, WhatTheUserChangesIsApplied)
{
    const auto design = std::make_unique<C>();
    C *p = Edit(design.get());
    // The mitred assembly is chosen before the thin vertical profile is picked, so the pick below
    // is carried to the thin top and bottom. It also leaves the middle insert depth available for
    // the click further down.
    Fr->sbFrameAngle45->click();
    // This box comes before the radio buttons: they are disabled until fasteners are switched on,
    // and click() on a disabled button does nothing.
    Fr->CheckBoxFrameFast->click();
    Fr->RadioFastTwo->click();
    Fr->RadioFastOffset->click();
    // The decimal comma here and the point in the next field must both be accepted: "40,5" becomes
    // 40.5 and "8.25" becomes 8.25.
    Fr->EditFastL->setText(QStringLiteral("40,5"));
    Fr->EditFastX->setText(QStringLiteral("8.25"));
    // An overhang may be negative, and -2 has to arrive with its sign.
    Fr->EditOverhung[C::psLowTop]->setText(QStringLiteral("-2"));
    Fr->CheckBoxZaglSred->click();
    Fr->EditZaglSred->setText(QStringLiteral("1,5"));
    Pick(Fr->FrmProfileLowVert, QStringLiteral("Универсальный"));
    // The separator also takes an end profile that is for neither top nor bottom, so this checks
    // that such a choice is applied like a real separating profile.
    Pick(Fr->FrmProfileSeparator, QStringLiteral("Вертикальный В1"));
    Pick(Fr->FrmMask[C::psHighBottom], QStringLiteral("Маска М1"));
    Fr->FrmNameInsert->SetValue(QStringLiteral("Зеркало"));
    // This box is hidden on the page, yet its state is still written to the design, as the last
    // check of the test shows.
    Fr->CheckBoxAddSetupSide->setChecked(false);

    QStringList errors;
    ASSERT_TRUE(Frame.ApplyDoorParams(&errors)) << errors.join(u'\n').toStdString();
    EXPECT_EQ(p->FrameType, C::ftAngle45);
    EXPECT_TRUE(p->FrameFastSetup);
    EXPECT_FALSE(p->FrameFastOne);
    EXPECT_FALSE(p->FrameFastBaseSymmetr);
    EXPECT_DOUBLE_EQ(p->FrameFastL, 40.5);
    EXPECT_DOUBLE_EQ(p->FrameFastX, 8.25);
    EXPECT_DOUBLE_EQ(p->Overhung_Mask_Low_Top, -2);
    EXPECT_TRUE(p->ProfileInsertCenterEnabled);
    EXPECT_DOUBLE_EQ(p->ProfileInsertCenter, 1.5);
    // Mitred: the thin top and bottom took the vertical profile.
    for (const auto *profile : {p->Profile_Low_Vert(), p->Profile_Low_Top(), p->Profile_Low_Bottom()}) {
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->Material(), QStringLiteral("Универсальный"));
    }
    // Nothing was picked for the thick vertical, so it stays null: mitring carries a profile
    // within the thick or the thin set, not from one to the other.
    EXPECT_EQ(p->Profile_High_Vert(), nullptr);
    ASSERT_NE(p->CuttingParams()->Profile_Separator(), nullptr);
    EXPECT_EQ(p->CuttingParams()->Profile_Separator()->Material(), QStringLiteral("Вертикальный В1"));
    ASSERT_NE(p->Profile_Mask_High_Bottom(), nullptr);
    EXPECT_EQ(p->CuttingParams()->Name_Panel_Insert, QStringLiteral("Зеркало"));
    EXPECT_FALSE(p->CuttingParams()->Profile_Add_Setup_Side);
}

TEST_F(ComboFrameTest, EveryBadNumberIsNamedColouredAndRefused)
{
    const struct
    {
        // A pointer to a member of the page, so the table can name a field without an object. Null
        // means the field is an overhang and is taken from EditOverhung by Slot.
        QLineEdit *TFrmDoorParamsCombo::*Edit;
        int Slot;   // for the overhangs
        // The field's name as the error message quotes it, which may be longer than its caption on
        // the page.
        const char *Field;
    } cases[] = {
        {&TFrmDoorParamsCombo::EditSeparateValueFrame, -1, "Граничная толщина материала"},
        {&TFrmDoorParamsCombo::EditSeparateValueLow, -1, "Граничная толщина тонкого и среднего материала"},
        {&TFrmDoorParamsCombo::EditSeparateValueHigh, -1, "Граничная толщина среднего и толстого материала"},
        {&TFrmDoorParamsCombo::EditZaglVerh, -1, "Заглубление верхнего профиля"},
        {&TFrmDoorParamsCombo::EditZaglSred, -1, "Заглубление среднего профиля"},
        {&TFrmDoorParamsCombo::EditZaglNiz, -1, "Заглубление нижнего профиля"},
        {&TFrmDoorParamsCombo::EditFastL, -1, "L"},
        {&TFrmDoorParamsCombo::EditFastX, -1, "X"},
        {nullptr, C::psHighVert, "Свес (вертикальные, толстый материал)"},
        {nullptr, C::psHighTop, "Свес (верхний, толстый материал)"},
        {nullptr, C::psHighBottom, "Свес (нижний, толстый материал)"},
        {nullptr, C::psLowVert, "Свес (вертикальные, тонкий материал)"},
        {nullptr, C::psLowTop, "Свес (верхний, тонкий материал)"},
        {nullptr, C::psLowBottom, "Свес (нижний, тонкий материал)"},
    };
    const auto design = std::make_unique<C>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field);
        // Reloading for each row restores all fields, so only the field under test can be wrong.
        Edit(design.get());
        QLineEdit *edit = c.Edit ? Fr->*c.Edit : Fr->EditOverhung[c.Slot];
        // The insert depths are read whether their boxes are checked or not.
        edit->setText(QStringLiteral("12мм"));
        QStringList errors;
        EXPECT_FALSE(Frame.ApplyDoorParams(&errors));
        // The whole list is compared, so exactly one message is allowed, and it must name this
        // field. For the first row it is: Некорректный ввод в поле "Граничная толщина материала".
        EXPECT_EQ(errors, QStringList{QStringLiteral("Некорректный ввод в поле \"%1\".").arg(QString::fromUtf8(c.Field))});
        EXPECT_TRUE(IsInvalidInputMarked(edit));
        // Mended, the field loses its colour.
        edit->setText(QStringLiteral("12"));
        // The colour is cleared by the next Apply, not by typing, so the mark is checked only
        // after this call.
        EXPECT_TRUE(Frame.ApplyDoorParams(&errors));
        EXPECT_FALSE(IsInvalidInputMarked(edit));
    }
}

TEST_F(ComboFrameTest, EnablingFollowsFrameTypeEqualProfilesAndTheBoxes)
{
    const auto design = std::make_unique<C>();
    // The rows follow these rules. The top and bottom depths need ftFullVert, and the middle depth
    // any type but ftOnlyHoriz. The top depth edit needs its box both enabled and checked. The
    // thick top and bottom are off only when mitred, the thin ones when mitred or when profiles
    // are equal, and the thin vertical only when profiles are equal. So ftOnlyVert with equal
    // profiles keeps the thick top but loses the thin one.
    const struct
    {
        C::TDoorParamsComboFrameType Type;
        bool Equal, TopChecked;
        // Expected: "Верхнего"/"Нижнего", "Среднего", the top depth edit,
        // thick top and bottom, thin top and bottom, the thin vertical.
        bool TopBottomDepth, CenterDepth, TopEdit, HighTop, LowTop, LowVert;
    } cases[] = {
        {C::ftFullVert, false, true, true, true, true, true, true, true},
        {C::ftFullVert, false, false, true, true, false, true, true, true},
        {C::ftFullHoriz, false, true, false, true, false, true, true, true},
        {C::ftAngle45, false, true, false, true, false, false, false, true},
        {C::ftOnlyVert, true, true, false, true, false, true, false, false},
        {C::ftOnlyHoriz, false, true, false, false, false, true, true, true},
        {C::ftAngle45, true, false, false, true, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Type << c.Equal << c.TopChecked);
        Edit(design.get());
        Fr->FrameTypeButton(c.Type)->click();
        // A click toggles, so it is made only when the box is not yet in the wanted state.
        if (Fr->CheckBoxEqualsProfiles->isChecked() != c.Equal)
            Fr->CheckBoxEqualsProfiles->click();
        // Most frame types have just disabled this box, and a disabled box ignores click(), so the
        // state is set directly. That sends no clicked signal, hence the handler is called by hand
        // on the next line.
        Fr->CheckBoxZaglVerh->setChecked(c.TopChecked);
        Fr->CheckBoxZaglVerhClick();
        EXPECT_EQ(Fr->CheckBoxZaglVerh->isEnabled(), c.TopBottomDepth);
        EXPECT_EQ(Fr->CheckBoxZaglNiz->isEnabled(), c.TopBottomDepth);
        EXPECT_EQ(Fr->CheckBoxZaglSred->isEnabled(), c.CenterDepth);
        EXPECT_EQ(Fr->EditZaglVerh->isEnabled(), c.TopEdit);
        EXPECT_EQ(Fr->FrmProfileHighTop->isEnabled(), c.HighTop);
        EXPECT_EQ(Fr->FrmProfileHighBottom->isEnabled(), c.HighTop);
        EXPECT_EQ(Fr->FrmProfileLowTop->isEnabled(), c.LowTop);
        EXPECT_EQ(Fr->FrmProfileLowBottom->isEnabled(), c.LowTop);
        EXPECT_EQ(Fr->FrmProfileLowVert->isEnabled(), c.LowVert);
        // The boundary between thin and thick matters only while the two have separate profiles,
        // so its field is off when they are equal.
        EXPECT_EQ(Fr->EditSeparateValueFrame->isEnabled(), !c.Equal);
        EXPECT_TRUE(Fr->FrmProfileHighVert->isEnabled());
    }

    // Each "Устанавливать" governs its own controls, never itself.
    Edit(design.get());
    // Pairs a box with one control it governs. A box appears twice where two sorts of control
    // depend on it.
    const struct
    {
        QCheckBox *Box;
        QWidget *Governed;
    } setups[] = {
        {Fr->CheckBoxProfilesDSP_Add_Setup, Fr->FrmProfileAddHigh},
        {Fr->CheckBoxProfilesMiddleDSP_Add_Setup, Fr->FrmProfileAddMiddle},
        {Fr->CheckBoxProfilesMirror_Add_Setup, Fr->FrmProfileAddLow},
        {Fr->CheckBoxDustProfileSetup, Fr->FrmDustProfile},
        {Fr->CheckBoxAmortProfileSetup, Fr->FrmAmortProfile},
        {Fr->CheckBoxAmortProfileSetup, Fr->CheckBoxAmortProfileSetupAlways},
        {Fr->CheckBoxFrameFast, Fr->FrmFrameFast},
        {Fr->CheckBoxFrameFast, Fr->RadioFastTwo},
    };
    for (const auto &s : setups) {
        SCOPED_TRACE(s.Governed->objectName().toStdString());
        // On is tried before off, so each row leaves its box unchecked for the next row that uses
        // it.
        for (bool on : {true, false}) {
            if (s.Box->isChecked() != on)
                s.Box->click();
            EXPECT_EQ(s.Governed->isEnabled(), on);
            EXPECT_TRUE(s.Box->isEnabled());
        }
    }
}

TEST_F(ComboFrameTest, MitredCornersTakeTheVerticalProfileAllRound)
{
    const auto design = std::make_unique<C>();
    Edit(design.get());
    Fr->sbFrameAngle45->click();
    // Picking the vertical profile must also change the top and bottom selectors. They are
    // disabled at that time, but they still show the copied choice.
    Pick(Fr->FrmProfileHighVert, QStringLiteral("Универсальный"));
    EXPECT_EQ(Picked(Fr->FrmProfileHighTop), QStringLiteral("Универсальный"));
    EXPECT_EQ(Picked(Fr->FrmProfileHighBottom), QStringLiteral("Универсальный"));
    EXPECT_FALSE(Fr->FrmProfileHighTop->isEnabled());
    EXPECT_FALSE(Fr->FrmProfileHighBottom->isEnabled());
    // Other assemblies leave the top and bottom alone.
    Fr->sbFrameFullVert->click();
    Pick(Fr->FrmProfileHighVert, QStringLiteral("Вертикальный В1"));
    // Leaving the mitred assembly neither clears the copied profile nor goes on copying: the
    // vertical is now "Вертикальный В1", while the top keeps what it took before.
    EXPECT_EQ(Picked(Fr->FrmProfileHighTop), QStringLiteral("Универсальный"));
}

TEST_F(ComboFrameTest, CushioningPlacementsExcludeEachOther)
{
    const auto design = std::make_unique<C>();
    C *p = Edit(design.get());
    Fr->CheckBoxAmortProfileSetup->click();
    // Side and door placement may be on together; only placement on both sides excludes them.
    Fr->CheckBoxAmortProfileSetupSide->click();
    Fr->CheckBoxAmortProfileSetupDoors->click();
    EXPECT_TRUE(Fr->CheckBoxAmortCalcOverlap->isEnabled());
    EXPECT_TRUE(Fr->CheckBoxAmortCalcKickDoors->isEnabled());

    // Placement on both sides covers the other two, so it unchecks and disables them, and all
    // three thickness options become available.
    Fr->CheckBoxAmortProfileSetupAlways->click();
    EXPECT_FALSE(Fr->CheckBoxAmortProfileSetupSide->isChecked());
    EXPECT_FALSE(Fr->CheckBoxAmortProfileSetupDoors->isChecked());
    EXPECT_FALSE(Fr->CheckBoxAmortProfileSetupSide->isEnabled());
    EXPECT_FALSE(Fr->CheckBoxAmortProfileSetupDoors->isEnabled());
    for (QCheckBox *calc : {Fr->CheckBoxAmortCalcOverlap, Fr->CheckBoxAmortCalcSection, Fr->CheckBoxAmortCalcKickDoors})
        EXPECT_TRUE(calc->isEnabled());

    Fr->CheckBoxAmortProfileSetupAlways->click();   // off again
    // With only the doors placement on, just the option for doors striking each other remains.
    // Earlier, with side placement as well, the overlap option was available too.
    Fr->CheckBoxAmortProfileSetupDoors->click();
    EXPECT_FALSE(Fr->CheckBoxAmortProfileSetupAlways->isChecked());
    EXPECT_FALSE(Fr->CheckBoxAmortCalcOverlap->isEnabled());
    EXPECT_FALSE(Fr->CheckBoxAmortCalcSection->isEnabled());
    EXPECT_TRUE(Fr->CheckBoxAmortCalcKickDoors->isEnabled());
    // Another placement after "both sides" unchecks it.
    Fr->CheckBoxAmortProfileSetupAlways->click();
    Fr->CheckBoxAmortProfileSetupAlways->click();
    Fr->CheckBoxAmortProfileSetupSide->click();
    // Clicks cannot bring about this state, because "both sides" disables the other placements.
    // setChecked sends no clicked signal, so both boxes are now on, and calling the side handler
    // shows that the latest choice wins.
    Fr->CheckBoxAmortProfileSetupAlways->setChecked(true);
    Fr->CheckBoxAmortProfileSetupSideClick();
    EXPECT_FALSE(Fr->CheckBoxAmortProfileSetupAlways->isChecked());

    QStringList errors;
    ASSERT_TRUE(Frame.ApplyDoorParams(&errors));
    EXPECT_TRUE(p->AmortProfileSetup);
    EXPECT_FALSE(p->AmortProfileSetupAlways);
    EXPECT_TRUE(p->AmortProfileSetupSide);
}

TEST_F(ComboFrameTest, TheFastenerPictureFollowsCountAndPlacement)
{
    const auto design = std::make_unique<C>();
    Edit(design.get());
    // Fasteners have to be on first, or the radio buttons would be disabled and ignore the clicks
    // in the loop.
    Fr->CheckBoxFrameFast->click();
    const struct
    {
        bool One, Symmetric;
        const char *Picture;
    } cases[] = {
        {true, true, "Combo1Symmetr"},
        {true, false, "Combo1Offset"},
        {false, true, "Combo2Symmetr"},
        {false, false, "Combo2Offset"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Picture);
        (c.One ? Fr->RadioFastOne : Fr->RadioFastTwo)->click();
        (c.Symmetric ? Fr->RadioFastSymmetr : Fr->RadioFastOffset)->click();
        // The pixmaps are turned into images because QImage compares pixel by pixel, while QPixmap
        // has no such comparison.
        EXPECT_EQ(Fr->ImageFast->pixmap().toImage(), TDoorKernel::PictureR(QLatin1String(c.Picture)).toImage());
        // "L" for two fasteners, "X" for placing by offset, whatever the setup box.
        EXPECT_EQ(Fr->EditFastL->isEnabled(), !c.One);
        EXPECT_EQ(Fr->EditFastX->isEnabled(), !c.Symmetric);
    }
    // Without fasteners the radio groups are off, yet "L" and "X" still
    // follow them.
    Fr->CheckBoxFrameFast->click();
    // The last row left two fasteners placed by offset, so both "L" and "X" were enabled. They
    // stay so although the radio buttons are switched off with the box.
    EXPECT_FALSE(Fr->RadioFastOne->isEnabled());
    EXPECT_TRUE(Fr->EditFastL->isEnabled());
    EXPECT_TRUE(Fr->EditFastX->isEnabled());
}

TEST_F(ComboFrameTest, ALockedPageShowsButEditsNothing)
{
    const std::unique_ptr<C> design = FullDesign();
    // The second argument loads the design locked, where Edit passes false.
    Frame.LoadDoorParams(design.get(), true);
    EXPECT_FALSE(Frame.EnabledDoor());
    // The casts give the list a single element type, since the controls belong to different
    // classes.
    for (QWidget *w : {static_cast<QWidget *>(Fr->EditSeparateValueFrame), static_cast<QWidget *>(Fr->CheckBoxFrameFast),
                       static_cast<QWidget *>(Fr->FrmProfileLowTop->ComboBox), static_cast<QWidget *>(Fr->FrmBoxParts->ListBox),
                       static_cast<QWidget *>(Fr->FrmNameDust->EditValue), static_cast<QWidget *>(Fr->RadioFastTwo)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The assembly buttons, the inner pages and the views of the chosen
    // fittings (but rod holders, stops and positioners) stay usable.
    EXPECT_TRUE(Fr->sbFrameAngle45->isEnabled());
    // In Qt a widget counts as disabled when any of its parents is. The info button below can
    // therefore be usable only if the lock disables single controls and leaves the pages and
    // selector frames around them enabled.
    EXPECT_TRUE(Fr->PageControl1->isEnabled());
    EXPECT_TRUE(Fr->FrmProfileLowTop->SpeedButtonInfo->isEnabled());
    EXPECT_FALSE(Fr->FrmProfileAddMiddle->SpeedButtonInfo->isEnabled());   // none chosen

    // Pressing an assembly button changes no other control's state.
    const bool center = Fr->CheckBoxZaglSred->isEnabled();
    // The design was loaded as ftOnlyVert. On an unlocked page ftFullVert would enable the top and
    // bottom depth boxes, so the checks below show that the lock holds back the enabling rules.
    Fr->sbFrameFullVert->click();
    EXPECT_EQ(Fr->CheckBoxZaglSred->isEnabled(), center);
    EXPECT_FALSE(Fr->CheckBoxZaglVerh->isEnabled());
    EXPECT_FALSE(Fr->ImageFast->pixmap().isNull());

    // Unlocked, the rules apply again.
    Frame.SetEnabledDoor(true);
    // The assembly button pressed under the lock was kept: ftFullVert is now in force and enables
    // this box, which the loaded ftOnlyVert would not.
    EXPECT_TRUE(Fr->CheckBoxZaglVerh->isEnabled());
    // FullDesign has equal profiles, so the thin vertical may rightly stay disabled here; the
    // second condition allows for that.
    EXPECT_TRUE(Fr->FrmProfileLowVert->ComboBox->isEnabled() || Fr->CheckBoxEqualsProfiles->isChecked());
    // This button stays off because no middle profile is chosen, not because of the lock.
    EXPECT_FALSE(Fr->FrmProfileAddMiddle->SpeedButtonInfo->isEnabled());
}

TEST_F(ComboFrameTest, TheMainWindowAddsAFrameDoorThatSurvivesTheLibrarysFile)
{
    const QString file = Settings.Dir(QStringLiteral("Рамы.qdl"));
    {
        // The first window lives only in this block. It is destroyed before the second one opens
        // the library, so the file alone has to carry the design across.
        TFrmTalvenors w{QStringList()};
        // The second tab is the one for frame doors; the new door gets the type of the current
        // tab, which the cast to the combo adapter below confirms.
        w.TabControlDoorType->setCurrentIndex(1);
        ASSERT_TRUE(w.aAddNew->isEnabled());
        w.aAddNew->trigger();
        ASSERT_TRUE(w.Editing());
        EXPECT_TRUE(w.LabelNoPage->isHidden());
        auto *adapter = dynamic_cast<TDoorsFrameAdapterCombo *>(w.FrameDoorsParams()->ActiveAdapter());
        ASSERT_NE(adapter, nullptr);
        TFrmDoorParamsCombo *f = adapter->Frame();
        f->sbFrameAngle45->click();
        Pick(f->FrmProfileHighVert, QStringLiteral("Универсальный"));
        f->EditFastL->setText(QStringLiteral("12,5"));
        f->FrmNameVert->SetValue(QStringLiteral("Стойка"));
        w.EditDoorName->setText(QStringLiteral("Рама 1"));
        w.aEditSave->trigger();
        ASSERT_FALSE(w.Editing());
        // The library is written only after editing has been saved and closed, so the file holds
        // the applied values.
        w.DoorLibrary()->SaveToFile(file);
    }
    TFrmTalvenors w{QStringList()};
    ASSERT_TRUE(w.LoadLibrary(file));
    w.TabControlDoorType->setCurrentIndex(1);
    // qobject_cast gives null if the loaded door is of another class, so the assertion below also
    // checks that the file kept the door's type.
    const auto *p = qobject_cast<const C *>(w.ActiveParams());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name(), QStringLiteral("Рама 1"));
    EXPECT_EQ(p->FrameType, C::ftAngle45);
    // Only the vertical profile was picked, so a bottom profile here shows that the one copied by
    // the mitred assembly was stored in the design and not merely displayed.
    ASSERT_NE(p->Profile_High_Bottom(), nullptr);
    EXPECT_EQ(p->Profile_High_Bottom()->Material(), QStringLiteral("Универсальный"));
    // An exact comparison is fine because 12.5 has an exact binary form; the text typed was "12,5"
    // with a comma.
    EXPECT_EQ(p->FrameFastL, 12.5);
    EXPECT_EQ(p->Name_Profile_Vert, QStringLiteral("Стойка"));
    // Shown on its page, locked until edited.
    auto *adapter = dynamic_cast<TDoorsFrameAdapterCombo *>(w.FrameDoorsParams()->ActiveAdapter());
    ASSERT_NE(adapter, nullptr);
    // Opening a library only displays the door, and the page stays locked until the edit action,
    // checked at the end, is used.
    EXPECT_FALSE(adapter->EnabledDoor());
    EXPECT_EQ(Picked(adapter->Frame()->FrmProfileHighTop), QStringLiteral("Универсальный"));
    EXPECT_TRUE(w.aEdit->isEnabled());
}

} // namespace
