// The 3D model window imports a legacy furniture sheet through the model
// tools' converter, installed the way the program installs it.
#include "Child3DHarness.h"

#include "tools/EstimateDataHelper.h"
#include "tools/VortaToFurn.h"

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/gprdatSmeta.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Model3D.h"

#include <gtest/gtest.h>

namespace {

// The converter factory is a static setting of the window class, so it outlives any one window.
// Each test therefore installs it in SetUp and removes it in TearDown, and a test may replace it
// in between without affecting the next.
struct LDWImport : ::testing::Test, TChild3DFixture
{
    std::unique_ptr<TOblOkn> UserSheet;

    static void SetUpTestSuite()
    {
        RegisterFurnitureClasses();
        RegisterLegacyPanelModel();
    }
    void SetUp() override
    {
        TCustomChild3D::SetLDWImporterFactory(&CreateLDWImporter);
        UserSheet = std::make_unique<TOblOkn>(QStringLiteral("user"), 1.0);
        // Drawing is switched off only while the sheet is activated; the scope object puts the old
        // value back when SetUp returns.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        UserSheet->Activate();
    }
    void TearDown() override
    {
        TCustomChild3D::SetLDWImporterFactory(nullptr);
        UserSheet.reset();
    }
};

TEST_F(LDWImport, ASheetBecomesAModelWithItsFrameTextsAndEstimate)
{
    // The sheet as the window has it after reading a file (panels of the
    // legacy model have no writer of their own here).
    TOblOkn sheet(QString(), 1.0);
    {
        // The inner block ends the scope early, so the sheet is filled with the drawing switch
        // back at its former value.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        sheet.Activate();
    }
    // These three texts come out as the article's name, code and order name.
    sheet.SaveNameIzdelie = QStringLiteral("Тумба");
    sheet.SaveKodIsdelie = QStringLiteral("Т-1");
    sheet.SaveNameZakaz = QStringLiteral("Заказ 7");
    // The three sizes become the size of the model's limits object, which is expected at index 0,
    // ahead of the panel.
    sheet.GabX = 600;
    sheet.GabY = 720;
    sheet.GabZ = 450;
    sheet.EsRamka = true;
    auto m = std::make_unique<TBlockM>(3, TPColor{0x00FF00, false});
    m->X = 600;
    m->Y = 720;
    m->Z = 16;
    m->NomerPanel = 1;
    // This becomes the name of the imported panel.
    m->imjpaneli = QStringLiteral("Фасад");
    m->ParamM.AddNew(QStringLiteral("ЛДСП"), "L16", 16, 0, 1);
    m->MakeRectKontur(0, true);
    // The sheet takes the panel over, so m is null from here on.
    sheet.Items(1)->Items(1)->Add(std::move(m));
    auto smeta = std::make_unique<TSmeta>();
    // The quantity ordered is expected in the article's OrderCount element of the estimate data.
    smeta->KolZak = 3;
    smeta->ImjIzd = QStringLiteral("Тумба");
    sheet.Items(0)->Items(1)->Add(std::move(smeta));
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        // The user's sheet is made active again, so the sheet being imported is not the active one
        // when the import starts.
        UserSheet->Activate();
    }
    // A failed import explains itself through message boxes, so their texts are printed with the
    // failure.
    ASSERT_TRUE(Window->ImportFromObl(sheet)) << Boxes.Texts.join('\n').toStdString();
    EXPECT_TRUE(Boxes.Texts.isEmpty()) << Boxes.Texts.join('\n').toStdString();
    EXPECT_EQ(Window->Article()->Name(), QStringLiteral("Тумба"));
    EXPECT_EQ(Window->Article()->Code(), QStringLiteral("Т-1"));
    EXPECT_EQ(Window->Article()->OrderName(), QStringLiteral("Заказ 7"));
    TModel3D *model = Window->Model();
    // Asserted, not just expected, because objects 0 and 1 are read next.
    ASSERT_EQ(model->Count(), 2);
    auto *limits = dynamic_cast<TModelLimits *>(model->GetObjectByIndex(0));
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->LimitSize(), TVector3d(600, 720, 450));
    auto *panel = dynamic_cast<TFurnPanel *>(model->GetObjectByIndex(1));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Name(), QStringLiteral("Фасад"));
    // The sheet's estimate is the model's estimate data.
    TEstimateDataHelper h(false);
    h.LoadFromString(Window->EstimateData());
    // This count is separate from the article's: it is 1 while the article element holds the
    // sheet's quantity of 3.
    EXPECT_EQ(h.OrderCount(), 1);
    EXPECT_TRUE(Window->EstimateData().startsWith("<Estimate><Article><OrderCount>3</OrderCount>"));
    // The drafting draw switch is as it was.
    EXPECT_FALSE(DraftState().DrawOff);
}

TEST_F(LDWImport, WithoutAConverterTheWindowSaysSo)
{
    // Undoes what SetUp installed for this test.
    TCustomChild3D::SetLDWImporterFactory(nullptr);
    TOblOkn sheet(QString(), 1.0);
    // The sheet holds a panel, so the refusal cannot be put down to an empty sheet.
    sheet.Items(1)->Items(1)->Insert(0, std::make_unique<TBlockM>(1, TPColor{5, true}));
    EXPECT_FALSE(Window->ImportFromObl(sheet));
    // Exactly one message is expected, and the assert guards the access to the first text.
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_TRUE(Boxes.Texts[0].contains(QStringLiteral("Импорт модели из чертежа недоступен")));
}

} // namespace
