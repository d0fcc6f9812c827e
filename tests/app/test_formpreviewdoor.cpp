// The door preview window without a screen: its stored settings, the checks
// of the niche sizes, the progress bar, and real builds on their threads with
// the picture taken only from the latest update; then the window opened,
// fed and closed by the main window.
#include "AppTestSupport.h"
#include "EventLoop.h"

#include "app/FormDoorPreview.h"
#include "app/FormTalvenors.h"
#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorPanels.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/SysUtils.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "editing/Control3D.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The refusal of a niche size, naming its box.
QString SizeError(const QString &Caption)
{
    return "Значение поля \"" + Caption + "\" должно быть больше 100 мм и не больше 1000000 мм.";
}

std::unique_ptr<TDoorParamsPanels> PanelDoor(double Thickness = 16)
{
    RegisterDoorClasses();
    auto d = std::make_unique<TDoorParamsPanels>();
    d->SetDefaults();
    d->SetName(QStringLiteral("Фасад"));
    d->Material()->SetThickness(Thickness);
    return d;
}

QList<TFurnPanel *> Panels(const TFormPreviewDoor &W)
{
    QList<TFurnPanel *> out;
    for (TObject3D *o : W.Control()->Model()->Enumerate(TFurnPanel::StaticClass()))
        out << static_cast<TFurnPanel *>(o);
    return out;
}

// Holds the first build back until opened; opens in any case when it goes,
// so that a failing test never leaves a window waiting for its build.
class TGate
{
public:
    ~TGate() { Open(); }
    std::function<void()> HoldFirst()
    {
        return [this] {
            if (!FFirst.exchange(false))
                return;
            std::unique_lock<std::mutex> lock(FLock);
            FHeld = true;
            FCV.notify_all();
            FCV.wait(lock, [this] { return FOpen; });
        };
    }
    bool Held()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FHeld;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(FLock);
        FOpen = true;
        FCV.notify_all();
    }

private:
    std::atomic<bool> FFirst{true};
    std::mutex FLock;
    std::condition_variable FCV;
    bool FHeld = false, FOpen = false;
};

class PreviewTest : public ::testing::Test
{
protected:
    std::unique_ptr<TFormPreviewDoor> Make(TXBSNode *Node = nullptr)
    {
        auto w = std::make_unique<TFormPreviewDoor>(Node);
        w->OnUpdateView = [this] { ++Updates; };
        return w;
    }
    static bool Idle(const TFormPreviewDoor &W) { return W.RunningBuilds() == 0; }

    TTempSettings Settings;
    TScriptedDialogs Boxes;
    int Updates = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Stored settings

TEST_F(PreviewTest, WithoutStoredSettingsTheDefaultsShow)
{
    const auto w = Make();
    EXPECT_EQ(w->windowTitle(), "Предварительный просмотр дверей");
    EXPECT_EQ(w->EditWidth->text(), "2000");
    EXPECT_EQ(w->EditHeight->text(), "2500");
    EXPECT_EQ(w->EditDepth->text(), "1000");
    EXPECT_EQ(w->Width(), 2000);
    EXPECT_EQ(w->Height(), 2500);
    EXPECT_EQ(w->Depth(), 1000);
    EXPECT_EQ(w->ViewIndex(), 1);
    EXPECT_TRUE(w->BtnView1->isChecked());
    EXPECT_EQ(w->BtnView1->text(), "В текстурах");
    EXPECT_EQ(w->Control()->DS()->DrawMode(), dmShade);
    EXPECT_TRUE(w->ItemNisheVisible->isChecked());
    EXPECT_TRUE(w->ItemGridVisible->isHidden());
    EXPECT_FALSE(w->ItemSetup->isEnabled());
    EXPECT_EQ(w->ProgressBar->value(), 0);
    EXPECT_TRUE(w->ProgressBar->isHidden());
    EXPECT_FALSE(w->Control()->DS()->Perspective());
    EXPECT_EQ(w->Control()->DS()->AngleX(), 20);
    EXPECT_EQ(w->Control()->DS()->AngleY(), -20);
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(Updates, 0);

    // Written back: the sizes always, the style, and no check that is on.
    TXBSDoc node("PreviewParams");
    node.WriteString("Stale", "x");
    w->SaveToRoot(&node);
    EXPECT_EQ(node.Count(), 4);
    EXPECT_EQ(node.ReadFloat("Width"), 2000);
    EXPECT_EQ(node.ReadFloat("Height"), 2500);
    EXPECT_EQ(node.ReadFloat("Depth"), 1000);
    EXPECT_EQ(node.ReadInteger("ViewStyle"), 1);
}

TEST_F(PreviewTest, StoredSettingsAreShownAndWrittenBack)
{
    struct TCase
    {
        int ViewStyle;
        TModelDrawMode Mode;   // of the view after loading
        bool Nishe, Grid;
    };
    // An unknown style leaves the view's mode alone and is kept as it was.
    const TModelDrawMode fresh = TDesigner3D().DrawMode();
    for (const TCase &c : {TCase{3, dmVisibleLine, false, true}, TCase{5, dmLines, true, false},
                           TCase{7, fresh, false, false}}) {
        SCOPED_TRACE(c.ViewStyle);
        TXBSDoc node("PreviewParams");
        node.WriteFloat("Width", 1234.5);
        node.WriteFloat("Height", 2100);
        node.WriteFloat("Depth", 450.25);
        node.WriteInteger("ViewStyle", c.ViewStyle);
        node.WriteBool("Nishe", c.Nishe, true);
        node.WriteBool("Grid", c.Grid, true);
        const auto w = Make(&node);
        EXPECT_EQ(w->EditWidth->text(), "1234.5");
        EXPECT_EQ(w->EditDepth->text(), "450.25");
        EXPECT_EQ(w->Control()->DS()->DrawMode(), c.Mode);
        EXPECT_EQ(w->ItemNisheVisible->isChecked(), c.Nishe);
        EXPECT_EQ(w->ItemGridVisible->isChecked(), c.Grid);

        TXBSDoc back("PreviewParams");
        w->SaveToRoot(&back);
        TPreviewParamsState state;
        state.LoadFromRoot(&back);
        EXPECT_EQ(state.Width, 1234.5);
        EXPECT_EQ(state.Height, 2100);
        EXPECT_EQ(state.Depth, 450.25);
        EXPECT_EQ(state.ViewStyle, c.ViewStyle);
        EXPECT_EQ(state.Nishe, c.Nishe);
        EXPECT_EQ(state.Grid, c.Grid);
        EXPECT_EQ(back.FindNode("Nishe") != nullptr, !c.Nishe);
    }

    // A view button changes the style that is stored, without a rebuild.
    const auto w = Make();
    w->BtnView4->click();
    EXPECT_EQ(w->Control()->DS()->DrawMode(), dmVisibleAndHideLine);
    TXBSDoc back("PreviewParams");
    w->SaveToRoot(&back);
    EXPECT_EQ(back.ReadInteger("ViewStyle"), 4);
    EXPECT_EQ(Updates, 0);
}

TEST_F(PreviewTest, TheViewsContextMenuOffersTheBarsStylesAndTheNiche)
{
    const auto w = Make();
    w->Control()->setFixedSize(300, 200);
    w->show();
    QMenu *menu = w->PopupMenu;
    ASSERT_EQ(w->Control()->PopupMenu(), menu);
    // A right click without a drag in the view opens it at the click.
    const QPointF at(120, 90);
    for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, w->Control()->mapToGlobal(at), Qt::RightButton,
                      t == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->Control(), &e);
    }
    ASSERT_TRUE(menu->isVisible());
    const QList<QAction *> items = menu->actions();
    QStringList captions;
    for (const QAction *a : items)
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, QStringList({"В текстурах", "В текстурах с линиями", "Без невидимых", "Невидимые тонкие",
                                     "Каркас", "-", "Показывать нишу"}));
    // Its marks show the bar's state.
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_TRUE(items[6]->isChecked());
    menu->hide();

    // A style from the menu is the bar's button clicked: no rebuild.
    items[4]->trigger();
    EXPECT_TRUE(w->BtnView5->isChecked());
    EXPECT_EQ(w->ViewIndex(), 5);
    EXPECT_EQ(w->Control()->DS()->DrawMode(), dmLines);
    EXPECT_EQ(Updates, 0);
    // The niche from the menu rebuilds without it.
    items[6]->trigger();
    EXPECT_FALSE(w->ItemNisheVisible->isChecked());
    EXPECT_EQ(Updates, 1);
    // A style chosen on the bar is marked the next time the menu opens.
    w->BtnView2->click();
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[4]->isChecked());
    EXPECT_FALSE(items[6]->isChecked());
}

TEST_F(PreviewTest, AHandEditedNodeOfWrongKindsGivesTheDefaults)
{
    TXBSDoc node("PreviewParams");
    node.WriteString("Width", "wide");
    node.WriteInteger("ViewStyle", 2);
    const auto w = Make(&node);
    EXPECT_EQ(w->EditWidth->text(), "2000");
    EXPECT_EQ(w->ViewIndex(), 1);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(PreviewTest, TheWindowSpeaksTheInterfaceLanguage)
{
    struct TReset
    {
        ~TReset()
        {
            TLocalization::SetLanguage("ru");
            TLocalization::SetLanguage(QString());
        }
    } reset;
    TLocalization::SetLanguage("en");
    const auto w = Make();
    w->TranslateComponents();
    EXPECT_EQ(w->windowTitle(), "Door preview");
    EXPECT_EQ(w->BtnView5->text(), "Wireframe");
    EXPECT_EQ(w->ItemNisheVisible->text(), "Show the niche");
    EXPECT_EQ(w->ButtonApply->text(), "Update");
    w->EditWidth->setText("100");
    w->ButtonApply->click();
    EXPECT_EQ(Boxes.Texts(mtError),
              QStringList{"The value of the field \"Width\" must be greater than 100 mm and not greater than 1000000 mm."});
    TLocalization::SetLanguage("ru");
    EXPECT_EQ(w->ButtonApply->text(), "Обновить");
}

// ---------------------------------------------------------------------------
// Sizes

TEST_F(PreviewTest, SizesOutsideTheNicheRangeAreRefusedOneBoxEach)
{
    const auto w = Make();
    struct TCase
    {
        const char *Text;
        double Taken;   // 0: refused
    };
    // Above 100 mm and up to the largest model size, with either decimal mark.
    for (const TCase &c : {TCase{"100", 0}, TCase{"100.5", 100.5}, TCase{"100,5", 100.5}, TCase{"-300", 0},
                           TCase{"", 0}, TCase{"12ab", 0}, TCase{"1,2,3", 0}, TCase{"1e400", 0}, TCase{"1e308", 0},
                           TCase{"99999999", 0}, TCase{"1000000,001", 0}, TCase{"1000000", 1000000},
                           TCase{" 600 ", 600}}) {
        SCOPED_TRACE(c.Text);
        Boxes.Clear();
        Updates = 0;
        const double before = w->Depth();
        w->EditDepth->setText(c.Text);
        w->ButtonApply->click();
        EXPECT_EQ(Boxes.Texts(mtError), c.Taken ? QStringList() : QStringList{SizeError("Глубина")});
        EXPECT_EQ(Updates, c.Taken ? 1 : 0);
        // A refused size keeps the niche's and the box shows it again.
        EXPECT_EQ(w->Depth(), c.Taken ? c.Taken : before);
        if (!c.Taken) {
            EXPECT_EQ(w->EditDepth->text(), FloatToStr(before, FormatSettings));
        }
        EXPECT_EQ(w->Width(), 2000);
    }

    // Two bad boxes: two boxes, each naming its own, no update; Enter in a
    // box applies too.
    Boxes.Clear();
    Updates = 0;
    w->EditWidth->setText("90");
    w->EditHeight->setText("abc");
    w->EditDepth->setText("500");
    emit w->EditDepth->returnPressed();
    EXPECT_EQ(Boxes.Texts(mtError), (QStringList{SizeError("Ширина"), SizeError("Высота")}));
    EXPECT_EQ(Updates, 0);
    EXPECT_EQ(w->Width(), 2000);
    EXPECT_EQ(w->EditWidth->text(), QStringLiteral("2000"));
    EXPECT_EQ(w->EditHeight->text(), FloatToStr(w->Height(), FormatSettings));
    EXPECT_EQ(w->Depth(), 500);

    // The niche check asks for an update like the button.
    w->EditWidth->setText("900");
    w->EditHeight->setText("2000");
    Boxes.Clear();
    w->ItemNisheVisible->click();
    EXPECT_EQ(Updates, 1);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(PreviewTest, BadStoredSizesAreReportedWhenTheWindowOpens)
{
    TXBSDoc node("PreviewParams");
    node.WriteFloat("Width", 0);
    node.WriteFloat("Height", 50);
    node.WriteFloat("Depth", 2e6);
    const auto w = Make(&node);
    EXPECT_EQ(Boxes.Texts(mtError), (QStringList{SizeError("Ширина"), SizeError("Высота"), SizeError("Глубина")}));
    EXPECT_EQ(w->Width(), 0);
    EXPECT_EQ(w->Depth(), 0);
    // What was taken is what is stored.
    TXBSDoc back("PreviewParams");
    w->SaveToRoot(&back);
    ASSERT_NE(back.FindNode("Width"), nullptr);
    EXPECT_EQ(back.ReadFloat("Width", -1), 0);
    EXPECT_EQ(back.ReadFloat("Height", -1), 0);
}

// A damaged state file: sizes that are no numbers or beyond any workshop read
// as the defaults, as the stored furniture does, and build the default niche.
TEST_F(PreviewTest, StoredSizesThatAreNoNumbersReadAsTheDefaults)
{
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e308}) {
        SCOPED_TRACE(bad);
        TXBSDoc node("PreviewParams");
        for (const char *key : {"Width", "Height", "Depth"})
            node.WriteFloat(key, bad);
        Boxes.Clear();
        const auto w = Make(&node);
        EXPECT_TRUE(Boxes.Texts(mtError).isEmpty());
        EXPECT_EQ(w->Width(), 2000);
        EXPECT_EQ(w->Height(), 2500);
        EXPECT_EQ(w->Depth(), 1000);
    }
}

// ---------------------------------------------------------------------------
// Progress and builds

TEST(PreviewProgress, HalfThePercentagePlusHalfPerFinishedStage)
{
    struct TCase
    {
        double Progress;
        int Index;
        int Position;
    };
    for (const TCase &c : {TCase{40, 0, 20}, TCase{40, 1, 70}, TCase{0, 0, 0}, TCase{100, 1, 100},
                           TCase{99.9, 0, 49}, TCase{1, 1, 50}}) {
        SCOPED_TRACE(c.Progress);
        EXPECT_EQ(TFormPreviewDoor::ProgressPosition(c.Progress, 2, c.Index), c.Position);
    }
}

TEST_F(PreviewTest, TheBarFollowsTheLatestBuildAndIsEmptyOnceShown)
{
    const auto w = Make();
    TGate gate;
    w->BeforeBuild = gate.HoldFirst();
    const auto door = PanelDoor();
    w->UpdateDoor(door.get(), nullptr);
    EXPECT_TRUE(w->ItemSetup->isEnabled());
    // The bar is there only while a build runs.
    EXPECT_FALSE(w->ProgressBar->isHidden());
    ASSERT_TRUE(PumpUntil([&] { return gate.Held(); }));
    const int gen = w->Generation();

    w->PreviewProgress(gen, 40);
    EXPECT_EQ(w->ProgressBar->value(), 20);
    w->PreviewNextProgress(gen);
    w->PreviewProgress(gen, 40);
    EXPECT_EQ(w->ProgressBar->value(), 70);
    // An older update's build counts for nothing.
    w->PreviewProgress(gen - 1, 90);
    w->PreviewNextProgress(gen - 1);
    w->PreviewProgress(gen, 40);
    EXPECT_EQ(w->ProgressBar->value(), 70);

    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return Idle(*w); }, 10000));
    EXPECT_EQ(w->ShownGeneration(), gen);
    EXPECT_EQ(w->ProgressBar->value(), 0);
    EXPECT_TRUE(w->ProgressBar->isHidden());
    // Reports that come after the picture leave the bar empty.
    w->PreviewProgress(gen, 40);
    EXPECT_EQ(w->ProgressBar->value(), 0);
}

// The door and its niche take the colours of their materials from the
// materials base (the seed: there is no base file yet), not one colour for
// every panel.
TEST_F(PreviewTest, ABuildShowsTheDoorInItsNicheInTheColoursOfItsMaterials)
{
    const auto w = Make();
    w->EditWidth->setText("900");
    w->EditHeight->setText("2000");
    w->EditDepth->setText("600");
    w->ButtonApply->click();
    const auto door = PanelDoor(19);
    door->Material()->SetMaterialName(QStringLiteral("МДФ"));
    door->SetParts({QStringLiteral("Ручка")});
    w->UpdateDoor(door.get(), nullptr);
    // The window built from its own copy: the design may change at once.
    door->Material()->SetThickness(40);
    ASSERT_TRUE(PumpUntil([&] { return Idle(*w); }, 10000));

    // Four niche panels of 16 mm around the opening, and the door.
    const QList<TFurnPanel *> panels = Panels(*w);
    ASSERT_EQ(panels.size(), 5);
    TVector3d lo, hi;
    ASSERT_TRUE(w->Control()->Model()->CalculateGabarits(lo, hi, w->Control()->Model()->LocalMatrix()));
    EXPECT_NEAR(hi.x - lo.x, 900 + 2 * 16, 1);
    EXPECT_NEAR(hi.y - lo.y, 2000 + 2 * 16, 1);
    int doors = 0;
    for (TFurnPanel *p : panels) {
        ASSERT_NE(p->Material(), nullptr);
        const bool isDoor = std::abs(p->Thickness() - 19) < 1e-9;
        doors += isDoor;
        SCOPED_TRACE(p->Material()->MaterialName().toStdString());
        // MDF 0xC9A97E, as a window colour; the niche's panels, whatever
        // board they are, in one neutral grey 0xA9AFB6 of their own.
        if (isDoor)
            EXPECT_EQ(p->Material()->MaterialName(), "МДФ");
        else
            EXPECT_TRUE(p->Material()->MaterialName().startsWith(QStringLiteral("~")));
        EXPECT_TRUE(p->Material()->ColorUse());
        EXPECT_EQ(p->Material()->DiffuseColor(), isDoor ? 0x7EA9C9u : 0xB6AFA9u);
        EXPECT_EQ(p->Material()->TransparentValue(), 0);
    }
    EXPECT_EQ(doors, 1);
    EXPECT_EQ(w->ProgressBar->value(), 0);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// A door of the very board the niche is made of still stands out from it.
TEST_F(PreviewTest, ADoorOfTheNichesBoardStandsOutFromTheNiche)
{
    const auto w = Make();
    const auto door = PanelDoor(16);
    door->Material()->SetMaterialName(QStringLiteral("ДСП бук"));
    w->UpdateDoor(door.get(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Idle(*w); }, 10000));
    const QList<TFurnPanel *> panels = Panels(*w);
    ASSERT_EQ(panels.size(), 5);
    int doors = 0;
    for (TFurnPanel *p : panels) {
        const bool isDoor = !p->Name().startsWith(QStringLiteral("Ниша - "));
        doors += isDoor;
        ASSERT_NE(p->Material(), nullptr);
        EXPECT_EQ(p->Material()->DiffuseColor() == 0xB6AFA9u, !isDoor) << p->Name().toStdString();
    }
    EXPECT_EQ(doors, 1);
}

// Each body takes the look of its material: a board, glass and a mirror of
// the base, a texture where the base names one and the picture is there; a
// material the base does not hold looks like what its body is (a panel like a
// board or, by its name, glass or a mirror; a profile like aluminium; a
// fitting like steel); a mesh without a material takes one by its kind.
TEST(PreviewMaterials, EveryBodyTakesTheLookOfItsMaterial)
{
    QTemporaryDir textures;
    QImage(4, 4, QImage::Format_RGB32).save(textures.filePath(QStringLiteral("oak.png")));
    TPreviewMaterials looks;
    looks.TexturesFolder = textures.path();
    looks.Base.Seed();
    TSheetMaterialRec oak;
    oak.Name = QStringLiteral("Дуб");
    oak.Article = QStringLiteral("D-1");
    oak.Color = 0x806040;
    oak.Texture = QStringLiteral("oak.png");
    looks.Base.Sheets.push_back(oak);
    oak.Name = QStringLiteral("Ясень");
    oak.Texture = QStringLiteral("missing.png");
    looks.Base.Sheets.push_back(oak);

    TDesigner3D ds;
    TModel3D *m = ds.Model();
    const auto panel = [&](const QString &Material, double Thickness = 16) {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(m);
        p->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{100, 100});
        p->SetThickness(Thickness);
        p->SetMaterialName(Material);
        return p;
    };
    struct Case
    {
        const char *What;
        TObject3D *Body;
        uint32_t Color;   // 0xRRGGBB
        QString Texture;
        double Transparency, Reflection;
    };
    auto *profile = TObject3D::CreateOwned<TExtrusionBody>(m);
    profile->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{10, 10});
    profile->SetThickness(100);
    profile->SetMaterialName(QStringLiteral("Профиль"));
    auto *fitting = TObject3D::CreateOwned<TFurnBlock>(m);
    fitting->SetDatumMode(fdmBox);
    auto *screw = TObject3D::CreateOwned<TExtrusionBody>(fitting);
    screw->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{3, 3});
    screw->SetThickness(10);
    screw->SetMaterialName(QStringLiteral("Сталь"));
    auto *bare = TObject3D::CreateOwned<TExtrusionBody>(m);
    bare->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{3, 3});
    bare->SetThickness(10);
    const Case cases[] = {
        {"MDF 19 of the base", panel(QStringLiteral("МДФ"), 19), 0xC9A97E, {}, 0, 0},
        {"clear glass of the base", panel(QStringLiteral("Стекло прозрачное"), 4), 0x9FD4D0, {}, 0.6, 0.1},
        {"the base's mirror", panel(QStringLiteral("Зеркало"), 4), 0xC6D0DA, {}, 0, 0.8},
        {"a name with its thickness", panel(QStringLiteral("ДСП венге 16")), 0x4B3221, {}, 0, 0},
        {"a texture of the base", panel(JoinMaterialName(QStringLiteral("Дуб"), QStringLiteral("D-1"))), 0x806040,
         textures.filePath(QStringLiteral("oak.png")), 0, 0},
        {"a texture that is not there", panel(JoinMaterialName(QStringLiteral("Ясень"), QStringLiteral("D-1"))),
         0x806040, {}, 0, 0},
        {"a board the base does not hold", panel(QStringLiteral("Плита")), DefaultSheetColor(slBoard), {}, 0, 0},
        {"glass the base does not hold", panel(QStringLiteral("Стекло бронза")), DefaultSheetColor(slGlass), {},
         0.6, 0.1},
        {"a mirror the base does not hold", panel(QStringLiteral("Зеркало графит")), DefaultSheetColor(slMirror),
         {}, 0, 0.8},
        {"a profile", profile, DefaultSheetColor(slLinear), {}, 0, 0},
        {"a fitting's body", screw, 0x6E7378, {}, 0, 0.3},
    };
    m->Build();
    PaintPreviewModel(m, *ds.MtList(), looks);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const TMaterial *mt = static_cast<TTriMesh *>(c.Body)->Material();
        ASSERT_NE(mt, nullptr);
        const uint32_t rgb = c.Color;
        EXPECT_EQ(mt->DiffuseColor(), ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
        EXPECT_EQ(mt->ColorUse(), c.Texture.isEmpty());
        if (!c.Texture.isEmpty()) {
            EXPECT_EQ(mt->Path(), c.Texture);
        }
        EXPECT_FLOAT_EQ(mt->TransparentValue(), float(c.Transparency));
        EXPECT_FLOAT_EQ(mt->MirrorValue(), float(c.Reflection));
        EXPECT_NE(mt->DiffuseColor(), 0x0080FFu) << "the one orange of every body";
    }
    // A mesh without a material.
    ASSERT_NE(bare->Material(), nullptr);
    EXPECT_EQ(bare->Material()->MaterialName(), "MatExtrusion");
    EXPECT_EQ(bare->Material()->DiffuseColor(), ((DefaultSheetColor(slLinear) & 0xFF) << 16) |
                                                    (DefaultSheetColor(slLinear) & 0xFF00) |
                                                    (DefaultSheetColor(slLinear) >> 16));
}

TEST_F(PreviewTest, AResizedViewFitsTheDoorAgainUntilTheUserZooms)
{
    const auto w = Make();
    w->Control()->setFixedSize(400, 300);
    w->show();
    const auto door = PanelDoor(19);
    w->UpdateDoor(door.get(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Idle(*w); }, 10000));
    TCamera3D *cam = w->Control()->DS()->Camera();
    const double fitted = cam->Scale();
    // Smaller (as when the window is placed beside the main one, or its bar
    // comes and goes): the door is fitted again, nothing of it cut off.
    w->Control()->setFixedSize(150, 300);
    ASSERT_TRUE(PumpUntil([&] { return cam->Scale() != fitted; }));
    const double refitted = cam->Scale();
    w->Control()->DS()->ViewAll(-1, false);
    EXPECT_DOUBLE_EQ(cam->Scale(), refitted);
    // Once the user has zoomed, a resize keeps the zoom.
    cam->SetScale(cam->Scale() * 3);
    const double zoomed = cam->Scale();
    w->Control()->setFixedSize(300, 200);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(cam->Scale(), zoomed);
}

TEST_F(PreviewTest, AnOlderBuildThatEndsLastIsDropped)
{
    const auto w = Make();
    TGate gate;
    w->BeforeBuild = gate.HoldFirst();
    const auto door = PanelDoor();
    // The first update with its niche: held back.
    w->UpdateDoor(door.get(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return gate.Held(); }));
    // The second without the niche: only the door.
    w->ItemNisheVisible->setChecked(false);
    w->UpdateDoor(door.get(), nullptr);
    const int newest = w->Generation();
    ASSERT_TRUE(PumpUntil([&] { return w->ShownGeneration() == newest; }, 10000));
    EXPECT_EQ(Panels(*w).size(), 1);
    // The build still running is not the user's: no bar for it.
    EXPECT_TRUE(w->ProgressBar->isHidden());

    // The first one ends now, after the newer picture.
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return Idle(*w); }, 10000));
    EXPECT_EQ(w->ShownGeneration(), newest);
    EXPECT_EQ(Panels(*w).size(), 1);
    EXPECT_EQ(w->ProgressBar->value(), 0);
}

TEST_F(PreviewTest, AWindowClosedWhileBuildingWaitsForItsBuildsAndShowsNone)
{
    auto w = Make();
    const auto door = PanelDoor();
    for (int i = 0; i < 3; ++i)
        w->UpdateDoor(door.get(), nullptr);
    w.reset();
    // Nothing queued for the window runs after it.
    PumpFor(50);
}

TEST_F(PreviewTest, ClosingHidesTheWindowAndTellsTheOwner)
{
    const auto w = Make();
    int closed = 0;
    w->OnClose = [&] { ++closed; };
    w->show();
    w->close();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(w->isHidden());
}

// ---------------------------------------------------------------------------
// In the main window

TEST_F(PreviewTest, ThePreviewActionOpensTheWindowThatBuildsTheSelectedDesign)
{
    TScriptedFileDialogs files;
    TFrmTalvenors main;
    main.aAddNew->trigger();
    main.EditDoorName->setText("Дверь");
    main.aEditSave->trigger();
    ASSERT_NE(main.ActiveParams(), nullptr);

    main.aPreview->trigger();
    ASSERT_TRUE(main.aPreview->isChecked());
    auto *w = dynamic_cast<TFormPreviewDoor *>(main.FormPreviewDoor());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), &main);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Generation(), 1);
    ASSERT_TRUE(PumpUntil([&] { return Idle(*w) && w->ShownGeneration() == 1; }, 10000));
    EXPECT_EQ(Panels(*w).size(), 5);

    // Sizes applied in the window ask the main window for an update.
    w->EditWidth->setText("800");
    w->ButtonApply->click();
    EXPECT_EQ(w->Generation(), 2);
    ASSERT_TRUE(PumpUntil([&] { return Idle(*w) && w->ShownGeneration() == 2; }, 10000));

    // The last design deleted: the list shows none and the preview the empty
    // niche, also after "Обновить" and after a switch of kinds and back.
    Boxes.Answers = {mrYes};
    main.aDelete->trigger();
    ASSERT_EQ(main.DoorLibrary()->Count(), 0);
    ASSERT_TRUE(PumpUntil([&] { return Idle(*w) && w->ShownGeneration() == w->Generation(); }, 10000));
    EXPECT_EQ(Panels(*w).size(), 4);
    w->ButtonApply->click();
    main.TabControlDoorType->setCurrentIndex(1);
    main.TabControlDoorType->setCurrentIndex(0);
    ASSERT_TRUE(PumpUntil([&] { return Idle(*w) && w->ShownGeneration() == w->Generation(); }, 10000));
    EXPECT_EQ(Panels(*w).size(), 4);
    Boxes.Clear();

    // Switched off, the window leaves its settings with the main window; the
    // next one starts from them.
    main.aPreview->trigger();
    EXPECT_EQ(main.FormPreviewDoor(), nullptr);
    main.aPreview->trigger();
    w = dynamic_cast<TFormPreviewDoor *>(main.FormPreviewDoor());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->EditWidth->text(), "800");

    // Closed by the user: the action is unchecked and the window forgotten.
    w->close();
    EXPECT_FALSE(main.aPreview->isChecked());
    EXPECT_EQ(main.FormPreviewDoor(), nullptr);
    PumpFor(20);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(PreviewTest, TheMainWindowAndThePreviewTileTheWorkAreaByTheirFrames)
{
    // The platform tells the frames only once a window is shown, as window
    // managers do. The preview opens with the main window, or later beside a
    // main window that took the whole area.
    for (const bool shownAtStart : {true, false}) {
        SCOPED_TRACE(shownAtStart);
        TXBSDoc state("Talvenors");
        state.WriteBool("NeedShowPreview", shownAtStart, true);
        state.SaveToFile(Settings.Settings + "Talvenor.xml");
        TFrmTalvenors main;
        main.show();
        if (!shownAtStart) {
            ASSERT_TRUE(PumpUntil([&] { return main.frameGeometry() != main.geometry(); }));
            main.aPreview->trigger();
        }
        ASSERT_TRUE(PumpUntil([&] { return main.FormPreviewDoor() != nullptr; }));
        QWidget *w = main.FormPreviewDoor()->Window();

        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const auto tiled = [&] {
            const QRect m = main.frameGeometry(), p = w->frameGeometry();
            return m.topLeft() == area.topLeft() && m.height() == area.height() && p.left() == m.right() + 1 &&
                   p.top() == area.top() && p.bottomRight() == area.bottomRight();
        };
        ASSERT_TRUE(PumpUntil(tiled)) << "main " << main.frameGeometry().x() << "," << main.frameGeometry().width()
                                      << " preview " << w->frameGeometry().x() << "," << w->frameGeometry().width();
        EXPECT_NE(main.frameGeometry(), main.geometry());
        EXPECT_NE(w->frameGeometry(), w->geometry());
        EXPECT_FALSE(main.isMaximized());
        EXPECT_GT(w->frameGeometry().width(), area.width() / 4);
        // Placed once: the frames stay where they are.
        PumpFor(20);
        EXPECT_TRUE(tiled());
        main.aPreview->trigger();
    }
}

// ---------------------------------------------------------------------------
// Keys

// The main window's commands work while the preview is the active window: a
// key with Ctrl or Alt that the preview does not use runs the owner's action,
// wherever the focus is in the preview. Keys of one page of the owner, plain
// keys, disabled and ambiguous shortcuts, and the preview's own keys do not.
TEST_F(PreviewTest, TheOwnersShortcutsWorkWhileThePreviewIsActive)
{
    QMainWindow owner;
    auto *page = new QWidget(&owner);
    owner.setCentralWidget(page);
    std::map<QString, int> ran;
    const auto action = [&](QWidget *On, const char *Name, QKeySequence Key,
                            Qt::ShortcutContext Context = Qt::WindowShortcut) {
        auto *a = new QAction(QString::fromLatin1(Name), On);
        a->setShortcut(Key);
        a->setShortcutContext(Context);
        QObject::connect(a, &QAction::triggered, [&ran, Name] { ++ran[QString::fromLatin1(Name)]; });
        On->addAction(a);
        return a;
    };
    action(&owner, "save", QKeySequence(Qt::CTRL | Qt::Key_S));
    action(&owner, "saveAs", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    action(page, "pageTool", QKeySequence(Qt::CTRL | Qt::Key_N), Qt::WidgetWithChildrenShortcut);
    action(&owner, "delete", QKeySequence(Qt::Key_Delete));
    action(&owner, "copy", QKeySequence(Qt::CTRL | Qt::Key_D))->setEnabled(false);
    action(&owner, "open1", QKeySequence(Qt::CTRL | Qt::Key_O));
    action(&owner, "open2", QKeySequence(Qt::CTRL | Qt::Key_O));
    action(&owner, "exit", QKeySequence(Qt::ALT | Qt::Key_F4));
    // In a menu of the menu bar, as the main window's file menu.
    QMenu *file = owner.menuBar()->addMenu(QStringLiteral("File"));
    auto *reopen = new QAction(QStringLiteral("reopen"), &owner);
    reopen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    QObject::connect(reopen, &QAction::triggered, [&ran] { ++ran[QStringLiteral("reopen")]; });
    file->addAction(reopen);
    owner.show();

    TFormPreviewDoor w(nullptr, &owner);
    int closed = 0;
    w.OnClose = [&] { ++closed; };
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(QApplication::activeWindow(), &w);

    struct Case
    {
        const char *What;
        QWidget *Focus;
        int Key;
        Qt::KeyboardModifiers Mods;
        std::map<QString, int> Want;
    } cases[] = {
        {"Ctrl+S in a size box", w.EditWidth, Qt::Key_S, Qt::ControlModifier, {{"save", 1}}},
        {"Ctrl+S in the view", w.Control(), Qt::Key_S, Qt::ControlModifier, {{"save", 1}}},
        {"Shift+Ctrl+S", w.Control(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, {{"saveAs", 1}}},
        {"a menu's Ctrl+R", w.ButtonApply, Qt::Key_R, Qt::ControlModifier, {{"reopen", 1}}},
        {"a page's Ctrl+N", w.Control(), Qt::Key_N, Qt::ControlModifier, {}},
        {"plain Delete", w.Control(), Qt::Key_Delete, Qt::NoModifier, {}},
        {"disabled Ctrl+D", w.Control(), Qt::Key_D, Qt::ControlModifier, {}},
        {"ambiguous Ctrl+O", w.Control(), Qt::Key_O, Qt::ControlModifier, {}},
        {"Alt+F4 is the preview's", w.Control(), Qt::Key_F4, Qt::AltModifier, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ran.clear();
        c.Focus->setFocus();
        QTest::keyClick(c.Focus, Qt::Key(c.Key), c.Mods);
        EXPECT_EQ(ran, c.Want);
    }
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(w.isVisible());
}
