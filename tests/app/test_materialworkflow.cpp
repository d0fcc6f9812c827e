// A panel design dressed through the real choosers over the materials base,
// as a user does it in the main window: sheet material, bands edge by edge
// and then one for all, a part; applied, saved in a door library, opened
// again and compared.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "../coreui/DialogDriver.h"

#include "app/AppProviders.h"
#include "app/FormMaterialChooser.h"
#include "app/FormTalvenors.h"
#include "app/FrameBoxParts.h"
#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsPanels.h"
#include "app/InitDX.h"
#include "app/MaterialChoosers.h"
#include "core/CutParameters.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/VorParamsSections.h"
#include "doors/DoorsDoorPanels.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace {

using Row = TGridRow;

// The thickness of every sheet the preview was asked to build.
class TThicknessPreview : public IFormPreviewDoor
{
public:
    explicit TThicknessPreview(std::vector<double> *Built) : FBuilt(Built) {}
    QWidget *Window() override { return &FWindow; }
    // The cast gives null for a null pointer as well as for a design of another kind, and both are
    // recorded as -1. No sheet here has that thickness, so a wrong design stands out in the
    // compared list.
    void UpdateDoor(const TDrParamsCustom *Params, TDoorsLibrary *) override
    {
        const auto *panels = dynamic_cast<const TDoorParamsPanels *>(Params);
        FBuilt->push_back(panels ? panels->Material()->Thickness() : -1);
    }
    void SaveToRoot(TXBSNode *) override {}

private:
    QWidget FWindow;
    // Points at the fixture's Built and is not owned. The record lives outside the preview, so the
    // test can read it whatever happens to the preview and its window.
    std::vector<double> *FBuilt;
};

class MaterialWorkflowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }

    MaterialWorkflowTest()
    {
        // The user's own entries, with articles, beside the seeded ones.
        TMaterialBase base;
        base.Seed();
        base.Sheets.push_back({QStringLiteral("ДСП дуб"), QStringLiteral("D-18"), 18, skSheet, 0, 0xB08050, QString()});
        auto band = std::make_shared<TTempButtMaterial>(QStringLiteral("Кромка дуб\rKD-2"));
        band->SetThickness(2);
        band->SetClipPanel(bcmClip);
        band->SetAllowance(1);
        base.Bands.push_back(band);
        base.SaveToFile(MaterialBaseFile());
        TDoorFrameServices::SetMaterials(&Choosers);
        TDoorFrameServices::SetButts(&ProgramButtConverter());
        TAppProviders::SetPreviewFactory(
            [this](TXBSNode *, QWidget *) { return std::make_unique<TThicknessPreview>(&Built); });
        // The window comes last, once the materials file is written and the choosers, the band
        // converter and the preview factory are registered.
        Open({});
    }
    ~MaterialWorkflowTest() override
    {
        // The window goes first, while the services and the factory it was built with are still
        // registered. Left to the member destructors, it would go only after this body had already
        // cleared them.
        W.reset();
        TAppProviders::SetPreviewFactory(nullptr);
        TDoorFrameServices::SetMaterials(nullptr);
        TDoorFrameServices::SetButts(nullptr);
    }

    void Open(const QStringList &Arguments)
    {
        // Assigning the new window straight away would build it while the old one still exists,
        // because the unique_ptr deletes its old object only after the new one is made. Page and
        // any pointer taken from Design() belong to the old window and dangle from here on.
        W.reset();
        W = std::make_unique<TFrmTalvenors>(Arguments);
        // The cast is unchecked and relies on the panels adapter being first in the list. Page is
        // borrowed from the window, so it has to be fetched again for each new one.
        Page = static_cast<TDoorsFrameAdapterPanels *>(W->FrameDoorsParams()->Adapters()[0].get())->Frame();
    }

    // Opens a chooser with Open and, in it, types Filter and chooses the
    // entry Down rows below the first shown.
    void Choose(const std::function<void()> &Open, const QString &Filter, int Down = 0)
    {
        // The watcher is set up before the chooser is opened, since its callback has to act while
        // the dialog is up. An ASSERT inside the callback leaves only the callback, and Choose
        // itself goes on.
        TOnDialogShown watcher([&](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            ASSERT_NE(f, nullptr);
            TypeText(f->EditFilter, Filter);
            // Down counts from 0, so Down = 1 needs at least two rows left by the filter. Without
            // this check the keys would choose some other row and the failure would show far from
            // its cause.
            ASSERT_GT(int(f->Shown().size()), Down) << Filter.toStdString();
            for (int i = 0; i < Down; ++i)
                QTest::keyClick(f->EditFilter, Qt::Key_Down);
            QTest::keyClick(f->EditFilter, Qt::Key_Return);
        });
        // This calls the parameter, which hides the fixture's own Open. Exactly one chooser must
        // appear: none means the click or key was lost, two means it was handled twice.
        Open();
        EXPECT_EQ(watcher.Shown(), 1);
    }
    void ChooseBand(int Row, const QString &Filter)
    {
        Page->StringGridKromFas->setCurrentCell(Row, 0);
        Choose([&] { QTest::keyClick(Page->StringGridKromFas, Qt::Key_Return); }, Filter);
    }
    // Null when there is no active design or it is not a panel. The object belongs to the window,
    // so ask again after each Open.
    const TDoorParamsPanels *Design() const { return dynamic_cast<const TDoorParamsPanels *>(W->ActiveParams()); }

    TTempSettings Settings;
    TScriptedDialogs Boxes;
    TScriptedFileDialogs Files;
    TMaterialChoosers Choosers;
    std::vector<double> Built;
    std::unique_ptr<TFrmTalvenors> W;
    TFrmDoorParamsPanels *Page = nullptr;
};

} // namespace

TEST_F(MaterialWorkflowTest, ChosenMaterialsBandsAndPartsComeBackFromTheLibraryFile)
{
    W->aAddNew->trigger();
    ASSERT_TRUE(W->Editing());
    // The filter is typed in lower case and still finds the capitalised name. One row below the
    // first match is the sheet of 18 that the fixture added.
    Choose([&] { QTest::keyClick(Page->StringGridMat, Qt::Key_Return); }, QStringLiteral("дсп дуб"), 1);
    ChooseBand(TFrmDoorParamsPanels::ButtRowLeft, QStringLiteral("кромка дуб"));
    ChooseBand(TFrmDoorParamsPanels::ButtRowRight, QStringLiteral("ПВХ 1"));
    Choose([&] { Page->FrmBoxParts->ButtonAdd->click(); }, QStringLiteral("зеркало"));
    W->EditDoorName->setText(QStringLiteral("Фасад"));
    W->aEditSave->trigger();
    ASSERT_FALSE(W->Editing());

    // The preview builds the saved design with its sheet's thickness, then
    // the applied one with the thickness chosen since.
    W->aPreview->trigger();
    // Exactly two builds are expected: 18 when the preview opens on the saved design and 22 on
    // Apply. Starting to edit or choosing a sheet must add no build of its own, or the list would
    // be longer.
    W->aEdit->trigger();
    Choose([&] { QTest::keyClick(Page->StringGridMat, Qt::Key_Return); }, QStringLiteral("мдф"), 2);
    W->aEditApply->trigger();
    EXPECT_EQ(Built, (std::vector<double>{18, 22}));
    Choose([&] { QTest::keyClick(Page->StringGridMat, Qt::Key_Return); }, QStringLiteral("дсп дуб"), 1);
    W->aEditSave->trigger();
    EXPECT_EQ(Built.back(), 18);

    const QString lib = Settings.Dir(QStringLiteral("Фасады.qdl"));
    // Answers the file dialog of the first save. The later save into the same library queues
    // nothing, as the window already knows its file name.
    Files.Queue = {lib};
    W->aSaveLib->trigger();
    EXPECT_EQ(W->DoorLibFileName(), lib);

    Open({lib});
    ASSERT_NE(Design(), nullptr);
    W->aEdit->trigger();
    const TDoorParamsPanels *d = Design();
    EXPECT_EQ(d->Material()->MaterialName(), QStringLiteral("ДСП дуб\rD-18"));
    EXPECT_EQ(d->Material()->Thickness(), 18);
    // The name and the article are stored in one string parted by a carriage return. The grids
    // below show them differently: the sheet has a column for its article, while a band gets it in
    // brackets after the name.
    EXPECT_EQ(d->ButtLeft()->Material(), QStringLiteral("Кромка дуб\rKD-2"));
    EXPECT_EQ(d->ButtRight()->Material(), QStringLiteral("Кромка ПВХ 1"));
    EXPECT_EQ(d->ButtTop()->Material(), QString());
    EXPECT_EQ(d->Parts(), QStringList{QStringLiteral("Зеркало")});
    EXPECT_EQ(GridRow(Page->StringGridMat, 0), (Row{"ДСП дуб", "18", "Площадной", "D-18"}));
    // The columns are name, thickness, clipping and allowance, so the band set up with bcmClip and
    // an allowance of 1 reads 2, Да, 1. Row 3 is an edge that was given no band.
    EXPECT_EQ(GridRow(Page->StringGridKromFas, 0), (Row{"Кромка дуб (Артикул KD-2)", "2", "Да", "1"}));
    EXPECT_EQ(GridRow(Page->StringGridKromFas, 1), (Row{"Кромка ПВХ 1", "1", "Да", "0"}));
    EXPECT_EQ(GridRow(Page->StringGridKromFas, 3), (Row{"", "", "", ""}));

    // Without articles, as the settings may say.
    VtParams->Main()->MaterialNameWithArticul = false;
    // The page fills its cells again here, so the changed setting shows without loading the design
    // anew. Only the text differs, as the design still holds the article.
    Page->GTTranslate();
    EXPECT_EQ(Page->StringGridKromFas->item(0, 0)->text(), QStringLiteral("Кромка дуб"));
    VtParams->Main()->MaterialNameWithArticul = true;

    // One band for all four edges, and a part with an article.
    Page->CheckBoxEqualsButts->click();
    // The band is chosen on the bottom row alone, yet it must reach all four edges and replace the
    // different bands already on the left and right.
    ChooseBand(TFrmDoorParamsPanels::ButtRowBottom, QStringLiteral("ABS 2"));
    // This filter matches the article and not the name, so it shows that the chooser searches
    // both. The new part is added after the mirror, and its article is kept in the stored string.
    Choose([&] { Page->FrmBoxParts->ButtonAdd->click(); }, QStringLiteral("d-18"));
    W->aEditSave->trigger();
    W->aSaveLib->trigger();
    Open({lib});
    // The earlier pointer died with the window that Open replaced.
    d = Design();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->EqualsButts());
    for (const TFurnButt *b : {d->ButtLeft(), d->ButtRight(), d->ButtTop(), d->ButtBottom()}) {
        EXPECT_EQ(b->Material(), QStringLiteral("Кромка ABS 2"));
        EXPECT_EQ(b->Thickness(), 2);
    }
    EXPECT_EQ(d->Parts(), (QStringList{"Зеркало", "ДСП дуб\rD-18"}));
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MaterialWorkflowTest, GrooveNamesComeFromTheGrooveDocumentTheSettingsRead)
{
    for (const auto &[name, type] : {std::pair{"Паз под стекло", ctRectangle}, {"Выемка под петлю", ctPocket}}) {
        // Two grooves of different types go into one document, so each chooser below has an entry
        // it must leave out.
        auto *cut = static_cast<TCutParams *>(VtParams->CutEdgeDoc()->Cuts()->AddNew());
        cut->FName = QString::fromUtf8(name);
        cut->FCutType = type;
    }
    TMaterialBaseLibrary library;
    TCompanionLibraries::SetOrlane(&library);
    // Declared after the library and so destroyed before it: the global pointer is cleared while
    // the library still exists, also when an ASSERT leaves the test early.
    struct TRestore
    {
        ~TRestore() { TCompanionLibraries::SetOrlane(nullptr); }
    } restore;
    for (const auto &[pocket, name] : {std::pair{false, "Паз под стекло"}, {true, "Выемка под петлю"}}) {
        TOnDialogShown watcher([](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            ASSERT_NE(f, nullptr);
            // One row out of the two grooves: the cut chooser lists the rectangle alone and the
            // pocket chooser the pocket alone. Return then takes that single row, and its name is
            // what the call returns.
            EXPECT_EQ(f->Shown().size(), 1u);
            QTest::keyClick(f->EditFilter, Qt::Key_Return);
        });
        EXPECT_EQ(pocket ? GetPocketNameLib() : GetCutNameLib(), QString::fromUtf8(name));
    }
    EXPECT_TRUE(Boxes.Boxes.empty());
}
